/*
 * Finds out which analyses the simulator session has plots for, keeps one of them selected and
 * derives command states from both. AnalysisChoice uses a SimulatorSessionLink in the order Open,
 * read or write, Close; DrawingSessionLink implements that over the drawing's launcher connection.
 * Plot names become analysis numbers by their prefix, and those numbers index the flag arrays.
 */
#include "schematic/shell/analysis_choice.h"

#include "schematic/document/drawing.h"

#include <cctype>

namespace schematic {

namespace {

bool BeginsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only the text is folded, so the prefix must be lower case. The cast matters because
        // tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

bool ValidAnalysis(int number)
{
    return number >= 0 && number < kAnalysisCount;
}

// Where the selection goes when the selected analysis is greyed.
int NextSelection(int number)
{
    switch (number) {
    case kTran: return kAc;
    case kAc: return kDc;
    case kDc: return kOp;
    // The operating point ends the chain by mapping to itself, so its selection stays put even
    // when greyed.
    default: return number;
    }
}

} // namespace

int AnalysisOfPlotName(std::string_view name)
{
    // The order must match the Analysis values, since the index is returned as the number: "TRAN3"
    // gives 0 and "dc1" gives 2.
    static constexpr std::string_view kWords[] = {"tran", "ac", "dc", "op"};
    for (int i = 0; i < kAnalysisCount; ++i) {
        if (BeginsWithNoCase(name, kWords[i]))
            return i;
    }
    return -1;
}

bool DrawingSessionLink::Open()
{
    // Drops what an earlier Open still holds, so repeated calls do not pile up launcher
    // connections.
    Close();
    if (!m_drawing.ConnectToLauncher())
        return false;
    // Set before the session is requested, so that the Close on the failure path below also
    // releases the launcher.
    m_connected = true;
    try {
        CMarriksAppDriver* launcher = m_drawing.LauncherClient();
        std::shared_ptr<platform::Dispatch> session = launcher ? launcher->GetSpiceAdvise() : nullptr;
        if (session) {
            m_session.AttachDispatch(std::move(session));
            return true;
        }
    } catch (const platform::DispatchError&) {
    }
    Close();
    return false;
}

std::string DrawingSessionLink::CurrentPlot()
{
    try {
        return m_session.IsAttached() ? m_session.GetCurrentPlotName() : std::string();
    } catch (const platform::DispatchError&) {
        return {};
    }
}

std::string DrawingSessionLink::PlotNames()
{
    try {
        return m_session.IsAttached() ? m_session.GetPlotNames() : std::string();
    } catch (const platform::DispatchError&) {
        return {};
    }
}

void DrawingSessionLink::SetCurrentPlot(const std::string& name)
{
    if (!m_session.IsAttached())
        return;
    try {
        std::string text = name;
        m_session.SetCurrentPlotName(text);
    } catch (const platform::DispatchError&) {
    }
}

void DrawingSessionLink::Close()
{
    m_session.ReleaseDispatch();
    // The flag pairs one release with one successful connect, which makes Close harmless to
    // repeat.
    if (m_connected)
        m_drawing.ReleaseLauncherDispatch();
    m_connected = false;
}

bool AnalysisChoice::RefreshAnalyses(int number, SimulatorSessionLink& link)
{
    if (!link.Open())
        return false;
    const std::string current = link.CurrentPlot();
    const std::string names = link.PlotNames();
    // Both texts are already copied out, so the link need not stay open while they are parsed.
    link.Close();
    TakeSessionPlots(current, names);
    return IsAvailable(number);
}

void AnalysisChoice::TakeSessionPlots(std::string_view currentPlot, std::string_view plotNames)
{
    m_available.fill(false);
    while (!plotNames.empty()) {
        // For "tran1\nac1\n" the first end is 5, leaving "ac1\n"; the next is 3, leaving nothing.
        // A last name without a line feed is still counted before the loop breaks.
        const std::size_t end = plotNames.find('\n');
        const std::string_view name = plotNames.substr(0, end);
        if (const int a = AnalysisOfPlotName(name); a >= 0)
            m_available[a] = true;
        if (end == std::string_view::npos)
            break;
        plotNames.remove_prefix(end + 1);
    }
    // The current plot decides the selection even when its analysis is not in the list just read.
    if (const int a = AnalysisOfPlotName(currentPlot); a >= 0) {
        SelectAnalysis(a);
        return;
    }
    for (int i = 0; i < kAnalysisCount; ++i) {
        if (m_available[i]) {
            SelectAnalysis(i);
            return;
        }
    }
}

bool AnalysisChoice::IsAvailable(int number) const
{
    return ValidAnalysis(number) && m_available[number];
}

bool AnalysisChoice::GetAnalysisFlag(int number) const
{
    return ValidAnalysis(number) && m_selected[number];
}

int AnalysisChoice::GetSelectedAnalysis() const
{
    for (int i = 0; i < kAnalysisCount; ++i) {
        if (m_selected[i])
            return i;
    }
    return 0;
}

int AnalysisChoice::SelectAnalysis(int number)
{
    if (ValidAnalysis(number)) {
        // Cleared only after the number proved valid; otherwise a bad number would leave nothing
        // selected.
        m_selected.fill(false);
        m_selected[number] = true;
    }
    return number;
}

CommandState AnalysisChoice::AnalysisCommandState(int number, bool linkUp, bool available)
{
    if (!ValidAnalysis(number))
        return {};
    if (linkUp && available)
        return {true, m_selected[number]};
    // Asking for a state can move the selection. With the link down and transient selected,
    // queries for 0, 1, 2 and 3 in turn carry it to the operating point in a single round.
    if (m_selected[number])
        SelectAnalysis(NextSelection(number));
    return {};
}

void AnalysisChoice::SetSimulatorPlot(const std::string& name, SimulatorSessionLink& link, int& drawingAnalysis)
{
    if (!link.Open())
        return;
    link.SetCurrentPlot(name);
    if (const int a = AnalysisOfPlotName(name); a >= 0)
        drawingAnalysis = a;
    link.Close();
}

std::string AnalysisChoice::GetSimulatorPlot(SimulatorSessionLink& link)
{
    if (!link.Open())
        return {};
    std::string name = link.CurrentPlot();
    link.Close();
    return name;
}

CommandState VoltageCurrentState(bool linkUp, int drawingAnalysis, int probeQuantity)
{
    // The check mark ignores the link, so a greyed command can still show as checked.
    return {linkUp && drawingAnalysis != kOp, probeQuantity == kProbeVoltageCurrent};
}

CommandState PowerState(bool linkUp, int drawingAnalysis, int probeQuantity)
{
    // AC is ruled out here as well, so with the link up and AC chosen, voltage/current is enabled
    // while power is greyed.
    return {linkUp && drawingAnalysis != kOp && drawingAnalysis != kAc, probeQuantity == kProbePower};
}

} // namespace schematic
