// The cursor control bar's rules: its controls and their prompts, the values
// it shows for the controlled pair of cursors (the program's FirstCursor and
// SecondCursor), its buttons and typed positions, and which fields are
// highlighted. The bar widget (ui/cursor_bar.h) shows what this computes.
#pragma once

#include <string>
#include <vector>

namespace graphdoc {
class CTrovaDoc;
class ViewerProgram;
} // namespace graphdoc

namespace viewerdlg {

// Control ids of the bar.
enum CursorBarControl : int {
    kBarLowNumber = 1160,
    kBarHighNumber = 1161,
    kBarAccumulator = 1162,
    kBarHelp = 1164,
    kBarSelect = 1165,
    kBarToggleLow = 1166,
    kBarToggleHigh = 1167,
    kBarHomeLow = 1168,
    kBarHomeHigh = 1169,
    kBarLeftLow = 1170,
    kBarLeftHigh = 1171,
    kBarRightLow = 1172,
    kBarRightHigh = 1173,
    kBarToXLow = 1174,
    kBarToXHigh = 1175,
    kBarXLow = 1178,
    kBarXHigh = 1179,
    kBarYLow = 1180,
    kBarYHigh = 1181,
    kBarDeltaX = 1182,
    kBarDeltaY = 1183,
};

// The status text and tool tip of a control ("status\ntip"; empty: none).
std::string CursorBarPrompt(int id);

// The value fields' texts.
struct CursorBarFields {
    std::string x_low, x_high, y_low, y_high, delta_x, delta_y;
    friend bool operator==(const CursorBarFields&, const CursorBarFields&) = default;
};

// The message a typed cursor position that is no number gets.
inline constexpr const char* kNotANumberMessage = "Please enter a number.";

class CursorBarLogic {
public:
    explicit CursorBarLogic(graphdoc::ViewerProgram& program) : program_(program) {}

    // The values of the controlled pair on the document's current plot.
    CursorBarFields Fill(const graphdoc::CTrovaDoc& document) const;
    // While cursor n is dragged to x (y DBL_MAX: no value).
    CursorBarFields FillForDrag(const graphdoc::CTrovaDoc& document, const CursorBarFields& shown, int n, double x,
                                double y) const;
    // Buttons 1166 to 1175 (checked: the toggle's new state); the
    // accumulator's text gives the value. False after a warning beep.
    bool Command(graphdoc::CTrovaDoc& document, int id, const std::string& accumulator, bool checked);
    // A position typed into 1178 or 1179; false (after the message) for a
    // text that is no number, which leaves the cursor where it was.
    bool FieldEdited(graphdoc::CTrovaDoc& document, int id, const std::string& text);
    // The Select Cursors dialog's numbers: cursor numbers set on the current
    // plot, in ascending order, and the pair chosen (any order).
    std::vector<unsigned> PlotCursorIds(const graphdoc::CTrovaDoc& document) const;
    void ApplySelection(graphdoc::CTrovaDoc& document, int first, int second);
    // Whether a value field is drawn highlighted while cursor active_cursor
    // is the one being moved (-1: none).
    bool FieldHighlighted(int id, int active_cursor) const;

private:
    // The controlled cursor of a button (low or high), -1 when the current
    // plot cannot take it.
    int Usable(const graphdoc::CTrovaDoc& document, bool high) const;
    std::string Format(double value) const;

    graphdoc::ViewerProgram& program_;
};

} // namespace viewerdlg
