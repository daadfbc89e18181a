/*
 * Carries a launcher from its command line to its exit status around a shared mailbox. Arguments
 * become option bits and at most two file names; from these the mailbox name is derived, the
 * mailbox opened and a project made current. Parsing therefore has to come before
 * CreateLauncherBillboard, which keeps the name it derives. The shutdown functions clear or write
 * bytes of the same mailbox and first ask whether the engine running there belongs to this
 * launcher. The automatic-run functions keep the first recorded end and turn it into the exit
 * status and a closing line.
 */
#include "launcher/launcher_state.h"

#include "launcher/billboard_service.h"
#include "launcher/engine_interface.h"
#include "launcher/launcher_utils.h"
#include "launcher/prep_files.h"
#include "launcher/run_controller.h"
#include "launcher/run_options.h"
#include "launcher/tool_launch.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher {

namespace {

// Made by the first Launcher() call and not deleted; ResetLauncherState assigns into the same
// object, so references to it stay valid.
LauncherState* g_state = nullptr;

// One option word without its lead character. A row with `on` false clears the bit, so of
// "-nographics -graphics" the later word wins.
struct OptionRow {
    const char* name;
    std::uint32_t bit;
    bool on;
};

// Names must be lower case: the typed word is lower-cased and then compared exactly.
constexpr OptionRow kOptionTable[] = {
    {"nographics", opt::NoGraphics, true},
    {"graphics", opt::NoGraphics, false},
    {"automode", opt::AutoMode, true},
    {"noautomode", opt::AutoMode, false},
    {"noplotmemory", opt::NoPlotMemory, true},
    {"d", opt::D, true},
    {"t", opt::T, true},
    {"automation", opt::Automation, true},
    {"runspice", opt::RunSpice, true},
    {"uniquebill", opt::UniqueBill, true},
    {"nomodalmess", opt::NoModalMess, true},
};

std::string withBackslash(std::string folder)
{
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

bool nativeExists(const std::string& native)
{
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0;
}

// Gives the preprocessor native copies of the three folders. Being copies, they go stale when a
// folder in L changes, so this has to run again after each change, as SetProject does.
void syncPrepFolders(LauncherState& L)
{
    PrepFolders f;
    f.project = L.projectFolder.empty() ? std::string() : platform::nativePathFor(L.projectFolder);
    f.launcher = L.launcherFolder.empty() ? std::string() : platform::nativePathFor(L.launcherFolder);
    f.installRoot = L.installRoot.empty() ? std::string() : platform::nativePathFor(L.installRoot);
    // The size test keeps the root folder "/" from being stripped to an empty string.
    while (f.project.size() > 1 && f.project.back() == '/')
        f.project.pop_back();
    while (f.launcher.size() > 1 && f.launcher.back() == '/')
        f.launcher.pop_back();
    while (f.installRoot.size() > 1 && f.installRoot.back() == '/')
        f.installRoot.pop_back();
    L.prep.folders = f;
}

} // namespace

LauncherState& Launcher()
{
    if (!g_state)
        g_state = new LauncherState;
    return *g_state;
}

void ResetLauncherState()
{
    LauncherState& L = Launcher();
    // The controller was built from this state, so it goes first, while the mailbox is still open.
    L.controller.reset();
    L.billboard.release();
    L.launcherLock.close();
    L.lastProcess = platform::Process{};
    L.engineProcess = platform::Process{};
    // Moved out so that whatever the callbacks hold is destroyed when this function returns and
    // not in the middle of the assignment below.
    LauncherHooks hooks = std::move(L.hooks);
    *g_state = LauncherState{};
    (void)hooks;
}

std::string LauncherHelpText()
{
    return "Available command line options are:\n\n"
           "   -noGraphics \tDisplay no graphics\n"
           "   -automode   \tRun in automatic mode\n"
           "   -runspice   \tRun spice\n"
           "   -help       \tDisplay this help message\n";
}

// Words are taken in order, and an unknown option is passed over without a message. The help
// option returns at once: options set by earlier words stay set, and later words are not looked
// at.
int ParseLauncherArguments(LauncherState& L, const std::vector<std::string>& words)
{
    for (const std::string& w : words) {
        if (w.empty())
            continue;
        // A word after '/' is an option unless it is an absolute path of this
        // system (it holds another '/').
        bool option = w[0] == '-' || (w[0] == '/' && w.find('/', 1) == std::string::npos);
        // "/automode" is an option and "/home/amp.cir" a file; "/amp.cir", with no second slash,
        // counts as an option.
        if (!option) {
            // Further file words are dropped silently, and a kept one is cut to 259 bytes.
            if (L.fileArguments.size() < 2)
                L.fileArguments.push_back(w.substr(0, 259));
            continue;
        }
        char lead = w[0];
        std::string word = platform::asciiLower(w.substr(1));
        bool matched = false;
        for (const OptionRow& row : kOptionTable) {
            if (word == row.name) {
                if (row.on)
                    L.options |= row.bit;
                else
                    L.options &= ~row.bit;
                matched = true;
                break;
            }
        }
        // Short forms that exist only with '/'. "/na" meets the first two tests and sets both
        // NoGraphics and AutoMode, while "-na" sets nothing.
        if (lead == '/') {
            if (word == "n" || word == "na")
                L.options |= opt::NoGraphics, matched = true;
            if (word == "na" || word == "xa")
                L.options |= opt::AutoMode, matched = true;
            if (word == "1")
                L.options |= opt::NoPlotMemory, matched = true;
        }
        if (lead == '-' && !matched && (word.starts_with("?") || word == "help")) {
            platform::messages().show(LauncherHelpText(), "Spice Command Line Options", platform::mb::Ok);
            return 0;
        }
    }
    return 1;
}

std::string CircuitArgument(LauncherState& L)
{
    return L.fileArguments.empty() ? std::string() : ReplaceFileExtension(L.fileArguments[0], ".cir");
}

// Splits the text at blanks and tabs, so that -automode "my amp.cir" gives two words, the second
// without its quotes.
int ParseLauncherCommandLine(LauncherState& L, const std::string& text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size())
            break;
        // A quote counts only at the start of a word and is closed by the same character. Without
        // a closing quote, the word takes the rest of the text.
        if (text[i] == '"' || text[i] == '\'') {
            char q = text[i++];
            std::size_t e = text.find(q, i);
            words.push_back(text.substr(i, e == std::string::npos ? std::string::npos : e - i));
            i = e == std::string::npos ? text.size() : e + 1;
            continue;
        }
        std::size_t b = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        words.push_back(text.substr(b, i - b));
    }
    return ParseLauncherArguments(L, words);
}

