// Traces entering a plot: unique names, one graph vector for equal data,
// insertion with automatic scaling and cursors, updated traces waiting in the
// removed list, and the merge of a trace's x scale into the plot's.
#include "viewer/graph/graph_plot.h"

#include "script/script_interpolate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace graph {

namespace {

// Counts the letters up like an odometer over 'a' to 'z'; a character
// outside that range counts as 'z', so the result holds letters only.
void next_letters(std::string& letters)
{
    for (std::size_t i = letters.size(); i-- > 0;) {
        if (letters[i] >= 'a' && letters[i] < 'z') {
            ++letters[i];
            return;
        }
        letters[i] = 'a';
    }
    letters += 'a';
}

bool all_positive(const CGraphVector* v)
{
    return v && v->length() > 0 && v->minimum() > 0;
}

// Index-by-index equality of the first vector's values with the second's;
// a shorter second vector differs.
bool same_values_over(const script::ScriptVector& s, const script::ScriptVector& x)
{
    if (x.length < s.length)
        return false;
    for (int i = 0; i < s.length; ++i)
        if (s.cxpart(i) != x.cxpart(i))
            return false;
    return true;
}

void refresh_trace_vectors(CGraphTrace* trace)
{
    for (CGraphVector* v : trace->vectors())
        if (v && v->record())
            v->Refresh();
}

bool is_reference(const script::ScriptVector* v)
{
    return v && (v->flags & script::VEC_REFERENCE);
}

bool in_list(const script::ScriptPlot* plot, const script::ScriptVector* v)
{
    for (const script::ScriptVector* w = plot ? plot->vectors : nullptr; w; w = w->next)
        if (w == v)
            return true;
    return false;
}

// Gives a re-sampled scale the merged points themselves: interpolating a
// scale over logarithms of x would move the points between its samples.
void set_exact_points(script::ScriptVector* scale, const std::vector<double>& merged)
{
    if (scale && scale->length == static_cast<std::int32_t>(merged.size()) && !scale->complex_data)
        script::vec_set_real(scale, script::RealData(merged.begin(), merged.end()));
}

} // namespace

void MakeUniqueVectorName(std::string& name)
{
    std::string suffix;
    const std::size_t hash = name.rfind('#');
    if (hash != std::string::npos && hash > 0 && hash + 4 >= name.size()) {
        suffix = name.substr(hash + 1);
        name.resize(hash);
    }
    const std::size_t digit = suffix.find_first_of("0123456789");
    std::string letters = suffix.substr(0, digit);
    const std::string digits = digit == std::string::npos ? std::string() : suffix.substr(digit);
    if (letters.empty())
        letters = "a";
    else
        next_letters(letters);
    name += "#" + letters + digits;
}

bool GraphDocument::add_trace(CGraphPlot* plot, CGraphTrace* trace, bool notify)
{
    plot->InsertTrace(trace, rescale_mode(), notify);
    return true;
}

void GraphDocument::add_updated_trace(CGraphPlot* plot, CGraphTrace* trace)
{
    plot->ReplaceUpdatedTrace(trace);
}

// ---------------------------------------------------------------------------
// Names and shared vectors

CGraphTrace* CGraphPlot::FindCollidingTrace(const CGraphTrace* t) const
{
    const std::string xn = t->GetVectorName(0), yn = t->GetVectorName(1);
    for (CGraphTrace* r : removed_)
        if (r != t && r->GetVector(1) != t->GetVector(1) && script::text_eq_nocase(r->GetVectorName(1), yn) &&
            r->GetVector(0) != t->GetVector(0) && script::text_eq_nocase(r->GetVectorName(0), xn))
            return r;
    for (CGraphTrace* r : traces_)
        if (r != t && script::text_eq_nocase(r->GetVectorName(1), yn) && script::text_eq_nocase(r->GetVectorName(0), xn))
            return r;
    return nullptr;
}

CGraphVector* CGraphPlot::FindEqualVector(CGraphVector* v, bool* exact) const
{
    bool ignored = false;
    bool& same = exact ? *exact : ignored;
    same = std::find(vectors_.begin(), vectors_.end(), v) != vectors_.end();
    if (same)
        return v;
    for (CGraphVector* w : vectors_) {
        if (w->length() != v->length() || w->IsComplex() != v->IsComplex())
            continue;
        if (w->SharesData(*v)) {
            same = true;
            return w;
        }
        if (w->name() != v->name() || !w->record() || (!v->IsOrphan() && w->IsOrphan()))
            continue;
        if (w->IsEqual(*v, false))
            return w;
    }
    return nullptr;
}

