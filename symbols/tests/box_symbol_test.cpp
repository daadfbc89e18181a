// The automatic box symbol of a subdrawing: its outline, pins in the order
// of the port names on both sides, a lead from each pin to the outline and
// each port's name inside the box.
#include "symbols/box_symbol.h"
#include "symbols/shape_line.h"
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

} // namespace
