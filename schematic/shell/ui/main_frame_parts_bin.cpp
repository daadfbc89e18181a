// The main window's parts bin: made with the window, shown as the
// preference "ShowPartsBin" says, dropping parts on the active drawing
// window's active pane.
#include "schematic/shell/ui/main_frame.h"

#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/part_browser_driver.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/dock_frame.h"
#include "schematic/shell/ui/drav_app.h"
#include "schematic/view/ui/drav_page_view.h"

#include <QDockWidget>

namespace drav5 {

// Wires the bin's three callbacks to this window. They capture this, so the frame has to outlive
// the bar that holds them.
void CMainFrame::BuildPartsBin()
{
    m_partsBin = schematic::CreatePartsBinDock(*this, m_app.Context().Preferences().showPartsBin != 0);
    schematic::FloatingBarKeeper::Install(m_partsBin.dock);
    // Looked up afresh at each call, so the bin follows whichever child frame and pane are active
    // at that moment. Without a child frame or an active pane the target goes back as constructed.
    m_partsBin.bar->activeView = [this] {
        schematic::BinDropTarget target;
        schematic::CChildFrame* frame = ActiveChildFrame();
        schematic::CDravPageView* view = frame ? frame->ActiveView() : nullptr;
        if (!view)
            return target;
        target.view = view;
        target.drawing = &frame->Drawing();
        // The closure keeps the raw view pointer, so a target is good for as long as that pane
        // exists.
        target.place = [view](QPoint global, platform::Point32 centre, std::int32_t partId) {
            view->PlaceDroppedPart(global, centre, partId);
        };
        return target;
    };
    m_partsBin.bar->onTabsChanged = [this] {
        if (schematic::CDravDrawing* drawing = ActiveDrawing()) {
            schematic::PreferredPartsMenu menu;
            drawing->RestorePreferredPartsMenu(&menu);
        }
        UpdateCommandStates();
    };
    QDockWidget* dock = m_partsBin.dock;
    // The dock is hidden, not deleted, so the pointers in m_partsBin stay usable for showing it
    // again.
    m_partsBin.bar->onClose = [this, dock] {
        dock->hide();
        UpdateCommandStates();
    };
}

} // namespace drav5
