/*
 * Draws a tool bar from a ToolBarModel and turns mouse, drag and state events into calls on that
 * model. Relayout has the model place the items, then matches the combo boxes to the list-box
 * records and repaints. Outside customize mode a click runs from BeginPress through TrackPress to
 * EndPress, and a command is sent only on release. In customize mode the same mouse events select,
 * resize or drag items, and a drop takes its position from marker_, which must be set before
 * DropRecord reads it.
 */
#include "common/dialogs/ui/custom_tool_bar.h"

#include "platform/qt_text.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <qdrawutil.h>

#include <cstdlib>
#include <cstring>

namespace korvalen {
namespace {

QRect ToQRect(const BarRect& r)
{
    // Built from width and height because a BarRect's right and bottom lie just outside it, while
    // QRect counts its last pixel as inside.
    return QRect(r.left, r.top, r.width(), r.height());
}
BarPoint ToBar(QPoint p)
{
    return {p.x(), p.y()};
}

// The payload is the 16 record bytes followed by a 4-byte source index, 20 bytes in all. An index
// of 0 or more names the bar item being moved; a negative one means a new item.
QByteArray EncodeRecord(const ButtonRecord& record, int sourceIndex)
{
    std::vector<std::uint8_t> bytes = PackRecords({record});
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    std::int32_t source = sourceIndex;
    data.append(reinterpret_cast<const char*>(&source), sizeof source);
    return data;
}

bool DecodeRecord(const QMimeData* mime, ButtonRecord& record, int& sourceIndex)
{
    if (!mime || !mime->hasFormat(kButtonRecordMime))
        return false;
    QByteArray data = mime->data(kButtonRecordMime);
    // The exact size guarantees one whole record, so taking element 0 below is valid.
    if (data.size() != static_cast<qsizetype>(kRecordBytes + sizeof(std::int32_t)))
        return false;
    std::vector<std::uint8_t> bytes(data.begin(), data.begin() + static_cast<qsizetype>(kRecordBytes));
    record = UnpackRecords(bytes, 1)[0];
    std::int32_t source = 0;
    std::memcpy(&source, data.constData() + kRecordBytes, sizeof source);
    sourceIndex = source;
    return true;
}

} // namespace

CCustomToolBar::CCustomToolBar(std::string profile, int barId, QWidget* parent)
    : QWidget(parent), model_(std::move(profile), barId)
{
    setAcceptDrops(true);
    // Moves must arrive with no button held, since the resize cursor of customize mode depends on
    // them.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

CCustomToolBar::~CCustomToolBar()
{
    // The ids are copied first because DestroyListBox erases from the map being walked. Doing this
    // here lets the owner hear of each combo box while it still exists.
    std::vector<std::uint32_t> ids;
    for (const auto& entry : listBoxes_)
        ids.push_back(entry.first);
    for (std::uint32_t id : ids)
        DestroyListBox(id);
}

bool CCustomToolBar::SetFileBitmaps(const std::vector<std::string>& paths, const std::vector<std::string>& descriptions,
                                    const std::vector<unsigned>& ids, const std::string& folder)
{
    model_.SetFileBitmaps(paths, descriptions, ids, folder);
    fileImages_.clear();
    bool all = true;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        QPixmap image(platform::toQString(model_.FileBitmapPath(i)));
        all = all && !image.isNull();
        // A picture that failed to load is still added, as a null pixmap, so that a record's image
        // index keeps matching its path.
        fileImages_.push_back(image);
    }
    return all;
}

void CCustomToolBar::SetGlyphSource(std::function<QPixmap(int, int, QSize)> source)
{
    glyphs_ = std::move(source);
    update();
}

void CCustomToolBar::SetSizes(QSize button, QSize image)
{
    model_.SetSizes(button.width(), button.height(), image.width(), image.height());
    Relayout();
}

void CCustomToolBar::SetButtonIDs(const std::vector<std::uint32_t>& ids)
{
    model_.SetRecords(ButtonsFromIds(ids));
    Relayout();
}

bool CCustomToolBar::LoadState(const std::vector<ButtonRecord>& defaults)
{
    bool loaded = model_.LoadState(defaults);
    // Done even when nothing was loaded, so the rectangles match the records the model now holds.
    Relayout();
    return loaded;
}

bool CCustomToolBar::Revert()
{
    bool reverted = model_.Revert();
    Relayout();
    return reverted;
}

void CCustomToolBar::SetHorizontal(bool horizontal)
{
    horizontal_ = horizontal;
    Relayout();
}

void CCustomToolBar::Relayout()
{
    // window() returns the bar itself when it has no parent window. Its own width would then limit
    // the layout that decides its size, so a very large limit is used instead.
    QWidget* frame = window();
    int right = frame != this ? frame->width() : 100000;
    int bottom = frame != this ? frame->height() : 100000;
    BarPoint size = model_.Layout(horizontal_, right, bottom);
    size_ = QSize(size.x, size.y);
    // Must follow Layout, because the combo boxes take their places from the new rectangles.
    SyncListBoxes();
    updateGeometry();
    update();
}

void CCustomToolBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    SyncListBoxes();
}

