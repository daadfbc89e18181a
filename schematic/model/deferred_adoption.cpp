/*
 * Tries to adopt an object at once and, when the archive refuses, queues it with its callback
 * until Complete runs.
 */
#include "schematic/model/deferred_adoption.h"

namespace schematic {

void DeferredAdoption::AdoptOrDefer(platform::Archive& ar, platform::Object* obj, Take take)
{
    if (!obj)
        return;
    std::unique_ptr<platform::Object> owned;
    try {
        owned = ar.adopt(obj);
    } catch (const platform::ArchiveError&) {
        // Still being read (or owned twice: Complete will tell).
        m_waiting.emplace_back(obj, std::move(take));
        return;
    }
    take(std::move(owned));
}

void DeferredAdoption::Complete(platform::Archive& ar)
{
    // Taking the list out first means a callback that defers something new does not alter the
    // vector being walked.
    auto entries = std::move(m_waiting);
    m_waiting.clear();
    for (auto& [obj, take] : entries)
        take(ar.adopt(obj));
}

} // namespace schematic
