/*
 * Builds the tree of configurations, set-ups, analyses, tests and measurements and keeps its nodes
 * stable across rebuilds. DocumentTreeSource reads names and analyses from the drawing; the Build
 * methods turn them and the simulation records into a temporary Fresh tree, which Merge reconciles
 * with the shown nodes by level and key. Matching nodes keep their ids, and the differences are
 * returned as MeasureTreeChanges for a view to apply. Nodes live in one vector indexed by id, with
 * released ids reused, so ids and back links in the records need checking before use. Building
 * switches the drawing's current configuration and set-up, which Rebuild restores.
 */
#include "browser/dialogs/measurement_tree.h"

#include "browser/netlist/spice_doc.h"
#include "browser/netlist/test_records.h"
#include "platform/message_service.h"

#include <algorithm>
#include <cctype>

namespace browser {

namespace {

// Analysis kinds are walked as 0 to 3, and the same number serves as an analysis node's data and
// key.
constexpr int kAnalysisKinds = 4;
// Upper bound on the configurations read in one walk, so a faulty list cannot keep ConfigNumbers
// looping.
constexpr std::size_t kMaxConfigWalk = 4096;

// The prefix becomes part of the node's text, so switching a measurement on or off shows up as a
// changed text when the trees are merged.
std::string InactivePrefix(bool enabled)
{
    return enabled ? std::string() : std::string("// ");
}

// Case-blind order of item texts, as the tree sorts its items.
bool TextBefore(const std::string& a, const std::string& b)
{
    // The casts matter: tolower is undefined for negative values, which a plain char outside ASCII
    // can have. Texts differing only in case count as equal, and the stable sorts then keep their
    // build order.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// One line of the renamed-vectors table: the left text padded to 20
// characters, a blank, the right text.
std::string FormatColumns(const std::string& left, const std::string& right)
{
    std::string line = left;
    // The check keeps the unsigned subtraction from wrapping round. A 4-character name gets 16
    // blanks; one of 20 or more is left whole and pushes the right column outward.
    if (line.size() < 20)
        line.append(20 - line.size(), ' ');
    return line + " " + right + "\n";
}

// Turns a record's address into a node key. Bind casts it back, so the key of a live test or
// measurement node is expected to name an existing record.
std::uintptr_t KeyOf(const void* record)
{
    return reinterpret_cast<std::uintptr_t>(record);
}

} // namespace

std::string OrphanAnalysisText(int kind)
{
    return std::string(AnalysisKeyword(kind)) + " (not in set-up)";
}

// An empty line ends the list: "A\nB\n" gives A and B, while "A\n\nB" gives A alone. The last name
// needs no line break after it.
std::vector<std::string> SplitSetupNames(const std::string& text)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == start)
            break;
        names.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return names;
}

// Pairs arrive as stored name, then current name, but are printed the other way round under "New"
// and "Old". The extra line break in the heading leaves a blank line beneath it.
std::string RenamedVectorsMessage(const std::vector<std::pair<std::string, std::string>>& renamed)
{
    std::string text = "The following vector names have changed\n\n" + FormatColumns("New", "Old\n");
    for (const auto& [stored, now] : renamed)
        text += FormatColumns(now, stored);
    return text;
}

// Joins the lists one by one and keeps the order inside each, with the later changes behind the
// earlier ones. Repeated ids are not removed.
void MeasureTreeChanges::Append(const MeasureTreeChanges& more)
{
    removedTops.insert(removedTops.end(), more.removedTops.begin(), more.removedTops.end());
    removed.insert(removed.end(), more.removed.begin(), more.removed.end());
    resynced.insert(resynced.end(), more.resynced.begin(), more.resynced.end());
    retexted.insert(retexted.end(), more.retexted.begin(), more.retexted.end());
}

// ---- the document's source ----

std::vector<std::string> DocumentTreeSource::SetupNames()
{
    std::string text;
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) { text = d.GetECNames(); });
    return SplitSetupNames(text);
}

std::vector<int> DocumentTreeSource::ConfigNumbers()
{
    std::vector<int> numbers;
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) {
        // A drawing that repeats a number or never ends its list stops the walk.
        for (int config = d.GetNextConfig(-1); config != -1; config = d.GetNextConfig(config)) {
            // A walk of 1, 2, 1 stops at the second 1 and returns 1 and 2, so what was read up to
            // that point is still used.
            if (std::find(numbers.begin(), numbers.end(), config) != numbers.end() || numbers.size() >= kMaxConfigWalk)
                break;
            numbers.push_back(config);
        }
    });
    return numbers;
}

