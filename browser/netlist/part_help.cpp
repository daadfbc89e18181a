// Help for parts: a help entry named in the part's model library (an ".rtf"
// text in the User Property Help dialog, else a topic of a compiled help
// file), or the SPICE syntax help by element letter; and the run time of
// the last simulation read from its listing.
#include "browser/netlist/browser_ui.h"
#include "browser/parts/help_topics.h"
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
        if (GetLibraryEntryHelp(file, entryTopic, library, "*SRC=" + entry.name)) {
            helpFile = dir + std::string(help::kHelpFolder) + file;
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
        ui().ShowHtmlHelp(dir + std::string(help::kSyntaxHelpFile) + "::/htm/" + topic + ".htm");
        return;
    }
    ui().ShowContextHelp(dir + std::string(help::kBrowserHelpFile), part.partTypeCode);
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
    if (FindLibraryEntryHeader(entryName, library, false).empty())
        return false;
    std::string helpFile, topic;
    if (GetLibraryEntryHelp(helpFile, topic, library, "*SRC=" + entryName)) {
        const std::string path = dir + std::string(help::kHelpFolder) + helpFile;
        if (EndsWithNoCase(path, ".rtf"))
            ui().ShowUserPropertyHelp(path, name);
        else
            ui().ShowHtmlHelp(path + "::/htm/" + topic + ".htm");
        return true;
    }
    topic = letter == 'A' ? "Code_Model_Listing" : letter == 'X' ? "Subcircuit_Help" : "Model_Statement";
    ui().ShowHtmlHelp(dir + std::string(help::kSyntaxHelpFile) + "::/htm/" + topic + ".htm");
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
