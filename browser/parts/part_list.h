// PartArray: one physical package on the board (the component instances
// whose gates hold the parts placed in it, its part number and reference
// designator); CPartList: one part's node names inside one configuration.
#pragma once

#include "browser/parts/component.h"
#include "platform/archive.h"
#include "platform/runtime_class.h"

#include <cstdint>
#include <string>
#include <vector>

namespace browser {

class PartArray : public platform::Object {
    KORVALEN_DECLARE_SERIAL(PartArray)
public:
    PartArray() = default;
    void serialize(platform::Archive& ar) override;
    // Follows a part's reference designator (U12B): the number of its first
    // run of digits, and the text up to and including its last digit.
    void TakeReference(const std::string& partRefDes);

    platform::ObjectArray<ComponentInstance> instances;
    std::string partNumber;
    std::int32_t refNumber = 0;
    std::string refDes;
};

class CPartList : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CPartList)
public:
    CPartList() = default;
    void serialize(platform::Archive& ar) override;

    std::int32_t partId = 0;
    std::vector<std::string> nodeNames;
};

} // namespace browser
