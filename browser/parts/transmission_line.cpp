/*
 * Gives the ideal, lossy and RC transmission lines their property tables, element letters and
 * netlist handling. A row's position in a table is the index its property is stored under, so
 * reading and writing both depend on the tables. One reader serves all three kinds and branches on
 * the element letter, because the ideal line names no model. The ideal line also writes its own
 * netlist text here, picking properties by row number.
 */
#include "browser/parts/transmission_line.h"

#include "browser/parts/controlled_source.h"
#include "browser/parts/spice_text.h"
#include "platform/text.h"

namespace browser {

// GetNetlistText fetches rows 0, 1, 6, 7, 8 and 9 by number, so moving a row here means changing
// those numbers too. The null name ends the table.
const PartPropertyEntry tLine::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "T"},
    {"ZO", ptype::Number, pmode::Instance, kRequired},
    {"pos input node", ptype::Text, pmode::Node, kNone},
    {"neg input node", ptype::Text, pmode::Node, kNone},
    {"pos output node", ptype::Text, pmode::Node, kNone},
    {"neg output node", ptype::Text, pmode::Node, kNone},
    {"TD", ptype::Number, pmode::Instance, kRequired},
    {"F", ptype::Number, pmode::Instance, kNone},
    {"NL", ptype::Number, pmode::Instance, kNone},
    {"IC v1,i1,v2,i2", ptype::Text, pmode::Instance, kNone},
    {nullptr, 0, 0, nullptr},
};

// The model name sits at row 1, ahead of the nodes, while on the element line it follows them;
// ParseInstanceLine stores it through modelNameRow and does not rely on the order here.
const PartPropertyEntry oLossyLine::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "O"},
    {kRowModel, ptype::ModelName, pmode::Instance, kRequired},
    {"", ptype::Text, pmode::Separator, " "},
    {"pos input node", ptype::Text, pmode::Node, kNone},
    {"neg input node", ptype::Text, pmode::Node, kNone},
    {"pos output node", ptype::Text, pmode::Node, kNone},
    {"neg output node", ptype::Text, pmode::Node, kNone},
    {nullptr, 0, 0, nullptr},
};

// Separator rows carry headings and hold no parameter. QUADINTERP is one of them, so its "default"
// is fixed text, while LININTERP and MIXEDINTERP are yes/no parameters.
const PartPropertyEntry oLossyLine::kModelTable[] = {
    {kRowModelHeading, ptype::Text, pmode::Separator, kRowParamHeading},
    {kRowType, ptype::Text, pmode::ModelKind, "LTRA"},
    {"Required", ptype::Text, pmode::Separator, "Parameters "},
    {"R", ptype::Number, pmode::ModelParam, "0"},
    {"L", ptype::Number, pmode::ModelParam, "0"},
    {"G", ptype::Number, pmode::ModelParam, "0"},
    {"C", ptype::Number, pmode::ModelParam, "0"},
    {"LEN", ptype::Number, pmode::ModelParam, kRequired},
    {"Optional", ptype::Text, pmode::Separator, "Parameters "},
    {"ABS", ptype::Number, pmode::ModelParam, "1"},
    {"COMPACTREL (Reltol)", ptype::Number, pmode::ModelParam, kNone},
    {"COMPACTABS (Abstol)", ptype::Number, pmode::ModelParam, kNone},
    {"Interpolation", ptype::Text, pmode::Separator, "Method "},
    {"LININTERP", ptype::YesNo, pmode::ModelParam, "no"},
    {"MIXEDINTERP", ptype::YesNo, pmode::ModelParam, "no"},
    {"QUADINTERP", ptype::Text, pmode::Separator, "default"},
    {"", ptype::Text, pmode::Separator, " "},
    {"NOSTEPLIMIT", ptype::Number, pmode::ModelParam, kNone},
    {"NOCONTROL", ptype::YesNo, pmode::ModelParam, kNone},
    {"REL", ptype::Number, pmode::ModelParam, "1"},
    {"TRUNCDONTCUT", ptype::YesNo, pmode::ModelParam, "no"},
    {"TRUNCNR", ptype::YesNo, pmode::ModelParam, "no"},
    {kRowUser, ptype::Text, pmode::ModelParam, kNone},
    {nullptr, 0, 0, nullptr},
};

const PartPropertyEntry uRCline::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "U"},
    {kRowModel, ptype::ModelName, pmode::Instance, kRequired},
    {"", ptype::Text, pmode::Separator, " "},
    {"input node", ptype::Text, pmode::Node, kNone},
    {"output node", ptype::Text, pmode::Node, kNone},
    {"commont node", ptype::Text, pmode::Node, kNone},
    {"L length", ptype::Number, pmode::Instance, kRequired},
    {"N number of lumps", ptype::Text, pmode::Instance, kNone},
    {nullptr, 0, 0, nullptr},
};

