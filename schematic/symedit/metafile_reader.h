// A bounds-checked reader of enhanced metafiles (EMF): the header record,
// then records of a 32-bit type and a 32-bit size, little-endian, up to the
// end-of-file record. Input comes from files and from other programs on the
// clipboard, so every size is checked before anything is read: a record
// whose size is not a multiple of 4, is smaller than its 8-byte head (a
// size of 0 would never advance) or runs past the data, data that end
// before the end-of-file record, and data larger than kMaxMetafileBytes are
// refused with a message that names the record and its byte offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace symedit {

// Record types the symbol editor reads.
enum class EmfType : std::uint32_t {
    Header = 1,
    PolyBezier = 2,
    Polygon = 3,
    Polyline = 4,
    PolyPolygon = 8,
    SetWindowExtEx = 9,
    SetWindowOrgEx = 10,
    SetViewportExtEx = 11,
    SetViewportOrgEx = 12,
    Eof = 14,
    SetMapMode = 17,
    SetPolyFillMode = 19,
    MoveToEx = 27,
    IntersectClipRect = 30,
    RestoreDC = 34,
    Ellipse = 42,
    Rectangle = 43,
    RoundRect = 44,
    Arc = 45,
    LineTo = 54,
    ExtTextOutA = 83,
    ExtTextOutW = 84,
    PolyBezier16 = 85,
    Polygon16 = 86,
    Polyline16 = 87,
    PolyPolygon16 = 91,
};

// The " EMF" signature of the header record (offset 40).
inline constexpr std::uint32_t kEmfSignature = 0x464D4520;
// The smallest header record: type, size, bounds, frame, signature, version,
// bytes, records, handles, reserved, description, palette, device sizes.
inline constexpr std::size_t kEmfMinHeaderBytes = 88;
// The largest metafile the editor converts (a symbol is small; a larger
// input is a mistake or an attack on memory).
inline constexpr std::size_t kMaxMetafileBytes = 32u << 20;

// One record: its type and its bytes, head included.
struct EmfRecord {
    std::uint32_t type = 0;
    std::size_t offset = 0; // from the start of the metafile
    std::span<const std::uint8_t> bytes;

    std::size_t Size() const { return bytes.size(); }
    // Whether n bytes from off lie inside the record.
    bool Has(std::size_t off, std::size_t n) const { return off <= bytes.size() && bytes.size() - off >= n; }
    // Fields at an offset the caller has checked with Has.
    std::int32_t I32(std::size_t off) const;
    std::uint32_t U32(std::size_t off) const;
    std::int16_t I16(std::size_t off) const;
    std::uint16_t U16(std::size_t off) const;
    float F32(std::size_t off) const;
};

struct EmfReadResult {
    std::vector<EmfRecord> records; // the header first, the end-of-file record last
    std::string error;              // empty when the metafile was read
    bool Ok() const { return error.empty(); }
};

// The records of a metafile; the spans point into data, which must outlive them.
EmfReadResult ReadEmfRecords(std::span<const std::uint8_t> data);

} // namespace symedit
