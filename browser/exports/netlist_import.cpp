// A drawing's parts built from a netlist file in SPICE syntax: the text is
// sorted into element lines, subcircuit blocks, model and code-model
// statements and everything else; models and subcircuits go into the
// document's tables, the parts read their own lines, and what the browser
// does not keep becomes the drawing's user statements.
#include "browser/automation/part_browser.h"

#include "browser/parts/part_index.h"
#include "browser/parts/spice_text.h"
#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <cctype>
#include <sstream>

namespace browser {

namespace {

std::string Token(const std::string& line, int n)
{
    const char* cursor = line.c_str();
    std::string t;
    for (int i = 0; i < n; ++i)
        ReadNetlistToken(cursor, t, 1);
    return t;
}

const char* const kModelTypes =
    " C,C R,R CSW,W SW,S LTRA,O URC,U D,D NJF,J PJF,J NMOS,M PMOS,M NPN,Q PNP,Q NMF,Z PMF,Z";

} // namespace

namespace {

// The file's lines without their carriage returns.
std::vector<std::string> PhysicalLines(const std::string& file)
{
    std::vector<std::string> physical;
    std::istringstream in(file);
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        physical.push_back(l);
    }
    return physical;
}

// The logical lines of a netlist sorted by what becomes of them.
struct SortedNetlist {
    // The title, then the lines the browser does not keep (the drawing's
    // user statements).
    std::string converted;
    std::string elements;
    std::string subSection = "** Subcircuit Calls **\r\n";
    std::string modelSection = "** Model Calls **\r\n";
    std::string codeSection = "** Code Model Calls **\r\n";
    const std::size_t subHead = subSection.size();
    const std::size_t modelHead = modelSection.size();
    const std::size_t codeHead = codeSection.size();
    // The names defined, each followed by ",".
    std::string modelNames;
    std::string subNames;

    void Sort(const std::string& line)
    {
        if (line.empty())
            return;
        const char c = line[0];
        if (c != '*' && c != '+' && c != ';' && c != '.') {
            elements += line + "\r\n";
        } else if (IsPrefixNoCase(".end", line)) {
        } else if (IsPrefixNoCase(".subckt", line)) {
            subSection += line + "\r\n";
            subNames += Token(line, 2) + ",";
        } else if (IsPrefixNoCase(".model", line)) {
            modelNames += Token(line, 2) + ",";
            if (std::string(kModelTypes).find(" " + Token(line, 3) + ",") != std::string::npos)
                modelSection += line + "\r\n";
            else
                codeSection += line + "\r\n";
        } else {
            converted += line + "\r\n";
        }
    }
};

// Sorts the lines after the title. Logical lines: "+" lines join the line
// before; a subcircuit block is one logical line with its line breaks.
void SortLogicalLines(const std::vector<std::string>& physical, SortedNetlist& sorted)
{
    std::string current;
    bool inside = false;
    for (std::size_t i = 1; i < physical.size(); ++i) {
        std::string line = physical[i];
        line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
        if (!line.empty() && line[0] == '+') {
            current += " " + line.substr(1);
            continue;
        }
        if (inside) {
            current += "\r\n" + line;
            if (IsPrefixNoCase(".ends", line)) {
                inside = false;
                sorted.Sort(current);
                current.clear();
            }
            continue;
        }
        sorted.Sort(current);
        current = line;
        if (IsPrefixNoCase(".subckt", line))
            inside = true;
    }
    sorted.Sort(current);
}

// Every model and subcircuit in use, or defined again by the netlist, starts
// over with no use.
void ResetUseCounts(SpiceDoc& doc, const SortedNetlist& sorted)
{
    const std::string modelNames = platform::asciiUpper(sorted.modelNames);
    const std::string subNames = platform::asciiUpper(sorted.subNames);
    for (int i = 0; i < doc.models.count(); ++i)
        if (Model* m = doc.models.at(i);
            m && (m->useCount >= 0 || modelNames.find(platform::asciiUpper(m->name) + ",") != std::string::npos))
            m->useCount = 0;
    for (int i = 0; i < doc.subckts.count(); ++i)
        if (SubCkt* s = doc.subckts.at(i);
            s && (s->useCount >= 0 || subNames.find(platform::asciiUpper(s->name) + ",") != std::string::npos))
            s->useCount = 0;
}

// Replaces every occurrence of from in text with to.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
        text.replace(at, from.size(), to);
}

// The subcircuit blocks and model statements go into the document's tables.
void ExtractDefinitions(SpiceDoc& doc, const SortedNetlist& sorted)
{
    if (sorted.subSection.size() > sorted.subHead) {
        std::string text = platform::asciiUpper(sorted.subSection);
        ReplaceAll(text, ".SUBCKT", ".subckt");
        ReplaceAll(text, ".ENDS", ".ends");
        doc.ExtractSubckts(text);
    }
    if (sorted.modelSection.size() > sorted.modelHead) {
        std::string text = platform::asciiUpper(sorted.modelSection);
        ReplaceAll(text, ".MODEL", ".model");
        doc.ExtractModels(text);
    }
}

