/*
 * Carries out the drawing calls of a Windows-style device context on a QPainter. DeviceContext
 * holds the drawing state, maps logical units to device pixels and lays out text; PainterDC
 * supplies the font measures and does the painting. A figure has its points mapped, then prepare()
 * brings the painter in line with the state, setting what differs from its record of the last
 * settings. Fills and image copies skip prepare() and set just the clip and the mix mode. Text is
 * measured, placed by its alignment and angle, and handed to drawTextRun(). Bitmaps in memory are
 * first turned into a QImage.
 */
#include "platform/device_context.h"

#include "platform/qt_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <utility>

namespace platform {

namespace {

// Coordinates are held to this range so that the difference of two of them, at most 2^28, still
// fits 32 bits when a width or height is taken.
constexpr double kCoordLimit = 134217728.0; // 2^27

std::int32_t toCoord(double v) noexcept
{
    // Must come first: a NaN passes through clamp() unchanged, and lround() has no defined result
    // for it. Infinities are handled by the clamp.
    if (std::isnan(v))
        return 0;
    v = std::clamp(v, -kCoordLimit, kCoordLimit);
    return static_cast<std::int32_t>(std::lround(v));
}

int sign(std::int32_t v) noexcept
{
    // Zero counts as positive, so a product with the result never loses its size.
    return v < 0 ? -1 : 1;
}

QColor qcolor(ColorRef c)
{
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

ColorRef colorRefOf(QRgb c)
{
    return rgb(static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
               static_cast<std::uint8_t>(qBlue(c)));
}

// A normalized device rectangle from two device corners: [left, right) x [top, bottom).
QRect deviceRect(Point32 a, Point32 b)
{
    // The corners may come in either order, since a mapping can flip an axis. (10, 20) and (4, 5)
    // give left 4, top 5, width 6, height 15: the pixels 4 to 9 across and 5 to 19 down.
    const int l = std::min(a.x, b.x), r = std::max(a.x, b.x);
    const int t = std::min(a.y, b.y), bt = std::max(a.y, b.y);
    return QRect(l, t, r - l, bt - t);
}

// Splits Windows-1252 text at tabs: the pieces and where each one starts,
// in device pixels from the start of the line.
struct TabPiece {
    double offset;
    // A view into the text that was split, which must outlive the piece.
    std::string_view text;
};

} // namespace

// ---------------------------------------------------------------------------
// Pens and device capabilities

bool Pen::isGeometric() const noexcept
{
    // Geometric pens scale with the mapping. An extended pen says so in its type bits; a plain pen
    // is one when it has a width, and width 0 means one pixel at any scale.
    if (extended)
        return (style & PS_TYPE_MASK) == PS_GEOMETRIC;
    return width > 0;
}

std::uint32_t Pen::effectiveDash() const noexcept
{
    const std::uint32_t s = style & PS_STYLE_MASK;
    if (s == PS_NULL)
        return PS_NULL;
    // Styles without a pattern of their own here are drawn solid.
    if (s == PS_INSIDEFRAME || s == PS_USERSTYLE || s > PS_ALTERNATE)
        return PS_SOLID;
    // Plain pens lose their dashes above width 1, extended pens keep them: PS_DASH at width 2 is
    // solid, at width 1 dashed. The width compared is the logical one, before scaling.
    if (!extended && width > 1 && s >= PS_DASH && s <= PS_DASHDOTDOT)
        return PS_SOLID;
    return s;
}

DeviceCaps DeviceCaps::fromDpi(int widthPx, int heightPx, double dpiX, double dpiY, int technology)
{
    DeviceCaps c;
    // Written as a negation so that NaN is caught as well as zero and negative values. One bad
    // resolution replaces both, which keeps the pixels square.
    if (!(dpiX > 0) || !(dpiY > 0))
        dpiX = dpiY = 96;
    c.horzRes = std::max(1, widthPx);
    c.vertRes = std::max(1, heightPx);
    // Pixels over dots per inch gives inches, times 25.4 millimetres: 1920 pixels at 96 dpi are
    // 508 mm. The lower bound of 1 matters because applyIsotropy() divides by these sizes.
    c.horzSize = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(c.horzRes * 25.4 / dpiX)));
    c.vertSize = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(c.vertRes * 25.4 / dpiY)));
    c.logPixelsX = static_cast<std::int32_t>(std::lround(dpiX));
    c.logPixelsY = static_cast<std::int32_t>(std::lround(dpiY));
    c.technology = technology;
    // For a printer the sheet is taken to be the printable area itself; the offsets keep their
    // defaults.
    if (technology == DT_RASPRINTER) {
        c.physicalWidth = c.horzRes;
        c.physicalHeight = c.vertRes;
    }
    return c;
}

std::int32_t DeviceCaps::value(int index) const noexcept
{
    switch (index) {
    case TECHNOLOGY: return technology;
    case HORZSIZE: return horzSize;
    case VERTSIZE: return vertSize;
    case HORZRES: return horzRes;
    case VERTRES: return vertRes;
    case BITSPIXEL: return bitsPixel;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return 0x7E99; // bitmaps, scaling, DIBs, stretching
    case LOGPIXELSX: return logPixelsX;
    case LOGPIXELSY: return logPixelsY;
    case PHYSICALWIDTH: return physicalWidth;
    case PHYSICALHEIGHT: return physicalHeight;
    case PHYSICALOFFSETX: return physicalOffsetX;
    case PHYSICALOFFSETY: return physicalOffsetY;
    default: return 0;
    }
}

DeviceCaps screenDeviceCaps()
{
    // The answer when there is no screen to ask; the values below replace its fields one by one.
    DeviceCaps caps = DeviceCaps::fromDpi(1920, 1080, 96, 96);
    // Screens exist under a QGuiApplication. A console program, or one without an application
    // object, fails this cast and gets the defaults.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return caps;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return caps;
    const double ratio = screen->devicePixelRatio();
    // Qt gives the geometry in device-independent pixels; the ratio turns it into real ones. A
    // width of 1280 at ratio 1.5 is 1920 pixels.
    const QSize px = screen->geometry().size() * ratio;
    const QSizeF mm = screen->physicalSize();
    if (px.width() <= 0 || px.height() <= 0)
        return caps;
    caps.horzRes = px.width();
    caps.vertRes = px.height();
    // Some screens report no physical size. The millimetres are then worked out from the pixels at
    // 96 dpi, so the metric map modes still have a usable size.
    if (mm.width() >= 1 && mm.height() >= 1) {
        caps.horzSize = static_cast<std::int32_t>(std::lround(mm.width()));
        caps.vertSize = static_cast<std::int32_t>(std::lround(mm.height()));
    } else {
        caps.horzSize = static_cast<std::int32_t>(std::lround(caps.horzRes * 25.4 / 96));
        caps.vertSize = static_cast<std::int32_t>(std::lround(caps.vertRes * 25.4 / 96));
    }
    // Scaled by the same ratio as the pixels, so that inches keep their length: 96 dpi at ratio
    // 1.5 becomes 144.
    caps.logPixelsX = static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInchX() * ratio));
    caps.logPixelsY = static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInchY() * ratio));
    caps.bitsPixel = screen->depth();
    return caps;
}

// ---------------------------------------------------------------------------
// Fonts

void takeQFontIntoLogFont(const QFont& chosen, LogFont& font)
{
    // A negative height means the size of the letters without the internal leading. pixelSize() is
    // -1 for a font set in points, which is then converted at 96 dpi and cut to a whole number: 12
    // points give -16, 10 points give -13.
    font.height = -(chosen.pixelSize() > 0 ? chosen.pixelSize() : static_cast<int>(chosen.pointSizeF() * 96 / 72));
    // Intermediate weights are lost here: a font is stored as either bold or normal.
    font.weight = chosen.bold() ? 700 : 400;
    font.italic = chosen.italic() ? 1 : 0;
    font.underline = chosen.underline() ? 1 : 0;
    font.strikeOut = chosen.strikeOut() ? 1 : 0;
    font.setFace(fromQString(chosen.family()));
}

// Both sizes are in device pixels, already scaled by the caller. A negative height is the letter
// size, a positive one the whole cell and 0 picks the default of 16 pixels; a width of 0 keeps the
// font's natural width.
QFont qfontFromLogFont(const LogFont& lf, double deviceHeight, double deviceWidth)
{
    QFont f;
    const std::string face = lf.face();
    const std::string lower = asciiLower(face);
    QFont::StyleHint hint = QFont::AnyStyle;
    switch (lf.pitchAndFamily & 0xF0) {
    case FF_ROMAN: hint = QFont::Serif; break;
    case FF_SWISS: hint = QFont::SansSerif; break;
    case FF_MODERN: hint = QFont::TypeWriter; break;
    case FF_SCRIPT: hint = QFont::Cursive; break;
    case FF_DECORATIVE: hint = QFont::Decorative; break;
    default: break;
    }
    // These names override the family bits read above. The faces are often not installed outside
    // Windows, and the hint then steers Qt to a substitute of the same kind.
    if (lower == "ms sans serif" || lower == "ms shell dlg" || lower == "ms shell dlg 2" || lower == "system")
        hint = QFont::SansSerif;
    else if (lower == "courier" || lower == "courier new" || lower == "fixedsys" || lower == "terminal")
        hint = QFont::TypeWriter;
    else if (lower == "ms serif" || lower == "times new roman")
        hint = QFont::Serif;
    if (!face.empty())
        f.setFamily(toQString(face));
    if (hint != QFont::AnyStyle)
        f.setStyleHint(hint);
    if ((lf.pitchAndFamily & 0x03) == FIXED_PITCH)
        f.setFixedPitch(true);

    int px = 16;
    if (deviceHeight < 0) {
        px = static_cast<int>(std::lround(std::min(-deviceHeight, 32767.0)));
    } else if (deviceHeight > 0) {
        // A positive height is the whole cell: scale from a probe size.
        QFont probe = f;
        probe.setPixelSize(256);
        const QFontMetricsF fm(probe);
        // The ratio of letter size to cell is taken from the probe. If 256 pixels give a cell of
        // 300, a requested cell of 20 becomes 20 * 256 / 300, rounded to 17 pixels.
        const double cell = fm.ascent() + fm.descent();
        const double em = cell > 0 ? 256.0 / cell : 1.0;
        px = static_cast<int>(std::lround(std::min(deviceHeight * em, 32767.0)));
    }
    // Qt refuses a pixel size of zero or less, and a strongly reduced mapping can round the size
    // down to 0.
    f.setPixelSize(std::max(1, px));

    // A weight of 0 means "don't care" and becomes normal. The clamp keeps the value in the 1 to
    // 1000 that Qt's weights span.
    const int weight = lf.weight <= 0 ? FW_NORMAL : std::clamp<int>(lf.weight, 1, 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(lf.italic != 0);
    f.setUnderline(lf.underline != 0);
    f.setStrikeOut(lf.strikeOut != 0);
    f.setKerning(false);
    if (lf.quality == NONANTIALIASED_QUALITY)
        f.setStyleStrategy(QFont::NoAntialias);
    else if (lf.quality == ANTIALIASED_QUALITY)
        f.setStyleStrategy(QFont::PreferAntialias);
    // Has to follow the size, weight and style settings, since the natural width is measured from
    // the font as built so far. A wanted average of 12 pixels against a natural 8 gives a stretch
    // of 150 percent.
    if (deviceWidth > 0) {
        const double natural = QFontMetricsF(f).averageCharWidth();
        if (natural > 0)
            f.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * deviceWidth / natural)), 1, 4000));
    }
    return f;
}

// ---------------------------------------------------------------------------
// Bitmaps

