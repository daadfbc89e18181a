/*
 * Places new parts, subdrawings, grounds, continuations and test points at the site's current
 * point, as undoable additions to the page. A placing function checks the point and layer, finds a
 * symbol, builds the item, and passes it to AddAtPlace, which hands ownership to the page; the raw
 * pointer kept beforehand is used again only when that add succeeded. Pins are joined and labels
 * refreshed afterwards. The current point in the site is shared state: adding a part or subdrawing
 * moves it on, so repeated calls lay parts end to end. Running out of memory is caught in the
 * outer functions and reported as a message.
 */
#include "schematic/view/placing.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/continuation.h"
#include "schematic/model/layer.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/view/view_geometry.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <vector>

namespace schematic {

namespace {

constexpr const char* kNoMemoryPart = "Not enough memory to create part.";
constexpr const char* kNoMemoryGround = "Not enough memory to create ground.";
constexpr const char* kNoMemoryContinuation = "Not enough memory to create continuation.";
constexpr const char* kNoMemoryTestPoint = "Not enough memory to create test point.";

void WarningBeep()
{
    platform::messages().beep(platform::mb::IconWarning);
}

void ReportNoMemory(const char* text)
{
    platform::messages().show(text, "", platform::mb::Ok);
}

// The page and its current layer when the current point may take an item:
// inside the extent and, when asked, not on a reserved layer.
CDravPage* PageForPlacing(PlacementSite& site, bool checkReserved)
{
    // A point outside the extent beeps, a missing page or current layer fails silently, and a
    // reserved layer is reported by CheckReservedLayer. Callers therefore just return on null.
    if (!PlaceInsideExtent(site.place, site.extent)) {
        WarningBeep();
        return nullptr;
    }
    CDravPage* page = site.view.GetPage();
    if (!page || !page->CurrentLayer())
        return nullptr;
    if (checkReserved && CheckReservedLayer(site.drawing, *page))
        return nullptr;
    return page;
}

Point32 PlaceInDrawingUnits(const PlacementSite& site)
{
    // The current point is held in view units, which depend on the zoom; items store drawing
    // units.
    return ViewToDrawing(site.place, site.view.GetZoom());
}

// Puts a made item at the current point and adds it to the page with undo
// (cont 0 starts a new group); the item becomes the last placed and is
// selected. Its symbol gains a use unless the maker counted it already.
bool AddAtPlace(PlacementSite& site, CDravPage& page, std::unique_ptr<CDravDrwgItem> item, int cont,
                bool countSymbolUse = true)
{
    CDravDrwgItem* raw = item.get();
    // Read now because the item is moved away below, and the symbol is still needed after that.
    CDravSymbol* symbol = countSymbolUse ? raw->m_symbol : nullptr;
    const Point32 p = PlaceInDrawingUnits(site);
    raw->m_x = p.x;
    raw->m_y = p.y;
    // The rectangle is worked out from the item's position, so the coordinates must be set first.
    raw->m_rect = raw->CalcBoundingRect();
    if (!page.AddItemWithUndo(std::move(item), cont, page.CurrentLayer()))
        return false;
    // The use is counted only after the add succeeded, so a refused item leaves the symbol's count
    // as it was.
    if (symbol)
        site.drawing.AddSymbolUse(symbol, 1);
    site.drawing.App().LastPlacedItem() = raw;
    raw->SetSelect(true);
    return true;
}

// Joins the new item's pins and lets the page settle, in the same group.
void Settle(PlacementSite& site, CDravPage& page, CDravDrwgItem& item)
{
    // The pins are joined before the page recalculates, so that the recalculation sees the new
    // connections; the repaint comes last to show the result.
    page.UpdateItemPinConnections(&item);
    page.RecalcAllItems(1);
    site.view.InvalidateItemInAllPanes(item);
}

void RefreshLabels(PlacementSite& site, CDravDrwgItem& item)
{
    int position = 1;
    item.RefreshLabels(&site.view, position);
}

// A made part at the current point, settled; the current point then moves
// on by the symbol's end point and the browser gets the part's pin nodes.
CDravPart* AddMadePart(PlacementSite& site, CDravPage& page, std::unique_ptr<CDravPart> part, bool countSymbolUse)
{
    CDravPart* raw = part.get();
    if (!AddAtPlace(site, page, std::move(part), 0, countSymbolUse))
        return nullptr;
    Settle(site, page, *raw);
    // The symbol's end point is in drawing units and the current point in view units, so the step
    // is scaled by the zoom before it is added.
    const Point32 step = DrawingToView(raw->GetAnchorOffset(), site.view.GetZoom());
    site.place = {site.place.x + step.x, site.place.y + step.y};
    raw->AddToNetlist(-1);
    return raw;
}

// A browser part with its symbol at the current point.
CDravPart* AddPart(PlacementSite& site, CDravPage& page, std::int32_t partId)
{
    CDravSymbol* symbol = site.drawing.GetSymbolByName(site.drawing.Browser().GetPartSymbol(partId));
    if (!symbol)
        return nullptr;
    auto part = std::make_unique<CDravPart>();
    part->ConstructOnLayer(page.CurrentLayer(), symbol, partId);
    return AddMadePart(site, page, std::move(part), true);
}

ProbedNode NodeOfPin(const CDravDrawing& drawing, const CDravDrwgItem& item, int pin)
{
    ProbedNode n;
    // A pin number past the last pin gives a ProbedNode as constructed, so callers can ask for pin
    // 1 without first checking that the part has two pins.
    if (pin >= item.GetPinCount())
        return n;
    n.node = item.GetPinNode(pin, false);
    // The name and the displayable flag are filled in only for a node the drawing knows; otherwise
    // just the node number is passed on.
    if (drawing.Nodes().Valid(n.node)) {
        n.name = drawing.GetNodeName(n.node);
        n.displayable = drawing.Nodes()[n.node].longName != 0;
    }
    return n;
}

// The symbol of a built-in item; a variant the library lacks falls back to
// the plain symbol. Null (after the message) without an install root.
CDravSymbol* BuiltinSymbol(CDravDrawing& drawing, std::string_view name, int variant)
{
    const std::string path = BuiltinVariantPath(name, variant);
    if (path.empty()) {
        platform::messages().show("Environment Variable 'Marriksdir' not found.", "Dravmont Error", platform::mb::Ok);
        return nullptr;
    }
    if (CDravSymbol* symbol = drawing.GetSymbolByName(path))
        return symbol;
    // Variant 0 is already the plain symbol, so looking it up again would only repeat the lookup
    // that just failed.
    return variant > 0 ? drawing.GetSymbolByName(BuiltinVariantPath(name, 0)) : nullptr;
}

struct TestPointTarget {
    CDravPart* part = nullptr;
    std::int32_t pin = -1;
};

// The subcircuit pin under the point; the user picks one where several meet.
TestPointTarget SubcircuitPinAt(PlacementSite& site, CDravPage& page, Point32 p)
{
    std::vector<TestPointTarget> found;
    // Only parts whose key is 'X' count; hits on other kinds of item drop out through the null
    // result of the cast.
    for (const PinHit& h : page.PinsAtPoint(p.x, p.y, site.drawing.CurrentConfig())) {
        auto* part = platform::objectCast<CDravPart>(h.item);
        if (part && h.pin >= 0 && site.drawing.Browser().GetPartKey(part->m_partId) == 'X')
            found.push_back({part, h.pin});
    }
    // With no hit the target stays empty, and a single hit is taken without asking the user.
    if (found.size() < 2)
        return found.empty() ? TestPointTarget{} : found.front();
    std::vector<std::string> lines;
    for (const TestPointTarget& t : found)
        lines.push_back("Subckt: " + site.drawing.GetPartString(t.part->m_partId) + ", Pin: " + std::to_string(t.pin));
    const int chosen = site.drawing.App().Dialogs().ListPick(lines);
    // A negative or out-of-range choice gives an empty target. PlaceTestPoint then goes on and
    // places a test point that belongs to no part.
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= found.size())
        return {};
    return found[static_cast<std::size_t>(chosen)];
}

std::string TestPointTag(int kind)
{
    // Kinds other than 3, 4 and 6 have no tag, and the browser is asked with an empty one.
    return kind == 3 ? "i" : kind == 4 ? "p" : kind == 6 ? "x" : "";
}

std::string TestPointLabel(CDravDrawing& drawing, int kind, const TestPointTarget& target)
{
    if (!target.part)
        return {};
    // For a part string "R1", kinds 3 and 7 give "IR1" and kinds 4 and 8 give "WR1". Kind 6 on pin
    // 0 of "X1" gives "IX1_1", since pins count from 0 here and from 1 in the label. Other kinds
    // give an empty label.
    const std::string t = drawing.GetPartString(target.part->m_partId);
    if (kind == 3 || kind == 7)
        return "I" + t;
    if (kind == 4 || kind == 8)
        return "W" + t;
    if (kind == 6)
        return "I" + t + "_" + std::to_string(target.pin + 1);
    return {};
}

} // namespace

