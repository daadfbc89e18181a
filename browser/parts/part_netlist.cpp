// A part's contribution to the netlist (element line, model line, save
// request, node names) and the reading of a part from netlist text.
#include "browser/parts/part.h"

#include "browser/parts/spice_text.h"
#include "platform/text.h"

#include <algorithm>
#include <cstring>

namespace browser {

namespace {

// Keeps the part's run index at the run being written while its texts are
// built, so that every property text takes that run's substitution.
class RunIndexScope {
public:
    RunIndexScope(std::int32_t& field, int run) : field_(field), saved_(field) { field_ = run; }
    ~RunIndexScope() { field_ = saved_; }
    RunIndexScope(const RunIndexScope&) = delete;
    RunIndexScope& operator=(const RunIndexScope&) = delete;

private:
    std::int32_t& field_;
    std::int32_t saved_;
};

// A text built with a leading blank that holds no value.
bool MissingAfterBlank(const std::string& text)
{
    if (text.empty())
        return true;
    std::string_view rest = std::string_view(text).substr(1);
    return rest.empty() || rest == kNone || rest == kUnknown;
}

bool IsRequired(const PartPropertyEntry& row)
{
    // The first letters decide for nearly every row without a call.
    return row.defaultText && row.defaultText[0] == kRequired[0] && std::strcmp(row.defaultText, kRequired) == 0;
}

bool NameIs(const PartPropertyEntry& row, const char* name)
{
    return row.name && row.name[0] == name[0] && std::strcmp(row.name, name) == 0;
}

} // namespace

// Tells ParseNetlistEntry how many node tokens follow the designator. -1 marks a letter that the
// table lacks, and the caller then leaves the part unread. F and H count 2, since SPICE names
// their controlling source instead of two more nodes.
int NodeCountForLetter(char letter) noexcept
{
    switch (platform::asciiUpper(letter)) {
    case 'A': return 0;
    case 'B': return 2;
    case 'C': return 2;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 2;
    case 'G': return 4;
    case 'H': return 2;
    case 'I': return 2;
    case 'J': return 3;
    case 'K': return 0;
    case 'L': return 2;
    case 'M': return 4;
    case 'O': return 4;
    case 'Q': return 3;
    case 'R': return 2;
    case 'S': return 4;
    case 'T': return 4;
    case 'U': return 3;
    case 'V': return 2;
    case 'W': return 2;
    case 'X': return 0;
    case 'Y': return 1;
    case 'Z': return 3;
    default: return -1;
    }
}

void Part::WriteValueAndModel(std::string& text, bool writeValues)
{
    if (writeValues) {
        for (int i = 1; i < instanceRowCount; ++i) {
            const PartPropertyEntry& row = InstanceRow(i);
            if (!NameIs(row, kRowValue))
                continue;
            std::string t = GetParamText(i, 0, 0);
            if (IsRequired(row) && MissingAfterBlank(t)) {
                bool lengthGiven = false;
                // A resistor with row 9 filled in may go without a value and then gets no mark.
                // The row count is checked before that row is read.
                if (letter == 'R' && instanceRowCount > 9) {
                    const std::string& l = GetProperty(9);
                    lengthGiven = l != kNone && l != kUnknown;
                }
                if (!lengthGiven)
                    text += " ???";
            } else {
                text += t;
            }
        }
    }
    std::string m = GetParamText(modelNameRow, 1, 0);
    if (!MissingAfterBlank(m))
        text += m;
    else if (missingModelWritesRequired)
        text += " ???";
}

// Passes over the part number, the model name and the special rows and appends the rest.
// skipValueRows is true when WriteValueAndModel has run, as the value would otherwise appear twice
// in the line.
void Part::WriteOtherRows(std::string& text, bool skipValueRows)
{
    for (int i = 1; i < instanceRowCount; ++i) {
        const PartPropertyEntry& row = InstanceRow(i);
        if (NameIs(row, kRowPartNumber) || i == modelNameRow || row.type == ptype::Special)
            continue;
        if (skipValueRows && NameIs(row, kRowValue))
            continue;
        std::string t = GetParamText(i, 0, 0);
        if (IsRequired(row) && MissingAfterBlank(t))
            text += " ???";
        else
            text += t;
    }
}

// The element line is ended and wrapped first, so that the wrapping sees that line alone and not
// the fault, model and save lines added after it. Model or tolerance lines come just while the
// tolerance page is the active one.
void Part::FinishNetlistText(std::string& text, int run)
{
    text += "\r\n";
    WrapSpiceLine(60, text, 65535);
    text += GetFaultText(run);
    if (activePage) {
        if (tolerancePage && activePage == tolerancePage)
            text += tolerancePage->IncludeModelText() ? GetModelText() : GetToleranceLines();
        text += GetSaveText();
    }
}

// Builds the line in the order SPICE reads it: designator, nodes, value or model, then the other
// parameters. scope holds runIndex at run for the whole call and puts the old value back on
// return.
void Part::GetNetlistText(std::string& out, int run)
{
    RunIndexScope scope(runIndex, run);
    if (letter == 'Y') {
        GetProbeText(out, 4, 0, nullptr); // the viewer pass
        return;
    }
    std::string text = GetParamText(0, 1, -1);
    text += GetNodesText(run);
    const bool hasModelRow = modelNameRow < instanceRowCount;
    if (hasModelRow)
        WriteValueAndModel(text, true);
    WriteOtherRows(text, hasModelRow);
    FinishNetlistText(text, run);
    out = std::move(text);
}

// Returns the nodes in row order, with a blank before each: " 1 0". An unset node is written as
// kRequired, except an optional node of letter Q, which is left out.
std::string Part::GetNodesText(int run)
{
    std::string out;
    const PartPropertyEntry* table = GetInstanceTable();
    for (int i = 0; i < instanceRowCount; ++i) {
        if (!IsNodeMode(table[i].mode))
            continue;
        std::string node = GetParamText(i, 1, -1);
        if (IsUnsetValue(node) || node == kRequired)
            node = (letter == 'Q' && table[i].mode == pmode::OptionalNode) ? std::string() : std::string(kRequired);
        if (node.empty())
            continue; // an optional node left out
        node = GetFaultNodeName(run, i, node);
        out += ' ';
        out += node;
    }
    return out;
}

// Splits the text of GetNodesText at its blanks. An optional node left out there is missing here
// too, so the list may be shorter than the number of node rows.
void Part::GetNodeList(std::vector<std::string>& nodes)
{
    nodes.clear();
    std::string text = GetNodesText(runIndex);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t b = text.find_first_not_of(' ', pos);
        if (b == std::string::npos)
            break;
        std::size_t e = text.find(' ', b);
        nodes.push_back(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
        pos = e == std::string::npos ? text.size() : e;
    }
}

std::string Part::GetModelText()
{
    privateToleranceModel = 0;
    std::string text;
    const PartPropertyEntry* table = GetModelTable();
    if (table) {
        std::string m = GetParamText(modelNameRow, 1, 0);
        if (!MissingAfterBlank(m)) {
            text = ".MODEL" + m;
            const int rows = CountTableRows(table);
            for (int k = 0; k < rows; ++k) {
                // Model rows are numbered behind the instance rows: with 10 instance rows, model
                // row 2 is property 12.
                std::string e = GetModelEntryText(instanceRowCount + k);
                // A model statement needs its type, so an empty type row falls back to
                // modelTypeText and then to the table's default.
                if (k == modelTypeRow && e.empty()) {
                    e = " ";
                    e += !modelTypeText.empty() ? modelTypeText
                                                : std::string(table[k].defaultText ? table[k].defaultText : "");
                }
                text += e;
            }
            text += "\r\n";
            WrapSpiceLine(60, text, 65535);
        }
    }
    text += GetToleranceLines();
    return text;
}

std::string Part::GetSaveText()
{
    if (letter == 'Y')
        return {};
    // A long request becomes several "*#save" lines, never "+" continuation
    // lines: a simulator joins a continuation line to the element line before
    // the comment.
    std::string text;
    std::string line;
    std::string entry;
    for (int i = 1; i < instanceRowCount; ++i) {
        const PartPropertyEntry& row = InstanceRow(i);
        if (row.mode != pmode::Output)
            continue;
        if (GetParamText(i, 1, -1) == "no")
            continue;
        entry = " @";
        entry += PrefixElementLetter(FlattenLineBreaks(refDes));
        entry += '[';
        entry += RowKeyword(row.name);
        entry += ']';
        // A line is closed before it would pass 60 characters. "*#save " has 7 and an entry such
        // as " @R1[i]" has 7 more, so seven entries make 56 and the eighth starts a new line. An
        // entry that is too long by itself stays whole.
        if (!line.empty() && line.size() + entry.size() > 60) {
            text += line;
            text += "\r\n";
            line.clear();
        }
        if (line.empty())
            line = "*#save ";
        line += entry;
    }
    if (!line.empty()) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Answers from the fields alone, without building the save text; true means that a parenthesis may
// occur in it, so doubtful cases return true.
bool Part::SaveTextMayNameVectors() const
{
    if (letter == 'Y')
        return false;
    // The texts of the rows go through pages and run substitutions that may
    // act (a tolerance run records its tolerance lines).
    if (labelPage || activePage || (tolerancesOn && CurrentRunKind() == runkind::Tolerance))
        return true;
    // The words are "*#save" and "@", the element letter, the reference and
    // "[keyword]", where a row keyword ends before any parenthesis.
    return letter == '(' || refDes.find('(') != std::string::npos;
}

// Fills the node rows in table order. Surplus names are ignored, rows without a name keep their
// node, and an empty name is stored as kNone.
int Part::SetNodes(const std::vector<std::string>& nodes, int)
{
    std::size_t k = 0;
    const PartPropertyEntry* table = GetInstanceTable();
    for (int i = 0; i < instanceRowCount && k < nodes.size(); ++i) {
        if (!IsNodeMode(table[i].mode))
            continue;
        const std::string& node = nodes[k++];
        SetProperty(i, node.empty() ? std::string(kNone) : node);
    }
    return 1;
}

// Compares just the first letter of kind with the output rows' names, ignoring case, and takes the
// first row that fits. A row "i" of part R1 gives "@R1[i]". Empty means no vector.
std::string Part::GetProbeVectorName(int partIndex, const std::string& kind)
{
    Part* part = document ? document->partAt(partIndex) : nullptr;
    if (!part || kind.empty())
        return {};
    if (platform::asciiUpper(part->letter) == 'X')
        return {}; // probes on subcircuit pins name an inserted source
    for (int i = 1; i < part->instanceRowCount; ++i) {
        const PartPropertyEntry& row = part->InstanceRow(i);
        if (row.mode == pmode::Output && row.name && platform::asciiLower(row.name[0]) == platform::asciiLower(kind[0]))
            return "@" + part->refDes + "[" + std::string(RowNameToBlank(row.name)) + "]";
    }
    return {};
}

namespace {

// Cuts the first ".model" statement (with its continuation lines) whose model
// name equals name, ignoring case, out of text; returns it, or empty.
std::string CutModelStatement(std::string& text, const std::string& name)
{
    if (name.empty())
        return {};
    std::size_t pos = 0;
    while ((pos = FindNoCaseFrom(text, ".model", pos)) != std::string_view::npos) {
        // The word has to begin a line and be followed by a blank, which keeps out ".models" and a
        // statement behind a comment sign.
        const bool lineStart = pos == 0 || text[pos - 1] == '\n' || text[pos - 1] == '\r';
        std::size_t p = pos + 6;
        if (!lineStart || p >= text.size() || (text[p] != ' ' && text[p] != '\t')) {
            ++pos;
            continue;
        }
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        std::size_t e = p;
        while (e < text.size() && text[e] != ' ' && text[e] != '\t' && text[e] != '(' && text[e] != '\r' &&
               text[e] != '\n')
            ++e;
        if (!platform::equalsNoCase(std::string_view(text).substr(p, e - p), name)) {
            ++pos;
            continue;
        }
        std::string statement;
        const std::size_t length = GetSpiceStatement(std::string_view(text).substr(pos), statement, false);
        text.erase(pos, length);
        return platform::trimmedRight(statement, "\r\n");
    }
    return {};
}

// The model name an element statement of a code model ends with.
std::string LastStatementToken(const std::string& statement)
{
    const char* cursor = statement.c_str();
    std::string token, last;
    while (ReadNetlistToken(cursor, token, 1) && !token.empty())
        last = token;
    return last;
}

} // namespace

// Looks for the ".model" statement of a code model, first by the last word on the element line and
// then by the part's name. A found statement is cut out of netlist and read in place of the
// element line.
void Part::ParseCodeModelEntry(const std::string& statement, std::string& netlist, std::string& modelText)
{
    // The model is named on the element line and, for a part from the
    // library, after the part.
    std::vector<std::string> names;
    const std::string lineModel = LastStatementToken(statement);
    if (!lineModel.empty() && lineModel != "]" && lineModel != ")")
        names.push_back(lineModel);
    if (!name.empty())
        names.push_back(name);
    for (const std::string& candidate : names) {
        std::string inNetlist = CutModelStatement(netlist, candidate);
        if (!inNetlist.empty()) {
            // The same model is cut from modelText too, so that it doesn't stay there as a second
            // copy.
            CutModelStatement(modelText, candidate);
            ParseInstanceLine(inNetlist, 0, modelText);
            return;
        }
    }
    // No statement: the symbol names the code model; its template in the
    // model text is moved out with an error note.
    const std::size_t dot = symbolPath.rfind('.');
    if (dot == std::string::npos)
        return;
    const std::string templateName = symbolPath.substr(dot + 1);
    std::string found = CutModelStatement(modelText, templateName);
    if (found.empty())
        return;
    CutModelStatement(netlist, templateName);
    modelText = "*ERROR, the following code model has no library template\r\n* " + found + "\r\n" + modelText;
}

// Finds the part's element line in netlist by its designator and reads it. Without a designator, a
// matching line or a known letter the part stays unchanged.
void Part::ParseNetlistEntry(std::string& netlist, std::string& modelText)
{
    if (refDes.empty())
        return;
    std::size_t pos = 0;
    std::size_t found = std::string::npos;
    while ((pos = FindNoCaseFrom(netlist, refDes, pos)) != std::string_view::npos) {
        // A match on the very first line doesn't count, as SPICE takes that line as the title.
        bool lineStart = pos > 0 && (netlist[pos - 1] == '\n' || netlist[pos - 1] == '\r');
        std::size_t after = pos + refDes.size();
        unsigned char next = after < netlist.size() ? static_cast<unsigned char>(netlist[after]) : 0;
        // The character behind must be a blank, a control character or above 127, so R1 isn't
        // found in "R10". The end of the text reads as 0 and passes.
        if (lineStart && (next <= 32 || next >= 128)) {
            found = pos;
            break;
        }
        ++pos;
    }
    if (found == std::string::npos)
        return;
    std::string statement;
    // Reading starts one behind the first letter: "R12 1 2 10k" becomes "12 1 2 10k".
    GetSpiceStatement(std::string_view(netlist).substr(found + 1), statement, true);
    statement = platform::trimmedRight(statement, "\r\n");
    if (platform::asciiUpper(letter) == 'A') {
        ParseCodeModelEntry(statement, netlist, modelText);
        return;
    }
    int nodes = NodeCountForLetter(letter);
    if (nodes < 0)
        return;
    // The count is the designator plus the nodes: for a resistor three tokens are passed, and the
    // next one is the value or model.
    ParseInstanceLine(statement, nodes + 1, modelText);
}

// Moves the caller's cursor past count tokens. The first one becomes the designator; the nodes are
// stepped over and not stored. False means that the text ended early, and by then the designator
// may already be set.
bool Part::ReadRefDesAndNodes(const char*& cursor, int count)
{
    std::string token;
    for (int i = 0; i < count; ++i) {
        ReadNetlistToken(cursor, token, 1);
        if (token.empty())
            return false;
        if (i == 0)
            SetRefDesText(token, 1);
    }
    return true;
}

// What follows the nodes is a model name if the model list knows it and a value if not; after that
// come pairs of keyword and value. Models are looked up and not added, so they must be listed
// before this runs.
void Part::ParseInstanceLine(const std::string& statement, int count, std::string&)
{
    const char* cursor = statement.c_str();
    // The designator is read whatever the count.
    if (!ReadRefDesAndNodes(cursor, std::max(count, 1)))
        return;
    std::string token;
    CModel* models = Models();
    auto takeModel = [&](const std::string& modelName) {
        if (!models)
            return false;
        int index = models->FindModel(modelName, letter, 0);
        if (index < 0)
            return false;
        if (modelIndex != index) {
            if (Model* old = GetModel(); old && old->useCount > 0)
                --old->useCount;
            modelIndex = index;
            ++models->at(index)->useCount;
        }
        SetModelName(modelName);
        return true;
    };
    ReadNetlistToken(cursor, token, 1);
    if (token.empty())
        return;
    bool haveModel = takeModel(token);
    if (!haveModel) {
        std::string value = token;
        // A lone C, R or L starts an expression that may contain blanks: the value becomes "C="
        // plus everything up to "IC=" or the end. The cursor then stops at "IC=", which the loop
        // below reads as a keyword.
        if (token.size() == 1 && std::strchr("CRLcrl", token[0]) != nullptr) {
            std::string_view rest(cursor);
            std::size_t ic = FindNoCaseFrom(rest, "IC=");
            std::string_view expr = rest.substr(0, ic == std::string_view::npos ? rest.size() : ic);
            while (!expr.empty() && (expr.back() == ' ' || expr.back() == '\t'))
                expr.remove_suffix(1);
            value = token + "=" + std::string(expr);
            cursor += ic == std::string_view::npos ? rest.size() : ic;
        }
        SetProperty(1, value);
    }
    // After a plain value the next token may still be a model, as in "R1 1 2 10k RMOD".
    ReadNetlistToken(cursor, token, 1);
    if (!haveModel && !token.empty() && takeModel(token)) {
        haveModel = true;
        ReadNetlistToken(cursor, token, 1);
    } else if (haveModel && !token.empty() && std::strchr(".0123456789-+{", token[0]) != nullptr) {
        // A number after the model name is the value ("C1 1 2 CMOD 10p"):
        // keywords begin with a letter.
        SetProperty(1, token);
        ReadNetlistToken(cursor, token, 1);
    }
    std::string value;
    // token holds the next keyword on entry. A keyword without a value ends the loop, and one that
    // no instance row carries is dropped with its value.
    while (!token.empty()) {
        ReadNetlistToken(cursor, value, 1);
        if (value.empty())
            break;
        if (const int row = FindRowNamed(GetInstanceTable(), instanceRowCount, token); row >= 0)
            SetProperty(row, value);
        ReadNetlistToken(cursor, token, 1);
    }
}

} // namespace browser
