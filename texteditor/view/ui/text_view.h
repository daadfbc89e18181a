// The text view window: paints the visible lines of a document's line
// store, places the caret, and turns keys, mouse, clipboard and drag and
// drop into the actions of ViewEditor. Only the lines inside the window are
// measured and painted, so a file of a million lines scrolls as fast as a
// short one.
#pragma once

#include "texteditor/text_document.h"
#include "texteditor/text_search.h"
#include "texteditor/view/text_layout.h"
#include "texteditor/view/view_editor.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QTimer>

#include <array>
#include <memory>
#include <string>

namespace texteditor {

// What the views of one program share: the text of the last search, the
// default display font, and the flag that makes the next drag move ignored
// (after a dialog closed over a view).
struct TextViewShared {
    std::string lastSearchText;
    QFont defaultFont;
    bool ignoreNextMouseMove = false;
};

// Widths from a Qt font, characters taken as Latin-1 bytes.
// The font is drawn without kerning or shaping (LayoutFont), so a run is
// as wide as its characters' advances together: each byte's advance is
// taken from the font once, and a run of any length is measured in one pass
// over its bytes.
class QtFontMeasure final : public TextMeasure {
public:
    explicit QtFontMeasure(const QFont& font);
    int RunWidth(std::string_view run) const override;

private:
    std::array<qreal, 256> advances_{};
};

// The font as the view draws it: without kerning and without shaping, so
// that what QtFontMeasure measures is where the characters are drawn.
QFont LayoutFont(QFont font);

// The per-view search state: what Find Again, Find Last and Replace use.
struct ViewSearchState {
    SearchOptions options;
    std::string replaceText;
    bool forward = true;
    bool replaceReady = false;
};

class CLexmo5View : public QAbstractScrollArea {
    Q_OBJECT
public:
    CLexmo5View(CLexmo5Doc& doc, TextViewShared& shared, QWidget* parent = nullptr);
    ~CLexmo5View() override;

    CLexmo5Doc& Document() noexcept { return doc_; }
    ViewEditor& Editor() noexcept { return Ed(); }
    const ViewEditor& Editor() const noexcept { return Ed(); }
    ViewSearchState& Search() noexcept { return search_; }
    TextViewShared& Shared() noexcept { return shared_; }

    // ---- Fonts ----
    const QFont& DisplayFont() const noexcept { return font_; }
    void SetDisplayFont(const QFont& font);
    int LineHeight() const noexcept { return geometry_.lineHeight; }

    // ---- Commands ----
    void Undo();
    void Redo();
    void Copy();
    void CopyAppend();
    void Cut();
    void CutAppend();
    void Paste();
    void DeleteSelection();
    void SelectAll();
    // Find Again (forward) or Find Last (backward) for the last search text.
    bool FindAgain(bool forward);
    // Searches with the view's options from the caret; false (and a beep)
    // when nothing is found.
    bool FindText(const SearchOptions& options, bool forward);
    // Highlights every match of the last search text; false when none.
    bool ShowAll();
    void ReplaceAndStop();
    void GoToLine(std::int32_t oneBasedLine);
    void ToggleBookmark();
    void NextBookmark(bool forward);
    void SelectIncludedBlock();
    // The selected text of the selection's first line (Open Selection).
    std::string SelectionFirstLine() const;
    // The help topic of the line at a point of the window, 0 when none.
    int HelpTopicAt(QPoint point) const;

    // After the text changed from elsewhere (another view, a reload).
    void TextChangedElsewhere();
    // Scrolls so that the caret is visible.
    void EnsureCaretVisible(bool quarterDown = false);
    void Beep() const;

signals:
    // The text or the selection changed (menus update, sibling views repaint).
    void TextEdited();
    void SelectionChanged();
    // The view took the keyboard focus (the pane the commands act on).
    void Focused();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool viewportEvent(QEvent* event) override;

private:
    ViewEditor& Ed() const;
    ViewGeometry Geometry() const;
    TextPos PosAt(QPoint point) const;
    void AfterAction(ViewAction action, bool textChanged);
    void UpdateScrollBars();
    void PaintLine(QPainter& painter, std::int32_t line, int y);
    bool HandleMoveKey(QKeyEvent* event);
    void StartDrag();
    void AutoScrollTick();
    void PageMove(bool down);
    void PutOnClipboard(const std::string& text);

    CLexmo5Doc& doc_;
    TextViewShared& shared_;
    mutable ViewEditor editor_;
    ViewSearchState search_;
    QFont font_;
    std::unique_ptr<QtFontMeasure> measure_;
    ViewGeometry geometry_;
    int widestLine_ = kInitialWidestLine;
    int blankWidth_ = 8;
    bool caretShown_ = true;
    bool painted_ = false;
    QTimer caretBlink_;
    QTimer autoScroll_;
    QPoint autoScrollPoint_;
    // Mouse tracking.
    bool buttonDown_ = false;
    bool lineSelecting_ = false;
    bool dragPending_ = false;
    bool droppedHere_ = false;
    std::int32_t lineAnchor_ = 0;
    QElapsedTimer clock_;
    qint64 lastDoubleClickMs_ = -1'000'000;
    QPoint pressPoint_;
    TextPos lastDragPos_;
};

} // namespace texteditor
