/*
 * Builds the widgets of a part's Label page over rules_, which holds the page's data. Most
 * handlers pass what a widget holds to rules_ and then call ShowMembers, which repaints the
 * controls from there; showing_ is set meanwhile so that the repaint does not write back. The
 * in-place editors serve the parameter list, and editPending and editorLeft decide whether
 * CommitChoice and CommitCellEdit take their content. OK, Next and Previous call ExchangeData
 * before rules_ gives the code for EndSheet. d_label_src joins its expression and comment link to
 * this path through the virtual methods.
 */
#include "browser/sheet/ui/label_page.h"

#include "browser/parts/behavioral_source.h"
#include "browser/parts/help_topics.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstring>

namespace browser {

using korvalen::NamedControl;

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// A multi-line box's text with the part's line breaks ("\r\n"); the box
// itself keeps bare "\n".
std::string BoxText(const QTextEdit& box)
{
    return box.toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")).toStdString();
}

QPushButton* Button(QWidget* parent, int id, const char* caption)
{
    auto* button = NamedControl(new QPushButton(QString::fromLatin1(caption), parent), id);
    // In a QDialog a focused auto-default button takes over Return; without it Return stays with
    // the button given to SetDefaultButton.
    button->setAutoDefault(false);
    return button;
}

} // namespace

D_Label::D_Label(Part& part, int templateId) : CPropertyPageBase(templateId), rules_(part, *this)
{
    BuildControls();
}

void D_Label::BuildControls()
{
    auto* grid = new QGridLayout(this);
    params_ = NamedControl(new CEditListCtrl(rules_.params, this), 1014);
    labels_ = NamedControl(new CEditListCtrl(rules_.labels, this), 1027);
    grid->addWidget(new QLabel(QStringLiteral("Properties"), this), 0, 0);
    grid->addWidget(params_, 1, 0, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Label"), this), 0, 2);
    grid->addWidget(labels_, 1, 2);
    grid->addLayout(BuildLabelButtons(), 1, 1);
    grid->addWidget(BuildStyleGroup(), 2, 2);
    grid->addLayout(BuildTextBoxes(), 3, 1, 1, 2);
    // Empty on the plain page. d_label_src adds its boxes to this layout, so it must exist when
    // the base constructor ends.
    lower_ = new QWidget(this);
    new QVBoxLayout(lower_);
    lower_->layout()->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(lower_, 4, 0, 1, 3);
    grid->addLayout(BuildPageButtons(), 5, 0, 1, 3);
    auto* font = NamedControl(new QComboBox(this), 1087);
    font->addItem(QStringLiteral("NORMAL"));
    font->hide();
    BuildEditors();
}

QLayout* D_Label::BuildLabelButtons()
{
    auto* column = new QVBoxLayout;
    auto* add = Button(this, 1015, ">> Add >>");
    auto* remove = Button(this, 1016, "Remove");
    auto* up = Button(this, 1316, "Move up");
    auto* down = Button(this, 1317, "Move down");
    for (QPushButton* b : {add, remove, up, down})
        column->addWidget(b);
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(up, &QPushButton::clicked, this, [this] { OnMove(true); });
    connect(down, &QPushButton::clicked, this, [this] { OnMove(false); });
    return column;
}

QWidget* D_Label::BuildStyleGroup()
{
    auto* style = new QGroupBox(QStringLiteral("Label style"), this);
    auto* row = new QHBoxLayout(style);
    const char* names[] = {"Tall", "Wide", "Split"};
    for (int i = 0; i < 3; ++i) {
        styles_[i] = NamedControl(new QRadioButton(QString::fromLatin1(names[i]), style), 1008 + i);
        row->addWidget(styles_[i]);
        // toggled also fires for the button that goes off, so only the one going on stores its
        // index: Tall 0, Wide 1, Split 2.
        connect(styles_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !showing_)
                rules_.labelStyle = i;
        });
    }
    return style;
}

