// What the drawing model asks of the editor around it: the preferences it
// reads, the view it repaints and scrolls, the dialogs it runs, the keyboard
// state and the settings of operating-point and DSP labels. The editor's
// program context (CDravApp) holds one of each; the defaults here do nothing
// (views) or answer Cancel (dialogs), which serves tools and tests.
#pragma once

#include "platform/records.h"
#include "schematic/model/item_chars.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace schematic {

using platform::Point32;
using platform::Rect32;
using platform::Size32;

class CDravDrwgItem;
class CDravLayer;
class CDravPage;
class CDravBus;
class CDravBreakout;
class CDravDrawing;

// The editor's "Preferences" values that the model reads.
struct EditorPreferences {
    bool snapToGrid = false;                        // "SnapToGrid"
    double gridDivSize = 0.1;                       // "GridDivSize": the grid pitch is 1000 times it
    platform::ColorRef selectionColor = 0x00C0C0C0; // "Colors", first
    platform::ColorRef highlightColor = 0x0000FFFF; // "Colors", second
    std::int32_t minPrintLine = 25;                 // "MinPrintLine"
    std::int32_t rubberbanding = 1;                 // "Rubberbanding"
    bool printInColour = true;                      // PrintInColour
    std::int32_t artLineWidth = 0;                  // editor-wide art line width
    double dotSize = 1.0;
    std::int32_t textStyle = 1139;               // "TextStyle"
    ItemChars itemChars = ItemChars::Defaults(); // "ItemChars"

    // The rest of the editor's "Preferences" (the shell reads and writes
    // them; schematic/shell/preferences.h). Defaults as on a first start.
    platform::ColorRef thirdColor = 0x00FF0000; // "Colors", third
    double scaleFactor = 1.0;                   // "ScaleFactor"
    std::int32_t showPartsBin = 0;              // "ShowPartsBin"
    std::int32_t displayAll = 1;                // "DisplayAll"
    std::int32_t gridUnits = 1097;              // "GridUnits": 1097 inches, 1099 mm
    std::int32_t gridDivUnit = 10;              // "GridDivUnit"
    std::int32_t showGrid = 1;                  // "ShowGrid"
    std::int32_t artSnapToGrid = 0;             // "ArtSnapToGrid"
    std::int32_t paramWarn = 1;                 // "ParamWarn"
    std::int32_t units = 0;                     // "Units"
    std::int32_t penWidth = 0;                  // "PenWidth"
    std::int32_t penUnits = 1096;               // "PenUnits": 1096 points, 1097 inches, 1098 mm
    std::int32_t fillType = 1;                  // "FillType"
    std::int32_t arrowType = 0;                 // "ArrowType"
    std::int32_t arrowStyle = 0;                // "ArrowStyle"
    std::int32_t vSigDigits = 3;                // "VSigDigits"

    // Grid pitch in drawing units.
    std::int32_t GridPitch() const;
    // The nearest grid point (halves round toward the origin's side below).
    Point32 SnapPointToGrid(Point32 p) const;
    // Both corners snapped, when snapping is on.
    void SnapRectToGrid(Rect32& r) const;
};
// The nearest grid line for x >= 0 and y <= 0 (an exact half toward zero);
// x < 0 and y > 0 are cut toward zero. The pitch may be fractional (a
// view's pitch is the grid's times its zoom); a pitch below one leaves p
// alone. The preferences' snapping and every view's use it.
Point32 SnapToGrid(Point32 p, double pitch);
// The preferences as they start: what an item or page outside a drawing reads.
const EditorPreferences& DefaultPreferences();

