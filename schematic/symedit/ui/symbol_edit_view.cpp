/*
 * Shows the symbol document in a scrolling, zooming window and turns mouse, keyboard and clipboard
 * input into edits of it. Mouse events become view points and go to m_tools, which holds the
 * gesture; the view then draws the feedback, and AfterGesture resets the cursor, repaints and
 * tells the frame. Three units meet here: window pixels, view units (drawing units times zoom) and
 * drawing units, so each point must be converted before it is passed on. Painting reads the
 * document afresh, with the editor's settings first copied into the preferences of the base view.
 */
#include "schematic/symedit/ui/symbol_edit_view.h"

#include "platform/message_service.h"
#include "platform/recording_dc.h"
#include "schematic/symedit/bitmap_paste.h"
#include "schematic/symedit/clipboard_mime.h"
#include "schematic/symedit/svg_reader.h"
#include "schematic/symedit/ui/picture_clipboard.h"
#include "schematic/view/view_geometry.h"
#include "symbols/symbol_clipboard.h"
#include "symbols/ui/shape_text_edit.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace symedit {

namespace {

constexpr std::int32_t kFitMargin = 250;
// Before any click the paste point lies this far into the window (drawing units).
constexpr Point32 kFirstPasteOffset{5080, -2540};

KeyModifiers KeysOf(const QInputEvent& event)
{
    return {(event.modifiers() & Qt::ShiftModifier) != 0, (event.modifiers() & Qt::ControlModifier) != 0};
}

// The menu's zoom commands as the view's own.
int ViewZoomCommand(int command)
{
    // Ids outside the menu's range come back unchanged, so the view's own zoom commands can be
    // passed as well.
    switch (command) {
    case 33019: return schematic::kZoomIn;
    case 33020: return schematic::kZoomOut;
    default: break;
    }
    // The five menu ids map by their distance from 33021, so 33023 becomes kZoomQuarter + 2. The
    // view's constants must stay consecutive and in the menu's order.
    if (command >= 33021 && command <= 33025)
        return schematic::kZoomQuarter + (command - 33021);
    return command;
}

// The in-place text editor while a text is edited.
QPlainTextEdit* InPlaceEditor(const QWidget& viewport)
{
    // OpenTextEditor creates the editor as a child of the viewport, which is why it can be found
    // here. Null means no text is being edited, and the clipboard commands then work on shapes.
    return viewport.findChild<QPlainTextEdit*>();
}

// The formats a paste outside text editing takes.
// The schematic editor's own items on the clipboard block a paste.
bool ClipboardHoldsPasteFormat(const QMimeData& data)
{
    MimeClipboardFormats formats(data);
    // Tested before the accepted formats, so a clipboard that holds drawing items as well as a
    // symbol or a picture is still refused.
    if (formats.Has(kDrawingItemsFormat))
        return false;
    for (const char* format :
         {symbols::kSymbolFormat, symbols::kSymbolCenterFormat, symbols::kSymbolStartFormat, symbols::kSymbolEndFormat,
          kEnhancedMetafileFormat, kEnhancedMetafileFormatAlias, kSvgFormat})
        if (formats.Has(format))
            return true;
    for (const char* format : ClipboardImageFormats())
        if (formats.Has(format))
            return true;
    return false;
}

} // namespace

// m_doc, m_settings and m_prefs are references: the document, settings and preferences belong to
// the caller and must outlive the view.
CSymbolEditView::CSymbolEditView(CSymbolDoc& doc, SymbolEditorSettings& settings, schematic::EditorPreferences& prefs,
                                 QWidget* parent)
    : CDrawingView(prefs, parent), m_doc(doc), m_settings(settings), m_prefs(prefs), m_tools(doc, settings, *this)
{
    SyncPreferences();
    m_pressTimer.setSingleShot(true);
    // A press on empty space held this many milliseconds turns into panning. The timer is
    // single-shot, so it fires at most once per press; moving away or releasing stops it earlier.
    m_pressTimer.setInterval(250);
    connect(&m_pressTimer, &QTimer::timeout, this, [this] { OnPressHeld(); });
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a mouse button is down.
    viewport()->setMouseTracking(false);
}

CSymbolEditView::~CSymbolEditView() = default;

