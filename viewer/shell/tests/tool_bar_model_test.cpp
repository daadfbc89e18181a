#include "viewer/shell/tool_bar_model.h"

#include "platform/message_service.h"
#include "platform/registry.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viewershell {
namespace {

constexpr const char* kProfile = "Trova5";

class ToolBarModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(hive.made()); }

    static void WriteInt(const char* entry, int value)
    {
        platform::writeProfileInt(kProfile, kToolBarSection, entry, value);
    }
    static void WriteBytes(const char* entry, const std::vector<std::uint8_t>& bytes)
    {
        platform::writeProfileBinary(kProfile, kToolBarSection, entry, bytes.data(), bytes.size());
    }
    static bool Has(const char* entry)
    {
        return platform::getProfileBinary(kProfile, kToolBarSection, entry).has_value() ||
               platform::getProfileInt(kProfile, kToolBarSection, entry, -12345) != -12345;
    }
    // The records as the bar keeps them (separators of width 0 take the default width).
    static std::vector<ButtonRecord> AsKept(std::vector<ButtonRecord> records)
    {
        ToolBarModel model(kProfile);
        model.SetRecords(std::move(records));
        return model.records();
    }

    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
};

TEST_F(ToolBarModelTest, DefaultLayoutSurvivesSaveAndLoad)
{
    ToolBarModel first(kProfile);
    ASSERT_TRUE(first.LoadState(DefaultMainBarRecords()));
    ASSERT_EQ(first.records().size(), 27u);
    EXPECT_EQ(first.records()[4].image, 8) << "a separator of width 0 takes the default width";
    first.DropMoved(1, kDropDelete);
    first.SaveState();

    ToolBarModel second(kProfile);
    ASSERT_TRUE(second.LoadState(DefaultMainBarRecords()));
    EXPECT_EQ(second.records(), first.records());
    EXPECT_EQ(second.records()[13], ListBox(2001, 130));
    EXPECT_FALSE(Has("TBBmpCount:1023"));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ToolBarModelTest, DamagedStoredLayoutsFallBackOrAreCut)
{
    std::vector<std::uint8_t> two = PackRecords({Button(57600, 0, 0), Button(57601, 0, 1)});
    struct Case {
        const char* name;
        int count;
        std::vector<std::uint8_t> data;
        bool binary;
        std::size_t records; // 27: the defaults
    };
    const Case cases[] = {
        {"count past the data", 1000, two, true, 2},
        {"data of half a record", 3, std::vector<std::uint8_t>(7, 0xFF), true, 27},
        {"no data", 3, {}, false, 27},
        {"negative count", -5, two, true, 27},
        {"count below the data", 1, two, true, 1},
    };
    for (const Case& c : cases) {
        platform::deleteProfileSection(kProfile, kToolBarSection);
        WriteInt("TBCount:1023", c.count);
        if (c.binary)
            WriteBytes("TBData:1023", c.data);
        ToolBarModel model(kProfile);
        EXPECT_TRUE(model.LoadState(DefaultMainBarRecords())) << c.name;
        EXPECT_EQ(model.records().size(), c.records) << c.name;
    }
    platform::writeProfileString(kProfile, kToolBarSection, "TBData:1023", "text, not bytes");
    ToolBarModel model(kProfile);
    model.LoadState(DefaultMainBarRecords());
    EXPECT_EQ(model.records(), AsKept(DefaultMainBarRecords()));
}

