// CSymbolEditFrame: the symbol editor's own top-level window. It owns the
// document and the view, builds the menus (File, Edit, Tools, Options), the
// tool palette and the subdrawing bar, keeps its title in step with the
// library and symbol, answers the document's questions (file and name
// dialogs, the wizard), and decides how the editor ends in subdrawing mode.
//
// Other parts of the editor add their commands through AddCommand; each
// command is a menu action that calls into the document or the view.
#pragma once

#include "schematic/model/editor_services.h"
#include "schematic/symedit/symbol_doc.h"
#include "schematic/symedit/symbol_edit_commands.h"
#include "schematic/symedit/symbol_view_rules.h"
#include "schematic/symedit/ui/symbol_frame_commands.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QActionGroup;
class QMenu;
class QPrinter;
class QToolBar;

namespace symedit {

class CSymbolEditView;

// The menus of the frame.
enum class SymbolMenu { File, Edit, Tools, Options };

// Command ids of the frame's own commands.
enum SymbolFrameCommand : int {
    kCmdNewSymbol = 32942,
    kCmdOpenSymbol = 32943,
    kCmdSaveSymbol = 1081,
    kCmdSaveSymbolAs = 32927,
    kCmdPrint = 32929,
    kCmdUndo = 32932,
    kCmdRedo = 32926,
    kCmdSymbolWizard = 33074,
    kCmdEditLibrary = 32978,
    kCmdDefragmentLibrary = 32979,
    kCmdImport7xSymbol = 32984,
    kCmdImport8xSymbol = 33066,
    kCmdImportBitmap = 32986,
    kCmdImportMetafile = 32985,
    kCmdCut = 32922,
    kCmdCopy = 32923,
    kCmdPaste = 32924,
    kCmdFitToPage = 33046,
    kCmdZoomIn = 33019,
    kCmdZoomOut = 33020,
    kCmdShowGrid = 32981,
    kCmdSnapToGrid = 32950,
    kCmdShowToolPalette = 32972,
    kCmdSavePreferences = 33131,
    kCmdRestorePreferences = 33130,
    kCmdPageSize = 33010,
    kCmdFitToSheet = 33990, // the print's one-sheet switch (the frame's own id)
    // Added by the editing commands; the context menu shows them when present.
    kCmdPlaceArtOnDrawing = 1079,
    kCmdReplaceOnDrawing = 1080,
};

// What the program around the editor gives its window: the active drawing
// (Place Art and Replace on Drawing go there), whether a drawing window is
// active and how to make one, the recent symbol files, and whether the
// part's symbol the editor was opened from is still held by its drawing.
struct SymbolFrameLinks {
    std::function<std::unique_ptr<SymbolDrawingTarget>()> activeDrawing;
    std::function<bool()> hasActiveDrawingView;
    std::function<void()> newDrawing;
    std::function<void(const std::string&)> addToRecentSymbols;
    std::function<bool()> sourceSymbolHeld;
    // Brings the drawing's window forward (after art was placed on it).
    std::function<void()> showDrawing;
    // Shows a help topic of the schematic editor's help.
    std::function<void(std::int32_t helpContext)> showHelp;
    // Told when the window becomes active or inactive, and when it closed.
    std::function<void(bool)> activated;
    std::function<void()> closed;
};

class CSymbolEditFrame : public QMainWindow, public SymbolDocHost {
public:
    CSymbolEditFrame(SymbolDocSettings docSettings, SymbolEditorSettings& settings, QWidget* parent = nullptr);
    ~CSymbolEditFrame() override;

    CSymbolDoc& Document() { return *m_doc; }
    CSymbolEditView& View() { return *m_view; }

    // Opens a library symbol ("library\stream") or an old symbol file,
    // after the save question for the symbol shown now.
    bool OpenSymbol(const std::string& path);
    // The same without the save question: the document takes the library
    // as its path and the path goes to the recent symbol files.
    bool LoadPath(const std::string& path);
    // A library symbol named by the drawing's automation, without any
    // question; false (the document as it was) when it cannot be read.
    bool LoadLibrarySymbol(const std::string& library, const std::string& stream);
    // A new, untitled symbol.
    void NewDocument();
    // A drawing's symbol copied in, its first pin on the grid, fitted.
    void LoadDrawingSymbol(const symbols::CDravSymbol& symbol);
    // The Edit and Options commands of the symbol.
    SymbolEditCommands& EditCommands() { return *m_editCommands; }
    // Runs an Edit or Options command as its menu item does; false when it
    // was not enabled or did nothing.
    bool RunEditCommand(SymbolEditCommand command);
    // Cut, Copy and Paste as their menu items run them.
    void RunClipboardCommand(int id);

    SymbolFrameLinks links;
    // A command in one of the menus; enabled (when given) is asked before
    // the menus are shown and after every change.
    QAction* AddCommand(SymbolMenu menu, int id, const QString& text, std::function<void()> run,
                        std::function<bool()> enabled = {});
    QAction* Command(int id) const;
    void RefreshCommands();

