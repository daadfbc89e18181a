/*
 * Answers kind tests by walking base pointers, and keeps a process-wide map from class name to
 * runtime class. ClassRegistration adds its class on construction and removes it on destruction;
 * in between, fromName finds it and createObject on the result makes an instance. One mutex guards
 * the map, but the pointers handed out are used after it is released, so their classes must stay
 * loaded meanwhile.
 */
#include "platform/runtime_class.h"

#include "platform/archive.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace platform {

const RuntimeClass Object::kClass{"Object", kNotSerializable, nullptr, nullptr};

Object::~Object()
{
    if (loadLink_.archive)
        loadLink_.archive->forgetObject(this);
}

const RuntimeClass& Object::runtimeClass() const
{
    return kClass;
}

void Object::serialize(Archive&) {}

bool Object::isKindOf(const RuntimeClass& cls) const
{
    return runtimeClass().isDerivedFrom(cls);
}

bool RuntimeClass::isDerivedFrom(const RuntimeClass& cls) const noexcept
{
    // Compares addresses, not names, so two classes sharing a name stay distinct; the null base of
    // Object ends the walk.
    for (const RuntimeClass* c = this; c; c = c->base_)
        if (c == &cls)
            return true;
    return false;
}

std::unique_ptr<Object> RuntimeClass::createObject() const
{
    return factory_ ? factory_() : nullptr;
}

namespace {

struct Registry {
    std::mutex mutex;
    // The transparent std::less<> lets find take a string_view without building a string.
    std::map<std::string, const RuntimeClass*, std::less<>> byName;
};

// Built on first use, so that classes of any library can register while
// static objects are still being constructed.
Registry& registry()
{
    static Registry* r = new Registry; // never destroyed: unregistration may run late
    return *r;
}

} // namespace

const RuntimeClass* RuntimeClass::fromName(std::string_view name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

bool registerRuntimeClass(const RuntimeClass& cls)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // emplace leaves an existing entry alone: the same class again yields true, another class of
    // that name false.
    auto [it, inserted] = r.byName.emplace(std::string(cls.name()), &cls);
    if (!inserted && it->second != &cls) {
        std::fprintf(stderr, "runtime class %s registered twice; the second one is ignored\n",
                     std::string(cls.name()).c_str());
        return false;
    }
    return true;
}

void unregisterRuntimeClass(const RuntimeClass& cls) noexcept
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(cls.name());
    // The address test keeps a refused class from erasing the entry of its namesake.
    if (it != r.byName.end() && it->second == &cls)
        r.byName.erase(it);
}

std::vector<const RuntimeClass*> registeredRuntimeClasses()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<const RuntimeClass*> out;
    out.reserve(r.byName.size());
    // The map's key order provides the sorting by name.
    for (const auto& [name, cls] : r.byName)
        out.push_back(cls);
    return out;
}

ClassRegistration::ClassRegistration(const RuntimeClass& cls) : cls_(cls), registered_(registerRuntimeClass(cls)) {}

ClassRegistration::~ClassRegistration()
{
    if (registered_)
        unregisterRuntimeClass(cls_);
}

} // namespace platform
