// The two wizards: their page flow, checks and results as tables, and one
// run of each through its sheet under the offscreen platform.
#include "setup/ui/analysis_wizard.h"
#include "setup/ui/convergence_wizard.h"
#include "setup/ui/setup_dialog.h"

#include "platform/message_service.h"

#include "qt_helpers.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace setup;
using namespace setup_test;

namespace {

// Page numbers are checked against the flow functions alone, with no sheet open. Forward flow
// depends on the page and the answers, while the back and finish checks take the page alone.
TEST(AnalysisWizard, PageFlowTable)
{
    AnalysisWizardAnswers a;
    struct Case {
        int analysis, sweepKind, page, next;
    };
    // Rows sharing a page show which answer decides the branch. From page 4 an AC run goes on to 5
    // but a noise run to 16; from page 7 sweepKind 0 leads to 8 and sweepKind 1 to 10.
    const Case cases[] = {
        {kAnalysisAC, 0, 0, 1},
        {kAnalysisNoise, 0, 0, 1},
        {kAnalysisDCSweep, 0, 0, 7},
        {kAnalysisOperatingPoint, 0, 0, 6},
        {kAnalysisTransferFunction, 0, 0, 20},
        {kAnalysisTransient, 0, 0, 12},
        {kAnalysisTemperature, 0, 0, 15},
        {kAnalysisConvergence, 0, 0, kStayOnPage},
        {kAnalysisAC, 0, 4, 5},
        {kAnalysisNoise, 0, 4, 16},
        {kAnalysisDCSweep, 0, 7, 8},
        {kAnalysisDCSweep, 1, 7, 10},
        {kAnalysisAC, 0, 5, kFinishWizard},
        {kAnalysisNoise, 0, 18, 19},
        {kAnalysisTransient, 0, 14, kFinishWizard},
    };
    for (const Case& c : cases) {
        // One answers object serves the whole table, so a row must set both deciding fields or it
        // would inherit them from the row before.
        a.analysis = c.analysis;
        a.sweepKind = c.sweepKind;
        EXPECT_EQ(AnalysisNextPage(c.page, a), c.next) << c.analysis << " page " << c.page;
    }
    // Pages 1, 12 and 15 open their branches, so Back from them returns straight to the choice on
    // page 0 and not to the next lower number.
    const std::pair<int, int> back[] = {{1, 0}, {4, 3}, {16, 4}, {10, 7}, {11, 10}, {9, 8}, {12, 0}, {21, 20}, {15, 0}};
    for (const auto& [page, target] : back)
        EXPECT_EQ(AnalysisBackPage(page), target) << page;
    // Pages 5 and 14 are also the ones that yield kFinishWizard in the table above, so the two
    // functions have to agree. Page 4 still has a successor and must not offer Finish.
    for (int page : {5, 6, 9, 11, 14, 15, 19, 21})
        EXPECT_TRUE(AnalysisPageFinishes(page)) << page;
    EXPECT_FALSE(AnalysisPageFinishes(4));
}

// An empty string means that the page lets the user pass; anything else is the message to show.
// The answers accumulate from check to check, so moving a line can change which refusal comes
// back.
TEST(AnalysisWizard, PageChecksTable)
{
    AnalysisWizardAnswers a;
    // The suffixes count: 1Meg is 1,000,000 and 1k is 1,000, so the end lies below the start
    // although the leading digits are equal.
    a.acStart = "1Meg";
    a.acEnd = "1k";
    EXPECT_EQ(AnalysisPageRefusal(2, a), "Please enter an end frequency that is greater than the start frequency.");
    // A braced expression has no number to compare here, so the page accepts it even though the
    // start is still 1Meg.
    a.acEnd = "{fmax}";
    EXPECT_EQ(AnalysisPageRefusal(2, a), "");
    // Collection 2 means by octave, and the message names the chosen collection. No point count
    // has been entered yet, hence the refusal.
    a.collection = 2;
    EXPECT_EQ(AnalysisPageRefusal(4, a), "Please enter the number of points to Collected by Octave.");
    EXPECT_EQ(AnalysisPageRefusal(6, a), "Please select one of the options or the Cancel button.");
    // 1u is 1000n, so a total time of 1n ends before the first data step is over.
    a.dataStep = "1u";
    a.totalTime = "1n";
    EXPECT_EQ(AnalysisPageRefusal(13, a), "Please enter stop time that is greater than the data step time.");
    // The maximum time step is required only while limit is 1. Back at 0, the same missing value
    // passes.
    a.limit = 1;
    EXPECT_EQ(AnalysisPageRefusal(14, a), "Please enter a value for the a maximum timestep before proceeding.");
    a.limit = 0;
    EXPECT_EQ(AnalysisPageRefusal(14, a), "");
    // Cleared explicitly so that the check meets an empty field whatever the default temperature
    // is.
    a.temperature.clear();
    EXPECT_EQ(AnalysisPageRefusal(15, a), "Please enter a temperature or click Cancel.");
    // Only the start is filled in; the page wants the remaining sweep values too, so one entry is
    // not enough.
    a.start = "0";
    EXPECT_EQ(AnalysisPageRefusal(9, a), "Please enter all data in this dialog before proceding.");
    EXPECT_EQ(AnalysisPageRefusal(8, a), "Please enter a valid Simtrel voltage, or current, reference designator.");
    EXPECT_EQ(AnalysisPageRefusal(16, a), ""); // the noise pages need nothing
}

// Each row starts from a new configuration and new answers, fills in what its branch needs and
// applies them. The statement that comes back must be the configuration's own object, enabled,
// with exactly the expected text, trailing blanks and line ends included.
TEST(AnalysisWizard, FinishResultsTable)
{
    struct Case {
        const char* name;
        std::function<void(AnalysisWizardAnswers&)> answer;
        StatementKind kind;
        std::string text;
    };
    const Case cases[] = {
        {"AC linear",
         [](auto& a) {
             // Collection 1 gives LIN, and the point count is written ahead of the frequencies:
             // 100 points from 10 to 1Meg become "LIN 100 10 1Meg".
             a.analysis = kAnalysisAC;
             a.acStart = "10";
             a.acEnd = "1Meg";
             a.collection = 1;
             a.points = "100";
         },
         StatementKind::AC, ".AC LIN 100 10 1Meg"},
        {"AC octave",
         [](auto& a) {
             // No analysis is set in this row, so it also depends on AC being the default choice.
             a.acStart = "10";
             a.acEnd = "1Meg";
             a.collection = 2;
             a.points = "5";
         },
         StatementKind::AC, ".AC OCT 5 10 1Meg"},
        {"DC single",
         [](auto& a) {
             // sweepKind keeps its default here, which has to mean the single sweep.
             a.analysis = kAnalysisDCSweep;
             a.source = "V1";
             a.start = "0";
             a.end = "5";
             a.step = "0.1";
             a.innerSource = "I9"; // answers of the other branch stay out
         },
         StatementKind::DC, ".DC V1 0 5 0.1"},
        {"DC nested",
         [](auto& a) {
             a.analysis = kAnalysisDCSweep;
             a.sweepKind = 1;
             // The outer sweep is written first and the inner one follows on the same line, each
             // as source, start, end and step.
             a.outerSource = "V1";
             a.outerStart = "0";
             a.outerEnd = "5";
             a.outerStep = "1";
             a.innerSource = "I2";
             a.innerStart = "0";
             a.innerEnd = "1m";
             a.innerStep = "0.5m";
         },
         StatementKind::DC, ".DC V1 0 5 1 I2 0 1m 0.5m"},
        {"transient, limit chosen then dropped",
         [](auto& a) {
             a.analysis = kAnalysisTransient;
             a.dataStep = "1n";
             a.totalTime = "1u";
             // The value stays in the answers, but with limit at 0 it must not reach the
             // statement, which ends after the total time.
             a.maxStep = "1p";
             a.limit = 0;
         },
         StatementKind::Tran, ".TRAN 1n 1u"},
        {"temperature",
         [](auto& a) {
             a.analysis = kAnalysisTemperature;
             a.temperature = "50";
         },
         StatementKind::Temp, ".OPTIONS Temp=50 "},
        {"operating point",
         [](auto& a) {
             a.analysis = kAnalysisOperatingPoint;
             // With both choices set, the text holds two command lines joined by a carriage return
             // and line feed.
             a.opNodes = 1;
             a.opModels = 1;
         },
         StatementKind::OP, "*#op\r\n*#showmod all : all"},
        {"transfer function",
         [](auto& a) {
             a.analysis = kAnalysisTransferFunction;
             a.tfOutput = "V(2)";
             a.tfInput = "V1";
         },
         StatementKind::TF, ".TF V(2) V1 "},
    };
    for (const Case& c : cases) {
        CConfiguration config;
        AnalysisWizardAnswers a;
        c.answer(a);
        CControlStatement* shown = ApplyAnalysisWizard(a, config);
        // A fatal check, because the lines below dereference the pointer and the function can
        // return null.
        ASSERT_EQ(shown, &config.Statement(c.kind)) << c.name;
        EXPECT_TRUE(shown->GetEnabled()) << c.name;
        EXPECT_EQ(shown->GetStatementText(), c.text) << c.name;
    }
    // A noise run may finish without node and source: enabled, empty.
    CConfiguration config;
    AnalysisWizardAnswers noise;
    noise.analysis = kAnalysisNoise;
    ApplyAnalysisWizard(noise, config);
    EXPECT_TRUE(config.noise.GetEnabled());
    EXPECT_TRUE(config.noise.TestEmpty());
    // The convergence choice has no statement of its own in this wizard, so the result is null and
    // callers have to test for it.
    noise.analysis = kAnalysisConvergence;
    EXPECT_EQ(ApplyAnalysisWizard(noise, config), nullptr);
}

TEST(ConvergenceWizard, FlowAndChecksTable)
{
    ConvergenceAnswers a;
    // No choice (0) and kConvNone both keep the user on page 0, since neither has a page to
    // follow.
    const std::pair<int, int> first[] = {{kConvTransient, 1}, {kConvOperatingPoint, 4}, {kConvDCSweep, 5},
                                         {kConvSlow, 6},      {kConvNone, kStayOnPage}, {0, kStayOnPage}};
    for (const auto& [problem, page] : first) {
        a.problem = problem;
        EXPECT_EQ(ConvergenceNextPage(0, a), page) << problem;
    }
    const std::pair<int, int> back[] = {{1, 0}, {2, 1}, {3, 2}, {4, 0}, {5, 0}, {6, 0}, {7, 7}, {8, 7}};
    for (const auto& [page, target] : back)
        EXPECT_EQ(ConvergenceBackPage(page), target) << page;
    a.slowKind = kSlowRinging;
    EXPECT_EQ(ConvergenceNextPage(6, a), 8);
    a.slowKind = 0;
    EXPECT_EQ(ConvergenceNextRefusal(6, a), "-"); // stays without a message
    EXPECT_EQ(ConvergenceNextRefusal(1, a), "Please select one of the options before selecting Next.");

    // Whether page 2 offers Next depends on the effort as well: with the failure still set to
    // "during", choosing the gentle effort withdraws it.
    a.failing = kFailDuring;
    EXPECT_TRUE(ConvergenceTranPageOffersNext(a));
    a.tranEffort = kTranGentle;
    EXPECT_FALSE(ConvergenceTranPageOffersNext(a));

    // A new configuration has no transient analysis specified, which is what the page 7 refusal
    // below relies on.
    CConfiguration config;
    a.tranEffort = kTranHard;
    EXPECT_EQ(ConvergenceFinishRefusal(2, a, config),
              "An error has occurred. Please select Cancel and start the wizard again.");
    a.switchingVoltage.clear();
    EXPECT_EQ(ConvergenceFinishRefusal(3, a, config),
              "Please enter a value for both entries in the dialog before selecting Finish.");
    EXPECT_EQ(ConvergenceFinishRefusal(7, a, config),
              "You must specify and enable the Transient analysis before this dialog can make adjustments.");
    // Only the voltage is given, so the refusal has to name the entry that is still missing, the
    // current.
    a.largestVoltage = "10";
    EXPECT_EQ(ConvergenceFinishRefusal(8, a, config),
              "Please enter the largest peak current value before selecting OK.");
}

// An option has a check mark and a value, and the two are tested separately. Rows list the options
// that must be checked with a given value and those that must end up unchecked; options in neither
// list are not examined.
TEST(ConvergenceWizard, ResultsTable)
{
    using O = COptionsStatementDlg;
    struct Case {
        const char* name;
        std::function<void(ConvergenceAnswers&)> answer;
        std::vector<std::pair<O::Option, std::string>> checkedValues;
        std::vector<O::Option> cleared;
    };
    // The DC sweep row sets nothing but the problem, so it also fixes gentle as the default
    // effort.
    const Case cases[] = {
        {"operating point, try hard",
         [](auto& a) {
             a.problem = kConvOperatingPoint;
             a.opEffort = kOpHard;
         },
         {{O::ITL1, "500"}, {O::RSHUNT, "1e12"}, {O::ABSTOL, "10n"}, {O::VNTOL, "10u"}, {O::ICSTEP, "40"}},
         {O::GMIN}},
        {"DC sweep, gentle",
         [](auto& a) { a.problem = kConvDCSweep; },
         {{O::ITL2, "300"}, {O::ABSTOL, "10n"}, {O::VNTOL, "10u"}},
         {O::GMIN, O::RELTOL}},
        {"transient, failing during the run",
         [](auto& a) {
             a.problem = kConvTransient;
             a.failing = kFailDuring;
             a.tranEffort = kTranHard;
             a.switchingVoltage = "5";
         },
         {{O::RELTOL, "0.02"}, {O::ITL4, "200"}, {O::ABSTOL, "10n"}, {O::VNTOL, "10u"}, {O::VSECTOL, "50.0n"}},
         {O::GMIN, O::ALTINIT}},
        {"stuck, non-repetitive",
         [](auto& a) {
             a.problem = kConvSlow;
             a.slowKind = kSlowNonRepetitive;
             a.largestCurrent = "1";
             a.largestVoltage = "100";
         },
         {{O::RELTOL, "0.01"}},
         {O::METHOD, O::TRTOL}},
    };
    for (const Case& c : cases) {
        CConfiguration config;
        ConvergenceAnswers a;
        c.answer(a);
        ApplyConvergenceWizard(a, config);
        EXPECT_TRUE(config.options.GetEnabled()) << c.name;
        // ACCT is expected after each of these runs, whichever problem was chosen, so it is tested
        // here and not listed in the rows.
        EXPECT_TRUE(config.options.Checked(O::ACCT)) << c.name;
        for (const auto& [option, value] : c.checkedValues) {
            EXPECT_TRUE(config.options.Checked(option)) << c.name << " " << O::Info(option).name;
            EXPECT_EQ(config.options.Value(option), value) << c.name << " " << O::Info(option).name;
        }
        for (O::Option option : c.cleared)
            EXPECT_FALSE(config.options.Checked(option)) << c.name << " " << O::Info(option).name;
    }

    // "None" after a DC adjustment: every option of the wizard cleared, the
    // sweep back at its last accepted values; a start of 0.5 stays 0.5.
    CConfiguration config;
    // The four empty strings are the inner sweep, which leaves a single sweep of V1 from 0.5 to 5
    // in steps of 0.1.
    config.dc.SetValues("V1", "0.5", "5", "0.1", "", "", "", "");
    ConvergenceAnswers harder;
    harder.problem = kConvDCSweep;
    harder.dcEffort = kDcHarder;
    harder.dcDirection = kDcIncrease;
    ApplyConvergenceWizard(harder, config);
    EXPECT_EQ(config.dc.outerStart, "0.5");
    // Only the fact of a change matters here: if the step had stayed at 0.1, the restore below
    // would prove nothing.
    EXPECT_NE(config.dc.outerStep, "0.1");
    ConvergenceAnswers none;
    none.problem = kConvNone;
    // Must run on the same configuration as the adjustment above, because it is that run's step
    // which has to be undone.
    ApplyConvergenceWizard(none, config);
    EXPECT_EQ(config.dc.GetStatementText(), ".DC V1 0.5 5 0.1");
    // acct alone remains, so the options checked by the DC run are gone.
    EXPECT_EQ(config.options.GetStatementText(), ".OPTIONS acct");

    // Skipping the operating point only sets the transient UIC.
    CConfiguration skip;
    ConvergenceAnswers a;
    a.problem = kConvOperatingPoint;
    a.opEffort = kOpSkip;
    ApplyConvergenceWizard(a, skip);
    EXPECT_EQ(skip.tran.uic, 1);
    // Unlike the table rows, this path must leave the options statement disabled.
    EXPECT_FALSE(skip.options.GetEnabled());
}

// Gives each test its own set-up object with a configuration already selected, since the tests
// dereference setup.Active(). The wizards are created in the test bodies, after SetUp, because Qt
// needs its application object before any widget exists.
class WizardRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        setup.SelectConfiguration("");
    }
    // Declared ahead of setup, so it is built first and destroyed last, and recording covers the
    // whole life of the set-up object.
    platform::ScopedRecordingMessages messages;
    CSimSetupDlg setup;
};

