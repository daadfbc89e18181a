// PartArray: one physical package on the board (the component instances
// whose gates hold the parts placed in it, its part number and reference
// designator); CPartList: the stored form of one part's node names inside
// one configuration; PartNodeLists: a configuration's parts with their node
// names, as the configuration holds them.
#pragma once

#include "browser/parts/component.h"
#include "platform/archive.h"
#include "platform/runtime_class.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace browser {

class PartArray : public platform::Object {
    KORVALEN_DECLARE_SERIAL(PartArray)
public:
    PartArray() = default;
    void serialize(platform::Archive& ar) override;
    // Follows a part's reference designator (U12B): the number of the run
    // of digits that ends at its last digit (1 when it has none), and the
    // text up to and including that digit.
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
    // The fields of one record, as serialize stores them, from data held
    // elsewhere.
    static void StoreFields(platform::Archive& ar, std::int32_t partId, std::span<const std::string> nodeNames);

    std::int32_t partId = 0;
    std::vector<std::string> nodeNames;
};

// The parts of one configuration, in the order they were added, each with
// its node names. The records sit in one array and the names of all parts
// in another, so that a walk over a configuration's parts is a walk over
// arrays and the feed of a drawing's node names allocates nothing once the
// arrays have grown to the drawing's size. Stored as an array of CPartList
// objects, null entries included.
class PartNodeLists {
public:
    struct Record {
        std::int32_t partId = 0;
        std::uint32_t firstName = 0;
        std::uint32_t nameCount = 0;
        bool stored = true; // false: a null entry of a loaded array
    };

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const std::vector<Record>& records() const { return records_; }
    std::span<const std::string> NodeNames(std::size_t record) const;
    std::span<const std::string> NodeNames(const Record& record) const;

    void Add(std::int32_t partId, std::span<const std::string> nodeNames = {});
    void SetNodeNames(std::size_t record, std::span<const std::string> nodeNames);
    void Erase(std::size_t record);
    // Forgets every record; the arrays keep their room for the next feed.
    void Clear();

    // The same bytes as an ObjectArray<CPartList> of owned objects.
    void Serialize(platform::Archive& ar);

private:
    std::uint32_t AppendNames(std::span<const std::string> nodeNames);

    std::vector<Record> records_;
    // The names of the records, each record's a run; a record whose names
    // were replaced by a longer list leaves its old run unused until Clear.
    std::vector<std::string> names_;
};

} // namespace browser