// The settings are the source and the preferences the copy. OnDraw repeats this at each paint, so
// a value written directly to one of these preferences lasts only until the next repaint.
void CSymbolEditView::SyncPreferences()
{
    m_prefs.snapToGrid = m_settings.snapToGrid;
    m_prefs.gridDivSize = m_settings.gridSpacing;
    m_prefs.showGrid = m_settings.showGrid ? 1 : 0;
    m_prefs.displayAll = m_settings.allDots ? 1 : 0;
    m_prefs.gridUnits = m_settings.unitId;
}

// The page corner is where the view stays when FitToPage finds nothing to fit. The corner's y is
// negative because drawing y grows upwards.
void CSymbolEditView::OnInitialUpdate()
{
    SetPageExtent(m_doc.PageWidth(), m_doc.PageHeight());
    ScrollWindowTo(schematic::DrawingToView({kPageCorner, -kPageCorner}, Zoom()));
    FitToPage();
}

void CSymbolEditView::SetPageExtent(std::int32_t width, std::int32_t height)
{
    const Size32 extent = PageExtentSize(width, height);
    // The scroll extent is kept in view units: a page extent 20000 wide at zoom 0.5 gives 10000.
    // It therefore depends on the zoom at the time of the call.
    SetExtent({schematic::TruncToInt(extent.cx * Zoom()), schematic::TruncToInt(extent.cy * Zoom())});
    // Scrolling to the present origin applies the position again under the new extent.
    ScrollWindowTo(ScrollOrigin());
    viewport()->update();
}

// Zoom and scroll position change together, from one computed fit. When FitRectangle gives no
// result the view stays as it was.
void CSymbolEditView::FitToPage()
{
    const std::optional<FittedView> fit = FitRectangle(m_doc.Symbol().GetBoundingRect(), VisibleSize(), kFitMargin);
    if (!fit)
        return;
    ApplyZoom(fit->zoom, fit->origin);
    m_doc.Symbol().UpdateSelectionRect(true);
    m_doc.TakeMarkModifiedAfterFit();
    viewport()->update();
}

void CSymbolEditView::FitToPageIfOutside()
{
    const Rect32 visible = schematic::ViewToDrawingRect(VisibleArea(), Zoom());
    const Rect32 bounds = m_doc.Symbol().GetBoundingRect();
    // Top is the larger y here. With a visible top of 0 and bottom of -10000, bounds from -500
    // down to -2000 are inside; bounds that just touch an edge also count as inside.
    const bool inside = bounds.left >= visible.left && bounds.right <= visible.right && bounds.top <= visible.top &&
                        bounds.bottom >= visible.bottom;
    if (!inside)
        FitToPage();
}

void CSymbolEditView::OnZoomCommand(int command)
{
    ZoomByCommand(ViewZoomCommand(command), true);
    viewport()->update();
}

// Moves the whole symbol by the first pin's distance from the grid, so the shapes keep their
// places relative to each other. Without a pin, or with the pin already on the grid, nothing
// moves. The modified flag is not set here.
void CSymbolEditView::AlignFirstPinToGrid()
{
    const symbols::CShapePin* pin = m_doc.Symbol().GetFirstPin();
    if (!pin)
        return;
    const Point32 d = FirstPinGridOffset(pin->m_origin, m_settings.gridSpacing);
    if (d == Point32{})
        return;
    m_doc.Symbol().OffsetAll(d.x, d.y);
    viewport()->update();
}

