/*
 * Shows a graph document in a Qt widget and turns Qt input into calls on that document. Screen
 * output goes through the backing image: Refresh marks it stale, EnsureBacking redraws it through
 * DrawGraph, and paintEvent copies it out. Rubber bands, drag outlines and the hover tip are
 * painted straight into that image, so whoever draws one calls EnsureBacking first. Mouse and
 * wheel points go to the model, the document or both, and what they return decides the pointer
 * shape, status text and redraw. The modifiers recorded at a press stay in the program until the
 * release clears them.
 */
#include "viewer/dialogs/ui/graph_view.h"
#include "viewer/dialogs/ui/graph_clipboard_qt.h"

#include "platform/qt_text.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgGenerator>
#include <QWheelEvent>

namespace viewerdlg {

namespace {

// The cast cuts the fraction off, so 10.6 becomes 10, whereas QPointF::toPoint would round it to
// 11.
platform::Point32 point_of(const QPointF& p)
{
    return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}

// Packs the modifiers and held buttons into one mask. For a release event Qt's buttons() no longer
// holds the button just let go, so a left release arrives without kMouseLeftButton. Alt has no bit
// here.
unsigned key_flags(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= graphdoc::kMouseShiftKey;
    if (modifiers & Qt::ControlModifier)
        flags |= graphdoc::kMouseControlKey;
    if (buttons & Qt::LeftButton)
        flags |= graphdoc::kMouseLeftButton;
    if (buttons & Qt::RightButton)
        flags |= graphdoc::kMouseRightButton;
    if (buttons & Qt::MiddleButton)
        flags |= graphdoc::kMouseMiddleButton;
    return flags;
}

platform::ColorRef colour_ref(const QColor& c)
{
    return platform::rgb(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                         static_cast<std::uint8_t>(c.blue()));
}

// Rect32 has exclusive right and bottom edges, but QRect built from two points includes both
// corners, hence the -1. For example {10, 20, 30, 25} gives a QRect 20 wide and 5 high.
QRect qrect(const platform::Rect32& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// A device context over the view's backing image for drag outlines; the
// view shows the image again when the drawing ends.
class FeedbackDC : public platform::PainterDC {
public:
    // Holds references to the image and the view, so both must outlive the context, and the image
    // must not be replaced while it is open.
    FeedbackDC(QImage& image, const platform::DeviceCaps& caps, QWidget& view)
        : platform::PainterDC(image, caps, Options{}), view_(view)
    {
    }
    // update() only queues a paint event, so the view repaints after the base class has finished
    // with the image, not in the middle of the drawing.
    ~FeedbackDC() override { view_.update(); }
    FeedbackDC(const FeedbackDC&) = delete;
    FeedbackDC& operator=(const FeedbackDC&) = delete;

private:
    QWidget& view_;
};

// The texts of the right-button menu's label items.
struct LabelItem {
    int id;
    const char* text;
};
constexpr LabelItem kLabelItems[] = {
    {35030, "&Average"},
    {35031, "Ma&ximum"},
    {35032, "Mi&nimum"},
    {35033, "&Peak to Peak"},
    {35034, "&RMS"},
    {35035, "&Std. Deviation"},
    {35038, "Cursor &0 Comment"},
    {35039, "Cursor &1 Comment"},
    {35040, "Cursor 0-1 Delta &X"},
    {35041, "Cursor 0-1 Delta &Y"},
};

// The zoom keys: + (or =) and Page Up zoom in, - and Page Down out, with
// or without Ctrl; none for any other key.
std::optional<double> zoom_key_factor(int qt_key)
{
    // The key alone decides; modifiers are left to keyPressEvent, which uses Ctrl to choose
    // between a script and the zoom.
    switch (qt_key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_PageUp: return kKeyZoomIn;
    case Qt::Key_Minus:
    case Qt::Key_PageDown: return kKeyZoomOut;
    default: return std::nullopt;
    }
}

} // namespace

// Letters and digits give their ASCII codes whatever the shift state, so Key_A is 65. Keys such as
// + and - fall through to 0, which sends PassKeyToDocument to the typed character instead.
int VirtualKeyOf(int qt_key)
{
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z)
        return 'A' + (qt_key - Qt::Key_A);
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)
        return '0' + (qt_key - Qt::Key_0);
    switch (qt_key) {
    case Qt::Key_Backspace: return graphdoc::kKeyBackspace;
    case Qt::Key_Shift: return graphdoc::kKeyShift;
    case Qt::Key_Control: return graphdoc::kKeyControl;
    case Qt::Key_Escape: return graphdoc::kKeyEscape;
    case Qt::Key_PageUp: return graphdoc::kKeyPageUp;
    case Qt::Key_PageDown: return graphdoc::kKeyPageDown;
    case Qt::Key_Home: return graphdoc::kKeyHome;
    case Qt::Key_Left: return graphdoc::kKeyLeft;
    case Qt::Key_Up: return graphdoc::kKeyUp;
    case Qt::Key_Right: return graphdoc::kKeyRight;
    case Qt::Key_Down: return graphdoc::kKeyDown;
    case Qt::Key_Delete: return graphdoc::kKeyDelete;
    case Qt::Key_Space: return ' ';
    default: break;
    }
    // Function keys run on from 0x70: F1 gives 0x70 and F5 gives 0x74.
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24)
        return 0x70 + (qt_key - Qt::Key_F1);
    return 0;
}

