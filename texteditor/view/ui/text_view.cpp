/*
 * Shows a document in a scrolling Qt widget and turns keys, mouse, drags and menu commands into
 * calls on a ViewEditor, while the text stays in the document's LineStore. Handlers reach the
 * editor through Ed(), and text edits end in AfterAction, which beeps on refusal, emits the
 * signals and scrolls to the caret. Pixels and columns are converted by the text_layout functions
 * from measure_ and a Geometry() snapshot; the scroll bar values are the scroll origin. Default
 * font, last search text and a flag to ignore one mouse move live in the shared state passed in.
 */
#include "texteditor/view/ui/text_view.h"

#include "platform/message_service.h"
#include "texteditor/view/view_search.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace texteditor {

namespace {

constexpr QRgb kShowAllBackground = qRgb(255, 192, 192);
constexpr QRgb kBookmarkFill = qRgb(0, 255, 255);
// Mouse moves this soon after a double click leave its word selection alone.
constexpr qint64 kAfterDoubleClickMs = 250;
// The autoscroll steps fast when the pointer is this far outside the window.
constexpr int kFastScrollBand = 50;

// Latin-1 turns each byte into one QChar, so a column of the store is also an index into the
// string. BytesOf goes the other way.
QString Latin1(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

std::string BytesOf(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace

// Kerning and shaping make a character's width depend on its neighbours, while QtFontMeasure adds
// up one advance per byte. Both are turned off so that drawn text stands where the layout expects
// it.
QFont LayoutFont(QFont font)
{
    font.setKerning(false);
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

QtFontMeasure::QtFontMeasure(const QFont& font)
{
    // Advances are looked up once per byte value, so measuring a run later is a sum over a table
    // and needs no font calls.
    const QFontMetricsF metrics(LayoutFont(font));
    for (std::size_t byte = 0; byte < advances_.size(); ++byte)
        advances_[byte] = metrics.horizontalAdvance(QChar(char16_t(byte)));
}

int QtFontMeasure::RunWidth(std::string_view run) const
{
    // Fractions are summed and rounded once at the end, so errors don't pile up along a run: ten
    // advances of 7.4 make 74, where rounding each would make 70.
    qreal width = 0;
    for (const char c : run)
        width += advances_[static_cast<unsigned char>(c)];
    return qRound(width);
}

CLexmo5View::CLexmo5View(CLexmo5Doc& doc, TextViewShared& shared, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc), shared_(shared), editor_(doc.Store())
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // Makes Qt send hover moves while no button is held, which viewportEvent needs to switch the
    // cursor.
    viewport()->setAttribute(Qt::WA_Hover, true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Creates measure_, which painting and hit testing dereference, so it has to run before
    // either.
    SetDisplayFont(shared_.defaultFont);
    // The flash time covers a whole cycle, shown and hidden, so half of it is one phase: 1000 ms
    // toggles the caret every 500. Zero or less falls back to 500.
    caretBlink_.setInterval(QApplication::cursorFlashTime() > 0 ? QApplication::cursorFlashTime() / 2 : 500);
    connect(&caretBlink_, &QTimer::timeout, this, [this] {
        caretShown_ = !caretShown_;
        viewport()->update();
    });
    connect(&autoScroll_, &QTimer::timeout, this, [this] { AutoScrollTick(); });
    clock_.start();
}

CLexmo5View::~CLexmo5View()
{
    // The flag outlives this view: the next drag selection in a view with the same shared state
    // drops one mouse move and clears it. The shared object must therefore outlive its views.
    shared_.ignoreNextMouseMove = true;
}

// The document replaces its store when a file is opened or reloaded.
ViewEditor& CLexmo5View::Ed() const
{
    // The store's address is compared at each call, so a replaced store is picked up at the next
    // use. Go through Ed() rather than editor_, which may still be bound to the old store.
    if (&editor_.Store() != &doc_.Store())
        editor_.Rebind(doc_.Store());
    return editor_;
}

// ---- Geometry ---------------------------------------------------------------

void CLexmo5View::SetDisplayFont(const QFont& font)
{
    font_ = LayoutFont(font);
    measure_ = std::make_unique<QtFontMeasure>(font_);
    const QFontMetrics metrics(font_);
    // At least 1 for both this and the tab width: PageMove divides by the one and PaintLine by the
    // other without a check of their own.
    geometry_.lineHeight = std::max(1, metrics.height() + metrics.leading());
    geometry_.tabWidth = std::max(1, metrics.averageCharWidth() * kTabSize);
    blankWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char(' ')));
    UpdateScrollBars();
    viewport()->update();
}

ViewGeometry CLexmo5View::Geometry() const
{
    // geometry_ keeps only the font's measures; scroll and client size are read afresh. A snapshot
    // is out of date once a scroll bar moves.
    ViewGeometry g = geometry_;
    g.scrollX = horizontalScrollBar()->value();
    g.scrollY = verticalScrollBar()->value();
    g.clientWidth = viewport()->width();
    g.clientHeight = viewport()->height();
    return g;
}

TextPos CLexmo5View::PosAt(QPoint point) const
{
    return PositionFromPoint(Ed().Store(), *measure_, Geometry(), {point.x(), point.y()}).pos;
}

void CLexmo5View::UpdateScrollBars()
{
    const int height = viewport()->height();
    // Counted in 64 bits, since lines times height can exceed an int. The range leaves one line of
    // room below the text: 100 lines of 16 pixels in a viewport of 400 give 1600 - 400 + 16 =
    // 1216.
    const std::int64_t total = std::int64_t(Ed().Store().LineCount()) * geometry_.lineHeight;
    const int lh = geometry_.lineHeight;
    verticalScrollBar()->setRange(0, int(std::clamp<std::int64_t>(total - height + lh, 0, INT32_MAX)));
    verticalScrollBar()->setPageStep(std::max(lh, height - lh));
    verticalScrollBar()->setSingleStep(lh);
    // Depends on widestLine_, so whoever grows that must call this before scrolling right. Setting
    // a range also pulls a value beyond the new maximum back in.
    horizontalScrollBar()->setRange(0, std::max(0, widestLine_ - viewport()->width()));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width() / 6));
    horizontalScrollBar()->setSingleStep(lh);
}

