/*
 * Builds the dialogs that edit the simulator statements of a configuration, and a tabbed sheet for
 * further options. A constructor lays out the controls and registers them under numeric ids;
 * DoDataExchange then pairs those ids with fields of the statement, so an id changed in one place
 * must change in the other. The tabbed sheet works without that exchange: it fills its pages when
 * it opens, then copies a page back and checks it when the user changes tab or presses OK. A
 * factory at the end picks the dialog for a statement kind and binds it to the matching member of
 * the configuration.
 */
#include "setup/ui/statement_dialogs.h"

#include "setup/statement_checks.h"
#include "setup/ui/statement_exchange.h"

#include "platform/data_exchange.h"
#include "platform/qt_text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace setup {

namespace {

// The parent owns the label, so callers may drop the pointer. Adding the label to a layout later
// moves it to the widget that the layout manages, such as a group box.
QLabel* statement_label(QWidget* parent, const char* text)
{
    return new QLabel(platform::toQString(text), parent);
}

// The sweep controls of a statement whose ids follow the usual names.
template <class Statement>
constexpr FrequencySweepControls SweepControlsOf()
{
    // The values are matched by position, so their order has to follow the fields of
    // FrequencySweepControls. Statement must offer constants with these six names; the distortion
    // dialog, whose ending control is kStop, writes its list out by hand instead.
    return {Statement::kPoints, Statement::kDecade, Statement::kOctave,
            Statement::kLinear, Statement::kStart,  Statement::kEnd};
}

// The sweep fields of the AC and sensitivity statements, in their exchange
// order.
template <class Statement>
void DDX_FrequencySweep(platform::DataExchange& dx, Statement& st)
{
    using S = Statement;
    // The noise and distortion exchanges list the three radios in this same order, Decade, Octave,
    // Linear. Reordering the list in one place would pair the same interval field with different
    // buttons from one dialog to the next.
    DDX_Radio(dx, {S::kDecade, S::kOctave, S::kLinear}, st.interval);
    // The ending value goes before the points and the starting value, which differs from the order
    // of the ids in SweepControlsOf.
    DDX_StatementValue(dx, S::kEnd, st.end);
    DDX_StatementValue(dx, S::kPoints, st.points);
    DDX_StatementValue(dx, S::kStart, st.start);
}

} // namespace

// ---- AC ----

ACStatementDialog::ACStatementDialog(CACStatementDlg& statement, QWidget* parent)
    : StatementDialog(statement, "AC Analysis - Bode Plot", parent), st_(statement)
{
    auto* main = new QVBoxLayout(this);
    // The shared builder creates the six sweep controls from the ids of the statement.
    // DDX_FrequencySweep later uses the same constants, which is what ties the layout to the
    // exchange.
    AddFrequencySweep(main, SweepControlsOf<CACStatementDlg>(), {"Frequency", "Starting", "Ending"});
    AddButtonRow(main);
}

void ACStatementDialog::DoDataExchange(platform::DataExchange& dx)
{
    DDX_FrequencySweep(dx, st_);
}

// ---- DC sweep ----

DCStatementDialog::DCStatementDialog(CDCStatementDlg& statement, QWidget* parent)
    : StatementDialog(statement, "DC Source Sweep Analysis", parent), st_(statement)
{
    using S = CDCStatementDlg;
    // Tips, captions and the two id arrays are parallel: index r means the same row in all four. A
    // new row needs an entry in each of them and a higher loop limit below.
    constexpr const char* tips[4] = {"Enter the reference designator for a voltage or current source.",
                                     "Enter the DC value that will start the sweep.",
                                     "Enter the DC value that will end the sweep",
                                     "Enter the step value to collect data."};
    constexpr const char* rows[4] = {"Source", "Start", "End", "Step"};
    const int outer[4] = {S::kOuterSource, S::kOuterStart, S::kOuterEnd, S::kOuterStep};
    const int inner[4] = {S::kInnerSource, S::kInnerStart, S::kInnerEnd, S::kInnerStep};
    auto* main = new QVBoxLayout(this);
    auto* sweep = new QGroupBox(QStringLiteral("Sweep"), this);
    auto* grid = new QGridLayout(sweep);
    QLabel* outerHead = statement_label(this, "Outer");
    QLabel* innerHead = statement_label(this, "Inner");
    // The column headings get ids as well. DoDataExchange looks up 1049, the Inner heading, to
    // enable it together with the inner fields.
    Register(1044, outerHead);
    Register(1049, innerHead);
    grid->addWidget(outerHead, 0, 1);
    grid->addWidget(innerHead, 0, 2);
    for (int r = 0; r < 4; ++r) {
        QLabel* rowLabel = statement_label(this, rows[r]);
        // The row captions take the ids 1040 for Source to 1043 for Step, just below the 1044 of
        // the Outer heading. A fifth row would run into that id.
        Register(1040 + r, rowLabel);
        grid->addWidget(rowLabel, r + 1, 0);
        // Column 0 is the outer sweep and column 1 the inner one. Both grid positions are shifted
        // by one, because grid row 0 holds the headings and grid column 0 the captions. For r = 3
        // and column = 1 the edit gets kInnerStep and sits in grid row 4, column 2.
        for (int column = 0; column < 2; ++column) {
            auto* edit = new QLineEdit(this);
            Register(column == 0 ? outer[r] : inner[r], edit);
            SetTip(edit, tips[r]);
            grid->addWidget(edit, r + 1, column + 1);
        }
    }
    main->addWidget(sweep);
    AddButtonRow(main);
}

