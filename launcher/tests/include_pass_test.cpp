/*
 * Checks how a netlist with include, library and model statements is turned into one prepared
 * netlist for ngspice. The tests go from the parts to the whole: reading text into segments,
 * finding libraries through the index, expanding one level of statements with ExpandIncludes, then
 * running the pass from file to file with RunIncludePass. Errors collect in the run object: the
 * inner calls throw PassAbort, while RunIncludePass returns 1 and leaves code and text in the run.
 * Index lookups depend on the run's folders, so these are set before a library is looked up. Where
 * messages are checked, a recorder is created before the call that raises them.
 */
#include "launcher/include_pass.h"

#include "launcher/expr_evaluator.h"
#include "launcher/netlist_buffers.h"
#include "launcher/part_index.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "prep_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

using namespace launcher;
using preptest::ScratchProject;
namespace fs = std::filesystem;

namespace {

// The library index as the model database builder writes it: the two folder
// prefixes, then one line per part with kind, name, library path and symbol.
const char* kIndex = "..\\PR\r\n"
                     "..\\DV\r\n"
                     "D0 D1N4148 \\DIODES.LIB \\SYMBOL.LIB\\DIODE\r\n"
                     "X0 OPAMP1 \\SUB\\OPAMPS.LIB \\SYMBOL.LIB\\OPAMP\r\n"
                     "X0 BUF \\SUB\\OPAMPS.LIB \\SYMBOL.LIB\\BUF\r\n";

// Copies the fixture project and library tree into the scratch folders: the
// launcher folder is the install root, as in the install tree.
void copyFixture(const ScratchProject& proj, const std::string& fixture)
{
    // The index is written after both copies, so kIndex replaces an index.@@@ that a fixture might
    // bring along. The folders are set last and name the scratch launcher folder twice; without
    // them the pass would not look in the copied tree.
    fs::path data = fs::path(KORVALEN_TEST_DATA) / fixture;
    fs::copy(data / "proj", proj.project(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(data / "root", proj.launcherDir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    preptest::writeFile(proj.launcherDir() / "index.@@@", kIndex);
    proj.run().folders = {proj.project().string(), proj.launcherDir().string(), proj.launcherDir().string(), {}};
}

} // namespace

TEST(SegmentStore, ReadingRules)
{
    launcher::PrepRun run;
    // The number passed with a text identifies it in the store: FileText(0) gives the netlist back
    // and FileText(1) the library, though both share one count of segments.
    SegmentStore s(run);
    // Comments go except on the title line; the last line gets its line end.
    s.ReadNetlistText("title ; kept\nr1 1 2 1k ; load\nc1 1 0 1u", 0);
    // The cut starts at the semicolon, so the blank before it survives in "1K ". Letters are
    // raised to upper case, which is why later tests write files in lower case and find them
    // through upper-case statements.
    EXPECT_EQ(s.FileText(0), "TITLE ; KEPT\nR1 1 2 1K \nC1 1 0 1U\n");
    // An empty library is one empty segment.
    std::size_t before = s.SegmentsInUse();
    // File 1 may be empty, whereas an empty file 0 ends the pass, as ReadingFailures shows.
    s.ReadNetlistText("", 1);
    EXPECT_EQ(s.SegmentsInUse(), before + 1);
    EXPECT_EQ(s.FileText(1), "");

    // Long texts are cut at line ends; a 600-character line is kept whole.
    std::string big = "T\n";
    // With its name and nodes, a line has at least 608 bytes with its line end, so two of them
    // (1216) do not fit one 1024-byte segment. Twenty lines therefore need about twenty segments,
    // well above the 10 asked for below.
    std::string line600(600, 'A');
    for (int i = 0; i < 20; ++i)
        big += "R" + std::to_string(i) + " 1 2 " + line600 + "\n";
    // File number 0 is used a second time, so the store is emptied first.
    s.Reset();
    s.ReadNetlistText(big, 0);
    EXPECT_TRUE(s.FileText(0) == big);
    EXPECT_GT(s.SegmentsInUse(), 10u);
    for (std::size_t n = 0; n < s.SegmentsInUse(); ++n)
        EXPECT_LE(s.SegmentAt(n).length, SegmentStore::kSegmentSize);
}

TEST(SegmentStore, ReadingFailures)
{
    // A line of 1100 characters is longer than a 1024-byte segment and cannot be kept whole,
    // unlike the 600-character lines accepted in ReadingRules.
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "file is empty\r "},
        {"t\n" + std::string(1100, 'X') + "\n", "\r\rToo many char's per line to read\r"},
    };
    for (const auto& c : cases) {
        // Recorder, run and store are new for each case, so the single message counted below
        // belongs to this text and the error text holds nothing from the case before.
        platform::ScopedRecordingMessages boxes;
        launcher::PrepRun run;
        SegmentStore store(run);
        EXPECT_THROW(store.ReadNetlistText(c.text, 0), PassAbort);
        EXPECT_EQ(PassErrorCode(run), 1);
        EXPECT_EQ(run.errors.text, c.message);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].caption, "Marriks Error Message");
    }
    // More text than the segment table holds.
    platform::ScopedRecordingMessages boxes;
    launcher::PrepRun run;
    SegmentStore store(run);
    std::string huge;
    std::string line(100, 'B');
    huge.reserve(9'000'000);
    // The table holds 8192 * 1024 = 8,388,608 bytes at most. Lines of 101 bytes fill a segment
    // only to 1010 bytes, since they are not split, so the real room here is 8,273,920 bytes. The
    // 8.7 million bytes exceed both figures; if the table grows, this number and the message below
    // must follow.
    while (huge.size() < 8'700'000)
        huge += line + "\n";
    EXPECT_THROW(store.ReadNetlistText(huge, 0, "big.tmp"), PassAbort);
    EXPECT_EQ(run.errors.text, "The netlist and its libraries are too big: big.tmp does not fit in the 8192 "
                               "blocks of 1024 bytes (lines are not split) that a run holds.");
}

