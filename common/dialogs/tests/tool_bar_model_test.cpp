// The shared tool bar's rules headless: records in the profile, damaged
// stored values, file-image buttons, layout, the Customize dialog's edits
// and the effect of command states.
#include "common/dialogs/tool_bar_model.h"

#include "platform/message_service.h"
#include "platform/registry.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalen {
namespace {

// Drives ToolBarModel without a window. Records enter through LoadState, from the profile or the
// given defaults, or through SetRecords; edits such as DropMoved change them; records(), the
// rectangles of Layout and SaveState show the outcome. The fixture gives its tests a temporary
// hive for the profile and a recorder for message boxes. Several models with the same profile and
// bar id stand for successive sessions, so what one saves the next must read back. The tests at
// the end need only the free functions for records, command states and placing.
constexpr const char* kProfile = "ToolBarTest";
// The id becomes the suffix of the stored value names, as in TBCount:2003, and so keeps the bars
// of one profile apart.
constexpr int kBar = 2003;

// Tests rely on these positions: five records in all, the separator of width 0 at index 2 and the
// list box at index 3.
std::vector<ButtonRecord> Defaults()
{
    return {Button(57600, 0, 0), Button(57601, 0, 1), Separator(), ListBox(2004, 110), Button(57651, 4, 0)};
}

// Reduces the records to their ids, a separator showing as 0, so that a test of order need not
// spell out styles and images.
std::vector<std::uint32_t> Ids(const ToolBarModel& model)
{
    std::vector<std::uint32_t> ids;
    for (const ButtonRecord& r : model.records())
        ids.push_back(r.id);
    return ids;
}

// GoogleTest builds a new fixture for each test, so stored values and recorded messages do not
// carry over from one test to the next.
class ToolBarModelTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test touches the profile
    // without its temporary hive.
    void SetUp() override { ASSERT_TRUE(hive.made()); }

    static void WriteInt(const std::string& entry, int value)
    {
        platform::writeProfileInt(kProfile, kToolBarSection, entry, value);
    }
    static void WriteBytes(const std::string& entry, const std::vector<std::uint8_t>& bytes)
    {
        platform::writeProfileBinary(kProfile, kToolBarSection, entry, bytes.data(), bytes.size());
    }
    static bool Has(const std::string& entry)
    {
        // The integer read has no answer for a missing entry, so an unlikely default marks it; an
        // entry that really held -12345 would count as missing. String entries are not looked for.
        return platform::getProfileBinary(kProfile, kToolBarSection, entry).has_value() ||
               platform::getProfileInt(kProfile, kToolBarSection, entry, -12345) != -12345;
    }
    // The records as the bar keeps them (separators of width 0 take the default width).
    static std::vector<ButtonRecord> AsKept(std::vector<ButtonRecord> records)
    {
        // Expected values go through a model as well, so comparisons hold whatever the default
        // separator width is; the width itself is checked once, as 8.
        ToolBarModel model(kProfile, kBar);
        model.SetRecords(std::move(records));
        return model.records();
    }

    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
};

TEST_F(ToolBarModelTest, SavedOrderComesBackUnderTheBarsOwnId)
{
    ToolBarModel first(kProfile, kBar);
    ASSERT_TRUE(first.LoadState(Defaults()));
    EXPECT_EQ(first.records(), AsKept(Defaults())) << "no stored values: the defaults";
    EXPECT_EQ(first.records()[2].image, 8) << "a separator of width 0 takes the default width";
    // Targets count gaps in the bar as it stands before the move: gap 2 lies behind the entry at
    // index 1, so 57600 ends up after 57601.
    first.DropMoved(0, 2); // after the next one
    first.SaveState();
    EXPECT_TRUE(Has("TBCount:2003"));
    EXPECT_FALSE(Has("TBCount:1023")) << "another bar's values are its own";

    ToolBarModel second(kProfile, kBar);
    ASSERT_TRUE(second.LoadState(Defaults()));
    EXPECT_EQ(Ids(second), (std::vector<std::uint32_t>{57601, 57600, 0, 2004, 57651}));
    EXPECT_EQ(second.records()[3], ListBox(2004, 110));
    EXPECT_FALSE(Has("TBBmpCount:2003"));
    EXPECT_TRUE(messages.shown.empty());

    // Nothing is stored under 2010 and no defaults are given, so the bar stays empty and LoadState
    // answers false.
    ToolBarModel other(kProfile, 2010);
    other.LoadState({});
    EXPECT_TRUE(other.records().empty());
    EXPECT_FALSE(other.LoadState({})) << "no records at all";
}

