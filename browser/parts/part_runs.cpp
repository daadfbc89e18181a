// Tolerances, sweeps, optimisation values, failure modes and the run
// substitution that puts them into a part's netlist texts.
#include "browser/parts/part.h"

#include "browser/parts/spice_text.h"
#include "common/spice_number.h"
#include "platform/text.h"

#include <cstring>

namespace browser {

namespace {

// Bounds how far AddFailure and GetFailureName may grow the failures array, since both resize it
// to reach the requested number.
constexpr int kMaxFailureModes = 1024;

// Texts lie two per key: the key at position i owns texts[2*i] and texts[2*i + 1], picked by the
// low bit of which. A missing key or a text list that is too short reads as "unknown". Keys are
// compared as 64-bit values, so a negative key matches none.
std::string GetPairText(int key, int which, const ValueList& list)
{
    for (std::size_t i = 0; i < list.keys.size(); ++i)
        if (static_cast<std::int64_t>(list.keys[i]) == key) {
            std::size_t at = 2 * i + static_cast<std::size_t>(which & 1);
            return at < list.texts.size() ? list.texts[at] : std::string(kUnknown);
        }
    return kUnknown;
}

void SetPairText(int key, int which, ValueList& list, const std::string& text)
{
    if (key < 0)
        return;
    for (std::size_t i = 0; i < list.keys.size(); ++i)
        if (static_cast<std::int64_t>(list.keys[i]) == key) {
            std::size_t at = 2 * i + static_cast<std::size_t>(which & 1);
            if (list.texts.size() <= at)
                list.texts.resize(at + 1);
            list.texts[at] = text;
            return;
        }
    // An empty text adds no new key, though it may overwrite the text of an existing one.
    if (text.empty())
        return;
    // The first resize squares the texts with the existing keys, so the new pair starts at the
    // right slot. With one key and one text, the list grows to 2, then to 4 after the push, and
    // the new key uses slots 2 and 3.
    list.texts.resize(2 * list.keys.size());
    list.keys.push_back(static_cast<std::uint32_t>(key));
    list.texts.resize(2 * list.keys.size());
    list.texts[2 * list.keys.size() - 2 + static_cast<std::size_t>(which & 1)] = text;
}

bool HasKey(const ValueList& list, int key)
{
    for (std::uint32_t k : list.keys)
        if (static_cast<std::int64_t>(k) == key)
            return true;
    return false;
}

void SetPair(ValueList& list, int key, const std::string& a, const std::string& b)
{
    // A pair of two "-" creates no entry, but it still overwrites the entry of a key already
    // listed.
    if (a == kNone && b == kNone && !HasKey(list, key))
        return;
    SetPairText(key, 0, list, a);
    SetPairText(key, 1, list, b);
}

bool IsGiven(const std::string& text)
{
    return !IsUnsetValue(text);
}

} // namespace

// ---- tolerances and sweeps --------------------------------------------------

std::string Part::GetTolerance(int key, int which) const
{
    return GetPairText(key, which, instanceTolerances);
}
// Model rows count from 0 in their own list; ApplyRunSubstitution gets such a row by taking
// instanceRowCount off the key.
std::string Part::GetModelTolerance(int modelRow, int which) const
{
    return GetPairText(modelRow, which, modelTolerances);
}
void Part::SetTolerance(int key, const std::string& lot, const std::string& caseTol)
{
    SetPair(instanceTolerances, key, lot, caseTol);
}
void Part::SetModelTolerance(int modelRow, const std::string& lot, const std::string& caseTol)
{
    SetPair(modelTolerances, modelRow, lot, caseTol);
}
std::string Part::GetSweepValue(int key, int which) const
{
    return GetPairText(key, which, instanceSweeps);
}
std::string Part::GetModelSweepValue(int modelRow, int which) const
{
    return GetPairText(modelRow, which, modelSweeps);
}
void Part::SetSweepValue(int key, const std::string& first, const std::string& second)
{
    SetPair(instanceSweeps, key, first, second);
}
void Part::SetModelSweepValue(int modelRow, const std::string& first, const std::string& second)
{
    SetPair(modelSweeps, modelRow, first, second);
}

std::string Part::GetOptimizeValue(int key) const
{
    return GetProperty(key, instanceOptimize);
}
std::string Part::GetModelOptimizeValue(int modelRow) const
{
    return GetProperty(modelRow, modelOptimize);
}

void Part::SetOptimizeValue(int key, const std::string& text, bool notify)
{
    SetProperty(key, instanceOptimize, text);
    if (notify && document)
        document->OnOptimizeValueChanged(*this, key, text);
}

void Part::SetModelOptimizeValue(int modelRow, const std::string& text, bool notify)
{
    SetProperty(modelRow, modelOptimize, text);
    // The document is told of a model row by its negated number, where SetOptimizeValue passes the
    // instance key as it is.
    if (notify && document)
        document->OnOptimizeValueChanged(*this, -modelRow, text);
}

int Part::ExemptFromRuns(int key) const
{
    for (std::uint32_t k : runExemptKeys)
        if (static_cast<std::int64_t>(k) == key)
            return 1;
    return 0;
}

// ---- failure modes ----------------------------------------------------------

void Part::AddFailure(int n)
{
    if (n < 1 || n > kMaxFailureModes)
        return;
    // Modes are numbered from 1 and stored from 0. Growing may leave null slots in between, so
    // readers must test the pointer. An existing record at n is replaced by a fresh one.
    if (failures.size() < static_cast<std::size_t>(n))
        failures.resize(static_cast<std::size_t>(n));
    failures[static_cast<std::size_t>(n) - 1] = std::make_unique<Failure>();
}

// Reading a name can create the record: asking for mode 3 of an empty list makes three slots,
// fills only the last and names it "failure 3". That is why the method is not const.
std::string Part::GetFailureName(int n)
{
    if (n < 1 || n > kMaxFailureModes)
        return {};
    std::size_t at = static_cast<std::size_t>(n) - 1;
    if (failures.size() <= at)
        failures.resize(at + 1);
    if (!failures[at]) {
        failures[at] = std::make_unique<Failure>();
        failures[at]->name = "failure " + std::to_string(n);
    }
    return failures[at]->name;
}

namespace {

// Gives null both for a number out of range and for a slot that was never filled, so the accessors
// below need one test only.
Failure* FailureAt(const platform::ObjectArray<Failure>& list, int n)
{
    if (n < 1 || static_cast<std::size_t>(n) > list.size())
        return nullptr;
    return list[static_cast<std::size_t>(n) - 1].get();
}

} // namespace

void Part::SetFailureName(int n, const std::string& text)
{
    if (Failure* f = FailureAt(failures, n))
        f->name = text;
}

std::string Part::GetFailureNote(int n) const
{
    const Failure* f = FailureAt(failures, n);
    return f ? f->note : std::string();
}

void Part::SetFailureNote(int n, const std::string& text)
{
    if (Failure* f = FailureAt(failures, n))
        f->note = text;
}

std::string Part::GetFailureValue(int n) const
{
    const Failure* f = FailureAt(failures, n);
    return f ? f->stuckSource : std::string();
}

void Part::SetFailureValue(int n, const std::string& text)
{
    if (Failure* f = FailureAt(failures, n))
        f->stuckSource = text;
}

// The numbers are kept as SPICE text and parsed on each call. A missing record or a selector other
// than 1, 2, 3 or 5 gives 1.0.
double Part::GetFailureNumber(int n, int selector) const
{
    const Failure* f = FailureAt(failures, n);
    if (!f)
        return 1.0;
    const std::string* text = nullptr;
    switch (selector) {
    case 1: text = &f->openResistance; break;
    case 2: text = &f->shortResistance; break;
    case 3: text = &f->stuckResistance; break;
    case 5: text = &f->weight; break;
    default: return 1.0;
    }
    double value = 0.0;
    ParseSpiceValue(*text, value);
    return value;
}

void Part::SetFailureNumber(int n, int selector, double value)
{
    Failure* f = FailureAt(failures, n);
    if (!f)
        return;
    std::string text;
    FormatSpiceValue(4, text, value);
    switch (selector) {
    case 1: f->openResistance = text; break;
    case 2: f->shortResistance = text; break;
    case 3: f->stuckResistance = text; break;
    case 5: f->weight = text; break;
    default: break;
    }
}

Failed_params* Part::NewFailureItem(Failure& failure, int i)
{
    // A negative position inserts at the front and one past the end appends. The failure's item
    // list keeps ownership; the returned pointer is only for filling in the item.
    std::size_t at = i < 0 ? 0 : std::min(static_cast<std::size_t>(i), failure.items.size());
    auto item = std::make_unique<Failed_params>();
    Failed_params* raw = item.get();
    failure.items.insert(failure.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return raw;
}

Failed_params* Part::FindFailureItem(int n, int key) const
{
    const Failure* f = FailureAt(failures, n);
    if (!f)
        return nullptr;
    // The first item with the key wins, so a second item on the same row is not found here,
    // although GetFaultText still walks over it.
    for (const auto& item : f->items)
        if (item && item->key == key)
            return item.get();
    return nullptr;
}

int Part::FailureHasModelItems(int n) const
{
    const Failure* f = FailureAt(failures, n);
    if (!f)
        return 0;
    // Item keys share one numbering: those below instanceRowCount are instance rows, the rest are
    // model rows.
    for (const auto& item : f->items)
        if (item && item->key >= instanceRowCount)
            return 1;
    return 0;
}

std::string Part::GetFailureItemKind(int n, int key) const
{
    // While the failure page is the active one, its answer comes before the stored item; the
    // stored kind is used when the page returns false.
    if (failurePage && activePage == failurePage) {
        std::string name;
        if (failurePage->FailureItemKind(key, n, name))
            return name;
    }
    const Failed_params* item = FindFailureItem(n, key);
    return item ? FailureKindName(item->kind) : std::string();
}

// Renames a node only in modes 1 to 32 with faults on. For an open kind, node "5" becomes
// "5_open", the far end of the resistor that GetFaultText writes.
std::string Part::GetFaultNodeName(int n, int key, const std::string& node) const
{
    if (faultsOn && n >= 1 && n <= 32) {
        std::string kind = GetFailureItemKind(n, key);
        if (kind == "Open" || kind == "OpenS")
            return node + "_open";
    }
    return node;
}

std::string Part::GetFaultText(int n)
{
    // The open failure page fills the record of a mode it shows, also of
    // one the part does not hold yet (a mode added on the page).
    const bool pageFills = failurePage && activePage == failurePage;
    if (!faultsOn || n < 1 || n > 32 || (!pageFills && failures.size() < static_cast<std::size_t>(n)))
        return {};
    const Failure* record = FailureAt(failures, n);
    if (!record && !pageFills)
        return {};
    // Declared outside the branches, like the edited copy below, because record points into it
    // until the texts are built.
    std::unique_ptr<Failure> blank;
    if (!record) {
        blank = std::make_unique<Failure>();
        record = blank.get();
    }
    // The page fills a copy, so the part's stored record stays as it was. The copy replaces the
    // record only when FillFailure returns true.
    std::unique_ptr<Failure> edited;
    if (pageFills) {
        auto copy = std::make_unique<Failure>(*record);
        for (const auto& item : record->items)
            if (item) {
                auto c = std::make_unique<Failed_params>(*item);
                copy->items.push_back(std::move(c));
            }
        if (failurePage->FillFailure(n, *copy)) {
            edited = std::move(copy);
            record = edited.get();
        }
    }
    const std::string sep = "   ";
    std::string out;
    std::string pendingShort;
    bool havePending = false;
    bool hasModelItem = false;
    for (const auto& item : record->items) {
        if (!item)
            continue;
        // Noted before the skip below, because changes to model rows write no line here yet still
        // call for the model text.
        if (item->key >= instanceRowCount)
            hasModelItem = true;
        if (item->kind == fkind::ParamChange || item->key < 0 || item->key >= instanceRowCount)
            continue;
        std::string N = MapNodeName(GetParamText(item->key, 1, -1));
        std::string R = FlattenLineBreaks(item->text1);
        std::string V = FlattenLineBreaks(item->text2);
        // Ties a node through r to a source node held at V. Node 5 with r 1 and V 3 gives a
        // resistor from 5_Stuck to 5 and a B source from 5_Stuck to 0 with the expression "3 + 0 *
        // v(5)".
        auto stuckPair = [&](const std::string& node, const std::string& r) {
            out += "Rstuck_" + node + sep + node + "_Stuck" + sep + node + sep + r + "\r\n";
            out += "Bstuck_" + node + sep + node + "_Stuck" + sep + "0" + sep + V + " + 0 * v(" + node + ")\r\n";
        };
        switch (item->kind) {
        case fkind::Open: {
            std::string open = MapNodeName(GetFaultNodeName(n, item->key, N));
            out += "Ropen_" + N + sep + open + sep + N + sep + R + "\r\n";
            break;
        }
        // Short items work in pairs: the first only stores its node, the second writes the
        // resistor between both with its own resistance. A third starts a new pair, and an item
        // left without a partner writes nothing.
        case fkind::Short:
            if (!havePending) {
                pendingShort = N;
                havePending = true;
            } else {
                out += "Rshort_" + pendingShort + sep + pendingShort + sep + N + sep + R + "\r\n";
                havePending = false;
            }
            break;
        case fkind::Stuck: stuckPair(N, R); break;
        // Here text1 holds two resistances split by a comma. "1G,1" puts 1G from the node to 0 and
        // uses 1 for the stuck resistor on the renamed node. Without a comma the second is empty.
        case fkind::OpenStuck: {
            std::size_t comma = R.find(',');
            std::string a = R.substr(0, comma);
            std::string b = comma == std::string::npos ? std::string() : R.substr(comma + 1);
            out += "Ropen_" + N + sep + N + "   0  " + a + "\r\n";
            std::string M = MapNodeName(GetFaultNodeName(n, item->key, N));
            stuckPair(M, b);
            break;
        }
        default: break;
        }
    }
    bool withModel =
        (activePage && hasModelItem) || (failurePage && activePage == failurePage && failurePage->HasCurrentMode());
    if (withModel)
        out = GetModelText() + out;
    return out;
}

// ---- substitution ---------------------------------------------------------

int Part::CurrentRunKind() const
{
    // A run started by the document outranks the part's own runIndex; among the document's flags
    // Monte Carlo is tested first, then sweep, then optimizer.
    if (document) {
        if (document->monteCarloRun())
            return runkind::Tolerance;
        if (document->sweepRun())
            return runkind::Sweep;
        if (document->optimizerRun())
            return runkind::Optimizer;
    }
    return runIndex;
}

// Joins letter, number and row name, so letter R, number 3 and row "Value" give "R3Value". The
// tolerance branch below has already turned negative keys away.
std::string Part::GetTolParamName(int key) const
{
    const char* rowName = nullptr;
    if (key < instanceRowCount)
        rowName = InstanceRow(key).name;
    else if (const PartPropertyEntry* row = ModelRow(key - instanceRowCount))
        rowName = row->name;
    return std::string(1, letter) + std::to_string(refNumber) + (rowName ? rowName : "");
}

// Edits one row's text in place for the current run: tolerances and optimizer values are appended,
// while sweep and fault values replace the text. When a run changes model rows, the model name
// becomes one private to the part, such as "Q1_Sweep", so other parts using the model are not
// affected.
void Part::ApplyRunSubstitution(std::string& value, int key)
{
    const int kind = CurrentRunKind();
    const bool modelRow = key >= instanceRowCount;
    const int k = key - instanceRowCount;
    if (kind == runkind::Tolerance) {
        if (!tolerancesOn)
            return;
        if (key == modelNameRow && !modelTolerances.empty()) {
            value = refDes + "_Tol";
            privateToleranceModel = 1;
        }
        // The key indexes the definitions list, so this range also caps the list at 65536 entries.
        if (key < 0 || key > 0xFFFF)
            return;
        // A part of no document has no one to read its definitions.
        std::vector<std::string> unread;
        // The list is indexed by row key alone, so two parts would use the same slots.
        // GetToleranceLines must collect one part's entries before the next part is substituted.
        std::vector<std::string>& defs = document ? document->toleranceDefinitions() : unread;
        if (defs.size() <= static_cast<std::size_t>(key))
            defs.resize(static_cast<std::size_t>(key) + 1);
        // Cleared first, so a definition from an earlier pass does not outlive a tolerance that
        // has since been removed.
        defs[static_cast<std::size_t>(key)].clear();
        std::string lot = FlattenLineBreaks(modelRow ? GetModelTolerance(k, 0) : GetTolerance(key, 0));
        std::string dev = FlattenLineBreaks(modelRow ? GetModelTolerance(k, 1) : GetTolerance(key, 1));
        bool lotSet = IsGiven(lot);
        bool devSet = IsGiven(dev);
        // A tolerance needs a nominal value to apply to, so a model row still "unknown" takes the
        // table's default text.
        if (modelRow && value == kUnknown && (lotSet || devSet)) {
            const PartPropertyEntry* row = ModelRow(k);
            value = row && row->defaultText ? row->defaultText : kUnknown;
        }
        // A value that is not given stays as it is: a tolerance clause after
        // "unknown" or "-" would turn a missing value into netlist text.
        if (IsUnsetValue(value))
            return;
        // With both given, the value only refers to a named definition. A value 10k with lot 5%
        // and dev 1% on R3Value becomes "10k Tol = R3Value" plus a .TOL line, or "10k [R3Value]"
        // plus a *TOL line.
        if (lotSet && devSet) {
            std::string tolName = GetTolParamName(key);
            if (document && document->toleranceStatements()) {
                // Drops an "=" and what follows from the row name, then trailing blanks, so the
                // name stays one word at its end.
                std::size_t eq = tolName.find('=');
                if (eq != std::string::npos && eq > 0)
                    tolName.resize(eq);
                while (!tolName.empty() && (tolName.back() == ' ' || tolName.back() == '\t'))
                    tolName.pop_back();
                value += " Tol = " + tolName;
                defs[static_cast<std::size_t>(key)] = ".TOL " + tolName + " LOT=" + lot + " DEV=" + dev + "\r\n";
            } else {
                value += " [" + tolName + "]";
                defs[static_cast<std::size_t>(key)] = "*TOL " + tolName + " LOT=" + lot + " DEV=" + dev + "\r\n";
            }
        } else if (lotSet) {
            value += " TOL=" + lot;
        } else if (devSet) {
            value += " TOL=" + dev;
        }
        return;
    }
    if (kind == runkind::Sweep) {
        if (!sweepsOn)
            return;
        if (key == modelNameRow) {
            if (!modelSweeps.empty())
                value = refDes + "_Sweep";
            return;
        }
        // The first sweep value is used unless it is empty or "-", in which case the second is
        // tried. If neither is given, the row keeps its value.
        std::string s = modelRow ? GetModelSweepValue(k, 0) : GetSweepValue(key, 0);
        if (s.empty() || s == kNone)
            s = modelRow ? GetModelSweepValue(k, 1) : GetSweepValue(key, 1);
        if (IsGiven(s))
            value = FlattenLineBreaks(s);
        return;
    }
    if (kind == runkind::Optimizer) {
        if (!optimizeOn)
            return;
        if (key == modelNameRow) {
            if (!modelOptimize.empty())
                value = refDes + "_Opt";
            return;
        }
        std::string o = modelRow ? GetModelOptimizeValue(k) : GetOptimizeValue(key);
        // Appended only to a value that is given, for the same reason as in the tolerance branch.
        if (IsGiven(o) && !IsUnsetValue(value))
            value += " TOL=" + FlattenLineBreaks(o);
        return;
    }
    // Fault runs: 1 to 32, 36 and above 37.
    if (kind <= 0 || kind == runkind::Default || !faultsOn || static_cast<std::size_t>(kind) > failures.size())
        return;
    // From here the run kind is itself the failure mode number.
    if (key == modelNameRow) {
        if (FailureHasModelItems(kind))
            value = refDes + "_Fail";
        return;
    }
    // Node rows are left alone here, as GetFaultNodeName and GetFaultText deal with faults on
    // nodes.
    if (!modelRow && IsNodeMode(InstanceRow(key).mode))
        return;
    // A parameter change carries its new value in text2; the other kinds supply text1.
    if (const Failed_params* item = FindFailureItem(kind, key))
        value = FlattenLineBreaks(item->kind == fkind::ParamChange ? item->text2 : item->text1);
}

std::string Part::GetToleranceLines()
{
    if (tolerancePage && activePage == tolerancePage) {
        if (tolerancePage->RunKind() == runkind::Tolerance)
            return tolerancePage->ToleranceLines();
        return {};
    }
    bool toleranceRun = runIndex == runkind::Tolerance || (document && document->monteCarloRun());
    if (!toleranceRun || !tolerancesOn)
        return {};
    if (!document)
        return toleranceLines;
    std::vector<std::string>& defs = document->toleranceDefinitions();
    if (defs.empty())
        return toleranceLines;
    // Joining empties the shared list and keeps the result in toleranceLines, so a repeated call
    // with no new definitions returns the same text.
    std::string joined;
    for (const std::string& d : defs)
        joined += d;
    defs.clear();
    toleranceLines = joined;
    return joined;
}

} // namespace browser
