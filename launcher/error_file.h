// The error text and error code that the preprocessing passes share with the
// run controller, and the one-character error file "korvalen.err".
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

namespace launcher {

struct PrepRun;

// Thrown by RaisePassError; the running pass catches it at its entry, frees
// its tables and returns its failure code.
class PassAbort : public std::exception {
public:
    const char* what() const noexcept override { return "preprocessing pass aborted"; }
};

struct PassErrorState {
    int code = 0;
    std::string text; // at most 255 characters
    bool abort = false;
};

// Empties the error text and clears the code and the abort flag.
void ClearPassErrors(PrepRun& run);
// Appends a message when the text stays below 255 characters; otherwise the
// message is dropped.
void AppendErrorText(PrepRun& run, const std::string& message);
// Stores the code, shows a non-empty error text in the "Marriks Error Message"
// box and unwinds to the pass entry.
[[noreturn]] void RaisePassError(PrepRun& run, int code);
// RaisePassError after appending `message`; the box shows the message even
// when the error text has no room left for it (a message naming a file is
// never dropped).
[[noreturn]] void RaisePassErrorWith(PrepRun& run, int code, const std::string& message);
int PassErrorCode(const PrepRun& run);
void SetPassErrorCode(PrepRun& run, int code);

// A system-modal error box captioned "Marriks Error Message".
void ShowPassError(const std::string& text);

// The most of a listing's error that an error box shows, in bytes.
constexpr std::size_t kShownListingErrorLength = 400;
// The error box's text for an engine run that failed: `what` says what
// failed; then the first error of the run's listing (its line and the lines
// that detail it, as ListingErrorLines gives them), cut after
// kShownListingErrorLength bytes, the bytes a terminal takes for commands
// escaped; or, when there is none, that the listing (native path, empty when
// none was written) names no error.
std::string EngineFailureText(const std::string& what, const std::string& listing,
                              const std::vector<std::string>& listingErrors);
// The same box captioned "Marriks Warning Message" with a warning icon.
void ShowPassWarning(const std::string& text);

// Writes '0' into "korvalen.err" of the project folder and clears the error
// code; a file that cannot be created is reported and otherwise ignored.
void ResetErrorFile(PrepRun& run);
// Writes '1' (a Monte Carlo or optimiser pass failed).
void MarkErrorFileFailed(const PrepRun& run);
// The first character of "korvalen.err", or '\0' when it cannot be read.
char ReadErrorFile(const PrepRun& run);

} // namespace launcher
