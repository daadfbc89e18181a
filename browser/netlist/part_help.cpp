// Help for parts: a help entry named in the part's model library (an ".rtf"
// text in the User Property Help dialog, else a topic of a compiled help
// file), or the SPICE syntax help by element letter; and the run time of
// the last simulation read from its listing.
#include "browser/netlist/browser_ui.h"
#include "browser/parts/part_index.h"
#include "browser/netlist/spice_doc.h"

#include "browser/parts/spice_number.h"
#include "platform/byte_stream.h"
#include "platform/paths.h"

#include <cctype>

namespace browser {

namespace {

bool ReadStored(const std::string& stored, std::string& text) { return ReadStoredFile(stored, text); }

bool EndsWithNoCase(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && StrEqualNoCase(s.substr(s.size() - tail.size()), tail);
}

} // namespace

// The "*SRC=" header line of a library entry ("*SRC=name;..."), empty when
// the library has no such entry.
static std::string LocalEntryHeader(const std::string& entryName, const std::string& libraryPath)
{
    std::string text;
    if (!ReadStored(libraryPath, text))
        return {};
    for (std::size_t at = text.find("*SRC="); at != std::string::npos; at = text.find("*SRC=", at + 1)) {
        const std::size_t end = text.find_first_of("\r\n", at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const std::size_t semi = line.find(';');
        if (StrEqualNoCase(line.substr(5, semi == std::string::npos ? std::string::npos : semi - 5), entryName))
            return line;
    }
    return {};
}

// The "*help" line of an entry before the next "*****" separator: the help
// file (".hlp" becomes ".chm") and the topic (blanks become "_").
static bool LocalEntryHelp(const std::string& libraryPath, std::string& helpFile, std::string& topic,
                         const std::string& entryName)
{
    std::string text;
    if (!ReadStored(libraryPath, text))
        return false;
    const std::string header = "*SRC=" + entryName;
    std::size_t at = std::string::npos;
    for (std::size_t p = text.find("*SRC="); p != std::string::npos; p = text.find("*SRC=", p + 1))
        if (StrEqualNoCase(text.substr(p, header.size()), header)) {
            at = p;
            break;
        }
    if (at == std::string::npos)
        return false;
    const std::size_t stop = text.find("*****", at);
    const std::size_t help = text.find("*help", at);
    if (help == std::string::npos || (stop != std::string::npos && help > stop))
        return false;
    const std::size_t end = text.find_first_of("\r\n", help);
    std::string line = text.substr(help + 5, end == std::string::npos ? std::string::npos : end - help - 5);
    line.erase(0, std::min(line.find_first_not_of(" \t"), line.size()));
    const std::size_t blank = line.find(' ');
    helpFile = line.substr(0, blank);
    topic = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if (EndsWithNoCase(helpFile, ".hlp"))
        helpFile = helpFile.substr(0, helpFile.size() - 4) + ".chm";
    for (char& c : topic)
        if (c == ' ')
            c = '_';
    return !helpFile.empty();
}

void SpiceDoc::ShowPartHelp(Part& part)
{
    const std::string dir = InstallDirectory();
    std::string helpFile = dir;
    std::string topic;
    PartIndexEntry entry;
    if (!part.name.empty() && LookupPartIndex(part.name, entry)) {
        std::string library = entry.modelLibrary.rfind("..\\", 0) == 0 ? dir + entry.modelLibrary.substr(3)
                                                                        : part.libraryPath;
        std::string file, entryTopic;
        if (LocalEntryHelp(library, file, entryTopic, entry.name)) {
            helpFile = dir + "\\" + file;
            if (EndsWithNoCase(helpFile, ".rtf")) {
                ui().ShowUserPropertyHelp(helpFile, entry.name);
                return;
            }
            topic = entryTopic;
        } else if (entry.letter == 'A') {
            topic = "Code_Model_Listings";
        } else if (entry.letter == 'X') {
            topic = "Subcircuit_Help";
        }
    }
    if (!topic.empty()) {
        ui().ShowHtmlHelp(dir + "Help\\QeSyntax.chm::/htm/" + topic + ".htm");
        return;
    }
    ui().ShowContextHelp(dir + "Help\\Lexmo5.chm", part.partTypeCode);
}

bool SpiceDoc::DisplayPartHelp(const std::string& name)
{
    const std::string dir = InstallDirectory();
    std::string dbase;
    if (name.empty() || !ReadStored(dir + "dbase.@@@", dbase))
        return false;
    const std::string pattern = name + ";";
    std::size_t at = std::string::npos;
    for (std::size_t p = dbase.find(pattern); p != std::string::npos; p = dbase.find(pattern, p + 1))
        if (p > 0 && dbase[p - 1] == '\r') {
            at = p;
            break;
        }
    if (at == std::string::npos)
        return false;
    const std::size_t s1 = dbase.find(';', at);
    const std::size_t s2 = dbase.find(';', s1 + 1);
    if (s2 == std::string::npos)
        return false;
    const std::string key = dbase.substr(s1 + 1, s2 - s1 - 1);
    std::string index;
    if (!ReadStored(dir + "index.@@@", index))
        return false;
    std::string folder = index.substr(0, index.find_first_of("\r\n"));
    if (folder.empty())
        folder = "..";
    const std::size_t m = index.find(" " + key + " ");
    if (m == std::string::npos || m < 2)
        return false;
    const std::size_t lineEnd = index.find_first_of("\r\n", m);
    const std::string line = index.substr(m - 2, lineEnd == std::string::npos ? std::string::npos : lineEnd - m + 2);
    const char letter = line[0];
    std::size_t p = 2;
    while (p < line.size() && line[p] == ' ')
        ++p;
    const std::size_t e1 = line.find(' ', p);
    if (e1 == std::string::npos)
        return false;
    const std::string entryName = line.substr(p, e1 - p);
    std::size_t q = line.find_first_not_of(' ', e1);
    if (q == std::string::npos)
        return false;
    const std::string libraryFile = line.substr(q, line.find(' ', q) - q);
    std::string library = folder + "\\" + libraryFile;
    if (library.rfind("..\\", 0) == 0)
        library = dir + library.substr(3);
    if (LocalEntryHeader(entryName, library).empty())
        return false;
    std::string helpFile, topic;
    if (LocalEntryHelp(library, helpFile, topic, entryName)) {
        const std::string path = dir + helpFile;
        if (EndsWithNoCase(path, ".rtf"))
            ui().ShowUserPropertyHelp(path, name);
        else
            ui().ShowHtmlHelp(path + "::/htm/" + topic + ".htm");
        return true;
    }
    topic = letter == 'A' ? "Code_Model_Listing" : letter == 'X' ? "Subcircuit_Help" : "Model_Statement";
    ui().ShowHtmlHelp(dir + "Help\\QeSyntax.chm::/htm/" + topic + ".htm");
    return true;
}

double SpiceDoc::LastRunTime()
{
    const std::string path = drawing.IsAttached() ? drawing.GetProjPathName() : std::string();
    if (path.empty())
        return 0;
    const std::size_t dot = path.rfind('.');
    std::string listing;
    if (!ReadStored((dot == std::string::npos ? path : path.substr(0, dot)) + ".out", listing) || listing.size() < 16)
        return 0;
    const std::string searched = listing.substr(0, listing.size() - 16);
    const std::size_t at = searched.find("Total run time:");
    if (at == std::string::npos)
        return 0;
    std::size_t from = at + 15;
    std::size_t end = from;
    while (end < listing.size() && (listing[end] == ' ' || listing[end] == '\t'))
        ++end;
    const std::size_t numEnd = listing.find_first_of(" \t\r\n", end);
    double v = 0;
    ParseSpiceValue(listing.substr(end, numEnd == std::string::npos ? std::string::npos : numEnd - end), v);
    return v;
}

} // namespace browser
