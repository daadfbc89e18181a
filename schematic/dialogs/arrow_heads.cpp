/*
 * Keeps an arrow type and head style within their valid values and computes the preview outlines
 * in integer arithmetic, scaling the heads by the button's height.
 */
#include "schematic/dialogs/arrow_heads.h"

namespace schematic {

using platform::Point32;

ArrowHeadsChoice::ArrowHeadsChoice(int type, int style) : m_type(type), m_style(style == 2 ? 2 : 1)
{
    if (!StylesEnabled())
        m_type = 0;
}

void ArrowHeadsChoice::ChooseType(int type)
{
    m_type = (type >= 1 && type <= 3) ? type : 0;
}

void ArrowHeadsChoice::ChooseStyle(int style)
{
    // Ignored while there is no arrow; the stored style stays and is ticked again once
    // ChooseType() brings an arrow back.
    if (StylesEnabled() && (style == 1 || style == 2))
        m_style = style;
}

namespace {

// A notched head pointing at x = tip, opening toward +dir.
std::vector<Point32> NotchedHead(int tip, int dir, int m, int h)
{
    // With tip 0, dir 1, m -400 and h 800 the points are (0,-400), (800,-200), (200,-400),
    // (800,-600); the third makes the notch.
    return {{tip, m}, {tip + dir * h, m + h / 4}, {tip + dir * 200, m}, {tip + dir * h, m - h / 4}};
}

} // namespace

ArrowPreviewPicture ArrowPreviewFor(int button, int w, int h)
{
    const int m = -h / 2;
    ArrowPreviewPicture p;
    p.lineFrom = {0, m};
    p.lineTo = {w, m};
    switch (button) {
    case kPreviewStart:
    case kPreviewStyle1: p.heads.push_back(NotchedHead(0, 1, m, h)); break;
    case kPreviewStyle2: p.heads.push_back({{0, m}, {h, m + h / 4}, {h, m - h / 4}}); break;
    case kPreviewEnd: p.heads.push_back(NotchedHead(w, -1, m, h)); break;
    case kPreviewBoth:
        p.heads.push_back(NotchedHead(0, 1, m, h));
        p.heads.push_back(NotchedHead(w, -1, m, h));
        break;
    default: break;
    }
    return p;
}

} // namespace schematic
