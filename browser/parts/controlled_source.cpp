/*
 * Writes and reads the SPICE element lines of the linear dependent sources and their two-input
 * multiplier forms, and defines the property tables that those lines draw on. Each concrete
 * constructor hands its letter and type code to InitSource, and the letter then steers both
 * directions, since the base writer and ParseInstanceLine branch on it. The two multiplier classes
 * replace the writer with WritePoly2 but keep the base reader, which also serves the switch
 * letters S and W. Property rows are addressed by index throughout, so a table and the row numbers
 * used in the code have to change together.
 */
#include "browser/parts/controlled_source.h"

#include "browser/parts/spice_text.h"
#include "platform/text.h"

#include <algorithm>

namespace browser {

// The single row with a null name is the end mark, so the table has no entries. A const array at
// namespace scope has internal linkage by default; the extern declaration in the header gives this
// one external linkage.
const PartPropertyEntry kEmptyModelTable[] = {
    {nullptr, 0, 0, nullptr},
};

KORVALEN_IMPLEMENT_SERIAL(controlledSource, Part, 0)

void controlledSource::serialize(platform::Archive& ar)
{
    // controllingRow is not written: F and H get it from InitSource in their constructors, so an
    // object being loaded already has it.
    Part::serialize(ar);
}

void controlledSource::InitSource(const char* displayName, char elementLetter, std::int32_t typeCode)
{
    InitElement(displayName, elementLetter, typeCode);
    // F and H are driven by the current through a named voltage source. Row 4 is "Controlling
    // Vsource" in their instance table, after the designator, the value and the two output nodes;
    // a row added before it would shift this number. Other letters leave controllingRow untouched.
    if (elementLetter == 'F' || elementLetter == 'H')
        controllingRow = 4;
}

// Puts the line together as designator, nodes, controlling source (F and H only) and value, for
// example "F1 3 0 Vsense 5".
void controlledSource::GetNetlistText(std::string& out, int run)
{
    // A voltage-controlled switch has a model name and an on/off state in place of a single value,
    // so the linear form below does not fit it.
    if (letter == 'S') {
        Part::GetNetlistText(out, run);
        return;
    }
    // GetParamText takes no run argument, so the member is switched to the requested run and put
    // back at the end. A return added in between would leave the part on that run.
    const std::int32_t saved = runIndex;
    runIndex = run;
    std::string text = GetParamText(0, 1, -1);
    text += GetNodesText(run);
    if (letter == 'F' || letter == 'H')
        text += GetParamText(controllingRow, 1, 0);
    text += GetParamText(1, 0, 0);
    FinishNetlistText(text, run);
    runIndex = saved;
    out = std::move(text);
}

// Builds the ordinary designator and node text first, then splits it to insert the polynomial
// keyword. With designator E1, nodes 3 0 1 0 2 0 and value 5 the line becomes "E1 3 0 poly(2) 1 0
// 2 0 0 0 0 0 5".
void controlledSource::WritePoly2(std::string& out, int run)
{
    const std::int32_t saved = runIndex;
    runIndex = run;
    std::string text = GetParamText(0, 1, -1);
    text += GetNodesText(run);
    std::size_t head = text.size();
    int blanks = 0;
    // With single blanks between the tokens, the first blank follows the designator, the second
    // the first output node and the third the second output node, so head lands on the first input
    // node. If there is no third blank, head stays at the end of the text and the keyword is
    // appended there.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == ' ' && ++blanks == 3) {
            head = i + 1;
            break;
        }
    // SPICE orders the coefficients of a two-input polynomial as constant, V1, V2, V1 squared,
    // V1*V2. The four zeros cancel the first four terms, which makes the value the factor of the
    // product: a value of 5 gives 5*V1*V2.
    std::string line = text.substr(0, head) + "poly(2) " + text.substr(head) + " 0 0 0 0" + GetParamText(1, 0, 0);
    // No save requests: the multiplier forms have no output rows.
    line += "\r\n";
    // Wrapping happens before the fault, model and tolerance texts are added, so this call sees
    // the element line alone.
    WrapSpiceLine(60, line, 65535);
    line += GetFaultText(run);
    // Model text or tolerance lines follow only while the tolerance page is the active page; the
    // page itself decides which of the two is written.
    if (activePage && tolerancePage && activePage == tolerancePage)
        line += tolerancePage->IncludeModelText() ? GetModelText() : GetToleranceLines();
    runIndex = saved;
    out = std::move(line);
}

