// The device context of the platform layer: the drawing calls that symbols,
// drawings, graphs and editor feedback are written against, in logical
// coordinates under a mapping mode, with the pen, brush and font selected in
// the context. `DeviceContext` keeps the state every implementation shares
// (mapping, selected objects, colours, modes, clipping, current position,
// saved states); `PainterDC` draws through QPainter into an image, a widget,
// a printer or an SVG generator; `RecordingDC` (recording_dc.h) logs the
// calls for tests.
//
// Numbers that stored data and callers pass (pen and brush styles, raster
// operations, text alignment bits, mapping modes, ...) keep their Windows
// values and names.
#pragma once

#include "platform/records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QFont;
class QImage;
class QPaintDevice;
class QPainter;
class QPolygon;
class QRect;
class QRegion;

namespace platform {

// Mapping modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_LOMETRIC = 2;  // 0.1 mm, y up
inline constexpr int MM_HIMETRIC = 3;  // 0.01 mm, y up
inline constexpr int MM_LOENGLISH = 4; // 0.01 inch, y up
inline constexpr int MM_HIENGLISH = 5; // 0.001 inch, y up
inline constexpr int MM_TWIPS = 6;     // 1/1440 inch, y up
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

// Pen styles, end caps, joins and types.
inline constexpr std::uint32_t PS_SOLID = 0;
inline constexpr std::uint32_t PS_DASH = 1;
inline constexpr std::uint32_t PS_DOT = 2;
inline constexpr std::uint32_t PS_DASHDOT = 3;
inline constexpr std::uint32_t PS_DASHDOTDOT = 4;
inline constexpr std::uint32_t PS_NULL = 5;
inline constexpr std::uint32_t PS_INSIDEFRAME = 6;
inline constexpr std::uint32_t PS_USERSTYLE = 7;
inline constexpr std::uint32_t PS_ALTERNATE = 8;
inline constexpr std::uint32_t PS_STYLE_MASK = 0x0000000F;
inline constexpr std::uint32_t PS_ENDCAP_ROUND = 0x00000000;
inline constexpr std::uint32_t PS_ENDCAP_SQUARE = 0x00000100;
inline constexpr std::uint32_t PS_ENDCAP_FLAT = 0x00000200;
inline constexpr std::uint32_t PS_ENDCAP_MASK = 0x00000F00;
inline constexpr std::uint32_t PS_JOIN_ROUND = 0x00000000;
inline constexpr std::uint32_t PS_JOIN_BEVEL = 0x00001000;
inline constexpr std::uint32_t PS_JOIN_MITER = 0x00002000;
inline constexpr std::uint32_t PS_JOIN_MASK = 0x0000F000;
inline constexpr std::uint32_t PS_COSMETIC = 0x00000000;
inline constexpr std::uint32_t PS_GEOMETRIC = 0x00010000;
inline constexpr std::uint32_t PS_TYPE_MASK = 0x000F0000;

// Brush styles and hatches.
inline constexpr std::uint32_t BS_SOLID = 0;
inline constexpr std::uint32_t BS_NULL = 1;
inline constexpr std::uint32_t BS_HOLLOW = 1;
inline constexpr std::uint32_t BS_HATCHED = 2;
inline constexpr std::int32_t HS_HORIZONTAL = 0;
inline constexpr std::int32_t HS_VERTICAL = 1;
inline constexpr std::int32_t HS_FDIAGONAL = 2;
inline constexpr std::int32_t HS_BDIAGONAL = 3;
inline constexpr std::int32_t HS_CROSS = 4;
inline constexpr std::int32_t HS_DIAGCROSS = 5;

// Raster operations of pens and brushes (mix modes).
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

// Raster operations of image transfers.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t SRCPAINT = 0x00EE0086;
inline constexpr std::uint32_t SRCAND = 0x008800C6;
inline constexpr std::uint32_t SRCINVERT = 0x00660046;
inline constexpr std::uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr std::uint32_t DSTINVERT = 0x00550009;
inline constexpr std::uint32_t PATCOPY = 0x00F00021;
inline constexpr std::uint32_t BLACKNESS = 0x00000042;
inline constexpr std::uint32_t WHITENESS = 0x00FF0062;
inline constexpr std::uint32_t DIB_RGB_COLORS = 0;
inline constexpr std::uint32_t DIB_PAL_COLORS = 1;

// Stretching modes.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Text alignment bits.
inline constexpr std::uint32_t TA_NOUPDATECP = 0;
inline constexpr std::uint32_t TA_UPDATECP = 1;
inline constexpr std::uint32_t TA_LEFT = 0;
inline constexpr std::uint32_t TA_RIGHT = 2;
inline constexpr std::uint32_t TA_CENTER = 6;
inline constexpr std::uint32_t TA_TOP = 0;
inline constexpr std::uint32_t TA_BOTTOM = 8;
inline constexpr std::uint32_t TA_BASELINE = 24;

// Background modes, polygon fill modes, arc directions.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
inline constexpr int AD_COUNTERCLOCKWISE = 1;
inline constexpr int AD_CLOCKWISE = 2;

// Text output options and DrawText formats.
inline constexpr std::uint32_t ETO_OPAQUE = 0x0002;
inline constexpr std::uint32_t ETO_CLIPPED = 0x0004;
inline constexpr std::uint32_t DT_TOP = 0x0000;
inline constexpr std::uint32_t DT_LEFT = 0x0000;
inline constexpr std::uint32_t DT_CENTER = 0x0001;
inline constexpr std::uint32_t DT_RIGHT = 0x0002;
inline constexpr std::uint32_t DT_VCENTER = 0x0004;
inline constexpr std::uint32_t DT_BOTTOM = 0x0008;
inline constexpr std::uint32_t DT_WORDBREAK = 0x0010;
inline constexpr std::uint32_t DT_SINGLELINE = 0x0020;
inline constexpr std::uint32_t DT_EXPANDTABS = 0x0040;
inline constexpr std::uint32_t DT_TABSTOP = 0x0080;
inline constexpr std::uint32_t DT_NOCLIP = 0x0100;
inline constexpr std::uint32_t DT_EXTERNALLEADING = 0x0200;
inline constexpr std::uint32_t DT_CALCRECT = 0x0400;
inline constexpr std::uint32_t DT_NOPREFIX = 0x0800;

// Clipping results.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Device capability indexes and technologies.
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;
inline constexpr int DT_PLOTTER = 0;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;
inline constexpr int DT_METAFILE = 5;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;

// Font weights, qualities and families of a LogFont.
inline constexpr std::int32_t FW_DONTCARE = 0;
inline constexpr std::int32_t FW_NORMAL = 400;
inline constexpr std::int32_t FW_BOLD = 700;
inline constexpr std::uint8_t NONANTIALIASED_QUALITY = 3;
inline constexpr std::uint8_t ANTIALIASED_QUALITY = 4;
inline constexpr std::uint8_t FIXED_PITCH = 1;
inline constexpr std::uint8_t FF_ROMAN = 0x10;
inline constexpr std::uint8_t FF_SWISS = 0x20;
inline constexpr std::uint8_t FF_MODERN = 0x30;
inline constexpr std::uint8_t FF_SCRIPT = 0x40;
inline constexpr std::uint8_t FF_DECORATIVE = 0x50;

inline constexpr ColorRef CLR_INVALID = 0xFFFFFFFF;

// A pen as CreatePen (plain) or ExtCreatePen (extended) makes it. A plain pen
// of width 0 is one pixel wide whatever the mapping; a plain pen of a larger
// width is geometric with round ends and joins (dash styles become solid, as
// they cannot be wider than one pixel). An extended pen takes its type, end
// cap and join from the style bits; a cosmetic one is one pixel wide.
struct Pen {
    std::uint32_t style = PS_SOLID;
    std::int32_t width = 0; // logical units
    ColorRef color = 0;
    bool extended = false;