// Exchanges the inner and outer sweeps field by field, inner first in each pair. The two sources
// go through DDX_SourceRefDes, while the start, end and step values use DDX_StatementValue.
void DCStatementDialog::DoDataExchange(platform::DataExchange& dx)
{
    using S = CDCStatementDlg;
    DDX_StatementValue(dx, S::kInnerEnd, st_.innerEnd);
    DDX_StatementValue(dx, S::kOuterEnd, st_.outerEnd);
    DDX_SourceRefDes(dx, S::kInnerSource, st_.innerSource);
    DDX_SourceRefDes(dx, S::kOuterSource, st_.outerSource);
    DDX_StatementValue(dx, S::kInnerStart, st_.innerStart);
    DDX_StatementValue(dx, S::kOuterStart, st_.outerStart);
    DDX_StatementValue(dx, S::kInnerStep, st_.innerStep);
    DDX_StatementValue(dx, S::kOuterStep, st_.outerStep);
    // Runs on every exchange, whichever way the data moves, so the inner fields and their heading
    // end up enabled each time. An id without a control is skipped.
    for (int id : {S::kInnerSource, S::kInnerStart, S::kInnerEnd, S::kInnerStep, 1049})
        if (QWidget* w = Control(id))
            w->setEnabled(true);
}

// ---- transient ----

TranStatementDialog::TranStatementDialog(CTranStatementDlg& statement, QWidget* parent)
    : StatementDialog(statement, "Transient Analysis", parent), st_(statement)
{
    using S = CTranStatementDlg;
    auto* main = new QVBoxLayout(this);
    auto* times = new QGroupBox(QStringLiteral("Times"), this);
    auto* grid = new QGridLayout(times);
    grid->addWidget(statement_label(this, "Time in Seconds"), 0, 1);
    AddEdit(grid, S::kDataStep, "Data Step Time", nullptr, "Enter the data collection step.");
    AddEdit(grid, S::kTotalTime, "Total Analysis Time", nullptr, "Enter the total time for the analysis.");
    AddEdit(grid, S::kStartTime, "Time to Start Recording Data", "(Optional)",
            "If other than 0, enter the time to start collecting data.");
    AddEdit(grid, S::kMaxStep, "Maximum Time Step", "(Optional)",
            "Enter the maximum internal timestep the simulator is to use.");
    main->addWidget(times);
    AddCheck(main, S::kUic, "Use Initial Conditions (UIC)", "Check this to use any initial conditions set on devices.");
    // The sweep buffer lies outside the visible dialog.
    auto* buffer = new QLineEdit(this);
    // The edit joins no layout and stays hidden, but it is registered because DoDataExchange pairs
    // kSweepBuffer with the sweepBuffer field. Removing it as an unused control would leave that
    // exchange without its edit.
    Register(S::kSweepBuffer, buffer);
    buffer->hide();
    AddButtonRow(main);
}

// Covers the four visible times, the UIC box and the hidden sweep buffer. The order here differs
// from the order on screen, where the total time comes second.
void TranStatementDialog::DoDataExchange(platform::DataExchange& dx)
{
    using S = CTranStatementDlg;
    DDX_StatementValue(dx, S::kDataStep, st_.dataStep);
    DDX_StatementValue(dx, S::kMaxStep, st_.maxStep);
    DDX_StatementValue(dx, S::kStartTime, st_.startTime);
    DDX_StatementValue(dx, S::kTotalTime, st_.totalTime);
    DDX_Check(dx, S::kUic, st_.uic);
    DDX_StatementValue(dx, S::kSweepBuffer, st_.sweepBuffer);
}

// ---- operating point ----

OPStatementDialog::OPStatementDialog(COPStatementDlg& statement, QWidget* parent)
    : StatementDialog(statement, "Operating Point Analysis", parent), st_(statement)
{
    using S = COPStatementDlg;
    auto* main = new QVBoxLayout(this);
    // The three boxes are independent of each other: each has its own field in DoDataExchange, so
    // any combination can be chosen, including none.
    AddCheck(main, S::kNodeVoltages, "All node voltages and voltage source currents.",
             "Check this to obtain node and source operating point information.");
    AddCheck(main, S::kDevices, "All device operating point information.",
             "Check this to obtain device operating point information.");
    AddCheck(main, S::kModels, "All model parameter information",
             "Check this to obtain model operating point information.");
    AddButtonRow(main);
}

