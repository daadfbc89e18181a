// The window in which a graph document is shown: it paints the document
// into a backing image (so that exclusive-or drag outlines and the hover tip
// can be drawn over it and taken away without a redraw), hands mouse and
// keys to the document's handlers, runs the zoom cursor with its rubber band
// and the hover tip, shows the right-button menu, and draws the graph for
// printing and as SVG or PNG pictures.
#pragma once

#include "viewer/dialogs/graph_view_model.h"
#include "viewer/document/graph_doc.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

class QMenu;
class QMimeData;
class QPainter;

namespace viewerdlg {

class CGraphView : public QWidget, public graph::LabelView {
    Q_OBJECT
public:
    CGraphView(graphdoc::CTrovaDoc& document, graphdoc::ViewerProgram& program, QWidget* parent = nullptr);
    ~CGraphView() override;

    graphdoc::CTrovaDoc& Document() const { return document_; }
    const GraphViewModel& Model() const { return model_; }

    // The one drawing routine for the screen, printers and pictures: the
    // background (screen only, when the document has a colour) and the page.
    void DrawGraph(platform::DeviceContext& dc, const platform::Rect32& target, bool printing, bool draw_cursors);
    // Draws one printed page with the painter (active on the printer or a
    // PDF writer) into the page rectangle (device pixels, margins taken off).
    void PrintPage(QPainter& painter, const QRect& page, const PrintLayout& layout);
    // The layout of a print that no preview set up: the page's width kept
    // in the view's proportion, with the cursors.
    PrintLayout DirectPrintLayout() const;
    // The graph as a picture of that size, as the screen shows it.
    QImage RenderToImage(QSize size, bool draw_cursors = true);
    // Pictures in place of metafiles: SVG (with its size in millimetres from
    // the screen) and PNG bytes.
    QByteArray RenderToSvg(QSize size, bool draw_cursors);
    QByteArray RenderToPng(QSize size, bool draw_cursors);

    // The document changed: the whole graph is drawn again.
    void Refresh();
    // The view became (or stopped being) the active one of the program.
    void Activate(bool active);
    // The zoom cursor's toggle (menu "&Zoom Cursor").
    void ToggleZoomCursor();
    // The view's own commands of the tool bar and menus: the Zoom and Normal
    // tools (Zoom turns the zoom cursor on, Normal off); false for any other
    // id.
    bool RunViewCommand(int id);
    // Their states now (enabled, checked); none for any other id.
    std::optional<MenuItemState> ViewCommandState(int id) const;

    // What the labels ask of their view.
    platform::Rect32 ClientRect() const override;
    void InvalidateRect(const platform::Rect32& rect, bool erase) override;
    // A device context over the backing image for drag outlines; the view
    // shows the image again when the drawing ends.
    std::unique_ptr<platform::DeviceContext> FeedbackDc();
    // Whether the zoom cursor is on (a press on a plot then zooms).
    bool ZoomCursorOn() const { return model_.ZoomCursor(); }

    // The right-button menu for the point (built, not shown).
    std::unique_ptr<QMenu> BuildContextMenu(const QPoint& release_point);

    // The MIME type of a clipboard format name.
    static QString MimeTypeOf(const std::string& format);
    // What dragging the data over the point would do (and its message).
    DragDecision DragOverDecision(const QMimeData& data, const QPoint& point, bool ctrl, bool from_here) const;

signals:
    // The view's status texts for the main frame's first pane (empty: the
    // idle message).
    void StatusText(const QString& text);
    // Feedback of traces dragged over the view (the main frame's drag
    // message), and traces dropped on it for the document to take.
    void DragMessage(const QString& text);
    void TracesDropped(const QMimeData* data, Qt::DropAction action, const QPoint& point);
    // The zoom cursor went on or off (the tool bar shows which tool is on).
    void ZoomCursorChanged(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A hidden view shows no tip; its window may be closing with its
    // document, which is gone before the window is deleted.
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void EnsureBacking();
    platform::DeviceCaps ScreenCaps() const;
    void RecordModifiers(const QMouseEvent& event);
    // What the document's mouse handlers are handed, and what the view does
    // with their response.
    graphdoc::MouseInput MakeMouseInput();
    void CarryOut(const graphdoc::MouseResponse& response);
    void SetPointerShape(graphdoc::PointerShape shape);
    void ShowStatus(const std::string& text);
    void HoverTimerFired();
    void EraseTip();
    void DrawBand(const platform::Rect32& band);
    void ReleaseZoom(const QPoint& point);
    void ZoomCursorEnded();
    void RunMenuCommand(int id);
    bool PassKeyToDocument(const QKeyEvent& event);
    // The zoom of the wheel and the keys about a point of the view (about
    // the current plot's middle for a point outside every plot).
    void ZoomAtPointer(double factor);
    void ZoomAt(const platform::Point32& point, double factor);

    graphdoc::CTrovaDoc& document_;
    graphdoc::ViewerProgram& program_;
    GraphViewModel model_;
    QImage backing_;
    bool dirty_ = true;
    QTimer hover_timer_;
    // The pixels the hover tip covers, put back when it goes.
    QImage under_tip_;

public:
    // --- Rich text of the labels: the view offers its document's converter
    // (which the document's rich labels draw through).
    void DrawRichText(platform::DeviceContext& dc, const std::string& rtf, const platform::Rect32& format_rect,
                      const platform::Rect32& page_rect, std::uint32_t back_colour) const
    {
        document_.GetRichTextConverter().DrawRichText(dc, rtf, format_rect, page_rect, back_colour);
    }
    std::string PlainToRichText(const std::string& text, platform::Size32& size) const
    {
        return document_.GetRichTextConverter().PlainToRichText(text, size);
    }
    std::string RichTextToPlain(const std::string& rtf) const
    {
        return document_.GetRichTextConverter().RichTextToPlain(rtf);
    }
};

// Maps a Qt key to the virtual key code the document's handler takes (0:
// none).
int VirtualKeyOf(int qt_key);

} // namespace viewerdlg
