// The data of up to three vectors (x, y and an optional z) as one
// self-relative block, the plot image that the viewer reads, and the small
// automation object through which filters and the engine's session hand it
// out.
//
// Block layout (offsets from the block's first byte, integers 32-bit
// little-endian, reals 8-byte IEEE doubles, strings NUL-terminated):
//   0 source, 4 date, 8 plot name, 12 plot type (string offsets, 0 if none),
//   16 axis table offset, 20 axes set up, 24..47 reserved, 48 optional value
//   array offset (0 if none), 52 its count, 56..71 reserved; from 72 the
//   strings in that order (the plot name in a fixed 513-byte slot); then
//   three 48-byte axis descriptors (0 name offset, 4 unit code, 8 complex
//   flag, 12 reals offset, 16 complex points offset, 20 reserved, 24
//   minimum, 32 maximum, 40 count, 44 reserved); then per axis in use its
//   name in a 513-byte slot and its reals or complex points; last the
//   optional value array.
#pragma once

#include "platform/automation.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace filters {

// The type under which a data object offers its plot image.
inline constexpr std::string_view kPlotImageMimeType = "application/x-korvalen-plot-image";

// The viewer's unit kinds, as written into an axis descriptor.
enum class UnitCode : std::int32_t {
    None = 0,
    Current = 1,
    Voltage = 2,
    Time = 3,
    Frequency = 4,
    Power = 7,
    Decibels = 19,
    CurrentDecibels = 20,
    VoltageDecibels = 21,
    OutputVoltageNoise = 22, // noise density of a voltage output
    OutputNoise = 23,        // noise density of another output
    Phase = 24,
};

struct PlotImageAxis {
    std::string name; // empty: the axis is not in use
    UnitCode unitCode = UnitCode::None;
    bool complex = false;
    std::vector<double> values; // reals, or real and imaginary parts in turn
    // Range of the reals, or of the magnitudes of complex points; both 0
    // while the axis has no point.
    double minimum = 0;
    double maximum = 0;

    std::size_t count() const noexcept { return complex ? values.size() / 2 : values.size(); }
    // Append one point and keep the range (amortised growth).
    void addReal(double value);
    void addComplex(double re, double im);
};

struct PlotImage {
    std::string source;
    std::string date;
    std::string plotName;
    std::string plotType;
    std::array<PlotImageAxis, 3> axes;
    std::vector<double> optionalValues; // the trailing value array; filters leave it empty
};

// Longest name a 513-byte slot holds. Longer axis and plot names are cut to
// this many bytes when the block is written, so a slot always ends in NUL.
inline constexpr std::size_t kPlotImageNameMax = 512;
// The block's fixed parts: its header, an axis descriptor, a name slot.
inline constexpr std::size_t kPlotImageHeaderSize = 72;
inline constexpr std::size_t kPlotImageDescriptorSize = 48;
inline constexpr std::size_t kPlotImageSlot = kPlotImageNameMax + 1;

// Size of the block of an image. Throws std::length_error when the block
// would not fit the 32-bit offsets.
std::size_t plotImageBlockSize(const PlotImage& image);
// The block, as bytes in a string.
std::string buildPlotImageBlock(const PlotImage& image);

// The viewer's unit code for a vector name: time, frequency, voltages,
// currents, powers, decibels, phases, else None.
UnitCode unitCodeForName(std::string name);

// The data object. Filters build it with SetStrings, SetupAxis and AddPoint;
// the engine's session fills an image directly and hands it over whole.
// Dispatch members: method GetData (format) giving the block as a string of
// bytes, and property Axes (the number of axes set up).
class CPlotImageData : public platform::Dispatch {
public:
    enum class GetDataResult { Ok, FormatRefused, OutOfMemory };

    CPlotImageData() = default;
    explicit CPlotImageData(PlotImage image);
    const platform::DispatchTable& dispatchTable() const override;
    const PlotImage& image() const noexcept { return image_; }

    // Copies the four strings and makes the axes usable; false when memory
    // runs out.
    bool SetStrings(std::string_view source, std::string_view date, std::string_view plotName,
                    std::string_view plotType);
    // Axis 0 (x), 1 (y) or 2 (z); false for another index, an empty name,
    // or before SetStrings. Setting an axis up again replaces it.
    bool SetupAxis(int index, std::string_view name, bool complexFlag);
    // The unit code of an axis that is set up; false otherwise.
    bool SetUnitCode(int index, UnitCode code);
    // One real point (real axis) or complex point (complex axis); false for
    // an axis not set up, the wrong kind of point, or when memory runs out.
    bool AddPoint(int index, double value);
    bool AddPoint(int index, double re, double im);
    // All the points of an axis that is set up at once (reals, or real and
    // imaginary parts in turn), with their range as AddPoint keeps it; false
    // for an axis not set up or an odd count of complex parts.
    bool TakeValues(int index, std::vector<double>&& values);

    // The block for format kPlotImageMimeType into `block`, reusing its
    // room; any other format is refused and `block` left alone.
    GetDataResult GetData(std::string_view format, std::vector<std::uint8_t>& block) const;

private:
    PlotImageAxis* usableAxis(int index) noexcept;

    PlotImage image_;
    bool stringsSet_ = false;
};

} // namespace filters
