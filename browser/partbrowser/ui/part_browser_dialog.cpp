/*
 * Runs the part browser window: it copies the model's types, sub types and parts into list widgets
 * and sends row changes back to the model. A change at one level refills the levels below, then
 * the preview and library text. Signals are blocked during a refill, so it cannot set off further
 * selections. Two timers run beside this: one polls the shared billboard for the end of a model
 * edit, the other drives the drawing's idle step until the window becomes active. Requests to the
 * owner go through callbacks that are tested before use.
 */
#include "browser/partbrowser/ui/part_browser_dialog.h"

#include "browser/partbrowser/ui/part_find_dialog.h"
#include "browser/parts/part_index.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/qt_text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace browser {

using korvalen::NamedControl;

namespace {

// How often the billboard is polled while a model edit is pending.
constexpr int kTimerMs = 100;
// The idle passes while the drawing's idle processing is forwarded: the
// editor's own housekeeping tick, so that an editor with nothing to do is
// not asked without pause.
constexpr int kIdleTickMs = 10;

// The owner-drawn preview: the chosen part's symbol centred and fitted.
class PreviewControl : public QWidget {
public:
    // The control keeps a reference; the dialog owns the preview and, as the control's ancestor,
    // the control too.
    PreviewControl(SymbolPreview& preview, QWidget* parent) : QWidget(parent), preview_(preview)
    {
        setMinimumSize(220, 180);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // A reported resolution of zero falls back to 96 dots per inch.
        preview_.Paint(painter, rect(), logicalDpiX() > 0 ? logicalDpiX() : 96);
    }

private:
    SymbolPreview& preview_;
};

QPushButton* Button(QWidget* parent, const char* text, int id)
{
    return NamedControl(new QPushButton(text, parent), id);
}

// Refills a list without signals, so neither clear nor setCurrentRow reaches the handlers in
// ConnectLists. Callers must therefore refresh whatever depends on the list themselves. A
// selection outside the list, such as -1, leaves no row chosen.
void Fill(QListWidget* list, const std::vector<std::string>& texts, int selection)
{
    const QSignalBlocker quiet(list);
    list->clear();
    for (const std::string& t : texts)
        list->addItem(platform::toQString(t));
    if (selection >= 0 && selection < list->count())
        list->setCurrentRow(selection);
}

} // namespace

// idle_ is built from the member services_, not from the parameter, which has been moved from by
// then. This depends on services_ being declared before idle_ in the class.
CPartBrowserDlg::CPartBrowserDlg(PartBrowserModel& model, EditorMenu& menu, std::vector<std::string>& appPreferred,
                                 PartBrowserServices services, QWidget* parent)
    : QDialog(parent), model_(model), menu_(menu), appPreferred_(appPreferred), services_(std::move(services)),
      idle_(services_.drawingIdle)
{
    setWindowTitle("Part Browser");
    BuildControls();
    timer_ = new QTimer(this);
    timer_->setInterval(kTimerMs);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    idleTimer_ = new QTimer(this);
    idleTimer_->setInterval(kIdleTickMs);
    connect(idleTimer_, &QTimer::timeout, this, [this] { OnKickIdle(); });
    if (idle_.active())
        idleTimer_->start();
    model_.FillPreferred(menu_);
    Fill(preferred_, model_.preferred(), 0);
    // The handlers are already connected here, but Fill is silent. Without a remembered selection
    // the sub type and part lists therefore stay empty until the user picks a type.
    Fill(types_, model_.TypeNames(), model_.selection().type);
    if (model_.ShowRemembered())
        ShowSelection();
    // Opened early without checking the result; OnEditModel opens it again and does check.
    billboard_.Open(services_.billboardName, 0);
}

// Passing false leaves the shared state as it is if the dialog is destroyed while an edit is
// pending; accept and reject pass true.
CPartBrowserDlg::~CPartBrowserDlg()
{
    StopTimer(false);
    StopIdleForwarding();
}

void CPartBrowserDlg::BuildControls()
{
    auto* top = new QHBoxLayout(this);
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel("Part Types", this), 0, 0);
    lists->addWidget(new QLabel("Sub Types", this), 0, 1);
    types_ = NamedControl(new QListWidget(this), 1005);
    subTypes_ = NamedControl(new QListWidget(this), 1012);
    lists->addWidget(types_, 1, 0);
    lists->addWidget(subTypes_, 1, 1);
    lists->addWidget(new QLabel("Part List", this), 2, 0);
    count_ = NamedControl(new QLabel(this), 1016);
    lists->addWidget(count_, 2, 1);
    parts_ = NamedControl(new QListWidget(this), 1013);
    parts_->setFont(QFont("Monospace"));
    lists->addWidget(parts_, 3, 0, 1, 2);
    lists->addWidget(NamedControl(new QLabel("Preferred Parts List", this), 1365), 4, 0);
    preferred_ = NamedControl(new QListWidget(this), 1014);
    lists->addWidget(preferred_, 5, 0, 1, 2);
    top->addLayout(lists, 3);
    top->addLayout(BuildPreviewAndButtons(), 2);
    // Must come last, because it connects to the four lists and installs event filters on them.
    ConnectLists();
}

