// What the drawing document asks of the editor's shell (application, main
// frame, document template): the autosave timer, the file-name dialog, the
// recent-file list, the open drawings, reloading and opening drawings, and
// the three-button message boxes. The editor program installs its own
// shell; the default one runs without windows (tools, examples and tests):
// it keeps the timer as a flag, the recent files and the open drawings in
// lists, and answers every dialog with Cancel.
#pragma once

#include "platform/records.h"
#include "schematic/model/item_chars.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace symbols {
class CDravSymbol;
} // namespace symbols

namespace schematic {

class CDravApp;
class CDravDrawing;
class CDravDrwgItem;
class CDravPage;

// The answer of the file-name dialog of Save As.
struct FileNameChoice {
    std::string path;
    // The position of the chosen file type, 1 for the first (the current
    // version); 0 keeps the version in effect.
    int fileType = 1;
};

class EditorShell {
public:
    // The shell of one program context: the drawings it opens are made in app.
    explicit EditorShell(CDravApp& app);
    virtual ~EditorShell();
    EditorShell(const EditorShell&) = delete;
    EditorShell& operator=(const EditorShell&) = delete;

    // Timer 10 of the main frame (autosave).
    virtual bool AutosaveTimerRunning() const { return m_timer; }
    virtual void StartAutosaveTimer(int milliseconds)
    {
        (void)milliseconds;
        m_timer = true;
    }
    virtual void KillAutosaveTimer() { m_timer = false; }

    // The file-name dialog of Save As, Save Copy As and Save without a path;
    // false when cancelled.
    virtual bool PromptFileName(const CDravDrawing& drawing, bool saveCopy, FileNameChoice& choice)
    {
        (void)drawing;
        (void)saveCopy;
        (void)choice;
        return false;
    }

    // The recent-file list, newest first.
    virtual void AddToRecentFileList(const std::string& path);
    // Removes the first entry that contains text after its first character.
    virtual void RemoveRecentFileContaining(const std::string& text);
    const std::vector<std::string>& RecentFiles() const { return m_recent; }

    // The drawings open in the editor, in the template's order.
    virtual void RegisterDrawing(CDravDrawing* drawing);
    virtual void UnregisterDrawing(CDravDrawing* drawing);
    const std::vector<CDravDrawing*>& OpenDrawings() const { return m_drawings; }
    // The open drawing with that path (compared ignoring case), or null.
    virtual CDravDrawing* FindDrawing(const std::string& path) const;

    // Opens a drawing (an open one is answered as it is); null when none
    // results. The default shell keeps the drawings it opens until
    // CloseOpenedDrawings.
    virtual CDravDrawing* OpenDrawingWithRecovery(const std::string& path, bool hierarchical);
    void CloseOpenedDrawings();
    // Reads the drawing again from a file (after a save in an older version,
    // or from its backup copy); false when that fails.
    virtual bool ReloadDrawing(CDravDrawing& drawing, const std::string& path);

    // The main frame: its title, the view-state file of a drawing, its
    // deferred close, the flag that all documents are being closed.
    virtual void UpdateFrameTitle(const CDravDrawing& drawing) { (void)drawing; }
    // Writes the drawing's ".view" file; false when it could not be written
    // and the user chose not to go on (the save or close then stops).
    virtual bool SaveDrawingViewState(const CDravDrawing& drawing)
    {
        (void)drawing;
        return true;
    }
    virtual void SetDeferredClose() { m_deferredClose = true; }
    bool DeferredClose() const { return m_deferredClose; }
    virtual bool ClosingAllDocuments() const { return false; }
    virtual bool MainWindowClosing() const { return false; }
    virtual bool ReloadingDrawing() const { return false; }
    virtual void SetOpening(bool opening) { m_opening = opening; }
    bool Opening() const { return m_opening; }
    // The main frame's current drawing (null when none).
    virtual void SetCurrentDrawing(CDravDrawing* drawing) { m_current = drawing; }
    CDravDrawing* CurrentDrawing() const { return m_current; }

    // Whether the drawing may write its backup under that name; a file name
    // longer than 35 characters turns autosave off, with a message, while
    // the autosave timer runs (AutoSaveNameAllowed).
    virtual bool CheckAutoSaveNameLength(const std::string& path);

