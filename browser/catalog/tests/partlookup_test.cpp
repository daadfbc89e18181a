// The partlookup program, run over catalogue files this test writes.
#include "dbbuilder/part_database.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the program could not be started or did not exit normally. No case
// expects -1, so either one fails the comparison.
struct LookupRun {
    int status = -1;
    std::string output;
};

// Single quotes make the shell pass blanks and backslashes through unchanged. The text itself must
// hold no single quote, since that would end the quoting.
std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

// Runs the program through the shell and collects all it prints, so a test can check the exit
// status and the text together.
LookupRun RunLookup(const std::vector<std::string>& args)
{
    std::string command = Quote(std::string(KORVALEN_ROOT_DIR) + "/partlookup");
    for (const std::string& a : args)
        command += " " + Quote(a);
    // Error messages go to the same pipe as normal output, so one search covers both.
    command += " 2>&1";
    LookupRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    // Reads until end of file before the pipe is closed, so output longer than the buffer arrives
    // whole and the program is not cut off while writing.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int raw = ::pclose(pipe);
    // The exit code is only meaningful after a normal exit; a run ended by a signal becomes -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

class PartLookupProgram : public ::testing::Test {
protected:
    // Builds a fresh index, a good alias database and a damaged copy before each test. A failed
    // assertion here keeps the test body from running.
    void SetUp() override
    {
        const char* tmp = std::getenv("TEST_TMPDIR");
        folder = fs::path(tmp ? tmp : fs::temp_directory_path().string()) / "partlookup";
        fs::create_directories(folder);
        std::string lines = "..\r\n..\r\n";
        // Filler so that STRADDLE's line crosses the first 20,000-byte window.
        for (int i = 0; lines.size() < 19900; ++i)
            lines += "Q0 F" + std::to_string(i) + " \\pr\\f.lib \\dv\\symlib.sym\r\n";
        // Pads the index to exactly 19993 bytes: the 7 fixed characters are "R0 ", " x" and CR LF,
        // and the Z run fills the rest. A filler line is at most 34 bytes, so the loop ends at
        // 19933 or less and the subtraction cannot wrap.
        lines += "R0 " + std::string(19993 - lines.size() - 7, 'Z') + " x\r\n";
        lines += "Q0 STRADDLE \\pr\\s.lib \\dv\\symlib.sym\r\n";
        // 19993 plus the 3 characters of "Q0 " puts the name at 19996, so its eight letters cover
        // 19996 to 20003 and cross byte 20000. This check fails if an edit to the filler moves it.
        ASSERT_EQ(lines.find("STRADDLE"), 19996u);
        lines += "Q0 2N2222A \\pr\\b.lib \\dv\\symlib.sym\r\nQ1 QSUB \\pr\\b.lib \\dv\\symlib.sym\r\n";
        Write("index.@@@", lines);
        dbbuilder::PartRecords alias;
        alias.libraries = {"b.lib"};
        alias.records = {{"PN2222;QSUB;;;\x01\r", 0}};
        std::string bytes, problem;
        ASSERT_TRUE(dbbuilder::WritePartDatabase(alias, bytes, problem));
        Write("dbase.@@@", bytes);
        // The good file is already written, so the damaged one differs from it in this one byte at
        // most.
        bytes[5] = 'X';
        Write("bad.@@@", bytes);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the program opens it.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    std::vector<std::string> Args(const std::string& name, const std::string& dbase = "dbase.@@@")
    {
        return {"--index", (folder / "index.@@@").string(), "--dbase", (folder / dbase).string(), name};
    }
    fs::path folder;
};

} // namespace

TEST_F(PartLookupProgram, FindsAndRefuses)
{
    // The pairs matter: 2N2222 must fail although 2N2222A begins with it, 61 characters are
    // refused while 60 are merely not found, and PN2222 is only in the alias database, which leads
    // to QSUB. A bad or missing database gives status 2 even though QSUB is in the index.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string shown;
    } cases[] = {
        {Args("straddle"), 0, "name: STRADDLE\n"},
        {Args("2N2222"), 1, "Part not in Library: 2N2222"},
        {Args("2N2222A"), 0, "library: ..\\pr\\b.lib\n"},
        {Args("PN2222"), 0, "name: QSUB\n"},
        {Args("QSUB"), 0, "\\dv\\symlib.sym\\q.1\n"},
        {Args("QSUB", "bad.@@@"), 2, "Invalid file:\n"},
        {Args("QSUB", "missing.@@@"), 2, "Error opening file:\n"},
        {Args(std::string(61, 'N')), 2, "at most 60 characters"},
        {Args(std::string(60, 'N')), 1, "Part not in Library"},
        {{"--index", "/nonexistent/index.@@@", "X"}, 2, "Error opening file:\n/nonexistent/index.@@@"},
        {{"--help"}, 0, "Exit status: 0 found, 1 not found, 2 bad usage or bad file."},
        {{}, 2, "usage: partlookup"},
        {{"--bogus", "X"}, 2, "unexpected argument: --bogus"},
        {{"A", "B"}, 2, "unexpected argument: B"},
    };
    for (const auto& c : cases) {
        const LookupRun run = RunLookup(c.args);
        // The part name comes last in the argument list, so it labels a failure.
        const std::string what = c.args.empty() ? std::string("(none)") : c.args.back();
        EXPECT_EQ(run.status, c.status) << what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << what << "\n" << run.output;
    }
}

TEST_F(PartLookupProgram, ReadsTheInstalledCatalogue)
{
    // No file options are given, so the program must find its catalogue by itself; the lower-case
    // name also checks that case is ignored.
    const LookupRun run = RunLookup({"2n3904"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("name: 2N3904\ntype: Q\nsubtype: 0\nlibrary: ..\\PR\\bipolar.lib\n"), std::string::npos)
        << run.output;
}
