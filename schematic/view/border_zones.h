// The page border and its zone frame, and the border's settings as the
// "Border and Title Block" dialog shows and stores them. The drawing keeps
// the border as four integers: line width (0.01 mm), distance from the page
// edge (0.01 mm), border shown, zones shown.
#pragma once

#include "platform/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace schematic {

using platform::Point32;
using platform::Rect32;

struct BorderRecord {
    std::int32_t lineWidth = 35;  // 0.01 mm
    std::int32_t distance = 1270; // 0.01 mm from the page edge
    bool showBorder = false;
    bool showCoordinates = false;

    static BorderRecord FromWords(const std::int32_t (&words)[4]);
    void ToWords(std::int32_t (&words)[4]) const;
    bool operator==(const BorderRecord&) const = default;
};

// The record a "Border and Title Block" OK leaves: the dialog's values, but
// a border switched off keeps the width, distance and zone switch it had,
// so that switching it on again brings them back.
BorderRecord BorderAfterDialog(const BorderRecord& before, const BorderRecord& chosen);

// Zone labels: columns are numbered from 0; rows are lettered "A" to "Z",
// and from the 27th row on two lines, the first naming the run of 26 ("A"
// for rows 27 to 52, "B" for the next 26) over the letter.
std::string ZoneColumnLabel(int column);
std::string ZoneRowLabel(int row);

// One zone label: its text and the band cell it is centred in.
struct ZoneLabel {
    std::string text;
    Rect32 cell;
};

// The border and zone frame of a page in the window's view units (the
// scroll origin already taken off), y up.
struct BorderLayout {
    bool shown = false;
    std::int32_t penWidth = 0;
    Rect32 border; // B: the page shrunk by the distance
    bool zones = false;
    Rect32 frame; // F: B grown by 1/4 inch, the labels between
    std::int32_t zoneSize = 0;
    std::vector<Rect32> ticks;     // tick lines as (x1, y1, x2, y2)
    std::vector<ZoneLabel> labels; // column labels top and bottom, row labels left and right
};

struct BorderGeometry {
    std::int32_t pageWidth = 21590; // drawing units
    std::int32_t pageHeight = 27940;
    double zoom = 1;
    Point32 origin; // scroll origin in view units
};
BorderLayout LayoutBorder(const BorderRecord& record, const BorderGeometry& g);

// The zone of a drawing point inside the border: column and row from the
// border's top-left corner (every whole or partial zone counts), or nothing
// outside the border or without zones.
struct Zone {
    int column = 0;
    int row = 0;
};
std::optional<Zone> ZoneOf(Point32 drawingPoint, const BorderRecord& record, std::int32_t pageWidth,
                           std::int32_t pageHeight);
// The zone as a reader names it: row letters then the column, "B3"; two-line
// rows join their letters, "AC3".
std::string ZoneName(const Zone& zone);

// The frame title: "%s, Page %d of %d", with the configuration's name after
// the title when the drawing has two or more configurations; empty without
// a page.
std::string FrameTitle(const std::string& title, const std::string& configName, int configCount, int page,
                       int pageCount, bool hasPage);

// The border dialog's numbers. A point is 34.78 units here.
inline constexpr double kUnitsPerPoint = 34.78;
enum class BorderUnits { Inches = 0, Centimetres = 1 };
std::int32_t LineWidthPoints(std::int32_t lineWidth);
std::int32_t LineWidthOfPoints(std::int32_t points);
// The distance shown in the unit (inches truncated to ten-thousandths).
double DistanceInUnits(std::int32_t distance, BorderUnits units);
std::int32_t DistanceFromUnits(double distance, BorderUnits units);
// A shown distance converted when the unit button changes.
double ConvertDistance(double distance, BorderUnits from, BorderUnits to);
// The OK check: inches 0.3 to 4, cm 0.76 to 10.16, bounds allowed; the
// refusal's text otherwise.
std::optional<std::string> CheckDistance(double distance, BorderUnits units);
// A line width in points outside 1 to 20 is refused.
bool LineWidthAccepted(std::int32_t points);

// The title block choice "library path /name": split at the last '/', the
// path without trailing blanks.
struct TitleBlockChoice {
    std::string library;
    std::string symbol;
};
TitleBlockChoice SplitTitleBlock(const std::string& text);
std::string JoinTitleBlock(const std::string& library, const std::string& symbol);
// Where a placed title block's reference point goes: the page's lower right
// corner inside the border distance.
Point32 TitleBlockPoint(std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t distance);

} // namespace schematic
