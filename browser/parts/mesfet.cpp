/*
 * Describes a MESFET by an instance table and a model table, with a constructor that sets the
 * element letter and two model tolerances and an override that names the two model types. The
 * tolerances refer to model rows by position, so the row order of the model table is part of the
 * contract.
 */
#include "browser/parts/mesfet.h"

namespace browser {

const PartPropertyEntry zMesFet::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "Z"},
    {kRowPartNumber, ptype::Text, pmode::Instance, kNone},
    {kRowType, ptype::Text, pmode::InstanceType, kNone},
    {kRowModel, ptype::ModelName, pmode::Instance, kRequired},
    {"", ptype::Text, pmode::Separator, " "},
    {"drain node", ptype::Number, pmode::Node, kNone},
    {"gate node", ptype::Number, pmode::Node, kNone},
    {"source node", ptype::Number, pmode::Node, kNone},
    {"IC vds,vgs", ptype::Text, pmode::Instance, kNone},
    {"iss source current", ptype::YesNo, pmode::Output, "yes"},
    {kRowPower, ptype::YesNo, pmode::Output, "yes"},
    {"M multiplicity", ptype::Number, pmode::Instance, kNone},
    {nullptr, 0, 0, nullptr},
};

const PartPropertyEntry zMesFet::kModelTable[] = {
    {kRowModelHeading, ptype::Text, pmode::Separator, kRowParamHeading},
    {kRowType, ptype::Text, pmode::ModelKind, "NMF"},
    {"AF", ptype::Number, pmode::ModelParam, "1"},
    {"ALPHA", ptype::Number, pmode::ModelParam, "2"},
    {"B", ptype::Number, pmode::ModelParam, "0.3"},
    {"BETA", ptype::Number, pmode::ModelParam, "1E-4"},
    {"CGD", ptype::Number, pmode::ModelParam, "0"},
    {"CGS", ptype::Number, pmode::ModelParam, "0"},
    {"FC", ptype::Number, pmode::ModelParam, "0.5"},
    {"IS", ptype::Number, pmode::ModelParam, "1E-14"},
    {"KF", ptype::Number, pmode::ModelParam, "0"},
    {"LAMBDA", ptype::Number, pmode::ModelParam, "0"},
    {"PB", ptype::Number, pmode::ModelParam, "1"},
    {"RD", ptype::Number, pmode::ModelParam, "0"},
    {"RS", ptype::Number, pmode::ModelParam, "0"},
    {"VTO", ptype::Number, pmode::ModelParam, "-2"},
    {kRowUser, ptype::Text, pmode::ModelParam, kNone},
    {nullptr, 0, 0, nullptr},
};

KORVALEN_IMPLEMENT_SERIAL(zMesFet, Active, 0)

zMesFet::zMesFet()
{
    InitElement("MESFET", 'Z', parttype::Mesfet);
    // The heading is row 0 and the type row 1, then AF 2, ALPHA 3 and B 4, so 5 is BETA. The JFET
    // table has BETA at 4, so these numbers cannot be shared between the two parts.
    SetModelTolerance(5, kNone, "35%");
    // Row 15 is VTO, the last parameter before the user row.
    SetModelTolerance(15, kNone, "20%");
}

void zMesFet::UpdateModelKind()
{
    // NMF has to stay the same text as the default of the type row in kModelTable.
    SetKindByVariant("NMF", "PMF");
}

} // namespace browser
