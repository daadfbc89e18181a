#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// Block names private to one test run, so parallel runs never meet.
std::string testName(const std::string& tag)
{
    return "smtest-" + std::to_string(::getpid()) + "-" + tag;
}

// The file of a block in the user's folder.
std::string objectPath(const std::string& name)
{
    return SharedMemory::userFolder() + SharedMemory::systemName(name);
}

bool objectExists(const std::string& name)
{
    struct stat st {};
    return ::lstat(objectPath(name).c_str(), &st) == 0;
}

// Runs `body` in a child process and returns its exit code (-1 when it did
// not exit normally).
int inChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child that maps the block, writes `value` at `offset`, reports whether it
// created the block ('c') or found it ('f'), and then holds it until killed.
struct Holder {
    pid_t pid = -1;
    char report = 0;

    Holder(const std::string& name, std::size_t size, std::size_t offset, std::uint8_t value)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            SharedMemory m;
            char c = 'e';
            if (m.open(name, size).ok()) {
                m.data()[offset] = value;
                c = m.created() ? 'c' : 'f';
            }
            if (::write(fds[1], &c, 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        if (pid > 0 && ::read(fds[0], &report, 1) != 1)
            report = 0;
        ::close(fds[0]);
    }

    void kill9()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~Holder() { kill9(); }
};

bool allZero(const SharedMemory& m)
{
    return std::all_of(m.data(), m.data() + m.size(), [](std::uint8_t b) { return b == 0; });
}

} // namespace

