// The "Auto-Delete Files" window: its controls move the policy and the file
// choice in and out of the profile.
#include "platform/registry.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/ui/auto_delete_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

namespace schematic {
namespace {

// The application is built on the first call and lives until the process ends. QApplication keeps
// referring to argc and argv, so these are static too and outlive the call.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "auto_delete_window_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

TEST(AutoDeleteWindow, SaveSelectionsStoresThePolicyAndClosesOnlyFromTheCommand)
{
    App();
    // The section is emptied first so the window opens on its defaults, and again at the end so
    // the stored choices do not reach another test.
    platform::deleteProfileSection(kEditorProfile, kPreferences);
    CDravApp context;
    CAutoDeleteDlg fromCommand(context, "/tmp/none/amp.DWG", true);
    fromCommand.Initialize();
    AutoDeleteWindow window(fromCommand);
    EXPECT_TRUE(window.Control(1631)->isChecked()) << "\"Don't Do Anything\" at first";
    EXPECT_FALSE(window.Control(1622)->isChecked());
    EXPECT_TRUE(window.Control(1624)->isChecked());
    EXPECT_EQ(window.Control(1234), nullptr);
    // One click picks the policy that is stored as 2; the other unticks 1624, which started
    // ticked, and DeleteCkt becomes 0. The default of -1 in the reads below tells a missing key
    // from a stored 0.
    window.Control(1633)->click();
    window.Control(1624)->click();
    window.show();
    window.Control(CAutoDeleteDlg::SaveSelections)->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(platform::getProfileInt(kEditorProfile, kPreferences, "AutoDelete", -1), 2);
    EXPECT_EQ(platform::getProfileInt(kEditorProfile, kPreferences, "DeleteCkt", -1), 0);
    EXPECT_EQ(platform::getProfileInt(kEditorProfile, kPreferences, "DeletePar", -1), 1);

    // The second dialog is built after the first has saved, so its controls must show the clicked
    // choices, not the defaults. Only its last argument differs in kind, and with false there the
    // window closes on Cancel alone.
    CAutoDeleteDlg atClosing(context, "/tmp/none/amp.DWG", false);
    atClosing.Initialize();
    AutoDeleteWindow closing(atClosing);
    EXPECT_TRUE(closing.Control(1633)->isChecked()) << "the stored policy";
    EXPECT_FALSE(closing.Control(1624)->isChecked());
    closing.show();
    closing.Control(CAutoDeleteDlg::SaveSelections)->click();
    EXPECT_TRUE(closing.isVisible()) << "at closing time the window stays open";
    closing.Control(CAutoDeleteDlg::Cancel)->click();
    EXPECT_FALSE(closing.isVisible());
    EXPECT_EQ(closing.result(), QDialog::Rejected);
    platform::deleteProfileSection(kEditorProfile, kPreferences);
}

} // namespace
} // namespace schematic
