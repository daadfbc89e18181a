// The parts bin as a bar of the editor's main window: docked at the left
// (or right) side, shown and hidden by the "Parts Bin Window" command.
#pragma once

#include "schematic/dialogs/ui/parts_bin_bar_window.h"

class QDockWidget;
class QMainWindow;

namespace schematic {

struct PartsBinDock {
    static constexpr int kCommand = 33161;
    QDockWidget* dock = nullptr;
    CPartsBinBar* bar = nullptr;

    // The command's state: available while the bin has tabs, checked while
    // it shows.
    bool CommandEnabled() const;
    bool CommandChecked() const;
    // Hides a shown bar, shows a hidden one.
    void Toggle();
};

// Makes the bar, docks it at the frame's left side, loads the tabs and
// shows it when `shown` is set and it has tabs.
PartsBinDock CreatePartsBinDock(QMainWindow& frame, bool shown);

} // namespace schematic