TEST_F(ToolBarModelTest, DamagedStoredLayoutsFallBackOrAreCut)
{
    // Two packed records of 16 bytes each. A count of 1000 is therefore cut to 2 and a count of 1
    // reads just the first, while 7 bytes do not make a single record.
    std::vector<std::uint8_t> two = PackRecords({Button(57600, 0, 0), Button(57601, 0, 1)});
    struct Case {
        const char* name;
        int count;
        std::vector<std::uint8_t> data;
        // False leaves TBData out altogether, so that only the count is stored.
        bool binary;
        std::size_t records; // 5: the defaults
    };
    // A count that does not match the data is only cut, but one bad record discards the whole
    // stored layout: in the unknown kind case the first record is good and the result is still the
    // five defaults, not one record.
    const Case cases[] = {
        {"count past the data", 1000, two, true, 2},
        {"data of half a record", 3, std::vector<std::uint8_t>(7, 0xFF), true, 5},
        {"no data", 3, {}, false, 5},
        {"negative count", -5, two, true, 5},
        {"count below the data", 1, two, true, 1},
        {"unknown kind", 2, PackRecords({Button(57600, 0, 0), {57601, 0x30, 0, 1}}), true, 5},
        {"list box wider than any screen", 1, PackRecords({ListBox(2004, 0x7FFFFFFF)}), true, 5},
        {"negative separator", 1, PackRecords({Separator(-8)}), true, 5},
        {"strip below -1", 1, PackRecords({Button(57600, -7, 0)}), true, 5},
        {"radio-like group member", 1, PackRecords({{57600, tbs::Check | tbs::Group, 0, 1}}), true, 1},
    };
    for (const Case& c : cases) {
        // Without this the case with no data would find the bytes of the case before it.
        platform::deleteProfileSection(kProfile, kToolBarSection);
        WriteInt("TBCount:2003", c.count);
        if (c.binary)
            WriteBytes("TBData:2003", c.data);
        ToolBarModel model(kProfile, kBar);
        // Falling back to the defaults still counts as a successful load.
        EXPECT_TRUE(model.LoadState(Defaults())) << c.name;
        EXPECT_EQ(model.records().size(), c.records) << c.name;
    }
    // The count of the last case is still stored; only the data changes, to an entry of the wrong
    // type, and that too leads to the defaults.
    platform::writeProfileString(kProfile, kToolBarSection, "TBData:2003", "text, not bytes");
    ToolBarModel model(kProfile, kBar);
    model.LoadState(Defaults());
    EXPECT_EQ(model.records(), AsKept(Defaults()));

    // Paths: a count past the bytes and a slot without its zero byte.
    std::vector<std::uint8_t> slot(kPathSlotBytes, 'a');
    // With no zero byte the path is the whole slot, and the count of 5 is cut to the one slot
    // present. Ten bytes do not fill a slot and give no path.
    EXPECT_EQ(UnpackPaths(slot, 5), (std::vector<std::string>{std::string(kPathSlotBytes, 'a')}));
    EXPECT_TRUE(UnpackPaths(std::vector<std::uint8_t>(10, 'b'), 1).empty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ToolBarModelTest, StoredFileButtonsFollowTheirBitmaps)
{
    // Stored: a button for a.bmp under id 40702 and one for gone.bmp; a.bmp now belongs to 40705.
    WriteInt("TBCount:2003", 3);
    // A strip of -1 marks a button whose picture comes from a file, and its image is then an index
    // into the stored paths: 0 for a.bmp, 1 for gone.bmp.
    WriteBytes("TBData:2003", PackRecords({Button(57600, 0, 0), {40702, tbs::Push, -1, 0}, {40703, tbs::Push, -1, 1}}));
    WriteInt("TBBmpCount:2003", 2);
    WriteBytes("TBBmpPaths:2003", PackPaths({"/opt/k/help/a.bmp", "help/gone.bmp"}));
    // The three lists run in parallel, so index 1 ties help/a.bmp to its text and to id 40705.
    // This has to be called before LoadState, which matches stored buttons against these lists. Id
    // 40702 now belongs to h.bmp, so matching by id instead of by path would pick the wrong
    // button.
    auto files = [](ToolBarModel& m) {
        m.SetFileBitmaps({"help/h.bmp", "help/a.bmp"}, {"Help item\nH", "Item a\nA"}, {40702, 40705}, "/opt/k/");
    };

    ToolBarModel quiet(kProfile, kBar);
    files(quiet);
    // A quiet load asks nothing and writes nothing; it keeps the button whose bitmap is gone and
    // notes in checkOwed that the check is still to be made.
    quiet.SetQuietRestore(true);
    quiet.LoadState(Defaults());
    EXPECT_EQ(quiet.records().size(), 3u) << "a quiet load keeps the button";
    EXPECT_TRUE(quiet.checkOwed());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(platform::getProfileInt(kProfile, kToolBarSection, "TBCount:2003", 0), 3) << "stored layout kept";

    // The full load starts from the same stored values, which works only because the quiet one
    // left them alone.
    ToolBarModel model(kProfile, kBar);
    files(model);
    ASSERT_TRUE(model.LoadState(Defaults()));
    ASSERT_EQ(model.records().size(), 2u);
    // The stored path is absolute and today's is relative to the root /opt/k/, yet they are taken
    // as the same file.
    EXPECT_EQ(model.records()[1], (ButtonRecord{40705, tbs::Push, -1, 1})) << "new id and its place in today's list";
    EXPECT_TRUE(model.restoreChanged());
    EXPECT_FALSE(model.checkOwed());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The bitmap 'help/gone.bmp' cannot be found.\r\n"
                                      "Therefore, the button will be deleted from the toolbar.");
    EXPECT_EQ(messages.shown[0].caption, "Restoring Tool Bar");
    EXPECT_EQ(model.FileBitmapPath(1), "/opt/k/help/a.bmp");
    EXPECT_EQ(model.ToolTip(40705), "A");
    EXPECT_EQ(model.Prompt(40705), "Item a");

    ToolBarModel reread(kProfile, kBar); // saved at once without the lost button
    files(reread);
    // Empty defaults, so these records can only have come from the profile: the load above wrote
    // its corrected layout without a call to SaveState.
    reread.LoadState({});
    EXPECT_EQ(reread.records(), model.records());
    EXPECT_EQ(platform::getProfileInt(kProfile, kToolBarSection, "TBBmpCount:2003", 0), 2);

    ToolBarModel without(kProfile, kBar);
    without.LoadState({});
    messages.clear();
    without.SetRecords({Button(57600, 0, 0)});
    // This model was never given file bitmaps, so saving removes the path values an earlier
    // session left instead of keeping them.
    without.SaveState();
    EXPECT_FALSE(Has("TBBmpCount:2003")) << "no bitmap files: both values removed";
    EXPECT_FALSE(Has("TBBmpPaths:2003"));
}

