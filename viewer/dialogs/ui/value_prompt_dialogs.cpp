/*
 * Builds and runs the modal prompts that ask the user for values. Each ScriptPromptRunner method
 * creates one dialog on the stack, runs it with exec() and writes the caller's arguments only when
 * it was accepted. The value grid keeps its state in an AskValuesGrid: focus, Tab, scroll and OK
 * handlers pass rows and texts to it, and LoadRows copies the result back into the widgets. The
 * single-value dialogs share one accept() that asks an optional check. The integer dialogs read
 * their RangeFields on OK and store the numbers once every field has passed.
 */
#include "viewer/dialogs/ui/value_prompt_dialogs.h"

#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace viewerdlg {

namespace {

using platform::fromQString;
using platform::toQString;

// NoFocus keeps both Tab and mouse clicks from putting the cursor in a field that cannot be
// edited, so the focus stays with the value edits and the buttons.
QLineEdit* read_only_field(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    return field;
}

void show_data_error(const std::string& text, const std::string& caption)
{
    platform::messages().show(text, caption, platform::mb::Ok | platform::mb::IconWarning);
}

} // namespace

// ---- Dialog 188 ----------------------------------------------------------------

CAskValuesDlg::CAskValuesDlg(const std::vector<std::string>& descriptions, const std::vector<std::string>& names,
                             QWidget* parent)
    : QDialog(parent), grid_(descriptions, names)
{
    setWindowTitle(toQString(kAskValuesCaption));
    auto* group = new QGroupBox(this);
    auto* rows = new QGridLayout(group);
    rows->addWidget(new QLabel(QStringLiteral("Variable Description:"), group), 0, 0);
    rows->addWidget(new QLabel(QStringLiteral("Name:"), group), 0, 1);
    rows->addWidget(new QLabel(QStringLiteral("Value:"), group), 0, 2);
    // All kRows rows are created whatever the item count, so LoadRows can fill each one without a
    // test. With two items, rows 2 and 3 keep empty read-only fields and hidden value edits.
    // Scrolling cannot change this, because RowHasEdit depends on the item count and not on the
    // scroll position.
    for (int r = 0; r < AskValuesGrid::kRows; ++r) {
        const auto at = static_cast<std::size_t>(r);
        descriptions_[at] = read_only_field(group);
        names_[at] = read_only_field(group);
        values_[at] = new QLineEdit(group);
        // Lets eventFilter see focus changes and the Tab key before the edit acts on them.
        values_[at]->installEventFilter(this);
        rows->addWidget(descriptions_[at], r + 1, 0);
        rows->addWidget(names_[at], r + 1, 1);
        rows->addWidget(values_[at], r + 1, 2);
        values_[at]->setVisible(grid_.RowHasEdit(r));
    }
    scroll_ = new QScrollBar(Qt::Vertical, group);
    // The bar's value is the index of the item in the top row: six items give a range of 0 to 2,
    // four or fewer give 0 to 0 and a disabled bar. The range is set before the connection below
    // exists, so it cannot start a scroll.
    scroll_->setRange(0, grid_.ScrollMax());
    scroll_->setPageStep(AskValuesGrid::kRows);
    scroll_->setEnabled(grid_.ScrollEnabled());
    rows->addWidget(scroll_, 1, 3, AskValuesGrid::kRows, 1);
    // LoadRows moves the bar itself while loading_ is set; the test keeps that move from coming
    // back as another scroll request.
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!loading_)
            ScrollTo(value);
    });

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAskValuesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAskValuesDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // Must follow the creation of the edits and the scroll bar, since it writes to all of them.
    LoadRows();
    // Without items every value edit is hidden and there is no row to give the focus to.
    if (grid_.RowHasEdit(0))
        values_[0]->setFocus();
}

// Finds the row by comparing pointers; -1 tells eventFilter that the object is not a value edit.
int CAskValuesDlg::RowOf(QObject* edit) const
{
    for (int r = 0; r < AskValuesGrid::kRows; ++r)
        if (values_[static_cast<std::size_t>(r)] == edit)
            return r;
    return -1;
}

