// The "Measurement Results" window offscreen: the chosen test's rows and
// title, sorting by a header, the precision box, the limits files through
// the window, the report beside the drawing, the clipboard picture, and
// what OK and Cancel leave behind.
#include "browser/dialogs/alarm_summary.h"
#include "browser/dialogs/set_nominal.h"
#include "browser/dialogs/ui/measurement_results_dialog.h"
#include "browser/dialogs/ui/measurement_tree_view.h"
#include "browser/netlist/browser_app.h"
#include "browser/netlist/browser_ui.h"
#include "browser/tests/fake_drawing.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace browser;
using korvalen::FindControl;

namespace {

// One measured value with nominal 1.0 and a relative tolerance of 0.1 either way; the absolute
// tolerances are zero. Against these limits 1.0 passes and 2.0 fails, which is how the tests make
// a failing row.
std::unique_ptr<CMeasure> WindowMeasure(double value, int vectorIndex)
{
    auto m = std::make_unique<CMeasure>();
    m->status = MeasureStatus::Measured;
    m->measuredValue = value;
    m->vectorIndex = vectorIndex;
    m->nominal = 1.0;
    m->relativeHigh = m->relativeLow = 0.1;
    m->absoluteHigh = m->absoluteLow = 0.0;
    return m;
}

// Reads in binary so that the "\r\n" line ends the tests compare stay as written. A file that
// cannot be opened gives an empty string, as an empty file does.
std::string WindowFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Answers "Set Measurement Limits" with a request, when it has one.
struct ResultsLimitsUi : BrowserUi {
    // Empty stands for a cancelled dialog: the call then returns false and leaves the request
    // untouched.
    std::optional<LimitRequest> answer;
    bool RunSetMeasurementLimits(SpiceDoc&, LimitRequest& request) override
    {
        if (!answer)
            return false;
        request = *answer;
        return true;
    }
};

// Configuration 0 of a drawing of two resistors (in-out, out-0) with its test
// configuration at position 0: a TRAN test "Rise" of `rows` measurements
// (the second one failing) on the list's vectors 0 and 1 by turns; the
// drawing lives in a temporary folder.
class ResultsWindow : public ::testing::Test {
protected:
    platform::ScopedRecordingMessages messages;
    // Declared before the drawing, so the folder outlives it; the folder and the files written in
    // it go when the fixture is destroyed.
    QTemporaryDir folder;
    CBrowserApp app;
    ResultsLimitsUi ui;
    std::unique_ptr<browsertest::Drawing> drawing;
    // Not owned: it points into the document's simulations. Clearing those leaves it dangling
    // until Build sets it again.
    CTest* test = nullptr;
    ReportVectorNames names;

    void SetUp() override
    {
        app.SetUi(&ui);
        drawing = std::make_unique<browsertest::Drawing>(app);
        // The path decides where the window proposes its limits file and writes its report, so
        // both stay inside the temporary folder.
        drawing->fake->path = folder.filePath(QStringLiteral("rc.drw")).toStdString();
        drawing->fake->analyses = {{"TRAN", ".tran 1n 1u"}};
        AddPart(*drawing, "R", "1k", {"in", "out"});
        AddPart(*drawing, "R", "1k", {"out", "0"});
        doc().SelectConfig(0);
        names = ConfigurationVectorNames(doc(), 0);
        // The measurements use vector indexes 0 and 1, so the tests need at least two names to
        // compare with.
        ASSERT_GE(names.size(), 2u);
        Build(3);
    }
    SpiceDoc& doc() { return *drawing->doc; }