TEST_F(ToolBarModelTest, RevertDefaultsAndTheSaveQuestion)
{
    ToolBarModel model(kProfile, kBar);
    model.LoadState(Defaults());
    model.DropMoved(0, kDropDelete);
    EXPECT_TRUE(model.modified());
    // With nothing stored, Revert answers false and leaves the four records in place, but the
    // modified mark is cleared all the same.
    EXPECT_FALSE(model.Revert()) << "nothing stored";
    EXPECT_EQ(model.records().size(), 4u);
    EXPECT_FALSE(model.modified());

    // Null stands for the defaults that were handed to LoadState.
    model.SetButtons(nullptr);
    EXPECT_EQ(model.records(), AsKept(Defaults()));
    EXPECT_TRUE(model.modified()) << "back to the defaults counts as a change";

    model.DropMoved(0, kDropDelete);
    messages.answer(platform::id::Cancel);
    // False tells the caller not to go on; after No and Yes the answer is true.
    EXPECT_FALSE(model.QuerySaveChanges("Dravmont"));
    EXPECT_EQ(messages.shown.back().text, "Do you want to save changes to the toolbar?");
    EXPECT_EQ(messages.shown.back().caption, "Dravmont");
    messages.answer(platform::id::No);
    EXPECT_TRUE(model.QuerySaveChanges("Dravmont"));
    EXPECT_FALSE(Has("TBCount:2003")) << "No saves nothing";
    messages.answer(platform::id::Yes);
    // The question comes up again after No, so No leaves the change unsaved and still marked. Yes
    // now stores four records; the drop below leaves three, and Revert brings back the stored
    // four.
    EXPECT_TRUE(model.QuerySaveChanges("Dravmont"));
    model.DropMoved(0, kDropDelete);
    EXPECT_TRUE(model.Revert());
    EXPECT_EQ(model.records().size(), 4u);
    std::size_t asked = messages.shown.size();
    EXPECT_TRUE(model.QuerySaveChanges("Dravmont"));
    EXPECT_EQ(messages.shown.size(), asked) << "unchanged: no question";
}