void CGraphPlot::ShareTraceVectors(CGraphTrace* trace)
{
    if (CGraphVector* x = trace->GetVector(0))
        share_x_vector(trace, x);
    if (CGraphVector* y = trace->GetVector(1))
        share_y_vector(trace, y);
}

void CGraphPlot::share_x_vector(CGraphTrace* trace, CGraphVector* x)
{
    bool exact = false;
    CGraphVector* e = FindEqualVector(x, &exact);
    const CGraphVector* plot_x = GetXVector(false);
    if (!e || (plot_x && plot_x->length() != e->length())) {
        if (e != x)
            enter_vector(x);
        return;
    }
    if (e == x)
        return;
    if (exact)
        x->DetachVector();
    else
        x->record()->flags = static_cast<std::uint16_t>(x->record()->flags & ~script::VEC_PERMANENT);
    replace_trace_vector(trace, x, e);
}

void CGraphPlot::share_y_vector(CGraphTrace* trace, CGraphVector* y)
{
    bool exact = false;
    CGraphVector* e = FindEqualVector(y, &exact);
    if (!e) {
        enter_vector(y);
        return;
    }
    if (e == y)
        return;
    if (exact)
        y->DetachVector();
    if (!y->IsOrphan())
        e->SwapLinks(*y);
    replace_trace_vector(trace, y, e);
}

void CGraphPlot::replace_trace_vector(CGraphTrace* trace, CGraphVector* old_vector, CGraphVector* shared)
{
    for (int i = 0; i < static_cast<int>(trace->vectors().size()); ++i)
        if (trace->GetVector(i) == old_vector)
            trace->SetVector(i, shared);
    // Another trace of the plot may still show the vector: it stays then.
    const bool pasted_use = std::any_of(pasting_.begin(), pasting_.end(), [&](const CGraphTrace* p) {
        return std::find(p->vectors().begin(), p->vectors().end(), old_vector) != p->vectors().end();
    });
    if (FindTraceUsingVector(old_vector, true, true) ||
        std::find(vectors_.begin(), vectors_.end(), old_vector) != vectors_.end())
        return;
    if (!pasted_use)
        delete old_vector;
    else if (std::find(paste_deferred_.begin(), paste_deferred_.end(), old_vector) == paste_deferred_.end())
        paste_deferred_.push_back(old_vector);
}

// ---------------------------------------------------------------------------
// Inserting a trace

void CGraphPlot::give_unique_names(CGraphTrace* t)
{
    while (const CGraphTrace* c = FindCollidingTrace(t)) {
        std::string y = t->GetVectorName(1);
        MakeUniqueVectorName(y);
        t->SetVectorName(1, y, true);
        CGraphVector* x = t->GetVector(0);
        if (x && !x->implicit_x() && x != c->GetVector(0)) {
            std::string xn = x->name();
            MakeUniqueVectorName(xn);
            t->SetVectorName(0, xn, true);
        }
    }
}

bool CGraphPlot::join_x_scale(CGraphTrace* t)
{
    const std::string units = t->GetVector(0) ? t->GetVector(0)->units_text() : std::string();
    for (const ScaleMap::Entry& entry : x_map_.entries()) {
        const CGraphTrace* u = entry.second;
        if (!u->GetVector(0) || u->GetVector(0)->units_text() != units)
            continue;
        t->SetAxisLog(0, u->IsLog(0) && all_positive(t->GetVector(0)));
        t->SetLimits(0, u->axis_minimum(0), u->axis_maximum(0));
        return true;
    }
    return false;
}

bool CGraphPlot::join_linked_y_scale(CGraphTrace* t)
{
    const double dmin = t->GetDataMin(1, true), dmax = t->GetDataMax(1, true);
    for (const ScaleMap::Entry& entry : y_map_.entries()) {
        const CGraphTrace* u = entry.second;
        const double ulo = u->axis_minimum(1), uhi = u->axis_maximum(1);
        if (u == t || !t->MatchesScaleKey(1, entry.first))
            continue;
        if (dmax - dmin > (uhi - ulo) / 10 && dmax < 1.5 * uhi && dmin > 0.8 * ulo) {
            t->SetLimits(1, ulo, uhi);
            return true;
        }
    }
    return false;
}

