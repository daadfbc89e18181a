// The document's page drawing: device metrics, margins, the legend font,
// the stacked plot areas, the ID legend, label anchoring for printing, and
// a page drawn from a simulation's raw file.
#include "testsupport/temporary_hive.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_text_label.h"
#include "viewer/graph/tests/golden_image.h"
#include "viewer/graph/tests/imported_columns.h"
#include "viewer/graph/tests/interpreter_environment.h"

#include "common/eng_number.h"
#include "platform/registry.h"
#include "testsupport/ngspice_run.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace graphdoc {
namespace {

// A document whose tests can hand it labels.
class DrawDoc : public CTrovaDoc {
public:
    using CTrovaDoc::CTrovaDoc;
    graph::CTextLabel* add_label(int x, int y, const std::string& text)
    {
        auto* label = new graph::CTextLabel(this, x, y, text, DefaultLabelFont());
        // The default font's height is absolute: the label keeps it fixed.
        label->font_size_mode = graph::kFontFixed;
        labels_.push_back(label);
        return label;
    }
};

struct Wave {
    std::string name;
    std::vector<double> xs, ys;
    double y0, y1;
    std::uint32_t colour;
};

// Appends a plot area showing the waves (the last one current) and makes it
// the current plot.
graph::CGraphPlot* add_plot(CTrovaDoc& doc, const std::vector<Wave>& waves)
{
    auto* plot = new graph::CGraphPlot(&doc);
    doc.AppendPlot(plot);
    for (const Wave& w : waves) {
        graph::ImportedPlot data;
        data.columns = {graph_test::column("time", w.xs), graph_test::column(w.name, w.ys)};
        auto* trace = new graph::CGraphTrace(data, doc.NextWaveNumber());
        graph::TraceStyle style = trace->Style();
        style.colour = w.colour;
        style.width = 1;
        trace->SetStyle(style);
        plot->ShareTraceVectors(trace);
        plot->AppendTrace(trace);
        trace->SetLimits(0, w.xs.front(), w.xs.back());
        trace->SetLimits(1, w.y0, w.y1);
    }
    plot->RebuildTraceMaps();
    doc.SetCurrentPlot(plot);
    return plot;
}

Wave sine(const std::string& name, double cycles, std::uint32_t colour)
{
    Wave w{name, {}, {}, -1, 1, colour};
    for (int i = 0; i <= 200; ++i) {
        w.xs.push_back(i * 1e-5);
        w.ys.push_back(std::sin(i * cycles * 2 * M_PI / 200));
    }
    return w;
}

Wave ramp(const std::string& name, double top, std::uint32_t colour)
{
    return {name, {0, 2e-3}, {0, top}, 0, top, colour};
}

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The program, its recording shell and one document, with the legend font
// of a new document.
struct Page {
    RecordingViewerShell shell;
    ViewerProgram program{&shell};
    DrawDoc doc{program};

