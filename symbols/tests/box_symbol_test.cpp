// The automatic box symbol of a subdrawing: its outline, pins in the order
// of the port names on both sides, a lead from each pin to the outline and
// each port's name inside the box.
#include "symbols/box_symbol.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_text.h"

#include "testsupport/test_main.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>

using namespace symbols;

namespace {

KORVALEN_TEST_APPLICATION(QGuiApplication);

template <class T>
std::vector<const T*> ShapesOf(const CDravSymbol& symbol)
{
    std::vector<const T*> out;
    for (const auto& shape : symbol.m_shapes)
        if (const auto* s = platform::objectCast<T>(shape.get()))
            out.push_back(s);
    return out;
}

TEST(BoxSymbol, PinsOutlineLeadsAndNames)
{
    struct Case {
        std::vector<std::string> names;
        Rect32 outline;            // relative to the first pin's end
        std::vector<Point32> pins; // in pin order
    };
    // The outline's corner lies 762 right of and 254 above the first pin.
    const Case cases[] = {
        // Three down the left side, two up the right: pin 4 at the bottom.
        {{"A", "B", "C", "D", "E"},
         {762, 254, 762 + 1524, 254 - 1524},
         {{0, 0}, {0, -508}, {0, -1016}, {3048, -508}, {3048, 0}}},
        {{"IN", "OUT"}, {762, 254, 762 + 1524, 254 - 508}, {{0, 0}, {3048, 0}}},
        {{"ONLY"}, {762, 254, 762 + 1524, 254 - 508}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CDravSymbol> symbol = MakeAutomaticBoxSymbol(c.names);
        ASSERT_TRUE(symbol);
        ASSERT_EQ(symbol->m_pins.size(), c.pins.size());
        for (std::size_t i = 0; i < c.pins.size(); ++i)
            EXPECT_EQ(symbol->m_pins[i]->m_origin, c.pins[i]) << c.names[i];
        EXPECT_EQ(symbol->m_endPoint, c.pins.back()) << "the end marker is on the last pin";

        const auto outlines = ShapesOf<CShapePolyGn>(*symbol);
        ASSERT_EQ(outlines.size(), 1u);
        const Rect32 box = outlines[0]->GetBoundingRect();
        EXPECT_EQ(box, c.outline) << c.names.size() << " names";

        // Every pin has a lead from its end to the outline.
        const auto leads = ShapesOf<CShapeLine>(*symbol);
        ASSERT_EQ(leads.size(), c.pins.size());
        for (std::size_t i = 0; i < c.pins.size(); ++i) {
            EXPECT_EQ(leads[i]->m_origin, c.pins[i]);
            const std::int32_t reach = leads[i]->m_origin.x + leads[i]->m_dx;
            EXPECT_TRUE(reach == box.left || reach == box.right) << c.names[i];
        }

        // Every name is written once, in bold Arial, inside the outline.
        const auto texts = ShapesOf<CShapeText>(*symbol);
        ASSERT_EQ(texts.size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(texts[i]->GetText(), c.names[i]);
            EXPECT_EQ(texts[i]->m_font.face(), "Arial");
            EXPECT_GT(texts[i]->m_font.weight, 400);
            const Rect32 r = texts[i]->GetBoundingRect();
            EXPECT_GT(r.right, r.left) << c.names[i] << " has no width";
            EXPECT_GE(std::min(r.left, r.right), box.left) << c.names[i];
            EXPECT_LE(std::max(r.left, r.right), box.right) << c.names[i];
            // Level with its pin.
            EXPECT_LE(std::min(r.top, r.bottom), c.pins[i].y) << c.names[i];
            EXPECT_GE(std::max(r.top, r.bottom), c.pins[i].y) << c.names[i];
        }
    }
}

TEST(BoxSymbol, NoNamesGiveAnEmptyOutline)
{
    const std::unique_ptr<CDravSymbol> symbol = MakeAutomaticBoxSymbol({});
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(symbol->m_pins.empty());
    const auto outlines = ShapesOf<CShapePolyGn>(*symbol);
    ASSERT_EQ(outlines.size(), 1u);
    const Rect32 box = outlines[0]->GetBoundingRect();
    EXPECT_EQ(box.right - box.left, 508);
    EXPECT_EQ(box.top - box.bottom, 508);
}

// Outline sizes and pages of the box builder, from the pins per side,
// the pitch and the outline's shape.
TEST(BoxSymbol, OutlineGeometry)
{
    struct Case {
        const char* what;
        int left, right, top, bottom;
        std::int32_t pitch;
        BoxOutline outline;
        BoxGeometry expected;
    };
    const Case cases[] = {
        {"five automatic pins", 3, 2, 0, 0, 508, BoxOutline::Rectangle, {1524, 1524, 8128, 8128}},
        {"one automatic pin", 1, 0, 0, 0, 508, BoxOutline::Rectangle, {1524, 508, 8128, 7112}},
        {"no pins", 0, 0, 0, 0, 508, BoxOutline::Rectangle, {508, 508, 7112, 7112}},
        {"corner clearance on both sides", 2, 2, 3, 0, 508, BoxOutline::Rectangle, {2540, 1524, 9144, 8128}},
        {"square from the wider side", 1, 1, 4, 4, 254, BoxOutline::Square, {2286, 2286, 8890, 8890}},
        {"square from the taller side", 6, 0, 1, 0, 508, BoxOutline::Square, {3048, 3048, 9652, 9652}},
        {"only top and bottom pins", 0, 0, 2, 2, 254, BoxOutline::RoundRectangle, {762, 1524, 7366, 8128}},
    };
    for (const Case& c : cases) {
        BoxSymbolDescription box;
        box.left = c.left;
        box.right = c.right;
        box.top = c.top;
        box.bottom = c.bottom;
        box.pitch = c.pitch;
        box.outline = c.outline;
        const BoxGeometry g = BoxGeometryOf(box);
        EXPECT_EQ(g.width, c.expected.width) << c.what;
        EXPECT_EQ(g.height, c.expected.height) << c.what;
        EXPECT_EQ(g.pageWidth, c.expected.pageWidth) << c.what;
        EXPECT_EQ(g.pageHeight, c.expected.pageHeight) << c.what;
    }
}

BoxSymbolDescription BoxOfSides(int left, int right, int top, int bottom, std::int32_t pitch)
{
    BoxSymbolDescription box;
    box.left = left;
    box.right = right;
    box.top = top;
    box.bottom = bottom;
    box.pitch = pitch;
    const int n = left + right + top + bottom;
    for (int k = 0; k < n; ++k)
        box.pins.push_back({k + 1, false, LeadStyle::None, {}});
    box.startPin = 0;
    box.endPin = n - 1;
    return box;
}

// Where the first pin of each side lies (its outer end), and where the
// following pins go, with pins on every side.
TEST(BoxSymbol, PinsOnAllFourSides)
{
    const BoxSymbolDescription box = BoxOfSides(2, 2, 3, 1, 508); // W 2540, H 1524
    CEditSymbol symbol;
    ASSERT_TRUE(BuildBoxSymbol(symbol, box));
    const std::int32_t x = kBoxCorner.x;
    const std::int32_t y = kBoxCorner.y;
    const Point32 expected[] = {
        {x - 762, y - 254},
        {x - 762, y - 762},              // left, downwards
        {x + 254 + 508, y - 1524 - 762}, // bottom, after the corner clearance
        {x + 2540 + 762, y - 508 - 254},
        {x + 2540 + 762, y - 254}, // right, upwards
        {x + 1016 + 254 + 508, y + 762},
        {x + 508 + 254 + 508, y + 762},
        {x + 254 + 508, y + 762}, // top, leftwards
    };
    ASSERT_EQ(symbol.m_pins.size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k)
        EXPECT_EQ(symbol.m_pins[k]->m_origin, expected[k]) << "pin placed " << k;
    ASSERT_TRUE(symbol.m_startMarker);
    ASSERT_TRUE(symbol.m_endMarker);
    EXPECT_EQ(symbol.m_startMarker->m_origin, expected[0]);
    EXPECT_EQ(symbol.m_endMarker->m_origin, expected[7]);
}

// The pin placed k-th takes the position its number gives in the pin order.
TEST(BoxSymbol, PinNumbersSetThePinOrder)
{
    BoxSymbolDescription box = BoxOfSides(1, 1, 0, 0, 508);
    box.pins[0].number = 2;
    box.pins[1].number = 1;
    CEditSymbol symbol;
    ASSERT_TRUE(BuildBoxSymbol(symbol, box));
    ASSERT_EQ(symbol.m_pins.size(), 2u);
    EXPECT_GT(symbol.m_pins[0]->m_origin.x, kBoxCorner.x) << "pin 1 is the one placed on the right";
    EXPECT_LT(symbol.m_pins[1]->m_origin.x, kBoxCorner.x);

    const std::vector<std::vector<int>> refused = {{1, 1}, {0, 2}, {2, 3}};
    for (const auto& numbers : refused) {
        BoxSymbolDescription bad = BoxOfSides(1, 1, 0, 0, 508);
        bad.pins[0].number = numbers[0];
        bad.pins[1].number = numbers[1];
        CEditSymbol untouched;
        EXPECT_FALSE(BuildBoxSymbol(untouched, bad)) << numbers[0] << "," << numbers[1];
        EXPECT_TRUE(untouched.m_shapes.empty());
        EXPECT_TRUE(untouched.m_pins.empty());
    }
    BoxSymbolDescription miscounted = BoxOfSides(1, 1, 0, 0, 508);
    miscounted.top = 1;
    CEditSymbol untouched;
    EXPECT_FALSE(BuildBoxSymbol(untouched, miscounted)) << "sides that do not add up to the pins";
}

// The clock and lead-style marks of one pin on each side: each mark's
// bounding rectangle relative to the pin's outer end.
TEST(BoxSymbol, ClockAndLeadStyleMarks)
{
    struct Case {
        const char* what;
        int left, right, top, bottom;
        LeadStyle style;
        Rect32 clock; // left, top, right, bottom relative to the pin's end
        Rect32 mark;
    };
    const Case cases[] = {
        {"left negation", 1, 0, 0, 0, LeadStyle::Negation, {762, 76, 838, -76}, {610, 76, 762, -76}},
        {"right negation", 0, 1, 0, 0, LeadStyle::Negation, {-838, 76, -762, -76}, {-762, 76, -610, -76}},
        {"top input polarity", 0, 0, 1, 0, LeadStyle::InputPolarity, {-76, -762, 76, -838}, {-76, -559, 0, -762}},
        {"bottom output polarity", 0, 0, 0, 1, LeadStyle::OutputPolarity, {-76, 838, 76, 762}, {-76, 762, 0, 559}},
        {"left input polarity", 1, 0, 0, 0, LeadStyle::InputPolarity, {762, 76, 838, -76}, {559, 76, 762, 0}},
    };
    for (const Case& c : cases) {
        BoxSymbolDescription box = BoxOfSides(c.left, c.right, c.top, c.bottom, 508);
        box.pins[0].clock = true;
        box.pins[0].style = c.style;
        CEditSymbol symbol;
        ASSERT_TRUE(BuildBoxSymbol(symbol, box)) << c.what;
        const Point32 end = symbol.m_pins.at(0)->m_origin;
        // Outline, lead, clock, style: in that order.
        ASSERT_EQ(symbol.m_shapes.size(), 4u) << c.what;
        const Rect32 clock = symbol.m_shapes[2]->GetBoundingRect();
        const Rect32 mark = symbol.m_shapes[3]->GetBoundingRect();
        const Rect32 clockRel{clock.left - end.x, clock.top - end.y, clock.right - end.x, clock.bottom - end.y};
        const Rect32 markRel{mark.left - end.x, mark.top - end.y, mark.right - end.x, mark.bottom - end.y};
        EXPECT_EQ(clockRel, c.clock) << c.what;
        EXPECT_EQ(markRel, c.mark) << c.what;
        EXPECT_EQ(platform::objectCast<CShapeOval>(symbol.m_shapes[3].get()) != nullptr, c.style == LeadStyle::Negation)
            << c.what;
    }
}

} // namespace
