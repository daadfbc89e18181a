/*
 * Follows a script from the first line of its file to its run: the line is parsed into a hot
 * character or key and a prompt, the menus are built from temporary folders, and the resulting ids
 * and keys are used to find and run scripts in a document. Building a menu is what fills the
 * prompts and key maps, so tests that look up a script write the files first, then build, then
 * ask. Warnings are recorded by the fixture, which lets the tests count them and compare their
 * texts.
 */
#include "viewer/shell/script_menus.h"
#include "viewer/shell/tool_bar_commands.h"

#include "folder_tree.h"
#include "platform/message_service.h"
#include "testsupport/temporary_hive.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/viewer_program.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace viewershell {
namespace {

using shell_test::FolderTree;

TEST(ScriptHeader, FirstLineGivesHotCharacterKeyAndPrompt)
{
    struct Case {
        const char* line;
        char hotChar;       // 0: none
        const char* hotKey; // nullptr: none
        const char* prompt;
    };
    // The line needs a leading ; or *, with blanks allowed before it. The key mark must follow at
    // once: in "; &q Quick" the blank makes "&q" plain prompt text, and in ";& blank" no character
    // follows the &, so it stays in the prompt too. An unclosed brace gives neither a key nor a
    // prompt.
    const Case cases[] = {
        {";&q Quick plot\\nPlots the result", 'q', nullptr, "Quick plot\\nPlots the result"},
        {"*{Shift F3} Refresh", 0, "Shift F3", "Refresh"},
        {"; &q Quick", 0, nullptr, "&q Quick"},
        {"  *&Z", 'Z', nullptr, ""},
        {"*{F5 Refresh", 0, nullptr, ""},
        {"print v(1)", 0, nullptr, ""},
        {";& blank", 0, nullptr, "& blank"},
        {";just a prompt", 0, nullptr, "just a prompt"},
    };
    for (const Case& c : cases) {
        ScriptHeader h = ParseScriptFirstLine(c.line);
        EXPECT_EQ(h.hotChar.value_or(0), c.hotChar) << c.line;
        EXPECT_EQ(h.hotKey.has_value(), c.hotKey != nullptr) << c.line;
        // Both sides are checked first, because an empty optional must not be dereferenced and a
        // null text must not be compared.
        if (c.hotKey && h.hotKey) {
            EXPECT_EQ(*h.hotKey, c.hotKey) << c.line;
        }
        EXPECT_EQ(h.prompt, c.prompt) << c.line;
    }
}

TEST(ScriptHeader, KeyNamesMatchLongestFunctionKeysFirst)
{
    struct Case {
        const char* text;
        int vkey; // 0: not a key
        const char* shown;
    };
    // F10 must give 121, which is 112 for F1 plus 9, and not F1 with a 0 left over. Text after a
    // complete name is ignored, so "F12x" is F12. Shift is accepted in either case and with
    // several blanks after it, but is no key by itself.
    const Case cases[] = {
        {"F10", 121, "F10"},  {"shift f3", 114, "Shift + F3"},
        {"PgDn", 34, "PgDn"}, {"Shift  Up", 38, "Shift + Up"},
        {"F12x", 123, "F12"}, {"Home", 0, ""},
        {"Shift", 0, ""},
    };
    for (const Case& c : cases) {
        std::optional<HotKeyName> key = ParseHotKeyName(c.text);
        EXPECT_EQ(key ? key->vkey : 0, c.vkey) << c.text;
        if (key) {
            EXPECT_EQ(key->Text(), c.shown) << c.text;
        }
    }
}

TEST(ScriptHeader, PromptSplitsAtTheFirstEscapedLineFeed)
{
    // The doubled backslash is a backslash and an n in the script text, not a line feed. Just the
    // first such pair becomes a real line feed, and a pair with no text before it is left alone.
    EXPECT_EQ(PromptWithToolTip("Quick plot\\nPlots\\nmore"), "Quick plot\nPlots\\nmore");
    EXPECT_EQ(PromptWithToolTip("\\nleading"), "\\nleading");
    // The split texts work on the real line feed that the conversion above puts in: status text
    // before it, tool tip after it.
    EXPECT_EQ(PromptStatusText("status\ntip"), "status");
    EXPECT_EQ(PromptToolTip("status\ntip"), "tip");
    EXPECT_EQ(PromptToolTip("no break"), "");
}

class ScriptMenusTest : public ::testing::Test {
protected:
    // Writes a script below the scripts folder and returns its full path, the form in which the
    // key lookups give it back. It has to be called before BuildScripts, which reads the folder.
    std::string Script(const std::string& relative, const std::string& firstLine)
    {
        tree.file("scripts/" + relative, firstLine + "\r\nprint 1\r\n");
        return tree.path("scripts/" + relative);
    }
    MenuItems BuildScripts()
    {
        // Four fixed entries stand ahead of the script folders, so the first folder is at index 4
        // in these tests.
        MenuItems calculator(4, MenuEntry{MenuEntry::Kind::Command, "fixed", 1, {}});
        menus.BuildScriptsMenu(calculator);
        return calculator;
    }

