// The "Auto-Delete Files" dialog's data: the policy for the work files that
// a simulation leaves beside a project drawing, kept in the editor's
// profile, and the deletion itself. The dialog window runs through the
// program context's runner; without one the dialog answers Cancel (tools
// and tests install their own).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace schematic {

class CDravApp;

class CAutoDeleteDlg {
public:
    enum Button { SaveSelections = 1634, DeleteNow = 1591, Cancel = 2 };
    static constexpr int kFiles = 8;
    struct FileKind {
        int control;
        const char* text;
        const char* extension; // appended to the path base; null: KORVALEN.ERR
        int initial;
        const char* profileValue;
    };
    static const std::array<FileKind, kFiles>& Files();

    // app: its window runner and the folder of KORVALEN.ERR (the base of
    // relative paths).
    CAutoDeleteDlg(CDravApp& app, std::string path, bool fromCommand);

    // Shows the dialog or acts on the stored policy; 1 OK, 2 Cancel.
    int Run();
    void DeleteFiles();

    // The dialog's side: filled by initialisation, read back from the
    // controls; Press acts on a button and answers whether the dialog closes.
    void Initialize();
    bool Press(Button button);

    CDravApp& app;
    std::string path;
    bool fromCommand;
    int mode = 0; // 0 nothing, 1 show the dialog, 2 delete without it
    std::array<int, kFiles> flags{};
};

// Runs the dialog window: the user changes mode and flags and presses
// buttons through Press until it closes; answers 1 or 2.
class AutoDeleteRunner {
public:
    virtual ~AutoDeleteRunner() = default;
    virtual int RunModal(CAutoDeleteDlg& dialog) = 0;
};

// The deletion when a project drawing closes.
void RunAutoDeleteOnClose(CDravApp& app, const std::string& path);

} // namespace schematic