QSize CCustomToolBar::sizeHint() const
{
    return size_.isValid() ? size_ : QSize(100, 28);
}

// Codes sent from this class: 0 button pressed, 1 button released, 3 combo box created, 4 combo
// box about to be deleted. list is set for the last two.
void CCustomToolBar::Notify(std::uint32_t id, int code, QComboBox* list)
{
    if (notify_)
        notify_({id, code, list});
}

void CCustomToolBar::DestroyListBox(std::uint32_t id)
{
    auto it = listBoxes_.find(id);
    if (it == listBoxes_.end())
        return;
    // Sent before the delete, so the receiver still gets a live combo box.
    Notify(id, 4, it->second);
    delete it->second;
    listBoxes_.erase(it);
}

void CCustomToolBar::SyncListBoxes()
{
    const std::vector<ButtonRecord>& records = model_.records();
    // Combo boxes are kept by command id, not by position, so a list box moved along the bar keeps
    // its combo box and contents. Those whose id is gone, or no longer a list box, are collected
    // first and destroyed after the walk.
    std::vector<std::uint32_t> gone;
    for (const auto& entry : listBoxes_)
        if (model_.CommandToIndex(entry.first) < 0 ||
            !records[static_cast<std::size_t>(model_.CommandToIndex(entry.first))].isListBox())
            gone.push_back(entry.first);
    for (std::uint32_t id : gone)
        DestroyListBox(id);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ButtonRecord& r = records[i];
        if (!r.isListBox() || r.image <= 0)
            continue;
        // A new id gets a null entry here, which the test below fills; code 3 is therefore sent
        // once per created box.
        QComboBox*& box = listBoxes_[r.id];
        if (!box) {
            box = new QComboBox(this);
            box->setObjectName(QString("ListBox%1").arg(r.id));
            Notify(r.id, 3, box);
        }
        const BarRect& place = model_.itemRects()[i];
        box->setGeometry(ToQRect(place));
        // A vertical bar hides its combo boxes but does not destroy them.
        box->setVisible(horizontal_);
        // A disabled combo box does not drop its list, which would get in the way of a drag or
        // resize.
        box->setEnabled(!customize_);
    }
}

QPixmap CCustomToolBar::Glyph(const ButtonRecord& record) const
{
    // For a file image, image is an index into fileImages_. One out of range gives a null pixmap,
    // and DrawButton then leaves the button face blank.
    if (record.bitmap == -1) {
        if (record.image >= 0 && static_cast<std::size_t>(record.image) < fileImages_.size())
            return fileImages_[static_cast<std::size_t>(record.image)];
        return {};
    }
    if (!glyphs_)
        return {};
    const BarMetrics& m = model_.metrics();
    return glyphs_(record.bitmap, record.image, QSize(m.imageWidth, m.imageHeight));
}

