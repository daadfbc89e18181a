// The clipboard of drawings over the system clipboard: the items under
// their MIME type, the pictures as "image/svg+xml" and "image/png" (with the
// image itself for programs that take only images).
#pragma once

#include "schematic/view/drawing_clipboard.h"

#include <memory>

class QMimeData;

namespace schematic {

// The data a copy puts on the clipboard.
std::unique_ptr<QMimeData> DrawingMimeData(const ClipboardOffer& offer);

class CQtDrawingClipboard : public DrawingClipboardPort {
public:
    bool Offer(const ClipboardOffer& offer) override;
    bool HoldsItems() const override;
    std::optional<std::vector<std::uint8_t>> Items() const override;
};

} // namespace schematic
