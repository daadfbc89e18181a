// The arguments a second start hands to the running program travel joined
// into one text; they come back as they were, empty ones and spaces
// included. A print into a file that exists replaces it only when the user
// agrees, and a running program refuses such a print handed to it.
#include "common/single_instance.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace korvalen {
namespace {

TEST(SingleInstance, HandedOverArgumentsComeBackAsTheyWere)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"/home/u/rc.DWG"},
        {"/p", "a file with spaces.dwg"},
        {"", "after an empty one", ""},
    };
    for (const auto& arguments : cases)
        EXPECT_EQ(SplitArguments(JoinArguments(arguments)), arguments) << arguments.size();
}

TEST(SingleInstance, AnInstanceObjectAnswersThroughItsCallbacks)
{
    std::vector<std::string> taken;
    auto object = std::make_shared<CInstanceObject>(
        [&](const std::vector<std::string>& arguments) {
            taken = arguments;
            return !arguments.empty();
        },
        [] {
            return std::vector<std::string>{"rc.DWG", "amp.DWG"};
        });
    EXPECT_TRUE(object->call("HandOver", {platform::Variant::fromString(JoinArguments({"x.dwg"}))}).toBool());
    EXPECT_EQ(taken, std::vector<std::string>{"x.dwg"});
    EXPECT_FALSE(object->call("HandOver", {platform::Variant::fromString("")}).toBool());
    EXPECT_EQ(SplitArguments(object->get("DocumentTitles").toString()),
              (std::vector<std::string>{"rc.DWG", "amp.DWG"}));
}

// A print may write a file that is not there without asking; over one that
// is, it asks, and only a Yes lets it write (a box nobody answers gives No).
TEST(PrintIntoFile, AFileThatExistsIsReplacedOnlyWhenTheUserAgrees)
{
    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() / ("print_into_file_" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const std::string taken = (scratch / "taken.pdf").string();
    const std::string fresh = (scratch / "fresh.pdf").string();
    std::ofstream(taken) << "mine";
    struct Case {
        std::string path;
        std::vector<int> answers; // empty: the box's default answer
        bool may;
        bool asked;
    } cases[] = {
        {fresh, {}, true, false},
        {taken, {platform::id::Yes}, true, true},
        {taken, {platform::id::No}, false, true},
        {taken, {}, false, true},
    };
    for (const Case& c : cases) {
        platform::ScopedRecordingMessages messages;
        for (int answer : c.answers)
            messages.answer(answer);
        EXPECT_EQ(MayPrintInto(c.path, "Caption"), c.may) << c.path;
        ASSERT_EQ(messages.shown.size(), c.asked ? 1u : 0u) << c.path;
        if (c.asked) {
            EXPECT_EQ(messages.shown[0].text, taken + " already exists.\nDo you want to replace it?");
            EXPECT_EQ(messages.shown[0].caption, "Caption");
        }
    }
    std::ifstream kept(taken);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine") << "asking wrote the file";

    // Handed over, a print that would replace a file is refused with a
    // message that names it; other requests pass.
    const ShellRequest print_to_taken{ShellRequest::Kind::PrintTo, "rc.DWG", "x", "pdf", taken};
    const std::vector<std::vector<ShellRequest>> passing = {
        {},
        {{ShellRequest::Kind::Open, taken, {}, {}, {}}},
        {{ShellRequest::Kind::PrintTo, "rc.DWG", "x", "PDF", fresh}},
        {{ShellRequest::Kind::PrintTo, "rc.DWG", "Office", "drv", taken}},
    };
    for (const auto& requests : passing)
        EXPECT_NO_THROW(RefusePrintsThatWouldReplace(requests)) << requests.size();
    try {
        RefusePrintsThatWouldReplace({{ShellRequest::Kind::Open, fresh, {}, {}, {}}, print_to_taken});
        ADD_FAILURE() << "a print over an existing file was taken";
    } catch (const platform::DispatchError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The print file " + taken + " already exists; it is not replaced. Remove it or name another.");
    }
    fs::remove_all(scratch);
}

} // namespace
} // namespace korvalen
