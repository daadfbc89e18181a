/*
 * Converts line widths between the dialog's buttons or typed text and whole units of 0.01 mm, and
 * holds the dialog's current choice. Free functions do the table lookups, formatting and parsing;
 * LineWidthChoice combines them with its choice, width, units and custom text. Its constructor
 * derives the button from the width alone, after which buttons and accepted text update the state.
 */
#include "schematic/dialogs/line_width.h"

#include "platform/message_service.h"
#include "schematic/dialogs/point_units.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace schematic {

namespace {

constexpr int kPresetPoints[kLineWidthPresets] = {1, 2, 4, 6, 8};
// Inch presets in 0.01 mm with the fraction dropped: 0.025 inches is 63.5 units, kept as 63, which
// is also what ParseLineWidth gives for a typed 0.025.
constexpr std::int32_t kPresetInchWidths[kLineWidthPresets] = {25, 63, 127, 190, 254};
constexpr std::int32_t kPresetMillimetreWidths[kLineWidthPresets] = {25, 50, 100, 150, 200};
constexpr const char* kPointLabels[kLineWidthPresets] = {"1 Point", "2 Points", "4 Points", "6 Points", "8 Points"};
constexpr const char* kInchWidthLabels[kLineWidthPresets] = {"0.010 Inches", "0.025 Inches", "0.050 Inches",
                                                             "0.075 Inches", "0.100 Inches"};
constexpr const char* kMillimetreWidthLabels[kLineWidthPresets] = {"0.25 mm", "0.50 mm", "1.00 mm", "1.50 mm",
                                                                   "2.00 mm"};
// Widths written by earlier versions for the point presets (35 units a
// point, rounded down) open with the same buttons.
constexpr std::int32_t kOldPointWidths[kLineWidthPresets] = {35, 70, 140, 210, 280};

double DrawingUnitsPer(LineWidthUnits units)
{
    switch (units) {
    case kLineUnitsInches: return 2540.0;
    case kLineUnitsMillimetres: return 100.0;
    default: return kDrawingUnitsPerPoint;
    }
}

bool OnlyNumberCharacters(const std::string& text)
{
    // A minus sign is refused like a letter, so parsed widths are not negative. An empty text
    // passes, and 1.2.3 fails on its second dot.
    int dots = 0;
    for (char c : text) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots <= 1;
}

} // namespace

LineWidthUnits LineUnitsOf(int button)
{
    if (button == kLineUnitsInches || button == kLineUnitsMillimetres)
        return static_cast<LineWidthUnits>(button);
    return kLineUnitsPoints;
}

std::int32_t PresetLineWidth(int choice, LineWidthUnits units)
{
    if (choice < 1 || choice > kLineWidthPresets)
        return 0;
    const auto i = static_cast<std::size_t>(choice - 1);
    switch (units) {
    case kLineUnitsInches: return kPresetInchWidths[i];
    case kLineUnitsMillimetres: return kPresetMillimetreWidths[i];
    default: return PointsToDrawingUnits(kPresetPoints[i]);
    }
}

std::string PresetLineWidthLabel(int choice, LineWidthUnits units)
{
    if (choice == 0)
        return "One Pixel";
    if (choice < 1 || choice > kLineWidthPresets)
        return {};
    const auto i = static_cast<std::size_t>(choice - 1);
    switch (units) {
    case kLineUnitsInches: return kInchWidthLabels[i];
    case kLineUnitsMillimetres: return kMillimetreWidthLabels[i];
    default: return kPointLabels[i];
    }
}

std::string LineUnitsLabel(LineWidthUnits units)
{
    switch (units) {
    case kLineUnitsInches: return "Inches";
    case kLineUnitsMillimetres: return "mm";
    default: return "Points";
    }
}

std::string MaxLineWidthText(LineWidthUnits units)
{
    switch (units) {
    case kLineUnitsInches: return "0.275 inches.";
    case kLineUnitsMillimetres: return "7 mm.";
    default: return "19 points.";
    }
}

int LineWidthChoiceOf(std::int32_t width)
{
    if (width == 0)
        return 0;
    // The units of the width are unknown here, so each choice is tested against all its tables: 70
    // opens button 2 as the old 2 points, and 127 opens button 3 as 0.050 inches.
    for (int choice = 1; choice <= kLineWidthPresets; ++choice) {
        const auto i = static_cast<std::size_t>(choice - 1);
        if (width == PresetLineWidth(choice, kLineUnitsPoints) || width == kOldPointWidths[i] ||
            width == kPresetInchWidths[i] || width == kPresetMillimetreWidths[i])
            return choice;
    }
    return kLineWidthCustom;
}

std::string FormatLineWidth(std::int32_t width, LineWidthUnits units)
{
    const double value = units == kLineUnitsPoints ? DrawingUnitsToPoints(width) : width / DrawingUnitsPer(units);
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::optional<std::int32_t> ParseLineWidth(const std::string& text, LineWidthUnits units)
{
    if (!OnlyNumberCharacters(text))
        return std::nullopt;
    // An empty field or a lone dot counts as 0, so clearing the field to type a new number does
    // not beep.
    const double value = text.empty() || text == "." ? 0.0 : std::strtod(text.c_str(), nullptr);
    // Values above 1e6 skip the conversion and return 701, one over the limit, so TypeCustomText
    // refuses them as too wide.
    if (value > 1e6)
        return kMaxLineWidth + 1;
    if (units == kLineUnitsPoints)
        return PointsToDrawingUnits(value);
    return static_cast<std::int32_t>(std::trunc(value * DrawingUnitsPer(units)));
}

// A negative width matches no table and opens as custom, with the stored value raised to 0.
LineWidthChoice::LineWidthChoice(std::int32_t width, int unitsButton)
    : m_choice(LineWidthChoiceOf(width)), m_width(width < 0 ? 0 : width), m_units(LineUnitsOf(unitsButton))
{
    if (m_choice == kLineWidthCustom)
        m_customText = FormatLineWidth(m_width, m_units);
}

void LineWidthChoice::SetUnits(int unitsButton)
{
    m_units = LineUnitsOf(unitsButton);
    // Only the text is converted: a custom width of 254 reads 0.100 in inches and 2.540 in
    // millimetres, and no rounding is carried back into the width.
    m_customText = m_choice == kLineWidthCustom ? FormatLineWidth(m_width, m_units) : std::string();
}

void LineWidthChoice::ChoosePreset(int choice)
{
    if (choice < 0 || choice > kLineWidthPresets)
        return;
    m_choice = choice;
    m_width = PresetLineWidth(choice, m_units);
    m_customText.clear();
}

void LineWidthChoice::ChooseCustom()
{
    m_choice = kLineWidthCustom;
    m_customText = FormatLineWidth(m_width, m_units);
}

bool LineWidthChoice::TypeCustomText(const std::string& text)
{
    if (m_choice != kLineWidthCustom)
        return false;
    const std::optional<std::int32_t> width = ParseLineWidth(text, m_units);
    if (!width) {
        platform::messages().beep(platform::mb::IconError);
        return false;
    }
    // The limit itself passes: 7 mm gives 700, while 7.1 mm is refused. Width and text are still
    // untouched here, so CustomText gives the caller the last accepted text.
    if (*width > kMaxLineWidth) {
        platform::messages().beep(platform::mb::IconError);
        platform::messages().show("The maximum width is " + MaxLineWidthText(m_units), "Dravmont Error",
                                  platform::mb::IconError);
        return false;
    }
    m_width = *width;
    // Kept as typed, not reformatted, so 0.1 does not turn into 0.100 under the user's cursor.
    m_customText = text;
    return true;
}

} // namespace schematic
