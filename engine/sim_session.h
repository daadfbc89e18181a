// The engine's session object: the automation object that the engine hands
// to the launcher (its SpiceAdvise property), through which the schematic
// editor, the viewer and the Alter dialog reach the running simulation.
//
// Dispatch ids (counted from 0):
//   0 Application, 3 Parent (the object itself), 1 FullName (the engine
//   program), 2 Name ("Tessaly4"), 4 Visible, 5 Quit, 6 CircuitName,
//   7 CircuitFullName, 8 Version,
//   9 OutputText: what the commands of the last SendCommand printed,
//   10 ErrorText: their error and warning messages (empty: success),
//   11 SendCommand(text): command lines for the interpreter and the
//      simulator, separated by CR, LF or CR LF,
//   12 Busy: an analysis runs, 13 Execute(text): like SendCommand, leaving
//   9 and 10 as they were, 14 Source (the netlist), 15 Alter(text): the
//   command "alter <text>", 16 Paused,
//   17 CurrentPlot (read and written), 18 PlotNames (each ended by a line
//   feed), 19 Plots (separated by line feeds), 20 SelectedPlot (the same
//   current plot, for the data calls), 21 Vectors (of the current plot, each
//   with its flag character: 0x01 complex, 0x04 scale, and a line feed),
//   22 GetVector(x, y), 23 GetVectorLength(name), 24 GetVectorData(x, y,
//   start, count): data objects (null: no such data),
//   25 Run, 26 Pause, 27 Stop (the analysis that runs ends at its next
//   point, keeping what it has made; a script that runs ends at its next
//   line or loop turn).
#pragma once

#include "engine/engine_script.h"
#include "engine/session_services.h"
#include "platform/automation.h"

#include <memory>
#include <string>

namespace engine {

class CSimSession : public platform::Dispatch, public std::enable_shared_from_this<CSimSession> {
public:
    CSimSession(EngineScript& script, EngineControl& control);
    const platform::DispatchTable& dispatchTable() const override;
    platform::DispId firstDispId() const override { return 0; }

    // SendCommand: runs the text and keeps its output and messages.
    void SendCommand(const std::string& text);
    const std::string& OutputText() const noexcept { return output_; }
    const std::string& ErrorText() const noexcept { return errors_; }

    EngineScript& script() noexcept { return script_; }
    EngineControl& control() noexcept { return control_; }
    bool visible = false;

private:
    EngineScript& script_;
    EngineControl& control_;
    std::string output_;
    std::string errors_;
};

inline constexpr const char* kEngineVersion = "4.0";

} // namespace engine
