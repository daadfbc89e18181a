// The program Catalux: its command line, and unattended runs of the staged
// program copied into a fixture tree, judged by exit code and log.
#include "dbbuilder/catalux_options.h"
#include "dbbuilder/tests/builder_fixture.h"
#include "testsupport/deck_agreement.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace dbbuilder;
using dbbuilder::testing::BuilderTree;

namespace {

// Every file and folder below `root` with its size and time of change, so
// that two listings differ when anything was written there.
std::vector<std::string> CxListing(const std::filesystem::path& root)
{
    // Entries are listed by path relative to `root`, with a size and a raw time count, so
    // rewriting a file with the same bytes still shows through its time. `root` itself has no
    // line.
    std::vector<std::string> listing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const auto changed = entry.last_write_time().time_since_epoch().count();
        // Folders get size 0, as `file_size` has no portable result for anything but a regular
        // file.
        const auto size = entry.is_regular_file() ? entry.file_size() : 0;
        listing.push_back(entry.path().lexically_relative(root).string() + " " + std::to_string(size) + " " +
                          std::to_string(changed));
    }
    // Directory iteration has no fixed order, so two listings of an unchanged tree compare equal
    // only once sorted.
    std::sort(listing.begin(), listing.end());
    return listing;
}

// Runs a program to its end (a hang ends at the tests' ceiling); its output
// and errors together.
struct CxRun {
    // Stays -1 for a run that did not end by itself, which keeps a hang apart from a normal exit
    // code.
    int status = -1;
    std::string output;
};

// The run's output files go to `runFolder` (default: the program's folder).
CxRun CxStart(const std::string& program, const std::vector<std::string>& arguments,
              std::filesystem::path runFolder = {})
{
    // The default is the folder the program sits in, so a caller that compares the install before
    // and after a run must pass another one.
    const std::filesystem::path folder =
        runFolder.empty() ? std::filesystem::path(program).parent_path() : std::move(runFolder);
    const deckcheck::ProgramRun run =
        deckcheck::runBounded(program, arguments, folder, "catalux", korvalen::test::kEventCeilingMs);
    return {run.ended ? run.exitCode : -1, run.output + run.errors};
}

// The two entries take different ways: the first has no "*SYM=" line and ends with flag byte 1,
// the second names symbol X and is a .SUBCKT, so it ends with flag byte 2.
const char* const kCxLibrary = "*****\r\n"
                               "*SRC=2N3904;Q2N3904;BJTs NPN;General;small NPN\r\n"
                               ".MODEL Q2N3904 NPN (BF=300)\r\n"
                               "*****\r\n"
                               "*SRC=OP1;OP1;Op-Amps;Generic;op-amp\r\n"
                               "*SYM=X\r\n"
                               ".SUBCKT OP1 1 2 3\r\n"
                               ".ENDS\r\n"
                               "*****\r\n";

// The tree with the staged program and the built-in symbol library in dv.
std::string CxPrepare(const BuilderTree& tree, const std::string& second)
{
    // "..\PR" is taken from the program's folder dv, not from the data folder, and finds the
    // folder "pr" although the case differs.
    tree.Write("lib.@@@", "..\\PR\r\n");
    tree.Write("sym.@@@", "..\\DV\r\n..\\DV\\SYMLIB.SYM\r\n");
    tree.Write("pr/a.lib", kCxLibrary);
    tree.Write("pr/b.lib", second);
    const std::string root = KORVALEN_ROOT_DIR;
    std::filesystem::copy_file(root + "/dv/symlib.sym", tree.path("dv/symlib.sym"));
    // `copy_file` carries the file's attributes over, so the copy stays executable; it throws when
    // the staged program is missing.
    std::filesystem::copy_file(root + "/dv/Catalux", tree.path("dv/Catalux"));
    return tree.path("dv/Catalux").string();
}

} // namespace

