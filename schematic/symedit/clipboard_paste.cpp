/*
 * Reads the symbol editor's binary transfer block and carries out a paste into a symbol.
 * ReadTransferBlock takes each record through the same steps: RecordLength proves that its fields
 * fit, CoordinatesInLimits checks the values, and MakeItem builds the shape. The later steps read
 * at fixed offsets without checks of their own, so this order must be kept. PasteIntoSymbol uses
 * the block and the marker points when there are any, and otherwise turns to metafile, SVG and
 * bitmap data.
 */
#include "schematic/symedit/clipboard_paste.h"

#include "schematic/symedit/bitmap_paste.h"
#include "schematic/symedit/metafile_convert.h"
#include "schematic/symedit/svg_reader.h"
#include "symbols/edit_symbol.h"
#include "symbols/shape_arc.h"
#include "symbols/shape_bezier.h"
#include "symbols/shape_bitmap.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"
#include "symbols/shape_text.h"
#include "symbols/symbol_clipboard.h"

#include <algorithm>

namespace symedit {

using symbols::Point32;

namespace {

constexpr std::size_t kCommonBytes = 16; // type, origin x, origin y, line width
// A text record has 96 bytes before its characters, then the characters with their NUL, then 4
// more bytes; 101 is the length for an empty text, whose NUL is the one character.
constexpr std::size_t kTextFixedBytes = 101;
constexpr std::size_t kBitmapFixedBytes = 40;
constexpr const char* kPasteCaption = "Paste";
constexpr const char* kConvertCaption = "Convert EnhMetafile";

// A read position in a block; every read is checked by the caller with Has.
struct BlockRecord {
    std::span<const std::uint8_t> bytes; // from the record's start to the block's end
    bool Has(std::size_t n) const { return bytes.size() >= n; }
    std::int32_t I32(std::size_t off) const
    {
        // Puts the word together from single bytes, lowest first, so neither alignment nor the
        // machine's byte order matters: 10 27 00 00 (hex) gives 10000, and FF FF FF FF gives -1.
        // The bytes are widened to unsigned before the shift, because shifting a high byte by 24
        // would not fit a signed int.
        const std::uint8_t* p = bytes.data() + off;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                         static_cast<std::uint32_t>(p[2]) << 16 |
                                         static_cast<std::uint32_t>(p[3]) << 24);
    }
};

bool InLimits(std::int64_t v)
{
    return v >= -symbols::kMaxCoordinate && v <= symbols::kMaxCoordinate;
}

// The byte length of the record at the start of r, or 0 when its fields do
// not fit the block. n: the point count of vertex records.
std::size_t RecordLength(const BlockRecord& r, std::int32_t type)
{
    // For records of one fixed size: that size when the block still holds it, otherwise 0.
    const auto fixed = [&r](std::size_t n) { return r.Has(n) ? n : 0; };
    const auto vertices = [&r](std::size_t countAt, std::size_t pointsAt) -> std::size_t {
        if (!r.Has(countAt + 4))
            return 0;
        const std::int32_t n = r.I32(countAt);
        // At least two points are required because MakeItem reads v[1] unasked. Dividing the
        // remaining bytes by 8 avoids multiplying an unchecked count, and the min keeps the
        // subtraction from wrapping when the block ends before the points. A polyline with n = 3
        // needs 20 + 8 * 3 = 44 bytes.
        if (n < 2 || static_cast<std::uint64_t>(n) > (r.bytes.size() - std::min(r.bytes.size(), pointsAt)) / 8)
            return 0;
        return pointsAt + 8 * static_cast<std::size_t>(n);
    };
    switch (type) {
    case symbols::kTransferLine:
    case symbols::kTransferPin:
    case symbols::kTransferHalfEllipse: return fixed(32);
    case symbols::kTransferOval:
    case symbols::kTransferRect:
    case symbols::kTransferRoundRect:
    case symbols::kTransferArc: return fixed(28);
    case symbols::kTransferBezier: return fixed(48);
    case symbols::kTransferPolyLine: return vertices(16, 20);
    // The points start 4 bytes later than in a polyline, since the fill word sits at 20.
    case symbols::kTransferPolygon: return vertices(16, 24);
    case symbols::kTransferText: {
        // Makes sure of the 96 bytes before the characters, so that the count at 92 can be read
        // and the subtraction below cannot wrap.
        if (!r.Has(kTextFixedBytes - 5))
            return 0;
        const std::int32_t withNul = r.I32(92);
        if (withNul < 1 || static_cast<std::uint64_t>(withNul) > r.bytes.size() - 96)
            return 0;
        // For "R1" the stored count is 3, so the record is 101 + 3 - 1 = 103 bytes long and its
        // NUL must be at byte 98. A text without a NUL in that place is refused.
        const std::size_t length = kTextFixedBytes + static_cast<std::size_t>(withNul) - 1;
        return r.Has(length) && r.bytes[96 + static_cast<std::size_t>(withNul) - 1] == 0 ? length : 0;
    }
    case symbols::kTransferBitmap: {
        if (!r.Has(kBitmapFixedBytes))
            return 0;
        // Two byte counts of data that follow the fixed part. They are held in 64 bits so that
        // their sum cannot overflow before it is compared with what is left of the block.
        const std::int64_t upright = r.I32(32), transposed = r.I32(36);
        if (upright < 0 || transposed < 0 ||
            static_cast<std::uint64_t>(upright + transposed) > r.bytes.size() - kBitmapFixedBytes)
            return 0;
        return kBitmapFixedBytes + static_cast<std::size_t>(upright + transposed);
    }
    default: return 0;
    }
}

// The vertices of a vertex record, relative to its origin.
std::vector<Point32> VerticesOf(const BlockRecord& r, std::size_t countAt, std::size_t pointsAt)
{
    // The count comes straight from the record; RecordLength has already bounded it by the bytes
    // present, which also bounds this allocation.
    std::vector<Point32> points(static_cast<std::size_t>(r.I32(countAt)));
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = {r.I32(pointsAt + 8 * i), r.I32(pointsAt + 8 * i + 4)};
    return points;
}

std::unique_ptr<symbols::CDravShape> MakeText(const BlockRecord& r, Point32 origin)
{
    const platform::LogFont font = platform::LogFont::decode(r.bytes.data() + 24);
    auto text = std::make_unique<symbols::CShapeText>(origin.x, origin.y, &font, r.I32(88));
    // The stored count includes the NUL, which is left out of the string.
    const std::size_t length = static_cast<std::size_t>(r.I32(92)) - 1;
    text->UpdateExtent(std::string(reinterpret_cast<const char*>(r.bytes.data() + 96), length));
    text->SetOrientation(r.I32(84), false);
    // Set last, so the record's own width and height stand whatever the calls above made of them.
    text->m_width = r.I32(16);
    text->m_height = r.I32(20);
    return text;
}

// The item of a record whose length has been checked.
std::unique_ptr<symbols::CDravShape> MakeItem(const BlockRecord& r, std::int32_t type, std::size_t length)
{
    const Point32 origin{r.I32(4), r.I32(8)};
    switch (type) {
    case symbols::kTransferLine: {
        auto line = std::make_unique<symbols::CShapeLine>(origin, r.I32(16), r.I32(20));
        line->m_arrowEnds = r.I32(24);
        line->m_arrowStyle = r.I32(28);
        return line;
    }
    case symbols::kTransferPolyLine: {
        const std::vector<Point32> v = VerticesOf(r, 16, 20);
        // The shape starts from the record's origin and v[1]; v[0] is not used. The remaining
        // vertices are appended from index 2 on.
        auto line = std::make_unique<symbols::CShapePolyLn>(origin, v[1]);
        for (std::size_t i = 2; i < v.size(); ++i)
            line->AppendVertex(v[i].x, v[i].y);
        return line;
    }
    case symbols::kTransferPolygon: {
        const std::vector<Point32> v = VerticesOf(r, 16, 24);
        auto gon = std::make_unique<symbols::CShapePolyGn>(origin, v[1]);
        gon->m_fill = symbols::FillOf(r.I32(20));
        for (std::size_t i = 2; i < v.size(); ++i)
            gon->AppendPoint(v[i].x, v[i].y);
        gon->ClosePolygon(false);
        return gon;
    }
    case symbols::kTransferOval:
    case symbols::kTransferRect:
    case symbols::kTransferRoundRect: {
        // The three box types share one layout, with the size at 16 and 20 and the fill at 24, and
        // differ just in the class created.
        std::unique_ptr<symbols::CBoxShape> box;
        if (type == symbols::kTransferOval)
            box = std::make_unique<symbols::CShapeOval>(origin, r.I32(16), r.I32(20));
        else if (type == symbols::kTransferRect)
            box = std::make_unique<symbols::CShapeRect>(origin, r.I32(16), r.I32(20));
        else
            box = std::make_unique<symbols::CShapeRoundRect>(origin, r.I32(16), r.I32(20));
        box->m_fill = symbols::FillOf(r.I32(24));
        return box;
    }
    case symbols::kTransferPin: {
        auto pin = std::make_unique<symbols::CEditPin>(origin, 3);
        pin->SetLabelOffset(r.I32(24), r.I32(28));
        return pin;
    }
    case symbols::kTransferArc: {
        auto arc = std::make_unique<symbols::CShapeArc>(origin, r.I32(16), r.I32(20));
        arc->SetKind(r.I32(24));
        return arc;
    }
    case symbols::kTransferHalfEllipse: {
        auto half = std::make_unique<symbols::CShapeHalfEllipse>(origin, r.I32(16), r.I32(20));
        // Here the kind is at 28 and the quarter turns at 24, whereas an arc has its kind at 24.
        half->SetKind(r.I32(28));
        half->m_quarterTurns = r.I32(24);
        return half;
    }
    case symbols::kTransferBezier: {
        auto curve = std::make_unique<symbols::CShapeBezier>(origin, r.I32(40), r.I32(44));
        // Point i lies at 16 + 8 * i, so points 1 to 3 come from bytes 24, 32 and 40. The last of
        // them is also the pair given to the constructor.
        for (std::size_t i = 1; i < 4; ++i)
            curve->SetPointAt(i, r.I32(16 + 8 * i), r.I32(20 + 8 * i));
        return curve;
    }
    case symbols::kTransferText: return MakeText(r, origin);
    case symbols::kTransferBitmap: {
        auto bitmap = std::make_unique<symbols::CShapeBitmap>(origin, r.I32(16), r.I32(20));
        // The shape is handed this record's bytes alone, not the rest of the block. A null result
        // makes ReadTransferBlock refuse the whole block.
        if (!bitmap->SetFromTransferRecord(r.bytes.first(length)))
            return nullptr;
        return bitmap;
    }
    default: return nullptr;
    }
}

// Whether every coordinate and size word of the record stays within the
// limits (the words after the common ones that are coordinates or sizes).
bool CoordinatesInLimits(const BlockRecord& r, std::int32_t type)
{
    if (!InLimits(r.I32(4)) || !InLimits(r.I32(8)))
        return false;
    std::vector<std::size_t> words;
    switch (type) {
    case symbols::kTransferLine:
    case symbols::kTransferOval:
    case symbols::kTransferRect:
    case symbols::kTransferRoundRect:
    case symbols::kTransferArc:
    case symbols::kTransferHalfEllipse:
    case symbols::kTransferText:
    case symbols::kTransferBitmap: words = {16, 20}; break;
    case symbols::kTransferPin: words = {24, 28}; break;
    case symbols::kTransferBezier: words = {16, 20, 24, 28, 32, 36, 40, 44}; break;
    case symbols::kTransferPolyLine:
    case symbols::kTransferPolygon: {
        const std::size_t at = type == symbols::kTransferPolyLine ? 20 : 24;
        // Each point is two words: a polyline of 3 points gives the six offsets 20, 24, 28, 32, 36
        // and 40.
        for (std::size_t i = 0; i < 2 * static_cast<std::size_t>(r.I32(16)); ++i)
            words.push_back(at + 4 * i);
        break;
    }
    default: break;
    }
    return std::all_of(words.begin(), words.end(), [&r](std::size_t at) { return InLimits(r.I32(at)); });
}

// The index counts from 0 and the offset from the start of the block, count word included, so the
// first record is reported as record 0 at byte 4.
std::string BlockError(std::size_t index, std::size_t offset, const std::string& what)
{
    return "The symbol on the clipboard cannot be pasted: record " + std::to_string(index) + " at byte " +
           std::to_string(offset) + " " + what;
}

Point32 Shifted(Point32 p, Point32 by)
{
    // Adds in 64 bits and then clamps, so a sum beyond the limits ends on the limit instead of
    // wrapping around.
    return {static_cast<std::int32_t>(
                std::clamp<std::int64_t>(std::int64_t{p.x} + by.x, -symbols::kMaxCoordinate, symbols::kMaxCoordinate)),
            static_cast<std::int32_t>(
                std::clamp<std::int64_t>(std::int64_t{p.y} + by.y, -symbols::kMaxCoordinate, symbols::kMaxCoordinate))};
}

// The centre of the items' bounds: the reference point when the clipboard
// gives none.
Point32 CentreOf(const std::vector<TransferItem>& items)
{
    if (items.empty())
        return {};
    // Starts from the first item's bounds, not from an empty rectangle, which would pull the point
    // (0,0) into the result. Top is the larger y here: left 10, right 30, top 50 and bottom 20
    // give the centre (20,35).
    symbols::Rect32 bounds = items.front().shape->GetBoundingRect();
    for (const TransferItem& item : items) {
        const symbols::Rect32 r = item.shape->GetBoundingRect();
        bounds.left = std::min(bounds.left, r.left);
        bounds.right = std::max(bounds.right, r.right);
        bounds.top = std::max(bounds.top, r.top);
        bounds.bottom = std::min(bounds.bottom, r.bottom);
    }
    return {static_cast<std::int32_t>((std::int64_t{bounds.left} + bounds.right) / 2),
            static_cast<std::int32_t>((std::int64_t{bounds.top} + bounds.bottom) / 2)};
}

std::optional<std::vector<std::uint8_t>> MetafileOn(const ClipboardFormats& clipboard)
{
    if (auto bytes = clipboard.Data(kEnhancedMetafileFormat))
        return bytes;
    return clipboard.Data(kEnhancedMetafileFormatAlias);
}

} // namespace

