// The page view's mouse: the window's events handed to the gesture logic
// (schematic/view/mouse_editing.h), its feedback drawn over the page, the
// held press that turns into panning, and the cursor of each tool.
#include "schematic/view/ui/drav_page_view.h"

#include "common/dialogs/virtual_scroll.h"
#include "schematic/document/drawing.h"
#include "schematic/document/part_browser_driver.h"
#include "schematic/model/page.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <optional>
#include <utility>

namespace schematic {

namespace {

// How long a press on empty space or an unselected item is held still
// before it selects the item or starts panning.
constexpr int kClickHoldMs = 300;
// The step of panning while the cursor is outside the window.
constexpr int kPanStepMs = 100;

MouseKeys KeysOf(const QMouseEvent& event)
{
    const Qt::KeyboardModifiers m = event.modifiers();
    return {(m & Qt::ShiftModifier) != 0, (m & Qt::ControlModifier) != 0, (m & Qt::AltModifier) != 0};
}

Qt::CursorShape NormalToolCursor(SizingCursor sizing)
{
    switch (sizing) {
    case SizingCursor::DiagonalDown: return Qt::SizeFDiagCursor;
    case SizingCursor::DiagonalUp: return Qt::SizeBDiagCursor;
    case SizingCursor::Vertical: return Qt::SizeVerCursor;
    case SizingCursor::Horizontal: return Qt::SizeHorCursor;
    case SizingCursor::Arrow: break;
    }
    return Qt::ArrowCursor;
}

} // namespace

// What the gesture logic asks of this window.
class CDravPageView::MouseHost : public MouseEditHost {
public:
    explicit MouseHost(CDravPageView& view) : m_view(view) {}

