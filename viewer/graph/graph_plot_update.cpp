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
    // The last letter moves first and a wrap carries to the left: "az" becomes "ba".
    for (std::size_t i = letters.size(); i-- > 0;) {
        if (letters[i] >= 'a' && letters[i] < 'z') {
            ++letters[i];
            return;
        }
        letters[i] = 'a';
    }
    // Reached only when every letter wrapped, or there was none, so the text grows by one: "zz"
    // becomes "aaa".
    letters += 'a';
}

bool all_positive(const CGraphVector* v)
{
    // A missing or empty vector counts as not positive, so callers never give it a logarithmic
    // axis.
    return v && v->Length() > 0 && v->Minimum() > 0;
}

// Index-by-index equality of the first vector's values with the second's;
// a shorter second vector differs.
bool same_values_over(const script::ScriptVector& s, const script::ScriptVector& x)
{
    if (x.length < s.length)
        return false;
    // The comparison is exact, without tolerance. Points of x beyond the length of s are not
    // looked at: {1, 2} agrees with {1, 2, 3}, and an empty s agrees with anything.
    for (int i = 0; i < s.length; ++i)
        if (s.cxpart(i) != x.cxpart(i))
            return false;
    return true;
}

void refresh_trace_vectors(CGraphTrace* trace)
{
    for (CGraphVector* v : trace->Vectors())
        if (v && v->Record())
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
    // A scale that is complex, or whose length is not that of the merged points, keeps the values
    // it has.
    if (scale && scale->length == static_cast<std::int32_t>(merged.size()) && !scale->complex_data)
        script::vec_set_real(scale, script::RealData(merged.begin(), merged.end()));
}

} // namespace

