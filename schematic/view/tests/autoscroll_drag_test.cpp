// Dragging the selection past the window's edge: the window scrolls a step
// at a time and the dragged outline follows the pointer, so that the items
// land where the pointer is when the button comes up.
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/model/wire.h"
#include "schematic/view/tests/view_window_fixture.h"
#include "schematic/view/ui/drav_page_view.h"
#include "schematic/view/view_geometry.h"
#include <memory>

#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace schematic {
namespace {

void SendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent e(type, at, to->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

TEST(AutoScrollDrag, TheMovedOutlineFollowsTheScroll)
{
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    app.Preferences().snapToGrid = true;
    CDravDrawing drawing(app, nullptr);
    drawing.OnNewDocument();
    CDravPageView view(drawing);
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    view.OnInitialUpdate();

    // A selected wire near the window's top-left corner.
    const Rect32 visible = view.VisibleArea();
    const Point32 left = SnapToGrid(ViewToDrawing({visible.left + 2540, visible.top - 2540}, view.Zoom()), 254);
    auto owned = std::make_unique<CDravWire>(drawing.Pages().front()->CurrentLayer(), left.x, left.y, 2540, 0);
    CDravWire* wire = owned.get();
    drawing.Pages().front()->AddItemWithUndo(std::move(owned), 0);
    wire->SetSelect(true);
    const QPoint grab = view.ViewToPixel(DrawingToView({left.x + 1270, left.y}, view.Zoom()));
    QWidget* port = view.viewport();
    SendMouse(port, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    // Out past the right edge: the outline moves and the window starts to
    // scroll.
    const QPoint outside(port->width() + 20, grab.y());
    SendMouse(port, QEvent::MouseMove, {grab.x() + 30, grab.y()}, Qt::LeftButton);
    SendMouse(port, QEvent::MouseMove, outside, Qt::LeftButton);
    ASSERT_EQ(view.Mouse().Feedback().kind, GestureFeedback::Kind::Move);
    const std::int32_t beforeScroll = view.Mouse().Current().x;
    ASSERT_TRUE(view.AutoScrolling());
    const QPoint origin = view.ScrollPosition();
    view.OnAutoScroll();
    view.OnAutoScroll();
    ASSERT_GT(view.ScrollPosition().x(), origin.x()) << "the window did not scroll";
    const std::int32_t afterScroll = view.Mouse().Current().x;
    EXPECT_GT(afterScroll, beforeScroll) << "the outline stayed behind";

    // The release, where the pointer still is, puts the wire where the
    // outline was.
    const std::int32_t from = wire->GetLocation().x;
    const std::int32_t outlineMove = ViewToDrawing({afterScroll - view.Mouse().Anchor().x, 0}, view.Zoom()).x;
    SendMouse(port, QEvent::MouseButtonRelease, outside, Qt::NoButton);
    EXPECT_NEAR(wire->GetLocation().x - from, outlineMove, 254) << "within a grid step of the outline";
    EXPECT_GT(wire->GetLocation().x - from, 0);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