QLayout* D_Label::BuildTextBoxes()
{
    comment_ = NamedControl(new QTextEdit(this), 1024);
    preview_ = NamedControl(new QTextEdit(this), 1061);
    preview_->setReadOnly(true);
    auto* texts = new QHBoxLayout;
    for (auto [caption, box] : {std::pair{"Comment", comment_}, std::pair{"Net List Preview", preview_}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(QString::fromLatin1(caption), this));
        column->addWidget(box);
        texts->addLayout(column);
    }
    // textChanged fires for setPlainText as well as for typing, so ShowMembers would otherwise
    // write the box back into the rules.
    connect(comment_, &QTextEdit::textChanged, this, [this] {
        if (!showing_)
            rules_.comment = BoxText(*comment_);
    });
    return texts;
}

QLayout* D_Label::BuildPageButtons()
{
    auto* row = new QHBoxLayout;
    enter_ = Button(this, 1373, "Enter");
    enter_->setEnabled(false);
    auto* help = Button(this, 1051, "Property Help");
    saveTemplate_ = Button(this, 1020, "Save Template");
    auto* autoRef = Button(this, 1086, "Auto Ref Des");
    auto* next = Button(this, 1053, "Next Part");
    auto* previous = Button(this, 1054, templateId() == 148 ? "Last Part" : "Prev Part");
    auto* apply = Button(this, 1066, "Apply");
    auto* helpButton = Button(this, 57670, "Help");
    // Lets F1 reach this button: the sheet's ShowActivePageHelp clicks it.
    SetHelpButton(helpButton);
    auto* cancel = Button(this, 1050, "Cancel");
    auto* ok = Button(this, 1049, "OK");
    SetDefaultButton(ok);
    for (QPushButton* b : {enter_, help, saveTemplate_, autoRef, next, previous, apply, helpButton, cancel, ok})
        row->addWidget(b);
    connect(enter_, &QPushButton::clicked, this, [this] { OnEnter(); });
    connect(saveTemplate_, &QPushButton::clicked, this, [this] { OnSaveTemplate(); });
    connect(autoRef, &QPushButton::clicked, this, [this] { OnAutoRefDes(); });
    connect(next, &QPushButton::clicked, this, [this] { OnNextOrPrevious(sheetend::NextPart); });
    connect(previous, &QPushButton::clicked, this, [this] { OnNextOrPrevious(sheetend::PrevPart); });
    connect(help, &QPushButton::clicked, this, [this] {
        if (propertyHelp)
            propertyHelp(rules_.part);
    });
    connect(helpButton, &QPushButton::clicked, this, [this] {
        if (pageHelp)
            pageHelp(help::kDialogBase + templateId());
    });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancelButton(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOkButton(); });
    return row;
}

void D_Label::BuildEditors()
{
    // The in-place editors, hidden until shown over a cell.
    auto* textEditor = NamedControl(new QLineEdit(this), 1046);
    auto* choice = NamedControl(new QComboBox(this), 1047);
    auto* yesNo = NamedControl(new QListWidget(this), 1052);
    auto* popup = Button(this, 1055, "Enter...");
    params_->SetChoiceEditor(choice);
    params_->SetPopupButton(popup);
    params_->SetTextEditor(textEditor);
    params_->SetYesNoEditor(yesNo);
    params_->SetOwnerPage(this);
    labels_->SetOwnerPage(this);
    textEditor->installEventFilter(this);
    params_->commitEditor = [this](int type) {
        if (type == editortype::Choice)
            CommitChoice();
        else if (type == editortype::YesNo || type == editortype::YesNoAlt)
            CommitYesNo();
        else if (type == editortype::Text)
            CommitTextEditor();
    };
    connect(textEditor, &QLineEdit::textEdited, this, [this] { editPending = true; });
    connect(yesNo, &QListWidget::currentRowChanged, this, [this] { editPending = true; });
    // activated comes from a user's pick, not from setCurrentIndex. Both flags are set first
    // because CommitChoice only hides the editor when editorLeft is true or editPending is false.
    connect(choice, &QComboBox::activated, this, [this] {
        editPending = true;
        editorLeft = false;
        CommitChoice();
    });
    connect(popup, &QPushButton::clicked, this, [this] { OnPopup(); });
}