// Replaces the contents of every row with what the grid holds for the current scroll position.
// Rows without an item get empty texts.
void CAskValuesDlg::LoadRows()
{
    loading_ = true;
    for (int r = 0; r < AskValuesGrid::kRows; ++r) {
        const auto at = static_cast<std::size_t>(r);
        descriptions_[at]->setText(toQString(grid_.Description(r)));
        names_[at]->setText(toQString(grid_.Name(r)));
        values_[at]->setText(toQString(grid_.Value(r)));
    }
    scroll_->setValue(grid_.First());
    loading_ = false;
}

void CAskValuesDlg::Commit(int row)
{
    if (row >= 0)
        grid_.CommitRow(row, fromQString(values_[static_cast<std::size_t>(row)]->text()));
}

// The wanted position goes in as a thumb position, which the grid clamps to its range. The rows
// are reloaded only when the top item really changed.
void CAskValuesDlg::ScrollTo(int first)
{
    if (grid_.Scroll(AskValuesGrid::ScrollCode::ThumbTrack, first))
        LoadRows();
}

// Selects the whole text, so that typing replaces the value, as after an ordinary Tab into a line
// edit.
void CAskValuesDlg::FocusRow(int row)
{
    QLineEdit* edit = values_[static_cast<std::size_t>(row)];
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
}

bool CAskValuesDlg::eventFilter(QObject* watched, QEvent* event)
{
    const int row = RowOf(watched);
    if (row < 0)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Keeps the grid's focused row right when the focus arrives by a mouse click instead of
        // Tab.
        grid_.SetFocusedRow(row);
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving for Cancel keeps the item's stored value.
        const bool to_cancel = QApplication::focusWidget() == cancel_;
        grid_.CommitRow(row, fromQString(values_[static_cast<std::size_t>(row)]->text()), to_cancel);
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            grid_.SetFocusedRow(row);
            // Tab stores the typed text before the grid moves, so the reload below cannot lose it.
            // With six items and the focus in row 3, the first Tab scrolls and row 3 then shows
            // item index 4, the second brings index 5, and the third finds the end and beeps.
            const AskValuesGrid::TabMove move =
                grid_.Tab(key->key() == Qt::Key_Backtab, fromQString(values_[static_cast<std::size_t>(row)]->text()));
            if (move == AskValuesGrid::TabMove::Scrolled)
                LoadRows();
            else if (move == AskValuesGrid::TabMove::AtEnd)
                platform::messages().beep(platform::mb::IconInformation);
            FocusRow(grid_.FocusedRow());
            // Consumes the key; otherwise Qt would also move the focus along its own tab chain,
            // one step beyond the row chosen here.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CAskValuesDlg::accept()
{
    // Enter can trigger OK while an edit still has the focus, before any FocusOut has stored its
    // text, so the shown rows are committed here first.
    for (int r = 0; r < grid_.VisibleRows(); ++r)
        Commit(r);
    ok_->setFocus();
    // The search covers items scrolled out of view too, and a single empty one keeps the dialog
    // open. Index 4 is reported to the user as item 5.
    const int empty = grid_.FirstEmptyItem();
    if (empty >= 0) {
        show_data_error(AskValuesGrid::MissingValueMessage(empty), kDataEntryErrorCaption);
        return;
    }
    QDialog::accept();
}

// ---- Dialogs 187, 208 and 209 -------------------------------------------------

SingleValueDialog::SingleValueDialog(const std::string& caption, QWidget* parent) : QDialog(parent)
{
    // Creates no widgets: a derived constructor has to call BuildPrompt or BuildParameter, which
    // set edit_, before the value can be read.
    setWindowTitle(toQString(caption));
}

void SingleValueDialog::BuildPrompt(const std::string& prompt)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(toQString(prompt), this));
    edit_ = new QLineEdit(this);
    layout->addWidget(edit_);
    AddButtons();
}

void SingleValueDialog::BuildParameter(const std::string& name, const std::string& reason)
{
    auto* layout = new QVBoxLayout(this);
    QLineEdit* reason_field = read_only_field(this);
    reason_field->setAlignment(Qt::AlignCenter);
    reason_field->setText(toQString(reason));
    layout->addWidget(reason_field);
    layout->addWidget(new QLabel(toQString(kParValueText), this));
    QLineEdit* name_field = read_only_field(this);
    name_field->setText(toQString(name));
    layout->addWidget(name_field);
    edit_ = new QLineEdit(this);
    layout->addWidget(edit_);
    AddButtons();
}