namespace {

// The fields of a bitmap-info header this reader uses.
struct DibHeader {
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    // The height without its sign; the sign is kept in bottomUp.
    std::int64_t rows = 0;
    bool bottomUp = false;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t clrUsed = 0;
};

// False for a header that is short or describes no bitmap, or one too big
// to be made.
bool readDibHeader(std::span<const std::uint8_t> info, DibHeader& hdr)
{
    // The fields read below lie within the first 40 bytes, so this test has to precede them.
    if (info.size() < 40)
        return false;
    const std::uint8_t* h = info.data();
    hdr.headerSize = getLE32(h);
    hdr.width = static_cast<std::int32_t>(getLE32(h + 4));
    const std::int32_t height = static_cast<std::int32_t>(getLE32(h + 8));
    hdr.bitCount = getLE16(h + 14);
    hdr.compression = getLE32(h + 16);
    hdr.clrUsed = getLE32(h + 32);
    // Longer headers are accepted, but the stated length must lie inside the data: the masks and
    // the colour table are located from it.
    if (hdr.headerSize < 40 || hdr.headerSize > info.size())
        return false;
    // A negative height marks rows stored from the top down. The smallest 32-bit value is refused
    // because it has no positive counterpart.
    if (hdr.width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
        return false;
    hdr.rows = std::abs(static_cast<std::int64_t>(height));
    // Limits each side, and the area to 2^26 pixels: 8192 by 8192 just passes. The product is
    // formed in 64 bits because rows is a 64-bit value.
    if (hdr.width > 32768 || hdr.rows > 32768 || hdr.width * hdr.rows > (std::int64_t(1) << 26))
        return false;
    hdr.bottomUp = height > 0;
    return true;
}

// The red, green and blue masks of 16- and 32-bit pixels (given after the
// header for bit fields) and where the colour table starts; false for a
// compression that is not read.
bool readColorMasks(std::span<const std::uint8_t> info, const DibHeader& hdr, std::uint32_t (&masks)[3],
                    std::size_t& tableOffset)
{
    const std::uint8_t* h = info.data();
    tableOffset = hdr.headerSize;
    if (hdr.compression == 3) { // bit fields
        if (hdr.bitCount != 16 && hdr.bitCount != 32)
            return false;
        // A header of 52 bytes or more has the three masks inside it, at offsets 40, 44 and 48. A
        // shorter one is followed by them, which moves the colour table 12 bytes further on.
        if (hdr.headerSize >= 52) {
            for (int i = 0; i < 3; ++i)
                masks[i] = getLE32(h + 40 + 4 * i);
        } else {
            if (info.size() < hdr.headerSize + 12)
                return false;
            for (int i = 0; i < 3; ++i)
                masks[i] = getLE32(h + hdr.headerSize + 4 * i);
            tableOffset += 12;
        }
    } else if (hdr.compression != 0) {
        // Run-length and other packed forms are refused; dibPixel() reads plain rows.
        return false;
    } else if (hdr.bitCount == 16) {
        // The layout of 16-bit pixels that come without masks: five bits a channel, red highest,
        // the top bit unused.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (hdr.bitCount == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }
    return true;
}

// The colour table of 1-, 4- and 8-bit pixels; false for a short table or
// a pixel size that is not read.
bool readPalette(std::span<const std::uint8_t> info, const DibHeader& hdr, std::size_t tableOffset,
                 std::vector<QRgb>& palette)
{
    const std::uint16_t bitCount = hdr.bitCount;
    // These depths have no table to read, so the result just tells whether dibPixel() knows the
    // depth.
    if (bitCount != 1 && bitCount != 4 && bitCount != 8)
        return bitCount == 16 || bitCount == 24 || bitCount == 32;
    const std::uint32_t maxColors = 1u << bitCount;
    // A count of 0 stands for the full table, and a larger count than the depth can index is cut:
    // 20 entries at 4 bits become 16.
    const std::uint32_t n = hdr.clrUsed == 0 ? maxColors : std::min(hdr.clrUsed, maxColors);
    if (info.size() < tableOffset + 4ull * n)
        return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        // An entry is stored as blue, green, red and an unused byte.
        const std::uint8_t* q = info.data() + tableOffset + 4 * i;
        palette.push_back(qRgb(q[2], q[1], q[0]));
    }
    return true;
}

// The value of the masked bits scaled to 0..255.
int maskChannel(std::uint32_t v, std::uint32_t mask)
{
    // An empty mask must leave here: the loop below looks for the lowest set bit and would find
    // none.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const std::uint32_t m = mask >> shift;
    // Moves the channel down to bit 0, then scales with rounding. For mask 0x7C00 and value 0x4000
    // the shift is 10, m is 31 and x is 16, so the result is (4080 + 15) / 31 = 132.
    const std::uint32_t x = (v >> shift) & m;
    return static_cast<int>((x * 255u + m / 2) / m);
}

QRgb dibPixel(const std::uint8_t* row, std::int32_t x, std::uint16_t bitCount, const std::vector<QRgb>& palette,
              const std::uint32_t (&masks)[3])
{
    switch (bitCount) {
    case 1:
    case 4:
    case 8: {
        const std::uint32_t bitPos = static_cast<std::uint32_t>(x) * bitCount;
        const std::uint8_t byte = row[bitPos / 8];
        // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 2 starts at bit 8
        // and takes byte 1 shifted by 4; x = 3 starts at bit 12 and takes the same byte unshifted.
        const std::uint32_t idx = (byte >> (8 - bitCount - bitPos % 8)) & ((1u << bitCount) - 1);
        // A table shorter than the depth allows can leave an index without an entry; such a pixel
        // is black.
        return idx < palette.size() ? palette[idx] : qRgb(0, 0, 0);
    }
    case 16: {
        const std::uint32_t v = getLE16(row + 2 * x);
        return qRgb(maskChannel(v, masks[0]), maskChannel(v, masks[1]), maskChannel(v, masks[2]));
    }
    // Stored as blue, green, red.
    case 24: return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32: {
        const std::uint32_t v = getLE32(row + 4 * x);
        return qRgb(maskChannel(v, masks[0]), maskChannel(v, masks[1]), maskChannel(v, masks[2]));
    }
    default: return qRgb(0, 0, 0);
    }
}

} // namespace

// Gives a null image for a header, table or pixel block that cannot be read. The header goes first
// because the two readers after it rely on its checked size and depth.
QImage imageFromDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits)
{
    DibHeader hdr;
    if (!readDibHeader(info, hdr))
        return {};
    // Stay zero for depths that do not use them; dibPixel() looks at them for 16 and 32 bits.
    std::uint32_t masks[3] = {0, 0, 0};
    std::size_t tableOffset = 0;
    if (!readColorMasks(info, hdr, masks, tableOffset))
        return {};
    std::vector<QRgb> palette;
    if (!readPalette(info, hdr, tableOffset, palette))
        return {};
    const std::int64_t rows = hdr.rows;
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which take 4 words
    // or 16 bytes.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(hdr.width) * hdr.bitCount + 31) / 32) * 4;
    // The loop below does no range checks of its own and depends on this one.
    if (bits.size() < stride * static_cast<std::uint64_t>(rows))
        return {};
    QImage img(hdr.width, static_cast<int>(rows), QImage::Format_RGB32);
    if (img.isNull())
        return {};
    for (std::int64_t y = 0; y < rows; ++y) {
        // A bottom-up bitmap stores its last row first: of three rows, image row 0 comes from
        // stored row 2.
        const std::int64_t srcRow = hdr.bottomUp ? rows - 1 - y : y;
        const std::uint8_t* row = bits.data() + srcRow * stride;
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(y)));
        for (std::int32_t x = 0; x < hdr.width; ++x)
            out[x] = dibPixel(row, x, hdr.bitCount, palette, masks);
    }
    return img;
}

// ---------------------------------------------------------------------------
// DeviceContext: state, mapping, clipping, text layout

DeviceContext::DeviceContext(const DeviceCaps& caps, bool printing, bool metafile)
    : caps_(caps), printing_(printing), metafile_(metafile)
{
    // Resolutions and sizes of at least 1 keep the map-mode arithmetic from dividing by zero and
    // the extents from becoming zero.
    caps_.horzRes = std::max(1, caps_.horzRes);
    caps_.vertRes = std::max(1, caps_.vertRes);
    caps_.horzSize = std::max(1, caps_.horzSize);
    caps_.vertSize = std::max(1, caps_.vertSize);
    state_.pen = Pen::create(PS_SOLID, 0, rgb(0, 0, 0));
    state_.brush = Brush::solid(rgb(255, 255, 255));
}

DeviceContext::~DeviceContext() = default;

std::int32_t DeviceContext::getDeviceCaps(int index) const
{
    return caps_.value(index);
}

// The device's size in the units of a metric mode. Paired with the resolution as viewport extent
// it yields the scale: 508 mm in MM_LOMETRIC are 5080 units of a tenth of a millimetre, over 1920
// pixels.
Size32 DeviceContext::metricWindowExt(int mode) const
{
    double unitsPerMm = 1;
    switch (mode) {
    case MM_LOMETRIC: unitsPerMm = 10; break;
    case MM_HIMETRIC: unitsPerMm = 100; break;
    case MM_LOENGLISH: unitsPerMm = 100 / 25.4; break;
    case MM_HIENGLISH: unitsPerMm = 1000 / 25.4; break;
    case MM_TWIPS: unitsPerMm = 1440 / 25.4; break;
    default: break;
    }
    return Size32{std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(caps_.horzSize * unitsPerMm))),
                  std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(caps_.vertSize * unitsPerMm)))};
}

int DeviceContext::setMapMode(int mode)
{
    // An answer of 0 means refused, with the state unchanged.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    const int previous = state_.mapMode;
    state_.mapMode = mode;
    // MM_ANISOTROPIC matches none of these branches, so it starts with the extents of the mode
    // before it and leaves them to the caller.
    if (mode == MM_TEXT) {
        state_.windowExt = {1, 1};
        state_.viewportExt = {1, 1};
    } else if (mode <= MM_TWIPS) {
        state_.windowExt = metricWindowExt(mode);
        // The negative height turns the y axis round: in the metric modes logical y grows upwards
        // while device y grows downwards.
        state_.viewportExt = {caps_.horzRes, -caps_.vertRes};
    } else if (mode == MM_ISOTROPIC) {
        // Starts from tenths of a millimetre; setWindowExt() and setViewportExt() may change the
        // extents afterwards.
        state_.windowExt = metricWindowExt(MM_LOMETRIC);
        state_.viewportExt = {caps_.horzRes, -caps_.vertRes};
        applyIsotropy();
    }
    return previous;
}

// Makes a logical unit equally long on both axes by shrinking the viewport extent of the axis with
// the longer unit. With square pixels, a 100 by 100 window and a 400 by 200 viewport, kx is twice
// ky and the viewport becomes 200 by 200. Neither extent may be zero on entry.
void DeviceContext::applyIsotropy()
{
    const Size32 w = state_.windowExt;
    Size32& v = state_.viewportExt;
    // Millimetres per logical unit along each axis.
    const double kx = std::abs(static_cast<double>(v.cx)) * caps_.horzSize / caps_.horzRes / std::abs(double(w.cx));
    const double ky = std::abs(static_cast<double>(v.cy)) * caps_.vertSize / caps_.vertRes / std::abs(double(w.cy));
    if (kx < ky) {
        const double cy = kx * std::abs(double(w.cy)) * caps_.vertRes / caps_.vertSize;
        // The sign is put back because it holds the direction of the axis, and the size stays at
        // least 1 so that toLogical() can divide by the scale.
        v.cy = sign(v.cy) * std::max<std::int32_t>(1, toCoord(cy));
    } else if (ky < kx) {
        const double cx = ky * std::abs(double(w.cx)) * caps_.horzRes / caps_.horzSize;
        v.cx = sign(v.cx) * std::max<std::int32_t>(1, toCoord(cx));
    }
}

Point32 DeviceContext::setWindowOrg(std::int32_t x, std::int32_t y)
{
    const Point32 previous = state_.windowOrg;
    state_.windowOrg = {x, y};
    return previous;
}