    CDravPage* EditPage() const override { return m_view.GetPage(); }
    CDravView& EditView() override { return m_view; }
    double EditZoom() const override { return m_view.Zoom(); }
    Point32 SnapForTool(Point32 p, bool art) const override { return m_view.SnapPointForTool(p, art); }
    Rect32 SnapRectForTool(const Rect32& r, bool art) const override
    {
        const Point32 a = m_view.SnapPointForTool({r.left, r.top}, art);
        const Point32 b = m_view.SnapPointForTool({r.right, r.bottom}, art);
        return {a.x, a.y, b.x, b.y};
    }
    Rect32 EditExtent() const override { return m_view.Extent(); }
    void ChooseTool(int tool) override
    {
        if (m_view.onChooseTool)
            m_view.onChooseTool(tool);
        else
            m_view.ChooseEditTool(tool);
    }
    void SetPlacePoint(Point32 p) override { m_view.m_ptPlace = p; }
    bool CanPan() const override
    {
        return m_view.horizontalScrollBar()->maximum() > 0 || m_view.verticalScrollBar()->maximum() > 0;
    }
    std::int32_t ClickSlack() const override { return m_view.ClickSlack(); }
    ProbeOutcome ProbeClick(Point32 p, bool place) override
    {
        return m_view.onProbeClick ? m_view.onProbeClick(p, place) : ProbeOutcome::Nothing;
    }
    void AlterPart(std::int32_t partId) override { m_view.m_drawing.Browser().DoAlter(partId); }
    bool RefuseReservedLayer() override { return m_view.onRefuseReservedLayer && m_view.onRefuseReservedLayer(); }
    void BeginLabelTyping(const TextLabelStart& start) override
    {
        if (m_view.onBeginLabelTyping)
            m_view.onBeginLabelTyping(start);
    }
    void EndLabelTyping() override
    {
        if (m_view.onEndLabelTyping)
            m_view.onEndLabelTyping();
    }

private:
    CDravPageView& m_view;
};

MouseEditor& CDravPageView::Mouse()
{
    if (!m_mouse) {
        m_mouseHost = std::make_shared<MouseHost>(*this);
        m_mouse = std::make_unique<MouseEditor>(*m_mouseHost);
        m_mouse->SetTool(m_nTool);
        m_clickTimer.setSingleShot(true);
        m_clickTimer.setInterval(kClickHoldMs);
        QObject::connect(&m_clickTimer, &QTimer::timeout, this, [this] { OnClickTimer(); });
        m_panTimer.setInterval(kPanStepMs);
        QObject::connect(&m_panTimer, &QTimer::timeout, this, [this] { OnPanTimer(); });
    }
    return *m_mouse;
}

void CDravPageView::ChooseEditTool(int id)
{
    m_probeHover.Reset(); // Embedded waveform plots: a tool chosen ends the hover's Normal
    Mouse().SetTool(id);
    m_nTool = m_mouse->Tool();
    // The probe and the Normal tool's sizing cursors follow the pointer
    // without a button held.
    viewport()->setMouseTracking(m_nTool == kEditProbe || m_nTool == kEditNormal);
    UpdateToolCursor();
}

bool CDravPageView::MoveSelectionByKey(int key, bool scroll)
{
    int dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = 1; break;
    case Qt::Key_Down: dy = -1; break;
    default: return false;
    }
    if (scroll) {
        QScrollBar* bar = dx != 0 ? horizontalScrollBar() : verticalScrollBar();
        const bool back = dx < 0 || dy > 0;
        bar->triggerAction(back ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
        viewport()->update();
        return true;
    }
    // One screen pixel in drawing units (0.01 mm).
    const platform::DeviceCaps caps = platform::screenDeviceCaps();
    const Size32 pixel{caps.horzRes > 0 ? caps.horzSize * 100 / caps.horzRes : 1,
                       caps.vertRes > 0 ? caps.vertSize * 100 / caps.vertRes : 1};
    Mouse().MoveSelectionByKey(dx, dy, pixel);
    return true;
}

void CDravPageView::StartTextLabel(std::int32_t x, std::int32_t y)
{
    // The double click's press point is the gesture's anchor.
    const TextLabelStart start = Mouse().DecideTextLabel({x, y});
    if (start.kind != TextLabelStart::Kind::None && onBeginLabelTyping)
        onBeginLabelTyping(start);
}

void CDravPageView::UpdateToolCursor()
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (m_mouse && m_mouse->Panning())
        shape = Qt::ClosedHandCursor;
    else if (m_nTool == kEditNormal && GetPage() && !(m_mouse && m_mouse->Tracking()))
        shape = NormalToolCursor(
            SizingCursorAt(*GetPage(), schematic::ViewToDrawing(EventPoint(m_lastMousePixel), Zoom())));
    else if (m_nTool == kEditText)
        shape = Qt::IBeamCursor;
    else if (m_nTool == kEditWire || m_nTool == kEditZoom || IsArtEditTool(m_nTool))
        shape = Qt::CrossCursor;
    else if (m_nTool == kEditProbe && !m_probe.pendingFirstNode.empty())
        shape = Qt::UpArrowCursor; // the first point of a two-point probe is held
    else if (m_nTool == kEditProbe || m_nTool == kEditAlter)
        shape = Qt::PointingHandCursor;
    viewport()->setCursor(shape);
}

Point32 CDravPageView::EventPoint(QPoint pixel) const
{
    return ClampToPage(PixelToView(pixel), Extent());
}

void CDravPageView::ShowGestureFeedback()
{
    const GestureFeedback f = m_mouse->Feedback();
    m_ptAnchor = m_mouse->Anchor();
    if (f.kind == GestureFeedback::Kind::Shape) {
        Track(f.shape, m_mouse->Current());
        return;
    }
    // The other outlines are drawn over the page here; the base only keeps
    // the page's picture while they move.
    m_bTracking = true;
    m_ptCurrent = m_ptAnchor;
    if (f.kind == GestureFeedback::Kind::Path || f.kind == GestureFeedback::Kind::Move ||
        f.kind == GestureFeedback::Kind::Resize) {
        // The corner of a wire does not scroll the window.
        if (!(f.kind == GestureFeedback::Kind::Path && m_nTool == kEditNormal))
            StartAutoScroll(m_mouse->Current());
    }
    viewport()->update();
}

