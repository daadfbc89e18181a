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

// The argument text as the command line carries it: options first, then the
// file-name words, in '"' when there is more than one.
std::string QuoteArgumentText(const std::string& text);
// The argument vector of a quoted argument text: words at blanks and tabs, a
// '"' pair holding blanks inside one word.
std::vector<std::string> SplitArgumentText(const std::string& text);

// Starts the tool or posts its request code. False when a start failed
// (after "Launch Failed").
bool LaunchTool(LauncherState& launcher, std::uint32_t toolId, const std::string& arguments);

// Records the program and builds its argument text, then DispatchTool.
// -1 when the argument text could not be built, else the dispatch result
// (0 done, 1 a pass failed).
int StartTool(CRunController& c, ToolKind tool, const std::string& fileName, const std::string& firstExtension = {},
              const std::string& secondExtension = {});
int DispatchTool(CRunController& c);

void OpenTextEditor(CRunController& c);
void OpenViewer(CRunController& c);
void OpenSchematic(CRunController& c);
void QuitTool(CRunController& c, ToolKind tool);
void QuitOtherTools(CRunController& c, ToolKind kept);

std::string ReadInstallRoot();
int BuildFilePairArgs(CRunController& c, std::string& out, const std::string& file, const std::string& first,
                      const std::string& second);
std::string NthFileName(int n, const std::string& text);
// The file name up to (not including) its last '.', then the extension.
std::string ReplaceFileExtension(const std::string& file, const std::string& extension);

} // namespace launcher