Point32 DeviceContext::setViewportOrg(std::int32_t x, std::int32_t y)
{
    const Point32 previous = state_.viewportOrg;
    state_.viewportOrg = {x, y};
    return previous;
}

Point32 DeviceContext::offsetWindowOrg(std::int32_t dx, std::int32_t dy)
{
    const Point32 p = state_.windowOrg;
    // Added as doubles and then limited, so that large offsets do not overflow 32 bits.
    return setWindowOrg(toCoord(double(p.x) + dx), toCoord(double(p.y) + dy));
}

Point32 DeviceContext::offsetViewportOrg(std::int32_t dx, std::int32_t dy)
{
    const Point32 p = state_.viewportOrg;
    return setViewportOrg(toCoord(double(p.x) + dx), toCoord(double(p.y) + dy));
}

Size32 DeviceContext::setWindowExt(std::int32_t cx, std::int32_t cy)
{
    const Size32 previous = state_.windowExt;
    // The other modes fix their extents; the call changes nothing there and answers with those in
    // force.
    if (state_.mapMode != MM_ISOTROPIC && state_.mapMode != MM_ANISOTROPIC)
        return previous;
    // Zero would make the scale zero or infinite. The empty size tells the caller that the call
    // was refused.
    if (cx == 0 || cy == 0)
        return Size32{};
    state_.windowExt = {cx, cy};
    // This can cut the viewport extent, and a later window extent does not give back what was cut.
    // Callers should therefore set the window extent first and the viewport extent after it.
    if (state_.mapMode == MM_ISOTROPIC)
        applyIsotropy();
    return previous;
}

Size32 DeviceContext::setViewportExt(std::int32_t cx, std::int32_t cy)
{
    const Size32 previous = state_.viewportExt;
    if (state_.mapMode != MM_ISOTROPIC && state_.mapMode != MM_ANISOTROPIC)
        return previous;
    if (cx == 0 || cy == 0)
        return Size32{};
    state_.viewportExt = {cx, cy};
    if (state_.mapMode == MM_ISOTROPIC)
        applyIsotropy();
    return previous;
}

double DeviceContext::scaleX() const noexcept
{
    // Negative when the axis runs the other way on the device. Code that needs a length takes the
    // absolute value, code that needs a position keeps the sign.
    return static_cast<double>(state_.viewportExt.cx) / state_.windowExt.cx;
}

double DeviceContext::scaleY() const noexcept
{
    return static_cast<double>(state_.viewportExt.cy) / state_.windowExt.cy;
}

DeviceContext::DevPoint DeviceContext::toDevice(double x, double y) const noexcept
{
    // The result is not rounded, so text can be placed at fractions of a pixel; lpToDp() does the
    // rounding for figures. With window origin 100, scale 2 and viewport origin 10, x = 150 gives
    // 110.
    return DevPoint{(x - state_.windowOrg.x) * scaleX() + state_.viewportOrg.x,
                    (y - state_.windowOrg.y) * scaleY() + state_.viewportOrg.y};
}

DeviceContext::DevPoint DeviceContext::toLogical(double x, double y) const noexcept
{
    return DevPoint{(x - state_.viewportOrg.x) / scaleX() + state_.windowOrg.x,
                    (y - state_.viewportOrg.y) / scaleY() + state_.windowOrg.y};
}

void DeviceContext::lpToDp(Point32* points, std::size_t count) const
{
    for (std::size_t i = 0; i < count; ++i) {
        const DevPoint d = toDevice(points[i].x, points[i].y);
        // Rounded to the nearest pixel and limited to the coordinate range, so converting back
        // with dpToLp() may not give the same point.
        points[i] = {toCoord(d.x), toCoord(d.y)};
    }
}

void DeviceContext::dpToLp(Point32* points, std::size_t count) const
{
    for (std::size_t i = 0; i < count; ++i) {
        const DevPoint d = toLogical(points[i].x, points[i].y);
        points[i] = {toCoord(d.x), toCoord(d.y)};
    }
}

Rect32 DeviceContext::lpToDp(const Rect32& r) const
{
    // The two corners are mapped separately and not sorted: when an axis is flipped, right may end
    // up less than left, or bottom less than top.
    Point32 p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    lpToDp(p, 2);
    return Rect32{p[0].x, p[0].y, p[1].x, p[1].y};
}

Rect32 DeviceContext::dpToLp(const Rect32& r) const
{
    Point32 p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    dpToLp(p, 2);
    return Rect32{p[0].x, p[0].y, p[1].x, p[1].y};
}

Pen DeviceContext::selectPen(const Pen& pen)
{
    // This just notes the pen; PainterDC::prepare() gives it to the painter with the next figure.
    // The old pen is returned so that the caller can select it again.
    return std::exchange(state_.pen, pen);
}

Brush DeviceContext::selectBrush(const Brush& brush)
{
    return std::exchange(state_.brush, brush);
}

LogFont DeviceContext::selectFont(const LogFont& font)
{
    return std::exchange(state_.font, font);
}

bool DeviceContext::selectStockObject(int object)
{
    // Unlike the select functions this does not hand back the object replaced; a caller who needs
    // it must save it first. An unknown number changes nothing.
    switch (object) {
    case WHITE_BRUSH: state_.brush = Brush::solid(rgb(255, 255, 255)); return true;
    case LTGRAY_BRUSH: state_.brush = Brush::solid(rgb(192, 192, 192)); return true;
    case GRAY_BRUSH: state_.brush = Brush::solid(rgb(128, 128, 128)); return true;
    case DKGRAY_BRUSH: state_.brush = Brush::solid(rgb(64, 64, 64)); return true;
    case BLACK_BRUSH: state_.brush = Brush::solid(rgb(0, 0, 0)); return true;
    case NULL_BRUSH: state_.brush = Brush::hollow(); return true;
    case WHITE_PEN: state_.pen = Pen::create(PS_SOLID, 0, rgb(255, 255, 255)); return true;
    case BLACK_PEN: state_.pen = Pen::create(PS_SOLID, 0, rgb(0, 0, 0)); return true;
    case NULL_PEN: state_.pen = Pen::create(PS_NULL, 0, rgb(0, 0, 0)); return true;
    // These three stock fonts are all the default LogFont here.
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: state_.font = LogFont{}; return true;
    default: return false;
    }
}

int DeviceContext::saveDC()
{
    // The whole state is copied, including mapping, position and clip. The returned depth, 1 for
    // the first save, is what restoreDC() takes.
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

bool DeviceContext::restoreDC(int saved)
{
    const long depth = static_cast<long>(saved_.size());
    // Negative numbers count back from the latest save: at depth 3, -1 means 3 and -2 means 2.
    // Positive ones are depths as returned by saveDC().
    const long target = saved < 0 ? depth + saved + 1 : saved;
    if (saved == 0 || target < 1 || target > depth)
        return false;
    state_ = saved_[static_cast<std::size_t>(target - 1)];
    // The restored entry goes together with those saved after it, so one call can undo several
    // nested saves.
    saved_.resize(static_cast<std::size_t>(target - 1));
    return true;
}

ColorRef DeviceContext::setTextColor(ColorRef c)
{
    // The top byte is dropped, leaving the three colour bytes.
    return std::exchange(state_.textColor, c & 0xFFFFFF);
}
ColorRef DeviceContext::setBkColor(ColorRef c)
{
    return std::exchange(state_.bkColor, c & 0xFFFFFF);
}

int DeviceContext::setBkMode(int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return std::exchange(state_.bkMode, mode);
}

std::uint32_t DeviceContext::setTextAlign(std::uint32_t align)
{
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the mask keeps
    // those as well.
    return std::exchange(state_.textAlign, align & (TA_UPDATECP | TA_CENTER | TA_BASELINE));
}

int DeviceContext::setROP2(int rop)
{
    if (rop < R2_BLACK || rop > R2_WHITE)
        return 0;
    return std::exchange(state_.rop2, rop);
}

int DeviceContext::setPolyFillMode(int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    return std::exchange(state_.polyFillMode, mode);
}

int DeviceContext::setStretchBltMode(int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return std::exchange(state_.stretchMode, mode);
}

int DeviceContext::setArcDirection(int direction)
{
    if (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE)
        return 0;
    return std::exchange(state_.arcDirection, direction);
}

Point32 DeviceContext::moveTo(std::int32_t x, std::int32_t y)
{
    // The position is kept in logical units, so a change of mapping moves it on the device.
    return std::exchange(state_.current, Point32{x, y});
}

Rect32 DeviceContext::deviceBounds() const
{
    return Rect32{0, 0, caps_.horzRes, caps_.vertRes};
}

void DeviceContext::setClip(std::shared_ptr<const QRegion> region)
{
    // Regions are in device pixels. They are replaced and not edited in place, because
    // PainterDC::applyClip() takes the same pointer to mean the same region.
    state_.clip = std::move(region);
}

int DeviceContext::clipComplexity() const
{
    const Rect32 b = deviceBounds();
    QRegion effective(QRect(b.left, b.top, b.width(), b.height()));
    // Judged within the device's area: a clip that lies wholly outside it counts as empty.
    if (state_.clip)
        effective &= *state_.clip;
    if (effective.isEmpty())
        return NULLREGION;
    return effective.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int DeviceContext::intersectClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    // The rectangle is mapped now, so later changes of the mapping do not move the clip. Without a
    // clip so far, the rectangle itself becomes the clip.
    const QRegion rect(deviceRect(lpToDp(Point32{l, t}), lpToDp(Point32{r, b})));
    setClip(std::make_shared<const QRegion>(state_.clip ? (*state_.clip & rect) : rect));
    return clipComplexity();
}

int DeviceContext::excludeClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    const QRegion rect(deviceRect(lpToDp(Point32{l, t}), lpToDp(Point32{r, b})));
    const Rect32 bounds = deviceBounds();
    // No clip means the whole device, which has to be written out as a region before something can
    // be cut from it.
    const QRegion base =
        state_.clip ? *state_.clip : QRegion(QRect(bounds.left, bounds.top, bounds.width(), bounds.height()));
    setClip(std::make_shared<const QRegion>(base - rect));
    return clipComplexity();
}

int DeviceContext::selectClipRect(const Rect32* r)
{
    // Null removes the clip; a rectangle replaces the old clip instead of narrowing it as
    // intersectClipRect() does.
    if (!r)
        setClip(nullptr);
    else
        setClip(std::make_shared<const QRegion>(
            deviceRect(lpToDp(Point32{r->left, r->top}), lpToDp(Point32{r->right, r->bottom}))));
    return clipComplexity();
}

int DeviceContext::getClipBox(Rect32& box) const
{
    const Rect32 b = deviceBounds();
    QRegion effective(QRect(b.left, b.top, b.width(), b.height()));
    if (state_.clip)
        effective &= *state_.clip;
    const QRect br = effective.boundingRect();
    // QRect's right() and bottom() name the last pixel inside, so the outer edges are formed from
    // the width and height.
    box = dpToLp(Rect32{br.left(), br.top(), br.left() + br.width(), br.top() + br.height()});
    return clipComplexity();
}

bool DeviceContext::polyPolyline(const Point32* points, const std::size_t* counts, std::size_t runs)
{
    if (!points || !counts)
        return false;
    std::size_t first = 0;
    for (std::size_t k = 0; k < runs; ++k) {
        // A run of fewer than two points draws nothing, but its points are still stepped over:
        // counts 3, 1, 2 start at 0, 3 and 4.
        if (counts[k] >= 2)
            polyline(points + first, counts[k]);
        first += counts[k];
    }
    return true;
}

bool DeviceContext::ptVisible(std::int32_t x, std::int32_t y) const
{
    const Point32 d = lpToDp(Point32{x, y});
    const Rect32 b = deviceBounds();
    // The right and bottom edges lie outside, in keeping with the half-open device rectangles.
    if (d.x < b.left || d.x >= b.right || d.y < b.top || d.y >= b.bottom)
        return false;
    return !state_.clip || state_.clip->contains(QPoint(d.x, d.y));
}

