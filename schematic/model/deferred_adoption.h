// Objects of a drawing file that are read while one of their owners is still
// being read. The drawing's "Contents" stores the configurations before the
// pages, and a configuration's connection map names items: an item's first
// appearance then brings its layer and page with it, and the page's layer
// list (or the layer's item list) meets an object whose reading is still
// under way higher up. Such an object cannot be owned yet; its list keeps
// its place, and the owner takes it when the whole stream has been read.
#pragma once

#include "platform/archive.h"

#include <functional>
#include <memory>

namespace schematic {

class DeferredAdoption {
public:
    using Take = std::function<void(std::unique_ptr<platform::Object>)>;
    // Adopts obj into take now when the archive can hand it over, otherwise
    // once Complete runs for the archive.
    static void AdoptOrDefer(platform::Archive& ar, platform::Object* obj, Take take);
    // Hands the deferred objects to their owners, in the order they were met.
    static void Complete(platform::Archive& ar);
    // Drops what is still deferred (the archive frees those objects).
    static void Forget(const platform::Archive& ar) noexcept;
    static bool Pending(const platform::Archive& ar) noexcept;
};

} // namespace schematic
