// Puts the Part / Model, Tolerance/Sweep/Optimize and Failure Modes pages
// into the part sheets a WidgetPartSheets runs.
#pragma once

#include "browser/sheet/ui/part_sheet_service.h"

namespace browser::pages {

class PartCatalog;

// catalog: the part catalogue the Part / Model page reads (not owned; it
// must outlive the sheets); none: sheets have no Part / Model page.
void InstallPropertyPages(WidgetPartSheets& sheets, PartCatalog* catalog);

} // namespace browser::pages