void CCustomToolBar::DrawButton(QPainter& painter, const ButtonRecord& record, const QRect& rect) const
{
    // While customizing, the state bits are ignored: buttons look raised and never greyed.
    bool plain = customize_;
    bool sunken = !plain && (record.style & (tbs::Pressed | tbs::Checked));
    painter.fillRect(rect, palette().button());
    qDrawShadePanel(&painter, rect, palette(), sunken, 1);
    // A ticked button that is not being pressed gets a dithered face, which tells it from a
    // pressed one.
    if (!plain && (record.style & tbs::Checked) && !(record.style & tbs::Pressed)) {
        QBrush dither(palette().light().color(), Qt::Dense4Pattern);
        painter.fillRect(rect.adjusted(2, 2, -2, -2), dither);
    }
    QPixmap glyph = Glyph(record);
    if (glyph.isNull())
        return;
    // An indeterminate button is shown like a greyed one, until it is pressed.
    bool greyed = !plain && (record.style & (tbs::Greyed | tbs::Indeterminate)) && !(record.style & tbs::Pressed);
    if (greyed) {
        QStyleOption option;
        option.initFrom(this);
        glyph = style()->generatedIconPixmap(QIcon::Disabled, glyph, &option);
    }
    // Leaves two pixels on each side: a 23 by 22 button has room for 19 by 18. A 16 by 15 picture
    // then sits 3 pixels in from the left and top, and a larger one is scaled down to fit.
    QSize size = glyph.deviceIndependentSize().toSize().boundedTo(rect.size() - QSize(4, 4));
    QPoint at(rect.left() + (rect.width() - size.width()) / 2, rect.top() + (rect.height() - size.height()) / 2);
    if (sunken)
        at += QPoint(1, 1);
    painter.drawPixmap(QRect(at, size), glyph);
}

void CCustomToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const std::vector<ButtonRecord>& records = model_.records();
    const std::vector<BarRect>& rects = model_.itemRects();
    // Stops at the shorter list, so a record with no rectangle yet is skipped.
    for (std::size_t i = 0; i < records.size() && i < rects.size(); ++i) {
        if (records[i].isButton() && !rects[i].empty())
            DrawButton(painter, records[i], ToQRect(rects[i]));
    }
    if (customize_ && highlight_ != 0) {
        int index = model_.CommandToIndex(highlight_);
        if (index >= 0 && static_cast<std::size_t>(index) < rects.size()) {
            painter.setPen(QPen(palette().highlight().color(), 3));
            painter.setBrush(Qt::NoBrush);
            // The 3-pixel pen is centred on the outline, so the rectangle is drawn inward. For an
            // item 23 wide at x 0 the strokes cover 0 to 2 and 20 to 22, just inside it.
            painter.drawRect(ToQRect(rects[static_cast<std::size_t>(index)]).adjusted(1, 1, -2, -2));
        }
    }
    if (!marker_.line.empty())
        painter.fillRect(ToQRect(marker_.line), palette().text());
}

void CCustomToolBar::UpdateCommandStates()
{
    if (!state_)
        return;
    for (std::size_t i = 0; i < model_.records().size(); ++i) {
        ButtonRecord r = model_.records()[i];
        // Separators and list boxes keep their style.
        if (!r.isButton())
            continue;
        model_.ApplyCommandState(i, state_(r.id), greyUnhandled_);
    }
    update();
}

void CCustomToolBar::SetCustomizeMode(bool on)
{
    customize_ = on;
    highlight_ = 0;
    HideMarker(false);
    // Enables or disables the combo boxes for the new mode.
    SyncListBoxes();
    update();
}

void CCustomToolBar::SetHighlight(std::uint32_t id)
{
    highlight_ = id;
    update();
}