    // Members are constructed in this order, and menus takes its root from tree, so tree has to
    // stay first.
    FolderTree tree;
    ScriptMenus menus{tree.root()};
    platform::ScopedRecordingMessages messages;
};

TEST_F(ScriptMenusTest, HotCharacterPromptAndToolTipOfAScript)
{
    Script("Plots/quick.scp", ";&q Quick plot\\nPlots the result");
    Script("Plots/plain.scp", "print 2");
    // A script directly in the scripts folder appears neither in the menu nor among the hot
    // characters, which is why 't' finds nothing below.
    Script("top.scp", ";&t top files are left out");
    MenuItems calculator = BuildScripts();
    ASSERT_EQ(calculator.size(), 5u);
    const MenuEntry& folder = calculator[4];
    EXPECT_EQ(folder.text, "Plots") << "the scripts folder's own sub-folders are not reported";
    ASSERT_EQ(folder.children.size(), 2u);
    // A script without a key keeps the tab with nothing before it. It sorts ahead of "&q\tquick"
    // because a tab (9) is lower than & (38).
    EXPECT_EQ(folder.children[0].text, "\tplain");
    EXPECT_EQ(folder.children[1].text, "&q\tquick");
    unsigned quick = folder.children[1].id;
    EXPECT_EQ(menus.StatusText(quick), "Quick plot");
    EXPECT_EQ(PromptToolTip(menus.Prompt(quick)), "Plots the result");
    // A first line that gives no prompt is replaced by a text made from the script's full path.
    EXPECT_EQ(menus.Prompt(folder.children[0].id), "Run script '" + tree.path("scripts/Plots/plain.scp") + "'");
    EXPECT_EQ(menus.HotCharScript('q', false), tree.path("scripts/Plots/quick.scp"));
    EXPECT_FALSE(menus.HotCharScript('q', true)) << "auto-repeat runs nothing";
    EXPECT_FALSE(menus.HotCharScript('Q', false)) << "characters match exactly";
    EXPECT_FALSE(menus.HotCharScript('t', false));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ScriptMenusTest, HotKeysAcceptedRefusedAndReported)
{
    struct Case {
        const char* line;
        const char* keyText; // before the tab
        const char* message; // start of the warning, "" for none
    };
    // A refused or unknown key costs the script its key text but not its menu item. A single
    // letter in braces is taken as a hot character, so "{x}" shows as "&x". In the warning for a
    // bad name the Shift part appears in capitals, whatever the script wrote.
    const Case cases[] = {
        {"*{Shift F3} Refresh", "Shift + F3", ""},
        {";{F10}", "", "F10 cannot be used as a hot key, because it is reserved\n"},
        {";{F1}", "", "F1 cannot be used as a hot key, because it is reserved\n"},
        {";{Shift F1}", "", "Shift + F1 cannot be used as a hot key, because it is reserved\n"},
        {";{Shift F2}", "Shift + F2", ""},
        {";{PgUp}", "PgUp", ""},
        {";{Home}", "", "Invalid key sequence 'Home' for\n"},
        {";{shift Home}", "", "Invalid key sequence 'SHIFT Home' for\n"},
        {";{x}", "&x", ""},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder and menus, so a key taken in one case cannot count as a
        // duplicate in the next.
        FolderTree fresh;
        ScriptMenus own(fresh.root());
        fresh.file("scripts/k/s.scp", std::string(c.line) + "\n");
        messages.clear();
        MenuItems calculator(4);
        own.BuildScriptsMenu(calculator);
        ASSERT_EQ(calculator.size(), 5u) << c.line;
        EXPECT_EQ(calculator[4].children.at(0).text, std::string(c.keyText) + "\ts") << c.line;
        if (*c.message) {
            ASSERT_EQ(messages.shown.size(), 1u) << c.line;
            // Searching backwards from position 0 can match just at the start, so this tests for a
            // prefix; the rest of the message is left open.
            EXPECT_EQ(messages.shown[0].text.rfind(c.message, 0), 0u) << messages.shown[0].text;
        } else {
            EXPECT_TRUE(messages.shown.empty()) << c.line;
        }
    }
}

TEST_F(ScriptMenusTest, ShiftedAndPlainKeysAreSeparateMaps)
{
    std::string shifted = Script("k/a.scp", ";{Shift F5}");
    std::string plain = Script("k/b.scp", ";{PgDn}");
    BuildScripts();
    // 116 is F5 (112 + 4) and 34 is PgDn. The first flag selects the shifted or the plain map;
    // with the second flag set, even a mapped key finds nothing.
    EXPECT_EQ(menus.HotKeyScript(116, true, false), shifted);
    EXPECT_FALSE(menus.HotKeyScript(116, false, false));
    EXPECT_EQ(menus.HotKeyScript(34, false, false), plain);
    EXPECT_FALSE(menus.HotKeyScript(34, false, true));
}

TEST_F(ScriptMenusTest, DuplicateHotCharacterWarnsOnceAndDuplicateKeyEveryTime)
{
    // Three scripts compete for one character and three for one key. The first, a, wins the
    // character; b and c then raise one warning between them for the character, but one each for
    // the key.
    for (const char* name : {"a", "b", "c"}) {
        Script(std::string("q/") + name + ".scp", ";&q");
        Script(std::string("k/") + name + ".scp", ";{Up}");
    }
    MenuItems calculator = BuildScripts();
    int charWarnings = 0;
    int keyWarnings = 0;
    for (const auto& m : messages.shown) {
        // The two captions differ just in the colon, which is what tells the two kinds of warning
        // apart here.
        charWarnings += m.caption == "Plotvane: Script Loading Error";
        keyWarnings += m.caption == "Plotvane Script Loading Error";
    }
    EXPECT_EQ(charWarnings, 1);
    EXPECT_EQ(keyWarnings, 2);
    EXPECT_EQ(menus.HotCharScript('q', false), tree.path("scripts/q/a.scp"));
    // Items sort by their whole text, key text included.
    std::vector<std::string> texts;
    // Folder k sorts before q, so q is at index 5. Its scripts b and c lost the character and have
    // no key text, which puts them before a.
    for (const MenuEntry& e : calculator[5].children)
        texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"\tb", "\tc", "&q\ta"}));
}

