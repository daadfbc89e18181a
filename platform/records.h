// Fixed-width records as they stand in files, on the clipboard and in shared
// memory: explicit little-endian encoding, never a raw struct dump.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

inline void putLE16(std::uint8_t* p, std::uint16_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putLE32(std::uint8_t* p, std::uint32_t v) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putLE64(std::uint8_t* p, std::uint64_t v) noexcept
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint16_t getLE16(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t getLE32(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t getLE64(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint64_t>(getLE32(p)) | (static_cast<std::uint64_t>(getLE32(p + 4)) << 32);
}
inline void putLEDouble(std::uint8_t* p, double v) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putLE64(p, bits);
}
inline double getLEDouble(const std::uint8_t* p) noexcept
{
    std::uint64_t bits = getLE64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// A colour value: 0x00BBGGRR.
using ColorRef = std::uint32_t;
constexpr ColorRef rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept
{
    return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) | (static_cast<ColorRef>(b) << 16);
}
constexpr std::uint8_t redOf(ColorRef c) noexcept
{
    return static_cast<std::uint8_t>(c);
}
constexpr std::uint8_t greenOf(ColorRef c) noexcept
{
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t blueOf(ColorRef c) noexcept
{
    return static_cast<std::uint8_t>(c >> 16);
}

struct Point32 {
    std::int32_t x = 0, y = 0;
    static constexpr std::size_t kSize = 8;
    void encode(std::uint8_t* p) const noexcept;
    static Point32 decode(const std::uint8_t* p) noexcept;
    friend bool operator==(const Point32&, const Point32&) = default;
};

struct Size32 {
    std::int32_t cx = 0, cy = 0;
    static constexpr std::size_t kSize = 8;
    void encode(std::uint8_t* p) const noexcept;
    static Size32 decode(const std::uint8_t* p) noexcept;
    friend bool operator==(const Size32&, const Size32&) = default;
};

struct Rect32 {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    static constexpr std::size_t kSize = 16;
    void encode(std::uint8_t* p) const noexcept;
    static Rect32 decode(const std::uint8_t* p) noexcept;
    std::int32_t width() const noexcept { return right - left; }
    std::int32_t height() const noexcept { return bottom - top; }
    friend bool operator==(const Rect32&, const Rect32&) = default;
};

// A window's rectangle held inside an area (a screen's available part): as
// large as it is where it fits, else as large as the area, and moved by the
// least that brings it inside. An inverted rectangle counts as empty.
Rect32 FitInside(const Rect32& window, const Rect32& area) noexcept;

// The 60-byte font description stored in drawings, symbols and settings.
struct LogFont {
    static constexpr std::size_t kFaceSize = 32;
    static constexpr std::size_t kSize = 60;
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::array<char, kFaceSize> faceName{}; // Windows-1252, NUL-terminated

    void encode(std::uint8_t* p) const noexcept;
    static LogFont decode(const std::uint8_t* p) noexcept;
    std::string face() const;           // up to the first NUL
    void setFace(const std::string& f); // cut to 31 bytes
    friend bool operator==(const LogFont&, const LogFont&) = default;
};

// The 44-byte window placement kept in settings and view files.
struct WindowPlacement {
    static constexpr std::size_t kSize = 44;
    std::uint32_t length = kSize;
    std::uint32_t flags = 0;
    std::uint32_t showCmd = 0;
    Point32 minPosition;
    Point32 maxPosition;
    Rect32 normalPosition;

    void encode(std::uint8_t* p) const noexcept;
    static WindowPlacement decode(const std::uint8_t* p) noexcept;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

} // namespace platform
