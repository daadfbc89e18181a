// A checked view over a plot-image block (layout in plot_image.h) made by
// anyone: a filter, or the simulator session in another program. open()
// accepts a block only when every offset and count lies inside it, the
// strings end inside it, the name slots hold their terminator, and no two
// pieces (header, strings, axis table, names, arrays) overlap; after that
// the accessors read without further checks. The view borrows the bytes.
#pragma once

#include "filters/plotimage/plot_image.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace filters {

class PlotImageReader {
public:
    struct Axis {
        bool inUse = false; // an axis not in use has no name, data or range
        std::string_view name;
        std::int32_t unitCode = 0; // as written; a reader maps unknown codes itself
        bool complex = false;
        double minimum = 0;
        double maximum = 0;
        std::uint32_t count = 0;
        const std::uint8_t* data = nullptr; // count reals, or count (re, im) pairs

        // Point i's real value or real part, and imaginary part (0 for reals).
        double real(std::size_t i) const noexcept;
        double imag(std::size_t i) const noexcept;
        // Appends all values (reals, or re and im in turn) to `out`.
        void appendValues(std::vector<double>& out) const;
    };

    // False, with a message in error(), when the block is not sound.
    bool open(std::span<const std::uint8_t> block);
    bool open(std::string_view block);
    // The reader keeps pointers into the block: a temporary string would be
    // gone before the values are read.
    bool open(std::string&& block) = delete;
    const std::string& error() const noexcept { return error_; }

    std::string_view source() const noexcept { return source_; }
    std::string_view date() const noexcept { return date_; }
    std::string_view plotName() const noexcept { return plotName_; }
    std::string_view plotType() const noexcept { return plotType_; }
    std::uint32_t axesSetUp() const noexcept { return axesSetUp_; }
    const Axis& axis(std::size_t index) const { return axes_.at(index); }
    std::uint32_t optionalCount() const noexcept { return optionalCount_; }
    double optionalValue(std::size_t i) const noexcept;

private:
    struct Region {
        std::uint64_t begin;
        std::uint64_t size;
        const char* what;
    };

    std::uint32_t word(std::size_t at) const noexcept;
    double real64(std::size_t at) const noexcept;
    bool fail(std::string message);
    bool readString(std::size_t field, const char* what, std::string_view& out);
    bool readSlot(std::uint32_t at, const char* what, std::string_view& out);
    bool readAxis(std::size_t index, std::uint32_t table);
    bool readOptional();
    bool addRegion(std::uint64_t begin, std::uint64_t size, const char* what);
    bool checkOverlaps();

    std::span<const std::uint8_t> block_;
    std::string error_;
    std::string_view source_, date_, plotName_, plotType_;
    std::uint32_t axesSetUp_ = 0;
    std::array<Axis, 3> axes_{};
    std::uint32_t optionalCount_ = 0;
    const std::uint8_t* optional_ = nullptr;
    std::vector<Region> regions_;
};

} // namespace filters