    // Appends a configuration and does not replace one. Window() selects position 0, so a test
    // that wants another row count must clear the simulations before calling this again.
    void Build(int rows)
    {
        auto configuration = std::make_unique<Simulation>();
        configuration->configNumber = 0;
        configuration->setupName = "Setup1";
        auto owned = std::make_unique<CTest>();
        owned->userName = "Rise";
        for (int i = 0; i < rows; ++i)
            owned->measurements.push_back(WindowMeasure(i == 1 ? 2.0 : 1.0, i % 2));
        // Taken before the move below, which leaves the local pointer empty; the test object
        // itself stays where it is.
        test = owned.get();
        SimRun* run = configuration->GetRun(static_cast<int>(AnalysisKind::TRAN));
        run->faultPartName = "No Faults";
        run->tests.push_back(std::move(owned));
        doc().simulations.push_back(std::move(configuration));
    }

    // Opens the window on the first test of the TRAN analysis, with -1 for no particular
    // measurement. Self-deletion on close is switched off because the returned unique_ptr owns the
    // window; with both, it would be deleted twice.
    std::unique_ptr<CMeasResultsDlg> Window()
    {
        auto window = std::make_unique<CMeasResultsDlg>(doc(), nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_TRUE(window->Select({0, AnalysisKind::TRAN, 0, -1}));
        return window;
    }
    QString Name(int vector) const { return QString::fromStdString(names[static_cast<std::size_t>(vector)]); }
    static QTreeWidget& List(CMeasResultsDlg& w) { return *FindControl<QTreeWidget>(w, CMeasResultsDlg::kResultsList); }
};

} // namespace

TEST_F(ResultsWindow, ShowsTheChosenTestAndSortsOnceByAHeader)
{
    auto w = Window();
    QTreeWidget& list = List(*w);
    ASSERT_EQ(list.topLevelItemCount(), 3);
    // The header of the first column carries the test's name, so the check also shows which test
    // was taken.
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral("       Meter       Rise"));
    EXPECT_EQ(list.topLevelItem(1)->text(0), Name(1));
    EXPECT_EQ(list.topLevelItem(1)->text(2), QStringLiteral("Fail"));
    EXPECT_FALSE(list.topLevelItem(1)->icon(0).isNull());
    // The title ends in failed/total: of the values 1.0, 2.0 and 1.0 just the second fails, hence
    // 1/3.
    EXPECT_TRUE(FindControl<QLineEdit>(*w, CMeasResultsDlg::kTitleBox)->text().endsWith(QStringLiteral("1/3")));

    // Emitting the header's signal stands in for a mouse click. Column 2 holds the verdict, and
    // sorting by it brings the failing row from position 1 to the top.
    emit list.header()->sectionClicked(2);
    EXPECT_EQ(list.topLevelItem(0)->text(2), QStringLiteral("Fail"));
    emit list.header()->sectionClicked(3);
    EXPECT_EQ(list.topLevelItem(0)->text(2), QStringLiteral("Fail")) << "Min does not sort";