    static Pen create(std::uint32_t style, std::int32_t width, ColorRef color)
    {
        return Pen{style, width, color, false};
    }
    static Pen createExtended(std::uint32_t style, std::int32_t width, ColorRef color)
    {
        return Pen{style, width, color, true};
    }
    bool isNull() const noexcept { return (style & PS_STYLE_MASK) == PS_NULL; }
    // Whether the width follows the mapping (else one device pixel).
    bool isGeometric() const noexcept;
    // The dash style actually drawn (dash styles of wide plain pens are solid).
    std::uint32_t effectiveDash() const noexcept;
    friend bool operator==(const Pen&, const Pen&) = default;
};

struct Brush {
    std::uint32_t style = BS_SOLID;
    ColorRef color = rgb(255, 255, 255);
    std::int32_t hatch = 0;

    static Brush solid(ColorRef c) { return Brush{BS_SOLID, c, 0}; }
    static Brush hollow() { return Brush{BS_NULL, 0, 0}; }
    static Brush hatched(std::int32_t hatch, ColorRef c) { return Brush{BS_HATCHED, c, hatch}; }
    bool isNull() const noexcept { return style == BS_NULL; }
    friend bool operator==(const Brush&, const Brush&) = default;
};

// Text metrics in logical units.
struct TextMetric {
    std::int32_t height = 0; // ascent + descent
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t internalLeading = 0;
    std::int32_t externalLeading = 0;
    std::int32_t aveCharWidth = 0;
    std::int32_t maxCharWidth = 0;
    std::int32_t weight = 0;
    bool italic = false;
};

// What the device reports about itself. The metric mapping modes scale with
// horzRes / horzSize and vertRes / vertSize, as the reference device does.
struct DeviceCaps {
    std::int32_t horzRes = 1024; // pixels
    std::int32_t vertRes = 768;
    std::int32_t horzSize = 320; // millimetres
    std::int32_t vertSize = 240;
    std::int32_t logPixelsX = 96;
    std::int32_t logPixelsY = 96;
    std::int32_t bitsPixel = 32;
    std::int32_t technology = DT_RASDISPLAY;
    std::int32_t physicalWidth = 0; // printers: the paper, in pixels
    std::int32_t physicalHeight = 0;
    std::int32_t physicalOffsetX = 0;
    std::int32_t physicalOffsetY = 0;