TEST(SharedMemory, SystemNames)
{
    // The names without a session scope (the test runner sets one).
    const char* saved = std::getenv(kSessionScopeVariable);
    const std::string restore = saved ? saved : "";
    const bool hadScope = saved != nullptr;
    ::unsetenv(kSessionScopeVariable);
    struct Restore {
        const std::string& value;
        bool had;
        ~Restore()
        {
            if (had)
                ::setenv(kSessionScopeVariable, value.c_str(), 1);
        }
    } restoreScope{restore, hadScope};

    const std::string prefix = "/korvalen-" + std::to_string(::geteuid()) + "-";
    struct Case {
        std::string name, expected;
    } cases[] = {
        {"marrik_shared_memory", prefix + "marrik_shared_memory"},
        {"pexilon_billboard", prefix + "pexilon_billboard"},
        {"c_\\x/y z.ckt1", prefix + "c_%5Cx%2Fy%20z.ckt1"},
        {"..", prefix + ".."},
        {"100%", prefix + "100%25"},
        {"~\xE9", prefix + "%7E%E9"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SharedMemory::systemName(c.name), c.expected) << c.name;

    // Long names stay one path component and distinct, whatever they hold.
    const std::string longA(300, 'x');
    const std::string longB = longA + "y";
    const std::string longC(255, '/');
    for (const std::string& n : {longA, longB, longC}) {
        const std::string s = SharedMemory::systemName(n);
        EXPECT_LT(s.size(), 250u);
        EXPECT_EQ(std::count(s.begin(), s.end(), '/'), 1);
        EXPECT_EQ(s.rfind(prefix, 0), 0u);
    }
    EXPECT_NE(SharedMemory::systemName(longA), SharedMemory::systemName(longB));
}

// A session scope keeps the blocks of one session apart from the user's
// others; values that are not a short plain word are ignored.
TEST(SharedMemory, SessionScopeSeparatesBlocks)
{
    const std::string uid = std::to_string(::geteuid());
    struct Case {
        const char* scope; // nullptr: unset
        std::string expected;
    } cases[] = {
        {nullptr, "/korvalen-" + uid + "-mailbox"},
        {"run-7_a", "/korvalen-" + uid + "+run-7_a-mailbox"},
        {"", "/korvalen-" + uid + "-mailbox"},
        {"a/b", "/korvalen-" + uid + "-mailbox"},
        {"with space", "/korvalen-" + uid + "-mailbox"},
        {"x23456789012345678901234567890123", "/korvalen-" + uid + "-mailbox"}, // 33 characters
    };
    const char* saved = std::getenv(kSessionScopeVariable);
    const std::string restore = saved ? saved : "";
    for (const Case& c : cases) {
        if (c.scope)
            ::setenv(kSessionScopeVariable, c.scope, 1);
        else
            ::unsetenv(kSessionScopeVariable);
        EXPECT_EQ(SharedMemory::systemName("mailbox"), c.expected) << (c.scope ? c.scope : "(unset)");
    }
    // The longest scope with the longest name still fits one path component.
    ::setenv(kSessionScopeVariable, std::string(kMaxSessionScope, 's').c_str(), 1);
    EXPECT_LE(SharedMemory::systemName(std::string(400, '\\')).size(), 255u);
    EXPECT_LE(SharedMemory::systemName(std::string(200, 'n')).size(), 255u);

    // Same name, two scopes: two blocks.
    const std::string name = testName("scoped");
    ::setenv(kSessionScopeVariable, "scopeA", 1);
    SharedMemory a;
    ASSERT_TRUE(a.open(name, 64).ok());
    a.data()[0] = 7;
    ::setenv(kSessionScopeVariable, "scopeB", 1);
    SharedMemory b;
    ASSERT_TRUE(b.open(name, 64).ok());
    EXPECT_TRUE(b.created());
    EXPECT_EQ(b.data()[0], 0);
    ::setenv(kSessionScopeVariable, "scopeA", 1);
    SharedMemory again;
    ASSERT_TRUE(again.open(name, 64).ok());
    EXPECT_FALSE(again.created());
    EXPECT_EQ(again.data()[0], 7);
    if (saved)
        ::setenv(kSessionScopeVariable, restore.c_str(), 1);
    else
        ::unsetenv(kSessionScopeVariable);
}

TEST(SharedMemory, FirstOpenerEmptiesThePrivateBlockLaterOnesShareIt)
{
    const std::string name = testName("first");
    SharedMemory a;
    ASSERT_TRUE(a.open(name, 1032).ok());
    EXPECT_TRUE(a.created());
    EXPECT_EQ(a.size(), 1032u);
    EXPECT_TRUE(allZero(a));

    // The object is the user's, readable and writable by the user alone.
    const int fd = ::open(objectPath(name).c_str(), O_RDONLY | O_NOFOLLOW);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    ::close(fd);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    a.data()[24] = 'G';
    SharedMemory b;
    ASSERT_TRUE(b.open(name, 1032).ok());
    EXPECT_FALSE(b.created());
    EXPECT_EQ(b.data()[24], 'G');
    b.data()[8] = 1;
    EXPECT_EQ(a.data()[8], 1);

    // A block outlives its first opener while another holds it.
    a.close();
    EXPECT_FALSE(a.isOpen());
    SharedMemory c(std::move(b));
    EXPECT_FALSE(b.isOpen());
    ASSERT_TRUE(a.open(name, 1032).ok());
    EXPECT_FALSE(a.created());
    EXPECT_EQ(a.data()[24], 'G');

    // Once every holder has closed, the object is gone and comes back empty.
    a.close();
    c.close();
    EXPECT_FALSE(objectExists(name));
    ASSERT_TRUE(a.open(name, 1032).ok());
    EXPECT_TRUE(a.created());
    EXPECT_TRUE(allZero(a));
}

TEST(SharedMemory, TwoProcessesSeeEachOthersBytes)
{
    const std::string name = testName("procs");
    SharedMemory m;
    ASSERT_TRUE(m.open(name, 1032).ok());
    m.data()[24] = 'G';
    m.data()[1031] = 0x5A;

    const int rc = inChild([&] {
        SharedMemory c;
        if (!c.open(name, 1032).ok())
            return 10;
        if (c.created())
            return 11;
        if (c.data()[24] != 'G' || c.data()[1031] != 0x5A)
            return 12;
        c.data()[8] = 1;
        c.data()[60] = 3;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(m.data()[8], 1);
    EXPECT_EQ(m.data()[60], 3);
}

TEST(SharedMemory, BlockOfKilledHoldersComesBackEmpty)
{
    const std::string name = testName("killed");
    {
        Holder h(name, 1032, 5, 0xAB);
        ASSERT_EQ(h.report, 'c');
        h.kill9();
    }
    // The object is still there, but nobody holds it any more.
    EXPECT_TRUE(objectExists(name));
    SharedMemory m;
    ASSERT_TRUE(m.open(name, 1032).ok());
    EXPECT_TRUE(m.created());
    EXPECT_TRUE(allZero(m));

    // A holder killed while another program keeps the block: its bytes stay.
    m.data()[24] = 'G';
    {
        Holder h(name, 1032, 14, 1);
        ASSERT_EQ(h.report, 'f');
        h.kill9();
    }
    EXPECT_EQ(m.data()[14], 1);
    EXPECT_EQ(m.data()[24], 'G');
    m.close();
}

TEST(SharedMemory, OneCreatorAmongSimultaneousOpeners)
{
    const std::string name = testName("race");
    constexpr int kChildren = 8;
    int start[2], done[2], hold[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(done), 0);
    ASSERT_EQ(::pipe(hold), 0);
    std::vector<pid_t> pids;
    for (int i = 0; i < kChildren; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            ::close(done[0]);
            ::close(hold[1]);
            char c;
            if (::read(start[0], &c, 1) != 0) // wait until the parent lets all go
                ::_exit(2);
            SharedMemory m;
            c = 'e';
            if (m.open(name, 4096).ok())
                c = m.created() ? 'c' : 'f';
            if (::write(done[1], &c, 1) != 1)
                ::_exit(2);
            if (::read(hold[0], &c, 1) != 0) // hold the block until released
                ::_exit(2);
            m.close();
            ::_exit(0);
        }
        ASSERT_GT(pid, 0);
        pids.push_back(pid);
    }
    ::close(start[0]);
    ::close(done[1]);
    ::close(hold[0]);
    ::close(start[1]); // all children start at once
    std::string reports;
    char c;
    while (reports.size() < kChildren && ::read(done[0], &c, 1) == 1)
        reports += c;
    ::close(hold[1]);
    ::close(done[0]);
    for (pid_t pid : pids)
        ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), 'c'), 1) << reports;
    EXPECT_EQ(std::count(reports.begin(), reports.end(), 'f'), kChildren - 1) << reports;
    EXPECT_FALSE(objectExists(name));
}