// Rebuilds the box from the rules' names with its signals blocked. CommitChoice calls it again,
// since the rules' list and index may have changed; an index of -1 leaves nothing selected.
void D_Label::FillModelChoice()
{
    QComboBox* choice = params_->choiceEditor();
    const QSignalBlocker quiet(choice);
    choice->clear();
    for (const std::string& name : rules_.modelChoices)
        choice->addItem(Text(name));
    choice->setCurrentIndex(rules_.modelChoice);
}

// The rules are loaded before any widget reads them, and the list has its rows before the editor
// opens on a cell. From the moment initialized is set, SetCellValue repaints the list as well as
// changing the rules.
void D_Label::InitializePage()
{
    CPropertyPageBase::InitializePage();
    rules_.Load();
    FillModelChoice();
    if (rules_.part.AsSubcircuit())
        saveTemplate_->hide();
    initialized = true;
    params_->Refresh();
    labels_->Refresh();
    params_->setFocus();
    params_->BeginEditCurrentCell();
    ShowMembers();
}

void D_Label::ShowMembers()
{
    showing_ = true;
    params_->Refresh();
    labels_->Refresh();
    if (rules_.labelStyle >= 0 && rules_.labelStyle < 3)
        styles_[rules_.labelStyle]->setChecked(true);
    // setPlainText resets the cursor and the undo history, so an unchanged comment is left alone.
    // Both sides are compared with the part's line breaks: "a\nb" in the box counts as "a\r\nb".
    if (BoxText(*comment_) != rules_.comment)
        comment_->setPlainText(Text(rules_.comment));
    preview_->setPlainText(Text(rules_.preview));
    enter_->setEnabled(rules_.enterEnabled);
    showing_ = false;
}

// Saving takes only the comment; cell edits reach the rules through the commit handlers. Showing
// goes to the virtual ShowMembers. The result is always true, so this step does not refuse a tab
// change.
bool D_Label::ExchangeData(bool save)
{
    if (save) {
        rules_.comment = BoxText(*comment_);
        if (editPending && rules_.part.document)
            rules_.part.document->SetDirty();
    } else {
        ShowMembers();
    }
    return true;
}

void D_Label::AfterCommit(LabelPageRules::EditorAfter after)
{
    switch (after) {
    case LabelPageRules::EditorAfter::Hide: params_->HideInPlaceEditor(); break;
    case LabelPageRules::EditorAfter::Reopen: params_->BeginEditCurrentCell(); break;
    case LabelPageRules::EditorAfter::KeepOpen: break;
    }
    ShowMembers();
}

void D_Label::CommitTextEditor()
{
    std::string text = params_->textEditor()->text().toStdString();
    const LabelPageRules::EditorAfter after = rules_.CommitTextEditor(text);
    AfterCommit(after);
}

void D_Label::CommitYesNo()
{
    AfterCommit(rules_.CommitYesNo(params_->yesNoEditor()->currentRow()));
}

// Takes the choice only when an edit is pending and the editor has not been left. Otherwise, as
// when the box loses the focus with nothing picked, it marks the editor left and hides it without
// touching the rules.
void D_Label::CommitChoice()
{
    if (editorLeft || !editPending) {
        editorLeft = true;
        params_->HideInPlaceEditor();
        return;
    }
    rules_.CommitChoice(params_->choiceEditor()->currentIndex(), askModelName);
    FillModelChoice();
    params_->HideInPlaceEditor();
    ShowMembers();
}

// Commits the text editor but, unlike CommitTextEditor, neither hides nor reopens it. Nothing
// happens if another editor type is current, the editor was left or no edit is pending.
void D_Label::CommitCellEdit()
{
    if (!params_ || rules_.params.editorType != editortype::Text || editorLeft || !editPending)
        return;
    std::string text = params_->textEditor()->text().toStdString();
    rules_.CommitCellEdit(text);
    ShowMembers();
}

