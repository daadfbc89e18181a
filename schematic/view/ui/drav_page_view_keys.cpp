// The page view's keyboard: Qt's key events become the editor's key codes,
// the key table (key_commands.h) decides, and this file carries it out.
#include "schematic/view/ui/drav_page_view.h"

#include "platform/automation.h"
#include "platform/message_service.h"
#include "schematic/model/page.h"

#include <QAbstractSlider>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollBar>

namespace schematic {

namespace {

// The ids handed to onViewCommand. For erase, rotate and flip, this view does the work itself when
// that callback is unset or returns false; the parts browser has no such fallback here.
constexpr int kEraseCommand = 57632;
constexpr int kRotateCommand = 32774;
constexpr int kFlipCommand = 32970;
constexpr int kPartsBrowserCommand = 32800;

// The key code and character of a Qt key event.
struct TranslatedKey {
    // 0 stands for a key that Translate does not list.
    int code = 0;
    // Filled only for the main keyboard's '-' and '=' keys; 0 for the rest, letters included.
    char character = 0;
};

TranslatedKey Translate(const QKeyEvent& event)
{
    const int k = event.key();
    const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
    // Qt's letter codes run in sequence, so Key_C gives 'A' + 2 = 'C' whether or not Shift is
    // held; the case is left to KeyInput::shift.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return {k - Qt::Key_A + 'A', 0};
    // A 7 on the keypad gives vk::Numpad0 + 7 and a 7 on the main keyboard gives '7', so the key
    // table can tell the two apart.
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return {keypad ? vk::Numpad0 + (k - Qt::Key_0) : k - Qt::Key_0 + '0', 0};
    switch (k) {
    case Qt::Key_Backspace: return {vk::Back, 0};
    case Qt::Key_Escape: return {vk::Escape, 0};
    case Qt::Key_PageUp: return {vk::Prior, 0};
    case Qt::Key_PageDown: return {vk::Next, 0};
    case Qt::Key_Left: return {vk::Left, 0};
    case Qt::Key_Up: return {vk::Up, 0};
    case Qt::Key_Right: return {vk::Right, 0};
    case Qt::Key_Down: return {vk::Down, 0};
    case Qt::Key_Delete: return {vk::Delete, 0};
    case Qt::Key_Shift: return {vk::Shift, 0};
    case Qt::Key_Control: return {vk::Control, 0};
    case Qt::Key_Alt: return {vk::Menu, 0};
    // The main keyboard's '-' and '=' keys; '+' is Shift and '='.
    case Qt::Key_Minus: return keypad ? TranslatedKey{vk::Subtract, 0} : TranslatedKey{189, '-'};
    // Qt names the shifted character, so Shift and '=' can arrive as Key_Plus. It gets the same
    // code as the plain '=' key, and keyPressEvent marks it as shifted.
    case Qt::Key_Plus: return keypad ? TranslatedKey{vk::Add, 0} : TranslatedKey{187, '='};
    case Qt::Key_Equal: return {187, '='};
    default: return {0, 0};
    }
}

} // namespace

// Returns 0 when the key is not for zooming here. Once the modifier test is passed, pixel receives
// the pointer's place in the viewport even if the result is 0.
int CDravPageView::ZoomKeyCommand(const QKeyEvent& event, QPoint& pixel) const
{
    // Shift, Ctrl, Alt or Meta with F7 or F8 is left to other handlers; the keypad flag alone does
    // not matter.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return 0;
    const int command = event.key() == Qt::Key_F7 ? kZoomMenuIn : event.key() == Qt::Key_F8 ? kZoomMenuOut : 0;
    pixel = viewport()->mapFromGlobal(QCursor::pos());
    // The zoom is made at the pointer, so the keys count only while it is over the viewport.
    return command != 0 && viewport()->rect().contains(pixel) ? command : 0;
}

bool CDravPageView::event(QEvent* event)
{
    // Taken before the main window's shortcuts see the key.
    if (event->type() == QEvent::ShortcutOverride) {
        QPoint pixel;
        if (ZoomKeyCommand(static_cast<QKeyEvent&>(*event), pixel) != 0) {
            // Accepting the override makes Qt send the key on as an ordinary key press instead of
            // firing a shortcut, and keyPressEvent then runs the zoom.
            event->accept();
            return true;
        }
    }
    return CDrawingView::event(event);
}

void CDravPageView::keyPressEvent(QKeyEvent* event)
{
    QPoint pixel;
    // Zoom keys are handled before DecideKey, so a digit prefix already typed survives them.
    if (const int zoom = ZoomKeyCommand(*event, pixel); zoom != 0) {
        event->accept();
        OnZoomCommandAt(zoom, pixel);
        return;
    }
    const TranslatedKey key = Translate(*event);
    KeyInput in;
    in.key = key.code;
    in.character = key.character;
    in.shift = (event->modifiers() & Qt::ShiftModifier) != 0 || event->key() == Qt::Key_Plus;
    // The press of Ctrl itself counts as Ctrl held, whatever the event's modifiers report.
    in.ctrl = (event->modifiers() & Qt::ControlModifier) != 0 || event->key() == Qt::Key_Control;
    in.prefix = m_nDigitPrefix;
    in.tool = m_nTool;
    // A callback that is not set counts as a "no", here and for buildRunning.
    in.refused = keysRefused && keysRefused();
    in.buildRunning = partDatabaseBuildRunning && partDatabaseBuildRunning();
    const KeyAction action = DecideKey(in);
    // Stored before the kind is looked at, so a key that does nothing else can still change the
    // prefix. That is why RunKeyAction has no work to do for SetPrefix.
    m_nDigitPrefix = action.prefix;
    if (action.kind == KeyActionKind::Nothing) {
        // An ignored key event goes on to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    // Caught here because Qt does not support exceptions leaving an event handler.
    try {
        RunKeyAction(action);
    } catch (const platform::DispatchError& e) {
        // The browser object failed: nothing was placed.
        platform::messages().show(e.what(), "Dravmont", platform::mb::IconError);
    }
}

void CDravPageView::RunKeyAction(const KeyAction& a)
{
    switch (a.kind) {
    case KeyActionKind::Nothing:
    case KeyActionKind::SetPrefix: break;
    case KeyActionKind::Beep: platform::messages().beep(platform::mb::IconWarning); break;
    case KeyActionKind::Erase:
        if (!(onViewCommand && onViewCommand(kEraseCommand)))
            if (CDravPage* page = GetPage())
                page->EraseSelected(this);
        break;
    case KeyActionKind::Escape:
        SetEditToolFromKey(kKeyToolNormal);
        // Set after the tool change, because ChooseEditTool picks a cursor of its own through
        // UpdateToolCursor.
        viewport()->setCursor(Qt::ArrowCursor);
        break;
    case KeyActionKind::PageUp:
    // Up and Down only give the direction here; the true asks for a page step instead of a line.
    case KeyActionKind::PageDown: ScrollByKey(a.kind == KeyActionKind::PageUp ? vk::Up : vk::Down, true); break;
    // The callback, when set, takes every such key. Without it, a nonzero variant scrolls one line
    // and a zero variant does nothing.
    case KeyActionKind::MoveSelection:
        if (onMoveSelectionByKey)
            onMoveSelectionByKey(a.key, a.variant != 0);
        else if (a.variant != 0)
            ScrollByKey(a.key, false);
        break;
    case KeyActionKind::PlacePart: PlacePart(a.letter, a.variant); break;
    case KeyActionKind::PlaceGround: PlaceGround(a.variant); break;
    case KeyActionKind::PlaceContinuation: PlaceContinuation(a.variant); break;
    case KeyActionKind::PlaceTestPoint: PlaceTestPoint(a.variant); break;
    case KeyActionKind::WireTool: SetEditToolFromKey(kKeyToolWire); break;
    case KeyActionKind::BusTool: SetEditToolFromKey(kKeyToolBus); break;
    case KeyActionKind::PartsBrowser:
        if (onViewCommand)
            onViewCommand(kPartsBrowserCommand);
        break;
    case KeyActionKind::Rotate: RotateOrFlipFromKey(false); break;
    case KeyActionKind::Flip: RotateOrFlipFromKey(true); break;
    }
}

// Beeps only when the page reports that nothing could be turned; without a page the key is silent.
void CDravPageView::RotateOrFlipFromKey(bool flip)
{
    if (onViewCommand && onViewCommand(flip ? kFlipCommand : kRotateCommand))
        return;
    CDravPage* page = GetPage();
    if (page && !page->RotateOrFlipSelection(this, flip))
        platform::messages().beep(platform::mb::IconError);
}

// Page Up and Down scroll a page; Shift and an arrow scroll a line.
void CDravPageView::ScrollByKey(int key, bool page)
{
    // Page Up arrives as vk::Up with page true: vertical and back are both true, so the vertical
    // bar gets SliderPageStepSub. Qt keeps the bar's value within its range.
    const bool vertical = key == vk::Up || key == vk::Down;
    const bool back = key == vk::Up || key == vk::Left;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    using A = QAbstractSlider::SliderAction;
    bar->triggerAction(page ? (back ? A::SliderPageStepSub : A::SliderPageStepAdd)
                            : (back ? A::SliderSingleStepSub : A::SliderSingleStepAdd));
}

// onSetEditTool replaces ChooseEditTool when set, so the callback has to change the tool itself.
// The marker may blink only under the normal tool.
void CDravPageView::SetEditToolFromKey(int tool)
{
    if (onSetEditTool)
        onSetEditTool(tool);
    else
        ChooseEditTool(tool);
    if (tool == kKeyToolNormal)
        AllowMarkerBlink();
    else
        StopMarkerBlink();
}

DragGesture CDravPageView::GestureOfTool() const
{
    if (m_nTool == kToolWire)
        return DragGesture::Wire;
    if (m_nTool == kToolNormal)
        return DragGesture::RubberBand;
    if (m_nTool == kToolText || m_nTool == kToolZoom)
        return DragGesture::TextOrZoom;
    // Relies on the art tools' ids lying together between kToolLine and kToolRoundRect; a tool
    // numbered into that range would be tracked as art.
    if (m_nTool >= kToolLine && m_nTool <= kToolRoundRect)
        return DragGesture::Art;
    return DragGesture::Other;
}

// The window scrolled under a drag: the tracking point keeps its place
// under the pointer, and the feedback is drawn there on the next paint.
void CDravPageView::OnAutoScroll()
{
    // The origin is read on both sides of the base call, since the difference is the distance
    // scrolled. If it did not move, the tracking point stays as it is.
    const Point32 before = ScrollOrigin();
    CDrawingView::OnAutoScroll();
    const Point32 after = ScrollOrigin();
    if (before == after)
        return;
    AutoScrollTrack t;
    t.gesture = autoScrollGesture ? autoScrollGesture() : GestureOfDrag();
    // A gesture of the mouse editor keeps its own points.
    const bool mouseGesture = m_mouse && m_mouse->Tracking() && !m_mouse->Panning();
    t.anchor = mouseGesture ? m_mouse->Anchor() : m_ptAnchor;
    // The editor's own point is needed: for path, move and resize feedback, ShowGestureFeedback
    // sets m_ptCurrent back to the anchor.
    t.current = mouseGesture ? m_mouse->Current() : m_ptCurrent;
    t.step = {after.x - before.x, after.y - before.y};
    t.visible = VisibleArea();
    t.shift = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
    const std::optional<TrackedPoint> moved = TrackPointAfterAutoScroll(t);
    if (!moved)
        return;
    m_ptCurrent = moved->snap ? SnapPointForTool(moved->point, moved->art) : moved->point;
    // A gesture of the mouse editor follows the point, as a move of the
    // pointer would make it.
    if (mouseGesture) {
        // No mouse event comes with an automatic scroll, so the modifiers are asked of the
        // keyboard.
        const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
        m_mouse->Move(m_ptCurrent,
                      {(m & Qt::ShiftModifier) != 0, (m & Qt::ControlModifier) != 0, (m & Qt::AltModifier) != 0});
        // Must follow Move, as it reads the anchor, current point and feedback that Move has just
        // updated.
        ShowGestureFeedback();
        return;
    }
    viewport()->update();
}

// The drag under way: the normal tool's gesture is the mouse editor's (a
// wire corner, the selection moved or reshaped, or a selecting rectangle).
DragGesture CDravPageView::GestureOfDrag() const
{
    // With another tool, or with no gesture running in the mouse editor, the tool alone decides;
    // the normal tool then gives RubberBand.
    if (m_nTool != kToolNormal || !m_mouse || !m_mouse->Tracking())
        return GestureOfTool();
    const GestureFeedback f = m_mouse->Feedback();
    switch (f.kind) {
    case GestureFeedback::Kind::Path: return DragGesture::WireCorner;
    case GestureFeedback::Kind::Move:
    case GestureFeedback::Kind::Resize: {
        const CDravPage* page = GetPage();
        // A selection with anything besides decoration, or no page at all, is tracked as items.
        return page && page->SelectionIsDecorationOnly(true) ? DragGesture::MoveArt : DragGesture::MoveItems;
    }
    default: return DragGesture::RubberBand;
    }
}

} // namespace schematic
