/*
 * Launches the suite's programs and runs the netlist passes through one path. The Start functions
 * record a tool kind and its arguments in the run controller, and DispatchTool acts on that
 * record: a program goes to LaunchTool, a pass runs at once in this process. LaunchTool posts a
 * request code when the mailbox shows the tool present; otherwise it starts a process, feeds the
 * batch's engine or leaves the run to the remote side. The Open functions write their mailbox
 * command or path before StartTool, because the request code is posted inside that call.
 */
#include "launcher/tool_launch.h"

#include "launcher/batch_engine.h"
#include "launcher/binning_pass.h"
#include "launcher/engine_interface.h"
#include "launcher/error_file.h"
#include "launcher/include_pass.h"
#include "launcher/launcher_state.h"
#include "launcher/launcher_utils.h"
#include "launcher/param_pass.h"
#include "launcher/param_reader.h"
#include "launcher/prep_progress.h"
#include "platform/message_service.h"
#include "platform/paths.h"

#include "engine/engine_options.h"

#include <sys/stat.h>
#include <unistd.h>

namespace launcher {

namespace {

// One row ties a tool id to its program, the mailbox byte that shows it present and the code
// posted to a running copy. A new program needs a row here and a case in toolIdOf.
struct ToolEntry {
    std::uint32_t id;
    const char* program; // below the launcher folder, stored form
    std::size_t presence;
    std::uint8_t requestCode;
    const char* role; // what the program is, for messages
    const char* name; // the program's name, for messages
};

constexpr ToolEntry kTools[] = {
    {kToolSimulator, "sm\\Tessaly4.exe", IpcBillboard::kSimulatorRunning, IpcBillboard::kRequestSimulate,
     "simulator engine", "Tessaly4"},
    {kToolTextEditor, "pr\\Lexmo5.exe", IpcBillboard::kEditorPresent, IpcBillboard::kRequestTextEditor, "text editor",
     "Lexmo5"},
    {kToolViewer, "pv\\Trova5.exe", IpcBillboard::kViewerPresent, IpcBillboard::kRequestViewer, "waveform viewer",
     "Trova5"},
    {kToolSchematic, "dv\\Drav5.exe", IpcBillboard::kSchematicPresent, IpcBillboard::kRequestSchematic,
     "schematic editor", "Drav5"},
};

const ToolEntry* findTool(std::uint32_t id)
{
    for (const ToolEntry& t : kTools)
        if (t.id == id)
            return &t;
    return nullptr;
}

bool toolPresent(const IpcBillboard& b, const ToolEntry& t)
{
    std::uint8_t v = b.byte(t.presence);
    // The simulator's byte also carries the batch start mark that LaunchTool sets, so only bit 0
    // counts as running there. A byte of 0x02 means absent for the simulator but present for the
    // viewer.
    return t.id == kToolSimulator ? (v & 0x01) != 0 : v != 0;
}

// A folder of that name does not count as a program. The execute permission is not tested: a file
// that cannot run passes here and fails at the start, which gives it the other failure text.
bool toolFileExists(const std::string& native)
{
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The native program file of a stored program text below the launcher
// folder: the name as stored, or without its ".exe".
std::string nativeProgram(std::string launcherFolder, std::string program)
{
    if (launcherFolder.empty() || launcherFolder.back() != '\\')
        launcherFolder += '\\';
    // The name with its extension is tried first. When "pr\Lexmo5.exe" is not there, the path is
    // built from "pr\Lexmo5" and returned unchecked; the start and LaunchFailureText find out
    // whether it exists.
    std::string withExe = platform::nativePathFor(launcherFolder + program);
    if (toolFileExists(withExe))
        return withExe;
    if (program.size() > 4 && platform::equalNamesNoCase(program.substr(program.size() - 4), ".exe"))
        program.resize(program.size() - 4);
    return platform::nativePathFor(launcherFolder + program);
}

// Zero means that the kind has no program, and DispatchTool then goes on to the passes. No tool id
// is zero, as each is built from four nonzero characters.
std::uint32_t toolIdOf(ToolKind k)
{
    switch (k) {
    case ToolKind::Simulator: return kToolSimulator;
    case ToolKind::TextEditor: return kToolTextEditor;
    case ToolKind::Viewer: return kToolViewer;
    case ToolKind::Schematic: return kToolSchematic;
    default: return 0;
    }
}

// Why a tool did not start, with its native path: a program that is not
// there is named as not installed.
std::string LaunchFailureText(const ToolEntry& tool, const std::string& nativeProgram, const std::string& error)
{
    const std::string what = std::string("The ") + tool.role + " " + tool.name;
    // The file is looked up again here rather than judged from the error, so the error text goes
    // unused when the program is absent.
    if (!toolFileExists(nativeProgram))
        return what + " is not installed: there is no program " + nativeProgram + ".";
    return what + " could not be started: " + error;
}

// The engine is given the name of this launcher's private mailbox with the
// option, so that it meets the launcher whatever netlist it runs (a batch's
// case netlists lie in a folder of their own).
void nameTheEngineMailbox(const LauncherState& L, std::vector<std::string>& argv)
{
    // Only a word equal to the option gets the name: "-uniquebill" becomes "-uniquebill=" and the
    // mailbox name, and other words pass unchanged.
    for (std::string& word : argv)
        if (word == kEngineMailboxOption)
            word += "=" + L.billboardName;
}

// The words a started tool is given: its options, then the native path of
// its file, which is one word whatever it holds; the viewer is given none.
std::vector<std::string> argumentVector(const LauncherState& L, const ToolEntry& tool, const std::string& fileName,
                                        const std::vector<std::string>& options)
{
    if (tool.id == kToolViewer)
        return {};
    // The mailbox name goes into a copy, so the options recorded in the controller stay without
    // it.
    std::vector<std::string> argv = options;
    if (tool.id == kToolSimulator)
        nameTheEngineMailbox(L, argv);
    if (!fileName.empty())
        argv.push_back(platform::toNativePath(fileName));
    return argv;
}

// Hands the run to the batch's engine when it runs and takes it.
bool handToBatchEngine(LauncherState& L, BatchEngine& batchEngine, const platform::StartOptions& so)
{
    platform::Process& engine = L.engineProcess;
    // The tests stop at the first that fails, so nothing is handed to an engine on another feed or
    // to one that has ended. L.lastArguments must already hold the new run's words.
    return batchEngine.feeds(engine.pid()) && engine.running() && batchEngine.hand(so.workingFolder, L.lastArguments);
}

// Starts a batch's engine on a new feed (see batch_engine.h).
platform::Process startBatchEngine(BatchEngine& batchEngine, const std::string& program, platform::StartOptions so,
                                   std::string& error)
{
    // A negative descriptor means that no feed was opened. The unstarted process returned then
    // leads LaunchTool to its failure message, with this error text.
    const int engineEnd = batchEngine.openFeed(error);
    if (engineEnd < 0)
        return {};
    so.inputDescriptor = engineEnd;
    // The engine's only word is the feed option; the run's own arguments follow through the feed,
    // by the hand call in LaunchTool. The launcher closes its copy of the engine's end after the
    // start, since an open copy here would hide that the engine has gone.
    platform::Process started = platform::Process::start(program, {engine::kCaseFeedOption}, so, &error);
    ::close(engineEnd);
    batchEngine.attach(started.pid());
    return started;
}

// Must come before DispatchTool, which takes the tool and its arguments from the controller.
void recordTool(CRunController& c, ToolKind tool, ToolArguments arguments)
{
    c.tool = tool;
    c.arguments = std::move(arguments);
}

} // namespace

std::string ReplaceFileExtension(const std::string& file, const std::string& extension)
{
    // Only a dot in the last path element counts: "dir.x\amp" with ".cir" gives "dir.x\amp.cir",
    // not "dir.cir".
    return platform::replaceExtension(file, extension);
}

bool LaunchTool(LauncherState& L, std::uint32_t toolId, const std::string& fileName,
                const std::vector<std::string>& options, BatchEngine* batchEngine)
{
    IpcBillboard& b = L.billboard;
    const ToolEntry* tool = findTool(toolId);
    if (!tool)
        return false;
    // For an absent editor this replaces the raise command that OpenTextEditor has just written; a
    // running editor keeps the caller's command.
    if (toolId == kToolTextEditor && b.byte(IpcBillboard::kEditorPresent) == 0)
        b.setByte(IpcBillboard::kEditorCommand, IpcBillboard::kCommandOpenProject);
    // The code is written even when it is zero, so that an old request does not outlive this
    // start: with 4 in the byte and the editor absent, the byte becomes 0.
    std::uint8_t code = toolPresent(b, *tool) ? tool->requestCode : 0;
    b.setByte(IpcBillboard::kRequestCode, code);
    if (code != 0)
        return true;
    SetWorkingFolder(L, PrepFolder::Project);
    if (L.remoteSpice) {
        // Nothing starts here: no engine is marked running, so a batch's
        // next step is not held for one.
        b.clear(IpcBillboard::kSchematicSimRequest);
        b.clear(IpcBillboard::kSimulatorBusy);
        b.setBits(IpcBillboard::kHandshake, IpcBillboard::kHandshakeEditor);
        b.setByte(IpcBillboard::kRemoteSimRequest, 1);
        return true;
    }
    CRunController* c = L.controller.get();
    // The mark goes in before the process exists, and a failed start takes it back below. The
    // controller may be null, hence the test.
    if (toolId == kToolSimulator && c && c->BatchRunning())
        b.setBits(IpcBillboard::kSimulatorRunning, IpcBillboard::kSimulatorBatchStart);
    platform::StartOptions so;
    so.workingFolder = L.prep.folders.project;
    // Recorded before any attempt, so the words can still be read after a failed start;
    // handToBatchEngine also takes them from here.
    L.lastArguments = argumentVector(L, *tool, fileName, options);
    if (toolId == kToolSimulator && batchEngine != nullptr && handToBatchEngine(L, *batchEngine, so))
        return true;
    std::string program = nativeProgram(L.launcherFolder, tool->program);
    L.lastProgram = program;
    std::string error;
    platform::Process started;
    // A batch's engine gets a new feed here, because handing the case to the present one has just
    // failed. L.startEngine, when set, replaces the normal start only for an engine without a
    // batch feed.
    if (toolId == kToolSimulator && batchEngine != nullptr)
        started = startBatchEngine(*batchEngine, program, so, error);
    else if (toolId == kToolSimulator && L.startEngine)
        started = L.startEngine(program, L.lastArguments, so, &error);
    else
        started = platform::Process::start(program, L.lastArguments, so, &error);
    // An engine that ended before it took the case (one that takes no feed)
    // is found gone by the batch's next step.
    if (toolId == kToolSimulator && batchEngine != nullptr && started.started())
        batchEngine->hand(so.workingFolder, L.lastArguments);
    if (!started.started()) {
        platform::messages().show(LaunchFailureText(*tool, program, error), "Launch Failed",
                                  platform::mb::IconError | platform::mb::SystemModal);
        // Without this the mailbox would still announce a batch start for an engine that never
        // came up.
        if (toolId == kToolSimulator)
            b.clearBits(IpcBillboard::kSimulatorRunning, IpcBillboard::kSimulatorBatchStart);
        // L.engineProcess and L.lastProcess keep what they held, since a new process is stored
        // only after it has started.
        return false;
    }
    (toolId == kToolSimulator ? L.engineProcess : L.lastProcess) = std::move(started);
    return true;
}

int StartTool(CRunController& c, ToolKind tool, const std::string& fileName, const std::string& firstExtension,
              const std::string& secondExtension)
{
    // The simulator's options have to be built first, so it takes its own way and both extensions
    // are ignored.
    if (tool == ToolKind::Simulator)
        return StartSimulator(c, fileName);
    const std::string first = firstExtension.empty() ? fileName : ReplaceFileExtension(fileName, firstExtension);
    ToolArguments arguments{{}, {first}};
    // A pass needs an output name too: "amp.cir" with ".ckt" as the second extension records
    // "amp.cir" and "amp.ckt". DispatchTool reads it with at(), which throws when it is absent.
    if (tool == ToolKind::Include || tool == ToolKind::Param)
        arguments.files.push_back(ReplaceFileExtension(fileName, secondExtension));
    recordTool(c, tool, std::move(arguments));
    return DispatchTool(c);
}

namespace {

// The options an engine run is started with (before its netlist).
std::vector<std::string> engineOptions(CRunController& c, const std::vector<std::string>& runOptions)
{
    const LauncherState& L = c.launcher();
    // In the order of kEngineOptionNames, since one index picks both the bit and its word.
    static constexpr std::uint32_t bits[] = {opt::NoGraphics, opt::AutoMode, opt::UniqueBill};
    // The engine of a batch case ends after its run, as one of an
    // automatic run does; an engine always meets the launcher in the
    // launcher's own mailbox.
    std::uint32_t passed = L.options & opt::AutoMode ? L.options : L.options & opt::UniqueBill;
    // Outside automatic mode only the mailbox bit has survived: NoGraphics with UniqueBill gives
    // "-uniquebill" alone, and in a batch "-automode" goes before it.
    if (c.BatchRunning())
        passed |= opt::AutoMode;
    std::vector<std::string> options;
    for (std::size_t i = 0; i < 3; ++i)
        if (passed & bits[i])
            options.push_back(std::string("-") + kEngineOptionNames[i]);
    options.insert(options.end(), runOptions.begin(), runOptions.end());
    return options;
}

} // namespace

// Unlike LaunchTool, this leaves L.lastArguments and the mailbox bytes as they are, while the
// current case still runs.
bool HandCaseBehind(CRunController& c, const std::string& netlist)
{
    LauncherState& L = c.launcher();
    const ToolEntry* tool = findTool(kToolSimulator);
    if (tool == nullptr || !c.batchEngine.feeds(L.engineProcess.pid()) || !L.engineProcess.running())
        return false;
    // The folder and arguments LaunchTool hands a case.
    return c.batchEngine.handBehind(L.prep.folders.project, argumentVector(L, *tool, netlist, engineOptions(c, {})));
}

int StartSimulator(CRunController& c, const std::string& netlist, const std::vector<std::string>& runOptions,
                   EngineRoad road)
{
    ToolArguments arguments{engineOptions(c, runOptions), {netlist}};
    // Only the choice is recorded; DispatchTool turns it into a BatchEngine pointer, and with a
    // null pointer LaunchTool starts a separate process for the run.
    arguments.onBatchEngine = road == EngineRoad::BatchEngine;
    recordTool(c, ToolKind::Simulator, std::move(arguments));
    return DispatchTool(c);
}

int DispatchTool(CRunController& c)
{
    IpcBillboard& b = c.billboard();
    const ToolArguments& arguments = c.arguments;
    if (std::uint32_t id = toolIdOf(c.tool)) {
        b.setBusyWord(0);
        // The result is not passed on: a program that failed to start has already had its message,
        // and the return value speaks only of passes.
        LaunchTool(c.launcher(), id, arguments.files.empty() ? std::string() : arguments.files[0], arguments.options,
                   arguments.onBatchEngine ? &c.batchEngine : nullptr);
        b.setBusyWord(0);
        return 0;
    }
    const std::string& input = arguments.files.at(0);
    const std::string& output = arguments.files.at(1);
    if (c.tool == ToolKind::Include) {
        b.setBusyWord(1);
        IncludeOptions io;
        io.optimizer = c.options.opt || c.options.firstOpt;
        // The controller's sweepNames links the passes: it is handed over by address here, and a
        // later Param run copies it into its expressions.
        RunIncludePass(c.prep(), input, output, io, &c.sweepNames);
        b.setBusyWord(0);
        return 0;
    }
    std::string prepared = input;
    // Binning comes before the parameters are read because it may name another file, which then
    // replaces the input for both later steps. The output name stays as recorded, and an empty
    // result falls back to the input.
    if (RunBinningPass(c.prep(), input, &prepared) != 0)
        return 1;
    if (prepared.empty())
        prepared = input;
    if (c.tool == ToolKind::Param) {
        b.setBusyWord(1);
        ParamReadResult params;
        params.expressions.sweepNames = c.sweepNames;
        if (ReadParams(c.prep(), prepared, PrepFolder::Project, params) != 0)
            return 1;
        RunParamPass(c.prep(), prepared, output, params);
    }
    b.setBusyWord(0);
    return 0;
}

void QuitTool(CRunController& c, ToolKind tool)
{
    IpcBillboard& b = c.billboard();
    // The viewer falls to the default and is sent nothing, so QuitOtherTools leaves it open. An
    // engine that ForeignEngineRunning reports is left alone too.
    switch (tool) {
    case ToolKind::Schematic: b.commandSchematic(IpcBillboard::kCommandQuit); break;
    case ToolKind::TextEditor: b.commandTextEditor(IpcBillboard::kCommandQuit); break;
    case ToolKind::Simulator:
        if (!ForeignEngineRunning(c.launcher()))
            b.commandSimulator(IpcBillboard::kCommandQuit);
        break;
    default: break;
    }
}

void QuitOtherTools(CRunController& c, ToolKind kept)
{
    for (ToolKind t :
         {ToolKind::Schematic, ToolKind::TextEditor, ToolKind::Simulator, ToolKind::Viewer, ToolKind::Simulator})
        if (t != kept)
            QuitTool(c, t);
}

void OpenTextEditor(CRunController& c)
{
    if (c.closeOthers == OtherTools::Close)
        QuitOtherTools(c, ToolKind::TextEditor);
    // Written before StartTool posts the request code, so that a running editor finds the command
    // together with the request.
    c.billboard().setByte(IpcBillboard::kEditorCommand, IpcBillboard::kCommandRaise);
    StartTool(c, ToolKind::TextEditor, c.netlistName);
    c.toolWait = ToolWait::TextEditor;
}

void OpenTextEditorOnStatus(CRunController& c)
{
    const ToolEntry* editor = findTool(kToolTextEditor);
    if (!editor)
        return;
    const std::string program = nativeProgram(c.launcher().launcherFolder, editor->program);
    // A running editor counts even when its file is not found. The empty error text is enough
    // below, as only the not-installed wording can apply.
    if (!toolPresent(c.billboard(), *editor) && !toolFileExists(program)) {
        ReportPrepProgress(c.prep(), LaunchFailureText(*editor, program, {}));
        return;
    }
    OpenTextEditor(c);
}

void OpenViewer(CRunController& c, const std::string& outputName)
{
    if (c.closeOthers == OtherTools::Close)
        QuitOtherTools(c, ToolKind::Viewer);
    IpcBillboard& b = c.billboard();
    // The viewer gets no arguments, so a running one is given its file through this path before
    // the code is posted. A passed outputName wins, then the Monte Carlo output during such a
    // batch, then the netlist: "amp.cir" becomes the project folder plus "amp.out".
    if (b.byte(IpcBillboard::kViewerPresent)) {
        const bool batchOutput = c.batchState == BatchState::MonteCarlo && !c.monteOutputName.empty();
        const std::string& name = !outputName.empty() ? outputName : batchOutput ? c.monteOutputName : c.netlistName;
        b.setOutputPath(c.launcher().projectFolder + ReplaceFileExtension(name, ".out"));
    }
    StartTool(c, ToolKind::Viewer, c.netlistName);
    c.toolWait = ToolWait::Viewer;
}

void OpenSchematic(CRunController& c)
{
    if (c.closeOthers == OtherTools::Close)
        QuitOtherTools(c, ToolKind::Schematic);
    IpcBillboard& b = c.billboard();
    // A running editor is told to come forward; for an absent one a start request is left instead.
    if (b.byte(IpcBillboard::kSchematicPresent))
        b.setByte(IpcBillboard::kSchematicCommand, IpcBillboard::kCommandRaise);
    else
        b.setByte(IpcBillboard::kSchematicStartRequest, 1);
    StartTool(c, ToolKind::Schematic, c.netlistName, ".dwg", ".dwg");
    c.toolWait = ToolWait::Schematic;
}

std::string ReadInstallRoot()
{
    return platform::installRootStored();
}

} // namespace launcher
