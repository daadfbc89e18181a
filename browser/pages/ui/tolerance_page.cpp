#include "browser/pages/ui/tolerance_page.h"

#include "browser/pages/ui/page_controls.h"
#include "platform/message_service.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace browser::pages {

namespace {

constexpr int kToleranceApplyAll = 1375;
// The names list's heading stands where the heading static 1594 stood.
constexpr const char* kToleranceNamesHeading = "Parameters  ";
constexpr int kToleranceButton = 1345;
constexpr int kCheckIds[3] = {1544, 1407, 1406};
constexpr const char* kCheckTitles[3] = {"Tolerance", "Sweep", "Optimize"};

int ColumnKind(int column)
{
    if (column == montecol::Off)
        return columnkind::Toggle;
    return column == montecol::I ? columnkind::ReadOnly : columnkind::InPlace;
}

} // namespace

d_monte::d_monte(Part& part) : RulesGridPage(kTemplate, part)
{
    auto* layout = new QVBoxLayout(this);
    grid_ = korvalen::NamedControl(new CEditListCtrl(list_, this), pageid::ValuesGrid);
    namesList_ = NamesListFor(*this, names_, *grid_, kToleranceNamesHeading);
    // The value columns share the width, so neither list scrolls sideways
    // and their rows stay level.
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    AddLists(*layout);
    auto* checks = new QHBoxLayout;
    checks->addWidget(new QLabel("Specified:", this));
    for (int i = 0; i < 3; ++i) {
        checks_[i] = korvalen::NamedControl(new QCheckBox(kCheckTitles[i], this), kCheckIds[i]);
        checks_[i]->setEnabled(false);
        checks->addWidget(checks_[i]);
    }
    checks->addStretch();
    checks->addWidget(PageButton(*this, kToleranceApplyAll, "Apply to All Similar Parts",
                                 [this] { ApplyToSimilarPartsWhenAgreed(rules_.ApplyQuestion()); }));
    layout->addLayout(checks);
    AddPreview(*layout);
    auto* buttons = new QHBoxLayout;
    AddPartButtons(*buttons);
    buttons->addWidget(PageButton(*this, kToleranceButton, "Tolerance", [this] {
        if (runToleranceDefinitions)
            runToleranceDefinitions(part_);
    }));
    buttons->addStretch();
    buttons->addWidget(PageHelpButton(*this, pageHelp));
    buttons->addWidget(PageButton(*this, pageid::Cancel, "Cancel", [this] { EndSheet(sheetend::Cancel); }));
    buttons->addWidget(PageButton(*this, pageid::Ok, "OK", [this] { OnOk(); }));
    layout->addLayout(buttons);

    // The in-place editors, hidden until shown over a cell.
    auto* text = korvalen::NamedControl(new QLineEdit(this), 1046);
    grid_->SetTextEditor(text);
    grid_->SetYesNoEditor(korvalen::NamedControl(new QListWidget(this), 1052));
    grid_->SetOwnerPage(this);
    grid_->commitEditor = [this](int type) {
        if (type == editortype::Text)
            CommitText();
    };
    connect(text, &QLineEdit::textChanged, this, [this] { editPending = true; });
    // Return in the grid moves on to the next cell instead of ending the sheet.
    TakeReturnKey(*text, [this] {
        if (CommitText()) {
            editorLeft = false;
            grid_->MoveToNextEditableCell();
        }
    });
    TakeReturnKey(*grid_, [this] { grid_->MoveToNextEditableCell(); });
    connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int c) { OnCellClicked(r, c); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { OnHeaderClicked(c); });
}

void d_monte::InitializePage()
{
    CPropertyPageBase::InitializePage();
    // "Tolerance" is offered only where a program gives the page its
    // Tolerance Definitions dialog.
    if (auto* tolerance = korvalen::FindControl<QPushButton>(*this, kToleranceButton))
        tolerance->setEnabled(static_cast<bool>(runToleranceDefinitions));
    // A value asked for while the preview is written goes where the Label
    // page keeps its values, when it is open.
    rules_.keepValue = [this](int key, const std::string& text) {
        CPropertyPageBase* label = LabelPage();
        if (!label)
            return false;
        label->SetCellValue(text, key);
        return true;
    };
    rules_.Load();
    FillGrid();
    initialized = true;
    // The preview is the part's text as this page writes it.
    part_.activePage = this;
    grid_->setFocus();
    grid_->SetCurrentCell(rules_.CurrentRow(), rules_.CurrentColumn());
    RefreshPreview();
}

void d_monte::FillGrid()
{
    list_ = EditListRules{};
    for (int c = 0; c < montecol::Count; ++c)
        list_.InsertColumn(kMonteColumnTitles[static_cast<std::size_t>(c)], ColumnKind(c));
    const auto& rows = rules_.Rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r);
        list_.SetCell(row, 0, rows[r].name, rows[r].key, ptype::Number, rows[r].gridMode);
        for (int c = 1; c < montecol::Count; ++c)
            list_.SetCellText(row, c, rules_.Cell(row, c));
    }
    grid_->Refresh();
    grid_->horizontalHeader()->setSectionResizeMode(montecol::I, QHeaderView::Fixed);
    grid_->setColumnWidth(montecol::I, 24);
    FillNames(names_, list_, kToleranceNamesHeading, *namesList_);
}

void d_monte::RefreshPreview()
{
    if (list_.currentRow >= 0 && list_.currentColumn >= montecol::Lot && list_.currentColumn <= montecol::Optimize)
        rules_.SetCurrent(list_.currentRow, list_.currentColumn);
    ShowPreview();
    const SpecifiedChecks specified = rules_.Specified();
    checks_[0]->setChecked(specified.tolerance);
    checks_[1]->setChecked(specified.sweep);
    checks_[2]->setChecked(specified.optimize);
}

bool d_monte::CommitText()
{
    if (editorLeft || !editPending)
        return true;
    return CommitGridCell(rules_, list_, *grid_, grid_->textEditor()->text().toStdString(), editPending, editorLeft,
                          [this] { RefreshPreview(); });
}

void d_monte::CommitCellEdit()
{
    if (list_.editorType == editortype::Text)
        CommitText();
}

void d_monte::OnCellClicked(int row, int column)
{
    // The list flipped a toggle cell; the rules follow it.
    if (column == montecol::Off && list_.CellText(row, column) != rules_.Cell(row, column))
        rules_.ToggleOff(row);
    RefreshPreview();
}

void d_monte::OnHeaderClicked(int column)
{
    CommitCellEdit();
    rules_.HeadingClicked(column);
    editorLeft = false;
    grid_->SetCurrentCell(rules_.CurrentRow(), rules_.CurrentColumn());
    RefreshPreview();
}

CPropertyPageBase* d_monte::LabelPage() const
{
    if (CPropShhetDlog* owner = sheet())
        for (int i = 0; i < owner->pageCount(); ++i)
            if (CPropertyPageBase* page = owner->page(i); page && page->IsLabelPage() && page->initialized)
                return page;
    return nullptr;
}

void d_monte::OnOk()
{
    CommitCellEdit();
    if (CPropertyPageBase* label = LabelPage())
        label->ApplyToPart(false);
    rules_.StoreIntoPart();
    EndSheet(sheetend::Ok);
}

} // namespace browser::pages
