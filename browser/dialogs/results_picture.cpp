/*
 * Lays out and paints the results table in logical units and builds the small meter images it
 * contains. ResultsPictureExtent turns the pixel column widths and the row count into a total
 * size; PaintResultsPicture maps that size onto the device, then draws bands, title, headers and
 * rows in that order. Measuring and painting rely on the same column-width function and the same
 * row cap, so a change to one side must reach the other.
 */
#include "browser/dialogs/results_picture.h"

#include "browser/netlist/measure_report.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace browser {

namespace {

namespace rp = results_picture;

constexpr int kMeterCells = 5;
constexpr int kMediumWeight = 500;

// Whether a meter's cell is crossed, read from the report's marker of the
// same index ("|x|-|-|-|-| ": cell 0), so the list, the picture and the
// report say the same.
bool MeterCellCrossed(int icon, int cell)
{
    // Cells 0 to 4 read characters 1, 3, 5, 7 and 9, so a marker needs at least ten characters.
    // VerdictIconImage clamps the icon index before it gets here.
    const char* marker = ReportMarkerText(icon);
    return marker[1 + 2 * cell] == 'x';
}

// The cell's colour: the middle cell (within the limits) green, its
// neighbours (one limit width out) amber, the outer cells red; a measurement
// that was not measured has every cell grey.
QColor MeterCellColour(int icon, int cell)
{
    if (icon == static_cast<int>(VerdictIcon::NotMeasured))
        return QColor(128, 128, 128);
    const int distance = std::abs(cell - kMeterCells / 2);
    if (distance == 0)
        return QColor(0, 160, 0);
    return distance == 1 ? QColor(230, 160, 0) : QColor(210, 0, 0);
}

platform::LogFont ArialFont(int characterHeight, std::int32_t weight)
{
    platform::LogFont font;
    font.height = -characterHeight; // a character height, not a cell height
    font.weight = weight;
    font.setFace("Arial");
    return font;
}

int RowY(int row)
{
    // Rows count from 1, so the first one lies at 493 + 2114 = 2607.
    return rp::kRowPitch * row + rp::kFirstRowY;
}

// Rows 5 to 8, 13 to 16, ... of a picture of more than 7 rows lie on a
// shaded band four rows high.
void ShadeRowBands(platform::DeviceContext& dc, int rows, const platform::Size32& extent)
{
    if (rows <= 7)
        return;
    for (int first = 5; first <= rows; first += 8) {
        // With 13 rows the second band starts at 8523 and would end at 10495, so it is cut at the
        // picture's height, 493 * 13 + 3242 = 9651.
        const int top = RowY(first);
        const int bottom = std::min(top + 4 * rp::kRowPitch, extent.cy);
        dc.fillSolidRect({rp::kShadeLeft, top, extent.cx, bottom}, rp::kShade);
    }
}

void DrawRow(platform::DeviceContext& dc, const ResultsPicture& picture, const ResultsPictureRow& row, int y)
{
    int x = rp::kLeft;
    for (int column = 0; column < kResultsPictureColumns; ++column) {
        const std::string& text = row.cells[static_cast<std::size_t>(column)];
        if (column == 0) {
            const QImage icon = VerdictIconImage(row.icon);
            dc.stretchBlt(x, y - rp::kIconRaise, rp::kIconWidth, rp::kIconHeight, icon, 0, 0, icon.width(),
                          icon.height(), platform::SRCCOPY);
            dc.textOut(x + rp::kNameOffset, y, text);
        } else {
            dc.textOut(x, y, text);
        }
        // The header loop advances x by the same widths, which keeps the cells under their
        // headers.
        x += ResultsPictureColumnWidth(picture.columnPixels[static_cast<std::size_t>(column)]);
    }
}

} // namespace

