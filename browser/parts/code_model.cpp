/*
 * Loads a code model from its library entry into ports and property rows, writes it as an A
 * element with its own .MODEL statement, and reads such a statement back. Ports and node rows are
 * matched purely by order, and so are parameter rows and the groups in parameterFields, so rows
 * and lists must be built and changed together. A plug-in found by its program id can take over
 * the editing of single parameters; without one a plain text prompt is used.
 */
#include "browser/parts/code_model.h"

#include "browser/parts/configuration.h"
#include "browser/parts/spice_text.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <cstring>
#include <map>

namespace browser {

namespace {

constexpr int kMaxPortNodes = 1024;
// The fields of one *PARAM line lie in a row in parameterFields. The code reads field 0 as the
// name, 3 as the default, 5 as "yes" for a value in brackets, and 7, where "no" forbids a missing
// default.
constexpr std::size_t kFieldsPerParameter = 8;

// The factories of the installed plug-ins: filled when the programs start
// (and by tests), read afterwards; no document or run keeps state in it.
std::map<std::string, CodeModelPluginFactory>& Registry()
{
    // A local static is built on first use, so plug-ins may register during start-up whatever the
    // order in which other units are initialized.
    static std::map<std::string, CodeModelPluginFactory> registry;
    return registry;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    while ((pos = text.find_first_not_of(" \t", pos)) != std::string::npos) {
        std::size_t e = text.find_first_of(" \t", pos);
        out.push_back(text.substr(pos, e == std::string::npos ? std::string::npos : e - pos));
        pos = e == std::string::npos ? text.size() : e;
    }
    return out;
}

bool AtLineStart(const std::string& text, std::size_t pos)
{
    return pos == 0 || text[pos - 1] == '\n' || text[pos - 1] == '\r';
}

} // namespace

void RegisterCodeModelPlugin(const std::string& progId, CodeModelPluginFactory factory)
{
    // Registering a program id again replaces its earlier factory.
    Registry()[progId] = std::move(factory);
}

void UnregisterCodeModelPlugin(const std::string& progId)
{
    Registry().erase(progId);
}

std::unique_ptr<CodeModelPlugin> CreateCodeModelPlugin(const std::string& progId)
{
    auto it = Registry().find(progId);
    // An empty factory counts as not installed, so callers have just one failure to handle: null.
    if (it == Registry().end() || !it->second)
        return nullptr;
    return it->second();
}

// Returns field n, counted from 0, of a text split by semicolons, trimmed and ended by the next
// semicolon or line feed. Leading blanks and equal signs are skipped first, so "=gain; x" gives
// "gain" for 0 and "x" for 1. When there are fewer fields the position stays at the last one, so n
// = 5 gives "x" as well.
std::string GetEntryField(const std::string& text, int n)
{
    std::size_t pos = text.find_first_not_of(" \t=");
    if (pos == std::string::npos)
        return {};
    for (int i = 0; i < n; ++i) {
        std::size_t semi = text.find(';', pos);
        if (semi != std::string::npos)
            pos = semi + 1;
    }
    std::size_t end = text.find_first_of(";\n", pos);
    return platform::trimmed(
        std::string_view(text).substr(pos, end == std::string::npos ? std::string::npos : end - pos));
}

// ---- ports ----------------------------------------------------------------------------

KORVALEN_IMPLEMENT_SERIAL(Port, platform::Object, platform::kVersionableSchema | 1)
KORVALEN_IMPLEMENT_SERIAL(AcodeModel, xSubckt, 0)

void Port::serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        ar << family << kind;
    } else {
        if (ar.objectSchema() != 1)
            return;
        ar >> family >> kind;
        // The kind later selects brackets and family handling, so a value other than 0, 1 or 2
        // ends the loading.
        if (kind < 0 || kind > 2)
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "port of an unknown kind");
    }
    platform::serializeStringArray(ar, nodeNames);
}

// ---- the part ------------------------------------------------------------------------------

AcodeModel::AcodeModel()
{
    letter = 'A';
    sheetTitle.clear();
    InitPart("Code Model Properties");
    BeginLabelKeysFromEditorTemplate();
    modelIndex = -1;
    currentIndex = -1;
    referencePrefix.assign(1, 'A');
}

void AcodeModel::serialize(platform::Archive& ar)
{
    // The base comes first, so the mark read below is compared with the row count after the base
    // data is in. The plug-in object itself is not stored; EditSpecial creates it again from the
    // program id when it is needed.
    xSubckt::serialize(ar);
    platform::serializeObjectArray(ar, ports);
    platform::serializeStringArray(ar, parameterFields);
    if (ar.isStoring()) {
        ar << pluginProgId << pluginAvailable << firstParameterMark;
    } else {
        ar >> pluginProgId >> pluginAvailable >> firstParameterMark;
        if (firstParameterMark < 0 || firstParameterMark > RowCount())
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "code model with a bad parameter mark");
    }
}

