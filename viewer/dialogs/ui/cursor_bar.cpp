/*
 * Lays out the bar's buttons and fields in one grid, files those with an id in a map under that
 * id, and turns presses and edits into calls on the cursor logic for the active document. After
 * such a call Refill reads the cursor numbers and field texts back, so the bar shows what the
 * logic made of the input rather than what was typed. ShowFields keeps the texts it showed last,
 * which lets a message or a change of the moving cursor renew the highlights without working out
 * the values again. With no active document, edits and all buttons but Help do nothing.
 */
#include "viewer/dialogs/ui/cursor_bar.h"

#include "platform/qt_text.h"
#include "viewer/dialogs/ui/cursor_dialogs.h"
#include "viewer/document/graph_doc.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace viewerdlg {

namespace {

// The prompt text carries two tips: what stands before the first line break becomes the status
// tip, the rest the tool tip. Without a line break, substr(0, npos) takes the whole text as the
// status tip and no tool tip is set.
void set_prompt(QWidget& widget, int id)
{
    const std::string prompt = CursorBarPrompt(id);
    const std::size_t split = prompt.find('\n');
    widget.setStatusTip(QString::fromStdString(prompt.substr(0, split)));
    if (split != std::string::npos)
        widget.setToolTip(QString::fromStdString(prompt.substr(split + 1)));
}

} // namespace

CCursorBar::CCursorBar(graphdoc::ViewerProgram& program, QWidget* parent)
    : QWidget(parent), program_(program), logic_(program)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    auto* grid = new QGridLayout(this);
    grid->addWidget(MakeField(kBarAccumulator, false), 0, 0, 1, 2);
    grid->addWidget(MakeButton(kBarHelp, "Help", false), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Cursors"), this), 0, 3);
    auto* low = new QLabel(this);
    auto* high = new QLabel(this);
    // The casts to int give both pairs one type, which the braced list needs. The labels stay
    // blank here, as Relabel puts the numbers in.
    for (auto [id, label] : {std::pair{int(kBarLowNumber), low}, std::pair{int(kBarHighNumber), high}}) {
        label->setAlignment(Qt::AlignCenter);
        set_prompt(*label, id);
        controls_[id] = label;
    }
    grid->addWidget(low, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("and"), this), 0, 5);
    grid->addWidget(high, 0, 6);
    grid->addWidget(MakeButton(kBarSelect, "Select", false), 0, 7);

    const std::pair<int, const char*> row_buttons[] = {
        {kBarToggleLow, "Cur. 0"}, {kBarHomeLow, "Home"},      {kBarLeftLow, "Y <- 0"}, {kBarRightLow, "0 -> Y"},
        {kBarToXLow, "0 to X"},    {kBarToggleHigh, "Cur. 1"}, {kBarHomeHigh, "Home"},  {kBarLeftHigh, "Y <- 1"},
        {kBarRightHigh, "1 -> Y"}, {kBarToXHigh, "1 to X"},
    };
    // Five buttons to a row below the top line: i = 7 goes to row 1 + 7 / 5 = 2, column 7 % 5 = 2.
    // Just the two cursor toggles can be checked.
    for (int i = 0; i < 10; ++i) {
        const auto [id, text] = row_buttons[i];
        grid->addWidget(MakeButton(id, text, id == kBarToggleLow || id == kBarToggleHigh), 1 + i / 5, i % 5);
    }
    const std::pair<int, const char*> fields[] = {{kBarXLow, "X:"},         {kBarYLow, "Y:"},
                                                  {kBarXHigh, "X:"},        {kBarYHigh, "Y:"},
                                                  {kBarDeltaX, "delta X:"}, {kBarDeltaY, "delta Y:"}};
    for (int i = 0; i < 6; ++i) {
        const auto [id, text] = fields[i];
        // The fields stand right of the five button columns, a label and its edit in turn: i = 3
        // gives row 2, label column 5 + 2 * 1 = 7 and edit column 8; i = 4 starts row 3 at column
        // 5 again.
        const int row = i < 2 ? 1 : i < 4 ? 2 : 3, column = 5 + 2 * (i % 2);
        grid->addWidget(new QLabel(QString::fromLatin1(text), this), row, column);
        // The two X fields alone take typing, and they are the ones MakeField connects to
        // TakeField.
        grid->addWidget(MakeField(id, id != kBarXLow && id != kBarXHigh), row, column + 1);
    }
    // Must come after all controls are made, since Relabel uses the looked-up pointers without
    // testing them.
    Relabel();
}

