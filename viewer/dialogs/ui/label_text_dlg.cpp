/*
 * Builds two windows for editing a label, one for plain text and one for rich text, and hands the
 * result to the caller only after OK. The plain window works on a model it holds by reference:
 * ReadControls pushes widget state into the model, the model applies its rules, and ShowModel
 * draws the outcome, in that order. The rich window keeps its text in a QTextDocument, with a
 * model and a tab ruler working on that same document, and collects its answers in accept. Both
 * windows route their text box's key presses through one shared helper. The Run functions
 * construct a window, execute it and copy the result back.
 */
#include "viewer/dialogs/ui/label_text_dlg.h"

#include "common/dialogs/ui/color_dialogs_ui.h"

#include "platform/device_context.h"
#include "platform/qt_text.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstring>

namespace viewerdlg {

namespace {

// The keys both text boxes take from the dialog; true when the key was one of them.
bool dialog_key(QDialog& dialog, QWidget& box, const QKeyEvent& key)
{
    const bool ctrl = key.modifiers() & Qt::ControlModifier;
    // Shift+Tab can arrive either as Key_Backtab or as Key_Tab with the Shift modifier, so both
    // forms have to count as moving backwards.
    if (ctrl && (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab)) {
        const bool back = key.key() == Qt::Key_Backtab || (key.modifiers() & Qt::ShiftModifier);
        QWidget* next = back ? box.previousInFocusChain() : box.nextInFocusChain();
        if (next)
            next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        // The key is consumed even if the focus chain gave no widget, so Ctrl+Tab does not put a
        // tab into the text.
        return true;
    }
    // Key_Return is the main key and Key_Enter the one on the keypad. The accept call is virtual,
    // so it reaches the dialog's own override and its checks.
    if (ctrl && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)) {
        dialog.accept();
        return true;
    }
    if (!ctrl && key.key() == Qt::Key_Escape) {
        dialog.reject();
        return true;
    }
    // Plain Enter and plain Tab end up here, which leaves them to the text box as ordinary input.
    return false;
}

// Dialog 177's choices of the label font: the platform font dialog on the
// label's font; the reduction mode stays as it is.
bool choose_label_font(QWidget* parent, platform::LogFont& font)
{
    // Qt sets this to false when the user cancels; the function then returns before the caller's
    // font record is written.
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, platform::qfontFromLogFont(font, font.height), parent,
                                              QStringLiteral("Label Font"), QFontDialog::ScalableFonts);
    if (!ok)
        return false;
    platform::takeQFontIntoLogFont(chosen, font);
    return true;
}

} // namespace

// --- Label Text