// Finds the entry of this part by name, cuts it from its *NAME line to the closing row of
// asterisks, and turns it into rows: the fixed ones, then the ports, then the parameters. Nothing
// is added to the part until both ends of the entry are found, so an early return leaves the rows
// as they were.
void AcodeModel::LoadModelFromLibrary(int, int)
{
    std::string lib;
    if (!ReadLibraryFile(lib))
        return;
    std::size_t src = FindNoCaseFrom(lib, "*SRC=" + name + ";");
    if (src == std::string_view::npos)
        src = FindNoCaseFrom(lib, "* SRC=" + name + ";");
    if (src == std::string_view::npos) {
        // Last try for other spellings: the first place where the name occurs counts if its line
        // begins with *SRC.
        std::size_t at = FindNoCaseFrom(lib, name);
        std::size_t lineStart = at == std::string_view::npos ? 0 : lib.rfind('\n', at);
        lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
        if (at == std::string_view::npos || !IsPrefixNoCase("*SRC", std::string_view(lib).substr(lineStart))) {
            platform::messages().show("incorrect library syntax for *SRC=" + name, "", platform::mb::Ok);
            return;
        }
        src = at;
    }
    const std::size_t nameLine = FindNoCaseFrom(lib, "*NAME", src);
    if (nameLine == std::string_view::npos)
        return;
    std::size_t end = nameLine;
    for (;;) {
        end = lib.find("*****", end);
        if (end == std::string::npos)
            return;
        // Five asterisks inside a line do not end the entry; the search goes on behind them.
        if (AtLineStart(lib, end))
            break;
        end += 5;
    }
    // Starts one character later to drop the asterisk of *NAME, which is why the length is one
    // less too.
    const std::string entry = lib.substr(nameLine + 1);
    const std::size_t length = end - nameLine - 1;
    AddRow("Model", ptype::Text, pmode::ModelKind, kRequired);
    AddRow(kRowType, ptype::Text, pmode::InstanceType, kNone);
    AddRow("Code Model", ptype::Text, pmode::InstanceType, kNone);
    // The reference designator makes the model name differ from part to part ("GAIN" and "A3" give
    // "GAINA3"), as each part writes a .MODEL with its own parameter values.
    modelName = name + refDes;
    if (document)
        document->ReadPinoutAndSwap(lib.substr(nameLine, end - nameLine), modelName + ":" + name);
    ReadPorts(entry.substr(0, length));
    const std::size_t eq = entry.find('=');
    const std::string codeModel = eq == std::string::npos ? std::string() : GetEntryField(entry.substr(eq + 1), 0);
    SetProperty(0, refDes);
    SetProperty(1, name);
    if (RowCount() > 1)
        SetRow(1, kRowPartNumber, ptype::Text, pmode::ModelKind, kNone);
    SetProperty(2, modelName);
    SetProperty(4, codeModel);
    // Must come after SetProperty(4): the plug-in's program id is built from that row.
    ReadCodeModelParams(entry, length, &lib);
}