// Walks pages 0, 1, 2, 3, 4, 16, 17, 18 and 19 by clicking the sheet's own buttons, with two
// refused entries and one step back on the way. The sheet is not run modally, so InitDialog is
// called by hand.
TEST_F(WizardRuns, AnalysisWizardThroughTheNoiseBranch)
{
    CCntrlWizard wizard;
    wizard.InitDialog();
    EXPECT_TRUE(wizard.PageButton(0, kAnalysisAC)->isChecked());
    wizard.PageButton(0, kAnalysisNoise)->click();
    click(wizard, kWizardNext);
    EXPECT_EQ(wizard.CurrentPage(), 1);
    // Page 1 is still empty, so Next is refused and the message is recorded.
    click(wizard, kWizardNext);
    EXPECT_EQ(messages.shown.back().text, "Please enter a starting frequency before proceeding.");
    // Controls are found by page and id together, because ids repeat: 1006 is an edit field on
    // page 1 and an option button on page 3.
    platform::setControlText(wizard.PageEdit(1, 1006), "10");
    click(wizard, kWizardNext);
    // The blank between number and suffix makes the value invalid. Next must report it and stay on
    // page 2, where "1k" is then accepted.
    platform::setControlText(wizard.PageEdit(2, 1007), "1 k");
    click(wizard, kWizardNext);
    EXPECT_EQ(messages.shown.back().text, "Please enter a valid numeric, or Simtrel4, value.");
    EXPECT_EQ(wizard.CurrentPage(), 2);
    platform::setControlText(wizard.PageEdit(2, 1007), "1k");
    click(wizard, kWizardNext);
    wizard.PageButton(3, 1006)->click(); // linearly
    click(wizard, kWizardNext);
    // Page 4 repeats the earlier answers, so these texts show that the choices from pages 1 and 3
    // were carried forward; the plain 10 is shown with its unit.
    EXPECT_EQ(platform::controlText(wizard.PageControl(4, 1057)), "Collected Linearly");
    EXPECT_EQ(platform::controlText(wizard.PageControl(4, 1055)), "10Hz");
    platform::setControlText(wizard.PageEdit(4, 1004), "20");
    click(wizard, kWizardNext);
    EXPECT_EQ(wizard.CurrentPage(), 16);
    // Going back and forward again must keep the point count: 20 is not typed a second time, yet
    // it appears in the final statement.
    click(wizard, kWizardBack);
    EXPECT_EQ(wizard.CurrentPage(), 4);
    click(wizard, kWizardNext);
    platform::setControlText(wizard.PageEdit(16, 1165), "V(out)");
    click(wizard, kWizardNext);
    platform::setControlText(wizard.PageEdit(17, 1166), "VIN");
    click(wizard, kWizardNext);
    // Leaves page 18, which needs no entry.
    click(wizard, kWizardNext);
    EXPECT_EQ(wizard.CurrentPage(), 19);
    // In Qt a child of a window that is not shown is not visible either, so a button that has
    // merely not been hidden counts as offered.
    EXPECT_TRUE(wizard.Button(kWizardFinish)->isVisible() || !wizard.Button(kWizardFinish)->isHidden());
    click(wizard, kWizardFinish);
    ASSERT_EQ(wizard.result(), QDialog::Accepted);

    CConfiguration& config = *setup.Active();
    // Finishing the sheet only leaves the answers in the wizard; the caller has to apply them to
    // the configuration.
    ApplyAnalysisWizard(wizard.answers, config);
    EXPECT_EQ(config.noise.GetStatementText(), ".NOISE V(out) VIN LIN 20 10 1k  1\r\n.PRINT NOISE INOISE ONOISE");
}