CGraphView::CGraphView(graphdoc::CTrovaDoc& document, graphdoc::ViewerProgram& program, QWidget* parent)
    : QWidget(parent), document_(document), program_(program)
{
    // Key events reach only a widget with focus; StrongFocus lets the view take it by click as
    // well as by Tab.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking Qt sends moves only while a button is down, and the hover tip and pointer
    // shapes need the others too.
    setMouseTracking(true);
    // paintEvent covers the whole view with the backing image, so Qt need not clear the background
    // first, which could flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    // One tip per rest of the pointer: after firing, the timer stays idle until mouseMoveEvent
    // starts it again.
    hover_timer_.setSingleShot(true);
    hover_timer_.setInterval(GraphViewModel::kHoverDelayMs);
    connect(&hover_timer_, &QTimer::timeout, this, [this] { HoverTimerFired(); });
}

CGraphView::~CGraphView() = default;

// The size is held to at least 1 by 1, so that a view not yet laid out still yields a usable
// device size.
platform::DeviceCaps CGraphView::ScreenCaps() const
{
    return platform::DeviceCaps::fromDpi(std::max(1, width()), std::max(1, height()), logicalDpiX(), logicalDpiY());
}

// ---------------------------------------------------------------------------
// Drawing

void CGraphView::DrawGraph(platform::DeviceContext& dc, const platform::Rect32& target, bool printing,
                           bool draw_cursors)
{
    // The background goes in before the page, since filling it later would cover the plots. The
    // document is asked for its colour only when not printing, and without one the caller's own
    // fill stays visible.
    std::uint32_t colour = 0;
    if (!printing && document_.GetBackgroundColor(colour)) {
        const platform::Brush old = dc.selectBrush(platform::Brush::solid(colour));
        dc.rectangle(target.left, target.top, target.right, target.bottom);
        dc.selectBrush(old);
    }
    document_.DrawPage(dc, target, printing, draw_cursors);
}

// Does nothing while the image is current, so callers may ask for it freely. A redraw replaces
// backing_, so no painter or device context may be open on it at that moment.
void CGraphView::EnsureBacking()
{
    if (!dirty_ && backing_.size() == size())
        return;
    // QPainter cannot draw on a null image, so an empty view still gets one pixel.
    backing_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    backing_.fill(palette().color(QPalette::Base));
    {
        // The inner block ends the painter before the image is used elsewhere.
        platform::PainterDC dc(backing_, ScreenCaps(), {});
        DrawGraph(dc, ClientRect(), false, true);
    }
    dirty_ = false;
    // The new image holds no tip. Had the saved pixels been kept, the next EraseTip would paste a
    // piece of the old graph over the new one; the -1 rectangle tells the model that no tip is
    // showing.
    under_tip_ = QImage();
    model_.TipShown({-1, -1, -1, -1});
}

// Draws the document afresh instead of copying backing_, so a hover tip or rubber band on the
// screen does not get into the picture. The screen's resolution is kept while the size is the
// caller's.
QImage CGraphView::RenderToImage(QSize size, bool draw_cursors)
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Base));
    platform::PainterDC dc(
        image, platform::DeviceCaps::fromDpi(image.width(), image.height(), logicalDpiX(), logicalDpiY()), {});
    DrawGraph(dc, {0, 0, image.width(), image.height()}, false, draw_cursors);
    return image;
}

