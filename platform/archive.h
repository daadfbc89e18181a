// The archive: the class library's binary serialization format, byte for byte,
// over a ByteStream. An archive either stores (writes) or loads (reads) and
// lives for one pass over the data.
//
// Encodings (little-endian throughout):
// - integers of 8, 16, 32 and 64 bits, float and double as their bytes; a BOOL
//   as an int32 (writeBool/readBool);
// - strings (Windows-1252 bytes): length below 255 as one byte; below 0xFFFE as
//   0xFF and a uint16; else 0xFF, 0xFFFF and a uint32; then the bytes. Reading
//   also takes the Unicode form (0xFF, 0xFFFE, then a length in the same forms
//   and UTF-16 code units), converted to Windows-1252;
// - counts: a uint16 below 0xFFFF, else 0xFFFF and a uint32;
// - objects: a uint16 tag: 0 null; 0xFFFF a new class (schema uint16, name
//   length uint16, name) followed by a new object of it; 0x8000|i a new object
//   of the class with index i; i (below 0x7FFF) the object with index i again.
//   Indices of 0x7FFF and above use 0x7FFF followed by a uint32 tag
//   (0x80000000|i for a class, i for an object). Classes and objects share
//   one numbering from 1, in order of first appearance.
//
// Ownership of objects read from an archive:
// - Every object the archive creates belongs to the archive until an owner
//   adopts it: readOwnedObject (and the owning containers) hand it over as a
//   unique_ptr; adopt() does the same for a pointer from readObject.
// - readObject returns a plain reference. Such references stay valid while
//   the archive lives, and afterwards only if some owner adopted the object
//   (or the caller took the leftovers with releaseUnownedObjects).
// - An object can be adopted once. Adopting an object that is still being
//   read (a cycle) or that already has an owner fails with ArchiveError.
// - When loading fails part way, objects already adopted belong to their
//   owners, and everything else is deleted with the archive: nothing leaks and
//   nothing is freed twice.
// - When an owner deletes an object while the archive is still reading, a
//   later back-reference to it in the data fails with ArchiveError.
//
// Every failure of the data (truncation, unknown or malformed class names,
// schema mismatches, bad indices, counts beyond the data) throws ArchiveError;
// failures of the underlying stream throw FileError.
#pragma once

#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/pointer_map.h"
#include "platform/records.h"
#include "platform/runtime_class.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// What one pass carries beside the data: the versions and flags of a format
// that the serialize functions of its objects read (a format derives its
// own from this). An archive refers to at most one, set by the code that
// starts the pass (ArchivePassScope); the archive never owns it.
class ArchivePass {
public:
    virtual ~ArchivePass() = default;
};

class Archive {
public:
    // Mode flags, combined with |.
    enum Mode : unsigned {
        Store = 0,
        Load = 1,
        NoFlushOnDelete = 2, // the destructor does not write buffered data
    };

    static constexpr std::uint32_t kNoObjectSchema = 0xFFFFFFFFu;
    static constexpr std::uint32_t kMaxMapCount = 0x3FFFFFFEu;
    static constexpr std::size_t kMaxClassNameLength = 63;
    static constexpr std::size_t kMinBufferSize = 128;
    static constexpr std::size_t kDefaultBufferSize = 4096;

    // buffer: optional caller memory of bufferSize bytes that the archive
    // uses as its buffer; otherwise the archive allocates its own. Buffer
    // sizes below kMinBufferSize are raised to it (and the caller's memory is
    // not used then).
    Archive(ByteStream& stream, unsigned mode, std::size_t bufferSize = kDefaultBufferSize, void* buffer = nullptr);
    virtual ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool isLoading() const noexcept { return (mode_ & Load) != 0; }
    bool isStoring() const noexcept { return (mode_ & Load) == 0; }
    bool isClosed() const noexcept { return closed_; }

    // The step by which the object map grows (at least 1).
    void setObjectMapGrowth(std::uint32_t entries) noexcept;
    std::uint32_t objectMapGrowth() const noexcept { return growth_; }

