// Containers in the class library's array and list forms: a count (see
// Archive::writeCount) followed by the elements.
//
// - Object arrays and lists own their objects (unique_ptr); loading adopts
//   every object read, so an object can sit in one owning container only.
//   Null entries are kept as null.
// - Reference arrays and lists hold plain pointers to objects owned elsewhere.
// - Word, double-word, byte and string arrays hold values.
//
// Loading replaces the container's content. When loading fails part way the
// container keeps the elements read before the failure.
#pragma once

#include "platform/archive.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace platform {

template <class T>
using ObjectArray = std::vector<std::unique_ptr<T>>;
template <class T>
using ObjectList = std::list<std::unique_ptr<T>>;

namespace detail {
// Reserving for a count read from data is limited; the rest grows as read.
inline constexpr std::size_t kReserveLimit = 4096;
} // namespace detail

template <class T>
void writeObjectArray(Archive& ar, const ObjectArray<T>& items)
{
    ar.writeCount(items.size());
    for (const auto& p : items)
        ar.writeObject(p.get());
}

template <class T>
void readObjectArray(Archive& ar, ObjectArray<T>& items)
{
    items.clear();
    std::uint32_t n = ar.readCheckedCount(2);
    items.reserve(std::min<std::size_t>(n, detail::kReserveLimit));
    for (std::uint32_t i = 0; i < n; ++i)
        items.push_back(ar.readOwnedObject<T>());
}

template <class T>
void serializeObjectArray(Archive& ar, ObjectArray<T>& items)
{
    if (ar.isStoring())
        writeObjectArray(ar, items);
    else
        readObjectArray(ar, items);
}

template <class T>
void writeObjectList(Archive& ar, const ObjectList<T>& items)
{
    ar.writeCount(items.size());
    for (const auto& p : items)
        ar.writeObject(p.get());
}

template <class T>
void readObjectList(Archive& ar, ObjectList<T>& items)
{
    items.clear();
    std::uint32_t n = ar.readCheckedCount(2);
    for (std::uint32_t i = 0; i < n; ++i)
        items.push_back(ar.readOwnedObject<T>());
}

template <class T>
void serializeObjectList(Archive& ar, ObjectList<T>& items)
{
    if (ar.isStoring())
        writeObjectList(ar, items);
    else
        readObjectList(ar, items);
}

// Arrays and lists of references: the same form, no ownership.
template <class Container>
void writeReferences(Archive& ar, const Container& items)
{
    ar.writeCount(items.size());
    for (const auto* p : items)
        ar.writeObject(p);
}

template <class T>
void serializeReferenceArray(Archive& ar, std::vector<T*>& items)
{
    if (ar.isStoring()) {
        writeReferences(ar, items);
        return;
    }
    items.clear();
    std::uint32_t n = ar.readCheckedCount(2);
    items.reserve(std::min<std::size_t>(n, detail::kReserveLimit));
    for (std::uint32_t i = 0; i < n; ++i)
        items.push_back(ar.readObjectAs<T>());
}

template <class T>
void serializeReferenceList(Archive& ar, std::list<T*>& items)
{
    if (ar.isStoring()) {
        writeReferences(ar, items);
        return;
    }
    items.clear();
    std::uint32_t n = ar.readCheckedCount(2);
    for (std::uint32_t i = 0; i < n; ++i)
        items.push_back(ar.readObjectAs<T>());
}

// Value arrays.
void writeDWordArray(Archive& ar, const std::vector<std::uint32_t>& values);
void readDWordArray(Archive& ar, std::vector<std::uint32_t>& values);
void serializeDWordArray(Archive& ar, std::vector<std::uint32_t>& values);
// The same form for signed integer lists.
void writeDWordArray(Archive& ar, const std::vector<std::int32_t>& values);
void readDWordArray(Archive& ar, std::vector<std::int32_t>& values);
void serializeDWordArray(Archive& ar, std::vector<std::int32_t>& values);

void writeWordArray(Archive& ar, const std::vector<std::uint16_t>& values);
void readWordArray(Archive& ar, std::vector<std::uint16_t>& values);
void serializeWordArray(Archive& ar, std::vector<std::uint16_t>& values);

void writeByteArray(Archive& ar, const std::vector<std::uint8_t>& values);
void readByteArray(Archive& ar, std::vector<std::uint8_t>& values);
void serializeByteArray(Archive& ar, std::vector<std::uint8_t>& values);

void writeStringArray(Archive& ar, const std::vector<std::string>& values);
void readStringArray(Archive& ar, std::vector<std::string>& values);
void serializeStringArray(Archive& ar, std::vector<std::string>& values);

} // namespace platform