bool PlaceInsideExtent(Point32 p, const Rect32& extent)
{
    // The left and top edges belong to the extent, the right and bottom edges do not, with y up.
    // For left 0, top 0, right 800, bottom -600 the point (0, 0) is inside, while (800, 0) and (0,
    // -600) are outside.
    return p.x >= extent.left && p.x < extent.right && p.y <= extent.top && p.y > extent.bottom;
}

std::string ReservedLayerPurpose(std::string_view layerName)
{
    // Taking three characters of a shorter name is fine: substr cuts the count to what is there,
    // and the comparisons then fail.
    const std::string_view head = layerName.substr(0, 3);
    if (head == "OP:")
        return "operating point labels";
    if (head == "WF:")
        return "waveform plots";
    return {};
}

// True means placing is blocked and the user has been told; false means the caller may go on. A
// page without a current layer also gives false, so callers check for the layer themselves.
bool CheckReservedLayer(CDravDrawing& drawing, const CDravPage& page)
{
    const CDravLayer* layer = page.CurrentLayer();
    const std::string purpose = layer ? ReservedLayerPurpose(drawing.GetLayerName(layer->m_number)) : std::string();
    if (purpose.empty())
        return false;
    WarningBeep();
    platform::messages().show("The current layer may only be used for " + purpose +
                                  ".\nYou must change to a different layer before placing anything.",
                              "Dravmont", platform::mb::IconWarning);
    return true;
}

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first so that std::equal cannot run past the end of b. The casts
    // matter because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// Returns the first included layer whose name begins with the prefix, in either case. When there
