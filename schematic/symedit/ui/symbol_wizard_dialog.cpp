/*
 * Each page loads its widgets from the shared SymbolWizardModel in initializePage and writes them
 * back in validatePage. The first two pages then have the model judge the step, and AcceptTurn
 * turns its PageTurn into a message or a question; the last two always let the user go on. Several
 * combo boxes are tied to model enums by item position. The pages keep references to the dialog's
 * model, so edits reach the final description only once a page has stored them.
 */
#include "schematic/symedit/ui/symbol_wizard_dialog.h"

#include "platform/message_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QWizardPage>

#include <array>

namespace symedit {

namespace {

// Shows a refusal, or asks the question; whether the page may be left.
bool AcceptTurn(const PageTurn& turn, const std::function<void()>& onYes = {})
{
    switch (turn.kind) {
    case PageTurn::Kind::Proceed: return true;
    case PageTurn::Kind::Refused:
        platform::messages().show(turn.message, turn.caption, platform::mb::IconWarning);
        return false;
    case PageTurn::Kind::AskQuestion: break;
    }
    if (platform::messages().show(turn.message, turn.caption, platform::mb::YesNo | platform::mb::IconQuestion) !=
        platform::id::Yes)
        return false;
    // The callback runs only after a Yes, so a refusal or a No leaves the model without the change
    // that was asked about.
    if (onYes)
        onYes();
    return true;
}

QSpinBox* CountBox(int maximum)
{
    auto* box = new QSpinBox;
    // The lower bound is negative, so a negative entry stays as typed and goes to the model
    // instead of being clamped to zero here.
    box->setRange(-9999, maximum);
    return box;
}

class SizePage : public QWizardPage {
public:
    explicit SizePage(SymbolWizardModel& model) : m_model(model)
    {
        setTitle("Symbol Wizard: Symbol Size & Shape");
        auto* form = new QFormLayout(this);
        m_total = CountBox(9999);
        m_shape = new QComboBox;
        // The items must keep the order of symbols::BoxOutline, because the index is cast to that
        // enum and back.
        m_shape->addItems({"Rectangle", "Round Rectangle", "Square"});
        form->addRow("Number of pins:", m_total);
        form->addRow("Shape:", m_shape);
    }
    void initializePage() override
    {
        m_total->setValue(m_model.total);
        m_total->setReadOnly(m_model.totalFixed);
        m_shape->setCurrentIndex(static_cast<int>(m_model.outline));
    }
    bool validatePage() override
    {
        // Both values are stored before LeavePage1, which takes no arguments and judges what the
        // model holds. They stay in the model even when the step is refused.
        m_model.total = m_total->value();
        m_model.outline = static_cast<symbols::BoxOutline>(m_shape->currentIndex());
        return AcceptTurn(m_model.LeavePage1());
    }

private:
    SymbolWizardModel& m_model;
    QSpinBox* m_total;
    QComboBox* m_shape;
};

// Ties four count boxes to the model's sides by index: box i, label i and WizardSide value i must
// all mean the same side.
class SidesPage : public QWizardPage {
public:
    explicit SidesPage(SymbolWizardModel& model) : m_model(model)
    {
        setTitle("Symbol Wizard: Pin Arangement");
        auto* form = new QFormLayout(this);
        m_spacing = CountBox(99);
        form->addRow("Minimum spacing (0.1 in):", m_spacing);
        const std::array<const char*, 4> labels{"Left:", "Right:", "Top:", "Bottom:"};
        for (std::size_t i = 0; i < m_counts.size(); ++i) {
            m_counts[i] = CountBox(9999);
            form->addRow(labels[i], m_counts[i]);
            const auto side = static_cast<WizardSide>(i);
            // The signal comes when Enter is pressed or the box loses focus, not at each
            // keystroke. All four boxes are shown again afterwards, so whatever the model made of
            // the new count, for this side or another, is what the user sees.
            connect(m_counts[i], &QSpinBox::editingFinished, this, [this, side, i] {
                m_model.ChangeSideCount(side, m_counts[i]->value());
                ShowCounts();
            });
        }
    }
    void initializePage() override
    {
        m_model.ActivatePage2();
        m_spacing->setValue(m_model.spacing);
        ShowCounts();
    }
    bool validatePage() override
    {
        m_model.spacing = m_spacing->value();
        for (std::size_t i = 0; i < m_counts.size(); ++i)
            m_model.ChangeSideCount(static_cast<WizardSide>(i), m_counts[i]->value());
        // A Yes to the question makes the sum of the sides the new total before the page is left;
        // a No keeps the user here with the total as it was.
        return AcceptTurn(m_model.LeavePage2(), [this] { m_model.AcceptSumAsTotal(); });
    }

private:
    void ShowCounts()
    {
        for (std::size_t i = 0; i < m_counts.size(); ++i) {
            // The blocker lives for one turn of the loop, so a box is silent only while the
            // model's value is put into it.
            const QSignalBlocker block(m_counts[i]);
            m_counts[i]->setValue(m_model.Count(static_cast<WizardSide>(i)));
        }
    }
    SymbolWizardModel& m_model;
    QSpinBox* m_spacing;
    std::array<QSpinBox*, 4> m_counts{};
};

// A fixed set of rows serves as a window on the model's pin list, starting at FirstVisibleRow.
// Names, clocks and styles live only in the widgets until StoreRows runs, so it must run before
// the window moves or is filled again.
class PinsPage : public QWizardPage {
public:
    explicit PinsPage(SymbolWizardModel& model) : m_model(model)
    {
        setTitle("Symbol Wizard: Pin Identification");
        auto* grid = new QGridLayout(this);
        for (int r = 0; r < kWizardVisibleRows; ++r) {
            Row& row = m_rows[static_cast<std::size_t>(r)];
            row.label = new QLabel;
            row.number = CountBox(9999);
            row.name = new QLineEdit;
            row.name->setMaxLength(static_cast<int>(kMaxPinNameLength));
            row.clock = new QCheckBox("Clock");
            row.style = new QComboBox;
            // The order must match symbols::LeadStyle, as StoreRows and ShowRows cast between the
            // index and the enum.
            row.style->addItems({"None", "Negation", "Input Polarity", "Output Polarity"});
            grid->addWidget(row.label, r, 0);
            grid->addWidget(row.number, r, 1);
            grid->addWidget(row.name, r, 2);
            grid->addWidget(row.clock, r, 3);
            grid->addWidget(row.style, r, 4);
            connect(row.number, &QSpinBox::editingFinished, this, [this, r] { OnNumberLeft(r); });
        }
        m_scroll = new QScrollBar(Qt::Vertical);
        grid->addWidget(m_scroll, 0, 5, kWizardVisibleRows, 1);
        // StoreRows must come first, while the rows still stand for the old pins. ScrollRows takes
        // a distance, not a position: with row 4 on top and the bar at 7 it gets 3.
        connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
            StoreRows();
            m_model.ScrollRows(value - m_model.FirstVisibleRow());
            ShowRows();
        });
    }
    void initializePage() override
    {
        m_model.ActivatePage3();
        ShowRows();
    }
    bool validatePage() override
    {
        StoreRows();
        return true;
    }

private:
    struct Row {
        QLabel* label = nullptr;
        QSpinBox* number = nullptr;
        QLineEdit* name = nullptr;
        QCheckBox* clock = nullptr;
        QComboBox* style = nullptr;
    };
    int PinOf(int row) const { return m_model.FirstVisibleRow() + row; }
    // Leaves the pin number out: that goes through OnNumberLeft, since the model may refuse it.
    // Rows past the last pin are hidden and end the loop.
    void StoreRows()
    {
        for (int r = 0; r < kWizardVisibleRows; ++r) {
            const int pin = PinOf(r);
            if (pin >= static_cast<int>(m_model.Pins().size()))
                break;
            const Row& row = m_rows[static_cast<std::size_t>(r)];
            m_model.SetPinName(pin, row.name->text().toStdString());
            m_model.SetPinClock(pin, row.clock->isChecked());
            m_model.SetPinStyle(pin, static_cast<symbols::LeadStyle>(row.style->currentIndex()));
        }
    }
    void ShowRows()
    {
        const std::vector<std::string> labels = m_model.RowLabels();
        const auto& pins = m_model.Pins();
        for (int r = 0; r < kWizardVisibleRows; ++r) {
            const Row& row = m_rows[static_cast<std::size_t>(r)];
            const int pin = PinOf(r);
            const bool shown = pin < static_cast<int>(pins.size());
            for (QWidget* w : std::initializer_list<QWidget*>{row.label, row.number, row.name, row.clock, row.style})
                w->setVisible(shown);
            if (!shown)
                continue;
            const symbols::BoxPin& p = pins[static_cast<std::size_t>(pin)];
            const QSignalBlocker block(row.number);
            // Labels are indexed by pin, not by row: with pin 5 on top, row 2 takes label 7.
            row.label->setText(QString::fromStdString(labels[static_cast<std::size_t>(pin)]));
            row.number->setValue(p.number);
            row.name->setText(QString::fromStdString(p.name));
            row.clock->setChecked(p.clock);
            row.style->setCurrentIndex(static_cast<int>(p.style));
        }
        const std::optional<int> maximum = m_model.ScrollMaximum();
        // Without the blocker, setRange or setValue could emit valueChanged and start the scroll
        // handler, which calls ShowRows again in the middle of this one.
        const QSignalBlocker block(m_scroll);
        m_scroll->setEnabled(maximum.has_value());
        m_scroll->setRange(0, maximum.value_or(0));
        m_scroll->setPageStep(9);
        m_scroll->setValue(m_model.FirstVisibleRow());
    }
    // The other fields are stored first because ShowRows overwrites every visible row. An empty
    // message means the number was taken; otherwise the row already shows the model's number when
    // the message appears, and the box is selected for another try.
    void OnNumberLeft(int r)
    {
        StoreRows();
        const std::string message =
            m_model.ChangePinNumber(PinOf(r), m_rows[static_cast<std::size_t>(r)].number->value());
        ShowRows();
        if (!message.empty()) {
            platform::messages().show(message, "Error", platform::mb::IconWarning);
            m_rows[static_cast<std::size_t>(r)].number->setFocus();
            m_rows[static_cast<std::size_t>(r)].number->selectAll();
        }
    }

