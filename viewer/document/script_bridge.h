// A graph document's interpreter world. Every document owns one
// interpreter context (its plots ending in the constants plot, current plot,
// degrees flag, variables, aliases and user functions) and makes it the
// interpreter's active context while its scripts run or its view is active.
// The bridge mirrors the document's plot areas and traces into interpreter
// plots and vectors and runs script text for the document line by line.
#pragma once

#include "platform/dispatch_client.h"
#include "script/script.h"

#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace graph {
class CGraphPlot;
class CGraphTrace;
} // namespace graph

namespace graphdoc {

class CTrovaDoc;
class ViewerShell;

// What the interpreter writes while a document's script runs: kept as the
// pending output (read back by measurement labels and cursor searches) and
// passed to the Output window when the program has one.
class BridgeOutput : public script::ScriptSink {
public:
    explicit BridgeOutput(CTrovaDoc& document) : document_(document) {}
    void output(std::string_view text) override;
    void error(std::string_view text) override;
    void console(std::string_view text) override;
    std::string pending;

private:
    CTrovaDoc& document_;
};

// The text with every lone line feed made a CR LF pair, as the Output
// window shows lines.
std::string WithCrLf(std::string_view text);

// What a vector that a script reads afresh from the data source leaves
// behind: a trace of its own (as a user's script expects), or, for a
// client that shows only what its plot statements name, a trace only when
// a plot statement names it.
enum class SourceReads { ShowTraces, PlottedOnly };

class CScriptBridge {
public:
    explicit CScriptBridge(CTrovaDoc& document);
    ~CScriptBridge();
    CScriptBridge(const CScriptBridge&) = delete;
    CScriptBridge& operator=(const CScriptBridge&) = delete;

    script::ScriptContext& Context() { return context_; }
    CTrovaDoc& Document() const { return document_; }

    // --- The context: which one the interpreter works on.
    // load: the document's context becomes the active one (its view became
    // active), the one active before remembered when save_previous is set;
    // without load nothing is to be copied (the context is the document's own).
    void Activate(bool load, bool save_previous = false);
    // Whether the document's context is the interpreter's active one.
    bool HasLoadedContext() const;
    // Makes the document's context active, remembering the one before (a
    // second Enter keeps the first remembered context); Leave gives it back.
    void Enter();
    void Leave();
    // Forgets a remembered context that is going away.
    void ForgetSavedContext(const script::ScriptContext* context);

    // --- Mirroring plot areas and traces.
    // Makes the interpreter plot that stands for a plot area without one,
    // with its scale from the given x data (a copy of scale when given), and
    // makes it current; returns it. The scale shares the x data's buffers:
    // the interpreter copies shared buffers before it changes them.
    script::ScriptPlot* MirrorGraphPlot(const std::string& title, const std::string& plot_name,
                                        const std::string& analysis, const std::string& scale_name,
                                        const script::ScriptVector* scale, std::shared_ptr<script::RealData> real_data,
                                        std::shared_ptr<script::ComplexData> complex_data, int length);
    // Links a trace's x and y graph vectors to vectors of the current
    // interpreter plot, making them when missing.
    void AttachTrace(graph::CGraphTrace* trace, bool scale_allowed);
    // Takes the vector out of the plot's vector list (keeping it) and marks it orphan.
    static void UnlinkVector(script::ScriptPlot* plot, script::ScriptVector* vector);
    // Puts an unlinked vector back into the plot's vector list.
    static void RelinkVector(script::ScriptPlot* plot, script::ScriptVector* vector);
    // Takes an interpreter plot out of the plot list (keeping it) and puts it back.
    void RemovePlot(script::ScriptPlot* plot);
    void ReinsertPlot(script::ScriptPlot* plot);
    // The interpreter's current plot: the given one, or (null) the
    // successor of the current plot, else the constants plot.
    void SetCurrentPlot(script::ScriptPlot* plot);
    // The interpreter's current plot follows the document's current plot area.
    void SyncCurrentPlot();

