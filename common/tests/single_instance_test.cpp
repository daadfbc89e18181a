// The arguments a second start hands to the running program travel joined
// into one text; they come back as they were, empty ones and spaces
// included.
#include "common/single_instance.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace korvalen
