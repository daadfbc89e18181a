// Objects of a drawing file that are read while one of their owners is still
// being read. The drawing's "Contents" stores the configurations before the
// pages, and a configuration's connection map names items: an item's first
// appearance then brings its layer and page with it, and the page's layer
// list (or the layer's item list) meets an object whose reading is still
// under way higher up. Such an object cannot be owned yet; its list keeps
// its place, and the owner takes it when the whole stream has been read.
// Each load keeps its own list (see ActiveDrawingScope).
#pragma once

#include "platform/archive.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace schematic {

class DeferredAdoption {
public:
    using Take = std::function<void(std::unique_ptr<platform::Object>)>;
    // Adopts obj into take now when the archive can hand it over, otherwise
    // once Complete runs.
    void AdoptOrDefer(platform::Archive& ar, platform::Object* obj, Take take);
    // Hands the deferred objects to their owners, in the order they were met.
    void Complete(platform::Archive& ar);
    bool Pending() const noexcept { return !m_waiting.empty(); }

private:
    // What is still deferred when the load ends is dropped with the list (the
    // archive frees those objects).
    std::vector<std::pair<platform::Object*, Take>> m_waiting;
};

} // namespace schematic
