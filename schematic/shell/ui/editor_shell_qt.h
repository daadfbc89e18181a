// The editor's shell as the drawings see it: the autosave timer, the file
// dialog, the recent drawings, opening and closing drawings and their
// windows, the frame's title and deferred close, all answered by the
// editor's application object and main frame.
#pragma once

#include "schematic/dialogs/ui/refdes_window.h"
#include "schematic/document/editor_shell.h"

#include <QPointer>

#include <functional>

#include <map>

class QDialog;

namespace drav5 {

class CDrav5App;

class CQtEditorShell : public schematic::EditorShell {
public:
    CQtEditorShell(schematic::CDravApp& context, CDrav5App& app);
    ~CQtEditorShell() override;

    bool AutosaveTimerRunning() const override;
    void StartAutosaveTimer(int milliseconds) override;
    void KillAutosaveTimer() override;
    bool PromptFileName(const schematic::CDravDrawing& drawing, bool saveCopy,
                        schematic::FileNameChoice& choice) override;
    void AddToRecentFileList(const std::string& path) override;
    void RemoveRecentFileContaining(const std::string& text) override;
    schematic::CDravDrawing* OpenDrawingWithRecovery(const std::string& path, bool hierarchical) override;
    void UpdateFrameTitle(const schematic::CDravDrawing& drawing) override;
    void SetDeferredClose() override;
    bool MainWindowClosing() const override;
    void SetCurrentDrawing(schematic::CDravDrawing* drawing) override;
    void ActivateEditor() override;
    void ActivateDrawing(schematic::CDravDrawing& drawing) override;
    void FlashMainWindow() override;
    void CloseDrawingWindow(schematic::CDravDrawing& drawing) override;
    bool CheckAutoSaveNameLength(const std::string& path) override;
    bool SaveDrawingViewState(const schematic::CDravDrawing& drawing) override;
    void UnitsPreferenceChanged() override;
    // The editor's help file at the topic's anchor.
    void ShowHelpTopic(std::int32_t contextId) override;
    // "Drawing Properties" over the main window, run modal (or by the hook).
    void ShowDrawingProperties(schematic::CDravDrawing& drawing) override;
    std::function<void(QDialog& dialog)> runDrawingProperties;
    bool PartDatabaseBuildRunning() override;
    void OpenSymbolEditor(const std::string& library, const std::string& symbol,
                          schematic::CDravDrawing& drawing) override;
    // Make Subdrawing's wizard box and its current symbol, through the
    // editor's symbol commands.
    bool OpenSubdrawingWizard(schematic::CDravDrawing& drawing, const std::vector<std::string>& portNames) override;
    bool OpenSubdrawingSymbol(schematic::CDravDrawing& drawing, symbols::CDravSymbol& symbol,
                              std::int32_t pinCount) override;
    // The drawing's wire-wrap table and exchange file, with their save dialogs.
    void ExportWireWrapTable(schematic::CDravDrawing& drawing) override;
    void ExportBrowserAndEC(schematic::CDravDrawing& drawing) override;
    // The EDIF schematic: asks for the file (".EDS" beside the drawing by
    // default), writes it and reports a failure.
    void ExportEdifSchematic(schematic::CDravDrawing& drawing) override;

    // artwork dialogs (editor_shell_qt_artwork.cpp)
    bool ChooseArrowHeads(int& type, int& style) override;
    bool ChooseFillType(int& fill) override;
    bool ChooseLineWidth(LineWidthChoice& choice) override;
    bool EditItemColors(const std::string& caption, int labelWord, const schematic::ItemChars& parent,
                        schematic::ItemChars& working, bool hasOwn) override;
    bool ChooseDotSize(double current, double& chosen) override;
    bool ChooseMinPrintLineWidth(std::int32_t current, std::int32_t& chosen) override;
    // end of artwork dialogs

    // subdrawing and reference-designator windows
    MakeSubdrawingAnswer RunMakeSubdrawingDialog(schematic::CDravDrawing& drawing) override;
    void ToggleRefDesWindow(schematic::CDravDrawing& drawing) override;
    bool RefDesWindowOpen(const schematic::CDravDrawing& drawing) const override;
    bool AssignRefDesOnClick(schematic::CDravDrawing& drawing, schematic::CDravDrwgItem& item,
                             schematic::CDravPage& page) override;
    void RenumberRefDesByLocation(schematic::CDravDrawing& drawing) override;
    void UnregisterDrawing(schematic::CDravDrawing* drawing) override;

    // parts bin dialogs
    void EditPartsBin(const std::string (&texts)[4], const std::int32_t (&values)[4]) override;
    void KillPartsBinEdit() override;
    std::vector<PartsBinGroup> PartsBinGroups() const override;

    // A new drawing owned by the shell, or null when its objects cannot be
    // made (the drawing reported why).
    schematic::CDravDrawing* AdoptNewDrawing(const std::string& title);
    // Closes a drawing's windows and the drawing itself, without asking to
    // save. False when the drawing stays open: its ".view" file could not be
    // written and the user chose not to go on.
    bool CloseDrawing(schematic::CDravDrawing& drawing);
    // Every drawing (the program ends); false when one of them stayed open.
    bool CloseAllDrawings();
    // The stored recent-drawing list, read at start.
    void LoadRecentFiles();

private:
    void WriteRecentFiles() const;
    // Opens the file as a new drawing with its window; null when that fails.
    schematic::CDravDrawing* OpenNewDrawing(const std::string& path);
    void CloseEmptyUntitledDrawings();

    CDrav5App& m_editor;
    // The open renumbering window of each drawing (a child of the main
    // frame, released when it closes).
    std::map<const schematic::CDravDrawing*, QPointer<schematic::CRefDesWnd>> m_refDesWindows;
};

} // namespace drav5
