/*
 * Keeps a B source's expression as plain text beside the property rows and moves it between
 * archive, comment, property sheet and netlist. The symbol variant decides between voltage and
 * current: it sets both the text of row 1 and outputPrefix, which the netlist writer puts before
 * the expression. Parsing a netlist line sets variant, row and prefix together, because opening
 * the sheet derives the last two from the variant again.
 */
#include "browser/parts/behavioral_source.h"

#include "browser/parts/spice_text.h"
#include "platform/text.h"

namespace browser {

const PartPropertyEntry Behavioral::kInstanceTable[] = {
    {kRowRefDes, ptype::Text, pmode::Instance, "B"},
    {"Source", ptype::Text, pmode::ModelKind, " I="},
    {kRowPositiveNode, ptype::Text, pmode::Node, kNone},
    {kRowNegativeNode, ptype::Text, pmode::Node, kNone},
    {kRowCurrent, ptype::YesNo, pmode::Output, "yes"},
    {kRowPower, ptype::YesNo, pmode::Output, "yes"},
    {nullptr, 0, 0, nullptr},
};

KORVALEN_IMPLEMENT_SERIAL(Behavioral, controlledSource, 0)

namespace {

// Ends the stored expression of a part whose comment link is off, so the flag travels inside the
// text and needs no archive field of its own.
constexpr char kUnlinkedMarker = '\x01';
// One past the last real row of kInstanceTable (rows 0 to 5), so no row is taken for a model name.
// It has to follow the table when rows are added.
constexpr int kNoModelRow = 6;

} // namespace

Behavioral::Behavioral()
{
    InitSource("Behavioral", 'B', parttype::Behavioral);
    SetProperty(1, " ");
}

const PartPropertyEntry* Behavioral::GetInstanceTable() const
{
    return kInstanceTable;
}
const PartPropertyEntry* Behavioral::GetModelTable() const
{
    return kEmptyModelTable;
}

Part::SharedKeyList Behavioral::ClassKeyList() const
{
    return {&kClass};
}

void Behavioral::serialize(platform::Archive& ar)
{
    controlledSource::serialize(ar);
    if (ar.isStoring()) {
        std::string stored = expression;
        if (!commentLinked)
            stored += kUnlinkedMarker;
        ar << stored << outputPrefix;
    } else {
        ar >> expression >> outputPrefix;
        if (!expression.empty() && expression.back() == kUnlinkedMarker) {
            // The marker must come off here, or it would reach the netlist as part of the
            // expression.
            while (!expression.empty() && expression.back() == kUnlinkedMarker)
                expression.pop_back();
            commentLinked = 0;
        }
    }
    modelNameRow = kNoModelRow;
}

void Behavioral::SetExpression(const std::string& text)
{
    // Cuts at the first "=" only, so "V=v(1)==2" becomes "v(1)==2" and later equal signs survive.
    std::size_t eq = text.find('=');
    expression = eq == std::string::npos ? text : platform::trimmed(std::string_view(text).substr(eq + 1));
}

void Behavioral::SetCommentText(const std::string& comment)
{
    if (!commentLinked)
        return;
    std::size_t q = comment.find("?\r\n");
    // The colon is searched only behind the question mark; q + 3 and c + 3 step over the three
    // characters of each separator.
    std::size_t c = q == std::string::npos ? std::string::npos : comment.find(":\r\n", q + 3);
    if (c != std::string::npos)
        SetExpression(comment.substr(0, q) + "?" + comment.substr(q + 3, c - q - 3) + ":" + comment.substr(c + 3));
    else
        SetExpression(comment);
}

void Behavioral::SetKindByVariant()
{
    // Variants 0, 1 and 3 give a voltage source, 2 and 4 a current source.
    const bool current = symbolVariant != 0 && symbolVariant % 2 == 0;
    outputPrefix = current ? " I=" : " V=";
    SetProperty(1, current ? "Current" : "Voltage");
}

int Behavioral::DoLabel(const std::string& caption)
{
    if (SheetServiceBusy())
        return PartSheetService::kRefusedWhileOpen;
    // The sheet of a behavioral source: the source label page (the sheet
    // service gives B parts that page) and the tolerance page; no part/model
    // or failure page.
    TakeLabelCaption(caption);
    activePage = nullptr;
    SetProperty(0, refDes);
    SetKindByVariant();
    int result = 2;
    if (PartSheetService* service = Sheets())
        result = service->RunPartSheet(*this, sheetTitle, false, true, false);
    labelPage = partModelPage = tolerancePage = failurePage = activePage = nullptr;
    return result;
}

void Behavioral::GetNetlistText(std::string& out, int run)
{
    std::string text;
    // Calls the Part writer directly, passing over any version in controlledSource, and then adds
    // the expression to the first line of its text. "B1 1 2\r\n" with prefix " V=" and expression
    // "v(3)*2" becomes "B1 1 2 V=v(3)*2\r\n"; further lines follow after it.
    Part::GetNetlistText(text, run);
    text = platform::trimmedRight(text, " ");
    std::string head = text;
    std::string tail;
    std::size_t crlf = text.find("\r\n");
    if (crlf != std::string::npos && crlf > 0) {
        head = text.substr(0, crlf);
        tail = text.substr(crlf + 2);
    }
    head += outputPrefix;
    head += FlattenLineBreaks(expression);
    head = platform::trimmedRight(head, " ");
    if (!tail.empty())
        head += "\r\n" + tail;
    head += "\r\n";
    out = std::move(head);
}

void Behavioral::ParseInstanceLine(const std::string& statement, int count, std::string&)
{
    const char* cursor = statement.c_str();
    if (!ReadRefDesAndNodes(cursor, count))
        return;
    std::string token;
    ReadNetlistToken(cursor, token, 1);
    if (token.empty())
        return;
    // Any token other than v or V counts as a current source. The variants 0 and 2 agree with
    // SetKindByVariant, so opening the sheet later keeps the kind read here.
    if (token == "v" || token == "V") {
        symbolVariant = 0;
        SetProperty(1, "Voltage");
        outputPrefix = " V=";
    } else {
        symbolVariant = 2;
        SetProperty(1, "Current");
        outputPrefix = " I=";
    }
    expression = platform::trimmed(cursor);
}

} // namespace browser
