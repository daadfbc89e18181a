/*
 * Keeps the preview's current sheet, zoom state and displayed count consistent as the buttons are
 * pressed. The count chosen while zoomed out is remembered separately, because zooming in forces
 * one sheet and zooming back out restores the choice. The sheet total is passed in by the caller,
 * so KeepWithin has to follow a layout change.
 */
#include "schematic/view/print_preview_rules.h"

#include <algorithm>

namespace schematic {

void PrintPreviewRules::ToggleFitToSheet()
{
    m_session.fitToSheet = !m_session.fitToSheet;
    m_zoom = 0;
    // Both counts are reset together, or a later zoom out would bring back the other mode's count.
    m_displayed = m_displayedZoomedOut = DisplayedForMode();
}

std::string PrintPreviewRules::FitButtonText() const
{
    return m_session.fitToSheet ? "Ti&le" : "&Fit to Sheet";
}

void PrintPreviewRules::ToggleTwoSheets()
{
    if (m_zoom != 0)
        return;
    m_displayed = m_displayed == 1 ? 2 : 1;
    m_displayedZoomedOut = m_displayed;
}

ControlText PrintPreviewRules::TwoSheetButton(std::int32_t sheets) const
{
    // While zoomed in m_displayed is 1, so the caption follows the remembered count.
    const int counted = m_zoom == 0 ? m_displayed : m_displayedZoomedOut;
    // With two displayed the button stays usable even for a single sheet, so the user can switch
    // back.
    const bool enabled = m_zoom == 0 && (sheets >= 2 || m_displayed == 2);
    return {counted == 1 ? "Two Sheets" : "One Sheet", enabled};
}

bool PrintPreviewRules::CanGoNext(std::int32_t sheets) const
{
    // Counts from the last sheet shown: at sheet 3 of 4 with two shown, 3 + 2 - 1 is 4, so there
    // is no next.
    return m_sheet + SheetsShown(sheets) - 1 < sheets;
}

void PrintPreviewRules::NextSheet(std::int32_t sheets)
{
    if (CanGoNext(sheets))
        ++m_sheet;
}

void PrintPreviewRules::PrevSheet()
{
    if (m_sheet > 1)
        --m_sheet;
}

void PrintPreviewRules::KeepWithin(std::int32_t sheets)
{
    m_sheet = std::clamp(m_sheet, 1, std::max(sheets, 1));
}

void PrintPreviewRules::ZoomIn()
{
    if (!CanZoomIn())
        return;
    // Saved just on leaving the zoomed-out state; a second step in would overwrite the choice with
    // 1.
    if (m_zoom == 0)
        m_displayedZoomedOut = m_displayed;
    ++m_zoom;
    m_displayed = 1;
}

void PrintPreviewRules::ZoomOut()
{
    if (!CanZoomOut())
        return;
    --m_zoom;
    if (m_zoom == 0)
        m_displayed = m_displayedZoomedOut;
}

std::string PrintPreviewRules::SheetLabel(std::int32_t sheets) const
{
    if (SheetsShown(sheets) == 2)
        return "Sheets: " + std::to_string(m_sheet) + "-" + std::to_string(m_sheet + 1);
    return "Sheet: " + std::to_string(m_sheet);
}

PrintPreviewRules::PageLabel PrintPreviewRules::PageLabelFor(bool haveDrawing, std::int32_t page, std::int32_t pages)
{
    if (!haveDrawing)
        return {{"Page 1 of 1 Drawing Pages", false}, false};
    if (pages <= 1)
        return {{"Page 1 of 1 Drawing Page", true}, false};
    return {{"Page " + std::to_string(page) + " of " + std::to_string(pages) + " Drawing Pages", true}, true};
}

int PrintPreviewRules::SheetsShown(std::int32_t sheets) const
{
    return m_displayed == 2 && m_sheet + 1 <= sheets ? 2 : 1;
}

} // namespace schematic
