#include "browser/sheet/ui/part_sheet_service.h"

#include "browser/dialogs/ui/edit_subckt_dialog.h"
#include "browser/dialogs/ui/prompt_dialogs.h"
#include "browser/sheet/ui/label_page.h"
#include "platform/scoped_value.h"

#include <QTimer>

#include <utility>
#include <vector>

namespace browser {

const char* SheetPageTitle(SheetPageKind kind)
{
    switch (kind) {
    case SheetPageKind::Label:
    case SheetPageKind::SourceLabel: return "Label";
    case SheetPageKind::PartModel: return "Part / Model";
    case SheetPageKind::Tolerance: return "Tolerance/Sweep/Optimize";
    case SheetPageKind::Failure: return "Failure Modes";
    }
    return "";
}

namespace {

// The part's field that remembers its page of a kind.
PartPreviewPage*& PartFieldFor(Part& part, SheetPageKind kind)
{
    switch (kind) {
    case SheetPageKind::PartModel: return part.partModelPage;
    case SheetPageKind::Tolerance: return part.tolerancePage;
    case SheetPageKind::Failure: return part.failurePage;
    case SheetPageKind::Label:
    case SheetPageKind::SourceLabel: break;
    }
    return part.labelPage;
}

void ForgetPages(Part& part)
{
    part.activePage = nullptr;
    part.labelPage = part.partModelPage = part.tolerancePage = part.failurePage = nullptr;
}

} // namespace

WidgetPartSheets::WidgetPartSheets(SheetPlacements& placements) : placements_(placements)
{
    makers_[SheetPageKind::Label] = [this](Part& part) {
        return WithLabelDialogs(part, std::make_unique<D_Label>(part));
    };
    makers_[SheetPageKind::SourceLabel] = [this](Part& part) {
        return WithLabelDialogs(part, std::make_unique<d_label_src>(part));
    };
}

std::unique_ptr<CPropertyPageBase> WidgetPartSheets::WithLabelDialogs(Part& part, std::unique_ptr<D_Label> page) const
{
    D_Label& label = *page;
    label.askModelName = [&part, &label](std::string& name) {
        return RunModelNameDialog(name, part.Models(), &label) == 1;
    };
    label.propertyHelp = propertyHelp;
    label.pageHelp = pageHelp;
    return page;
}

int WidgetPartSheets::RunEditSubckt(Part& part, EditSubcktFields& fields)
{
    return RunSpecialEdit([&] { return RunEditSubcktDialog(part, fields); });
}

// The dialogs of a special edit run inside a part sheet, and their modal runs
// serve the event loop too: a second one started there would work on the
// part the first one still edits.
int WidgetPartSheets::RunSpecialEdit(const std::function<int()>& run)
{
    if (specialEditOpen_)
        return PartSheetService::kRefusedWhileOpen;
    const platform::ScopedValue<bool> open(specialEditOpen_, true);
    return run();
}

void WidgetPartSheets::SetPageMaker(SheetPageKind kind, PageMaker maker)
{
    makers_[kind] = std::move(maker);
}

// One sheet at a time: a sheet's modal run serves the event loop, and a
// second sheet started there (by a call served in that loop) would run in the
// middle of the first one's work, on pages the first still shows or is
// tearing down. It is refused until the first run has ended, and while a
// dialog of a special edit is open.
int WidgetPartSheets::RunPartSheet(Part& part, const std::string& title, bool partModelPage, bool tolerancePage,
                                   bool failurePage)
{
    if (SheetOpen())
        return PartSheetService::kRefusedWhileOpen;
    const platform::ScopedValue<bool> open(sheetOpen_, true);
    struct MadePage {
        SheetPageKind kind;
        std::unique_ptr<CPropertyPageBase> page;
    };
    std::vector<MadePage> made;
    for (SheetPageKind kind : SheetPagesFor(part, partModelPage, tolerancePage, failurePage)) {
        auto maker = makers_.find(kind);
        if (maker == makers_.end() || !maker->second)
            continue;
        if (auto page = maker->second(part)) {
            PartFieldFor(part, kind) = page.get();
            made.push_back({kind, std::move(page)});
        }
    }
    if (made.empty()) {
        ForgetPages(part);
        return sheetend::Cancel;
    }
    int code = sheetend::Cancel;
    int closedOn = 0;
    {
        CPropShhetDlog sheet(title, nullptr, SheetStartPage(part, static_cast<int>(made.size())),
                             &placements_.partSheet);
        for (MadePage& entry : made)
            sheet.AddPage(*entry.page, SheetPageTitle(entry.kind));
        if (onSheetShown)
            QTimer::singleShot(0, &sheet, [this, &sheet] { onSheetShown(sheet); });
        code = sheet.DoModalForPart(&part);
        closedOn = sheet.rules().startPage;
    }
    // A sheet closed on its Part / Model page leaves the remembered page.
    RememberSheetPage(part, closedOn, made.size() > 1 && made[1].kind == SheetPageKind::PartModel);
    for (MadePage& entry : made)
        entry.page->Release();
    ForgetPages(part);
    return code;
}

} // namespace browser
