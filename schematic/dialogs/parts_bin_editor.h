// The Parts Bin Editor's values and rules: the bin's tabs with their parts
// as three parallel fields, the part shown in the part browser, and what
// each button of the editor does. Nothing reaches the tab files before OK.
#pragma once

#include "platform/records.h"
#include "schematic/dialogs/preferred_parts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace schematic {

// The part the part browser shows, as the editor's "Current Browser Part".
struct BrowserPart {
    std::string type; // part type, as the browser names it
    std::string subType;
    std::string name;
    std::string description;
    std::string path; // relative to the "dv" folder when it lies below one
};

// The part text ("name description") split at its first space or tab, and
// the symbol path cut to what follows "\dv" when it holds "\dv\".
BrowserPart MakeBrowserPart(const std::string& type, const std::string& subType, const std::string& partText,
                            const std::string& symbolPath);

// One tab as edited: its name as edited (empty once deleted) and as loaded
// (empty for an added tab), its parts, and whether they changed.
struct EditedTab {
    std::string currentName;
    std::string loadedName;
    std::vector<TabEntry> entries;
    bool modified = false;
};

// What OK did: whether the editor ends with OK, the tab to show afterwards
// (empty when the tab list is empty: the bar hides), and the files that
// could not be written.
struct PartsBinEditorResult {
    bool accepted = false;
    std::string chosenTab;
    std::vector<std::string> errors;
};

class PartsBinEditorModel {
public:
    // Reads each tab's lines with an empty base, so relative symbol paths
    // stay relative; currentTab is the bar's current tab.
    PartsBinEditorModel(const std::vector<PreferredPartsTab>& tabs, int currentTab, BrowserPart browserPart);

    const std::vector<EditedTab>& Tabs() const { return m_tabs; }
    const BrowserPart& GetBrowserPart() const { return m_browserPart; }
    void SetBrowserPart(BrowserPart part) { m_browserPart = std::move(part); }

    // The tab list: indexes of the tabs with a name, in name order.
    std::vector<int> TabList() const;
    int CurrentTab() const { return m_currentTab; }
    void ChooseTab(int tab);
    // The part list of the current tab: entry indexes in name order.
    std::vector<int> PartList() const;
    int CurrentPart() const { return m_currentPart; }
    void ChoosePart(int part);
    // The chosen part's description (field 1680), empty when none.
    std::string ChosenDescription() const;

    // "Rename Tab" and "Add Tab" with the name typed in the name dialog:
    // false when nothing changed (an empty name, or a refusal shown).
    bool RenameTab(const std::string& typed);
    bool AddTab(const std::string& typed);
    // "Delete Tab", "Delete Part FromTab": ask first; beep when there is
    // nothing to delete.
    bool DeleteTab();
    bool DeletePart();
    // "Edit Part Description" ending: the edited text becomes the chosen
    // part's description when it differs.
    bool SetChosenDescription(const std::string& text);
    // "Add To Tab": appends the browser part unless the tab holds a part of
    // that name (then that one is chosen, with a beep).
    bool AddBrowserPart();

    // Whether any tab's parts or name changed.
    bool HasChanges() const;
    // OK: writes the changed tabs into the folder (native path).
    PartsBinEditorResult ApplyOk(const std::string& folder) const;
    // The part browser closes the editor: asks whether to keep the changes
    // when there are any; true to end as OK.
    bool ConfirmSaveOnClose() const;

private:
    bool NameAllowed(const std::string& name, int except) const;
    EditedTab* Current();
    const EditedTab* Current() const;
    void ChooseFirstTab();

    std::vector<EditedTab> m_tabs;
    int m_currentTab = -1;
    int m_currentPart = -1;
    BrowserPart m_browserPart;
};

// Where the editor goes beside the part browser's window (screen
// coordinates, y down): centred on it, below it when there is at least as
// much room below as above, else above; pushed inside the screen.
platform::Point32 PositionNear(const platform::Rect32& browser, std::int32_t width, std::int32_t height,
                               std::int32_t screenWidth, std::int32_t screenHeight);

} // namespace schematic
