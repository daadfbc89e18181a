/*
 * Answers the drawings' requests through the Qt application: most methods run the base shell's
 * step or a schematic routine, then bring the main frame, the child windows or the stored settings
 * into line. m_opened owns the open drawings, so a drawing pointer handed out here lasts until
 * CloseDrawing erases its entry. An opened file goes through OpenNewDrawing, which stores the
 * drawing and makes its window, and then takes its saved view state, which needs that window.
 * Closing goes the other way: the drawing's own close step, its windows, then the object. The main
 * frame can be null, so calls into it are guarded.
 */
#include "schematic/shell/ui/editor_shell_qt.h"

#include "common/recent_folders.h"
#include "platform/automation.h"
#include "platform/message_service.h"
#include "platform/registry.h"
#include "schematic/dialogs/edif_export.h"
#include "schematic/dialogs/refdes_numbering.h"
#include "schematic/dialogs/ui/drawing_properties_window.h"
#include "schematic/dialogs/ui/edif_export_dialog.h"
#include "schematic/dialogs/ui/exchange_part_map_file_dialog.h"
#include "schematic/dialogs/ui/subdrawing_dialogs.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/exports/edif_schematic.h"
#include "schematic/exports/exchange_export.h"
#include "schematic/exports/wire_wrap.h"
#include "schematic/shell/autosave_recovery.h"
#include "schematic/shell/editor_app.h"
#include "schematic/shell/main_frame_rules.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/drav_app.h"
#include "schematic/shell/ui/main_frame.h"
#include "schematic/shell/view_state.h"
#include "schematic/view/view_geometry.h"

#include <QApplication>

#include <algorithm>

namespace drav5 {

namespace {

constexpr const char* kDrawingFolders = "DwgPaths";

// The ".view" file's reading applied to a drawing's windows.
class DrawingWindowsTarget : public schematic::ViewStateTarget {
public:
    // The frames are borrowed and their order counts, because the first one receives the restored
    // window placement.
    explicit DrawingWindowsTarget(std::vector<schematic::CChildFrame*> frames) : m_frames(std::move(frames)) {}

