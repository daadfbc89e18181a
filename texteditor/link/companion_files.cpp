/*
 * Finds the base path of the current circuit and opens the files that share it under other
 * extensions. The base comes from the folder and circuit name on the billboard or, when either is
 * empty, from the recent netlists, which RecordCircuitFile and RecordNetlist fill. A fixed table
 * gives each kind of companion its command, extension, document role and mailbox letter;
 * OpenCompanion joins the base with the extension, looks the file up in its folder, and has the
 * host open it and set its role. Documents opened by name are looked for in the search folders
 * when the name is bare, and otherwise opened by their path.
 */
#include "texteditor/link/companion_files.h"

#include "common/ipc_billboard.h"
#include "platform/paths.h"

#include <array>
#include <cctype>

#include <unistd.h>

namespace texteditor {

namespace {

using B = IpcBillboard;

// Companion() uses the enum value as the index, so the rows must stay in the order of
// CompanionFile, not of the command ids. A 0 in the last column means that the kind has no mailbox
// letter.
constexpr std::array<CompanionKind, 7> kCompanions{{
    {CompanionFile::Circuit, 32784, ".CIR File", ".CIR", DocumentRole::Companion, B::kFileCircuit},
    {CompanionFile::Prepared, 32785, ".CKT File", ".CKT", DocumentRole::RunFile, B::kFileNetlist},
    {CompanionFile::Errors, 32786, ".ERR File", ".ERR", DocumentRole::RunFile, B::kFileErrors},
    {CompanionFile::Output, 32787, ".OUT File", ".OUT", DocumentRole::RunFile, B::kFileOutput},
    {CompanionFile::Intermediate, 32788, ".TMP File", ".TMP", DocumentRole::RunFile, B::kFileIntermediate},
    {CompanionFile::Parameters, 32796, ".PAR File", ".PAR", DocumentRole::RunFile, 0},
    {CompanionFile::Spc, 32789, "", ".SPC", DocumentRole::Companion, 0},
}};

// The project folder the launcher names, native with '/', when it is an
// absolute folder; else empty.
std::string MailboxFolder(std::string_view stored)
{
    if (stored.empty())
        return {};
    std::string native = platform::nativePathForEitherForm(stored);
    if (native.empty() || native.front() != '/')
        return {};
    // Callers append a file name directly, so the folder must end with a slash.
    if (native.back() != '/')
        native += '/';
    return native;
}

bool EndsWithCirExtension(std::string_view path) noexcept
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || path.size() < 3)
        return false;
    const std::string_view last = path.substr(path.size() - 3);
    // Only all capitals or all small letters count; a mixed spelling such as Cir is passed over.
    return last == "CIR" || last == "cir";
}

bool IsDriveRelative(std::string_view name) noexcept
{
    // A name such as C:amp.cir. The cast is needed because isalpha is undefined for negative char
    // values.
    return name.size() > 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

} // namespace

const CompanionKind* CompanionForCommand(int commandId) noexcept
{
    for (const CompanionKind& kind : kCompanions)
        if (kind.commandId == commandId)
            return &kind;
    return nullptr;
}

const CompanionKind* CompanionForLetter(std::uint8_t letter) noexcept
{
    // Without this test 0 would match the first row that has no letter.
    if (letter == 0)
        return nullptr;
    for (const CompanionKind& kind : kCompanions)
        if (kind.mailboxLetter == letter)
            return &kind;
    return nullptr;
}

const CompanionKind& Companion(CompanionFile file) noexcept
{
    return kCompanions[static_cast<std::size_t>(file)];
}

std::string CircuitBase(std::string_view mailboxFolder, std::string_view mailboxCircuit, const RecentNetlists& recent)
{
    // When both fields are set they decide alone: an unusable folder or name gives no base, and
    // the recent netlists are not tried.
    if (!mailboxFolder.empty() && !mailboxCircuit.empty()) {
        const std::string folder = MailboxFolder(mailboxFolder);
        if (folder.empty() || !IsBareFileName(mailboxCircuit))
            return {};
        return folder + std::string(mailboxCircuit);
    }
    // The extension is cut off with its dot: /work/amp.CIR gives /work/amp, the same form as the
    // folder and name joined above.
    for (const std::string& path : recent.Paths())
        if (EndsWithCirExtension(path))
            return path.substr(0, path.rfind('.'));
    return {};
}

