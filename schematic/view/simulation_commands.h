// The simulation commands of a drawing window: Simulate (which drawing is
// the project, the drawing's parameters, the browser's run request),
// Export DSP, the simulation-control sheet and its pages, the set-up list,
// the netlist and text editors. The browser object and the set-up server do
// the work; these functions decide what to ask of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace schematic {

class CDravDrawing;

// Command ids.
enum SimulationCommand : int {
    kCmdSimulate = 32889,
    kCmdSimulationControl = 32888,
    kCmdStandardSetup = 33111,
    kCmdToleranceSetup = 33116,
    kCmdEditSetup = 32880,
    kCmdSetupFirst = 40200,
    kCmdSetupLast = 40299,
    kCmdNetListEdit = 32886,
    kCmdTextEdit = 32887,
    kCmdRunViewer = 33099,
    kCmdRunViewerButton = 32890,
    kCmdExportDsp = 33182,
    kCmdRefreshOpValues = 32962,
};

// The project's drawing path from the browser's project name ("Project :: "
// and the path); empty when it lacks the prefix.
std::string ProjectPathOf(std::string_view projectName);

// The set-up names of the server's list: each name ends at a line feed; an
// empty name, or text after the last line feed, ends the list.
std::vector<std::string> ParseSetupNames(std::string_view names);

// What a drawing's simulation commands keep between calls: the
// configuration simulated last (-1 before), and the re-net request that the
// next Simulate hands on.
struct SimulationState {
    int opConfig = -1;
    bool reNet = false;
};

class SimulationCommands {
public:
    SimulationCommands(CDravDrawing& drawing, SimulationState& state) : m_drawing(drawing), m_state(state) {}

    // The Simulate road; parameters is the drawing's parameter text.
    void Simulate(const std::string& parameters);
    void ExportDsp();
    // Makes this drawing the project when the project's drawing is open in
    // this editor and hands over its launcher link; true when it did.
    bool JoinProjectIfOpen();
    void SimulationControl();
    // 33111-33116: one page of the simulation-control sheet.
    void SetupDialog(int id);
    void NetListEdit();
    void TextEdit();
    // Whether the operating-point values can be refreshed: the current
    // configuration is the one simulated last.
    bool OpValuesCurrent() const;

private:
    // Steps 2-4 of Simulate and Export DSP: false when the command stops.
    // ask: the question whether to simulate the current project.
    bool ChooseProject(bool ask, bool& inProject);

    CDravDrawing& m_drawing;
    SimulationState& m_state;
};

} // namespace schematic
