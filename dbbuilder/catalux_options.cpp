/*
 * Turns the argument words into one options record in a single pass from left to right. Problems
 * are stored as text in the record instead of ending the pass, so the caller decides what to print
 * and which exit code to use.
 */
#include "dbbuilder/catalux_options.h"

#include "platform/text.h"

namespace dbbuilder {

CataluxOptions ParseCataluxArguments(const std::vector<std::string>& arguments)
{
    CataluxOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" or "/" is ignored like an ordinary word.
        if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
            continue;
        // Only one character is removed, so "--data" is compared as "-data" below.
        const std::string flag = argument.substr(1);
        if (flag == "-help" || flag == "h" || flag == "?") {
            options.help = true;
        } else if (flag == "-data" || flag.rfind("-data=", 0) == 0) {
            // The prefix "-data=" has six characters: "--data=out" gives "out". In the two-word
            // form the index also moves on, so the folder is not read as a flag.
            if (flag != "-data")
                options.dataFolder = flag.substr(6);
            else if (i + 1 < arguments.size())
                options.dataFolder = arguments[++i];
            if (options.dataFolder.empty())
                options.error = "--data needs a folder";
        } else if (flag[0] == 'a') {
            // This test is case-sensitive and looks at one letter: "-all" is accepted, "-A" ends
            // as an unknown option.
            options.automatic = true;
        } else if (platform::equalsNoCase(flag, "vl")) {
            options.lookupSymbols = false;
        } else if (platform::equalsNoCase(flag, "novl")) {
            options.lookupSymbols = true;
        } else {
            // The pass goes on, so a later "--help" still counts; with several errors the last one
            // is kept.
            options.error = "unknown option " + argument;
        }
    }
    return options;
}

const char* CataluxUsage()
{
    return "usage: Catalux [-a] [-vl | -novl] [--data FOLDER]\n"
           "Compiles the model libraries named by lib.@@@ into the library index\n"
           "index.@@@ and the part database dbase.@@@, writing the log Catalux.log\n"
           "beside the program (in the --data folder when one is named).\n"
           "Without -a, the main window lets you choose and start compiles.\n"
           "  -a (any flag beginning with a lower-case a)  compile both without a\n"
           "           window and exit\n"
           "  -vl      do not look symbols up in the symbol libraries of sym.@@@\n"
           "  -novl    look symbols up (the default)\n"
           "  --data FOLDER  the folder of lib.@@@, sym.@@@, the catalogue and the log\n"
           "           (default: the install root)\n"
           "Flags may also begin with '/'. Exit status: 0 no errors, 1 a build\n"
           "reported errors (see Catalux.log), 2 bad command line.\n";
}

} // namespace dbbuilder
