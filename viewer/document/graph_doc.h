// The graph document: one open graph. It owns the plot areas stacked on its
// page, the labels drawn over them, the undo and redo chains, its display
// options and margins, and the script bridge through which scripts run
// against it. It is plain C++ over the graph model; the viewer's windows
// reach it through their views and it reaches them through the program's
// ViewerShell.
//
// Ownership: the document owns every plot of its plot list and pending plot
// list, every label of its label list and every undo and redo record.
#pragma once

#include "platform/device_context.h"
#include "platform/records.h"
#include "viewer/document/graph_doc_file.h"
#include "viewer/document/graph_doc_input.h"
#include "viewer/document/graph_doc_undo.h"
#include "viewer/document/rich_text_converter.h"
#include "viewer/document/script_bridge.h"
#include "viewer/document/viewer_program.h"
#include "viewer/graph/graph_label.h"
#include "viewer/graph/graph_plot.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace graphdoc {

class UndoRecord;

// Where a label is anchored for printing: a plot, a band of the page and a
// position inside the band in 1/10000 of its width and height.
struct LabelAnchor {
    graph::CGraphPlot* plot = nullptr;
    int band = 0; // 0 the page, 1 below the plot, 2 the plot, 3 above the topmost plot
    int x = 0;
    int y = 0;
};

// The colour of an instrument capture's channel by its y data name: "CH1"
// to "CH4", a name holding "math", else black.
std::uint32_t InstrumentChannelColour(const std::string& y_data_name);

// Makes a document's interpreter context the active one for a scope, so
// that what the plots do to their interpreter plots reaches that document's
// world (nothing changes for a document without a script bridge).
class DocumentScope {
public:
    explicit DocumentScope(const CTrovaDoc& document);
    DocumentScope(const DocumentScope&) = delete;
    DocumentScope& operator=(const DocumentScope&) = delete;

private:
    std::optional<script::ActiveScriptContext> use_;
};

class CTrovaDoc : public graph::GraphDocument {
public:
    explicit CTrovaDoc(ViewerProgram& program);
    ~CTrovaDoc() override;
    CTrovaDoc(const CTrovaDoc&) = delete;
    CTrovaDoc& operator=(const CTrovaDoc&) = delete;

    ViewerProgram& Program() const { return program_; }
    const GraphPreferences& Preferences() const { return program_.Preferences(); }
    ViewerShell& Shell() const { return program_.Shell(); }
    CScriptBridge* Bridge() const { return bridge_.get(); }
    // The document's title: its file name, or "Graph%d" while it has none.
    std::string Title() const;
    const std::string& Path() const { return path_; }
    void SetPath(const std::string& path) { path_ = path; }
    int DocumentNumber() const { return document_number_; }