// Builds the ports from the last semicolon field of the entry's first statement, gives them their
// families and adds their rows. An unreadable token ends the port list, and the ports before it
// are kept.
void AcodeModel::ReadPorts(const std::string& entry)
{
    std::string statement;
    GetSpiceStatement(entry, statement, true);
    const std::size_t semi = statement.rfind(';');
    if (semi != std::string::npos)
        statement.erase(0, semi + 1);
    const std::size_t lineBreak = statement.find_first_of("\r\n");
    if (lineBreak != std::string::npos)
        statement.resize(lineBreak);
    ports.clear();
    std::size_t pos = 0;
    for (;;) {
        pos = statement.find_first_not_of(" \t,=", pos);
        if (pos == std::string::npos)
            break;
        const std::size_t e = statement.find_first_of(" \t,=", pos);
        const std::string token = statement.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
        pos = e == std::string::npos ? statement.size() : e;
        const char marker = token[0];
        // "#3" is three single nodes, "(2" a pair and "[4" a vector of four nodes.
        const int kind = marker == '#' ? 0 : marker == '(' ? 1 : marker == '[' ? 2 : -1;
        if (kind < 0)
            break;
        char* endp = nullptr;
        const long count = std::strtol(token.c_str() + 1, &endp, 10);
        // Refuses a token without digits, a count outside 1 to kMaxPortNodes, and a pair whose
        // count is not 2.
        if (endp == token.c_str() + 1 || count < 1 || count > kMaxPortNodes || (kind == 1 && count != 2))
            break;
        auto port = std::make_unique<Port>();
        port->kind = kind;
        port->nodeNames.assign(static_cast<std::size_t>(count), kNone);
        ports.push_back(std::move(port));
    }
    for (std::size_t at = 0; (at = entry.find("*FAMILY", at)) != std::string::npos; ++at) {
        if (!AtLineStart(entry, at))
            continue;
        std::string words;
        GetSpiceStatement(std::string_view(entry).substr(at + 7), words, false);
        for (auto& port : ports) {
            // Single nodes take one family word each, a pair or vector one word for the whole
            // port. Ports "#2 [3" with the words "Dout Din TTLin" get "Dout Din" and "TTLin".
            const std::size_t need = port->kind == 0 ? port->nodeNames.size() : 1;
            for (std::size_t i = 0; i < need; ++i) {
                std::string word = PopFirstWord(words);
                if (word.empty())
                    break;
                port->family += (port->family.empty() ? "" : " ") + word;
            }
        }
        break;
    }
    for (auto& port : ports) {
        std::vector<std::string> familyWords = Words(port->family);
        // A pair or vector gets a heading row with its family, and its nodes are called "Node 1"
        // and so on. A single node's row bears its family word as its name, which GetNextNode
        // relies on.
        if (port->kind != 0)
            AddRow(port->family.empty() ? "Unknown type" : port->family.c_str(), ptype::Text, pmode::Separator,
                   "NODES");
        for (std::size_t i = 0; i < port->nodeNames.size(); ++i) {
            std::string rowName = port->kind == 0 ? (i < familyWords.size() ? familyWords[i] : std::string())
                                                  : "Node " + std::to_string(i + 1);
            AddRow(rowName.c_str(), ptype::Text, pmode::Node, kRequired);
        }
    }
}

void AcodeModel::ReadCodeModelParams(const std::string& entry, std::size_t length, const std::string* libraryText)
{
    const std::string text = entry.substr(0, std::min(length, entry.size()));
    // The program id is kept even if no plug-in is found, so that a later attempt and the message
    // in EditSpecial can use it.
    pluginProgId = "MARRIK_" + GetProperty(4);
    plugin = CreateCodeModelPlugin(pluginProgId);
    pluginAvailable = plugin ? 1 : 0;
    parameterFields.clear();
    std::size_t pos = 0;
    bool first = true;
    while ((pos = text.find("*PARAM", pos)) != std::string::npos) {
        if (first) {
            AddRow("Code Model", ptype::Text, pmode::Separator, "Parameters");
            // One more than the row number of the first parameter: with the heading in row 9 the
            // count is 10, the mark 11 and the first parameter row 10.
            firstParameterMark = RowCount() + 1;
            first = false;
        }
        const bool lineStart = pos > 0 && text[pos - 1] == '\n';
        pos += 6;
        if (!lineStart)
            continue;
        const std::size_t lineEnd = text.find('\n', pos);
        const std::string line = text.substr(pos, lineEnd == std::string::npos ? std::string::npos : lineEnd - pos);
        std::vector<std::string> fields;
        // Always stores eight fields, even for a shorter line, so that parameter k begins at index
        // k * 8.
        for (int f = 0; f < 8; ++f)
            fields.push_back(GetEntryField(line, f));
        parameterFields.insert(parameterFields.end(), fields.begin(), fields.end());
        const std::string& paramName = fields[0];
        std::string def = fields[3];
        // Without a default, and with "no" in field 7, the user has to supply a value.
        if (def == kNone && platform::equalsNoCase(fields[7], "no"))
            def = kRequired;
        // Only parameters the plug-in claims become Special rows, the type for values with an
        // editor of their own.
        const bool editable = plugin && plugin->queryParam(paramName) != 0;
        AddRow(paramName.c_str(), editable ? ptype::Special : ptype::Number, pmode::ModelParam, def.c_str());
        const int row = RowCount() - 1;
        std::vector<std::string> words = Words(def);
        std::string value = def;
        // A default such as "10 tol rtol" carries a tolerance: the row gets the value "10" and the
        // tolerance name "rtol", and the tolerance's line is looked up in the library text.
        if (words.size() >= 3 && platform::equalsNoCase(words[1], "tol")) {
            const std::string& tolName = words[2];
            AddLibraryToleranceLine(libraryText, tolName);
            SetTolerance(row, kNone, tolName);
            value = words[0];
        }
        SetProperty(row, value);
    }
}

