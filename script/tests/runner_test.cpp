// trova_script as a program: Ctrl-C stops an endless script with a message
// and exit status 130, deep nesting ends in its message, a hostile raw file
// loads without a crash, the exit status says whether a statement failed, a
// write of a missing vector writes nothing, print of vectors of different
// lengths, the cursor commands without a graph, the measurements of every
// loaded plot and the help page's differences from ngspice.
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/memory_ceiling.h"
#include "script/tests/test_support.h"
#include "testsupport/event_wait.h"

namespace {

using script_test::read_file;

namespace fs = std::filesystem;

class Runner : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("script_runner_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(dir);
    }

    // Starts trova_script on a script text; its output and errors go to files.
    void start(const std::string& script)
    {
        const fs::path path = dir / "script.txt";
        std::ofstream(path, std::ios::binary) << script;
        spawn(path.string());
    }

    void spawn(const std::string& script_path)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string program = std::string(KORVALEN_BIN_DIR) + "/trova_script";
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(script_path.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // Waits for the program to end; its wait status. False when it has not
    // ended by the tests' ceiling for an event.
    bool finished(int& status)
    {
        if (!korvalen::test::WaitForEvent([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }))
            return false;
        pid = -1;
        return true;
    }

    // Runs a script to its end; its exit status, or -1.
    int run_to_end(const std::string& script)
    {
        start(script);
        int status = 0;
        if (!finished(status) || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    std::string out() const { return read_file(dir / "out.txt"); }
    std::string err() const { return read_file(dir / "err.txt"); }

    fs::path dir;
    pid_t pid = -1;
};

TEST_F(Runner, CtrlCStopsAnEndlessScript)
{
    start("echo started\nwhile 1\nend\necho never\n");
    // The loop runs once the first line is out.
    ASSERT_TRUE(korvalen::test::WaitForEvent([&] { return out().find("started") != std::string::npos; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    int status = 0;
    ASSERT_TRUE(finished(status)) << "Ctrl-C did not stop the script";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(out().find("Error: the script was interrupted; the rest of it was not run.\n"), std::string::npos)
        << out();
    EXPECT_EQ(out().find("never"), std::string::npos);
    EXPECT_NE(err().find("trova_script: interrupted (Ctrl-C); the script "), std::string::npos) << err();
}

TEST_F(Runner, DeepNestingEndsWithItsMessage)
{
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += "if 1\n";
    text += "echo deepest\n";
    for (int i = 0; i < 40000; ++i)
        text += "end\n";
    start(text);
    int status = 0;
    ASSERT_TRUE(finished(status));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(out().find("Error: blocks are nested more than 1000 deep; the script is stopped.\n"), std::string::npos);
    EXPECT_EQ(out().find("deepest"), std::string::npos);
}

TEST_F(Runner, RawFileCutBeforeItsValuesLoads)
{
    start("load " + std::string(KORVALEN_TEST_DATA) +
          "/rawfile_regressions/cut_before_values_ascii.raw\nprint all\nlet n = length(time) + 1\nprint n\n");
    int status = 0;
    ASSERT_TRUE(finished(status));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_NE(out().find("its vectors hold none."), std::string::npos) << out();
}

TEST_F(Runner, MissingScriptIsNamed)
{
    const std::string missing = (dir / "no" / "such.txt").string();
    spawn(missing);
    int status = 0;
    ASSERT_TRUE(finished(status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(err(), "trova_script: cannot read " + missing + ": the file or its folder does not exist.\n");
}

TEST_F(Runner, HelpIsPrintedAndAnswered)
{
    for (const char* word : {"--help", "-h"}) {
        spawn(word);
        int status = 0;
        ASSERT_TRUE(finished(status)) << word;
        ASSERT_TRUE(WIFEXITED(status)) << word;
        EXPECT_EQ(WEXITSTATUS(status), 0) << word;
        EXPECT_EQ(out().rfind("usage: trova_script <script file>\n", 0), 0u) << word << ": " << out();
        EXPECT_EQ(err(), "") << word;
    }
}

// A failed statement does not stop the script, but the exit status and a
// line on stderr say that one failed; so do they for a function that gave
// a stand-in 0 in place of its value. Other warnings and a script's own
// messages on the error output are no failure.
TEST_F(Runner, ExitStatusSaysWhetherAStatementFailed)
{
    constexpr char kReported[] = " reported ";
    constexpr char kNoValue[] = "1 function call of the script ";
    struct Case {
        const char* name;
        std::string statement;
        int status;
        const char* message;
        const char* stderr_says;
    };
    const Case cases[] = {
        {"vectors made", "let s = vector(3)", 0, "", ""},
        {"a warning", "set filetype = weird\nlet s = vector(2)\nwrite " + (dir / "w.raw").string() + " s", 0,
         "Warning: strange file type weird", ""},
        {"the script's own message", "print \"note\"", 0, "\"note\"", ""},
        {"a request too large", "let big = vector(1e12)", 1, "Not Enough Memory Available", kReported},
        {"a file that does not load", "load " + (dir / "missing.raw").string(), 1, "Error: unable to load", kReported},
        {"a name that is no vector", "print nosuchvector", 1, "Error: nosuchvector: no such vector.", kReported},
        {"a command with too few words", "compose", 1, "compose: too few args.", kReported},
        {"a syntax error", "let = 3", 1, "Error: Invalid 'let' statement.", kReported},
        {"an operator out of place", "print 1 + * 2", 1,
         "Syntax error.\nAt character 5 of \"1 + * 2\": \"*\" cannot follow \"+\".\n", kReported},
        {"a measurement without cursors", "print max(vector(5))", 1, "Warning: no cursors are active, max() ignored",
         kNoValue},
        {"a measurement on a plot without a scale",
         "setplot new\ncompose time values 0 1 2\nsetcursor 1 2\nunlet time\nprint max(vector(3))", 1,
         "Error: max() cannot measure: the plot unknown has no scale", kReported},
        {"a derivative of three points",
         "setplot new\ncompose t values 0 1 2\ncompose y values 0 1 4\nlet d = deriv(y)", 1,
         "Warning: Not enough data points, differentiate ignored", kNoValue},
    };
    for (const Case& c : cases) {
        const int status = run_to_end(c.statement + "\necho after\n");
        EXPECT_EQ(status, c.status) << c.name << ": " << out();
        EXPECT_NE(out().find(c.message), std::string::npos) << c.name << ": " << out();
        EXPECT_NE(out().find("after\n"), std::string::npos) << c.name << ": the script stopped";
        if (c.status == 0) {
            EXPECT_EQ(err(), "") << c.name;
        } else {
            EXPECT_EQ(err().rfind("trova_script: ", 0), 0u) << c.name << ": " << err();
            EXPECT_NE(err().find(c.stderr_says), std::string::npos) << c.name << ": " << err();
        }
    }
}

TEST_F(Runner, WriteOfAMissingVectorWritesNoFile)
{
    const std::string raw = (dir / "w.raw").string();
    EXPECT_EQ(run_to_end("let s = vector(3)\nwrite " + raw + " s nosuch\n"), 1);
    EXPECT_FALSE(fs::exists(raw));
    EXPECT_NE(out().find("Error: no such vector nosuch\nError: nothing written to " + raw + ".\n"), std::string::npos)
        << out();
    // A file of that name is left as it was.
    std::ofstream(raw, std::ios::binary) << "kept";
    EXPECT_EQ(run_to_end("write " + raw + " nosuch\n"), 1);
    EXPECT_EQ(read_file(raw), "kept");
    EXPECT_EQ(run_to_end("let s = vector(3)\nwrite " + raw + " s\n"), 0) << out();
    EXPECT_NE(read_file(raw).find("No. Points: 3\n"), std::string::npos);
}

// print lists the points of a vector up to the length of the current plot's
// default scale, against its values; a one-point vector is one line.
TEST_F(Runner, PrintOfVectorsOfDifferentLengths)
{
    const std::string header =
        "\n********* un-interpolated values for s in  *********\nIndex \t X-Value \t\t Y-Value\n";
    struct Case {
        const char* name;
        const char* script;
        std::string printed;
    };
    const Case cases[] = {
        {"a one-point default scale", "let r = 5\nlet s = vector(3)\nprint s r\n",
         header + "0 \t 5.000000e+00 \t 0.000000e+00\nr = 5.00000 \n"},
        {"a three-point default scale", "let t = vector(3)\nlet s = t * 2\nlet r = 5\nprint s r\n",
         header + "0 \t 0.000000e+00 \t 0.000000e+00\n1 \t 1.000000e+00 \t 2.000000e+00\n"
                  "2 \t 2.000000e+00 \t 4.000000e+00\nr = 5.00000 \n"},
        {"a longer default scale", "let t = vector(5)\nlet s = vector(2)\nprint s\n",
         header + "0 \t 0.000000e+00 \t 0.000000e+00\n1 \t 1.000000e+00 \t 1.000000e+00\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_to_end(c.script), 0) << c.name;
        EXPECT_EQ(out(), c.printed) << c.name;
    }
}

// The runner has no graph document: it stands for one with the usual two
// cursors on a plot that has a scale, so the cursor commands place the
// interpreter's cursors and measurements read them.
TEST_F(Runner, CursorCommandsWorkWithoutAGraph)
{
    EXPECT_EQ(run_to_end("setplot new\ncompose time values 0 1 2 3\ncompose y values 0 10 20 40\n"
                         "setcursor 0 0.5\nsetcursor 1 2.5\nmovecursorright 0 y 15\nprintcursors\n"
                         "let m = getcursory0(y)\nprint m\n"),
              0);
    EXPECT_EQ(out(), "cursor 0 set to 1.500000e+00\ncursor 1 set to 2.500000e+00\n\nm = 15.0000 \n");
    // Without a plot scale there is no graph plot and so no cursors.
    EXPECT_EQ(run_to_end("setcursor 0 1\n"), 1);
    EXPECT_EQ(out(), "Error: No active cursors.\n");
}

// A plot can reach the runner's stand-in graph without cursors: an AC
// sweep (its scale is complex) and a plot loaded while another one had
// cursors. The graph puts them at the ends of the scale, so that the
// measurements between the cursors cover the whole data instead of giving 0
// with a warning. The extremes and the continuous phase are ngspice's
// (vecmax, vecmin and cph of ladder_ac.cir), mean and rms the trapezoid
// integrals over the linear frequency (the mean is weighted by the scale).
TEST_F(Runner, MeasurementsCoverTheWholeScaleOfEveryLoadedPlot)
{
    struct Case {
        const char* loaded; // the raw file loaded before the measurement, if any
        const char* expression;
        double expected;
    };
    // The second transient plot loads while the first one has cursors.
    const Case cases[] = {
        {"tran_ascii.raw", "max(v(out))", 8.646322e-01},
        {"tran_bin.raw", "max(v(out))", 8.646322e-01},
        {"ladder_ac.raw", "max(db(v(out)))", -4.45556897354e-03},
        {nullptr, "min(db(v(out)))", -1.67890935110e+02},
        {nullptr, "mean(db(v(out)))", -141.233423256},
        {nullptr, "rms(v(out))", 0.0211008382779},
        {nullptr, "phaseextend(ph(v(out)))[11]", -2.00455932860e+02},
        {nullptr, "phaseextend(ph(v(out)))[20]", -2.69544057599e+02},
    };
    std::string script;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        if (cases[k].loaded)
            script += "load " + std::string(KORVALEN_TEST_DATA) + "/" + cases[k].loaded + "\n";
        script += "let r = " + std::string(cases[k].expression) + "\necho case" + std::to_string(k) + " $&r\n";
    }
    EXPECT_EQ(run_to_end(script), 0) << out();
    EXPECT_EQ(out().find("Warning"), std::string::npos) << out();
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string mark = "\ncase" + std::to_string(k) + " ";
        const std::size_t at = out().find(mark);
        ASSERT_NE(at, std::string::npos) << cases[k].expression << ": " << out();
        const double got = std::stod(out().substr(at + mark.size()));
        EXPECT_NEAR(got, cases[k].expected, 1e-5 * std::fabs(cases[k].expected)) << k << " " << cases[k].expression;
    }
}

// The help page's section on the differences from ngspice's language
// states values that this interpreter gives: each example is run here and
// both the page's words and the printed value are checked (ngspice's side
// of each line was read from ngspice -b once).
TEST_F(Runner, TheHelpPagesDifferencesFromNgspiceHoldHere)
{
    std::string page = read_file(fs::path(KORVALEN_ROOT_DIR) / "Help" / "trova_script.html");
    ASSERT_FALSE(page.empty());
    // One blank for each run of white space, so that line breaks do not matter.
    std::string flat;
    for (char c : page)
        if (!std::isspace(static_cast<unsigned char>(c)))
            flat.push_back(c);
        else if (!flat.empty() && flat.back() != ' ')
            flat.push_back(' ');
    const std::size_t section = flat.find("<h2 id=\"ngspice\">Differences from ngspice's command language</h2>");
    ASSERT_NE(section, std::string::npos);
    flat.erase(0, section);

    EXPECT_EQ(run_to_end("print sin(90)\nprint log(100)\n"
                         "load " +
                         std::string(KORVALEN_TEST_DATA) +
                         "/tran_ascii.raw\n"
                         "print mean(v(out)) stddev(v(out)) meanpts(v(out))\n"
                         "setplot new\ncompose t values 0 1 2 3\ncompose y values 0 1 4 9\n"
                         "let d = deriv(y)\necho deriv $&d\n"
                         "setplot new\nlet t = vector(64) * 1u\nset units=radians\n"
                         "let x = cos(2*pi*62500*t + pi/6)\nfftinit 6\ntimetofreq x\n"
                         "print frequency[4] ph(x[4])\n"),
              0)
        << out();
    struct Case {
        const char* page_says;
        const char* printed;
    };
    const Case cases[] = {
        {"<code>sin(90)</code> is 1 here", "sin(90) = 1.00000"},
        {"<code>log(100)</code> is 2 here", "log(100) = 2.00000"},
        {"<code>mean(v(out))</code> of the RC example is 0.5674 here", "mean(v(out)) = 567.434m"},
        {"0.4327 in ngspice, the plain average of the points (<code>meanpts</code> here)",
         "meanpts(v(out)) = 432.702m"},
        {"<code>stddev(v(out))</code> of the RC example is 0.2422 here", "stddev(v(out)) = 242.169m"},
        {"0, 1, 2, 3 is 1, 3, 5, 0 here", "deriv 1 3 5 0\n"},
        {"bin 4 is at 65,540 Hz with phase &minus;0.5236 here", "frequency[4] = 6.554000e+04"},
        {"bin 4 is at 65,540 Hz with phase &minus;0.5236 here", "ph(x[4]) = -523.599m"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(flat.find(c.page_says), std::string::npos) << c.page_says;
        EXPECT_NE(out().find(c.printed), std::string::npos) << c.printed << "\n" << out();
    }
    for (const char* difference : {"degrees", "<code>log</code>", "<code>mean</code>", "<code>deriv</code>",
                                   "<code>v(out)[(100,104)]</code>", "<code>timetofreq v</code>", "Y[0] packs"})
        EXPECT_NE(flat.find(difference), std::string::npos) << difference;
}

} // namespace

// Hostile scripts whose statements grow without end: each ends with the
// message that names its line and the limit, the lines after it never run,
// and the exit status says that a statement failed.
TEST_F(Runner, GrowingStatementsEndWithTheirMessage)
{
    const std::string bytes = "grows past 16777216 bytes (16 MiB), the most one statement may hold once its "
                              "variables and braces are expanded; the script is stopped.\n";
    const std::string words = "grows past 262144 words, the most one statement may hold once its variables and "
                              "braces are expanded; the script is stopped.\n";
    const struct {
        const char* name;
        std::string script;
        std::string message;
    } cases[] = {
        {"a string that doubles", "set s = \"ab\"\nwhile 1\nset s = \"$s$s\"\nend\necho never\n",
         "Error: line 3: the statement " + bytes},
        {"a list that doubles", "set l = ( ab cd )\nrepeat 100\nset l = ( $l $l )\nend\necho never\n",
         "Error: line 3: the statement " + words},
        {"many references on one line",
         "set s = abcd\nset s = $s$s$s$s$s$s$s$s\nset s = $s$s$s$s$s$s$s$s\n"
         "set s = $s$s$s$s$s$s$s$s\nset s = $s$s$s$s$s$s$s$s\n"
         "set s = $s$s$s$s$s$s$s$s\nset s = $s$s$s$s$s$s$s$s\n"
         "set s = $s$s$s$s$s$s$s$s\nset s = $s$s$s$s$s$s$s$s\necho never\n",
         "Error: line 9: the statement " + bytes},
        {"braces of many groups",
         "echo x" +
             [] {
                 std::string groups;
                 for (int i = 0; i < 60; ++i)
                     groups += "{a,b}";
                 return groups;
             }() +
             "\necho never\n",
         "Error: line 1: the statement " + bytes},
        // A string of 8 MiB is still taken; the condition read on line 5 is not.
        {"a condition past the limit",
         "set s = abcdefgh\nrepeat 20\nset s = $s$s\nend\nif $s$s$s = 1\necho never\nend\necho never\n",
         "Error: line 5: the statement " + bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_to_end(c.script), 1) << err();
        const std::string printed = out();
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed.substr(0, 2000);
        EXPECT_EQ(printed.find("never"), std::string::npos);
    }
    // Braces inside braces are expanded one level of recursion each: deep
    // nesting fails its statement only, and the script goes on.
    EXPECT_EQ(run_to_end("echo " + std::string(100, '{') + "a" + std::string(100, '}') + "\necho after\n"), 1);
    EXPECT_NE(out().find("Error: braces nested more than 64 deep.\nafter\n"), std::string::npos) << out();
}

namespace {

// Scripts that would take memory or input without end: a string that
// doubles for ever reaches a small ceiling and ends with its message and
// status 3 (not by the kernel's out-of-memory killer), and a device named
// as the script is refused before it is read.
TEST_F(Runner, EndlessGrowthAndEndlessInputEndWithAMessage)
{
    // A sanitizer build has no ceiling (memory_ceiling.h).
    if (platform::kMemoryCeilingEnforced) {
        ::setenv("KORVALEN_MEMORY_CEILING_MB", "48", 1);
        const int grown = run_to_end("echo started\nset s = abcdefgh\nwhile 1\nset s = $s$s\nend\necho never\n");
        const std::string grownOut = out();
        const std::string grownErr = err();
        // One request beyond the ceiling is refused by the interpreter itself,
        // which counts the ceiling in what data may take, and the script goes on.
        const int refused = run_to_end("let v = vector(50000000)\necho after\n");
        const std::string refusedOut = out();
        ::unsetenv("KORVALEN_MEMORY_CEILING_MB");
        EXPECT_EQ(refused, 1);
        EXPECT_NE(refusedOut.find("can't allocate 400000000 bytes (381 MiB; data may take 48 MiB)."), std::string::npos)
            << refusedOut;
        EXPECT_NE(refusedOut.find("after"), std::string::npos) << refusedOut;
        EXPECT_EQ(grown, 3) << grownErr;
        EXPECT_NE(grownOut.find("started"), std::string::npos) << grownOut;
        EXPECT_EQ(grownOut.find("never"), std::string::npos);
        EXPECT_NE(grownErr.find("trova_script: Error: the run reached its memory ceiling of 48 MB "
                                "(KORVALEN_MEMORY_CEILING_MB) and is ended.\n"),
                  std::string::npos)
            << grownErr;
    }

    spawn("/dev/zero");
    int status = 0;
    ASSERT_TRUE(finished(status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(err(), "trova_script: cannot read /dev/zero: it is not a regular file.\n");

    // A raw file that the script loads is read whole: a device is refused.
    EXPECT_EQ(run_to_end("load /dev/zero\necho after\n"), 1);
    EXPECT_NE(out().find("Error: can't read /dev/zero: it is not a regular file."), std::string::npos) << out();
    EXPECT_NE(out().find("after"), std::string::npos) << out();
}

} // namespace
