// The editor's windows for the drawing's artwork commands: arrow heads,
// fill type, the colours of a shape or label, and the connection-dot size.
#include "common/dialogs/ui/color_dialogs_ui.h"
#include "schematic/dialogs/ui/arrow_heads_window.h"
#include "schematic/dialogs/ui/characteristics_windows.h"
#include "schematic/dialogs/ui/digits_dialog.h"
#include "schematic/dialogs/ui/dot_size_window.h"
#include "schematic/dialogs/ui/line_width_dialog.h"
#include "schematic/shell/ui/editor_shell_qt.h"

#include <QApplication>

namespace drav5 {

namespace {
// The active window is used instead of the main frame, so a dialog opens over whichever window the
// user is working in. It is null when none of the program's windows is active, and the dialog then
// has no parent.
QWidget* DialogParent()
{
    return QApplication::activeWindow();
}
} // namespace

// The arguments are both the starting values and the answer. They are overwritten only when
// DoModal returns 1, so a cancelled dialog leaves the caller's pair unchanged.
bool CQtEditorShell::ChooseArrowHeads(int& type, int& style)
{
    schematic::CArrowHeadsDlg dialog(type, style, DialogParent());
    if (dialog.DoModal() != 1)
        return false;
    type = dialog.Type();
    style = dialog.Style();
    return true;
}

bool CQtEditorShell::ChooseFillType(int& fill)
{
    korvalen::CFillTypeDlg dialog(DialogParent(), fill);
    if (dialog.DoModal() != 1)
        return false;
    fill = dialog.fill_type;
    return true;
}

bool CQtEditorShell::EditItemColors(const std::string& caption, int labelWord, const schematic::ItemChars& parent,
                                    schematic::ItemChars& working, bool hasOwn)
{
    // Unlike the other choosers, this one hands the caller's working set straight to the dialog
    // routine and keeps no copy to restore here.
    return schematic::RunItemCharsDialog(DialogParent(), caption, parent, working, hasOwn,
                                         schematic::LabelWordOf(labelWord)) == 1;
}

bool CQtEditorShell::ChooseLineWidth(LineWidthChoice& choice)
{
    const auto answer = schematic::RunLineWidthDialog(DialogParent(), choice.width, choice.units);
    // An empty answer means cancelled, and both width and units then keep their old values.
    if (!answer)
        return false;
    choice.width = answer->width;
    choice.units = answer->unitsButton;
    return true;
}

bool CQtEditorShell::ChooseMinPrintLineWidth(std::int32_t current, std::int32_t& chosen)
{
    // current only seeds the dialog; chosen is written on IDOK alone.
    schematic::CMinPrintWidthDlg dialog(current, DialogParent());
    if (dialog.DoModal() != schematic::CMinPrintWidthDlg::IDOK)
        return false;
    chosen = dialog.Width();
    return true;
}

bool CQtEditorShell::ChooseDotSize(double current, double& chosen)
{
    schematic::CDotSizeDlg dialog(current, DialogParent());
    // On any result but 1, chosen is left unwritten, so callers must test the return value.
    if (dialog.DoModal() != 1)
        return false;
    chosen = dialog.Factor();
    return true;
}

} // namespace drav5