    void MakePageCurrent(std::int32_t page) override
    {
        // Every window of the drawing turns to the page, whichever of them later takes the
        // placement.
        for (schematic::CChildFrame* frame : m_frames)
            frame->ShowPage(page);
    }
    void RestorePageWindow(const schematic::ViewStateRecord& record,
                           const platform::WindowPlacement& placement) override
    {
        // One window takes the record and placement; with two windows open, the second keeps its
        // own place. A drawing without windows ignores the record.
        if (!m_frames.empty())
            m_frames.front()->RestoreViewState(record, placement);
    }

private:
    std::vector<schematic::CChildFrame*> m_frames;
};

} // namespace

CQtEditorShell::CQtEditorShell(schematic::CDravApp& context, CDrav5App& app) : EditorShell(context), m_editor(app) {}

CQtEditorShell::~CQtEditorShell()
{
    // Closing here, not in the base destructor, matters because virtual calls made while the
    // drawings close still reach this class's overrides, and m_refDesWindows still exists.
    CloseAllDrawings();
}

bool CQtEditorShell::AutosaveTimerRunning() const
{
    // The frame's timer is the authority once there is a frame; before that the m_timer flag
    // stands in for it.
    return m_editor.MainFrame() ? m_editor.MainFrame()->AutosaveTimerRunning() : m_timer;
}

void CQtEditorShell::StartAutosaveTimer(int milliseconds)
{
    m_timer = true;
    if (m_editor.MainFrame())
        m_editor.MainFrame()->StartAutosaveTimer(milliseconds);
}

void CQtEditorShell::KillAutosaveTimer()
{
    m_timer = false;
    if (m_editor.MainFrame())
        m_editor.MainFrame()->KillAutosaveTimer();
}

bool CQtEditorShell::PromptFileName(const schematic::CDravDrawing& drawing, bool saveCopy,
                                    schematic::FileNameChoice& choice)
{
    // The choice is filled in after the dialog is accepted, so on cancel the caller's values stay
    // as they were.
    schematic::FilePromptRequest request;
    request.open = false;
    // A drawing without a path offers its title as the file name.
    request.fileName = drawing.GetPathName().empty() ? drawing.GetTitle() : drawing.GetPathName();
    schematic::FilePromptResult result;
    if (!m_editor.RunFileDialog(request, saveCopy ? "Save Copy As" : "Save As", result))
        return false;
    choice.path = result.path;
    choice.fileType = result.fileType;
    return true;
}

void CQtEditorShell::AddToRecentFileList(const std::string& path)
{
    EditorShell::AddToRecentFileList(path);
    // Entries past kRecentCount are cut from the end, so the list in memory agrees with the
    // numbered entries that WriteRecentFiles can store.
    if (m_recent.size() > static_cast<std::size_t>(kRecentCount))
        m_recent.resize(kRecentCount);
    WriteRecentFiles();
}

void CQtEditorShell::RemoveRecentFileContaining(const std::string& text)
{
    EditorShell::RemoveRecentFileContaining(text);
    WriteRecentFiles();
}

void CQtEditorShell::LoadRecentFiles()
{
    std::vector<std::string> stored;
    for (int i = 1; i <= kRecentCount; ++i)
        stored.push_back(
            platform::getProfileString(schematic::kEditorProfile, kRecentSection, "File" + std::to_string(i), ""));
    // The loop above yields exactly kRecentCount strings, with an empty one for each absent entry.
    // Just the trailing empties go here: "a", "", "b", "" becomes "a", "", "b", and the gap is
    // left to CleanRecentDrawings.
    while (!stored.empty() && stored.back().empty())
        stored.pop_back();
    m_recent = CleanRecentDrawings(std::move(stored));
    // Writing back at once makes the profile and the menu match the cleaned list.
    WriteRecentFiles();
}

void CQtEditorShell::WriteRecentFiles() const
{
    for (int i = 1; i <= kRecentCount; ++i) {
        const std::string entry = "File" + std::to_string(i);
        const std::size_t at = static_cast<std::size_t>(i - 1);
        // Entries beyond the list's end are deleted, or a shortened list would bring its old files
        // back at the next start. With two recent drawings, File1 and File2 are written and the
        // entries from File3 up to kRecentCount are removed.
        if (at < m_recent.size())
            platform::writeProfileString(schematic::kEditorProfile, kRecentSection, entry, m_recent[at]);
        else
            platform::deleteProfileEntry(schematic::kEditorProfile, kRecentSection, entry);
    }
    if (m_editor.MainFrame())
        m_editor.MainFrame()->RebuildRecentMenu();
}

// A drawing opened by the user (not for a hierarchy) replaces the untitled
// drawings nobody drew on; the drawing is settled against its backup
// first, and its windows then take the ".view" file's pages and places.
schematic::CDravDrawing* CQtEditorShell::OpenDrawingWithRecovery(const std::string& path, bool hierarchical)
{
    // A file that is already open is brought forward as it is: no second copy is made, and its
    // windows keep their present pages and places.
    if (schematic::CDravDrawing* open = FindDrawing(path)) {
        ActivateDrawing(*open);
        return open;
    }
    // This runs before the open is tried, so the empty drawings are gone even when the file then
    // fails to open.
    if (!hierarchical)
        CloseEmptyUntitledDrawings();
    // The qualified name selects the free function in schematic, not this method. The callback
    // lets it open the file it settles on through OpenNewDrawing, which also makes the window.
    schematic::CDravDrawing* drawing = schematic::OpenDrawingWithRecovery(
        m_app, path, [this](const std::string& file) { return OpenNewDrawing(file); });
    // Without a frame there are no windows to restore, but the drawing is still returned as
    // opened.
    if (!drawing || !m_editor.MainFrame())
        return drawing;
    DrawingWindowsTarget target(m_editor.MainFrame()->ChildFramesOf(*drawing));
    schematic::LoadDrawingViewState(drawing->GetPathName(), drawing->GetPageCount(), target);
    return drawing;
}

schematic::CDravDrawing* CQtEditorShell::OpenNewDrawing(const std::string& path)
{
    std::unique_ptr<schematic::CDravDrawing> drawing;
    try {
        drawing = std::make_unique<schematic::CDravDrawing>(m_app);
    } catch (const std::exception&) {
        return nullptr;
    }
    // On failure the unique_ptr destroys the half-opened drawing, which has neither entered
    // m_opened nor received a window.
    if (!drawing->OnOpenDocument(path))
        return nullptr;
    m_opened.push_back(std::move(drawing));
    // The pointer is to the drawing itself, not to its slot in m_opened, so it stays good when the
    // container grows.
    schematic::CDravDrawing* opened = m_opened.back().get();
    common::RecentFolderList folders(schematic::kEditorProfile, kDrawingFolders);
    if (folders.SetRecentFolderSection(m_editor.ProgramFolder(), false, 25))
        folders.RememberFolder(path);
    if (m_editor.MainFrame())
        m_editor.MainFrame()->OpenChild(*opened);
    return opened;
}

void CQtEditorShell::CloseEmptyUntitledDrawings()
{
    // The candidates are gathered first because CloseDrawing erases from m_opened, which would
    // upset a loop running over it.
    std::vector<schematic::CDravDrawing*> empty;
    for (const auto& drawing : m_opened)
        if (drawing->GetPathName().empty() && !drawing->IsModified() && drawing->IsDrawingEmpty())
            empty.push_back(drawing.get());
    for (schematic::CDravDrawing* drawing : empty)
        CloseDrawing(*drawing);
}

bool CQtEditorShell::CheckAutoSaveNameLength(const std::string& path)
{
    return schematic::AutoSaveNameAllowed(m_app, path);
}

// The records of the drawing's windows, the active one's page on top.
bool CQtEditorShell::SaveDrawingViewState(const schematic::CDravDrawing& drawing)
{
    // With no frame or no path there is nothing to record, and that counts as success, as does a
    // drawing without windows below.
    if (!m_editor.MainFrame() || drawing.GetPathName().empty())
        return true;
    const std::vector<schematic::CChildFrame*> frames = m_editor.MainFrame()->ChildFramesOf(drawing);
    if (frames.empty())
        return true;
    std::vector<std::int32_t> pages;
    for (const schematic::CChildFrame* frame : frames)
        pages.push_back(frame->PageNumber());
    const schematic::CChildFrame* active = m_editor.MainFrame()->ActiveChildFrame();
    // The active window counts only when it shows this drawing; otherwise the first window's page
    // goes on top. With windows on pages 3 and 1 and the second active, top is 1; with another
    // drawing's window active, top is 3.
    const std::int32_t top = active && &active->Drawing() == &drawing ? active->PageNumber() : pages.front();
    const auto records =
        schematic::RecordsInWritingOrder(pages, [&](std::int32_t page) -> std::optional<schematic::ViewStateRecord> {
            // When two windows show the same page, the first one supplies its record.
            for (const schematic::CChildFrame* frame : frames)
                if (frame->PageNumber() == page)
                    return frame->ViewState();
            return std::nullopt;
        });
    return schematic::SaveDrawingViewState(drawing.GetPathName(), records, top);
}

bool CQtEditorShell::PartDatabaseBuildRunning()
{
    // There is no separate build flag here: a build is taken to be running exactly while the part
    // commands are disabled.
    return !m_editor.PartCommandsEnabled();
}

void CQtEditorShell::UnitsPreferenceChanged()
{
    if (m_editor.MainFrame())
        m_editor.MainFrame()->ApplyRulerUnits();
}

void CQtEditorShell::ShowHelpTopic(std::int32_t contextId)
{
    EditorShell::ShowHelpTopic(contextId);
    m_editor.ShowHelpTopic(contextId);
}

void CQtEditorShell::ShowDrawingProperties(schematic::CDravDrawing& drawing)
{
    schematic::CDrawingPropertiesDlg dialog(drawing, m_editor.MainFrame());
    // A set hook replaces the modal run altogether. The dialog is a local object, so the hook must
    // finish with it before returning.
    if (runDrawingProperties)
        runDrawingProperties(dialog);
    else
        dialog.DoModal();
}

void CQtEditorShell::OpenSymbolEditor(const std::string& library, const std::string& symbol,
                                      schematic::CDravDrawing& drawing)
{
    m_editor.SymbolCommands().LoadSymbolIntoEditor(library, symbol, &drawing.Browser(), &drawing);
}

bool CQtEditorShell::OpenSubdrawingWizard(schematic::CDravDrawing& drawing, const std::vector<std::string>& portNames)
{
    return m_editor.SymbolCommands().NewBoxSymbol(drawing, portNames);
}

bool CQtEditorShell::OpenSubdrawingSymbol(schematic::CDravDrawing& drawing, symbols::CDravSymbol& symbol,
                                          std::int32_t pinCount)
{
    // The symbol command answers with a number, and any nonzero value counts as opened.
    return m_editor.SymbolCommands().OpenSymbolInEditor(&symbol, &drawing, pinCount) != 0;
}

void CQtEditorShell::ExportEdifSchematic(schematic::CDravDrawing& drawing)
{
    const std::string& source = drawing.GetPathName().empty() ? drawing.GetTitle() : drawing.GetPathName();
    const std::optional<schematic::EdifExportAnswer> answer =
        schematic::RunEdifExportDialog(schematic::DefaultEdifPath(source), kProductVersion, m_editor.MainFrame());
    // A cancelled dialog ends the export without a file or a message.
    if (!answer)
        return;
    const schematic::ExportResult result = schematic::ExportEdifSchematic(drawing, answer->header, answer->path);
    if (!result.ok)
        platform::messages().show(result.error, schematic::kEdifSaveCaption,
                                  platform::mb::Ok | platform::mb::IconError);
}

CQtEditorShell::MakeSubdrawingAnswer CQtEditorShell::RunMakeSubdrawingDialog(schematic::CDravDrawing& drawing)
{
    return schematic::RunMakeSubdrawingDialog(drawing, m_editor.MainFrame());
}

// The renumbering window toggles; when it closes ("Done") it is released and
// the drawing's views are refreshed.
void CQtEditorShell::ToggleRefDesWindow(schematic::CDravDrawing& drawing)
{
    // An entry for this drawing means the call is the closing half of the toggle.
    if (const auto open = m_refDesWindows.find(&drawing); open != m_refDesWindows.end()) {
        // The QPointer turns null if Qt has already destroyed the window, for example together
        // with its parent frame, so a dead window is not deleted again.
        if (open->second)
            open->second->deleteLater();
        m_refDesWindows.erase(open);
        return;
    }
    auto* window = new schematic::CRefDesWnd(drawing, m_editor.MainFrame());
    // Qt::Tool makes it a floating window of its own instead of a widget embedded in the main
    // frame.
    window->setWindowFlag(Qt::Tool);
    // The callback holds a reference to the drawing. UnregisterDrawing erases the map entry, after
    // which the lookup below fails and the callback returns before using that reference.
    window->onDone = [this, &drawing] {
        const auto open = m_refDesWindows.find(&drawing);
        if (open == m_refDesWindows.end())
            return;
        // This runs inside the window's own callback, so deletion waits for the event loop; an
        // immediate delete would destroy the function object while it is executing.
        if (open->second)
            open->second->deleteLater();
        m_refDesWindows.erase(open);
        drawing.UpdatePageViews(0);
    };
    window->show();
    m_refDesWindows[&drawing] = window;
}

bool CQtEditorShell::RefDesWindowOpen(const schematic::CDravDrawing& drawing) const
{
    const auto open = m_refDesWindows.find(&drawing);
    // Both an entry and a live window are needed, since the entry can outlast a window that Qt
    // destroyed.
    return open != m_refDesWindows.end() && open->second;
}

bool CQtEditorShell::AssignRefDesOnClick(schematic::CDravDrawing& drawing, schematic::CDravDrwgItem& item,
                                         schematic::CDravPage& page)
{
    const auto open = m_refDesWindows.find(&drawing);
    // False tells the caller that no renumbering window took the click.
    if (open == m_refDesWindows.end() || !open->second)
        return false;
    open->second->AssignNext(item, page);
    return true;
}

void CQtEditorShell::RenumberRefDesByLocation(schematic::CDravDrawing& drawing)
{
    schematic::BrowserRefDesParts parts(drawing);
    schematic::RenumberDrawingByLocation(drawing, parts, schematic::kPageOrigin);
}

void CQtEditorShell::UnregisterDrawing(schematic::CDravDrawing* drawing)
{
    // The window and its callback both refer to the drawing, so they are let go before the base
    // forgets it.
    if (const auto open = m_refDesWindows.find(drawing); open != m_refDesWindows.end()) {
        if (open->second)
            open->second->deleteLater();
        m_refDesWindows.erase(open);
    }
    EditorShell::UnregisterDrawing(drawing);
}

schematic::CDravDrawing* CQtEditorShell::AdoptNewDrawing(const std::string& title)
{
    std::unique_ptr<schematic::CDravDrawing> drawing;
    try {
        drawing = std::make_unique<schematic::CDravDrawing>(m_app);
    } catch (const std::exception&) {
        return nullptr;
    }
    drawing->OnNewDocument();
    drawing->SetTitle(title);
    m_opened.push_back(std::move(drawing));
    schematic::CDravDrawing* made = m_opened.back().get();
    if (m_editor.MainFrame())
        m_editor.MainFrame()->OpenChild(*made);
    return made;
}

// The project drawing's going leaves the launcher without a project: the
// housekeeping tick then reconnects through the active drawing.
bool CQtEditorShell::CloseDrawing(schematic::CDravDrawing& drawing)
{
    // Found out before the close, because the browser and path can no longer be asked once the
    // drawing is destroyed.
    bool wasProject = false;
    // If the browser cannot be reached, the drawing is treated as not being the project's, and
    // closing goes on.
    try {
        wasProject =
            drawing.Browser().IsAttached() && NamesProjectOf(drawing.Browser().GetProjectName(), drawing.GetPathName());
    } catch (const platform::DispatchError&) {
    }
    // The drawing closes first: it writes its ".view" file from its windows.
    if (!drawing.OnCloseDocument()) {
        // It stays, and so do its windows: a close it scheduled is dropped.
        if (m_editor.MainFrame())
            m_editor.MainFrame()->CancelPendingClose(drawing);
        return false;
    }
    // The windows refer to the drawing, so they must go before the erase below destroys it.
    if (m_editor.MainFrame())
        m_editor.MainFrame()->CloseChildrenOf(drawing);
    // Matched by address. After the erase the drawing reference is dead, which is why the code
    // that follows relies on wasProject alone.
    const auto it = std::find_if(m_opened.begin(), m_opened.end(), [&](const auto& d) { return d.get() == &drawing; });
    if (it != m_opened.end())
        m_opened.erase(it);
    // A reconnect is requested only while m_drawings still holds a drawing to reconnect through.
    if (wasProject && !m_drawings.empty() && m_editor.MainFrame())
        m_editor.MainFrame()->Keeper().RequestReconnect();
    return true;
}

bool CQtEditorShell::CloseAllDrawings()
{
    // A copy of the pointers is walked, since each successful close removes an entry from
    // m_opened.
    std::vector<schematic::CDravDrawing*> open;
    for (const auto& drawing : m_opened)
        open.push_back(drawing.get());
    bool all = true;
    // The last opened closes first. The call stands left of the && so that it runs even after a
    // refusal: if the last of three drawings stays open, the other two are still closed and the
    // result is false.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        all = CloseDrawing(**it) && all;
    return all;
}

void CQtEditorShell::UpdateFrameTitle(const schematic::CDravDrawing& drawing)
{
    (void)drawing;
    if (m_editor.MainFrame())
        m_editor.MainFrame()->RefreshTitle();
}

void CQtEditorShell::SetDeferredClose()
{
    EditorShell::SetDeferredClose();
    if (m_editor.MainFrame())
        m_editor.MainFrame()->Keeper().RequestClose();
}

bool CQtEditorShell::MainWindowClosing() const
{
    return m_editor.MainFrame() && m_editor.MainFrame()->Closing();
}

void CQtEditorShell::SetCurrentDrawing(schematic::CDravDrawing* drawing)
{
    // The base records the new current drawing first, so the title is refreshed after the change.
    EditorShell::SetCurrentDrawing(drawing);
    if (m_editor.MainFrame())
        m_editor.MainFrame()->RefreshTitle();
}

void CQtEditorShell::ActivateEditor()
{
    EditorShell::ActivateEditor();
    m_editor.BringMainWindowToFront();
}

void CQtEditorShell::ActivateDrawing(schematic::CDravDrawing& drawing)
{
    EditorShell::ActivateDrawing(drawing);
    m_editor.BringMainWindowToFront();
    if (m_editor.MainFrame())
        m_editor.MainFrame()->ActivateChildOf(drawing);
}

void CQtEditorShell::FlashMainWindow()
{
    // The 500 is in milliseconds; Qt does nothing here if the window is already active.
    if (m_editor.MainFrame())
        QApplication::alert(m_editor.MainFrame(), 500);
}

// The window closes after the drawing's call has returned.
void CQtEditorShell::CloseDrawingWindow(schematic::CDravDrawing& drawing)
{
    EditorShell::CloseDrawingWindow(drawing);
    if (m_editor.MainFrame())
        m_editor.MainFrame()->CloseChildrenLater(drawing);
}

void CQtEditorShell::ExportWireWrapTable(schematic::CDravDrawing& drawing)
{
    schematic::ExportWireWrapTable(drawing, schematic::ExportFileChooser(m_editor.MainFrame()));
}

void CQtEditorShell::ExportBrowserAndEC(schematic::CDravDrawing& drawing)
{
    schematic::ExportBrowserAndEC(drawing, schematic::ExportFileChooser(m_editor.MainFrame()));
}

} // namespace drav5
