/*
 * Builds box-shaped symbols from a description: an outline, pins with their leads and marks on up
 * to four sides, and the pin names. Pins are listed in one placement order, counter-clockwise from
 * the upper left: down the left side, along the bottom, up the right side and back along the top.
 * BuildBoxSymbol checks the description, sizes the outline, draws each side through PinPlacer and
 * finally orders the pins by number. The automatic and generic makers only prepare a description
 * for that same path. Coordinates grow upwards, so going down from the box's corner subtracts.
 */
#include "symbols/box_symbol.h"

#include "platform/text.h"
#include "symbols/qe_ole_storage.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_rect.h"

#include <algorithm>
#include <array>

namespace symbols {

namespace {

constexpr std::int32_t kAutomaticPitch = 508; // 0.2 in between pins
constexpr std::int32_t kLead = 762;           // 0.3 in from the pin's end to the outline
constexpr std::int32_t kFirstPinInset = 254;  // the first pin from the outline's corner
constexpr std::int32_t kCornerClearance = 508;
// Twice kFirstPinInset, so pitch * (n - 1) + kMinSide leaves 254 beyond the first and the last
// pin, before clearances and minimums apply.
constexpr std::int32_t kMinSide = 508; // an outline without pins on the sides across
constexpr std::int32_t kMinSideWithPins = 1524;
constexpr std::int32_t kNameInset = 864;    // the name's edge from the pin's end
constexpr std::int32_t kPageAround = 6604;  // the box's margin on both sides of the page
// The apex lies 838 - 762 = 76 inside the outline, and the base, kMarkHalf back from it, falls
// exactly on the outline. A change of kLead has to be followed here.
constexpr std::int32_t kClockReach = 838;   // the clock mark's apex from the pin's end
constexpr std::int32_t kMarkHalf = 76;      // half the base of a clock mark
constexpr std::int32_t kMarkDiameter = 152; // the negation circle
constexpr std::int32_t kPolarityLength = 203;
// 610 plus the diameter of 152 gives 762, the lead's length, so the circle touches the outline
// from outside.
constexpr std::int32_t kNegationInset = 610; // the circle's near edge from the pin's end

// What differs between the four sides, as seen from a pin's outer end.
struct SideRules {
    Point32 lead;      // from the end to the outline
    Point32 step;      // from one pin to the next, in units of the pitch
    Point32 clockApex; // the clock mark's origin
    std::array<Point32, 2> clockPoints;
    // This is the lower left corner, because AddLeadStyle adds the diameter in both directions.
    // Hence the right and top sides start at kLead and the left and bottom sides at
    // kNegationInset.
    Point32 negationCorner; // the negation circle's corner
    // Each polarity triangle has its remaining corner on the outline. The input one narrows
    // towards the box, the output one towards the pin's end.
    std::array<Point32, 2> inputPolarity;
    std::array<Point32, 2> outputPolarity;
    int labelKind; // the pin's label placement
    std::int32_t justify;
    int textOrientation;
};

// The steps of the four sides follow the placement order round the box: left goes down, bottom
// goes right, right goes up and top goes left. The start points in BuildBoxSymbol have to agree
// with these directions, or the pins run off the outline.
const SideRules& RulesOf(BoxSide side)
{
    static const SideRules left{{kLead, 0},
                                {0, -1},
                                {kClockReach, 0},
                                {{{-kMarkHalf, kMarkHalf}, {-kMarkHalf, -kMarkHalf}}},
                                {kNegationInset, -kMarkHalf},
                                {{{-kPolarityLength, kMarkHalf}, {-kPolarityLength, 0}}},
                                {{{0, kMarkHalf}, {-kPolarityLength, 0}}},
                                3,
                                kJustifyLeft,
                                0};
    static const SideRules right{{-kLead, 0},
                                 {0, 1},
                                 {-kClockReach, 0},
                                 {{{kMarkHalf, kMarkHalf}, {kMarkHalf, -kMarkHalf}}},
                                 {-kLead, -kMarkHalf},
                                 {{{kPolarityLength, kMarkHalf}, {kPolarityLength, 0}}},
                                 {{{0, kMarkHalf}, {kPolarityLength, 0}}},
                                 1,
                                 kJustifyRight,
                                 0};
    static const SideRules top{{0, -kLead},
                               {-1, 0},
                               {0, -kClockReach},
                               {{{-kMarkHalf, kMarkHalf}, {kMarkHalf, kMarkHalf}}},
                               {-kMarkHalf, -kLead},
                               {{{-kMarkHalf, kPolarityLength}, {0, kPolarityLength}}},
                               {{{-kMarkHalf, 0}, {0, kPolarityLength}}},
                               4,
                               kJustifyRight,
                               3};
    static const SideRules bottom{{0, kLead},
                                  {1, 0},
                                  {0, kClockReach},
                                  {{{-kMarkHalf, -kMarkHalf}, {kMarkHalf, -kMarkHalf}}},
                                  {-kMarkHalf, kNegationInset},
                                  {{{-kMarkHalf, -kPolarityLength}, {0, -kPolarityLength}}},
                                  {{{-kMarkHalf, 0}, {0, -kPolarityLength}}},
                                  3,
                                  kJustifyLeft,
                                  3};
    switch (side) {
    case BoxSide::Left: return left;
    case BoxSide::Right: return right;
    case BoxSide::Top: return top;
    case BoxSide::Bottom: break;
    }
    return bottom;
}

platform::LogFont PinFont()
{
    platform::LogFont font;
    font.height = 200;
    font.weight = 700;
    font.setFace("Arial");
    return font;
}

Point32 Offset(Point32 p, Point32 by)
{
    return {p.x + by.x, p.y + by.y};
}

// Where the name's box starts, from the pin's end and the text's size.
Point32 NameOrigin(BoxSide side, Point32 end, std::int32_t w, std::int32_t h)
{
    // The inset of 864 is 102 more than the lead, so names begin 102 inside the outline on the
    // left and end 102 inside it on the right.
    switch (side) {
    case BoxSide::Left: return {end.x + kNameInset, end.y - h / 2};
    case BoxSide::Right: return {end.x - w - kNameInset, end.y - h / 2};
    case BoxSide::Bottom: return {end.x - w / 2, end.y - h + kNameInset};
    case BoxSide::Top: break;
    }
    return {end.x - w / 2, end.y - kNameInset};
}

std::unique_ptr<CShapePolyGn> Triangle(Point32 origin, const std::array<Point32, 2>& points)
{
    // The points are offsets from the origin, which is itself the first corner.
    return std::make_unique<CShapePolyGn>(origin, std::vector<Point32>{{0, 0}, points[0], points[1]}, true);
}

// Draws pins into a symbol that it only refers to, so the symbol, the description and the placed
// list must outlive it. One placer serves the whole symbol, because the same group variable is
// handed to every shape and marker, the outline included.
struct PinPlacer {
    CEditSymbol& symbol;
    const BoxSymbolDescription& box;
    std::vector<CShapePin*>& placed; // by placement index
    int group = 0;

