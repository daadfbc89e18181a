// The library index build: kinds, the items of library texts, the list
// prefixes, and whole runs over a fixture tree with a table of symbols.
#include "dbbuilder/compile_run.h"
#include "dbbuilder/library_index.h"
#include "dbbuilder/tests/builder_fixture.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace dbbuilder;
using dbbuilder::testing::BuilderTree;
using dbbuilder::testing::StatusLines;

namespace {

// Checks the library index build from its smallest step to a whole compile run. Single texts go
// through CompileLibraryText and come back as items, which are compared as short strings. Whole
// builds first write response files and libraries into a BuilderTree, then run BuildLibraryIndex
// with a table in place of real symbol libraries, and compare index.@@@, Catalux.log and the
// status lines. The last test runs RunCompile to see when the database step follows the index.
std::vector<IndexItem> IxCompile(const std::string& text, StatusLines* lines = nullptr)
{
    StatusLines own;
    BuildReport report((lines ? lines : &own)->sink());
    return CompileLibraryText(text, report);
}

// Gives for example "X0 AMP BOX.SYM". An item without a symbol ends in a blank, as in "Q0 QX ", so
// the expected strings must keep that blank.
std::string IxDescribe(const IndexItem& item)
{
    return std::string{item.kind, item.subKind} + " " + item.name + " " + item.symbol;
}

// A probe over a table: symbol library file name (upper case) to symbols.
struct IxTableProbe {
    std::map<std::string, std::set<std::string>> libraries;
    // The symbol library the lookups go to. It is set by a successful open and emptied by the
    // close function.
    std::string open;
    // Records each name asked for, also those not in the table, so a test can tell that no open
    // was even tried.
    std::vector<std::string> opened;
    // The three functions open a library, look up a symbol in it and close it. They hold a pointer
    // to this table, which must stay in place for as long as the probe is used.
    SymbolLibraryProbe probe()
    {
        return {[this](const std::string& native) {
                    // Only the file name counts, in upper case: a path ending in "amps.sym" finds
                    // the key "AMPS.SYM". A key with small letters would not be found.
                    const std::string name = platform::asciiUpper(std::filesystem::path(native).filename().string());
                    opened.push_back(name);
                    if (!libraries.count(name))
                        return false;
                    open = name;
                    return true;
                },
                [this](const std::string& symbol) { return libraries[open].count(symbol) > 0; },
                [this] { open.clear(); }};
    }
};

// Four parts, each taking its own route: no symbol line, "*SYM=LIB2", a symbol the tests put in
// AMPS.SYM, and GHOST, which no table holds. The last is the one unresolved symbol of a full run.
const char* const kIxBipolar = "*****\r\n"
                               "*SRC=2N3904;Q2N3904;BJTs NPN;General;small NPN\r\n"
                               ".MODEL Q2N3904 NPN(BF=300)\r\n"
                               "*****\r\n"
                               "*SRC=2N3906;Q2N3906;BJTs PNP;General;small PNP\r\n"
                               "*SYM=LIB2\r\n"
                               ".MODEL Q2N3906 PNP (BF=200)\r\n"
                               "*****\r\n"
                               "*SRC=OP1;OP1;Op-Amps;Generic;op-amp\r\n"
                               "*SYM=OPAMP\r\n"
                               ".SUBCKT OP1 1 2 3\r\n"
                               ".ENDS\r\n"
                               "*****\r\n"
                               "*SRC=NOSYM;NOSYM;Op-Amps;Generic;nowhere\r\n"
                               "*SYM=GHOST\r\n"
                               ".SUBCKT NOSYM 1 2\r\n"
                               ".ENDS\r\n"
                               "*****\r\n";
// The second model repeats the name Q2N3904 of kIxBipolar, which gives the duplicate warnings when
// both libraries are built.
const char* const kIxPassive = "*****\r\n"
                               "*SRC=RMF;RMF;Resistors;Metal film;metal film resistor\r\n"
                               ".MODEL RMF R (TC1=50u)\r\n"
                               "*****\r\n"
                               "*SRC=Q2N3904;Q2N3904;BJTs NPN;General;again\r\n"
                               ".MODEL Q2N3904 NPN\r\n"
                               "*****\r\n";

// lib.@@@ names a folder, so a test adds a library just by writing another .lib file into pr.
// AMPS.SYM is listed but not written here and is known only through the probe.
void IxWriteTree(const BuilderTree& tree, const std::string& bipolar = kIxBipolar,
                 const std::string& passive = kIxPassive)
{
    tree.Write("lib.@@@", "..\\PR\r\n");
    tree.Write("sym.@@@", "..\\DV\r\n..\\DV\\SYMLIB.SYM\r\n..\\DV\\AMPS.SYM\r\n");
    // The content does not matter, but the file must exist: without it the build reports that it
    // is unable to locate SYMLIB.SYM.
    tree.Write("dv/SYMLIB.SYM", "probe");
    tree.Write("pr/bipolar.lib", bipolar);
    tree.Write("pr/passive.lib", passive);
}

IndexResult IxRun(const BuilderTree& tree, IxTableProbe& table, StatusLines& lines, bool lookup = true)
{
    BuildReport report(lines.sink());
    BuildProgress progress;
    IndexOptions options;
    options.lookupSymbols = lookup;
    // Set even when lookup is off, so that a test can check that the table was left alone.
    options.probe = table.probe();
    return BuildLibraryIndex(tree.folders(), report, progress, options);
}

} // namespace

