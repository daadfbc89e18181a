// The editor's windows: the main frame (an MDI area with the menus, the
// tool bar and the Find bar) and one child frame per open document, whose
// client is the document's text view.
#pragma once

#include "texteditor/app/document_opener.h"
#include "texteditor/app/lexmo_preferences.h"
#include "texteditor/dialogs/search_history.h"
#include "texteditor/link/companion_files.h"
#include "texteditor/link/editor_mailbox_link.h"
#include "texteditor/text_document.h"
#include "texteditor/view/ui/text_view.h"

#include <QMainWindow>
#include <QMdiSubWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QMdiArea;
class QMenu;
class QPrinter;
class QSplitter;
class QToolBar;
class QUrl;

namespace texteditor {

class CFindReplaceDlg;

// The editor's own help page in the install tree's help folder, and the
// number of its index of keys (the page's anchor of that number).
inline constexpr const char* kEditorHelpPage = "Lexmo5Editor.html";
inline constexpr unsigned long kEditorHelpIndex = 1;

// Questions and errors of a document, asked over the main window.
class WindowPrompts : public DocumentPrompts {
public:
    explicit WindowPrompts(QWidget* parent) : parent_(parent) {}
    void ShowError(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    ReloadAnswer AskReload(const std::string& path) override;

private:
    QWidget* parent_;
};

// The commands of the link to the other programs, as the main frame offers
// them in its Actions and Window menus. A missing function keeps its
// commands greyed.
struct LinkCommands {
    std::function<bool()> launcherCommandsEnabled;
    std::function<void(LauncherCommand)> runLauncherCommand;
    std::function<bool()> companionCommandsEnabled;
    std::function<void(CompanionFile)> openCompanion;
};

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(TextViewShared& shared, int untitledNumber, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CLexmo5Doc& Document() noexcept { return *doc_; }
    // The first pane.
    CLexmo5View& View() noexcept { return *view_; }
    // The pane the commands act on: the one that last had the focus.
    CLexmo5View& ActivePane() noexcept { return *activePane_; }
    CLexmo5View* SecondPane() noexcept { return second_; }
    // Split: a second pane over the same document, or back to one.
    void ToggleSplit();
    // The document's own font, when it has one, becomes the view's.
    void TakeDocumentFont();
    // The document's title: its file name, or "Untitled<n>".
    std::string Title() const;
    void UpdateTitle(bool showFullPath);
    CFindReplaceDlg& ReplaceDialog();
    // Save; Save As when the document has no path. False when not saved.
    bool Save(bool askForPath);
    // The file name the first Save As of a document without a path offers.
    void SetProposedName(std::string name) { proposedName_ = std::move(name); }
    const std::string& ProposedName() const noexcept { return proposedName_; }
    // Asks to save a modified document: false when the user cancelled or
    // the save failed, so the window stays.
    bool CanClose();
    // Where the window was when it was last neither maximized nor minimized
    // (in the MDI area's coordinates): the place that is saved for it.
    QRect NormalRect() const noexcept { return normalRect_; }

signals:
    // A pane's text or selection changed.
    void PaneTextEdited();
    void PaneSelectionChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AttachPane(CLexmo5View* pane);
    void NoteNormalRect();

    WindowPrompts prompts_;
    std::unique_ptr<CLexmo5Doc> doc_;
    QSplitter* splitter_;
    CLexmo5View* view_;
    CLexmo5View* second_ = nullptr;
    CLexmo5View* activePane_;
    int untitledNumber_;
    std::string proposedName_;
    bool showFullPath_ = false;
    CFindReplaceDlg* replace_ = nullptr;
    QRect normalRect_;
};

class CMainFrame : public QMainWindow, public DocumentOpener {
    Q_OBJECT
public:
    explicit CMainFrame(TextViewShared& shared);
    ~CMainFrame() override;

    // ---- Documents ----
    CChildFrame* OpenDocumentFile(const std::string& path);
    CChildFrame* NewDocument();
    CChildFrame* ActiveChild() const;
    CLexmo5View* ActiveView() const;
    std::vector<CChildFrame*> Children() const;
    // Closes every document, asking to save modified ones; false when the
    // user kept one open.
    bool CloseAll();
    // Runs the documents' check for files changed by another program.
    void CheckDocumentsForChanges();
    // One document window fills the area (maximized, as the first window
    // opens, so it also fits a frame not yet shown); more are cascaded.
    void ArrangeChildWindows();

