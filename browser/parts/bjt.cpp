/*
 * Describes the bipolar transistor by two static tables, one for the element line and one for the
 * model parameters, and adds default tolerances and failure modes. The constructor and the failure
 * modes refer to table rows and pins by position, so the order of the rows is part of the
 * contract. The N or P model type comes from the symbol variant through the shared Active code.
 */
#include "browser/parts/bjt.h"

namespace browser {

// The order of the node rows fixes the pin numbers used in InitFailureModes: collector 1, base 2,
// emitter 3, substrate 4. Only the substrate is an optional node. The row with a null name ends
// the table.
const PartPropertyEntry qBJT::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "Q"},
    {kRowPartNumber, ptype::Text, pmode::Instance, kNone},
    {kRowType, ptype::Text, pmode::InstanceType, kNone},
    {kRowModel, ptype::ModelName, pmode::Instance, kRequired},
    {"", ptype::Text, pmode::Separator, " "},
    {"col node", ptype::Number, pmode::Node, kNone},
    {"base node", ptype::Number, pmode::Node, kNone},
    {"emitter node", ptype::Number, pmode::Node, kNone},
    {"subs node", ptype::Text, pmode::OptionalNode, kNone},
    {"Area", ptype::Number, pmode::Instance, kNone},
    {kRowTemp, ptype::Number, pmode::Instance, kNone},
    {"Off", ptype::Flag, pmode::Instance, "no"},
    {"IC vbe,vce", ptype::Text, pmode::Instance, kNone},
    {"icc collector current", ptype::YesNo, pmode::Output, "yes"},
    {"ib base current", ptype::YesNo, pmode::Output, "yes"},
    {"ie emitter current", ptype::YesNo, pmode::Output, "yes"},
    {"cs substrate current", ptype::YesNo, pmode::Output, "yes"},
    {kRowPower, ptype::YesNo, pmode::Output, "yes"},
    {"M multiplicity", ptype::Number, pmode::Instance, kNone},
    {nullptr, 0, 0, nullptr},
};

// Rows count from 0 with the heading as row 0, and the constructor uses these numbers. Some
// defaults are not numbers: "inf" stands for no limit, and RBM defaults to the name of another
// parameter, RB.
const PartPropertyEntry qBJT::kModelTable[] = {
    {kRowModelHeading, ptype::Text, pmode::Separator, kRowParamHeading},
    {kRowType, ptype::Text, pmode::ModelKind, "NPN"},
    {"AF", ptype::Number, pmode::ModelParam, "1"},
    {"BF", ptype::Number, pmode::ModelParam, "100"},
    {"BR", ptype::Number, pmode::ModelParam, "1"},
    {"CJC", ptype::Number, pmode::ModelParam, "0"},
    {"CJE", ptype::Number, pmode::ModelParam, "0"},
    {"CJS", ptype::Number, pmode::ModelParam, "0"},
    {"EG", ptype::Number, pmode::ModelParam, "1.11"},
    {"FC", ptype::Number, pmode::ModelParam, "0.5"},
    {"IKF", ptype::Number, pmode::ModelParam, "inf"},
    {"IKR", ptype::Number, pmode::ModelParam, "inf"},
    {"IRB", ptype::Number, pmode::ModelParam, "inf"},
    {"IS", ptype::Number, pmode::ModelParam, "1e-16"},
    {"ISC", ptype::Number, pmode::ModelParam, "0"},
    {"ISE", ptype::Number, pmode::ModelParam, "0"},
    {"ITF", ptype::Number, pmode::ModelParam, "0"},
    {"KF", ptype::Number, pmode::ModelParam, "0"},
    {"MJC", ptype::Number, pmode::ModelParam, ".33"},
    {"MJE", ptype::Number, pmode::ModelParam, ".33"},
    {"MJS", ptype::Number, pmode::ModelParam, "0"},
    {"NC", ptype::Number, pmode::ModelParam, "2"},
    {"NE", ptype::Number, pmode::ModelParam, "1.5"},
    {"NF", ptype::Number, pmode::ModelParam, "1"},
    {"NR", ptype::Number, pmode::ModelParam, "1"},
    {"PTF", ptype::Number, pmode::ModelParam, "0"},
    {"RB", ptype::Number, pmode::ModelParam, "0"},
    {"RBM", ptype::Number, pmode::ModelParam, "RB"},
    {"RC", ptype::Number, pmode::ModelParam, "0"},
    {"RE", ptype::Number, pmode::ModelParam, "0"},
    {"TF", ptype::Number, pmode::ModelParam, "0"},
    {"TNOM", ptype::Number, pmode::ModelParam, "27"},
    {"TR", ptype::Number, pmode::ModelParam, "0"},
    {"VAF", ptype::Number, pmode::ModelParam, "inf"},
    {"VAR", ptype::Number, pmode::ModelParam, "inf"},
    {"VJC", ptype::Number, pmode::ModelParam, ".75"},
    {"VJE", ptype::Number, pmode::ModelParam, ".75"},
    {"VJS", ptype::Number, pmode::ModelParam, ".75"},
    {"VTF", ptype::Number, pmode::ModelParam, "inf"},
    {"XCJC", ptype::Number, pmode::ModelParam, "1"},
    {"XTB", ptype::Number, pmode::ModelParam, "0"},
    {"XTF", ptype::Number, pmode::ModelParam, "0"},
    {"XTI", ptype::Number, pmode::ModelParam, "3"},
    {kRowUser, ptype::Text, pmode::ModelParam, kNone},
    {"NK", ptype::Number, pmode::ModelParam, "0.5"},
    {nullptr, 0, 0, nullptr},
};

KORVALEN_IMPLEMENT_SERIAL(qBJT, Active, 0)

qBJT::qBJT()
{
    InitElement("BJT", 'Q', parttype::Bjt);
    // Row 3 of kModelTable is BF and row 13 is IS (heading 0, type 1, AF 2, BF 3). A row inserted
    // above either of them moves the tolerance to another parameter unless the number is changed
    // too.
    SetModelTolerance(3, kNone, "35%");
    SetModelTolerance(13, kNone, "20%");
}

void qBJT::UpdateModelKind()
{
    // Variant 1 gives NPN and variant 2 gives PNP.
    SetKindByVariant("NPN", "PNP");
}

// Each entry lists its pins up to the first 0, so "openC" with {1, 0, 0} affects the collector
// alone while "shortCE" joins pins 1 and 3. No mode touches the substrate pin.
void qBJT::InitFailureModes()
{
    // Collector pin 1, base pin 2, emitter pin 3; "openBE" opens both leads.
    static const DefaultFailureMode modes[] = {
        {"shortBE", fkind::Short, {2, 3, 0}},
        {"openBE", fkind::Open, {2, 3, 0}},
        {"shortCE", fkind::Short, {1, 3, 0}},
        {"openC", fkind::Open, {1, 0, 0}},
    };
    // The count is taken from the array, so a mode added above is included without another change.
    BuildDefaultFailureModes(*this, modes, std::size(modes));
}

} // namespace browser