// Case does not matter, and a digit after the dot becomes the second character: "R.9" gives "R9",
// while "RES" and "L" get 0. Types not known, such as "VDMOS", must be turned down.
TEST(IndexKinds, ModelTypes)
{
    const struct {
        const char* type;
        const char* kind; // empty: not indexed
    } cases[] = {
        {"NPN", "Q0"}, {"pnp", "Q2"}, {"NJF", "J0"},  {"PJF", "J2"}, {"NMOS", "M0"}, {"PMOS", "M2"},
        {"NMF", "Z4"}, {"PMF", "Z5"}, {"LTRA", "O4"}, {"CSW", "W4"}, {"SW", "S0"},   {"URC", "U0"},
        {"D", "D0"},   {"C.2", "C2"}, {"C.0", "C0"},  {"RES", "R0"}, {"R.9", "R9"},  {"L", "L0"},
        {"VDMOS", ""}, {"", ""},      {"+", ""},      {"Q", ""},
    };
    for (const auto& c : cases) {
        char kind = 0, sub = 0;
        const bool indexed = KindOfModelType(c.type, kind, sub);
        // An expected kind has two characters or none, so its length tells whether the type should
        // be indexed.
        EXPECT_EQ(indexed, std::string(c.kind).size() == 2) << c.type;
        if (indexed) {
            EXPECT_EQ(std::string({kind, sub}), c.kind) << c.type;
        }
    }
}