    // Subdrawing mode: Finish hands the symbol to the sink when its pin
    // count is the required one; closing asks first and hands over nothing.
    void SetSubdrawingMode(SubdrawingSymbolSink* sink, bool hadSymbol);
    bool InSubdrawingMode() const { return m_subdrawingSink != nullptr; }
    void OnFinishSubdrawing();

    // Where editor windows open: the first one of a run one caption height
    // right of and below the main window, later ones where the last one
    // closed. The rectangle (screen pixels) belongs to the caller and is
    // written when this window closes.
    void PlaceWindow(std::optional<Rect32>& remembered, const QRect& mainWindow);

    // Prints the page on the printer (fit: onto one sheet).
    void PrintSymbol(QPrinter& printer, bool fit);

    // Answers that replace the dialogs (scripted runs and tests); when set
    // they are asked instead of showing a window.
    std::function<std::optional<LibraryChoice>(const std::string& proposed)> libraryAnswer;
    std::function<std::optional<std::string>(const StreamNameQuestion&)> streamNameAnswer;
    std::function<std::optional<symbols::BoxSymbolDescription>(const std::vector<std::string>&)> wizardAnswer;
    std::function<bool(CQeOleStorage&)> libraryStreamsAnswer;
    std::function<std::optional<std::string>(const FileQuestion&)> fileAnswer;
    SymbolCommandAnswers commandAnswers;

    // SymbolDocHost
    symbols::CSymbolEditHost* EditView() override;
    void AlignFirstPinToGrid() override;
    void FitToPage() override;
    void ActivateFrame() override;
    void SetPageExtent(std::int32_t width, std::int32_t height) override;
    bool HasActiveDrawingView() const override;
    void NewDrawing() override;
    void AddToRecentSymbols(const std::string& path) override;
    bool AcceptDefaultMarkers() override;
    std::optional<LibraryChoice> ChooseLibrary(const std::string& proposedName) override;
    std::optional<std::string> AskStreamName(const StreamNameQuestion& question) override;
    std::optional<std::string> ChooseFile(const FileQuestion& question) override;
    // A file that must exist, or one that may be new in a folder that exists.
    enum class FileDialogKind { Existing, NewOrExisting };
    // The suite's file dialog with the question's recent-folder list,
    // starting in the program's or the built-in library's folder.
    std::optional<LibraryChoice> RunFileDialog(const FileQuestion& question, const std::string& proposedName,
                                               FileDialogKind kind);
    bool EditLibraryStreams(CQeOleStorage& library) override;
    void FitToPageIfOutside() override;
    std::optional<symbols::BoxSymbolDescription> RunSymbolWizard(const std::vector<std::string>& names) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildMenus();
    void BuildEditCommands();
    void BuildLibraryCommands();
    // Cut, Copy and Paste are the view's; the menu items and keys run them.
    void BuildClipboardCommands();
    // Forgets the part's symbol once its drawing no longer holds it.
    void DropVanishedSourceSymbol();
    void BuildToolPalette();
    void BuildSubdrawingBar();
    void UpdateTitle();
    void ChooseTool(SymbolTool tool);
    // The right button's menu: the zoom commands, Fit to page and the
    // commands that put the symbol on the drawing.
    void ShowContextMenu(QPoint at);
    void OnNewSymbol();
    void OnOpenSymbol();
    void OnPrint();
    // The page size dialog: the page on the grid while snapping, the units
    // of the dialog kept.
    void OnPageSize();
    // The stored window, palette and settings, when a profile was saved.
    void ApplyStoredPreferences();
    void OnSavePreferences();
    void OnRestorePreferences();
    // The subdrawing's quit question; false when the editor stays.
    bool ConfirmSubdrawingQuit();

    schematic::EditorPreferences m_prefs;
    SymbolEditorSettings& m_settings;
    std::unique_ptr<CSymbolDoc> m_doc;
    CSymbolEditView* m_view = nullptr;
    std::map<SymbolMenu, QMenu*> m_menus;
    std::map<int, QAction*> m_commands;
    std::map<QAction*, std::function<bool()>> m_enabledWhen;
    std::unique_ptr<SymbolFrameCommandHost> m_commandHost;
    std::unique_ptr<SymbolEditCommands> m_editCommands;
    QToolBar* m_palette = nullptr;
    QActionGroup* m_toolGroup = nullptr;
    QToolBar* m_subdrawingBar = nullptr;
    SubdrawingSymbolSink* m_subdrawingSink = nullptr;
    bool m_subdrawingHadSymbol = false;
    bool m_closing = false;
    bool m_fitToSheet = false;
    std::optional<Rect32>* m_rememberedPlace = nullptr;
};

} // namespace symedit