QComboBox* CCustomToolBar::ListBoxOf(std::uint32_t id) const
{
    auto it = listBoxes_.find(id);
    return it == listBoxes_.end() ? nullptr : it->second;
}

void CCustomToolBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    BarPoint p = ToBar(event->position().toPoint());
    int index = model_.HitTest(p);
    // The start point for the drag threshold in mouseMoveEvent.
    downPoint_ = event->position().toPoint();
    if (customize_) {
        if (index < 0)
            return;
        const ButtonRecord& r = model_.records()[static_cast<std::size_t>(index)];
        SetHighlight(r.id);
        if (selected_)
            selected_(r.id);
        dragIndex_ = index;
        // Both indexes may be set; mouseMoveEvent tests resizeIndex_ first, so a grab at the edge
        // resizes instead of dragging.
        resizeIndex_ = model_.OnRightEdge(p, static_cast<std::size_t>(index)) ? index : -1;
        return;
    }
    if (index < 0 || !model_.records()[static_cast<std::size_t>(index)].isButton())
        return;
    // Brings the greyed bits up to date first, since BeginPress refuses a greyed button.
    UpdateCommandStates();
    if (!model_.BeginPress(index))
        return;
    std::uint32_t id = model_.records()[static_cast<std::size_t>(index)].id;
    if (prompt_)
        prompt_(model_.Prompt(id));
    if (id != 0)
        Notify(id, 0);
    update();
}

void CCustomToolBar::mouseMoveEvent(QMouseEvent* event)
{
    QPoint at = event->position().toPoint();
    if (customize_ && (event->buttons() & Qt::LeftButton)) {
        if (resizeIndex_ >= 0) {
            const BarRect& r = model_.itemRects()[static_cast<std::size_t>(resizeIndex_)];
            // The width runs from the item's left edge to the mouse: left 40 and mouse at 160 give
            // 120.
            model_.SetListBoxWidth(static_cast<std::size_t>(resizeIndex_), at.x() - r.left);
            Relayout();
            return;
        }
        // A move of up to 5 pixels either way still counts as a click; the sixth starts the drag.
        if (dragIndex_ >= 0 && (std::abs(at.x() - downPoint_.x()) > 5 || std::abs(at.y() - downPoint_.y()) > 5))
            StartBarDrag(dragIndex_);
        return;
    }
    if (customize_) {
        int index = model_.HitTest(ToBar(at));
        bool edge = index >= 0 && model_.OnRightEdge(ToBar(at), static_cast<std::size_t>(index));
        setCursor(edge ? Qt::SizeHorCursor : Qt::ArrowCursor);
        return;
    }
    if (model_.pressedIndex() < 0)
        return;
    // Sliding off the button makes it look released, and sliding back presses it again.
    model_.TrackPress(model_.HitTest(ToBar(at)) == model_.pressedIndex());
    update();
}

void CCustomToolBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (customize_) {
        if (resizeIndex_ >= 0)
            model_.SetModified(true);
        dragIndex_ = -1;
        resizeIndex_ = -1;
        return;
    }
    int index = model_.pressedIndex();
    if (index < 0 || event->button() != Qt::LeftButton)
        return;
    Notify(model_.records()[static_cast<std::size_t>(index)].id, 1);
    bool over = model_.HitTest(ToBar(event->position().toPoint())) == index;
    // The command may have been disabled while the button was held; EndPress gives no command for
    // a greyed button.
    if (over)
        UpdateCommandStates();
    std::optional<std::uint32_t> command = model_.EndPress(over);
    if (prompt_)
        prompt_("");
    update();
    // Runs last, because a command may open a dialog or change the bar, and by now the press is
    // over and the prompt cleared.
    if (command && command_)
        command_(*command);
}

