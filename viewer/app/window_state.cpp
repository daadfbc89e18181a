/*
 * Converts window sizes, floating state and placements to and from fixed-size byte records, and
 * shifts stored rectangles back onto the screen. The decoders accept only an exact record size
 * before they read fixed offsets, so a record of another length comes back as nullopt.
 * BringOntoScreen works in two passes: it measures the union of the non-empty rectangles, then
 * applies one shift per axis to all of them, which keeps their relative positions.
 */
#include "viewer/app/window_state.h"

#include <algorithm>
#include <climits>

namespace trova {

namespace {

void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t get32(const std::uint8_t* p)
{
    // Assembled unsigned so that a top byte of 128 or more, as in a negative number, is shifted
    // without signed overflow.
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

bool is_empty(const platform::Rect32& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The shift along one axis that brings [low, high) into [screen_low, screen_high).
long shift_into(long low, long high, long screen_low, long screen_high)
{
    // A span starting at -50 on a screen from 0 gets +50. The size test comes first, so an
    // oversized span aligns with the low edge instead of being pushed past it by the high-edge
    // case.
    if (high - low >= screen_high - screen_low || low < screen_low)
        return screen_low - low;
    if (high > screen_high)
        return screen_high - high;
    return 0;
}

} // namespace

std::vector<std::uint8_t> EditBarRecord::Encode() const
{
    std::vector<std::uint8_t> bytes(kSize);
    put32(bytes.data(), static_cast<std::uint32_t>(width));
    put32(bytes.data() + 4, static_cast<std::uint32_t>(height));
    put32(bytes.data() + 8, floating ? 1u : 0u);
    return bytes;
}

std::optional<EditBarRecord> EditBarRecord::Decode(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() != kSize)
        return std::nullopt;
    return EditBarRecord{get32(bytes.data()), get32(bytes.data() + 4), get32(bytes.data() + 8) != 0};
}

void BringOntoScreen(std::vector<platform::Rect32*> rects, const platform::Rect32& screen)
{
    long left = LONG_MAX, top = LONG_MAX, right = LONG_MIN, bottom = LONG_MIN;
    for (const platform::Rect32* r : rects) {
        if (is_empty(*r))
            continue;
        left = std::min<long>(left, r->left);
        top = std::min<long>(top, r->top);
        right = std::max<long>(right, r->right);
        bottom = std::max<long>(bottom, r->bottom);
    }
    // With nothing but empty rectangles the sentinels remain, left above right, and nothing moves.
    if (left > right)
        return;
    const long dx = shift_into(left, right, screen.left, screen.right);
    const long dy = shift_into(top, bottom, screen.top, screen.bottom);
    for (platform::Rect32* r : rects) {
        r->left = static_cast<std::int32_t>(r->left + dx);
        r->right = static_cast<std::int32_t>(r->right + dx);
        r->top = static_cast<std::int32_t>(r->top + dy);
        r->bottom = static_cast<std::int32_t>(r->bottom + dy);
    }
}

std::vector<std::uint8_t> EncodePlacement(const platform::WindowPlacement& placement)
{
    std::vector<std::uint8_t> bytes(platform::WindowPlacement::kSize);
    placement.encode(bytes.data());
    return bytes;
}

std::optional<platform::WindowPlacement> DecodePlacement(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() != platform::WindowPlacement::kSize)
        return std::nullopt;
    return platform::WindowPlacement::decode(bytes.data());
}

} // namespace trova
