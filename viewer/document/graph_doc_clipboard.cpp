// Cut, Copy and Paste of traces and labels, and the drag and drop of
// traces between plots. Every transfer is an archive stream written with
// the archive mode at "clipboard" under one of three format names; the
// windows carry the bytes (clipboard, drag) and the document reads and
// writes them, so that the formats are tested without any window.
#include "viewer/document/graph_doc.h"

#include "platform/byte_stream.h"
#include "platform/scoped_value.h"
#include "viewer/document/graph_doc_file.h"
#include "viewer/graph/graph_smith.h"
#include "viewer/graph/graph_text_label.h"
#include "viewer/graph/graph_vector.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

namespace graphdoc {

namespace {

constexpr const char* kCopyFailed = "Copy to clipboard failed.";
constexpr const char* kNoMemory = "Not enough memory to add trace.";
constexpr const char* kDamagedTraces = "Unable to paste traces: the data are damaged or of another kind.";
constexpr const char* kDamagedLabels = "Unable to paste labels: the data are damaged or of another kind.";
constexpr const char* kDragFailed = "Drag and drop initialization failed.";

// Selected labels exist but none can go on the clipboard.
struct NothingToCopy {};

bool starts_with(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// With exact set the whole name must match; otherwise a name that merely begins with the prefix
// will do, as drag formats may carry the x units after it. The first match wins, and the result
// points into the offered list, so it is valid only as long as that list.
const CTrovaDoc::TransferFormat* find_format(const std::vector<CTrovaDoc::TransferFormat>& offered, const char* prefix,
                                             bool exact)
{
    for (const CTrovaDoc::TransferFormat& f : offered)
        if (exact ? f.name == prefix : starts_with(f.name, prefix))
            return &f;
    return nullptr;
}

// The count a stream begins with (0 when it is shorter than a count).
std::int32_t leading_count(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 4)
        return 0;
    // The count is little-endian whatever the machine: bytes 2, 1, 0, 0 give 258. Bytes of 255
    // throughout give -1, which callers reject along with 0 because they ask for at least 1.
    return static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                     std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

// Frees traces that no plot has taken, together with their vectors, and leaves the list empty so
// that a second call does nothing.
void delete_traces(std::vector<graph::CGraphTrace*>& traces)
{
    // Traces may share a vector, so the pointers go through a set and each is deleted once: two
    // traces with a common x vector and their own y vectors give three deletions, not four. They
    // must be gathered before the trace that lists them is deleted.
    std::set<graph::CGraphVector*> vectors;
    for (graph::CGraphTrace* t : traces) {
        for (graph::CGraphVector* v : t->Vectors())
            if (v)
                vectors.insert(v);
        delete t;
    }
    for (graph::CGraphVector* v : vectors)
        delete v;
    traces.clear();
}

// A label tied to a trace goes on the clipboard as a free label of the same
// text, box and colours: its trace does not travel with it.
std::unique_ptr<graph::CBaseLabel> free_copy(const graph::CBaseLabel& label, graph::GraphDocument* document)
{
    std::unique_ptr<graph::CBaseLabel> copy;
    if (const auto* text = dynamic_cast<const graph::CTextLabel*>(&label)) {
        auto plain =
            std::make_unique<graph::CTextLabel>(document, label.position.x, label.position.y, text->text, text->font);
        plain->text_colour = text->text_colour;
        plain->rotation = text->rotation;
        plain->transparent = text->transparent;
        plain->justification = text->justification;
        plain->font_size_mode = text->font_size_mode;
        copy = std::move(plain);
    } else if (const auto* rich = dynamic_cast<const graph::CRichTextLabel*>(&label)) {
        copy = std::make_unique<graph::CRichTextLabel>(document, label.position.x, label.position.y, rich->text_size.cx,
                                                       rich->text_size.cy, rich->rich_text);
    } else {
        // Other label types have no free form. The null result makes SerializeLabelClipboard leave
        // the label out.
        return nullptr;
    }
    copy->border = label.border;
    copy->background_colour = label.background_colour;
    copy->box_origin = label.box_origin;
    copy->box_size = label.box_size;
    return copy;
}

// The plot area's reading of a transfer's traces, without a plot to paste into.
class TransferReader : public graph::CGraphPlot {
public:
    using graph::CGraphPlot::ReadClipboardTraces;
};

// The first view as the labels see it: the client size the shell reports.
class ShellLabelView : public graph::LabelView {
public:
    // Keeps only a reference, so the document must outlive the view; ReadLabels uses it as a
    // local. The client size is asked of the shell at each call and not stored.
    explicit ShellLabelView(CTrovaDoc& document) : document_(document) {}
    platform::Rect32 ClientRect() const override
    {
        const platform::Point32 size = document_.Shell().ViewClientSize(document_);
        return {0, 0, size.x, size.y};
    }
    void InvalidateRect(const platform::Rect32& rect, bool) override
    {
        document_.Shell().InvalidateViewRect(document_, rect);
    }

private:
    CTrovaDoc& document_;
};

} // namespace

// ---------------------------------------------------------------------------
// Copy and Cut

std::optional<CTrovaDoc::TransferFormat> CTrovaDoc::WriteTraces(const std::string& name)
{
    if (!current_plot_)
        return std::nullopt;
    // The mode must be changed before the transfer object is built, since that takes archive_mode_
    // as an argument. The old mode comes back on every way out, exceptions included.
    const platform::ScopedValue<std::int32_t> mode(archive_mode_, graph::kArchiveClipboard);
    platform::MemoryStream stream;
    {
        platform::Archive ar(stream, platform::Archive::Store);
        GraphFileTransfer transfer(FileVersionToWrite(), archive_mode_, this);
        platform::ArchivePassScope scope(ar, transfer);
        // The reader maps its own document at the same point, before anything is read, so that
        // references to the document in the stream resolve to the one being pasted into.
        ar.mapObject(this);
        if (!current_plot_->SerializeTraces(ar))
            return std::nullopt;
        // The archive is closed before the bytes are taken, so that nothing it still buffers is
        // missing from them.
        ar.close();
    }
    return TransferFormat{name, stream.takeData()};
}

bool CTrovaDoc::CopyLabels(std::vector<TransferFormat>& out)
{
    const platform::ScopedValue<std::int32_t> mode(archive_mode_, graph::kArchiveClipboard);
    platform::MemoryStream stream;
    {
        platform::Archive ar(stream, platform::Archive::Store);
        GraphFileTransfer transfer(FileVersionToWrite(), archive_mode_, this);
        platform::ArchivePassScope scope(ar, transfer);
        if (!SerializeLabelClipboard(ar))
            return false;
        ar.close();
    }
    out.push_back({kLabelsFormat, stream.takeData()});
    return true;
}

// Serves both directions. When storing, false means that no label is selected, and OnCopy then
// goes on to the traces; selected labels of which none can be copied raise NothingToCopy instead,
// so traces are not copied in their place.
bool CTrovaDoc::SerializeLabelClipboard(platform::Archive& ar)
{
    if (!ar.isStoring())
        return ReadLabels(ar);
    std::vector<const graph::CBaseLabel*> chosen;
    for (const graph::CBaseLabel* label : labels_)
        if (label->selected)
            chosen.push_back(label);
    if (chosen.empty())
        return false;
    // Owns the free copies until the end of the function; chosen holds plain pointers to them,
    // which stay valid when this vector grows because only the owning pointers move.
    std::vector<std::unique_ptr<graph::CBaseLabel>> copies;
    // The loop variable is a reference to the pointer, so the assignment below replaces the entry
    // in chosen. Labels without a trace are written as they are; a label that free_copy refuses
    // becomes null and is erased afterwards.
    for (const graph::CBaseLabel*& label : chosen) {
        if (!label->GetTrace() && !label->GetSecondTrace())
            continue;
        copies.push_back(free_copy(*label, this));
        label = copies.back().get();
    }
    chosen.erase(std::remove(chosen.begin(), chosen.end(), nullptr), chosen.end());
    if (chosen.empty())
        throw NothingToCopy();
    ar.mapObject(this);
    // The count has to come first in the stream: PasteLabels reads it from the raw bytes with
    // leading_count before it opens an archive.
    ar << static_cast<std::int32_t>(chosen.size());
    for (const graph::CBaseLabel* label : chosen)
        ar.writeObject(label);
    return true;
}

std::vector<CTrovaDoc::TransferFormat> CTrovaDoc::OnCopy()
{
    std::vector<TransferFormat> out;
    try {
        // Selected labels take precedence: once they are copied, no traces are offered alongside
        // them.
        if (CopyLabels(out))
            return out;
        if (!current_plot_) {
            Shell().Beep(ViewerShell::Icon::Warning);
            return out;
        }
        // Chart traces go on the clipboard under the traces' name too; the
        // reader tells them apart.
        if (auto traces = WriteTraces(kTracesFormat))
            out.push_back(std::move(*traces));
    } catch (const NothingToCopy&) {
        Shell().Beep(ViewerShell::Icon::Warning);
        out.clear();
    } catch (const std::exception&) {
        Shell().MessageBox(kCopyFailed, ViewerShell::Icon::Error);
        out.clear();
    }
    return out;
}

std::vector<CTrovaDoc::TransferFormat> CTrovaDoc::OnCut()
{
    std::vector<TransferFormat> out = OnCopy();
    // An empty result means nothing was copied, so nothing is cleared and a failed cut loses no
    // data.
    if (!out.empty())
        OnEditClear();
    return out;
}

// ---------------------------------------------------------------------------
// Paste

bool CTrovaDoc::OnUpdatePaste(const std::vector<std::string>& offered_names) const
{
    return std::any_of(offered_names.begin(), offered_names.end(),
                       [](const std::string& n) { return n == kTracesFormat || n == kLabelsFormat; });
}

bool CTrovaDoc::OnPaste(const std::vector<TransferFormat>& offered)
{
    undo_sequence_ = 0;
    // Labels are looked for first, whatever the order of the offer. Names must match exactly here,
    // so a drag format with units after the name is not pasted.
    if (const TransferFormat* labels = find_format(offered, kLabelsFormat, true))
        return PasteLabels(*labels);
    if (const TransferFormat* traces = find_format(offered, kTracesFormat, true))
        return PasteTraces(*traces);
    return false;
}

bool CTrovaDoc::PasteLabels(const TransferFormat& format)
{
    if (leading_count(format.bytes) < 1)
        return false;
    const platform::ScopedValue<std::int32_t> mode(archive_mode_, graph::kArchiveClipboard);
    platform::MemoryStream stream(format.bytes);
    platform::Archive ar(stream, platform::Archive::Load);
    GraphFileTransfer transfer(FileVersionToWrite(), archive_mode_, this);
    platform::ArchivePassScope scope(ar, transfer);
    return SerializeLabelClipboard(ar);
}

// Each label lands at its copied box origin moved by the same offset, so
// that the group keeps its layout and its first label sits on the click.
bool CTrovaDoc::ReadLabels(platform::Archive& ar)
{
    ShellLabelView view(*this);
    const platform::Point32 at = LastClickPoint();
    // A click left of or above the view counts as its edge: (-5, 40) becomes (0, 40).
    const platform::Point32 click{std::max(0, at.x), std::max(0, at.y)};
    platform::Point32 offset{};
    int added = 0;
    try {
        ar.mapObject(this);
        std::int32_t count = 0;
        ar >> count;
        for (std::int32_t j = 0; j < count; ++j) {
            std::unique_ptr<graph::CBaseLabel> label = ar.readOwnedObject<graph::CBaseLabel>();
            // A pasted label names no trace: the stream carries free labels only.
            if (!label || label->GetTrace() || label->GetSecondTrace())
                throw platform::ArchiveError(platform::ArchiveCause::BadClass, "a pasted label names a trace");
            label->SetDocument(this);
            // Only the first label sets the offset. With a click at (100, 50) and a first box
            // origin of (20, 30) it is (80, 20), so a second label copied at (40, 60) lands at
            // (120, 80).
            if (j == 0)
                offset = {click.x - label->box_origin.x, click.y - label->box_origin.y};
            label->SetPosition({label->box_origin.x + offset.x, label->box_origin.y + offset.y}, view);
            // From here the document's label list holds the label, and the undo record refers to
            // the same object, so the local owner has to let go of it.
            graph::CBaseLabel* shown = label.release();
            AppendLabel(shown);
            RecordLabelAddition(shown);
            shown->Invalidate(&view);
            ++added;
        }
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Not enough memory to create label.", ViewerShell::Icon::Error);
    } catch (const std::exception&) {
        Shell().MessageBox(kDamagedLabels, ViewerShell::Icon::Error);
    }
    // Labels read before an error stay in the document. If the third of four is damaged, the
    // message appears, two labels remain and the result is still true.
    if (added > 0) {
        SetModifiedFlag();
        RefreshViewsAndScaling();
    }
    return added > 0;
}

// Returns 1 when traces were read, 0 when the stream announces none, and -1 when the reader
// refuses the data. Callers show the damaged-data message only for -1.
int CTrovaDoc::ReadTransferTraces(const std::vector<std::uint8_t>& bytes, bool smith,
                                  std::vector<graph::CGraphTrace*>& traces)
{
    if (leading_count(bytes) < 1)
        return 0;
    const platform::ScopedValue<std::int32_t> mode(archive_mode_, graph::kArchiveClipboard);
    platform::MemoryStream stream(bytes);
    platform::Archive ar(stream, platform::Archive::Load);
    GraphFileTransfer transfer(FileVersionToWrite(), archive_mode_, this);
    platform::ArchivePassScope scope(ar, transfer);
    ar.mapObject(this);
    // For a chart drop each trace must be a CSmithTrace with exactly one vector. Otherwise any
    // trace is accepted, and PasteTraces works out the kind afterwards from what arrived.
    const auto accepts = [smith](const graph::CGraphTrace& t) {
        const bool chart = dynamic_cast<const graph::CSmithTrace*>(&t) != nullptr;
        return smith ? chart && t.Vectors().size() == 1 : true;
    };
    TransferReader reader;
    return reader.ReadClipboardTraces(ar, accepts, traces) ? 1 : -1;
}

graph::CGraphPlot* CTrovaDoc::PlaceNewPlot(bool smith)
{
    // The document keeps at most one Smith chart, so an existing one is made current and reused,
    // and the insertion position is dropped.
    if (smith && smith_plot_) {
        SetCurrentPlot(smith_plot_);
        mouse_.insertion_index = -1;
        return smith_plot_;
    }
    std::unique_ptr<graph::CGraphPlot> made =
        smith ? std::make_unique<graph::CSmithPlot>(this) : std::make_unique<graph::CGraphPlot>(this);
    auto at = plots_.end();
    const int index = mouse_.insertion_index;
    // An index in range puts the plot before the one now at that position: with three plots, 1
    // makes it the second. A negative index, or 3 and above, puts it at the end.
    if (index >= 0 && static_cast<std::size_t>(index) < plots_.size())
        at = std::next(plots_.begin(), index);
    graph::CGraphPlot* plot = made.release();
    plots_.insert(at, plot);
    if (smith)
        smith_plot_ = plot;
    SetCurrentPlot(plot);
    // The position is used up, so that the next paste does not open another plot at the same
    // place.
    mouse_.insertion_index = -1;
    return plot;
}

// A plot made for a transfer that added nothing goes again.
void CTrovaDoc::DiscardNewPlot(graph::CGraphPlot* plot, graph::CGraphPlot* previous)
{
    if (!plot || plot->GetTraceCount(true) > 0)
        return;
    plots_.remove(plot);
    // Every pointer to the plot is cleared or moved on before the delete: the list entry, the
    // chart pointer and the current plot. The previous plot becomes current again only if the
    // document still holds it, else the last plot, or none.
    if (plot == smith_plot_)
        smith_plot_ = nullptr;
    SetCurrentPlot(previous && HoldsPlot(previous) ? previous : (plots_.empty() ? nullptr : plots_.back()));
    delete plot;
}

bool CTrovaDoc::PasteInto(graph::CGraphPlot* plot, std::vector<graph::CGraphTrace*>& traces)
{
    const bool pasted = plot->PasteTraces(traces);
    // Traces still in the list were not taken by the plot and have no other owner. This relies on
    // PasteTraces removing from the list those it keeps.
    if (!traces.empty())
        delete_traces(traces);
    return pasted;
}

bool CTrovaDoc::PasteTraces(const TransferFormat& format)
{
    std::vector<graph::CGraphTrace*> traces;
    bool smith = false;
    try {
        const int read = ReadTransferTraces(format.bytes, false, traces);
        if (read <= 0) {
            if (read < 0)
                Shell().MessageBox(kDamagedTraces, ViewerShell::Icon::Error);
            return false;
        }
        // One plain trace among chart traces makes the whole transfer plain.
        smith = std::all_of(traces.begin(), traces.end(), [](const graph::CGraphTrace* t) {
            return dynamic_cast<const graph::CSmithTrace*>(t) && t->Vectors().size() == 1;
        });
        graph::CGraphPlot* previous = current_plot_;
        // A plot is needed when an insertion position is set, when there is no current plot, or
        // when the kinds differ: chart traces while a plain plot is current, or plain traces while
        // the chart is.
        bool need_plot = mouse_.insertion_index >= 0 || !current_plot_ || (smith != (current_plot_ == smith_plot_));
        // A current plot without a current trace has no x units to match:
        // the traces get a plot of their own, as for other units.
        const graph::CGraphTrace* shown = current_plot_ ? current_plot_->GetCurrentTrace() : nullptr;
        // Plain traces join the current plot only if its x units equal those of the last pasted
        // trace; otherwise a beep tells the user that they went to a new plot.
        if (!need_plot && !smith &&
            (!shown || shown->GetUnitsText(0, false) != traces.back()->GetUnitsText(0, false))) {
            need_plot = true;
            Shell().Beep(ViewerShell::Icon::Warning);
        }
        graph::CGraphPlot* made = need_plot ? PlaceNewPlot(smith) : nullptr;
        graph::CGraphPlot* target = made ? made : current_plot_;
        const bool pasted = PasteInto(target, traces);
        if (!pasted && made != smith_plot_)
            DiscardNewPlot(made, previous);
        RefreshViewsAndScaling();
        UpdateCursorBar();
        if (pasted)
            SetModifiedFlag();
        return pasted;
    } catch (const std::bad_alloc&) {
        delete_traces(traces);
        Shell().MessageBox(kNoMemory, ViewerShell::Icon::Error);
        return false;
    }
}

// ---------------------------------------------------------------------------
// Drag and drop

std::optional<CTrovaDoc::TransferFormat> CTrovaDoc::TraceDragPayload()
{
    if (!current_plot_ || !current_plot_->GetCurrentTrace())
        return std::nullopt;
    const graph::CGraphTrace* current = current_plot_->GetCurrentTrace();
    const bool smith = dynamic_cast<const graph::CSmithTrace*>(current) != nullptr;
    // The x units are part of the format name so that CanDropAt can judge a target from the names
    // alone, without reading the data: a trace with units Hz is offered as the traces' name
    // followed by Hz.
    return WriteTraces(smith ? std::string(kSmithTracesFormat)
                             : std::string(kTracesFormat) + current->GetUnitsText(0, false));
}

void CTrovaDoc::BeginTraceDrag()
{
    // The flag belongs to the program and not to one document, so while a drag runs no document
    // can start a second one.
    if (program_.trace_drag_busy)
        return;
    const platform::ScopedValue<bool> busy(program_.trace_drag_busy, true);
    graph::CGraphPlot* source = current_plot_;
    // CanDropAt compares this pointer with the plot under the mouse to refuse a drop on the
    // source. It is reset when the drag ends, however it ends.
    const platform::ScopedValue<const void*> dragged(program_.trace_drag_source, source);
    try {
        const std::optional<TransferFormat> payload = TraceDragPayload();
        if (!payload)
            return;
        undo_sequence_ = 0;
        const int effect = Shell().RunTraceDrag(*this, payload->name, payload->bytes);
        // Only result 2 removes the traces from the source. Drops can change the plot list while
        // the drag runs, so the source is looked up again before it is used.
        if (effect == 2 && HoldsPlot(source))
            DeleteTraces(source, false);
    } catch (const std::exception&) {
        Shell().MessageBox(kDragFailed, ViewerShell::Icon::Error);
    }
}

CTrovaDoc::DropVerdict CTrovaDoc::CanDropAt(const std::vector<std::string>& offered_names,
                                            const platform::Point32& point, bool copy) const
{
    const auto offers = [&](const std::string& name) {
        return std::find(offered_names.begin(), offered_names.end(), name) != offered_names.end();
    };
    const bool smith = offers(kSmithTracesFormat);
    graph::CGraphPlot* plot = FindPlotAtPoint(point);
    const char* ok = copy ? "OK to Copy" : "OK to Move";
    if (plot && plot == program_.trace_drag_source)
        return {false, "Same Plot"};
    if (plot && plot == smith_plot_)
        return smith ? DropVerdict{true, ok} : DropVerdict{false, "Data Unavailable"};
    // An ordinary plot takes only traces in its own x units. The name it asks for is built just as
    // TraceDragPayload builds it, so the two must change together.
    if (plot) {
        const graph::CGraphTrace* shown = plot->GetCurrentTrace();
        const std::string wanted = std::string(kTracesFormat) + (shown ? shown->GetUnitsText(0, false) : "");
        return offers(wanted) ? DropVerdict{true, ok} : DropVerdict{false, "Wrong X Scale"};
    }
    // Away from any plot a drop opens a new one, which is refused for chart traces when the
    // document already has its chart.
    if (smith && smith_plot_)
        return {false, "Data Unavailable"};
    return {true, ok};
}

bool CTrovaDoc::DropTraces(const std::vector<TransferFormat>& offered, const platform::Point32& point)
{
    const TransferFormat* format = find_format(offered, kTracesFormat, false);
    const bool smith = !format;
    if (!format)
        format = find_format(offered, kSmithTracesFormat, false);
    if (!format)
        return false;
    // The range and log state of the plot current before the drop are saved now, because
    // SelectPlotAtPoint and PlaceNewPlot change which plot is current.
    graph::CGraphPlot* previous = current_plot_;
    const graph::CGraphTrace* before = previous ? previous->GetCurrentTrace() : nullptr;
    const double low = before ? before->GetAxisMin(0, true) : 0, high = before ? before->GetAxisMax(0, true) : 0;
    const bool was_log = previous && previous->IsAxisLog(0);
    std::vector<graph::CGraphTrace*> traces;
    try {
        const int read = ReadTransferTraces(format->bytes, smith, traces);
        if (read <= 0) {
            if (read < 0)
                Shell().MessageBox(kDamagedTraces, ViewerShell::Icon::Error);
            return false;
        }
        undo_sequence_ = 0;
        SelectPlotAtPoint(point);
        graph::CGraphPlot* made = mouse_.insertion_index >= 0 || !current_plot_ ? PlaceNewPlot(smith) : nullptr;
        graph::CGraphPlot* target = made ? made : current_plot_;
        const bool pasted = PasteInto(target, traces);
        if (!pasted && made != smith_plot_)
            DiscardNewPlot(made, previous);
        else if (made && before && link_x_axes_ && !smith) {
            made->SetLimits(0, low, high, false, false);
            SetTracesLog(made, 0, was_log, false);
        }
        RefreshViewsAndScaling();
        if (pasted)
            SetModifiedFlag();
        return pasted;
    } catch (const std::bad_alloc&) {
        delete_traces(traces);
        Shell().MessageBox(kNoMemory, ViewerShell::Icon::Error);
        return false;
    }
}

} // namespace graphdoc
