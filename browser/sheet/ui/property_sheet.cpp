/*
 * Runs property pages as the tabs of a modal dialog that shows them without owning them. Pages are
 * added first; DoModalForPart then sets the part, enters the start page, runs the event loop and
 * detaches the pages. A tab change first deactivates the old page, which may refuse, and then goes
 * through EnterPage, which initializes a page on its first visit. active_ is the page really
 * entered, and may differ from the selected tab while a switch is under way.
 */
#include "browser/sheet/ui/property_sheet.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace browser {

CPropertyPageBase::CPropertyPageBase(int templateId, QWidget* parent) : QWidget(parent), templateId_(templateId) {}

void CPropertyPageBase::InitializePage()
{
    if (sheet_)
        TakePartFrom(sheet_->rules());
}

void CPropertyPageBase::SetDefaultButton(QPushButton* button)
{
    defaultButton_ = button;
    TakeDefaultButton();
}

// Runs on each page entry, since pages bring their own default buttons and Return must go to the
// one on the page shown.
void CPropertyPageBase::TakeDefaultButton()
{
    if (!defaultButton_)
        return;
    // Setting it again is no change to the button, and would not make it
    // the dialog's: clear it first.
    defaultButton_->setDefault(false);
    defaultButton_->setDefault(true);
}

void CPropertyPageBase::EndSheet(int code)
{
    if (sheet_)
        sheet_->EndSheet(code);
}

CPropShhetDlog::CPropShhetDlog(const std::string& caption, QWidget* parent, int firstPage, SheetPlacement* placement)
    : QDialog(parent), rules_(placement), tabs_(new QTabWidget(this))
{
    setWindowTitle(QString::fromStdString(caption));
    rules_.startPage = firstPage;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tabs_);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

// Qt deletes a window's children with it, and the pages have an owner of
// their own: a sheet left any way other than the end of DoModalForPart (a
// run that never ended, an unwinding) must not take them along.
CPropShhetDlog::~CPropShhetDlog()
{
    DetachPages();
}

// Signals are blocked because removing the current tab selects another, which would enter that
// page. pages_ keeps its entries, so the destructor walks them again after DoModalForPart: the
// pages must outlive this object.
void CPropShhetDlog::DetachPages()
{
    const QSignalBlocker quiet(tabs_);
    for (CPropertyPageBase* added : pages_) {
        if (const int tab = tabs_->indexOf(added); tab >= 0)
            tabs_->removeTab(tab);
        added->setParent(nullptr);
    }
}

void CPropShhetDlog::AddPage(CPropertyPageBase& page, const std::string& title)
{
    page.sheet_ = this;
    pages_.push_back(&page);
    // The first tab added becomes current and would signal it; no page may be entered before
    // DoModalForPart has set the part.
    const QSignalBlocker quiet(tabs_);
    tabs_->addTab(&page, QString::fromStdString(title));
}

CPropertyPageBase* CPropShhetDlog::page(int index) const
{
    return index >= 0 && index < pageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int CPropShhetDlog::DoModalForPart(Part* part)
{
    rules_.part = part;
    RestorePlacement();
    const int start = rules_.startPage >= 0 && rules_.startPage < pageCount() ? rules_.startPage : 0;
    if (pageCount() > 0) {
        {
            // Selecting a tab that is already current sends no signal, so signals are blocked and
            // EnterPage is called directly, whatever the start page.
            const QSignalBlocker quiet(tabs_);
            tabs_->setCurrentIndex(start);
        }
        EnterPage(start);
    }
    const int code = exec();
    SavePlacement();
    // Hands back the page the sheet closed on, for the caller to read from rules().
    rules_.startPage = active_ < 0 ? 0 : active_;
    // The pages outlive the sheet's window: their owner deletes them.
    DetachPages();
    return code;
}

void CPropShhetDlog::EndSheet(int code)
{
    done(code);
}

// Escape and the window's close box end here. Pages that were never opened have nothing to cancel
// and are skipped.
void CPropShhetDlog::reject()
{
    for (CPropertyPageBase* shown : pages_)
        if (shown->initialized)
            shown->OnCancel();
    done(sheetend::Cancel);
}

bool CPropShhetDlog::SetActivePage(int index)
{
    if (!page(index))
        return false;
    tabs_->setCurrentIndex(index);
    // OnTabChanged has already run inside setCurrentIndex and may have gone back: a refused move
    // from 0 to 2 leaves active_ at 0 and gives false.
    return active_ == index;
}

bool CPropShhetDlog::ShowActivePageHelp()
{
    CPropertyPageBase* shown = page(active_);
    QPushButton* help = shown ? shown->helpButton_ : nullptr;
    if (!help || !help->isEnabled())
        return false;
    help->click();
    return true;
}

void CPropShhetDlog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowActivePageHelp();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The index must be valid. active_ changes only once the page accepts activation, so after a
// refusal OnTabChanged can still return to the old page.
bool CPropShhetDlog::EnterPage(int index)
{
    CPropertyPageBase* entered = page(index);
    if (!entered->initialized)
        entered->InitializePage();
    if (!entered->Activate(rules_))
        return false;
    active_ = index;
    entered->TakeDefaultButton();
    entered->OnActivated();
    return true;
}

void CPropShhetDlog::OnTabChanged(int index)
{
    if (switching_)
        return;
    // Keeps the setCurrentIndex below, which signals a tab change again, from starting a second
    // switch.
    switching_ = true;
    CPropertyPageBase* left = page(active_);
    const bool mayLeave = !left || left->Deactivate(rules_, [left] { return left->ExchangeData(true); });
    if (!mayLeave || !page(index) || !EnterPage(index)) {
        // The page that was active stays: a refused exchange keeps it, and
        // so does a page that refuses to open.
        tabs_->setCurrentIndex(active_);
        if (left && !left->active)
            left->Activate(rules_);
    }
    switching_ = false;
}

void CPropShhetDlog::RestorePlacement()
{
    const SheetPlacement* record = rules_.placement;
    // A length of 0 marks a record not yet filled; SavePlacement writes the structure's size
    // there.
    if (!record || record->length == 0)
        return;
    setGeometry(record->x, record->y, record->width, record->height);
    if (record->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void CPropShhetDlog::SavePlacement()
{
    SheetPlacement* record = rules_.placement;
    if (!record)
        return;
    const QRect shape = geometry();
    record->length = static_cast<int>(sizeof(SheetPlacement));
    record->x = shape.x();
    record->y = shape.y();
    record->width = shape.width();
    record->height = shape.height();
    record->maximized = isMaximized();
}

} // namespace browser
