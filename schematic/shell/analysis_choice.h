// The cross-probing choice of one drawing window: which analyses the
// running simulation has plots for (transient, AC, DC, operating point) and
// which one the Probe and Alter tools look at, read from and written to the
// simulator session's current plot through the launcher.
#pragma once

#include "schematic/document/automation_clients.h"
#include "schematic/view/command_state.h"

#include <array>
#include <string>
#include <string_view>

namespace schematic {

class CDravDrawing;

// Analysis numbers, as the drawing keeps them too.
enum Analysis : int { kTran = 0, kAc = 1, kDc = 2, kOp = 3 };
inline constexpr int kAnalysisCount = 4;

// Probe quantities of a drawing.
inline constexpr int kProbeVoltageCurrent = 0;
inline constexpr int kProbePower = 2;

// The analysis a plot name begins with ("tran", "ac", "dc", "op", tested in
// that order, without regard to case); -1 when none.
int AnalysisOfPlotName(std::string_view name);

// The simulator session as the frame reaches it: the drawing connected to
// the launcher, and the session object the launcher hands out.
class SimulatorSessionLink {
public:
    virtual ~SimulatorSessionLink() = default;
    // Connects and takes the session; false (and nothing held) when the
    // launcher or its session is missing.
    virtual bool Open() = 0;
    virtual std::string CurrentPlot() = 0;
    // The plot names, each ended by a line feed.
    virtual std::string PlotNames() = 0;
    virtual void SetCurrentPlot(const std::string& name) = 0;
    // Lets go of the session and the launcher connection.
    virtual void Close() = 0;
};

// The link of a drawing: its launcher connection and the launcher's
// SpiceAdvise session. A failing automation call counts as no session.
class DrawingSessionLink : public SimulatorSessionLink {
public:
    explicit DrawingSessionLink(CDravDrawing& drawing) : m_drawing(drawing) {}
    bool Open() override;
    std::string CurrentPlot() override;
    std::string PlotNames() override;
    void SetCurrentPlot(const std::string& name) override;
    void Close() override;

private:
    CDravDrawing& m_drawing;
    CSimSessionDriver m_session;
    bool m_connected = false;
};

class AnalysisChoice {
public:
    // The available flag of 0..3 after reading the session; false when the
    // session cannot be reached (the flags stay as they were then).
    bool RefreshAnalyses(int number, SimulatorSessionLink& link);
    // Takes the session's plot list and current plot: the available flags,
    // and the selection (the current plot's analysis, else the first
    // available one, else unchanged).
    void TakeSessionPlots(std::string_view currentPlot, std::string_view plotNames);

    bool IsAvailable(int number) const;
    // The selected flag of 0..3; false for any other number.
    bool GetAnalysisFlag(int number) const;
    // The first selected analysis; 0 when none is.
    int GetSelectedAnalysis() const;
    // Makes the analysis the only selected one; a number outside 0..3
    // changes nothing. Returns the number.
    int SelectAnalysis(int number);

    // The state of an analysis command: enabled with a check mark when
    // selected while the link is up and the analysis available; otherwise
    // greyed, and a selected analysis hands its selection on (transient to
    // AC, AC to DC, DC to operating point).
    CommandState AnalysisCommandState(int number, bool linkUp, bool available);

    // Writes the plot name into the session and sets the drawing's
    // analysis from its beginning (unchanged when it names none).
    static void SetSimulatorPlot(const std::string& name, SimulatorSessionLink& link, int& drawingAnalysis);
    // The session's current plot; empty without a session.
    static std::string GetSimulatorPlot(SimulatorSessionLink& link);

private:
    std::array<bool, kAnalysisCount> m_available{};
    std::array<bool, kAnalysisCount> m_selected{true, false, false, false};
};

// The probe quantity commands (Voltage/Current, Power) for the drawing's
// analysis and probe quantity.
CommandState VoltageCurrentState(bool linkUp, int drawingAnalysis, int probeQuantity);
CommandState PowerState(bool linkUp, int drawingAnalysis, int probeQuantity);

} // namespace schematic