    void Place(BoxSide side, int k, Point32 end)
    {
        const SideRules& rules = RulesOf(side);
        const BoxPin& pin = box.pins[static_cast<std::size_t>(k)];
        symbol.AddShape(std::make_unique<CShapeLine>(end, rules.lead.x, rules.lead.y), false, &group);
        if (pin.clock)
            symbol.AddShape(Triangle(Offset(end, rules.clockApex), rules.clockPoints), false, &group);
        AddLeadStyle(rules, pin.style, end);
        auto editPin = std::make_unique<CEditPin>(end, rules.labelKind);
        // The pointer is taken before ownership moves to AddShape. It is recorded only when
        // AddShape accepts the pin, so a refused pin stays null in the list.
        CShapePin* pinItem = editPin.get();
        if (symbol.AddShape(std::move(editPin), true, &group))
            placed[static_cast<std::size_t>(k)] = pinItem;
        if (!pin.name.empty())
            AddName(side, rules, pin.name, end);
        // startPin and endPin are placement indexes, not pin numbers. A value of -1 matches no pin
        // and sets no marker.
        if (k == box.startPin)
            symbol.SetMarker(end.x, end.y, true, nullptr, &group);
        if (k == box.endPin)
            symbol.SetMarker(end.x, end.y, false, nullptr, &group);
    }

