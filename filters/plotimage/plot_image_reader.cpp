/*
 * Checks a block in full before anything can be read from it, then serves names and points as
 * views into the caller's bytes, which must outlive their use. open() resets the reader, follows
 * the offsets in the header and the axis table, and records the extent of the pieces it finds; a
 * last step makes sure that no two overlap. A failed check goes through fail(), which empties the
 * reader. The point accessors test no index and rely on the checks made by open().
 */
#include "filters/plotimage/plot_image_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace filters {
namespace {

static_assert(std::endian::native == std::endian::little, "the block is little-endian");

double readDouble(const std::uint8_t* at) noexcept
{
    // Copied rather than read through a double pointer, because strings and 513-byte slots leave
    // the points at unaligned addresses.
    double v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

} // namespace

double PlotImageReader::Axis::real(std::size_t i) const noexcept
{
    // A complex point takes 16 bytes, real part first: point 2 has its real part at byte 32 and
    // its imaginary part at 40. The index must be below count.
    return readDouble(data + (complex ? 16 : 8) * i);
}

double PlotImageReader::Axis::imag(std::size_t i) const noexcept
{
    return complex ? readDouble(data + 16 * i + 8) : 0.0;
}

void PlotImageReader::Axis::appendValues(std::vector<double>& out) const
{
    // The count is widened before it is doubled, so a large 32-bit count does not wrap where
    // size_t has 64 bits.
    const std::size_t n = complex ? 2 * std::size_t{count} : count;
    const std::size_t at = out.size();
    out.resize(at + n);
    if (n != 0)
        std::memcpy(out.data() + at, data, n * sizeof(double));
}

double PlotImageReader::optionalValue(std::size_t i) const noexcept
{
    return readDouble(optional_ + 8 * i);
}

std::uint32_t PlotImageReader::word(std::size_t at) const noexcept
{
    // Needs four bytes at the offset. Header fields are read after the length check in open(),
    // descriptor fields after the axis table has passed addRegion.
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= std::uint32_t{block_[at + i]} << (8 * i);
    return v;
}

double PlotImageReader::real64(std::size_t at) const noexcept
{
    return readDouble(block_.data() + at);
}

bool PlotImageReader::fail(std::string message)
{
    // Nothing of a rejected block stays readable.
    *this = PlotImageReader{};
    // Set after the reset, which would wipe it.
    error_ = std::move(message);
    return false;
}

bool PlotImageReader::addRegion(std::uint64_t begin, std::uint64_t size, const char* what)
{
    // The start is compared with the block size before the subtraction, which therefore cannot
    // wrap. In a 1000-byte block, 200 bytes from 900 fail, as only 100 remain.
    if (begin < kPlotImageHeaderSize || begin > block_.size() || size > block_.size() - begin)
        return fail(std::string("the ") + what + " lies outside the block");
    if (size != 0)
        regions_.push_back({begin, size, what});
    return true;
}

bool PlotImageReader::readString(std::size_t field, const char* what, std::string_view& out)
{
    const std::uint32_t at = word(field);
    if (at == 0)
        return true;
    if (at < kPlotImageHeaderSize || at >= block_.size())
        return fail(std::string("the ") + what + " lies outside the block");
    const auto* begin = reinterpret_cast<const char*>(block_.data()) + at;
    const auto* nul = static_cast<const char*>(std::memchr(begin, 0, block_.size() - at));
    if (!nul)
        return fail(std::string("the ") + what + " has no end");
    out = std::string_view(begin, static_cast<std::size_t>(nul - begin));
    // The terminator belongs to the region, so another piece may not begin on it.
    return addRegion(at, out.size() + 1, what);
}

bool PlotImageReader::readSlot(std::uint32_t at, const char* what, std::string_view& out)
{
    // The whole slot is checked first, which keeps the search for the NUL inside the block.
    if (!addRegion(at, kPlotImageSlot, what))
        return false;
    const auto* begin = reinterpret_cast<const char*>(block_.data()) + at;
    const auto* nul = static_cast<const char*>(std::memchr(begin, 0, kPlotImageSlot));
    if (!nul)
        return fail(std::string("the ") + what + " fills its slot without an end");
    out = std::string_view(begin, static_cast<std::size_t>(nul - begin));
    return true;
}

bool PlotImageReader::readAxis(std::size_t index, std::uint32_t table)
{
    const std::size_t d = table + index * kPlotImageDescriptorSize;
    Axis& axis = axes_[index];
    axis.unitCode = static_cast<std::int32_t>(word(d + 4));
    const std::uint32_t flag = word(d + 8);
    if (flag > 1)
        return fail("an axis has a complex flag other than 0 or 1");
    axis.complex = flag == 1;
    const std::uint32_t nameAt = word(d);
    if (nameAt == 0)
        return true; // not in use: its other fields carry nothing
    axis.inUse = true;
    if (!readSlot(nameAt, "axis name", axis.name))
        return false;
    axis.count = word(d + 40);
    axis.minimum = real64(d + 24);
    axis.maximum = real64(d + 32);
    const std::uint32_t dataAt = word(d + (axis.complex ? 16 : 12));
    if (word(d + (axis.complex ? 12 : 16)) != 0)
        return fail("an axis gives data of the other kind too");
    if (axis.count == 0)
        return true;
    if (dataAt == 0)
        return fail("an axis with points has no data");
    // Multiplied in 64 bits: 268435456 complex points need 2^32 bytes, which would wrap to 0 in 32
    // bits and pass as empty.
    if (!addRegion(dataAt, std::uint64_t{axis.count} * (axis.complex ? 16 : 8), "axis data"))
        return false;
    axis.data = block_.data() + dataAt;
    return true;
}

bool PlotImageReader::readOptional()
{
    const std::uint32_t at = word(48);
    optionalCount_ = word(52);
    if (optionalCount_ == 0)
        return true;
    // With a nonzero count, an offset of 0 is refused here because it lies inside the header.
    if (!addRegion(at, std::uint64_t{optionalCount_} * 8, "value array"))
        return false;
    optional_ = block_.data() + at;
    return true;
}

bool PlotImageReader::checkOverlaps()
{
    // Once sorted by start, only neighbours need comparing. Pieces may touch, as with 72 to 74
    // followed by 75, but two fields that share one string are rejected.
    std::sort(regions_.begin(), regions_.end(), [](const Region& a, const Region& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < regions_.size(); ++i)
        if (regions_[i - 1].begin + regions_[i - 1].size > regions_[i].begin)
            return fail(std::string("the ") + regions_[i - 1].what + " overlaps the " + regions_[i].what);
    return true;
}

bool PlotImageReader::open(std::string_view block)
{
    return open(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()));
}

bool PlotImageReader::open(std::span<const std::uint8_t> block)
{
    *this = PlotImageReader{};
    block_ = block;
    if (block.size() < kPlotImageHeaderSize)
        return fail("the block is shorter than its header");
    if (!readString(0, "source", source_) || !readString(4, "date", date_) || !readString(12, "plot type", plotType_))
        return false;
    if (word(8) != 0 && !readSlot(word(8), "plot name", plotName_))
        return false;
    const std::uint32_t table = word(16);
    if (!addRegion(table, 3 * kPlotImageDescriptorSize, "axis table"))
        return false;
    for (std::size_t a = 0; a < axes_.size(); ++a)
        if (!readAxis(a, table))
            return false;
    axesSetUp_ = word(20);
    const auto used =
        static_cast<std::uint32_t>(std::count_if(axes_.begin(), axes_.end(), [](const Axis& a) { return a.inUse; }));
    if (axesSetUp_ != used)
        return fail("the axis count does not match the axes in use");
    // The overlap check comes last because it needs the regions of all pieces, the value array
    // included.
    return readOptional() && checkOverlaps();
}

} // namespace filters
