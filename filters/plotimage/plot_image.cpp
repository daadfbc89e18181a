/*
 * Collects the points of up to three axes with their range and lays the whole image out as one
 * block. A data object filled piece by piece needs SetStrings first, because it clears the axes,
 * then SetupAxis, then the points. Building the block takes two passes over the image:
 * plotImageBlockSize adds up the bytes, then writeBlock fills exactly that much memory through
 * BlockWriter, which checks no bounds. The two passes must therefore agree on what is written, and
 * a change to one needs the same change in the other.
 */
#include "filters/plotimage/plot_image.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace filters {
namespace {

using platform::CallKind;
using platform::Dispatch;
using platform::DispatchArgs;
using platform::DispatchError;
using platform::DispatchStatus;
using platform::MemberKind;
using platform::Variant;
using platform::VarType;

// Arrays of doubles are copied into the block as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the block is little-endian");

// Writes the block into memory of exactly plotImageBlockSize() bytes. Every
// byte is written (reserved fields, slot padding and terminators as zeros),
// so that a block's room serves again without being cleared first.
class BlockWriter {
public:
    // Only the header is cleared here; later pieces clear their own padding. A header field that
    // is never put thus stays 0, which the layout reads as none.
    explicit BlockWriter(unsigned char* block) : block_(block) { std::memset(block_, 0, kPlotImageHeaderSize); }