    // ---- Preferences ----
    // Takes the stored preferences: the font, the path titles, the recent
    // files, the main window's place (brought onto the screen) and the
    // places the document windows take as they open.
    void ApplyPreferences(const LexmoPreferences& preferences);
    LexmoPreferences CurrentPreferences() const;
    // Options > Save Preferences; false when the profile could not be written.
    bool SavePreferences();
    // Whether the document windows stay maximized: set by the first
    // document's saved place and by maximizing a document window, cleared
    // by restoring or minimizing one and by Cascade and Tile.
    bool ChildrenMaximized() const noexcept { return childrenMaximized_; }

    // ---- DocumentOpener ----
    bool OpenAtLine(const std::string& path, std::int32_t oneBasedLine) override;
    bool OpenAtText(const std::string& path, const std::string& text) override;
    bool AnyDocumentModified() const override;
    void BringToFront() override;

    // ---- Commands, public for the tests ----
    void OnFind();
    void OnReplace();
    void OnFindAgain(bool forward);
    void OnGoToLine();
    void OnShowAll();
    void OnFindUsingToolbar();
    bool PrintActive(QPrinter& printer, bool selectionOnly);
    // Prints a file without a window (the command line's "/p"): its whole
    // text in the default font with its header. False with the reason when
    // it could not be read or printed.
    bool PrintFile(const std::string& path, QPrinter& printer, std::string& error);
    void OnAbout();
    void OpenSyntaxHelp(const std::string& anchor);
    // The editor's help page (Help Contents: its start; Help Index: the
    // index of keys, a numbered place of the page).
    void OpenEditorHelp(unsigned long topic);
    // What shows a help page's address: the desktop's browser.
    std::function<bool(const QUrl&)> openHelpUrl;
    // Edit > Convert PSpice to Simtrel: the active document translated into
    // a new one, which is returned (null when nothing was converted).
    CChildFrame* OnConvertPSpice();

    // ---- The link's commands ----
    void SetLinkCommands(LinkCommands commands);
    // Greys or enables the Actions menu and the companion-file commands.
    void UpdateLinkCommands();
    QAction* LauncherAction(LauncherCommand command) const;
    QAction* CompanionAction(CompanionFile file) const;
    QAction* ConvertAction() const noexcept { return convertAction_; }
    QComboBox* FindCombo() const noexcept { return findCombo_; }
    SearchHistory& History() noexcept { return history_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateMenus();
    // Shows a document window that was just added as the n-th one, where
    // the saved places put it.
    void PlaceNewChild(CChildFrame* child, std::size_t number);
    void FillAreaWith(CChildFrame* child);
    void CreateToolBars();
    void UpdateCommands();
    void CommitFindText();
    void SyncFindCombo();
    void OnOpen();
    void OnPrint();
    void OnPrintPreview();
    void OnDefaultFont();
    void OnFileFont();
    void OnOpenSelection();
    void OnShowPathnames();
    void Arrange(bool cascade, bool horizontal);
    void Wire(CChildFrame* child);
    void AddRecentFile(const std::string& path);
    void FillRecentMenu();
    QAction* AddCommand(QMenu* menu, const QString& text, const QKeySequence& keys, std::function<void()> run);
    void CreateLinkMenus(QMenu* actions, QMenu* window);

    TextViewShared& shared_;
    QMdiArea* area_;
    QToolBar* toolBar_ = nullptr;
    QToolBar* findBar_ = nullptr;
    QComboBox* findCombo_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    SearchHistory history_;
    std::vector<std::string> recentFiles_;
    int untitledCount_ = 0;
    bool showFullPath_ = false;
    bool childrenMaximized_ = false;
    std::vector<platform::WindowPlacement> documentPlaces_;
    bool checkingFiles_ = false;
    // Commands enabled only with a document, a selection, an undo, a redo.
    std::vector<QAction*> documentActions_;
    std::vector<QAction*> selectionActions_;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* readOnlyAction_ = nullptr;
    QAction* fileFontAction_ = nullptr;
    QAction* matchCaseAction_ = nullptr;
    QAction* wholeWordAction_ = nullptr;
    QAction* convertAction_ = nullptr;
    LinkCommands linkCommands_;
    std::vector<std::pair<LauncherCommand, QAction*>> launcherActions_;
    std::vector<std::pair<CompanionFile, QAction*>> companionActions_;
};

} // namespace texteditor