    // The parent link of an opened subdrawing: its parent drawing and the
    // part id of the instance it was opened from.
    struct ParentLink {
        CDravDrawing* parent = nullptr;
        std::int32_t partId = -1;
    };
    virtual void SetParentLink(CDravDrawing* child, ParentLink link);
    ParentLink GetParentLink(const CDravDrawing* child) const;

    // What the drawing's automation members hand to the editor's windows
    // (the default shell records the requests it cannot serve).
    virtual void ActivateEditor() { ++m_activations; }
    virtual void ActivateDrawing(CDravDrawing& drawing)
    {
        (void)drawing;
        ++m_activations;
    }
    virtual void FlashMainWindow() {}
    virtual std::int32_t ForwardMessage(const std::int32_t (&message)[7])
    {
        (void)message;
        return 0;
    }
    virtual bool OnIdle(std::int32_t count)
    {
        (void)count;
        return false;
    }
    virtual void SelectSimulationSetup(const std::string& name) { m_selectedSetup = name; }
    virtual void RebuildSetupsMenu() {}
    virtual void JoinProjectIfOpen() {}
    virtual void RefreshOperatingPointLabels(CDravDrawing& drawing) { (void)drawing; }
    virtual void EditPartsBin(const std::string (&texts)[4], const std::int32_t (&values)[4])
    {
        (void)texts;
        (void)values;
    }
    virtual void KillPartsBinEdit() {}
    virtual void ExportEdifSchematic(CDravDrawing& drawing) { (void)drawing; }
    virtual void ExportWireWrapTable(CDravDrawing& drawing) { (void)drawing; }
    virtual void ExportBrowserAndEC(CDravDrawing& drawing) { (void)drawing; }
    // Opens the symbol editor on a library symbol for a drawing.
    virtual void OpenSymbolEditor(const std::string& library, const std::string& symbol, CDravDrawing& drawing)
    {
        (void)library;
        (void)symbol;
        (void)drawing;
    }
    // Make Subdrawing's symbol in the symbol editor, which hands it to the
    // drawing (FinishSubdrawing) when the user finishes: a new document in
    // which the wizard builds a box from the visible port names (as many
    // pins required), or the subdrawing's current symbol with the pin count
    // it must have. False when the editor did not open (the default shell
    // has none).
    virtual bool OpenSubdrawingWizard(CDravDrawing& drawing, const std::vector<std::string>& portNames)
    {
        (void)drawing;
        (void)portNames;
        return false;
    }
    virtual bool OpenSubdrawingSymbol(CDravDrawing& drawing, symbols::CDravSymbol& symbol, std::int32_t pinCount)
    {
        (void)drawing;
        (void)symbol;
        (void)pinCount;
        return false;
    }
    // The parts-bin groups that the preferred-parts menu lists after the
    // preferred parts: a title and the display names of its entries.
    struct PartsBinGroup {
        std::string title;
        std::vector<std::string> entries;
    };
    virtual std::vector<PartsBinGroup> PartsBinGroups() const { return {}; }
    // The make-subdrawing dialog: its answer and what it collected.
    struct MakeSubdrawingAnswer {
        enum Result { Ok = 1, Cancel = 2, Delete = 3 };
        enum SymbolChoice { Wizard, Default, Library, EditCurrent, NoChange };
        int result = Cancel;
        std::string name;
        std::vector<std::string> visible;
        std::vector<std::string> hidden;
        SymbolChoice symbol = Default;
    };
    virtual MakeSubdrawingAnswer RunMakeSubdrawingDialog(CDravDrawing& drawing)
    {
        (void)drawing;
        return {};
    }
    // The "Re-Assign RefDes Numbers" window of a drawing: opened, or closed
    // when it is open; whether it is open; a click's item handed to it
    // (false when no window is open); renumbering by location.
    virtual void ToggleRefDesWindow(CDravDrawing& drawing) { (void)drawing; }
    virtual bool RefDesWindowOpen(const CDravDrawing& drawing) const
    {
        (void)drawing;
        return false;
    }
    virtual bool AssignRefDesOnClick(CDravDrawing& drawing, CDravDrwgItem& item, CDravPage& page)
    {
        (void)drawing;
        (void)item;
        (void)page;
        return false;
    }
    virtual void RenumberRefDesByLocation(CDravDrawing& drawing) { (void)drawing; }
    // The symbol-library file dialog and its stream chooser: the library
    // path and the symbol's stream name; false when cancelled.
    virtual bool ChooseSymbolFromLibrary(std::string& library, std::string& symbol)
    {
        (void)library;
        (void)symbol;
        return false;
    }
    // Asks a drawing's window to close (it closes later, outside the call).
    virtual void CloseDrawingWindow(CDravDrawing& drawing) { m_closeRequests.push_back(&drawing); }
    const std::vector<CDravDrawing*>& CloseRequests() const { return m_closeRequests; }
    // The "close its open subdrawings too?" question: asked once per close.
    bool closeQuestionAsked = false;
    bool closeQuestionAnswer = false;
    int Activations() const { return m_activations; }
    const std::string& SelectedSetup() const { return m_selectedSetup; }

