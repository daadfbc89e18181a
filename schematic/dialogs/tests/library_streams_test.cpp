// "File Streams" and "Rename File Stream" on a transacted library: deletes
// and renames with their questions, refusals, and a cancel that discards;
// and the two radio-group symbol questions.
#include "platform/compound_file.h"
#include "platform/message_service.h"
#include "schematic/dialogs/library_streams.h"
#include "schematic/dialogs/tests/modal_child.h"
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/dialogs/ui/library_streams_dialog.h"
#include "schematic/dialogs/ui/symbol_choice_dialogs.h"
#include "symbols/qe_ole_storage.h"
#include "symbols/tests/scratch_files.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace schematic {
namespace {

namespace id = platform::id;

// Each test gets its own library file holding the streams "npn", "Diode" and "amp", so deletes and
// renames in one test cannot affect another.
class LibraryStreamsTest : public ::testing::Test {
protected:
    // The checks here are EXPECT and not ASSERT because a fatal assertion returns from the
    // function, which does not compile in a constructor.
    LibraryStreamsTest() : scratch_("library_streams")
    {
        CQeOleStorage storage;
        // Opened without STGM_TRANSACTED, so the streams go into the file directly and no Commit
        // is needed before Close.
        EXPECT_TRUE(
            storage.Open(scratch_.Path("parts.sym"), platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE));
        // The mixed case matters. Ignoring case, the order is amp, Diode, npn; by character code
        // it is Diode, amp, npn. The tests can thus tell the window's order from the file
        // listing's.
        for (const char* name : {"npn", "Diode", "amp"})
            EXPECT_TRUE(storage.OpenStream("", name, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE));
        // The open is exclusive, so the file has to be released before a test opens it again.
        storage.Close();
        library_ = scratch_.Path("parts.sym");
    }

    // The library opened as the library command opens it.
    bool OpenTransacted(CQeOleStorage& storage) const
    {
        // In transacted mode changes are held back until Commit, and closing without it discards
        // them. The cancel behaviour of the windows depends on this.
        return storage.Open(library_,
                            platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_TRANSACTED);
    }
    // Reads the library from disk again, so the tests call it only after closing the storage that
    // holds the file exclusively.
    std::vector<std::string> OnDisk() const { return symtestfiles::LibraryStreams(library_); }

    symtestfiles::ScratchFolder scratch_;
    std::string library_;
    platform::ScopedRecordingMessages messages_;
};

TEST_F(LibraryStreamsTest, DeletesAndRenamesAskFirstAndReachTheFileOnlyWhenCommitted)
{
    CQeOleStorage storage;
    ASSERT_TRUE(OpenTransacted(storage));
    LibraryStreamsList list(storage);
    // The list sorts without regard to case, which puts "amp" before "Diode".
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"amp", "Diode", "npn"}));
    EXPECT_TRUE(list.MayCancel()) << "nothing changed: no question";
    EXPECT_TRUE(messages_.shown.empty());

    // The reply has to be set before the call, because the question is asked and answered inside
    // Delete.
    messages_.answer(id::No);
    EXPECT_FALSE(list.Delete("amp"));
    messages_.answer(id::Yes);
    EXPECT_TRUE(list.Delete("amp"));
    // One question for the declined delete and one for the accepted one. The earlier MayCancel
    // added none, as nothing had changed by then.
    ASSERT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(messages_.shown[1].text, "Delete the symbol \"amp\"?");
    EXPECT_EQ(messages_.shown[1].caption, "Are you sure?");
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"Diode", "npn"}));
    EXPECT_TRUE(list.Changed());

    // With a change pending, MayCancel asks, and its result is the user's reply: No keeps the
    // window, Yes lets it close.
    messages_.answer(id::No);
    EXPECT_FALSE(list.MayCancel());
    EXPECT_EQ(messages_.shown.back().text, "Discard all changes?");
    messages_.answer(id::Yes);
    EXPECT_TRUE(list.MayCancel());

    storage.Close(); // released uncommitted: the file is as it was
    // "amp" is back although its delete was confirmed, because only Commit would have carried it
    // to the file. Here capitals sort before small letters, unlike in the list.
    EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Diode", "amp", "npn"}));

    CQeOleStorage again;
    ASSERT_TRUE(OpenTransacted(again));
    messages_.answer(id::Yes);
    EXPECT_EQ(RenameStream(again, "npn", "pnp"), RenameStreamOutcome::Renamed);
    EXPECT_EQ(messages_.shown.back().text, "Rename \"npn\" to \"pnp\"?");
    // Without this Commit the rename would be lost on Close, just as the delete was above.
    ASSERT_TRUE(again.Commit());
    again.Close();
    EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Diode", "amp", "pnp"}));
}

