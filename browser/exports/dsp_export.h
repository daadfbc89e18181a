// DSP mode of the Export dialog: the rule check of the drawing, a
// simulation of the project through the launcher, the check of the
// project's parameter file and the code generator for the chosen target.
// The waits on the launcher are bounded and end when the launcher goes.
#pragma once

#include "browser/dspcode/dsp_checks.h"
#include "browser/exports/export_choices.h"

#include <string>
#include <vector>

class IpcBillboard;

namespace browser {

class SpiceDoc;

// What DSP mode needs of the launcher link and of time.
class DspExportLink {
public:
    virtual ~DspExportLink() = default;
    // The mailbox of the launcher link; null when there is none.
    virtual IpcBillboard* Mailbox() = 0;
    // Whether one of the library's documents is the current project.
    virtual bool HasCurrentProject() = 0;
    // Asks the launcher to simulate the project (returns at once).
    virtual void SimulateProject() = 0;
    // Lets about ms pass while the user interface is served.
    virtual void Wait(int ms) = 0;
};

// How long each wait may last.
struct DspExportLimits {
    int stepMs = 50;
    int quitMs = 10000;        // the simulator to quit
    int simulationMs = 600000; // the launcher to finish the simulation request
};

// The messages of DSP mode.
inline constexpr const char* kDspNoLauncherMessage =
    "Please close all projects except \r\nthe one to be used for exoprt DSP...\r\n";
inline constexpr const char* kDspCloseSimulatorMessage = "Please close Simtrel, then press OK";
inline constexpr const char* kDspParFileMessage = "Rule check errors, see .err file\r\n";
inline constexpr const char* kDspLauncherGoneMessage =
    "The launcher ended before the simulation finished. No DSP code was generated.";
inline constexpr const char* kDspTimedOutMessage = "The simulation did not finish in time. No DSP code was generated.";

enum class DspExportOutcome {
    Generated,
    RulesFailed,
    NoLauncher,
    LauncherGone,
    TimedOut,
    ParametersFailed,
    GenerationFailed,
};

struct DspExportRun {
    DspExportOutcome outcome = DspExportOutcome::RulesFailed;
    std::vector<std::string> messages; // what the user was told, in order
};

// The live parts of a configuration as the DSP checks see them.
std::vector<dspcode::DspPart> DspPartsOf(SpiceDoc& doc, int config);

// OK in DSP mode for the target row `choice`; every message is also shown.
DspExportRun RunDspExport(SpiceDoc& doc, int choice, ExportChoices& remembered, DspExportLink& link,
                          const DspExportLimits& limits = {});

} // namespace browser
