// What the windows of the Export Waveforms, label text, trace colours and
// Monte Carlo dialogs decide themselves: enabling, growing and widening,
// the text boxes' keys, and the lists a refresh shows.
#include "common/dialogs/ui/sorted_lists.h"
#include "viewer/dialogs/ui/export_waveforms_dlg.h"
#include "viewer/dialogs/ui/label_text_dlg.h"
#include "viewer/dialogs/ui/monte_carlo_dlg.h"
#include "viewer/dialogs/ui/trace_colors_dlg.h"

#include "platform/message_service.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"
#include "viewer/document/graph_doc.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace dialogs2_widgets_test {
namespace {

using namespace viewerdlg;

// sendEvent delivers at once and leaves ownership with the caller, so the events can live on the
// stack. The text has to be passed for a character to be typed, since the editor inserts the
// event's text and not its key code.
void key(QWidget* widget, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setMessageService(&messages); }
    // The recorder is a member of the fixture, so the service has to let go of it before the
    // fixture is destroyed.
    void TearDown() override { platform::setMessageService(nullptr); }
    platform::RecordingMessageService messages;
};

TEST_F(WidgetTest, ExportDialogGrowsForManyNamesAndOffersOnlyWhatIsAllowed)
{
    CExportWaveformsModel two("time\r\nv(out)", 1e-3, "Seconds", true);
    CExportWaveformsDlg small(two, nullptr);
    // This model holds eight names, time and seven voltages, against two in the other. Its last
    // argument is false, which leaves Linearize disabled.
    CExportWaveformsModel five("time\r\nv(1)\r\nv(2)\r\nv(3)\r\nv(4)\r\nv(5)\r\nv(6)\r\nv(7)", 1e-3, "Seconds", false);
    CExportWaveformsDlg big(five, nullptr);
    // Both dialogs take their natural size first, so that the heights compared below reflect their
    // contents.
    small.adjustSize();
    big.adjustSize();
    EXPECT_GT(big.NamesLabel()->minimumHeight(), small.NamesLabel()->minimumHeight());
    EXPECT_GT(big.height(), small.height());
    EXPECT_FALSE(big.LinearizeButton()->isEnabled());
    EXPECT_FALSE(small.PointsEdit()->isEnabled());
    small.LinearizeButton()->click();
    EXPECT_TRUE(small.PointsEdit()->isEnabled());
    // 10u is the 1e-3 given to the model divided by 100.
    EXPECT_EQ(small.SpacingField()->text(), QStringLiteral("10u"));
}

