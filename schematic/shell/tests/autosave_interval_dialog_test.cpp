/*
 * Opens the autosave interval dialog over a temporary registry hive and checks that it starts on
 * the button of the interval in force, that accepting it stores the choice while cancelling does
 * not, and that an interval without a button survives OK.
 */
#include "schematic/shell/ui/autosave_interval_dialog.h"

#include "platform/registry.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace schematic {
namespace {

TEST(AutoSaveIntervalDialog, OpensOnTheCurrentIntervalAndStoresTheChoice)
{
    testsupport::TemporaryHive hive;
    CDravApp app;
    app.AutosaveInterval() = 60000;
    {
        CAutoSaveIntervalDlg dialog(nullptr, app);
        // Button 1721 belongs to 60000 and button 1723 to 600000, as the value after OK shows.
        EXPECT_EQ(dialog.CheckedButton(), 1721);
        dialog.Button(1723)->setChecked(true);
        dialog.reject();
    }
    EXPECT_EQ(app.AutosaveInterval(), 60000) << "Cancel changes nothing";
    {
        CAutoSaveIntervalDlg dialog(nullptr, app);
        dialog.Button(1723)->setChecked(true);
        dialog.accept();
    }
    EXPECT_EQ(app.AutosaveInterval(), 600000);
    EXPECT_EQ(platform::getProfileInt(kEditorProfile, kPreferences, "AutoSaveInterval", 0), 600000);
    // An interval that is none of the choices selects no button; OK keeps it.
    app.AutosaveInterval() = 12345;
    CAutoSaveIntervalDlg dialog(nullptr, app);
    // 0 is the answer for no checked button.
    EXPECT_EQ(dialog.CheckedButton(), 0);
    dialog.accept();
    EXPECT_EQ(app.AutosaveInterval(), 12345);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
