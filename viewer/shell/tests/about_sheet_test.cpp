/*
 * Checks what the About box knows about the suite's components and how it shows them. The fixture
 * points the ClassesRoot hive at a file in a temporary tree, so the first test controls which
 * components are registered and reads them back through ReadAboutComponents. The second test
 * bypasses the registry: it hands the sheet ready-made strings and inspects the resulting Qt
 * widgets, which need the application object made once for the suite.
 */
#include "viewer/shell/about_sheet.h"
#include "viewer/shell/ui/about_sheet_dialog.h"

#include "folder_tree.h"
#include "platform/registry.h"
#include "qt_app.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace viewershell {
namespace {

class AboutSheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shell_test::EnsureApplication(); }
    // Must run before anything opens a ClassesRoot key, since both Register and
    // ReadAboutComponents go through this hive.
    void SetUp() override { platform::setHiveFile(platform::RegHive::ClassesRoot, tree.path("classes.reg")); }
    void TearDown() override { platform::setHiveFile(platform::RegHive::ClassesRoot, ""); }

    static void Register(const char* clsid, const char* server, const char* file)
    {
        platform::RegKey classes = platform::RegKey::root(platform::RegHive::ClassesRoot);
        classes.create(std::string("CLSID\\") + clsid + "\\" + server).setString("", file);
    }

    shell_test::FolderTree tree;
};

TEST_F(AboutSheetTest, UnregisteredComponentLeavesOnlyItsFieldEmpty)
{
    Register(kLiveFilterClsid, "InprocServer32", "pv/libmirrel_filter.so");
    Register(kLauncherClsid, "LocalServer32", "Marriks");
    // The listing filter is looked up under InprocServer32, so an entry under LocalServer32 must
    // not be picked up and its field stays empty.
    Register(kListingFilterClsid, "LocalServer32", "not the library key");
    AboutComponents c = ReadAboutComponents("/opt/korvalen/pv/Trova5");
    EXPECT_EQ(c.program, "/opt/korvalen/pv/Trova5");
    EXPECT_EQ(c.listingFilter, "");
    EXPECT_EQ(c.liveFilter, "pv/libmirrel_filter.so");
    EXPECT_EQ(c.launcher, "Marriks");
    EXPECT_EQ(AboutVersionLine("5.2"), "Version Number:   5.2");
}

TEST_F(AboutSheetTest, SheetOfThreePagesWithOnlyAnOkButton)
{
    // The field numbers below follow the order of these strings: 1 is the empty one, 2 is
    // "live.so".
    CAboutSheet sheet("5.2", {"/p/Trova5", "", "live.so", "Marriks"});
    EXPECT_EQ(sheet.windowTitle(), "About Plotvane");
    ASSERT_EQ(sheet.Pages()->count(), 3);
    EXPECT_EQ(sheet.Pages()->tabText(0), "Program");
    EXPECT_EQ(sheet.Pages()->tabText(2), "Components");
    EXPECT_EQ(sheet.Pages()->currentIndex(), 0);
    auto buttons = sheet.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(sheet.findChild<QDialogButtonBox*>()->standardButton(buttons[0]), QDialogButtonBox::Ok);
    EXPECT_EQ(sheet.findChild<QLabel*>("VersionLine")->text(), "Version Number:   5.2");
    EXPECT_TRUE(sheet.ComponentField(1)->text().isEmpty());
    EXPECT_EQ(sheet.ComponentField(2)->text(), "live.so");
    EXPECT_TRUE(sheet.ComponentField(3)->isReadOnly());
}

} // namespace
} // namespace viewershell
