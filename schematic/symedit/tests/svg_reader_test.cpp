/*
 * Checks the conversion of SVG text into symbol shapes, from raw bytes through ConvertSvg to
 * AddSvgShapes, which puts the result into a symbol. Helpers wrap a fragment in a complete
 * document, convert it, and then judge each shape by its clipboard record and its bounds.
 * Unsupported elements are counted and left out while the rest is converted, but malformed or
 * excessive input gives an error and no shapes. SVG y runs downward and drawing y upward, so
 * expected heights are negative.
 */
#include "schematic/symedit/svg_reader.h"

#include "symbols/edit_symbol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace symedit;
using symbols::Point32;
using symbols::Rect32;

namespace {

// 96 user units are one inch, 2540 drawing units.
constexpr MetafilePlacement kSvgNoClick{{0, 0}, {0, 0}};

// The attributes are pasted directly behind the namespace, so a caller's string must begin with a
// space.
std::vector<std::uint8_t> SvgBytes(const std::string& body, const std::string& rootAttributes = {})
{
    const std::string text =
        "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"" + rootAttributes + ">" + body + "</svg>";
    return {text.begin(), text.end()};
}

SvgConversion ConvertSvgText(const std::string& body, const std::string& rootAttributes = {},
                             MetafilePlacement placement = kSvgNoClick)
{
    return ConvertSvg(SvgBytes(body, rootAttributes), placement);
}

// The record type the shape writes to the clipboard: 1 line, 2 polyline,
// 3 ellipse, 5 rectangle, 6 rounded rectangle, 7 polygon, 10 Bezier, 11 text.
int SvgShapeType(const symbols::CDravShape& shape)
{
    // The type is the record's first byte; an empty record gives 0, which is none of the listed
    // types.
    std::vector<std::uint8_t> record;
    shape.WriteTransferRecord(&record);
    return record.empty() ? 0 : record[0];
}

std::int32_t SvgRecordWord(const symbols::CDravShape& shape, std::size_t at)
{
    std::vector<std::uint8_t> record;
    shape.WriteTransferRecord(&record);
    std::int32_t v = 0;
    // A record too short for four bytes at this offset leaves 0. memcpy is used because the offset
    // need not be aligned for a 32-bit read.
    if (record.size() >= at + 4)
        std::memcpy(&v, record.data() + at, 4);
    return v;
}

// Bounds without the default placement offset.
Rect32 SvgUnplaced(const symbols::CDravShape& shape)
{
    // A conversion without a click still moves shapes by kMetafileDefaultOffset; taking it off
    // lets the cases state plain converted coordinates.
    Rect32 r = shape.GetBoundingRect();
    return {r.left - kMetafileDefaultOffset.x, r.top - kMetafileDefaultOffset.y, r.right - kMetafileDefaultOffset.x,
            r.bottom - kMetafileDefaultOffset.y};
}

struct SvgShapeCase {
    const char* name;
    std::string body;
    std::vector<int> types;
    Rect32 firstBounds; // of the first shape, unplaced
};

TEST(SvgReader, ElementsBecomeShapes)
{
    // Transforms apply innermost first: in the group case x 48 becomes 48 * 2 + 96 = 192 user
    // units, or 5080. A path mixing lines and a curve splits into polyline, Bezier, polyline, and
    // the bounds are those of the first piece alone. Both 1in and 25.4mm are 96 user units.
    const std::vector<SvgShapeCase> cases = {
        {"line", "<line x1='0' y1='0' x2='96' y2='48'/>", {1}, {0, 0, 2540, -1270}},
        {"polyline", "<polyline points='0,0 96,0 96,96'/>", {2}, {0, 0, 2540, -2540}},
        {"polygon", "<polygon points='0,0 96,0 96,96'/>", {7}, {0, 0, 2540, -2540}},
        {"rect", "<rect x='96' y='96' width='96' height='192'/>", {5}, {2540, -2540, 5080, -7620}},
        {"rounded rect", "<rect width='96' height='96' rx='4'/>", {6}, {0, 0, 2540, -2540}},
        {"ellipse", "<ellipse cx='96' cy='96' rx='96' ry='48'/>", {3}, {0, -1270, 5080, -3810}},
        {"circle", "<circle cx='48' cy='48' r='48'/>", {3}, {0, 0, 2540, -2540}},
        {"path of lines", "<path d='M0 0 L96 0 l0 96 H0'/>", {2}, {0, 0, 2540, -2540}},
        {"closed path", "<path d='M0 0 h96 v96 z'/>", {7}, {0, 0, 2540, -2540}},
        {"path with a curve", "<path d='M0 0 L96 0 C96 96 0 96 0 0 L0 -96'/>", {2, 10, 2}, {0, 0, 2540, 0}},
        {"group transform",
         "<g transform='translate(96 96) scale(2)'><line x1='0' y1='0' x2='48' y2='0'/></g>",
         {1},
         {2540, -2540, 5080, -2540}},
        {"matrix", "<line transform='matrix(1 0 0 1 96 0)' x1='0' y1='0' x2='96' y2='0'/>", {1}, {2540, 0, 5080, 0}},
        {"rotated line", "<line transform='rotate(90)' x1='0' y1='0' x2='96' y2='0'/>", {1}, {0, 0, 0, -2540}},
        {"units", "<line x1='0' y1='0' x2='1in' y2='25.4mm'/>", {1}, {0, 0, 2540, -2540}},
        {"hidden definitions",
         "<defs><line x1='0' y1='0' x2='9' y2='9'/></defs><line x1='0' y1='0' x2='96' y2='0'/>",
         {1},
         {0, 0, 2540, 0}},
    };
    for (const SvgShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SvgConversion result = ConvertSvgText(c.body);
        ASSERT_TRUE(result.Ok()) << result.error;
        // The sizes must match before the loop and the bounds check index into the shapes.
        ASSERT_EQ(result.shapes.size(), c.types.size());
        for (std::size_t i = 0; i < c.types.size(); ++i)
            EXPECT_EQ(SvgShapeType(*result.shapes[i]), c.types[i]) << i;
        const Rect32 r = SvgUnplaced(*result.shapes[0]);
        // One unit of slack allows for rounding, as a user unit is about 26.46 drawing units.
        EXPECT_NEAR(r.left, c.firstBounds.left, 1);
        EXPECT_NEAR(r.top, c.firstBounds.top, 1);
        EXPECT_NEAR(r.right, c.firstBounds.right, 1);
        EXPECT_NEAR(r.bottom, c.firstBounds.bottom, 1);
        // Content of defs is passed over silently: it yields neither a shape nor a skipped entry.
        EXPECT_TRUE(result.skipped.empty());
    }
}

TEST(SvgReader, FillAndViewBox)
{
    // The first rectangle inherits its fill from the group, the second sets it through the style
    // attribute.
    const SvgConversion hollow = ConvertSvgText("<g fill='none'><rect width='96' height='96'/></g>"
                                                "<rect style='fill: red' width='96' height='96'/>");
    ASSERT_EQ(hollow.shapes.size(), 2u);
    // In a rectangle's record the fill kind is the word at byte 24.
    EXPECT_EQ(SvgRecordWord(*hollow.shapes[0], 24), symbols::kFillHollow);
    EXPECT_EQ(SvgRecordWord(*hollow.shapes[1], 24), symbols::kFillSolid);
    // A view box of 10 x 10 shown 96 x 96 units large.
    const SvgConversion scaled =
        ConvertSvgText("<line x1='0' y1='0' x2='10' y2='0'/>", " width='96' height='96' viewBox='0 0 10 10'");
    ASSERT_EQ(scaled.shapes.size(), 1u);
    // The view box scales by 96 / 10 = 9.6, so x 10 becomes 96 user units, or 2540.
    EXPECT_NEAR(SvgUnplaced(*scaled.shapes[0]).right, 2540, 1);
}

TEST(SvgReader, TextKeepsItsWordsAndSize)
{
    const SvgConversion result =
        ConvertSvgText("<text x='96' y='96' font-size='12pt' font-family=\"'Courier New', mono\">R<tspan>1</tspan>"
                       "</text><line x1='0' y1='0' x2='96' y2='0'/>");
    ASSERT_TRUE(result.Ok()) << result.error;
    ASSERT_EQ(result.shapes.size(), 2u);
    const auto* text = dynamic_cast<const symbols::CShapeText*>(result.shapes[0].get());
    ASSERT_NE(text, nullptr);
    // The tspan's text joins that of its parent in one shape.
    EXPECT_EQ(text->GetText(), "R1");
    // 12pt is 12 * 96 / 72 = 16 user units, and the height is stored negative.
    EXPECT_EQ(text->GetFont()->height, -423); // 16 units of 26.46
    // Of the family list the first name is taken, without its quotes.
    EXPECT_EQ(text->GetFont()->face(), "Courier New");
    EXPECT_EQ(text->m_origin.x, 2540 + kMetafileDefaultOffset.x);
    EXPECT_EQ(SvgShapeType(*result.shapes[1]), 1); // the reader continues after the text
}

TEST(SvgReader, ShapesGoToTheClick)
{
    const SvgConversion result =
        ConvertSvgText("<line x1='0' y1='0' x2='96' y2='0'/>", {}, MetafilePlacement{{1000, -2000}, {500, 0}});
    ASSERT_EQ(result.shapes.size(), 1u);
    // The placement's two points are added: 1000 + 500 = 1500, and y stays -2000. The given offset
    // is used in place of the default one.
    EXPECT_EQ(result.shapes[0]->m_origin, (Point32{1500, -2000}));
}

TEST(SvgReader, OtherElementsAndSegmentsAreReported)
{
    // The arc's flags are written without separators: 0110 reads as flag 0, flag 1, then x 10. The
    // skipped arc still moves the current point to (10, 10), so the line starts at x 10 * 26.46,
    // about 265. The title is not reported.
    const SvgConversion result =
        ConvertSvgText("<image width='10' height='10'/><image/><rect transform='rotate(30)' width='9' height='9'/>"
                       "<path d='M0 0 A10 10 0 0110 10 L96 10 Q0 0 5 5'/><title>t</title><use href='#x'/>");
    ASSERT_TRUE(result.Ok()) << result.error;
    ASSERT_EQ(result.shapes.size(), 1u); // the line between the arc and the curve
    EXPECT_NEAR(SvgUnplaced(*result.shapes[0]).left, 265, 1);
    const std::map<std::string, int> expected{
        {"image", 2}, {"rotated rect", 1}, {"path arc", 1}, {"path curve", 1}, {"use", 1}};
    EXPECT_EQ(result.skipped, expected);
    // The summary follows the map's alphabetical order, not the order in the picture, and the
    // names take no plural.
    EXPECT_EQ(SkippedSummary(result.skipped), "Left out: 2 image, 1 path arc, 1 path curve, 1 rotated rect, 1 use.");
}

TEST(SvgReader, HostilePicturesAreRefused)
{
    std::string deep;
    // Counting up to and including the limit makes one group too many; the shape loop below
    // likewise makes 20001 lines.
    for (int i = 0; i <= kMaxSvgDepth; ++i)
        deep += "<g>";
    for (int i = 0; i <= kMaxSvgDepth; ++i)
        deep += "</g>";
    std::string many;
    for (std::size_t i = 0; i <= kMaxSvgShapes; ++i)
        many += "<line x2='1'/>";
    // These texts go in unwrapped, since a wrapper would hide a wrong root or a missing end. 1e12
    // is a readable number beyond the page, while 1e400 overflows a double and counts as
    // unreadable. The points case has an odd number of coordinates, and the path lacks its opening
    // move.
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"not XML", "<svg><line", "Premature end"},
        {"not svg", "<html/>", "not an svg picture"},
        {"empty", "", "cannot be converted"},
        {"document type",
         "<!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;'>]><svg><text>&b;</text></svg>",
         "document type"},
        {"too deep", "<svg>" + deep + "</svg>", "nested deeper"},
        {"too many shapes", "<svg>" + many + "</svg>", "more than 20000 shapes"},
        {"far away", "<svg><line x1='0' y1='0' x2='1e12' y2='0'/></svg>", "beyond the page limits"},
        {"infinite", "<svg><line x1='0' y1='0' x2='1e400' y2='0'/></svg>", "x2 of a line cannot be read"},
        {"percent", "<svg><rect width='50%' height='9'/></svg>", "width of a rect cannot be read"},
        {"bad points", "<svg><polyline points='0,0 1'/></svg>", "points of a polyline"},
        {"bad path", "<svg><path d='0 0 L 1'/></svg>", "data of a path"},
        {"unclosed text", "<svg><text>abc", "Premature end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SvgConversion result = ConvertSvg(std::vector<std::uint8_t>(c.text.begin(), c.text.end()), kSvgNoClick);
        EXPECT_FALSE(result.Ok());
        EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
        // A failed conversion must hand back no partial result, even when thousands of shapes were
        // read before the error.
        EXPECT_TRUE(result.shapes.empty());
    }
    // One byte over the limit is enough to be refused for size.
    const std::vector<std::uint8_t> huge(kMaxSvgBytes + 1, ' ');
    EXPECT_NE(ConvertSvg(huge, kSvgNoClick).error.find("larger than 4 MB"), std::string::npos);
}

TEST(SvgReader, AddsAllOrNothing)
{
    symbols::CEditSymbol symbol;
    // The line is valid and comes before the broken path, so an empty symbol shows that nothing is
    // added until the whole picture has been converted.
    const SvgPasteResult refused = AddSvgShapes(SvgBytes("<line x2='96'/><path d='M0 0 L'/>"), symbol, kSvgNoClick);
    EXPECT_FALSE(refused.error.empty());
    EXPECT_TRUE(symbol.m_shapes.empty());
    const SvgPasteResult added =
        AddSvgShapes(SvgBytes("<line x2='96'/><image/><rect width='9' height='9'/>"), symbol, kSvgNoClick);
    EXPECT_TRUE(added.error.empty()) << added.error;
    // Counts shapes added, so the left-out image is not part of it.
    EXPECT_EQ(added.added, 2);
    EXPECT_EQ(added.skipped, "Left out: 1 image.");
    ASSERT_EQ(symbol.m_shapes.size(), 2u);
    // The shapes arrive unselected; selecting them is up to the caller.
    EXPECT_FALSE(symbol.m_shapes[0]->m_selected);
}

} // namespace
