// The Alarm Summary Report: which measurements of alarmed tests are listed
// (only measured values outside their limits; a vector index outside the
// list is refused, never read), the walk over a document's test
// configurations, and the window's Auto, Alarm and Close behaviour.
#include "browser/dialogs/alarm_summary.h"
#include "browser/dialogs/ui/alarm_summary_dialog.h"
#include "browser/tests/fake_drawing.h"
#include "browser/ui/widget_browser_ui.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace browser;

namespace {

// One measurement and what the scan must make of it. `listed` and `refused` are separate
// expectations because a measurement can be dropped in two ways: silently, as when it is within
// its limits, or with a count, as when its vector index lies outside the list.
struct AlarmMeasureCase {
    const char* what;
    bool enabled;
    MeasureStatus status;
    double value; // the limits are 0.9 .. 1.1
    // Position in kAlarmVectors, except that -1 marks a measurement made by a script and is
    // reported under kAlarmScriptName.
    int vectorIndex;
    bool listed;
    int refused;
    const char* name;
};

// Builds the smallest tree the scan can walk: one configuration, one transient run, one test, one
// measurement. The fields `what`, `listed`, `refused` and `name` are not read here, so callers may
// leave them blank.
std::unique_ptr<Simulation> AlarmConfiguration(const AlarmMeasureCase& c, int reportAlarm)
{
    auto configuration = std::make_unique<Simulation>();
    configuration->setupName = "Setup1";
    auto test = std::make_unique<CTest>();
    test->userName = "Rise";
    test->reportAlarm = reportAlarm;
    auto m = std::make_unique<CMeasure>();
    m->enabled = c.enabled;
    m->status = c.status;
    m->measuredValue = c.value;
    m->vectorIndex = c.vectorIndex;
    m->nominal = 1.0;
    // With a nominal of 1.0 and no absolute tolerance, the relative 0.1 alone sets the limits: 1.0
    // - 0.1 = 0.9 and 1.0 + 0.1 = 1.1.
    m->relativeHigh = m->relativeLow = 0.1;
    m->absoluteHigh = m->absoluteLow = 0.0;
    test->measurements.push_back(std::move(m));
    configuration->GetRun(static_cast<int>(AnalysisKind::TRAN))->tests.push_back(std::move(test));
    return configuration;
}

const ReportVectorNames kAlarmVectors{"v(out)", ""};

} // namespace

TEST(AlarmSummary, OnlyMeasuredValuesOutsideTheLimitsOfAlarmedTestsAreListed)
{
    const AlarmMeasureCase cases[] = {
        {"above the limits", true, MeasureStatus::Measured, 1.2, 0, true, 0, "v(out)"},
        {"below the limits", true, MeasureStatus::Measured, 0.0, 0, true, 0, "v(out)"},
        {"within the limits", true, MeasureStatus::Measured, 1.05, 0, false, 0, ""},
        {"a failed test's zero", true, MeasureStatus::TestFailed, 0.0, 0, false, 0, ""},
        {"an unmeasured zero", true, MeasureStatus::NotMeasured, 0.0, 0, false, 0, ""},
        {"inactive", false, MeasureStatus::Measured, 1.2, 0, false, 0, ""},
        {"a script measurement", true, MeasureStatus::Measured, 1.2, -1, true, 0, kAlarmScriptName},
        {"a vector that no longer exists", true, MeasureStatus::Measured, 1.2, 1, true, 0, "???"},
        {"an index past the list", true, MeasureStatus::Measured, 1.2, 7, false, 1, ""},
        {"a negative index", true, MeasureStatus::Measured, 1.2, -2, false, 1, ""},
    };
    for (const AlarmMeasureCase& c : cases) {
        SCOPED_TRACE(c.what);
        AlarmScan scan;
        // The configuration is a temporary destroyed at the end of this statement, so the rows
        // compared below must hold their own text and not point into it.
        CollectAlarms(*AlarmConfiguration(c, 1), "Main", kAlarmVectors, scan);
        EXPECT_EQ(scan.refusedVectorIndices, c.refused);
        // This has to be an ASSERT, because rows[0] is read below and would be out of bounds if an
        // expected row were absent.
        ASSERT_EQ(scan.rows.size(), c.listed ? 1u : 0u);
        if (!c.listed)
            continue;
        const AlarmRow& row = scan.rows[0];
        EXPECT_EQ(row.measurement, c.name);
        EXPECT_EQ(row.testGroup, "Rise");
        EXPECT_EQ(row.configuration, "Main");
        EXPECT_EQ(row.setup, "Setup1");
        EXPECT_EQ(row.simulation, "TRAN");

        AlarmScan withoutAlarm;
        CollectAlarms(*AlarmConfiguration(c, 0), "Main", kAlarmVectors, withoutAlarm);
        EXPECT_TRUE(withoutAlarm.rows.empty()) << "a test without the report alarm is not listed";
    }
}

