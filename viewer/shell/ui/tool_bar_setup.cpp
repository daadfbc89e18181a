#include "viewer/shell/ui/tool_bar_setup.h"

#include "viewer/shell/ui/customize_dialog.h"

namespace viewershell {

std::vector<CustomizeCategory> SetUpToolBarCommands(CCustomToolBar& bar, const ScriptMenus& menus,
                                                    const std::string& installRoot)
{
    FileButtonList files = menus.CollectFileButtons(installRoot);
    bar.SetFileBitmaps(files.paths, files.prompts, files.ids, installRoot);
    bar.LoadState(DefaultMainBarRecords());
    return CustomizeCategories(files);
}

void RunCustomizeDialog(CCustomToolBar& bar, const std::vector<CustomizeCategory>& categories, QWidget* parent)
{
    CustomizeDialog dialog(bar, categories, parent ? parent : &bar);
    dialog.exec();
}

} // namespace viewershell