    // ---- the views' measuring units ----
    // The preference "Units" changed: the windows' rulers follow it.
    virtual void UnitsPreferenceChanged() {}

    // ---- artwork dialogs ----
    // The dialogs of the drawing's artwork commands; here each answers
    // Cancel (false), the editor opens its windows.
    // "Arrow Heads": type 0..3, style 1 or 2.
    virtual bool ChooseArrowHeads(int& type, int& style)
    {
        (void)type;
        (void)style;
        return false;
    }
    // The line-width dialog: pen width (0.01 mm), pen style and units button.
    struct LineWidthChoice {
        std::int32_t width = 0;
        std::int32_t style = 0;
        std::int32_t units = 1096;
    };
    virtual bool ChooseLineWidth(LineWidthChoice& choice)
    {
        (void)choice;
        return false;
    }
    // "Fill Type": 0 fill colour, 1 transparent, 2 line colour.
    virtual bool ChooseFillType(int& fill)
    {
        (void)fill;
        return false;
    }
    // "Art Characteristics" or "Label Characteristics" (labelWord: the
    // record word of the label's colour, -1 when there is none) over the
    // parent's record; `working` holds the item's record in and the
    // dialog's out.
    virtual bool EditItemColors(const std::string& caption, int labelWord, const ItemChars& parent, ItemChars& working,
                                bool hasOwn)
    {
        (void)caption;
        (void)labelWord;
        (void)parent;
        (void)working;
        (void)hasOwn;
        return false;
    }
    // "Temporary Connection Dot Resize".
    virtual bool ChooseDotSize(double current, double& chosen)
    {
        (void)current;
        (void)chosen;
        return false;
    }
    // "Minimum Printing Line Width" (0.01 mm).
    virtual bool ChooseMinPrintLineWidth(std::int32_t current, std::int32_t& chosen)
    {
        (void)current;
        (void)chosen;
        return false;
    }
    // The "Drawing Properties" dialog of a drawing, run to its end.
    virtual void ShowDrawingProperties(CDravDrawing& drawing) { m_propertiesShown.push_back(&drawing); }
    const std::vector<CDravDrawing*>& PropertiesShown() const { return m_propertiesShown; }
    // Help on a topic of the editor's help (context id).
    virtual void ShowHelpTopic(std::int32_t contextId) { m_helpTopics.push_back(contextId); }
    const std::vector<std::int32_t>& HelpTopicsShown() const { return m_helpTopics; }

    // ---- the part database builder ----
    // True while the builder the editor started runs: placing parts by key
    // waits for it.
    virtual bool PartDatabaseBuildRunning() { return false; }

protected:
    CDravApp& m_app;
    int m_activations = 0;
    std::vector<CDravDrawing*> m_closeRequests;
    std::string m_selectedSetup;
    bool m_timer = false;
    bool m_deferredClose = false;
    bool m_opening = false;
    CDravDrawing* m_current = nullptr;
    std::vector<std::string> m_recent;
    std::vector<std::int32_t> m_helpTopics;
    std::vector<CDravDrawing*> m_propertiesShown;
    std::vector<CDravDrawing*> m_drawings;
    std::vector<std::pair<const CDravDrawing*, ParentLink>> m_parents;
    std::vector<std::unique_ptr<CDravDrawing>> m_opened;
};

// The three-button message box of the shell: button captions (empty for a
// box with fewer buttons), icon and caption; answers 1001, 1002 or 1003 for
// the first, second or third button. Through the message service the
// buttons are Yes, No and Cancel (three), OK and Cancel (two) or OK (one).
int CustomMessageBox(const std::string& text, const std::string& first, const std::string& second,
                     const std::string& third, std::uint32_t icon, const std::string& caption);

} // namespace schematic
