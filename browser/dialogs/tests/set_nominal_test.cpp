// Setting nominal values and limits of measurements from their results: the
// methods on one measurement, the branches of a test configuration, the
// Monte Carlo sigma limit against independently computed figures, and the
// "Set Measurement Limits" window offscreen.
#include "browser/dialogs/set_nominal.h"
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/ui/set_nominal_dialog.h"
#include "browser/dialogs/ui/tol_dialogs_ui.h"
#include "browser/tests/fake_drawing.h"
#include "browser/ui/widget_browser_ui.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "common/spice_number.h"
#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace browser;

namespace {

// These tests apply nominal and limit settings first to one CMeasure through ApplyLimitMethods,
// then to part of a Simulation through ApplyLimitsToBranch, and last to an entry of a document
// through ApplyLimitsInDocument. The window tests check how a LimitRequest is made: from
// CSetMeasLimitsDlg itself, from RunSetMeasLimits, and from WidgetBrowserUi, which also keeps the
// confirmed settings for the next opening. Limits are written in place, so a fixture is normally
// built anew for each case. A modal call blocks, so the code that operates its window is queued
// with a zero-delay timer before the call.
std::unique_ptr<CMeasure> NominalFixtureMeasure(int vectorIndex = 0)
{
    auto m = std::make_unique<CMeasure>();
    m->status = MeasureStatus::Measured;
    m->vectorIndex = vectorIndex;
    // The nominal, the last value and the mean differ (2.0, 2.5, 2.2), so the nominal found
    // afterwards tells which source it was taken from.
    m->nominal = 2.0;
    m->measuredValue = 2.5;
    m->mean = 2.2;
    m->standardDeviation = 0.01;
    m->sampleCount = 5;
    // Both kinds of limit start non-zero, so a method that clears the relative pair can be told
    // from one that leaves it alone.
    m->relativeHigh = m->relativeLow = 0.1;
    m->absoluteHigh = m->absoluteLow = 0.001;
    return m;
}

// Expected values are filled in by position, with the nominal first. LimitsByTolerance takes the
// same five numbers with the nominal last, so the two lists cannot be copied into each other.
struct NominalLimits {
    double nominal, relativeHigh, relativeLow, absoluteHigh, absoluteLow;
};

// The comparison allows a few units in the last place, because figures such as 3.0 * 0.01 need not
// give exactly the double written as 0.03. EXPECT is used so that one failing case still reports
// all five numbers.
void ExpectNominalLimits(const CMeasure& m, const NominalLimits& want)
{
    EXPECT_DOUBLE_EQ(m.nominal, want.nominal);
    EXPECT_DOUBLE_EQ(m.relativeHigh, want.relativeHigh);
    EXPECT_DOUBLE_EQ(m.relativeLow, want.relativeLow);
    EXPECT_DOUBLE_EQ(m.absoluteHigh, want.absoluteHigh);
    EXPECT_DOUBLE_EQ(m.absoluteLow, want.absoluteLow);
}

} // namespace

TEST(SetNominal, MethodsSetNominalFirstThenTolerances)
{
    struct Case {
        const char* what;
        NominalMethod nominal;
        ToleranceMethod tolerance;
        int sampleCount;
        NominalLimits want;
    };
    // SigmaLimit gives 3.0 * 0.01 = 0.03 and Value gives 0.5, each as an absolute limit on both
    // sides with the relative pair set to 0. In the case without samples the mean of 2.2 is still
    // stored, but a sample count of 0 keeps it from being used.
    const Case cases[] = {
        {"mean", NominalMethod::Mean, ToleranceMethod::Unchanged, 5, {2.2, 0.1, 0.1, 0.001, 0.001}},
        {"mean without samples keeps the nominal",
         NominalMethod::Mean,
         ToleranceMethod::Unchanged,
         0,
         {2.0, 0.1, 0.1, 0.001, 0.001}},
        {"last measurement",
         NominalMethod::LastMeasurement,
         ToleranceMethod::Unchanged,
         5,
         {2.5, 0.1, 0.1, 0.001, 0.001}},
        {"sigma 3 of deviation 0.01",
         NominalMethod::Unchanged,
         ToleranceMethod::SigmaLimit,
         5,
         {2.0, 0, 0, 0.03, 0.03}},
        {"value", NominalMethod::LastMeasurement, ToleranceMethod::Value, 5, {2.5, 0, 0, 0.5, 0.5}},
        {"nothing", NominalMethod::Unchanged, ToleranceMethod::Unchanged, 5, {2.0, 0.1, 0.1, 0.001, 0.001}},
    };
    CTest test;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = NominalFixtureMeasure();
        m->sampleCount = c.sampleCount;
        // Sigma (3.0) comes before the value (0.5) here, while LimitMethodSettings is filled in
        // with the value first. Both are doubles, so swapping them would compile.
        ApplyLimitMethods(*m, test, c.nominal, c.tolerance, 3.0, 0.5, false, {"v(out)"});
        ExpectNominalLimits(*m, c.want);
    }
}

