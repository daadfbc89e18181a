/*
 * Shows one page of a drawing in a window pane and keeps its scroll range, zoom and current points
 * in step. Positions pass through three systems: drawing units, view units (drawing units times
 * the zoom, y growing upward) and window pixels. A paint enters at OnDraw, runs through PaintPage
 * to PaintPageArea, which draws the border zones and then the items, and ends with the placement
 * marker on top. Zoom commands first settle m_ptCurrent, the point to zoom about, while m_ptPlace,
 * where the next item goes, is rescaled on a zoom change. The constructor binds the view's own
 * hooks, and OnInitialUpdate then sets the extent and the first scroll position.
 */
#include "schematic/view/ui/drav_page_view.h"

#include "schematic/view/op_values.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"
#include "schematic/model/drawing_item.h"
#include "schematic/model/page.h"
#include "schematic/view/border_zones.h"
#include "schematic/view/first_paint_notes.h"
#include "schematic/view/page_painter.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace schematic {

namespace {

// The label font of the zone frame: Arial, bold, 4 mm.
platform::LogFont ZoneFont(double zoom)
{
    platform::LogFont f;
    // The height scales with the zoom so that the labels grow with the page: -400 at zoom 1, -800
    // at zoom 2. Being negative, it gives the character height, not the height of the line cell.
    f.height = TruncToInt(-400 * zoom);
    f.weight = 700;
    f.setFace("Arial");
    return f;
}

// Takes the whole id range 33134 to 33140, both ends included, so the ids between the two named
// ones count as art tools too.
bool IsArtTool(int tool)
{
    return tool >= kToolLine && tool <= kToolRoundRect;
}

} // namespace

CDravPageView::CDravPageView(CDravDrawing& drawing, QWidget* parent)
    : CDrawingView(drawing.App().Preferences(), parent), m_drawing(drawing), m_page(drawing.m_topPage)
{
    // The y offset is subtracted because y grows upward, which puts the point right of and below
    // the page's corner. No zoom is applied here; OnInitialUpdate sets the point again, zoomed and
    // snapped.
    m_ptPlace = {kPageOrigin.x + 2540, kPageOrigin.y - 2540};
    // The blink and tip timers fire once per start, while m_ctrlTimer keeps QTimer's default and
    // repeats until stopped.
    m_blinkTimer.setSingleShot(true);
    m_tipTimer.setSingleShot(true);
    QObject::connect(&m_blinkTimer, &QTimer::timeout, this, [this] { OnBlinkTimer(); });
    QObject::connect(&m_tipTimer, &QTimer::timeout, this, [this] { OnTipTimer(); });
    QObject::connect(&m_ctrlTimer, &QTimer::timeout, this, [this] { OnCtrlTimer(); });
    JoinOwnHandlers();
}

// The keyboard, the mouse, the command table and the probe are parts of
// this one view: what one asks of another is bound here.
void CDravPageView::JoinOwnHandlers()
{
    // The range test comes first, so OnViewCommand runs just for ids of the command table; another
    // id answers false.
    onViewCommand = [this](int id) { return HandlesViewCommand(id) && OnViewCommand(id); };
    onMoveSelectionByKey = [this](int key, bool scroll) { MoveSelectionByKey(key, scroll); };
    keysRefused = [this] { return GestureRunning(); };
    onItemContextMenu = [this](QPoint client) { ShowItemContextMenu(client); };
    onProbeMenu = [this](QPoint client) { ShowProbeMenu(client); };
    // The outcome is read from m_probe after the click has run: a first node still pending means
    // that a two-point probe waits for its second point. Ctrl is sampled when the hook is called.
    onProbeClick = [this](Point32 viewPoint, bool place) {
        if (!OnProbeClick(viewPoint, place, QGuiApplication::keyboardModifiers() & Qt::ControlModifier))
            return ProbeOutcome::Nothing;
        return m_probe.pendingFirstNode.empty() ? ProbeOutcome::Probed : ProbeOutcome::FirstPointHeld;
    };
    // With no page there is nothing to check, and the wire is not refused.
    onRefuseReservedLayer = [this] { return GetPage() != nullptr && CheckReservedLayer(m_drawing, *GetPage()); };
    findOpTipText = [](CDravLayer& opLayer, Point32 p) { return OpLabelTipText(opLayer, p); };
    onProbeFirstPointEnded = [this] { EndDifferentialProbe(); };
    partDatabaseBuildRunning = [this] { return m_drawing.App().Shell().PartDatabaseBuildRunning(); };
    // Typing a label in place
    onBeginLabelTyping = [this](const TextLabelStart& start) { BeginLabelTyping(start); };
    onEndLabelTyping = [this] { EndLabelEdit(); };
    JoinDspStreaming();
}

