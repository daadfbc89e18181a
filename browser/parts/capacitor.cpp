/*
 * Describes the capacitor by its instance and model tables and writes its netlist line in an order
 * of its own. The writer first finds out whether a model is given, since that decides both where
 * the model name goes and whether a missing value is an error. Everything after value and model is
 * left to the shared helpers.
 */
#include "browser/parts/capacitor.h"

namespace browser {

// Value has to stay row 1, because the constructor sets the tolerance by that number. Its
// kRequired default is what lets the netlist writer flag a missing value.
const PartPropertyEntry Capacitor::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "C"},
    {kRowValue, ptype::Number, pmode::Instance, kRequired},
    {kRowPartNumber, ptype::Text, pmode::Instance, kNone},
    {kRowType, ptype::Text, pmode::InstanceType, kNone},
    {kRowPositiveNode, ptype::Text, pmode::Node, kNone},
    {kRowNegativeNode, ptype::Text, pmode::Node, kNone},
    {kRowModel, ptype::ModelName, pmode::Instance, kNone},
    {"", ptype::Text, pmode::Separator, " "},
    {kRowL, ptype::Number, pmode::Instance, kNone},
    {kRowW, ptype::Number, pmode::Instance, kNone},
    {kRowCurrent, ptype::YesNo, pmode::Output, "yes"},
    {kRowPower, ptype::YesNo, pmode::Output, "yes"},
    {"IC", ptype::Number, pmode::Instance, kNone},
    {"M multiplicity", ptype::Number, pmode::Instance, kNone},
    {nullptr, 0, 0, nullptr},
};

const PartPropertyEntry Capacitor::kModelTable[] = {
    {kRowModelHeading, ptype::Text, pmode::Separator, kRowParamHeading},
    {kRowType, ptype::Text, pmode::ModelKind, "C"},
    {"CJ", ptype::Number, pmode::Instance, kNone},
    {"CJSW", ptype::Number, pmode::Instance, kNone},
    {"DEFW", ptype::Number, pmode::Instance, kNone},
    {"NARROW", ptype::Number, pmode::Instance, kNone},
    {kRowUser, ptype::Text, pmode::ModelParam, kNone},
    {nullptr, 0, 0, nullptr},
};

KORVALEN_IMPLEMENT_SERIAL(Capacitor, Passive, 0)

Capacitor::Capacitor()
{
    InitElement("Capacitor", 'C', parttype::Capacitor);
    SetTolerance(1, kNone, "5%");
    // A virtual call in a constructor never reaches an override in a class derived from this one.
    InitFailureModes();
}

} // namespace browser

namespace browser {

// Like the base writer, except that a capacitor with a model keeps its value:
// the model name comes first and the value, when given, follows it (the form
// "C1 1 2 CMOD 10p" that simulators read as a capacitor of that model and
// value); without a value the model's geometry gives the capacitance. The
// stored value is never changed.
void Capacitor::GetNetlistText(std::string& out, int run)
{
    // The run index is switched for the time of writing, as the helpers read member state, and put
    // back before returning.
    const std::int32_t savedRun = runIndex;
    runIndex = run;
    std::string probe = GetParamText(modelNameRow, 1, 0);
    // The texts carry one leading character before the value, hence substr(1). The empty test must
    // come first, since substr(1) on an empty view throws.
    const bool modelGiven =
        !(probe.empty() || probe == "-" || probe == " -" || std::string_view(probe).substr(1) == kUnknown ||
          std::string_view(probe).substr(1).empty());
    std::string text = GetParamText(0, 1, -1);
    text += GetNodesText(run);
    if (modelNameRow < instanceRowCount) {
        if (modelGiven)
            WriteValueAndModel(text, false);
        // Starts at 1 because row 0, the reference designator, is already written.
        for (int i = 1; i < instanceRowCount; ++i) {
            const PartPropertyEntry& row = InstanceRow(i);
            if (!row.name || std::string_view(row.name) != kRowValue)
                continue;
            std::string t = GetParamText(i, 0, 0);
            const bool missing = t.empty() || std::string_view(t).substr(1).empty() ||
                                 std::string_view(t).substr(1) == kNone || std::string_view(t).substr(1) == kUnknown;
            if (!missing) {
                text += t;
            } else if (!modelGiven && row.defaultText && std::string_view(row.defaultText) == kRequired) {
                text += " ???";
                if (labelPage && activePage == labelPage)
                    labelPage->SetCellValue(kRequired, 1);
            }
        }
        if (!modelGiven)
            WriteValueAndModel(text, false);
    }
    WriteOtherRows(text, modelNameRow < instanceRowCount);
    FinishNetlistText(text, run);
    runIndex = savedRun;
    out = std::move(text);
}

} // namespace browser
