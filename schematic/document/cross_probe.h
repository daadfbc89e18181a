// Cross-probing: what a probe click on a node, a pin, a test point or a part
// asks of the simulator's session (does the vector exist, the operating-point
// values) and sends to the waveform viewer (the plot script), the scripts of
// differential and pin-to-pin probes, and the scripts a label carries.
//
// Every name taken from a drawing passes IsCommandSafeName before it is
// written into a command: a drawing may come from elsewhere. The scripts an
// embedded plot stores are held to plotting and assignment
// (IsStoredProbeScriptAllowed), so that opening or drawing such a drawing
// never runs another command.
#pragma once

#include "schematic/document/automation_clients.h"

#include <memory>
#include <string>
#include <string_view>

namespace schematic {

class CDravDrawing;
class CPartBrowserDriver;

// The drawing's analysis for probing (the numbers the frame's analysis
// choice uses) and its probe quantity.
namespace probe {
inline constexpr int kTran = 0;
inline constexpr int kAc = 1;
inline constexpr int kDc = 2;
inline constexpr int kOp = 3;
inline constexpr int kQuantityVoltageCurrent = 0;
inline constexpr int kQuantityPower = 2;
} // namespace probe

// Device letters whose devices have no operating-point data.
inline constexpr std::string_view kNoOpDataLetters = "kKxXtTeEfFgGhHoOuUsSwW*";
bool HasNoOpData(std::string_view deviceName);

// The text up to its first space, tab, carriage return or line feed.
std::string CutAtBlank(std::string_view text);

// "@q1[ic]" gives "ic(q1)"; any text not of that form is returned as it is.
std::string RewriteDeviceVector(std::string_view text);

// The script of a two-node probe (first and second node as vector texts,
// "0" for ground). Not placing: the target line "Trova" comes first.
std::string MakeDifferentialScript(std::string_view first, std::string_view second, int analysis, bool place);

// The pin-to-pin script of a two-pin part: "VDelta_" and the label name;
// a pin text is empty when its pin is absent. Empty when both are.
std::string MakePartDeltaScript(std::string_view labelName, std::string_view pin1, std::string_view pin2, int analysis,
                                bool place);

// The script the viewer's probe object plots for a vector (AC: phase and dB
// traces of the plotted name; otherwise one plot line).
std::string ViewerPlotScript(std::string_view vector, std::string_view plottedName, int analysis);

// The script an embedded plot keeps for a vector.
std::string PlacedWaveformScript(std::string_view vector, int analysis);

// Whether a script stored with an embedded plot may be run: every line is
// empty, "plot" with an expression, or an assignment "name = expression"
// whose name is not a plain word (no command of the viewer is one); the
// expressions hold no character that separates commands, redirects output
// or quotes.
bool IsStoredProbeScriptAllowed(std::string_view script);

// A label's script: its first line names the target, the rest is the script.
enum class ScriptTarget { Viewer, Simulator, Parameters, Unknown };
struct LabelScript {
    ScriptTarget target = ScriptTarget::Unknown;
    std::string script;
};
LabelScript SplitLabelScript(std::string_view text);

// The partners cross-probing talks to. The drawing's (DrawingProbePartners)
// reach the session through the launcher and the viewer's probe object
// through the session bus; tests give recording ones.
class CrossProbePartners {
public:
    virtual ~CrossProbePartners() = default;
    // Connects to the launcher and attaches its simulator session; false
    // when either is missing (nothing is then held).
    virtual bool OpenSession(CSimSessionDriver& session) = 0;
    // Lets go of the session and the launcher connection.
    virtual void CloseSession(CSimSessionDriver& session) = 0;
    // The launcher's viewer object (its TrovaAdvise); false when none.
    virtual bool OpenLauncherViewer(CTrovaProbeDriver& viewer) = 0;
    // The running viewer's probe object ("Trova5.Probe"); false when the
    // viewer does not run or the object cannot be had.
    virtual bool OpenViewerProbe(CTrovaProbeDriver& viewer) = 0;
    // Lets go of the launcher connection that OpenLauncherViewer took.
    virtual void CloseLauncher() = 0;
};

class DrawingProbePartners : public CrossProbePartners {
public:
    explicit DrawingProbePartners(CDravDrawing& drawing) : m_drawing(drawing) {}
    bool OpenSession(CSimSessionDriver& session) override;
    void CloseSession(CSimSessionDriver& session) override;
    bool OpenLauncherViewer(CTrovaProbeDriver& viewer) override;
    bool OpenViewerProbe(CTrovaProbeDriver& viewer) override;
    void CloseLauncher() override;

private:
    CDravDrawing& m_drawing;
};

// The probe settings of a drawing window, and what a probe leaves behind.
struct ProbeState {
    int analysis = probe::kTran;
    int quantity = probe::kQuantityVoltageCurrent;
    // The first node of a two-node probe, while Ctrl is held.
    std::string pendingFirstNode;
    // The message the view shows when the probe button is released.
    std::string message;
};

// What the operating-point window is to show.
struct OpReadout {
    std::string text;
    bool device = false;
};

// What a probe asks of the window after the click.
struct ProbeResult {
    bool probed = true;  // false: nothing could be probed (the click beeps)
    bool showOp = false; // show `op` in the operating-point window
    OpReadout op;
    std::string placeScript;          // a plot to embed at the click (Shift held)
    bool differentialStarted = false; // the first node of a two-node probe is held
    bool differentialEnded = false;   // a two-node probe completed
    bool plotted = false;             // the viewer took a plot
};

// The probe operations of one drawing window on its partners.
class CrossProbe {
public:
    CrossProbe(CrossProbePartners& partners, ProbeState& state) : m_partners(partners), m_state(state) {}

    // A node by its name (a node name, or a test-point part's name); wire
    // is set for a wire or a pin. letter is the item's part key (0: none).
    ProbeResult ProbeNode(std::string name, bool wire, char letter, bool ctrl, bool place);
    // A part by its device name (instance name appended already) and part
    // key; deltaScript is the part's pin-to-pin script for a Ctrl-click.
    ProbeResult ProbePart(const std::string& device, char letter, bool ctrl, bool place,
                          const std::string& deltaScript);

    // Asks the session whether the vector holds a waveform; for the letter
    // 'Y' the working form of the name replaces it.
    bool CheckVectorAvailable(std::string& vector, char letter);
    // The current (mode 1) or power (mode 2) vector of a device; mode 3
    // takes the drawing's probe quantity. Empty when there is none.
    std::string MakeDeviceProbeVector(const std::string& device, int quantity, int mode, bool plotting, char letter);
    // Plots a vector in the viewer; false when no path took it.
    bool PlotInViewer(const std::string& vector, int newPlot, char letter);
    // The session's operating-point values of a node or a device.
    OpReadout ShowOperatingPoint(const std::string& name, bool device);
    // Sends a label's script to its target (the explicit Send Script
    // command only; the window starts the viewer first when it does not
    // run); false after a beep and a message. paramWarn is the
    // parameter-change warning setting, which the browser may change.
    bool SendScript(std::string_view text, bool& paramWarn, CPartBrowserDriver* browser);

private:
    bool Refuse(const std::string& name);
    // Sends one command and returns the session's error text.
    static std::string Send(CSimSessionDriver& session, std::string command);

    CrossProbePartners& m_partners;
    ProbeState& m_state;
};

} // namespace schematic