// With scroll set, the arrow moves the window and leaves the document alone; otherwise it moves
// the selected shapes by one step.
void CSymbolEditView::NudgeSelection(ArrowKey key, bool scroll)
{
    if (scroll) {
        // The difference of two converted pixels gives the view units per pixel, whatever the
        // scroll position. If a pixel is 26 units, a scroll step is 26 * 16 = 416. The y
        // difference is taken the other way round because view y falls as pixels go down.
        const Point32 pixel = PixelToView({1, 1});
        const Point32 zero = PixelToView({0, 0});
        const std::int32_t line = 16;
        const Point32 o = ScrollOrigin();
        const std::int32_t dx = (pixel.x - zero.x) * line;
        const std::int32_t dy = (zero.y - pixel.y) * line;
        switch (key) {
        case ArrowKey::Left: ScrollWindowTo({o.x - dx, o.y}); break;
        case ArrowKey::Right: ScrollWindowTo({o.x + dx, o.y}); break;
        case ArrowKey::Up: ScrollWindowTo({o.x, o.y + dy}); break;
        case ArrowKey::Down: ScrollWindowTo({o.x, o.y - dy}); break;
        }
        return;
    }
    const Point32 pixel = PixelToView({1, 1});
    const Point32 zero = PixelToView({0, 0});
    const Size32 pixelHimetric{pixel.x - zero.x, zero.y - pixel.y};
    const Point32 step = NudgeStep(key, m_settings.snapToGrid, m_settings.gridSpacing, Zoom(), pixelHimetric);
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    // The page in drawing units, handed to TrackSelection as the limits of the move.
    const Rect32 page = schematic::ViewToDrawingRect(Extent(), Zoom());
    // TrackSelection wants a device context, but this one is not tied to the window; the repaint
    // at the end shows the result. The two flags after the page limits are the reverse of those in
    // DrawDragOutline, which runs at each paint and must not move the shapes.
    platform::RecordingDC dc(platform::screenDeviceCaps());
    symbol.TrackSelection(dc, Zoom(), 0, 0, step.x, step.y, page.left, page.top, page.right, page.bottom, false, true,
                          this, m_settings.snapToGrid);
    // An arrow key with nothing selected must not mark the document as changed.
    if (symbol.AnySelected()) {
        m_doc.SetModifiedFlag(true);
        if (onDocumentChanged)
            onDocumentChanged();
    }
    viewport()->update();
}

// Moves the selection on through m_shapes in their stored order, or extends it when add is set. It
// needs a selected shape to start from and does nothing without one.
void CSymbolEditView::SelectNextShape(bool add)
{
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    if (!symbol.AnyShapeSelected())
        return;
    std::vector<bool> selected;
    for (const auto& shape : symbol.m_shapes)
        selected.push_back(shape->m_selected);
    // The namespace is spelled out because the plain name would find this member function. The
    // result is written back by index, so it must not hold more flags than there are shapes.
    selected = add ? AddNextShape(selected) : symedit::SelectNextShape(selected);
    for (std::size_t i = 0; i < selected.size(); ++i)
        symbol.m_shapes[i]->m_selected = selected[i];
    viewport()->update();
}

Point32 CSymbolEditView::GetScrollPosition() const
{
    return {ScrollPosition().x(), ScrollPosition().y()};
}

// The caller owns the context. It gets only the screen's capabilities and no widget, since Qt
// widgets are painted from paint events; visible changes need an update of the viewport.
std::unique_ptr<platform::DeviceContext> CSymbolEditView::GetClientDC()
{
    return std::make_unique<platform::RecordingDC>(platform::screenDeviceCaps());
}

void CSymbolEditView::InvalidateDeviceRect(const Rect32& r, bool)
{
    // The corners may come in either order, hence normalized. The two extra pixels on each side
    // widen a span of 10 to 20 to 8 to 22.
    viewport()->update(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)).normalized().adjusted(-2, -2, 2, 2));
}

// The caller owns the editor, although the viewport is its Qt parent; deleting it also takes it
// out of the viewport's children, and InPlaceEditor then returns null.
std::unique_ptr<symbols::ShapeTextEditing> CSymbolEditView::OpenTextEditor(symbols::CShapeText& text, Point32 click)
{
    auto editor = std::make_unique<symbols::CShapeTextEdit>(*this, viewport(), text, click.x, click.y);
    editor->show();
    editor->setFocus();
    return editor;
}

void CSymbolEditView::OnEditEscape()
{
    m_tools.SetTool(SymbolTool::Select);
    // Takes the keyboard back from the text editor so that keys reach keyPressEvent again.
    setFocus();
    if (onDocumentChanged)
        onDocumentChanged();
}

// Works in view units, with the grid pitch worked out for the current zoom. It does not look at
// the snap setting; OnPaste checks that before using it.
Point32 CSymbolEditView::SnapToGrid(Point32 p) const
{
    return SnapSymbolPoint(p, SymbolGridPitch(m_settings.gridSpacing, Zoom()));
}

void CSymbolEditView::RepaintAll()
{
    viewport()->update();
}

void CSymbolEditView::ZoomToBand(Point32 anchor, Point32 current, bool ctrl)
{
    // ZoomToRect is given no points, so the band has to be in the tracking members before the
    // call.
    m_ptAnchor = anchor;
    m_ptCurrent = current;
    ZoomToRect(ctrl);
    viewport()->update();
}

