// Texts written into command scripts as one argument: what the interpreter
// hands the command for the quoted form, unquoted as the label commands do,
// is the text itself.
#include <string>

#include <gtest/gtest.h>

#include "common/text_utils.h"
#include "script/graph_hooks.h"
#include "script/script.h"

using namespace script;

namespace {

class ScriptQuote : public ::testing::Test {
protected:
    // The text that makelabel hands the document for the line, unquoted.
    std::string read_back(const std::string& line)
    {
        hooks.calls.clear();
        cp_evloop(line.c_str());
        const std::string prefix = "make_label comment ";
        if (hooks.calls.size() != 1 || hooks.calls[0].rfind(prefix, 0) != 0)
            return "<no label: " + sink.transcript + ">";
        return UnquoteString(hooks.calls[0].substr(prefix.size()).c_str(), true);
    }

    StringSink sink;
    RecordingGraphHooks hooks;
    ScriptSession session{&sink, &hooks};
};

TEST_F(ScriptQuote, QuotedTextsReadBackUnchanged)
{
    const char* const texts[] = {
        "plain",
        "two words",
        "  leading and trailing blanks  ",
        "line one\r\nline two",
        "line one\nline two",
        "tab\tand blank",
        "say \"hi\" to all",
        "\"enclosed\"",
        "\"",
        "a\"b",
        "\"\"",
        "quote \" at the end of a line\r\n\"next\" line",
        "back\\slash and \"quote\"",
        "C:\\dir with blanks\\",
        "trailing backslash \\",
        "a=b, (c) \"d\"",
    };
    for (const char* text : texts) {
        const std::string quoted = QuoteForScript(text);
        EXPECT_EQ(read_back("makelabel comment " + quoted), text) << quoted;
    }
}

// The quoted form of a double quote is neither read as the end of the word
// nor as a quote of its own: the rest of the line stays as it was.
TEST_F(ScriptQuote, QuotedDoubleQuoteLeavesTheFollowingWordsAlone)
{
    cp_evloop(("makelabel comment " + QuoteForScript("x \"") + " extra").c_str());
    EXPECT_NE(sink.transcript.find("makelabel: too many args."), std::string::npos) << sink.transcript;
    EXPECT_TRUE(hooks.calls.empty());
}

} // namespace
