// The simulation-control records that the browser document keeps and
// stores beside the test records (test_records.h): fault lists; the vector
// lists (sim_scripts.h) and the simulation template (sim_templates.h) come
// with this header. They carry what the netlister asks of them; the
// simulation control pages fill them.
#pragma once

#include "browser/netlist/sim_scripts.h"
#include "browser/netlist/sim_templates.h"
#include "browser/netlist/test_records.h"
#include "platform/archive.h"
#include "platform/object_containers.h"
#include "platform/runtime_class.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace browser {

// Writes or reads one value, as the archive's direction says.
template <class T>
void SerializeField(platform::Archive& ar, T& v)
{
    if (ar.isStoring())
        ar << v;
    else
        ar >> v;
}

class SpiceDoc;
class CConfig;

class FaultList : public platform::Object {
    KORVALEN_DECLARE_SERIAL(FaultList)
public:
    void serialize(platform::Archive& ar) override;
    // Marks shared fault-tree nodes before the list is deleted (the tree
    // here is a flat list of part ids, so there is nothing to share).
    void PrepareDelete() {}
    std::string name;
    std::vector<std::int32_t> partIds;
};

} // namespace browser
