/*
 * Describes a junction FET mostly as data: one table of instance rows and one of model rows with
 * their default texts, each closed by a row with a null name. The constructor and UpdateModelKind
 * add what the tables do not hold, namely the element letter, two model tolerances and the pair of
 * type names. Tolerances address model rows by position, so the model table and the constructor
 * have to change together.
 */
#include "browser/parts/jfet.h"

namespace browser {

const PartPropertyEntry Jfet::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "J"},
    {kRowPartNumber, ptype::Text, pmode::Instance, kNone},
    {kRowType, ptype::Text, pmode::InstanceType, kNone},
    {kRowModel, ptype::ModelName, pmode::Instance, kRequired},
    {"", ptype::Text, pmode::Separator, " "},
    {"drain node", ptype::Number, pmode::Node, kNone},
    {"gate node", ptype::Number, pmode::Node, kNone},
    {"source node", ptype::Number, pmode::Node, kNone},
    {"Area", ptype::Number, pmode::Instance, kNone},
    {kRowTemp, ptype::Number, pmode::Instance, kNone},
    {"Off", ptype::Flag, pmode::Instance, "no"},
    {"IC vds,vgs", ptype::Text, pmode::Instance, kNone},
    {"id drain current", ptype::YesNo, pmode::Output, "yes"},
    {"ig gate current", ptype::YesNo, pmode::Output, "yes"},
    {"iss source current", ptype::YesNo, pmode::Output, "yes"},
    {kRowPower, ptype::YesNo, pmode::Output, "yes"},
    {"M multiplicity", ptype::Number, pmode::Instance, kNone},
    {nullptr, 0, 0, nullptr},
};

// Model records keep positions in this table as their keys, so inserting, removing or moving a row
// changes what stored values refer to. Separators count as rows too: TNOM is 14, the second
// heading is 15 and ALPHA is 16.
const PartPropertyEntry Jfet::kModelTable[] = {
    {kRowModelHeading, ptype::Text, pmode::Separator, kRowParamHeading},
    {kRowType, ptype::Number, pmode::ModelKind, "NJF"},
    {"AF", ptype::Number, pmode::ModelParam, "1"},
    {"B", ptype::Number, pmode::ModelParam, "1"},
    {"BETA", ptype::Number, pmode::ModelParam, "1e-4"},
    {"CGD", ptype::Number, pmode::ModelParam, "0"},
    {"CGS", ptype::Number, pmode::ModelParam, "0"},
    {"FC", ptype::Number, pmode::ModelParam, ".5"},
    {"IS", ptype::Number, pmode::ModelParam, "1E-14"},
    {"KF", ptype::Number, pmode::ModelParam, "0"},
    {"LAMBDA", ptype::Number, pmode::ModelParam, "0"},
    {"RD", ptype::Number, pmode::ModelParam, "0"},
    {"RS", ptype::Number, pmode::ModelParam, "0"},
    {"VTO", ptype::Number, pmode::ModelParam, "-2"},
    {"TNOM", ptype::Number, pmode::ModelParam, "27"},
    {"Parker Mesfet ", ptype::Text, pmode::Separator, "Parameters"},
    {"ALPHA", ptype::Number, pmode::ModelParam, "2"},
    {"CMOD", ptype::Number, pmode::ModelParam, "1"},
    {"DELTA", ptype::Number, pmode::ModelParam, "0"},
    {"HFGAMMA", ptype::Number, pmode::ModelParam, "0"},
    {"IBD", ptype::Number, pmode::ModelParam, "0"},
    {"LFGAMMA", ptype::Number, pmode::ModelParam, "0"},
    {"MXI", ptype::Number, pmode::ModelParam, "0"},
    {"N", ptype::Number, pmode::ModelParam, "1"},
    {"P", ptype::Number, pmode::ModelParam, "2"},
    {"PB", ptype::Number, pmode::ModelParam, "1"},
    {"TAU", ptype::Number, pmode::ModelParam, "0"},
    {"TAUD", ptype::Number, pmode::ModelParam, "0"},
    {"VBD", ptype::Number, pmode::ModelParam, "1"},
    {"VST", ptype::Number, pmode::ModelParam, "0.025"},
    {"XC", ptype::Number, pmode::ModelParam, "0"},
    {"XI", ptype::Number, pmode::ModelParam, "1E3"},
    {"Z", ptype::Number, pmode::ModelParam, "2"},
    {kRowUser, ptype::Text, pmode::ModelParam, kNone},
    {nullptr, 0, 0, nullptr},
};

KORVALEN_IMPLEMENT_SERIAL(Jfet, Active, 0)

Jfet::Jfet()
{
    InitElement("JFET", 'J', parttype::Jfet);
    // Rows count from 0 with the heading included: heading 0, type 1, AF 2, B 3, so 4 is BETA.
    SetModelTolerance(4, kNone, "30%");
    // By the same count RS is 12 and 13 is VTO.
    SetModelTolerance(13, kNone, "25%");
}

void Jfet::UpdateModelKind()
{
    // NJF is also the default text of the type row in kModelTable, so a change of spelling has to
    // be made in both places.
    SetKindByVariant("NJF", "PJF");
}

} // namespace browser
