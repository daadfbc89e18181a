// The PartSheetService of programs with windows: a part's property sheet
// built from the pages its kind of part has, each made by the maker
// installed for its kind. The Label pages (D_Label, and d_label_src for a
// behavioural source) are installed by the constructor; the other pages
// (Part / Model, Tolerance/Sweep/Optimize, Failure Modes) join through
// SetPageMaker; a kind without a maker is left out of the sheet.
#pragma once

#include "browser/sheet/ui/property_sheet.h"

#include <functional>
#include <map>
#include <memory>

namespace browser {

class D_Label;

class WidgetPartSheets : public PartSheetService {
public:
    using PageMaker = std::function<std::unique_ptr<CPropertyPageBase>(Part&)>;

    // placements: the application object's records (not owned).
    explicit WidgetPartSheets(SheetPlacements& placements);

    // Installs the maker of a kind of page (replacing the one before).
    void SetPageMaker(SheetPageKind kind, PageMaker maker);

    // kRefusedWhileOpen while another part sheet, or a dialog of a part's
    // special edit, of this service is open.
    int RunPartSheet(Part& part, const std::string& title, bool partModelPage, bool tolerancePage,
                     bool failurePage) override;
    bool SheetOpen() const override { return sheetOpen_ || specialEditOpen_; }
    // Built elsewhere; until then Cancel.
    int RunGeneratorSheet(Part&, int, const std::string&, std::string&) override { return sheetend::Cancel; }
    // The "Edit Subcircuit" dialog; kRefusedWhileOpen as RunSpecialEdit says.
    int RunEditSubckt(Part& part, EditSubcktFields& fields) override;

    // What the Label page's "Property Help" shows for the part; none: the
    // button does nothing.
    std::function<void(Part&)> propertyHelp;
    // What the Label page's "Help" opens: a topic of the browser's help
    // file; none: the button does nothing.
    std::function<void(int topic)> pageHelp;
    // What the tolerance page's "Tolerance" button runs for the part (the
    // drawing's tolerance definitions); none: the button is greyed.
    std::function<void(Part&)> toleranceDefinitions;

    // Called with each part sheet once its modal run has started (tests
    // drive the sheet from here); none by default.
    std::function<void(CPropShhetDlog&)> onSheetShown;

protected:
    // Runs a dialog of a part's special edit (the waveform sheet, the Edit
    // Subcircuit dialog), which a part sheet's Label page opens: one at a
    // time, kRefusedWhileOpen while one is open.
    int RunSpecialEdit(const std::function<int()>& run);

private:
    // A Label page that asks for a new model's name with the Model Name
    // dialog and shows the property help given here.
    std::unique_ptr<CPropertyPageBase> WithLabelDialogs(Part& part, std::unique_ptr<D_Label> page) const;

    SheetPlacements& placements_;
    std::map<SheetPageKind, PageMaker> makers_;
    bool sheetOpen_ = false;       // a part sheet's run or teardown is under way
    bool specialEditOpen_ = false; // a waveform sheet or Edit Subcircuit runs
};

// The title of a kind of page on its tab.
const char* SheetPageTitle(SheetPageKind kind);

} // namespace browser