void CGraphPlot::scale_trace_alone(CGraphTrace* t, bool x_done, bool y_done)
{
    const bool recording = document_ && document_->records_undo();
    if (recording)
        t->TakeUndoCopy(1);
    if (!x_done) {
        double lo = t->GetDataMin(0, true), hi = t->GetDataMax(0, true);
        ComputeNiceLimits(lo, hi, t->IsLog(0), false, 1);
        t->SetLimits(0, lo, hi);
        x_map_.add(t->GetScaleKey(0), t);
    }
    if (!y_done) {
        double lo = std::nextafter(t->GetDataMin(1, true), -DBL_MAX);
        double hi = std::nextafter(t->GetDataMax(1, true), DBL_MAX);
        ComputeNiceLimits(lo, hi, t->IsLog(1), true, 1);
        t->SetLimits(1, lo, hi);
        AddToYScaleMap(t, 1);
    }
    if (recording)
        document_->take_trace_undo(t, t->release_undo_copy());
}

void CGraphPlot::place_first_cursors(CGraphTrace* t, bool from_trace)
{
    const double xlo = std::max(t->axis_minimum(0), t->GetDataMin(0, true));
    const double xhi = std::min(t->axis_maximum(0), t->GetDataMax(0, true));
    if (from_trace && t->GetCursorPositionCount() > 0) {
        const double unset = std::bit_cast<double>(std::uint64_t{0x0010000000000000});
        for (int i = 0; i < t->GetCursorPositionCount(); ++i) {
            double x = t->GetCursorPosition(i);
            if (std::memcmp(&x, &unset, sizeof x) == 0)
                continue;
            if (t->IsLog(0))
                x = std::log10(x);
            if (x < xlo || x > xhi)
                x = i == 0 ? xlo : xhi;
            set_cursor_raw(i, x);
        }
    } else if (cursors_.size() < 2) {
        set_cursor_raw(0, xlo);
        set_cursor_raw(1, xhi);
    }
}

void CGraphPlot::set_cursor_raw(int n, double x)
{
    PlotCursor& cursor = cursors_[n];
    cursor.x = x;
    cursor.shown = true;
}

void CGraphPlot::InsertTrace(CGraphTrace* t, int rescale_mode, bool place_cursors)
{
    give_unique_names(t);
    if (current_ && current_->GetVector(0) && t->GetVector(0) && current_->GetVector(0)->IsMonotonic() &&
        t->GetVector(0)->IsMonotonic() && !current_->GetVector(0)->IsEqual(*t->GetVector(0), false))
        ResampleToCommonScale(t);
    if (IsAxisLog(0) && t->GetVector(0) && !all_positive(t->GetVector(0)) && document_) {
        document_->make_axis_linear(this, 0);
        ConvertCursorsLog(false);
        RebuildTraceMap(0);
        if (current_)
            AutoscaleScale(0, current_->GetScaleKey(0), false, false);
    }
    ShareTraceVectors(t);
    t->set_plot(this);
    traces_.push_front(t);
    DefineTraceAlias(t->wave_number(), t);
    const bool x_done = join_x_scale(t);
    if (IsAxisLog(1)) {
        if (all_positive(t->GetVector(1))) {
            t->SetAxisLog(1, true);
        } else if (document_) {
            document_->make_axis_linear(this, 1);
            RebuildTraceMap(1);
            if (rescale_mode == 0)
                AutoscaleUnlink(false, false, false);
        }
    }
    if (!document_ || !document_->is_updating()) {
        const bool y_done = rescale_mode == 1 && join_linked_y_scale(t);
        if (!x_done || !y_done)
            scale_trace_alone(t, x_done, y_done);
        if (rescale_mode == 2 && traces_.size() > 1)
            AutoscaleTile(false, false, false);
    }
    SelectAllTraces(false);
    t->set_selected(true);
    SetCurrentTrace(t);
    if (traces_.size() == 1)
        place_first_cursors(t, place_cursors);
    else
        CopyCursorsToScriptPlot();
}

// ---------------------------------------------------------------------------
// Updated traces

