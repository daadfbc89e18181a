// A label: a small box of text floating over the graph area of a graph
// document, a free comment or a measurement tied to a trace. CBaseLabel holds
// what every kind of label shares: position, border and background, the drag
// state, the linked traces with their measured x values, the measurement kind
// and the settings of labels that follow the master trace.
//
// Ownership: the document owns its labels; a label owns neither its document
// nor its traces.
#pragma once

#include "platform/archive.h"
#include "platform/records.h"
#include "platform/runtime_class.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"

#include <cfloat>
#include <cstdint>
#include <string>

namespace platform {
class DeviceContext;
}

namespace graph {

// The window a label is shown in: its client rectangle and its repainting.
class LabelView {
public:
    virtual ~LabelView() = default;
    virtual platform::Rect32 ClientRect() const = 0;
    virtual void InvalidateRect(const platform::Rect32& rect, bool erase) = 0;
};

// Measurement kinds (menu command ids) that the labels know by number.
enum LabelKind : int {
    kLabelPlain = 0,
    kLabelMean = 35030,
    kLabelMax = 35031,
    kLabelMin = 35032,
    kLabelPeakToPeak = 35033,
    kLabelRms = 35034,
    kLabelStdDev = 35035,
    kLabelCursor0 = 35038,
    kLabelCursor1 = 35039,
    kLabelCursorDx = 35040,
    kLabelCursorDy = 35041,
    kLabelComment = 35042,
    kLabelAuto = 35043,
};

// Anchor styles.
enum LabelAnchorStyle : int {
    kAnchorNone = 0,
    kAnchorArrow = 1,
    kAnchorCircle = 2,
    kAnchorDot = 3,
    kAnchorVerticalDimension = 4,
    kAnchorHorizontalDimension = 5,
};

// Text justification of plain text labels.
enum LabelJustify : int { kJustifyLeft = 0, kJustifyCenter = 1, kJustifyRight = 2 };

// What a text label adds to the common part of its script export.
struct LabelScriptText {
    bool rich = false;
    // The label's text as plain text (a rich label's plain text).
    std::string text;
    int justify = kJustifyLeft;
    bool rotated = false;
    bool transparent = false;
};

class CBaseLabel : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CBaseLabel)
public:
    // Position units: 1/10000 of the graph area's width and height.
    static constexpr int kPositionScale = 10000;

    CBaseLabel();
    CBaseLabel(GraphDocument* document, int x, int y);
    // Copies every field except the tracking rectangle and the selection.
    CBaseLabel(const CBaseLabel& other);
    CBaseLabel& operator=(const CBaseLabel&) = delete;
    ~CBaseLabel() override = default;

    // Virtual operations, in their table's order.
    void serialize(platform::Archive& ar) override;
    virtual void Invalidate(LabelView* view) const;
    virtual void SetDocument(GraphDocument* document);
    virtual bool HitTestAnchor(const platform::Point32& point) const;
    virtual bool DragAnchor(platform::DeviceContext& dc, int unused, const platform::Point32& offset, bool finish);
    virtual CGraphTrace* GetTrace() const;
    virtual CGraphTrace* GetSecondTrace() const;
    virtual std::string ExportScript() const;
    virtual bool HasRelativeFont() const;
    virtual void SetFontSizeMode(int mode);
    virtual int GetFontSizeMode() const;
    virtual void SetPosition(const platform::Point32& pixel, const LabelView& view);
    virtual void TrackMove(platform::DeviceContext& dc, const platform::Point32& offset, const LabelView* view);
    virtual void SwapValues(CBaseLabel& other);
    virtual CBaseLabel* Duplicate() const;
    // Drawing belongs to the text labels; the base label draws nothing.
    virtual void Draw(platform::DeviceContext& dc, const platform::Rect32& graph_area);

    // The box at the last screen drawing (top = origin y - height).
    platform::Rect32 GetBoxRect() const;
    // The centre of the box, where anchor lines start.
    platform::Point32 GetAttachPoint() const;
    // How many leading lines of the text the measurement produced.
    int GetGeneratedLineCount() const;
    // The common script text of the text labels.
    std::string ExportCommonScript(const LabelScriptText& label) const;

    GraphDocument* Document() const { return document_; }
    platform::Point32 position{};
    bool border = true;
    platform::Point32 box_origin{};
    platform::Size32 box_size{};
    std::uint32_t background_colour = 0xFFFFFF;
    CGraphPlot* print_plot = nullptr;
    int print_band = 0;
    platform::Point32 print_position{};
    bool selected = false;
    platform::Rect32 tracking_rect{};
    std::string added_text;
    CGraphTrace* trace = nullptr;
    double anchor_x = DBL_MAX;
    platform::Rect32 anchor_hit_rect{};
    int anchor_style = kAnchorNone;
    bool anchor_fixed = true;
    int kind = kLabelPlain;
    double range_start = -DBL_MAX;
    double range_end = DBL_MAX;
    bool link_on = false;
    bool link_trace_x = false;
    bool link_trace_y = false;
    bool link_master_x = false;
    bool link_master_y = false;
    int link_cursor = 1;
    CGraphTrace* second_trace = nullptr;
    double second_anchor_x = DBL_MAX;
    platform::Rect32 spare_rect{};

private:
    void Store(platform::Archive& ar) const;
    void Load(platform::Archive& ar);
    void LoadDocument(platform::Archive& ar);
    bool CoversWholeData() const;
    void ExportTraceLines(std::string& out, const LabelScriptText& label) const;
    std::string CreationCommand(const LabelScriptText& label) const;
    // Sets the position from a pixel point of a client rectangle.
    void PositionFromPixels(const platform::Point32& pixel, const platform::Rect32& client);

    GraphDocument* document_ = nullptr;
};

} // namespace graph
