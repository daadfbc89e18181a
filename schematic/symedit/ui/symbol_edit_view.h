// CSymbolEditView: the symbol editor's window onto its document. It paints
// the page, the grid and the symbol (shapes, pins, markers and the handles
// of the selection) with the symbol painting of symbols/, feeds the mouse
// to the tool machine (schematic/symedit/symbol_tools.h), shows its rubber
// bands, zooms and fits the symbol, and takes the view's keys (Escape,
// arrows, Tab, Delete).
#pragma once

#include "schematic/model/editor_services.h"
#include "schematic/symedit/picture_copy.h"
#include "schematic/symedit/symbol_doc.h"
#include "schematic/symedit/symbol_edit_commands.h"
#include "schematic/symedit/symbol_tools.h"
#include "schematic/symedit/symbol_view_rules.h"
#include "schematic/view/ui/drawing_view.h"

#include <functional>
#include <memory>
#include <optional>

namespace symedit {

class CSymbolEditView : public schematic::CDrawingView, public SymbolToolHost {
public:
    // The settings are the editor's; prefs is the drawing view's own copy
    // of them (grid and snapping), kept in step by SyncPreferences.
    CSymbolEditView(CSymbolDoc& doc, SymbolEditorSettings& settings, schematic::EditorPreferences& prefs,
                    QWidget* parent = nullptr);
    ~CSymbolEditView() override;

    // Zoom 1, the page's extent, the window at the page's corner, then the
    // symbol fitted into the window.
    void OnInitialUpdate();
    void SetPageExtent(std::int32_t width, std::int32_t height);
    // Fits the symbol (grown by 250) into the window, at most zoom 16.
    void FitToPage();
    // Fits only when the symbol reaches outside the visible area.
    void FitToPageIfOutside();
    // A zoom command (32952-32958, 33019-33025).
    void OnZoomCommand(int command);
    // Moves the first pin onto the grid, and everything else with it.
    void AlignFirstPinToGrid();
    // The grid and snapping settings copied into the drawing view's preferences.
    void SyncPreferences();
    // Arrow keys: with scroll the window moves, else the selection by one step.
    void NudgeSelection(ArrowKey key, bool scroll);
    void SelectNextShape(bool add);

    // Edit commands. Copy puts the selection's pictures (SVG and PNG, as the
    // options ask; both off keeps what the clipboard holds) and then the
    // symbol's own formats on the clipboard; while a text is edited it
    // copies the editor's selection instead. Cut copies, then deletes the
    // selection. Paste places the clipboard's symbol formats, pictures or
    // image at the last click (the editor's text while a text is edited).
    void OnCopy(const SymbolPictureOptions& options = {});
    void OnCut(const SymbolPictureOptions& options = {});
    void OnPaste();
    bool CanCopy() const;
    // Set once something was copied, or while the clipboard holds a format
    // the paste takes.
    bool CanPaste() const;
    // The paste point: the last click (or, before any, a point near the
    // window's top-left corner) in drawing units, inside the page.
    Point32 PastePoint() const;

    SymbolToolMachine& Tools() { return m_tools; }
    CSymbolDoc& Document() { return m_doc; }

    // Told after the document changed through the view (title, commands).
    std::function<void()> onDocumentChanged;
    // Runs an Edit command for a key: Delete and Backspace clear, plus
    // rotates, minus flips horizontally. Unset: Delete deletes the selection.
    std::function<void(SymbolEditCommand)> runCommand;
    // Told at a right-button release (window pixels).
    std::function<void(QPoint)> onContextMenu;
    // The cursor of the current tool: arrow, cross for zooming, I-beam for
    // text, a drawing cross for the rest.
    void UpdateToolCursor();

    // SymbolToolHost
    double GetZoom() const override { return Zoom(); }
    Point32 GetScrollPosition() const override;
    std::unique_ptr<platform::DeviceContext> GetClientDC() override;
    void InvalidateDeviceRect(const Rect32& r, bool erase) override;
    std::unique_ptr<symbols::ShapeTextEditing> OpenTextEditor(symbols::CShapeText& text, Point32 click) override;
    void OnEditEscape() override;
    bool SnapToGridSetting() const override { return m_settings.snapToGrid; }
    Point32 SnapToGrid(Point32 p) const override;
    double GridSetting() const override { return m_settings.gridSpacing; }
    void RepaintAll() override;
    Rect32 PageExtent() const override { return Extent(); }
    void ZoomToBand(Point32 anchor, Point32 current, bool ctrl) override;
    void ScrollViewBy(Point32 distance) override;

    // Paints the symbol at the zoom with the window's top-left at origin
    // (view units); printing leaves out the grid and the page frame.
    void PaintSymbol(platform::DeviceContext& dc, double zoom, Point32 origin);

protected:
    void OnDraw(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab cycle the selection instead of the focus.
    bool focusNextPrevChild(bool) override { return false; }

private:
    Point32 EventPoint(QPoint pixel) const;
    void ShowFeedback();
    void AfterGesture();
    // The press-and-hold timer of the Select tool: pan mode when the cursor
    // stayed within 2 pixels of the press.
    void OnPressHeld();
    // The outline of the items being dragged, at the move so far.
    void DrawDragOutline(platform::DeviceContext& dc);

    CSymbolDoc& m_doc;
    SymbolEditorSettings& m_settings;
    schematic::EditorPreferences& m_prefs;
    SymbolToolMachine m_tools;
    QTimer m_pressTimer;
    std::optional<Point32> m_lastClick; // drawing units, inside the page
    bool m_pasteAvailable = false;
};

} // namespace symedit
