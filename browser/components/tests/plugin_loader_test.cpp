// Validation plug-ins loaded for real: the test root's plugin/ folder holds
// a plug-in that accepts and refuses, one without the entry and a file that
// is no library. The loader answers what each gave and leaves nothing
// loaded; "Validate Part Number " over it takes the verdict, reports the
// missing entry and falls back to the built-in check.
#include "browser/components/plugin_loader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace browser::components;

namespace {

// The install root of the test plug-ins (native form, ending in '/').
constexpr const char* kPluginRoot = COMPONENTS_TEST_ROOT;

bool PluginStillLoaded(const std::string& family)
{
    const std::string native = std::string(kPluginRoot) + "plugin/validate" + family + ".so";
    void* handle = ::dlopen(native.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

TEST(CallValidationPlugin, AnswersWhatTheLibraryGaveAndFreesIt)
{
    using K = PluginAnswer::Kind;
    const struct {
        const char* family;
        const char* value;
        const char* number;
        K kind;
        int verdict;
    } cases[] = {
        {"TEST", "1k", "GOOD-1", K::Verdict, 1},     {"TEST", "1k", "BAD-1", K::Verdict, 3},
        {"TEST", "2k", "GOOD-1", K::Verdict, 0}, // the value reaches the plug-in as its first argument
        {"TEST", "1k", "OTHER", K::Verdict, 0},      {"NOENTRY", "1k", "GOOD-1", K::NoEntryPoint, 0},
        {"BROKEN", "1k", "GOOD-1", K::NotLoaded, 0}, {"ABSENT", "1k", "GOOD-1", K::NotLoaded, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.number);
        const PluginAnswer answer =
            CallValidationPlugin(ValidationPluginPath(kPluginRoot, c.family), c.value, c.number);
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(answer.verdict, c.verdict);
        EXPECT_FALSE(PluginStillLoaded(c.family)) << "the library is freed after its one call";
    }
}

TEST(CallValidationPlugin, ValidationTakesTheVerdictOrFallsBack)
{
    const struct {
        const char* style;
        const char* number;
        bool accepted;
        bool ranBuiltIn;
        std::vector<std::string> messages;
    } cases[] = {
        {"TEST", "GOOD-7", true, false, {}},
        {"TEST", "BAD-7", false, false, {}},
        // no verdict: the built-in check, which knows no such family
        {"TEST",
         "OTHER",
         true,
         true,
         {"There is no " + std::string(kPluginRoot) + "plugin\\validateTEST.so to process this request"}},
        {"NOENTRY",
         "GOOD-7",
         true,
         true,
         {std::string(kPluginRoot) + "plugin\\validateNOENTRY.so has no \"ValidatePartNum\" entry point",
          "There is no " + std::string(kPluginRoot) + "plugin\\validateNOENTRY.so to process this request"}},
        // a file that is no library counts as no plug-in, silently
        {"BROKEN",
         "GOOD-7",
         true,
         true,
         {"There is no " + std::string(kPluginRoot) + "plugin\\validateBROKEN.so to process this request"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + c.number);
        PickerFields fields;
        fields.style = c.style;
        fields.partNumber = c.number;
        fields.spiceValue = "1k";
        const PartNumberValidation v = ValidatePartNumber(fields, "", kPluginRoot, CallValidationPlugin);
        EXPECT_EQ(v.accepted, c.accepted);
        EXPECT_EQ(v.ranBuiltIn, c.ranBuiltIn);
        EXPECT_EQ(v.messages, c.messages);
    }
}

} // namespace
