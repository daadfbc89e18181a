// The folders the text editor searches for a file named without a folder,
// the netlists it was given, and the command-line text it is started with.
//
// Names that arrive from outside (a command line handed over through the
// mailbox, the launcher's circuit name, an automation call) are checked
// here before they reach the file system: a bare name is looked up only in
// the explicit folder list, never in the current folder or along PATH, and
// it may not climb out of the folder it is looked up in. Paths are native
// (slashes); texts from the mailbox and the library list come in the stored
// form (backslashes, maybe a drive) and are converted on the way in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace texteditor {

// The characters that end a word of a command line: blank, tab, CR, LF, the
// plus sign and the double quote.
inline constexpr std::string_view kCommandSeparators = " \t\r\n+\"";

// The file argument of a command line whose first word is the program:
//  - a command line that starts with a double quote has its program up to
//    the next double quote; when a further double quote follows, the
//    argument is the quoted text after it, else the first word of the rest;
//  - otherwise the program ends at the first separator and the argument is
//    the rest of the line after the separators that follow it, up to a
//    double quote or the end, so an unquoted name with blanks is taken
//    whole. Blanks and line ends at its end are dropped.
std::string FirstCommandArgument(std::string_view commandLine);

// The command line that hands a start's file argument to a running editor:
// the program and the argument, each in double quotes, the argument made
// absolute against startFolder (the folder the start was made from, which
// the running editor does not share). No argument gives the quoted program
// alone. nullopt when a word holds a double quote or a line end, which the
// text cannot carry.
std::optional<std::string> HandOverCommandLine(std::string_view programPath, std::string_view argument,
                                               std::string_view startFolder);

// A name that stays in the folder it is looked up in: not empty, no folder
// separator ('/' or '\'), not "." or "..", no NUL, at most 255 bytes.
bool IsBareFileName(std::string_view name) noexcept;

// The folders searched, in order, for a bare file name. The list only
// grows, and a folder that is already in it is not added again. Folders
// are native, absolute and end with '/'.
class SearchFolders {
public:
    // Adds an absolute native folder ('/' appended when missing). False, and
    // nothing added, when it is already listed or is not absolute.
    bool Add(std::string folder);
    const std::vector<std::string>& Folders() const noexcept { return folders_; }

    // The native path of the first regular file named `bareName` in the
    // folders, in their order (the name as written, else an entry of the
    // folder that equals it without regard to case). nullopt when the name
    // is not bare or no folder has it.
    std::optional<std::string> Find(std::string_view bareName) const;

private:
    std::vector<std::string> folders_;
};

// The regular file `bareName` in one native folder, matched as
// SearchFolders::Find matches it; nullopt when the name is not bare or the
// folder does not hold it.
std::optional<std::string> FindInFolder(std::string_view folder, std::string_view bareName);

// The folders named by the library list text (one a line, CR LF or LF):
// leading dots of a line are removed and an empty line is skipped; a line
// whose second character is ':' is an absolute folder (a drive-relative
// one, "C:lib", names none), any other is below the install root; a line
// holding a NUL names none. "..\PR" with the root /opt/k names /opt/k/PR/ (matched
// without regard to case when it exists). A last piece without a line end
// counts only when `complete` says that the text is the whole file.
std::vector<std::string> LibraryListFolders(std::string_view text, std::string_view installRoot, bool complete);

// The library list file of an install: "<root>/dv/lib.@@@".
std::string LibraryListPath(std::string_view installRoot);

// At most this much of the library list is read.
inline constexpr std::size_t kLibraryListReadLimit = 1024;

// The folders of the library list file of the install root; empty when the
// file is missing, empty or not a regular file.
std::vector<std::string> ReadLibraryListFolders(std::string_view installRoot);

// Where the search folders come from: the program's folder, the folder of
// the option "/p" when given, and the install root whose library list
// names more. Empty entries are left out.
struct SearchFolderSources {
    std::string programFolder;
    std::string optionFolder;
    std::string installRoot;
};

// The sources of the running program: the folder of its program file, the
// folder of its "/p" option (absolute, may be empty) and its install root.
SearchFolderSources ProgramSearchFolderSources(std::string optionFolder);

// Adds the program folder, the option folder and the library list's
// folders, in this order. Never the current folder.
void RefreshSearchFolders(SearchFolders& folders, const SearchFolderSources& sources);

// The netlists the editor was given, newest first. A path already listed
// keeps its place.
class RecentNetlists {
public:
    // True when added at the front.
    bool Record(std::string nativePath);
    const std::vector<std::string>& Paths() const noexcept { return paths_; }
    bool Empty() const noexcept { return paths_.empty(); }

private:
    std::vector<std::string> paths_;
};

// The folder part of a native path, ending with '/'; empty when it has none.
std::string FolderOf(std::string_view nativePath);

} // namespace texteditor