// QSvgGenerator derives the millimetre size from the pixel size and the resolution: 960 pixels at
// 96 dpi become 254 mm. It completes the document when its painter ends, so the drawing sits in an
// inner block that closes before the bytes are returned.
QByteArray CGraphView::RenderToSvg(QSize size, bool draw_cursors)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setResolution(logicalDpiX());
    {
        // A picture draws as a printed page does: no screen background.
        platform::PainterDC dc(svg,
                               platform::DeviceCaps::fromDpi(size.width(), size.height(), logicalDpiX(), logicalDpiY()),
                               {true, true});
        DrawGraph(dc, {0, 0, size.width(), size.height()}, true, draw_cursors);
    }
    return bytes;
}

// Goes through RenderToImage, so unlike the SVG this picture carries the document's background
// colour.
QByteArray CGraphView::RenderToPng(QSize size, bool draw_cursors)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    RenderToImage(size, draw_cursors).save(&buffer, "PNG");
    return bytes;
}

PrintLayout CGraphView::DirectPrintLayout() const
{
    return {FitToPageKeepAspect, 1, width(), height()};
}

// A painter that is not active has no device, and then nothing is drawn. The layout is worked out
// from two sets of units: the page and printer resolution in device pixels, the client size and
// screen resolution in those of the view.
void CGraphView::PrintPage(QPainter& painter, const QRect& page, const PrintLayout& layout)
{
    QPaintDevice* device = painter.device();
    if (!device)
        return;
    PageMapping mapping;
    // Adding the width gives the exclusive edge Rect32 expects. For a page at left 100 and 800
    // wide this is 900, while QRect::right() would say 899.
    mapping.page = {page.left(), page.top(), page.left() + page.width(), page.top() + page.height()};
    mapping.client_width = width();
    mapping.client_height = height();
    mapping.printer_ppi = {device->logicalDpiX(), device->logicalDpiY()};
    mapping.screen_ppi = {logicalDpiX(), logicalDpiY()};
    const platform::Rect32 rect = PrintDrawRect(layout, mapping, mapping.page);
    platform::PainterDC dc(painter,
                           platform::DeviceCaps::fromDpi(device->width(), device->height(), device->logicalDpiX(),
                                                         device->logicalDpiY(), platform::DT_RASPRINTER),
                           {true, false});
    DrawGraph(dc, rect, true, layout.DrawCursors != 0);
}

// Only marks the image and queues a paint, so several calls in a row cost one drawing. update()
// alone would show the old image again.
void CGraphView::Refresh()
{
    dirty_ = true;
    update();
}

// Losing activation changes nothing here; the program keeps this document until another is made
// active. The active document is set first, so that the bridge and the shell already find it when
// they are told.
void CGraphView::Activate(bool active)
{
    if (!active)
        return;
    program_.SetActiveDocument(&document_);
    if (document_.Bridge())
        document_.Bridge()->Activate(true);
    program_.Shell().CurrentPlotChanged(document_);
    Refresh();
}

void CGraphView::paintEvent(QPaintEvent*)
{
    // Must come before the painter opens, as it may replace the image about to be shown.
    EnsureBacking();
    QPainter painter(this);
    painter.drawImage(0, 0, backing_);
}

void CGraphView::resizeEvent(QResizeEvent*)
{
    // No update() is needed, because Qt follows a resize of a visible widget with a paint event.
    dirty_ = true;
}

// ---------------------------------------------------------------------------
// What the labels and the mouse handlers ask of the view

platform::Rect32 CGraphView::ClientRect() const
{
    return {0, 0, width(), height()};
}

void CGraphView::InvalidateRect(const platform::Rect32&, bool)
{
    // Labels are part of the backing image, so repainting just the rectangle would bring back
    // their old pixels. The whole graph is redrawn and both arguments go unused.
    Refresh();
}

std::unique_ptr<platform::DeviceContext> CGraphView::FeedbackDc()
{
    // Brings the image up to date first; an outline drawn on a stale one would vanish at the next
    // paint. Let the returned context go before anything can redraw the backing image.
    EnsureBacking();
    return std::make_unique<FeedbackDC>(backing_, ScreenCaps(), *this);
}

