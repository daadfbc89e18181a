// Measurement labels: a text or rich-text label tied to trace data. A point
// label draws a line from its box to one trace point, ending in an arrow, a
// circle or a dot; a difference label draws dimension lines between two
// trace points. The anchor data (traces, x values, style, range, link
// settings) lives in the label; the anchor parts only draw and drag.
#pragma once

#include "viewer/graph/graph_text_label.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace graph {

// The text of a label linked to the master trace: the lines asked for of the
// master's and the trace's x and y at the master plot's link cursor.
std::string BuildLinkText(const CGraphTrace* trace, const CGraphTrace* master, int link_cursor, bool master_x,
                          bool master_y, bool trace_x, bool trace_y, int legend_digits);

// The anchor style and fixed flag a kind gives a point or a difference label.
struct AnchorSetting {
    int style = kAnchorNone;
    bool fixed = true;
};
AnchorSetting PointAnchorSetting(int kind, bool rich);
AnchorSetting DiffAnchorSetting(int kind);

// The line from a label's box to one trace point, and its mark.
class CPointAnchor {
public:
    explicit CPointAnchor(CBaseLabel* owner_label) : owner(owner_label) {}
    virtual ~CPointAnchor() = default;
    CPointAnchor(const CPointAnchor&) = delete;
    CPointAnchor& operator=(const CPointAnchor&) = delete;

    // Moves the ghost of a circle mark along the trace (the caller inverts);
    // true when finish moved the anchor x.
    virtual bool DragAnchor(platform::DeviceContext& dc, int unused, const platform::Point32& offset, bool finish);
    virtual bool HitTest(const platform::Point32& point) const;
    virtual void InvalidateAnchor(LabelView* view);
    virtual void DrawAnchor(platform::DeviceContext& dc, const platform::Rect32& area);

    // The mark at q and the line to it from the box (q may move to the
    // edge of a circle).
    void DrawAnchorMark(platform::DeviceContext& dc, int w, platform::Point32 q);
    static void DrawArrowHead(platform::DeviceContext& dc, int w, const platform::Point32& tip, double angle,
                              std::uint32_t colour);

    platform::Rect32 drag_rect{};
    CBaseLabel* owner;

protected:
    // The pixel of x value a on trace t (log_x: the axis is logarithmic);
    // none without a plot or where the trace has no value.
    static std::optional<platform::Point32> PointOf(double a, const CGraphTrace* t, bool log_x, bool via_master);
    // Anchor pen width w and the current trace's line width f.
    int BorderWidth() const;
    int MarkWidth() const;
    std::uint32_t BorderColour() const;
    void SelectAnchorPen(platform::DeviceContext& dc) const;
    // Saves the device context, keeps the lines out of the label's box,
    // selects the anchor pen and clips to the plot when a point lies
    // outside it; the answer is what restoreDC takes back.
    int BeginAnchorDrawing(platform::DeviceContext& dc, const CGraphPlot& plot,
                           std::initializer_list<platform::Point32> points) const;
};

// Dimension lines between two trace points.
class CDiffAnchor : public CPointAnchor {
public:
    explicit CDiffAnchor(CBaseLabel* owner_label) : CPointAnchor(owner_label), owner2(owner_label) {}

    bool DragAnchor(platform::DeviceContext&, int, const platform::Point32&, bool) override { return false; }
    bool HitTest(const platform::Point32&) const override { return false; }
    void InvalidateAnchor(LabelView* view) override;
    void DrawAnchor(platform::DeviceContext& dc, const platform::Rect32& area) override;
    void DrawDimension(platform::DeviceContext& dc, int w, const platform::Point32& q1, const platform::Point32& q2);

    CBaseLabel* owner2;
    int unused = 0;

private:
    void DrawHorizontal(platform::DeviceContext& dc, int s, const platform::Point32& q1, const platform::Point32& q2);
    void DrawVertical(platform::DeviceContext& dc, int s, const platform::Point32& q1, const platform::Point32& q2);
};

// A text part with an anchor part: both act on every label operation.
template <class Text, class Anchor>
class AnchoredLabel : public Text, public Anchor {
public:
    void Invalidate(LabelView* view) const override
    {
        Text::Invalidate(view);
        // The anchor may follow the master cursor while it invalidates.
        const_cast<AnchoredLabel*>(this)->Anchor::InvalidateAnchor(view);
    }
    bool HitTestAnchor(const platform::Point32& point) const override { return Anchor::HitTest(point); }
    bool DragAnchor(platform::DeviceContext& dc, int unused, const platform::Point32& offset, bool finish) override
    {
        return Anchor::DragAnchor(dc, unused, offset, finish);
    }
    void Draw(platform::DeviceContext& dc, const platform::Rect32& area) override
    {
        Text::Draw(dc, area);
        Anchor::DrawAnchor(dc, area);
    }

protected:
    AnchoredLabel() : Anchor(this) {}
    template <class... TextArgs>
    explicit AnchoredLabel(TextArgs&&... args) : Text(std::forward<TextArgs>(args)...), Anchor(this)
    {
    }
    AnchoredLabel(const AnchoredLabel& other) : Text(other), Anchor(this) {}
};

class CPointLabel : public AnchoredLabel<CTextLabel, CPointAnchor> {
    KORVALEN_DECLARE_SERIAL(CPointLabel)
public:
    CPointLabel();
    CPointLabel(GraphDocument* document, int x, int y, const std::string& text, const platform::LogFont& font,
                CGraphTrace* trace, double anchor_x, int kind, double range_start, double range_end);
    CPointLabel(const CPointLabel& other);
    CBaseLabel* Duplicate() const override;
};

class CRichPointLabel : public AnchoredLabel<CRichTextLabel, CPointAnchor> {
    KORVALEN_DECLARE_SERIAL(CRichPointLabel)
public:
    CRichPointLabel();
    CRichPointLabel(GraphDocument* document, int x, int y, int text_width, int text_height, const std::string& rtf,
                    CGraphTrace* trace, double anchor_x, int kind, double range_start, double range_end);
    CRichPointLabel(const CRichPointLabel& other);
    CBaseLabel* Duplicate() const override;
};

class CDiffLabel : public AnchoredLabel<CTextLabel, CDiffAnchor> {
    KORVALEN_DECLARE_SERIAL(CDiffLabel)
public:
    CDiffLabel();
    CDiffLabel(GraphDocument* document, int x, int y, const std::string& text, const platform::LogFont& font,
               CGraphTrace* trace, double anchor_x, CGraphTrace* second_trace, double second_anchor_x, int kind,
               double range_start, double range_end);
    CDiffLabel(const CDiffLabel& other);
    CBaseLabel* Duplicate() const override;
};

class CRichDiffLabel : public AnchoredLabel<CRichTextLabel, CDiffAnchor> {
    KORVALEN_DECLARE_SERIAL(CRichDiffLabel)
public:
    CRichDiffLabel();
    CRichDiffLabel(GraphDocument* document, int x, int y, int text_width, int text_height, const std::string& rtf,
                   CGraphTrace* trace, double anchor_x, CGraphTrace* second_trace, double second_anchor_x, int kind,
                   double range_start, double range_end);
    CRichDiffLabel(const CRichDiffLabel& other);
    CBaseLabel* Duplicate() const override;
};

} // namespace graph
