// Netlist text from outside brought into the browser document: a drawing of
// the older editor generation completed from its netlist and control files,
// and a document built from a netlist file in SPICE syntax. Models and
// subcircuits go into the document's tables, the parts read their own
// lines, and what the browser does not keep becomes the drawing's user
// statements.
#include "browser/exports/netlist_import.h"

#include "browser/automation/part_browser.h"
#include "browser/parts/part_index.h"
#include "browser/parts/spice_text.h"
#include "browser/parts/subckt.h"
#include "platform/message_service.h"
#include "platform/text.h"

#include <sstream>

namespace browser {

namespace {

// Blank, model type, comma, element letter.
constexpr std::string_view kModelTypes =
    " C,C R,R CSW,W SW,S LTRA,O URC,U D,D NJF,J PJF,J NMOS,M PMOS,M NPN,Q PNP,Q NMF,Z PMF,Z";

// The nth token of a statement (1: its first word).
std::string Token(const std::string& line, int n)
{
    const char* cursor = line.c_str();
    std::string token;
    for (int i = 0; i < n; ++i)
        ReadNetlistToken(cursor, token, 1);
    return token;
}

std::string WithoutLeadingBlanks(const std::string& line)
{
    return platform::trimmedLeft(line, " \t");
}

// A continuation line's text: its "+" gives way to a blank, so that the
// words on either side of the join stay apart.
std::string ContinuationText(const std::string& line)
{
    const std::string rest = line.substr(1);
    return !rest.empty() && (rest[0] == ' ' || rest[0] == '\t') ? rest : " " + rest;
}

// The file's lines without their line ends.
std::vector<std::string> PhysicalLines(std::string_view file)
{
    std::vector<std::string> physical;
    std::istringstream in{std::string(file)};
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        physical.push_back(line);
    }
    return physical;
}

} // namespace

char ModelTypeLetter(std::string_view type)
{
    if (type.empty())
        return 'A';
    const std::string entry = " " + std::string(type) + ",";
    const std::size_t at = kModelTypes.find(entry);
    return at == std::string_view::npos ? 'A' : kModelTypes[at + entry.size()];
}

std::vector<std::string> NetlistLogicalLines(const std::vector<std::string>& physical)
{
    std::vector<std::string> logical;
    if (physical.empty())
        return logical;
    std::string current;
    std::string next = WithoutLeadingBlanks(physical[0]);
    std::size_t following = 1;
    // Subcircuit blocks nest: the block ends with the ".ends" of its own
    // level.
    int depth = 0;
    bool joining = false, pending = false;
    for (;;) {
        if (!pending && depth == 0) {
            current = next;
        } else {
            if (depth > 0 && !joining)
                current += "\r\n";
            current += next;
            joining = false;
        }
        if (IsPrefixNoCase(".subckt", next))
            ++depth;
        else if (IsPrefixNoCase(".ends", next) && depth > 0)
            --depth;
        const bool more = following < physical.size();
        next = more ? WithoutLeadingBlanks(physical[following++]) : std::string();
        if (more && !next.empty() && next[0] == '+') {
            next = ContinuationText(next);
            joining = pending = true;
        } else if (more && depth > 0) {
            pending = true;
        } else {
            // Also a block still open at the end: its lines are kept.
            logical.push_back(current);
            current.clear();
            pending = false;
        }
        if (!more)
            return logical;
    }
}

void NetlistSections::Sort(const std::string& line)
{
    if (line.empty())
        return;
    const char first = line[0];
    if (first != '*' && first != '+' && first != ';' && first != '.') {
        elements += line + "\r\n";
    } else if (IsPrefixNoCase(".end", line)) {
        // ".end", ".ends" and ".endc" close what the sections hold already.
    } else if (IsPrefixNoCase(".subckt", line)) {
        subcircuits += line + "\r\n";
        subcircuitNames.insert(platform::asciiUpper(Token(line, 2)));
    } else if (IsPrefixNoCase(".model", line)) {
        modelNames.insert(platform::asciiUpper(Token(line, 2)));
        (ModelTypeLetter(Token(line, 3)) == 'A' ? codeModels : models) += line + "\r\n";
    } else {
        converted += line + "\r\n";
    }
}

NetlistSections SortNetlistText(std::string_view file)
{
    const std::vector<std::string> physical = PhysicalLines(file);
    NetlistSections sections;
    sections.converted = (physical.empty() ? std::string() : WithoutLeadingBlanks(physical[0])) + "\r\n";
    if (physical.size() > 1)
        for (const std::string& line :
             NetlistLogicalLines(std::vector<std::string>(physical.begin() + 1, physical.end())))
            sections.Sort(line);
    return sections;
}

