/*
 * Shares a block of mailbox bytes with the launcher and the simulation engine: claims the viewer's
 * bytes, posts requests and turns the texts left there into checked file paths. A successful open
 * comes first, because until the block is mapped reads give 0, writes do nothing and the launcher
 * commands are refused. Commands then pass from the enabled test to a request byte, with any
 * argument byte written before it. File lookups run from raw field text through the name and
 * folder checks to a joined path, and a refused text stops them there.
 */
#include "viewer/document/suite_link.h"

#include "platform/automation_bus.h"
#include "platform/paths.h"
#include "viewer/document/viewer_program.h"

#include <algorithm>

#include <unistd.h>

namespace graphdoc {

namespace {

using B = IpcBillboard;

bool has_control_byte(std::string_view text)
{
    // The cast matters where char is signed: byte 0xE9 would be -23 there and count as a control
    // byte.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The text of a field, or empty when no terminator ends it inside the field
// (the other program wrote past it, or is writing it now).
std::string terminated_text(const IpcBillboard& billboard, IpcBillboard::TextField field)
{
    std::string text = billboard.text(field);
    // A terminated text is at most one byte shorter than its field, so a full-length result means
    // no terminator was found.
    if (text.size() >= field.size)
        return {};
    return text;
}

} // namespace

bool BusLauncherPresence::IsLauncherRunning()
{
    return platform::isObjectRunning(kLauncherActiveProgId);
}

// Both references are kept, not copied, so the presence and the shell must outlive their use here.
SuiteLink::SuiteLink(LauncherPresence& presence, ViewerShell& shell, std::string block_name)
    : presence_(presence), shell_(shell), block_name_(std::move(block_name))
{
}

SuiteLink::~SuiteLink()
{
    ReleaseBillboard();
}

void SuiteLink::ReportFailure(const char* text)
{
    // The flag is only tested here. OpenLauncherBillboard sets it after showing its own message,
    // so a first failure there shows both texts and later ones show none.
    if (failure_reported_)
        return;
    shell_.MessageBoxCaptioned(text, kFailureCaption, ViewerShell::Icon::Error);
}

BillboardOpen SuiteLink::OpenBillboard(const std::string& name)
{
    BillboardOpen result = BillboardOpen::Claimed;
    // With a block already mapped, the name is ignored and the existing mapping is used.
    if (!billboard_.isOpen()) {
        const platform::SharedMemoryResult opened = billboard_.open(name);
        if (!opened.ok()) {
            ReportFailure(kCreateFailed);
            return BillboardOpen::Failed;
        }
        if (billboard_.created())
            result = BillboardOpen::Created;
    }
    // The byte does not say who set it, so a second call on this link, after its own claim, also
    // gets AlreadyClaimed. The mapping stays open in that case.
    if (billboard_.byte(B::kViewerPresent) != 0)
        return BillboardOpen::AlreadyClaimed;
    billboard_.setByte(B::kViewerPresent, 1);
    billboard_.setByte(B::kViewerReady, 0);
    billboard_.setByte(B::kViewerGeneration, B::kGeneration);
    return result;
}

bool SuiteLink::OpenBillboardIfLauncher()
{
    // The launcher is asked first, so no block is mapped or created while it is not running.
    return IsLauncherRunning() && OpenLauncherBillboard();
}

bool SuiteLink::OpenLauncherBillboard()
{
    const BillboardOpen result = OpenBillboard(block_name_);
    if (result == BillboardOpen::Failed) {
        if (!failure_reported_)
            shell_.MessageBox(kOpenFailed, ViewerShell::Icon::Error);
        failure_reported_ = true;
        return false;
    }
    // AlreadyClaimed counts as success too, so a later failure is reported afresh.
    failure_reported_ = false;
    if (result == BillboardOpen::AlreadyClaimed)
        billboard_.setBits(B::kViewerGeneration, B::kGeneration);
    return true;
}

void SuiteLink::ReleaseBillboard()
{
    if (!billboard_.isOpen())
        return;
    // The generation byte decides what is given back; with a value matching neither branch,
    // nothing is written and the block is only unmapped. These writes must come before release,
    // since they have no effect once unmapped.
    const std::uint8_t generation = billboard_.byte(B::kViewerGeneration);
    if (generation == B::kGeneration) {
        for (std::size_t offset : {B::kViewerGeneration, B::kViewerReady, B::kViewerPresent, B::kHandshake})
            billboard_.clear(offset);
    } else if (generation == B::kGeneration + 1) {
        billboard_.setByte(B::kViewerGeneration, 1);
    }
    billboard_.release();
}

std::string CheckedCircuitName(std::string_view text)
{
    // Refusing the colon as well as both slashes keeps a drive prefix out, so the name cannot lead
    // away from the folder it is appended to.
    if (text.empty() || text == "." || text == ".." || has_control_byte(text) ||
        text.find_first_of("\\/:") != std::string_view::npos)
        return {};
    return std::string(text);
}

std::string CheckedProjectFolder(std::string_view text)
{
    // The empty test must come first because back() needs a character. A forward slash is refused
    // since the loop below splits on backslashes only and would miss a ".." between forward
    // slashes.
    if (text.empty() || text.back() != '\\' || has_control_byte(text) || text.find('/') != std::string_view::npos)
        return {};
    // No component may climb out of the folder the launcher named.
    std::size_t start = 0;
    // For "C:\a\..\" the components are "C:", "a" and "..", and the third refuses the text. Only
    // an exact ".." does so; a name such as "a..b" passes.
    while (start < text.size()) {
        std::size_t end = text.find('\\', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (text.substr(start, end - start) == "..")
            return {};
        start = end + 1;
    }
    return std::string(text);
}

std::string SuiteLink::CircuitName() const
{
    return CheckedCircuitName(terminated_text(billboard_, B::kCircuitName));
}

std::string SuiteLink::ProjectFolder() const
{
    return CheckedProjectFolder(terminated_text(billboard_, B::kProjectFolder));
}

std::optional<std::string> SuiteLink::ProjectFilePath(std::string_view extension) const
{
    const std::string folder = ProjectFolder();
    const std::string name = CircuitName();
    if (folder.empty() || name.empty() || extension.find_first_of("\\/") != std::string_view::npos)
        return std::nullopt;
    // The folder already ends in a backslash, so none is added: "C:\work\" with "rc" and ".cir"
    // gives "C:\work\rc.cir".
    return folder + name + std::string(extension);
}

std::optional<std::string> SuiteLink::ExistingProjectFile(std::string_view extension) const
{
    const std::optional<std::string> stored = ProjectFilePath(extension);
    if (!stored)
        return std::nullopt;
    std::string native = platform::nativePathFor(*stored);
    // Opening serves only to prove that a regular file is there; the descriptor is closed again
    // and the path returned.
    const platform::RegularFile file = platform::openRegularFile(native);
    if (file.fd < 0)
        return std::nullopt;
    ::close(file.fd);
    return native;
}

bool SuiteLink::ProjectNetlistFound()
{
    constexpr std::string_view kNetlistExtension = ".cir";
    const std::optional<std::string> stored = ProjectFilePath(kNetlistExtension);
    // No usable project also counts as found, so the warning appears only for a path that could be
    // built but has no file.
    if (!stored || ExistingProjectFile(kNetlistExtension))
        return true;
    shell_.MessageBoxCaptioned("The netlist " + platform::shownPath(*stored) + " does not exist.", kNetlistCaption,
                               ViewerShell::Icon::Warning);
    return false;
}

bool SuiteLink::IsLauncherCommand(int id)
{
    // The editor ids are tested as a range from 32803 to 32806; 32802 lies between the groups and
    // is not a command.
    return id == kCmdLauncherWindow || id == kCmdSimulate || id == kCmdSchematic ||
           (id >= kCmdEditInput && id <= kCmdEditTmp);
}

bool SuiteLink::LauncherCommandEnabled(int id) const
{
    if (!IsLauncherCommand(id) || !billboard_.isOpen())
        return false;
    if (id == kCmdLauncherWindow)
        return billboard_.byte(B::kLauncherPresent) != 0;
    return true;
}

bool SuiteLink::RequestRun()
{
    const bool engine_loaded = billboard_.engineRunning();
    // The busy byte counts only while an engine is running, so a value left behind by one that has
    // gone does not block a new run.
    if (engine_loaded && billboard_.byte(B::kSimulatorBusy) != 0) {
        shell_.MessageBoxCaptioned(kRunInProgress, kSimulateCaption, ViewerShell::Icon::Information);
        return false;
    }
    // The launcher starts a run only once no engine is loaded: an engine that
    // stays after its run to serve its session is told to quit, and the
    // request waits in its byte until the engine has gone.
    if (engine_loaded)
        billboard_.setByte(B::kSimulatorCommand, B::kCommandQuit);
    return billboard_.setByte(B::kRequestCode, B::kRequestSimulate);
}

bool SuiteLink::RunLauncherCommand(int id)
{
    if (!LauncherCommandEnabled(id))
        return false;
    switch (id) {
    case kCmdLauncherWindow: return billboard_.setByte(B::kRequestCode, B::kRequestRaiseLauncher);
    case kCmdSimulate: return RequestRun();
    case kCmdSchematic: return billboard_.setByte(B::kRequestCode, B::kRequestSchematic);
    case kCmdEditInput:
        if (!ProjectNetlistFound())
            return false;
        break;
    default: break;
    }
    // The text editor on a file of the project; the Resume letter only
    // raises the editor.
    constexpr std::uint8_t kResume = 'r';
    const std::uint8_t file = id == kCmdEditInput    ? B::kFileCircuit
                              : id == kCmdEditOutput ? B::kFileOutput
                              : id == kCmdEditResume ? kResume
                                                     : B::kFileIntermediate;
    // The file choice is written before the request code, so a reader that sees the request finds
    // the choice already in place.
    billboard_.setByte(B::kEditorFile, file);
    return billboard_.setByte(B::kRequestCode, B::kRequestTextEditor);
}

} // namespace graphdoc
