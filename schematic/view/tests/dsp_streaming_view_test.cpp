// The drawing window's DSP streaming with the viewer stood in for: the two
// commands' states, the timer that runs the steps and pauses for a print
// preview, the preferences dialog (run through its hook) changing the
// labels, and the stream ending with the view or before the drawing takes
// the labels away.
#include "schematic/view/tests/dsp_fakes.h"
#include "schematic/view/tests/view_window_fixture.h"

#include "platform/registry.h"
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/dialogs/ui/dsp_label_dialog.h"
#include "schematic/model/op_labels.h"
#include "schematic/view/ui/print_preview.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

constexpr int kStream = 33186;
constexpr int kPrefs = 33187;
// Sending this command ends in the view's runPreview hook, which the preview test fills in.
constexpr int kFilePrint = 57609;

// The window is declared last and so destroyed first. It holds a bare pointer to source, and a
// closing view writes label positions to the profile, so both source and hive must outlive it.
class DspWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the temporary hive.
        ASSERT_TRUE(hive.made());
        w.NewDrawing(browser);
        // A path alone does not enable streaming; the command stays greyed until DrawingWasSaved
        // sets the base for relative paths.
        w.drawing->SetPathName("/tmp/dsp/amp.DWG", false);
        test::DspPageItems items{*w.drawing, browser, w.Page()};
        items.Part("Y1", 'Y', {10000, -10000}, "volts");
        items.Part("Y2", 'Y', {12000, -10000});
        w.AddWire({20000, -20000}, {2000, 0});
        source.nodes = {"Y1", "Y2"};
        source.values = {{"Y1", 0.0012346}, {"Y2", 2}};
        w.Show();
        w.view->SetDspSource(&source);
    }
    // Relative paths get their base when a drawing is read or written.
    void DrawingWasSaved() { w.app.Paths().SetBase(w.drawing->GetPathName()); }
    // Reads the drawing's page and not the view, so it still works once the view has been
    // destroyed.
    std::vector<CDravDspPointerLabel*> LabelsOnPage() const
    {
        std::vector<CDravDspPointerLabel*> labels;
        for (CDravDrwgItem* item : w.Page().AllItems(&CDravDspPointerLabel::kClass))
            labels.push_back(static_cast<CDravDspPointerLabel*>(item));
        return labels;
    }
    std::optional<Point32> Stored(const std::string& name) const
    {
        const auto bytes = platform::getProfileBinary(kEditorProfile, kPreferences, name);
        return bytes ? DecodeDspPosition(*bytes) : std::nullopt;
    }
    // The preferences dialog answers OK after the change, or Cancel.
    void RunPrefs(const std::function<void(CDspLabelPrefsDlg&)>& change, bool ok)
    {
        bool ran = false;
        // The hook stays set after this call but refers to its local variables, so every
        // preferences command in these tests has to go through RunPrefs, which installs a new one.
        w.view->runDspLabelPrefs = [&](CDspLabelPrefsDlg& dialog) {
            ran = true;
            change(dialog);
            if (!ok)
                return CDspLabelPrefsDlg::IDCANCEL;
            dialog.accept();
            // The result is read back instead of assumed, so a dialog that does not accept its
            // fields counts as cancelled.
            return dialog.result() == QDialog::Accepted ? CDspLabelPrefsDlg::IDOK : CDspLabelPrefsDlg::IDCANCEL;
        };
        w.view->OnViewCommand(kPrefs);
        EXPECT_TRUE(ran);
    }
    static std::function<void(CDspLabelPrefsDlg&)> SetField(int id, int value)
    {
        // Captures by value because the returned function runs after SetField and its parameters
        // are gone.
        return [=](CDspLabelPrefsDlg& dialog) { FindControl<QSpinBox>(dialog, id)->setValue(value); };
    }

    testsupport::TemporaryHive hive;
    std::shared_ptr<test::DspBrowser> browser = std::make_shared<test::DspBrowser>();
    test::FakeDspSource source;
    test::RecordedViewWindow w;
};

