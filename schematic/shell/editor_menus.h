// The menu bar of the editor's main window as plain data: each menu's
// commands with their texts, shortcuts and status-bar prompts, the popups
// whose entries are made at run time (preferred parts, simulation set-ups,
// configurations, pages, instance names), and the rules that fill those
// popups. The window only walks the table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace schematic {

// What one row of the table is: a top-level menu (its caption in text), a
// command, a separator, the start of a popup (its caption in text) or the
// end of the innermost open popup.
enum class MenuRowKind : std::uint8_t { Menu, Command, Separator, Popup, EndPopup };

// The popups and separators whose entries the frame makes at run time.
enum class RunTimeMenu : std::uint8_t {
    None,
    PreferredParts, // "&Parts", second popup: 40000-40199
    Setups,         // "&Actions", first popup: fixed rows, then 40200 and up
    Configurations, // "&Options", first popup: "&Edit...", separator, 40300 and up
    Pages,          // "&Options", second popup: "Edit...", separator, 40400 and up
    InstanceNames,  // "&Subdrawings", first popup: 40500 and up
    RecentSymbols,  // a separator of "&File" before which the recent symbol files go
    RecentFiles,    // a separator of "&File" before which the recent drawings go
};

// Who runs a command: the drawing window (its active pane, its tools, or
// the main frame and the application) or the active drawing itself.
enum class MenuRoute : std::uint8_t { Window, Drawing };

struct MenuRow {
    MenuRowKind kind = MenuRowKind::Command;
    int id = 0;
    // As shown: "&" marks the key letter; a "\t" part is the key's name.
    const char* text = "";
    // Qt key sequences separated by "; " (empty: none).
    const char* shortcut = "";
    // The status-bar prompt, then "\n" and the tool tip (empty: none).
    const char* prompt = "";
    RunTimeMenu runTime = RunTimeMenu::None;
    MenuRoute route = MenuRoute::Window;
};

// The whole menu bar, menu after menu.
std::span<const MenuRow> EditorMenuRows();
// The row of a command, null when the menu bar has none.
const MenuRow* FindMenuCommand(int id);
// The text a menu item shows: with a shortcut, the part before "\t" (the
// shortcut column shows the keys); without one, the whole text.
std::string MenuItemText(const MenuRow& row);
// The status-bar part of a prompt (before "\n").
std::string StatusPrompt(std::string_view prompt);
// The run-time popups that sit directly in a top-level menu, in order.
std::vector<RunTimeMenu> RunTimePopupsOf(std::string_view caption);
// How many popups (any) a top-level menu holds directly before the one of
// the run-time kind; -1 when it has none. "First popup" is 0.
int PopupIndexOf(std::string_view caption, RunTimeMenu menu);

// ---- run-time entries --------------------------------------------------------

inline constexpr int kFirstPreferredPartCommand = 40000;
inline constexpr int kLastPreferredPartCommand = 40199;
inline constexpr int kFirstSetupCommand = 40200;
inline constexpr int kLastSetupCommand = 40299;
inline constexpr int kFirstPageCommand = 40400;
inline constexpr int kLastPageCommand = 40499;
inline constexpr int kFirstInstanceNameCommand = 40500;
inline constexpr int kLastInstanceNameCommand = 40599;

// One entry of a run-time popup: a command (id above 0), a separator (id 0,
// no popup) or a popup of entries.
struct RunTimeEntry {
    std::string text;
    int id = 0;
    bool checked = false;
    std::vector<RunTimeEntry> popup;
    friend bool operator==(const RunTimeEntry&, const RunTimeEntry&) = default;
};

// The pages popup: "Page %d" for each page number (in page order, which
// gives the ids 40400 + index), ordered by byte-wise text ("Page 10" before
// "Page 2"); the current page checked. At most 100 pages get an entry.
std::vector<RunTimeEntry> PagesMenuEntries(const std::vector<std::int32_t>& pageNumbers, std::int32_t current);
// The page number of a pages-popup command, or 0 when the id names none.
std::int32_t PageOfMenuCommand(const std::vector<std::int32_t>& pageNumbers, int id);
// The set-ups popup's run-time part: a separator and one entry per name
// (40200 + index, at most 100), the current one checked; nothing when there
// are no names.
std::vector<RunTimeEntry> SetupMenuEntries(const std::vector<std::string>& names, const std::string& current);
// The instance-names popup: one entry per name from 40500 (at most 100),
// "<none>" as 40500 when there are none.
std::vector<RunTimeEntry> InstanceNameEntries(const std::vector<std::string>& names);

// ---- placing by letter -----------------------------------------------------------

// A command of the "&Parts" menu that places a part by its SPICE letter;
// a variant of -1 takes the digit typed before.
struct LetterPlacement {
    int id;
    const char* letter;
    int variant;
};
const LetterPlacement* FindLetterPlacement(int id);
inline constexpr int kPlaceContinuation = 32790;
inline constexpr int kPlaceGround = 32791;
inline constexpr int kPartsBrowser = 32800;
// The test-point commands 32828-32831 and 33122.
bool IsTestPointCommand(int id);

// ---- help ------------------------------------------------------------------------

// Context ids of command help are the command id plus this.
inline constexpr std::int32_t kCommandHelpContextBase = 0x10000;
// The anchor of a help context in the editor's help file: "hid-" and the
// command id for command help, "hid-" and the context id otherwise.
std::string HelpAnchor(std::int32_t contextId);

} // namespace schematic