void CSymbolEditView::ScrollViewBy(Point32 distance)
{
    const Point32 o = ScrollOrigin();
    ScrollWindowTo({o.x + distance.x, o.y + distance.y});
    NotifyScrolled(3);
    viewport()->update();
}

void CSymbolEditView::OnPressHeld()
{
    // Panning makes sense only when at least one scroll bar has room to move.
    const bool canScroll = horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0;
    if (!canScroll)
        return;
    const Point32 cursor = EventPoint(viewport()->mapFromGlobal(QCursor::pos()));
    // Two pixels' width in view units, passed to StartPanMode along with the cursor as the
    // tolerance for a hand that is not quite still.
    const std::int32_t still = PixelToView({2, 0}).x - PixelToView({0, 0}).x;
    if (!m_tools.StartPanMode(cursor, still))
        return;
    // The press may already have started a selection rectangle; its tracking has to end now that
    // the gesture is a pan.
    if (m_bTracking)
        EndTracking();
    viewport()->setCursor(Qt::ClosedHandCursor);
}

void CSymbolEditView::DrawDragOutline(platform::DeviceContext& dc)
{
    if (!m_tools.DraggingItem())
        return;
    // A paint event carries no modifier keys, so Ctrl is read from the application at the time of
    // drawing.
    const bool ctrl = (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
    const Point32 move = schematic::ViewToDrawing(m_tools.DragMove(ctrl), Zoom());
    if (move == Point32{})
        return;
    const Point32 o = ScrollOrigin();
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    // A nonzero handle means one shape is being reshaped by that handle; zero means the whole
    // selection is being dragged, kept to the page.
    if (m_tools.Handle() != 0) {
        symbol.TrackShape(dc, Zoom(), -o.x, -o.y, move.x, move.y, m_tools.CurrentShape(), m_tools.Handle(), true, false,
                          this);
        return;
    }
    const Rect32 page = schematic::ViewToDrawingRect(Extent(), Zoom());
    symbol.TrackSelection(dc, Zoom(), -o.x, -o.y, move.x, move.y, page.left, page.top, page.right, page.bottom, true,
                          false, this, m_settings.snapToGrid);
}

void CSymbolEditView::PaintSymbol(platform::DeviceContext& dc, double zoom, Point32 origin)
{
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    PaintSymbolItems(dc, symbol, m_settings.textFont, zoom, origin, false, true);
    // Selection handles belong to the screen, so a printout ends here.
    if (dc.isPrinting())
        return;
    // The scroll origin is subtracted to get window positions: a shape at view x 700 with the
    // origin at 500 is drawn at 200.
    for (const auto& shape : symbol.m_shapes)
        if (shape->m_selected)
            shape->DrawHandles(dc, zoom, -origin.x, -origin.y);
}

void CSymbolEditView::OnDraw(QPainter& painter)
{
    // Must come before the background, so that a change of the grid settings shows in this very
    // paint. Later steps draw over earlier ones, which leaves the drag outline on top.
    SyncPreferences();
    platform::PainterDC dc(painter, platform::screenDeviceCaps(), {});
    dc.setMapMode(platform::MM_HIMETRIC);
    DrawBackground(dc, m_doc.PageWidth(), m_doc.PageHeight());
    DrawPageFrame(dc, m_doc.PageWidth(), m_doc.PageHeight());
    PaintSymbol(dc, Zoom(), ScrollOrigin());
    DrawDragOutline(dc);
}

Point32 CSymbolEditView::EventPoint(QPoint pixel) const
{
    // Clamping keeps gestures on the page even when the mouse is dragged outside it.
    return schematic::ClampToPage(PixelToView(pixel), Extent());
}

void CSymbolEditView::ShowFeedback()
{
    const std::optional<schematic::FeedbackKind> kind = m_tools.Feedback();
    if (!kind || !m_tools.Tracking())
        return;
    // Track works from the base view's members, so the tool's anchor and ellipse kind are copied
    // before the call.
    m_ptAnchor = m_tools.Anchor();
    m_nArcMode = m_tools.EllipseKind();
    Track(*kind, m_tools.Current());
}

void CSymbolEditView::UpdateToolCursor()
{
    switch (m_tools.Tool()) {
    case SymbolTool::Select: viewport()->setCursor(Qt::ArrowCursor); break;
    case SymbolTool::Zoom: viewport()->setCursor(Qt::SizeAllCursor); break;
    case SymbolTool::Text: viewport()->setCursor(Qt::IBeamCursor); break;
    default: viewport()->setCursor(Qt::CrossCursor);
    }
}

// Common end of mouse gestures and key commands. The cursor is set again because panning or a
// change of tool may have left another one, and listeners are told even if nothing in the document
// changed.
void CSymbolEditView::AfterGesture()
{
    UpdateToolCursor();
    if (m_bTracking)
        EndTracking();
    viewport()->update();
    if (onDocumentChanged)
        onDocumentChanged();
}

void CSymbolEditView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    setFocus();
    const Point32 press = EventPoint(event->position().toPoint());
    // Stored in drawing units, so the paste point stays at the same spot of the drawing when the
    // view is zoomed or scrolled.
    m_lastClick = schematic::ViewToDrawing(press, Zoom());
    m_tools.Press(press, KeysOf(*event));
    // Taken from the tool after Press, not from the raw click, so that the feedback starts where
    // the tool does.
    m_ptAnchor = m_ptCurrent = m_tools.Anchor();
    // No current shape after a Select press means empty space was hit, where holding still may
    // become a pan.
    if (m_tools.Tool() == SymbolTool::Select && !m_tools.CurrentShape())
        m_pressTimer.start();
    ShowFeedback();
}

