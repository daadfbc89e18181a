/*
 * Collects parts, pins and nets in memory and then writes them out as database elements. Each
 * store call first passes its names through the name rule, then uses a binary search that yields
 * either the existing entry or the place to insert a new one, which keeps the arrays sorted. A
 * part has to be stored before its pins, while a net comes into being when a pin first names it.
 * Pins refer to nets by id, so inserting a net in the middle of its array disturbs no pin.
 */
#include "pcbbridge/part_net_store.h"

#include <algorithm>
#include <climits>

namespace ddb {

namespace {

bool isControlCharacter(unsigned char c)
{
    return c <= 31 || c == 127;
}

bool breaksNameRule(unsigned char c)
{
    return isControlCharacter(c) || c == ' ' || c == '~';
}

// The position of `name` among items sorted by name, and whether it is there.
template <class Items>
std::pair<std::size_t, bool> findByName(const Items& items, const std::string& name)
{
    // When the name is missing, the position is where it has to be inserted to keep the order.
    // With r1 and u2 stored, looking for r3 gives position 1 and false.
    auto at = std::lower_bound(items.begin(), items.end(), name,
                               [](const auto& item, const std::string& key) { return item.name < key; });
    auto position = static_cast<std::size_t>(at - items.begin());
    return {position, at != items.end() && at->name == name};
}

} // namespace

std::optional<std::string> CheckDdbName(const char* text)
{
    std::string copy;
    if (!text)
        return copy;
    // The limit is tested before the character is read, so whatever stands behind the 40th
    // character is neither checked nor copied.
    for (std::size_t i = 0; i < kMaxDdbName && text[i]; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters without this cast.
        auto c = static_cast<unsigned char>(text[i]);
        if (breaksNameRule(c))
            return std::nullopt;
        // Only ASCII letters are folded, whatever the locale; bytes above 127 are copied as they
        // are.
        copy += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return copy;
}

bool HoldsControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return isControlCharacter(static_cast<unsigned char>(c)); });
}

void PartNetStore::Clear()
{
    parts_.Clear();
    nets_.Clear();
    next_net_id_ = 0;
}

StorePartResult PartNetStore::StorePart(const char* name, const char* type)
{
    if (!IsPresentText(name) || !IsPresentText(type))
        return StorePartResult::BadArgument;
    std::optional<std::string> partName = CheckDdbName(name);
    std::optional<std::string> partType = CheckDdbName(type);
    if (!partName || !partType)
        return StorePartResult::BadArgument;
    // The type plays no part in the search, so a second type for a stored name also yields Exists.
    auto [position, found] = findByName(parts_, *partName);
    if (found)
        return StorePartResult::Exists;
    try {
        StoredPart part;
        part.name = *partName;
        part.type = *partType;
        if (parts_.Insert(position, std::move(part)) < 0)
            return StorePartResult::OutOfMemory;
    } catch (const std::bad_alloc&) {
        return StorePartResult::OutOfMemory;
    }
    return StorePartResult::Stored;
}

StorePinResult PartNetStore::StorePin(const char* part, const char* pin, const char* net)
{
    if (!IsPresentText(part) || !IsPresentText(pin))
        return StorePinResult::BadArgument;
    std::optional<std::string> partName = CheckDdbName(part);
    std::optional<std::string> pinName = CheckDdbName(pin);
    if (!partName || !pinName)
        return StorePinResult::BadArgument;
    auto [partAt, partFound] = findByName(parts_, *partName);
    if (!partFound)
        return StorePinResult::NoSuchPart;
    DdbArray<StoredPin>& pins = parts_[partAt].pins;
    auto [pinAt, pinFound] = findByName(pins, *pinName);
    if (!pinFound) {
        try {
            if (pins.Insert(pinAt, StoredPin{*pinName, -1}) < 0)
                return StorePinResult::OutOfMemory;
        } catch (const std::bad_alloc&) {
            return StorePinResult::OutOfMemory;
        }
    }
    // The pin stays stored whatever happens from here on.
    StoredPin& stored = pins[pinAt];
    // A pin stored without a net can get one through a later call for the same pin.
    if (!IsPresentText(net))
        return StorePinResult::Stored;
    // A second net is refused even when it is the same one, and before its name is checked.
    if (stored.net_id != -1)
        return StorePinResult::HasNet;
    std::optional<std::string> netName = CheckDdbName(net);
    if (!netName)
        return StorePinResult::BadArgument;
    auto [netAt, netFound] = findByName(nets_, *netName);
    if (!netFound) {
        // INT_MAX itself is never handed out, so the increment below cannot overflow.
        if (next_net_id_ == INT_MAX)
            return StorePinResult::NoMoreNetIds;
        try {
            if (nets_.Insert(netAt, StoredNet{*netName, next_net_id_}) < 0)
                return StorePinResult::OutOfMemory;
        } catch (const std::bad_alloc&) {
            return StorePinResult::OutOfMemory;
        }
        // Counted up only after the insert, so a failed insert uses up no id.
        ++next_net_id_;
    }
    stored.net_id = nets_[netAt].id;
    return StorePinResult::Stored;
}

int PartNetStore::WriteNetlist(DdbAccess& access, int handle, const std::string& element) const
{
    auto putInts = [&access, handle](std::initializer_list<std::int32_t> values) {
        for (std::int32_t v : values)
            if (access.PutInt(handle, v) < 0)
                return false;
        return true;
    };
    auto put = [&access, handle](const std::string& text) { return access.PutString(handle, text) == 0; };
    if (access.ElementCreate(handle, kNetlistClass, element, true) < 0 || !putInts({3}))
        return -1;
    // Nets go out in name order, so their ids need not ascend; the pin records below find their
    // net by this id.
    for (const StoredNet& net : nets_)
        if (!putInts({1}) || !put(net.name) || !putInts({net.id, 0}))
            return -1;
    for (const StoredPart& part : parts_) {
        if (!putInts({2}) || !put(part.name) || !put(part.type) ||
            !putInts({static_cast<std::int32_t>(part.pins.Count()), 0}))
            return -1;
        for (const StoredPin& pin : part.pins)
            if (!put(pin.name) || !putInts({pin.net_id, 0}))
                return -1;
    }
    if (!putInts({0}) || access.ElementFinish(handle) < 0)
        return -1;
    // Each part element gets just the code-1 record naming the netlist, then the closing 0.
    for (const StoredPart& part : parts_) {
        if (access.ElementCreate(handle, kPartClass, part.name, true) < 0 || !putInts({1}) || !put(element) ||
            !putInts({0}) || access.ElementFinish(handle) < 0)
            return -1;
    }
    return 0;
}

} // namespace ddb