TEST_F(ToolBarModelTest, TextsSplitIntoPromptAndTip)
{
    ToolBarModel model(kProfile, kBar);
    // The first line is the prompt and what follows the line break is the tip. Id 1 has no line
    // break and so no tip; any other id than 1 or 2 has no text at all.
    model.SetCommandTexts([](std::uint32_t id) {
        return id == 1 ? std::string("Only a prompt") : id == 2 ? std::string("Start a new drawing.\nNew") : "";
    });
    EXPECT_EQ(model.Prompt(1), "Only a prompt");
    EXPECT_EQ(model.ToolTip(1), "");
    EXPECT_EQ(model.Prompt(2), "Start a new drawing.");
    EXPECT_EQ(model.ToolTip(2), "New");
    EXPECT_EQ(model.Prompt(3), "");
}

TEST_F(ToolBarModelTest, HorizontalBarWrapsIntoRowsAndVerticalIntoColumns)
{
    ToolBarModel model(kProfile, kBar);
    model.SetRecords({Button(1, 0, 0), Button(2, 0, 1), Separator(), Button(3, 0, 2), ListBox(4, 60)});
    // Buttons are 23 by 22 and start at 2, 3. Two buttons and the separator reach 56; another
    // button would end at 79, past the limit of 60, so it starts a new row at 25 + 3 = 28. The
    // size adds a margin after the last edges: 62 + 2 and 75 + 3.
    BarPoint size = model.Layout(true, 60, 1000);
    // A reference into the model, so the checks after each later Layout see the new rectangles
    // through it.
    const auto& r = model.itemRects();
    EXPECT_EQ(r[0], (BarRect{2, 3, 25, 25}));
    EXPECT_EQ(r[1], (BarRect{25, 3, 48, 25}));
    EXPECT_EQ(r[2], (BarRect{48, 3, 56, 25})) << "a separator never starts a row";
    EXPECT_EQ(r[3], (BarRect{2, 28, 25, 50})) << "next row 3 pixels below";
    EXPECT_EQ(r[4], (BarRect{2, 53, 62, 75})) << "a list box that does not fit wraps too";
    EXPECT_EQ(size.x, 64);
    EXPECT_EQ(size.y, 78);

    // The second button would end at 47, past the height of 40, so it opens a column at 25 + 3 =
    // 28. Unlike in rows, the separator stands at the head of the third column here, 8 high, and
    // the next button follows directly under it.
    model.Layout(false, 1000, 40);
    EXPECT_EQ(r[0], (BarRect{2, 3, 25, 25}));
    EXPECT_EQ(r[1], (BarRect{28, 3, 51, 25})) << "the next column 3 pixels to the right";
    EXPECT_EQ(r[2], (BarRect{54, 3, 77, 11})) << "a separator runs downwards";
    EXPECT_EQ(r[3], (BarRect{54, 11, 77, 33}));

    // New sizes show in the rectangles only after the next Layout.
    model.SetSizes(17, 17, 13, 13);
    model.Layout(false, 1000, 1000);
    EXPECT_EQ(r[0], (BarRect{2, 3, 19, 20})) << "small buttons";
    EXPECT_EQ(model.HitTest({10, 10}), 0);
    EXPECT_EQ(model.HitTest({500, 500}), -1);
}