    // A device of the given pixel size and resolution (sizes in millimetres
    // rounded to the nearest, at least 1).
    static DeviceCaps fromDpi(int widthPx, int heightPx, double dpiX, double dpiY, int technology = DT_RASDISPLAY);
    // One value by its index; 0 for an index not known here.
    std::int32_t value(int index) const noexcept;
    friend bool operator==(const DeviceCaps&, const DeviceCaps&) = default;
};

// The primary screen's capabilities (a 96 dpi full-HD screen when there is no
// GUI application or screen).
DeviceCaps screenDeviceCaps();

// A QFont for a LogFont whose height (and width, 0 for the natural width)
// has already been converted to device pixels (height negative: character
// height, positive: cell height, 0: 16 pixels).
// The face name is Windows-1252; an empty face keeps the application's
// default family. Width, weight, italic, underline, strike-out, pitch, family
// and quality are taken over; escapement is applied when text is drawn.
QFont qfontFromLogFont(const LogFont& lf, double deviceHeight, double deviceWidth = 0);
// The choice of a font dialog written back into a LogFont: the height as
// negative pixels (points at 96 dpi when the font has no pixel size),
// weight 400 or 700, italic, underline, strike-out and the face.
void takeQFontIntoLogFont(const QFont& chosen, LogFont& font);

// A device-independent bitmap (BITMAPINFO with its colour table, and the
// pixel rows) as an image. Uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel
// (16 and 32 also with bit-field masks); bottom-up and top-down rows; at most
// 32768 pixels a side and 2^26 pixels. Every size is checked against the
// data: a bad, short or oversized bitmap gives a null image.
QImage imageFromDib(std::span<const std::uint8_t> bitmapInfo, std::span<const std::uint8_t> bits);

// What the host drawing on a context wants of the figures drawn there (the
// thinnest printing pen, colour printing, ...). Each library that draws on
// contexts derives its own kind; the host owns it and lends it to the
// contexts it makes.
class DrawingSettings {
public:
    virtual ~DrawingSettings() = default;

protected:
    DrawingSettings() = default;
    DrawingSettings(const DrawingSettings&) = default;
    DrawingSettings& operator=(const DrawingSettings&) = default;
};

class DeviceContext {
public:
    DeviceContext(const DeviceCaps& caps, bool printing, bool metafile);
    virtual ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Device.
    virtual std::int32_t getDeviceCaps(int index) const;
    const DeviceCaps& deviceCaps() const noexcept { return caps_; }
    bool isPrinting() const noexcept { return printing_; }
    bool isMetafile() const noexcept { return metafile_; }
    void setPrinting(bool on) noexcept { printing_ = on; }
    void setMetafile(bool on) noexcept { metafile_ = on; }
    // The host's drawing settings (not owned); null: the drawing code's
    // defaults.
    const DrawingSettings* drawingSettings() const noexcept { return drawingSettings_; }
    void setDrawingSettings(const DrawingSettings* settings) noexcept { drawingSettings_ = settings; }

