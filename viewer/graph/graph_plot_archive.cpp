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
        store(ar);
    else
        load(ar);
}

void CGraphPlot::store(platform::Archive& ar)
{
    store_cursors(ar);
    ar.writeObject(document_);
    ar.writeObject(current_);
    ar << name_;
    store_scale_map(ar, x_map_);
    store_scale_map(ar, y_map_);
    store_traces(ar, traces_);
    // Removed traces whose interpreter vectors are gone are not kept.
    TraceList kept;
    for (CGraphTrace* t : removed_) {
        const script::ScriptVector* x = t->GetDvec(0);
        const script::ScriptVector* y = t->GetDvec(1);
        const bool gone = (x && (x->flags & script::VEC_DETACHED)) || (y && (y->flags & script::VEC_DETACHED));
        if (!gone)
            kept.push_back(t);
    }
    store_traces(ar, kept);
}

void CGraphPlot::load(platform::Archive& ar)
{
    delete_contents();
    load_cursors(ar);
    platform::Object* document = ar.readObject();
    const GraphArchivePass* pass = graph_pass(ar);
    if (document && (!pass || document != pass->document))
        fail_load(platform::ArchiveCause::BadClass, "a plot area names another document");
    document_ = dynamic_cast<GraphDocument*>(document);
    if (document && !document_)
        fail_load(platform::ArchiveCause::BadClass, "a plot area's document is no graph document");
    current_ = ar.readObjectAs<CGraphTrace>();
    ar >> name_;
    load_scale_map(ar, x_map_);
    load_scale_map(ar, y_map_);
    load_owned_traces(ar, traces_);
    if (archive_file_version(ar) >= 4 || archive_mode(ar) == kArchiveClipboard) {
        load_owned_traces(ar, removed_);
        for (CGraphTrace* t : removed_)
            adopt_trace_vectors(ar, t);
    } else {
        load_vector_list(ar);
    }
    for (CGraphTrace* t : traces_)
        adopt_trace_vectors(ar, t);
    check_loaded_references();
    for (CGraphTrace* t : traces_)
        t->set_plot(this);
    for (CGraphTrace* t : removed_)
        t->set_plot(this);
}

void CGraphPlot::store_cursors(platform::Archive& ar) const
{
    ar.writeCount(cursors_.size());
    for (const auto& [number, cursor] : cursors_) {
        ar << number << cursor.x << std::int32_t{0};
        ar.writeBool(cursor.shown);
    }
}

void CGraphPlot::load_cursors(platform::Archive& ar)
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

void CGraphPlot::store_scale_map(platform::Archive& ar, const ScaleMap& map)
{
    ar.writeCount(map.size());
    for (const auto& [key, trace] : map.entries()) {
        ar << key;
        ar.writeObject(trace);
    }
}

void CGraphPlot::load_scale_map(platform::Archive& ar, ScaleMap& map)
{
    const std::uint32_t count = ar.readCheckedCount(kScaleEntryBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        ar >> key;
        map.set(key, ar.readObjectAs<CGraphTrace>());
    }
}

void CGraphPlot::store_traces(platform::Archive& ar, const TraceList& list)
{
    ar.writeCount(list.size());
    for (const CGraphTrace* t : list)
        ar.writeObject(t);
}

// Each trace read becomes the plot's own as soon as it is read, so that a
// load that fails later frees it once.
void CGraphPlot::load_owned_traces(platform::Archive& ar, TraceList& list)
{
    const std::uint32_t count = ar.readCheckedCount(kObjectBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<CGraphTrace> trace = ar.readOwnedObject<CGraphTrace>();
        if (!trace)
            fail_load(platform::ArchiveCause::BadIndex, "a plot area's trace list holds no trace");
        list.push_back(trace.release());
    }
}