std::string DocumentTreeSource::ConfigName(int config)
{
    std::string name;
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) { name = d.GetconfigName(config); });
    return name;
}

bool DocumentTreeSource::SetupHasAnalysis(const std::string& setup, int kind)
{
    bool has = false;
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) {
        // Applies the set-up to the drawing only when it differs from the last one applied here,
        // so asking for the four analyses of one set-up applies it once.
        if (setup != setupShown_) {
            d.SetECConfiguration(setup);
            setupShown_ = setup;
        }
        has = !d.GetECAnalList(AnalysisKeyword(kind)).empty();
    });
    return has;
}

// Skips the selection when the configuration is current and the drawing unmodified. A modified
// drawing is selected again even under the same number.
void DocumentTreeSource::MakeConfigCurrent(int config)
{
    bool dirty = false;
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) { dirty = d.GetDirty(); });
    if (dirty || doc_.selectedConfig != config)
        doc_.SelectConfig(config);
}

// Returns nothing for an index outside the list, an empty slot or a vector without a live part;
// BuildTests then leaves the measurement out of the tree.
std::optional<std::string> DocumentTreeSource::VectorName(int config, int vectorIndex)
{
    VectorList* list = doc_.VectorListOf(config);
    if (!list || vectorIndex < 0 || static_cast<std::size_t>(vectorIndex) >= list->references.size())
        return std::nullopt;
    ScriptVec* vector = list->references[static_cast<std::size_t>(vectorIndex)].get();
    if (!vector || !vector->HasLivePart(doc_))
        return std::nullopt;
    std::string name = vector->GetVectorName(&doc_);
    if (name != vector->name) {
        // Notes the change before overwriting the stored name, as the pair needs the old one. Once
        // stored, the new name compares equal next time, so a rename is noted once.
        renamed_.emplace_back(vector->name, name);
        vector->name = name;
    }
    return name;
}

// Hands the collected renames over and leaves the list empty, so the next call returns only later
// ones.
std::vector<std::pair<std::string, std::string>> DocumentTreeSource::TakeRenamedVectors()
{
    return std::exchange(renamed_, {});
}

// Puts back the configuration and set-up that were current before a build. An empty name leaves
// that part alone, and a part already current is not set again.
void DocumentTreeSource::RestoreCurrentPair(const std::string& config, const std::string& setup)
{
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) {
        if (!setup.empty() && d.GetCheckedSpiceSetupName() != setup) {
            d.SetECConfiguration(setup);
            // Kept in step with the drawing; otherwise SetupHasAnalysis could take another set-up
            // for the one applied.
            setupShown_ = setup;
        }
        if (!config.empty() && d.GetconfigName(doc_.currentConfigNumber) != config)
            d.SetConfigByName(config);
    });
}

// ---- building ----

// A node as a build makes it, before it is merged into the shown nodes.
struct MeasurementTree::Fresh {
    MeasureTreeLevel level = MeasureTreeLevel::None;
    std::string text;
    // The position or number handed out by Decode: the simulation's position for configurations
    // and set-ups, the kind for an analysis, and the position in its record's list for a test or
    // measurement.
    std::int32_t data = 0;
    // Identity across rebuilds: the record's address for set-ups, tests and measurements, the
    // number for configurations, the kind for analyses.
    std::uintptr_t key = 0;
    // False only for an analysis that has tests but is not in the set-up.
    bool inSetup = true;
    std::vector<Fresh> children;
};

// A slot outside the valid range becomes kNoMeasureViewSlot, so treeItems is not indexed with a
// bad value later.
MeasurementTree::MeasurementTree(SpiceDoc& doc, MeasureTreeSource& source, int slot)
    : doc_(doc), source_(source), slot_(slot >= 0 && slot < kMeasureViewSlots ? slot : kNoMeasureViewSlot)
{
}

// Positions refer to the list gathered by the last Rebuild, which leaves out null records.
// Anything outside it gives null.
Simulation* MeasurementTree::SimulationAt(int position) const
{
    return position >= 0 && static_cast<std::size_t>(position) < simulations_.size()
               ? simulations_[static_cast<std::size_t>(position)]
               : nullptr;
}