void CLexmo5View::EnsureCaretVisible(bool quarterDown)
{
    const ViewGeometry g = Geometry();
    const TextPos caret = Ed().CaretPos();
    const ViewPoint origin = ScrollToShow(Ed().Store(), *measure_, g, caret, quarterDown);
    const int width = TextExtent(*measure_, Ed().Store().LineText(caret.line), caret.column, g.tabWidth);
    // The ranges are widened before the values are set, because a scroll bar clamps its value:
    // otherwise a caret far along a long line could stay out of reach.
    widestLine_ = GrownWidestLine(widestLine_, width + kTextMargin);
    UpdateScrollBars();
    horizontalScrollBar()->setValue(origin.x);
    verticalScrollBar()->setValue(origin.y);
    // Shows the caret at once, whatever phase its blinking was in.
    caretShown_ = true;
    viewport()->update();
}

void CLexmo5View::Beep() const
{
    platform::messages().beep(0);
}

// A refused action beeps and still goes through the rest. The scroll ranges are updated before
// TextEdited goes out, so its receivers find them matching the new text.
void CLexmo5View::AfterAction(ViewAction action, bool textChanged)
{
    if (action != ViewAction::Done)
        Beep();
    if (textChanged) {
        UpdateScrollBars();
        emit TextEdited();
    }
    emit SelectionChanged();
    EnsureCaretVisible(false);
}

// Emits no signal itself and doesn't scroll to the caret, unlike AfterAction, so a change made in
// another place leaves this window where the user was reading.
void CLexmo5View::TextChangedElsewhere()
{
    Ed().ClampToText();
    UpdateScrollBars();
    viewport()->update();
}

// ---- Painting ---------------------------------------------------------------

