#pragma once
// The drawing's page list as the "Pages" dialog edits it: one row per page
// with its number now ("Original") and as it will be ("Revised"), new pages
// and pages marked for deletion, renumbering by clicking the pages in the
// wanted order. Nothing reaches the drawing before ApplyPageList.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace schematic {

class CDravDrawing;
class CDravPage;
class CDravView;

struct PageListRow {
    std::optional<std::int32_t> original; // none: a page made on OK
    std::optional<std::int32_t> revised;  // none: the page is deleted on OK
    friend bool operator==(const PageListRow&, const PageListRow&) = default;
};

// A column's text: "Page %d", or "{ none }".
std::string PageColumnText(const std::optional<std::int32_t>& number);

class PageListEditor {
public:
    // The drawing's page numbers in page order; the row of shownPage is
    // selected.
    PageListEditor(const std::vector<std::int32_t>& pages, std::int32_t shownPage);

    const std::vector<PageListRow>& Rows() const { return m_rows; }
    int Selected() const { return m_selected; }
    void Select(int row);

    // "&New": a page with the smallest number no row's revised column
    // holds, selected; the rows sorted by the revised column.
    void New();
    // "&Delete": the selected row's page is marked (a new page's row goes).
    // Refused with a message when only one page would be left.
    bool Delete();

    // "&Renumber" ... "Done". While renumbering, clicking a row gives it
    // the next number; the last needed click ends it. A row clicked again
    // beeps and its click is taken back.
    void StartRenumbering();
    bool Renumbering() const { return m_renumbering; }
    int LastRenumbered() const { return m_lastRenumbered; }
    void ClickWhileRenumbering(int row);
    void EndRenumbering();
    // The other buttons while renumbering: beeps and answers true.
    bool RefusedWhileRenumbering() const;

    // A double click: the existing page the row stands for (by its number
    // now, so a row renumbered in the dialog still shows its own page);
    // none for a new page, which acts as OK.
    std::optional<std::int32_t> PageOfRow(int row) const;

    // What OK does, in the order it does it.
    std::vector<std::int32_t> Deletions() const;
    std::vector<std::pair<std::int32_t, std::int32_t>> Renumberings() const; // original, revised
    std::vector<std::int32_t> Creations() const;
    // The page shown after OK: the selected row's revised number (none: the
    // first page).
    std::optional<std::int32_t> PageShownAfterOk() const;

private:
    void SortByRevised();
    int RowOfRevised(std::int32_t number) const;
    int CountRevised() const;

    std::vector<PageListRow> m_rows;
    int m_selected = -1;
    bool m_renumbering = false;
    std::int32_t m_counter = 0;
    int m_lastRenumbered = -1;
};

// What the windows do for ApplyPageList; unset hooks do nothing.
struct PageWindowHooks {
    // Close every window that shows the page (about to be deleted).
    std::function<void(CDravPage& page)> closeWindowsOf;
    // Every view shows the page about to go: they all move to this one.
    std::function<void(std::int32_t number)> switchAllViewsTo;
    // The views follow their pages to the new numbers (original, revised).
    std::function<void(const std::vector<std::pair<std::int32_t, std::int32_t>>& moves)> followRenumbering;
    // Bring a window showing the page to the top, or open one.
    std::function<void(std::int32_t number)> showPage;
};

struct PageListOutcome {
    bool parentViewClosed = false;
    bool changed = false;
};

// OK of the Pages dialog: asks before each deletion, deletes, renumbers,
// creates and shows the chosen page. parentView: the view the dialog was
// opened from.
PageListOutcome ApplyPageList(CDravDrawing& drawing, const PageListEditor& list, const CDravView* parentView,
                              const PageWindowHooks& hooks);

} // namespace schematic
