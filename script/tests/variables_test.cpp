// Shell variables: numbers read back as integers and reals, and list values
// that replace the list they had.
#include <string>

#include <gtest/gtest.h>

#include "script/script.h"

using namespace script;

namespace {

// Checks shell variables through the C++ calls and through set, unset and echo. Each test builds
// its own context on a local sink and makes it the active one for its scope, so variables set in
// one test are not seen by the next. The cases cover number conversion, ownership of list entries
// and the switches mirrored in the user settings.
TEST(Variables, NumbersReadAsIntegersAndReals)
{
    StringSink sink;
    ScriptContext context(&sink);
    ActiveScriptContext use(context);
    ShellVariable number;
    number.i = -7;
    cp_vset("count", CP_NUM, number);
    cp_vset_real("ratio", 2.75);
    cp_vset_real("huge", 1e12);
    cp_vset_real("tiny", -1e12);
    cp_vset_string("word", "12");
    cp_vset_bool("flag", true);

    // Integer reads cut the fraction, so 2.75 gives 2, and clamp large values symmetrically: -1e12
    // gives -2147483647, one above the smallest 32-bit int. A string of digits such as 12 is no
    // number here.
    const struct {
        const char* name;
        bool number;
        int as_int;
        double as_real;
    } kCases[] = {
        {"count", true, -7, -7.0},
        {"ratio", true, 2, 2.75},
        {"huge", true, 2147483647, 1e12},
        {"tiny", true, -2147483647, -1e12},
        {"word", false, 0, 0},
        {"flag", false, 0, 0},
        {"unset", false, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starting at 0 lets the refused cases expect 0 in both results.
        int as_int = 0;
        double as_real = 0;
        EXPECT_EQ(cp_getvar_int(c.name, as_int), c.number);
        EXPECT_EQ(cp_getvar_real(c.name, as_real), c.number);
        EXPECT_EQ(as_int, c.as_int);
        EXPECT_EQ(as_real, c.as_real);
    }
}

TEST(Variables, AListValueReplacesTheOldListAndCopiesKeepTheirOrder)
{
    StringSink sink;
    ScriptContext context(&sink);
    ActiveScriptContext use(context);
    cp_evloop("set items = ( a b c )");
    cp_evloop("set items = ( d e )");
    sink.transcript.clear();
    cp_evloop("echo $items");
    EXPECT_EQ(sink.transcript, "d e\n");

    ShellVariable list;
    ShellVariable* first = new ShellVariable{CP_STRING, "", false, 0, 0, "x", nullptr, nullptr};
    first->next = new ShellVariable{CP_STRING, "", false, 0, 0, "y", nullptr, nullptr};
    list.list = first;
    list.kind = CP_LIST;
    ShellVariable* copy = copy_variable(&list);
    // Fetched before first is freed, since the link to it lives in that entry; each entry is then
    // freed by its own call.
    ShellVariable* second = first->next;
    free_variable(first); // the copy owns its own entries
    free_variable(second);
    // The entries are gone, so the local variable must not keep pointing at them.
    list.list = nullptr;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(cp_varwl(copy), (Words{"x", "y"}));
    cp_vset("pair", CP_LIST, *copy);
    free_variable(copy);
    sink.transcript.clear();
    cp_evloop("echo $pair");
    EXPECT_EQ(sink.transcript, "x y\n");
}

TEST(Variables, TheShellSwitchesFollowSetAndUnset)
{
    StringSink sink;
    ScriptContext context(&sink);
    ActiveScriptContext use(context);
    const struct {
        const char* name;
        bool UserSettings::*flag;
    } kSwitches[] = {{"noglob", &UserSettings::noglob},
                     {"nonomatch", &UserSettings::nonomatch},
                     {"noclobber", &UserSettings::noclobber},
                     {"ignoreeof", &UserSettings::ignoreeof}};
    // Lists every switch that is on, so the comparisons also catch a set or unset that touches
    // another switch.
    auto switchesOn = [&] {
        std::string on;
        for (const auto& s : kSwitches)
            if (settings().*s.flag)
                on += std::string(s.name) + " ";
        return on;
    };
    for (const auto& s : kSwitches) {
        cp_evloop(std::string("set ") + s.name);
        EXPECT_EQ(switchesOn(), std::string(s.name) + " ");
        cp_evloop(std::string("unset ") + s.name);
        EXPECT_EQ(switchesOn(), "");
    }
}

} // namespace