    // Mapping: device = (logical - window origin) * viewport extent / window
    // extent + viewport origin, to the nearest integer. The metric modes set
    // their extents from the device's size (y up); MM_ISOTROPIC starts from
    // the MM_LOMETRIC extents and keeps both axes at the same physical scale;
    // MM_ANISOTROPIC keeps the extents it finds. Extents change only in those
    // two modes and never to 0. Results are the previous values.
    virtual int setMapMode(int mode);
    int mapMode() const noexcept { return state_.mapMode; }
    virtual Point32 setWindowOrg(std::int32_t x, std::int32_t y);
    virtual Point32 setViewportOrg(std::int32_t x, std::int32_t y);
    virtual Point32 offsetWindowOrg(std::int32_t dx, std::int32_t dy);
    virtual Point32 offsetViewportOrg(std::int32_t dx, std::int32_t dy);
    virtual Size32 setWindowExt(std::int32_t cx, std::int32_t cy);
    virtual Size32 setViewportExt(std::int32_t cx, std::int32_t cy);
    Point32 windowOrg() const noexcept { return state_.windowOrg; }
    Point32 viewportOrg() const noexcept { return state_.viewportOrg; }
    Size32 windowExt() const noexcept { return state_.windowExt; }
    Size32 viewportExt() const noexcept { return state_.viewportExt; }
    // Device pixels per logical unit, with sign (negative y for y-up modes).
    double scaleX() const noexcept;
    double scaleY() const noexcept;

    // Conversions in place; results are clamped to +-2^27 so that no
    // coordinate overflows later arithmetic.
    virtual void lpToDp(Point32* points, std::size_t count) const;
    virtual void dpToLp(Point32* points, std::size_t count) const;
    Point32 lpToDp(Point32 p) const
    {
        lpToDp(&p, 1);
        return p;
    }
    Point32 dpToLp(Point32 p) const
    {
        dpToLp(&p, 1);
        return p;
    }
    Rect32 lpToDp(const Rect32& r) const;
    Rect32 dpToLp(const Rect32& r) const;

    // Selected objects: each select returns what it replaces.
    virtual Pen selectPen(const Pen& pen);
    virtual Brush selectBrush(const Brush& brush);
    virtual LogFont selectFont(const LogFont& font);
    virtual bool selectStockObject(int object);
    const Pen& currentPen() const noexcept { return state_.pen; }
    const Brush& currentBrush() const noexcept { return state_.brush; }
    const LogFont& currentFont() const noexcept { return state_.font; }

    // Saved states: saveDC returns the new depth (1 for the first save);
    // restoreDC takes a depth, or a negative count relative to the last save.
    virtual int saveDC();
    virtual bool restoreDC(int saved);

