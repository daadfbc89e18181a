// Drawing the document's page: margins, the legend font and its shrinking,
// the plot areas stacked one above the other, the ID legend above or below
// them and the labels over everything; the device metrics the drawing uses
// and what the plot areas and labels ask of the drawing.
#include "viewer/document/graph_doc.h"

#include "common/eng_number.h"
#include "viewer/document/viewer_utils.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace graphdoc {

namespace {

// Width and height of the text "0" in the selected font.
struct CharCell {
    int w = 0, h = 0;
};

CharCell measure_cell(platform::DeviceContext& dc)
{
    const platform::Size32 size = dc.getTextExtent("0");
    return {size.cx, size.cy};
}

// What the plots that have traces need at their left: the most y scales one
// of them shows and the widest tick label column.
struct ScaleDemand {
    bool any_traces = false;
    int scales = 0;
    int title_chars = 0;
};

ScaleDemand measure_scale_demand(const std::list<graph::CGraphPlot*>& plots)
{
    ScaleDemand d;
    for (const graph::CGraphPlot* plot : plots) {
        if (plot->Traces().empty())
            continue;
        d.any_traces = true;
        d.scales = std::max(d.scales, static_cast<int>(plot->GetScaleMap(1).Size()));
        d.title_chars = std::max(d.title_chars, plot->CountScaleLabelChars(1));
    }
    return d;
}

platform::Rect32 union_rect(const platform::Rect32& a, const platform::Rect32& b)
{
    if (a.left >= a.right || a.top >= a.bottom)
        return b;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The wave numbers of the traces that plots with traces show, each mapped to
// the last trace carrying it. Numbers below 1 name no legend entry.
std::map<int, graph::CGraphTrace*> legend_entries(const std::list<graph::CGraphPlot*>& plots)
{
    std::map<int, graph::CGraphTrace*> entries;
    for (const graph::CGraphPlot* plot : plots)
        for (graph::CGraphTrace* trace : plot->Traces())
            if (trace->GetWaveNumber() > 0)
                entries[trace->GetWaveNumber()] = trace;
    return entries;
}

// The layout of one page drawing.
struct PageLayout {
    platform::Rect32 page;
    int W = 0, H = 0;
    CharCell cell;
    ScaleDemand demand;
    int plots = 0;
    int title_band = 0;
    int half_line = 0;
    int left_band = 0;
    int plot_width = 0;
    int y = 0;
    int legend_x = 0;

    void Measure(platform::DeviceContext& dc)
    {
        cell = measure_cell(dc);
        title_band = cell.w * (demand.title_chars + 2 * demand.scales);
    }
    int PlotHeight() const { return (H - 2 * cell.h) / plots; }
    bool Crowded() const { return PlotHeight() < 8 * cell.h || W < 8 * title_band; }
};

// Whole pixels per millimetre of a device; a device that reports no size is
// taken as a 96 dots-per-inch screen rather than divided by zero.
double pixels_per_mm(const platform::DeviceCaps& caps)
{
    constexpr int kScreenPerMm = 96 * 10 / 254;
    return caps.vertSize > 0 ? caps.vertRes / caps.vertSize : kScreenPerMm;
}

} // namespace

// --- Device metrics --------------------------------------------------------------

DeviceMetrics DeviceMetrics::ForRatio(double ratio)
{
    const auto tenths = [ratio](int tenths_of_mm) { return static_cast<int>(ratio * tenths_of_mm / 10); };
    DeviceMetrics m;
    m.ratio = ratio;
    m.cell_height = tenths(50);
    m.min_font_height = m.cell_height * 2 / 3;
    if (m.min_font_height < 9)
        m.min_font_height = 8;
    m.pen_widths = {std::max(1, tenths(3)), tenths(7), tenths(10)};
    m.border_width = tenths(7);
    m.major_grid_width = tenths(3);
    m.minor_grid_width = tenths(2);
    m.tick_length = tenths(10);
    return m;
}

double CTrovaDoc::ComputeDeviceMetrics(const platform::DeviceContext* dc)
{
    const double ratio = pixels_per_mm(dc ? dc->deviceCaps() : Shell().ScreenCaps());
    DeviceMetrics& metrics = program_.device_metrics;
    if (ratio != metrics.ratio)
        metrics = DeviceMetrics::ForRatio(ratio);
    return ratio;
}

int CTrovaDoc::PenWidth(int kind) const
{
    DeviceMetrics& metrics = program_.device_metrics;
    if (metrics.ratio == 0)
        metrics = DeviceMetrics::ForRatio(pixels_per_mm(Shell().ScreenCaps()));
    return metrics.pen_widths[static_cast<std::size_t>(std::clamp(kind, 0, 2))];
}

// --- Sizes of the page -------------------------------------------------------------

double CTrovaDoc::PrintingScale(const platform::DeviceContext& dc) const
{
    const int screen_dpi = Shell().ScreenLogicalDpiY(*this);
    return screen_dpi > 0 ? double(dc.getDeviceCaps(platform::LOGPIXELSY)) / screen_dpi : 1.0;
}

int CTrovaDoc::GetLegendMarginX() const
{
    return static_cast<int>(RoundToInt(1.1 * legend_line_height_));
}

int CTrovaDoc::CursorBoxSize() const
{
    return legend_line_height_ > 0 ? GetLegendMarginX() : graph::GraphDocument::CursorBoxSize();
}

platform::Rect32 CTrovaDoc::GetMarginsInPixels(const platform::DeviceContext& dc) const
{
    const platform::DeviceCaps& caps = dc.deviceCaps();
    const auto per_tenth_inch = [](int resolution, int size_mm) {
        return size_mm > 0 ? resolution * 2.54 / size_mm : 0.0;
    };
    const double across = per_tenth_inch(caps.horzRes, caps.horzSize);
    const double down = per_tenth_inch(caps.vertRes, caps.vertSize);
    const auto pixels = [](int margin, double factor) { return static_cast<int>(RoundToInt(margin * factor)); };
    return {pixels(margin_left_, across), pixels(margin_top_, down), pixels(margin_right_, across),
            pixels(margin_bottom_, down)};
}

bool CTrovaDoc::ShowsIdLegend() const
{
    if (IsServed())
        return show_id_tags_ && show_tags_and_legend_;
    return !Preferences().Values().hide_ids;
}

// --- The page ------------------------------------------------------------------------

namespace {

// The legend font of a drawing: the document's own, the default one for a
// served document, or the document's scaled from the screen to the printer.
platform::LogFont page_font(const CTrovaDoc& doc, const platform::DeviceContext& dc, bool printing)
{
    if (doc.IsServed())
        return DefaultPreferencesFont();
    platform::LogFont font = doc.legend_font_;
    if (printing)
        font.height = static_cast<int>(font.height * 1.2 * doc.PrintingScale(dc));
    return font;
}

// Shrinks the font one step at a time while the plots or the title band do
// not fit, down to the smallest height the device allows.
void shrink_font(platform::DeviceContext& dc, platform::LogFont& font, PageLayout& layout, int min_height)
{
    while (layout.Crowded() && std::abs(font.height) > min_height) {
        font.height += font.height < 0 ? 1 : -1;
        dc.selectFont(font);
        layout.Measure(dc);
    }
}

// The left band of titles and plot names, and the plot width beside it.
void place_columns(PageLayout& l, bool names_shown)
{
    const int h = l.cell.h, S = l.demand.scales;
    l.left_band = l.title_band + (names_shown ? (3 * S + 4) * h / 3 : h / 2);
    if (S == 0)
        l.left_band += 7 * h / 3;
    l.plot_width = std::max(1, l.W - l.left_band - (names_shown ? 4 : 2) * l.cell.w);
}

// The ID legend above or below, and the plot areas in their slots.
void stack_plots(CTrovaDoc& doc, platform::DeviceContext& dc, PageLayout& l)
{
    const int h = l.cell.h;
    const int right_limit = l.page.left + l.left_band + l.plot_width;
    const bool legend = doc.ShowsIdLegend();
    const bool at_bottom = legend && doc.Preferences().Values().bottom_ids;
    int bottom = l.page.bottom;
    doc.id_legend_rect_ = {};
    if (legend) {
        int rows = 1;
        const int legend_height = doc.DrawIdTags(dc, l.legend_x, right_limit, &rows);
        if (rows > 1)
            l.legend_x = l.page.left + l.half_line;
        if (at_bottom)
            bottom -= legend_height + l.half_line;
        else
            l.y = doc.DrawIdLegend(dc, l.legend_x, l.y, right_limit) + h;
    }
    const bool linked = doc.link_x_axes_ != 0;
    const int slot = linked ? (bottom - l.y - l.half_line - 2 * h) / l.plots : (bottom - l.y - l.half_line) / l.plots;
    const int gap = linked ? slot - h / 2 : slot - 5 * h / 2;
    if (gap > 0) {
        int plot_bottom = l.y + gap;
        for (graph::CGraphPlot* plot : doc.Plots()) {
            if (plot->Traces().empty())
                continue;
            const bool x_labels = !linked || plot == doc.Plots().back();
            plot->Draw(dc, l.page.left + l.left_band, plot_bottom, l.plot_width, gap - l.half_line, x_labels, true);
            plot_bottom += slot;
        }
    }
    if (at_bottom)
        doc.DrawIdLegend(dc, l.legend_x, bottom, right_limit);
}

// Lays out and draws the plot areas and the ID legend; false when no plot
// has traces (the page then stays empty).
bool draw_plots(CTrovaDoc& doc, platform::DeviceContext& dc, platform::LogFont& font)
{
    if (doc.Plots().empty())
        return true;
    PageLayout l;
    l.page = doc.page_rect_;
    l.W = l.page.width();
    l.H = l.page.height();
    l.plots = static_cast<int>(doc.Plots().size());
    l.demand = measure_scale_demand(doc.Plots());
    if (!l.demand.any_traces)
        return false;
    l.demand.scales = std::min(l.demand.scales, doc.Preferences().Values().max_scales);
    l.Measure(dc);
    if (doc.auto_scale_ || doc.IsServed())
        shrink_font(dc, font, l, doc.Program().device_metrics.min_font_height);
    const platform::TextMetric tm = dc.getTextMetrics();
    doc.legend_line_height_ = tm.height + tm.externalLeading;
    l.half_line = doc.legend_line_height_ / 2;
    place_columns(l, doc.ShowsPlotNames());
    l.y = l.page.top + l.half_line;
    l.legend_x = l.page.left + l.left_band;
    stack_plots(doc, dc, l);
    return true;
}

} // namespace

void CTrovaDoc::Draw(platform::DeviceContext& dc, const platform::Rect32& rect, bool printing)
{
    if (IsInPlaceActive()) {
        platform::Point32 extent{rect.width(), rect.height()};
        DeviceToHimetric(dc, extent);
        Shell().SetEmbeddedExtent(*this, extent.x, extent.y);
    }
    const platform::Rect32 label_area = rect;
    platform::Rect32 page = rect;
    const platform::Rect32 margins = GetMarginsInPixels(dc);
    if (margins != platform::Rect32{})
        page = {rect.left + margins.left, rect.top + margins.top, rect.right - margins.right,
                rect.bottom - margins.bottom};
    page_rect_ = page;

    if (printing && !IsServed())
        ComputeDeviceMetrics(&dc);
    else if (program_.device_metrics.ratio == 0)
        ComputeDeviceMetrics(nullptr);
    platform::LogFont font = page_font(*this, dc, printing);
    const platform::LogFont old_font = dc.selectFont(font);
    dc.setTextColor(text_colour_);
    const int old_mode = dc.setBkMode(platform::TRANSPARENT);

    if (draw_plots(*this, dc, font))
        for (graph::CBaseLabel* label : labels_)
            label->Draw(dc, label_area);

    dc.selectFont(old_font);
    dc.setBkMode(old_mode);
    if (printing && !IsServed())
        ComputeDeviceMetrics(nullptr);
}

// --- The ID legend ----------------------------------------------------------------

int CTrovaDoc::DrawIdLegend(platform::DeviceContext& dc, int x0, int y, int right_limit)
{
    id_legend_rect_ = {};
    legend_rects_.clear();
    legend_traces_.clear();
    const CharCell cell = measure_cell(dc);
    const std::map<int, graph::CGraphTrace*> entries = legend_entries(plots_);
    if (!current_plot_)
        return 0;
    const graph::CGraphTrace* current = current_plot_->GetCurrentTrace();
    const int current_wave = current ? current->GetWaveNumber() : 0;
    const bool highlight = !dc.isPrinting() && (!IsServed() || IsInPlaceActive());
    const int margin = GetLegendMarginX();
    int x = x0;
    for (const auto& [wave, trace] : entries) {
        const std::string name = trace->GetVectorName(1);
        const int tw = dc.getTextExtent(name).cx;
        // A name wider than a whole row stays on the row it starts.
        if (x + tw > right_limit && x != x0) {
            y += cell.h;
            x = x0;
        }
        const platform::Rect32 entry{x - 2, y - 2, x + tw + 4 * cell.w, y + legend_line_height_ + 2};
        legend_rects_.push_back(entry);
        legend_traces_.push_back(trace);
        id_legend_rect_ = union_rect(id_legend_rect_, entry);
        if (highlight && wave == current_wave) {
            const platform::Brush old = dc.selectBrush(platform::Brush::solid(Preferences().Values().bkgnd_color));
            dc.rectangle(entry.left, entry.top, entry.right, entry.bottom);
            dc.selectBrush(old);
        }
        const auto* plot = static_cast<const graph::CGraphPlot*>(trace->Plot());
        trace->DrawLegendMarker(dc, GetTraceDrawContext(plot), x, y + legend_line_height_ / 2,
                                trace->IsSelected() || dc.isPrinting(), 0);
        dc.textOut(x + margin + cell.w, y, name);
        x += margin + cell.w + tw + 3 * cell.w;
    }
    return y;
}

int CTrovaDoc::DrawIdTags(platform::DeviceContext& dc, int x0, int right_limit, int* rows)
{
    const CharCell cell = measure_cell(dc);
    const int margin = GetLegendMarginX();
    int count = 1;
    int height = cell.h;
    int x = x0;
    for (const auto& entry : legend_entries(plots_)) {
        const int width = margin + dc.getTextExtent(entry.second->GetVectorName(1)).cx + 4 * cell.w;
        if (x + width > right_limit && x != x0) {
            ++count;
            height += cell.h;
            x = x0;
        }
        x += width;
    }
    if (rows)
        *rows = count;
    return height;
}

// --- Repainting ---------------------------------------------------------------------

void CTrovaDoc::InvalidatePlotArea(graph::CGraphPlot* plot, bool whole_width)
{
    if (!plot)
        return;
    const int margin = GetLegendMarginX();
    platform::Rect32 r{plot->left - margin, plot->bottom - plot->height - legend_line_height_,
                       plot->left + plot->width + margin, plot->bottom + legend_line_height_};
    if (whole_width) {
        r.left = 0;
        r.bottom += legend_line_height_;
    }
    Shell().InvalidateViewRect(*this, r);
    Shell().InvalidateViewRect(*this, id_legend_rect_);
    if (plot == current_plot_)
        Shell().ReloadScalingDialog(*this);
}

// --- What the plot areas and labels ask -------------------------------------------

graph::TraceDrawContext CTrovaDoc::GetTraceDrawContext(const graph::CGraphPlot* plot) const
{
    graph::TraceDrawContext c;
    c.embedded = IsServed();
    c.in_place_active = IsInPlaceActive();
    c.show_tags = !IsServed() || show_id_tags_ != 0;
    c.current_plot = plot && plot == current_plot_;
    c.cursor_box_size = CursorBoxSize();
    c.client_height = Shell().ViewClientHeight(*this);
    c.master = master_trace_;
    c.on_master_plot = !master_trace_ || master_trace_->Plot() == plot;
    return c;
}

std::optional<platform::Point32> CTrovaDoc::LabelPrintPoint(const graph::CBaseLabel& label) const
{
    return GetLabelFrame({label.print_plot, label.print_band, label.print_position.x, label.print_position.y});
}

void CTrovaDoc::RecordLabelAnchor(graph::CBaseLabel& label, const platform::Point32& point)
{
    const LabelAnchor anchor = FindPlotAreaAt(point);
    label.print_plot = anchor.plot;
    label.print_band = anchor.band;
    label.print_position = {anchor.x, anchor.y};
}

} // namespace graphdoc