bool CreateLauncherBillboard(LauncherState& L)
{
    // Later calls repeat the outcome of the first: a mailbox that could not be opened is not tried
    // again.
    if (L.billboardCreated)
        return !L.refusedSecond && L.billboard.isOpen();
    L.billboardCreated = true;
    if (L.launcherFolder.empty()) {
        std::string root = platform::installRootStored();
        // Without an install root, the folder that holds the running program serves as launcher
        // folder.
        if (root.empty()) {
            std::string self = platform::programPath();
            root = withBackslash(platform::toStoredPath(self.substr(0, self.rfind('/'))));
        }
        L.launcherFolder = root;
    }
    if (L.installRoot.empty())
        L.installRoot = ReadInstallRoot();
    // The circuit argument and the UniqueBill bit both go into the name, so options parsed after
    // this point no longer change it.
    if (L.billboardName.empty())
        L.billboardName = IpcBillboard::launcherBillboardName(platform::toNativePath(CircuitArgument(L)),
                                                              (L.options & opt::UniqueBill) != 0);
    platform::SharedMemoryResult r = L.billboard.open(L.billboardName);
    if (!r.ok()) {
        ShowLauncherError("Marriks cannot open its mailbox " + platform::utf8ToCp1252(L.billboardName) + "\n" +
                          r.message);
        return false;
    }
    // The launcher lock tells a live launcher from a mark left by a killed
    // one; when it cannot be made, the mark alone decides.
    platform::SharedMemoryResult lock = L.launcherLock.open(L.billboardName + ".launcher", 8);
    bool refused = lock.ok() ? !L.launcherLock.created() : L.billboard.byte(IpcBillboard::kLauncherPresent) != 0;
    if (refused) {
        platform::messages().show("Only one instance of\nMarriks can run", "Marriks Error Message",
                                  platform::mb::IconError | platform::mb::SystemModal);
        platform::messages().tone(3000, 200);
        // The refused launcher leaves the running one a request to come forward. It has to be
        // written before the release below, while the mailbox is still open here.
        L.billboard.setByte(IpcBillboard::kRequestCode, IpcBillboard::kRequestRaiseLauncher);
        L.refusedSecond = true;
        L.launcherLock.close();
        L.billboard.release();
        return false;
    }
    // A mark left by a launcher that ended without clearing it (its lock is
    // gone) does not keep a new launcher out.
    L.launcherMarkFound = L.billboard.byte(IpcBillboard::kLauncherPresent);
    // Written only after the old value was saved above; ReleaseLauncherBillboard uses that value
    // to decide whether the mark may be cleared.
    L.billboard.setByte(IpcBillboard::kLauncherPresent, IpcBillboard::kLauncherMark);
    L.controller = std::make_unique<CRunController>(L);
    FillRunOptionsIfNeeded(L.runOptions);
    syncPrepFolders(L);
    return true;
}