    // --- Lifecycle
    // Prepares an untitled document: preferences loaded, script bridge made;
    // false (after "Unable to create script engine.") when it could not be.
    bool OnNewDocument();
    // Reads the file into this (empty) document; false after a message.
    bool OnOpenDocument(const std::string& path);
    // Writes the document to the file; false after a message.
    bool OnSaveDocument(const std::string& path);
    // The program is told that the document closes.
    void OnCloseDocument();
    bool IsModified() const { return modified_; }
    // Neither plots nor labels.
    bool IsEmpty() const { return plots_.empty() && labels_.empty(); }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }

    // --- Plots and the current plot
    const std::list<graph::CGraphPlot*>& Plots() const { return plots_; }
    const std::list<graph::CGraphPlot*>& PendingPlots() const { return pending_plots_; }
    graph::CGraphPlot* CurrentPlot() const { return current_plot_; }
    bool SetCurrentPlot(graph::CGraphPlot* plot);
    bool FindPlotByName(const std::string& name);
    bool SelectTraceByName(const std::string& text);
    void RefreshViewsAndScaling() override;
    bool GetBackgroundColor(std::uint32_t& colour) const;
    bool PlotsShareXAxis(bool names_only) const;
    // Appends a plot area the document is to own to its plot list.
    void AppendPlot(graph::CGraphPlot* plot);

    // --- Display toggles
    void OnShowTraceIdTags();
    void OnShowIdTagsAndLegend();
    void OnShowPlotNames();
    void OnShowIdsAtBottom();
    void OnHideTraceIdLegend();
    // Whether the last two are enabled now.
    bool CanToggleIdLegendPlace() const;

    // --- Plot management, lookups and label anchoring (graph_doc_plots.cpp)
    void MergePlotVectors();
    // Binds a loaded document to the interpreter; false when the script
    // engine could not be made.
    bool AttachScriptEngine();
    graph::CGraphPlot* FindPlotAtPoint(const platform::Point32& point) const;
    graph::CGraphPlot* FindPlotByNameBox(const platform::Point32& point) const;
    graph::CGraphPlot* FindPlotByLegend(const platform::Point32& point) const;
    graph::CBaseLabel* HitTestLabels(const platform::Point32& point) const;
    graph::CBaseLabel* GetLastLabel() const;
    bool HitTestLabelAnchors(const platform::Point32& point, graph::CBaseLabel*& label) const;
    void SelectAllLabels(bool selected, graph::LabelView* view);
    graph::CGraphPlot* GetFirstPlot() const;
    graph::CGraphPlot* GetPlotByName(const std::string& name, bool include_pending) const;
    LabelAnchor FindPlotAreaAt(const platform::Point32& point) const;
    platform::Point32 GetLabelFrame(const LabelAnchor& anchor) const;
    void SetPendingPlotName(const std::string* name);
    std::string GetUniquePlotName(bool keep);
    int NextWaveNumber();
    graph::CGraphTrace* FindTraceByWaveNumber(int wave) const;
    graph::CGraphTrace* HitTestTraces(const platform::Point32& point, bool also_tags) const;
    graph::CGraphTrace* HitTestIdLegend(int x, int y);
    std::vector<graph::CGraphTrace*> CollectAllTraces() const;
    // The update run number a trace's y name carries ("#" and digits).
    static int RunNumberOfName(const std::string& y_name);

    // --- Labels
    const std::list<graph::CBaseLabel*>& Labels() const { return labels_; }

    // --- Adding traces (graph_doc_add.cpp)
    // Adds a trace the document is to own to the plot (from_removed: it comes
    // back from the plot's removed list); false when the plot already shows
    // it (the caller keeps the trace) or after "Not enough memory to add trace.".
    bool AddTrace(graph::CGraphPlot* plot, graph::CGraphTrace* trace, bool from_removed) override;
    bool AddUpdatedTrace(graph::CGraphPlot* plot, graph::CGraphTrace* trace);
    // A new plot area for the trace, in no list yet, made current; its
    // interpreter plot is the given one (with x its scale) or, with none
    // given, one mirrored from the trace, returned through the arguments.
    graph::CGraphPlot* CreatePlot(graph::CGraphTrace* trace, script::ScriptPlot*& script_plot,
                                  script::ScriptVector*& x_vector);
    // A new plot area for the trace, shown at the end of the plot list and
    // made current; null (the trace's vectors deleted) when it could not be made.
    graph::CGraphPlot* ShowNewPlotFor(graph::CGraphTrace* trace);
    // Whether a trace of the plot is the trace or shows its y data.
    static bool PlotHasTraceLinkedTo(const graph::CGraphPlot& plot, const graph::CGraphTrace& trace);
    // A new trace takes its wave number (a free one unless it repeats the
    // trace that carries its number) and, from an instrument, its channel colour.
    void GiveWaveNumber(graph::CGraphTrace& trace);
    void ColourInstrumentChannel(graph::CGraphTrace& trace);
    // A trace built from the Add Waveform dialog's current source: into the
    // current plot when it fits there, else into a new plot; the complex
    // parts the modifiers name are made in the interpreter. False when the
    // trace was refused (it is gone then).
    bool AddSourceTrace(graph::CGraphTrace* trace, const std::string& x_modifier, const std::string& y_modifier,
                        bool new_plot, bool implicit_x, bool register_trace);
    // Takes the trace in every case: into the plot of that name, or a new
    // plot that takes the name; false when it was refused or "plot" failed.
    bool AddTraceToNamedPlot(graph::CGraphTrace* trace, const std::string& plot_name);
    // A deep copy of the trace into the plot of that name of another
    // document (brought forward, or made with that title).
    bool CopyTraceToDocument(const graph::CGraphTrace* trace, const std::string& document_name,
                             const std::string& plot_name);
    // Whether the trace needs a new plot rather than the current one; the
    // current plot may change to the pending plot name's, and log axes pass
    // to the trace.
    bool SourceTraceNeedsPlot(graph::CGraphTrace& trace, const std::string& new_x_name, bool register_trace);
    void RunSourceLines(graph::CGraphPlot& plot, bool x_complex, bool y_complex, const std::string& x_name,
                        const std::string& y_name, const std::string& new_x_name, bool made_plot,
                        const std::string& x_modifier, const std::string& y_modifier, bool register_trace);
    // A complex source trace whose modifier made a trace of its own leaves
    // the plot, so that the modified trace is the one shown.
    void LeaveModifiedTraceOnly(graph::CGraphPlot& plot, graph::CGraphTrace* source, const std::string& modified_name);
    void TakeUpdatedTrace(graph::CGraphPlot* plot, graph::CGraphTrace* trace) override { AddUpdatedTrace(plot, trace); }

    // --- Undo and redo (graph_doc_undo.cpp)
    // Records the addition of a trace (kind 3, or 5 when it came back from
    // the removed list; kind 4 for an updated trace) when undo is on; throws
    // std::bad_alloc with nothing recorded.
    void RecordTraceAddition(graph::CGraphTrace* trace, int kind);
    // Whether edits make undo records now (undo enabled, memory saving off).
    bool UndoRecordingOn() const;
    // --- Drawing the page (graph_doc_draw.cpp)
    // Draws the whole page into the rectangle: margins, plot areas, ID
    // legend, then the labels over everything.
    void Draw(platform::DeviceContext& dc, const platform::Rect32& rect, bool printing);
    // Draws the ID legend from (x0, y), wrapping rows at right_limit; the y
    // of the last row (0 when there is no current plot).
    int DrawIdLegend(platform::DeviceContext& dc, int x0, int y, int right_limit);
    // Measures the ID legend's rows without drawing: their total height.
    int DrawIdTags(platform::DeviceContext& dc, int x0, int right_limit, int* rows = nullptr);
    int GetLegendMarginX() const;
    // The four margins in pixels of the device.
    platform::Rect32 GetMarginsInPixels(const platform::DeviceContext& dc) const;
    // Measures the device (null: the screen) and recomputes the program's
    // device metrics when its pixels per millimetre changed; that ratio.
    double ComputeDeviceMetrics(const platform::DeviceContext* dc);
    void InvalidatePlotArea(graph::CGraphPlot* plot, bool whole_width);
    // Whether the page shows the ID legend now.
    bool ShowsIdLegend() const;
    bool IsInPlaceActive() const override { return Shell().IsInPlaceActive(*this); }
    // What the plot areas and labels ask of the drawing.
    void InvalidatePlotArea(graph::CGraphPlot* plot) override { InvalidatePlotArea(plot, true); }
    int CursorBoxSize() const override;
    platform::LogFont DefaultLabelFont() const override { return Preferences().Values().label_font; }
    std::uint32_t LabelFontColour() const override { return Preferences().Values().label_font_color; }
    std::uint32_t LabelBorderColour() const override { return Preferences().Values().border_color; }
    int PenWidth(int kind) const override;
    bool IsEmbeddedView() const override { return IsServed(); }
    // Labels whose font follows the document keep their height relative to
    // the plot width while the label auto-scale flag is set.
    bool RelativeLabelFonts() const override { return auto_scale_labels_ != 0; }
    // The font of a new plain label: the default label font, its height
    // relative to the reference width while labels follow the document.
    platform::LogFont NewLabelFont() const;
    double PrintingScale(const platform::DeviceContext& dc) const override;
    std::optional<platform::Point32> LabelPrintPoint(const graph::CBaseLabel& label) const override;
    void RecordLabelAnchor(graph::CBaseLabel& label, const platform::Point32& point) override;
    bool ShowsPlotNames() const override { return !IsServed() || show_plot_names_ != 0; }
    bool BoxesCurrentPlotName() const override { return !IsServed() || IsInPlaceActive(); }
    graph::TraceDrawContext GetTraceDrawContext(const graph::CGraphPlot* plot) const override;
    std::unique_ptr<platform::DeviceContext> ClientDc() override { return Shell().ViewClientDc(*this); }
    void InvalidateViewRect(const platform::Rect32& rect) override { Shell().InvalidateViewRect(*this, rect); }

    // --- Script commands: traces, plots and labels that interpreter commands
    // make (graph_doc_script.cpp, graph_doc_labels_script.cpp)
    // The vector-to-trace entry: makes sure the vector y is shown by a trace
    // of the plot (built from its data, or re-attached to the trace that
    // shows its name); returns the vector that now holds the data, or null.
    // plot and link come back changed when a plot or a trace was made.
    script::ScriptVector* TraceForVector(graph::CGraphPlot*& plot, script::GraphLink& link, const std::string& x_name,
                                         const std::string& y_name, script::ScriptPlot* script_plot,
                                         script::ScriptVector* x, script::ScriptVector* y, bool no_source,
                                         bool force_new);
    script::ScriptVector* AddTraceFromVector(graph::CGraphPlot*& plot, script::GraphLink& link,
                                             const std::string& x_name, const std::string& y_name,
                                             script::ScriptPlot* script_plot, script::ScriptVector* x,
                                             script::ScriptVector* y);
    script::ScriptVector* ReattachTraceToVector(graph::CGraphPlot* plot, script::GraphLink& link,
                                                const std::string& x_name, const std::string& y_name,
                                                script::ScriptPlot* script_plot, script::ScriptVector* x,
                                                script::ScriptVector* y, bool override_pending);
    // Reading the vector afresh from the Add Waveform dialog's data source.
    script::ScriptVector* AddTraceFromSource(graph::CGraphPlot*& plot, script::GraphLink& link,
                                             const std::string& x_name, const std::string& y_name,
                                             script::ScriptPlot* script_plot, script::ScriptVector* x,
                                             script::ScriptVector* y);
    // The plot command: y against x in the plot (moved from the pending list
    // to the shown ones); trace is the trace that shows y, or the new one.
    void PlotVectorAgainst(graph::CGraphPlot* plot, graph::CGraphTrace*& trace, const std::string& x_name,
                           const std::string& y_name, script::ScriptPlot* script_plot, script::ScriptVector* x,
                           script::ScriptVector* y);
    // Gives the trace new names and data from the two vectors; false when
    // nothing changed.
    bool UpdateTraceData(graph::CGraphTrace* trace, const std::string& x_name, const std::string& y_name,
                         script::ScriptVector* x, script::ScriptVector* y);
    // A plot area for the interpreter plot at the head of the pending list,
    // with a trace for each permanent vector other than the scale (unless
    // with_traces is false).
    graph::CGraphPlot* MakePlotForScriptPlot(const std::string& name, script::ScriptPlot* script_plot,
                                             bool with_traces = true);
    void RenamePlotFromScript(graph::CGraphPlot* plot, const std::string& name);
    void OnScriptVectorReplaced(graph::CGraphPlot* plot, graph::CGraphTrace* trace);
    void OnScriptVectorChanged(graph::CGraphPlot* plot, graph::CGraphTrace* trace, script::ScriptVector* vector);
    void OnScriptVectorScaled(script::ScriptVector* vector);
    // The plot becomes current when the document holds it (shown or pending).
    bool SelectPlotForScript(graph::CGraphPlot* plot);
    bool HoldsPlot(const graph::CGraphPlot* plot) const;
    // Takes a trace out of its plot and deletes it (destroy commands).
    void RemoveTraceForScript(graph::CGraphPlot* plot, graph::CGraphTrace* trace);
    // Removes a plot area from the document's lists and deletes it.
    void RemovePlotForScript(graph::CGraphPlot* plot);
    // Labels made and styled by makelabel, movelabel and setlabel.
    bool MakeLabelFromScript(const std::string& keyword, const std::string& text);
    bool MoveLabelFromScript(int x, int y);
    int SetLabelPropertyFromScript(const std::string& property, const std::string& value);
    bool AddTextLabelFromScript(const std::string& text);
    // A measurement or cursor label of the current trace (command ids
    // 35030 to 35042); text, when given, is appended as a line of its own.
    bool MakeMeasurementLabel(int id, const std::string* text);
    // The printed result of one measurement ("value units"), empty on failure.
    std::string ComputeMeasurement(int code, double& value);
    // Steps of the above.
    bool AddVectorTrace(graph::CGraphPlot*& plot, script::GraphLink& link, const std::string& x_name,
                        const std::string& y_name, script::ScriptPlot* script_plot, script::ScriptVector* x,
                        script::ScriptVector* y);
    bool ShowPendingPlot(graph::CGraphPlot* plot);
    // A trace of a run copy of the plot's scale ("time#2") against the
    // hidden trace's y data; false when x is no shown run copy.
    bool AddRunCopyTrace(graph::CGraphPlot* plot, const graph::CGraphTrace& trace, script::ScriptVector* x);
    static bool IsRunCopyName(const std::string& name, const std::string& scale);
    static void TakeShownData(graph::CGraphVector& shown, script::ScriptVector& v);
    script::ScriptVector* ReattachRunTrace(graph::CGraphPlot* plot, script::GraphLink& link, const std::string& x_name,
                                           const std::string& run_name, script::ScriptVector* x,
                                           script::ScriptVector* y);
    void FollowMasterXAxis(graph::CGraphTrace& trace);
    bool PlotAgainstOtherX(graph::CGraphPlot* plot, graph::CGraphTrace*& trace, const std::string& x_name,
                           const std::string& y_name, script::ScriptPlot* script_plot, script::ScriptVector* x,
                           script::ScriptVector* y, bool newly_shown);
    bool PlotAgainstScale(graph::CGraphPlot* plot, graph::CGraphTrace*& trace, const std::string& x_name,
                          const std::string& y_name, script::ScriptVector* x, script::ScriptVector* y);
    graph::CGraphTrace* MakeScriptTrace(graph::CGraphPlot* plot, const std::string& x_name, const std::string& y_name,
                                        script::ScriptVector* x, script::ScriptVector* y) const;
    static void DiscardUnaddedTrace(graph::CGraphPlot* plot, script::ScriptVector* x, graph::CGraphTrace* trace);
    graph::CGraphTrace* AddNewTrace(graph::CGraphPlot* plot, const std::string& x_name, const std::string& y_name,
                                    script::ScriptVector* x, script::ScriptVector* y);
    void AddScriptPlotTraces(graph::CGraphPlot* plot, script::ScriptPlot* script_plot);
    void GraphAutoscale(graph::CGraphPlot& plot, bool selected_only, bool x_too);
    bool MakeCursorLabel(int id, const std::string* text);
    struct CursorRange {
        double x0 = 0, x1 = 0, low = 0, high = 0;
        bool whole_data = true;
    };
    CursorRange GetCursorRange(const graph::CGraphTrace& trace) const;
    static double ExtremeX(const graph::CGraphTrace& trace, const CursorRange& range, bool largest);
    static std::string FillValueText(const char* format, const std::string& first, const std::string& second);
    static void AppendScriptText(std::string& label_text, const std::string* text);
    std::string PositionText(double value, const std::string& units) const;
    bool PlotHasXData() const;
    bool MakeSecondTraceLabel(int id, const std::string& trace_name);
    bool MakeValueLabel(int id, graph::CGraphTrace& trace, const std::string* text);
    bool PlaceMeasureLabel(int id, graph::CGraphTrace& trace, const std::string& label_text, double anchor,
                           double second, const CursorRange& range, graph::CGraphTrace* second_trace);
    bool AddScriptLabel(graph::CBaseLabel* label);
    // Pushes a record of the kind with the next sequence number on the undo
    // chain and discards the redo chain (for kinds 1, 2, 9 and 10 only when
    // it opens a group). Takes a reserved record first; throws
    // std::bad_alloc with both chains as they were.
    CTrovaUndoRecord& RecordUndo(int kind, platform::Object* owned, platform::Object* live);
    // Allocates the records an edit is going to push, so that it either
    // fails before it changes anything or not at all; throws std::bad_alloc
    // with nothing reserved. The reserve not used is freed by ReleaseUndoReserve.
    void ReserveUndoRecords(std::size_t count);
    void ReleaseUndoReserve() noexcept { undo_reserve_.Clear(); }
    // Called before every record allocation (tests make it throw).
    std::function<void()> before_undo_allocation;

    // The recorders of the other commands: false when memory saving stops
    // them or the record could not be allocated (nothing recorded then).
    bool TakeTraceUndo(graph::CGraphTrace* trace);
    bool TakeAllTraceUndo();
    bool TakePlotUndo(graph::CGraphPlot* plot, bool removed_too);
    // Kind 9: a owns the former data of the live vector b.
    bool RecordVectorScale(script::ScriptVector* a, script::ScriptVector* b);
    // Kind 8: a vector a script changed.
    bool RecordChangedVector(script::ScriptVector* vector);
    // Kind 10: a copy of the label's state before it changes.
    bool RecordLabelChange(graph::CBaseLabel* label);
    // Kind 11: a label just appended to the label list.
    bool RecordLabelAddition(graph::CBaseLabel* label);
    // Kind 13: the margins before they change.
    bool RecordMargins();
    // Kind 14: the plot's name before it changes.
    bool RecordPlotRename(graph::CGraphPlot* plot, const std::string& former_name);
    // Kind 15: the update run number before it changes.
    bool RecordRunNumber();
    // Kind 16: the master-trace link before it is set (trace) or cleared.
    bool RecordMasterLink(graph::CGraphTrace* trace);
    // Kind 17: the auto-scale-labels flag before it flips.
    bool RecordLabelFontScaling();

    // A new group starts (not while an update runs).
    void ClearUndoCount() override;
    void OnEditUndo();
    void OnEditRedo();
    bool OnUpdateEditUndo() const { return !undo_chain_.IsEmpty(); }
    bool OnUpdateEditRedo() const { return !redo_chain_.IsEmpty(); }
    const UndoChain& GetUndoChain() const { return undo_chain_; }
    const UndoChain& RedoChain() const { return redo_chain_; }
    int UndoSequence() const { return undo_sequence_; }
    // Drops both chains (the document's contents go).
    void ClearUndoChains() noexcept;
    void AfterTraceSwap(graph::CGraphTrace* live, graph::CGraphTrace* copy, bool deep);
    void UnlinkChangedVector(CTrovaUndoRecord& record);
    void RelinkChangedVector(CTrovaUndoRecord& record);
    void SwapVectorScale(CTrovaUndoRecord& record);
    void TakeTraceUndo(graph::CGraphTrace* trace, std::unique_ptr<graph::CGraphTrace> copy) override;
    void TakePlotUndo(graph::CGraphPlot* plot) override { TakePlotUndo(plot, true); }
    void AddVectorUndo(script::ScriptVector* vector, std::unique_ptr<script::ScriptVector> copy) override;
    bool RecordsUndo() const override { return !UseMinMem(); }
    void ReleaseWaveNumber(int wave) override;
    // Steps of undo and redo.
    void ReplayGroup(bool undo);
    void ApplyUndo(CTrovaUndoRecord& record);
    void ApplyRedo(CTrovaUndoRecord& record);
    // The kinds whose undo and redo are the same exchange.
    void ApplyExchange(CTrovaUndoRecord& record);
    void ToggleMasterLink(CTrovaUndoRecord& record);
    void SettleSwappedVectors(graph::CGraphPlot& plot, graph::CGraphTrace& live, graph::CGraphTrace& copy);

    // --- Removing traces, plots and labels (graph_doc_remove.cpp)
    void RemoveTrace(graph::CGraphTrace* trace);
    void RestoreTrace(graph::CGraphTrace* trace);
    void RetirePlot(graph::CGraphPlot* plot);
    void ReinstatePlot(graph::CGraphPlot* plot);
    // The position a retired plot had in the plot list, else -1.
    int SavedPlotIndex(const graph::CGraphPlot* plot) const;
    void DetachUpdatedTrace(graph::CGraphTrace* trace);
    void ReattachUpdatedTrace(graph::CGraphTrace* trace);
    void UndoAddedTrace(graph::CGraphTrace* trace);
    void RedoAddedTrace(graph::CGraphTrace* trace);
    void DeleteTraces(graph::CGraphPlot* plot, bool all);
    void DeleteAllTraces(graph::CGraphPlot* plot) { DeleteTraces(plot, true); }
    void DeleteTrace(graph::CGraphPlot* plot, graph::CGraphTrace* trace);
    bool PurgeIfRemoved(graph::CGraphPlot* plot, graph::CGraphTrace* trace);
    bool DeleteLabel(graph::CBaseLabel* label);
    bool DeleteSelectedLabels();
    bool DeleteTraceLabels(graph::CGraphTrace* trace);
    void RemoveLabelFromList(graph::CBaseLabel* label);
    void AppendLabel(graph::CBaseLabel* label);
    void ClearLabelSelection(graph::CBaseLabel* label) { label->selected = false; }
    void OnEditClear();
    void OnEditSelectAll();
    bool OnUpdateEditClear() const { return current_plot_ != nullptr; }
    // Before the plots go: the interpreter vectors that removing traces and
    // retiring plots took out of their interpreter plots go back into them,
    // so that they are freed with them.
    void GiveBackUnlinkedVectors();
    // Steps of removing.
    void DropWaveNumber(graph::CGraphPlot& plot, int wave);
    void RaiseWaveNumber(int wave);
    void TakeTraceLabels(graph::CGraphTrace* trace);
    std::size_t CountLinkedLabels(const std::vector<graph::CGraphTrace*>& traces) const;
    void RescaleAfterDeletion(graph::CGraphPlot& plot);
    int ApplyAxisScale(graph::CGraphPlot& plot, int axis, bool log, bool& touched);
    void RescaleAfterScaleType(graph::CGraphPlot& plot, int result);
    // Autoscales every trace of the plot, x too, by the rescale mode: 1
    // linked, 2 tiled; mode 0 unlinked when unlinked_when_off, else not.
    void RescaleByMode(graph::CGraphPlot& plot, bool unlinked_when_off);
    bool RecordMentions(const platform::Object* object) const;
    bool DeleteLabelsWhere(const std::function<bool(const graph::CBaseLabel&)>& chosen);

    // --- Scale types (graph_doc_scale_type.cpp)
    // The lin/log commands of the Graph Type menu.
    static constexpr int kScaleLinear = 32775, kScaleLinearLog = 32776, kScaleLogLinear = 32777, kScaleLogLog = 32778;
    // ChangeScaleType's refusals: the x or the y axis holds values at or
    // below zero and is linear.
    static constexpr int kScaleTypeXHasZero = 1, kScaleTypeYHasZero = 2;
    // Makes the axes of plot (null: the current plot) linear or logarithmic
    // as command id says; from_script: the vectors' limits are found afresh
    // first. Returns 0 or a refusal, after which that axis is linear.
    int ChangeScaleType(int id, bool from_script, graph::CGraphPlot* plot = nullptr);
    // The axis log flag of every trace of plot; false (nothing changed)
    // when log is asked and a trace has values at or below zero on the
    // axis. Throws std::bad_alloc, with nothing changed, when undo is
    // asked and its records cannot be had.
    bool SetTracesLog(graph::CGraphPlot* plot, int axis, bool log, bool undo);

    // --- Updates and Save As Script (graph_doc_update.cpp, graph_doc_save_script.cpp)
    // Ctrl+U: updates the traces from new data in the selected update mode.
    void OnUpdateUsingSelectedMode();
    // A run of the project that started at run_started has ended and the
    // Add Waveform dialog reopened its results file: a document whose
    // script reads that file (its setsource or load lines) updates in
    // place when the run wrote the file anew: its traces take the new
    // values in this document ("update current document", whatever mode
    // the user chose for the update command). First the traces of analyses
    // the new results lack are dropped, named in one line of the Output
    // window. True when it updated.
    bool TakeNewResults(const std::string& results_file, std::filesystem::file_time_type run_started);
    // Whether the document shows another run's data: it has plots, its
    // script reads files (setsource or load lines), and none of them is the
    // results file or its circuit. A graph that reads nothing is no other
    // run's.
    bool ShowsOtherRunThan(const std::string& results_file) const;
    // The update menu's settings: 32894 toggles updating on mode changes,
    // 32895/32896 choose the analysis rule, 32897 to 32899 the mode.
    void OnUpdateModeCommand(int id);
    bool IsUpdateModeChecked(int id) const;
    // Save As Script, Copy, Cut and Update need a plot.
    bool OnUpdateNeedsPlots() const { return !plots_.empty(); }
    // The scripts of every plot (and, while updating, their cursors).
    std::string ExportDocumentScript() const;
    // The command lines that rebuild the document from its script; false
    // (after the message) when an update must be refused. exclusion: plot
    // names that count as shown although they are pending.
    bool RewriteUpdateScript(const std::string& text, std::vector<std::string>& lines,
                             const std::vector<std::string>* exclusion);
    std::string AddRunSuffix(const std::string& name) const override;
    static std::string MakeModifierName(const std::string& name, const std::string& modifier);
    // Writes the document as a command script to the path that choose_path
    // returns for the proposed file name (empty: the dialog was cancelled);
    // choose_path is not asked when there is nothing to write. False when
    // nothing was written.
    static constexpr int kCmdSaveAsScript = 32892;
    bool OnSaveAsScript(const std::function<std::string(const std::string&)>& choose_path);
    bool OnSaveAsScript(const std::string& path);
    // The file name the Save As Script dialog proposes.
    std::string ProposedScriptFileName() const;
    // The script file's text, as Save As Script writes it (empty: nothing
    // to write).
    std::string BuildDocumentScriptFile();
    // The mode of the update under way, else the one the user chose.
    int UpdateMode() const override
    {
        return running_update_mode_ ? *running_update_mode_ : Preferences().Values().update_mode;
    }
    bool IsUpdating() const override { return program_.updating; }
    // The steps of an update.
    bool RewriteForRun(const std::string& text, std::vector<std::string>& lines,
                       const std::vector<std::string>* exclusion, int run_number);
    // Runs an update in the mode (0 to 2) with the update flag set.
    void UpdateInMode(int mode);
    void UpdateCurrentDocument();
    void AddUpdatedTraces();
    void AddUpdatedDocument();
    void RecordUpdateUndo();
    // Drops the traces whose vectors come from an analysis plot ("tran1")
    // that is not among the new results' analyses and is no plot of this
    // document; the names of what went, one line, "" when nothing did.
    std::string DropTracesOfAnalysesNotRun(const std::vector<std::string>& analyses);
    void RunUpdateLines(const std::vector<std::string>& lines);

    // --- The document file and saving (graph_doc_file.cpp)
    // Writes or reads the document record with the archive mode archive_mode_
    // (reading fills an empty document).
    void Serialize(platform::Archive& ar);
    // The version a write uses: 6 when the document has a digital viewer or
    // digital-viewer settings to keep, else 4.
    int FileVersionToWrite() const;
    // The folder a Save As dialog starts in: that of the Add Waveform
    // dialog's source file; empty when there is none.
    std::string SaveDialogFolder() const;
    // The Save command: saves under the document's path, or under
    // chosen_path when it has none yet (empty: the dialog was cancelled).
    // A save that worked ends the undo history.
    bool OnFileSave(const std::string& chosen_path = {});

