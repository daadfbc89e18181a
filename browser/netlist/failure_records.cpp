/*
 * Keeps sets of failure identities together with the measurement and state that produced them, and
 * turns them into text, drawing selections and stream data. An identity packs a part index and a
 * mode index; the helpers decode it and check it against the document, so stale identities are
 * skipped or given a default weight. A group reaches its measurement through Measurement(), which
 * consults the life watch before handing out the pointer. Reference counting is a separate step:
 * naming a measurement, copying a group or loading one does not count it until TakeReference() is
 * called. The last functions write objects under a chosen class and query the archive's map.
 */
#include "browser/netlist/failure_records.h"

#include "browser/netlist/drawing_driver.h"
#include "browser/netlist/sim_scripts.h"
#include "browser/parts/part.h"
#include "browser/parts/part_document.h"
#include "browser/parts/stream_pass.h"
#include "common/spice_number.h"

#include <algorithm>

namespace browser {

KORVALEN_IMPLEMENT_SERIAL(AmbiguityGroup, platform::Object, platform::kVersionableSchema | 4)
KORVALEN_IMPLEMENT_SERIAL(CFailure, platform::Object, 0)

namespace {

// The part a failure identity names, or null when the document has none.
const Part* PartOfFailure(std::int32_t failure, const PartDocument& document)
{
    const std::uint32_t index = FailurePartIndex(failure);
    // Clamping the count at 0 keeps a negative one from becoming a huge unsigned limit that would
    // let bad indexes through.
    if (index >= static_cast<std::uint32_t>(std::max(document.partCount(), 0)))
        return nullptr;
    return document.partAt(static_cast<int>(index));
}

// A slot that holds a null record still counts as an existing mode; ModeName and FailureWeight
// handle the null themselves.
bool ModeExists(const Part& part, std::int32_t failure)
{
    return static_cast<std::size_t>(FailureModeIndex(failure)) < part.failures.size();
}

// Call only after ModeExists() has returned true, since the slot is indexed here without a range
// check.
std::string ModeName(const Part& part, std::int32_t failure)
{
    const int mode = FailureModeIndex(failure);
    const Failure* record = part.failures[static_cast<std::size_t>(mode)].get();
    // A slot not yet used is named as the part names a new mode.
    return record ? record->name : "failure " + std::to_string(mode + 1);
}

// The name of the measured vector: the name its reference last produced
// (the document renews the names whenever a configuration becomes current);
// texts only read the list, they never bind a reference again. Empty when
// the list has no reference at the index.
std::string VectorNameAt(const VectorList& list, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= list.references.size())
        return {};
    const ScriptVec* reference = list.references[static_cast<std::size_t>(index)].get();
    return reference ? reference->name : std::string();
}

} // namespace

double FailureWeight(std::int32_t failure, const PartDocument& document, double noFaultWeight)
{
    // NoFault is tested before decoding because it stands for no part, so its part and mode
    // indexes must not be looked up.
    if (failure == kNoFault)
        return noFaultWeight;
    const Part* part = PartOfFailure(failure, document);
    if (!part || !ModeExists(*part, failure))
        return noFaultWeight;
    const Failure* record = part->failures[static_cast<std::size_t>(FailureModeIndex(failure))].get();
    double weight = 1.0;
    if (record && record->weight.find_first_not_of(" \t") != std::string::npos) {
        // Parsing goes into a separate variable so that a failed parse leaves the weight at 1,
        // whatever it wrote there. A text of "0.5" gives 0.5; an unused slot or a text of only
        // spaces and tabs gives 1.
        double parsed = 0.0;
        if (ParseSpiceValue(record->weight, parsed))
            weight = parsed;
    }
    return weight;
}

// ---- ambiguity groups ----------------------------------------------------------

AmbiguityGroup::AmbiguityGroup(const AmbiguityGroup& other) : platform::Object()
{
    CopyFrom(other);
}

// Assignment leaves this group's entropy as it was, because CopyFrom does not touch it.
AmbiguityGroup& AmbiguityGroup::operator=(const AmbiguityGroup& other)
{
    CopyFrom(other);
    return *this;
}

AmbiguityGroup::~AmbiguityGroup()
{
    ReleaseReference();
}

CMeasure* AmbiguityGroup::Measurement() const
{
    return measurement_ && !measurementWatch_.expired() ? measurement_ : nullptr;
}

void AmbiguityGroup::SetMeasurement(CMeasure* measure)
{
    // Release must come before the pointer changes, because ReleaseReference() finds the
    // measurement to count down through that pointer. The new measurement is not counted until
    // TakeReference() is called.
    ReleaseReference();
    measurement_ = measure;
    measurementWatch_ = measure ? measure->Watch() : platform::LifeToken::Watch();
}

// The flag makes repeated calls harmless: one group adds at most 1 to the count. Without a live
// measurement nothing is counted and the flag stays false.
void AmbiguityGroup::TakeReference()
{
    CMeasure* measure = Measurement();
    if (holdsReference_ || !measure)
        return;
    ++measure->referenceCount;
    holdsReference_ = true;
}

