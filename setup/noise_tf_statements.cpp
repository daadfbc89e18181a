/*
 * Builds, stores and checks the noise and the DC transfer-function statements, whose inputs are
 * kept as typed text. FinishAccept decides whether OK goes through, and TestEmpty looks only at
 * the fields, so a statement can be enabled and still count as empty. Serialize moves the fields
 * by position alone, which makes its order of calls the record format.
 */
#include "setup/noise_tf_statements.h"

#include "setup/ac_statement.h"
#include "setup/statement_checks.h"

#include "platform/archive.h"

namespace setup {

// ---- Noise ----

CNoiseStatementDlg::CNoiseStatementDlg()
    : CEditedStatement(kResource,
                       "Syntax:\t.NOISE V(output [,ref]) src DEC | OCT | LIN number_points fstart fstop "
                       "[ptspersummary]",
                       "Set NOISE analysis parameters.")
{
}

// One missing text is enough to count as empty, because the statement line needs all five. The
// interval always has a value and the contributions flag is optional, so neither is looked at.
bool CNoiseStatementDlg::TestEmpty() const
{
    return output.empty() || input.empty() || points.empty() || start.empty() || end.empty();
}

std::string CNoiseStatementDlg::GetStatementText()
{
    if (TestEmpty())
        return {};
    std::string text =
        ".NOISE " + output + " " + input + " " + IntervalWord(interval) + " " + points + " " + start + " " + end + " ";
    // Any non-zero flag is written as 1; with 0 the last field is left out.
    if (contributions)
        text += " 1";
    text += "\r\n.PRINT NOISE INOISE ONOISE";
    return text;
}

void CNoiseStatementDlg::Serialize(platform::Archive& ar)
{
    std::int32_t version = 1;
    XferWord(ar, version); // read and ignored
    XferWord(ar, EnabledWord());
    XferIndex(ar, interval, kIntervalCount, "Noise interval");
    XferString(ar, points);
    XferString(ar, start);
    XferString(ar, end);
    XferString(ar, output);
    XferString(ar, input);
    XferWord(ar, contributions);
}

EditOutcome CNoiseStatementDlg::FinishAccept()
{
    // Disabled until the checks have passed, so both refusals below leave the statement off.
    SetEnabled(false);
    EditOutcome outcome;
    if (RefuseSweepFields(points, start, end, {kPoints, kStart, kEnd, kStart}, outcome))
        return outcome;
    bool allFilled = !points.empty() && !start.empty() && !end.empty() && !output.empty() && !input.empty();
    bool allEmpty = points.empty() && start.empty() && end.empty() && output.empty() && input.empty();
    // Five blank fields are accepted too and enable the statement, though GetStatementText then
    // returns nothing. A mixture, such as an output without an input, is refused.
    if (allFilled || allEmpty) {
        SetEnabled(true);
        return EditOutcome::Accept();
    }
    ShowSetupMessage("All fields except \"Output component noise contributions\" will require data before "
                     "selecting OK.");
    return EditOutcome::Refuse();
}

bool CNoiseStatementDlg::CopyFrom(const CNoiseStatementDlg& other)
{
    SetEnabled(other.Enabled() != 0);
    interval = other.interval;
    end = other.end;
    input = other.input;
    points = other.points;
    output = other.output;
    start = other.start;
    contributions = other.contributions;
    return true;
}

void CNoiseStatementDlg::SetValues(const std::string& outputNode, const std::string& inputSource,
                                   std::int32_t intervalType, const std::string& pointsText,
                                   const std::string& startText, const std::string& endText, std::int32_t flag)
{
    SetEnabled(true);
    output = outputNode;
    input = inputSource;
    // A choice outside the range becomes 0, for example -1 or kIntervalCount itself. This keeps
    // the index within the limit that Serialize gives to XferIndex.
    interval = (intervalType >= 0 && intervalType < kIntervalCount) ? intervalType : 0;
    points = pointsText;
    start = startText;
    end = endText;
    contributions = flag;
}

// ---- Transfer function ----

CTFStatementDlg::CTFStatementDlg()
    : CEditedStatement(kResource, "Syntax:\t.TF output_node input_source", "Set the DC Transfer Function analysis")
{
}

bool CTFStatementDlg::TestEmpty() const
{
    return output.empty() || input.empty();
}

std::string CTFStatementDlg::GetStatementText()
{
    // Built without asking TestEmpty, so the caller has to do that before using the text.
    return ".TF " + output + " " + input + " ";
}

void CTFStatementDlg::Serialize(platform::Archive& ar)
{
    std::int32_t version = 1;
    XferWord(ar, version); // read and ignored
    XferWord(ar, EnabledWord());
    XferString(ar, output);
    XferString(ar, input);
}

EditOutcome CTFStatementDlg::FinishAccept()
{
    if (!input.empty() && !output.empty()) {
        SetEnabled(true);
        return EditOutcome::Accept();
    }
    // Unlike the noise dialog, clearing both fields disables the statement. With just one filled,
    // the refusal below leaves the enabled state as it was.
    if (input.empty() && output.empty()) {
        SetEnabled(false);
        return EditOutcome::Accept();
    }
    ShowSetupMessage("Please enter values for all fields before selecting OK.");
    return EditOutcome::Refuse();
}

bool CTFStatementDlg::CopyFrom(const CTFStatementDlg& other)
{
    SetEnabled(other.Enabled() != 0);
    output = other.output;
    input = other.input;
    return true;
}

void CTFStatementDlg::SetValues(const std::string& outputNode, const std::string& inputSource)
{
    SetEnabled(true);
    output = outputNode;
    input = inputSource;
}

} // namespace setup