// is none and create is set, it adds one named from the prefix and the configuration number: "OP:"
// in configuration 2 gives "OP:2".
CDravLayer* ReservedLayer(CDravDrawing& drawing, CDravPage& page, std::string_view prefix, bool create)
{
    for (CDravLayer* layer : page.IncludedLayers()) {
        const std::string name = drawing.GetLayerName(layer->m_number);
        if (SameIgnoringCase(std::string_view(name).substr(0, prefix.size()), prefix))
            return layer;
    }
    if (!create)
        return nullptr;
    const std::int32_t number = drawing.AddLayer(std::string(prefix) + std::to_string(drawing.CurrentConfigNumber()));
    // AddLayer gives back a number, not the layer, so the layer is looked up on the page; a number
    // below 1 means that none was added.
    return number < 1 ? nullptr : page.FindLayer(number);
}

std::string BuiltinVariantPath(std::string_view name, int variant)
{
    std::string full(name);
    // Variant 3 adds ".3" to the name; a variant outside 1 to 9 leaves the plain name, which is
    // how BuiltinSymbol asks for its fallback with 0.
    if (variant >= 1 && variant <= 9)
        full += "." + std::to_string(variant);
    return BuiltinSymbolPath(full);
}

std::string VoltageTestPointLabel(const ProbedNode& first, int variant, const ProbedNode& second)
{
    // Without a first node there is nothing to name, and the empty label makes the part take the
    // browser's default.
    if (first.node < 0)
        return {};
    std::string label;
    // A node named "out" gives "Vout", while "vin" already begins with a v and stays as it is. A
    // node without a displayable name is labelled by number, so node 7 gives "V7".
    if (first.displayable)
        label = !first.name.empty() && (first.name[0] == 'v' || first.name[0] == 'V') ? first.name : "V" + first.name;
    else
        label = "V" + std::to_string(first.node);
    if (variant == 2) {
        label += "_";
        if (second.node >= 0) {
            // A second name that begins with a digit gets its own V: after "Vout", a second node
            // "5" gives "Vout_V5", while "in" gives "Vout_in".
            const bool digit = !second.name.empty() && second.name[0] >= '0' && second.name[0] <= '9';
            label += digit ? "V" + second.name : second.name;
        }
    }
    return label;
}