TEST_F(WidgetTest, LabelTextWidensForAnAutoLabelAndKeysStayInTheTextBox)
{
    LabelTextFields fields;
    fields.auto_label_allowed = true;
    CLabelTextModel model(fields, [](const AutoLabelChoice&) { return std::string("v = 1"); });
    CLabelTextDlg dialog(model, nullptr);
    // The dialog is shown and its events handled first, so that the width read below is a settled
    // one to compare with.
    dialog.show();
    QApplication::processEvents();
    const int narrow = dialog.width();
    EXPECT_FALSE(dialog.MasterGroup()->isVisibleTo(&dialog));
    dialog.AutoLabelBox()->click();
    EXPECT_TRUE(dialog.MasterGroup()->isVisibleTo(&dialog));
    EXPECT_GT(dialog.width(), narrow);
    EXPECT_TRUE(dialog.TextBox()->isReadOnly());
    dialog.AutoLabelBox()->click();
    // Leaving the auto label gives the box back for typing and must leave it without text, or the
    // empty-label message below would not appear.
    EXPECT_FALSE(dialog.TextBox()->isReadOnly());

    // Ctrl+Enter on an empty text: the message, the dialog stays; Enter adds a line.
    dialog.TextBox()->setFocus();
    key(dialog.TextBox(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kEmptyLabelMessage);
    EXPECT_TRUE(dialog.isVisible());
    key(dialog.TextBox(), Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    key(dialog.TextBox(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    key(dialog.TextBox(), Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(dialog.TextBox()->toPlainText(), QStringLiteral("a\nb"));
    key(dialog.TextBox(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The box separates lines with a line feed alone, while the model stores carriage return and
    // line feed.
    EXPECT_EQ(model.Fields().text, "a\r\nb");
}

TEST_F(WidgetTest, TransparentGreysTheBackgroundButton)
{
    CLabelTextModel model({}, nullptr);
    CLabelTextDlg dialog(model, nullptr);
    EXPECT_TRUE(dialog.BackgroundButton()->isEnabled());
    dialog.TransparentBox()->click();
    EXPECT_FALSE(dialog.BackgroundButton()->isEnabled());
}

TEST_F(WidgetTest, TraceColorsShowsRowsAndGreysWhatCannotBeDone)
{
    std::vector<graph::TraceStyle> entries(7);
    // The model is given the selected style, not its row, so distinct colours keep entry 6 from
    // looking like another one.
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].colour = static_cast<std::uint32_t>(i);
    CTraceColorsModel model(entries, entries[6], false);
    CTraceColorsDlg dialog(model, nullptr, nullptr);
    EXPECT_TRUE(dialog.ScrollBar()->isEnabled());
    EXPECT_EQ(dialog.ScrollBar()->value(), 2);
    EXPECT_EQ(dialog.Caption(0)->text(), QStringLiteral("Line 3:"));
    EXPECT_FALSE(dialog.Button(1058)->isEnabled()); // no plot: no Apply
    EXPECT_FALSE(dialog.Button(1063)->isEnabled()); // last selected: no Move Down
    // This button moves the selected entry up; it is then no longer the last, so Move Down becomes
    // possible.
    dialog.Button(1062)->click();
    EXPECT_TRUE(dialog.Button(1063)->isEnabled());

    CTraceColorsModel few(std::vector<graph::TraceStyle>(5), std::nullopt, true);
    CTraceColorsDlg small(few, nullptr, nullptr);
    EXPECT_FALSE(small.ScrollBar()->isEnabled());
}

class ListSource : public MonteCarloSource {
public:
    std::int32_t PlotVectors(const std::string& plot, std::string& list) override
    {
        // The \x04 after time marks it as the default vector, which the x axis list offers as
        // "default - time". The prob names come with 10 before 9, so that the test can see them
        // sorted by number.
        list = plot == "prob" ? std::string("max(v(10))\nmax(v(9))\n") : std::string("time\x04\nv(out)\nv(a:x1)\n");
        return 0;
    }
    // With no modifiers to offer, the dialog keeps its y modifier list hidden.
    std::string UsableModifiers(const std::string&) override { return {}; }
    std::vector<std::string> SourcePlots() const override { return {"ref", "prob", "tran1"}; }
    void SelectSourcePlot(const std::string&, const std::string&) override {}
    void SetRescaleMode(int) override {}
};

TEST_F(WidgetTest, MonteCarloRefreshShowsTheSourcesLists)
{
    testsupport::TemporaryHive hive;
    graphdoc::ViewerProgram program;
    ListSource source;
    // The dialog owns the model, and the model is built on program and source, which are declared
    // earlier and so outlive both.
    CMonteCarloDlg dialog(std::make_unique<CMonteCarloModel>(program, source), nullptr);
    // Refresh loads the lists and also brings the dialog up; the test makes no call to show it.
    dialog.Refresh();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(dialog.DataList()->count(), 2);
    EXPECT_EQ(dialog.DataList()->item(0)->text(), QStringLiteral("max(v(9))"));
    EXPECT_EQ(dialog.VectorTree()->topLevelItemCount(), 2); // v(out) and the ":x1 Subcircuit" node
    EXPECT_EQ(dialog.XAxisList()->itemText(0), QStringLiteral("default - time"));
    EXPECT_FALSE(dialog.YModifierList()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.PlotAllButton()->isEnabled());
}

} // namespace
} // namespace dialogs2_widgets_test

KORVALEN_TEST_APPLICATION(QApplication);
