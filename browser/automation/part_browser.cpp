/*
 * Carries out the calls a drawing editor makes on the parts behind its drawing: creating and
 * browsing for parts, reading and setting their properties, feeding them nodes, building netlists,
 * and copying or deleting them. The editor names a part by its integer id, an index into the parts
 * table, and gets a neutral answer such as empty text or -1 when no part is there. Deletion is a
 * mark on the part, which keeps ids stable and lets a retired part come back. Preferred and recent
 * lists, row modes and the current project live in the shared application object, while models,
 * subcircuits and configurations belong to the document.
 */
#include "browser/automation/part_browser.h"

#include "browser/parts/behavioral_source.h"
#include "browser/parts/code_model.h"
#include "browser/parts/mutual.h"
#include "browser/parts/part_index.h"
#include "browser/parts/source.h"
#include "browser/parts/spice_text.h"
#include "browser/parts/test_point.h"
#include "platform/message_service.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "symbols/versioned_archive.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace browser {

namespace {

const char* const kProfile = "browser";

} // namespace

// The loops fill the slots the two lists already have and add none, so both lists must have their
// size before this runs. A missing entry reads as empty text.
void CBrowserApp::Load()
{
    for (std::size_t i = 0; i < preferred.size(); ++i)
        preferred[i] = platform::getProfileString(kProfile, "Preferred_Parts", "Entry " + std::to_string(i), "");
    for (std::size_t i = 0; i < recent.size(); ++i)
        recent[i] = platform::getProfileString(kProfile, "Most_recent_parts", "Entry " + std::to_string(i), "");
}

void CBrowserApp::Save() const
{
    // The count n is the number of profile entries, not the list's length: with three preferred
    // parts, "Entry 3" to "Entry 63" are deleted, so a shortened list leaves no stale names for
    // the next Load.
    auto write = [](const char* section, const std::vector<std::string>& list, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::string entry = "Entry " + std::to_string(i);
            // Names of 2 to 31 characters are stored; an empty slot or a name outside that range
            // has its entry removed.
            if (i < list.size() && list[i].size() >= 2 && list[i].size() < 32)
                platform::writeProfileString(kProfile, section, entry, list[i]);
            else
                platform::deleteProfileEntry(kProfile, section, entry);
        }
    };
    write("Preferred_Parts", preferred, 64);
    write("Most_recent_parts", recent, 8);
}

// Builds the comma-separated text that the drawing's menu takes, with "-" between the two groups.
// Preferred "2N2222" and "LM741" with recent "1N4148" give "2N2222,LM741,-,1N4148,".
std::string CBrowserApp::PreferredPartsText() const
{
    std::string text;
    for (const auto& p : preferred) {
        // The first empty slot ends the preferred group, whereas empty slots among the recent
        // parts below are merely skipped.
        if (p.empty())
            break;
        text += p + ",";
    }
    text += "-,";
    for (const auto& r : recent)
        if (!r.empty())
            text += r + ",";
    return text;
}

// ---- object lifetime --------------------------------------------------------

PartBrowser::PartBrowser(CBrowserApp& app) : SpiceDoc(app)
{
    app.Start();
    // Paired with the destructor's decrement, which saves the lists when the count returns to
    // zero.
    ++app.liveObjects;
}

PartBrowser::~PartBrowser()
{
    if (drawing.IsAttached()) {
        try {
            // The drawing's links back to this object must be cleared while the dispatch is still
            // attached, since they are sent through it. An exception here is swallowed because one
            // that escaped a destructor would end the program.
            drawing.SetIpcPtr(nullptr);
            drawing.SetMarriksDispatch(nullptr);
        } catch (const std::exception&) {
            // the drawing may already be gone
        }
        drawing.DetachDispatch();
    }
    // The shared application object outlives this document, so its pointer must not be left aimed
    // at freed memory.
    if (app_.symbolEditorDocument == this)
        app_.symbolEditorDocument = nullptr;
    if (--app_.liveObjects == 0)
        app_.Save();
}

void PartBrowser::setDispatch(std::shared_ptr<platform::Dispatch> drawingObject)
{
    drawing.AttachDispatch(std::move(drawingObject));
}

// Keeps the per-name use count of library subcircuits; a positive delta adds one use and anything
// else drops one. Parts of other kinds and sub-assemblies are passed over, so callers may hand in
// any part.
void PartBrowser::CountSubcktUse(Part& part, int delta)
{
    auto* x = dynamic_cast<xSubckt*>(&part);
    if (!x || SubAssemblyOf(x))
        return;
    // A call that currently uses its private copy is counted under the copy's name. The test for
    // privateIndex >= 0 matters when both indexes are -1: they are equal, yet there is no private
    // copy.
    const std::string name = x->currentIndex == x->privateIndex && x->privateIndex >= 0 ? x->privateName : x->name;
    if (delta > 0)
        AddSubcktUse(name);
    else
        DropSubcktUse(name);
}

// ---- part creation and choice -------------------------------------------------

void PartBrowser::NameFromIndex(Part& part, const std::string& name)
{
    part.name = name;
    // A subcircuit call finds its definition in the library by this name.
    if (auto* x = dynamic_cast<xSubckt*>(&part); x && !SubAssemblyOf(x))
        x->modelName = name;
}

std::string PartBrowser::GetPart(EditorMenu* menu, const std::string&)
{
    DoBrowse(menu);
    return {};
}

// Runs the browser on a copy of the remembered menu and creates no part, so edits made in the
// dialog are dropped and just its answer survives, in lastResult.
std::string PartBrowser::GetSymbol()
{
    EditorMenu scratch;
    if (app_.preferredPartsMenu)
        scratch = *app_.preferredPartsMenu;
    PartBrowserChoice choice;
    lastResult = ui().RunPartBrowser(*this, scratch, choice);
    return {};
}

// Runs the parts browser and, on Ok, creates the chosen part and returns its id; the return is -1
// when no part was made. The user's edits to the preferred list go back to the drawing as one menu
// text.
int PartBrowser::DoBrowse(EditorMenu* menu)
{
    EditorMenu scratch;
    if (menu) {
        // Copying stops at the separator, because the recent parts that follow it are rebuilt from
        // the application's list further down.
        for (const std::string& item : menu->items) {
            if (item == "-" || item.empty())
                break;
            scratch.items.push_back(item);
        }
    } else {
        // A caller without a menu of its own (the editor's Parts Browser
        // command) edits the library's preferred list as its menu shows it:
        // the menu's first entry, then the preferred parts.
        scratch.items.emplace_back();
        for (const std::string& part : app_.preferred) {
            if (part.empty())
                break;
            scratch.items.push_back(part);
        }
    }
    app_.preferredPartsMenu = menu;
    const std::vector<std::string> before = menu ? menu->items : scratch.items;
    int result = -1;
    PartBrowserChoice choice;
    // An answer of -1 leaves at once, with the menu and lastResult untouched; other answers go on
    // to the menu update.
    const int answer = ui().RunPartBrowser(*this, scratch, choice);
    if (answer == -1)
        return result;
    bool changed = scratch.items != before;
    std::string text;
    // Entry 0 is the menu's own first entry and not a part, so it is left out: {"", "2N2222",
    // "LM741"} gives "2N2222,LM741,".
    for (std::size_t i = 1; i < scratch.items.size(); ++i)
        text += scratch.items[i] + ",";
    CBrowserApp& app = app_;
    // Without a menu of the caller's the whole menu is sent back, so its
    // recent parts stay after a Cancel too.
    if (answer == platform::id::Ok || !menu) {
        const auto& name = choice.displayName;
        // A name found in either list stays where it is, so choosing a part again causes no
        // reordering and no duplicate.
        if (answer == platform::id::Ok && std::find(app.recent.begin(), app.recent.end(), name) == app.recent.end() &&
            std::find(app.preferred.begin(), app.preferred.end(), name) == app.preferred.end()) {
            app.recent.insert(app.recent.begin(), name);
            changed = true;
        }
        // Eight slots are kept: a ninth name pushes the oldest off the end, and a shorter list is
        // padded with empty strings, at which the loop below stops.
        app.recent.resize(8);
        text += "-,";
        for (const auto& r : app.recent) {
            if (r.empty())
                break;
            text += r + ",";
        }
    }
    if (changed && drawing.IsAttached())
        drawing.LoadPPLmenu(text);
    if (answer == platform::id::Ok) {
        result = ApplyBrowseSelection(choice);
        if (Part* p = partAt(result)) {
            // ApplyBrowseSelection only fills in names and paths. The part becomes usable through
            // these steps, which work on the model it loads and on its place in the document.
            p->LoadModelFromLibrary(0, 0);
            p->InitFailureModes();
            SpiceDoc::SetupNewPart(*p, nullptr, -1);
            p->OnModelLevelChanged();
            CountSubcktUse(*p, 1);
        }
    } else {
        lastResult = answer;
    }
    return result;
}

