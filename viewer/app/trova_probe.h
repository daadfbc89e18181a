// The viewer's automation object "Trova5.Probe": other programs of the suite
// plot waveform expressions in the active graph, pick the live simulation's
// analysis, reload simulation data and read values of the DSP source. It is
// a thin front over the viewer's active document and its Add Waveform
// dialog, which the program binds through ProbeHost.
#pragma once

#include "platform/automation.h"

#include <chrono>
#include <string>

namespace graphdoc {
class CTrovaDoc;
enum class SourceReads;
} // namespace graphdoc

namespace trova {

inline constexpr const char* kProbeProgId = "Trova5.Probe";
inline constexpr const char* kProbeClsid = "{892A812C-55C8-4603-9F78-A50C393958A5}";
inline constexpr const char* kDspFilterProgId = "Trova.DspComFilter";

// What the probe works on.
class ProbeHost {
public:
    virtual ~ProbeHost() = default;
    // Whether the program has its main window (no window: the dialog's
    // members do nothing).
    virtual bool HasMainWindow() const = 0;
    virtual graphdoc::CTrovaDoc* ActiveDocument() = 0;
    // File New; the new active document or null.
    virtual graphdoc::CTrovaDoc* MakeNewDocument() = 0;
    // Runs script text in the document and refreshes its views.
    virtual void RunScript(graphdoc::CTrovaDoc& document, const std::string& text, graphdoc::SourceReads reads) = 0;
    // The Add Waveform dialog: select the live source's analysis whose name
    // begins with (exact: equals) the name, ignoring case; false when none.
    virtual bool SelectAnalysis(const std::string& name, bool exact) = 0;
    virtual void ReloadSource() = 0;
    // The results file of the live simulation the probes read (empty: none
    // known).
    virtual std::string LiveResultsPath() const = 0;
    virtual std::string FilterProgId() const = 0;
    virtual bool IsDspNode(const std::string& name) = 0;
    virtual double DspScriptValue(const std::string& name) = 0;
    virtual bool ResetDsp() = 0;
    virtual void BeepError() = 0;
    // The drawing editor posted a Simulate since_posted ago: the run's
    // results are to be shown, in front, once the run has ended.
    virtual void ShowRunWhenEnded(std::chrono::milliseconds since_posted) = 0;
};

class CTrova5Probe : public platform::Dispatch {
public:
    explicit CTrova5Probe(ProbeHost& host) : host_(host) {}
    const platform::DispatchTable& dispatchTable() const override;

    // The members, by their dispatch names.
    void SetAnalysisType(int type);
    // The editor's probe: shows the traces its plot statements name and
    // nothing else (what the other statements read are values). A graph
    // that shows another run's data is left as it is: the probe's traces go
    // to a new graph window, as they do when no graph is open.
    void Plot(const std::string& script);
    // A script of the user's (a script label): runs as the Command window
    // runs it.
    void PlotVB(const std::string& script);
    void ReloadSpiceData();
    void SetAnalByName(const std::string& name);
    bool UsingDspComPlugin() const;
    bool IsDspNode(const std::string& name);
    double GetDspScriptValue(const std::string& name);
    bool ResetDspComm();
    // The editor's Simulate: the viewer shows the run once it has ended
    // (milliseconds since the Simulate was posted; a negative count is 0).
    void ShowRun(int since_posted_ms);

    // Set while GetDspScriptValue runs.
    bool DspValueRequest() const { return dsp_value_request_; }

private:
    // own_run: the active graph must show the live run's data (or none).
    void RunInActiveDocument(const std::string& script, graphdoc::SourceReads reads, bool own_run);
    bool UsingDsp() const;
    ProbeHost& host_;
    bool dsp_value_request_ = false;
};

// The analysis name a SetAnalysisType code stands for; nullptr for a code
// outside 0 to 4.
const char* AnalysisNameOfType(int type);

} // namespace trova
