/*
 * Holds the choices of a grid dialog, draws its sample as a list of lines, and writes the result
 * to plots and preferences. The constructor takes colours and style from the current plot, or from
 * the preferences when there is none. Each change of the show flags runs through UpdateControls,
 * which keeps the combination valid. Choice then gathers the values that ApplyGridChoice spreads
 * over the chosen targets.
 */
#include "viewer/dialogs/grid_model.h"

#include "common/eng_number.h"
#include "viewer/document/graph_doc.h"

namespace viewerdlg {

int GridStyleCode(bool major, bool minor, bool ticks)
{
    // Minor lines count only with major lines and go before ticks. The codes are 0 nothing, 1
    // major with ticks, 2 major with minor, 3 ticks alone and 4 major alone; the constructor
    // decodes the same numbers.
    if (major)
        return minor ? 2 : ticks ? 1 : 4;
    return ticks ? 3 : 0;
}

GridModel::GridModel(const graphdoc::CTrovaDoc& document, const graphdoc::GridTargets& targets,
                     std::uint32_t window_colour)
    : window_colour_(window_colour), targets_(targets)
{
    std::uint32_t background = window_colour;
    if (!document.GetBackgroundColor(background))
        background = window_colour;
    // The slots of colours_ are 0 background, 1 border, 2 major and 3 minor.
    colours_[0] = background;
    const graph::CGraphPlot* plot = document.CurrentPlot();
    has_plot_ = plot != nullptr;
    int style = 0;
    if (plot) {
        colours_[1] = plot->border_colour;
        colours_[2] = plot->major_colour;
        colours_[3] = plot->minor_colour;
        style = plot->grid_style;
        // The setters run even though the flag is already on, because they also switch on the
        // narrower targets it includes.
        if (targets_.all_documents)
            SetAllDocuments(true);
        else if (targets_.this_document)
            SetActiveDocument(true);
    } else {
        const graphdoc::PreferenceValues& p = document.Preferences().Values();
        colours_[1] = p.border_color;
        colours_[2] = p.major_color;
        colours_[3] = p.minor_color;
        style = p.grid_style;
    }
    major_ = style == 1 || style == 2 || style == 4;
    minor_ = style == 2;
    ticks_ = style == 1 || style == 3;
    UpdateControls();
}

// Minor lines need major lines and exclude tick marks; whichever was set
// last of the two stays.
void GridModel::UpdateControls()
{
    if (!major_)
        minor_ = false;
    minor_enabled_ = major_;
    // With both flags set, minor lines win: ticks_ is cleared here before the test below can drop
    // minor_.
    if (minor_) {
        ticks_ = false;
        ticks_enabled_ = false;
    } else {
        ticks_enabled_ = true;
    }
    if (ticks_) {
        minor_ = false;
        minor_enabled_ = false;
    }
}

void GridModel::SetShow(bool major, bool minor, bool ticks)
{
    major_ = major;
    minor_ = minor;
    ticks_ = ticks;
    UpdateControls();
}

void GridModel::SetAllDocuments(bool on)
{
    targets_.all_documents = on;
    // A wider target includes the narrower ones, but switching it off leaves those as they are.
    if (on) {
        targets_.this_document = true;
        targets_.current_plot = true;
    }
}

void GridModel::SetActiveDocument(bool on)
{
    targets_.this_document = on;
    if (on)
        targets_.current_plot = true;
}

namespace {

// The pixel of tenth i across a span that starts at origin.
int tenth(int origin, int span, int i)
{
    // Dividing by 10.0 keeps the fraction until the rounding: origin 10, span 200 and i = 1 give
    // 10 - 1 + 20 = 29.
    return static_cast<int>(RoundToInt(origin - 1 + i * span / 10.0));
}

} // namespace

std::vector<SampleLine> GridModel::SampleLines(const platform::Rect32& r) const
{
    std::vector<SampleLine> lines;
    const int width = r.width(), height = r.height();
    if (minor_)
        for (int i = 1; i <= 9; ++i) {
            // The middle belongs to the major line, which is present whenever minor lines are.
            // Minor lines enter the list before it.
            if (i == 5)
                continue;
            const int x = tenth(r.left, width, i), y = tenth(r.top, height, i);
            lines.push_back({x, r.bottom, x, r.top, 1, colours_[3]});
            lines.push_back({r.left, y, r.right, y, 1, colours_[3]});
        }
    if (major_) {
        const int x = r.left + width / 2, y = r.top + height / 2;
        lines.push_back({x, r.top, x, r.bottom, 2, colours_[2]});
        lines.push_back({r.left, y, r.right, y, 2, colours_[2]});
    }
    if (!ticks_)
        return lines;
    // Ticks on both axes take their length from the height. At height 150, a is 10: with major
    // lines a tick is 20 long and straddles the centre line, without them it is 10 long and starts
    // at the bottom or left edge, the middle one being 20.
    const int a = height / 15;
    const int length = major_ ? 2 * a : a;
    const std::uint32_t colour = major_ ? colours_[2] : colours_[1];
    const int y0 = major_ ? (r.top + height / 2) + a - 1 : r.bottom - 2;
    const int x0 = major_ ? (r.left + width / 2) - a : r.left;
    for (int i = 1; i <= 9; ++i) {
        if (i == 5 && major_)
            continue;
        const int len = i == 5 ? 2 * a : length;
        const int x = tenth(r.left, width, i), y = tenth(r.top, height, i);
        lines.push_back({x, y0, x, y0 - len, 1, colour});
        lines.push_back({x0, y, x0 + len, y, 1, colour});
    }
    return lines;
}

graphdoc::GridChoice GridModel::Choice() const
{
    graphdoc::GridChoice c;
    c.grid = {colours_[1], colours_[2], colours_[3], GetGridStyle()};
    c.background = colours_[0];
    // A background equal to the window colour counts as no colour of its own.
    c.coloured = colours_[0] != window_colour_;
    return c;
}

namespace {

void set_grid(graph::CGraphPlot& plot, const graph::GridPreferences& grid)
{
    plot.border_colour = grid.border_colour;
    plot.major_colour = grid.major_colour;
    plot.minor_colour = grid.minor_colour;
    plot.grid_style = grid.grid_style;
}

} // namespace

void ApplyGridChoice(graphdoc::ViewerProgram& program, graphdoc::CTrovaDoc& active,
                     const graphdoc::GridTargets& targets, const graphdoc::GridChoice& choice)
{
    program.Preferences().ApplyGridChoice(targets, choice);
    std::vector<graphdoc::CTrovaDoc*> whole;
    if (targets.all_documents)
        whole = program.Documents();
    else if (targets.this_document)
        whole = {&active};
    // Whole documents get the grid on every plot and the background as well. The refresh comes
    // last so that it sees the new values.
    for (graphdoc::CTrovaDoc* doc : whole) {
        doc->own_background_ = choice.coloured ? 1 : 0;
        doc->background_colour_ = choice.background;
        for (graph::CGraphPlot* plot : doc->Plots())
            set_grid(*plot, choice.grid);
        doc->SetModifiedFlag();
        doc->RefreshViewsAndScaling();
    }
    // Reached only when no whole document was changed; the active document's background then stays
    // as it is.
    if (whole.empty() && targets.current_plot && active.CurrentPlot()) {
        set_grid(*active.CurrentPlot(), choice.grid);
        active.SetModifiedFlag();
        active.RefreshViewsAndScaling();
    }
}

} // namespace viewerdlg