// Creates the part and fills in its identity from the index entry, without loading a model or
// registering it. DoBrowse and ReplacePartModel do that afterwards, so another caller must do it
// too.
int PartBrowser::ApplyBrowseSelection(const PartBrowserChoice& choice)
{
    Part* p = CreatePart(choice.entry.letter, static_cast<unsigned char>(choice.entry.subtype));
    if (!p)
        return -1;
    NameFromIndex(*p, choice.entry.name);
    p->libraryPath = choice.entry.modelLibrary;
    // A symbol picked in the dialog takes precedence over the index entry's own; its library and
    // name are joined with a backslash.
    p->symbolPath =
        choice.symbolName.empty() ? choice.entry.symbolLibrary : choice.symbolLibrary + "\\" + choice.symbolName;
    p->refNumber = NextRefNumber(p->letter);
    p->deletedState = 0;
    // A designator already set by then is kept; otherwise letter 'R' and number 12 make "R12".
    if (p->refDes.empty())
        p->refDes = std::string(1, p->letter) + std::to_string(p->refNumber);
    // The subtype is a digit character, so '2' becomes symbol variant 2.
    p->symbolVariant = choice.entry.subtype - '0';
    p->partNumber = choice.displayName;
    return p->partId;
}

// Puts the new part in the old one's table slot, so that whatever refers to the part by id now
// reaches the new one. With old id 5 and new id 9, slot 5 ends up holding the new part, and the
// old part sits in slot 9 marked as deleted.
int PartBrowser::ReplacePartModel(Part& oldPart, Part& newPart)
{
    // The package section must be released while the old part still has its original id.
    ReleasePartFromPackage(oldPart);
    const int oldId = oldPart.partId, newId = newPart.partId;
    // The swap exchanges the owning pointers and not the parts themselves, so both references stay
    // valid. The partId fields must follow, because each has to equal its part's slot.
    std::swap(parts[static_cast<std::size_t>(oldId)], parts[static_cast<std::size_t>(newId)]);
    newPart.partId = oldId;
    oldPart.partId = newId;
    oldPart.deletedState = 1;
    // Model loading and registration wait until the ids are exchanged, so they see the part under
    // its final id.
    newPart.LoadModelFromLibrary(0, 0);
    newPart.InitFailureModes();
    SpiceDoc::SetupNewPart(newPart, nullptr, -1);
    newPart.OnModelLevelChanged();
    newPart.deletedState = 0;
    return 1;
}

// Returns false with the old part unchanged when no new one could be made.
bool PartBrowser::ReplaceWithNewPart(Part& oldPart, const PartBrowserChoice& choice)
{
    Part* made = partAt(ApplyBrowseSelection(choice));
    if (!made)
        return false;
    ReplacePartModel(oldPart, *made);
    // Read after the replacement, when the new part already carries the old id; the drawing knows
    // its symbol by that number.
    const int id = made->partId;
    WithDrawing(drawing, [&](CDravDrawingDriver& d) {
        d.InvalidatePart(id);
        d.ReplaceSymbol(id, made->symbolPath);
        d.UpdateModifiedPart(id);
    });
    SetDirty();
    return true;
}

// Marks a part as deleted in a way RestorePart can undo: the part stays in the table and normally
// keeps its package and instance indexes, while its gate slot is given up for others.
void PartBrowser::RetirePart(int id)
{
    Part* p = partAt(id);
    if (!p)
        return;
    p->deletedState = 2;
    if (p->packageIndex >= 0 && p->instanceIndex >= 0 && CheckComponentData(*p, true) == 0 &&
        p->packageIndex < static_cast<int>(partArrays.size())) {
        PartArray& pa = *partArrays[static_cast<std::size_t>(p->packageIndex)];
        if (p->instanceIndex < static_cast<int>(pa.instances.size())) {
            ComponentInstance& ci = *pa.instances[static_cast<std::size_t>(p->instanceIndex)];
            // Slots hold ids as unsigned numbers; 0xFFFFFFFF reads as -1 when signed, which
            // RestorePart takes as a free slot.
            for (auto& s : ci.gateParts)
                if (static_cast<std::int32_t>(s) == id)
                    s = 0xFFFFFFFFu;
            // With a slot just freed, the instance can take a part again.
            ci.full = 0;
        } else {
            // The instance no longer exists, so the indexes are cleared to keep later lookups from
            // following them.
            p->packageIndex = p->instanceIndex = p->gateIndex = -1;
        }
    }
    // Built assembly trees can still contain the sub-assembly, so they are dropped when it goes.
    if (SubAssemblyOf(p))
        app_.FreeAssyTrees();
    CountSubcktUse(*p, -1);
}

// Undoes RetirePart: clears the mark, takes a gate slot again and counts the subcircuit use that
// was dropped.
void PartBrowser::RestorePart(int id)
{
    Part* p = partAt(id);
    if (!p)
        return;
    p->deletedState = 0;
    if (ComponentInstance* ci = InstanceOf(*p)) {
        auto& slots = ci->gateParts;
        // The first free slot is taken, which need not be the old one. In slots {7, free, free}, a
        // part that had gate 2 comes back at gate 1, so gateIndex is written anew.
        auto free =
            std::find_if(slots.begin(), slots.end(), [](std::uint32_t v) { return static_cast<std::int32_t>(v) < 0; });
        if (free != slots.end()) {
            *free = static_cast<std::uint32_t>(id);
            p->gateIndex = static_cast<std::int32_t>(free - slots.begin());
        }
        // Worked out from all slots and not simply set, because other sections may still be free.
        ci->full =
            std::none_of(slots.begin(), slots.end(), [](std::uint32_t v) { return static_cast<std::int32_t>(v) < 0; });
    }
    CountSubcktUse(*p, 1);
}

// Creates a part from either a single type letter or a library name, told apart by length. Returns
// -1 for empty text, a name missing from the index, or a part that can't be created.
int PartBrowser::GetNewPartId(const std::string& kind, int variant)
{
    Part* p = nullptr;
    if (kind.size() < 2) {
        if (kind.empty())
            return -1;
        // A single letter may come in either case, "r" making an 'R' part, but the part's name
        // keeps the text as passed. No library model is loaded on this path.
        p = CreatePart(static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0]))), variant);
        if (!p)
            return -1;
        p->InitFailureModes();
        p->name = kind;
        p->refNumber = NextRefNumber(p->letter);
    } else {
        PartIndexEntry entry;
        if (!LookupPartIndex(kind, entry))
            return -1;
        p = CreatePart(entry.letter, variant);
        if (!p)
            return -1;
        NameFromIndex(*p, entry.name);
        p->libraryPath = entry.modelLibrary;
        p->symbolPath = GetPartSymbolPath(entry);
        p->symbolVariant = entry.subtype - '0';
        p->partNumber = kind;
        p->refNumber = NextRefNumber(p->letter);
        if (p->refDes.empty())
            p->refDes = std::string(1, p->letter) + std::to_string(p->refNumber);
        // The names and paths set above have to be in place first, since the model is looked up
        // through them.
        p->LoadModelFromLibrary(1, 0);
        CountSubcktUse(*p, 1);
        p->InitFailureModes();
        SpiceDoc::SetupNewPart(*p, nullptr, -1);
        p->OnModelLevelChanged();
    }
    p->deletedState = 0;
    return p->partId;
}

