// Program-wide state of the drawings and the small path utilities: the
// version in effect, autosave switches, relative paths, version names,
// backup names and file times.
#include "platform/paths.h"
#include "schematic/document/drawing.h"
#include "schematic/model/drawing_item.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace schematic {

std::int32_t& VersionInEffect()
{
    static std::int32_t version = kCurrentFileVersion;
    return version;
}

std::int32_t& AutosaveInterval()
{
    static std::int32_t interval = 30000;
    return interval;
}

namespace {
bool g_autosaveSuppressed = false;
std::string g_relativeBase;
std::vector<std::string> g_baseComponents;

std::string Backslashed(std::string s)
{
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

bool SameComponent(const std::string& a, const std::string& b) { return platform::equalNamesNoCase(a, b); }
} // namespace

void EnableAutoSave() { g_autosaveSuppressed = false; }
void DisableAutoSave() { g_autosaveSuppressed = true; }
bool AutoSaveSuppressed() { return g_autosaveSuppressed; }

bool& OpeningHierarchicalDrawing()
{
    static bool opening = false;
    return opening;
}

std::int32_t& MinPrintLineWidth()
{
    static std::int32_t width = 0;
    return width;
}

// ---- relative paths ----

void SetRelativePathBase(const std::string& path)
{
    const std::string p = Backslashed(path);
    const std::size_t sep = p.rfind('\\');
    g_relativeBase = sep == std::string::npos ? std::string() : p.substr(0, sep + 1);
    g_baseComponents.clear();
}

const std::string& RelativePathBase() { return g_relativeBase; }

std::string MakePathRelative(const std::string& path)
{
    if (g_baseComponents.empty()) {
        std::size_t start = 0;
        for (std::size_t sep = g_relativeBase.find('\\'); sep != std::string::npos;
             start = sep + 1, sep = g_relativeBase.find('\\', start))
            g_baseComponents.push_back(g_relativeBase.substr(start, sep - start));
    }
    const std::string p = Backslashed(path);
    std::size_t pos = 0;
    std::size_t matched = 0;
    while (matched < g_baseComponents.size()) {
        const std::size_t sep = p.find('\\', pos);
        if (sep == std::string::npos || !SameComponent(p.substr(pos, sep - pos), g_baseComponents[matched]))
            break;
        pos = sep + 1;
        ++matched;
    }
    if (matched == 0)
        return path;
    std::string out;
    for (std::size_t i = matched; i < g_baseComponents.size(); ++i)
        out += "..\\";
    return out + p.substr(pos);
}

std::string MakePathAbsolute(const std::string& path)
{
    if (path.empty())
        return path;
    std::string p = Backslashed(path);
    const std::size_t first = p.find_first_not_of(" \t\r\n");
    p = first == std::string::npos ? std::string() : p.substr(first);
    if ((p.size() > 1 && p[1] == ':') || (!p.empty() && p[0] == '\\'))
        return p;
    std::size_t ups = 0;
    for (std::size_t at = p.find("..\\"); at != std::string::npos; at = p.find("..\\")) {
        p = p.substr(at + 3);
        ++ups;
    }
    std::vector<std::string> components;
    std::size_t start = 0;
    for (std::size_t sep = g_relativeBase.find('\\'); sep != std::string::npos;
         start = sep + 1, sep = g_relativeBase.find('\\', start))
        components.push_back(g_relativeBase.substr(start, sep - start));
    const std::size_t keep = ups >= components.size() ? 0 : components.size() - ups;
    std::string out;
    for (std::size_t i = 0; i < keep; ++i)
        out += components[i] + "\\";
    return out + p;
}

// ---- versions, backups, times ----

std::string FormatFileVersionName(std::int32_t version)
{
    static const char* const kNames[] = {"1, File Vers 4",    "2, File Vers 5",   "3, File Vers 6",
                                         "5/6, File Vers 7",  "7, File Vers 8",   "8, File Vers 9",
                                         "8/9, File Vers 10", "10, File Vers 11", "10, File Vers 12",
                                         "10, File Vers 13",  "10, File Vers 14", "10, File Vers 15",
                                         "11, File Vers 16",  "11, File Vers 17"};
    if (version >= 4 && version <= 17)
        return std::string("Dravmont 8.x.") + kNames[version - 4];
    return "Dravmont 8.x.x, File Vers " + std::to_string(version);
}

bool IsBackupPath(const std::string& path)
{
    const std::size_t at = path.find("_AS_.DWG");
    return at != std::string::npos && at > 0;
}

std::string MakeBackupPath(const std::string& path)
{
    if (IsBackupPath(path))
        return path;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return path.substr(0, dot) + "_AS_.DWG";
}

int CompareFileTimes(const std::string& first, const std::string& second)
{
    struct stat a {};
    struct stat b {};
    if (::stat(platform::nativePathFor(first).c_str(), &a) != 0 ||
        ::stat(platform::nativePathFor(second).c_str(), &b) != 0)
        return 0;
    const auto ta = std::make_pair(a.st_mtim.tv_sec, a.st_mtim.tv_nsec);
    const auto tb = std::make_pair(b.st_mtim.tv_sec, b.st_mtim.tv_nsec);
    return ta > tb ? 1 : ta < tb ? -1 : 0;
}

bool IsNearPoint(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t tolerance)
{
    const std::int64_t dx = std::int64_t(x1) - x2;
    const std::int64_t dy = std::int64_t(y1) - y2;
    return dx <= tolerance && dx >= -tolerance && dy <= tolerance && dy >= -tolerance;
}

} // namespace schematic