TEST(CataluxOptions, CommandLines)
{
    // Each row needs at least one argument, because the first one labels a failure. A refused line
    // still reports the switches it understood: "-a" with a bare "--data" is automatic and refused
    // at once.
    const struct {
        std::vector<std::string> arguments;
        bool automatic;
        bool lookup;
        bool help;
        bool refused;
    } cases[] = {
        {{"/a"}, true, true, false, false},
        {{"-auto"}, true, true, false, false},
        {{"/A"}, false, true, false, true}, // upper case is no automatic run
        {{"/a", "/VL"}, true, false, false, false},
        {{"-vl", "-novl"}, false, true, false, false},
        {{"words", "are", "ignored"}, false, true, false, false},
        {{"--help"}, false, true, true, false},
        {{"/?"}, false, true, true, false},
        {{"-a", "--data"}, true, true, false, true},
        {{"-x"}, false, true, false, true},
    };
    for (const auto& c : cases) {
        const CataluxOptions options = ParseCataluxArguments(c.arguments);
        EXPECT_EQ(options.automatic, c.automatic) << c.arguments[0];
        EXPECT_EQ(options.lookupSymbols, c.lookup) << c.arguments[0];
        EXPECT_EQ(options.help, c.help) << c.arguments[0];
        EXPECT_EQ(!options.error.empty(), c.refused) << c.arguments[0];
    }
    EXPECT_EQ(ParseCataluxArguments({"--data=/x/y"}).dataFolder, "/x/y");
    // The value may also be the next argument, and a switch after it is not taken as part of the
    // folder.
    EXPECT_EQ(ParseCataluxArguments({"--data", "/x/z", "-a"}).dataFolder, "/x/z");
}