TEST_F(LibraryStreamsTest, RenamesAreRefusedForEmptyAndTakenNames)
{
    // One storage serves all the cases, and every case renames "npn". The case that succeeds must
    // therefore stay last, or those after it would find no such stream.
    CQeOleStorage storage;
    ASSERT_TRUE(OpenTransacted(storage));
    struct Case {
        const char* name;
        std::string to;
        int answer;
        RenameStreamOutcome outcome;
        std::string message;
    };
    // Names are compared without case, so "NPN" is taken by the stream being renamed itself. Forty
    // characters are first cut to kStreamNameLimit and still fail, while 31 succeed: a compound
    // file allows 31 characters in a stream name.
    const std::vector<Case> cases{
        {"empty", "", id::Yes, RenameStreamOutcome::Beeped, ""},
        {"declined", "pnp", id::No, RenameStreamOutcome::Declined, "Rename \"npn\" to \"pnp\"?"},
        {"another symbol's name", "amp", id::Yes, RenameStreamOutcome::NameTaken,
         "There is already a symbol named \"amp\"!"},
        {"its own name in another case", "NPN", id::Yes, RenameStreamOutcome::NameTaken,
         "There is already a symbol named \"NPN\"!"},
        {"cut to the edit's limit, too long for the file", std::string(40, 'q'), id::Yes, RenameStreamOutcome::Failed,
         "The symbol \"npn\" could not be renamed to \"" + std::string(kStreamNameLimit, 'q') + "\"."},
        {"the longest name the file holds", std::string(31, 'r'), id::Yes, RenameStreamOutcome::Renamed,
         "Rename \"npn\" to \"" + std::string(31, 'r') + "\"?"},
    };
    for (const Case& c : cases) {
        // The log is emptied for each case, so the checks for no message and for exactly one beep
        // see that case alone.
        messages_.clear();
        messages_.answer(c.answer);
        EXPECT_EQ(RenameStream(storage, "npn", c.to), c.outcome) << c.name;
        if (c.message.empty()) {
            EXPECT_TRUE(messages_.shown.empty()) << c.name;
            EXPECT_EQ(messages_.beeps.size(), 1u) << c.name;
        } else {
            ASSERT_FALSE(messages_.shown.empty()) << c.name;
            // Only the last message is compared, so a question asked before a refusal does not
            // disturb the check.
            EXPECT_EQ(messages_.shown.back().text, c.message) << c.name;
        }
    }
    // The last case really moved the stream: the new name exists and the old one is gone.
    EXPECT_TRUE(storage.StreamExists(std::string(31, 'r')));
    EXPECT_FALSE(storage.StreamExists("npn"));
}

TEST_F(LibraryStreamsTest, TheWindowsListDeleteRenameAndCancel)
{
    CQeOleStorage storage;
    ASSERT_TRUE(OpenTransacted(storage));
    CLibraryStreamsDlg dialog(storage);
    dialog.SetLibraryPath(library_);
    dialog.SetCaption("");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("File Streams"));
    EXPECT_EQ(FindControl<QLabel>(dialog, CLibraryStreamsDlg::kLibrary)->text(), QString::fromStdString(library_));
    auto* list = FindControl<QListWidget>(dialog, CLibraryStreamsDlg::kList);
    ASSERT_EQ(list->count(), 3);
    // The first row is selected from the start, so the Delete click below acts on "amp" without
    // the test choosing a row.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("amp"));

    messages_.answer(id::Yes);
    FindControl<QPushButton>(dialog, CLibraryStreamsDlg::kDelete)->click();
    ASSERT_EQ(list->count(), 2);
    // After the delete "Diode" moves up to row 0 and is the selected stream, as the From field of
    // the rename window shows next.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Diode"));

    WithChild<CRenameStreamDlg>(
        FindControl<QPushButton>(dialog, CLibraryStreamsDlg::kRename), [this](CRenameStreamDlg& rename) {
            EXPECT_EQ(rename.windowTitle(), QStringLiteral("Rename Symbol"));
            EXPECT_EQ(FindControl<QLineEdit>(rename, CRenameStreamDlg::kFrom)->text(), QStringLiteral("Diode"));
            // The edit admits 32 characters, one more than a stream name may have, so a name of
            // full length can be typed and is refused only by the rename itself.
            EXPECT_EQ(FindControl<QLineEdit>(rename, CRenameStreamDlg::kTo)->maxLength(), 32);
            FindControl<QLineEdit>(rename, CRenameStreamDlg::kTo)->setText("zener");
            // The rename question comes up inside accept(), so its reply is queued while the child
            // is already running.
            messages_.answer(id::Yes);
            rename.accept();
            EXPECT_EQ(rename.result(), QDialog::Accepted);
        });
    ASSERT_EQ(list->count(), 2);
    // The list is sorted again after the rename: "zener" follows "npn" and so moves from row 0 to
    // row 1.
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("zener"));

    // Cancel with changes asks; No keeps the dialog, Yes closes it.
    dialog.show();
    messages_.answer(id::No);
    dialog.reject();
    // Visibility can tell a kept dialog from a closed one only because the dialog was shown just
    // before.
    EXPECT_TRUE(dialog.isVisible());
    messages_.answer(id::Yes);
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(messages_.shown.back().text, "Discard all changes?");
}

