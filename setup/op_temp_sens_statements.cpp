/*
 * Builds, stores and checks the operating-point, temperature and sensitivity statements. The first
 * and last return text made of "*#" command lines and may return nothing, while the temperature
 * gives an ".OPTIONS" entry. FinishAccept takes the first two as they are, but the sensitivity
 * dialog checks its AC fields as a group and then one by one. Serialize depends on its order of
 * calls, since fields are stored by position.
 */
#include "setup/op_temp_sens_statements.h"

#include "setup/statement_checks.h"

#include "platform/archive.h"

namespace setup {

// ---- Operating point ----

COPStatementDlg::COPStatementDlg() : CControlStatement(kResource, "Syntax:\t.OP", "Set Operating Point analysis") {}

bool COPStatementDlg::TestEmpty() const
{
    return !nodeVoltages && !devices && !models;
}

std::string COPStatementDlg::GetStatementText()
{
    if (TestEmpty())
        return {};
    // The "*#op" line comes first whichever flag is set, so node voltages alone give just that
    // line. With devices and models both on, the text has three lines and no final line break.
    std::string text = "*#op";
    if (devices)
        text += "\r\n*#show all : all";
    if (models)
        text += "\r\n*#showmod all : all";
    return text;
}

void COPStatementDlg::Serialize(platform::Archive& ar)
{
    std::int32_t version = 1;
    XferWord(ar, version);
    // Tested before any field is transferred, so a record of another version is reported before
    // its contents are taken for these flags.
    if (version != 1)
        FailRecordVersion("Operating point", static_cast<std::uint32_t>(version));
    XferWord(ar, EnabledWord());
    XferWord(ar, nodeVoltages);
    XferWord(ar, devices);
    XferWord(ar, models);
}

void COPStatementDlg::BeginEdit()
{
    // Gives a dialog opened with nothing ticked one choice to start from. If devices or models are
    // on, a cleared node voltages flag stays cleared.
    if (!devices && !models)
        nodeVoltages = 1;
}

EditOutcome COPStatementDlg::FinishAccept()
{
    // Accepted even with all three flags off; the statement is then enabled, but TestEmpty is true
    // and the text is empty.
    SetEnabled(true);
    return EditOutcome::Accept();
}

void COPStatementDlg::SetFlags(std::int32_t nodes, std::int32_t deviceFlag, std::int32_t modelFlag)
{
    nodeVoltages = nodes;
    devices = deviceFlag;
    models = modelFlag;
    SetEnabled(true);
}

bool COPStatementDlg::CopyFrom(const COPStatementDlg& other)
{
    SetEnabled(other.Enabled() != 0);
    nodeVoltages = other.nodeVoltages;
    devices = other.devices;
    models = other.models;
    return true;
}

// ---- Circuit temperature ----

CTempStatementDlg::CTempStatementDlg()
    : CEditedStatement(kResource, "Syntax:\t.OPTIONS TEMP = temp", "Set the circuit operating temperature.")
{
}

bool CTempStatementDlg::TestEmpty() const
{
    return value.empty();
}

std::string CTempStatementDlg::GetStatementText()
{
    // The typed value goes in unchanged: "27" gives ".OPTIONS Temp=27 ", with no line break.
    return ".OPTIONS Temp=" + value + " ";
}

void CTempStatementDlg::Serialize(platform::Archive& ar)
{
    std::int32_t version = 1;
    XferWord(ar, version); // read and not used
    XferWord(ar, EnabledWord());
    XferString(ar, value);
}

EditOutcome CTempStatementDlg::FinishAccept()
{
    SetEnabled(true);
    return EditOutcome::Accept();
}

bool CTempStatementDlg::CopyFrom(const CTempStatementDlg& other)
{
    SetEnabled(other.Enabled() != 0);
    value = other.value;
    return true;
}

// ---- Sensitivity ----

CSensStatementDlg::CSensStatementDlg()
    : CEditedStatement(kResource, "Syntax:\tsens [dc_output] | [ac_output AC DEC | LIN | OCT num_pts start stop]",
                       "Set AC and/or DC sensitivity analysis parameters.")
{
}

bool CSensStatementDlg::TestEmpty() const
{
    // Either half is enough. A partly filled AC half counts as absent, so it adds nothing to the
    // text either.
    return dcOutput.empty() && !AcComplete();
}

std::string CSensStatementDlg::GetStatementText()
{
    if (TestEmpty())
        return {};
    std::string text;
    if (!dcOutput.empty())
        text = "*#sens " + dcOutput + "\r\n*#print all";
    if (AcComplete()) {
        // The break is needed only after a DC part. With both halves the text has four lines, each
        // "*#sens" followed by its own print command.
        if (!text.empty())
            text += "\r\n";
        text += "*#sens " + acOutput + " AC " + IntervalWord(interval) + " " + points + " " + start + " " + end +
                " \r\n*#print all";
    }
    return text;
}

void CSensStatementDlg::Serialize(platform::Archive& ar)
{
    std::int32_t version = 1;
    XferWord(ar, version); // read and not used
    XferWord(ar, EnabledWord());
    XferIndex(ar, interval, kIntervalCount, "Sensitivity interval");
    XferString(ar, points);
    XferString(ar, start);
    XferString(ar, end);
    XferString(ar, dcOutput);
    XferString(ar, acOutput);
}

EditOutcome CSensStatementDlg::FinishAccept()
{
    // Disabled first, so each refusal below leaves the statement off; only the two accepting paths
    // turn it on again.
    SetEnabled(false);
    // No AC input at all is accepted, whether or not a DC output was given. The interval is
    // ignored here because it always has a value.
    if (acOutput.empty() && points.empty() && start.empty() && end.empty()) {
        SetEnabled(true);
        return EditOutcome::Accept();
    }
    if (!AcComplete()) {
        ShowSetupMessage("Please enter values for all AC sensitivity fields before selecting OK.");
        return EditOutcome::Refuse();
    }
    auto refuse = [](const char* message, int focus) {
        ShowSetupMessage(message);
        return EditOutcome::Refuse(focus);
    };
    // Expressions skip the numeric tests. Otherwise "10" passes, "0" gets its own message, and
    // "2.5" is at least 1 but is refused because it is not all digits.
    if (!IsExpression(points)) {
        if (points == "0")
            return refuse("The number of data points cannot be 0.", kPoints);
        if (SpiceStringValue(points) < 1.0 || !AllDigits(points))
            return refuse("The number of data points must be a positive integer.", kPoints);
    }
    if (!IsExpression(start)) {
        if (start == "0")
            return refuse("The start frequency cannot be 0.", kStart);
        // Written as a negated comparison, so a value that is not a number would be refused as
        // well.
        if (!(SpiceStringValue(start) > 0.0))
            return refuse("The start frequency must be positive non-zero number.", kStart);
    }
    if (!IsExpression(end)) {
        if (end == "0")
            return refuse("The end frequency cannot be 0.", kEnd);
        if (!(SpiceStringValue(end) > 0.0))
            return refuse("The end frequency must be positive non-zero number.", kEnd);
    }
    // The two can be compared only when both are plain numbers; a start of "10" with an end of "1"
    // is refused.
    if (!IsExpression(start) && !IsExpression(end) && !ValueLess(start, end))
        return refuse("The start frequency must be less than the end frequency.", 0);
    SetEnabled(true);
    return EditOutcome::Accept();
}

bool CSensStatementDlg::CopyFrom(const CSensStatementDlg& other)
{
    SetEnabled(other.Enabled() != 0);
    interval = other.interval;
    acOutput = other.acOutput;
    dcOutput = other.dcOutput;
    end = other.end;
    points = other.points;
    start = other.start;
    return true;
}

} // namespace setup
