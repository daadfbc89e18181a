// A plot area: the traces drawn in one box of a graph document, the graph
// vectors they show, the plot's cursors and grid colours, and the link to the
// interpreter plot whose vectors the traces display.
//
// Ownership: the plot owns the traces of its trace list and of its removed
// list and every graph vector of its vector list, each once. It never owns
// the interpreter plot (the interpreter does) nor its document.
#pragma once

#include "platform/archive.h"
#include "platform/device_context.h"
#include "platform/records.h"
#include "platform/runtime_class.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/graph_vector.h"

#include <cfloat>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace graph {

class CGraphPlot;
class CBaseLabel;
class RichTextRenderer;

// The grid preferences a new plot copies.
struct GridPreferences {
    std::uint32_t border_colour = 0;
    std::uint32_t major_colour = 0;
    std::uint32_t minor_colour = 0xC0C0C0;
    int grid_style = 1;
};

// What a plot area asks of the document that holds it. Each call answers as
// "nothing to do" by default, so that a plot can live without a document.
class GraphDocument : public platform::Object {
public:
    // The next free plot name of the document.
    virtual std::string NextPlotName() { return "Plot1"; }
    // The grid colours and style new plots take.
    virtual GridPreferences GetGridPreferences() const { return {}; }
    // Whether the plot is the document's current plot.
    virtual bool IsCurrentPlot(const CGraphPlot*) const { return false; }
    virtual void ClearUndoCount() {}
    // Takes the undo copy that a trace kept.
    virtual void TakeTraceUndo(CGraphTrace*, std::unique_ptr<CGraphTrace>) {}
    virtual void InvalidatePlotArea(CGraphPlot*) {}
    virtual void UpdateCursorBar() {}

    // Axis scaling and autoscale.
    // The plot whose x the others follow (null: none).
    virtual CGraphPlot* MasterPlot() const { return nullptr; }
    virtual bool IsXAxisLinked() const { return false; }
    virtual CGraphPlot* FirstPlot() const { return nullptr; }
    virtual int PlotCount() const { return 0; }
    // Drops the link of the plots' x axes.
    virtual void UnlinkXAxes() {}
    // The other plots take the x limits of this one.
    virtual void SyncLinkedXAxes(CGraphPlot*) {}
    virtual void RefreshViewsAndScaling() {}
    // Whether limit changes keep undo copies now (recording on, memory saving off).
    virtual bool RecordsUndo() const { return false; }

    // Smith charts.
    // Adds a trace to a Smith chart with a free wave number; false when
    // there is no document to do it (the chart then appends the trace).
    virtual bool AddTraceToSmithPlot(CGraphPlot*, CGraphTrace*) { return false; }
    // The document's use count of a wave number drops by one.
    virtual void ReleaseWaveNumber(int) {}

    // Adding and updating traces, script export and accessors.
    // The trace update mode: 0 update the document, 1 add updated traces,
    // 2 add an updated document.
    virtual int UpdateMode() const { return 0; }
    // Whether the document is updating its traces from new data.
    virtual bool IsUpdating() const { return false; }
    // The rescale mode new traces are inserted with (2: tiled).
    virtual int RescaleMode() const { return 2; }
    // Switches an axis of every trace of the plot to linear, with undo.
    virtual void MakeAxisLinear(CGraphPlot*, int) {}
    // The document's run suffix ("#" and the run number) appended to name.
    virtual std::string AddRunSuffix(const std::string& name) const { return name; }
    // Adds a trace to the plot as a new trace would be added (false: not
    // added; the document then deleted it). Without a document the plot
    // inserts it itself.
    virtual bool AddTrace(CGraphPlot* plot, CGraphTrace* trace, bool notify);
    // Side length of a trace's ID tag in pixels.
    virtual int CursorBoxSize() const { return TraceDrawContext{}.cursor_box_size; }