void CGraphView::SetPointerShape(graphdoc::PointerShape shape)
{
    using graphdoc::PointerShape;
    switch (shape) {
    case PointerShape::Arrow: setCursor(Qt::ArrowCursor); break;
    case PointerShape::SizeAll: setCursor(Qt::SizeAllCursor); break;
    case PointerShape::SizeNorthSouth: setCursor(Qt::SizeVerCursor); break;
    case PointerShape::SizeWestEast: setCursor(Qt::SizeHorCursor); break;
    case PointerShape::Pan: setCursor(Qt::OpenHandCursor); break;
    case PointerShape::PanVertical: setCursor(Qt::SplitVCursor); break;
    case PointerShape::PanHorizontal: setCursor(Qt::SplitHCursor); break;
    case PointerShape::Zoom: setCursor(Qt::CrossCursor); break;
    case PointerShape::Wait: setCursor(Qt::WaitCursor); break;
    }
}

// The context is passed as a function, so a handler that draws no outline never opens a painter.
// The result refers to this view and must not outlive it.
graphdoc::MouseInput CGraphView::MakeMouseInput()
{
    return {ClientRect(), ZoomCursorOn(), this, [this] { return FeedbackDc(); }};
}

// Qt sends the moves of a pressed button to the widget it was pressed on:
// a capture or release asks nothing more of the view.
void CGraphView::CarryOut(const graphdoc::MouseResponse& response)
{
    // A response without a shape leaves the present cursor as it is.
    if (response.pointer_shape)
        SetPointerShape(*response.pointer_shape);
}

// ---------------------------------------------------------------------------
// Mouse and keys

void CGraphView::RecordModifiers(const QMouseEvent& event)
{
    // Recorded at the press, so that ReleaseZoom acts on the keys held when the drag began: Ctrl
    // let go before the button still counts.
    const Qt::KeyboardModifiers m = event.modifiers();
    program_.input_modifiers = {(m & Qt::ShiftModifier) != 0, (m & Qt::ControlModifier) != 0,
                                (m & Qt::AltModifier) != 0};
}

void CGraphView::ShowStatus(const std::string& text)
{
    program_.Shell().SetStatusText(text);
    emit StatusText(platform::toQString(text));
}

// The modifiers are recorded before the document's handlers run, so these can already read them
// from the program. Left and right presses are passed on; other buttons do nothing.
void CGraphView::mousePressEvent(QMouseEvent* event)
{
    const platform::Point32 p = point_of(event->position());
    const unsigned flags = key_flags(event->modifiers(), event->buttons());
    RecordModifiers(*event);
    if (event->button() == Qt::LeftButton) {
        // A tip still waiting from the last hover must not pop up over the press.
        hover_timer_.stop();
        CarryOut(document_.OnLButtonDown(flags, p, MakeMouseInput()));
        model_.LeftButtonDown(p);
    } else if (event->button() == Qt::RightButton) {
        document_.OnRButtonDown(flags, p);
    }
}

void CGraphView::mouseMoveEvent(QMouseEvent* event)
{
    const platform::Point32 p = point_of(event->position());
    // With the zoom cursor on, moves serve the rubber band alone: the document gets none and no
    // hover starts. An empty result means the band on screen stays as it is.
    if (model_.ZoomCursor()) {
        if (std::optional<BandMove> move = model_.MouseMoveZoom(p)) {
            // The band is removed by drawing the same rectangle again, so the old one goes before
            // the new one is drawn. There may be none to erase, as at the start of a band.
            if (move->erase)
                DrawBand(*move->erase);
            DrawBand(move->draw);
        }
        return;
    }
    const HoverMove hover = model_.MouseMoveHover(p);
    // The tip goes before the document sees the move, because its handler may draw an outline into
    // the same image and putting the saved pixels back afterwards would cut a hole in it.
    if (hover.erase_tip) {
        EraseTip();
        ShowStatus(program_.resting_status_text);
    }
    if (hover.restart_timer)
        hover_timer_.start();
    CarryOut(document_.OnMouseMove(key_flags(event->modifiers(), event->buttons()), p, MakeMouseInput()));
}