bool DeviceContext::rectVisible(const Rect32& r) const
{
    const QRect d = deviceRect(lpToDp(Point32{r.left, r.top}), lpToDp(Point32{r.right, r.bottom}));
    const Rect32 b = deviceBounds();
    QRegion effective(QRect(b.left, b.top, b.width(), b.height()));
    if (state_.clip)
        effective &= *state_.clip;
    return effective.intersects(d);
}

// Turns a reference point in device pixels into the top-left corner of the text cell and a unit
// vector along the line. The alignment shifts are made along the text and across it, so they hold
// for slanted lines too.
DeviceContext::TextPlace DeviceContext::placeText(DevPoint ref, double width)
{
    const DeviceFontMetrics m = fontMetricsDevice();
    // The escapement counts tenths of a degree, so 1800 is half a turn. In MM_TEXT a value of 900
    // gives the direction (0, -1), straight up the device.
    const double angle = state_.font.escapement * std::numbers::pi / 1800.0;
    double ux = std::cos(angle) * scaleX();
    double uy = -std::sin(angle) * scaleY();
    const double len = std::hypot(ux, uy);
    // Brought to unit length, so that the widths measured in pixels can be multiplied by it
    // directly.
    if (len > 0) {
        ux /= len;
        uy /= len;
    } else {
        ux = 1;
        uy = 0;
    }
    // The text direction turned by a quarter: for a level line (1, 0) this is (0, 1).
    const double dx = -uy, dy = ux; // towards the bottom of the glyphs
    const std::uint32_t a = state_.textAlign;
    double along = 0;
    // TA_CENTER has to be compared as a whole and first, because it includes the bit of TA_RIGHT;
    // centred text would otherwise be set flush right. The vertical test below has the same order
    // for the same reason.
    if ((a & TA_CENTER) == TA_CENTER)
        along = -width / 2;
    else if (a & TA_RIGHT)
        along = -width;
    // By default the reference point is the top of the cell. With ascent 12 and descent 4,
    // baseline alignment moves the cell up by 12 and bottom alignment by 16.
    double down = 0;
    if ((a & TA_BASELINE) == TA_BASELINE)
        down = -m.ascent;
    else if (a & TA_BOTTOM)
        down = -(m.ascent + m.descent);
    TextPlace p;
    p.topLeft = DevPoint{ref.x + along * ux + down * dx, ref.y + along * uy + down * dy};
    p.along = DevPoint{ux, uy};
    p.width = width;
    p.ascent = m.ascent;
    p.descent = m.descent;
    return p;
}

void DeviceContext::advanceCurrent(const TextPlace& place, double width)
{
    const std::uint32_t a = state_.textAlign;
    // Centred text leaves the position alone, as it runs out to both sides of it.
    if (!(a & TA_UPDATECP) || (a & TA_CENTER) == TA_CENTER)
        return;
    const Point32 cur = state_.current;
    const DevPoint ref = toDevice(cur.x, cur.y);
    // Text set flush right ends at the position, so the position moves back to where the text
    // begins.
    const double step = (a & TA_RIGHT) ? -width : width;
    const DevPoint moved{ref.x + step * place.along.x, ref.y + step * place.along.y};
    const DevPoint l = toLogical(moved.x, moved.y);
    // Stored as whole logical units, so each output rounds the position once.
    state_.current = Point32{toCoord(l.x), toCoord(l.y)};
}

namespace {

// Where the pieces of a line with tabs start. Stops are device distances from
// the tab origin; `start` is the line's own distance from it.
std::vector<TabPiece> layoutTabs(std::string_view text, const std::vector<double>& stops, double defaultInterval,
                                 double start, const std::function<double(std::string_view)>& measure, double* total)
{
    std::vector<TabPiece> pieces;
    double pos = start;
    std::size_t from = 0;
    while (true) {
        const std::size_t tab = text.find('\t', from);
        const std::string_view piece = text.substr(from, tab == std::string_view::npos ? text.npos : tab - from);
        // Empty pieces are stored too, for instance between two tabs in a row or after a tab at
        // the end; the drawing code passes over them.
        pieces.push_back(TabPiece{pos - start, piece});
        pos += measure(piece);
        if (tab == std::string_view::npos)
            break;
        // The next stop beyond the position.
        double next = -1;
        // Picks the nearest stop beyond the position, whatever order the stops are in. The small
        // tolerance sends text that ends exactly on a stop to the following one.
        for (double s : stops)
            if (s > pos + 1e-9 && (next < 0 || s < next))
                next = s;
        if (next < 0) {
            // Past the last stop the final interval repeats: stops at 40 and 100 go on to 160 and
            // 220, a single stop at 40 to 80. Without stops the default interval counts from the
            // origin.
            double last = 0, interval = defaultInterval;
            if (!stops.empty()) {
                last = stops.back();
                interval = stops.size() >= 2 ? stops.back() - stops[stops.size() - 2] : stops.back();
                if (!(interval > 0))
                    interval = stops.back() > 0 ? stops.back() : defaultInterval;
            }
            if (!(interval > 0))
                interval = 1;
            // The number of intervals to the next stop: with position 130, last stop 100 and
            // interval 60 this is floor(0.5) + 1 = 1, so the text goes on at 160.
            const double k = std::floor((pos - last) / interval + 1e-9) + 1;
            next = last + std::max(1.0, k) * interval;
            // Keeps the text moving forward should rounding put the stop at or before the
            // position.
            if (next <= pos)
                next = pos + interval;
        }
        pos = next;
        from = tab + 1;
    }
    *total = pos - start;
    return pieces;
}

} // namespace

double DeviceContext::tabbedWidth(std::string_view text, std::span<const std::int32_t> tabStops, double originOffset)
{
    std::vector<double> stops;
    // The sign of a stop is ignored, and the stops become device distances because the text is
    // measured in pixels.
    for (std::int32_t s : tabStops)
        stops.push_back(std::abs(double(s)) * std::abs(scaleX()));
    // Without stops of the caller's, tabs are eight average characters apart.
    const double interval = 8 * fontMetricsDevice().aveCharWidth;
    double total = 0;
    layoutTabs(
        text, stops, interval, originOffset, [this](std::string_view s) { return textWidthDevice(s); }, &total);
    return total;
}

bool DeviceContext::textOut(std::int32_t x, std::int32_t y, std::string_view text)
{
    // With TA_UPDATECP the text starts at the current position and x and y are ignored.
    const Point32 refL = (state_.textAlign & TA_UPDATECP) ? state_.current : Point32{x, y};
    const double width = textWidthDevice(text);
    // The width is needed before drawing, since centred and right-aligned text start at a distance
    // from the reference point that depends on it.
    const TextPlace place = placeText(toDevice(refL.x, refL.y), width);
    drawTextRun(place, text, nullptr, state_.bkMode == OPAQUE);
    advanceCurrent(place, width);
    return true;
}

bool DeviceContext::extTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const Rect32* rect,
                               std::string_view text)
{
    Rect32 clipDev{};
    const Rect32* clip = nullptr;
    if (rect) {
        const QRect d = deviceRect(lpToDp(Point32{rect->left, rect->top}), lpToDp(Point32{rect->right, rect->bottom}));
        // Copied into a local variable that lives until the text has been drawn, since clip points
        // to it.
        clipDev = Rect32{d.left(), d.top(), d.left() + d.width(), d.top() + d.height()};
        // The rectangle is filled first so that the text lands on top, and this happens for an
        // empty text too.
        if (options & ETO_OPAQUE)
            fillSolidRect(*rect, state_.bkColor);
        if (options & ETO_CLIPPED)
            clip = &clipDev;
    }
    const Point32 refL = (state_.textAlign & TA_UPDATECP) ? state_.current : Point32{x, y};
    const double width = textWidthDevice(text);
    const TextPlace place = placeText(toDevice(refL.x, refL.y), width);
    // When the rectangle has been filled, the text gets no background of its own; otherwise that
    // would also paint where the text runs past the rectangle.
    drawTextRun(place, text, clip, state_.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)));
    advanceCurrent(place, width);
    return true;
}

Size32 DeviceContext::tabbedTextOut(std::int32_t x, std::int32_t y, std::string_view text,
                                    std::span<const std::int32_t> tabStops, std::int32_t tabOrigin)
{
    const Point32 refL = (state_.textAlign & TA_UPDATECP) ? state_.current : Point32{x, y};
    const double sx = std::abs(scaleX());
    std::vector<double> stops;
    for (std::int32_t s : tabStops)
        stops.push_back(std::abs(double(s)) * sx);
    const DeviceFontMetrics m = fontMetricsDevice();
    double total = 0;
    // Stops are measured from tabOrigin, not from the line. At scale 1, with x = 30, an origin of
    // 10 and a stop at 50, the line starts at 20 and a short first piece is followed by text 30
    // pixels into the line.
    const double start = (double(refL.x) - tabOrigin) * sx;
    const auto pieces = layoutTabs(
        text, stops, 8 * m.aveCharWidth, start, [this](std::string_view s) { return textWidthDevice(s); }, &total);
    // The line is aligned once by its total width; the pieces are then set off from that corner
    // along the text direction, which keeps the gaps right for slanted text.
    const TextPlace place = placeText(toDevice(refL.x, refL.y), total);
    for (const TabPiece& piece : pieces) {
        if (piece.text.empty())
            continue;
        TextPlace p = place;
        p.topLeft =
            DevPoint{place.topLeft.x + piece.offset * place.along.x, place.topLeft.y + piece.offset * place.along.y};
        p.width = textWidthDevice(piece.text);
        drawTextRun(p, piece.text, nullptr, state_.bkMode == OPAQUE);
    }
    advanceCurrent(place, total);
    // The size is returned in logical units, the width with the tabs included.
    return Size32{toCoord(total / sx), cellHeight()};
}

namespace {

using MeasureText = std::function<double(std::string_view)>;

// Prefix characters: "&&" is one ampersand, "&x" shows x.
std::string withoutPrefixes(std::string_view text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Steps over the mark and takes the character after it as it is: "&Open" gives "Open" and
        // "a&&b" gives "a&b". A lone mark at the end is dropped.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        plain += text[i];
    }
    return plain;
}

// Lines: CR LF, LF and CR each end a line; one line without them when
// singleLine.
std::vector<std::string> textLines(const std::string& plain, bool singleLine)
{
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const char c = plain[i];
        if (c != '\r' && c != '\n') {
            cur += c;
        } else if (!singleLine) {
            lines.push_back(cur);
            cur.clear();
            // Takes the LF together with its CR, so the pair does not add an empty line.
            if (c == '\r' && i + 1 < plain.size() && plain[i + 1] == '\n')
                ++i;
        }
    }
    // The remainder is stored even when empty: an empty text has one line, and a text that ends in
    // a line break has an empty last one.
    lines.push_back(cur);
    return lines;
}

// The lines broken at blanks to the width.
std::vector<std::string> wrapAtBlanks(const std::vector<std::string>& lines, double avail, const MeasureText& measure)
{
    std::vector<std::string> wrapped;
    for (const std::string& line : lines) {
        std::string cur;
        std::size_t i = 0;
        bool any = false;
        while (i < line.size()) {
            std::size_t j = line.find(' ', i);
            if (j == std::string::npos)
                j = line.size();
            const std::string word = line.substr(i, j - i);
            const std::string candidate = cur.empty() ? word : cur + " " + word;
            // A break is made between words. A single word wider than the space stays whole on its
            // own line, because the test needs something in cur already.
            if (!cur.empty() && measure(candidate) > avail) {
                wrapped.push_back(cur);
                cur = word;
            } else {
                cur = candidate;
            }
            any = true;
            // One blank is passed at a time. Two in a row yield an empty word, which keeps the
            // extra blank inside a line; blanks at the start of a line disappear.
            i = j + 1;
        }
        // An empty input line stays as an empty output line, so the spacing between paragraphs is
        // kept.
        if (any || line.empty())
            wrapped.push_back(cur);
    }
    return wrapped;
}

