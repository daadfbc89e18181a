/*
 * Edits a drawing's page list as rows of original and revised numbers, then carries the result
 * over to the drawing. PageListEditor changes only its own rows. A row with both numbers is an
 * existing page, one without a revised number is a page to delete, and one without an original
 * number is a page to create. ApplyPageList reads these three groups from the editor and deletes,
 * renumbers and creates in that order, so that numbers are free before they are taken again.
 * Window changes go through the hooks, and the outcome gathers what happened.
 */
#include "schematic/dialogs/page_list.h"

#include "common/dialogs/list_rules.h"
#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/config.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"

#include <algorithm>
#include <memory>
#include <new>

namespace schematic {

namespace {

std::string PageLabel(std::int32_t number)
{
    return "Page " + std::to_string(number);
}

// Tells whether some view would remain if the windows of this page were closed. That decides
// between closing windows and moving the views in DeletePages.
bool AnotherPageShown(const CDravDrawing& drawing, const CDravPage* page)
{
    for (const CDravView* view : drawing.Views())
        if (view->GetPage() != page)
            return true;
    return false;
}

bool ParentShows(const CDravView* parent, const CDravPage* page)
{
    return parent && parent->GetPage() == page;
}

// The page's items leave with their bookkeeping (connections, pointers
// held elsewhere), then the page itself.
void DestroyPage(CDravDrawing& drawing, CDravPage& page)
{
    // The layer numbers are copied first, so the loop that drops the items does not walk the
    // page's own layer list while the page is being changed.
    std::vector<std::int32_t> layers;
    for (const auto& layer : page.Layers())
        layers.push_back(layer->m_number);
    for (std::int32_t n : layers)
        page.ForgetLayerItems(n);
    drawing.RemovePage(&page);
}

void DeletePages(CDravDrawing& drawing, const PageListEditor& list, const CDravView* parent,
                 const PageWindowHooks& hooks, PageListOutcome& outcome)
{
    for (std::int32_t number : list.Deletions()) {
        const int answer = platform::messages().show("Are you sure you want to delete \"" + PageLabel(number) +
                                                         "\"?\nThis action cannot be undone!",
                                                     "Dravmont", platform::mb::IconQuestion | platform::mb::YesNo);
        // The page is looked up by its number now, which works because deletions run before any
        // renumbering. A refused question or a number without a page skips only this page.
        CDravPage* page = drawing.FindPage(number, false);
        if (answer != platform::id::Yes || !page)
            continue;
        // While another page is on show, the windows of this one can close. Otherwise closing them
        // would leave no view, so the views move to another page first. Either way this happens
        // before DestroyPage, while the page still exists.
        if (AnotherPageShown(drawing, page)) {
            if (ParentShows(parent, page)) {
                drawing.SetModifiedFlag();
                outcome.parentViewClosed = true;
            }
            if (hooks.closeWindowsOf)
                hooks.closeWindowsOf(*page);
        } else if (hooks.switchAllViewsTo) {
            // The page shown at the end of OK follows; meanwhile any other page.
            for (const auto& other : drawing.Pages())
                if (other.get() != page) {
                    hooks.switchAllViewsTo(other->m_number);
                    break;
                }
        }
        DestroyPage(drawing, *page);
        outcome.changed = true;
    }
}

// Every page is found by its number before any number changes; the pages
// then go back into the drawing in their new order.
void RenumberPages(CDravDrawing& drawing, const PageListEditor& list, const PageWindowHooks& hooks,
                   PageListOutcome& outcome)
{
    const auto moves = list.Renumberings();
    // Holding pointers rather than numbers lets pages swap. With moves 1 to 2 and 2 to 1, a lookup
    // made after the first change could find the wrong page.
    std::vector<std::pair<CDravPage*, std::int32_t>> found;
    for (const auto& [from, to] : moves)
        if (CDravPage* page = drawing.FindPage(from, false))
            found.emplace_back(page, to);
    if (found.empty())
        return;
    // Owns the pages while they are outside the drawing. All of them are out before the first goes
    // back, so no page returns while another still holds its new number.
    std::vector<std::unique_ptr<CDravPage>> taken;
    for (auto& [page, to] : found) {
        taken.push_back(drawing.RemovePage(page));
        taken.back()->m_number = to;
    }
    for (auto& page : taken)
        drawing.InsertPage(std::move(page));
    if (hooks.followRenumbering)
        hooks.followRenumbering(moves);
    outcome.changed = true;
}

// Gives the new page one layer for each named entry of the drawing's layer names, the index being
// the layer number. The first of these that the current config includes becomes the current layer;
// without a config or a match, none is chosen here.
std::unique_ptr<CDravPage> MakePage(CDravDrawing& drawing, std::int32_t number)
{
    auto page = std::make_unique<CDravPage>(&drawing, number);
    std::optional<std::int32_t> current;
    const auto& names = drawing.LayerNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty())
            continue;
        const auto n = static_cast<std::int32_t>(i);
        auto layer = std::make_unique<CDravLayer>();
        layer->ConstructOnPage(page.get(), n);
        page->AddLayer(std::move(layer));
        if (!current && drawing.CurrentConfig() && drawing.CurrentConfig()->IncludesLayer(n))
            current = n;
    }
    if (current)
        page->SetCurrentLayerByNumber(*current);
    return page;
}