    // --- Running script text.
    // Runs text line by line (CR LF lines; the queued script after it):
    // 0 or the interpreter's last result, 1 when an error stopped it. With
    // refresh given, *refresh says whether the graph needs repainting.
    int Execute(std::string text, bool* refresh = nullptr, SourceReads reads = SourceReads::ShowTraces);
    // Runs lines one by one, each lower-cased outside quotes by itself.
    int ExecuteLines(const std::vector<std::string>& lines);
    // Runs text that the user or a client gave the document (a menu script,
    // the Command window, the probe): as Execute, then what it printed goes
    // to the Output window and a changed graph repaints.
    int ExecuteShown(std::string text, SourceReads reads = SourceReads::ShowTraces);
    // What the last run wrote (the interpreter's output since its start).
    std::string& PendingOutput() { return output_.pending; }
    // After a run: what it wrote goes to the Output window, unless the
    // window took it as it came (with the user interface); then it is
    // emptied.
    void ShowPendingOutput();
    // Script text (of the runs command) to run after the running text, in
    // place of what was queued before.
    void QueueScript(const std::string& text) { queued_ = text; }
    const std::string& QueuedScript() const { return queued_; }
    int RunDepth() const { return run_depth_; }
    // Interpreter plots read from the data source on a command's behalf
    // (the case plots of Plot All Cases): copies that a new batch or another
    // source makes stale, dropped before they are read again. Each with the
    // name it was made under.
    struct SourcePlotCopy {
        script::ScriptPlot* plot = nullptr;
        std::string name;
    };
    std::vector<SourcePlotCopy>& SourcePlotCopies() { return source_plot_copies_; }

    // Re-spaces an assignment line so that every operator stands between
    // single spaces (numbers with signed exponents stay whole).
    static std::string RespaceOperators(const std::string& line);
    // Whether the line, just run, asks for a repaint of the document.
    bool NeedsRefresh(const std::string& line) const;

private:
    class PlottedOnlyRun;
    int RunLine(const std::string& line);
    // Runs the update a script's update command asked for, once its line has ended.
    void RunRequestedUpdate();
    // After a line: an error flagged by the output stops the run (1 comes
    // back through result); the interpreter's error state stops it too.
    bool StopAfterLine(int& result, bool show_pending);
    bool NextLine(std::string& text, std::string& line);

    CTrovaDoc& document_;
    BridgeOutput output_;
    script::ScriptContext context_;
    script::ScriptContext* saved_ = nullptr;
    bool entered_ = false;
    int run_depth_ = 0;
    bool mirrored_ = false;
    std::string queued_;
    std::vector<SourcePlotCopy> source_plot_copies_;

    // --- Sendscript: a block of script lines sent to the simulator's session
public:
    enum SendState { kSendCollecting = 0, kSendBegun = 1, kSendIdle = 2, kSendPending = 3 };
    // The sendscript command's word: "begin" (any case) starts a block on
    // the next line, any other word ends one.
    void CTrovaScriptSendScript(const std::string& word);
    // Passes a line about to run (lower-cased and re-spaced): 1 when the
    // interpreter runs it (it may have been emptied), 0 when not.
    int FilterSendScript(std::string& line);
    // 0 when the running launcher's object was reached, 1 when not.
    int ConnectLauncher();
    // The session's answer to the text, or "Connection to Tessaly4 Failed".
    std::string SendToSimulator(const std::string& text);
    void DisconnectLauncher();
    int GetSendState() const { return send_state_; }

private:
    // Sends the collected block (state kSendPending); the filter's result.
    int SendPending(const std::string& line);
    int send_state_ = kSendIdle;
    std::string send_text_;
    std::unique_ptr<platform::CMarriksAppDriver> launcher_;
};

// Raised when the application closes while a script runs: the run ends with
// "Script Failure".
struct ScriptAborted : std::runtime_error {
    ScriptAborted() : std::runtime_error("the application is closing") {}
};

// Lets the windows handle the messages waiting while a script runs; throws
// ScriptAborted when the application is closing.
void PumpScriptMessages(ViewerShell& shell);

// Lower-cases a script line outside double quotes, except the names of the
// files that load, runs and write read or write and a source comment (" // "
// and the file a vector came from): file names keep their case on a file
// system that tells cases apart.
void LowerCaseScriptLine(std::string& line);

// Interpolates the vector's real data from its scale onto the new scale
// (degree 1); false, the vector unchanged, when that fails.
bool ResampleVector(script::ScriptVector* vector, const script::ScriptVector* scale,
                    const script::ScriptVector* new_scale);

} // namespace graphdoc
