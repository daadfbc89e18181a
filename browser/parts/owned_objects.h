// Arrays of objects that only their owner refers to (held by unique_ptr and
// written by nothing else) store the bytes of platform::serializeObjectArray
// without entering the archive's object map: a large drawing's store saves a
// map entry and a lookup per part, failure mode and part record.
#pragma once

#include "platform/archive.h"
#include "platform/object_containers.h"

namespace browser {

template <class T>
void SerializeOwnedArray(platform::Archive& ar, platform::ObjectArray<T>& items)
{
    if (!ar.isStoring()) {
        platform::readObjectArray(ar, items);
        return;
    }
    ar.writeCount(items.size());
    for (const auto& item : items)
        ar.writeUniqueObject(item.get());
}

} // namespace browser
