/*
 * Manages the tables of one drawing's document: parts stored by part id, configurations that list
 * which parts they hold with their node names, package slots, reference designators, optimizer
 * ranges and simulation records. Parts carry the node names of the current configuration, so a
 * switch first saves them into the old configuration's lists and then loads the new ones. Walks
 * over a configuration test a cached membership array that is rebuilt when the configuration, its
 * list count or an epoch counter changes. Code that alters part lists must therefore bump the
 * epoch or update the cache. Lookups by configuration number go through the attached drawing, and
 * without one they find nothing.
 */
#include "browser/netlist/spice_doc.h"

#include "browser/netlist/browser_ui.h"
#include "browser/parts/bridge.h"
#include "browser/parts/spice_text.h"
#include "browser/parts/test_point.h"
#include "common/spice_number.h"
#include "platform/message_service.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <span>

namespace browser {

const char* ValidationText(int code)
{
    // Codes 6 and 7 share one text, and a code outside 1 to 7 gives an empty text, not a null
    // pointer.
    switch (code) {
    case 1: return "Invalid Part ID.";
    case 2: return "No Such Part.";
    case 3: return "Part Unused.";
    case 4: return "Wrong Pin Count";
    case 5: return "Invalid Part Array ID";
    case 6:
    case 7: return "Invalid Subckt Index";
    default: return "";
    }
}

// ---- construction ----------------------------------------------------------

SpiceDoc::SpiceDoc(CBrowserApp& app) : app_(app)
{
    // TTL in low, CMOS in low, CMOS out low, ECL in low, ECL out low, TTL out
    // low, CMOS in high, CMOS out high, ECL in high, ECL out high, TTL out
    // high, TTL in high.
    logicLevels = {0.6, 0.6, 0.0, -1.65, -1.75, 0.2, 3.0, 5.0, -0.95, -0.85, 3.5, 3.0};
    // The link and the live list hold this object's address, so the destructor has to undo both;
    // copying is deleted in the class for the same reason.
    launcherLink.document = this;
    app_.liveDocuments.push_back(this);
    RebuildBridgeModels();
}

// The user interface and the launcher link are told first, while the members still exist and the
// document is still listed as live. After that the shared program context drops its pointers to
// this document.
SpiceDoc::~SpiceDoc()
{
    ui().DocumentClosing(*this);
    launcherLink.DocumentClosing();
    auto& docs = app_.liveDocuments;
    docs.erase(std::remove(docs.begin(), docs.end(), this), docs.end());
    if (app_.projectDocument == this)
        app_.projectDocument = nullptr;
    // A tree that names this document must not outlive it.
    if (FindAssyNodeByDocument(app_.assyTree.get(), this))
        app_.FreeAssyTrees();
    for (auto& f : faultLists)
        if (f)
            f->PrepareDelete();
}

// Null has two meanings here: the index lies outside the table, or the slot itself is empty. A
// deleted part is still returned, so callers that want live parts must test deletedState.
Part* SpiceDoc::partAt(int index) const
{
    if (index < 0 || index >= partCount())
        return nullptr;
    return parts[static_cast<std::size_t>(index)].get();
}

CConfig* SpiceDoc::currentConfig()
{
    return FindConfig(currentConfigNumber);
}

bool SpiceDoc::monteCarloRun() const
{
    return templateTolerance != 0;
}
bool SpiceDoc::sweepRun() const
{
    return templateSweep != 0;
}
bool SpiceDoc::optimizerRun() const
{
    return templateOptimize != 0;
}

void SpiceDoc::SetDirty()
{
    if (drawing.IsAttached())
        drawing.SetDirty();
}

// The bridge models receive formatted texts made from logicLevels, so a later change to the levels
// has no effect until this runs again. Each output model also gets the midpoint of its family's
// input levels: with the constructor's values, (0.6 + 3.0) / 2 = 1.8 for TTL and (-1.65 + -0.95) /
// 2 = -1.3 for ECL.
void SpiceDoc::RebuildBridgeModels()
{
    auto fmt = [](double v) {
        std::string s;
        FormatSpiceValue(kLibraryDigits, s, v);
        return s;
    };
    const double ttlInLow = logicLevels[0], cmosInLow = logicLevels[1], cmosOutLow = logicLevels[2];
    const double eclInLow = logicLevels[3], eclOutLow = logicLevels[4], ttlOutLow = logicLevels[5];
    const double cmosInHigh = logicLevels[6], cmosOutHigh = logicLevels[7], eclInHigh = logicLevels[8];
    const double eclOutHigh = logicLevels[9], ttlOutHigh = logicLevels[10], ttlInHigh = logicLevels[11];
    bridgeModels.SetTtlInput(fmt(ttlInLow), fmt(ttlInHigh));
    bridgeModels.SetTtlOutput(fmt(ttlOutLow), fmt(ttlOutHigh), fmt((ttlInLow + ttlInHigh) / 2));
    bridgeModels.SetEclInput(fmt(eclInLow), fmt(eclInHigh));
    bridgeModels.SetEclOutput(fmt(eclOutLow), fmt(eclOutHigh), fmt((eclInLow + eclInHigh) / 2));
    bridgeModels.SetCmosInput(fmt(cmosInLow), fmt(cmosInHigh));
    bridgeModels.SetCmosOutput(fmt(cmosOutLow), fmt(cmosOutHigh), fmt((cmosInLow + cmosInHigh) / 2));
}

// ---- parts of a configuration ----------------------------------------------

const std::vector<char>* SpiceDoc::Membership(int config) const
{
    return Membership(FindConfig(config));
}

// Builds one flag per part id from the configuration's lists, or reuses the last result. There is
// a single cache, so the returned array holds only until a call for another configuration or a
// changed list refills it. Null for an unknown configuration means that every part counts as a
// member.
const std::vector<char>* SpiceDoc::Membership(const CConfig* c) const
{
    if (!c)
        return nullptr;
    MemberCache& cache = memberCache_;
    // The list count catches records added without a new epoch; changes that leave the count the
    // same show only through the epoch.
    if (cache.config != c || cache.epoch != membershipEpoch_ || cache.lists != c->partLists.size()) {
        cache.config = c;
        cache.epoch = membershipEpoch_;
        cache.lists = c->partLists.size();
        cache.members.assign(parts.size(), 0);
        for (const PartNodeLists::Record& list : c->partLists.records())
            if (list.partId >= 0) {
                // A list may name an id beyond the present part table, so the array grows to fit
                // rather than being written past its end.
                if (static_cast<std::size_t>(list.partId) >= cache.members.size())
                    cache.members.resize(static_cast<std::size_t>(list.partId) + 1, 0);
                cache.members[static_cast<std::size_t>(list.partId)] = 1;
            }
    }
    return &cache.members;
}

namespace {
// A null array accepts any id, even a negative one; with an array, ids outside it are not members.
bool IsMember(const std::vector<char>* members, int id)
{
    return !members ||
           (id >= 0 && static_cast<std::size_t>(id) < members->size() && (*members)[static_cast<std::size_t>(id)]);
}
} // namespace

// Any negative start begins at part 0, otherwise the search begins after start. Since kEnd is
// negative too, passing it back in would restart the walk, so a caller has to stop on it.
int SpiceDoc::NextPartIn(int start, const CConfig* config) const
{
    const int n = partCount();
    const std::vector<char>* members = Membership(config);
    for (int i = start < 0 ? 0 : start + 1; i < n; ++i) {
        // The membership array first: a part object is read only for a member.
        if (!IsMember(members, i))
            continue;
        const Part* p = partAt(i);
        if (p && p->deletedState == 0)
            return i;
    }
    return kEnd;
}

// At the end this returns start itself instead of kEnd, so a loop recognises the end by getting
// the same number back. With start -1 and no live member the result is -1.
int SpiceDoc::NextPartInConfig(int start, int config) const
{
    const int next = NextPartIn(start, FindConfig(config));
    return next == kEnd ? start : next;
}

// A start outside the table begins at the last part: with 5 parts, -1 and 5 both begin at id 4.
// When no earlier member is live, start comes back unchanged, as it does for start 0.
int SpiceDoc::PrevPartInConfig(int start, int config) const
{
    const int n = partCount();
    const std::vector<char>* members = Membership(config);
    for (int i = (start < 0 || start >= n) ? n - 1 : start - 1; i >= 0; --i) {
        // The membership array first: a part object is read only for a member.
        if (!IsMember(members, i))
            continue;
        const Part* p = partAt(i);
        if (p && p->deletedState == 0)
            return i;
    }
    return start;
}

// Tests the lists alone: a deleted part that is still listed counts, and an unknown configuration
// holds every id.
bool SpiceDoc::ConfigHasPart(int partId, int config) const
{
    return IsMember(Membership(config), partId);
}

// A configuration is found when the drawing lists its number and the document holds a record for
// it. Null does not tell which of the two failed; SwitchConfig checks the records again for that
// reason.
CConfig* SpiceDoc::FindConfig(int config) const
{
    if (!drawing.IsAttached())
        return nullptr;
    if (config < 0)
        config = currentConfigNumber;
    auto* self = const_cast<SpiceDoc*>(this);
    // The drawing lists its numbers in ascending order; a bounded walk keeps
    // a misbehaving drawing from looping.
    bool listed = false;
    int prev = -1;
    for (int guard = 0; guard < 1 << 20; ++guard) {
        const int next = self->drawing.GetNextConfig(prev);
        if (next < 0 || next <= prev)
            break;
        if (next == config) {
            listed = true;
            break;
        }
        // Ascending order allows an early stop: looking for 3 in a drawing that lists 0, 2 and 5
        // ends at 5.
        if (next > config)
            break;
        prev = next;
    }
    if (!listed)
        return nullptr;
    for (const auto& c : configs)
        if (c && c->number == config)
            return c.get();
    return nullptr;
}

CConfig* SpiceDoc::FindConfigByName(const std::string& name) const
{
    if (!drawing.IsAttached())
        return nullptr;
    auto* self = const_cast<SpiceDoc*>(this);
    int prev = -1;
    for (int guard = 0; guard < 1 << 20; ++guard) {
        const int next = self->drawing.GetNextConfig(prev);
        if (next < 0 || next <= prev)
            break;
        if (next < static_cast<int>(configs.size()) && configs[static_cast<std::size_t>(next)] &&
            configs[static_cast<std::size_t>(next)]->name == name)
            return configs[static_cast<std::size_t>(next)].get();
        prev = next;
    }
    return nullptr;
}

// Copies each part's node rows, required and optional, in row order into the configuration's list,
// the form from which SwitchConfig hands them back. A record whose part slot is empty keeps the
// names it had.
void SpiceDoc::KeepPartNodes(CConfig& config)
{
    PartNodeLists& lists = config.partLists;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        Part* p = partAt(lists.records()[i].partId);
        if (!p)
            continue;
        names.clear();
        for (int row = 0; row < p->instanceRowCount; ++row) {
            const int mode = p->InstanceRow(row).mode;
            if (mode == pmode::Node || mode == pmode::OptionalNode)
                names.push_back(p->GetProperty(row));
        }
        lists.SetNodeNames(i, names);
    }
}