// Reads the designator and nodes, then the rest of the line token by token as the letter demands.
// An empty token means the line has ended, and what was stored up to then stays.
void controlledSource::ParseInstanceLine(const std::string& statement, int count, std::string& modelText)
{
    const char* cursor = statement.c_str();
    // The designator is read whatever the count.
    if (!ReadRefDesAndNodes(cursor, std::max(count, 1)))
        return;
    std::string token;
    // The note starts with an asterisk, so SPICE reads it as a comment line. Properties set before
    // the surplus token was met are kept.
    auto tooMany = [&] { modelText += "*ERROR, " + refDes + " cannot be converted\r\n"; };
    // Takes a model of the part's letter; true when found.
    auto takeModel = [&](const std::string& name, bool storeAlways) {
        // Without a model list the index is -1, the same as for a name that is not found.
        CModel* models = Models();
        const int index = models ? models->FindModel(name, letter, 0) : -1;
        // Use counts move only when the part changes to a different model: the old one loses a
        // user, never dropping below zero, and the new one gains one. Reading the same model name
        // again leaves the counts alone.
        if (index >= 0 && index != modelIndex) {
            if (Model* old = GetModel(); old && old->useCount > 0)
                --old->useCount;
            modelIndex = index;
            ++models->at(index)->useCount;
        } else if (index < 0 && storeAlways) {
            modelIndex = -1;
        }
        // With storeAlways the name is kept even when no such model is found; otherwise an unknown
        // name changes nothing and the caller can use the token for something else.
        if (index >= 0 || storeAlways)
            SetProperty(modelNameRow, name);
        return index >= 0;
    };
    const char up = platform::asciiUpper(letter);
    ReadNetlistToken(cursor, token, 1);
    if (token.empty())
        return;
    switch (up) {
    case 'E':
    case 'G':
        // E and G have one token after the nodes, the value; anything further is reported.
        SetProperty(1, token);
        ReadNetlistToken(cursor, token, 1);
        if (!token.empty())
            tooMany();
        return;
    case 'F':
    case 'H':
        // The controlling source comes before the value, matching the order GetNetlistText writes:
        // "Vsense 5" puts Vsense in row 4 and 5 in row 1.
        SetProperty(controllingRow, token);
        ReadNetlistToken(cursor, token, 1);
        if (token.empty())
            return;
        SetProperty(1, token);
        ReadNetlistToken(cursor, token, 1);
        if (!token.empty())
            tooMany();
        return;
    case 'S':
        // The token after the nodes of S can only be the model, so it is stored even if the model
        // is unknown.
        takeModel(token, true);
        ReadNetlistToken(cursor, token, 1);
        break;
    case 'W':
        // The controlling source and the model of W are told apart by lookup, not by position. In
        // "Vctl SWMOD", Vctl matches no model and goes to the controlling row, while SWMOD is
        // found and becomes the model. The token read after the second one is left for the on/off
        // test below.
        for (int i = 0; i < 2 && !token.empty(); ++i) {
            if (!takeModel(token, false))
                SetProperty(controllingRow, token);
            ReadNetlistToken(cursor, token, 1);
        }
        break;
    default: break;
    }
    if (token.empty())
        return;
    // Any other trailing word is ignored without a note.
    if (!platform::equalsNoCase(token, "on") && !platform::equalsNoCase(token, "off"))
        return;
    const PartPropertyEntry* table = GetInstanceTable();
    // The state is stored by setting the instance row of that name, in any letter case, to "yes".
    // The null test skips an end mark that falls within the counted rows.
    for (int i = 0; i < instanceRowCount; ++i)
        if (table[i].name && platform::equalsNoCase(table[i].name, token)) {
            SetProperty(i, "yes");
            return;
        }
}

// ---- the concrete classes ---------------------------------------------------

#define KORVALEN_CONTROLLED_SOURCE_COMMON(Class)                                                                       \
    KORVALEN_IMPLEMENT_SERIAL(Class, controlledSource, 0)                                                              \
    void Class::serialize(platform::Archive& ar)                                                                       \
    {                                                                                                                  \
        controlledSource::serialize(ar);                                                                               \
    }                                                                                                                  \
    const PartPropertyEntry* Class::GetInstanceTable() const                                                           \
    {                                                                                                                  \
        return kInstanceTable;                                                                                         \
    }                                                                                                                  \
    const PartPropertyEntry* Class::GetModelTable() const                                                              \
    {                                                                                                                  \
        return kEmptyModelTable;                                                                                       \
    }                                                                                                                  \
    Part::SharedKeyList Class::ClassKeyList() const                                                                    \
    {                                                                                                                  \
        return {&kClass};                                                                                              \
    }

