#include "browser/parts/part_list.h"

#include "platform/object_containers.h"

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
    const std::size_t digits = partRefDes.find_first_of("0123456789");
    refNumber = 0;
    if (digits != std::string::npos)
        for (std::size_t i = digits; i < partRefDes.size() && partRefDes[i] >= '0' && partRefDes[i] <= '9' && refNumber < 100000000; ++i)
            refNumber = refNumber * 10 + (partRefDes[i] - '0');
    const std::size_t last = partRefDes.find_last_of("0123456789");
    refDes = last == std::string::npos || last == 0 ? partRefDes : partRefDes.substr(0, last + 1);
}

void CPartList::serialize(platform::Archive& ar)
{
    platform::serializeStringArray(ar, nodeNames);
    platform::serializeValue(ar, partId);
}

} // namespace browser
