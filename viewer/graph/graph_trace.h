// A graph trace: one curve of a plot area, an x and a y graph vector with the
// style it is drawn with, the limits of its axes, the texts that tell where
// its data came from and its wave number.
//
// A trace refers to its graph vectors but does not own them: copies may share
// them, and the plot area that holds the trace owns them (DeleteVectors frees
// them with a trace that owns its vectors alone). The undo copy belongs to
// whoever takes it.
#pragma once

#include "platform/archive.h"
#include "platform/records.h"
#include "platform/runtime_class.h"
#include "viewer/graph/graph_vector.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class DeviceContext;
}

namespace graph {

// The five style values of one wave number.
struct TraceStyle {
    std::uint32_t colour = 0; // COLORREF 0x00BBGGRR
    int line_style = 0;
    int width = 1;
    bool add_line = false;
    bool alternate = false;
};

// What the document and its view tell a trace that draws itself: the kind
// of document it belongs to and the sizes of the view. Printing and
// metafile output are the device context's own flags.
struct TraceDrawContext {
    // The document is shown by a container (embedded).
    bool embedded = false;
    // An embedded document is in-place active.
    bool in_place_active = false;
    // The document shows ID tags (always true for a document that is not
    // embedded).
    bool show_tags = true;
    // The trace's plot is the document's current plot.
    bool current_plot = false;
    // The plot's cursor box size in pixels (the size of the ID tag).
    int cursor_box_size = 12;
    // Height of the view's client area in pixels (0: unknown); pixel rows
    // are kept within ten times this above and below it.
    int client_height = 0;
    // The document's master trace (null: none) and whether this trace lies
    // on the master's plot.
    const class CGraphTrace* master = nullptr;
    bool on_master_plot = true;
};

// The hatch of a bar style code.
int HatchStyleForCode(int code);
// The pale tint of a colour (0x00BBGGRR) that unselected ID tags are filled
// with: each channel v becomes v / 4 + 191.
std::uint32_t PaleColor(std::uint32_t colour);
// The pen width in pixels of a width code on a device with p pixels per
// millimetre.
int PenWidthForCode(int code, int pixels_per_mm);

// The document's default styles, one entry per wave number modulo their count.
struct TraceStyleTables {
    std::vector<TraceStyle> entries;
    // The style of wave number n (numbers below 1 count as 1).
    TraceStyle ForWave(int n) const;
};
// The tables used until the preferences give others.
TraceStyleTables BuiltinStyleTables();

// Names of the line style and width codes ("" for other codes).
std::string TraceStyleName(int code);
std::string TraceWidthName(int code);

// An import filter's plot as it hands it over: header texts and values and
// one column per vector.
struct ImportedPlot {
    std::string title, date_time, analysis_type, plot_name;
    double analysis_a[3] = {};
    double analysis_b[2] = {};
    std::vector<double> cursors;
    std::vector<ImportedColumn> columns;
};

// What the script export of a trace needs of its plot area and document.
struct TraceExportContext {
    std::string plot_area_name;
    // The document is updating traces from new simulation data.
    bool updating = false;
    int update_mode = 0;
    int update_count = 0;
};

class CGraphTrace : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CGraphTrace)
public:
    static constexpr int kAxes = 3;

    CGraphTrace();
    // From an import filter's plot: one new graph vector per column (they
    // belong to the trace's owner); a y suffix is appended to the y name.
    CGraphTrace(const ImportedPlot& data, int wave, const std::string& y_suffix = {},
                const TraceStyleTables& styles = BuiltinStyleTables());
    CGraphTrace(CGraphVector* x, CGraphVector* y, int wave, const TraceStyleTables& styles = BuiltinStyleTables());
    // Builds the two graph vectors from interpreter records; the cursor
    // positions come from the x record's plot.
    CGraphTrace(const std::string& x_name, script::ScriptVector* x, const std::string& y_name, script::ScriptVector* y,
                int wave, const TraceStyleTables& styles = BuiltinStyleTables());
    // A copy; deep copies every distinct graph vector (those copies belong to
    // the new trace), else the vectors are shared.
    CGraphTrace(const CGraphTrace& other, bool deep, bool reset_links);
    ~CGraphTrace() override = default;
    CGraphTrace(const CGraphTrace&) = delete;
    CGraphTrace& operator=(const CGraphTrace&) = delete;

    void serialize(platform::Archive& ar) override;
    virtual std::string GetUnitsText(int axis, bool with_prefix) const;
    virtual void TakeUndoCopy(int kind);
    virtual CGraphVector* GetVector(int index) const;
    virtual script::ScriptVector* GetDvec(int index) const;
    virtual bool IsLog(int axis) const;
    virtual double GetValue(int axis, int index, bool display) const;
    virtual double GetImagValue(int axis, int index, bool display) const;
    virtual std::string GetVectorName(int index) const;
    virtual std::string GetVectorDataName(int index) const;
    virtual int GetLength(int index) const;
    virtual double GetDataMin(int axis, bool display) const;
    virtual double GetDataMax(int axis, bool display) const;
    virtual bool IsNonPositive(int index) const;
    virtual bool IsMonotonic(int index) const;
    virtual int GetMajorDivisions(int axis) const;
    virtual void SetLimits(int axis, double minimum, double maximum);
    virtual const script::ScriptUnits* GetUnits(int axis) const;
    virtual std::string GetScaleKey(int axis) const;
    virtual double ValueAt(double x, bool raw) const;

    void SetWaveNumber(int wave, const TraceStyleTables& styles = BuiltinStyleTables());
    bool SetAxisData(int index, const std::string& name, CGraphVector::RealBuffer real,
                     CGraphVector::ComplexBuffer complex, std::int32_t length, script::ScriptVector* record);
    // Appends a block of points to the vectors, one column per vector in
    // order. With limits deferred, the vectors' limits, the trace's and its
    // tag stand as before until TakeDeferredLimits, and the y points'
    // extremes are left to the first frame, which makes them on threads.
    bool AppendData(const std::vector<ImportedColumn>& columns, AppendedLimits limits = AppendedLimits::Now);
    // The same from points lying elsewhere (a filter's data object).
    struct AppendedColumn {
        bool complex = false;
        const double* values = nullptr; // reals, or real and imaginary parts in turn
        std::size_t points = 0;
    };
    bool AppendPoints(const std::vector<AppendedColumn>& columns, AppendedLimits limits = AppendedLimits::Now);
    // The limits of the points appended with deferred limits taken: the
    // trace then stands as one made from all its points.
    void TakeDeferredLimits();
    // Deletes each distinct graph vector once, then the trace.
    static void DeleteVectors(CGraphTrace* trace);
    // A copy (links kept), or null after "Not enough memory to duplicate trace.".
    virtual CGraphTrace* Duplicate(bool deep) const;
    void SwapWith(CGraphTrace& other);
    bool IsSameTrace(const CGraphTrace& other, bool ignore_suffix) const;
    // pending_plot_name: the document's pending plot name (empty: none).
    void UpdateSourceText(int axis, const std::string& pending_plot_name);
    bool MatchesScaleKey(int axis, const std::string& key) const;
    std::string GetSourceComment() const;
    // The script text that re-creates the trace.
    std::string ExportScript(const TraceExportContext& context) const;
    // Before drawing: the drawn window of a trace outside the master plot is
    // the master trace's link window (master: the document's valid master
    // trace, or null); otherwise the whole trace.
    void SetWindowFromMaster(const CGraphTrace* master, bool on_master_plot);
    void SaveWindow();
    void RestoreWindow();

    // Drawing, hit testing and searches (graph_trace_draw.cpp).
    // Draws into the rectangle (left, bottom, width, height); with x minimum
    // and x maximum both 0 against the trace's own limits (and remembers the
    // rectangle), else against the given limits as a sample drawing.
    virtual void Draw(platform::DeviceContext& dc, const TraceDrawContext& context, int left, int bottom, int width,
                      int height, double x_min = 0, double x_max = 0, double y_min = 0, double y_max = 0);
    // Draws with its own limits; on the screen through a memory image that is
    // ANDed onto the device.
    void DrawMasked(platform::DeviceContext& dc, const TraceDrawContext& context, int left, int bottom, int width,
                    int height);
    virtual void ValueToPoint(double x, double y, int& px, int& py) const;
    virtual int ValueToPixel(int axis, double value) const;
    virtual void PointToValue(int px, int py, double& x, double& y) const;
    virtual double PixelToValue(int axis, int pixel) const;
    virtual bool HitTest(int px, int py) const;
    bool HitTestTag(int px, int py, int cursor_box_size) const;
    void DrawLegendMarker(platform::DeviceContext& dc, const TraceDrawContext& context, int x, int y, bool force_filled,
                          int size);
    int GetTickLabelWidth(int axis, int legend_digits) const;
    double NextPointX(double x, bool forward) const;
    double NextPixelX(double x, bool forward) const;
    double MinYInRange(double x0, double x1) const;
    double MaxYInRange(double x0, double x1) const;
    // The x (data units) where this trace's y reaches level, moving a
    // temporary cursor of the plot from from_x towards to_x through the
    // document's interpreter; DBL_MAX when not found, equal positions, or
    // without a document or a name the script can carry.
    double MoveCursorToPoint(double from_x, double to_x, double level);
    // The x data run one way (by the computed shape), so searches may bisect.
    bool HasSortedX() const;

    // Accessors the plot's trace operations use (graph_plot_access.cpp).
    int GetWaveNumber() const { return wave_number_; }
    // Stores the vector at an index the trace already has.
    void SetVector(int index, CGraphVector* vector);
    void SetVectorName(int index, const std::string& name, bool also_record);
    bool IsImplicitX() const;
    void SetImplicitX(bool on);
    // Stores the axis's log flag; the limits stay as stored.
    void SetAxisLog(int axis, bool on) { SetLog(axis, on); }
    bool IsXReference() const;
    // The stored limit; 10 to its power on a logarithmic axis unless raw.
    double GetAxisMin(int axis, bool raw) const;
    double GetAxisMax(int axis, bool raw) const;
    int GetMinorDivisions(int axis) const { return IsLog(axis) ? 9 : 5; }
    // Stored cursor position n, or the raw x minimum past the stored ones.
    double GetCursorPosition(int n) const;
    int GetCursorPositionCount() const { return static_cast<int>(cursors_.size()); }
    // Puts the ID tag at the last point (at most the x maximum), its y
    // within the y limits.
    void PlaceTag();
    const std::string& GetSourceName() const { return plot_name; }

    // Flags, style codes, owner, drawn bounds and vector slots by index
    // (graph_plot_access.cpp). The style setters store the codes unchecked.
    void SetSelected(bool on) { selected_ = on; }
    bool IsSelected() const { return selected_; }
    void SetVisible(bool on) { visible_ = on; }
    bool IsVisible() const { return visible_; }
    std::uint32_t GetColor() const { return style_.colour; }
    CGraphTrace* SetLineStyle(int code);
    CGraphTrace* SetWidth(int code);
    CGraphTrace* SetAddLine(int on);
    CGraphTrace* SetAlternate(int on);
    CGraphTrace* SetPlot(platform::Object* plot);
    // The bounds (left, top, right, bottom) of the last own-limits drawing.
    platform::Rect32 GetDrawnBounds() const;
    // Links the vector at that index to an interpreter vector.
    void AttachVector(int index, script::ScriptVector* record);
    // The data of the vector at that index; all empty without one.
    CGraphVector::Data GetVectorData(int index) const;

    // Plain fields.
    const std::vector<CGraphVector*>& Vectors() const { return vectors_; }
    std::vector<double>& CursorPositions() { return cursors_; }
    const TraceStyle& Style() const { return style_; }
    void SetStyle(const TraceStyle& style) { style_ = style; }
    int WaveNumber() const { return wave_number_; }
    bool Selected() const { return selected_; }
    bool Visible() const { return visible_; }
    platform::Object* Plot() const { return plot_; }
    void SetLog(int axis, bool on);
    double AxisMinimum(int axis) const { return ValidAxis(axis) ? axis_min_[axis] : 0; }
    double AxisMaximum(int axis) const { return ValidAxis(axis) ? axis_max_[axis] : 0; }
    double TagX() const { return tag_x_; }
    double TagY() const { return tag_y_; }
    // Puts the ID tag at a point of the data (moved by the user).
    void SetTagPosition(double x, double y)
    {
        tag_x_ = x;
        tag_y_ = y;
    }
    std::string data_source, date_time, analysis_type, plot_name;
    double analysis_a[3] = {};
    double analysis_b[2] = {};
    int first_point = 0, point_limit = INT_MAX, link_first = 0, link_limit = INT_MAX;
    int origin[2] = {}, size[2] = {};
    int drawn_bounds[4] = {};
    double drawn_tag_x = DBL_MAX, drawn_tag_y = DBL_MAX;
    CGraphTrace* UndoCopy() const { return undo_copy_.get(); }
    // Hands the undo copy to the caller.
    std::unique_ptr<CGraphTrace> ReleaseUndoCopy();
    int UndoKind() const { return undo_kind_; }

