/*
 * Plain calculations for a drawing window: each function works from its arguments alone, keeps no
 * state and can be called in any order. The ids of menu commands are sorted into tools and
 * analyses, and SimulationLinkUp yields the flag that ToolCommandState takes as linkUp. The
 * placement functions work in pixels, while FitZoom goes from drawing units to a clamped zoom
 * factor. Stored rectangles and extents are subtracted in 64 bits, since a 32-bit difference could
 * overflow.
 */
#include "schematic/shell/child_frame_rules.h"

#include "common/ipc_billboard.h"

#include <algorithm>
#include <cmath>

namespace schematic {

bool IsToolCommand(int id)
{
    // Bus is tested by itself because the palette has no button for it; that is also why Wire
    // carries its check mark in ToolCommandState.
    return id == ID_TOOL_BUS || std::find(kPaletteTools.begin(), kPaletteTools.end(), id) != kPaletteTools.end();
}

int AnalysisOfCommand(int id)
{
    switch (id) {
    case ID_ANALYSIS_TRAN: return kTran;
    case ID_ANALYSIS_AC: return kAc;
    case ID_ANALYSIS_DC: return kDc;
    case ID_ANALYSIS_OP: return kOp;
    default: return -1;
    }
}

const char* PlotNameOfAnalysis(int analysis)
{
    switch (analysis) {
    case kAc: return "ac";
    case kDc: return "dc";
    case kOp: return "op";
    default: return "tran";
    }
}

bool UndoKeyBeeps(bool redo, bool viewBusy, bool canUndo, bool canRedo)
{
    if (viewBusy)
        return true;
    return redo ? !canRedo : !canUndo;
}

bool SimulationLinkUp(const IpcBillboard* mailbox, bool attachedToLauncher)
{
    // The pointer test has to stay first, as the bytes are read through it. The busy byte counts
    // the other way round from the two before it: it must be zero.
    return mailbox && mailbox->byte(IpcBillboard::kLauncherPresent) != 0 &&
           mailbox->byte(IpcBillboard::kSimulatorRunning) != 0 && mailbox->byte(IpcBillboard::kSimulatorBusy) == 0 &&
           attachedToLauncher;
}

CommandState ToolCommandState(int tool, int currentTool, bool linkUp)
{
    const bool enabled = (tool != ID_TOOL_PROBE && tool != ID_TOOL_ALTER) || linkUp;
    const bool checked = tool == currentTool || (tool == ID_TOOL_WIRE && currentTool == ID_TOOL_BUS);
    return {enabled, checked};
}

platform::Rect32 ViewArea(const platform::Rect32& client, int leftRulerWidth, int topRulerHeight, bool rulersShown)
{
    // With rulers 30 wide and 25 high, a client of 0,0,800,600 leaves 30,25,780,580.
    platform::Rect32 r = client;
    r.right -= 20;
    r.bottom -= 20;
    if (rulersShown) {
        r.left += leftRulerWidth;
        r.top += topRulerHeight;
    }
    return r;
}

namespace {

constexpr double kMinPictureZoom = 1.0 / 64;
constexpr double kMaxPictureZoom = 16;

} // namespace

platform::Size32 NewChildSize(platform::Size32 area)
{
    // The minimum applies to each side separately: an area of 1000 by 240 gives 750 by 200,
    // because 180 is below the limit.
    return {std::max(area.cx * 3 / 4, 320), std::max(area.cy * 3 / 4, 200)};
}

namespace {

// The length of [lo, hi) that lies inside [0, limit), in 64 bits: a stored
// rectangle may span the whole 32-bit range.
std::int64_t InsideLength(std::int32_t lo, std::int32_t hi, std::int32_t limit)
{
    // A span of -50 to 150 against a limit of 100 gives 100. Spans that miss the area come out
    // negative and are cut to 0.
    return std::max<std::int64_t>(0, std::min<std::int64_t>(hi, limit) - std::max<std::int64_t>(lo, 0));
}

// The start of a length moved so that it lies in [0, limit) as far as it fits.
std::int32_t StartInside(std::int32_t start, std::int32_t length, std::int32_t limit)
{
    // The outer max wins when the length exceeds the limit: the start becomes 0 and the excess
    // hangs over the far end.
    return std::max(0, std::min(start, limit - length));
}

} // namespace

std::optional<platform::Rect32> UsableChildPlacement(const platform::Rect32& stored, platform::Size32 area)
{
    const std::int64_t width = static_cast<std::int64_t>(stored.right) - stored.left;
    const std::int64_t height = static_cast<std::int64_t>(stored.bottom) - stored.top;
    // In an area smaller than a usable window, what shows of it is enough.
    const std::int32_t shownWidth = std::clamp(area.cx, 0, kMinChildWidth);
    const std::int32_t shownHeight = std::clamp(area.cy, 0, kMinChildHeight);
    if (width < kMinChildWidth || height < kMinChildHeight ||
        InsideLength(stored.left, stored.right, area.cx) < shownWidth ||
        InsideLength(stored.top, stored.bottom, area.cy) < shownHeight)
        return std::nullopt;
    // The narrowing cast is sound because min has already bounded the value by an int32. In an
    // area 1000 wide, a stored 700 to 1300 shows 300 pixels and moves to 400 to 1000; a stored 900
    // to 1300 shows only 100 and was turned down above.
    const auto w = static_cast<std::int32_t>(std::min<std::int64_t>(width, std::max(area.cx, kMinChildWidth)));
    const auto h = static_cast<std::int32_t>(std::min<std::int64_t>(height, std::max(area.cy, kMinChildHeight)));
    const std::int32_t left = StartInside(stored.left, w, area.cx);
    const std::int32_t top = StartInside(stored.top, h, area.cy);
    return platform::Rect32{left, top, left + w, top + h};
}

double FitZoom(const platform::Rect32& extent, int windowWidth, int windowHeight, double ppiX, double ppiY)
{
    // 64-bit widths: an extent may span the whole coordinate range.
    const double w = static_cast<double>(std::int64_t(extent.right) - extent.left);
    // Height is accepted either way up, but an extent whose right lies below its left counts as
    // empty.
    const double h = std::abs(static_cast<double>(std::int64_t(extent.top) - extent.bottom));
    // Written as !(ppi > 0) so that NaN is caught as well as zero and negative values.
    if (w <= 0 || h <= 0 || windowWidth <= 0 || windowHeight <= 0 || !(ppiX > 0) || !(ppiY > 0))
        return 1;
    constexpr double kUnitsPerInch = 2540;
    // At 96 pixels per inch an extent of 2540 units takes 96 pixels at zoom 1, so a 480-pixel
    // window gives 5. The smaller of the two ratios is used so that both directions fit.
    const double zx = windowWidth / (w * ppiX / kUnitsPerInch);
    const double zy = windowHeight / (h * ppiY / kUnitsPerInch);
    return std::clamp(std::min(zx, zy), kMinPictureZoom, kMaxPictureZoom);
}

} // namespace schematic
