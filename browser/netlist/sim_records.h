// The simulation-control records that the browser document keeps and
// stores beside the test records (test_records.h): the assembly tree of a
// project; the vector lists (sim_scripts.h) and the
// simulation template (sim_templates.h) come with this header. They carry
// what the netlister asks of them; the simulation control pages fill them.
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

// One node of the assembly tree of a project: a drawing configuration and,
// below the root, the sub-assembly instance that uses it.
struct AssyTree {
    AssyTree* parent = nullptr;
    std::vector<std::unique_ptr<AssyTree>> children;
    std::string path; // ":X2:X1" for X2 inside X1; empty at the root
    SpiceDoc* document = nullptr;
    std::int32_t config = 0; // the configuration of document
    std::int32_t parentConfig = 0;
    std::int32_t partId = -1; // the sub-assembly part in the parent drawing
    CConfig* configRecord = nullptr;
    std::vector<std::string> wiredNodes; // parent-side node names, port order

    AssyTree* AddChild();
    bool Contains(const SpiceDoc* doc) const;
    // Visits this node and every node below it, depth first.
    template <class F>
    void ForEach(F&& f)
    {
        f(*this);
        for (auto& c : children)
            c->ForEach(f);
    }
};

} // namespace browser
