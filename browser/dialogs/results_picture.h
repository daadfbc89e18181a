// The picture of the measurement results list that "Copy to Clipboard" puts
// on the clipboard: the title, the header and at most 50 rows of the first
// six columns (verdict meter and name, "Measured", "Pass/fail", "Min",
// "Nominal", "Max"), laid out in logical units of 0.01 mm and drawn on any
// device context, so the same drawing gives the SVG and the PNG and a test
// can record it. The verdict meters are drawn in code here too; the list
// shows the same images.
#pragma once

#include "platform/device_context.h"

#include <QImage>
#include <QSize>

#include <array>
#include <string>
#include <vector>

namespace browser {

inline constexpr int kResultsPictureColumns = 6;
inline constexpr int kResultsPictureMaxRows = 50;

// Verdict meters: the bands -3 .. 3 shifted by 3 (0 .. 6), a measurement
// that was not measured (7), an inactive one (8).
enum class VerdictIcon : int { FirstBand = 0, InBand = 3, NotMeasured = 7, Inactive = 8 };
inline constexpr int kVerdictIconCount = 9;
// A meter's image: five cells, those the report's band marker crosses
// filled. Wide and low, as the list's first column and the picture give it.
inline constexpr QSize kVerdictIconSize{71, 10};
QImage VerdictIconImage(int icon);

struct ResultsPictureRow {
    int icon = static_cast<int>(VerdictIcon::InBand);
    // The name, then "Measured", "Pass/fail", "Min", "Nominal", "Max".
    std::array<std::string, kResultsPictureColumns> cells;
};

struct ResultsPicture {
    std::string title;
    std::array<std::string, kResultsPictureColumns> headers;
    // The widths of the list's first six columns, in pixels.
    std::array<int, kResultsPictureColumns> columnPixels{};
    // The rows drawn, top first (at most kResultsPictureMaxRows are drawn).
    std::vector<ResultsPictureRow> rows;
};

// The rows a picture takes from a list of rowCount rows whose first visible
// row is topRow, and the row the list scrolls to afterwards (-1: none, when
// no more than 50 rows lie after the top).
struct ResultsPictureSpan {
    int first = 0;
    int count = 0;
    int scrollTo = -1;
};
ResultsPictureSpan ResultsPictureRows(int rowCount, int topRow);

// A list column of `pixels` width in picture units.
int ResultsPictureColumnWidth(int pixels);
// The picture's extent in units of 0.01 mm.
platform::Size32 ResultsPictureExtent(const ResultsPicture& picture);
// The extent in pixels of a 96 dpi device (at least 1 x 1).
QSize ResultsPicturePixels(const ResultsPicture& picture);

// Draws the picture on a device of `devicePixels` size, mapped so that the
// whole extent fills the device.
void PaintResultsPicture(platform::DeviceContext& dc, const ResultsPicture& picture, QSize devicePixels);

// Layout of the picture, in units of 0.01 mm.
namespace results_picture {
inline constexpr int kLeft = 635;
inline constexpr int kTitleX = 637;
inline constexpr int kTitleY = 635;
inline constexpr int kHeaderY = 1621;
inline constexpr int kRowPitch = 493;
inline constexpr int kFirstRowY = 2114; // row i (from 1) at kFirstRowY + i x kRowPitch
inline constexpr int kHeightBase = 3242;
inline constexpr int kNameOffset = 3351;
inline constexpr int kIconWidth = 2998;
inline constexpr int kIconHeight = 423;
inline constexpr int kIconRaise = 70;
inline constexpr int kShadeLeft = 3351;
inline constexpr int kTitleHeight = 458;
inline constexpr int kHeaderHeight = 423;
inline constexpr int kRowHeight = 388;
inline constexpr platform::ColorRef kShade = platform::rgb(232, 240, 232);
} // namespace results_picture

} // namespace browser