    void AddLeadStyle(const SideRules& rules, LeadStyle style, Point32 end)
    {
        const Point32 onOutline = Offset(end, rules.lead);
        switch (style) {
        case LeadStyle::None: return;
        case LeadStyle::Negation: {
            const Point32 corner = Offset(end, rules.negationCorner);
            symbol.AddShape(
                std::make_unique<CShapeOval>(corner, Point32{corner.x + kMarkDiameter, corner.y + kMarkDiameter}),
                false, &group);
            return;
        }
        case LeadStyle::InputPolarity: symbol.AddShape(Triangle(onOutline, rules.inputPolarity), false, &group); return;
        case LeadStyle::OutputPolarity:
            symbol.AddShape(Triangle(onOutline, rules.outputPolarity), false, &group);
            return;
        }
    }

    void AddName(BoxSide side, const SideRules& rules, const std::string& name, Point32 end)
    {
        const platform::LogFont font = PinFont();
        auto text = std::make_unique<CShapeText>(0, 0, &font, rules.justify);
        text->UpdateExtent(name);
        // Width and height are read before the side's orientation is set, and NameOrigin is given
        // these values.
        const std::int32_t w = text->m_width;
        const std::int32_t h = text->m_height;
        text->SetJustifyId(rules.justify);
        text->SetOrientation(rules.textOrientation, true);
        text->m_origin = NameOrigin(side, end, w, h);
        symbol.AddShape(std::move(text), false, &group);
    }

