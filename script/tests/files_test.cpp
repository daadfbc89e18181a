// runs and the %name% folder of file names; the commands that only a
// linked simulator would serve; the list of user-function names.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "script/script.h"
#include "script/tests/test_support.h"

using namespace script;
namespace fs = std::filesystem;

namespace {

// The tests write small scripts into a temporary folder and run them with the runs command, then
// read the transcript and the vectors the scripts leave behind. The folder is made before each
// test and removed after it, and a new current plot takes the assignments. Vectors that count or
// record the order of execution show when a queued file ran. The session is declared after the
// sink it points to, so that it is destroyed first.
class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("script_files_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        cp_evloop("setplot new");
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps the \r\n of a script as written. The unnamed stream closes at the end
        // of the statement, so the file is complete before a command reads it.
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    std::string output(const std::string& line)
    {
        sink.transcript.clear();
        cp_evloop(line);
        return sink.transcript;
    }

    fs::path dir;
    StringSink sink;
    ScriptSession session{&sink};
};

TEST_F(ScriptFiles, RunsEchoesTheFileAndRunsIt)
{
    write("a.scr", "let a = 2\r\nlet b = a * 3");
    // The file has no line end after its last line, so the echo adds one.
    EXPECT_EQ(output("runs " + (dir / "a.scr").string()), "let a = 2\r\nlet b = a * 3\n");
    EXPECT_EQ(script_test::real_values("b"), std::vector<double>{6});
    // A document that queues the text runs it itself.
    struct Queueing : RecordingGraphHooks {
        bool run_text(const std::string& text) override
        {
            queued = text;
            // Returning true tells runs that the document has taken the text, so runs must not run
            // it as well. The missing queuedvalue below shows this.
            return true;
        }
        std::string queued;
    } queueing;
    set_graph_hooks(&queueing);
    write("c.scr", "let queuedvalue = 1\n");
    output("runs " + (dir / "c.scr").string());
    // queueing is a local object, so it is taken out of the session before it goes out of scope.
    set_graph_hooks(nullptr);
    EXPECT_EQ(queueing.queued, "let queuedvalue = 1\n");
    EXPECT_EQ(vec_get("queuedvalue"), nullptr);
}

TEST_F(ScriptFiles, FolderNamesComeFromTheEnvironmentOrAVariable)
{
    write("f.scr", "let f = 5\n");
    ::setenv("KORVALEN_SCRIPT_FILES_TEST", dir.c_str(), 1);
    output("runs %KORVALEN_SCRIPT_FILES_TEST%/f.scr");
    EXPECT_EQ(script_test::real_values("f"), std::vector<double>{5});
    ::unsetenv("KORVALEN_SCRIPT_FILES_TEST");

    cp_evloop("set scripts = \"" + dir.string() + "\"");
    // Without this, the f = 5 from the first run would satisfy the check below even if the second
    // file did not run.
    cp_evloop("unlet f");
    // No slash follows the closing percent sign here, so the folder and the file name are joined
    // with one.
    output("runs %scripts%f.scr");
    EXPECT_EQ(script_test::real_values("f"), std::vector<double>{5});

    // load and write take the same folders.
    output("let w = 7");
    output("write %scripts%/w.raw w");
    EXPECT_TRUE(fs::exists(dir / "w.raw"));

    struct Case {
        const char* line;
        std::string said;
    } cases[] = {
        {"runs %nosuchfolder%x", "Error: environment not found for nosuchfolder\n"},
        {"runs %%x", "Error: improper runs argument, %%x\n"},
        {"runs %open", "Error: improper runs argument, %open\n"},
        {"load %nosuchfolder%x.raw", "Error: environment not found for nosuchfolder\n"},
        {"runs /nonexistent/none.scr", "Error: Can't open /nonexistent/none.scr to read\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(output(c.line), c.said) << c.line;
    // An unknown name is reported as not found, but a name of 261 characters is refused as
    // improper.
    const std::string tooLong = "%" + std::string(261, 'a') + "%x";
    EXPECT_EQ(output("runs " + tooLong), "Error: improper runs argument, " + tooLong + "\n");
}

TEST_F(ScriptFiles, RunsQueuesItsFileAfterTheRunningScript)
{
    write("b.scr", "let order = order * 10 + 2\n");
    run_script_text("let order = 1\nruns " + (dir / "b.scr").string() + "\nlet order = order * 10 + 3\n");
    // The script's own lines finish first: 1, then 1 * 10 + 3 = 13, then b.scr makes 13 * 10 + 2 =
    // 132. Running b.scr at its line would give 123.
    EXPECT_EQ(script_test::real_values("order"), std::vector<double>{132});

    // A script that runs itself goes round a bounded number of times.
    const std::string self = (dir / "self.scr").string();
    write("self.scr", "let n = n + 1\nruns " + self + "\n");
    cp_evloop("let n = 0");
    const std::string said = output("runs " + self);
    EXPECT_NE(said.find("Error: runs was asked 1000 times in one script; the rest was not run.\n"), std::string::npos);
    // n counts the rounds: it stops at 1000, after which the next request is refused.
    EXPECT_EQ(script_test::real_values("n"), std::vector<double>{1000});
}

TEST_F(ScriptFiles, SimulatorOnlyCommandsDoNothing)
{
    for (const char* line : {"version", "version -s", "setquery x y", "printevent", "printevent node"})
        EXPECT_EQ(output(line), "") << line;
}

TEST_F(ScriptFiles, FunctionNamesAreKeptOnce)
{
    cp_evloop("function twice(x) x * 2");
    // The second definition takes another number of arguments but shares the name, while Twice,
    // with its capital, is a name of its own.
    cp_evloop("function twice(x, y) x * y");
    cp_evloop("function Twice(x) x * 3");
    EXPECT_TRUE(function_name_known("twice"));
    EXPECT_TRUE(function_name_known("Twice"));
    EXPECT_FALSE(function_name_known("TWICE"));
    function_names_free();
    EXPECT_FALSE(function_name_known("twice"));
}

} // namespace
