/*
 * Fills the Calculator and Help menus from a ScriptMenus object, opens the file behind a help
 * command id, and maps Qt keys to script hot-key codes. Help ids are resolved through the
 * ScriptMenus passed in, so it should be the one that built the menu.
 */
#include "viewer/shell/ui/script_menus_ui.h"

#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QDesktopServices>
#include <QUrl>

namespace viewershell {

void BuildScriptMenus(ScriptMenus& menus, QMenu* calculator, QMenu* help, const MenuCommandHandler& handler)
{
    if (calculator) {
        // The same kept count goes to the model and to FillQMenu, so both agree where the folder
        // items start.
        MenuItems model(kCalculatorKeptItems);
        menus.BuildScriptsMenu(model);
        FillQMenu(*calculator, model, kCalculatorKeptItems, handler);
    }
    if (help) {
        MenuItems model(kHelpKeptItems);
        menus.BuildHelpMenu(model);
        FillQMenu(*help, model, kHelpKeptItems, handler);
    }
}

bool OpenHelpCommand(const ScriptMenus& menus, unsigned id)
{
    std::optional<std::string> path = HelpCommandTarget(menus, id);
    // An id without a target returns false silently; only a failed open shows the message.
    if (!path)
        return false;
    if (QDesktopServices::openUrl(platform::nativeFileUrl(*path)))
        return true;
    platform::messages().show("Nothing on this desktop can open '" + *path + "'.", "Plotvane",
                              platform::mb::Ok | platform::mb::IconWarning);
    return false;
}

int VirtualKeyFromQtKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_PageUp: return vk::PgUp;
    case Qt::Key_PageDown: return vk::PgDn;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    default: break;
    }
    // Qt numbers its function keys consecutively, so Key_F5 gives vk::F1 + 4, while F13 falls
    // through to 0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return vk::F1 + (qtKey - Qt::Key_F1);
    return 0;
}

} // namespace viewershell
