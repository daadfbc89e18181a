// The piecewise-linear and transfer-function plug-ins' rules, with editors
// that record what their dialogs would show and answer as a user would.
#include "browser/codemodels/code_model_plugins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace browser::codemodels {
namespace {

// Stands in for the dialog: what it is asked to show goes into shown, and answer comes back as the
// user's reply. An empty answer plays Cancel, so the length of shown tells whether a dialog would
// have opened at all.
struct RecordingPwlEditor : PwlEditor {
    std::optional<PwlEdit> answer;
    std::vector<PwlEdit> shown;
    std::optional<PwlEdit> Edit(const PwlEdit& s) override
    {
        shown.push_back(s);
        return answer;
    }
};

struct RecordingTransferEditor : TransferEditor {
    std::optional<std::string> answer;
    std::vector<std::string> shown;
    std::optional<std::string> Edit(const std::string& parameter, const std::string& value) override
    {
        shown.push_back(parameter + "=" + value);
        return answer;
    }
};

// The first line is the heading the dialog must show, its CR LF included. The statement after it
// holds four number pairs, an input domain and a fraction that the tests expect back.
const std::string kModelText = "* triangle source\r\n.model tri pwl(xy_array=[0 0 1 1 2 2 3 0] input_domain=0.01 "
                               "fraction=TRUE)";

std::string DelimiterFile(const std::string& line)
{
    // Each call overwrites the same file, so a test sets up one plug-in with it at a time. The
    // stream is a temporary that closes at the end of its statement, which puts the text on disk
    // before the path is returned.
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "marrik_pwl.txt";
    std::ofstream(path, std::ios::binary) << "some heading\r\n" << line << "\r\n";
    return path.string();
}

TEST(CodeModelPlugins, EachPluginClaimsItsOwnParameters)
{
    RecordingPwlEditor pwlEditor;
    RecordingTransferEditor transferEditor;
    PwlPlugin pwl(pwlEditor, "");
    TransferPlugin transfer(transferEditor);
    struct Case {
        const char* parameter;
        int pwl, transfer;
    };
    // Names match in any case, and no name is claimed by both plug-ins. An unknown name and the
    // empty one must be claimed by neither.
    for (const Case& c : {Case{"XY_ARRAY", 1, 0}, Case{"input_domain", 1, 0}, Case{"Fraction", 1, 0},
                          Case{"num_coeff", 0, 1}, Case{"DEN_COEFF", 0, 1}, Case{"gain", 0, 0}, Case{"", 0, 0}}) {
        SCOPED_TRACE(c.parameter);
        EXPECT_EQ(pwl.queryParam(c.parameter), c.pwl);
        EXPECT_EQ(transfer.queryParam(c.parameter), c.transfer);
    }
}

TEST(CodeModelPlugins, ModelStatementValuesAndTableLayout)
{
    // The blanks around the equals signs and the line break inside the brackets check that the
    // value is cut out by its delimiters and not by fixed spacing.
    const std::string statement = ".model tri pwl(XY_ARRAY = [ 0 0\r\n1 1 ] input_domain=  0.01 fraction=false)";
    EXPECT_EQ(ModelParamValue(statement, "xy_array", true), "0 0\r\n1 1");
    EXPECT_EQ(ModelParamValue(statement, "input_domain", false), "0.01");
    EXPECT_EQ(ModelParamValue(statement, "fraction", false), "false");
    EXPECT_EQ(ModelParamValue(statement, "gain", false), "");
    EXPECT_EQ(ModelParamValue(".model a pwl(xy_array=[0 1 2", "xy_array", true), "") << "a table without its ]";
    EXPECT_EQ(ModelParamValue(".model a pwl(xy_array=0 1 2 3", "xy_array", true), "0 1 2 3") << "without its [";

    struct Layout {
        const char* table;
        const char* lines;
    };
    // An odd count leaves the last number alone on its line. Runs of blanks, empty lines and plus
    // signs count as separators, so "1+ +1" gives the pair "1 1".
    for (const Layout& c : {Layout{"0 0 1 1 2 2", "0 0\r\n1 1\r\n2 2"}, Layout{"0 0 1 1 2", "0 0\r\n1 1\r\n2"},
                            Layout{" 0  0\r\n\r\n1+ +1 ", "0 0\r\n1 1"}, Layout{"", ""}}) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(TableToLines(c.table), c.lines);
    }
    // A run of delimiters becomes one blank: "2,,3" must not leave a gap or an empty number.
    EXPECT_EQ(TableFromLines("0,1\r\n2,,3", ","), "0 1 2 3");
    EXPECT_EQ(TableFromLines(",0 1", ","), "0 1") << "no blank in front of the first number";
}