void CDravPageView::EndGestureFeedback()
{
    EndTracking();
    UpdateToolCursor();
}

void CDravPageView::mousePressEvent(QMouseEvent* event)
{
    CDravPage* page = GetPage();
    if (!page) {
        event->ignore();
        return;
    }
    event->accept();
    MouseEditor& mouse = Mouse();
    // A tool set without ChooseEditTool (the Bus id among them) is taken now.
    if (mouse.Tool() != m_nTool)
        ChooseEditTool(m_nTool);
    m_lastMousePixel = event->position().toPoint();
    OnMouseButtonDown();
    const Point32 p = EventPoint(m_lastMousePixel);
    if (event->button() == Qt::LeftButton && HandRefDesClick(p))
        return;
    if (event->button() == Qt::LeftButton) {
        mouse.Press(p, KeysOf(*event));
        if (mouse.ClickPending())
            m_clickTimer.start();
    } else if (event->button() == Qt::RightButton) {
        mouse.RightPress(p, KeysOf(*event));
    } else {
        return;
    }
    m_ptAnchor = m_ptCurrent = mouse.Anchor();
    if (mouse.Tracking())
        ShowGestureFeedback();
}

void CDravPageView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!GetPage() || !m_mouse)
        return;
    m_lastMousePixel = event->position().toPoint();
    if (!m_mouse->Tracking()) {
        if (event->buttons() == Qt::NoButton)
            OnRestingMouseMove(m_lastMousePixel);
        if (m_nTool == kEditProbe || m_probeHover.Active()) // Embedded waveform plots
            TrackProbeHover(EventPoint(m_lastMousePixel));
        if (m_nTool == kEditProbe && onProbeHover)
            onProbeHover(EventPoint(m_lastMousePixel));
        if (m_nTool == kEditNormal)
            UpdateToolCursor();
        return;
    }
    if (m_mouse->Panning()) {
        PanTo(m_lastMousePixel);
        return;
    }
    m_mouse->Move(EventPoint(m_lastMousePixel), KeysOf(*event));
    if (!m_mouse->Tracking()) {
        EndGestureFeedback(); // the move ended the gesture (typing began)
        return;
    }
    ShowGestureFeedback();
}

void CDravPageView::mouseReleaseEvent(QMouseEvent* event)
{
    // A double click's action waits for this release: the window it may
    // open (a part's sheet) would otherwise take the release as a click on
    // whatever lies under the pointer.
    const std::optional<Point32> doubleClick = std::exchange(m_doubleClickAt, std::nullopt);
    FinishMouseRelease(event);
    if (doubleClick && event->button() == Qt::LeftButton && GetPage()) {
        Mouse().DoubleClick(*doubleClick);
        EndGestureFeedback();
    }
}

void CDravPageView::FinishMouseRelease(QMouseEvent* event)
{
    event->accept();
    if (!GetPage() || !m_mouse)
        return;
    m_clickTimer.stop();
    m_panTimer.stop();
    StopAutoScroll();
    if (!m_mouse->Tracking())
        return;
    const QPoint pixel = event->position().toPoint();
    const Point32 p = EventPoint(pixel);
    const MouseKeys keys = KeysOf(*event);
    if (m_nTool == kEditZoom && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        // The rectangle tracked (or the click) decides the new zoom; its
        // centre becomes the current point.
        m_ptAnchor = m_mouse->Anchor();
        m_ptCurrent = m_mouse->Current();
        m_ptPlace = ZoomToRect(keys.ctrl);
    }
    if (event->button() == Qt::RightButton) {
        const int tool = m_nTool;
        const bool click = m_mouse->RightRelease(p, keys);
        EndGestureFeedback();
        if (click && tool == kEditNormal && onItemContextMenu)
            onItemContextMenu(pixel);
        else if (click && tool == kEditProbe && onProbeMenu)
            onProbeMenu(pixel);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_mouse->Release(p, keys);
    EndGestureFeedback();
}

void CDravPageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (!GetPage() || event->button() != Qt::LeftButton)
        return;
    m_clickTimer.stop();
    const Point32 at = EventPoint(event->position().toPoint());
    if (Mouse().Tool() == kEditNormal) {
        m_doubleClickAt = at;
        return;
    }
    Mouse().DoubleClick(at);
}