Size32 CDravPageView::PageExtent(std::int32_t pageWidth, std::int32_t pageHeight) const
{
    // The sums are made in 64 bits and capped at INT32_MAX, since a page size near the 32-bit
    // limit plus two margins would overflow.
    const std::int64_t w = static_cast<std::int64_t>(pageWidth) + 2 * kPageMargin;
    const std::int64_t h = static_cast<std::int64_t>(pageHeight) + 2 * kPageMargin;
    // The height goes in negated because the page's far corner lies below the origin, and is
    // negated back below. Snapping is done in drawing units, before the zoom is applied, and
    // follows the tool in use.
    const Point32 snapped = SnapPointForTool(Point32{static_cast<std::int32_t>(std::min<std::int64_t>(w, INT32_MAX)),
                                                     static_cast<std::int32_t>(-std::min<std::int64_t>(h, INT32_MAX))},
                                             false);
    return {TruncToInt(snapped.x * Zoom()), TruncToInt(-static_cast<double>(snapped.y) * Zoom())};
}

void CDravPageView::OnInitialUpdate()
{
    SetExtent(PageExtent(m_drawing.m_pageWidth, m_drawing.m_pageHeight));
    m_ptPlace = SnapPointForTool(schematic::DrawingToView({kPageOrigin.x + 2540, kPageOrigin.y - 2540}, Zoom()), false);
    ScrollWindowTo(schematic::DrawingToView(kPageOrigin, Zoom()));
}

void CDravPageView::SetPageSize(std::int32_t width, std::int32_t height)
{
    // The size comes from the arguments, not from m_drawing. Scrolling to the present origin
    // afterwards applies that position again under the new extent.
    SetExtent(PageExtent(width, height));
    ScrollWindowTo(ScrollOrigin());
    viewport()->update();
}

void CDravPageView::SetPageNumber(std::int32_t number)
{
    m_page = number;
    viewport()->update();
}

// The art flag matters just for the Normal and art tools, where it picks artSnapToGrid over
// snapToGrid. Wire and Probe follow snapToGrid whatever the flag says, and with another tool, such
// as Text, the point comes back unchanged.
Point32 CDravPageView::SnapPointForTool(Point32 p, bool art) const
{
    const EditorPreferences& prefs = Prefs();
    bool snap = false;
    if (m_nTool == kToolNormal || IsArtTool(m_nTool))
        snap = art ? prefs.artSnapToGrid != 0 : prefs.snapToGrid;
    else if (m_nTool == kToolWire || m_nTool == kToolProbe)
        snap = prefs.snapToGrid;
    return snap ? SnapToGrid(p) : p;
}

CDravPage* CDravPageView::GetPage() const
{
    // The result can be null, so callers test it before use.
    return m_drawing.FindPage(m_page, true);
}

void CDravPageView::InvalidateItemInAllPanes(CDravDrwgItem& item)
{
    // The item's rectangle goes from drawing units to view units and then, corner by corner, to
    // pixels. It is normalized again as a QRect because pixels count downward while view units
    // count upward. Only this view's viewport is updated.
    const Rect32 r = DrawingToViewRect(NormalizedRect(item.GetRect(false)), Zoom());
    const QPoint a = ViewToPixel({r.left, r.top});
    const QPoint b = ViewToPixel({r.right, r.bottom});
    // Pens and text reach a little past the rectangle.
    viewport()->update(QRect(a, b).normalized().adjusted(-4, -4, 4, 4));
}