    Page()
    {
        shell.screen = platform::DeviceCaps::fromDpi(1024, 768, 96, 96);
        doc.legend_font_.height = -12;
    }
    void draw(QImage& image, const platform::Rect32* rect = nullptr)
    {
        platform::PainterDC dc(image);
        doc.Draw(dc, rect ? *rect : platform::Rect32{0, 0, image.width(), image.height()}, false);
    }
};

// ---------------------------------------------------------------------------
// Device metrics and page sizes

TEST(DocumentDeviceMetrics, SizesFollowPixelsPerMillimetre)
{
    struct Case {
        double ratio;
        int cell, min_font, pen0, pen1, pen2, border, major, minor, tick;
    } cases[] = {
        {1, 5, 8, 1, 0, 1, 0, 0, 0, 1},      // thin pens never vanish; small fonts stop at 8
        {2, 10, 8, 1, 1, 2, 1, 0, 0, 2},     // two thirds of 10 is 6: below 9 gives 8
        {3, 15, 10, 1, 2, 3, 2, 0, 0, 3},    // a 96 dots-per-inch screen
        {11, 55, 36, 3, 7, 11, 7, 3, 2, 11}, // a 300 dots-per-inch printer
    };
    for (const Case& c : cases) {
        const DeviceMetrics m = DeviceMetrics::ForRatio(c.ratio);
        EXPECT_EQ(m.cell_height, c.cell) << c.ratio;
        EXPECT_EQ(m.min_font_height, c.min_font) << c.ratio;
        EXPECT_EQ(m.pen_widths, (std::array<int, 3>{c.pen0, c.pen1, c.pen2})) << c.ratio;
        EXPECT_EQ(m.border_width, c.border) << c.ratio;
        EXPECT_EQ(m.major_grid_width, c.major) << c.ratio;
        EXPECT_EQ(m.minor_grid_width, c.minor) << c.ratio;
        EXPECT_EQ(m.tick_length, c.tick) << c.ratio;
    }
}

TEST(DocumentDeviceMetrics, RecomputedOnlyWhenTheRatioChanges)
{
    Page p;
    QImage image = blank(100, 100);
    platform::PainterDC screen(image, platform::DeviceCaps::fromDpi(1024, 768, 96, 96), {});
    EXPECT_EQ(p.doc.ComputeDeviceMetrics(&screen), 3);
    p.program.device_metrics.cell_height = -1; // a mark that a recomputation would clear
    EXPECT_EQ(p.doc.ComputeDeviceMetrics(&screen), 3);
    EXPECT_EQ(p.program.device_metrics.cell_height, -1);

    QImage paper = blank(100, 100);
    platform::PainterDC printer(paper, platform::DeviceCaps::fromDpi(2480, 3508, 300, 300, platform::DT_RASPRINTER),
                                {});
    EXPECT_EQ(p.doc.ComputeDeviceMetrics(&printer), 11);
    EXPECT_EQ(p.program.device_metrics.cell_height, 55);
    EXPECT_EQ(p.doc.PenWidth(2), 11);

    // Without a device the screen is measured.
    EXPECT_EQ(p.doc.ComputeDeviceMetrics(nullptr), 3);
    EXPECT_EQ(p.doc.PenWidth(0), 1);
    EXPECT_EQ(p.doc.PenWidth(7), p.doc.PenWidth(2));

    // A device that reports no size counts as a screen instead of dividing by zero.
    platform::DeviceCaps sizeless = platform::DeviceCaps::fromDpi(1024, 768, 96, 96);
    sizeless.vertSize = 0;
    p.shell.screen = sizeless;
    EXPECT_EQ(p.doc.ComputeDeviceMetrics(nullptr), 3);
}

TEST(DocumentPageSizes, MarginsInDevicePixels)
{
    struct Case {
        const char* what;
        double dpi_x, dpi_y;
        int left, top, right, bottom;
        platform::Rect32 want;
    } cases[] = {
        {"none", 96, 96, 0, 0, 0, 0, {0, 0, 0, 0}},
        {"an inch on a screen", 96, 96, 10, 10, 10, 10, {96, 96, 96, 96}},
        {"each side its own", 96, 96, 5, 0, 255, 1, {48, 0, 2448, 10}},
        {"vertical resolution apart", 96, 192, 10, 10, 10, 10, {96, 192, 96, 192}},
    };
    for (const Case& c : cases) {
        Page p;
        p.doc.margin_left_ = c.left;
        p.doc.margin_top_ = c.top;
        p.doc.margin_right_ = c.right;
        p.doc.margin_bottom_ = c.bottom;
        QImage image = blank(10, 10);
        const platform::PainterDC dc(image, platform::DeviceCaps::fromDpi(960, 960, c.dpi_x, c.dpi_y), {});
        const platform::Rect32 got = p.doc.GetMarginsInPixels(dc);
        // Millimetre sizes are whole, so the factor is a little off an inch.
        EXPECT_NEAR(got.left, c.want.left, 1 + c.want.left / 50) << c.what;
        EXPECT_NEAR(got.top, c.want.top, 1 + c.want.top / 50) << c.what;
        EXPECT_NEAR(got.right, c.want.right, 1 + c.want.right / 50) << c.what;
        EXPECT_NEAR(got.bottom, c.want.bottom, 1 + c.want.bottom / 50) << c.what;
    }
}

TEST(DocumentPageSizes, LegendMarginAndCursorBox)
{
    struct Case {
        int line_height, margin, box;
    } cases[] = {
        {15, 17, 17}, // 16.5 rounds away from zero
        {10, 11, 11},
        {0, 0, graph::TraceDrawContext{}.cursor_box_size}, // never drawn: the plot's own default
    };
    for (const Case& c : cases) {
        Page p;
        p.doc.legend_line_height_ = c.line_height;
        EXPECT_EQ(p.doc.GetLegendMarginX(), c.margin) << c.line_height;
        EXPECT_EQ(p.doc.CursorBoxSize(), c.box) << c.line_height;
    }
}

TEST(DocumentPageSizes, PaleColourOfTags)
{
    EXPECT_EQ(graph::PaleColor(0x000000), 0xBFBFBFu);
    EXPECT_EQ(graph::PaleColor(0xFFFFFF), 0xFEFEFEu);
    EXPECT_EQ(graph::PaleColor(0x0000FF), 0xBFBFFEu);
    EXPECT_EQ(graph::PaleColor(0x804020), 0xDFCFC7u);
}

TEST(DocumentPageSizes, InvalidatePlotAreaGrowsByTheLegendSizes)
{
    Page p;
    graph::CGraphPlot* plot = add_plot(p.doc, {ramp("v(a)", 1, 0xFF)});
    auto* other = new graph::CGraphPlot(&p.doc);
    p.doc.AppendPlot(other);
    for (graph::CGraphPlot* each : {plot, other}) {
        each->left = 100;
        each->bottom = 200;
        each->width = 300;
        each->height = 100;
    }
    p.doc.legend_line_height_ = 10; // margin 11
    p.doc.id_legend_rect_ = {5, 6, 7, 8};
    p.doc.InvalidatePlotArea(plot, false);
    ASSERT_EQ(p.shell.invalidated.size(), 2u);
    EXPECT_EQ(p.shell.invalidated[0], (platform::Rect32{89, 90, 411, 210}));
    EXPECT_EQ(p.shell.invalidated[1], (platform::Rect32{5, 6, 7, 8}));
    EXPECT_EQ(p.shell.scaling_reloads, 1);

    p.shell.invalidated.clear();
    p.doc.InvalidatePlotArea(other, true);
    ASSERT_EQ(p.shell.invalidated.size(), 2u);
    EXPECT_EQ(p.shell.invalidated[0], (platform::Rect32{0, 90, 411, 220}));
    EXPECT_EQ(p.shell.scaling_reloads, 1) << "only the current plot reloads the Scaling dialog";
}

// ---------------------------------------------------------------------------
// What the document tells its plots and labels

TEST(DocumentDrawAnswers, ServedAndInPlaceStates)
{
    struct Case {
        const char* what;
        bool embedded, served_from_file, in_place, show_tags, show_names;
        bool names_shown, names_boxed, tags_shown, embedded_context;
    } cases[] = {
        {"own window", false, false, false, false, false, true, true, true, false},
        {"embedded, flags off", true, false, false, false, false, false, false, false, true},
        {"embedded, flags on", true, false, false, true, true, true, false, true, true},
        {"embedded, in place", true, false, true, false, false, false, true, false, true},
        {"served from a file", false, true, false, true, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        Page p;
        graph::CGraphPlot* plot = add_plot(p.doc, {ramp("v(a)", 1, 0xFF)});
        p.doc.embedded_ = c.embedded;
        p.doc.served_from_file_ = c.served_from_file;
        p.doc.show_id_tags_ = c.show_tags;
        p.doc.show_plot_names_ = c.show_names;
        p.shell.in_place_active = c.in_place;
        EXPECT_EQ(p.doc.ShowsPlotNames(), c.names_shown) << c.what;
        EXPECT_EQ(p.doc.BoxesCurrentPlotName(), c.names_boxed) << c.what;
        EXPECT_EQ(p.doc.IsEmbeddedView(), c.embedded_context) << c.what;
        EXPECT_EQ(p.doc.IsInPlaceActive(), c.in_place) << c.what;
        const graph::TraceDrawContext context = p.doc.GetTraceDrawContext(plot);
        EXPECT_EQ(context.show_tags, c.tags_shown) << c.what;
        EXPECT_EQ(context.embedded, c.embedded_context) << c.what;
        EXPECT_EQ(context.in_place_active, c.in_place) << c.what;
        EXPECT_TRUE(context.current_plot) << c.what;
    }
}

TEST(DocumentDrawAnswers, LabelPreferences)
{
    Page p;
    PreferenceValues& v = p.program.Preferences().Edit();
    v.label_font.height = -17;
    v.label_font_color = 0x123456;
    v.border_color = 0x654321;
    EXPECT_EQ(p.doc.DefaultLabelFont().height, -17);
    EXPECT_EQ(p.doc.LabelFontColour(), 0x123456u);
    EXPECT_EQ(p.doc.LabelBorderColour(), 0x654321u);
}

// ---------------------------------------------------------------------------
// The ID legend

TEST(DocumentIdLegend, WhenItIsShown)
{
    struct Case {
        const char* what;
        bool served, hide_ids, show_tags, tags_and_legend, shown;
    } cases[] = {
        {"own window", false, false, false, false, true},
        {"own window, HideIDs", false, true, true, true, false},
        {"served, both flags", true, true, true, true, true},
        {"served, tags only", true, false, true, false, false},
        {"served, legend flag only", true, false, false, true, false},
    };
    for (const Case& c : cases) {
        Page p;
        add_plot(p.doc, {ramp("v(a)", 1, 0xFF)});
        p.doc.served_from_file_ = c.served;
        p.program.Preferences().Edit().hide_ids = c.hide_ids;
        p.doc.show_id_tags_ = c.show_tags;
        p.doc.show_tags_and_legend_ = c.tags_and_legend;
        EXPECT_EQ(p.doc.ShowsIdLegend(), c.shown) << c.what;
        QImage image = blank(400, 300);
        p.draw(image);
        EXPECT_EQ(p.doc.legend_rects_.size(), c.shown ? 1u : 0u) << c.what;
        EXPECT_EQ(p.doc.id_legend_rect_.right > p.doc.id_legend_rect_.left, c.shown) << c.what;
    }
}

TEST(DocumentIdLegend, RowsWrapAtTheRightLimit)
{
    Page p;
    add_plot(p.doc, {ramp("v(first)", 1, 0xFF), ramp("v(second)", 1, 0xFF00), ramp("v(third)", 1, 0xFF0000)});
    p.doc.legend_line_height_ = 14;
    QImage image = blank(600, 200);
    platform::PainterDC dc(image);
    dc.selectFont(p.doc.legend_font_);
    const int w = dc.getTextExtent("0").cx, h = dc.getTextExtent("0").cy;
    const int entry = p.doc.GetLegendMarginX() + dc.getTextExtent("v(first)").cx + 4 * w;

    struct Case {
        const char* what;
        int right_limit, rows;
    } cases[] = {
        {"ample room", 590, 1},
        {"room for one entry a row", 10 + entry + 1, 3},
        {"narrower than any entry: one a row, none empty", 11, 3},
    };
    for (const Case& c : cases) {
        int rows = 0;
        EXPECT_EQ(p.doc.DrawIdTags(dc, 10, c.right_limit, &rows), c.rows * h) << c.what;
        EXPECT_EQ(rows, c.rows) << c.what;
        const int last_y = p.doc.DrawIdLegend(dc, 10, 20, c.right_limit);
        EXPECT_EQ(last_y, 20 + (c.rows - 1) * h) << c.what;
        ASSERT_EQ(p.doc.legend_rects_.size(), 3u) << c.what;
        EXPECT_EQ(p.doc.legend_traces_[0]->GetVectorName(1), "v(first)") << c.what;
        EXPECT_EQ(p.doc.legend_rects_[0].left, 8) << c.what;
        EXPECT_EQ(p.doc.legend_rects_[0].top, 18) << c.what;
        EXPECT_EQ(p.doc.legend_rects_.back().top, last_y - 2) << c.what;
    }
}

TEST(DocumentIdLegend, PlaceOnThePage)
{
    struct Case {
        const char* what;
        int traces;
        bool bottom_ids;
        bool wraps;
    } cases[] = {
        {"one row above, from the plot's left", 2, false, false},
        {"one row below the plots", 2, true, false},
        {"rows from the page's left edge", 7, false, true},
        {"rows below, from the page's left edge", 7, true, true},
    };
    for (const Case& c : cases) {
        Page p;
        p.program.Preferences().Edit().bottom_ids = c.bottom_ids;
        std::vector<Wave> waves;
        for (int i = 0; i < c.traces; ++i)
            waves.push_back(ramp("v(node_number_" + std::to_string(i) + ")", 1, 0xFF));
        add_plot(p.doc, waves);
        QImage image = blank(420, 400);
        p.draw(image);
        const graph::CGraphPlot* plot = p.doc.Plots().front();
        ASSERT_EQ(p.doc.legend_rects_.size(), static_cast<std::size_t>(c.traces)) << c.what;
        const int first_left = p.doc.legend_rects_.front().left + 2;
        EXPECT_EQ(first_left, c.wraps ? p.doc.legend_line_height_ / 2 : plot->left) << c.what;
        EXPECT_EQ(p.doc.legend_rects_.back().top > p.doc.legend_rects_.front().top, c.wraps) << c.what;
        if (c.bottom_ids)
            EXPECT_GT(p.doc.id_legend_rect_.top, plot->bottom) << c.what;
        else
            EXPECT_LT(p.doc.id_legend_rect_.bottom, plot->bottom - plot->height) << c.what;
        EXPECT_LE(p.doc.id_legend_rect_.bottom, image.height()) << c.what;
    }
}

TEST(DocumentIdLegend, NothingWithoutACurrentPlotAndOneEntryPerWaveNumber)
{
    Page p;
    graph::CGraphPlot* top = add_plot(p.doc, {ramp("v(a)", 1, 0xFF)});
    add_plot(p.doc, {ramp("v(b)", 1, 0xFF00)});
    // The second plot shows a trace with the first one's number: the later wins.
    graph::CGraphTrace* twin = top->GetCurrentTrace();
    graph::CGraphPlot* bottom = p.doc.Plots().back();
    bottom->GetCurrentTrace()->SetWaveNumber(twin->GetWaveNumber());
    QImage image = blank(400, 100);
    platform::PainterDC dc(image);
    EXPECT_GT(p.doc.DrawIdLegend(dc, 0, 10, 400), 0);
    ASSERT_EQ(p.doc.legend_traces_.size(), 1u);
    EXPECT_EQ(p.doc.legend_traces_[0], bottom->GetCurrentTrace());

    p.doc.SetCurrentPlot(nullptr);
    EXPECT_EQ(p.doc.DrawIdLegend(dc, 0, 10, 400), 0);
    EXPECT_TRUE(p.doc.legend_rects_.empty());
    EXPECT_EQ(p.doc.id_legend_rect_, platform::Rect32{});
}

// ---------------------------------------------------------------------------
// The page

TEST(DocumentPage, LabelsNeedPlotsWithTracesOrNoPlotAtAll)
{
    struct Case {
        const char* what;
        int plots; // 0 none, 1 a plot without traces
        bool label_drawn;
    } cases[] = {
        {"no plot", 0, true},
        {"only empty plots", 1, false},
    };
    for (const Case& c : cases) {
        Page p;
        if (c.plots)
            p.doc.AppendPlot(new graph::CGraphPlot(&p.doc));
        graph::CTextLabel* label = p.doc.add_label(5000, 5000, "note");
        QImage image = blank(300, 200);
        p.draw(image);
        EXPECT_EQ(label->box_size.cx > 0, c.label_drawn) << c.what;
    }
}

TEST(DocumentPage, MarginsShrinkThePage)
{
    Page p;
    add_plot(p.doc, {ramp("v(a)", 1, 0xFF)});
    QImage image = blank(400, 300);
    p.draw(image);
    EXPECT_EQ(p.doc.page_rect_, (platform::Rect32{0, 0, 400, 300}));
    const int plot_left = p.doc.Plots().front()->left;

    p.doc.margin_left_ = 5;
    p.doc.margin_top_ = 2;
    p.draw(image);
    const platform::Rect32 page = p.doc.page_rect_;
    EXPECT_NEAR(page.left, 48, 2);
    EXPECT_NEAR(page.top, 19, 2);
    EXPECT_EQ(page.right, 400);
    EXPECT_EQ(page.bottom, 300);
    EXPECT_EQ(p.doc.Plots().front()->left, plot_left + page.left);
}

TEST(DocumentPage, LinkedXAxesLabelOnlyTheLastPlot)
{
    for (bool linked : {true, false}) {
        Page p;
        add_plot(p.doc, {sine("v(a)", 2, 0xFF)});
        add_plot(p.doc, {sine("v(b)", 3, 0xFF0000)});
        p.doc.link_x_axes_ = linked;
        QImage image = blank(480, 360);
        p.draw(image);
        const graph::CGraphPlot* upper = p.doc.Plots().front();
        const graph::CGraphPlot* lower = p.doc.Plots().back();
        EXPECT_LT(upper->bottom, lower->bottom - lower->height) << linked;
        EXPECT_EQ(upper->left, lower->left) << linked;
        // The upper plot's x tick labels make the unlinked gap between the plots wider.
        const int between = lower->bottom - lower->height - upper->bottom;
        const int h = p.doc.legend_line_height_;
        if (linked)
            EXPECT_LT(between, 2 * h) << "linked";
        else
            EXPECT_GT(between, 2 * h) << "unlinked";
    }
}

TEST(DocumentPage, ServedDocumentsUseTheDefaultFont)
{
    int heights[2] = {};
    for (bool served : {false, true}) {
        Page p;
        add_plot(p.doc, {ramp("v(a)", 1, 0xFF)});
        p.doc.legend_font_.height = -30;
        p.doc.embedded_ = served;
        QImage image = blank(800, 600);
        p.draw(image);
        heights[served] = p.doc.legend_line_height_;
    }
    EXPECT_GT(heights[0], heights[1] + 10);
}

TEST(DocumentPage, CrowdedPagesShrinkTheFontOnlyWithAutoScale)
{
    int heights[2] = {};
    for (int auto_scale : {0, 1}) {
        Page p;
        add_plot(p.doc, {ramp("v(a)", 1, 0xFF)});
        add_plot(p.doc, {ramp("v(b)", 1, 0xFF00)});
        p.doc.legend_font_.height = -24;
        p.doc.auto_scale_ = auto_scale;
        QImage image = blank(400, 200);
        p.draw(image);
        heights[auto_scale] = p.doc.legend_line_height_;
    }
    EXPECT_LT(heights[1], heights[0]);
    EXPECT_GE(heights[1], 10) << "the font stops at the smallest height of the screen";
}

TEST(DocumentPage, PrintingScalesTheFontAndRestoresScreenMetrics)
{
    Page p;
    add_plot(p.doc, {ramp("v(a)", 1, 0xFF)});
    QImage image = blank(400, 300);
    p.draw(image);
    const int screen_height = p.doc.legend_line_height_;
    const double screen_ratio = p.program.device_metrics.ratio;

    QImage paper = blank(1240, 1754);
    platform::PainterDC printer(paper, platform::DeviceCaps::fromDpi(1240, 1754, 150, 150, platform::DT_RASPRINTER),
                                {.printing = true});
    p.doc.Draw(printer, {0, 0, 1240, 1754}, true);
    // 1.2 times the screen height, scaled from 96 to 150 dots per inch.
    EXPECT_NEAR(p.doc.legend_line_height_, screen_height * 1.2 * 150 / 96, 4);
    EXPECT_EQ(p.program.device_metrics.ratio, screen_ratio);
}

TEST(DocumentPage, InPlaceDrawingTellsTheEmbeddedItemItsSize)
{
    Page p;
    p.doc.embedded_ = true;
    QImage image = blank(378, 189);
    p.draw(image);
    EXPECT_TRUE(p.shell.embedded_extents.empty());
    p.shell.in_place_active = true;
    p.draw(image);
    ASSERT_EQ(p.shell.embedded_extents.size(), 1u);
    EXPECT_NEAR(p.shell.embedded_extents[0].cx, 10000, 30);
    EXPECT_NEAR(p.shell.embedded_extents[0].cy, 5000, 30);
}

// ---------------------------------------------------------------------------
// Labels anchored for printing

TEST(DocumentLabelAnchors, ScreenPositionsComeBackOnPrint)
{
    Page p;
    add_plot(p.doc, {sine("v(a)", 2, 0xFF)});
    add_plot(p.doc, {sine("v(b)", 3, 0xFF0000)});
    struct Case {
        const char* what;
        int x, y, band;
    } cases[] = {
        {"above the top plot", 5000, 100, 3},    {"in the top plot", 5000, 3000, 2},
        {"between the plots", 5000, 5150, 1},    {"in the lower plot", 5000, 8000, 2},
        {"below the lower plot", 5000, 9850, 1},
    };
    std::vector<graph::CTextLabel*> labels;
    for (const Case& c : cases)
        labels.push_back(p.doc.add_label(c.x, c.y, c.what));
    QImage image = blank(480, 400);
    p.draw(image);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const graph::CTextLabel& label = *labels[i];
        EXPECT_EQ(label.print_band, cases[i].band) << cases[i].what;
        const std::optional<platform::Point32> printed = p.doc.LabelPrintPoint(label);
        ASSERT_TRUE(printed.has_value());
        // Positions in 1/10000 of a band lose less than a pixel here.
        EXPECT_NEAR(printed->x, label.box_origin.x, 1) << cases[i].what;
        EXPECT_NEAR(printed->y, label.box_origin.y, 1) << cases[i].what;
    }
}

TEST(DocumentLabelAnchors, ZeroHeightBandDoesNotDivide)
{
    Page p;
    add_plot(p.doc, {ramp("v(a)", 1, 0xFF)});
    graph::CTextLabel* label = p.doc.add_label(5000, 5000, "note");
    // A view squeezed to no height: no plot fits, and every band of the page
    // around the plot's empty rectangle has no height.
    QImage image = blank(300, 40);
    const platform::Rect32 flat{0, 0, 300, 0};
    p.draw(image, &flat);
    EXPECT_EQ(p.doc.Plots().front()->height, 0);
    EXPECT_EQ(label->print_plot, p.doc.Plots().front());
    EXPECT_EQ(label->print_position.y, 0);
    const std::optional<platform::Point32> printed = p.doc.LabelPrintPoint(*label);
    ASSERT_TRUE(printed.has_value());
    EXPECT_EQ(printed->y, 0);
}

// ---------------------------------------------------------------------------
// Offscreen pages against stored ones

struct GoldenPage {
    const char* name;
    bool bottom_ids;
    int margin;
};

QImage render(const GoldenPage& g)
{
    Page p;
    p.program.Preferences().Edit().bottom_ids = g.bottom_ids;
    add_plot(p.doc, {sine("v(in)", 2, 0x0000C0), ramp("v(ramp)", 1, 0x008000)});
    add_plot(p.doc, {sine("v(out)", 3, 0xC00000)});
    p.doc.margin_left_ = p.doc.margin_right_ = p.doc.margin_top_ = p.doc.margin_bottom_ = g.margin;
    p.doc.add_label(7000, 1800, "peak");
    p.doc.add_label(3000, 5200, "between");
    QImage image = blank(520, 420);
    p.draw(image);
    return image;
}

TEST(DocumentGolden, StackedPlotsWithIdLegend)
{
    const GoldenPage pages[] = {
        {"page_legend_top", false, 0},
        {"page_legend_bottom", true, 0},
        {"page_margins", false, 3},
    };
    for (const GoldenPage& g : pages)
        graph_test::expect_golden(render(g), g.name, 12);
}

// ---------------------------------------------------------------------------
// A page from a simulation's raw file

// A hive of its own, so that the new document's preferences touch nothing real.
class RawFilePage : public ::testing::Test {
protected:
    testsupport::TemporaryHive hive_;
};

constexpr double kTau = 1e-3; // 1 k times 1 u

std::string rc_step_deck()
{
    return "rc step response\n"
           "v1 in 0 pulse(0 1 0 1n 1n 10m 20m)\n"
           "r1 in out 1k\n"
           "c1 out 0 1u\n"
           ".tran 10u 5m\n"
           ".control\n"
           "set filetype=ascii\n"
           "run\n"
           "write doc_rc.raw v(out)\n"
           "let vend = v(out)[length(time) - 1]\n"
           "print vend\n"
           "quit\n"
           ".endc\n"
           ".end\n";
}

// Whether a pixel within two of (x, y) has the colour.
bool colour_near(const QImage& image, int x, int y, QRgb colour)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < image.width() && py < image.height() && image.pixel(px, py) == colour)
                return true;
        }
    return false;
}