// `name` is changed only on success; every failing return leaves it as it was passed. A relative
// name is taken from the current working folder.
std::string ResolveProjectPath(std::string& name, bool create)
{
    std::string native = platform::toNativePath(name);
    if (native.empty())
        return {};
    if (native[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return {};
        native = std::string(cwd) + "/" + native;
    }
    native = platform::resolveNativePath(native);
    if (!nativeExists(native)) {
        if (!create)
            return {};
        // There is no O_TRUNC, so a file that appears between the test and this call keeps its
        // contents.
        int fd = ::open(native.c_str(), O_RDWR | O_CREAT, 0644);
        if (fd < 0)
            return {};
        ::close(fd);
        if (!nativeExists(native))
            return {};
    }
    // "/home/u/amp.cir" splits into the folder "/home/u/" and the name "amp.cir", each then
    // converted to stored form.
    std::size_t slash = native.rfind('/');
    std::string folder = platform::toStoredPath(native.substr(0, slash + 1));
    name = platform::toStoredPath(native.substr(slash + 1));
    return withBackslash(folder);
}

void SetProject(LauncherState& L, const std::string& circuitFileName)
{
    std::string cir = ReplaceFileExtension(circuitFileName, ".cir");
    L.circuitFile = cir;
    if (L.controller)
        L.controller->netlistName = cir;
    syncPrepFolders(L);
    // A name of four characters or fewer, such as a bare ".cir", still changes the state above,
    // but the mailbox and the selector title keep what they had.
    if (circuitFileName.size() <= 4)
        return;
    // The mailbox and the title get the name as passed, not the ".cir" form kept in circuitFile.
    L.billboard.setProject(circuitFileName, L.projectFolder);
    if (L.hooks.setSelectorTitle)
        L.hooks.setSelectorTitle(circuitFileName);
}

int SelectProject(LauncherState& L, const std::function<bool()>& chooser)
{
    // The mailbox has to be open before a project is chosen, because SetProject writes to it.
    if (!CreateLauncherBillboard(L))
        return 1;
    if (!L.fileArguments.empty()) {
        std::string name = CircuitArgument(L);
        bool automatic = (L.options & opt::AutoMode) != 0;
        // An automatic run needs a circuit that exists; otherwise a missing file is created empty.
        std::string folder = ResolveProjectPath(name, !automatic);
        if (!folder.empty()) {
            L.projectFolder = folder;
            SetProject(L, name);
            return 0;
        }
        // Outside automatic mode, an argument that cannot be resolved falls through to the
        // chooser.
        if (automatic)
            return 1;
    }
    if (!L.notForAutomation)
        return 1;
    if (chooser)
        chooser();
    // The chooser's own answer is not used. What counts is whether a circuit is set, and one that
    // was current before this call counts too.
    return L.circuitFile.empty() ? 1 : 0;
}

bool SetWorkingFolder(LauncherState& L, PrepFolder kind)
{
    const std::string& folder = kind == PrepFolder::Project ? L.projectFolder : L.launcherFolder;
    // The selection is made first, so it stays changed even when the function then returns false.
    L.prep.selected = kind;
    if (folder.empty())
        return false;
    std::string native = platform::nativePathFor(folder);
    if (::chdir(native.c_str()) == 0)
        return true;
    // The second attempt drops the last character, which is the closing separator when the path
    // ends with one.
    std::string shorter = native;
    if (!shorter.empty())
        shorter.pop_back();
    if (::chdir(shorter.c_str()) == 0)
        return true;
    char text[600];
    // The folder is cut to 500 bytes so that the error number still fits the buffer. The number is
    // in hexadecimal: error 20 shows as 14.
    std::snprintf(text, sizeof text, "%s\n error no: %x", folder.substr(0, 500).c_str(), static_cast<unsigned>(errno));
    platform::messages().show(text,
                              kind == PrepFolder::Project ? "Marriks error setting project directory"
                                                          : "Marriks error setting marriks directory",
                              platform::mb::SystemModal);
    return false;
}

void ReleaseLauncherBillboard(LauncherState& L)
{
    // A refused launcher clears nothing, because the bytes belong to the launcher that is running.
    if (L.refusedSecond || !L.billboard.isOpen())
        return;
    // An engine that this launcher did not start keeps its running bytes,
    // and the mark of the killed launcher that it found at its start (it
    // ends when that mark goes).
    const bool foreignEngine = ForeignEngineRunning(L);
    const bool keepMark = foreignEngine && L.launcherMarkFound != 0;
    if (!keepMark)
        L.billboard.clear(IpcBillboard::kLauncherPresent);
    L.billboard.clear(IpcBillboard::kLauncherServing);
    L.billboard.clear(IpcBillboard::kHandshake);
    L.billboard.clearAtLauncherExit(foreignEngine, keepMark);
    L.billboard.release();
    // The lock goes last: while it is held, a new launcher is refused and cannot write its mark
    // among bytes that are still being cleared.
    L.launcherLock.close();
}

void StopOwnEngine(LauncherState& L, int graceMs)
{
    // A batch's case handed behind the running one is not made.
    if (L.controller)
        L.controller->DropCaseBehind();
    platform::Process& engine = L.engineProcess;
    // This test comes before the quit command because the command byte is shared: without it, an
    // engine started by someone else could read the command.
    if (!engine.started() || !engine.running())
        return;
    L.billboard.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
    engine.terminate();
    // The whole call can wait up to twice graceMs, once after the request and once after the kill.
    if (!engine.waitForExit(graceMs)) {
        engine.kill();
        engine.waitForExit(graceMs);
    }
    // An engine that was killed leaves its running bytes behind.
    L.billboard.clearBits(IpcBillboard::kSimulatorRunning, IpcBillboard::kSimulatorBatchStart);
    L.billboard.clear(IpcBillboard::kSimulatorBusy);
}

void ExitLauncher(LauncherState& L)
{
    if (L.controller)
        ToggleCloseSequence(*L.controller, true);
    L.billboard.clear(IpcBillboard::kLauncherServing);
}

void QuitLauncher(LauncherState& L)
{
    if (L.controller && L.controller->closeRequested) {
        L.controller->exitAfterClose = 1;
        L.billboard.clear(IpcBillboard::kLauncherServing);
        return;
    }
    ExitLauncher(L);
}

bool EngineIsOurs(LauncherState& L)
{
    // A non-zero remoteSpice answers yes without a look at engineProcess, so ForeignEngineRunning
    // is then false whatever engine runs.
    return L.remoteSpice != 0 || (L.engineProcess.started() && L.engineProcess.running());
}

bool ForeignEngineRunning(LauncherState& L)
{
    return EngineRunning(L.billboard) && !EngineIsOurs(L);
}

void EndAutomaticRun(LauncherState& L, AutomaticRunEnd end)
{
    if (L.automaticRun.ended)
        return;
    // Set here so that callers need not do it. Later calls then return above, and the first exit
    // status stays as well.
    end.ended = true;
    L.exitStatus = end.exitStatus;
    L.automaticRun = std::move(end);
}

void EndFailedAutomaticRun(LauncherState& L, int exitStatus, const std::string& note, int errors)
{
    AutomaticRunEnd end;
    end.exitStatus = exitStatus;
    // A count of zero or less becomes 1, so that the closing line does not report a failure with 0
    // errors.
    end.errors = std::max(errors, 1);
    end.note = note;
    EndAutomaticRun(L, std::move(end));
}

// With exit status 4, two errors, no note and no listing, the line for /home/u/amp.cir reads
// "Marriks: /home/u/amp.cir failed, 2 errors; no listing was written".
std::string AutomaticRunLine(LauncherState& L)
{
    const AutomaticRunEnd& run = L.automaticRun;
    const bool failed = run.exitStatus != exitcode::Finished;
    std::string line =
        "Marriks: " + platform::nativePathFor(L.projectFolder + L.circuitFile) + (failed ? " failed" : " finished");
    if (!run.note.empty())
        line += " (" + run.note + ")";
    line += ", " + std::to_string(run.errors) + (run.errors == 1 ? " error" : " errors");
    line += run.listing.empty() ? "; no listing was written" : "; the listing is " + run.listing;
    if (!run.earlierListing.empty())
        line += " (" + run.earlierListing + " is an earlier run's)";
    return line;
}

namespace {

// Only the first five characters are compared, so "Errors" and "ERROR:" match too. Leading blanks
// must already be gone.
bool beginsAnError(const std::string& line)
{
    std::string word = line.substr(0, 5);
    LowerCaseInPlace(&word);
    return word == "error";
}

} // namespace

std::vector<std::string> ListingErrorLines(const std::string& nativePath)
{
    // An error line that ends with ':' is followed by its details ("Error on
    // line 4 or its substitute:", the line, the reason), which stay with it.
    constexpr int kDetailLines = 3;
    std::ifstream listing(nativePath, std::ios::binary);
    std::vector<std::string> errors;
    int detailsLeft = 0;
    std::string raw;
    while (std::getline(listing, raw)) {
        const std::string line = platform::trimmedLeft(platform::trimmedRight(raw, "\r "), " \t");
        if (beginsAnError(line)) {
            errors.push_back(line);
            // Each error line starts the count afresh, so a following error line becomes its own
            // entry and not a detail of the one before.
            detailsLeft = line.back() == ':' ? kDetailLines : 0;
        } else if (detailsLeft > 0 && !line.empty()) {
            // Details join the last entry after a newline, which keeps one vector element per
            // error.
            errors.back() += "\n" + line;
            --detailsLeft;
        } else {
            // A blank line ends the details early: an error line ending in ':', one detail, a
            // blank line and more text give an entry of two lines.
            detailsLeft = 0;
        }
    }
    return errors;
}

void QuitAllTools(LauncherState& L)
{
    if (L.controller) {
        // Set before the requests are served, so that serving them already finds the automatic run
        // over.
        L.controller->autoState = AutoRun::Over;
        ServeBillboardRequests(L.controller.get());
    }
    if (!ForeignEngineRunning(L))
        L.billboard.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
    L.billboard.setByte(IpcBillboard::kSchematicCommand, IpcBillboard::kCommandQuit);
    // Gives the other programs time to read their quit bytes while window events still run. The
    // result is not used: the main window is closed either way.
    WaitKeepingWindowsAlive(L.eventPump, 1000);
    if (L.hooks.destroyMainWindow)
        L.hooks.destroyMainWindow();
}

} // namespace launcher
