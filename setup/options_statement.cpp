/*
 * Turns checked options into ".OPTIONS" lines and moves them to and from the set-up archive. The
 * flags, the value texts and the kInfo table share the Option index, while the integration method
 * is kept apart as a number. The four Set...Options methods write through StartSetter and Apply,
 * and GetStatementText reads what they leave. The More Options sheet adds its own text but has a
 * separate archive block, so both Serialize and SerializeMoreOptions are needed for the full
 * state.
 */
#include "setup/options_statement.h"

#include "setup/spice_values.h"
#include "setup/statement_checks.h"

#include "platform/archive.h"
#include "platform/text.h"

#include <algorithm>

namespace setup {

// Rows must stand in the order of the Option enum, because kInfo is read by that index. A missing
// row would still compile and leave null pointers, which the constructor would then assign to
// strings.
const std::array<COptionsStatementDlg::OptionInfo, COptionsStatementDlg::kOptionCount> COptionsStatementDlg::kInfo = {{
    {"ABSTOL", 1139, 1005, "1E-12", true, " abstol="},
    {"ALTINIT", 1196, 1197, "0", false, " altinit="},
    {"GMIN", 1149, 1158, "1E-12", true, " gmin="},
    {"ITL1", 1143, 1153, "100", true, " itl1="},
    {"ITL2", 1144, 1154, "50", true, " itl2="},
    {"ITL4", 1145, 1155, "10", true, " itl4="},
    {"METHOD", 1146, 0, "", false, " method="},
    {"RELTOL", 1133, 1136, "0.001", true, " reltol="},
    {"RSHUNT", 1148, 1159, "1E12", true, " rshunt="},
    {"TRTOL", 1191, 1192, "7", true, " trtol="},
    {"VNTOL", 1138, 1004, "1E-6", true, " vntol="},
    {"VSECTOL", 1140, 1006, "1E-6", false, " vsectol="},
    {"AUTOTOL", 1201, 1007, "-2", false, " autotol="},
    {"ICSTEP", 1203, 1008, "40", false, " icstep="},
    {"ISCALE", 1150, 1161, ".025", true, " iscale="},
    {"VSCALE", 1151, 1162, "2", true, " vscale="},
    {"LOGSCALE", 1152, 1163, "60", true, " logscale="},
    {"ACCT", 1142, 0, "", false, " acct"},
}};

namespace {
constexpr const char* kMethodNames[2] = {"TRAP", "GEAR"};
}

COptionsStatementDlg::COptionsStatementDlg()
    : CControlStatement(kResource, "Syntax:\t.OPTIONS acct | reltol=.01 ...", "Set Simulation Options")
{
    for (std::size_t i = 0; i < kOptionCount; ++i)
        values_[i] = kInfo[i].initial;
    // With this flag set a new statement is not empty: its main part reads ".OPTIONS acct".
    checked_[ACCT] = 1;
}

bool COptionsStatementDlg::TestEmpty() const
{
    return std::none_of(checked_.begin(), checked_.end(), [](std::int32_t c) { return c != 0; }) && sheet_.TestEmpty();
}

std::string COptionsStatementDlg::GetStatementText()
{
    // The order of the output, three groups of options for up to three lines. kOptionCount fills
    // the unused places of the last group.
    static constexpr Option kLines[3][7] = {
        {ABSTOL, ITL1, ITL2, ITL4, METHOD, TRTOL, ALTINIT},
        {GMIN, RELTOL, RSHUNT, VNTOL, VSECTOL, AUTOTOL, ICSTEP},
        {ISCALE, VSCALE, LOGSCALE, ACCT, kOptionCount, kOptionCount, kOptionCount},
    };
    std::string text;
    for (const auto& line : kLines) {
        std::string entries;
        for (Option o : line) {
            // The filler must be tested first, since it is one past the end of checked_.
            if (o == kOptionCount || !checked_[o])
                continue;
            entries += kInfo[o].prefix;
            // METHOD takes its word from the method number, where anything but 1 gives TRAP, and
            // ACCT is a bare word. With GMIN, RELTOL and ACCT checked at their initial values the
            // text is ".OPTIONS gmin=1E-12 reltol=0.001", a line break, then ".OPTIONS acct".
            if (o == METHOD)
                entries += kMethodNames[method == 1 ? 1 : 0];
            else if (o != ACCT)
                entries += values_[o];
        }
        if (entries.empty())
            continue;
        if (!text.empty())
            text += "\r\n";
        text += ".OPTIONS" + entries;
    }
    if (!sheet_.TestEmpty()) {
        if (!text.empty())
            text += "\r\n";
        text += sheet_.GetText();
    }
    return text;
}

// The calls below are the record layout, which differs from the enum order, so they must not be
// rearranged. Reading a record without the later pairs leaves those options as they were.
void COptionsStatementDlg::Serialize(platform::Archive& ar)
{
    const int format = ArchiveFormatVersion(ar);
    std::int32_t version = format >= 10 ? 2 : 1;
    XferWord(ar, version);
    XferWord(ar, EnabledWord());
    auto pair = [&](Option o) {
        XferWord(ar, checked_[o]);
        XferString(ar, values_[o]);
    };
    pair(ABSTOL);
    pair(RELTOL);
    pair(VNTOL);
    XferWord(ar, checked_[ACCT]);
    pair(ISCALE);
    pair(ITL1);
    pair(ITL2);
    pair(ITL4);
    pair(LOGSCALE);
    XferWord(ar, checked_[METHOD]);
    XferIndex(ar, method, 2, "Integration method");
    pair(GMIN);
    pair(RSHUNT);
    XferWord(ar, tempFlag_);
    XferString(ar, tempValue_);
    pair(VSCALE);
    // When storing, the archive format decides; when loading, the version word just read does.
    // Version 2 is written exactly when the format is 10 or higher, so both sides agree on whether
    // VSECTOL is present.
    if (ar.isStoring() ? format >= 10 : version >= 2)
        pair(VSECTOL);
    if (format >= 13) {
        pair(ALTINIT);
        pair(TRTOL);
    }
    if (format >= 15) {
        pair(AUTOTOL);
        pair(ICSTEP);
    }
}

void COptionsStatementDlg::SerializeMoreOptions(platform::Archive& ar)
{
    sheet_.Serialize(ar, ArchiveFormatVersion(ar));
}

// Serialize does not touch the sheet, so loading the main record alone does not clear its
// settings; this call does.
void COptionsStatementDlg::ResetMoreOptions()
{
    sheet_.Reset();
}

// The backup covers the flags, the texts and the method. The enabled flag, the sheet and the
// temperature copy are outside it, so CancelEdit does not put them back.
void COptionsStatementDlg::BeginEdit()
{
    backup_.Keep(EditedFields());
}

void COptionsStatementDlg::CancelEdit()
{
    backup_.Restore(EditedFields());
}

EditOutcome COptionsStatementDlg::FinishAccept()
{
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        // METHOD and ACCT have no value edit (valueId 0) and may be checked without a text. The
        // first gap found ends the check, before the statement is enabled.
        if (checked_[i] && kInfo[i].valueId != 0 && values_[i].empty()) {
            ShowSetupMessage("Please make sure that all checked options are assigned a value.");
            return EditOutcome::Refuse();
        }
    }
    SetEnabled(true);
    return EditOutcome::Accept();
}