void CSymbolEditView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_tools.Tracking())
        return;
    m_tools.Move(EventPoint(event->position().toPoint()), KeysOf(*event));
    if (!m_tools.InPanMode() && m_tools.Current() != m_tools.Anchor())
        m_pressTimer.stop(); // moved before the hold: a rectangle, not panning
    ShowFeedback();
    // The drag outline is drawn in OnDraw, so each move of an item needs a repaint.
    if (m_tools.DraggingItem())
        viewport()->update();
    if (!m_tools.Tracking())
        AfterGesture(); // a question ended the gesture
}

void CSymbolEditView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // The context menu opens on release, and not while a left-button gesture is still running.
    if (event->button() == Qt::RightButton && !m_tools.Tracking()) {
        m_ptCurrent = EventPoint(event->position().toPoint());
        if (onContextMenu)
            onContextMenu(event->position().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Stopped before Release, so that a click shorter than the hold time cannot start panning once
    // the button is up.
    m_pressTimer.stop();
    m_tools.Release(EventPoint(event->position().toPoint()), KeysOf(*event));
    AfterGesture();
}

// Qt sends this in place of the second press, and a release still follows, so mouseReleaseEvent
// runs after it.
void CSymbolEditView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    m_tools.DoubleClick(EventPoint(event->position().toPoint()));
    AfterGesture();
}

void CSymbolEditView::keyPressEvent(QKeyEvent* event)
{
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (event->matches(QKeySequence::Copy)) {
        OnCopy();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        OnCut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        OnPaste();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        m_tools.SetTool(SymbolTool::Select);
        AfterGesture();
        return;
    case Qt::Key_Left: NudgeSelection(ArrowKey::Left, shift); return;
    case Qt::Key_Right: NudgeSelection(ArrowKey::Right, shift); return;
    case Qt::Key_Up: NudgeSelection(ArrowKey::Up, shift); return;
    case Qt::Key_Down: NudgeSelection(ArrowKey::Down, shift); return;
    case Qt::Key_Tab: SelectNextShape(false); return;
    case Qt::Key_Backtab: SelectNextShape(true); return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // The start and end point tools are left before the selection is deleted.
        if (m_tools.Tool() == SymbolTool::StartPoint || m_tools.Tool() == SymbolTool::EndPoint)
            m_tools.SetTool(SymbolTool::Select);
        if (runCommand)
            runCommand(SymbolEditCommand::Clear);
        else if (m_doc.Symbol().DeleteSelection())
            m_doc.SetModifiedFlag(true);
        AfterGesture();
        return;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Rotating and flipping exist only as the window's commands; without them the key goes on
        // to the base view.
        if (!runCommand)
            break;
        runCommand(event->key() == Qt::Key_Plus ? SymbolEditCommand::Rotate : SymbolEditCommand::FlipHorizontal);
        AfterGesture();
        return;
    default: break;
    }
    CDrawingView::keyPressEvent(event);
}