// Covers which lines make an item and how its symbol is formed. "*SYM=BOX" becomes "BOX.SYM" and
// "amp.sym" stays as written, while "*SYM=LIB3" leaves no symbol and makes the PNP a "Q3". A
// symbol of 29 characters is kept without an extension, and one of 40 is cut to 33.
TEST(IndexItems, EntriesOfALibraryText)
{
    const std::string longSymbol(40, 'S');
    const struct {
        std::string entry;
        std::string item; // empty: not indexed
    } cases[] = {
        {"*SRC=a\r\n.MODEL QX NPN(IS=1)\r\n", "Q0 QX "},
        {"*SRC=a\r\n.model cx C.2 (x=1)\r\n", "C2 cx "},
        {"*SRC=a\r\n.MODEL DZ D\r\n*SYM=DIODE\r\n", "D0 DZ DIODE.SYM"},
        {"*SRC=a\r\n.MODEL ZX D\r\n", "D2 ZX "},
        {"*SRC=a\r\n.MODEL BZX D (BV=5)\r\n* a Zener\r\n", "D2 BZX "},
        {"*SRC=a\r\n*SYM=LIB3\r\n.MODEL QP PNP\r\n", "Q3 QP "},
        {"*SRC=a\r\n*SYM=amp.sym\r\n.MODEL QA NPN\r\n", "Q0 QA amp.sym"},
        {".MODEL QN NPN\r\n", ""},                // no "*SRC=" line
        {"*SRC=a\r\n .MODEL QI NPN\r\n", ""},     // indented
        {"*SRC=a\r\n.MODEL QC\r\n+ NPN\r\n", ""}, // the type read is "+"
        {"*SRC=a\r\n*SYM=BOX\r\n.SUBCKT AMP 1 2\r\n", "X0 AMP BOX.SYM"},
        {"*SYM=BOX\r\n.SUBCKT AMP 1 2\r\n*SRC=a\r\n", ""}, // the part line comes after
        {"*SRC=a\r\n.SUBCKT AMP 1 2\r\n", "X0 AMP "},
        {"*SRC=a\r\n*SYM=" + longSymbol.substr(0, 29) + "\r\n.SUBCKT L29 1\r\n", "X0 L29 " + longSymbol.substr(0, 29)},
        {"*SRC=a\r\n*SYM=" + longSymbol + "\r\n.SUBCKT L40 1\r\n", "X0 L40 " + longSymbol.substr(0, 33)},
        {"*SRC=a\r\n*SYM=" + longSymbol + "\r\n.MODEL M40 NPN\r\n", "Q0 M40 " + longSymbol.substr(0, 33)},
        {"*NAME=pwl;A;x\r\n*SYM=PWLSOURCE\r\n.MODEL PWL1 pwl\r\n", "A4 PWL1 PWLSOURCE.SYM"},
        {"*NAME=pwl;B;x\r\n*SYM=PWLSOURCE\r\n.MODEL PWL2 pwl\r\n", ""},
        {"*SRC=a\r\n.INSTANCE QI NPN\r\n", "Q0 QI "},
        {"*SRC=a\r\n.SUBCKT S 1\r\n.MODEL QS NPN\r\n.ENDS\r\n", "X0 S "},
    };
    for (const auto& c : cases) {
        StatusLines lines;
        // An entry counts only between delimiter lines, so they are put around each one here. The
        // check at the end of the test shows that the same kind of text without them gives
        // nothing.
        const std::vector<IndexItem> items = IxCompile("*****\r\n" + c.entry + "*****\r\n", &lines);
        if (c.item.empty()) {
            EXPECT_TRUE(items.empty()) << c.entry;
            continue;
        }
        ASSERT_EQ(items.size(), 1u) << c.entry;
        EXPECT_EQ(IxDescribe(items[0]), c.item) << c.entry;
    }
    // The table only shows that the pwl model with "B" gives no item; this run shows that it is
    // also reported.
    StatusLines lines;
    IxCompile("*****\r\n*NAME=pwl;B;x\r\n*SYM=P\r\n.MODEL P pwl\r\n*****\r\n", &lines);
    EXPECT_EQ(lines.lines, std::vector<std::string>{"   Invalid code model *NAME statement."});
    EXPECT_TRUE(IxCompile("*****").empty());
    EXPECT_TRUE(IxCompile("*SRC=a\r\n.MODEL QX NPN\r\n").empty()); // no delimiter lines
}

// The prefix is the first line that is not blank, less a trailing slash, backslash or colon:
// "..\pr\" gives "..\pr" and "C:" gives "C". A bad later line, such as "libs", makes the whole
// text invalid even when the first line is good.
TEST(IndexLists, PathPrefixes)
{
    const struct {
        const char* text;
        bool valid;
        const char* prefix;
    } cases[] = {
        {"..\\pr\\\r\nc:\\more\r\n", true, "..\\pr"},
        {"/home/u/Libs/\r\n", true, "/home/u/Libs"},
        {"\\srv\\libs\r\n./more\r\n", true, "\\srv\\libs"},
        {"\r\n\r\n.\\DV\r\n", true, ".\\DV"},
        {"C:\r\n", true, "C"},
        {"", true, ""},
        {"..\\PR\r\nlibs\r\n", false, ""},
    };
    for (const auto& c : cases) {
        // Starts with a value no case expects, so the empty text has to set the prefix to empty
        // and not just leave it alone.
        std::string prefix = "untouched";
        EXPECT_EQ(ReadPathPrefix(c.text, prefix), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(prefix, c.prefix) << c.text;
        }
    }
}

