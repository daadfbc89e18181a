/*
 * Draws and drives a strip with rotated tab buttons at the left, a column of square part cells and
 * a scroll bar. Tabs and cells are painted, not widgets, so painting and hit tests must use the
 * same geometry from ListRect, TabButtonRect and BinCells. The current tab and scroll position
 * live in m_model; after a change there, SyncListScroll copies the position to the scroll bar and
 * a repaint follows. A press on a cell picks its symbol, moves set the cursor, and the release
 * calls Drop. Painting and dragging share the symbol cache m_symbols.
 */
#include "schematic/dialogs/ui/parts_bin_bar_window.h"

#include "platform/device_context.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/dialogs/ui/parts_bin_editor_dialog.h"
#include "schematic/document/drawing.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace schematic {

namespace {

// In pixels. It is also the side of the square close button, so the caption ends that far from the
// right edge.
constexpr int kCaptionHeight = 18;
constexpr int kScrollWidth = 14;

QFont TabFont()
{
    // LoadTabsFrom measures the names with this font and PaintTabs draws them with it, so the
    // button height fits the text only while both use it.
    QFont font("Arial");
    font.setPixelSize(11);
    return font;
}

QFont ListFont()
{
    QFont font("Sans Serif");
    font.setPixelSize(11);
    return font;
}

} // namespace

CPartsBinBar::CPartsBinBar(QWidget* parent) : QWidget(parent)
{
    setMinimumWidth(90);
    m_caption = NamedControl(new QLabel("Preferred Parts Bin", this), kCaption);
    m_close = NamedControl(new QPushButton(QString::fromUtf8("\u00d7"), this), kClose);
    m_close->setFlat(true);
    m_listScroll = NamedControl(new QScrollBar(Qt::Vertical, this), kListScroll);
    m_tabScroll = NamedControl(new QScrollBar(Qt::Vertical, this), kTabScroll);
    m_tabScroll->setRange(-1, 1); // only its arrows count
    connect(m_close, &QPushButton::clicked, this, [this] { HideBar(); });
    // The signal comes when sliderPosition already holds the requested place but the value does
    // not yet, which lets the model decide where the list goes.
    connect(m_listScroll, &QScrollBar::actionTriggered, this, [this](int action) {
        // Whatever is not one of the four steps below, such as a drag, is taken as a move to the
        // slider's position.
        BinScroll scroll = BinScroll::Thumb;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: scroll = BinScroll::LineUp; break;
        case QAbstractSlider::SliderSingleStepAdd: scroll = BinScroll::LineDown; break;
        case QAbstractSlider::SliderPageStepSub: scroll = BinScroll::PageUp; break;
        case QAbstractSlider::SliderPageStepAdd: scroll = BinScroll::PageDown; break;
        default: break;
        }
        if (m_model.ScrollList(scroll, m_listScroll->sliderPosition(), VisibleCells()))
            update();
        // Qt still sets the bar's value from its slider position after this handler returns, so
        // the model's position is written back once that is done.
        QTimer::singleShot(0, this, [this] { SyncListScroll(); });
    });
    connect(m_tabScroll, &QScrollBar::actionTriggered, this, [this](int action) {
        // A click in the trough counts like an arrow. An action other than these two is taken as
        // up.
        const bool down =
            action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderPageStepAdd;
        if (m_model.ScrollTabs(down, FittingTabButtons())) {
            SyncListScroll();
            update();
        }
        // The bar goes back to the middle of -1 to 1, so that a step is free in both directions
        // for the next press.
        QTimer::singleShot(0, this, [this] { m_tabScroll->setValue(0); });
    });
}

CPartsBinBar::~CPartsBinBar() = default;

void CPartsBinBar::Initialize()
{
    if (!platform::installRoot().empty())
        LoadTabs();
}

void CPartsBinBar::LoadTabs()
{
    LoadTabsFrom(PreferredPartsFolder());
}

void CPartsBinBar::LoadTabsFrom(const std::string& folder)
{
    // Kept because OpenEditor gives this folder to the editor and reads the tabs from it again
    // afterwards.
    m_folder = folder;
    m_model.LoadTabs(LoadPreferredPartsTabs(folder));
    const QFontMetrics metrics(TabFont());
    int widest = 0;
    for (const PreferredPartsTab& tab : m_model.Tabs())
        widest = std::max(widest, metrics.horizontalAdvance(platform::toQString(tab.name)));
    // The names are drawn sideways, so the longest one sets the height of all buttons: 60 pixels
    // of text give 68, and no tabs at all give 8.
    m_buttonHeight = widest + 8;
    LayoutControls();
    update();
}

