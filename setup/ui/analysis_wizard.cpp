/*
 * Asks for one analysis page by page and turns the answers into a configuration statement. Page
 * numbers tie the parts together: the constructor adds pages in a fixed order, and the flow, the
 * checks, the field exchange and the display updates all switch on those numbers, so inserting a
 * page means renumbering them together. The pages share one answers struct, which Next and Finish
 * check before the page is left. The configuration stays untouched until the sheet is accepted;
 * then only the statement of the chosen analysis is written.
 */
#include "setup/ui/analysis_wizard.h"

#include "setup/statement_checks.h"
#include "setup/ui/statement_exchange.h"

#include "platform/data_exchange.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace setup {

namespace {

constexpr const char* kAllData = "Please enter all data in this dialog before proceding.";

// The two values must rise unless one of them is an expression, which is
// never read as a number.
bool notRising(const std::string& low, const std::string& high)
{
    // Equal values count as not rising: 10 and 10 make ValueLess false, so the pair is refused.
    return !IsExpression(low) && !IsExpression(high) && !ValueLess(low, high);
}

} // namespace

// The routes are 0-1-2-3-4-5 for AC, 0-1-2-3-4-16-17-18-19 for noise, 0-7-8-9 for a single and
// 0-7-10-11 for a nested DC sweep, 0-12-13-14 for transient, 0-15 for temperature, 0-6 for the
// operating point and 0-20-21 for a transfer function.
int AnalysisNextPage(int page, const AnalysisWizardAnswers& a)
{
    // Finishing pages are dealt with first, so the switch below needs only the pages that lead on
    // to another.
    if (AnalysisPageFinishes(page))
        return kFinishWizard;
    switch (page) {
    case 0:
        switch (a.analysis) {
        case kAnalysisAC:
        case kAnalysisNoise: return 1;
        case kAnalysisDCSweep: return 7;
        case kAnalysisOperatingPoint: return 6;
        case kAnalysisTransferFunction: return 20;
        case kAnalysisTransient: return 12;
        case kAnalysisTemperature: return 15;
        default: return kStayOnPage;
        }
    case 1:
    case 2:
    case 3: return page + 1;
    // Noise shares the frequency pages 1 to 4 with AC and leaves them here; AC goes on to its
    // stimulus reminder on page 5.
    case 4: return a.analysis == kAnalysisNoise ? 16 : 5;
    case 7: return a.sweepKind == 1 ? 10 : 8;
    case 8: return 9;
    case 10: return 11;
    case 12:
    case 13: return page + 1;
    case 16:
    case 17:
    case 18: return page + 1;
    case 20: return 21;
    default: return kStayOnPage;
    }
}

int AnalysisBackPage(int page)
{
    // Indexed by the current page. Each page is reached from only one other page, so Back needs
    // neither the answers nor a history: page 16 leads back to 4, and pages 8 and 10 both lead
    // back to 7. A change to the routes in AnalysisNextPage has to be mirrored here.
    static const int back[kAnalysisPageCount] = {kStayOnPage, 0, 1,  2,  3, 4, 0,  0,  7,  8, 7,
                                                 10,          0, 12, 13, 0, 4, 16, 17, 18, 0, 20};
    return (page >= 0 && page < kAnalysisPageCount) ? back[page] : kStayOnPage;
}

bool AnalysisPageFinishes(int page)
{
    // These are the ends of the routes. AnalysisNextPage and OnSetActive both ask this function,
    // which keeps the Finish button in step with the flow.
    switch (page) {
    case 5:
    case 6:
    case 9:
    case 11:
    case 14:
    case 15:
    case 19:
    case 21: return true;
    default: return false;
    }
}

const char* CollectionText(std::int32_t collection)
{
    static const char* const texts[3] = {"Collected by Decade", "Collected Linearly", "Collected by Octave"};
    // An index outside 0 to 2 falls back to the decade text, matching the 0 that
    // CollectionInterval returns for it.
    return (collection >= 0 && collection < 3) ? texts[collection] : texts[0];
}

std::int32_t CollectionInterval(std::int32_t collection)
{
    // decade, linear, octave -> DEC, LIN, OCT
    static const std::int32_t interval[3] = {0, 2, 1};
    // The two numberings differ in their last two places: linear is 1 on the page but 2 in a
    // statement, and octave is 2 on the page but 1 in a statement.
    return (collection >= 0 && collection < 3) ? interval[collection] : 0;
}

