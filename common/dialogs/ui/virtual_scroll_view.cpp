/*
 * Puts two Qt scroll bars and a viewport on top of VirtualScrollState, which owns the position and
 * works out each move. Bar actions, wheel turns and calls to scroll go to the state first; the
 * ScrollMove it answers then shifts the viewport's pixels, and outside a thumb drag the thumbs are
 * set from the state. New sizes and window resizes pass through UpdateBars, which also decides
 * which bars show. A derived view overrides OnDraw to paint.
 */
#include "common/dialogs/ui/virtual_scroll_view.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace korvalen {

namespace {

// The scroll code of a bar's action; -1 for none.
int code_of(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    default: return -1;
    }
}

} // namespace

CVirtualScrollView::CVirtualScrollView(QWidget* parent) : QAbstractScrollArea(parent)
{
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        // The range stays 0 to 1000 for any document, so the thumb shows a share of the extent and
        // not pixels.
        bar->setRange(0, 1000);
        bar->setSingleStep(1);
        bar->setPageStep(100);
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt emits actionTriggered after moving sliderPosition but before the value follows, so
    // bar_action can read the dragged place and follow can still replace it.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { bar_action(0, a); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { bar_action(1, a); });
    SetScrollSizes(platform::MM_TEXT, 100, 100);
}

void CVirtualScrollView::SetScrollSizes(int map_mode, int total_width, int total_height, platform::Size32 page,
                                        platform::Size32 line)
{
    state_.SetScrollSizes(map_mode, total_width, total_height, page, line, platform::screenDeviceCaps());
    sized_ = true;
    UpdateBars();
}

void CVirtualScrollView::UpdateBars()
{
    // Changing a bar's policy can resize the viewport, and resizeEvent calls back in here; the
    // flag ends that loop.
    if (updating_)
        return;
    updating_ = true;
    const QScrollBar* h = horizontalScrollBar();
    const QScrollBar* v = verticalScrollBar();
    const int bar_w = v->sizeHint().width(), bar_h = h->sizeHint().height();
    // The room without bars: the viewport plus the bars shown now.
    const int w = viewport()->width() + (v->isVisible() ? v->width() : 0);
    const int hgt = viewport()->height() + (h->isVisible() ? h->height() : 0);
    // The state gets the full room and takes a needed bar's thickness off the other axis itself,
    // so the outcome does not depend on which bars show now.
    follow(state_.UpdateBars(w, hgt, true, bar_w, bar_h));
    setHorizontalScrollBarPolicy(state_.bar_shown(0) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(state_.bar_shown(1) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    updating_ = false;
}

void CVirtualScrollView::ScrollToPosition(platform::Point32 logical)
{
    follow(state_.ScrollToPosition(logical));
}

void CVirtualScrollView::ScrollToDevicePosition(int x, int y)
{
    follow(state_.ScrollToDevicePosition(x, y));
}

// Moving the thumbs to show the position must not come back through the
// bars' actions as a thumb drag: the thumb's coarser steps would move the
// window off the position.
void CVirtualScrollView::follow(const ScrollMove& move)
{
    {
        const QSignalBlocker horizontal(horizontalScrollBar());
        const QSignalBlocker vertical(verticalScrollBar());
        horizontalScrollBar()->setSliderPosition(state_.thumb(0));
        verticalScrollBar()->setSliderPosition(state_.thumb(1));
    }
    // Qt shifts the pixels already drawn and repaints only the strip this uncovers.
    if (move.changed)
        viewport()->scroll(move.dx, move.dy);
}

void CVirtualScrollView::bar_action(int axis, int action)
{
    const int code = code_of(action);
    if (code < 0)
        return;
    QScrollBar* bar = axis == 0 ? horizontalScrollBar() : verticalScrollBar();
    const int thumb = bar->sliderPosition();
    const ScrollMove move = state_.OnScroll(axis, code, thumb);
    // The thumb follows the mouse while it is dragged; otherwise it shows
    // the position.
    if (code == SB_THUMBTRACK) {
        if (move.changed)
            viewport()->scroll(move.dx, move.dy);
        return;
    }
    follow(move);
}

void CVirtualScrollView::OnDraw(QPainter&) {}

void CVirtualScrollView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    OnDraw(painter);
}

void CVirtualScrollView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (sized_)
        UpdateBars();
}

void CVirtualScrollView::wheelEvent(QWheelEvent* event)
{
    // An ordinary wheel notch reports 120; each notch scrolls three lines.
    const int steps = event->angleDelta().y() / 120;
    const int code = steps > 0 ? SB_LINEUP : SB_LINEDOWN;
    // The single moves are added up so that the viewport shifts once; steps past the end add
    // nothing, as the state has already limited them.
    ScrollMove total;
    for (int i = 0; i < std::abs(steps) * 3; ++i) {
        const ScrollMove m = state_.OnScroll(1, code, 0);
        total.dx += m.dx;
        total.dy += m.dy;
        total.changed = total.changed || m.changed;
    }
    follow(total);
    event->accept();
}

} // namespace korvalen
