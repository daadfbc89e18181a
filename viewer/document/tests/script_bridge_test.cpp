// Script runs of a document: line splitting and re-spacing, the stops on
// errors, open blocks, the queued script, the refresh check and aborts.
#include "viewer/document/tests/script_document.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace graphdoc::testing {
namespace {

// The lookup goes through the interpreter's active context, so the document's own context is made
// active first. Names have to be passed in lower case, because a run lower-cases its lines: a
// script's Queued is found as queued.
bool defined(ScriptDocuments& s, const char* name, std::size_t i = 0)
{
    script::ActiveScriptContext own(s.doc(i).Bridge()->Context());
    return script::vec_get(name) != nullptr;
}

TEST(ScriptBridge, AssignmentsAreRespaced)
{
    struct Case {
        const char* line;
        const char* spaced;
    };
    // A sign inside a number's exponent stays attached, so 1e-3 is left whole, while the minus in
    // x-e is an operator and gets its spaces. Two-character operators such as >= and != stay
    // together, and an operator at the start gets no space before it. The last three lines, opened
    // by *, ; and printtext, come back unchanged.
    const Case cases[] = {
        {"let a=b+c", "let a = b + c"},
        {"let a = b", "let a = b"},
        {"let x=1e-3*y", "let x = 1e-3 * y"},
        {"let x=2.5e+10/y", "let x = 2.5e+10 / y"},
        {"let e=x-e", "let e = x - e"},
        {"let y=-x", "let y = - x"},
        {"if a>=b", "if a >= b"},
        {"let n=a!=b", "let n = a != b"},
        {"let v=a<b|c&d", "let v = a < b | c & d"},
        {"let z=x^2%3", "let z = x ^ 2 % 3"},
        {"=a", "= a"},
        {"* a=b", "* a=b"},
        {";a=b", ";a=b"},
        {"printtext a=b", "printtext a=b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CScriptBridge::RespaceOperators(c.line), c.spaced) << c.line;
}

TEST(ScriptBridge, OutputLinesEndInCrLf)
{
    // A line feed that already follows a carriage return is not given a second one, and text
    // without a line end does not gain one.
    EXPECT_EQ(WithCrLf("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(WithCrLf("\n"), "\r\n");
    EXPECT_EQ(WithCrLf("none"), "none");
}

TEST(ScriptBridge, AnEmptyTextRunsNothingAndKeepsTheFolder)
{
    const std::filesystem::path before = std::filesystem::current_path();
    testsupport::TemporaryHive hive;
    RecordingViewerShell shell;
    ViewerProgram program(&shell, std::filesystem::temp_directory_path().string());
    CTrovaDoc doc(program);
    ASSERT_TRUE(doc.OnNewDocument());
    // The flag starts true, so the false checked below must have been written by Execute.
    bool refresh = true;
    EXPECT_EQ(doc.Bridge()->Execute("", &refresh), 0);
    EXPECT_FALSE(refresh);
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_EQ(doc.Bridge()->RunDepth(), 0);
}

TEST(ScriptBridge, LinesEndAtCrLfAndAtLoneLineFeeds)
{
    ScriptDocuments s;
    // The text mixes all three separators and leaves the last line without an end; d is defined
    // only if the lone carriage return separates lines too.
    EXPECT_EQ(s.run("let a = 1\r\nlet b = 2\nlet c = 3\rlet d = 4"), 0);
    for (const char* name : {"a", "b", "c", "d"})
        EXPECT_TRUE(defined(s, name)) << name;
}

TEST(ScriptBridge, OutputSayingErrorStopsTheRunWithABeep)
{
    ScriptDocuments s;
    // The echo itself is a valid command; the word ERROR in what it prints stops the run and makes
    // the result 1.
    EXPECT_EQ(s.run("echo \"ERROR found\"\r\nlet after = 1"), 1);
    EXPECT_EQ(s.shell.beeps, 1);
    EXPECT_FALSE(defined(s, "after"));
    EXPECT_TRUE(s.doc().Bridge()->PendingOutput().empty());
    // The next run starts with the flag clear.
    EXPECT_EQ(s.run("let next = 1"), 0);
    EXPECT_TRUE(defined(s, "next"));
}

TEST(ScriptBridge, AnErrorMessageStopsTheRunWithoutABeep)
{
    ScriptDocuments s;
    // The result is 0 although the second line never ran, so a zero result does not prove that a
    // script reached its end.
    EXPECT_EQ(s.run("print nosuch\r\nlet after = 1"), 0);
    EXPECT_FALSE(defined(s, "after"));
    EXPECT_EQ(s.shell.beeps, 0);
    s.run("let next = 1");
    EXPECT_TRUE(defined(s, "next"));
}

TEST(ScriptBridge, TheOuterRunDiscardsAnOpenBlock)
{
    ScriptDocuments s;
    // The while has no closing line, so the let is held as part of the block and not run. If the
    // block stayed open after the run, the next script's let would be swallowed by it as well.
    s.run("while 1 > 0\r\nlet inside = 1");
    {
        script::ActiveScriptContext own(s.doc().Bridge()->Context());
        EXPECT_EQ(script::control_depth(), 0);
    }
    s.run("let after = 1");
    EXPECT_TRUE(defined(s, "after"));
    EXPECT_FALSE(defined(s, "inside"));
}

TEST(ScriptBridge, TheQueuedScriptRunsAfterTheText)
{
    ScriptDocuments s;
    // The capital in the name shows that a queued script is lower-cased like ordinary text. The
    // queue must be empty afterwards, or the next run would repeat the script.
    s.doc().Bridge()->QueueScript("let Queued = 2");
    EXPECT_EQ(s.run("let first = 1"), 0);
    EXPECT_TRUE(defined(s, "queued"));
    EXPECT_TRUE(s.doc().Bridge()->QueuedScript().empty());
}

TEST(ScriptBridge, RunsQueuesItsFileForTheActiveDocument)
{
    ScriptDocuments s;
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "korvalen_bridge_runs.txt";
    {
        std::FILE* f = std::fopen(file.string().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("let fromfile = 3\n", f);
        std::fclose(f);
    }
    // The file is queued by the first line and run before this call returns, so it can be removed
    // directly afterwards.
    s.run("runs \"" + file.string() + "\"\r\nlet before = 1");
    std::filesystem::remove(file);
    EXPECT_TRUE(defined(s, "before"));
    EXPECT_TRUE(defined(s, "fromfile"));
}

TEST(ScriptBridge, LinesAreLowerCasedButFileNamesAndSourceCommentsKeepTheirCase)
{
    // Which words keep their case depends on the command: load keeps both of its file names, while
    // write keeps only the first argument and lower-cases the vectors after it. A quoted name with
    // spaces counts as one argument, and text after // is left alone.
    const struct {
        const char* given;
        const char* run;
    } cases[] = {
        {"LOAD /tmp/Sim/RC.raw Other.Raw", "load /tmp/Sim/RC.raw Other.Raw"},
        {"  Runs Scripts/Setup.scp", "  runs Scripts/Setup.scp"},
        {"SetSource /tmp/Sim/Run_One/lp.CKT", "setsource /tmp/Sim/Run_One/lp.CKT"},
        {"Write /tmp/Out.txt V(Out) Time", "write /tmp/Out.txt v(out) time"},
        {"Write \"/tmp/My Out.txt\" V(Out)", "write \"/tmp/My Out.txt\" v(out)"},
        {"Let A = \"Keep\" + B", "let a = \"Keep\" + b"},
        {"Tran1.V(Out) = Tran1.V(Out) // /tmp/Sim/RC.out", "tran1.v(out) = tran1.v(out) // /tmp/Sim/RC.out"},
        {"Print V(1)", "print v(1)"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string line = c.given;
        LowerCaseScriptLine(line);
        EXPECT_EQ(line, c.run) << c.given;
    }
}

TEST(ScriptBridge, AFileInAFolderWithCapitalsIsWrittenAndLoadedBack)
{
    ScriptDocuments s;
    // Both the folder and the file have capitals, so on a case-sensitive disk a lower-cased path
    // would miss them.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "Korvalen_Bridge_Case";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "Run.RAW").string();
    EXPECT_EQ(s.run("let t = vector(4)\r\nwrite " + file + " t"), 0) << s.doc().Bridge()->PendingOutput();
    EXPECT_TRUE(std::filesystem::exists(file));
    s.run("load " + file);
    // Leaving out the first letter lets the search match both Error and error.
    EXPECT_EQ(s.doc().Bridge()->PendingOutput().find("rror"), std::string::npos) << s.doc().Bridge()->PendingOutput();
    std::filesystem::remove_all(folder);
}

TEST(ScriptBridge, TheRefreshCheckFollowsTheCommandCategory)
{
    struct Case {
        const char* line;
        std::set<int> hidden;
        bool refresh;
    };
    // A setcursor line needs a refresh only when the cursor it names is shown, with or without
    // parentheses. The homecursors line moves two cursors, so hiding cursor 0 alone still needs
    // the refresh and only hiding 0 and 1 drops it.
    const Case cases[] = {
        {"setcursor 3 1", {}, true},     {"setcursor 3 1", {3}, false},
        {"setcursor(3, 1)", {3}, false}, {"setcursor 2 1", {3}, true},
        {"homecursors", {}, true},       {"homecursors", {0}, true},
        {"homecursors", {0, 1}, false},  {"print 1", {}, false},
        {"let a = 1", {}, true},         {"a = 1", {}, true},
        {"setxlimits 0 1", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptDocuments s;
        s.doc().hidden_cursors = c.hidden;
        EXPECT_EQ(s.doc().Bridge()->NeedsRefresh(c.line), c.refresh);
    }
}

TEST(ScriptBridge, ARunReportsWhetherTheGraphNeedsARefresh)
{
    ScriptDocuments s;
    bool refresh = true;
    s.doc().Bridge()->Execute("print 1\r\necho x", &refresh);
    EXPECT_FALSE(refresh);
    // One line that needs a refresh is enough for the whole run, even after a line that needs
    // none.
    s.doc().Bridge()->Execute("print 1\r\nlet a = 2", &refresh);
    EXPECT_TRUE(refresh);
}

TEST(ScriptBridge, LinesRunOneByOne)
{
    ScriptDocuments s;
    // The empty entry does not stop the run, and b can only be computed if A is lower-cased to
    // match the first line.
    EXPECT_EQ(s.doc().Bridge()->ExecuteLines({"let A = 1", "", "let b=A+1"}), 0);
    EXPECT_TRUE(defined(s, "a"));
    EXPECT_TRUE(defined(s, "b"));
    EXPECT_EQ(s.doc().Bridge()->ExecuteLines({"echo \"ERROR in lines\"", "let after = 1"}), 1);
    EXPECT_FALSE(defined(s, "after"));
    EXPECT_NE(s.shell.output.find("ERROR in lines"), std::string::npos);
}

TEST(ScriptBridge, ClosingTheApplicationAbortsTheRun)
{
    ScriptDocuments s;
    s.shell.quit = true;
    // The shell reports the quit after one message pump, in the middle of the script. The run then
    // has to fail, skip the second line and still bring its depth back to 0.
    s.shell.quit_after_pumps = 1;
    EXPECT_EQ(s.run("let a = 1\r\nlet b = 2"), 1);
    ASSERT_FALSE(s.shell.messages.empty());
    EXPECT_EQ(s.shell.messages.back(), "Script Failure");
    EXPECT_FALSE(defined(s, "b"));
    EXPECT_EQ(s.doc().Bridge()->RunDepth(), 0);
}

} // namespace
} // namespace graphdoc::testing
