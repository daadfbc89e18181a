/*
 * Turns the drawing records of an enhanced metafile into symbol shapes. The records are read in
 * full first, then replayed in file order: mapping, fill and clip records update one shared
 * mapping state, and each drawing record is converted with the state left by the records before
 * it, so the order must be kept. Points go from metafile units to device units and on to drawing
 * units, then the finished shape is shifted to its place and collected. An error in a record drops
 * the collected shapes, and the symbol receives its shapes after the whole conversion has
 * succeeded.
 */
#include "schematic/symedit/metafile_convert.h"

#include "common/dialogs/virtual_scroll.h"
#include "schematic/symedit/metafile_reader.h"
#include "symbols/edit_symbol.h"
#include "symbols/shape_arc.h"
#include "symbols/shape_bezier.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"
#include "symbols/shape_text.h"

#include <algorithm>
#include <cmath>

namespace symedit {

using symbols::Point32;

namespace {

constexpr std::int32_t kScalingMapModes = 6; // modes above scale by window and viewport

// Takes 64 bits so that callers can add or scale 32-bit values without overflow first; a result
// beyond the limit is then held at the limit instead of wrapping.
std::int32_t ClampCoordinate(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -symbols::kMaxCoordinate, symbols::kMaxCoordinate));
}

std::string RecordError(const EmfRecord& record, const std::string& what)
{
    return "Metafile record at byte " + std::to_string(record.offset) + " (type " + std::to_string(record.type) +
           "): " + what;
}

std::string ShortRecord(const EmfRecord& record)
{
    return RecordError(record, "the record is too short for its fields.");
}

// count points from pointsOffset; false when they do not fit the record.
bool ReadPoints(const EmfRecord& record, std::size_t pointsOffset, std::size_t count, bool points16,
                std::vector<Point32>& out)
{
    // A 16-bit point is two 2-byte values, a 32-bit point two 4-byte values.
    const std::size_t pointBytes = points16 ? 4 : 8;
    // Dividing the room left avoids a product that a huge count could overflow, and the min makes
    // an offset past the end leave no room instead of wrapping. A 60-byte record with 16-bit
    // points from byte 28 holds at most (60 - 28) / 4 = 8. The check stands before the resize so
    // that a false count allocates nothing.
    if (count > (record.Size() - std::min(record.Size(), pointsOffset)) / pointBytes)
        return false;
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = pointsOffset + i * pointBytes;
        out[i] = points16 ? Point32{record.I16(at), record.I16(at + 2)} : Point32{record.I32(at), record.I32(at + 4)};
    }
    return true;
}

// The horizontal scale sets the font height: 1.5 gives -300. A scale that is not finite gives 0,
// and the clamp keeps the product within 200 million, because converting a double that does not
// fit into an integer is undefined.
platform::LogFont MetafileTextFont(float xScale)
{
    platform::LogFont font;
    const double scale = std::isfinite(xScale) ? std::clamp(static_cast<double>(xScale), -1e6, 1e6) : 0.0;
    font.height = static_cast<std::int32_t>(std::trunc(-200.0 * scale));
    font.weight = 400;
    font.setFace(kMetafileTextFace);
    return font;
}

} // namespace

MetafileConverter::MetafileConverter(const platform::DeviceCaps& screen, MetafilePlacement placement)
    : screen_(screen), placement_(placement)
{
}

MetafileConversion MetafileConverter::Convert(std::span<const std::uint8_t> metafile)
{
    // State from an earlier call must not leak into this one, so the same converter can be used
    // again.
    mapping_ = {};
    shapes_.clear();
    MetafileConversion result;
    EmfReadResult read = ReadEmfRecords(metafile);
    if (!read.Ok()) {
        result.error = read.error;
        return result;
    }
    for (const EmfRecord& record : read.records) {
        result.error = ConvertRecord(record);
        if (!result.error.empty()) {
            // Shapes made from the records before the bad one are dropped, so a result with an
            // error carries no shapes.
            shapes_.clear();
            return result;
        }
    }
    result.shapes = std::move(shapes_);
    // A moved-from vector has no guaranteed content; clearing it makes it empty for certain.
    shapes_.clear();
    return result;
}