    EXPECT_TRUE(w->Select({0, AnalysisKind::All, -1, -1}));
    EXPECT_EQ(list.topLevelItemCount(), 0) << "a set-up empties the list";
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ResultsWindow, OpensOnTheDrawingsSetupAndFollowsTreeAndRows)
{
    // Built directly and not through Window(), which would call Select: here the constructor has
    // to find the test by itself.
    auto w = std::make_unique<CMeasResultsDlg>(doc(), nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    QTreeWidget& list = List(*w);
    EXPECT_EQ(list.topLevelItemCount(), 3) << "the first test of the drawing's set-up";
    auto* tree = FindControl<CMeasurementTreeView>(*w, CMeasResultsDlg::kTree);
    ASSERT_NE(tree, nullptr);

    // A click on a row selects its measurement in the tree.
    emit list.itemClicked(list.topLevelItem(2), 0);
    ASSERT_NE(tree->currentItem(), nullptr);
    // Row 2 was built with vector index 2 % 2 = 0, so it shares its name with row 0.
    EXPECT_EQ(tree->currentItem()->text(0), Name(0));
    EXPECT_EQ(list.currentItem(), list.topLevelItem(2));
    EXPECT_EQ(list.topLevelItemCount(), 3) << "the same test stays";

    // A run changed a value: Refresh shows it.
    test->measurements[0]->measuredValue = 1.05;
    test->measurements[0]->failureResults.clear();
    w->Refresh(false);
    // Values are shown with the default precision of four significant digits, so 1.05 reads 1.050.
    EXPECT_EQ(list.topLevelItem(0)->text(1), QStringLiteral("1.050"));
    EXPECT_EQ(tree->currentItem()->text(0), Name(0)) << "the tree keeps its selection";
}

TEST_F(ResultsWindow, SetLimitsAppliesToTheChosenBranch)
{
    auto w = Window();
    LimitRequest request;
    request.methods = {0.5, 4.75, NominalMethod::Unchanged, ToleranceMethod::Value};
    ui.answer = request;
    // The mark count keeps growing over the drawing's life, so the test compares it with the value
    // just before the call.
    const int marks = drawing->fake->dirtyMarks;
    w->OnSetLimits();
    // The nominal stays at 1.0 and the tolerance is taken as a plain value of 0.5, so the limits
    // become 1.0 - 0.5 = 0.5 and 1.0 + 0.5 = 1.5.
    EXPECT_EQ(List(*w).topLevelItem(0)->text(3), QStringLiteral("0.5000"));
    EXPECT_EQ(List(*w).topLevelItem(0)->text(5), QStringLiteral("1.500"));
    EXPECT_GT(drawing->fake->dirtyMarks, marks);
}

TEST_F(ResultsWindow, ASixteenthTreeViewIsRefused)
{
    app.measureViewSlots.Clear();
    MeasurementsPageRules page(doc());
    // Windows from Open delete themselves after closing. A QPointer turns null when that happens,
    // so the deletes at the end work for the closed window too, whether or not it is already gone.
    std::vector<QPointer<CMeasResultsDlg>> open;
    for (int i = 0; i < 15; ++i) {
        open.emplace_back(CMeasResultsDlg::Open(doc(), nullptr));
        ASSERT_TRUE(open.back()) << i;
    }
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(CMeasResultsDlg::Open(doc(), nullptr), nullptr);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kTooManyResultsMessage);
    // No events are processed between this and the next Open, so the slot has to be given back by
    // the closing itself and cannot wait for a deferred deletion.
    open.front()->reject();
    QPointer<CMeasResultsDlg> again = CMeasResultsDlg::Open(doc(), nullptr);
    EXPECT_TRUE(again) << "a closed window's slot is free at once";
    for (auto& window : open)
        delete window.data();
    delete again.data();
}

TEST_F(ResultsWindow, PrecisionIsCheckedAndSharedByLaterWindows)
{
    test->measurements[0]->measuredValue = 1.000123;
    auto w = Window();
    auto* precision = FindControl<QLineEdit>(*w, CMeasResultsDlg::kPrecisionBox);
    EXPECT_EQ(precision->text(), QStringLiteral("4"));
    // setText does not emit editingFinished, so the test emits it to make the window check the
    // entry. 12 lies outside 3 to 9, and the box goes back to 4.
    precision->setText(QStringLiteral("12"));
    emit precision->editingFinished();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Please enter an integer between 3 and 9.");
    EXPECT_EQ(precision->text(), QStringLiteral("4"));

    precision->setText(QStringLiteral("9"));
    emit precision->editingFinished();
    // Nine significant digits: one before the point and eight after it, so 1.000123 is padded with
    // two zeros.
    EXPECT_EQ(List(*w).topLevelItem(0)->text(1), QStringLiteral("1.00012300"));
    // The precision is kept in the application object and not in the window, which is how the next
    // window starts with 9.
    EXPECT_EQ(doc().app().resultsPrecision, 9);
    auto later = Window();
    EXPECT_EQ(FindControl<QLineEdit>(*later, CMeasResultsDlg::kPrecisionBox)->text(), QStringLiteral("9"));
    doc().app().resultsPrecision = 4;
}