void CLexmo5View::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().base());
    const LineStore& store = Ed().Store();
    if (store.LineCount() == 0)
        return;
    painter.setFont(font_);
    const ViewGeometry g = Geometry();
    const LineSpan span = LinesToPaint(g, event->rect().top(), event->rect().bottom(), store.LineCount());
    const int widestBefore = widestLine_;
    for (std::int32_t line = span.first; line <= span.last; ++line) {
        const int y = line * g.lineHeight - g.scrollY;
        PaintLine(painter, line, y);
        // The mark lies in the margin, which PaintLine's clip rectangle leaves untouched.
        if (store.GetLine(line)->bookmark) {
            painter.setBrush(QColor(kBookmarkFill));
            painter.setPen(palette().color(QPalette::Text));
            painter.drawEllipse(QRect(2, y + 2, kTextMargin - 4, g.lineHeight - 4));
        }
    }
    if (hasFocus() && caretShown_) {
        const ViewPoint caret = PointFromPosition(store, *measure_, g, Ed().CaretPos());
        // A caret scrolled under the margin isn't drawn, so it can't cover a bookmark.
        if (caret.x >= kTextMargin)
            painter.fillRect(QRect(caret.x, caret.y, Ed().Overwrite() ? 3 : 1, g.lineHeight),
                             palette().color(QPalette::Text));
    }
    // mouseMoveEvent extends no selection until this is set; the early return above leaves it
    // unset while the store has no lines.
    painted_ = true;
    // PaintLine may have found a wider line. The scroll bars are updated only after this paint is
    // over, since a changed range can scroll the view and ask for another paint.
    if (widestLine_ != widestBefore)
        QMetaObject::invokeMethod(
            this, [this] { UpdateScrollBars(); }, Qt::QueuedConnection);
}

// Draws the line's runs from its start, keeping the x of each column as it
// goes so that tabs line up whatever run they are in; stops at the window's
// right edge, and only the pieces that show are drawn, so a very long line
// costs one pass of measuring up to what shows. Backgrounds go first, then
// the text of every measured piece (PieceEnd) that shows.
void CLexmo5View::PaintLine(QPainter& painter, std::int32_t line, int y)
{
    const std::string_view text = Ed().Store().LineText(line);
    const auto length = static_cast<std::int32_t>(text.size());
    const auto selection = Ed().Selection();
    const std::vector<PaintRun> runs = LineRuns(line, length, selection ? &*selection : nullptr, Ed().Highlights());
    const int left = kTextMargin - horizontalScrollBar()->value();
    const int right = viewport()->width();
    const int lh = geometry_.lineHeight;
    struct Segment {
        int x;
        std::int32_t begin;
        std::int32_t end;
        bool selected;
    };
    std::vector<Segment> segments;
    int x = 0; // from the text margin
    std::int32_t column = 0;
    std::int32_t runStart = 0; // where the characters since the last tab begin
    // Keeps a line scrolled sideways from being painted over the margin.
    painter.setClipRect(QRect(kTextMargin, y, right - kTextMargin, lh));
    for (const PaintRun& run : runs) {
        const int runX = x;
        while (column < run.end && left + x <= right) {
            // The blank has a width so that a selected empty line, or a selected line end, still
            // shows a strip of colour.
            if (column >= length) { // the blank after the text
                x += blankWidth_;
                ++column;
            } else if (text[std::size_t(column)] == '\t') {
                // The same rule as NextTabStop in the layout code. The two must stay alike, or
                // clicks would land beside the painted characters.
                x = (x / geometry_.tabWidth + 1) * geometry_.tabWidth;
                runStart = ++column;
            } else {
                // One measured piece at most, as the layout measures it.
                const std::int32_t segmentEnd = std::min(PieceEnd(text, runStart, column), run.end);
                const int width =
                    measure_->RunWidth(text.substr(std::size_t(column), std::size_t(segmentEnd - column)));
                // A piece wholly left of the margin is measured for its width and then left out.
                if (left + x + width >= kTextMargin)
                    segments.push_back({x, column, segmentEnd, run.kind == RunKind::Selected});
                x += width;
                column = segmentEnd;
            }
        }
        if (run.kind != RunKind::Plain && x > runX)
            painter.fillRect(QRect(left + runX, y, x - runX, lh), run.kind == RunKind::Selected
                                                                      ? palette().color(QPalette::Highlight)
                                                                      : QColor(kShowAllBackground));
        if (left + x > right)
            break;
    }
    // drawText takes the baseline, so the ascent is added to the line's top.
    const int ascent = QFontMetrics(font_).ascent();
    for (const Segment& s : segments) {
        painter.setPen(palette().color(s.selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(left + s.x, y + ascent,
                         Latin1(text.substr(std::size_t(s.begin), std::size_t(s.end - s.begin))));
    }
    painter.setClipping(false);
    // For a line running past the window, x stops soon after the right edge, so the extent grows
    // bit by bit as the user scrolls instead of jumping to the full width.
    widestLine_ = GrownWidestLine(widestLine_, x + kTextMargin);
}

void CLexmo5View::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CLexmo5View::scrollContentsBy(int, int)
{
    viewport()->update();
}

void CLexmo5View::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    emit Focused();
    caretShown_ = true;
    caretBlink_.start();
    viewport()->update();
}

void CLexmo5View::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    caretBlink_.stop();
    viewport()->update();
}

