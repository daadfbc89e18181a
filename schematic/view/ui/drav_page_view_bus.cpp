// The page view's part in the renumbering of reference designators (the
// drawing's "Manual..." and "Automatic" commands, and clicks handed to the
// open renumbering window) and the "Operating Point" window that shows what
// an operating-point probe read.
#include "schematic/view/ui/drav_page_view.h"

#include "platform/message_service.h"
#include "schematic/dialogs/ui/op_window_dialog.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/drawing_command_ids.h"
#include "schematic/model/page.h"
#include "schematic/view/view_geometry.h"

namespace schematic {

bool CDravPageView::HandlesRefDesCommand(int id)
{
    return id == drawcmd::RefDesManual || id == drawcmd::RefDesAutomatic;
}

// Enabled when the page holds an item of the current configuration; both
// carry a check mark while the renumbering window is open.
CommandState CDravPageView::UpdateRefDesCommand(int id) const
{
    const CDravPage* page = GetPage();
    return {page && page->HasIncludedItems(), m_drawing.CommandChecked(id) == 1};
}

bool CDravPageView::OnRefDesCommand(int id)
{
    if (CDravPage* page = GetPage(); page && id == drawcmd::RefDesManual)
        page->StartGroup();
    return m_drawing.OnCommand(id);
}

bool CDravPageView::HandRefDesClick(Point32 viewPoint)
{
    CDravPage* page = GetPage();
    EditorShell& shell = m_drawing.App().Shell();
    if (!page || !shell.RefDesWindowOpen(m_drawing))
        return false;
    const Point32 p = schematic::ViewToDrawing(viewPoint, Zoom());
    CDravDrwgItem* item = page->HitTestItem(p.x, p.y);
    if (item && item->m_selected)
        platform::messages().beep(platform::mb::IconError);
    else if (item)
        shell.AssignRefDesOnClick(m_drawing, *item, *page);
    return true;
}

void CDravPageView::ShowOpWindow(const OpReadout& readout)
{
    if (!m_opWindow) {
        m_opWindow = new COperatingPointDlg(this);
        m_opWindow->SetTipMode(true);
    }
    m_opWindow->ShowValues(readout.text, readout.device ? 1 : 0);
    m_opWindow->show();
    m_opWindow->raise();
}

} // namespace schematic