bool CGraphPlot::settle_update_collisions(CGraphTrace* t)
{
    bool suffixed = false;
    while (CGraphTrace* c = FindCollidingTrace(t)) {
        if (document_ && document_->update_mode() == 1) {
            if (suffixed)
                return false;
            suffixed = true;
            t->SetVectorName(1, document_->add_run_suffix(t->GetVectorName(1)), true);
            continue;
        }
        CGraphVector* y = t->GetVector(1);
        CGraphVector* cy = c->GetVector(1);
        if (y && cy && y->IsEqual(*cy, true)) {
            if (y != cy) {
                if (document_ && y->record() && !y->IsOrphan())
                    document_->unlink_vector(y->record());
                replace_trace_vector(t, y, cy);
            }
            return true;
        }
        std::string name = t->GetVectorName(1);
        MakeUniqueVectorName(name);
        t->SetVectorName(1, name, true);
        CGraphVector* x = t->GetVector(0);
        const bool y_listed = std::find(vectors_.begin(), vectors_.end(), y) != vectors_.end();
        if (x && !x->implicit_x() && x != c->GetVector(0) && y_listed) {
            std::string xn = x->name();
            MakeUniqueVectorName(xn);
            t->SetVectorName(0, xn, true);
        }
    }
    return true;
}

void CGraphPlot::ReplaceUpdatedTrace(CGraphTrace* t)
{
    if (!settle_update_collisions(t))
        return;
    ShareTraceVectors(t);
    if (script::ScriptVector* x = t->GetDvec(0); x && x->graph_link == 0)
        x->graph_link = 1;
    if (script::ScriptVector* y = t->GetDvec(1); y && y->graph_link == 0)
        y->graph_link = reinterpret_cast<script::GraphLink>(t);
    removed_.push_back(t);
    CGraphVector* y = t->GetVector(1);
    if (document_ && y && y->IsComplex() && document_->has_smith_plot())
        document_->add_vector_to_smith_plot(y);
}

bool CGraphPlot::AddRemovedTrace(CGraphTrace* t)
{
    const auto it = std::find(removed_.begin(), removed_.end(), t);
    if (it == removed_.end())
        return false;
    removed_.erase(it);
    t->set_plot(this);
    if (document_)
        document_->add_trace(this, t, true);
    else
        InsertTrace(t, 2, true);
    return true;
}

// ---------------------------------------------------------------------------
// Merging a trace's x scale

bool CGraphPlot::MergeScaleFromTrace(CGraphTrace* t)
{
    script::ScriptVector* tx = t->GetDvec(0);
    script::ScriptVector* ty = t->GetDvec(1);
    if (!script_plot_ || !tx || !ty)
        return false;
    script::ScriptVector* s = script::plot_default_scale(script_plot_);
    if (!s || tx == s || same_values_over(*s, *tx))
        return false;
    const std::vector<double> merged = script::merge_scales(s, tx, 0);
    if (merged.empty())
        return false;
    // The re-sampler works on the interpreter's current plot and reads each
    // vector's x from its own plot's default scale: for the call this plot
    // is current, its scale is s and t's y lies on t's x.
    script::ScriptPlot substitute;
    substitute.default_scale = tx;
    script::ScriptPlot* const own_plot = ty->plot;
    script::ScriptPlot* const current = script::plot_cur();
    script::ScriptVector* const own_scale = script_plot_->default_scale;
    script::plot_cur_set(script_plot_);
    script_plot_->default_scale = s;
    ty->plot = &substitute;
    script::plot_resample(merged, ty, 0);
    ty->plot = own_plot;
    script_plot_->default_scale = own_scale;
    script::plot_cur_set(current);
    refresh_trace_vectors(t);
    for (const TraceList* list : {&traces_, &removed_})
        for (CGraphTrace* u : *list)
            refresh_trace_vectors(u);
    return true;
}

// ---------------------------------------------------------------------------
// Re-sampling onto one x scale