TEST_F(ToolBarModelTest, StoredFileButtonsFollowTheirBitmaps)
{
    // Stored: a button for a.bmp under id 40102 and one for gone.bmp; a.bmp now belongs to 40105.
    WriteInt("TBCount:1023", 3);
    WriteBytes("TBData:1023", PackRecords({Button(57600, 0, 0), {40102, tbs::Push, -1, 0}, {40103, tbs::Push, -1, 1}}));
    WriteInt("TBBmpCount:1023", 2);
    WriteBytes("TBBmpPaths:1023", PackPaths({"/opt/k/scripts/a.bmp", "scripts/gone.bmp"}));

    ToolBarModel model(kProfile);
    model.SetFileBitmaps({"help/h.bmp", "scripts/a.bmp"}, {"Help item\nH", "Script a\nA"}, {40402, 40105}, "/opt/k/");
    ASSERT_TRUE(model.LoadState(DefaultMainBarRecords()));
    ASSERT_EQ(model.records().size(), 2u);
    EXPECT_EQ(model.records()[1], (ButtonRecord{40105, tbs::Push, -1, 1})) << "new id and its place in today's list";
    EXPECT_TRUE(model.restoreChanged());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The bitmap 'scripts/gone.bmp' cannot be found.\r\n"
                                      "Therefore, the button will be deleted from the toolbar.");
    EXPECT_EQ(messages.shown[0].caption, "Restoring Tool Bar");
    EXPECT_EQ(model.FileBitmapPath(1), "/opt/k/scripts/a.bmp");
    EXPECT_EQ(model.ToolTip(40105), "A");

    ToolBarModel reread(kProfile); // saved at once without the lost button
    reread.SetFileBitmaps({"help/h.bmp", "scripts/a.bmp"}, {"", ""}, {40402, 40105}, "/opt/k/");
    reread.LoadState({});
    EXPECT_EQ(reread.records(), model.records());
    EXPECT_EQ(platform::getProfileInt(kProfile, kToolBarSection, "TBBmpCount:1023", 0), 2);

    ToolBarModel without(kProfile);
    without.LoadState({});
    messages.clear();
    without.SetRecords({Button(57600, 0, 0)});
    without.SaveState();
    EXPECT_FALSE(Has("TBBmpCount:1023")) << "no bitmap files: both values removed";
    EXPECT_FALSE(Has("TBBmpPaths:1023"));
}

TEST_F(ToolBarModelTest, OlderStoredLayoutIsConvertedOnce)
{
    WriteBytes("TBData:1023", PackRecords({{57600, tbs::Push, 0, 2}, Separator(6), {32801, tbs::Push, 0, 17},
                                           {1, tbs::Push, 0, 25}, {2, tbs::Push, 3, 4}}));
    UpgradeStoredToolBar(kProfile);
    EXPECT_EQ(platform::getProfileInt(kProfile, kToolBarSection, "TBVersion", 0), 1);
    std::vector<ButtonRecord> converted =
        UnpackRecords(*platform::getProfileBinary(kProfile, kToolBarSection, "TBData:1023"), 10);
    EXPECT_EQ(converted, (std::vector<ButtonRecord>{Button(57600, 0, 3), Separator(6), Button(32801, 5, 10),
                                                    {1, tbs::Push, 0, 25}, {2, tbs::Push, 3, 4}}));
    UpgradeStoredToolBar(kProfile);
    EXPECT_EQ(UnpackRecords(*platform::getProfileBinary(kProfile, kToolBarSection, "TBData:1023"), 10), converted)
        << "a second start leaves it alone";
}

TEST_F(ToolBarModelTest, RevertSaveQuestionAndTexts)
{
    ToolBarModel model(kProfile);
    model.LoadState(DefaultMainBarRecords());
    model.DropMoved(0, kDropDelete);
    EXPECT_TRUE(model.modified());
    EXPECT_FALSE(model.Revert()) << "nothing stored";
    EXPECT_EQ(model.records().size(), 26u);
    EXPECT_FALSE(model.modified());

    model.DropMoved(0, kDropDelete);
    messages.answer(platform::id::Cancel);
    EXPECT_FALSE(model.QuerySaveChanges("Plotvane"));
    EXPECT_EQ(messages.shown.back().text, "Do you want to save changes to the toolbar?");
    messages.answer(platform::id::Yes);
    EXPECT_TRUE(model.QuerySaveChanges("Plotvane"));
    EXPECT_TRUE(model.Revert());
    EXPECT_EQ(model.records().size(), 25u);

    model.SetCommandTexts([](std::uint32_t id) { return id == 1 ? std::string("Only a prompt") : std::string(); });
    EXPECT_EQ(model.Prompt(1), "Only a prompt");
    EXPECT_EQ(model.ToolTip(1), "");
    EXPECT_EQ(model.ToolTip(57601), "Open");
}

