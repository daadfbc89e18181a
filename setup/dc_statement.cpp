/*
 * Keeps one or two nested sweeps as the texts that were typed, checks them at OK and joins them
 * into a .DC line. Two snapshots are kept apart: the backup of the base class serves Cancel, while
 * accepted_ serves AdjustForConvergence(), which changes the live fields and can later put the
 * accepted ones back. Loading, SetValues() and an OK with a complete sweep renew accepted_.
 */
#include "setup/dc_statement.h"

#include "setup/spice_values.h"
#include "setup/statement_checks.h"

#include "platform/archive.h"

#include <cstdio>
#include <cstdlib>

namespace setup {

CDCStatementDlg::CDCStatementDlg()
    : CEditedStatement(kResource, "Syntax:\t.DC src start stop step [src start stop step]",
                       "Set DC Sweep analysis parameters.")
{
    RememberAccepted();
}

bool CDCStatementDlg::TestEmpty() const
{
    return outerSource.empty() || outerEnd.empty() || outerStep.empty();
}

std::string CDCStatementDlg::GetStatementText()
{
    std::string text = ".DC " + outerSource + " " + outerStart + " " + outerEnd + " " + outerStep;
    if (InnerComplete())
        text += " " + innerSource + " " + innerStart + " " + innerEnd + " " + innerStep;
    return text;
}

void CDCStatementDlg::Serialize(platform::Archive& ar)
{
    // Storing and loading run through these same calls, so their order is the record format;
    // moving one makes existing records unreadable.
    std::int32_t version = kRecordVersion;
    XferWord(ar, version); // read and ignored
    XferWord(ar, EnabledWord());
    XferString(ar, outerSource);
    XferString(ar, outerStart);
    XferString(ar, outerEnd);
    XferString(ar, outerStep);
    XferString(ar, innerSource);
    XferString(ar, innerStart);
    XferString(ar, innerEnd);
    XferString(ar, innerStep);
    if (ar.isLoading())
        RememberAccepted();
}

void CDCStatementDlg::RememberAccepted()
{
    // The values are assigned by position, so this order must match the members of Numbers. All
    // six are strings, and a swapped pair would still compile.
    accepted_ = {innerEnd, outerEnd, innerStart, outerStart, innerStep, outerStep};
}

void CDCStatementDlg::PrepareAccept()
{
    // FinishAccept() takes this back when the outer source, end and step are all empty.
    SetEnabled(true);
}

bool IsZeroNumber(const std::string& text)
{
    // Negative zero compares equal to 0.0, so -0 counts as zero, while a tiny step is not rounded
    // away by a tolerance.
    return !text.empty() && !IsExpression(text) && SpiceStringValue(text) == 0.0;
}

EditOutcome CDCStatementDlg::FinishAccept()
{
    // This case comes before the completeness checks, so that clearing the outer sweep is a valid
    // way to switch the statement off.
    if (outerSource.empty() && outerEnd.empty() && outerStep.empty()) {
        SetEnabled(false);
        return EditOutcome::Accept();
    }
    if (outerSource.empty() || outerEnd.empty() || outerStep.empty()) {
        ShowSetupMessage("Please complete all values for the outer sweep before selecting OK.");
        return EditOutcome::Refuse();
    }
    // The inner sweep may be left out as a whole. A start typed alone makes it non-empty but not
    // complete, so that is refused.
    bool innerEmpty = innerSource.empty() && innerStart.empty() && innerEnd.empty() && innerStep.empty();
    if (!innerEmpty && !InnerComplete()) {
        ShowSetupMessage("Please complete all values for the inner sweep before selecting OK.");
        return EditOutcome::Refuse();
    }
    // A zero step in any of its forms would never end the sweep.
    if (IsZeroNumber(outerStep)) {
        ShowSetupMessage("The data step for the outer sweep cannot be set to 0.");
        return EditOutcome::Refuse();
    }
    if (InnerComplete() && IsZeroNumber(innerStep)) {
        ShowSetupMessage("The data step for the inner sweep cannot be set to 0.");
        return EditOutcome::Refuse();
    }
    // Taken after the last check, so a refused OK leaves the earlier snapshot untouched.
    RememberAccepted();
    return EditOutcome::Accept();
}

bool CDCStatementDlg::CopyFrom(const CDCStatementDlg& other)
{
    SetEnabled(other.Enabled() != 0);
    innerEnd = other.innerEnd;
    outerEnd = other.outerEnd;
    innerSource = other.innerSource;
    outerSource = other.outerSource;
    innerStart = other.innerStart;
    outerStart = other.outerStart;
    innerStep = other.innerStep;
    outerStep = other.outerStep;
    return true;
}

void CDCStatementDlg::SetValues(const std::string& oSource, const std::string& oStart, const std::string& oEnd,
                                const std::string& oStep, const std::string& iSource, const std::string& iStart,
                                const std::string& iEnd, const std::string& iStep)
{
    // None of the checks of FinishAccept() run here; TestEmpty() still tells whether there is
    // anything to write.
    SetEnabled(true);
    outerSource = oSource;
    outerStart = oStart;
    outerEnd = oEnd;
    outerStep = oStep;
    innerSource = iSource;
    innerStart = iStart;
    innerEnd = iEnd;
    innerStep = iStep;
    RememberAccepted();
}

namespace {

// A bound at zero moves to 0.1, so that a convergence retry does not start
// on the singular point; other values stay as typed.
void moveOffZero(std::string& bound)
{
    if (IsZeroNumber(bound))
        bound = "0.1";
}

} // namespace

void CDCStatementDlg::AdjustForConvergence(const std::string& factor)
{
    // The two sources are not in the snapshot because this method does not change them.
    if (factor.empty()) {
        innerEnd = accepted_.innerEnd;
        outerEnd = accepted_.outerEnd;
        innerStart = accepted_.innerStart;
        outerStart = accepted_.outerStart;
        innerStep = accepted_.innerStep;
        outerStep = accepted_.outerStep;
        return;
    }
    moveOffZero(outerStart);
    moveOffZero(outerEnd);
    if (!outerStep.empty() && !IsExpression(outerStep)) {
        // Only the mantissa is scaled and the rest of the text is put back behind it. A step of 2m
        // with factor .25 gives 2 + 0.25 * 2 = 2.5, so 2.500000m goes to NormalizeSpiceValue().
        // The factor acts on the current step, so repeated calls compound.
        std::string rest = outerStep;
        double m = SplitMantissa(rest);
        // A factor that is not a number converts to 0, which keeps the mantissa's value.
        double f = std::atof(factor.c_str());
        char number[512]; // holds %.6f of any double
        std::snprintf(number, sizeof number, "%.6f", m + f * m);
        std::string scaled = number + rest;
        NormalizeSpiceValue(scaled);
        outerStep = scaled;
    }
    if (InnerComplete()) {
        moveOffZero(innerStart);
        moveOffZero(innerEnd);
    }
}

} // namespace setup