void CGraphView::mouseReleaseEvent(QMouseEvent* event)
{
    const platform::Point32 p = point_of(event->position());
    const unsigned flags = key_flags(event->modifiers(), event->buttons());
    if (event->button() == Qt::LeftButton) {
        // The zoom comes first and the modifiers are cleared last, since ReleaseZoom still reads
        // Ctrl from them. The document gets the release in either case, matching the press it was
        // given.
        if (model_.ZoomCursor())
            ReleaseZoom(event->position().toPoint());
        CarryOut(document_.OnLButtonUp(flags, p, MakeMouseInput()));
        program_.input_modifiers = {};
    } else if (event->button() == Qt::RightButton) {
        // exec() runs its own event loop until the menu closes, so a chosen command has run before
        // the modifiers are cleared and the menu is deleted.
        std::unique_ptr<QMenu> menu = BuildContextMenu(event->position().toPoint());
        menu->exec(mapToGlobal(event->position().toPoint()));
        program_.input_modifiers = {};
    }
}

// Qt sends a double click in place of the second press, and this override does not pass it to
// mousePressEvent. The document therefore sees down, up, double click, up.
void CGraphView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        document_.OnLButtonDblClk(key_flags(event->modifiers(), event->buttons()), point_of(event->position()));
}

void CGraphView::keyPressEvent(QKeyEvent* event)
{
    // Escape ends here even when there was no zoom cursor to leave, so it does not reach the
    // document's key handler.
    if (event->key() == Qt::Key_Escape) {
        if (model_.Escape())
            ZoomCursorEnded();
        return;
    }
    const std::optional<double> zoom = zoom_key_factor(event->key());
    // A script bound to a zoom key takes it first; with Ctrl the key zooms.
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    if (zoom && ctrl) {
        ZoomAtPointer(*zoom);
        return;
    }
    // The document or a script is asked first and the zoom is the fallback. Page Up goes to
    // OnKeyDown by its key code, + to a script hot key by its character; if neither takes the key,
    // it zooms.
    if (!PassKeyToDocument(*event) && zoom)
        ZoomAtPointer(*zoom);
}

// The document's key handler, or the script hot key of a character;
// whether either took the key.
bool CGraphView::PassKeyToDocument(const QKeyEvent& event)
{
    const unsigned flags = key_flags(event.modifiers(), {});
    // A key with a code goes to the document alone, and its answer is final: a refused letter is
    // not tried as a script hot key. The count is 1 for the first press and 2 for each
    // auto-repeat.
    if (const int key = VirtualKeyOf(event.key()); key != 0)
        return document_.OnKeyDown(key, event.isAutoRepeat() ? 2 : 1, flags);
    const QString text = event.text();
    // Only the first character counts, and only when its code is below 0x100. Keys that produce no
    // text, or text beyond that range, are left untaken.
    if (!text.isEmpty() && text.at(0).unicode() < 0x100)
        return program_.Shell().ScriptHotKey(text.at(0).unicode(), 1, flags);
    return false;
}

// Plain or with Ctrl, the wheel zooms the plot under the pointer about it.
void CGraphView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely sideways scroll has no vertical part; ignoring it lets a parent widget have it.
    if (delta == 0) {
        event->ignore();
        return;
    }
    ZoomAt(point_of(event->position()), WheelZoomFactor(delta));
    event->accept();
}

void CGraphView::ZoomAtPointer(double factor)
{
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    // The -1 point lies outside every plot, which makes the zoom use the middle of the current
    // plot when the pointer is off the view.
    ZoomAt(rect().contains(pointer) ? platform::Point32{pointer.x(), pointer.y()} : platform::Point32{-1, -1}, factor);
}

void CGraphView::ZoomAt(const platform::Point32& point, double factor)
{
    // A refused zoom changed nothing, so the redraw is skipped.
    if (!document_.ZoomAtPoint(point, factor))
        return;
    document_.RefreshViewsAndScaling();
    Refresh();
}

// Draws the band and also erases it. Not-xor with the black pen inverts each pixel it touches:
// white 0xFFFFFF turns to 0, and a second pass turns it back. Both passes need the same rectangle
// and pen, and the backing image must not be redrawn between them.
void CGraphView::DrawBand(const platform::Rect32& band)
{
    std::unique_ptr<platform::DeviceContext> dc = FeedbackDc();
    const int rop = dc->setROP2(platform::R2_NOTXORPEN);
    const platform::Pen pen = dc->selectPen(platform::Pen::create(platform::PS_DASH, 0, 0));
    // A filled brush would invert the inside of the band as well as its edge.
    const platform::Brush brush = dc->selectBrush(platform::Brush::hollow());
    dc->rectangle(band.left, band.top, band.right, band.bottom);
    dc->selectBrush(brush);
    dc->selectPen(pen);
    dc->setROP2(rop);
}

