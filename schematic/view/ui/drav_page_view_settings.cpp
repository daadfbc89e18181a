// The page view's settings dialogs: the page list, the page size, the grid,
// the default scale factor, the wire line width and the digits of
// operating-point labels. Each opens its window with the values in force
// and stores what OK hands back.
#include "schematic/view/ui/drav_page_view.h"

#include "schematic/dialogs/find_lists.h"
#include "schematic/dialogs/page_list.h"
#include "schematic/dialogs/ui/digits_dialog.h"
#include "schematic/dialogs/ui/find_dialog.h"
#include "schematic/dialogs/ui/grid_size_dialog.h"
#include "schematic/dialogs/ui/line_width_dialog.h"
#include "schematic/dialogs/ui/page_size_dialog.h"
#include "schematic/dialogs/ui/pages_dialog.h"
#include "schematic/dialogs/ui/passed_parameters_dialog.h"
#include "schematic/dialogs/ui/zoom_scale_dialog.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"
#include "schematic/model/config.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"
#include "schematic/model/wire.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace schematic {

namespace {

// The ids double as the case labels of OnSettingsDialog. A new one must be added here, to
// kSettingsDialogs and to that switch, because the switch silently ignores an id it has no case
// for.
enum SettingsDialog : int {
    kPagesDialog = 32850,
    kPageSizeDialog = 32963,
    kGridSizeDialog = 32965,
    kScaleFactorDialog = 32987,
    kWireWidthDialog = 33151,
    kDigitsDialog = 33162,
    kPassedParamsDialog = 33189,
    kFindDialog = 57636,
};

constexpr int kSettingsDialogs[] = {kPagesDialog,     kPageSizeDialog, kGridSizeDialog,     kScaleFactorDialog,
                                    kWireWidthDialog, kDigitsDialog,   kPassedParamsDialog, kFindDialog};

// The drawing's view list can hold views of other kinds; dynamic_cast yields null for those and
// they are left out. The result is a separate list of pointers that it does not own, so build it
// afresh for each use rather than keeping it.
std::vector<CDravPageView*> PanesOf(const CDravDrawing& drawing)
{
    std::vector<CDravPageView*> panes;
    for (CDravView* view : drawing.Views())
        if (auto* pane = dynamic_cast<CDravPageView*>(view))
            panes.push_back(pane);
    return panes;
}

// Compares two names without regard to case: "R12" equals "r12" but not "R1". The size test comes
// first because std::equal would otherwise read past the end of a shorter b. The characters are
// taken as unsigned char since std::tolower is undefined for negative values.
bool SameRefDes(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The wires come in the order of AllItems, so the front one, whose width OnWireLineWidth shows, is
// the first selected wire in that order.
std::vector<CDravWire*> SelectedWires(const CDravPage& page)
{
    std::vector<CDravWire*> wires;
    for (CDravDrwgItem* item : page.AllItems())
        if (auto* wire = platform::objectCast<CDravWire>(item); wire && wire->m_selected)
            wires.push_back(wire);
    return wires;
}

} // namespace

bool CDravPageView::HandlesSettingsDialog(int id)
{
    return std::find(std::begin(kSettingsDialogs), std::end(kSettingsDialogs), id) != std::end(kSettingsDialogs);
}

void CDravPageView::OnSettingsDialog(int id)
{
    switch (id) {
    case kPagesDialog: OnPages(); break;
    case kPageSizeDialog: OnPageSize(); break;
    case kGridSizeDialog: OnGridSize(); break;
    case kScaleFactorDialog: OnDefaultScaleFactor(); break;
    case kWireWidthDialog: OnWireLineWidth(); break;
    case kDigitsDialog: OnSignificantDigits(); break;
    case kPassedParamsDialog: OnFindPassedParams(); break;
    case kFindDialog: OnFind(); break;
    default: break;
    }
}

void CDravPageView::SetAllPanesToPage(std::int32_t number)
{
    for (CDravPageView* pane : PanesOf(m_drawing))
        pane->SetPageNumber(number);
}

// Sends the panes showing this page to the first other page in the drawing's order; panes on other
// pages stay where they are. Pages are compared by address, not by number. When the drawing has no
// other page, nothing moves.
void CDravPageView::MovePanesOffPage(const CDravPage& page)
{
    const CDravPage* other = nullptr;
    for (const auto& p : m_drawing.Pages())
        if (p.get() != &page) {
            other = p.get();
            break;
        }
    for (CDravPageView* pane : PanesOf(m_drawing))
        if (other && pane->GetPage() == &page)
            pane->SetPageNumber(other->m_number);
}

// The hooks let the dialog act on the page windows while it is still open, so their effects do not
// wait for OK. Closing and showing a page go to the host's callback when one is set, and otherwise
// fall back to the panes of this drawing.
void CDravPageView::OnPages()
{
    PageWindowHooks hooks;
    hooks.closeWindowsOf = [this](CDravPage& page) {
        if (closePageWindows)
            closePageWindows(page);
        else
            MovePanesOffPage(page);
    };
    hooks.switchAllViewsTo = [this](std::int32_t number) { SetAllPanesToPage(number); };
    hooks.followRenumbering = [this](const std::vector<std::pair<std::int32_t, std::int32_t>>& moves) {
        for (CDravPageView* pane : PanesOf(m_drawing)) {
            // Each pane is looked up once by its old number and moved at most once. With the moves
            // 1 to 2 and 2 to 1, a pane on page 1 ends on 2; applying the moves one after another
            // to all panes would bring it back to 1.
            const auto move =
                std::find_if(moves.begin(), moves.end(), [&](const auto& m) { return m.first == pane->PageNumber(); });
            if (move != moves.end())
                pane->SetPageNumber(move->second);
        }
    };
    hooks.showPage = [this](std::int32_t number) {
        if (showPageWindow)
            showPageWindow(number);
        else
            SetPageNumber(number);
    };
    CPagesDlg dialog(m_drawing, this, std::move(hooks), this);
    // If the parent view was closed during the dialog, this object may no longer exist, so the
    // return has to come before any member is used.
    if (dialog.DoModal() != CPagesDlg::IDOK || dialog.ParentViewClosed())
        return;
    m_drawing.SetModifiedFlag();
    if (rebuildPagesMenu)
        rebuildPagesMenu();
}

// The page size belongs to the drawing, while the units are a preference of the application. That
// is why the size goes to the drawing and its panes, and the shell hears about units only when
// they really changed.
void CDravPageView::OnPageSize()
{
    EditorPreferences& prefs = m_drawing.App().Preferences();
    const SheetSize page{m_drawing.m_pageWidth, m_drawing.m_pageHeight};
    CPageSizeDlg dialog(page, PageSizeChoice::OrientationOf(page),
                        prefs.units == 1 ? SheetUnits::Millimetres : SheetUnits::Inches, this);
    if (dialog.DoModal() != CPageSizeDlg::IDOK)
        return;
    const SheetSize size = dialog.Choice().PageSize();
    m_drawing.m_pageWidth = size.width;
    m_drawing.m_pageHeight = size.height;
    for (CDravPageView* pane : PanesOf(m_drawing)) {
        pane->SetPageSize(size.width, size.height);
        pane->InvalidateAll();
    }
    const std::int32_t units = dialog.Choice().Units() == SheetUnits::Millimetres ? 1 : 0;
    if (units != prefs.units) {
        prefs.units = units;
        m_drawing.App().Shell().UnitsPreferenceChanged();
    }
    m_drawing.SetModifiedFlag();
}

void CDravPageView::OnGridSize()
{
    EditorPreferences& prefs = m_drawing.App().Preferences();
    // The grid's unit button is brought into line with the general units before the dialog opens,
    // and this stays even after Cancel. After OK the direction reverses: the button chosen there
    // decides the general units.
    prefs.gridUnits = prefs.units == 1 ? kGridUnitsMillimetres : kGridUnitsInches;
    CGridSizeDlg dialog(prefs.gridDivSize, prefs.gridUnits, prefs.displayAll != 0, this);
    if (dialog.DoModal() != CGridSizeDlg::IDOK)
        return;
    const GridSizeChoice& grid = dialog.Choice();
    prefs.gridDivSize = grid.Pitch();
    prefs.gridUnits = grid.UnitsButton();
    prefs.gridDivUnit = grid.Subdivisions();
    prefs.displayAll = grid.AllDots() ? 1 : 0;
    const std::int32_t units = prefs.gridUnits == kGridUnitsMillimetres ? 1 : 0;
    if (units != prefs.units) {
        prefs.units = units;
        m_drawing.App().Shell().UnitsPreferenceChanged();
    }
    // The grid comes from shared preferences, so views of every kind are redrawn, not just page
    // panes.
    for (CDravView* view : m_drawing.Views())
        view->InvalidateAll();
}

void CDravPageView::OnDefaultScaleFactor()
{
    EditorPreferences& prefs = m_drawing.App().Preferences();
    CScaleFactorDlg dialog(prefs.scaleFactor, this);
    if (dialog.DoModal() != CScaleFactorDlg::IDOK)
        return;
    // The old zoom is kept to tell whether the drawing's own view changed; only then is it marked
    // modified. The new factor must be stored before ResetZoom, which takes its zoom from the
    // preferences.
    const double before = Zoom();
    prefs.scaleFactor = dialog.Factor();
    // The current point follows the zoom (OnZoomChanged).
    ResetZoom(m_ptPlace);
    if (Zoom() != before)
        m_drawing.SetModifiedFlag();
    InvalidateAll();
}

std::int32_t CDravPageView::DefaultWireWidth() const
{
    return m_drawing.App().Preferences().penWidth;
}

// With wires selected on the current page, the dialog changes those wires; with none, or without a
// page, it changes the default width. The unit button is remembered in both cases.
void CDravPageView::OnWireLineWidth()
{
    CDravPage* page = GetPage();
    const std::vector<CDravWire*> wires = page ? SelectedWires(*page) : std::vector<CDravWire*>{};
    EditorPreferences& prefs = m_drawing.App().Preferences();
    const std::int32_t width = wires.empty() ? prefs.penWidth : wires.front()->m_lineWidth;
    const std::optional<LineWidthAnswer> answer = RunLineWidthDialog(this, width, prefs.penUnits, "Wire Line Width");
    if (!answer)
        return;
    prefs.penUnits = answer->unitsButton;
    if (wires.empty()) {
        prefs.penWidth = answer->width;
        return;
    }
    for (CDravWire* wire : wires) {
        // Invalidated before and after the change, because the two widths cover different areas.
        // Without the first call, a wire made thinner could leave its old edges on the screen.
        InvalidateItemInAllPanes(*wire);
        wire->m_lineWidth = answer->width;
        InvalidateItemInAllPanes(*wire);
    }
    m_drawing.SetModifiedFlag();
}

void CDravPageView::OnSignificantDigits()
{
    EditorPreferences& prefs = m_drawing.App().Preferences();
    CSigDigitsDlg dialog(prefs.vSigDigits, this);
    if (dialog.DoModal() == CSigDigitsDlg::IDOK)
        prefs.vSigDigits = dialog.Digits();
}

} // namespace schematic