// While a text is edited the copy is the editor's own. Otherwise pictures go first, because
// setMimeData replaces the clipboard's contents; it also takes ownership of the data, hence the
// release.
void CSymbolEditView::OnCopy(const SymbolPictureOptions& options)
{
    if (QPlainTextEdit* editor = InPlaceEditor(*viewport())) {
        editor->copy();
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    // The pictures replace what the clipboard held; without them the
    // symbol's formats are added to it.
    if (options.svg || options.png)
        clipboard->setMimeData(SymbolPictureData(symbol, m_settings.textFont, Zoom(), options).release());
    symbols::CQtSymbolClipboard symbolFormats;
    symbol.CopyToClipboard(symbolFormats);
    // From here on CanPaste says yes for shapes without inspecting the clipboard's formats.
    m_pasteAvailable = true;
}

void CSymbolEditView::OnCut(const SymbolPictureOptions& options)
{
    // The copy must come first, since clearing removes the very shapes it reads.
    OnCopy(options);
    if (InPlaceEditor(*viewport()))
        return;
    // The window's Clear warns before a pin leaves a symbol that replaces a
    // part's; without a window the selection goes directly.
    if (runCommand)
        runCommand(SymbolEditCommand::Clear);
    else if (m_doc.Symbol().DeleteSelection())
        m_doc.SetModifiedFlag(true);
    AfterGesture();
}

bool CSymbolEditView::CanCopy() const
{
    if (const QPlainTextEdit* editor = InPlaceEditor(*viewport()))
        return editor->textCursor().hasSelection();
    return m_doc.Symbol().AnySelected();
}

bool CSymbolEditView::CanPaste() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    // Inside a text only plain text can be pasted; symbol and picture formats do not count there.
    if (InPlaceEditor(*viewport()))
        return data && data->hasText();
    return m_pasteAvailable || (data && ClipboardHoldsPasteFormat(*data));
}

Point32 CSymbolEditView::PastePoint() const
{
    if (m_lastClick)
        return *m_lastClick;
    // Guards the conversion against a zoom of zero.
    const double zoom = Zoom() == 0 ? 1.0 : Zoom();
    const Point32 corner = schematic::ViewToDrawing(ScrollOrigin(), zoom);
    // With the window's corner at (1000, -2000) the point is (6080, -4540): to the right and, as y
    // grows upwards, below the corner.
    return {corner.x + kFirstPasteOffset.x, corner.y + kFirstPasteOffset.y};
}

void CSymbolEditView::OnPaste()
{
    if (QPlainTextEdit* editor = InPlaceEditor(*viewport())) {
        editor->paste();
        return;
    }
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data) {
        platform::messages().show("Failed to open the Clipboard.", "Paste", platform::mb::Ok | platform::mb::IconError);
        return;
    }
    PasteSettings settings;
    settings.pastePoint = PastePoint();
    // With snapping off, settings.snap stays empty. With it on, a point goes from drawing to view
    // units, is snapped there and converted back, because SnapToGrid works in view units.
    if (m_settings.snapToGrid) {
        const double zoom = Zoom();
        settings.snap = [this, zoom](Point32 p) {
            return schematic::ViewToDrawing(SnapToGrid(schematic::DrawingToView(p, zoom)), zoom);
        };
    }
    settings.screen = platform::screenDeviceCaps();
    // Converted pictures go to the click; before any click to their default place.
    settings.metafileClick = m_lastClick ? settings.pastePoint : Point32{};
    // The results are independent of each other: one paste may show several messages and still
    // have changed the symbol, so the modified flag is tested separately from the errors.
    const PasteOutcome outcome = PasteIntoSymbol(MimeClipboardFormats(*data), m_doc.Symbol(), settings);
    if (!outcome.error.empty())
        platform::messages().show(outcome.error, outcome.errorCaption, platform::mb::Ok | platform::mb::IconError);
    if (!outcome.skipped.empty())
        platform::messages().show(outcome.skipped, "Paste", platform::mb::Ok | platform::mb::IconInformation);
    if (!outcome.bitmapError.empty())
        platform::messages().show(outcome.bitmapError, kPasteBitmapCaption, platform::mb::Ok | platform::mb::IconError);
    if (outcome.Modified())
        m_doc.SetModifiedFlag(true);
    AfterGesture();
}

} // namespace symedit