TEST_F(DspWindow, StreamingNeedsASavedDrawingAndTheCommandTogglesIt)
{
    // The first flag is whether the command is enabled, the second whether it is checked; the
    // check mark follows the running stream.
    EXPECT_EQ(w.view->UpdateViewCommand(kStream), (CommandState{false, false}));
    EXPECT_EQ(w.view->UpdateViewCommand(kPrefs), (CommandState{true, false}));
    // Sent although greyed, to show that the handler itself refuses and does not rely on the menu.
    w.view->OnViewCommand(kStream);
    EXPECT_FALSE(w.view->DspStreaming());
    EXPECT_EQ(source.resets, 0) << "a greyed command asks nothing of the viewer";

    DrawingWasSaved();
    EXPECT_EQ(w.view->UpdateViewCommand(kStream), (CommandState{true, false}));
    w.view->OnViewCommand(kStream);
    ASSERT_TRUE(w.view->DspStreaming());
    EXPECT_EQ(w.view->UpdateViewCommand(kStream), (CommandState{true, true}));
    EXPECT_EQ(w.view->DspTimerPeriod(), 1000) << "\"DspRefRate\" 10 tenths of a second";
    EXPECT_EQ(LabelsOnPage().size(), 2u);
    EXPECT_TRUE(w.messages.shown.empty());

    LabelsOnPage().front()->m_x = 33000;
    // Taken while the stream is still running. The test pairs the first label on the page with the
    // first entry, so it needs both lists in the same order.
    const std::string first = w.view->DspValues().Entries().front().name;
    w.view->OnViewCommand(kStream);
    EXPECT_FALSE(w.view->DspStreaming());
    EXPECT_EQ(w.view->UpdateViewCommand(kStream), (CommandState{true, false}));
    // A period of 0 stands for no running timer.
    EXPECT_EQ(w.view->DspTimerPeriod(), 0);
    EXPECT_TRUE(LabelsOnPage().empty());
    ASSERT_TRUE(Stored("amp." + first).has_value());
    EXPECT_EQ(Stored("amp." + first)->x, 33000);
}

TEST_F(DspWindow, ATimerStepWithoutAValueStopsTheTimer)
{
    DrawingWasSaved();
    w.view->OnViewCommand(kStream);
    ASSERT_TRUE(w.view->DspStreaming());
    source.values.erase("Y2");
    // Called directly in place of a timer tick, so the test need not wait a second.
    w.view->UpdateDspLabels();
    EXPECT_FALSE(w.view->DspStreaming());
    EXPECT_EQ(w.view->DspTimerPeriod(), 0);
    EXPECT_TRUE(LabelsOnPage().empty());
}

TEST_F(DspWindow, APrintPreviewPausesTheStreamAndItGoesOnAfterwards)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Prints to a PDF file in the temporary directory, so no real printer is needed. Declared
    // after the directory, it is gone before the directory is removed.
    QPrinter printer{QPrinter::HighResolution};
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
    w.view->programPrinter = [&]() -> QPrinter& { return printer; };
    std::vector<int> periodsDuring;
    // Records the period while the preview is open, the only moment at which the pause can be
    // seen.
    w.view->runPreview = [&](CDravPrintPreview&) { periodsDuring.push_back(w.view->DspTimerPeriod()); };

    DrawingWasSaved();
    w.view->OnViewCommand(kFilePrint);
    EXPECT_EQ(w.view->DspTimerPeriod(), 0) << "a preview does not start streaming";
    w.view->OnViewCommand(kStream);
    ASSERT_TRUE(w.view->DspStreaming());
    w.view->OnViewCommand(kFilePrint);
    // The first 0 is from the preview without a stream, the second from the one that paused a
    // running stream. Only the latter has a timer to bring back.
    EXPECT_EQ(periodsDuring, (std::vector<int>{0, 0}));
    EXPECT_TRUE(w.view->DspStreaming());
    EXPECT_EQ(w.view->DspTimerPeriod(), 1000);
}

