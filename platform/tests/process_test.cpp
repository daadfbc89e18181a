// The test program is also its own child: started with one of the "--child-..."
// arguments it reports what it received instead of running the tests.
#include "platform/paths.h"
#include "platform/process.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

void writeFile(const std::string& path, const std::string& data)
{
    // The stream is a temporary, so the file is closed when the statement ends and a reader finds
    // all of it.
    std::ofstream(path, std::ios::binary) << data;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Child modes. Returns -1 when argv asks for none.
int childMain(int argc, char** argv)
{
    // A link named xdg-open leads to this same program, and the name it was started under arrives
    // in argv[0]. This is tested before the modes, because the opener's arguments are not
    // "--child-..." ones. The name has 8 characters.
    std::string self = argv[0];
    if (self.size() >= 8 && self.compare(self.size() - 8, 8, "xdg-open") == 0) {
        // Stand-in for the desktop's opener: records its arguments.
        std::string out;
        // Each argument ends with a NUL, the one byte an argument cannot contain, so empty
        // arguments and line breaks can still be told apart by the reader.
        for (int i = 1; i < argc; ++i)
            out += std::string(argv[i]) + '\0';
        const char* file = std::getenv("KORVALEN_TEST_BROWSER_OUT");
        if (file) {
            // Written aside and renamed, so the waiting test never reads half of it.
            writeFile(std::string(file) + ".part", out);
            std::rename((std::string(file) + ".part").c_str(), file);
        }
        return 0;
    }
    if (argc < 2)
        return -1;
    std::string mode = argv[1];
    // The output file is argv[2] and the arguments to report start at argv[3]. The file holds the
    // current folder, the number of arguments, then each argument; with argc 5 the number is 2.
    if (mode == "--child-echo" && argc >= 3) {
        char cwd[4096];
        std::string out = std::string(::getcwd(cwd, sizeof cwd) ? cwd : "?") + '\0';
        out += std::to_string(argc - 3) + '\0';
        for (int i = 3; i < argc; ++i)
            out += std::string(argv[i]) + '\0';
        writeFile(argv[2], out);
        return 0;
    }
    // The number has to be zero or more, since main takes a negative result as "no child mode" and
    // runs the tests.
    if (mode == "--child-exit" && argc >= 3)
        return std::atoi(argv[2]);
    if (mode == "--child-sleep" && argc >= 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (mode == "--child-fds" && argc >= 3) {
        std::string out;
        DIR* d = ::opendir("/proc/self/fd");
        int own = d ? ::dirfd(d) : -1;
        // Reading the folder needs a descriptor of its own, which is left out of the list. If the
        // folder cannot be opened the loop ends at once and the file is empty, which the test
        // notices by its count.
        while (dirent* e = d ? ::readdir(d) : nullptr) {
            if (e->d_name[0] == '.' || std::atoi(e->d_name) == own)
                continue;
            out += std::string(e->d_name) + ' ';
        }
        if (d)
            ::closedir(d);
        writeFile(argv[2], out);
        return 0;
    }
    if (mode == "--child-answer") {
        // Answers each line of its input with the line reversed, on the input itself (a socket).
        std::string line;
        char c = 0;
        // Reads byte by byte until the other side closes the socket, which ends the loop with
        // status 0. A last line without a line break gets no answer.
        while (::read(0, &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            const std::string answer = std::string(line.rbegin(), line.rend()) + '\n';
            if (::write(0, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()))
                return 1;
            line.clear();
        }
        return 0;
    }
    if (mode == "--child-env" && argc >= 4) {
        const char* v = std::getenv(argv[2]);
        // The marker keeps a variable that is missing apart from one that is empty.
        writeFile(argv[3], v ? v : "<unset>");
        return 0;
    }
    // A known mode with too few arguments also ends here, and the program then runs as the test
    // program.
    return -1;
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "korvalen-process-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // The children are started from this program's own path, which is what makes the child
        // modes reachable.
        self_ = programPath();
        ASSERT_FALSE(self_.empty());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs the test program in a child mode and waits for it.
    Process run(const std::vector<std::string>& args, const StartOptions& options = {})
    {
        std::string error;
        Process p = Process::start(self_, args, options, &error);
        EXPECT_TRUE(p.started()) << error;
        EXPECT_TRUE(p.waitForExit(korvalen::test::kEventCeilingMs));
        return p;
    }

    std::string dir_;
    std::string self_;
};

// A part counts only once its closing NUL is reached: "a", NUL, NUL gives "a" and an empty part,
// and text after the last NUL is dropped.
std::vector<std::string> splitNul(const std::string& s)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\0') {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

} // namespace

TEST_F(ProcessTest, ArgumentsArriveByteExactWithoutShell)
{
    // Nearly every entry would be split, expanded or taken as an operator by a shell. The bytes E9
    // FF 80 are not valid UTF-8, so a conversion on the way would show as well.
    const std::vector<std::string> tricky = {
        "two words", "",         "  ",   "\"quoted\"",  "'single'",     "$HOME",     "${PATH}",
        "`id`",      "$(id)",    "a;b",  "a|b",         "a&&b",         "*",         "?",
        "[a-z]",     "~",        ">out", "<in",         "back\\slash",  "new\nline", "tab\there",
        "-dash",     "--long=x", "%1",   "caf\xC3\xA9", "\xE9\xFF\x80", "#hash",     "!bang"};
    const std::string out = dir_ + "/echo";
    fs::create_directories(dir_ + "/work folder");
    std::vector<std::string> args = {"--child-echo", out};
    args.insert(args.end(), tricky.begin(), tricky.end());
    StartOptions options;
    options.workingFolder = dir_ + "/work folder";
    Process p = run(args, options);
    EXPECT_TRUE(p.exitedNormally());
    EXPECT_EQ(p.exitCode(), 0);

    std::vector<std::string> got = splitNul(readFile(out));
    // The two extra parts are the folder and the count, which come before the arguments.
    ASSERT_EQ(got.size(), tricky.size() + 2);
    // getcwd gives the path with links resolved, while the temporary folder may be reached through
    // one, so both sides are made canonical.
    EXPECT_EQ(fs::canonical(got[0]), fs::canonical(dir_ + "/work folder"));
    EXPECT_EQ(got[1], std::to_string(tricky.size()));
    for (std::size_t i = 0; i < tricky.size(); ++i)
        EXPECT_EQ(got[i + 2], tricky[i]) << "argument " << i;
    EXPECT_FALSE(fs::exists(dir_ + "/work folder/out")); // ">out" was no redirection
}

TEST_F(ProcessTest, ExitStatusWaitTimeoutAndKill)
{
    Process seven = run({"--child-exit", "7"});
    EXPECT_TRUE(seven.finished());
    EXPECT_TRUE(seven.exitedNormally());
    EXPECT_EQ(seven.exitCode(), 7);
    EXPECT_FALSE(seven.running());
    EXPECT_FALSE(seven.kill()); // reaped: never signals a pid that may be reused

    // A wait that ends at its time limit leaves the child running. (How
    // long such a wait lasts is bench/platform_waits_bench.cpp's figure.)
    Process sleeper = Process::start(self_, {"--child-sleep", "30000"});
    ASSERT_TRUE(sleeper.started());
    EXPECT_TRUE(sleeper.running());
    EXPECT_FALSE(sleeper.waitForExit(150));
    EXPECT_TRUE(sleeper.running());
    EXPECT_FALSE(sleeper.finished());
    EXPECT_TRUE(sleeper.kill());
    // Sending the signal does not yet give the outcome; the terminating signal is read after the
    // wait has collected the child.
    EXPECT_TRUE(sleeper.waitForExit(korvalen::test::kEventCeilingMs));
    EXPECT_FALSE(sleeper.exitedNormally());
    EXPECT_EQ(sleeper.terminatingSignal(), SIGKILL);

    Process polite = Process::start(self_, {"--child-sleep", "30000"});
    ASSERT_TRUE(polite.started());
    EXPECT_TRUE(polite.terminate());
    EXPECT_TRUE(polite.waitForExit(korvalen::test::kEventCeilingMs));
    EXPECT_EQ(polite.terminatingSignal(), SIGTERM);
}

// The exit descriptor stays unreadable while the child runs and becomes
// readable when it ends; a reaped child or one never started has none.
TEST_F(ProcessTest, ExitDescriptorBecomesReadableAtTheEnd)
{
    Process sleeper = Process::start(self_, {"--child-sleep", "30000"});
    ASSERT_TRUE(sleeper.started());
    const int fd = sleeper.openExitDescriptor();
    ASSERT_GE(fd, 0);
    pollfd watch{fd, POLLIN, 0};
    // A result of 0 means that the 100 ms passed with nothing to read, as the child still runs.
    EXPECT_EQ(::poll(&watch, 1, 100), 0);
    EXPECT_TRUE(sleeper.kill());
    EXPECT_EQ(::poll(&watch, 1, korvalen::test::kEventCeilingMs), 1);
    EXPECT_NE(watch.revents & POLLIN, 0);
    ::close(fd);
    // A readable descriptor only announces the end. The child is reaped by this wait, and after it
    // no new descriptor can be opened.
    EXPECT_TRUE(sleeper.waitForExit(korvalen::test::kEventCeilingMs));
    EXPECT_EQ(sleeper.openExitDescriptor(), -1);
    EXPECT_EQ(Process{}.openExitDescriptor(), -1);
}

TEST_F(ProcessTest, StartFailuresAreReported)
{
    // The rows fail at different points: finding the program, running it, entering the folder, or
    // passing an argument. The NUL argument is built with its length of 3, because a plain literal
    // would stop after "a".
    struct Case {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        std::string folder;
    } cases[] = {
        {"missing program", dir_ + "/no-such-program", {}, ""},
        {"missing program on PATH", "korvalen-no-such-program-xyz", {}, ""},
        {"not executable", dir_ + "/plain.txt", {}, ""},
        {"missing working folder", self_, {"--child-exit", "0"}, dir_ + "/no/such/folder"},
        {"NUL in an argument", self_, {std::string("a\0b", 3)}, ""},
        {"no program", "", {}, ""},
    };
    // The file exists but has no execute permission, so this row differs from the one with the
    // missing program.
    writeFile(dir_ + "/plain.txt", "text");
    for (const auto& c : cases) {
        std::string error;
        StartOptions options;
        options.workingFolder = c.folder;
        Process p = Process::start(c.program, c.args, options, &error);
        EXPECT_FALSE(p.started()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // A process that never started has no end to wait for, so the answer is false.
        EXPECT_FALSE(p.waitForExit(0)) << c.what;
    }
}

TEST_F(ProcessTest, ChildGetsNoOtherDescriptorsAndTheEnvironmentAskedFor)
{
    // A descriptor opened without close-on-exec must not reach the child.
    int leaky = ::open(self_.c_str(), O_RDONLY);
    // The check below accepts descriptors 0 to 2, so the open one must lie above them or it would
    // not be noticed.
    ASSERT_GE(leaky, 3);
    Process p = run({"--child-fds", dir_ + "/fds"}, {});
    ::close(leaky);
    std::istringstream fds(readFile(dir_ + "/fds"));
    int fd = -1;
    int listed = 0;
    while (fds >> fd) {
        EXPECT_LT(fd, 3) << "descriptor " << fd << " reached the child";
        ++listed;
    }
    // An empty list would pass the loop without a single check.
    EXPECT_GT(listed, 0);

    StartOptions options;
    options.environment = {{"KORVALEN_TEST_VALUE", "x y;$z"}};
    run({"--child-env", "KORVALEN_TEST_VALUE", dir_ + "/env"}, options);
    EXPECT_EQ(readFile(dir_ + "/env"), "x y;$z");
    EXPECT_EQ(std::getenv("KORVALEN_TEST_VALUE"), nullptr); // the parent is untouched

    StartOptions bad;
    // An environment entry is the text NAME=value, so a name with an equals sign cannot be
    // expressed: "A=B" with the value "x" would read as A with the value "B=x".
    bad.environment = {{"A=B", "x"}};
    std::string error;
    EXPECT_FALSE(Process::start(self_, {}, bad, &error).started());
}

// A socket given as the child's input is its only descriptor beyond the
// standard ones: the child talks over it, and the parent's closing it ends
// the child's input.
TEST_F(ProcessTest, InputDescriptorBecomesTheChildsInput)
{
    int ends[2];
    // Both ends are close-on-exec, so the child keeps only the one that was made its input.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    StartOptions options;
    options.inputDescriptor = ends[1];
    std::string error;
    Process p = Process::start(self_, {"--child-answer"}, options, &error);
    ::close(ends[1]);
    ASSERT_TRUE(p.started()) << error;
    // The child reverses each line, so "abc" comes back as "cba" and "L1C2" as "2C1L"; an echo of
    // the same text would not pass.
    for (const std::string line : {"abc", "L1C2"}) {
        const std::string sent = line + "\n";
        ASSERT_EQ(::write(ends[0], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
        std::string answer;
        char c = 0;
        // The parent no longer holds the child's end, so if the child dies read returns 0 and the
        // loop ends instead of waiting for ever.
        while (answer.find('\n') == std::string::npos && ::read(ends[0], &c, 1) == 1)
            answer += c;
        EXPECT_EQ(answer, std::string(line.rbegin(), line.rend()) + "\n");
    }
    ::close(ends[0]);
    ASSERT_TRUE(p.waitForExit(korvalen::test::kEventCeilingMs));
    EXPECT_TRUE(p.exitedNormally());
    EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(ProcessTest, RelativeProgramPathAndPathSearch)
{
    // A relative program path is taken from the parent's folder, not the child's.
    fs::create_directories(dir_ + "/bin");
    fs::create_directories(dir_ + "/elsewhere");
    fs::create_symlink(self_, dir_ + "/bin/selfcopy");
    fs::path old = fs::current_path();
    fs::current_path(dir_);
    StartOptions options;
    options.workingFolder = dir_ + "/elsewhere";
    std::string error;
    // The link exists below the parent's folder but not below "elsewhere", so the start succeeds
    // only if the path is resolved before the child changes folder.
    Process p = Process::start("bin/selfcopy", {"--child-exit", "3"}, options, &error);
    // Restored before the first ASSERT, so a failure does not leave the process in a folder that
    // is about to be removed.
    fs::current_path(old);
    ASSERT_TRUE(p.started()) << error;
    ASSERT_TRUE(p.waitForExit(korvalen::test::kEventCeilingMs));
    EXPECT_EQ(p.exitCode(), 3);

    // A name without a slash is looked up on PATH.
    Process t = Process::start("true", {});
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitForExit(korvalen::test::kEventCeilingMs));
    EXPECT_EQ(t.exitCode(), 0);
}

TEST_F(ProcessTest, DesktopBrowserGetsOneArgument)
{
    fs::create_directories(dir_ + "/bin");
    // This folder is put first on PATH, so the link is found before a real opener and the child
    // records what it was given.
    fs::create_symlink(self_, dir_ + "/bin/xdg-open");
    const std::string out = dir_ + "/browser";
    // PATH is copied here because the pointer from getenv does not outlast the change below.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_ + "/bin:" + oldPath).c_str(), 1);
    ::setenv("KORVALEN_TEST_BROWSER_OUT", out.c_str(), 1);

    struct Case {
        std::string asked, received;
    } cases[] = {
        {"https://example.org/a b?x=1&y=$(id);z", "https://example.org/a b?x=1&y=$(id);z"},
        {"-ignored --help", "./-ignored --help"},
    };
    for (const auto& c : cases) {
        // Without this the wait below would be satisfied by the file of the case before.
        fs::remove(out);
        std::string error;
        EXPECT_TRUE(openInDesktopBrowser(c.asked, &error)) << error;
        EXPECT_TRUE(korvalen::test::WaitForEvent([&] { return fs::exists(out); })) << c.asked;
        // Exactly one NUL at the end shows that the address arrived as one argument, spaces
        // included. A text with a leading dash gets "./" in front, so the opener cannot take it
        // for an option.
        EXPECT_EQ(readFile(out), c.received + '\0') << c.asked;
    }
    EXPECT_FALSE(openInDesktopBrowser(""));

    ::setenv("PATH", oldPath.c_str(), 1);
    ::unsetenv("KORVALEN_TEST_BROWSER_OUT");
}

int main(int argc, char** argv)
{
    // Comes before GoogleTest is set up, so a child neither has its arguments interpreted nor runs
    // tests. A result of zero or more is the child's exit status.
    int child = childMain(argc, argv);
    if (child >= 0)
        return child;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
