// Small queries and settings of plots and traces, and the test whether a
// plot stands at the limits an autoscale would give it.
#include "viewer/graph/graph_plot.h"

#include <cmath>
#include <set>

namespace graph {

// ---------------------------------------------------------------------------
// Trace

void CGraphTrace::SetVector(int index, CGraphVector* vector)
{
    // An index outside the vector table is ignored, so a trace never grows here. The pointer
    // replaced is simply overwritten, not freed.
    if (index >= 0 && index < static_cast<int>(vectors_.size()))
        vectors_[static_cast<std::size_t>(index)] = vector;
}

void CGraphTrace::SetVectorName(int index, const std::string& name, bool also_record)
{
    if (CGraphVector* v = GetVector(index))
        v->SetName(name, also_record);
}

bool CGraphTrace::IsImplicitX() const
{
    const CGraphVector* x = GetVector(0);
    // A trace without an x vector answers false, so callers need not test for one first.
    return x && x->ImplicitX();
}

void CGraphTrace::SetImplicitX(bool on)
{
    if (CGraphVector* x = GetVector(0))
        x->SetImplicitX(on);
}

bool CGraphTrace::IsXReference() const
{
    const CGraphVector* x = GetVector(0);
    return x && x->IsReference();
}

double CGraphTrace::GetAxisMin(int axis, bool raw) const
{
    const double v = AxisMinimum(axis);
    // Limits on a logarithmic axis are held in decades: a stored 3 is returned as 1000, or as 3
    // when raw is set.
    return raw || !IsLog(axis) ? v : std::pow(10.0, v);
}

double CGraphTrace::GetAxisMax(int axis, bool raw) const
{
    const double v = AxisMaximum(axis);
    return raw || !IsLog(axis) ? v : std::pow(10.0, v);
}

double CGraphTrace::GetCursorPosition(int n) const
{
    // A number without a stored cursor falls back to the lower x limit. Unlike GetAxisMin, no
    // power of ten is taken here.
    return n >= 0 && n < GetCursorPositionCount() ? cursors_[static_cast<std::size_t>(n)] : AxisMinimum(0);
}

CGraphTrace* CGraphTrace::SetLineStyle(int code)
{
    style_.line_style = code;
    // The setters from here to SetPlot return the trace itself so that calls can be chained.
    return this;
}

CGraphTrace* CGraphTrace::SetWidth(int code)
{
    style_.width = code;
    return this;
}

CGraphTrace* CGraphTrace::SetAddLine(int on)
{
    style_.add_line = on != 0;
    return this;
}

CGraphTrace* CGraphTrace::SetAlternate(int on)
{
    style_.alternate = on != 0;
    return this;
}

CGraphTrace* CGraphTrace::SetPlot(platform::Object* plot)
{
    plot_ = plot;
    return this;
}

platform::Rect32 CGraphTrace::GetDrawnBounds() const
{
    return {drawn_bounds[0], drawn_bounds[1], drawn_bounds[2], drawn_bounds[3]};
}

void CGraphTrace::AttachVector(int index, script::ScriptVector* record)
{
    if (CGraphVector* v = GetVector(index))
        v->AttachVector(record);
}

CGraphVector::Data CGraphTrace::GetVectorData(int index) const
{
    const CGraphVector* v = GetVector(index);
    return v ? v->GetData() : CGraphVector::Data{};
}

// ---------------------------------------------------------------------------
// Plot

bool CGraphPlot::IsAxisLog(int axis) const
{
    // A reference trace other than the current one decides through the plot's own flags, and the
    // current trace is not asked. Any axis but 0 takes the y flag.
    if (reference_trace && reference_trace != current_)
        return axis == 0 ? reference_x_log : reference_y_log;
    return current_ && current_->IsLog(axis);
}

double CGraphPlot::GetRawAxisMin(int axis) const
{
    return current_ ? current_->GetAxisMin(axis, true) : 0;
}

double CGraphPlot::GetRawAxisMax(int axis) const
{
    return current_ ? current_->GetAxisMax(axis, true) : 0;
}

bool CGraphPlot::IsXAtAutoscaleLimits() const
{
    // Without a current trace there is nothing to rescale, which counts as standing at the limits.
    if (!current_)
        return true;
    double lo = current_->GetDataMin(0, true), hi = current_->GetDataMax(0, true);
    // The data range in lo and hi is replaced in place by the rounded limits, which the next line
    // compares exactly, without a tolerance.
    ComputeNiceLimits(lo, hi, current_->IsLog(0), false, 1);
    return current_->AxisMinimum(0) == lo && current_->AxisMaximum(0) == hi;
}

bool CGraphPlot::IsAtAutoscaleLimits(bool selected_only) const
{
    if (!IsXAtAutoscaleLimits())
        return false;
    std::vector<std::string> keys;
    std::set<std::string> seen;
    // The insert succeeds only for a key not met before, so each scale is listed once, in trace
    // order.
    for (const CGraphTrace* t : traces_)
        if ((!selected_only || t->Selected()) && seen.insert(t->GetScaleKey(1)).second)
            keys.push_back(t->GetScaleKey(1));
    // Each scale starts afresh and is compared with the limits of its own
    // traces: every one of them must already stand at the nice limits.
    for (const std::string& key : keys) {
        std::vector<const CGraphTrace*> members;
        // The range starts inverted so that the first member sets both ends. Members with data 2
        // to 5 and 1 to 4 give 1 to 5 before rounding.
        double ylo = DBL_MAX, yhi = -DBL_MAX;
        for (const CGraphTrace* t : traces_) {
            if ((selected_only && !t->Selected()) || !t->MatchesScaleKey(1, key))
                continue;
            members.push_back(t);
            ylo = std::min(ylo, t->GetDataMin(1, true));
            yhi = std::max(yhi, t->GetDataMax(1, true));
        }
        if (members.empty())
            continue;
        // One rounding serves the whole scale, and its last member decides whether that is
        // logarithmic.
        ComputeNiceLimits(ylo, yhi, members.back()->IsLog(1), true, 1);
        for (const CGraphTrace* t : members)
            if (t->AxisMinimum(1) != ylo || t->AxisMaximum(1) != yhi)
                return false;
    }
    return true;
}

} // namespace graph