// For a number that FindConfig cannot find, this only makes sure a record exists and leaves the
// current configuration as it is. Otherwise it exchanges the node names held in the parts and
// makes the target current.
void SpiceDoc::SwitchConfig(int config)
{
    if (config == currentConfigNumber)
        for (const auto& c : configs)
            if (c && c->number == config)
                return; // current already, whether or not the drawing lists it
    CConfig* target = FindConfig(config);
    if (!target) {
        // FindConfig also fails for a record that exists but is not listed by the drawing; this
        // check avoids adding a second record with the same number.
        bool held = false;
        for (const auto& c : configs)
            held = held || (c && c->number == config);
        if (!held) {
            auto c = std::make_unique<CConfig>();
            c->number = config;
            configs.push_back(std::move(c));
        }
        return;
    }
    if (config == currentConfigNumber)
        return;
    // Must come before the loop below: the parts hold one set of node names, and SetNodes replaces
    // it, so names not yet saved would be lost.
    if (CConfig* current = FindConfig(currentConfigNumber))
        KeepPartNodes(*current);
    PartNodeLists& lists = target->partLists;
    std::vector<std::string> names;
    for (const PartNodeLists::Record& list : lists.records())
        if (Part* p = partAt(list.partId)) {
            const std::span<const std::string> listed = lists.NodeNames(list);
            names.assign(listed.begin(), listed.end());
            p->SetNodes(names, config);
        }
    currentConfigNumber = config;
}

