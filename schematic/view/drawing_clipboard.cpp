/*
 * Copies a page's selection to a clipboard port as archive bytes with a picture beside them, and
 * pastes such bytes back into a page. Both commands run the reserved-layer check first, then go
 * through one archive function, and end by showing and returning a single problem value. Writing
 * and reading share the same preparation and the same page call, the archive's store or load mode
 * setting the direction. Standard exceptions thrown while an archive is in use become problem
 * values here, so they don't reach the commands.
 */
#include "schematic/view/drawing_clipboard.h"
#include "schematic/view/placing.h"

#include "platform/byte_stream.h"
#include "platform/device_context.h"
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"
#include "symbols/symbol_clipboard.h"
#include "symbols/versioned_archive.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace schematic {

namespace {

constexpr double kPixelsPerInch = 96;
constexpr double kUnitsPerInch = 2540;
// 6 mm around the selection's pictures.
constexpr std::int32_t kPictureMargin = 600;
// Pictures stay within a size a clipboard and a paint can carry.
constexpr int kLargestPicture = 8000;

// The archive as the selection archive wants it: transfer form, the
// drawing's format version.
void Prepare(symbols::CVersionedArchive& ar, CDravPage& page)
{
    // The drawing is dereferenced below, so both callers return early for a page without one.
    // Writer and reader must both pass through here to agree on form and version.
    ar.transfer = 1;
    ar.version = page.GetDrawing()->App().VersionInEffect();
}

void ShowProblem(ClipboardProblem problem)
{
    const std::string text = ClipboardProblemText(problem);
    if (!text.empty())
        platform::messages().show(text, kClipboardErrorCaption, platform::mb::IconError);
}

// 2540 units give 96 pixels and 1200 give 45, the fraction being cut off. Even the widest 32-bit
// span comes to about 162 million pixels, so the cast fits an int before the clamp.
int PixelsOf(std::int64_t units)
{
    const double pixels = static_cast<double>(units) * kPixelsPerInch / kUnitsPerInch;
    return std::clamp(static_cast<int>(pixels), 1, kLargestPicture);
}

} // namespace

std::string DrawingMimeType()
{
    return symbols::ClipboardMimeType(kDrawingClipboardFormat);
}

std::string ClipboardProblemText(ClipboardProblem problem)
{
    switch (problem) {
    case ClipboardProblem::NothingSelected: return "Nothing is selected to copy.";
    case ClipboardProblem::NothingWritable:
        return "The selection holds nothing that can be copied on its own (labels travel with their parts).";
    case ClipboardProblem::WriteFailed: return "The selected items could not be written for the clipboard.";
    case ClipboardProblem::ClipboardUnavailable: return "The clipboard could not take the copied items.";
    case ClipboardProblem::NothingToPaste: return "The clipboard holds no drawing items to paste.";
    case ClipboardProblem::Damaged: return "The drawing items on the clipboard are damaged; nothing was pasted.";
    case ClipboardProblem::None:
    case ClipboardProblem::ReservedLayer: break;
    }
    return {};
}

// A page without a drawing is not refused here; the archive functions catch that case and answer
// with a problem of their own.
bool RefuseReservedLayer(const CDravPage& page)
{
    CDravDrawing* drawing = page.GetDrawing();
    return drawing != nullptr && CheckReservedLayer(*drawing, page);
}

