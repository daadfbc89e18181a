// The Simulation Control dialog: a Qt view of SimControlModel over the run
// options record.
#pragma once

class QWidget;

namespace launcher {

struct LauncherState;

// Runs the dialog modally and then reloads the run controller's copy of the
// options. True when OK stored the options.
bool ShowSimulationControl(LauncherState& launcher, QWidget* parent);

} // namespace launcher