TEST(PartIndex, PrefixAndLibraryLookup)
{
    ScratchProject proj;
    proj.run().folders = {proj.project().string(), proj.launcherDir().string(), proj.launcherDir().string(), {}};
    std::string prefix;
    // No index file exists yet in the scratch folders, and that is answered with false, not with
    // an exception.
    EXPECT_FALSE(ReadLibraryPrefix(proj.run(), prefix));
    preptest::writeFile(proj.launcherDir() / "dv" / "index.@@@", ".\\PR\r\n");
    ASSERT_TRUE(ReadLibraryPrefix(proj.run(), prefix));
    // The prefix in the index is relative to the folder the index lies in: ".\PR" read from the dv
    // folder becomes "dv\PR" as seen from the root.
    EXPECT_EQ(prefix, "dv\\PR");
    preptest::writeFile(proj.launcherDir() / "index.@@@", kIndex);
    // The index in dv still exists, so this also fixes the order: the one in the root wins. Its
    // first line "..\PR" comes out as "PR", without the leading dots.
    ASSERT_TRUE(ReadLibraryPrefix(proj.run(), prefix));
    EXPECT_EQ(prefix, "PR");

    std::string path = "opamps.lib";
    ASSERT_TRUE(FindLibraryInIndex(proj.run(), path));
    // The lookup ignores case and replaces the name by the prefix joined to the library column of
    // the index: "PR" and "\SUB\OPAMPS.LIB". Two index lines name this library and either gives
    // the same path.
    EXPECT_EQ(path, "PR\\SUB\\OPAMPS.LIB");
    path = "AMPS.LIB"; // must follow a backslash
    // AMPS.LIB is the tail of OPAMPS.LIB; a plain substring search would accept it and load the
    // wrong library.
    EXPECT_FALSE(FindLibraryInIndex(proj.run(), path));
}

TEST(PartIndex, TheBundledIndexNamesTheBundledLibraries)
{
    // The index the build compiles with the model database builder: each
    // bundled library is found under the root's library folder.
    ScratchProject proj;
    // Both launcher folders point at the real root instead of a scratch copy, so this test depends
    // on the index having been built there.
    const std::string root = KORVALEN_ROOT_DIR;
    proj.run().folders = {proj.project().string(), root, root, {}};
    std::string prefix;
    ASSERT_TRUE(ReadLibraryPrefix(proj.run(), prefix));
    EXPECT_EQ(prefix, "PR");
    for (const char* library : {"bipolar.lib", "resistors.lib", "opamp.lib"}) {
        std::string path = library;
        ASSERT_TRUE(FindLibraryInIndex(proj.run(), path)) << library;
        EXPECT_EQ(path, "PR\\" + platform::asciiUpper(library));
        // Index paths use backslashes, so the root is brought to that form first and the joined
        // path is then converted back to one the file system can open.
        EXPECT_TRUE(fs::exists(platform::nativePathFor(platform::toStoredPath(root) + "\\" + path))) << path;
    }
}