void CGraphPlot::resample_onto(const std::vector<double>& merged, script::ScriptVector* scale,
                               const std::vector<script::ScriptVector*>& own, script::ScriptVector* own_scale,
                               int log)
{
    // The re-sampler works on the interpreter's current plot and reads each
    // vector's old x from its own plot's default scale: for the call this
    // plot is current, its scale is a copy of `scale` and the incoming
    // records lie on a copy of their own x.
    const std::unique_ptr<script::ScriptVector> scale_copy(script::vec_copy(scale));
    const std::unique_ptr<script::ScriptVector> own_copy(script::vec_copy(own_scale));
    script::ScriptPlot substitute;
    substitute.default_scale = own_copy.get();
    std::vector<script::ScriptPlot*> own_plots;
    for (script::ScriptVector* v : own) {
        own_plots.push_back(v->plot);
        v->plot = &substitute;
    }
    script::ScriptVector* const saved_scale = script_plot_->default_scale;
    script::ScriptPlot* const saved_current = script::plot_cur();
    script_plot_->default_scale = scale_copy.get();
    script::plot_cur_set(script_plot_);
    script::plot_resample(merged, script_plot_->vectors, log);
    script::plot_cur_set(saved_current);
    script_plot_->default_scale = saved_scale;
    for (std::size_t i = 0; i < own.size(); ++i)
        own[i]->plot = own_plots[i];
    for (script::ScriptVector* v = script_plot_->vectors; v; v = v->next)
        v->plot = script_plot_;
    if (log == 1) {
        set_exact_points(scale, merged);
        set_exact_points(own_scale, merged);
    }
}

void CGraphPlot::refresh_linked_traces()
{
    for (const TraceList* list : {&traces_, &removed_})
        for (CGraphTrace* u : *list)
            if (in_list(script_plot_, u->GetDvec(0)) || in_list(script_plot_, u->GetDvec(1))) {
                refresh_trace_vectors(u);
                u->PlaceTag();
            }
}

int CGraphPlot::ResampleToCommonScale(CGraphTrace* t)
{
    script::ScriptVector* tx = t->GetDvec(0);
    script::ScriptVector* ty = t->GetDvec(1);
    script::ScriptVector* s = script_plot_ ? script::plot_default_scale(script_plot_) : nullptr;
    if (!s || !tx || !ty || (is_reference(tx) && is_reference(ty)))
        return 0;
    const std::vector<double> merged = script::merge_scales(tx, s, 0);
    if (merged.empty())
        return 0;
    const bool recording = document_ && document_->records_undo();
    if (recording)
        PrepareUndo(1, true);
    std::vector<script::ScriptVector*> own{tx};
    if (ty != tx)
        own.push_back(ty);
    resample_onto(merged, s, own, tx, current_ && current_->IsLog(0) ? 1 : 0);
    refresh_linked_traces();
    refresh_trace_vectors(t);
    if (recording)
        document_->take_plot_undo(this);
    return 0;
}

int CGraphPlot::ResampleOntoCurrentX(CGraphTrace* t)
{
    CGraphVector* x = t->GetVector(0);
    CGraphVector* y = t->GetVector(1);
    CGraphVector* cx = current_ ? current_->GetVector(0) : nullptr;
    if (!x || !y || !x->record() || !y->record())
        return 0;
    x->StoreToVector(false);
    y->StoreToVector(false);
    const script::ScriptVector* tx = x->record();
    script::ScriptVector* ty = y->record();
    // The current x is read from its graph vector: a record the plot keeps
    // for itself holds no data until they are stored into it.
    const CGraphVector::Data to = cx && cx->record() ? cx->GetData() : CGraphVector::Data{};
    if (!to.real || to.complex || !tx->re() || !ty->re() || tx->complex_data || ty->complex_data ||
        ty->length < tx->length)
        return 0;
    script::RealData values(static_cast<std::size_t>(to.length));
    const int result = script::ft_interpolate(ty->re(), values.data(), tx->re(), tx->length, to.real, to.length, 1);
    if (!result)
        return 0;
    script::vec_set_real(ty, std::move(values));
    y->Refresh();
    if (cx != x)
        replace_trace_vector(t, x, cx);
    return result;
}

void CGraphPlot::MergeEqualXVectors()
{
    if (traces_.empty())
        return;
    CGraphVector* r = traces_.front()->GetVector(0);
    if (!r)
        return;
    for (CGraphTrace* t : traces_) {
        CGraphVector* x = t->GetVector(0);
        if (!x || x == r || !x->implicit_x() || !x->IsEqual(*r, true) || x->name() != r->name())
            continue;
        if (x->record())
            x->record()->units.reset();
        vectors_.erase(std::remove(vectors_.begin(), vectors_.end(), x), vectors_.end());
        replace_trace_vector(t, x, r);
    }
}

} // namespace graph