// Fills the test level and the measurements below it. If several runs had this kind, the last
// would be used, since the search does not stop at the first.
void MeasurementTree::BuildTests(Fresh& analysisItem, Simulation& simulation, int kind)
{
    SimRun* run = nullptr;
    for (auto& r : simulation.runs)
        if (r && r->analysis == kind)
            run = r.get();
    if (!run)
        return;
    for (std::size_t j = 0; j < run->tests.size(); ++j) {
        CTest* test = run->tests[j].get();
        if (!test)
            continue;
        // The links to simulation and run are renewed before the display checks, so a test that
        // gets no node has current links as well.
        test->treeScratch = 0;
        test->owner = &simulation;
        test->ownerRun = run;
        // The first measurement must exist because the test's own text takes its enabled state
        // from it, whatever the later measurements say.
        if (test->userName.empty() || test->measurements.empty() || !test->measurements.front())
            continue;
        Fresh item{MeasureTreeLevel::Test,
                   InactivePrefix(test->measurements.front()->enabled) + test->userName,
                   static_cast<std::int32_t>(j),
                   KeyOf(test),
                   true,
                   {}};
        // A script test is shown as a leaf, without measurement nodes.
        if (test->kind != kScriptTestKind) {
            for (std::size_t i = 0; i < test->measurements.size(); ++i) {
                CMeasure* measure = test->measurements[i].get();
                if (!measure)
                    continue;
                measure->test = test;
                const std::optional<std::string> name =
                    source_.VectorName(simulation.configNumber, measure->vectorIndex);
                if (!name)
                    continue;
                item.children.push_back(Fresh{MeasureTreeLevel::Measurement,
                                              InactivePrefix(measure->enabled) + *name,
                                              static_cast<std::int32_t>(i),
                                              KeyOf(measure),
                                              true,
                                              {}});
            }
        }
        analysisItem.children.push_back(std::move(item));
    }
}

void MeasurementTree::BuildSetupBranch(Fresh& setupItem, Simulation& simulation)
{
    // Comes before the questions below, because analyses and vector names are read while this
    // configuration is selected.
    source_.MakeConfigCurrent(simulation.configNumber);
    for (int kind = 0; kind < kAnalysisKinds; ++kind) {
        const bool inSetup = source_.SetupHasAnalysis(simulation.setupName, kind);
        Fresh item{MeasureTreeLevel::Analysis,
                   inSetup ? std::string(AnalysisKeyword(kind)) : OrphanAnalysisText(kind),
                   kind,
                   static_cast<std::uintptr_t>(kind),
                   inSetup,
                   {}};
        if (inSetup)
            simulation.GetRun(kind);
        BuildTests(item, simulation, kind);
        // The run of an analysis the set-up dropped stays in the records; it
        // is shown only while it holds a test the user may want to delete.
        if (!inSetup && item.children.empty())
            continue;
        setupItem.children.push_back(std::move(item));
    }
    // Taken once after all kinds, so renames in one set-up branch appear in a single message
    // instead of one per analysis.
    const auto renamed = source_.TakeRenamedVectors();
    if (!renamed.empty())
        platform::messages().show(RenamedVectorsMessage(renamed), "", platform::mb::Ok | platform::mb::IconError);
    std::stable_sort(setupItem.children.begin(), setupItem.children.end(),
                     [](const Fresh& a, const Fresh& b) { return TextBefore(a.text, b.text); });
}

void MeasurementTree::BuildRoots(std::vector<Fresh>& roots)
{
    const std::vector<std::string> setups = source_.SetupNames();
    for (const int config : source_.ConfigNumbers()) {
        // A configuration without a simulation record gets no node. With several, the first one's
        // position becomes the data of the node.
        const auto first = std::find_if(simulations_.begin(), simulations_.end(),
                                        [config](const Simulation* s) { return s->configNumber == config; });
        if (first == simulations_.end())
            continue;
        roots.push_back(Fresh{MeasureTreeLevel::Configuration,
                              source_.ConfigName(config),
                              static_cast<std::int32_t>(first - simulations_.begin()),
                              static_cast<std::uintptr_t>(static_cast<std::uint32_t>(config)),
                              true,
                              {}});
    }
    // Sorting here is harmless to the lookups, as each root carries its position and number with
    // it. The branches are then built in the order shown.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Fresh& a, const Fresh& b) { return TextBefore(a.text, b.text); });
    for (Fresh& root : roots) {
        // Recovers the configuration number from the key, reversing the casts made when the root
        // was created.
        const int config = static_cast<int>(static_cast<std::uint32_t>(root.key));
        for (const std::string& name : setups)
            for (std::size_t j = 0; j < simulations_.size(); ++j) {
                Simulation& simulation = *simulations_[j];
                // A simulation whose set-up name the drawing no longer lists matches nothing here
                // and stays out of the tree, though its record is untouched. Several records for
                // one set-up each get a node.
                if (simulation.configNumber != config || simulation.setupName != name)
                    continue;
                Fresh item{MeasureTreeLevel::Setup, name, static_cast<std::int32_t>(j), KeyOf(&simulation), true, {}};
                BuildSetupBranch(item, simulation);
                root.children.push_back(std::move(item));
            }
        std::stable_sort(root.children.begin(), root.children.end(),
                         [](const Fresh& a, const Fresh& b) { return TextBefore(a.text, b.text); });
    }
}