// The view of a page, as the model uses it.
class CDravView {
public:
    virtual ~CDravView() = default;
    virtual CDravPage* GetPage() const { return nullptr; }
    virtual double GetZoom() const { return 1.0; }
    virtual Point32 GetScrollPosition() const { return {}; }
    // The accumulated drag offset in device units.
    virtual Point32 GetDragOffset() const { return {}; }
    // The paste point, in view logical units; paste reads and advances it.
    virtual Point32 GetPastePoint() const { return pastePoint; }
    virtual void SetPastePoint(Point32 p) { pastePoint = p; }
    virtual void InvalidateItemInAllPanes(CDravDrwgItem&) {}
    virtual void InvalidateAll() {}
    virtual void ScrollItemIntoView(CDravDrwgItem&) {}
    virtual Point32 SnapPointForTool(Point32 p) { return p; }
    virtual void RefreshRelativeLabels(CDravPage&) {}
    virtual void StartTextLabel(std::int32_t, std::int32_t) {}
    virtual bool IsEditingText() const { return false; }
    // Ends typing a label in place, so that the text reaches the drawing.
    virtual void EndLabelEdit() {}
    // DSP streaming: stopped before the drawing takes its pointer labels
    // away (true when it ran), and started again after a save.
    virtual bool StopDspStreaming() { return false; }
    virtual void StartDspStreaming() {}
    // The current page's layer whose name starts with prefix ("OP:" or "WF:");
    // made and included in the current configuration when create is set.
    virtual CDravLayer* GetReservedLayer(const std::string& prefix, bool create);
    // Drawing units and view logical units.
    Point32 DrawingToView(Point32 p) const;
    Point32 ViewToDrawing(Point32 p) const;

    Point32 pastePoint{};
};

// The answer of the bus properties dialog.
struct BusDialogResult {
    int answer = 2; // 1 OK, 1307 "Make &Breakout", else Cancel
    bool hideBusName = false;
    std::vector<std::int32_t> nodes;     // per breakout pin
    std::vector<std::int32_t> memberIds; // per breakout pin
};

// The editing dialogs the model runs.
class DialogServices {
public:
    virtual ~DialogServices() = default;
    // "Node Name": answers 1 on OK with the name and the hide check box
    // (shown for a wire: showCheck).
    virtual int NodeName(const CDravDrawing& drawing, int node, std::string& name, bool& hide, bool showCheck)
    {
        (void)drawing;
        (void)node;
        (void)name;
        (void)hide;
        (void)showCheck;
        return 2;
    }
    // "Continuation": dialog 183 (editable) or 193 (select only); on OK the
    // chosen node and name.
    virtual int ContinuationName(const CDravDrawing& drawing, int dialogId, int& node, std::string& name, bool ground,
                                 bool keepName)
    {
        (void)drawing;
        (void)dialogId;
        (void)node;
        (void)name;
        (void)ground;
        (void)keepName;
        return 2;
    }
    // "Node Names" of a part: the pins' nodes, their names and hidden flags
    // edited in place.
    virtual int PartNodeNames(const CDravDrawing& drawing, const std::vector<std::int32_t>& pinNodes,
                              std::vector<std::string>& names, std::vector<std::int32_t>& hidden)
    {
        (void)drawing;
        (void)pinNodes;
        (void)names;
        (void)hidden;
        return 2;
    }
    // The bus properties dialog.
    virtual BusDialogResult BusProperties(CDravBus& bus, bool breakoutWanted, CDravBreakout* breakout)
    {
        (void)bus;
        (void)breakoutWanted;
        (void)breakout;
        return {};
    }
    // A list to pick from; -1 for Cancel.
    virtual int ListPick(const std::vector<std::string>& lines)
    {
        (void)lines;
        return -1;
    }
    // The characteristics dialogs: answers 1 on OK with the edited record.
    virtual int Characteristics(const char* which, const ItemChars& inherited, ItemChars& edited)
    {
        (void)which;
        (void)inherited;
        (void)edited;
        return 2;
    }
};

// Keyboard state asked during edits.
struct KeyState {
    bool alt = false;
};

// The editor's DSP settings the DSP labels read.
struct DspSettings {
    std::int32_t fontHeight = 10;
    std::int32_t numDigits = 4;
    platform::ColorRef fillColor = 0xFFFFFF;
    platform::ColorRef borderColor = 0x808080;
    std::vector<std::pair<std::string, platform::ColorRef>> unitColors;
    std::int32_t refreshRate = 10; // tenths of a second between streamed values
    bool loaded = false;           // read from the profile once
};

// The font operating-point labels start with: Arial, 2.5 mm, regular.
platform::LogFont DefaultOpLabelFont();

} // namespace schematic