namespace {

// A part just placed takes its label (the browser's default when empty)
// and shows it; null stays null.
CDravPart* NamePlacedPart(PlacementSite& site, CDravPart* part, const std::string& label)
{
    if (!part)
        return nullptr;
    // The label goes to the browser before the refresh, because the refreshed label text is meant
    // to show it.
    site.drawing.Browser().SetLabel(part->m_partId, label);
    RefreshLabels(site, *part);
    return part;
}

} // namespace

CDravDrwgItem* PlacePartById(PlacementSite& site, std::int32_t partId)
{
    try {
        // These are the checks of PageForPlacing without the reserved layer test, so a part placed
        // by id goes onto whichever layer is current.
        if (!PlaceInsideExtent(site.place, site.extent)) {
            WarningBeep();
            return nullptr;
        }
        CDravPage* page = site.view.GetPage();
        if (!page || !page->CurrentLayer())
            return nullptr;
        site.drawing.UpdatePageViews(0);
        // The user's clipboard is theirs: placing by id leaves it alone.
        return NamePlacedPart(site, AddPart(site, *page, partId), "");
    } catch (const std::bad_alloc&) {
        ReportNoMemory(kNoMemoryPart);
        return nullptr;
    }
}

CDravDrwgItem* PlacePart(PlacementSite& site, const std::string& letter, int variant)
{
    try {
        CDravPage* page = PageForPlacing(site, true);
        if (!page)
            return nullptr;
        const std::int32_t id = site.drawing.Browser().GetNewPartId(letter, variant);
        // A negative id means the browser has no new part for this letter and variant; stopping
        // here keeps that id out of the symbol lookup.
        if (id < 0) {
            WarningBeep();
            return nullptr;
        }
        site.drawing.UpdatePageViews(0);
        CDravPart* part = AddPart(site, *page, id);
        if (!part || letter != "Y")
            return NamePlacedPart(site, part, "");
        // The nodes can be read at this point because AddPart has already joined the pins through
        // Settle. Only the letter "Y" gets a label made from nodes.
        return NamePlacedPart(
            site, part,
            VoltageTestPointLabel(NodeOfPin(site.drawing, *part, 0), variant, NodeOfPin(site.drawing, *part, 1)));
    } catch (const std::bad_alloc&) {
        ReportNoMemory(kNoMemoryPart);
        return nullptr;
    }
}

CDravDrwgItem* PlaceSubdrawing(PlacementSite& site, const std::string& path, const std::string& name)
{
    try {
        CDravPage* page = PageForPlacing(site, true);
        if (!page)
            return nullptr;
        // The drawing counts the symbol's use as it makes the item.
        std::unique_ptr<CDravSubdrawing> item = site.drawing.CreateSubdrawingItem(page->CurrentLayer(), path, name);
        if (!item)
            return nullptr;
        // The false keeps AddAtPlace from counting the symbol's use a second time.
        return NamePlacedPart(site, AddMadePart(site, *page, std::move(item), false), "");
    } catch (const std::bad_alloc&) {
        ReportNoMemory(kNoMemoryPart);
        return nullptr;
    }
}

namespace {

// The page and built-in symbol a ground or continuation is placed with;
// both null when it cannot be (the reason was reported).
struct BuiltinStart {
    CDravPage* page = nullptr;
    CDravSymbol* symbol = nullptr;
};

BuiltinStart StartBuiltin(PlacementSite& site, std::string_view name, int variant)
{
    CDravPage* page = PageForPlacing(site, true);
    if (!page)
        return {};
    site.drawing.UpdatePageViews(0);
    CDravSymbol* symbol = BuiltinSymbol(site.drawing, name, variant);
    return symbol ? BuiltinStart{page, symbol} : BuiltinStart{};
}

} // namespace

CDravDrwgItem* PlaceGround(PlacementSite& site, int variant)
{
    try {
        const BuiltinStart start = StartBuiltin(site, kGroundSymbolName, variant);
        // Testing the symbol covers the page too, since StartBuiltin fills in both or neither.
        if (!start.symbol)
            return nullptr;
        CDravPage* page = start.page;
        CDravSymbol* symbol = start.symbol;
        auto ground = std::make_unique<CDravGround>();
        CDravGround* raw = ground.get();
        raw->ConstructOnLayer(page->CurrentLayer(), symbol);
        if (!AddAtPlace(site, *page, std::move(ground), 0))
            return nullptr;
        // A ground is settled like a part, but the current point stays where it is and nothing is
        // added to the netlist.
        Settle(site, *page, *raw);
        return raw;
    } catch (const std::bad_alloc&) {
        ReportNoMemory(kNoMemoryGround);
        return nullptr;
    }
}