TEST_F(ScriptMenusTest, EmptyScriptsFolderEndsWithTheEmptyItem)
{
    // No script has been written at this point, so a single placeholder item takes the place of
    // the folders.
    MenuItems calculator = BuildScripts();
    ASSERT_EQ(calculator.size(), 5u);
    EXPECT_EQ(calculator[4].text, "Empty");
    EXPECT_EQ(calculator[4].id, kScriptEmptyId);
    EXPECT_EQ(menus.StatusText(kScriptEmptyId), "The script folder is empty or missing.");
    EXPECT_FALSE(menus.StatusText(57600));
}

TEST_F(ScriptMenusTest, BitmapBesideAScriptAndHelpCompanionsMakeButtons)
{
    Script("tools/tool.scp", ";tool prompt");
    // A bitmap with the same base name is what gives a script or help page a button; Guide has
    // none and gets no button.
    tree.file("scripts/tools/tool.bmp");
    tree.file("help/Read Me.htm");
    // The first line of a text file beside a help page becomes its prompt, with the escaped line
    // feed converted. The second line is ignored, and the extension may be in capitals.
    tree.file("help/Read Me.TXT", "Read the notes\\nNotes\r\nsecond line\r\n");
    tree.file("help/Read Me.bmp");
    tree.file("help/Guide.htm");
    BuildScripts();
    MenuItems help{{MenuEntry::Kind::Command, "Context Help", 2, {}}, {MenuEntry::Kind::Separator, "", 0, {}}};
    menus.BuildHelpMenu(help);
    // Two entries were there before; two pages in name order, a separator and the About item
    // follow, which makes six.
    ASSERT_EQ(help.size(), 6u);
    EXPECT_EQ(help[2].text, "Guide");
    EXPECT_EQ(help[3].text, "Read Me");
    EXPECT_EQ(help[4].kind, MenuEntry::Kind::Separator);
    EXPECT_EQ(help[5].text, "About Plotvane");
    EXPECT_EQ(help[5].id, kAboutCommandId);
    EXPECT_EQ(menus.Prompt(help[3].id), "Read the notes\nNotes");
    EXPECT_EQ(menus.Prompt(help[2].id), "");
    EXPECT_EQ(menus.ScriptImageCount(), 1);
    EXPECT_EQ(menus.HelpImageCount(), 1);

    FileButtonList buttons = menus.CollectFileButtons(tree.root());
    // Paths are relative to the root passed in, and script buttons come before help buttons, so
    // scriptButtons also marks where the help part begins.
    EXPECT_EQ(buttons.paths, (std::vector<std::string>{"scripts/tools/tool.bmp", "help/Read Me.bmp"}));
    EXPECT_EQ(buttons.prompts, (std::vector<std::string>{"tool prompt", "Read the notes\nNotes"}));
    EXPECT_EQ(buttons.scriptButtons, 1);
    EXPECT_EQ(menus.GetHelpPath(help[3].id), tree.path("help/Read Me.htm"));

    std::vector<CustomizeCategory> categories = CustomizeCategories(buttons);
    ASSERT_EQ(categories.size(), 9u);
    EXPECT_EQ(categories[8].name, "Scripts");
    ASSERT_EQ(categories[8].records.size(), 1u);
    // The last field counts through the file bitmaps: the one script picture is 0, so the first
    // help picture is 1.
    EXPECT_EQ(categories[8].records[0], (ButtonRecord{buttons.ids[0], tbs::Push, -1, 0}));
    EXPECT_EQ(categories[7].name, "Help");
    EXPECT_EQ(categories[7].records.back(), (ButtonRecord{help[3].id, tbs::Push, -1, 1}))
        << "help images are counted on from the script images";
}