void OPStatementDialog::DoDataExchange(platform::DataExchange& dx)
{
    using S = COPStatementDlg;
    DDX_Check(dx, S::kNodeVoltages, st_.nodeVoltages);
    DDX_Check(dx, S::kDevices, st_.devices);
    DDX_Check(dx, S::kModels, st_.models);
}

// ---- temperature ----

TempStatementDialog::TempStatementDialog(CTempStatementDlg& statement, QWidget* parent)
    : StatementDialog(statement, "Circuit Temperature", parent), st_(statement)
{
    auto* main = new QVBoxLayout(this);
    main->addWidget(statement_label(this, "Simulate the circuit at the following temperature:"));
    // Created without a parent, so it owns no place in the dialog until addLayout below hands it
    // to the main layout. That call also gives the widgets in it their parent.
    auto* grid = new QGridLayout;
    AddEdit(grid, CTempStatementDlg::kValue, nullptr, "deg. C",
            "Enter the circuit operating temperature in degrees C.");
    main->addLayout(grid);
    AddButtonRow(main);
}

void TempStatementDialog::DoDataExchange(platform::DataExchange& dx)
{
    DDX_StatementValue(dx, CTempStatementDlg::kValue, st_.value);
}

// ---- sensitivity ----

SensStatementDialog::SensStatementDialog(CSensStatementDlg& statement, QWidget* parent)
    : StatementDialog(statement, "DC and AC Sensitivity Analysis", parent), st_(statement)
{
    using S = CSensStatementDlg;
    auto* main = new QVBoxLayout(this);
    auto* dc = new QGroupBox(QStringLiteral("DC"), this);
    // The grid is installed on the DC group box by its constructor argument and belongs to it, so
    // no pointer is kept. The AC box needs a vertical layout instead, because it stacks an edit
    // grid and the sweep controls.
    AddEdit(new QGridLayout(dc), S::kDcOutput, "Output node voltage:", nullptr,
            "The output node voltage, or voltage source current, that all DC sensitivities are referenced to.");
    main->addWidget(dc);
    auto* ac = new QGroupBox(QStringLiteral("AC"), this);
    auto* acBox = new QVBoxLayout(ac);
    auto* acGrid = new QGridLayout;
    AddEdit(acGrid, S::kAcOutput, "Output node voltage:", nullptr,
            "The output node voltage, or voltage source current, that all AC sensitivities are referenced to.");
    acBox->addLayout(acGrid);
    AddFrequencySweep(acBox, SweepControlsOf<S>(), {"Frequency Range", "Starting:", "Ending:"});
    main->addWidget(ac);
    AddButtonRow(main);
}

// The two output fields are exchanged as plain text, ahead of the sweep. The sweep belongs to the
// AC part; the DC part has just its output field.
void SensStatementDialog::DoDataExchange(platform::DataExchange& dx)
{
    using S = CSensStatementDlg;
    DDX_Text(dx, S::kAcOutput, st_.acOutput);
    DDX_Text(dx, S::kDcOutput, st_.dcOutput);
    DDX_FrequencySweep(dx, st_);
}

// ---- noise ----

NoiseStatementDialog::NoiseStatementDialog(CNoiseStatementDlg& statement, QWidget* parent)
    : StatementDialog(statement, "Noise Analysis", parent), st_(statement)
{
    using S = CNoiseStatementDlg;
    auto* main = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    AddEdit(top, S::kOutput, "Output Node:", nullptr, "Enter the node at which the total output noise is desired");
    AddEdit(top, S::kInput, "Input Source:", nullptr,
            "Enter the name of an independent source to which the input noise is referred");
    main->addLayout(top);
    // The sweep ids come from the same helper as in the AC dialog, but the labels carry an extra
    // true as their fourth value, which the other sweep dialogs leave out.
    AddFrequencySweep(main, SweepControlsOf<S>(), {"Frequency Range", "Starting", "Ending", true});
    AddCheck(main, S::kContributions, "Output component noise contributions",
             "When checked causes the total noise contributions of each noise source to be produced.");
    // OK is not the default button of this dialog.
    AddButtonRow(main, true, false);
}