TEST(SetNominal, DefaultLimitsFollowTheTestNameOrTheVectorName)
{
    struct Case {
        const char* testName;
        int vectorIndex;
        int category; // -1: the limits stay
    };
    // The vector index of a measurement counts into this list. Entry 0 is a current and entry 1
    // has an empty name, which stands for a vector that is gone.
    const ReportVectorNames names{"i(v1)", ""};
    const Case cases[] = {
        {"Max", 0, 4},   // the vector's name: a current
        {"Trise", 0, 7}, // a name beginning with T wins over the vector
        {"Rms", -1, 0},  // a script measurement: the test's name
        {"Max", 1, -1},  // the vector no longer exists
        {"Max", 9, -1},  // beyond the list: never read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.testName) + " vector " + std::to_string(c.vectorIndex));
        CTest test;
        test.name = c.testName;
        // The index may be -1, for a measurement with no vector, or 9, which is past the two
        // names. The lookup has to check both ends before it reads the list.
        auto m = NominalFixtureMeasure(c.vectorIndex);
        ApplyLimitMethods(*m, test, NominalMethod::Unchanged, ToleranceMethod::Default, 3.0, 0.5, false, names);
        // When no category can be found, the limits must stay at the fixture's figures and not be
        // cleared.
        if (c.category < 0) {
            ExpectNominalLimits(*m, {2.0, 0.1, 0.1, 0.001, 0.001});
            continue;
        }
        // The expected row is looked up by category, so the case checks which row is chosen and
        // stays valid if the figures in the table change. The table holds percent and a
        // measurement holds fractions, hence the factor 0.01.
        const DefaultTolerance& row = DefaultToleranceOf(c.category);
        ExpectNominalLimits(*m, {2.0, row.percent * 0.01, row.percent * 0.01, row.absolute, row.absolute});
    }
}

TEST(SetNominal, ExpandToPassOpensTheMirroredSideOnlyWithSymmetry)
{
    for (bool symmetry : {false, true}) {
        SCOPED_TRACE(symmetry);
        auto m = NominalFixtureMeasure();
        CTest test;
        // The measured 2.5 lies 0.5 above the nominal 2.0, outside the starting limits of 0.1
        // relative and 0.001 absolute, so the high side has to open.
        ApplyLimitMethods(*m, test, NominalMethod::Unchanged, ToleranceMethod::ExpandToPass, 3.0, 0.5, symmetry, {});
        EXPECT_TRUE(m->WithinLimits(2.5));
        // The value 1.5 lies 0.5 below the nominal. It passes only if the low side was opened by
        // the same distance, which is what symmetry adds.
        EXPECT_EQ(m->WithinLimits(1.5), symmetry) << "the value mirrored about the nominal 2";
    }
}

