/*
 * Builds the inside of the dockable Command and Output windows and keeps bars on the same side of
 * the frame in step. Text set by the program has its carriage returns stripped on the way in, and
 * Text() puts CR LF back on the way out. Appending wraps the editor in a DocumentBuffer and leaves
 * the size rule to AppendEditText. Hiding, showing and toggling rely on OthersOnSide, which
 * searches the frame afresh each time, so no list of bars has to be maintained. DockEditBar comes
 * first: without a dock in a main window a bar has no neighbours.
 */
#include "viewer/shell/ui/edit_bar_widget.h"

#include "common/dialogs/message_box.h"

#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace viewershell {
namespace {

// The editor's document as the append rule sees it: lines end in one line
// feed (a CR before it is not kept); text is changed in place at the ends.
class DocumentBuffer : public EditTextBuffer {
public:
    explicit DocumentBuffer(QPlainTextEdit& edit) : edit_(edit) {}

    // Qt counts a closing paragraph separator even in an empty document, so one is taken off and
    // an empty editor has length 0.
    std::size_t Length() const override { return static_cast<std::size_t>(edit_.document()->characterCount() - 1); }
    std::size_t FindLineFeed(std::size_t from) const override
    {
        // A block's length includes its separator, so the line feed is its last position. In
        // "ab\ncd" the first block starts at 0 with length 3, giving 2. The last block is left out
        // because its separator is not part of the text, so a search from 3 finds nothing.
        QTextBlock block = edit_.document()->findBlock(static_cast<int>(from));
        for (; block.isValid() && block.next().isValid(); block = block.next()) {
            auto lf = static_cast<std::size_t>(block.position() + block.length() - 1);
            if (lf >= from)
                return lf;
        }
        return std::string::npos;
    }
    void RemoveFront(std::size_t count) override
    {
        // A new cursor stands at 0, so moving it with the anchor kept selects the first count
        // characters. The count must not exceed Length(), as Qt refuses a position outside the
        // document.
        QTextCursor cursor(edit_.document());
        cursor.setPosition(static_cast<int>(count), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    void Clear() override { edit_.clear(); }
    void Append(std::string_view text) override
    {
        QString more = platform::toQString(std::string(text));
        more.remove(QLatin1Char('\r'));
        QTextCursor cursor(edit_.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(more);
        // The insertion used a cursor of its own, so the editor's caret has not been placed yet.
        // It has to move to the end for ensureCursorVisible to scroll to the new output; a
        // selection the user had is lost.
        edit_.setTextCursor(cursor);
        edit_.ensureCursorVisible();
    }

private:
    QPlainTextEdit& edit_;
};

QIcon arrow_icon(const QWidget& widget, ToggleArrow arrow)
{
    switch (arrow) {
    case ToggleArrow::Left: return widget.style()->standardIcon(QStyle::SP_ArrowLeft);
    case ToggleArrow::Right: return widget.style()->standardIcon(QStyle::SP_ArrowRight);
    case ToggleArrow::Up: return widget.style()->standardIcon(QStyle::SP_ArrowUp);
    case ToggleArrow::Down: break;
    }
    return widget.style()->standardIcon(QStyle::SP_ArrowDown);
}

// The suite's own box with the three answers as its buttons.
OversizeChoice ask_with_box(QWidget* /*parent*/, const std::string& question)
{
    // Any result other than the two listed counts as Cancel, so text is cut only on an explicit
    // choice.
    switch (korvalen::CustomMessageBox(question.c_str(), "Beginning", "End", "Cancel", platform::mb::IconQuestion,
                                       "Plotvane")) {
    case 1001: return OversizeChoice::Beginning;
    case 1002: return OversizeChoice::End;
    default: return OversizeChoice::Cancel;
    }
}

// Bars in the top and bottom areas stand side by side and share the width; elsewhere they are
// stacked and share the height.
bool horizontal_area(Qt::DockWidgetArea area)
{
    return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}

// A floating dock still has the frame as its parent, so callers that need a docked bar must also
// test isFloating().
QMainWindow* frame_of(const QDockWidget* dock)
{
    return dock ? qobject_cast<QMainWindow*>(dock->parentWidget()) : nullptr;
}

} // namespace

CEditBar::CEditBar(int id, bool showTitle, QWidget* parent) : QWidget(parent), id_(id)
{
    // An id that is neither of the two bars gets an empty text, from which the title and prompt
    // are then made.
    const char* barText = id == kCommandBarId ? kCommandBarText : (id == kOutputBarId ? kOutputBarText : "");
    QString title = platform::toQString(EditBarTitle(barText));
    setWindowTitle(title);
    setToolTip(title);
    setStatusTip(platform::toQString(EditBarPrompt(barText)));
    setObjectName(QString("EditBar%1").arg(id));

    title_ = new QLabel(title, this);
    title_->setFrameShape(QFrame::Panel);
    title_->setFrameShadow(QFrame::Sunken);
    title_->setVisible(showTitle);
    toggle_ = new QToolButton(this);
    toggle_->setAutoRaise(true);
    toggle_->setIconSize(QSize(8, 8));
    hide_ = new QToolButton(this);
    hide_->setAutoRaise(true);
    hide_->setIconSize(QSize(8, 8));
    hide_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    edit_ = new QPlainTextEdit(this);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Output arrives without undo: an undo record per append would keep
    // every line the window ever showed.
    edit_->setUndoRedoEnabled(id != kOutputBarId);
    // The factors make a tab stop 8 spaces wide in the editor's font.
    edit_->setTabStopDistance(4 * edit_->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 2);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(title_, 1);
    row->addWidget(toggle_);
    row->addWidget(hide_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(5, 5, 5, 5);
    column->setSpacing(2);
    column->addLayout(row);
    column->addWidget(edit_, 1);

    connect(hide_, &QToolButton::clicked, this, [this] { HideBar(); });
    connect(toggle_, &QToolButton::clicked, this, [this] { ToggleOthers(); });
    // The handler is looked up at each change, so it may be set after construction. It also fires
    // for changes made by SetText, LoadFile and AppendText, not just for typing.
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        if (changed_)
            changed_();
    });
    // Stays hidden until UpdateToggleButton finds another edit bar on the side.
    toggle_->hide();
}

std::string CEditBar::Text() const
{
    QString text = edit_->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return platform::fromQString(text);
}

// Every carriage return is dropped, not only those before a line feed, so "a\rb" becomes "ab".
void CEditBar::SetText(const std::string& text)
{
    QString plain = platform::toQString(text);
    plain.remove(QLatin1Char('\r'));
    edit_->setPlainText(plain);
}

bool CEditBar::LoadFile(const std::string& path)
{
    try {
        // The text is replaced only after the whole file has been read, so a failed read leaves
        // the window as it was. The append limit is not applied here.
        std::vector<std::uint8_t> bytes = platform::readWholeFile(path);
        SetText(std::string(bytes.begin(), bytes.end()));
        return true;
    } catch (const std::exception&) {
        platform::messages().show("Cannot read the file '" + path + "'.", "Plotvane",
                                  platform::mb::Ok | platform::mb::IconError);
        return false;
    }
}

bool CEditBar::AppendText(const std::string& text)
{
    // The window keeps LF lines; the rule counts what it will hold.
    std::string lines = text;
    // Without this, "a\r\nb" would count as 4 characters against the limit although the window
    // holds only 3.
    lines.erase(std::remove(lines.begin(), lines.end(), '\r'), lines.end());
    DocumentBuffer buffer(*edit_);
    OversizeAsker ask = ask_ ? ask_ : OversizeAsker([this](const std::string& q) { return ask_with_box(this, q); });
    return AppendEditText(buffer, lines, limit_, ask);
}

QDockWidget* CEditBar::Dock() const
{
    // QDockWidget makes its content a direct child, so the parent is the dock; a bar used without
    // one gives null.
    return qobject_cast<QDockWidget*>(parentWidget());
}

std::vector<CEditBar*> CEditBar::OthersOnSide() const
{
    std::vector<CEditBar*> others;
    QDockWidget* own = Dock();
    QMainWindow* frame = frame_of(own);
    // A floating bar belongs to no side, so it has no others even if the frame remembers an area
    // for it.
    if (!frame || own->isFloating())
        return others;
    Qt::DockWidgetArea area = frame->dockWidgetArea(own);
    // Hidden docks are included on purpose: ToggleOthers has to find them to show them again, and
    // the arrow depends on them.
    for (QDockWidget* dock : frame->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
        // CEditBar declares no Q_OBJECT, so qobject_cast cannot be used for it; docks holding
        // anything else give null and are skipped.
        auto* bar = dynamic_cast<CEditBar*>(dock->widget());
        if (dock != own && bar && !dock->isFloating() && frame->dockWidgetArea(dock) == area)
            others.push_back(bar);
    }
    return others;
}

void CEditBar::HideBar()
{
    std::vector<CEditBar*> others = OthersOnSide();
    if (QDockWidget* dock = Dock())
        dock->hide();
    else
        hide();
    for (CEditBar* other : others)
        other->UpdateToggleButton();
}

void CEditBar::ShowBar()
{
    if (QDockWidget* dock = Dock()) {
        dock->show();
        // Comes after show(), because ReshareSide always counts this bar as one of the visible
        // ones.
        ReshareSide();
    } else {
        show();
    }
    for (CEditBar* other : OthersOnSide())
        other->UpdateToggleButton();
    UpdateToggleButton();
}

void CEditBar::ToggleOthers()
{
    std::vector<CEditBar*> others = OthersOnSide();
    // One visible bar is enough to make the click hide them all. With two others, one shown and
    // one hidden, the first click hides both and the next shows both. isHidden() is used because
    // it tells the dock's own state even while the frame is not on screen.
    bool anyVisible = false;
    for (CEditBar* other : others)
        anyVisible = anyVisible || !other->Dock()->isHidden();
    for (CEditBar* other : others)
        other->Dock()->setVisible(!anyVisible);
    if (!anyVisible)
        ReshareSide();
    UpdateToggleButton();
    edit_->setFocus();
}

void CEditBar::ReshareSide()
{
    QDockWidget* own = Dock();
    QMainWindow* frame = frame_of(own);
    if (!frame)
        return;
    // The two lists run in parallel with this bar first, so the sizes worked out from shares line
    // up with docks in resizeDocks.
    QList<QDockWidget*> docks{own};
    std::vector<EditBarShare> shares{{0, true}};
    for (CEditBar* other : OthersOnSide()) {
        if (!other->Dock()->isHidden()) {
            docks.append(other->Dock());
            shares.push_back({0, true});
        }
    }
    bool horizontal = horizontal_area(frame->dockWidgetArea(own));
    // The full frame length is only an approximation of the side. resizeDocks does not resize the
    // frame and spreads any difference by the relative sizes, so the proportions are what count.
    int side = horizontal ? frame->width() : frame->height();
    QList<int> sizes;
    for (int size : ShareSideLength(side, shares))
        sizes.append(size);
    frame->resizeDocks(docks, sizes, horizontal ? Qt::Horizontal : Qt::Vertical);
}

void CEditBar::UpdateToggleButton()
{
    std::vector<CEditBar*> others = OthersOnSide();
    // Others is already empty for a bar that floats or has no frame. The return below therefore
    // also guarantees that frame_of() is not null when the arrow is chosen.
    toggle_->setVisible(!others.empty() && !(Dock() && Dock()->isFloating()));
    if (others.empty())
        return;
    bool allHidden = true;
    for (CEditBar* other : others)
        allHidden = allHidden && other->Dock()->isHidden();
    QMainWindow* frame = frame_of(Dock());
    arrow_ = EditBarToggleArrow(horizontal_area(frame->dockWidgetArea(Dock())), allHidden);
    toggle_->setIcon(arrow_icon(*this, arrow_));
}

// The frame owns the new dock and the dock owns the bar, so the caller must not delete either
// while the frame holds them.
QDockWidget* DockEditBar(QMainWindow& frame, CEditBar* bar, Qt::DockWidgetArea area)
{
    auto* dock = new QDockWidget(bar->windowTitle(), &frame);
    dock->setObjectName(QString("EditBarDock%1").arg(bar->Id()));
    dock->setWidget(bar);
    // Ends up as the last matching dock found. The new dock is already a child of the frame at
    // this point, so it has to be excluded by hand.
    QDockWidget* neighbour = nullptr;
    for (QDockWidget* other : frame.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != dock && dynamic_cast<CEditBar*>(other->widget()) && frame.dockWidgetArea(other) == area)
            neighbour = other;
    }
    frame.addDockWidget(area, dock);
    dock->show(); // a dock added to a frame on screen starts hidden otherwise
    // Splitting needs both docks in the layout, so it follows addDockWidget. Top and bottom bars
    // are split side by side, the others one above the other.
    if (neighbour)
        frame.splitDockWidget(neighbour, dock, horizontal_area(area) ? Qt::Horizontal : Qt::Vertical);
    // Also catches docks shown or hidden without going through CEditBar. Every edit bar of the
    // frame is refreshed, and with bar as the context object the connection ends when the bar is
    // destroyed.
    QObject::connect(dock, &QDockWidget::visibilityChanged, bar, [&frame] {
        for (QDockWidget* any : frame.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
            if (auto* edit = dynamic_cast<CEditBar*>(any->widget()))
                edit->UpdateToggleButton();
    });
    return dock;
}

} // namespace viewershell
