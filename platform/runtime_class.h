// Runtime classes: the identity of every persistent class (name, schema, base
// class, factory) and the process-wide registry that archives use to create
// objects by the class name stored in a file.
//
// A persistent class declares itself in one line inside its body and
// registers itself in one line in its source file:
//
//     class CShapeLine : public CDravShape {
//         KORVALEN_DECLARE_SERIAL(CShapeLine)
//     public:
//         void serialize(platform::Archive& ar) override;
//         ...
//     };
//
//     KORVALEN_IMPLEMENT_SERIAL(CShapeLine, CDravShape, 0)
//
// Registration happens while the shared library that holds the class is
// initialised and is undone when it is unloaded. Only registered classes can
// be read from an archive: the registry is the allow-list of class names.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

class Archive;
class RuntimeClass;

// Marks a schema as versionable: an archive then hands the stored schema to
// the object (Archive::objectSchema) instead of refusing a different one.
inline constexpr std::uint32_t kVersionableSchema = 0x80000000u;
// The schema number of classes that cannot be stored.
inline constexpr std::uint16_t kNotSerializable = 0xFFFF;

// Base of every persistent class.
class Object {
public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object();

    virtual const RuntimeClass& runtimeClass() const;
    // Reads or writes the object's own data; the base has none.
    virtual void serialize(Archive& ar);

    bool isKindOf(const RuntimeClass& cls) const;

    static const RuntimeClass kClass;

private:
    friend class Archive;
    // The archive that created this object, while that archive lives: it is
    // told when the object goes, so that a later back-reference to the object
    // in the data fails instead of reaching freed memory. Copies start
    // unlinked.
    struct LoadLink {
        Archive* archive = nullptr;
        std::uint32_t index = 0; // the object's entry in that archive's map
        LoadLink() = default;
        LoadLink(const LoadLink&) noexcept {}
        LoadLink& operator=(const LoadLink&) noexcept { return *this; }
    };
    LoadLink loadLink_;
};

class RuntimeClass {
public:
    using Factory = std::unique_ptr<Object> (*)();

    // schema: the schema number (0 to 0xFFFE), optionally or-ed with
    // kVersionableSchema; kNotSerializable for classes that are never stored.
    constexpr RuntimeClass(const char* name, std::uint32_t schema, const RuntimeClass* base, Factory factory) noexcept
        : name_(name), schema_(schema), base_(base), factory_(factory)
    {
    }
    RuntimeClass(const RuntimeClass&) = delete;
    RuntimeClass& operator=(const RuntimeClass&) = delete;

    std::string_view name() const noexcept { return name_; }
    std::uint16_t schemaNumber() const noexcept { return static_cast<std::uint16_t>(schema_ & 0xFFFFu); }
    bool isVersionable() const noexcept { return (schema_ & kVersionableSchema) != 0; }
    bool isSerializable() const noexcept { return schemaNumber() != kNotSerializable; }
    bool isDynamicallyCreatable() const noexcept { return factory_ != nullptr; }
    const RuntimeClass* base() const noexcept { return base_; }

    // True when this class is cls or derives from it.
    bool isDerivedFrom(const RuntimeClass& cls) const noexcept;
    // A new default-constructed object, or null when the class has no factory.
    std::unique_ptr<Object> createObject() const;

    // The registered class of that exact name, or null.
    static const RuntimeClass* fromName(std::string_view name);

private:
    const char* name_;
    std::uint32_t schema_;
    const RuntimeClass* base_;
    Factory factory_;
};

// Adds a class to the registry. A name must be unique: a second class of a
// name already registered is refused (false) and stays unknown by name.
bool registerRuntimeClass(const RuntimeClass& cls);
// Removes a class, if it is the one registered under its name.
void unregisterRuntimeClass(const RuntimeClass& cls) noexcept;
// Every registered class, sorted by name.
std::vector<const RuntimeClass*> registeredRuntimeClasses();

// Registers a class for the lifetime of this object (a static object of the
// class's source file).
class ClassRegistration {
public:
    explicit ClassRegistration(const RuntimeClass& cls);
    ~ClassRegistration();
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

private:
    const RuntimeClass& cls_;
    bool registered_;
};

// The object as a T when it is of that kind, else null.
template <class T>
T* objectCast(Object* obj) noexcept
{
    return obj && obj->isKindOf(T::kClass) ? static_cast<T*>(obj) : nullptr;
}
template <class T>
const T* objectCast(const Object* obj) noexcept
{
    return obj && obj->isKindOf(T::kClass) ? static_cast<const T*>(obj) : nullptr;
}

} // namespace platform

// A class with a runtime class for kind tests only (abstract bases, classes
// that are never stored or created by name).
#define KORVALEN_DECLARE_DYNAMIC(Class)                                                                                \
public:                                                                                                                \
    static const ::platform::RuntimeClass kClass;                                                                      \
    const ::platform::RuntimeClass& runtimeClass() const override                                                      \
    {                                                                                                                  \
        return kClass;                                                                                                 \
    }

#define KORVALEN_IMPLEMENT_DYNAMIC(Class, Base)                                                                        \
    const ::platform::RuntimeClass Class::kClass{#Class, ::platform::kNotSerializable, &Base::kClass, nullptr};

// A persistent class: created by name when an archive reads it. The class
// needs a default constructor (it may be private).
#define KORVALEN_DECLARE_SERIAL(Class)                                                                                 \
public:                                                                                                                \
    static const ::platform::RuntimeClass kClass;                                                                      \
    const ::platform::RuntimeClass& runtimeClass() const override                                                      \
    {                                                                                                                  \
        return kClass;                                                                                                 \
    }                                                                                                                  \
    static std::unique_ptr<::platform::Object> createInstance()                                                        \
    {                                                                                                                  \
        return std::unique_ptr<::platform::Object>(new Class);                                                         \
    }

// Defines and registers a persistent class whose stored name is the C++ name.
// Use it inside the class's namespace with the unqualified class name.
#define KORVALEN_IMPLEMENT_SERIAL(Class, Base, schema) KORVALEN_IMPLEMENT_SERIAL_NAMED(Class, Base, schema, #Class)

// The same with the stored class name given as a string literal (ASCII, at
// most 63 characters).
#define KORVALEN_IMPLEMENT_SERIAL_NAMED(Class, Base, schema, storedName)                                               \
    static_assert(((schema)&0xFFFFu) != ::platform::kNotSerializable, "schema 0xFFFF is reserved");                    \
    static_assert(((schema) & ~(::platform::kVersionableSchema | 0xFFFFu)) == 0, "schema number out of range");        \
    static_assert(sizeof(storedName) > 1 && sizeof(storedName) <= 64, "stored class names have 1 to 63 characters");   \
    const ::platform::RuntimeClass Class::kClass{storedName, (schema), &Base::kClass, &Class::createInstance};         \
    namespace {                                                                                                        \
    const ::platform::ClassRegistration korvalenRegistration_##Class{Class::kClass};                                   \
    }