TEST(AlarmSummary, RefusedNoteCountsTheMeasurements)
{
    // Searching backwards from position 0 can match only at the start, so these are prefix tests.
    // They pin the count and the change of grammar from "1 measurement names" to "3 measurements
    // name"; a count of 0 gives no note.
    EXPECT_EQ(RefusedVectorNote(0), "");
    EXPECT_EQ(RefusedVectorNote(1).rfind("1 measurement names", 0), 0u);
    EXPECT_EQ(RefusedVectorNote(3).rfind("3 measurements name", 0), 0u);
}

namespace {

// A drawing with two configurations and a failing alarmed measurement of a
// script in each, and one test configuration that names no configuration.
class AlarmDocument : public ::testing::Test {
protected:
    browsertest::Drawing d;

    void SetUp() override
    {
        d.fake->configs[1] = {"Second", {}};
        // 2.0 is above the upper limit of 1.1, and the script index -1 makes the row independent
        // of the vector names the document offers.
        const AlarmMeasureCase failing{"", true, MeasureStatus::Measured, 2.0, -1, true, 0, ""};
        // The -1 sits between the two valid numbers, so a walk that stopped at it, instead of
        // passing over it, would lose the row of "Second".
        for (int config : {0, -1, 1}) {
            auto configuration = AlarmConfiguration(failing, 1);
            configuration->configNumber = config;
            d.doc->simulations.push_back(std::move(configuration));
        }
    }
};

} // namespace

TEST_F(AlarmDocument, EveryConfigurationIsVisitedAndTheLastStaysSelected)
{
    const AlarmScan scan = CollectDocumentAlarms(*d.doc);
    ASSERT_EQ(scan.rows.size(), 2u);
    EXPECT_EQ(scan.rows[0].configuration, "Default");
    EXPECT_EQ(scan.rows[1].configuration, "Second");
    // The walk changes the document's selection and does not put it back; configuration 1 is the
    // last one visited.
    EXPECT_EQ(d.doc->selectedConfig, 1);
}

TEST_F(AlarmDocument, WindowShowsAfterARunOnlyWithAutoAndCloseOnlyHides)
{
    CAlarmSummaryDlg window;
    window.SetDocument(d.doc.get());
    auto& list = *korvalen::FindControl<QTreeWidget>(window, CAlarmSummaryDlg::kList);
    ASSERT_EQ(list.columnCount(), 5);
    EXPECT_EQ(list.headerItem()->text(1), "Test Group");

    // With Auto off the window stays hidden, yet the list is still refilled, so a later ShowReport
    // has the current rows.
    window.setAutoShow(false);
    window.AfterRun();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(list.topLevelItemCount(), 2);

    window.ShowReport();
    EXPECT_TRUE(window.isVisible());
    korvalen::FindControl<QPushButton>(window, CAlarmSummaryDlg::kCloseButton)->click();
    EXPECT_FALSE(window.isVisible());

    // The check box and setAutoShow act on the same setting, which is why autoShow() reports the
    // change at once.
    korvalen::FindControl<QCheckBox>(window, CAlarmSummaryDlg::kAutoBox)->setChecked(true);
    EXPECT_TRUE(window.autoShow());
    window.AfterRun();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(list.topLevelItem(1)->text(2), "Second");

    // Moves every measurement onto its nominal value, inside 0.9 .. 1.1, so that the next scan
    // finds nothing to list.
    for (const auto& configuration : d.doc->simulations)
        configuration->runs[0]->tests[0]->measurements[0]->measuredValue = 1.0;
    // The window is still visible from the previous step. Without hiding it first, the check below
    // could not tell whether AfterRun had shown it.
    window.hide();
    window.AfterRun();
    EXPECT_FALSE(window.isVisible()) << "no failures: Auto does not show the window";
    EXPECT_EQ(list.topLevelItemCount(), 0);
}
TEST_F(AlarmDocument, TheBrowserKeepsOneWindowPerDocumentUntilItCloses)
{
    WidgetBrowserUi ui;
    browsertest::Drawing other;
    CAlarmSummaryDlg* first = &ui.AlarmSummaryWindow(*d.doc);
    EXPECT_EQ(&ui.AlarmSummaryWindow(*d.doc), first);
    EXPECT_NE(&ui.AlarmSummaryWindow(*other.doc), first);

    // Besides keeping the window hidden after the run, this marks the window: the last check
    // recognises a new one by its Auto setting being on again.
    first->setAutoShow(false);
    ui.AlarmSummaryAfterRun(*d.doc);
    EXPECT_FALSE(first->isVisible());
    ui.ShowAlarmSummary(*d.doc);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(korvalen::FindControl<QTreeWidget>(*first, CAlarmSummaryDlg::kList)->topLevelItemCount(), 2);

    ui.DocumentClosing(*d.doc);
    // `first` must not be used after the document has closed. The setting is compared and not the
    // address, since a new window could be allocated where the old one was.
    EXPECT_TRUE(ui.AlarmSummaryWindow(*d.doc).autoShow()) << "a closed document's window is gone";
}

KORVALEN_TEST_APPLICATION(QApplication);
