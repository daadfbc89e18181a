// The preferred parts bin's state apart from its window: the tabs and their
// lines, which tab is current and which tab buttons show, each tab's list
// position, the cells of the part list, the bad lines and symbol paths
// found while drawing, and the part id that a dropped cell asks for.
#pragma once

#include "schematic/dialogs/preferred_parts.h"
#include "schematic/document/drawing.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace schematic {

class CPartBrowserDriver;

// The part list's cells for a list W logical units wide (0.01 mm): squares
// of side W - 400 every W - 200 units, starting 200 units inside the list.
struct BinCells {
    std::int32_t side = 0;
    std::int32_t pitch = 0;
    static constexpr std::int32_t kInset = 200;
    static BinCells ForWidth(std::int32_t listWidth) { return {listWidth - 400, listWidth - 200}; }
};

// How a symbol is scaled into the part of a cell above its text line.
double BinSymbolScale(double cellWidth, double symbolRoom, double symbolWidth, double symbolHeight);
// A description packed greedily into lines no wider than maxWidth (words
// split at white space, joined by one space; a word wider than the cell
// stands on a line of its own).
std::vector<std::string> WrapDescription(const std::string& description, std::int32_t maxWidth,
                                         const std::function<std::int32_t(const std::string&)>& widthOf);

enum class BinScroll { LineUp, LineDown, PageUp, PageDown, Thumb };

class PartsBinBarModel {
public:
    // Kinds of the error report.
    enum ErrorKind { Reported = 0, BadSymbolPath = 1, BadLine = 2 };

    // Replaces the tabs: every list position 0, the first tab current.
    void LoadTabs(std::vector<PreferredPartsTab> tabs);
    const std::vector<PreferredPartsTab>& Tabs() const { return m_tabs; }
    int TabCount() const { return static_cast<int>(m_tabs.size()); }
    // -1 while there are no tabs.
    int CurrentTab() const { return m_currentTab; }
    int FirstVisibleTab() const { return m_firstVisible; }
    // The current tab's lines, null while there are no tabs.
    const std::vector<std::string>* CurrentLines() const;
    const std::string& CurrentTabName() const;
    // The index of the first cell the current tab's list shows.
    std::int32_t ListPosition() const;

    // After a layout with room for `fitting` tab buttons: the current tab
    // stays among the visible ones; true when the tab scroller shows.
    bool FitTabs(int fitting);
    // The tab a button shows, -1 when there is none.
    int TabAtButton(int button) const;
    void SelectTab(int tab);
    void ShowTab(int tab, int fitting);
    bool ScrollTabs(bool down, int fitting);
    // Moves the list; visibleCells is how many whole cells the list shows.
    // False when the position stays.
    bool ScrollList(BinScroll action, std::int32_t thumb, std::int32_t visibleCells);
    // Largest list position: lines less the cells that fit.
    std::int32_t ListRange(std::int32_t visibleCells) const;
    // The line index of the cell `depth` units below the list's top edge,
    // -1 when no line is there.
    int LineAtDepth(std::int32_t depth, std::int32_t pitch) const;

    // Notes a bad line or symbol path met while drawing; the report names
    // each text once per run.
    void NoteError(const std::string& text, ErrorKind kind);
    // The report of the errors noted since the last one ("" when none).
    std::string TakeErrorReport();

private:
    std::vector<PreferredPartsTab> m_tabs;
    std::vector<std::int32_t> m_listPositions;
    int m_currentTab = -1;
    int m_firstVisible = 0;
    std::map<std::string, ErrorKind> m_errors;
};

// The text of a preferred-parts menu command, looked for in the entries
// and their popups; empty when the menu has no such command.
std::string PreferredPartMenuText(const std::vector<CDravDrawing::MenuEntry>& menu, int command);

// The part id for a dropped cell's part name, from the browser; -1 after
// "The part ... was not found in the database."
std::int32_t PartIdForBinEntry(CPartBrowserDriver& browser, const std::string& name);

} // namespace schematic
