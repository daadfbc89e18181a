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

QLineEdit* ReadOnlyField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    return field;
}

void ShowDataError(const std::string& text, const std::string& caption)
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
    for (int r = 0; r < AskValuesGrid::kRows; ++r) {
        const auto at = static_cast<std::size_t>(r);
        descriptions_[at] = ReadOnlyField(group);
        names_[at] = ReadOnlyField(group);
        values_[at] = new QLineEdit(group);
        values_[at]->installEventFilter(this);
        rows->addWidget(descriptions_[at], r + 1, 0);
        rows->addWidget(names_[at], r + 1, 1);
        rows->addWidget(values_[at], r + 1, 2);
        values_[at]->setVisible(grid_.row_has_edit(r));
    }
    scroll_ = new QScrollBar(Qt::Vertical, group);
    scroll_->setRange(0, grid_.scroll_max());
    scroll_->setPageStep(AskValuesGrid::kRows);
    scroll_->setEnabled(grid_.scroll_enabled());
    rows->addWidget(scroll_, 1, 3, AskValuesGrid::kRows, 1);
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!loading_)
            scroll_to(value);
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
    load_rows();
    if (grid_.row_has_edit(0))
        values_[0]->setFocus();
}

int CAskValuesDlg::row_of(QObject* edit) const
{
    for (int r = 0; r < AskValuesGrid::kRows; ++r)
        if (values_[static_cast<std::size_t>(r)] == edit)
            return r;
    return -1;
}

void CAskValuesDlg::load_rows()
{
    loading_ = true;
    for (int r = 0; r < AskValuesGrid::kRows; ++r) {
        const auto at = static_cast<std::size_t>(r);
        descriptions_[at]->setText(toQString(grid_.description(r)));
        names_[at]->setText(toQString(grid_.name(r)));
        values_[at]->setText(toQString(grid_.value(r)));
    }
    scroll_->setValue(grid_.first());
    loading_ = false;
}

void CAskValuesDlg::commit(int row)
{
    if (row >= 0)
        grid_.CommitRow(row, fromQString(values_[static_cast<std::size_t>(row)]->text()));
}

void CAskValuesDlg::scroll_to(int first)
{
    if (grid_.Scroll(AskValuesGrid::ScrollCode::ThumbTrack, first))
        load_rows();
}

void CAskValuesDlg::focus_row(int row)
{
    QLineEdit* edit = values_[static_cast<std::size_t>(row)];
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
}

bool CAskValuesDlg::eventFilter(QObject* watched, QEvent* event)
{
    const int row = row_of(watched);
    if (row < 0)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        grid_.set_focused_row(row);
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving for Cancel keeps the item's stored value.
        const bool to_cancel = QApplication::focusWidget() == cancel_;
        grid_.CommitRow(row, fromQString(values_[static_cast<std::size_t>(row)]->text()), to_cancel);
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            grid_.set_focused_row(row);
            const AskValuesGrid::TabMove move =
                grid_.Tab(key->key() == Qt::Key_Backtab, fromQString(values_[static_cast<std::size_t>(row)]->text()));
            if (move == AskValuesGrid::TabMove::Scrolled)
                load_rows();
            else if (move == AskValuesGrid::TabMove::AtEnd)
                platform::messages().beep(platform::mb::IconInformation);
            focus_row(grid_.focused_row());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CAskValuesDlg::accept()
{
    for (int r = 0; r < grid_.visible_rows(); ++r)
        commit(r);
    ok_->setFocus();
    const int empty = grid_.FirstEmptyItem();
    if (empty >= 0) {
        ShowDataError(AskValuesGrid::MissingValueMessage(empty), kDataEntryErrorCaption);
        return;
    }
    QDialog::accept();
}

// ---- Dialogs 187, 208 and 209 -------------------------------------------------

SingleValueDialog::SingleValueDialog(const std::string& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(toQString(caption));
}

void SingleValueDialog::build_prompt(const std::string& prompt)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(toQString(prompt), this));
    edit_ = new QLineEdit(this);
    layout->addWidget(edit_);
    add_buttons();
}

void SingleValueDialog::build_parameter(const std::string& name, const std::string& reason)
{
    auto* layout = new QVBoxLayout(this);
    QLineEdit* reason_field = ReadOnlyField(this);
    reason_field->setAlignment(Qt::AlignCenter);
    reason_field->setText(toQString(reason));
    layout->addWidget(reason_field);
    layout->addWidget(new QLabel(toQString(kParValueText), this));
    QLineEdit* name_field = ReadOnlyField(this);
    name_field->setText(toQString(name));
    layout->addWidget(name_field);
    edit_ = new QLineEdit(this);
    layout->addWidget(edit_);
    add_buttons();
}

void SingleValueDialog::add_buttons()
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SingleValueDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SingleValueDialog::reject);
    layout()->addWidget(buttons);
    edit_->setFocus();
}

std::string SingleValueDialog::value_text() const
{
    return fromQString(edit_->text());
}

void SingleValueDialog::accept()
{
    if (check_) {
        if (const std::optional<std::string> refusal = check_(value_text())) {
            if (refusal->empty())
                platform::messages().beep(platform::mb::IconWarning);
            else
                ShowDataError(*refusal, {});
            edit_->setFocus();
            edit_->selectAll();
            return;
        }
    }
    QDialog::accept();
}