// Returns an empty string for success, which includes record types not listed here: they are
// skipped, not refused. The flag passed on tells 16-bit points from 32-bit ones, or for text,
// two-byte characters from single bytes.
std::string MetafileConverter::ConvertRecord(const EmfRecord& record)
{
    switch (static_cast<EmfType>(record.type)) {
    case EmfType::PolyBezier:
    case EmfType::Polygon:
    case EmfType::Polyline: return ConvertPoly(record, false);
    case EmfType::PolyBezier16:
    case EmfType::Polygon16:
    case EmfType::Polyline16: return ConvertPoly(record, true);
    case EmfType::PolyPolygon: return ConvertPolyPolygon(record, false);
    case EmfType::PolyPolygon16: return ConvertPolyPolygon(record, true);
    case EmfType::SetWindowExtEx:
    case EmfType::SetWindowOrgEx:
    case EmfType::SetViewportExtEx:
    case EmfType::SetViewportOrgEx:
    case EmfType::SetMapMode:
    case EmfType::SetPolyFillMode:
    case EmfType::IntersectClipRect:
    case EmfType::RestoreDC: return SetMappingField(record);
    case EmfType::MoveToEx:
    case EmfType::LineTo: return ConvertMoveOrLine(record);
    case EmfType::Ellipse:
    case EmfType::Rectangle:
    case EmfType::RoundRect: return ConvertBox(record);
    case EmfType::Arc: return ConvertArc(record);
    case EmfType::ExtTextOutA: return ConvertText(record, false);
    case EmfType::ExtTextOutW: return ConvertText(record, true);
    default: return {};
    }
}

std::string MetafileConverter::SetMappingField(const EmfRecord& record)
{
    const auto type = static_cast<EmfType>(record.type);
    // RestoreDC is handled ahead of the length check because none of its fields are read.
    if (type == EmfType::RestoreDC) {
        mapping_.clipActive = false;
        return {};
    }
    // The lengths include the 8 bytes of type and size that start a record: four 32-bit fields for
    // the clip rectangle (24), one for a mode (12), two for an extent or origin (16).
    const std::size_t need = type == EmfType::IntersectClipRect                                ? 24
                             : type == EmfType::SetMapMode || type == EmfType::SetPolyFillMode ? 12
                                                                                               : 16;
    if (!record.Has(0, need))
        return ShortRecord(record);
    // The 12-byte records end after their first field, so the second value is taken as 0 instead
    // of being read past the checked length.
    const Point32 pair{record.I32(8), need >= 16 ? record.I32(12) : 0};
    switch (type) {
    case EmfType::SetWindowExtEx: mapping_.windowExtent = pair; break;
    case EmfType::SetWindowOrgEx: mapping_.windowOrigin = pair; break;
    case EmfType::SetViewportExtEx: mapping_.viewportExtent = pair; break;
    case EmfType::SetViewportOrgEx: mapping_.viewportOrigin = pair; break;
    case EmfType::SetMapMode: mapping_.mapMode = pair.x; break;
    case EmfType::SetPolyFillMode:
        // Mode 1 is alternate filling. Another mode leaves the flag as it is; the next
        // poly-polygon record clears it.
        if (pair.x == 1)
            mapping_.alternateFill = true;
        break;
    case EmfType::IntersectClipRect:
        // The rectangle is kept in the metafile's own units, unmapped, so it has to be applied to
        // points before they are mapped.
        mapping_.clip = {record.I32(8), record.I32(12), record.I32(16), record.I32(20)};
        mapping_.clipActive = true;
        break;
    default: break;
    }
    return {};
}

// Maps a metafile point to device units and then to drawing units; false means a zero window
// extent in a scaling mode. The inputs are passed by value, so a caller may give the same point as
// input and output. With window origin 0 and extent 1000, viewport origin 10 and extent 500, x =
// 300 becomes device 10 + 500 * 300 / 1000 = 160. For 32-bit inputs the product stays below 2^63.
bool MetafileConverter::ToDrawing(std::int64_t x, std::int64_t y, Point32& out) const
{
    Point32 device;
    if (mapping_.mapMode > kScalingMapModes) {
        if (mapping_.windowExtent.x == 0 || mapping_.windowExtent.y == 0)
            return false;
        // Truncating toward zero, as integer division does.
        const std::int64_t dx = mapping_.viewportOrigin.x + static_cast<std::int64_t>(mapping_.viewportExtent.x) *
                                                                (x - mapping_.windowOrigin.x) / mapping_.windowExtent.x;
        const std::int64_t dy = mapping_.viewportOrigin.y + static_cast<std::int64_t>(mapping_.viewportExtent.y) *
                                                                (y - mapping_.windowOrigin.y) / mapping_.windowExtent.y;
        device = {ClampCoordinate(dx), ClampCoordinate(dy)};
    } else {
        device = {ClampCoordinate(x), ClampCoordinate(y)};
        // A mode below MM_TEXT is converted as MM_TEXT.
        korvalen::ConvertPoints(std::max(mapping_.mapMode, static_cast<std::int32_t>(platform::MM_TEXT)), screen_,
                                false, &device, 1);
    }
    out = DeviceToDrawing(device.x, device.y);
    return true;
}