void AmbiguityGroup::ReleaseReference()
{
    if (!holdsReference_)
        return;
    // The flag is cleared even when the measurement is gone, since there is then no count left to
    // give back. The test for a positive count keeps it from going below zero.
    holdsReference_ = false;
    if (CMeasure* measure = Measurement(); measure && measure->referenceCount > 0)
        --measure->referenceCount;
}

void AmbiguityGroup::CopyFrom(const AmbiguityGroup& other)
{
    if (&other == this)
        return;
    // The other's pointer is only copied with its watch, never followed: its
    // measurement may be gone.
    ReleaseReference();
    measurement_ = other.measurement_;
    measurementWatch_ = other.measurementWatch_;
    members = other.members;
    state = other.state;
    kind = other.kind;
    vectorList = other.vectorList;
    secondaryScore = other.secondaryScore;
}

bool AmbiguityGroup::Contains(std::int32_t failure) const
{
    return std::any_of(members.begin(), members.end(), [failure](std::int32_t m) { return SameFailure(m, failure); });
}

void AmbiguityGroup::Intersect(const AmbiguityGroup& other)
{
    // Results are collected apart so the group can still be left alone. With members {A, A} and
    // other {A}, kept has 2 entries against 1, so nothing changes; {A, B} with {B, C} becomes {B}.
    std::vector<std::int32_t> kept;
    for (std::int32_t m : members)
        if (other.Contains(m))
            kept.push_back(m);
    if (kept.size() > other.members.size())
        return;
    members = std::move(kept);
}

void AmbiguityGroup::Unite(const AmbiguityGroup& other)
{
    if (&other == this)
        return;
    // Contains() looks at the list as it grows, so a failure the other group holds twice is added
    // once: {A, B} united with {B, C, C} gives {A, B, C}.
    for (std::int32_t m : other.members)
        if (!Contains(m))
            members.push_back(m);
}

void AmbiguityGroup::Subtract(const AmbiguityGroup& other)
{
    // Without this return each member would be found in the same list and the group would end up
    // empty.
    if (&other == this)
        return;
    members.erase(
        std::remove_if(members.begin(), members.end(), [&other](std::int32_t m) { return other.Contains(m); }),
        members.end());
}

int AmbiguityGroup::HasSameMembers(const AmbiguityGroup& other) const
{
    if (members.size() != other.members.size())
        return 0;
    // The scratch group carries only members and no measurement, so destroying it leaves reference
    // counts alone.
    AmbiguityGroup rest;
    rest.members = members;
    rest.Subtract(other);
    return rest.members.empty() ? 1 : 0;
}

std::string AmbiguityGroup::GetMemberText(const PartDocument& document, const std::string& prefix) const
{
    std::string text;
    for (std::int32_t m : members) {
        if (m == kNoFault) {
            text += prefix + "NoFault\r\n";
            continue;
        }
        // Failures whose part or mode no longer exists are left out silently, so there can be
        // fewer lines than members.
        const Part* part = PartOfFailure(m, document);
        if (part && ModeExists(*part, m))
            text += prefix + part->refDes + "::" + ModeName(*part, m) + "\r\n";
    }
    return text;
}

std::string AmbiguityGroup::StateSuffix() const
{
    // The relative state skips 0: state 2 gives -1 and " lo", state 3 gives 1 and " hi", and state
    // 5 of a histogram gives "::3". Binary groups get no suffix.
    const int relative = RelativeState();
    switch (kind) {
    case FailureStateKind::Tertiary: return relative < 0 ? " lo" : " hi";
    case FailureStateKind::Histogram:
    case FailureStateKind::Vector: return "::" + std::to_string(relative);
    case FailureStateKind::Binary: break;
    }
    return {};
}

std::string AmbiguityGroup::GetText(const PartDocument& document, const VectorList* fallbackList,
                                    const std::string& prefix, int mode, int indent) const
{
    const CMeasure* measure = Measurement();
    if (!measure || !measure->test)
        return "unknown";
    // A negative indent counts as 0; cast directly to size_t it would ask for an enormous string.
    const std::string tabs(static_cast<std::size_t>(std::max(indent, 0)), '\t');
    std::string memberText;
    // Member lines receive the tabs as their prefix; the caller's prefix goes only before the test
    // name.
    if (mode & kGroupMembers)
        memberText = GetMemberText(document, tabs);
    std::string line;
    std::string suffix;
    if (mode & (kGroupTestLine | kGroupLabel | kGroupCandidate)) {
        if (mode & (kGroupTestLine | kGroupCandidate))
            line = prefix + measure->test->userName + " ";
        if (const VectorList* list = vectorList ? vectorList : fallbackList)
            line += VectorNameAt(*list, measure->vectorIndex);
        suffix = StateSuffix();
    }
    line = tabs + line;
    // The switch compares the whole value, not single flags, so other combinations fall to the
    // default and return just the name line, as kGroupCandidate does. With kGroupAll, indent 1, an
    // empty prefix, test "Gain", vector "vout" and a tertiary state of 4, the first line is a tab
    // followed by "Gain vout hi".
    switch (mode) {
    case kGroupTestLine:
    case kGroupLabel: return line + suffix;
    case kGroupMembers: return memberText;
    case kGroupAll: return line + suffix + "\r\n" + memberText;
    default: return line;
    }
}