namespace {

bool Grew(const std::string& section, const char* head)
{
    return section.size() > std::string_view(head).size();
}

// Every model and subcircuit in use, and every one the netlist defines
// again, starts over with no use.
void ResetUseCounts(SpiceDoc& doc, const NetlistSections& sections)
{
    for (int i = 0; i < doc.models.count(); ++i)
        if (Model* m = doc.models.at(i);
            m && (m->useCount >= 0 || sections.modelNames.count(platform::asciiUpper(m->name))))
            m->useCount = 0;
    for (int i = 0; i < doc.subckts.count(); ++i)
        if (SubCkt* s = doc.subckts.at(i);
            s && (s->useCount >= 0 || sections.subcircuitNames.count(platform::asciiUpper(s->name))))
            s->useCount = 0;
}

// The ".MODEL" statement of a model row that no part uses, preceded by a
// line break; a part of the model's letter, left deleted, writes it. Empty
// when no part class takes the letter.
std::string UnusedModelStatement(SpiceDoc& doc, int row)
{
    const Model* m = doc.models.at(row);
    Part* p = m ? doc.CreatePart(m->letter, m->variant) : nullptr;
    if (!p)
        return {};
    p->modelIndex = row;
    p->SetModelName(m->name);
    const std::string text = "\r\n" + p->GetModelText();
    p->deletedState = 1;
    return text;
}

std::string SubcircuitStatement(const SubCkt& s)
{
    return "\r\n.SUBCKT " + s.name + " " + s.text;
}

// Parts read their own element lines and take their nodes in
// configuration 0. What the parts write about lines they cannot convert is
// returned; a line no part class takes goes to unknown.
std::string MakeElementParts(PartBrowser& doc, const std::string& elements, std::string& unknown)
{
    std::string notes;
    doc.SwitchConfig(0);
    std::istringstream lines(elements);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const int id = doc.MakeNewPartId(line.substr(0, line.find_first_of(" \t")), "", 0);
        Part* p = doc.partAt(id);
        if (!p) {
            unknown += line + "\r\n";
            continue;
        }
        // A part finds its line after a line break.
        std::string text = "\r\n" + line + "\r\n";
        p->ParseNetlistEntry(text, notes);
        doc.SpiceDoc::SetupNewPart(*p, nullptr, -1);
        std::vector<std::string> nodes;
        p->GetNodeList(nodes);
        doc.SetPartNodes(0, nodes, id, 1);
    }
    return notes;
}

// The statements of the rows of a model or subcircuit table that no part
// uses and whose names the netlist defined, each name once.
template <class Table, class StatementOf>
void AddUnusedDefinitions(Table& table, const std::set<std::string>& defined, std::string& section,
                          StatementOf statementOf)
{
    std::set<std::string> added;
    for (int i = 0; i < table.count(); ++i) {
        const auto* row = table.at(i);
        if (!row || row->useCount >= 1)
            continue;
        const std::string name = platform::asciiUpper(row->name);
        if (defined.count(name) && added.insert(name).second)
            section += statementOf(i);
    }
}

} // namespace

bool PartBrowser::InitializeFromNetlist(const std::string& path)
{
    std::string file;
    if (!ReadStoredFile(path, file))
        return false;
    NetlistSections sections = SortNetlistText(file);
    ResetUseCounts(*this, sections);
    const bool subcircuitsExtracted = Grew(sections.subcircuits, kSubcircuitSectionHead);
    if (subcircuitsExtracted) {
        sections.subcircuits = platform::asciiUpper(sections.subcircuits);
        ExtractSubckts(sections.subcircuits);
    }
    const bool modelsExtracted = Grew(sections.models, kModelSectionHead);
    if (modelsExtracted) {
        sections.models = platform::asciiUpper(sections.models);
        ExtractModels(sections.models);
    }
    std::string unknown;
    const std::string notes = MakeElementParts(*this, sections.elements, unknown);

    std::string result = conversionText + "** CONVERTED STATEMENTS **\r\n" + sections.converted + unknown + notes;
    conversionText.clear();
    if (modelsExtracted) {
        AddUnusedDefinitions(models, sections.modelNames, sections.models,
                             [this](int row) { return UnusedModelStatement(*this, row); });
        if (Grew(sections.models, kModelSectionHead))
            result += sections.models;
    }
    if (subcircuitsExtracted) {
        AddUnusedDefinitions(subckts, sections.subcircuitNames, sections.subcircuits,
                             [this](int row) { return SubcircuitStatement(*subckts.at(row)); });
        if (Grew(sections.subcircuits, kSubcircuitSectionHead))
            result += sections.subcircuits;
    }
    if (Grew(sections.codeModels, kCodeModelSectionHead))
        result += sections.codeModels;
    if (drawing.IsAttached())
        drawing.SetECuserList(result);
    return true;
}

