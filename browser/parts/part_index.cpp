#include "browser/parts/part_index.h"

#include "browser/parts/part_document.h"
#include "platform/byte_stream.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <cctype>
#include <sstream>

namespace browser {

namespace {

std::string FirstWord(const std::string& line)
{
    std::istringstream words(line);
    std::string w;
    words >> w;
    return w;
}

} // namespace

bool ReadStoredFile(const std::string& stored, std::string& text, std::size_t maxBytes)
{
    try {
        auto bytes = platform::readWholeFile(platform::nativePathFor(stored));
        if (bytes.size() > maxBytes)
            return false;
        text.assign(bytes.begin(), bytes.end());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string InstallDirectory() { return GetInstallDir(); }

bool LookupPartIndex(const std::string& name, PartIndexEntry& entry)
{
    std::string wanted = name;
    while (!wanted.empty() && wanted.back() == ' ')
        wanted.pop_back();
    std::string text;
    if (wanted.empty() || !ReadStoredFile(InstallDirectory() + "index.@@@", text))
        return false;
    std::istringstream lines(text);
    std::string line, libraryFolder, symbolFolder;
    int number = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ++number;
        if (number == 1) {
            libraryFolder = FirstWord(line);
            continue;
        }
        if (number == 2) {
            symbolFolder = FirstWord(line);
            if (!symbolFolder.empty() && symbolFolder[0] == '?')
                symbolFolder.clear();
            continue;
        }
        if (line.size() < 3)
            continue;
        std::istringstream words(line.substr(2));
        std::string entryName, library, symbol;
        if (!(words >> entryName >> library))
            continue;
        words >> symbol;
        if (!platform::equalsNoCase(entryName, wanted))
            continue;
        entry.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        entry.subtype = line[1];
        entry.name = entryName;
        entry.modelLibrary = !library.empty() && library[0] == '\\' ? libraryFolder + library : library;
        entry.symbolLibrary = !symbol.empty() && symbol[0] == '\\' ? symbolFolder + symbol : symbol;
        return true;
    }
    return false;
}

std::string GetPartSymbolPath(const PartIndexEntry& entry) { return entry.symbolLibrary; }

} // namespace browser