TEST(IndexBuild, FixtureTreeGivesExactIndexAndLog)
{
    BuilderTree tree;
    IxWriteTree(tree);
    IxTableProbe table;
    // No part uses X, so SYMLIB.SYM opens but adds no line to the index. OP1 is found in the
    // second library, AMPS.SYM.
    table.libraries["SYMLIB.SYM"] = {"X"};
    table.libraries["AMPS.SYM"] = {"OPAMP"};
    StatusLines lines;
    const IndexResult result = IxRun(tree, table, lines);
    // GHOST is in neither library. The index is still written, only without NOSYM.
    EXPECT_EQ(result.code, kUnresolvedSymbols);
    EXPECT_TRUE(result.errorBit);
    // Lines grouped by the symbol library their symbols were found in, in
    // the order of sym.@@@; the duplicate Q2N3904 of passive.lib left out.
    EXPECT_EQ(tree.Read("index.@@@"), "..\\PR\r\n..\\DV\r\n"
                                      "Q0 Q2N3904 \\bipolar.lib \\SYMBOL.LIB\r\n"
                                      "Q2 Q2N3906 \\bipolar.lib \\SYMBOL.LIB\r\n"
                                      "X0 OP1 \\bipolar.lib \\AMPS\\OPAMP.SYM\r\n"
                                      "R0 RMF \\passive.lib \\SYMBOL.LIB\r\n");
    // The unresolved line gives the part name, NOSYM, not the symbol GHOST that was looked for.
    // The "Compiling" lines go to the status only and are not in the log.
    EXPECT_EQ(tree.Read("Catalux.log"), "--- Index ---\r\n"
                                        "** Unresolved symbol NOSYM in bipolar.lib\r\n"
                                        "-- Warning: Duplicate .MODEL or .SUBCKT name Q2N3904 in bipolar.lib\r\n"
                                        "-- Warning: Duplicate .MODEL or .SUBCKT name Q2N3904 in passive.lib\r\n"
                                        "** 1 Unresolved Symbols\r\n");
    // The order matters: an unresolved symbol is reported while its library is compiled,
    // duplicates only after the last library.
    const std::vector<std::string> status = {
        "--- Index ---",
        "Compiling bipolar.lib",
        "** Unresolved symbol NOSYM in bipolar.lib",
        "Compiling passive.lib",
        "-- Warning: Duplicate .MODEL or .SUBCKT name Q2N3904 in bipolar.lib",
        "-- Warning: Duplicate .MODEL or .SUBCKT name Q2N3904 in passive.lib",
        "** 1 Unresolved Symbols",
    };
    EXPECT_EQ(lines.lines, status);
}

TEST(IndexBuild, CleanRunAndRepeatedDuplicates)
{
    BuilderTree tree;
    const std::string third = "*****\r\n*SRC=x\r\n.MODEL Q2N3904 NPN\r\n*****\r\n";
    // Cuts the text just before the NOSYM part. The delimiter line ahead of it stays and closes
    // the OP1 part, so the run has no unresolved symbol.
    IxWriteTree(tree, std::string(kIxBipolar).substr(0, std::string(kIxBipolar).find("*SRC=NOSYM")));
    tree.Write("pr/third.lib", third);
    IxTableProbe table;
    table.libraries["AMPS.SYM"] = {"OPAMP"};
    StatusLines lines;
    const IndexResult result = IxRun(tree, table, lines);
    // Duplicates set errorBit but leave the code at 0, so a caller has to look at both.
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.errorBit); // the duplicates
    // Two warnings for the first repeat, one for each further repeat.
    EXPECT_EQ(tree.Read("Catalux.log"), "--- Index ---\r\n"
                                        "-- Warning: Duplicate .MODEL or .SUBCKT name Q2N3904 in bipolar.lib\r\n"
                                        "-- Warning: Duplicate .MODEL or .SUBCKT name Q2N3904 in passive.lib\r\n"
                                        "-- Warning: Duplicate .MODEL or .SUBCKT name Q2N3904 in third.lib\r\n"
                                        "No Unresolved Symbols\r\n--- Index Complete ---\r\n\r\n");
    EXPECT_EQ(lines.lines.back(), " ");
    EXPECT_EQ(lines.lines[lines.lines.size() - 2], "--- Index Complete ---");
}

