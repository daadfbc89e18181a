/*
 * Turns imported columns, script records or another trace into a curve whose vector slot 0 is x
 * and slot 1 is y, and keeps axis limits, log flags, ID tag and undo copy beside those vectors.
 * Data are reached through GetVector, which gives null for a missing slot, and display values pass
 * through Display, which takes the logarithm on a log axis. Changing limits or appending points
 * also moves the tag, unless the append defers its limits. One vector may stand in two slots, so
 * copying, appending, swapping and deleting guard against handling it twice. Archive loading
 * mirrors storing field by field.
 */
#include "viewer/graph/graph_trace.h"

#include "common/eng_number.h"
#include "platform/message_service.h"
#include "viewer/graph/graph_archive.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>
#include <set>
#include <utility>

namespace graph {

KORVALEN_IMPLEMENT_SERIAL(CGraphTrace, platform::Object, 0)

namespace {

// The position in this table is the line style code, and codes are what the archive stores:
// reordering or inserting entries would rename the styles of stored traces. Code 0 is "solidln",
// code 14 "CrossBar".
constexpr const char* kStyleNames[] = {
    "solidln",  "dashln",   "dotln",    "dashdotln", "dashdotdotln", "rounddot", "squaredot", "diamonddot",
    "triupdot", "tridndot", "fdiagbar", "bdiagbar",  "cdiagbar",     "horzbar",  "CrossBar",
};
// Indexed by the stored width code in the same way, so the order is fixed: 0 is "thin", 3 is
// "auto".
constexpr const char* kWidthNames[] = {"thin", "med", "wide", "auto"};

bool same_text_nocase(const std::string& a, const std::string& b)
{
    // strcasecmp stops at the first zero character, so the size test comes first; it also settles
    // texts of unequal length without reading them.
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string lower_trace_text(std::string text)
{
    // tolower is undefined for negative arguments other than EOF, hence the step through unsigned
    // char for characters above 127 where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// value appended as "%g" writes it (to_chars at precision 6 is defined to
// give the same text), without the cost of printf: the keys are made for
// every trace at every autoscale.
void append_g(std::string& text, double value)
{
    // Six significant digits with sign, point and exponent take at most 13 characters, as in
    // "-1.23457e-308". to_chars writes no terminating zero, so the text is appended up to the end
    // pointer it returns.
    char digits[32];
    const std::to_chars_result end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    text.append(digits, end.ptr);
}

// Stands in the key for an axis that has no units, so that such axes with equal log flag and
// limits get one and the same key.
const std::string kNoUnits = "none";

// Units text, log flag and limits as one key of the plot's scale maps.
std::string make_scale_key(const std::string& units, bool log, double minimum, double maximum)
{
    // The units are lowered so that "V" and "v" share a scale. Units "V" on a linear axis from 0
    // to 5 give "v 0 0 5". MatchesScaleKey splits the key by its last three blanks, so the number
    // and order of the fields after the units must stay as they are.
    std::string key = lower_trace_text(units);
    key += log ? " 1 " : " 0 ";
    append_g(key, minimum);
    key += ' ';
    append_g(key, maximum);
    return key;
}

// The plot a stored trace names: an object of class "CGraphPlot" or null.
platform::Object* read_plot_reference(platform::Archive& ar)
{
    const platform::RuntimeClass* plot_class = platform::RuntimeClass::fromName("CGraphPlot");
    platform::Object* plot = ar.readObject(plot_class);
    // A null reference is a valid answer and passes through. An object that was read while the
    // class lookup gave null cannot be taken for a plot, so the load ends with BadClass.
    if (plot && !plot_class)
        throw platform::ArchiveError(platform::ArchiveCause::BadClass, "a trace's plot is no plot area");
    return plot;
}

} // namespace

// ---------------------------------------------------------------------------
// Styles

TraceStyle TraceStyleTables::ForWave(int n) const
{
    // An empty table would make the modulo below divide by zero; the built-in table, which has
    // entries, answers instead.
    if (entries.empty())
        return BuiltinStyleTables().ForWave(n);
    // Wave numbers count from 1 and wrap round. With four entries, wave 4 takes entry 3, wave 5
    // takes (5 - 1) % 4 = 0, and waves 0 and -2 take entry 0.
    const int entry = n < 1 ? 0 : (n - 1) % static_cast<int>(entries.size());
    return entries[static_cast<std::size_t>(entry)];
}

// Black, blue, green and red in 0x00BBGGRR order. The table must not become empty: ForWave falls
// back to it and would then call itself without end.
TraceStyleTables BuiltinStyleTables()
{
    return TraceStyleTables{{
        {0x00000000, 0, 1, false, false},
        {0x00FF0000, 0, 1, false, false},
        {0x00008000, 0, 1, false, false},
        {0x000000FF, 0, 1, false, false},
    }};
}

std::string TraceStyleName(int code)
{
    return code >= 0 && code < static_cast<int>(std::size(kStyleNames)) ? kStyleNames[code] : "";
}

std::string TraceWidthName(int code)
{
    return code >= 0 && code < static_cast<int>(std::size(kWidthNames)) ? kWidthNames[code] : "";
}

// ---------------------------------------------------------------------------
// Construction

CGraphTrace::CGraphTrace() = default;

// The data source keeps the title's case: it names the file the data came
// from, and the document's script reads that file again by it.
CGraphTrace::CGraphTrace(const ImportedPlot& data, int wave, const std::string& y_suffix,
                         const TraceStyleTables& styles)
    : data_source(data.title), date_time(data.date_time), analysis_type(data.analysis_type), plot_name(data.plot_name),
      cursors_(data.cursors)
{
    SetWaveNumber(wave, styles);
    std::copy(std::begin(data.analysis_a), std::end(data.analysis_a), analysis_a);
    std::copy(std::begin(data.analysis_b), std::end(data.analysis_b), analysis_b);
    // A column's position becomes its slot, so the importer has to deliver x first and y second
    // for the rest of the class to read them rightly.
    for (std::size_t i = 0; i < data.columns.size(); ++i)
        vectors_.push_back(new CGraphVector(data.columns[i], static_cast<int>(i)));
    if (!y_suffix.empty() && vectors_.size() > 1)
        vectors_[1]->SetName(vectors_[1]->Name() + y_suffix, false);
    for (int i = 0; i < kAxes && i < static_cast<int>(vectors_.size()); ++i) {
        axis_min_[i] = vectors_[static_cast<std::size_t>(i)]->Minimum();
        axis_max_[i] = vectors_[static_cast<std::size_t>(i)]->Maximum();
    }
    // The log flag has to be set before the tag is placed, because the tag is kept in display
    // values and GetValue reads this flag to decide on the logarithm.
    axis_log_[0] = !vectors_.empty() && vectors_[0]->IsLogSweep();
    PlaceTagAtLastPoint();
}

CGraphTrace::CGraphTrace(CGraphVector* x, CGraphVector* y, int wave, const TraceStyleTables& styles) : vectors_{x, y}
{
    // The vectors are taken as passed, not copied, and either may be null. The axis limits stay 0
    // here until a caller sets them; only the cursors start at the ends of the x data.
    SetWaveNumber(wave, styles);
    axis_log_[0] = x && x->IsLogSweep();
    PlaceTagAtLastPoint();
    if (x)
        cursors_ = {x->Minimum(), x->Maximum()};
}

CGraphTrace::CGraphTrace(const std::string& x_name, script::ScriptVector* x, const std::string& y_name,
                         script::ScriptVector* y, int wave, const TraceStyleTables& styles)
    : CGraphTrace(new CGraphVector(x_name, x, 0), new CGraphVector(y_name, y, 1), wave, styles)
{
    // The delegated constructor has just put the x minimum and maximum here. They are dropped even
    // when the record has no plot, which leaves the trace without cursor positions.
    cursors_.clear();
    if (x && x->plot)
        cursors_ = x->plot->cursors;
}

// The new trace refers to the same plot and keeps the tag position. Selection and undo copy are
// not carried over: it starts unselected and with no undo copy of its own.
CGraphTrace::CGraphTrace(const CGraphTrace& other, bool deep, bool reset_links)
    : platform::Object(), data_source(other.data_source), drawn_tag_x(other.drawn_tag_x),
      drawn_tag_y(other.drawn_tag_y), cursors_(other.cursors_), style_(other.style_), plot_(other.plot_),
      wave_number_(other.wave_number_), tag_x_(other.tag_x_), tag_y_(other.tag_y_)
{
    std::copy(std::begin(other.analysis_a), std::end(other.analysis_a), analysis_a);
    std::copy(std::begin(other.analysis_b), std::end(other.analysis_b), analysis_b);
    std::copy(std::begin(other.drawn_bounds), std::end(other.drawn_bounds), drawn_bounds);
    for (int i = 0; i < kAxes && i < static_cast<int>(other.vectors_.size()); ++i) {
        axis_min_[i] = other.axis_min_[i];
        axis_max_[i] = other.axis_max_[i];
        axis_log_[i] = other.axis_log_[i];
    }
    // Maps each source vector to its copy, so a vector that stands in two slots is copied once and
    // the new trace keeps the sharing: slots {a, a} become {b, b}, not {b, c}. AppendPoints and
    // SwapWith rely on such slots holding equal pointers.
    std::map<const CGraphVector*, CGraphVector*> copies;
    for (CGraphVector* v : other.vectors_) {
        // Null slots are pushed as well, since dropping one would shift the slots after it.
        if (!deep || !v) {
            vectors_.push_back(v);
            continue;
        }
        CGraphVector*& copy = copies[v];
        if (!copy)
            copy = new CGraphVector(*v, reset_links);
        vectors_.push_back(copy);
    }
}

void CGraphTrace::PlaceTagAtLastPoint()
{
    // The x length alone decides which point is last, and its index is used for y too. Without
    // points the tag keeps its former position, which is DBL_MAX for a new trace.
    const int n = GetLength(0);
    if (n <= 0)
        return;
    tag_x_ = GetValue(0, n - 1, true);
    tag_y_ = GetValue(1, n - 1, true);
}

void CGraphTrace::SetWaveNumber(int wave, const TraceStyleTables& styles)
{
    wave_number_ = wave;
    // Replaces the whole style, including codes that were set one by one, so individual style
    // changes have to follow this call.
    style_ = styles.ForWave(wave);
}

// ---------------------------------------------------------------------------
// Vectors and values

CGraphVector* CGraphTrace::GetVector(int index) const
{
    // The single range check behind the per-vector getters: they turn the null into 0, false, null
    // or an empty text, so callers may ask for a z vector that a trace lacks.
    return index >= 0 && index < static_cast<int>(vectors_.size()) ? vectors_[static_cast<std::size_t>(index)]
                                                                   : nullptr;
}

script::ScriptVector* CGraphTrace::GetDvec(int index) const
{
    CGraphVector* v = GetVector(index);
    return v ? v->Record() : nullptr;
}

bool CGraphTrace::IsLog(int axis) const
{
    return ValidAxis(axis) && axis_log_[axis];
}

void CGraphTrace::SetLog(int axis, bool on)
{
    if (ValidAxis(axis))
        axis_log_[axis] = on;
}

double CGraphTrace::Display(int axis, double value, bool display_values) const
{
    // On a log axis the display value is the exponent: 1000 becomes 3. A value of 0, which is also
    // what a missing vector yields, becomes minus infinity, and a negative one NaN.
    return display_values && IsLog(axis) ? std::log10(value) : value;
}

double CGraphTrace::GetValue(int axis, int index, bool display_values) const
{
    CGraphVector* v = GetVector(axis);
    return Display(axis, v ? v->GetValueAt(index) : 0, display_values);
}

double CGraphTrace::GetImagValue(int axis, int index, bool display_values) const
{
    CGraphVector* v = GetVector(axis);
    return Display(axis, v ? v->GetImaginary(index) : 0, display_values);
}

std::string CGraphTrace::GetVectorName(int index) const
{
    CGraphVector* v = GetVector(index);
    return v ? v->Name() : std::string();
}

std::string CGraphTrace::GetVectorDataName(int index) const
{
    CGraphVector* v = GetVector(index);
    return v ? v->DataName() : std::string();
}

int CGraphTrace::GetLength(int index) const
{
    CGraphVector* v = GetVector(index);
    return v ? v->PointCount() : 0;
}

double CGraphTrace::GetDataMin(int axis, bool display_values) const
{
    CGraphVector* v = GetVector(axis);
    return Display(axis, v ? v->Minimum() : 0, display_values);
}

double CGraphTrace::GetDataMax(int axis, bool display_values) const
{
    CGraphVector* v = GetVector(axis);
    return Display(axis, v ? v->Maximum() : 0, display_values);
}

bool CGraphTrace::IsNonPositive(int index) const
{
    CGraphVector* v = GetVector(index);
    return v && v->NonPositive();
}

bool CGraphTrace::IsMonotonic(int index) const
{
    CGraphVector* v = GetVector(index);
    // A missing vector counts as not monotonic, so a true result also tells that the vector
    // exists.
    return v && !v->NonMonotonic();
}

const script::ScriptUnits* CGraphTrace::GetUnits(int axis) const
{
    CGraphVector* v = GetVector(axis);
    return v ? v->GetUnits() : nullptr;
}

std::string CGraphTrace::GetUnitsText(int axis, bool with_prefix) const
{
    CGraphVector* v = GetVector(axis);
    std::string text = v ? v->UnitsText() : std::string();
    if (with_prefix && !text.empty())
        return " in " + text;
    return text;
}

int CGraphTrace::GetMajorDivisions(int axis) const
{
    if (!IsLog(axis))
        return 10;
    // Limits of a log axis are exponents, so their difference is a number of decades, cut to whole
    // ones: 0 to 3.5 gives 3, and a span of less than one decade gives 0.
    return static_cast<int>(std::trunc(axis_max_[axis] - axis_min_[axis]));
}

// ValueAt is with the drawing code (graph_trace_draw.cpp), beside the other
// searches over the data.

void CGraphTrace::SetLimits(int axis, double minimum, double maximum)
{
    if (!ValidAxis(axis))
        return;
    // Log axes are left out because their limits are exponents, where 0 stands for the value 1 and
    // not for zero.
    if (!IsLog(axis)) {
        SnapToZero(minimum, maximum);
        SnapToZero(maximum, minimum);
    }
    axis_min_[axis] = minimum;
    axis_max_[axis] = maximum;
    // The tag is held within the limits, so it is placed anew after they are stored; before that
    // it would be held to the old ones.
    PlaceTag();
}

void CGraphTrace::PlaceTag()
{
    const int n = GetLength(0);
    if (n <= 0)
        return;
    // Only the upper x limit is applied. With the last point at x = 10 and an x maximum of 8, the
    // tag goes to 8 and takes the curve's y there; if that y is 7 and the y maximum 5, the tag's y
    // becomes 5.
    const double x = std::min(GetValue(0, n - 1, true), axis_max_[0]);
    double y = ValueAt(x, false);
    if (y < axis_min_[1])
        y = axis_min_[1];
    if (y > axis_max_[1])
        y = axis_max_[1];
    tag_x_ = x;
    tag_y_ = y;
}

void CGraphTrace::SetAxisLimits(int axis, double minimum, double maximum)
{
    if (!ValidAxis(axis))
        return;
    // Unlike SetLimits this neither snaps the values nor moves the tag, so a derived trace that
    // wants the tag inside the new limits has to call PlaceTag afterwards.
    axis_min_[axis] = minimum;
    axis_max_[axis] = maximum;
}

// ---------------------------------------------------------------------------
// Scale keys

std::string CGraphTrace::GetScaleKey(int axis) const
{
    const bool has_units = GetUnits(axis) != nullptr;
    const CGraphVector* v = has_units ? GetVector(axis) : nullptr;
    const std::string& units = v ? v->UnitsText() : kNoUnits;
    const bool log = IsLog(axis);
    const double minimum = AxisMinimum(axis), maximum = AxisMaximum(axis);
    // An axis outside the range has no memo slot to index. Its key is built afresh each time, with
    // limits of 0.
    if (!ValidAxis(axis))
        return make_scale_key(units, log, minimum, maximum);
    ScaleKeyMemo& memo = scale_keys_[axis];
    // The memo is checked against everything the key is made from, so setters need not invalidate
    // it; a new ingredient of the key must be added to this test too. A NaN limit equals nothing
    // and makes the key be rebuilt at each call. The slot is written in a const method, so one
    // trace's keys must not be asked for from two threads at once.
    if (!memo.made || memo.has_units != has_units || memo.log != log || memo.minimum != minimum ||
        memo.maximum != maximum || memo.units != units) {
        memo.key = make_scale_key(units, log, minimum, maximum);
        memo.units = units;
        memo.has_units = has_units;
        memo.log = log;
        memo.minimum = minimum;
        memo.maximum = maximum;
        memo.made = true;
    }
    return memo.key;
}

bool CGraphTrace::MatchesScaleKey(int axis, const std::string& key) const
{
    // Walks back over the last three blanks, so units that contain blanks stay whole. In "v 0 0 5"
    // the blanks are found at 5, 3 and 1, which leaves "v" as the units and the character at 2 as
    // the log flag. The limits in the key are not compared.
    std::size_t blank = key.size();
    for (int found = 0; found < 3; ++found) {
        // With blank at 0, blank - 1 would wrap to the largest value and the search would start
        // again from the end of the key.
        if (blank == 0)
            return false;
        blank = key.rfind(' ', blank - 1);
        if (blank == std::string::npos)
            return false;
    }
    if (blank + 1 >= key.size())
        return false;
    const std::string key_units = key.substr(0, blank);
    const std::string units = GetUnitsText(axis, false);
    // Empty units on either side fit any units; the log flag must still agree.
    const bool units_match = units.empty() || key_units.empty() || same_text_nocase(units, key_units);
    return units_match && key[blank + 1] == (IsLog(axis) ? '1' : '0');
}

// ---------------------------------------------------------------------------
// Editing

void CGraphTrace::TakeUndoCopy(int kind)
{
    // The first copy stays until it is released, so after several edits in a row it still holds
    // the state before the first of them.
    if (undo_copy_)
        return;
    // A nonzero kind copies the vectors too. Kind 0 shares them, so such a copy preserves style,
    // limits and tag but follows any change made to the data.
    undo_copy_ = std::make_unique<CGraphTrace>(*this, kind != 0, false);
    undo_kind_ = kind;
}

void CGraphTrace::KeepUndoCopy(std::unique_ptr<CGraphTrace> copy, int kind)
{
    undo_copy_ = std::move(copy);
    undo_kind_ = kind;
}

std::unique_ptr<CGraphTrace> CGraphTrace::ReleaseUndoCopy()
{
    // The move leaves the member null, which lets the next TakeUndoCopy make a new copy. The kind
    // stays readable through UndoKind.
    return std::move(undo_copy_);
}

bool CGraphTrace::SetAxisData(int index, const std::string& name, CGraphVector::RealBuffer real,
                              CGraphVector::ComplexBuffer complex, std::int32_t length, script::ScriptVector* record)
{
    CGraphVector* v = GetVector(index);
    if (!v)
        return false;
    v->SetData(name, std::move(real), std::move(complex), length, record);
    // Asked only after the new data are in. The flag is only ever cleared here, so later positive
    // data do not bring the log axis back.
    if (v->NonPositive())
        SetLog(index, false);
    // True reports non-positive data, not success; false is returned both for positive data and
    // for a missing vector.
    return v->NonPositive();
}

bool CGraphTrace::AppendData(const std::vector<ImportedColumn>& columns, AppendedLimits limits)
{
    std::vector<AppendedColumn> points;
    points.reserve(columns.size());
    // The entries only point into the imported columns, which must stay alive and unchanged until
    // AppendPoints returns. Complex values are passed as pairs of doubles, and the point count is
    // that of pairs, not of doubles.
    for (const ImportedColumn& c : columns)
        points.push_back({c.complex,
                          c.complex ? reinterpret_cast<const double*>(c.complex_values.data()) : c.real.data(),
                          static_cast<std::size_t>(c.Length())});
    return AppendPoints(points, limits);
}

bool CGraphTrace::AppendPoints(const std::vector<AppendedColumn>& columns, AppendedLimits limits)
{
    // On a false result the columns before the failing one have already been appended and the
    // trace's limits have not been taken. More columns than vectors fail in this way; with fewer,
    // the remaining vectors are left as they are.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        CGraphVector* v = GetVector(static_cast<int>(i));
        if (!v)
            return false;
        // A vector that stands at two indices takes its data once.
        if (i > 0 && v == vectors_[i - 1])
            continue;
        if (!v->AppendPoints(columns[i].complex, columns[i].values, columns[i].points, limits))
            return false;
        // The y points' extremes, which drawing asks for, are made while the
        // points just appended are at hand.
        if (i == 1 && limits == AppendedLimits::Now)
            v->ExtendExtrema();
    }
    if (limits == AppendedLimits::Now)
        TakeVectorLimits();
    return true;
}

void CGraphTrace::TakeDeferredLimits()
{
    for (CGraphVector* v : Vectors())
        if (v)
            v->TakeDeferredLimits();
    // Must follow the loop, since it copies the limits that the vectors have only now worked out.
    TakeVectorLimits();
}

void CGraphTrace::TakeVectorLimits()
{
    // The trace stands as one made from all the points read so far: its
    // limits those of its vectors, its tag at its last point.
    for (int i = 0; i < kAxes; ++i) {
        // An axis without a vector keeps the limits it has.
        if (const CGraphVector* v = GetVector(i)) {
            axis_min_[i] = v->Minimum();
            axis_max_[i] = v->Maximum();
        }
    }
    PlaceTagAtLastPoint();
}

void CGraphTrace::DeleteVectors(CGraphTrace* trace)
{
    if (!trace)
        return;
    // The set leaves one entry per vector, since deleting one that stands in two slots twice would
    // be undefined; a null entry does no harm to delete. No other trace may still refer to these
    // vectors.
    std::set<CGraphVector*> distinct(trace->vectors_.begin(), trace->vectors_.end());
    for (CGraphVector* v : distinct)
        delete v;
    delete trace;
}

CGraphTrace* CGraphTrace::Duplicate(bool deep) const
{
    try {
        // Running out of memory is the only failure turned into a message and null, so callers
        // have to test the result; other exceptions pass through.
        return new CGraphTrace(*this, deep, false);
    } catch (const std::bad_alloc&) {
        platform::messages().show("Not enough memory to duplicate trace.", "", platform::mb::Ok);
        return nullptr;
    }
}

void CGraphTrace::SwapWith(CGraphTrace& other)
{
    std::swap(plot_, other.plot_);
    std::swap(data_source, other.data_source);
    std::swap(style_, other.style_);
    std::swap(tag_x_, other.tag_x_);
    std::swap(tag_y_, other.tag_y_);
    for (int axis = 0; axis < 2; ++axis) {
        std::swap(axis_min_[axis], other.axis_min_[axis]);
        std::swap(axis_max_[axis], other.axis_max_[axis]);
        std::swap(axis_log_[axis], other.axis_log_[axis]);
    }
    // Contents are exchanged rather than pointers, so whoever refers to a vector object keeps a
    // valid pointer and sees the other data. A vector repeated in the next slot is skipped,
    // because a second swap would undo the first, and so is one that both traces share.
    for (std::size_t i = 0; i < vectors_.size(); ++i) {
        if (i > 0 && vectors_[i] == vectors_[i - 1])
            continue;
        CGraphVector* mine = vectors_[i];
        CGraphVector* theirs = other.GetVector(static_cast<int>(i));
        if (mine && theirs && mine != theirs)
            mine->SwapContents(*theirs);
    }
}

bool CGraphTrace::IsSameTrace(const CGraphTrace& other, bool ignore_suffix) const
{
    auto name = [ignore_suffix](const CGraphVector* v) {
        return ignore_suffix ? WithoutIndexSuffix(v->Name()) : v->Name();
    };
    const CGraphVector *x = GetVector(0), *y = GetVector(1);
    const CGraphVector *ox = other.GetVector(0), *oy = other.GetVector(1);
    if (!x || !y || !ox || !oy)
        return false;
    // The data source is compared with case, as it names a file, and the other texts without. The
    // comparisons run from cheap to costly: the data themselves are looked at only when texts and
    // x length agree.
    return data_source == other.data_source && same_text_nocase(analysis_type, other.analysis_type) &&
           same_text_nocase(plot_name, other.plot_name) && same_text_nocase(name(x), name(ox)) &&
           same_text_nocase(name(y), name(oy)) && x->Length() == ox->Length() && x->IsEqual(*ox, true) &&
           y->IsEqual(*oy, true);
}

void CGraphTrace::UpdateSourceText(int axis, const std::string& pending_plot_name)
{
    CGraphVector* v = GetVector(axis);
    // An implicit x gets no source text, and neither does a trace without a plot name, which the
    // text needs for its right-hand side.
    if (MemorySavingMode() || plot_name.empty() || !v || (axis == 0 && v->ImplicitX()))
        return;
    script::ScriptVector* record = v->Record();
    if (!record || record->name.empty() || !record->plot || record->plot->type_name.empty())
        return;
    // Builds "plot.record = source.vector // file". With type name "p1", record "y1", plot name
    // "tran", vector "out" and data source "run.dat" the text is "p1.y1 = tran.out // run.dat". A
    // pending plot name takes the place of the type name.
    std::string text = pending_plot_name.empty() ? record->plot->type_name : pending_plot_name;
    text += "." + record->name + " = ";
    const std::string& name = v->Name();
    // The plot name is put in front only if the vector's name does not already begin with it,
    // compared without case; otherwise it would stand there twice.
    if (name.size() < plot_name.size() || strncasecmp(name.c_str(), plot_name.c_str(), plot_name.size()) != 0)
        text += plot_name + ".";
    const std::string stripped = WithoutIndexSuffix(name);
    text += stripped;
    // Cutting the index suffix can take a closing parenthesis with it. If the name's first ")"
    // lies beyond the start of the cut part, one is added again: with 4 characters left and the
    // ")" at index 6 it is restored.
    const std::size_t close = name.find(')');
    if (stripped.size() < name.size() && close != std::string::npos && close > stripped.size())
        text += ")";
    text += " // " + data_source;
    // A text that is already there is kept, so only the first call for a record has an effect.
    if (record->source_text.empty())
        record->source_text = text;
}

std::string CGraphTrace::GetSourceComment() const
{
    const script::ScriptVector* record = GetDvec(1);
    if (!record)
        return {};
    const std::string& text = record->source_text;
    const std::size_t start = text.find(" // ");
    if (start == std::string::npos)
        return {};
    // Skips the four characters of " // ", the separator UpdateSourceText writes before the data
    // source; both places must use the same one. The comment ends at the first CR LF or at the end
    // of the text.
    const std::size_t from = start + 4;
    const std::size_t end = text.find("\r\n", from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

void CGraphTrace::SetWindowFromMaster(const CGraphTrace* master, bool on_master_plot)
{
    if (master && !on_master_plot) {
        first_point = master->link_first;
        point_limit = master->link_limit;
    } else {
        // The reset is needed because a window taken from a master earlier would otherwise go on
        // cutting the trace.
        first_point = 0;
        point_limit = INT_MAX;
    }
}

void CGraphTrace::SaveWindow()
{
    // There is one set of saved values, so saves do not nest: a second one overwrites the first.
    // Restoring without a save gives the whole trace, as the initial values are 0 and INT_MAX.
    saved_window_[0] = first_point;
    saved_window_[1] = point_limit;
    saved_window_[2] = link_first;
    saved_window_[3] = link_limit;
}

void CGraphTrace::RestoreWindow()
{
    first_point = saved_window_[0];
    point_limit = saved_window_[1];
    link_first = saved_window_[2];
    link_limit = saved_window_[3];
}

// ---------------------------------------------------------------------------
// Archive

void CGraphTrace::serialize(platform::Archive& ar)
{
    if (ar.isStoring())
        Store(ar);
    else
        Load(ar);
}

void CGraphTrace::Store(platform::Archive& ar)
{
    // The order of writes from here on is the stream format. Load reads the same sequence, so a
    // field added, moved or resized here needs the same change there, and a version test if older
    // files are to stay readable.
    ar.writeCount(vectors_.size());
    for (const CGraphVector* v : vectors_)
        ar.writeObject(v);
    ar.writeCount(cursors_.size());
    for (double c : cursors_)
        ar << c;
    SerializeDocumentPart(ar);
    ar << tag_x_ << tag_y_ << drawn_tag_x << drawn_tag_y;
    // Plain int members go out as 32-bit values, which fixes their size in the file; Load reads
    // them back through variables of that type.
    ar << static_cast<std::int32_t>(wave_number_) << style_.colour;
    ar << static_cast<std::int32_t>(style_.line_style) << static_cast<std::int32_t>(style_.width);
    ar.writeBool(style_.add_line);
    ar.writeBool(style_.alternate);
    ar << data_source << date_time << analysis_type << plot_name;
    for (double a : analysis_a)
        ar << a;
    for (double b : analysis_b)
        ar << b;
    const CGraphVector* x = GetVector(0);
    ar.writeBool(x && x->ImplicitX());
    SerializeAxes(ar);
}

void CGraphTrace::Load(platform::Archive& ar)
{
    LoadVectors(ar);
    // Each cursor position takes eight bytes.
    const std::uint32_t cursors = ar.readCheckedCount(8);
    cursors_.assign(cursors, 0.0);
    for (double& c : cursors_)
        ar >> c;
    SerializeDocumentPart(ar);
    ar >> tag_x_ >> tag_y_ >> drawn_tag_x >> drawn_tag_y;
    std::int32_t wave = 0, line_style = 0, width = 0;
    ar >> wave >> style_.colour >> line_style >> width;
    wave_number_ = wave;
    style_.line_style = line_style;
    style_.width = width;
    style_.add_line = ar.readBool();
    style_.alternate = ar.readBool();
    ar >> data_source >> date_time >> analysis_type >> plot_name;
    for (double& a : analysis_a)
        ar >> a;
    for (double& b : analysis_b)
        ar >> b;
    // Streams of earlier versions lack this flag, and reading it there would take a part of the
    // axis data and shift all that follows. Where it exists it is read even without an x vector,
    // to keep the position.
    if (ArchiveFileVersion(ar) >= 4 || ArchiveMode(ar) == kArchiveClipboard) {
        const bool implicit = ar.readBool();
        if (CGraphVector* x = GetVector(0))
            x->SetImplicitX(implicit);
    }
    SerializeAxes(ar);
}

void CGraphTrace::LoadVectors(platform::Archive& ar)
{
    // Each element takes at least its two-byte object tag.
    const std::uint32_t count = ar.readCheckedCount(2);
    // Drops the pointers only; vectors the trace referred to before are not deleted here, as they
    // belong to its owner.
    vectors_.clear();
    vectors_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        vectors_.push_back(ar.readObjectAs<CGraphVector>());
}

// The owning plot, the last drawn data rectangle and the selection; not in a
// clipboard stream.
void CGraphTrace::SerializeDocumentPart(platform::Archive& ar)
{
    // Storing and loading take this same exit. After loading from the clipboard the plot,
    // rectangle and selection are therefore those the trace had before.
    if (ArchiveMode(ar) == kArchiveClipboard)
        return;
    const bool version_one = ArchiveFileVersion(ar) == 1;
    if (ar.isStoring()) {
        ar.writeObject(plot_);
        ar << origin[0] << origin[1] << size[0] << size[1];
        ar.writeBool(selected_);
        // The version 1 layout has two more object references at this place, the master plot and
        // the master trace. They are written as null to keep the layout.
        if (version_one) {
            ar.writeObject(nullptr);
            ar.writeObject(nullptr);
        }
        return;
    }
    plot_ = read_plot_reference(ar);
    ar >> origin[0] >> origin[1] >> size[0] >> size[1];
    selected_ = ar.readBool();
    if (!version_one)
        return;
    platform::Object* master_plot = read_plot_reference(ar);
    platform::Object* master_trace = ar.readObjectAs<CGraphTrace>();
    // Both references have been read by now, pass or no pass, so the stream stands at the next
    // field; without a pass the values are dropped.
    if (const GraphArchivePass* pass = GraphPass(ar)) {
        pass->master_plot = master_plot;
        pass->master_trace = master_trace;
    }
}

void CGraphTrace::SerializeAxes(platform::Archive& ar)
{
    // One loop serves both directions, so the field order cannot drift apart. All kAxes axes are
    // written however many vectors the trace has, which makes kAxes a part of the file format.
    for (int axis = 0; axis < kAxes; ++axis) {
        platform::serializeValue(ar, axis_min_[axis]);
        platform::serializeValue(ar, axis_max_[axis]);
        if (ar.isStoring())
            ar.writeBool(axis_log_[axis]);
        else
            axis_log_[axis] = ar.readBool();
    }
}

} // namespace graph
