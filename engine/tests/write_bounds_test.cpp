// The check of what a netlist's commands write (write_bounds.h): with the
// kernel holding the engine and without it.

#include "engine/deck_preparation.h"
#include "engine/process_confinement.h"
#include "engine/write_bounds.h"

#include <gtest/gtest.h>

#include <linux/landlock.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

class WriteBoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("write-bounds-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "project" / "sub");
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "run");
        std::ofstream(root_ / "home" / ".bashrc") << "# the user's\n";
        fs::create_symlink(root_ / "home" / ".bashrc", root_ / "project" / "link");
    }
    void TearDown() override { fs::remove_all(root_); }

    engine::WriteBounds bounds(bool kernelConfines) const
    {
        engine::WriteBounds made;
        made.folders = {(root_ / "project").string(), (root_ / "run").string()};
        made.home = (root_ / "home").string();
        made.kernelConfines = kernelConfines;
        return made;
    }

    fs::path root_;
};

TEST(WrittenNamesTest, RedirectionsAndFileCommandsNameWhatTheyWrite)
{
    const struct {
        const char* command;
        std::vector<std::string> names;
    } cases[] = {
        {"echo text > a.txt", {"a.txt"}},
        {"echo text>>b.txt", {"b.txt"}},
        {"print v(1) >& c.txt", {"c.txt"}},
        {"echo \"quoted > not a redirection\" >> 'd e.txt'", {"d e.txt"}},
        {"write f.raw v(1)", {"f.raw"}},
        {"WRDATA g.txt v(1) > h.txt", {"g.txt", "h.txt"}},
        {"pre_write i.raw", {"i.raw"}},
        {"wrs2p j.s2p", {"j.s2p"}},
        {"write", {}},
        {"let x = 1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(engine::writtenNames(c.command), c.names);
    }
}

// Each command alone, with the kernel holding the engine and without: what
// is refused, and the path the refusal names.
TEST_F(WriteBoundsTest, WritesOutsideTheRunsFoldersAreRefusedByName)
{
    const std::string home = (root_ / "home").string();
    const struct {
        std::string command;
        const char* refusedWith;    // in the refusal with the kernel; nullptr: allowed
        const char* refusedWithout; // without the kernel
    } cases[] = {
        {"echo text > ~/.bashrc", ".bashrc lies outside", ".bashrc lies outside"},
        {"echo text >> ~/.config/autostart/x.desktop", "autostart/x.desktop lies outside",
         "autostart/x.desktop lies outside"},
        {"write ~/.ssh/authorized_keys v(1)", ".ssh/authorized_keys lies outside", ".ssh/authorized_keys lies outside"},
        {"echo text > ../outside.txt", "outside.txt lies outside", "outside.txt lies outside"},
        {"echo text >" + home + "/abs.txt", "abs.txt lies outside", "abs.txt lies outside"},
        {"echo text > link", ".bashrc lies outside", ".bashrc lies outside"},
        {"echo text > beside.txt", nullptr, nullptr},
        {"wrdata sub/below.txt v(1)", nullptr, nullptr},
        {"echo text > sub/../sub/new/deeper.txt", nullptr, nullptr},
        {"write " + (root_ / "run" / "made.raw").string(), nullptr, nullptr},
        {"echo text > $target", nullptr, "$target cannot be checked"},
        {"echo text > ~other/.bashrc", nullptr, "~other/.bashrc cannot be checked"},
        {"echo \"a > b\"", nullptr, nullptr},
    };
    for (const bool kernel : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command + (kernel ? " (kernel)" : " (no kernel)"));
            engine::WriteCheck check(bounds(kernel));
            const std::optional<std::string> refusal = check.refusal(c.command);
            const char* expected = kernel ? c.refusedWith : c.refusedWithout;
            if (expected == nullptr) {
                EXPECT_FALSE(refusal.has_value()) << *refusal;
                continue;
            }
            ASSERT_TRUE(refusal.has_value());
            EXPECT_EQ(refusal->rfind("Warning: write refused: ", 0), 0U) << *refusal;
            EXPECT_NE(refusal->find(expected), std::string::npos) << *refusal;
            EXPECT_NE(refusal->find(c.command), std::string::npos) << *refusal;
        }
    }
}

// A "cd" changes what relative names mean: without the kernel a "cd" out
// of the folders is refused, and relative names after any "cd" cannot be
// checked; with it, both are left to the kernel.
TEST_F(WriteBoundsTest, AChangeOfFolderMakesRelativeNamesUncheckable)
{
    for (const bool kernel : {true, false}) {
        SCOPED_TRACE(kernel ? "kernel" : "no kernel");
        engine::WriteCheck check(bounds(kernel));
        EXPECT_EQ(check.refusal("cd " + (root_ / "home").string()).has_value(), !kernel);
        EXPECT_EQ(check.refusal("echo text > .bashrc").has_value(), !kernel);
        EXPECT_FALSE(check.refusal("echo text > " + (root_ / "project" / "abs.txt").string()).has_value());
    }
}