// Lists the sweep fields itself because the input source comes between the ending value and the
// points, and the output node before the starting value. Calling DDX_FrequencySweep here would
// change that order.
void NoiseStatementDialog::DoDataExchange(platform::DataExchange& dx)
{
    using S = CNoiseStatementDlg;
    DDX_Radio(dx, {S::kDecade, S::kOctave, S::kLinear}, st_.interval);
    DDX_StatementValue(dx, S::kEnd, st_.end);
    DDX_SourceRefDes(dx, S::kInput, st_.input);
    DDX_StatementValue(dx, S::kPoints, st_.points);
    DDX_OutputNode(dx, S::kOutput, st_.output);
    DDX_StatementValue(dx, S::kStart, st_.start);
    DDX_Check(dx, S::kContributions, st_.contributions);
}

// ---- transfer function ----

TFStatementDialog::TFStatementDialog(CTFStatementDlg& statement, QWidget* parent)
    : StatementDialog(statement, "DC Transfer Function", parent), st_(statement)
{
    using S = CTFStatementDlg;
    // The fields are stacked in one column, so the lambda below adds straight to this layout
    // instead of using a grid. It captures the pointer by value and is called just within this
    // constructor.
    auto* main = new QVBoxLayout(this);
    // A label above its edit.
    auto addField = [this, main](int id, const char* label, const char* tip) {
        main->addWidget(statement_label(this, label));
        auto* edit = new QLineEdit(this);
        Register(id, edit);
        SetTip(edit, tip);
        main->addWidget(edit);
    };
    addField(S::kOutput, "Output node:", "Enter the output node. (i.e. V(8))");
    addField(S::kInput, "Input voltage or current source reference designator:",
             "Enter the input voltage or current source. (i.e. V1)");
    AddButtonRow(main);
}

// The input is exchanged before the output, the reverse of the order on screen. Each goes through
// its own helper: a source designator for the input, an output node for the output.
void TFStatementDialog::DoDataExchange(platform::DataExchange& dx)
{
    DDX_SourceRefDes(dx, CTFStatementDlg::kInput, st_.input);
    DDX_OutputNode(dx, CTFStatementDlg::kOutput, st_.output);
}

// ---- Fourier ----

FourStatementDialog::FourStatementDialog(CFourStatementDlg& statement, QWidget* parent)
    : StatementDialog(statement, "Fourier Analysis", parent), st_(statement)
{
    using S = CFourStatementDlg;
    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    AddEdit(grid, S::kFundamental, "Fundamental Frequency:", "Hz", "Enter the fundamental frequency of interest.");
    AddEdit(grid, S::kOutputs, "Output Variables:", nullptr, "Enter a list of output variables.");
    main->addLayout(grid);
    AddButtonRow(main);
}

// The frequency is a single statement value, while the output variables share one edit and are
// exchanged as a list of nodes.
void FourStatementDialog::DoDataExchange(platform::DataExchange& dx)
{
    DDX_StatementValue(dx, CFourStatementDlg::kFundamental, st_.fundamental);
    DDX_OutputNodeList(dx, CFourStatementDlg::kOutputs, st_.outputs);
}

// ---- distortion ----

DistoStatementDialog::DistoStatementDialog(CDistoStatementDlg& statement, QWidget* parent)
    : StatementDialog(statement, "Small Signal Distortion Analysis", parent), st_(statement)
{
    using S = CDistoStatementDlg;
    auto* main = new QVBoxLayout(this);
    // The ids are given by hand since the upper limit is named kStop here, so SweepControlsOf does
    // not fit. The order is the one that helper uses: points, the three interval radios, start,
    // end.
    AddFrequencySweep(main, {S::kPoints, S::kDecade, S::kOctave, S::kLinear, S::kStart, S::kStop},
                      {"Frequency Range", "Starting", "Ending"});
    auto* grid = new QGridLayout;
    AddEdit(grid, S::kF2OverF1, "F2 over F1:", "(Optional)",
            "Enter a real number between 0.0 and 1.0 to perform a spectral analysis.");
    main->addLayout(grid);
    AddButtonRow(main);
}

// Unlike the other sweep dialogs, the points and the limits are exchanged with DDX_Text and not
// DDX_StatementValue, so DDX_FrequencySweep cannot stand in for these calls.
void DistoStatementDialog::DoDataExchange(platform::DataExchange& dx)
{
    using S = CDistoStatementDlg;
    DDX_Radio(dx, {S::kDecade, S::kOctave, S::kLinear}, st_.interval);
    DDX_Text(dx, S::kPoints, st_.points);
    DDX_Text(dx, S::kStart, st_.start);
    DDX_Text(dx, S::kStop, st_.stop);
    DDX_Text(dx, S::kF2OverF1, st_.f2OverF1);
}

// ---- Save Data ----

