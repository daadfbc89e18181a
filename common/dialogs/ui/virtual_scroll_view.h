// The scrolling base of the suite's large document views: both bars run
// from 0 to 1000, the position is kept in device pixels
// (common/dialogs/virtual_scroll.h), and the painter is not offset: the
// derived view's drawing subtracts ScrollPosition() itself.
#pragma once

#include "common/dialogs/virtual_scroll.h"

#include <QAbstractScrollArea>

namespace korvalen {

class CVirtualScrollView : public QAbstractScrollArea {
public:
    explicit CVirtualScrollView(QWidget* parent = nullptr);

    void SetScrollSizes(int map_mode, int total_width, int total_height, platform::Size32 page = {},
                        platform::Size32 line = {});
    void UpdateBars();
    void ScrollToPosition(platform::Point32 logical);
    void ScrollToDevicePosition(int x, int y);
    QPoint ScrollPosition() const { return {state_.position(0), state_.position(1)}; }
    int GetScrollExtent(int bar) const { return state_.GetScrollExtent(bar); }
    const VirtualScrollState& scroll_state() const { return state_; }

    // Printing starts at the document origin; the screen position comes back
    // afterwards.
    void OnBeginPrinting() { state_.OnBeginPrinting(); }
    void OnEndPrinting() { state_.OnEndPrinting(); }

protected:
    // Draws the document; the painter's origin is the viewport's top-left.
    virtual void OnDraw(QPainter& painter);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void follow(const ScrollMove& move);
    void bar_action(int axis, int action);

    VirtualScrollState state_;
    bool updating_ = false;
    bool sized_ = false;
};

} // namespace korvalen
