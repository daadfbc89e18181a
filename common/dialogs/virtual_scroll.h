// The scrolling rules of the suite's large document views: scroll bars that
// always run from 0 to 1000 whatever the document's size, a scroll position
// kept in device pixels, and conversions between logical units and pixels
// that use the display's measured size, so that a logical inch is an inch
// on the screen.
#pragma once

#include "platform/device_context.h"
#include "platform/records.h"

#include <cstddef>

namespace korvalen {

// Logical units per inch of a map mode; 0 for MM_TEXT (no conversion) and
// for modes without fixed units.
int UnitsPerInch(int map_mode) noexcept;
// The display's pixels per inch on each axis, from its resolution and its
// size in millimetres (25.40005 mm to the inch).
struct PixelsPerInch {
    double x = 0, y = 0;
};
PixelsPerInch PixelsPerInchOf(const platform::DeviceCaps& caps) noexcept;
// The nearest integer, halves away from zero.
int NearestInt(double v) noexcept;

// Points device to logical and back with the device context's map mode;
// logical y grows upwards. No origin enters: offsets are scaled.
void DPtoLPPoints(const platform::DeviceContext& dc, platform::Point32* points, std::size_t count);
void LPtoDPPoints(const platform::DeviceContext& dc, platform::Point32* points, std::size_t count);
// The same for the screen in the given map mode.
void ScreenDPtoLP(int map_mode, platform::Point32* points, std::size_t count);
void ScreenLPtoDP(int map_mode, platform::Point32* points, std::size_t count);
// One horizontal length; the new length is stored and returned. MM_TEXT
// leaves it unchanged and returns 0.
int DPtoLPLength(const platform::DeviceContext& dc, int& length);
int LPtoDPLength(const platform::DeviceContext& dc, int& length);
int ScreenDPtoLPLength(int map_mode, int& length);
int ScreenLPtoDPLength(int map_mode, int& length);

// The same conversions for a map mode and a device's capabilities.
void ConvertPoints(int map_mode, const platform::DeviceCaps& caps, bool to_logical, platform::Point32* points,
                   std::size_t count);
int ConvertLength(int map_mode, const platform::DeviceCaps& caps, bool to_logical, int& length);

// Scroll codes of a scroll bar.
enum ScrollCode : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

// What the window has to do after a change of the scroll state.
struct ScrollMove {
    int dx = 0, dy = 0; // scroll the contents by this much
    bool changed = false;
};

// A view's scroll state on two axes (0 horizontal, 1 vertical).
class VirtualScrollState {
public:
    // Sizes in logical units of the map mode (0 page or line: a tenth of
    // the total or of the page); caps: the display's.
    void SetScrollSizes(int map_mode, int total_width, int total_height, platform::Size32 page, platform::Size32 line,
                        const platform::DeviceCaps& caps);

    // The client area: width and height, whether they include room for the
    // bars now shown (then a needed bar takes its room from the other axis),
    // and the bars' thickness. Decides the bars, limits the position.
    ScrollMove UpdateBars(int client_width, int client_height, bool includes_bars, int bar_width, int bar_height);
    ScrollMove ScrollToDevicePosition(int x, int y);
    // A logical point of the map mode (MM_TEXT: pixels).
    ScrollMove ScrollToPosition(platform::Point32 logical);
    // A scroll bar's code (SB_...) on one axis; thumb: the bar's 0..1000.
    ScrollMove OnScroll(int axis, int code, int thumb);
    ScrollMove OnScrollBy(int dx, int dy);

    void OnBeginPrinting();
    void OnEndPrinting();

    int map_mode() const { return map_mode_; }
    int position(int axis) const { return axis == 0 ? pos_x_ : pos_y_; }
    int GetScrollExtent(int bar) const;
    bool bar_shown(int axis) const { return axis == 0 ? bar_x_ : bar_y_; }
    // The bar's thumb, 0..1000.
    int thumb(int axis) const;
    platform::Size32 total_device() const { return total_dev_; }
    platform::Size32 page() const { return page_; }
    platform::Size32 line() const { return line_; }

private:
    int map_mode_ = 0;
    platform::DeviceCaps caps_;
    platform::Size32 total_dev_{};
    platform::Size32 page_{};
    platform::Size32 line_{};
    int pos_x_ = 0, pos_y_ = 0;
    int saved_x_ = 0, saved_y_ = 0;
    int extent_x_ = 0, extent_y_ = 0;
    bool bar_x_ = false, bar_y_ = false;
};

} // namespace korvalen