    SymbolWizardModel& m_model;
    std::array<Row, kWizardVisibleRows> m_rows{};
    QScrollBar* m_scroll;
};

class MarkersPage : public QWizardPage {
public:
    explicit MarkersPage(SymbolWizardModel& model) : m_model(model)
    {
        setTitle("Symbol Wizard: Symbol Start & End Points");
        auto* form = new QFormLayout(this);
        m_start = new QComboBox;
        m_end = new QComboBox;
        form->addRow("Starting Pin:", m_start);
        form->addRow("Ending Pin:", m_end);
    }
    void initializePage() override
    {
        m_model.ActivatePage4();
        QStringList lines;
        for (const std::string& line : m_model.MarkerChoices())
            lines << QString::fromStdString(line);
        for (QComboBox* box : {m_start, m_end}) {
            // The page is filled on each entry, so going back and forward again would otherwise
            // append the choices a second time.
            box->clear();
            box->addItems(lines);
        }
        // The indexes are set after the lists are filled, as an empty combo box has no item to
        // select. startPin and endPin are positions in MarkerChoices.
        m_start->setCurrentIndex(m_model.startPin);
        m_end->setCurrentIndex(m_model.endPin);
    }
    bool validatePage() override
    {
        m_model.startPin = m_start->currentIndex();
        m_model.endPin = m_end->currentIndex();
        return true;
    }

private:
    SymbolWizardModel& m_model;
    QComboBox* m_start;
    QComboBox* m_end;
};

} // namespace

SymbolWizardDialog::SymbolWizardDialog(const std::vector<std::string>& names, QWidget* parent) : QWizard(parent)
{
    setWindowTitle(kWizardCaption);
    // An empty list skips the preset and leaves the model's own starting values. The pages read
    // the model only when they are entered, so the preset is in place by then.
    if (!names.empty())
        m_model.PresetNames(names);
    addPage(new SizePage(m_model));
    addPage(new SidesPage(m_model));
    addPage(new PinsPage(m_model));
    addPage(new MarkersPage(m_model));
}

std::optional<symbols::BoxSymbolDescription> RunSymbolWizardDialog(const std::vector<std::string>& names,
                                                                   QWidget* parent)
{
    SymbolWizardDialog wizard(names, parent);
    if (wizard.exec() != QDialog::Accepted)
        return std::nullopt;
    // The description is taken while the wizard, which owns the model, is still alive; a cancelled
    // run returns before this.
    return wizard.Model().Description();
}

} // namespace symedit