// Collects the records, builds the whole new tree, then merges it at the top level, written as
// parent -1. The names passed in should be those current before the call, since the build may
// switch both.
MeasureTreeChanges MeasurementTree::Rebuild(const std::string& configName, const std::string& setupName)
{
    simulations_.clear();
    for (auto& s : doc_.simulations)
        if (s)
            simulations_.push_back(s.get());
    std::vector<Fresh> roots;
    BuildRoots(roots);
    source_.RestoreCurrentPair(configName, setupName);
    MeasureTreeChanges changes;
    Merge(-1, roots, changes);
    return changes;
}

// Renews the tests below one analysis and leaves the rest of the tree alone. An unknown analysis
// or a vanished simulation gives empty changes. Unlike Rebuild it does not restore the current
// pair.
MeasureTreeChanges MeasurementTree::RefreshAnalysis(int simulation, int kind)
{
    MeasureTreeChanges changes;
    const int analysis = FindAnalysis(simulation, kind);
    Simulation* record = SimulationAt(simulation);
    if (analysis < 0 || !record)
        return changes;
    // The list of simulations dates from the last Rebuild, so the record may have been deleted
    // since. Until this check succeeds its address is only compared, not followed.
    const bool stillListed = std::any_of(doc_.simulations.begin(), doc_.simulations.end(),
                                         [record](const auto& s) { return s.get() == record; });
    if (!stillListed)
        return changes;
    source_.MakeConfigCurrent(record->configNumber);
    // Serves merely to carry the children; its own fields are not merged, so the analysis node
    // keeps its text and data.
    Fresh item;
    BuildTests(item, *record, kind);
    Merge(analysis, item.children, changes);
    const auto renamed = source_.TakeRenamedVectors();
    if (!renamed.empty())
        platform::messages().show(RenamedVectorsMessage(renamed), "", platform::mb::Ok | platform::mb::IconError);
    return changes;
}

// Merging with an empty tree releases all nodes, and their ids become free for the next build.
MeasureTreeChanges MeasurementTree::Clear()
{
    MeasureTreeChanges changes;
    std::vector<Fresh> none;
    Merge(-1, none, changes);
    return changes;
}

// ---- merging ----

void MeasurementTree::Merge(int parent, std::vector<Fresh>& fresh, MeasureTreeChanges& changes)
{
    // A copy on purpose: creating nodes below can grow nodes_ and move the child lists stored in
    // it.
    const std::vector<int> old = ChildList(parent);
    std::vector<char> kept(old.size(), 0);
    std::vector<int> now;
    now.reserve(fresh.size());
    // Level and key together identify a node, since small numbers serve as keys on more than one
    // level. The kept mark stops two new nodes from claiming the same old one.
    auto matches = [&](std::size_t at, const Fresh& f) {
        const MeasureTreeNode& n = node(old[at]);
        return !kept[at] && n.key == f.key && n.level == f.level;
    };
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        Fresh& f = fresh[i];
        // Tries the same position first, which settles an unchanged list without searching. With
        // old A, B, C and new A, C, D, A matches in place, C is found by the scan, D is created
        // and B is released.
        std::size_t at = i < old.size() && matches(i, f) ? i : old.size();
        for (std::size_t k = 0; at == old.size() && k < old.size(); ++k)
            if (matches(k, f))
                at = k;
        if (at == old.size()) {
            now.push_back(Create(parent, f));
            continue;
        }
        kept[at] = 1;
        const int id = old[at];
        // This reference must not be used after the recursive Merge below, which may grow nodes_
        // and leave it dangling.
        MeasureTreeNode& n = nodes_[static_cast<std::size_t>(id)];
        if (n.text != f.text || n.inSetup != f.inSetup) {
            n.text = std::move(f.text);
            n.inSetup = f.inSetup;
            changes.retexted.push_back(id);
        }
        // Positions shift when an earlier record is deleted, so the data is renewed even when the
        // text is the same and nothing is reported.
        n.data = f.data;
        // Repeated for kept nodes because a test has a single link, which another view's build may
        // have taken over.
        Bind(id);
        Merge(id, f.children, changes);
        now.push_back(id);
    }
    for (std::size_t k = 0; k < old.size(); ++k)
        if (!kept[k]) {
            // Names just the top of the removed branch; Release adds the node and its whole
            // subtree to the removed list.
            changes.removedTops.push_back(old[k]);
            Release(old[k], changes);
        }
    // Any change in membership or order puts the parent in resynced, with -1 for the top level. A
    // list differing only in texts is not reported here.
    if (now != old) {
        ChildList(parent) = std::move(now);
        changes.resynced.push_back(parent);
    }
}