void CDravPageView::OnClickTimer()
{
    if (!m_mouse)
        return;
    m_mouse->ClickTimerElapsed(EventPoint(m_lastMousePixel), ClickSlack());
    // The selection may have changed under the drag's picture of the page.
    EndTracking();
    if (m_mouse->Tracking())
        ShowGestureFeedback();
    UpdateToolCursor();
}

std::int32_t CDravPageView::ClickSlack() const
{
    // Two pixels: the hand's tremble during a click.
    return PixelToView({2, 0}).x - PixelToView({0, 0}).x;
}

void CDravPageView::PanTo(QPoint pixel)
{
    if (!viewport()->rect().contains(pixel)) {
        // Outside the window the page keeps moving toward the cursor.
        if (!m_panTimer.isActive())
            m_panTimer.start();
        return;
    }
    m_panTimer.stop();
    // The drawing point under the press stays under the cursor.
    Point32 offset{pixel.x(), pixel.y()};
    korvalen::ScreenDPtoLP(platform::MM_HIMETRIC, &offset, 1);
    const Point32 anchor = m_mouse->Anchor();
    ScrollWindowTo({anchor.x - offset.x, anchor.y - offset.y});
}

void CDravPageView::OnPanTimer()
{
    if (!m_mouse || !m_mouse->Panning()) {
        m_panTimer.stop();
        return;
    }
    // One step is 1000 view units; the window moves away from the side the
    // cursor left by, so the page follows the cursor as if dragged.
    Point32 step{1000, -1000};
    korvalen::ScreenLPtoDP(platform::MM_HIMETRIC, &step, 1);
    const QRect r = viewport()->rect();
    QPoint pos = ScrollPosition();
    if (m_lastMousePixel.x() < r.left())
        pos.rx() += step.x;
    else if (m_lastMousePixel.x() > r.right())
        pos.rx() -= step.x;
    if (m_lastMousePixel.y() > r.bottom())
        pos.ry() -= step.y;
    else if (m_lastMousePixel.y() < r.top())
        pos.ry() += step.y;
    Point32 topLeft{pos.x(), pos.y()};
    korvalen::ScreenDPtoLP(platform::MM_HIMETRIC, &topLeft, 1);
    ScrollWindowTo(topLeft);
}

void CDravPageView::DrawGestureOutline(platform::DeviceContext& dc)
{
    const GestureFeedback f = m_mouse->Feedback();
    if (f.kind != GestureFeedback::Kind::Path && f.kind != GestureFeedback::Kind::Move &&
        f.kind != GestureFeedback::Kind::Resize)
        return;
    dc.setMapMode(platform::MM_HIMETRIC);
    // The outlines are drawn in absolute view units.
    const Point32 o = ScrollOrigin();
    dc.setWindowOrg(o.x, o.y);
    const platform::Pen oldPen =
        dc.selectPen(platform::Pen::create(f.dashed ? platform::PS_DASH : platform::PS_SOLID, 0, 0));
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::hollow());
    const int oldRop =
        dc.setROP2(f.kind == GestureFeedback::Kind::Path && !f.dashed ? platform::R2_NOT : platform::R2_NOTXORPEN);
    if (f.kind == GestureFeedback::Kind::Path)
        dc.polyline(f.path.data(), f.path.size());
    else
        m_mouse->ApplyMove(&dc, m_mouse->Current(), false);
    dc.setROP2(oldRop);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
}

// The outline of a running drag, drawn over every paint of the window.
void CDravPageView::PaintGestureOutline()
{
    if (!m_mouse || !m_mouse->Tracking())
        return;
    QPainter painter(viewport());
    platform::PainterDC dc(painter, platform::screenDeviceCaps(), {});
    DrawGestureOutline(dc);
}

} // namespace schematic
