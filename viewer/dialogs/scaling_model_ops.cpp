// The Scaling window's spins, mode and standard-interval switches, Apply,
// Auto Scale and x scrolling.
#include "viewer/dialogs/scaling_model.h"

#include "common/eng_number.h"
#include "platform/message_service.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_smith.h"

#include <cmath>

namespace viewerdlg {

namespace {

std::string ops_eng(double v, int digits)
{
    char buffer[kEngNumberBufferSize];
    FormatEngNumber(static_cast<std::int8_t>(digits), buffer, v);
    return buffer;
}

void beep()
{
    platform::messages().beep(platform::mb::IconWarning);
}

void error_box(const char* text)
{
    platform::messages().show(text, "Error", platform::mb::IconWarning | platform::mb::Ok);
}

// ScalingAxis keeps data values, while trace limits and the preview work in logarithms on a
// logarithmic axis: 1000 becomes 3.
double to_axis(double v, bool log)
{
    return log ? std::log10(v) : v;
}

} // namespace

// --- Spins

void ScalingModel::FirstSpinMinMax(int a, int delta)
{
    // The maximum stays fixed and the minimum is rebuilt from it, so a click up narrows the range
    // and a click down widens it.
    ScalingAxis& ax = axes_[a];
    const int div = Divisions(a);
    double v = ax.min;
    std::string text;
    int n = 0;
    if (IsLog(a)) {
        // Counts decades below the maximum: 1 to 1000 has 3, so a click up leaves 2 and the
        // minimum becomes 10.
        n = div - delta;
        if (n > 0)
            v = ax.max / std::pow(10.0, n);
        text = ops_eng(v, -2);
    } else {
        const double s = graph::RoundToNiceStep((ax.max - ax.min) / div, delta < 0);
        if (s > 0) {
            v = ax.max - div * s;
            SnapToZero(v, s);
        }
        text = ops_eng(v, Digits(v));
    }
    // If the new text equals either field, the click would show no change or an empty range.
    // Nothing has been stored yet, so returning leaves the axis as it was.
    if (text == ax.second || text == ax.first) {
        beep();
        return;
    }
    ax.first = text;
    ax.min = v;
    ax.cycles = IsLog(a) ? n : 0;
}

// A logarithmic axis gains or loses a decade above its fixed minimum; a linear one changes its
// scale per division around its fixed centre.
void ScalingModel::FirstSpinScale(int a, int delta)
{
    ScalingAxis& ax = axes_[a];
    if (IsLog(a)) {
        const double nc = ax.cycles + delta;
        if (nc <= 0) {
            beep();
            return;
        }
        ax.first = ops_eng(nc, -2);
        ax.cycles = nc;
        ax.max = std::pow(10.0, nc) * ax.min;
        return;
    }
    const int div = Divisions(a);
    const double s = graph::RoundToNiceStep((ax.max - ax.min) / div, delta > 0);
    // Written as a negated test so that a NaN step is refused too, along with a step that would
    // read the same as the present one.
    if (!(s > 0) || ops_eng(s, Digits(s)) == ax.first) {
        beep();
        return;
    }
    ax.first = ops_eng(s, Digits(s));
    // For 0 to 10 in 10 divisions and a new step of 2, the centre is 5 and half the range 10,
    // giving -5 to 15.
    const double c = (ax.max + ax.min) / 2, half = div * s / 2;
    ax.min = c - half;
    ax.max = c + half;
    SnapToZero(ax.min, s);
    SnapToZero(ax.max, s);
}

// Mirror of FirstSpinMinMax: the minimum stays fixed, and a click up widens the range. On a
// logarithmic axis 1 to 1000 becomes 1 to 10000.
void ScalingModel::SecondSpinMinMax(int a, int delta)
{
    ScalingAxis& ax = axes_[a];
    const int div = Divisions(a);
    double v = ax.max;
    int n = 0;
    if (IsLog(a)) {
        n = div + delta;
        if (n > 0)
            v = std::pow(10.0, n) * ax.min;
    } else {
        const double s = graph::RoundToNiceStep((ax.max - ax.min) / div, delta > 0);
        if (s > 0) {
            v = ax.min + div * s;
            SnapToZero(v, s);
        }
    }
    const std::string text = ops_eng(v, Digits(v));
    if (text == ax.first || text == ax.second) {
        beep();
        return;
    }
    ax.second = text;
    ax.max = v;
    ax.cycles = IsLog(a) ? n : 0;
}

// The offset moves by one division per click on x and by a fifth of one on
// y; on a logarithmic axis by one decade.
void ScalingModel::SecondSpinOffset(int a, int delta)
{
    ScalingAxis& ax = axes_[a];
    if (IsLog(a)) {
        // Both limits are multiplied by the same power of ten, so the number of decades stays; the
        // offset shown is the minimum.
        const double v = std::pow(10.0, delta) * ax.min;
        const std::string text = ops_eng(v, -2);
        if (text == ax.second) {
            beep();
            return;
        }
        ax.min = v;
        ax.max = std::pow(10.0, delta) * ax.max;
        ax.second = text;
        return;
    }
    const double step = (ax.max - ax.min) / Divisions(a);
    // On y, 0 to 10 in 10 divisions moves by 0.2 per click to 0.2 and 10.2, and the field then
    // shows the centre, 5.2.
    const double d = a == 0 ? step : step / 5;
    ax.max += delta * d;
    ax.min += delta * d;
    SnapToZero(ax.max, d);
    SnapToZero(ax.min, d);
    double c = (ax.max + ax.min) / 2;
    SnapToZero(c, d);
    ax.second = ops_eng(c, Digits(c));
}

namespace {

// Runs one spin step on an axis; a view box the step would push off the
// preview takes the axis back as it was, with a beep.
template <class Step>
void spin_checked(ScalingAxis& ax, ScalingPreview& preview, const graph::CGraphTrace& t, int a, Step step)
{
    // The copy holds the texts as well as the limits and cycles, so a rollback cannot leave a
    // field showing a value the axis does not have.
    const ScalingAxis before = ax;
    step();
    const bool log = t.IsLog(a);
    // The same call both tests the limits and places the view box. It takes axis units, hence the
    // logarithms.
    if (!preview.LimitsToViewBox(a, t.GetAxisMin(a, true), t.GetAxisMax(a, true), to_axis(ax.min, log),
                                 to_axis(ax.max, log))) {
        beep();
        ax = before;
    }
}

} // namespace

void ScalingModel::FirstSpin(int a, int delta)
{
    const graph::CGraphTrace* t = Current();
    if (!t || a < 0 || a > 1)
        return;
    spin_checked(axes_[a], preview_, *t, a, [&] {
        if (mode_ == ScalingMode::MinMax)
            FirstSpinMinMax(a, delta);
        else
            FirstSpinScale(a, delta);
    });
}

void ScalingModel::SecondSpin(int a, int delta)
{
    const graph::CGraphTrace* t = Current();
    if (!t || a < 0 || a > 1)
        return;
    spin_checked(axes_[a], preview_, *t, a, [&] {
        if (mode_ == ScalingMode::MinMax)
            SecondSpinMinMax(a, delta);
        else
            SecondSpinOffset(a, delta);
    });
}

// --- Mode and standard intervals

ScalingField ScalingModel::ChangeMode(ScalingMode mode)
{
    mode_ = mode;
    if (mode_ == last_mode_)
        return kNoField;
    last_mode_ = mode_;
    if (mode_ == ScalingMode::ScaleOffset) {
        ScalingField refused = kNoField;
        // Scale and offset accept only a decade count of one significant digit: 3 passes, 2.5 is
        // refused.
        if (CountSignificantDigits(axes_[0].cycles) >= 2)
            refused = kXSecond;
        else if (CountSignificantDigits(axes_[1].cycles) >= 2)
            refused = kYSecond;
        if (refused != kNoField) {
            error_box(kLogRange);
            // Both members must go back; if last_mode_ kept the refused mode, the next try would
            // return early as no change.
            mode_ = last_mode_ = ScalingMode::MinMax;
            return refused;
        }
    }
    SetLabels();
    if (Current()) {
        FormatAxis(0);
        FormatAxis(1);
    }
    return kNoField;
}

void ScalingModel::WidenToStandard(int a)
{
    ScalingAxis& ax = axes_[a];
    // Zero cycles marks a linear axis here, whose limits are widened directly.
    if (ax.cycles == 0) {
        graph::ComputeNiceLimits(ax.min, ax.max, false, true, 1);
        return;
    }
    // Works on the exponents: if 2 to 500, about 0.3 to 2.7, widens to 0 and 3, the limits become
    // 1 and 1000 with 3 cycles.
    double lo = std::log10(ax.min), hi = std::log10(ax.max);
    graph::ComputeNiceLimits(lo, hi, true, true, 1);
    ax.cycles = hi - lo;
    ax.min = std::pow(10.0, lo);
    ax.max = std::pow(10.0, hi);
}

// Switching off only records the flag, which DragEdge reads, and leaves the limits alone.
// Switching on widens both axes, then renews the texts and the view box.
void ScalingModel::StandardIntervalsClicked(bool on)
{
    standard_ = on;
    const graph::CGraphTrace* t = Current();
    if (!on || !t)
        return;
    for (int a = 0; a < 2; ++a)
        WidenToStandard(a);
    FormatAxis(0);
    FormatAxis(1);
    for (int a = 0; a < 2; ++a)
        preview_.LimitsToViewBox(a, t->GetAxisMin(a, true), t->GetAxisMax(a, true), to_axis(axes_[a].min, t->IsLog(a)),
                                 to_axis(axes_[a].max, t->IsLog(a)));
}

// --- Apply

ScalingField ScalingModel::CheckApply(const double lo[2], const double hi[2]) const
{
    const bool scale_offset = mode_ == ScalingMode::ScaleOffset;
    const graph::CGraphTrace& t = *Current();
    // The negated comparison also catches NaN, which the logarithm of a negative limit gives.
    if (!(lo[0] < hi[0])) {
        error_box(kMinMaxMessage);
        return scale_offset ? kXFirst : kXSecond;
    }
    if (!(hi[1] > lo[1])) {
        error_box(kMinMaxMessage);
        return scale_offset ? kYFirst : kYSecond;
    }
    // The x window must touch the current trace's data: with data from 0 to 100, a minimum of 150
    // or a maximum of -5 is refused. The y limits have no such check.
    if (lo[0] > t.GetDataMax(0, true)) {
        error_box(kXMinAboveData);
        return scale_offset ? kXSecond : kXFirst;
    }
    if (hi[0] < t.GetDataMin(0, true)) {
        error_box(kXMaxBelowData);
        return kXSecond;
    }
    return kNoField;
}

namespace {

// One trace's change within the document's undo group.
template <class Change>
void change_with_undo(graphdoc::CTrovaDoc& doc, graph::CGraphTrace& trace, Change change)
{
    // The copy has to be taken before change() runs, or it would hold the new limits instead of
    // the old ones.
    if (doc.UndoRecordingOn())
        trace.TakeUndoCopy(0);
    change();
    doc.TakeTraceUndo(&trace);
}

} // namespace

// x limits go to every trace of the plot, y limits to the current trace and
// the selected ones.
void ScalingModel::WriteLimits(const double lo[2], const double hi[2])
{
    graphdoc::CTrovaDoc& doc = *document_;
    graph::CGraphTrace* cur = Current();
    // Called once, ahead of the first trace, so that all the changes below belong to one undo
    // group.
    doc.ClearUndoCount();
    change_with_undo(doc, *cur, [&] {
        cur->SetLimits(0, lo[0], hi[0]);
        cur->SetLimits(1, lo[1], hi[1]);
    });
    for (graph::CGraphTrace* t : plot_->Traces()) {
        // The current trace already got both axes above, selected or not; skipping it avoids a
        // second undo entry.
        if (t == cur)
            continue;
        change_with_undo(doc, *t, [&] {
            t->SetLimits(0, lo[0], hi[0]);
            if (t->IsSelected())
                t->SetLimits(1, lo[1], hi[1]);
        });
    }
}

// The order matters: maps follow the new limits, then linked plots take over the x range, and only
// then are the views refreshed.
void ScalingModel::AfterLimitsWritten()
{
    plot_->RebuildTraceMaps();
    if (document_->IsXAxisLinked())
        document_->SyncLinkedXAxes(plot_, document_->RecordsUndo());
    document_->RefreshViewsAndScaling();
}

ScalingField ScalingModel::Apply()
{
    if (!Current() || !document_)
        return kNoField;
    double lo[2], hi[2];
    for (int a = 0; a < 2; ++a) {
        lo[a] = to_axis(axes_[a].min, IsLog(a));
        hi[a] = to_axis(axes_[a].max, IsLog(a));
    }
    // The checks come before any write, so a refused Apply leaves every trace and the undo state
    // untouched.
    const ScalingField refused = CheckApply(lo, hi);
    if (refused != kNoField)
        return refused;
    WriteLimits(lo, hi);
    AfterLimitsWritten();
    UpdateFromPlot(true);
    return kNoField;
}

void ScalingModel::AutoScale(bool shift_down)
{
    if (!plot_ || !document_)
        return;
    // Shift counts only on a Smith chart, where it resets the view; syncing linked x axes is left
    // to the other plots.
    if (auto* smith = dynamic_cast<graph::CSmithPlot*>(plot_)) {
        if (shift_down)
            smith->ResetView();
        else
            smith->Autoscale(true);
    } else {
        switch (document_->Preferences().Values().rescale_mode) {
        case 1: plot_->AutoscaleLink(true, true, true); break;
        case 2: plot_->AutoscaleTile(true, true, true); break;
        default: plot_->AutoscaleUnlink(true, true, true); break;
        }
        if (document_->IsXAxisLinked())
            document_->SyncLinkedXAxes(plot_, true);
    }
    document_->RefreshViewsAndScaling();
}

// --- Link

bool ScalingModel::LinkChecked() const
{
    return document_ && document_->MasterTrace() != nullptr;
}

bool ScalingModel::LinkEnabled() const
{
    if (!Current() || !document_)
        return false;
    // An existing link keeps the box enabled even if can_link would refuse, so that it can be
    // switched off.
    return LinkChecked() || (link_hooks_.can_link && link_hooks_.can_link(*document_, *plot_));
}

void ScalingModel::LinkClicked(bool on)
{
    if (!Current() || !document_)
        return;
    // Read before set_master changes the answer: the labels are made only when a link is new, not
    // when the master is replaced.
    const bool was_on = LinkChecked();
    graphdoc::CTrovaDoc& doc = *document_;
    doc.ClearUndoCount();
    if (!on) {
        if (link_hooks_.clear_master)
            link_hooks_.clear_master(doc);
    } else if (link_hooks_.set_master) {
        graph::CGraphPlot* kept = plot_;
        link_hooks_.set_master(doc, *Current());
        if (!was_on && link_hooks_.create_auto_label)
            for (int choice : {1, 1, 2})
                link_hooks_.create_auto_label(doc, choice);
        // The hooks may leave another plot current, so the one the window works on is put back.
        if (doc.CurrentPlot() != kept)
            doc.SetCurrentPlot(kept);
    }
    doc.RefreshViewsAndScaling();
}

// --- X scrolling

void ScalingModel::SetXLimits(double lo, double hi)
{
    graphdoc::CTrovaDoc& doc = *document_;
    doc.ClearUndoCount();
    for (graph::CGraphTrace* t : plot_->Traces())
        change_with_undo(doc, *t, [&] { t->SetLimits(0, lo, hi); });
    AfterLimitsWritten();
}

void ScalingModel::PanScroll(ScrollCode code, int position)
{
    if (!Current() || !document_)
        return;
    ScalingPreview::XScroll& s = preview_.GetXScroll();
    if (!scroll_open_) {
        scroll_open_ = true;
        scroll_start_ = s.start;
        scroll_width_ = s.width;
    }
    // The end of a scroll writes the window even if the last move already did, and closes the
    // sequence.
    if (code == ScrollCode::EndScroll) {
        scroll_open_ = false;
        SetXLimits(s.start, s.start + s.width);
        return;
    }
    // Messages that leave the window where it was last written cause no write and no undo entry.
    if (preview_.Pan(code, position, IsLog(0)) && (s.start != scroll_start_ || s.width != scroll_width_)) {
        scroll_start_ = s.start;
        scroll_width_ = s.width;
        // s refers into preview_, and SetXLimits refreshes the scaling display, so the window is
        // copied out first and put back afterwards before the bars are updated.
        const double start = s.start, width = s.width;
        SetXLimits(start, start + width);
        preview_.GetXScroll().start = start;
        preview_.GetXScroll().width = width;
        preview_.UpdateXScrollBars(IsLog(0));
    }
}

void ScalingModel::ZoomScroll(ScrollCode code, int position)
{
    if (!Current() || !document_)
        return;
    ScalingPreview::XScroll& s = preview_.GetXScroll();
    scroll_open_ = true;
    const bool narrower = code == ScrollCode::LineLeft || code == ScrollCode::PageLeft;
    const bool wider = code == ScrollCode::LineRight || code == ScrollCode::PageRight;
    // Widening is allowed only while the window still fits between its start and the end: with
    // start 20 and last 100, a width of 80 may grow but 90 may not.
    if ((narrower && s.width >= 0) || (wider && !(s.last - s.start < s.width))) {
        const ScalingMode kept = mode_;
        mode_ = ScalingMode::ScaleOffset;
        FirstSpinScale(0, narrower ? -1 : 1);
        mode_ = kept;
        // FirstSpinScale put a scale into the first field; with the real mode back, the texts are
        // made again to suit it.
        FormatAxis(0);
        const double first = s.first, last = s.last;
        preview_.InitXScroll(axes_[0].min, axes_[0].max, first, last, IsLog(0));
    } else if (code == ScrollCode::ThumbPosition || code == ScrollCode::ThumbTrack) {
        preview_.ZoomThumb(position, IsLog(0), standard_);
    } else if (code == ScrollCode::EndScroll) {
        // Zoom steps and thumb moves change only the working state and the preview. The traces get
        // the new x window here, once the scroll ends, unlike PanScroll, which also writes during
        // it.
        scroll_open_ = false;
        preview_.UpdateXScrollBars(IsLog(0));
        SetXLimits(s.start, s.start + s.width);
    }
}

} // namespace viewerdlg
