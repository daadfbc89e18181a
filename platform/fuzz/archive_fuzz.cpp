// libFuzzer target for the archive reader: arbitrary bytes are read as a
// sequence of objects, object arrays and lists, strings and value arrays of a
// few registered classes. Data errors must end in ArchiveError; anything else
// (a crash, a sanitizer report, another exception) is a finding. Whatever was
// read is then stored again and read back, which must succeed.
#include "platform/archive.h"
#include "platform/object_containers.h"
#include "platform/runtime_class.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;

namespace {

class FuzzBase : public Object {
    KORVALEN_DECLARE_DYNAMIC(FuzzBase)
};
KORVALEN_IMPLEMENT_DYNAMIC(FuzzBase, Object)

class FuzzLeaf : public FuzzBase {
    KORVALEN_DECLARE_SERIAL(FuzzLeaf)
public:
    void serialize(Archive& ar) override
    {
        if (ar.isStoring())
            ar << value << text;
        else
            ar >> value >> text;
    }
    std::int32_t value = 0;
    std::string text;
};
KORVALEN_IMPLEMENT_SERIAL(FuzzLeaf, FuzzBase, 0)

class FuzzNode : public FuzzBase {
    KORVALEN_DECLARE_SERIAL(FuzzNode)
public:
    void serialize(Archive& ar) override
    {
        serializeObjectArray(ar, children);
        serializeObjectList(ar, extra);
        serializeDWordArray(ar, keys);
        serializeStringArray(ar, names);
        if (ar.isStoring())
            ar << ref;
        else
            ar >> ref;
    }
    ObjectArray<FuzzBase> children;
    ObjectList<FuzzLeaf> extra;
    std::vector<std::uint32_t> keys;
    std::vector<std::string> names;
    FuzzBase* ref = nullptr;
};
KORVALEN_IMPLEMENT_SERIAL(FuzzNode, FuzzBase, 0)

class FuzzVersioned : public FuzzBase {
    KORVALEN_DECLARE_SERIAL(FuzzVersioned)
public:
    void serialize(Archive& ar) override
    {
        if (ar.isStoring()) {
            serializeObjectArray(ar, items);
            return;
        }
        schema = ar.objectSchema();
        if (schema >= 1)
            serializeObjectArray(ar, items);
    }
    std::uint32_t schema = 3;
    ObjectArray<FuzzBase> items;
};
KORVALEN_IMPLEMENT_SERIAL(FuzzVersioned, FuzzBase, kVersionableSchema | 3)

// Set when a reader deleted an object during the load: plain references may
// then point to freed objects (the reader's own doing), so the stored-again
// check is left out for that input.
bool g_dropped = false;

// Reads an owned object and deletes it at once.
class FuzzDropper : public FuzzBase {
    KORVALEN_DECLARE_SERIAL(FuzzDropper)
public:
    void serialize(Archive& ar) override
    {
        if (ar.isLoading()) {
            ar.readOwnedObject<FuzzBase>();
            g_dropped = true;
        }
    }
};
KORVALEN_IMPLEMENT_SERIAL(FuzzDropper, FuzzBase, 0)

class FuzzOther : public Object {
    KORVALEN_DECLARE_SERIAL(FuzzOther)
};
KORVALEN_IMPLEMENT_SERIAL(FuzzOther, Object, 1)

// Containers stay alive as long as the archive, so that plain references
// into them stay valid even when a read fails half way.
struct Loaded {
    ObjectArray<FuzzBase> owned;
    std::vector<ObjectArray<FuzzBase>> arrays;
    std::vector<ObjectList<FuzzBase>> lists;
    std::vector<Object*> plain;
    std::vector<std::string> strings;
    std::vector<std::uint32_t> dwords;
    std::vector<std::uint16_t> words;
    std::vector<std::uint8_t> bytes;
};

void readAll(Archive& ar, Loaded& out)
{
    while (ar.remainingBytes() > 0) {
        std::uint8_t op;
        ar >> op;
        switch (op % 10) {
        case 0: out.owned.push_back(ar.readOwnedObject<FuzzBase>()); break;
        case 1: out.plain.push_back(ar.readObject()); break;
        case 2: readObjectArray(ar, out.arrays.emplace_back()); break;
        case 3: readObjectList(ar, out.lists.emplace_back()); break;
        case 4: out.strings.push_back(ar.readString()); break;
        case 5: readStringArray(ar, out.strings); break;
        case 6: readDWordArray(ar, out.dwords); break;
        case 7: readWordArray(ar, out.words); break;
        case 8: readByteArray(ar, out.bytes); break;
        case 9: ar.readClass(&FuzzBase::kClass); break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the buffer size, so that refills land everywhere.
    std::size_t bufferSize = Archive::kMinBufferSize + (data[0] % 4) * 61;
    MemoryStream in(data + 1, size - 1);
    g_dropped = false;
    Loaded loaded;
    Archive ar(in, Archive::Load, bufferSize);
    try {
        readAll(ar, loaded);
    } catch (const ArchiveError&) {
        // Bad data: refused as expected.
    }

    if (g_dropped)
        return 0;
    // What was read is stored again (plain references included: they stay
    // valid while the archive lives) and must read back whole.
    MemoryStream out;
    std::size_t ownedCount = 0;
    {
        std::vector<Object*> owned;
        for (auto& p : loaded.owned)
            owned.push_back(p.get());
        for (auto& a : loaded.arrays)
            for (auto& p : a)
                owned.push_back(p.get());
        for (auto& l : loaded.lists)
            for (auto& p : l)
                owned.push_back(p.get());
        ownedCount = owned.size();
        Archive store(out, Archive::Store, bufferSize);
        store.writeCount(owned.size());
        for (Object* p : owned)
            store << p;
        for (Object* p : loaded.plain)
            store << p;
        writeStringArray(store, loaded.strings);
        store.close();
    }
    out.seek(0);
    Archive back(out, Archive::Load, bufferSize);
    std::uint32_t n = back.readCheckedCount(2);
    if (n != ownedCount)
        std::abort();
    for (std::uint32_t i = 0; i < n; ++i)
        back.readObject();
    for (std::size_t i = 0; i < loaded.plain.size(); ++i)
        back.readObject();
    std::vector<std::string> strings;
    readStringArray(back, strings);
    if (strings != loaded.strings || back.remainingBytes() != 0)
        std::abort();
    return 0;
}