bool COptionsStatementDlg::CopyFrom(const COptionsStatementDlg& other)
{
    SetEnabled(other.Enabled() != 0);
    checked_ = other.checked_;
    values_ = other.values_;
    method = other.method;
    tempValue_ = other.tempValue_;
    tempFlag_ = other.tempFlag_;
    // The result is the sheet's alone; the main options have been copied by then even if it is
    // false.
    return sheet_.CopyFrom(&other.sheet_);
}

// The copy is stored by Serialize and taken over by CopyFrom, but it does not appear in the
// statement text.
void COptionsStatementDlg::SetTemperatureCopy(const std::string& value, std::int32_t flag)
{
    tempValue_ = value;
    tempFlag_ = flag;
}

// Options that a setter does not name keep their earlier state, as nothing is unchecked here.
void COptionsStatementDlg::StartSetter()
{
    SetEnabled(true);
    checked_[ACCT] = 1;
}

// The input is stored as given, without a value check. The reset text need not equal the initial
// one: RSHUNT starts as "1E12" but is reset to an empty text, which FinishAccept refuses if the
// option is checked again without a value.
void COptionsStatementDlg::Apply(Option o, const std::string& input, const char* resetText)
{
    if (!input.empty()) {
        checked_[o] = 1;
        values_[o] = input;
    } else {
        checked_[o] = 0;
        values_[o] = resetText;
    }
}

