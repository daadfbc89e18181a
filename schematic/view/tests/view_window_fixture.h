// An offscreen drawing window for the tests of the page view's widget: the
// program context, one drawing (new, or an example drawing of the build),
// and a page view over its first page shown at a size, with helpers that put
// items on the page and send mouse and key events in the view's pixels.
// The tests' own fixtures derive from it and add what only they need.
#pragma once

#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/model/wire.h"
#include "schematic/view/ui/drav_page_view.h"

#include "platform/automation.h"
#include "platform/message_service.h"

#include <QEvent>
#include <QPoint>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace schematic::test {

// The Edit menu's commands as the page view takes them.
namespace edit_commands {
inline constexpr int kClear = 57632;
inline constexpr int kCopy = 57634;
inline constexpr int kCut = 57635;
inline constexpr int kPaste = 57637;
inline constexpr int kUndo = 57643;
inline constexpr int kRedo = 57644;
} // namespace edit_commands

// An example drawing that the build writes, by its path below the examples
// folder ("amp/amp.DWG").
std::filesystem::path ExampleDrawingPath(const std::string& relative);

// The items of a kind on a page, in layer and list order.
template <class T>
std::vector<T*> ItemsOf(const CDravPage& page)
{
    std::vector<T*> out;
    for (CDravDrwgItem* i : page.AllItems())
        if (auto* t = platform::objectCast<T>(i))
            out.push_back(t);
    return out;
}

class ViewWindow {
public:
    ViewWindow() = default;
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    // Before the drawing is made: snapping on or off, on a grid of 0.254 mm.
    void UseGrid(bool snap);
    // A new drawing ("Config 1", page 1, "Layer 1") with the browser object
    // given (none: the drawing runs without one).
    void NewDrawing(std::shared_ptr<platform::Dispatch> browser = nullptr);
    // An example drawing of the build; false, with what went wrong in
    // problem, when it does not open.
    bool OpenExample(const std::string& relative, std::string& problem);
    // The page view over the drawing's first page, shown at the size, laid
    // out and given its first position.
    void Show(int width = 400, int height = 300);

    CDravPage& Page() const { return *drawing->Pages().front(); }
    // Puts the item on the page's current layer (one undo group of its own).
    template <class T>
    T* AddItem(std::unique_ptr<T> item)
    {
        T* raw = item.get();
        Page().AddItemWithUndo(std::move(item), 0);
        return raw;
    }
    CDravWire* AddWire(Point32 at, Point32 run, std::int32_t width = 0);
    std::vector<CDravWire*> Wires() const { return ItemsOf<CDravWire>(Page()); }

    // ---- input in the view's pixels ----
    QPoint Pixel(Point32 drawingPoint) const { return view->DrawingToPixel(drawingPoint); }
    void Send(QEvent::Type type, QPoint pixel, Qt::MouseButton button, Qt::KeyboardModifiers mods = {});
    // A left-button drag through the pixels (one pixel: a click).
    void Drag(const std::vector<QPoint>& pixels, Qt::KeyboardModifiers mods = {});
    void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // Letters a to z and other keys by their character.
    void Type(const char* keys);

    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing;
    std::unique_ptr<CDravPageView> view;
};

// Recording starts before the window's program context is made and ends
// after it is gone.
struct MessageRecording {
    platform::ScopedRecordingMessages messages;
};

// The window with the messages and beeps of its program recorded.
struct RecordedViewWindow : MessageRecording, ViewWindow {};

} // namespace schematic::test
