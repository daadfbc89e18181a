// Box symbols: a rectangular outline with pins evenly spaced on its four
// sides, each pin a 0.3 in lead ending on the outline, with an optional clock
// mark, lead-style mark and name. A description says how many pins sit on
// each side, their pitch, the outline's shape, every pin's number, marks and
// name in placement order, and which pins carry the start and end markers.
//
// Placement order runs counter-clockwise: the left side from top to bottom,
// the bottom side from left to right, the right side from bottom to top, the
// top side from right to left. The pin placed k-th goes to position
// (its number - 1) of the pin order, which is the node order of a part.
//
// The automatic box of a subdrawing is the description made from its port
// names: half of the pins (rounded up) down the left side, the rest up the
// right side 0.2 in apart, numbered in the order of the names, the first pin
// carrying the start marker and the last the end marker.
#pragma once

#include "symbols/edit_symbol.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CQeOleStorage;

namespace symbols {

enum class BoxOutline { Rectangle = 0, RoundRectangle = 1, Square = 2 };
enum class LeadStyle { None = 0, Negation = 1, InputPolarity = 2, OutputPolarity = 3 };
enum class BoxSide { Left = 1, Top = 2, Right = 3, Bottom = 4 };

struct BoxPin {
    int number = 1; // 1..n, the position in the pin order plus one
    bool clock = false;
    LeadStyle style = LeadStyle::None;
    std::string name;
};

struct BoxSymbolDescription {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    std::int32_t pitch = 508; // HIMETRIC between neighbouring pins
    BoxOutline outline = BoxOutline::Rectangle;
    std::vector<BoxPin> pins; // placement order; left + right + top + bottom entries
    int startPin = 0;         // placement index of the start marker; -1 none
    int endPin = 0;           // placement index of the end marker; -1 none
};

// The outline's size and the page that holds it with its margins.
struct BoxGeometry {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pageWidth = 0;
    std::int32_t pageHeight = 0;
};

// The outline's top-left corner on the symbol editor's page.
inline constexpr Point32 kBoxCorner{25400 + 3302, -25400 - 3302};

BoxSymbolDescription AutomaticBoxDescription(const std::vector<std::string>& pinNames);
BoxGeometry BoxGeometryOf(const BoxSymbolDescription& box);
// The side of the pin placed k-th.
BoxSide SideOfPlacement(const BoxSymbolDescription& box, int k);
// Whether the pins' numbers are 1..n each once and the side counts add up
// to the number of pins.
bool IsValidBoxDescription(const BoxSymbolDescription& box);

// Adds the outline, leads, marks, pins, names and markers to the symbol and
// puts the pins in the order of their numbers. FALSE (and nothing added)
// for a description that is not valid.
bool BuildBoxSymbol(CEditSymbol& symbol, const BoxSymbolDescription& box);

// The automatic box built in an edit symbol (its items at the symbol
// editor's page position).
void BuildAutomaticBoxSymbol(CEditSymbol& symbol, const std::vector<std::string>& pinNames);

// The stored form of the automatic box; null when memory ran out.
std::unique_ptr<CDravSymbol> MakeAutomaticBoxSymbol(const std::vector<std::string>& pinNames);

// The name of the built-in library's generic box of that many pins: at
// least two digits and "pin" ("03pin", "12pin", "120pin").
std::string GenericBoxSymbolName(int pins);

// The most pins a generic box is built with.
inline constexpr int kMaxGenericBoxPins = 9999;
// The pin count a name stands for when it is a generic box name exactly as
// GenericBoxSymbolName writes it (letter case aside: the index build asks in
// upper case); 0 for any other name and above kMaxGenericBoxPins.
int GenericBoxPinCount(std::string_view name);
// The generic box of that many pins, its pins named "1" to "n"; null
// outside 1..kMaxGenericBoxPins.
std::unique_ptr<CDravSymbol> MakeGenericBoxSymbol(int pins);
// A library that keeps the generic boxes (it has "01pin") offers every one
// of them: a box it does not store is built when asked for, so that a
// subcircuit of any pin count has the box its library entry names.
bool OffersGenericBox(const CQeOleStorage& library, std::string_view name);

} // namespace symbols
