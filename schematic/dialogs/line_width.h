#pragma once
// The width of lines and wires as the "Line Width" dialog edits it: the
// default (one pixel), five preset widths per unit, or a custom width typed
// in points, inches or millimetres, at most 700 units of 0.01 mm.
//
// Opened by the view's wire line width command and the drawing's line width
// command of artwork: give the width and units, run the window
// (ui/line_width_dialog.h RunLineWidthDialog) and take the choice back.

#include <cstdint>
#include <optional>
#include <string>

namespace schematic {

// The units buttons, as the callers keep them ("PenUnits").
enum LineWidthUnits : int { kLineUnitsPoints = 1096, kLineUnitsInches = 1097, kLineUnitsMillimetres = 1098 };

// The width buttons: default 1089, presets 1090-1094, custom 1095.
inline constexpr int kLineWidthDefaultButton = 1089;
inline constexpr int kLineWidthCustomButton = 1095;
// Choices: 0 default, 1-5 presets, 6 custom.
inline constexpr int kLineWidthPresets = 5;
inline constexpr int kLineWidthCustom = 6;
inline constexpr std::int32_t kMaxLineWidth = 700;

// A units button value, anything unknown taken as points.
LineWidthUnits LineUnitsOf(int button);
// The width of a choice 0-5 in the units (0.01 mm).
std::int32_t PresetLineWidth(int choice, LineWidthUnits units);
// The caption of a width button 0-5 in the units ("2 Points").
std::string PresetLineWidthLabel(int choice, LineWidthUnits units);
// The unit label beside the custom field ("Points", "Inches", "mm").
std::string LineUnitsLabel(LineWidthUnits units);
// The largest width described in the units ("19 points.").
std::string MaxLineWidthText(LineWidthUnits units);
// The button a width opens with, whatever the units: 0-5, or custom.
int LineWidthChoiceOf(std::int32_t width);
// A width as the custom field shows it in the units ("%.3f").
std::string FormatLineWidth(std::int32_t width, LineWidthUnits units);
// A typed width in the units as 0.01 mm; none when the text holds anything
// but digits and one '.'. An empty text is 0.
std::optional<std::int32_t> ParseLineWidth(const std::string& text, LineWidthUnits units);

class LineWidthChoice {
public:
    LineWidthChoice(std::int32_t width, int unitsButton);

    int Choice() const { return m_choice; }
    std::int32_t Width() const { return m_width; }
    LineWidthUnits Units() const { return m_units; }
    // The custom field's text (empty unless the custom width is chosen).
    const std::string& CustomText() const { return m_customText; }

    // Another units button: a custom width is shown again in them.
    void SetUnits(int unitsButton);
    // A width button 0-5.
    void ChoosePreset(int choice);
    // The custom button: the present width in the present units.
    void ChooseCustom();
    // The custom field changed to text. A bad character beeps, a width
    // above the limit beeps and says "The maximum width is ..."; both put
    // the last accepted text back. True when the text was taken.
    bool TypeCustomText(const std::string& text);

private:
    int m_choice = 0;
    std::int32_t m_width = 0;
    LineWidthUnits m_units = kLineUnitsPoints;
    std::string m_customText;
};

} // namespace schematic
