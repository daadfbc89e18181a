// Passive: the common base of the resistor, capacitor, inductor and mutual
// inductance, which differs from Part only in its default failure modes; and
// the two records of a configuration's connectivity list (a node with the
// pins on it).
#pragma once

#include "browser/parts/part.h"

namespace browser {

class Passive : public Part {
    KORVALEN_DECLARE_SERIAL(Passive)
public:
    Passive() = default;
    void serialize(platform::Archive& ar) override;
    void InitFailureModes() override;
};

class Pins : public platform::Object {
    KORVALEN_DECLARE_DYNAMIC(Pins)
public:
    Pins() = default;
    Pins(std::int32_t partIndex, std::int32_t nodeRow) : part(partIndex), row(nodeRow) {}
    std::int32_t part = -1;
    std::int32_t row = 0;
};

class Nodes : public platform::Object {
    KORVALEN_DECLARE_DYNAMIC(Nodes)
public:
    Nodes() = default;
    void AddPin(std::int32_t part, std::int32_t row);

    std::int32_t sharedName = 0;
    std::string name;
    std::string family;
    // The configuration owns the pins with the node records.
    platform::ObjectArray<Pins> pins;
};

} // namespace browser
