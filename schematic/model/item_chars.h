// ItemChars: the 112-byte item characteristics record (28 little-endian words
// of colours and display switches) that an item, a layer, a page and the
// drawing may carry. An item inherits item, layer, page, drawing.
#pragma once

#include "platform/archive.h"

#include <array>
#include <cstdint>
#include <memory>

namespace schematic {

struct ItemChars {
    static constexpr std::size_t kWords = 28;
    static constexpr std::size_t kSize = kWords * 4;
    // Files whose record lacks the last two words carry 26 of them.
    static constexpr std::size_t kOldWords = 26;

    enum Word : std::size_t {
        artLineColor = 0,
        artFillColor = 1,
        artTextColor = 2,
        partLineColor = 3,
        partFillColor = 4,
        partTextColor = 5,
        partLabelColor = 6,
        nodeColor = 7,
        voltageOpColor = 8,
        word9 = 9,
        word10 = 10,
        word11 = 11,
        wireColor = 12,
        busColor = 13,
        showArt = 14,
        showPartLabels = 15,
        showNodeLabels = 16,
        showVoltageOps = 17,
        showObjects = 18,
        showOtherOpsOld = 19,
        showNodeNumbers = 20,
        currentOpColor = 21,
        powerOpColor = 22,
        showCurrentOps = 23,
        showPowerOps = 24,
        word25 = 25,
        pinNumberColor = 26,
        showPinNumbers = 27,
    };

    static constexpr std::array<std::uint32_t, kWords> kDefaults = {
        0x000000, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 0x000000, 0x000000, 0x0000FF, 0xFF0000, 0,
        0x0000FF, 0,        0x000000, 0x000000, 1,        1,        1,        1,        1,        0,
        1,        0x0000FF, 0x008000, 0,        0,        1,        0x000000, 0};
    std::array<std::uint32_t, kWords> w = kDefaults;

    std::uint32_t& operator[](Word i) { return w[i]; }
    std::uint32_t operator[](Word i) const { return w[i]; }
    bool on(Word i) const { return w[i] != 0; }

    static ItemChars Defaults();
    friend bool operator==(const ItemChars&, const ItemChars&) = default;

    // The copy written into files of a version: for 16 and older the current
    // and power switches fold into showOtherOpsOld (both written as 0).
    ItemChars ForFileVersion(std::int32_t version) const;
    // Repairs after reading: a colour word of 1 means never set; files of
    // version 16 and older carry one switch for currents and powers.
    void FixAfterRead(std::int32_t version);

    void Write(platform::Archive& ar, std::int32_t version) const;
    // Reads `words` words (28 or 26; the missing ones are 0) and repairs.
    void Read(platform::Archive& ar, std::size_t words, std::int32_t version);
};

// Layers and pages: the object schema (0..2; 2 when the archive has none), refusing newer ones.
std::uint32_t PageSchema(platform::Archive& ar, const char* what);
// Layers and pages may carry their own characteristics: a presence word, then the words
// (26 of them in schema 0).
void WriteOwnChars(platform::Archive& ar, const ItemChars* chars, std::int32_t version);
std::unique_ptr<ItemChars> ReadOwnChars(platform::Archive& ar, std::uint32_t schema, std::int32_t version);

} // namespace schematic