void D_Label::SetCellValue(const std::string& text, int key)
{
    rules_.SetCellValue(text, key);
    if (initialized)
        params_->Refresh();
}

bool D_Label::ApplyToPart(bool leaving)
{
    return rules_.ApplyToPart(leaving);
}

bool D_Label::EditListText(int key, std::string& out) const
{
    return rules_.EditListText(key, out);
}

void D_Label::ReloadFromPart()
{
    rules_.ReloadFromPart();
    ShowMembers();
}

// The sheet calls this on each entry to the page; the part may have changed on another page since
// the preview was made.
void D_Label::OnActivated()
{
    rules_.RefreshPreview();
    ShowMembers();
}

// An editor that was left is reopened with editorLeft cleared, because CommitCellEdit skips its
// work while the flag is set. The comment must be in the rules before Ok runs, and EndSheet comes
// last with the code Ok returned.
void D_Label::OnOkButton()
{
    if (editorLeft) {
        editorLeft = false;
        params_->BeginEditCurrentCell();
    }
    ExchangeData(true);
    const int code = rules_.Ok();
    ShowMembers();
    EndSheet(code);
}

void D_Label::OnCancelButton()
{
    EndSheet(rules_.Cancel());
}

// Prepares as OnOkButton does. The sheet ends with the code the rules return, not directly with
// the one passed in.
void D_Label::OnNextOrPrevious(int code)
{
    if (editorLeft) {
        editorLeft = false;
        params_->BeginEditCurrentCell();
    }
    ExchangeData(true);
    EndSheet(rules_.NextOrPrevious(code));
}

void D_Label::OnTextEditorFocus()
{
    editorLeft = false;
    static const char kEnterLetters[] = "CLR";
    // "Enter" is offered on row 1 for the letters C, L and R: 'R' on row 1 enables it, 'R' on row
    // 2 does not. The test for 0 is needed because strchr also finds the terminating null, so a
    // part without a letter would match.
    rules_.enterEnabled = rules_.params.currentRow == 1 && rules_.part.letter != 0 &&
                          std::strchr(kEnterLetters, rules_.part.letter) != nullptr;
    enter_->setEnabled(rules_.enterEnabled);
}

bool D_Label::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == params_->textEditor()) {
        if (event->type() == QEvent::FocusIn)
            OnTextEditorFocus();
        else if (event->type() == QEvent::MouseButtonPress && rules_.enterEnabled &&
                 static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            OnEnter();
    }
    return CPropertyPageBase::eventFilter(watched, event);
}

// A false result from EnterParameterText leaves cell, preview and editor alone. Otherwise the cell
// is written before the editor is reopened on it.
void D_Label::OnEnter()
{
    std::string text = params_->textEditor()->text().toStdString();
    if (!rules_.part.document || !rules_.part.document->EnterParameterText(text))
        return;
    rules_.WriteCurrentCell(text);
    rules_.RefreshPreview();
    editorLeft = false;
    params_->BeginEditCurrentCell();
    ShowMembers();
}

// The result of EditSpecial carries a row and, by its sign, whether to close the sheet: 2 means
// row 2 and stay, -3 means ~(-3) = 2 and then OK. The complement lets row 0 be sent as -1, which a
// plain minus could not do. An empty text stops everything, including the closing.
void D_Label::OnPopup()
{
    std::string text = "PULSE";
    const int result = rules_.part.EditSpecial(text, rules_.params.currentRow);
    if (text.empty())
        return;
    const int row = result < 0 ? ~result : result;
    rules_.params.SetCellText(row, 1, text);
    rules_.labels.SetCellTextForKey(1, text, row);
    rules_.RefreshPreview();
    ShowMembers();
    if (result < 0)
        OnOkButton();
}

void D_Label::OnAutoRefDes()
{
    rules_.AutoRefDes();
    ShowMembers();
}

void D_Label::OnSaveTemplate()
{
    const std::string text = rules_.SaveTemplate();
    if (!text.empty())
        platform::writeProfileString("Drav5", "Preferences", LabelTemplateEntry(rules_.part), text);
}