void CDravPageView::InvalidateAll()
{
    viewport()->update();
}

void CDravPageView::ShiftWindow(Point32 shift)
{
    if (shift.x == 0 && shift.y == 0)
        return;
    // The extent and the visible size go in with the shift, so the new origin is worked out
    // against the scroll range.
    ScrollWindowTo(ShiftedWindowOrigin(ScrollOrigin(), shift, Extent(), VisibleSize()));
}

void CDravPageView::ScrollItemIntoView(CDravDrwgItem& item)
{
    const Rect32 r = DrawingToViewRect(NormalizedRect(item.GetRect(false)), Zoom());
    // Differs from ScrollRectIntoView only in the shift rule: this one uses ScrollItemShift, that
    // one ScrollRectShift.
    ShiftWindow(ScrollItemShift(r, VisibleArea()));
}

void CDravPageView::ScrollRectIntoView(const Rect32& drawingRect)
{
    const Rect32 r = DrawingToViewRect(NormalizedRect(drawingRect), Zoom());
    ShiftWindow(ScrollRectShift(r, VisibleArea()));
}

Rect32 CDravPageView::IncludedItemsExtent() const
{
    const CDravPage* page = GetPage();
    // A missing page gives the zero rectangle, which callers recognise as empty by its equal
    // edges.
    return page ? NormalizedRect(page->GetItemsExtent(false)) : Rect32{};
}

bool CDravPageView::FitToPage()
{
    Rect32 e = IncludedItemsExtent();
    // An extent without width or without height counts as empty; zoom and scroll position then
    // stay as they were.
    if (e.left == e.right || e.top == e.bottom)
        return false;
    constexpr std::int32_t kRoom = 254;
    // Top grows by adding and bottom by subtracting, because y runs upward.
    e = {e.left - kRoom, e.top + kRoom, e.right + kRoom, e.bottom - kRoom};
    const double w = static_cast<double>(e.right) - e.left;
    const double h = static_cast<double>(e.top) - e.bottom;
    const Size32 client = VisibleSize();
    // The smaller ratio decides, so both directions fit. Take an extent with room of left 746,
    // width 10508 and height 5508 in a window of 21016 by 5508: zx is 2, zy is 1, and the zoom is
    // 1 if the limits allow it. The x origin becomes 746 - (21016 - 10508) / 2 = -4508, which
    // leaves 5254 units free on either side.
    const double zx = client.cx / w, zy = client.cy / h;
    const double zoom = std::clamp(std::min(zx, zy), kMinZoom, kMaxZoom);
    // The spare room along the axis that did not decide goes half before
    // the extent, half after.
    Point32 origin{TruncToInt(e.left * zoom), TruncToInt(e.top * zoom)};
    // The window's corner moves left by subtracting from x, but up by adding to y.
    if (zx > zy)
        origin.x -= TruncToInt((client.cx - w * zoom) / 2);
    else
        origin.y += TruncToInt((client.cy - h * zoom) / 2);
    SetZoomAndScroll(zoom, origin);
    // Computed with the new zoom, since m_ptCurrent is in view units and would otherwise name
    // another place on the page.
    const Point32 centre{TruncToInt((e.left + w / 2) * zoom), TruncToInt((e.top - h / 2) * zoom)};
    m_ptCurrent = SnapToGrid(centre);
    return true;
}

namespace {

bool IsZoomMenuCommand(int id)
{
    return id >= kZoomMenuIn && id <= kZoomMenuFourTimes;
}

// The menu's ids run In, Out, then the five sizes.
int ZoomStepOfMenuCommand(int id)
{
    constexpr int kStep[] = {kZoomIn, kZoomOut, kZoomQuarter, kZoomHalf, kZoomDefault, kZoomDouble, kZoomFourTimes};
    // The id must have passed IsZoomMenuCommand, or the index leaves the table. Id 33014, for
    // instance, gives index 2, kZoomQuarter.
    return kStep[id - kZoomMenuIn];
}

} // namespace

bool CDravPageView::IsZoomCommand(int id)
{
    return (id >= kZoomQuarter && id <= kZoomOut) || id == kFitToPage || IsZoomMenuCommand(id);
}