// Looks only at the answers and not at the controls, so the page's fields must have been exchanged
// before the call. A page without a case here can be left with whatever it holds.
std::string AnalysisPageRefusal(int page, const AnalysisWizardAnswers& a)
{
    switch (page) {
    case 1:
        if (a.acStart.empty())
            return "Please enter a starting frequency before proceeding.";
        break;
    case 2:
        if (a.acEnd.empty())
            return "Please enter an ending frequency before proceeding.";
        // Page 1 already insists on a start frequency; the test for an empty one keeps the
        // comparison to two filled values.
        if (!a.acStart.empty() && notRising(a.acStart, a.acEnd))
            return "Please enter an end frequency that is greater than the start frequency.";
        break;
    case 4:
        if (a.points.empty())
            return std::string("Please enter the number of points to ") + CollectionText(a.collection) + ".";
        break;
    case 6:
        // Any one of the three flags is enough, and they may be combined.
        if (!a.opNodes && !a.opDevices && !a.opModels)
            return "Please select one of the options or the Cancel button.";
        break;
    case 8:
        if (a.source.empty())
            return "Please enter a valid Simtrel voltage, or current, reference designator.";
        break;
    case 9:
        // Only presence is checked; start and end are not compared, so a falling sweep passes.
        if (a.start.empty() || a.end.empty() || a.step.empty())
            return kAllData;
        break;
    case 10:
        if (a.innerSource.empty() || a.outerSource.empty())
            return kAllData;
        break;
    case 11:
        if (a.innerEnd.empty() || a.innerStart.empty() || a.innerStep.empty() || a.outerEnd.empty() ||
            a.outerStart.empty() || a.outerStep.empty())
            return kAllData;
        break;
    case 12:
        if (a.dataStep.empty())
            return "Please enter a value for the data timestep before proceeding.";
        break;
    case 13:
        if (a.totalTime.empty())
            return "Please enter a value for the simulation stop time before proceeding.";
        // A step of 1 with a stop time of 1 is refused, while an expression in either field passes
        // without a comparison.
        if (!a.dataStep.empty() && notRising(a.dataStep, a.totalTime))
            return "Please enter stop time that is greater than the data step time.";
        break;
    case 14:
        // The maximum step is required only after a Yes, because the field is hidden for No.
        if (a.limit == 1 && a.maxStep.empty())
            return "Please enter a value for the a maximum timestep before proceeding.";
        break;
    case 15:
        if (a.temperature.empty())
            return "Please enter a temperature or click Cancel.";
        break;
    case 20:
        if (a.tfOutput.empty())
            return "Please enter an output node before proceeding.";
        break;
    case 21:
        if (a.tfInput.empty())
            return "Please enter an input source before proceeding.";
        break;
    default: break;
    }
    return {};
}

// Expects answers that have passed the page checks, as nothing is validated again here. The
// returned pointer refers to a member of config, so it is valid only as long as config is.
CControlStatement* ApplyAnalysisWizard(const AnalysisWizardAnswers& a, CConfiguration& config)
{
    switch (a.analysis) {
    case kAnalysisAC:
        // AC passes the frequency range first, while the noise call below passes interval and
        // points before the range. Start and end are both strings, so the compiler would not
        // notice a swap.
        config.ac.SetValues(a.acStart, a.acEnd, CollectionInterval(a.collection), a.points);
        return &config.ac;
    case kAnalysisDCSweep:
        // The outer source goes first. For a single sweep the second group is passed as empty
        // strings, so inner values typed before the user went back and chose a single sweep are
        // not applied.
        if (a.sweepKind == 1)
            config.dc.SetValues(a.outerSource, a.outerStart, a.outerEnd, a.outerStep, a.innerSource, a.innerStart,
                                a.innerEnd, a.innerStep);
        else
            config.dc.SetValues(a.source, a.start, a.end, a.step, "", "", "", "");
        return &config.dc;
    case kAnalysisTransient:
        // The wizard never asks for a start time or UIC, so they go in as empty and 0; SetValues
        // turns the start into "0" if there is a maximum step. With limit at 0, a maximum step
        // typed earlier is dropped.
        config.tran.SetValues(a.dataStep, a.totalTime, "", a.limit == 1 ? a.maxStep : std::string(), 0);
        return &config.tran;
    case kAnalysisNoise:
        // The Yes button has index 0 on page 18, so the answer is inverted to make Yes a flag of
        // 1.
        config.noise.SetValues(a.noiseOutput, a.noiseInput, CollectionInterval(a.collection), a.points, a.acStart,
                               a.acEnd, a.contributions == 0 ? 1 : 0);
        return &config.noise;
    case kAnalysisTemperature:
        // This statement is filled through its field, so it has to be enabled by a separate call.
        config.temp.value = a.temperature;
        config.temp.SetEnabled(true);
        return &config.temp;
    case kAnalysisOperatingPoint: config.op.SetFlags(a.opNodes, a.opDevices, a.opModels); return &config.op;
    case kAnalysisTransferFunction: config.tf.SetValues(a.tfOutput, a.tfInput); return &config.tf;
    // Reached for kAnalysisConvergence and for unknown ids; the configuration is left as it was.
    default: return nullptr;
    }
}