QVBoxLayout* CPartBrowserDlg::BuildPreviewAndButtons()
{
    auto* right = new QVBoxLayout;
    auto* frame = NamedControl(new QGroupBox(this), 1015);
    auto* frameLayout = new QVBoxLayout(frame);
    previewControl_ = NamedControl(new PreviewControl(preview_, frame), 1003);
    frameLayout->addWidget(previewControl_);
    right->addWidget(frame, 2);
    libraryText_ = NamedControl(new QPlainTextEdit(this), 1320);
    libraryText_->setReadOnly(true);
    libraryText_->setMaximumHeight(60);
    right->addWidget(libraryText_);
    auto* buttons = new QGridLayout;
    QPushButton* place = Button(this, "Place", 1);
    place->setDefault(true);
    // The order of this table is the order of the buttons in the grid.
    const std::pair<QPushButton*, std::function<void()>> commands[] = {
        {place, [this] { accept(); }},
        {Button(this, "Done", 1067), [this] { OnDone(); }},
        {Button(this, ">> Add >>", 1010), [this] { OnAddPreferred(); }},
        {Button(this, "Remove", 1011), [this] { OnRemovePreferred(); }},
        {Button(this, "Edit Model", 1000), [this] { OnEditModel(); }},
        {Button(this, "Find", 1185), [this] { OnFind(); }},
        {Button(this, "Edit Symbol", 1319),
         [this] {
             if (services_.editSymbol)
                 services_.editSymbol(model_.SymbolReference());
         }},
        {Button(this, "Property\n   Help", 1321),
         [this] {
             if (services_.propertyHelp)
                 services_.propertyHelp(model_.partNumber());
         }},
        {Button(this, "Update  Cache", 1035),
         [this] {
             if (services_.updateCache)
                 services_.updateCache();
         }},
        {Button(this, "Help", 57670),
         [this] {
             if (services_.help)
                 services_.help();
         }},
        {Button(this, "Part Bin\n  Editor", 1591), [this] { OnPartBinEditor(); }},
    };
    int k = 0;
    for (const auto& [button, run] : commands) {
        // The connection keeps its own copy of the function, so the local table may go when this
        // method returns.
        connect(button, &QPushButton::clicked, this, run);
        // Push buttons in a QDialog are auto-default, so a focused one would take over Enter.
        // Turning that off for the others keeps Enter on Place.
        button->setAutoDefault(button == place);
        // Two buttons to a row: Find has k = 5 and goes to row 2, column 1.
        buttons->addWidget(button, k / 2, k % 2);
        ++k;
    }
    korvalen::FindControl<QPushButton>(*this, 1591)->setEnabled(static_cast<bool>(services_.partBinEditor));
    right->addLayout(buttons);
    return right;
}

// A new type refreshes everything below it, a new sub type the part list and preview, and a new
// part just the preview. The preferred list has no row handler; its row is read when Remove is
// pressed.
void CPartBrowserDlg::ConnectLists()
{
    connect(types_, &QListWidget::currentRowChanged, this, [this](int row) {
        model_.SelectType(row);
        ShowSelection();
    });
    connect(subTypes_, &QListWidget::currentRowChanged, this, [this](int row) {
        model_.SelectSubType(row);
        FillPartList();
        ShowPart();
    });
    connect(parts_, &QListWidget::currentRowChanged, this, [this](int row) {
        model_.SelectPart(row);
        ShowPart();
    });
    // The filter sees a key before the list does, so a typed letter opens Find instead of starting
    // the list's own keyboard search.
    for (QWidget* w : {static_cast<QWidget*>(types_), static_cast<QWidget*>(subTypes_), static_cast<QWidget*>(parts_),
                       static_cast<QWidget*>(preferred_)})
        w->installEventFilter(this);
}

void CPartBrowserDlg::ShowSelection()
{
    {
        // Without the blocker, setting the row would run the type handler, which calls this method
        // again.
        const QSignalBlocker quiet(types_);
        types_->setCurrentRow(model_.selection().type);
    }
    FillSubTypes();
    FillPartList();
    ShowPart();
}