TEST(CodeModelPlugins, TheTableIsShownTwoNumbersALineAndComesBackOnOneLine)
{
    RecordingPwlEditor editor;
    // Both characters after the tag act as separators, so the typed "5,6" and "7;8" come back as
    // "5 6 7 8".
    PwlPlugin plugin(editor, DelimiterFile("<Delimiters>,;"));
    PwlEdit typed;
    typed.table = "5,6\r\n7;8\r\n";
    editor.answer = typed;
    EXPECT_EQ(plugin.getParam("xy_array", "0 0 1 1 2 2 3 0", kModelText), "5 6 7 8");
    ASSERT_EQ(editor.shown.size(), 1u);
    const PwlEdit& shown = editor.shown[0];
    EXPECT_EQ(shown.edited, PwlParameter::Table);
    EXPECT_EQ(shown.heading, "* triangle source\r\n");
    EXPECT_EQ(shown.table, "0 0\r\n1 1\r\n2 2\r\n3 0");
    EXPECT_EQ(shown.inputDomain, "0.01");
    EXPECT_TRUE(shown.fraction);
}

TEST(CodeModelPlugins, TheOtherParametersShowTheStatementsValuesForReference)
{
    RecordingPwlEditor editor;
    PwlPlugin plugin(editor, DelimiterFile("no delimiters here"));
    PwlEdit answer;
    answer.inputDomain = "  0.2 ";
    answer.fraction = false;
    editor.answer = answer;
    // The blanks typed around the number are trimmed from the returned value.
    EXPECT_EQ(plugin.getParam("input_domain", "0.05", kModelText), "0.2");
    EXPECT_EQ(editor.shown.back().inputDomain, "0.05") << "the current value, not the statement's";
    EXPECT_EQ(editor.shown.back().table, "0 0\r\n1 1\r\n2 2\r\n3 0");
    EXPECT_EQ(plugin.getParam("fraction", "TRUE", kModelText), "false");
    EXPECT_TRUE(editor.shown.back().fraction);
    // The editor holds its own copy of the answer, so changing the local one has no effect until
    // it is assigned again.
    answer.fraction = true;
    editor.answer = answer;
    EXPECT_EQ(plugin.getParam("FRACTION", "false", kModelText), "true");
}

TEST(CodeModelPlugins, CancelAndUnusableModelTextsLeaveTheValueUnchanged)
{
    RecordingPwlEditor editor;
    PwlPlugin plugin(editor, "/nonexistent/marrik_pwl.txt");
    editor.answer.reset();
    EXPECT_EQ(plugin.getParam("xy_array", "0 0", kModelText), "") << "Cancel";
    EXPECT_EQ(editor.shown.size(), 1u);
    // With an answer ready, an empty result can no longer come from Cancel; it must come from the
    // plug-in turning the text down. The second text has a statement but no heading line before
    // it.
    editor.answer = PwlEdit{};
    for (const char* text : {"no statement here", ".model tri pwl(xy_array=[0 0])"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(plugin.getParam("xy_array", "0 0", text), "");
    }
    EXPECT_EQ(plugin.getParam("gain", "1", kModelText), "");
    EXPECT_EQ(editor.shown.size(), 1u) << "no dialog without a heading, a statement or a known parameter";

    RecordingTransferEditor transferEditor;
    TransferPlugin transfer(transferEditor);
    transferEditor.answer = "1 2 3";
    EXPECT_EQ(transfer.getParam("num_coeff", "1", ""), "1 2 3");
    transferEditor.answer.reset();
    EXPECT_EQ(transfer.getParam("den_coeff", "1 1", ""), "");
    EXPECT_EQ(transfer.getParam("xy_array", "0", ""), "");
    // Two entries for three calls: the parameter of the other plug-in returned before any dialog
    // was asked for.
    EXPECT_EQ(transferEditor.shown, (std::vector<std::string>{"num_coeff=1", "den_coeff=1 1"}));
}

} // namespace
} // namespace browser::codemodels