// Ten rise times of a Monte Carlo series folded in one by one as the runs
// read them. Expected figures made once with numpy 1.24.2:
//   v = np.array([2.187e-4, 2.203e-4, 2.195e-4, 2.241e-4, 2.162e-4,
//                 2.218e-4, 2.179e-4, 2.230e-4, 2.206e-4, 2.189e-4])
//   v.mean(), v.std(ddof=1), 4.75 * v.std(ddof=1)
TEST(SetNominal, SigmaLimitFromAMonteCarloSeriesMatchesNumpy)
{
    constexpr std::array<double, 10> kRiseTimes{2.187e-4, 2.203e-4, 2.195e-4, 2.241e-4, 2.162e-4,
                                                2.218e-4, 2.179e-4, 2.230e-4, 2.206e-4, 2.189e-4};
    constexpr double kNumpyMean = 0.00022010000000000004;
    // This is the sample deviation, which divides by n - 1 = 9. Dividing by 10 would give a figure
    // about 5 % smaller, far outside the tolerance used below.
    constexpr double kNumpySampleDeviation = 2.3897931105246545e-06;
    constexpr double kNumpyLimit475 = 1.1351517274992109e-05;

    Simulation configuration;
    // The raw pointer is kept for the checks, while ownership passes to the test and then to the
    // run inside configuration. It is valid as long as configuration is.
    auto* measure = new CMeasure;
    auto test = std::make_unique<CTest>();
    test->name = "Trise";
    test->measurements.push_back(std::unique_ptr<CMeasure>(measure));
    configuration.GetRun(static_cast<int>(AnalysisKind::TRAN))->tests.push_back(std::move(test));
    for (std::size_t i = 0; i < kRiseTimes.size(); ++i) {
        measure->measuredValue = kRiseTimes[i];
        measure->status = MeasureStatus::Measured;
        // The flag is true for the first value only, which starts the series. Passing true again
        // later would restart the figures and lose the earlier runs.
        measure->UpdateStatistics(i == 0);
    }
    EXPECT_NEAR(measure->mean, kNumpyMean, 1e-12 * kNumpyMean);
    // The deviation is allowed a wider relative error than the mean. It is built from differences
    // about a hundredth the size of the values, so rounding weighs more in it.
    EXPECT_NEAR(measure->standardDeviation, kNumpySampleDeviation, 1e-9 * kNumpySampleDeviation);

    LimitRequest request;
    // The first number is the fixed value, which SigmaLimit does not use. The limit is 4.75 *
    // 2.38979e-06 = 1.13515e-05.
    request.methods = {1e-06, 4.75, NominalMethod::Mean, ToleranceMethod::SigmaLimit};
    // The branch names test 0 of the TRAN run, and -1 takes all its measurements. The return value
    // counts the measurements changed, here the single one.
    EXPECT_EQ(ApplyLimitsToBranch(configuration, {AnalysisKind::TRAN, 0, -1}, request, {}), 1);
    EXPECT_NEAR(measure->nominal, kNumpyMean, 1e-12 * kNumpyMean);
    EXPECT_EQ(measure->relativeHigh, 0.0);
    EXPECT_EQ(measure->relativeLow, 0.0);
    EXPECT_NEAR(measure->absoluteHigh, kNumpyLimit475, 1e-9 * kNumpyLimit475);
    // The limits come to about 2.3145e-4 and 2.0875e-4, so the extremes of the series, 2.241e-4
    // and 2.162e-4, both fit. The 1e-12 here is an absolute tolerance, not a share of the value as
    // above.
    EXPECT_NEAR(measure->HighLimit(), kNumpyMean + kNumpyLimit475, 1e-12);
    EXPECT_NEAR(measure->LowLimit(), kNumpyMean - kNumpyLimit475, 1e-12);
    for (double v : kRiseTimes)
        EXPECT_TRUE(measure->WithinLimits(v)) << v;
}

namespace {

// A test configuration: AC with an alarmed test and a plain one, TRAN with a
// test whose three measurements are measured, failed and not measured.
std::unique_ptr<Simulation> NominalBranchFixture()
{
    auto configuration = std::make_unique<Simulation>();
    auto addTest = [](SimRun& run, int alarm, std::initializer_list<MeasureStatus> statuses) {
        auto test = std::make_unique<CTest>();
        test->reportAlarm = alarm;
        for (MeasureStatus status : statuses) {
            auto m = std::make_unique<CMeasure>();
            m->status = status;
            // The limits are not set here, so they keep the defaults of CMeasure, 0.1 relative and
            // 0.001 absolute. Later tests rely on these to recognise an untouched measurement.
            m->nominal = 1.0;
            test->measurements.push_back(std::move(m));
        }
        run.tests.push_back(std::move(test));
    };
    // The new Simulation has no runs yet and the result is dereferenced at once, so this relies on
    // GetRun creating the run it is asked for. The two calls leave AC first and TRAN second.
    SimRun& ac = *configuration->GetRun(static_cast<int>(AnalysisKind::AC));
    addTest(ac, 1, {MeasureStatus::Measured});
    addTest(ac, 0, {MeasureStatus::Measured, MeasureStatus::Measured});
    SimRun& tran = *configuration->GetRun(static_cast<int>(AnalysisKind::TRAN));
    addTest(tran, 0, {MeasureStatus::Measured, MeasureStatus::TestFailed, MeasureStatus::NotMeasured});
    return configuration;
}

} // namespace

