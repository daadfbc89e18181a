// The editor's main tool bar: its tables headless, and the bar made on a
// main window offscreen.
#include "schematic/shell/editor_tool_bar.h"
#include "schematic/shell/ui/editor_tool_bar.h"

#include "platform/message_service.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QComboBox>

#include <gtest/gtest.h>

#include <set>

namespace schematic {
namespace {

using korvalen::ButtonRecord;
using korvalen::CustomizeCategory;

TEST(EditorToolBarTables, GroupsAndDefaultLayout)
{
    // An empty button list leaves the Help group with its two fixed records, and each button here
    // takes its picture from a strip.
    std::vector<CustomizeCategory> groups = EditorToolBarGroups({});
    struct Expect {
        const char* name;
        std::size_t count;
    } const expected[] = {{"File", 13}, {"Edit", 27}, {"Options", 41}, {"Actions", 20}, {"Window", 5}, {"Help", 2}};
    // The loop indexes the expected table by group, so a seventh group must stop the test before
    // that.
    ASSERT_EQ(groups.size(), 6u);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g].name, expected[g].name);
        EXPECT_EQ(groups[g].records.size(), expected[g].count) << expected[g].name;
        std::set<std::uint32_t> seen;
        for (const ButtonRecord& r : groups[g].records) {
            if (r.isButton()) {
                EXPECT_EQ(r.bitmap, static_cast<int>(g)) << r.id << ": the strip is the group's";
                EXPECT_LT(r.image, kEditorStripCounts[g]) << r.id;
                EXPECT_FALSE(EditorToolBarText(r.id).empty()) << r.id;
            }
            // The separator test comes first so that separators, which may repeat, never reach the
            // set. Buttons and list boxes alike may stand in a group only once.
            EXPECT_TRUE(r.isSeparator() || seen.insert(r.id).second) << r.id << " twice in " << groups[g].name;
        }
    }
    EXPECT_EQ(groups[2].records[1], korvalen::ListBox(kConfigurationListId, 150));
    EXPECT_EQ(EditorToolBarText(32889), "Simulate\nSimulate");

    std::vector<ButtonRecord> defaults = EditorDefaultToolBar();
    ASSERT_EQ(defaults.size(), 34u);
    // The same list is 110 here and 150 in the Options group, so the two records are not
    // interchangeable although their id is the same.
    EXPECT_EQ(defaults[23], korvalen::ListBox(kConfigurationListId, 110));
    EXPECT_EQ(defaults[26], korvalen::ListBox(kSetupListId, 110));
    for (const ButtonRecord& r : defaults) {
        if (r.isButton()) {
            // The default bar mixes buttons of several groups, so the strip is found through the
            // record's own bitmap number instead of a loop index.
            EXPECT_LT(r.image, kEditorStripCounts[r.bitmap]) << r.id << ": a picture its strip has";
        }
    }
}

TEST(EditorToolBarTables, HelpFolderBitmapsBecomeButtons)
{
    std::map<std::uint32_t, std::string> bitmaps{{40705, "/opt/korvalen/help/b.bmp"},
                                                 {40702, "/opt/korvalen/help/a.bmp"},
                                                 {40800, "/opt/korvalen/help/out.bmp"},
                                                 {40710, "/elsewhere/c.bmp"}};
    std::map<std::uint32_t, std::string> texts{{40702, "First item\nFirst"}};
    BitmapButtonList list = EditorBitmapButtons(bitmaps, texts, "/opt/korvalen");
    EXPECT_EQ(list.ids, (std::vector<unsigned>{40702, 40705, 40710})) << "in id order, within 40702 to 40798";
    // The three lists run in parallel. A path under the root loses the root and its slash, one
    // elsewhere stays whole, and an id without a text gets an empty description so that later ones
    // do not shift. 40800 lies past the range and is dropped from all three.
    EXPECT_EQ(list.paths, (std::vector<std::string>{"help/a.bmp", "help/b.bmp", "/elsewhere/c.bmp"}));
    EXPECT_EQ(list.descriptions, (std::vector<std::string>{"First item\nFirst", "", ""}));

    std::vector<CustomizeCategory> groups = EditorToolBarGroups(list);
    const std::vector<ButtonRecord>& help = groups.back().records;
    // Two fixed records and the three bitmaps make five.
    ASSERT_EQ(help.size(), 5u);
    // Bitmap -1 marks a picture that comes from no strip; the last number is then the index into
    // the list's paths, so 40710 with index 2 shows "/elsewhere/c.bmp".
    EXPECT_EQ(help[2], (ButtonRecord{40702, korvalen::tbs::Push, -1, 0}));
    EXPECT_EQ(help[4], (ButtonRecord{40710, korvalen::tbs::Push, -1, 2})) << "picture index = path index";
}

// Each test gets its own hive, so a layout saved by one run cannot change the 34 records that a
// first start expects.
class EditorToolBarWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(hive.made()); }
    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
};

TEST_F(EditorToolBarWindow, MadeOnTheFrameWithItsListsAndPictures)
{
    std::vector<QComboBox*> gone; // outlives the bars, which report their lists going
    QMainWindow frame;
    EditorToolBar made = CreateEditorToolBar(frame, "Drav5", {}, "/opt/korvalen");
    ASSERT_TRUE(made.bar);
    EXPECT_EQ(made.host->objectName(), "ToolBar2003");
    EXPECT_EQ(made.bar->model().barId(), kEditorToolBarId);
    EXPECT_EQ(made.bar->model().records().size(), 34u);
    EXPECT_TRUE(made.bar->ListBoxOf(kConfigurationListId));
    EXPECT_TRUE(made.bar->ListBoxOf(kSetupListId));
    EXPECT_EQ(made.groups.size(), 6u);
    for (const CustomizeCategory& group : made.groups) {
        // The pictures are asked for by group, which also covers buttons that are not on the bar
        // at first.
        for (const ButtonRecord& r : group.records) {
            if (r.isButton()) {
                EXPECT_FALSE(made.bar->Glyph(r).isNull()) << r.id << " has a picture";
            }
        }
    }

    // A changed layout comes back in the next start.
    made.bar->model().DropMoved(0, korvalen::kDropDelete);
    // The layout has to be saved before the second bar is made, because that bar starts from what
    // is stored: 34 records less the deleted one are 33.
    made.bar->SaveState();
    QMainWindow next;
    EditorToolBar again = CreateEditorToolBar(next, "Drav5", {}, "/opt/korvalen");
    EXPECT_EQ(again.bar->model().records().size(), 33u);

    // The handler is set only now, so the two notifications counted below come from the reset and
    // not from making the bar. The list pointers are counted and never followed, as their boxes
    // may be gone by then.
    again.bar->SetNotifyHandler([&](const korvalen::ToolBarNotification& n) {
        if (n.code == 4)
            gone.push_back(n.listBox);
    });
    RegisterBitmapButtons(again, {}, "/opt/korvalen", true);
    EXPECT_EQ(gone.size(), 2u) << "a reset announces the lists before they go";
    EXPECT_TRUE(again.bar->ListBoxOf(kSetupListId)) << "and they come back with the layout";
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
} // namespace schematic

// The window test makes QMainWindow objects, and Qt widgets need a full QApplication, not just a
// core application.
KORVALEN_TEST_APPLICATION(QApplication);