void COptionsStatementDlg::ApplyMethod(const std::string& input)
{
    if (!input.empty()) {
        checked_[METHOD] = 1;
        // Any other non-empty word selects TRAP and still checks the option.
        method = platform::equalsNoCase(input, "gear") ? 1 : 0;
    } else {
        checked_[METHOD] = 0;
        method = 0;
    }
}

void COptionsStatementDlg::SetOperatingPointOptions(const std::string& itl1, const std::string& gmin,
                                                    const std::string& rshunt, const std::string& abstol,
                                                    const std::string& vntol, const std::string& icstep)
{
    StartSetter();
    Apply(ITL1, itl1, "100");
    Apply(GMIN, gmin, "1E-12");
    Apply(RSHUNT, rshunt, "");
    Apply(ABSTOL, abstol, "1e-12");
    Apply(VNTOL, vntol, "1E-6");
    Apply(ICSTEP, icstep, "40");
}

void COptionsStatementDlg::SetDCSweepOptions(const std::string& itl2, const std::string& gmin,
                                             const std::string& abstol, const std::string& vntol,
                                             const std::string& reltol)
{
    StartSetter();
    Apply(ITL2, itl2, "50");
    Apply(GMIN, gmin, "1E-12");
    Apply(ABSTOL, abstol, "1e-12");
    Apply(VNTOL, vntol, "1E-6");
    Apply(RELTOL, reltol, "0.001");
}

void COptionsStatementDlg::SetTransientOptions(const std::string& reltol, const std::string& itl4,
                                               const std::string& gmin, const std::string& altinit,
                                               const std::string& methodInput, const std::string& maxStep,
                                               const std::string& switchingVoltage, const std::string& abstol,
                                               const std::string& vntol, const std::string& vsectol)
{
    StartSetter();
    Apply(RELTOL, reltol, "0.001");
    Apply(ITL4, itl4, "10");
    Apply(GMIN, gmin, "1E-12");
    Apply(ALTINIT, altinit, "0");
    ApplyMethod(methodInput);
    Apply(ABSTOL, abstol, "1e-12");
    Apply(VNTOL, vntol, "1E-6");
    Apply(VSECTOL, vsectol, "1u");
    // BYPASS is switched on along with VSECTOL; an empty input does not switch it off again.
    if (!vsectol.empty()) {
        CMoreOptionsPage& model = sheet_.Model();
        model.Checked(model.IndexOf("BYPASS")) = 1;
    }
    // The product replaces even a given vsectol text: a step of 1u and 5 volts give 5E-6. The flag
    // is not changed, so with an empty vsectol the computed value is kept but not written to the
    // statement.
    if (!maxStep.empty() && !switchingVoltage.empty()) {
        // The volt-second tolerance follows from the largest step and the
        // switching voltage; when either does not read as a number (an
        // expression) the value set above stays.
        double step = 0.0, volts = 0.0;
        if (ParseSpiceValue(maxStep, step) && ParseSpiceValue(switchingVoltage, volts))
            values_[VSECTOL] = FormatSpiceValue(step * volts);
    }
}

namespace {

// Takes the power of ten from the suffix or exponent alone, ignoring the mantissa, and lowers it
// by offset but not below floor. With offset 8 and floor -12, "2m" gives -3 - 8 = -11 and so
// "1E-11", while "5u" gives -14 and is held at "1E-12".
std::string toleranceFor(const std::string& largest, int offset, int floor)
{
    int e = ScaleExponent(largest);
    // Held within int range before the offset is applied.
    e = std::clamp(e, -100000, 100000);
    return "1E" + std::to_string(std::max(e - offset, floor));
}

} // namespace

void COptionsStatementDlg::SetSlowSimulationOptions(const std::string& reltol, const std::string& methodInput,
                                                    const std::string& trtol, const std::string& largestCurrent,
                                                    const std::string& largestVoltage)
{
    StartSetter();
    Apply(RELTOL, reltol, "0.001");
    ApplyMethod(methodInput);
    Apply(TRTOL, trtol, "7");
    // An empty input must stay empty so that Apply unchecks the option; toleranceFor would turn it
    // into "1E-8".
    Apply(ABSTOL, largestCurrent.empty() ? std::string() : toleranceFor(largestCurrent, 8, -12), "1E-12");
    Apply(VNTOL, largestVoltage.empty() ? std::string() : toleranceFor(largestVoltage, 8, -6), "1E-6");
}

} // namespace setup
