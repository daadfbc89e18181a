// The rules of the Set Margins and Clipboard Picture Types dialogs: four
// page margins in tenths of an inch (0 to 50), stepped by spins or set to 0,
// checked on OK and stored in the document as one undo step only when one
// changed; and the two picture formats a copy of the printed page offers.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace graphdoc {
class CTrovaDoc;
}

namespace viewerdlg {

enum MarginSide { kMarginLeft = 0, kMarginTop = 1, kMarginRight = 2, kMarginBottom = 3 };

class MarginsModel {
public:
    static constexpr int kMaxMargin = 50;

    // Values in the order left, top, right, bottom.
    explicit MarginsModel(std::array<int, 4> margins) : margins_(margins) {}
    // The document's margins.
    explicit MarginsModel(const graphdoc::CTrovaDoc& document);

    int Margin(int side) const { return margins_[side]; }
    const std::array<int, 4>& Margins() const { return margins_; }
    // A spin click: the margin moves by delta within 0..50.
    void Spin(int side, int delta);
    void SetToZero(int side) { margins_[side] = 0; }
    // A value read from a box; no value (a text that is no integer) or one
    // outside 0..50 gives the range message and the side to focus.
    std::optional<int> Read(int side, std::optional<int> value);

    static std::string RangeMessage();

private:
    std::array<int, 4> margins_;
};

// After OK: the document takes the margins when one differs, recording the
// old ones for undo, marking itself modified and redrawing. True when it
// changed.
bool ApplyMargins(graphdoc::CTrovaDoc& document, const std::array<int, 4>& margins);

// The picture formats a copy of the printed page offers (SVG and PNG), as
// the program keeps them for the run.
struct PictureTypes {
    bool svg = true;
    bool png = true;
};

} // namespace viewerdlg
