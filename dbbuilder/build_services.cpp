/*
 * Turns stored-form folder names into native paths, reads and writes the builder's files, walks
 * the model libraries, and carries a build's messages and progress. Paths go through BuilderPath,
 * whose empty result the readers and the writer treat as failure. LibraryList is a cursor: Next
 * takes a token, lists that folder and hands out its files one by one, while Reset rewinds it.
 * BuildProgress passes each position change through Report, which also brings the stop flag back
 * to the build.
 */
#include "dbbuilder/build_services.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <cerrno>
#include <unistd.h>

namespace dbbuilder {

namespace {

bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The folder's text with a trailing backslash removed.
std::string WithoutTrailingSlash(std::string folder)
{
    // The loop takes off every trailing slash of either kind, so "C:\PR\\" gives "C:\PR" and
    // callers can add exactly one separator.
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

} // namespace

bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (platform::asciiLower(text[i]) != platform::asciiLower(prefix[i]))
            return false;
    return true;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) noexcept
{
    // The size test must come first: with a longer suffix the subtraction would wrap round and
    // substr would throw out of a noexcept function.
    return text.size() >= suffix.size() && StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string BuilderPath(const std::string& folder, std::string_view name)
{
    const std::string stored = WithoutTrailingSlash(folder) + "\\" + std::string(name);
    // The limit is measured on the stored form before conversion: 255 characters pass, 256 give an
    // empty path.
    if (stored.size() >= kMaxBuilderPath)
        return {};
    return platform::nativePathFor(stored);
}

bool ReadWholeText(const std::string& native, std::string& text)
{
    if (native.empty())
        return false;
    // Only a regular file (a pipe or a device could be read without end),
    // and straight into the text: a library of hundreds of megabytes is
    // read once, not copied again from a byte vector.
    const platform::RegularFile file = platform::openRegularFile(native);
    if (file.fd < 0)
        return false;
    // The size is taken once at opening, so bytes appended to the file later are not read.
    std::string bytes(static_cast<std::size_t>(file.info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        // A signal can interrupt read before it delivers anything; the same request is then
        // repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(file.fd);
    // If the file shrank after its size was taken, this cuts off the zero bytes that were not
    // filled.
    bytes.resize(done);
    text = std::move(bytes);
    return true;
}

namespace {

const std::string& DataFolder(const BuildFolders& folders)
{
    return folders.data.empty() ? folders.program : folders.data;
}

} // namespace

bool ReadBuilderFile(const BuildFolders& folders, std::string_view name, std::string& text)
{
    // The second read happens only if the first fails, and a file that cannot be opened leaves the
    // text untouched.
    return ReadWholeText(BuilderPath(DataFolder(folders), name), text) ||
           ReadWholeText(BuilderPath(folders.program, name), text);
}

bool WriteBuilderFile(const BuildFolders& folders, std::string_view name, std::string_view bytes)
{
    const std::string path = BuilderPath(DataFolder(folders), name);
    if (path.empty())
        return false;
    // The temporary file lies in the same folder as its target, so the rename stays within one
    // file system.
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so the test below also catches errors that appear only then,
        // such as a full disk.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

bool IsAbsoluteFolderToken(std::string_view token) noexcept
{
    // Only the second character is tested for a drive, so "C:PR" counts as absolute too.
    return (token.size() >= 2 && token[1] == ':') || (!token.empty() && (token[0] == '/' || token[0] == '\\'));
}

std::string ResolveFolderToken(const std::string& token, const std::string& programFolder)
{
    std::string stored = token;
    std::replace(stored.begin(), stored.end(), '/', '\\');
    // The test accepts both kinds of slash, so the token as written serves. With program folder
    // "C:\CAT\", "../PR" fails it and becomes "C:\CAT\..\PR".
    if (IsAbsoluteFolderToken(token))
        return stored;
    // Relative folders, ".." and "." components included, are taken from
    // the program folder, where the install's own list ("..\PR") points.
    return WithoutTrailingSlash(programFolder) + "\\" + stored;
}

std::size_t FindAtLineStart(std::string_view buffer, std::string_view text, korvalen::PatternSearch& search,
                            std::size_t from)
{
    while (from < buffer.size()) {
        const long found = search.Find(buffer.substr(from), text);
        if (found < 0)
            return std::string_view::npos;
        // Find counts from 1 within the part searched. For "ab" in "ab\nab" the first hit gives 0,
        // which has no line feed before it; the search from 1 then finds 3, and 1 + 3 - 1 = 3 is
        // returned.
        const std::size_t at = from + static_cast<std::size_t>(found) - 1;
        if (at > 0 && buffer[at - 1] == '\n')
            return at;
        // Moving one character past the rejected hit guarantees progress and still finds
        // overlapping occurrences.
        from = at + 1;
    }
    return std::string_view::npos;
}

// ---- status and log ------------------------------------------------------------

bool BuildReport::OpenLog(const BuildFolders& folders, bool append)
{
    // A stream that is already open refuses a second open, so the earlier log is closed first.
    CloseLog();
    const std::string path = BuilderPath(folders.log.empty() ? DataFolder(folders) : folders.log, kLogName);
    if (path.empty())
        return false;
    log_.open(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    return log_.is_open();
}

void BuildReport::CloseLog()
{
    if (log_.is_open())
        log_.close();
    log_.clear();
}

void BuildReport::Status(const std::string& line) const
{
    if (status_)
        status_(line);
}

void BuildReport::Log(const std::string& line)
{
    // Without an open log the line is dropped silently, so builds can log without checking.
    if (log_.is_open())
        log_ << line << "\r\n";
}

void BuildReport::Both(const std::string& line)
{
    Status(line);
    Log(line);
}

// ---- progress -----------------------------------------------------------------------

BuildProgress::Stage& BuildProgress::At(int stage)
{
    // Stage numbers below 1 fall on the first stage. Asking for stage 3 first creates 1 and 2 as
    // well, with empty ranges that add nothing to the percentage. The returned reference holds
    // only until the vector grows again.
    const auto index = static_cast<std::size_t>(std::max(stage, 1) - 1);
    if (stages_.size() <= index)
        stages_.resize(index + 1);
    return stages_[index];
}

bool BuildProgress::Report()
{
    if (show_)
        show_(Percent());
    if (serve_)
        serve_();
    // The flag is read after the event is served, so a stop requested by that event is answered in
    // this same call.
    return stop_;
}

bool BuildProgress::SetStage(int stage, long minimum, long maximum, double weight)
{
    Stage& s = At(stage);
    s.minimum = minimum;
    // A maximum below the minimum is raised to it, which keeps the bounds valid for the clamp in
    // SetPosition.
    s.maximum = std::max(minimum, maximum);
    s.position = minimum;
    s.weight = weight;
    return Report();
}

bool BuildProgress::SetPosition(int stage, long position)
{
    Stage& s = At(stage);
    s.position = std::clamp(position, s.minimum, s.maximum);
    return Report();
}

void BuildProgress::CompleteStage(int stage)
{
    SetPosition(stage, At(stage).maximum);
}

void BuildProgress::Reset()
{
    // Only the stages go; a stop request survives, and RunCompile relies on that between its two
    // builds.
    stages_.clear();
    if (show_)
        show_(0);
}

int BuildProgress::Percent() const
{
    double sum = 0;
    // Stages with an empty range are left out, which avoids a division by zero. With weights 0.4
    // and 0.6, a finished first stage and a second at 50 of 0 to 200 give 40 + 15 = 55. The sum is
    // not capped, so the weights must add up to 1 for the bar to end at 100.
    for (const Stage& s : stages_)
        if (s.maximum - s.minimum >= 1)
            sum += s.weight * 100.0 * static_cast<double>(s.position - s.minimum) /
                   static_cast<double>(s.maximum - s.minimum);
    return static_cast<int>(std::lround(sum));
}

// ---- library enumeration ---------------------------------------------------------------

LibraryList::LibraryList(std::string listText, std::string programFolder)
    : text_(std::move(listText)), programFolder_(std::move(programFolder))
{
}

void LibraryList::Reset()
{
    // The invalid names are kept on purpose, so a second pass does not report them again.
    cursor_ = 0;
    folder_.clear();
    files_.clear();
    nextFile_ = 0;
}

bool LibraryList::NextToken(std::string& token)
{
    while (cursor_ < text_.size() && IsBlank(text_[cursor_]))
        ++cursor_;
    const std::size_t start = cursor_;
    while (cursor_ < text_.size() && !IsBlank(text_[cursor_]))
        ++cursor_;
    token = text_.substr(start, cursor_ - start);
    // An empty token can only mean the end of the text, since blanks were skipped first.
    return !token.empty();
}

void LibraryList::ListFolder(const std::string& token, BuildReport& report)
{
    folder_ = token;
    files_.clear();
    nextFile_ = 0;
    const std::string native = platform::nativePathFor(ResolveFolderToken(token, programFolder_));
    std::error_code ec;
    // The error-code forms keep a missing or unreadable folder from throwing; it simply yields no
    // files and Next moves on to the following token.
    for (std::filesystem::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string name = platform::toStoredPath(it->path().filename().string());
        if (!EndsWithNoCase(name, ".lib"))
            continue;
        if (name.find(' ') != std::string::npos) {
            // Names are compared without their folder, so the same name in two folders is reported
            // once.
            if (std::find(invalid_.begin(), invalid_.end(), name) == invalid_.end()) {
                invalid_.push_back(name);
                report.Status("** Skipping invalid name: '" + name + "'");
            }
            continue;
        }
        files_.push_back(name);
    }
    // Directory order is unspecified, so sorting makes builds repeatable. The order is by
    // character code: "B.lib" comes before "a.lib".
    std::sort(files_.begin(), files_.end());
}

bool LibraryList::Next(LibraryFile& file, BuildReport& report)
{
    // A loop, not a single test, because a folder may hold no usable library and the next token
    // must then be tried.
    while (nextFile_ >= files_.size()) {
        std::string token;
        if (!NextToken(token)) {
            files_.clear();
            nextFile_ = 0;
            return false;
        }
        if (platform::asciiUpper(token).find(".LIB") != std::string::npos)
            continue;
        ListFolder(token, report);
    }
    file = {folder_, files_[nextFile_++]};
    return true;
}

std::size_t LibraryList::Count(BuildReport& report)
{
    // Counting walks the folders with the same cursor as Next, so calling it in the middle of an
    // enumeration loses the place.
    Reset();
    std::size_t count = 0;
    for (LibraryFile file; Next(file, report);)
        ++count;
    Reset();
    return count;
}

std::string LibraryList::NativePath(const LibraryFile& file) const
{
    return platform::nativePathFor(ResolveFolderToken(file.folderToken, programFolder_) + "\\" + file.name);
}

} // namespace dbbuilder