double CPartsBinBar::UnitsPerPixel() const
{
    // There are 2540 hundredths of a millimetre in an inch, so 96 dpi gives about 26.46 units per
    // pixel. The fallback to 96 avoids dividing by zero.
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    return 2540.0 / dpi;
}

QRect CPartsBinBar::ListRect() const
{
    const int tabWidth = 22;
    // A bar that is a window of its own shows no caption, so its list starts at the top. Docked at
    // 200 by 400 pixels, the list begins at (22, 19) and measures 164 by 381. The limits at 0 keep
    // a tiny bar from getting negative sizes.
    const int top = isWindow() ? 0 : kCaptionHeight + 1;
    return QRect(tabWidth, top, std::max(0, width() - tabWidth - kScrollWidth), std::max(0, height() - top));
}

std::int32_t CPartsBinBar::ListWidthUnits() const
{
    return static_cast<std::int32_t>(ListRect().width() * UnitsPerPixel());
}

std::int32_t CPartsBinBar::VisibleCells() const
{
    const std::int32_t w = ListWidthUnits();
    // A cell takes as much height as the list is wide. At 96 dpi a list of 164 by 381 pixels is
    // 4339 by 10080 units, which gives 2 whole cells; a list without width gives 0 instead of a
    // division by zero.
    return w > 0 ? static_cast<std::int32_t>(ListRect().height() * UnitsPerPixel()) / w : 0;
}

int CPartsBinBar::FittingTabButtons() const
{
    // At least one button counts as fitting, even in a bar lower than a button or before tabs are
    // loaded. A list 381 pixels high with buttons of 68 has room for 5.
    return m_buttonHeight > 0 ? std::max(1, ListRect().height() / m_buttonHeight) : 1;
}

QRect CPartsBinBar::TabButtonRect(int button) const
{
    // The index counts the visible places from the top, not the tabs; TabAtButton translates one
    // into the other when the tabs are scrolled.
    const QRect list = ListRect();
    return QRect(0, list.top() + button * m_buttonHeight, list.left(), m_buttonHeight);
}

void CPartsBinBar::LayoutControls()
{
    if (width() == 0 || height() == 0)
        return;
    const QRect list = ListRect();
    const bool docked = !isWindow();
    m_caption->setVisible(docked);
    m_close->setVisible(docked);
    m_caption->setGeometry(2, 0, width() - kCaptionHeight - 2, kCaptionHeight);
    m_close->setGeometry(width() - kCaptionHeight, 0, kCaptionHeight, kCaptionHeight);
    m_listScroll->setGeometry(list.right() + 1, list.top(), kScrollWidth, list.height());
    // Two scroll widths, 28 pixels, at the foot of the tab column leave room for little more than
    // the two arrows.
    m_tabScroll->setGeometry(0, height() - 2 * kScrollWidth, list.left(), 2 * kScrollWidth);
    // The number of fitting buttons changes with the height, so each layout asks the model again
    // whether the tab scroll bar is to show.
    m_tabScroll->setVisible(m_model.FitTabs(FittingTabButtons()));
    SyncListScroll();
}

void CPartsBinBar::SyncListScroll()
{
    const QSignalBlocker block(m_listScroll);
    // The range comes before the value, because a scroll bar clamps a value to the range it has at
    // that moment; a position beyond the old end would be cut.
    m_listScroll->setRange(0, m_model.ListRange(VisibleCells()));
    m_listScroll->setPageStep(std::max(1, VisibleCells()));
    m_listScroll->setValue(m_model.ListPosition());
}

void CPartsBinBar::resizeEvent(QResizeEvent*)
{
    LayoutControls();
}

void CPartsBinBar::ShowTab(int index)
{
    m_model.ShowTab(index, FittingTabButtons());
    LayoutControls();
    repaint();
}

void CPartsBinBar::ShowTabNamed(const std::string& name)
{
    const auto& tabs = m_model.Tabs();
    const auto it =
        std::find_if(tabs.begin(), tabs.end(), [&name](const PreferredPartsTab& t) { return t.name == name; });
    if (name.empty() || tabs.empty()) {
        HideBar();
        return;
    }
    // A name that no tab has falls back to tab 0, which exists because an empty list has returned
    // above.
    ShowTab(it == tabs.end() ? 0 : static_cast<int>(it - tabs.begin()));
}

void CPartsBinBar::HideBar()
{
    // In a dock the hook hides the dock around the bar; hiding just this widget would leave the
    // dock standing.
    if (onClose)
        onClose();
    else
        hide();
}

void CPartsBinBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTabs(painter);
    PaintList(painter);
}

