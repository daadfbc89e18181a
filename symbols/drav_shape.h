// CDravShape: the base class of every graphic element of a symbol, with the
// orientation codes shared by the whole system, the pen and brush set-up of
// every shape's drawing, the drag protocol, the handle squares and the base
// stream format (origin x, origin y, pen width).
//
// Coordinates are 32-bit integers in 0.01 mm with y up. A draw call places a
// symbol point (x, y) at (x0, y0) + O(trunc(s x), trunc(s y)), where O is the
// point mapping of the orientation code and every product with the scale is
// truncated toward zero on its own.
#pragma once

#include "platform/archive.h"
#include "platform/device_context.h"
#include "platform/records.h"
#include "platform/runtime_class.h"
#include "symbols/gdi_utils.h"
#include "symbols/symbol_services.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace symbols {

using platform::DeviceContext;

// Orientation codes: 0 as drawn, 1 quarter turn clockwise, 2 half turn, 3
// quarter turn counter-clockwise, 5 mirrored left to right, 6 mirrored then
// turned clockwise, 7 mirrored top to bottom, 8 mirrored then turned
// counter-clockwise. 4 is not assigned; it and codes above 8 act as 0.
Point32 OrientPoint(int code, std::int32_t x, std::int32_t y);
// The direction angle t (radians) under the code.
double OrientAngle(int code, double t);
// Codes 1, 3, 6 and 8 exchange the axes.
bool IsAxisExchanging(int code);
// The drawing model's item operations on codes: a quarter turn steps 0, 1,
// 2, 3, 0 and 5, 6, 7, 8, 5; a mirror exchanges 0-5, 1-8, 2-7, 3-6.
int RotateOrientationCode(int code);
int MirrorOrientationCode(int code);

// The placed position of the symbol point (x, y).
Point32 PlacePoint(std::int32_t x0, std::int32_t y0, double scale, int orientation, std::int32_t x, std::int32_t y);
// The point turned a quarter clockwise about (cx, cy).
inline Point32 RotateQuarterAbout(Point32 p, std::int32_t cx, std::int32_t cy)
{
    return {cx + p.y - cy, cy - (p.x - cx)};
}
// a + b clamped to +-2147483647 (for values that data can make arbitrarily large).
std::int32_t AddClamped(std::int64_t a, std::int64_t b);
// A placed point plus the scaled, oriented offset (u, v).
Point32 PlaceOffset(Point32 base, double scale, int orientation, std::int32_t u, std::int32_t v);
// (x0 + trunc(s x), y0 + trunc(s y)): placement without orientation.
Point32 PlainPlace(std::int32_t x0, std::int32_t y0, double scale, std::int32_t x, std::int32_t y);
// The placed position of (x, y) moved by the pointer offset (ox, oy): the
// offset is added to the mapped point before scaling, so that an outline
// follows the pointer whatever the orientation.
Point32 PlaceMoved(std::int32_t x0, std::int32_t y0, double scale, int orientation, std::int32_t x, std::int32_t y,
                   std::int32_t ox, std::int32_t oy);

// A read position in the records of a 7.x symbol. Readers check the bytes
// left before they take a record.
struct OldRecordCursor {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    bool Has(std::size_t n) const { return pos <= size && size - pos >= n; }
    // The signed 16-bit value at offset off of the current record.
    std::int16_t Int16At(std::size_t off) const;
    void Advance(std::size_t n) { pos = Has(n) ? pos + n : size; }
};
// 7.x coordinates (0.001 inch, y down) to symbol units.
std::int32_t OldToX(std::int32_t v);
std::int32_t OldToY(std::int32_t v);

// Clipboard record kinds.
enum TransferKind : std::int32_t {
    kTransferLine = 1,
    kTransferPolyLine = 2,
    kTransferOval = 3,
    kTransferPin = 4,
    kTransferRect = 5,
    kTransferRoundRect = 6,
    kTransferPolygon = 7,
    kTransferArc = 8,
    kTransferHalfEllipse = 9,
    kTransferBezier = 10,
    kTransferText = 11,
    kTransferBitmap = 12,
};