// Changes the name to the next candidate without checking that it is free; callers repeat the call
// until nothing collides. "v" gives "v#a", "v#a" gives "v#b", "v#z" gives "v#aa" and "v#b2" gives
// "v#c2".
void MakeUniqueVectorName(std::string& name)
{
    std::string suffix;
    const std::size_t hash = name.rfind('#');
    // Only a '#' followed by at most three characters starts a suffix, and never one at the very
    // beginning. After "v#zzz" comes "v#aaaa", whose four letters no longer count, so the next
    // name is "v#aaaa#a".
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

bool GraphDocument::AddTrace(CGraphPlot* plot, CGraphTrace* trace, bool notify)
{
    // The notify argument arrives as place_cursors: it decides whether a first trace brings its
    // own cursor positions.
    plot->InsertTrace(trace, RescaleMode(), notify);
    return true;
}

void GraphDocument::TakeUpdatedTrace(CGraphPlot* plot, CGraphTrace* trace)
{
    plot->ReplaceUpdatedTrace(trace);
}

// ---------------------------------------------------------------------------
// Names and shared vectors

CGraphTrace* CGraphPlot::FindCollidingTrace(const CGraphTrace* t) const
{
    const std::string xn = t->GetVectorName(0), yn = t->GetVectorName(1);
    // In the removed list equal names collide only if both vectors are different objects. A
    // waiting trace that shares its x or y with t is therefore no collision, whereas among the
    // shown traces below the names alone decide.
    for (CGraphTrace* r : removed_)
        if (r != t && r->GetVector(1) != t->GetVector(1) && script::text_eq_nocase(r->GetVectorName(1), yn) &&
            r->GetVector(0) != t->GetVector(0) && script::text_eq_nocase(r->GetVectorName(0), xn))
            return r;
    for (CGraphTrace* r : traces_)
        if (r != t && script::text_eq_nocase(r->GetVectorName(1), yn) &&
            script::text_eq_nocase(r->GetVectorName(0), xn))
            return r;
    return nullptr;
}

// Finds a listed vector that can stand in for v, or null. The exact flag is true when v itself is
// listed or the match shares its data, and false when the match merely holds equal values; callers
// release v differently in the two cases.
CGraphVector* CGraphPlot::FindEqualVector(CGraphVector* v, bool* exact) const
{
    bool ignored = false;
    bool& same = exact ? *exact : ignored;
    same = std::find(vectors_.begin(), vectors_.end(), v) != vectors_.end();
    if (same)
        return v;
    // The first match in list order wins, so a vector with equal values may be returned before a
    // later one that shares the data.
    for (CGraphVector* w : vectors_) {
        if (w->Length() != v->Length() || w->IsComplex() != v->IsComplex())
            continue;
        if (w->SharesData(*v)) {
            same = true;
            return w;
        }
        // Equal values are not enough: the names must agree too, and a vector that is no orphan is
        // never replaced by one that is.
        if (w->Name() != v->Name() || !w->Record() || (!v->IsOrphan() && w->IsOrphan()))
            continue;
        if (w->IsEqual(*v, false))
            return w;
    }
    return nullptr;
}

void CGraphPlot::ShareTraceVectors(CGraphTrace* trace)
{
    if (CGraphVector* x = trace->GetVector(0))
        ShareXVector(trace, x);
    // The y vector is fetched only after x is done. If one vector fills both places, the x step
    // has already replaced it in both and may have deleted it.
    if (CGraphVector* y = trace->GetVector(1))
        ShareYVector(trace, y);
}

void CGraphPlot::ShareXVector(CGraphTrace* trace, CGraphVector* x)
{
    bool exact = false;
    CGraphVector* e = FindEqualVector(x, &exact);
    const CGraphVector* plot_x = GetXVector(false);
    // An equal vector is also refused when its length differs from the plot's x vector. The trace
    // then keeps its own x, which is entered unless it was listed already.
    if (!e || (plot_x && plot_x->Length() != e->Length())) {
        if (e != x)
            EnterVector(x);
        return;
    }
    if (e == x)
        return;
    // Both branches act on x before the replacement below, which may delete it. In the first, e
    // still uses the same data.
    if (exact)
        x->DetachVector();
    else
        x->Record()->flags = static_cast<std::uint16_t>(x->Record()->flags & ~script::VEC_PERMANENT);
    ReplaceTraceVector(trace, x, e);
}

void CGraphPlot::ShareYVector(CGraphTrace* trace, CGraphVector* y)
{
    bool exact = false;
    CGraphVector* e = FindEqualVector(y, &exact);
    if (!e) {
        EnterVector(y);
        return;
    }
    if (e == y)
        return;
    if (exact)
        y->DetachVector();
    // The links have to move to the shared vector while y still exists, since the replacement may
    // delete it.
    if (!y->IsOrphan())
        e->SwapLinks(*y);
    ReplaceTraceVector(trace, y, e);
}

// Puts the shared vector in each place where the trace holds the old one, then disposes of the old
// one if nothing needs it. Callers must not touch old_vector afterwards.
void CGraphPlot::ReplaceTraceVector(CGraphTrace* trace, CGraphVector* old_vector, CGraphVector* shared)
{
    for (int i = 0; i < static_cast<int>(trace->Vectors().size()); ++i)
        if (trace->GetVector(i) == old_vector)
            trace->SetVector(i, shared);
    // Another trace of the plot may still show the vector: it stays then.
    const bool pasted_use = std::any_of(pasting_.begin(), pasting_.end(), [&](const CGraphTrace* p) {
        return std::find(p->Vectors().begin(), p->Vectors().end(), old_vector) != p->Vectors().end();
    });
    if (FindTraceUsingVector(old_vector, true, true) ||
        std::find(vectors_.begin(), vectors_.end(), old_vector) != vectors_.end())
        return;
    // A vector still held by a trace being pasted is not deleted but noted for later, and noted
    // once only, so that it cannot be deleted twice.
    if (!pasted_use)
        delete old_vector;
    else if (std::find(paste_deferred_.begin(), paste_deferred_.end(), old_vector) == paste_deferred_.end())
        paste_deferred_.push_back(old_vector);
}

// ---------------------------------------------------------------------------
// Inserting a trace

void CGraphPlot::GiveUniqueNames(CGraphTrace* t)
{
    // Each new name may meet yet another trace, hence the loop: with "v" and "v#a" shown over the
    // same x name, a third "v" becomes "v#a" and then "v#b".
    while (const CGraphTrace* c = FindCollidingTrace(t)) {
        std::string y = t->GetVectorName(1);
        MakeUniqueVectorName(y);
        t->SetVectorName(1, y, true);
        CGraphVector* x = t->GetVector(0);
        // The x name changes along with y unless x is implicit or is the very vector of the
        // colliding trace, where a new name would rename that trace's x as well.
        if (x && !x->ImplicitX() && x != c->GetVector(0)) {
            std::string xn = x->Name();
            MakeUniqueVectorName(xn);
            t->SetVectorName(0, xn, true);
        }
    }
}

bool CGraphPlot::JoinXScale(CGraphTrace* t)
{
    const std::string units = t->GetVector(0) ? t->GetVector(0)->UnitsText() : std::string();
    // The first x scale with the same units text is taken. A trace without x has empty units and
    // so matches a scale without units.
    for (const ScaleMap::Entry& entry : x_map_.Entries()) {
        const CGraphTrace* u = entry.second;
        if (!u->GetVector(0) || u->GetVector(0)->UnitsText() != units)
            continue;
        // The trace follows a logarithmic scale only if all its x values are positive. This comes
        // before the limits are copied.
        t->SetAxisLog(0, u->IsLog(0) && all_positive(t->GetVector(0)));
        t->SetLimits(0, u->AxisMinimum(0), u->AxisMaximum(0));
        return true;
    }
    return false;
}

bool CGraphPlot::JoinLinkedYScale(CGraphTrace* t)
{
    const double dmin = t->GetDataMin(1, true), dmax = t->GetDataMax(1, true);
    for (const ScaleMap::Entry& entry : y_map_.Entries()) {
        const CGraphTrace* u = entry.second;
        const double ulo = u->AxisMinimum(1), uhi = u->AxisMaximum(1);
        if (u == t || !t->MatchesScaleKey(1, entry.first))
            continue;
        // The data must fill more than a tenth of the scale and may overrun it a little. For a
        // scale of 1 to 10, data from 2 to 12 join (span 10 > 0.9, 12 < 15, 2 > 0.8) and get the
        // limits 1 to 10, while data from 2 to 2.5 are too flat.
        if (dmax - dmin > (uhi - ulo) / 10 && dmax < 1.5 * uhi && dmin > 0.8 * ulo) {
            t->SetLimits(1, ulo, uhi);
            return true;
        }
    }
    return false;
}

void CGraphPlot::ScaleTraceAlone(CGraphTrace* t, bool x_done, bool y_done)
{
    const bool recording = document_ && document_->RecordsUndo();
    // The copy for undo must be taken before the limits change; it is handed to the document at
    // the end.
    if (recording)
        t->TakeUndoCopy(1);
    if (!x_done) {
        double lo = t->GetDataMin(0, true), hi = t->GetDataMax(0, true);
        ComputeNiceLimits(lo, hi, t->IsLog(0), false, 1);
        t->SetLimits(0, lo, hi);
        // The scale is registered after its limits are set, so that later traces with the same
        // units can join it.
        x_map_.Add(t->GetScaleKey(0), t);
    }
    if (!y_done) {
        // Both ends move outwards by one representable step, so constant data still give a range
        // with lo below hi.
        double lo = std::nextafter(t->GetDataMin(1, true), -DBL_MAX);
        double hi = std::nextafter(t->GetDataMax(1, true), DBL_MAX);
        ComputeNiceLimits(lo, hi, t->IsLog(1), true, 1);
        t->SetLimits(1, lo, hi);
        AddToYScaleMap(t, 1);
    }
    if (recording)
        document_->TakeTraceUndo(t, t->ReleaseUndoCopy());
}

void CGraphPlot::PlaceFirstCursors(CGraphTrace* t, bool from_trace)
{
    // Cursors stay where the axis range and the data range overlap.
    const double xlo = std::max(t->AxisMinimum(0), t->GetDataMin(0, true));
    const double xhi = std::min(t->AxisMaximum(0), t->GetDataMax(0, true));
    if (from_trace && t->GetCursorPositionCount() > 0) {
        const double unset = std::bit_cast<double>(std::uint64_t{0x0010000000000000});
        for (int i = 0; i < t->GetCursorPositionCount(); ++i) {
            double x = t->GetCursorPosition(i);
            // An unset position is recognised by its bits rather than by its value, and leaves
            // that cursor alone.
            if (std::memcmp(&x, &unset, sizeof x) == 0)
                continue;
            // On a logarithmic axis the bounds are in powers of ten, so the position is converted
            // before it is compared: 1000 becomes 3.
            if (t->IsLog(0))
                x = std::log10(x);
            // A position outside the bounds goes to the left end for the first cursor and to the
            // right end for the others.
            if (x < xlo || x > xhi)
                x = i == 0 ? xlo : xhi;
            SetCursorRaw(i, x);
        }
    } else if (cursors_.size() < 2) {
        // Without positions from the trace the two cursors go to the ends, but only if the plot
        // has fewer than two already.
        SetCursorRaw(0, xlo);
        SetCursorRaw(1, xhi);
    }
}

void CGraphPlot::SetCursorRaw(int n, double x)
{
    PlotCursor& cursor = cursors_[n];
    cursor.x = x;
    cursor.shown = true;
}

void CGraphPlot::InsertTrace(CGraphTrace* t, int rescale_mode, bool place_cursors)
{
    // Names come first because sharing compares them: a y renamed here is not merged with a vector
    // of the old name merely because the values agree.
    GiveUniqueNames(t);
    // Traces over different monotonic x values are brought onto common points before the vectors
    // are shared, so that sharing sees the re-sampled data.
    if (current_ && current_->GetVector(0) && t->GetVector(0) && current_->GetVector(0)->IsMonotonic() &&
        t->GetVector(0)->IsMonotonic() && !current_->GetVector(0)->IsEqual(*t->GetVector(0), false))
        ResampleToCommonScale(t);
    // A logarithmic x axis cannot show zero or negative values, so the whole plot turns linear.
    // The cursors and the x scale map follow before the new trace joins a scale.
    if (IsAxisLog(0) && t->GetVector(0) && !all_positive(t->GetVector(0)) && document_) {
        document_->MakeAxisLinear(this, 0);
        ConvertCursorsLog(false);
        RebuildTraceMap(0);
        if (current_)
            AutoscaleScale(0, current_->GetScaleKey(0), false, false);
    }
    ShareTraceVectors(t);
    t->SetPlot(this);
    // New traces go to the front, so the list runs from the newest to the oldest.
    traces_.push_front(t);
    DefineTraceAlias(t->WaveNumber(), t);
    const bool x_done = JoinXScale(t);
    if (IsAxisLog(1)) {
        // The log setting of y is settled before any y limits are worked out, because those depend
        // on it. Data that are not all positive make the whole plot linear instead.
        if (all_positive(t->GetVector(1))) {
            t->SetAxisLog(1, true);
        } else if (document_) {
            document_->MakeAxisLinear(this, 1);
            RebuildTraceMap(1);
            if (rescale_mode == 0)
                AutoscaleUnlink(false, false, false);
        }
    }
    // While the document is updating, scaling is left out here. Otherwise mode 1 tries to join an
    // existing y scale, mode 2 tiles once there are two traces, and a trace that joined no scale
    // gets its own.
    if (!document_ || !document_->IsUpdating()) {
        const bool y_done = rescale_mode == 1 && JoinLinkedYScale(t);
        if (!x_done || !y_done)
            ScaleTraceAlone(t, x_done, y_done);
        if (rescale_mode == 2 && traces_.size() > 1)
            AutoscaleTile(false, false, false);
    }
    SelectAllTraces(false);
    // The new trace is selected after the others are cleared, which leaves it as the only
    // selection.
    t->SetSelected(true);
    SetCurrentTrace(t);
    if (traces_.size() == 1)
        PlaceFirstCursors(t, place_cursors);
    else
        CopyCursorsToScriptPlot();
}

// ---------------------------------------------------------------------------
// Updated traces

bool CGraphPlot::SettleUpdateCollisions(CGraphTrace* t)
{
    bool suffixed = false;
    while (CGraphTrace* c = FindCollidingTrace(t)) {
        if (document_ && document_->UpdateMode() == 1) {
            // In update mode 1 the run suffix is tried once. If the suffixed name collides as
            // well, the result is false and the caller does not enter the trace in the removed
            // list.
            if (suffixed)
                return false;
            suffixed = true;
            t->SetVectorName(1, document_->AddRunSuffix(t->GetVectorName(1)), true);
            continue;
        }
        CGraphVector* y = t->GetVector(1);
        CGraphVector* cy = c->GetVector(1);
        // An equal y ends the search although the names still collide: the trace takes over the
        // other's vector, so no new name is needed.
        if (y && cy && y->IsEqual(*cy, true)) {
            if (y != cy) {
                // The record is unlinked first, since the replacement may delete y.
                if (document_ && y->Record() && !y->IsOrphan())
                    document_->UnlinkVector(y->Record());
                ReplaceTraceVector(t, y, cy);
            }
            return true;
        }
        std::string name = t->GetVectorName(1);
        MakeUniqueVectorName(name);
        t->SetVectorName(1, name, true);
        CGraphVector* x = t->GetVector(0);
        const bool y_listed = std::find(vectors_.begin(), vectors_.end(), y) != vectors_.end();
        // Here x gets a new name only if y is already listed in the plot, a condition that
        // insertion does not have.
        if (x && !x->ImplicitX() && x != c->GetVector(0) && y_listed) {
            std::string xn = x->Name();
            MakeUniqueVectorName(xn);
            t->SetVectorName(0, xn, true);
        }
    }
    return true;
}

void CGraphPlot::ReplaceUpdatedTrace(CGraphTrace* t)
{
    if (!SettleUpdateCollisions(t))
        return;
    ShareTraceVectors(t);
    // Links are set after sharing, so they go to the records the trace really ends up with. Only a
    // link of 0 is filled in: x gets the plain mark 1, y the trace's own address.
    if (script::ScriptVector* x = t->GetDvec(0); x && x->graph_link == 0)
        x->graph_link = 1;
    if (script::ScriptVector* y = t->GetDvec(1); y && y->graph_link == 0)
        y->graph_link = reinterpret_cast<script::GraphLink>(t);
    removed_.push_back(t);
    CGraphVector* y = t->GetVector(1);
    if (document_ && y && y->IsComplex() && document_->HasSmithPlot())
        document_->AddVectorToSmithPlot(y);
}

bool CGraphPlot::AddRemovedTrace(CGraphTrace* t)
{
    const auto it = std::find(removed_.begin(), removed_.end(), t);
    if (it == removed_.end())
        return false;
    // The trace leaves the removed list before it is inserted, so it is never in both lists.
    removed_.erase(it);
    t->SetPlot(this);
    // A document inserts with its own rescale mode; without one the mode is 2, which tiles the y
    // scales.
    if (document_)
        document_->AddTrace(this, t, true);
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
    // Nothing is merged when the trace already lies on the plot's scale or its x begins with all
    // the values of that scale.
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
    // The substitute plot lives only in this function, so y must get its own plot back before the
    // return. The default scale and the current plot are restored with it.
    ty->plot = own_plot;
    script_plot_->default_scale = own_scale;
    script::plot_cur_set(current);
    // The trace may be in neither list, so it is refreshed by itself before the others.
    refresh_trace_vectors(t);
    for (const TraceList* list : {&traces_, &removed_})
        for (CGraphTrace* u : *list)
            refresh_trace_vectors(u);
    return true;
}

// ---------------------------------------------------------------------------
// Re-sampling onto one x scale

void CGraphPlot::ResampleOnto(const std::vector<double>& merged, script::ScriptVector* scale,
                              const std::vector<script::ScriptVector*>& own, script::ScriptVector* own_scale, int log)
{
    // The re-sampler works on the interpreter's current plot and reads each
    // vector's old x from its own plot's default scale: for the call this
    // plot is current, its scale is a copy of `scale` and the incoming
    // records lie on a copy of their own x.
    const std::unique_ptr<script::ScriptVector> scale_copy(script::vec_copy(scale));
    // Copies are needed because re-sampling may overwrite the scales themselves, while the old x
    // values are still read for the remaining vectors.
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
    // Must run before the function ends, when the substitute plot and the copied scales are
    // destroyed.
    for (std::size_t i = 0; i < own.size(); ++i)
        own[i]->plot = own_plots[i];
    // Every vector in the plot's list ends up pointing to this plot, including an incoming record
    // that was in the list and had another plot before.
    for (script::ScriptVector* v = script_plot_->vectors; v; v = v->next)
        v->plot = script_plot_;
    if (log == 1) {
        set_exact_points(scale, merged);
        set_exact_points(own_scale, merged);
    }
}

void CGraphPlot::RefreshLinkedTraces()
{
    for (const TraceList* list : {&traces_, &removed_})
        for (CGraphTrace* u : *list)
            if (in_list(script_plot_, u->GetDvec(0)) || in_list(script_plot_, u->GetDvec(1))) {
                // The values are read again before the tag is placed, so the tag is set against
                // the new data.
                refresh_trace_vectors(u);
                u->PlaceTag();
            }
}

// The result is 0 whether or not anything was re-sampled.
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
    const bool recording = document_ && document_->RecordsUndo();
    // The state is kept before the data change and given to the document once all traces are
    // refreshed.
    if (recording)
        PrepareUndo(1, true);
    std::vector<script::ScriptVector*> own{tx};
    // A record used as both x and y is listed once. Listed twice, its second saved plot would be
    // the substitute, and restoring would leave it pointing there.
    if (ty != tx)
        own.push_back(ty);
    ResampleOnto(merged, s, own, tx, current_ && current_->IsLog(0) ? 1 : 0);
    RefreshLinkedTraces();
    refresh_trace_vectors(t);
    if (recording)
        document_->TakePlotUndo(this);
    return 0;
}

