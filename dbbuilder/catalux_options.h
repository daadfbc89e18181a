// The command line of the builder program Catalux.
#pragma once

#include <string>
#include <vector>

namespace dbbuilder {

// Exit codes of Catalux.
enum CataluxExit : int {
    kExitClean = 0,       // every build ran without an error
    kExitBuildErrors = 1, // a build reported errors (status lines, Catalux.log)
    kExitUsage = 2,       // bad command line
};

struct CataluxOptions {
    bool help = false;
    bool automatic = false;    // a flag whose text begins with a lower-case "a"
    bool lookupSymbols = true; // "vl" off, "novl" on
    std::string dataFolder;    // --data: native folder of the list files, catalogue and log
    std::string error;         // not empty: the command line is refused
};

// Reads the arguments after the program name: "/" or "-" starts a flag,
// other words are ignored; "--help" ("-h", "/?") asks for the usage text.
CataluxOptions ParseCataluxArguments(const std::vector<std::string>& arguments);

// The usage text of --help.
const char* CataluxUsage();

} // namespace dbbuilder