TEST_F(ResultsWindow, LimitsSavedAndRestoredThroughTheWindow)
{
    auto w = Window();
    std::vector<std::string> offered;
    const std::string file = folder.filePath(QStringLiteral("limits.txt")).toStdString();
    // Takes the place of the file dialog. It records the proposed path and answers with the same
    // file for saving and restoring, so the restore reads what the save wrote.
    w->chooseLimitsFile = [&](bool, const std::string& defaultPath) -> std::optional<std::string> {
        offered.push_back(defaultPath);
        return file;
    };
    w->OnSaveLimits();
    EXPECT_EQ(offered.at(0), folder.filePath(QStringLiteral("DefaultSetup1Rise0.txt")).toStdString());
    // rfind with position 0 tests for a prefix: the heading line naming drawing, set-up and test,
    // then the first vector's line starting with its nominal, 1.
    EXPECT_EQ(WindowFileText(file).rfind("rc.drw : Default + Setup1 : Rise : 0\r\n" + names[0] + "\t1\t", 0), 0u);

    // Moves the nominal away from the saved 1.0, so that the restore has something to put back.
    test->measurements[0]->nominal = 5.0;
    const int marks = drawing->fake->dirtyMarks;
    w->OnRestoreLimits();
    EXPECT_EQ(test->measurements[0]->nominal, 1.0);
    // The text after << is evaluated only when the check fails, and then there is a message, so
    // at(0) does not throw on an empty list.
    EXPECT_TRUE(messages.shown.empty()) << "a round trip says nothing: " << messages.shown.at(0).text;
    EXPECT_GT(drawing->fake->dirtyMarks, marks);

    // Another test's file: asked first; No keeps the limits.
    std::ofstream(file, std::ios::binary) << "other.drw : X + Y : Z : 3\r\n" << names[0] << "\t7\t0\t0.1\t0\t0.1\r\n";
    // 5.0 differs from the 7 in the file and from the 1.0 saved before, so the value afterwards
    // tells whether the file was applied.
    test->measurements[0]->nominal = 5.0;
    messages.answer(platform::id::No);
    w->OnRestoreLimits();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, kRestoringLimitsCaption);
    EXPECT_EQ(test->measurements[0]->nominal, 5.0);
    messages.clear();

    // Yes takes it and lists what had no line.
    messages.answer(platform::id::Yes);
    w->OnRestoreLimits();
    EXPECT_EQ(test->measurements[0]->nominal, 7.0);
    // The question comes first, then the list of vectors without a line. The file has a line for
    // names[0] alone, which serves measurements 0 and 2; names[1] is left over.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].caption, kRestoreLimitsCaption);
    EXPECT_NE(messages.shown[1].text.find("There was no data to restore the following vectors:\r\n\t" + names[1]),
              std::string::npos);

    // No test chosen: a beep and no file dialog.
    messages.clear();
    offered.clear();
    // A test index of -1 selects the analysis without a test, so there is nothing to save or
    // restore.
    EXPECT_TRUE(w->Select({0, AnalysisKind::TRAN, -1, -1}));
    w->OnSaveLimits();
    w->OnRestoreLimits();
    // One beep from the save and one from the restore.
    EXPECT_EQ(messages.beeps.size(), 2u);
    EXPECT_TRUE(offered.empty());
}