    // Text and measurement labels: preferences, master trace and view services.
    // The label font template ("LabelFont") at the default label font height.
    virtual platform::LogFont DefaultLabelFont() const;
    virtual std::uint32_t LabelFontColour() const { return 0; }
    virtual std::uint32_t LabelBorderColour() const { return 0; }
    // Screen pixels of a line width kind: 0 (0.3 mm, at least 1), 1 (0.7 mm), 2 (1 mm).
    virtual int PenWidth(int kind) const;
    // Whether labels of font size mode 2 have relative fonts.
    virtual bool RelativeLabelFonts() const { return false; }
    virtual CGraphTrace* MasterTrace() const { return nullptr; }
    virtual bool IsEmbeddedView() const { return false; }
    virtual bool IsInPlaceActive() const { return false; }
    // The scale of fixed fonts when printing on the device: its resolution
    // over the screen's.
    virtual double PrintingScale(const platform::DeviceContext&) const { return 1.0; }
    // The page point of a label's print anchoring; no document: none.
    virtual std::optional<platform::Point32> LabelPrintPoint(const CBaseLabel&) const { return std::nullopt; }
    // Records the print anchoring of a label drawn on screen at the point.
    virtual void RecordLabelAnchor(CBaseLabel&, const platform::Point32&) {}
    // The first view's renderer of rich text (null: the built-in one).
    virtual RichTextRenderer* GetRichTextRenderer() const { return nullptr; }

    // Plot drawing: the preferences and services the plot's drawing reads.
    // Digits of the tick labels ("LegendDigits").
    virtual int LegendDigits() const { return 3; }
    // Most y scales drawn per plot ("MaxScales").
    virtual int MaxScales() const { return 10; }
    // The "BkgndColor" preference: the brush of the current plot's name box;
    // the selection highlight of labels depends on it.
    virtual std::uint32_t BackgroundColourPreference() const { return 0xFFFFFF; }
    // The document's character height: the line height of the legend font
    // (text height plus external leading) in pixels; 0 when unknown (the
    // drawing then measures the font selected in its device context, the
    // cursor boxes take 11).
    virtual int CharacterHeight() const { return 0; }
    // Whether titles too long for the plot shrink their font ("AutoScale").
    virtual bool AutoScaleFonts() const { return false; }
    // Whether the plots' names are drawn, and whether the current plot's
    // name is boxed (not embedded, or embedded while edited in place).
    virtual bool ShowsPlotNames() const { return true; }
    virtual bool BoxesCurrentPlotName() const { return true; }
    // Shows text in an information message box.
    virtual void ShowInformation(const std::string&) {}
    // Ends a mouse drag of the view (releases the capture).
    virtual void ReleaseMouseCapture() {}
    // What the traces of the plot are drawn with.
    virtual TraceDrawContext GetTraceDrawContext(const CGraphPlot*) const { return {}; }
    // A device context over the view's client area (null: no view).
    virtual std::unique_ptr<platform::DeviceContext> ClientDc() { return nullptr; }
    // Repaints a rectangle of the view (client pixels).
    virtual void InvalidateViewRect(const platform::Rect32&) {}
    // Opens the axis legend editor for the legend with that sequence; true
    // when it ended with OK.
    virtual bool EditAxisLegends(CGraphPlot*, int) { return false; }

    // Cursors, zoom and the script runs they need.
    // Whether the cursor settings show cursor n.
    virtual bool ShowsCursor(int) const { return true; }
    // Cursor n of the plot changes (called before and after the change).
    virtual void CursorChanging(CGraphPlot*, int) {}
    // Whether the Shift key is held now.
    virtual bool ShiftKeyDown() const { return false; }
    // Runs script text in the document's interpreter context: the
    // interpreter's last output, or nothing without a document.
    virtual std::optional<std::string> RunScript(const std::string&) { return std::nullopt; }

    // Pasting, re-sampling and updated traces; document-wide values.
    // Shows text in a message box with the error icon.
    virtual void ShowError(const std::string&) {}
    // The ProgID of the import filter behind the Add Waveform dialog.
    virtual std::string AddTraceFilterProgId() const { return {}; }
    // Creates the interpreter plot mirroring the plot, with x data from
    // the trace, and makes it the bridge's current plot (null: none).
    virtual script::ScriptPlot* MirrorGraphPlot(CGraphPlot*, const CGraphTrace*) { return nullptr; }
    // Takes an interpreter vector out of its plot's vector list.
    virtual void UnlinkVector(script::ScriptVector*) {}
    // Collects the undo copies the plot's traces kept.
    virtual void TakePlotUndo(CGraphPlot*) {}
    // Records a vector's values before re-sampling (the copy) for undo.
    virtual void AddVectorUndo(script::ScriptVector*, std::unique_ptr<script::ScriptVector>) {}
    // The memory-saving mode of the interpreter ("useminmem").
    virtual bool UseMinMem() const { return false; }
    virtual bool HasSmithPlot() const { return false; }
    // Adds a complex vector to the document's Smith chart.
    virtual void AddVectorToSmithPlot(CGraphVector*) {}
    // Parks a pasted x-scale companion as an updated trace, with undo.
    virtual void TakeUpdatedTrace(CGraphPlot* plot, CGraphTrace* trace);
    // The document's list of vectors with unbalanced parentheses in their
    // names, which pasting fills (null: none kept).
    virtual std::vector<script::ScriptVector*>* UnbalancedNames() { return nullptr; }
};