void CPartsBinBar::PaintTabs(QPainter& painter)
{
    const QRect list = ListRect();
    painter.save();
    painter.setClipRect(QRect(0, list.top(), list.left(), list.height()));
    painter.setFont(TabFont());
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    for (int b = 0; b < FittingTabButtons(); ++b) {
        const int tab = m_model.TabAtButton(b);
        if (tab < 0)
            break;
        const QRect button = TabButtonRect(b);
        // The current tab starts further left and so looks pulled out. The outline is made to run
        // 2 pixels beyond the column, where the clip cuts off its right edge and leaves the button
        // open towards the list.
        const int left = tab == m_model.CurrentTab() ? 2 : 6;
        painter.drawRoundedRect(QRect(left, button.top() + 1, button.width() - left + 2, button.height() - 2), 2, 2);
        painter.save();
        painter.translate(button.center());
        painter.rotate(-90);
        // After the turn, the button's height runs along the text, so width and height change
        // places: a button 22 wide and 68 high gives a text area from (-34, -11) of 68 by 22
        // around the centre.
        painter.drawText(QRect(-button.height() / 2, -button.width() / 2, button.height(), button.width()),
                         Qt::AlignCenter, platform::toQString(m_model.Tabs()[static_cast<std::size_t>(tab)].name));
        painter.restore();
    }
    painter.restore();
}

void CPartsBinBar::PaintList(QPainter& painter)
{
    const std::vector<std::string>* lines = m_model.CurrentLines();
    const QRect list = ListRect();
    if (!lines || list.isEmpty())
        return;
    painter.fillRect(list, QColor(224, 224, 224));
    const BinCells cells = BinCells::ForWidth(ListWidthUnits());
    const double perUnit = 1 / UnitsPerPixel();
    const int side = static_cast<int>(cells.side * perUnit);
    // The pitch is kept at 1 or more, or in a very narrow list the cells would all land on the
    // same spot.
    const int pitch = std::max(1, static_cast<int>(cells.pitch * perUnit));
    const int inset = static_cast<int>(BinCells::kInset * perUnit);
    // Starts at the first scrolled-in line and ends after the last line or at the first cell that
    // would begin at or below the bottom edge. A cell cut off by that edge is still drawn, though
    // VisibleCells does not count it.
    for (int k = 0;; ++k) {
        const int line = m_model.ListPosition() + k;
        const int top = list.top() + inset + k * pitch;
        if (line >= static_cast<int>(lines->size()) || top >= list.bottom())
            break;
        PaintCell(painter, QRect(list.left() + inset, top, side, side), (*lines)[static_cast<std::size_t>(line)],
                  line == m_pressedCell);
    }
    ReportErrorsLater();
}

void CPartsBinBar::PaintCell(QPainter& painter, const QRect& cell, const std::string& line, bool pressed)
{
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // 150 units are 1.5 mm, which at 96 dpi comes to 5 pixels.
    const int corner = static_cast<int>(150 / UnitsPerPixel());
    painter.drawRoundedRect(cell, corner, corner);
    // The path goes in holding the symbol base. mousePressEvent starts from the same value, so
    // both look up a line's symbol under the same key in m_symbols.
    std::string name, description, path = PartsBinSymbolBase();
    const bool valid = ParsePartsBinLine(line, name, description, path);
    painter.setFont(ListFont());
    const QFontMetrics metrics(painter.font());
    const int textLine = metrics.height() + 2 * metrics.leading();
    const auto textWidth = [&metrics](const std::string& s) {
        return static_cast<std::int32_t>(metrics.horizontalAdvance(platform::toQString(s)));
    };
    std::vector<std::string> textLines = WrapDescription(description, cell.width(), textWidth);
    textLines.insert(textLines.begin(), name);
    // The text is stacked up from the bottom edge, name first: three lines of 14 pixels in a cell
    // with its bottom at 200 start at 158.
    const int textTop = cell.bottom() - static_cast<int>(textLines.size()) * textLine;
    for (std::size_t i = 0; i < textLines.size(); ++i)
        painter.drawText(QRect(cell.left(), textTop + static_cast<int>(i) * textLine, cell.width(), textLine),
                         Qt::AlignHCenter | Qt::AlignVCenter, platform::toQString(textLines[i]));
    // The cell and its text are drawn even for a bad line. Errors are only noted here and shown
    // together later by ReportErrorsLater.
    if (!valid) {
        m_model.NoteError(line, PartsBinBarModel::BadLine);
        return;
    }
    CDravSymbol* symbol = GetSymbol(path);
    if (!symbol) {
        m_model.NoteError(path, PartsBinBarModel::BadSymbolPath);
        return;
    }
    // GetSymbol has just counted a use, which is given back at once. The entry surely exists,
    // since GetSymbol returned a symbol for this very path.
    --m_symbols[path].uses; // drawing takes no lasting use
    const Rect32& b = symbol->m_bounds;
    const double units = UnitsPerPixel();
    // One text line is set aside at the bottom of the cell; the rest, converted to 0.01 mm, is the
    // height the symbol may fill.
    const double room = (cell.height() - textLine) * units;
    const double scale =
        BinSymbolScale(cell.width() * units, room, std::abs(b.right - b.left), std::abs(b.top - b.bottom));
    const QPoint centre(cell.center().x(), cell.top() + (cell.height() - textLine) / 2);
    if (pressed) {
        // Bounds times scale are hundredths of a millimetre, and dividing by the units per pixel
        // gives pixels: 1000 units at scale 0.5 are 500, or 18 pixels at 96 dpi.
        const int w = static_cast<int>(std::abs(b.right - b.left) * scale / units);
        const int h = static_cast<int>(std::abs(b.top - b.bottom) * scale / units);
        painter.fillRect(QRect(centre.x() - w / 2, centre.y() - h / 2, w, h), QColor(192, 192, 192));
    }
    platform::PainterDC dc(painter, platform::screenDeviceCaps(), {});
    dc.setMapMode(platform::MM_HIMETRIC);
    dc.setViewportOrg(centre.x(), centre.y());
    // The origin lies at the middle of the drawing area, so the symbol is shifted back by its own
    // scaled centre. Bounds from 200 to 600 at scale 0.5 give a shift of -200.
    const std::int32_t cx = static_cast<std::int32_t>((b.left + b.right) / 2 * scale);
    const std::int32_t cy = static_cast<std::int32_t>((b.top + b.bottom) / 2 * scale);
    symbol->DrawShapes(dc, scale, -cx, -cy, 0, false);
}