TEST(SetNominal, BranchesReachOnlyTheirMeasuredMeasurements)
{
    struct Case {
        const char* what;
        // The three parts are the analysis, the test's index in its run and the measurement's
        // index in its test. A -1 takes everything at that level.
        LimitsBranch branch;
        bool skipAlarmed;
        int changed;
    };
    // The fixture holds 1 + 2 measured measurements in AC and 1 in TRAN, 4 together. Skipping the
    // alarmed AC test takes away 1 and leaves 3. AC has tests 0 and 1, so index 2 is the first
    // past the end.
    const Case cases[] = {
        {"whole set-up, alarmed test skipped", {AnalysisKind::All, -1, -1}, true, 3},
        {"whole set-up, alarmed test included", {AnalysisKind::All, -1, -1}, false, 4},
        {"one analysis", {AnalysisKind::AC, -1, -1}, true, 2},
        {"one test", {AnalysisKind::AC, 1, -1}, true, 2},
        {"one measurement", {AnalysisKind::AC, 1, 1}, true, 1},
        {"a failed measurement", {AnalysisKind::TRAN, 0, 1}, true, 0},
        {"an analysis without a run", {AnalysisKind::DC, -1, -1}, true, 0},
        {"a test past the end", {AnalysisKind::AC, 2, -1}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Limits written by one case would be counted again in the next, so each case gets its own
        // configuration.
        auto configuration = NominalBranchFixture();
        LimitRequest request;
        request.methods = {0.5, 4.75, NominalMethod::Unchanged, ToleranceMethod::Value};
        request.skipAlarmedTests = c.skipAlarmed;
        EXPECT_EQ(ApplyLimitsToBranch(*configuration, c.branch, request, {}), c.changed);
        // GetRun creates a missing run, so looking up the DC branch through it would leave three
        // runs here.
        EXPECT_EQ(configuration->runs.size(), 2u) << "no run is added";
        int withValueLimits = 0;
        for (const auto& run : configuration->runs)
            for (const auto& test : run->tests)
                for (const auto& m : test->measurements) {
                    // Exact comparison works because 0.5 is stored as given, not calculated. The
                    // untouched defaults, 0.001 and 0.1, cannot match by accident.
                    const bool set = m->absoluteHigh == 0.5 && m->absoluteLow == 0.5 && m->relativeHigh == 0;
                    withValueLimits += set ? 1 : 0;
                    if (set) {
                        // The fixture never sets the measurement's pointer to its test, so for a
                        // changed measurement it must have been filled in by the call.
                        EXPECT_EQ(m->test, test.get());
                    }
                    if (m->status != MeasureStatus::Measured) {
                        EXPECT_FALSE(set) << "a measurement without a result keeps its limits";
                    }
                }
        // The returned count must agree with what is found in the data, so a wrong count and a
        // write to the wrong place are both noticed.
        EXPECT_EQ(withValueLimits, c.changed);
    }
}

TEST(SetNominal, ByToleranceStoresItsFiveNumbersOnMeasuredMeasurementsOnly)
{
    auto configuration = NominalBranchFixture();
    LimitRequest request;
    request.methods.tolerance = ToleranceMethod::SigmaLimit; // not used when by-tolerance numbers are given
    // The order is relative high, relative low, absolute high, absolute low, nominal. The two
    // absolute numbers differ, so exchanging the sides would be noticed.
    request.byTolerance = LimitsByTolerance{0.05, 0.05, 0.002, 0.003, 1.0};
    EXPECT_EQ(ApplyLimitsToBranch(*configuration, {AnalysisKind::TRAN, -1, -1}, request, {}), 1);
    // Index 1 is the TRAN run, the second one the fixture creates. Its measurement 0 is measured
    // and takes the numbers, while measurement 1 failed and keeps the defaults.
    const auto& measures = configuration->runs[1]->tests[0]->measurements;
    ExpectNominalLimits(*measures[0], {1.0, 0.05, 0.05, 0.002, 0.003});
    ExpectNominalLimits(*measures[1], {1.0, 0.1, 0.1, 0.001, 0.001});
}

TEST(SetNominal, ProbabilityTextAndRangeChecks)
{
    // 0.5 * erfc(s / sqrt(2)) in %1.2g form; at 9 sigma a difference from 1
    // would have nothing left.
    const std::pair<double, const char*> tails[] = {{1, "0.16"}, {3, "0.0013"}, {4.75, "1e-06"}, {9, "1.1e-19"}};
    // The %g form drops trailing zeros, so about 1.02e-06 at 4.75 sigma appears as "1e-06" and not
    // "1.0e-06".
    for (const auto& [sigma, text] : tails)
        EXPECT_EQ(SigmaProbabilityText(sigma), text) << sigma;

    // An empty message means the number is accepted. Both ends, 0 and 1e6, belong to the range.
    const std::pair<double, bool> values[] = {{-1e-9, false}, {0, true}, {1e6, true}, {1e6 + 1, false}};
    for (const auto& [value, ok] : values)
        EXPECT_EQ(LimitValueRangeMessage(value).empty(), ok) << value;
    // The sigma range is closed as well: 1 and 9 pass, and a step of 0.01 beyond either end is
    // refused.
    const std::pair<double, bool> sigmas[] = {{0.99, false}, {1, true}, {9, true}, {9.01, false}};
    for (const auto& [sigma, ok] : sigmas)
        EXPECT_EQ(SigmaRangeMessage(sigma).empty(), ok) << sigma;
}

namespace {

class SetNominalWindow : public ::testing::Test {
protected:
    // Messages are recorded in this object, where the tests can read them. A new fixture object is
    // made for each test, but a loop inside one test has to clear the list itself.
    platform::ScopedRecordingMessages messages;
};

} // namespace

TEST_F(SetNominalWindow, FirstUseShowsTheStartSettingsAndOkHandsBackWhatWasChosen)
{
    CSetMeasLimitsDlg dialog(LimitMethodSettings{}, {});
    EXPECT_EQ(dialog.windowTitle(), "Set Measurement Limits");
    EXPECT_EQ(browsertest::WindowControl<QLineEdit>(dialog, CSetMeasLimitsDlg::kSigmaField).text(), "4.75");
    EXPECT_EQ(browsertest::WindowControl<QLineEdit>(dialog, CSetMeasLimitsDlg::kProbabilityField).text(), "1e-06");
    EXPECT_TRUE(dialog.nominalRadio(NominalMethod::Unchanged)->isChecked());
    EXPECT_TRUE(dialog.toleranceRadio(ToleranceMethod::Unchanged)->isChecked());
    EXPECT_TRUE(browsertest::WindowControl<QCheckBox>(dialog, CSetMeasLimitsDlg::kSkipAlarmedBox).isChecked());
    EXPECT_FALSE(browsertest::WindowControl<QCheckBox>(dialog, CSetMeasLimitsDlg::kSymmetryBox).isChecked());
    EXPECT_FALSE(browsertest::WindowControl<QPushButton>(dialog, CSetMeasLimitsDlg::kByTolButton).isEnabled());
    double shownValue = 0;
    // The text is parsed and not compared, so the field may write 1e-06 in another SPICE spelling.
    ASSERT_TRUE(ParseSpiceValue(
        browsertest::WindowControl<QLineEdit>(dialog, CSetMeasLimitsDlg::kValueField).text().toStdString(),
        shownValue));
    EXPECT_DOUBLE_EQ(shownValue, 1e-06);

    browsertest::WindowControl<QLineEdit>(dialog, CSetMeasLimitsDlg::kValueField).setText("500m");
    auto& sigma = browsertest::WindowControl<QLineEdit>(dialog, CSetMeasLimitsDlg::kSigmaField);
    // In Qt, setText does not emit textEdited but insert does. The field is therefore emptied with
    // one and the digit entered with the other, as if typed.
    sigma.setText("");
    sigma.insert("3"); // typed: the probability follows
    EXPECT_EQ(browsertest::WindowControl<QLineEdit>(dialog, CSetMeasLimitsDlg::kProbabilityField).text(), "0.0013");
    dialog.nominalRadio(NominalMethod::Mean)->setChecked(true);
    dialog.toleranceRadio(ToleranceMethod::Value)->setChecked(true);
    browsertest::WindowControl<QCheckBox>(dialog, CSetMeasLimitsDlg::kSymmetryBox).setChecked(true);
    dialog.show();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.shown.empty());
    const LimitRequest& r = dialog.request();
    // "500m" carries the SPICE suffix for milli, so 500 * 0.001 = 0.5.
    EXPECT_DOUBLE_EQ(r.methods.value, 0.5);
    EXPECT_DOUBLE_EQ(r.methods.sigma, 3.0);
    EXPECT_EQ(r.methods.nominal, NominalMethod::Mean);
    EXPECT_EQ(r.methods.tolerance, ToleranceMethod::Value);
    EXPECT_TRUE(r.withSymmetry);
    EXPECT_FALSE(r.byTolerance.has_value());
}

