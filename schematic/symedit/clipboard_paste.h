// The symbol editor's paste: its own clipboard formats read back into shapes,
// pins and markers, and enhanced metafiles converted into shapes.
//
// The clipboard may hold any program's bytes, so the "DRAV5_SYMBOL" block is
// read in full before anything is added: a record count that does not match
// the records, a record of an unknown type, a length that runs past the
// block, a point or text count that does not fit its record, an inline
// bitmap whose sizes do not match its bytes, or a coordinate beyond the
// limits of a stored shape refuses the whole block with a message, and the
// symbol stays as it was.
#pragma once

#include "platform/device_context.h"
#include "symbols/drav_shape.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace symbols {
class CEditSymbol;
} // namespace symbols

namespace symedit {

// The schematic editor's own format: while it is on the clipboard the
// symbol editor pastes nothing.
inline constexpr const char* kDrawingItemsFormat = "Drav5Drawing";
// Enhanced metafiles as other programs put them on the clipboard.
inline constexpr const char* kEnhancedMetafileFormat = "image/emf";
inline constexpr const char* kEnhancedMetafileFormatAlias = "image/x-emf";

// The clipboard as the paste reads it: the bytes of a format by name (the
// symbol formats by their names, metafiles by the names above).
class ClipboardFormats {
public:
    virtual ~ClipboardFormats() = default;
    virtual bool Has(const std::string& format) const = 0;
    // The bytes, or nullopt when the format is absent.
    virtual std::optional<std::vector<std::uint8_t>> Data(const std::string& format) const = 0;
};

// One item of a "DRAV5_SYMBOL" block, at the position the record gives.
struct TransferItem {
    std::unique_ptr<symbols::CDravShape> shape;
    bool isPin = false;
};

struct TransferBlock {
    std::vector<TransferItem> items; // in block order
    std::string error;               // empty when the block was read
    bool Ok() const { return error.empty(); }
};

// Reads a "DRAV5_SYMBOL" block into new items, or says why it cannot.
TransferBlock ReadTransferBlock(std::span<const std::uint8_t> block);
// The 8-byte point of "DRAV5_SYMBOL_CENTER", "_START" or "_END"; nullopt
// when the bytes are not exactly 8 or the point lies beyond the limits.
std::optional<symbols::Point32> ReadTransferPoint(std::span<const std::uint8_t> bytes);

// What the paste needs of the view around it.
struct PasteSettings {
    symbols::Point32 pastePoint; // the last click in drawing units
    // Snaps a drawing point to the view's grid; empty when snapping is off.
    std::function<symbols::Point32(symbols::Point32)> snap;
    // Where converted metafile shapes go (Part of the view's state).
    platform::DeviceCaps screen;
    symbols::Point32 metafileClick;
    symbols::Point32 scrollOrigin;
};

struct PasteOutcome {
    bool blockedByDrawingItems = false;
    bool pastedSymbolFormats = false; // a symbol format (centre, markers, block) was taken
    bool symbolBlockPasted = false;   // the document is then marked modified
    int itemsAdded = 0;
    int metafileShapes = 0; // from an enhanced metafile or an SVG picture
    bool bitmapAdded = false;
    // A refused "DRAV5_SYMBOL" block, metafile or picture; the message caption.
    std::string error;
    std::string errorCaption;
    // A refused image, told on its own (caption "Paste Bitmap").
    std::string bitmapError;
    // What an SVG picture had that no shape stands for (informational).
    std::string skipped;
    bool Modified() const { return symbolBlockPasted || metafileShapes > 0 || bitmapAdded; }
};

// The paste into the symbol: the selection is cleared, then the centre, the
// markers and the block of the symbol formats are placed so that the
// centre lands on the paste point (both snapped when snapping is on), all
// selected and as one undo group; without any symbol format an enhanced
// metafile (else an SVG picture) is converted instead, and an image on the
// clipboard becomes a bitmap shape at the paste point besides.
PasteOutcome PasteIntoSymbol(const ClipboardFormats& clipboard, symbols::CEditSymbol& symbol,
                             const PasteSettings& settings);

} // namespace symedit
