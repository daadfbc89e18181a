// The rules of a part property sheet and of its pages, without windows: the
// sheet's start page, part, label-reload flag, placement record and end
// code; a page's flags and the five operations through which the part model
// and the sheet talk to the page that is current. The widget sheet and pages
// (browser/sheet/ui) sit on these.
#pragma once

#include "browser/parts/part.h"
#include "browser/sheet/sheet_placement.h"

#include <functional>

namespace browser {

// How a sheet ends: its run returns one of these or a page's own code.
namespace sheetend {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int NextPart = 1053;
constexpr int PrevPart = 1054;
constexpr int ApplyFailed = 1113;
} // namespace sheetend

// What the pages of one sheet share.
class PropertySheetRules {
public:
    explicit PropertySheetRules(SheetPlacement* placementRecord = nullptr) : placement(placementRecord) {}

    // The page to open on; after the run, the page that was active.
    int startPage = 0;
    // The part being edited; null for sheets that edit no part.
    Part* part = nullptr;
    // Set after the part's model changed: the Label page reloads its values
    // from the part when it next becomes active.
    bool labelReload = false;
    // Not owned; null for a sheet that remembers no placement.
    SheetPlacement* placement = nullptr;
    // Set while a page is being left, so that a page left from inside that
    // (through messages it causes) commits nothing.
    bool leavingPage = false;
};

// A page of a part property sheet as the sheet and the part see it.
class PropertyPageRules : public PartPreviewPage {
public:
    // ---- the five operations the pages replace ----
    // Writes the text of an open in-place editor into its cell and onward to
    // the page's other views.
    virtual void CommitCellEdit() {}
    // PartPreviewPage::SetCellValue: the part hands the page the text of a
    // property while it builds text from the part.
    void SetCellValue(const std::string&, int) override {}
    // Stores the page's values into the part; leaving is true when the page
    // is being left, false for OK. False when the values could not be
    // stored.
    virtual bool ApplyToPart(bool /*leaving*/) { return true; }
    // True when the part needs a private copy of its model while this page
    // is current.
    virtual bool NeedsPrivateModel() const { return false; }
    // True only on the page that edits failure modes.
    virtual bool EditsFailureModes() const { return false; }

    // The part's netlist text asks whether it carries the model text.
    bool IncludeModelText() const override { return NeedsPrivateModel(); }

    // ---- what the sheet asks of a page ----
    // A Label page reloads its values from the part on the sheet's request.
    virtual bool IsLabelPage() const { return false; }
    virtual void ReloadFromPart() {}
    // The cancel handler: run for every initialized page when the sheet is
    // closed by its close box.
    virtual void OnCancel() {}
    // The sheet's OK.
    virtual void OnOk() { ApplyToPart(false); }

    // Takes the part of the sheet (the page's initialization).
    void TakePartFrom(const PropertySheetRules& sheet) { part = sheet.part; }
    // Activation: false while the page is not initialized; otherwise the page
    // becomes the part's current page, and a Label page reloads when the
    // sheet asks.
    bool Activate(PropertySheetRules& sheet);
    // Leaving the page: runs exchange (the page's data exchange), commits the
    // open editor and applies the page. False (the page stays) when the page
    // is not initialized or another page is being left; otherwise what the
    // exchange answered.
    bool Deactivate(PropertySheetRules& sheet, const std::function<bool()>& exchange);
    // After the sheet closed: the page is no longer initialized and no longer
    // the part's current page.
    void Release();

    Part* part = nullptr;
    bool initialized = false;
    bool active = false;
    // An in-place editor of the page lost the focus.
    bool editorLeft = false;
    // The text editor holds a change not yet written to its cell.
    bool editPending = false;
};

// The kinds of page a part property sheet holds, in display order.
enum class SheetPageKind { Label, SourceLabel, PartModel, Tolerance, Failure };

// The pages of a part's sheet in order, from the pages the part model asks
// for; a behavioural source (letter B) gets the source label page.
std::vector<SheetPageKind> SheetPagesFor(const Part& part, bool partModelPage, bool tolerancePage, bool failurePage);
// The page a part's sheet opens on: the document's remembered index, when
// the sheet has that many pages; otherwise the first.
int SheetStartPage(const Part& part, int pageCount);
// Remembers the page a part's sheet closed on in its document, except the
// Part/Model page (index 1 of a sheet that has one).
void RememberSheetPage(Part& part, int closedOn, bool hasPartModelPage);

} // namespace browser
