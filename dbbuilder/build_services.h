// What the part database build and the library index build share: the
// folders of a build and the opening of its files, the enumeration of the
// model libraries named by "lib.@@@", the line-start search, the status and
// log output and the staged progress meter with its stop request.
#pragma once

#include "common/pattern_search.h"

#include <cstddef>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbbuilder {

inline constexpr const char* kLibraryListName = "lib.@@@";
inline constexpr const char* kSymbolListName = "sym.@@@";
inline constexpr const char* kLogName = "Catalux.log";
inline constexpr const char* kDatabaseName = "dbase.@@@";
inline constexpr const char* kIndexName = "index.@@@";

// Paths that reach this length are refused instead of being cut.
inline constexpr std::size_t kMaxBuilderPath = 256;

// The folders of a build, in stored form (backslashes, maybe a drive):
// `data` holds the list files and the catalogue; `program` is the builder's
// own folder, from which relative library and symbol folders are resolved
// and where list files missing from `data` are looked for; `log` receives
// "Catalux.log" (empty: the data folder). An empty data folder means the
// program folder, never the file system's root.
struct BuildFolders {
    std::string data;
    std::string program;
    std::string log;
};

// The native path of `name` in a folder given in stored form; empty when the
// path would reach kMaxBuilderPath characters.
std::string BuilderPath(const std::string& folder, std::string_view name);

// The whole file at a native path; false when it cannot be read.
bool ReadWholeText(const std::string& native, std::string& text);

// The text of a list file (data folder first, then program folder); false
// when neither can be read.
bool ReadBuilderFile(const BuildFolders& folders, std::string_view name, std::string& text);

// Writes `bytes` as `name` in the data folder, through a temporary file that
// replaces the old one only when complete, so a failed write leaves the old
// file as it was. False when it cannot be written.
bool WriteBuilderFile(const BuildFolders& folders, std::string_view name, std::string_view bytes);

// True for a folder token that names its folder from a root: a drive
// ("C:..."), a native absolute path ("/home/...") or a stored one ("\\x").
bool IsAbsoluteFolderToken(std::string_view token) noexcept;

// A folder token of a list file as written (its case kept, "/" or "\\"),
// in stored form: an absolute token as it is; a relative one below the
// program folder, its "." and ".." components kept for the file system.
std::string ResolveFolderToken(const std::string& token, const std::string& programFolder);

// 0-based position of the first occurrence of `text` (letters in either
// case) right after a line feed, searching from `from`; npos when none. An
// occurrence at the very start of the buffer is never found.
std::size_t FindAtLineStart(std::string_view buffer, std::string_view text, korvalen::PatternSearch& search,
                            std::size_t from = 0);

// True when `text` begins (ends) with `prefix` (`suffix`), letters in either case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept;
bool EndsWithNoCase(std::string_view text, std::string_view suffix) noexcept;

// The line that separates the entries of a model library begins so.
inline constexpr std::string_view kEntryDelimiter = "*****";

// ---- status and log ----------------------------------------------------------

// Where a build's lines go: the status list (a callback the program gives)
// and the log file "Catalux.log" (lines ending CR LF).
class BuildReport {
public:
    using StatusSink = std::function<void(const std::string&)>;
    explicit BuildReport(StatusSink status) : status_(std::move(status)) {}

    // Opens the log in the data folder, replacing it or appending to it.
    bool OpenLog(const BuildFolders& folders, bool append);
    void CloseLog();
    bool LogOpen() const noexcept { return log_.is_open(); }

    void Status(const std::string& line) const;
    void Log(const std::string& line);
    void Both(const std::string& line);

private:
    StatusSink status_;
    std::ofstream log_;
};

// ---- progress ------------------------------------------------------------------

// The staged progress meter: stages with a range and a weight whose sum
// drives a bar from 0 to 100, and the stop request. Each report redraws the
// bar, lets the program serve one pending event and answers the stop flag.
class BuildProgress {
public:
    using ShowPercent = std::function<void(int)>;
    using ServeOneEvent = std::function<void()>;
    BuildProgress() = default;
    BuildProgress(ShowPercent show, ServeOneEvent serve) : show_(std::move(show)), serve_(std::move(serve)) {}

    // Stages count from 1. Both answer the stop flag.
    bool SetStage(int stage, long minimum, long maximum, double weight);
    bool SetPosition(int stage, long position);
    void CompleteStage(int stage);
    // Empties the stages and shows 0.
    void Reset();

    int Percent() const;
    void RequestStop() noexcept { stop_ = true; }
    void ClearStop() noexcept { stop_ = false; }
    bool StopRequested() const noexcept { return stop_; }

private:
    struct Stage {
        long position = 0;
        long minimum = 0;
        long maximum = 0;
        double weight = 0;
    };
    Stage& At(int stage);
    bool Report();

    std::vector<Stage> stages_;
    ShowPercent show_;
    ServeOneEvent serve_;
    bool stop_ = false;
};

// ---- library enumeration ----------------------------------------------------------

// One model library of the list: the folder token as "lib.@@@" gives it
// and the file name.
struct LibraryFile {
    std::string folderToken;
    std::string name;
};

// The model library files of "lib.@@@": for each white-space separated token
// (kept as written; a token holding ".LIB" in any case is passed over) the "*.lib" files of
// its folder in name order. Names with a blank are skipped and reported once
// per build as "** Skipping invalid name: '<name>'".
class LibraryList {
public:
    LibraryList(std::string listText, std::string programFolder);

    // The next library; false when the list is exhausted.
    bool Next(LibraryFile& file, BuildReport& report);
    // Starts again from the first token.
    void Reset();
    // The number of libraries (starts again afterwards).
    std::size_t Count(BuildReport& report);
    // Names with a blank met so far (each once).
    const std::vector<std::string>& invalidNames() const noexcept { return invalid_; }
    // The native path of a library of the list.
    std::string NativePath(const LibraryFile& file) const;

private:
    bool NextToken(std::string& token);
    void ListFolder(const std::string& token, BuildReport& report);

    std::string text_;
    std::string programFolder_;
    std::size_t cursor_ = 0;
    std::string folder_;
    std::vector<std::string> files_;
    std::size_t nextFile_ = 0;
    std::vector<std::string> invalid_;
};

} // namespace dbbuilder