void CGraphView::ReleaseZoom(const QPoint& point)
{
    // A plot's bottom is its largest y, so its height is counted upwards. With left 50, width 300,
    // bottom 400 and height 200, the plot covers x 50 to 350 and y 200 to 400, edges included.
    // Without a current plot the release counts as outside.
    const graph::CGraphPlot* plot = document_.CurrentPlot();
    const bool in_plot = plot && plot->left <= point.x() && point.x() <= plot->left + plot->width &&
                         plot->bottom - plot->height <= point.y() && point.y() <= plot->bottom;
    const ZoomRelease release = model_.LeftButtonUpZoom({point.x(), point.y()}, in_plot);
    const bool ctrl = program_.input_modifiers.ctrl;
    // A click redraws only if ZoomClick says so. Every other release does, even one that zooms
    // nothing, because the redraw is what wipes the last band from the backing image.
    bool refresh = true;
    if (release.kind == ZoomRelease::Click)
        refresh = document_.ZoomClick(ctrl);
    else if (release.kind == ZoomRelease::Band)
        document_.ZoomToBand(release.band, ctrl);
    if (refresh) {
        document_.RefreshViewsAndScaling();
        Refresh();
    }
}

void CGraphView::ToggleZoomCursor()
{
    // The model flips first and returns the new state; false means the cursor has just gone off,
    // and the clean-up is shared with Escape.
    if (!model_.ToggleZoomCursor()) {
        ZoomCursorEnded();
        return;
    }
    // A tip due from before the switch must not appear while the zoom cursor is on.
    hover_timer_.stop();
    setCursor(Qt::CrossCursor);
    ShowStatus(GraphViewModel::kZoomHint);
    emit ZoomCursorChanged(true);
}

// The idle message returns and is the one a drag puts back.
void CGraphView::ZoomCursorEnded()
{
    setCursor(Qt::ArrowCursor);
    // Cleared so that a later mouse move that removes a tip does not bring back an older message.
    program_.resting_status_text.clear();
    ShowStatus({});
    emit ZoomCursorChanged(false);
}

// The tool bar's Zoom and Normal tools choose a tool: a second click on the
// tool in use keeps it (a toggle would turn the zoom box into a pan, and
// Normal into the zoom cursor).
bool CGraphView::RunViewCommand(int id)
{
    if (!IsViewCommand(id))
        return false;
    // Toggles only when the wanted state differs from the present one: Zoom with the cursor on
    // compares true with true and does nothing. The result is true either way, as it says the id
    // was recognised, not that something changed.
    if (model_.ZoomCursor() != (id == kMenuZoomCursor))
        ToggleZoomCursor();
    return true;
}

std::optional<MenuItemState> CGraphView::ViewCommandState(int id) const
{
    if (!IsViewCommand(id))
        return std::nullopt;
    // The namespace is spelled out because this member hides the free function of the same name.
    return viewerdlg::ViewCommandState(document_, id, model_.ZoomCursor());
}

// ---------------------------------------------------------------------------
// Hover tip

void CGraphView::EraseTip()
{
    // A null image means no tip is showing, so repeated calls are harmless. The saved pixels carry
    // their own position in the image's offset, set when the tip was drawn.
    if (!under_tip_.isNull()) {
        QPainter painter(&backing_);
        painter.drawImage(under_tip_.offset(), under_tip_);
        under_tip_ = QImage();
        update();
    }
}

void CGraphView::hideEvent(QHideEvent* event)
{
    hover_timer_.stop();
    QWidget::hideEvent(event);
}

