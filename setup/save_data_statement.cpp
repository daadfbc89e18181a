/*
 * Builds the save directive and the CSDF line from four flags and stores those flags in two
 * separate archive blocks. In the alternate view only the CSDF flag counts, for the text as well
 * as for the enabled state. The radio state is neither stored nor copied here.
 */
#include "setup/save_data_statement.h"

#include "platform/archive.h"

namespace setup {

CSaveDataDlg::CSaveDataDlg()
    : CControlStatement(kResource, "Syntax:\t[*#save all | allcur | allpow] | [.probe/csdf]", "Save simulation data")
{
    SetEnabled(true);
}

bool CSaveDataDlg::TestEmpty() const
{
    return !nodeVoltages && !currents && !power && !csdf;
}

std::string CSaveDataDlg::GetStatementText()
{
    // The other three flags keep their values in this view but add no text.
    if (AlternateView())
        return csdf ? ".probe/csdf" : "";
    std::string text;
    if (nodeVoltages || currents || power) {
        text = "*#save ";
        if (nodeVoltages)
            text += "all";
        if (currents)
            text += " allcur";
        if (power)
            text += " allpow";
    }
    if (csdf) {
        if (!text.empty())
            text += "\r\n";
        text += ".probe/csdf";
    }
    return text;
}

std::string CSaveDataDlg::GetSyntaxLine() const
{
    return AlternateView() ? "Syntax:\t.probe/csdf" : CControlStatement::GetSyntaxLine();
}

// With node voltages set and csdf 0, TestEmpty is false although the alternate view has no text;
// answering false here keeps BuildStatementText from adding a blank line.
bool CSaveDataDlg::GetEnabled() const
{
    return AlternateView() ? csdf != 0 : CControlStatement::GetEnabled();
}

void CSaveDataDlg::Serialize(platform::Archive& ar)
{
    std::int32_t version = 1;
    XferWord(ar, version);
    if (version != 1)
        FailRecordVersion("Save Data", static_cast<std::uint32_t>(version));
    XferWord(ar, EnabledWord());
    XferWord(ar, nodeVoltages);
    XferWord(ar, currents);
    XferWord(ar, power);
}

void CSaveDataDlg::SerializeExtension(platform::Archive& ar)
{
    std::int32_t subVersion = 0;
    XferWord(ar, subVersion);
    // With another sub-version the flag is not read and keeps its present value.
    if (subVersion == 0)
        XferWord(ar, csdf);
}

EditOutcome CSaveDataDlg::FinishAccept()
{
    SetEnabled(true);
    return EditOutcome::Accept();
}

bool CSaveDataDlg::CopyFrom(const CSaveDataDlg& other)
{
    SetEnabled(other.Enabled() != 0);
    nodeVoltages = other.nodeVoltages;
    currents = other.currents;
    power = other.power;
    csdf = other.csdf;
    return true;
}

} // namespace setup