TEST_F(DspWindow, ThePreferencesDialogChangesTheDigitsTheLabelsShow)
{
    DrawingWasSaved();
    w.view->OnViewCommand(kStream);
    // Found by its unit, which only Y1 has, so the search does not depend on the order of the
    // labels.
    CDravDspPointerLabel* y1 = nullptr;
    for (CDravDspPointerLabel* label : LabelsOnPage())
        if (label->m_units == "volts")
            y1 = label;
    ASSERT_NE(y1, nullptr);
    EXPECT_DOUBLE_EQ(y1->m_value, 1.235);
    EXPECT_EQ(y1->m_prefix, "m");

    RunPrefs(SetField(CDspLabelPrefsDlg::kDigits, 5), false);
    EXPECT_EQ(w.app.Dsp().numDigits, 4) << "Cancel changes nothing";
    // No colours in the profile means that neither Cancel nor starting the stream saved any
    // preferences.
    EXPECT_FALSE(platform::getProfileBinary(kEditorProfile, kPreferences, "DspColorArray").has_value());

    RunPrefs(SetField(CDspLabelPrefsDlg::kDigits, 3), true);
    EXPECT_EQ(w.app.Dsp().numDigits, 3);
    EXPECT_EQ(platform::getProfileInt(kEditorProfile, kPreferences, "DspNumDigits", 0), 3);
    // The step writes into the existing label, so y1 stays valid. With three digits 1.2346 is now
    // rounded to 1.23 instead of 1.235.
    w.view->UpdateDspLabels();
    EXPECT_DOUBLE_EQ(y1->m_value, 1.23);
    EXPECT_EQ(y1->m_prefix, "m");
    EXPECT_EQ(w.view->DspTimerPeriod(), 1000);

    RunPrefs(SetField(CDspLabelPrefsDlg::kRefreshRate, 25), true);
    EXPECT_EQ(w.view->DspTimerPeriod(), 2500) << "the running timer takes the new period";
    w.view->OnViewCommand(kStream);
    // With the stream off, the new rate is only saved: 5 reaches the profile while the timer
    // period stays 0.
    RunPrefs(SetField(CDspLabelPrefsDlg::kRefreshRate, 5), true);
    EXPECT_FALSE(w.view->DspStreaming()) << "a new period starts no stream";
    EXPECT_EQ(w.view->DspTimerPeriod(), 0);
    EXPECT_EQ(platform::getProfileInt(kEditorProfile, kPreferences, "DspRefRate", 0), 5);
}

TEST_F(DspWindow, ClosingTheViewEndsTheStreamAndRemembersThePlaces)
{
    DrawingWasSaved();
    w.view->OnViewCommand(kStream);
    ASSERT_EQ(LabelsOnPage().size(), 2u);
    LabelsOnPage().back()->m_y = -1234;
    // Copied before the view goes, because the entries belong to it.
    const std::string last = w.view->DspValues().Entries().back().name;
    w.view.reset();
    EXPECT_TRUE(LabelsOnPage().empty());
    ASSERT_TRUE(Stored("amp." + last).has_value());
    EXPECT_EQ(Stored("amp." + last)->y, -1234);
}

TEST_F(DspWindow, TheDrawingStopsTheStreamBeforeTakingTheLabelsAndStartsItAgain)
{
    DrawingWasSaved();
    // Makes the view known to the drawing, which can then stop the stream itself before it deletes
    // the labels.
    w.drawing->AddView(w.view.get());
    w.view->OnViewCommand(kStream);
    ASSERT_TRUE(w.view->DspStreaming());
    w.drawing->DeleteDspPointerLabels();
    EXPECT_FALSE(w.view->DspStreaming());
    EXPECT_EQ(w.drawing->m_restartStreaming, 1);
    // A label already gone has no position to store, so this entry proves that the stream was
    // stopped first.
    EXPECT_TRUE(Stored("amp.Y1").has_value());
    EXPECT_TRUE(LabelsOnPage().empty());
    CDravView* active = w.drawing->ActiveView();
    ASSERT_EQ(active, static_cast<CDravView*>(w.view.get()));
    if (active)
        active->StartDspStreaming(); // as after the save
    EXPECT_TRUE(w.view->DspStreaming());
    EXPECT_EQ(LabelsOnPage().size(), 2u);
    // The drawing was given a bare pointer, so it is taken back while the view still exists.
    w.drawing->RemoveView(w.view.get());
}

} // namespace
} // namespace schematic

// Qt widgets cannot be created without a QApplication, and these tests open a window and a dialog
// with spin boxes.
KORVALEN_TEST_APPLICATION(QApplication);