TEST(SharedMemory, ExistingOnlyAndSizeRules)
{
    const std::string name = testName("existing");
    SharedMemory probe;
    EXPECT_EQ(probe.open(name, 4880, SharedMemoryOpen::ExistingOnly).status, SharedMemoryStatus::NotFound);
    EXPECT_FALSE(objectExists(name));

    // A block left behind by a killed program does not count as existing.
    {
        Holder h(name, 4980, 0, 1);
        ASSERT_EQ(h.report, 'c');
        h.kill9();
    }
    EXPECT_EQ(probe.open(name, 4880, SharedMemoryOpen::ExistingOnly).status, SharedMemoryStatus::NotFound);
    EXPECT_FALSE(objectExists(name));

    // The creator chose 4880 + 100 bytes; openers that know only the fixed
    // part map the whole block.
    SharedMemory creator;
    ASSERT_TRUE(creator.open(name, 4980).ok());
    ASSERT_TRUE(probe.open(name, 4880, SharedMemoryOpen::ExistingOnly, SharedMemorySize::AtLeast).ok());
    EXPECT_FALSE(probe.created());
    EXPECT_EQ(probe.size(), 4980u);

    SharedMemory other;
    struct Case {
        std::size_t size;
        SharedMemorySize rule;
        SharedMemoryStatus expected;
    } cases[] = {
        {4980, SharedMemorySize::Exact, SharedMemoryStatus::Ok},
        {4880, SharedMemorySize::Exact, SharedMemoryStatus::SizeMismatch},
        {5000, SharedMemorySize::Exact, SharedMemoryStatus::SizeMismatch},
        {5000, SharedMemorySize::AtLeast, SharedMemoryStatus::SizeMismatch},
        {1, SharedMemorySize::AtLeast, SharedMemoryStatus::Ok},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(other.open(name, c.size, SharedMemoryOpen::OpenOrCreate, c.rule).status, c.expected) << c.size;
        EXPECT_EQ(other.isOpen(), c.expected == SharedMemoryStatus::Ok);
        EXPECT_FALSE(other.created());
    }
}