int CGraphPlot::ResampleOntoCurrentX(CGraphTrace* t)
{
    CGraphVector* x = t->GetVector(0);
    CGraphVector* y = t->GetVector(1);
    CGraphVector* cx = current_ ? current_->GetVector(0) : nullptr;
    if (!x || !y || !x->Record() || !y->Record())
        return 0;
    // The graph vectors' data are stored into the records first, because the interpolation reads
    // the records.
    x->StoreToVector(false);
    y->StoreToVector(false);
    const script::ScriptVector* tx = x->Record();
    script::ScriptVector* ty = y->Record();
    // The current x is read from its graph vector: a record the plot keeps
    // for itself holds no data until they are stored into it.
    const CGraphVector::Data to = cx && cx->Record() ? cx->GetData() : CGraphVector::Data{};
    // Only real data can be interpolated, and y needs a value for each x. Passing this check also
    // means that cx is not null further down.
    if (!to.real || to.complex || !tx->re() || !ty->re() || tx->complex_data || ty->complex_data ||
        ty->length < tx->length)
        return 0;
    // The result has the length of the current x: with 100 points in the trace and 250 in the
    // current x, y gets 250 values. It goes to a separate buffer, so y is unchanged if the
    // interpolation fails.
    script::RealData values(static_cast<std::size_t>(to.length));
    const int result = script::ft_interpolate(ty->re(), values.data(), tx->re(), tx->length, to.real, to.length, 1);
    if (!result)
        return 0;
    script::vec_set_real(ty, std::move(values));
    y->Refresh();
    // With y on the new points, its old x no longer fits and is exchanged for the current one. It
    // may be deleted here.
    if (cx != x)
        ReplaceTraceVector(t, x, cx);
    return result;
}

void CGraphPlot::MergeEqualXVectors()
{
    if (traces_.empty())
        return;
    // The newest trace's x is the reference that the others are compared with.
    CGraphVector* r = traces_.front()->GetVector(0);
    if (!r)
        return;
    for (CGraphTrace* t : traces_) {
        CGraphVector* x = t->GetVector(0);
        // Only implicit x vectors with equal values and the same name are merged.
        if (!x || x == r || !x->ImplicitX() || !x->IsEqual(*r, true) || x->Name() != r->Name())
            continue;
        if (x->Record())
            x->Record()->units.reset();
        // The vector leaves the plot's list first, since the replacement keeps anything still
        // listed. While another trace uses it, it stays alive until that trace's turn comes.
        vectors_.erase(std::remove(vectors_.begin(), vectors_.end(), x), vectors_.end());
        ReplaceTraceVector(t, x, r);
    }
}

} // namespace graph