// Creates a part for a given designator and name. A name found in the index decides the part's
// letter and model; otherwise the designator's first letter decides, and the part gets no library
// or symbol path.
int PartBrowser::MakeNewPartId(const std::string& refdes, const std::string& name, int variant)
{
    std::string trimmed = name;
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.pop_back();
    std::string lookup = trimmed, kept;
    // The search starts at 1 so that a name beginning with "_0" is not cut down to nothing.
    const std::size_t zero = trimmed.find("_0", 1);
    // For 'A' parts a numbered name stands for a shared definition: "BUF_01" is looked up as
    // "BUF_Def", and the full name is kept aside in kept.
    if (!refdes.empty() && refdes[0] == 'A' && zero != std::string::npos) {
        kept = trimmed;
        lookup = trimmed.substr(0, zero) + "_Def";
    }
    PartIndexEntry entry;
    Part* p = nullptr;
    if (lookup.size() > 1 && LookupPartIndex(lookup, entry)) {
        p = CreatePart(entry.letter, variant);
        if (!p)
            return -1;
        p->refDes = refdes;
        p->InitFailureModes();
        NameFromIndex(*p, entry.name);
        p->libraryPath = entry.modelLibrary;
        p->symbolPath = GetPartSymbolPath(entry);
        p->symbolVariant = entry.subtype - '0';
        p->partNumber = lookup;
        p->refNumber = NextRefNumber(p->letter);
        p->LoadModelFromLibrary(1, 0);
        SpiceDoc::SetupNewPart(*p, nullptr, -1);
        p->OnModelLevelChanged();
        p->deletedState = 0;
        // The original name is put back after the model has loaded, because NameFromIndex had
        // replaced it with the index name for the lookup. partNumber keeps the "_Def" form.
        if (!kept.empty())
            p->name = kept;
    } else {
        if (refdes.empty())
            return -1;
        p = CreatePart(static_cast<char>(std::toupper(static_cast<unsigned char>(refdes[0]))), variant);
        if (!p)
            return -1;
        p->InitFailureModes();
        p->name = trimmed;
        p->partNumber = trimmed;
        p->refNumber = NextRefNumber(p->letter);
        p->deletedState = 0;
        p->refDes = refdes;
        p->libraryPath.clear();
        p->symbolPath.clear();
    }
    // The designator ends at its first blank, so "R5 10k" becomes "R5". A blank in the first
    // position is left alone, as cutting there would empty the text.
    const std::size_t blank = p->refDes.find(' ');
    if (blank != std::string::npos && blank > 0)
        p->refDes.erase(blank);
    return p->partId;
}

// Creates a sub-assembly part that stands for one configuration of another drawing, copying that
// configuration's ports, parameters and header into the part. Returns -1 when the drawing or
// configuration isn't found or its use would be recursive.
int PartBrowser::GetNewPartIdX(const std::string& assemblyName, const std::string& path, const std::string& third)
{
    auto* p = SubAssemblyOf(CreatePart('X', 2));
    if (!p)
        return -1;
    p->InitFailureModes();
    p->name = assemblyName;
    p->refNumber = NextRefNumber('X');
    if (p->refDes.empty())
        p->refDes = "X" + std::to_string(p->refNumber);
    p->deletedState = 0;
    p->libraryPath = path;
    p->instanceText = third;
    // When the child document can't be reached yet, the drawing is asked to open it, and the
    // second OpenSubDocument below picks up the result.
    if (!OpenSubDocument(*p))
        drawing.OpenHierarcicalDrawing(path, third, p->partId);
    SpiceDoc* child = OpenSubDocument(*p);
    if (child) {
        CConfig* found = nullptr;
        for (auto& c : child->configs)
            if (c && c->subcktName == assemblyName && child->FindConfig(c->number)) {
                found = c.get();
                break;
            }
        if (found) {
            p->configurationNumber = found->number;
            // A drawing must not contain itself, directly or through its tree. The use is refused
            // if the child is this document, or if the path of the current configuration's
            // assembly tree already has the found configuration.
            bool recursive = child == this;
            if (CConfig* own = FindConfig(currentConfigNumber))
                recursive = recursive || PathHasAssyInstance(own->assemblyTree, found->number, child);
            if (!recursive) {
                p->configurationName = found->subcktName;
                std::vector<xSubAssy::Port> ports;
                // Families and parameter values may be shorter lists than their names; a missing
                // family counts as "ANALOG" and a missing value as empty text.
                for (std::size_t i = 0; i < found->subcktNodes.size(); ++i)
                    ports.push_back({found->subcktNodes[i],
                                     i < found->nodeFamilies.size() ? found->nodeFamilies[i] : std::string("ANALOG")});
                std::vector<xSubAssy::Parameter> params;
                for (std::size_t i = 0; i < found->parameterNames.size(); ++i)
                    params.push_back({found->parameterNames[i],
                                      i < found->parameterValues.size() ? found->parameterValues[i] : std::string()});
                p->BuildFromConfiguration(ports, params);
                int n = 0;
                p->childHeader = found->GetSubcktHeader(n);
                return p->partId;
            }
            platform::messages().show("This drawing-configuration was used previously in\nthis project; resulting in a "
                                      "recursive usage\nthat is not permitted",
                                      "", platform::mb::Ok);
        }
    }
    // All failures after creation end here. The part stays in its slot, marked deleted, so the ids
    // of the other parts don't shift.
    p->deletedState = 1;
    return -1;
}

void PartBrowser::SetChildDocument(PartBrowser* child, int id)
{
    auto* p = SubAssemblyOf(partAt(id));
    if (p)
        p->SetChildDocument(child);
}

// First step of a sweep: InitUnused zeroes the counts, SetUsed is then called for the parts the
// drawing still shows, and DeleteUnused removes the rest. Leaving out a step makes the sweep
// delete or keep the wrong parts.
void PartBrowser::InitUnused()
{
    for (auto& p : parts)
        if (p)
            p->drawingUseCount = 0;
}

// The result tells only whether the id was non-negative; an id without a part also gives true and
// counts nothing.
bool PartBrowser::SetUsed(int id)
{
    if (id < 0)
        return false;
    if (Part* p = partAt(id))
        ++p->drawingUseCount;
    return true;
}

// Deletes the parts whose use count is still zero. It relies on a complete round of SetUsed calls,
// since a part that was missed is treated as unused.
void PartBrowser::DeleteUnused()
{
    for (auto& pp : parts) {
        Part* p = pp.get();
        if (!p || p->drawingUseCount != 0)
            continue;
        p->deletedState = 1;
        if (p->packageIndex >= 0 && p->instanceIndex >= 0) {
            // The section is released only if the package exists, but the indexes are cleared in
            // both cases, so the deleted part no longer points into a package.
            if (p->packageIndex < static_cast<int>(partArrays.size()))
                ReleaseSection(*p);
            p->packageIndex = p->instanceIndex = -1;
        }
    }
}