// The width of a line, its tabs expanded at the interval when asked.
double lineWidth(std::string_view s, bool expandTabs, double interval, const MeasureText& width)
{
    if (expandTabs && s.find('\t') != s.npos) {
        double total = 0;
        // No explicit stops, so the tabs fall on multiples of the interval from the start of the
        // line.
        layoutTabs(s, {}, interval, 0, width, &total);
        return total;
    }
    return width(s);
}

// A run of text placed in device pixels: the top-left corner of its cell
// and its width.
struct PlacedRun {
    double x = 0, y = 0, width = 0;
    // Points into the lines given to placeLines(), so those must stay alive and unchanged until
    // the run is drawn.
    std::string_view text;
};

// The runs of the lines from y down, one line height apart, aligned in
// left..right by the format; a line with tabs expanded gives a run for
// each piece between them.
std::vector<PlacedRun> placeLines(const std::vector<std::string>& lines, double left, double right, double y,
                                  double lineHeight, std::uint32_t flags, double interval, const MeasureText& width)
{
    std::vector<PlacedRun> runs;
    const bool expandTabs = (flags & DT_EXPANDTABS) != 0;
    for (const std::string& line : lines) {
        const double w = lineWidth(line, expandTabs, interval, width);
        double x = left;
        // A line of 40 in a space from 0 to 100 starts at 30 when centred and at 60 when set
        // right. A line wider than the space starts to the left of it in both cases.
        if (flags & DT_CENTER)
            x = left + (right - left - w) / 2;
        else if (flags & DT_RIGHT)
            x = right - w;
        if (!line.empty()) {
            if (expandTabs && line.find('\t') != std::string::npos) {
                double total = 0;
                for (const TabPiece& piece : layoutTabs(line, {}, interval, 0, width, &total))
                    if (!piece.text.empty())
                        runs.push_back(PlacedRun{x + piece.offset, y, width(piece.text), piece.text});
            } else {
                runs.push_back(PlacedRun{x, y, w, line});
            }
        }
        // Empty lines give no run but still take up their height.
        y += lineHeight;
    }
    return runs;
}

} // namespace

std::int32_t DeviceContext::drawText(std::string_view text, Rect32& rect, std::uint32_t format)
{
    std::uint32_t flags = format;
    int tabChars = 8;
    if (format & DT_TABSTOP) {
        // Bits 8 to 15 hold the tab size here and other flags otherwise. They must be cleared from
        // flags, or a tab size of 4, which is 0x0400, would be taken for DT_CALCRECT.
        tabChars = static_cast<int>((format >> 8) & 0xFF);
        flags &= ~0xFF00u;
    }
    std::vector<std::string> lines =
        textLines((flags & DT_NOPREFIX) ? std::string(text) : withoutPrefixes(text), (flags & DT_SINGLELINE) != 0);
    const DeviceFontMetrics m = fontMetricsDevice();
    const double interval = std::max(1, tabChars) * m.aveCharWidth;
    const MeasureText width = [this](std::string_view s) { return textWidthDevice(s); };
    // Wrapping and DT_CALCRECT measure through this, so that they see the same tab expansion as
    // the drawing.
    const MeasureText measure = [&](std::string_view s) {
        return lineWidth(s, (flags & DT_EXPANDTABS) != 0, interval, width);
    };
    const DevPoint a = toDevice(rect.left, rect.top);
    const DevPoint b = toDevice(rect.right, rect.bottom);
    // Sorted on the device, as the layout runs downwards even when the logical y axis points up.
    const double left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const double top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    // Has to come before the height is worked out, which depends on the number of lines.
    if ((flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE))
        lines = wrapAtBlanks(lines, right - left, measure);

    double lineHeight = m.ascent + m.descent;
    if (flags & DT_EXTERNALLEADING)
        lineHeight += m.externalLeading;
    const double textHeight = lineHeight * static_cast<double>(lines.size());
    double y = top;
    // Vertical alignment applies to single lines; other text starts at the top.
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            y = top + (bottom - top - lineHeight) / 2;
        else if (flags & DT_BOTTOM)
            y = bottom - lineHeight;
    }
    const double sy = std::abs(scaleY());
    const std::int32_t result = toCoord((y - top + textHeight) / sy);

    // Only measures: left and top stay, right and bottom move to fit the text. The signed scales
    // are used, so with an upward y axis the new bottom is less than the top.
    if (flags & DT_CALCRECT) {
        double widest = 0;
        for (const std::string& line : lines)
            widest = std::max(widest, measure(line));
        rect.right = toCoord(rect.left + widest / scaleX());
        rect.bottom = toCoord(rect.top + textHeight / scaleY());
        return result;
    }

    // Rounded outwards so that pixels partly inside the rectangle are not cut off.
    Rect32 clipRect{static_cast<std::int32_t>(std::floor(left)), static_cast<std::int32_t>(std::floor(top)),
                    static_cast<std::int32_t>(std::ceil(right)), static_cast<std::int32_t>(std::ceil(bottom))};
    const Rect32* clip = (flags & DT_NOCLIP) ? nullptr : &clipRect;
    for (const PlacedRun& run : placeLines(lines, left, right, y, lineHeight, flags, interval, width)) {
        // The line runs level whatever the font's escapement; the positions come from placeLines()
        // and not from the text alignment of the context.
        const TextPlace place{DevPoint{run.x, run.y}, DevPoint{1, 0}, run.width, m.ascent, m.descent};
        drawTextRun(place, run.text, clip, state_.bkMode == OPAQUE);
    }
    return result;
}

std::int32_t DeviceContext::cellHeight()
{
    const DeviceFontMetrics m = fontMetricsDevice();
    const double sy = std::abs(scaleY());
    // Rounded in two parts, as getTextMetrics() does, so that the heights agree: 12.4 and 3.4 give
    // 12 + 3 = 15, where rounding the sum would give 16.
    return toCoord(m.ascent / sy) + toCoord(m.descent / sy);
}

Size32 DeviceContext::getTextExtent(std::string_view text)
{
    // The width is divided by the size of the scale without its sign, so an extent is not negative
    // under a flipped axis.
    return Size32{toCoord(textWidthDevice(text) / std::abs(scaleX())), cellHeight()};
}

Size32 DeviceContext::getTabbedTextExtent(std::string_view text, std::span<const std::int32_t> tabStops)
{
    return Size32{toCoord(tabbedWidth(text, tabStops, 0) / std::abs(scaleX())), cellHeight()};
}

TextMetric DeviceContext::getTextMetrics()
{
    const DeviceFontMetrics m = fontMetricsDevice();
    const double sx = std::abs(scaleX()), sy = std::abs(scaleY());
    TextMetric t;
    t.ascent = toCoord(m.ascent / sy);
    t.descent = toCoord(m.descent / sy);
    t.height = t.ascent + t.descent;
    t.internalLeading = toCoord(m.internalLeading / sy);
    t.externalLeading = toCoord(m.externalLeading / sy);
    t.aveCharWidth = toCoord(m.aveCharWidth / sx);
    t.maxCharWidth = toCoord(m.maxCharWidth / sx);
    // A weight of 0 is reported as normal, the weight that qfontFromLogFont() uses for it.
    t.weight = state_.font.weight <= 0 ? FW_NORMAL : state_.font.weight;
    t.italic = state_.font.italic != 0;
    return t;
}

int DeviceContext::stretchDIBits(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t sx,
                                 std::int32_t sy, std::int32_t sw, std::int32_t sh, std::span<const std::uint8_t> bits,
                                 std::span<const std::uint8_t> bitmapInfo, std::uint32_t usage, std::uint32_t rop)
{
    // Colour tables that hold palette indices are not read, and an empty source has nothing to
    // show; both answer 0.
    if (usage != DIB_RGB_COLORS || sw == 0 || sh == 0)
        return 0;
    const QImage img = imageFromDib(bitmapInfo, bits);
    if (img.isNull())
        return 0;
    // A negative source extent mirrors like a negative destination extent.
    if (sw < 0) {
        // Moves the start to the other end and flips the target instead: sx = 10 with sw = -4
        // becomes sx = 6, sw = 4 and a negated w.
        sx += sw;
        sw = -sw;
        w = -w;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
        h = -h;
    }
    // imageFromDib() has succeeded, so the header is long enough for its height to be read here.
    const bool bottomUp = static_cast<std::int32_t>(getLE32(bitmapInfo.data() + 8)) > 0;
    // In a bottom-up bitmap sy counts from the bottom row, while the image counts from the top.
    // With 100 rows, sy = 10 and sh = 20 the part starts at image row 100 - 10 - 20 = 70.
    const std::int64_t top = bottomUp ? std::int64_t(img.height()) - sy - sh : sy;
    if (top < std::numeric_limits<std::int32_t>::min() || top > std::numeric_limits<std::int32_t>::max())
        return 0;
    if (!stretchBlt(x, y, w, h, img, sx, static_cast<std::int32_t>(top), sw, sh, rop))
        return 0;
    return sh;
}

// ---------------------------------------------------------------------------
// PainterDC

namespace {

// Segments whose ends lie at most this many pixels apart either way are
// stamped into the image from a table instead of stroked one by one.
constexpr int kShortReach = 2;
// The offsets from -2 to 2 make five values an axis, hence 25 entries for a pen.
constexpr int kShortSpan = 2 * kShortReach + 1;

// The pixels a wide solid round pen covers for the segment from (0, 0) to
// each offset within reach, as offsets from the start. They are taken from
// a stroke of the pen into an image of their own, so that a stamp covers
// what the stroke would: the raster fill of integer points is the same
// wherever they lie.
struct ShortStrokes {
    int width = 0;
    // Each offset's pixels, taken when a segment first needs them.
    std::array<std::optional<std::vector<QPoint>>, kShortSpan * kShortSpan> pixels;

    explicit ShortStrokes(int penWidth) : width(penWidth) {}

