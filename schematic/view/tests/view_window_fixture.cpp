/*
 * Builds a drawing and its page view, then feeds the view Qt events as a user's mouse and keys
 * would. The order of calls matters: NewDrawing or OpenExample has to fill the drawing before Show
 * or AddWire dereferences it, and Show has to make the view before any input is sent. Events go
 * through sendEvent, so each has been delivered when its helper returns.
 */
#include "schematic/view/tests/view_window_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace schematic::test {

std::filesystem::path ExampleDrawingPath(const std::string& relative)
{
    return std::filesystem::path(KORVALEN_BIN_DIR) / ".." / "examples" / relative;
}

void ViewWindow::UseGrid(bool snap)
{
    app.Preferences().snapToGrid = snap;
    app.Preferences().gridDivSize = 0.254;
}

void ViewWindow::NewDrawing(std::shared_ptr<platform::Dispatch> browser)
{
    drawing = std::make_unique<CDravDrawing>(app, std::move(browser));
    drawing->OnNewDocument();
}

bool ViewWindow::OpenExample(const std::string& relative, std::string& problem)
{
    // The previous drawing is replaced even when the example then fails to open.
    drawing = std::make_unique<CDravDrawing>(app, nullptr);
    const std::filesystem::path path = ExampleDrawingPath(relative);
    if (std::filesystem::exists(path) && drawing->OnOpenDocument(path.string()))
        return true;
    problem = path.string() + " does not open: build example_drawing_files";
    return false;
}

void ViewWindow::Show(int width, int height)
{
    view = std::make_unique<CDravPageView>(*drawing);
    view->resize(width, height);
    view->show();
    // Lets pending show and layout events run before the view takes its first position.
    QApplication::processEvents();
    view->OnInitialUpdate();
}

CDravWire* ViewWindow::AddWire(Point32 at, Point32 run, std::int32_t width)
{
    auto wire = std::make_unique<CDravWire>(Page().CurrentLayer(), at.x, at.y, run.x, run.y);
    wire->m_lineWidth = width;
    return AddItem(std::move(wire));
}

void ViewWindow::Send(QEvent::Type type, QPoint pixel, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    // Qt leaves the released button out of the held buttons, while a press or a move includes it.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pixel), view->viewport()->mapToGlobal(QPointF(pixel)), button, held, mods);
    QApplication::sendEvent(view->viewport(), &e);
}

void ViewWindow::Drag(const std::vector<QPoint>& pixels, Qt::KeyboardModifiers mods)
{
    // The list must hold at least one pixel, since front and back are undefined on an empty
    // vector.
    Send(QEvent::MouseButtonPress, pixels.front(), Qt::LeftButton, mods);
    for (std::size_t i = 1; i < pixels.size(); ++i)
        Send(QEvent::MouseMove, pixels[i], Qt::LeftButton, mods);
    Send(QEvent::MouseButtonRelease, pixels.back(), Qt::LeftButton, mods);
}

void ViewWindow::Press(int key, Qt::KeyboardModifiers mods)
{
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(view.get(), &e);
}

void ViewWindow::Type(const char* keys)
{
    // Qt's letter keys have the codes of capitals, so 'c' becomes 2 + 65 = 67, Qt::Key_C. Other
    // characters pass as their own code, without modifiers.
    for (const char* k = keys; *k; ++k)
        Press(*k >= 'a' && *k <= 'z' ? *k - 'a' + Qt::Key_A : *k);
}

} // namespace schematic::test
