#include "schematic/model/deferred_adoption.h"

#include <map>
#include <utility>
#include <vector>

namespace schematic {

namespace {
std::map<const platform::Archive*, std::vector<std::pair<platform::Object*, DeferredAdoption::Take>>>& Deferred()
{
    static std::map<const platform::Archive*, std::vector<std::pair<platform::Object*, DeferredAdoption::Take>>> map;
    return map;
}
} // namespace

void DeferredAdoption::AdoptOrDefer(platform::Archive& ar, platform::Object* obj, Take take)
{
    if (!obj)
        return;
    std::unique_ptr<platform::Object> owned;
    try {
        owned = ar.adopt(obj);
    } catch (const platform::ArchiveError&) {
        // Still being read (or owned twice: Complete will tell).
        Deferred()[&ar].emplace_back(obj, std::move(take));
        return;
    }
    take(std::move(owned));
}

void DeferredAdoption::Complete(platform::Archive& ar)
{
    auto it = Deferred().find(&ar);
    if (it == Deferred().end())
        return;
    auto entries = std::move(it->second);
    Deferred().erase(it);
    for (auto& [obj, take] : entries)
        take(ar.adopt(obj));
}

void DeferredAdoption::Forget(const platform::Archive& ar) noexcept { Deferred().erase(&ar); }

bool DeferredAdoption::Pending(const platform::Archive& ar) noexcept { return Deferred().count(&ar) != 0; }

} // namespace schematic