    // The underlying stream, positioned where the archive stands: buffered
    // output is written first; unread buffered input is given back.
    ByteStream& stream();
    // Storing: writes the buffered bytes to the stream. Loading: gives the
    // unread buffered bytes back to the stream.
    void flush();
    // Flushes and detaches from the stream. Objects read stay with the
    // archive until it is destroyed.
    void close();
    // Detaches without writing buffered data (after a failure).
    void abort() noexcept;

    // Raw bytes. read returns fewer than n bytes only at the end of the data.
    std::size_t read(void* dst, std::size_t n);
    void readExact(void* dst, std::size_t n); // throws EndOfFile when short
    void write(const void* src, std::size_t n);
    // Loading: how many bytes are left in the buffer and the stream.
    std::uint64_t remainingBytes();

    // Primitives.
    Archive& operator<<(std::int8_t v) { return putLE(static_cast<std::uint8_t>(v)); }
    Archive& operator<<(std::uint8_t v) { return putLE(v); }
    Archive& operator<<(char v) { return putLE(static_cast<std::uint8_t>(v)); }
    Archive& operator<<(std::int16_t v) { return putLE(static_cast<std::uint16_t>(v)); }
    Archive& operator<<(std::uint16_t v) { return putLE(v); }
    Archive& operator<<(std::int32_t v) { return putLE(static_cast<std::uint32_t>(v)); }
    Archive& operator<<(std::uint32_t v) { return putLE(v); }
    Archive& operator<<(std::int64_t v) { return putLE(static_cast<std::uint64_t>(v)); }
    Archive& operator<<(std::uint64_t v) { return putLE(v); }
    Archive& operator<<(float v);
    Archive& operator<<(double v);
    Archive& operator<<(bool) = delete; // a BOOL is an int32: use writeBool
    Archive& operator<<(std::string_view s)
    {
        writeString(s);
        return *this;
    }
    Archive& operator<<(const std::string& s)
    {
        writeString(s);
        return *this;
    }
    Archive& operator<<(const char* s)
    {
        writeString(s);
        return *this;
    }
    Archive& operator<<(const Point32& p) { return *this << p.x << p.y; }
    Archive& operator<<(const Size32& s) { return *this << s.cx << s.cy; }
    Archive& operator<<(const Rect32& r) { return *this << r.left << r.top << r.right << r.bottom; }
    Archive& operator<<(const Object* obj)
    {
        writeObject(obj);
        return *this;
    }

    Archive& operator>>(std::int8_t& v)
    {
        v = static_cast<std::int8_t>(getLE<std::uint8_t>());
        return *this;
    }
    Archive& operator>>(std::uint8_t& v)
    {
        v = getLE<std::uint8_t>();
        return *this;
    }
    Archive& operator>>(char& v)
    {
        v = static_cast<char>(getLE<std::uint8_t>());
        return *this;
    }
    Archive& operator>>(std::int16_t& v)
    {
        v = static_cast<std::int16_t>(getLE<std::uint16_t>());
        return *this;
    }
    Archive& operator>>(std::uint16_t& v)
    {
        v = getLE<std::uint16_t>();
        return *this;
    }
    Archive& operator>>(std::int32_t& v)
    {
        v = static_cast<std::int32_t>(getLE<std::uint32_t>());
        return *this;
    }
    Archive& operator>>(std::uint32_t& v)
    {
        v = getLE<std::uint32_t>();
        return *this;
    }
    Archive& operator>>(std::int64_t& v)
    {
        v = static_cast<std::int64_t>(getLE<std::uint64_t>());
        return *this;
    }
    Archive& operator>>(std::uint64_t& v)
    {
        v = getLE<std::uint64_t>();
        return *this;
    }
    Archive& operator>>(float& v);
    Archive& operator>>(double& v);
    Archive& operator>>(bool&) = delete; // a BOOL is an int32: use readBool
    Archive& operator>>(std::string& s)
    {
        s = readString();
        return *this;
    }
    Archive& operator>>(Point32& p) { return *this >> p.x >> p.y; }
    Archive& operator>>(Size32& s) { return *this >> s.cx >> s.cy; }
    Archive& operator>>(Rect32& r) { return *this >> r.left >> r.top >> r.right >> r.bottom; }
    // A plain reference to an object of kind T (see the ownership rules).
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Archive& operator>>(T*& obj)
    {
        obj = readObjectAs<T>();
        return *this;
    }
    // An object of kind T that the caller owns from now on.
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Archive& operator>>(std::unique_ptr<T>& obj)
    {
        obj = readOwnedObject<T>();
        return *this;
    }

