// Sizes that follow the output device, in its whole pixels: the program
// measures the device it draws on and keeps them until a device of another
// resolution comes.
#pragma once

#include <array>

namespace graphdoc {

struct DeviceMetrics {
    // Pixels per millimetre of the device measured last (0: none yet).
    double ratio = 0;
    // Height of the legend and label fonts when the profile holds none.
    int cell_height = 0;
    // The smallest height the legend font shrinks to.
    int min_font_height = 8;
    // Line width kinds 0 (0.3 mm, at least 1), 1 (0.7 mm) and 2 (1 mm).
    std::array<int, 3> pen_widths{1, 0, 0};
    int border_width = 0;
    int major_grid_width = 0;
    int minor_grid_width = 0;
    int tick_length = 0;

    // The metrics of a device with `ratio` pixels per millimetre.
    static DeviceMetrics ForRatio(double ratio);
};

} // namespace graphdoc
