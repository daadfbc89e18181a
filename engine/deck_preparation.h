// From the prepared netlist to what ngspice is given. This is the one place
// where the suite's own statements that ngspice does not know are turned into
// ngspice's forms:
//  - "*#command" lines (interactive statements of the simulation set-up, e.g.
//    "*#save all", "*#op", "*#print all") become commands of the session;
//    those that set the run up (save, set, option, alter...) act before the
//    run, the others after it;
//  - ".control" ... ".endc" blocks become commands of the session, in their
//    order (loops, branches and variables are the interpreter's);
//  - ".probe" lines (".probe/csdf") and ".monte" lines are kept as comments;
//  - "*#ALIAS" lines become plain comments: they are names for the output
//    reader, which reads them from the echo; ngspice would define command
//    aliases from them. One whose words would be a refused command (see
//    below) is listed in `refused`;
//  - ".meas"/".measure" statements leave the circuit and are evaluated by the
//    command "meas" on each plot of their analysis as it is made (see
//    deck_measures.h), so that each result is kept in full precision as a
//    value of that plot. A parameter value in them (a quoted or braced
//    expression, or a name that a ".param" defines, after "=") is taken
//    from ngspice, which works it out at load time from a ".csparam" line
//    added to the circuit.
// "+" continuation lines follow the line they continue. As ngspice does, a
// statement is known by the beginning of its line: ".controls" opens a
// command block, ".endcx" closes one.
//
// Command lines and ".meas" statements are read as ngspice's deck reader
// reads them (see ngspiceCommandText): end-of-line comments are cut, the
// text is lower-cased (but for commands that name files or print text, such
// as echo and write), "+" lines are joined with a blank, and blanks around
// "=" are dropped (but in echo).
//
// The netlist is outside input: commands that would start programs, load
// code, read further commands or rename commands (shell, edit, gnuplot,
// xgraph, hardcopy, aspice, rspice, jobs, codemodel, osdi, pre_osdi, source,
// alias), and any command with a backquote (ngspice runs the quoted text as a
// shell command), are refused and listed in `refused`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct PreparedDeck {
    std::vector<std::string> echo;     // the netlist as given, up to its ".end", line ends removed
    std::vector<std::string> circuit;  // lines for ngspice: title first, ".end" last
    std::vector<std::string> setup;    // "*#" commands that set the run up (save, set, option, alter...)
    std::vector<std::string> commands; // the other "*#" commands and the ".control" blocks' commands, in order
    // Where the circuit's own analyses run when no command says "run": after
    // this many of `commands` (the set-up commands they begin with).
    std::size_t commandsBeforeRun = 0;
    struct Measure {
        std::string analysis; // "tran", "ac", "dc", ... lower-cased
        std::string command;  // "meas tran tau when v(out)=0.632 rise=1"
        // Names in `command` that stand for parameter values: ngspice's
        // constant vectors of those names hold them (".csparam").
        std::vector<std::string> parameters;
    };
    std::vector<Measure> measures;
    std::vector<std::string> refused; // commands that were not given to ngspice
    bool hasAnalysis = false;         // the circuit holds an analysis statement
    bool commandsRun = false;         // a command "run" is among the commands: no implicit run
};

PreparedDeck prepareDeck(std::string_view text);

// A line of commands (of a ".control" block, or a "*#" line without its
// "*#") as ngspice's deck reader gives it on: the end-of-line comment cut
// (from ";", "//" or "$" followed by a blank; "$name" is a variable),
// trailing blanks removed, and lower-cased unless the command keeps its
// case (echo, write, wrdata, load, setcs, cd, and those that name files).
// Empty for a comment line.
std::string ngspiceCommandText(std::string_view line);

// The text with the blanks before and after every "=" dropped, as ngspice's
// deck reader drops them in commands ("val = 0.5" becomes "val=0.5", the
// only form its interactive "meas" takes).
std::string equalsJoined(std::string_view text);

// Reads a netlist or a file it includes whole: a regular file (not a
// folder, a device or a pipe, which could be read without end) of at most
// kMaxDeckFileBytes. False with "Error: ..." naming `what` ("netlist",
// "included file") and `name` otherwise.
inline constexpr std::uintmax_t kMaxDeckFileBytes = std::uintmax_t{256} * 1024 * 1024;
bool readDeckFile(const std::string& path, const std::string& what, const std::string& name, std::string& text,
                  std::string& error);

// The netlist with its ".include"/".inc" files and ".lib" files or sections
// copied in (nested ones too, relative names against the including file's
// folder), so that every statement and every command block ngspice would
// read from them passes through prepareDeck. As for ngspice, every
// statement whose first word begins with ".inc" (".incxyz" too) is an
// include and every one beginning with ".lib" a library reference. A file
// that cannot be read, a missing section, an include that names no file or
// nesting deeper than kMaxIncludeDepth leaves a comment in place of the
// line and an "Error: ..." text in errors: no such statement reaches
// ngspice, which would read the file itself.
inline constexpr int kMaxIncludeDepth = 16;
std::string expandIncludes(std::string_view text, const std::string& folder, std::vector<std::string>& errors);

// Whether a command may be given to ngspice (see above).
bool commandAllowed(std::string_view command);

} // namespace engine
