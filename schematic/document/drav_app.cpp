/*
 * Converts stored file names between absolute and relative form against a drawing's folder, and
 * clears the shared item pointers to an item that goes away. SetBase cuts the base from a drawing
 * path and drops the split folders; MakeRelative splits them again on first need, while
 * MakeAbsolute splits the base each time it joins. Slashes become backslashes before components
 * are compared or joined.
 */
#include "schematic/document/drav_app.h"

#include "platform/paths.h"

namespace schematic {

CDravApp::CDravApp() : m_defaultShell(*this) {}

CDravApp::~CDravApp() = default;

void CDravApp::ForgetItemPointers(const CDravDrwgItem* item) noexcept
{
    for (CDravDrwgItem** pointer : {&m_currentItem, &m_lastPlacedItem, &m_mainFrameItem})
        if (*pointer == item)
            *pointer = nullptr;
}

// ---- relative paths ----

namespace {

std::string Backslashed(std::string s)
{
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

bool SameComponent(const std::string& a, const std::string& b)
{
    return platform::equalNamesNoCase(a, b);
}

std::vector<std::string> FoldersOf(const std::string& base)
{
    std::vector<std::string> folders;
    std::size_t start = 0;
    for (std::size_t sep = base.find('\\'); sep != std::string::npos; start = sep + 1, sep = base.find('\\', start))
        folders.push_back(base.substr(start, sep - start));
    return folders;
}

} // namespace

void RelativePaths::SetBase(const std::string& drawingPath)
{
    const std::string p = Backslashed(drawingPath);
    const std::size_t sep = p.rfind('\\');
    m_base = sep == std::string::npos ? std::string() : p.substr(0, sep + 1);
    m_baseFolders.clear();
}

std::string RelativePaths::MakeRelative(const std::string& path)
{
    if (m_baseFolders.empty())
        m_baseFolders = FoldersOf(m_base);
    const std::string p = Backslashed(path);
    std::size_t pos = 0;
    std::size_t matched = 0;
    while (matched < m_baseFolders.size()) {
        const std::size_t sep = p.find('\\', pos);
        if (sep == std::string::npos || !SameComponent(p.substr(pos, sep - pos), m_baseFolders[matched]))
            break;
        pos = sep + 1;
        ++matched;
    }
    // Without a common first component, such as on another drive, there is no relative form, so
    // the path comes back as given, slashes included.
    if (matched == 0)
        return path;
    std::string out;
    for (std::size_t i = matched; i < m_baseFolders.size(); ++i)
        out += "..\\";
    return out + p.substr(pos);
}

std::string RelativePaths::MakeAbsolute(const std::string& path) const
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
    const std::vector<std::string> components = FoldersOf(m_base);
    const std::size_t keep = ups >= components.size() ? 0 : components.size() - ups;
    std::string out;
    for (std::size_t i = 0; i < keep; ++i)
        out += components[i] + "\\";
    return out + p;
}

} // namespace schematic
