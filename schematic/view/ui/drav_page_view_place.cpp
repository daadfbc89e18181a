// The page view's placing, its blinking placement marker, the value tip of
// a resting mouse and the Ctrl-release watch of a two-point probe.
#include "schematic/view/ui/drav_page_view.h"

#include "platform/qt_text.h"
#include "schematic/document/drawing.h"
#include "schematic/view/view_geometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QToolTip>

#include <algorithm>

namespace schematic {

// ---- placing ----

PlacementSite CDravPageView::Site()
{
    return PlacementSite{m_drawing, *this, Extent(), m_ptPlace};
}

// Ends a placing by copying the site's place point back into the view, also for a null item, so
// that the next Site() starts where this one left off. A new Place method has to return through
// here, or a point moved by the placing is lost.
CDravDrwgItem* CDravPageView::Placed(PlacementSite& site, CDravDrwgItem* item)
{
    m_ptPlace = site.place;
    return item;
}

CDravDrwgItem* CDravPageView::PlacePartById(std::int32_t partId)
{
    PlacementSite site = Site();
    return Placed(site, schematic::PlacePartById(site, partId));
}

CDravDrwgItem* CDravPageView::PlacePart(const std::string& letter, int variant)
{
    PlacementSite site = Site();
    return Placed(site, schematic::PlacePart(site, letter, variant));
}

CDravDrwgItem* CDravPageView::PlaceGround(int variant)
{
    PlacementSite site = Site();
    return Placed(site, schematic::PlaceGround(site, variant));
}

CDravDrwgItem* CDravPageView::PlaceContinuation(int variant)
{
    PlacementSite site = Site();
    return Placed(site, schematic::PlaceContinuation(site, variant));
}

CDravDrwgItem* CDravPageView::PlaceTestPoint(int kind)
{
    PlacementSite site = Site();
    return Placed(site, schematic::PlaceTestPoint(site, kind));
}

// ---- the placement marker ----

void CDravPageView::StartMarkerBlink()
{
    if (m_marker.Start())
        m_blinkTimer.start(ViewTimerPeriod(kBlinkTimerId));
}

void CDravPageView::RestartMarkerBlink()
{
    if (m_marker.Restart())
        m_blinkTimer.start(ViewTimerPeriod(kBlinkTimerId));
}

void CDravPageView::StopMarkerBlink()
{
    // The list is copied before Stop changes it; a reference would leave nothing to compare the
    // new list with.
    const std::vector<Point32> before = m_marker.Inverted();
    m_marker.Stop();
    RepaintMarkerChange(before);
}

void CDravPageView::OnBlinkTimer()
{
    const std::vector<Point32> before = m_marker.Inverted();
    if (m_marker.Tick(m_ptPlace))
        m_blinkTimer.start(ViewTimerPeriod(kBlinkTimerId));
    RepaintMarkerChange(before);
}

// Repaints only the squares whose state changed: with A and B inverted before and B and C after, A
// and C are repainted and B is left alone.
void CDravPageView::RepaintMarkerChange(const std::vector<Point32>& before)
{
    const std::vector<Point32>& after = m_marker.Inverted();
    auto repaint = [this](Point32 centre) {
        const Rect32 r = MarkerBlink::Square(centre);
        // normalized() puts the corners in order whichever way the axes run, and the extra pixel
        // on each side leaves room for rounding and for the outline itself.
        const QRect pixels =
            QRect(ViewToPixel({r.left, r.top}), ViewToPixel({r.right, r.bottom})).normalized().adjusted(-1, -1, 1, 1);
        // paintEvent compares the next paint with this region to tell whether the marker alone
        // caused it.
        m_markerDirty += pixels;
        viewport()->update(pixels);
    };
    for (const Point32& p : before)
        if (std::find(after.begin(), after.end(), p) == after.end())
            repaint(p);
    for (const Point32& p : after)
        if (std::find(before.begin(), before.end(), p) == before.end())
            repaint(p);
}

void CDravPageView::PaintPlaceMarker(platform::DeviceContext& dc)
{
    if (m_marker.Inverted().empty())
        return;
    // The squares are kept in view coordinates but drawn relative to the scroll origin: a centre
    // at x 500 with the origin at 400 is outlined around 100.
    const Point32 o = ScrollOrigin();
    const int oldRop = dc.setROP2(platform::R2_NOT);
    for (const Point32& c : m_marker.Inverted()) {
        const Rect32 r = MarkerBlink::Square({c.x - o.x, c.y - o.y});
        dc.moveTo(r.left, r.top);
        dc.lineTo(r.right, r.top);
        dc.lineTo(r.right, r.bottom);
        dc.lineTo(r.left, r.bottom);
        dc.lineTo(r.left, r.top);
    }
    dc.setROP2(oldRop);
}

// A paint that only redraws the marker's squares is the marker's own; any
// other paint hides a blinking marker first and starts a new run after.
void CDravPageView::paintEvent(QPaintEvent* event)
{
    const bool markerOnly = !m_markerDirty.isEmpty() && (event->region() - m_markerDirty).isEmpty();
    // Cleared before RepaintMarkerChange below, which adds squares for the following paint.
    // Cleared afterwards, that paint would count as an ordinary one and hide the marker again.
    m_markerDirty = QRegion();
    if (!markerOnly) {
        const std::vector<Point32> before = m_marker.Inverted();
        m_marker.BeforeRepaint();
        RepaintMarkerChange(before);
    }
    CDrawingView::paintEvent(event);
    PaintGestureOutline();
    if (!markerOnly)
        StartMarkerBlink();
}

void CDravPageView::focusInEvent(QFocusEvent* event)
{
    AllowMarkerBlink();
    CDrawingView::focusInEvent(event);
}

void CDravPageView::focusOutEvent(QFocusEvent* event)
{
    StopMarkerBlink();
    CDrawingView::focusOutEvent(event);
}

// ---- the mouse at rest: marker and value tip ----

void CDravPageView::OnRestingMouseMove(QPoint client)
{
    RestartMarkerBlink();
    if (!m_tip.Move({client.x(), client.y()}))
        return;
    HideValueTip();
    m_tipTimer.start(ViewTimerPeriod(kTipTimerId));
}

void CDravPageView::OnMouseButtonDown()
{
    StopMarkerBlink();
    m_tipTimer.stop();
    // A left of -1 stands for no tip being up, and then Qt's tooltip is left alone.
    if (m_tip.ButtonDown().left != -1)
        QToolTip::hideText();
}

void CDravPageView::HideValueTip()
{
    if (m_tip.Hide().left != -1)
        QToolTip::hideText();
}

void CDravPageView::OnTipTimer()
{
    if (!m_tip.Tick())
        return;
    // The cursor is read again because it may have left the viewport since the last move started
    // the timer.
    const QPoint client = viewport()->mapFromGlobal(QCursor::pos());
    if (!viewport()->rect().contains(client) || !findOpTipText)
        return;
    // Passing false keeps a resting mouse from adding a layer to the page.
    CDravLayer* opLayer = GetReservedLayer("OP:", false);
    if (!opLayer)
        return;
    const std::string text = findOpTipText(*opLayer, PixelToDrawing(client));
    if (text.empty())
        return;
    QToolTip::showText(viewport()->mapToGlobal(client), platform::toQString(text), viewport());
    m_tip.Shown({client.x(), client.y(), client.x() + 1, client.y() + 1});
}

// ---- the Ctrl-release watch ----

void CDravPageView::StartCtrlReleaseWatch()
{
    if (m_ctrlWatch.Start())
        m_ctrlTimer.start(ViewTimerPeriod(kCtrlTimerId));
}

void CDravPageView::StopCtrlReleaseWatch()
{
    m_ctrlWatch = CtrlReleaseWatch();
    m_ctrlTimer.stop();
}

void CDravPageView::OnCtrlTimer()
{
    // queryKeyboardModifiers asks the window system for the keys as they are now;
    // keyboardModifiers only knows what the last events told Qt and could miss a release made in
    // another window.
    const bool ctrlDown = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
    if (!m_ctrlWatch.Tick(ctrlDown))
        return;
    // Stopped before the callback, so that a watch started from inside it keeps its timer.
    m_ctrlTimer.stop();
    if (onProbeFirstPointEnded)
        onProbeFirstPointEnded();
}

} // namespace schematic
