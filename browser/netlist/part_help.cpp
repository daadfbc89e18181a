// Help for parts: a help entry named in the part's model library (an ".rtf"
// text in the User Property Help dialog, else a topic of a compiled help
// file), or the SPICE syntax help by element letter; and the run time of
// the last simulation read from its listing.
#include "browser/netlist/browser_ui.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/help_topics.h"
#include "browser/parts/part_index.h"

#include "common/spice_number.h"
#include "platform/byte_stream.h"
#include "platform/paths.h"

#include <cctype>
#include <fstream>

namespace browser {

namespace {

bool ReadStored(const std::string& stored, std::string& text)
{
    return ReadStoredFile(stored, text);
}

// The size comparison comes first because the subtraction would wrap around for a text shorter
// than the tail.
bool HelpEndsWithNoCase(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && StrEqualNoCase(s.substr(s.size() - tail.size()), tail);
}

} // namespace

// Tries the most specific help first: the library entry's own text, then a syntax topic chosen by
// element letter. A part without a name, one the index lacks, or one that yields no topic ends at
// the context help for its type code.
void SpiceDoc::ShowPartHelp(Part& part)
{
    const std::string dir = InstallDirectory();
    std::string helpFile = dir;
    std::string topic;
    PartIndexEntry entry;
    if (!part.name.empty() && LookupPartIndex(part.name, entry)) {
        // A library path starting with "..\" is taken relative to the install directory, so
        // "..\LIB\A.LIB" becomes that directory plus "LIB\A.LIB". Any other entry uses the path
        // stored in the part.
        std::string library =
            entry.modelLibrary.rfind("..\\", 0) == 0 ? dir + entry.modelLibrary.substr(3) : part.libraryPath;
        std::string file, entryTopic;
        if (GetLibraryEntryHelp(file, entryTopic, library, "*SRC=" + entry.name)) {
            helpFile = dir + std::string(help::kHelpFolder) + file;
            if (HelpEndsWithNoCase(helpFile, ".rtf")) {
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

// Returns false before showing anything when a link in the chain from name to model to index entry
// to library header is missing. Once the header is found, some help is shown and the result is
// true.
bool SpiceDoc::DisplayPartHelp(const std::string& name)
{
    // The part number's database record names the model; the index names
    // the model's library.
    const CatalogPaths catalog = InstalledCatalog();
    PartDatabase database;
    PatternSearch search;
    std::string model;
    // Only a result of exactly 1 from the alias search is accepted; any other count or code ends
    // the lookup.
    if (name.empty() || !database.Open(catalog.database, catalog.database, false) ||
        database.FindPartAlias(name, model, search) != 1)
        return false;
    std::ifstream index(catalog.index, std::ios::binary);
    PartIndexEntry entry;
    if (!index || !FindPartInIndexFile(index, model, entry, search))
        return false;
    if (FindLibraryEntryHeader(entry.name, entry.modelLibrary, false).empty())
        return false;
    const std::string dir = InstallDirectory();
    std::string helpFile, topic;
    if (GetLibraryEntryHelp(helpFile, topic, entry.modelLibrary, "*SRC=" + entry.name)) {
        const std::string path = dir + std::string(help::kHelpFolder) + helpFile;
        if (HelpEndsWithNoCase(path, ".rtf"))
            ui().ShowUserPropertyHelp(path, name);
        else
            ui().ShowHtmlHelp(path + "::/htm/" + topic + ".htm");
        return true;
    }
    // Replaces whatever the failed lookup may have left in topic, and has a topic for every
    // letter, so this path needs no further fallback.
    topic = entry.letter == 'A' ? "Code_Model_Listing" : entry.letter == 'X' ? "Subcircuit_Help" : "Model_Statement";
    ui().ShowHtmlHelp(dir + std::string(help::kSyntaxHelpFile) + "::/htm/" + topic + ".htm");
    return true;
}

// Gives 0 when the drawing has no path, the listing cannot be read or is too short, or the label
// is missing, so callers cannot tell these cases from a run time of 0.
double SpiceDoc::LastRunTime()
{
    const std::string path = drawing.IsAttached() ? drawing.GetProjPathName() : std::string();
    if (path.empty())
        return 0;
    const std::size_t dot = path.rfind('.');
    std::string listing;
    if (!ReadStored((dot == std::string::npos ? path : path.substr(0, dot)) + ".out", listing) || listing.size() < 16)
        return 0;
    // Leaving the last 16 characters out of the search ensures that text follows the 15-character
    // label. The size check above keeps this subtraction from wrapping.
    const std::string searched = listing.substr(0, listing.size() - 16);
    const std::size_t at = searched.find("Total run time:");
    if (at == std::string::npos)
        return 0;
    std::size_t from = at + 15;
    std::size_t end = from;
    while (end < listing.size() && (listing[end] == ' ' || listing[end] == '\t'))
        ++end;
    // The number ends at the next blank or line end, or with the listing if there is none: "Total
    // run time: 0.25 seconds" hands "0.25" to the number reader.
    const std::size_t numEnd = listing.find_first_of(" \t\r\n", end);
    double v = 0;
    ParseSpiceValue(listing.substr(end, numEnd == std::string::npos ? std::string::npos : numEnd - end), v);
    return v;
}

} // namespace browser
