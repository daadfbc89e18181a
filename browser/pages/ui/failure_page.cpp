#include "browser/pages/ui/failure_page.h"

#include "browser/pages/ui/page_controls.h"
#include "platform/message_service.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace browser::pages {

namespace {

constexpr int kAdd = 1035;
constexpr int kDelete = 1072;
constexpr int kMoveLeft = 1071;
constexpr int kMoveRight = 1070;
constexpr int kApplyAll = 1374;

} // namespace

d_failed::d_failed(Part& part) : CPropertyPageBase(kTemplate), part_(part), rules_(part)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Failure mode ID", this));
    grid_ = korvalen::NamedControl(new QTableWidget(this), pageid::ValuesGrid);
    grid_->setColumnCount(kMaxFailureModes + 1);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(grid_, 1);
    auto* modes = new QHBoxLayout;
    modes->addWidget(PageButton(*this, kAdd, "Add", [this] { OnAdd(); }));
    modes->addWidget(PageButton(*this, kDelete, "Del", [this] { Afterwards(&FailedRules::Delete); }));
    modes->addWidget(PageButton(*this, kMoveLeft, "<<", [this] { Afterwards(&FailedRules::MoveLeft); }));
    modes->addWidget(PageButton(*this, kMoveRight, ">>", [this] { Afterwards(&FailedRules::MoveRight); }));
    modes->addStretch();
    modes->addWidget(PageButton(*this, kApplyAll, "Apply failure modes to similar parts", [this] { OnApplyToAll(); }));
    layout->addLayout(modes);
    layout->addWidget(new QLabel("Net List Preview:", this));
    preview_ = PreviewBox(*this);
    layout->addWidget(preview_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PageButton(*this, pageid::NextPart, "Next Part", [this] { OnNextOrPrev(pageid::NextPart); }));
    buttons->addWidget(PageButton(*this, pageid::PrevPart, "Prev Part", [this] { OnNextOrPrev(pageid::PrevPart); }));
    buttons->addStretch();
    buttons->addWidget(PageButton(*this, pageid::Cancel, "Cancel", [this] { EndSheet(sheetend::Cancel); }));
    buttons->addWidget(PageButton(*this, pageid::Ok, "OK", [this] { OnOk(); }));
    layout->addLayout(buttons);
    // Return in the grid moves on to the next cell instead of ending the sheet.
    TakeReturnKey(*grid_, [this] { MoveToNextEditableCell(*grid_); });
    connect(grid_, &QTableWidget::cellChanged, this, [this](int r, int c) { OnItemChanged(r, c); });
    connect(grid_, &QTableWidget::cellClicked, this, [this](int, int c) {
        rules_.SetCurrentColumn(c);
        RefreshPreview();
    });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { OnHeaderClicked(c); });
}

void d_failed::InitializePage()
{
    CPropertyPageBase::InitializePage();
    rules_.Load();
    FillGrid();
    initialized = true;
    part_.activePage = this;
    RefreshPreview();
}

void d_failed::FillGrid()
{
    const auto& rows = rules_.Rows();
    grid_->setRowCount(static_cast<int>(rows.size()));
    QStringList names;
    for (const FailedRow& row : rows)
        names << QString::fromStdString(row.name);
    grid_->setVerticalHeaderLabels(names);
    for (int column = 0; column <= kMaxFailureModes; ++column)
        ShowColumn(column);
}

void d_failed::ShowColumn(int column)
{
    const bool was = filling_;
    filling_ = true;
    const bool mode = column >= 1 && column <= rules_.ModesShown();
    grid_->setHorizontalHeaderItem(column, new QTableWidgetItem(QString::fromStdString(rules_.Header(column))));
    for (int row = 0; row < grid_->rowCount(); ++row)
        grid_->setItem(row, column, GridCell(column == 0 ? std::string() : rules_.Cell(row, column), mode));
    filling_ = was;
}

std::string d_failed::previewText() const { return preview_->toPlainText().toStdString(); }

void d_failed::RefreshPreview()
{
    const std::string text = part_.activePage == this ? rules_.PreviewText() : std::string();
    preview_->setPlainText(QString::fromStdString(text));
}

void d_failed::OnItemChanged(int row, int column)
{
    if (filling_)
        return;
    std::string error;
    if (!rules_.CommitText(row, column, CellText(*grid_, row, column), &error) && !error.empty())
        platform::messages().show(error, "", platform::mb::Ok | platform::mb::IconError);
    ShowColumn(column);
    rules_.SetCurrentColumn(column);
    RefreshPreview();
}

void d_failed::CommitCellEdit()
{
    if (QWidget* editor = grid_->focusWidget(); editor && editor != grid_)
        grid_->setFocus();
}

void d_failed::OnAdd()
{
    std::string error;
    if (!rules_.Add(&error)) {
        platform::messages().show(error, "", platform::mb::Ok | platform::mb::IconError);
        return;
    }
    ShowColumn(rules_.ModesShown());
}

void d_failed::Afterwards(void (FailedRules::*step)())
{
    (rules_.*step)();
    for (int column = 1; column <= kMaxFailureModes; ++column)
        ShowColumn(column);
    RefreshPreview();
}

void d_failed::OnHeaderClicked(int column)
{
    const int before = rules_.ModesShown();
    const FailedRules::HeaderAction action = rules_.HeaderClicked(column);
    if (rules_.ModesShown() != before)
        ShowColumn(rules_.ModesShown());
    if (action == FailedRules::HeaderAction::EditParameters) {
        FailureParameters parameters = rules_.Parameters(column);
        if (!editParameters || !editParameters(parameters))
            return;
        rules_.ApplyParameters(column, parameters);
    }
    ShowColumn(column);
    RefreshPreview();
}

void d_failed::OnOk()
{
    CommitCellEdit();
    rules_.StoreIntoPart();
    EndSheet(sheetend::Ok);
}

void d_failed::OnNextOrPrev(int code)
{
    CommitCellEdit();
    rules_.StoreIntoPart();
    EndSheet(code);
}

void d_failed::OnApplyToAll()
{
    if (platform::messages().show(FailedRules::kApplyQuestion, "", platform::mb::YesNo | platform::mb::IconQuestion)
        == platform::id::Yes)
        rules_.ApplyToSimilarParts();
}

} // namespace browser::pages