void PartBrowser::RestorePPLMenu(EditorMenu* menu)
{
    // Menus are compared by address, so the drawing's menu is reloaded when the editor hands over
    // a different menu object and not on repeated calls with the same one.
    if (menu && menu != app_.preferredPartsMenu) {
        app_.preferredPartsMenu = menu;
        if (drawing.IsAttached())
            drawing.LoadPPLmenu(app_.PreferredPartsText());
    }
}

// ---- properties and labels -------------------------------------------------------

std::string PartBrowser::GetPartName(int id)
{
    const Part* p = partAt(id);
    return p ? p->name : std::string();
}
// A missing part gives -1, because 0 is itself a variant.
int PartBrowser::GetPartSymbolVariant(int id)
{
    const Part* p = partAt(id);
    return p ? p->symbolVariant : -1;
}
std::string PartBrowser::GetLibraryPathName(int id)
{
    const Part* p = partAt(id);
    return p ? p->libraryPath : std::string();
}
std::string PartBrowser::GetPartSymbol(int id)
{
    const Part* p = partAt(id);
    return p ? p->symbolPath : std::string();
}
bool PartBrowser::SetPartSymbolVariant(int id, int variant)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p)
        return false;
    p->symbolVariant = variant;
    return true;
}
void PartBrowser::SetPartSymbol(int id, const std::string& symbol)
{
    if (Part* p = InTable(id) ? partAt(id) : nullptr)
        p->symbolPath = symbol;
}

// Opens the part's property sheet and returns its answer, which also stays in lastResult. A
// negative id gives 0 and leaves lastResult as it was; an id without a part sets it to 0.
int PartBrowser::DoLabel(int id, const std::string& caption)
{
    if (id < 0)
        return 0;
    Part* p = partAt(id);
    if (!p) {
        lastResult = 0;
        return 0;
    }
    lastResult = p->DoLabel(caption);
    // A refusal is raised as an automation error, so the caller can't mistake it for something the
    // user answered in the sheet.
    if (lastResult == PartSheetService::kRefusedWhileOpen)
        throw platform::DispatchError(platform::DispatchStatus::Exception,
                                      "A part's property sheet is already open; DoLabel runs once it is closed.");
    return lastResult;
}

std::string PartBrowser::GetLabelComment(int id)
{
    const Part* p = partAt(id);
    return p ? p->labelComment : std::string();
}
std::string PartBrowser::GetLabel(int id)
{
    const Part* p = partAt(id);
    return p ? p->label : std::string();
}
bool PartBrowser::CanEditComment(int id)
{
    if (id < 0)
        return false;
    Part* p = partAt(id);
    // An id without a part counts as editable; only label mode 2 locks the comment.
    return !p || p->labelMode != 2;
}

// Steps through the rows of a part: start with -1 and pass back each result until -1 returns. With
// three rows the answers are 0, 1, 2 and then -1.
int PartBrowser::GetNextProperty(int id, int row)
{
    if (row < -1)
        row = -1;
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p || row + 1 >= p->instanceRowCount)
        return -1;
    return row + 1;
}

std::string PartBrowser::getPropertyName(int id, int row)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p || row < 0 || row >= p->instanceRowCount)
        return {};
    const char* n = p->InstanceRow(row).name;
    // A row may have no name, and building a string from a null pointer is undefined, so it is
    // turned into empty text.
    return n ? n : "";
}

int PartBrowser::GetPropertyType(int id, int row)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    return p && row >= 0 && row < p->instanceRowCount ? p->InstanceRow(row).type : -1;
}

int PartBrowser::GetPropertyMode(int id, int row)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p || row < 0 || row >= p->instanceRowCount)
        return -1;
    const PartPropertyEntry& entry = p->InstanceRow(row);
    // The key is the address of the class's table row, so a mode set through one part is also
    // found through another part of the same class. A row without such an entry answers with the
    // mode in its table.
    const auto set = app_.instanceRowModes.find(&entry);
    return set != app_.instanceRowModes.end() ? set->second : entry.mode;
}

// The class's table is constant (it may sit in read-only memory): the new
// mode is kept beside it, for every part of the class.
bool PartBrowser::SetPropertyMode(int id, int row, int mode)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p || row < 0 || row >= p->instanceRowCount || p->GetInstanceTable() == nullptr)
        return false;
    app_.instanceRowModes[&p->InstanceRow(row)] = mode;
    return true;
}

// Rows from 0 up give property values, and the special row -100 gives the definition behind the
// part, as model or subcircuit text. Other negative rows give empty text.
std::string PartBrowser::GetPropertyValue(int id, int row)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p)
        return {};
    if (row >= 0) {
        std::string text;
        // A behavioral expression and a source's generator text are taken from the objects
        // themselves, matching the rows that SetPropertyValue sends to their own setters.
        if (auto* b = dynamic_cast<Behavioral*>(p); b && row == 1)
            text = b->expression;
        else if (auto* s = dynamic_cast<Source*>(p); s && row == Source::kGeneratorRow)
            text = s->GeneratorText();
        else
            text = p->GetProperty(row);
        if (!text.empty() && p->letter != 'Y' &&
            std::tolower(static_cast<unsigned char>(text[0])) != std::tolower(static_cast<unsigned char>(p->letter)))
            text = std::string(1, p->letter) + text;
        return text;
    }
    if (row == -100) {
        // An 'A' part has its definition cut out of its netlist text, from ".MODEL" to the end;
        // without that word the answer is empty.
        if (p->letter == 'A') {
            std::string t;
            p->GetNetlistText(t, 0);
            const std::size_t at = t.find(".MODEL");
            return at == std::string::npos ? std::string() : t.substr(at);
        }
        if (dynamic_cast<xSubckt*>(p)) {
            const int index = subckts.FindSubckt(p->name);
            const SubCkt* s = subckts.at(index);
            // The stored text lacks the opening keyword and name, so the header is put back in
            // front: ".SUBCKT ", the name, a blank, then the text.
            return s ? ".SUBCKT " + s->name + " " + s->text : std::string();
        }
        if (p->modelIndex >= 0)
            return p->GetModelText();
    }
    return {};
}

bool PartBrowser::SetPropertyValue(int id, int row, const std::string& text)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p || row < 0)
        return false;
    // These two rows go through the part's own setters and not SetProperty. GetPropertyValue makes
    // the same distinction, so the two must be changed together.
    if (auto* b = dynamic_cast<Behavioral*>(p); b && row == 1)
        b->SetExpression(text);
    else if (auto* s = dynamic_cast<Source*>(p); s && row == Source::kGeneratorRow)
        s->SetGeneratorText(text);
    else
        p->SetProperty(row, text);
    return true;
}

void PartBrowser::SetLabel(int id, const std::string& text)
{
    if (id < 0)
        return;
    std::string t = text;
    // As in MakeNewPartId, the designator ends at the first blank, so "R5 10k" sets "R5"; a
    // leading blank is not a cut.
    const std::size_t blank = t.find(' ');
    if (blank != std::string::npos && blank > 0)
        t.erase(blank);
    if (Part* p = InTable(id) ? partAt(id) : nullptr)
        p->SetRefDes(t);
}

// Gives entry n, counted from 0, of the pin lines of the gate the part occupies. A part outside a
// package, or an index out of range, gives empty text.
std::string PartBrowser::GetPinout(int id, int n)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p)
        return {};
    const Component* c = ComponentOf(*p);
    if (!c || p->gateIndex < 0 || p->gateIndex >= static_cast<int>(c->gates.size()))
        return {};
    const auto& pins = c->gates[static_cast<std::size_t>(p->gateIndex)]->lines;
    return n >= 0 && n < static_cast<int>(pins.size()) ? pins[static_cast<std::size_t>(n)] : std::string();
}

