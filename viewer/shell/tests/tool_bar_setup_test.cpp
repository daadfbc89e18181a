// The viewer's main bar made and set up: its pictures and texts, the script
// items' bitmap buttons and the categories the Customize dialog offers.
#include "viewer/shell/ui/tool_bar_setup.h"

#include "common/dialogs/ui/customize_dialog.h"
#include "folder_tree.h"
#include "platform/message_service.h"
#include "qt_app.h"
#include "testsupport/temporary_hive.h"
#include "viewer/shell/tool_bar_model.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace viewershell {
namespace {

class ToolBarSetupTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget or picture is made, so it is set up
    // once ahead of all tests in the suite.
    static void SetUpTestSuite() { shell_test::EnsureApplication(); }
    void SetUp() override { ASSERT_TRUE(hive.made()); }

    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
};

TEST_F(ToolBarSetupTest, MainBarHasTheViewersPicturesAndTexts)
{
    // The bar has no Qt parent, so the unique_ptr is its sole owner.
    std::unique_ptr<korvalen::CCustomToolBar> bar(NewMainToolBar("Trova5", nullptr));
    EXPECT_EQ(bar->model().barId(), kMainToolBarId);
    EXPECT_FALSE(bar->Glyph(Button(57600, 0, 0)).isNull());
    EXPECT_TRUE(bar->Glyph(Button(1, 7, 5)).isNull()) << "past the strip's pictures";
    EXPECT_EQ(bar->model().ToolTip(57669), "Help");
}

TEST_F(ToolBarSetupTest, ScriptItemsWithBitmapsBecomeBarButtonsAndAScriptsCategory)
{
    shell_test::FolderTree tree;
    tree.file("scripts/tools/tool.scp", ";{Up} Tool prompt\\nTool tip\n");
    QImage image(16, 15, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Saving a QImage does not create folders, so the target folder has to exist; the call does no
    // harm if it already does.
    std::filesystem::create_directories(tree.path("scripts/tools"));
    ASSERT_TRUE(image.save(QString::fromStdString(tree.path("scripts/tools/tool.bmp")), "BMP"));
    ScriptMenus menus(tree.root());
    MenuItems calculator(4);
    // The menus are built before the bar is set up, because the setup takes its file buttons, with
    // their ids and prompts, from the built items.
    menus.BuildScriptsMenu(calculator);

    std::unique_ptr<korvalen::CCustomToolBar> bar(NewMainToolBar("Trova5", nullptr));
    std::vector<CustomizeCategory> categories = SetUpToolBarCommands(*bar, menus, tree.root());
    // Nothing has been stored in the fresh hive yet, so the bar starts from its default records.
    EXPECT_EQ(bar->model().records().size(), 27u) << "the default layout";
    ASSERT_EQ(categories.size(), 9u);
    ASSERT_EQ(categories.back().name, "Scripts");
    ASSERT_EQ(categories.back().records.size(), 1u);
    EXPECT_EQ(bar->model().filePaths(), (std::vector<std::string>{"scripts/tools/tool.bmp"}));
    EXPECT_EQ(bar->model().ToolTip(kScriptFirstFileId), "Tool tip");
    EXPECT_FALSE(bar->Glyph(categories.back().records[0]).isNull()) << "the bitmap file's picture";

    bar->Relayout();
    bar->SetCustomizeMode(true);
    // The rectangles are read after the relayout, so that they match the bar as it now stands.
    // This is a reference into the model's list, so it is used before the drop changes the
    // records.
    const korvalen::BarRect& first = bar->model().itemRects()[0];
    bar->ShowMarker(QPoint(first.left + 2, first.top + 5)); // left half of the first button
    // The marker stands before the first button, so the dropped script button becomes the first
    // record of the bar.
    ASSERT_TRUE(bar->DropRecord(categories.back().records[0], -1));
    bar->SaveState();
    std::unique_ptr<korvalen::CCustomToolBar> again(NewMainToolBar("Trova5", nullptr));
    // The second bar shares the profile name and gets the saved layout during its setup, so the
    // script button is first again instead of the default one.
    SetUpToolBarCommands(*again, menus, tree.root());
    EXPECT_EQ(again->model().records().front(), (ButtonRecord{kScriptFirstFileId, tbs::Push, -1, 0}));
}

} // namespace
} // namespace viewershell