CAskValueDlg::CAskValueDlg(const std::string& prompt, QWidget* parent) : SingleValueDialog(kAskValueCaption, parent)
{
    build_prompt(prompt);
    set_check([](const std::string& text) -> std::optional<std::string> {
        if (ValidateRealOrComplex(text))
            return std::nullopt;
        return std::string();
    });
}

CPromptValueDlg::CPromptValueDlg(const std::string& prompt, QWidget* parent)
    : SingleValueDialog(kAskValueCaption, parent)
{
    build_prompt(prompt);
}

CNumberValueDlg::CNumberValueDlg(const std::string& prompt, QWidget* parent)
    : SingleValueDialog(kAskValueCaption, parent)
{
    build_prompt(prompt);
    value_edit()->setText(QStringLiteral("0"));
    set_check([](const std::string& text) -> std::optional<std::string> {
        if (ParseNumberPromptValue(text))
            return std::nullopt;
        return NumberPromptRangeMessage();
    });
}

double CNumberValueDlg::value() const
{
    return ParseNumberPromptValue(value_text()).value_or(0.0);
}

CParValueDlg::CParValueDlg(const std::string& name, const std::string& reason, QWidget* parent)
    : SingleValueDialog(kParValueCaption, parent)
{
    build_parameter(name, reason);
}

// ---- Integer fields with spin buttons -----------------------------------------

class RangeField : public QWidget {
public:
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
        connect(up, &QToolButton::clicked, this, [this] { step(1); });
        connect(down, &QToolButton::clicked, this, [this] { step(-1); });
    }
    QLineEdit* edit() const { return edit_; }
    void set(int value) { edit_->setText(QString::number(value)); }
    // The value, or none after the range message with the focus back here.
    std::optional<int> take()
    {
        const std::optional<int> value = ParseIntegerInRange(fromQString(edit_->text()), range_);
        if (!value) {
            ShowDataError(IntegerRangeMessage(range_), {});
            edit_->setFocus();
            edit_->selectAll();
        }
        return value;
    }

private:
    void step(int by)
    {
        bool ok = false;
        const int now = edit_->text().trimmed().toInt(&ok);
        set(std::clamp(ok ? now + by : range_.low, range_.low, range_.high));
    }
    IntegerRange range_;
    QLineEdit* edit_ = nullptr;
};

namespace {

QDialogButtonBox* OkCancelHelp(QDialog* dialog, const std::function<void()>* help)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                         dialog);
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
    grid->addWidget(new QLabel(QStringLiteral("Measurements && Calculations:").replace("&&", "&"), this), 1, 0);
    grid->addWidget(calc_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("digits"), this), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Legends && Labels (minimum):").replace("&&", "&"), this), 2, 0);
    grid->addWidget(legend_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("digits"), this), 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(OkCancelHelp(this, &help));
    load();
}

void CDigitsDlg::load()
{
    calc_->set(calcDigits);
    legend_->set(legendDigits);
}

QLineEdit* CDigitsDlg::calc_edit() const
{
    return calc_->edit();
}

QLineEdit* CDigitsDlg::legend_edit() const
{
    return legend_->edit();
}

void CDigitsDlg::accept()
{
    const std::optional<int> calc = calc_->take();
    if (!calc)
        return;
    const std::optional<int> legend = legend_->take();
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
    scales_->set(maxScales);
    row->addWidget(scales_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(OkCancelHelp(this, &help));
}

QLineEdit* CMaxScalesDlg::scales_edit() const
{
    return scales_->edit();
}

void CMaxScalesDlg::accept()
{
    const std::optional<int> scales = scales_->take();
    if (!scales)
        return;
    maxScales = *scales;
    QDialog::accept();
}

// ---- The shell's prompts -------------------------------------------------------

bool ScriptPromptRunner::prompt_parameter_value(const std::string& name, const std::string& reason,
                                                std::string& answer)
{
    CParValueDlg dialog(name, reason, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer = dialog.value_text();
    return true;
}

bool ScriptPromptRunner::prompt_value(const std::string& prompt, std::string& answer)
{
    CAskValueDlg dialog(prompt, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer = dialog.value_text();
    return true;
}

bool ScriptPromptRunner::prompt_values(const std::vector<std::string>& names, const std::vector<std::string>& prompts,
                                       std::vector<std::string>& answers)
{
    if (prompts.empty())
        return false;
    CAskValuesDlg dialog(prompts, names, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answers = dialog.values();
    return true;
}

bool ScriptPromptRunner::ask_significant_digits(int& calc_digits, int& legend_digits)
{
    CDigitsDlg dialog(parent_);
    dialog.calcDigits = calc_digits;
    dialog.legendDigits = legend_digits;
    dialog.load();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    calc_digits = dialog.calcDigits;
    legend_digits = dialog.legendDigits;
    return true;
}

bool ScriptPromptRunner::ask_max_scales(int& max_scales)
{
    CMaxScalesDlg dialog(parent_, max_scales);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    max_scales = dialog.maxScales;
    return true;
}

bool ScriptPromptRunner::ask_number(const std::string& prompt, double& value)
{
    CNumberValueDlg dialog(prompt, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.value();
    return true;
}

} // namespace viewerdlg
