// The rules of the "Arrow Heads" dialog: where a line carries arrow heads
// (0 none, 1 start, 2 end, 3 both ends) and which of two head styles (1
// notched, 2 triangular), and the outlines of its preview buttons.
#pragma once

#include "platform/records.h"

#include <vector>

namespace schematic {

class ArrowHeadsChoice {
public:
    // A style other than 2 is taken as 1.
    ArrowHeadsChoice(int type, int style);

    int Type() const { return m_type; }
    int Style() const { return m_style; }
    // The style buttons are greyed and cleared while there is no arrow.
    bool StylesEnabled() const { return m_type >= 1 && m_type <= 3; }
    // The style button shown ticked: 0 when none.
    int TickedStyle() const { return StylesEnabled() ? m_style : 0; }

    void ChooseType(int type);
    void ChooseStyle(int style);

private:
    int m_type = 0;
    int m_style = 1;
};

// The preview buttons.
enum ArrowPreview : int {
    kPreviewNone = 1294,
    kPreviewStart = 1295,
    kPreviewEnd = 1296,
    kPreviewBoth = 1297,
    kPreviewStyle1 = 1219,
    kPreviewStyle2 = 1221,
};

// What a preview button shows on a client area of width w and height h, in
// 0.01 mm with y up: a line 0.7 mm wide along y = -h/2 from x = 0 to w, and
// the filled head polygons.
struct ArrowPreviewPicture {
    platform::Point32 lineFrom, lineTo;
    int penWidth = 70;
    std::vector<std::vector<platform::Point32>> heads;
};
ArrowPreviewPicture ArrowPreviewFor(int button, int w, int h);

} // namespace schematic