SaveDataDialog::SaveDataDialog(CSaveDataDlg& statement, QWidget* parent)
    : StatementDialog(statement, "Save", parent), st_(statement)
{
    using S = CSaveDataDlg;
    auto* main = new QVBoxLayout(this);
    auto* warning = statement_label(this, "Warning: Previously Defined Measurements Could Become Invalid\r\n"
                                          "if You No Longer Save the Data They Use.");
    warning->setAlignment(Qt::AlignHCenter);
    main->addWidget(warning);
    main->addWidget(statement_label(this, "Select Waveform Data to Save on the Schematic Level:"));
    // Ids and captions are matched by position. DoDataExchange lists the same ids in the same
    // order for radioState, so a button that moves here has to move there too.
    main->addWidget(AddRadioGroup("", {S::kRadioAll, S::kRadioTestPoints, S::kRadioNodesAndTestPoints},
                                  {"All Device Current, Power, Node Voltages, and Test Points.", "Test Points Only",
                                   "Node Voltages and Test Points"}));
    main->addWidget(statement_label(this, "Check to Make Subcircuit Data Available:"));
    AddCheck(main, S::kNodeVoltages, "All Node Voltages");
    AddCheck(main, S::kCurrents, "All Device Currents");
    AddCheck(main, S::kPower, "All Device Power Dissipations");
    main->addWidget(statement_label(this, "Only Saved Waveform Data Will Be Included in the Output File:"));
    AddCheck(main, S::kCsdf, "Generate CSDF Output File");
    AddButtonRow(main);
}

// The four boxes are separate fields, while the three radios share radioState. AfterInit reads
// that field to decide whether the radios can be used.
void SaveDataDialog::DoDataExchange(platform::DataExchange& dx)
{
    using S = CSaveDataDlg;
    DDX_Check(dx, S::kNodeVoltages, st_.nodeVoltages);
    DDX_Check(dx, S::kCurrents, st_.currents);
    DDX_Check(dx, S::kPower, st_.power);
    DDX_Check(dx, S::kCsdf, st_.csdf);
    DDX_Radio(dx, {S::kRadioAll, S::kRadioTestPoints, S::kRadioNodesAndTestPoints}, st_.radioState);
}

// A radioState of -1 greys out the three radios, and any other value enables them. It depends on
// the field and not on the buttons, so it sees a choice made in the dialog only after an exchange
// has stored it.
void SaveDataDialog::AfterInit()
{
    using S = CSaveDataDlg;
    bool on = st_.radioState != -1;
    for (int id : {S::kRadioAll, S::kRadioTestPoints, S::kRadioNodesAndTestPoints})
        if (QWidget* w = Control(id))
            w->setEnabled(on);
}

// ---- simulator options ----

namespace {

// The labels of the options in the dialog, in option order.
constexpr const char* kOptionLabels[COptionsStatementDlg::kOptionCount] = {"Absolute Current Error Tolerance",
                                                                           "Alternate Transient Initialization",
                                                                           "Minimum Conductance",
                                                                           "DC Iteration Limit",
                                                                           "DC transfer Curve Iteration Limit",
                                                                           "Lower Transient Iteration Limit",
                                                                           "Integration Method",
                                                                           "Relative Error Tolerance",
                                                                           "Shunt Resistance",
                                                                           "Transient Error Tolerance",
                                                                           "Absolute Voltage Error Tolerance",
                                                                           "Absolute Volt-Second Error",
                                                                           "Automatic VNTOL",
                                                                           "Automatic Capacitor Initialization",
                                                                           "Default Current Waveform Scale",
                                                                           "Default Voltage Waveform Scale",
                                                                           "Default LOG Scaling",
                                                                           "Circuit Accounting Information"};

// The labels beside the options of the More Simulation Options pages.
const char* MoreOptionLabel(const char* name)
{
    // Built once, on the first call, and kept for later ones. The values are string literals, so
    // the returned pointers stay valid for the life of the program.
    static const std::map<std::string, const char*> labels = {
        {"CHGTOL", "Resets the charge tolerance."},
        {"ITL6", "The number of source stepping steps"},
        {"MAXORD", "The maximum integration order"},
        {"MINBREAK", "The minimum breakpoint interval"},
        {"MINSTEP", "The minimum accumulated timestep"},
        {"MULTITHREAD", "The number of multithreaded circuits"},
        {"NOISETEMP", "Use circuit temp if on. Part temp if off."},
        {"NOOPITER", "Bypass standard OP convergence"},
        {"NUMDGT", "The number of digits used for output"},
        {"PIVREL", "The acceptable pivot value"},
        {"PIVTOL", "The minimum matrix value"},
        {"RAMPTIME", "The DC source ramp time"},
        {"TNOM", "Model parameter calculation temperature"},
        {"TRYTOCOMPACT", "LTRA timepoint history reduction"},
        {"BADMOS3", "Use old SPICE3E MOS3 model"},
        {"BYPASS", "Disable BYPASS; enabled by default"},
        {"DEFAD", "Default drain diffusion area"},
        {"DEFAS", "Default source diffusion area"},
        {"DEFL", "Default channel length"},
        {"DEFW", "Default channel width"},
        {"OLDLIMIT", "Use SPICE2 MOSFET limiting"},
        {"AUTOPARTIAL", "Auto-calculate partial derivatives"},
        {"CONVABSSTEP", "Absolute step allowed for iterations"},
        {"CONVLIMIT", "Enable convergence assistance"},
        {"CONVSTEP", "Fractional step during iterations"},
        {"MAXEVTITER", "Maximum event iterations"},
        {"MAXOPALTER", "Maximum analog/event alternations"},
        {"NOOPALTER", "Analog/Event alternation for OP"},
        {"INTERPORDER", "Set the interpolation order"},
        {"LIST", "Output the complete netlist"},
        {"PARAMDIGITS", "Controls num digits used in .PAR file"},
        {"NOACBIASPRINT", "Suppress printing of AC bias solution in .OUT file"},
        {"LONE", "The value assigned to a boolean logic 1"},
        {"LTHRESH", "The boolean logic threshold value"},
        {"LZERO", "The value assigned to a boolean logic 0"},
    };
    // The search key is a std::string made from name, so name must not be null. The match is exact
    // and case-sensitive: "TNOM" is found, "tnom" is not.
    auto it = labels.find(name);
    // A null result is a normal answer meaning that the option has no label; the page builder then
    // leaves the label column empty.
    return it == labels.end() ? nullptr : it->second;
}

} // namespace