TEST_F(ToolBarModelTest, HorizontalBarWrapsIntoRowsAndVerticalIntoColumns)
{
    ToolBarModel model(kProfile);
    model.SetRecords({Button(1, 0, 0), Button(2, 0, 1), Separator(), Button(3, 0, 2), ListBox(4, 60)});
    BarPoint size = model.Layout(true, 60, 1000);
    const auto& r = model.itemRects();
    EXPECT_EQ(r[0], (BarRect{2, 3, 25, 25}));
    EXPECT_EQ(r[1], (BarRect{25, 3, 48, 25}));
    EXPECT_EQ(r[2], (BarRect{48, 3, 56, 25})) << "a separator never starts a row";
    EXPECT_EQ(r[3], (BarRect{2, 28, 25, 50})) << "next row 3 pixels below";
    EXPECT_EQ(r[4], (BarRect{2, 53, 62, 75})) << "a list box that does not fit wraps too";
    EXPECT_EQ(size.x, 64);
    EXPECT_EQ(size.y, 78);

    model.Layout(false, 1000, 40);
    EXPECT_EQ(r[0], (BarRect{2, 3, 25, 25}));
    EXPECT_EQ(r[1], (BarRect{28, 3, 51, 25})) << "the next column 3 pixels to the right";
    EXPECT_EQ(r[2], (BarRect{54, 3, 77, 11})) << "a separator runs downwards";
    EXPECT_EQ(r[3], (BarRect{54, 11, 77, 33}));
}

TEST_F(ToolBarModelTest, DroppingOntoTheBar)
{
    ToolBarModel model(kProfile);
    model.SetRecords({Button(1, 0, 0), Button(2, 0, 1), Button(3, 0, 2)});
    model.Layout(true, 1000, 1000);
    DropMarker left = model.MarkerAt({26, 10}, true);
    DropMarker right = model.MarkerAt({47, 10}, true);
    EXPECT_EQ(left.index, 1);
    EXPECT_EQ(right.index, 2);
    EXPECT_EQ(model.MarkerAt({500, 10}, true).index, 3);
    EXPECT_EQ(model.MarkerAt({26, 10}, false).index, kDropDelete);
    ASSERT_TRUE(model.DropNew(Button(9, 1, 1), left.index));
    EXPECT_EQ(model.records()[1].id, 9u);

    model.Layout(false, 1000, 1000);
    EXPECT_FALSE(model.DropNew(ListBox(2001, 130), 0));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "List boxes may not by used in vertical toolbars.");
    EXPECT_EQ(model.records().size(), 4u);
}

TEST_F(ToolBarModelTest, MovingABarButtonOpensAndClosesGaps)
{
    // Bar: A B | C D, written as ids with 0 for the separator.
    struct Case {
        const char* name;
        int from;
        int to;
        std::vector<std::uint32_t> after;
    };
    const Case cases[] = {
        {"own left half: gap after", 0, 0, {1, 0, 2, 0, 3, 4}},
        {"own left half beside a gap: nothing", 1, 1, {1, 2, 0, 3, 4}},
        {"own right half: gap before", 1, 2, {1, 0, 2, 0, 3, 4}},
        {"near half of the gap before: gap closed", 3, 2, {1, 2, 3, 4}},
        {"near half of the gap after: gap closed", 1, 3, {1, 2, 3, 4}},
        {"onto a neighbour: moved before it", 1, 0, {2, 1, 0, 3, 4}},
        {"after the next one: moved after it", 3, 5, {1, 2, 0, 4, 3}},
        {"further: moved there", 0, 4, {2, 0, 3, 1, 4}},
        {"off the bar: deleted", 4, kDropDelete, {1, 2, 0, 3}},
        {"nowhere: unchanged", 4, kDropNone, {1, 2, 0, 3, 4}},
    };
    for (const Case& c : cases) {
        ToolBarModel model(kProfile);
        model.SetRecords({Button(1, 0, 0), Button(2, 0, 1), Separator(), Button(3, 0, 2), Button(4, 0, 3)});
        model.DropMoved(c.from, c.to);
        std::vector<std::uint32_t> ids;
        for (const ButtonRecord& r : model.records())
            ids.push_back(r.id);
        EXPECT_EQ(ids, c.after) << c.name;
    }
}