TransferBlock ReadTransferBlock(std::span<const std::uint8_t> block)
{
    TransferBlock result;
    if (block.size() < 4) {
        result.error = "The symbol on the clipboard cannot be pasted: its record count is missing.";
        return result;
    }
    const std::int32_t count = BlockRecord{block}.I32(0);
    // Every record takes at least 16 bytes, so a block of 100 bytes can claim at most (100 - 4) /
    // 16 = 6 records. A larger or negative count is refused before the loop starts.
    if (count < 0 || static_cast<std::uint64_t>(count) > (block.size() - 4) / kCommonBytes) {
        result.error = "The symbol on the clipboard cannot be pasted: its record count " + std::to_string(count) +
                       " does not fit its " + std::to_string(block.size()) + " bytes.";
        return result;
    }
    std::size_t offset = 4;
    for (std::int32_t i = 0; i < count; ++i) {
        // The offset never passes the end of the block, because RecordLength returns nothing but
        // lengths that fit, so this subspan stays valid. After the last record it may be empty,
        // and the check below catches that.
        const BlockRecord r{block.subspan(offset)};
        if (!r.Has(kCommonBytes)) {
            result.error = BlockError(static_cast<std::size_t>(i), offset, "is cut short.");
            break;
        }
        // The type is the low byte of the first word.
        const std::int32_t type = r.I32(0) & 0xFF;
        const std::size_t length = RecordLength(r, type);
        if (length == 0) {
            result.error = BlockError(static_cast<std::size_t>(i), offset,
                                      "(type " + std::to_string(type) + ") does not fit the block or is unknown.");
            break;
        }
        if (!CoordinatesInLimits(r, type)) {
            result.error = BlockError(static_cast<std::size_t>(i), offset, "has a coordinate beyond the page limits.");
            break;
        }
        std::unique_ptr<symbols::CDravShape> shape = MakeItem(r, type, length);
        if (!shape) {
            result.error = BlockError(static_cast<std::size_t>(i), offset, "holds a bitmap that cannot be read.");
            break;
        }
        // Pins and bitmaps keep their own line width.
        if (type != symbols::kTransferPin && type != symbols::kTransferBitmap)
            shape->m_penWidth = static_cast<std::uint32_t>(r.I32(12));
        // The pin flag is kept beside the shape because AddShape wants it as a separate argument.
        result.items.push_back({std::move(shape), type == symbols::kTransferPin});
        offset += length;
    }
    // All or nothing: one bad record drops the good ones read before it, so a caller never sees an
    // error together with items.
    if (!result.error.empty())
        result.items.clear();
    return result;
}