TEST(CataluxProgram, UnattendedRunsAndExitCodes)
{
    BuilderTree tree;
    const std::string program = CxPrepare(tree, "*****\r\n*SRC=BC547;QBC547;BJTs NPN;Audio;a\r\n"
                                                ".MODEL QBC547 NPN\r\n*****\r\n");
    // Joining an empty path leaves a trailing separator, so this run gets its data folder with
    // one; the other test passes its folder without.
    const std::string data = tree.path("").string();

    CxRun run = CxStart(program, {"--help"});
    EXPECT_EQ(run.status, kExitClean);
    EXPECT_NE(run.output.find("usage: Catalux"), std::string::npos);
    EXPECT_EQ(CxStart(program, {"-q"}).status, kExitUsage);

    run = CxStart(program, {"-a", "--data", data});
    EXPECT_EQ(run.status, kExitClean) << run.output;
    // Index lines keep the order of the libraries, a.lib before b.lib, while the database below
    // sorts its records. Entries without a "*SYM=" line point to SYMBOL.LIB, and X to its own
    // symbol file.
    EXPECT_EQ(tree.Read("index.@@@"), "..\\PR\r\n..\\DV\r\n"
                                      "Q0 Q2N3904 \\a.lib \\SYMBOL.LIB\r\n"
                                      "X0 OP1 \\a.lib \\SYMLIB\\X.SYM\r\n"
                                      "Q0 QBC547 \\b.lib \\SYMBOL.LIB\r\n");
    EXPECT_FALSE(tree.Exists("dv/Catalux.log"));
    // One run makes both sections: the database build appends to the log the index build began,
    // after a blank line.
    EXPECT_EQ(tree.Read("Catalux.log"), "--- Index ---\r\nNo Unresolved Symbols\r\n--- Index Complete ---\r\n\r\n"
                                        "--- Database ---\r\n--- Database Complete ---\r\n");
    // Both files as readers take them: here the database's records and the
    // group and sub-group names of its table.
    const std::string database = tree.Read("dbase.@@@");
    // Sorted by type, then sub-type: Audio puts BC547 before 2N3904 though it comes from the later
    // library. The byte before each CR is the entry's flag byte.
    const std::string records = "BC547;QBC547;BJTs NPN;Audio;a\x01\r2N3904;Q2N3904;BJTs NPN;General;small NPN\x01\r"
                                "OP1;OP1;Op-Amps;Generic;op-amp\x02\r";
    // The records start at byte 11, after the 4-byte table offset and the 7-byte magic;
    // `substr(4)` steps over the offset. This must hold before the table is cut out at 11 plus the
    // records' length, here 11 + 106 = 117.
    ASSERT_EQ(database.substr(0, 11 + records.size()).substr(4), std::string("MACVN1\r") + records);
    const std::string table = database.substr(11 + records.size());
    // Two groups of 28 bytes and three sub-groups of 36 make 164. The group BJTs NPN is at 0, its
    // sub-groups at 28 and 64, and Op-Amps at 100, which is 28 + 72.
    ASSERT_EQ(table.size(), 2 * 28 + 3 * 36u);
    EXPECT_EQ(table.substr(0, 8), "BJTs NPN");
    EXPECT_EQ(table.substr(28, 5), "Audio");
    EXPECT_EQ(table.substr(28 + 36, 7), "General");
    EXPECT_EQ(table.substr(28 + 72, 7), "Op-Amps");

    // A simulator name used twice: non-zero, and the log says where.
    tree.Write("pr/b.lib", "*****\r\n*SRC=OTHER;Q2N3904;BJTs NPN;Audio;a\r\n*****\r\n");
    // The part numbers differ, so the shared simulator name Q2N3904 alone makes the run fail.
    run = CxStart(program, {"/a", "--data", data});
    EXPECT_EQ(run.status, kExitBuildErrors) << run.output;
    const std::string log = tree.Read("Catalux.log");
    EXPECT_NE(log.find("** Error: Duplicate Part Name Q2N3904 in a.lib\r\n"
                       "** Error: Duplicate Part Name Q2N3904 in b.lib\r\n"
                       "** The input data has errors. See file Catalux.log\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(run.output.find("** The input data has errors. See file Catalux.log"), std::string::npos);

    // An unresolved symbol still builds the database, and is an error.
    tree.Write("pr/b.lib", "*****\r\n*SRC=AMP;AMP;Op-Amps;x;a\r\n*SYM=NOWHERE\r\n.SUBCKT AMP 1\r\n*****\r\n");
    run = CxStart(program, {"-a", "--data", data});
    EXPECT_EQ(run.status, kExitBuildErrors) << run.output;
    EXPECT_NE(run.output.find("** Some Symbols Are Unresolved"), std::string::npos);
    EXPECT_NE(tree.Read("Catalux.log").find("--- Database Complete ---"), std::string::npos);
}

// A data folder of the user's own beside a read-only install: the run
// writes the catalogue and its log there and nothing anywhere else, and
// reads the install's libraries by a relative folder and the user's by an
// absolute one.
TEST(CataluxProgram, DataFolderHoldsEverythingTheRunWrites)
{
    BuilderTree tree;
    const std::string program = CxPrepare(tree, "*****\r\n*SRC=BC547;QBC547;BJTs NPN;Audio;a\r\n"
                                                ".MODEL QBC547 NPN\r\n*****\r\n");
    // Taken as the parent of "pr" because `path("")` ends in a separator and would give an empty
    // `filename()` below.
    const std::filesystem::path install = tree.path("pr").parent_path();
    // A sibling of the install, so neither its listing nor its write protection covers this
    // folder. The fixture does not remove it either, hence the removal here and at the end.
    const std::filesystem::path user = install.parent_path() / (install.filename().string() + "-user");
    std::filesystem::remove_all(user);
    std::filesystem::create_directories(user / "Libraries");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program starts.
    std::ofstream(user / "Libraries" / "From_Import.lib", std::ios::binary)
        << "*****\r\n*SRC=MYD;MYD;Diodes;Imported;imported model\r\n.MODEL MYD D(IS=1e-14)\r\n*****\r\n";
    std::ofstream(user / "lib.@@@", std::ios::binary) << "..\\PR\r\n" << (user / "Libraries").string() << "\r\n";
    std::ofstream(user / "sym.@@@", std::ios::binary) << "..\\DV\r\n..\\DV\\SYMLIB.SYM\r\n";
    using std::filesystem::perms;
    const std::vector<std::string> before = CxListing(install);
    // Only the top folder loses its write permission; dv and pr below keep theirs, and a write
    // there is caught by comparing listings. Changing permissions leaves the time of last change
    // alone, so `before` stays valid.
    std::filesystem::permissions(install, perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);

    // Keeps the output files of the run itself out of dv, where they would change the install's
    // listing.
    const std::filesystem::path runFolder = install.parent_path() / (install.filename().string() + "-run");
    std::filesystem::create_directories(runFolder);
    const CxRun run = CxStart(program, {"-a", "--data", user.string()}, runFolder);
    std::filesystem::remove_all(runFolder);
    // Must come before the fixture is destroyed, since entries of a folder without write
    // permission cannot be deleted.
    std::filesystem::permissions(install, perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(run.status, kExitClean) << run.output;
    EXPECT_EQ(CxListing(install), before);
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(user))
        written.push_back(entry.path().filename().string());
    // Byte order puts capitals first, so "Catalux.log" and "Libraries" precede "dbase.@@@".
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written,
              (std::vector<std::string>{"Catalux.log", "Libraries", "dbase.@@@", "index.@@@", "lib.@@@", "sym.@@@"}));
    // The extra parentheses keep the next line from being parsed as a function declaration.
    std::ifstream in(user / "index.@@@", std::ios::binary);
    const std::string index((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(index.find("Q0 QBC547 \\b.lib \\SYMBOL.LIB\r\n"), std::string::npos) << index;
    // Libraries under the relative folder are indexed by a short name such as "\b.lib", those of
    // an absolute folder by their full path in stored form.
    const std::string userLibrary = platform::toStoredPath((user / "Libraries").string()) + "\\From_Import.lib";
    EXPECT_NE(index.find("D0 MYD " + userLibrary + " \\SYMBOL.LIB\r\n"), std::string::npos) << index;
    std::filesystem::remove_all(user);
}
