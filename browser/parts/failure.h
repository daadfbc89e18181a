// Failure modes of a part for fault simulation: a Failure names a mode and
// holds its items (Failed_params), each of which opens, shorts or sticks one
// node or changes one parameter.
#pragma once

#include "platform/archive.h"
#include "platform/object_containers.h"
#include "platform/runtime_class.h"

#include <cstdint>
#include <memory>
#include <string>

namespace browser {

// Item kinds of a failure mode.
namespace fkind {
constexpr std::int32_t Open = 1;
constexpr std::int32_t Short = 2;
constexpr std::int32_t Stuck = 3;
constexpr std::int32_t OpenStuck = 4;
constexpr std::int32_t ParamChange = 5;
} // namespace fkind

// Kind names by item kind: "-", "Open", "Short", "Stuck", "OpenS".
const char* FailureKindName(std::int32_t kind) noexcept;

class Failed_params : public platform::Object {
    KORVALEN_DECLARE_SERIAL(Failed_params)
public:
    Failed_params() = default;
    void serialize(platform::Archive& ar) override;

    std::int32_t key = 0;  // property index
    std::int32_t kind = 0; // fkind
    std::string text1;
    std::string text2;
};

// The default resistances of a new failure mode.
struct DefaultFailureTexts {
    std::string open = "100Meg";
    std::string shortRes = ".1";
    std::string stuck = "10";
};
const DefaultFailureTexts& DefaultFailureSettings();

class Failure : public platform::Object {
    KORVALEN_DECLARE_SERIAL(Failure)
public:
    // A mode with the document's default texts (stuck source "V=0").
    Failure();
    // Copies the seven texts, not the items.
    Failure(const Failure& other);
    Failure& operator=(const Failure&) = delete;
    void serialize(platform::Archive& ar) override;

    platform::ObjectArray<Failed_params> items;
    std::string shortResistance;
    std::string openResistance;
    std::string stuckResistance;
    std::string stuckSource;
    std::string name;
    std::string note;
    std::string weight;
};

} // namespace browser
