/*
 * Packs a plot of up to three axes into one self-contained byte block and hands it out through a
 * dispatch object. The block begins with a fixed header, followed by strings, a table of three
 * axis descriptors, and the axis names and samples. Parts refer to each other by byte offsets from
 * the block's start, so the block can grow or be copied while it is built. Numbers are stored low
 * byte first. A separate lookup turns a vector's name into the unit code that a descriptor
 * carries.
 */
#include "engine/plot_image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

using platform::CallKind;
using platform::Dispatch;
using platform::DispatchArgs;
using platform::MemberKind;
using platform::Variant;
using platform::VarType;

constexpr std::size_t kHeaderSize = 72;
constexpr std::size_t kDescriptorSize = 48;
// One byte more than the longest name kept, so a name cut to the limit still ends in a NUL.
constexpr std::size_t kSlot = kPlotImageNameMax + 1;

// Overwrites four bytes that must already exist, since it never grows the block. Shifting makes
// the order independent of the host: 0x0102 is stored as 02 01 00 00.
void put32(std::string& block, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        block[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putDouble(std::string& block, std::size_t at, double value)
{
    // Copying the bits into an integer gives shifts something to work on. Storing byte by byte
    // also needs no alignment, which matters because samples follow strings of varying length.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        block[at + static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// Offset fields are 32 bits wide, so the block has to stay below 4 GiB for them to hold.
std::uint32_t offset32(std::size_t at)
{
    return static_cast<std::uint32_t>(at);
}

// Appends a NUL-terminated string; returns its offset.
std::size_t appendString(std::string& block, const std::string& text)
{
    const std::size_t at = block.size();
    block += text;
    block += '\0';
    return at;
}

// Appends a name in a fixed slot; returns its offset.
std::size_t appendSlot(std::string& block, const std::string& text)
{
    const std::size_t at = block.size();
    block.append(kSlot, '\0');
    // The slot is already zero-filled, so a shorter name is padded with NULs and a longer one is
    // cut.
    std::memcpy(block.data() + at, text.data(), std::min(text.size(), kPlotImageNameMax));
    return at;
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

std::string buildPlotImageBlock(const PlotImage& image)
{
    // The header is zeroed first and its fields are filled in as each part is appended and its
    // offset becomes known. Bytes from 24 on stay zero.
    std::string block(kHeaderSize, '\0');
    block.reserve(kHeaderSize + 3 * kDescriptorSize + 4 * kSlot + image.source.size() + image.date.size() +
                  image.plotType.size() + 16 * (image.axes[0].values.size() + image.axes[1].values.size() +
                                                image.axes[2].values.size()));
    put32(block, 0, offset32(appendString(block, image.source)));
    put32(block, 4, offset32(appendString(block, image.date)));
    put32(block, 8, offset32(appendSlot(block, image.plotName)));
    put32(block, 12, offset32(appendString(block, image.plotType)));
    std::uint32_t used = 0;
    for (const PlotImageAxis& axis : image.axes)
        used += axis.name.empty() ? 0 : 1;
    // Counts named axes only: names "time", "v(out)" and "" give 2, though the table still has
    // three descriptors.
    put32(block, 20, used);

    const std::size_t table = block.size();
    put32(block, 16, offset32(table));
    block.append(3 * kDescriptorSize, '\0');
    for (std::size_t a = 0; a < image.axes.size(); ++a) {
        const PlotImageAxis& axis = image.axes[a];
        const std::size_t d = table + a * kDescriptorSize;
        put32(block, d + 4, static_cast<std::uint32_t>(axis.unitCode));
        put32(block, d + 8, axis.complex ? 1 : 0);
        // An unnamed axis keeps its unit code and complex flag, while its name offset, data
        // offset, count and range stay zero.
        if (axis.name.empty())
            continue;
        const std::size_t count = axis.count();
        put32(block, d + 40, static_cast<std::uint32_t>(count));
        put32(block, d + 0, offset32(appendSlot(block, axis.name)));
        const std::size_t data = block.size();
        // Real and complex samples have separate offset fields, and the one not used stays 0.
        put32(block, d + (axis.complex ? 16 : 12), offset32(data));
        // Room must exist before putDouble writes into it. Three complex points take 8 * 6 = 48
        // bytes, as real and imaginary parts alternate.
        block.resize(data + 8 * (axis.complex ? 2 * count : count));
        double low = 0;
        double high = 0;
        for (std::size_t i = 0; i < count; ++i) {
            double magnitude = 0;
            if (axis.complex) {
                const double re = axis.values[2 * i];
                const double im = axis.values[2 * i + 1];
                putDouble(block, data + 16 * i, re);
                putDouble(block, data + 16 * i + 8, im);
                magnitude = std::sqrt(re * re + im * im);
            } else {
                magnitude = axis.values[i];
                putDouble(block, data + 8 * i, magnitude);
            }
            // The first point seeds both limits, so a range that lies wholly above or below zero
            // is not stretched to include it. An axis without points keeps 0 and 0. Complex points
            // count by magnitude: 3 and 4 give 5.
            if (i == 0 || magnitude < low)
                low = magnitude;
            if (i == 0 || magnitude > high)
                high = magnitude;
        }
        putDouble(block, d + 24, low);
        putDouble(block, d + 32, high);
    }
    return block;
}

// Tests run from specific to general and the first match wins, so their order matters: "inoise"
// has to be caught before the "i" prefix would make it 1. Unmatched names give 0.
std::int32_t unitCodeForName(std::string name)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "time")
        return 3;
    if (name == "frequency")
        return 4;
    if (name == "inoise" || name == "onoise")
        return 0;
    // The longer prefixes are tried first: "vp(out)" gives 24, "vdb(out)" gives 21 and "v(out)"
    // falls through to 2.
    if (startsWith(name, "v"))
        return startsWith(name, "vp") ? 24 : startsWith(name, "vdb") ? 21 : 2;
    if (startsWith(name, "i"))
        return startsWith(name, "ip") ? 24 : startsWith(name, "idb") ? 20 : 1;
    // The character after "db(" decides first: "db(v(out))" gives 21. "db(@r1[i])" is recognised
    // by its "[i]" and gives 20.
    if (startsWith(name, "db(")) {
        if (name.size() > 3 && name[3] == 'v')
            return 21;
        if ((name.size() > 3 && name[3] == 'i') || name.find("[i]") != std::string::npos)
            return 20;
        return 19;
    }
    if (startsWith(name, "phase(") || startsWith(name, "ph("))
        return 24;
    if (startsWith(name, "p(") || name.find("[p]") != std::string::npos)
        return 7;
    // Reached by names with other beginnings, such as "@r1[i]", which gives 1.
    if (name.find("[i]") != std::string::npos || name.find("(i") != std::string::npos)
        return 1;
    if (name.find("(v") != std::string::npos)
        return 2;
    return 0;
}

CPlotImageData::CPlotImageData(PlotImage image) : image_(std::move(image)) {}

const platform::DispatchTable& CPlotImageData::dispatchTable() const
{
    // One table, built on first use, serves every instance. The handlers capture nothing and reach
    // their object through the Dispatch argument, so the downcast relies on the table being used
    // only with a CPlotImageData.
    static const platform::DispatchTable table = {
        {"GetData", MemberKind::Method, {}, VarType::String,
         [](Dispatch& d, CallKind, DispatchArgs&) {
             // The block is built anew on each call.
             return Variant::fromString(buildPlotImageBlock(static_cast<CPlotImageData&>(d).image_));
         }},
        {"Axes", MemberKind::Property, {}, VarType::Int32,
         [](Dispatch& d, CallKind kind, DispatchArgs&) {
             if (kind == CallKind::PropertyPut)
                 throw platform::DispatchError(platform::DispatchStatus::Exception, "Axes cannot be set");
             std::int32_t used = 0;
             for (const PlotImageAxis& axis : static_cast<CPlotImageData&>(d).image_.axes)
                 used += axis.name.empty() ? 0 : 1;
             return Variant::fromInt(used);
         }},
    };
    return table;
}

} // namespace engine