// ---- the sheet ----

CCntrlWizard::CCntrlWizard(QWidget* parent) : WizardSheet("Analysis Wizard", parent)
{
    // The pages in the order their numbers give.
    AddAnalysisTypePage();
    // Adds pages 1 to 5. The calls below add 6, 7 to 11, 12 to 14, 15, 16 to 19, and 20 and 21,
    // which makes kAnalysisPageCount pages with the first. Reordering the calls would shift the
    // numbers that the switches and the Back table use.
    AddFrequencySweepPages();
    AddOperatingPointPage();
    AddDcSweepPages();
    AddTransientPages();
    AddTemperaturePage();
    AddNoisePages();
    AddTransferFunctionPages();
}

// The first page: the kind of analysis.
void CCntrlWizard::AddAnalysisTypePage()
{
    int p = AddPage("Select An Analysis Type");
    const std::pair<int, const char*> analyses[] = {
        {kAnalysisAC, "AC - Frequency Sweep (Bode Plot) Small Signal Analysis"},
        {kAnalysisDCSweep, "DC Source (Voltage/Current) Sweep Analysis"},
        {kAnalysisOperatingPoint, "DC Operating Point"},
        {kAnalysisTransferFunction, "DC Transfer Function"},
        {kAnalysisTransient, "Transient - Nonlinear Time Domain Analysis"},
        {kAnalysisTemperature, "Temperature - Change The Global Circuit Temperature"},
        {kAnalysisNoise, "Noise - Small-Signal Noise Analysis"},
        {kAnalysisConvergence, "Convergence Problems"},
    };
    for (const auto& [id, text] : analyses) {
        QAbstractButton* radio = AddRadio(p, id, text);
        // A plain copy for the lambda, because capturing a structured binding such as id is not
        // allowed before C++20.
        int choice = id;
        connect(radio, &QAbstractButton::clicked, this, [this, choice] {
            answers.analysis = choice;
            SetButtons(false, true, false);
        });
        // The button exists but can't be chosen, and AnalysisNextPage has no route for its id.
        if (id == kAnalysisConvergence) {
            radio->setEnabled(false);
            radio->hide(); // below the page's visible area
        }
    }
}

// The pages of an AC sweep: its limits, how it collects data, its points and
// a reminder of the AC stimulus.
void CCntrlWizard::AddFrequencySweepPages()
{
    int p = AddPage("What is the lower frequency limit?");
    AddText(p, "Enter the starting frequency (lower frequency limit), in Hz.");
    AddEdit(p, 1006, "Lower Frequency Limit:", "Hz");

    p = AddPage("What is the upper frequency limit?");
    AddText(p, "Enter the ending frequency (upper frequency limit), in Hz.");
    AddEdit(p, 1007, "Upper Frequency Limit:", "Hz");

    p = AddPage("How should the data be collected?");
    AddText(p, "Select the type of data collection you want Simtrel4 to use.");
    // The order on screen is decade, octave, linear, but the stored index follows the id list in
    // DoPageExchange: 1005 is 0, 1006 is 1 and 1007 is 2.
    AddRadio(p, 1005, "Collect data by decade");
    AddRadio(p, 1007, "Collect data by octave");
    AddRadio(p, 1006, "Collect data linearly over the entire frequency span");
    AddDisplay(p, 1053, "Starting Frequency:");
    AddDisplay(p, 1054, "Ending Frequency:");

    p = AddPage("How many data points should be recorded?");
    AddText(p, "Enter the number of data points you want Simtrel4 to collect over the selected interval.");
    AddDisplay(p, 1057, "Points:");
    AddEdit(p, 1004, nullptr);
    AddDisplay(p, 1055, "Starting Frequency:");
    AddDisplay(p, 1056, "Ending Frequency:");

    AddStimulusReminderPage();
}

