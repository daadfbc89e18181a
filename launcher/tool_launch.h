// Starting the suite's programs and the simulator engine from the launcher
// folder, or asking a running one through the mailbox to come forward; and
// running the two preprocessing passes in the launcher's own process.
#pragma once

#include "launcher/run_controller.h"

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

struct LauncherState;
class BatchEngine;

// Tool ids: four characters compared as one 32-bit value.
constexpr std::uint32_t ToolId(const char (&id)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(id[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[3])) << 24;
}
constexpr std::uint32_t kToolSimulator = ToolId("QEAA");
constexpr std::uint32_t kToolTextEditor = ToolId("QEAB");
constexpr std::uint32_t kToolViewer = ToolId("QEAC");
constexpr std::uint32_t kToolSchematic = ToolId("QEAD");

// Starts the tool on a file (stored form; the tool is given its native path,
// after the options, and the viewer is given nothing), or posts its request
// code. False when a start failed (after "Launch Failed"). With a batch
// engine, the simulator's run is handed to the engine that runs on its feed,
// or to one started for it on a new feed (see batch_engine.h).
bool LaunchTool(LauncherState& launcher, std::uint32_t toolId, const std::string& fileName,
                const std::vector<std::string>& options = {}, BatchEngine* batchEngine = nullptr);

// Hands the next case of a Monte Carlo batch (its netlist, stored form)
// to the batch's engine behind the case it runs, with the arguments
// LaunchTool would hand it (see BatchEngine::hand); false when no batch's
// engine runs or one case waits behind already.
bool HandCaseBehind(CRunController& c, const std::string& netlist);

// Records the program and its arguments, then DispatchTool: a tool is
// started on the file name with its extension replaced by the first
// extension (when one is given); a pass reads that file and writes the one
// with the second extension. 0 done, 1 a pass failed.
int StartTool(CRunController& c, ToolKind tool, const std::string& fileName, const std::string& firstExtension = {},
              const std::string& secondExtension = {});
// Starts the simulator engine on a netlist (stored form) as StartTool does:
// the options of an automatic run first, then runOptions ("/xa",
// "-montecarlo=LOTS,CASES"); a case of a batch may go to the batch's engine
// (the run controller's BatchEngine) with the same arguments.
int StartSimulator(CRunController& c, const std::string& netlist, const std::vector<std::string>& runOptions = {},
                   EngineRoad road = EngineRoad::OwnProcess);
int DispatchTool(CRunController& c);

void OpenTextEditor(CRunController& c);
// The text editor that a run's completion status asks for: a text editor
// that neither runs nor is installed stops nothing, the status display
// says why it did not open.
void OpenTextEditorOnStatus(CRunController& c);
void OpenViewer(CRunController& c, const std::string& outputName = {});
void OpenSchematic(CRunController& c);
void QuitTool(CRunController& c, ToolKind tool);
void QuitOtherTools(CRunController& c, ToolKind kept);

std::string ReadInstallRoot();
// The file name up to (not including) its last '.', then the extension.
std::string ReplaceFileExtension(const std::string& file, const std::string& extension);

} // namespace launcher