    void writeBool(bool v) { *this << static_cast<std::int32_t>(v ? 1 : 0); }
    bool readBool() { return getLE<std::uint32_t>() != 0; }

    void writeCount(std::uint64_t n);
    std::uint32_t readCount();
    // A count of elements that take at least minBytesPerElement bytes each;
    // fails before anything is allocated when the data left cannot hold them.
    std::uint32_t readCheckedCount(std::size_t minBytesPerElement);

    void writeString(std::string_view s);
    std::string readString();

    // Objects.
    void writeObject(const Object* obj);
    // Storing: makes room in the object map for that many classes and
    // objects (a hint: the map still grows past it), and how many it holds.
    void reserveObjects(std::size_t n);
    std::size_t mappedObjectCount() const noexcept { return storeMap_.size(); }
    // Storing: whether the object is in the object map (written already, or
    // mapped); loading: false.
    bool isObjectStored(const Object* obj) const noexcept { return isStoring() && storeMap_.contains(obj); }
    // The same bytes as writeObject for an object that nothing else in the
    // data refers to (a part that only its owner writes, once, and always
    // through this call): it takes its index without looking at or entering
    // the object map, which saves a map entry and a lookup per object on
    // large stores. Any other reference to the same object would write it
    // again instead of referring back: use it only for such parts.
    void writeUniqueObject(const Object* obj);
    // What writeUniqueObject writes ahead of the object's own fields, for a
    // caller that writes an object's fields from data of its own.
    void writeUniqueObjectStart(const RuntimeClass& cls);
    // The next object (null for the null tag), checked to be of kind expected.
    Object* readObject(const RuntimeClass* expected = nullptr);
    template <class T>
    T* readObjectAs()
    {
        return static_cast<T*>(readObjectImpl(&T::kClass, false));
    }
    template <class T>
    std::unique_ptr<T> readOwnedObject()
    {
        Object* obj = readObjectImpl(&T::kClass, true);
        return std::unique_ptr<T>(static_cast<T*>(adopt(obj).release()));
    }
    // Enters an object that lives outside the data (a document that the
    // stored objects refer to) in the object map without writing or reading
    // anything: later references to it are back-references. It takes the
    // next index on both sides, so storing and loading must map the same
    // objects in the same order. The archive never owns a mapped object.
    void mapObject(Object* obj);
    // Takes an object that this archive created and nobody owns yet.
    std::unique_ptr<Object> adopt(Object* obj);
    // The objects read that nobody adopted, in reading order.
    std::vector<std::unique_ptr<Object>> releaseUnownedObjects();

    // The schema stored in the data for the object being read; answers once,
    // then kNoObjectSchema until the next object is read. For versionable
    // classes this is the schema the data were written with.
    std::uint32_t objectSchema() noexcept;

    // A class tag on its own (new class or reference), as written in front of
    // objects.
    void writeClass(const RuntimeClass& cls);
    const RuntimeClass* readClass(const RuntimeClass* expected = nullptr, std::uint32_t* schema = nullptr);

    // What the archive reads or writes (a file or stream name), quoted in
    // error messages.
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& name() const noexcept { return name_; }

