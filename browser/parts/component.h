// Components: one pinout of a library part (its gates with their package pin
// names, its attributes and pin-swap line, and the chain of alternative
// pinouts of the same part), and ComponentInstance, one physical use of a
// component with the parts placed in its gates.
#pragma once

#include "browser/parts/package.h"
#include "platform/object_containers.h"

namespace browser {

class Component : public platform::Object {
    KORVALEN_DECLARE_SERIAL(Component)
public:
    Component() = default;
    void serialize(platform::Archive& ar) override;

    // The component in pinout-line syntax ("U1PKG 3 2 1;5 6 7:PKG=DIP14").
    std::string GetPinoutText() const;
    std::string GetSwapLine() const;
    void SetSwapLine(const std::string& text);
    int GetGatePinCount() const;
    // Builds the gates and attributes from a pinout line: the name, pin
    // names, ";" between gates, ":" before "name=value" attributes.
    void ReadPinoutLine(const std::string& line);

    platform::ObjectArray<Package> gates;
    platform::ObjectArray<Package> attributes;
    std::string name;
    std::int32_t next = -1;
    std::int32_t first = -1;
    std::string key;
};

class ComponentInstance : public platform::Object {
    KORVALEN_DECLARE_SERIAL(ComponentInstance)
public:
    ComponentInstance() = default;
    // A new instance of a component with gateCount gates holding part in
    // gate 0.
    ComponentInstance(std::int32_t componentIndex, int gateCount, std::int32_t part);
    void serialize(platform::Archive& ar) override;

    std::int32_t component = 0;
    std::vector<std::uint32_t> gateParts; // part ids; 0xFFFFFFFF (-1) free
    std::int32_t full = 0;
};

} // namespace browser