void CreatePages(CDravDrawing& drawing, const PageListEditor& list, PageListOutcome& outcome)
{
    for (std::int32_t number : list.Creations()) {
        // The catch sits inside the loop, so running out of memory for one page reports it and
        // still tries the next. changed is set only after a page is in the drawing.
        try {
            drawing.InsertPage(MakePage(drawing, number));
            outcome.changed = true;
        } catch (const std::bad_alloc&) {
            platform::messages().show("Not enough memory to create page.", "Dravmont", platform::mb::Ok);
        }
    }
}

} // namespace

std::string PageColumnText(const std::optional<std::int32_t>& number)
{
    return number ? PageLabel(*number) : "{ none }";
}

PageListEditor::PageListEditor(const std::vector<std::int32_t>& pages, std::int32_t shownPage)
{
    for (std::int32_t n : pages) {
        if (n == shownPage)
            m_selected = static_cast<int>(m_rows.size());
        m_rows.push_back({n, n});
    }
    // When shownPage is not in the list the first row is selected; -1 remains only for an empty
    // list.
    if (m_selected < 0 && !m_rows.empty())
        m_selected = 0;
}

void PageListEditor::Select(int row)
{
    if (row >= 0 && row < static_cast<int>(m_rows.size()))
        m_selected = row;
}

// Rows marked for deletion have no revised number and match nothing, so their numbers count as
// free.
int PageListEditor::RowOfRevised(std::int32_t number) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].revised == number)
            return static_cast<int>(i);
    return -1;
}

int PageListEditor::CountRevised() const
{
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const PageListRow& r) { return r.revised.has_value(); }));
}

// Sorts by the text shown in the revised column and moves the selection along with its row. If the
// order is 2, 0, 1 and row 0 was selected, the selection becomes 1. m_lastRenumbered is not
// carried over, which is why EndRenumbering resets it before sorting.
void PageListEditor::SortByRevised()
{
    const std::vector<int> order =
        korvalen::SortedRowOrder(static_cast<int>(m_rows.size()), true, [this](int a, int b) {
            return korvalen::CompareCellTexts(PageColumnText(m_rows[static_cast<std::size_t>(a)].revised),
                                              PageColumnText(m_rows[static_cast<std::size_t>(b)].revised));
        });
    std::vector<PageListRow> sorted;
    int selected = -1;
    for (int from : order) {
        if (from == m_selected)
            selected = static_cast<int>(sorted.size());
        sorted.push_back(m_rows[static_cast<std::size_t>(from)]);
    }
    m_rows = std::move(sorted);
    m_selected = selected;
}

void PageListEditor::New()
{
    // Takes the first gap: revised numbers 1, 2 and 4 give 3.
    std::int32_t number = 1;
    while (RowOfRevised(number) >= 0)
        ++number;
    m_rows.push_back({std::nullopt, number});
    m_selected = static_cast<int>(m_rows.size()) - 1;
    SortByRevised();
}

bool PageListEditor::Delete()
{
    if (CountRevised() == 1) {
        platform::messages().show(" You cannot delete the only page in the drawing.", "Dravmont Error",
                                  platform::mb::IconWarning);
        return false;
    }
    if (m_selected < 0 || m_selected >= static_cast<int>(m_rows.size()))
        return false;
    PageListRow& row = m_rows[static_cast<std::size_t>(m_selected)];
    // An existing page keeps its row so that Deletions can still report its original number. A new
    // page has nothing in the drawing to delete, so its row can simply go.
    if (row.original) {
        row.revised.reset();
        return true;
    }
    m_rows.erase(m_rows.begin() + m_selected);
    // After the last row is erased, the selection falls back to the new last row.
    m_selected = std::min(m_selected, static_cast<int>(m_rows.size()) - 1);
    return true;
}