// Tells whether a test point may be attached to a part. For the kind starting with "x" it also
// records or clears the link on the test point, so it isn't a plain query there.
bool PartBrowser::OkToAtachTestpoint(int id, const std::string& kind, int testPoint, int pin)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    // The general rule: parts with one of these letters take no test point. The "x" kind below
    // departs from it and is accepted on 'X' parts only.
    bool answer = p && std::string("EFKOTUXY").find(p->letter) == std::string::npos;
    const bool xKind = !kind.empty() && (kind[0] == 'x' || kind[0] == 'X');
    auto* tp = dynamic_cast<yixTestPoint*>(partAt(testPoint));
    if (p && p->letter == 'X' && xKind) {
        // With pin and test point both -1 the caller merely asks, so nothing is stored.
        if (!(pin == -1 && testPoint == -1) && tp) {
            tp->attachedPart = id;
            tp->attachedPin = pin;
        }
        return true;
    }
    // Part id -1 with a real test point means detach: the stored part and pin are both reset to
    // -1.
    if (id == -1 && xKind && testPoint >= 0) {
        if (tp) {
            tp->attachedPart = -1;
            tp->attachedPin = -1;
        }
        return answer;
    }
    if (p && xKind) {
        platform::messages().show("You can only attach this kind of\r\ntest point, 6y, to a subcircuit pin\r\n", "",
                                  platform::mb::Ok);
        return false;
    }
    return answer;
}

int PartBrowser::GetPartKey(int id)
{
    const Part* p = partAt(id);
    return p ? p->letter : 0;
}

// Sets the lot or the case tolerance of an instance property. The kind "model" is accepted with 1
// but changes nothing here, and an unknown kind or a missing part gives 0.
int PartBrowser::SetTolerance(int id, const std::string& kind, const std::string& parameter, const std::string& value,
                              bool lot)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p)
        return 0;
    const std::string k = platform::asciiLower(kind);
    if (k == "model")
        return 1;
    if (k != "inst")
        return 0;
    for (int row = 0; row < p->instanceRowCount; ++row) {
        const char* n = p->InstanceRow(row).name;
        if (n && StrEqualNoCase(std::string(n), parameter)) {
            // The part takes both tolerances in one call, so the one not being changed is read
            // back first and written again; otherwise it would be lost. Index 0 is lot and 1 is
            // case.
            const std::string lotText = lot ? value : p->GetTolerance(row, 0);
            const std::string caseText = lot ? p->GetTolerance(row, 1) : value;
            p->SetTolerance(row, lotText, caseText);
            return 1;
        }
    }
    // A result of 1 says that the kind was recognised, not that a row with this name was found.
    return 1;
}

std::string PartBrowser::GetToleranceText(int id, const std::string& kind, const std::string& parameter, bool lot)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p || platform::asciiLower(kind) != "inst")
        return {};
    for (int row = 0; row < p->instanceRowCount; ++row) {
        const char* n = p->InstanceRow(row).name;
        // The index follows SetTolerance: 0 for lot, 1 for case. The first row whose name matches,
        // in either case of letters, answers.
        if (n && StrEqualNoCase(std::string(n), parameter))
            return p->GetTolerance(row, lot ? 0 : 1);
    }
    return {};
}

void PartBrowser::SetPartComments(int id, const std::string& text)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p)
        return;
    p->labelComment = text;
    // A behavioral part with a linked comment holds the text a second time, so both copies are set
    // together.
    if (auto* b = dynamic_cast<Behavioral*>(p); b && b->commentLinked)
        b->SetCommentText(text);
}

std::string PartBrowser::GetRefDes(int id)
{
    const Part* p = partAt(id);
    return p ? p->refDes : std::string();
}

namespace {
// Returns the value of the first row with exactly this name, letter case included, or empty text
// when there is none.
std::string PropertyByName(Part& p, const char* rowName)
{
    for (int row = 0; row < p.instanceRowCount; ++row) {
        const char* n = p.InstanceRow(row).name;
        if (n && std::string(n) == rowName)
            return p.GetProperty(row);
    }
    return {};
}
} // namespace

// Makes a short description from part number and value: "RES" and "10k" give "RES - 10k", and
// without a value just "RES" remains.
std::string PartBrowser::GetPartNumValStr(int id)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p)
        return {};
    std::string value = PropertyByName(*p, kRowValue);
    std::string number = PropertyByName(*p, kRowPartNumber);
    // The placeholder for an unknown entry is treated as empty, so it never shows up in the
    // description.
    if (value == kUnknown)
        value.clear();
    if (number == kUnknown)
        number.clear();
    // A test point without a part number is described by what it measures: variant 0 or 1 gives
    // "Test Pt - Voltage", 2 gives "Test Pt - Current", and others "Test Pt - Special".
    if (p->letter == 'Y' && (number.empty() || number == "-")) {
        number = "Test Pt";
        value = p->symbolVariant == 0 || p->symbolVariant == 1 ? "Voltage"
                : p->symbolVariant == 2                        ? "Current"
                                                               : "Special";
    }
    // The last resort is the name of the part's class, so the description does not start with a
    // blank or a dash.
    if (number.empty() || number == "-")
        number = std::string(p->runtimeClass().name());
    return value.empty() ? number : number + " - " + value;
}

int PartBrowser::GetIdFromRefDes(const std::string& text)
{
    // Designators are compared exactly and only within the current configuration; if two parts
    // there share one, the lower id is returned.
    for (int i = 0; i < partCount(); ++i)
        if (Part* p = partAt(i); p && p->refDes == text && ConfigHasPart(i, currentConfigNumber))
            return i;
    return -1;
}

// Follows renamed parts in a part that names others in rows 1 and 2. If row 1 says "L1" and the
// part that used to be L1 is now L7, the row becomes "L7". It depends on previousRefDes, so it
// must run before ClearOldRefDes.
void PartBrowser::UpdateCoreInductorRef(int id)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p)
        return;
    for (int row = 1; row <= 2 && row < p->instanceRowCount; ++row) {
        const std::string old = p->GetProperty(row);
        std::string renamed;
        for (auto& q : parts)
            if (q && q->previousRefDes == old) {
                renamed = q->refDes;
                break;
            }
        p->SetProperty(row, renamed);
        if (p->label.empty() || old.empty())
            continue;
        const std::size_t at = p->label.find(old);
        if (at == std::string::npos)
            continue;
        auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
        // The old name is replaced in the label only where it stands as a whole word: "L1" is
        // changed in "K L1 L2" but not inside "L12".
        const bool startOk = at == 0 || !alnum(p->label[at - 1]);
        const std::size_t end = at + old.size();
        const bool endOk = end >= p->label.size() || !alnum(p->label[end]);
        if (startOk && endOk)
            p->label.replace(at, old.size(), renamed);
    }
}

// Ends a renaming round. Once the old designators are gone, UpdateCoreInductorRef can no longer
// match them, so this comes after its last call.
void PartBrowser::ClearOldRefDes()
{
    for (auto& p : parts)
        if (p)
            p->previousRefDes.clear();
}

// ---- netlist feed -----------------------------------------------------------------

void PartBrowser::InitNet(int config)
{
    // Starts a netlist feed by emptying the configuration's part list; MAkeDravmont then enters
    // parts one at a time with their nodes.
    ClearConfigParts(config);
}

// Hands one part its node names for a configuration and enters it there. The return tells whether
// the part's SetNodes gave a non-zero result, which lastResult keeps in full.
bool PartBrowser::MAkeDravmont(int id, const std::vector<std::string>* nodes, int config)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    if (!p)
        return false;
    // A null node list is treated as an empty one. The empty vector is static because names is a
    // reference and needs something that lives on.
    static const std::vector<std::string> none;
    const std::vector<std::string>& names = nodes ? *nodes : none;
    const int result = p->SetNodes(names, config);
    lastResult = result;
    SwitchConfig(config);
    SetPartNodes(config, names, id, result);
    return result != 0;
}