std::optional<DocumentId> CompanionFiles::OpenPath(const std::string& nativePath)
{
    return host_.OpenDocumentFile(nativePath);
}

std::optional<DocumentId> CompanionFiles::OpenDocumentWithSearch(std::string_view name, std::string_view baseFolder)
{
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (name.find_first_of("/\\") == std::string_view::npos) {
        // The search folders stand in for the drive's current folder, so C:amp.cir is looked up as
        // amp.cir.
        const std::string_view bare = IsDriveRelative(name) ? name.substr(2) : name;
        if (auto found = folders_.Find(bare))
            return OpenPath(*found);
        return std::nullopt;
    }
    std::string native = platform::nativePathForEitherForm(name);
    if (native.empty())
        return std::nullopt;
    // A relative path needs an absolute base folder: sub/a.cir with the base /work becomes
    // /work/sub/a.cir before it is resolved.
    if (native.front() != '/') {
        if (baseFolder.empty() || baseFolder.front() != '/')
            return std::nullopt;
        std::string base(baseFolder);
        if (base.back() != '/')
            base += '/';
        native = platform::resolveNativePath(base + native);
    }
    // Opened only to see whether it is a regular file that can be read; the host is given the
    // path, not the descriptor. A file that fails here leaves the search folders unchanged.
    platform::RegularFile file = platform::openRegularFile(native);
    if (file.fd < 0)
        return std::nullopt;
    ::close(file.fd);
    folders_.Add(FolderOf(native));
    return OpenPath(native);
}

bool CompanionFiles::RecordCircuitFile(std::string_view mailboxFolder, std::string_view mailboxCircuit)
{
    RefreshSearchFolders();
    const std::string folder = MailboxFolder(mailboxFolder);
    if (folder.empty() || !IsBareFileName(mailboxCircuit))
        return false;
    // The mailbox holds the name without extension. The path recorded is the one found in the
    // folder, not the one put together here.
    const std::optional<std::string> found = FindInFolder(folder, std::string(mailboxCircuit) + ".cir");
    if (!found)
        return false;
    recent_.Record(*found);
    folders_.Add(folder);
    return true;
}

bool CompanionFiles::RecordNetlist(const std::string& nativePath)
{
    if (nativePath.empty() || nativePath.front() != '/')
        return false;
    return recent_.Record(nativePath);
}

std::string CompanionFiles::GetCircuitBase() const
{
    // Empty fields send CircuitBase straight to the recent netlists.
    if (billboard_ == nullptr)
        return CircuitBase({}, {}, recent_);
    return CircuitBase(billboard_->text(B::kProjectFolder), billboard_->text(B::kCircuitName), recent_);
}

bool CompanionFiles::CompanionCommandsEnabled() const
{
    // A quick test only: a recent list without any circuit file enables the commands too, and
    // OpenCompanion then finds no base and returns without a message.
    return !recent_.Empty() || (billboard_ != nullptr && !billboard_->text(B::kCircuitName).empty());
}

std::optional<DocumentId> CompanionFiles::OpenCompanion(CompanionFile file)
{
    const std::string base = GetCircuitBase();
    if (base.empty())
        return std::nullopt;
    const CompanionKind& kind = Companion(file);
    const std::string path = base + std::string(kind.extension);
    // The extension is appended in capitals as the table has it, and the lookup in the folder
    // decides which file is opened.
    const std::string leaf = path.substr(path.rfind('/') + 1);
    const std::optional<std::string> found = FindInFolder(FolderOf(path), leaf);
    if (!found) {
        host_.ShowError("Unable to open file:\r\n" + path);
        return std::nullopt;
    }
    std::optional<DocumentId> opened = OpenPath(*found);
    // The role is set only on a document the host has really opened; CloseDocumentsOfRole later
    // picks documents by it.
    if (opened)
        host_.SetDocumentRole(*opened, kind.role);
    return opened;
}

void CompanionFiles::CloseDocumentsOfRole(DocumentRole role)
{
    for (const HostedDocument& document : host_.Documents())
        if (document.role == role)
            host_.CloseDocumentAfterAsking(document.id);
}

} // namespace texteditor
