// Operating-point labels (a DC quantity and its value, free or attached to an
// item) and the DSP pointer label that shows a streamed value.
#pragma once

#include "schematic/model/labels.h"

#include <utility>
#include <vector>

namespace schematic {

// The underlying type is fixed at 32 bits, so a value passes without a cast into OpLabelData::kind
// and into the label constructors, which take std::int32_t. Zero is what a fresh OpLabelData holds
// until a kind is set.
enum OpQuantity : std::int32_t { kOpUnknown = 0, kOpVoltage = 1, kOpCurrent = 2, kOpPower = 3 };

// The behaviour both operating-point label classes share.
struct OpLabelData {
    // Returned as it stands by GetText in both label classes.
    std::string quantity;
    std::int32_t anchored = 1;
    std::int32_t kind = kOpUnknown;
};

class COPLabel : public CDravLabel {
    KORVALEN_DECLARE_SERIAL(COPLabel)
public:
    COPLabel();
    COPLabel(CDravLayer* layer, std::int32_t kind);
    // A member-wise copy, so the new label gets its own quantity string along with the anchored
    // and kind values of m_op.
    COPLabel(const COPLabel& other) = default;

    void serialize(platform::Archive& ar) override;
    bool HitTest(std::int32_t x, std::int32_t y) const override;
    void Rotate() override;
    void Mirror() override;
    bool ToggleSelect() override;
    bool SetSelect(bool select) override;
    Rect32 CalcBoundingRect() const override;
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    void DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy) override;
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    std::string GetText() const override { return m_op.quantity; }
    bool SetText(const std::string& text, int anchored) override;
    void OnDoubleClick(CDravView&, std::int32_t, std::int32_t) override {}

    // Takes 64-bit coordinates so that a caller can add offsets to 32-bit positions and test the
    // sum before narrowing it: 2147483647 + 10 fits here but would overflow a std::int32_t.
    // Static, so it can be asked before a label exists.
    static bool PointOutOfRange(std::int64_t x, std::int64_t y);
    static bool SegmentOutOfRange(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
    void PlaceAt(std::int32_t x, std::int32_t y, bool anchored);

    OpLabelData m_op;
};

class CRelOPLabel : public CDravRelativeLabel {
    KORVALEN_DECLARE_SERIAL(CRelOPLabel)
public:
    CRelOPLabel();
    CRelOPLabel(CDravLayer* layer, std::int32_t kind, CDravDrwgItem* owner);
    // Turns a free label into one attached to owner.
    CRelOPLabel(const COPLabel& free, CDravDrwgItem* owner);
    CRelOPLabel(const CRelOPLabel& other) = default;

    void serialize(platform::Archive& ar) override;
    bool HitTest(std::int32_t x, std::int32_t y) const override;
    void Rotate() override;
    void Mirror() override;
    bool ToggleSelect() override;
    bool SetSelect(bool select) override;
    Rect32 CalcBoundingRect() const override;
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    void DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy) override;
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;
    // Version 15 and lower cannot store this class; version 16 is the first that can.
    bool StorableInVersion(std::int32_t version) const override { return version > 15; }
    std::string GetText() const override { return m_op.quantity; }
    bool SetText(const std::string& text, int anchored) override;
    void OnDoubleClick(CDravView&, std::int32_t, std::int32_t) override {}

    // The same struct as in COPLabel, so the converting constructor has matching state to take
    // over from a free label.
    OpLabelData m_op;
};

class CDravDspPointerLabel : public CDravLabel {
    KORVALEN_DECLARE_SERIAL(CDravDspPointerLabel)
public:
    CDravDspPointerLabel();
    CDravDspPointerLabel(CDravLayer* layer, std::int32_t x, std::int32_t y, CDravRelativeLabel* target,
                         std::int32_t quadrant);
    // The copy refers to the same m_target as the original, because only the pointer is copied.
    CDravDspPointerLabel(const CDravDspPointerLabel& other) = default;

    Rect32 CalcBoundingRect() const override;
    void Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view) override;
    void Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed) override;
    void SwapContents(CDravDrwgItem& other) override;
    // Rotating and mirroring leave this label as it is; the empty bodies keep the CDravLabel
    // versions from running.
    void Rotate() override {}
    void Mirror() override {}
    std::unique_ptr<CDravDrwgItem> Duplicate() const override;

    // The characters of the readout, one per cell, and the cell after which
    // the decimal dot stands (-1: none).
    static std::pair<std::string, int> Readout(double value, int digits);

    // Held as a plain pointer that starts out null, so code that reads it must allow for a label
    // without a target.
    CDravRelativeLabel* m_target = nullptr;
    std::int32_t m_quadrant = 1;
    double m_value = 0.0;
    std::string m_prefix;
    std::string m_units;
    Rect32 m_caption{};
    Size32 m_box{};
    Point32 m_dragOffset{};
};

} // namespace schematic