void PartBrowser::SetConfigName(int config, const std::string& name)
{
    if (CConfig* c = FindConfig(config))
        c->name = name;
}

std::string PartBrowser::GetConfigName(int config)
{
    CConfig* c = FindConfig(config);
    return c ? c->name : std::string();
}

std::string PartBrowser::GetDravmont(int config)
{
    // The configuration is selected before the netlist is built, so title and body both come from
    // it.
    SelectConfig(config);
    return GetNetlistTitle() + BuildNetlist(config, {}, 0, nullptr, false);
}

int PartBrowser::GetNextPart(int after, int config)
{
    return NextPartInConfig(after, config);
}

// Finds the next part after the given id, in the current configuration, whose healthy flag is off.
// Passing each result back in walks through them all until -1.
int PartBrowser::GetNextUnhappyPart(int after)
{
    const CConfig* config = FindConfig(currentConfigNumber);
    for (int i = NextPartIn(after, config); i != kEnd; i = NextPartIn(i, config))
        if (Part* p = partAt(i); p && !p->healthy)
            return i;
    return -1;
}

int PartBrowser::GetNextConfigNumber()
{
    // Returns the lowest number that belongs to a configuration, trying from 0 up to the size of
    // the table, or -1 when none matches.
    for (int n = 0; n < static_cast<int>(configs.size()); ++n)
        if (FindConfig(n))
            return n;
    return -1;
}

std::string PartBrowser::getNodeTypes(const std::string& port, const std::string& hint, int config)
{
    CConfig* c = FindConfig(config);
    return c ? c->GetPortFamily(port, hint) : std::string("_");
}

// Takes the ports of a sub-assembly as a list of tokens. The visible ports must be sent first,
// since that call clears the list, while the hidden ones are added to what is there.
void PartBrowser::sendSubAssyNodes(const std::string& text, int config, bool hidden)
{
    CConfig* c = FindConfig(config);
    if (!c)
        return;
    if (!hidden) {
        c->subcktNodes.clear();
        c->nodeFamilies.clear();
    }
    const char* cursor = text.c_str();
    for (;;) {
        std::string token;
        ReadNetlistToken(cursor, token, 1);
        if (token.empty())
            break;
        // Name and family are split at the first underscore: "CLK_DIGITAL" gives port "CLK" of
        // family "DIGITAL", and "OUT" alone is "ANALOG".
        const std::size_t u = token.find('_');
        std::string name = u == std::string::npos ? token : token.substr(0, u);
        std::string family = u == std::string::npos ? std::string("ANALOG") : token.substr(u + 1);
        c->subcktNodes.push_back(name);
        // Hidden ports are marked by a "#" before the family, such as "#ANALOG"; GetSubAssyNodes
        // tells the two groups apart by it.
        c->nodeFamilies.push_back(hidden ? "#" + family : family);
    }
    if (drawing.IsAttached())
        drawing.SetDirty();
}

std::string PartBrowser::GetAssyNodes(int config)
{
    CConfig* c = FindConfig(config);
    if (!c)
        return {};
    // If the drawing has changed, or no ports are recorded yet, the configuration is selected
    // again first. Its record is then looked up anew, so the pointer from before that call isn't
    // relied on.
    if (drawing.GetDirty() || c->netlistedPorts.empty()) {
        SelectConfig(config);
        c = FindConfig(config);
        if (!c)
            return {};
    }
    std::string text;
    // Writes one port per line in the form sendSubAssyNodes splits: "OUT" for an analog port,
    // "CLK_DIGITAL" for a digital one.
    for (const auto& [name, family] : c->netlistedPorts)
        text += name + (family == "ANALOG" ? std::string() : "_" + family) + "\n";
    return text;
}

void PartBrowser::SetSubAssyName(const std::string& text, int config)
{
    if (CConfig* c = FindConfig(config))
        c->subcktName = text;
}

std::string PartBrowser::GetSubAssyNodes(int config, bool hidden)
{
    CConfig* c = FindConfig(config);
    if (!c)
        return {};
    std::string text;
    for (std::size_t i = 0; i < c->subcktNodes.size(); ++i) {
        const std::string family = i < c->nodeFamilies.size() ? c->nodeFamilies[i] : std::string();
        // The "#" in front of the family marks a hidden port; a port without a recorded family
        // counts as visible.
        const bool isHidden = !family.empty() && family[0] == '#';
        if (isHidden == hidden)
            text += c->subcktNodes[i] + "\n";
    }
    return text;
}

// True for the project's top drawing itself and for any drawing its assembly tree contains;
// without a project it is false.
bool PartBrowser::IsDrwgInProject()
{
    SpiceDoc* top = app_.projectDocument;
    if (!top)
        return false;
    if (top == this)
        return true;
    AssyTree* tree = ProjectTree();
    return tree && tree->Contains(this);
}

std::string PartBrowser::GetInstanceNames()
{
    if (!app_.projectDocument)
        return {};
    AssyTree* tree = ProjectTree();
    if (!tree)
        return {};
    std::string text;
    CollectInstanceNames(tree, this, text);
    return text;
}

bool PartBrowser::SetInstanceName(const std::string&)
{
    return false;
}

// Turns a node inside a sub-assembly into the name of the same net as high up the tree as it
// reaches. For "5:X1", if port "5" of that assembly is wired to node "12" of its parent, the node
// becomes "12" and the climb goes on from there.
std::string PartBrowser::GetProbeNodeName(const std::string& name, int config)
{
    AssyTree* tree = ProjectTree();
    if (!tree || !FindConfig(config))
        return {};
    const std::size_t colon = name.find(':', 1);
    // A name without a path already belongs to the top level and is returned as it is.
    if (colon == std::string::npos)
        return name;
    std::string node = name.substr(0, colon);
    const std::string path = name.substr(colon);
    AssyTree* found = FindAssyNodeByName(tree, path);
    if (!found)
        return {};
    AssyTree* at = found;
    while (at->parent) {
        const CConfig* c = at->configRecord;
        // Ports and connected nodes are paired by position, so only the length both lists share is
        // searched; a missing configuration gives 0 and ends the climb.
        const std::size_t n = std::min(at->nodeNames.size(), c ? c->subcktNodes.size() : std::size_t{0});
        std::size_t port = n;
        for (std::size_t i = 0; i < n; ++i)
            if (c->subcktNodes[i] == node) {
                port = i;
                break;
            }
        // The node is not a port at this level, so the net goes no higher and is named here.
        if (port == n)
            break;
        node = at->nodeNames[port];
        at = at->parent;
    }
    return node + at->name;
}

void PartBrowser::ShowTree(int config)
{
    // The tree needs a project, and without this link there is none to show.
    if (!launcherLink.billboard) {
        platform::messages().show(
            "There is no current project.\nPlease open or save a drawing in order to make a project.", "",
            platform::mb::Ok);
        return;
    }
    if (app_.projectDocument != this) {
        // The three-button boxes: Yes stands for "Current Project", No for
        // "Change Project".
        bool change = false;
        // A drawing already in the project's tree may be shown within it, so the user has three
        // choices; one outside the tree must become the project or the command ends.
        if (IsDrwgInProject()) {
            const int answer = platform::messages().show(
                "This drawing is a subdrawing of the current project.\nDo you want the tree to be based on the current "
                "project,\nor do you want to change the current project to this drawing?",
                "Tree Root", platform::mb::YesNoCancel | platform::mb::IconQuestion);
            if (answer == platform::id::Cancel)
                return;
            change = answer == platform::id::No;
        } else {
            if (platform::messages().show(
                    "This drawing or its configuration is not in the\ndrawing tree for the "
                    "current project.\nDo you want to change the current project to this drawing?",
                    "Change Project", platform::mb::OkCancel | platform::mb::IconQuestion) != platform::id::Ok)
                return;
            change = true;
        }
        if (change) {
            // The drawing is told to reset the current project before this document takes its
            // place as the project.
            if (drawing.IsAttached())
                drawing.ResetCurrentProject();
            app_.projectDocument = this;
        }
    }
    // A first attempt that fails is repeated once; after a second failure the command ends without
    // a message.
    for (int attempt = 0; attempt < 2; ++attempt)
        if (ui().ShowDrawingTree(*this, config))
            return;
}