TEST(IncludePass, ExpansionStatements)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("x.inc", "R9 1 0 1K");
    std::string out;
    proj.write("none.txt", "R8 1 0 1K\n");
    // Four outcomes in one deck: .LIB of a .LIB file becomes an *INCLUDE line, .LIB of a .MOD file
    // is only commented out, *INCLUDE of a .LIB file stays for the later model search, and the
    // other files are copied in below their commented statement. A.LIB, B.MOD and C.LIB do not
    // exist, yet no message appears, so library files are not opened here. X.INC has no final line
    // end and gets one.
    EXPECT_TRUE(ExpandIncludes(
        proj.run(), "T\n.LIB A.LIB\n.LIB B.MOD\n.INC X.INC\n*INCLUDE C.LIB\n*INCLUDE NONE.TXT\n.END\n", out));
    EXPECT_EQ(out, "T\n* .LIB A.LIB\n*INCLUDE A.LIB\n* .LIB B.MOD\n* .INC X.INC\nR9 1 0 1K\n*INCLUDE C.LIB\n"
                   "* *INCLUDE NONE.TXT\nR8 1 0 1K\n.END\n");
    EXPECT_TRUE(boxes.shown.empty());
    // False does not mean failure: the only statement here is one that expansion leaves as it
    // stands. Files that cannot be read raise PassAbort instead.
    EXPECT_FALSE(ExpandIncludes(proj.run(), "T\n*INCLUDE C.LIB\nR1 1 0 1\n", out));
}

// A .lib statement with a section name takes the lines of that section of
// the file, found in the project folder or from it, and nothing else of it;
// a section's own .lib and .include statements name files from the
// library's folder.
TEST(IncludePass, LibrarySectionsByName)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("corners.lib", "* corners\n.MODEL OUTSIDE D\n.lib tt\n.param rc=1k\n.model dc D(IS=1e-14)\n"
                              ".endl tt\n.LIB FF\n.param rc=800\n.endl\n");
    proj.write("models/outer.mod",
               ".lib top\n.lib inner.lib deep\n.include 'stim.inc'\n.lib /abs/x.lib y\n.lib opamps.lib\n.endl top\n");
    // One call expands a single level: the section TOP still holds its .lib for inner.lib, which
    // does not exist, and nothing complains. Relative names gain the folder as the statement wrote
    // it, so "inner.lib" becomes "MODELS/inner.lib"; the absolute path and the .lib without a
    // section are left alone. Section names match in any case, .endl may omit the name, and the
    // text keeps its own case at this stage.
    struct Case {
        const char* statement;
        const char* expanded;
    } cases[] = {
        {".LIB 'CORNERS.LIB' TT", "* .LIB 'CORNERS.LIB' TT\n.param rc=1k\n.model dc D(IS=1e-14)\n"},
        {".LIB \"corners.lib\" ff", "* .LIB \"corners.lib\" ff\n.param rc=800\n"},
        {".lib corners.lib Ff", "* .lib corners.lib Ff\n.param rc=800\n"},
        {".LIB MODELS/OUTER.MOD TOP",
         "* .LIB MODELS/OUTER.MOD TOP\n.lib \"MODELS/inner.lib\" deep\n.include \"MODELS/stim.inc\"\n"
         ".lib /abs/x.lib y\n.lib opamps.lib\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_TRUE(ExpandIncludes(proj.run(), std::string("T\n") + c.statement + "\nR1 1 0 1\n.END\n", out));
        EXPECT_EQ(out, std::string("T\n") + c.expanded + "R1 1 0 1\n.END\n") << c.statement;
    }
    EXPECT_TRUE(boxes.shown.empty());

    // A section the file lacks, one not closed by .endl and a file that is
    // not there stop the pass, naming the file and the section.
    proj.write("open.lib", ".lib tt\n.param rc=1k\n");
    // OPEN.LIB does contain the section TT but ends before an .endl. It gets the same message as a
    // missing section, so a truncated library is not taken over in part.
    struct Failure {
        const char* statement;
        const char* message;
    } failures[] = {
        {".LIB CORNERS.LIB SS", "Error, the library file CORNERS.LIB has no section SS ended by .endl\r"},
        {".LIB OPEN.LIB TT", "Error, the library file OPEN.LIB has no section TT ended by .endl\r"},
        {".LIB ABSENT.LIB TT", "Error, can't read the library file ABSENT.LIB for its section TT\r"},
    };
    for (const auto& f : failures) {
        // The three failures share one run, so the code and text of the one before must be cleared
        // or the checks below would see them.
        ClearPassErrors(proj.run());
        std::string out;
        EXPECT_THROW(ExpandIncludes(proj.run(), std::string("T\n") + f.statement + "\n.END\n", out), PassAbort);
        EXPECT_EQ(PassErrorCode(proj.run()), 2) << f.statement;
        // A match at position 0 tests the beginning only; the message may go on with further
        // detail after this text.
        EXPECT_EQ(proj.run().errors.text.rfind(f.message, 0), 0u) << proj.run().errors.text;
    }
}

