/*
 * Exercises the list that pairs unit names with colours and keeps them in text order. Add and Edit
 * return the entry's resulting position, which later calls use as their index, so the steps depend
 * on their order. StoreInto finally splits the pairs into two parallel vectors.
 */
#include "schematic/dialogs/dsp_label_prefs.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

TEST(UnitColorList, KeepsTextOrderThroughAddEditAndDelete)
{
    platform::ScopedRecordingMessages messages;
    UnitColorList list({"V", "A", "dB"}, {1, 2, 3});
    // Plain text order: capitals first.
    EXPECT_EQ(list.Entries(), (std::vector<UnitColor>{{"A", 2}, {"V", 1}, {"dB", 3}}));
    // An empty name is refused with -1 and adds nothing.
    EXPECT_EQ(list.Add("", 9), -1);
    EXPECT_EQ(list.Add("Hz", 4), 1);
    // A renamed unit moves to its sorted place; an unchanged name only
    // takes the colour.
    EXPECT_EQ(list.Edit(0, "W", 5), 2);
    EXPECT_EQ(list.Edit(2, "W", 6), 2);
    EXPECT_EQ(list.Entries(), (std::vector<UnitColor>{{"Hz", 4}, {"V", 1}, {"W", 6}, {"dB", 3}}));

    messages.answer(platform::id::No);
    // Answering No keeps the entry, so index 1 is still "V" for the second try.
    EXPECT_FALSE(list.Delete(1));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Are you sure you want to delete the unit \"V\" and its color?");
    messages.answer(platform::id::Yes);
    EXPECT_TRUE(list.Delete(1));
    DspLabelPrefs prefs;
    list.StoreInto(prefs);
    EXPECT_EQ(prefs.unitNames, (std::vector<std::string>{"Hz", "W", "dB"}));
    EXPECT_EQ(prefs.unitColors, (std::vector<platform::ColorRef>{4, 6, 3}));
}

} // namespace
} // namespace schematic