bool CCustomToolBar::event(QEvent* event)
{
    if ((event->type() == QEvent::Hide || event->type() == QEvent::WindowDeactivate) && model_.pressedIndex() >= 0) {
        // The release will not come here: the press ends without a command.
        model_.EndPress(false);
        if (prompt_)
            prompt_("");
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int index = model_.HitTest(ToBar(help->pos()));
        if (index >= 0 && !model_.records()[static_cast<std::size_t>(index)].isSeparator()) {
            std::uint32_t id = model_.records()[static_cast<std::size_t>(index)].id;
            // Given the item's rectangle, Qt hides the tip once the mouse leaves that item.
            QToolTip::showText(help->globalPos(), platform::toQString(model_.ToolTip(id)), this,
                               ToQRect(model_.itemRects()[static_cast<std::size_t>(index)]));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

void CCustomToolBar::StartBarDrag(int index)
{
    // Cleared first, so later moves do not start a second drag of the same item.
    dragIndex_ = -1;
    // A copy, because a drop on this bar changes the records while exec is still running.
    const ButtonRecord record = model_.records()[static_cast<std::size_t>(index)];
    auto* mime = new QMimeData;
    mime->setData(kButtonRecordMime, EncodeRecord(record, index));
    auto* drag = new QDrag(this);
    // The drag takes ownership of mime, and Qt deletes the drag itself when it is finished.
    drag->setMimeData(mime);
    if (record.isButton())
        drag->setPixmap(Glyph(record));
    // Must be reset before exec, which returns only when the drag is over; dropEvent sets it in
    // between. The index is used again only if this bar took no drop.
    droppedOnBar_ = false;
    drag->exec(Qt::MoveAction);
    if (!droppedOnBar_) {
        // Released away from the bar: the button goes.
        model_.DropMoved(index, kDropDelete);
        HideMarker(true);
        Relayout();
        if (selected_)
            selected_(0);
    }
}

void CCustomToolBar::ShowMarker(QPoint p)
{
    marker_ = model_.MarkerAt(ToBar(p), true);
    update();
}

void CCustomToolBar::HideMarker(bool deleting)
{
    // The fresh marker has an empty line, so nothing is painted; only the index records whether
    // the item is to be deleted.
    marker_ = DropMarker{};
    marker_.index = deleting ? kDropDelete : kDropNone;
    update();
}

bool CCustomToolBar::DropRecord(const ButtonRecord& record, int sourceIndex)
{
    // Read before HideMarker resets it.
    int index = marker_.index;
    bool done = false;
    if (sourceIndex >= 0) {
        model_.DropMoved(sourceIndex, index);
        done = index != kDropNone;
    } else {
        done = model_.DropNew(record, index);
    }
    HideMarker(false);
    Relayout();
    return done;
}

void CCustomToolBar::dragEnterEvent(QDragEnterEvent* event)
{
    ButtonRecord record;
    int source = 0;
    // Qt sends moves and the drop only after the enter event is accepted, so the mode is checked
    // here and not in those handlers.
    if (!customize_ || !DecodeRecord(event->mimeData(), record, source))
        return event->ignore();
    event->acceptProposedAction();
    ShowMarker(event->position().toPoint());
}

void CCustomToolBar::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
    ShowMarker(event->position().toPoint());
}

void CCustomToolBar::dragLeaveEvent(QDragLeaveEvent*)
{
    HideMarker(false);
}

void CCustomToolBar::dropEvent(QDropEvent* event)
{
    ButtonRecord record;
    int source = 0;
    if (!DecodeRecord(event->mimeData(), record, source))
        return event->ignore();
    // A bar button comes from this bar only; another bar's index means nothing here.
    if (event->source() != this)
        source = -1;
    // Taken again at the release point, so the drop does not depend on where the last move event
    // was.
    marker_ = model_.MarkerAt(ToBar(event->position().toPoint()), true);
    // Tells StartBarDrag, still waiting in exec, not to delete the item.
    droppedOnBar_ = true;
    DropRecord(record, source);
    event->acceptProposedAction();
}

} // namespace korvalen
