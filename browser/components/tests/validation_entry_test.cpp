// The validation entry: plug-in verdicts, the built-in check, and which
// family names may name a plug-in library.
#include "browser/components/validation_entry.h"

#include <gtest/gtest.h>

using namespace browser::components;

namespace {

constexpr const char* kRoot = "C:\\K\\";

// Stands in for the plug-in loader: it gives the same answer to each call and records the paths,
// so a test can tell whether a library was asked for and how often.
struct PluginCalls {
    PluginAnswer answer;
    std::vector<std::string> paths;

    // The returned callable holds a pointer to this object, so the object must outlive it and stay
    // in place.
    PluginCaller Caller()
    {
        return [this](const std::string& path, const std::string&, const std::string&) {
            paths.push_back(path);
            return answer;
        };
    }
};

TEST(ValidatePartNumber, PluginVerdictsAndTheBuiltInCheck)
{
    using K = PluginAnswer::Kind;
    // Verdict 1 accepts and 3 refuses without the built-in check; 0, or a library that can't be
    // used, hands over to it. A missing entry point is also reported, but a library that didn't
    // load is mentioned only for RTR22, whose number is still accepted. The empty style is refused
    // although the plug-in would have accepted it.
    const struct {
        const char* style;
        const char* number;
        PluginAnswer answer;
        bool accepted;
        bool ranBuiltIn;
        const char* message;
    } cases[] = {
        {"RLR", "RLR07C4701FR", {K::Verdict, 1}, true, false, nullptr},
        {"RLR", "RLR07C4701FR", {K::Verdict, 3}, false, false, nullptr},
        {"RLR", "RLR07C4801FR", {K::Verdict, 0}, false, true, nullptr}, // no verdict: built-in, wrong value
        {"RLR", "RLR07C4701FR", {K::NotLoaded, 0}, true, true, nullptr},
        {"RLR",
         "RLR07C4701FR",
         {K::NoEntryPoint, 0},
         true,
         true,
         "C:\\K\\plugin\\validateRLR.so has no \"ValidatePartNum\" entry point"},
        {"CWR", "CWR06CC106KD", {K::NotLoaded, 0}, false, true, nullptr},
        {"RTR22",
         "x",
         {K::NotLoaded, 0},
         true,
         true,
         "There is no C:\\K\\plugin\\validateRTR22.so to process this request"},
        {"", "x", {K::Verdict, 1}, false, false, kSelectPartMessage},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so the number of paths counts this case's calls alone.
        PluginCalls plugin{c.answer, {}};
        PickerFields fields;
        fields.style = c.style;
        fields.partNumber = c.number;
        // Agrees with the 4701 in the RLR numbers (470 times 10) but not with 4801, so the
        // built-in check can both accept and refuse.
        fields.spiceValue = "4.7k";
        const PartNumberValidation v = ValidatePartNumber(fields, "", kRoot, plugin.Caller());
        SCOPED_TRACE(std::string(c.style) + " " + c.number);
        EXPECT_EQ(v.accepted, c.accepted);
        EXPECT_EQ(v.ranBuiltIn, c.ranBuiltIn);
        // Compares the whole list, so an unexpected extra message fails the case too.
        EXPECT_EQ(v.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(plugin.paths.size(), *c.style ? 1u : 0u);
    }
}

TEST(ValidatePartNumber, OnlyPlainFamilyNamesReachTheFileSystem)
{
    // The family name becomes part of a file name, so separators, dots, spaces, line ends and
    // bytes outside ASCII are refused; letters, digits and underscores pass.
    const struct {
        const char* family;
        bool plain;
    } names[] = {{"RLR", true},  {"RM_Chip", true}, {"G311P742", true}, {"", false},         {"..\\x", false},
                 {"a/b", false}, {"R R", false},    {"RLR.dll", false}, {"\xC2\xB1", false}, {"RN_\n", false}};
    for (const auto& n : names) {
        EXPECT_EQ(IsPluginFamilyName(n.family), n.plain) << n.family;
        PluginCalls plugin{{PluginAnswer::Kind::Verdict, 1}, {}};
        PickerFields fields;
        fields.style = n.family;
        ValidatePartNumber(fields, "", kRoot, plugin.Caller());
        // The validation must apply the same rule as the predicate: a refused name never gets as
        // far as the plug-in caller.
        EXPECT_EQ(plugin.paths.size(), n.plain ? 1u : 0u) << n.family;
    }
    // without an install root no library is looked for
    PluginCalls plugin{{PluginAnswer::Kind::Verdict, 1}, {}};
    PickerFields fields;
    fields.style = "RLR";
    fields.partNumber = "RLR07C4701FR";
    fields.spiceValue = "4.7k";
    EXPECT_TRUE(ValidatePartNumber(fields, "", "", plugin.Caller()).ranBuiltIn);
    EXPECT_TRUE(plugin.paths.empty());
    EXPECT_EQ(ValidationPluginPath(kRoot, "RLR"), "C:\\K\\plugin\\validateRLR.so");
}

} // namespace
