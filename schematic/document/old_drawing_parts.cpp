/*
 * Turns the entries of an old drawing into items on a page in two passes: PlaceOldParts makes
 * parts, continuations, labels and art, and PlaceOldTestPoints later makes the test points, which
 * look for a wire or part already at their place. The first letter of an entry's code chooses its
 * path. For parts and test points the browser gives an id and LookOfPart settles symbol and
 * orientation. Each item is then moved into the page, and the returned records keep plain pointers
 * to it.
 */
#include "schematic/document/old_drawing_parts.h"

#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/continuation.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"
#include "symbols/shape_text.h"

namespace schematic {

namespace {

// What an old entry becomes.
enum class OldEntryKind { Part, Continuation, Ground, LabelOrArt, Skipped };

// The kind letter of an old entry's code (its first character).
std::string KindOf(const symbols::COldSymbol& reader, const std::string& name)
{
    // An entry with an empty code gives an empty kind, since substr(0, 1) of an empty string is
    // empty; Classify then skips it.
    const std::string code = reader.LookupString(name);
    return code.substr(0, 1);
}

OldEntryKind Classify(const std::string& kind, const std::string& value)
{
    if (kind == "o")
        return OldEntryKind::Ground;
    if (kind == "a")
        return OldEntryKind::LabelOrArt;
    // Test points ("y") come after the wires.
    if (kind.empty() || kind == "y" || kind == "w")
        return OldEntryKind::Skipped;
    if (kind == "z" && value.empty())
        return OldEntryKind::Continuation;
    return OldEntryKind::Part;
}

// An old node number as the drawing's node table holds it.
std::int32_t DrawingNode(std::int32_t oldNode)
{
    // Negative old numbers count down from -2: -2 gives 0, -3 gives 1 and -7 gives 5. -1 means no
    // node and would come out as -1, so the caller must filter it first.
    return oldNode < 0 ? -oldNode - 2 : oldNode;
}

void ReportWrongOrientation(const std::string& what, const std::string& name)
{
    platform::messages().show(what + " '" + name + "' has wrong orientation.\r\nPlease rotate it manually.", "",
                              platform::mb::Ok);
}

// The picture of an old entry in the drawing's symbol map under its old
// symbol name (added once, shared by every entry of the same kind and
// value).
CDravSymbol* PictureSymbol(CDravDrawing& drawing, const std::string& symbolName, const CDravSymbol& picture)
{
    // The name decides, not the shape: once a symbol is held under it, the given picture is not
    // looked at.
    if (CDravSymbol* held = drawing.GetSymbolByName(symbolName))
        return held;
    // The caller's map keeps its picture, so the drawing gets a copy of its own; a failed copy
    // gives null, which callers must check.
    std::unique_ptr<CDravSymbol> copy = picture.Duplicate();
    return copy ? drawing.AddLibrarySymbol(symbolName, std::move(copy)) : nullptr;
}

// Adds the item at the old position and joins its pins to the old nodes.
void AddAtOldPlace(CDravDrawing& drawing, CDravPage& page, CDravLayer& layer, std::unique_ptr<CDravDrwgItem> item,
                   const symbols::COldSymbol& reader, const std::string& name, Point32 offset)
{
    // The item is moved into the page below, so the plain pointer is taken first for the pin loop.
    CDravDrwgItem* raw = item.get();
    const Point32 at = reader.LookupPoint(name);
    raw->m_x = at.x + offset.x;
    raw->m_y = at.y + offset.y;
    raw->m_rect = raw->CalcBoundingRect();
    drawing.AddSymbolUse(raw->m_symbol, 1);
    page.AddItemWithUndo(std::move(item), 1, &layer);
    // Each pin takes the number stored in the entry at the same index, counted from 0. EnsureNode
    // comes before SetPinNode so that the drawing has the node when the pin joins it.
    for (int pin = 0; pin < raw->GetPinCount(); ++pin) {
        const std::int32_t oldNode = reader.LookupIntAt(name, static_cast<std::size_t>(pin));
        if (oldNode == -1)
            continue;
        const std::int32_t node = DrawingNode(oldNode);
        drawing.EnsureNode(node);
        raw->SetPinNode(&page, pin, node, true);
    }
}

// The symbol a part shows and its orientation: the library's symbol the
// browser names for the part, turned to fit the old picture; else the old
// picture as it stands.
struct PartLook {
    CDravSymbol* symbol = nullptr;
    int orientation = 0;
};

PartLook LookOfPart(CDravDrawing& drawing, std::int32_t partId, const std::string& pictureName,
                    const CDravSymbol& picture, const std::string& what, const std::string& name)
{
    const std::string libraryName = drawing.Browser().GetPartSymbol(partId);
    // A missing library symbol falls back to the old picture without a word; the message is for a
    // symbol that exists but matches in no orientation.
    if (CDravSymbol* library = libraryName.empty() ? nullptr : drawing.GetSymbolByName(libraryName)) {
        const int orientation = FindOldOrientation(picture, *library);
        if (orientation >= 0)
            return {library, orientation};
        ReportWrongOrientation(what, name);
    }
    // The part keeps the picture it had, so its pins stay on the wires.
    drawing.Browser().SetPartSymbol(partId, pictureName);
    // The symbol is null when the picture could not be copied, and both callers then skip the
    // entry.
    return {PictureSymbol(drawing, pictureName, picture), 0};
}

// Text alone becomes a free label with that text and font; anything else an
// art item showing the picture.
void PlaceLabelOrArt(CDravDrawing& drawing, CDravPage& page, CDravLayer& layer, const CDravSymbol& picture, Point32 at)
{
    if (picture.IsTextOnly()) {
        // The casts to CShapeText and the use of front() rely on IsTextOnly having answered true;
        // the first text also gives the label its place and font.
        const auto& first = static_cast<const symbols::CShapeText&>(*picture.m_shapes.front());
        std::string text;
        // Several texts become the lines of one label: "A" and "B" are joined with a line break
        // between them. No break is added while the text is still empty.
        for (const auto& shape : picture.m_shapes)
            text += (text.empty() ? "" : "\r\n") + static_cast<const symbols::CShapeText&>(*shape).GetText();
        auto label = std::make_unique<CDravLabel>(&layer, at.x + first.m_origin.x, at.y + first.m_origin.y, kLabelFree);
        label->SetFont(first.GetFont());
        label->SetText(text, 0);
        page.AddItemWithUndo(std::move(label), 1, &layer);
        return;
    }
    std::unique_ptr<CDravSymbol> copy = picture.Duplicate();
    CDravSymbol* held = copy ? drawing.InternSymbol(std::move(copy)) : nullptr;
    if (!held)
        return;
    auto art = std::make_unique<CDravArt>();
    art->CDravDrwgItem::ConstructOnLayer(&layer, held, -1);
    art->m_x = at.x;
    art->m_y = at.y;
    art->m_rect = art->CalcBoundingRect();
    drawing.AddSymbolUse(held, 1);
    page.AddItemWithUndo(std::move(art), 1, &layer);
}

} // namespace

std::string MakeOldSymbolName(const std::string& kind, const std::string& value)
{
    return value.empty() ? "*" + kind : "*" + kind + "." + value;
}

int FindOldOrientation(const CDravSymbol& oldPicture, const CDravSymbol& target)
{
    std::unique_ptr<CDravSymbol> turned = oldPicture.Duplicate();
    if (!turned)
        return -1;
    return symbols::COldSymbol::MatchOrientation("", &target, *turned);
}

std::vector<ConvertedPart> PlaceOldParts(CDravDrawing& drawing, CDravPage& page, CDravLayer& layer,
                                         const symbols::COldSymbol& reader,
                                         const std::map<std::string, std::unique_ptr<symbols::CEditSymbol>>& pictures,
                                         Point32 offset)
{
    std::vector<ConvertedPart> parts;
    for (const auto& [name, picture] : pictures) {
        if (!picture)
            continue;
        const std::string kind = KindOf(reader, name);
        const std::string value = reader.GetPartValueText(name);
        const std::string pictureName = MakeOldSymbolName(kind, value);
        switch (Classify(kind, value)) {
        case OldEntryKind::Part: {
            const std::int32_t id = drawing.Browser().MakeNewPartId(name, value, reader.LookupDigitCode(name));
            // Here continue leaves the switch and moves on to the next picture, so an entry
            // without an id adds nothing to the page or the result.
            if (id < 0)
                continue;
            const PartLook look = LookOfPart(drawing, id, pictureName, *picture, "Part", name);
            if (!look.symbol)
                continue;
            auto part = std::make_unique<CDravPart>();
            CDravPart* raw = part.get();
            part->ConstructOnLayer(&layer, look.symbol, id);
            part->m_orientation = look.orientation;
            AddAtOldPlace(drawing, page, layer, std::move(part), reader, name, offset);
            parts.push_back({id, name, raw});
            break;
        }
        case OldEntryKind::Continuation: {
            CDravSymbol* symbol = PictureSymbol(drawing, pictureName, *picture);
            if (!symbol)
                continue;
            // PictureSymbol may return the picture of an earlier continuation, drawn in another
            // turn, so the orientation is measured against that shared symbol rather than assumed
            // to be 0.
            const int orientation = FindOldOrientation(*picture, *symbol);
            if (orientation < 0)
                ReportWrongOrientation("Continuation", name);
            auto cont = std::make_unique<CDravContinue>();
            cont->CDravDrwgItem::ConstructOnLayer(&layer, symbol, -1);
            // The -1 for no fit is not an orientation code, so the item is then placed unturned
            // with 0.
            cont->m_orientation = std::max(orientation, 0);
            AddAtOldPlace(drawing, page, layer, std::move(cont), reader, name, offset);
            break;
        }
        case OldEntryKind::LabelOrArt: {
            const Point32 old = reader.LookupPoint(name);
            PlaceLabelOrArt(drawing, page, layer, *picture, {old.x + offset.x, old.y + offset.y});
            break;
        }
        // These kinds place nothing here; test points wait for PlaceOldTestPoints.
        case OldEntryKind::Ground:
        case OldEntryKind::Skipped: break;
        }
    }
    return parts;
}

std::vector<ConvertedPart>
PlaceOldTestPoints(CDravDrawing& drawing, CDravPage& page, CDravLayer& layer, const symbols::COldSymbol& reader,
                   const std::map<std::string, std::unique_ptr<symbols::CEditSymbol>>& pictures, Point32 offset)
{
    std::vector<ConvertedPart> probes;
    // Browser kinds of the test points: a node's voltage, a part's current.
    constexpr std::int32_t kVoltageProbe = 0, kCurrentProbe = 3;
    for (const auto& [name, picture] : pictures) {
        if (!picture || KindOf(reader, name) != "y")
            continue;
        const Point32 old = reader.LookupPoint(name);
        const Point32 at{old.x + offset.x, old.y + offset.y};
        // The hit test alone decides the type: a wire at this point makes a voltage test point,
        // otherwise it is a current one. Wires must therefore be on the page before this runs.
        auto* wire = dynamic_cast<CDravWire*>(page.HitTestItem(at.x, at.y, &CDravWire::kClass));
        const bool voltage = wire != nullptr;
        const std::int32_t id = drawing.Browser().GetNewPartId("Y", voltage ? kVoltageProbe : kCurrentProbe);
        if (id < 0)
            continue;
        // Test points go by the one name "*y", whatever value the entry has.
        const PartLook look = LookOfPart(drawing, id, MakeOldSymbolName("y", ""), *picture,
                                         voltage ? "Voltage test point" : "Current test point", name);
        if (!look.symbol)
            continue;
        std::unique_ptr<CDravDrwgItem> item;
        if (voltage) {
            auto probe = std::make_unique<CDravTestPoint>();
            probe->CDravDrwgItem::ConstructOnLayer(&layer, look.symbol, id);
            item = std::move(probe);
        } else {
            auto* part = dynamic_cast<CDravPart*>(page.HitTestItem(at.x, at.y, &CDravPart::kClass));
            auto probe = std::make_unique<CDravCPTestPt>();
            probe->ConstructOnLayer(&layer, look.symbol, id, kCurrentProbe, part, -1);
            item = std::move(probe);
        }
        CDravDrwgItem* raw = item.get();
        raw->m_orientation = look.orientation;
        raw->m_x = at.x;
        raw->m_y = at.y;
        raw->m_rect = raw->CalcBoundingRect();
        drawing.AddSymbolUse(raw->m_symbol, 1);
        page.AddItemWithUndo(std::move(item), 1, &layer);
        // The node comes from the wire, not from the numbers in the old entry, which is why
        // AddAtOldPlace is not used. As there, the pin joins after the page has the item.
        if (voltage)
            raw->SetPinNode(&page, 0, wire->GetPinNode(0, false), true);
        probes.push_back({id, name, raw});
    }
    return probes;
}

} // namespace schematic
