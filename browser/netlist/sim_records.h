// The simulation-control records that the browser document keeps and
// stores beside the test records (test_records.h): vector lists, fault lists,
// the assembly tree of a project and the simulation template. They carry
// what the netlister asks of them; the simulation control pages fill them.
#pragma once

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

// A vector to save: the part it belongs to and the vector's own name.
class ScriptVec : public platform::Object {
    KORVALEN_DECLARE_SERIAL(ScriptVec)
public:
    void serialize(platform::Archive& ar) override;
    bool IsValidFor(const SpiceDoc& doc) const;
    // The name with the hierarchical prefix: "v(out)" under ":X1" gives
    // "v(out:X1)"; an empty name stays empty.
    std::string SaveName(const std::string& prefix) const;

    std::int32_t partId = -1;
    std::string name;
    std::int32_t refreshed = 0;
};

class VectorList : public platform::Object {
    KORVALEN_DECLARE_SERIAL(VectorList)
public:
    void serialize(platform::Archive& ar) override;
    void MarkAllStale();
    // The save vectors a part asks for (its save text, one name a word).
    void AddPartVectors(SpiceDoc& doc, int partId);
    // Drops vectors whose part is retired or that were not refreshed.
    void DetachStale(const SpiceDoc& doc);

    std::int32_t configNumber = 0;
    std::int32_t vectorOption = 0;
    platform::ObjectArray<ScriptVec> vectors;
};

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

// A simulation template of the simulation control: flags and text pieces
// the netlister includes. Loaded by name from the template seam.
class CSpiceTemplate {
public:
    bool tolerance = false; // "#tolerance"
    bool sweep = false;     // "#setsweep"
    bool optimize = false;  // "#optimize"
    bool nosave = false;    // "#nosave"
    std::string sweepLine;
    std::string script;
    std::string GetSweepLine() const { return sweepLine; }
    std::string Build() const { return script; }
};

} // namespace browser
