// The Parts Bin Editor's window offscreen: OK writes the tabs, Cancel
// leaves the folder alone, refusals say why and keep the editor open, and
// the part browser's close asks only about real changes.
#include "schematic/dialogs/ui/parts_bin_editor_dialog.h"

#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace schematic {
namespace {

namespace fs = std::filesystem;

// Runs the real dialog over a folder with one tab. The tests press buttons by control id, then
// look at the controls, the recorded messages and the files on disk.
class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder =
            (fs::temp_directory_path() /
             ("korvalen-bin-window-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                .string();
        fs::remove_all(folder);
        fs::create_directories(folder);
        Write("Passive.@@@", kPassive);
        // The current tab is 0, the only one. The browser part's path is cut below dv, so it is
        // written to a tab as \opamp.sym\LM741.
        editor = std::make_unique<CPartsBinEditor>(
            PartsBinEditorModel(LoadPreferredPartsTabs(folder), 0,
                                MakeBrowserPart("2", "1", "LM741 op amp", "C:\\k\\dv\\opamp.sym\\LM741")),
            folder);
        // Takes the place of the name prompt, which would otherwise wait for a user. It records
        // the prompt and the name offered, joined by a bar, and returns typedName, so a test must
        // set that before it clicks.
        editor->SetTabNamePrompt([this](const std::string& prompt, const std::string& name) {
            prompts.push_back(prompt + "|" + name);
            return typedName;
        });
        editor->show();
    }
    // The window is destroyed while the folder still exists, and before the members its prompt
    // callback refers to.
    void TearDown() override
    {
        editor.reset();
        fs::remove_all(folder);
    }
    void Write(const std::string& file, const std::string& text) const
    {
        platform::writeWholeFileAtomic(folder + "/" + file, text.data(), text.size());
    }
    std::string Read(const std::string& file) const
    {
        const auto bytes = platform::readWholeFile(folder + "/" + file);
        return std::string(bytes.begin(), bytes.end());
    }
    // click() emits the button's signal before it returns, so the next line of a test already sees
    // the effect. The cast is unchecked: the id must belong to a push button, just as Combo needs
    // the id of a combo box.
    void Click(int id) const { static_cast<QPushButton*>(editor->Control(id))->click(); }
    QComboBox* Combo(int id) const { return static_cast<QComboBox*>(editor->Control(id)); }

    // R1 stands before C1 on purpose: the lists show parts by name, so a rewritten file can be
    // told from an untouched one by its order.
    static constexpr const char* kPassive = "R1\t\\symlib.sym\\R\n\"C1 ceramic\"\t\\symlib.sym\\C\n";
    std::string folder;
    platform::ScopedRecordingMessages messages;
    std::unique_ptr<CPartsBinEditor> editor;
    std::optional<std::string> typedName;
    std::vector<std::string> prompts;
};

TEST_F(EditorWindowTest, ShowsTheTabsThePartsAndTheBrowserPart)
{
    EXPECT_EQ(editor->windowTitle(), "Parts Bin Editor");
    ASSERT_EQ(Combo(CPartsBinEditor::kTabList)->count(), 1);
    // Sorted by name, C1 comes first and is the part chosen on opening, so the description field
    // below shows its text, ceramic.
    EXPECT_EQ(Combo(CPartsBinEditor::kPartList)->itemText(0), "C1");
    EXPECT_EQ(Combo(CPartsBinEditor::kPartList)->itemText(1), "R1");
    EXPECT_EQ(static_cast<QLineEdit*>(editor->Control(CPartsBinEditor::kPartDescription))->text(), "ceramic");
    EXPECT_EQ(static_cast<QLineEdit*>(editor->Control(CPartsBinEditor::kBrowserName))->text(), "LM741");
    EXPECT_EQ(static_cast<QLineEdit*>(editor->Control(CPartsBinEditor::kBrowserDescription))->text(), "op amp");
}

TEST_F(EditorWindowTest, OkWritesTheAddedTabAndTheEditedDescription)
{
    typedName = "Amplifiers";
    Click(CPartsBinEditor::kAddTab);
    // Nothing follows the bar because a new tab has no name to offer; renaming offers the present
    // one.
    EXPECT_EQ(prompts, (std::vector<std::string>{"For The New Tab:|"}));
    Click(CPartsBinEditor::kAddToTab);
    // The list holds one part because the new tab is current and received only LM741; the parts of
    // Passive are no longer shown.
    ASSERT_EQ(Combo(CPartsBinEditor::kPartList)->count(), 1);
    auto* description = static_cast<QLineEdit*>(editor->Control(CPartsBinEditor::kPartDescription));
    // One button both opens and closes the editing: the field is read-only until the first press,
    // and the second press locks it again.
    ASSERT_TRUE(description->isReadOnly());
    Click(CPartsBinEditor::kEditDescription);
    ASSERT_FALSE(description->isReadOnly());
    description->setText("general op amp");
    Click(CPartsBinEditor::kEditDescription);
    EXPECT_TRUE(description->isReadOnly());
    Click(CPartsBinEditor::IDOK);
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(editor->ChosenTab(), "Amplifiers");
    EXPECT_EQ(Read("Amplifiers.@@@"), "\"LM741 general op amp\"\t\\opamp.sym\\LM741\n");
    // A tab nobody changed is not written again, so the file keeps its exact bytes with R1 still
    // ahead of C1.
    EXPECT_EQ(Read("Passive.@@@"), kPassive);
}

TEST_F(EditorWindowTest, CancelLeavesTheFolderAsItWas)
{
    messages.answer(platform::id::Yes);
    Click(CPartsBinEditor::kDeleteTab);
    // The tab is gone from the window only. The model holds the deletion until OK, so Cancel has
    // nothing to undo on disk.
    EXPECT_EQ(Combo(CPartsBinEditor::kTabList)->count(), 0);
    Click(CPartsBinEditor::IDCANCEL);
    EXPECT_EQ(editor->result(), QDialog::Rejected);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(Read("Passive.@@@"), kPassive);
    // A backup would show that the file had been touched, even if its text had been put back
    // afterwards.
    EXPECT_FALSE(fs::exists(folder + "/Passive.bak"));
}

TEST_F(EditorWindowTest, RefusedNamesAreExplainedAndTheEditorStaysOpen)
{
    typedName = "pass/ive";
    Click(CPartsBinEditor::kRenameTab);
    // The prompt names the tab being renamed and offers its current name as the text to edit.
    EXPECT_EQ(prompts, (std::vector<std::string>{"For \"Passive\" Tab:|Passive"}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Parts Bin Editor");
    // Only the refused name is looked for, so the wording of the explanation may change without
    // breaking this test.
    EXPECT_NE(messages.shown[0].text.find("pass/ive"), std::string::npos);
    EXPECT_EQ(messages.beeps, (std::vector<std::uint32_t>{platform::mb::IconError}));
    EXPECT_EQ(Combo(CPartsBinEditor::kTabList)->itemText(0), "Passive");
    EXPECT_TRUE(editor->isVisible());
    // Nothing changed: OK ends the editor as Cancel and writes nothing.
    Click(CPartsBinEditor::IDOK);
    // The result is Rejected although OK was pressed, so a caller can't take it as proof that
    // Cancel was used.
    EXPECT_EQ(editor->result(), QDialog::Rejected);
    EXPECT_FALSE(fs::exists(folder + "/Passive.bak"));
}

TEST_F(EditorWindowTest, ClosingFromTheBrowserAsksOnlyAboutChanges)
{
    // An unchanged editor closes as if cancelled, with no question.
    editor->CloseFromBrowser();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(editor->result(), QDialog::Rejected);

    // The same editor is shown again, so the second half starts from the model as the first close
    // left it.
    editor->show();
    Click(CPartsBinEditor::kAddToTab);
    messages.answer(platform::id::Yes);
    editor->CloseFromBrowser();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "You have made changes to the part bin.\r\nDo you want to save them before closing?");
    // Yes leads to the same end as OK: the dialog is accepted and the tab is written before
    // CloseFromBrowser returns.
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_NE(Read("Passive.@@@").find("\"LM741 op amp\"\t\\opamp.sym\\LM741\n"), std::string::npos);
}

} // namespace
} // namespace schematic

// Widgets can only be made while a QApplication exists, so a core or GUI application type would
// not do here.
KORVALEN_TEST_APPLICATION(QApplication);