TEST(IndexBuild, WithoutSymbolLookup)
{
    BuilderTree tree;
    // BARE has no symbol line, so its last column in the index falls back to its kind, X0.
    IxWriteTree(tree, kIxBipolar, "*****\r\n*SRC=a\r\n.SUBCKT BARE 1 2\r\n*****\r\n");
    tree.Write("sym.@@@", "this file is not read");
    IxTableProbe table;
    StatusLines lines;
    const IndexResult result = IxRun(tree, table, lines, false);
    EXPECT_EQ(result.code, 0);
    EXPECT_FALSE(result.errorBit);
    EXPECT_TRUE(table.opened.empty());
    // Without lookup the last column holds the symbol's name with no library, or the kind where
    // there is none, as for "LIB2". Lines keep the order of the libraries, and GHOST is written
    // like the others since nobody looks for it.
    EXPECT_EQ(tree.Read("index.@@@"), "..\\PR\r\n..\\DV\r\n"
                                      "Q0 Q2N3904 \\bipolar.lib Q0\r\n"
                                      "Q2 Q2N3906 \\bipolar.lib Q2\r\n"
                                      "X0 OP1 \\bipolar.lib OPAMP\r\n"
                                      "X0 NOSYM \\bipolar.lib GHOST\r\n"
                                      "X0 BARE \\passive.lib X0\r\n");
}

TEST(IndexBuild, LengthErrorsAndMissingFiles)
{
    // Both names are just over their limits: SEVENTEEN_CHARSXY has 17 characters against 16, and
    // 62 letters with ".lib" make 66 against 64.
    const struct {
        std::string library;
        std::string name;
        std::vector<std::string> lines;
    } cases[] = {
        {"*****\r\n*SRC=a\r\n.MODEL SEVENTEEN_CHARSXY NPN\r\n*****\r\n",
         "pr/a.lib",
         {"Error: Part name \"SEVENTEEN_CHARSXY\" excedes maximum length", "of 16 characters."}},
        {"*****\r\n*SRC=a\r\n.MODEL OK NPN\r\n*****\r\n",
         "pr/" + std::string(62, 'n') + ".lib",
         {"Error: Library name \"" + std::string(62, 'n') + ".lib\" excedes maximum length", "of 64 characters."}},
    };
    for (const auto& c : cases) {
        BuilderTree tree;
        IxWriteTree(tree, "", "");
        // The two standard libraries are removed so that the library of the case is the only one
        // in the folder.
        std::filesystem::remove(tree.path("pr/bipolar.lib"));
        std::filesystem::remove(tree.path("pr/passive.lib"));
        tree.Write(c.name, c.library);
        tree.Write("index.@@@", "OLD");
        IxTableProbe table;
        StatusLines lines;
        const IndexResult result = IxRun(tree, table, lines);
        EXPECT_EQ(result.code, 1) << c.name;
        EXPECT_TRUE(result.errorBit);
        EXPECT_EQ(tree.Read("index.@@@"), "OLD"); // an interrupted build keeps the old index
        // The slice below reaches four lines back from the end, which is valid only when there are
        // that many.
        ASSERT_GE(lines.lines.size(), 4u);
        // The last four lines are the two halves of the error, the "Interrupted" line and one
        // closing line, so the error is the first two of them.
        EXPECT_EQ(std::vector<std::string>(lines.lines.end() - 4, lines.lines.end() - 2), c.lines);
        EXPECT_EQ(lines.lines[lines.lines.size() - 2], "--- Index Interrupted ---");
    }

    const struct {
        const char* missing;
        const char* line;
    } files[] = {{"lib.@@@", "** Can't open library response file: lib.@@@"},
                 {"sym.@@@", "** Can't open symbol response file: sym.@@@"},
                 {"dv/SYMLIB.SYM", "Error: Unable to locate the file SYMLIB.SYM."}};
    for (const auto& f : files) {
        BuilderTree tree;
        IxWriteTree(tree);
        std::filesystem::remove(tree.path(f.missing));
        IxTableProbe table;
        StatusLines lines;
        const IndexResult result = IxRun(tree, table, lines);
        EXPECT_NE(std::find(lines.lines.begin(), lines.lines.end(), f.line), lines.lines.end()) << f.missing;
        // Fails only when the run reports full success. A missing file may show in the code or in
        // errorBit, and either is enough.
        EXPECT_NE(result.code == 0 && !result.errorBit, true) << f.missing;
    }
}

