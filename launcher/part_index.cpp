#include "launcher/part_index.h"

#include "launcher/prep_run.h"
#include "platform/text.h"
#include "platform/user_folders.h"

#include <cstdio>
#include <vector>

namespace launcher {

namespace {

// Reads one line of at most `limit` characters (the rest of a longer line is
// skipped); false at the end of the file.
bool readIndexLine(std::FILE* f, std::size_t limit, std::string& line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (line.size() < limit)
            line += static_cast<char>(c);
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return any;
}

// The native path of the index in a folder; empty for no folder.
std::string indexPathIn(const PrepRun& run, const std::string& folder)
{
    return folder.empty() ? std::string() : PrepNativePath(run, platform::kCatalogIndexName, folder);
}

// The index files to read, in order: the user's catalogue (which holds the
// bundled libraries and the user's own) while it is current, then the
// install's, then the user's again when it is outdated, for the user's own
// libraries that only it names.
std::vector<std::string> indexPaths(const PrepRun& run, const std::string& bundledFolder)
{
    const std::string bundledIndex = indexPathIn(run, bundledFolder);
    const platform::CatalogPaths user = platform::userCatalog();
    const platform::CatalogPaths bundled{
        bundledIndex,
        bundledFolder.empty() ? std::string() : PrepNativePath(run, platform::kCatalogDatabaseName, bundledFolder)};
    switch (platform::userCatalogState(bundled, user)) {
    case platform::UserCatalogState::Current: return {user.index, bundledIndex};
    case platform::UserCatalogState::Outdated: return {bundledIndex, user.index};
    case platform::UserCatalogState::Missing: break;
    }
    return {bundledIndex};
}

PrepFile openFirstIndex(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        if (PrepFile f{path.empty() ? nullptr : std::fopen(path.c_str(), "r")})
            return f;
    return nullptr;
}

// The first line of the first index there is in the folders.
bool readPrefixLine(const PrepRun& run, const std::string& bundledFolder, std::string& line)
{
    PrepFile f = openFirstIndex(indexPaths(run, bundledFolder));
    return f && readIndexLine(f.get(), 255, line) && !line.empty();
}

// True for a library field that names its file from a root ("C:\..."), as
// the user's own libraries are listed.
bool isAbsoluteField(const std::string& field)
{
    return field.size() > 2 && field[1] == ':' && field[2] == '\\';
}

// Looks `wanted` (upper case) up in one index file, as FindLibraryInIndex.
bool findLibraryInIndexFile(std::FILE* f, const std::string& wanted, std::string& path)
{
    std::string prefix;
    if (!readIndexLine(f, 1023, prefix))
        return false;
    std::string line;
    while (readIndexLine(f, 1023, line)) {
        const std::string upper = platform::asciiUpper(line);
        std::size_t at = upper.find(wanted);
        if (at == std::string::npos || at == 0 || upper[at - 1] != '\\')
            continue;
        std::size_t start = upper.rfind(' ', at);
        start = start == std::string::npos ? 0 : start + 1;
        std::size_t end = upper.find(' ', at);
        const std::size_t length = end == std::string::npos ? std::string::npos : end - start;
        // A user's library keeps its letters: its folder is the user's.
        if (const std::string field = line.substr(start, length); isAbsoluteField(field)) {
            path = field;
            return true;
        }
        std::string joined = prefix + upper.substr(start, length);
        std::size_t keep = joined.find_first_not_of(".\\");
        path = keep == std::string::npos ? std::string() : joined.substr(keep);
        return !path.empty();
    }
    return false;
}

} // namespace

bool ReadLibraryPrefix(const PrepRun& run, std::string& prefix)
{
    const PrepFolders& folders = run.folders;
    std::string line;
    const std::string rootFolder = !folders.installRoot.empty() ? folders.installRoot : folders.project;
    bool found = readPrefixLine(run, rootFolder, line);
    if (!found)
        found = readPrefixLine(run, PrepNativePath(run, "dv", folders.launcher), line);
    if (!found)
        return false;
    if (line.size() >= 2 && line[0] == '.' && line[1] == '.')
        prefix = line.size() > 3 ? line.substr(3) : std::string();
    else if (line[0] == '.')
        prefix = "dv" + line.substr(1);
    else
        prefix = line;
    return true;
}

bool FindLibraryInIndex(const PrepRun& run, std::string& path)
{
    const PrepFolders& folders = run.folders;
    const std::string wanted = platform::asciiUpper(path);
    if (wanted.empty())
        return false;
    std::vector<std::string> paths = indexPaths(run, folders.installRoot);
    if (!openFirstIndex(paths))
        paths = indexPaths(run, folders.launcher);
    for (const std::string& indexPath : paths) {
        PrepFile f{indexPath.empty() ? nullptr : std::fopen(indexPath.c_str(), "r")};
        if (f && findLibraryInIndexFile(f.get(), wanted, path))
            return true;
    }
    return false;
}

} // namespace launcher
