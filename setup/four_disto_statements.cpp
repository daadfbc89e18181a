/*
 * Holds the Fourier and distortion statements as typed texts, writes their netlist lines and
 * checks them at OK. Their rules differ: an empty Fourier statement is accepted but disabled,
 * while an empty distortion statement is accepted and enabled and simply yields no text.
 */
#include "setup/four_disto_statements.h"

#include "setup/ac_statement.h"
#include "setup/statement_checks.h"

#include "platform/archive.h"

#include <cmath>

namespace setup {

// ---- Fourier ----

CFourStatementDlg::CFourStatementDlg()
    : CEditedStatement(kResource, "Syntax:\t.FOUR fundamental var1 [var2 ... varn]", "Set Fourier analysis")
{
}

bool CFourStatementDlg::TestEmpty() const
{
    // One missing field is enough to count as empty.
    return fundamental.empty() || outputs.empty();
}

std::string CFourStatementDlg::GetStatementText()
{
    // Empty fields are not caught here, so TestEmpty() has to be asked first.
    return ".FOUR " + fundamental + " " + outputs;
}

void CFourStatementDlg::Serialize(platform::Archive& ar)
{
    std::int32_t version = 1;
    XferWord(ar, version);
    // When storing, the version is still 1, so this can only fail on loading, and it does so
    // before a field of the statement is changed.
    if (version != 1)
        FailRecordVersion("Fourier", static_cast<std::uint32_t>(version));
    XferWord(ar, EnabledWord());
    XferString(ar, fundamental);
    XferString(ar, outputs);
}

EditOutcome CFourStatementDlg::FinishAccept()
{
    if (!fundamental.empty() && !outputs.empty()) {
        SetEnabled(true);
        return EditOutcome::Accept();
    }
    if (fundamental.empty() && outputs.empty()) {
        SetEnabled(false);
        return EditOutcome::Accept();
    }
    ShowSetupMessage("Please enter values for all fields before selecting OK.");
    return EditOutcome::Refuse();
}

bool CFourStatementDlg::CopyFrom(const CFourStatementDlg& other)
{
    SetEnabled(other.Enabled() != 0);
    fundamental = other.fundamental;
    outputs = other.outputs;
    return true;
}

// ---- Distortion ----

CDistoStatementDlg::CDistoStatementDlg()
    : CControlStatement(kResource, "Syntax:\t.DISTO DEC | OCT | LIN np fstart fstop [f2overf1]",
                        "Set Small Signal Distortion Analysis parameters")
{
}

bool CDistoStatementDlg::TestEmpty() const
{
    return points.empty() || start.empty() || stop.empty();
}

std::string CDistoStatementDlg::GetStatementText()
{
    if (TestEmpty())
        return {};
    return ".DISTO " + std::string(IntervalWord(interval)) + " " + points + " " + start + " " + stop + " " + f2OverF1;
}

void CDistoStatementDlg::Serialize(platform::Archive& ar)
{
    std::int32_t version = 1;
    XferWord(ar, version); // read and ignored
    XferWord(ar, EnabledWord());
    // Valid indexes are 0 to 2, the positions in kIntervalWords; a loaded 3 is refused.
    XferIndex(ar, interval, kIntervalCount, "Distortion interval");
    XferString(ar, points);
    XferString(ar, start);
    XferString(ar, stop);
    XferString(ar, f2OverF1);
}

EditOutcome CDistoStatementDlg::FinishAccept()
{
    // Cleared first, so that each refusal below leaves the statement disabled; only the last step
    // enables it.
    SetEnabled(false);
    EditOutcome outcome;
    if (RefuseSweepFields(points, start, stop, {kPoints, kStart, kStop, kStart}, outcome))
        return outcome;
    // The ratio is checked only when it, the start and the stop are all plain texts, because an
    // expression has no value to compare yet.
    if (!start.empty() && !stop.empty() && !IsExpression(start) && !IsExpression(stop) && !f2OverF1.empty() &&
        !IsExpression(f2OverF1)) {
        // SplitMantissa() changes its argument, so it works on a copy and the typed text survives.
        // A ratio of 500m gives 500 * 10^-3 = 0.5 and passes.
        std::string rest = f2OverF1;
        double m = SplitMantissa(rest);
        double ratio = m * std::pow(10.0, ScaleExponent(rest));
        // Written as a negated range so that a NaN is refused as well.
        if (!(ratio > 0.0 && ratio < 1.0)) {
            ShowSetupMessage("The F2 over F1 parameter must be greater than 0 and less than 1.");
            return EditOutcome::Refuse(kF2OverF1);
        }
    }
    // The three fields go together: all empty or all filled. Points of 10 with a start but no stop
    // is refused.
    bool complete = points.empty() ? (start.empty() && stop.empty()) : (!start.empty() && !stop.empty());
    if (!complete) {
        ShowSetupMessage("Please enter values for all non-optional fields before selecting OK.");
        return EditOutcome::Refuse();
    }
    SetEnabled(true);
    return EditOutcome::Accept();
}

bool CDistoStatementDlg::CopyFrom(const CDistoStatementDlg& other)
{
    SetEnabled(other.Enabled() != 0);
    interval = other.interval;
    points = other.points;
    start = other.start;
    stop = other.stop;
    f2OverF1 = other.f2OverF1;
    return true;
}

} // namespace setup