CLabelTextDlg::CLabelTextDlg(CLabelTextModel& model, QWidget* parent) : QDialog(parent), model_(model)
{
    setWindowTitle(QStringLiteral("Label Text"));
    text_ = new QPlainTextEdit(this);
    // The filter lets the dialog see key presses before the text box does; without it the box
    // would handle Ctrl+Enter and Ctrl+Tab itself.
    text_->installEventFilter(this);
    transparent_ = new QCheckBox(QStringLiteral("&Transparent"), this);
    border_ = new QCheckBox(QStringLiteral("&Border"), this);
    rotated_ = new QCheckBox(QStringLiteral("&Rotated"), this);
    justification_ = new QComboBox(this);
    justification_->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
    background_ = new QPushButton(QStringLiteral("Backgnd. &Color..."), this);
    auto* font = new QPushButton(QStringLiteral("&Font..."), this);
    auto_label_ = new QCheckBox(QStringLiteral("Make Auto Label, Linked to Master Trace..."), this);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // As the default button, OK also answers Enter pressed in controls that do not use the key
    // themselves.
    ok->setDefault(true);

    right_column_ = new QWidget(this);
    auto* right = new QVBoxLayout(right_column_);
    master_group_ = new QGroupBox(QStringLiteral("For Master Trace"), right_column_);
    auto* this_group = new QGroupBox(QStringLiteral("For This Trace"), right_column_);
    auto* master_layout = new QVBoxLayout(master_group_);
    auto* this_layout = new QVBoxLayout(this_group);
    // The index encodes both choices: below 2 is the master trace, odd is the y axis. So i = 2
    // gives "x axis data" in the "For This Trace" group, and the order 0 to 3 is master x, master
    // y, this x, this y, as the handler and the presets below rely on.
    for (int i = 0; i < 4; ++i) {
        // No parent is given because adding the box to the group's layout makes the group its
        // parent and owner.
        values_[i] = new QCheckBox(i % 2 ? QStringLiteral("y axis data") : QStringLiteral("x axis data"));
        (i < 2 ? master_layout : this_layout)->addWidget(values_[i]);
        // The clicked signal comes from the user and not from setChecked, so loading the boxes
        // from code does not run this handler.
        connect(values_[i], &QCheckBox::clicked, this, [this] {
            // The typed text must be in the model before ShowModel runs, since ShowModel replaces
            // box text that differs from the model's.
            ReadControls();
            // Starting from the model's current values keeps the cursor choice, which none of the
            // four boxes carries.
            AutoLabelChoice v = model_.Fields().values;
            v.master_x = values_[0]->isChecked();
            v.master_y = values_[1]->isChecked();
            v.this_x = values_[2]->isChecked();
            v.this_y = values_[3]->isChecked();
            model_.SetValues(v);
            ShowModel();
        });
    }
    cursor_ = new QComboBox(right_column_);
    cursor_->addItems({QStringLiteral("Cursor 0"), QStringLiteral("Cursor 1")});
    right->addWidget(new QLabel(QStringLiteral("Master Trace Link"), right_column_));
    right->addWidget(master_group_);
    right->addWidget(this_group);
    right->addWidget(new QLabel(QStringLiteral("Display:"), right_column_));
    right->addWidget(cursor_);
    right->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(text_);
    auto* row = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{transparent_, border_, rotated_, justification_})
        row->addWidget(w);
    left->addLayout(row);
    auto* row2 = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{background_, font, auto_label_})
        row2->addWidget(w);
    left->addLayout(row2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    left->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(right_column_);

    // A redraw is needed because the model decides whether the background button is enabled, and
    // that button is refreshed in ShowModel.
    connect(transparent_, &QCheckBox::clicked, this, [this] {
        ReadControls();
        ShowModel();
    });
    // Switching the auto label can change the text, its read-only state and whether the right
    // column shows, so the whole model is drawn again.
    connect(auto_label_, &QCheckBox::clicked, this, [this] {
        ReadControls();
        ShowModel();
    });
    connect(cursor_, &QComboBox::activated, this, [this](int index) { model_.SetCursor(index); });
    connect(background_, &QPushButton::clicked, this, [this] {
        // A cancelled colour dialog returns an invalid colour, and the model then keeps its old
        // background.
        const QColor c = QColorDialog::getColor(korvalen::ColorOfValue(model_.Fields().background), this);
        if (c.isValid())
            model_.SetBackground(korvalen::ValueOfColor(c));
    });
    connect(font, &QPushButton::clicked, this, [this] {
        // The font dialog edits a copy, so a cancel leaves the model alone. Colour and reduction
        // go back in unchanged because this dialog offers no choice for them.
        platform::LogFont f = model_.Fields().font;
        if (choose_label_font(this, f))
            model_.SetFont(f, model_.Fields().font_colour, model_.Fields().font_reduction);
    });
    connect(ok, &QPushButton::clicked, this, &CLabelTextDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CLabelTextDlg::reject);

    // These presets use setters that emit neither clicked nor activated, so the model is not
    // written while the window loads. The auto label check mark and the background button's state
    // are left to ShowModel.
    const LabelTextFields& f = model.Fields();
    text_->setPlainText(platform::toQString(f.text));
    transparent_->setChecked(f.transparent);
    border_->setChecked(f.border);
    rotated_->setChecked(f.rotated);
    justification_->setCurrentIndex(f.justification);
    // Whether an auto label is possible at all is settled once here; ShowModel changes the check
    // mark but not this enabled state.
    auto_label_->setEnabled(model.AutoLabelEnabled());
    values_[0]->setChecked(f.values.master_x);
    values_[1]->setChecked(f.values.master_y);
    values_[2]->setChecked(f.values.this_x);
    values_[3]->setChecked(f.values.this_y);
    cursor_->setCurrentIndex(f.values.cursor);
    ShowModel();
    // This comes after ShowModel because setting the text puts the caret back at the start.
    text_->moveCursor(QTextCursor::End);
}