const PartPropertyEntry uRCline::kModelTable[] = {
    {kRowModelHeading, ptype::Text, pmode::Separator, kRowParamHeading},
    {kRowType, ptype::Text, pmode::ModelKind, "URC"},
    {"CPERL", ptype::Number, pmode::Instance, "1p"},
    {"K", ptype::Number, pmode::Instance, "1.5"},
    {"FMAX", ptype::Number, pmode::Instance, "1G"},
    {"ISPERL", ptype::Number, pmode::Instance, "0"},
    {"RPERL", ptype::Number, pmode::Instance, "1k"},
    {"RSPERL", ptype::Number, pmode::Instance, "0"},
    {kRowUser, ptype::Text, pmode::ModelParam, kNone},
    {nullptr, 0, 0, nullptr},
};

KORVALEN_IMPLEMENT_SERIAL(TransmissionLines, Part, 0)
KORVALEN_IMPLEMENT_SERIAL(tLine, TransmissionLines, 0)
KORVALEN_IMPLEMENT_SERIAL(oLossyLine, TransmissionLines, 0)
KORVALEN_IMPLEMENT_SERIAL(uRCline, TransmissionLines, 0)

void TransmissionLines::serialize(platform::Archive& ar)
{
    Part::serialize(ar);
}
void tLine::serialize(platform::Archive& ar)
{
    TransmissionLines::serialize(ar);
}

tLine::tLine()
{
    InitElement("Ideal Transmission Line", 'T', parttype::IdealLine);
}
oLossyLine::oLossyLine()
{
    InitElement("Lossy Tranmission Line", 'O', parttype::LossyLine);
}
uRCline::uRCline()
{
    InitElement("Lumped R-C Transmission line", 'U', parttype::RcLine);
}

const PartPropertyEntry* tLine::GetInstanceTable() const
{
    return kInstanceTable;
}
const PartPropertyEntry* tLine::GetModelTable() const
{
    return kEmptyModelTable;
}

Part::SharedKeyList tLine::ClassKeyList() const
{
    return {&kClass};
}

void tLine::GetNetlistText(std::string& out, int run)
{
    // The run is set in the runIndex member while the text is built, so the old value has to be
    // put back before returning.
    const std::int32_t saved = runIndex;
    runIndex = run;
    std::string text = GetParamText(0, 1, -1);
    text += GetNodesText(run);
    text += GetParamText(1, 0, 0);
    // TD and F are two ways to give the line's length, and TD wins: with TD set, F and NL are left
    // out. NL is written only together with F, since it is a length in wavelengths at that
    // frequency.
    std::string delay = GetParamText(6, 0, 0);
    if (!delay.empty()) {
        text += delay;
    } else {
        std::string frequency = GetParamText(7, 0, 0);
        if (!frequency.empty())
            text += frequency + GetParamText(8, 0, 0);
    }
    text += GetParamText(9, 0, 0);
    text += "\r\n";
    // The fault text is added after wrapping, so it keeps its own line breaks.
    WrapSpiceLine(60, text, 65535);
    text += GetFaultText(run);
    runIndex = saved;
    out = std::move(text);
}

// Reads the designator and nodes, then a model name unless the line is ideal, then name and value
// pairs. Reading ends quietly at the first missing item, and whatever was set before that stays.
void TransmissionLines::ParseInstanceLine(const std::string& statement, int count, std::string&)
{
    const char* cursor = statement.c_str();
    if (!ReadRefDesAndNodes(cursor, count))
        return;
    std::string token;
    const bool ideal = platform::asciiUpper(letter) == 'T';
    if (!ideal) {
        ReadNetlistToken(cursor, token, 1);
        if (token.empty())
            return;
        CModel* models = Models();
        const int index = models ? models->FindModel(token, letter, 0) : -1;
        if (index >= 0) {
            // The old model is released while modelIndex still points at it. Naming the model the
            // part already has skips this block, so its use count is not raised twice.
            if (index != modelIndex) {
                if (Model* old = GetModel(); old && old->useCount > 0)
                    --old->useCount;
                modelIndex = index;
                ++models->at(index)->useCount;
            }
            SetProperty(modelNameRow, token);
        } else {
            modelIndex = -1;
        }
    }
    std::string value;
    for (;;) {
        ReadNetlistToken(cursor, token, 1);
        if (token.empty())
            return;
        ReadNetlistToken(cursor, value, 1);
        if (value.empty())
            return;
        // IC takes four initial values, so up to three more tokens join the first: the tokens IC,
        // 0, 0, 1, 0 give the value "0 0 1 0".
        if (ideal && platform::equalsNoCase(token, "ic"))
            for (int i = 0; i < 3; ++i) {
                std::string more;
                ReadNetlistToken(cursor, more, 1);
                if (more.empty())
                    break;
                value += ' ';
                value += more;
            }
        // A name with no row in the table is passed over together with its value, and reading goes
        // on.
        if (const int row = FindRowNamed(GetInstanceTable(), instanceRowCount, token); row >= 0)
            SetProperty(row, value);
    }
}

} // namespace browser