bool CLexmo5View::focusNextPrevChild(bool)
{
    return false; // Tab and Shift+Tab indent
}

// The margin shows an arrow, the text an I-beam.
bool CLexmo5View::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::HoverMove) {
        // Mouse and hover moves are different event classes; asking for the global position serves
        // both.
        const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
        viewport()->setCursor(point.x() <= kTextMargin ? Qt::ArrowCursor : Qt::IBeamCursor);
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- Keys -------------------------------------------------------------------

bool CLexmo5View::HandleMoveKey(QKeyEvent* event)
{
    const KeyMods mods{(event->modifiers() & Qt::ShiftModifier) != 0, (event->modifiers() & Qt::ControlModifier) != 0};
    MoveKey key;
    switch (event->key()) {
    case Qt::Key_Left: key = MoveKey::Left; break;
    case Qt::Key_Right: key = MoveKey::Right; break;
    case Qt::Key_Up: key = MoveKey::Up; break;
    case Qt::Key_Down: key = MoveKey::Down; break;
    case Qt::Key_Home:
    case Qt::Key_Escape: key = MoveKey::Home; break;
    case Qt::Key_End: key = MoveKey::End; break;
    default: return false;
    }
    // With Shift held as well, the key is swallowed and nothing moves.
    if (mods.ctrl && (key == MoveKey::Up || key == MoveKey::Down)) {
        // Ctrl+Up and Ctrl+Down scroll the text a line and leave the caret.
        if (!mods.shift)
            verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                          (key == MoveKey::Up ? -1 : 1) * geometry_.lineHeight);
        return true;
    }
    const ViewAction action = Ed().Move(key, mods);
    AfterAction(action, false);
    return true;
}

void CLexmo5View::PageMove(bool down)
{
    // One line fewer than fits, so that a line of context stays in sight: a height of 400 with
    // 16-pixel lines gives 384 / 16 = 24.
    const int lines = std::max(1, (viewport()->height() - geometry_.lineHeight) / geometry_.lineHeight);
    const TextPos caret = down && Ed().HasSelection() ? Ed().Selection()->end : Ed().InsertionPoint();
    QScrollBar* bar = verticalScrollBar();
    // At either end of the scroll range the key only beeps, and the caret stays on its line.
    if ((down && bar->value() >= bar->maximum()) || (!down && bar->value() <= 0)) {
        Beep();
        return;
    }
    const std::int32_t line =
        std::clamp<std::int32_t>(caret.line + (down ? lines : -lines), 0, Ed().Store().LineCount() - 1);
    Ed().CollapseSelection({line, std::min(Ed().PreferredColumn(), Ed().Store().GetLine(line)->Length())});
    // Text and caret move by the same number of lines, so the caret keeps its height in the
    // window; EnsureCaretVisible then only corrects what the ends of the text cut short.
    bar->setValue(bar->value() + (down ? 1 : -1) * lines * geometry_.lineHeight);
    EnsureCaretVisible(false);
    emit SelectionChanged();
}

