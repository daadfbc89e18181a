/*
 * Works out the texts the cursor bar shows and carries out its buttons and typed positions for the
 * pair of cursor numbers held in the program object. That pair and its two shown flags are shared
 * state: ApplySelection replaces them, Command can change a flag, and the field methods read them
 * back. Cursor positions live in the document's current plot, which is looked up afresh on each
 * call, so nothing is cached here. A coordinate equal to DBL_MAX means there is no value and ends
 * up as empty text.
 */
#include "viewer/dialogs/cursor_bar.h"

#include "common/eng_number.h"
#include "viewer/document/graph_doc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace viewerdlg {

std::string CursorBarPrompt(int id)
{
    static constexpr std::pair<int, const char*> kPrompts[] = {
        {kBarAccumulator, "Accumulator: Enter the X or Y value for positioning the cursor.\nAccumulator"},
        {kBarHelp, "Get help for using this cursor control bar.\nCursor Help"},
        {kBarSelect, "Select the two cursors to be controled.\nSelect Cursors"},
        {kBarLowNumber, "ID of the low-numbered cursor."},
        {kBarHighNumber, "ID of the high-numbered cursor."},
        {kBarToggleLow, "Toggle the low-numbered cursor on or off.\nToggle Cursor 0"},
        {kBarToggleHigh, "Toggle the high-numbered cursor on or off.\nToggle Cursor 1"},
        {kBarToXLow, "Move the low-numbered cursor to the X-axis value in the accumulator.\nCursor 0 to X"},
        {kBarToXHigh, "Move the high-numbered cursor to the X-axis value in the accumulator.\nCursor 1 to X"},
        {kBarLeftLow, "Move the low-numbered cursor left to the Y-axis value in the accumulator.\nCursor 0 <- to a(y)"},
        {kBarLeftHigh,
         "Move the high-numbered cursor left to the Y-axis value in the accumulator.\nCursor 1 <- to a(y)"},
        {kBarRightLow,
         "Move the low-numbered cursor right to the Y-axis value in the accumulator.\nCursor 0 -> to a(y)"},
        {kBarRightHigh,
         "Move the high-numbered cursor right to the Y-axis value in the accumulator.\nCursor 1 -> to a(y)"},
        {kBarHomeLow, "Move the low-numbered cursor to the left edge of the graph.\nHome Cursor 0"},
        {kBarHomeHigh, "Move the high-numbered cursor to the right edge of the graph.\nHome Cursor 1"},
        {kBarXLow, "The X-axis position of the low-numbered cursor.\nCursor 0  X"},
        {kBarXHigh, "The X-axis value at the high-numbered cursor.\nCursor 1 X"},
        {kBarYLow, "The Y-axis value of the trace at the low-numbered cursor.\nCursor 0 y(x)"},
        {kBarYHigh, "The Y-axis value of the trace at the high-numbered cursor.\nCursor 1 y(x)"},
        {kBarDeltaX, "The difference between the X-axis values of the two cursors.\nX Difference"},
        {kBarDeltaY, "The difference between the Y-axis values of the trace(s) at the two cursors.\nY Difference"},
    };
    for (const auto& [control, prompt] : kPrompts)
        if (control == id)
            return prompt;
    return {};
}

namespace {

// The accumulator's value: a text that is not empty and reads as a number
// (up to its first blank, so that a value with units and a description
// still gives the value).
bool read_number(const std::string& text, double& value)
{
    // Without a blank, find returns npos and substr takes the whole text. "2.5 V" gives "2.5"; a
    // text that starts with a blank gives an empty head and so counts as no number.
    const std::string head = text.substr(0, text.find(' '));
    return !head.empty() && ParseEngNumber(head.c_str(), value) == 1;
}

// Null when there is no current plot as well as when the plot has no current trace. A non-null
// result therefore also proves that CurrentPlot() is not null, which Fill relies on before it uses
// the plot.
graph::CGraphTrace* current_trace(const graphdoc::CTrovaDoc& document)
{
    const graph::CGraphPlot* plot = document.CurrentPlot();
    return plot ? plot->GetCurrentTrace() : nullptr;
}

// The ends the Home buttons move to, in data units.
std::pair<double, double> home_ends(const graph::CGraphPlot& plot)
{
    // The ends are where the visible range and the data range overlap: a view from 0 to 10 over
    // data from 2 to 8 gives 2 and 8.
    const double left = std::max(plot.GetXMin(), plot.GetDataMin(0, false));
    const double right = std::min(plot.GetXMax(), plot.GetDataMax(0, false));
    return {left, right};
}

} // namespace

std::string CursorBarLogic::Format(double value) const
{
    char buffer[kEngNumberBufferSize];
    // The formatter takes its digits relative to 6, so a preference of 6 gives 0, 3 is held at -2
    // and 20 is held at 12. The clamp also keeps the value within the int8_t it is cast to.
    const int extra = std::clamp(program_.Preferences().Values().calc_digits - 6, -2, 12);
    FormatEngNumber(static_cast<std::int8_t>(extra), buffer, value);
    return buffer;
}

