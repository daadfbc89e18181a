// SVG pictures (as other programs put them on the clipboard) turned into
// shapes of the edited symbol, the way enhanced metafiles are: lines,
// polylines, polygons, rectangles (rounded when they have a corner radius),
// ellipses and circles, texts, and paths made of straight segments and
// cubic Bezier curves. Transforms of groups and elements apply; a box shape
// under a rotation or skew, and every other element or path segment, is
// left out and reported by its name.
//
// The picture is outside input: it is read only up to kMaxSvgBytes, with at
// most kMaxSvgDepth nested elements and kMaxSvgShapes shapes; a document
// type declaration, malformed XML, a number that is not finite or a
// coordinate beyond the page limits refuses the whole picture with a
// message, and nothing is added.
#pragma once

#include "schematic/symedit/metafile_convert.h"
#include "symbols/drav_shape.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace symbols {
class CEditSymbol;
} // namespace symbols

namespace symedit {

inline constexpr const char* kSvgFormat = "image/svg+xml";
inline constexpr std::size_t kMaxSvgBytes = std::size_t{4} << 20;
inline constexpr int kMaxSvgDepth = 64;
inline constexpr std::size_t kMaxSvgShapes = 20000;
// Drawing units (HIMETRIC) per SVG user unit (a pixel at 96 per inch).
inline constexpr double kHimetricPerSvgUnit = 2540.0 / 96.0;

struct SvgConversion {
    std::vector<std::unique_ptr<symbols::CDravShape>> shapes; // placed, in document order
    // What was left out: element names ("image") or path segments
    // ("path arc"), with how often.
    std::map<std::string, int> skipped;
    std::string error; // empty when the picture was read
    bool Ok() const { return error.empty(); }
};

// The shapes of an SVG picture, moved like the shapes of a metafile
// (PlacementOffset, the picture's origin going to the offset).
SvgConversion ConvertSvg(std::span<const std::uint8_t> svg, MetafilePlacement placement);

// "Left out: 2 image, 1 path arc." or empty when nothing was left out.
std::string SkippedSummary(const std::map<std::string, int>& skipped);

struct SvgPasteResult {
    int added = 0;
    std::string error;   // the picture was refused (nothing added)
    std::string skipped; // SkippedSummary of what was left out
};

// Converts the picture and adds its shapes to the symbol unselected, one
// undo step each, only when the whole picture was read.
SvgPasteResult AddSvgShapes(std::span<const std::uint8_t> svg, symbols::CEditSymbol& symbol,
                            MetafilePlacement placement);

} // namespace symedit