void CGraphPlot::load_vector_list(platform::Archive& ar)
{
    const std::uint32_t count = ar.readCheckedCount(kObjectBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<CGraphVector> vector = ar.readOwnedObject<CGraphVector>();
        if (!vector)
            fail_load(platform::ArchiveCause::BadIndex, "a plot area's vector list holds no vector");
        vectors_.push_back(vector.release());
    }
}

void CGraphPlot::adopt_trace_vectors(platform::Archive& ar, CGraphTrace* trace)
{
    for (CGraphVector* v : trace->vectors()) {
        if (!v || std::find(vectors_.begin(), vectors_.end(), v) != vectors_.end())
            continue;
        ar.adopt(v).release();
        enter_vector(v);
    }
}

// The current trace and the traces of the scale maps must be traces the
// plot holds: any other object goes with the archive.
void CGraphPlot::check_loaded_references() const
{
    if (current_ && !in_list(traces_, current_))
        fail_load(platform::ArchiveCause::BadIndex, "a plot area's current trace is not in its trace list");
    for (const ScaleMap* map : {&x_map_, &y_map_})
        for (const auto& entry : map->entries())
            if (!in_list(traces_, entry.second))
                fail_load(platform::ArchiveCause::BadIndex, "a plot area's scale names a trace it does not show");
}

// ---------------------------------------------------------------------------
// Clipboard form

bool CGraphPlot::SerializeTraces(platform::Archive& ar)
{
    if (!ar.isStoring())
        return read_clipboard_traces(ar);
    // The companions live until every trace is written, so that no two
    // written traces share an address.
    std::vector<std::unique_ptr<CGraphTrace>> companions;
    const std::vector<CGraphTrace*> list = clipboard_traces(companions);
    ar << static_cast<std::int32_t>(list.size());
    for (CGraphTrace* t : list) {
        const bool companion = std::any_of(companions.begin(), companions.end(),
                                           [t](const auto& c) { return c.get() == t; });
        if (companion) {
            const TraceStyle style = t->style();
            t->SetWaveNumber(0);
            t->set_style(style);
        }
        ar.writeObject(t);
    }
    return true;
}

// The selected traces, each preceded by two companions on the plot's
// default scale when its own x data is another vector of that length.
std::vector<CGraphTrace*> CGraphPlot::clipboard_traces(std::vector<std::unique_ptr<CGraphTrace>>& companions)
{
    const script::ScriptVector* scale = script_plot_ ? script_plot_->default_scale : nullptr;
    CGraphVector* g = nullptr;
    for (const TraceList* list : {&removed_, &traces_})
        for (const CGraphTrace* t : *list)
            if (!g && scale && t->GetDvec(0) == scale)
                g = t->GetVector(0);
    std::vector<CGraphTrace*> out;
    for (CGraphTrace* t : traces_) {
        if (!t->selected())
            continue;
        const CGraphVector* x = t->GetVector(0);
        if (g && x && x->length() == scale->length && t->GetDvec(0) != scale && !x->IsReference()) {
            for (int axis : {1, 0}) {
                companions.push_back(std::make_unique<CGraphTrace>(g, t->GetVector(axis), 99));
                out.push_back(companions.back().get());
            }
            g->set_implicit_x(true);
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
        require_bytes(ar, static_cast<std::uint64_t>(count) * kObjectBytes, "a trace count");
        for (std::int32_t i = 0; i < count; ++i) {
            read.push_back(ar.readOwnedObject<CGraphTrace>());
            if (!read.back() || !accepts(*read.back()))
                return false;
        }
        for (const auto& t : read)
            for (CGraphVector* v : t->vectors())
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

bool CGraphPlot::read_clipboard_traces(platform::Archive& ar)
{
    std::vector<CGraphTrace*> traces;
    if (!ReadClipboardTraces(ar, [](const CGraphTrace&) { return true; }, traces))
        return false;
    const bool pasted = PasteTraces(traces);
    if (document_)
        document_->update_cursor_bar();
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
