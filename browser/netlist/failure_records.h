// Failure records of test design: the ambiguity group (the failures one test
// cannot tell apart, with the measurement and failure state that put them
// there), its set operations, texts and stored form; the older failure
// record `CFailure`, carried through the stream unchanged; the failure weight
// the fault-tree entropy uses; and two archive operations of the stream
// (writing an object under a given class, asking whether it was written).
//
// Ownership: a group never owns its measurement. It keeps a plain pointer
// together with a watch on the measurement's life token, so a group whose
// measurement was deleted (its test removed it, or its owner went) reads it
// as absent, never as freed memory. A group that holds a reference only
// counts itself in the measurement's reference count; releasing the last
// reference never deletes anything.
#pragma once

#include "browser/netlist/test_records.h"
#include "platform/archive.h"
#include "platform/life_token.h"
#include "platform/object_containers.h"
#include "platform/runtime_class.h"

#include <cstdint>
#include <string>
#include <vector>

namespace browser {

class CDravDrawingDriver;
class PartDocument;
class VectorList;

// The modes of AmbiguityGroup::GetText, combined as flags.
enum GroupTextMode : int {
    kGroupTestLine = 1,  // test name, vector name and state
    kGroupMembers = 2,   // one line per member
    kGroupLabel = 4,     // vector name and state, no test name
    kGroupCandidate = 8, // test name and vector name, no state
    kGroupAll = 15,      // test line, then the members
};

// The weight of a failure for the fault-tree entropy: NoFault and failures
// whose part or mode does not exist weigh noFaultWeight; a mode weighs its
// weight text read as a SPICE value, and an empty, blank or unreadable
// weight weighs 1, as an unweighted failure.
double FailureWeight(std::int32_t failure, const PartDocument& document, double noFaultWeight);

class AmbiguityGroup : public platform::Object {
    KORVALEN_DECLARE_SERIAL(AmbiguityGroup)
public:
    AmbiguityGroup() = default;
    // A copy names the same measurement but holds no reference of its own.
    AmbiguityGroup(const AmbiguityGroup& other);
    AmbiguityGroup& operator=(const AmbiguityGroup& other);
    ~AmbiguityGroup() override;

    void serialize(platform::Archive& ar) override { Serialize(ar); }
    // Also the in-place form inside a fault-tree node.
    void Serialize(platform::Archive& ar);

    // The measurement; null when there is none or it has been deleted.
    CMeasure* Measurement() const;
    // Names another measurement (or none); a reference held on the old one
    // is released first.
    void SetMeasurement(CMeasure* measure);
    bool HoldsReference() const noexcept { return holdsReference_; }
    // Counts this group in its measurement's reference count (once).
    void TakeReference();
    // Gives the count back; the measurement is never deleted here.
    void ReleaseReference();

    // Members, measurement, state, kind, vector list and secondary score
    // from the other group; no reference is taken and none is copied.
    void CopyFrom(const AmbiguityGroup& other);
    // Set operations by failure identity (the selected bit ignored), in this
    // group's order and with this group's values. An intersection whose
    // result would outnumber the other group (a failure held twice) leaves
    // the group as it was; uniting or subtracting a group with itself
    // changes nothing.
    void Intersect(const AmbiguityGroup& other);
    void Unite(const AmbiguityGroup& other);
    void Subtract(const AmbiguityGroup& other);
    // 1 when both have as many members and every member of this group is
    // in the other, else 0.
    int HasSameMembers(const AmbiguityGroup& other) const;

    // One line per member: "NoFault", or the part's reference designator,
    // "::" and the mode's name; failures of no mode give nothing.
    std::string GetMemberText(const PartDocument& document, const std::string& prefix) const;
    // The group's text in a GroupTextMode, indented by indent tabs; the
    // vector name comes from the group's list, else from fallbackList.
    // "unknown" for a group without a (live) measurement or test.
    std::string GetText(const PartDocument& document, const VectorList* fallbackList, const std::string& prefix,
                        int mode, int indent) const;
    // Appends the member text to row (member count + 1), growing rows.
    void AddMemberTextToRow(std::vector<std::string>& rows, const PartDocument& document) const;
    // Selects the members' parts in the drawing; a group of NoFault alone
    // clears the selection.
    void HighlightMembers(CDravDrawingDriver& drawing) const;

    std::int32_t state = 0; // 0 .. 5
    FailureStateKind kind = FailureStateKind::Binary;
    std::vector<std::int32_t> members; // failure identities, insertion order
    double secondaryScore = 0.0;       // copied; not stored
    double entropy = 0.0;              // neither copied nor stored
    VectorList* vectorList = nullptr;  // not owned

private:
    bool Contains(std::int32_t failure) const;
    // The state relative to 3: -3 .. -1 and 1 .. 3.
    int RelativeState() const noexcept { return state - 3 + (state - 3 >= 0 ? 1 : 0); }
    std::string StateSuffix() const;

    CMeasure* measurement_ = nullptr;
    platform::LifeToken::Watch measurementWatch_;
    bool holdsReference_ = false;
};

// An older failure record: read and written again unchanged, never used.
class CFailure : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CFailure)
public:
    void serialize(platform::Archive& ar) override;

    double firstValue = 0.0;
    double secondValue = 0.0;
    std::int32_t firstCount = 0;
    std::int32_t secondCount = 0;
    std::int32_t thirdCount = 0;
    platform::ObjectArray<platform::Object> objects;
};

// Writes a reference to obj in the archive's object encoding; a new object
// is written under storedAs instead of its own class when one is given.
void WriteObjectAs(platform::Archive& ar, const platform::Object* obj, const platform::RuntimeClass* storedAs);
// Storing: whether obj is in the archive's map of written objects; loading: 0.
int ObjectAlreadyStored(const platform::Archive& ar, const platform::Object* obj);

} // namespace browser
