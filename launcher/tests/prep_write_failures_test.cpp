// Files the preprocessor cannot write: the run stops and the box says which
// file (its native path) and why, in the system's words.
#include "launcher/include_pass.h"
#include "launcher/param_pass.h"
#include "launcher/param_reader.h"
#include "platform/message_service.h"
#include "prep_test_support.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace launcher;
using preptest::ScratchProject;
namespace fs = std::filesystem;

namespace {

const char* kNetlist = "T\nV1 1 0 1\nR1 1 0 {2*3}\nR2 1 0 {4*5}\n.OP\n.END\n";

// Runs the include pass, or the parameter reader and pass, as a run does.
int includePass(PrepRun& run, const std::string& output)
{
    return RunIncludePass(run, "n.cir", output);
}

int paramPasses(PrepRun& run, const std::string& output)
{
    ParamReadResult params;
    if (ReadParams(run, "n.cir", PrepFolder::Project, params) != 0 || PassErrorCode(run) != 0)
        return 1;
    return RunParamPass(run, "n.cir", output, params);
}

TEST(PrepWriteFailures, TheBoxSaysWhichFileAndWhy)
{
    struct Case {
        const char* what;
        const char* fullFile; // a file of the project made a link to /dev/full
        std::function<int(PrepRun&)> run;
        const char* failed; // the native path below the project that failed
        const char* reason;
    } cases[] = {
        {"prepared netlist on a full disk", "n.tmp", [](PrepRun& run) { return includePass(run, "n.tmp"); }, "n.tmp",
         "No space left on device"},
        {"prepared netlist in a missing folder", nullptr, [](PrepRun& run) { return includePass(run, "gone\\n.tmp"); },
         "gone/n.tmp", "the folder {project}/gone does not exist"},
        {"parameter copy on a full disk", "n.prm", [](PrepRun& run) { return paramPasses(run, "n.ckt"); }, "n.prm",
         "No space left on device"},
        {"parameter listing on a full disk", "n.par", [](PrepRun& run) { return paramPasses(run, "n.ckt"); }, "n.par",
         "No space left on device"},
        {"parameter pass output on a full disk", "n.ckt", [](PrepRun& run) { return paramPasses(run, "n.ckt"); },
         "n.ckt", "No space left on device"},
        {"parameter pass output in a missing folder", nullptr,
         [](PrepRun& run) { return paramPasses(run, "gone\\n.ckt"); }, "gone/n.ckt",
         "the folder {project}/gone does not exist"},
    };
    for (const Case& c : cases) {
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        proj.write("n.cir", kNetlist);
        if (c.fullFile)
            fs::create_symlink("/dev/full", proj.project() / c.fullFile);
        EXPECT_NE(c.run(proj.run()), 0) << c.what;
        EXPECT_EQ(PassErrorCode(proj.run()), 1) << c.what;
        std::string reason = c.reason;
        if (std::size_t at = reason.find("{project}"); at != std::string::npos)
            reason.replace(at, 9, proj.project().string());
        const std::string expected = "Cannot write " + (proj.project() / c.failed).string() + ": " + reason + ".";
        ASSERT_FALSE(boxes.shown.empty()) << c.what;
        EXPECT_NE(boxes.shown.back().text.find(expected), std::string::npos) << c.what << "\n"
                                                                             << boxes.shown.back().text;
    }
}

// A file size limit (RLIMIT_FSIZE) in a child process: the write fails with
// "File too large" (the signal the limit raises is ignored, as the launcher
// does) and the box says so.
TEST(PrepWriteFailures, FileSizeLimitInAChild)
{
    ScratchProject proj;
    proj.write("n.cir", kNetlist);
    const std::string expected = "Cannot write " + (proj.project() / "n.tmp").string() + ": File too large.";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        platform::ScopedRecordingMessages boxes;
        int result = includePass(proj.run(), "n.tmp");
        bool named = !boxes.shown.empty() && boxes.shown.back().text.find(expected) != std::string::npos;
        if (!named)
            std::fprintf(stderr, "box: %s\n", boxes.shown.empty() ? "(none)" : boxes.shown.back().text.c_str());
        ::_exit(result != 0 && named ? 0 : 1);
    }
    int status = 0;
    pid_t done = 0;
    korvalen::test::WaitForEvent([&] { return (done = ::waitpid(child, &status, WNOHANG)) != 0; });
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the child did not end";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the box did not say: " << expected;
}

} // namespace

// A pass's output that is already there: a plain file of ours is replaced by
// a new file (rewriting it in place costs a forced write-out on ext4); a
// file that has another name too, or is a link, is written where it is, so
// that what it is shared with sees the new text.
TEST(PrepFiles, AnOutputOfOursIsMadeAnewAndASharedOneWrittenInPlace)
{
    enum class Before { Plain, HardLinked, SymbolicLink };
    for (const Before before : {Before::Plain, Before::HardLinked, Before::SymbolicLink}) {
        SCOPED_TRACE(static_cast<int>(before));
        ScratchProject proj;
        proj.write("n.cir", kNetlist);
        const fs::path output = proj.project() / "n.tmp";
        const fs::path other = proj.project() / "shared.txt";
        proj.write("shared.txt", "the old text\n");
        if (before == Before::Plain)
            fs::rename(other, output);
        else if (before == Before::HardLinked)
            fs::create_hard_link(other, output);
        else
            fs::create_symlink(other, output);
        // Held open, the old file stays what it was; a replaced one has no
        // name left.
        const int old = ::open(output.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(old, 0);
        ASSERT_EQ(includePass(proj.run(), "n.tmp"), 0);
        struct stat was {};
        ASSERT_EQ(::fstat(old, &was), 0);
        ::close(old);
        EXPECT_EQ(was.st_nlink == 0, before == Before::Plain);
        EXPECT_EQ(fs::is_symlink(output), before == Before::SymbolicLink);
        const std::string written = preptest::readFile(output);
        EXPECT_NE(written.find("V1 1 0 1"), std::string::npos) << written;
        if (before != Before::Plain) {
            EXPECT_EQ(preptest::readFile(other), written);
        }
    }
}