// EDIF figure groups.
enum FigureKind : int {
    kFigureNone = 0,
    kFigureLine = 2,
    kFigureClosed = 3,
    kFigureText = 4,
};

// Fill values of closed shapes.
enum ShapeFill : std::int32_t {
    kFillBackground = 0,
    kFillHollow = 1,
    kFillSolid = 2,
};

// A stored or chosen fill word as a fill value: anything but the background
// or hollow fill is solid.
inline std::int32_t FillOf(std::int32_t word)
{
    return word == kFillBackground || word == kFillHollow ? word : kFillSolid;
}

class CDravShape : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CDravShape)
public:
    CDravShape();
    explicit CDravShape(Point32 origin);
    // Copies origin, pen width, selected and fill; pen style, drag offset and
    // the drawing tools start cleared.
    CDravShape(const CDravShape& other);
    CDravShape& operator=(const CDravShape&) = delete;
    ~CDravShape() override;

    // Origin x, origin y, pen width.
    void serialize(platform::Archive& ar) override;

    // Rectangle {left, top, right, bottom} in symbol units, top the larger y.
    virtual Rect32 GetBoundingRect() const;
    // A heap copy, or null (after the class's message) when memory runs out.
    virtual std::unique_ptr<CDravShape> Duplicate() const;
    virtual void SetFont(const platform::LogFont* font);
    virtual const platform::LogFont* GetFont() const;
    virtual void SetJustifyId(int id);
    virtual int GetJustifyId() const;
    // With keepTools the caller has selected pen and brush already.
    virtual void Draw(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                      bool keepTools);
    virtual void DrawHandles(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0);
    // The drag protocol: (dx, dy) is the total offset; handle 0 moves the
    // whole shape, a handle number only that handle.
    virtual void Drag(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, int orientation,
                      std::int32_t dx, std::int32_t dy, int handle, bool first, bool commit);
    // The Shift variant of Drag, which keeps direction or proportions.
    virtual void DragConstrained(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::int32_t dx,
                                 std::int32_t dy, int handle, bool first, bool commit);
    virtual bool HitTest(std::int32_t x, std::int32_t y, double scale) const;
    virtual bool IsInRect(const Rect32& rect) const;
    virtual int HitTestHandle(std::int32_t x, std::int32_t y, double scale) const;
    virtual Point32 GetHandlePoint(int handle) const;
    // Exchanges the undoable state with another shape of the same class.
    virtual void SwapGeometry(CDravShape& other);
    virtual void FlipHorizontal(std::int32_t cx, std::int32_t cy);
    virtual void FlipVertical(std::int32_t cx, std::int32_t cy);
    // Quarter turn clockwise about (cx, cy).
    virtual void Rotate90About(std::int32_t cx, std::int32_t cy);
    // Appends the clipboard record to out; result the bytes of the record's
    // share. A null out writes nothing and returns 0.
    virtual std::size_t WriteTransferRecord(std::vector<std::uint8_t>* out) const;
    virtual void Invalidate(CShapeView& view, DeviceContext* dc) const;
    virtual bool HasFreeHandles() const;
    virtual void SetKind(int kind);
    virtual void Scale(double factor);
    // A vertex within 100 (scaled units) of the point, in scaled units; (0, 0)
    // when none.
    virtual Point32 SnapPoint(std::int32_t x, std::int32_t y, double scale) const;
    virtual void SetLabelOffset(std::int32_t dx, std::int32_t dy);
    // Same geometry; the caller has compared the classes.
    virtual bool IsEqual(const CDravShape& other) const;
    // Quarter turn counter-clockwise about (0, 0).
    virtual void RotateAboutOrigin();
    // Mirror about x = 0.
    virtual void FlipAboutOrigin();
    virtual bool IsDegenerate() const;
    virtual void WriteEdif(int level, std::ostream& out, bool closed) const;
    virtual int GetFigureKind() const;

    // Pen and brush for drawing this shape; RestoreDrawTools puts back what
    // was selected before.
    void SelectDrawTools(DeviceContext& dc, double scale, bool fill);
    void RestoreDrawTools(DeviceContext& dc);
    // Runs draw between SelectDrawTools and RestoreDrawTools, or on its own
    // when the caller keeps the tools it has selected.
    template <class Draw>
    void DrawWithTools(DeviceContext& dc, double scale, bool fill, bool keepTools, Draw draw)
    {
        if (!keepTools)
            SelectDrawTools(dc, scale, fill);
        draw();
        if (!keepTools)
            RestoreDrawTools(dc);
    }

    // Handle squares: 100 logical units on each side of a placed point.
    static constexpr std::int32_t kHandleHalf = 100;

    // Data.
    Point32 m_origin;
    std::uint32_t m_penWidth = 0; // 0.01 mm; CShapeText keeps its table form here
    std::int32_t m_penStyle = 0;  // 0 solid
    bool m_selected = false;
    Point32 m_dragOffset;
    std::int32_t m_fill = kFillBackground;