private:
    void StoreDocument(platform::Archive& ar);
    void LoadDocument(platform::Archive& ar);
    void StoreRecord(platform::Archive& ar, int version);
    void LoadRecord(platform::Archive& ar, int version);
    void StoreDigitalHead(platform::Archive& ar);
    void LoadDigitalHead(platform::Archive& ar);
    void StoreDigitalTail(platform::Archive& ar, int version);
    void LoadDigitalTail(platform::Archive& ar, int version);
    void LoadPlotList(platform::Archive& ar);
    void LoadLabelList(platform::Archive& ar);
    void StoreEmbeddedItems(platform::Archive& ar) const;
    void LoadEmbeddedItems(platform::Archive& ar);
    int InferFileVersion(platform::Archive& ar);
    void FinishLoading();
    void ResetStoredState();
    bool ReadFile(const std::string& path);
    void WriteFile(const std::string& path);

public:
    // --- Linked x axes of script-made traces (graph_doc_script.cpp)
    // Every other plot but the Smith chart takes the x limits of the plot's
    // current trace (log flags untouched).
    void SyncLinkedXAxes(graph::CGraphPlot* plot, bool undo);
    void SyncLinkedXAxes(graph::CGraphPlot* plot) override { SyncLinkedXAxes(plot, RecordsUndo()); }