void CGraphView::HoverTimerFired()
{
    if (!isVisible())
        return;
    // The model is told whether the program shows a wait cursor and whether the pointer is over
    // the view. Either the pointer's position or Qt's own under-mouse flag is enough for the
    // latter.
    const bool waiting = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    const bool inside = rect().contains(mapFromGlobal(QCursor::pos())) || testAttribute(Qt::WA_UnderMouse);
    if (!model_.HoverTimerFired(waiting, inside))
        return;
    const platform::Point32 at = model_.HoverPoint();
    graph::CGraphTrace* trace = document_.HitTestTraces(at, false);
    if (!trace)
        return;
    // Must precede the painter and the saving of pixels below: a redraw replaces the image and
    // forgets the saved tip area.
    EnsureBacking();
    const std::string name = trace->GetVectorName(1);
    platform::PainterDC dc(backing_, ScreenCaps(), {});
    platform::LogFont font;
    font.height = -11;
    font.weight = 400;
    font.setFace("Arial");
    // Selected before the text is measured, so that the tip is sized for the font it is drawn in.
    const platform::LogFont old_font = dc.selectFont(font);
    const platform::Rect32 tip = HoverTipRect(at, dc.getTextExtent(name));
    // Taken before anything of the tip is drawn; later it would save the tip itself and EraseTip
    // could not remove it.
    under_tip_ = backing_.copy(qrect(tip));
    under_tip_.setOffset(QPoint(tip.left, tip.top));
    const QColor back = palette().color(QPalette::ToolTipBase);
    dc.setBkColor(colour_ref(back));
    dc.setTextColor(colour_ref(palette().color(QPalette::ToolTipText)));
    const platform::Brush old_brush = dc.selectBrush(platform::Brush::solid(colour_ref(back)));
    dc.rectangle(tip.left, tip.top, tip.right, tip.bottom);
    platform::Rect32 text_rect = tip;
    dc.setBkMode(platform::TRANSPARENT);
    dc.drawText(name, text_rect, platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
    dc.selectBrush(old_brush);
    dc.selectFont(old_font);
    model_.TipShown(tip);
    update();
    // The resting text is left alone, so the next move that removes the tip can put it back.
    ShowStatus(HoverStatusText(trace->GetWaveNumber(), name, trace->plot_name, trace->data_source));
}

// ---------------------------------------------------------------------------
// Traces dragged over the view

// The same MIME type the clipboard and the drag write, so that x units with
// blanks or slashes still match.
QString CGraphView::MimeTypeOf(const std::string& format)
{
    return TransferMimeType(format);
}

// Used for both the moves and the drop, so a drop does what the last feedback promised as long as
// the data, place and Ctrl key are the same. Away from any plot, the facts about the plot stay
// false.
DragDecision CGraphView::DragOverDecision(const QMimeData& data, const QPoint& point, bool ctrl, bool from_here) const
{
    DragSituation s;
    const graph::CGraphPlot* plot = document_.FindPlotAtPoint({point.x(), point.y()});
    s.plot_under = plot != nullptr;
    s.over_own_current_plot = plot && from_here && plot == document_.CurrentPlot();
    // Testing plot first matters: otherwise no plot under the pointer would equal a missing Smith
    // plot.
    s.plot_is_smith = plot && plot == document_.SmithPlot();
    s.offers_smith_traces = data.hasFormat(MimeTypeOf(kSmithTracesFormat));
    const graph::CGraphTrace* current = plot ? plot->GetCurrentTrace() : nullptr;
    // A plot with a current trace takes only traces offered under the format name for that trace's
    // units. With no current trace to match, any offered format containing the general traces name
    // will do.
    s.offers_plot_traces = current ? data.hasFormat(MimeTypeOf(TracesFormatName(current->GetUnitsText(0, false))))
                                   : !data.formats().filter(MimeTypeOf("Trova5_Traces")).isEmpty();
    s.document_has_smith = document_.HasSmithPlot();
    s.ctrl = ctrl;
    return DecideDragOver(s);
}

void CGraphView::dragEnterEvent(QDragEnterEvent* event)
{
    // No effect until the first move over the view says what a drop does.
    event->accept();
}

void CGraphView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint at = event->position().toPoint();
    const DragDecision d =
        DragOverDecision(*event->mimeData(), at, event->modifiers() & Qt::ControlModifier, event->source() == this);
    // Sent before the refusal is handled, so the message also changes when the drop is not
    // allowed.
    emit DragMessage(QString::fromStdString(d.message));
    if (d.effect == DragDecision::None) {
        event->ignore();
        return;
    }
    // accept() keeps the action set here, whereas acceptProposedAction() would put the proposed
    // one back.
    event->setDropAction(d.effect == DragDecision::Copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

void CGraphView::dropEvent(QDropEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Decided again instead of remembered from the last move, since Ctrl may have changed in
    // between.
    const DragDecision d =
        DragOverDecision(*event->mimeData(), at, event->modifiers() & Qt::ControlModifier, event->source() == this);
    if (d.effect == DragDecision::None) {
        event->ignore();
        return;
    }
    const Qt::DropAction action = d.effect == DragDecision::Copy ? Qt::CopyAction : Qt::MoveAction;
    event->setDropAction(action);
    event->accept();
    // The data belongs to the drag, so a receiver must read it while the signal is being delivered
    // and not keep the pointer.
    emit TracesDropped(event->mimeData(), action, at);
}

// ---------------------------------------------------------------------------
// Right-button menu

std::unique_ptr<QMenu> CGraphView::BuildContextMenu(const QPoint& release_point)
{
    // The trace under the last hover point is preferred; only if there is none is the release
    // point tried against the current plot's trace tags. The result may still be null when the
    // item states are worked out.
    graph::CGraphTrace* hover = document_.HitTestTraces(model_.HoverPoint(), false);
    if (!hover && document_.CurrentPlot())
        hover = document_.CurrentPlot()->HitTestTraceTag({release_point.x(), release_point.y()});
    const std::map<int, MenuItemState> states = GraphMenuStates(document_, hover, model_.ZoomCursor());
    auto menu = std::make_unique<QMenu>(this);
    const auto add = [this, &states](QMenu& into, int id, const char* text) {
        QAction* action = into.addAction(QString::fromLatin1(text));
        const auto found = states.find(id);
        // An id without a state keeps QAction's defaults: enabled and not checkable.
        if (found != states.end()) {
            action->setEnabled(found->second.enabled);
            // Must come before setChecked, which has no effect on an action that is not checkable.
            // The zoom item is checkable even when off.
            action->setCheckable(found->second.checked || id == kMenuZoomCursor);
            action->setChecked(found->second.checked);
        }
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { RunMenuCommand(id); });
    };
    add(*menu, kMenuZoomCursor, "&Zoom Cursor");
    menu->addSeparator();
    // The submenu belongs to the menu, so it is deleted along with it.
    QMenu* labels = menu->addMenu(QStringLiteral("&Label"));
    for (const LabelItem& item : kLabelItems)
        add(*labels, item.id, item.text);
    add(*menu, kMenuTraceComment, "Trace &Comment");
    add(*menu, kMenuTextLabel, "&Text Label");
    menu->addSeparator();
    add(*menu, kMenuAutoLabelCursor0, "Auto Label, Cursor &0");
    add(*menu, kMenuAutoLabelCursor1, "Auto Label, Cursor &1");
    add(*menu, kMenuLinkMasterTrace, "Lin&k Master Trace");
    menu->addSeparator();
    add(*menu, kMenuHideSelectedTraces, "&Hide Selected Trace(s)");
    add(*menu, kMenuShowAllTraces, "&Show All Traces");
    add(*menu, kMenuTraceProperties, "&Trace Properties");
    add(*menu, kMenuFileProperties, "&File Properties");
    // The label and link commands act where the menu was asked for.
    document_.auto_label_point = {release_point.x(), release_point.y()};
    return menu;
}

void CGraphView::RunMenuCommand(int id)
{
    // The menu's "Zoom Cursor" is a check item: it turns the cursor off too.
    if (id == kMenuZoomCursor) {
        // Works from the model's state and not from the item's check mark, which Qt has already
        // flipped by the time triggered arrives.
        ToggleZoomCursor();
        return;
    }
    if (RunViewCommand(id))
        return;
    if (id == kMenuTraceProperties || id == kMenuTextLabel || id == kMenuAutoLabelCursor0 ||
        id == kMenuAutoLabelCursor1 || id == kMenuLinkMasterTrace || id == kMenuHideSelectedTraces ||
        id == kMenuShowAllTraces || id == kMenuFileProperties) {
        // These commands are carried out by the shell, and no redraw is asked for here.
        program_.Shell().RunDocumentCommand(document_, id);
    } else if (id >= 35030 && id <= 35042) {
        // Other views and the scaling are refreshed only if a label was made, while this view is
        // redrawn in either case.
        if (document_.MakeMeasurementLabel(id, nullptr))
            document_.RefreshViewsAndScaling();
        Refresh();
    }
}

} // namespace viewerdlg
