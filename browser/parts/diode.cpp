/*
 * Describes the diode to the general part code through two property tables, and sets up its
 * default tolerance and failure modes. The constructor and the failure list refer to entries by
 * number, so they depend on the order in which things are listed.
 */
#include "browser/parts/diode.h"

namespace browser {

// The anode comes before the cathode because a SPICE D line lists its nodes in that order. The
// separator row has an empty name, while a null name marks the end of the table.
const PartPropertyEntry Diode::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "D"},
    {kRowPartNumber, ptype::Text, pmode::Instance, kNone},
    {kRowType, ptype::Text, pmode::InstanceType, kNone},
    {kRowModel, ptype::ModelName, pmode::Instance, kRequired},
    {"", ptype::Text, pmode::Separator, " "},
    {"anode node", ptype::Text, pmode::Node, kNone},
    {"cathode node", ptype::Text, pmode::Node, kNone},
    {"Area", ptype::Number, pmode::Instance, kNone},
    {kRowTemp, ptype::Number, pmode::Instance, kNone},
    {"Off", ptype::YesNo, pmode::Instance, "no"},
    {"IC", ptype::Text, pmode::Instance, kNone},
    {"id drain current", ptype::YesNo, pmode::Output, "yes"},
    {kRowPower, ptype::YesNo, pmode::Output, "yes"},
    {"M multiplicity", ptype::Number, pmode::Instance, kNone},
    {nullptr, 0, 0, nullptr},
};

// Defaults are kept as text, which allows entries such as "inf". The M here is the junction
// grading coefficient and has nothing to do with the instance row "M multiplicity".
const PartPropertyEntry Diode::kModelTable[] = {
    {kRowModelHeading, ptype::Text, pmode::Separator, kRowParamHeading},
    {kRowType, ptype::Text, pmode::ModelKind, "D"},
    {"AF", ptype::Number, pmode::ModelParam, "1"},
    {"BV", ptype::Number, pmode::ModelParam, "inf"},
    {"CJO", ptype::Number, pmode::ModelParam, "0"},
    {"EG", ptype::Number, pmode::ModelParam, "1.11"},
    {"FC", ptype::Number, pmode::ModelParam, ".5"},
    {"IBV", ptype::Number, pmode::ModelParam, "-"},
    {"IS", ptype::Number, pmode::ModelParam, "1.0e-14"},
    {"KF", ptype::Number, pmode::ModelParam, "0"},
    {"M", ptype::Number, pmode::ModelParam, ".5"},
    {"N", ptype::Number, pmode::ModelParam, "1"},
    {"RS", ptype::Number, pmode::ModelParam, "0"},
    {"TNOM", ptype::Number, pmode::ModelParam, "27"},
    {"TT", ptype::Number, pmode::ModelParam, "0"},
    {"VJ", ptype::Number, pmode::ModelParam, "1"},
    {"XTI", ptype::Number, pmode::ModelParam, "3"},
    {kRowUser, ptype::Text, pmode::ModelParam, kNone},
    {"IBVL", ptype::Number, pmode::ModelParam, "0"},
    {"IKF", ptype::Number, pmode::ModelParam, "inf"},
    {"ISR", ptype::Number, pmode::ModelParam, "0"},
    {"NBV", ptype::Number, pmode::ModelParam, "1"},
    {"NBVL", ptype::Number, pmode::ModelParam, "1"},
    {"NR", ptype::Number, pmode::ModelParam, "2"},
    {"TBV1", ptype::Number, pmode::ModelParam, "0"},
    {"TBV2", ptype::Number, pmode::ModelParam, "0"},
    {"TRS1", ptype::Number, pmode::ModelParam, "0"},
    {"TRS2", ptype::Number, pmode::ModelParam, "0"},
    {nullptr, 0, 0, nullptr},
};

// Active is named as the base here, not the TablePart template that stands between the two.
KORVALEN_IMPLEMENT_SERIAL(Diode, Active, 0)

Diode::Diode()
{
    InitElement("Diode", 'D', parttype::Diode);
    // Counting from 0 at the heading, row 8 of kModelTable is IS, the saturation current. A row
    // inserted above it would move the 35% to another parameter.
    SetModelTolerance(8, kNone, "35%");
}

void Diode::InitFailureModes()
{
    // The list is static, so it is built on the first call and shared by all diodes. Short lists
    // entries 1 and 2, Open only entry 1.
    static const DefaultFailureMode modes[] = {
        {"Short", fkind::Short, {1, 2, 0}},
        {"Open", fkind::Open, {1, 0, 0}},
    };
    BuildDefaultFailureModes(*this, modes, std::size(modes));
}

} // namespace browser