CursorBarFields CursorBarLogic::Fill(const graphdoc::CTrovaDoc& document) const
{
    CursorBarFields f;
    const graph::CGraphPlot* plot = document.CurrentPlot();
    if (!current_trace(document))
        return f;
    const int low = program_.FirstCursor, high = program_.SecondCursor;
    const bool low_on = plot->IsCursorSet(low) && program_.FirstCursorShown;
    const bool high_on = plot->IsCursorSet(high) && program_.SecondCursorShown;
    // A cursor that is unset or hidden gets the same DBL_MAX marker as a missing value, so the
    // tests below need not tell these cases apart.
    const double xl = low_on ? plot->GetCursorX(low, false) : DBL_MAX;
    const double xh = high_on ? plot->GetCursorX(high, false) : DBL_MAX;
    const double yl = low_on ? plot->GetCursorY(low) : DBL_MAX;
    const double yh = high_on ? plot->GetCursorY(high) : DBL_MAX;
    if (xl != DBL_MAX) {
        f.x_low = Format(xl);
        f.y_low = yl == DBL_MAX ? "" : Format(yl);
    }
    if (xh != DBL_MAX) {
        f.x_high = Format(xh);
        f.y_high = yh == DBL_MAX ? "" : Format(yh);
    }
    if (xl != DBL_MAX && xh != DBL_MAX) {
        // Differences are high-numbered minus low-numbered: X positions 2 and 5 give 3, and 5 and
        // 2 give -3. The X difference is shown even when one of the Y values is missing.
        f.delta_x = Format(xh - xl);
        f.delta_y = yl == DBL_MAX || yh == DBL_MAX ? "" : Format(yh - yl);
    }
    return f;
}

CursorBarFields CursorBarLogic::FillForDrag(const graphdoc::CTrovaDoc& document, const CursorBarFields& shown, int n,
                                            double x, double y) const
{
    // Starting from the shown texts leaves the other cursor's fields untouched. The dragged
    // cursor's fields come from x and y, not from the plot, and a cursor outside the pair changes
    // nothing.
    CursorBarFields f = shown;
    const graph::CGraphPlot* plot = document.CurrentPlot();
    const bool is_low = n == program_.FirstCursor, is_high = n == program_.SecondCursor;
    if (!plot || (!is_low && !is_high))
        return f;
    const int other = is_low ? program_.SecondCursor : program_.FirstCursor;
    const bool other_on = plot->IsCursorSet(other) && (is_low ? program_.SecondCursorShown : program_.FirstCursorShown);
    (is_low ? f.x_low : f.x_high) = Format(x);
    (is_low ? f.y_low : f.y_high) = y == DBL_MAX ? "" : Format(y);
    if (!other_on)
        return f;
    const double ox = plot->GetCursorX(other, false), oy = plot->GetCursorY(other);
    // The sign must match Fill, whichever cursor is dragged. With the other cursor at 10, dragging
    // the low one to 3 gives 7, and dragging the high one to 3 gives -7.
    f.delta_x = Format(is_low ? ox - x : x - ox);
    f.delta_y = y == DBL_MAX || oy == DBL_MAX ? "" : Format(is_low ? oy - y : y - oy);
    return f;
}

int CursorBarLogic::Usable(const graphdoc::CTrovaDoc& document, bool high) const
{
    const int n = high ? program_.SecondCursor : program_.FirstCursor;
    const graph::CGraphPlot* plot = document.CurrentPlot();
    if (n < 0 || !plot)
        return -1;
    // Cursors 0 and 1 are accepted even when the plot has not set them yet, so a button can place
    // them for the first time. Numbers from 2 up must already be set on the plot.
    return n < 2 || plot->IsCursorSet(n) ? n : -1;
}