// Drawing units are those of MM_HIMETRIC. The point is clamped before the conversion to fit 32
// bits, and again after it because the conversion can enlarge the values.
Point32 MetafileConverter::DeviceToDrawing(std::int64_t x, std::int64_t y) const
{
    Point32 p{ClampCoordinate(x), ClampCoordinate(y)};
    korvalen::ConvertPoints(platform::MM_HIMETRIC, screen_, true, &p, 1);
    return {ClampCoordinate(p.x), ClampCoordinate(p.y)};
}

// Moves a point outside the clip to the nearest edge on each axis: with a clip of 0 to 100 both
// ways, (150, 40) becomes (100, 40). A line is therefore not cut where it crosses the edge; its
// end point is moved. In the fixed mapping modes the clip has no effect.
Point32 MetafileConverter::ClampToClip(Point32 p) const
{
    if (!mapping_.clipActive || mapping_.mapMode <= kScalingMapModes)
        return p;
    const auto into = [](std::int32_t v, std::int32_t a, std::int32_t b) {
        // std::clamp needs its lower bound first, and a metafile may give the rectangle's edges in
        // either order.
        return std::clamp(v, std::min(a, b), std::max(a, b));
    };
    return {into(p.x, mapping_.clip.left, mapping_.clip.right), into(p.y, mapping_.clip.top, mapping_.clip.bottom)};
}

// Shifts the shape by its origin alone and takes ownership of it. Shapes are collected in record
// order.
void MetafileConverter::Place(std::unique_ptr<symbols::CDravShape> shape, bool polyPolygon)
{
    const Point32 offset = PlacementOffset(placement_, polyPolygon);
    shape->m_origin = {ClampCoordinate(std::int64_t{shape->m_origin.x} + offset.x),
                       ClampCoordinate(std::int64_t{shape->m_origin.y} + offset.y)};
    shapes_.push_back(std::move(shape));
}

// The click counts for a poly-polygon when either coordinate is nonzero, for other shapes when
// both are. A click at (500, 0) therefore moves a poly-polygon by the click plus the scroll
// origin, while the other shapes get the default offset.
Point32 PlacementOffset(const MetafilePlacement& placement, bool eitherCoordinate)
{
    const Point32 click = placement.click;
    const bool useClick = eitherCoordinate ? (click.x != 0 || click.y != 0) : (click.x != 0 && click.y != 0);
    if (!useClick)
        return kMetafileDefaultOffset;
    return {ClampCoordinate(std::int64_t{click.x} + placement.scrollOrigin.x),
            ClampCoordinate(std::int64_t{click.y} + placement.scrollOrigin.y)};
}

// The point count is at byte 24 and the points follow from byte 28. Too few points for a shape add
// nothing and are no error, while a count that does not fit the record refuses the metafile.
std::string MetafileConverter::ConvertPoly(const EmfRecord& record, bool points16)
{
    if (!record.Has(24, 4))
        return ShortRecord(record);
    std::vector<Point32> points;
    if (!ReadPoints(record, 28, record.U32(24), points16, points))
        return RecordError(record, "its point count " + std::to_string(record.U32(24)) + " does not fit the record.");
    for (Point32& p : points)
        if (!ToDrawing(p.x, p.y, p))
            return RecordError(record, "the window extent is 0.");
    const auto type = static_cast<EmfType>(record.type);
    if (type == EmfType::PolyBezier || type == EmfType::PolyBezier16) {
        // Only a single four-point segment makes a curve.
        if (points.size() != 4)
            return {};
        auto curve = std::make_unique<symbols::CShapeBezier>();
        curve->SetPoint(points.data(), points.size());
        Place(std::move(curve), false);
    } else if (points.size() < 2) {
        return {};
    } else if (type == EmfType::Polyline || type == EmfType::Polyline16) {
        auto line = std::make_unique<symbols::CShapePolyLn>();
        line->SetPoints(points.data(), points.size());
        Place(std::move(line), false);
    } else {
        auto gon = std::make_unique<symbols::CShapePolyGn>();
        gon->SetPoint(points.data(), points.size());
        Place(std::move(gon), false);
    }
    return {};
}

