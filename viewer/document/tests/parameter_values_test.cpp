// getparval, askvalue and askvalues: the parameter file, the typed answers
// and the interpreter vectors they make, through scripts of a document
// whose shell records the prompts and answers them from queues.
#include "viewer/document/parameter_values.h"

#include "platform/paths.h"
#include "script/script.h"
#include "viewer/document/suite_link.h"
#include "viewer/document/tests/script_document.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace graphdoc::testing {
namespace {

namespace fs = std::filesystem;
using B = IpcBillboard;

// The launcher's layout: title, empty line, banner, circuit line, then the
// parameters; CR LF line ends.
const char* const kParFile = "Parameter listing\r\n\r\n*****************\r\n\r\n***** rc\r\n\r\n"
                             "R1 = 1000\r\nCload = 2.2e-09\r\nrbad = ???\r\nGain = -3.5\r\n";

// A name matches in either letter case, but only as a whole and only after a line break. Reading
// the number stops at the first character that does not fit, so "+2.5e3xyz" gives 2500. No value
// with an empty reason means that the line exists but holds no number; kReasonNotInFile means that
// no line has the name.
TEST(ParameterFile, FindsTheValueOfALineAfterALineBreak)
{
    struct Case {
        const char* file;
        const char* name;
        std::optional<double> value;
        const char* reason;
    };
    const Case cases[] = {
        {kParFile, "r1", 1000.0, ""},
        {kParFile, "CLOAD", 2.2e-9, ""},
        {kParFile, "gain", -3.5, ""},
        {kParFile, "rbad", std::nullopt, ""},            // the launcher could not evaluate it
        {kParFile, "r", std::nullopt, kReasonNotInFile}, // a prefix of another name
        {kParFile, "r2", std::nullopt, kReasonNotInFile},
        {"r1 = 5\r\n", "r1", std::nullopt, kReasonNotInFile}, // first line: no line break before it
        {"x\nr1 = 7", "r1", 7.0, ""},                         // last line without its line end
        {"x\nr1 = +2.5e3xyz", "r1", 2500.0, ""},
        {"x\nr1 = ", "r1", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.name);
        const ParameterLookup found = FindParameterValue(c.file, c.name);
        EXPECT_EQ(found.value, c.value);
        EXPECT_EQ(found.reason, c.reason);
    }
}

// An answer is one number with an optional scale letter, or two in parentheses with a comma
// between them. Blanks around a number are ignored, so "  2.5m " is 2.5 times 0.001, or 0.0025.
// The order of the signs counts too: ")1,(2" has both parentheses and a comma and is still
// refused.
TEST(ParameterAnswers, RealAndComplexTexts)
{
    struct Case {
        const char* text;
        std::optional<std::complex<double>> value;
        bool complex;
    };
    const Case cases[] = {
        {"1k", std::complex<double>(1000, 0), false},
        {"  2.5m ", std::complex<double>(0.0025, 0), false},
        {"(1k,-2)", std::complex<double>(1000, -2), true},
        {"( 1 , 2u )", std::complex<double>(1, 2e-6), true},
        {"abc", std::nullopt, false},
        {"", std::nullopt, false},
        {"(1 2)", std::nullopt, false},
        {"1,2", std::nullopt, false},
        {")1,(2", std::nullopt, false},
        {"(1,x)", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected flag, so the check below passes only if
        // ParseValueAnswer writes it. For a refused text the flag is not checked.
        bool complex = !c.complex;
        EXPECT_EQ(ParseValueAnswer(c.text, &complex), c.value);
        if (c.value) {
            EXPECT_EQ(complex, c.complex);
        }
    }
}

// Gives each test a folder of its own with kParFile in it as rc.par. The members are public
// because the case lambdas of a derived fixture reach them through a reference to that fixture,
// which protected access would not allow.
class ParameterFileRead : public ::testing::Test {
public:
    void SetUp() override
    {
        // mkdtemp writes the folder's real name over the X characters, so it needs a writable
        // string, and dir can be set only after the call.
        std::string tmpl = (fs::temp_directory_path() / "korvalen-par-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a test locks or reads it.
        std::ofstream(dir / "rc.par") << kParFile;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Stored(const std::string& leaf) const { return platform::toStoredPath((dir / leaf).string()); }
    fs::path dir;
};

TEST_F(ParameterFileRead, AFileLockedByAnotherProgramIsReadOnceReleased)
{
    // A flock lock belongs to the open file, not to the process. The lock taken through this
    // descriptor therefore also holds off a second open of the file in the same process, and the
    // test can play both programs.
    const int holder = ::open((dir / "rc.par").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    int waits = 0;
    // The callback runs after a failed attempt. Five attempts fail, the fifth call releases the
    // lock and the sixth attempt reads the file, so waits ends at 5. The upper-case leaf must find
    // the lower-case file on disk.
    const auto text = ReadParameterFile(Stored("RC.PAR"), [&] {
        if (++waits == 5)
            ::flock(holder, LOCK_UN);
    });
    ::close(holder);
    EXPECT_EQ(waits, 5);
    EXPECT_EQ(text, kParFile);
}

TEST_F(ParameterFileRead, GivesUpAfterTwentyAttempts)
{
    struct Case {
        const char* what;
        std::string path;
        bool lock;
    };
    const int holder = ::open((dir / "rc.par").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    fs::create_directory(dir / "folder.par");
    for (const Case& c : {Case{"held", Stored("rc.par"), true}, Case{"missing", Stored("none.par"), false}}) {
        SCOPED_TRACE(c.what);
        int waits = 0;
        EXPECT_EQ(ReadParameterFile(c.path, [&] { ++waits; }), std::nullopt);
        // Nothing waits after the last attempt, so there is one wait fewer than there are
        // attempts. A missing file is retried as often as a locked one.
        EXPECT_EQ(waits, kParameterOpenAttempts - 1);
    }
    ::close(holder);
    EXPECT_EQ(ReadParameterFile(Stored("folder.par")), std::nullopt) << "a folder is no parameter file";
}

// A document linked to a fake launcher's mailbox whose project is the
// test's folder.
class ScriptParameters : public ParameterFileRead {
public:
    void SetUp() override
    {
        // The base goes first because it makes the folder whose path is written into the mailbox.
        // The mailbox is opened and filled before the link opens it.
        ParameterFileRead::SetUp();
        ASSERT_TRUE(launcher.open(block).ok());
        launcher.setText(B::kProjectFolder, platform::toStoredPath(dir.string()) + "\\");
        launcher.setText(B::kCircuitName, "rc");
        ASSERT_TRUE(link.OpenBillboardIfLauncher());
        s.shell.linked_suite = &link;
    }
    // The value of the vector in the document's context (NaN when none).
    std::complex<double> Value(const std::string& name)
    {
        // vec_get takes no context and looks in the active one, so the document's context is made
        // active until this function returns.
        script::ActiveScriptContext own(s.doc().Bridge()->Context());
        const script::ScriptVector* v = script::vec_get(name);
        // A vector of several points counts as none too. NaN equals no number, so a comparison
        // with an expected value fails when the vector is absent; tests that expect no vector ask
        // isnan.
        if (!v || v->length != 1)
            return {std::nan(""), 0};
        return v->cxpart(0);
    }
    const std::string& Output() { return s.doc().Bridge()->PendingOutput(); }

    struct Running : LauncherPresence {
        bool IsLauncherRunning() override { return true; }
    } presence;
    // The process id keeps test programs that run at the same time from sharing a mailbox.
    std::string block = "par-" + std::to_string(::getpid());
    IpcBillboard launcher;
    ScriptDocuments s;
    // Built from presence, the shell and block, so it has to be declared after all three.
    SuiteLink link{presence, s.shell, block};
};

TEST_F(ScriptParameters, GetparvalReadsTheProjectsParameterFile)
{
    s.run("let y = getparval(R1) * 2");
    EXPECT_EQ(Value("y"), std::complex<double>(2000, 0));
    EXPECT_TRUE(s.shell.value_prompts.empty());
    script::ActiveScriptContext own(s.doc().Bridge()->Context());
    // Called directly to look at the vector itself. Its name is in lower case, whatever the
    // spelling in the call or the file.
    const script::ScriptVector* v = CTrovaScriptGetParamValue(s.shell, "CLoad");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->name, "cload");
    EXPECT_EQ(v->flags, script::VEC_REAL | script::VEC_SINGLE_VALUE);
    EXPECT_EQ(v->realpart(0), 2.2e-9);
    EXPECT_EQ(v->plot, script::plot_cur());
    EXPECT_EQ(script::plot_cur()->vectors, v) << "added at the head of the current plot";
}

// Each case is a way for the file to give no value; the prompt is the name, a bar and the reason.
// For rbad the reason is empty because its line was found. Arrangements last for the rest of the
// loop, so the first two rows, which need rc.par, must stand before the row that removes it.
TEST_F(ScriptParameters, WhatTheFileDoesNotGiveIsAskedFor)
{
    struct Case {
        const char* what;
        std::function<void(ScriptParameters&)> arrange;
        const char* parameter;
        const char* prompt;
    };
    const Case cases[] = {
        {"not in the file", [](ScriptParameters&) {}, "r9", "r9|Parameter Not In File"},
        {"not evaluated", [](ScriptParameters&) {}, "rbad", "rbad|"},
        {"no file", [](ScriptParameters& f) { fs::remove(f.dir / "rc.par"); }, "r1", "r1|Can't Open PAR File"},
        {"no project", [](ScriptParameters& f) { f.s.shell.linked_suite = nullptr; }, "r1", "r1|No Defined Project"},
        {"unsafe circuit name", [](ScriptParameters& f) { f.launcher.setText(B::kCircuitName, "..\\rc"); }, "r1",
         "r1|No Defined Project"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange(*this);
        s.shell.value_prompts.clear();
        s.shell.prompt_answers = {" 4.7k "};
        s.run(std::string("let w = getparval(") + c.parameter + ")");
        EXPECT_EQ(s.shell.value_prompts, std::vector<std::string>{c.prompt});
        EXPECT_EQ(Value("w"), std::complex<double>(4700, 0));
    }
}

// The empty list leaves the dialog without an answer, which counts as Cancel; "abc" is an answer
// that is no number. In both cases the let fails and q is not made.
TEST_F(ScriptParameters, ACancelledOrUnreadablePromptMakesTheExpressionFail)
{
    for (const std::vector<std::string>& answers : {std::vector<std::string>{}, std::vector<std::string>{"abc"}}) {
        s.shell.prompt_answers = answers;
        s.run("let q = getparval(r9)");
        EXPECT_TRUE(std::isnan(Value("q").real()));
        EXPECT_NE(Output().find("rror"), std::string::npos) << Output();
    }
}

// Answers are used up in the order of the calls: the pair makes c complex, 2.5 makes r real, and
// "abc" leaves n unmade. The argument's name is the prompt and is not looked up as a vector.
TEST_F(ScriptParameters, AskvalueGivesARealOrComplexVector)
{
    s.shell.prompt_answers = {"(1k,-2)", "2.5", "abc"};
    s.run("let c = askvalue(gain)\r\nlet r = askvalue(offset)");
    EXPECT_EQ(Value("c"), std::complex<double>(1000, -2));
    EXPECT_EQ(Value("r"), std::complex<double>(2.5, 0));
    s.run("let n = askvalue(bad)");
    EXPECT_TRUE(std::isnan(Value("n").real()));
    EXPECT_EQ(s.shell.value_prompts, (std::vector<std::string>{"gain", "offset", "bad"}));
}

TEST_F(ScriptParameters, AskvaluesRunsTheTypedValuesAsAssignments)
{
    s.shell.grid_prompt_answers = {{"3", "4k"}};
    s.run("let t = vector(3)\r\naskvalues a \"First value\" b \"Second value\"");
    // Both values are asked for in one dialog, recorded as the names joined by a bar.
    EXPECT_EQ(s.shell.value_prompts, std::vector<std::string>{"a|b"});
    EXPECT_EQ(Value("a"), std::complex<double>(3, 0)) << Output();
    EXPECT_EQ(Value("b"), std::complex<double>(4000, 0));

    // The only grid answer was used up above, so this dialog counts as cancelled.
    s.run("askvalues d \"Cancelled\"");
    EXPECT_NE(Output().find("Error: Input not provided for 'askvalues'."), std::string::npos) << Output();
}

// The result is script text with one assignment on each line. A line break inside an answer
// becomes a blank, so two names give exactly two lines whatever is typed. With no names there is
// nothing to ask and no text.
TEST(ParameterPrompts, EachAnswerStaysOneAssignment)
{
    RecordingViewerShell shell;
    shell.grid_prompt_answers = {{"1\nlet evil = 1", "2"}};
    const auto lines = CTrovaScriptAskValues(shell, {{"a", "A"}, {"b", "B"}});
    EXPECT_EQ(lines, "a = 1 let evil = 1\nb = 2\n");
    EXPECT_EQ(CTrovaScriptAskValues(shell, {}), std::nullopt);
}

} // namespace
} // namespace graphdoc::testing