TEST_F(RawFilePage, TracePassesThroughTheStepResponse)
{
    const std::map<std::string, double> printed = partstest::RunNgspice("doc_rc", rc_step_deck());
    ASSERT_TRUE(printed.count("vend"));
    EXPECT_NEAR(printed.at("vend"), 1 - std::exp(-5.0), 1e-3);

    Page p;
    ASSERT_TRUE(p.doc.OnNewDocument());
    graph::CGraphPlot* plot = nullptr;
    {
        script::ActiveScriptContext own(p.doc.Bridge()->Context());
        ASSERT_TRUE(script::load_raw_file(::testing::TempDir() + "doc_rc.raw"));
        script::ScriptVector* time = script::vec_get("time");
        script::ScriptVector* out = script::vec_get("v(out)");
        ASSERT_NE(time, nullptr);
        ASSERT_NE(out, nullptr);
        plot = new graph::CGraphPlot(&p.doc);
        p.doc.AppendPlot(plot);
        auto* trace = new graph::CGraphTrace("time", time, "v(out)", out, p.doc.NextWaveNumber());
        graph::TraceStyle style = trace->Style();
        style.colour = 0x0000FF;
        trace->SetStyle(style);
        plot->ShareTraceVectors(trace);
        plot->AppendTrace(trace);
        trace->SetLimits(0, 0, 5e-3);
        trace->SetLimits(1, 0, 1);
        plot->RebuildTraceMaps();
        p.doc.SetCurrentPlot(plot);
    }
    QImage image = blank(640, 400);
    p.draw(image);
    ASSERT_GT(plot->width, 100);
    ASSERT_GT(plot->height, 100);
    const graph::CGraphTrace* trace = plot->GetCurrentTrace();
    const QRgb red = qRgb(255, 0, 0);
    for (double t : {0.2e-3, 0.5e-3, 1e-3, 1.5e-3, 2e-3, 3e-3, 4.5e-3}) {
        const double v = 1 - std::exp(-t / kTau);
        const int x = plot->ValueToPixel(0, t, trace, false);
        const int y = plot->ValueToPixel(1, v, trace, false);
        EXPECT_TRUE(colour_near(image, x, y, red)) << "t = " << t << " v = " << v << " at " << x << "," << y;
    }
    // A point off the curve finds no trace there.
    EXPECT_FALSE(
        colour_near(image, plot->ValueToPixel(0, 1e-3, trace, false), plot->ValueToPixel(1, 0.2, trace, false), red));
    image.save(QString::fromStdString(::testing::TempDir() + "doc_rc.png"));
}

} // namespace
} // namespace graphdoc
