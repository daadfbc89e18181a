// The item encoding of design database elements. Each item starts with a
// lead byte; integers take the shortest of four forms, most significant byte
// first:
//   0xxxxxxx                 7-bit two's complement, -64 to 63
//   10xxxxxx + 1 byte        14-bit, -8192 to 8191
//   110xxxxx + 3 bytes       29-bit
//   224 + 4 bytes            32-bit
// 226 + 4 bytes is an IEEE single float, 228 + text + 0 a text, 229 + an
// integer item a reference to the element's name table, 230 and 231 begin
// and end a group. Old elements (version 0) know only integers (11xxxxxx
// starts a 30-bit one), bare texts and bare floats.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ddb {

enum class DdbLead : std::uint8_t {
    Int32 = 224,
    Float = 226,
    Text = 228,
    Reference = 229,
    GroupBegin = 230,
    GroupEnd = 231,
};

// What stands next in an element.
enum class DdbItemKind : int {
    Integer = 0,
    Float = 2,
    Text = 4,
    Reference = 5,
};

constexpr int kMaxTextLength = 40;

void AppendInt(std::vector<std::uint8_t>& out, std::int32_t value);
void AppendFloat(std::vector<std::uint8_t>& out, float value);
// The text's bytes must hold no zero.
void AppendText(std::vector<std::uint8_t>& out, std::string_view text);

// The next byte of an element, or -1 when there is none (or it cannot be read).
using DdbByteSource = std::function<int()>;

enum class DdbDecodeResult { Ok, EndOfData, NotAnInteger };

// Decodes an integer whose lead byte was read already.
DdbDecodeResult DecodeInt(std::uint8_t lead, const DdbByteSource& next, bool oldElement, std::int32_t& value);
// The kind of item a lead byte starts in a versioned element; false for a
// marker or an unused lead byte.
bool KindOfLead(std::uint8_t lead, DdbItemKind& kind);

} // namespace ddb