// ---- drawing file and clipboard -------------------------------------------------

bool PartBrowser::SerializeBrowserArchive(symbols::CVersionedArchive* archive)
{
    if (!archive)
        return false;
    return SerializeBrowser(*archive);
}

// Reconnects pasted test points to pasted subcircuits. It must run after all parts are loaded,
// because a test point can come before its owner, and LoadClipboardPart leaves its attachment at
// -1.
void PartBrowser::SerializeClipboardEnd(symbols::CVersionedArchive* archive)
{
    if (!archive || !archive->isLoading())
        return;
    for (auto& pp : parts) {
        auto* tp = dynamic_cast<yixTestPoint*>(pp.get());
        if (!tp || tp->attachedPart != -1)
            continue;
        const std::size_t a = tp->refDes.find('_');
        if (a == std::string::npos || a < 1)
            continue;
        // The designator itself names the owner and pin: "YX3_2" drops its first letter, giving
        // owner "X3" and pin 2, which is passed on as 1 since pins are counted from 0.
        const std::string owner = tp->refDes.substr(1, a - 1);
        const int pin = std::atoi(tp->refDes.c_str() + a + 1);
        for (auto& q : parts)
            if (q && q->letter == 'X' && q->deletedState == 0 && q->refDes == owner)
                OkToAtachTestpoint(q->partId, "x", tp->partId, pin - 1);
    }
}

// A part on the clipboard is, in this order: its letter and variant (two
// 32-bit integers), the part, its model record when it has a model, its
// subcircuit records when it calls a subcircuit (the library's, then the
// private copy when it has one), and the pinout and swap lines of its
// component when it is in a package. StoreClipboardPart and
// LoadClipboardPart keep this order.
void PartBrowser::SerializeClipboardPart(symbols::CVersionedArchive* archive, std::int32_t* id)
{
    if (!archive || !id)
        return;
    platform::Archive& ar = *archive;
    const BrowserStreamPass pass = ClipboardPass();
    platform::ArchivePassScope passScope(ar, pass);
    // The id is input when storing, naming the part to copy, and output when loading, where it
    // receives the new part's slot.
    if (ar.isStoring())
        StoreClipboardPart(ar, *id);
    else
        LoadClipboardPart(ar, *id);
}

void PartBrowser::StoreClipboardPart(platform::Archive& ar, std::int32_t id)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    // A part that is missing or fails the component check writes nothing at all, not even its
    // letter.
    if (!p || CheckComponentData(*p, true))
        return;
    // Letter and variant come first because the loader must create the right class of part before
    // that part can read its own data.
    ar << static_cast<std::int32_t>(p->letter) << p->classVariant;
    p->serialize(ar);
    if (Model* m = models.at(p->modelIndex); m && p->modelIndex >= 0)
        m->serialize(ar);
    auto* x = dynamic_cast<xSubckt*>(p);
    const bool subPart = x && !SubAssemblyOf(x) && p->letter == 'X';
    if (subPart && x->libraryIndex >= 0)
        if (SubCkt* s = subckts.at(x->libraryIndex))
            s->serialize(ar);
    if (subPart && x->privateIndex >= 0)
        if (SubCkt* s = subckts.at(x->privateIndex))
            s->serialize(ar);
    if (p->packageIndex >= 0 && p->instanceIndex >= 0) {
        const Component* c = ComponentOf(*p);
        // Both strings are written even when there is no component, because the loader reads two
        // whenever the package and instance indexes are set.
        ar << (c ? c->GetPinoutText() : std::string()) << (c ? c->GetSwapLine() : std::string());
    }
}

void PartBrowser::LoadClipboardPart(platform::Archive& ar, std::int32_t& id)
{
    std::int32_t letter = 0, variant = 0;
    ar >> letter >> variant;
    Part* p = CreatePart(static_cast<char>(letter), variant);
    if (!p)
        return;
    // The slot is kept aside, and RegisterPastedPart sets partId from it after the part has read
    // its stored data.
    const int slot = p->partId;
    p->serialize(ar);
    p->label.clear();
    p->labelComment.clear();
    // The indexes read from the stream refer to the copied drawing's tables. Here they tell which
    // records follow, and each is then replaced by an index into this document.
    if (p->modelIndex >= 0) {
        Model record;
        record.serialize(ar);
        p->modelIndex = MergePastedModel(record, p->modelIndex);
    }
    // The stored attachment is an id from the copied drawing; -1 marks the test point for
    // SerializeClipboardEnd to reconnect.
    if (auto* tp = dynamic_cast<yixTestPoint*>(p))
        tp->attachedPart = -1;
    auto* x = dynamic_cast<xSubckt*>(p);
    if (x && !SubAssemblyOf(x) && x->libraryIndex >= 0) {
        SubCkt library, privateCopy;
        library.serialize(ar);
        // Noted before the merge, which changes privateIndex; the private record must be read
        // exactly when one was stored.
        const bool hadPrivateCopy = x->privateIndex >= 0;
        if (hadPrivateCopy)
            privateCopy.serialize(ar);
        MergePastedSubckts(*x, library, hadPrivateCopy ? &privateCopy : nullptr);
    }
    std::string componentText;
    if (p->packageIndex >= 0 && p->instanceIndex >= 0) {
        std::string pinout, swap;
        ar >> pinout >> swap;
        componentText = swap.empty() ? pinout : pinout + "\n" + swap;
    }
    id = slot;
    RegisterPastedPart(*p, slot, componentText);
}

// Finds or adds the pasted model in this document and counts one more use. An existing match is
// shared, and its own values stay.
int PartBrowser::MergePastedModel(const Model& record, int pastedIndex)
{
    int index = models.FindModel(record.name, record.letter, pastedIndex);
    if (index < 0) {
        index = models.FindOrAddModel(record.name);
        if (Model* m = models.at(index)) {
            m->values = record.values;
            m->keys = record.keys;
            m->letter = record.letter;
            m->variant = record.variant;
            // A new record starts at 0, so the common step below brings it to 1.
            m->useCount = 0;
        }
    }
    if (Model* m = models.at(index))
        m->useCount = std::max(m->useCount, 0) + 1;
    return index;
}

// Brings the pasted subcircuit definitions into this document's table and points the part's
// indexes at them, keeping the choice between library text and private copy.
void PartBrowser::MergePastedSubckts(xSubckt& x, SubCkt& library, const SubCkt* privateCopy)
{
    // Must be read first, since the lines below overwrite the indexes it compares.
    const bool currentWasPrivate = x.currentIndex == x.privateIndex;
    // Equal indexes mean that the part has no private copy of its own, so none is added.
    if (x.privateIndex == x.libraryIndex)
        x.privateIndex = -1;
    else if (privateCopy)
        x.privateIndex = subckts.Append(privateCopy->name, privateCopy->text);
    int found = subckts.FindSubckt(x.name);
    // The same name with different text would change what the pasted part means, so the pasted
    // definition gets a new name and the existing one stays as it is.
    if (found >= 0 && subckts.at(found)->text != library.text)
        found = RenameClashingSubckt(x, library);
    // Negative when the name was not in the table, or when renaming found a free one; library.name
    // then already holds the new name.
    if (found < 0) {
        found = subckts.FindOrAddSubckt(library.name);
        if (SubCkt* s = subckts.at(found))
            s->text = library.text;
    }
    x.libraryIndex = found;
    x.currentIndex = currentWasPrivate && x.privateIndex >= 0 ? x.privateIndex : x.libraryIndex;
}

