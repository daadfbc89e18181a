#include "schematic/dialogs/ui/dialog_windows.h"
