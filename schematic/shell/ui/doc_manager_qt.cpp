/*
 * Runs the file dialog in three steps: PlanFileDialog turns the request into settings, the dialog
 * takes them and runs, and FinishFilePrompt judges the chosen name against the request and the
 * open drawings.
 */
#include "schematic/shell/ui/doc_manager_qt.h"

#include "common/korvalen_file_dialog.h"
#include "schematic/document/drawing.h"

namespace schematic {

bool RunDrawingFileDialog(QWidget* parent, const FilePromptRequest& request, const std::string& title,
                          const std::vector<std::string>& openDrawingPaths, FilePromptResult& result)
{
    const FileDialogPlan plan = PlanFileDialog(request);
    common::CKorvalenFileDlg dialog(plan.open, plan.defaultExtension, plan.fileName, plan.filter, parent,
                                    kEditorProfile);
    dialog.name_length_limit = plan.nameLengthLimit;
    dialog.path_length_limit = plan.pathLengthLimit;
    dialog.folder_to_select = plan.folderToSelect;
    dialog.SetRecentFolderSection(plan.recentSection, plan.initialFolder, plan.selectInitial, plan.maximumFolders);
    dialog.SetTitle(title);
    if (dialog.DoModal() != common::CKorvalenFileDlg::IDOK)
        return false;
    // Cancel leaves result untouched, but a refused name has already overwritten it, so callers
    // must go by the return value.
    result = FinishFilePrompt(request, dialog.GetPathName(), dialog.GetFilterIndex(), openDrawingPaths);
    return result.accepted;
}

} // namespace schematic
