/*
 * Runs the waveform sheet for a part through RunSpecialEdit, handing it the help function, the
 * shown hook and the stored generator sheet placement.
 */
#include "browser/generators/ui/generator_part_sheets.h"

#include "browser/generators/ui/generator_sheet.h"

#include <utility>

namespace browser::generators {

GeneratorPartSheets::GeneratorPartSheets(SheetPlacements& placements, HelpFunction help)
    : WidgetPartSheets(placements), placements_(placements), help_(std::move(help))
{
}

int GeneratorPartSheets::RunGeneratorSheet(Part& part, int activePage, const std::string& generatorText,
                                           std::string& pageText)
{
    GeneratorSheetHooks hooks;
    hooks.help = help_;
    hooks.onShown = onGeneratorSheetShown;
    // The lambda borrows the local hooks and the caller's pageText, so it must finish before this
    // method returns.
    return RunSpecialEdit([&] {
        return RunGeneratorSheetForPart(part, activePage, generatorText, pageText, &placements_.generatorSheet, hooks);
    });
}

} // namespace browser::generators
