// The Parts Bin Editor's rules over a tab folder: what each button changes,
// its questions and refusals, and what OK leaves in the folder.
#include "schematic/dialogs/parts_bin_editor.h"

#include "platform/byte_stream.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace schematic {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder of tab files and a recorder for the messages the editor shows.
// The two files load sorted by name, so Passive is tab 0 and Transistors is tab 1, and the tests
// rely on those indexes.
class BinFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The running test's name is part of the path, so two tests of this fixture don't share a
        // folder.
        folder =
            (fs::temp_directory_path() /
             ("korvalen-bin-editor-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                .string();
        // An earlier run that ended before TearDown may have left files here, and a leftover tab
        // or backup would change what the tests count.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The third line has no path field, so it is no part; it is there to show that a line the
        // reader refuses is kept. The file thus has three lines but two parts.
        Write("Transistors.@@@", "\"2N2222 NPN transistor\"\t\\symlib.sym\\Q\nBC557\t\\symlib.sym\\QP\nBROKEN\n");
        Write("Passive.@@@", "R1\t\\symlib.sym\\R\nC1\t\\symlib.sym\\C\n");
    }
    void TearDown() override { fs::remove_all(folder); }
    void Write(const std::string& file, const std::string& text) const
    {
        platform::writeWholeFileAtomic(folder + "/" + file, text.data(), text.size());
    }
    std::string Read(const std::string& file) const
    {
        const auto bytes = platform::readWholeFile(folder + "/" + file);
        return std::string(bytes.begin(), bytes.end());
    }
    std::vector<std::string> TabNames() const
    {
        std::vector<std::string> names;
        for (const auto& tab : LoadPreferredPartsTabs(folder))
            names.push_back(tab.name);
        return names;
    }
    // Loads the folder afresh into a new model, with Transistors as the current tab unless told
    // otherwise. The browser part is chosen to clash with that tab's first part: its name differs
    // from 2N2222 only in case, and its path cut below DV is the same \symlib.sym\Q.
    PartsBinEditorModel Editor(int currentTab = 1) const
    {
        return PartsBinEditorModel(LoadPreferredPartsTabs(folder), currentTab,
                                   MakeBrowserPart("1", "0", "2n2222 Other text", "C:\\k\\DV\\symlib.sym\\Q"));
    }
    std::string folder;
    // Answers must be queued here before the call that asks, because the question is put and
    // answered inside that call.
    platform::ScopedRecordingMessages messages;
};

TEST(PartsBinBrowserPart, SplitsTheTextAndCutsThePathBelowDv)
{
    // The name ends at the first blank and the run of blanks and tabs after it is dropped. The
    // path loses everything up to and including the dv folder but keeps the backslash that
    // follows; the folder is matched in either case, as the fixture's path spells it DV.
    const BrowserPart part = MakeBrowserPart("3", "2", "LM741 \t general op amp", "C:\\k\\dv\\opamp.sym\\LM741");
    EXPECT_EQ(part.name, "LM741");
    EXPECT_EQ(part.description, "general op amp");
    EXPECT_EQ(part.path, "\\opamp.sym\\LM741");
    // With no dv folder in the path there is nothing to cut, so the full path with its drive
    // stays.
    const BrowserPart other = MakeBrowserPart("3", "2", "Q1", "D:\\lib\\q.sym\\Q");
    EXPECT_EQ(other.name, "Q1");
    EXPECT_EQ(other.description, "");
    EXPECT_EQ(other.path, "D:\\lib\\q.sym\\Q");
}