void CLexmo5View::keyPressEvent(QKeyEvent* event)
{
    if (HandleMoveKey(event))
        return;
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    switch (event->key()) {
    case Qt::Key_PageUp: PageMove(false); return;
    case Qt::Key_PageDown: PageMove(true); return;
    case Qt::Key_Insert:
        // Only the bare key is taken here. With a modifier it goes on to the checks below the
        // switch.
        if (event->modifiers() == Qt::NoModifier) {
            Ed().ToggleOverwrite();
            viewport()->update();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (event->modifiers() == Qt::NoModifier) {
            AfterAction(Ed().DeleteKey(), true);
            return;
        }
        break;
    case Qt::Key_Backspace: AfterAction(Ed().Backspace(), true); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: AfterAction(Ed().Enter(), true); return;
    case Qt::Key_Tab:
    // Shift+Tab may arrive as Backtab or as Tab with Shift held, so either one counts.
    case Qt::Key_Backtab: AfterAction(Ed().Tab(shift || event->key() == Qt::Key_Backtab), true); return;
    case Qt::Key_F2:
        if (ctrl)
            ToggleBookmark();
        else
            NextBookmark(!shift);
        return;
    default: break;
    }
    const QString typed = event->text();
    // Control characters and 0x7F are kept out of the text and passed to the base class. One event
    // may carry several characters, and they share a single AfterAction when all are accepted.
    if (!ctrl && !typed.isEmpty() && typed[0].unicode() >= 0x20 && typed[0].unicode() != 0x7F) {
        // Characters outside Latin-1 become '?', which is what the file could hold.
        for (const char c : BytesOf(typed)) {
            const ViewAction action = Ed().TypeChar(c);
            if (action != ViewAction::Done) {
                AfterAction(action, false);
                return;
            }
        }
        AfterAction(ViewAction::Done, true);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// ---- Mouse ------------------------------------------------------------------

void CLexmo5View::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const TextPos pos = PosAt(point);
    const bool margin = point.x() <= kTextMargin;
    buttonDown_ = true;
    lastDragPos_ = pos;
    pressPoint_ = point;
    const LineStore& store = Ed().Store();
    // Selecting to the start of the next line takes in the line end too; the last line has no next
    // one, so the text's end serves.
    const TextPos lineTarget = pos.line + 1 < store.LineCount() ? TextPos{pos.line + 1, 0} : store.EndPos();
    if (event->modifiers() & Qt::ShiftModifier) {
        Ed().ExtendSelection(margin ? lineTarget : pos);
    } else if (!margin && Ed().PosInSelection(pos)) {
        dragPending_ = true;
    } else if (margin) {
        lineSelecting_ = true;
        lineAnchor_ = pos.line;
        Ed().SelectLine(pos.line);
    } else {
        Ed().CollapseSelection(pos);
        Ed().SetPreferredColumn(pos.column);
    }
    caretShown_ = true;
    viewport()->update();
    emit SelectionChanged();
}

void CLexmo5View::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (dragPending_) {
        if ((point - pressPoint_).manhattanLength() >= QApplication::startDragDistance())
            StartDrag();
        return;
    }
    if (!buttonDown_ || !painted_)
        return;
    if (clock_.elapsed() - lastDoubleClickMs_ < kAfterDoubleClickMs)
        return;
    // A pointer resting outside sends no more moves, so from here the timer keeps scrolling and
    // extending the selection.
    if (!viewport()->rect().contains(point)) {
        autoScrollPoint_ = point;
        const bool far = !viewport()
                              ->rect()
                              .adjusted(-kFastScrollBand, -kFastScrollBand, kFastScrollBand, kFastScrollBand)
                              .contains(point);
        const int interval = far ? 10 : 100;
        // Starting a running timer begins its wait again, so a steady stream of moves could keep
        // it from ever firing. It is restarted only when the speed changes.
        if (!autoScroll_.isActive() || autoScroll_.interval() != interval)
            autoScroll_.start(interval);
        return;
    }
    autoScroll_.stop();
    if (shared_.ignoreNextMouseMove) {
        shared_.ignoreNextMouseMove = false;
        return;
    }
    TextPos target = PosAt(point);
    if (target == lastDragPos_)
        return;
    lastDragPos_ = target;
    if (lineSelecting_) {
        // Whole lines from the line first clicked to the line under the pointer.
        const LineStore& store = Ed().Store();
        auto nextLineStart = [&](std::int32_t l) {
            return l + 1 < store.LineCount() ? TextPos{l + 1, 0} : store.EndPos();
        };
        const bool upwards = target.line < lineAnchor_;
        Ed().CollapseSelection(upwards ? nextLineStart(lineAnchor_) : TextPos{lineAnchor_, 0});
        target = upwards ? TextPos{target.line, 0} : nextLineStart(target.line);
    }
    Ed().ExtendSelection(target);
    EnsureCaretVisible(false);
    emit SelectionChanged();
}

void CLexmo5View::AutoScrollTick()
{
    const QRect area = viewport()->rect().adjusted(0, 0, 0, -geometry_.lineHeight);
    const int step = geometry_.lineHeight;
    // One direction per tick, sideways first: a pointer beyond a corner scrolls only horizontally.
    // The bottom edge counts one line height early.
    if (autoScrollPoint_.x() < area.left())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
    else if (autoScrollPoint_.x() > area.right())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + step);
    else if (autoScrollPoint_.y() < area.top())
        verticalScrollBar()->setValue(verticalScrollBar()->value() - step);
    else if (autoScrollPoint_.y() > area.bottom())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + step);
    // The pointer is brought back to the viewport's edge, so the selection ends at what shows
    // after this step's scrolling.
    const QPoint inside(std::clamp(autoScrollPoint_.x(), 0, viewport()->width()),
                        std::clamp(autoScrollPoint_.y(), 0, viewport()->height()));
    Ed().ExtendSelection(PosAt(inside));
    viewport()->update();
    emit SelectionChanged();
}

