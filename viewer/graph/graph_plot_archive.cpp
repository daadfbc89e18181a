// The stored forms of a plot area: the document form and the clipboard form.
#include "viewer/graph/graph_archive.h"
#include "viewer/graph/graph_plot.h"

#include <algorithm>

namespace graph {

namespace {

[[noreturn]] void fail_load(platform::ArchiveCause cause, const char* what)
{
    throw platform::ArchiveError(cause, what);
}

bool in_list(const TraceList& list, const CGraphTrace* trace)
{
    return std::find(list.begin(), list.end(), trace) != list.end();
}

// Bytes a stored cursor takes: number, x, followed-trace slot and shown.
constexpr std::size_t kCursorBytes = 4 + 8 + 4 + 4;
// A scale map entry holds at least a one-byte text length and an object tag.
constexpr std::size_t kScaleEntryBytes = 1 + 2;
// An object reference takes at least its two-byte tag.
constexpr std::size_t kObjectBytes = 2;

} // namespace

void CGraphPlot::serialize(platform::Archive& ar)
{
    if (ar.isStoring())
        Store(ar);
    else
        Load(ar);
}

void CGraphPlot::Store(platform::Archive& ar)
{
    StoreCursors(ar);
    ar.writeObject(document_);
    ar.writeObject(current_);
    ar << name_;
    StoreScaleMap(ar, x_map_);
    StoreScaleMap(ar, y_map_);
    StoreTraces(ar, traces_);
    // Removed traces whose interpreter vectors are gone are not kept.
    TraceList kept;
    for (CGraphTrace* t : removed_) {
        const script::ScriptVector* x = t->GetDvec(0);
        const script::ScriptVector* y = t->GetDvec(1);
        const bool gone = (x && (x->flags & script::VEC_DETACHED)) || (y && (y->flags & script::VEC_DETACHED));
        if (!gone)
            kept.push_back(t);
    }
    StoreTraces(ar, kept);
}

void CGraphPlot::Load(platform::Archive& ar)
{
    DeleteContents();
    LoadCursors(ar);
    platform::Object* document = ar.readObject();
    const GraphArchivePass* pass = GraphPass(ar);
    if (document && (!pass || document != pass->document))
        fail_load(platform::ArchiveCause::BadClass, "a plot area names another document");
    document_ = dynamic_cast<GraphDocument*>(document);
    if (document && !document_)
        fail_load(platform::ArchiveCause::BadClass, "a plot area's document is no graph document");
    current_ = ar.readObjectAs<CGraphTrace>();
    ar >> name_;
    LoadScaleMap(ar, x_map_);
    LoadScaleMap(ar, y_map_);
    LoadOwnedTraces(ar, traces_);
    if (ArchiveFileVersion(ar) >= 4 || ArchiveMode(ar) == kArchiveClipboard) {
        LoadOwnedTraces(ar, removed_);
        for (CGraphTrace* t : removed_)
            AdoptTraceVectors(ar, t);
    } else {
        LoadVectorList(ar);
    }
    for (CGraphTrace* t : traces_)
        AdoptTraceVectors(ar, t);
    CheckLoadedReferences();
    for (CGraphTrace* t : traces_)
        t->SetPlot(this);
    for (CGraphTrace* t : removed_)
        t->SetPlot(this);
}

void CGraphPlot::StoreCursors(platform::Archive& ar) const
{
    ar.writeCount(cursors_.size());
    for (const auto& [number, cursor] : cursors_) {
        ar << number << cursor.x << std::int32_t{0};
        ar.writeBool(cursor.shown);
    }
}

void CGraphPlot::LoadCursors(platform::Archive& ar)
{
    const std::uint32_t count = ar.readCheckedCount(kCursorBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t number = 0, followed = 0;
        PlotCursor cursor;
        ar >> number >> cursor.x >> followed;
        cursor.shown = ar.readBool();
        cursors_[number] = cursor;
    }
}

void CGraphPlot::StoreScaleMap(platform::Archive& ar, const ScaleMap& map)
{
    ar.writeCount(map.Size());
    for (const auto& [key, trace] : map.Entries()) {
        ar << key;
        ar.writeObject(trace);
    }
}

void CGraphPlot::LoadScaleMap(platform::Archive& ar, ScaleMap& map)
{
    const std::uint32_t count = ar.readCheckedCount(kScaleEntryBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        ar >> key;
        map.Set(key, ar.readObjectAs<CGraphTrace>());
    }
}

void CGraphPlot::StoreTraces(platform::Archive& ar, const TraceList& list)
{
    ar.writeCount(list.size());
    for (const CGraphTrace* t : list)
        ar.writeObject(t);
}

// Each trace read becomes the plot's own as soon as it is read, so that a
// load that fails later frees it once.
void CGraphPlot::LoadOwnedTraces(platform::Archive& ar, TraceList& list)
{
    const std::uint32_t count = ar.readCheckedCount(kObjectBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<CGraphTrace> trace = ar.readOwnedObject<CGraphTrace>();
        if (!trace)
            fail_load(platform::ArchiveCause::BadIndex, "a plot area's trace list holds no trace");
        list.push_back(trace.release());
    }
}

void CGraphPlot::LoadVectorList(platform::Archive& ar)
{
    const std::uint32_t count = ar.readCheckedCount(kObjectBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<CGraphVector> vector = ar.readOwnedObject<CGraphVector>();
        if (!vector)
            fail_load(platform::ArchiveCause::BadIndex, "a plot area's vector list holds no vector");
        vectors_.push_back(vector.release());
    }
}

void CGraphPlot::AdoptTraceVectors(platform::Archive& ar, CGraphTrace* trace)
{
    for (CGraphVector* v : trace->Vectors()) {
        if (!v || std::find(vectors_.begin(), vectors_.end(), v) != vectors_.end())
            continue;
        ar.adopt(v).release();
        EnterVector(v);
    }
}

// The current trace and the traces of the scale maps must be traces the
// plot holds: any other object goes with the archive.
void CGraphPlot::CheckLoadedReferences() const
{
    if (current_ && !in_list(traces_, current_))
        fail_load(platform::ArchiveCause::BadIndex, "a plot area's current trace is not in its trace list");
    for (const ScaleMap* map : {&x_map_, &y_map_})
        for (const auto& entry : map->Entries())
            if (!in_list(traces_, entry.second))
                fail_load(platform::ArchiveCause::BadIndex, "a plot area's scale names a trace it does not show");
}

// ---------------------------------------------------------------------------
// Clipboard form

bool CGraphPlot::SerializeTraces(platform::Archive& ar)
{
    if (!ar.isStoring())
        return PasteClipboardTraces(ar);
    // The companions live until every trace is written, so that no two
    // written traces share an address.
    std::vector<std::unique_ptr<CGraphTrace>> companions;
    const std::vector<CGraphTrace*> list = ClipboardTraces(companions);
    ar << static_cast<std::int32_t>(list.size());
    for (CGraphTrace* t : list) {
        const bool companion =
            std::any_of(companions.begin(), companions.end(), [t](const auto& c) { return c.get() == t; });
        if (companion) {
            const TraceStyle style = t->Style();
            t->SetWaveNumber(0);
            t->SetStyle(style);
        }
        ar.writeObject(t);
    }
    return true;
}

// The selected traces, each preceded by two companions on the plot's
// default scale when its own x data is another vector of that length.
std::vector<CGraphTrace*> CGraphPlot::ClipboardTraces(std::vector<std::unique_ptr<CGraphTrace>>& companions)
{
    const script::ScriptVector* scale = script_plot_ ? script_plot_->default_scale : nullptr;
    CGraphVector* g = nullptr;
    for (const TraceList* list : {&removed_, &traces_})
        for (const CGraphTrace* t : *list)
            if (!g && scale && t->GetDvec(0) == scale)
                g = t->GetVector(0);
    std::vector<CGraphTrace*> out;
    for (CGraphTrace* t : traces_) {
        if (!t->Selected())
            continue;
        const CGraphVector* x = t->GetVector(0);
        if (g && x && x->Length() == scale->length && t->GetDvec(0) != scale && !x->IsReference()) {
            for (int axis : {1, 0}) {
                companions.push_back(std::make_unique<CGraphTrace>(g, t->GetVector(axis), 99));
                out.push_back(companions.back().get());
            }
            g->SetImplicitX(true);
        }
        out.push_back(t);
    }
    return out;
}

// Reads every trace and takes its vectors before anything is pasted, so
// that a stream that breaks off, or holds a trace the plot does not accept,
// leaves the plot as it was. The caller owns the traces read.
bool CGraphPlot::ReadClipboardTraces(platform::Archive& ar, const std::function<bool(const CGraphTrace&)>& accepts,
                                     std::vector<CGraphTrace*>& traces)
{
    std::vector<std::unique_ptr<CGraphTrace>> read;
    std::vector<std::unique_ptr<platform::Object>> vectors;
    try {
        std::int32_t count = 0;
        ar >> count;
        if (count < 1)
            return false;
        RequireBytes(ar, static_cast<std::uint64_t>(count) * kObjectBytes, "a trace count");
        for (std::int32_t i = 0; i < count; ++i) {
            read.push_back(ar.readOwnedObject<CGraphTrace>());
            if (!read.back() || !accepts(*read.back()))
                return false;
        }
        for (const auto& t : read)
            for (CGraphVector* v : t->Vectors())
                if (v && std::none_of(vectors.begin(), vectors.end(), [v](const auto& o) { return o.get() == v; }))
                    vectors.push_back(ar.adopt(v));
    } catch (const platform::ArchiveError&) {
        return false;
    } catch (const platform::FileError&) {
        return false;
    }
    for (auto& t : read)
        traces.push_back(t.release());
    for (auto& v : vectors)
        v.release();
    return true;
}

bool CGraphPlot::PasteClipboardTraces(platform::Archive& ar)
{
    std::vector<CGraphTrace*> traces;
    if (!ReadClipboardTraces(
            ar, [](const CGraphTrace&) { return true; }, traces))
        return false;
    const bool pasted = PasteTraces(traces);
    if (document_)
        document_->UpdateCursorBar();
    return pasted;
}

// ---------------------------------------------------------------------------
// The order the hit tests ask the traces in

std::vector<CGraphTrace*> CGraphPlot::HitTestOrder() const
{
    std::vector<CGraphTrace*> order;
    if (current_ && in_list(traces_, current_))
        order.push_back(current_);
    for (CGraphTrace* t : traces_)
        if (t != current_)
            order.push_back(t);
    return order;
}

} // namespace graph
