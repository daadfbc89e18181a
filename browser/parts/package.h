// Package: a list of text lines: the pin names of one gate of a component,
// or a component's attribute list (name and value lines, and the pin-swap
// line).
#pragma once

#include "platform/archive.h"
#include "platform/runtime_class.h"

#include <cstdint>
#include <string>
#include <vector>

namespace browser {

class Package : public platform::Object {
    KORVALEN_DECLARE_SERIAL(Package)
public:
    Package() = default;
    void serialize(platform::Archive& ar) override;
    void AddLine(const std::string& line) { lines.push_back(line); }

    std::int32_t reserved = -1; // kept as read
    std::vector<std::string> lines;
};

} // namespace browser