void CLexmo5View::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragPending_) {
        // A press on the selection that did not become a drag: a click.
        const TextPos pos = PosAt(event->position().toPoint());
        Ed().CollapseSelection(pos);
        Ed().SetPreferredColumn(pos.column);
        viewport()->update();
        emit SelectionChanged();
    }
    buttonDown_ = lineSelecting_ = dragPending_ = false;
    autoScroll_.stop();
}

void CLexmo5View::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    lastDoubleClickMs_ = clock_.elapsed();
    Ed().SelectWord(PosAt(event->position().toPoint()));
    // Qt sends this event in place of the second press, so the button is noted here. Moves right
    // afterwards are dropped by the time check; later ones extend the word selection.
    buttonDown_ = true;
    viewport()->update();
    emit SelectionChanged();
}

void CLexmo5View::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const bool selected = Ed().HasSelection();
    // The clipboard may have no data object at all, hence the null test. The enabled states are
    // read once, as the menu opens.
    const bool pasteable = QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasText();
    auto add = [&](const QString& text, bool enabled, void (CLexmo5View::*command)()) {
        QAction* action = menu.addAction(text, this, command);
        action->setEnabled(enabled);
    };
    add(tr("Undo"), Ed().Store().CanUndo(), &CLexmo5View::Undo);
    add(tr("Redo"), Ed().Store().CanRedo(), &CLexmo5View::Redo);
    menu.addSeparator();
    add(tr("Cut"), selected, &CLexmo5View::Cut);
    add(tr("Copy"), selected, &CLexmo5View::Copy);
    add(tr("Paste"), pasteable, &CLexmo5View::Paste);
    add(tr("Delete"), selected, &CLexmo5View::DeleteSelection);
    menu.addSeparator();
    add(tr("Select All"), true, &CLexmo5View::SelectAll);
    menu.exec(event->globalPos());
}

