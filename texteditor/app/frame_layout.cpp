/*
 * Pure arithmetic on rectangles, with no window touched and nothing kept between calls. The two
 * arranging functions return one rectangle per window, in window order and relative to the area's
 * top left; a count of zero or less gives an empty list.
 */
#include "texteditor/app/frame_layout.h"

#include <algorithm>
#include <cmath>

namespace texteditor {

namespace {

int RoundHalfAway(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

std::vector<FrameRect> CascadeFrames(int count, int areaWidth, int areaHeight, int captionHeight)
{
    std::vector<FrameRect> frames;
    const int c = std::max(1, captionHeight);
    const int steps = std::max(1, areaHeight / (3 * c));
    // Shrunk by the shifts of the last step, so that even that window ends at the area's edge: 300
    // high with captions of 10 gives 10 steps, a height of 210, and 90 + 210 = 300.
    const FrameRect base{0, 0, areaWidth - (steps - 1) * c, areaHeight - (steps - 1) * c};
    for (int i = 0; i < count; ++i) {
        const int shift = (i % steps) * c;
        frames.push_back({base.left + shift, base.top + shift, base.width, base.height});
    }
    return frames;
}

std::vector<FrameRect> TileFrames(int count, int areaWidth, int areaHeight, bool horizontal)
{
    std::vector<FrameRect> frames;
    if (count <= 0)
        return frames;
    const int columns = horizontal || count > 3 ? std::max(1, int(std::sqrt(double(count)))) : count;
    int rows = count / columns;
    FrameRect cell{0, 0, RoundHalfAway(double(areaWidth) / columns), RoundHalfAway(double(areaHeight) / rows)};
    int column = 0;
    int inColumn = 0;
    for (int placed = 0; placed < count; ++placed) {
        if (inColumn == rows) {
            ++column;
            // The windows left are shared over the columns left: 5 windows in 2 columns give 5 / 2
            // = 2 rows, then (5 - 2) / (2 - 1) = 3.
            rows = (count - placed) / (columns - column);
            cell.top = 0;
            cell.height = RoundHalfAway(double(areaHeight) / rows);
            cell.left += cell.width;
            inColumn = 0;
        } else if (inColumn > 0) {
            cell.top += cell.height;
        }
        frames.push_back(cell);
        ++inColumn;
    }
    return frames;
}

platform::Rect32 MainWindowOnScreen(platform::Rect32 saved, const platform::Rect32& screen)
{
    const double width = saved.width();
    std::int32_t dx = 0;
    if (saved.right > screen.right)
        dx = screen.right - saved.right;
    else if (saved.left < screen.left)
        dx = screen.left - saved.left;
    // A move to the left is negative and passes the second test. At a width of 800, a move right
    // by 400 is made, one by 760 is not.
    if (dx > width || dx < 0.9 * width) {
        saved.left += dx;
        saved.right += dx;
    }
    std::int32_t dy = 0;
    if (saved.top < screen.top)
        dy = screen.top - saved.top;
    else if (saved.bottom > screen.bottom)
        dy = screen.bottom - saved.bottom;
    saved.top += dy;
    saved.bottom += dy;
    return saved;
}

} // namespace texteditor