QImage VerdictIconImage(int icon)
{
    icon = std::clamp(icon, 0, kVerdictIconCount - 1);
    // Opaque: a picture's device may have no alpha channel.
    QImage image(kVerdictIconSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const bool inactive = icon == static_cast<int>(VerdictIcon::Inactive);
    // (71 - 1) / 5 = 14. drawRect paints one pixel beyond the box's width, so neighbouring cells
    // share a border line and the last one ends on pixel 70, the image's last column.
    const int cellWidth = (kVerdictIconSize.width() - 1) / kMeterCells;
    for (int cell = 0; cell < kMeterCells; ++cell) {
        const QRect box(cell * cellWidth, 0, cellWidth, kVerdictIconSize.height() - 1);
        if (!inactive && MeterCellCrossed(icon, cell))
            painter.fillRect(box, MeterCellColour(icon, cell));
        painter.setPen(inactive ? QColor(190, 190, 190) : QColor(64, 64, 64));
        painter.drawRect(box);
    }
    return image;
}

ResultsPictureSpan ResultsPictureRows(int rowCount, int topRow)
{
    ResultsPictureSpan span;
    // For 120 rows with row 30 on top, 90 remain: the span is 50 rows from 30 and the list scrolls
    // to 80. The next call, from 80, finds 40, takes them all and leaves scrollTo at -1.
    span.first = std::clamp(topRow, 0, std::max(rowCount, 0));
    const int after = std::max(rowCount, 0) - span.first;
    span.count = std::min(after, kResultsPictureMaxRows);
    if (after > kResultsPictureMaxRows)
        span.scrollTo = span.first + kResultsPictureMaxRows;
    return span;
}

int ResultsPictureColumnWidth(int pixels)
{
    // A pixel of a 72 dpi screen in 0.01 mm, widened by 13/10; every
    // division truncates.
    return 13 * (2540 * std::max(pixels, 0) / 72) / 10;
}

platform::Size32 ResultsPictureExtent(const ResultsPicture& picture)
{
    platform::Size32 extent;
    for (int pixels : picture.columnPixels)
        extent.cx += ResultsPictureColumnWidth(pixels);
    const int rows = std::min(static_cast<int>(picture.rows.size()), kResultsPictureMaxRows);
    extent.cy = rp::kRowPitch * rows + rp::kHeightBase;
    return extent;
}

QSize ResultsPicturePixels(const ResultsPicture& picture)
{
    const platform::Size32 extent = ResultsPictureExtent(picture);
    // 2540 units make an inch, so the height of a picture without rows, 3242, comes to 122.5 and
    // rounds to 123 pixels.
    const auto toPixels = [](int units) { return std::max(1, static_cast<int>(std::lround(units * 96.0 / 2540.0))); };
    return {toPixels(extent.cx), toPixels(extent.cy)};
}

void PaintResultsPicture(platform::DeviceContext& dc, const ResultsPicture& picture, QSize devicePixels)
{
    const platform::Size32 extent = ResultsPictureExtent(picture);
    if (extent.cx <= 0 || devicePixels.isEmpty())
        return;
    // The mapping mode comes first because GDI ignores window and viewport extents set in its
    // fixed modes. The anisotropic mode lets the two axes scale separately.
    dc.setMapMode(platform::MM_ANISOTROPIC);
    dc.setWindowOrg(0, 0);
    dc.setWindowExt(extent.cx, extent.cy);
    dc.setViewportOrg(0, 0);
    dc.setViewportExt(devicePixels.width(), devicePixels.height());
    dc.setBkMode(platform::TRANSPARENT);
    dc.setTextColor(platform::rgb(0, 0, 0));
    dc.setStretchBltMode(platform::HALFTONE);

    const int rows = std::min(static_cast<int>(picture.rows.size()), kResultsPictureMaxRows);
    // The bands go down before any text, and the transparent background mode keeps the text from
    // wiping them out.
    ShadeRowBands(dc, rows, extent);

    const platform::LogFont previous = dc.selectFont(ArialFont(rp::kTitleHeight, platform::FW_BOLD));
    dc.textOut(rp::kTitleX, rp::kTitleY, picture.title);

    dc.selectFont(ArialFont(rp::kHeaderHeight, platform::FW_BOLD));
    int x = rp::kLeft;
    for (int column = 0; column < kResultsPictureColumns; ++column) {
        dc.textOut(x, rp::kHeaderY, picture.headers[static_cast<std::size_t>(column)]);
        x += ResultsPictureColumnWidth(picture.columnPixels[static_cast<std::size_t>(column)]);
    }

    dc.selectFont(ArialFont(rp::kRowHeight, kMediumWeight));
    for (int row = 0; row < rows; ++row)
        DrawRow(dc, picture, picture.rows[static_cast<std::size_t>(row)], RowY(row + 1));
    dc.selectFont(previous);
}

} // namespace browser