void CLexmo5View::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Ctrl+wheel: one pixel of font height per notch, for every new window too.
    QFont font = font_;
    // A font sized in points reports a pixelSize of -1, so its metrics' height serves as the
    // starting size.
    const int height = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    // A notch is 120 units: two notches up turn 16 into 18. A smaller delta divides to 0 and
    // leaves the size as it was.
    const int grown = height + event->angleDelta().y() / 120;
    if (grown < 1) {
        event->ignore();
        return;
    }
    font.setPixelSize(grown);
    shared_.defaultFont = font;
    SetDisplayFont(font);
    EnsureCaretVisible(true);
    event->accept();
}

// ---- Drag and drop ------------------------------------------------------------

void CLexmo5View::StartDrag()
{
    // The press state is cleared before exec, which runs until the drop; the button release then
    // ends the drag and may not reach mouseReleaseEvent.
    dragPending_ = false;
    buttonDown_ = false;
    auto* data = new QMimeData;
    data->setText(Latin1(Ed().SelectedText(LineEnd::Lf)));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // dropEvent sets this when the text lands in this same view. There Drop has been told to move
    // it, and deleting a selection afterwards would remove text a second time.
    droppedHere_ = false;
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A move into another window takes the text away from here.
    if (done == Qt::MoveAction && !droppedHere_)
        AfterAction(Ed().DeleteSelection(), true);
    activateWindow();
}

void CLexmo5View::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void CLexmo5View::dragMoveEvent(QDragMoveEvent* event)
{
    const TextPos pos = PosAt(event->position().toPoint());
    // The selection can't be dropped on itself.
    if (event->source() == this && Ed().PosInSelection(pos)) {
        event->ignore();
        return;
    }
    // Ctrl asks for a copy; a source that offers no move gets one as well.
    const bool copy = (event->modifiers() & Qt::ControlModifier) || !(event->possibleActions() & Qt::MoveAction);
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

void CLexmo5View::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const TextPos pos = PosAt(event->position().toPoint());
    const bool own = event->source() == this;
    // Only text from this view is moved by the editor. Text from another view is taken away there,
    // by that view's StartDrag.
    const bool move = own && event->dropAction() == Qt::MoveAction;
    const ViewAction action = Ed().Drop(BytesOf(event->mimeData()->text()), pos, move);
    if (own)
        droppedHere_ = true;
    event->acceptProposedAction();
    setFocus();
    AfterAction(action, true);
}

// ---- Clipboard and undo -------------------------------------------------------

void CLexmo5View::PutOnClipboard(const std::string& text)
{
    QApplication::clipboard()->setText(Latin1(text));
}

void CLexmo5View::Copy()
{
    if (Ed().HasSelection())
        PutOnClipboard(Ed().SelectedText(LineEnd::Lf));
}

void CLexmo5View::CopyAppend()
{
    if (!Ed().HasSelection())
        return;
    // Text already on the clipboard is converted to Latin-1 before joining. A clipboard without
    // text gives an empty string, so this then acts like Copy.
    PutOnClipboard(BytesOf(QApplication::clipboard()->text()) + Ed().SelectedText(LineEnd::Lf));
}

void CLexmo5View::Cut()
{
    if (!Ed().HasSelection())
        return;
    // Copying must come first, as the deletion takes away the text to be copied.
    Copy();
    AfterAction(Ed().DeleteSelection(), true);
}

void CLexmo5View::CutAppend()
{
    if (!Ed().HasSelection())
        return;
    CopyAppend();
    AfterAction(Ed().DeleteSelection(), true);
}

void CLexmo5View::Paste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) {
        Beep();
        return;
    }
    AfterAction(Ed().Paste(BytesOf(data->text())), true);
}

void CLexmo5View::DeleteSelection()
{
    if (Ed().HasSelection())
        AfterAction(Ed().DeleteSelection(), true);
}

void CLexmo5View::SelectAll()
{
    // The scroll position is left alone: EnsureCaretVisible would jump to the caret's end of the
    // selection.
    Ed().SelectAll();
    viewport()->update();
    emit SelectionChanged();
}

void CLexmo5View::Undo()
{
    AfterAction(Ed().Undo(), true);
}

void CLexmo5View::Redo()
{
    AfterAction(Ed().Redo(), true);
}

