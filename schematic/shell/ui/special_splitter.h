// CSpecialSplitterWnd: the pane area of a drawing window, split on demand
// into at most two rows and two columns of panes, with two strips beside
// the panes that hold the small bars: the tool palette at the top of the
// first row's strip on the right and the layer bar at the left of the first
// column's strip at the bottom (schematic/shell/special_splitter.h decides
// where each goes and whether it fits).
#pragma once

#include "schematic/shell/special_splitter.h"

#include <QWidget>

#include <functional>
#include <vector>

class QSplitter;

namespace schematic {

class CSpecialSplitterWnd : public QWidget {
public:
    // Makes a pane for the drawing (the first at once, the others when the
    // window is split).
    using PaneFactory = std::function<QWidget*(QWidget* parent)>;
    static constexpr int kMinimumPane = 10;

    explicit CSpecialSplitterWnd(PaneFactory factory, QWidget* parent = nullptr);

    // The bars (not owned before; reparented here); null takes a bar away.
    void SetPalette(QWidget* palette);
    void SetLayerBar(QWidget* layerBar);
    QWidget* Palette() const { return m_palette; }
    QWidget* LayerBar() const { return m_layerBar; }
    const SpecialBarPlace& PalettePlace() const { return m_palettePlace; }
    const SpecialBarPlace& LayerBarPlace() const { return m_layerPlace; }

    // Dynamic splitting: a second row or column of panes; false when there
    // is one already. Unsplitting removes the second one again.
    bool SplitRow();
    bool SplitColumn();
    void UnsplitRow();
    void UnsplitColumn();
    int RowCount() const;
    int ColumnCount() const;
    QWidget* Pane(int row, int column) const;
    std::vector<QWidget*> Panes() const;

    // Places the panes and the bars for the present size.
    void RecalcLayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSplitter* Row(int row) const;
    void AddRow();
    void SyncColumns(QSplitter* moved);
    int StripThickness() const;
    // Puts widget into a side slot (the palette's or the layer bar's),
    // hiding the one it replaces.
    void ReplaceSideWidget(QWidget*& slot, QWidget* widget);

    PaneFactory m_factory;
    QSplitter* m_rows;
    QWidget* m_palette = nullptr;
    QWidget* m_layerBar = nullptr;
    SpecialBarPlace m_palettePlace;
    SpecialBarPlace m_layerPlace;
};

} // namespace schematic
