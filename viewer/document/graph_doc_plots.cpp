// Plot management of the graph document: binding a loaded document to the
// interpreter, unique plot names, wave numbers, lookups, hit tests and the
// print anchoring of labels.
#include "viewer/document/graph_doc.h"

#include "viewer/graph/graph_smith.h"
#include "viewer/graph/graph_vector.h"

#include <climits>

namespace graphdoc {

namespace {

// Half-open test: the left and top edges belong to the rectangle, the right and bottom edges do
// not, so two boxes that touch do not both claim the shared pixel.
bool rect_contains(const platform::Rect32& r, const platform::Point32& p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Unlike rect_contains, all four edges count as inside. A plot stores its bottom and height, and y
// grows downwards, so the top edge is bottom - height.
bool plot_contains(const graph::CGraphPlot& plot, const platform::Point32& p)
{
    return p.x >= plot.left && p.x <= plot.left + plot.width && p.y >= plot.bottom - plot.height && p.y <= plot.bottom;
}

// One band of the page for label anchoring: its horizontal extent and its
// lower and upper y (pixels, y down).
struct Band {
    int left = 0, right = 0, lower = 0, upper = 0;
};

// A position in 1/10000 of the band; an empty extent gives 0 there.
int band_fraction(long long offset, long long extent)
{
    // The product is formed in long long, and the division truncates towards zero. An offset of
    // 150 in an extent of 600 gives 150 * 10000 / 600 = 2500.
    return extent == 0 ? 0 : static_cast<int>(offset * 10000 / extent);
}

// Inverse of band_fraction: 2500 in an extent of 600 leads back to origin + 150. Both directions
// truncate, so a round trip can land slightly off the starting pixel.
int band_point(int origin, long long fraction, long long extent)
{
    return origin + static_cast<int>(fraction * extent / 10000);
}

} // namespace

void CTrovaDoc::MergePlotVectors()
{
    for (graph::CGraphPlot* plot : plots_)
        plot->MergeEqualXVectors();
}

// Reads the decimal number that follows the index suffix of a vector name. A name with no suffix,
// with the suffix at position 0, or with no digit after it gives 0.
int CTrovaDoc::RunNumberOfName(const std::string& y_name)
{
    const int at = graph::FindVectorIndexSuffix(y_name);
    if (at <= 0)
        return 0;
    std::size_t p = static_cast<std::size_t>(at) + 1;
    while (p < y_name.size() && !std::isdigit(static_cast<unsigned char>(y_name[p])))
        ++p;
    long long n = 0;
    // The loop stops once n reaches INT_MAX, so the long long cannot overflow however many digits
    // follow. The last step may still overshoot the int range, which is why the return clamps.
    for (; p < y_name.size() && std::isdigit(static_cast<unsigned char>(y_name[p])) && n < INT_MAX; ++p)
        n = n * 10 + (y_name[p] - '0');
    return static_cast<int>(std::min<long long>(n, INT_MAX));
}

// Mirrors the loaded plots into the interpreter. The bridge is made on the first call only and
// reused later; false is returned only when it cannot be made. Plots other than the Smith plot get
// an interpreter plot on their first trace, then have their traces attached and their maps
// rebuilt.
bool CTrovaDoc::AttachScriptEngine()
{
    if (!bridge_) {
        if (!MakeBridge())
            return false;
        bridge_->Activate(true);
        program_.SetActiveDocument(nullptr);
    }
    script::ActiveScriptContext own(bridge_->Context());
    for (graph::CGraphPlot* plot : plots_) {
        if (plot == smith_plot_)
            continue;
        // Parked traces go first, shown ones second. source_name_ is overwritten by each trace, so
        // a plot's last shown trace has the final say over its parked ones.
        for (bool removed_list : {true, false}) {
            const graph::TraceList& list = removed_list ? plot->Removed() : plot->Traces();
            // Walks a copy of the list, so the calls in the body may change the plot's own list
            // without invalidating the iteration.
            for (graph::CGraphTrace* trace : std::vector<graph::CGraphTrace*>(list.begin(), list.end())) {
                // The first trace met, parked or shown, serves as the model for the interpreter
                // plot, so a plot without traces gets none here. It has to exist before
                // AttachTrace runs for that trace.
                if (!plot->GetScriptPlot()) {
                    MirrorGraphPlot(plot, trace);
                    SetCurrentPlot(plot);
                    plot->CopyCursorsToScriptPlot();
                }
                bridge_->AttachTrace(trace, removed_list);
                source_name_ = trace->data_source;
                // Keeps the highest run number found: vectors numbered 3, 7 and 5 leave 7,
                // provided the counter was not higher already.
                update_run_number_ = std::max(update_run_number_, RunNumberOfName(trace->GetVectorName(1)));
                if (trace->GetWaveNumber() > 0)
                    plot->DefineTraceAlias(trace->GetWaveNumber(), trace);
            }
        }
        // Attaching leaves no selection behind except the plot's current trace.
        plot->SelectAllTraces(false);
        if (graph::CGraphTrace* current = plot->GetCurrentTrace())
            current->SetSelected(true);
        plot->RebuildTraceMaps();
        plot->CopyCursorsToScriptPlot();
    }
    // Passes the trace that is current already, so the selection stays the same and the call
    // matters only for what the setter does besides.
    if (current_plot_)
        current_plot_->SetCurrentTrace(current_plot_->GetCurrentTrace());
    bridge_->Activate(false);
    return true;
}

// Plots that touch share their edge pixels, because plot_contains includes all edges. The plot
// that comes first in plots_ then wins.
graph::CGraphPlot* CTrovaDoc::FindPlotAtPoint(const platform::Point32& point) const
{
    for (graph::CGraphPlot* plot : plots_)
        if (plot_contains(*plot, point))
            return plot;
    return nullptr;
}

graph::CGraphPlot* CTrovaDoc::FindPlotByNameBox(const platform::Point32& point) const
{
    for (graph::CGraphPlot* plot : plots_)
        if (rect_contains(plot->name_rect, point))
            return plot;
    return nullptr;
}

graph::CGraphPlot* CTrovaDoc::FindPlotByLegend(const platform::Point32& point) const
{
    for (graph::CGraphPlot* plot : plots_)
        if (plot->PointInLegend(point.x, point.y))
            return plot;
    return nullptr;
}

graph::CBaseLabel* CTrovaDoc::HitTestLabels(const platform::Point32& point) const
{
    // Walks from the back, where AppendLabel puts new labels, so the most recently appended of
    // several overlapping labels is hit.
    for (auto it = labels_.rbegin(); it != labels_.rend(); ++it) {
        const platform::Rect32 box = (*it)->GetBoxRect();
        // Strict on all four sides: a point on the border of the box is not a hit.
        if (point.x > box.left && point.x < box.right && point.y > box.top && point.y < box.bottom)
            return *it;
    }
    return nullptr;
}

graph::CBaseLabel* CTrovaDoc::GetLastLabel() const
{
    return labels_.empty() ? nullptr : labels_.back();
}

// Searches in list order, the opposite of HitTestLabels. The label argument is written only on a
// hit and keeps its old value when false is returned.
bool CTrovaDoc::HitTestLabelAnchors(const platform::Point32& point, graph::CBaseLabel*& label) const
{
    for (graph::CBaseLabel* l : labels_)
        if (l->HitTestAnchor(point)) {
            label = l;
            return true;
        }
    return false;
}

void CTrovaDoc::SelectAllLabels(bool selected, graph::LabelView* view)
{
    for (graph::CBaseLabel* label : labels_) {
        // Labels already in the wanted state are skipped, so only those that change are
        // invalidated. With a null view the flags change without any repaint request.
        if (label->selected == selected)
            continue;
        label->selected = selected;
        if (view)
            label->Invalidate(view);
    }
}

graph::CGraphPlot* CTrovaDoc::GetFirstPlot() const
{
    return plots_.empty() ? nullptr : plots_.front();
}

// Compares without regard to case. Retired plots are searched only on request and after the listed
// ones, so a listed plot wins when both carry the name.
graph::CGraphPlot* CTrovaDoc::GetPlotByName(const std::string& name, bool include_pending) const
{
    for (graph::CGraphPlot* plot : plots_)
        if (script::text_eq_nocase(plot->GetName(), name))
            return plot;
    if (include_pending)
        for (graph::CGraphPlot* plot : pending_plots_)
            if (script::text_eq_nocase(plot->GetName(), name))
                return plot;
    return nullptr;
}

// --- Label print anchoring ----------------------------------------------------

LabelAnchor CTrovaDoc::FindPlotAreaAt(const platform::Point32& point) const
{
    LabelAnchor anchor;
    Band band{page_rect_.left, page_rect_.right, page_rect_.bottom, page_rect_.top};
    int lower = page_rect_.bottom;
    for (auto it = plots_.rbegin(); it != plots_.rend(); ++it) {
        graph::CGraphPlot* plot = *it;
        const int top = plot->bottom - plot->height;
        // The gap runs from this plot's bottom down to the top of the plot below it, or to the
        // page bottom for the last plot. With a plot ending at 400 above one starting at 500, y =
        // 450 falls into band 1 of the upper plot.
        band = {plot->left, plot->left + plot->width, lower, plot->bottom};
        if (point.y > plot->bottom) {
            anchor = {plot, 1, 0, 0};
            break;
        }
        lower = top;
        if (point.y > top) {
            band = {plot->left, plot->left + plot->width, plot->bottom, top};
            anchor = {plot, 2, 0, 0};
            break;
        }
        // Reached for the first plot only when the point lies at or above its top edge, so what
        // remains is the strip up to the page top.
        if (std::next(it) == plots_.rend()) {
            band = {plot->left, plot->left + plot->width, top, page_rect_.top};
            anchor = {plot, 3, 0, 0};
            break;
        }
    }
    if (plots_.empty())
        band = {page_rect_.left, page_rect_.right, page_rect_.bottom, page_rect_.top};
    anchor.x =
        band_fraction(static_cast<long long>(point.x) - band.left, static_cast<long long>(band.right) - band.left);
    // Measured from the lower edge with y growing downwards, so points in the band give 0 at the
    // lower edge down to -10000 at the upper one. For y = 450 between 500 and 400 this is -50 *
    // 10000 / 100 = -5000.
    anchor.y =
        band_fraction(static_cast<long long>(point.y) - band.lower, static_cast<long long>(band.lower) - band.upper);
    return anchor;
}

// Inverse of FindPlotAreaAt against the current layout, so a label follows its plot when that
// moves or is resized. The band rules here must match those there. An anchor of -5000 between 500
// and 400 yields 500 - 5000 * 100 / 10000 = 450.
platform::Point32 CTrovaDoc::GetLabelFrame(const LabelAnchor& anchor) const
{
    Band band{page_rect_.left, page_rect_.right, page_rect_.bottom, page_rect_.top};
    if (!plots_.empty()) {
        // If the anchor's plot is not in plots_, the band stays empty and the result is (0, 0).
        band = {};
        int lower = page_rect_.bottom;
        for (auto it = plots_.rbegin(); it != plots_.rend(); ++it) {
            graph::CGraphPlot* plot = *it;
            const int top = plot->bottom - plot->height;
            if (plot == anchor.plot) {
                if (anchor.band == 1)
                    band = {plot->left, plot->left + plot->width, lower, plot->bottom};
                else if (anchor.band == 3)
                    band = {plot->left, plot->left + plot->width, top, page_rect_.top};
                else
                    band = {plot->left, plot->left + plot->width, plot->bottom, top};
                break;
            }
            lower = top;
        }
    }
    return {band_point(band.left, anchor.x, static_cast<long long>(band.right) - band.left),
            band_point(band.lower, anchor.y, static_cast<long long>(band.lower) - band.upper)};
}

// --- Names and wave numbers ----------------------------------------------------

void CTrovaDoc::SetPendingPlotName(const std::string* name)
{
    std::string& pending = program_.pending_plot_name;
    if (!name) {
        // A null name only fills a gap: a name already waiting is kept, otherwise the next free
        // default is stored.
        if (pending.empty())
            pending = GetUniquePlotName(false);
        return;
    }
    std::string candidate = *name;
    // Repeats the same suffix until no listed plot has the name: if "A" and "A#a" exist, the
    // result is "A#a#a". Retired plots are not considered.
    while (GetPlotByName(candidate, false))
        candidate += "#a";
    pending = candidate;
}

// Returns a name no listed plot has, based on the pending name or else on "Plot1". With keep set,
// the pending name survives the call, and an empty one gives an empty result instead of a default.
std::string CTrovaDoc::GetUniquePlotName(bool keep)
{
    std::string& pending = program_.pending_plot_name;
    const bool named = !pending.empty();
    if (!named && keep)
        return {};
    long long counter = 1;
    std::string candidate = named ? pending : "Plot1";
    char letter = 'a';
    while (GetPlotByName(candidate, false)) {
        // Suffixes pile up on a given name, with the letter moving on each time: "A", "A#a",
        // "A#a#b". Default names are rebuilt from the counter instead: with Plot1 and Plot2 taken,
        // it goes to 2, then 3, and gives "Plot3".
        if (named) {
            candidate += '#';
            candidate += letter;
            letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
        } else {
            candidate = "Plot" + std::to_string(++counter);
        }
    }
    // The pending name is used up here, so the next plot does not inherit it.
    if (!keep)
        pending.clear();
    return candidate;
}

// Hands out the lowest free number and counts it as used once. Index 0 is skipped because wave
// numbers start at 1. Use counts {0, 1, 0, 2} give 2; with no gap the table grows by one slot.
// DropWaveNumber makes a number free again.
int CTrovaDoc::NextWaveNumber()
{
    std::size_t n = 1;
    while (n < wave_number_uses_.size() && wave_number_uses_[n] != 0)
        ++n;
    if (n >= wave_number_uses_.size())
        wave_number_uses_.resize(n + 1, 0);
    wave_number_uses_[n] = 1;
    return static_cast<int>(n);
}

graph::CGraphTrace* CTrovaDoc::FindTraceByWaveNumber(int wave) const
{
    // Traces in different plots can carry the same number; the current plot is asked first and so
    // takes precedence.
    if (current_plot_)
        if (graph::CGraphTrace* trace = current_plot_->FindTraceByWaveNumber(wave))
            return trace;
    for (graph::CGraphPlot* plot : plots_)
        if (plot != current_plot_)
            if (graph::CGraphTrace* trace = plot->FindTraceByWaveNumber(wave))
                return trace;
    return nullptr;
}

// --- Hit tests ------------------------------------------------------------------

graph::CGraphTrace* CTrovaDoc::HitTestTraces(const platform::Point32& point, bool also_tags) const
{
    const int tag_size = CursorBoxSize();
    auto hits = [&](const graph::CGraphTrace* trace) {
        return trace->HitTest(point.x, point.y) || (also_tags && trace->HitTestTag(point.x, point.y, tag_size));
    };
    for (graph::CGraphPlot* plot : plots_) {
        // Within a plot the current trace is tested first, then the others from the back of the
        // list, so it can be picked even where another trace covers it. Between plots only the
        // order of plots_ counts.
        graph::CGraphTrace* current = plot->GetCurrentTrace();
        if (current && hits(current))
            return current;
        const graph::TraceList& traces = plot->Traces();
        for (auto it = traces.rbegin(); it != traces.rend(); ++it)
            if (*it != current && hits(*it))
                return *it;
    }
    return nullptr;
}

// More than a test: a hit on a trace of another plot also makes that plot current. If its plot is
// current already, the trace is just returned and the current trace stays as it was.
graph::CGraphTrace* CTrovaDoc::HitTestIdLegend(int x, int y)
{
    const platform::Point32 point{x, y};
    const platform::Rect32& legend = id_legend_rect_;
    if (!(x >= legend.left && x < legend.right && y >= legend.top && y < legend.bottom))
        return nullptr;
    // The two lists run in parallel, a box and its trace under the same index. Checking both sizes
    // keeps the access in range if one is shorter.
    for (std::size_t i = 0; i < legend_rects_.size() && i < legend_traces_.size(); ++i) {
        if (!rect_contains(legend_rects_[i], point))
            continue;
        graph::CGraphTrace* trace = legend_traces_[i];
        auto* plot = static_cast<graph::CGraphPlot*>(trace->Plot());
        if (plot && plot != current_plot_ && SetCurrentPlot(plot))
            plot->SetCurrentTrace(trace);
        return trace;
    }
    return nullptr;
}

// Traces come plot by plot in list order. Parked traces, which the plots keep in Removed(), are
// left out.
std::vector<graph::CGraphTrace*> CTrovaDoc::CollectAllTraces() const
{
    std::vector<graph::CGraphTrace*> all;
    for (graph::CGraphPlot* plot : plots_)
        all.insert(all.end(), plot->Traces().begin(), plot->Traces().end());
    return all;
}

} // namespace graphdoc