protected:
    // For derived traces: the stored limits of an axis, taken as they are;
    // the vector slots; an undo copy they made themselves.
    void SetAxisLimits(int axis, double minimum, double maximum);
    std::vector<CGraphVector*>& VectorSlots() { return vectors_; }
    void KeepUndoCopy(std::unique_ptr<CGraphTrace> copy, int kind);
    void PlaceTagAtLastPoint();

private:
    // The trace's limits those of its vectors, its tag at its last point.
    void TakeVectorLimits();
    struct DrawLimits;
    struct LinePass;
    void DrawData(platform::DeviceContext& dc, const TraceDrawContext& context, const DrawLimits& limits);
    void DrawRuns(LinePass& pass, const DrawLimits& limits, int end) const;
    bool DrawSorted(LinePass& pass, const DrawLimits& limits, int end) const;
    void BringTagIntoView(const DrawLimits& limits);
    // The index of the first point whose display x is at least x (sorted x).
    int FirstAtOrAfter(double x) const;
    static bool ValidAxis(int axis) { return axis >= 0 && axis < kAxes; }
    double Display(int axis, double value, bool display_values) const;
    void Store(platform::Archive& ar);
    void Load(platform::Archive& ar);
    void LoadVectors(platform::Archive& ar);
    void SerializeDocumentPart(platform::Archive& ar);
    void SerializeAxes(platform::Archive& ar);

    std::vector<CGraphVector*> vectors_;
    std::vector<double> cursors_;
    TraceStyle style_;
    int saved_window_[4] = {0, INT_MAX, 0, INT_MAX};
    platform::Object* plot_ = nullptr;
    double axis_min_[kAxes] = {};
    double axis_max_[kAxes] = {};
    bool axis_log_[kAxes] = {};
    int wave_number_ = 0;
    bool selected_ = false;
    bool visible_ = true;
    double tag_x_ = DBL_MAX, tag_y_ = DBL_MAX;
    // Held until the undo machinery takes it; freed with the trace otherwise.
    std::unique_ptr<CGraphTrace> undo_copy_;
    int undo_kind_ = 0;
    // The last scale key of each axis with what it was made from: the plot
    // asks for every trace's keys whenever it rebuilds its scale maps.
    struct ScaleKeyMemo {
        bool made = false;
        bool has_units = false;
        bool log = false;
        double minimum = 0, maximum = 0;
        std::string units;
        std::string key;
    };
    mutable ScaleKeyMemo scale_keys_[kAxes];
};

} // namespace graph
