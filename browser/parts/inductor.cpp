/*
 * Describes an inductor through a table of instance rows, an empty model table and a constructor
 * that passes its name, letter, default tolerance and failure modes to the inherited setup calls.
 */
#include "browser/parts/inductor.h"

namespace browser {

const PartPropertyEntry Inductor::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "L"},
    {kRowValue, ptype::Number, pmode::Instance, kRequired},
    {kRowPartNumber, ptype::Text, pmode::Instance, kNone},
    {kRowType, ptype::Text, pmode::InstanceType, kNone},
    {kRowPositiveNode, ptype::Text, pmode::Node, kNone},
    {kRowNegativeNode, ptype::Text, pmode::Node, kNone},
    {"IC", ptype::Number, pmode::Instance, kNone},
    {kRowCurrent, ptype::YesNo, pmode::Output, "yes"},
    {kRowPower, ptype::YesNo, pmode::Output, "yes"},
    {"M multiplicity", ptype::Number, pmode::Instance, kNone},
    {nullptr, 0, 0, nullptr},
};

const PartPropertyEntry Inductor::kModelTable[] = {
    {nullptr, 0, 0, nullptr},
};

KORVALEN_IMPLEMENT_SERIAL(Inductor, Passive, 0)

Inductor::Inductor()
{
    InitElement("Inductor", 'L', parttype::Inductor);
    // The 1 is a position in kInstanceTable counted from 0, which is the value row; a row inserted
    // before it would give the 5% to another property.
    SetTolerance(1, kNone, "5%");
    InitFailureModes();
}

} // namespace browser
