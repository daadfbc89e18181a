/*
 * Asks a series of questions about a simulation that does not converge and turns the answers into
 * simulator options and analysis changes. The sheet collects everything in one ConvergenceAnswers,
 * partly through DoPageExchange and partly through click handlers that must update the buttons at
 * once. Free functions over these answers decide the next page, the previous page and whether Next
 * or Finish is refused, so the rules work without any widget. Only after the sheet is accepted
 * does RunConvergenceWizard pass the answers to ApplyConvergenceWizard, which writes to the
 * configuration. Cancel therefore leaves the configuration as it was.
 */
#include "setup/ui/convergence_wizard.h"

#include "setup/statement_checks.h"
#include "setup/ui/statement_exchange.h"

#include "platform/data_exchange.h"
#include "platform/qt_text.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>

namespace setup {

namespace {

constexpr const char* kSelectNext = "Please select one of the options before selecting Next.";
constexpr const char* kNote = "In order for any of the changes made by this dialog to take effect you must run a "
                              "simulation.";
// Several pages use this same id for their note, so it identifies a control only together with the
// page, as in PageControl(page, kNoteId).
constexpr int kNoteId = 1188;
// Page indexes.
constexpr int kFirst = 0, kFailing = 1, kTranTry = 2, kTranSteps = 3, kOpTry = 4, kDcTry = 5, kSlow = 6,
              kSlowFrequency = 7, kSlowPeaks = 8;

// The values are filled in by position, with method before altinit, whereas SetTransientOptions
// takes altinit before method. Keep both orders in mind when adding or moving a field.
struct TransientTexts {
    std::string reltol, itl4, gmin, method, altinit, abstol, vntol, vsectol;
};

// The gentle choice is tested first and wins whatever failing says. The other results count for a
// hard try: a failure during the run gives reltol 0.02, method GEAR and vsectol 1u, a failure at
// the start gives reltol 0.01 and leaves those two empty.
TransientTexts transientTexts(const ConvergenceAnswers& a)
{
    if (a.tranEffort == kTranGentle)
        return {"0.005", "200", "", "", "", "", "", ""};
    if (a.failing == kFailDuring)
        return {"0.02", "200", "", "GEAR", "", "10n", "10u", "1u"};
    return {"0.01", "200", "", "", "", "10n", "10u", ""};
}

} // namespace

// Gives kStayOnPage both for a missing answer and for a page that ends its branch. kConvNone also
// stays, as it has no further questions. A hard transient failure during the run goes kFirst,
// kFailing, kTranTry, kTranSteps.
int ConvergenceNextPage(int page, const ConvergenceAnswers& a)
{
    switch (page) {
    case kFirst:
        switch (a.problem) {
        case kConvTransient: return kFailing;
        case kConvOperatingPoint: return kOpTry;
        case kConvDCSweep: return kDcTry;
        case kConvSlow: return kSlow;
        default: return kStayOnPage;
        }
    case kFailing: return a.failing ? kTranTry : kStayOnPage;
    case kTranTry: return a.tranEffort ? kTranSteps : kStayOnPage;
    case kSlow:
        if (!a.slowKind)
            return kStayOnPage;
        return a.slowKind == kSlowRepetitive ? kSlowFrequency : kSlowPeaks;
    default: return kStayOnPage;
    }
}

int ConvergenceBackPage(int page)
{
    // Indexed by page number, so its order must follow the page constants: entry 3, for
    // kTranSteps, leads back to kTranTry. The range test below keeps other numbers away from the
    // table.
    static const int back[kConvPageCount] = {kStayOnPage, kFirst, kFailing,       kTranTry,      kFirst,
                                             kFirst,      kFirst, kSlowFrequency, kSlowFrequency};
    return (page >= 0 && page < kConvPageCount) ? back[page] : kStayOnPage;
}

// Only a hard try at a failure during the run needs the time step page. With no effort chosen yet
// Next is offered too, and ConvergenceNextRefusal then asks for a choice; a gentle try or a
// failure at the start ends on this page.
bool ConvergenceTranPageOffersNext(const ConvergenceAnswers& a)
{
    return a.failing == kFailDuring && (a.tranEffort == 0 || a.tranEffort == kTranHard);
}

// An empty result lets Next go on, a text is shown to the user, and "-" refuses without a message.
// NextPage has to test for the "-" before it shows anything.
std::string ConvergenceNextRefusal(int page, const ConvergenceAnswers& a)
{
    if (page == kFailing && !a.failing)
        return kSelectNext;
    if (page == kTranTry && !a.tranEffort)
        return kSelectNext;
    if (page == kSlow && !a.slowKind)
        return "-";
    return {};
}

// An empty result permits Finish. The function judges only the given page and reads the answers,
// so that page's controls must have been exchanged into them beforehand.
std::string ConvergenceFinishRefusal(int page, const ConvergenceAnswers& a, CConfiguration& config)
{
    switch (page) {
    case kTranTry:
        if (!a.tranEffort)
            return "Please select one of the options before selecting Finish.";
        // This combination belongs to Next, not Finish: the time step page still has to be filled
        // in, and SetTranPageButtons offers only Next for it.
        if (a.tranEffort == kTranHard && a.failing == kFailDuring)
            return "An error has occurred. Please select Cancel and start the wizard again.";
        break;
    case kTranSteps:
        if (a.switchingVoltage.empty() || a.maxTimeStep.empty())
            return "Please enter a value for both entries in the dialog before selecting Finish.";
        break;
    // The frequency itself may stay empty, but the transient analysis must exist and be enabled,
    // because finishing here adjusts config.tran.
    case kSlowFrequency:
        if (!config.tran.GetEnabled() || config.tran.TestEmpty())
            return "You must specify and enable the Transient analysis before this dialog can make adjustments.";
        break;
    case kSlowPeaks:
        if (a.largestVoltage.empty())
            return "Please enter the largest peak voltage value before selecting OK.";
        if (a.largestCurrent.empty())
            return "Please enter the largest peak current value before selecting OK.";
        break;
    default: break;
    }
    return {};
}

// The result is a signed fraction for the data step: increase gives ".25", and any other
// direction, including none chosen, gives "-.25". Without the harder effort it is empty, which
// tells the caller to leave the DC statement alone.
std::string ConvergenceFactor(const ConvergenceAnswers& a)
{
    if (a.dcEffort != kDcHarder)
        return {};
    return a.dcDirection == kDcIncrease ? ".25" : "-.25";
}

// One branch runs for each problem, and with no problem chosen nothing is changed. An empty text
// is passed for each option that the chosen remedy does not set.
void ApplyConvergenceWizard(const ConvergenceAnswers& a, CConfiguration& config)
{
    COptionsStatementDlg& options = config.options;
    switch (a.problem) {
    case kConvOperatingPoint:
        // Skipping the operating point only switches UIC on and leaves the options as they are.
        // The two other efforts switch it off again, which undoes an earlier skip.
        if (a.opEffort == kOpSkip) {
            config.tran.OverrideUIC(1);
            return;
        }
        // The hard try adds "1e12" and "40" to the values of the gentle one. An opEffort of 0
        // takes the gentle values as well.
        if (a.opEffort == kOpHard)
            options.SetOperatingPointOptions("500", "", "1e12", "10n", "10u", "40");
        else
            options.SetOperatingPointOptions("500", "", "", "10n", "10u", "");
        config.tran.OverrideUIC(0);
        return;
    case kConvDCSweep: {
        options.SetDCSweepOptions("300", "", "10n", "10u", a.dcEffort == kDcHarder ? ".01" : "");
        std::string factor = ConvergenceFactor(a);
        // An empty factor means that the statement was not to be touched, so the call is left out
        // here, unlike in the kConvNone branch, which passes the empty text on.
        if (!factor.empty())
            config.dc.AdjustForConvergence(factor);
        return;
    }
    case kConvTransient: {
        // The time step and the switching voltage come from the user and are empty unless the time
        // step page was filled in; the remaining texts depend on effort and moment of failure.
        TransientTexts t = transientTexts(a);
        options.SetTransientOptions(t.reltol, t.itl4, t.gmin, t.altinit, t.method, a.maxTimeStep, a.switchingVoltage,
                                    t.abstol, t.vntol, t.vsectol);
        return;
    }
    case kConvSlow: {
        // Repetitive and ringing circuits both give "GEAR" and "100", non-repetitive ones give two
        // empty texts.
        std::string method = (a.slowKind == kSlowRepetitive || a.slowKind == kSlowRinging) ? "GEAR" : "";
        std::string trtol = a.slowKind == kSlowNonRepetitive ? "" : "100";
        // The current goes before the voltage here, the reverse of their order on the page.
        options.SetSlowSimulationOptions("0.01", method, trtol, a.largestCurrent, a.largestVoltage);
        // Only a Finish on the frequency page sets this flag. Without it the transient statement
        // keeps its maximum step, even though a frequency may have been typed.
        if (a.frequencyFinished)
            config.tran.SetMaxStepFromFrequency(a.frequency);
        return;
    }
    // Goes through the setters used by the other branches with empty or zero values, so a setter
    // added to one of them needs its counterpart here too.
    case kConvNone:
        options.SetSlowSimulationOptions("", "", "", "", "");
        config.tran.SetMaxStepFromFrequency("0");
        options.SetTransientOptions("", "", "", "", "", "", "", "", "", "");
        options.SetDCSweepOptions("", "", "", "", "");
        config.dc.AdjustForConvergence("");
        options.SetOperatingPointOptions("", "", "", "", "", "");
        config.tran.OverrideUIC(0);
        options.ResetMoreOptions();
        return;
    default: return; // no choice: nothing
    }
}

// ---- the sheet ----

namespace {

// Exchanges a choice kept as the id of its checked radio button (0: none).
void exchangeChoice(platform::DataExchange& dx, std::initializer_list<int> ids, std::int32_t& choice)
{
    // DDX_Radio works with positions and the answers with control ids, so the value is translated
    // both ways. For {kOpGentle, kOpHard, kOpSkip} a stored kOpHard checks position 1, and
    // position 2 read back stores kOpSkip. A choice outside the list, such as 0, leaves index at
    // -1, so no button is marked.
    std::int32_t index = -1;
    std::int32_t i = 0;
    for (int id : ids) {
        if (id == choice)
            index = i;
        ++i;
    }
    DDX_Radio(dx, ids, index);
    // No checked button is stored as 0, the value that the refusal and paging functions take as
    // unanswered.
    if (dx.saveAndValidate())
        choice = index < 0 ? 0 : *(ids.begin() + index);
}

} // namespace

// The nine pages are added in the order of the page constants, kFirst to kSlowPeaks. Paging,
// exchange and button handling select pages by those constants, so a page inserted here shifts the
// ones after it and needs matching changes there and in the table of ConvergenceBackPage.
CConvWizard::CConvWizard(CConfiguration& config, QWidget* parent)
    : WizardSheet("Convergence Wizard", parent), config_(config)
{
    int p = AddPage("What type of convergence problem are you having?");
    AddText(p, "Note: AC, DC and TRAN each perform an OP calculation. Use the DC Operating Point wizard to resolve OP "
               "convergence FIRST.");
    AddText(p, "Choose the type of analysis that is not converging.");
    AddRadio(p, kConvOperatingPoint, "DC Operating Point or Initial Transient Solution");
    AddText(p, "\"No Convergence in DC Analysis\"");
    AddRadio(p, kConvDCSweep, "DC Source Sweep Analysis");
    AddText(p, "\"No Convergence in DC Analysis\"");
    AddRadio(p, kConvTransient, "Transient Analysis");
    AddText(p, "\"Internal Timestep Too Small\"");
    AddRadio(p, kConvNone, "None, use default simulator options");
    // Placed below the page's visible area.
    AddRadio(p, kConvSlow, "The simulation gets stuck or takes too long to finish")->hide();
    for (int id : {kConvOperatingPoint, kConvDCSweep, kConvTransient, kConvNone, kConvSlow})
        connect(PageButton(p, id), &QAbstractButton::clicked, this, [this, id] {
            // Stored at the click instead of waiting for the page exchange, because
            // SetFirstPageButtons reads the answer on the next line.
            answers.problem = id;
            SetFirstPageButtons();
        });

    p = AddPage("When is the simulation failing?");
    AddText(p, "At what point does the simulation fail?");
    AddRadio(p, kFailAtStart,
             "Right at the begining of the transient analysis just after the"
             " initial transient operating point");
    AddRadio(p, kFailDuring, "Sometime during the transient analysis");

    p = AddPage("How hard do you want to try?");
    AddText(p, "How severe do you want the attempts to be to try and get the simulation to run? More severe attempts "
               "could affect the quality of the data.");
    connect(AddRadio(p, kTranGentle, "Don't try too hard. The circuit should converge."), &QAbstractButton::clicked,
            this, [this] {
                answers.tranEffort = kTranGentle;
                SetTranPageButtons();
            });
    connect(AddRadio(p, kTranHard, "Try hard. The circuit is not converging."), &QAbstractButton::clicked, this,
            [this] {
                answers.tranEffort = kTranHard;
                // For a failure at the start Finish is already offered and stays so, hence the
                // buttons need refreshing only for a failure during the run.
                if (answers.failing == kFailDuring)
                    SetTranPageButtons();
            });
    AddText(p, kNote, kNoteId);

    p = AddPage("Time step control based on node voltages");
    AddText(p, "This estimate will set the VSECTOL option. You should select the highest switching voltage and "
               "shortest time. Normalizing B-elements should be added to multiply the node voltages or branch "
               "currents in order to make lower voltages or currents switch as fast.");
    AddEdit(p, 1004, "Switching Voltage", "Volts");
    AddEdit(p, 1005, "Maximum time step", "Seconds");
    AddText(p, kNote, kNoteId);

    p = AddPage("How hard do you want to try?");
    AddRadio(p, kOpGentle, "Do not try to hard it should converge.");
    AddRadio(p, kOpHard, "Try hard the circuit is not converging.");
    AddRadio(p, kOpSkip, "Skip the DC operating point and proceed to the Transient.");
    AddText(p, kNote, kNoteId);

    p = AddPage("How hard do you want to try?");
    // Radio buttons with the same parent exclude one another by default. The two groups keep
    // effort and direction apart; without them choosing a direction would uncheck the effort.
    auto* effort = new QButtonGroup(this);
    QAbstractButton* gentle = AddRadio(p, kDcGentle, "Do not try to hard. It should converge.");
    QAbstractButton* harder = AddRadio(p, kDcHarder,
                                       "Try harder. It won't converge. This selection will attempt to change your DC "
                                       "analysis statement.");
    effort->addButton(gentle);
    effort->addButton(harder);
    AddText(p,
            "The DC analysis statment will be adjusted so that the sweep will not start or end at 0. The value of "
            "your data step will be decreased, or increased, 25% depending on the selecion made below.",
            1183);
    auto* direction = new QButtonGroup(this);
    QAbstractButton* decrease = AddRadio(p, kDcDecrease, "Decrease");
    QAbstractButton* increase = AddRadio(p, kDcIncrease, "Increase");
    direction->addButton(decrease);
    direction->addButton(increase);
    AddText(p, kNote, kNoteId);
    connect(gentle, &QAbstractButton::clicked, this, [this] {
        answers.dcEffort = kDcGentle;
        ShowDcDirection(false);
    });
    connect(harder, &QAbstractButton::clicked, this, [this] { OnDcHarder(); });
    connect(decrease, &QAbstractButton::clicked, this, [this] { answers.dcDirection = kDcDecrease; });
    connect(increase, &QAbstractButton::clicked, this, [this] { answers.dcDirection = kDcIncrease; });

    p = AddPage("Is your simulation repetitive?");
    AddText(p, "Does your simulation include repetitive simulus or an event that happens each switching cycle (switch "
               "mode power supply)?");
    AddRadio(p, kSlowRepetitive, "Repetitive");
    AddRadio(p, kSlowRinging, "Non-repetitive, but some signals show a lot of ringing");
    AddRadio(p, kSlowNonRepetitive, "Non-repetitive");

    p = AddPage("What is the switching frequency?");
    AddText(p, "Enter an estimation of the fastest frequency that will potentially appear  in the circuit. If you do "
               "not enter a value the requested data step in your .TRAN statement will be used.");
    AddText(p, "What is the switching frequency?", 1187);
    AddEdit(p, 1028, nullptr, "Hz");
    AddText(p, kNote, kNoteId);

    p = AddPage("Does your circuit contain large voltages and currents?");
    AddText(p, "What is your estimation of the largest (peak) voltage and current in your circuit. Ball park "
               "estimates are okay.");
    AddEdit(p, 1190, "Largest Voltage Value", "Volts");
    AddEdit(p, 1191, "Largest Current Value", "Amps");
    AddText(p, kNote, kNoteId);
}

// Copies between one page's controls and answers, in the direction given by dx. Each case touches
// only the fields of its own page, so answers from pages visited earlier survive.
void CConvWizard::DoPageExchange(int page, platform::DataExchange& dx)
{
    ConvergenceAnswers& a = answers;
    switch (page) {
    case kFirst:
        exchangeChoice(dx, {kConvOperatingPoint, kConvDCSweep, kConvTransient, kConvNone, kConvSlow}, a.problem);
        break;
    case kFailing: exchangeChoice(dx, {kFailAtStart, kFailDuring}, a.failing); break;
    case kTranTry: exchangeChoice(dx, {kTranGentle, kTranHard}, a.tranEffort); break;
    case kTranSteps:
        DDX_StatementValue(dx, 1004, a.switchingVoltage);
        DDX_StatementValue(dx, 1005, a.maxTimeStep);
        break;
    case kOpTry: exchangeChoice(dx, {kOpGentle, kOpHard, kOpSkip}, a.opEffort); break;
    case kDcTry:
        // The page holds two independent choices, so each button group is exchanged with its own
        // list of ids.
        exchangeChoice(dx, {kDcGentle, kDcHarder}, a.dcEffort);
        exchangeChoice(dx, {kDcDecrease, kDcIncrease}, a.dcDirection);
        break;
    case kSlow: exchangeChoice(dx, {kSlowRepetitive, kSlowRinging, kSlowNonRepetitive}, a.slowKind); break;
    case kSlowFrequency:
        // Kept exactly as typed.
        if (dx.saveAndValidate())
            a.frequency = platform::controlText(PageControl(page, 1028));
        else
            platform::setControlText(PageControl(page, 1028), a.frequency);
        break;
    case kSlowPeaks:
        DDX_StatementValue(dx, 1190, a.largestVoltage);
        DDX_StatementValue(dx, 1191, a.largestCurrent);
        break;
    default: break;
    }
}

// Next and Finish exclude each other. kConvNone needs no more pages and so offers Finish, as does
// a page without a choice, where finishing changes nothing in the configuration.
void CConvWizard::SetFirstPageButtons()
{
    bool next = answers.problem != 0 && answers.problem != kConvNone;
    SetButtons(false, next, !next);
}

// Must run whenever failing or tranEffort may have changed, as both decide between Next and
// Finish. The note about running a simulation shows only while this page can finish the wizard.
void CConvWizard::SetTranPageButtons()
{
    bool next = ConvergenceTranPageOffersNext(answers);
    SetButtons(true, next, !next);
    if (QWidget* note = PageControl(kTranTry, kNoteId))
        note->setVisible(!next);
}

// Shows or hides the explanation together with both direction buttons; pointers that PageControl
// returns as null are skipped.
void CConvWizard::ShowDcDirection(bool on)
{
    for (int id : {1183, int(kDcDecrease), int(kDcIncrease)})
        if (QWidget* w = PageControl(kDcTry, id))
            w->setVisible(on);
}

// The direction buttons appear only if there is an enabled, non-empty DC statement to adjust. The
// effort is recorded in either case, and the direction starts again at decrease.
void CConvWizard::OnDcHarder()
{
    bool usable = config_.dc.GetEnabled() && !config_.dc.TestEmpty();
    if (usable)
        ShowDcDirection(true);
    else
        ShowSetupMessage("In order for this option to work you must enter, and enable, the DC simulation.");
    answers.dcEffort = kDcHarder;
    answers.dcDirection = kDcDecrease;
    // setChecked does not emit clicked, so the handler that stores the direction does not run;
    // that is why the answer is assigned separately above.
    if (QAbstractButton* b = PageButton(kDcTry, kDcDecrease))
        b->setChecked(true);
}

// Sets up the buttons for the page being shown from the answers given so far. Pages not listed are
// ends of their branches and offer Finish.
void CConvWizard::OnSetActive(int page)
{
    switch (page) {
    case kFirst: SetFirstPageButtons(); break;
    case kTranTry: SetTranPageButtons(); break;
    case kDcTry:
        // Each time the page is shown the direction returns to decrease, in the answers and on the
        // button alike, so the two cannot disagree.
        answers.dcDirection = kDcDecrease;
        if (QAbstractButton* b = PageButton(kDcTry, kDcDecrease))
            b->setChecked(true);
        ShowDcDirection(answers.dcEffort == kDcHarder && config_.dc.GetEnabled() && !config_.dc.TestEmpty());
        SetButtons(true, false, true);
        break;
    case kFailing:
    case kSlow: SetButtons(true, true, false); break;
    default: SetButtons(true, false, true); break;
    }
}

// The refusal is asked for first, so that a missing choice can bring up its message;
// ConvergenceNextPage alone would just stay on the page without a word.
int CConvWizard::NextPage(int page)
{
    std::string message = ConvergenceNextRefusal(page, answers);
    if (!message.empty()) {
        if (message != "-")
            ShowSetupMessage(message);
        return kStayOnPage;
    }
    return ConvergenceNextPage(page, answers);
}

int CConvWizard::BackPage(int page)
{
    return ConvergenceBackPage(page);
}

bool CConvWizard::FinishPage(int page)
{
    std::string message = ConvergenceFinishRefusal(page, answers, config_);
    if (!message.empty()) {
        ShowSetupMessage(message);
        return false;
    }
    // Set only once the refusal test has passed, so the flag implies an enabled, non-empty
    // transient statement at that moment.
    if (page == kSlowFrequency)
        answers.frequencyFinished = true;
    return true;
}

// Returns true only if the wizard was finished and its answers applied. Finishing without a choice
// on the first page also returns true, although nothing is changed.
bool RunConvergenceWizard(CConfiguration& config, QWidget* parent)
{
    CConvWizard wizard(config, parent);
    if (wizard.RunModal() != QDialog::Accepted)
        return false;
    ApplyConvergenceWizard(wizard.answers, config);
    return true;
}

} // namespace setup
