// The editor application: owner of the program context every drawing
// shares, of the shell that answers the drawings with windows, and of the
// main frame. It keeps the program single per session, runs the command
// line's requests (and those a second start hands over), and serves the
// application's own commands (New, Open, Print Setup, About, Help).
#pragma once

#include "schematic/dialogs/ui/dialog_services_qt.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/ui/auto_delete_dialog.h"
#include "schematic/shell/active_browser.h"
#include "schematic/shell/command_line.h"
#include "schematic/shell/doc_manager.h"
#include "schematic/shell/doc_template.h"
#include "schematic/shell/part_db_update.h"
#include "schematic/shell/splash.h"
#include "schematic/shell/symbol_edit_commands.h"
#include "schematic/view/print_layout.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

namespace korvalen {
class CInstanceObject;
}

namespace symedit {
class CSymbolEditorWindow;
}

namespace drav5 {

class CMainFrame;
class CQtEditorShell;
class CStartupSplashWnd;

class CDrav5App {
public:
    // programFolder: the folder of the program file, with a trailing slash.
    explicit CDrav5App(std::string programFolder);
    ~CDrav5App();
    CDrav5App(const CDrav5App&) = delete;
    CDrav5App& operator=(const CDrav5App&) = delete;

    // Start-up: nullopt when the program is to run its event loop, else the
    // exit code (a second start that handed its requests over, a failure,
    // a print run or a shell registration).
    std::optional<int> InitInstance(const CommandLine& line);

    schematic::CDravApp& Context() { return m_context; }
    CQtEditorShell& Shell() { return *m_shell; }
    CMainFrame* MainFrame() const { return m_frame.get(); }
    const std::string& ProgramFolder() const { return m_programFolder; }

    // Runs shell requests in the running editor; false when one failed.
    bool ExecuteRequests(const std::vector<ShellRequest>& requests);
    // Opens a drawing (an open one is brought forward); null when it fails.
    schematic::CDravDrawing* OpenDocumentFile(const std::string& path);
    schematic::CDravDrawing* OnFileNew();
    void OnFileOpen();
    // The file dialog of Open, Save As and Open Symbol; false when cancelled
    // or refused.
    bool RunFileDialog(const schematic::FilePromptRequest& request, const std::string& title,
                       schematic::FilePromptResult& result);
    // Update Part Database (33069, 33070) and whether the part commands are
    // available (not while the builder runs).
    void OnUpdatePartDatabase();
    bool PartCommandsEnabled() { return m_partDatabase.PartCommandsEnabled(); }
    schematic::SymbolEditCommands& SymbolCommands() { return *m_symbols; }
    // The symbol editor the symbol commands open.
    symedit::CSymbolEditorWindow& SymbolEditor() { return *m_symbolEditor; }
    // Closes the symbol editor's window (its save question first); false
    // when it stays open.
    bool CloseSymbolEditor();
    void DoPrintSetup(QWidget* parent);
    void OnAppAbout();
    void OnHelpIndex() { ShowHelpTopic(0); }
    // The editor's help file at the anchor of a help context (0: its top).
    void ShowHelpTopic(std::int32_t contextId);
    // Opens the help file at an anchor (empty: the top); false when nothing
    // opens it. The desktop by default; tests replace it.
    std::function<bool(const std::string& file, const std::string& anchor)> openHelpFile;
    void BringMainWindowToFront();
    // The frame's active drawing changed (null: none is active).
    void OnActiveDrawingChanged(schematic::CDravDrawing* drawing);
    // The model database builder's watch, run by the housekeeping tick
    // (nothing while no build runs).
    void PollDatabaseBuilder() { m_partDatabase.PollPartDatabaseBuild(); }
    // The titles of the open drawings, in order.
    std::vector<std::string> DrawingTitles() const;
    // Drops every drawing's changes (tests and a forced end).
    void DiscardAllModifications();
    QPrinter& Printer();
    // Runs a print preview of the drawing. A print that goes to a PDF file
    // (the printer writes PDF, or the system has no printer) is offered the
    // file PdfPrintFile names; a file the user then chooses elsewhere sets
    // the folder of the next offers.
    void RunPrintPreview(const schematic::CDravDrawing& drawing, const std::function<void()>& runPreview);
    // What outlives one print preview (fit or tile, margins): one for the
    // program.
    schematic::PrintSession& PrintSettings() { return m_printSession; }
    void HideSplashAndActivate();

private:
    std::optional<int> ClaimSingleInstance(const CommandLine& line);
    void LoadStartPreferences();
    schematic::SymbolCommandHost MakeSymbolHost();
    std::unique_ptr<symedit::CSymbolEditorWindow> MakeSymbolEditor();
    // The folder of the built-in symbol library: where symbol file dialogs start.
    std::string SymbolLibraryFolder() const;
    // The active drawing window's drawing as the editor's symbols reach it.
    std::unique_ptr<symedit::SymbolDrawingTarget> ActiveSymbolTarget();
    bool IsDrawingOpen(const schematic::CDravDrawing* drawing) const;
    bool TakeHandedOver(const std::vector<std::string>& arguments);
    std::optional<int> RegisterShell(const CommandLine& line) const;
    bool PrintDrawing(const ShellRequest& request);

    std::string m_programFolder;
    // Declared first so that it outlives the shell and the frame.
    schematic::CDravApp m_context;
    std::unique_ptr<CQtEditorShell> m_shell;
    // The drawing model's editing dialogs, over the main window.
    std::unique_ptr<schematic::QtDialogServices> m_dialogs;
    // The "Auto-Delete Files" window of Options > Auto-Delete Files... and
    // of a project drawing's closing.
    schematic::QtAutoDeleteRunner m_autoDeleteWindow;
    std::unique_ptr<CMainFrame> m_frame;
    std::shared_ptr<korvalen::CInstanceObject> m_instance;
    bool m_instanceRegistered = false;
    std::unique_ptr<QPrinter> m_printer;
    std::string m_lastChosenPdf; // the PDF file the user chose last, native
    schematic::PrintSession m_printSession;
    SplashState m_splashState;
    std::unique_ptr<CStartupSplashWnd> m_splash;
    schematic::CDravDrawing* m_activeDrawing = nullptr;
    ActiveBrowserPublisher m_activeBrowser;
    schematic::UntitledTitles m_untitled{schematic::DrawingDocumentStrings().docName};
    schematic::CPartDatabaseUpdate m_partDatabase;
    std::vector<std::string> m_recentSymbols;
    std::unique_ptr<symedit::CSymbolEditorWindow> m_symbolEditor;
    std::unique_ptr<schematic::SymbolEditCommands> m_symbols;

    // ---- the recent symbol files ----
public:
    const std::vector<std::string>& RecentSymbols() const { return m_recentSymbols; }
    // A symbol file just opened: first in the list, stored, the menu rebuilt.
    void AddToRecentSymbols(const std::string& path);
    // Stores the list (after a command changed it) and rebuilds the menu.
    void StoreRecentSymbols();

private:
    void LoadRecentSymbols();
    bool m_recentSymbolsLoaded = false;
};

} // namespace drav5
