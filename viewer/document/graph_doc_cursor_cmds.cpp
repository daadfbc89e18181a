// The Calculator > Cursors menu: showing the default and the other cursors,
// the cursor bar's moves as menu commands, and copying the bar's values into
// its accumulator. The bar's own rules (moves, typed positions) belong to the
// bar; the menu reaches them through the shell so that there is one of each.
#include "viewer/document/graph_doc.h"

#include <algorithm>

namespace graphdoc {

namespace {

// The show-default command is also the first id of the menu's range, so the range test in
// OnCursorMenuCommand lets it through.
constexpr int kShowDefault = 32839, kShowNonDefault = 32840, kResetCursors = 32842;
constexpr int kFirstCursorCommand = 32839, kLastCursorCommand = 32855;

// The field is the bar control whose text is read. The axis picks the units: 0 for the Horz
// entries, 1 for the Vert ones.
struct GetCommand {
    int id;
    int field;
    int axis;
    const char* description;
};

constexpr GetCommand kGetCommands[] = {
    {32843, 1178, 0, "Left Horz Cursor"},  {32844, 1179, 0, "Right Horz Cursor"}, {32845, 1180, 1, "Left Vert Cursor"},
    {32846, 1181, 1, "Right Vert Cursor"}, {32847, 1182, 0, "R-L Horz Cursor"},   {32848, 1183, 1, "R-L Vert Cursor"},
};

// Menu moves and the bar buttons they repeat.
constexpr std::pair<int, int> kMoveCommands[] = {
    {32850, 1174}, {32851, 1175}, {32852, 1170}, {32853, 1171}, {32854, 1172}, {32855, 1173},
};

const GetCommand* find_get(int id)
{
    for (const GetCommand& c : kGetCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Zero means the id is no move; OnCursorMenuCommand uses the result directly as its condition.
int bar_button_for(int id)
{
    for (const auto& [menu, button] : kMoveCommands)
        if (menu == id)
            return button;
    return 0;
}

// One past the highest cursor number, not the number of entries: cursors 0 and 3 give 4, so loops
// up to it also visit the unset 1 and 2. The map's key order makes the last entry the highest.
int set_cursor_count(const graph::CGraphPlot& plot)
{
    const auto& cursors = plot.Cursors();
    return cursors.empty() ? 0 : std::max(0, cursors.rbegin()->first + 1);
}

} // namespace

// While the bar is visible, its own flags decide for the two cursors it holds, ahead of the menu's
// group flags. With FirstCursor at 2, cursor 2 follows FirstCursorShown even if the non-default
// group is hidden. If both bar cursors have the same number, the first one's flag wins.
bool CTrovaDoc::IsCursorShown(int number) const
{
    if (program_.cursor_bar_visible && number == program_.FirstCursor)
        return program_.FirstCursorShown;
    if (program_.cursor_bar_visible && number == program_.SecondCursor)
        return program_.SecondCursorShown;
    return number <= 1 ? program_.default_cursors_shown : program_.non_default_cursors_shown;
}

void CTrovaDoc::InvalidateCursorInPlots(int number)
{
    for (graph::CGraphPlot* plot : plots_)
        plot->InvalidateCursor(number);
}

void CTrovaDoc::InvalidateDefaultCursors()
{
    InvalidateCursorInPlots(0);
    InvalidateCursorInPlots(1);
}

void CTrovaDoc::InvalidateNonDefaultCursors()
{
    for (graph::CGraphPlot* plot : plots_)
        for (int n = 2; n < set_cursor_count(*plot); ++n)
            plot->InvalidateCursor(n);
}

void CTrovaDoc::RefreshAllTraces()
{
    for (graph::CGraphPlot* plot : plots_)
        for (int n = 0; n < set_cursor_count(*plot); ++n)
            plot->RefreshCursor(n);
}

// Id 32845 joins the text of field 1180, the current trace's units on axis 1 and "Left Vert
// Cursor". Without a current trace the units are empty, but both spaces stay.
std::string CTrovaDoc::CursorGetText(int id) const
{
    const GetCommand* c = find_get(id);
    if (!c || !current_plot_)
        return {};
    const graph::CGraphTrace* trace = current_plot_->GetCurrentTrace();
    const std::string units = trace ? trace->GetUnitsText(c->axis, false) : std::string();
    return Shell().CursorBarField(*this, c->field) + " " + units + " " + c->description;
}

void CTrovaDoc::OnCursorMenuCommand(int id)
{
    if (!current_plot_ || id < kFirstCursorCommand || id > kLastCursorCommand)
        return;
    // The two show commands only flip a flag and invalidate, so they return before the bar update
    // below.
    if (id == kShowDefault) {
        program_.default_cursors_shown = !program_.default_cursors_shown;
        InvalidateDefaultCursors();
        return;
    }
    if (id == kShowNonDefault) {
        program_.non_default_cursors_shown = !program_.non_default_cursors_shown;
        InvalidateNonDefaultCursors();
        return;
    }
    if (find_get(id)) {
        const std::string text = CursorGetText(id);
        if (Shell().HasUserInterface())
            Shell().SetAccumulatorFromCommand(text);
        // The status pane gets the text even without a user interface; the accumulator does not.
        Shell().SetStatusPaneText(text);
        return;
    }
    if (id == kResetCursors) {
        Shell().CursorBarCommand(*this, 1168);
        Shell().CursorBarCommand(*this, 1169);
    } else if (const int button = bar_button_for(id)) {
        Shell().CursorBarCommand(*this, button);
    } else {
        // Ids 32841 and 32849 lie in the range but in no table, and end here without a bar update.
        return;
    }
    UpdateCursorBar();
    if (digital_viewer_open_)
        Shell().DigitalCursorMoved(*this);
}

CTrovaDoc::CommandState CTrovaDoc::OnUpdateCursorMenu(int id) const
{
    const bool enabled = current_plot_ && current_plot_->HasMonotonicX() && id >= kFirstCursorCommand &&
                         id <= kLastCursorCommand && id != 32841 && id != 32849;
    // The check mark does not depend on enabled, so a greyed entry still shows its state.
    const bool checked = (id == kShowDefault && program_.default_cursors_shown) ||
                         (id == kShowNonDefault && program_.non_default_cursors_shown);
    return {enabled, checked};
}

} // namespace graphdoc