// Takes the most recently freed id if there is one, so an id held from earlier may later denote
// another node. Texts are moved out of the fresh tree, which is spent afterwards.
int MeasurementTree::Create(int parent, Fresh& fresh)
{
    int id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        id = static_cast<int>(nodes_.size());
        nodes_.emplace_back();
    }
    {
        // The reference is confined to this block because creating the children below can
        // reallocate nodes_.
        MeasureTreeNode& n = nodes_[static_cast<std::size_t>(id)];
        n.level = fresh.level;
        n.text = std::move(fresh.text);
        n.data = fresh.data;
        n.key = fresh.key;
        n.parent = parent;
        n.inSetup = fresh.inSetup;
        n.live = true;
        n.children.clear();
    }
    ++liveCount_;
    Bind(id);
    std::vector<int> children;
    children.reserve(fresh.children.size());
    for (Fresh& child : fresh.children)
        children.push_back(Create(id, child));
    // Looks the node up again by id, since its address may have changed while the children were
    // created.
    nodes_[static_cast<std::size_t>(id)].children = std::move(children);
    return id;
}

void MeasurementTree::Release(int id, MeasureTreeChanges& changes)
{
    MeasureTreeNode& n = nodes_[static_cast<std::size_t>(id)];
    // The child list is taken out first, so the released node is already empty when its children
    // follow. The removed list therefore names a parent before its descendants.
    const std::vector<int> children = std::move(n.children);
    n.children.clear();
    // The entry stays in nodes_, as ids are positions there. Clearing the live mark is what makes
    // IsNode reject the id until it is reused.
    n.live = false;
    n.key = 0;
    --liveCount_;
    changes.removed.push_back(id);
    freeIds_.push_back(id);
    for (const int child : children)
        Release(child, changes);
}

// The records remember their node: a test the node of the view rebuilt
// last, a measurement one node per view slot (ids are stored plus one, so 0
// means none).
void MeasurementTree::Bind(int id)
{
    const MeasureTreeNode& n = node(id);
    if (n.level == MeasureTreeLevel::Test)
        reinterpret_cast<CTest*>(n.key)->treeItem = id + 1;
    else if (n.level == MeasureTreeLevel::Measurement && slot_ < kMeasureViewSlots)
        reinterpret_cast<CMeasure*>(n.key)->treeItems[slot_] = id + 1;
}

// ---- queries ----

bool MeasurementTree::IsNode(int id) const
{
    return id >= 0 && static_cast<std::size_t>(id) < nodes_.size() && node(id).live;
}

// An id that is not live falls back to the first root, and an empty tree gives the default
// selection.
MeasureTreeSelection MeasurementTree::Decode(int id) const
{
    MeasureTreeSelection selection;
    if (!IsNode(id)) {
        if (roots_.empty())
            return selection;
        id = roots_.front();
    }
    selection.level = node(id).level;
    selection.itemData = node(id).data;
    // Each level up gives its part; the set-up (or, at the top, the
    // configuration) nearest the node gives the test configuration.
    for (int at = id; at >= 0; at = node(at).parent) {
        const MeasureTreeNode& n = node(at);
        switch (n.level) {
        case MeasureTreeLevel::Measurement: selection.measurement = n.data; break;
        case MeasureTreeLevel::Test: selection.test = n.data; break;
        case MeasureTreeLevel::Analysis:
            selection.analysisKind = n.data;
            selection.analysisInSetup = n.inSetup;
            break;
        case MeasureTreeLevel::Setup:
        case MeasureTreeLevel::Configuration:
            // The climb meets the set-up before the configuration, so its value stays. For
            // measurement 2 of test 1 under a set-up with data 4 and a configuration with data 3,
            // the simulation is 4.
            if (selection.simulation < 0)
                selection.simulation = n.data;
            break;
        case MeasureTreeLevel::None: break;
        }
    }
    return selection;
}

