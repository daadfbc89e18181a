// Analog/digital bridges: the families of mixed-signal pins, which of them
// fit together, and the bridge elements and models that join a digital pin
// to an analog node.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace browser {

// The model (or subcircuit) a bridge element uses.
enum class BridgeModel : std::uint8_t { TtlIn, TtlOut, EclIn, EclOut, CmosIn, CmosOut, RealIn, RealOut };

struct BridgeEntry {
    const char* family;
    std::int32_t direction; // 0 output (digital to analog), 1 input
    const char* bridgeName;
    BridgeModel model;
    const char* elementPrefix;
    std::int32_t group;
};

// Rows up to a row with a null family.
extern const BridgeEntry kBridgeTable[];

// The row of a family (exact name), or null.
const BridgeEntry* FindBridge(const std::string& family);

// 1 when the two families fit together without a bridge.
int FamiliesCompatible(const std::string& a, const std::string& b);

// The bridge model texts of one document: those of the logic families come
// from the document's logic levels (given already formatted); the real-value
// bridges are fixed. Empty until the levels are set.
class BridgeModels {
public:
    void SetTtlInput(const std::string& low, const std::string& high);
    void SetTtlOutput(const std::string& low, const std::string& high, const std::string& undefined);
    void SetEclInput(const std::string& low, const std::string& high);
    void SetEclOutput(const std::string& low, const std::string& high, const std::string& undefined);
    void SetCmosInput(const std::string& low, const std::string& high);
    void SetCmosOutput(const std::string& low, const std::string& high, const std::string& undefined);

    const std::string& Text(BridgeModel model) const;

private:
    std::array<std::string, 6> fromLevels_; // TtlIn .. CmosOut
};

} // namespace browser