void SpiceDoc::ClearConfigParts(int config)
{
    CConfig* c = FindConfig(config);
    if (!c) {
        // Adds the missing record; the second lookup then succeeds if the drawing lists the
        // number.
        SwitchConfig(config);
        c = FindConfig(config);
    }
    if (c)
        c->partLists.Clear();
    // The count alone could not tell a list that was cleared and refilled to its old length from
    // the earlier one.
    ++membershipEpoch_;
}

// With replace equal to 1 the names overwrite the part's stored record, or go into a new one if
// there is none. With any other value a new record is added without names. Does nothing for an
// unknown configuration.
void SpiceDoc::SetPartNodes(int config, const std::vector<std::string>& nodeNames, int partId, int replace)
{
    CConfig* c = FindConfig(config);
    if (!c)
        return;
    PartNodeLists& lists = c->partLists;
    // The membership test spares a scan of all records for a part that is not listed. An overwrite
    // leaves the set of members unchanged, so it can return without touching the cache.
    if (replace == 1 && IsMember(Membership(c), partId))
        for (std::size_t i = 0; i < lists.size(); ++i)
            if (lists.records()[i].stored && lists.records()[i].partId == partId) {
                lists.SetNodeNames(i, nodeNames);
                return;
            }
    Part* p = partAt(partId);
    if (p) {
        // The slot lookup is more than a query: it also prunes dead slots from the package. Its
        // result -2, for a part without a package, raises no message.
        if (pcbExportRunning && PartArraySlotOf(*p) == -1)
            platform::messages().show("Part " + p->refDes +
                                          " has an invalid package association\r\nIt should be deleted and "
                                          "the file closed\r\nThen add the part back again",
                                      "", platform::mb::Ok);
        if (p->packageIndex >= 0 && p->packageIndex < static_cast<int>(partArrays.size())) {
            PartArray& pa = *partArrays[static_cast<std::size_t>(p->packageIndex)];
            const std::size_t firstDigit = p->refDes.find_first_of("0123456789");
            // The package takes the designator up to its last digit, without the section suffix:
            // "U12A" gives number 12 and text "U12". A designator without digits leaves both part
            // and package unchanged.
            if (firstDigit != std::string::npos) {
                const int number = std::atoi(p->refDes.c_str() + firstDigit);
                p->refNumber = number;
                if (pa.refNumber != number)
                    pa.refNumber = number;
                const std::size_t lastDigit = p->refDes.find_last_of("0123456789");
                const std::string text = lastDigit == 0 ? p->refDes : p->refDes.substr(0, lastDigit + 1);
                if (pa.refDes != text)
                    pa.refDes = text;
            }
        }
    }
    lists.Add(partId, replace == 1 ? std::span<const std::string>(nodeNames) : std::span<const std::string>());
    // Keep a current membership cache current instead of rebuilding it.
    MemberCache& cache = memberCache_;
    // True when the cache was current just before the Add above and exactly one record has come in
    // since; setting that one flag is then enough. In all other cases the new epoch forces a
    // rebuild.
    if (cache.config == c && cache.epoch == membershipEpoch_ && cache.lists + 1 == c->partLists.size() && partId >= 0) {
        if (static_cast<std::size_t>(partId) >= cache.members.size())
            cache.members.resize(static_cast<std::size_t>(partId) + 1, 0);
        cache.members[static_cast<std::size_t>(partId)] = 1;
        cache.lists = c->partLists.size();
    } else {
        ++membershipEpoch_;
    }
}