// The last page of an AC sweep and of a noise analysis: a reminder of the AC
// stimulus that a frequency analysis needs.
void CCntrlWizard::AddStimulusReminderPage()
{
    // Called twice while the sheet is built, so the same text becomes page 5 for AC and page 19
    // for noise.
    int p = AddPage("Is your source stimulus set?");
    AddText(p, "Please make sure that at least 1 of your voltage or current sources has the 'AC 1' stimulus keyword.");
    AddText(p, "A frequency analysis can not be run without it!");
}

// The operating point page: what it shows.
void CCntrlWizard::AddOperatingPointPage()
{
    int p = AddPage("What operating point data would you like to see?");
    AddText(p, "What operating point information would you like to see? The default set includes all node voltages "
               "and voltage source currents.");
    AddCheckBox(p, 1058, "Show node voltages and voltage source currents.");
    AddCheckBox(p, 1059, "Show ALL device operating point information");
    AddCheckBox(p, 1060, "Show  ALL model operating point information");
}

// The pages of a DC sweep: single or nested, the sources and their values.
void CCntrlWizard::AddDcSweepPages()
{
    int p = AddPage("What type of sweep do you want to perform?");
    AddText(p, "You can perform a sweep of a single voltage or current source of sweep two sources in a nested loop.");
    AddRadio(p, 1031, "Single Sweep (One source)");
    AddRadio(p, 1008, "Nested Sweep (Two sources)");

    p = AddPage("What source do you want to sweep?");
    AddText(p, "Enter the reference designation (V1, I2, etc.) of the voltage or current source you want to sweep.");
    AddEdit(p, 1074, "Source To Sweep:");

    p = AddPage("What values will the source have?");
    AddText(p, "Enter the starting, ending and steping values for the source.");
    // Control ids are looked up together with a page, so they need to be unique only within one:
    // 1078 is a display here and the inner source's edit field on the next page.
    AddDisplay(p, 1078, "Source Name:");
    AddEdit(p, 1075, "Starting Value:");
    AddEdit(p, 1076, "Ending Value:");
    AddEdit(p, 1077, "Step Value:");

    p = AddPage("What sources do you want to sweep?");
    AddText(p, "Enter the reference designation (V1, I2, etc.) of the sources you want to sweep. Each entry may be a "
               "current or a voltage source.");
    AddEdit(p, 1079, "Source To Sweep (outer loop):");
    AddEdit(p, 1078, "Source To Sweep (inner loop):");

    p = AddPage("What values will the sources have?");
    AddText(p, "Enter the starting, ending and steping values for the sources.");
    AddDisplay(p, 1080, "Outer Sweep Source Name:");
    AddEdit(p, 1082, "Starting Value:");
    AddEdit(p, 1083, "Ending Value:");
    AddEdit(p, 1084, "Step Value:");
    AddDisplay(p, 1081, "Inner Sweep Source Name:");
    AddEdit(p, 1085, "Starting Value:");
    AddEdit(p, 1086, "Ending Value:");
    AddEdit(p, 1087, "Step Value:");
}

// The pages of a transient analysis: its step, its stop time and its largest
// timestep.
void CCntrlWizard::AddTransientPages()
{
    int p = AddPage("What is the fastest frequency component in the circuit?");
    AddText(p, "Enter the time for the fastest event (2 times the Nyquist frequency) that you would like to see.");
    AddEdit(p, 1008, "Data Printout Step (Tstep):", "Seconds");

    p = AddPage("How long do you want the analysis to run?");
    AddText(p, "Enter the time the simulation should stop.");
    AddEdit(p, 1009, "Total Analysis Time (Tstop):", "Seconds");

    p = AddPage("Do you want to limit the maximum timestep?");
    AddText(p, "Is there a maximum timestep (time between calculated data points) that you never want the simulator "
               "to exceed? (The simulator may make more accurate calculations).");
    // Both buttons call the same handler, which reads the state of Yes instead of being told which
    // one was clicked.
    connect(AddRadio(p, 1012, "No"), &QAbstractButton::clicked, this, [this] { ShowMaxStep(); });
    connect(AddRadio(p, 1010, "Yes"), &QAbstractButton::clicked, this, [this] { ShowMaxStep(); });
    // The label and the unit are separate texts with ids of their own, so that ShowMaxStep can
    // hide them along with the edit field.
    AddText(p, "Please enter the maximum timestep you would like. (Tmax):", 1169);
    AddEdit(p, 1011, nullptr, nullptr);
    AddText(p, "Seconds", 1170);
}

