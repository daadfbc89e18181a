// A deck run as a user runs it, through the launcher in automatic mode, and
// through ngspice in batch mode, and the list of every way the two differ:
// the values printed ("name = value" lines, the tables of `print` and of
// the listing), the vectors of the raw files (the suite's own raw file
// against ngspice's `-r` file, and each file a command block writes against
// ngspice's file of that name), and the problems (errors, failures,
// warnings) that only the suite reports. An empty list means the suite gives what ngspice gives.
//
// Numbers agree within 1e-9 relative. A printed number also agrees within
// what its digits can say (half a unit of its last significant digit,
// counting at least six), since ngspice prints measurements with six or
// seven digits; a vector's value also agrees within 1e-12 of the largest
// magnitude of that vector (round-off around zero).
#pragma once

#include "platform/process.h"
#include "testsupport/event_wait.h"

#include <complex>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace deckcheck {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Running programs.

// How a program run ended, and what it wrote on its standard streams.
struct ProgramRun {
    bool ended = false; // within its bound; otherwise it was killed
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Runs a program in a folder for at most boundMs, its standard output and
// error in files there (named after `tag`). The program leads a process
// group of its own, which holds whatever it starts (the launcher's engine);
// that group is ended when the run is over, so that nothing a hung run
// started outlives it.
ProgramRun runBounded(const std::string& program, const std::vector<std::string>& arguments, const fs::path& folder,
                      const std::string& tag, int boundMs, const platform::StartOptions& baseOptions = {});

// ---------------------------------------------------------------------------
// Raw files, read by a parser of their own: the reference side must not
// depend on the suite's reader.

struct RawVector {
    std::string name;
    std::string type;  // "voltage", "current", "frequency", ...
    std::string extra; // what follows the type on its line ("grid=3"), or nothing
    std::vector<std::complex<double>> values;
};

struct RawPlot {
    std::string title;
    std::string plotName; // "Transient Analysis", ...
    std::string flags;    // "real", "complex", ...
    std::vector<RawVector> vectors;
};

// Every plot of a binary or ASCII raw file, in the file's order; nothing,
// with the reason in `why`, when it cannot be read.
std::optional<std::vector<RawPlot>> readRawFile(const fs::path& path, std::string& why);

// Every way a raw file differs from ngspice's: each plot of ngspice's (the
// n-th plot of a name against the n-th of that name), its title and flags,
// and each of its vectors (the n-th of a name against the n-th of that
// name): its type and grid, its length and its values.
void compareRawFiles(const std::vector<RawPlot>& ngspice, const std::vector<RawPlot>& suite, const std::string& file,
                     std::vector<std::string>& differences);

// ---------------------------------------------------------------------------
// Printed values.

struct PrintedValue {
    std::string text; // as printed
    std::complex<double> value;
    double rounding = 0; // at most how far the printed value is from the exact one
};

// Every value a text prints, by lower-case name, in order: "name = value"
// lines (with the "at=", "from=", "targ=" ... values after a measurement's,
// named "name at=" ...) and the cells of `print`'s tables and of the
// suite's listing's tables (named "vector[index]"; a listing's column also
// under print's name of it, "v1#branch" for "i(v1)"; a scale's cells,
// which print repeats in every table, are left out). Lines that are not
// results (ngspice's progress and resource report, statements with blanks
// before their "=") give none.
std::map<std::string, std::vector<PrintedValue>> printedValues(const std::string& text);

// Half a unit of the last significant digit of a printed numeral (its
// value given), taking at least six significant digits: "%g" prints six and
// drops trailing zeros, so that "1" may stand for 1.00000.
double roundingOf(const std::string& numeral, double value);

// Whether two printings of a value agree (see the top of this file).
bool printedAgree(const PrintedValue& ngspice, const PrintedValue& suite);

// Every value ngspice printed against the suite's: the suite prints each
// name at least as often, and its last values of the name agree with
// ngspice's in order (the suite may print a name earlier too, in its
// listing's own sections).
void comparePrinted(const std::map<std::string, std::vector<PrintedValue>>& ngspice,
                    const std::map<std::string, std::vector<PrintedValue>>& suite,
                    std::vector<std::string>& differences);

enum class ProblemKind {
    Errors,            // errors, failures, aborts, fatal conditions
    ErrorsAndWarnings, // also warnings, refusals, what is not available
};

// The lines of a text that report a problem of the kind, lower case with
// single blanks (ngspice's batch-mode notice that a display command has no
// display is not one).
std::vector<std::string> problemLines(const std::string& text, ProblemKind kind);

// ---------------------------------------------------------------------------
// A whole deck.

struct DeckSetup {
    fs::path corpus;                               // the folder of the decks and the files they include
    fs::path scratch;                              // a folder of the deck's own, made afresh
    fs::path installRoot;                          // the tree whose Marriks runs the deck
    std::string scope;                             // the launcher's mailbox scope (at most 32 characters)
    int boundMs = korvalen::test::kEventCeilingMs; // for each program run
};

// Runs the deck (a file of the corpus) through the launcher and through
// ngspice, and lists every difference. A deck that cannot be compared gives
// one difference that says why: ngspice fails on it or gives nothing to
// compare ("(the deck is wrong)"), or a run does not end.
std::vector<std::string> compareDeck(const DeckSetup& setup, const std::string& deck);

} // namespace deckcheck