// Picks the cursor from the button id, acts on it, and turns a refused move into a beep. Without a
// current plot or trace it returns false at once, with neither a beep nor a view update.
bool CursorBarLogic::Command(graphdoc::CTrovaDoc& document, int id, const std::string& accumulator, bool checked)
{
    graph::CGraphPlot* plot = document.CurrentPlot();
    if (!plot || !current_trace(document))
        return false;
    const bool high =
        id == kBarToggleHigh || id == kBarHomeHigh || id == kBarLeftHigh || id == kBarRightHigh || id == kBarToXHigh;
    const int n = Usable(document, high);
    bool ok = true;
    double value = 0;
    // Parsed up front for every button, but a text that is no number is a failure just for the two
    // "to X" buttons. The arrow buttons then step the cursor instead, and the toggle and Home
    // buttons ignore it.
    const bool given = read_number(accumulator, value);
    if (n < 0) {
        // A cursor the plot cannot take is never made (no cursor -1).
        ok = false;
    } else if (id == kBarToggleLow || id == kBarToggleHigh) {
        (n == program_.FirstCursor ? program_.FirstCursorShown : program_.SecondCursorShown) = checked;
    } else if (id == kBarHomeLow || id == kBarHomeHigh) {
        const auto [left, right] = home_ends(*plot);
        ok = plot->SetCursorX(n, high ? right : left);
    } else if (id >= kBarLeftLow && id <= kBarRightHigh) {
        // The range test above depends on the four arrow ids being consecutive, 1170 to 1173. With
        // a number given, the search for that Y level runs from the cursor towards the plot's X
        // limit on the chosen side.
        const bool right = id == kBarRightLow || id == kBarRightHigh;
        ok = given ? plot->MoveCursorToLevel(n, value, right ? plot->GetXMax() : plot->GetXMin())
                   : plot->StepCursor(n, right);
    } else if (id == kBarToXLow || id == kBarToXHigh) {
        ok = given && plot->SetCursorX(n, value);
    }
    if (!ok)
        document.Shell().Beep(graphdoc::ViewerShell::Icon::Warning);
    // Runs after a failed command too, so the views are updated on both outcomes.
    document.Shell().UpdateViews(document);
    return ok;
}

bool CursorBarLogic::FieldEdited(graphdoc::CTrovaDoc& document, int id, const std::string& text)
{
    graph::CGraphPlot* plot = document.CurrentPlot();
    if (!plot || !current_trace(document) || (id != kBarXLow && id != kBarXHigh))
        return false;
    double value = 0;
    // An empty text skips the parser and leaves value at 0, so it is handled like a typed 0. Other
    // texts go to the parser whole, not cut at the first blank as the accumulator's is.
    if (!text.empty() && ParseEngNumber(text.c_str(), value) != 1) {
        document.Shell().MessageBox(kNotANumberMessage, graphdoc::ViewerShell::Icon::Warning);
        return false;
    }
    // The limits are put in order first because the plot's X minimum may be the larger number.
    const double low = std::min(plot->GetXMin(), plot->GetXMax()), high = std::max(plot->GetXMin(), plot->GetXMax());
    // Slack of one part in 100000 of the range lets rounded input at an edge pass. For 0 to 10 it
    // is 0.0001: 10.00005 is accepted unchanged, while 10.5 beeps and becomes 10, and the cursor
    // still moves there.
    const double t = (high - low) / 100000;
    if (value < low - t || value > high + t) {
        value = value < low ? low : high;
        document.Shell().Beep(graphdoc::ViewerShell::Icon::Warning);
    }
    const int n = id == kBarXLow ? program_.FirstCursor : program_.SecondCursor;
    const bool moved = n >= 0 && plot->SetCursorX(n, value);
    document.Shell().UpdateViews(document);
    return moved;
}

std::vector<unsigned> CursorBarLogic::PlotCursorIds(const graphdoc::CTrovaDoc& document) const
{
    std::vector<unsigned> ids;
    // Negative numbers are skipped before the cast, which would turn them into huge ids.
    if (const graph::CGraphPlot* plot = document.CurrentPlot())
        for (const auto& [number, cursor] : plot->Cursors())
            if (number >= 0 && cursor.x != DBL_MAX)
                ids.push_back(static_cast<unsigned>(number));
    return ids;
}

void CursorBarLogic::ApplySelection(graphdoc::CTrovaDoc& document, int first, int second)
{
    // A negative number in either place abandons the whole selection, leaving the old pair and
    // flags in force.
    if (first < 0 || second < 0)
        return;
    // Keeps the lower number in FirstCursor, which the bar's "low" controls act on: a choice of 5
    // and 2 is stored as 2 and 5.
    program_.FirstCursor = std::min(first, second);
    program_.SecondCursor = std::max(first, second);
    program_.FirstCursorShown = program_.SecondCursorShown = true;
    if (graph::CGraphPlot* plot = document.CurrentPlot(); plot && plot->GetCurrentTrace()) {
        // A chosen cursor the plot does not have yet is placed at an edge, the first at the X
        // minimum and the second at the X maximum. Cursors already set stay where they are.
        if (!plot->IsCursorSet(program_.FirstCursor))
            plot->SetCursorX(program_.FirstCursor, plot->GetXMin());
        if (!plot->IsCursorSet(program_.SecondCursor))
            plot->SetCursorX(program_.SecondCursor, plot->GetXMax());
    }
    document.RefreshViewsAndScaling();
}

bool CursorBarLogic::FieldHighlighted(int id, int active_cursor) const
{
    // Needed because a cursor number in the program can itself be negative, and would otherwise
    // match the -1 that stands for no active cursor.
    if (active_cursor < 0)
        return false;
    if (id == kBarXLow || id == kBarYLow)
        return active_cursor == program_.FirstCursor;
    if (id == kBarXHigh || id == kBarYHigh)
        return active_cursor == program_.SecondCursor;
    return false;
}

} // namespace viewerdlg