// Walks the ports and the node rows side by side, one row for each node name, until it meets the
// wanted row. With ports of 2 and 3 nodes, the third node row belongs to the second port. Null
// means that the row is no port node.
const Port* AcodeModel::FindPortOfRow(int row) const
{
    int r = -1;
    const PartPropertyEntry* table = GetInstanceTable();
    auto nextNodeRow = [&]() {
        for (++r; r < RowCount(); ++r)
            if (table[r].mode == pmode::Node)
                return r;
        return -1;
    };
    for (const auto& port : ports)
        for (std::size_t i = 0; i < port->nodeNames.size(); ++i) {
            const int nodeRow = nextNodeRow();
            if (nodeRow < 0)
                return nullptr;
            if (nodeRow == row)
                return port.get();
        }
    return nullptr;
}

int AcodeModel::HasRowNamed(const std::string& text) const
{
    return FindRowByName(text) >= 0 ? 1 : 0;
}

int AcodeModel::SamePorts(const platform::ObjectArray<Port>& other) const
{
    if (other.size() != ports.size())
        return 0;
    // Ports are compared in order. Family and kind must be the same exactly, node names only apart
    // from case.
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const Port& a = *ports[i];
        const Port& b = *other[i];
        if (a.family != b.family || a.kind != b.kind || a.nodeNames.size() != b.nodeNames.size())
            return 0;
        for (std::size_t k = 0; k < a.nodeNames.size(); ++k)
            if (!platform::equalsNoCase(a.nodeNames[k], b.nodeNames[k]))
                return 0;
    }
    return 1;
}

// Steps through the node rows: start with after = -1 and pass the returned row back in until the
// result is -1. Both strings are left alone at the end.
int AcodeModel::GetNextNode(std::string& family, std::string& node, int after)
{
    const PartPropertyEntry* table = GetInstanceTable();
    for (int i = std::max(after + 1, 0); i < RowCount(); ++i) {
        if (!IsNodeMode(table[i].mode))
            continue;
        node = GetProperty(i);
        const Port* port = FindPortOfRow(i);
        // For a single node the row name is its family; pairs and vectors keep theirs in the port.
        // A node row outside the ports counts as unknown.
        std::string text = !port ? std::string(kUnknown) : port->kind != 0 ? port->family : std::string(table[i].name);
        family = std::string(RowKeyword(text.c_str()));
        return i;
    }
    return -1;
}

std::string AcodeModel::GetNodeRowText(int row)
{
    const PartPropertyEntry& entry = InstanceRow(row);
    if (!IsNodeMode(entry.mode))
        return {};
    std::string t = GetParamText(row, 1, 0);
    // Drops the leading separator so that the bare value can be compared with the placeholder
    // texts.
    const std::string bare = t.empty() ? t : t.substr(1);
    if (bare.empty() || bare == kNone || bare == kUnknown || bare == kRequired)
        return entry.mode == pmode::Node ? std::string(" ???") : std::string();
    return t;
}

// Writes the A line with the nodes grouped by port, then the part's .MODEL statement, the fault
// text and last the bridges collected on the way. Row 2 supplies the model name for both
// statements and row 4 the code model. The run index is changed only while the text is built.
void AcodeModel::GetNetlistText(std::string& out, int run)
{
    const std::int32_t saved = runIndex;
    runIndex = run;
    std::string text = GetParamText(0, 1, -1);
    std::string bridges;
    CConfig* config = document ? document->currentConfig() : nullptr;
    const PartPropertyEntry* table = GetInstanceTable();
    int row = -1;
    for (const auto& port : ports) {
        if (port->kind == 1)
            text += " (";
        else if (port->kind == 2)
            text += " [";
        std::vector<std::string> familyWords = Words(port->family);
        for (std::size_t i = 0; i < port->nodeNames.size(); ++i) {
            // Moves on to the next node row, passing over headings; row is not reset between
            // ports, so each port goes on where the last one stopped.
            for (++row; row < RowCount() && table[row].mode != pmode::Node; ++row) {
            }
            if (row >= RowCount())
                break;
            std::string node = GetNodeRowText(row);
            if (config) {
                const std::string family =
                    port->kind == 0 ? (i < familyWords.size() ? familyWords[i] : std::string()) : port->family;
                std::string bridge = config->BridgeNode(refDes, node, family);
                if (!bridge.empty() && bridges.find(node) == std::string::npos)
                    bridges += bridge;
            }
            text += node;
        }
        if (port->kind == 1)
            text += " )";
        else if (port->kind == 2)
            text += " ]";
    }
    text += GetParamText(2, 1, 0) + "\r\n";
    WrapSpiceLine(60, text, 65535);
    std::string model = ".MODEL" + GetParamText(2, 1, 0) + GetParamText(4, 1, 0) + "(";
    std::size_t k = 0;
    for (int i = 0; i < RowCount(); ++i) {
        if (table[i].mode != pmode::ModelParam)
            continue;
        // Stops when the stored fields run out, since k counts parameter rows and not all rows.
        if (k * kFieldsPerParameter + 5 >= parameterFields.size())
            break;
        std::string p = GetParamText(i, 0, 0);
        // Vector parameters need brackets around the value only: " gain=1 2" becomes " gain=[1
        // 2]".
        if (!p.empty() && parameterFields[k * kFieldsPerParameter + 5] == "yes") {
            const std::size_t eq = p.find('=');
            p = p.substr(0, eq + 1) + "[" + p.substr(eq + 1) + "]";
        }
        model += p;
        ++k;
    }
    model += ")\r\n";
    WrapSpiceLine(60, model, 65535);
    text += model;
    text += GetFaultText(run);
    text += bridges;
    runIndex = saved;
    out = std::move(text);
}

