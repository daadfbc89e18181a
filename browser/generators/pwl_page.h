// The PWL page of the "Transient Generators" sheet: a piecewise-linear
// waveform as a points text (one "time<TAB>value<CR LF>" line per point), the
// plot's scale (y max, y min, t max and the divisions of each axis) and the
// repeat flag. The page reads a "PWL ..." text, normalizes what the user
// types, scales the axes to the points and, on OK, checks that the times
// increase and writes its half of the SPICE text.
#pragma once

#include "browser/parts/help_topics.h"
#include <cfloat>

#include <string>

namespace browser::generators {

inline constexpr int kPwlTemplate = 143;
inline constexpr int kPwlHelpTopic = help::kPwlPage;
inline constexpr int kMinDivisions = 1;
inline constexpr int kMaxDivisions = 10;

// The scale of a plot as its page shows it.
struct PlotAxes {
    std::string yMax = "1.0";
    std::string yMin = "0";
    std::string tMax = "1.0u";
    int tDivisions = 10;
    int yDivisions = 10;
};

// What is wrong with the axes the user entered: the message (empty when
// nothing) and the editor that gets the focus.
struct AxesProblem {
    enum class Field { None, YMin, TMax };
    std::string message;
    Field field = Field::None;
};

// Checks the axes as every reading of the page's controls does: divisions
// 1 to 10, y min not above y max, t max not below 0. The texts may be of
// any length: the axes the page scales itself (such as "1.20Meg") are
// readable as they stand.
AxesProblem CheckAxes(const PlotAxes& axes);

class PwlPage {
public:
    PlotAxes axes;
    std::string points;
    bool repeat = false;
    bool scaledOnce = false;
    bool openedWithPoints = false;
    std::string outputText;
    double largestTime = 0.0;
    double largestValue = 0.0;
    double smallestValue = DBL_MAX;

    // Reads "PWL t1 v1 t2 v2 ... [r]" (possibly continued on "+" lines)
    // into the points text; "r" sets the repeat flag.
    void LoadWaveformText(const std::string& text);

    // Rewrites the points text in its standard form (commas, "+" marks and
    // line breaks between pairs accepted, a missing last value is 0) and
    // widens the extents.
    void NormalizePoints();

    // Scales the axes to the extents after normalizing; unless forced only
    // when the points text has grown by more than 2 characters since it was
    // previousLength long (a paste, not typing). True when it scaled.
    bool AutoScaleAxes(bool force, std::size_t previousLength);

    // The first showing of the page with points scales the axes once.
    void ScaleOnFirstShowing();

    // OK: 0 with the output text built (and the points text consumed), or
    // the number of the last line whose time does not exceed the time
    // before it (the points text stays), or -1 when there are no points
    // (the sheet then ends as Cancel).
    int BuildOutputText();

    // Delete: every field back to its initial value.
    void Reset() { *this = PwlPage(); }
};

// The message shown when line `line` has a time that does not increase.
std::string BadTimeMessage(int line);

} // namespace browser::generators
