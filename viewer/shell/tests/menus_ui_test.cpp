/*
 * Runs the built script and help menus inside real Qt menus: the folders are laid out on disk, the
 * menus are built twice on the same QMenu objects, and an action is triggered to see which id
 * reaches the callback. A separate test covers the translation of Qt key codes into the codes that
 * script hot keys use.
 */
#include "viewer/shell/ui/script_menus_ui.h"

#include "folder_tree.h"
#include "platform/message_service.h"
#include "qt_app.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <vector>

namespace viewershell {
namespace {

class MenusUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shell_test::EnsureApplication(); }
};

TEST_F(MenusUiTest, FolderItemsReplaceTheTailAndCallBackWithTheirIds)
{
    shell_test::FolderTree tree;
    tree.file("scripts/Filters/low.scp", ";&l Low pass\n");
    tree.file("help/Guide.htm");
    ScriptMenus menus(tree.root());
    QMenu calculator;
    // Four actions stand for the fixed items and must stay; the fifth stands for an old tail that
    // the Filters folder has to replace.
    for (const char* text : {"one", "two", "three", "four", "stale"})
        calculator.addAction(text);
    QMenu help;
    help.addAction("Context Help");
    help.addSeparator();
    std::vector<unsigned> chosen;
    platform::ScopedRecordingMessages messages;
    // The second round must replace what the first one added, or the action counts below would be
    // too high.
    for (int round = 0; round < 2; ++round)
        BuildScriptMenus(menus, &calculator, &help, [&](unsigned id) { chosen.push_back(id); });

    QList<QAction*> actions = calculator.actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[3]->text(), "four");
    ASSERT_TRUE(actions[4]->menu());
    EXPECT_EQ(actions[4]->menu()->title(), "Filters");
    QAction* low = actions[4]->menu()->actions().value(0);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->text(), "&l\tlow");
    low->trigger();
    EXPECT_EQ(chosen, (std::vector<unsigned>{kScriptFirstFileId}));

    QList<QAction*> helpActions = help.actions();
    // Two fixed entries, Guide, a separator and the About item make five.
    ASSERT_EQ(helpActions.size(), 5);
    EXPECT_EQ(helpActions[2]->text(), "Guide");
    EXPECT_EQ(helpActions[4]->text(), "About Plotvane");
}

TEST(ScriptKeys, QtKeysMapToTheScriptKeyCodes)
{
    // A key that cannot be a script hot key, such as Home or F13, maps to 0.
    const std::pair<int, int> cases[] = {{Qt::Key_PageUp, 33}, {Qt::Key_Down, 40}, {Qt::Key_F1, 112},
                                         {Qt::Key_F12, 123},   {Qt::Key_Home, 0},  {Qt::Key_F13, 0}};
    for (auto [qt, code] : cases)
        EXPECT_EQ(VirtualKeyFromQtKey(qt), code) << qt;
}

} // namespace
} // namespace viewershell