int PartBrowser::RenameClashingSubckt(xSubckt& x, SubCkt& library)
{
    // The first "name_n" that is free or holds the same text.
    for (int n = 1;; ++n) {
        // If "FILTER" and "FILTER_1" hold other text and "FILTER_2" is unused, the result is
        // "FILTER_2" with a negative index, and the caller adds the definition. Where the same
        // text is already present, its index is returned and shared.
        const std::string candidate = x.name + "_" + std::to_string(n);
        const int at = subckts.FindSubckt(candidate);
        if (at < 0 || subckts.at(at)->text == library.text) {
            x.name = candidate;
            library.name = candidate;
            // The part's rows 1 and 2 repeat the subcircuit's name, so they must change with it.
            x.SetProperty(1, candidate);
            x.SetProperty(2, candidate);
            return at;
        }
    }
}

// Gives a pasted part its identity in this document: number, designator, owner, subcircuit count
// and package place. The models and subcircuits must be merged beforehand, because the use count
// reads the merged indexes and name.
void PartBrowser::RegisterPastedPart(Part& p, int slot, std::string& componentText)
{
    p.refNumber = KeepRefNumber(p.letter, p.refNumber);
    p.deletedState = 0;
    if (p.letter == 'A') {
        // An 'A' part gets a name of its own from part number and reference number: "BUF" with
        // number 4 becomes "BUFA4".
        p.name = p.partNumber + "A" + std::to_string(p.refNumber);
        p.SetProperty(2, p.name);
    }
    p.partId = slot;
    // Saved before MakeLabelUnique can change the designator, so that UpdateCoreInductorRef can
    // still match references to the copied name.
    p.previousRefDes = p.refDes;
    MakeLabelUnique(p);
    p.document = this;
    ++changeCount;
    auto* x = dynamic_cast<xSubckt*>(&p);
    if (x && !SubAssemblyOf(x)) {
        // The part must look in this document's table, which the merged indexes refer to.
        x->subcktList = &subckts;
        CountSubcktUse(*x, 1);
    }
    // Pasted package indexes belong to the copied drawing: registration
    // gives the part its place here.
    p.packageIndex = p.instanceIndex = p.gateIndex = -1;
    SpiceDoc::SetupNewPart(p, componentText.empty() ? nullptr : &componentText, -1);
    p.SetRefDes(p.refDes);
}

// ---- import --------------------------------------------------------------------

bool PartBrowser::SetParameters(const std::string& text, bool confirm, bool report)
{
    // Replaces the configuration's parameters with those in the text, one name and value per line.
    // The return is the confirm flag for the next call: it turns false once the user chooses not
    // to be asked again.
    CConfig* c = FindConfig(drawing.IsAttached() ? drawing.GetConfig() : currentConfigNumber);
    if (!c) {
        platform::messages().beep(platform::mb::IconWarning);
        return confirm;
    }
    std::vector<std::string> names, values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // getline leaves the carriage return of a Windows line end in place, where it would become
        // part of the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const char* cursor = line.c_str();
        std::string name;
        ReadNetlistToken(cursor, name, 1);
        if (name.empty() || name[0] == ';')
            continue;
        // What follows the name is the value, with blanks and tabs trimmed at both ends, so "RLOAD
        // 10k " gives "RLOAD" and "10k". Blank lines and those starting with ";" were skipped
        // above.
        std::string value = cursor;
        value.erase(0, std::min(value.find_first_not_of(" \t"), value.size()));
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        // A name without a value keeps a visible placeholder, so it isn't lost from the list.
        if (value.empty())
            value = "???";
        bool merged = false;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (StrEqualNoCase(names[i], name)) {
                // For a repeated name the later value wins, with letter case ignored; the warning
                // appears only if the values differ.
                if (!StrEqualNoCase(values[i], value)) {
                    platform::messages().show("Duplicate parameters for " + name + ", " + value + " used.", "",
                                              platform::mb::Ok | platform::mb::IconWarning);
                    values[i] = value;
                }
                merged = true;
            }
        if (!merged) {
            names.push_back(name);
            values.push_back(value);
        }
    }
    // Equality ignores order: the counts must agree, and each new pair must occur among the old
    // ones. Unchanged parameters then need no question and no write.
    bool same = names.size() == c->parameterNames.size();
    for (std::size_t i = 0; same && i < names.size(); ++i) {
        bool found = false;
        for (std::size_t j = 0; j < c->parameterNames.size(); ++j)
            if (StrEqualNoCase(names[i], c->parameterNames[j]) && j < c->parameterValues.size() &&
                StrEqualNoCase(values[i], c->parameterValues[j]))
                found = true;
        same = found;
    }
    if (same) {
        if (report)
            platform::messages().show("No parameter change.", "", platform::mb::Ok | platform::mb::IconInformation);
        return confirm;
    }
    // The question comes up only if existing parameters would be overwritten; filling an empty
    // list needs none.
    if (!c->parameterNames.empty() && confirm) {
        platform::messages().beep(platform::mb::IconWarning);
        const int answer = ui().RunDialog(*this, 273, -1);
        if (answer == platform::id::Cancel) {
            if (report)
                platform::messages().show("No parameter change.", "", platform::mb::Ok | platform::mb::IconInformation);
            return confirm;
        }
        // Answer 3 applies the parameters as well, and switches off the question for later calls
        // through the return value.
        if (answer == 3)
            confirm = false;
    }
    // The lists are replaced as a whole, so an old parameter missing from the text is gone
    // afterwards.
    c->parameterNames = names;
    c->parameterValues = values;
    if (report)
        platform::messages().show(std::to_string(names.size()) +
                                      (names.size() == 1 ? " parameter loaded." : " parameters loaded."),
                                  "", platform::mb::Ok | platform::mb::IconInformation);
    return confirm;
}

// ---- packages ----------------------------------------------------------------------

int PartBrowser::GetRefNum(int id)
{
    const Part* p = partAt(id);
    return p ? p->refNumber : 0;
}

int PartBrowser::GetPkgSize(int id)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    const ComponentInstance* ci = p ? InstanceOf(*p) : nullptr;
    // A part outside a package counts as a package with one gate.
    return ci ? static_cast<int>(ci->gateParts.size()) : 1;
}

int PartBrowser::GetPkgIndex(int id)
{
    const Part* p = partAt(id);
    return p ? p->gateIndex : 0;
}

int PartBrowser::GetCompListIndex(int id)
{
    Part* p = InTable(id) ? partAt(id) : nullptr;
    const ComponentInstance* ci = p ? InstanceOf(*p) : nullptr;
    return ci ? ci->component : 0;
}

void PartBrowser::DisplayPropertyHelp(int id, int)
{
    if (Part* p = InTable(id) ? partAt(id) : nullptr)
        ShowPartHelp(*p);
}

// The application object is built on the first call and shared by all documents the factory makes,
// which is how they share the lists and the project.
CBrowserApp& LibraryApp()
{
    static CBrowserApp app;
    return app;
}

// Registers both program names under one class id and one factory, so either name yields a new
// PartBrowser on the shared application object.
void RegisterBrowserClass()
{
    auto factory = []() -> std::shared_ptr<platform::Dispatch> { return std::make_shared<PartBrowser>(LibraryApp()); };
    platform::registerInProcessClass(kBrowserProgId, kBrowserClsid, factory);
    platform::registerInProcessClass(kBrowserEditorProgId, kBrowserClsid, factory);
}

} // namespace browser
