// Moving parts between component slots: moves, the visible window and the
// slot changes that applying makes, empty slots included.
#include "browser/components/mechanical_arrangement.h"

#include <gtest/gtest.h>

using namespace browser::components;

namespace {

// `components` components of `slots` slots each; part ids 10, 11, ... in
// order, kNoPart where `empty` says.
std::vector<ArrangementRow> SlotRows(int components, int slots, std::vector<int> empty = {})
{
    std::vector<ArrangementRow> rows;
    int id = 10;
    for (int c = 0; c < components; ++c) {
        const std::string designator = "U" + std::to_string(c + 1);
        for (int s = 0; s < slots; ++s) {
            ArrangementRow row;
            row.componentText = SlotText(designator, s);
            const bool isEmpty = std::find(empty.begin(), empty.end(), static_cast<int>(rows.size())) != empty.end();
            row.partId = row.startPartId = isEmpty ? kNoPart : id++;
            row.partText = isEmpty ? "" : PartInSlotText(designator, s, "DIP8");
            row.component = c;
            row.slot = s;
            rows.push_back(row);
        }
    }
    return rows;
}

TEST(MechanicalArrangement, MovesBetweenComponents)
{
    MechanicalArrangement arrangement;
    arrangement.Load(SlotRows(3, 2));
    EXPECT_EQ(arrangement.rows().size(), 6u);
    EXPECT_EQ(arrangement.rows()[1].componentText, "U1 Port B");
    EXPECT_EQ(arrangement.rows()[1].partText, "U1B:DIP8");
    // the second row moved down trades slot B of U1 with slot A of U2
    arrangement.SetCurrentRow(1);
    EXPECT_TRUE(arrangement.MoveDown());
    EXPECT_TRUE(arrangement.changed());
    EXPECT_EQ(arrangement.currentRow(), 2);
    EXPECT_EQ(arrangement.rows()[1].partText, "U2A:DIP8");
    EXPECT_EQ(arrangement.rows()[2].partText, "U1B:DIP8");
    EXPECT_EQ(arrangement.rows()[1].componentText, "U1 Port B"); // slots stay
    const std::vector<SlotMove> moves = arrangement.Moves();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].component, 0);
    EXPECT_EQ(moves[0].slot, 1);
    EXPECT_EQ(moves[0].fromPartId, 11);
    EXPECT_EQ(moves[0].toPartId, 12);
    EXPECT_EQ(moves[1].component, 1);
    EXPECT_EQ(moves[1].slot, 0);
    EXPECT_EQ(moves[1].toPartId, 11);
    // and back up again: nothing left to move
    EXPECT_TRUE(arrangement.MoveUp());
    EXPECT_TRUE(arrangement.Moves().empty());
    EXPECT_EQ(arrangement.currentRow(), 1);
    EXPECT_TRUE(arrangement.MoveUp());
    EXPECT_EQ(arrangement.currentRow(), 0);
    EXPECT_FALSE(arrangement.MoveUp()); // nothing above the first row
    EXPECT_EQ(arrangement.rows()[0].partText, "U1B:DIP8");
    arrangement.SetCurrentRow(5);
    EXPECT_FALSE(arrangement.MoveDown());
}

TEST(MechanicalArrangement, EmptySlotsMoveAndLaterRowsAreKept)
{
    MechanicalArrangement arrangement;
    arrangement.Load(SlotRows(2, 2, {1}));
    arrangement.SetCurrentRow(1);
    ASSERT_TRUE(arrangement.MoveDown()); // the empty slot goes to U2 A
    ASSERT_TRUE(arrangement.MoveDown()); // and on to U2 B
    const std::vector<SlotMove> moves = arrangement.Moves();
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].toPartId, 11);
    EXPECT_EQ(moves[1].toPartId, 12);
    EXPECT_EQ(moves[2].fromPartId, 12);
    EXPECT_EQ(moves[2].toPartId, kNoPart);
    arrangement.Settle();
    EXPECT_FALSE(arrangement.changed());
    EXPECT_TRUE(arrangement.Moves().empty());
}

TEST(MechanicalArrangement, TheVisibleWindow)
{
    MechanicalArrangement few;
    few.Load(SlotRows(4, 2));
    EXPECT_EQ(few.maxOffset(), 0);
    few.ScrollBy(3);
    EXPECT_EQ(few.offset(), 0);
    few.SetCurrentRow(12);
    EXPECT_EQ(few.currentRow(), 7);

    MechanicalArrangement many;
    many.Load(SlotRows(6, 2)); // 12 rows
    EXPECT_EQ(many.maxOffset(), 4);
    many.SetCurrentRow(7);
    ASSERT_TRUE(many.MoveDown()); // from the last visible row: scrolls first
    EXPECT_EQ(many.offset(), 1);
    EXPECT_EQ(many.currentRow(), 7);
    EXPECT_EQ(many.rows()[8].partId, 17);
    many.ScrollTo(100);
    EXPECT_EQ(many.offset(), 4);
    EXPECT_EQ(many.currentRow(), 4); // still on row 8
    many.ScrollBy(-8);
    EXPECT_EQ(many.offset(), 0);
    EXPECT_EQ(many.currentRow(), 7); // row 8 is not visible: the last visible row
    many.SetCurrentRow(0);
    many.ScrollTo(2);
    ASSERT_TRUE(many.MoveUp()); // from the first visible row: scrolls back first
    EXPECT_EQ(many.offset(), 1);
    EXPECT_EQ(many.currentRow(), 0);
}

} // namespace
