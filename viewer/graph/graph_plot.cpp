/*
 * Keeps the traces and vectors of one plot and the state derived from them. A trace stands in the
 * list of the plot or in the list of removed traces, and both lists and the vectors are deleted
 * with the plot. Adding, detaching and restoring move a trace between the lists and bring the
 * current trace, the two scale maps and the interpreter's aliases into line. The current trace is
 * moved to the head of its list, so searches meet it first. The maps and the cursors only borrow
 * trace pointers, which must be renewed or cleared when a trace leaves.
 */
#include "viewer/graph/graph_plot.h"

#include "viewer/graph/graph_archive.h"

#include <algorithm>
#include <bit>
#include <cctype>

namespace graph {

KORVALEN_IMPLEMENT_SERIAL(CGraphPlot, platform::Object, 0)

namespace {

// The bit pattern of an unset entry of an interpreter plot's cursor array.
const double kUnsetCursor = std::bit_cast<double>(std::uint64_t{0x0010000000000000});

std::string lower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative char values
    // other than EOF, which bytes beyond ASCII can be.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool is_name_char(char c)
{
    // A dot is no name character, so in tran1.v(2) the plot name tran1 ends whole at the dot,
    // while in tran10.v(2) it does not.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether the vector stands at index axis of any trace of the list.
bool serves_as(const TraceList& list, const CGraphVector* v, int axis)
{
    return std::any_of(list.begin(), list.end(), [&](const CGraphTrace* t) { return t->GetVector(axis) == v; });
}

// Looks at both axes, where serves_as asks about one.
bool uses_vector(const CGraphTrace* t, const CGraphVector* v)
{
    return t->GetVector(0) == v || t->GetVector(1) == v;
}

// Takes only the pointer out and deletes nothing. The answer lets callers stop before they change
// other state for a trace that was not in the list.
bool erase_from(TraceList& list, const CGraphTrace* trace)
{
    const auto it = std::find(list.begin(), list.end(), trace);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

bool contains(const TraceList& list, const CGraphTrace* trace)
{
    return std::find(list.begin(), list.end(), trace) != list.end();
}

// A name cut before a suffix that starts with c at a position after the
// first character (for '#': among the last four characters).
std::string cut_before(const std::string& name, char c)
{
    if (c == '#') {
        // A name that would be cut to nothing is kept whole, so that two unrelated names cannot
        // match as empty texts.
        const std::string cut = WithoutIndexSuffix(name);
        return cut.empty() ? name : cut;
    }
    // The search starts at the second character, so at least one character remains: _a_1 is cut to
    // _a and time_1 to time.
    const std::size_t at = name.find(c, 1);
    return at == std::string::npos ? name : name.substr(0, at);
}

// Aliases are handed to the alias commands as words: names that come from
// data are never run as script text.
// Defined straight in the interpreter's alias list: the names are never
// numbers, so the alias command's parsing has nothing to add.
void set_alias(const std::string& name, std::string value)
{
    script::text_remove_blanks(value);
    script::alias_define_vector(name, value);
}

void remove_alias(const std::string& name)
{
    script::com_unalias(script::Words{name});
}

} // namespace

bool ReplaceWholeName(std::string& text, const std::string& old_name, const std::string& new_name,
                      const std::string& prefix)
{
    // An empty name would match between characters and insert the new name there.
    if (old_name.empty())
        return false;
    const std::string pattern = prefix + old_name;
    bool changed = false;
    std::size_t at = 0;
    while ((at = text.find(pattern, at)) != std::string::npos) {
        // The prefix only has to be present and stays in the text; the name after it is what gets
        // replaced.
        const std::size_t name_at = at + prefix.size();
        const std::size_t end = name_at + old_name.size();
        // With a prefix, the character tested here is the prefix's last one, so a prefix must end
        // in something other than a name character, such as a blank.
        const bool starts_whole = name_at == 0 || !is_name_char(text[name_at - 1]);
        const bool ends_whole = end >= text.size() || !is_name_char(text[end]);
        if (!starts_whole || !ends_whole) {
            // Moves on by one character rather than by the whole pattern, so an overlapping
            // occurrence is still found.
            ++at;
            continue;
        }
        text.replace(name_at, old_name.size(), new_name);
        // Continues behind the inserted name. Replacing a by a.a turns the text a into a.a and
        // stops; searching the new name again would never end.
        at = name_at + new_name.size();
        changed = true;
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Scale maps

bool ScaleMap::Add(const std::string& key, CGraphTrace* trace)
{
    // The first trace to claim a key keeps it, so the order in which traces are added decides
    // which one stands for a shared scale.
    if (Find(key))
        return false;
    entries_.emplace_back(key, trace);
    return true;
}

void ScaleMap::Set(const std::string& key, CGraphTrace* trace)
{
    // Unlike Add, this hands an existing key to the new trace; the entry keeps its place.
    for (Entry& e : entries_)
        if (e.first == key) {
            e.second = trace;
            return;
        }
    entries_.emplace_back(key, trace);
}

CGraphTrace* ScaleMap::Find(const std::string& key) const
{
    for (const Entry& e : entries_)
        if (e.first == key)
            return e.second;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Construction and destruction

CGraphPlot::CGraphPlot()
{
    TakePreferences();
}

CGraphPlot::CGraphPlot(GraphDocument* document) : document_(document)
{
    TakePreferences();
    if (document_)
        name_ = document_->NextPlotName();
}

void CGraphPlot::TakePreferences()
{
    const GridPreferences prefs = document_ ? document_->GetGridPreferences() : GridPreferences{};
    border_colour = prefs.border_colour;
    major_colour = prefs.major_colour;
    minor_colour = prefs.minor_colour;
    grid_style = prefs.grid_style;
}

// A trace that stood in both lists would be deleted twice, which is why ParkRemovedTrace refuses
// one that is already in either. The current trace and the maps hold borrowed pointers and are
// emptied as well.
void CGraphPlot::DeleteContents()
{
    for (CGraphTrace* t : traces_)
        delete t;
    for (CGraphTrace* t : removed_)
        delete t;
    for (CGraphVector* v : vectors_)
        delete v;
    traces_.clear();
    removed_.clear();
    vectors_.clear();
    current_ = nullptr;
    x_map_.Clear();
    y_map_.Clear();
    cursors_.clear();
}

CGraphPlot::~CGraphPlot()
{
    DeleteContents();
    // An interpreter plot that was never entered in the plot list goes with
    // the plot area that was made for it.
    if (script_plot_ && !script_plot_->next && script_plot_ != script::plot_list())
        script::plot_destroy(script_plot_, false);
}

// ---------------------------------------------------------------------------
// Name and aliases

bool CGraphPlot::IsCurrentPlot() const
{
    return document_ && document_->IsCurrentPlot(this);
}

// The plot shows its name with a capital while the interpreter plot has it in lower case: tran2
// gives Tran2 here and tran2 there. A change of case alone stops after the shown name, since the
// interpreter's names are compared without case.
void CGraphPlot::Rename(const std::string& name)
{
    name_ = name;
    if (!name_.empty() && std::islower(static_cast<unsigned char>(name_[0])))
        name_[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name_[0])));
    if (!script_plot_ || script::text_eq_nocase(script_plot_->name, name))
        return;
    // The old name has to be saved before it is overwritten, because the texts and aliases are
    // searched for it.
    const std::string old_name = script_plot_->name;
    const std::string new_name = lower(name);
    script_plot_->name = new_name;
    if (!MemorySavingMode())
        RenameInSourceTexts(old_name, new_name);
    RenameInAliases(old_name, new_name);
}

void CGraphPlot::RenameInSourceTexts(const std::string& old_name, const std::string& new_name)
{
    for (CGraphVector* v : vectors_) {
        script::ScriptVector* record = v->Record();
        // The prefix limits the change to names that follow a setplot command; the same word
        // elsewhere in the source text stays.
        if (record && !record->source_text.empty())
            ReplaceWholeName(record->source_text, old_name, new_name, "setplot ");
    }
}

void CGraphPlot::RenameInAliases(const std::string& old_name, const std::string& new_name)
{
    for (auto& [alias, text] : script::vector_alias_list()) {
        // Works on a copy and defines only aliases whose text changed. No prefix is given, so the
        // plot name is replaced wherever it stands as a whole word.
        std::string renamed = text;
        if (ReplaceWholeName(renamed, old_name, new_name))
            script::alias_define_vector(alias, renamed);
    }
}

void CGraphPlot::SetCurrentTrace(CGraphTrace* trace)
{
    current_ = trace;
    // Splicing moves the list node without copying, so positions held by a GetNextTrace loop stay
    // valid, though the order they follow changes.
    if (trace && !traces_.empty() && traces_.front() != trace) {
        const auto it = std::find(traces_.begin(), traces_.end(), trace);
        if (it != traces_.end())
            traces_.splice(traces_.begin(), traces_, it);
    }
    // The aliases describe the document's current plot only, so a change in another plot must not
    // overwrite them.
    if (!IsCurrentPlot())
        return;
    if (!trace) {
        for (const char* alias : {"prior", "current", "currentname"})
            remove_alias(alias);
        return;
    }
    // The old value of current has to be copied to prior before the next line replaces it.
    if (script::has_vector_alias("current"))
        set_alias("prior", script::alias_expand_word("current"));
    set_alias("current", lower(name_ + "." + trace->GetVectorName(1)));
    set_alias("currentname", lower(trace->GetVectorName(1)));
}

// Wave 3 on v(2) of plot Tran1 gives the alias w3 the text tran1.v(2). A null trace removes the
// alias. The plot name is that of the trace's own plot if it has one, otherwise that of this plot.
void CGraphPlot::DefineTraceAlias(int wave, const CGraphTrace* trace)
{
    const std::string alias = "w" + std::to_string(wave);
    if (!trace) {
        remove_alias(alias);
        return;
    }
    const auto* owner = dynamic_cast<const CGraphPlot*>(trace->Plot());
    const std::string& plot_name = owner ? owner->name_ : name_;
    set_alias(alias, lower(plot_name + "." + trace->GetVectorName(1)));
}

// ---------------------------------------------------------------------------
// Traces entering and leaving

void CGraphPlot::AppendTrace(CGraphTrace* trace)
{
    if (!trace)
        return;
    // The order matters: the trace needs its plot before the wave alias is built from the plot's
    // name, and must be in the list before SetCurrentTrace can move it to the head. The plot owns
    // the trace from here on.
    trace->SetPlot(this);
    traces_.push_back(trace);
    SetCurrentTrace(trace);
    SelectAllTraces(false);
    trace->SetSelected(true);
    DefineTraceAlias(trace->WaveNumber(), trace);
    AddToScaleMaps(trace);
}

void CGraphPlot::RemoveTrace(CGraphTrace* trace)
{
    // The trace is neither deleted nor parked among the removed ones, so the caller has to take
    // care of it. DetachTrace is the variant that keeps it in the plot.
    if (!erase_from(traces_, trace))
        return;
    if (traces_.empty()) {
        x_map_.Clear();
        y_map_.Clear();
        SetCurrentTrace(nullptr);
    } else {
        if (trace == current_)
            MakeHeadCurrentAfterLoss(traces_.back());
        // The maps may still point to the trace that left. If two traces shared its key, the
        // rebuild gives the entry to the one that remains.
        RebuildTraceMaps();
        // Comes after the new current trace is chosen, because the cursors are limited to that
        // trace's x axis.
        LimitCursorsAfterRemoval(trace);
    }
    DefineTraceAlias(trace->WaveNumber(), nullptr);
}

// SetCurrentTrace copies the old current alias to prior, which here would name the trace that was
// just lost, so prior is removed afterwards.
void CGraphPlot::MakeHeadCurrentAfterLoss(CGraphTrace* new_current)
{
    SetCurrentTrace(new_current);
    new_current->SetSelected(true);
    remove_alias("prior");
}

void CGraphPlot::LimitCursorsAfterRemoval(const CGraphTrace* removed)
{
    for (auto& [number, cursor] : cursors_) {
        // The limits are sorted first because clamp is undefined when the lower bound exceeds the
        // upper one. On an axis running from 10 to 2, a cursor at 12 goes to 10.
        if (current_)
            cursor.x = std::clamp(cursor.x, std::min(current_->AxisMinimum(0), current_->AxisMaximum(0)),
                                  std::max(current_->AxisMinimum(0), current_->AxisMaximum(0)));
        // A cursor must not go on following a trace that its new holder may delete.
        if (cursor.followed == removed)
            cursor.followed = nullptr;
    }
}

void CGraphPlot::DetachTrace(CGraphTrace* trace)
{
    if (!erase_from(traces_, trace))
        return;
    // The plot still owns the trace, and RestoreTrace can bring it back.
    removed_.push_back(trace);
    if (traces_.empty()) {
        current_ = nullptr;
        x_map_.Clear();
        y_map_.Clear();
        return;
    }
    if (trace == current_)
        MakeHeadCurrentAfterLoss(traces_.front());
    RebuildTraceMaps();
}

void CGraphPlot::RestoreTrace(CGraphTrace* trace)
{
    if (!erase_from(removed_, trace))
        return;
    // The trace returns to the end of the list and does not become current. It takes over the map
    // entries for its keys, even where another trace held them.
    traces_.push_back(trace);
    x_map_.Set(trace->GetScaleKey(0), trace);
    y_map_.Set(trace->GetScaleKey(1), trace);
    DefineTraceAlias(trace->WaveNumber(), trace);
}

// Deletes the trace and its y vector together, but only if no other trace in either list has that
// vector as its y. On false nothing has changed.
bool CGraphPlot::PurgeRemovedTrace(CGraphTrace* trace, CGraphVector* vector)
{
    if (!contains(removed_, trace) || trace->GetVector(1) != vector)
        return false;
    const auto y_is = [vector](const CGraphTrace* t) { return t->GetVector(1) == vector; };
    // A count of one is the trace itself, so a second match means another removed trace still
    // needs the vector.
    if (std::count_if(removed_.begin(), removed_.end(), y_is) != 1 || std::any_of(traces_.begin(), traces_.end(), y_is))
        return false;
    // The vector must leave the plot's list before it is deleted, or DeleteContents would delete
    // it again.
    vectors_.erase(std::remove(vectors_.begin(), vectors_.end(), vector), vectors_.end());
    delete vector;
    erase_from(removed_, trace);
    delete trace;
    return true;
}

// On true the plot no longer owns the trace and the caller does; ParkRemovedTrace is the way back.
bool CGraphPlot::TakeRemovedTrace(CGraphTrace* trace)
{
    return erase_from(removed_, trace);
}

bool CGraphPlot::ParkRemovedTrace(CGraphTrace* trace)
{
    if (!trace || contains(removed_, trace) || contains(traces_, trace))
        return false;
    trace->SetPlot(this);
    removed_.push_back(trace);
    return true;
}

void CGraphPlot::EnterVector(CGraphVector* vector)
{
    vectors_.push_back(vector);
    // Brings the new vector to the front and keeps the order of the rest: a, b and a new c become
    // c, a, b. Searches from the front therefore meet the newest vector first.
    std::rotate(vectors_.begin(), vectors_.end() - 1, vectors_.end());
}

// ---------------------------------------------------------------------------
// Lookups

CGraphTrace* CGraphPlot::FindTrace(const std::string& x_name, const std::string& y_name, bool removed_first) const
{
    const auto matches = [&](const CGraphTrace* t) {
        // An empty x name accepts any x vector.
        return script::text_eq_nocase(t->GetVectorName(1), y_name) &&
               (x_name.empty() || script::text_eq_nocase(t->GetVectorName(0), x_name));
    };
    // The two settings are not mirror images: with removed_first both lists are searched, without
    // it only the traces in the plot.
    const TraceList* order[2] = {removed_first ? &removed_ : &traces_, removed_first ? &traces_ : nullptr};
    for (const TraceList* list : order) {
        if (!list)
            continue;
        const auto it = std::find_if(list->begin(), list->end(), matches);
        if (it != list->end())
            return *it;
    }
    return nullptr;
}

CGraphTrace* CGraphPlot::FindTraceByName(const std::string& y_name) const
{
    return FirstTraceAccepting(
        [&](const CGraphTrace& t) { return script::text_eq_nocase(t.GetVectorName(1), y_name); });
}

CGraphTrace* CGraphPlot::FindTraceByWaveNumber(int wave) const
{
    const auto it =
        std::find_if(traces_.begin(), traces_.end(), [wave](const CGraphTrace* t) { return t->WaveNumber() == wave; });
    return it == traces_.end() ? nullptr : *it;
}

CGraphTrace* CGraphPlot::FindTraceUsingVector(const CGraphVector* vector, bool in_traces, bool in_removed) const
{
    if (!vector)
        return nullptr;
    const auto uses = [vector](const CGraphTrace* t) {
        // A trace also counts if it uses the same data record through another vector object. The
        // null test keeps a trace without a record from matching a vector without one.
        for (int axis = 0; axis < 2; ++axis)
            if (t->GetVector(axis) == vector || (t->GetDvec(axis) && t->GetDvec(axis) == vector->Record()))
                return true;
        return false;
    };
    for (const TraceList* list : {in_traces ? &traces_ : nullptr, in_removed ? &removed_ : nullptr}) {
        if (!list)
            continue;
        const auto it = std::find_if(list->begin(), list->end(), uses);
        if (it != list->end())
            return *it;
    }
    return nullptr;
}

CGraphTrace* CGraphPlot::FindRemovedTwin(const CGraphTrace* trace) const
{
    const auto it = std::find_if(removed_.begin(), removed_.end(), [trace](const CGraphTrace* t) {
        return t != trace && t->GetVector(0) == trace->GetVector(0) && t->GetVector(1) == trace->GetVector(1);
    });
    return it == removed_.end() ? nullptr : *it;
}

CGraphTrace* CGraphPlot::FindSameTrace(const CGraphTrace* trace, bool ignore_suffix) const
{
    return FirstTraceAccepting([&](const CGraphTrace& t) { return t.IsSameTrace(*trace, ignore_suffix); });
}

bool CGraphPlot::HasSameTrace(const CGraphTrace* trace, bool ignore_suffix) const
{
    return FindSameTrace(trace, ignore_suffix) != nullptr;
}

bool CGraphPlot::HasSameRemovedTrace(const CGraphTrace* trace) const
{
    return std::any_of(removed_.begin(), removed_.end(),
                       [trace](const CGraphTrace* t) { return t->IsSameTrace(*trace, false); });
}

CGraphTrace* CGraphPlot::TakeSameRemovedTrace(const CGraphTrace* trace)
{
    const auto it = std::find_if(removed_.begin(), removed_.end(),
                                 [trace](const CGraphTrace* t) { return t->IsSameTrace(*trace, false); });
    if (it == removed_.end())
        return nullptr;
    CGraphTrace* found = *it;
    removed_.erase(it);
    return found;
}

// An empty position starts at the first trace, or at the last when going backwards. With two
// traces, the second call returns the last one and empties the position, so a loop must stop then;
// a third call would start over. The position already refers to the following trace, so the
// returned one may be taken out of the list.
CGraphTrace* CGraphPlot::GetNextTrace(std::optional<TracePosition>& position, bool backwards, bool removed_list)
{
    TraceList& list = removed_list ? removed_ : traces_;
    if (!position && !list.empty())
        position = backwards ? std::prev(list.end()) : list.begin();
    if (!position)
        return nullptr;
    CGraphTrace* trace = **position;
    if (backwards)
        position = *position == list.begin() ? std::nullopt : std::optional(std::prev(*position));
    else
        position = std::next(*position) == list.end() ? std::nullopt : std::optional(std::next(*position));
    return trace;
}

CGraphTrace* CGraphPlot::FirstTraceAccepting(const std::function<bool(const CGraphTrace&)>& accepts) const
{
    const auto it = std::find_if(traces_.begin(), traces_.end(), [&](const CGraphTrace* t) { return accepts(*t); });
    return it == traces_.end() ? nullptr : *it;
}

// ---------------------------------------------------------------------------
// Selection, show and hide

CGraphTrace* CGraphPlot::GetFirstSelectedTrace() const
{
    return FirstTraceAccepting([](const CGraphTrace& t) { return t.Selected(); });
}

int CGraphPlot::CountSelectedTraces() const
{
    return static_cast<int>(
        std::count_if(traces_.begin(), traces_.end(), [](const CGraphTrace* t) { return t->Selected(); }));
}

void CGraphPlot::SelectAllTraces(bool on)
{
    for (CGraphTrace* t : traces_)
        t->SetSelected(on);
}

bool CGraphPlot::ShowTraces(bool hide_selected)
{
    // The flag picks one of two actions: false shows all traces, true hides the selected ones and
    // leaves the others as they are.
    for (CGraphTrace* t : traces_) {
        if (!hide_selected)
            t->SetVisible(true);
        else if (t->Selected())
            t->SetVisible(false);
    }
    return EnsureVisibleCurrent();
}

bool CGraphPlot::EnsureVisibleCurrent()
{
    if (current_ && current_->Visible())
        return true;
    // If the current trace is hidden, the first visible one takes over both its role and its
    // selection. With none visible the answer is false and the current trace stays.
    CGraphTrace* shown = FirstTraceAccepting([](const CGraphTrace& t) { return t.Visible(); });
    if (!shown)
        return false;
    if (current_)
        current_->SetSelected(false);
    SetCurrentTrace(shown);
    shown->SetSelected(true);
    return true;
}

bool CGraphPlot::AnyTraceHidden() const
{
    return FirstTraceAccepting([](const CGraphTrace& t) { return !t.Visible(); }) != nullptr;
}

bool CGraphPlot::AnyTraceShown() const
{
    return FirstTraceAccepting([](const CGraphTrace& t) { return t.Visible(); }) != nullptr;
}

bool CGraphPlot::AnyTraceMatches(int axis) const
{
    // The match asked for is IsNonPositive on the given axis; hidden traces are included.
    return FirstTraceAccepting([axis](const CGraphTrace& t) { return t.IsNonPositive(axis); }) != nullptr;
}

int CGraphPlot::CountTracesWithScaleKey(int axis, const std::string& key, bool shown_only) const
{
    return static_cast<int>(std::count_if(traces_.begin(), traces_.end(), [&](const CGraphTrace* t) {
        return t->GetScaleKey(axis) == key && (!shown_only || t->Visible());
    }));
}

// ---------------------------------------------------------------------------
// Styles

template <class Change>
void CGraphPlot::RestyleSelected(Change change, bool invalidate)
{
    if (document_)
        document_->ClearUndoCount();
    for (CGraphTrace* t : traces_) {
        if (!t->Selected())
            continue;
        // The copy must be taken before the change, as it holds the style that undo brings back.
        t->TakeUndoCopy(0);
        if (document_)
            document_->TakeTraceUndo(t, t->ReleaseUndoCopy());
        change(*t);
    }
    if (invalidate && document_)
        document_->InvalidatePlotArea(this);
}

void CGraphPlot::SetSelectedColor(std::uint32_t colour)
{
    RestyleSelected(
        [colour](CGraphTrace& t) {
            TraceStyle s = t.Style();
            s.colour = colour;
            t.SetStyle(s);
        },
        true);
}

void CGraphPlot::SetSelectedStyle(const TraceStyle& style)
{
    RestyleSelected([&style](CGraphTrace& t) { t.SetStyle(style); }, true);
}

void CGraphPlot::SetSelectedLineStyle(int line_style, int width, bool add_line, bool alternate)
{
    RestyleSelected(
        [=](CGraphTrace& t) {
            // Only the colour is carried over from the old style. No redraw is asked for here, so
            // that is left to the caller.
            t.SetStyle({t.Style().colour, line_style, width, add_line, alternate});
        },
        false);
}

void CGraphPlot::ApplyStyleScheme(const std::vector<TraceStyle>& scheme)
{
    // An empty scheme would lead to a division by zero in the remainder below.
    if (scheme.empty())
        return;
    if (document_)
        document_->ClearUndoCount();
    // With four styles, waves 1 and 5 both take entry 0 and wave 0 takes entry 3. Selected or not,
    // all traces in the plot are restyled.
    const int n = static_cast<int>(scheme.size());
    for (CGraphTrace* t : traces_) {
        t->TakeUndoCopy(0);
        if (document_)
            document_->TakeTraceUndo(t, t->ReleaseUndoCopy());
        // Wave numbers below 1 still pick an entry of the scheme.
        const int entry = (((t->WaveNumber() - 1) % n) + n) % n;
        t->SetStyle(scheme[static_cast<std::size_t>(entry)]);
    }
    if (document_)
        document_->InvalidatePlotArea(this);
}

// First half of a pair: the copies wait in the traces while the caller makes its changes, then
// CommitTraceUndo passes those of the plot's traces to the document.
void CGraphPlot::PrepareUndo(int kind, bool removed_too)
{
    for (CGraphTrace* t : traces_)
        t->TakeUndoCopy(kind);
    if (removed_too)
        for (CGraphTrace* t : removed_)
            t->TakeUndoCopy(kind);
}

bool CGraphPlot::CommitTraceUndo()
{
    bool any = false;
    for (CGraphTrace* t : traces_) {
        if (!t->UndoCopy())
            continue;
        any = true;
        std::unique_ptr<CGraphTrace> copy = t->ReleaseUndoCopy();
        if (document_)
            document_->TakeTraceUndo(t, std::move(copy));
    }
    if (!any)
        return false;
    // The change may have altered scale keys, so the maps are filled anew. With Set the last trace
    // of a shared key wins, while RebuildTraceMaps keeps the first.
    x_map_.Clear();
    y_map_.Clear();
    for (CGraphTrace* t : traces_) {
        x_map_.Set(t->GetScaleKey(0), t);
        y_map_.Set(t->GetScaleKey(1), t);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Scale maps

void CGraphPlot::RebuildTraceMaps()
{
    x_map_.Clear();
    y_map_.Clear();
    // The list is walked from the head, so the trace SetCurrentTrace put there gets the entry for
    // its key.
    for (CGraphTrace* t : traces_) {
        x_map_.Add(t->GetScaleKey(0), t);
        y_map_.Add(t->GetScaleKey(1), t);
    }
}

void CGraphPlot::AddToScaleMaps(CGraphTrace* trace)
{
    x_map_.Add(trace->GetScaleKey(0), trace);
    y_map_.Add(trace->GetScaleKey(1), trace);
}

void CGraphPlot::RebuildTraceMap(int axis)
{
    ScaleMap& map = MapOf(axis);
    map.Clear();
    for (CGraphTrace* t : traces_)
        map.Add(t->GetScaleKey(axis), t);
}

void CGraphPlot::AddToYScaleMap(CGraphTrace* trace, int axis)
{
    // The key may be taken from either axis but is entered in the y map. A trace without units on
    // that axis is left out.
    if (trace->GetUnits(axis))
        y_map_.Add(trace->GetScaleKey(axis), trace);
}

// ---------------------------------------------------------------------------
// Counts and vectors

int CGraphPlot::GetTraceCount(bool also_removed) const
{
    return static_cast<int>(traces_.size() + (also_removed ? removed_.size() : 0));
}

bool CGraphPlot::HasMonotonicX() const
{
    const CGraphVector* x = GetXVector(false);
    return x && !x->NonMonotonic();
}

CGraphVector* CGraphPlot::GetXVector(bool also_removed) const
{
    // Removed traces are considered only when the plot has no others, and only if the caller
    // allows it.
    const TraceList* list = !traces_.empty() ? &traces_ : (also_removed ? &removed_ : nullptr);
    if (!list || list->empty())
        return nullptr;
    for (const CGraphTrace* t : *list) {
        const CGraphVector* x = t->GetVector(0);
        if (x && !x->IsReference())
            return t->GetVector(0);
    }
    // All x vectors are references or missing, so the last trace's is returned, which may be null.
    return list->back()->GetVector(0);
}

bool CGraphPlot::HasComplexYVector() const
{
    std::optional<std::size_t> position;
    return NextComplexYVector(position) != nullptr;
}

void CGraphPlot::RefreshVectors()
{
    for (CGraphVector* v : vectors_)
        if (!v->IsOrphan())
            v->Refresh();
}

void CGraphPlot::RecomputeVectorLimits()
{
    for (CGraphVector* v : vectors_)
        v->ComputeLimits();
}

CGraphVector* CGraphPlot::FindScaleVector() const
{
    if (!script_plot_ || !script_plot_->default_scale)
        return nullptr;
    return FindGraphVector(script_plot_->default_scale);
}

CGraphVector* CGraphPlot::FindGraphVector(const script::ScriptVector* record) const
{
    // A null record finds nothing, although vectors without a record may be in the list.
    const auto it = std::find_if(vectors_.begin(), vectors_.end(),
                                 [record](const CGraphVector* v) { return record && v->Record() == record; });
    return it == vectors_.end() ? nullptr : *it;
}

CGraphVector* CGraphPlot::FindVectorSharingData(const CGraphVector* vector) const
{
    const auto it = std::find_if(vectors_.begin(), vectors_.end(), [vector](const CGraphVector* v) {
        // Two vectors that both lack a record do not count as sharing data.
        return v != vector && v->Record() && v->Record() == vector->Record();
    });
    return it == vectors_.end() ? nullptr : *it;
}

bool CGraphPlot::HasEqualVector(const CGraphVector* vector) const
{
    return std::any_of(vectors_.begin(), vectors_.end(), [vector](const CGraphVector* v) {
        return v->Name() == vector->Name() && v->IsEqual(*vector, true);
    });
}

bool CGraphPlot::IsVectorShared(const CGraphTrace* trace, int axis, bool removed_too) const
{
    const CGraphVector* v = trace->GetVector(axis);
    if (!v)
        return false;
    // A vector that is x in this trace and y in another is shared too.
    const auto other_uses = [&](const CGraphTrace* t) { return t != trace && uses_vector(t, v); };
    return std::any_of(traces_.begin(), traces_.end(), other_uses) ||
           (removed_too && std::any_of(removed_.begin(), removed_.end(), other_uses));
}

CGraphVector* CGraphPlot::NextComplexYVector(std::optional<std::size_t>& position) const
{
    for (std::size_t i = position.value_or(0); i < vectors_.size(); ++i) {
        CGraphVector* v = vectors_[i];
        if (v->IsComplex() && (serves_as(traces_, v, 1) || serves_as(removed_, v, 1))) {
            // The position is the index to resume at, empty once the last vector is reached. With
            // three vectors and only the first one fitting, the first call leaves 1 and the next
            // returns null and clears it.
            position = i + 1 < vectors_.size() ? std::optional(i + 1) : std::nullopt;
            return v;
        }
    }
    position.reset();
    return nullptr;
}

int CGraphPlot::GetXVectorLength() const
{
    const CGraphTrace* t =
        current_ ? current_ : (!traces_.empty() ? traces_.front() : (!removed_.empty() ? removed_.front() : nullptr));
    const CGraphVector* x = t ? t->GetVector(0) : nullptr;
    return x ? x->Length() : 0;
}

bool CGraphPlot::HasXUnitsOf(const CGraphTrace* trace) const
{
    const CGraphVector* x = trace->GetVector(0);
    const std::string units = x ? x->GetUnitsText() : std::string();
    return std::any_of(vectors_.begin(), vectors_.end(), [&](const CGraphVector* v) {
        return (serves_as(traces_, v, 0) || serves_as(removed_, v, 0)) && v->GetUnitsText() == units;
    });
}

bool CGraphPlot::AcceptsXVector(const script::ScriptVector* record) const
{
    const CGraphVector* x = GetXVector(false);
    // A plot without an x vector accepts any record, even a null one.
    if (!x)
        return true;
    if (!record)
        return false;
    std::string a = x->GetUnitsText(), b = script::vec_get_units_text(record);
    // Empty units are read as unknown on both sides, so a vector without units agrees with one
    // whose units say unknown but not with one in seconds.
    if (a.empty())
        a = "unknown";
    if (b.empty())
        b = "unknown";
    if (a != b)
        return false;
    // For a reference vector equal units are enough; the names are compared only for the others.
    if (record->flags & script::VEC_REFERENCE)
        return true;
    // Either suffix may make the names agree: time_1 and TIME_2 are both cut to time, ignoring
    // case.
    for (char suffix : {'#', '_'})
        if (script::text_eq_nocase(cut_before(x->Name(), suffix), cut_before(record->name, suffix)))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Cursors kept with the interpreter plot

int CGraphPlot::TrimCursorTable(int n)
{
    // Finds the first number from n on that has no cursor and cuts the interpreter's array to that
    // length. With cursors 2 and 3 and n = 2 the result is 4, and an array of six entries keeps
    // the first four. A shorter array is not extended.
    int m = n;
    while (cursors_.count(m))
        ++m;
    if (script_plot_ && m >= 0 && script_plot_->cursors.size() >= static_cast<std::size_t>(m))
        script_plot_->cursors.resize(static_cast<std::size_t>(m));
    return m;
}

bool CGraphPlot::ClearCursor(int n)
{
    if (!cursors_.erase(n))
        return false;
    if (script_plot_ && n >= 0 && static_cast<std::size_t>(n) < script_plot_->cursors.size())
        script_plot_->cursors[static_cast<std::size_t>(n)] = kUnsetCursor;
    return true;
}

void CGraphPlot::CollectUnbalancedNames(std::vector<script::ScriptVector*>& names)
{
    // Walks the interpreter's current plot, not the one tied to this object.
    script::ScriptPlot* plot = script::plot_cur();
    for (script::ScriptVector* v = plot ? plot->vectors : nullptr; v; v = v->next) {
        const auto open = std::count(v->name.begin(), v->name.end(), '(');
        const auto close = std::count(v->name.begin(), v->name.end(), ')');
        // Only the numbers of parentheses are compared: v(1 is collected, while )( passes as
        // balanced. Names already in the caller's list are not added twice.
        if (open != close && std::find(names.begin(), names.end(), v) == names.end())
            names.push_back(v);
    }
}

} // namespace graph
