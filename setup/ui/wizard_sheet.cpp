/*
 * Shows one page at a time from a stack and lets the derived class decide the way through them.
 * Each move by Back, Next or Finish first saves the current page with ExchangePage, and a refused
 * field keeps the user where they are. Then a hook names the target, and GoTo shows it, loads its
 * controls and activates it. Pages have to be added before InitDialog or RunModal, and the Add
 * helpers use the index that AddPage returned without checking it.
 */
#include "setup/ui/wizard_sheet.h"

#include "platform/data_exchange.h"
#include "platform/qt_text.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace setup {

WizardSheet::WizardSheet(const std::string& caption, QWidget* parent) : IdDialog(caption, parent)
{
    auto* main = new QVBoxLayout(this);
    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    main->addWidget(title_);
    stack_ = new QStackedWidget(this);
    main->addWidget(stack_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // The buttons call the sheet's handlers instead of closing the dialog directly, so the page
    // exchange runs before Finish can end the run.
    connect(AddButton(row, kWizardBack, "< Back"), &QPushButton::clicked, this, [this] { OnBack(); });
    connect(AddButton(row, kWizardNext, "Next >"), &QPushButton::clicked, this, [this] { OnNext(); });
    connect(AddButton(row, kWizardFinish, "Finish"), &QPushButton::clicked, this, [this] { OnFinish(); });
    connect(AddButton(row, kIdCancel, "Cancel"), &QPushButton::clicked, this, [this] { reject(); });
    main->addLayout(row);
}

QWidget* WizardSheet::PageControl(int page, int id) const
{
    if (page < 0 || page >= PageCount())
        return nullptr;
    const auto& controls = pages_[static_cast<std::size_t>(page)].controls;
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : it->second;
}

QLineEdit* WizardSheet::PageEdit(int page, int id) const
{
    // qobject_cast passes null on and also gives null for a control of another class, such as the
    // label made by AddDisplay.
    return qobject_cast<QLineEdit*>(PageControl(page, id));
}

QAbstractButton* WizardSheet::PageButton(int page, int id) const
{
    return qobject_cast<QAbstractButton*>(PageControl(page, id));
}

std::string WizardSheet::PageCaption(int page) const
{
    return (page >= 0 && page < PageCount()) ? pages_[static_cast<std::size_t>(page)].caption : std::string();
}

int WizardSheet::AddPage(const char* caption)
{
    Page page;
    // The stack owns the widget as its Qt parent, so Page holds plain pointers and deletes
    // nothing.
    page.widget = new QWidget(stack_);
    page.layout = new QVBoxLayout(page.widget);
    page.caption = caption;
    stack_->addWidget(page.widget);
    pages_.push_back(std::move(page));
    // Pages and stack grow together, so this index is valid in both; GoTo relies on that.
    return PageCount() - 1;
}

void WizardSheet::RegisterOnPage(int page, int id, QWidget* control)
{
    control->setObjectName(QStringLiteral("id%1").arg(id));
    // A second control with the same id on the same page replaces the first in the map, and the
    // exchange then no longer reaches the first.
    pages_[static_cast<std::size_t>(page)].controls[id] = control;
}

QLabel* WizardSheet::AddText(int page, const char* text, int id)
{
    Page& p = pages_[static_cast<std::size_t>(page)];
    auto* label = new QLabel(platform::toQString(text), p.widget);
    label->setWordWrap(true);
    // An id of 0 marks a fixed text that cannot be looked up or exchanged.
    if (id)
        RegisterOnPage(page, id, label);
    p.layout->addWidget(label);
    return label;
}

QLineEdit* WizardSheet::AddEdit(int page, int id, const char* label, const char* unit)
{
    Page& p = pages_[static_cast<std::size_t>(page)];
    auto* row = new QHBoxLayout;
    if (label)
        row->addWidget(new QLabel(platform::toQString(label), p.widget));
    auto* edit = new QLineEdit(p.widget);
    RegisterOnPage(page, id, edit);
    row->addWidget(edit);
    if (unit)
        row->addWidget(new QLabel(platform::toQString(unit), p.widget));
    p.layout->addLayout(row);
    return edit;
}

QAbstractButton* WizardSheet::AddRadio(int page, int id, const char* text)
{
    Page& p = pages_[static_cast<std::size_t>(page)];
    // Qt makes radio buttons with the same parent exclusive, so all those on one page form a
    // single group.
    auto* radio = new QRadioButton(platform::toQString(text), p.widget);
    RegisterOnPage(page, id, radio);
    p.layout->addWidget(radio);
    return radio;
}

QAbstractButton* WizardSheet::AddCheckBox(int page, int id, const char* text)
{
    Page& p = pages_[static_cast<std::size_t>(page)];
    auto* check = new QCheckBox(platform::toQString(text), p.widget);
    RegisterOnPage(page, id, check);
    p.layout->addWidget(check);
    return check;
}

QLabel* WizardSheet::AddDisplay(int page, int id, const char* label)
{
    Page& p = pages_[static_cast<std::size_t>(page)];
    auto* row = new QHBoxLayout;
    if (label)
        row->addWidget(new QLabel(platform::toQString(label), p.widget));
    auto* display = new QLabel(p.widget);
    display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    RegisterOnPage(page, id, display);
    row->addWidget(display);
    p.layout->addLayout(row);
    return display;
}

void WizardSheet::SetButtons(bool back, bool next, bool finish)
{
    Button(kWizardBack)->setEnabled(back);
    // A page offers Next or Finish in the same place.
    Button(kWizardNext)->setVisible(!finish);
    Button(kWizardNext)->setEnabled(next);
    Button(kWizardFinish)->setVisible(finish);
}

void WizardSheet::GoTo(int page)
{
    if (page < 0 || page >= PageCount())
        return;
    // Set before the exchange and OnSetActive, so that hooks asking for CurrentPage get the new
    // page.
    current_ = page;
    stack_->setCurrentIndex(page);
    title_->setText(platform::toQString(pages_[static_cast<std::size_t>(page)].caption));
    // Loading comes before OnSetActive, which can then set the buttons and enabled states from the
    // controls' contents.
    ExchangePage(page, false);
    OnSetActive(page);
}

bool WizardSheet::ExchangePage(int page, bool save)
{
    // Only this page's controls are registered, so an id reused on another page cannot reach the
    // wrong control.
    platform::DataExchange dx(pages_[static_cast<std::size_t>(page)].widget, save);
    for (const auto& [id, control] : pages_[static_cast<std::size_t>(page)].controls)
        dx.addControl(id, control);
    // A refused field leaves DoPageExchange by an exception, so the fields after it are not
    // exchanged. Other exceptions pass through to the caller.
    try {
        DoPageExchange(page, dx);
    } catch (const platform::DataExchangeFailure&) {
        return false;
    }
    return true;
}

void WizardSheet::InitDialog()
{
    GoTo(0);
}

int WizardSheet::RunModal()
{
    InitDialog();
    return exec();
}

void WizardSheet::OnBack()
{
    // Going back validates too: a refused field has to be corrected before the user can leave the
    // page.
    if (!ExchangePage(current_, true))
        return;
    int target = BackPage(current_);
    if (target >= 0)
        GoTo(target);
}

void WizardSheet::OnNext()
{
    if (!ExchangePage(current_, true))
        return;
    // Asked after the save, so the choice of the next page can depend on what was just entered.
    int target = NextPage(current_);
    if (target == kFinishWizard) {
        // OnFinish exchanges the page a second time before it asks FinishPage.
        OnFinish();
        return;
    }
    if (target >= 0)
        GoTo(target);
}

void WizardSheet::OnFinish()
{
    if (!ExchangePage(current_, true))
        return;
    // A false result leaves the sheet open on the same page.
    if (FinishPage(current_))
        done(QDialog::Accepted);
}

void WizardSheet::reject()
{
    // Cancel does not save or check the current page, and it does not take back values that
    // earlier moves have already stored.
    done(QDialog::Rejected);
}

} // namespace setup
