/*
 * Holds the editor's windows together: child frames that each own one document and show it in one
 * or two panes, and the main frame that arranges them and carries menus, tool bars and
 * preferences. Edits and selection changes travel as signals from a pane to its child frame and on
 * to the main frame, where UpdateCommands sets titles and enabled states afresh. Commands look up
 * the active child or view when they run, so none keeps a pointer to a window that may close. The
 * default font and last search text live in shared_, which the caller owns and the views share.
 */
#include "texteditor/app/ui/main_frame.h"

#include "helpcomment/help_launcher.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "texteditor/app/frame_layout.h"
#include "texteditor/app/ui/about_box.h"
#include "texteditor/app/ui/text_printing.h"
#include "texteditor/dialogs/ui/search_dialogs.h"
#include "texteditor/translator/convert_command.h"
#include "texteditor/view/print_layout.h"
#include "texteditor/view/view_search.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <filesystem>

namespace texteditor {

namespace {

constexpr const char* kCaption = "Lexmo5";

// For paths and names, which are held in the system's local 8-bit encoding. Document and search
// text goes through the Latin-1 helpers instead; swapping the two would garble non-ASCII
// characters.
QString Q(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size()));
}

QString Latin1Text(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// Keeps one byte per character. Characters outside Latin-1 do not survive the conversion.
std::string Latin1Bytes(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

std::string LocalPath(const QString& path)
{
    const QByteArray bytes = path.toLocal8Bit();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The time of a file as a printed header shows it; empty without a file.
std::string FileTimeText(const std::string& path)
{
    if (path.empty() || !ReadFileStamp(path))
        return {};
    return LocalPath(QFileInfo(Q(path)).lastModified().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
}

} // namespace

// ---- Prompts ----------------------------------------------------------------------

void WindowPrompts::ShowError(const std::string& text)
{
    platform::messages().show(text, kCaption, platform::mb::Ok | platform::mb::IconError);
}

bool WindowPrompts::AskYesNo(const std::string& text)
{
    return platform::messages().show(text, kCaption, platform::mb::YesNo | platform::mb::IconQuestion) ==
           platform::id::Yes;
}

ReloadAnswer WindowPrompts::AskReload(const std::string& path)
{
    platform::CustomBox box;
    box.text = "The file " + path + " has been changed by another program.\nDo you want to reload it?";
    box.buttons = {"Yes", "Always Reload", "No"};
    box.style = platform::mb::IconQuestion;
    box.caption = kCaption;
    const int answer = platform::messages().custom(box);
    ReloadAnswer reload;
    // The ids follow the order of the buttons above, so Always Reload, the second, means both
    // reload now and do not ask again. Reordering the buttons means changing these tests too.
    reload.reload = answer == platform::id::Button1 || answer == platform::id::Button2;
    reload.alwaysReload = answer == platform::id::Button2;
    return reload;
}

// ---- Child frame ------------------------------------------------------------------

CChildFrame::CChildFrame(TextViewShared& shared, int untitledNumber, QWidget* parent)
    : QMdiSubWindow(parent), prompts_(this), doc_(std::make_unique<CLexmo5Doc>(&prompts_)),
      untitledNumber_(untitledNumber)
{
    // Closing the window destroys it and the document it owns, so pointers to a child must not be
    // kept across a close.
    setAttribute(Qt::WA_DeleteOnClose);
    splitter_ = new QSplitter(Qt::Vertical, this);
    view_ = new CLexmo5View(*doc_, shared, splitter_);
    activePane_ = view_;
    splitter_->addWidget(view_);
    setWidget(splitter_);
    AttachPane(view_);
}

// Remembers the last geometry the window had while neither maximized nor minimized.
// CurrentPreferences saves this one, so a maximized window does not store the size of the whole
// area as its own.
void CChildFrame::NoteNormalRect()
{
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        normalRect_ = geometry();
}

void CChildFrame::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    NoteNormalRect();
}

void CChildFrame::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    NoteNormalRect();
}

// Links a pane to its frame and, by way of the frame, to its sibling. It runs once per pane; the
// second pane gets its own call when the split is made.
void CChildFrame::AttachPane(CLexmo5View* pane)
{
    // The sibling is worked out at the time of the edit, because second_ comes and goes with the
    // split while this connection stays.
    connect(pane, &CLexmo5View::TextEdited, this, [this, pane] {
        // The other pane shows the same text.
        CLexmo5View* other = pane == view_ ? second_ : view_;
        if (other)
            other->TextChangedElsewhere();
        emit PaneTextEdited();
    });
    connect(pane, &CLexmo5View::SelectionChanged, this, &CChildFrame::PaneSelectionChanged);
    connect(pane, &CLexmo5View::Focused, this, [this, pane] {
        activePane_ = pane;
        emit PaneSelectionChanged();
    });
}

// Removes the second pane if there is one, otherwise makes it over the same document.
void CChildFrame::ToggleSplit()
{
    if (second_) {
        // The active pane may be the one about to be deleted, so the pointer is moved to the first
        // pane beforehand; ActivePane would otherwise refer to a dead view.
        activePane_ = view_;
        delete second_;
        second_ = nullptr;
        view_->setFocus();
        emit PaneSelectionChanged();
        return;
    }
    second_ = new CLexmo5View(*doc_, view_->Shared(), splitter_);
    // The new pane starts with the first one's font and search settings, so that Find Again works
    // there at once.
    second_->SetDisplayFont(view_->DisplayFont());
    second_->Search() = view_->Search();
    splitter_->addWidget(second_);
    AttachPane(second_);
    second_->setFocus();
    activePane_ = second_;
}

// Applies the font stored with the document to the first pane. A document without one keeps the
// view's present font.
void CChildFrame::TakeDocumentFont()
{
    if (doc_->Font()) {
        std::vector<std::string> families;
        for (const QString& family : QFontDatabase::families())
            families.push_back(LocalPath(family));
        // A missing family is reported along with the font used in its place, and the document
        // then drops the setting, so the view is left as it is.
        if (!FontFamilyInstalled(doc_->Font()->face, families)) {
            platform::messages().show(MissingFontMessage(doc_->Font()->face, LocalPath(view_->DisplayFont().family())),
                                      std::string(kMissingFontCaption), platform::mb::Ok | platform::mb::IconWarning);
            doc_->DropUninstalledFont();
            return;
        }
    }
    if (doc_->Font()) {
        QFont font(Q(doc_->Font()->face));
        // QFont does not accept a point size of zero or less, so a stored size below 1 becomes 1.
        font.setPointSize(std::max(1, doc_->Font()->points));
        font.setBold(doc_->Font()->bold);
        font.setItalic(doc_->Font()->italic);
        view_->SetDisplayFont(font);
    }
}

CChildFrame::~CChildFrame() = default;

std::string CChildFrame::Title() const
{
    if (doc_->PathName().empty())
        return "Untitled" + std::to_string(untitledNumber_);
    return std::filesystem::path(doc_->PathName()).filename().string();
}

// The marks are added in a fixed order: a read-only, modified /work/a.cir shows as "a.cir (Read
// Only) *", or with the whole path when showFullPath is set. The choice is remembered so that Save
// can refresh the title without the main frame.
void CChildFrame::UpdateTitle(bool showFullPath)
{
    showFullPath_ = showFullPath;
    const std::string name = showFullPath && !doc_->PathName().empty() ? doc_->PathName() : Title();
    QString title = Q(name);
    if (doc_->ShowsReadOnly())
        title += tr(" (Read Only)");
    setWindowTitle(title + (doc_->IsModified() ? QStringLiteral(" *") : QString()));
}

// Made at the first request and kept for later ones. It works on the first pane, whichever pane is
// active.
CFindReplaceDlg& CChildFrame::ReplaceDialog()
{
    if (!replace_)
        replace_ = new CFindReplaceDlg(*view_);
    return *replace_;
}

// Returns true once the file is written. A dismissed file dialog and a failed write both give
// false, which CanClose passes on, so a window is not closed over unsaved text.
bool CChildFrame::Save(bool askForPath)
{
    std::string path = doc_->PathName();
    if (askForPath || path.empty()) {
        // The name offered is the present path, else the name proposed by a conversion, else the
        // title such as Untitled3.
        const std::string offered = !path.empty() ? path : proposedName_.empty() ? Title() : proposedName_;
        const QString chosen = QFileDialog::getSaveFileName(this, tr("Save As"), Q(offered),
                                                            tr("Netlists (*.cir *.ckt *.net);;Libraries (*.lib "
                                                               "*.mod);;Listings (*.out *.err);;All files (*)"));
        if (chosen.isEmpty())
            return false;
        path = LocalPath(chosen);
    }
    const SaveResult result = doc_->DoSave(path);
    if (!result.saved) {
        prompts_.ShowError(result.message);
        return false;
    }
    UpdateTitle(showFullPath_);
    return true;
}

// Asks only for modified documents. Answering No leaves the document marked as modified, so
// calling this twice asks twice; a caller that has its yes should not close the window by a way
// that asks again.
bool CChildFrame::CanClose()
{
    if (!doc_->IsModified())
        return true;
    const int answer = platform::messages().show("Save changes to " + Title() + "?", kCaption,
                                                 platform::mb::YesNoCancel | platform::mb::IconWarning);
    if (answer == platform::id::Cancel)
        return false;
    return answer == platform::id::No || Save(false);
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (!CanClose()) {
        event->ignore();
        return;
    }
    // The replace dialog refers to this frame's view, so it is closed before the window goes.
    if (replace_)
        replace_->close();
    QMdiSubWindow::closeEvent(event);
}

// ---- Main frame ---------------------------------------------------------------------

CMainFrame::CMainFrame(TextViewShared& shared) : shared_(shared)
{
    setWindowTitle(QString::fromUtf8(kCaption));
    area_ = new QMdiArea(this);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(area_);
    CreateMenus();
    CreateToolBars();
    // Switching windows changes which document the commands act on, so their enabled states are
    // worked out again.
    connect(area_, &QMdiArea::subWindowActivated, this, [this] { UpdateCommands(); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateCommands(); });
    // Back from another program: the files may have changed meanwhile. Boxes
    // of this program's own do not count, so a question kept for later is
    // not asked again as soon as it closes.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The check is queued rather than run here, so any question it raises appears after Qt has
        // finished handling the activation.
        if (state == Qt::ApplicationActive)
            QMetaObject::invokeMethod(
                this, [this] { CheckDocumentsForChanges(); }, Qt::QueuedConnection);
    });
    resize(900, 650);
    UpdateCommands();
}

