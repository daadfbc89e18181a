// A device context that draws nothing and writes every call into a log of
// readable lines, for tests of drawing code. The mapping, the selected
// objects, the modes, the clipping and the current position behave as in any
// device context, so that code reading them back sees what it set.
//
// Log lines are the call's name and its arguments separated by blanks, e.g.
// "MoveTo 10 20", "SelectPen style=0 width=0 color=000000". Colours are the
// six hex digits of the colour value 0xBBGGRR (red is "0000FF"); texts stand
// in double quotes with \r, \n, \t, \" and \\ escaped. Every piece of text
// that lands somewhere adds a line "TextRun x y "text"" with the logical
// position of the top-left corner of its cell after alignment (and
// " esc=N" for a turned font). Calls made inside another call (the fill of an
// opaque ExtTextOut, the transfer behind StretchDIBits) are not logged again.
// Queries (extents, metrics, conversions, device capabilities, the clip box)
// are logged only after setLogQueries(true).
//
// Text metrics are fixed so that geometry stays exact: with H the absolute
// font height in logical units (16 when it is 0), ascent = H - H / 5, descent
// = H / 5, internal and external leading 0, average character width = the
// absolute font width or else max(1, H / 2), maximum character width = the
// larger of that and H; a text is as wide as its bytes times the average
// width (tabs as ordinary characters, except where tab stops apply).
#pragma once

#include "platform/device_context.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class RecordingDC : public DeviceContext {
public:
    explicit RecordingDC(const DeviceCaps& caps = DeviceCaps{}, bool printing = false, bool metafile = false);
    ~RecordingDC() override;

    const std::vector<std::string>& log() const noexcept { return log_; }
    void clear() { log_.clear(); }
    // The lines whose first word is name.
    std::vector<std::string> lines(std::string_view name) const;
    std::size_t count(std::string_view name) const;
    void setLogQueries(bool on) noexcept { logQueries_ = on; }

    using DeviceContext::dpToLp;
    using DeviceContext::lpToDp;

    std::int32_t getDeviceCaps(int index) const override;
    int setMapMode(int mode) override;
    Point32 setWindowOrg(std::int32_t x, std::int32_t y) override;
    Point32 setViewportOrg(std::int32_t x, std::int32_t y) override;
    Point32 offsetWindowOrg(std::int32_t dx, std::int32_t dy) override;
    Point32 offsetViewportOrg(std::int32_t dx, std::int32_t dy) override;
    Size32 setWindowExt(std::int32_t cx, std::int32_t cy) override;
    Size32 setViewportExt(std::int32_t cx, std::int32_t cy) override;
    void lpToDp(Point32* points, std::size_t count) const override;
    void dpToLp(Point32* points, std::size_t count) const override;

    Pen selectPen(const Pen& pen) override;
    Brush selectBrush(const Brush& brush) override;
    LogFont selectFont(const LogFont& font) override;
    bool selectStockObject(int object) override;
    int saveDC() override;
    bool restoreDC(int saved) override;

    ColorRef setTextColor(ColorRef c) override;
    ColorRef setBkColor(ColorRef c) override;
    int setBkMode(int mode) override;
    std::uint32_t setTextAlign(std::uint32_t align) override;
    int setROP2(int rop) override;
    int setPolyFillMode(int mode) override;
    int setStretchBltMode(int mode) override;
    int setArcDirection(int direction) override;

    Point32 moveTo(std::int32_t x, std::int32_t y) override;
    bool lineTo(std::int32_t x, std::int32_t y) override;
    bool polyline(const Point32* points, std::size_t count) override;
    bool polygon(const Point32* points, std::size_t count) override;
    bool polyBezier(const Point32* points, std::size_t count) override;
    bool rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override;
    bool roundRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t cornerWidth,
                   std::int32_t cornerHeight) override;
    bool ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override;
    bool arc(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t xStart, std::int32_t yStart,
             std::int32_t xEnd, std::int32_t yEnd) override;
    bool pie(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t xStart, std::int32_t yStart,
             std::int32_t xEnd, std::int32_t yEnd) override;
    bool chord(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t xStart, std::int32_t yStart,
               std::int32_t xEnd, std::int32_t yEnd) override;
    ColorRef setPixel(std::int32_t x, std::int32_t y, ColorRef c) override;
    ColorRef getPixel(std::int32_t x, std::int32_t y) const override;
    bool fillRect(const Rect32& r, const Brush& brush) override;
    bool frameRect(const Rect32& r, const Brush& brush) override;
    bool invertRect(const Rect32& r) override;
    void fillSolidRect(const Rect32& r, ColorRef c) override;

    bool textOut(std::int32_t x, std::int32_t y, std::string_view text) override;
    bool extTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const Rect32* rect,
                    std::string_view text) override;
    Size32 tabbedTextOut(std::int32_t x, std::int32_t y, std::string_view text, std::span<const std::int32_t> tabStops,
                         std::int32_t tabOrigin) override;
    std::int32_t drawText(std::string_view text, Rect32& rect, std::uint32_t format) override;
    Size32 getTextExtent(std::string_view text) override;
    Size32 getTabbedTextExtent(std::string_view text, std::span<const std::int32_t> tabStops) override;
    TextMetric getTextMetrics() override;

    bool bitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const QImage& src, std::int32_t sx,
                std::int32_t sy, std::uint32_t rop) override;
    bool stretchBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const QImage& src, std::int32_t sx,
                    std::int32_t sy, std::int32_t sw, std::int32_t sh, std::uint32_t rop) override;
    int stretchDIBits(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t sx, std::int32_t sy,
                      std::int32_t sw, std::int32_t sh, std::span<const std::uint8_t> bits,
                      std::span<const std::uint8_t> bitmapInfo, std::uint32_t usage, std::uint32_t rop) override;

    int intersectClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override;
    int excludeClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override;
    int selectClipRect(const Rect32* r) override;
    int getClipBox(Rect32& box) const override;

protected:
    double textWidthDevice(std::string_view text) override;
    DeviceFontMetrics fontMetricsDevice() override;
    void drawTextRun(const TextPlace& place, std::string_view text, const Rect32* deviceClipRect, bool opaque) override;

private:
    void add(std::string line) const;
    void query(std::string line) const;
    std::int32_t fontHeight() const;
    std::int32_t charWidth() const;

    mutable std::vector<std::string> log_;
    int nested_ = 0;
    bool logQueries_ = false;
};

} // namespace platform
