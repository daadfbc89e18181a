/*
 * Stores and loads the board's packages and the node names of a configuration's parts. In memory
 * the node names lie in one flat array, and a record holds the start and length of its run there.
 * In the archive a record takes the form of a CPartList object, so PartNodeLists writes the fields
 * through StoreFields and loads through short-lived CPartList objects whose contents it copies.
 * The field order on loading must match the one on storing.
 */
#include "browser/parts/part_list.h"

#include "platform/object_containers.h"

#include <algorithm>
#include <memory>

namespace browser {

KORVALEN_IMPLEMENT_SERIAL(CPartList, platform::Object, 0)
KORVALEN_IMPLEMENT_SERIAL(PartArray, platform::Object, 0)

void PartArray::serialize(platform::Archive& ar)
{
    platform::serializeObjectArray(ar, instances);
    if (ar.isStoring())
        ar << partNumber << refNumber << refDes;
    else
        ar >> partNumber >> refNumber >> refDes;
}

void PartArray::TakeReference(const std::string& partRefDes)
{
    const std::size_t last = partRefDes.find_last_of("0123456789");
    if (last == std::string::npos) {
        refNumber = 1;
        refDes = partRefDes;
        return;
    }
    std::size_t first = last;
    while (first > 0 && partRefDes[first - 1] >= '0' && partRefDes[first - 1] <= '9')
        --first;
    // A run too long for a number keeps its last eight digits.
    first = std::max(first, last >= 7 ? last - 7 : 0);
    // In "U12B" the last digit is at 2 and the run starts at 1, which gives 12 and "U12". At most
    // eight digits reach std::stoi, so the number fits an int and the call doesn't throw.
    refNumber = std::stoi(partRefDes.substr(first, last + 1 - first));
    refDes = partRefDes.substr(0, last + 1);
}

void CPartList::serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        StoreFields(ar, partId, nodeNames);
        return;
    }
    platform::readStringArray(ar, nodeNames);
    ar >> partId;
}

void CPartList::StoreFields(platform::Archive& ar, std::int32_t partId, std::span<const std::string> nodeNames)
{
    ar.writeCount(nodeNames.size());
    for (const std::string& name : nodeNames)
        ar.writeString(name);
    ar << partId;
}

std::span<const std::string> PartNodeLists::NodeNames(std::size_t record) const
{
    return NodeNames(records_[record]);
}

// The span points into names_ and is good until that array next grows or is cleared.
std::span<const std::string> PartNodeLists::NodeNames(const Record& record) const
{
    return std::span<const std::string>(names_).subspan(record.firstName, record.nameCount);
}

std::uint32_t PartNodeLists::AppendNames(std::span<const std::string> nodeNames)
{
    const auto first = static_cast<std::uint32_t>(names_.size());
    names_.insert(names_.end(), nodeNames.begin(), nodeNames.end());
    return first;
}

// nodeNames must not point into names_: the insert in AppendNames would read from the array it is
// growing. SetNodeNames copies for this reason.
void PartNodeLists::Add(std::int32_t partId, std::span<const std::string> nodeNames)
{
    const std::uint32_t first = AppendNames(nodeNames);
    records_.push_back({partId, first, static_cast<std::uint32_t>(nodeNames.size()), true});
}

void PartNodeLists::SetNodeNames(std::size_t record, std::span<const std::string> nodeNames)
{
    Record& r = records_[record];
    if (nodeNames.size() <= r.nameCount) {
        std::copy(nodeNames.begin(), nodeNames.end(), names_.begin() + r.firstName);
        r.nameCount = static_cast<std::uint32_t>(nodeNames.size());
        return;
    }
    // The names may be this record's own: appending may move them.
    const std::vector<std::string> copy(nodeNames.begin(), nodeNames.end());
    r.firstName = AppendNames(copy);
    r.nameCount = static_cast<std::uint32_t>(copy.size());
}

// Later records move down by one index. The names stay in names_, so the runs of the other records
// still hold.
void PartNodeLists::Erase(std::size_t record)
{
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(record));
}

void PartNodeLists::Clear()
{
    records_.clear();
    names_.clear();
}

void PartNodeLists::Serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        ar.writeCount(records_.size());
        for (const Record& r : records_) {
            // A null entry is written back as null, so that the entries behind it keep their
            // positions.
            if (!r.stored) {
                ar.writeUniqueObject(nullptr);
                continue;
            }
            ar.writeUniqueObjectStart(CPartList::kClass);
            CPartList::StoreFields(ar, r.partId, NodeNames(r));
        }
        return;
    }
    // As an object array loads: what was read before a failure stays.
    Clear();
    const std::uint32_t count = ar.readCheckedCount(2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::unique_ptr<CPartList> item = ar.readOwnedObject<CPartList>();
        if (item)
            Add(item->partId, item->nodeNames);
        else
            records_.push_back({-1, static_cast<std::uint32_t>(names_.size()), 0, false});
    }
}

} // namespace browser
