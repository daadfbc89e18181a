// Runs the "Transient Generators" sheet of an independent source: the six
// waveform pages over the source's page set, opened on a page position
// (PULSE 0, SIN 1, SFFM 2, EXP 3, PWL 4, FILE 5) with the source's waveform
// text loaded into that page. Answers the template number of the page whose
// OK ended the sheet (pageText: that page's text, the FILE page's path),
// 1035 for Delete or 2 for Cancel.
#pragma once

#include "browser/generators/generator_pages.h"
#include "browser/generators/ui/generator_page_base.h"
#include "browser/sheet/sheet_placement.h"

#include <functional>
#include <string>

namespace browser {
class CPropShhetDlog;
class Part;
} // namespace browser

namespace browser::generators {

struct GeneratorSheetHooks {
    // Opens a page's help topic; none: Help does nothing.
    HelpFunction help;
    // Called once the sheet's modal run has started (tests drive it here).
    std::function<void(CPropShhetDlog&)> onShown;
};

int RunGeneratorSheet(GeneratorPages& pages, int activePage, const std::string& generatorText, std::string& pageText,
                      SheetPlacement* placement, const GeneratorSheetHooks& hooks = {});

// The same for a part: a source's own page set (kept for as long as the
// source lives), a fresh one for any other part.
int RunGeneratorSheetForPart(Part& part, int activePage, const std::string& generatorText, std::string& pageText,
                             SheetPlacement* placement, const GeneratorSheetHooks& hooks = {});

// The tab titles of the six pages.
const char* GeneratorPageTitle(int position);

} // namespace browser::generators
