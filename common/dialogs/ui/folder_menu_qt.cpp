/*
 * Replaces the tail of a Qt menu with entries from a menu model, building nested pop-ups by
 * recursion. Menu and model share their positions, so the first keep entries are left alone in one
 * and skipped in the other. The old actions go first, since new ones are appended at the end.
 */
#include "common/dialogs/ui/folder_menu_qt.h"

#include "platform/qt_text.h"

#include <QAction>

namespace korvalen {
namespace {

void AppendEntries(QMenu& menu, const MenuItems& items, std::size_t from, const MenuCommandHandler& handler)
{
    for (std::size_t i = from; i < items.size(); ++i) {
        const MenuEntry& entry = items[i];
        switch (entry.kind) {
        case MenuEntry::Kind::Separator: menu.addSeparator(); break;
        case MenuEntry::Kind::Popup: {
            QString title = platform::toQString(entry.text);
            if (title.startsWith(QLatin1Char('\t')))
                title.remove(0, 1);
            QMenu* sub = menu.addMenu(title);
            AppendEntries(*sub, entry.children, 0, handler);
            break;
        }
        case MenuEntry::Kind::Command: {
            QAction* action = menu.addAction(platform::toQString(entry.text));
            unsigned id = entry.id;
            action->setData(id);
            // The handler is copied into the connection, which lasts beyond this call.
            QObject::connect(action, &QAction::triggered, &menu, [handler, id] {
                if (handler)
                    handler(id);
            });
            break;
        }
        }
    }
}

} // namespace

void FillQMenu(QMenu& menu, const MenuItems& items, std::size_t keep, const MenuCommandHandler& handler)
{
    // This list is a copy, so removing actions does not shift the index.
    const QList<QAction*> actions = menu.actions();
    for (qsizetype i = static_cast<qsizetype>(keep); i < actions.size(); ++i) {
        QAction* action = actions[i];
        menu.removeAction(action);
        // A submenu owns its own menu action, so deleting the submenu covers both.
        if (QMenu* sub = action->menu())
            sub->deleteLater();
        if (action->parent() == &menu)
            action->deleteLater();
    }
    AppendEntries(menu, items, keep, handler);
}

} // namespace korvalen