void CPartBrowserDlg::FillSubTypes()
{
    Fill(subTypes_, model_.SubTypeNames(model_.selection().type), model_.selection().subType);
}

void CPartBrowserDlg::FillPartList()
{
    Fill(parts_, model_.partTexts(), model_.selection().part);
    count_->setText(QString::number(parts_->count()));
    // A visible Find is given the new position. A hidden one can wait, since ShowAt passes the
    // position when it is opened.
    if (find_ && find_->isVisible())
        findModel_.ShowAtLine(model_.SubTypeStart(model_.selection().type, model_.selection().subType),
                              model_.selection().part, false);
}

void CPartBrowserDlg::ShowPart()
{
    // Cleared first, so that a part that isn't found doesn't keep showing the previous symbol.
    preview_.Clear();
    if (model_.partFound()) {
        const PartBrowserModel::PreviewSymbol symbol = model_.PreviewSymbolOf();
        preview_.Load(symbol.library, symbol.name, platform::nativePathFor(model_.entry().symbolLibrary));
    }
    libraryText_->setPlainText(platform::toQString(model_.LibraryText()));
    previewControl_->update();
}

QImage CPartBrowserDlg::PreviewPicture()
{
    // A new QImage has undefined pixels; paintEvent fills the whole rectangle with white before it
    // draws.
    QImage picture(previewControl_->size(), QImage::Format_RGB32);
    previewControl_->render(&picture);
    return picture;
}

void CPartBrowserDlg::accept()
{
    // When the part cannot be placed the dialog stays open and nothing has been saved or stopped
    // yet.
    if (!model_.CanPlace())
        return;
    if (model_.preferredChanged())
        model_.UpdatePreferredMenu(menu_, appPreferred_);
    if (services_.endPartsBinEdit)
        services_.endPartsBinEdit();
    StopTimer(true);
    QDialog::accept();
}

// Closing this way, as Escape does, doesn't write a changed preferred list to the menu; OnDone
// does so before it comes here.
void CPartBrowserDlg::reject()
{
    if (services_.endPartsBinEdit)
        services_.endPartsBinEdit();
    StopTimer(true);
    QDialog::reject();
}

void CPartBrowserDlg::OnDone()
{
    if (model_.preferredChanged())
        model_.UpdatePreferredMenu(menu_, appPreferred_);
    // Done ends with the rejected result, so an accepted result means that a part is to be placed.
    reject();
}

void CPartBrowserDlg::OnAddPreferred()
{
    const int row = model_.AddPreferred();
    // A negative row means there is nothing to show, and the list keeps its contents and
    // selection.
    if (row >= 0)
        Fill(preferred_, model_.preferred(), row);
}

void CPartBrowserDlg::OnRemovePreferred()
{
    // With no row chosen, currentRow is -1 and goes to the model as it is.
    const int row = model_.RemovePreferred(preferred_->currentRow());
    Fill(preferred_, model_.preferred(), row);
}

// Find is created on first use and then kept. It also has this dialog as its Qt parent, but the
// unique_ptr deletes it first, which takes it off the parent's child list, so it isn't deleted
// twice.
void CPartBrowserDlg::EnsureFind()
{
    if (find_)
        return;
    find_ = std::make_unique<CPartFindDlg>(
        findModel_, [this](std::uint32_t offset) { ShowFoundPart(offset); }, this);
}

void CPartBrowserDlg::OnFind()
{
    if (!findModel_.Load(model_.catalog().database))
        return;
    EnsureFind();
    const PartBrowserMemory& s = model_.selection();
    find_->ShowAt(model_.SubTypeStart(s.type, s.subType), s.part, true, {});
}

// Ctrl+F opens Find with no text, and a plain "a" opens it with "a" typed in. Ctrl with another
// key, keys without text and characters above 127 return false and stay with the list.
bool CPartBrowserDlg::TypedKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    static constexpr int kPassed[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Control,
                                      Qt::Key_Escape, Qt::Key_Up,    Qt::Key_Down};
    if (std::find(std::begin(kPassed), std::end(kPassed), key) != std::end(kPassed))
        return false;
    QString typed;
    if (modifiers & Qt::ControlModifier) {
        if (key != Qt::Key_F)
            return false;
    } else {
        if (text.size() != 1 || !text.at(0).isLetterOrNumber() || text.at(0).unicode() > 127)
            return false;
        typed = text;
    }
    // If the database cannot be loaded the key still counts as used, so the list doesn't act on it
    // either.
    if (!findModel_.Load(model_.catalog().database))
        return true;
    EnsureFind();
    const PartBrowserMemory& s = model_.selection();
    find_->ShowAt(model_.SubTypeStart(s.type, s.subType), -1, false, typed);
    return true;
}