TEST_F(ToolBarModelTest, DroppingOntoTheBar)
{
    ToolBarModel model(kProfile, kBar);
    model.SetRecords({Button(1, 0, 0), Button(2, 0, 1), Button(3, 0, 2)});
    model.Layout(true, 1000, 1000);
    // The second button spans 25 to 48. At 26 the pointer is over its left half, so the gap before
    // it is meant; at 47 it is over the right half, so the gap after it. Far to the right the gap
    // behind the last record is taken.
    DropMarker left = model.MarkerAt({26, 10}, true);
    DropMarker right = model.MarkerAt({47, 10}, true);
    EXPECT_EQ(left.index, 1);
    EXPECT_EQ(right.index, 2);
    EXPECT_EQ(model.MarkerAt({500, 10}, true).index, 3);
    // With false for being on the bar the point no longer counts: the same spot now means delete.
    EXPECT_EQ(model.MarkerAt({26, 10}, false).index, kDropDelete);
    EXPECT_FALSE(model.DropNew(Button(8, 1, 1), kDropNone));
    ASSERT_TRUE(model.DropNew(Button(9, 1, 1), left.index));
    EXPECT_EQ(model.records()[1].id, 9u);
    EXPECT_TRUE(model.modified());

    // DropNew goes by the direction of the last Layout, so the bar has to be laid out vertically
    // before the refusal can be tested. The refused list box leaves the four records as they were.
    model.Layout(false, 1000, 1000);
    EXPECT_FALSE(model.DropNew(ListBox(2004, 150), 0));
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
        // A gap counted before anything is moved, so 0 is in front of A and 5 behind D; a target
        // equal to from is the entry's own left half, and from + 1 its own right half.
        int to;
        std::vector<std::uint32_t> after;
    };
    // Dropping on itself opens a gap on the side away from the pointer, unless there already is
    // one. Dropping on the near half of an adjacent separator removes that separator. Elsewhere
    // the entry moves: from 0 to 4, A is taken out and put before D, giving B, gap, C, A, D.
    const Case cases[] = {
        {"own left half: gap after", 0, 0, {1, 0, 2, 0, 3, 4}},
        {"own left half beside a gap: nothing", 1, 1, {1, 2, 0, 3, 4}},
        {"own right half: gap before", 1, 2, {1, 0, 2, 0, 3, 4}},
        {"a separator's own right half: nothing", 2, 3, {1, 2, 0, 3, 4}},
        {"near half of the gap before: gap closed", 3, 2, {1, 2, 3, 4}},
        {"near half of the gap after: gap closed", 1, 3, {1, 2, 3, 4}},
        {"onto a neighbour: moved before it", 1, 0, {2, 1, 0, 3, 4}},
        {"after the next one: moved after it", 3, 5, {1, 2, 0, 4, 3}},
        {"further: moved there", 0, 4, {2, 0, 3, 1, 4}},
        {"off the bar: deleted", 4, kDropDelete, {1, 2, 0, 3}},
        {"nowhere: unchanged", 4, kDropNone, {1, 2, 0, 3, 4}},
        {"index past the end: unchanged", 9, 0, {1, 2, 0, 3, 4}},
    };
    for (const Case& c : cases) {
        // A new model for each case, so every move starts from the same five records.
        ToolBarModel model(kProfile, kBar);
        model.SetRecords({Button(1, 0, 0), Button(2, 0, 1), Separator(), Button(3, 0, 2), Button(4, 0, 3)});
        model.DropMoved(c.from, c.to);
        EXPECT_EQ(Ids(model), c.after) << c.name;
    }
}

TEST_F(ToolBarModelTest, ListBoxWidthByItsRightEdge)
{
    ToolBarModel model(kProfile, kBar);
    model.SetRecords({ListBox(2004, 130), Button(1, 0, 0)});
    model.Layout(true, 1000, 1000);
    // The list box runs from 2 to 132, so 130 is close enough to its right edge to grab it and 100
    // is not.
    EXPECT_TRUE(model.OnRightEdge({130, 10}, 0));
    EXPECT_FALSE(model.OnRightEdge({100, 10}, 0));
    EXPECT_FALSE(model.OnRightEdge({140, 10}, 1));
    model.SetListBoxWidth(0, 180);
    // Changing the width does not move the neighbours until the bar is laid out again; then the
    // button starts at 2 + 180 = 182.
    model.Layout(true, 1000, 1000);
    EXPECT_EQ(model.itemRects()[1].left, 182) << "the neighbour on the right moves with it";
    EXPECT_TRUE(model.modified());
    model.SetListBoxWidth(0, -40);
    // A list box keeps its width in the image field. Both ends are limited: -40 is raised to the
    // button width of 23, and 1 << 30 is cut to kMaxItemWidth.
    EXPECT_EQ(model.records()[0].image, 23) << "never narrower than a button";
    model.SetListBoxWidth(0, 1 << 30);
    EXPECT_EQ(model.records()[0].image, kMaxItemWidth);
    model.Layout(false, 1000, 1000);
    EXPECT_FALSE(model.OnRightEdge({130, 10}, 0)) << "only horizontal bars";
}