private:
    void FollowNewXData(graph::CGraphTrace& trace);
    void SpreadXLimits(const graph::CGraphPlot* plot, double low, double high, bool undo);
    static bool PlotShowsAlready(const graph::CGraphPlot& plot, const std::string& x_name, const std::string& y_name,
                                 script::ScriptVector* x, script::ScriptVector* y);

public:
    // --- GraphDocument: what the plot areas and labels ask of their document.
    std::string NextPlotName() override { return GetUniquePlotName(false); }
    graph::GridPreferences GetGridPreferences() const override;
    bool IsCurrentPlot(const graph::CGraphPlot* plot) const override { return plot && plot == current_plot_; }
    graph::CGraphPlot* MasterPlot() const override { return master_plot_; }
    graph::CGraphTrace* MasterTrace() const override { return master_trace_; }
    bool IsXAxisLinked() const override { return link_x_axes_ != 0; }
    graph::CGraphPlot* FirstPlot() const override { return GetFirstPlot(); }
    int PlotCount() const override { return static_cast<int>(plots_.size()); }
    void UnlinkXAxes() override { link_x_axes_ = 0; }
    int LegendDigits() const override { return Preferences().Values().legend_digits; }
    int MaxScales() const override { return Preferences().Values().max_scales; }
    std::uint32_t BackgroundColourPreference() const override { return Preferences().Values().bkgnd_color; }
    bool AutoScaleFonts() const override { return auto_scale_ != 0; }
    int RescaleMode() const override { return Preferences().Values().rescale_mode; }
    std::optional<std::string> RunScript(const std::string& text) override;
    graph::CGraphPlot* SmithPlot() const { return smith_plot_; }
    bool HasSmithPlot() const override { return smith_plot_ != nullptr; }
    bool UseMinMem() const override;
    void ShowError(const std::string& text) override { Shell().MessageBox(text, ViewerShell::Icon::Error); }
    void ShowInformation(const std::string& text) override { Shell().MessageBox(text, ViewerShell::Icon::Information); }
    std::string AddTraceFilterProgId() const override { return Shell().AddTraceFilterProgId(); }
    std::vector<script::ScriptVector*>* UnbalancedNames() override { return &unbalanced_names_; }
    script::ScriptPlot* MirrorGraphPlot(graph::CGraphPlot* plot, const graph::CGraphTrace* trace) override;
    void UnlinkVector(script::ScriptVector* vector) override;
    int CharacterHeight() const override { return legend_line_height_; }

    // --- Stored and shown state (the file, the drawing and the commands read
    // and write these directly).
    std::int32_t auto_scale_ = 1;
    std::int32_t auto_scale_labels_ = 1;
    std::vector<std::int32_t> wave_number_uses_ = std::vector<std::int32_t>(10, 0);
    std::uint32_t background_colour_ = 0xFFFFFF;
    std::uint32_t text_colour_ = 0;
    std::int32_t own_background_ = 0;
    platform::LogFont legend_font_{};
    std::int32_t legend_line_height_ = 0;
    std::int32_t link_x_axes_ = 1;
    std::vector<platform::Rect32> legend_rects_;
    std::vector<graph::CGraphTrace*> legend_traces_;
    platform::Rect32 id_legend_rect_{};
    platform::Rect32 page_rect_{};
    std::string source_name_;
    std::int32_t show_id_tags_ = 0;
    std::int32_t show_tags_and_legend_ = 0;
    std::int32_t show_plot_names_ = 0;
    std::int32_t served_from_file_ = 0;
    std::int32_t same_scale_ = 0;
    // Page margins in tenths of an inch (0 to 255 each).
    std::int32_t margin_left_ = 0, margin_top_ = 0, margin_right_ = 0, margin_bottom_ = 0;
    std::int32_t undo_enabled_ = 1;
    std::int32_t update_run_number_ = 0;
    // Set while an update runs in a mode, which may differ from the chosen
    // one (the update after a run of the project's circuit).
    std::optional<int> running_update_mode_;
    // Embedded in another program's document (drawn by its server item).
    bool embedded_ = false;
    // Served: embedded, or served from a file.
    bool IsServed() const { return embedded_ || served_from_file_ != 0; }
    // 0 idle, 1 file transfer, 2 clipboard transfer (graph::ArchiveMode).
    std::int32_t archive_mode_ = 0;

    // --- Undo chains and removed plots (graph_doc_undo.cpp, graph_doc_remove.cpp)
    UndoChain undo_chain_;
    UndoChain redo_chain_;
    UndoChain undo_reserve_;
    std::int32_t undo_sequence_ = 0;
    // While undo or redo applies a record: the record that keeps the labels
    // of a trace it takes out of the graph.
    CTrovaUndoRecord* applying_record_ = nullptr;
    std::map<const graph::CGraphPlot*, int> saved_plot_index_;

    // --- What the file stores beside the plots and labels (graph_doc_file.cpp)
    // The digital viewer's settings and state; the viewer itself reads and
    // sets them. The document owns the time and clock vectors (copies of the
    // clock trace's vectors), the node-name lists and the buses.
    std::int32_t digital_clock_transition_ = 0; // 0 rising edges, 1 falling
    std::string digital_clock_node_;
    std::string digital_comments_;
    std::int32_t digital_table_width_ = 0, digital_table_height_ = 0;
    graph::CGraphTrace* digital_clock_trace_ = nullptr;
    std::unique_ptr<graph::CGraphVector> digital_time_vector_;
    std::unique_ptr<graph::CGraphVector> digital_clock_vector_;
    std::vector<std::string> digital_bus_names_;
    std::vector<std::unique_ptr<CStringArray>> digital_node_names_;
    std::vector<std::uint8_t> digital_encodings_;
    std::vector<std::string> digital_display_formats_;
    std::vector<std::uint8_t> digital_inversions_;
    CMapStringToNMap digital_mnemonic_maps_;
    std::vector<std::unique_ptr<platform::Object>> digital_buses_;
    std::vector<std::uint8_t> digital_logic_types_;
    std::vector<double> digital_low_levels_;
    std::vector<double> digital_high_levels_;
    // Whether the digital viewer's frame is open.
    bool digital_viewer_open_ = false;
    // OLE items embedded in the graph.
    std::vector<std::unique_ptr<platform::Object>> embedded_items_;

