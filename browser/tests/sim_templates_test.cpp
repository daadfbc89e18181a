// Simulation script templates: directives taken out on loading, the built
// text (save lines closed past 60 characters, placeholders, Monte Carlo and
// sweep lines), includes in the drawing's folder with their failures, and a
// template netlist written by the netlister.
#include "fake_drawing.h"

#include "browser/netlist/sim_templates.h"
#include "browser/netlist/spice_doc.h"

#include "platform/message_service.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace browser;
using browsertest::AddPart;
using browsertest::Drawing;

namespace {

// A folder of its own for each test, holding the drawing and the scripts.
std::string TemplateTestFolder(const std::string& name)
{
    // The name has to differ between tests, because whatever an earlier run left under it is
    // deleted here; removing a folder that does not exist is no error.
    const std::string folder = testing::TempDir() + "sim_templates_" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void WriteScriptFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps "\r\n" and "\n" exactly as the test spells them on every platform. The
    // unnamed stream closes at the end of the statement, so the file is complete before a template
    // reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// Makes a folder the working folder while it lives.
struct TemplateWorkingFolder {
    // Initialized before the constructor's body runs, so it holds the old folder and not the new
    // one.
    std::filesystem::path before = std::filesystem::current_path();
    explicit TemplateWorkingFolder(const std::string& folder) { std::filesystem::current_path(folder); }
    ~TemplateWorkingFolder() { std::filesystem::current_path(before); }
    // A copy would put the old folder back when it dies, while the first object still needs the
    // new one.
    TemplateWorkingFolder(const TemplateWorkingFolder&) = delete;
    TemplateWorkingFolder& operator=(const TemplateWorkingFolder&) = delete;
};

// A template over a drawing kept in folder, with its script folder there too.
struct TemplateBench {
    Drawing d;
    std::string folder;
    explicit TemplateBench(const std::string& name) : folder(TemplateTestFolder(name))
    {
        // Include names without a leading "." or a backslash are looked up beside this path, which
        // is why the scripts go in the same folder.
        d.fake->path = folder + "/amp.drw";
    }
    // Each call overwrites t.scp, so a script that includes t.scp includes itself. The template is
    // handed a plain pointer to the bench's document; keep the bench alive while the template is
    // in use.
    CSpiceTemplate Make(const std::string& text)
    {
        WriteScriptFile(folder + "/t.scp", text);
        CSpiceTemplate t(d.doc.get(), "t", folder + "/");
        // An ASSERT would not compile here, since it returns nothing from a function that must
        // return a template.
        EXPECT_TRUE(t.Load());
        return t;
    }
};

} // namespace

TEST(SimTemplate, LoadingNotesAndRemovesTheDirectives)
{
    TemplateBench bench("directives");
    struct Case {
        const char* text;
        bool sweep, optimize, tolerance, nosave, vector, noprint;
        const char* left;
    };
    // The second case shows that #setsweep sets its switch yet stays in the text, while the others
    // are cut out and the blanks and line ends around them remain. The third shows that a
    // directive may stand inside a line, that repeats are removed too, and that the match is
    // case-sensitive: #NOSAVE stays as plain text and sets nothing.
    for (const Case& c : {
             Case{"run\r\n", false, false, false, false, false, false, "run\r\n"},
             Case{"#setsweep\r\n#optimize #tolerance\r\n#nosave#vector\r\n#noprint\r\nrun\r\n", true, true, true, true,
                  true, true, "#setsweep\r\n \r\n\r\n\r\nrun\r\n"},
             Case{"echo a #vector b #vector\r\n#NOSAVE\r\n", false, false, false, false, true, false,
                  "echo a  b \r\n#NOSAVE\r\n"},
         }) {
        SCOPED_TRACE(c.text);
        CSpiceTemplate t = bench.Make(c.text);
        EXPECT_EQ(t.sweep, c.sweep);
        EXPECT_EQ(t.optimize, c.optimize);
        EXPECT_EQ(t.tolerance, c.tolerance);
        EXPECT_EQ(t.nosave, c.nosave);
        EXPECT_EQ(t.vector, c.vector);
        EXPECT_EQ(t.noprint, c.noprint);
        EXPECT_EQ(t.text, c.left);
    }
}

TEST(SimTemplate, AMissingTemplateSaysSoAndChangesNothing)
{
    platform::ScopedRecordingMessages messages;
    const std::string folder = TemplateTestFolder("missing");
    // The failing path has to work without a document.
    CSpiceTemplate t(nullptr, "absent", folder + "/");
    // A marker set before loading, to prove that a failed load leaves this field alone.
    t.simulationText = "kept";
    EXPECT_FALSE(t.Load());
    // Stops the test here if nothing was shown, since the next lines index the first message.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Failed to open " + folder + "/absent.scp to read the script. \r\n");
    EXPECT_NE(messages.shown[0].style & platform::mb::IconError, 0u);
    EXPECT_EQ(t.text, "");
    EXPECT_EQ(t.simulationText, "kept");
    EXPECT_FALSE(t.vector);
    // A folder of that name is not a template either.
    std::filesystem::create_directories(folder + "/dir.scp");
    // On Linux a folder can be opened for reading and fail only when read, so a successful open
    // alone would not prove that there is a script. The count of two below means one more message
    // for this template.
    CSpiceTemplate dir(nullptr, "dir", folder + "/");
    EXPECT_FALSE(dir.Load());
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST(SimTemplate, BuiltTextIsTheGoldenText)
{
    TemplateBench bench("golden");
    bench.d.doc->monteLots = 2;
    bench.d.doc->monteCases = 5;
    bench.d.doc->monteDistribution = 1;
    bench.d.doc->monteSeed = 7;
    CSpiceTemplate t = bench.Make("#vector\r\n* measure\r\n#setmonte#simulation\r\n#mprint#m1print#setsweep\r\n");
    // The names go in with leading blanks and capitals and come out trimmed and lower-cased. A
    // name counts with its following space, the word save does not: eight names make 56, the ninth
    // makes 63 and closes the line, so node10 starts the next one.
    for (int i = 1; i <= 10; ++i)
        t.AddSaveVector(i < 10 ? "  NODE_" + std::to_string(i) : "node10");
    // Equals node_3 once lower-cased, so it must not appear a second time in the save lines.
    t.AddSaveVector("Node_3");
    t.simulationText = ".tran 1n 1u\r\n";
    t.SetPrintText("echo Test 1 Trise\r\nlet x = 1\r\nPRINT rise\r\n+ more");
    // The short form is lower-cased, drops the let line and keeps the echo line, the print line
    // and the "+" line that continues it. A "\n" is added after the last line, which had none.
    EXPECT_EQ(t.shortPrintText, "echo test 1 trise\r\nprint rise\r\n+ more\n");
    // Ten names of six characters: the ninth takes the first line past 60.
    EXPECT_EQ(t.Build(), "save node_1 node_2 node_3 node_4 node_5 node_6 node_7 node_8 node_9 \r\n"
                         "save node10 \r\n"
                         "\r\n* measure\r\n"
                         "set maxlots = 2\r\nset maxcases = 5\r\nset distribution = uniform\r\nset seed = 7\r\n"
                         ".tran 1n 1u\r\n\r\n"
                         "echo Test 1 Trise\r\nlet x = 1\r\nPRINT rise\r\n+ more"
                         "echo test 1 trise\r\nprint rise\r\n+ more\n#setsweep\r\n");
}

TEST(SimTemplate, EmptyTextsAndSaveListsAndOtherDistributions)
{
    TemplateBench bench("empty");
    struct Case {
        const char* text;
        std::vector<std::string> saved;
        int distribution;
        const char* built;
    };
    // An empty #mprint, #m1print or #simulation leaves one space, an empty save list leaves
    // nothing, and names are not written without #vector. In the third case six names of nine
    // letters with their spaces make 60, so x still fits; that makes 62, and y goes to a new line.
    for (const Case& c : {
             Case{"#vector#mprint|#m1print|#simulation", {}, 0, " | | "},
             Case{"#mprint", {"v(a)"}, 0, " "},
             // A line of exactly 60 characters stays open for one more name.
             Case{"#vector",
                  {"abcdefgh1", "abcdefgh2", "abcdefgh3", "abcdefgh4", "abcdefgh5", "abcdefgh6", "x", "y"},
                  0,
                  "save abcdefgh1 abcdefgh2 abcdefgh3 abcdefgh4 abcdefgh5 abcdefgh6 x \r\nsave y \r\n"},
             Case{"#vector#setmonte",
                  {"v(a)"},
                  3,
                  "save v(a) \r\nset maxlots = 1\r\nset maxcases = 30\r\nset distribution = set seed = 1234\r\n"},
             Case{"#setmonte",
                  {},
                  2,
                  "set maxlots = 1\r\nset maxcases = 30\r\nset distribution = binary\r\nset seed = "
                  "1234\r\n"},
         }) {
        SCOPED_TRACE(c.text);
        // The lots, cases and seed are left as a new drawing has them, which is where 1, 30 and
        // 1234 in the expected texts come from.
        bench.d.doc->monteDistribution = c.distribution;
        CSpiceTemplate t = bench.Make(c.text);
        for (const std::string& name : c.saved)
            t.AddSaveVector(name);
        EXPECT_EQ(t.Build(), c.built);
    }
}

TEST(SimTemplate, SweepLineTakesTheOuterLoopFirst)
{
    TemplateBench bench("sweep");
    // Four entries describe a loop, in the order start, stop, step, name. The first four are the
    // inner loop VB, the next four the outer loop VA; the sweep line puts the name first and the
    // outer loop before the inner.
    bench.d.doc->runVars = {"1", "2", "0.5", "VB", "10", "20", "1", "VA", "", "", "", "", "", "", ""};
    CSpiceTemplate t = bench.Make("#setsweep\r\n");
    EXPECT_EQ(t.GetSweepLine(), ".sweep VA 10 20 1 VB 1 2 0.5\r\n");
}

TEST(SimTemplate, IncludesExpandInTheDrawingsFolder)
{
    platform::ScopedRecordingMessages messages;
    TemplateBench bench("includes");
    const std::string& f = bench.folder;
    // The blanks and the empty line around this text are trimmed and one "\r\n" is put after it.
    // Its #mprint must come out unreplaced, as placeholders in included text are not filled in.
    WriteScriptFile(f + "/part.inc", "  echo part #mprint \r\n\r\n");
    WriteScriptFile(f + "/outer.inc", "echo outer\r\n#include part.inc\r\n");
    // A full path, which would not open if the drawing's folder were put in front of it.
    const std::string stored = platform::toStoredPath(f + "/part.inc");
    struct Case {
        std::string text;
        std::string built;
    };
    // The "\n" of the include line survives after the included text, hence "\r\n\n" in the
    // results. Nested files still end with a single "\r\n", not one per level.
    for (const Case& c : {
             Case{"a\r\n#include part.inc\r\nb", "a\r\necho part #mprint\r\n\nb"},
             // On the last line, without a line end.
             Case{"a\r\n#include   part.inc  ", "a\r\necho part #mprint\r\n"},
             // In the middle of a line; nested.
             Case{"x #include outer.inc\nz", "x echo outer\r\necho part #mprint\r\n\nz"},
             // A name with a backslash is opened as it is written.
             Case{"#include " + stored + "\r\n", "echo part #mprint\r\n\n"},
             Case{"#include none.inc\r\n", "Error reading " + f + "/none.inc\r\n\n"},
             Case{"#include\r\n", "Error reading " + f + "/\r\n\n"},
         }) {
        SCOPED_TRACE(c.text);
        CSpiceTemplate t = bench.Make(c.text);
        EXPECT_EQ(t.Build(), c.built);
    }
    // Files that cannot be read leave an error line in the script but show no message, unlike the
    // cycles and limits tested below.
    EXPECT_TRUE(messages.shown.empty());
}

TEST(SimTemplate, IncludeCyclesAndDeepChainsEndWithAMessage)
{
    platform::ScopedRecordingMessages messages;
    TemplateBench bench("cycles");
    const std::string& f = bench.folder;
    WriteScriptFile(f + "/self.inc", "echo self\n#include self.inc\n");
    WriteScriptFile(f + "/a.inc", "echo a\n#include b.inc\n");
    WriteScriptFile(f + "/b.inc", "echo b\n#include ./a.inc\n");
    // Names beginning with "." are opened from the working folder.
    const TemplateWorkingFolder working(f);
    // The chain is longer than the limit, so the limit ends it and not a missing file: d0 is one
    // deep, d15 is sixteen deep, and d16 is refused.
    for (int i = 0; i < 40; ++i)
        WriteScriptFile(f + "/d" + std::to_string(i) + ".inc", "#include d" + std::to_string(i + 1) + ".inc");
    struct Case {
        std::string text;
        std::string built;
        std::string message;
    };
    for (const Case& c : {
             Case{"#include self.inc\n", "echo self\nError: " + f + "/self.inc includes itself\r\n\n",
                  "Error: " + f + "/self.inc includes itself"},
             Case{"#include a.inc\n", "echo a\necho b\nError: ./a.inc includes itself\r\n\n",
                  "Error: ./a.inc includes itself"},
             Case{"1\n#include t.scp\n", "1\nError: " + f + "/t.scp includes itself\r\n\n",
                  "Error: " + f + "/t.scp includes itself"},
             Case{"#include d0.inc", "Error: " + f + "/d16.inc is included more than 16 files deep\r\n",
                  "Error: " + f + "/d16.inc is included more than 16 files deep"},
         }) {
        SCOPED_TRACE(c.text);
        // The recorder outlives the cases, so it is emptied for the count of one below to hold in
        // each.
        messages.clear();
        CSpiceTemplate t = bench.Make(c.text);
        EXPECT_EQ(t.Build(), c.built);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.message);
    }
}

// How many times text holds part.
std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // Moves on by the whole length of part, so overlapping finds are not counted. The part must
    // not be empty, or the position would stand still and the loop would not end.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST(SimTemplate, IncludesThatFanOutStopAtTheirLimits)
{
    platform::ScopedRecordingMessages messages;
    TemplateBench bench("fanout");
    const std::string& f = bench.folder;
    auto includes = [](const std::string& name, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += "#include " + name + "\r\n";
        return text;
    };
    // Ten includes on each of eight levels: 10^8 inclusions unless bounded.
    // Its first 1000 files, in the order they are read, hold 895 leaves.
    for (int level = 0; level < 8; ++level)
        WriteScriptFile(f + "/f" + std::to_string(level) + ".inc",
                        includes("f" + std::to_string(level + 1) + ".inc", 10));
    // The 895 leaves need 90 copies of f7, nine of f6 and one of each of the six files above, f0
    // to f5: 895 + 90 + 9 + 6 = 1000.
    WriteScriptFile(f + "/f8.inc", "echo leaf\r\n");
    // One wide file, five middle ones of 200 leaves each: the 1001st
    // inclusion is the 195th leaf of the fifth middle file.
    WriteScriptFile(f + "/wide.inc", includes("mid.inc", 10));
    // The wide file, four middle files with their 200 leaves, the fifth middle file and 194 leaves
    // make 1 + 804 + 1 + 194 = 1000.
    WriteScriptFile(f + "/mid.inc", includes("leaf.inc", 200));
    WriteScriptFile(f + "/leaf.inc", "echo leaf\r\n");
    // Include lines that fail count too.
    WriteScriptFile(f + "/missing.inc", includes("none.inc", 1500));
    // A file of 3 MiB: the sixth copy takes the script past 16 MiB.
    WriteScriptFile(f + "/big.inc", std::string(3u << 20, '*'));
    const std::string afterFiles = "; the rest of the script is left out";
    struct Case {
        std::string text;
        std::string lastLine;
        std::size_t leaves;
    };
    for (const Case& c : {
             Case{"#include f0.inc\r\necho after\r\n",
                  "Error: " + f + "/f8.inc is included after 1000 includes" + afterFiles, 895},
             Case{"#include wide.inc\r\necho after\r\n",
                  "Error: " + f + "/leaf.inc is included after 1000 includes" + afterFiles, 4 * 200 + 194},
             Case{"#include missing.inc\r\n", "Error: " + f + "/none.inc is included after 1000 includes" + afterFiles,
                  0},
             Case{includes("big.inc", 7) + "echo after\r\n",
                  "Error: " + f + "/big.inc takes the script past 16777216 bytes" + afterFiles, 0},
         }) {
        // Shortened, as the texts of repeated includes are long.
        SCOPED_TRACE(c.text.substr(0, 40));
        messages.clear();
        CSpiceTemplate t = bench.Make(c.text);
        const std::string built = t.Build();
        const std::string ending = c.lastLine + "\r\n";
        // The sizes are unsigned: with a shorter text the subtraction below would wrap around and
        // substr would throw.
        ASSERT_GE(built.size(), ending.size());
        // The error line being the very end also proves that "echo after" was left out.
        EXPECT_EQ(built.substr(built.size() - ending.size()), ending);
        EXPECT_EQ(Occurrences(built, "echo leaf"), c.leaves);
        // The closing error line may go over the limit, but nothing else may.
        EXPECT_LE(built.size(), CSpiceTemplate::kMaxExpandedBytes + ending.size());
        // One message, however many levels of includes were still open when the limit was met.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.lastLine);
    }
}

TEST(SimTemplate, SaveVectorsAreLowerCasedOnce)
{
    CSpiceTemplate t;
    // Leading blanks and tabs are trimmed and the empty name is ignored. A trailing space is kept,
    // so the last name counts as different from v(out).
    for (const char* name : {" V(Out)", "v(out)", "\t@R1[I]", "", "v(out) "})
        t.AddSaveVector(name);
    EXPECT_EQ(t.saveList, (std::vector<std::string>{"v(out)", "@r1[i]", "v(out) "}));
}

TEST(SimTemplate, TheNetlisterWritesATemplateRun)
{
    // Declared before the drawing that uses it, so that it is destroyed after it.
    CBrowserApp app;
    Drawing d(app);
    const std::string folder = TemplateTestFolder("netlister");
    app.templateFolder = folder + "/";
    // #setsweep and #tolerance are there so that the two switches checked at the end have been
    // turned on during the run.
    WriteScriptFile(folder + "/run.scp", "#setsweep\r\n#vector\r\n#tolerance\r\n#simulation\r\nrun\r\n");
    d.fake->analyses["TRAN"] = ".TRAN 1u 1m";
    AddPart(d, "R", "1k", {"a", "0"});
    d.doc->runVars = {"1", "2", "0.5", "VB", "10", "20", "1", "VA", "", "", "", "", "", "", ""};
    d.doc->useControlBlock = 1;
    d.doc->runMode = 4;
    d.doc->simulationTemplateName = "run";
    d.doc->SelectConfig(0);
    const std::string netlist = d.doc->BuildNetlist(0, {}, 0, nullptr, false);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // netlist begins with the sweep line.
    EXPECT_EQ(netlist.rfind(".sweep VA 10 20 1 VB 1 2 0.5\r\n", 0), 0u) << netlist;
    EXPECT_NE(netlist.find(".control\r\n"), std::string::npos) << netlist;
    // The lines of #vector and #tolerance are left empty, and #simulation leaves the single space
    // of an empty text. The script's own #setsweep stays, although the sweep line itself stands at
    // the head of the netlist.
    EXPECT_NE(netlist.find("#setsweep\r\n\r\n\r\n \r\nrun\r\n.endc\r\n"), std::string::npos) << netlist;
    // The template's switches last for the one netlist.
    EXPECT_EQ(d.doc->templateTolerance, 0);
    EXPECT_EQ(d.doc->templateSweep, 0);
}