    // The pass this archive serves (see ArchivePass); null when none is set.
    const ArchivePass* pass() const noexcept { return pass_; }

private:
    friend class Object;
    friend class ArchivePassScope;
    struct LoadEntry {
        const RuntimeClass* cls = nullptr;
        Object* obj = nullptr; // object entries, while the object lives
        // Plain data, so that the map moves as bytes when it grows: the
        // archive's ownership of obj is the held flag.
        std::uint16_t schema = 0; // class entries: the schema in the data
        bool isClass = false;
        bool reading = false; // obj's serialize is running
        bool adopted = false;
        bool gone = false; // the object was deleted by its owner
        bool held = false; // the archive owns obj (deletes it)
    };
    struct Tag;

    template <class T>
    Archive& putLE(T v)
    {
        std::uint8_t b[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i)
            b[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
        if (!(mode_ & Load) && !closed_ && bufSize_ - cur_ >= sizeof b) {
            // The common case of write(), without the call.
            std::memcpy(buf_ + cur_, b, sizeof b);
            cur_ += sizeof b;
            return *this;
        }
        write(b, sizeof b);
        return *this;
    }
    template <class T>
    T getLE()
    {
        std::uint8_t b[sizeof(T)];
        if ((mode_ & Load) && !closed_ && end_ - cur_ >= sizeof b) {
            // The common case of readExact(), without the call.
            std::memcpy(b, buf_ + cur_, sizeof b);
            cur_ += sizeof b;
        } else {
            readExact(b, sizeof b);
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
        return static_cast<T>(v);
    }

    void requireOpen() const;
    void requireLoading() const;
    void requireStoring() const;
    [[noreturn]] void fail(ArchiveCause cause, const std::string& what) const;

    void fillBuffer();
    void writeBuffer();

    Tag readTag();
    const RuntimeClass* readNewClass(std::uint16_t* schema);
    std::uint32_t addLoadEntry(LoadEntry entry);
    std::uint32_t nextStoreIndex();
    void writeIndexTag(std::uint32_t index, bool isClass);
    Object* readObjectImpl(const RuntimeClass* expected, bool owning);
    // The entry of an object this archive created and still links; null
    // for any other object.
    LoadEntry* entryOf(const Object* obj) noexcept;
    const LoadEntry& classEntry(std::uint32_t index) const;
    // Called by an object this archive created when it is destroyed.
    void forgetObject(const Object* obj) noexcept;

    ByteStream& stream_;
    unsigned mode_;
    std::string name_;
    bool closed_ = false;
    std::uint32_t growth_ = 128;

    std::unique_ptr<std::uint8_t[]> ownBuffer_;
    std::uint8_t* buf_ = nullptr;
    std::size_t bufSize_ = 0;
    std::size_t cur_ = 0; // loading: next unread byte; storing: bytes buffered
    std::size_t end_ = 0; // loading: end of the buffered bytes

    std::uint32_t objectSchema_ = kNoObjectSchema;
    const ArchivePass* pass_ = nullptr;

    // Loading: entry 0 stands for null; classes and objects from 1.
    // An object the archive created finds its entry through its own load
    // link (archive and index), so no map from objects to entries is kept.
    std::vector<LoadEntry> loadMap_;
    // Storing: index of every class (by RuntimeClass address) and object written.
    PointerMap<std::uint32_t> storeMap_;
    std::uint32_t storeCount_ = 1;
};

// Sets the pass an archive serves for the length of a scope; the one it
// served before comes back when the scope ends, by return or by exception.
class ArchivePassScope {
public:
    ArchivePassScope(Archive& ar, const ArchivePass& pass) noexcept : ar_(ar), saved_(ar.pass_) { ar.pass_ = &pass; }
    ~ArchivePassScope() { ar_.pass_ = saved_; }
    ArchivePassScope(const ArchivePassScope&) = delete;
    ArchivePassScope& operator=(const ArchivePassScope&) = delete;

private:
    Archive& ar_;
    const ArchivePass* saved_;
};

// Writes or reads one value, as the archive's direction says.
template <class T>
void serializeValue(Archive& ar, T& value)
{
    if (ar.isStoring())
        ar << value;
    else
        ar >> value;
}

// A font as the 60 bytes of its stored record.
void writeLogFont(Archive& ar, const LogFont& font);
LogFont readLogFont(Archive& ar);

} // namespace platform
