/*
 * Puts the parts bin bar into a dock widget of the main window and answers for the command that
 * shows and hides it. Qt's parent chain owns both widgets, so a PartsBinDock can be copied but
 * must not be used once the frame is gone.
 */
#include "schematic/dialogs/ui/parts_bin_dock.h"

#include <QDockWidget>
#include <QMainWindow>

namespace schematic {

bool PartsBinDock::CommandEnabled() const
{
    return bar && bar->Model().TabCount() > 0;
}

bool PartsBinDock::CommandChecked() const
{
    return CommandEnabled() && dock->isVisible();
}

void PartsBinDock::Toggle()
{
    if (!dock)
        return;
    dock->setVisible(!dock->isVisible());
}

PartsBinDock CreatePartsBinDock(QMainWindow& frame, bool shown)
{
    PartsBinDock parts;
    parts.dock = new QDockWidget(QStringLiteral("Preferred Parts Bin"), &frame);
    parts.dock->setObjectName(QStringLiteral("2008"));
    parts.dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // The bar draws its own caption and close button while docked.
    parts.dock->setTitleBarWidget(new QWidget(parts.dock));
    parts.bar = new CPartsBinBar(parts.dock);
    parts.dock->setWidget(parts.bar);
    frame.addDockWidget(Qt::LeftDockWidgetArea, parts.dock);
    QDockWidget* dock = parts.dock;
    // Captures the dock pointer itself, because the local struct ends with this function.
    parts.bar->onClose = [dock] { dock->hide(); };
    parts.bar->Initialize();
    parts.dock->setVisible(shown && parts.bar->Model().TabCount() > 0);
    return parts;
}

} // namespace schematic