std::optional<Point32> ReadTransferPoint(std::span<const std::uint8_t> bytes)
{
    // The size must be exactly two words. A point of another size, or one beyond the limits, is
    // reported like a missing one.
    if (bytes.size() != 8)
        return std::nullopt;
    const BlockRecord r{bytes};
    if (!InLimits(r.I32(0)) || !InLimits(r.I32(4)))
        return std::nullopt;
    return Point32{r.I32(0), r.I32(4)};
}

// The symbol's own formats take precedence over pictures: if one of them is usable, the function
// returns before any picture format is looked at. Errors are passed back in the outcome, with a
// caption for those of the block, metafile and SVG.
PasteOutcome PasteIntoSymbol(const ClipboardFormats& clipboard, symbols::CEditSymbol& symbol,
                             const PasteSettings& settings)
{
    PasteOutcome outcome;
    // The old selection goes first, even when nothing is pasted afterwards, so that the markers
    // and items selected below are the ones from this paste.
    symbol.SelectAll(false, nullptr);
    if (clipboard.Has(kDrawingItemsFormat)) {
        outcome.blockedByDrawingItems = true;
        return outcome;
    }
    // The block is read first, so that a refused block adds no markers either.
    TransferBlock block;
    const std::optional<std::vector<std::uint8_t>> blockBytes = clipboard.Data(symbols::kSymbolFormat);
    if (blockBytes) {
        block = ReadTransferBlock(*blockBytes);
        if (!block.Ok()) {
            outcome.error = block.error;
            outcome.errorCaption = kPasteCaption;
            return outcome;
        }
    }
    const auto pointOf = [&clipboard](const char* format) -> std::optional<Point32> {
        const auto bytes = clipboard.Data(format);
        return bytes ? ReadTransferPoint(*bytes) : std::nullopt;
    };
    const std::optional<Point32> centre = pointOf(symbols::kSymbolCenterFormat);
    const std::optional<Point32> start = pointOf(symbols::kSymbolStartFormat);
    const std::optional<Point32> end = pointOf(symbols::kSymbolEndFormat);
    // Points count when they could be read, the block when it is present. If all there is is a
    // malformed point, the paste therefore goes on to the picture formats.
    outcome.pastedSymbolFormats = centre || start || end || blockBytes;
    if (outcome.pastedSymbolFormats) {
        // The reference point is the spot of the copied symbol that lands on the paste point: the
        // given centre, else the start marker, else the middle of the items.
        Point32 c = centre ? *centre : start ? *start : CentreOf(block.items);
        Point32 p = settings.pastePoint;
        if (settings.snap) {
            // Both points are snapped before the difference is taken, so the shift is a distance
            // between two snapped points. With a snap to tens, c (103,48) becomes (100,50) and p
            // (207,195) becomes (210,200); the shift is then (110,150), and an item at (120,60)
            // moves to (230,210).
            c = settings.snap(c);
            p = settings.snap(p);
        }
        const Point32 by = Shifted(Shifted({}, p), {-c.x, -c.y});
        // One variable is passed to every marker and item added below, which ties them together;
        // PasteClipboardBitmap passes null instead, as its shape is an undo step of its own.
        int group = 0;
        const auto placeMarker = [&](Point32 at, bool isStart) {
            const Point32 placed = Shifted(at, by);
            // SetMarker can return null, in which case there is no marker to select.
            if (symbols::CShapeStartEnd* marker = symbol.SetMarker(placed.x, placed.y, isStart, nullptr, &group))
                marker->m_selected = true;
        };
        if (start)
            placeMarker(*start, true);
        if (end)
            placeMarker(*end, false);
        for (TransferItem& item : block.items) {
            const Point32 moved = Shifted(item.shape->m_origin, by);
            // A pin's name marker goes with it.
            if (auto* pin = dynamic_cast<symbols::CEditPin*>(item.shape.get()))
                pin->SetOrigin(moved.x, moved.y);
            else
                item.shape->m_origin = moved;
            // Selected before the shape is moved into the symbol, since item.shape is empty after
            // that call. Items that AddShape turns down are left out of the count.
            item.shape->m_selected = true;
            if (symbol.AddShape(std::move(item.shape), item.isPin, &group))
                ++outcome.itemsAdded;
        }
        // Also true for a block that holds zero records.
        outcome.symbolBlockPasted = blockBytes.has_value();
        return outcome;
    }
    const MetafilePlacement placement{settings.metafileClick, settings.scrollOrigin};
    // SVG is looked at when no metafile is offered; a metafile that fails to convert does not fall
    // back to it.
    if (const auto metafile = MetafileOn(clipboard)) {
        outcome.error = AddMetafileShapes(*metafile, symbol, settings.screen, placement, &outcome.metafileShapes);
        if (!outcome.error.empty())
            outcome.errorCaption = kConvertCaption;
    } else if (const auto svg = clipboard.Data(kSvgFormat)) {
        const SvgPasteResult picture = AddSvgShapes(*svg, symbol, placement);
        outcome.metafileShapes = picture.added;
        outcome.skipped = picture.skipped;
        outcome.error = picture.error;
        if (!outcome.error.empty())
            outcome.errorCaption = kPasteCaption;
    }
    // Runs whatever the metafile or SVG step did, so a clipboard offering both kinds can add both.
    // Its error has a field of its own and does not overwrite the one from above.
    const BitmapPasteResult bitmap = PasteClipboardBitmap(clipboard, symbol, settings.pastePoint);
    outcome.bitmapAdded = bitmap.added;
    outcome.bitmapError = bitmap.error;
    return outcome;
}

} // namespace symedit
