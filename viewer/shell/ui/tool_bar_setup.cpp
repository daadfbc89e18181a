/*
 * Creates the main tool bar, loads its commands and layout, and runs its Customize dialog. The
 * categories returned by SetUpToolBarCommands are what RunCustomizeDialog takes.
 */
#include "viewer/shell/ui/tool_bar_setup.h"

#include "common/dialogs/ui/customize_dialog.h"
#include "viewer/shell/tool_bar_model.h"
#include "viewer/shell/ui/tool_glyphs.h"

namespace viewershell {

korvalen::CCustomToolBar* NewMainToolBar(const std::string& profile, QWidget* parent)
{
    auto* bar = new korvalen::CCustomToolBar(profile, kMainToolBarId, parent);
    // The requested size is ignored, so strip pictures are always asked for at 16 x 15.
    bar->SetGlyphSource([bar](int strip, int image, QSize) { return StripGlyph(*bar, strip, image); });
    bar->model().SetCommandTexts(DefaultButtonText);
    return bar;
}

std::vector<CustomizeCategory> SetUpToolBarCommands(korvalen::CCustomToolBar& bar, const ScriptMenus& menus,
                                                    const std::string& installRoot)
{
    FileButtonList files = menus.CollectFileButtons(installRoot);
    // File images go in before LoadState, so they are present when the layout is read.
    bar.SetFileBitmaps(files.paths, files.prompts, files.ids, installRoot);
    bar.LoadState(DefaultMainBarRecords());
    return CustomizeCategories(files);
}

void RunCustomizeDialog(korvalen::CCustomToolBar& bar, const std::vector<CustomizeCategory>& categories,
                        QWidget* parent)
{
    // Without a parent the dialog belongs to the bar itself.
    korvalen::CCustomizeToolBarDlg dialog(bar, categories, parent ? parent : &bar);
    dialog.exec();
}

} // namespace viewershell