    // The segment must pass within() first, as the index is not checked here. The stroke is made
    // on the first request and kept for later ones.
    const std::vector<QPoint>& of(const QLine& l)
    {
        std::optional<std::vector<QPoint>>& slot = pixels[index(l.dx(), l.dy())];
        if (!slot)
            slot = stroke(l.dx(), l.dy());
        return *slot;
    }
    std::vector<QPoint> stroke(int dx, int dy) const
    {
        // Leaves room for the pen on both sides of the longest segment. A pen of 3 has margin 5,
        // so the image is 15 pixels a side with its centre at 7.
        const int margin = width + 2;
        const int side = 2 * (kShortReach + margin) + 1;
        const QPoint centre(kShortReach + margin, kShortReach + margin);
        QImage scratch(side, side, QImage::Format_ARGB32);
        scratch.fill(Qt::transparent);
        {
            // The painter has its own block so that it has finished with the image before the
            // pixels are read.
            QPainter p(&scratch);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(QBrush(Qt::black), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLines(std::array<QLine, 1>{QLine(centre, centre + QPoint(dx, dy))}.data(), 1);
        }
        // Without antialiasing a pixel is either covered or not, so a nonzero alpha is enough to
        // tell. The positions are stored relative to the start of the segment.
        std::vector<QPoint> out;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (qAlpha(scratch.pixel(x, y)) != 0)
                    out.push_back(QPoint(x, y) - centre);
        return out;
    }
    static std::size_t index(int dx, int dy)
    {
        // Row by row from the most negative offset: (-2, -2) is 0, (0, 0) is 12 and (2, 2) is 24.
        return static_cast<std::size_t>((dy + kShortReach) * kShortSpan + dx + kShortReach);
    }
    static bool within(const QLine& l) { return std::abs(l.dx()) <= kShortReach && std::abs(l.dy()) <= kShortReach; }
};

} // namespace

struct PainterDC::Impl {
    std::optional<QRegion> baseClip; // a borrowed painter's own clip
    // The font made for the selected LogFont under the mapping in use.
    bool fontValid = false;
    LogFont fontKey;
    double fontScaleX = 0, fontScaleY = 0;
    QFont font;
    std::optional<QFontMetricsF> metrics;
    // The pixels a short segment of a wide round pen covers, by pen width:
    // see ShortStrokes below.
    std::map<int, ShortStrokes> shortStrokes;
    // What was last set on the painter, so that a figure changes only what
    // differs: building and setting pens, brushes and clip regions costs
    // more than drawing a short line.
    struct Applied {
        bool hintsValid = false;
        bool penValid = false;
        Pen pen;
        long penPixels = 0;
        bool brushValid = false;
        Brush brush;
        bool backgroundValid = false;
        int bkMode = 0;
        ColorRef bkColor = 0;
        std::optional<QPainter::CompositionMode> mode;
        bool clipValid = false;
        std::shared_ptr<const QRegion> clip; // kept alive: identity is the key
        bool hasClip = false;
        QRect clipBox;          // device pixels, when clipped
        bool clipSimple = true; // no clip or one rectangle
    } applied;
};

PainterDC::PainterDC(QImage& image, const DeviceCaps& caps, Options options)
    : DeviceContext(caps, options.printing, options.metafile), ownPainter_(std::make_unique<QPainter>(&image)),
      painter_(ownPainter_.get()), image_(&image), impl_(std::make_unique<Impl>())
{
    init();
}

PainterDC::PainterDC(QImage& image)
    : PainterDC(image, DeviceCaps::fromDpi(image.width(), image.height(), 96, 96), Options{})
{
}

PainterDC::PainterDC(QPaintDevice& device, const DeviceCaps& caps, Options options)
    : DeviceContext(caps, options.printing, options.metafile), ownPainter_(std::make_unique<QPainter>(&device)),
      painter_(ownPainter_.get()), impl_(std::make_unique<Impl>())
{
    // An image handed in as a plain device still gets direct pixel access, which getPixel() and
    // the stamping of short segments need.
    if (device.devType() == QInternal::Image)
        image_ = static_cast<QImage*>(&device);
    init();
}

PainterDC::PainterDC(QPainter& painter, const DeviceCaps& caps, Options options)
    : DeviceContext(caps, options.printing, options.metafile), painter_(&painter), borrowed_(true),
      impl_(std::make_unique<Impl>())
{
    // Paired with the restore() in the destructor, so the owner gets the painter back as it was.
    // The clip is read right away, before this context sets one of its own.
    painter.save();
    if (painter.hasClipping())
        impl_->baseClip = painter.clipRegion();
    if (painter.device() && painter.device()->devType() == QInternal::Image)
        image_ = static_cast<QImage*>(painter.device());
    init();
}

PainterDC::~PainterDC()
{
    // A borrowed painter stays active for its owner; one made here is ended, which completes the
    // output to its device.
    if (borrowed_)
        painter_->restore();
    else if (painter_->isActive())
        painter_->end();
}

void PainterDC::init()
{
    // Raster operations need pixels to combine with: the raster engine only.
    rasterOps_ = !isMetafile() && painter_->isActive() && painter_->paintEngine() &&
                 painter_->paintEngine()->type() == QPaintEngine::Raster;
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
}

Rect32 PainterDC::deviceBounds() const
{
    // The real size of the device counts here, not the one in the capabilities, which the caller
    // may have chosen differently. The capabilities serve when the painter has no device.
    const QPaintDevice* d = painter_->device();
    if (!d)
        return DeviceContext::deviceBounds();
    return Rect32{0, 0, d->width(), d->height()};
}

namespace {

QPainter::CompositionMode modeForRop(int rop)
{
    // R2_COPYPEN takes the default, plain drawing. R2_NOP does not need a mode, since prepare()
    // turns it away earlier.
    switch (rop) {
    case R2_BLACK: return QPainter::RasterOp_ClearDestination;
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_WHITE: return QPainter::RasterOp_SetDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

QBrush qbrushOf(const Brush& b)
{
    if (b.isNull())
        return Qt::NoBrush;
    if (b.style == BS_HATCHED) {
        // A hatch number that is not listed is drawn with horizontal lines.
        Qt::BrushStyle s = Qt::HorPattern;
        switch (b.hatch) {
        case HS_VERTICAL: s = Qt::VerPattern; break;
        case HS_FDIAGONAL: s = Qt::FDiagPattern; break;
        case HS_BDIAGONAL: s = Qt::BDiagPattern; break;
        case HS_CROSS: s = Qt::CrossPattern; break;
        case HS_DIAGCROSS: s = Qt::DiagCrossPattern; break;
        default: break;
        }
        return QBrush(qcolor(b.color), s);
    }
    return QBrush(qcolor(b.color));
}

} // namespace

namespace {

// The pen drawn for a context pen that is px device pixels wide.
QPen qpenOf(const Pen& pen, long px)
{
    // A null pen draws no outline, but the figure is still filled if it has a brush.
    if (pen.isNull())
        return QPen(Qt::NoPen);
    QPen qp(qcolor(pen.color));
    const std::uint32_t dash = pen.effectiveDash();
    if (px <= 1) {
        // One pixel: flat ends leave out the last pixel, as lines do here.
        qp.setWidth(0);
        qp.setCapStyle(Qt::FlatCap);
        // The pattern lengths are in pen widths, so in pixels here: a dash of 18 is followed by a
        // gap of 6.
        switch (dash) {
        case PS_DASH: qp.setDashPattern({18, 6}); break;
        case PS_DOT: qp.setDashPattern({3, 3}); break;
        case PS_DASHDOT: qp.setDashPattern({9, 6, 3, 6}); break;
        case PS_DASHDOTDOT: qp.setDashPattern({9, 3, 3, 3, 3, 3}); break;
        case PS_ALTERNATE: qp.setDashPattern({1, 1}); break;
        default: break;
        }
        return qp;
    }
    // Limits the width so that an extreme scale still fits Qt's integer.
    qp.setWidth(static_cast<int>(std::min<long>(px, 1 << 20)));
    // Plain wide pens have round ends and joins; extended pens may choose others in their style
    // bits.
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    if (pen.extended) {
        switch (pen.style & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE: cap = Qt::SquareCap; break;
        case PS_ENDCAP_FLAT: cap = Qt::FlatCap; break;
        default: break;
        }
        switch (pen.style & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL: join = Qt::BevelJoin; break;
        case PS_JOIN_MITER: join = Qt::MiterJoin; break;
        default: break;
        }
    }
    qp.setCapStyle(cap);
    qp.setJoinStyle(join);
    switch (dash) {
    case PS_DASH: qp.setStyle(Qt::DashLine); break;
    case PS_DOT: qp.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: qp.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: qp.setStyle(Qt::DashDotDotLine); break;
    default: break;
    }
    return qp;
}

} // namespace

QPainter& PainterDC::painter() noexcept
{
    // The caller may change anything: everything is set again next time.
    impl_->applied = Impl::Applied{};
    return *painter_;
}

// Brings the painter in line with the state before a figure is drawn. False means there is nothing
// to draw, because the mix mode leaves the device alone or the painter is not active; the callers
// still report success.
bool PainterDC::prepare(bool withBrush)
{
    const State& s = state();
    if (s.rop2 == R2_NOP || !painter_->isActive())
        return false;
    QPainter& p = *painter_;
    Impl::Applied& a = impl_->applied;
    if (!a.hintsValid) {
        p.setRenderHint(QPainter::Antialiasing, false);
        a.hintsValid = true;
    }
    // The horizontal scale sets the pen width for both directions. Width 3 at scale 0.378 is 1.13
    // and rounds to one pixel; a pen that does not scale passes 0 and is drawn one pixel wide.
    const double w = s.pen.isGeometric() ? std::abs(s.pen.width * scaleX()) : 0;
    const long px = s.pen.isNull() ? 0 : std::lround(w);
    // The pixel width is part of the comparison because the same pen changes its thickness when
    // the mapping does.
    if (!a.penValid || a.penPixels != px || !(a.pen == s.pen)) {
        p.setPen(qpenOf(s.pen, px));
        a.pen = s.pen;
        a.penPixels = px;
        a.penValid = true;
    }
    // Open figures ask for no brush, so that a path such as a Bezier curve is not filled.
    const Brush brush = withBrush ? s.brush : Brush::hollow();
    if (!a.brushValid || !(a.brush == brush)) {
        p.setBrush(qbrushOf(brush));
        a.brush = brush;
        a.brushValid = true;
    }
    if (!a.backgroundValid || a.bkMode != s.bkMode || a.bkColor != s.bkColor) {
        p.setBackgroundMode(s.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
        p.setBackground(QBrush(qcolor(s.bkColor)));
        a.bkMode = s.bkMode;
        a.bkColor = s.bkColor;
        a.backgroundValid = true;
    }
    // Without raster operations the mix mode is passed over and the figure is drawn plainly.
    setComposition(rasterOps_ ? modeForRop(s.rop2) : QPainter::CompositionMode_SourceOver);
    applyClip();
    return true;
}

const QRect* PainterDC::appliedClipBox() const noexcept
{
    return impl_->applied.hasClip ? &impl_->applied.clipBox : nullptr;
}

void PainterDC::setComposition(int mode)
{
    const auto m = static_cast<QPainter::CompositionMode>(mode);
    // The record is empty at first and after painter() was called, and an empty one differs from
    // every mode, so the mode is then set anew.
    if (impl_->applied.mode != m) {
        painter_->setCompositionMode(m);
        impl_->applied.mode = m;
    }
}

void PainterDC::applyClip()
{
    Impl::Applied& a = impl_->applied;
    if (a.clipValid && a.clip == state().clip)
        return;
    // A borrowed painter's own clip is intersected with the context's, so the context cannot draw
    // outside the area its owner allowed.
    if (deviceClip() || impl_->baseClip) {
        QRegion r = deviceClip() ? *deviceClip() : *impl_->baseClip;
        if (deviceClip() && impl_->baseClip)
            r &= *impl_->baseClip;
        painter_->setClipRegion(r);
        a.hasClip = true;
        // The bounds and the rectangle count are kept for the stamping code, which writes pixels
        // without the painter and must respect the clip itself.
        a.clipBox = r.boundingRect();
        a.clipSimple = r.rectCount() <= 1;
    } else {
        painter_->setClipping(false);
        a.hasClip = false;
        a.clipSimple = true;
    }
    a.clip = state().clip;
    a.clipValid = true;
}

bool PainterDC::lineTo(std::int32_t x, std::int32_t y)
{
    // Mapped before moveTo() replaces the position. The position moves on even when nothing is
    // drawn.
    const Point32 from = lpToDp(currentPosition());
    const Point32 to = lpToDp(Point32{x, y});
    DeviceContext::moveTo(x, y);
    if (prepare(false))
        painter_->drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
    return true;
}

namespace {

QPolygon devicePolygon(const DeviceContext& dc, const Point32* points, std::size_t count)
{
    QPolygon poly;
    poly.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const Point32 d = dc.lpToDp(points[i]);
        poly << QPoint(d.x, d.y);
    }
    return poly;
}

} // namespace

namespace {

// A wide solid pen with round ends and joins covers the same pixels when a
// polyline is drawn segment by segment (the round caps are its joins), and
// Qt strokes many short lines far faster than one long wide path, whose
// overlaps make the stroker slow. Overlaps must not matter: only an opaque
// colour copied onto the device.
bool strokesBySegments(const QPainter& p, std::size_t count)
{
    const QPen& pen = p.pen();
    // Two points make one segment, with nothing to split. polyPolyline() passes a count of 3 so
    // that just the pen and the mode decide.
    return count > 2 && pen.width() > 1 && pen.style() == Qt::SolidLine && pen.capStyle() == Qt::RoundCap &&
           pen.joinStyle() == Qt::RoundJoin && pen.color().alpha() == 255 &&
           p.compositionMode() == QPainter::CompositionMode_SourceOver;
}

} // namespace

namespace {

// Pixels can be written straight into an image painted with an opaque solid
// pen, without a transform and within one clip rectangle at most
// (clipSimple: the painter's clip is none or one rectangle).
bool imageStampable(const QPainter& p, const QImage* image, bool clipSimple)
{
    // A shared image would be copied by the writes, away from the painter.
    if (!image || !image->isDetached() || p.paintEngine()->type() != QPaintEngine::Raster)
        return false;
    // In these three formats an opaque colour has the same 32-bit value, so one write serves them
    // all.
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QPen& pen = p.pen();
    // Stamps are laid in device pixels, so a transform on the painter would put them in the wrong
    // place. They also replace what is there, which equals drawing just for an opaque colour and
    // plain mode.
    return pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255 &&
           p.compositionMode() == QPainter::CompositionMode_SourceOver &&
           p.combinedTransform().type() == QTransform::TxNone && clipSimple;
}

// Segments can be stamped straight into the pixels of an image painted with
// a wide solid opaque round pen.
bool stampable(const QPainter& p, const QImage* image, bool clipSimple)
{
    const QPen& pen = p.pen();
    return pen.width() > 1 && pen.capStyle() == Qt::RoundCap && pen.joinStyle() == Qt::RoundJoin &&
           imageStampable(p, image, clipSimple);
}

// Stamps the short segments into the image and answers the others, which
// are left to the stroker. clipBox: the bounds of the painter's clip, null
// when it does not clip.
QList<QLine> stampShortSegments(QPainter& p, QImage& image, std::map<int, ShortStrokes>& cache, const QRect* clipBox,
                                QList<QLine> segments)
{
    const QPen& pen = p.pen();
    // The cache is by width alone, as the shapes hold no colour; pens that differ in colour share
    // them.
    auto found = cache.find(pen.width());
    if (found == cache.end())
        found = cache.emplace(pen.width(), ShortStrokes(pen.width())).first;
    ShortStrokes& strokes = found->second;
    // Each stamped pixel is tested against this box, which keeps the writes inside the image and
    // the clip.
    QRect box = image.rect();
    if (clipBox)
        box &= *clipBox;
    const QRgb colour = pen.color().rgba() | 0xFF000000u;
    // The distance between rows in pixels of four bytes; rows may be longer than the image is
    // wide.
    const qsizetype stride = image.bytesPerLine() / 4;
    QRgb* const bits = reinterpret_cast<QRgb*>(image.bits());
    qsizetype kept = 0;
    for (const QLine& l : segments) {
        if (!ShortStrokes::within(l)) {
            // The longer segments are moved to the front of the same list. The write place does
            // not pass the one being read, so nothing unread is lost.
            segments[kept++] = l;
            continue;
        }
        for (const QPoint& d : strokes.of(l)) {
            const QPoint at = l.p1() + d;
            if (box.contains(at))
                bits[at.y() * stride + at.x()] = colour;
        }
    }
    segments.resize(kept);
    return segments;
}

} // namespace

bool PainterDC::polyline(const Point32* points, std::size_t count)
{
    if (!points || count < 2)
        return false;
    const QPolygon poly = devicePolygon(*this, points, count);
    // stampable() reads the pen, mode and clip from the painter, so it can be asked only after
    // prepare() has set them.
    if (prepare(false))
        strokePrepared(poly, stampable(*painter_, image_, impl_->applied.clipSimple));
    return true;
}

bool PainterDC::polyPolyline(const Point32* points, const std::size_t* counts, std::size_t runs)
{
    if (!points || !counts)
        return false;
    if (!prepare(false))
        return true;
    const bool stamps = stampable(*painter_, image_, impl_->applied.clipSimple);
    // Segments of a wide round pen draw the same alone as within their
    // polyline (the one-pixel pen's do not): all runs go through one list.
    if (stamps && strokesBySegments(*painter_, 3)) {
        QList<QLine> segments;
        std::size_t first = 0;
        for (std::size_t k = 0; k < runs; ++k) {
            // Starts at the second point, so no segment joins one run to the next and runs of 0 or
            // 1 points add nothing.
            for (std::size_t i = 1; i < counts[k]; ++i) {
                const Point32 a = lpToDp(points[first + i - 1]), b = lpToDp(points[first + i]);
                segments.append(QLine(a.x, a.y, b.x, b.y));
            }
            first += counts[k];
        }
        segments = stampShortSegments(*painter_, *image_, impl_->shortStrokes, appliedClipBox(), std::move(segments));
        if (!segments.isEmpty())
            painter_->drawLines(segments);
        return true;
    }
    // One polygon is reused for all runs to save an allocation for each.
    QPolygon poly;
    std::size_t first = 0;
    for (std::size_t k = 0; k < runs; ++k) {
        if (counts[k] >= 2) {
            poly.resize(static_cast<qsizetype>(counts[k]));
            for (std::size_t i = 0; i < counts[k]; ++i) {
                const Point32 d = lpToDp(points[first + i]);
                poly[static_cast<qsizetype>(i)] = QPoint(d.x, d.y);
            }
            strokePrepared(poly, stamps);
        }
        first += counts[k];
    }
    return true;
}

void PainterDC::strokePrepared(const QPolygon& poly, bool stamps)
{
    const std::size_t count = static_cast<std::size_t>(poly.size());
    // A single segment takes this way just for the stamping; without it, drawPolyline() does the
    // same work.
    if (strokesBySegments(*painter_, count) || (count == 2 && stamps)) {
        QList<QLine> segments;
        segments.reserve(poly.size() - 1);
        for (qsizetype i = 1; i < poly.size(); ++i)
            segments.append(QLine(poly[i - 1], poly[i]));
        if (stamps)
            segments =
                stampShortSegments(*painter_, *image_, impl_->shortStrokes, appliedClipBox(), std::move(segments));
        if (!segments.isEmpty())
            painter_->drawLines(segments);
    } else {
        // Pens that are dashed, thin or have other ends need the line whole: dashes run on across
        // the corners, and the joins belong to the pen.
        painter_->drawPolyline(poly);
    }
}

bool PainterDC::polygon(const Point32* points, std::size_t count)
{
    if (!points || count < 2)
        return false;
    const QPolygon poly = devicePolygon(*this, points, count);
    if (prepare(true))
        painter_->drawPolygon(poly, state().polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return true;
}

bool PainterDC::polyBezier(const Point32* points, std::size_t count)
{
    // One start point and three points for each curve: 4, 7, 10 and so on. Each curve begins where
    // the last one ended.
    if (!points || count < 4 || (count - 1) % 3 != 0)
        return false;
    const QPolygon poly = devicePolygon(*this, points, count);
    QPainterPath path(poly[0]);
    for (qsizetype i = 1; i + 2 < poly.size(); i += 3)
        path.cubicTo(poly[i], poly[i + 1], poly[i + 2]);
    if (prepare(false))
        painter_->drawPath(path);
    return true;
}

namespace {

// The figure rectangle of a box: its outline runs over the pixels from left
// to right - 1 and top to bottom - 1.
std::optional<QRectF> figureRect(const DeviceContext& dc, std::int32_t l, std::int32_t t, std::int32_t r,
                                 std::int32_t b)
{
    const QRect d = deviceRect(dc.lpToDp(Point32{l, t}), dc.lpToDp(Point32{r, b}));
    // A box that covers no pixel has no figure, and the callers then report success without
    // drawing.
    if (d.width() < 1 || d.height() < 1)
        return std::nullopt;
    return QRectF(d.left(), d.top(), d.width() - 1, d.height() - 1);
}

} // namespace

bool PainterDC::rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    const auto rect = figureRect(*this, l, t, r, b);
    if (rect && prepare(true))
        painter_->drawRect(*rect);
    return true;
}

bool PainterDC::roundRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t cornerWidth,
                          std::int32_t cornerHeight)
{
    const auto rect = figureRect(*this, l, t, r, b);
    if (!rect)
        return true;
    // The corner sizes are the full axes of the corner ellipse, so half of each is the radius,
    // limited to half the figure. A corner of 20 at scale 1 gives 10, but 5.5 in a box 12 pixels
    // wide, whose outline spans 11.
    const double rx = std::min(std::abs(cornerWidth * scaleX()) / 2, rect->width() / 2);
    const double ry = std::min(std::abs(cornerHeight * scaleY()) / 2, rect->height() / 2);
    QPainterPath path;
    path.addRoundedRect(*rect, rx, ry);
    if (prepare(true))
        painter_->drawPath(path);
    return true;
}

bool PainterDC::ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    const auto rect = figureRect(*this, l, t, r, b);
    if (rect && prepare(true))
        painter_->drawEllipse(*rect);
    return true;
}

// Draws an arc (kind 0), a pie (1) or a chord (2). The start and end points need not lie on the
// ellipse: only their direction from its centre counts.
bool PainterDC::drawArcFigure(int kind, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t xs,
                              std::int32_t ys, std::int32_t xe, std::int32_t ye)
{
    const auto rect = figureRect(*this, l, t, r, b);
    if (!rect)
        return true;
    const double cx = rect->center().x(), cy = rect->center().y();
    const double rx = rect->width() / 2, ry = rect->height() / 2;
    // A figure one pixel wide or high has no radius there, and angleOf() divides by both radii.
    if (rx <= 0 || ry <= 0)
        return true;
    // Parametric angles (counter-clockwise on the device) of the radials.
    auto angleOf = [&](std::int32_t x, std::int32_t y) {
        const DevPoint d = toDevice(x, y);
        // Dividing by the radii turns the ellipse into a circle, which gives the angles Qt's arcs
        // use. Device y grows downwards, hence the minus: a point straight above the centre is at
        // 90 degrees.
        const double ex = (d.x - cx) / rx, ey = -(d.y - cy) / ry;
        // A point in the centre has no direction; it counts as angle 0.
        if (ex == 0 && ey == 0)
            return 0.0;
        return std::atan2(ey, ex) * 180.0 / std::numbers::pi;
    };
    const double a0 = angleOf(xs, ys);
    const double a1 = angleOf(xe, ye);
    double sweep = 0;
    if (state().arcDirection == AD_COUNTERCLOCKWISE) {
        // Adding 720 keeps the remainder positive. From 170 to -170 degrees this gives 380 mod 360
        // = 20; clockwise the same pair gives -340. Equal angles give 0, which stands for the
        // whole ellipse.
        sweep = std::fmod(a1 - a0 + 720.0, 360.0);
        if (sweep <= 1e-9)
            sweep = 360;
    } else {
        sweep = -std::fmod(a0 - a1 + 720.0, 360.0);
        if (sweep >= -1e-9)
            sweep = -360;
    }
    QPainterPath path;
    if (kind == 1) {
        // A pie starts in the centre, so arcTo() adds the first radius and closing the path adds
        // the second.
        path.moveTo(cx, cy);
        path.arcTo(*rect, a0, sweep);
        path.closeSubpath();
    } else {
        // Starts on the curve itself, so no line leads in from elsewhere. A chord is then closed
        // by a straight line between the ends.
        path.arcMoveTo(*rect, a0);
        path.arcTo(*rect, a0, sweep);
        if (kind == 2)
            path.closeSubpath();
    }
    // A plain arc is not filled; the two closed figures are.
    if (prepare(kind != 0))
        painter_->drawPath(path);
    return true;
}

bool PainterDC::arc(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t xStart,
                    std::int32_t yStart, std::int32_t xEnd, std::int32_t yEnd)
{
    return drawArcFigure(0, l, t, r, b, xStart, yStart, xEnd, yEnd);
}

bool PainterDC::pie(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t xStart,
                    std::int32_t yStart, std::int32_t xEnd, std::int32_t yEnd)
{
    return drawArcFigure(1, l, t, r, b, xStart, yStart, xEnd, yEnd);
}

bool PainterDC::chord(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t xStart,
                      std::int32_t yStart, std::int32_t xEnd, std::int32_t yEnd)
{
    return drawArcFigure(2, l, t, r, b, xStart, yStart, xEnd, yEnd);
}

ColorRef PainterDC::setPixel(std::int32_t x, std::int32_t y, ColorRef c)
{
    if (!ptVisible(x, y) || !painter_->isActive())
        return CLR_INVALID;
    const Point32 d = lpToDp(Point32{x, y});
    // The settings changed here are put back by restore(), so the record of what the painter holds
    // stays true.
    painter_->save();
    painter_->setClipping(false);
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->fillRect(QRect(d.x, d.y, 1, 1), qcolor(c));
    painter_->restore();
    // The colour asked for is returned, not one read back from the device.
    return c & 0xFFFFFF;
}

ColorRef PainterDC::getPixel(std::int32_t x, std::int32_t y) const
{
    // Reading needs an image behind the painter; other devices answer CLR_INVALID.
    if (!image_ || !ptVisible(x, y))
        return CLR_INVALID;
    const Point32 d = lpToDp(Point32{x, y});
    if (!image_->rect().contains(d.x, d.y))
        return CLR_INVALID;
    return colorRefOf(image_->pixel(d.x, d.y));
}

namespace {

QRect fillArea(const DeviceContext& dc, const Rect32& r)
{
    return deviceRect(dc.lpToDp(Point32{r.left, r.top}), dc.lpToDp(Point32{r.right, r.bottom}));
}

} // namespace

bool PainterDC::fillRect(const Rect32& r, const Brush& brush)
{
    if (brush.isNull() || !painter_->isActive())
        return true;
    const QRect area = fillArea(*this, r);
    if (area.isEmpty())
        return true;
    // Fills copy the brush whatever the mix mode; only the clip applies.
    applyClip();
    setComposition(QPainter::CompositionMode_SourceOver);
    // A hatch leaves gaps between its lines, which show the background colour in opaque mode, so
    // that is laid down first.
    if (brush.style == BS_HATCHED && state().bkMode == OPAQUE)
        painter_->fillRect(area, qcolor(state().bkColor));
    painter_->fillRect(area, qbrushOf(brush));
    return true;
}

bool PainterDC::frameRect(const Rect32& r, const Brush& brush)
{
    if (brush.isNull() || !painter_->isActive())
        return true;
    const QRect a = fillArea(*this, r);
    if (a.isEmpty())
        return true;
    applyClip();
    setComposition(QPainter::CompositionMode_SourceOver);
    const QBrush qb = qbrushOf(brush);
    // The frame is four strips one pixel thick that do not overlap. In a box 4 wide and 3 high,
    // top and bottom take 4 pixels and each side the one pixel left between them.
    painter_->fillRect(QRect(a.left(), a.top(), a.width(), 1), qb);
    if (a.height() > 1)
        painter_->fillRect(QRect(a.left(), a.bottom(), a.width(), 1), qb);
    // The sides leave out the corner rows. The tests on height and width keep a thin box from
    // being painted twice.
    if (a.height() > 2) {
        painter_->fillRect(QRect(a.left(), a.top() + 1, 1, a.height() - 2), qb);
        if (a.width() > 1)
            painter_->fillRect(QRect(a.right(), a.top() + 1, 1, a.height() - 2), qb);
    }
    return true;
}

bool PainterDC::invertRect(const Rect32& r)
{
    // Inverting reads what is on the device, which is possible with the raster engine alone.
    if (!rasterOps_)
        return false;
    const QRect a = fillArea(*this, r);
    if (a.isEmpty())
        return true;
    applyClip();
    setComposition(QPainter::RasterOp_NotDestination);
    // The colour has no effect, since this mode uses just the pixels already there.
    painter_->fillRect(a, Qt::black);
    return true;
}

void PainterDC::fillSolidRect(const Rect32& r, ColorRef c)
{
    if (!painter_->isActive())
        return;
    const QRect a = fillArea(*this, r);
    if (a.isEmpty())
        return;
    applyClip();
    setComposition(QPainter::CompositionMode_SourceOver);
    painter_->fillRect(a, qcolor(c));
}

bool PainterDC::bitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const QImage& src,
                       std::int32_t sx, std::int32_t sy, std::uint32_t rop)
{
    const Point32 a = lpToDp(Point32{x, y});
    const Point32 b = lpToDp(Point32{toCoord(double(x) + w), toCoord(double(y) + h)});
    // The source size is the target's size in device pixels, so one source pixel goes to one
    // device pixel. A width of 100 at scale 2 takes 200 source pixels.
    return stretchBlt(x, y, w, h, src, sx, sy, std::abs(b.x - a.x), std::abs(b.y - a.y), rop);
}

