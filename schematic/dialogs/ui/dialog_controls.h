#pragma once
// The dialog windows' controls named by their ids live in the shared dialog
// library; the schematic editor's windows use them under their own namespace.

#include "common/dialogs/ui/dialog_controls.h"

namespace schematic {

using korvalen::FindControl;
using korvalen::NamedControl;

} // namespace schematic
