/*
 * Keeps a .TRAN statement as text fields plus a UIC flag, and writes it as a statement line,
 * stores it in an archive and checks it when the dialog is accepted. The start time stands before
 * the maximum step on the line, so a maximum step needs a start time, and an empty one is filled
 * with "0". FinishAccept and SetValues record the maximum step that SetMaxStepFromFrequency can
 * later put back.
 */
#include "setup/tran_statement.h"

#include "setup/statement_checks.h"

#include "platform/archive.h"

#include <cmath>
#include <cstdio>

namespace setup {

CTranStatementDlg::CTranStatementDlg()
    : CEditedStatement(kResource, "Syntax:\t.TRAN tstep tstop [[tstart] [tmax]] [uic]",
                       "Set Transient analysis parameters.")
{
}

bool CTranStatementDlg::TestEmpty() const
{
    return dataStep.empty() && totalTime.empty();
}

std::string CTranStatementDlg::GetStatementText()
{
    std::string text = ".TRAN " + dataStep + " " + totalTime;
    if (!startTime.empty()) {
        text += " " + startTime;
        if (!maxStep.empty())
            text += " " + maxStep;
    } else if (!maxStep.empty()) {
        // With step 1n, total 100n and maximum step 2n this gives ".TRAN 1n 100n 0 2n". The member
        // is set as well, so the field agrees with the text.
        text += " 0 " + maxStep;
        startTime = "0";
    }
    if (!sweepBuffer.empty()) {
        // Zeros stand in for the start time and maximum step before the
        // buffer (the start time is already filled when a maximum step is).
        if (maxStep.empty())
            text += startTime.empty() ? " 0 0 " : " 0 ";
        text += " " + sweepBuffer;
    }
    if (uic)
        text += " UIC";
    return text;
}

void CTranStatementDlg::Serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        // Archives of format 10 and later get a version 3 record, which ends with the sweep
        // buffer; earlier formats get version 2 without it. The loading half below must read the
        // fields in the same order.
        bool withBuffer = ArchiveFormatVersion(ar) >= 10;
        ar << static_cast<std::uint32_t>(withBuffer ? 3 : 2);
        XferWord(ar, uic);
        XferWord(ar, EnabledWord());
        ar << dataStep << totalTime << startTime << maxStep;
        if (withBuffer)
            ar << sweepBuffer;
        return;
    }
    std::uint32_t version = 0;
    ar >> version;
    XferWord(ar, uic);
    XferWord(ar, EnabledWord());
    // Records of version 1 hold the same four times as version 2.
    ar >> dataStep >> totalTime >> startTime >> maxStep;
    if (version == 3)
        ar >> sweepBuffer;
}

EditOutcome CTranStatementDlg::FinishAccept()
{
    bool stepFilled = !dataStep.empty();
    bool totalFilled = !totalTime.empty();
    // An expression in either time skips the order checks, since it has no number to compare; it
    // is then accepted further down, as are two empty times.
    if (stepFilled && totalFilled && !IsExpression(dataStep) && !IsExpression(totalTime)) {
        if (!ValueLess(dataStep, totalTime)) {
            ShowSetupMessage("The data step time must be less than the total analysis time.");
            return EditOutcome::Refuse(kDataStep);
        }
        if (!ValueLess(startTime, totalTime)) {
            ShowSetupMessage("The data start time must be less than the total analysis time.");
            return EditOutcome::Refuse(kStartTime);
        }
        SetEnabled(true);
        if (!maxStep.empty() && startTime.empty())
            startTime = "0";
        acceptedMaxStep_ = maxStep;
        return EditOutcome::Accept();
    }
    if (stepFilled != totalFilled) {
        ShowSetupMessage("Please enter both the \"Data Step Time\" and \"Total Analysis Time\" before selecting OK.");
        return EditOutcome::Refuse();
    }
    SetEnabled(true);
    return EditOutcome::Accept();
}

bool CTranStatementDlg::CopyFrom(const CTranStatementDlg& other)
{
    uic = other.uic;
    SetEnabled(other.Enabled() != 0);
    dataStep = other.dataStep;
    totalTime = other.totalTime;
    startTime = other.startTime;
    maxStep = other.maxStep;
    return true;
}

void CTranStatementDlg::SetValues(const std::string& step, const std::string& total, const std::string& start,
                                  const std::string& max, std::int32_t flag)
{
    SetEnabled(true);
    uic = flag;
    dataStep = step;
    totalTime = total;
    startTime = start;
    maxStep = max;
    acceptedMaxStep_ = maxStep;
    if (!maxStep.empty() && startTime.empty())
        startTime = "0";
}

void CTranStatementDlg::SetMaxStepFromFrequency(const std::string& frequency)
{
    if (frequency == "0") {
        maxStep = acceptedMaxStep_;
        return;
    }
    // Without a frequency the data step stands in for it: the result is
    // then a tenth of the reciprocal of the step, as the wizard page says.
    const std::string& valueText = frequency.empty() ? dataStep : frequency;
    if (valueText.empty())
        return;
    // The parsing works on a copy because valueText may refer to the dataStep member itself.
    std::string rest = valueText;
    double m = SplitMantissa(rest);
    double hz = m * std::pow(10.0, ScaleExponent(rest));
    // A value without a leading number (an expression, 0.0) has no period:
    // the maximum step stays as it is.
    if (!(hz != 0.0) || !std::isfinite(hz))
        return;
    // A frequency of 1000 gives 0.1 / 1000 = 0.0001, stored as "1.000e-04". A tiny but non-zero hz
    // can still push the quotient to infinity, which the next test catches.
    double step = 0.1 / hz;
    if (!std::isfinite(step))
        return;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3e", step);
    maxStep = buffer;
}

std::int32_t CTranStatementDlg::OverrideUIC(std::int32_t value)
{
    // Only one earlier flag is kept, so a non-zero call must be followed by a zero call before the
    // next override; two overrides in a row would remember the first override instead of the
    // user's flag.
    if (value != 0) {
        rememberedUic_ = uic;
        uic = value;
    } else {
        uic = rememberedUic_;
    }
    return uic;
}

} // namespace setup
