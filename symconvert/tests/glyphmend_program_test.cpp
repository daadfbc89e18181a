// The program Glyphmend from its command line: exit codes, log lines and the
// library it writes, on old files the test writes.
#include "symbols/tests/old_symbol_file.h"
#include "symbols/tests/scratch_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <sys/wait.h>

using oldsymtest::OldFile;
using oldsymtest::Records;

namespace {

namespace fs = std::filesystem;

// exitCode stays -1 when the pipe could not be opened or the command did not exit normally, so no
// expected code of 0 or above matches such a run.
struct ProgramRun {
    int exitCode = -1;
    std::string output; // standard output and error
};

ProgramRun RunGlyphmend(const std::string& arguments)
{
    // The whole line goes through a shell, so callers quote their paths; "2>&1" sends the error
    // text into the same pipe, where popen alone would carry standard output only.
    const std::string command = std::string(KORVALEN_ROOT_DIR) + "/Glyphmend " + arguments + " 2>&1";
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    std::size_t n = 0;
    // The pipe is read to its end before pclose, so that a long output neither blocks the program
    // on a full pipe nor is cut off.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quoted(const fs::path& p)
{
    // Keeps blanks and shell characters in a path literal; the path itself must hold no single
    // quote, which would end the quoting.
    return "'" + p.string() + "'";
}

bool LibraryHolds(const fs::path& library, const std::string& stream)
{
    return symtestfiles::LibraryHolds(library.string(), stream);
}

TEST(GlyphmendProgram, ExitCodesSayWhatHappened)
{
    const symtestfiles::ScratchFolder scratch("glyphmend_program");
    const fs::path& dir = scratch.Root();
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return fs::path(scratch.Write(name, bytes));
    };
    OldFile symbolFile;
    symbolFile.libraryHeader().header("r").body(Records{}.rect(100, 200, 300, 0).b).dwg();
    const fs::path amp = write("amp.sym", symbolFile.b);
    OldFile libraryFile;
    libraryFile.header("R1").body(Records{}.rect(0, 0, 10, 10).b).header("C").body(Records{}.rect(0, 0, 5, 5).b).dwg();
    const fs::path old = write("old.lib", libraryFile.b);
    const fs::path notes = write("notes.sym", {'n', 'o', 't', 'e', 's'});
    // Just the path is formed here; creating the library is left to the program.
    const fs::path target = dir / "new.sym";

    struct Case {
        std::string arguments;
        int exitCode;
        std::string output; // a text the output holds
    };
    // The cases run in order and share one target: the first save of amp.sym reports a new stream,
    // the same command again finds it there and still exits with 0, and old.lib is then added to
    // the same library. Moving or dropping a case changes what later ones and the checks after the
    // loop find.
    const std::vector<Case> cases{
        {"--help", 0, "usage: Glyphmend"},
        {"", 2, "usage: Glyphmend"},
        {"--bogus " + Quoted(target) + " " + Quoted(amp), 2, "unknown option --bogus"},
        {Quoted(target), 2, "at least one old file"},
        {"--library " + Quoted(target) + " " + Quoted(old) + " " + Quoted(old), 2, "exactly one old library"},
        {Quoted(target) + " " + Quoted(amp), 0, "amp has been saved to " + target.string() + "\\amp"},
        {Quoted(target) + " " + Quoted(amp), 0, "amp is existing stream."},
        {"--library " + Quoted(target) + " " + Quoted(old), 0, "R1 has been saved to " + target.string() + "\\R.1"},
        {"--library " + Quoted(target) + " " + Quoted(notes), 3, "is not Dravmont4 Symbol Lib file."},
        {Quoted(dir) + " " + Quoted(amp), 1, "Unable to open library file."},
        {Quoted(notes) + " " + Quoted(amp), 1, "is not a compound file."},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunGlyphmend(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << c.arguments << "\n" << run.output;
    }
    EXPECT_TRUE(LibraryHolds(target, "amp"));
    EXPECT_TRUE(LibraryHolds(target, "R.1"));
    // No case looks for a message about "C", the second symbol of old.lib; its stream is checked
    // here alone.
    EXPECT_TRUE(LibraryHolds(target, "C"));
    // The refused target kept its bytes; allowed, it becomes a library.
    EXPECT_EQ(fs::file_size(notes), 5u);
    const ProgramRun converted = RunGlyphmend("--convert-target " + Quoted(notes) + " " + Quoted(amp));
    EXPECT_EQ(converted.exitCode, 0) << converted.output;
    EXPECT_TRUE(LibraryHolds(notes, "amp"));
}

} // namespace