bool PainterDC::stretchBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const QImage& src,
                           std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh, std::uint32_t rop)
{
    if (!painter_->isActive())
        return false;
    const Point32 a = lpToDp(Point32{x, y});
    // Added as doubles, so that a large position and width do not overflow.
    const Point32 b = lpToDp(Point32{toCoord(double(x) + w), toCoord(double(y) + h)});
    const QRect target = deviceRect(a, b);
    // Tested after mapping, so a negative extent and a flipped axis each mirror the image, and the
    // two together cancel out.
    const bool mirrorX = b.x < a.x, mirrorY = b.y < a.y;

    QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
    // Set for the operations that take nothing from the source; they ignore src, which may then be
    // null.
    bool fillOnly = false;
    QBrush fill;
    switch (rop) {
    case SRCCOPY: break;
    case SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; break;
    case SRCAND: mode = QPainter::RasterOp_SourceAndDestination; break;
    case SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
    case NOTSRCCOPY: mode = QPainter::RasterOp_NotSource; break;
    case DSTINVERT:
        mode = QPainter::RasterOp_NotDestination;
        fillOnly = true;
        fill = QBrush(Qt::black);
        break;
    case BLACKNESS:
        fillOnly = true;
        fill = QBrush(Qt::black);
        break;
    case WHITENESS:
        fillOnly = true;
        fill = QBrush(Qt::white);
        break;
    case PATCOPY:
        fillOnly = true;
        fill = qbrushOf(state().brush);
        break;
    // An unknown operation is refused before the painter is touched.
    default: return false;
    }
    // These modes combine pixels and need the raster engine. Plain copies and solid fills work on
    // other devices too.
    if (mode != QPainter::CompositionMode_Source && !rasterOps_)
        return false;
    if (target.isEmpty())
        return true;

    // Comes before save(): restore() would otherwise undo the clip while the record still said it
    // was set.
    applyClip();
    painter_->save();
    painter_->setCompositionMode(mode);
    if (fillOnly) {
        painter_->fillRect(target, fill);
        painter_->restore();
        return true;
    }
    if (src.isNull() || sw <= 0 || sh <= 0) {
        painter_->restore();
        return false;
    }
    // Only the part of the source rectangle inside the image is taken.
    const QRect srcRect(sx, sy, sw, sh);
    const QRect inside = srcRect & src.rect();
    if (inside.isEmpty()) {
        painter_->restore();
        return true;
    }
    QImage piece = src.copy(inside).convertToFormat(QImage::Format_RGB32);
    // The scale comes from the whole source rectangle, so cutting it to the image moves nothing.
    // For a source from -10, 100 wide, onto a target 200 wide, fx is 2 and the image begins 20
    // pixels into the target.
    const double fx = double(target.width()) / sw, fy = double(target.height()) / sh;
    QRectF dest(target.left() + (inside.left() - sx) * fx, target.top() + (inside.top() - sy) * fy, inside.width() * fx,
                inside.height() * fy);
    if (mirrorX) {
        piece = piece.mirrored(true, false);
        // When part of the source was cut away, the gap has to change sides as well. With a target
        // from 0 to 199 and dest from 20 to 200, the new left edge is 0 + 199 + 1 - 200 = 0.
        dest.moveLeft(target.left() + target.right() + 1 - dest.right());
    }
    if (mirrorY) {
        piece = piece.mirrored(false, true);
        dest.moveTop(target.top() + target.bottom() + 1 - dest.bottom());
    }
    // Smooth scaling is used for HALFTONE; the other stretch modes copy the nearest pixels. The
    // hint ends with the restore() below.
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, state().stretchMode == HALFTONE);
    painter_->drawImage(dest, piece);
    painter_->restore();
    return true;
}