void CPartsBinBar::ReportErrorsLater()
{
    // Many paints can happen before the timer fires; the flag lets them share one report.
    if (m_reportPending)
        return;
    m_reportPending = true;
    // A message box cannot open from inside painting.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the message is shown, so that a paint during the message can queue the
        // next report.
        m_reportPending = false;
        const std::string report = m_model.TakeErrorReport();
        if (!report.empty())
            platform::messages().show(report, "PPL File Errors", platform::mb::IconWarning);
    });
}

// Returns the cached symbol or loads it on first request, counting one use per successful call,
// which the caller has to give back. Entries are not removed from m_symbols, so the pointer stays
// valid as long as the bar. A path that cannot be split or loaded gives null and is not
// remembered, so the next call tries again.
CDravSymbol* CPartsBinBar::GetSymbol(const std::string& symbolPath)
{
    if (auto it = m_symbols.find(symbolPath); it != m_symbols.end()) {
        ++it->second.uses;
        return it->second.symbol.get();
    }
    std::string library, name;
    if (!SplitSymbolPath(symbolPath, library, name))
        return nullptr;
    auto symbol = std::make_unique<CDravSymbol>();
    if (!symbol->LoadFromLibrary(library, name, false))
        return nullptr;
    CachedSymbol& cached = m_symbols[symbolPath];
    cached.symbol = std::move(symbol);
    cached.uses = 1;
    return cached.symbol.get();
}

std::string CPartsBinBar::GetEntryNameAt(QPoint point) const
{
    const QRect list = ListRect();
    if (!m_model.CurrentLines() || !list.contains(point))
        return {};
    // The point is converted to list units, and the pitch comes from the same width as in
    // PaintList, so the hit matches the painted cell. At 96 dpi, 100 pixels below the top are 2645
    // units.
    const auto depth = static_cast<std::int32_t>((point.y() - list.top()) * UnitsPerPixel());
    const int line = m_model.LineAtDepth(depth, BinCells::ForWidth(ListWidthUnits()).pitch);
    if (line < 0)
        return {};
    std::string name, description, path;
    ParsePartsBinLine((*m_model.CurrentLines())[static_cast<std::size_t>(line)], name, description, path);
    return name;
}