// A deck whose sections pull in further sections runs the whole pass, and
// ngspice reads the prepared netlist without a complaint.
TEST(IncludePass, NestedLibrarySectionsResolveTheirModels)
{
    // The section stage in lib/parts.lib names models.lib without a folder, which resolves only if
    // the name is taken from lib and not from the project folder. The section slow defines the
    // same model name, so BF=90 in the output would mean that more than the requested section was
    // copied.
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("lib/parts.lib", ".lib stage\n.lib models.lib fast\n.subckt amp a b\nq1 a b 0 qn\n.ends\n.endl\n");
    proj.write("lib/models.lib",
               ".lib fast\n.model qn NPN(BF=150)\n.endl fast\n.lib slow\n.model qn NPN(BF=90)\n.endl\n");
    proj.write("n.cir", "T\n.lib 'lib/parts.lib' stage\nv1 1 0 1\nx1 1 0 amp\n.op\n.end\n");
    ASSERT_EQ(RunIncludePass(proj.run(), "n.cir", "n.ckt"), 0) << proj.run().errors.text;
    EXPECT_TRUE(boxes.shown.empty());
    const std::string prepared = proj.read("n.ckt");
    // The library is written in lower case, but the whole pass stores the expanded text in upper
    // case.
    EXPECT_NE(prepared.find(".MODEL QN NPN(BF=150)\n"), std::string::npos) << prepared;
    EXPECT_EQ(prepared.find("BF=90"), std::string::npos) << prepared;
    ASSERT_TRUE(preptest::haveNgspice()) << "ngspice is not installed; tools/install-deps.sh installs it";
    std::string log;
    EXPECT_EQ(preptest::runNgspice(proj.project() / "n.ckt", log), 0) << log;
    // Leaving out the first letter catches both "Error" and "error" in the log.
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
}

// A file that .INC or *INCLUDE copies in and that cannot be read stops the
// pass with a message naming the file as written and where it was looked for;
// a netlist without it would simulate another circuit.
TEST(IncludePass, MissingIncludedFilesStopThePass)
{
    for (const char* statement : {".INC NONE.INC", ".INCLUDE \"NONE.INC\"", "*INCLUDE NONE.INC"}) {
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        proj.write("m.cir", std::string("T\n") + statement + "\nR1 1 0 1K\n.END\n");
        // The return value only tells that the pass failed; the kind of failure is the code in the
        // run, 2 for a file that cannot be read.
        EXPECT_EQ(RunIncludePass(proj.run(), "m.cir", "m.ckt"), 1) << statement;
        EXPECT_EQ(PassErrorCode(proj.run()), 2) << statement;
        // The path keeps the upper-case name from the stored netlist, because there is no file on
        // disk whose spelling could replace it.
        const std::string native = (proj.project() / "NONE.INC").string();
        EXPECT_NE(proj.run().errors.text.find("can't include the file"), std::string::npos) << proj.run().errors.text;
        EXPECT_NE(proj.run().errors.text.find("NONE.INC"), std::string::npos) << proj.run().errors.text;
        ASSERT_EQ(boxes.shown.size(), 1u) << statement;
        EXPECT_EQ(boxes.shown[0].caption, "Marriks Error Message");
        EXPECT_NE(boxes.shown[0].text.find("Cannot read " + native + ": No such file or directory"), std::string::npos)
            << boxes.shown[0].text;
    }
}

