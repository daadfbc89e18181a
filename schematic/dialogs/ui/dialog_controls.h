#pragma once
// The editor's dialogs name their controls by id with the shared helpers.

#include "common/dialogs/ui/dialog_controls.h"

namespace schematic {

using korvalen::FindControl;
using korvalen::NamedControl;

} // namespace schematic