QFont PainterDC::currentQFont() const
{
    Impl& im = *impl_;
    const LogFont& lf = state().font;
    const double sx = std::abs(scaleX()), sy = std::abs(scaleY());
    // The scale is compared along with the font, as the same font needs another pixel size after a
    // change of mapping. The signs are left out: flipping an axis keeps the font.
    if (!im.fontValid || !(im.fontKey == lf) || im.fontScaleX != sx || im.fontScaleY != sy) {
        // The sign says whether the height means letters or the whole cell, so it is kept while
        // the size is scaled.
        const double h = lf.height == 0 ? 0 : (lf.height < 0 ? -1 : 1) * std::abs(lf.height * sy);
        im.font = qfontFromLogFont(lf, h, std::abs(lf.width * sx));
        // Measured against the painter's device, so that the widths fit what is drawn there.
        im.metrics.emplace(im.font, painter_->device());
        im.fontKey = lf;
        im.fontScaleX = sx;
        im.fontScaleY = sy;
        im.fontValid = true;
    }
    return im.font;
}

double PainterDC::textWidthDevice(std::string_view text)
{
    // Called for its side effect: it brings the metrics used on the next line up to date.
    currentQFont();
    return impl_->metrics->horizontalAdvance(toQString(std::string(text)));
}

DeviceContext::DeviceFontMetrics PainterDC::fontMetricsDevice()
{
    const QFont f = currentQFont();
    const QFontMetricsF& fm = *impl_->metrics;
    DeviceFontMetrics m;
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    // What the cell has beyond the letter size: an ascent of 15 and a descent of 4 at 16 pixels
    // leave 3.
    m.internalLeading = std::max(0.0, fm.ascent() + fm.descent() - f.pixelSize());
    m.externalLeading = std::max(0.0, fm.leading());
    m.aveCharWidth = fm.averageCharWidth();
    m.maxCharWidth = fm.maxWidth();
    return m;
}

void PainterDC::drawTextRun(const TextPlace& place, std::string_view text, const Rect32* deviceClipRect, bool opaque)
{
    if (!painter_->isActive() || text.empty())
        return;
    const QFont font = currentQFont();
    // Set before save(), so that the clip and its record outlast the restore() at the end.
    applyClip();
    painter_->save();
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Has to precede the translation and rotation below, since the rectangle is in device pixels.
    // An existing clip is narrowed by it.
    if (deviceClipRect)
        painter_->setClipRect(
            QRect(deviceClipRect->left, deviceClipRect->top, deviceClipRect->width(), deviceClipRect->height()),
            painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter_->translate(place.topLeft.x, place.topLeft.y);
    // Qt turns clockwise on the device for positive angles, which agrees with y growing downwards:
    // the direction (0, -1) gives -90 and the text runs upwards.
    const double angle = std::atan2(place.along.y, place.along.x) * 180.0 / std::numbers::pi;
    if (angle != 0)
        painter_->rotate(angle);
    // From here the origin is the cell's top-left corner with x along the text, so the background
    // is a plain rectangle even for slanted text.
    if (opaque)
        painter_->fillRect(QRectF(0, 0, place.width, place.ascent + place.descent), qcolor(state().bkColor));
    painter_->setFont(font);
    painter_->setPen(qcolor(state().textColor));
    // The painter may still be in opaque mode from a figure, which would put a second background
    // behind the letters.
    painter_->setBackgroundMode(Qt::TransparentMode);
    // Qt places text by its baseline, which lies one ascent below the top of the cell.
    painter_->drawText(QPointF(0, place.ascent), toQString(std::string(text)));
    painter_->restore();
}

} // namespace platform