// The temperature page.
void CCntrlWizard::AddTemperaturePage()
{
    int p = AddPage("What is the global circuit temperature?");
    AddText(p, "What temperature should the circuit be set at for this simulation?");
    AddEdit(p, 1164, "Global Circuit Temperature:", "degrees C");
}

// The pages of a noise analysis: its output node, its input source, whether
// each element's noise is stored and a reminder of the AC stimulus.
void CCntrlWizard::AddNoisePages()
{
    int p = AddPage("Choose the total output noise node");
    AddText(p, "For what node should the \"Total Output Noise\" be calculated?");
    AddEdit(p, 1165, "Output node number or name: (i.e. V(8))");

    p = AddPage("Choose the equivalent input noise source");
    AddText(p, "For what source should the \"Equivalent Input Noise\" be calculated?");
    AddEdit(p, 1166, "Input Noise Source (Independent voltage or current source): (i.e. VIN or I1)");

    p = AddPage("Output noise contributions from all components?");
    AddText(p, "Do you want the noise contributions from all noise producing elements to be stored in the output "
               "file?");
    AddRadio(p, 1167, "Yes");
    AddRadio(p, 1168, "No");

    AddStimulusReminderPage();
}

// The pages of a transfer function: its output and its input.
void CCntrlWizard::AddTransferFunctionPages()
{
    int p = AddPage("What is the output variable?");
    AddText(p, "In order to calculate the small signal transfer function the an output node must be specified. Enter "
               "the value of the desired output node using the syntax v(#), or v(name) in the field below.");
    AddEdit(p, 1171, "Output node: (i.e. V(8))");

    p = AddPage("What is the input source?");
    AddText(p, "To complete the calculation the input source must be specified. The reference designator for any "
               "independent source can be used. (i.e. V1 or VIN) Enter the desired value in the field below.");
    AddEdit(p, 1172, "Input source:");
}

// The same calls serve both directions: dx either fills the controls from the answers or reads
// them back. The ids must match those given when the page was built, and since a is a reference,
// values read land directly in the wizard's answers.
void CCntrlWizard::DoPageExchange(int page, platform::DataExchange& dx)
{
    AnalysisWizardAnswers& a = answers;
    switch (page) {
    case 0: {
        // The radio buttons keep the choice themselves; only opening shows it.
        if (!dx.saveAndValidate())
            if (QAbstractButton* b = PageButton(0, a.analysis))
                b->setChecked(true);
        break;
    }
    case 1: DDX_StatementValue(dx, 1006, a.acStart); break;
    case 2: DDX_StatementValue(dx, 1007, a.acEnd); break;
    // The position in the list is the stored value, so the ids must stay in the order decade,
    // linear, octave that CollectionText and CollectionInterval expect.
    case 3: DDX_RadioFirstIfNone(dx, {1005, 1006, 1007}, a.collection); break;
    case 4: DDX_StatementValue(dx, 1004, a.points); break;
    case 6:
        DDX_Check(dx, 1058, a.opNodes);
        DDX_Check(dx, 1059, a.opDevices);
        DDX_Check(dx, 1060, a.opModels);
        break;
    case 7: DDX_RadioFirstIfNone(dx, {1031, 1008}, a.sweepKind); break;
    case 8: DDX_SourceRefDes(dx, 1074, a.source); break;
    case 9:
        DDX_StatementValue(dx, 1075, a.start);
        DDX_StatementValue(dx, 1076, a.end);
        DDX_StatementValue(dx, 1077, a.step);
        break;
    case 10:
        DDX_SourceRefDes(dx, 1078, a.innerSource);
        DDX_SourceRefDes(dx, 1079, a.outerSource);
        break;
    case 11:
        DDX_StatementValue(dx, 1082, a.outerStart);
        DDX_StatementValue(dx, 1083, a.outerEnd);
        DDX_StatementValue(dx, 1084, a.outerStep);
        DDX_StatementValue(dx, 1085, a.innerStart);
        DDX_StatementValue(dx, 1086, a.innerEnd);
        DDX_StatementValue(dx, 1087, a.innerStep);
        break;
    case 12: DDX_StatementValue(dx, 1008, a.dataStep); break;
    case 13: DDX_StatementValue(dx, 1009, a.totalTime); break;
    case 14:
        // No comes first so that it is stored as 0 and Yes as 1, the value that the check of page
        // 14 and ApplyAnalysisWizard test for.
        DDX_RadioFirstIfNone(dx, {1012, 1010}, a.limit);
        DDX_StatementValue(dx, 1011, a.maxStep);
        break;
    case 15: DDX_StatementValue(dx, 1164, a.temperature); break;
    case 16: DDX_OutputNode(dx, 1165, a.noiseOutput); break;
    case 17: DDX_SourceRefDes(dx, 1166, a.noiseInput); break;
    case 18: DDX_RadioFirstIfNone(dx, {1167, 1168}, a.contributions); break;
    case 20: DDX_OutputNode(dx, 1171, a.tfOutput); break;
    case 21: DDX_SourceRefDes(dx, 1172, a.tfInput); break;
    default: break;
    }
}