// Relies on the layout and edit_ being in place, so both build methods call it last.
void SingleValueDialog::AddButtons()
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SingleValueDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SingleValueDialog::reject);
    layout()->addWidget(buttons);
    edit_->setFocus();
}

std::string SingleValueDialog::ValueText() const
{
    return fromQString(edit_->text());
}

// Without a check any text closes the dialog, even an empty one. With a check, nullopt accepts the
// entry, a text refuses it with that message, and an empty text refuses it with just a beep. After
// a refusal the entry stays selected for retyping.
void SingleValueDialog::accept()
{
    if (check_) {
        if (const std::optional<std::string> refusal = check_(ValueText())) {
            if (refusal->empty())
                platform::messages().beep(platform::mb::IconWarning);
            else
                show_data_error(*refusal, {});
            edit_->setFocus();
            edit_->selectAll();
            return;
        }
    }
    QDialog::accept();
}

CAskValueDlg::CAskValueDlg(const std::string& prompt, QWidget* parent) : SingleValueDialog(kAskValueCaption, parent)
{
    BuildPrompt(prompt);
    // The refusal is an empty string, not nullopt, so a bad entry beeps without a message box.
    SetCheck([](const std::string& text) -> std::optional<std::string> {
        if (ValidateRealOrComplex(text))
            return std::nullopt;
        return std::string();
    });
}

CPromptValueDlg::CPromptValueDlg(const std::string& prompt, QWidget* parent)
    : SingleValueDialog(kAskValueCaption, parent)
{
    // Sets no check, so OK takes whatever was typed and the caller has to interpret it.
    BuildPrompt(prompt);
}

CNumberValueDlg::CNumberValueDlg(const std::string& prompt, QWidget* parent)
    : SingleValueDialog(kAskValueCaption, parent)
{
    BuildPrompt(prompt);
    // Starting from "0" means that pressing OK at once gives a valid number.
    ValueEdit()->setText(QStringLiteral("0"));
    SetCheck([](const std::string& text) -> std::optional<std::string> {
        if (ParseNumberPromptValue(text))
            return std::nullopt;
        return NumberPromptRangeMessage();
    });
}

// Parses the text again instead of keeping the number from the check. After an accepted entry this
// succeeds; the 0.0 covers a call while the edit holds no valid number.
double CNumberValueDlg::Value() const
{
    return ParseNumberPromptValue(ValueText()).value_or(0.0);
}

CParValueDlg::CParValueDlg(const std::string& name, const std::string& reason, QWidget* parent)
    : SingleValueDialog(kParValueCaption, parent)
{
    BuildParameter(name, reason);
}

// ---- Integer fields with spin buttons -----------------------------------------

class RangeField : public QWidget {
public:
    // The arrows step by one through Step, while typed text is left alone until Take checks it.
    RangeField(IntegerRange range, QWidget* parent) : QWidget(parent), range_(range)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        edit_ = new QLineEdit(this);
        auto* up = new QToolButton(this);
        auto* down = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        row->addWidget(edit_);
        row->addWidget(up);
        row->addWidget(down);
        connect(up, &QToolButton::clicked, this, [this] { Step(1); });
        connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
    }
    QLineEdit* Edit() const { return edit_; }
    void Set(int value) { edit_->setText(QString::number(value)); }
    // The value, or none after the range message with the focus back here.
    std::optional<int> Take()
    {
        const std::optional<int> value = ParseIntegerInRange(fromQString(edit_->text()), range_);
        if (!value) {
            show_data_error(IntegerRangeMessage(range_), {});
            edit_->setFocus();
            edit_->selectAll();
        }
        return value;
    }

private:
    // Unreadable text restarts at the low end, and the result is clamped. For the range 3 to 17,
    // up from 17 stays at 17, down from 25 gives 17 and "abc" gives 3 with either arrow.
    void Step(int by)
    {
        bool ok = false;
        const int now = edit_->text().trimmed().toInt(&ok);
        Set(std::clamp(ok ? now + by : range_.low, range_.low, range_.high));
    }
    IntegerRange range_;
    QLineEdit* edit_ = nullptr;
};

namespace {

// Takes a pointer to the dialog's help member, because callers may assign the action after the
// constructor has run; it is looked up at each click. accept is virtual, so connecting
// QDialog::accept still reaches the derived dialog's checks.
QDialogButtonBox* ok_cancel_help(QDialog* dialog, const std::function<void()>* help)
{
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, dialog, [help] {
        if (*help)
            (*help)();
    });
    return buttons;
}

} // namespace

