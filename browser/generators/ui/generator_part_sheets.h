// The part sheet service of programs with windows, with the sources'
// "Transient Generators" sheet: the part property sheets are
// WidgetPartSheets', the waveform sheet runs the six waveform pages over the
// source's page set and reopens where the last one was left.
#pragma once

#include "browser/generators/ui/generator_page_base.h"
#include "browser/sheet/ui/part_sheet_service.h"

namespace browser::generators {

class GeneratorPartSheets : public WidgetPartSheets {
public:
    // placements: the application object's records (not owned); help opens
    // a waveform page's help topic.
    GeneratorPartSheets(SheetPlacements& placements, HelpFunction help);

    // kRefusedWhileOpen while a waveform sheet or an Edit Subcircuit dialog
    // of the service is open.
    int RunGeneratorSheet(Part& part, int activePage, const std::string& generatorText, std::string& pageText) override;

    // Called with each waveform sheet once its modal run has started (tests
    // drive the sheet from here); none by default.
    std::function<void(CPropShhetDlog&)> onGeneratorSheetShown;

private:
    SheetPlacements& placements_;
    HelpFunction help_;
};

} // namespace browser::generators