TEST_F(BinFolder, ListsTabsAndPartsByNameAndKeepsUnreadLines)
{
    PartsBinEditorModel editor = Editor();
    // TabList holds indexes into Tabs(), not names, and its order is the order to show them in.
    ASSERT_EQ(editor.TabList(), (std::vector<int>{0, 1}));
    EXPECT_EQ(editor.CurrentTab(), 1);
    const EditedTab& transistors = editor.Tabs()[1];
    ASSERT_EQ(editor.PartList().size(), 2u);
    // PartList likewise holds indexes into the tab's entries, sorted by part name, so an entry
    // must be looked up through it and not by its position in the list.
    EXPECT_EQ(transistors.entries[static_cast<std::size_t>(editor.PartList()[0])].name, "2N2222");
    EXPECT_EQ(editor.ChosenDescription(), "NPN transistor");
    ASSERT_TRUE(editor.SetChosenDescription("NPN switch"));
    EXPECT_TRUE(editor.Tabs()[1].modified);
    EXPECT_EQ(editor.ApplyOk(folder).chosenTab, "Transistors");
    // The unread line survives the rewrite; the edited description is written.
    const std::string written = Read("Transistors.@@@");
    // The checks search for single lines instead of comparing the whole file, so they don't fix
    // where the unread line ends up.
    EXPECT_NE(written.find("BROKEN\n"), std::string::npos);
    EXPECT_NE(written.find("\"2N2222 NPN switch\"\t\\symlib.sym\\Q\n"), std::string::npos);
    EXPECT_NE(written.find("BC557\t\\symlib.sym\\QP\n"), std::string::npos);
    // The backup holds the file exactly as SetUp wrote it, before the edit.
    EXPECT_EQ(Read("Transistors.bak"), "\"2N2222 NPN transistor\"\t\\symlib.sym\\Q\nBC557\t\\symlib.sym\\QP\nBROKEN\n");
}

TEST_F(BinFolder, OkWritesAddedAndRenamedTabsAndRemovesDeletedOnes)
{
    PartsBinEditorModel editor = Editor(0);
    ASSERT_TRUE(editor.RenameTab("  Resistors and caps  "));
    // The new tab becomes the current one, which is why the browser part added next ends up in New
    // and not in the renamed tab.
    ASSERT_TRUE(editor.AddTab("New"));
    ASSERT_TRUE(editor.AddBrowserPart());
    // The argument is an index into Tabs(), where Transistors is still 1 after a tab was added.
    // Its place in the sorted list would now be 2, after New and Resistors and caps.
    editor.ChooseTab(1);
    messages.answer(platform::id::Yes);
    ASSERT_TRUE(editor.DeleteTab());
    // The delete question is the only message so far: adding and renaming with good names ask
    // nothing.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Are you sure you want to delete the \"Transistors\" Tab?");
    EXPECT_EQ(messages.shown[0].caption, "Delete Tab");
    const PartsBinEditorResult result = editor.ApplyOk(folder);
    EXPECT_TRUE(result.accepted);
    EXPECT_TRUE(result.errors.empty());
    // The old name Passive must be gone too, or a renamed tab would show up twice at the next
    // load.
    EXPECT_EQ(TabNames(), (std::vector<std::string>{"New", "Resistors and caps"}));
    EXPECT_EQ(Read("New.@@@"), "\"2n2222 Other text\"\t\\symlib.sym\\Q\n");
    // The parts come out sorted by name, C1 before R1, although the file had them the other way
    // round.
    EXPECT_EQ(Read("Resistors and caps.@@@"), "C1\t\\symlib.sym\\C\nR1\t\\symlib.sym\\R\n");
    // Both the deleted tab and the old name of the renamed one leave a backup; the loader doesn't
    // take .bak files for tabs.
    EXPECT_TRUE(fs::exists(folder + "/Transistors.bak"));
    EXPECT_TRUE(fs::exists(folder + "/Passive.bak"));
}

TEST_F(BinFolder, RefusalsBeepAndSayWhy)
{
    PartsBinEditorModel editor = Editor();
    // Tab names are compared without regard to case, so passive clashes with the existing Passive.
    EXPECT_FALSE(editor.AddTab("passive"));
    EXPECT_FALSE(editor.RenameTab("../escape"));
    EXPECT_FALSE(editor.AddTab("   "));
    // Three refusals give only two messages and two beeps: a name of nothing but blanks is turned
    // down without a word.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "There is already a tab named \"passive\".");
    EXPECT_EQ(messages.shown[0].caption, "Parts Bin Editor");
    EXPECT_EQ(messages.beeps, (std::vector<std::uint32_t>{platform::mb::IconError, platform::mb::IconError}));
    // The browser part is already in the tab in another case: chosen, beep.
    messages.clear();
    // Moves the choice to BC557 first; otherwise the check that the refused add chooses 2N2222
    // would pass without any move.
    editor.ChoosePart(editor.PartList()[1]);
    EXPECT_FALSE(editor.AddBrowserPart());
    EXPECT_EQ(editor.ChosenDescription(), "NPN transistor");
    EXPECT_EQ(messages.beeps, (std::vector<std::uint32_t>{platform::mb::IconError}));
    // Refused actions and a moved choice must not count as changes, or closing would ask about
    // saving for nothing.
    EXPECT_FALSE(editor.HasChanges());
}

