// The rules of DSP test-point streaming that do not need a window: the
// stored DSP label preferences (units with their colours, font height,
// refresh rate, digits, fill and border colours) and their encoding in the
// editor's profile, the names under which label positions are remembered,
// the DSP script labels ("DSP", an expression, "streamto" and a target), the
// list of streamed values, and how a value is split into number and scale
// suffix.
#pragma once

#include "platform/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace schematic {

class CDravDrwgItem;
using platform::Point32;

struct DspPreferences {
    std::vector<std::uint32_t> colors{0x408000, 0x0000FF}; // per unit, 0x00BBGGRR
    std::vector<std::string> units{"amps", "volts"};
    std::int32_t fontHeight = 10;  // mm, 2..20
    std::int32_t refreshRate = 10; // tenths of a second, 5..100
    std::int32_t numDigits = 4;    // 3..6
    std::uint32_t fillColor = 0;
    std::uint32_t borderColor = 0x808080;

    friend bool operator==(const DspPreferences&, const DspPreferences&) = default;
};

// The bounds of the stored integers; values read from the profile are
// brought into them.
inline constexpr std::int32_t kDspFontHeightMin = 2, kDspFontHeightMax = 20;
inline constexpr std::int32_t kDspRefreshMin = 5, kDspRefreshMax = 100;
inline constexpr std::int32_t kDspDigitsMin = 3, kDspDigitsMax = 6;

// "DspColorArray": per colour its red, green and blue bytes joined by ',',
// colours joined by a tab. Every group has the same five bytes, so a colour
// byte equal to ',' or a tab is read back by its place, not taken for a
// separator.
std::string FormatColorList(const std::vector<std::uint32_t>& colors);
std::vector<std::uint32_t> ParseColorList(const std::string& text);
// "DspUnitArray": the names joined by tabs (a tab inside a name becomes a
// blank, so that the list reads back with the same count).
std::string FormatTextList(const std::vector<std::string>& names);
std::vector<std::string> ParseTextList(const std::string& text);

// The seven profile values in and out of the profile section.
DspPreferences LoadDspPreferences(const std::string& profile, const std::string& section);
void SaveDspPreferences(const DspPreferences& prefs, const std::string& profile, const std::string& section);
// The preferences with every integer within its bounds and one colour per
// unit (missing colours black, extra ones dropped).
DspPreferences BoundedDspPreferences(DspPreferences prefs);

// The start of the profile names of remembered label positions: the file
// name of the drawing up to and including the dot before "dwg"; a backup
// copy ("..._AS_.DWG") gives the name of its drawing.
std::string DspPositionPrefix(const std::string& drawingPath);
// A position as stored (8 bytes: x, y little-endian) and back.
std::vector<std::uint8_t> EncodeDspPosition(Point32 p);
std::optional<Point32> DecodeDspPosition(const std::vector<std::uint8_t>& bytes);

// A DSP script label's text: "DSP\r\n" (any case), an expression, "streamto "
// and the designator of the item the value is shown at; both trimmed and
// not empty, else nullopt.
struct DspScript {
    std::string expression;
    std::string target;
};
std::optional<DspScript> ParseDspScript(const std::string& text);

// Where a label lies from its target: 3 at or right of it and above, 2 at or
// right and not above, 1 left and above, 4 left and not above.
std::int32_t DspQuadrant(Point32 label, Point32 target);

// A value formatted with the digits, cut into the number before the first
// scale letter of "fpnumkMgG" and the suffix from it on.
struct DspReadout {
    double number = 0.0;
    std::string suffix;
};
DspReadout SplitDspValue(double value, int digits);

// The values being streamed: each name with the item it is shown at and its
// unit, kept together so that a value without an item cannot shift the
// others onto the wrong items.
struct DspStreamEntry {
    std::string name;
    CDravDrwgItem* item = nullptr;
    std::string unit;
};
class DspStreamList {
public:
    // A test point known to the viewer: ahead of those found before.
    void AddTestPoint(const std::string& name, CDravDrwgItem* item);
    // A script label's value at its target; a target that names no item
    // (null) is left out and answers false.
    bool AddScriptValue(const std::string& expression, CDravDrwgItem* target);
    const std::vector<DspStreamEntry>& Entries() const { return m_entries; }
    std::vector<DspStreamEntry>& Entries() { return m_entries; }
    void Clear() { m_entries.clear(); }

private:
    std::vector<DspStreamEntry> m_entries;
};

} // namespace schematic
