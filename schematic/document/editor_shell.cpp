/*
 * Tracks the open drawings, their parent links and the recent files, and turns message-box answers
 * into button numbers. Two lists hold drawings: m_drawings has plain pointers to the registered
 * ones, while m_opened owns those the shell made itself. Opening searches the first list by path
 * and makes a drawing only when none matches. A drawing must be unregistered before it is
 * destroyed, because FindDrawing calls through the stored pointers.
 */
#include "schematic/document/editor_shell.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/document/autosave_settings.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"

#include <algorithm>

namespace schematic {

EditorShell::EditorShell(CDravApp& app) : m_app(app) {}

EditorShell::~EditorShell()
{
    // Done here, while the other lists still exist for a drawing that unregisters as it goes.
    CloseOpenedDrawings();
}

CDravDrawing* EditorShell::OpenDrawingWithRecovery(const std::string& path, bool hierarchical)
{
    (void)hierarchical;
    if (CDravDrawing* open = FindDrawing(path))
        return open;
    std::unique_ptr<CDravDrawing> drawing;
    try {
        drawing = std::make_unique<CDravDrawing>(m_app);
    } catch (const std::exception&) {
        return nullptr;
    }
    // The shell takes ownership only after a successful open; a drawing that fails is destroyed on
    // return.
    if (!drawing->OnOpenDocument(path))
        return nullptr;
    m_opened.push_back(std::move(drawing));
    return m_opened.back().get();
}

void EditorShell::CloseOpenedDrawings()
{
    // Removed one at a time so that the drawing opened last goes first.
    while (!m_opened.empty())
        m_opened.pop_back();
}

void EditorShell::AddToRecentFileList(const std::string& path)
{
    std::erase(m_recent, path);
    // Cutting to 15 leaves room for the new entry, so the list never grows past 16.
    if (m_recent.size() >= 16)
        m_recent.resize(15);
    // The newest first: added at the end and turned to the front.
    m_recent.push_back(path);
    // In reverse order this moves the last entry to the front: a, b, c, new becomes new, a, b, c.
    std::rotate(m_recent.rbegin(), m_recent.rbegin() + 1, m_recent.rend());
}

void EditorShell::RemoveRecentFileContaining(const std::string& text)
{
    for (auto it = m_recent.begin(); it != m_recent.end(); ++it) {
        const std::size_t at = it->find(text);
        if (at != std::string::npos && at > 0) {
            m_recent.erase(it);
            return;
        }
    }
}

void EditorShell::RegisterDrawing(CDravDrawing* drawing)
{
    if (std::find(m_drawings.begin(), m_drawings.end(), drawing) == m_drawings.end())
        m_drawings.push_back(drawing);
}

void EditorShell::UnregisterDrawing(CDravDrawing* drawing)
{
    std::erase(m_drawings, drawing);
    // Links go whether the drawing is the child or the parent, so no link keeps a dangling
    // pointer.
    std::erase_if(m_parents, [&](const auto& p) { return p.first == drawing || p.second.parent == drawing; });
    if (m_current == drawing)
        m_current = nullptr;
}

CDravDrawing* EditorShell::FindDrawing(const std::string& path) const
{
    if (path.empty())
        return nullptr;
    const std::string want = platform::nativePathFor(path);
    for (CDravDrawing* d : m_drawings) {
        const std::string own = d->GetPathName();
        if (!own.empty() && platform::equalNamesNoCase(platform::nativePathFor(own), want))
            return d;
    }
    return nullptr;
}

bool EditorShell::ReloadDrawing(CDravDrawing& drawing, const std::string& path)
{
    return drawing.OpenStorageFile(path) != 2;
}

bool EditorShell::CheckAutoSaveNameLength(const std::string& path)
{
    return AutoSaveNameAllowed(m_app, path);
}

void EditorShell::SetParentLink(CDravDrawing* child, ParentLink link)
{
    for (auto& p : m_parents)
        if (p.first == child) {
            p.second = link;
            return;
        }
    m_parents.emplace_back(child, link);
}

EditorShell::ParentLink EditorShell::GetParentLink(const CDravDrawing* child) const
{
    for (const auto& p : m_parents)
        if (p.first == child)
            return p.second;
    return {};
}

int CustomMessageBox(const std::string& text, const std::string& first, const std::string& second,
                     const std::string& third, std::uint32_t icon, const std::string& caption)
{
    // The first button always exists; its caption only names it.
    (void)first;
    const int buttons = !third.empty() ? 3 : !second.empty() ? 2 : 1;
    std::uint32_t style = icon;
    style |= buttons == 3 ? platform::mb::YesNoCancel : buttons == 2 ? platform::mb::OkCancel : platform::mb::Ok;
    const int answer = platform::messages().show(text, caption, style);
    switch (answer) {
    case platform::id::Yes:
    case platform::id::Ok: return 1001;
    case platform::id::No: return 1002;
    // Cancel is the third button of three but the second of two, hence 1003 or 1002.
    case platform::id::Cancel: return buttons == 3 ? 1003 : 1002;
    default: return 0;
    }
}

} // namespace schematic
