// Enhanced metafiles built record by record for the tests, the fuzz seeds
// and the benchmark: a header, the records added, and the end-of-file
// record; the header's byte and record counts are filled in by Bytes().
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace symedittest {

class MetafileBuilder {
public:
    MetafileBuilder()
    {
        Begin(1); // header
        for (int i = 0; i < 8; ++i)
            I32(0); // bounds and frame
        U32(0x464D4520);
        U32(0x10000);
        U32(0); // bytes, filled in
        U32(0); // records, filled in
        U32(0); // handles and reserved
        U32(0); // description
        U32(0);
        U32(0); // palette
        I32(1024);
        I32(768);
        I32(320);
        I32(240);
        End();
    }

    // A record of the type with 32-bit fields after its head.
    MetafileBuilder& Record(std::uint32_t type, std::initializer_list<std::int32_t> fields)
    {
        Begin(type);
        for (std::int32_t f : fields)
            I32(f);
        return End();
    }
    // EMR_POLYLINE (4), EMR_POLYGON (3), EMR_POLYBEZIER (2) with 32-bit points.
    MetafileBuilder& Poly(std::uint32_t type, std::initializer_list<std::int32_t> xy)
    {
        Begin(type);
        for (int i = 0; i < 4; ++i)
            I32(0);
        U32(static_cast<std::uint32_t>(xy.size() / 2));
        for (std::int32_t v : xy)
            I32(v);
        return End();
    }
    // The 16-bit forms (85, 86, 87).
    MetafileBuilder& Poly16(std::uint32_t type, std::initializer_list<std::int16_t> xy)
    {
        Begin(type);
        for (int i = 0; i < 4; ++i)
            I32(0);
        U32(static_cast<std::uint32_t>(xy.size() / 2));
        for (std::int16_t v : xy)
            I16(v);
        Pad();
        return End();
    }
    // EMR_POLYPOLYGON (8) or EMR_POLYPOLYGON16 (91): polygons of the given
    // point counts, points in order.
    MetafileBuilder& PolyPolygon(bool points16, std::initializer_list<std::uint32_t> counts,
                                 std::initializer_list<std::int32_t> xy)
    {
        Begin(points16 ? 91 : 8);
        for (int i = 0; i < 4; ++i)
            I32(0);
        U32(static_cast<std::uint32_t>(counts.size()));
        std::uint32_t total = 0;
        for (std::uint32_t c : counts)
            total += c;
        U32(total);
        for (std::uint32_t c : counts)
            U32(c);
        for (std::int32_t v : xy)
            points16 ? I16(static_cast<std::int16_t>(v)) : I32(v);
        Pad();
        return End();
    }
    // EMR_EXTTEXTOUTA (83) or EMR_EXTTEXTOUTW (84): bounds, x scale, the
    // characters (wide: each given 16-bit unit).
    MetafileBuilder& Text(bool wide, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                          float xScale, const std::vector<std::uint16_t>& chars)
    {
        Begin(wide ? 84 : 83);
        I32(left);
        I32(top);
        I32(right);
        I32(bottom);
        I32(1); // graphics mode
        std::uint32_t scaleBits = 0;
        std::memcpy(&scaleBits, &xScale, 4);
        U32(scaleBits);
        U32(scaleBits); // y scale
        I32(left);      // reference point
        I32(top);
        U32(static_cast<std::uint32_t>(chars.size()));
        U32(76); // offString: right after the fixed part
        U32(0);  // options
        for (int i = 0; i < 4; ++i)
            I32(0); // rectangle
        U32(0);     // offDx
        for (std::uint16_t c : chars)
            wide ? I16(static_cast<std::int16_t>(c)) : Byte(static_cast<std::uint8_t>(c));
        Pad();
        return End();
    }
    // Raw bytes appended as they are (damaged records).
    MetafileBuilder& Raw(const std::vector<std::uint8_t>& bytes)
    {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // The metafile with its end-of-file record.
    std::vector<std::uint8_t> Bytes() const
    {
        MetafileBuilder copy = *this;
        copy.Record(14, {0, 16, 20});
        copy.Patch(48, static_cast<std::uint32_t>(copy.bytes_.size()));
        copy.Patch(52, copy.records_);
        return copy.bytes_;
    }
    // Without an end-of-file record (a truncated metafile).
    std::vector<std::uint8_t> BytesWithoutEnd() const { return bytes_; }

private:
    void Begin(std::uint32_t type)
    {
        start_ = bytes_.size();
        U32(type);
        U32(0);
    }
    MetafileBuilder& End()
    {
        Patch(start_ + 4, static_cast<std::uint32_t>(bytes_.size() - start_));
        ++records_;
        return *this;
    }
    void Byte(std::uint8_t b) { bytes_.push_back(b); }
    void I16(std::int16_t v)
    {
        Byte(static_cast<std::uint8_t>(v));
        Byte(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    }
    void U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void Pad()
    {
        while ((bytes_.size() - start_) % 4 != 0)
            Byte(0);
    }
    void Patch(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t start_ = 0;
    std::uint32_t records_ = 0;
};

} // namespace symedittest
