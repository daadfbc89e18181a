// Vector references and the scripts that use them. Each drawing
// configuration keeps a vector list (`VectorList`): references
// (`ScriptVec`) to one row of one part, each of which makes the vector's
// current name from the part on demand, so that a renamed node or part
// follows into every measurement and script. Measurements name a vector by
// its position in the list; a test's scripts (`Script`) keep their text with
// every vector name replaced by the marker "__#<position>//". Positions stay
// stable: references are detached (part index -1, last name kept), not
// removed.
#pragma once

#include "platform/archive.h"
#include "platform/object_containers.h"
#include "platform/runtime_class.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace browser {

class SpiceDoc;

// Replaces every occurrence of word in text, left to right; the text put in
// is not searched again. Answers how many were replaced.
std::size_t ReplaceEveryOccurrence(std::string& text, const std::string& word, const std::string& replacement);

// A reference to one row of one part: a node row gives the node's voltage
// "V(node)", an output row the device quantity "@<spice name>[keyword]", a
// test point's row its text.
class ScriptVec : public platform::Object {
    KORVALEN_DECLARE_SERIAL(ScriptVec)
public:
    void serialize(platform::Archive& ar) override;

    // The vector's current name. Without a document, or detached: the stored
    // name. With a sub-assembly suffix (":X1") a node name takes the suffix
    // inside the parentheses and a device name after the spice name; a port
    // node of the document's current configuration then has no name of its
    // own (empty). Ground and unconnected optional nodes give the empty name.
    std::string GetVectorName(SpiceDoc* doc, const std::string& suffix = {});
    // The part index names a part of the document that is not deleted.
    bool HasLivePart(const SpiceDoc& doc) const;
    void Detach()
    {
        partIndex = -1;
        useCount = 0;
    }

    std::int32_t partIndex = -1; // -1: detached, only the name remains
    std::int32_t row = 0;        // the row of the part's instance table
    std::string name;            // the name as last produced
    std::string suffixedName;    // the node name with the suffix, as last asked; not stored
    std::int32_t useCount = 0;   // rows that led here at the last fill; not stored
};

// Which references the search for the next one accepts (the document's
// save-data choice).
enum class VectorFilter : std::int32_t {
    AllNamed = 0,          // every named reference
    Saved = 1,             // names the document's save text lists
    SavedAndNonDevice = 2, // those, and every name not beginning with "@"
};

// The vector references of one drawing configuration.
class VectorList : public platform::Object {
    KORVALEN_DECLARE_SERIAL(VectorList)
public:
    void serialize(platform::Archive& ar) override;

    void ClearUseCounts();
    // Adds or counts the references of one part of the document: its node
    // rows (one reference for all parts on the same node), its output rows
    // that are not "no", and a voltage test point's two node rows. A deleted
    // part adds nothing.
    void AddPartVectors(int partIndex, SpiceDoc& doc);
    // Counts the references of the given parts afresh: ClearUseCounts, then
    // AddPartVectors of each part in turn, with the references looked up
    // through one index made for the whole pass, so that a drawing's refresh
    // grows with its rows rather than with their square.
    void RecountReferences(const std::vector<int>& partIds, SpiceDoc& doc);
    // Detaches references whose part is deleted or that no row uses (a test
    // point's rows 0 to 2 stay).
    void Prune(const SpiceDoc& doc);
    // The reference at a position, bound again by its node name to a part of
    // the current configuration when its own part is gone (or, with mode -1,
    // is outside the current configuration); null when it cannot be.
    ScriptVec* GetVector(int index, SpiceDoc& doc, int mode);
    // The first position after start that the filter accepts; -1 when none.
    int FindNextVector(int start, SpiceDoc& doc, const std::string& suffix);
    // Removes the reference from the list and deletes it.
    void RemoveVector(const ScriptVec* reference);

    std::int32_t configNumber = 0;
    platform::ObjectArray<ScriptVec> references;
    VectorFilter filterMode = VectorFilter::AllNamed; // not stored

private:
    class ReferenceIndex;
    void AddPartVectors(int partIndex, SpiceDoc& doc, ReferenceIndex& index);
    bool AcceptedName(const std::string& name, const SpiceDoc& doc) const;
};

// The text of a test's script, in encoded form: every vector name it held
// when it was set is replaced by "__#" + the vector's position + "//".
// Stored in place inside its test as one string.
class Script {
public:
    // Stores text encoded against the references that some row uses;
    // trailing blanks and line ends go, one "\r\n" ends the text.
    void SetText(const std::string& plain, platform::ObjectArray<ScriptVec>& references, SpiceDoc* doc);
    // The text with every marker replaced by its reference's current name.
    // With no references the stored text comes back unchanged; a marker
    // whose position lies outside the references, or that has no closing
    // "//", stays as it is.
    std::string GetText(platform::ObjectArray<ScriptVec>& references, SpiceDoc* doc) const;
    void Serialize(platform::Archive& ar);

    std::string text;
};

// An automation object with one operation of its own, which answers its
// second argument; created only by class name.
class Functions : public platform::Object {
    KORVALEN_DECLARE_SERIAL(Functions)
public:
    virtual std::int32_t Pass(std::int32_t first, std::int32_t second);
    void serialize(platform::Archive&) override {}
};

} // namespace browser
