// The clipboard of drawings: the selected items of a page travel as the
// page's selection archive (items, their offsets and the browser's data for
// their parts) under the format "Drav5Drawing", with pictures of them (SVG
// and PNG) beside it for other programs. Copy says what went wrong, each
// failure in its own words; a paste of damaged data changes nothing.
//
// The rules here know the clipboard only through DrawingClipboardPort, so
// that they are tested without windows; the port over the system clipboard
// lives with the view's widgets (ui/drawing_clipboard_qt.h).
#pragma once

#include "schematic/model/editor_services.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class DeviceContext;
}

namespace schematic {

class CDravPage;

// The format name of the items and its MIME type.
inline constexpr const char* kDrawingClipboardFormat = "Drav5Drawing";
std::string DrawingMimeType();

// What a copy or a paste ran into.
enum class ClipboardProblem {
    None,
    ReservedLayer,        // the current layer holds operating-point labels or plots
    NothingSelected,      // no item is selected
    NothingWritable,      // the selection holds nothing that travels on its own
    WriteFailed,          // the archive could not be written
    ClipboardUnavailable, // the clipboard did not take the data
    NothingToPaste,       // the clipboard holds no drawing items
    Damaged,              // the clipboard's items could not be read
};
// The message a problem shows; empty for None and ReservedLayer (whose
// message the reserved-layer check shows).
std::string ClipboardProblemText(ClipboardProblem problem);
inline constexpr const char* kClipboardErrorCaption = "Dravmont Error";

// The check before anything is pasted on the current layer of the page:
// placing's reserved-layer check (placing.h), for a page of a drawing.
bool RefuseReservedLayer(const CDravPage& page);

// A picture of the selection: its size in pixels (96 per inch, one
// drawing unit being 0.01 mm) and what paints it on a device of a size.
struct SelectionPicture {
    int width = 0;
    int height = 0;
    std::function<void(platform::DeviceContext& dc, int width, int height)> paint;
};
// The selected items of the page with a 6 mm margin; no painter when
// nothing is selected.
SelectionPicture PictureOfSelection(CDravPage& page);

// Which pictures go beside the items.
struct PictureChoice {
    bool svg = true;
    bool png = true;
};

// What a copy offers the clipboard.
struct ClipboardOffer {
    std::vector<std::uint8_t> items; // the selection archive
    PictureChoice pictures;
    SelectionPicture picture;
};

// The clipboard as the rules see it.
class DrawingClipboardPort {
public:
    virtual ~DrawingClipboardPort() = default;
    // Replaces the clipboard's contents; false when it did not take them.
    virtual bool Offer(const ClipboardOffer& offer) = 0;
    // Whether the clipboard holds drawing items (without reading them).
    virtual bool HoldsItems() const = 0;
    // The bytes of the drawing items; nothing when there are none.
    virtual std::optional<std::vector<std::uint8_t>> Items() const = 0;
};

// The selection archive of the page in the drawing's format version, or
// the problem that kept it from being written. Does not touch a clipboard:
// what places a part and wants the bytes of it uses this directly.
struct SelectionArchive {
    ClipboardProblem problem = ClipboardProblem::None;
    std::vector<std::uint8_t> bytes;
};
SelectionArchive WriteSelectionArchive(CDravPage& page, CDravView& view);
// Adds the items of a selection archive to the page at the view's paste
// point (one undo group, the items selected, the paste point moved past
// them). Damaged bytes leave the page as it was.
ClipboardProblem ReadSelectionArchive(CDravPage& page, CDravView& view, const std::vector<std::uint8_t>& bytes);

// The commands. Each shows its problem's message (the reserved-layer check
// its own) and answers it.
ClipboardProblem CopySelection(CDravPage& page, CDravView& view, DrawingClipboardPort& clipboard,
                               PictureChoice pictures = {});
ClipboardProblem PasteItems(CDravPage& page, CDravView& view, const DrawingClipboardPort& clipboard);

} // namespace schematic
