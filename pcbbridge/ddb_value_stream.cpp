/*
 * Encodes single items onto the end of a byte vector and decodes integers back. AppendInt and
 * DecodeInt share the four integer forms. The decoder is handed the lead byte and pulls the rest
 * through a callback; nothing is kept between calls.
 */
#include "pcbbridge/ddb_value_stream.h"

#include <bit>
#include <cstdlib>

namespace ddb {

namespace {

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t bits, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// The value of `bits` low bits in two's complement.
std::int32_t signExtend(std::uint32_t raw, int bits)
{
    // Bits above the sign bit are masked off, so the form's marker bits may stay in raw. With 7
    // bits, 0x7F gives 127 - 128 = -1.
    std::uint32_t sign = 1u << (bits - 1);
    std::int64_t value = raw & ((sign << 1) - 1);
    if (raw & sign)
        value -= static_cast<std::int64_t>(sign) << 1;
    return static_cast<std::int32_t>(value);
}

} // namespace

void AppendInt(std::vector<std::uint8_t>& out, std::int32_t value)
{
    // Widened first, as the magnitude of INT32_MIN does not fit in 32 bits. The bounds are
    // symmetric, so -64 takes two bytes and -8192 four, although DecodeInt accepts both in the
    // shorter form. In hex, 100 becomes 80 64 and -100 becomes BF 9C.
    std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(value));
    auto bits = static_cast<std::uint32_t>(value);
    if (magnitude < 64) {
        out.push_back(static_cast<std::uint8_t>(bits & 0x7F));
    } else if (magnitude <= 8191) {
        appendBigEndian(out, 0x8000u | (bits & 0x3FFFu), 2);
    } else if (magnitude <= 0x0FFFFFFF) {
        appendBigEndian(out, 0xC0000000u | (bits & 0x1FFFFFFFu), 4);
    } else {
        out.push_back(static_cast<std::uint8_t>(DdbLead::Int32));
        appendBigEndian(out, bits, 4);
    }
}

void AppendFloat(std::vector<std::uint8_t>& out, float value)
{
    out.push_back(static_cast<std::uint8_t>(DdbLead::Float));
    appendBigEndian(out, std::bit_cast<std::uint32_t>(value), 4);
}

void AppendText(std::vector<std::uint8_t>& out, std::string_view text)
{
    out.push_back(static_cast<std::uint8_t>(DdbLead::Text));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

DdbDecodeResult DecodeInt(std::uint8_t lead, const DdbByteSource& next, bool oldElement, std::int32_t& value)
{
    auto follow = [&next](int count, std::uint32_t& raw) {
        for (int i = 0; i < count; ++i) {
            int byte = next();
            if (byte < 0)
                return false;
            raw = raw << 8 | static_cast<std::uint32_t>(byte);
        }
        return true;
    };
    // The lead byte holds the number's top bits. BF 9C gives 0xBF9C, whose low 14 bits are 0x3F9C,
    // or 16284 - 16384 = -100.
    std::uint32_t raw = lead;
    if ((lead & 0x80) == 0) {
        value = signExtend(lead, 7);
    } else if ((lead & 0xC0) == 0x80) {
        if (!follow(1, raw))
            return DdbDecodeResult::EndOfData;
        value = signExtend(raw, 14);
    } else if (oldElement) {
        // Decided before the 110 and 224 forms, because in an old element every lead with both top
        // bits set starts a 30-bit integer.
        if (!follow(3, raw))
            return DdbDecodeResult::EndOfData;
        value = signExtend(raw, 30);
    } else if ((lead & 0xE0) == 0xC0) {
        if (!follow(3, raw))
            return DdbDecodeResult::EndOfData;
        value = signExtend(raw, 29);
    } else if (lead == static_cast<std::uint8_t>(DdbLead::Int32)) {
        raw = 0;
        if (!follow(4, raw))
            return DdbDecodeResult::EndOfData;
        value = static_cast<std::int32_t>(raw);
    } else {
        return DdbDecodeResult::NotAnInteger;
    }
    return DdbDecodeResult::Ok;
}

// When the result is false, as for 225, 227 and the group marks 230 and 231, kind is left as it
// was.
bool KindOfLead(std::uint8_t lead, DdbItemKind& kind)
{
    if (lead <= static_cast<std::uint8_t>(DdbLead::Int32))
        kind = DdbItemKind::Integer;
    else if (lead == static_cast<std::uint8_t>(DdbLead::Float))
        kind = DdbItemKind::Float;
    else if (lead == static_cast<std::uint8_t>(DdbLead::Text))
        kind = DdbItemKind::Text;
    else if (lead == static_cast<std::uint8_t>(DdbLead::Reference))
        kind = DdbItemKind::Reference;
    else
        return false;
    return true;
}

} // namespace ddb
