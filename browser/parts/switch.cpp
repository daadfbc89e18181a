/*
 * Defines the property tables of two switch parts, one controlled by a voltage and one by a
 * current, and writes the netlist text of the second. Each constructor passes a title, a device
 * letter and a part type to InitSource. Rows are addressed by position, so the current switch's
 * table, its controllingRow and the loop in its GetNetlistText must change together.
 */
#include "browser/parts/switch.h"

#include "browser/parts/spice_text.h"

namespace browser {

const PartPropertyEntry sVswitch::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "S"},
    {kRowModel, ptype::ModelName, pmode::Instance, kRequired},
    {"", ptype::Text, pmode::Separator, " "},
    {"pos switch node", ptype::Text, pmode::Node, kNone},
    {"neg switch node", ptype::Text, pmode::Node, kNone},
    {"pos control node", ptype::Text, pmode::Node, kNone},
    {"neg control node", ptype::Text, pmode::Node, kNone},
    {"ON", ptype::YesNo, pmode::Instance, "no"},
    {"OFF", ptype::YesNo, pmode::Instance, "no"},
    {kRowCurrent, ptype::YesNo, pmode::Output, "yes"},
    {kRowPower, ptype::YesNo, pmode::Output, "yes"},
    {nullptr, 0, 0, nullptr},
};

const PartPropertyEntry sVswitch::kModelTable[] = {
    {kRowModelHeading, ptype::Text, pmode::Separator, kRowParamHeading},
    {kRowType, ptype::Text, pmode::ModelKind, "SW"},
    {"VT threshold", ptype::Number, pmode::ModelParam, "0"},
    {"VH hysteresis", ptype::Number, pmode::ModelParam, "0"},
    {"RON", ptype::Number, pmode::ModelParam, "1.0"},
    {"ROFF", ptype::Number, pmode::ModelParam, "1/gmin"},
    {kRowUser, ptype::Text, pmode::ModelParam, kNone},
    {nullptr, 0, 0, nullptr},
};

// Counting from 0, the controlling source is row 5 and ON is row 6; inserting a row above them
// shifts both numbers used below.
const PartPropertyEntry wIswitch::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "W"},
    {kRowModel, ptype::ModelName, pmode::Instance, kRequired},
    {"", ptype::Text, pmode::Separator, " "},
    {"pos switch node", ptype::Text, pmode::Node, kNone},
    {"neg switch node", ptype::Text, pmode::Node, kNone},
    {"Vsource for cont. current", ptype::Text, pmode::Instance, kNone},
    {"ON", ptype::YesNo, pmode::Instance, "no"},
    {"OFF", ptype::YesNo, pmode::Instance, "no"},
    {kRowCurrent, ptype::YesNo, pmode::Output, "yes"},
    {kRowPower, ptype::YesNo, pmode::Output, "yes"},
    {nullptr, 0, 0, nullptr},
};

// Unlike the voltage switch, ROFF has no default text here; 1/gmin appears only in the row's
// label.
const PartPropertyEntry wIswitch::kModelTable[] = {
    {kRowModelHeading, ptype::Text, pmode::Separator, kRowParamHeading},
    {kRowType, ptype::Text, pmode::ModelKind, "CSW"},
    {"IT threshold", ptype::Number, pmode::ModelParam, "0"},
    {"IH hysteresis", ptype::Number, pmode::ModelParam, "0"},
    {"RON", ptype::Number, pmode::ModelParam, "1.0"},
    {"ROFF (1/gmin)", ptype::Number, pmode::ModelParam, kNone},
    {kRowUser, ptype::Text, pmode::ModelParam, kNone},
    {nullptr, 0, 0, nullptr},
};

KORVALEN_IMPLEMENT_SERIAL(sVswitch, controlledSource, 0)
KORVALEN_IMPLEMENT_SERIAL(wIswitch, controlledSource, 0)

sVswitch::sVswitch()
{
    InitSource("Voltage Controlled Switch", 'S', parttype::VoltageSwitch);
}

wIswitch::wIswitch()
{
    InitSource("Current Controlled Switch", 'W', parttype::CurrentSwitch);
    // Index of "Vsource for cont. current" in kInstanceTable.
    controllingRow = 5;
}

namespace {

// A text built with a leading blank that holds no value.
bool SwitchMissingAfterBlank(const std::string& text)
{
    if (text.empty())
        return true;
    // Skips the leading blank; the empty test above keeps substr(1) in range. " " leaves an empty
    // rest and counts as missing.
    std::string_view rest = std::string_view(text).substr(1);
    return text == kNone || rest.empty() || rest == kNone || rest == kUnknown;
}

} // namespace

void wIswitch::GetNetlistText(std::string& out, int run)
{
    // The member holds this run while the text is built and is put back before returning.
    const std::int32_t saved = runIndex;
    runIndex = run;
    std::string text = GetParamText(0, 1, -1);
    text += GetNodesText(run);
    // The SPICE W line wants the controlling source before the model name, though the table lists
    // the model first, so these two are written out of table order.
    for (int row : {controllingRow, modelNameRow}) {
        std::string t = GetParamText(row, 1, 0);
        text += SwitchMissingAfterBlank(t) ? std::string(" ???") : t;
    }
    for (int i = 6; i < instanceRowCount; ++i) {
        const PartPropertyEntry& row = InstanceRow(i);
        std::string t = GetParamText(i, 0, 0);
        if (row.defaultText && std::string_view(row.defaultText) == kRequired && SwitchMissingAfterBlank(t))
            text += " ???";
        else
            text += t;
    }
    text += "\r\n";
    // Wrapping comes before the fault, model and save text is appended, so it touches the device
    // line alone.
    WrapSpiceLine(60, text, 65535);
    text += GetFaultText(run);
    // Model text or tolerance lines are added only while the tolerance page is the active one.
    if (activePage && tolerancePage && activePage == tolerancePage)
        text += tolerancePage->IncludeModelText() ? GetModelText() : GetToleranceLines();
    text += GetSaveText();
    runIndex = saved;
    out = std::move(text);
}

} // namespace browser