CDravDrwgItem* PlaceContinuation(PlacementSite& site, int variant)
{
    try {
        const BuiltinStart start = StartBuiltin(site, kContinuationSymbolName, variant);
        if (!start.symbol)
            return nullptr;
        CDravPage* page = start.page;
        CDravSymbol* symbol = start.symbol;
        auto cont = std::make_unique<CDravContinue>();
        CDravContinue* raw = cont.get();
        // The qualified name calls the base class's function directly, whatever CDravContinue
        // declares under the same name.
        raw->CDravDrwgItem::ConstructOnLayer(page->CurrentLayer(), symbol, -1);
        // The position and rectangle are needed before the naming dialog, which can attach a label
        // to the item while it is not yet on the page. AddAtPlace later sets the same values
        // again. On Cancel the item is still owned here and is freed on return.
        const Point32 p = PlaceInDrawingUnits(site);
        raw->m_x = p.x;
        raw->m_y = p.y;
        raw->m_rect = raw->CalcBoundingRect();
        // The name comes first; Cancel leaves nothing behind.
        if (raw->NameNode(true) == 0)
            return nullptr;
        // The name label the dialog made belongs to the same undo group.
        const int joinGroup = raw->GetNodeLabel(0) ? 1 : 0;
        if (!AddAtPlace(site, *page, std::move(cont), joinGroup))
            return nullptr;
        page->ConnectSinglePinItem(raw);
        page->RecalcAllItems(1);
        site.view.InvalidateItemInAllPanes(*raw);
        return raw;
    } catch (const std::bad_alloc&) {
        ReportNoMemory(kNoMemoryContinuation);
        return nullptr;
    }
}

CDravDrwgItem* PlaceTestPoint(PlacementSite& site, int kind)
{
    try {
        CDravPage* page = PageForPlacing(site, true);
        if (!page)
            return nullptr;
        site.drawing.UpdatePageViews(0);
        CPartBrowserDriver& browser = site.drawing.Browser();
        const Point32 p = PlaceInDrawingUnits(site);
        const std::string tag = TestPointTag(kind);
        TestPointTarget target;
        // Kind 6 looks for a subcircuit pin, the other kinds for a part under the point. Finding
        // none does not stop the placing; the test point is then made without a part.
        if (kind == 6)
            target = SubcircuitPinAt(site, *page, p);
        else
            target.part = platform::objectCast<CDravPart>(page->HitTestItem(p.x, p.y, &CDravPart::kClass));
        // Stays false when there is no part, or when a kind other than 6 hits a part with a
        // negative id, so the browser is not asked about those.
        bool accepted = false;
        if (target.part && (kind == 6 || target.part->m_partId >= 0))
            accepted = browser.OkToAtachTestpoint(target.part->m_partId, tag, -1, -1);
        const std::int32_t id = browser.GetNewPartId("Y", kind);
        CDravSymbol* symbol = site.drawing.GetSymbolByName(browser.GetPartSymbol(id));
        if (!symbol)
            return nullptr;
        auto tp = std::make_unique<CDravCPTestPt>();
        CDravCPTestPt* raw = tp.get();
        // The pin is passed on for kind 6 only; the other kinds refer to the part as a whole and
        // pass -1.
        raw->ConstructOnLayer(page->CurrentLayer(), symbol, id, kind, target.part, kind == 6 ? target.pin : -1);
        if (!AddAtPlace(site, *page, std::move(tp), 0))
            return nullptr;
        site.view.InvalidateItemInAllPanes(*raw);
        raw->AddToNetlist(-1);
        browser.SetLabel(id, TestPointLabel(site.drawing, kind, target));
        RefreshLabels(site, *raw);
        // The browser is called a second time for kind 6, now with the test point's id and pin,
        // which the first call gave as -1. This waits until the item is on the page, so a failed
        // add does not reach the browser with them.
        if (kind == 6 && target.part && accepted)
            browser.OkToAtachTestpoint(target.part->m_partId, tag, id, target.pin);
        return raw;
    } catch (const std::bad_alloc&) {
        ReportNoMemory(kNoMemoryTestPoint);
        return nullptr;
    }
}

} // namespace schematic
