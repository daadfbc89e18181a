// The Trace Properties rules on a document with two traces in one plot:
// the name checks, names in use, the x name that reaches every tab of its
// plot, units, and OK, which renames through the interpreter.
#include "viewer/dialogs/trace_properties_model.h"

#include "platform/message_service.h"
#include "viewer/document/tests/script_document.h"
#include "viewer/graph/graph_plot.h"

#include <gtest/gtest.h>

namespace traceprops_test {
namespace {

using viewerdlg::CTracePropertiesModel;

class TracePropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setMessageService(&messages);
        ASSERT_EQ(s.run("let t = vector(5)\r\nlet a = t * 2\r\nlet b = t * 3\r\nplot a\r\nplot b"), 0);
        ASSERT_NE(doc().CurrentPlot(), nullptr);
        ASSERT_EQ(doc().CurrentPlot()->Traces().size(), 2u);
        units = {{std::nullopt, "volts", "volt", ""}, {std::nullopt, "dB(volts)", "volt", "dB"}};
    }
    void TearDown() override { platform::setMessageService(nullptr); }
    graphdoc::CTrovaDoc& doc() { return s.doc(); }
    graph::CGraphTrace* trace(int i) { return *std::next(doc().CurrentPlot()->Traces().begin(), i); }
    std::string x() const { return model->Tab().names[0]; }
    std::string y() const { return model->Tab().names[1]; }
    void open(int i) { model = std::make_unique<CTracePropertiesModel>(doc(), trace(i), units, 3); }

    platform::RecordingMessageService messages;
    graphdoc::testing::ScriptDocuments s;
    std::vector<graph::UnitKind> units;
    std::unique_ptr<CTracePropertiesModel> model;
};

TEST_F(TracePropertiesTest, OneTabPerWaveNumberOpeningOnTheCallersTrace)
{
    open(1);
    ASSERT_EQ(model->Tabs().size(), 2u);
    EXPECT_EQ(model->Tabs()[static_cast<std::size_t>(model->CurrentTab())].trace, trace(1));
    EXPECT_EQ(model->GroupTitle(0), "X Axis");
    EXPECT_EQ(model->Information().points[1], "5");
    EXPECT_FALSE(model->Smith());
}

TEST_F(TracePropertiesTest, TypedNamesAreChecked)
{
    const struct {
        std::string name;
        bool accepted;
        std::string caption;
    } cases[] = {
        {"gain#ab", true, ""},
        {"gain#abc", false, "Invalid Vector Name"},
        {"v.out", false, "Invalid Vector Name"},
        {"w12", false, "Invalid Vector Name"},
        {"W12", true, ""},
        {"w", true, ""},
        {"v(a b)", false, "Invalid Vector Name"},
        {"", false, "Invalid Vector Name"},
    };
    for (const auto& c : cases) {
        open(0);
        messages.clear();
        EXPECT_EQ(model->ReadControls(x(), c.name), c.accepted) << c.name;
        EXPECT_EQ(messages.shown.empty() ? "" : messages.shown.front().caption, c.caption) << c.name;
    }
}

TEST_F(TracePropertiesTest, ANameInUseIsRefusedOnceTheEditWasLeft)
{
    open(0);
    const std::string other_y = trace(1)->GetVectorName(1);
    // Leaving the edit takes the name without the in-use check ...
    EXPECT_TRUE(model->NameEditLeft(1, x(), other_y));
    // ... and every later reading checks it.
    EXPECT_FALSE(model->Ok(x(), other_y));
    EXPECT_TRUE(model->OkRefused());
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "Sorry, the name '" + other_y + "' is in use by another trace in this plot.");
    // The x name of the plot, in any case, is in use for a y name too.
    std::string upper_x = x();
    for (char& c : upper_x)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const int shown = model->CurrentTab();
    EXPECT_FALSE(model->ReadControls(x(), upper_x));
    EXPECT_FALSE(model->ChangeTab(1 - shown, x(), upper_x));
    EXPECT_EQ(model->CurrentTab(), shown);
}

TEST_F(TracePropertiesTest, ChangingTheXNameAsksAndReachesEveryTabOfThePlot)
{
    open(0);
    messages.answer(platform::id::Cancel);
    EXPECT_FALSE(model->ReadControls("time2", y()));
    EXPECT_NE(model->Tabs()[1].names[0], "time2");
    messages.answer(platform::id::Ok);
    EXPECT_TRUE(model->ReadControls("time2", y()));
    EXPECT_EQ(model->Tabs()[0].names[0], "time2");
    EXPECT_EQ(model->Tabs()[1].names[0], "time2");
}

TEST_F(TracePropertiesTest, OkRenamesThroughTheInterpreterAndOnlyEndsWithOkOnAChange)
{
    open(0);
    EXPECT_FALSE(model->Ok(x(), y())); // nothing changed: as cancelled
    EXPECT_FALSE(model->OkRefused());
    model->PickUnits(1, -1); // the units it has already
    EXPECT_FALSE(model->Ok(x(), y()));

    open(0);
    EXPECT_TRUE(model->Ok(x(), "gain"));
    EXPECT_EQ(trace(0)->GetVectorName(1), "gain");
    EXPECT_EQ(s.run("let g2 = gain * 2"), 0) << "the interpreter knows the new name";
}

TEST_F(TracePropertiesTest, PickedUnitsAreSetWithAnUndoStep)
{
    open(0);
    model->PickUnits(1, 0);
    EXPECT_EQ(model->Tab().units[1], "volts");
    EXPECT_TRUE(model->Ok(x(), y()));
    {
        graphdoc::DocumentScope scope(doc());
        EXPECT_EQ(trace(0)->GetVector(1)->GetUnitsText(), "volts");
    }
    EXPECT_TRUE(doc().OnUpdateEditUndo());
    // The x units of a plot of two traces reach the other tab too.
    open(0);
    model->PickUnits(0, 1);
    for (const auto& tab : model->Tabs())
        EXPECT_EQ(tab.units[0], "dB(volts)");
}

} // namespace
} // namespace traceprops_test