TEST_F(ScriptMenusTest, HelpEmptyItemsExplainThemselves)
{
    EXPECT_FALSE(HelpCommandTarget(menus, kHelpEmptyId));
    EXPECT_FALSE(HelpCommandTarget(menus, kHelpEmptyCategoryId));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].caption, "Error");
}

class RunScriptTest : public ScriptMenusTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive.made());
        program = std::make_unique<graphdoc::ViewerProgram>(&shell);
        // The document is built on the program, and the program on the recording shell, so they
        // are made in that order and released in reverse.
        doc = std::make_unique<graphdoc::CTrovaDoc>(*program);
        ASSERT_TRUE(doc->OnNewDocument());
        doc->Bridge()->Activate(true);
    }
    void TearDown() override
    {
        doc.reset();
        program.reset();
    }

    testsupport::TemporaryHive hive;
    graphdoc::RecordingViewerShell shell;
    std::unique_ptr<graphdoc::ViewerProgram> program;
    std::unique_ptr<graphdoc::CTrovaDoc> doc;
};

TEST_F(RunScriptTest, ChosenScriptRunsThroughTheDocumentsInterpreter)
{
    // The first line is just the header; printing 6*7 leaves 42 in the output, a number the script
    // text itself does not contain.
    tree.file("scripts/m/calc.scp", ";calc\r\nprint 6*7\r\n");
    MenuItems calculator = BuildScripts();
    unsigned id = calculator[4].children.at(0).id;
    ASSERT_TRUE(RunScriptCommand(menus, id, doc.get()));
    EXPECT_NE(shell.output.find("42"), std::string::npos)
        << "what the script printed shows in the Output window: " << shell.output;

    EXPECT_FALSE(RunScriptCommand(menus, kScriptEmptyId, doc.get()));
    EXPECT_FALSE(RunScriptCommand(menus, id, nullptr));
    // The id still leads to the path after the file is gone, because the text is read when the
    // script runs and not when the menu is built.
    std::filesystem::remove(tree.path("scripts/m/calc.scp"));
    // Earlier messages are dropped so that the count below covers the failed read alone.
    messages.clear();
    EXPECT_FALSE(RunScriptCommand(menus, id, doc.get()));
    EXPECT_EQ(messages.shown.size(), 1u) << "an unreadable script is reported";
}

TEST_F(RunScriptTest, HotKeysRunTheirScriptsForTheActiveDocument)
{
    // The two scripts print 7 and 9, so the output shows which of them ran.
    tree.file("scripts/m/seven.scp", ";&7\r\nprint 3+4\r\n");
    tree.file("scripts/m/nine.scp", ";{Shift PgUp}\r\nprint 4+5\r\n");
    BuildScripts();
    EXPECT_FALSE(OnScriptHotKey(menus, '7', false, nullptr)) << "no active document";
    EXPECT_FALSE(OnScriptHotKey(menus, '7', true, doc.get())) << "auto-repeat";
    EXPECT_TRUE(OnScriptHotKey(menus, '7', false, doc.get()));
    EXPECT_NE(shell.output.find("7"), std::string::npos);
    EXPECT_FALSE(OnScriptHotVKey(menus, 33, false, false, doc.get())) << "shifted key pressed without Shift";
    EXPECT_TRUE(OnScriptHotVKey(menus, 33, true, false, doc.get()));
    EXPECT_NE(shell.output.find("9"), std::string::npos);
}

} // namespace
} // namespace viewershell
