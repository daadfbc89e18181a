// The view's characteristics commands: the "Drawing Item Colors" sheet and
// what its OK gives to the drawing, the global colours of the view, the
// drawing-shape menu's "Text Font..." on the selected labels; the drawing's
// artwork commands and tools pass through to the drawing.
#include "common/dialogs/ui/color_dialogs_ui.h"
#include "schematic/dialogs/characteristics.h"
#include "schematic/dialogs/ui/characteristics_windows.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "schematic/view/ui/drav_page_view.h"

namespace schematic {

namespace {

enum CharsCommand : int {
    kItemColors = 32902,
    kGlobalColors = 32975,
    kShapeTextFont = 33158,
    kLabelFont = 32854,
};

bool HasSelectedLabel(const CDravPage& page)
{
    for (const CDravDrwgItem* i : page.IncludedItems(&CDravLabel::kClass))
        if (i->m_selected)
            return true;
    return false;
}

} // namespace

bool CDravPageView::HandlesCharsCommand(int id)
{
    return id == kItemColors || id == kGlobalColors || id == kShapeTextFont || CDravDrawing::HandlesArtCommand(id);
}

CommandState CDravPageView::UpdateCharsCommand(int id) const
{
    if (CDravDrawing::HandlesArtCommand(id))
        return {m_drawing.ArtCommandEnabled(id), false};
    const CDravPage* page = GetPage();
    if (id == kShapeTextFont)
        return {page && !IsEditingText() && HasSelectedLabel(*page), false};
    return {page != nullptr, false};
}

void CDravPageView::OnCharsCommand(int id)
{
    // The drawing's artwork commands and tools act on the drawing's views.
    if (CDravDrawing::HandlesArtCommand(id)) {
        if (m_drawing.ArtCommandEnabled(id))
            m_drawing.OnCommand(id);
        return;
    }
    CDravPage* page = GetPage();
    if (!page)
        return;
    switch (id) {
    case kItemColors: {
        CItemCharsDlg sheet("Drawing Item Colors", m_drawing, *page, this);
        const int answer = runItemCharsSheet ? runItemCharsSheet(sheet) : sheet.DoModal();
        if (answer != 1)
            return;
        const ItemCharsSheet& result = sheet.Sheet();
        if (const ItemChars* record = result.GetTargetRecord())
            ApplyItemChars(m_drawing, *page, result.GetApplyTarget(), *record, result.GetUseParent(), this);
        return;
    }
    case kGlobalColors: {
        EditorPreferences& prefs = m_drawing.App().Preferences();
        korvalen::GlobalColors colours{prefs.selectionColor, prefs.highlightColor, prefs.thirdColor};
        const korvalen::GlobalColors before = colours;
        korvalen::CGlobalColorsDlg dialog(this, &colours);
        const int answer = runGlobalColors ? runGlobalColors(dialog) : dialog.DoModal();
        if (answer != 1 || colours == before)
            return;
        prefs.selectionColor = colours.selected;
        prefs.highlightColor = colours.highlighted;
        prefs.thirdColor = colours.grid;
        for (CDravView* v : m_drawing.Views())
            v->InvalidateAll();
        return;
    }
    case kShapeTextFont:
        // The same font command as the label menu's, on the selected labels.
        if (HasSelectedLabel(*page))
            OnLabelCommand(kLabelFont);
        return;
    default: return;
    }
}

} // namespace schematic