TEST(SharedMemory, RefusesBadRequestsAndForeignObjects)
{
    SharedMemory m;
    EXPECT_EQ(m.open("", 16).status, SharedMemoryStatus::BadName);
    EXPECT_EQ(m.open(testName("size"), 0).status, SharedMemoryStatus::BadSize);
    EXPECT_EQ(m.open(testName("size"), SharedMemory::kMaxSize + 1).status, SharedMemoryStatus::BadSize);
    EXPECT_FALSE(m.isOpen());

    // An object that others may read or write is never used.
    ::mkdir(SharedMemory::userFolder().c_str(), 0700);
    const std::string name = testName("loose");
    const std::string path = objectPath(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, 0644), 0);
    ::close(fd);
    const SharedMemoryResult r = m.open(name, 16);
    EXPECT_EQ(r.status, SharedMemoryStatus::LooseMode);
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(m.isOpen());
    EXPECT_EQ(m.open(name, 16, SharedMemoryOpen::ExistingOnly).status, SharedMemoryStatus::LooseMode);
    ::unlink(path.c_str());
}

namespace {

// Sets an environment variable for one scope and restores it after.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// A runtime folder of the test's own, so that what is planted in it never
// reaches the user's real blocks.
class PrivateRuntime : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvalen-smtest-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        runtime_ = pattern;
        variable_ = std::make_unique<ScopedVariable>("XDG_RUNTIME_DIR", runtime_.c_str());
        folder_ = runtime_ + "/korvalen";
    }
    void TearDown() override
    {
        variable_.reset();
        ::chmod(folder_.c_str(), 0700);
        const std::string command = "rm -rf '" + runtime_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string gatePath() const
    {
        const std::string sys = SharedMemory::systemName("x");
        return folder_ + sys.substr(0, sys.size() - 2) + ".gate";
    }
    static bool exists(const std::string& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }

    std::string runtime_, folder_;
    std::unique_ptr<ScopedVariable> variable_;
};

} // namespace

