// Puts the Part / Model, Tolerance/Sweep/Optimize and Failure Modes pages
// into the part sheets a WidgetPartSheets runs.
#pragma once

#include "browser/pages/ui/part_model_page.h"
#include "browser/sheet/ui/part_sheet_service.h"

namespace browser::pages {

class PartCatalog;

// catalog: the part catalogue the Part / Model page reads (not owned; it
// must outlive the sheets); none: sheets have no Part / Model page.
// replaceByNewPart: what the Part / Model page's Replace does with a
// subcircuit or code model entry (none: nothing). The Part / Model and
// Tolerance/Sweep/Optimize pages' "Help" opens the sheets' pageHelp.
void InstallPropertyPages(WidgetPartSheets& sheets, PartCatalog* catalog,
                          D_PartModel::NewPartReplacer replaceByNewPart = {});

} // namespace browser::pages
