// The text editor's side of the suite's mailbox (common/ipc_billboard.h):
// it announces the editor, tells the launcher whether netlists are left
// unsaved, takes files and commands from the launcher, takes over the
// command line of a second start, and asks the launcher to simulate or to
// bring another program forward.
//
// The program opens the mailbox (IpcBillboard::open, the per-user block)
// and hands it here; EditorMailboxLink then touches only the editor's own
// bytes: presence 8, command 9, document state 10, file 12, generation 22,
// save done 58, the hand-over text at 88, bit 0 of the handshake byte 54
// and the request byte 60 (written by the launcher commands, served when
// it asks for the editor). Every request found in a pass is served in that
// pass, each cleared just before it is served; a pass that starts inside a
// dialog of an earlier one serves no request.
//
// Usage, on the user-interface thread:
//
//     IpcBillboard mailbox;
//     if (!mailbox.open().ok()) { host.ShowError(kMailboxUnavailable); return 1; }
//     EditorMailboxLink link(mailbox, host, companions);
//     if (link.OpenEditorBillboard(handOverText, otherEditorServing) != ClaimResult::Claimed)
//         return 0;        // another editor has the command line
//     ... on every idle pass and every 10 ms: link.OnIdle();
//     ... at exit: link.ReleaseEditorBillboard();
#pragma once

#include "texteditor/link/companion_files.h"
#include "texteditor/link/editor_host.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class IpcBillboard;

namespace texteditor {

inline constexpr std::string_view kMailboxUnavailable = "Can't open shared memory!";

enum class ClaimResult {
    Claimed,            // this editor holds the mailbox
    HandedOver,         // another editor runs and has this start's command line
    CommandLineTooLong, // another editor runs; the command line did not fit
    Unavailable,        // the mailbox is not open
};

// The launcher commands of the Actions menu.
enum class LauncherCommand : int {
    RaiseLauncher = 32780,
    Simulate = 32781,
    RaiseSchematic = 32782,
    RaiseViewer = 32783,
};

class EditorMailboxLink {
public:
    // The mailbox and the companions outlive the link. The link makes the
    // companions follow the mailbox's circuit.
    EditorMailboxLink(IpcBillboard& billboard, EditorFrameHost& host, CompanionFiles& companions);
    // Releases the claim when the program has not (an early return).
    ~EditorMailboxLink();
    EditorMailboxLink(const EditorMailboxLink&) = delete;
    EditorMailboxLink& operator=(const EditorMailboxLink&) = delete;

    // Claims the editor's presence, or, when another editor runs, hands it
    // commandLine (see HandOverCommandLine) and leaves the claim to it.
    // otherEditorServing, when given, says whether another editor runs (the
    // program asks whether "Lexmo5.Document" is served on the bus): the
    // presence byte may have been left by an editor that is gone, or
    // cleared while the running one is withdrawn. Without it the presence
    // byte decides.
    ClaimResult OpenEditorBillboard(std::string_view commandLine, const std::function<bool()>& otherEditorServing);
    // Withdraws the editor at exit: bytes 10, 54 and 8 cleared when this
    // editor holds the claim.
    void ReleaseEditorBillboard();

    // One service pass (idle, and the main frame's 10 ms timer).
    void OnIdle();
    // The main frame was activated: the next pass checks the documents'
    // files for changes.
    void NoteActivated() noexcept { activated_ = true; }

    // The launcher commands are available while the launcher runs.
    bool LauncherCommandsEnabled() const;
    // Runs a launcher command (nothing while they are not available).
    void RunLauncherCommand(LauncherCommand command);
    // Simulate: asks to save the modified documents, then asks the
    // launcher to simulate unless the user cancelled.
    void OnSimulate();
    // The save walk before a run; see byte 10.
    void SaveForSimulation();

    // Opens the file argument of a command line (this start's or a handed
    // over one): an absolute path, or a bare name in the search folders.
    // When the launcher addressed the editor for a circuit (command 'i'),
    // the circuit's documents are closed first and the file opened becomes
    // the circuit's netlist. False when nothing was found.
    bool OpenFromCommandLine(std::string_view commandLine);

    bool Claimed() const noexcept { return claimed_; }

private:
    void Claim();
    void FollowModifiedState();
    void ServeHandOver();
    void FollowPresence();
    void ServeRequests();
    void ServeEditorCommand(std::uint8_t command);

    IpcBillboard& billboard_;
    EditorFrameHost& host_;
    CompanionFiles& companions_;
    bool claimed_ = false;
    bool launcherPresentAtClaim_ = false;
    bool activated_ = false;
    bool serving_ = false;
};

} // namespace texteditor