TEST_F(WizardRuns, MainDialogAppliesTheWizardsOnFinishOnly)
{
    SimSetupDialog dialog(setup);
    dialog.InitDialog();
    // The handler has to be in place before the click that opens the wizard, because it is what
    // operates and closes the modal sheet.
    onNextModal(
        [](QDialog& d) {
            auto& w = as<CCntrlWizard>(d);
            w.PageButton(0, kAnalysisTemperature)->click();
            w.Button(kWizardNext)->click();
            // The temperature branch is a single page, reached directly from page 0.
            platform::setControlText(w.PageEdit(15, 1164), "75");
            w.Button(kWizardFinish)->click();
        },
        &dialog);
    click(dialog, SimSetupDialog::kAnalysisWizard);
    EXPECT_EQ(setup.Active()->temp.value, "75");
    // The main dialog must reflect the result too: the check box and the statement text are
    // updated along with the configuration.
    EXPECT_TRUE(checked(dialog, 1006));
    EXPECT_EQ(text(dialog, SimSetupDialog::kStatementText), ".OPTIONS Temp=75 ");

    // Cancel applies nothing.
    onNextModal(
        [](QDialog& d) {
            auto& w = as<CConvWizard>(d);
            w.PageButton(0, kConvNone)->click();
            w.Button(kIdCancel)->click();
        },
        &dialog);
    // Applying "None" would clear this option, so finding it still checked afterwards proves that
    // Cancel left the configuration alone.
    setup.Active()->options.Checked(COptionsStatementDlg::GMIN) = 1;
    click(dialog, SimSetupDialog::kConvergenceWizard);
    EXPECT_TRUE(setup.Active()->options.Checked(COptionsStatementDlg::GMIN));

    // The DC branch, "Try harder" without a DC sweep: the message, and the
    // factor is still used.
    onNextModal(
        [](QDialog& d) {
            auto& w = as<CConvWizard>(d);
            w.PageButton(0, kConvDCSweep)->click();
            w.Button(kWizardNext)->click();
            w.PageButton(5, kDcHarder)->click();
            w.Button(kWizardFinish)->click();
        },
        &dialog);
    click(dialog, SimSetupDialog::kConvergenceWizard);
    EXPECT_EQ(messages.shown.back().text,
              "In order for this option to work you must enter, and enable, the DC simulation.");
    EXPECT_EQ(setup.Active()->options.Value(COptionsStatementDlg::RELTOL), ".01");
    // The mark that survived the cancelled run is cleared now, which shows that this run was
    // applied despite the message.
    EXPECT_FALSE(setup.Active()->options.Checked(COptionsStatementDlg::GMIN));
}

} // namespace
