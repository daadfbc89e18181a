// The launcher's program selector window: four buttons (text editor,
// simulation, viewer, schematic editor) and the menu bar of the launcher's
// commands.
#pragma once

#include <memory>

class QObject;
class QWidget;

namespace launcher {

struct LauncherState;

// Makes the selector window (not shown). Closing it runs ExitLauncher.
std::unique_ptr<QWidget> CreateSelectorWindow(LauncherState& launcher);
// Menu commands by their ids (4000 New ... 4006 Reset, 10002 Open, 10006 Exit).
void RunLauncherCommand(LauncherState& launcher, int id, QWidget* parent);
// The notification-area icon (when the desktop has one): a left click opens
// the "About Marriks" box whose OK ends every tool and the launcher; the
// context menu offers About and Exit. Owned by the caller.
std::unique_ptr<QObject> CreateTrayIcon(LauncherState& launcher);
// The "About Marriks" box; true when "Exit Marriks" was chosen.
bool ShowAboutMarriks(QWidget* parent);

// The open and new project dialogs; true when a circuit was chosen.
bool OpenProjectDialog(LauncherState& launcher, QWidget* parent);
bool NewProjectDialog(LauncherState& launcher, QWidget* parent);

} // namespace launcher