// Files that are not regular files are not read: a pipe without a writer
// would hold the run for ever, a device would fill the memory.
TEST(IncludePass, OnlyRegularFilesAreRead)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    ASSERT_EQ(::mkfifo((proj.project() / "PIPE.INC").c_str(), 0600), 0);
    std::filesystem::create_directories(proj.project() / "DIR.INC");
    // /DEV/ZERO is expected to fail as a device and not as a missing file, so the lookup that
    // ignores case also covers absolute paths.
    struct Case {
        const char* statement;
        const char* reason;
    } cases[] = {
        {".INC PIPE.INC", "No such device"},
        {".INC DIR.INC", "Is a directory"},
        {".INC /DEV/ZERO", "No such device"},
    };
    for (const auto& c : cases) {
        // Run and recorder outlive a single case here, so both are cleared; otherwise the count of
        // one message would fail from the second case on.
        ClearPassErrors(proj.run());
        boxes.shown.clear();
        std::string out;
        EXPECT_THROW(ExpandIncludes(proj.run(), std::string("T\n") + c.statement + "\nR1 1 0 1\n.END\n", out),
                     PassAbort);
        EXPECT_EQ(PassErrorCode(proj.run()), 2);
        ASSERT_EQ(boxes.shown.size(), 1u) << c.statement;
        EXPECT_NE(boxes.shown[0].text.find(c.reason), std::string::npos) << boxes.shown[0].text;
    }
}

// Includes that fan out (ten per level, eight levels deep: 10^8 files or
// sections of a few bytes), a file that includes itself and a large file
// included again and again end the pass with a message (naming the file
// where a limit on the inclusions or the size was met); a library
// included 300 times for different sections is read once and runs.
TEST(IncludePass, IncludesThatFanOutEndWithTheirLimit)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    std::string sections;
    // Files f0 to f7 and sections s0 to s7 each include the next level ten times; f8 and s8 end
    // the chain with a resistor.
    for (int level = 0; level < 8; ++level) {
        std::string includes;
        sections += ".lib s" + std::to_string(level) + "\n";
        for (int k = 0; k < 10; ++k) {
            includes += ".inc f" + std::to_string(level + 1) + ".inc\n";
            sections += ".lib fan.lib s" + std::to_string(level + 1) + "\n";
        }
        proj.write("f" + std::to_string(level) + ".inc", includes);
        sections += ".endl\n";
    }
    proj.write("f8.inc", "R8 8 0 1K\n");
    proj.write("self.inc", "R9 9 0 1K\n.inc self.inc\n");
    proj.write("fan.lib", sections + ".lib s8\nR8 8 0 1K\n.endl\n");
    // One comment line of 8 MiB: 64 copies reach 512 MiB and 300 would make 2400 MiB. The size
    // limit must stop the expansion before such text is built up or handed to the segment store,
    // whose line limit would give another message.
    proj.write("big.inc", std::string(8 << 20, '*') + "\n");
    std::string bigIncludes;
    for (int k = 0; k < 300; ++k)
        bigIncludes += ".INC BIG.INC\n";
    // The name F5.INC follows from expanding level by level: F0 to F4 account for 1 + 10 + 100 +
    // 1000 + 10000 = 11111 inclusions, so number 100000 falls among the F5 files. Going down each
    // branch first would end at another file. SELF.INC adds one inclusion per level, so it meets
    // the depth limit long before the other two.
    struct Case {
        std::string statements;
        const char* message;
    } cases[] = {
        {".INC F0.INC\n", "Error, more than 100000 files or sections included; the last was the file F5.INC\r"},
        {".LIB FAN.LIB S0\n", "Error, more than 100000 files or sections included; the last was the file FAN.LIB\r"},
        {".INC SELF.INC\n", "Include files nested too deeply\r"},
        {bigIncludes,
         "Error, the netlist with its included files is larger than 512 MiB; the limit was met at the file BIG.INC\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        proj.write("h.cir", "T\nR1 1 0 1K\n" + c.statements + ".END\n");
        // Errors are not cleared between these cases, so the exact comparison below also requires
        // that each run starts with an empty error text.
        EXPECT_EQ(RunIncludePass(proj.run(), "h.cir", "h.ckt"), 1);
        EXPECT_EQ(PassErrorCode(proj.run()), 1);
        EXPECT_EQ(proj.run().errors.text, c.message);
    }

    // Large enough that counting the whole file for each section would pass
    // the limit on the expanded text.
    std::string corners = "*" + std::string(2 << 20, ' ') + "\n";
    std::string deck = "T\nV1 1 0 1\n";
    for (int k = 0; k < 300; ++k) {
        corners +=
            ".lib c" + std::to_string(k) + "\n.param p" + std::to_string(k) + "=" + std::to_string(k) + "\n.endl\n";
        deck += ".lib corners.lib c" + std::to_string(k) + "\n";
    }
    proj.write("corners.lib", corners);
    proj.write("c.cir", deck + "R1 1 0 {P299}\n.op\n.end\n");
    ASSERT_EQ(RunIncludePass(proj.run(), "c.cir", "c.ckt"), 0) << proj.run().errors.text;
    const std::string prepared = proj.read("c.ckt");
    // First, middle and last section are sampled to show that reusing the library text does not
    // return the same section again.
    for (const char* line : {".PARAM P0=0\n", ".PARAM P150=150\n", ".PARAM P299=299\n"})
        EXPECT_NE(prepared.find(line), std::string::npos) << line;
}

