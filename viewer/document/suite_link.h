// The viewer's side of the suite's mailbox: finding the launcher, opening
// the block and claiming the viewer's bytes, giving them back, the launcher
// commands of the graph documents and the checked reading of the project
// texts (circuit name and project folder) that the launcher leaves there.
//
// One SuiteLink belongs to the viewer program; the documents reach it
// through their shell. The mailbox is written by other programs at any
// moment, so every byte is read when it is used and every text is checked
// before a path is built from it.
#pragma once

#include "common/ipc_billboard.h"

#include <optional>
#include <string>
#include <string_view>

namespace graphdoc {

class ViewerShell;

// The launcher's automation object, registered while it runs.
inline constexpr const char* kLauncherActiveProgId = "Marriks.Application.1";

// Whether the launcher runs (its automation object is registered).
class LauncherPresence {
public:
    virtual ~LauncherPresence() = default;
    virtual bool IsLauncherRunning() = 0;
};

// Asks the session bus for the launcher's object.
class BusLauncherPresence : public LauncherPresence {
public:
    bool IsLauncherRunning() override;
};

// Results of SuiteLink::OpenBillboard.
enum class BillboardOpen {
    Failed = -1,
    Created = 0,        // this call made the block: all zero but the claimed bytes
    AlreadyClaimed = 1, // another viewer holds the viewer's bytes: nothing claimed
    Claimed = 2,        // an existing block, claimed
};

// The launcher commands of the graph documents.
inline constexpr int kCmdLauncherWindow = 32799;
inline constexpr int kCmdSimulate = 32800;
inline constexpr int kCmdSchematic = 32801;
inline constexpr int kCmdEditInput = 32803;
inline constexpr int kCmdEditOutput = 32804;
inline constexpr int kCmdEditResume = 32805;
inline constexpr int kCmdEditTmp = 32806;

class SuiteLink {
public:
    // Texts of the failures, shown through the shell.
    static constexpr const char* kCreateFailed = "Faild to create the ipc billboard";
    static constexpr const char* kOpenFailed = "The interprocess communication billboard could not be opened";
    static constexpr const char* kFailureCaption = "Dravmont";
    // Simulate while the engine is still in a run.
    static constexpr const char* kRunInProgress =
        "A simulation is running.\r\nChoose Simulate again when it has ended.";
    static constexpr const char* kSimulateCaption = "Simulate";
    // Input when the project's netlist is not on disk.
    static constexpr const char* kNetlistCaption = "Input";

    SuiteLink(LauncherPresence& presence, ViewerShell& shell,
              std::string block_name = std::string(IpcBillboard::kName));
    // Gives the viewer's bytes back.
    ~SuiteLink();
    SuiteLink(const SuiteLink&) = delete;
    SuiteLink& operator=(const SuiteLink&) = delete;

    bool IsLauncherRunning() { return presence_.IsLauncherRunning(); }

    // Maps the named block (or keeps the mapping already made) and claims the
    // viewer's bytes unless another viewer holds them.
    BillboardOpen OpenBillboard(const std::string& name);
    // OpenBillboard of the program's block when the launcher runs; a failure
    // is reported once until an open succeeds again. False when the launcher
    // does not run or the open failed.
    bool OpenBillboardIfLauncher();
    // The same for a caller that already knows the launcher runs.
    bool OpenLauncherBillboard();
    // Gives the viewer's bytes back and unmaps the block.
    void ReleaseBillboard();

    bool IsOpen() const noexcept { return billboard_.isOpen(); }
    // The mapped block (reads give 0 and writes do nothing while unmapped).
    IpcBillboard& Billboard() noexcept { return billboard_; }
    const IpcBillboard& Billboard() const noexcept { return billboard_; }

    // The circuit name: empty when unmapped, unterminated in its field, or
    // not a plain file name (a separator, a control byte, "." or "..").
    std::string CircuitName() const;
    // The project folder: empty when unmapped, unterminated, not ending in
    // a backslash, holding a control byte or a ".." component.
    std::string ProjectFolder() const;
    // folder + circuit name + extension (stored form): a file directly in the
    // project folder, or none while either text is empty or refused.
    std::optional<std::string> ProjectFilePath(std::string_view extension) const;
    // The native path of the regular file ProjectFilePath names, each
    // component's case taken from the disk ("rc.CIR" for "rc.cir"); none
    // when the mailbox names no project or no such file exists.
    std::optional<std::string> ExistingProjectFile(std::string_view extension) const;

    // The launcher commands: whether the id is one, whether it is enabled, and
    // running it (false when it is not enabled).
    static bool IsLauncherCommand(int id);
    bool LauncherCommandEnabled(int id) const;
    bool RunLauncherCommand(int id);

private:
    void ReportFailure(const char* text);
    // Simulate: asks the launcher for a run. An engine left loaded after its
    // run is told to quit so that the launcher can start the new one; while
    // a run is in progress nothing is asked and the user is told why.
    bool RequestRun();
    // Input: false, and the user told so, when the mailbox names a project
    // whose netlist is not on disk in any case of its name. Without a project
    // the editor takes its own last netlist.
    bool ProjectNetlistFound();

    LauncherPresence& presence_;
    ViewerShell& shell_;
    std::string block_name_;
    IpcBillboard billboard_;
    // Set once a failure was shown; cleared by the next open that works, so
    // that a poll that retries every tick does not repeat the message.
    bool failure_reported_ = false;
};

// The checks behind CircuitName and ProjectFolder, on a text read up to its
// terminator: the text, or empty when it is refused.
std::string CheckedCircuitName(std::string_view text);
std::string CheckedProjectFolder(std::string_view text);

} // namespace graphdoc