// Returns the part's position among the gate slots of the instance that holds it, -2 when it has
// no package, or -1 when the package index is out of range or no slot names it. On the way it
// removes slots of missing or deleted parts and instances left empty, so it changes the package
// even when used as a lookup.
int SpiceDoc::PartArraySlotOf(Part& part)
{
    if (part.packageIndex < 0)
        return -2;
    if (part.packageIndex >= static_cast<int>(partArrays.size()))
        return -1;
    PartArray& pa = *partArrays[static_cast<std::size_t>(part.packageIndex)];
    int result = -1;
    for (std::size_t i = 0; i < pa.instances.size();) {
        ComponentInstance& inst = *pa.instances[i];
        auto& gate_slots = inst.gateParts;
        for (std::size_t s = 0; s < gate_slots.size();) {
            const std::int32_t id = static_cast<std::int32_t>(gate_slots[s]);
            if (id == part.partId) {
                if (result < 0)
                    result = static_cast<int>(s);
                ++s;
                continue;
            }
            // The last remaining slot of the only instance is given to this part instead of being
            // removed. For part 7 and slots {5, 9}, both deleted, 5 is erased first, then 9
            // becomes 7 and the result is 0.
            if (pa.instances.size() == 1 && gate_slots.size() == 1) {
                gate_slots[s] = static_cast<std::uint32_t>(part.partId);
                result = 0;
                ++s;
                continue;
            }
            const Part* other = partAt(id);
            if (id < 0 || !other || other->deletedState != 0) {
                // The next slot moves into this position, so the index must not advance; the same
                // holds for the erased instance below.
                gate_slots.erase(gate_slots.begin() + static_cast<std::ptrdiff_t>(s));
                continue;
            }
            ++s;
        }
        // A component with one gate has no free section left once it is placed.
        if (InstancePartCount(inst) == 1)
            inst.full = 1;
        if (gate_slots.empty()) {
            pa.instances.erase(pa.instances.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    return result;
}

// Counts the gates its component defines, not the slots in use; 0 when the component index is out
// of range.
int SpiceDoc::InstancePartCount(const ComponentInstance& instance) const
{
    if (instance.component < 0 || instance.component >= static_cast<int>(packages.size()))
        return 0;
    return static_cast<int>(packages[static_cast<std::size_t>(instance.component)]->gates.size());
}

// Makes a part, stores it in the table, which owns it, and returns a plain pointer, or null for a
// letter that is not upper-case or that yields no part.
Part* SpiceDoc::CreatePart(char letter, int kind)
{
    if (!std::isupper(static_cast<unsigned char>(letter)))
        return nullptr;
    std::unique_ptr<Part> part = CreatePartForLetter(letter, kind);
    if (!part)
        return nullptr;
    part->classVariant = kind;
    part->letter = letter;
    part->document = this;
    // Ordinary subcircuit parts look up their text in this document's table; sub-assemblies are
    // left without that link here.
    if (auto* x = dynamic_cast<xSubckt*>(part.get()); x && !SubAssemblyOf(x))
        x->subcktList = &subckts;
    // The slot index becomes the part id, so the first empty or deleted slot is reused and other
    // parts keep their ids. Reuse destroys the deleted part that was there.
    std::size_t slot = parts.size();
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!parts[i] || parts[i]->deletedState == 1) {
            slot = i;
            break;
        }
    part->partId = static_cast<std::int32_t>(slot);
    // The new part counts as deleted until its state is set to 0: walks pass over it, and another
    // CreatePart before then would take the same slot and destroy it.
    part->deletedState = 1;
    Part* raw = part.get();
    if (slot == parts.size())
        parts.push_back(std::move(part));
    else
        parts[slot] = std::move(part);
    if (raw->symbolPath.empty())
        raw->MakeSymbolName();
    raw->UpdateModelKind();
    return raw;
}

int SpiceDoc::NextRefNumber(char letter) const
{
    // Numbers above the part count cannot all be taken: the answer is at
    // most the count + 1.
    std::vector<char> used(parts.size() + 2, 0);
    for (const auto& p : parts)
        if (p && p->deletedState == 0 && p->letter == letter && p->refNumber >= 0 &&
            static_cast<std::size_t>(p->refNumber) < used.size())
            used[static_cast<std::size_t>(p->refNumber)] = 1;
    // Finds the lowest free number from 1 up: live parts with 1, 2 and 4 give 3. The array has
    // count + 2 entries, so a free one is reached before its end.
    int n = 1;
    while (used[static_cast<std::size_t>(n)])
        ++n;
    return n;
}

// Keeps the wanted number unless a part of that letter has it. Deleted parts count here too,
// though NextRefNumber ignores them.
int SpiceDoc::KeepRefNumber(char letter, int wanted) const
{
    for (const auto& p : parts)
        if (p && p->letter == letter && p->refNumber == wanted)
            return NextRefNumber(letter);
    return wanted;
}

// Looks at live parts of the current configuration other than the given one, and compares with
// case.
bool SpiceDoc::LabelInUse(const Part& part) const
{
    for (const auto& p : parts)
        if (p && p.get() != &part && p->refDes == part.refDes && p->deletedState == 0 &&
            ConfigHasPart(p->partId, currentConfigNumber))
            return true;
    return false;
}

// A clashing label made of the part's letter and digits, or one of a packaged part, is cleared
// with number -1, and no new one is assigned here. Any other label gets "x" appended until it is
// free: "IN" becomes "INxx" when "INx" is taken too.
void SpiceDoc::MakeLabelUnique(Part& part)
{
    if (!LabelInUse(part))
        return;
    const std::string& r = part.refDes;
    const bool numbered = r.size() > 1 && r[0] == part.letter && std::all_of(r.begin() + 1, r.end(), [](char c) {
                              return std::isdigit(static_cast<unsigned char>(c));
                          });
    if (numbered || part.packageIndex >= 0) {
        part.refDes.clear();
        part.refNumber = -1;
        return;
    }
    while (LabelInUse(part))
        part.refDes += "x";
}

namespace {
bool IsTestPoint(const Part& p)
{
    return p.letter == 'Y';
}
} // namespace

// Renames each other live part that shares the edited part's label, ignoring case, then repeats
// the search for the renamed part. If a part is relabelled "R1" while others hold "R1" and "R1x",
// these become "R1x" and "R1xx". The origin is skipped at every level, so it keeps its label. The
// result is -1 on all paths.
int SpiceDoc::PropagateTestPointLabel(Part& edited, Part& origin, int depth)
{
    if (depth > 30)
        return -1;
    for (auto& pp : parts) {
        Part* p = pp.get();
        if (!p || p == &edited || p == &origin || p->deletedState != 0)
            continue;
        if (!StrEqualNoCase(p->refDes, edited.refDes) || !ConfigHasPart(p->partId, currentConfigNumber))
            continue;
        // Test points and other parts do not clash with each other, so a test point may share a
        // label with a component.
        if (IsTestPoint(*p) != IsTestPoint(edited))
            continue;
        // Kept because SetLabel overwrites it, and the package below is renamed only if it carried
        // exactly this label.
        const std::string old = p->refDes;
        SetLabel(p->partId, p->refDes + "x");
        if (drawing.IsAttached())
            drawing.InvalidatePart(p->partId);
        if (p->packageIndex >= 0 && p->packageIndex < static_cast<int>(partArrays.size())) {
            PartArray& pa = *partArrays[static_cast<std::size_t>(p->packageIndex)];
            if (pa.refDes == old)
                pa.refDes = p->refDes;
        }
        PropagateTestPointLabel(*p, origin, depth + 1);
    }
    return -1;
}

void SpiceDoc::SetLabel(int partId, const std::string& text)
{
    Part* p = partAt(partId);
    if (!p)
        return;
    // "R1 spare" sets "R1"; a text that starts with a blank sets an empty designator.
    const std::size_t blank = text.find(' ');
    p->SetRefDes(blank == std::string::npos ? text : text.substr(0, blank));
}

void SpiceDoc::FixSubcktNames()
{
    // Maps each private name to the library index of the first part seen with it. That part keeps
    // the name; a later one with a different subcircuit text is renamed.
    std::map<std::string, int> mapped;
    for (int i : PartsInConfig(currentConfigNumber)) {
        auto* x = dynamic_cast<xSubckt*>(partAt(i));
        if (!x || SubAssemblyOf(x))
            continue;
        if (x->currentIndex == x->libraryIndex && !x->privateName.empty()) {
            auto it = mapped.find(x->privateName);
            if (it != mapped.end()) {
                SubCkt* mappedRec = subckts.at(it->second);
                SubCkt* own = subckts.at(x->libraryIndex);
                if (mappedRec && own && mappedRec->text != own->text) {
                    // The part's own name and designator are joined: "OPAMP" and "X3" give
                    // "OPAMPX3". The part, its property row and the subcircuit record must all get
                    // the new name to stay in step.
                    x->privateName = x->name + x->refDes;
                    x->SetProperty(2, x->privateName);
                    if (SubCkt* cur = subckts.at(x->currentIndex))
                        cur->name = x->privateName;
                    mapped[x->privateName] = x->libraryIndex;
                }
            } else {
                mapped[x->privateName] = x->libraryIndex;
            }
        }
        // Counted after any renaming above, so the use goes to the name the part ends up with.
        AddSubcktUse(x->currentIndex == x->privateIndex ? x->name : x->privateName);
    }
}

// ---- optimizer ranges, use counts and run records ---------------------------

int SpiceDoc::FindOrAddRange(int key, int partId)
{
    // Key and part id together identify a row. The returned index stays good only until rows are
    // erased, and a new row starts with all its limits at zero.
    for (std::size_t i = 0; i < optimizerRanges.size(); ++i)
        if (optimizerRanges[i].key == key && optimizerRanges[i].partId == partId)
            return static_cast<int>(i);
    OptimizerRange row;
    row.key = key;
    row.partId = partId;
    optimizerRanges.push_back(row);
    return static_cast<int>(optimizerRanges.size() - 1);
}

// Turns a tolerance text into an upper and a lower limit around the part's present value. A
// negative key means model parameter -key, any other a property row; the text "-" takes the row
// away.
void SpiceDoc::OnOptimizeValueChanged(Part& part, int key, const std::string& text)
{
    auto present = [&]() { return key < 0 ? part.GetModelParamValue(-key) : part.GetProperty(key); };
    if (StrEqualNoCase(text, "-")) {
        if (present() == "-")
            return;
        optimizerRanges.erase(
            std::remove_if(optimizerRanges.begin(), optimizerRanges.end(),
                           [&](const OptimizerRange& r) { return r.key == key && r.partId == part.partId; }),
            optimizerRanges.end());
        return;
    }
    const int row = FindOrAddRange(key, part.partId);
    double value = 0;
    const std::string valueText = key < 0 ? part.GetModelParamText(-key) : part.GetProperty(key);
    ParseSpiceValue(valueText, value);
    double amount = 0;
    int percent = 0;
    ParseSpiceNumber(text.c_str(), amount, percent, true);
    OptimizerRange& r = optimizerRanges[static_cast<std::size_t>(row)];
    // The percent form uses amount as a fraction: value 100 and amount 0.1 give 90 to 110. Without
    // percent, amount is a plain distance: 100 and 5 give 95 to 105.
    if (percent) {
        r.upper = value * (1 + amount);
        r.lower = value - value * amount;
    } else {
        r.lower = value - amount;
        r.upper = value + amount;
    }
    r.nominal = value;
    r.partId = part.partId;
}

// Works back from stored limits to tolerance texts: 90 and 110 give nominal 100 and "10%".
// Absolute tolerances come back as percentages too.
void SpiceDoc::RestoreOptimizeValues()
{
    for (std::size_t i = 0; i < optimizerRanges.size(); ++i) {
        OptimizerRange& r = optimizerRanges[i];
        r.nominal = (r.upper + r.lower) / 2;
        Part* p = partAt(r.partId);
        // A zero nominal would divide by zero below, so such a row gets its midpoint but no text.
        if (!p || r.nominal == 0)
            continue;
        // The absolute value matters for negative nominals: limits -11 and -9 would otherwise give
        // -10 percent.
        const double percent = std::abs((r.upper - r.nominal) * 100 / r.nominal);
        std::string text;
        FormatSpiceValue(kLibraryDigits, text, percent);
        text += "%";
        if (r.key < 0)
            p->SetModelOptimizeValue(-r.key, text, true);
        else
            p->SetOptimizeValue(r.key, text, true);
    }
}

// Finds the record for this setup number and name or makes one, and makes it current in either
// case. The whole list is searched before a free record (number -1) is used, since the match may
// lie behind it. A reused record keeps its other contents.
int SpiceDoc::SimulationRecord(int setupNumber, const std::string& name)
{
    int index = 0, freeIndex = -1;
    Simulation* freeRecord = nullptr;
    for (auto& s : simulations) {
        if (s->setupNumber == -1 && !freeRecord) {
            freeRecord = s.get();
            freeIndex = index;
        }
        if (s->setupNumber == setupNumber && s->setupName == name) {
            currentSimulation = index;
            return index;
        }
        ++index;
    }
    if (!freeRecord) {
        simulations.push_back(std::make_unique<Simulation>());
        freeRecord = simulations.back().get();
        freeIndex = static_cast<int>(simulations.size() - 1);
    }
    freeRecord->setupNumber = setupNumber;
    freeRecord->setupName = name;
    freeRecord->configNumber = drawing.IsAttached() ? drawing.GetECConfigNum(name) : 0;
    currentSimulation = freeIndex;
    return freeIndex;
}

void SpiceDoc::AddNetlistedConfig(int number)
{
    if (number < 0 || HasNetlistedConfig(number))
        return;
    netlistedConfigs.push_back(static_cast<std::uint32_t>(number));
}

// The sign is tested before the cast; a negative number would otherwise turn into a large unsigned
// one.
bool SpiceDoc::HasNetlistedConfig(int number) const
{
    return number >= 0 && std::find(netlistedConfigs.begin(), netlistedConfigs.end(),
                                    static_cast<std::uint32_t>(number)) != netlistedConfigs.end();
}

VectorList* SpiceDoc::VectorListOf(int config) const
{
    for (const auto& v : vectorLists)
        if (v && v->configNumber == config)
            return v.get();
    return nullptr;
}

SweepLoopTexts SpiceDoc::sweepLoop(SweepLoop loop) const
{
    // Each loop takes four entries, start, stop, step and name: the outer loop uses 4 to 7, with
    // its name at 7. The returned struct has the name first, hence the changed order.
    const auto at = static_cast<std::size_t>(loop);
    return {runVars[at + 3], runVars[at], runVars[at + 1], runVars[at + 2]};
}

void SpiceDoc::setSweepLoop(SweepLoop loop, const SweepLoopTexts& texts)
{
    const auto at = static_cast<std::size_t>(loop);
    runVars[at] = texts.start;
    runVars[at + 1] = texts.stop;
    runVars[at + 2] = texts.step;
    runVars[at + 3] = texts.name;
}

} // namespace browser