protected:
    ViewerProgram& program_;
    int document_number_ = 0;
    std::string path_;
    bool modified_ = false;
    std::unique_ptr<CScriptBridge> bridge_;
    std::list<graph::CGraphPlot*> plots_;
    graph::CGraphPlot* current_plot_ = nullptr;
    std::list<graph::CGraphPlot*> pending_plots_;
    std::list<graph::CBaseLabel*> labels_;
    graph::CGraphPlot* master_plot_ = nullptr;
    graph::CGraphTrace* master_trace_ = nullptr;
    graph::CGraphPlot* smith_plot_ = nullptr;
    std::vector<script::ScriptVector*> unbalanced_names_;

private:
    bool MakeBridge();
    void DeleteContents();
    void TogglePreference(std::int32_t& value);
    bool closing_ = false;

    // --- Launcher commands and the digits and scales preferences
    // (graph_doc_link.cpp)
public:
    static constexpr int kCmdSignificantDigits = 32827;
    static constexpr int kCmdMaxScales = 32834;
    // The launcher commands 32799 to 32806, through the program's suite
    // link: greyed while it has no mailbox.
    bool IsLauncherCommandEnabled(int id) const;
    void OnLauncherCommand(int id);
    // "Significant &Digits...": the dialog, then the changed counts; the
    // preferences are marked for saving.
    void OnSignificantDigits();
    // "Max &Y-Axis Scales...": a changed maximum is stored and shown.
    void OnMaxScales();