namespace {

// The netlist beside a drawing: its path with the file name's extension
// (if any) replaced by ".cir".
std::string NetlistPathOf(const std::string& drawingPath)
{
    const std::size_t dot = drawingPath.rfind('.');
    const std::size_t folderEnd = drawingPath.find_last_of("/\\");
    const bool hasExtension = dot != std::string::npos && (folderEnd == std::string::npos || dot > folderEnd);
    return (hasExtension ? drawingPath.substr(0, dot) : drawingPath) + ".cir";
}

// The older editor's user statements: the netlist's lines after the title
// and before its marker line.
std::string OlderUserStatements(const std::string& netlist)
{
    const std::size_t marker = netlist.find("\r\n*DRAVMONT");
    const std::size_t titleEnd = netlist.find("\r\n");
    if (titleEnd == std::string::npos || marker == std::string::npos || titleEnd + 2 >= marker)
        return {};
    return netlist.substr(titleEnd + 2, marker - titleEnd - 2);
}

const char* const kConversionFailed = "Errors have been detected in the conversion\r\nLook in <Actions>, Simulation "
                                      "Setup, Edit\r\nTo review the error messages";
const char* const kConversionDone =
    "The conversion was completed without errors.\nPlease review User Statements in <Actions>, \"Simulation "
    "\nSetup\" and move analysis control statement into their\nappropriate analysis dialog forms. This step is\n"
    "necessary to generate proper .print statements and\nfor measurement scripts to work properly\n";

// The live parts of the current configuration that are code models (or
// those that are not) read their entries from the netlist.
void ParseConfigEntries(SpiceDoc& doc, bool codeModels, std::string& netlist, std::string& statements)
{
    for (int i : doc.PartsInConfig(doc.currentConfigNumber))
        if (Part* p = doc.partAt(i); p && (p->letter == 'A') == codeModels)
            p->ParseNetlistEntry(netlist, statements);
}

// After the conversion: a MOSFET takes its level from its model, and parts
// that need a model or a subcircuit and have none are noted in the log.
void NoteConvertedPartsWithoutModels(SpiceDoc& doc)
{
    for (int i : doc.PartsInConfig(doc.currentConfigNumber)) {
        Part* p = doc.partAt(i);
        if (!p)
            continue;
        if (p->letter == 'M' && p->GetModel())
            p->UpdateModelKind();
        const bool needsModel =
            std::string_view("DJMQZ").find(p->letter) != std::string_view::npos && p->modelIndex < 0;
        auto* x = dynamic_cast<xSubckt*>(p);
        const bool needsSubckt = x && !SubAssemblyOf(x) && x->currentIndex < 0;
        if (needsModel || needsSubckt)
            doc.conversionText += p->refDes + " has no model\r\n";
    }
}

} // namespace

void PartBrowser::Dravmont4Convert(const std::string& path)
{
    const std::string base = NetlistPathOf(!path.empty()          ? path
                                           : drawing.IsAttached() ? drawing.GetProjPathName()
                                                                  : std::string());
    std::string netlist;
    if (!ReadStoredFile(base, netlist))
        return;
    std::string control, statements;
    if (!path.empty())
        ReadStoredFile(base.substr(0, base.size() - 4) + ".cnt", control);
    else if (drawing.IsAttached())
        statements = drawing.GetECuserList();
    statements += OlderUserStatements(netlist) + "\r\n" + control;
    ExtractSubckts(statements);
    ExtractSubckts(netlist);
    ParseConfigEntries(*this, true, netlist, statements);
    ExtractModels(statements);
    ExtractModels(netlist);
    ParseConfigEntries(*this, false, netlist, statements);
    statements = platform::trimmed(statements, " ");
    for (int i = 0; i < subckts.count(); ++i)
        if (const SubCkt* s = subckts.at(i); s && s->useCount <= 0)
            statements += SubcircuitStatement(*s);
    for (int i = 0; i < models.count(); ++i)
        if (const Model* m = models.at(i); m && m->useCount <= 0)
            statements += UnusedModelStatement(*this, i);
    NoteConvertedPartsWithoutModels(*this);
    if (!conversionText.empty())
        statements = conversionText + statements;
    if (drawing.IsAttached())
        drawing.SetECuserList(statements);
    const bool errors = statements.find("*ERROR") != std::string::npos || !conversionText.empty();
    platform::messages().show(errors ? kConversionFailed : kConversionDone, "", platform::mb::Ok);
    conversionText.clear();
}

} // namespace browser
