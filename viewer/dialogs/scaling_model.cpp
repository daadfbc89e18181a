/*
 * Keeps the axis limits of the current trace in step with the two text boxes of each axis, which
 * show either minimum and maximum or scale and offset. UpdateFromPlot picks the plot, loads the
 * trace's limits and formats them as text. FieldEdited goes the other way: it checks a typed text,
 * recomputes the limits and moves the preview's view box. The trace gives logarithmic limits as
 * exponents, while the model holds them as real values with the decade count in cycles, which is 0
 * on a linear axis.
 */
#include "viewer/dialogs/scaling_model.h"

#include "common/eng_number.h"
#include "platform/message_service.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_smith.h"

#include <QImage>

#include <cfloat>
#include <cmath>

namespace viewerdlg {

namespace {

std::string eng(double v, int digits)
{
    char buffer[kEngNumberBufferSize];
    FormatEngNumber(static_cast<std::int8_t>(digits), buffer, v);
    return buffer;
}

bool parse(const std::string& text, double& v)
{
    v = 0;
    return ParseEngNumber(text.c_str(), v) != 0;
}

// An empty text counts as all digits, so the caller has to parse it first.
bool all_digits(const std::string& text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A value a logarithmic axis accepts: one significant digit and a whole
// power of ten (floating noise in log10 is not counted as a fraction).
bool whole_decade(double v)
{
    // For example, 100 has the logarithm 2 and is accepted, while 200 gives about 2.301 and is
    // refused.
    const double l = std::log10(v);
    return CountSignificantDigits(v) == 1 && std::fabs(l - std::round(l)) < 1e-9;
}

int axis_of(ScalingField f)
{
    return f == kXFirst || f == kXSecond ? 0 : 1;
}

bool is_first(ScalingField f)
{
    return f == kXFirst || f == kYFirst;
}

} // namespace

ScalingModel::ScalingModel(std::function<graphdoc::CTrovaDoc*()> active_document)
    : active_document_(std::move(active_document))
{
}

graph::CGraphTrace* ScalingModel::Current() const
{
    return plot_ ? plot_->GetCurrentTrace() : nullptr;
}

bool ScalingModel::HasTrace() const
{
    return Current() != nullptr;
}

bool ScalingModel::IsLog(int a) const
{
    const graph::CGraphTrace* t = Current();
    return t && t->IsLog(a);
}

// Grid divisions of an axis: 10 on a linear axis, the whole decades shown
// on a logarithmic one.
int ScalingModel::Divisions(int a) const
{
    if (IsLog(a))
        return static_cast<int>(std::trunc(axes_[a].cycles));
    const graph::CGraphTrace* t = Current();
    return t ? t->GetMajorDivisions(a) : 10;
}

int ScalingModel::Digits(double v) const
{
    // The larger of the value's own significant digits and the legend setting, less 3: with a
    // setting of 3, a value of five significant digits gives 2 and one of two digits gives 0.
    // Without a document the setting counts as 3.
    const int legend = document_ ? document_->Preferences().Values().legend_digits : 3;
    return std::max(CountSignificantDigits(v), legend) - 3;
}

void ScalingModel::SetPlot(graphdoc::CTrovaDoc* document, graph::CGraphPlot* plot)
{
    layer_stale_ = true;
    document_ = document;
    plot_ = plot;
    // The cast of a null plot gives null, so smith_ is false when there is no plot.
    smith_ = dynamic_cast<graph::CSmithPlot*>(plot) != nullptr;
}

void ScalingModel::SetLabels()
{
    if (mode_ == ScalingMode::MinMax) {
        labels_ = {"x minimum", "y minimum", "x maximum", "y maximum"};
        return;
    }
    labels_ = {IsLog(0) ? "x cycles" : "x scale", IsLog(1) ? "y cycles" : "y scale", "x offset", "y offset"};
}

void ScalingModel::FormatAxis(int a)
{
    ScalingAxis& ax = axes_[a];
    const bool min_max = mode_ == ScalingMode::MinMax;
    if (!IsLog(a)) {
        // The range is taken before either limit is snapped, so both are judged against the same
        // span.
        const double range = ax.max - ax.min;
        SnapToZero(ax.min, range);
        SnapToZero(ax.max, range);
        if (min_max) {
            ax.first = eng(ax.min, Digits(ax.min));
            ax.second = eng(ax.max, Digits(ax.max));
        } else {
            // Limits 0 and 20 over 10 divisions give scale 2 and offset 10, the middle of the
            // axis. TakeField reverses this.
            const double scale = (ax.max - ax.min) / Divisions(a);
            double offset = (ax.min + ax.max) / 2;
            SnapToZero(offset, range);
            ax.first = eng(scale, Digits(scale));
            ax.second = eng(offset, Digits(offset));
        }
    } else if (min_max) {
        ax.first = eng(ax.min, -2);
        ax.second = eng(ax.max, -2);
    } else {
        // On a logarithmic axis the first box holds the number of decades and the second the
        // minimum, which serves as the offset.
        ax.first = eng(ax.cycles, CountSignificantDigits(ax.cycles) == 1 ? -2 : 0);
        ax.second = eng(ax.min, -2);
    }
    second_spin_range_[a] = !IsLog(a) && !min_max ? 500 : 100;
    ax.enabled = true;
}

void ScalingModel::FormatAxes()
{
    if (!Current())
        return;
    FormatAxis(0);
    FormatAxis(1);
    const graph::CGraphTrace& t = *Current();
    const int n = t.GetLength(0);
    // A trace without points has no first and last x value to give the scroll range.
    if (n > 0)
        preview_.InitXScroll(axes_[0].min, axes_[0].max, t.GetValue(0, 0, true), t.GetValue(0, n - 1, true), IsLog(0));
}

void ScalingModel::LoadLimits(graph::CGraphTrace& trace)
{
    for (int a = 0; a < 2; ++a) {
        axes_[a].min = trace.GetAxisMin(a, true);
        axes_[a].max = trace.GetAxisMax(a, true);
    }
    // The boxes are computed while logarithmic limits are still exponents; the loop below turns
    // them into real values.
    preview_.ComputeBoxes(axes_[0].min, axes_[0].max, axes_[1].min, axes_[1].max, smith_);
    for (int a = 0; a < 2; ++a) {
        ScalingAxis& ax = axes_[a];
        ax.cycles = 0;
        // Exponents 1 and 4 become 3 cycles with the limits 10 and 10000.
        if (trace.IsLog(a)) {
            ax.cycles = ax.max - ax.min;
            ax.min = std::pow(10.0, ax.min);
            ax.max = std::pow(10.0, ax.max);
        }
    }
}

namespace {

// The largest and smallest data extents of the selected traces, each
// against its own limits (0 and 1 mean the limits themselves).
NormalizedExtents selected_extents(const graph::CGraphPlot& plot)
{
    // Starts inverted so that the first extent found replaces each bound. With no selected trace,
    // or no usable limits on an axis, the inverted values are returned.
    NormalizedExtents e{DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX};
    for (const graph::CGraphTrace* t : plot.Traces()) {
        if (!t->IsSelected())
            continue;
        double* lo_n[2] = {&e.x_lo, &e.y_lo};
        double* hi_n[2] = {&e.x_hi, &e.y_hi};
        for (int a = 0; a < 2; ++a) {
            const double lo = t->GetAxisMin(a, true), hi = t->GetAxisMax(a, true);
            // Skips an empty or reversed axis, which would divide by zero or flip the result;
            // written this way it also skips NaN limits. With limits 0 to 10, data from 2 to 12
            // gives 0.2 and 1.2.
            if (!(hi > lo))
                continue;
            *lo_n[a] = std::min(*lo_n[a], (t->GetDataMin(a, true) - lo) / (hi - lo));
            *hi_n[a] = std::max(*hi_n[a], (t->GetDataMax(a, true) - lo) / (hi - lo));
        }
    }
    return e;
}

} // namespace

// Without force the plot already held is kept and its values are read again; the active document
// is asked for when forced or when no plot is held. If there is no current trace, both axes go
// back to their defaults.
void ScalingModel::UpdateFromPlot(bool force)
{
    if (force || !plot_) {
        // A closed document must not be kept: without an active document
        // the window follows nothing.
        graphdoc::CTrovaDoc* doc = active_document_ ? active_document_() : nullptr;
        SetPlot(doc, doc ? doc->CurrentPlot() : nullptr);
        if (plot_)
            standard_enabled_ = !smith_;
    }
    layer_stale_ = true;
    if (plot_)
        preview_.SetExtents(selected_extents(*plot_));
    graph::CGraphTrace* trace = Current();
    if (!trace) {
        for (ScalingAxis& ax : axes_)
            ax = ScalingAxis{};
        return;
    }
    // The order matters: formatting reads the limits and cycles that LoadLimits has just set.
    LoadLimits(*trace);
    FormatAxes();
    SetLabels();
}

void ScalingModel::SetMode(ScalingMode mode)
{
    // The saved mode moves along, so ModeChanged does not report a mode set here.
    mode_ = last_mode_ = saved_mode_ = mode;
    SetLabels();
    if (Current()) {
        FormatAxis(0);
        FormatAxis(1);
    }
}

void ScalingModel::SetStandardIntervals(bool on)
{
    standard_ = saved_standard_ = on;
}

// Compares with the last saved state; with record set, the present state becomes the saved one and
// the next call reports no change until something differs again.
bool ScalingModel::ModeChanged(bool record)
{
    const bool changed = mode_ != saved_mode_ || standard_ != saved_standard_;
    if (record) {
        saved_mode_ = mode_;
        saved_standard_ = standard_;
    }
    return changed;
}

// --- Typed values

bool ScalingModel::CheckField(ScalingField field, const std::string& text, double& value, bool& log_note) const
{
    // What is allowed depends on the box. A number of cycles must be plain digits above 0, other
    // logarithmic values must be positive whole decades, and a linear scale must be positive.
    // Linear minimum, maximum and offset take any number that parses. log_note is set where the
    // number parsed but does not fit whole cycles.
    const int a = axis_of(field);
    const bool log = axes_[a].cycles > 0;
    const bool scale_offset = mode_ == ScalingMode::ScaleOffset;
    if (!parse(text, value))
        return false;
    if (scale_offset && is_first(field) && log) {
        if (!all_digits(text)) {
            log_note = true;
            return false;
        }
    } else if (log) {
        // Tested before whole_decade, since the logarithm of zero or a negative number is no
        // finite value.
        if (!(value > 0))
            return false;
        if (!whole_decade(value)) {
            log_note = true;
            return false;
        }
    }
    return !(scale_offset && is_first(field) && !(value > 0));
}

void ScalingModel::TakeField(ScalingField field, double v)
{
    const int a = axis_of(field);
    ScalingAxis& ax = axes_[a];
    const bool log = IsLog(a);
    if (mode_ == ScalingMode::MinMax) {
        (is_first(field) ? ax.min : ax.max) = v;
        if (log)
            ax.cycles = std::log10(ax.max) - std::log10(ax.min);
        return;
    }
    // The partner value comes from the other box's text, so the new limits follow the digits shown
    // there rather than the unrounded limits.
    double other = 0;
    parse(is_first(field) ? ax.second : ax.first, other);
    if (is_first(field)) {
        // With a minimum of 10 shown, 3 cycles give a maximum of 1000 * 10 = 10000.
        if (log) {
            ax.max = std::pow(10.0, v) * other;
            ax.cycles = v;
        } else {
            // With 10 divisions and offset 5, a scale of 2 gives half = 10 and the limits -5 and
            // 15.
            const double half = Divisions(a) * v / 2;
            ax.min = other - half;
            ax.max = other + half;
        }
    } else if (log) {
        ax.min = v;
        ax.max = std::pow(10.0, other) * v;
    } else {
        const double half = Divisions(a) * other / 2;
        ax.min = v - half;
        ax.max = v + half;
    }
}

FieldEditResult ScalingModel::FieldEdited(ScalingField field, const std::string& text)
{
    // Typed values are ignored while standard intervals are on or no trace is current.
    if (standard_ || !Current())
        return FieldEditResult::Unchanged;
    double value = 0;
    bool log_note = false;
    if (!CheckField(field, text, value, log_note)) {
        std::string message = "'" + text + "' is not a valid value.";
        if (log_note)
            message += "\nOnly full log cycles are supported.";
        const int answer =
            platform::messages().show(message, "Error", platform::mb::IconWarning | platform::mb::OkCancel);
        // Either way the limits and the stored text are still the old ones; Cancel tells the
        // caller to put that text back, another answer leaves the typed text for correction.
        return answer == platform::id::Cancel ? FieldEditResult::Restored : FieldEditResult::KeepEditing;
    }
    TakeField(field, value);
    const int a = axis_of(field);
    std::string& stored = is_first(field) ? axes_[a].first : axes_[a].second;
    if (stored == text)
        return FieldEditResult::Unchanged;
    stored = text;
    const graph::CGraphTrace& t = *Current();
    const bool log = IsLog(a);
    // The trace's own limits are exponents on a logarithmic axis, so the new ones are converted
    // back before the two pairs are compared.
    preview_.LimitsToViewBox(a, t.GetAxisMin(a, true), t.GetAxisMax(a, true),
                             log ? std::log10(axes_[a].min) : axes_[a].min,
                             log ? std::log10(axes_[a].max) : axes_[a].max);
    return FieldEditResult::Accepted;
}

} // namespace viewerdlg