TEST(IncludePass, FixtureProjectGivesTheGoldenNetlist)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    copyFixture(proj, "include");
    EXPECT_EQ(RunIncludePass(proj.run(), "amp.cir", "amp.ckt"), 0) << proj.run().errors.text;
    EXPECT_EQ(PassErrorCode(proj.run()), 0);
    EXPECT_TRUE(boxes.shown.empty());
    // The comparison is exact, including blanks, line ends and order, so an intended change of the
    // output needs a new golden file.
    std::string golden = preptest::readFile(fs::path(KORVALEN_TEST_DATA) / "include" / "amp.ckt.golden");
    EXPECT_EQ(proj.read("amp.ckt"), golden);
    EXPECT_EQ(proj.read("korvalen.err"), "0");
    ASSERT_TRUE(preptest::haveNgspice()) << "ngspice is not installed; tools/install-deps.sh installs it";
    std::string log;
    EXPECT_EQ(preptest::runNgspice(proj.project() / "amp.ckt", log), 0) << log;
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
}

TEST(IncludePass, ResolutionRules)
{
    // The model name has no fixed position: a fifth node moves it for Q, and an M line has three,
    // four or more nodes with values before or after the name. NB with L=2U must bring both bins,
    // although the length fits NB.2 alone, while NB.1 written out must not bring NB.2. With
    // present set to false the text must be absent from the output.
    struct Case {
        const char* name;
        const char* netlist;
        const char* expected; // a line the output must hold
        bool present;
    } cases[] = {
        {"numeric resistor needs no model", "T\nR1 1 0 1K\nR2 1 0 {RV}\nR3 1 0 1K TOL=5%\n.END\n", "R1 1 0 1K", true},
        {"resistor model as 5th token", "T\n*INCLUDE DIODES.LIB\nR1 1 0 1K DUNUSED\n.END\n", ".MODEL DUNUSED D (IS=1N)",
         true},
        {"substrate node: 6th token", "T\n*INCLUDE DIODES.LIB\nQ1 1 2 0 0 Q2N3904\n.END\n", ".MODEL Q2N3904 NPN", true},
        {"AREA after the 5th token", "T\n*INCLUDE DIODES.LIB\nQ1 1 2 0 Q2N3904 AREA=2\n.END\n", ".MODEL Q2N3904 NPN",
         true},
        {"control block is not looked at", "T\n.CONTROL\nD1 1 0 NOWHERE\n.ENDC\n.END\n", "D1 1 0 NOWHERE", true},
        {"unused library entries are not copied", "T\n*INCLUDE DIODES.LIB\nD1 1 0 D1N4148\n.END\n", "DUNUSED", false},
        {"every bin of a binned library model", "T\n*INCLUDE DIODES.LIB\nM1 1 2 0 0 NB L=2U\n.END\n",
         ".MODEL NB.1 NMOS (LEVEL=8 LMIN=0.1U LMAX=1U)\n.MODEL NB.2 NMOS (LEVEL=8 LMIN=1U LMAX=10U)\n", true},
        {"bins in the netlist answer to their base name",
         "T\n.MODEL NL.1 NMOS\n.MODEL NL.2 NMOS\nM1 1 2 0 0 NL\n.END\n", "M1 1 2 0 0 NL", true},
        {"three-terminal VDMOS", "T\n*INCLUDE DIODES.LIB\nM1 1 2 0 VD1 M=2\n.END\n", ".MODEL VD1 VDMOS", true},
        {"VDMOS with thermal nodes", "T\n*INCLUDE DIODES.LIB\nM1 1 2 0 TJ TC VD1 THERMAL\n.END\n", ".MODEL VD1 VDMOS",
         true},
        {"four-terminal MOSFET", "T\n*INCLUDE DIODES.LIB\nM1 1 2 0 0 NB.1 L=1U W=1U OFF\n.END\n", ".MODEL NB.2", false},
        {"numeric nodes, then the model", "T\n*INCLUDE DIODES.LIB\nM1 1 2 0 5 6 VD1 THERMAL\n.END\n", ".MODEL VD1",
         true},
        {"numbers after the model", "T\n*INCLUDE DIODES.LIB\nM1 D G S B VD1 10U 2U\n.END\n", ".MODEL VD1", true},
        {"bare subcircuit parameters", "T\n.SUBCKT F 1 2 R=1\n.ENDS\nX1 1 2 F R = 2 C=3\n.END\n", "X1 1 2 F R = 2",
         true},
        {"blanks around a MOSFET's =", "T\n*INCLUDE DIODES.LIB\nM1 2 1 0 0 NB W = 10U L=1U\n.END\n", ".MODEL NB.1 NMOS",
         true},
        {"blanks around = after a VDMOS and a resistor",
         "T\n*INCLUDE DIODES.LIB\nM1 1 2 0 VD1 M = 2\nR1 1 0 1K TC1 = 0.01\n.END\n", ".MODEL VD1 VDMOS", true},
        {"values in single quotes", "T\nR1 1 0 'RR*2'\nR2 1 0 'RR * 3'\nC1 1 0 'CV/2'\n.END\n", "R2 1 0 'RR * 3'",
         true},
        {"a comment that names the control block",
         "t\n* send parameters to the .control section\nrmem 1 0 r={v(x)}\n.control\nop\n.endc\n.end\n",
         "RMEM 1 0 R={V(X)}", true},
    };
    for (const auto& c : cases) {
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        copyFixture(proj, "include");
        proj.write("t.cir", c.netlist);
        // Where the expected line is already in the netlist, this result is the real check: taking
        // {RV} or TOL=5% for a model name would end the pass as unresolved.
        EXPECT_EQ(RunIncludePass(proj.run(), "t.cir", "t.ckt"), 0) << c.name << ": " << proj.run().errors.text;
        std::string out = proj.read("t.ckt");
        EXPECT_EQ(out.find(c.expected) != std::string::npos, c.present) << c.name << "\n" << out;
    }
}

