/*
 * Supplies the resistor's data: the rows of its instance and model tables, with their default
 * texts, and a constructor that names the element and sets its tolerance and failure modes. It
 * adds no behaviour of its own beyond that.
 */
#include "browser/parts/resistor.h"

namespace browser {

// The closing row has a null name, while the separator row has an empty one, so the two must not
// be confused when the table is walked.
const PartPropertyEntry Resistor::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "R"},
    {kRowValue, ptype::Number, pmode::Instance, kRequired},
    {kRowPartNumber, ptype::Text, pmode::Instance, kNone},
    {kRowType, ptype::Text, pmode::InstanceType, kNone},
    {kRowPositiveNode, ptype::Text, pmode::Node, kNone},
    {kRowNegativeNode, ptype::Text, pmode::Node, kNone},
    {kRowModel, ptype::ModelName, pmode::Instance, kNone},
    {"", ptype::Text, pmode::Separator, " "},
    {kRowTemp, ptype::Number, pmode::Instance, kNone},
    {kRowL, ptype::Number, pmode::Instance, kNone},
    {kRowW, ptype::Number, pmode::Instance, kNone},
    {kRowCurrent, ptype::YesNo, pmode::Output, "yes"},
    {kRowPower, ptype::YesNo, pmode::Output, "yes"},
    {"M multiplicity", ptype::Number, pmode::Instance, kNone},
    {nullptr, 0, 0, nullptr},
};

// Defaults are texts, so a number may carry a scale letter, as "10U" does.
const PartPropertyEntry Resistor::kModelTable[] = {
    {kRowModelHeading, ptype::Text, pmode::Separator, kRowParamHeading},
    {kRowType, ptype::Text, pmode::ModelKind, "R"},
    {"TC1", ptype::Number, pmode::ModelParam, "0"},
    {"TC2", ptype::Number, pmode::ModelParam, "0"},
    {"RSH", ptype::Number, pmode::ModelParam, kNone},
    {"DEFW", ptype::Number, pmode::ModelParam, "10U"},
    {"NARROW", ptype::Number, pmode::ModelParam, "0"},
    {kRowTnom, ptype::Number, pmode::ModelParam, "27"},
    {kRowUser, ptype::Text, pmode::ModelParam, kNone},
    {nullptr, 0, 0, nullptr},
};

KORVALEN_IMPLEMENT_SERIAL(Resistor, Passive, 0)

Resistor::Resistor()
{
    InitElement("Resistor", 'R', parttype::Resistor);
    SetTolerance(1, kNone, "2%");
    InitFailureModes();
}

} // namespace browser