void D_Label::OnAdd()
{
    const int parameterRow = params_->currentRow();
    if (parameterRow < 0)
        return;
    rules_.AddLabelRow(parameterRow, labels_->currentRow());
    ShowMembers();
    params_->setFocus();
}

void D_Label::OnRemove()
{
    rules_.RemoveLabelRow(labels_->currentRow());
    ShowMembers();
    labels_->setFocus();
}

// The repaint comes first, then the current cell follows the moved row: if row 3 goes to 2, the
// next click starts from 2. A negative result leaves the current cell where it is.
void D_Label::OnMove(bool up)
{
    const int row = labels_->currentRow();
    const int moved = up ? rules_.MoveLabelRowUp(row) : rules_.MoveLabelRowDown(row);
    ShowMembers();
    if (moved >= 0)
        labels_->setCurrentCell(moved, 0);
    labels_->setFocus();
}

// ---- the behavioural source's page ---------------------------------------------

d_label_src::d_label_src(Part& part) : D_Label(part, 148)
{
    auto* layout = lower_->layout();
    layout->addWidget(new QLabel(QStringLiteral("Expression (Only):"), lower_));
    expressionBox_ = NamedControl(new QTextEdit(lower_), 1028);
    linkBox_ = NamedControl(new QCheckBox(QStringLiteral("Link Comment to Expression"), lower_), 1382);
    layout->addWidget(expressionBox_);
    layout->addWidget(linkBox_);
    expressionBox_->installEventFilter(this);
    // clicked, unlike toggled, is not sent by setChecked, so the repaint in ShowMembers does not
    // come back here.
    connect(linkBox_, &QCheckBox::clicked, this, [this] {
        ExchangeData(true);
        if (auto* source = dynamic_cast<Behavioral*>(&rules_.part))
            source->commentLinked = link_ ? 1 : 0;
        if (link_)
            CommitExpression();
    });
}

// The base class already shows the page while expression_ is still empty, so the part's values are
// read afterwards and shown again. This class's OnTextEditorFocus does not recompute enterEnabled.
void d_label_src::InitializePage()
{
    D_Label::InitializePage();
    if (const auto* source = dynamic_cast<const Behavioral*>(&rules_.part)) {
        expression_ = source->expression;
        link_ = source->commentLinked != 0;
    }
    rules_.enterEnabled = true;
    ShowMembers();
}

bool d_label_src::ExchangeData(bool save)
{
    if (save) {
        expression_ = expressionBox_->toPlainText().toStdString();
        link_ = linkBox_->isChecked();
    }
    return D_Label::ExchangeData(save);
}

void d_label_src::ShowMembers()
{
    D_Label::ShowMembers();
    if (!expressionBox_)
        return;
    if (expressionBox_->toPlainText().toStdString() != expression_)
        expressionBox_->setPlainText(Text(expression_));
    linkBox_->setChecked(link_);
}

void d_label_src::CommitExpression()
{
    ExchangeData(true);
    rules_.RefreshPreview();
    // Must follow ExchangeData, which copies the comment box into rules_.comment and would
    // overwrite the derived text.
    if (link_)
        rules_.comment = LinkedComment(expression_);
    ShowMembers();
}

void d_label_src::OnEnter()
{
    ExchangeData(true);
    std::string text = expression_;
    if (!rules_.part.document || !rules_.part.document->EnterExpressionText(text))
        return;
    expression_ = text;
    // The box must show the new text before CommitExpression runs, because its ExchangeData reads
    // the box back into expression_ and would bring back the old text.
    ShowMembers();
    CommitExpression();
}

void d_label_src::OnOkButton()
{
    ExchangeData(true);
    if (auto* source = dynamic_cast<Behavioral*>(&rules_.part))
        source->expression = expression_;
    D_Label::OnOkButton();
}

// Losing the focus commits the expression. The event goes on to D_Label's filter either way, which
// serves the text editor.
bool d_label_src::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == expressionBox_ && event->type() == QEvent::FocusOut)
        CommitExpression();
    return D_Label::eventFilter(watched, event);
}

} // namespace browser
