// The Edit Library window offscreen: the sorted parts list, the fields and
// listing of the part shown, moving on with edits not applied, Apply,
// Escape saving, and Done leaving the backup.
#include "dbbuilder/tests/builder_fixture.h"
#include "dbbuilder/ui/edit_library_dialog.h"
#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

KORVALEN_TEST_APPLICATION(QApplication);

using namespace dbbuilder;
using dbbuilder::testing::BuilderTree;

namespace {

const char* const kEdLibrary = "*****\r\n*SRC=ZTX450;QZTX450;BJTs NPN;General;medium power NPN\r\n"
                               ".MODEL QZTX450 NPN\r\n"
                               "*****\r\n*SRC=BC547;QBC547;BJTs NPN;Audio;audio NPN\r\n*SYM=RFNBJT\r\n"
                               ".MODEL QBC547 NPN\r\n*****\r\n";

} // namespace

TEST(EditLibraryDialog, EditsAppliesSavesAndEnds)
{
    BuilderTree tree;
    tree.Write("pr/a.lib", kEdLibrary);
    platform::ScopedRecordingMessages messages;
    LibraryEditRules rules({});
    ASSERT_TRUE(rules.Open(tree.path("pr/a.lib").string()));
    EditLibraryDialog dialog(rules);
    EXPECT_EQ(dialog.windowTitle(), "Edit Library - a.lib");

    // Sorted by name; the first part of the text is shown.
    QTreeWidget* parts = dialog.partsList();
    ASSERT_EQ(parts->topLevelItemCount(), 2);
    EXPECT_EQ(parts->topLevelItem(0)->text(0), "BC547");
    EXPECT_EQ(parts->topLevelItem(0)->text(2), "SYM");
    EXPECT_EQ(parts->topLevelItem(1)->text(2), " ----");
    EXPECT_EQ(parts->currentItem()->text(0), "ZTX450");
    EXPECT_EQ(dialog.ShownFields().description, "medium power NPN");
    EXPECT_EQ(dialog.listing()->item(0)->text(), "*SRC=ZTX450;QZTX450;BJTs NPN;General;medium power NPN");
    EXPECT_FALSE(dialog.saveButton()->isEnabled());

    // An edit not applied: moving on asks; No leaves the library as it was.
    PartFields edited = dialog.ShownFields();
    edited.subType = "Medium power";
    dialog.SetShownFields(edited);
    messages.answer(platform::id::No);
    parts->setCurrentItem(parts->topLevelItem(0));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Update ZTX450 Part Info?");
    EXPECT_EQ(dialog.ShownFields().partNumber, "BC547");
    EXPECT_EQ(dialog.ShownFields().symbol, "RFNBJT");
    EXPECT_FALSE(rules.editor().modified());

    // Apply, then Escape: saved without a question, the window stays.
    edited = dialog.ShownFields();
    edited.symbol.clear();
    dialog.SetShownFields(edited);
    dialog.applyButton()->click();
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    EXPECT_EQ(dialog.partsList()->topLevelItem(0)->text(2), " ----");
    dialog.reject();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(tree.Read("pr/a.lib").find("*SYM="), std::string::npos);
    EXPECT_FALSE(dialog.saveButton()->isEnabled());

    dialog.doneButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(tree.Read("pr/a.lbk"), kEdLibrary);
    EXPECT_FALSE(tree.Exists("pr/a.tmp"));
}
