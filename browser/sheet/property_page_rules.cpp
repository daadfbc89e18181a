/*
 * Makes a page its part's current page and releases it again, and works out a sheet's pages and
 * start page. Activate points the part's activePage at the page; Deactivate and Release clear it.
 * The sheet's flags carry state between pages, and the document's remembered index links one sheet
 * run to the next.
 */
#include "browser/sheet/property_page_rules.h"

namespace browser {

bool PropertyPageRules::Activate(PropertySheetRules& sheet)
{
    if (!initialized)
        return false;
    active = true;
    if (part)
        part->activePage = this;
    // Only a Label page clears the request, so it outlasts the activation of other pages.
    if (sheet.labelReload && IsLabelPage()) {
        ReloadFromPart();
        sheet.labelReload = false;
    }
    return true;
}

bool PropertyPageRules::Deactivate(PropertySheetRules& sheet, const std::function<bool()>& exchange)
{
    if (!initialized || sheet.leavingPage)
        return false;
    sheet.leavingPage = true;
    // The answer is only returned: commit, apply and giving up the current page follow even when
    // it is false.
    const bool exchanged = exchange ? exchange() : true;
    CommitCellEdit();
    ApplyToPart(true);
    editorLeft = true;
    active = false;
    if (part)
        part->activePage = nullptr;
    sheet.leavingPage = false;
    return exchanged;
}

void PropertyPageRules::Release()
{
    initialized = false;
    active = false;
    if (part && part->activePage == this)
        part->activePage = nullptr;
}

std::vector<SheetPageKind> SheetPagesFor(const Part& part, bool partModelPage, bool tolerancePage, bool failurePage)
{
    std::vector<SheetPageKind> pages{part.letter == 'B' ? SheetPageKind::SourceLabel : SheetPageKind::Label};
    if (partModelPage)
        pages.push_back(SheetPageKind::PartModel);
    if (tolerancePage)
        pages.push_back(SheetPageKind::Tolerance);
    if (failurePage)
        pages.push_back(SheetPageKind::Failure);
    return pages;
}

int SheetStartPage(const Part& part, int pageCount)
{
    const int remembered = part.document ? part.document->rememberedSheetPage : 0;
    // With 3 pages, a remembered 2 is used, while 3 or -1 gives page 0.
    return remembered >= 0 && remembered < pageCount ? remembered : 0;
}

void RememberSheetPage(Part& part, int closedOn, bool hasPartModelPage)
{
    if (!part.document || (hasPartModelPage && closedOn == 1))
        return;
    part.document->rememberedSheetPage = closedOn;
}

} // namespace browser
