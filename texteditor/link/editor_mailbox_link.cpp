/*
 * Serves the mailbox by polling: each idle pass compares its bytes with the editor's state and
 * turns requests into calls on the host and the companion files. A pass runs in a fixed order:
 * document state, handed-over command line, reload check, presence, then requests. Dialogs opened
 * on the way run event loops that start further passes, and serving_ marks those as nested so that
 * they only follow state. The document state byte also carries the save walk's progress and result
 * between SaveForSimulation and OnSimulate.
 */
#include "texteditor/link/editor_mailbox_link.h"

#include "common/ipc_billboard.h"
#include "platform/paths.h"
#include "platform/scoped_value.h"

#include <unistd.h>

namespace texteditor {

namespace {

using B = IpcBillboard;

bool SimulatorRunning(const IpcBillboard& billboard)
{
    return billboard.engineRunning();
}

std::string SaveQuestion(const IpcBillboard& billboard, const std::string& name)
{
    if (SimulatorRunning(billboard))
        return "Save changes and restart Simtrel?\r\nSimtrelData may be lost!\r\n\r\n" + name;
    return "Save changes before running Simtrel?\r\n\r\n" + name;
}

// The file that a command line's argument names: an absolute path to a
// regular file, or a bare name found in the search folders. A relative path
// with folders names nothing: the running editor does not share the folder
// it was meant from.
std::optional<std::string> CommandLineFile(std::string_view argument, const SearchFolders& folders)
{
    // A zero byte inside the argument would cut the path short in system calls, so another file
    // than the one named could be opened.
    if (argument.empty() || argument.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (IsBareFileName(argument))
        return folders.Find(argument);
    // "amp.cir" went to the search folders above; "sub/amp.cir" gets here and is refused because
    // its native form does not begin with a slash.
    const std::string native = platform::nativePathForEitherForm(argument);
    if (native.empty() || native.front() != '/')
        return std::nullopt;
    // Opened only to prove that it is a regular file; the descriptor is closed at once and the
    // path is what the caller gets.
    platform::RegularFile file = platform::openRegularFile(native);
    if (file.fd < 0)
        return std::nullopt;
    ::close(file.fd);
    return native;
}

} // namespace

EditorMailboxLink::EditorMailboxLink(IpcBillboard& billboard, EditorFrameHost& host, CompanionFiles& companions)
    : billboard_(billboard), host_(host), companions_(companions)
{
    companions_.SetBillboard(&billboard_);
}

EditorMailboxLink::~EditorMailboxLink()
{
    // Does nothing after an explicit release at exit, because that already reset claimed_.
    ReleaseEditorBillboard();
    companions_.SetBillboard(nullptr);
}

ClaimResult EditorMailboxLink::OpenEditorBillboard(std::string_view commandLine,
                                                   const std::function<bool()>& otherEditorServing)
{
    if (!billboard_.isOpen())
        return ClaimResult::Unavailable;
    // The check, when given, decides: the presence byte may be left by an
    // editor that is gone, or cleared while a running editor is withdrawn.
    const bool another = otherEditorServing ? otherEditorServing() : billboard_.byte(B::kEditorPresent) != 0;
    if (another) {
        // The length must stay below the field's size: a field of 256 bytes would take at most 255
        // characters. A text that does not fit is not shortened; nothing is written and the start
        // is reported as failed.
        if (commandLine.size() >= B::kEditorCommandLine.size || commandLine.find('\0') != std::string_view::npos)
            return ClaimResult::CommandLineTooLong;
        billboard_.setText(B::kEditorCommandLine, commandLine);
        return ClaimResult::HandedOver;
    }
    Claim();
    return ClaimResult::Claimed;
}

void EditorMailboxLink::Claim()
{
    billboard_.setByte(B::kEditorPresent, 1);
    billboard_.setByte(B::kEditorGeneration, B::kGeneration);
    // Remembered because the quit command is obeyed only when a launcher was there; FollowPresence
    // raises it later when a launcher appears.
    launcherPresentAtClaim_ = billboard_.byte(B::kLauncherPresent) != 0;
    claimed_ = true;
}

void EditorMailboxLink::ReleaseEditorBillboard()
{
    // A start that handed its command line over never claimed, so its exit leaves the running
    // editor's bytes alone.
    if (!claimed_ || !billboard_.isOpen())
        return;
    billboard_.clear(B::kEditorDocState);
    billboard_.clearBits(B::kHandshake, B::kHandshakeEditor);
    billboard_.clear(B::kEditorPresent);
    claimed_ = false;
}

void EditorMailboxLink::OnIdle()
{
    if (!billboard_.isOpen())
        return;
    // True when this pass runs inside a dialog that an outer pass or a save walk opened.
    const bool nested = serving_;
    FollowModifiedState();
    if (!nested)
        ServeHandOver();
    if (activated_) {
        // Reset before the call, so that a pass inside the reload question does not ask again.
        activated_ = false;
        host_.CheckDocumentsForChanges();
    }
    FollowPresence();
    if (nested)
        return;
    ServeRequests();
    if (!launcherPresentAtClaim_ && billboard_.byte(B::kEditorDocState) != 0)
        billboard_.setByte(B::kEditorDocState, B::kEditorWithoutLauncher);
    // Lowered only at the end of an outermost pass. Nested passes return above, so the bit stays
    // up while a quit or save command still has a question open.
    billboard_.clearBits(B::kHandshake, B::kHandshakeEditor);
}

void EditorMailboxLink::FollowModifiedState()
{
    bool anyModified = false;
    for (const HostedDocument& document : host_.Documents())
        anyModified = anyModified || document.modified;
    // Only the "no document" and "document open" values are exchanged here. The others belong to
    // the save walk, and overwriting them from a nested pass would make the walk stop asking or
    // lose a cancel.
    const std::uint8_t state = billboard_.byte(B::kEditorDocState);
    if (anyModified && state == B::kEditorNoDocument)
        billboard_.setByte(B::kEditorDocState, B::kEditorDocumentOpen);
    else if (!anyModified && state == B::kEditorDocumentOpen)
        billboard_.setByte(B::kEditorDocState, B::kEditorNoDocument);
}

void EditorMailboxLink::ServeHandOver()
{
    const std::string commandLine = billboard_.text(B::kEditorCommandLine);
    if (commandLine.empty())
        return;
    // Cleared first, so that a pass inside the opening's dialogs does not
    // open the same file again.
    billboard_.clear(B::kEditorCommandLine.offset);
    platform::ScopedValue<bool> serving(serving_, true);
    OpenFromCommandLine(commandLine);
    host_.BringEditorToFront();
    host_.ArrangeChildWindows();
    // Claimed afresh because the text can reach an editor whose presence was withdrawn; this also
    // notes anew whether the launcher is there.
    Claim();
}

void EditorMailboxLink::FollowPresence()
{
    const bool launcherPresent = billboard_.byte(B::kLauncherPresent) != 0;
    const bool launcherUsed = billboard_.byte(B::kSchematicPresent) != 0 || billboard_.byte(B::kLauncherServing) != 0;
    // With the launcher byte at 1 and both the schematic and serving bytes at 0 the editor
    // withdraws. Once either becomes nonzero, the next pass finds the presence byte at 0 and
    // claims again.
    if (launcherPresent && !launcherUsed) {
        // Withdrawn: the editor's own bytes only; the requests that other
        // programs left for the launcher stay.
        for (std::size_t offset : {B::kEditorPresent, B::kEditorCommand, B::kEditorDocState, B::kEditorFile,
                                   B::kEditorGeneration, B::kEditorSaveDone})
            billboard_.clear(offset);
        claimed_ = false;
        return;
    }
    // Claimed again whenever the presence byte was cleared (the launcher
    // clears it at its exit): the editor that runs keeps the single-instance
    // hand-over.
    if (billboard_.byte(B::kEditorPresent) == 0)
        Claim();
    else if (launcherPresent)
        launcherPresentAtClaim_ = true;
}

void EditorMailboxLink::ServeRequests()
{
    platform::ScopedValue<bool> serving(serving_, true);
    if (billboard_.byte(B::kRequestCode) == B::kRequestTextEditor) {
        billboard_.clear(B::kRequestCode);
        host_.BringEditorToFront();
    }
    if (const std::uint8_t letter = billboard_.byte(B::kEditorFile)) {
        // A letter without a companion is dropped here too, otherwise it would come back on every
        // pass.
        billboard_.clear(B::kEditorFile);
        if (const CompanionKind* kind = CompanionForLetter(letter))
            companions_.OpenCompanion(kind->file);
    }
    if (const std::uint8_t command = billboard_.byte(B::kEditorCommand)) {
        billboard_.clear(B::kEditorCommand);
        ServeEditorCommand(command);
    }
}

void EditorMailboxLink::ServeEditorCommand(std::uint8_t command)
{
    switch (command) {
    case B::kCommandQuit:
        // Only a launcher that was there when the editor claimed may end it.
        if (!launcherPresentAtClaim_)
            return;
        // Raised before closing, since the close may wait on questions about modified documents.
        billboard_.setBits(B::kHandshake, B::kHandshakeEditor);
        host_.CloseMainWindow();
        return;
    case B::kCommandRaise: host_.BringEditorToFront(); return;
    case B::kCommandSaveAndClose:
        billboard_.setBits(B::kHandshake, B::kHandshakeEditor);
        // Run files go first, so the walk below meets only what is still open, including a run
        // file whose close the user cancelled.
        companions_.CloseParameterDocuments();
        SaveForSimulation();
        return;
    case B::kCommandOpenProject:
        companions_.RecordCircuitFile(billboard_.text(B::kProjectFolder), billboard_.text(B::kCircuitName));
        // The circuit is recorded either way; the window is shown only when no launcher is
        // present.
        if (billboard_.byte(B::kLauncherPresent) == 0) {
            host_.ShowWithoutActivating();
            host_.ArrangeChildWindows();
        }
        return;
    default: return;
    }
}

bool EditorMailboxLink::LauncherCommandsEnabled() const
{
    return billboard_.isOpen() && billboard_.byte(B::kLauncherPresent) != 0;
}

void EditorMailboxLink::RunLauncherCommand(LauncherCommand command)
{
    if (!LauncherCommandsEnabled())
        return;
    switch (command) {
    // There is one request byte for all programs, so a new request replaces one that has not been
    // served yet.
    case LauncherCommand::RaiseLauncher: billboard_.setByte(B::kRequestCode, B::kRequestRaiseLauncher); return;
    case LauncherCommand::Simulate: OnSimulate(); return;
    case LauncherCommand::RaiseSchematic: billboard_.setByte(B::kRequestCode, B::kRequestSchematic); return;
    case LauncherCommand::RaiseViewer: billboard_.setByte(B::kRequestCode, B::kRequestViewer); return;
    }
}

void EditorMailboxLink::OnSimulate()
{
    if (!billboard_.isOpen())
        return;
    // The save questions run event loops: the passes inside them serve no
    // request until the walk is over.
    platform::ScopedValue<bool> serving(serving_, true);
    if (billboard_.byte(B::kEditorDocState) != B::kEditorNoDocument) {
        // This value is what permits SaveForSimulation to ask; without it modified documents would
        // merely be counted as unsaved.
        billboard_.setByte(B::kEditorDocState, B::kEditorAsksRun);
        SaveForSimulation();
        if (billboard_.byte(B::kEditorDocState) == B::kEditorSaveCancelled) {
            // Cancelled: the state returns to "document open" and no simulate request is written.
            billboard_.setByte(B::kEditorDocState, B::kEditorDocumentOpen);
            return;
        }
    }
    billboard_.setByte(B::kRequestCode, B::kRequestSimulate);
}

void EditorMailboxLink::SaveForSimulation()
{
    bool leftUnsaved = false;
    // The list is a copy, so documents opened or closed during a question do not disturb the loop.
    for (const HostedDocument& document : host_.Documents()) {
        if (!document.modified)
            continue;
        // Read again for each document, because the byte can change while a question is open.
        if (!billboard_.isOpen() || billboard_.byte(B::kEditorDocState) != B::kEditorAsksRun) {
            leftUnsaved = true;
            continue;
        }
        switch (host_.AskYesNoCancel(SaveQuestion(billboard_, document.name))) {
        // Returns at once so that the final state below does not overwrite the cancel that
        // OnSimulate looks for. Documents saved earlier in the walk stay saved.
        case Answer::Cancel: billboard_.setByte(B::kEditorDocState, B::kEditorSaveCancelled); return;
        case Answer::No: leftUnsaved = true; break;
        case Answer::Yes:
            // A save that failed leaves the document unsaved, and the
            // launcher is told so.
            if (!host_.SaveDocument(document.id))
                leftUnsaved = true;
            break;
        }
    }
    // Two modified documents answered Yes and No leave one unsaved: the byte becomes "document
    // open" while the engine runs, else "without launcher".
    if (leftUnsaved && billboard_.isOpen())
        billboard_.setByte(B::kEditorDocState,
                           SimulatorRunning(billboard_) ? B::kEditorDocumentOpen : B::kEditorWithoutLauncher);
}

bool EditorMailboxLink::OpenFromCommandLine(std::string_view commandLine)
{
    companions_.RefreshSearchFolders();
    const std::optional<std::string> file = CommandLineFile(FirstCommandArgument(commandLine), companions_.Folders());
    if (!file)
        return false;
    companions_.RecordNetlist(*file);
    // The hand-over is served before the requests, so the launcher's command byte still stands
    // here. It is cleared after the opening, which keeps ServeRequests from serving it again; when
    // no file was found it is left for that method.
    if (billboard_.byte(B::kEditorCommand) == B::kCommandOpenProject) {
        companions_.CloseCompanionDocuments();
        companions_.CloseParameterDocuments();
    }
    const std::optional<DocumentId> opened = companions_.OpenDocumentWithSearch(*file);
    if (billboard_.byte(B::kEditorCommand) == B::kCommandOpenProject) {
        billboard_.clear(B::kEditorCommand);
        if (opened)
            host_.SetDocumentRole(*opened, DocumentRole::Companion);
    }
    companions_.Folders().Add(FolderOf(*file));
    // True means that the file was found, even when the host could not open it.
    return true;
}

} // namespace texteditor
