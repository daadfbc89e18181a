/*
 * Holds the fields of the .AC statement, writes them as statement text, transfers them to or from
 * an archive and checks them when the dialog is accepted. FinishAccept first runs
 * RefuseSweepFields, which judges the fields that hold plain numbers, and then decides whether the
 * set of fields is complete. The range check is a free function with the control ids passed in, so
 * that other sweep dialogs can share it. Fields stay as typed text throughout; they are turned
 * into numbers just for the checks.
 */
#include "setup/ac_statement.h"

#include "setup/statement_checks.h"

#include "platform/archive.h"

namespace setup {

CACStatementDlg::CACStatementDlg()
    : CEditedStatement(kResource, "Syntax:\t.AC DEC | OCT | LIN number_points fstart fstop",
                       "Set AC analysis parameters.")
{
}

bool CACStatementDlg::TestEmpty() const
{
    return points.empty() && start.empty() && end.empty();
}

std::string CACStatementDlg::GetStatementText()
{
    return std::string(".AC ") + IntervalWord(interval) + " " + points + " " + start + " " + end;
}

// The order of these calls is the record layout, for reading and writing alike.
void CACStatementDlg::Serialize(platform::Archive& ar)
{
    // A local copy, because the transfer on reading needs a variable to write to.
    std::int32_t version = kRecordVersion;
    XferWord(ar, version); // read and ignored
    XferWord(ar, EnabledWord());
    XferIndex(ar, interval, kIntervalCount, "AC interval");
    XferString(ar, points);
    XferString(ar, start);
    XferString(ar, end);
}

namespace {

// Empty fields pass here, so completeness has to be tested separately, as FinishAccept does.
bool skipped(const std::string& text)
{
    return text.empty() || IsExpression(text);
}

// Returns true in all cases, so that a check can show its message, set the outcome and leave in
// one statement.
bool refuse(const char* message, int focus, EditOutcome& outcome)
{
    ShowSetupMessage(message);
    outcome = EditOutcome::Refuse(focus);
    return true;
}

} // namespace

// The first failing check ends the function, so one message is shown at most; outcome is untouched
// when the answer is false.
bool RefuseSweepFields(const std::string& points, const std::string& start, const std::string& end,
                       const SweepFieldIds& ids, EditOutcome& outcome)
{
    if (!skipped(points)) {
        if (points == "0")
            return refuse("The number of data points cannot be 0.", ids.points, outcome);
        // Both tests are needed: "2.5" is at least 1 but not all digits, while "00" is all digits
        // but below 1.
        if (SpiceStringValue(points) < 1.0 || !AllDigits(points))
            return refuse("The number of data points must be a positive integer.", ids.points, outcome);
    }
    if (!skipped(start)) {
        if (start == "0")
            return refuse("The start frequency cannot be 0.", ids.start, outcome);
        // Written as a negation so that a NaN would be refused too.
        if (!(SpiceStringValue(start) > 0.0))
            return refuse("The start frequency must be positive non-zero number.", ids.start, outcome);
    }
    if (!skipped(end)) {
        if (end == "0")
            return refuse("The end frequency cannot be 0.", ids.end, outcome);
        if (!(SpiceStringValue(end) > 0.0))
            return refuse("The end frequency must be positive non-zero number.", ids.end, outcome);
    }
    if (!skipped(start) && !skipped(end) && !ValueLess(start, end))
        return refuse("The start frequency must be less than the end frequency.", ids.compareFocus, outcome);
    return false;
}

EditOutcome CACStatementDlg::FinishAccept()
{
    // Cleared first, so that each refusal below leaves the statement disabled.
    SetEnabled(false);
    EditOutcome outcome;
    if (RefuseSweepFields(points, start, end, {kPoints, kStart, kEnd, 0}, outcome))
        return outcome;
    // All three fields or none: a blank statement is accepted as well, a partly filled one is not.
    // An expression counts as filled.
    bool allFilled = !points.empty() && !start.empty() && !end.empty();
    if (allFilled || TestEmpty()) {
        SetEnabled(true);
        return EditOutcome::Accept();
    }
    ShowSetupMessage("Please enter values for all fields before selecting OK.");
    return EditOutcome::Refuse();
}

bool CACStatementDlg::CopyFrom(const CACStatementDlg& other)
{
    SetEnabled(other.Enabled() != 0);
    interval = other.interval;
    points = other.points;
    start = other.start;
    end = other.end;
    return true;
}

void CACStatementDlg::SetValues(const std::string& startText, const std::string& endText, std::int32_t intervalType,
                                const std::string& pointsText)
{
    SetEnabled(true);
    start = startText;
    end = endText;
    // An interval outside the known range, such as -1, becomes 0 (DEC). The texts are taken over
    // unchecked.
    interval = (intervalType >= 0 && intervalType < kIntervalCount) ? intervalType : 0;
    points = pointsText;
}

} // namespace setup