void PageListEditor::StartRenumbering()
{
    m_renumbering = true;
    m_counter = 0;
    m_lastRenumbered = -1;
}

// After k accepted clicks the numbers 1 to k belong to the clicked rows, because each click swaps
// the next number in from whichever row holds it. With rows 1, 2, 3, clicking the third gives 3,
// 2, 1. Clicking it again finds its 1 below the next number 2, so the counter returns to 1 and the
// selection to the last numbered row.
void PageListEditor::ClickWhileRenumbering(int row)
{
    if (!m_renumbering || row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    PageListRow& clicked = m_rows[static_cast<std::size_t>(row)];
    if (clicked.revised) {
        const std::int32_t next = ++m_counter;
        if (*clicked.revised != next) {
            if (*clicked.revised < next) { // already numbered in this pass
                platform::messages().beep(platform::mb::IconError);
                --m_counter;
                m_selected = m_lastRenumbered;
                return;
            }
            // The row that held the number takes the clicked row's old one, so no number is lost
            // or doubled. If no row holds it, the clicked row just takes it.
            const int holder = RowOfRevised(next);
            if (holder >= 0)
                m_rows[static_cast<std::size_t>(holder)].revised = clicked.revised;
            clicked.revised = next;
        }
        m_lastRenumbered = row;
        m_selected = row;
    }
    // Rows marked for deletion take no number and are not counted, so the pass ends once every
    // remaining page has been clicked.
    if (m_counter == CountRevised())
        EndRenumbering();
}

void PageListEditor::EndRenumbering()
{
    m_renumbering = false;
    m_lastRenumbered = -1;
    SortByRevised();
}

bool PageListEditor::RefusedWhileRenumbering() const
{
    if (m_renumbering)
        platform::messages().beep(platform::mb::IconError);
    return m_renumbering;
}

std::optional<std::int32_t> PageListEditor::PageOfRow(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return std::nullopt;
    return m_rows[static_cast<std::size_t>(row)].original;
}

// Together with Renumberings and Creations this splits the rows without overlap; a row whose
// numbers are equal is in none of them. Rows (1, 2), (2, none) and (none, 1) give deletion 2, move
// 1 to 2 and creation 1.
std::vector<std::int32_t> PageListEditor::Deletions() const
{
    std::vector<std::int32_t> out;
    for (const PageListRow& r : m_rows)
        if (r.original && !r.revised)
            out.push_back(*r.original);
    return out;
}

std::vector<std::pair<std::int32_t, std::int32_t>> PageListEditor::Renumberings() const
{
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const PageListRow& r : m_rows)
        if (r.original && r.revised && *r.original != *r.revised)
            out.emplace_back(*r.original, *r.revised);
    return out;
}

std::vector<std::int32_t> PageListEditor::Creations() const
{
    std::vector<std::int32_t> out;
    for (const PageListRow& r : m_rows)
        if (!r.original && r.revised)
            out.push_back(*r.revised);
    return out;
}

std::optional<std::int32_t> PageListEditor::PageShownAfterOk() const
{
    if (m_selected < 0 || m_selected >= static_cast<int>(m_rows.size()))
        return std::nullopt;
    return m_rows[static_cast<std::size_t>(m_selected)].revised;
}

PageListOutcome ApplyPageList(CDravDrawing& drawing, const PageListEditor& list, const CDravView* parentView,
                              const PageWindowHooks& hooks)
{
    PageListOutcome outcome;
    DeletePages(drawing, list, parentView, hooks, outcome);
    // Pages deleted above no longer answer to their numbers, so a new page
    // may take one of them.
    RenumberPages(drawing, list, hooks, outcome);
    CreatePages(drawing, list, outcome);
    for (CDravView* view : drawing.Views())
        view->InvalidateAll();
    if (hooks.showPage && !drawing.Pages().empty()) {
        // The editor answers with a revised number, so the lookup has to wait until pages are
        // renumbered and created. If the selected row is marked for deletion, there is no such
        // number and the drawing's first page is shown.
        const std::optional<std::int32_t> shown = list.PageShownAfterOk();
        const CDravPage* page = shown ? drawing.FindPage(*shown, true) : drawing.Pages().front().get();
        hooks.showPage(page->m_number);
    }
    return outcome;
}

} // namespace schematic