TEST_F(ToolBarModelTest, PressingAButton)
{
    ToolBarModel model(kProfile, kBar);
    // Pressing changes style bits, so the records are set anew before each case. Index 0 is a
    // plain button, 1 a greyed one, 2 the separator, 3 the list box and 4 an indeterminate check
    // button.
    auto fresh = [&] {
        model.SetRecords({Button(1, 0, 0),
                          {2, tbs::Push | tbs::Greyed, 0, 1},
                          Separator(),
                          ListBox(2004, 90),
                          {3, tbs::Check | tbs::Indeterminate, 0, 2}});
    };
    fresh();
    EXPECT_FALSE(model.BeginPress(1)) << "greyed";
    EXPECT_FALSE(model.BeginPress(2)) << "separator";
    EXPECT_FALSE(model.BeginPress(3)) << "list box";
    EXPECT_FALSE(model.BeginPress(9)) << "past the end";
    EXPECT_FALSE(model.EndPress(true).has_value()) << "nothing pressed";

    struct Case {
        const char* name;
        std::vector<bool> moves; // over the button or not, in order
        bool releasedOver;
        bool sends;
    } const cases[] = {
        {"click", {}, true, true},
        {"moved off and released outside", {false}, false, false},
        {"moved off and back", {false, true}, true, true},
    };
    for (const Case& c : cases) {
        fresh();
        ASSERT_TRUE(model.BeginPress(0)) << c.name;
        EXPECT_TRUE(model.records()[0].style & tbs::Pressed) << c.name;
        for (bool over : c.moves) {
            model.TrackPress(over);
            // The pressed look follows the pointer, but the press itself stays pending while the
            // pointer is away, which is why coming back and releasing still sends the command.
            EXPECT_EQ((model.records()[0].style & tbs::Pressed) != 0, over) << c.name;
        }
        // Ends the press either way; the id is returned only for a release over the button.
        std::optional<std::uint32_t> sent = model.EndPress(c.releasedOver);
        EXPECT_EQ(sent.has_value(), c.sends) << c.name;
        EXPECT_FALSE(model.records()[0].style & tbs::Pressed) << c.name;
        EXPECT_EQ(model.pressedIndex(), -1) << c.name;
    }

    fresh();
    ASSERT_TRUE(model.BeginPress(4));
    EXPECT_EQ(model.EndPress(true), std::optional<std::uint32_t>(3));
    EXPECT_EQ(model.records()[4].style, tbs::Check | tbs::Checked) << "indeterminate becomes ticked";

    fresh();
    ASSERT_TRUE(model.BeginPress(4));
    // Replacing the records drops the pending press. Index 4 no longer exists in a bar of one
    // record, so neither TrackPress nor EndPress may use it.
    model.SetRecords({Button(1, 0, 0)});
    model.TrackPress(true);
    EXPECT_FALSE(model.EndPress(true).has_value()) << "the records changed under the press";
}

TEST(ToolBarRecords, PackedFormAndButtonsFromIds)
{
    std::vector<std::uint8_t> bytes = PackRecords({{0x01020304, tbs::Check | tbs::Checked, -1, 7}});
    // The stored form is fixed at four 32-bit fields of 16 bytes in all, low byte first: id,
    // style, strip and image. Changing the order or the width would make layouts already stored
    // unreadable.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{4, 3, 2, 1, 2, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0}));
    // The 1234 in the strip field is not taken over on reading, so the record equals a newly made
    // list box of width 90.
    EXPECT_EQ(UnpackRecords(PackRecords({{5, tbs::ListBox, 1234, 90}}), 1)[0], ListBox(5, 90))
        << "a list box's object field means nothing when stored";
    // An id of 0 makes a separator, which uses up no image number: the button after it gets image
    // 1, not 2.
    EXPECT_EQ(ButtonsFromIds({32906, 0, 32942, 32943}),
              (std::vector<ButtonRecord>{Button(32906, 0, 0), Separator(), Button(32942, 0, 1), Button(32943, 0, 2)}));
}