public:
    // --- Mouse and keyboard (graph_doc_mouse.cpp, graph_doc_mouse_drag.cpp,
    // graph_doc_keys.cpp): what the graph view hands over. Points are in
    // client pixels; flags are MouseKeyFlag bits.
    MouseResponse OnLButtonDown(unsigned flags, const platform::Point32& point, const MouseInput& input);
    MouseResponse OnMouseMove(unsigned flags, const platform::Point32& point, const MouseInput& input);
    MouseResponse OnLButtonUp(unsigned flags, const platform::Point32& point, const MouseInput& input);
    void OnRButtonDown(unsigned flags, const platform::Point32& point);
    void OnLButtonDblClk(unsigned flags, const platform::Point32& point);
    // Whether the key was handled.
    bool OnKeyDown(int key, int repeat, unsigned flags);
    // The plot under a drop point becomes current; else the insertion index
    // says where a new plot goes.
    void SelectPlotAtPoint(const platform::Point32& point);
    // A drag of the selected labels' bodies, or of the picked label's anchor,
    // to the point; final: the move is applied and recorded (false after
    // "Unable to move label.").
    bool MoveLabel(const MouseInput& input, platform::Point32 point, bool final);
    bool MoveLabelAnchor(const MouseInput& input, platform::Point32 point, bool final);
    // The zoom cursor's gestures: a rectangle, and a click in the current
    // plot (whether anything changed).
    void ZoomToBand(const platform::Rect32& band, bool selected_only);
    bool ZoomClick(bool selected_only);
    // The wheel's and the zoom keys' zoom: the plot under the point becomes
    // current and its axes scale by the factor about the point (below 1
    // zooms in); a point outside every plot zooms the current plot about
    // its middle. Whether any limit changed.
    bool ZoomAtPoint(const platform::Point32& point, double factor);
    const MouseState& GetMouseState() const { return mouse_; }
    void UpdateCursorBar() override { Shell().UpdateCursorBar(*this); }
    bool ShiftKeyDown() const override { return program_.input_modifiers.shift; }
    // Draws the page for a view, a printer or a picture; without cursors
    // when draw_cursors is false.
    void DrawPage(platform::DeviceContext& dc, const platform::Rect32& rect, bool printing, bool draw_cursors);
    bool ShowsCursor(int number) const override { return !cursors_suppressed_ && IsCursorShown(number); }

private:
    struct PlotPress;
    PlotPress PressPlots(const platform::Point32& point, const MouseInput& input);
    bool SelectPressedTrace(graph::CGraphPlot* plot, graph::CGraphTrace* trace);
    bool PressLabel(const platform::Point32& point, const MouseInput& input);
    void DragTraces(const platform::Point32& point);
    void DragTagOutline(const platform::Point32& point, const MouseInput& input);
    void DragPan(const platform::Point32& point, MouseResponse& response);
    void DragCursor(const platform::Point32& point, const MouseInput& input, MouseResponse& response);
    void DrawLinkedCursorLines(platform::DeviceContext& dc, int x);
    void ReleaseTagOutline(const MouseInput& input);
    void ReleaseTraceDrag();
    void ReleaseCursor(const platform::Point32& point, const MouseInput& input);
    void ReleasePan();
    void EndPress(const MouseInput& input);
    void ForgetGoneLabel();
    void SetStatus(const std::string& text) { Shell().SetStatusText(text); }
    void Capture(MouseResponse& response);
    bool RunControlKey(int key, bool shift);
    MouseState mouse_;
    bool cursors_suppressed_ = false;

    // --- Fonts, margins, command scripts, rename, master link and Export
    // Waveforms (graph_doc_fonts.cpp, graph_doc_margins.cpp,
    // graph_doc_master_link.cpp, graph_doc_export.cpp)
