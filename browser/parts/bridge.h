// Analog/digital bridges: the families of mixed-signal pins, which of them
// fit together, and the bridge elements and models that join a digital pin
// to an analog node.
#pragma once

#include <cstdint>
#include <string>

namespace browser {

struct BridgeEntry {
    const char* family;
    std::int32_t direction; // 0 output (digital to analog), 1 input
    const char* bridgeName;
    const std::string* modelText;
    const char* elementPrefix;
    std::int32_t group;
};

// Rows up to a row with a null family.
extern const BridgeEntry kBridgeTable[];

// The row of a family (exact name), or null.
const BridgeEntry* FindBridge(const std::string& family);

// 1 when the two families fit together without a bridge.
int FamiliesCompatible(const std::string& a, const std::string& b);

// The model texts from the document's logic levels (already formatted).
void SetTtlInputBridge(const std::string& low, const std::string& high);
void SetTtlOutputBridge(const std::string& low, const std::string& high, const std::string& undefined);
void SetEclInputBridge(const std::string& low, const std::string& high);
void SetEclOutputBridge(const std::string& low, const std::string& high, const std::string& undefined);
void SetCmosInputBridge(const std::string& low, const std::string& high);
void SetCmosOutputBridge(const std::string& low, const std::string& high, const std::string& undefined);

} // namespace browser