// Creates the rows in one pass over the option table, which supplies the name, the check box id
// and the value id; the descriptions come from kOptionLabels at the same index. The order of the
// enumeration therefore decides both the order on screen and the group an option falls into.
OptionsStatementDialog::OptionsStatementDialog(COptionsStatementDlg& statement, QWidget* parent)
    : StatementDialog(statement, "Simulation Options", parent), st_(statement)
{
    using S = COptionsStatementDlg;
    auto* main = new QVBoxLayout(this);
    auto* calculation = new QGroupBox(QStringLiteral("Calculation"), this);
    auto* calcGrid = new QGridLayout(calculation);
    auto* realTime = new QGroupBox(QStringLiteral("Real-Time View"), this);
    auto* viewGrid = new QGridLayout(realTime);
    for (std::size_t i = 0; i < S::kOptionCount; ++i) {
        auto option = static_cast<S::Option>(i);
        const S::OptionInfo& info = S::Info(option);
        // Options before ISCALE go to the Calculation group, those from ISCALE up to but not
        // including ACCT to Real-Time View, and ACCT or later to no group. An option inserted in
        // the enumeration lands in a group by its position alone.
        QGridLayout* grid = option < S::ISCALE ? calcGrid : option < S::ACCT ? viewGrid : nullptr;
        auto* check = new QCheckBox(platform::toQString(info.name), this);
        Register(info.checkId, check);
        if (!grid) {
            // The two group boxes enter the main layout on this branch, ahead of the row, which
            // puts the ungrouped option below them. That works for exactly one option outside the
            // groups: with none the boxes would never be added, and with a second they would be
            // added again.
            auto* row = new QHBoxLayout;
            row->addWidget(check);
            row->addWidget(statement_label(this, kOptionLabels[i]));
            row->addStretch();
            main->addWidget(calculation);
            main->addWidget(realTime);
            main->addLayout(row);
            continue;
        }
        // An empty QGridLayout already reports one row, so the first option goes to row 1 and each
        // later one a row below the last.
        int r = grid->rowCount();
        grid->addWidget(check, r, 0);
        grid->addWidget(statement_label(this, kOptionLabels[i]), r, 1);
        // A value id of 0 means that the option has no edit. METHOD gets its radio pair only on
        // that condition; the other options without an edit are just a check box and a label.
        if (info.valueId) {
            auto* edit = new QLineEdit(this);
            Register(info.valueId, edit);
            grid->addWidget(edit, r, 2);
        } else if (option == S::METHOD) {
            grid->addWidget(AddRadioGroup("", {S::kTrapezoidal, S::kGear}, {"Trapezoidal", "Gear"}), r, 2);
        }
    }
    QBoxLayout* buttons = AddButtonRow(main, false);
    // The dialog is the context object of the connection, so the connection ends when the dialog
    // is destroyed and the captured pointer cannot outlive it.
    connect(AddButton(buttons, S::kMore, "More..."), &QPushButton::clicked, this, [this] { OnMore(); });
    AddButton(buttons, kIdHelp, "Help");
}

