#include "browser/pages/ui/tolerance_page.h"

#include "browser/pages/ui/page_controls.h"
#include "platform/message_service.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace browser::pages {

namespace {

constexpr int kApplyAll = 1375;
constexpr int kToleranceButton = 1345;
constexpr int kCheckIds[3] = {1544, 1407, 1406};
constexpr const char* kCheckTitles[3] = {"Tolerance", "Sweep", "Optimize"};

bool EditableColumn(int column) { return column >= montecol::Lot && column <= montecol::Optimize; }

} // namespace

d_monte::d_monte(Part& part) : CPropertyPageBase(kTemplate), part_(part), rules_(part)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(korvalen::NamedControl(new QLabel("Parameters  ", this), 1594));
    grid_ = korvalen::NamedControl(new QTableWidget(this), pageid::ValuesGrid);
    grid_->setColumnCount(montecol::Count);
    QStringList titles;
    for (const char* title : kMonteColumnTitles)
        titles << title;
    grid_->setHorizontalHeaderLabels(titles);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(grid_, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(new QLabel("Specified:", this));
    for (int i = 0; i < 3; ++i) {
        checks_[i] = korvalen::NamedControl(new QCheckBox(kCheckTitles[i], this), kCheckIds[i]);
        checks_[i]->setEnabled(false);
        checks->addWidget(checks_[i]);
    }
    checks->addStretch();
    checks->addWidget(PageButton(*this, kApplyAll, "Apply to All Similar Parts", [this] { OnApplyToAll(); }));
    layout->addLayout(checks);
    layout->addWidget(new QLabel("Net List Preview:", this));
    preview_ = PreviewBox(*this);
    layout->addWidget(preview_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PageButton(*this, pageid::NextPart, "Next Part", [this] { OnNextOrPrev(pageid::NextPart); }));
    buttons->addWidget(PageButton(*this, pageid::PrevPart, "Prev Part", [this] { OnNextOrPrev(pageid::PrevPart); }));
    buttons->addWidget(PageButton(*this, kToleranceButton, "Tolerance", [this] {
        if (runToleranceDefinitions)
            runToleranceDefinitions(part_);
    }));
    buttons->addStretch();
    buttons->addWidget(PageButton(*this, pageid::Cancel, "Cancel", [this] { EndSheet(sheetend::Cancel); }));
    buttons->addWidget(PageButton(*this, pageid::Ok, "OK", [this] { OnOk(); }));
    layout->addLayout(buttons);
    // Return in the grid moves on to the next cell instead of ending the sheet.
    TakeReturnKey(*grid_, [this] { MoveToNextEditableCell(*grid_); });
    connect(grid_, &QTableWidget::cellChanged, this, [this](int r, int c) { OnItemChanged(r, c); });
    connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int c) { OnCellClicked(r, c); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { OnHeaderClicked(c); });
}

void d_monte::InitializePage()
{
    CPropertyPageBase::InitializePage();
    rules_.Load();
    FillGrid();
    grid_->setCurrentCell(rules_.CurrentRow(), rules_.CurrentColumn());
    initialized = true;
    // The preview is the part's text as this page writes it.
    part_.activePage = this;
    RefreshPreview();
}

void d_monte::FillGrid()
{
    filling_ = true;
    const auto& rows = rules_.Rows();
    grid_->setRowCount(static_cast<int>(rows.size()));
    QStringList names;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        names << QString::fromStdString(rows[r].name);
        for (int c = 0; c < montecol::Count; ++c)
            ShowCell(static_cast<int>(r), c);
    }
    grid_->setVerticalHeaderLabels(names);
    filling_ = false;
}

void d_monte::ShowCell(int row, int column)
{
    const bool editable = EditableColumn(column) && rules_.Rows()[static_cast<std::size_t>(row)].gridMode != pmode::ModelKind;
    const bool was = filling_;
    filling_ = true;
    grid_->setItem(row, column, GridCell(rules_.Cell(row, column), editable));
    filling_ = was;
}

std::string d_monte::previewText() const { return preview_->toPlainText().toStdString(); }

void d_monte::RefreshPreview()
{
    const std::string text = part_.activePage == this ? rules_.PreviewText() : std::string();
    preview_->setPlainText(QString::fromStdString(text));
    const SpecifiedChecks specified = rules_.Specified();
    checks_[0]->setChecked(specified.tolerance);
    checks_[1]->setChecked(specified.sweep);
    checks_[2]->setChecked(specified.optimize);
}

void d_monte::OnItemChanged(int row, int column)
{
    if (filling_ || !EditableColumn(column))
        return;
    std::string error;
    if (!rules_.CommitText(row, column, CellText(*grid_, row, column), &error)) {
        platform::messages().show(error, "", platform::mb::Ok | platform::mb::IconError);
        ShowCell(row, column);
        grid_->setCurrentCell(row, column);
        grid_->editItem(grid_->item(row, column));
        return;
    }
    ShowCell(row, column);
    RefreshPreview();
}

void d_monte::CommitCellEdit()
{
    if (QWidget* editor = grid_->focusWidget(); editor && editor != grid_)
        grid_->setFocus(); // closes an open editor, which writes its cell
}

void d_monte::OnCellClicked(int row, int column)
{
    rules_.SetCurrent(row, column);
    if (column == montecol::Off) {
        rules_.ToggleOff(row);
        ShowCell(row, column);
    }
    RefreshPreview();
}

void d_monte::OnHeaderClicked(int column)
{
    rules_.HeadingClicked(column);
    const int row = rules_.CurrentRow();
    grid_->setCurrentCell(row, rules_.CurrentColumn());
    RefreshPreview();
    if (QTableWidgetItem* item = grid_->item(row, rules_.CurrentColumn()); item && (item->flags() & Qt::ItemIsEditable))
        grid_->editItem(item);
}

void d_monte::OnOk()
{
    CommitCellEdit();
    if (CPropShhetDlog* owner = sheet())
        for (int i = 0; i < owner->pageCount(); ++i)
            if (CPropertyPageBase* page = owner->page(i); page && page->IsLabelPage() && page->initialized)
                page->ApplyToPart(false);
    rules_.StoreIntoPart();
    EndSheet(sheetend::Ok);
}

void d_monte::OnNextOrPrev(int code)
{
    CommitCellEdit();
    rules_.StoreIntoPart();
    EndSheet(code);
}

void d_monte::OnApplyToAll()
{
    const char* question = rules_.ApplyQuestion();
    if (!question)
        return;
    if (platform::messages().show(question, "", platform::mb::YesNo | platform::mb::IconQuestion) == platform::id::Yes)
        rules_.ApplyToSimilarParts();
}

} // namespace browser::pages
