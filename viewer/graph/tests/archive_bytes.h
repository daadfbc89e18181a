// Archive bytes written by hand, field by field, for the fixtures of the
// graph model's stored forms (written from the layout tables, so that a
// writer's fault cannot hide in its own fixture).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/archive.h"
#include "platform/byte_stream.h"

namespace graph_test {

using Bytes = std::vector<std::uint8_t>;

struct ArchiveBytes {
    Bytes b;
    ArchiveBytes& u8(unsigned v)
    {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    ArchiveBytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    ArchiveBytes& i32(std::int32_t v)
    {
        auto u = static_cast<std::uint32_t>(v);
        return u16(u & 0xFFFF).u16(u >> 16);
    }
    ArchiveBytes& f64(double v)
    {
        auto u = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i)
            u8(static_cast<unsigned>((u >> (8 * i)) & 0xFF));
        return *this;
    }
    ArchiveBytes& raw(std::string_view s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    ArchiveBytes& text(std::string_view s) { return u8(static_cast<unsigned>(s.size())).raw(s); }
    ArchiveBytes& null_object() { return u16(0); }
    // The first reference to a class: the new-class tag, schema 0, its name.
    ArchiveBytes& new_class(std::string_view name)
    {
        return u16(0xFFFF).u16(0).u16(static_cast<unsigned>(name.size())).raw(name);
    }
    // A one-term units object whose numerator is one name.
    ArchiveBytes& units(std::string_view numerator)
    {
        u16(0xFFFF).u16(0).u16(6).raw("CUnits");
        return i32(1).u16(1).text(numerator).u16(0).text("").text("");
    }
    // A real graph vector of two points without units or source text.
    // (The increasing flag is stored from version 2 on.)
    ArchiveBytes& vector(std::string_view name, double a, double c, std::int32_t index, int version = 4)
    {
        i32(2).i32(0).f64(a).f64(c).text(name).text(name).f64(std::min(a, c)).f64(std::max(a, c));
        i32(0).i32(0);
        if (version >= 2)
            i32(a < c ? 1 : 0);
        return i32(index).u16(0).i32(0);
    }
};

// Loads every copy of the bytes with one byte changed (three flips a byte):
// load(archive, byte) reads what it wants; an archive error is an answer,
// anything else a fault the test sees.
template <class Load>
void for_each_corruption(const Bytes& full, Load load)
{
    for (std::size_t at = 0; at < full.size(); ++at) {
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes bad = full;
            bad[at] ^= flip;
            try {
                platform::MemoryStream stream(bad);
                platform::Archive ar(stream, platform::Archive::Load);
                load(ar, at);
            } catch (const platform::ArchiveError&) {
            }
        }
    }
}

} // namespace graph_test
