/*
 * Builds and drives the grid in which a part's failure modes are edited. The edits live in rules_;
 * list_ is a copy of its cells for the grid to show, and FillGrid rebuilds that copy when modes
 * are added, removed, moved or renamed. Text from an in-place editor reaches the rules through
 * CommitCellEdit, which the flags editPending and editorLeft switch on and off. Steps that change
 * the columns commit and hide the editor first, then carry the current column between list_ and
 * rules_. OK commits the open editor and stores the rules into the part.
 */
#include "browser/pages/ui/failure_page.h"

#include "browser/dialogs/ui/failure_dialogs.h"
#include "browser/pages/ui/page_controls.h"
#include "platform/message_service.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace browser::pages {

namespace {

constexpr int kAdd = 1035;
constexpr int kDelete = 1072;
constexpr int kMoveLeft = 1071;
constexpr int kMoveRight = 1070;
constexpr int kApplyAll = 1374;
constexpr const char* kNamesHeading = "Failure mode ID";

} // namespace

d_failed::d_failed(Part& part) : RulesGridPage(kTemplate, part)
{
    // Called through the member at click time, so whoever makes the page can replace it after
    // construction.
    editParameters = [this](FailureParameters& parameters) { return RunFailureParametersDialog(parameters, this); };
    auto* layout = new QVBoxLayout(this);
    grid_ = korvalen::NamedControl(new CEditListCtrl(list_, this), pageid::ValuesGrid);
    grid_->horizontalHeader()->setStretchLastSection(false);
    namesList_ = NamesListFor(*this, names_, *grid_, kNamesHeading);
    // The 32 mode columns scroll sideways; the names list keeps the same
    // room below its rows so that its rows stay level with the grid's.
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    namesList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    AddLists(*layout);
    auto* modes = new QHBoxLayout;
    // Add can fail with a message and has its own handler; the other three buttons share
    // Afterwards, which is told which method of the rules to run.
    modes->addWidget(PageButton(*this, kAdd, "Add", [this] { OnAdd(); }));
    modes->addWidget(PageButton(*this, kDelete, "Del", [this] { Afterwards(&FailedRules::Delete); }));
    modes->addWidget(PageButton(*this, kMoveLeft, "<<", [this] { Afterwards(&FailedRules::MoveLeft); }));
    modes->addWidget(PageButton(*this, kMoveRight, ">>", [this] { Afterwards(&FailedRules::MoveRight); }));
    modes->addStretch();
    modes->addWidget(PageButton(*this, kApplyAll, "Apply failure modes to similar parts",
                                [this] { ApplyToSimilarPartsWhenAgreed(FailedRules::kApplyQuestion); }));
    layout->addLayout(modes);
    AddPreview(*layout);
    auto* buttons = new QHBoxLayout;
    AddPartButtons(*buttons);
    buttons->addStretch();
    buttons->addWidget(PageButton(*this, pageid::Cancel, "Cancel", [this] { EndSheet(sheetend::Cancel); }));
    buttons->addWidget(PageButton(*this, pageid::Ok, "OK", [this] { OnOk(); }));
    layout->addLayout(buttons);

    // The in-place editors: text for values, the word list for pins.
    auto* text = korvalen::NamedControl(new QLineEdit(this), 1046);
    auto* words = korvalen::NamedControl(new QComboBox(this), 1078);
    for (const char* word : kPinWords)
        words->addItem(word);
    grid_->SetTextEditor(text);
    grid_->SetChoiceEditor(words);
    auto* yesNo = korvalen::NamedControl(new QListWidget(this), 1052);
    grid_->SetYesNoEditor(yesNo);
    connect(yesNo, &QListWidget::currentRowChanged, this, [this] { editPending = true; });
    grid_->SetOwnerPage(this);
    grid_->commitEditor = [this](int) { CommitCellEdit(); };
    connect(text, &QLineEdit::textChanged, this, [this] { editPending = true; });
    // activated comes from the user's choice, not from setCurrentText, so filling the list by code
    // commits nothing. editorLeft is cleared because CommitCellEdit returns at once while it is
    // set.
    connect(words, &QComboBox::activated, this, [this] {
        editPending = true;
        editorLeft = false;
        CommitCellEdit();
    });
    // Return in the grid moves on to the next cell instead of ending the sheet.
    TakeReturnKey(*text, [this] {
        CommitCellEdit();
        // Moves on only when the editor is marked as left; the flag is then cleared so that the
        // next cell's text can be stored.
        if (editorLeft) {
            editorLeft = false;
            grid_->MoveToNextEditableCell();
        }
    });
    TakeReturnKey(*grid_, [this] { grid_->MoveToNextEditableCell(); });
    connect(grid_, &QTableWidget::cellClicked, this, [this] { RefreshPreview(); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { OnHeaderClicked(c); });
}

void d_failed::InitializePage()
{
    CPropertyPageBase::InitializePage();
    rules_.Load();
    FillGrid();
    initialized = true;
    // The part takes the previewed mode's failure records from its active page, so this is set,
    // and the rules loaded, before RefreshPreview.
    part_.activePage = this;
    RefreshPreview();
}

void d_failed::FillGrid()
{
    // Resetting list_ also wipes the current cell, so it is saved here and put back before the
    // grid refreshes.
    const int row = list_.currentRow, column = list_.currentColumn;
    list_ = EditListRules{};
    // With two modes shown, columns 1 and 2 can be edited, while column 0 and those from 3 on are
    // read-only.
    for (int c = 0; c <= kMaxFailureModes; ++c)
        list_.InsertColumn(rules_.Header(c),
                           c >= 1 && c <= rules_.ModesShown() ? columnkind::InPlace : columnkind::ReadOnly);
    const auto& rows = rules_.Rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const FailedRow& source = rows[r];
        // Pins choose a word; other rows take a value, where their mode lets them.
        const int type = source.pin                    ? editortype::Choice
                         : source.type == ptype::YesNo ? editortype::YesNoAlt
                                                       : editortype::Text;
        const int mode = source.pin ? rowmode::Instance : source.mode;
        list_.SetCell(static_cast<int>(r), 0, source.name, source.key, type, mode);
        for (int c = 1; c <= kMaxFailureModes; ++c)
            list_.SetCellText(static_cast<int>(r), c, rules_.Cell(static_cast<int>(r), c));
    }
    list_.currentRow = row;
    list_.currentColumn = column;
    grid_->Refresh();
    grid_->setColumnWidth(0, 24);
    FillNames(names_, list_, kNamesHeading, *namesList_);
}