// Walks the same option table as the constructor, so a table entry gets its controls and its
// exchange from the same ids. The check box comes first for each option, then its value if it has
// one.
void OptionsStatementDialog::DoDataExchange(platform::DataExchange& dx)
{
    using S = COptionsStatementDlg;
    for (std::size_t i = 0; i < S::kOptionCount; ++i) {
        auto option = static_cast<S::Option>(i);
        const S::OptionInfo& info = S::Info(option);
        DDX_Check(dx, info.checkId, st_.Checked(option));
        // Skips options without an edit, for which no control was created under a value id.
        if (!info.valueId)
            continue;
        // The numeric flag of the table picks the exchange: values marked numeric go through
        // DDX_StatementValue, the others are taken as plain text.
        if (info.numeric)
            DDX_StatementValue(dx, info.valueId, st_.Value(option));
        else
            DDX_Text(dx, info.valueId, st_.Value(option));
    }
    // The loop carries just the check box of METHOD, so its radios are exchanged here, in the
    // order in which the constructor created them.
    DDX_RadioFirstIfNone(dx, {S::kTrapezoidal, S::kGear}, st_.method);
}

void OptionsStatementDialog::OnMore()
{
    // The sheet belongs to the statement, and the dialog is a local that is gone when this
    // returns. Values that the dialog stores go straight into that sheet, which is why nothing is
    // copied back afterwards.
    MoreOptionsDialog sheet(st_.Sheet(), this);
    sheet.RunModal(); // the result is not looked at
}

// ---- More Simulation Options ----

MoreOptionsDialog::MoreOptionsDialog(CMoreOptionsSheet& sheet, QWidget* parent)
    : IdDialog(CMoreOptionsSheet::kCaption, parent), sheet_(sheet)
{
    auto* main = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    // Must come before the loop, which writes to pageControls_[p] by index and would otherwise
    // reach past the end.
    pageControls_.resize(CMoreOptionsSheet::kPageCount);
    for (std::size_t p = 0; p < CMoreOptionsSheet::kPageCount; ++p) {
        CMoreOptionsPage& page = sheet_.Page(p);
        auto* widget = new QWidget(tabs_);
        auto* grid = new QGridLayout(widget);
        for (const MoreOption& option : page.Options()) {
            int r = grid->rowCount();
            auto* check = new QCheckBox(platform::toQString(option.name), widget);
            check->setObjectName(QStringLiteral("id%1").arg(option.checkId));
            // The controls are kept in one map per page, so two pages may use the same id without
            // clashing. PageControl therefore needs the page as well as the id.
            pageControls_[p][option.checkId] = check;
            grid->addWidget(check, r, 0);
            if (const char* text = MoreOptionLabel(option.name))
                grid->addWidget(new QLabel(platform::toQString(text), widget), r, 1);
            // As in the options dialog, a value id of 0 marks an option that is on or off and has
            // no edit.
            if (option.valueId) {
                auto* edit = new QLineEdit(widget);
                edit->setObjectName(QStringLiteral("id%1").arg(option.valueId));
                pageControls_[p][option.valueId] = edit;
                grid->addWidget(edit, r, 2);
            }
        }
        tabs_->addTab(widget, platform::toQString(page.Caption()));
    }
    main->addWidget(tabs_);
    // No Apply button: OK where Cancel would be, Cancel where Apply would be.
    auto* row = new QHBoxLayout;
    row->addStretch();
    connect(AddButton(row, kIdOk, "OK"), &QPushButton::clicked, this, [this] { OnOK(); });
    connect(AddButton(row, kIdCancel, "Cancel"), &QPushButton::clicked, this, [this] { reject(); });
    // Opens the help of the Simulation Options dialog; the sheet has no help resource of its own
    // here.
    connect(AddButton(row, kIdHelp, "Help"), &QPushButton::clicked, this,
            [] { ShowDialogHelp(COptionsStatementDlg::kResource); });
    main->addLayout(row);
    // Connected after the tabs are added, because adding the first tab already makes it current
    // and emits this signal. Qt emits it once the new page is showing, so a change cannot be
    // refused beforehand, only undone: if page 0 fails its check when the user clicks tab 2, index
    // is 2, current_ is still 0, and the tab goes back to 0.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (switching_ || index == current_)
            return;
        if (!LeavePage(static_cast<std::size_t>(current_))) {
            // Setting the index emits the signal again from inside this handler. The flag makes
            // that nested call return at once, so the page is not checked a second time.
            switching_ = true;
            tabs_->setCurrentIndex(current_);
            switching_ = false;
            return;
        }
        // Moves on only after the old page has passed. Until then current_ names the page whose
        // controls still have to be read.
        current_ = index;
    });
}

// Returns null for a page out of range or an id that the page lacks. Callers pass the result
// through qobject_cast for check boxes, which turns a null or a control of another type into null,
// so such a box is skipped.
QWidget* MoreOptionsDialog::PageControl(std::size_t page, int id) const
{
    if (page >= pageControls_.size())
        return nullptr;
    auto it = pageControls_[page].find(id);
    return it == pageControls_[page].end() ? nullptr : it->second;
}