TEST_F(BinFolder, DeletingPartsAsksAndMovesTheChoiceOn)
{
    PartsBinEditorModel editor = Editor();
    editor.ChoosePart(editor.PartList()[1]); // BC557, the last one
    messages.answer(platform::id::No);
    EXPECT_FALSE(editor.DeletePart());
    EXPECT_EQ(messages.shown.back().text, "Are you sure you want to delete the part \"BC557\"");
    // Deleting the last part in the list moves the choice back to the one before it, here from
    // BC557 to 2N2222.
    messages.answer(platform::id::Yes);
    ASSERT_TRUE(editor.DeletePart());
    EXPECT_EQ(editor.ChosenDescription(), "NPN transistor");
    messages.answer(platform::id::Yes);
    ASSERT_TRUE(editor.DeletePart());
    // An emptied tab has no current part, which is given as -1; callers must not use it as an
    // index.
    EXPECT_EQ(editor.CurrentPart(), -1);
    messages.clear();
    // With no part chosen there is nothing to ask about, so the refusal is a beep alone.
    EXPECT_FALSE(editor.DeletePart());
    EXPECT_EQ(messages.beeps, (std::vector<std::uint32_t>{platform::mb::IconError}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BinFolder, DeletingEveryTabLeavesNothingToShow)
{
    PartsBinEditorModel editor = Editor();
    // One answer for each of the two deletions below. After the first one the remaining tab
    // becomes current by itself, so no ChooseTab is needed in between.
    messages.answer(platform::id::Yes);
    messages.answer(platform::id::Yes);
    ASSERT_TRUE(editor.DeleteTab());
    ASSERT_TRUE(editor.DeleteTab());
    EXPECT_TRUE(editor.TabList().empty());
    const PartsBinEditorResult result = editor.ApplyOk(folder);
    EXPECT_TRUE(result.accepted);
    // With no tab left there is no name to return, yet the result is still accepted, because the
    // deletions were changes.
    EXPECT_EQ(result.chosenTab, "");
    EXPECT_TRUE(TabNames().empty());
}

TEST_F(BinFolder, ClosingAsksOnlyWhenSomethingChanged)
{
    PartsBinEditorModel editor = Editor();
    editor.ChooseTab(0);
    editor.ChoosePart(editor.PartList()[1]);
    // False without a question means there is nothing to save. ApplyOk agrees and reports the
    // result as not accepted.
    EXPECT_FALSE(editor.ConfirmSaveOnClose());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(editor.ApplyOk(folder).accepted);
    ASSERT_TRUE(editor.RenameTab("Renamed"));
    messages.answer(platform::id::Yes);
    EXPECT_TRUE(editor.ConfirmSaveOnClose());
    ASSERT_EQ(messages.shown.size(), 1u);
    // This caption differs from the Parts Bin Editor of the refusals, so the two texts can't share
    // one constant.
    EXPECT_EQ(messages.shown[0].caption, "Part Bin Editor");
    EXPECT_EQ(messages.beeps, (std::vector<std::uint32_t>{platform::mb::IconInformation}));
}

TEST(PartsBinEditorPlace, GoesBelowOrAboveTheBrowserInsideTheScreen)
{
    // The editor is 200 by 200 on a screen of 1000 by 600, and rectangles are left, top, right,
    // bottom. It is centred on the browser: (100 + 500) / 2 - 100 = 200. It goes to the side with
    // more room: in the third case 100 below against 50 above, so below, where 500 + 200 passes
    // 600 and the top is pulled back to 400. In the last case the centred left edge would be -250
    // and is raised to 0.
    struct Case {
        platform::Rect32 browser;
        platform::Point32 expected;
    } cases[] = {
        {{100, 100, 500, 300}, {200, 300}}, // room below
        {{100, 500, 500, 700}, {200, 300}}, // more room above: just above
        {{100, 50, 500, 500}, {200, 400}},  // below does not fit: against the bottom
        {{100, 150, 500, 800}, {200, 0}},   // above does not fit: against the top
        {{-300, 100, 0, 200}, {0, 200}},    // kept on the screen sideways
    };
    for (const Case& c : cases)
        EXPECT_EQ(PositionNear(c.browser, 200, 200, 1000, 600), c.expected) << c.browser.left << "," << c.browser.top;
}

} // namespace
} // namespace schematic
