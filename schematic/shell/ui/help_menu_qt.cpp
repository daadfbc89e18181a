/*
 * Fills the Help popup from the folder's menu model and carries out a chosen entry. The model
 * decides what an id means; the opener passed in decides how a file is opened.
 */
#include "schematic/shell/ui/help_menu_qt.h"

#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QDesktopServices>
#include <QUrl>

namespace schematic {

bool OpenWithDesktop(const std::string& path)
{
    return QDesktopServices::openUrl(platform::nativeFileUrl(path));
}

void FillHelpMenu(QMenu& menu, HelpFolderMenu& help, const korvalen::MenuCommandHandler& handler)
{
    korvalen::MenuItems model(kHelpMenuKeptItems);
    help.Build(model);
    korvalen::FillQMenu(menu, model, kHelpMenuKeptItems, handler);
}

bool RunHelpFolderCommand(const HelpFolderMenu& help, std::uint32_t id, const DesktopOpener& open)
{
    const HelpFolderAction action = help.ActionFor(id);
    switch (action.kind) {
    case HelpFolderAction::Kind::None: return false;
    case HelpFolderAction::Kind::Message:
        platform::messages().show(action.text, kHelpFolderMessageTitle, platform::mb::Ok | platform::mb::IconWarning);
        return true;
    case HelpFolderAction::Kind::Open:
        // An empty opener counts as a failed one and leads to the same message. It is tested first
        // because calling an empty std::function throws.
        if (!open || !open(action.path))
            platform::messages().show("Nothing on this desktop can open '" + action.path + "'.", "Dravmont",
                                      platform::mb::Ok | platform::mb::IconWarning);
        return true;
    }
    return false;
}

} // namespace schematic