TEST(SymbolChoiceDialogs, RadioGroupsStartAtTheFirstChoiceAndGiveTheChosenIndex)
{
    // Holding the base class pointer lets one loop drive both dialogs; firstButton and buttons
    // describe the range of radio button ids.
    struct Case {
        std::unique_ptr<CSymbolChoiceDlg> dialog;
        QString caption;
        int firstButton;
        int buttons;
    };
    // Filled with push_back because a unique_ptr cannot be copied out of an initializer list.
    std::vector<Case> cases;
    cases.push_back(
        {std::make_unique<CNewSymbolSourceDlg>(), "New Symbol Source", CNewSymbolSourceDlg::kFirstButton, 3});
    cases.push_back(
        {std::make_unique<CReplaceOnDrawingDlg>(), "Replace On Drawing", CReplaceOnDrawingDlg::kFirstButton, 2});
    for (Case& c : cases) {
        CSymbolChoiceDlg& dialog = *c.dialog;
        EXPECT_EQ(dialog.windowTitle(), c.caption);
        EXPECT_EQ(dialog.Choice(), 0);
        EXPECT_TRUE(FindControl<QRadioButton>(dialog, c.firstButton)->isChecked()) << c.caption.toStdString();
        for (int i = 0; i < c.buttons; ++i)
            EXPECT_NE(FindControl<QRadioButton>(dialog, c.firstButton + i), nullptr) << i;
        // The button ids are consecutive, so the id just past the last must not be a radio button.
        // With three buttons, offsets 0 to 2 exist and 3 does not.
        EXPECT_EQ(FindControl<QRadioButton>(dialog, c.firstButton + c.buttons), nullptr);
        // Clicks the last button, index 2 of three or 1 of two. Choice stays at 0 until accept()
        // reads the buttons.
        FindControl<QRadioButton>(dialog, c.firstButton + c.buttons - 1)->click();
        EXPECT_EQ(dialog.Choice(), 0) << "taken on OK only";
        dialog.accept();
        EXPECT_EQ(dialog.Choice(), c.buttons - 1);
    }
    // The radio buttons carry their control id in decimal as the Qt object name. The temporary
    // dialog lives until the whole expression is evaluated, so reading the text from it is valid.
    EXPECT_EQ(CReplaceOnDrawingDlg().findChild<QRadioButton*>("1439")->text(),
              QStringLiteral("Replace the symbols of all items using the same symbol."));
    EXPECT_EQ(CNewSymbolSourceDlg().findChild<QRadioButton*>("1600")->text(),
              QStringLiteral("Create New Symbol With the Symbol Wizard..."));
}

// Help shows the dialog's own topic; without a help handler it is greyed.
TEST(SymbolChoiceDialogs, HelpShowsTheDialogsTopic)
{
    struct Case {
        std::unique_ptr<CSymbolChoiceDlg> dialog;
        std::int32_t topic;
    };
    // The two topics differ, so a dialog that passed on the other one's topic would fail here.
    std::vector<Case> cases;
    cases.push_back({std::make_unique<CNewSymbolSourceDlg>(), 0x20000 + 246});
    cases.push_back({std::make_unique<CReplaceOnDrawingDlg>(), 0x20000 + 206});
    for (Case& c : cases) {
        CSymbolChoiceDlg& dialog = *c.dialog;
        auto* help = FindControl<QPushButton>(dialog, CSymbolChoiceDlg::kHelpButton);
        ASSERT_NE(help, nullptr) << c.topic;
        EXPECT_EQ(help->text(), QStringLiteral("&Help"));
        dialog.show();
        EXPECT_FALSE(help->isEnabled()) << "no help to show";
        dialog.hide();
        std::vector<std::int32_t> shown;
        // The handler refers to a vector local to this pass of the loop, while the dialog lives on
        // in cases. Nothing may press Help after the pass ends.
        dialog.onHelp = [&shown](std::int32_t topic) { shown.push_back(topic); };
        // The dialog was hidden to set the handler and is shown again before the button is
        // checked, so the test does not rely on onHelp alone enabling it.
        dialog.show();
        // A click on a disabled button does nothing, so there is no point in going on if this
        // fails.
        ASSERT_TRUE(help->isEnabled());
        help->click();
        // Comparing the whole vector also shows that one click calls the handler exactly once.
        EXPECT_EQ(shown, std::vector<std::int32_t>{c.topic});
        EXPECT_TRUE(dialog.isVisible()) << "Help leaves the dialog open";
        dialog.hide();
    }
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