CMainFrame::~CMainFrame()
{
    // The documents' windows close as the frame goes; its menus are gone by then.
    disconnect(area_, nullptr, this, nullptr);
    disconnect(qApp, nullptr, this, nullptr);
    // Destroying the children still emits signals such as destroyed, and their handlers here would
    // call UpdateCommands on actions that no longer exist.
    for (CChildFrame* child : Children())
        disconnect(child, nullptr, this, nullptr);
}

// The action belongs to the menu, so clearing the menu deletes it, as FillRecentMenu relies on.
// The callback is moved into the connection and lives as long as that does.
QAction* CMainFrame::AddCommand(QMenu* menu, const QString& text, const QKeySequence& keys, std::function<void()> run)
{
    QAction* action = menu->addAction(text);
    if (!keys.isEmpty())
        action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return action;
}

// Actions that need more than the frame itself are also put in a list: documentActions_ for those
// needing an open document, selectionActions_ for those needing selected text. UpdateCommands
// enables each list as a whole, so a new command has to join the right list or it stays enabled
// with nothing to act on.
void CMainFrame::CreateMenus()
{
    // Wraps a view method so that the active view is looked up at the moment of the command;
    // without a view the command does nothing.
    auto withView = [this](void (CLexmo5View::*command)()) {
        return [this, command] {
            if (CLexmo5View* view = ActiveView())
                (view->*command)();
        };
    };
    QMenu* file = menuBar()->addMenu(tr("&File"));
    AddCommand(file, tr("&New"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { NewDocument(); });
    AddCommand(file, tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { OnOpen(); });
    documentActions_.push_back(AddCommand(file, tr("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W), [this] {
        if (CChildFrame* child = ActiveChild())
            child->close();
    }));
    documentActions_.push_back(AddCommand(file, tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
        if (CChildFrame* child = ActiveChild())
            child->Save(false);
    }));
    documentActions_.push_back(AddCommand(file, tr("Save &As..."), {}, [this] {
        if (CChildFrame* child = ActiveChild())
            child->Save(true);
    }));
    file->addSeparator();
    documentActions_.push_back(
        AddCommand(file, tr("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { OnPrint(); }));
    file->addSeparator();
    recentMenu_ = file->addMenu(tr("Recent File"));
    file->addSeparator();
    AddCommand(file, tr("E&xit / Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    undoAction_ = AddCommand(edit, tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), withView(&CLexmo5View::Undo));
    // setShortcuts replaces the key given to AddCommand, so that key has to be named again beside
    // the second one. Cut, Copy and Paste below do the same.
    undoAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    redoAction_ =
        AddCommand(edit, tr("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), withView(&CLexmo5View::Redo));
    edit->addSeparator();
    QAction* cut = AddCommand(edit, tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), withView(&CLexmo5View::Cut));
    cut->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    selectionActions_.push_back(cut);
    selectionActions_.push_back(AddCommand(edit, tr("Cut Append"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X),
                                           withView(&CLexmo5View::CutAppend)));
    QAction* copy = AddCommand(edit, tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), withView(&CLexmo5View::Copy));
    copy->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    selectionActions_.push_back(copy);
    selectionActions_.push_back(AddCommand(edit, tr("Copy Append"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                                           withView(&CLexmo5View::CopyAppend)));
    QAction* paste = AddCommand(edit, tr("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), withView(&CLexmo5View::Paste));
    paste->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    documentActions_.push_back(paste);
    selectionActions_.push_back(AddCommand(edit, tr("&Delete"), {}, withView(&CLexmo5View::DeleteSelection)));
    edit->addSeparator();
    documentActions_.push_back(AddCommand(edit, tr("&Select All"), {}, withView(&CLexmo5View::SelectAll)));
    edit->addSeparator();
    convertAction_ = AddCommand(edit, tr("Convert PSpice to Simtrel"), QKeySequence(Qt::CTRL | Qt::Key_I),
                                [this] { OnConvertPSpice(); });

    QMenu* search = menuBar()->addMenu(tr("&Search"));
    documentActions_.push_back(
        AddCommand(search, tr("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { OnFind(); }));
    documentActions_.push_back(
        AddCommand(search, tr("&Replace..."), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { OnReplace(); }));
    documentActions_.push_back(
        AddCommand(search, tr("Find &Again"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] { OnFindAgain(true); }));
    documentActions_.push_back(
        AddCommand(search, tr("Find &Last"), QKeySequence(Qt::CTRL | Qt::Key_L), [this] { OnFindAgain(false); }));
    selectionActions_.push_back(AddCommand(search, tr("Replace && &Stop"), QKeySequence(Qt::CTRL | Qt::Key_T),
                                           withView(&CLexmo5View::ReplaceAndStop)));
    selectionActions_.push_back(
        AddCommand(search, tr("Replace && Find A&gain"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [this] {
            if (CLexmo5View* view = ActiveView()) {
                view->ReplaceAndStop();
                OnFindAgain(true);
            }
        }));
    documentActions_.push_back(AddCommand(search, tr("Find Using Toolbar"),
                                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
                                          [this] { OnFindUsingToolbar(); }));
    search->addSeparator();
    documentActions_.push_back(
        AddCommand(search, tr("&Go To Line..."), QKeySequence(Qt::CTRL | Qt::Key_M), [this] { OnGoToLine(); }));
    documentActions_.push_back(AddCommand(search, tr("Select Included &Block"), QKeySequence(Qt::CTRL | Qt::Key_B),
                                          withView(&CLexmo5View::SelectIncludedBlock)));
    // The text after the tab appears in the menu's shortcut column but binds no key to the action.
    // The same goes for the two bookmark commands after it.
    documentActions_.push_back(
        AddCommand(search, tr("Toggle Bookmark\tCtrl+F2"), {}, withView(&CLexmo5View::ToggleBookmark)));
    documentActions_.push_back(AddCommand(search, tr("Go To Next Bookmark\tF2"), {}, [this] {
        if (CLexmo5View* view = ActiveView())
            view->NextBookmark(true);
    }));
    documentActions_.push_back(AddCommand(search, tr("Go To Prior Bookmark\tShift+F2"), {}, [this] {
        if (CLexmo5View* view = ActiveView())
            view->NextBookmark(false);
    }));
    search->addSeparator();
    selectionActions_.push_back(
        AddCommand(search, tr("&Open Selection"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { OnOpenSelection(); }));

    QMenu* options = menuBar()->addMenu(tr("&Options"));
    QMenu* fonts = options->addMenu(tr("&Fonts"));
    AddCommand(fonts, tr("&Default Font..."), {}, [this] { OnDefaultFont(); });
    fileFontAction_ = AddCommand(fonts, tr("&File Font..."), {}, [this] { OnFileFont(); });
    readOnlyAction_ = AddCommand(options, tr("&Read Only Status"), {}, [this] {
        if (CChildFrame* child = ActiveChild()) {
            child->Document().OnReadOnlyStatus();
            child->UpdateTitle(showFullPath_);
            UpdateCommands();
        }
    });
    // A click flips the check mark by itself, but UpdateCommands then sets it from the document,
    // so the mark shows the real state even if the document refused the change.
    readOnlyAction_->setCheckable(true);
    QAction* pathnames = AddCommand(options, tr("&Show Pathnames"), {}, [this] { OnShowPathnames(); });
    pathnames->setCheckable(true);
    options->addSeparator();
    AddCommand(options, tr("Save &Preferences"), {}, [this] { SavePreferences(); });

    QMenu* actions = menuBar()->addMenu(tr("&Actions"));
    QMenu* window = menuBar()->addMenu(tr("&Window"));
    AddCommand(window, tr("&Cascade"), {}, [this] { Arrange(true, false); });
    AddCommand(window, tr("Tile &Horizontally"), {}, [this] { Arrange(false, true); });
    AddCommand(window, tr("Tile &Vertically"), {}, [this] { Arrange(false, false); });
    documentActions_.push_back(AddCommand(window, tr("S&plit"), {}, [this] {
        if (CChildFrame* child = ActiveChild())
            child->ToggleSplit();
    }));
    // Called once both menus have their own entries, so the link's commands come after them.
    CreateLinkMenus(actions, window);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    AddCommand(help, tr("Help &Index"), {}, [this] { OpenEditorHelp(kEditorHelpIndex); });
    AddCommand(help, tr("&Help Contents"), QKeySequence(Qt::Key_F1), [this] { OpenEditorHelp(0); });
    AddCommand(help, tr("&Context Help"), QKeySequence(Qt::SHIFT | Qt::Key_F1), [this] {
        // Picks the help topic from the text of the caret's line; without an open document it goes
        // to the contents.
        CLexmo5View* view = ActiveView();
        OpenSyntaxHelp(view ? SyntaxHelpAnchor(view->Editor().Store().LineText(view->Editor().CaretPos().line))
                            : std::string("contents"));
    });
    help->addSeparator();
    AddCommand(help, tr("&About Lexmo"), {}, [this] { OnAbout(); });
}

void CMainFrame::CreateToolBars()
{
    toolBar_ = addToolBar(tr("Tool Bar"));
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    QStyle* s = style();
    toolBar_->addAction(s->standardIcon(QStyle::SP_FileIcon), tr("New"), this, [this] { NewDocument(); });
    toolBar_->addAction(s->standardIcon(QStyle::SP_DialogOpenButton), tr("Open"), this, [this] { OnOpen(); });
    toolBar_->addAction(s->standardIcon(QStyle::SP_DialogSaveButton), tr("Save"), this, [this] {
        if (CChildFrame* child = ActiveChild())
            child->Save(false);
    });

    findBar_ = addToolBar(tr("Find"));
    findBar_->setObjectName(QStringLiteral("FindBar"));
    findCombo_ = new QComboBox(findBar_);
    findCombo_->setEditable(true);
    findCombo_->setMinimumWidth(150);
    // Keeps the combo box from adding typed text by itself; its list is filled from history_ in
    // SyncFindCombo.
    findCombo_->setInsertPolicy(QComboBox::NoInsert);
    findCombo_->setToolTip(tr("Search text (Enter: Find Again, Shift+Enter: Find Last)"));
    findBar_->addWidget(findCombo_);
    // Typing changes the last search text at each keystroke, but the text enters the history only
    // when CommitFindText runs.
    connect(findCombo_, &QComboBox::editTextChanged, this,
            [this](const QString& text) { shared_.lastSearchText = Latin1Bytes(text); });
    connect(findCombo_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        CommitFindText();
        OnFindAgain(!(QApplication::keyboardModifiers() & Qt::ShiftModifier));
    });
    findBar_->addAction(s->standardIcon(QStyle::SP_ArrowDown), tr("Find Again"), this, [this] { OnFindAgain(true); });
    findBar_->addAction(s->standardIcon(QStyle::SP_ArrowUp), tr("Find Last"), this, [this] { OnFindAgain(false); });
    // The two toggles change the active view's own search options. UpdateCommands sets them back
    // from the view when another one becomes active.
    wholeWordAction_ = findBar_->addAction(tr("W"), this, [this] {
        if (CLexmo5View* view = ActiveView())
            view->Search().options.wholeWord = wholeWordAction_->isChecked();
    });
    wholeWordAction_->setCheckable(true);
    wholeWordAction_->setToolTip(tr("Match whole word"));
    matchCaseAction_ = findBar_->addAction(tr("Aa"), this, [this] {
        if (CLexmo5View* view = ActiveView())
            view->Search().options.matchCase = matchCaseAction_->isChecked();
    });
    matchCaseAction_->setCheckable(true);
    matchCaseAction_->setToolTip(tr("Match case"));
    findBar_->addAction(tr("Show All"), this, [this] { OnShowAll(); });
}

// ---- Documents ----------------------------------------------------------------------

CChildFrame* CMainFrame::ActiveChild() const
{
    // QMdiArea has no active window while the program is in the background, so the current one
    // stands in. Requests from other programs arrive in just that state and still need a document
    // to act on.
    return qobject_cast<CChildFrame*>(area_->activeSubWindow() ? area_->activeSubWindow() : area_->currentSubWindow());
}

CLexmo5View* CMainFrame::ActiveView() const
{
    CChildFrame* child = ActiveChild();
    return child ? &child->ActivePane() : nullptr;
}

// The result is a snapshot, so a loop over it is not upset when the area's own list changes,
// though the pointers are valid only as long as the windows live.
std::vector<CChildFrame*> CMainFrame::Children() const
{
    std::vector<CChildFrame*> children;
    for (QMdiSubWindow* w : area_->subWindowList())
        if (auto* child = qobject_cast<CChildFrame*>(w))
            children.push_back(child);
    return children;
}

// Brings a window into the area and connects it. It has to be added first, because its number for
// PlaceNewChild is the count of children with itself included.
void CMainFrame::Wire(CChildFrame* child)
{
    area_->addSubWindow(child);
    child->UpdateTitle(showFullPath_);
    connect(child, &CChildFrame::PaneTextEdited, child, [this, child] { child->UpdateTitle(showFullPath_); });
    CLexmo5View* view = &child->View();
    connect(child, &CChildFrame::PaneSelectionChanged, this, [this] { UpdateCommands(); });
    connect(child, &CChildFrame::PaneTextEdited, this, [this] { UpdateCommands(); });
    // While destroyed is being emitted the window is partly taken down and the area may still know
    // it, so the update waits for the next turn of the event loop.
    connect(child, &QObject::destroyed, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { UpdateCommands(); }, Qt::QueuedConnection);
    });
    connect(child, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates oldState, Qt::WindowStates newState) {
                // One flag stands for all the windows, as they are maximized together. Leaving the
                // maximized state or minimizing a window clears it; other changes, such as
                // activation, leave it alone.
                if (newState & Qt::WindowMaximized)
                    childrenMaximized_ = true;
                else if ((oldState & Qt::WindowMaximized) || (newState & Qt::WindowMinimized))
                    childrenMaximized_ = false;
            });
    PlaceNewChild(child, Children().size());
    view->setFocus();
}

// Gives the nth window the nth saved place: number 2 reads documentPlaces_[1]. Windows beyond the
// saved list get the area's own placement, or are maximized if the others are. The number must be
// at least 1, since index would wrap around at 0.
void CMainFrame::PlaceNewChild(CChildFrame* child, std::size_t number)
{
    const std::size_t index = number - 1;
    const platform::WindowPlacement* saved = index < documentPlaces_.size() ? &documentPlaces_[index] : nullptr;
    if (number == 1) {
        // The first window: maximized as its saved place was (or when it
        // has none), else filling the area.
        if (saved)
            childrenMaximized_ = saved->showCmd == kShowMaximized;
        // The saved rectangle of a lone window is not used yet; it fills the area until a second
        // window opens.
        if (!saved || childrenMaximized_)
            child->showMaximized();
        else
            FillAreaWith(child);
        return;
    }
    // A maximized set stays maximized, whatever place was saved for the new window.
    if (childrenMaximized_) {
        child->showMaximized();
        return;
    }
    child->showNormal();
    if (saved) {
        const platform::Rect32& r = saved->normalPosition;
        child->setGeometry(r.left, r.top, r.width(), r.height());
    }
    // The first window leaves the whole area for its own saved place.
    if (number == 2 && !documentPlaces_.empty()) {
        // If the area lists the new window first, there is no earlier one to move.
        if (CChildFrame* first = Children().front(); first != child) {
            const platform::Rect32& r = documentPlaces_.front().normalPosition;
            first->showNormal();
            first->setGeometry(r.left, r.top, r.width(), r.height());
        }
    }
}

// Leaves the maximized or minimized state before setting the geometry, so the rectangle applies to
// a normal window. Unlike a maximized window, this one keeps its frame.
void CMainFrame::FillAreaWith(CChildFrame* child)
{
    child->showNormal();
    child->setGeometry(QRect(QPoint(0, 0), area_->viewport()->size()));
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A lone window that fills the area fills it at the area's shown size.
    const std::vector<CChildFrame*> children = Children();
    if (children.size() == 1 && !childrenMaximized_ && !children.front()->isMinimized())
        FillAreaWith(children.front());
}

// The count is raised before use, so the first blank document is Untitled1. It is not lowered when
// a window closes, so numbers are not used twice.
CChildFrame* CMainFrame::NewDocument()
{
    auto* child = new CChildFrame(shared_, ++untitledCount_);
    child->Document().OnNewDocument();
    Wire(child);
    return child;
}

// Returns the window that shows the file, an existing one where possible, or null once the user
// has been told of the failure. The document is loaded before the window joins the area, so a file
// that cannot be read does not appear there even briefly.
CChildFrame* CMainFrame::OpenDocumentFile(const std::string& path)
{
    std::error_code ec;
    // A name asked for in another case than the file's ("rc.cir" for
    // "rc.CIR", as the suite's programs name a project's netlist) opens the
    // file that is there.
    const std::string full =
        platform::resolveNativePath(std::filesystem::absolute(path, ec).lexically_normal().string());
    // The comparison needs the resolved path: /work/x/../a.cir and /work/a.cir both come out as
    // the latter and lead to the same window. That window is activated, and its text is not read
    // again.
    for (CChildFrame* child : Children()) {
        if (child->Document().PathName() == full) {
            area_->setActiveSubWindow(child);
            return child;
        }
    }
    auto* child = new CChildFrame(shared_, 0);
    const LoadResult loaded = child->Document().OnOpenDocument(full);
    if (!loaded.Loaded()) {
        // The window has no parent until Wire adds it to the area, so it has to be deleted here.
        delete child;
        WindowPrompts(this).ShowError(loaded.message.empty() ? "Unable to open the file:\n" + full : loaded.message);
        return nullptr;
    }
    // A blank document made at start gives way to the first file opened.
    for (CChildFrame* other : Children())
        if (other->Document().PathName().empty() && other->Document().HasNoText() && !other->Document().IsModified())
            other->close();
    // Runs before Wire shows the window, so the text first appears in its own font.
    child->TakeDocumentFont();
    Wire(child);
    AddRecentFile(full);
    // The status bar has a single line, so the warning's line breaks become spaces. It stays for
    // 10 seconds, and the file is open all the same.
    if (loaded.nonStandardLineEnds)
        statusBar()->showMessage(QString::fromLatin1(kLineEndWarning.data(), qsizetype(kLineEndWarning.size()))
                                     .replace(QStringLiteral("\r\n"), QStringLiteral(" ")),
                                 10000);
    return child;
}

void CMainFrame::AddRecentFile(const std::string& path)
{
    recentFiles_ = WithRecentFile(std::move(recentFiles_), path);
    FillRecentMenu();
}

void CMainFrame::FillRecentMenu()
{
    recentMenu_->clear();
    int number = 1;
    // The callback takes a copy of the path. Choosing the entry opens the file, which replaces
    // recentFiles_, and a reference into the old list would then be dangling.
    for (const std::string& recent : recentFiles_)
        AddCommand(recentMenu_, QStringLiteral("&%1 %2").arg(number++).arg(Q(recent)), {},
                   [this, recent] { OpenDocumentFile(recent); });
}

// Takes over stored settings at the start. The saved window places are only remembered here;
// PlaceNewChild uses them as documents open, so this has to run before the first one does.
void CMainFrame::ApplyPreferences(const LexmoPreferences& preferences)
{
    if (preferences.defaultFont) {
        QFont font(Q(preferences.defaultFont->face));
        font.setPointSize(std::max(1, preferences.defaultFont->points));
        font.setBold(preferences.defaultFont->bold);
        font.setItalic(preferences.defaultFont->italic);
        shared_.defaultFont = font;
    }
    showFullPath_ = preferences.fullPathnames;
    recentFiles_ = preferences.recentFiles;
    FillRecentMenu();
    documentPlaces_ = preferences.documentWindows;
    if (preferences.mainWindow) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect virtualScreen = screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
        // The screen's right and bottom are given as left + width and top + height. QRect::right()
        // would be one less, because it names the last pixel inside.
        const platform::Rect32 onScreen =
            MainWindowOnScreen(preferences.mainWindow->normalPosition,
                               {virtualScreen.left(), virtualScreen.top(), virtualScreen.left() + virtualScreen.width(),
                                virtualScreen.top() + virtualScreen.height()});
        setGeometry(onScreen.left, onScreen.top, onScreen.width(), onScreen.height());
    }
}

LexmoPreferences CMainFrame::CurrentPreferences() const
{
    LexmoPreferences preferences;
    const QFont& font = shared_.defaultFont;
    // A font set in pixels has no point size, and QFont reports -1 for it. The size is then
    // converted at 96 pixels to the inch: 13 pixels give 13 * 72 / 96, which is 9 after integer
    // division.
    const int points = font.pointSize() > 0 ? font.pointSize() : std::max(1, font.pixelSize() * 72 / 96);
    preferences.defaultFont = FileFont{LocalPath(font.family()), points, font.bold(), font.italic()};
    preferences.fullPathnames = showFullPath_;
    preferences.recentFiles = recentFiles_;
    platform::WindowPlacement main;
    main.showCmd = isMaximized() ? kShowMaximized : kShowNormal;
    // For a maximized or minimized window the geometry it returns to is saved, not the one it has
    // now.
    const QRect frame = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    main.normalPosition = {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    preferences.mainWindow = main;
    // Every document window carries the one show command of them all.
    for (CChildFrame* child : Children()) {
        platform::WindowPlacement place;
        place.showCmd = childrenMaximized_ ? kShowMaximized : kShowNormal;
        const QRect r = child->NormalRect();
        place.normalPosition = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        preferences.documentWindows.push_back(place);
    }
    return preferences;
}

bool CMainFrame::SavePreferences()
{
    const LexmoPreferences current = CurrentPreferences();
    // Windows opened later in this session take the places just saved, rather than those read at
    // the start.
    documentPlaces_ = current.documentWindows;
    if (SaveLexmoPreferences(current))
        return true;
    WindowPrompts(this).ShowError("The preferences could not be saved.");
    return false;
}

// Works in two passes: the questions come first and the windows go only after the last yes. A
// Cancel at the third document therefore leaves the first two open, though what was saved on the
// way stays saved.
bool CMainFrame::CloseAll()
{
    for (CChildFrame* child : Children()) {
        if (!child->CanClose())
            return false;
    }
    for (CChildFrame* child : Children()) {
        // Calling close() would send a close event, and a document answered with No would be asked
        // about a second time. Hiding and deleting later goes round that.
        child->hide();
        child->deleteLater();
    }
    return true;
}

void CMainFrame::CheckDocumentsForChanges()
{
    // A question shown during the check runs its own event loop, in which another activation can
    // call this again. The flag makes that inner call return at once.
    if (checkingFiles_)
        return;
    const QScopedValueRollback<bool> checking(checkingFiles_, true);
    for (CChildFrame* child : Children()) {
        const FileChangeResult result = child->Document().CheckFileChanged(false);
        if (result.change == FileChange::Reloaded) {
            // The text was replaced in the document and not through a pane, so both panes have to
            // be told.
            child->View().TextChangedElsewhere();
            if (child->SecondPane())
                child->SecondPane()->TextChangedElsewhere();
        }
        if (result.change == FileChange::ReloadFailed)
            WindowPrompts(this).ShowError(result.message);
        child->UpdateTitle(showFullPath_);
    }
}

bool CMainFrame::OpenAtLine(const std::string& path, std::int32_t oneBasedLine)
{
    CChildFrame* child = OpenDocumentFile(path);
    if (!child)
        return false;
    child->View().GoToLine(std::clamp<std::int32_t>(oneBasedLine, 1, child->Document().Store().LineCount()));
    return true;
}

bool CMainFrame::OpenAtText(const std::string& path, const std::string& text)
{
    CChildFrame* child = OpenDocumentFile(path);
    if (!child)
        return false;
    // The file may have been open already with the caret anywhere, so the caret goes to the start
    // to let the search cover the whole text.
    child->View().Editor().CollapseSelection({0, 0});
    shared_.lastSearchText = text;
    // Also puts the text into the history and the find box, so that Find Again carries on with it.
    SyncFindCombo();
    return child->View().FindText({text, false, true}, true);
}

bool CMainFrame::AnyDocumentModified() const
{
    for (CChildFrame* child : Children())
        if (child->Document().IsModified())
            return true;
    return false;
}

// A minimized window has to be restored first, because show() alone would leave it minimized.
void CMainFrame::BringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A document the user wants to keep open keeps the whole program open.
    if (!CloseAll()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// Sets the enabled states and check marks from the active view alone, so it can be called at any
// time after the menus and tool bars exist. It runs after edits, selection changes, window
// switches and clipboard changes.
void CMainFrame::UpdateCommands()
{
    CLexmo5View* view = ActiveView();
    const bool selected = view && view->Editor().HasSelection();
    for (QAction* a : documentActions_)
        a->setEnabled(view != nullptr);
    for (QAction* a : selectionActions_)
        a->setEnabled(selected);
    undoAction_->setEnabled(view && view->Editor().Store().CanUndo());
    redoAction_->setEnabled(view && view->Editor().Store().CanRedo());
    readOnlyAction_->setEnabled(view != nullptr);
    readOnlyAction_->setChecked(view && view->Document().ShowsReadOnly());
    fileFontAction_->setEnabled(view && !view->Document().PathName().empty());
    convertAction_->setEnabled(view && ConvertCommandEnabled(view->Document().Store()));
    // Without a view the two search toggles keep their last look, as there are no options to read.
    if (view) {
        matchCaseAction_->setChecked(view->Search().options.matchCase);
        wholeWordAction_->setChecked(view->Search().options.wholeWord);
    }
    if (CChildFrame* child = ActiveChild())
        child->UpdateTitle(showFullPath_);
}

// ---- The link's commands -------------------------------------------------------------

namespace {

struct LauncherMenuItem {
    LauncherCommand command;
    const char* text;
    QKeySequence keys;
};

} // namespace

// Fills both menus with commands whose work is supplied later through SetLinkCommands. Until then
// the callbacks are empty and the entries disabled.
void CMainFrame::CreateLinkMenus(QMenu* actions, QMenu* window)
{
    const LauncherMenuItem items[] = {
        {LauncherCommand::RaiseLauncher, "Marriks", {}},
        {LauncherCommand::Simulate, "Simulate", QKeySequence(Qt::CTRL | Qt::Key_G)},
        {LauncherCommand::RaiseSchematic, "Schematic", {}},
        {LauncherCommand::RaiseViewer, "Trova", {}},
    };
    // The callback copies the command out of the item, because the items array is gone when this
    // method returns.
    for (const LauncherMenuItem& item : items)
        launcherActions_.emplace_back(item.command,
                                      AddCommand(actions, tr(item.text), item.keys, [this, command = item.command] {
                                          if (linkCommands_.runLauncherCommand)
                                              linkCommands_.runLauncherCommand(command);
                                      }));
    window->addSeparator();
    for (CompanionFile file : {CompanionFile::Circuit, CompanionFile::Prepared, CompanionFile::Errors,
                               CompanionFile::Output, CompanionFile::Intermediate, CompanionFile::Parameters}) {
        const CompanionKind& kind = Companion(file);
        companionActions_.emplace_back(file, AddCommand(window, Q(std::string(kind.menuText)), {}, [this, file] {
                                           if (linkCommands_.openCompanion)
                                               linkCommands_.openCompanion(file);
                                       }));
    }
    // What the link can do may change without a signal to the frame, so the states are asked for
    // again each time one of the two menus opens.
    connect(actions, &QMenu::aboutToShow, this, [this] { UpdateLinkCommands(); });
    connect(window, &QMenu::aboutToShow, this, [this] { UpdateLinkCommands(); });
    UpdateLinkCommands();
}

// Passing an empty set takes the link away: the entries are disabled, and the old callbacks with
// whatever they captured are released.
void CMainFrame::SetLinkCommands(LinkCommands commands)
{
    linkCommands_ = std::move(commands);
    UpdateLinkCommands();
}

void CMainFrame::UpdateLinkCommands()
{
    // The callbacks are tested before the last one is called, since calling an empty std::function
    // throws. A group is enabled only if it can be both queried and run.
    const bool launcher = linkCommands_.launcherCommandsEnabled && linkCommands_.runLauncherCommand &&
                          linkCommands_.launcherCommandsEnabled();
    for (const auto& [command, action] : launcherActions_)
        action->setEnabled(launcher);
    const bool companions = linkCommands_.companionCommandsEnabled && linkCommands_.openCompanion &&
                            linkCommands_.companionCommandsEnabled();
    for (const auto& [file, action] : companionActions_)
        action->setEnabled(companions);
}

// Returns null for a command that has no menu entry. CompanionAction below does the same for the
// companion files.
QAction* CMainFrame::LauncherAction(LauncherCommand command) const
{
    for (const auto& [each, action] : launcherActions_)
        if (each == command)
            return action;
    return nullptr;
}

QAction* CMainFrame::CompanionAction(CompanionFile file) const
{
    for (const auto& [each, action] : companionActions_)
        if (each == file)
            return action;
    return nullptr;
}

// ---- Convert -------------------------------------------------------------------------

namespace {

// The translator's messages in the editor's message boxes.
class MessageBoxTranslationReporter : public TranslationReporter {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        platform::messages().show(MessageBoxText(text), caption, platform::mb::Ok | platform::mb::IconInformation);
    }
};

} // namespace

// Converts the active document into a new one and leaves the source open. Returns the new window,
// or null when there is nothing that can be converted.
CChildFrame* CMainFrame::OnConvertPSpice()
{
    CChildFrame* source = ActiveChild();
    if (!source || !ConvertCommandEnabled(source->Document().Store()))
        return nullptr;
    // The source and its title are taken before NewDocument, because the new window becomes the
    // active one.
    const std::string sourceTitle = source->Title();
    CChildFrame* target = NewDocument();
    MessageBoxTranslationReporter reporter;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ConvertedDocument converted =
        ConvertPSpiceDocument(source->Document().Store(), sourceTitle, target->Document().Store(), reporter);
    QApplication::restoreOverrideCursor();
    // The translator writes straight into the target's text store, past the document and the view.
    // The modified mark and the repaint therefore have to be seen to here.
    if (converted.modified)
        target->Document().MarkModified();
    // Save offers this name for the new document, which has no path yet.
    target->SetProposedName(converted.proposedName);
    target->View().TextChangedElsewhere();
    target->UpdateTitle(showFullPath_);
    UpdateCommands();
    return target;
}

// ---- Search commands -----------------------------------------------------------------

void CMainFrame::CommitFindText()
{
    const std::string typed = Latin1Bytes(findCombo_->currentText());
    // An empty box keeps the earlier search text, so Find Again can still repeat it.
    if (typed.empty())
        return;
    shared_.lastSearchText = typed;
    SyncFindCombo();
}

// Puts the last search text into the history and rebuilds the find box from it. Callers set
// shared_.lastSearchText first.
void CMainFrame::SyncFindCombo()
{
    history_.Add(shared_.lastSearchText);
    // Clearing the box would signal an empty text, and the handler for typing would store that as
    // the last search text before it is put back below. Blocking the signals prevents this.
    const QSignalBlocker block(findCombo_);
    findCombo_->clear();
    for (const std::string& entry : history_.Entries())
        findCombo_->addItem(Latin1Text(entry));
    findCombo_->setCurrentIndex(0);
    findCombo_->setEditText(Latin1Text(shared_.lastSearchText));
}

void CMainFrame::OnFind()
{
    CLexmo5View* view = ActiveView();
    if (!view)
        return;
    // The dialog works on a copy, so cancelling leaves the view's search options as they were.
    SearchOptions options = view->Search().options;
    options.text = ProposedSearchText(view->Editor(), shared_.lastSearchText);
    CFindDlg dialog(this);
    const CFindDlg::Outcome outcome = dialog.Run(options);
    if (outcome == CFindDlg::Outcome::Cancelled) {
        shared_.ignoreNextMouseMove = true;
        return;
    }
    view->Search().replaceReady = false;
    view->Search().options = options;
    // Show All counts as a forward search, so only the Backward outcome turns the direction round.
    view->Search().forward = outcome != CFindDlg::Outcome::Backward;
    shared_.lastSearchText = options.text;
    SyncFindCombo();
    if (outcome == CFindDlg::Outcome::ShowAll)
        view->ShowAll();
    else
        view->FindText(options, view->Search().forward);
    view->setFocus();
    UpdateCommands();
}

void CMainFrame::OnReplace()
{
    // The proposed text comes from the first pane because the replace dialog works on that pane.
    if (CChildFrame* child = ActiveChild())
        child->ReplaceDialog().ShowFor(ProposedSearchText(child->View().Editor(), shared_.lastSearchText));
}

void CMainFrame::OnFindAgain(bool forward)
{
    CLexmo5View* view = ActiveView();
    if (!view)
        return;
    // Text typed into the find box without Enter is taken up here, before the search is repeated.
    CommitFindText();
    view->FindAgain(forward);
    UpdateCommands();
}

void CMainFrame::OnShowAll()
{
    CommitFindText();
    if (CLexmo5View* view = ActiveView())
        view->ShowAll();
}

void CMainFrame::OnFindUsingToolbar()
{
    CLexmo5View* view = ActiveView();
    // Selected text replaces the search text in the view and in the box. Without a selection the
    // box keeps its content and merely gets the focus, with the text marked so that typing
    // replaces it.
    if (view && view->Editor().HasSelection()) {
        shared_.lastSearchText = ProposedSearchText(view->Editor(), shared_.lastSearchText);
        view->Search().options.text = shared_.lastSearchText;
        SyncFindCombo();
    }
    findCombo_->setFocus();
    findCombo_->lineEdit()->selectAll();
}

void CMainFrame::OnGoToLine()
{
    CLexmo5View* view = ActiveView();
    if (!view)
        return;
    // Lines are counted from 0 in the editor and from 1 in the dialog, hence the + 1 going in.
    // GoToLine takes the number counted from 1, so nothing is subtracted afterwards.
    CGoToLineDlg dialog(view->Editor().Store(), view->Editor().InsertionPoint().line + 1, this);
    if (dialog.exec() != QDialog::Accepted) {
        shared_.ignoreNextMouseMove = true;
        return;
    }
    view->GoToLine(dialog.Line());
    view->setFocus();
}

void CMainFrame::OnOpenSelection()
{
    CLexmo5View* view = ActiveView();
    if (!view)
        return;
    std::string name = view->SelectionFirstLine();
    // Trailing blanks come along easily when a name is selected and would make the file lookup
    // fail.
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    // With /work/amp.cir open, the selection models.lib leads to /work/models.lib. In an untitled
    // document a relative name is taken from the program's working folder.
    std::filesystem::path path(name);
    // A relative name is looked for beside the document.
    if (path.is_relative() && !view->Document().PathName().empty())
        path = std::filesystem::path(view->Document().PathName()).parent_path() / path;
    std::error_code ec;
    // The tests run from left to right, so opening is tried only for a name that is not empty and
    // belongs to an existing regular file; a folder is turned down.
    if (name.empty() || !std::filesystem::is_regular_file(path, ec) || !OpenDocumentFile(path.string()))
        platform::messages().show("Unable to open the file:\n" + name, kCaption, platform::mb::Ok);
}

// ---- Fonts, windows, printing --------------------------------------------------------------

void CMainFrame::OnDefaultFont()
{
    CLexmo5View* view = ActiveView();
    bool ok = false;
    const QFont chosen =
        QFontDialog::getFont(&ok, view ? view->DisplayFont() : shared_.defaultFont, this, tr("Default Font"));
    if (!ok)
        return;
    shared_.defaultFont = chosen;
    // Documents with a font of their own keep it; the others change at once, and later windows
    // start from the new default.
    for (CChildFrame* child : Children())
        if (!child->Document().Font())
            child->View().SetDisplayFont(chosen);
}

void CMainFrame::OnFileFont()
{
    CChildFrame* child = ActiveChild();
    // The file font belongs to a file, so an untitled document cannot have one. UpdateCommands
    // disables the command in the same case.
    if (!child || child->Document().PathName().empty())
        return;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, child->View().DisplayFont(), this, tr("File Font"));
    if (!ok)
        return;
    FileFont font;
    font.face = LocalPath(chosen.family());
    font.points = std::max(1, chosen.pointSize());
    font.bold = chosen.bold();
    font.italic = chosen.italic();
    child->Document().SetFileFont(font);
    child->View().SetDisplayFont(chosen);
    child->UpdateTitle(showFullPath_);
}

void CMainFrame::OnShowPathnames()
{
    showFullPath_ = !showFullPath_;
    for (CChildFrame* child : Children())
        child->UpdateTitle(showFullPath_);
}

// A lone window is maximized and several are cascaded; with none open, Arrange returns at once.
void CMainFrame::ArrangeChildWindows()
{
    const std::vector<CChildFrame*> children = Children();
    if (children.size() == 1)
        children.front()->showMaximized();
    else
        Arrange(true, false);
}

// The layout functions work out plain rectangles from the number of windows and the size of the
// area, and the nth rectangle goes to the nth window. The horizontal flag matters only when not
// cascading.
void CMainFrame::Arrange(bool cascade, bool horizontal)
{
    const std::vector<CChildFrame*> children = Children();
    if (children.empty())
        return;
    const QSize area = area_->viewport()->size();
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const std::vector<FrameRect> frames =
        cascade ? CascadeFrames(int(children.size()), area.width(), area.height(), caption)
                : TileFrames(int(children.size()), area.width(), area.height(), horizontal);
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Windows may be maximized or minimized at this point, so each is made normal before it
        // gets its rectangle.
        children[i]->showNormal();
        children[i]->setGeometry(frames[i].left, frames[i].top, frames[i].width, frames[i].height);
    }
}

// Returns false both without a document and when PrintText reports nothing printed. The header
// shows the path, or the title for an untitled document, with the file's time where there is a
// file.
bool CMainFrame::PrintActive(QPrinter& printer, bool selectionOnly)
{
    CChildFrame* child = ActiveChild();
    if (!child)
        return false;
    CLexmo5Doc& doc = child->Document();
    PrintRequest request;
    request.header = PrintHeader(doc.PathName().empty() ? child->Title() : doc.PathName(), doc.IsModified(),
                                 FileTimeText(doc.PathName()));
    request.font = child->View().DisplayFont();
    if (selectionOnly)
        request.selection = child->View().Editor().Selection();
    return PrintText(printer, doc.Store(), request) > 0;
}

// Loads the file into a document that has no window and no prompts, so nothing appears on the
// screen. Problems come back in error, which is left alone on success. With no view to ask, it
// prints in the default font.
bool CMainFrame::PrintFile(const std::string& path, QPrinter& printer, std::string& error)
{
    CLexmo5Doc doc;
    const LoadResult loaded = doc.OnOpenDocument(path);
    if (!loaded.Loaded()) {
        error = loaded.message.empty() ? "Unable to open the file:\n" + path : loaded.message;
        return false;
    }
    PrintRequest request;
    request.header = PrintHeader(doc.PathName(), false, FileTimeText(doc.PathName()));
    request.font = shared_.defaultFont;
    if (PrintText(printer, doc.Store(), request) > 0)
        return true;
    error = "The printer could not be started.";
    return false;
}

void CMainFrame::OnPrint()
{
    CLexmo5View* view = ActiveView();
    if (!view)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    const bool selected = view->Editor().HasSelection();
    // Printing a selection is offered only if there is one, and is then the range chosen to begin
    // with.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selected);
    if (selected)
        dialog.setPrintRange(QAbstractPrintDialog::Selection);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!PrintActive(printer, dialog.printRange() == QAbstractPrintDialog::Selection))
        WindowPrompts(this).ShowError("The printer could not be started.");
}

void CMainFrame::OnPrintPreview()
{
    if (!ActiveChild())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for the pages whenever it has to draw them, for instance after a change of
    // paper, so the document is laid out anew on the printer it passes in. It shows the whole
    // document, even when text is selected.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { PrintActive(*target, false); });
    preview.exec();
}

void CMainFrame::OnOpen()
{
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, tr("Open"), QString(),
        tr("Netlists (*.cir *.ckt *.net);;Libraries (*.lib *.mod);;Listings (*.out *.err);;All files (*)"));
    // Several files may be chosen. Each is opened by itself, so one that fails is reported and the
    // rest still open.
    for (const QString& path : chosen)
        OpenDocumentFile(LocalPath(path));
}

// The editor's own help page of the install tree, at its start or at a
// numbered place.
void CMainFrame::OpenEditorHelp(unsigned long topic)
{
    const std::string folder = platform::installFolderPath(platform::InstallFolder::Help);
    // Topic 0 opens the page at its start and passes no command; another number goes along with
    // the context command.
    helpcomment::DisplayHelp(folder + "/" + kEditorHelpPage, topic == 0 ? 0u : helpcomment::kHelpContextCommand, topic,
                             folder, [this](const std::string& address) {
                                 const QUrl url(QString::fromUtf8(address.data(), qsizetype(address.size())));
                                 // openHelpUrl takes the address when it is set; otherwise the
                                 // desktop opens it. Either way the result tells DisplayHelp
                                 // whether the page could be shown.
                                 return openHelpUrl ? openHelpUrl(url) : QDesktopServices::openUrl(url);
                             });
}

// The SPICE syntax help of the install tree, at a place of its page.
void CMainFrame::OpenSyntaxHelp(const std::string& anchor)
{
    const std::string page = platform::installFolderPath(platform::InstallFolder::Help) + "/QeSyntax.html";
    std::error_code ec;
    // Looked for first, so that a missing page and a desktop without a program to show it give
    // different messages.
    if (!std::filesystem::is_regular_file(page, ec)) {
        WindowPrompts(this).ShowError("The help file " + page + " is not installed.");
        return;
    }
    if (!QDesktopServices::openUrl(platform::nativeFileUrl(page, anchor)))
        WindowPrompts(this).ShowError("No program could show the help file " + page + ".");
}

void CMainFrame::OnAbout()
{
    CLexmoAboutDlg about(this);
    // Leaving the box by Escape or its close button rejects it, and the flag is then set as it is
    // for the other dismissed dialogs.
    if (about.exec() != QDialog::Accepted)
        shared_.ignoreNextMouseMove = true;
}

} // namespace texteditor
