// From the prepared netlist to what ngspice is given. A deck means to the
// engine what it means to ngspice, except for the suite's own statements,
// which are turned into ngspice's forms here, in one place:
//  - "*#command" lines (interactive statements of the simulation set-up,
//    e.g. "*#save all", "*#op", "*#print all") become commands of the
//    suite's interpreter; those that set the run up (save, set, option,
//    alter...) act before the run, the others after it;
//  - ".probe/..." lines (".probe/csdf"), ".monte" and ".DSP" lines are kept
//    as comments, their "+" lines too (a plain ".probe" is ngspice's and
//    goes to it); a ".DSP" line makes the run a DSP analysis (dsp_analysis.h);
//  - "*#ALIAS" lines become plain comments: they are names for the output
//    reader, which reads them from the echo; ngspice would define command
//    aliases from them. One whose words would be a refused command (see
//    below) is listed in `refused`;
//  - a ".control" block that holds the heading of the measurement script
//    that the suite's netlister writes for a test configuration ("echo TRAN
//    Analysis Measurements", with AC, DC, OP or TRAN) is in the suite's
//    command language: its commands join the "*#" commands in their place.
// Everything else is ngspice's: ".meas" statements stay in the circuit
// (ngspice evaluates them after each analysis and keeps their results as
// parameters), and the lines of the ".control" blocks are given to ngspice's
// own interpreter as they are written (see `block`), which reads them as its
// deck reader reads them. "+" continuation lines follow the line they
// continue. As ngspice does, a statement is known by the beginning of its
// line: ".controls" opens a command block, ".endcx" closes one.
//
// The netlist is outside input: commands that would start programs or
// threads, load code, read further commands or rename commands (shell,
// edit, gnuplot, xgraph, hardcopy, aspice, rspice, jobs, codemodel, osdi,
// pre_osdi, source, alias, unalias, and the "bg_" commands), and any command
// with a backquote (ngspice runs the quoted text as a shell command), are
// refused: they are left out and listed in `refused`.
#pragma once

#include "engine/write_bounds.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct PreparedDeck {
    std::vector<std::string> echo;    // the netlist as given, up to its ".end", line ends removed
    std::vector<std::string> circuit; // lines for ngspice: title first, ".end" last
    // The lines of the ".control" blocks, in their order and as written, for
    // ngspice's interpreter, without the refused commands and the "pre_"
    // commands (ngspice runs those before it reads the circuit: they are in
    // a block of their own in `circuit`).
    std::vector<std::string> block;
    std::vector<std::string> setup;    // "*#" commands that set the run up (save, set, option, alter...)
    std::vector<std::string> commands; // the other "*#" commands, in order
    std::vector<std::string> refused;  // commands that were not given to ngspice
    // The listing's lines for commands left out for what they would write
    // (see WriteCheck), when the deck was prepared with a check.
    std::vector<std::string> refusedWrites;
    bool hasAnalysis = false; // the circuit holds an analysis statement
    // The circuit asks for its analyses' output: a ".meas", ".measure",
    // ".print", ".plot", ".op", ".tf" or ".four..." statement outside its
    // subcircuits. ngspice -b then runs the circuit's analyses after the
    // command blocks (without one, only when it writes a raw file).
    bool asksForOutput = false;
    bool commandsRun = false; // a "*#run" is among the commands: no implicit run
    bool dspAnalysis = false; // a ".DSP" statement asks for the DSP analysis (dsp_analysis.h)
};

// The top-level statements of command blocks, in their order, as ngspice's
// interpreter takes them when it reads a deck: each runs as soon as it is
// read whole, before the next is read. A loop or branch is read whole first
// (so that "repeat $&n" counts the n of the commands before it, and not of
// those inside it).
enum class BlockStatementKind {
    Statement, // a command, or a loop or branch with every line up to its "end"
    Label,     // a "label" line, where a "goto" at the top level may go back to
    Loose,     // comments, an "end" or "else" that closes nothing, or a loop or
               // branch never ended (with every line after it): ngspice runs none
};

struct BlockStatement {
    BlockStatementKind kind = BlockStatementKind::Statement;
    // As ngspice's reader of a deck gives them on (the blanks around "=" of
    // every command but echo dropped, see equalsJoined), "+" lines and
    // comments within included.
    std::vector<std::string> lines;
};

// The statements of a block's lines (PreparedDeck::block), by the first word
// of each command as ngspice's deck reader gives it on (ngspiceCommandText).
std::vector<BlockStatement> blockStatements(const std::vector<std::string>& lines);

// With `writes`, the commands (the "*#" ones, then those of the blocks) are
// also checked for what they write, and those it refuses are left out.
PreparedDeck prepareDeck(std::string_view text, WriteCheck* writes = nullptr);

// The circuit's lines as ngspice is handed them: each statement's "+"
// continuation lines joined to it ("statement rest", as ngspice's reader
// joins them across blank and "*" lines), each joined line left as a "*"
// line in its place, so that every statement keeps its line number in
// ngspice's messages. ngspice joins them one at a time, copying the
// statement each time, which takes time quadratic in a long statement.
// What ngspice would read otherwise than the join suggests is left for it
// to join: a statement whose lines hold an end-of-line comment mark ("$",
// ";", "//") or a quote, a "+" line after the title, after a line
// beginning with another mark ("#", "$") or after an include, library or
// command-block line, and the lines of a command block.
std::vector<std::string> continuationsJoined(std::vector<std::string> circuit);

// A line of commands (a "*#" line without its "*#", a line of a ".control"
// block) as ngspice's deck reader gives it on: the end-of-line comment cut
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
//
// Includes that fan out would multiply without end within that depth, so
// the expansion also ends, with an "Error: ..." text naming the included
// file where it ended, after kMaxInclusions files or sections included, when
// the expanded text would pass kMaxExpandedBytes, or when the distinct files
// read hold more than that. Each file is read and indexed once, however
// often it is included: a library included for many sections costs what
// its sections hold, and the expansion takes time linear in its result.
// Vendor model libraries of tens of MB that include each other a few
// hundred times stay far below these limits.
inline constexpr int kMaxIncludeDepth = 16;
inline constexpr std::size_t kMaxInclusions = 100000;
inline constexpr std::uintmax_t kMaxExpandedBytes = std::uintmax_t{512} << 20;
std::string expandIncludes(std::string_view text, const std::string& folder, std::vector<std::string>& errors);

// Whether circuit lines (without the title) need XSPICE's code models,
// which ngspice makes some devices of: an XSPICE device (an "a" line), a
// POLY source, an E or G source given by a TABLE. "+" lines belong to the
// statement they continue.
bool circuitNeedsCodeModels(const std::vector<std::string>& lines);

// Whether a command may be given to ngspice (see above).
bool commandAllowed(std::string_view command);

} // namespace engine