void d_failed::RefreshPreview()
{
    // Column 0 belongs to no mode; when it is current, the rules keep the mode they had.
    if (list_.currentColumn >= 1)
        rules_.SetCurrentColumn(list_.currentColumn);
    ShowPreview();
}

bool d_failed::CommitEditor(const std::string& text)
{
    return CommitGridCell(rules_, list_, *grid_, text, editPending, editorLeft, [this] { RefreshPreview(); });
}

void d_failed::CommitCellEdit()
{
    if (editorLeft || !editPending)
        return;
    // In the yes/no list row 1 means "no"; row 0, or no selection at all, gives "yes".
    if (list_.editorType == editortype::Text)
        CommitEditor(grid_->textEditor()->text().toStdString());
    else if (list_.editorType == editortype::Choice)
        CommitEditor(grid_->choiceEditor()->currentText().toStdString());
    else if (list_.editorType == editortype::YesNo || list_.editorType == editortype::YesNoAlt)
        CommitEditor(grid_->yesNoEditor()->currentRow() == 1 ? "no" : "yes");
}

void d_failed::OnAdd()
{
    std::string error;
    if (!rules_.Add(&error)) {
        platform::messages().show(error, "", platform::mb::Ok | platform::mb::IconError);
        return;
    }
    FillGrid();
}

void d_failed::Afterwards(void (FailedRules::*step)())
{
    // The pending edit goes in while the column numbers still stand for the same modes; after the
    // step it could land in another one.
    CommitCellEdit();
    grid_->HideInPlaceEditor();
    rules_.SetCurrentColumn(list_.currentColumn);
    (rules_.*step)();
    // The step may change the current column. FillGrid keeps the value it finds in list_, so this
    // has to come before it.
    list_.currentColumn = rules_.CurrentColumn();
    FillGrid();
    RefreshPreview();
}

void d_failed::OnHeaderClicked(int column)
{
    CommitCellEdit();
    grid_->HideInPlaceEditor();
    const FailedRules::HeaderAction action = rules_.HeaderClicked(column);
    if (action == FailedRules::HeaderAction::EditParameters) {
        // The dialog edits a copy, so cancelling leaves the rules as they were.
        FailureParameters parameters = rules_.Parameters(column);
        if (!editParameters || !editParameters(parameters))
            return;
        rules_.ApplyParameters(column, parameters);
    }
    list_.currentColumn = rules_.CurrentColumn();
    FillGrid();
    RefreshPreview();
}

void d_failed::OnOk()
{
    // Text still in the editor is not yet in the rules and would be missing from the part if this
    // came later.
    CommitCellEdit();
    rules_.StoreIntoPart();
    EndSheet(sheetend::Ok);
}

} // namespace browser::pages