// ---- Search and navigation ----------------------------------------------------

bool CLexmo5View::FindText(const SearchOptions& options, bool forward)
{
    const bool found = FindNext(Ed(), options, forward);
    if (!found)
        Beep();
    // Passing true puts a match found below the window near a quarter of the way down, with the
    // text after it in view.
    EnsureCaretVisible(true);
    emit SelectionChanged();
    return found;
}

bool CLexmo5View::FindAgain(bool forward)
{
    // A copy, so this view's stored options stay as they are; the text is the last one searched
    // for through the shared state.
    SearchOptions options = search_.options;
    options.text = shared_.lastSearchText;
    return FindText(options, forward);
}

bool CLexmo5View::ShowAll()
{
    SearchOptions options = search_.options;
    options.text = shared_.lastSearchText;
    std::vector<TextRange> matches = FindAll(Ed().Store(), options);
    if (matches.empty()) {
        platform::messages().beep(platform::mb::IconError);
        return false;
    }
    // Taken before the matches are moved into the editor, after which the vector's contents can't
    // be relied on.
    const TextPos first = matches.front().start;
    // LineRuns leaves out highlights on lines a selection touches, so the selection is collapsed
    // first.
    Ed().CollapseSelection(Ed().CaretPos());
    Ed().SetHighlights(std::move(matches));
    verticalScrollBar()->setValue(first.line * geometry_.lineHeight);
    const int x = TextExtent(*measure_, Ed().Store().LineText(first.line), first.column, geometry_.tabWidth);
    widestLine_ = GrownWidestLine(widestLine_, x + kTextMargin);
    UpdateScrollBars();
    // Scrolls sideways only if the first match starts beyond the window's width: x 900 in a window
    // of 400 scrolls to 900, which puts the match right at the margin.
    horizontalScrollBar()->setValue(x + kTextMargin > viewport()->width() ? x : 0);
    viewport()->update();
    return true;
}

void CLexmo5View::ReplaceAndStop()
{
    if (!Ed().HasSelection()) {
        Beep();
        return;
    }
    AfterAction(Ed().ReplaceSelectionWith(search_.replaceText), true);
}

void CLexmo5View::GoToLine(std::int32_t oneBasedLine)
{
    Ed().CollapseSelection({oneBasedLine - 1, 0});
    Ed().SetPreferredColumn(0);
    EnsureCaretVisible(true);
    emit SelectionChanged();
}

void CLexmo5View::ToggleBookmark()
{
    const std::int32_t line = Ed().InsertionPoint().line;
    Ed().Store().SetBookmark(line, !Ed().Store().GetLine(line)->bookmark);
    // A bookmark counts as an edit for the receivers, though no character has changed.
    emit TextEdited();
    viewport()->update();
}

void CLexmo5View::NextBookmark(bool forward)
{
    const std::int32_t from = Ed().InsertionPoint().line;
    const auto line = forward ? Ed().Store().NextBookmark(from) : Ed().Store().PriorBookmark(from);
    // With no bookmark in that direction, the caret and the scroll position stay where they are.
    if (!line) {
        platform::messages().beep(platform::mb::IconWarning);
        return;
    }
    Ed().CollapseSelection({*line, 0});
    EnsureCaretVisible(true);
    emit SelectionChanged();
}

void CLexmo5View::SelectIncludedBlock()
{
    // The namespace has to be written out: this method's own name hides the free function.
    const ViewAction action = texteditor::SelectIncludedBlock(Ed());
    if (action != ViewAction::Done)
        platform::messages().beep(platform::mb::IconError);
    EnsureCaretVisible(true);
    emit SelectionChanged();
}

std::string CLexmo5View::SelectionFirstLine() const
{
    return Ed().HasSelection() ? ProposedSearchText(Ed(), {}) : std::string();
}

int CLexmo5View::HelpTopicAt(QPoint point) const
{
    // The point is in viewport coordinates; below the text it counts as the last line.
    return SyntaxHelpTopic(Ed().Store().LineText(PosAt(point).line));
}

} // namespace texteditor