TEST(IndexBuild, NamesWithBlanksAreSkipped)
{
    BuilderTree tree;
    IxWriteTree(tree);
    // The same content as passive.lib under a name with a blank, so only the name can be the cause
    // of the skip.
    tree.Write("pr/my parts.lib", kIxPassive);
    tree.Write("sym.@@@", "..\\DV\r\n..\\DV\\MY SYMS.SYM\r\n..\\DV\\AMPS.SYM\r\n");
    IxTableProbe table;
    table.libraries["AMPS.SYM"] = {"OPAMP"};
    StatusLines lines;
    const IndexResult result = IxRun(tree, table, lines);
    // Holds the bare file name, without its folder. The skipped symbol path appears only in the
    // status lines, written in full as in sym.@@@.
    EXPECT_EQ(result.invalidLibraries, std::vector<std::string>{"my parts.lib"});
    EXPECT_EQ(std::count(lines.lines.begin(), lines.lines.end(), "** Skipping invalid name: 'my parts.lib'"), 1);
    EXPECT_EQ(std::count(lines.lines.begin(), lines.lines.end(), "** Skipping invalid path: '..\\DV\\MY SYMS.SYM'"), 1);
}

TEST(IndexItems, DamagedLibrariesStayBounded)
{
    // A fixed start value gives the same damage on every run, so a failure can be repeated. The
    // unsigned arithmetic wraps by definition.
    std::uint32_t state = 2026;
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    const std::string base = std::string(kIxBipolar) + kIxPassive;
    for (int round = 0; round < 400; ++round) {
        std::string text = base;
        for (int k = 0; k < 12; ++k)
            text[next() % text.size()] = static_cast<char>(next() >> 9);
        // Cuts up to 59 characters from the end, so texts also stop in the middle of a line. The
        // base text is far longer than that, so the size cannot go below zero.
        text.resize(text.size() - next() % 60);
        for (const IndexItem& item : IxCompile(text)) {
            // One more than the 16 characters a build accepts: a name that is too long can still
            // come back from this step, and the build is what reports it.
            EXPECT_LE(item.name.size(), 17u);
            EXPECT_LE(item.symbol.size(), kMaxSymbolText);
            EXPECT_NE(item.kind, 0);
        }
    }
}

TEST(CompileRun, TheDatabaseFollowsOnlyAUsableIndex)
{
    // The same library with a 17-character name is used twice. With Both, the index fails and the
    // database is not started; with Database alone it builds without errors, because the limit
    // belongs to the index.
    const struct {
        CompileChoice choice;
        std::string library;
        bool databaseRan;
        bool errors;
        const char* logStart;
    } cases[] = {
        {CompileChoice::Both, "*****\r\n*SRC=P;Q;T;U;D\r\n.MODEL Q NPN\r\n*****\r\n", true, false, "--- Index ---"},
        {CompileChoice::Both, "*****\r\n*SRC=P;Q;T;U;D\r\n.MODEL SEVENTEEN_CHARSXY NPN\r\n*****\r\n", false, true,
         "--- Index ---"},
        {CompileChoice::Database, "*****\r\n*SRC=P;Q;T;U;D\r\n.MODEL SEVENTEEN_CHARSXY NPN\r\n*****\r\n", true, false,
         "--- Database ---"},
        {CompileChoice::Index, "*****\r\n*SRC=P;Q;T;U;D\r\n.MODEL Q NPN\r\n*****\r\n", false, false, "--- Index ---"},
    };
    for (const auto& c : cases) {
        BuilderTree tree;
        tree.Write("lib.@@@", "..\\PR\r\n");
        tree.Write("pr/a.lib", c.library);
        StatusLines lines;
        BuildReport report(lines.sink());
        BuildProgress progress;
        const CompileOutcome outcome = RunCompile(c.choice, tree.folders(), report, progress, false);
        EXPECT_EQ(outcome.databaseRan, c.databaseRan) << c.library;
        // The file has to agree with the outcome: dbase.@@@ exists exactly when the database step
        // ran.
        EXPECT_EQ(tree.Exists("dbase.@@@"), c.databaseRan) << c.library;
        EXPECT_EQ(outcome.errors, c.errors) << c.library;
        // Searching back from position 0 can match only at the start, so this checks which step
        // wrote the log's first line.
        EXPECT_EQ(tree.Read("Catalux.log").rfind(c.logStart, 0), 0u) << c.library;
    }
}