bool CDravPageView::OnZoomCommand(int id)
{
    // True means that the command was recognised, even when FitToPage found nothing to fit.
    if (id == kFitToPage) {
        FitToPage();
        return true;
    }
    if (IsZoomMenuCommand(id)) {
        // The menu and the tool bar zoom about the window's middle.
        const Rect32 v = VisibleArea();
        // The edges are added in 64 bits: 2000000000 and 2100000000 together exceed 32 bits,
        // though their middle, 2050000000, fits.
        m_ptCurrent = {static_cast<std::int32_t>((static_cast<std::int64_t>(v.left) + v.right) / 2),
                       static_cast<std::int32_t>((static_cast<std::int64_t>(v.top) + v.bottom) / 2)};
        id = ZoomStepOfMenuCommand(id);
    }
    return ZoomByCommand(id);
}

bool CDravPageView::OnZoomCommandAt(int id, QPoint pixel)
{
    if (IsZoomMenuCommand(id))
        id = ZoomStepOfMenuCommand(id);
    // Tested before m_ptCurrent is touched, so a refused command leaves the current point alone.
    if (!ZoomForCommand(id, Zoom(), Prefs().scaleFactor))
        return false;
    m_ptCurrent = PixelToView(pixel);
    return ZoomByCommand(id, false);
}

void CDravPageView::OnZoomChanged(double oldZoom, double newZoom)
{
    // m_ptPlace is stored in view units, so the same drawing point has new numbers after a zoom:
    // drawing x 2540 is 2540 at zoom 1 and 5080 at zoom 2.
    m_ptPlace = RescaledViewPoint(m_ptPlace, oldZoom, newZoom);
}

bool CDravPageView::ZoomCommandEnabled(int id) const
{
    if (id == kZoomMenuIn)
        return Zoom() < kMaxZoom;
    if (id == kZoomMenuOut)
        return Zoom() > kMinZoom;
    if (id == kFitToPage) {
        const Rect32 e = IncludedItemsExtent();
        // The same emptiness test as in FitToPage, so the command is enabled just when it would do
        // something. Keep the two alike.
        return e.left != e.right && e.top != e.bottom;
    }
    return IsZoomCommand(id);
}

void CDravPageView::DrawBorderZones(platform::DeviceContext& dc, double zoom, Point32 origin)
{
    const BorderRecord record = BorderRecord::FromWords(m_drawing.m_border);
    const BorderLayout l = LayoutBorder(record, {m_drawing.m_pageWidth, m_drawing.m_pageHeight, zoom, origin});
    // Leaves before anything is selected into the dc, so there is nothing to restore.
    if (!l.shown)
        return;
    const platform::Pen oldPen = dc.selectPen(platform::Pen::create(platform::PS_SOLID, l.penWidth, 0));
    // A hollow brush keeps the rectangles from filling over what is already painted.
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::hollow());
    const int oldRop = dc.setROP2(platform::R2_COPYPEN);
    dc.rectangle(l.border.left, l.border.top, l.border.right, l.border.bottom);
    if (l.zones) {
        const platform::LogFont oldFont = dc.selectFont(ZoneFont(zoom));
        const platform::ColorRef oldText = dc.setTextColor(0);
        const int oldMode = dc.setBkMode(platform::TRANSPARENT);
        // Must follow selectFont, as the metrics are those of the font selected at the time.
        const std::int32_t lineHeight = dc.getTextMetrics().height;
        dc.rectangle(l.frame.left, l.frame.top, l.frame.right, l.frame.bottom);
        for (const Rect32& t : l.ticks) {
            dc.moveTo(t.left, t.top);
            dc.lineTo(t.right, t.bottom);
        }
        for (const ZoneLabel& z : l.labels) {
            Rect32 cell = z.cell;
            // Cells that touch the border's top edge from above or its bottom edge from below hold
            // one line, centred both ways.
            if (z.cell.bottom == l.border.top || z.cell.top == l.border.bottom) {
                dc.drawText(z.text, cell, platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
                continue;
            }
            // Row labels: one or two lines centred about the zone's middle.
            const bool twoLines = z.text.find('\n') != std::string::npos;
            // DT_VCENTER works only with DT_SINGLELINE, so the cell itself is built around the
            // middle. With a line height of 400 and a middle of -5000, one line gets -4800 to
            // -5200 and two lines get -4600 to -5400.
            const std::int32_t half = twoLines ? lineHeight : lineHeight / 2;
            const std::int32_t mid = static_cast<std::int32_t>((static_cast<std::int64_t>(cell.top) + cell.bottom) / 2);
            cell.top = mid + half;
            cell.bottom = mid - half;
            dc.drawText(z.text, cell, platform::DT_CENTER);
        }
        dc.setBkMode(oldMode);
        dc.setTextColor(oldText);
        dc.selectFont(oldFont);
    }
    // The dc gets its earlier state back, because PaintPageArea goes on to paint the items with
    // it.
    dc.setROP2(oldRop);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
}