    void put32(std::size_t at, std::uint32_t value)
    {
        for (std::size_t i = 0; i < 4; ++i)
            block_[at + i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
    }
    void putDouble(std::size_t at, double value) { std::memcpy(block_ + at, &value, sizeof value); }

    // Appends a NUL-terminated string; returns its offset.
    std::size_t string(std::string_view text)
    {
        // The offset is taken before the append moves end_. A source of "ab" gets offset 72 and
        // fills 72 to 74, so the date starts at 75.
        const std::size_t at = end_;
        std::memcpy(block_ + at, text.data(), text.size());
        block_[at + text.size()] = 0;
        end_ += text.size() + 1;
        return at;
    }
    // Appends a name in a fixed slot, cut to the slot; returns its offset.
    std::size_t slot(std::string_view text)
    {
        const std::size_t at = end_;
        // At most 512 bytes are kept, so the memset below covers at least one byte and ends the
        // name. A 600-byte name keeps 512 bytes and one zero; a 1-byte name gets 512 zeros.
        const std::size_t length = std::min(text.size(), kPlotImageNameMax);
        std::memcpy(block_ + at, text.data(), length);
        std::memset(block_ + at + length, 0, kPlotImageSlot - length);
        end_ += kPlotImageSlot;
        return at;
    }
    std::size_t doubles(const std::vector<double>& values)
    {
        const std::size_t at = end_;
        // An empty vector may have a null data(), which memcpy must not be given even for zero
        // bytes.
        if (!values.empty())
            std::memcpy(block_ + at, values.data(), values.size() * sizeof(double));
        end_ += values.size() * sizeof(double);
        return at;
    }
    // Room of zeros, filled in later.
    std::size_t zeros(std::size_t size)
    {
        const std::size_t at = end_;
        std::memset(block_ + at, 0, size);
        end_ += size;
        return at;
    }

private:
    unsigned char* block_;
    std::size_t end_ = kPlotImageHeaderSize;
};

// The narrowing loses nothing, because plotImageBlockSize has already refused a block whose size
// exceeds 32 bits and offsets lie within the block.
std::uint32_t offset32(std::size_t at)
{
    return static_cast<std::uint32_t>(at);
}

std::uint32_t axesInUse(const PlotImage& image)
{
    return static_cast<std::uint32_t>(
        std::count_if(image.axes.begin(), image.axes.end(), [](const PlotImageAxis& a) { return !a.name.empty(); }));
}

// Fills the descriptor at d, inside the table that is already reserved, while the name and points
// are appended at the block's end. An unnamed axis still gets its unit code and flag, but its name
// offset stays 0, which marks it as not in use.
void writeDescriptor(BlockWriter& out, std::size_t d, const PlotImageAxis& axis)
{
    out.put32(d + 4, static_cast<std::uint32_t>(axis.unitCode));
    out.put32(d + 8, axis.complex ? 1 : 0);
    if (axis.name.empty())
        return;
    out.put32(d + 0, offset32(out.slot(axis.name)));
    // An axis without points has no data offset ("0 if none").
    const std::size_t data = out.doubles(axis.values);
    // doubles() returns the current end even for an empty array, so its result must not be stored
    // then. Only the offset field of the axis's own kind is filled; the reader rejects an axis
    // that gives both.
    if (!axis.values.empty())
        out.put32(d + (axis.complex ? 16 : 12), offset32(data));
    out.putDouble(d + 24, axis.minimum);
    out.putDouble(d + 32, axis.maximum);
    // Points are counted, not doubles: six doubles on a complex axis give 3.
    out.put32(d + 40, static_cast<std::uint32_t>(axis.count()));
}

void writeBlock(const PlotImage& image, unsigned char* block)
{
    BlockWriter out(block);
    // The order of the appends fixes the layout. With empty strings the source is at 72, the date
    // at 73, the plot name slot at 74, the plot type at 587 and the axis table at 588.
    out.put32(0, offset32(out.string(image.source)));
    out.put32(4, offset32(out.string(image.date)));
    out.put32(8, offset32(out.slot(image.plotName)));
    out.put32(12, offset32(out.string(image.plotType)));
    out.put32(20, axesInUse(image));
    // The table is reserved before the axes are written, because the descriptors hold offsets of
    // names and points that come after it.
    const std::size_t table = out.zeros(3 * kPlotImageDescriptorSize);
    out.put32(16, offset32(table));
    for (std::size_t a = 0; a < image.axes.size(); ++a)
        writeDescriptor(out, table + a * kPlotImageDescriptorSize, image.axes[a]);
    if (!image.optionalValues.empty())
        out.put32(48, offset32(out.doubles(image.optionalValues)));
    out.put32(52, static_cast<std::uint32_t>(image.optionalValues.size()));
}

// The range of n > 0 reals as addReal keeps it, value by value: a NaN
// becomes the minimum and gives way to the next number.
void realRangeInTurn(const double* v, std::size_t n, double& low, double& high)
{
    low = high = v[0];
    for (std::size_t i = 1; i < n; ++i) {
        // The negated test lets a NaN in and then out again, so the result depends on order: 1,
        // NaN, 3 ends with low 3 and high 3. Plain extremes cannot reproduce that.
        if (!(v[i] >= low))
            low = v[i];
        if (v[i] > high)
            high = v[i];
    }
}

// The same for a whole block: without NaNs the plain extremes, found in
// independent registers (a value-by-value loop waits on the last extreme at
// every point); with a NaN, value by value.
void realRange(const double* v, std::size_t n, double& low, double& high)
{
#if defined(__SSE2__)
    if (n >= 8) {
        // Two registers of two lanes each start from the first four values, and each lane keeps
        // its own extreme until they are merged below.
        __m128d lo1 = _mm_loadu_pd(v), hi1 = lo1, lo2 = _mm_loadu_pd(v + 2), hi2 = lo2;
        // A value compared unordered with itself gives a set mask only for NaN. The masks are
        // gathered because the min and max instructions return their second operand, the old
        // extreme, when the new value is NaN, which would otherwise vanish unnoticed.
        __m128d unordered = _mm_or_pd(_mm_cmpunord_pd(lo1, lo1), _mm_cmpunord_pd(lo2, lo2));
        std::size_t i = 4;
        for (; i + 4 <= n; i += 4) {
            const __m128d a = _mm_loadu_pd(v + i), b = _mm_loadu_pd(v + i + 2);
            unordered = _mm_or_pd(unordered, _mm_or_pd(_mm_cmpunord_pd(a, a), _mm_cmpunord_pd(b, b)));
            lo1 = _mm_min_pd(a, lo1);
            hi1 = _mm_max_pd(a, hi1);
            lo2 = _mm_min_pd(b, lo2);
            hi2 = _mm_max_pd(b, hi2);
        }
        alignas(16) double l[4], h[4];
        _mm_store_pd(l, lo1);
        _mm_store_pd(l + 2, lo2);
        _mm_store_pd(h, hi1);
        _mm_store_pd(h + 2, hi2);
        bool nan = _mm_movemask_pd(unordered) != 0;
        low = std::min({l[0], l[1], l[2], l[3]});
        high = std::max({h[0], h[1], h[2], h[3]});
        // Up to three values are left over: for n = 10 the loop above takes 4 to 7 and this one 8
        // and 9.
        for (; i < n; ++i) {
            nan |= v[i] != v[i];
            low = v[i] < low ? v[i] : low;
            high = v[i] > high ? v[i] : high;
        }
        // With a NaN the extremes found so far are dropped and the range is worked out again from
        // the first value.
        if (!nan)
            return;
    }
#endif
    realRangeInTurn(v, n, low, high);
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

void PlotImageAxis::addReal(double value)
{
    // Growth first, so that a failed allocation leaves the range alone. The
    // minimum is taken when the value is not >= it, so a NaN minimum gives
    // way to the next number.
    values.reserve(values.size() + 1 > values.capacity() ? std::max<std::size_t>(16, 2 * values.capacity())
                                                         : values.capacity());
    // The first point replaces the initial 0 range; otherwise a lone 5 would give 0 to 5 instead
    // of 5 to 5.
    if (values.empty()) {
        minimum = maximum = value;
    } else {
        if (!(value >= minimum))
            minimum = value;
        if (value > maximum)
            maximum = value;
    }
    // The room was reserved above, so this cannot fail after the range has changed.
    values.push_back(value);
}

void PlotImageAxis::addComplex(double re, double im)
{
    // Room for both parts first, so that a failed allocation leaves the
    // axis as it was; growth stays geometric.
    if (values.capacity() - values.size() < 2)
        values.reserve(std::max<std::size_t>(16, 2 * values.capacity()));
    // Squared magnitudes are compared, so a root is taken only when an extreme moves. After 3+4i
    // (m = 25, range 5 to 5), the point 1+0i has m = 1, which is below 25, and the minimum becomes
    // 1.
    const double m = re * re + im * im;
    if (values.empty()) {
        minimum = maximum = std::sqrt(m);
    } else {
        if (!(m >= minimum * minimum))
            minimum = std::sqrt(m);
        if (m > maximum * maximum)
            maximum = std::sqrt(m);
    }
    values.push_back(re);
    values.push_back(im);
}

std::size_t plotImageBlockSize(const PlotImage& image)
{
    // 72 header, 144 axis table, the plot-name slot and three terminators.
    std::uint64_t size = kPlotImageHeaderSize + 3 * kPlotImageDescriptorSize + kPlotImageSlot + 3;
    // Mirrors writeBlock piece by piece: an unnamed axis adds nothing even if it holds values. One
    // named axis with 100 complex points adds 513 + 1600 bytes to the fixed 732. The sum is kept
    // in 64 bits so that the limit is tested before anything is narrowed.
    size += image.source.size() + image.date.size() + image.plotType.size();
    for (const PlotImageAxis& axis : image.axes)
        if (!axis.name.empty())
            size += kPlotImageSlot + axis.values.size() * sizeof(double);
    size += image.optionalValues.size() * sizeof(double);
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("the plot image is larger than its 32-bit offsets reach");
    return static_cast<std::size_t>(size);
}

std::string buildPlotImageBlock(const PlotImage& image)
{
    std::string block(plotImageBlockSize(image), '\0');
    writeBlock(image, reinterpret_cast<unsigned char*>(block.data()));
    return block;
}

UnitCode unitCodeForName(std::string name)
{
    // The cast to unsigned char matters, since tolower is undefined for negative values other than
    // EOF.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The order of the tests decides the result. Whole names come first, because "inoise" would
    // otherwise count as a current through its leading "i".
    if (name == "time")
        return UnitCode::Time;
    if (name == "frequency")
        return UnitCode::Frequency;
    if (name == "inoise" || name == "onoise")
        return UnitCode::None;
    if (startsWith(name, "v"))
        return startsWith(name, "vp")    ? UnitCode::Phase
               : startsWith(name, "vdb") ? UnitCode::VoltageDecibels
                                         : UnitCode::Voltage;
    if (startsWith(name, "i"))
        return startsWith(name, "ip")    ? UnitCode::Phase
               : startsWith(name, "idb") ? UnitCode::CurrentDecibels
                                         : UnitCode::Current;
    // "db(v(out))" gives VoltageDecibels, "db(i(r1))" and "db(@m1[i])" give CurrentDecibels, and
    // "db(x)" gives plain Decibels.
    if (startsWith(name, "db(")) {
        if (name.size() > 3 && name[3] == 'v')
            return UnitCode::VoltageDecibels;
        if ((name.size() > 3 && name[3] == 'i') || name.find("[i]") != std::string::npos)
            return UnitCode::CurrentDecibels;
        return UnitCode::Decibels;
    }
    if (startsWith(name, "phase(") || startsWith(name, "ph("))
        return UnitCode::Phase;
    // Tested before the currents, because a name such as "p(i1)" also contains "(i".
    if (startsWith(name, "p(") || name.find("[p]") != std::string::npos)
        return UnitCode::Power;
    // Currents go before voltages: "abs(i(v1))" contains both "(i" and "(v" and is a current.
    if (name.find("[i]") != std::string::npos || name.find("(i") != std::string::npos)
        return UnitCode::Current;
    if (name.find("(v") != std::string::npos)
        return UnitCode::Voltage;
    return UnitCode::None;
}

// Counts as having its strings, so SetupAxis works at once. The ranges in the image are taken as
// given and not worked out again.
CPlotImageData::CPlotImageData(PlotImage image) : image_(std::move(image)), stringsSet_(true) {}

bool CPlotImageData::SetStrings(std::string_view source, std::string_view date, std::string_view plotName,
                                std::string_view plotType)
{
    try {
        image_.source = source;
        image_.date = date;
        image_.plotName = plotName;
        image_.plotType = plotType;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Reached only when the four copies succeeded, so a failure keeps the axes. On success earlier
    // axes and their points are dropped.
    image_.axes = {};
    stringsSet_ = true;
    return true;
}

PlotImageAxis* CPlotImageData::usableAxis(int index) noexcept
{
    if (index < 0 || index >= static_cast<int>(image_.axes.size()))
        return nullptr;
    PlotImageAxis& axis = image_.axes[static_cast<std::size_t>(index)];
    return axis.name.empty() ? nullptr : &axis;
}

bool CPlotImageData::SetupAxis(int index, std::string_view name, bool complexFlag)
{
    if (!stringsSet_ || index < 0 || index >= static_cast<int>(image_.axes.size()) || name.empty())
        return false;
    // The new axis is built aside, so a failed copy of the name leaves the old one in place.
    PlotImageAxis axis;
    try {
        axis.name = name;
    } catch (const std::bad_alloc&) {
        return false;
    }
    axis.complex = complexFlag;
    // The replacement starts without points and with unit code None, so SetUnitCode has to follow
    // this call.
    image_.axes[static_cast<std::size_t>(index)] = std::move(axis);
    return true;
}

bool CPlotImageData::SetUnitCode(int index, UnitCode code)
{
    PlotImageAxis* axis = usableAxis(index);
    if (axis)
        axis->unitCode = code;
    return axis != nullptr;
}

bool CPlotImageData::AddPoint(int index, double value)
{
    PlotImageAxis* axis = usableAxis(index);
    // A single real on a complex axis would shift the pairing of real and imaginary parts for the
    // points after it.
    if (!axis || axis->complex)
        return false;
    try {
        axis->addReal(value);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CPlotImageData::TakeValues(int index, std::vector<double>&& values)
{
    PlotImageAxis* axis = usableAxis(index);
    if (!axis || (axis->complex && values.size() % 2 != 0))
        return false;
    // The new values replace earlier points and are not appended. The range is reset next, so an
    // empty vector does not keep the old one.
    axis->values = std::move(values);
    axis->minimum = axis->maximum = 0;
    const std::vector<double>& v = axis->values;
    if (v.empty())
        return true;
    // The range as AddPoint keeps it: of the reals, or of the magnitudes.
    if (axis->complex) {
        // Works on squares and takes the roots once at the end: {3, 4, 0, 1} gives low 1 and high
        // 25, so the range is 1 to 5. The even count checked above guarantees v[1].
        double low = v[0] * v[0] + v[1] * v[1], high = low;
        for (std::size_t i = 2; i + 1 < v.size(); i += 2) {
            const double m = v[i] * v[i] + v[i + 1] * v[i + 1];
            if (!(m >= low))
                low = m;
            if (m > high)
                high = m;
        }
        axis->minimum = std::sqrt(low);
        axis->maximum = std::sqrt(high);
        return true;
    }
    realRange(v.data(), v.size(), axis->minimum, axis->maximum);
    return true;
}

bool CPlotImageData::AddPoint(int index, double re, double im)
{
    PlotImageAxis* axis = usableAxis(index);
    if (!axis || !axis->complex)
        return false;
    try {
        axis->addComplex(re, im);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

CPlotImageData::GetDataResult CPlotImageData::GetData(std::string_view format, std::vector<std::uint8_t>& block) const
{
    if (format != kPlotImageMimeType)
        return GetDataResult::FormatRefused;
    try {
        // The room of the caller's last block serves again: a block of
        // points is written once, without fresh memory or clearing.
        block.resize(plotImageBlockSize(image_));
        writeBlock(image_, block.data());
    } catch (const std::bad_alloc&) {
        return GetDataResult::OutOfMemory;
    } catch (const std::length_error&) {
        // An image too large for its offsets is reported as OutOfMemory as well. The size is
        // computed before the resize, so the caller's block is unchanged in that case.
        return GetDataResult::OutOfMemory;
    }
    return GetDataResult::Ok;
}

const platform::DispatchTable& CPlotImageData::dispatchTable() const
{
    // One table serves all objects of the class, so the handlers capture nothing and reach their
    // object by casting the Dispatch they are given.
    static const platform::DispatchTable table = {
        {"GetData",
         MemberKind::Method,
         {VarType::String},
         VarType::String,
         [](Dispatch& d, CallKind, DispatchArgs& args) {
             if (args[0].toString() != kPlotImageMimeType)
                 throw DispatchError(DispatchStatus::Exception,
                                     "GetData: the format \"" + args[0].toString() + "\" is not offered");
             return Variant::fromString(buildPlotImageBlock(static_cast<CPlotImageData&>(d).image_));
         }},
        {"Axes",
         MemberKind::Property,
         {},
         VarType::Int32,
         [](Dispatch& d, CallKind kind, DispatchArgs&) {
             if (kind == CallKind::PropertyPut)
                 throw DispatchError(DispatchStatus::Exception, "Axes cannot be set");
             return Variant::fromInt(static_cast<std::int32_t>(axesInUse(static_cast<CPlotImageData&>(d).image_)));
         }},
    };
    return table;
}

} // namespace filters