TEST(IncludePass, Failures)
{
    // NCH.X does not answer to NCH, whereas NL.1 answers to NL in ResolutionRules: only a number
    // after the dot makes a bin. An M line that runs out, or reaches a parameter such as L=1U,
    // before a model name gives code 20 instead of an unresolved model. The last deck fails
    // although B is defined inside A.
    struct Case {
        const char* netlist;
        int code;
        const char* text;
    } cases[] = {
        {"T\nD1 1 0 NOMODEL\n.END\n", 1, "Error, can't find model ***NOMODEL***\r\rAborted for unresolved models\r"},
        {"T\nX1 1 0 NOSUB\n.END\n", 1, "Error, can't find subckt ***NOSUB***\r\rAborted for unresolved subcircuits\r"},
        {"T\n.CONTROL\nOP\n.END\n", 3, ".ENDC must follow .CONTROL"},
        {"T\nM1 2 1 0 0 NX W = 10U\n.END\n", 1, "Error, can't find model ***NX***\r\rAborted for unresolved models\r"},
        {"T\nM1 1 2 3\n.END\n", 20, "Fatal error, missing parameter(s) in:\rM1 1 2 3\r"},
        {"T\nM1 1 2 3 L=1U\n.END\n", 20, "Fatal error, missing parameter(s) in:\rM1 1 2 3 L=1U\r"},
        {"T\n.MODEL NCH.X NMOS\nM1 1 2 0 0 NCH\n.END\n", 1,
         "Error, can't find model ***NCH***\r\rAborted for unresolved models\r"},
        {"T\nX1 1 0 NOSUB R = 1 C=2\n.END\n", 1,
         "Error, can't find subckt ***NOSUB***\r\rAborted for unresolved subcircuits\r"},
        {"T\n.SUBCKT A 1 2\nX1 1 2 B\n.SUBCKT B 1 2\n.ENDS\n.ENDS\nX9 1 2 B\n.END\n", 1,
         "Error, can't find subckt ***B***\r\rAborted for unresolved subcircuits\r"},
    };
    for (const auto& c : cases) {
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        copyFixture(proj, "include");
        proj.write("f.cir", c.netlist);
        EXPECT_EQ(RunIncludePass(proj.run(), "f.cir", "f.ckt"), 1) << c.netlist;
        EXPECT_EQ(PassErrorCode(proj.run()), c.code) << c.netlist;
        EXPECT_EQ(proj.run().errors.text, c.text) << c.netlist;
        // This must stop the test when nothing was recorded, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back().text, c.text);
        EXPECT_EQ(boxes.shown.back().caption, "Marriks Error Message");
    }
    // With the optimiser option a missing model does not stop the run.
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    copyFixture(proj, "include");
    proj.write("o.cir", "T\nD1 1 0 NOMODEL\n.END\n");
    // The same netlist gives code 1 without the option, as the first case above shows.
    EXPECT_EQ(RunIncludePass(proj.run(), "o.cir", "o.ckt", IncludeOptions{true}), 0);
}

