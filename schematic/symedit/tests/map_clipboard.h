// A clipboard held in memory for the paste tests: each format's bytes by
// name, as the paste reads them from the system clipboard.
#pragma once

#include "schematic/symedit/clipboard_paste.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace symedittest {

class MapClipboard : public symedit::ClipboardFormats {
public:
    std::map<std::string, std::vector<std::uint8_t>> formats;
    bool Has(const std::string& format) const override { return formats.count(format) != 0; }
    std::optional<std::vector<std::uint8_t>> Data(const std::string& format) const override
    {
        const auto it = formats.find(format);
        if (it == formats.end())
            return std::nullopt;
        return it->second;
    }
};

} // namespace symedittest