TEST(ToolBarCommandState, StatesSetTheButtonBits)
{
    const std::uint32_t push = tbs::Push;
    struct Case {
        const char* name;
        std::uint32_t style;
        // The second value is -1 for a command without a tick state, otherwise 0, 1 or 2 for
        // unticked, ticked and indeterminate, which also turns a push button into a check button.
        // The third says whether the command has a handler.
        CommandState state;
        bool greyUnhandled;
        std::uint32_t after;
    };
    // The state bits are built anew each time, so an old Greyed or Checked does not linger; Group
    // is carried over. An unhandled command is greyed only where greyUnhandled is set, even though
    // its state says enabled.
    const Case cases[] = {
        {"enabled push", push | tbs::Greyed, {true, -1, true}, true, push},
        {"disabled push", push, {false, -1, true}, true, push | tbs::Greyed},
        {"no handler, main bar", push, {true, -1, false}, true, push | tbs::Greyed},
        {"no handler, tool palette", push, {true, -1, false}, false, push},
        {"checked", push, {true, 1, true}, true, tbs::Check | tbs::Checked},
        {"indeterminate", tbs::Check | tbs::Checked, {true, 2, true}, true, tbs::Check | tbs::Indeterminate},
        {"group start kept", tbs::Group, {true, 0, true}, true, tbs::Check | tbs::Group},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StyleForState(c.style, c.state, c.greyUnhandled), c.after) << c.name;

    // A click ticks an indeterminate button, unticks a ticked one and keeps its Group bit; a push
    // button has no tick to change.
    EXPECT_EQ(StyleAfterClick(tbs::Check | tbs::Indeterminate), tbs::Check | tbs::Checked);
    EXPECT_EQ(StyleAfterClick(tbs::Check | tbs::Group | tbs::Checked), tbs::Check | tbs::Group);
    EXPECT_EQ(StyleAfterClick(tbs::Push), tbs::Push);
    EXPECT_TRUE((ButtonRecord{1, tbs::Check | tbs::Group, 0, 0}.isButton())) << "a radio-like group member";
}

TEST(ToolBarPalette, ItemsPlacedRowByRowWithListBoxesStartingRows)
{
    BarMetrics m;
    std::vector<ButtonRecord> items{Button(1, 0, 0), Separator(),     Button(2, 0, 1), ListBox(3, 60),
                                    Button(4, 0, 2), Button(5, 0, 3), Button(6, 0, 4)};
    // The result has one rectangle for each item, in the same order, and an empty one means not
    // drawn. The separator is empty but still takes its 8 pixels, so the next button starts at 23
    // + 8 = 31. After the list box a button would end at 83, past 80, and the row below would
    // leave the area of height 44, so the rest get no place.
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
        // No value means the dialog stays where it is.
        std::optional<std::pair<int, int>> place;
    };
    // The dialog is centred on the bar: 300 - 300 / 2 = 150. With the bar at the top it goes to
    // the bar's lower edge, 50; with the bar at the bottom there is more room above, and 900 less
    // its height of 200 gives 700. A dialog that does not overlap the bar is not moved.
    const Case cases[] = {
        {"bar at the top, overlapping: below it", {0, 20, 600, 50}, {100, 0, 400, 200}, std::pair{150, 50}},
        {"bar at the top, clear of it: stays", {0, 20, 600, 50}, {100, 300, 400, 500}, std::nullopt},
        {"bar at the bottom: above it", {0, 900, 600, 930}, {100, 800, 400, 1000}, std::pair{150, 700}},
        {"bar taller than wide: stays", {0, 0, 30, 600}, {0, 0, 300, 200}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<BarPoint> place = CustomizeDialogPlace(c.bar, c.dialog, 1000);
        // Fatal on a mismatch, because the checks below read both optionals once place is known to
        // hold a value.
        ASSERT_EQ(place.has_value(), c.place.has_value()) << c.name;
        if (place) {
            EXPECT_EQ(place->x, c.place->first) << c.name;
            EXPECT_EQ(place->y, c.place->second) << c.name;
        }
    }
}

} // namespace
} // namespace korvalen