QWidget* CCursorBar::MakeButton(int id, const char* text, bool check)
{
    QPushButton* button = new QPushButton(QString::fromLatin1(text), this);
    if (check) {
        // The checked state set here is provisional; Relabel replaces it with the program's own
        // flags. It does so with setChecked, which emits no clicked signal, so Press is not
        // entered again.
        button->setCheckable(true);
        button->setChecked(true);
    }
    set_prompt(*button, id);
    connect(button, &QPushButton::clicked, this, [this, id] { Press(id); });
    controls_[id] = button;
    return button;
}

QLineEdit* CCursorBar::MakeField(int id, bool read_only)
{
    auto* field = new QLineEdit(this);
    field->setReadOnly(read_only);
    set_prompt(*field, id);
    // editingFinished comes from Enter or from leaving the field, not from setText, so ShowFields
    // can fill the fields without causing another edit.
    if (id == kBarXLow || id == kBarXHigh)
        connect(field, &QLineEdit::editingFinished, this, [this, id] { TakeField(id); });
    controls_[id] = field;
    return field;
}

// Gives null for an id that was never filed. Callers that cast and use the result at once depend
// on the constructor having made that control.
QWidget* CCursorBar::Control(int id) const
{
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

QString CCursorBar::Accumulator() const
{
    return static_cast<QLineEdit*>(Control(kBarAccumulator))->text();
}

void CCursorBar::SetAccumulator(const QString& text)
{
    static_cast<QLineEdit*>(Control(kBarAccumulator))->setText(text);
}

void CCursorBar::Relabel()
{
    static_cast<QLabel*>(Control(kBarLowNumber))->setText(QString::number(program_.FirstCursor));
    static_cast<QLabel*>(Control(kBarHighNumber))->setText(QString::number(program_.SecondCursor));
    auto* low = static_cast<QPushButton*>(Control(kBarToggleLow));
    auto* high = static_cast<QPushButton*>(Control(kBarToggleHigh));
    low->setText(QStringLiteral("Cur. %1").arg(program_.FirstCursor));
    high->setText(QStringLiteral("Cur. %1").arg(program_.SecondCursor));
    low->setChecked(program_.FirstCursorShown);
    high->setChecked(program_.SecondCursorShown);
}

void CCursorBar::Colour(int id, bool on)
{
    QWidget* widget = Control(id);
    if (!widget)
        return;
    // Starting from the bar's own palette means that on = false removes an earlier highlight. The
    // black text goes with the pale base, so the field stays readable when the normal text colour
    // is light.
    QPalette palette = this->palette();
    if (on) {
        palette.setColor(QPalette::Base, HighlightColour());
        palette.setColor(QPalette::Text, Qt::black);
    }
    widget->setPalette(palette);
}

void CCursorBar::ShowFields(const CursorBarFields& f)
{
    // Callers that only want the highlights renewed pass shown_ itself, and the assignment then
    // changes nothing.
    shown_ = f;
    const std::pair<int, const std::string*> texts[] = {{kBarXLow, &f.x_low},     {kBarXHigh, &f.x_high},
                                                        {kBarYLow, &f.y_low},     {kBarYHigh, &f.y_high},
                                                        {kBarDeltaX, &f.delta_x}, {kBarDeltaY, &f.delta_y}};
    for (const auto& [id, text] : texts)
        static_cast<QLineEdit*>(Control(id))->setText(platform::toQString(*text));
    // No field is highlighted without an active document, not even the accumulator while a message
    // is marked.
    const bool document = program_.ActiveDocument() != nullptr;
    for (int id : {int(kBarXLow), int(kBarXHigh), int(kBarYLow), int(kBarYHigh)})
        Colour(id, document && logic_.FieldHighlighted(id, active_cursor_));
    Colour(kBarAccumulator, document && message_mark_);
}

void CCursorBar::Refill()
{
    Relabel();
    graphdoc::CTrovaDoc* document = program_.ActiveDocument();
    // With no document the last texts stay in the fields, but passing them through ShowFields
    // still clears the highlights.
    ShowFields(document ? logic_.Fill(*document) : shown_);
}

void CCursorBar::ShowDrag(int number, double x, double y)
{
    if (graphdoc::CTrovaDoc* document = program_.ActiveDocument())
        ShowFields(logic_.FillForDrag(*document, shown_, number, x, y));
}

void CCursorBar::ShowMessage(const QString& text)
{
    SetAccumulator(text);
    // The mark has to be set before ShowFields, which reads it to colour the accumulator.
    message_mark_ = true;
    ShowFields(shown_);
}

void CCursorBar::ClearMessageMark()
{
    // Calls made while no message is marked end here without repainting. When there is a mark,
    // only the highlight goes; the message text stays in the accumulator.
    if (!message_mark_)
        return;
    message_mark_ = false;
    ShowFields(shown_);
}

void CCursorBar::SetActiveCursor(int number)
{
    active_cursor_ = number;
    ShowFields(shown_);
}

void CCursorBar::Press(int id)
{
    // Help comes before the document test, so it works with no graph open.
    if (id == kBarHelp) {
        emit HelpRequested();
        return;
    }
    graphdoc::CTrovaDoc* document = program_.ActiveDocument();
    if (!document)
        return;
    if (id == kBarSelect) {
        SelectCursors();
    } else {
        const auto* button = qobject_cast<QPushButton*>(Control(id));
        // Shift held with a step button steps by a pixel rather than a sample.
        const graphdoc::InputModifiers before = program_.input_modifiers;
        // The command reads Shift from the program's shared modifiers, so the live key state is
        // put there for this one call and the earlier state is restored after it.
        program_.input_modifiers.shift = (QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
        // A click has already flipped a checkable button when clicked arrives, so isChecked is the
        // state the user wants. Plain buttons pass false.
        logic_.Command(*document, id, platform::fromQString(Accumulator()), button && button->isChecked());
        program_.input_modifiers = before;
    }
    // Also sets the toggles from the program's flags, so a button goes back if the command did not
    // change the cursor's visibility.
    Refill();
}

void CCursorBar::TakeField(int id)
{
    graphdoc::CTrovaDoc* document = program_.ActiveDocument();
    if (!document)
        return;
    const auto* field = static_cast<QLineEdit*>(Control(id));
    logic_.FieldEdited(*document, id, platform::fromQString(field->text()));
    Refill();
}

// Uses the document without a test, so it may be called only while one is active; Press checks
// this first.
void CCursorBar::SelectCursors()
{
    graphdoc::CTrovaDoc* document = program_.ActiveDocument();
    std::vector<unsigned> ids = logic_.PlotCursorIds(*document);
    // A cursor number missing from the plot's list is offered as -1: with ids 0 and 2, 2 stays 2
    // and 1 becomes -1. The test n >= 0 comes before the cast, which would turn a negative number
    // into a huge unsigned one.
    const auto offered = [&ids](int n) {
        return n >= 0 && std::find(ids.begin(), ids.end(), static_cast<unsigned>(n)) != ids.end() ? n : -1;
    };
    // The dialog and the callback both refer to ids, so ids has to be declared before the dialog
    // and outlive it.
    CSelectCursorsDlg dialog(this, ids, offered(program_.FirstCursor), offered(program_.SecondCursor),
                             [&ids](unsigned from) { return FreeCursorNumber(ids, from); });
    connect(&dialog, &CSelectCursorsDlg::HelpRequested, this, &CCursorBar::HelpRequested);
    if (dialog.exec() == QDialog::Accepted)
        logic_.ApplySelection(*document, dialog.First(), dialog.Second());
}

} // namespace viewerdlg
