// The drawing's parts-bin requests, served by the main window's parts bin.
#include "schematic/shell/ui/editor_shell_qt.h"

#include "schematic/dialogs/ui/parts_bin_bar_window.h"
#include "schematic/shell/ui/drav_app.h"
#include "schematic/shell/ui/main_frame.h"

namespace drav5 {

void CQtEditorShell::EditPartsBin(const std::string (&texts)[4], const std::int32_t (&values)[4])
{
    CMainFrame* frame = m_editor.MainFrame();
    // Without a main frame or a parts bin the request is dropped silently.
    if (!frame || !frame->PartsBin())
        return;
    frame->PartsBin()->OpenEditor(texts[0], texts[1], texts[2], texts[3], {values[0], values[1], values[2], values[3]});
}

void CQtEditorShell::KillPartsBinEdit()
{
    if (CMainFrame* frame = m_editor.MainFrame(); frame && frame->PartsBin())
        frame->PartsBin()->CloseEditor();
}

std::vector<schematic::EditorShell::PartsBinGroup> CQtEditorShell::PartsBinGroups() const
{
    std::vector<PartsBinGroup> groups;
    CMainFrame* frame = m_editor.MainFrame();
    // An absent bin gives an empty list, the same answer as a bin without tabs.
    if (!frame || !frame->PartsBin())
        return groups;
    for (const schematic::PreferredPartsTab& tab : frame->PartsBin()->Tabs()) {
        // Groups follow the order of the tabs, and a tab whose lines all fail to parse still
        // yields a group, with no entries.
        PartsBinGroup group{tab.name, {}};
        for (const std::string& line : tab.lines) {
            std::string name, description, path;
            // Lines that do not parse are skipped; of the parsed fields only the name is kept.
            if (schematic::ParsePartsBinLine(line, name, description, path))
                group.entries.push_back(name);
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace drav5