// Raised when a tiled axis cannot be divided any further; what() is the
// message to show. The limits are left as they were.
class TileRangeExhausted : public std::runtime_error {
public:
    TileRangeExhausted()
        : std::runtime_error("Can't add this trace because the\r\ngraph area can't be reduced any further")
    {
    }
};

// Round axis limits: whole decades on a logarithmic axis, else ten steps of
// 1, 2, 2.5 or 5 times a power of ten spanning tiles times the range.
void ComputeNiceLimits(double& minimum, double& maximum, bool log, bool centre, int tiles);
// The next nice step (1, 2, 5 times a power of ten) above or below step.
double RoundToNiceStep(double step, bool coarser);
// The nice step nearest to value.
double RoundToNearestNiceStep(double value);
// The value of w at x of the master's x vector m, interpolated between the
// samples both hold (imaginary: w's imaginary parts); none when x lies
// outside those samples or there are none.
std::optional<double> InterpolateAtMasterX(const CGraphVector& m, const CGraphVector& w, bool imaginary, double x);

// One cursor of the plot.
struct PlotCursor {
    double x = DBL_MAX; // log10 of the x value on a logarithmic x axis
    CGraphTrace* followed = nullptr;
    bool shown = false;
};

// Scale key to one trace carrying that scale, in the order the keys came.
class ScaleMap {
public:
    using Entry = std::pair<std::string, CGraphTrace*>;
    // Adds the key unless present; true when added.
    bool Add(const std::string& key, CGraphTrace* trace);
    // Adds or replaces.
    void Set(const std::string& key, CGraphTrace* trace);
    CGraphTrace* Find(const std::string& key) const;
    void Clear() { entries_.clear(); }
    bool IsEmpty() const { return entries_.empty(); }
    std::size_t Size() const { return entries_.size(); }
    const std::vector<Entry>& Entries() const { return entries_; }
    std::vector<Entry>& Entries() { return entries_; }

private:
    std::vector<Entry> entries_;
};

using TraceList = std::list<CGraphTrace*>;
using TracePosition = TraceList::iterator;

// The x and y limits a zoom gives the traces of one y scale.
struct ZoomLimits {
    double x0, x1, y0, y1;
    bool operator==(const ZoomLimits&) const = default;
};

