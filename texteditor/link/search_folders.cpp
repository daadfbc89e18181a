/*
 * Splits command lines into the file argument, writes the line that hands an argument to a running
 * editor, and resolves bare file names against an ordered list of folders. RefreshSearchFolders
 * fills a SearchFolders from the program folder, the option folder and the folders parsed out of
 * the library list; Find then walks the list through FindInFolder, and the first hit wins. Listed
 * folders end in one slash added by WithSlash, which both the duplicate check and the joining of
 * names rely on. Failures come back as false, an empty result or nullopt.
 */
#include "texteditor/link/search_folders.h"

#include "platform/paths.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace texteditor {

namespace {

bool IsSeparator(char c) noexcept
{
    return kCommandSeparators.find(c) != std::string_view::npos;
}

// For a start within the text the result is at most text.size(), so callers can pass it to substr,
// which then gives an empty view instead of throwing.
std::size_t SkipSeparators(std::string_view text, std::size_t at) noexcept
{
    while (at < text.size() && IsSeparator(text[at]))
        ++at;
    return at;
}

std::size_t SkipToSeparator(std::string_view text, std::size_t at) noexcept
{
    while (at < text.size() && !IsSeparator(text[at]))
        ++at;
    return at;
}

std::string_view DropTrailingBlanks(std::string_view text) noexcept
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// stat follows symbolic links, so a link to a regular file counts. A folder, a missing path or a
// failed stat gives false.
bool IsRegularFile(const std::string& nativePath)
{
    struct stat info {};
    return ::stat(nativePath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// An empty folder becomes "/", the root, which is why FindInFolder and SearchFolders::Add turn
// empty ones away before they call this.
std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string FirstCommandArgument(std::string_view commandLine)
{
    if (!commandLine.empty() && commandLine.front() == '"') {
        const std::size_t programEnd = commandLine.find('"', 1);
        if (programEnd == std::string_view::npos)
            return {};
        const std::string_view rest = commandLine.substr(programEnd + 1);
        const std::size_t start = SkipSeparators(rest, 0);
        // SkipSeparators also passes the opening quote, so start is already inside the quoted
        // text. For "Lexmo5" "/w/my a.cir" the rest begins with a blank and a quote, start is 2,
        // and the next quote ends the name with its blank kept.
        if (rest.find('"') != std::string_view::npos) {
            const std::size_t end = rest.find('"', start);
            return std::string(rest.substr(start, end == std::string_view::npos ? rest.npos : end - start));
        }
        // Without another quote a blank ends the argument: "Lexmo5" a b gives a.
        return std::string(rest.substr(start, SkipToSeparator(rest, start) - start));
    }
    const std::size_t programEnd = SkipToSeparator(commandLine, SkipSeparators(commandLine, 0));
    const std::size_t start = SkipSeparators(commandLine, programEnd);
    // Lexmo5 my amp.cir has its program end at 6 and start at 7; with no quote after that, the
    // whole of my amp.cir is taken.
    const std::size_t end = commandLine.find('"', start);
    std::string_view argument =
        commandLine.substr(start, end == std::string_view::npos ? commandLine.npos : end - start);
    return std::string(DropTrailingBlanks(argument));
}

std::optional<std::string> HandOverCommandLine(std::string_view programPath, std::string_view argument,
                                               std::string_view startFolder)
{
    auto carried = [](std::string_view word) { return word.find_first_of("\"\r\n") == std::string_view::npos; };
    if (!carried(programPath) || !carried(argument))
        return std::nullopt;
    std::string text = "\"" + std::string(programPath) + "\"";
    if (argument.empty())
        return text;
    std::string path(argument);
    if (path.front() != '/')
        path = WithSlash(std::string(startFolder)) + path;
    // Checked again after joining, because startFolder may itself hold a quote or a line end.
    if (!carried(path))
        return std::nullopt;
    return text + " \"" + path + "\"";
}

bool IsBareFileName(std::string_view name) noexcept
{
    // The length 3 is given explicitly so that the NUL belongs to the set; built from the bare
    // literal, the view would end before it.
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::string> FindInFolder(std::string_view folder, std::string_view bareName)
{
    if (!IsBareFileName(bareName) || folder.empty())
        return std::nullopt;
    const std::string written = WithSlash(std::string(folder)) + std::string(bareName);
    // The name as written is tried first, so an exact match wins over an entry that differs only
    // in case.
    if (IsRegularFile(written))
        return written;
    // Another case of the name, in this folder only: the folder part was
    // written as it stands, so resolving cannot move the file elsewhere.
    const std::string resolved = platform::resolveNativePath(written);
    if (FolderOf(resolved) == FolderOf(written) && IsRegularFile(resolved))
        return resolved;
    return std::nullopt;
}

bool SearchFolders::Add(std::string folder)
{
    if (folder.empty() || folder.front() != '/')
        return false;
    // The slash is added before the comparison, so that "/a" and "/a/" count as one folder.
    folder = WithSlash(std::move(folder));
    if (std::find(folders_.begin(), folders_.end(), folder) != folders_.end())
        return false;
    folders_.push_back(std::move(folder));
    return true;
}

std::optional<std::string> SearchFolders::Find(std::string_view bareName) const
{
    for (const std::string& folder : folders_)
        if (auto found = FindInFolder(folder, bareName))
            return found;
    return std::nullopt;
}

std::vector<std::string> LibraryListFolders(std::string_view text, std::string_view installRoot, bool complete)
{
    std::vector<std::string> folders;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // A piece cut off by the read limit could name a different folder: \LIB\PR cut after three
        // characters would read as \LI.
        if (end == std::string_view::npos && !complete)
            break;
        std::string_view line = text.substr(at, end == std::string_view::npos ? text.npos : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A line of nothing but dots gives npos here; the minimum turns that into the line's
        // length, which leaves it empty to be skipped below.
        line.remove_prefix(std::min(line.find_first_not_of('.'), line.size()));
        // A NUL would end the name early where the file system reads it.
        if (line.empty() || line.find('\0') != std::string_view::npos)
            continue;
        std::string stored(line);
        if (stored.back() != '\\' && stored.back() != '/')
            stored += '\\';
        std::string native;
        if (stored.size() > 1 && stored[1] == ':') {
            native = platform::nativePathFor(stored);
        } else {
            if (installRoot.empty())
                continue;
            // The separator keeps the root and the line apart: PR below /opt/k must give
            // /opt/k/PR/, not /opt/kPR/.
            if (stored.front() != '\\' && stored.front() != '/')
                stored.insert(stored.begin(), '\\');
            native = platform::resolveNativePath(std::string(installRoot) + platform::toNativePath(stored));
        }
        // A drive-relative line ("C:lib") names no folder of its own.
        if (native.empty() || native.front() != '/')
            continue;
        folders.push_back(WithSlash(std::move(native)));
    }
    return folders;
}

std::string LibraryListPath(std::string_view installRoot)
{
    return platform::resolveNativePath(WithSlash(std::string(installRoot)) + "dv/lib.@@@");
}

std::vector<std::string> ReadLibraryListFolders(std::string_view installRoot)
{
    if (installRoot.empty())
        return {};
    platform::RegularFile file = platform::openRegularFile(LibraryListPath(installRoot));
    if (file.fd < 0)
        return {};
    std::array<char, kLibraryListReadLimit + 1> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
        // Both the end of the file and a read error end the loop, and what was read up to then is
        // used. The loop is needed because one read may return fewer bytes than asked for.
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(file.fd);
    // One byte beyond the limit tells whether the text read is the whole file.
    const bool complete = filled <= kLibraryListReadLimit;
    const std::string_view text(bytes.data(), std::min(filled, kLibraryListReadLimit));
    std::string root(installRoot);
    // The lines are joined with a leading separator of their own, so the root gives up its
    // trailing ones; a root of "/" alone is kept.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return LibraryListFolders(text, root, complete);
}

SearchFolderSources ProgramSearchFolderSources(std::string optionFolder)
{
    return {FolderOf(platform::programPath()), std::move(optionFolder), platform::installRoot()};
}

// Can be called again at any time: folders already listed keep their place, and newly named ones
// go to the end.
void RefreshSearchFolders(SearchFolders& folders, const SearchFolderSources& sources)
{
    if (!sources.programFolder.empty())
        folders.Add(sources.programFolder);
    if (!sources.optionFolder.empty())
        folders.Add(sources.optionFolder);
    for (std::string& folder : ReadLibraryListFolders(sources.installRoot))
        folders.Add(std::move(folder));
}

bool RecentNetlists::Record(std::string nativePath)
{
    // The comparison is exact, so paths that differ in case are two entries.
    if (nativePath.empty() || std::find(paths_.begin(), paths_.end(), nativePath) != paths_.end())
        return false;
    paths_.insert(paths_.begin(), std::move(nativePath));
    return true;
}

std::string FolderOf(std::string_view nativePath)
{
    // The slash stays in the result: "/a/x.cir" gives "/a/", and "x.cir" gives an empty string.
    const std::size_t slash = nativePath.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(nativePath.substr(0, slash + 1));
}

} // namespace texteditor