namespace schematic {

// Looks for the part in page order, under the name as given and also without a leading X. "xR5"
// finds a part named "XR5" or "r5", whichever comes first. A lone "X" is kept whole, since
// dropping it would leave nothing to search for.
bool CDravPageView::SelectPartByRefDes(const std::string& refDes)
{
    const std::string bare = refDes.size() > 1 && (refDes[0] == 'X' || refDes[0] == 'x') ? refDes.substr(1) : refDes;
    for (const auto& page : m_drawing.Pages())
        for (CDravDrwgItem* item : page->AllItems()) {
            // A negative id means the item has no part name to look up.
            if (item->m_partId < 0)
                continue;
            const std::string name = m_drawing.GetPartString(item->m_partId);
            if (!name.empty() && (SameRefDes(name, refDes) || SameRefDes(name, bare))) {
                m_drawing.FindAndSelect(item->m_partId, m_drawing.CurrentConfig(), false);
                return true;
            }
        }
    return false;
}

// Without a current configuration, an empty name goes into the first line. The callback ignores
// whether SelectPartByRefDes found the part.
void CDravPageView::OnFindPassedParams()
{
    const std::string& path = m_drawing.GetPathName();
    const CDravConfig* config = m_drawing.CurrentConfig();
    const std::string firstLine =
        PassedParamsFirstLine(path, config ? config->m_name : std::string(), m_drawing.App().Shell().SelectedSetup());
    CPassedParamsDlg dialog(
        PassedParamsPath(path), firstLine, [this](const std::string& part) { SelectPartByRefDes(part); }, this);
    dialog.DoModal();
}

} // namespace schematic

namespace schematic {

// The lambdas capture this view by pointer, which holds because DoModal returns only after the
// dialog has ended. Showing a page follows the same host-or-own-pane rule as in OnPages.
void CDravPageView::OnFind()
{
    CFindDlg dialog(
        m_drawing, [this](std::int32_t partId) { return BrowserRefDes(m_drawing, partId); },
        [this](CDravPage& page) {
            if (showPageWindow)
                showPageWindow(page.m_number);
            else
                SetPageNumber(page.m_number);
        },
        this);
    dialog.DoModal();
}

} // namespace schematic
