// Building expected archive bytes by hand, field by field, for the stream
// tests; and running an object through a memory archive.
#pragma once

#include "setup/control_statement.h"

#include "platform/archive.h"
#include "platform/byte_stream.h"
#include "symbols/versioned_archive.h"

#include <cstdint>
#include <string>
#include <vector>

namespace setup_test {

using Bytes = std::vector<std::uint8_t>;

class ByteBuilder {
public:
    ByteBuilder& u8(std::uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    ByteBuilder& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    ByteBuilder& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // The class library's string: one length byte below 255.
    ByteBuilder& str(const std::string& s)
    {
        if (s.size() < 255) {
            u8(static_cast<std::uint8_t>(s.size()));
        } else {
            u8(0xFF);
            u16(static_cast<std::uint16_t>(s.size()));
        }
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    ByteBuilder& append(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    Bytes bytes;
};

// Runs store(ar) on a storing archive of the given version (-2: a plain
// archive without version word) and returns the bytes.
template <class F>
Bytes storeBytes(F store, int version = 18)
{
    platform::MemoryStream stream;
    if (version == -2) {
        platform::Archive ar(stream, platform::Archive::Store);
        store(ar);
        ar.close();
    } else {
        symbols::CVersionedArchive ar(stream, platform::Archive::Store);
        ar.version = version;
        store(ar);
        ar.close();
    }
    return stream.data();
}

template <class F>
void loadBytes(const Bytes& bytes, F load, int version = 18)
{
    platform::MemoryStream stream(bytes);
    if (version == -2) {
        platform::Archive ar(stream, platform::Archive::Load);
        load(ar);
        ar.close();
    } else {
        symbols::CVersionedArchive ar(stream, platform::Archive::Load);
        ar.version = version;
        load(ar);
        ar.close();
    }
}

} // namespace setup_test
