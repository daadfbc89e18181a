// The link to a DSP stand-in program over peers that keep or break its
// rules: a peer's list and answers are outside input, so every broken rule
// ends the link with a reason, and nothing waits longer than the answer
// time. The peers are small shell scripts that answer on their standard
// input, as the link expects of a DSP program. A peer that answers is given
// the tests' ceiling for an event as its answer time; one that never answers
// a short one.
#include "filters/dspcom/dsp_link.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using filters::DspLink;

// The answer time of a peer that never answers.
constexpr int kNoAnswerMs = 300;
// The answer time of a peer that answers.
constexpr int kAnswerMs = korvalen::test::kEventCeilingMs;

class DspLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("dsplink-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A peer whose answer to "list" is listAnswer (lines ended by "\n"),
    // that answers "get" with getAnswer and "set" with "ok".
    std::string writePeer(const std::string& name, const std::string& listAnswer, const std::string& getAnswer)
    {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << "#!/bin/sh\n"
                                              << "while read -r request rest; do\n"
                                              << "  case \"$request\" in\n"
                                              << "    list) printf '%s' '" << listAnswer << "' >&0 ;;\n"
                                              << "    get) printf '%s\\n' '" << getAnswer << "' >&0 ;;\n"
                                              << "    set) printf 'ok\\n' >&0 ;;\n"
                                              << "  esac\n"
                                              << "done\n";
        ::chmod(path.c_str(), 0755);
        return path.string();
    }

    fs::path folder_;
};

TEST_F(DspLinkTest, APeerThatKeepsTheRulesIsListedAndAnswers)
{
    DspLink link(kAnswerMs);
    ASSERT_TRUE(link.open(writePeer("good", "var share_gain 0\nvar out 7\nend\n", "value -1234"))) << link.error();
    ASSERT_EQ(link.variables().size(), 2u);
    EXPECT_EQ(link.find("OUT")->address, 7) << "names are found ignoring case";
    EXPECT_EQ(link.at(0)->name, "share_gain");
    EXPECT_EQ(link.at(3), nullptr);
    EXPECT_EQ(link.get(7), -1234);
    EXPECT_TRUE(link.set(0, 12));
    EXPECT_TRUE(link.relist());
    EXPECT_TRUE(link.connected());
}

TEST_F(DspLinkTest, ListsThatBreakARuleEndTheLinkWithTheirReason)
{
    std::string tooMany;
    for (std::size_t i = 0; i <= DspLink::kMaxVariables; ++i)
        tooMany += "var v" + std::to_string(i) + " " + std::to_string(i) + "\n";
    struct Case {
        const char* label;
        std::string list;
        const char* reason;
        int answerMs = kAnswerMs;
    } cases[] = {
        {"a name that is no C identifier", "var 9x 0\nend\n", "names are C identifiers"},
        {"an address out of range", "var a 70000\nend\n", "addresses 0 to 65535"},
        {"a name twice, in another case", "var a 0\nvar A 1\nend\n", "twice"},
        {"an address twice", "var a 0\nvar b 0\nend\n", "twice"},
        {"a line of another form", "variable a 0\nend\n", "not \"var <name> <address>\""},
        {"a line too long", "var " + std::string(300, 'a') + " 0\nend\n", "longer than 256 bytes"},
        {"a list without its end", "var a 0\n", "did not answer within 300 ms", kNoAnswerMs},
        {"too many variables", tooMany + "end\n", "more than 4096 variables"},
    };
    int index = 0;
    for (const Case& c : cases) {
        DspLink link(c.answerMs);
        EXPECT_FALSE(link.open(writePeer("peer" + std::to_string(index++), c.list, "value 0"))) << c.label;
        EXPECT_NE(link.error().find(c.reason), std::string::npos) << c.label << ": " << link.error();
        EXPECT_FALSE(link.connected()) << c.label;
        EXPECT_TRUE(link.variables().empty()) << c.label;
    }
}

TEST_F(DspLinkTest, AnswersToReadsAreCheckedAndARefusalKeepsTheLink)
{
    struct Case {
        const char* label;
        const char* answer;
        bool keepsLink;
        const char* reason;
    } cases[] = {
        {"a refusal", "error busy", true, "refused to read 0: busy"},
        {"a value beyond 16 bits", "value 40000", false, "not a 16-bit value"},
        {"a value that is no integer", "value 1.5", false, "not a 16-bit value"},
        {"another answer", "ok", false, "not a 16-bit value"},
    };
    int index = 0;
    for (const Case& c : cases) {
        DspLink link(kAnswerMs);
        ASSERT_TRUE(link.open(writePeer("reader" + std::to_string(index++), "var a 0\nend\n", c.answer))) << c.label;
        EXPECT_FALSE(link.get(0).has_value()) << c.label;
        EXPECT_EQ(link.connected(), c.keepsLink) << c.label;
        EXPECT_NE(link.error().find(c.reason), std::string::npos) << c.label << ": " << link.error();
    }
}

TEST_F(DspLinkTest, ProgramsThatCannotServeAreRefusedAtOnce)
{
    const fs::path silent = folder_ / "silent";
    std::ofstream(silent, std::ios::binary) << "#!/bin/sh\nexec cat >/dev/null\n";
    ::chmod(silent.c_str(), 0755);
    const fs::path quits = folder_ / "quits";
    std::ofstream(quits, std::ios::binary) << "#!/bin/sh\nexit 0\n";
    ::chmod(quits.c_str(), 0755);
    const fs::path plain = folder_ / "plain.txt";
    std::ofstream(plain, std::ios::binary) << "var a 0\n";
    struct Case {
        const char* label;
        std::string program;
        const char* reason;
        int answerMs = kAnswerMs;
    } cases[] = {
        {"a program that never answers", silent.string(), "did not answer within 300 ms", kNoAnswerMs},
        {"a program that ends at once", quits.string(), "DSP program"},
        {"a file that is no program", plain.string(), "is not a program file"},
        {"a folder", folder_.string(), "is not a program file"},
        {"no name", "", "is not a program file"},
    };
    for (const Case& c : cases) {
        DspLink link(c.answerMs);
        EXPECT_FALSE(link.open(c.program)) << c.label;
        EXPECT_NE(link.error().find(c.reason), std::string::npos) << c.label << ": " << link.error();
        EXPECT_FALSE(link.get(0).has_value()) << c.label;
    }
}

} // namespace