    // Colours and modes (results: the previous values; invalid modes are
    // refused with 0 and change nothing).
    virtual ColorRef setTextColor(ColorRef c);
    virtual ColorRef setBkColor(ColorRef c);
    virtual int setBkMode(int mode);
    virtual std::uint32_t setTextAlign(std::uint32_t align);
    virtual int setROP2(int rop);
    virtual int setPolyFillMode(int mode);
    virtual int setStretchBltMode(int mode);
    virtual int setArcDirection(int direction);
    ColorRef textColor() const noexcept { return state_.textColor; }
    ColorRef bkColor() const noexcept { return state_.bkColor; }
    int bkMode() const noexcept { return state_.bkMode; }
    std::uint32_t textAlign() const noexcept { return state_.textAlign; }
    int rop2() const noexcept { return state_.rop2; }
    int polyFillMode() const noexcept { return state_.polyFillMode; }
    int stretchBltMode() const noexcept { return state_.stretchMode; }
    int arcDirection() const noexcept { return state_.arcDirection; }

    // Lines and figures, with the current pen (outline) and brush (fill), in
    // the current raster operation. Rectangles exclude their right and bottom
    // device edges. Arcs run counter-clockwise as seen on the device (or
    // clockwise with AD_CLOCKWISE) from the radial through the start point to
    // the radial through the end point; equal radials give the whole ellipse.
    virtual Point32 moveTo(std::int32_t x, std::int32_t y);
    virtual bool lineTo(std::int32_t x, std::int32_t y) = 0;
    Point32 currentPosition() const noexcept { return state_.current; }
    virtual bool polyline(const Point32* points, std::size_t count) = 0;
    // Polylines one after the other: the first counts[0] points, then the
    // next counts[1], and so on; runs of fewer than two points draw nothing.
    // Draws what a polyline call per run draws.
    virtual bool polyPolyline(const Point32* points, const std::size_t* counts, std::size_t runs);
    virtual bool polygon(const Point32* points, std::size_t count) = 0;
    // 1 + 3n points: a start point and n cubic segments.
    virtual bool polyBezier(const Point32* points, std::size_t count) = 0;
    virtual bool rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) = 0;
    virtual bool roundRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t cornerWidth,
                           std::int32_t cornerHeight) = 0;
    virtual bool ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) = 0;
    virtual bool arc(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t xStart,
                     std::int32_t yStart, std::int32_t xEnd, std::int32_t yEnd) = 0;
    virtual bool pie(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t xStart,
                     std::int32_t yStart, std::int32_t xEnd, std::int32_t yEnd) = 0;
    virtual bool chord(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t xStart,
                       std::int32_t yStart, std::int32_t xEnd, std::int32_t yEnd) = 0;
    // The pixel colour set, or CLR_INVALID outside the clip or device.
    virtual ColorRef setPixel(std::int32_t x, std::int32_t y, ColorRef c) = 0;
    // The pixel colour, or CLR_INVALID where the device cannot be read.
    virtual ColorRef getPixel(std::int32_t x, std::int32_t y) const = 0;

    // Rectangle fills, independent of the pen and the raster operation.
    virtual bool fillRect(const Rect32& r, const Brush& brush) = 0;
    virtual bool frameRect(const Rect32& r, const Brush& brush) = 0;
    virtual bool invertRect(const Rect32& r) = 0;
    virtual void fillSolidRect(const Rect32& r, ColorRef c) = 0;

    // Text in the selected font and text colour, placed by the text alignment
    // (TA_UPDATECP: at the current position, which then moves along). The
    // font's escapement turns the line about its reference point, counter-
    // clockwise in y-down logical space, so that in the y-up modes 900 reads
    // downwards; glyphs are never mirrored. Strings are Windows-1252.
    virtual bool textOut(std::int32_t x, std::int32_t y, std::string_view text);
    virtual bool extTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const Rect32* rect,
                            std::string_view text);
    // Tab stops are logical positions from tabOrigin: none gives a stop every
    // eight average character widths, one gives a stop every that many
    // units; beyond the last listed stop the stops repeat at the last one's
    // interval. Result: the extent of the line.
    virtual Size32 tabbedTextOut(std::int32_t x, std::int32_t y, std::string_view text,
                                 std::span<const std::int32_t> tabStops, std::int32_t tabOrigin);
    // The lines of text laid out in the rectangle by the DT_ format; result:
    // the height of the text in logical units (0 when nothing was laid out).
    // DT_CALCRECT only measures, and sets the rectangle's right and bottom.
    virtual std::int32_t drawText(std::string_view text, Rect32& rect, std::uint32_t format);
    virtual Size32 getTextExtent(std::string_view text);
    virtual Size32 getTabbedTextExtent(std::string_view text, std::span<const std::int32_t> tabStops);
    virtual TextMetric getTextMetrics();

    // Images: destination in logical units, source in image pixels; a
    // negative destination width or height mirrors the image. Results: false
    // (or 0 lines) for a null image, a bad bitmap or an unsupported operation.
    virtual bool bitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const QImage& src,
                        std::int32_t sx, std::int32_t sy, std::uint32_t rop) = 0;
    virtual bool stretchBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const QImage& src,
                            std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh, std::uint32_t rop) = 0;
    // Source rectangle in bitmap coordinates (for bottom-up bitmaps y counts
    // from the bottom row). Result: the number of source lines, 0 on failure.
    virtual int stretchDIBits(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t sx,
                              std::int32_t sy, std::int32_t sw, std::int32_t sh, std::span<const std::uint8_t> bits,
                              std::span<const std::uint8_t> bitmapInfo, std::uint32_t usage, std::uint32_t rop);

    // Clipping, kept in device coordinates (a later change of mapping does
    // not move it). Results: NULLREGION, SIMPLEREGION or COMPLEXREGION.
    virtual int intersectClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
    virtual int excludeClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
    // A logical rectangle as the whole clip region; null removes clipping.
    virtual int selectClipRect(const Rect32* r);
    // The smallest logical rectangle around what can be drawn.
    virtual int getClipBox(Rect32& box) const;
    bool ptVisible(std::int32_t x, std::int32_t y) const;
    bool rectVisible(const Rect32& r) const;