class CGraphPlot : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CGraphPlot)
public:
    // The factory form: document and name come from the archive.
    CGraphPlot();
    explicit CGraphPlot(GraphDocument* document);
    ~CGraphPlot() override;
    CGraphPlot(const CGraphPlot&) = delete;
    CGraphPlot& operator=(const CGraphPlot&) = delete;

    // Virtual operations, in their table's order.
    void serialize(platform::Archive& ar) override;
    virtual int GetTraceCount(bool also_removed) const;
    virtual bool HasMonotonicX() const;
    virtual CGraphVector* GetXVector(bool also_removed) const;
    virtual void ZoomToRect(const platform::Rect32& rect, bool selected_only);
    // Scales the axes about a point of the plot (pixels): each axis range
    // becomes factor times as long (below 1 zooms in) and the values under
    // the point stay under it. False when no limit changed.
    virtual bool ZoomAbout(const platform::Point32& point, double factor, bool selected_only);
    virtual void RebuildTraceMaps();
    virtual CGraphTrace* HitTestTrace(const platform::Point32& point);
    virtual CGraphTrace* HitTestTraceTag(const platform::Point32& point);
    // Takes the traces and their graph vectors.
    virtual bool PasteTraces(std::vector<CGraphTrace*>& traces);
    virtual void AppendTrace(CGraphTrace* trace);
    // The caller owns the trace afterwards.
    virtual void RemoveTrace(CGraphTrace* trace);
    // Draws the whole plot into the data rectangle whose lower left corner
    // is (left, bottom).
    virtual void Draw(platform::DeviceContext& dc, int left, int bottom, int width, int height, bool x_labels,
                      bool cursors);
    // Draws the zero line of the current trace, or erases it.
    virtual void HighlightZero(bool show);
    virtual bool HasComplexYVector() const;
    virtual int CountScaleLabelChars(int axis) const;
    virtual int ValueToPixel(int axis, double value, const CGraphTrace* trace, bool via_master) const;
    virtual double ValueAtMasterX(int axis, const CGraphTrace* trace, double x) const;
    virtual int SetLimits(int axis, double minimum, double maximum, bool undo, bool all_traces);
    virtual std::string ExportScript(int unused) const;
    virtual bool SerializeTraces(platform::Archive& ar);

    // Adding and updating traces, script export and accessors
    // (graph_plot_update.cpp, graph_plot_access.cpp).
    void InsertTrace(CGraphTrace* trace, int rescale_mode, bool place_cursors);
    void ReplaceUpdatedTrace(CGraphTrace* trace);
    bool AddRemovedTrace(CGraphTrace* trace);
    CGraphVector* FindEqualVector(CGraphVector* vector, bool* exact) const;
    CGraphTrace* FindCollidingTrace(const CGraphTrace* trace) const;
    // Re-samples the interpreter plot's vectors and the trace's y onto the
    // union of the default scale and the trace's x; false when the trace's
    // x already is that scale (nothing changes).
    bool MergeScaleFromTrace(CGraphTrace* trace);
    bool IsAxisLog(int axis) const;
    double GetRawAxisMin(int axis) const;
    double GetRawAxisMax(int axis) const;
    double GetMajorStep(int axis) const { return axis == 0 ? x_major_step : y_major_step; }
    CGraphPlot* SetScriptPlot(script::ScriptPlot* plot)
    {
        script_plot_ = plot;
        return this;
    }
    // Whether an autoscale by the rescale mode would leave every limit as it
    // stands (a plot without a current trace is).
    bool IsAtAutoscaleLimits(bool selected_only) const;
    // Whether the x axis stands at the nice limits of the current trace's
    // x data, as an autoscale leaves it (a plot without a current trace
    // does).
    bool IsXAtAutoscaleLimits() const;

    // Re-sampling onto one x scale and pasting (graph_plot_update.cpp,
    // graph_plot_traces.cpp).
    // Re-samples the interpreter plot's vectors and the trace's onto the
    // union of the default scale and the trace's x; always 0.
    int ResampleToCommonScale(CGraphTrace* trace);
    // Interpolates the trace's y onto the current trace's x, which the trace
    // then shares; the interpolation's result, else 0.
    int ResampleOntoCurrentX(CGraphTrace* trace);
    // Later traces whose implicit x equals the first trace's take its x.
    void MergeEqualXVectors();

private:
    struct PasteState;
    void FindPasteRoles(PasteState& p);
    int PasteResampleMode(PasteState& p) const;
    bool RefusePaste(std::vector<CGraphTrace*>& traces, const char* message);
    void EnterPastedRecords(PasteState& p);
    void ResamplePasted(PasteState& p);
    void CopySharedYRecords(const std::vector<CGraphTrace*>& traces);
    bool AddPastedTrace(PasteState& p, CGraphTrace* trace);
    void DeleteQueuedVectors(PasteState& p);
    void ResampleOnto(const std::vector<double>& merged, script::ScriptVector* scale,
                      const std::vector<script::ScriptVector*>& own, script::ScriptVector* own_scale, int log);
    void RefreshLinkedTraces();
    // Traces being pasted that are not placed yet: the vectors they show
    // are not deleted when a placed trace gives them up.
    std::vector<const CGraphTrace*> pasting_;
    // Vectors given up while pasting that a pasted trace still showed; the
    // paste deletes those that nothing uses at its end.
    std::vector<CGraphVector*> paste_deferred_;