bool CPartBrowserDlg::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        StopIdleForwarding();
    // The event is still passed on, since QDialog has its own work to do on activation.
    return QDialog::event(event);
}

bool CPartBrowserDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (TypedKey(key->key(), key->modifiers(), key->text()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CPartBrowserDlg::ShowFoundPart(std::uint32_t offset)
{
    // The model moves first; ShowSelection then rebuilds the lists from it.
    model_.SelectAtDatabaseOffset(offset);
    ShowSelection();
}

void CPartBrowserDlg::OnEditModel()
{
    if (!model_.partFound()) {
        platform::messages().show(model_.entry().modelLibrary, "", platform::mb::Ok);
        return;
    }
    const PartIndexEntry& entry = model_.entry();
    // A negative result means that the billboard could not be opened, so there is no way to pass
    // on the request and nothing is started.
    if (billboard_.Open(services_.billboardName, 0) < 0)
        return;
    // The request is written before any program starts, so it is there to be read. The timer also
    // runs when the text editor is used instead.
    billboard_.RequestModelEdit(entry.name, entry.modelLibrary);
    timer_->start();
    if (services_.shiftHeld && services_.shiftHeld()) {
        OpenInTextEditor();
        return;
    }
    const std::string program = platform::nativePathFor(InstallDirectory() + "pr\\" + kModelToolName);
    const std::vector<std::string> arguments{std::string("/f") + services_.billboardName};
    std::error_code error;
    // The overload with an error code returns false for a path that cannot be examined, where the
    // other one would throw.
    const bool present = std::filesystem::is_regular_file(program, error);
    if (present && services_.startProgram && services_.startProgram(program, arguments))
        return;
    platform::messages().show(std::string("The model tool ") + kModelToolName +
                                  (present ? " could not be started:\r\n" : " is not installed:\r\n") + program +
                                  "\r\nThe model library opens in the text editor.",
                              "Edit Model", platform::mb::Ok | platform::mb::IconWarning);
    OpenInTextEditor();
}

void CPartBrowserDlg::OpenInTextEditor()
{
    const PartIndexEntry& entry = model_.entry();
    const std::string header = FindLibraryEntryHeader(entry.name, entry.modelLibrary, true);
    // Searches for the entry's header line if the library has one, otherwise for the bare part
    // name.
    const std::string searchText = header.empty() ? entry.name : header;
    if (!services_.openInTextEditor || !services_.openInTextEditor(entry.modelLibrary, searchText))
        platform::messages().show("The text editor could not be started to show\r\n" + entry.modelLibrary, "Edit Model",
                                  platform::mb::Ok | platform::mb::IconError);
}

void CPartBrowserDlg::OnPartBinEditor()
{
    if (!services_.partBinEditor)
        return;
    // A list without a current row contributes an empty string, so the callback still gets three
    // texts in the order type, sub type, part.
    const auto text = [](const QListWidget* list) {
        return list->currentItem() ? platform::fromQString(list->currentItem()->text()) : std::string();
    };
    services_.partBinEditor({text(types_), text(subTypes_), text(parts_)}, model_.SymbolReference(), frameGeometry());
}

bool CPartBrowserDlg::timerRunning() const
{
    return timer_->isActive();
}

// Does nothing unless the timer is running, so the shared state is set back to idle just while an
// edit is pending.
void CPartBrowserDlg::StopTimer(bool resetShared)
{
    if (!timer_ || !timer_->isActive())
        return;
    if (resetShared)
        billboard_.SetState(ModelEditorBillboard::kIdle);
    timer_->stop();
}

bool CPartBrowserDlg::idleTimerRunning() const
{
    return idleTimer_->isActive();
}

void CPartBrowserDlg::OnKickIdle()
{
    // Forwarding may have ended since the last tick; the timer then stops itself.
    if (!idle_.active()) {
        idleTimer_->stop();
        return;
    }
    idle_.Kick();
}

void CPartBrowserDlg::StopIdleForwarding()
{
    idle_.Stop();
    // The pointer is null until the constructor has created the timer.
    if (idleTimer_)
        idleTimer_->stop();
}

void CPartBrowserDlg::OnTimer()
{
    if (!billboard_.TakeDone())
        return;
    // Stopped before OnDone, so StopTimer in reject finds the timer inactive and leaves the shared
    // state alone. A finished edit thus closes the dialog just as the Done button does, including
    // saving the preferred list.
    timer_->stop();
    OnDone();
}

} // namespace browser
