// Building a drawing from a program (the example drawings, tests and
// benchmarks) instead of with the mouse: parts are made by the drawing's
// browser object, placed in a grid with a plain symbol of their pin count,
// and each pin is joined to a named net by a continuation standing on it (a
// ground for the net "0"), as a user draws off-page connectors.
#pragma once

#include "schematic/document/drawing.h"

#include <map>
#include <string>
#include <vector>

namespace schematic {

class CDravPart;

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

private:
    void Connect(CDravDrwgItem& item, const std::vector<std::string>& nets, CDravLayer& layer);
    Point32 NextPlace();

    CDravDrawing& m_drawing;
    std::map<std::string, std::int32_t> m_nets;
    int m_placed = 0;
};

} // namespace schematic