void AmbiguityGroup::AddMemberTextToRow(std::vector<std::string>& rows, const PartDocument& document) const
{
    // A group of 2 members writes to rows[3], so rows must hold at least 4 entries. Groups of
    // equal size share a row and their texts are appended one after another.
    const std::size_t row = members.size() + 1;
    if (rows.size() < row + 1)
        rows.resize(row + 1);
    rows[row] += GetMemberText(document, "");
}

// The driver throws DispatchError when no drawing is attached, so callers need WithDrawing or a
// handler of their own. An empty group sends nothing.
void AmbiguityGroup::HighlightMembers(CDravDrawingDriver& drawing) const
{
    if (members.size() == 1 && members[0] == kNoFault) {
        drawing.SelectPart(-1, false);
        return;
    }
    // The first real part is sent with false and the rest with true. NoFault among other members
    // is skipped and does not use up that first call.
    bool add = false;
    for (std::int32_t m : members) {
        if (m == kNoFault)
            continue;
        drawing.SelectPart(static_cast<std::int32_t>(FailurePartIndex(m)), add);
        add = true;
    }
}

void AmbiguityGroup::Serialize(platform::Archive& ar)
{
    // The layout follows the data version of the stream pass; the object schema is read and
    // dropped.
    const std::int32_t version = BrowserStreamPassOf(ar).dataVersion;
    (void)ar.objectSchema();
    // Streams of data version 14 and later are written; the conditions
    // mirror loading so that a pass of any version reads what it wrote.
    if (ar.isStoring()) {
        if (version >= 9) {
            // Going through Measurement() stores null for a deleted measurement instead of
            // following a dangling pointer.
            ar.writeObject(Measurement());
            ar << state;
            platform::writeDWordArray(ar, members);
        }
        if (version >= 11)
            ar << static_cast<std::int32_t>(kind);
        if (version >= 15)
            ar.writeObject(vectorList);
        return;
    }
    // Needed for versions below 9 as well, where no measurement is read and SetMeasurement() would
    // not run to release the old one.
    ReleaseReference();
    if (version >= 9) {
        SetMeasurement(ar.readObjectAs<CMeasure>());
        ar >> state;
        // This range keeps the relative state within -3 to 3, which StateSuffix() turns into text.
        if (state < 0 || state > 5)
            throw platform::ArchiveError(platform::ArchiveCause::Generic,
                                         "ambiguity group with a failure state outside 0 to 5");
        platform::readDWordArray(ar, members);
    }
    if (version >= 11) {
        std::int32_t storedKind = 0;
        ar >> storedKind;
        // Checked before the cast so that kind holds only declared values. Streams older than
        // version 11 store no kind and leave the field as it was.
        if (storedKind < 0 || storedKind > static_cast<std::int32_t>(FailureStateKind::Vector))
            throw platform::ArchiveError(platform::ArchiveCause::Generic,
                                         "ambiguity group with an unknown failure-state kind");
        kind = static_cast<FailureStateKind>(storedKind);
    }
    if (version >= 15)
        vectorList = ar.readObjectAs<VectorList>();
}

// ---- the older failure record ----------------------------------------------------

void CFailure::serialize(platform::Archive& ar)
{
    // The stored order differs from the order in which the fields are declared: firstCount comes
    // before the two values. Changing it would break reading of existing streams.
    platform::serializeObjectArray(ar, objects);
    platform::serializeValue(ar, firstCount);
    platform::serializeValue(ar, firstValue);
    platform::serializeValue(ar, secondValue);
    platform::serializeValue(ar, secondCount);
    platform::serializeValue(ar, thirdCount);
}

// ---- archive operations ------------------------------------------------------------

void WriteObjectAs(platform::Archive& ar, const platform::Object* obj, const platform::RuntimeClass* storedAs)
{
    // Null, no class given, or an object already stored all take the archive's normal path, so a
    // repeated object is not written out a second time under storedAs.
    if (!obj || !storedAs || ar.isObjectStored(obj)) {
        ar.writeObject(obj);
        return;
    }
    auto* object = const_cast<platform::Object*>(obj);
    ar.writeClass(*storedAs);
    // The object is mapped before its contents are written, so a reference back to it from inside
    // its own serialize finds it already stored instead of starting over. The const_cast is needed
    // because serialize also loads and is therefore not const.
    ar.mapObject(object);
    // Storing hands the object to its own serialize, as writing it does.
    object->serialize(ar);
}

int ObjectAlreadyStored(const platform::Archive& ar, const platform::Object* obj)
{
    return ar.isObjectStored(obj) ? 1 : 0;
}

} // namespace browser