public:
private:
    void ShareXVector(CGraphTrace* trace, CGraphVector* x);
    void ShareYVector(CGraphTrace* trace, CGraphVector* y);
    // Puts shared in the trace where old_vector stood and deletes
    // old_vector unless the plot still uses it.
    void ReplaceTraceVector(CGraphTrace* trace, CGraphVector* old_vector, CGraphVector* shared);
    void GiveUniqueNames(CGraphTrace* trace);
    // False when an update in mode 1 collides twice.
    bool SettleUpdateCollisions(CGraphTrace* trace);
    bool JoinXScale(CGraphTrace* trace);
    bool JoinLinkedYScale(CGraphTrace* trace);
    void ScaleTraceAlone(CGraphTrace* trace, bool x_done, bool y_done);
    void PlaceFirstCursors(CGraphTrace* trace, bool from_trace);
    void SetCursorRaw(int n, double x);
    bool ExportsTrace(const CGraphTrace* trace) const;

public:
    // Axis scaling and autoscale (graph_plot_scale.cpp).
    double PixelToValue(int axis, int pixel, const CGraphTrace* trace) const;
    double GetDataMin(int axis, bool log) const;
    double GetDataMax(int axis, bool log) const;
    void AutoscaleScale(int axis, const std::string& key, bool selected_only, bool match_by_key_test);
    void AutoscaleLink(bool selected_only, bool clear_undo_count, bool x_too);
    void AutoscaleTile(bool selected_only, bool clear_undo_count, bool x_too);
    void AutoscaleUnlink(bool selected_only, bool clear_undo_count, bool x_too);
    void ShiftSelectedTraces(int axis, int divisions, bool selected_only);
    // Moves the limits by one whole division per axis dragged further than
    // half a division; the traces keep undo copies for the caller to commit.
    bool OffsetTraces(int dx, int dy, bool selected_only);
    // Zooms the y axis of the selected traces sharing the current trace's
    // scale to the next nice step; the traces keep undo copies.
    bool DragYScale(int delta);

    // Name and aliases.
    void Rename(const std::string& name);
    const std::string& GetName() const { return name_; }
    CGraphTrace* GetCurrentTrace() const { return current_; }
    void SetCurrentTrace(CGraphTrace* trace);
    void DefineTraceAlias(int wave, const CGraphTrace* trace);

    // Traces entering and leaving.
    void DetachTrace(CGraphTrace* trace);
    void RestoreTrace(CGraphTrace* trace);
    bool PurgeRemovedTrace(CGraphTrace* trace, CGraphVector* vector);
    // Takes a trace out of the removed list (the caller owns it), and puts
    // one at the end of it; false when it was not there (or already was).
    bool TakeRemovedTrace(CGraphTrace* trace);
    bool ParkRemovedTrace(CGraphTrace* trace);
    // The traces in the order the hit tests ask them: the current trace
    // first, then the others in list order.
    std::vector<CGraphTrace*> HitTestOrder() const;
    // Puts the trace's graph vectors into the vector list (the plot owns
    // them from then on).
    void ShareTraceVectors(CGraphTrace* trace);

    // Lookups.
    CGraphTrace* FindTrace(const std::string& x_name, const std::string& y_name, bool removed_first) const;
    CGraphTrace* FindTraceByName(const std::string& y_name) const;
    CGraphTrace* FindTraceByWaveNumber(int wave) const;
    CGraphTrace* FindTraceUsingVector(const CGraphVector* vector, bool in_traces, bool in_removed) const;
    CGraphTrace* FindRemovedTwin(const CGraphTrace* trace) const;
    CGraphTrace* FindSameTrace(const CGraphTrace* trace, bool ignore_suffix) const;
    bool HasSameTrace(const CGraphTrace* trace, bool ignore_suffix) const;
    bool HasSameRemovedTrace(const CGraphTrace* trace) const;
    CGraphTrace* TakeSameRemovedTrace(const CGraphTrace* trace);
    // Walks a list: an empty position starts at the head (or the tail going
    // backwards); the trace there is returned and the position moves on,
    // becoming empty past the end. Callers loop until it is empty again.
    CGraphTrace* GetNextTrace(std::optional<TracePosition>& position, bool backwards, bool removed_list);

    // Selection, show and hide.
    CGraphTrace* GetFirstSelectedTrace() const;
    int CountSelectedTraces() const;
    void SelectAllTraces(bool on);
    bool ShowTraces(bool hide_selected);
    bool EnsureVisibleCurrent();
    bool AnyTraceHidden() const;
    bool AnyTraceShown() const;
    bool AnyTraceMatches(int axis) const;
    int CountTracesWithScaleKey(int axis, const std::string& key, bool shown_only) const;

    // Styles.
    void SetSelectedColor(std::uint32_t colour);
    void SetSelectedStyle(const TraceStyle& style);
    void SetSelectedLineStyle(int line_style, int width, bool add_line, bool alternate);
    void ApplyStyleScheme(const std::vector<TraceStyle>& scheme);
    void PrepareUndo(int kind, bool removed_too);
    bool CommitTraceUndo();

    // Scale maps.
    void AddToScaleMaps(CGraphTrace* trace);
    void RebuildTraceMap(int axis);
    void AddToYScaleMap(CGraphTrace* trace, int axis);

    // Vectors.
    void RefreshVectors();
    void RecomputeVectorLimits();
    CGraphVector* FindScaleVector() const;
    CGraphVector* FindGraphVector(const script::ScriptVector* record) const;
    CGraphVector* FindVectorSharingData(const CGraphVector* vector) const;
    bool HasEqualVector(const CGraphVector* vector) const;
    bool IsVectorShared(const CGraphTrace* trace, int axis, bool removed_too) const;
    // An empty position starts at the head; it moves past the vector found
    // and becomes empty at the end.
    CGraphVector* NextComplexYVector(std::optional<std::size_t>& position) const;
    int GetXVectorLength() const;
    bool HasXUnitsOf(const CGraphTrace* trace) const;
    bool AcceptsXVector(const script::ScriptVector* record) const;

    // Cursors kept with the interpreter plot.
    void DrawCursors(platform::DeviceContext& dc);
    // The cursor's x in data units (unless raw: then log10 of it on a
    // logarithmic x axis); DBL_MAX when the cursor is not set.
    double GetCursorX(int number, bool raw) const;
    int TrimCursorTable(int n);
    bool ClearCursor(int n);
    // Collects the vectors of the interpreter's current plot whose names
    // hold unequal counts of "(" and ")", each once.
    static void CollectUnbalancedNames(std::vector<script::ScriptVector*>& names);

    // Cursor table operations, hit tests, drags and stepping
    // (graph_plot_cursors.cpp). Numbers below 0 are never set.
    // The size of the numbered box and of the marker square in pixels.
    int CursorBoxSize() const;
    // The cursor's y on its trace (10^y on a logarithmic y axis); DBL_MAX
    // when unset or outside the trace's y data range.
    double GetCursorY(int number) const;
    // The cursor's trace, else the current trace; null when unset.
    CGraphTrace* GetCursorTrace(int number) const;
    bool IsCursorSet(int number) const;
    // The current trace's x limits in data units.
    double GetXMin() const;
    double GetXMax() const;
    // Stores a cursor (value raw: log10 on a logarithmic x axis) and its
    // interpreter mirror entry.
    void SetCursor(int number, double value, bool raw);
    // Refused (false) outside the x limits.
    bool SetCursorX(int number, double value);
    bool SetCursorTrace(int number, CGraphTrace* trace);
    void ClearCursorTraces();
    // To the next sample (or pixel with Shift held) to the right or left.
    bool StepCursor(int number, bool right);
    // To where the cursor's trace reaches the level, searching towards limit.
    bool MoveCursorToLevel(int number, double level, double limit);
    // The two drags: a move gives out pointers, the release passes null.
    bool DrawCursor(platform::DeviceContext& dc, const platform::Point32& point, int number, double* out_x,
                    double* out_y);
    bool DrawCursorAlt(platform::DeviceContext& dc, const platform::Point32& point, int number, double* out_x,
                       double* out_y);
    // The number of the cursor under the point (its box or, setting
    // on_marker, its marker), or -1.
    int HitTestCursor(int x, int y, bool* on_marker) const;
    void InvalidateCursor(int number);
    void RefreshCursor(int number);
    void ConvertCursorsLog(bool to_log);
    void InitCursorsFromTrace(CGraphTrace* trace);
    void CopyCursorsToScriptPlot();

    // Plain fields.
    GraphDocument* Document() const { return document_; }
    void SetDocument(GraphDocument* document) { document_ = document; }
    script::ScriptPlot* GetScriptPlot() const { return script_plot_; }
    const TraceList& Traces() const { return traces_; }
    const TraceList& Removed() const { return removed_; }
    const std::vector<CGraphVector*>& VectorList() const { return vectors_; }
    const ScaleMap& GetScaleMap(int axis) const { return axis == 0 ? x_map_ : y_map_; }
    std::map<std::int32_t, PlotCursor>& Cursors() { return cursors_; }
    const std::map<std::int32_t, PlotCursor>& Cursors() const { return cursors_; }

    int left = 0, bottom = 0, width = 0, height = 0;
    double x_major_step = 0, y_major_step = 0;
    bool x_major_grid = false, y_major_grid = false;
    double x_minor_step = 0, y_minor_step = 0;
    std::uint32_t border_colour = 0, major_colour = 0, minor_colour = 0xC0C0C0;
    int grid_style = 1;
    std::uint32_t background_colour = 0xFFFFFF;
    bool paint_background = false;
    int dragged_cursor_x = -1;
    platform::Rect32 name_rect{};
    int legend_sequence = 0;
    CGraphTrace* reference_trace = nullptr;
    bool reference_x_log = false, reference_y_log = false;
    bool cursors_hidden_shown = false;

