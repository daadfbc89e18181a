// The memory ceiling of a run: where its size comes from, and a process that
// reaches it ends with the message and status of its own.
#include "platform/memory_ceiling.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>

namespace {

// The variable for the length of a test, put back as it was.
class CeilingVariable {
public:
    // A null value removes the variable for the test, which is not the same as setting it to an
    // empty text.
    explicit CeilingVariable(const char* value)
    {
        // The earlier value is copied before the variable changes, because setenv and unsetenv may
        // make the pointer from getenv useless.
        if (const char* earlier = std::getenv(platform::kMemoryCeilingVariable))
            earlier_ = earlier, hadEarlier_ = true;
        if (value != nullptr)
            ::setenv(platform::kMemoryCeilingVariable, value, 1);
        else
            ::unsetenv(platform::kMemoryCeilingVariable);
    }
    ~CeilingVariable()
    {
        // A variable that was not set before is removed again instead of being left empty;
        // hadEarlier_ tells the two cases apart.
        if (hadEarlier_)
            ::setenv(platform::kMemoryCeilingVariable, earlier_.c_str(), 1);
        else
            ::unsetenv(platform::kMemoryCeilingVariable);
    }
    // A copy would write the earlier value back a second time when it is destroyed.
    CeilingVariable(const CeilingVariable&) = delete;
    CeilingVariable& operator=(const CeilingVariable&) = delete;

private:
    std::string earlier_;
    bool hadEarlier_ = false;
};

std::uint64_t threeQuartersOfTheMemory()
{
    // The shift binds more loosely than the products, so it turns the whole byte count into
    // megabytes. With 4194304 pages of 4096 bytes: a quarter is 1048576 pages, three quarters are
    // 3145728, that is 12884901888 bytes or 12288 MB.
    return static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) / 4 * 3 *
               static_cast<std::uint64_t>(::sysconf(_SC_PAGE_SIZE)) >>
           20;
}

TEST(MemoryCeiling, TheVariableOverridesTheDefaultOfThreeQuartersOfTheMemory)
{
    const struct {
        const char* value; // nullptr: not set
        std::uint64_t megabytes;
        const char* from;
        const char* problem; // in the problem's text; nullptr: none
    } cases[] = {
        {"64", 64, "KORVALEN_MEMORY_CEILING_MB", nullptr},
        {" 128 ", 128, "KORVALEN_MEMORY_CEILING_MB", nullptr},
        {"0", 0, "KORVALEN_MEMORY_CEILING_MB", nullptr},
        {nullptr, threeQuartersOfTheMemory(), "three quarters of the machine's memory", nullptr},
        {"lots", threeQuartersOfTheMemory(), "three quarters of the machine's memory", "\"lots\" is not a number"},
        {"-5", threeQuartersOfTheMemory(), "three quarters of the machine's memory", "\"-5\" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(not set)");
        // Lives for one turn of the loop, so the next case starts from the variable's earlier
        // state.
        const CeilingVariable variable(c.value);
        std::string problem;
        const platform::MemoryCeiling ceiling = platform::memoryCeiling(&problem);
        EXPECT_EQ(ceiling.megabytes, c.megabytes);
        EXPECT_EQ(ceiling.from, c.from);
        if (c.problem == nullptr)
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    // Two zeros would also agree in the cases above; this rules that out.
    EXPECT_GT(threeQuartersOfTheMemory(), 0U);
}

// A child applies a small ceiling and asks for more: it ends with status 3
// and the message on its error stream; one that stays below it goes on.
TEST(MemoryCeiling, AnAllocationBeyondTheCeilingEndsTheProcessWithItsMessage)
{
    // One request of 4 MB and one of 96 MB, on either side of the 32 MB ceiling that the child
    // sets.
    for (const std::size_t asked : {std::size_t{4} << 20, std::size_t{96} << 20}) {
        SCOPED_TRACE(asked);
        int errors[2];
        ASSERT_EQ(::pipe(errors), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(errors[1], STDERR_FILENO);
            // The child leaves through _Exit on its own paths, so it never runs the exit handlers
            // or the remaining tests it inherited. Status 10 means the ceiling could not be
            // applied, 11 that the block did not hold what was written.
            std::string error;
            if (!platform::applyMemoryCeiling("ceiling_test", {32, "a test"}, error))
                std::_Exit(10);
            char* block = new char[asked];
            // Writing to the block makes the system provide its pages; the last byte is then read
            // back for the exit status.
            std::memset(block, 1, asked);
            std::_Exit(block[asked - 1] == 1 ? 0 : 11);
        }
        ::close(errors[1]);
        // The parent has closed its own write end, so read returns 0 once the child has ended.
        // Reading comes before waitpid, so a child with much to say cannot block on a full pipe.
        std::string said;
        char buffer[256];
        for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<std::size_t>(n));
        ::close(errors[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit status has a meaning only for a child that exited by itself.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        if (asked < (std::size_t{32} << 20)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(WEXITSTATUS(status), platform::kMemoryCeilingExitCode);
            EXPECT_EQ(said,
                      "ceiling_test: Error: the run reached its memory ceiling of 32 MB (a test) and is ended.\n");
        }
    }
}

} // namespace