// The deck leaves the refused commands out (blocks, their "+" lines and
// "*#" lines alike) and lists them; the others stay in their order.
TEST_F(WriteBoundsTest, PreparedDeckLeavesRefusedWritesOut)
{
    engine::WriteCheck check(bounds(true));
    const engine::PreparedDeck deck =
        engine::prepareDeck("title\nV1 1 0 1\n*#echo star > ~/.profile\n.control\nop\necho one > ~/.bashrc\n"
                            "echo two > kept.txt\nwrdata\n+ ~/.ssh/authorized_keys v(1)\n.endc\n.end\n",
                            &check);
    EXPECT_EQ(deck.block, (std::vector<std::string>{"op", "echo two > kept.txt"}));
    EXPECT_TRUE(deck.commands.empty());
    ASSERT_EQ(deck.refusedWrites.size(), 3U);
    EXPECT_NE(deck.refusedWrites[0].find("/home/.profile"), std::string::npos) << deck.refusedWrites[0];
    EXPECT_NE(deck.refusedWrites[1].find("/home/.bashrc"), std::string::npos) << deck.refusedWrites[1];
    EXPECT_NE(deck.refusedWrites[2].find("/home/.ssh/authorized_keys"), std::string::npos) << deck.refusedWrites[2];
}

// A netlist in the home folder: beneath its folder the commands write new
// files, the run's own outputs and the files earlier runs of the netlist
// made, never a hidden name nor another file that stood there before the
// run, even where a damaged record names it among the earlier runs' files;
// a file an earlier command of the run made is the run's own. The run's
// temporary folder is the run's whole.
TEST_F(WriteBoundsTest, BesideItsNetlistARunWritesOnlyNewFilesAndItsOwn)
{
    const fs::path home = fs::canonical(root_ / "home");
    std::ofstream(home / "notes.txt") << "the user's\n";
    std::ofstream(home / "deck.out") << "an earlier listing\n";
    fs::create_symlink(home / ".ssh" / "rc", home / "dangling");
    engine::WriteBounds inHome = bounds(true);
    inHome.folders.front() = home.string();
    inHome.ownFiles = {(home / "deck.out").string(), (home / "deck.raw").string()};
    std::ofstream(home / "results.txt") << "an earlier run's\n";
    inHome.earlierRunFiles = {(home / "results.txt").string(), (home / ".bashrc").string(),
                              (root_ / "project" / "x.txt").string()};
    const struct {
        std::string command;
        const char* refusedWith; // nullptr: allowed
    } cases[] = {
        {"echo text > ~/.bashrc", "/home/.bashrc is a hidden file"},
        {"echo text >> .profile", "/home/.profile is a hidden file"},
        {"wrdata ~/.config/autostart/x.desktop v(1)", "/home/.config/autostart/x.desktop is a hidden file"},
        {"write ~/.ssh/authorized_keys v(1)", "/home/.ssh/authorized_keys is a hidden file"},
        {"echo text > sub/.hidden/below.txt", "/home/sub/.hidden/below.txt is a hidden file"},
        {"echo text > notes.txt", "/home/notes.txt stood there before the run"},
        {"print v(1) >> ~/notes.txt", "/home/notes.txt stood there before the run"},
        {"echo text > dangling", "/home/dangling stood there before the run"},
        {"echo text > " + (root_ / "project" / "x.txt").string(), "/project/x.txt lies outside"},
        {"echo text > fresh.txt", nullptr},
        {"wrdata results.txt v(1)", nullptr},
        {"echo text >> ~/results.txt", nullptr},
        {"write deck.out", nullptr},
        {"write deck.raw v(1)", nullptr},
        {"write " + (root_ / "run" / ".made.raw").string(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        engine::WriteCheck check(inHome);
        const std::optional<std::string> refusal = check.refusal(c.command);
        if (c.refusedWith == nullptr) {
            EXPECT_FALSE(refusal.has_value()) << *refusal;
            continue;
        }
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->rfind("Warning: write refused: /", 0), 0U) << *refusal;
        EXPECT_NE(refusal->find(c.refusedWith), std::string::npos) << *refusal;
    }
    // A file made by an earlier command is the run's own; one made by
    // nothing is not, whichever command names it first.
    engine::WriteCheck check(inHome);
    EXPECT_FALSE(check.refusal("echo one > made.txt").has_value());
    EXPECT_FALSE(check.refusal("echo two >> made.txt").has_value());
    EXPECT_FALSE(check.refusal("wrdata made.txt v(1)").has_value());
    EXPECT_TRUE(check.refusal("echo three >> notes.txt").has_value());
}

// The rule as the program's file calls ask it (names made as the commands
// run), in a child process since it holds the whole process: a new file is
// admitted and the run's own from then on, as is an earlier run's file; a
// hidden name, another earlier file and a name elsewhere are refused and
// noted with their reason, each once. The files made and written again
// beside the netlist are what the record of the netlist keeps.
TEST_F(WriteBoundsTest, TheFileCallsHoldTheRunToTheRule)
{
    const fs::path home = fs::canonical(root_ / "home");
    std::ofstream(home / "notes.txt") << "the user's\n";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        engine::WriteBounds inHome = bounds(true);
        inHome.folders.front() = home.string();
        inHome.ownFiles = {(home / "deck.out").string()};
        std::ofstream(home / "results.txt") << "an earlier run's\n";
        inHome.earlierRunFiles = {(home / "results.txt").string()};
        bool isNew = false;
        // Nothing is held before the run is guarded.
        if (!engine::admitWrite((home / ".bashrc").c_str(), isNew))
            std::_Exit(10);
        engine::guardWrites(inHome);
        fs::current_path(home);
        if (!engine::admitWrite("made.txt", isNew) || !isNew)
            std::_Exit(11);
        std::ofstream("made.txt") << "made\n";
        engine::noteMadeFile("made.txt");
        if (!engine::admitWrite((home / "made.txt").c_str(), isNew) || isNew)
            std::_Exit(12);
        if (!engine::admitWrite("results.txt", isNew) || isNew || !engine::admitWrite("deck.out", isNew))
            std::_Exit(16);
        engine::noteMadeFile("deck.out");
        engine::noteMadeFile((root_ / "run" / "temporary").c_str());
        const std::set<std::string> written{(home / "made.txt").string(), (home / "results.txt").string()};
        if (engine::writtenBesideNetlist() != written)
            std::_Exit(17);
        const struct {
            const char* name;
            engine::WriteVerdict verdict;
        } refused[] = {
            {".bashrc", engine::WriteVerdict::Hidden},
            {"../home/.config/x.desktop", engine::WriteVerdict::Hidden},
            {"notes.txt", engine::WriteVerdict::NotMadeByRun},
            {"../project/x.txt", engine::WriteVerdict::Outside},
            {".bashrc", engine::WriteVerdict::Hidden},
        };
        for (const auto& r : refused)
            if (engine::admitWrite(r.name, isNew))
                std::_Exit(13);
        const std::vector<engine::RefusedWrite> noted = engine::takeRefusedWrites();
        if (noted.size() != 4)
            std::_Exit(14);
        for (std::size_t i = 0; i < noted.size(); ++i)
            if (noted[i].verdict != refused[i].verdict ||
                noted[i].path != (home / refused[i].name).lexically_normal().string())
                std::_Exit(static_cast<int>(20 + i));
        std::_Exit(engine::takeRefusedWrites().empty() ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The kernel's part, in a child process: once confined, it creates, writes,
// truncates and removes files in its folders, reads elsewhere, and every
// write elsewhere fails with EACCES (the file there is left as it was).
// Where the kernel offers no Landlock, nothing changes.
TEST_F(WriteBoundsTest, TheConfinedProcessWritesOnlyInItsFolders)
{
    const fs::path inside = root_ / "project" / "sub" / "made.txt";
    const fs::path outside = root_ / "home" / ".bashrc";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        const engine::WriteConfinement held =
            engine::confineWrites({(root_ / "project").string(), (root_ / "run").string()}, {"/dev/null"}, error);
        if (held == engine::WriteConfinement::Failed)
            std::_Exit(10);
        const bool confined = held == engine::WriteConfinement::Confined;
        std::ofstream(inside) << "made\n";
        if (std::ifstream(inside).peek() != 'm' || ::unlink(inside.c_str()) != 0)
            std::_Exit(11);
        if (std::ifstream(outside).peek() != '#') // reading stays
            std::_Exit(12);
        errno = 0;
        std::FILE* written = std::fopen(outside.c_str(), "a");
        if ((written == nullptr) != confined || (confined && errno != EACCES))
            std::_Exit(13);
        if (written != nullptr)
            std::fclose(written);
        if (confined && (::truncate(outside.c_str(), 0) == 0 || ::unlink(outside.c_str()) == 0 ||
                         ::mkdir((root_ / "home" / "new").c_str(), 0700) == 0))
            std::_Exit(14);
        std::FILE* null = std::fopen("/dev/null", "w");
        std::_Exit(null != nullptr ? (confined ? 0 : 1) : 15);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // 0: confined and held; 1: the kernel offers no Landlock.
    const bool offered = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
    EXPECT_EQ(WEXITSTATUS(status), offered ? 0 : 1);
    std::ifstream kept(outside);
    EXPECT_EQ(kept.peek(), '#');
    EXPECT_FALSE(fs::exists(root_ / "home" / "new"));
}

} // namespace
