// What the main frame keeps of its windows in the profile: the 12-byte
// records of the Command and Output windows, and the rule that brings
// windows stored on a screen area that no longer exists back onto the screen.
#pragma once

#include "platform/records.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace trova {

// A docked or floating edit window: its size and whether it floats.
struct EditBarRecord {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool floating = false;
    static constexpr std::size_t kSize = 12;
    std::vector<std::uint8_t> Encode() const;
    // nullopt unless the bytes are exactly one record.
    static std::optional<EditBarRecord> Decode(const std::vector<std::uint8_t>& bytes);
    friend bool operator==(const EditBarRecord&, const EditBarRecord&) = default;
};

// Moves the rectangles together so that their union lies on the screen
// where it fits (a union wider or taller than the screen keeps its left or
// top edge on it). Empty rectangles are moved but do not count.
void BringOntoScreen(std::vector<platform::Rect32*> rects, const platform::Rect32& screen);

std::vector<std::uint8_t> EncodePlacement(const platform::WindowPlacement& placement);
// nullopt unless the bytes are exactly one 44-byte record.
std::optional<platform::WindowPlacement> DecodePlacement(const std::vector<std::uint8_t>& bytes);

} // namespace trova