public:
    static constexpr int kCmdLegendFont = 32790;
    static constexpr int kCmdLabelFont = 32791;
    static constexpr int kCmdUseRichTextLabels = 32891;
    static constexpr int kCmdMargins = 32879;
    static constexpr int kCmdDoCommandScript = 32802;
    static constexpr int kCmdAbortCommandScript = 32885;
    static constexpr int kCmdRenamePlot = 32903;
    static constexpr int kCmdHighlightZero = 32858;
    static constexpr int kCmdAutoLabelCursor0 = 32917;
    static constexpr int kCmdAutoLabelCursor1 = 32918;
    static constexpr int kCmdLinkMasterTrace = 32920;
    static constexpr int kCmdExportWaveforms = 32937;
    // Point labels that follow a cursor of the master plot.
    static constexpr int kAutoLabelKind = 35043;

    // "Le&gend Font...": the document's and the program's legend font, text
    // colour and shrink-to-fit flag.
    void OnLegendFont();
    // "&Label Font...": the selected plain text labels' font, or with none
    // selected the default label font and the label font scaling.
    void OnLabelFont();
    void OnUseRichTextLabels();
    bool IsRichTextLabelsChecked() const { return Preferences().Values().rich_text != 0; }
    // The width relative label font heights refer to: the first plot's
    // width, else the first view's client width (0 when neither is known).
    int LabelReferenceWidth() const;

    // "&Margins...": a changed set of margins is recorded and shown.
    void OnMargins();
    bool IsMarginsEnabled() const { return current_plot_ != nullptr; }
    // "&Do Command Script": the Command window's text, without a trailing
    // semicolon (with a warning), runs for the document.
    void OnDoCommandScript();
    bool IsDoCommandScriptEnabled() const { return !Shell().CommandWindowText().empty(); }
    void OnAbortCommandScript();
    bool IsAbortCommandScriptEnabled() const { return program_.script_running; }
    // Runs script text or a script file for the document; the views follow
    // the changes. RunScriptFile: false when the file cannot be read whole.
    void RunScriptText(const std::string& text);
    bool RunScriptFile(const std::string& path);
    // "Re&name Plot...": the dialog renames the plot (RenamePlotFromScript).
    void OnRenamePlot();
    bool IsRenamePlotEnabled() const { return !plots_.empty(); }
    // Renames a vector through the interpreter's "rename" command, so that
    // the vector store and the graph stay in step (the dialogs' renames). A
    // name that cannot stand as one script word is refused with a message
    // (false).
    bool RenameVectorByScript(const std::string& old_name, const std::string& new_name);
    // The name as one script word, or none when it cannot be one.
    static std::optional<std::string> VectorNameForScript(const std::string& name);
    // The current plot's cursor trimming from index first on.
    int TrimCurrentPlotCursors(int first);
    // The Highlight Zero button is pressed (true) or released (false).
    void OnHighlightZero(bool pressed);

    // Master-trace link and auto labels.
    bool LinkTraces(const graph::CGraphPlot* plot) const;
    bool SetMasterTrace(graph::CGraphTrace* trace);
    bool ClearMasterLink();
    // mode 0: at the stored mouse point in the current plot; 1 the master
    // plot; 2 the first other plot; 3 the current plot at the spread place.
    bool CreateAutoLabel(int mode, int cursor);
    bool HasAutoLabel(const graph::CGraphTrace* trace, int cursor) const;
    void RefreshAutoLabels(int cursor);
    void OnAutoLabel(int id);
    bool IsAutoLabelEnabled() const { return master_plot_ != nullptr; }
    void OnLinkMasterTrace();
    bool IsLinkMasterTraceEnabled() const;
    bool IsLinkMasterTraceChecked() const { return master_trace_ != nullptr; }
    // Whether the label keeps its font height relative to the reference
    // width: mode 0, or mode 2 while the label font scaling is on.
    bool HasRelativeLabelFont(const graph::CBaseLabel* label) const;
    // The stored mouse point of the auto label commands (client pixels).
    platform::Point32 auto_label_point{};

    // "&Text Label": edits the label under the last click point
    // (auto_label_point), else makes a new one there.
    void OnTextLabel();
    // A new label at a client point through the label text dialog (or the
    // rich text one); false when cancelled.
    bool CreateTextLabelAt(const platform::Point32& pixel);
    // The label text dialog on a plain text label; false when nothing changed.
    bool EditTextLabel(graph::CBaseLabel* label);

    // "Export &Waveforms...": the current plot's selected traces to a file.
    void OnExportWaveforms();
    bool IsExportWaveformsEnabled() const { return current_plot_ != nullptr; }

private:
    void ApplyLabelFontScaling(int flag);
    void ApplySelectedLabelFont(const std::vector<graph::CBaseLabel*>& labels, const ViewerShell::FontAnswer& answer);
    std::vector<graph::CBaseLabel*> SelectedTextLabels() const;
    graph::CGraphTrace* AutoLabelTrace(graph::CGraphPlot* plot, int cursor, int& passed) const;

