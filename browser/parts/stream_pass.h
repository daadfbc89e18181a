// What one pass over a document's "Browser" stream (one load or one store)
// carries beside the data: the serialize functions of the document's
// records and parts read it from the archive they are given.
#pragma once

#include "platform/archive.h"

#include <cstdint>

namespace browser {

// The browser data version that this library reads and writes at its newest.
inline constexpr std::int32_t kCurrentBrowserDataVersion = 24;
// The drawing format level written where no drawing format names one.
inline constexpr std::int32_t kDefaultFormatLevel = 10;

struct BrowserStreamPass final : platform::ArchivePass {
    BrowserStreamPass() = default;
    BrowserStreamPass(std::int32_t version, std::int32_t level, bool ownData) noexcept
        : dataVersion(version), formatLevel(level), documentData(ownData)
    {
    }

    // The browser data version of the data read or written: the fields that
    // came after it are not in the data.
    std::int32_t dataVersion = kCurrentBrowserDataVersion;
    // The drawing format level written: from 3 on, components write their
    // attributes and configurations their subcircuit fields.
    std::int32_t formatLevel = kDefaultFormatLevel;
    // Set when the data are a document's own browser data, whose model use
    // counts the document keeps: a model record that no part uses then goes
    // as a free record (use count -1), and a deleted part gives up its model.
    bool documentData = false;
};

// The pass ar serves; for an archive that serves none, a pass of the newest
// version and format level over data of no document.
const BrowserStreamPass& BrowserStreamPassOf(const platform::Archive& ar) noexcept;

} // namespace browser