// Rows 0 and 1 must remain the designator and the value, because the writers and the reader
// address them by number. The output nodes come before the input nodes, as SPICE expects on an E
// or G line.
#define KORVALEN_VOLTAGE_CONTROLLED_TABLE(Class, RefDes)                                                               \
    const PartPropertyEntry Class::kInstanceTable[] = {                                                                \
        {kRowRefDes, ptype::Text, pmode::Instance, RefDes},                                                            \
        {kRowValue, ptype::Number, pmode::Instance, kRequired},                                                        \
        {"pos output node", ptype::Text, pmode::Node, kNone},                                                          \
        {"neg output node", ptype::Text, pmode::Node, kNone},                                                          \
        {"pos input node", ptype::Text, pmode::Node, kNone},                                                           \
        {"neg input node", ptype::Text, pmode::Node, kNone},                                                           \
        {kRowCurrent, ptype::YesNo, pmode::Output, "yes"},                                                             \
        {kRowPower, ptype::YesNo, pmode::Output, "yes"},                                                               \
        {nullptr, 0, 0, nullptr},                                                                                      \
    };

// The two output nodes have to stay the first node rows: WritePoly2 finds its insertion point by
// counting past them.
#define KORVALEN_MULTIPLIER_TABLE(Class, RefDes)                                                                       \
    const PartPropertyEntry Class::kInstanceTable[] = {                                                                \
        {kRowRefDes, ptype::Text, pmode::Instance, RefDes},                                                            \
        {kRowValue, ptype::Number, pmode::Instance, kRequired},                                                        \
        {"pos output node", ptype::Text, pmode::Node, kNone},                                                          \
        {"neg output node", ptype::Text, pmode::Node, kNone},                                                          \
        {"pos input node 1", ptype::Text, pmode::Node, kNone},                                                         \
        {"neg input node 1", ptype::Text, pmode::Node, kNone},                                                         \
        {"pos input node 2", ptype::Text, pmode::Node, kNone},                                                         \
        {"neg input node 2", ptype::Text, pmode::Node, kNone},                                                         \
        {nullptr, 0, 0, nullptr},                                                                                      \
    };

// There are only two node rows. The controlling source is an instance row, which is why the writer
// adds it separately after the nodes.
#define KORVALEN_CURRENT_CONTROLLED_TABLE(Class, RefDes)                                                               \
    const PartPropertyEntry Class::kInstanceTable[] = {                                                                \
        {kRowRefDes, ptype::Text, pmode::Instance, RefDes},                                                            \
        {kRowValue, ptype::Number, pmode::Instance, kRequired},                                                        \
        {"pos output node", ptype::Text, pmode::Node, kNone},                                                          \
        {"neg output node", ptype::Text, pmode::Node, kNone},                                                          \
        {"Controlling Vsource", ptype::Text, pmode::Instance, kRequired},                                              \
        {kRowCurrent, ptype::YesNo, pmode::Output, "yes"},                                                             \
        {kRowPower, ptype::YesNo, pmode::Output, "yes"},                                                               \
        {nullptr, 0, 0, nullptr},                                                                                      \
    };

// The second argument is the default designator. The multiplier forms share E and G with the
// linear ones, since SPICE tells element types by the first letter.
KORVALEN_VOLTAGE_CONTROLLED_TABLE(eSource, "E")
KORVALEN_VOLTAGE_CONTROLLED_TABLE(gSource, "G")
KORVALEN_MULTIPLIER_TABLE(eSource2, "E")
KORVALEN_MULTIPLIER_TABLE(gSource2, "G")
KORVALEN_CURRENT_CONTROLLED_TABLE(fSource, "F")
KORVALEN_CURRENT_CONTROLLED_TABLE(hSource, "H")

KORVALEN_CONTROLLED_SOURCE_COMMON(eSource)
KORVALEN_CONTROLLED_SOURCE_COMMON(gSource)
KORVALEN_CONTROLLED_SOURCE_COMMON(eSource2)
KORVALEN_CONTROLLED_SOURCE_COMMON(gSource2)
KORVALEN_CONTROLLED_SOURCE_COMMON(fSource)
KORVALEN_CONTROLLED_SOURCE_COMMON(hSource)

eSource::eSource()
{
    InitSource("Voltage Controlled Voltage Source", 'E', parttype::Vcvs);
}
gSource::gSource()
{
    InitSource("Voltage Controlled Current Source", 'G', parttype::Vccs);
}
// Letter and type code equal those of eSource, so code that looks only at these cannot tell the
// two apart; the class and its table differ.
eSource2::eSource2()
{
    InitSource("Voltage Controlled Voltage Source", 'E', parttype::Vcvs);
}
gSource2::gSource2()
{
    InitSource("Voltage Controlled Current Source", 'G', parttype::Vccs);
}
fSource::fSource()
{
    InitSource("Current Controlled Current Source", 'F', parttype::Cccs);
}
hSource::hSource()
{
    InitSource("Current Controlled Voltage Source", 'H', parttype::Ccvs);
}

void eSource2::GetNetlistText(std::string& out, int run)
{
    WritePoly2(out, run);
}
void gSource2::GetNetlistText(std::string& out, int run)
{
    WritePoly2(out, run);
}

} // namespace browser