public:
    // --- Document commands: clipboard and drag-and-drop, scale types and the
    // Smith chart, cursor and label commands, autoscale and the x-axis link,
    // properties, hide and show (graph_doc_clipboard.cpp,
    // graph_doc_scale_cmds.cpp, graph_doc_cursor_cmds.cpp,
    // graph_doc_measure_cmds.cpp, graph_doc_autoscale.cpp,
    // graph_doc_properties.cpp)
    // Whether a menu item is enabled and checked now.
    struct CommandState {
        bool enabled = false;
        bool checked = false;
        friend bool operator==(const CommandState&, const CommandState&) = default;
    };
    // One format of a transfer: its registered name and its bytes.
    struct TransferFormat {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    static constexpr const char* kTracesFormat = "Trova5_Traces";
    static constexpr const char* kSmithTracesFormat = "Trova5_SmithTr";
    static constexpr const char* kLabelsFormat = "Trova5_Labels";
    static constexpr int kCmdCopy = 57634, kCmdCut = 57635, kCmdPaste = 57637;
    // Copy: the formats to offer (empty: nothing copied, after a beep or a message).
    std::vector<TransferFormat> OnCopy();
    // Cut: Copy, then the Clear command when something was copied.
    std::vector<TransferFormat> OnCut();
    // Paste from what the clipboard offers; false when nothing was added.
    bool OnPaste(const std::vector<TransferFormat>& offered);
    bool OnUpdatePaste(const std::vector<std::string>& offered_names) const;
    // Writes (labels selected and free of traces) or reads (into the
    // document at the last click point) the labels' form.
    bool SerializeLabelClipboard(platform::Archive& ar);
    // The drag payload of the current plot's selected traces (none: nothing
    // to drag); the drag form's name carries the x units of the current trace.
    std::optional<TransferFormat> TraceDragPayload();
    // Runs a drag of the selected traces through the shell; a move deletes
    // them from their plot afterwards.
    void BeginTraceDrag();
    // A drop the view accepted at point (client pixels); false when no trace
    // was added.
    bool DropTraces(const std::vector<TransferFormat>& offered, const platform::Point32& point);
    // What the view lets a drag over point do, and the status text it shows.
    struct DropVerdict {
        bool accepted = false;
        std::string status;
    };
    DropVerdict CanDropAt(const std::vector<std::string>& offered_names, const platform::Point32& point,
                          bool copy) const;

    // Scale types (ids 32775 to 32782) and the Smith chart.
    static constexpr int kScaleSmithChart = 32781;
    void OnScaleType(int id);
    CommandState OnUpdateScaleType(int id) const;
    bool CreateSmithPlot();
    bool RemoveSmithPlot();
    bool AddSmithTrace(graph::CGraphVector* vector);
    bool AddTraceToSmithPlot(graph::CGraphTrace* trace);
    bool AddTraceToSmithPlot(graph::CGraphPlot*, graph::CGraphTrace* trace) override
    {
        return AddTraceToSmithPlot(trace);
    }
    void AddVectorToSmithPlot(graph::CGraphVector* vector) override { AddSmithTrace(vector); }

    // Cursor menu commands 32839 to 32855 and the cursor bar's side.
    void OnCursorMenuCommand(int id);
    CommandState OnUpdateCursorMenu(int id) const;
    // The visibility rule of cursor n (bar shown or hidden, menu flags).
    bool IsCursorShown(int number) const;
    void InvalidateCursorInPlots(int number);
    void InvalidateDefaultCursors();
    void InvalidateNonDefaultCursors();
    void RefreshAllTraces();
    // The text a Get command puts into the accumulator ("value units
    // description"); empty without a current plot.
    std::string CursorGetText(int id) const;

    // Measurement label commands 35030 to 35059.
    bool OnLabelCommand(int id);
    CommandState OnUpdateLabelCommand(int id) const;

    // Autoscale (32861 to 32872), rescale mode (32900 to 32902), Link X Axes (32886).
    static constexpr int kCmdLinkXAxes = 32886;
    void OnAutoscaleCommand(int id);
    CommandState OnUpdateAutoscaleCommand(int id) const;
    void OnRescaleMode(int id);
    CommandState OnUpdateRescaleMode(int id) const;
    void SetRescaleMode(int mode);
    void OnLinkXAxes();
    CommandState OnUpdateLinkXAxes() const;
    void ApplyXAxisToAllPlots(bool undo);
    void RecheckXLink();
    void SetXRange(double minimum, double maximum);

    // Properties, hide and show.
    void OnFileProperties();
    void OnTraceProperties();
    void OnTracePropertiesAtPoint();
    CommandState OnUpdateTraceProperties() const { return {current_plot_ != nullptr, false}; }
    void OnRenameAxes();
    CommandState OnUpdateRenameAxes() const { return {current_plot_ != nullptr, false}; }
    void OnHideSelectedTraces();
    CommandState OnUpdateHideSelectedTraces() const;
    void OnShowAllTraces();
    CommandState OnUpdateShowAllTraces() const;
    void SetTraceUnits(graph::CGraphTrace* trace, int axis, const std::string& text);
    // Where the user last pressed a mouse button in the view (client pixels).
    platform::Point32 LastClickPoint() const { return mouse_.anchor.x >= 0 ? mouse_.anchor : mouse_.previous_anchor; }
    bool EditAxisLegends(graph::CGraphPlot* plot, int sequence) override
    {
        return Shell().RunAxisLegends(*this, plot, sequence);
    }

private:
    bool CopyLabels(std::vector<TransferFormat>& out);
    bool PasteLabels(const TransferFormat& format);
    bool PasteTraces(const TransferFormat& format);
    bool ReadLabels(platform::Archive& ar);
    graph::CGraphPlot* PlaceNewPlot(bool smith);
    void DiscardNewPlot(graph::CGraphPlot* plot, graph::CGraphPlot* previous);
    std::optional<TransferFormat> WriteTraces(const std::string& name);
    // Reads the traces of a transfer (smith: chart traces only): 1 read,
    // 0 a stream without traces, -1 damaged data.
    int ReadTransferTraces(const std::vector<std::uint8_t>& bytes, bool smith,
                           std::vector<graph::CGraphTrace*>& traces);
    bool PasteInto(graph::CGraphPlot* plot, std::vector<graph::CGraphTrace*>& traces);
    void FinishTraceProperties(bool accepted);
    bool AnyPlotHasHiddenTrace() const;

    // --- Trace creation from script commands: the steps of
    // AddTraceFromSource and of the plot command's list of three traces
    // (graph_doc_script.cpp).
    // A trace read from the source until a plot takes it; dropped otherwise,
    // its x data kept in its x record and the y vector left alone.
    struct DropReadTrace {
        void operator()(graph::CGraphTrace* trace) const;
    };
    using ReadTrace = std::unique_ptr<graph::CGraphTrace, DropReadTrace>;
    // A live value of the DSP-communicator source shown as "default" versus
    // its name takes the read first value; that shown vector, or null.
    script::ScriptVector* RefreshLiveValue(graph::CGraphPlot* plot, script::GraphLink& link, const std::string& y_name,
                                           const graph::CGraphTrace& read);
    // The interpreter vector the read data go to: y, or a new one in the
    // interpreter plot when y is permanent.
    static script::ScriptVector* SourceTarget(script::ScriptPlot* script_plot, script::ScriptVector* y,
                                              const std::string& y_name);
    static void TakeReadData(script::ScriptVector& v, const graph::CGraphVector& read_y);
    void AppendSourceLine(script::ScriptVector& v, const std::string& line) const;
    graph::CGraphPlot* PendingPlotFor(graph::CGraphTrace& read, script::ScriptPlot* script_plot,
                                      script::ScriptVector* x, script::ScriptVector& v);
    static void ShareEqualX(graph::CGraphPlot& plot, graph::CGraphTrace& read);
    // Steps 10 to 14 of the read: the plot that takes the trace, which the
    // guard then hands over; the vector, or null when no trace was added.
    script::ScriptVector* PlaceSourceTrace(graph::CGraphPlot*& plot, script::GraphLink& link,
                                           script::ScriptPlot* script_plot, script::ScriptVector* x,
                                           script::ScriptVector* v, ReadTrace& read);
    bool SourceNeedsNewPlot(graph::CGraphPlot*& plot, const graph::CGraphTrace& read, script::ScriptPlot*& script_plot,
                            script::ScriptVector*& x);
    void DropToUpdatedPlot(graph::CGraphPlot* plot, const graph::CGraphTrace& read, script::ScriptVector* v);
    // Case A's list: x and y against the scale where the plot lacks them,
    // and y against x over registered copies of both; the last trace, or null.
    graph::CGraphTrace* AddAgainstOtherX(graph::CGraphPlot* plot, const std::string& x_name, const std::string& y_name,
                                         script::ScriptPlot* script_plot, script::ScriptVector* x,
                                         script::ScriptVector* y);
    using NewTraceList = std::vector<std::pair<script::ScriptVector*, graph::CGraphTrace*>>;
    graph::CGraphTrace* AddTraceList(graph::CGraphPlot* plot, NewTraceList& list);
    // --- Tool windows: a long scripted run switches undo recording off and
    // back on; the main frame's lists leave out a document that is closing.
public:
    void SetUndoEnabled(bool on) { undo_enabled_ = on ? 1 : 0; }
    bool UndoEnabled() const { return undo_enabled_ != 0; }
    bool Closing() const { return closing_; }

public:
    // --- Rich text of the labels (rich_text_converter.h,
    // graph_doc_text_label.cpp): the converter the views offer and the
    // labels draw through, owned here so that it lives as long as they do.
    RichTextConverter& GetRichTextConverter() const { return rich_text_; }
    graph::RichTextRenderer* GetRichTextRenderer() const override { return &rich_text_; }
    // The Label Rich Text dialog on a rich label; false when nothing changed.
    bool EditRichTextLabel(graph::CRichTextLabel& label);

private:
    mutable RichTextConverter rich_text_;
    // --- Label dialogs: comment labels, auto labels from the Label Text
    // dialog and rich labels edited (graph_doc_measure_cmds.cpp,
    // graph_doc_text_label.cpp, graph_doc_master_link.cpp)
public:
    // The text an auto label of that choice shows now: the master trace's
    // and the current trace's values at the chosen cursor.
    std::string AutoLabelText(const ViewerShell::AutoLabelAnswer& choice) const;

private:
    // The comment dialog over the comment label the menu just made (the
    // last label); false after Cancel, with the label taken away again.
    bool EditNewCommentLabel();
    // The plain Label Text dialog, with the auto-label box when the
    // document has a master trace.
    bool RunLabelDialog(ViewerShell::LabelTextAnswer& answer, ViewerShell::AutoLabelAnswer& auto_label);

    // --- Trace creation from script commands: a vector met while a plot
    // name is pending, and a newly shown plot of two shown vectors
    // (graph_doc_script.cpp).
private:
    // y waits as an updated trace in a new pending plot of the pending
    // name, against a copy of x; false when nothing was made.
    bool ParkInNamedPlot(graph::CGraphPlot*& plot, script::GraphLink& link, const std::string& y_name,
                         script::ScriptVector* x, script::ScriptVector* y);
    // A trace over copies of the y graph vectors of the traces that show
    // x and y, added to the plot; null when there are no such traces or
    // the plot refused it.
    graph::CGraphTrace* AddTraceOfShown(graph::CGraphPlot* plot, const script::ScriptVector& x,
                                        const script::ScriptVector& y);
};

} // namespace graphdoc