TEST_F(SetNominalWindow, BadNumbersKeepTheWindowOpenWithTheirMessage)
{
    struct Case {
        const char* value;
        const char* sigma;
        const char* message; // the start of the message
    };
    // Each row has one bad field beside a good one, so exactly one message is expected. "2Meg" is
    // readable but means 2000000, above the limit of 1000000.
    const Case cases[] = {
        {"abc", "3", "Invalid Spice Value"},
        {"2Meg", "3", "Please enter a number between 0 and 1000000"},
        {"1", "12", "Please enter a number between 1 and 9"},
        {"1", "x", "Please enter a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value + std::string(" / ") + c.sigma);
        messages.clear();
        CSetMeasLimitsDlg dialog(LimitMethodSettings{}, {});
        browsertest::WindowControl<QLineEdit>(dialog, CSetMeasLimitsDlg::kValueField).setText(c.value);
        browsertest::WindowControl<QLineEdit>(dialog, CSetMeasLimitsDlg::kSigmaField).setText(c.sigma);
        dialog.show();
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(messages.shown.size(), 1u);
        // With a start position of 0, rfind can match only at the beginning of the text, so a
        // result of 0 means that the message starts with the expected words.
        EXPECT_EQ(messages.shown[0].text.rfind(c.message, 0), 0u) << messages.shown[0].text;
    }
}

TEST_F(SetNominalWindow, ByTolEndsWithItsOwnResultAndCancelRemembersNothing)
{
    LimitMethodSettings remembered;
    remembered.sigma = 2.5;
    const LimitsByTolerance typed{0.05, 0.05, 0.001, 0.002, 1.0};
    int asked = 0;
    // The timer is queued first because RunSetMeasLimits does not return while its window is open.
    // The callback runs in the window's event loop, when the window is the active modal one.
    QTimer::singleShot(0, [] {
        auto* w = dynamic_cast<CSetMeasLimitsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->toleranceRadio(ToleranceMethod::SigmaLimit)->setChecked(true);
        browsertest::WindowControl<QPushButton>(*w, CSetMeasLimitsDlg::kByTolButton).click();
    });
    const auto request = RunSetMeasLimits(
        remembered,
        [&]() -> std::optional<LimitsByTolerance> {
            ++asked;
            return typed;
        },
        nullptr);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(request.has_value());
    ASSERT_TRUE(request->byTolerance.has_value());
    EXPECT_DOUBLE_EQ(request->byTolerance->absoluteLow, 0.002);
    EXPECT_EQ(remembered.tolerance, ToleranceMethod::SigmaLimit) << "by Tol confirms the settings too";

    QTimer::singleShot(0, [] {
        auto* w = dynamic_cast<CSetMeasLimitsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        // Mean is chosen and then dropped by reject, so remembered must keep its earlier nominal.
        // The sigma of 2.5 has to survive both openings.
        w->nominalRadio(NominalMethod::Mean)->setChecked(true);
        w->reject();
    });
    EXPECT_FALSE(RunSetMeasLimits(remembered, {}, nullptr).has_value());
    EXPECT_EQ(remembered.nominal, NominalMethod::Unchanged);
    EXPECT_DOUBLE_EQ(remembered.sigma, 2.5);
}
TEST(SetNominal, InADocumentTheChosenConfigurationIsSelectedFirst)
{
    browsertest::Drawing d;
    d.fake->configs[1] = {"Second", {}};
    // These are configuration numbers, and their positions in the list are what the calls below
    // use. Position 1 holds -1, an entry without a configuration, and position 2 holds
    // configuration 1.
    for (int config : {0, -1, 1}) {
        auto configuration = NominalBranchFixture();
        configuration->configNumber = config;
        d.doc->simulations.push_back(std::move(configuration));
    }
    LimitRequest request;
    request.methods = {0.5, 4.75, NominalMethod::Unchanged, ToleranceMethod::Value};
    const LimitsBranch whole{AnalysisKind::All, -1, -1};
    EXPECT_EQ(ApplyLimitsInDocument(*d.doc, 3, whole, request), 0) << "past the list";
    EXPECT_EQ(ApplyLimitsInDocument(*d.doc, -1, whole, request), 0);
    EXPECT_EQ(ApplyLimitsInDocument(*d.doc, 1, whole, request), 0) << "an entry without a configuration";
    // Position 2 has 4 measured measurements, and the alarmed test is skipped although the request
    // does not ask for it, so skipping is the default.
    EXPECT_EQ(ApplyLimitsInDocument(*d.doc, 2, whole, request), 3);
    EXPECT_EQ(d.doc->selectedConfig, 1);
    // Test 1 is looked at because test 0 is alarmed and would be skipped in any case, so it could
    // not tell whether this configuration was touched.
    EXPECT_EQ(d.doc->simulations.front()->runs[0]->tests[1]->measurements[0]->absoluteHigh, 0.001)
        << "another test configuration is left alone";
}

TEST_F(SetNominalWindow, TheBrowserRemembersOnlyConfirmedSettings)
{
    browsertest::Drawing d;
    WidgetBrowserUi ui;
    // Cancel has to come first, because ui is shared by both passes. After a confirmed pass, the
    // remembered SigmaLimit would fail the check that cancel leaves Unchanged.
    for (bool confirm : {false, true}) {
        QTimer::singleShot(0, [confirm] {
            auto* w = dynamic_cast<CSetMeasLimitsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            w->toleranceRadio(ToleranceMethod::SigmaLimit)->setChecked(true);
            if (confirm)
                w->accept();
            else
                w->reject();
        });
        LimitRequest request;
        EXPECT_EQ(ui.RunSetMeasurementLimits(*d.doc, request), confirm);
        EXPECT_EQ(ui.limitSettings.tolerance, confirm ? ToleranceMethod::SigmaLimit : ToleranceMethod::Unchanged);
        if (confirm) {
            EXPECT_EQ(request.methods.tolerance, ToleranceMethod::SigmaLimit);
        }
    }
}

TEST_F(SetNominalWindow, ByTolHandsTheSetToleranceNumbersBackAsFractions)
{
    browsertest::Drawing d;
    WidgetBrowserUi ui;
    QTimer::singleShot(0, [] {
        auto* limits = dynamic_cast<CSetMeasLimitsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(limits, nullptr);
        // The second timer must be queued before the click, because the click opens the tolerance
        // window and returns only when that has closed. By then the active modal window is the
        // inner one.
        QTimer::singleShot(0, [] {
            auto* tolerance = dynamic_cast<CSetToleranceDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(tolerance, nullptr);
            // The low absolute field is left alone and must come back as 0. The percent fields are
            // divided by 100 (5 gives 0.05), while "1m" is read as a SPICE number, 1e-3.
            const std::pair<int, const char*> typed[] = {{CSetToleranceDlg::kHighPercent, "5"},
                                                         {CSetToleranceDlg::kLowPercent, "10"},
                                                         {CSetToleranceDlg::kHighAbsolute, "1m"},
                                                         {CSetToleranceDlg::kNominal, "1"}};
            for (const auto& [id, text] : typed)
                browsertest::WindowControl<QLineEdit>(*tolerance, id).setText(QString::fromLatin1(text));
            tolerance->accept();
        });
        browsertest::WindowControl<QPushButton>(*limits, CSetMeasLimitsDlg::kByTolButton).click();
    });
    LimitRequest request;
    ASSERT_TRUE(ui.RunSetMeasurementLimits(*d.doc, request));
    ASSERT_TRUE(request.byTolerance.has_value());
    EXPECT_DOUBLE_EQ(request.byTolerance->relativeHigh, 0.05);
    EXPECT_DOUBLE_EQ(request.byTolerance->relativeLow, 0.10);
    EXPECT_DOUBLE_EQ(request.byTolerance->absoluteHigh, 1e-3);
    EXPECT_DOUBLE_EQ(request.byTolerance->absoluteLow, 0.0);
    EXPECT_DOUBLE_EQ(request.byTolerance->nominal, 1.0);
}

// The tests create widgets, and Qt requires a QApplication for that.
KORVALEN_TEST_APPLICATION(QApplication);