// Copies one page from the sheet to its controls. Option i of the page supplies the ids, and
// Checked(i) and Value(i) the contents, so the three are tied together by index. Any nonzero
// checked state shows as ticked.
void MoreOptionsDialog::FillPage(std::size_t p)
{
    CMoreOptionsPage& page = sheet_.Page(p);
    const auto& options = page.Options();
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (auto* check = qobject_cast<QCheckBox*>(PageControl(p, options[i].checkId)))
            check->setChecked(page.Checked(i) != 0);
        if (options[i].valueId)
            platform::setControlText(PageControl(p, options[i].valueId), page.Value(i));
    }
}

// The reverse of FillPage: stores the controls in the page and returns whether the page accepts
// them. False means that the user must stay on the page, and both callers, the tab handler and
// OnOK, act on that.
bool MoreOptionsDialog::LeavePage(std::size_t p)
{
    CMoreOptionsPage& page = sheet_.Page(p);
    const auto& options = page.Options();
    for (std::size_t i = 0; i < options.size(); ++i) {
        // Stores exactly 1 or 0, so a page that held some other nonzero state holds 1 after it has
        // been left with the box ticked.
        if (auto* check = qobject_cast<QCheckBox*>(PageControl(p, options[i].checkId)))
            page.Checked(i) = check->isChecked() ? 1 : 0;
        if (options[i].valueId)
            page.Value(i) = platform::controlText(PageControl(p, options[i].valueId));
    }
    // Comes last because CheckValues takes no arguments: it judges what the page holds, so the
    // texts must have been stored first.
    return page.CheckValues();
}

// Fills the pages from the sheet and goes to the first tab. It has to run before the user can
// change tabs, since it sets current_, which the tab handler and OnOK use as a page index.
void MoreOptionsDialog::InitDialog()
{
    for (std::size_t p = 0; p < CMoreOptionsSheet::kPageCount; ++p)
        FillPage(p);
    // Without the flag, opening the dialog again after it was closed on page 2 would treat the
    // move to tab 0 as leaving page 2, and would check that page before the user had done
    // anything.
    switching_ = true;
    tabs_->setCurrentIndex(0);
    switching_ = false;
    current_ = 0;
}

// Fills the controls again on each call, then blocks until done() ends the loop. Returns
// QDialog::Accepted after OK and QDialog::Rejected after Cancel.
int MoreOptionsDialog::RunModal()
{
    InitDialog();
    return exec();
}

// Reads and checks just the page that is showing. Pages visited earlier were stored and checked
// when the user left them, and pages never opened still hold what the sheet gave them. If the
// check fails, the dialog stays open.
void MoreOptionsDialog::OnOK()
{
    if (!LeavePage(static_cast<std::size_t>(current_)))
        return;
    done(QDialog::Accepted);
}

// Closes without calling LeavePage, so the controls of the current page are neither read nor
// checked. Besides the Cancel button, Qt calls this for the Escape key and for closing the window.
void MoreOptionsDialog::reject()
{
    done(QDialog::Rejected);
}

// ---- factory ----

std::unique_ptr<StatementDialog> MakeStatementDialog(CConfiguration& config, StatementKind kind, QWidget* parent)
{
    // Each dialog receives the configuration's own member by reference, so config should outlive
    // the dialog. The caller owns the result, but a Qt parent also deletes its children, so the
    // pointer has to be released before the parent is destroyed.
    switch (kind) {
    case StatementKind::AC: return std::make_unique<ACStatementDialog>(config.ac, parent);
    case StatementKind::DC: return std::make_unique<DCStatementDialog>(config.dc, parent);
    case StatementKind::Tran: return std::make_unique<TranStatementDialog>(config.tran, parent);
    case StatementKind::OP: return std::make_unique<OPStatementDialog>(config.op, parent);
    case StatementKind::Noise: return std::make_unique<NoiseStatementDialog>(config.noise, parent);
    case StatementKind::TF: return std::make_unique<TFStatementDialog>(config.tf, parent);
    case StatementKind::Temp: return std::make_unique<TempStatementDialog>(config.temp, parent);
    case StatementKind::Sens: return std::make_unique<SensStatementDialog>(config.sens, parent);
    case StatementKind::Four: return std::make_unique<FourStatementDialog>(config.four, parent);
    case StatementKind::Disto: return std::make_unique<DistoStatementDialog>(config.disto, parent);
    case StatementKind::Save: return std::make_unique<SaveDataDialog>(config.save, parent);
    case StatementKind::Options: return std::make_unique<OptionsStatementDialog>(config.options, parent);
    }
    // Reached for a kind without a case above, so callers should be ready for null. With no
    // default label, compilers that warn about unhandled enumerators can point out a kind added
    // later.
    return nullptr;
}

} // namespace setup
