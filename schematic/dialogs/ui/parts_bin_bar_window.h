// CPartsBinBar: the "Preferred Parts Bin" window of the editor's main
// frame. Vertical tab buttons on the left choose a tab of the bin; the part
// list shows the tab's parts as square cells with their symbol, name and
// description. A cell dragged onto the active schematic view places its
// part there. The Parts Bin Editor is opened from here (OpenEditor) when
// the part browser asks for it. The state and rules live in
// PartsBinBarModel (parts_bin_bar.h).
#pragma once

#include "schematic/dialogs/parts_bin_bar.h"
#include "schematic/dialogs/parts_bin_editor.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QScrollBar;
class QPushButton;
class QLabel;

#include "symbols/symbol.h"

namespace schematic {

using platform::Point32;
using platform::Rect32;
using symbols::CDravSymbol;
class CDravDrawing;

// The application's active schematic view, its drawing, and how the view
// places a part whose symbol centre (drawing units) is dropped at a global
// pixel.
struct BinDropTarget {
    QWidget* view = nullptr;
    CDravDrawing* drawing = nullptr;
    std::function<void(QPoint global, Point32 symbolCentre, std::int32_t partId)> place;
};
class CPartsBinEditor;

class CPartsBinBar : public QWidget {
public:
    // Control ids, as the bar's controls are named.
    static constexpr int kPartList = 1666, kListScroll = 1667, kTabScroll = 1674, kClose = 1671, kCaption = 1672;
    static constexpr int kFirstTabButton = 40800;

    explicit CPartsBinBar(QWidget* parent = nullptr);
    ~CPartsBinBar() override;

    // Takes the install root; loads the tabs when it is known.
    void Initialize();
    // (Re)reads the tabs from the bin's folder.
    void LoadTabs();
    // Reads the tabs from another folder (tests).
    void LoadTabsFrom(const std::string& folder);
    void ShowTab(int index);
    // Shows the named tab, or hides the bar when there is none.
    void ShowTabNamed(const std::string& name);
    const PartsBinBarModel& Model() const { return m_model; }
    // The tab names and line lists, for the preferred-parts menu.
    const std::vector<PreferredPartsTab>& Tabs() const { return m_model.Tabs(); }

    // The part name of the cell under a point of the bar, empty when none.
    std::string GetEntryNameAt(QPoint point) const;

    // The part browser's "edit the parts bin": opens the editor, or hands
    // the part to the open one.
    void OpenEditor(const std::string& type, const std::string& subType, const std::string& partText,
                    const std::string& symbolPath, const platform::Rect32& browserWindow);
    // The part browser closes the editor.
    void CloseEditor();
    CPartsBinEditor* OpenedEditor() const { return m_editor; }

    // Hooks the main frame binds: the active schematic view (null when
    // none), what to do after the editor changed the tabs (rebuild the
    // drawing's preferred-parts menu), hiding the bar (its close button,
    // an editor that left no tabs; by default the bar hides itself).
    std::function<BinDropTarget()> activeView;
    std::function<void()> onTabsChanged;
    std::function<void()> onClose;

    // The part list's area, in the bar's pixels.
    QRect ListRect() const;
    // Cells fully shown in the list, and the list's width in 0.01 mm.
    std::int32_t ListWidthUnits() const;
    std::int32_t VisibleCells() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct CachedSymbol {
        std::unique_ptr<CDravSymbol> symbol;
        int uses = 0;
    };
    CDravSymbol* GetSymbol(const std::string& symbolPath);
    void LayoutControls();
    int FittingTabButtons() const;
    QRect TabButtonRect(int button) const;
    void PaintTabs(QPainter& painter);
    void PaintList(QPainter& painter);
    void PaintCell(QPainter& painter, const QRect& cell, const std::string& line, bool pressed);
    void ReportErrorsLater();
    void HideBar();
    void SyncListScroll();
    double UnitsPerPixel() const;
    BinDropTarget TargetAt(QPoint global) const;
    void Drop(QPoint global);

    PartsBinBarModel m_model;
    std::string m_folder;
    std::map<std::string, CachedSymbol> m_symbols;
    QScrollBar* m_listScroll = nullptr;
    QScrollBar* m_tabScroll = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_caption = nullptr;
    int m_buttonHeight = 0;
    int m_pressedCell = -1;
    std::string m_pickedName;
    CDravSymbol* m_pickedSymbol = nullptr;
    bool m_reportPending = false;
    CPartsBinEditor* m_editor = nullptr;
};

} // namespace schematic