void CDravPageView::PaintPage(platform::DeviceContext& dc)
{
    // Without a page nothing is drawn and m_lastPainted keeps its previous count.
    if (CDravPage* page = GetPage())
        m_lastPainted = PaintPageArea(dc, *page, Zoom(), ScrollOrigin(), VisibleArea());
}

std::size_t CDravPageView::PaintPageArea(platform::DeviceContext& dc, const CDravPage& page, double zoom,
                                         Point32 origin, const Rect32& area)
{
    // MM_HIMETRIC makes a logical unit 0.01 mm with y upward, which the view units and font
    // heights here rely on.
    dc.setMapMode(platform::MM_HIMETRIC);
    if (!dc.isPrinting()) {
        DrawBackground(dc, m_drawing.m_pageWidth, m_drawing.m_pageHeight);
        DrawPageFrame(dc, m_drawing.m_pageWidth, m_drawing.m_pageHeight);
    }
    DrawBorderZones(dc, zoom, origin);
    // Works on a copy, so the height and weight set for this paint do not reach the drawing's own
    // label font.
    platform::LogFont font = m_drawing.m_labelFont;
    font.height = TruncToInt(zoom * -200);
    font.weight = 400;
    const platform::LogFont oldFont = dc.selectFont(font);
    const int oldMode = dc.setBkMode(platform::TRANSPARENT);
    const Rect32 window = ViewToDrawingRect(area, zoom);
    // The visible area is given in drawing units, while the origin goes in negated, as an offset:
    // an origin of (1000, -500) is passed as -1000 and 500.
    const std::size_t painted = PaintVisibleItems(dc, page, {window, zoom, -origin.x, -origin.y});
    dc.setBkMode(oldMode);
    dc.selectFont(oldFont);
    return painted;
}

void CDravPageView::OnDraw(QPainter& painter)
{
    platform::PainterDC dc(painter, platform::screenDeviceCaps(), {});
    PaintPage(dc);
    PaintPlaceMarker(dc);
    if (!m_firstPaintDone) {
        // Set before the notes are queued, so further paints do not queue them again. With this
        // view as the timer's context object, the call is dropped if the view is destroyed first.
        m_firstPaintDone = true;
        // A message box inside a paint would paint again beneath it.
        QTimer::singleShot(0, this, [this] { ShowFirstPaintNotes(); });
    }
}

// What the user should know once a drawing is on screen: a name or path
// longer than the other programs take (once per view), and that the drawing
// opened is an autosaved copy (once per drawing).
void CDravPageView::ShowFirstPaintNotes()
{
    const std::string warning = DrawingNameWarning(m_drawing.GetDrawingName(), m_drawing.GetPathName());
    if (!warning.empty())
        platform::messages().show(warning, "Warning", platform::mb::IconWarning);
    if (m_drawing.m_autosaveCautionShown)
        return;
    // Marked before the box opens, and also when there is no caution to show, so the drawing's
    // other views stop at the test above.
    m_drawing.m_autosaveCautionShown = 1;
    if (const std::optional<AutosaveCaution> caution = AutosaveCautionFor(m_drawing.m_overridePath))
        platform::messages().show(caution->text, "Caution!", platform::mb::Ok);
}

} // namespace schematic