// One part per element line, with its nodes in configuration 0.
void MakeElementParts(PartBrowser& doc, const std::string& elements)
{
    std::istringstream lines(elements);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const int id = doc.MakeNewPartId(line.substr(0, line.find(' ')), "", 0);
        Part* p = doc.partAt(id);
        if (!p)
            continue;
        std::string netlist = line + "\r\n", statements = netlist;
        p->ParseNetlistEntry(netlist, statements);
        doc.SpiceDoc::SetupNewPart(*p, nullptr, -1);
        std::vector<std::string> nodes;
        p->GetNodeList(nodes);
        doc.SwitchConfig(0);
        doc.SetPartNodes(0, nodes, id, 1);
    }
}

} // namespace

bool PartBrowser::InitializeFromNetlist(const std::string& path)
{
    std::string file;
    if (!ReadStoredFile(path, file))
        return false;
    const std::vector<std::string> physical = PhysicalLines(file);
    if (physical.empty())
        return true;
    std::string title = physical[0];
    title.erase(0, std::min(title.find_first_not_of(' '), title.size()));
    SortedNetlist sorted;
    sorted.converted = title + "\r\n";
    SortLogicalLines(physical, sorted);
    ResetUseCounts(*this, sorted);
    ExtractDefinitions(*this, sorted);
    MakeElementParts(*this, sorted.elements);
    std::string result = "** CONVERTED STATEMENTS **\r\n" + sorted.converted;
    if (sorted.codeSection.size() > sorted.codeHead)
        result += sorted.codeSection;
    if (drawing.IsAttached())
        drawing.SetECuserList(result);
    return true;
}

} // namespace browser

namespace browser {

void PartBrowser::Dravmont4Convert(const std::string& path)
{
    std::string base = path.empty() ? (drawing.IsAttached() ? drawing.GetProjPathName() : std::string()) : path;
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    std::string netlist;
    if (!ReadStoredFile(base + ".cir", netlist))
        return;
    std::string control, statements;
    if (!path.empty())
        ReadStoredFile(base + ".cnt", control);
    else if (drawing.IsAttached())
        statements = drawing.GetECuserList();
    const std::size_t marker = netlist.find("\r\n*DRAVMONT");
    const std::size_t first = netlist.find("\r\n");
    if (first != std::string::npos && marker != std::string::npos && first + 2 < marker)
        statements += netlist.substr(first + 2, marker - first - 2);
    statements += "\r\n" + control;
    ExtractSubckts(statements);
    ExtractSubckts(netlist);
    auto parseEntries = [&](bool codeModels) {
        for (int i : PartsInConfig(currentConfigNumber))
            if (Part* p = partAt(i); p && (p->letter == 'A') == codeModels)
                p->ParseNetlistEntry(netlist, statements);
    };
    parseEntries(true);
    ExtractModels(statements);
    ExtractModels(netlist);
    parseEntries(false);
    statements = platform::trimmed(statements, " ");
    for (int i = 0; i < subckts.count(); ++i)
        if (const SubCkt* s = subckts.at(i); s && s->useCount <= 0)
            statements += "\r\n.SUBCKT " + s->name + " " + s->text;
    for (int i = 0; i < models.count(); ++i) {
        const Model* m = models.at(i);
        if (!m || m->useCount > 0)
            continue;
        Part* p = CreatePart(m->letter, m->variant);
        if (!p)
            continue;
        p->modelIndex = i;
        p->SetModelName(m->name);
        statements += "\r\n" + p->GetModelText();
        p->deletedState = 1;
    }
    for (int i : PartsInConfig(currentConfigNumber)) {
        Part* p = partAt(i);
        if (!p)
            continue;
        const bool needsModel = std::string("DJMQZ").find(p->letter) != std::string::npos && p->modelIndex < 0;
        auto* x = dynamic_cast<xSubckt*>(p);
        const bool needsSubckt = x && !SubAssemblyOf(x) && x->libraryIndex < 0;
        if (needsModel || needsSubckt)
            conversionText += p->refDes + " has no model\r\n";
    }
    if (!conversionText.empty())
        statements = conversionText + statements;
    if (drawing.IsAttached())
        drawing.SetECuserList(statements);
    const bool errors = statements.find("*ERROR") != std::string::npos || !conversionText.empty();
    platform::messages().show(
        errors
            ? "Errors have been detected in the conversion\r\nLook in <Actions>, Simulation Setup, Edit\r\nTo review "
              "the error messages"
            : "The conversion was completed without errors.\nPlease review User Statements in <Actions>, "
              "\"Simulation \nSetup\" and move analysis control statement into their\nappropriate analysis dialog "
              "forms. This step is\nnecessary to generate proper .print statements and\nfor measurement scripts to "
              "work properly\n",
        "", platform::mb::Ok);
    conversionText.clear();
}

} // namespace browser