// Copies the text and the general options into the model. The value boxes, cursor, background and
// font are left out because their own handlers write them as soon as they change.
void CLabelTextDlg::ReadControls()
{
    std::string text = platform::fromQString(text_->toPlainText());
    std::string crlf;
    // The text box separates lines with a bare line feed while the model is given CR LF: "a\nb",
    // three characters, becomes the four characters a, CR, LF, b.
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    model_.SetText(crlf);
    model_.SetTransparent(transparent_->isChecked());
    model_.SetBorder(border_->isChecked());
    model_.SetRotated(rotated_->isChecked());
    model_.SetJustification(justification_->currentIndex());
    model_.SetAutoLabel(auto_label_->isChecked());
}

// Draws the parts of the model that its rules can change. Widgets holding unread input must go
// through ReadControls first, or their text is overwritten here.
void CLabelTextDlg::ShowModel()
{
    const LabelTextFields& f = model_.Fields();
    std::string shown;
    // Dropping the carriage returns undoes the conversion in ReadControls, so the comparison below
    // sees both texts with the same line ends.
    for (const char c : f.text)
        if (c != '\r')
            shown += c;
    // Setting the text resets the caret and the undo history, so it is done only on a real
    // difference; otherwise a click on Transparent would lose the user's place.
    if (platform::fromQString(text_->toPlainText()) != shown)
        text_->setPlainText(platform::toQString(shown));
    background_->setEnabled(model_.BackgroundEnabled());
    auto_label_->setChecked(f.auto_label);
    text_->setReadOnly(model_.TextReadOnly());
    right_column_->setVisible(model_.Wide());
    // Showing or hiding the right column changes the width needed, so the window is fitted to its
    // contents again.
    adjustSize();
}

