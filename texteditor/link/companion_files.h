// The companion files of the current circuit (the netlist, its prepared
// forms, the error file, the listing, the parameter file) and the editor's
// opening of files by name.
//
// The current circuit is the one the launcher names in the mailbox (project
// folder and circuit name), else the newest netlist the editor was given
// that ends in "CIR" or "cir". The launcher's circuit name must be a bare
// name and its project folder absolute: a name that would reach another
// folder names no circuit.
#pragma once

#include "texteditor/link/editor_host.h"
#include "texteditor/link/search_folders.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class IpcBillboard;

namespace texteditor {

enum class CompanionFile { Circuit, Prepared, Errors, Output, Intermediate, Parameters, Spc };

struct CompanionKind {
    CompanionFile file;
    int commandId;              // the command of the Window menu
    std::string_view menuText;  // empty for the .SPC command, which is in no menu
    std::string_view extension; // with its dot
    DocumentRole role;          // given to the opened document
    std::uint8_t mailboxLetter; // the mailbox's file byte for it; 0 for none
};

// The companion of a command id or of a mailbox file letter; nullptr for
// any other.
const CompanionKind* CompanionForCommand(int commandId) noexcept;
const CompanionKind* CompanionForLetter(std::uint8_t letter) noexcept;
const CompanionKind& Companion(CompanionFile file) noexcept;

// The current circuit's path without its extension (native), or empty.
// mailboxFolder and mailboxCircuit are the mailbox's texts (stored form).
std::string CircuitBase(std::string_view mailboxFolder, std::string_view mailboxCircuit, const RecentNetlists& recent);

// The editor's search folders, its recent netlists and the operations that
// open files by name for every caller of the editor.
class CompanionFiles {
public:
    CompanionFiles(EditorFrameHost& host, SearchFolderSources sources) : host_(host), sources_(std::move(sources)) {}

    // The mailbox whose circuit is current; may be null (no mailbox).
    void SetBillboard(const IpcBillboard* billboard) noexcept { billboard_ = billboard; }

    SearchFolders& Folders() noexcept { return folders_; }
    const RecentNetlists& Recent() const noexcept { return recent_; }
    void RefreshSearchFolders() { texteditor::RefreshSearchFolders(folders_, sources_); }

    // Opens a file named by a caller: a bare name is looked up in the
    // search folders; a drive-relative stored name ("C:amp.cir") is the bare
    // name after the drive; a path (stored or native) is opened as it is,
    // relative to baseFolder when it is relative (refused when baseFolder
    // is empty), and its folder becomes a search folder. nullopt when
    // nothing was opened.
    std::optional<DocumentId> OpenDocumentWithSearch(std::string_view name, std::string_view baseFolder = {});

    // Records the launcher's circuit as the newest netlist when its file
    // exists; nothing is opened. True when found.
    bool RecordCircuitFile(std::string_view mailboxFolder, std::string_view mailboxCircuit);
    // Records a netlist the editor was given (an absolute native path).
    bool RecordNetlist(const std::string& nativePath);

    // The current circuit's path without its extension, or empty.
    std::string GetCircuitBase() const;
    // The companion commands are available while a circuit may be current.
    bool CompanionCommandsEnabled() const;
    // Runs a companion command: opens base + extension and gives the
    // document its role, or reports "Unable to open file:" with the path.
    // Nothing happens without a current circuit.
    std::optional<DocumentId> OpenCompanion(CompanionFile file);

    // Closes the circuit's netlist documents, each after its save question.
    void CloseCompanionDocuments() { CloseDocumentsOfRole(DocumentRole::Companion); }
    // Closes the run-file documents; a modified one only after its save
    // question, so that no edit is lost.
    void CloseParameterDocuments() { CloseDocumentsOfRole(DocumentRole::RunFile); }

private:
    void CloseDocumentsOfRole(DocumentRole role);
    std::optional<DocumentId> OpenPath(const std::string& nativePath);

    EditorFrameHost& host_;
    SearchFolderSources sources_;
    SearchFolders folders_;
    RecentNetlists recent_;
    const IpcBillboard* billboard_ = nullptr;
};

} // namespace texteditor
