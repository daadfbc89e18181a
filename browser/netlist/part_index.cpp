/*
 * Looks up a part by name in the install tree's text index and holds the process-wide user
 * interface pointer. Each lookup reads the index anew and scans it from the top, so the first
 * matching line wins and edits show on the next call. The pointer falls back to a default
 * interface built on first use.
 */
#include "browser/netlist/part_index.h"

#include "browser/parts/part_document.h"
#include "platform/byte_stream.h"
#include "platform/paths.h"

#include <cctype>
#include <sstream>

namespace browser {

namespace {

BrowserUi& DefaultUi()
{
    static BrowserUi ui;
    return ui;
}
BrowserUi*& UiSlot()
{
    static BrowserUi* ui = nullptr;
    return ui;
}

bool ReadText(const std::string& stored, std::string& text)
{
    // A standard exception becomes false, so an unreadable index looks to LookupPartIndex like an
    // unknown name.
    try {
        auto bytes = platform::readWholeFile(platform::nativePathFor(stored));
        text.assign(bytes.begin(), bytes.end());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

// The object is not owned and must outlive its use; null brings the default back.
void SetBrowserUi(BrowserUi* ui) { UiSlot() = ui; }
BrowserUi& GetBrowserUi() { return UiSlot() ? *UiSlot() : DefaultUi(); }

std::string InstallDirectory() { return GetInstallDir(); }

bool LookupPartIndex(const std::string& name, PartIndexEntry& entry)
{
    std::string text;
    if (name.empty() || !ReadText(InstallDirectory() + "index.@@@", text))
        return false;
    std::istringstream lines(text);
    std::string line, folder;
    bool first = true;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first) {
            first = false;
            folder = line.empty() ? std::string("..") : line;
            continue;
        }
        // Shorter lines would put line[1] out of range below.
        if (line.size() < 3)
            continue;
        // With folder "LIB", the line "Q1 ABC x.lib s" gives letter Q, subtype 1, name ABC and
        // model library "LIB\x.lib".
        std::istringstream words(line.substr(2));
        std::string entryName, library, symbol;
        if (!(words >> entryName >> library))
            continue;
        words >> symbol;
        if (!SameNoCase(entryName, name))
            continue;
        entry.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        entry.subtype = std::isdigit(static_cast<unsigned char>(line[1])) ? line[1] : '0';
        entry.name = entryName;
        entry.modelLibrary = folder + "\\" + library;
        entry.symbolLibrary = symbol;
        return true;
    }
    return false;
}

std::string GetPartSymbolPath(const PartIndexEntry& entry) { return entry.symbolLibrary; }

} // namespace browser
