/*
 * Describes the coupling between two inductors and converts it to and from a netlist line. The row
 * order of the instance table is also the order of the fields on that line, so writing and parsing
 * both depend on it. There are no model rows.
 */
#include "browser/parts/mutual.h"

namespace browser {

const PartPropertyEntry Mutual::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "K"},
    {"Inductor 1", ptype::Number, pmode::Instance, kRequired},
    {"Inductor 2", ptype::Number, pmode::Instance, kRequired},
    {"Coupling coeffiecient", ptype::Number, pmode::Instance, kRequired},
    {nullptr, 0, 0, nullptr},
};

const PartPropertyEntry Mutual::kModelTable[] = {
    {nullptr, 0, 0, nullptr},
};

KORVALEN_IMPLEMENT_SERIAL(Mutual, Passive, 0)

Mutual::Mutual()
{
    letter = 'K';
    InitPart("Mutual Inductance");
    partTypeCode = parttype::MutualInductance;
    InitFailureModes();
}

} // namespace browser

#include "browser/parts/spice_text.h"

namespace browser {

void Mutual::GetNetlistText(std::string& out, int)
{
    std::string text;
    for (int i = 0; i < instanceRowCount; ++i) {
        std::string t = GetParamText(i, 1, -1);
        // A missing inductor or coefficient shows as "???", as every
        // required value does.
        if (i > 0 && IsUnsetValue(t))
            t = kRequired;
        text += t;
        text += ' ';
    }
    text += "\r\n";
    out = std::move(text);
}

void Mutual::ParseInstanceLine(const std::string& statement, int, std::string&)
{
    const char* cursor = statement.c_str();
    std::string token;
    // Steps over the element name, which is not stored here.
    ReadNetlistToken(cursor, token, 1);
    // Rows 1 to 3 follow the table: "K1 L1 L2 0.99" puts L1 and L2 in the inductor rows and 0.99
    // in the coefficient row.
    for (int row = 1; row <= 3; ++row) {
        ReadNetlistToken(cursor, token, 1);
        SetProperty(row, token);
    }
}

} // namespace browser