protected:
    // Draws squares around the given placed points (black, NOT-XOR).
    static void DrawHandleSquares(DeviceContext& dc, const std::vector<Point32>& placed);
    // The 1-based number of the first handle point (symbol units) whose square
    // of trunc(100 / scale) contains the point; 0 when none or not selected.
    int HitHandleList(const std::vector<Point32>& handles, std::int32_t x, std::int32_t y, double scale) const;
    // The common drag protocol: erase the outline at the stored offset (unless
    // first), draw it at the new one, never at (0, 0) unless drawAtZero.
    template <class Outline>
    void RunDragProtocol(std::int32_t dx, std::int32_t dy, bool first, Outline outline, bool drawAtZero = false)
    {
        if (first)
            m_dragOffset = {};
        else if (m_dragOffset == Point32{dx, dy})
            return;
        if (!first && (drawAtZero || m_dragOffset != Point32{}))
            outline(m_dragOffset.x, m_dragOffset.y);
        if (drawAtZero || dx != 0 || dy != 0)
            outline(dx, dy);
        m_dragOffset = {dx, dy};
    }
    // Runs a copy constructor, showing the message when memory runs out.
    template <class T>
    static std::unique_ptr<CDravShape> DuplicateAs(const T& self, const char* message)
    {
        try {
            return std::unique_ptr<CDravShape>(new T(self));
        } catch (const std::bad_alloc&) {
            ShowShapeMessage(message);
            return nullptr;
        }
    }
    // Appends kind, x, y and pen width.
    void PutTransferHeader(std::vector<std::uint8_t>& out, std::int32_t kind) const;
    // Writes "(figureGroupOverride (penWidth %d))" when the pen width is not 0.
    void WritePenWidthOverride(int level, std::ostream& out) const;

private:
    bool m_penSelected = false;
    bool m_havePrevPen = false;
    platform::Pen m_prevPen;
    bool m_brushSelected = false;
    bool m_havePrevBrush = false;
    platform::Brush m_prevBrush;
};

// The largest coordinate or size a stored shape may hold (about 2.7 km):
// sums of a few of them stay within 32 bits. Readers refuse larger values.
inline constexpr std::int32_t kMaxCoordinate = 1 << 28;
// Throws an archive error when a value read lies outside +-kMaxCoordinate.
void CheckStoredCoordinates(std::initializer_list<std::int64_t> values);

// Helpers for the byte records of the clipboard.
void AppendLE32(std::vector<std::uint8_t>& out, std::int32_t v);
void AppendLE32(std::vector<std::uint8_t>& out, std::uint32_t v);

// Bounding rectangle {min x, max y, max x, min y} of points.
Rect32 BoundsOf(const Point32* points, std::size_t count);

// Reading and writing a point array in the class library's array form.
void SerializePoints(platform::Archive& ar, std::vector<Point32>& points);

} // namespace symbols
