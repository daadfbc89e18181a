// Enhanced metafiles turned into shapes of the edited symbol: polylines,
// polygons, Bezier curves, rectangles, rounded rectangles, ellipses,
// quarter ellipses, lines and texts. Mapping records (map mode, window and
// viewport origins and extents) and a clip rectangle steer the conversion of
// the metafile's coordinates into drawing units (HIMETRIC, y up); every
// other record is ignored.
//
// Each conversion starts from a fresh mapping state, and nothing is added to
// the symbol unless the whole metafile converts: a damaged record, a window
// extent of 0 in a scaling map mode, or a poly-polygon whose counts do not
// fit its record refuses the metafile with a message.
#pragma once

#include "platform/device_context.h"
#include "platform/records.h"
#include "symbols/drav_shape.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace symbols {
class CEditSymbol;
} // namespace symbols

namespace symedit {

struct EmfRecord;

// Where converted shapes go: the view's last click (converted to HIMETRIC)
// and the scroll origin (HIMETRIC).
struct MetafilePlacement {
    symbols::Point32 click;
    symbols::Point32 scrollOrigin;
};
// Where converted shapes are moved to: the click plus the scroll origin
// when the click can place them (both coordinates non-zero, or either one
// with eitherCoordinate), else kMetafileDefaultOffset.
symbols::Point32 PlacementOffset(const MetafilePlacement& placement, bool eitherCoordinate);
// The caption of the messages of a metafile that cannot be converted.
inline constexpr const char* kMetafileImportCaption = "Convert EnhMetafile";
// The offset used when the click cannot place a shape.
inline constexpr symbols::Point32 kMetafileDefaultOffset{27940, -27940};
// The line width of arcs made from metafile arcs.
inline constexpr std::uint32_t kMetafileArcLineWidth = 35;
// The justification and face of texts made from metafile texts.
inline constexpr std::int32_t kMetafileTextJustify = 1139;
inline constexpr const char* kMetafileTextFace = "Arial";

// The mapping state of one conversion.
struct MetafileMapping {
    std::int32_t mapMode = 0; // 0 acts as MM_TEXT
    symbols::Point32 windowExtent;
    symbols::Point32 windowOrigin;
    symbols::Point32 viewportExtent;
    symbols::Point32 viewportOrigin;
    bool alternateFill = false;
    bool clipActive = false;
    symbols::Rect32 clip; // logical units: left, top, right, bottom as recorded
    symbols::Point32 currentPosition;
};

struct MetafileConversion {
    std::vector<std::unique_ptr<symbols::CDravShape>> shapes; // placed, in record order
    std::string error;                                        // empty when the metafile converted
    bool Ok() const { return error.empty(); }
};

class MetafileConverter {
public:
    // screen: the display whose pixel size maps logical and device units.
    MetafileConverter(const platform::DeviceCaps& screen, MetafilePlacement placement);

    // The shapes of a metafile (its bytes, header first), or the reason it
    // cannot be converted.
    MetafileConversion Convert(std::span<const std::uint8_t> metafile);

    const MetafileMapping& Mapping() const { return mapping_; }

private:
    // Each handler answers an error text, empty when the record was handled.
    std::string ConvertRecord(const EmfRecord& record);
    std::string SetMappingField(const EmfRecord& record);
    std::string ConvertPoly(const EmfRecord& record, bool points16);
    std::string ConvertPolyPolygon(const EmfRecord& record, bool points16);
    std::string ConvertBox(const EmfRecord& record);
    std::string ConvertArc(const EmfRecord& record);
    std::string ConvertMoveOrLine(const EmfRecord& record);
    std::string ConvertText(const EmfRecord& record, bool wide);

    // A logical point into drawing units; false when the window extent is 0.
    bool ToDrawing(std::int64_t x, std::int64_t y, symbols::Point32& out) const;
    // Device pixels into drawing units (texts).
    symbols::Point32 DeviceToDrawing(std::int64_t x, std::int64_t y) const;
    symbols::Point32 ClampToClip(symbols::Point32 p) const;
    // Moves the shape by the placement offset and keeps it.
    void Place(std::unique_ptr<symbols::CDravShape> shape, bool polyPolygon);

    platform::DeviceCaps screen_;
    MetafilePlacement placement_;
    MetafileMapping mapping_;
    std::vector<std::unique_ptr<symbols::CDravShape>> shapes_;
};

// Converts the metafile and adds its shapes to the symbol, each as its own
// undo step, unselected. Answers the error text (empty on success; the
// symbol is then unchanged).
std::string AddMetafileShapes(std::span<const std::uint8_t> metafile, symbols::CEditSymbol& symbol,
                              const platform::DeviceCaps& screen, MetafilePlacement placement, int* added = nullptr);

} // namespace symedit
