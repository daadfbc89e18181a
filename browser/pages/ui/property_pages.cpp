#include "browser/pages/ui/property_pages.h"

#include "browser/dialogs/ui/prompt_dialogs.h"
#include "browser/pages/ui/failure_page.h"
#include "browser/pages/ui/part_model_page.h"
#include "browser/pages/ui/tolerance_page.h"

namespace browser::pages {

void InstallPropertyPages(WidgetPartSheets& sheets, PartCatalog* catalog, D_PartModel::NewPartReplacer replaceByNewPart)
{
    // The pages' "Help" opens what the sheets' pageHelp opens when the page
    // is made.
    sheets.SetPageMaker(SheetPageKind::Tolerance, [&sheets](Part& part) {
        auto page = std::make_unique<d_monte>(part);
        page->pageHelp = sheets.pageHelp;
        page->runToleranceDefinitions = sheets.toleranceDefinitions;
        // A row without a value asks for one with the Parameter Value prompt.
        page->rules().askValue = [window = page.get()](const std::string& row) -> std::optional<std::string> {
            std::string value = RunParameterValueDialog(row, window);
            if (value.empty())
                return std::nullopt;
            return value;
        };
        return page;
    });
    sheets.SetPageMaker(SheetPageKind::Failure, [](Part& part) { return std::make_unique<d_failed>(part); });
    if (catalog)
        sheets.SetPageMaker(SheetPageKind::PartModel, [&sheets, catalog, replaceByNewPart](Part& part) {
            auto page = std::make_unique<D_PartModel>(part, *catalog);
            page->replaceByNewPart = replaceByNewPart;
            page->pageHelp = sheets.pageHelp;
            return page;
        });
}

} // namespace browser::pages