SelectionPicture PictureOfSelection(CDravPage& page)
{
    if (page.CountSelected() == 0)
        return {};
    Rect32 shown = page.GetItemsExtent(true);
    if (shown.left > shown.right)
        std::swap(shown.left, shown.right);
    // With y up, top must be the larger value. Ordering the sides first makes the margin widen the
    // box, so even a single point gives 1200 by 1200 and the painter's divisions don't meet zero.
    if (shown.top < shown.bottom)
        std::swap(shown.top, shown.bottom);
    shown = {shown.left - kPictureMargin, shown.top + kPictureMargin, shown.right + kPictureMargin,
             shown.bottom - kPictureMargin};
    const std::int64_t wide = std::int64_t(shown.right) - shown.left;
    const std::int64_t high = std::int64_t(shown.top) - shown.bottom;
    SelectionPicture picture;
    picture.width = PixelsOf(wide);
    picture.height = PixelsOf(high);
    // The page is captured by reference and the extent by value, so the painter must not outlive
    // the page, and items moved later are still framed by the old extent.
    picture.paint = [&page, shown, wide, high](platform::DeviceContext& dc, int width, int height) {
        dc.setMapMode(platform::MM_HIMETRIC);
        // The device's size in drawing units over the selection's.
        const double zoom = std::min(width * kUnitsPerInch / kPixelsPerInch / static_cast<double>(wide),
                                     height * kUnitsPerInch / kPixelsPerInch / static_cast<double>(high));
        // The smaller ratio above fits the whole selection without distortion: 2540 by 1270 units
        // on 96 by 96 pixels gives min(1, 2) = 1. The offsets are in zoomed units and bring the
        // box's top-left corner to the origin.
        const auto dx = static_cast<std::int32_t>(-static_cast<double>(shown.left) * zoom);
        const auto dy = static_cast<std::int32_t>(-static_cast<double>(shown.top) * zoom);
        page.DrawLayers(dc, zoom, dx, dy, true);
    };
    return picture;
}

SelectionArchive WriteSelectionArchive(CDravPage& page, CDravView& view)
{
    if (!page.GetDrawing())
        return {ClipboardProblem::WriteFailed, {}};
    // Checked apart from the page's own answer below, so that an empty selection and a selection
    // with nothing writable get different messages.
    if (page.CountSelected() == 0)
        return {ClipboardProblem::NothingSelected, {}};
    platform::MemoryStream stream;
    try {
        symbols::CVersionedArchive ar(stream, platform::Archive::Store);
        Prepare(ar, page);
        if (!page.SerializeSelection(ar, view))
            return {ClipboardProblem::NothingWritable, {}};
        // Closed inside the try so that a failure while closing also counts as WriteFailed, and
        // before the stream's bytes are taken.
        ar.close();
    } catch (const std::exception&) {
        return {ClipboardProblem::WriteFailed, {}};
    }
    return {ClipboardProblem::None, stream.takeData()};
}

ClipboardProblem ReadSelectionArchive(CDravPage& page, CDravView& view, const std::vector<std::uint8_t>& bytes)
{
    if (!page.GetDrawing())
        return ClipboardProblem::Damaged;
    if (bytes.empty())
        return ClipboardProblem::NothingToPaste;
    platform::MemoryStream stream(bytes);
    try {
        symbols::CVersionedArchive ar(stream, platform::Archive::Load);
        Prepare(ar, page);
        // The page takes back whatever it added before a failure.
        return page.SerializeSelection(ar, view) ? ClipboardProblem::None : ClipboardProblem::Damaged;
    } catch (const std::exception&) {
        return ClipboardProblem::Damaged;
    }
}

ClipboardProblem CopySelection(CDravPage& page, CDravView& view, DrawingClipboardPort& clipboard,
                               PictureChoice pictures)
{
    // Returns without ShowProblem, because the check has already shown its own message.
    if (RefuseReservedLayer(page))
        return ClipboardProblem::ReservedLayer;
    SelectionArchive archive = WriteSelectionArchive(page, view);
    if (archive.problem == ClipboardProblem::None) {
        // The bytes are moved out, so from here on only the archive's problem field is of use.
        ClipboardOffer offer{std::move(archive.bytes), pictures, PictureOfSelection(page)};
        if (!clipboard.Offer(offer))
            archive.problem = ClipboardProblem::ClipboardUnavailable;
    }
    ShowProblem(archive.problem);
    return archive.problem;
}

ClipboardProblem PasteItems(CDravPage& page, CDravView& view, const DrawingClipboardPort& clipboard)
{
    if (RefuseReservedLayer(page))
        return ClipboardProblem::ReservedLayer;
    // No items and an empty byte vector both end as NothingToPaste when the page has a drawing.
    const std::optional<std::vector<std::uint8_t>> items = clipboard.Items();
    const ClipboardProblem problem =
        items ? ReadSelectionArchive(page, view, *items) : ClipboardProblem::NothingToPaste;
    ShowProblem(problem);
    return problem;
}

} // namespace schematic
