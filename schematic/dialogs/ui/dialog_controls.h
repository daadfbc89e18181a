#pragma once
// The editor's dialogs name and find their controls by id with the shared
// helpers of common/dialogs/ui.

#include "common/dialogs/ui/dialog_controls.h"

namespace schematic {

using korvalen::FindControl;
using korvalen::NamedControl;

} // namespace schematic