TEST(IncludePass, SweepNamesComeFromTheSweepLine)
{
    ScratchProject proj;
    copyFixture(proj, "include");
    // The names are the words before and after the three sweep values. RVAL also stands where a
    // resistor's model name may stand, and the pass must still succeed without a model of that
    // name.
    proj.write("s.cir", "T\n.SWEEP RVAL 1K 10K 1K CVAL\nR1 1 0 1K RVAL\nC1 1 0 CVAL\n.END\n");
    // The old values show that the pass overwrites both names; the second run likewise starts with
    // those of the first.
    SweptNames found{"STALE", "STALE"};
    EXPECT_EQ(RunIncludePass(proj.run(), "s.cir", "s.ckt", {}, &found), 0) << proj.run().errors.text;
    EXPECT_EQ(found[0], "RVAL");
    EXPECT_EQ(found[1], "CVAL");
    // A netlist without the line leaves none.
    proj.write("n.cir", "T\nR1 1 0 1K\n.END\n");
    EXPECT_EQ(RunIncludePass(proj.run(), "n.cir", "n.ckt", {}, &found), 0) << proj.run().errors.text;
    EXPECT_EQ(found, (SweptNames{"", ""}));
}

TEST(IncludePass, DefineErrorEndsThePassWithTheMarkedNetlist)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    copyFixture(proj, "include");
    proj.write("d.cir", "t\n*define 9v=1\nr1 1 0 9v\n.end\n");
    ::testing::internal::CaptureStdout();
    // The name 9v begins with a digit and the definition is refused, but the output file is still
    // written so that the user can find the mark in it.
    EXPECT_EQ(RunIncludePass(proj.run(), "d.cir", "d.tmp"), 1);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "\nJob aborted, see error message in line 2 of d.tmp\r   T *DEFINE  ***ERROR*** Bad Define ->9V=1 "
                   "R1 1 0 9V .END ");
    EXPECT_EQ(proj.read("d.tmp"), "T\n*DEFINE  ***ERROR*** Bad Define\r->9V=1\nR1 1 0 9V\n.END\n");
    EXPECT_EQ(PassErrorCode(proj.run()), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "**** Define Error ****");
    EXPECT_EQ(boxes.shown[0].caption, "Marriks Error Message");
    // The file holds 0 as after a successful run, so this failure shows in the return value and
    // the run's code, not here.
    EXPECT_EQ(proj.read("korvalen.err"), "0");
}
