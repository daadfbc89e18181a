// What the shape classes need from the programs that host them: the drawing
// settings ("MinPrintLine", colour printing, the connection-dot size, the
// view's scale, the keyboard state during drags, the graphics engine that
// decides how coordinates are limited), and the view that a shape
// invalidates. A host owns its settings and lends them to the device contexts
// it draws on; a context without any draws with the defaults.
#pragma once

#include "platform/device_context.h"
#include "platform/records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace symbols {

class CShapeText;

using platform::Point32;
using platform::Rect32;
using platform::Size32;

// How the graphics engine limits coordinates. On the NT family every Safe
// drawing wrapper calls the primitive directly; on the 16-bit engines
// (Windows 9x, Win32s) out-of-range figures are redrawn in a coarser mapping.
enum class GraphicsPlatform {
    WindowsNT,
    Windows9x,
    Win32s,
};

// The drawing settings of a host. The user-interface thread that draws with
// them is the only one that changes them.
struct SymbolSettings : platform::DrawingSettings {
    // "MinPrintLine" of the "Preferences" section: the thinnest pen used
    // when printing, in 0.01 mm.
    std::int32_t minPrintLine = 25;
    // The print preview's "Print Co&lor" check box.
    bool colorPrinting = false;
    // The scale factor of the view that draws (1.0 when there is none).
    double viewScale = 1.0;
    // The drawing's connection-dot size factor.
    double connectionDotSize = 1.0;
    // Whether the Shift key is held down (asked during drags). None: never.
    std::function<bool()> shiftKeyDown;
    GraphicsPlatform platform = GraphicsPlatform::WindowsNT;
};

// The settings lent to the context, or the defaults when it has none.
const SymbolSettings& SettingsOf(const platform::DeviceContext& dc);

// A device context for measuring texts: a recording context with fixed
// metrics, so that measured boxes do not depend on the screen.
std::unique_ptr<platform::DeviceContext> CreateMeasuringDC();

// Platform tests of the settings in force on a context.
bool IsWindowsNT(const platform::DeviceContext& dc);
bool IsWindows9x(const platform::DeviceContext& dc);
bool IsWin32s(const platform::DeviceContext& dc);
bool IsShiftKeyDown(const platform::DeviceContext& dc);

// Rectangle helpers. A y-up rectangle has top greater than bottom.
// The point-in-rectangle test for ordinary (top below bottom) and y-up
// rectangles.
bool PtInRectEx(const Rect32& r, std::int32_t x, std::int32_t y);
// The union of two rectangles, either of which may be empty; result whether
// the union is non-empty.
bool UnionRectEx(Rect32& dest, const Rect32& a, const Rect32& b);
// Puts right >= left and top >= bottom.
Rect32& NormalizeRectYUp(Rect32& r);
// Nearest integral value, halves away from zero.
double RoundToInt(double v);

// Shows one of the library's messages over the main window (no caption, OK).
void ShowShapeMessage(const std::string& text);

// An in-place text editor open over a text shape: closing it (destroying the
// object) writes the text, its lines and the new box back into the shape.
class ShapeTextEditing {
public:
    virtual ~ShapeTextEditing() = default;
};

// The view a shape invalidates: the schematic or symbol editor's window.
class CShapeView {
public:
    virtual ~CShapeView() = default;
    // The zoom between symbol units and the view's logical units.
    virtual double GetZoom() const = 0;
    // The scroll position in device pixels.
    virtual Point32 GetScrollPosition() const = 0;
    // A device context of the window (used with the HIMETRIC mapping).
    virtual std::unique_ptr<platform::DeviceContext> GetClientDC() = 0;
    // Marks a rectangle of the window (device pixels) for repainting.
    virtual void InvalidateDeviceRect(const Rect32& r, bool erase) = 0;
    // Opens the in-place text editor over a text shape; a click point other
    // than (0, 0) (device pixels of the view) puts the caret under it. The
    // views of the programs open symbols_ui's CShapeTextEdit in their window;
    // a view without windows opens none.
    virtual std::unique_ptr<ShapeTextEditing> OpenTextEditor(CShapeText&, Point32 /*click*/) { return nullptr; }
    // Escape pressed in the in-place text editor: the view ends the editing.
    virtual void OnEditEscape() {}
};

// Converts a symbol-space rectangle (y up) to the device rectangle that a
// view invalidates: multiplied by the zoom, grown by growLogical on each side,
// converted by dc (or the view's own in MM_HIMETRIC when dc is null), grown
// by 10 pixels plus extraPixels, moved by the scroll position.
void InvalidateSymbolRect(CShapeView& view, platform::DeviceContext* dc, const Rect32& symbolRect, double growLogical,
                          std::int32_t extraPixels = 0);

} // namespace symbols
