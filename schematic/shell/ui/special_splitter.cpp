/*
 * Keeps a grid of up to two by two panes as a vertical splitter of horizontal splitters, and lays
 * out two bars beside it. Splitting, unsplitting, dragging a handle, changing a bar and resizing
 * all end in RecalcLayout, which gives the panes the room the bars leave and then aligns the bars
 * with the first row and first column. Column widths are copied between the rows so that the two
 * inner splitters act as one.
 */
#include "schematic/shell/ui/special_splitter.h"

#include <QResizeEvent>
#include <QSplitter>
#include <QStyle>

#include <algorithm>

namespace schematic {

namespace {

// Right and bottom lie one past the last pixel here, unlike QRect::right(): left 10 and width 5
// give 15, where right() gives 14.
platform::Rect32 SplitterRect32(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect ToQRect(const platform::Rect32& r)
{
    return {r.left, r.top, r.width(), r.height()};
}

// The first size of a splitter, or its whole length when it has one child.
int FirstSize(const QSplitter* splitter, int whole)
{
    // The size is capped at the whole length.
    const QList<int> sizes = splitter->sizes();
    return sizes.size() > 1 ? std::min(sizes[0], whole) : whole;
}

} // namespace

CSpecialSplitterWnd::CSpecialSplitterWnd(PaneFactory factory, QWidget* parent)
    : QWidget(parent), m_factory(std::move(factory)), m_rows(new QSplitter(Qt::Vertical, this))
{
    m_rows->setChildrenCollapsible(true);
    connect(m_rows, &QSplitter::splitterMoved, this, [this] { RecalcLayout(); });
    AddRow();
}

QSplitter* CSpecialSplitterWnd::Row(int row) const
{
    return row < m_rows->count() ? static_cast<QSplitter*>(m_rows->widget(row)) : nullptr;
}

// Panes are made with the new row as parent, as many as the first row has, so the grid stays
// rectangular. The very first row gets one.
void CSpecialSplitterWnd::AddRow()
{
    // Counted before the new row joins the splitter.
    const int columns = m_rows->count() > 0 ? ColumnCount() : 1;
    auto* row = new QSplitter(Qt::Horizontal, m_rows);
    for (int c = 0; c < columns; ++c) {
        QWidget* pane = m_factory(row);
        pane->setMinimumSize(kMinimumPane, kMinimumPane);
        row->addWidget(pane);
    }
    m_rows->addWidget(row);
    connect(row, &QSplitter::splitterMoved, this, [this, row] { SyncColumns(row); });
}

// setSizes does not emit splitterMoved, so copying the sizes to the other row does not call back
// into this method.
void CSpecialSplitterWnd::SyncColumns(QSplitter* moved)
{
    // The columns run through both rows.
    for (int r = 0; r < RowCount(); ++r) {
        if (Row(r) != moved)
            Row(r)->setSizes(moved->sizes());
    }
    RecalcLayout();
}

int CSpecialSplitterWnd::RowCount() const
{
    return m_rows->count();
}

int CSpecialSplitterWnd::ColumnCount() const
{
    return Row(0) ? Row(0)->count() : 0;
}

QWidget* CSpecialSplitterWnd::Pane(int row, int column) const
{
    QSplitter* r = Row(row);
    return r && column < r->count() ? r->widget(column) : nullptr;
}

std::vector<QWidget*> CSpecialSplitterWnd::Panes() const
{
    std::vector<QWidget*> panes;
    for (int r = 0; r < RowCount(); ++r) {
        for (int c = 0; c < Row(r)->count(); ++c)
            panes.push_back(Row(r)->widget(c));
    }
    return panes;
}

bool CSpecialSplitterWnd::SplitRow()
{
    if (RowCount() >= 2)
        return false;
    // The height is read before the new row changes the splitter. Subtracting the half gives the
    // odd pixel to the second row: 301 becomes 150 and 151.
    const int h = m_rows->height();
    AddRow();
    Row(1)->setSizes(Row(0)->sizes());
    m_rows->setSizes({h / 2, h - h / 2});
    RecalcLayout();
    return true;
}

bool CSpecialSplitterWnd::SplitColumn()
{
    if (ColumnCount() >= 2)
        return false;
    const int w = Row(0)->width();
    for (int r = 0; r < RowCount(); ++r) {
        QWidget* pane = m_factory(Row(r));
        pane->setMinimumSize(kMinimumPane, kMinimumPane);
        Row(r)->addWidget(pane);
        Row(r)->setSizes({w / 2, w - w / 2});
    }
    RecalcLayout();
    return true;
}

void CSpecialSplitterWnd::UnsplitRow()
{
    if (RowCount() < 2)
        return;
    // Deleting the row's splitter deletes its panes too, so pointers taken earlier from Pane or
    // Panes for this row become invalid.
    delete Row(1);
    RecalcLayout();
}

void CSpecialSplitterWnd::UnsplitColumn()
{
    if (ColumnCount() < 2)
        return;
    // Column 1 goes from each row, which keeps the column counts equal.
    for (int r = 0; r < RowCount(); ++r)
        delete Pane(r, 1);
    RecalcLayout();
}

// The replaced widget is hidden but stays a child of this window. setParent hides the new one;
// RecalcLayout shows it again if it fits.
void CSpecialSplitterWnd::ReplaceSideWidget(QWidget*& slot, QWidget* widget)
{
    if (slot && slot != widget)
        slot->hide();
    slot = widget;
    if (widget)
        widget->setParent(this);
    RecalcLayout();
}

void CSpecialSplitterWnd::SetPalette(QWidget* palette)
{
    ReplaceSideWidget(m_palette, palette);
}

void CSpecialSplitterWnd::SetLayerBar(QWidget* layerBar)
{
    ReplaceSideWidget(m_layerBar, layerBar);
}

int CSpecialSplitterWnd::StripThickness() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// A missing bar takes no room; a present one gets at least a scroll bar's thickness. With a width
// of 500, a thickness of 17 and a palette hint of 19, the panes get 481 and the palette's strip
// starts at x = 481.
void CSpecialSplitterWnd::RecalcLayout()
{
    const int t = StripThickness();
    const int right = m_palette ? std::max(t, m_palette->sizeHint().width()) : 0;
    const int bottom = m_layerBar ? std::max(t, m_layerBar->sizeHint().height()) : 0;
    const QRect panes(0, 0, std::max(0, width() - right), std::max(0, height() - bottom));
    // Set before the sizes are read below, since the splitters redistribute their sizes when
    // resized.
    m_rows->setGeometry(panes);

    const int firstRow = FirstSize(m_rows, panes.height());
    const int firstColumn = FirstSize(Row(0), panes.width());
    auto place = [](QWidget* bar, const SpecialBarPlace& at) {
        if (!bar)
            return;
        bar->setVisible(at.shown);
        if (at.shown)
            bar->setGeometry(ToQRect(at.bar));
    };
    m_palettePlace = PlaceSpecialBar(SplitterRect32(QRect(panes.right() + 1, 0, right, firstRow)), true,
                                     m_palette ? m_palette->sizeHint().height() : 0, kMinimumPane, 0, true);
    m_layerPlace = PlaceSpecialBar(SplitterRect32(QRect(0, panes.bottom() + 1, firstColumn, bottom)), false,
                                   m_layerBar ? m_layerBar->sizeHint().width() : 0, kMinimumPane, 0, true);
    place(m_palette, m_palettePlace);
    place(m_layerBar, m_layerPlace);
}

void CSpecialSplitterWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcLayout();
}

} // namespace schematic
