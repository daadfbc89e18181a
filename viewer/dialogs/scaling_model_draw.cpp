// The Scaling window's preview painting.
#include "viewer/dialogs/scaling_model.h"

#include "platform/device_context.h"
#include "viewer/graph/graph_plot.h"

#include <QImage>

namespace viewerdlg {

// Each selected trace is drawn over the span of its own limits that its data
// fill, so that all of them fill the data box together.
ScalingModel::~ScalingModel() = default;

// Copying the stored picture first also wipes the view box of the last paint, so DrawViewBox
// inverts fresh pixels.
void ScalingModel::DrawPreview(platform::DeviceContext& dc) const
{
    const platform::Rect32& r = preview_.PreviewRect();
    const int w = r.width() + 1, h = r.height() + 1;
    if (w <= 0 || h <= 0)
        return;
    // The size test rebuilds the picture after a resize even when nothing marked it stale.
    if (!layer_ || layer_stale_ || layer_->width() != w || layer_->height() != h) {
        layer_ = std::make_unique<QImage>(w, h, QImage::Format_RGB32);
        platform::PainterDC layer_dc(*layer_);
        // Lets DrawTraces use preview coordinates unchanged: the preview's top left corner lands
        // on pixel 0, 0 of the picture.
        layer_dc.setViewportOrg(-r.left, -r.top);
        DrawTraces(layer_dc);
        layer_stale_ = false;
    }
    dc.bitBlt(r.left, r.top, w, h, *layer_, 0, 0, platform::SRCCOPY);
    if (plot_ && preview_.HasExtents() && Current())
        DrawViewBox(dc);
}

void ScalingModel::DrawTraces(platform::DeviceContext& dc) const
{
    const platform::Rect32& r = preview_.PreviewRect();
    // The filled frame comes before the plot test, so a preview without a plot still shows an
    // empty box.
    dc.selectStockObject(platform::BLACK_PEN);
    dc.selectStockObject(platform::WHITE_BRUSH);
    dc.rectangle(r.left, r.top, r.right, r.bottom);
    if (!plot_ || !preview_.HasExtents())
        return;
    const PixelBox& box = preview_.DataBox();
    const NormalizedExtents& e = preview_.Extents();
    graph::TraceDrawContext context;
    context.show_tags = false;
    for (graph::CGraphTrace* t : plot_->Traces()) {
        if (!t->IsSelected())
            continue;
        // The extents are fractions of each trace's own limits: with limits 0 to 200, x_lo 0.25
        // and x_hi 0.75 draw 50 to 150. Traces with different limits thus share one box.
        const double xl = t->GetAxisMin(0, true), xh = t->GetAxisMax(0, true);
        const double yl = t->GetAxisMin(1, true), yh = t->GetAxisMax(1, true);
        t->SaveWindow();
        t->Draw(dc, context, box.left, box.bottom, box.width, box.height, xl + (xh - xl) * e.x_lo,
                xl + (xh - xl) * e.x_hi, yl + (yh - yl) * e.y_lo, yl + (yh - yl) * e.y_hi);
        t->RestoreWindow();
    }
}

void ScalingModel::DrawViewBox(platform::DeviceContext& dc) const
{
    const platform::Rect32& b = preview_.ViewBox();
    const int saved = dc.saveDC();
    dc.selectBrush(platform::Brush::hollow());
    dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, 0));
    // With a black pen this mode inverts the pixels beneath, so a second identical call restores
    // them.
    dc.setROP2(platform::R2_NOTXORPEN);
    // A box under two pixels high or wide is drawn as a single line, as its opposite edges would
    // fall together.
    if (b.height() < 2) {
        dc.moveTo(b.left, b.top);
        dc.lineTo(b.right, b.top);
    } else if (b.width() < 2) {
        dc.moveTo(b.left, b.top);
        dc.lineTo(b.left, b.bottom);
    } else {
        dc.rectangle(b.left, b.top, b.right, b.bottom);
    }
    dc.restoreDC(saved);
}

} // namespace viewerdlg