protected:
    // Smith charts: the trace list and scale maps, which a chart keeps by
    // rules of its own.
    TraceList& GetTraceList() { return traces_; }
    // Reads a clipboard stream of traces that all pass accepts; on any fault
    // nothing is kept and the answer is false.
    bool ReadClipboardTraces(platform::Archive& ar, const std::function<bool(const CGraphTrace&)>& accepts,
                             std::vector<CGraphTrace*>& traces);
    void ClearScaleMaps();

public:
    // Axis legends and plot drawing (graph_plot_legend.cpp, graph_plot_draw.cpp).
    // One drawn axis title: where it was drawn and the user's own text.
    struct LegendEntry {
        int axis = 0;
        int sequence = 0;
        std::string key;
        platform::Rect32 rect{};
        std::string user_text;
        bool active = false;
    };
    // A title as drawn: the names (then the units text, when there is one)
    // and one colour per name.
    struct AxisTitle {
        std::string text;
        std::vector<std::string> names;
        std::vector<std::uint32_t> colours;
    };
    // Size, steps and grid flag of one axis after fitting it to the pixels.
    struct GridFit {
        int size = 0;
        double major_step = 0;
        double minor_step = 0;
        bool major_grid = true;
    };
    std::string BuildAxisTitle(std::string& text, int axis, const std::string& key, bool with_units,
                               std::vector<std::uint32_t>* colours, std::vector<std::string>* names,
                               bool generated_only) const;
    // The title built once per change of the traces, their names, units,
    // colours, visibility or limits, or of the user texts.
    const AxisTitle& CachedAxisTitle(int axis, const std::string& key, bool with_units) const;
    void InvalidateAxisTitles() const { title_cache_.clear(); }
    std::string GetLegendText(int axis, const std::string& key) const;
    void SetLegendEntry(int axis, const std::string& key, int l, int t, int r, int b);
    void ResetLegendEntries(int axis);
    void PurgeLegendEntries(int axis);
    int HitTestLegend(int x, int y) const;
    bool PointInLegend(int x, int y) const;
    void EditAxisLegendAtPoint(const platform::Point32& point);
    // The editor's answer for entry index: empty, or equal to the generated
    // title, makes the legend generated again.
    void SetLegendUserText(std::size_t index, const std::string& text);
    const std::vector<LegendEntry>& LegendEntries() const { return legends_; }
    void DrawGrid(platform::DeviceContext& dc, int nx, int ny);
    void DrawAxisLabels(platform::DeviceContext& dc, int axis, int char_height);
    // Fits `available` pixels to n major divisions of m minor ones; the x
    // axis starts from a multiple of 50, the y axis from one of n * m.
    static GridFit FitGridAxis(int available, int n, int m, bool x_axis);
    // The tick label texts of a scale (n + 1 of them) and which are drawn.
    static std::vector<std::string> FormatTickLabels(double minimum, double maximum, int n, bool log,
                                                     int legend_digits);
    // room: the label width plus a quarter line on the x axis, the line
    // height on the y axis; no_room_for_two: the axis cannot hold two labels.
    static std::vector<bool> TickLabelsShown(bool log, int n, double step, int room, bool no_room_for_two);

