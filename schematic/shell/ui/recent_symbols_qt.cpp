/*
 * Rebuilds the recent-file part of a menu in place: the actions of the last fill are taken out,
 * then new ones go in before the anchor and into the caller's vector, which ties one fill to the
 * next.
 */
#include "schematic/shell/ui/recent_symbols_qt.h"

#include "platform/qt_text.h"
#include "schematic/shell/symbol_edit_commands.h"

namespace schematic {

void FillRecentSymbolMenu(QMenu& menu, QAction* anchor, std::vector<QAction*>& items, const RecentMenu& recent,
                          const std::function<void(std::uint32_t id)>& open)
{
    for (QAction* action : items) {
        menu.removeAction(action);
        // Deletion is deferred because a refill may run from the triggered signal of one of these
        // actions.
        action->deleteLater();
    }
    items.clear();
    auto add = [&](std::uint32_t id, const std::string& text) {
        auto* action = new QAction(platform::toQString(text), &menu);
        action->setData(id);
        action->setStatusTip(QString::fromLatin1(kRecentSymbolPrompt));
        // open is captured by copy, as the caller's reference may be gone when the item is chosen.
        QObject::connect(action, &QAction::triggered, &menu, [open, id] {
            if (open)
                open(id);
        });
        menu.insertAction(anchor, action);
        items.push_back(action);
        return action;
    };
    if (!recent.enabled) {
        // The placeholder enters items too, so the next fill removes it.
        add(kFirstRecentSymbolCommand, kRecentSymbolPlaceholder)->setEnabled(false);
        return;
    }
    for (const RecentMenuItem& item : recent.items)
        add(item.id, item.text);
}

} // namespace schematic