TEST(ToolBarPalette, ItemsPlacedRowByRowWithListBoxesStartingRows)
{
    BarMetrics m;
    std::vector<ButtonRecord> items{Button(1, 0, 0), Separator(), Button(2, 0, 1), ListBox(3, 60), Button(4, 0, 2),
                                    Button(5, 0, 3), Button(6, 0, 4)};
    std::vector<BarRect> places = PlacePalette(items, {0, 0, 80, 44}, m);
    EXPECT_EQ(places[0], (BarRect{0, 0, 23, 22}));
    EXPECT_TRUE(places[1].empty());
    EXPECT_EQ(places[2], (BarRect{31, 0, 54, 22}));
    EXPECT_EQ(places[3], (BarRect{0, 22, 60, 44})) << "the list box starts a new row";
    EXPECT_TRUE(places[4].empty()) << "below the area: no place";
    EXPECT_TRUE(places[6].empty());
}

TEST(ToolBarCustomizePlace, OpensAgainstTheBarOnTheRoomierSide)
{
    struct Case {
        const char* name;
        BarRect bar;
        BarRect dialog;
        std::optional<std::pair<int, int>> place;
    };
    const Case cases[] = {
        {"bar at the top, overlapping: below it", {0, 20, 600, 50}, {100, 0, 400, 200}, std::pair{150, 50}},
        {"bar at the top, clear of it: stays", {0, 20, 600, 50}, {100, 300, 400, 500}, std::nullopt},
        {"bar at the bottom: above it", {0, 900, 600, 930}, {100, 800, 400, 1000}, std::pair{150, 700}},
        {"bar taller than wide: stays", {0, 0, 30, 600}, {0, 0, 300, 200}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<BarPoint> place = CustomizeDialogPlace(c.bar, c.dialog, 1000);
        ASSERT_EQ(place.has_value(), c.place.has_value()) << c.name;
        if (place) {
            EXPECT_EQ(place->x, c.place->first) << c.name;
            EXPECT_EQ(place->y, c.place->second) << c.name;
        }
    }
}

TEST_F(ToolBarModelTest, ListBoxWidthByItsRightEdge)
{
    ToolBarModel model(kProfile);
    model.SetRecords({ListBox(2001, 130), Button(1, 0, 0)});
    model.Layout(true, 1000, 1000);
    EXPECT_TRUE(model.OnRightEdge({130, 10}, 0));
    EXPECT_FALSE(model.OnRightEdge({100, 10}, 0));
    EXPECT_FALSE(model.OnRightEdge({140, 10}, 1));
    model.SetListBoxWidth(0, 180);
    model.Layout(true, 1000, 1000);
    EXPECT_EQ(model.itemRects()[1].left, 182) << "the neighbour on the right moves with it";
    model.SetListBoxWidth(0, -40);
    EXPECT_EQ(model.records()[0].image, 23) << "never narrower than a button";
    model.Layout(false, 1000, 1000);
    EXPECT_FALSE(model.OnRightEdge({130, 10}, 0)) << "only horizontal bars";
}

} // namespace
} // namespace viewershell
