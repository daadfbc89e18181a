// Undo and redo of the graph document: the records, their recorders and
// what each kind does when it is undone or redone.
#include "viewer/document/graph_doc.h"

#include "viewer/graph/graph_smith.h"
#include "viewer/graph/graph_vector.h"

#include <new>

namespace graphdoc {

namespace {

// A vector record marked with the orphan bit belongs to an undo record and is deleted with it; the
// permanent bit is what free_owned_vector clears when it gives a vector back to the interpreter.
constexpr std::uint16_t kUndoVecPermanent = 0x80, kUndoVecOrphan = 0x1000;

// Recorders of these kinds keep the redo chain unless they open a group:
// they run many times within one edit.
bool keeps_redo_within_group(int kind)
{
    return kind == kUndoTraceDeepCopy || kind == kUndoTraceCopy || kind == kUndoVectorScale ||
           kind == kUndoLabelChanged;
}

// An interpreter vector a record held: one a trace still shows stays; an
// orphan is freed; one in a plot is left to the interpreter's collection.
void free_owned_vector(script::ScriptVector* vector)
{
    if (!vector || vector->graph_link)
        return;
    // The orphan bit is tested after the graph_link check, so a vector that a trace still shows is
    // never deleted here, whatever its flags say.
    if (vector->flags & kUndoVecOrphan) {
        delete vector;
        return;
    }
    vector->flags = static_cast<std::uint16_t>(vector->flags & ~kUndoVecPermanent);
}

graph::CGraphTrace* as_trace(platform::Object* object)
{
    return static_cast<graph::CGraphTrace*>(object);
}

graph::CBaseLabel* as_label(platform::Object* object)
{
    return static_cast<graph::CBaseLabel*>(object);
}

// Runs a recorder; false when its record could not be allocated.
template <class Record>
bool record_or_fail(Record record)
{
    // Only std::bad_alloc becomes false; any other exception passes through to the caller. A
    // recorder must therefore hand over ownership after its last step that can throw.
    try {
        record();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Packs the four margins into one value, left in the lowest byte and bottom in the highest: 10,
// 20, 30 and 40 give 0x281E140A. Only the low eight bits of each margin are kept, so values from 0
// to 255 survive the round trip through unpack_margins.
std::int32_t pack_margins(const CTrovaDoc& d)
{
    // The shift is done unsigned because a bottom margin of 128 or more reaches bit 31, the sign
    // bit of the signed result.
    const auto byte = [](std::int32_t v, int shift) { return static_cast<std::uint32_t>(v & 0xFF) << shift; };
    return static_cast<std::int32_t>(byte(d.margin_left_, 0) | byte(d.margin_top_, 8) | byte(d.margin_right_, 16) |
                                     byte(d.margin_bottom_, 24));
}

void unpack_margins(CTrovaDoc& d, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    d.margin_left_ = static_cast<std::int32_t>(bits & 0xFF);
    d.margin_top_ = static_cast<std::int32_t>((bits >> 8) & 0xFF);
    d.margin_right_ = static_cast<std::int32_t>((bits >> 16) & 0xFF);
    d.margin_bottom_ = static_cast<std::int32_t>((bits >> 24) & 0xFF);
}

} // namespace

// --- Records and chains -------------------------------------------------------

CTrovaUndoRecord::~CTrovaUndoRecord()
{
    // The kind decides how the owned object dies: a deep copy has vectors of its own, which must
    // go with it, while a kUndoTraceCopy shares its vectors with the live trace and is deleted
    // alone.
    if (kind == kUndoTraceDeepCopy)
        graph::CGraphTrace::DeleteVectors(as_trace(owned));
    else
        delete owned;
    free_owned_vector(owned_vector);
    for (graph::CBaseLabel* label : carried_labels)
        delete label;
}

// Moves both the object and the vector pointer and overwrites the live side, so it is meant for
// records that hold their subject on one side only. Exchange kinds, which need both sides at once,
// do not call it.
void CTrovaUndoRecord::OwnedToLive()
{
    live = owned;
    owned = nullptr;
    live_vector = owned_vector;
    owned_vector = nullptr;
}

void CTrovaUndoRecord::LiveToOwned()
{
    owned = live;
    live = nullptr;
    owned_vector = live_vector;
    live_vector = nullptr;
}

// The owned side is left in place, so the destructor still frees a saved vector copy. The record
// keeps its sequence and still travels between the chains, so the group around it stays whole.
void CTrovaUndoRecord::MakeInert()
{
    kind = kUndoInert;
    live = nullptr;
    live_vector = nullptr;
}

CTrovaUndoRecord& UndoChain::PushBlank()
{
    records_.push_front(std::make_unique<CTrovaUndoRecord>());
    return *records_.front();
}

void UndoChain::MoveTopTo(UndoChain& other) noexcept
{
    // Splicing relinks the list node without allocating, and the record stays at the same address,
    // so references to it remain valid after the move.
    if (!records_.empty())
        other.records_.splice(other.records_.begin(), records_, records_.begin());
}

void UndoChain::Clear() noexcept
{
    while (!records_.empty())
        records_.pop_front();
}

// --- Recording ----------------------------------------------------------------

bool CTrovaDoc::UndoRecordingOn() const
{
    return undo_enabled_ != 0 && !UseMinMem();
}

// Allocates blank records ahead of an edit, so that the next count calls of RecordUndo take them
// from the reserve and need no memory for the record itself. Blanks already in the reserve count
// towards the total.
void CTrovaDoc::ReserveUndoRecords(std::size_t count)
{
    try {
        while (undo_reserve_.Size() < count) {
            if (before_undo_allocation)
                before_undo_allocation();
            undo_reserve_.PushBlank();
        }
    } catch (...) {
        // A failure, whether from the hook or the allocation, empties the whole reserve, including
        // blanks from earlier calls, before it is passed on.
        undo_reserve_.Clear();
        throw;
    }
}

// Takes a blank record from the reserve, or allocates one, and puts it on top of the undo chain.
// The allocation comes first: if it throws, the chains and the sequence counter are unchanged and
// the caller still owns what it passed as owned.
CTrovaUndoRecord& CTrovaDoc::RecordUndo(int kind, platform::Object* owned, platform::Object* live)
{
    if (undo_reserve_.IsEmpty()) {
        if (before_undo_allocation)
            before_undo_allocation();
        undo_reserve_.PushBlank();
    }
    undo_reserve_.MoveTopTo(undo_chain_);
    CTrovaUndoRecord& record = *undo_chain_.Records().front();
    record.kind = kind;
    record.owned = owned;
    record.live = live;
    record.sequence = undo_sequence_++;
    // A new edit makes the redo chain obsolete. A label change with sequence 0 opens a group and
    // clears it; the same change with sequence 3 leaves it alone, while a margins record clears it
    // at any sequence.
    if (!keeps_redo_within_group(kind) || record.sequence == 0)
        redo_chain_.Clear();
    return record;
}

// The record only points at the trace, which the graph keeps owning; ownership passes to the
// record when the addition is undone.
void CTrovaDoc::RecordTraceAddition(graph::CGraphTrace* trace, int kind)
{
    if (UndoRecordingOn())
        RecordUndo(kind, nullptr, trace);
}

// Turns a copy made before the edit into an exchange record. The copy is released only once the
// record exists, so it has exactly one owner on each path.
void CTrovaDoc::TakeTraceUndo(graph::CGraphTrace* trace, std::unique_ptr<graph::CGraphTrace> copy)
{
    if (!trace || !copy)
        return;
    const bool deep = trace->UndoKind() != 0;
    if (!UseMinMem()) {
        const bool recorded =
            record_or_fail([&] { RecordUndo(deep ? kUndoTraceDeepCopy : kUndoTraceCopy, copy.get(), trace); });
        if (recorded) {
            copy.release();
            SetModifiedFlag();
            return;
        }
    }
    // With no record made, a deep copy needs DeleteVectors to take its own vectors along; a copy
    // with shared vectors is simply destroyed by the unique_ptr.
    if (deep)
        graph::CGraphTrace::DeleteVectors(copy.release());
}

// True means that the trace had a pending copy, which is now used up, even if no record could be
// made from it.
bool CTrovaDoc::TakeTraceUndo(graph::CGraphTrace* trace)
{
    if (!trace || !trace->UndoCopy())
        return false;
    TakeTraceUndo(trace, trace->ReleaseUndoCopy());
    return true;
}

bool CTrovaDoc::TakeAllTraceUndo()
{
    // Returning here leaves the pending copies with their traces, whereas TakeTraceUndo would
    // consume them without recording.
    if (UseMinMem())
        return false;
    // In the loop the call stands to the left of the || so that it runs for every trace; the other
    // way round, the first success would skip the rest.
    bool any = false;
    for (graph::CGraphPlot* plot : plots_)
        for (graph::CGraphTrace* trace : plot->Traces())
            any = TakeTraceUndo(trace) || any;
    return any;
}

bool CTrovaDoc::TakePlotUndo(graph::CGraphPlot* plot, bool removed_too)
{
    if (!plot)
        return false;
    bool any = false;
    for (graph::CGraphTrace* trace : plot->Traces())
        any = TakeTraceUndo(trace) || any;
    if (removed_too)
        for (graph::CGraphTrace* trace : plot->Removed())
            any = TakeTraceUndo(trace) || any;
    return any;
}

// On success the record owns a and only points at b. On false the caller still owns a, which is
// why AddVectorUndo releases its copy only after a true result.
bool CTrovaDoc::RecordVectorScale(script::ScriptVector* a, script::ScriptVector* b)
{
    if (!a || !b || UseMinMem())
        return false;
    return record_or_fail([&] {
        CTrovaUndoRecord& record = RecordUndo(kUndoVectorScale, nullptr, nullptr);
        record.owned_vector = a;
        record.live_vector = b;
    });
}

void CTrovaDoc::AddVectorUndo(script::ScriptVector* vector, std::unique_ptr<script::ScriptVector> copy)
{
    if (!copy)
        return;
    // The copy keeps only the former data: it belongs to no plot.
    copy->flags = static_cast<std::uint16_t>(copy->flags | kUndoVecOrphan);
    // The copy's plot and next pointers are cut so that it no longer refers to the interpreter's
    // list, and the orphan bit lets free_owned_vector delete it.
    copy->plot = nullptr;
    copy->next = nullptr;
    if (RecordVectorScale(copy.get(), vector))
        copy.release();
}

// Stores just the pointer, with no copy of the data: undo takes the vector out of its plot and
// redo links it back.
bool CTrovaDoc::RecordChangedVector(script::ScriptVector* vector)
{
    if (!vector || UseMinMem())
        return false;
    return record_or_fail([&] { RecordUndo(kUndoVectorChanged, nullptr, nullptr).live_vector = vector; });
}

bool CTrovaDoc::RecordLabelChange(graph::CBaseLabel* label)
{
    if (!label)
        return false;
    return record_or_fail([&] {
        // The duplicate is made before the record, and a null duplicate is treated like a failed
        // allocation, so a label record never lacks its former state.
        std::unique_ptr<graph::CBaseLabel> copy(label->Duplicate());
        if (!copy)
            throw std::bad_alloc();
        RecordUndo(kUndoLabelChanged, copy.get(), label);
        copy.release();
    });
}

bool CTrovaDoc::RecordLabelAddition(graph::CBaseLabel* label)
{
    return label && record_or_fail([&] { RecordUndo(kUndoLabelAdded, nullptr, label); });
}

bool CTrovaDoc::RecordMargins()
{
    return record_or_fail([&] { RecordUndo(kUndoMargins, nullptr, nullptr).value = pack_margins(*this); });
}

bool CTrovaDoc::RecordPlotRename(graph::CGraphPlot* plot, const std::string& former_name)
{
    return plot && record_or_fail([&] {
               // The name is copied before the record is made: if the copy throws, no record with
               // an empty name is left on the chain. The move that follows needs no allocation.
               std::string text = former_name;
               RecordUndo(kUndoPlotRenamed, nullptr, plot).text = std::move(text);
           });
}

bool CTrovaDoc::RecordRunNumber()
{
    return record_or_fail([&] { RecordUndo(kUndoRunNumber, nullptr, nullptr).value = update_run_number_; });
}

bool CTrovaDoc::RecordMasterLink(graph::CGraphTrace* trace)
{
    return record_or_fail([&] { RecordUndo(kUndoMasterLink, nullptr, trace); });
}

bool CTrovaDoc::RecordLabelFontScaling()
{
    return record_or_fail([&] { RecordUndo(kUndoLabelFontScaling, nullptr, nullptr); });
}

// Makes the next record open a new group. While an update runs the counter goes on, so that
// everything the update changes stays in one group and is undone in one step.
void CTrovaDoc::ClearUndoCount()
{
    if (!IsUpdating())
        undo_sequence_ = 0;
}

void CTrovaDoc::ClearUndoChains() noexcept
{
    redo_chain_.Clear();
    undo_chain_.Clear();
    undo_reserve_.Clear();
}

// Gives back one use of a wave number. Zero, negative and out-of-range numbers are ignored, and a
// count already at zero stays there.
void CTrovaDoc::ReleaseWaveNumber(int wave)
{
    if (wave > 0 && static_cast<std::size_t>(wave) < wave_number_uses_.size() &&
        wave_number_uses_[static_cast<std::size_t>(wave)] > 0)
        --wave_number_uses_[static_cast<std::size_t>(wave)];
}

// --- Undo and redo --------------------------------------------------------------

void CTrovaDoc::OnEditUndo()
{
    ReplayGroup(true);
}

void CTrovaDoc::OnEditRedo()
{
    ReplayGroup(false);
}

// Replays records from the top of one chain until the one with sequence 0, the first of its group,
// and moves each to the other chain. Undo and redo differ only in the direction and in the apply
// function.
void CTrovaDoc::ReplayGroup(bool undo)
{
    UndoChain& from = undo ? undo_chain_ : redo_chain_;
    UndoChain& to = undo ? redo_chain_ : undo_chain_;
    const DocumentScope own(*this);
    // Clears applying_record_ even when applying a record throws. Such a record also stays on its
    // chain, because it is moved only after it was applied.
    struct Applying {
        CTrovaUndoRecord*& slot;
        ~Applying() { slot = nullptr; }
    } applying{applying_record_};
    int count = 0;
    while (CTrovaUndoRecord* record = from.Top()) {
        const int sequence = record->sequence;
        applying_record_ = record;
        if (undo)
            ApplyUndo(*record);
        else
            ApplyRedo(*record);
        applying_record_ = nullptr;
        // Renumbering turns the group round for the way back. Records undone as 2, 1, 0 get 0, 1,
        // 2, so the edit's first record ends on top with 2 and its last lies deepest with 0; redo
        // then runs in the original order and stops at the right place.
        record->sequence = count++;
        from.MoveTopTo(to);
        if (sequence == 0)
            break;
    }
    // The group may have changed the axes of the plots, so the link is dropped when they no longer
    // share one x axis.
    if (link_x_axes_ && !PlotsShareXAxis(true))
        link_x_axes_ = 0;
    RefreshViewsAndScaling();
    // The cursor read-outs follow the traces the group took away or brought back.
    UpdateCursorBar();
    // The document counts as modified for as long as there is something left to undo.
    SetModifiedFlag(!undo_chain_.IsEmpty());
}

// Each case acts on the graph first and then moves ownership, since the action reads the pointer
// that the move clears. ApplyRedo mirrors the cases: undoing an addition does what redoing a
// deletion does.
void CTrovaDoc::ApplyUndo(CTrovaUndoRecord& record)
{
    switch (record.kind) {
    case kUndoTraceAdded:
        RemoveTrace(as_trace(record.live));
        record.LiveToOwned();
        break;
    case kUndoUpdatedTraceAdded:
        DetachUpdatedTrace(as_trace(record.live));
        record.LiveToOwned();
        break;
    // The trace stays on the live side in both directions, as RedoAddedTrace reads it from there
    // too, so no ownership changes hands.
    case kUndoRemovedTraceAdded: UndoAddedTrace(as_trace(record.live)); break;
    case kUndoTraceDeleted:
        RestoreTrace(as_trace(record.owned));
        record.OwnedToLive();
        break;
    case kUndoParkedTraceDeleted:
        ReattachUpdatedTrace(as_trace(record.owned));
        record.OwnedToLive();
        break;
    case kUndoVectorChanged: UnlinkChangedVector(record); break;
    case kUndoLabelAdded:
        RemoveLabelFromList(as_label(record.live));
        record.LiveToOwned();
        break;
    case kUndoLabelDeleted:
        AppendLabel(as_label(record.owned));
        record.OwnedToLive();
        break;
    // The remaining kinds swap the saved state with the current one, so a single function serves
    // both undo and redo.
    default: ApplyExchange(record); break;
    }
}

void CTrovaDoc::ApplyRedo(CTrovaUndoRecord& record)
{
    switch (record.kind) {
    case kUndoTraceAdded:
        RestoreTrace(as_trace(record.owned));
        record.OwnedToLive();
        break;
    case kUndoUpdatedTraceAdded:
        ReattachUpdatedTrace(as_trace(record.owned));
        record.OwnedToLive();
        break;
    case kUndoRemovedTraceAdded: RedoAddedTrace(as_trace(record.live)); break;
    case kUndoTraceDeleted:
        RemoveTrace(as_trace(record.live));
        record.LiveToOwned();
        break;
    case kUndoParkedTraceDeleted:
        DetachUpdatedTrace(as_trace(record.live));
        record.LiveToOwned();
        break;
    case kUndoVectorChanged: RelinkChangedVector(record); break;
    case kUndoLabelAdded:
        AppendLabel(as_label(record.owned));
        record.OwnedToLive();
        break;
    case kUndoLabelDeleted:
        RemoveLabelFromList(as_label(record.live));
        record.LiveToOwned();
        break;
    default: ApplyExchange(record); break;
    }
}

void CTrovaDoc::ApplyExchange(CTrovaUndoRecord& record)
{
    switch (record.kind) {
    case kUndoTraceDeepCopy:
    case kUndoTraceCopy:
        // The contents are swapped, not the pointers: the graph keeps its trace object, and the
        // record's copy now holds the state that the next replay brings back.
        as_trace(record.live)->SwapWith(*as_trace(record.owned));
        AfterTraceSwap(as_trace(record.live), as_trace(record.owned), record.kind == kUndoTraceDeepCopy);
        break;
    case kUndoVectorScale: SwapVectorScale(record); break;
    case kUndoLabelChanged:
        as_label(record.live)->SwapValues(*as_label(record.owned));
        ClearLabelSelection(as_label(record.live));
        break;
    case kUndoMargins: {
        const std::int32_t former = record.value;
        // The current margins must be packed before the former ones are written over them, or the
        // way back would be lost.
        record.value = pack_margins(*this);
        unpack_margins(*this, former);
        break;
    }
    case kUndoPlotRenamed: {
        auto* plot = static_cast<graph::CGraphPlot*>(record.live);
        // The name is taken by value before Rename replaces it.
        std::string name = plot->GetName();
        plot->Rename(record.text);
        record.text = std::move(name);
        break;
    }
    case kUndoRunNumber: std::swap(update_run_number_, record.value); break;
    case kUndoMasterLink: ToggleMasterLink(record); break;
    case kUndoLabelFontScaling: auto_scale_labels_ = !auto_scale_labels_; break;
    default: break;
    }
}

// The record holds the trace exactly while the link is off. Undoing a new link stores the trace
// here and clears the link; redo finds no master plot and rebuilds the link from the stored trace.
void CTrovaDoc::ToggleMasterLink(CTrovaUndoRecord& record)
{
    if (master_plot_) {
        record.live = master_trace_;
        master_plot_ = nullptr;
        master_trace_ = nullptr;
    } else {
        master_trace_ = as_trace(record.live);
        master_plot_ = master_trace_ ? dynamic_cast<graph::CGraphPlot*>(master_trace_->Plot()) : nullptr;
        record.live = nullptr;
    }
    Shell().UpdateLinkControls(*this);
}

// --- What the exchanges leave to the document ------------------------------------

void CTrovaDoc::AfterTraceSwap(graph::CGraphTrace* live, graph::CGraphTrace* copy, bool deep)
{
    auto* plot = dynamic_cast<graph::CGraphPlot*>(live->Plot());
    if (!plot)
        return;
    graph::CGraphVector* lx = live->GetVector(0);
    graph::CGraphVector* cx = copy->GetVector(0);
    if (platform::objectCast<graph::CSmithPlot>(plot)) {
        if (deep && lx && cx && cx->IsValid() && !lx->IsValid() && lx->Record()) {
            lx->MakePermanent();
            cx->MarkOrphan();
        } else {
            for (int axis = 0; axis < 2; ++axis)
                plot->SetLimits(axis, live->GetAxisMin(axis, true), live->GetAxisMax(axis, true), false, false);
        }
        return;
    }
    // The trace map of an axis is rebuilt only if the swap changed the trace's scale key there.
    for (int axis = 0; axis < 2; ++axis)
        if (live->GetScaleKey(axis) != copy->GetScaleKey(axis))
            plot->RebuildTraceMap(axis);
    if (deep)
        SettleSwappedVectors(*plot, *live, *copy);
    for (int axis = 0; axis < 2; ++axis) {
        // The name being left is now in the copy, so the alias goes from the copy's name to the
        // live one. Names that differ only in case are left alone.
        const std::string from = copy->GetVectorName(axis);
        const std::string to = live->GetVectorName(axis);
        if (!from.empty() && !script::text_eq_nocase(from, to))
            script::alias_rename_vector(from, to);
    }
}

// Brings the interpreter's vectors in line with a deep swap: those the trace now shows become
// permanent, and those that went to the copy become orphans.
void CTrovaDoc::SettleSwappedVectors(graph::CGraphPlot& plot, graph::CGraphTrace& live, graph::CGraphTrace& copy)
{
    graph::CGraphVector* ly = live.GetVector(1);
    graph::CGraphVector* cy = copy.GetVector(1);
    const bool copy_y_valid = cy && cy->IsValid();
    if (ly && ly->Record() && ly->IsLive()) {
        if (!copy_y_valid && plot.GetScriptPlot())
            CScriptBridge::RelinkVector(plot.GetScriptPlot(), ly->Record());
        ly->MakePermanent();
    } else if (copy_y_valid && cy->Record()->plot) {
        CScriptBridge::UnlinkVector(cy->Record()->plot, cy->Record());
    }
    for (graph::CGraphVector* v : {live.GetVector(0)})
        if (v && v->Record())
            v->MakePermanent();
    // A vector that live uses as well is skipped, since marking it an orphan would let it be
    // deleted while the trace shows it.
    for (graph::CGraphVector* v : {copy.GetVector(0), cy})
        if (v && v->Record() && v != live.GetVector(0) && v != ly)
            v->MarkOrphan();
}

void CTrovaDoc::UnlinkChangedVector(CTrovaUndoRecord& record)
{
    script::ScriptVector* vector = record.live_vector;
    // A vector that has no plot, or that a trace shows by now, can't be taken out; the record
    // turns inert instead.
    if (!vector || !vector->plot || vector->graph_link) {
        record.MakeInert();
        return;
    }
    CScriptBridge::UnlinkVector(vector->plot, vector);
    record.LiveToOwned();
}

void CTrovaDoc::RelinkChangedVector(CTrovaUndoRecord& record)
{
    // A vector without a plot is not linked again, but it still returns to the live side, so that
    // the record stops owning it.
    if (script::ScriptVector* vector = record.owned_vector; vector && vector->plot)
        CScriptBridge::RelinkVector(vector->plot, vector);
    record.OwnedToLive();
}

void CTrovaDoc::SwapVectorScale(CTrovaUndoRecord& record)
{
    script::ScriptVector* a = record.owned_vector;
    script::ScriptVector* b = record.live_vector;
    // A vector that a trace has come to show keeps its data. The inert record still owns the saved
    // copy and frees it later.
    if (!a || !b || b->graph_link) {
        record.MakeInert();
        return;
    }
    // Data and length change places together so that each length still fits its arrays. Both
    // pointers stay where they are, and a second call restores the first state.
    std::swap(a->real_data, b->real_data);
    std::swap(a->complex_data, b->complex_data);
    std::swap(a->length, b->length);
}

} // namespace graphdoc