CDigitsDlg::CDigitsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Significant Digits"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Number of digits to display:"), this), 0, 0, 1, 3);
    calc_ = new RangeField(kCalcDigitsRange, this);
    legend_ = new RangeField(kLegendDigitsRange, this);
    // A QLabel without a buddy shows ampersands as written, so the doubled one is reduced to one.
    grid->addWidget(new QLabel(QStringLiteral("Measurements && Calculations:").replace("&&", "&"), this), 1, 0);
    grid->addWidget(calc_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("digits"), this), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Legends && Labels (minimum):").replace("&&", "&"), this), 2, 0);
    grid->addWidget(legend_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("digits"), this), 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(ok_cancel_help(this, &help));
    Load();
}

// The constructor has already filled the fields from the default members, so call this again after
// changing calcDigits or legendDigits.
void CDigitsDlg::Load()
{
    calc_->Set(calcDigits);
    legend_->Set(legendDigits);
}

QLineEdit* CDigitsDlg::CalcEdit() const
{
    return calc_->Edit();
}

QLineEdit* CDigitsDlg::LegendEdit() const
{
    return legend_->Edit();
}

// Both fields are read before either member is written, so a refused second field leaves
// calcDigits as it was. Take has already shown the message and set the focus when it returns none.
void CDigitsDlg::accept()
{
    const std::optional<int> calc = calc_->Take();
    if (!calc)
        return;
    const std::optional<int> legend = legend_->Take();
    if (!legend)
        return;
    calcDigits = *calc;
    legendDigits = *legend;
    QDialog::accept();
}

CMaxScalesDlg::CMaxScalesDlg(QWidget* parent, int max_scales) : QDialog(parent), maxScales(max_scales)
{
    setWindowTitle(QStringLiteral("Maximum Y-Axis Scales"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Maximum number of y-axis scales to display:"), this));
    scales_ = new RangeField(kMaxScalesRange, this);
    // The starting value is shown as given; Set does not clamp it to the range.
    scales_->Set(maxScales);
    row->addWidget(scales_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(ok_cancel_help(this, &help));
}

QLineEdit* CMaxScalesDlg::ScalesEdit() const
{
    return scales_->Edit();
}

void CMaxScalesDlg::accept()
{
    const std::optional<int> scales = scales_->Take();
    if (!scales)
        return;
    maxScales = *scales;
    QDialog::accept();
}

// ---- The shell's prompts -------------------------------------------------------

bool ScriptPromptRunner::PromptParameterValue(const std::string& name, const std::string& reason, std::string& answer)
{
    CParValueDlg dialog(name, reason, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog is hidden but still alive after exec(), so its edit can be read here. On Cancel
    // the answer keeps its former content.
    answer = dialog.ValueText();
    return true;
}

bool ScriptPromptRunner::PromptValue(const std::string& prompt, std::string& answer)
{
    CAskValueDlg dialog(prompt, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer = dialog.ValueText();
    return true;
}

bool ScriptPromptRunner::PromptValues(const std::vector<std::string>& names, const std::vector<std::string>& prompts,
                                      std::vector<std::string>& answers)
{
    // Nothing to ask gives false without showing a window, which the caller sees just like a
    // Cancel.
    if (prompts.empty())
        return false;
    // The dialog takes the descriptions first and the names second, the reverse of this method's
    // parameters.
    CAskValuesDlg dialog(prompts, names, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answers = dialog.Values();
    return true;
}

bool ScriptPromptRunner::AskSignificantDigits(int& calc_digits, int& legend_digits)
{
    CDigitsDlg dialog(parent_);
    dialog.calcDigits = calc_digits;
    dialog.legendDigits = legend_digits;
    // Needed because the fields still show the constructor's defaults, not the two values just
    // assigned.
    dialog.Load();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    calc_digits = dialog.calcDigits;
    legend_digits = dialog.legendDigits;
    return true;
}

bool ScriptPromptRunner::AskMaxScales(int& max_scales)
{
    CMaxScalesDlg dialog(parent_, max_scales);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    max_scales = dialog.maxScales;
    return true;
}

bool ScriptPromptRunner::AskNumber(const std::string& prompt, double& value)
{
    CNumberValueDlg dialog(prompt, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.Value();
    return true;
}

} // namespace viewerdlg
