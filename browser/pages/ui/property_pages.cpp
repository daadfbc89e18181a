#include "browser/pages/ui/property_pages.h"

#include "browser/pages/ui/failure_page.h"
#include "browser/pages/ui/part_model_page.h"
#include "browser/pages/ui/tolerance_page.h"

namespace browser::pages {

void InstallPropertyPages(WidgetPartSheets& sheets, PartCatalog* catalog)
{
    sheets.SetPageMaker(SheetPageKind::Tolerance, [](Part& part) { return std::make_unique<d_monte>(part); });
    sheets.SetPageMaker(SheetPageKind::Failure, [](Part& part) { return std::make_unique<d_failed>(part); });
    if (catalog)
        sheets.SetPageMaker(SheetPageKind::PartModel,
                            [catalog](Part& part) { return std::make_unique<D_PartModel>(part, *catalog); });
}

} // namespace browser::pages
