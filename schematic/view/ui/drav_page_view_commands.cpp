// The page view's command table: which commands the view answers, whether
// each can run now, and running it. Editing goes through the page's
// undo-recording operations; the clipboard through drawing_clipboard.h.
#include "schematic/view/ui/drav_page_view.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/drawing_command_ids.h"
#include "schematic/model/art.h"
#include "schematic/model/drawing_item.h"
#include "schematic/model/labels.h"
#include "schematic/model/layer.h"
#include "schematic/model/op_labels.h"
#include "schematic/model/page.h"
#include "schematic/view/drawing_clipboard.h"
#include "schematic/view/ui/border_dialog.h"
#include "schematic/view/ui/drawing_clipboard_qt.h"

#include <algorithm>
#include <iterator>

namespace schematic {

namespace {

// Claims, describes and runs the view's commands, each known only by its integer id.
// HandlesViewCommand decides whether an id belongs here, UpdateViewCommand gives its enabled and
// checked state, and OnViewCommand runs it. Both chains try one command family after another, so
// the order of the tests decides who answers an id, and a new id needs a place in all three. Edit
// commands come last, because they need a page and give way to a label being typed.
enum ViewCommand : int {
    kEditClear = 57632,
    kEditCopy = 57634,
    kEditCut = 57635,
    kEditPaste = 57637,
    kEditUndo = 57643,
    kEditRedo = 57644,
    kSelectAllLayer = 32782,
    kSelectAllPage = 32783,
    kSelectAllConfigurations = 32784,
    kRotate = 32774,
    kFlip = 32970,
    kMoveToFront = 33145,
    kMoveToBack = 33146,
    kShowGrid = 32851,
    kSnapPartsToGrid = 32967,
    kSnapArtToGrid = 33147,
    kWarnParamChange = 33110,
    kBorderAndTitleBlock = 33031,
};

// The display switches the drawing keeps (CDravDrawing::OnCommand).
bool IsDrawingDisplaySwitch(int id)
{
    // Both ends are included, so an id numbered between them is sent to the drawing as a display
    // switch.
    return id >= drawcmd::FirstDisplaySwitch && id <= drawcmd::LastDisplaySwitch;
}

bool IsEditCommand(int id)
{
    switch (id) {
    case kEditClear:
    case kEditCopy:
    case kEditCut:
    case kEditPaste:
    case kEditUndo:
    case kEditRedo:
    case kSelectAllLayer:
    case kSelectAllPage:
    case kSelectAllConfigurations:
    case kRotate:
    case kFlip:
    case kMoveToFront:
    case kMoveToBack: return true;
    default: return false;
    }
}

// The editor's settings the view switches: grid shown, snapping of parts and
// of art, the warning before a parameter change.
bool IsSettingSwitch(int id)
{
    return id == kShowGrid || id == kSnapPartsToGrid || id == kSnapArtToGrid || id == kWarnParamChange;
}

// A text label turns but does not mirror; embedded objects and operating
// point labels do neither on their own.
bool CanTurnAlone(const CDravDrwgItem& item, bool mirror)
{
    // These two are refused for rotating as well as flipping, so they are ruled out before mirror
    // is looked at.
    if (platform::objectCast<CDravOLEItem>(&item) || platform::objectCast<COPLabel>(&item))
        return false;
    // A relative label also passes the cast to CDravLabel, hence the second cast to leave it out.
    // A plain label gives true for rotate and false for flip; a relative label gives true for
    // both.
    const bool textLabel = platform::objectCast<CDravLabel>(&item) && !platform::objectCast<CDravRelativeLabel>(&item);
    return !(mirror && textLabel);
}

bool TurnEnabled(const CDravPage& page, bool mirror)
{
    // No single item means either none or several, and the count below tells them apart: 0
    // disables, 2 enables. The rule for lone items is not applied to a group, so a group holding a
    // text label still enables Flip; the page can refuse it later, in TurnSelection.
    if (const CDravDrwgItem* single = page.GetSingleSelection())
        return CanTurnAlone(*single, mirror);
    return page.CountSelected() >= 2;
}

} // namespace

bool CDravPageView::HandlesViewCommand(int id)
{
    // OnViewCommand starts with this test, so OnTypingCommand only sees ids that one of these
    // tests accepts.
    return IsEditCommand(id) || IsDrawingDisplaySwitch(id) || IsSettingSwitch(id) || IsZoomCommand(id) ||
           id == kBorderAndTitleBlock || HandlesLabelCommand(id) || HandlesLayerCommand(id) ||
           HandlesCharsCommand(id) || HandlesPrintCommand(id) || HandlesRefDesCommand(id) ||
           HandlesSettingsDialog(id) || HandlesSubdrawingCommand(id) || HandlesDspCommand(id) || HandlesItemCommand(id);
}

CommandState CDravPageView::UpdateViewCommand(int id)
{
    // Display switches need no page to be enabled. Only the answer 1 from the drawing shows as a
    // check mark.
    if (IsDrawingDisplaySwitch(id))
        return {true, m_drawing.CommandChecked(id) == 1};
    if (id == kBorderAndTitleBlock || HandlesSettingsDialog(id) || HandlesSubdrawingCommand(id))
        return {true, false};
    if (HandlesLayerCommand(id))
        return UpdateLayerCommand(id);
    if (HandlesCharsCommand(id))
        return UpdateCharsCommand(id);
    if (HandlesPrintCommand(id))
        return UpdatePrintCommand(id);
    if (HandlesRefDesCommand(id))
        return UpdateRefDesCommand(id);
    if (HandlesDspCommand(id))
        return UpdateDspCommand(id);
    if (HandlesItemCommand(id))
        return UpdateItemCommand(id);
    const EditorPreferences& prefs = Prefs();
    switch (id) {
    case kShowGrid: return {true, prefs.showGrid != 0};
    case kSnapPartsToGrid: return {true, prefs.snapToGrid};
    case kSnapArtToGrid: return {true, prefs.artSnapToGrid != 0};
    case kWarnParamChange: return {true, prefs.paramWarn != 0};
    default: break;
    }
    if (IsZoomCommand(id))
        return {ZoomCommandEnabled(id), false};
    // Typing a label in place: its commands, and the text box's.
    if (HandlesLabelCommand(id))
        return UpdateLabelCommand(id);
    // Asked before the page, so that an edit command can apply to the text being typed. An empty
    // result means typing has no say, and the page decides.
    if (const std::optional<CommandState> typing = UpdateTypingCommand(id)) // while a label is typed
        return *typing;
    const CDravPage* page = GetPage();
    if (!page || !IsEditCommand(id))
        return {};
    switch (id) {
    case kEditUndo: return {!IsEditingText() && page->HasUndo(), false};
    case kEditRedo: return {!IsEditingText() && page->HasRedo(), false};
    case kEditPaste: return {CQtDrawingClipboard().HoldsItems(), false};
    case kRotate:
    case kFlip: return {TurnEnabled(*page, id == kFlip), false};
    case kMoveToFront:
    case kMoveToBack: return {page->CanReorderSelection(), false};
    case kSelectAllLayer:
    case kSelectAllPage:
    case kSelectAllConfigurations: return {true, false};
    // IsEditCommand has filtered the ids above, so only these three arrive here. A new edit id
    // without its own case would be enabled by the selection alone.
    default: // copy, cut, erase
        return {page->CountSelected() > 0, false};
    }
}

bool CDravPageView::OnViewCommand(int id)
{
    // False tells the caller the id is not the view's. True from most branches below means
    // claimed, not done: Erase with nothing selected still returns true. Zoom, display and
    // renumbering commands return their own handler's answer.
    if (!HandlesViewCommand(id))
        return false;
    if (IsZoomCommand(id))
        return OnZoomCommand(id);
    if (IsDrawingDisplaySwitch(id))
        return m_drawing.OnCommand(id);
    if (HandlesRefDesCommand(id))
        return OnRefDesCommand(id);
    if (IsSettingSwitch(id)) {
        ToggleSettingSwitch(id);
        return true;
    }
    if (id == kBorderAndTitleBlock) {
        EditBorderAndTitleBlock();
        return true;
    }
    if (HandlesLayerCommand(id)) {
        OnLayerCommand(id);
        return true;
    }
    if (HandlesCharsCommand(id)) {
        OnCharsCommand(id);
        return true;
    }
    if (HandlesPrintCommand(id)) {
        OnFilePrintPreview();
        return true;
    }
    if (HandlesSettingsDialog(id)) {
        OnSettingsDialog(id);
        return true;
    }
    if (HandlesSubdrawingCommand(id)) {
        OnPlaceSubdrawing();
        return true;
    }
    if (HandlesDspCommand(id)) {
        OnDspCommand(id);
        return true;
    }
    if (HandlesItemCommand(id)) {
        OnItemCommand(id);
        return true;
    }
    // Typing a label in place: its commands, and the text box's.
    if (HandlesLabelCommand(id)) {
        OnLabelCommand(id);
        return true;
    }
    // Must come before the page's commands: an id the text box takes stops here, so it cannot also
    // change the selected items.
    if (OnTypingCommand(id)) // while a label is typed
        return true;
    CDravPage* page = GetPage();
    if (!page)
        return true;
    // Copy, cut and paste say why they could not run; the others run only
    // when their state allows.
    if (id == kEditCopy || id == kEditCut || id == kEditPaste) {
        RunClipboardCommand(*page, id);
        return true;
    }
    // The state is asked again at the moment of running because RunEditCommand checks nothing
    // itself. Undo without a recorded step, for example, ends here.
    if (!UpdateViewCommand(id).enabled)
        return true;
    RunEditCommand(*page, id);
    return true;
}

// The last branch takes whatever the first three do not, so callers must pass only ids accepted by
// IsSettingSwitch. Integer settings count as on when nonzero: 2 becomes 0, and the next toggle
// gives 1.
void CDravPageView::ToggleSettingSwitch(int id)
{
    EditorPreferences& prefs = m_drawing.App().Preferences();
    if (id == kShowGrid)
        prefs.showGrid = prefs.showGrid ? 0 : 1;
    else if (id == kSnapPartsToGrid)
        prefs.snapToGrid = !prefs.snapToGrid;
    else if (id == kSnapArtToGrid)
        prefs.artSnapToGrid = prefs.artSnapToGrid ? 0 : 1;
    else
        prefs.paramWarn = prefs.paramWarn ? 0 : 1;
    for (CDravView* view : m_drawing.Views())
        view->InvalidateAll();
}

void CDravPageView::EditBorderAndTitleBlock()
{
    EditorPreferences& prefs = m_drawing.App().Preferences();
    // Kept for comparison, so that OK without a change neither marks the drawing modified nor
    // repaints it.
    const BorderRecord before = BorderRecord::FromWords(m_drawing.m_border);
    CBorderDlg dialog(&m_drawing, this, this);
    dialog.SetUnits(prefs.units);
    dialog.LoadBorderRecord(before);
    if (dialog.DoModal() != CBorderDlg::IDOK)
        return;
    // Any nonzero choice is stored as 1, so the preference written below is always 0 or 1.
    const std::int32_t units = dialog.GetUnits() == 0 ? 0 : 1;
    const BorderRecord after = BorderAfterDialog(
        before, {dialog.GetLineWidth(), dialog.GetDistance(), dialog.GetShowBorder(), dialog.GetShowCoordinates()});
    if (after != before) {
        after.ToWords(m_drawing.m_border);
        m_drawing.SetModifiedFlag();
        for (CDravView* view : m_drawing.Views())
            view->InvalidateAll();
    }
    // Units belong to the application's preferences and not to the drawing, so changing them alone
    // leaves the drawing unmodified; the shell is told instead.
    if (units != prefs.units) {
        prefs.units = units;
        m_drawing.App().Shell().UnitsPreferenceChanged();
    }
}

void CDravPageView::RunClipboardCommand(CDravPage& page, int id)
{
    CQtDrawingClipboard clipboard;
    // The copy is made inside the condition of the second branch, for Copy and Cut alike, and the
    // id is tested after it. Swapping the two operands would leave plain Copy doing nothing.
    if (id == kEditPaste) {
        PasteItems(page, *this, clipboard);
    } else if (CopySelection(page, *this, clipboard) == ClipboardProblem::None && id == kEditCut) {
        // Only what reached the clipboard is erased.
        page.EraseSelected(this);
    }
    InvalidateAll();
}

// Expects an id that UpdateViewCommand has just reported as enabled. The select-all commands pass
// their id on, and the page chooses the extent from it.
void CDravPageView::RunEditCommand(CDravPage& page, int id)
{
    switch (id) {
    case kEditUndo: m_drawing.OnEditUndo(*this); break;
    case kEditRedo: m_drawing.OnEditRedo(*this); break;
    case kEditClear: page.EraseSelected(this); break;
    case kSelectAllLayer:
    case kSelectAllPage:
    case kSelectAllConfigurations: page.SelectItems(true, this, id); break;
    case kRotate:
    case kFlip: TurnSelection(page, id == kFlip); break;
    case kMoveToFront:
    case kMoveToBack: page.ReorderSelection(id == kMoveToFront); break;
    default: break;
    }
    InvalidateAll();
}

// One selected item turns about its own reference point, which becomes the
// current point; a larger selection turns as a whole.
void CDravPageView::TurnSelection(CDravPage& page, bool mirror)
{
    CDravDrwgItem* single = page.GetSingleSelection();
    if (!single) {
        // The page may turn down a group that TurnEnabled let through, since that checks only the
        // count; the beep reports it.
        if (!page.RotateOrFlipSelection(this, mirror))
            platform::messages().beep(platform::mb::IconError);
        return;
    }
    // The drawing moves to the item's layer before the turn. An item without a layer leaves the
    // current one as it is.
    if (single->m_layer && single->m_layer != page.CurrentLayer())
        m_drawing.SetCurrentLayer(single->m_layer->m_number);
    // Invalidated before and after the turn, because the item can cover a different area
    // afterwards and the old image would otherwise remain.
    InvalidateItemInAllPanes(*single);
    if (mirror)
        page.FlipItem(single);
    else
        page.RotateItem(single);
    const bool art = platform::objectCast<CDravArt>(single) != nullptr;
    // Read after the turn, so the place point follows the item's new position. It is converted to
    // view coordinates at the current zoom before snapping.
    m_ptPlace = SnapPointForTool(schematic::DrawingToView({single->m_x, single->m_y}, Zoom()), art);
    InvalidateItemInAllPanes(*single);
}

} // namespace schematic
