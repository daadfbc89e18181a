#include "schematic/shell/ui/editor_shell_qt.h"

#include "common/korvalen_file_dialog.h"
#include "common/recent_folders.h"
#include "platform/automation.h"
#include "platform/registry.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/shell/main_frame_rules.h"
#include "schematic/shell/ui/drav_app.h"
#include "schematic/shell/ui/main_frame.h"

#include <QApplication>

#include <algorithm>

namespace drav5 {

namespace {
constexpr const char* kDrawingFilter = "Drawing Files (*.DWG)|*.DWG|All Files (*.*)|*.*||";
constexpr const char* kDrawingFolders = "DwgPaths";
} // namespace

CQtEditorShell::CQtEditorShell(schematic::CDravApp& context, CDrav5App& app) : EditorShell(context), m_editor(app) {}

CQtEditorShell::~CQtEditorShell() { CloseAllDrawings(); }

bool CQtEditorShell::AutosaveTimerRunning() const
{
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
    common::CKorvalenFileDlg dialog(false, "DWG", drawing.GetTitle(), kDrawingFilter, m_editor.MainFrame(),
                                    schematic::kEditorProfile);
    dialog.SetTitle(saveCopy ? "Save Copy As" : "Save As");
    dialog.SetRecentFolderSection(kDrawingFolders, m_editor.ProgramFolder(), false, 25);
    if (dialog.DoModal() != common::CKorvalenFileDlg::IDOK)
        return false;
    choice.path = dialog.GetPathName();
    choice.fileType = 1;
    return true;
}

void CQtEditorShell::AddToRecentFileList(const std::string& path)
{
    EditorShell::AddToRecentFileList(path);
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
        stored.push_back(platform::getProfileString(schematic::kEditorProfile, kRecentSection,
                                                    "File" + std::to_string(i), ""));
    while (!stored.empty() && stored.back().empty())
        stored.pop_back();
    m_recent = CleanRecentDrawings(std::move(stored));
    WriteRecentFiles();
}

void CQtEditorShell::WriteRecentFiles() const
{
    for (int i = 1; i <= kRecentCount; ++i) {
        const std::string entry = "File" + std::to_string(i);
        const std::size_t at = static_cast<std::size_t>(i - 1);
        if (at < m_recent.size())
            platform::writeProfileString(schematic::kEditorProfile, kRecentSection, entry, m_recent[at]);
        else
            platform::deleteProfileEntry(schematic::kEditorProfile, kRecentSection, entry);
    }
    if (m_editor.MainFrame())
        m_editor.MainFrame()->RebuildRecentMenu();
}

schematic::CDravDrawing* CQtEditorShell::OpenDrawingWithRecovery(const std::string& path, bool hierarchical)
{
    if (schematic::CDravDrawing* open = FindDrawing(path)) {
        ActivateDrawing(*open);
        return open;
    }
    const std::size_t before = m_opened.size();
    schematic::CDravDrawing* drawing = EditorShell::OpenDrawingWithRecovery(path, hierarchical);
    if (!drawing || m_opened.size() == before)
        return drawing;
    common::RecentFolderList folders(schematic::kEditorProfile, kDrawingFolders);
    if (folders.SetRecentFolderSection(m_editor.ProgramFolder(), false, 25))
        folders.RememberFolder(path);
    if (m_editor.MainFrame())
        m_editor.MainFrame()->OpenChild(*drawing);
    return drawing;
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
void CQtEditorShell::CloseDrawing(schematic::CDravDrawing& drawing)
{
    bool wasProject = false;
    try {
        wasProject = drawing.Browser().IsAttached() &&
                     NamesProjectOf(drawing.Browser().GetProjectName(), drawing.GetPathName());
    } catch (const platform::DispatchError&) {
    }
    if (m_editor.MainFrame())
        m_editor.MainFrame()->CloseChildrenOf(drawing);
    drawing.OnCloseDocument();
    const auto it = std::find_if(m_opened.begin(), m_opened.end(), [&](const auto& d) { return d.get() == &drawing; });
    if (it != m_opened.end())
        m_opened.erase(it);
    if (wasProject && !m_drawings.empty() && m_editor.MainFrame())
        m_editor.MainFrame()->Keeper().RequestReconnect();
}

void CQtEditorShell::CloseAllDrawings()
{
    while (!m_opened.empty())
        CloseDrawing(*m_opened.back());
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

bool CQtEditorShell::MainWindowClosing() const { return m_editor.MainFrame() && m_editor.MainFrame()->Closing(); }

void CQtEditorShell::SetCurrentDrawing(schematic::CDravDrawing* drawing)
{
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

} // namespace drav5
