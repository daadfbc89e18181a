#include "schematic/shell/child_frame_rules.h"

#include "common/ipc_billboard.h"

#include <algorithm>
#include <cmath>

namespace schematic {

bool IsToolCommand(int id)
{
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

double FitZoom(const platform::Rect32& extent, int windowWidth, int windowHeight, double ppiX, double ppiY)
{
    // 64-bit widths: an extent may span the whole coordinate range.
    const double w = static_cast<double>(std::int64_t(extent.right) - extent.left);
    const double h = std::abs(static_cast<double>(std::int64_t(extent.top) - extent.bottom));
    if (w <= 0 || h <= 0 || windowWidth <= 0 || windowHeight <= 0 || !(ppiX > 0) || !(ppiY > 0))
        return 1;
    constexpr double kUnitsPerInch = 2540;
    const double zx = windowWidth / (w * ppiX / kUnitsPerInch);
    const double zy = windowHeight / (h * ppiY / kUnitsPerInch);
    return std::clamp(std::min(zx, zy), kMinPictureZoom, kMaxPictureZoom);
}

} // namespace schematic
