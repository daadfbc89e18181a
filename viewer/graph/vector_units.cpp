/*
 * Recognises plain degree and hertz units, compares units, sets them from a kind code and carries
 * them through archives. A null pointer means no units throughout, and it survives writing and
 * reading as a null object. For the archive, units are copied into a temporary wrapper object and
 * moved out of it again on reading.
 */
#include "viewer/graph/vector_units.h"

#include "platform/runtime_class.h"

namespace graph {
namespace {

// The archive form of a record's units: an object of the stored class
// "CUnits" around the units' own serialization.
class StoredUnits : public platform::Object {
    KORVALEN_DECLARE_SERIAL(StoredUnits)
public:
    StoredUnits() = default;
    explicit StoredUnits(const CUnits& kept) : units(kept) {}
    void serialize(platform::Archive& ar) override { units.Serialize(ar); }

    CUnits units;
};

// The quoted name is what archives hold, so the C++ class can be renamed but this string cannot.
KORVALEN_IMPLEMENT_SERIAL_NAMED(StoredUnits, platform::Object, 0, "CUnits")

} // namespace

bool UnitsAreDegrees(const script::ScriptUnits* units)
{
    // Matching text is not enough: a term with an operator is refused.
    return units && units->IsText("degree") && units->term().op.empty();
}

bool UnitsAreHertz(const script::ScriptUnits* units)
{
    return units && units->IsText("hertz") && units->term().op.empty();
}

void WriteUnitsObject(platform::Archive& ar, const script::ScriptUnits* units)
{
    if (!units) {
        ar.writeObject(nullptr);
        return;
    }
    StoredUnits stored(*units);
    // The wrapper is a local, and a later call may reuse its address, so it must not be taken for
    // an object already written.
    ar.writeUniqueObject(&stored);
}

std::unique_ptr<script::ScriptUnits> ReadUnitsObject(platform::Archive& ar)
{
    std::unique_ptr<StoredUnits> stored = ar.readOwnedObject<StoredUnits>();
    if (!stored)
        return nullptr;
    return std::make_unique<script::ScriptUnits>(std::move(stored->units));
}

bool UnitsSame(const script::ScriptUnits* a, const script::ScriptUnits* b)
{
    // With a null on either side, only two nulls are the same.
    if (!a || !b)
        return a == b;
    return a->SameAs(*b);
}

void SetUnitsOfKind(script::ScriptVector& record, int kind)
{
    auto units = std::make_unique<script::ScriptUnits>();
    SetUnitsByCode(*units, kind, script::unit_rules(), FunctionScales{});
    record.units = std::move(units);
}

} // namespace graph
