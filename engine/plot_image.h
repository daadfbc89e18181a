// The data of up to three vectors (x, y and an optional z) as one
// self-relative block, the plot image that the viewer reads, and the small
// automation object through which the engine's session hands it out.
//
// Block layout (offsets from the block's first byte, integers 32-bit
// little-endian, reals 8-byte IEEE doubles, strings NUL-terminated):
//   0 source, 4 date, 8 plot name, 12 plot type (string offsets, 0 if none),
//   16 axis table offset, 20 axes set up, 24..47 reserved, 48 optional value
//   array offset, 52 its count, 56..71 reserved; from 72 the strings (the
//   plot name in a fixed 513-byte slot); then three 48-byte axis descriptors
//   (name offset, unit code, complex flag, reals offset, complex points
//   offset, reserved, minimum, maximum, count, reserved); then per axis in
//   use its name in a 513-byte slot and its reals or complex points.
#pragma once

#include "platform/automation.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct PlotImageAxis {
    std::string name; // empty: the axis is not in use
    std::int32_t unitCode = 0;
    bool complex = false;
    std::vector<double> values; // reals, or real and imaginary parts in turn
    std::size_t count() const noexcept { return complex ? values.size() / 2 : values.size(); }
};

struct PlotImage {
    std::string source;
    std::string date;
    std::string plotName;
    std::string plotType;
    std::array<PlotImageAxis, 3> axes;
};

// Longest name a 513-byte slot holds.
inline constexpr std::size_t kPlotImageNameMax = 512;

// The block; names longer than the slot are cut.
std::string buildPlotImageBlock(const PlotImage& image);

// The viewer's unit code for a vector name: time 3, frequency 4, voltages 2,
// currents 1, powers 7, decibels 19/20/21, phases 24, else 0.
std::int32_t unitCodeForName(std::string name);

// The data object: method GetData (the block, as bytes) and the property
// Axes (the number of axes set up).
class CPlotImageData : public platform::Dispatch {
public:
    explicit CPlotImageData(PlotImage image);
    const platform::DispatchTable& dispatchTable() const override;
    const PlotImage& image() const noexcept { return image_; }

private:
    PlotImage image_;
};

} // namespace engine