std::string MetafileConverter::ConvertPolyPolygon(const EmfRecord& record, bool points16)
{
    // The flag is taken and cleared before any check, so a fill mode record affects just the next
    // poly-polygon, even one whose points are 32-bit and which does not use it.
    const bool alternate = mapping_.alternateFill;
    mapping_.alternateFill = false;
    if (!record.Has(24, 8))
        return ShortRecord(record);
    const std::uint32_t polygons = record.U32(24), total = record.U32(28);
    // The length check above guarantees at least 32 bytes, so the subtraction cannot wrap.
    if (polygons > (record.Size() - 32) / 4)
        return RecordError(record, "its polygon count " + std::to_string(polygons) + " does not fit the record.");
    // The sum is 64-bit so that large counts cannot wrap round to match the total. Its equality
    // with the total is what keeps the ring iterators below inside the points.
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < polygons; ++i)
        sum += record.U32(32 + 4 * std::size_t{i});
    std::vector<Point32> points;
    // The points start after the table of counts. Two polygons with counts 4 and 5 need a total of
    // 9; their points start at byte 40, and the rings take points 0 to 3 and 4 to 8.
    if (sum != total || !ReadPoints(record, 32 + 4 * std::size_t{polygons}, total, points16, points))
        return RecordError(record, "its point counts do not fit the record.");
    std::size_t first = 0;
    for (std::uint32_t i = 0; i < polygons; ++i) {
        const std::size_t count = record.U32(32 + 4 * std::size_t{i});
        std::vector<Point32> ring(points.begin() + static_cast<std::ptrdiff_t>(first),
                                  points.begin() + static_cast<std::ptrdiff_t>(first + count));
        // Advanced before a short ring can be skipped, or the following rings would start at the
        // wrong point.
        first += count;
        if (!ring.empty())
            ring.pop_back(); // the closing point
        if (ring.size() < 2)
            continue;
        for (Point32& p : ring)
            if (!ToDrawing(p.x, p.y, p))
                return RecordError(record, "the window extent is 0.");
        auto gon = std::make_unique<symbols::CShapePolyGn>();
        gon->SetPoint(ring.data(), ring.size());
        if (points16 && alternate)
            gon->m_fill = symbols::kFillSolid;
        Place(std::move(gon), true);
    }
    return {};
}

// The two corners are at bytes 8 to 23. Nothing after them is read, so the corner size of a
// rounded rectangle is not carried over.
std::string MetafileConverter::ConvertBox(const EmfRecord& record)
{
    if (!record.Has(8, 16))
        return ShortRecord(record);
    Point32 a, b;
    if (!ToDrawing(record.I32(8), record.I32(12), a) || !ToDrawing(record.I32(16), record.I32(20), b))
        return RecordError(record, "the window extent is 0.");
    switch (static_cast<EmfType>(record.type)) {
    case EmfType::Ellipse: Place(std::make_unique<symbols::CShapeOval>(a, b), false); break;
    case EmfType::RoundRect: Place(std::make_unique<symbols::CShapeRoundRect>(a.x, a.y, b.x, b.y), false); break;
    default: Place(std::make_unique<symbols::CShapeRect>(a.x, a.y, b.x, b.y), false); break;
    }
    return {};
}

