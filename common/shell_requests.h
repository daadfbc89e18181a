// What the desktop asks of a program of the suite on its command line, and
// what a second start hands to the running one: open a file, print it, or
// print it on a named printer. The switches of the suite's command lines
// begin with '/' or '-' and are compared without regard to case.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen {

struct ShellRequest {
    enum class Kind { Open, Print, PrintTo };
    Kind kind = Kind::Open;
    std::string path;
    std::string printer, driver, port; // PrintTo only
    friend bool operator==(const ShellRequest&, const ShellRequest&) = default;
};

// The argument is the switch name ("/p", "-P" for "p").
bool IsSwitch(const std::string& argument, std::string_view name);

// Reads "/p FILE" or "/pt FILE PRINTER DRIVER PORT" at arguments[i] into
// requests, moving i to the switch's last argument. False when arguments[i]
// is neither; a switch without all its arguments sets error.
bool TakePrintSwitch(const std::vector<std::string>& arguments, std::size_t& i, std::vector<ShellRequest>& requests,
                     std::string& error);

// Whether a request prints into a file (the driver "PDF", the port the
// file's path).
bool PrintsToFile(const ShellRequest& request);
// The file a request prints into; empty when it prints on a printer or
// prints nothing.
using PrintFileOf = std::function<std::string(const ShellRequest&)>;
// The file that the first request printing into a file would replace (one
// that exists already); empty when no request would replace one. A request
// prints into the file printFileOf names; without it, into the port of a
// print to the driver "PDF".
std::string FileAPrintWouldReplace(const std::vector<ShellRequest>& requests, const PrintFileOf& printFileOf = {});
// The question asked before a print replaces an existing file.
std::string ReplacePrintFileQuestion(const std::string& path);
// Whether a print may write its file at path: yes when nothing is there,
// else the user's answer to ReplacePrintFileQuestion in a box with the
// caption. The box's default answer is No, so a run without a person to
// answer keeps the file.
bool MayPrintInto(const std::string& path, const std::string& caption);

// A path made absolute in this process's working folder, normalised; as
// given when it is empty or cannot be made absolute.
std::string AbsolutePath(const std::string& path);
// The requests with the paths of their files (the document, a print's
// file) made absolute in this process's working folder: what a second start
// hands to a running program, which works in a folder of its own.
std::vector<ShellRequest> WithAbsolutePaths(std::vector<ShellRequest> requests);

// The arguments that ask a running program for the same requests.
std::vector<std::string> CommandArguments(const std::vector<ShellRequest>& requests);

} // namespace korvalen
