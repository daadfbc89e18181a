#include "launcher/part_index.h"

#include "launcher/prep_run.h"
#include "platform/text.h"

#include <cstdio>

namespace launcher {

namespace {

constexpr const char* kIndexName = "index.@@@";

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

PrepFile openIndex(const PrepRun& run, const std::string& folder)
{
    if (folder.empty())
        return nullptr;
    return PrepFile(std::fopen(PrepNativePath(run, kIndexName, folder).c_str(), "r"));
}

} // namespace

bool ReadLibraryPrefix(const PrepRun& run, std::string& prefix)
{
    const PrepFolders& folders = run.folders;
    std::string line;
    bool found = false;
    std::string rootFolder = !folders.installRoot.empty() ? folders.installRoot : folders.project;
    if (PrepFile f = openIndex(run, rootFolder))
        found = readIndexLine(f.get(), 255, line) && !line.empty();
    if (!found) {
        if (PrepFile f = openIndex(run, PrepNativePath(run, "dv", folders.launcher)))
            found = readIndexLine(f.get(), 255, line) && !line.empty();
    }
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
    PrepFile f = openIndex(run, folders.installRoot);
    if (!f)
        f = openIndex(run, folders.launcher);
    if (!f)
        return false;
    std::string wanted = platform::asciiUpper(path);
    if (wanted.empty())
        return false;
    std::string prefix;
    if (!readIndexLine(f.get(), 1023, prefix))
        return false;
    std::string line;
    while (readIndexLine(f.get(), 1023, line)) {
        line = platform::asciiUpper(line);
        std::size_t at = line.find(wanted);
        if (at == std::string::npos || at == 0 || line[at - 1] != '\\')
            continue;
        std::size_t start = line.rfind(' ', at);
        start = start == std::string::npos ? 0 : start + 1;
        std::size_t end = line.find(' ', at);
        std::string field = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string joined = prefix + field;
        std::size_t keep = joined.find_first_not_of(".\\");
        path = keep == std::string::npos ? std::string() : joined.substr(keep);
        return !path.empty();
    }
    return false;
}

} // namespace launcher