// Uses just the start point at byte 24 and the end point at byte 32, taking the arc as a quarter
// ellipse between them; the bounding box in the record is not read.
std::string MetafileConverter::ConvertArc(const EmfRecord& record)
{
    if (!record.Has(24, 16))
        return ShortRecord(record);
    Point32 s, e;
    if (!ToDrawing(record.I32(24), record.I32(28), s) || !ToDrawing(record.I32(32), record.I32(36), e))
        return RecordError(record, "the window extent is 0.");
    const std::int64_t dx = std::int64_t{e.x} - s.x, dy = std::int64_t{e.y} - s.y;
    // Start and end on one horizontal or vertical line bound no quarter ellipse.
    if (dx == 0 || dy == 0)
        return {};
    // When the differences have opposite signs, the arc is described from its end point instead.
    // From (100, 250) to (300, 100) they are 200 and -150, so the origin is (300, 100) with
    // extents -200 and 150.
    const bool sameSign = (dx > 0) == (dy > 0);
    const Point32 origin = sameSign ? s : e;
    auto arc = std::make_unique<symbols::CShapeArc>(origin, ClampCoordinate(sameSign ? dx : -dx),
                                                    ClampCoordinate(sameSign ? dy : -dy));
    arc->SetKind(1);
    arc->m_penWidth = kMetafileArcLineWidth;
    Place(std::move(arc), false);
    return {};
}

std::string MetafileConverter::ConvertMoveOrLine(const EmfRecord& record)
{
    if (!record.Has(8, 8))
        return ShortRecord(record);
    // Clipping comes before mapping because the clip rectangle is in metafile units.
    Point32 p = ClampToClip({record.I32(8), record.I32(12)});
    if (!ToDrawing(p.x, p.y, p))
        return RecordError(record, "the window extent is 0.");
    // The position is stored already mapped, so mapping records that come later do not move the
    // start of a line.
    if (static_cast<EmfType>(record.type) == EmfType::MoveToEx)
        mapping_.currentPosition = p;
    else
        Place(std::make_unique<symbols::CShapeLine>(mapping_.currentPosition, p), false);
    return {};
}

std::string MetafileConverter::ConvertText(const EmfRecord& record, bool wide)
{
    // Bounds at 8, the horizontal scale at 28, the text's count at 44 and
    // its offset from the record's start at 48.
    if (!record.Has(8, 44))
        return ShortRecord(record);
    const std::uint32_t chars = record.U32(44), at = record.U32(48);
    const std::size_t unit = wide ? 2 : 1;
    // Comparing the count with the record size first keeps the product in the second check from
    // overflowing where size_t is 32 bits.
    if (chars > record.Size() / unit || !record.Has(at, std::size_t{chars} * unit))
        return RecordError(record, "its text of " + std::to_string(chars) + " characters does not fit the record.");
    std::string text(chars, '\0');
    for (std::size_t i = 0; i < chars; ++i)
        text[i] = static_cast<char>(record.bytes[at + i * unit]); // the low byte of a wide character
    // Held in 64 bits because the difference of two 32-bit edges may not fit 32.
    const std::int64_t left = record.I32(8), top = record.I32(12), right = record.I32(16), bottom = record.I32(20);
    // The bounds are in device units, so the window and viewport mapping is bypassed and a zero
    // window extent does not refuse a text.
    const Point32 a = DeviceToDrawing(left, top), b = DeviceToDrawing(right, bottom);
    const Point32 size = DeviceToDrawing(std::abs(right - left), std::abs(top - bottom));
    const platform::LogFont font = MetafileTextFont(record.F32(28));
    auto shape = std::make_unique<symbols::CShapeText>(a, b, nullptr, kMetafileTextJustify);
    shape->UpdateExtent(text);
    // The font is set before the size: setting it measures the text again,
    // and the size the metafile gives is the one to keep.
    shape->SetFont(&font);
    shape->m_width = size.x;
    shape->m_height = size.y;
    shape->SetJustifyId(kMetafileTextJustify);
    Place(std::move(shape), false);
    return {};
}

// Adds the shapes once the whole metafile has converted, so a refused one leaves the symbol
// unchanged. The count covers the shapes the symbol accepted; it is 0 on an error, and the pointer
// for it may be null.
std::string AddMetafileShapes(std::span<const std::uint8_t> metafile, symbols::CEditSymbol& symbol,
                              const platform::DeviceCaps& screen, MetafilePlacement placement, int* added)
{
    MetafileConverter converter(screen, placement);
    MetafileConversion conversion = converter.Convert(metafile);
    int count = 0;
    if (conversion.Ok())
        for (auto& shape : conversion.shapes)
            if (symbol.AddShape(std::move(shape), false, nullptr))
                ++count;
    if (added)
        *added = count;
    return conversion.error;
}

} // namespace symedit
