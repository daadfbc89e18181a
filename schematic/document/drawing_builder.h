// Building a drawing from a program (the example drawings, tests and
// benchmarks) instead of with the mouse. Parts are made by the drawing's
// browser object. Two ways of placing them:
// - by nets (Place): a grid of plain box symbols of their pin count, each pin
//   joined to its named net by a continuation standing on it (a ground for
//   the net "0"), as a user draws off-page connectors;
// - as a user draws a schematic (PlaceAt, Wire, GroundAt, ConnectorAt,
//   NameNet): the library symbol the browser names for the part, at a given
//   point and orientation, joined by wires between pin points.
#pragma once

#include "schematic/document/drawing.h"

#include <map>
#include <string>
#include <vector>

namespace schematic {

class CDravContinue;
class CDravGround;
class CDravPart;
class CDravWire;

class DrawingBuilder {
public:
    explicit DrawingBuilder(CDravDrawing& drawing);

    // A new browser part of a SPICE element letter (or library part name),
    // its value in property 1 when one is given; -1 when the browser cannot
    // make it.
    std::int32_t NewPart(const std::string& kind, const std::string& value);
    // Sets a property of a part through the browser object.
    void SetProperty(std::int32_t partId, std::int32_t row, const std::string& text);
    // Places the part with one net name per pin on the current page and
    // layer (or the given layer).
    CDravPart* Place(std::int32_t partId, const std::vector<std::string>& nets, CDravLayer* layer = nullptr);
    // Places an instance of another drawing's subdrawing with its nets.
    CDravPart* PlaceSubdrawing(const std::string& path, const std::string& name, const std::vector<std::string>& nets,
                               CDravLayer* layer = nullptr);
    // A box symbol with pins 1000 units apart along x, shared per count.
    CDravSymbol* SymbolWithPins(int pins);
    // The node of a net name (made on first use).
    std::int32_t NetNode(const std::string& net);

    // Places the part with the library symbol of its browser part at a point
    // of the first page, turned by an orientation code (0 as drawn, 1 a
    // quarter turn clockwise, 2 a half turn, 3 a quarter turn anticlockwise),
    // with its part label; null when the symbol cannot be loaded.
    CDravPart* PlaceAt(std::int32_t partId, Point32 at, int orientation = 0);
    // Places an instance of another drawing's subdrawing at a point, with
    // its part label.
    CDravPart* PlaceSubdrawingAt(const std::string& path, const std::string& name, Point32 at);
    // A pin's point on the page.
    static Point32 Pin(const CDravDrwgItem& item, int pin);
    // A wire from one point to another, bent at (to.x, from.y) when the two
    // are not in line; it joins the pins and wire ends on its end points.
    // Answers the segment that leaves from (null when nothing was drawn).
    CDravWire* Wire(Point32 from, Point32 to);
    // The library's ground symbol standing on a point.
    CDravGround* GroundAt(Point32 at);
    // A continuation carrying a named net (the port of a subdrawing) on a
    // point; its flag points right as drawn (orientation 0)
    // or is turned like a part.
    CDravContinue* ConnectorAt(Point32 at, const std::string& net, int orientation = 0);
    // Gives the net of a wire its name and shows the name on that wire.
    void NameNet(CDravWire& wire, const std::string& net);

private:
    void Connect(CDravDrwgItem& item, const std::vector<std::string>& nets, CDravLayer& layer);
    Point32 NextPlace();
    CDravPage* FirstPage() const;
    CDravSymbol* LibrarySymbol(const std::string& name);
    CDravSymbol* ConnectorSymbol();
    // Adds a placed part or subdrawing to the page and joins its pins.
    void AddPlaced(std::unique_ptr<CDravPart> item, CDravPage& page, CDravLayer& layer);
    CDravWire* StraightWire(Point32 from, Point32 to);

    CDravDrawing& m_drawing;
    std::map<std::string, std::int32_t> m_nets;
    int m_placed = 0;
};

} // namespace schematic
