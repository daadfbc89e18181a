/*
 * Removes the work files of a project drawing, on command or when the drawing closes, following a
 * policy stored in the editor's profile. Run decides whether to delete at once, do nothing, or
 * load the stored settings and open the window, which reports its buttons through Press. Both the
 * silent path and the Delete Now button end in DeleteFiles. The flags run parallel to the table of
 * Files, so an index means the same file in both.
 */
#include "schematic/document/auto_delete.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"

#include <filesystem>

namespace schematic {

const std::array<CAutoDeleteDlg::FileKind, CAutoDeleteDlg::kFiles>& CAutoDeleteDlg::Files()
{
    static const std::array<FileKind, kFiles> files = {{
        {1622, "Project Simulation Output File (*.OUT)", ".OUT", 0, "DeleteOut"},
        {1623, "Project Preliminary Netlist File (*.CIR)", ".CIR", 0, "DeleteCir"},
        {1624, "Project Resolved Netlist File (*.CKT)", ".CKT", 1, "DeleteCkt"},
        {1673, "Project Parameter Evaluation File (*.PAR)", ".PAR", 1, "DeletePar"},
        {1627, "Project Parameter Netlist File (*.PRM)", ".PRM", 1, "DeletePrm"},
        {1625, "Project Error file (*.ERR)", ".ERR", 1, "DeleteErr"},
        {1628, "Project Temporary Netlist File (*.TMP)", ".TMP", 1, "DeleteTmp"},
        {1629, "Korvalen Error File (KORVALEN.ERR)", nullptr, 1, "DeleteIntErr"},
    }};
    return files;
}

CAutoDeleteDlg::CAutoDeleteDlg(CDravApp& a, std::string p, bool command)
    : app(a), path(std::move(p)), fromCommand(command)
{
    for (int i = 0; i < kFiles; ++i)
        flags[static_cast<std::size_t>(i)] = Files()[static_cast<std::size_t>(i)].initial;
}

int CAutoDeleteDlg::Run()
{
    if (!fromCommand) {
        // On closing, the stored policy alone decides: 2 deletes and answers OK without a window,
        // 1 goes on to the dialog, and any other value, or none stored, answers Cancel.
        const int stored = platform::getProfileInt(kEditorProfile, kPreferences, "AutoDelete", 0);
        if (stored == 2) {
            if (!path.empty())
                DeleteFiles();
            return 1;
        }
        if (stored != 1)
            return 2;
    }
    Initialize();
    // Programs with windows install the runner that shows the window
    // (schematic_ui's QtAutoDeleteRunner).
    AutoDeleteRunner* window = app.AutoDeleteWindow();
    return window ? window->RunModal(*this) : 2;
}

void CAutoDeleteDlg::Initialize()
{
    mode = platform::getProfileInt(kEditorProfile, kPreferences, "AutoDelete", mode);
    if (fromCommand || mode > 0)
        for (int i = 0; i < kFiles; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // The current flag is the fallback, so a file without a stored value keeps the initial
            // setting from the table.
            flags[k] = platform::getProfileInt(kEditorProfile, kPreferences, Files()[k].profileValue, flags[k]);
        }
}

bool CAutoDeleteDlg::Press(Button button)
{
    switch (button) {
    case SaveSelections:
        platform::writeProfileInt(kEditorProfile, kPreferences, "AutoDelete", mode);
        for (int i = 0; i < kFiles; ++i) {
            const auto k = static_cast<std::size_t>(i);
            platform::writeProfileInt(kEditorProfile, kPreferences, Files()[k].profileValue, flags[k]);
        }
        // Saving closes the dialog only when it came from the command; while a drawing is closing
        // it stays open, so Delete Now can still be pressed.
        return fromCommand;
    case DeleteNow:
        if (!path.empty())
            DeleteFiles();
        return true;
    case Cancel: return true;
    }
    return false;
}

void CAutoDeleteDlg::DeleteFiles()
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return;
    const std::string base = path.substr(0, dot);
    // With policy 2 Run comes here without Initialize, so the stored flags have to be read now;
    // otherwise the table's initial ones would decide.
    if (!fromCommand)
        for (int i = 0; i < kFiles; ++i) {
            const auto k = static_cast<std::size_t>(i);
            flags[k] = platform::getProfileInt(kEditorProfile, kPreferences, Files()[k].profileValue, flags[k]);
        }
    std::array<std::string, kFiles> files;
    std::array<bool, kFiles> present{};
    for (int i = 0; i < kFiles; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // A path ending in amp.abc gives amp.OUT, amp.CIR and so on in the same folder; the row
        // without an extension names a file in the application's base folder instead.
        files[k] = platform::nativePathFor(Files()[k].extension ? base + Files()[k].extension
                                                                : app.Paths().Base() + "KORVALEN.ERR");
        std::error_code ec;
        present[k] = std::filesystem::is_regular_file(files[k], ec);
    }
    for (int i = 0; i < kFiles; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // A missing file is passed over, since remove returns false for it as well and would raise
        // the message.
        if (!present[k] || flags[k] != 1)
            continue;
        std::error_code ec;
        if (!std::filesystem::remove(files[k], ec)) {
            platform::messages().show("Unable to delete all files.", "Auto Delete Error", platform::mb::IconError);
            // The first failure ends the loop, so there is one message at most and the later rows
            // are left untouched.
            return;
        }
    }
}

void RunAutoDeleteOnClose(CDravApp& app, const std::string& path)
{
    CAutoDeleteDlg dialog(app, path, false);
    dialog.Run();
}

} // namespace schematic