TEST_F(PrivateRuntime, BlocksLiveInTheUsersRuntimeFolder)
{
    EXPECT_EQ(SharedMemory::userFolder(), folder_);
    {
        ScopedVariable relative("XDG_RUNTIME_DIR", "run/user");
        EXPECT_EQ(SharedMemory::userFolder(), "/dev/shm/korvalen-" + std::to_string(::geteuid()));
    }
    {
        ScopedVariable unset("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(SharedMemory::userFolder(), "/dev/shm/korvalen-" + std::to_string(::geteuid()));
    }
    {
        // A runtime folder that does not exist: a message that names the place.
        const std::string missing = runtime_ + "/missing";
        ScopedVariable gone("XDG_RUNTIME_DIR", missing.c_str());
        SharedMemory n;
        const SharedMemoryResult r = n.open(testName("home"), 64);
        EXPECT_EQ(r.status, SharedMemoryStatus::SystemError);
        EXPECT_NE(r.message.find(missing + "/korvalen"), std::string::npos) << r.message;
        EXPECT_FALSE(n.isOpen());
    }
    SharedMemory m;
    ASSERT_TRUE(m.open(testName("home"), 64).ok());
    struct stat st {};
    ASSERT_EQ(::lstat(folder_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(exists(folder_ + SharedMemory::systemName(testName("home"))));
    // Nobody holds the gate between calls: no gate file is left behind.
    EXPECT_FALSE(exists(gatePath()));
    m.close();
    EXPECT_FALSE(exists(gatePath()));
}

// What another user (or a mistake) can plant in the folder's place, in the
// gate's place or in a block's place is refused with a message naming it,
// and what it points to is left alone.
TEST_F(PrivateRuntime, PlantedFolderGateOrBlockIsRefused)
{
    const std::string elsewhere = runtime_ + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const std::string block = testName("planted");
    struct Case {
        const char* what;
        std::function<bool()> plant; // false: cannot be set up here
        SharedMemoryStatus expected;
        std::string named;
    } cases[] = {
        {"folder is a symbolic link", [&] { return ::symlink(elsewhere.c_str(), folder_.c_str()) == 0; },
         SharedMemoryStatus::Unsafe, folder_},
        {"folder open to others",
         [&] { return ::mkdir(folder_.c_str(), 0700) == 0 && ::chmod(folder_.c_str(), 0755) == 0; },
         SharedMemoryStatus::LooseMode, folder_},
        {"folder of another user",
         [&] {
             return ::geteuid() == 0 && ::mkdir(folder_.c_str(), 0700) == 0 &&
                    ::chown(folder_.c_str(), 4242, 4242) == 0;
         },
         SharedMemoryStatus::NotOwned, folder_},
        {"gate is a symbolic link",
         [&] {
             return ::mkdir(folder_.c_str(), 0700) == 0 &&
                    ::symlink((elsewhere + "/target").c_str(), gatePath().c_str()) == 0;
         },
         SharedMemoryStatus::Unsafe, ".gate"},
        {"gate open to others",
         [&] {
             if (::mkdir(folder_.c_str(), 0700) != 0)
                 return false;
             const int fd = ::open(gatePath().c_str(), O_CREAT | O_RDWR, 0600);
             const bool ok = fd >= 0 && ::fchmod(fd, 0666) == 0;
             ::close(fd);
             return ok;
         },
         SharedMemoryStatus::LooseMode, ".gate"},
        {"block is a symbolic link",
         [&] {
             return ::mkdir(folder_.c_str(), 0700) == 0 &&
                    ::symlink((elsewhere + "/target").c_str(), (folder_ + SharedMemory::systemName(block)).c_str()) ==
                        0;
         },
         SharedMemoryStatus::Unsafe, block},
    };
    for (const Case& c : cases) {
        ::chmod(folder_.c_str(), 0700);
        ASSERT_EQ(std::system(("rm -rf '" + folder_ + "'").c_str()), 0);
        if (!c.plant()) {
            ASSERT_NE(::geteuid(), 0u) << c.what << " could not be set up";
            continue; // only root can give a folder to another user
        }
        SharedMemory m;
        const SharedMemoryResult r = m.open(block, 64);
        EXPECT_EQ(r.status, c.expected) << c.what << ": " << r.message;
        EXPECT_NE(r.message.find(c.named), std::string::npos) << c.what << ": " << r.message;
        EXPECT_FALSE(m.isOpen()) << c.what;
        EXPECT_FALSE(exists(elsewhere + "/target")) << c.what;
        EXPECT_FALSE(exists(elsewhere + SharedMemory::systemName(block))) << c.what;
    }
}

// A gate left by a program killed while it held the gate is used and then
// removed; a block file of another user is refused.
TEST_F(PrivateRuntime, StaleGateIsRemovedForeignBlockRefused)
{
    ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
    const int fd = ::open(gatePath().c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    SharedMemory m;
    ASSERT_TRUE(m.open(testName("stale"), 64).ok());
    EXPECT_FALSE(exists(gatePath()));

    if (::geteuid() != 0)
        return; // only root can give a file to another user
    const std::string foreign = folder_ + SharedMemory::systemName(testName("foreign"));
    const int ffd = ::open(foreign.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(ffd, 0);
    ASSERT_EQ(::fchown(ffd, 4242, 4242), 0);
    ::close(ffd);
    SharedMemory other;
    EXPECT_EQ(other.open(testName("foreign"), 64).status, SharedMemoryStatus::NotOwned);
}