// Reads a .MODEL statement, not the A line: model name into row 2, code model into row 4, then
// pairs of keyword and value. Nodes are not touched.
void AcodeModel::ParseInstanceLine(const std::string& statement, int, std::string&)
{
    const char* cursor = statement.c_str();
    std::string token;
    ReadNetlistToken(cursor, token, 1); // .MODEL
    ReadNetlistToken(cursor, token, 1);
    if (token.empty())
        return;
    SetProperty(2, token);
    ReadNetlistToken(cursor, token, 1);
    if (token.empty())
        return;
    SetProperty(4, token);
    std::string keyword;
    ReadNetlistToken(cursor, keyword, 1);
    while (!keyword.empty()) {
        std::string value;
        ReadNetlistToken(cursor, value, 1);
        if (value.empty())
            return;
        if (value[0] == '[')
            value.erase(0, 1);
        if (!value.empty() && value.back() == ']')
            value.pop_back();
        std::string next;
        // A value may have several words, and it ends at the first one that names a row, which is
        // then the next keyword. The tokens "[0" and "1]" are joined to "0 1" without brackets;
        // GetNetlistText puts them back for vector parameters.
        for (;;) {
            ReadNetlistToken(cursor, next, 1);
            if (next.empty() || HasRowNamed(next))
                break;
            if (next.back() == ']')
                next.pop_back();
            if (!next.empty())
                value += " " + next;
        }
        // A keyword without a row is dropped together with its value.
        const int row = FindRowByName(keyword);
        if (row >= 0)
            SetProperty(row, value);
        keyword = next;
    }
}

// Edits one parameter through the plug-in or, without one, through the document's text prompt. The
// row number is returned in every case, so the result does not tell whether anything changed.
int AcodeModel::EditSpecial(std::string& text, int row)
{
    // Turns the row into a parameter index: with the mark at 11, row 10 gives 0 and row 12 gives
    // 2. Rows before the first parameter or past the stored fields are not edited.
    const std::size_t index = static_cast<std::size_t>(row - firstParameterMark + 1);
    if (firstParameterMark <= 0 || row < firstParameterMark - 1 ||
        index * kFieldsPerParameter >= parameterFields.size())
        return row;
    const std::string parameter = parameterFields[index * kFieldsPerParameter];
    const std::string current = GetProperty(row);
    // A part read from an archive has the flag but no plug-in object yet, so it is created at the
    // first edit.
    if (pluginAvailable && !plugin)
        plugin = CreateCodeModelPlugin(pluginProgId);
    if (!plugin) {
        platform::messages().show("Dravmont was unable to locate the code model plugin \"" + pluginProgId +
                                      "\"r\nUsing a generic substitute.",
                                  "", platform::mb::Ok);
        std::string edited = current == kUnknown ? std::string() : current;
        // If the prompt is cancelled or there is no document, both text and row stay as they are.
        if (document && document->EnterParameterText(edited)) {
            text = edited;
            SetProperty(row, edited);
        }
        return row;
    }
    std::string netlist;
    // The plug-in is handed the part's whole netlist text for run 0 beside the current value.
    GetNetlistText(netlist, 0);
    text = plugin->getParam(parameter, current, netlist);
    // An empty answer keeps the current value.
    if (text.empty())
        text = current;
    SetProperty(row, text);
    return row;
}

} // namespace browser