protected:
    struct State {
        int mapMode = MM_TEXT;
        Point32 windowOrg{}, viewportOrg{};
        Size32 windowExt{1, 1}, viewportExt{1, 1};
        Pen pen;
        Brush brush;
        LogFont font;
        ColorRef textColor = 0;
        ColorRef bkColor = rgb(255, 255, 255);
        int bkMode = OPAQUE;
        std::uint32_t textAlign = TA_LEFT | TA_TOP;
        int rop2 = R2_COPYPEN;
        int polyFillMode = ALTERNATE;
        int stretchMode = BLACKONWHITE;
        int arcDirection = AD_COUNTERCLOCKWISE;
        Point32 current{};
        std::shared_ptr<const QRegion> clip; // device pixels; null: none
    };

    // A point of the device in floating point.
    struct DevPoint {
        double x = 0, y = 0;
    };
    // Where a line of text goes, in device pixels: the top-left corner of
    // its cell, the unit vector along the baseline, and its size.
    struct TextPlace {
        DevPoint topLeft;
        DevPoint along{1, 0};
        double width = 0, ascent = 0, descent = 0;
    };
    // Font measures in device pixels.
    struct DeviceFontMetrics {
        double ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
        double aveCharWidth = 0, maxCharWidth = 0;
    };

    const State& state() const noexcept { return state_; }
    const QRegion* deviceClip() const noexcept { return state_.clip.get(); }
    DevPoint toDevice(double x, double y) const noexcept;
    DevPoint toLogical(double x, double y) const noexcept;
    // The device bounds in pixels (for clipping results).
    virtual Rect32 deviceBounds() const;

    // Measuring and drawing text, in device pixels, with the selected font.
    virtual double textWidthDevice(std::string_view text) = 0;
    virtual DeviceFontMetrics fontMetricsDevice() = 0;
    // Draws one run with its cell's top-left corner at place.topLeft,
    // optionally clipped to a device rectangle and over the background.
    virtual void drawTextRun(const TextPlace& place, std::string_view text, const Rect32* deviceClipRect,
                             bool opaque) = 0;

    // The placement of a run at a logical reference point by the alignment.
    TextPlace placeText(DevPoint ref, double width);
    // Moves the current position after a TA_UPDATECP output.
    void advanceCurrent(const TextPlace& place, double width);
    // Width in device pixels of a line with tabs expanded by the stops.
    double tabbedWidth(std::string_view text, std::span<const std::int32_t> tabStops, double originOffset);
    int clipComplexity() const;
    // The height of the font's cell in logical units (ascent + descent).
    std::int32_t cellHeight();