// Finds the set-up by its record's address rather than its name, because a configuration may hold
// several simulations with equal set-up names.
int MeasurementTree::FindAnalysis(int simulation, int kind) const
{
    const Simulation* record = SimulationAt(simulation);
    if (!record)
        return -1;
    for (const int root : roots_)
        for (const int setup : node(root).children)
            if (node(setup).key == KeyOf(record))
                for (const int analysis : node(setup).children)
                    if (node(analysis).data == kind)
                        return analysis;
    return -1;
}

// The test number is its position in the run. Tests that are not shown leave gaps, so it cannot be
// used as an index into the children.
int MeasurementTree::FindTest(int simulation, int kind, int test) const
{
    const int analysis = FindAnalysis(simulation, kind);
    if (analysis < 0)
        return -1;
    for (const int id : node(analysis).children)
        if (node(id).data == test)
            return id;
    return -1;
}

int MeasurementTree::FindMeasurement(int simulation, int kind, int test, int measurement) const
{
    const int testNode = FindTest(simulation, kind, test);
    if (testNode < 0)
        return -1;
    for (const int id : node(testNode).children)
        if (node(id).data == measurement)
            return id;
    return -1;
}

int MeasurementTree::NodeOfMeasure(const CMeasure* measure) const
{
    if (!measure)
        return -1;
    if (slot_ < kMeasureViewSlots) {
        const int id = measure->treeItems[slot_] - 1;
        // Release does not clear the link in the record, and the id may belong to another node by
        // now. Being live and having the same key proves that it is still this measurement's node.
        return IsNode(id) && node(id).key == KeyOf(measure) ? id : -1;
    }
    // Without a slot the measurement holds no link for this view, so the whole tree is searched.
    for (const int id : Preorder())
        if (node(id).level == MeasureTreeLevel::Measurement && node(id).key == KeyOf(measure))
            return id;
    return -1;
}

// Names are compared exactly, case included. The result is the deepest node reached: a test, else
// an analysis, else the set-up itself; -1 means that one of the names was not found.
int MeasurementTree::FindSetup(const std::string& configName, const std::string& setupName) const
{
    const auto root = std::find_if(roots_.begin(), roots_.end(), [&](int id) { return node(id).text == configName; });
    if (root == roots_.end())
        return -1;
    const std::vector<int>& setups = node(*root).children;
    const auto setup = std::find_if(setups.begin(), setups.end(), [&](int id) { return node(id).text == setupName; });
    if (setup == setups.end())
        return -1;
    // Down to the first analysis the set-up defines (else the first shown),
    // then to its first test.
    const std::vector<int>& analyses = node(*setup).children;
    if (analyses.empty())
        return *setup;
    const auto defined = std::find_if(analyses.begin(), analyses.end(), [&](int id) { return node(id).inSetup; });
    const int analysis = defined == analyses.end() ? analyses.front() : *defined;
    return node(analysis).children.empty() ? analysis : node(analysis).children.front();
}

// Records the position among the siblings at each level, starting from the root: the third child
// of the first root is 0, 2. Unlike an id, a path does not depend on which ids were reused.
std::vector<std::uint16_t> MeasurementTree::PathOf(int id) const
{
    std::vector<std::uint16_t> path;
    if (!IsNode(id))
        return path;
    for (int at = id; at >= 0; at = node(at).parent) {
        const std::vector<int>& siblings = ChildrenOf(node(at).parent);
        const auto position = std::find(siblings.begin(), siblings.end(), at) - siblings.begin();
        path.push_back(static_cast<std::uint16_t>(position));
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Walks the path down from the top level. An empty path gives -1, as does a step past the end, so
// the two cannot be told apart. After changes to the tree, a path leads to whatever now stands at
// that place.
int MeasurementTree::NodeAtPath(const std::vector<std::uint16_t>& path) const
{
    int id = -1;
    for (const std::uint16_t step : path) {
        const std::vector<int>& children = ChildrenOf(id);
        if (step >= children.size())
            return -1;
        id = children[step];
    }
    return id;
}

// Uses its own stack, filled in reverse so that the first child is taken next. Roots A and B, with
// A1 and A2 below A, come out as A, A1, A2, B.
std::vector<int> MeasurementTree::Preorder() const
{
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(liveCount_));
    std::vector<int> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        order.push_back(id);
        const std::vector<int>& children = node(id).children;
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return order;
}

} // namespace browser
