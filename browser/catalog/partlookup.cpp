// partlookup: finds a part in a part catalogue as the browser does and
// prints its index entry and symbol.
#include "browser/catalog/partlookup.h"

#include "browser/parts/part_index.h"
#include "browser/parts/pattern_search.h"

#include <fstream>
#include <ostream>

namespace browser::catalog {

namespace {

constexpr const char* kUsage = "usage: partlookup [--index FILE] [--dbase FILE] NAME\n"
                               "Finds the part NAME (any case) in a part index, retrying under its part\n"
                               "database alias, and prints its type, sub type, library and symbol.\n"
                               "Without --index and --dbase the catalogue of the install root is read.\n"
                               "Exit status: 0 found, 1 not found, 2 bad usage or bad file.\n";

// The longest name: the index pattern puts a blank on both sides.
constexpr std::size_t kMaxName = PatternSearch::kMaxPatternLength - 2;

struct Options {
    CatalogPaths catalog;
    std::string name;
    bool help = false;
};

// Paths start as those of the installed catalogue and are replaced by --index and --dbase, the
// last of each winning. Parsing goes on after --help, so a later bad argument still fails.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error)
{
    options.catalog = InstalledCatalog();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            options.help = true;
        } else if ((a == "--index" || a == "--dbase") && i + 1 < args.size()) {
            (a == "--index" ? options.catalog.index : options.catalog.database) = args[++i];
        } else if (a.rfind("--", 0) == 0 || !options.name.empty()) {
            // An --index or --dbase that stands last, without its file, ends here too, as does a
            // second name.
            error = "partlookup: unexpected argument: " + a;
            return false;
        } else {
            options.name = a;
        }
    }
    if (!options.help && options.name.empty()) {
        error = "partlookup: no part name given";
        return false;
    }
    return true;
}

} // namespace

// Arguments are checked before any file is opened, and both files must open before the search, so
// an unusable database gives status 2 even for a name that stands in the index.
int RunPartLookup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Options options;
    std::string error;
    if (!ParseOptions(args, options, error)) {
        err << error << "\n" << kUsage;
        return 2;
    }
    if (options.help) {
        out << kUsage;
        return 0;
    }
    // Blanks part the fields of an index line, so a name holding one could not be a single field.
    if (options.name.size() > kMaxName || options.name.find_first_of(" \t\r\n") != std::string::npos) {
        err << "partlookup: a part name has at most " << kMaxName << " characters and no blanks: " << options.name
            << "\n";
        return 2;
    }
    std::ifstream index(options.catalog.index, std::ios::binary);
    if (!index) {
        err << kErrorOpeningFile << "\n" << options.catalog.index << "\n";
        return 2;
    }
    PartDatabase database;
    // False keeps the database from showing a message of its own; its problem is written to err
    // instead.
    if (!database.Open(options.catalog.database, options.catalog.database, false)) {
        err << database.problem().message << "\n" << database.problem().path << "\n";
        return 2;
    }
    PatternSearch search;
    PartIndexEntry entry;
    // The added blank closes the name, so that "2N2222" does not find "2N2222A".
    if (!FindPartWithAlias(index, &database, options.name + " ", entry, search)) {
        err << "Part not in Library: " << options.name << "\n";
        return 1;
    }
    // After a retry this is the name found in the index, not the one asked for: PN2222 may be
    // reported as 2N2222.
    out << "name: " << entry.name << "\n"
        << "type: " << entry.letter << "\n"
        << "subtype: " << entry.subtype << "\n"
        << "library: " << entry.modelLibrary << "\n"
        << "symbol: " << GetPartSymbolPath(entry) << "\n";
    return 0;
}

} // namespace browser::catalog