TEST_F(ResultsWindow, ReportIsWrittenBesideTheDrawingAndOfferedToTheEditor)
{
    auto w = Window();
    std::vector<std::string> opened;
    // Replaces the external editor: it notes the path and reports success.
    w->openInTextEditor = [&](const std::string& path) {
        opened.push_back(path);
        return true;
    };
    messages.answer(platform::id::Yes);
    w->OnSaveReport();
    // The report takes the drawing's folder and base name, so rc.drw gives rc.RPT.
    const std::string report = folder.filePath(QStringLiteral("rc.RPT")).toStdString();
    EXPECT_NE(WindowFileText(report).find(" ---- fail/total = 1/3\r\n"), std::string::npos);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, ReportSavedQuestion(report));
    EXPECT_EQ(opened, std::vector<std::string>{report});

    // Without tests: the warning, an empty file, and still the question.
    messages.clear();
    doc().simulations.clear();
    // Answers are used in the order given: Ok for the warning, then No for the offer to open the
    // report.
    messages.answer(platform::id::Ok);
    messages.answer(platform::id::No);
    w->OnSaveReport();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, kNoReportMessage);
    EXPECT_EQ(messages.shown[0].caption, kSaveReportCaption);
    // The report from the first half is overwritten, so none of its text may remain.
    EXPECT_EQ(WindowFileText(report), "");
    EXPECT_EQ(opened.size(), 1u) << "No opens nothing";
}

TEST_F(ResultsWindow, PictureOfAHundredAndTwentyRowsTakesTheFirstFifty)
{
    // Removes the three-row configuration so that the new one lands at position 0, where Window()
    // looks.
    doc().simulations.clear();
    Build(120);
    auto w = Window();
    // Too low for 120 rows, so the list has to scroll.
    w->resize(900, 400);
    w->show();
    // Lets the show and layout events run, so that the row rectangles checked below are real.
    QApplication::processEvents();
    std::unique_ptr<QMimeData> data(w->PictureData());
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/svg+xml")));
    // The counts cover the whole test, although the picture holds just fifty rows.
    EXPECT_TRUE(data->data(QStringLiteral("image/svg+xml")).contains("fail/total = 1/120"));
    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data(QStringLiteral("image/png")), "PNG"));
    // 493 x 50 + 3242 = 27892 units; at 2540 units to the inch that is 27892 x 96 / 2540 = 1054.2
    // pixels, cut to 1054.
    EXPECT_EQ(png.height(), 1054) << "(493 x 50 + 3242) units at 96 dpi";
    QTreeWidget& list = List(*w);
    // Taking the picture also moves the list on: index 50, the first row left out, is now in view.
    // Rectangles are relative to the viewport, so a row scrolled off the top has a negative
    // bottom.
    EXPECT_FALSE(list.visualItemRect(list.topLevelItem(50)).isEmpty()) << "row 51 scrolled into view";
    EXPECT_TRUE(list.visualItemRect(list.topLevelItem(0)).bottom() < 0 ||
                list.visualItemRect(list.topLevelItem(0)).isEmpty());
}

TEST_F(ResultsWindow, CopyPutsSvgAndPngOnTheClipboard)
{
    auto w = Window();
    // Emptied first, so that what is found afterwards must come from the button.
    QGuiApplication::clipboard()->clear();
    FindControl<QPushButton>(*w, CMeasResultsDlg::kCopyButton)->click();
    // The clipboard keeps ownership of this data, so it must not be deleted here.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->data(QStringLiteral("image/svg+xml")).contains("fail/total = 1/3"));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/png")));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ResultsWindow, OkMarksTheDrawingModifiedAndCancelDoesNot)
{
    struct Case {
        bool ok;
        // How many dirty marks closing the window this way should add.
        int marks;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.ok ? "OK" : "Cancel");
        const int before = drawing->fake->dirtyMarks;
        QPointer<CMeasResultsDlg> w = CMeasResultsDlg::Open(doc(), nullptr);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isModal());
        int closed = 0;
        // Counts the calls, since both ways of closing must report exactly once.
        w->closed = [&closed](CMeasResultsDlg*) { ++closed; };
        if (c.ok)
            FindControl<QPushButton>(*w, CMeasResultsDlg::kOkButton)->click();
        else
            w->reject();
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(drawing->fake->dirtyMarks - before, c.marks);
        // Deferred deletions wait for an event loop, which the test does not run, so they are
        // delivered by hand before the pointer is checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull()) << "the window deletes itself";
    }
}

// The tests create widgets, which need a full QApplication and not just a core application.
KORVALEN_TEST_APPLICATION(QApplication);