    // The pins of one side from the outer end of its first pin on.
    void PlaceSide(BoxSide side, int count, int first, Point32 start)
    {
        const Point32 step = RulesOf(side).step;
        Point32 end = start;
        // A count of 0 draws nothing, so callers need not test for empty sides. With a pitch of
        // 508, three left pins end at 0, -508 and -1016 from the start.
        for (int i = 0; i < count; ++i) {
            Place(side, first + i, end);
            end = {end.x + step.x * box.pitch, end.y + step.y * box.pitch};
        }
    }
};

} // namespace

BoxSymbolDescription AutomaticBoxDescription(const std::vector<std::string>& pinNames)
{
    BoxSymbolDescription box;
    const int n = static_cast<int>(pinNames.size());
    // An odd pin goes to the left side: five names give three on the left and two on the right.
    // Since the right side is filled upwards, pin 4 ends up below pin 5.
    box.right = n / 2;
    box.left = n - box.right;
    box.pitch = kAutomaticPitch;
    for (int k = 0; k < n; ++k)
        box.pins.push_back({k + 1, false, LeadStyle::None, pinNames[static_cast<std::size_t>(k)]});
    // Without names both indexes are -1 and no marker is set; with a single name both are 0 and
    // that pin gets both markers.
    box.startPin = n > 0 ? 0 : -1;
    box.endPin = n - 1;
    return box;
}

BoxGeometry BoxGeometryOf(const BoxSymbolDescription& box)
{
    const bool across = box.top + box.bottom > 0;
    // A direction without pins starts from kMinSide minus one pitch, which can be zero or
    // negative; the minimum below corrects it. Four pins at a pitch of 508 give 508 * 3 + 508 =
    // 2032.
    std::int32_t w = box.pitch * (std::max(box.top, box.bottom) - 1) + kMinSide;
    // Clearance is added for each side that has pins, but only when there are pins across as well.
    // The left one matches the shift that BuildBoxSymbol gives the top and bottom pins.
    if (box.left > 0 && across)
        w += kCornerClearance;
    if (box.right > 0 && across)
        w += kCornerClearance;
    w = std::max(w, box.left > 0 || box.right > 0 ? kMinSideWithPins : kMinSide);
    std::int32_t h = box.pitch * (std::max(box.left, box.right) - 1) + kMinSide;
    h = std::max(h, across ? kMinSideWithPins : kMinSide);
    // Squaring comes after the minimums, so the larger of the two final sides counts.
    if (box.outline == BoxOutline::Square)
        w = h = std::max(w, h);
    return {w, h, w + kPageAround, h + kPageAround};
}

// Has to follow the same order as the PlaceSide calls in BuildBoxSymbol. With left 3, bottom 1 and
// right 2, index 3 is on the bottom, 4 and 5 are on the right and 6 would be on top. The index is
// not checked: a negative one gives Left, one past the end Top.
BoxSide SideOfPlacement(const BoxSymbolDescription& box, int k)
{
    if (k < box.left)
        return BoxSide::Left;
    if (k < box.left + box.bottom)
        return BoxSide::Bottom;
    if (k < box.left + box.bottom + box.right)
        return BoxSide::Right;
    return BoxSide::Top;
}

// Accepts a description only if the side counts add up to the number of pins and the pin numbers
// are exactly 1 to n in some order. BuildBoxSymbol indexes its arrays on the strength of this. A
// box without pins passes.
bool IsValidBoxDescription(const BoxSymbolDescription& box)
{
    const std::size_t n = box.pins.size();
    if (box.left < 0 || box.right < 0 || box.top < 0 || box.bottom < 0 || box.pitch <= 0)
        return false;
    if (static_cast<std::size_t>(box.left + box.right + box.top + box.bottom) != n)
        return false;
    std::vector<bool> seen(n, false);
    for (const BoxPin& pin : box.pins) {
        // The range is tested first, because the number is then used as an index into seen.
        if (pin.number < 1 || static_cast<std::size_t>(pin.number) > n ||
            seen[static_cast<std::size_t>(pin.number - 1)])
            return false;
        seen[static_cast<std::size_t>(pin.number - 1)] = true;
    }
    return true;
}

bool BuildBoxSymbol(CEditSymbol& symbol, const BoxSymbolDescription& box)
{
    // Refused before any shape is added, so a false result leaves the symbol as it was.
    if (!IsValidBoxDescription(box))
        return false;
    const BoxGeometry g = BoxGeometryOf(box);
    const Point32 c = kBoxCorner;
    std::vector<CShapePin*> placed(box.pins.size(), nullptr);
    PinPlacer placer{symbol, box, placed};
    if (box.outline == BoxOutline::RoundRectangle)
        symbol.AddShape(std::make_unique<CShapeRoundRect>(c, g.width, -g.height), false, &placer.group);
    else
        symbol.AddShape(std::make_unique<CShapePolyGn>(
                            c, std::vector<Point32>{{0, 0}, {g.width, 0}, {g.width, -g.height}, {0, -g.height}}, true),
                        false, &placer.group);
    const std::int32_t p = box.pitch;
    // With pins on the left, the bottom and top pins move right by the clearance that
    // BoxGeometryOf has added to the width.
    const std::int32_t bottomShift = box.left > 0 && box.bottom > 0 ? kCornerClearance : 0;
    const std::int32_t topShift = box.left > 0 && box.top > 0 ? kCornerClearance : 0;
    placer.PlaceSide(BoxSide::Left, box.left, 0, {c.x - kLead, c.y - kFirstPinInset});
    placer.PlaceSide(BoxSide::Bottom, box.bottom, box.left,
                     {c.x + kFirstPinInset + bottomShift, c.y - g.height - kLead});
    // The right side starts at its lowest pin, so that its last pin lies level with the first one
    // on the left. With two pins at a pitch of 508 they lie 762 and 254 below the corner.
    placer.PlaceSide(BoxSide::Right, box.right, box.left + box.bottom,
                     {c.x + g.width + kLead, c.y - p * (box.right - 1) - kFirstPinInset});
    // The top side starts at its rightmost pin and runs left, ending kFirstPinInset plus the shift
    // from the corner.
    placer.PlaceSide(BoxSide::Top, box.top, box.left + box.bottom + box.right,
                     {c.x + p * (box.top - 1) + kFirstPinInset + topShift, c.y + kLead});
    // The pin placed k-th takes position (its number - 1) in the pin order.
    std::vector<CShapePin*> byNumber(box.pins.size(), nullptr);
    // If the pins placed first, second and third have the numbers 3, 1 and 2, the list becomes
    // second, third, first.
    for (std::size_t k = 0; k < box.pins.size(); ++k)
        byNumber[static_cast<std::size_t>(box.pins[k].number - 1)] = placed[k];
    // Counts only the pins that were really placed, so a refused pin leaves no gap in the order.
    int position = 0;
    for (CShapePin* pin : byNumber)
        if (pin)
            symbol.SetPinOrder(pin, position++);
    return true;
}

void BuildAutomaticBoxSymbol(CEditSymbol& symbol, const std::vector<std::string>& pinNames)
{
    // The result can be dropped, since the automatic description has fitting counts, a positive
    // pitch and the numbers 1 to n, and so passes the check.
    BuildBoxSymbol(symbol, AutomaticBoxDescription(pinNames));
}

std::string GenericBoxSymbolName(int pins)
{
    const std::string count = std::to_string(pins);
    // Only single digits are padded: 7 gives "07pin", 12 gives "12pin" and 120 gives "120pin".
    return (pins >= 0 && pins < 10 ? "0" + count : count) + "pin";
}

std::unique_ptr<CDravSymbol> MakeAutomaticBoxSymbol(const std::vector<std::string>& pinNames)
{
    CEditSymbol symbol;
    BuildAutomaticBoxSymbol(symbol, pinNames);
    return symbol.MakeSymbol();
}

int GenericBoxPinCount(std::string_view name)
{
    constexpr std::string_view kSuffix = "pin";
    // At least one and at most four characters may precede the suffix, which also keeps the number
    // below 10000 and the sum clear of overflow.
    if (name.size() <= kSuffix.size() || name.size() > kSuffix.size() + 4)
        return 0;
    // The last three characters are cut off unseen. The closing comparison with the regular name
    // tests them, ignoring case, so "08PIN" can match while "8pin" and "08abc" give 0.
    const std::string_view digits = name.substr(0, name.size() - kSuffix.size());
    int pins = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        pins = pins * 10 + (c - '0');
    }
    if (pins < 1 || pins > kMaxGenericBoxPins)
        return 0;
    // "5pin" or "007pin" are not the names the library and the imports use.
    return platform::equalsNoCase(GenericBoxSymbolName(pins), name) ? pins : 0;
}

// Names each pin by its own number. For 8 pins the left side reads 1 to 4 downwards and the right
// side 5 to 8 upwards. A count out of range gives null, which callers have to expect.
std::unique_ptr<CDravSymbol> MakeGenericBoxSymbol(int pins)
{
    if (pins < 1 || pins > kMaxGenericBoxPins)
        return nullptr;
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(pins));
    for (int pin = 1; pin <= pins; ++pin)
        names.push_back(std::to_string(pin));
    return MakeAutomaticBoxSymbol(names);
}

bool OffersGenericBox(const CQeOleStorage& library, std::string_view name)
{
    // Whatever size the name asks for, only the stream "01pin" is looked up; its presence stands
    // for the whole range of generic boxes.
    return GenericBoxPinCount(name) > 0 && library.StreamExists(GenericBoxSymbolName(1));
}

} // namespace symbols