void CPartsBinBar::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QRect list = ListRect();
    if (list.contains(at)) {
        if (!m_model.CurrentLines())
            return;
        const auto depth = static_cast<std::int32_t>((at.y() - list.top()) * UnitsPerPixel());
        const int line = m_model.LineAtDepth(depth, BinCells::ForWidth(ListWidthUnits()).pitch);
        if (line < 0)
            return;
        std::string name, description, path = PartsBinSymbolBase();
        CDravSymbol* symbol = nullptr;
        if (ParsePartsBinLine((*m_model.CurrentLines())[static_cast<std::size_t>(line)], name, description, path))
            symbol = GetSymbol(path);
        // A line that does not parse and a symbol that does not load end alike: an error sound and
        // no drag.
        if (!symbol) {
            platform::messages().beep(platform::mb::IconError);
            return;
        }
        // These three describe the drag and are reset together in mouseReleaseEvent. The use
        // counted by GetSymbol is held until then.
        m_pickedName = name;
        m_pickedSymbol = symbol;
        m_pressedCell = line;
        update();
        return;
    }
    for (int b = 0; b < FittingTabButtons(); ++b) {
        const int tab = m_model.TabAtButton(b);
        if (tab >= 0 && TabButtonRect(b).contains(at)) {
            m_model.SelectTab(tab);
            SyncListScroll();
            update();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

BinDropTarget CPartsBinBar::TargetAt(QPoint global) const
{
    // Without a bound hook the target is empty and the loop below does not run.
    const BinDropTarget active = activeView ? activeView() : BinDropTarget{};
    // The widget under the pointer may be a child inside the view, so its parents are searched
    // too.
    for (QWidget* w = QApplication::widgetAt(global); active.view && active.drawing && w; w = w->parentWidget())
        if (w == active.view)
            return active;
    return {};
}

void CPartsBinBar::mouseMoveEvent(QMouseEvent* event)
{
    // Qt sends the moves to the widget that took the press until the button is released, so they
    // arrive here while the pointer is over the schematic view.
    if (m_pickedSymbol)
        setCursor(TargetAt(event->globalPosition().toPoint()).view ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
}

void CPartsBinBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressedCell < 0)
        return;
    unsetCursor();
    // Drop reads the picked name and symbol, so it has to run before they are cleared.
    Drop(event->globalPosition().toPoint());
    // The map is keyed by path but the drag kept only the symbol, so the entry is found by pointer
    // and the use taken at the press is given back.
    if (auto it = std::find_if(m_symbols.begin(), m_symbols.end(),
                               [this](const auto& s) { return s.second.symbol.get() == m_pickedSymbol; });
        it != m_symbols.end())
        --it->second.uses;
    m_pressedCell = -1;
    m_pickedName.clear();
    m_pickedSymbol = nullptr;
    update();
}

void CPartsBinBar::Drop(QPoint global)
{
    const BinDropTarget target = TargetAt(global);
    if (!target.view || !target.place || !m_pickedSymbol)
        return;
    const Rect32& b = m_pickedSymbol->m_bounds;
    // The middle of the bounds in drawing units, for example 300 for 100 to 500, tells the view
    // which point of the symbol was dropped.
    const Point32 centre{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    const std::int32_t id = PartIdForBinEntry(target.drawing->Browser(), m_pickedName);
    // A negative id means there is no part to place for this name, and the drop does nothing.
    if (id >= 0)
        target.place(global, centre, id);
}

void CPartsBinBar::wheelEvent(QWheelEvent* event)
{
    if (m_model.ScrollList(event->angleDelta().y() > 0 ? BinScroll::LineUp : BinScroll::LineDown, 0, VisibleCells())) {
        SyncListScroll();
        update();
    }
}

void CPartsBinBar::OpenEditor(const std::string& type, const std::string& subType, const std::string& partText,
                              const std::string& symbolPath, const platform::Rect32& browserWindow)
{
    BrowserPart part = MakeBrowserPart(type, subType, partText, symbolPath);
    // The editor runs its own event loop further down, so the browser can call again while it is
    // open; the new part then goes to the open dialog.
    if (m_editor) {
        m_editor->SetBrowserPart(std::move(part));
        return;
    }
    CPartsBinEditor editor(PartsBinEditorModel(m_model.Tabs(), m_model.CurrentTab(), std::move(part)), m_folder,
                           window());
    editor.PositionNear(browserWindow);
    // The editor lives in this call's stack frame, so the pointer is set just for the time DoModal
    // runs.
    m_editor = &editor;
    const int result = editor.DoModal();
    m_editor = nullptr;
    if (result != CPartsBinEditor::IDOK)
        return;
    // The reload comes first, because the hook may read Tabs() and ShowTabNamed searches the new
    // names. If no tabs are left, ShowTabNamed hides the bar.
    LoadTabsFrom(m_folder);
    if (onTabsChanged)
        onTabsChanged();
    ShowTabNamed(editor.ChosenTab());
}

void CPartsBinBar::CloseEditor()
{
    if (m_editor)
        m_editor->CloseFromBrowser();
}

} // namespace schematic