void CCntrlWizard::ShowMaxStep()
{
    // The button is tested for null before its state is read; without it the maximum step counts
    // as not wanted and is hidden.
    bool yes = PageButton(14, 1010) && PageButton(14, 1010)->isChecked();
    for (int id : {1169, 1011, 1170})
        if (QWidget* w = PageControl(14, id))
            w->setVisible(yes);
}

// Runs when a page comes up. It copies earlier answers into the page's display fields, which are
// not part of DoPageExchange, so they are refreshed here on each visit and follow changes made
// after going back.
void CCntrlWizard::OnSetActive(int page)
{
    const AnalysisWizardAnswers& a = answers;
    auto show = [this, page](int id, const std::string& text) {
        platform::setControlText(PageControl(page, id), text);
    };
    switch (page) {
    case 3:
        // A start answer of 10 is shown as "10Hz"; the unit is added for display only and stays
        // out of the answer.
        show(1053, a.acStart + "Hz");
        show(1054, a.acEnd + "Hz");
        break;
    case 4:
        show(1055, a.acStart + "Hz");
        show(1056, a.acEnd + "Hz");
        show(1057, CollectionText(a.collection));
        break;
    case 9: show(1078, a.source); break;
    case 11:
        show(1080, a.outerSource);
        show(1081, a.innerSource);
        break;
    // Opening the page is not a click on Yes or No, so the visibility of the maximum step has to
    // be set here too.
    case 14: ShowMaxStep(); break;
    default: break;
    }
    // The three flags stand for Back, Next and Finish. The first page has nothing to go back to,
    // and a page that ends a route swaps Next for Finish.
    if (page == 0)
        SetButtons(false, true, false);
    else if (AnalysisPageFinishes(page))
        SetButtons(true, false, true);
    else
        SetButtons(true, true, false);
}

// Shared by NextPage and FinishPage, so both buttons apply the same rules and show the same
// message. An empty message means that the page may be left.
bool CCntrlWizard::Refused(int page)
{
    std::string message = AnalysisPageRefusal(page, answers);
    if (message.empty())
        return false;
    ShowSetupMessage(message);
    return true;
}

int CCntrlWizard::NextPage(int page)
{
    // The check comes before the flow, so the following page can count on this page's required
    // answers. An analysis without a route also stays on the page, but with no message.
    if (Refused(page))
        return kStayOnPage;
    return AnalysisNextPage(page, answers);
}

int CCntrlWizard::BackPage(int page)
{
    // Back skips the check, so a page that is only half filled in can still be left in this
    // direction.
    return AnalysisBackPage(page);
}

bool CCntrlWizard::FinishPage(int page)
{
    // Only the current page is checked; the earlier ones were checked when Next left them.
    return !Refused(page);
}

CControlStatement* RunAnalysisWizard(CConfiguration& config, QWidget* parent)
{
    // The wizard starts from the default answers and not from the statements already in config, so
    // an accepted run replaces the old values of that analysis.
    CCntrlWizard wizard(parent);
    if (wizard.RunModal() != QDialog::Accepted)
        return nullptr;
    // The answers are read while the wizard still exists; the result points into config and so
    // outlives this local sheet.
    return ApplyAnalysisWizard(wizard.answers, config);
}

} // namespace setup
