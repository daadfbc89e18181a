/*
 * Converts fixed-size records to and from little-endian bytes at explicit offsets, so the stored
 * form does not depend on how the compiler lays out the structs. Each encode has a decode that
 * reads the same offsets, and the two must be changed together. WindowPlacement builds on the
 * Point32 and Rect32 converters. The caller supplies a buffer of at least the record's kSize
 * bytes.
 */
#include "platform/records.h"

#include <algorithm>
#include <utility>

namespace platform {

void Point32::encode(std::uint8_t* p) const noexcept
{
    // The cast to unsigned keeps the bit pattern, so negative coordinates survive: -1 is stored as
    // FF FF FF FF and decodes to -1 again.
    putLE32(p, static_cast<std::uint32_t>(x));
    putLE32(p + 4, static_cast<std::uint32_t>(y));
}
Point32 Point32::decode(const std::uint8_t* p) noexcept
{
    return {static_cast<std::int32_t>(getLE32(p)), static_cast<std::int32_t>(getLE32(p + 4))};
}

void Size32::encode(std::uint8_t* p) const noexcept
{
    putLE32(p, static_cast<std::uint32_t>(cx));
    putLE32(p + 4, static_cast<std::uint32_t>(cy));
}
Size32 Size32::decode(const std::uint8_t* p) noexcept
{
    return {static_cast<std::int32_t>(getLE32(p)), static_cast<std::int32_t>(getLE32(p + 4))};
}

void Rect32::encode(std::uint8_t* p) const noexcept
{
    putLE32(p, static_cast<std::uint32_t>(left));
    putLE32(p + 4, static_cast<std::uint32_t>(top));
    putLE32(p + 8, static_cast<std::uint32_t>(right));
    putLE32(p + 12, static_cast<std::uint32_t>(bottom));
}
Rect32 Rect32::decode(const std::uint8_t* p) noexcept
{
    return {static_cast<std::int32_t>(getLE32(p)), static_cast<std::int32_t>(getLE32(p + 4)),
            static_cast<std::int32_t>(getLE32(p + 8)), static_cast<std::int32_t>(getLE32(p + 12))};
}

Rect32 FitInside(const Rect32& window, const Rect32& area) noexcept
{
    // 64 bits, so that no sum of far-apart edges overflows.
    const auto fit = [](std::int64_t low, std::int64_t high, std::int64_t areaLow, std::int64_t areaHigh) {
        // An inverted area gets room 0, which also keeps the upper bound of the clamp below from
        // falling under the lower one.
        const std::int64_t room = std::max<std::int64_t>(areaHigh - areaLow, 0);
        const std::int64_t length = std::min(std::max<std::int64_t>(high - low, 0), room);
        // A window 900..1100 in an area 0..1000 has length 200, so start is clamped to 0..800 and
        // the result is 800..1000.
        const std::int64_t start = std::clamp(low, areaLow, areaLow + room - length);
        return std::pair{static_cast<std::int32_t>(start), static_cast<std::int32_t>(start + length)};
    };
    const auto [left, right] = fit(window.left, window.right, area.left, area.right);
    const auto [top, bottom] = fit(window.top, window.bottom, area.top, area.bottom);
    return {left, top, right, bottom};
}

void LogFont::encode(std::uint8_t* p) const noexcept
{
    putLE32(p, static_cast<std::uint32_t>(height));
    putLE32(p + 4, static_cast<std::uint32_t>(width));
    putLE32(p + 8, static_cast<std::uint32_t>(escapement));
    putLE32(p + 12, static_cast<std::uint32_t>(orientation));
    putLE32(p + 16, static_cast<std::uint32_t>(weight));
    p[20] = italic;
    p[21] = underline;
    p[22] = strikeOut;
    p[23] = charSet;
    p[24] = outPrecision;
    p[25] = clipPrecision;
    p[26] = quality;
    p[27] = pitchAndFamily;
    // The whole array is copied, including bytes after the first NUL, so decoding and encoding
    // again gives the same 60 bytes.
    std::memcpy(p + 28, faceName.data(), kFaceSize);
}

LogFont LogFont::decode(const std::uint8_t* p) noexcept
{
    LogFont f;
    f.height = static_cast<std::int32_t>(getLE32(p));
    f.width = static_cast<std::int32_t>(getLE32(p + 4));
    f.escapement = static_cast<std::int32_t>(getLE32(p + 8));
    f.orientation = static_cast<std::int32_t>(getLE32(p + 12));
    f.weight = static_cast<std::int32_t>(getLE32(p + 16));
    f.italic = p[20];
    f.underline = p[21];
    f.strikeOut = p[22];
    f.charSet = p[23];
    f.outPrecision = p[24];
    f.clipPrecision = p[25];
    f.quality = p[26];
    f.pitchAndFamily = p[27];
    std::memcpy(f.faceName.data(), p + 28, kFaceSize);
    return f;
}

std::string LogFont::face() const
{
    // The bound matters for decoded records, whose 32 bytes may hold no NUL; the name is then all
    // 32 characters.
    std::size_t n = 0;
    while (n < kFaceSize && faceName[n] != '\0')
        ++n;
    return std::string(faceName.data(), n);
}

void LogFont::setFace(const std::string& f)
{
    // Clearing first removes the rest of a longer earlier name and supplies the terminating NUL,
    // since at most 31 bytes are copied.
    faceName.fill('\0');
    std::size_t n = f.size() < kFaceSize - 1 ? f.size() : kFaceSize - 1;
    std::memcpy(faceName.data(), f.data(), n);
}

void WindowPlacement::encode(std::uint8_t* p) const noexcept
{
    putLE32(p, length);
    putLE32(p + 4, flags);
    putLE32(p + 8, showCmd);
    minPosition.encode(p + 12);
    maxPosition.encode(p + 20);
    normalPosition.encode(p + 28);
}

WindowPlacement WindowPlacement::decode(const std::uint8_t* p) noexcept
{
    WindowPlacement w;
    // The stored length is taken over as found and not compared with kSize.
    w.length = getLE32(p);
    w.flags = getLE32(p + 4);
    w.showCmd = getLE32(p + 8);
    w.minPosition = Point32::decode(p + 12);
    w.maxPosition = Point32::decode(p + 20);
    w.normalPosition = Rect32::decode(p + 28);
    return w;
}

} // namespace platform
