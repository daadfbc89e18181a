// The menu bar's table: every command the drawing window and the drawing
// answer is in it once, the run-time popups sit where the frame looks for
// them, the run-time entries are made as the menus show them, and every
// help anchor a menu or an item can ask for is in the editor's help file.
#include "schematic/shell/editor_menus.h"

#include "schematic/dialogs/ui/symbol_choice_dialogs.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/shell/child_frame_rules.h"
#include "schematic/shell/ui/child_frame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace schematic {
namespace {

using Kind = MenuRowKind;

// Commands that belong to context menus, tool-bar buttons or keys only.
const std::set<int> kNotInMenuBar = {32768, 32772, 32801, 32890, 32904, 32905, 32952, 32953, 32954, 32955, 32956, 32957,
                                     32958, 32991, 32992, 32999, 33000, 33093, 33101, 33108, 33118, 33120, 33149, 33153,
                                     33154, 33155, 33156, 33158, 33160, 33181, 33192, 33193, 33195, 33196, 57642};

// The drawing's own commands without an update rule of their own.
const std::set<int> kDrawingCommands = {57603, 57604, 57611, 32779, 33026, 33075, 33082,
                                        33083, 33084, 33085, 33086, 33107, 33121};

// The analyses and the two extra probe commands are handled by the window but need no menu row.
// AnalysisOfCommand gives -1 for an id that is no analysis, so 0 is already a match and the test
// has to be >= 0.
bool WindowToolBarOnly(int id)
{
    return AnalysisOfCommand(id) >= 0 || id == ID_PROBE_VOLTAGE_CURRENT || id == ID_PROBE_POWER;
}

TEST(EditorMenus, EveryCommandOfTheWindowAndTheDrawingIsInTheMenuBarOnce)
{
    // Only Command rows are counted, so whatever id a separator or a popup row carries cannot show
    // up as a duplicate.
    std::map<int, int> counts;
    for (const MenuRow& row : EditorMenuRows())
        if (row.kind == Kind::Command)
            ++counts[row.id];
    for (const auto& [id, count] : counts)
        EXPECT_EQ(count, 1) << id;

    // The sweep below asks this drawing for check states, so a drawing that cannot be set up as a
    // new document ends the test here.
    CDravApp app;
    CDravDrawing drawing(app, nullptr);
    ASSERT_TRUE(drawing.OnNewDocument());
    // Both ranges leave out their upper end: ids 32768 to 33299 and 57600 to 57699 are tried. A
    // command numbered outside them is not covered until a range is widened.
    for (const auto& [first, last] : {std::pair{32768, 33300}, std::pair{57600, 57700}}) {
        for (int id = first; id < last; ++id) {
            // Four sources tell that an id is handled, and CommandChecked says -1 for an id it has
            // no state for. A new drawing command that none of the first three reports must be
            // added to kDrawingCommands, or a missing menu row for it goes unnoticed.
            const bool handled = CChildFrame::HandlesCommand(id) || CDravDrawing::HandlesArtCommand(id) ||
                                 drawing.CommandChecked(id) != -1 || kDrawingCommands.count(id) > 0;
            // The check runs one way: a handled command without a row fails, while a row whose
            // command nobody handles passes.
            if (handled && !kNotInMenuBar.count(id) && !WindowToolBarOnly(id)) {
                EXPECT_NE(FindMenuCommand(id), nullptr) << id;
            }
        }
    }
}

TEST(EditorMenus, TheMenusComeInOrderWithTheRunTimePopupsWhereTheFrameLooks)
{
    std::vector<std::string> captions;
    int depth = 0;
    for (const MenuRow& row : EditorMenuRows()) {
        if (row.kind == Kind::Menu) {
            EXPECT_EQ(depth, 0) << row.text;
            captions.emplace_back(row.text);
        }
        // The depth goes up at a Popup row and down at its EndPopup. A menu may start only at
        // depth 0, so a popup left open, or an EndPopup too many, fails at the next Menu row; the
        // check after the loop does the same for the last menu.
        depth += row.kind == Kind::Popup ? 1 : row.kind == Kind::EndPopup ? -1 : 0;
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(captions, (std::vector<std::string>{"&File", "&Edit", "&Parts", "&Options", "&Actions", "&Drawing",
                                                  "&Subdrawings", "&Window", "&Help"}));
    // Indexes count from 0: under "&Options" the configurations are at 0 and the pages at 1.
    // Moving a run-time popup within its menu changes its index, and this table has to follow.
    const struct {
        const char* caption;
        RunTimeMenu menu;
        int index;
    } kPlaces[] = {{"&Parts", RunTimeMenu::PreferredParts, 1},
                   {"&Options", RunTimeMenu::Configurations, 0},
                   {"&Options", RunTimeMenu::Pages, 1},
                   {"&Actions", RunTimeMenu::Setups, 0},
                   {"&Subdrawings", RunTimeMenu::InstanceNames, 0}};
    for (const auto& place : kPlaces)
        EXPECT_EQ(PopupIndexOf(place.caption, place.menu), place.index) << place.caption;
    EXPECT_EQ(RunTimePopupsOf("&Options"), (std::vector<RunTimeMenu>{RunTimeMenu::Configurations, RunTimeMenu::Pages}));
}

// The rows inside a run-time popup: its fixed entries, which the frame keeps.
std::vector<const MenuRow*> FixedRowsOf(RunTimeMenu menu)
{
    // Collecting starts after the matching Popup row and stops at the next EndPopup, so neither of
    // the two is returned, and a popup nested inside would cut the list short. The result holds
    // pointers to the table's rows, which must therefore outlive this call. A menu that is not in
    // the table gives an empty list, just as a popup without fixed rows does.
    std::vector<const MenuRow*> rows;
    bool inside = false;
    for (const MenuRow& row : EditorMenuRows()) {
        if (row.kind == Kind::Popup && row.runTime == menu)
            inside = true;
        else if (inside && row.kind == Kind::EndPopup)
            break;
        else if (inside)
            rows.push_back(&row);
    }
    return rows;
}

TEST(EditorMenus, TheRunTimePopupsKeepTheirFixedEntriesFirst)
{
    const auto configurations = FixedRowsOf(RunTimeMenu::Configurations);
    // The size checks are ASSERTs because the lines after them index the vector, and a shorter one
    // would be read past its end.
    ASSERT_EQ(configurations.size(), 2u);
    EXPECT_EQ(configurations[0]->id, 32901);
    EXPECT_EQ(configurations[1]->kind, Kind::Separator);
    const auto pages = FixedRowsOf(RunTimeMenu::Pages);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->id, 32850);
    EXPECT_EQ(std::string(pages[0]->text), "Edit...");
    EXPECT_EQ(pages[1]->kind, Kind::Separator);
    const auto setups = FixedRowsOf(RunTimeMenu::Setups);
    // Only rows 0, 1 and 7 are looked at, so the five between may change as long as the count
    // stays eight.
    ASSERT_EQ(setups.size(), 8u);
    EXPECT_EQ(setups[0]->id, 32880);
    EXPECT_EQ(setups[1]->kind, Kind::Separator);
    EXPECT_EQ(setups[7]->id, 33116);
    // An empty list would also come from a missing popup; that the popup exists is checked through
    // PopupIndexOf in the test above.
    EXPECT_TRUE(FixedRowsOf(RunTimeMenu::PreferredParts).empty());
}

TEST(EditorMenus, TextsShortcutsAndPromptsAsTheMenuShowsThem)
{
    const MenuRow* simulate = FindMenuCommand(32889);
    ASSERT_NE(simulate, nullptr);
    // A row with a shortcut shows its label alone, since the key is kept apart in the row's
    // shortcut field.
    EXPECT_EQ(MenuItemText(*simulate), "&Simulate");
    EXPECT_EQ(std::string(simulate->shortcut), "Ctrl+G");
    EXPECT_EQ(StatusPrompt(simulate->prompt), "Simulate the current configuration of the active drawing.");
    // Without a shortcut the "\t" part is a description, shown as it is.
    const MenuRow* resistor = FindMenuCommand(32804);
    ASSERT_NE(resistor, nullptr);
    EXPECT_EQ(MenuItemText(*resistor), "&R\tResistor");
    EXPECT_EQ(StatusPrompt("Synchronize Drawing with Libraries"), "Synchronize Drawing with Libraries");
    const MenuRow* properties = FindMenuCommand(33026);
    ASSERT_NE(properties, nullptr);
    // 33026 is one of kDrawingCommands, so its row has to send the command to the drawing.
    EXPECT_EQ(properties->route, MenuRoute::Drawing);
}

// Whether the text after a menu entry's tab names a key (the part menus
// show the part's name there instead).
bool NamesAKey(std::string_view shown)
{
    for (std::string_view modifier : {"Ctrl+", "Shift+", "Alt+"})
        if (shown.starts_with(modifier))
            return true;
    // An F followed by digits alone counts as a function key: "F5" and "F12" pass, "F" fails on
    // its length and "Fuse" on its letters. The number itself has no upper limit.
    const bool functionKey =
        shown.size() > 1 && shown[0] == 'F' && shown.find_first_not_of("0123456789", 1) == std::string_view::npos;
    // These two are compared whole and by case, so "Delete" or "Esc" would be taken for a
    // description.
    return functionKey || shown == "Del" || shown == "ESC";
}

// The key a menu entry shows is bound to that entry's command: the frame
// gives the row's shortcuts to the entry's action.
TEST(EditorMenus, EveryKeyAnEntryShowsIsBoundToItsCommand)
{
    // Keys the drawing pane reads itself: Escape leaves any tool for the
    // normal cursor, as the probe menu's entry does.
    const std::set<std::string> kPaneKeys = {"ESC"};
    int keysShown = 0;
    for (const MenuRow& row : EditorMenuRows()) {
        const std::string_view text = row.text;
        const std::size_t tab = text.find('\t');
        // The npos test must come before substr: npos + 1 wraps to 0, and the whole text would
        // then be examined as if it followed a tab.
        if (row.kind != Kind::Command || tab == std::string_view::npos || !NamesAKey(text.substr(tab + 1)))
            continue;
        const std::string key(text.substr(tab + 1));
        // Keys of the drawing pane are counted too, before they leave the loop without a binding
        // check.
        ++keysShown;
        if (kPaneKeys.count(key))
            continue;
        std::set<std::string> bound;
        std::istringstream shortcuts{std::string(row.shortcut)};
        // The shortcuts are split at semicolons, and std::ws drops the blanks before each one, so
        // "Ctrl+A; F5" would give "Ctrl+A" and "F5". Blanks before a semicolon would stay in the
        // key and spoil the match. An empty shortcut leaves the set empty, which fails the check
        // below.
        for (std::string one; std::getline(shortcuts >> std::ws, one, ';');)
            bound.insert(one);
        EXPECT_EQ(bound.count(key), 1u) << row.id << " shows " << key << " but is bound to \"" << row.shortcut << '"';
        EXPECT_EQ(MenuItemText(row), std::string(text.substr(0, tab))) << row.id;
    }
    // Without a lower limit the test would pass with nothing checked, for instance if NamesAKey
    // stopped recognizing keys.
    EXPECT_GE(keysShown, 20);
}

TEST(EditorMenus, PagesAreListedByTextWithIdsInPageOrder)
{
    const std::vector<std::int32_t> pages = {1, 2, 10};
    const std::vector<RunTimeEntry> entries = PagesMenuEntries(pages, 2);
    // An id is 40400 plus the page's index in the vector, and the sort by text comes on top of
    // that: page 10 has index 2 and id 40402, yet "Page 10" stands before "Page 2". Only the
    // current page, 2, is marked.
    const std::vector<RunTimeEntry> expected = {
        {"Page 1", 40400, false, {}}, {"Page 10", 40402, false, {}}, {"Page 2", 40401, true, {}}};
    EXPECT_EQ(entries, expected);
    // The way back goes by index again: 40402 - 40400 = 2, and pages[2] is 10. An id before the
    // first page or past the last gives 0.
    EXPECT_EQ(PageOfMenuCommand(pages, 40402), 10);
    EXPECT_EQ(PageOfMenuCommand(pages, 40403), 0);
    EXPECT_EQ(PageOfMenuCommand(pages, 40399), 0);
    EXPECT_TRUE(PagesMenuEntries({}, 1).empty());
}

TEST(EditorMenus, SetUpsAndInstanceNamesGetTheirRunTimeIds)
{
    const std::vector<RunTimeEntry> setups = SetupMenuEntries({"Tran", "AC"}, "AC");
    // A default entry leads the list, so positions run one ahead of the ids: "AC" is at position 2
    // with id 40200 + 1. Set-ups keep the order they are given in, and without set-ups the leading
    // entry is left out too.
    const std::vector<RunTimeEntry> expected = {{}, {"Tran", 40200, false, {}}, {"AC", 40201, true, {}}};
    EXPECT_EQ(setups, expected);
    EXPECT_TRUE(SetupMenuEntries({}, "AC").empty());
    EXPECT_EQ(InstanceNameEntries({}), (std::vector<RunTimeEntry>{{"<none>", 40500, false, {}}}));
    EXPECT_EQ(InstanceNameEntries({"X1", "X2"})[1], (RunTimeEntry{"X2", 40501, false, {}}));

    // A long list stops at a hundred entries.
    std::vector<std::string> many;
    for (int i = 0; i < 150; ++i)
        many.push_back("N" + std::to_string(i));
    const std::vector<RunTimeEntry> manySetups = SetupMenuEntries(many, "N99");
    // The leading entry plus a hundred set-ups make 101. The last one kept is N99 with 40200 + 99
    // = 40299, so the ids stay within their hundred; instance names have no leading entry and end
    // at 40599.
    ASSERT_EQ(manySetups.size(), 101u);
    EXPECT_EQ(manySetups.back(), (RunTimeEntry{"N99", 40299, true, {}}));
    const std::vector<RunTimeEntry> manyInstances = InstanceNameEntries(many);
    ASSERT_EQ(manyInstances.size(), 100u);
    EXPECT_EQ(manyInstances.back(), (RunTimeEntry{"N99", 40599, false, {}}));
}

TEST(EditorMenus, LettersPlaceWithTheirOwnOrTheTypedVariant)
{
    // Variant 0 for "Q" and -1 for "R" are different answers, so code that takes a zero variant
    // for none would mix them up.
    const struct {
        int id;
        std::string letter;
        int variant;
    } kCases[] = {{32804, "R", -1}, {32810, "O", 4}, {32814, "Q", 0}, {32819, "M", 2}, {32827, "G", -1}};
    for (const auto& c : kCases) {
        const LetterPlacement* placement = FindLetterPlacement(c.id);
        ASSERT_NE(placement, nullptr) << c.id;
        EXPECT_EQ(placement->letter, c.letter);
        EXPECT_EQ(placement->variant, c.variant);
    }
    // An id without a letter gives null, which a caller has to test before reading the placement.
    EXPECT_EQ(FindLetterPlacement(32828), nullptr);
    EXPECT_TRUE(IsTestPointCommand(33122));
}

std::string ReadHelpFile()
{
    // A file that cannot be opened yields an empty string and no error of its own, which is why
    // the test asserts that the text is not empty before searching it.
    std::ifstream in(std::string(KORVALEN_ROOT_DIR) + "/Help/Drav5.html");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(EditorMenus, EveryHelpAnchorTheEditorAsksForIsInTheHelpFile)
{
    const std::string help = ReadHelpFile();
    ASSERT_FALSE(help.empty()) << "the help file is not in the install root's Help folder";
    std::vector<std::int32_t> contexts = {3013, kCommandHelpContextBase + 33180, CNewSymbolSourceDlg::kHelpContext,
                                          CReplaceOnDrawingDlg::kHelpContext};
    for (const MenuRow& row : EditorMenuRows())
        if (row.kind == Kind::Command)
            contexts.push_back(kCommandHelpContextBase + row.id);
    // The closing quote is part of the search, so "hid-3278" would not be found inside
    // "hid-32780".
    for (std::int32_t context : contexts)
        EXPECT_NE(help.find("id=\"" + HelpAnchor(context) + "\""), std::string::npos) << context;
    // A command's anchor is named by the bare command id, with the base taken off again; a context
    // such as 3013 goes in as it is.
    EXPECT_EQ(HelpAnchor(kCommandHelpContextBase + 32780), "hid-32780");
    EXPECT_EQ(HelpAnchor(3013), "hid-3013");
}

} // namespace
} // namespace schematic
