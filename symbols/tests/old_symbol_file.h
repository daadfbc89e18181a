// Old-format symbol files and libraries built byte by byte for the tests:
// entries of a 53-byte header, a body of typed records, text blocks and
// extension blocks, ending in "DWG".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oldsymtest {

// Builds 7.x files: entries of a 53-byte header, a body and text blocks.
struct OldFile {
    std::vector<std::uint8_t> b;
    OldFile& u8(std::uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    OldFile& i16(std::int16_t v)
    {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
        return *this;
    }
    OldFile& libraryHeader() { return fill(96, 0x11); }
    OldFile& fill(std::size_t n, std::uint8_t v)
    {
        b.insert(b.end(), n, v);
        return *this;
    }
    // A header with its code, name and extension flag (at offset 48 for
    // symbols, 45 for drawings).
    OldFile& header(const std::string& code, const std::string& name = {}, bool ext = false, bool drawing = false)
    {
        std::vector<std::uint8_t> h(53, 0);
        std::copy(code.begin(), code.end(), h.begin() + 8);
        std::copy(name.begin(), name.end(), h.begin() + 12);
        if (ext)
            h[drawing ? 45 : 48] = 1;
        b.insert(b.end(), h.begin(), h.end());
        return *this;
    }
    OldFile& body(const std::vector<std::uint8_t>& records)
    {
        i16(static_cast<std::int16_t>(records.size()));
        b.insert(b.end(), records.begin(), records.end());
        return *this;
    }
    OldFile& textBlock(std::uint8_t size, const std::string& text)
    {
        u8(static_cast<std::uint8_t>(text.size() + 3)).u8(size);
        b.insert(b.end(), text.begin(), text.end());
        return u8(0);
    }
    OldFile& extension(const std::string& text)
    {
        std::vector<std::uint8_t> block(32, 0);
        block[0] = 1;
        std::copy(text.begin(), text.end(), block.begin() + 5);
        b.insert(b.end(), block.begin(), block.end());
        return *this;
    }
    OldFile& extensionEnd() { return fill(32, 0); }
    OldFile& dwg()
    {
        b.push_back('D');
        b.push_back('W');
        b.push_back('G');
        return *this;
    }
};

// Records of a body.
struct Records {
    std::vector<std::uint8_t> b;
    Records& i16(std::int16_t v)
    {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
        return *this;
    }
    Records& rect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2)
    {
        return fixed(6, 10, x1, y1, x2, y2);
    }
    Records& line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2)
    {
        return fixed(3, 10, x1, y1, x2, y2);
    }
    Records& pin(std::int16_t x, std::int16_t y, std::int16_t node = 0) { return fixed(5, 12, x, y, 0, 0, node); }
    Records& text(std::int16_t x, std::int16_t y) { return fixed(9, 14, x, y, 0, 0); }
    Records& place(std::int16_t x, std::int16_t y) { return fixed(7, 10, x, y, 0, 0); }
    Records& type(std::uint8_t t) { return fixed(t, 10, 0, 0, 0, 0); }
    // A record of exactly `size` bytes.
    Records& fixed(std::uint8_t t, std::size_t size, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::int16_t node = 0)
    {
        const std::size_t start = b.size();
        b.push_back(t);
        i16(x1).i16(y1).i16(x2).i16(y2);
        if (size >= 11)
            i16(node);
        b.resize(start + size, 0);
        return *this;
    }
};

} // namespace oldsymtest