private:
    bool ApplyZoom(const std::function<ZoomLimits(const CGraphTrace&)>& limits_for, bool selected_only);
    std::uint64_t TitleFingerprint() const;
    int DrawTickLabels(platform::DeviceContext& dc, const CGraphTrace& trace, int axis, int x, int y, int h);
    void DrawAxisTitleX(platform::DeviceContext& dc, const std::string& key, int x, int y);
    void DrawYTitle(platform::DeviceContext& dc, const std::string& key, int x, int y);
    void DrawPlotName(platform::DeviceContext& dc, int x);
    std::vector<LegendEntry> legends_;
    mutable std::map<std::string, AxisTitle> title_cache_;
    mutable std::uint64_t title_stamp_ = 0;
    platform::LogFont last_title_font_{};
    bool have_title_font_ = false;

private:
    void TakePreferences();
    ScaleMap& MapOf(int axis) { return axis == 0 ? x_map_ : y_map_; }
    bool IsCurrentPlot() const;
    void MakeHeadCurrentAfterLoss(CGraphTrace* new_current);
    void LimitCursorsAfterRemoval(const CGraphTrace* removed);
    void RenameInSourceTexts(const std::string& old_name, const std::string& new_name);
    static void RenameInAliases(const std::string& old_name, const std::string& new_name);
    template <class Change>
    void RestyleSelected(Change change, bool invalidate);
    CGraphTrace* FirstTraceAccepting(const std::function<bool(const CGraphTrace&)>& accepts) const;
    void DeleteContents();
    // Puts a vector the plot now owns at the head of the vector list.
    void EnterVector(CGraphVector* vector);
    void AdoptTraceVectors(platform::Archive& ar, CGraphTrace* trace);
    // Scaling helpers (graph_plot_scale.cpp).
    std::vector<CGraphTrace*> TakenTraces(bool selected_only) const;
    void SetTraceLimits(CGraphTrace* trace, int axis, double minimum, double maximum, bool undo);
    void FinishAutoscale(bool x_too);
    bool OffsetStaysInPlot(int ox, int oy, bool selected_only) const;
    void TileLog(const std::vector<CGraphTrace*>& order, int decades);
    // n: the number of traces taken part in the tiling.
    void TileLinear(const std::vector<CGraphTrace*>& order, int n);

    void Store(platform::Archive& ar);
    void Load(platform::Archive& ar);
    void StoreCursors(platform::Archive& ar) const;
    void LoadCursors(platform::Archive& ar);
    static void StoreScaleMap(platform::Archive& ar, const ScaleMap& map);
    static void LoadScaleMap(platform::Archive& ar, ScaleMap& map);
    static void StoreTraces(platform::Archive& ar, const TraceList& list);
    void LoadOwnedTraces(platform::Archive& ar, TraceList& list);
    void LoadVectorList(platform::Archive& ar);
    void CheckLoadedReferences() const;
    std::vector<CGraphTrace*> ClipboardTraces(std::vector<std::unique_ptr<CGraphTrace>>& companions);
    bool PasteClipboardTraces(platform::Archive& ar);

    GraphDocument* document_ = nullptr;
    std::string name_;
    TraceList traces_;
    TraceList removed_;
    std::vector<CGraphVector*> vectors_;
    CGraphTrace* current_ = nullptr;
    ScaleMap x_map_, y_map_;
    std::map<std::int32_t, PlotCursor> cursors_;
    script::ScriptPlot* script_plot_ = nullptr;
};

// The name with its next "#" suffix: "v#a" after "v", "v#b" after "v#a",
// "v#aa" after "v#z", "v#c2" after "v#b2".
void MakeUniqueVectorName(std::string& name);

// Replaces every occurrence of old_name in text that stands as a whole name
// (no letter, digit or underscore just before or after it) by new_name;
// true when anything changed. Prefix, when given, must stand right before.
bool ReplaceWholeName(std::string& text, const std::string& old_name, const std::string& new_name,
                      const std::string& prefix = {});

} // namespace graph
