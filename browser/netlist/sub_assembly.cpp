// Sub-drawings in the netlist: one ".SUBCKT" block per sub-assembly part
// after the top-level parts, the save lines of the whole hierarchy, and the
// assembly tree that names instances and probe nodes. A sub-drawing that
// contains itself, directly or through others, is reported and not entered.
#include "browser/netlist/spice_doc.h"

#include "platform/message_service.h"
#include "platform/paths.h"

#include <algorithm>
#include <filesystem>

namespace browser {

namespace {

// A document's place on a walk, left on every way out.
struct WalkEntry {
    // The entry must outlive the recursion into children, so keep it as a named local; a temporary
    // would pop at once.
    WalkEntry(SpiceDoc::SubDrawingWalk& walk, const SpiceDoc* d) : walk_(walk) { walk_.push_back(d); }
    ~WalkEntry() { walk_.pop_back(); }
    // A copy would pop a second time and drop the caller's document from the walk.
    WalkEntry(const WalkEntry&) = delete;
    WalkEntry& operator=(const WalkEntry&) = delete;

private:
    SpiceDoc::SubDrawingWalk& walk_;
};

// The walk holds only the path from the start down to the current document, so two sibling parts
// may use the same sub-drawing without counting as a cycle.
bool OnWalk(const SpiceDoc::SubDrawingWalk& walk, const SpiceDoc* d)
{
    return std::find(walk.begin(), walk.end(), d) != walk.end();
}

void ReportCycle(const Part& part)
{
    platform::messages().show("Error part " + part.refDes + ": A circuit may not contain itself as a subassembly.", "",
                              platform::mb::Ok);
}

bool FileExists(const std::string& stored)
{
    // With an error_code a failed lookup reads as false instead of throwing; a directory gives
    // false too.
    std::error_code ec;
    return std::filesystem::is_regular_file(platform::nativePathFor(stored), ec);
}

bool EndsWord(const std::string& text, std::size_t end)
{
    // Lines end in "\r\n", so the '\r' is what follows the last name of a line.
    return end >= text.size() || text[end] == ' ' || text[end] == '\r';
}

// Whether the first occurrence of name in text stands as a whole word.
bool FirstOccurrenceIsWord(const std::string& text, const std::string& name)
{
    const std::size_t at = text.find(name);
    if (at == std::string::npos)
        return false;
    return (at == 0 || text[at - 1] == ' ') && EndsWord(text, at + name.size());
}

} // namespace

// Works on currentConfigNumber, so a caller that wants another configuration has to select it in
// this document first. The int is the part's index in the document.
std::vector<std::pair<int, xSubAssy*>> SpiceDoc::SubAssembliesInConfig() const
{
    std::vector<std::pair<int, xSubAssy*>> found;
    for (int i : PartsInConfig(currentConfigNumber))
        if (auto* part = SubAssemblyOf(partAt(i)))
            found.emplace_back(i, part);
    return found;
}

// With the drawing at C:\proj\top.x, a stored D:\lib\amp.x becomes C:\proj\amp.x, while a relative
// sub\amp.x keeps its folder and becomes C:\proj\sub\amp.x.
std::string SpiceDoc::SubDrawingPath(const xSubAssy& part)
{
    const std::string own = drawing.GetProjPathName();
    const std::size_t sep = own.find_last_of("\\/");
    const std::string folder = sep == std::string::npos ? std::string() : own.substr(0, sep + 1);
    std::string stored = part.libraryPath;
    // A stored full path keeps only its name: sub-drawings live beside the drawing.
    const bool absolute =
        (!stored.empty() && (stored[0] == '\\' || stored[0] == '/')) || (stored.size() > 1 && stored[1] == ':');
    if (absolute) {
        const std::size_t s = stored.find_last_of("\\/");
        stored = stored.substr(s + 1);
    }
    return folder + stored;
}

// Null means there is no child, it is not a SpiceDoc, or the application does not count it as
// live. Callers take null as the sign to open the file, then ask again to learn whether that
// worked.
SpiceDoc* SpiceDoc::OpenSubDocument(const xSubAssy& part) const
{
    auto* doc = dynamic_cast<SpiceDoc*>(part.ChildDocument());
    return app_.IsLiveDocument(doc) ? doc : nullptr;
}

// Recursion runs through BuildSubAssemblyBlock and SubcktBodyText back to here on the child
// document. The outermost call passes no walk and gets a fresh one; nested calls must hand theirs
// on, or a cycle would not be noticed.
std::string SpiceDoc::SubAssemblyBlocks(int config, const std::vector<std::uint32_t>& faultParts, int runKind,
                                        std::vector<std::string>& instancePath, SubDrawingWalk* walk)
{
    (void)config;
    SubDrawingWalk started;
    SubDrawingWalk& onWalk = walk ? *walk : started;
    // Entered before the loop so that a part pointing back at this very document is caught as
    // well.
    WalkEntry entry(onWalk, this);
    std::string text;
    for (const auto& [i, part] : SubAssembliesInConfig()) {
        const std::string file = SubDrawingPath(*part);
        if (!FileExists(file))
            continue;
        if (!OpenSubDocument(*part))
            drawing.OpenHierarcicalDrawing(file, part->instanceText, i);
        SpiceDoc* sub = OpenSubDocument(*part);
        // The message becomes part of the netlist text, and the remaining parts of this drawing
        // are left out.
        if (!sub)
            return text + "\r\nFailed to open Sub Assembly " + file + "\r\n for " + part->name + "\r\n";
        if (OnWalk(onWalk, sub)) {
            ReportCycle(*part);
            continue;
        }
        // The path must hold this part only while its block is built, since the child turns the
        // whole path into its name prefix.
        instancePath.push_back(part->refDes);
        sub->templateTolerance = templateTolerance;
        text += sub->BuildSubAssemblyBlock(part->configurationNumber, faultParts, runKind, instancePath, *part, onWalk);
        instancePath.pop_back();
    }
    return text;
}

// Runs on the child document, while part belongs to the parent drawing.
std::string SpiceDoc::BuildSubAssemblyBlock(int config, const std::vector<std::uint32_t>& faultParts, int runKind,
                                            std::vector<std::string>& instancePath, xSubAssy& part,
                                            SubDrawingWalk& walk)
{
    // PartsText and SubAssembliesInConfig take no configuration argument, so the wanted one has to
    // be selected before any text is built.
    if (drawing.GetDirty() || config != selectedConfig)
        SelectConfig(config);
    CConfig* c = FindConfig(config);
    if (!c)
        return {}; // the sub-drawing lacks the configuration: no block
    // Path X1, X2 puts "X1_X2_" before the configuration's own header, so two instances of one
    // drawing get blocks with different names.
    std::string header;
    for (const std::string& label : instancePath)
        header += label + "_";
    int nodes = 0;
    header += c->GetSubcktHeader(nodes);
    part.childHeader = header;
    return ".SUBCKT " + header + SubcktBodyText(*c, faultParts, runKind, instancePath, walk);
}

// Nested blocks follow this block's .ENDS, so the .SUBCKT definitions stand one after another
// instead of inside each other.
std::string SpiceDoc::SubcktBodyText(CConfig& config, const std::vector<std::uint32_t>& faultParts, int runKind,
                                     std::vector<std::string>& instancePath, SubDrawingWalk& walk)
{
    config.bridgeModels = &bridgeModels;
    // Emptied before PartsText runs, because the text is appended below and leftovers of an
    // earlier build would appear again.
    config.bridgeModelText.clear();
    // Both records start empty for each block, so what the parent has already emitted does not
    // suppress anything here.
    std::vector<std::string> emittedModels;
    std::map<std::string, int> subcktNames;
    std::string text = PartsText(faultParts, runKind, &instancePath, true, emittedModels, subcktNames);
    if (!faultParts.empty())
        text += faultText;
    text += config.bridgeModelText;
    text += ".ENDS \r\n";
    text += SubAssemblyBlocks(config.number, faultParts, runKind, instancePath, &walk);
    return text;
}

// Gives the body and .ENDS without a .SUBCKT line. The instance path starts empty, so nested
// blocks are prefixed from this drawing's own parts on.
std::string SpiceDoc::BuildSubcktBody(int config)
{
    if (drawing.GetDirty() || config != selectedConfig)
        SelectConfig(config);
    CConfig* c = FindConfig(config);
    if (!c)
        return {};
    std::vector<std::string> instancePath;
    SubDrawingWalk walk;
    return SubcktBodyText(*c, {}, 0, instancePath, walk);
}

// Count carries the position within the eight-name lines: ten names starting from 0 give one line
// of eight and a second of two. lastVector ends as the last live vector visited, even one without
// a name.
std::string SpiceDoc::BuildSaveLines(int& count, const std::string& prefix, ScriptVec*& lastVector)
{
    std::string text;
    VectorList* list = VectorListOf(currentConfigNumber);
    if (!list)
        return text;
    list->filterMode = static_cast<VectorFilter>(vectorOption);
    // The engine keeps every vector of a run unless a save line narrows it:
    // with every vector chosen, listing them would only drop the branch
    // currents the list does not name.
    if (list->filterMode == VectorFilter::AllNamed)
        return text;
    for (int i = list->FindNextVector(-1, *this, {}); i >= 0; i = list->FindNextVector(i, *this, {})) {
        ScriptVec* v = list->references[static_cast<std::size_t>(i)].get();
        if (!v->HasLivePart(*this))
            continue;
        const std::string name = v->GetVectorName(this, prefix);
        lastVector = v;
        if (name.empty()) {
            // Measurements hold positions in the list: a reference without a
            // name is detached, never removed.
            if (prefix.empty())
                v->Detach();
            continue;
        }
        // A repeated name is dropped before count moves, so it takes no place on the line.
        if (FirstOccurrenceIsWord(text, name))
            continue;
        if (count % 8 == 0) {
            if (count != 0)
                text += "\r\n";
            // In a control block the later lines continue the first with "+"; otherwise every line
            // is a complete "*#save" of its own.
            text += useControlBlock ? (count == 0 ? "save" : "+ ") : "*#save";
        }
        ++count;
        text += " " + name;
    }
    if (!text.empty())
        text += "\r\n";
    return text;
}

// Handles this document first, then its children depth first. A missing file is only noted, but
// clearing complete ends the walk at every level above too.
void SpiceDoc::WalkSubDrawings(std::string* text, int* count, const std::string& prefix, ScriptVec*& lastVector,
                               AssyTree* tree, bool treeOnly, std::string& missing, bool& complete,
                               SubDrawingWalk& walk)
{
    WalkEntry entry(walk, this);
    if (!treeOnly && text && count)
        *text += BuildSaveLines(*count, prefix, lastVector);
    for (const auto& [i, part] : SubAssembliesInConfig()) {
        const std::string file = SubDrawingPath(*part);
        if (!FileExists(file)) {
            missing += part->refDes + "::" + file + "\n";
            continue;
        }
        // Remembered before opening, because afterwards the child looks the same either way.
        const bool openedHere = !OpenSubDocument(*part);
        if (openedHere)
            drawing.OpenHierarcicalDrawing(file, part->instanceText, i);
        SpiceDoc* sub = OpenSubDocument(*part);
        if (!sub) {
            if (text)
                *text += "\r\nFailed to open Sub Assembly " + file + "\r\n for " + part->name + "\r\n";
            complete = false;
            return;
        }
        if (sub == this || OnWalk(walk, sub)) {
            ReportCycle(*part);
            complete = false;
            return;
        }
        // The innermost part comes first: X2 inside X1 gets ":X2:X1".
        const std::string subPrefix = ":" + part->refDes + prefix;
        CConfig* subConfig = sub->FindConfig(part->configurationNumber);
        AssyTree* node = tree ? tree->AddChild() : nullptr;
        if (node) {
            node->name = subPrefix;
            node->partIndex = i;
            node->configNumber = part->configurationNumber;
            node->chosenConfigNumber = part->configurationNumber;
            node->document = sub;
            node->configRecord = subConfig;
            for (int row = 0; row < part->instanceRowCount; ++row)
                if (IsNodeMode(part->InstanceRow(row).mode))
                    node->nodeNames.push_back(part->GetProperty(row));
        }
        if (openedHere || treeOnly)
            sub->drawing.SetInstanceNameMenu(subPrefix + "\n", false);
        if (!subConfig) {
            complete = false;
            return;
        }
        // The record belongs to the configuration, not to the instance, so with two instances the
        // later node stays. Without a tree it is set to null.
        subConfig->assemblyTree = node;
        // The recursion lists parts and vectors of the child's current configuration, so this has
        // to come first.
        if (sub->drawing.GetDirty() || sub->selectedConfig != part->configurationNumber)
            sub->SelectConfig(part->configurationNumber);
        // BuildSaveLines reads the option from its own document, so the choice is handed down
        // level by level.
        sub->vectorOption = vectorOption;
        // Restarting at 0 makes the child's names open a new save line rather than continue the
        // parent's.
        if (count)
            *count = 0;
        sub->WalkSubDrawings(text, count, subPrefix, lastVector, node, treeOnly, missing, complete, walk);
        if (!complete)
            return;
    }
}

void SpiceDoc::AppendSaveLinesTree(std::string& text, int& count, const std::string& prefix, ScriptVec*& lastVector,
                                   AssyTree* tree)
{
    std::string missing;
    bool complete = true;
    SubDrawingWalk walk;
    // An incomplete walk suppresses the list of missing files, which would cover only the part
    // walked so far.
    WalkSubDrawings(&text, &count, prefix, lastVector, tree, false, missing, complete, walk);
    if (complete && !missing.empty())
        platform::messages().show("Unable to locate the following subdrawings\n\n" + missing, "", platform::mb::Ok);
}

void SpiceDoc::BuildAssemblyTree(const std::string& prefix, AssyTree* tree)
{
    std::string missing;
    bool complete = true;
    ScriptVec* last = nullptr;
    SubDrawingWalk walk;
    // Null text and count, together with treeOnly, switch the save lines off; nodes, menus and
    // configuration selection remain.
    WalkSubDrawings(nullptr, nullptr, prefix, last, tree, true, missing, complete, walk);
    if (complete && !missing.empty())
        platform::messages().show("Unable to locate the following subdrawings\n\n" + missing, "", platform::mb::Ok);
}

AssyTree* SpiceDoc::ProjectTree()
{
    SpiceDoc* top = app_.projectDocument;
    if (!top)
        return nullptr;
    // An attached drawing decides the configuration itself; otherwise the document's current
    // number is used.
    const int config = top->drawing.IsAttached() ? top->drawing.GetConfig() : top->currentConfigNumber;
    CConfig* c = top->FindConfig(config);
    if (!c)
        return nullptr;
    return c->assemblyTree ? c->assemblyTree : RebuildAssyTree(*top, config, *c);
}

} // namespace browser