private:
    void setClip(std::shared_ptr<const QRegion> region);
    void applyIsotropy();
    Size32 metricWindowExt(int mode) const;

    DeviceCaps caps_;
    bool printing_ = false;
    bool metafile_ = false;
    const DrawingSettings* drawingSettings_ = nullptr;
    State state_;
    std::vector<State> saved_;
};

// The device context over QPainter. Everything is converted to device
// pixels and drawn without antialiasing, so that figures land on the pixels
// the mapping gives. Raster operations other than R2_COPYPEN need a raster
// paint engine (images, widgets): elsewhere (printers, SVG) figures are drawn
// with the plain colour, except R2_NOP, which draws nothing.
class PainterDC : public DeviceContext {
public:
    struct Options {
        bool printing = false;
        bool metafile = false;
    };
    // Paints into an image, which must outlive the context.
    PainterDC(QImage& image, const DeviceCaps& caps, Options options);
    explicit PainterDC(QImage& image);
    // Paints on any device (widget, printer, SVG generator).
    PainterDC(QPaintDevice& device, const DeviceCaps& caps, Options options);
    // Paints with a painter that is already active; its state is saved here
    // and restored when the context ends.
    PainterDC(QPainter& painter, const DeviceCaps& caps, Options options);
    ~PainterDC() override;

    bool lineTo(std::int32_t x, std::int32_t y) override;
    bool polyline(const Point32* points, std::size_t count) override;
    // One preparation of the painter for all runs.
    bool polyPolyline(const Point32* points, const std::size_t* counts, std::size_t runs) override;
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
    bool bitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const QImage& src, std::int32_t sx,
                std::int32_t sy, std::uint32_t rop) override;
    bool stretchBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const QImage& src, std::int32_t sx,
                    std::int32_t sy, std::int32_t sw, std::int32_t sh, std::uint32_t rop) override;

    // The QFont the selected LogFont gives under the current mapping.
    QFont currentQFont() const;
    // Whether raster operations take effect on this device.
    bool supportsRasterOps() const noexcept { return rasterOps_; }
    // The painter itself, for drawing this context cannot do; what the
    // caller changes there is set again by the next figure.
    QPainter& painter() noexcept;

protected:
    Rect32 deviceBounds() const override;
    double textWidthDevice(std::string_view text) override;
    DeviceFontMetrics fontMetricsDevice() override;
    void drawTextRun(const TextPlace& place, std::string_view text, const Rect32* deviceClipRect, bool opaque) override;

private:
    struct Impl;
    void init();
    // Prepares the painter for a figure; false when nothing is to be drawn.
    bool prepare(bool withBrush);
    // Sets the painter's clip to the context's clip region (only when it
    // changed since it was last set).
    void applyClip();
    // Sets the painter's composition mode when it differs.
    void setComposition(int mode);
    // The bounds of the clip last set on the painter; null: none.
    const QRect* appliedClipBox() const noexcept;
    // Draws one polyline of device points with the painter prepared;
    // stamps: short wide segments may be stamped into the image.
    void strokePrepared(const QPolygon& poly, bool stamps);
    bool drawArcFigure(int kind, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t xs,
                       std::int32_t ys, std::int32_t xe, std::int32_t ye);

    std::unique_ptr<QPainter> ownPainter_;
    QPainter* painter_ = nullptr;
    QImage* image_ = nullptr;
    bool borrowed_ = false;
    bool rasterOps_ = false;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