bool CLabelTextDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested before the cast, which is valid only for a key event. Returning
    // true stops the event from reaching the box.
    if (watched == text_ && event->type() == QEvent::KeyPress &&
        dialog_key(*this, *text_, static_cast<const QKeyEvent&>(*event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Reached from the OK button and from Ctrl+Enter alike. The controls are read first so the model
// judges the latest input, and if it refuses, the window stays open.
void CLabelTextDlg::accept()
{
    ReadControls();
    if (model_.Accept())
        QDialog::accept();
}

bool RunLabelTextDialog(QWidget* parent, LabelTextFields& fields,
                        std::function<std::string(const AutoLabelChoice&)> build_text)
{
    // The window holds a reference to this model, so the model is declared first and is therefore
    // destroyed after the window.
    CLabelTextModel model(fields, std::move(build_text));
    CLabelTextDlg dialog(model, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The caller's fields are assigned only on this path; after a cancel the function has already
    // returned.
    fields = model.Fields();
    return true;
}

// --- Label Rich Text

// The ruler above the text box: ticks every eighth of an inch, the inch
// numbers, and the tab marks, dragged with the mouse.
class CLabelRichTextDlg::Ruler : public QWidget {
public:
    Ruler(CLabelRichTextDlg& dialog) : QWidget(&dialog), dialog_(dialog)
    {
        setFixedHeight(22);
        // Without tracking, move events arrive only while a button is held, so the ruler model
        // hears of moves during a press and not of plain hovering.
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        RulerTabs& ruler = dialog_.Model().Ruler();
        // The model learns the current width at every paint, before its ticks and tabs are read,
        // so a resized window is followed without a resize handler.
        ruler.SetWidth(width());
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(11);
        p.setFont(font);
        const int base = height() - 6;
        p.setPen(Qt::black);
        // The first tick lies one step in, not at zero, and n counts ticks while x advances by the
        // same step. Tick() has to be above zero, or the loop would not end.
        for (int n = 1, x = ruler.Tick(); x < width(); ++n, x += ruler.Tick()) {
            // A nonzero label is drawn as a number in place of the tick. The other ticks are 2
            // pixels high, or 4 when n is a multiple of 4, which marks the half inch.
            if (const int inch = RulerTabs::InchLabel(n))
                p.drawText(QRect(x - 10, 0, 20, base), Qt::AlignHCenter | Qt::AlignBottom, QString::number(inch));
            else
                p.drawLine(x, base, x, base - (n % 4 == 0 ? 4 : 2));
        }
        p.setPen(QPen(Qt::black, 3));
        // Each mark is an L below the ticks: with the height of 22, base is 16, so a tab at x = 40
        // runs down from 17 to 21 and then right to 44.
        for (const int x : ruler.Tabs()) {
            p.drawLine(x, base + 1, x, base + 5);
            p.drawLine(x, base + 5, x + 4, base + 5);
        }
        // A negative drag position means there is no drag line to draw.
        if (ruler.DragPosition() >= 0) {
            p.setPen(QPen(Qt::black, 1, Qt::DashLine));
            p.drawLine(ruler.DragPosition(), 0, ruler.DragPosition(), height());
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (dialog_.Model().Ruler().Press(event->position().toPoint().x()))
            update();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        // The position counts as inside up to 2 pixels beyond the edge, which forgives small
        // slips: at height 22 that is y from -2 to 23. The model receives both the position and
        // this verdict.
        dialog_.Model().Ruler().Move(at.x(), rect().adjusted(-2, -2, 2, 2).contains(at));
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        // The tabs are applied to the document only when the model reports that the release calls
        // for it.
        if (dialog_.Model().Ruler().Release(at.x(), rect().adjusted(-2, -2, 2, 2).contains(at)))
            dialog_.Model().ApplyTabs();
        // Repainted whatever the outcome, so that a drag line left from the last move is redrawn
        // to the model's new state.
        update();
    }

private:
    CLabelRichTextDlg& dialog_;
};

CLabelRichTextDlg::CLabelRichTextDlg(const std::string& rtf, bool border, std::uint32_t background, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Label Rich Text"));
    setSizeGripEnabled(true);
    text_ = new QTextEdit(this);
    // Pasted or dropped content comes in as plain text, so foreign formatting does not get into
    // the label.
    text_->setAcceptRichText(false);
    text_->installEventFilter(this);
    // Falls back to 96 dots per inch when the widget has no screen.
    const int dpi = screen() ? static_cast<int>(screen()->logicalDotsPerInchX()) : 96;
    // The model works directly on the text box's document, so the box must exist first. The ruler
    // and the justification preset below in turn need the model.
    model_ = std::make_unique<CLabelRichTextModel>(*text_->document(), rtf, dpi);
    ruler_ = new Ruler(*this);
    justification_ = new QComboBox(this);
    justification_->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
    justification_->setCurrentIndex(model_->Justification());
    positioning_ = new QComboBox(this);
    positioning_->addItems({QStringLiteral("Normal"), QStringLiteral("Superscript"), QStringLiteral("Subscript")});
    border_ = new QCheckBox(QStringLiteral("Show &Border"), this);
    border_->setChecked(border);
    auto* font = new QPushButton(QStringLiteral("&Font..."), this);
    auto* colour = new QPushButton(QStringLiteral("Backgnd. &Color..."), this);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Kept as the answer from the start, so OK without a visit to the colour dialog returns the
    // caller's own background.
    answers_.background = background;
    // White needs no style sheet, so the box then keeps its normal look.
    if (background != 0xFFFFFF)
        text_->setStyleSheet(
            QStringLiteral("QTextEdit { background: %1; }").arg(korvalen::ColorOfValue(background).name()));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ruler_);
    layout->addWidget(text_, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("&Justification:"), this));
    row->addWidget(justification_);
    row->addWidget(new QLabel(QStringLiteral("&Positioining:"), this));
    row->addWidget(positioning_);
    row->addWidget(border_);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{font, colour, ok, cancel})
        buttons->addWidget(w);
    layout->addLayout(buttons);

    // The activated signal also fires when the user picks the current entry again; the comparison
    // keeps that from touching the document.
    connect(justification_, &QComboBox::activated, this, [this](int index) {
        if (index != model_->Justification())
            model_->SetJustification(index);
        text_->setFocus();
    });
    connect(positioning_, &QComboBox::activated, this, [this](int index) {
        // textCursor returns a copy, but edits made through it still change the document, so the
        // cursor need not be set back.
        QTextCursor selection = text_->textCursor();
        CLabelRichTextModel::SetPositioning(selection, index);
        text_->setFocus();
    });
    // Keeps the combo box in step with the text under the caret. setCurrentIndex does not emit
    // activated, so showing the value does not format the text again.
    connect(text_, &QTextEdit::cursorPositionChanged, this, [this] {
        const int shown = CLabelRichTextModel::PositioningOf(text_->textCursor());
        if (positioning_->currentIndex() != shown)
            positioning_->setCurrentIndex(shown);
    });
    connect(font, &QPushButton::clicked, this, [this] {
        bool chosen = false;
        const QFont f =
            QFontDialog::getFont(&chosen, text_->currentFont(), this, QString(), QFontDialog::ScalableFonts);
        // Applies to the selection, or to what is typed next if nothing is selected.
        if (chosen)
            text_->setCurrentFont(f);
        text_->setFocus();
    });
    connect(colour, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(korvalen::ColorOfValue(answers_.background), this);
        if (c.isValid()) {
            answers_.background = korvalen::ValueOfColor(c);
            text_->setStyleSheet(QStringLiteral("QTextEdit { background: %1; }").arg(c.name()));
        }
        text_->setFocus();
    });
    connect(ok, &QPushButton::clicked, this, &CLabelRichTextDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CLabelRichTextDlg::reject);
    text_->moveCursor(QTextCursor::End);
    adjustSize();
    // The fitted size becomes the lower limit, so the size grip can enlarge the window but not
    // squeeze its controls.
    setMinimumSize(size());
}

// Members are destroyed before the QWidget base deletes the child widgets, so the model goes while
// the document it was built on still exists.
CLabelRichTextDlg::~CLabelRichTextDlg() = default;

bool CLabelRichTextDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text_ && event->type() == QEvent::KeyPress &&
        dialog_key(*this, *text_, static_cast<const QKeyEvent&>(*event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void CLabelRichTextDlg::accept()
{
    // The model writes the RTF straight into the answers; if it refuses, the window stays open and
    // the size and border are not taken.
    if (!model_->Accept(answers_.rtf))
        return;
    QTextDocument* document = text_->document();
    // One widest character is added as slack to the ideal width: an ideal width of 120.6 is cut to
    // 120 and with a 15 pixel character gives 135. The height is taken without slack.
    const int extra = text_->fontMetrics().maxWidth();
    answers_.size =
        QSize(static_cast<int>(document->idealWidth()) + extra, static_cast<int>(document->size().height()));
    answers_.border = border_->isChecked();
    QDialog::accept();
}

bool RunLabelRichTextDialog(QWidget* parent, const std::string& rtf, bool border, std::uint32_t background,
                            RichLabelAnswers& answers)
{
    CLabelRichTextDlg dialog(rtf, border, background, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answers = dialog.Answers();
    return true;
}

bool RunLabelTextAnswerDialog(
    QWidget* parent, graphdoc::ViewerShell::LabelTextAnswer& answer, graphdoc::ViewerShell::AutoLabelAnswer& auto_label,
    const std::function<std::string(const graphdoc::ViewerShell::AutoLabelAnswer&)>& build_text)
{
    LabelTextFields fields = FieldsOfAnswer(answer, auto_label);
    // An empty std::function would throw when called, so a missing builder yields an empty text.
    // Capturing by reference holds because the dialog finishes before this function returns.
    auto text_of = [&build_text](const AutoLabelChoice& choice) {
        return build_text ? build_text(AnswerOfChoice(choice, true)) : std::string();
    };
    if (!RunLabelTextDialog(parent, fields, text_of))
        return false;
    // Both answers are written back only after OK, so a cancel leaves them as the caller passed
    // them.
    AnswerOfFields(fields, answer, auto_label);
    return true;
}

bool RunRichLabelAnswerDialog(QWidget* parent, graphdoc::ViewerShell::RichLabelAnswer& answer)
{
    RichLabelAnswers answers;
    if (!RunLabelRichTextDialog(parent, answer.rich_text, answer.border, answer.background_colour, answers))
        return false;
    answer.rich_text = answers.rtf;
    answer.border = answers.border;
    answer.background_colour = answers.background;
    // The size is split into the answer's width and height, in pixels as measured when the window
    // was accepted.
    answer.width = answers.size.width();
    answer.height = answers.size.height();
    return true;
}

} // namespace viewerdlg
