/*
 * Buffers the bytes of a ByteStream and builds numbers, counts, strings and linked objects on top
 * of that buffer. Storing and loading keep separate tables: storeMap_ turns an address into an
 * index, loadMap_ turns an index into an entry. The format never writes an object's index when the
 * object first appears, so both sides must count alike: a new class takes one index, then its
 * object takes the next, before the object's serialize runs. Objects created while loading are
 * held by their entries until adopt or releaseUnownedObjects takes them, and the destructor
 * deletes those still held. After close or abort, reads and writes of data fail.
 */
#include "platform/archive.h"

#include "platform/text.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr std::uint16_t kNullTag = 0x0000;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
// The largest 16-bit value without the class bit. Index 0x7FFF itself already needs the long form,
// since 0x8000|0x7FFF would equal the new-class tag 0xFFFF.
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000u;

// An empty name passes, so both callers test for length zero themselves.
bool isPrintableAscii(std::string_view s) noexcept
{
    return std::all_of(s.begin(), s.end(), [](char c) {
        auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b <= 0x7E;
    });
}

} // namespace

// The index means something only for ObjectRef and ClassRef; Null and NewClass leave it 0.
struct Archive::Tag {
    enum Kind { Null, ObjectRef, NewClass, ClassRef } kind = Null;
    std::uint32_t index = 0;
};

Archive::Archive(ByteStream& stream, unsigned mode, std::size_t bufferSize, void* buffer) : stream_(stream), mode_(mode)
{
    // Caller memory smaller than the minimum cannot serve as the raised buffer, so the pointer is
    // dropped along with the size.
    if (bufferSize < kMinBufferSize) {
        bufferSize = kMinBufferSize;
        buffer = nullptr;
    }
    if (buffer) {
        buf_ = static_cast<std::uint8_t*>(buffer);
    } else {
        ownBuffer_ = std::make_unique<std::uint8_t[]>(bufferSize);
        buf_ = ownBuffer_.get();
    }
    bufSize_ = bufferSize;
    // This entry has no class and is not marked as one, so a class tag with index 0 (0x8000) is
    // refused by classEntry.
    if (isLoading())
        loadMap_.emplace_back(); // index 0: null
}

Archive::~Archive()
{
    if (!closed_ && isStoring() && !(mode_ & NoFlushOnDelete)) {
        // An exception must not leave a destructor, so a failed last write is lost here. Callers
        // that need to know about it call close() first.
        try {
            writeBuffer();
        } catch (...) {
            // Nothing can be reported from here; close() reports write errors.
        }
    }
    // Objects outlive the archive unlinked; those nobody adopted go, in
    // reading order.
    for (LoadEntry& e : loadMap_)
        if (e.obj && e.obj->loadLink_.archive == this)
            e.obj->loadLink_.archive = nullptr;
    // Every link was cut in the loop before, so an object destroyed here no longer refers to this
    // archive while its table is being walked.
    for (LoadEntry& e : loadMap_)
        if (e.held) {
            e.held = false;
            delete e.obj;
            e.obj = nullptr;
        }
}

// Checks the link from both ends: the object must name this archive, and the entry at its index
// must point back at the object. Objects entered by mapObject get no link here, so they yield
// null.
Archive::LoadEntry* Archive::entryOf(const Object* obj) noexcept
{
    if (!obj || obj->loadLink_.archive != this)
        return nullptr;
    const std::uint32_t index = obj->loadLink_.index;
    if (index >= loadMap_.size() || loadMap_[index].obj != obj)
        return nullptr;
    return &loadMap_[index];
}

// The entry stays in place because later indices depend on its position. The gone flag lets
// readObjectImpl tell a deleted object from one it may still return.
void Archive::forgetObject(const Object* obj) noexcept
{
    LoadEntry* e = entryOf(obj);
    if (!e)
        return;
    e->obj = nullptr;
    e->gone = true;
}

void Archive::setObjectMapGrowth(std::uint32_t entries) noexcept
{
    growth_ = entries ? entries : 1;
}

void Archive::requireOpen() const
{
    if (closed_)
        fail(ArchiveCause::Generic, "the archive is closed");
}

void Archive::requireLoading() const
{
    requireOpen();
    if (!isLoading())
        fail(ArchiveCause::WriteOnly, "reading from an archive that stores");
}

void Archive::requireStoring() const
{
    requireOpen();
    if (!isStoring())
        fail(ArchiveCause::ReadOnly, "writing into an archive that loads");
}

void Archive::fail(ArchiveCause cause, const std::string& what) const
{
    throw ArchiveError(cause, name_.empty() ? what : name_ + ": " + what);
}

// ---- buffering ----

void Archive::fillBuffer()
{
    // Moves the unread tail to the front before refilling. With cur_ 100 and end_ 128, 28 bytes
    // move to offset 0 and new data lands from offset 28 on. The areas can overlap, hence memmove.
    if (cur_ < end_ && cur_ > 0)
        std::memmove(buf_, buf_ + cur_, end_ - cur_);
    end_ -= cur_;
    cur_ = 0;
    // A stream may deliver less than asked, so reading repeats until the buffer is full or a read
    // returns 0.
    while (end_ < bufSize_) {
        std::size_t got = stream_.read(buf_ + end_, bufSize_ - end_);
        if (got == 0)
            break;
        end_ += got;
    }
}

void Archive::writeBuffer()
{
    if (cur_ > 0) {
        std::size_t n = cur_;
        // Reset before the write, so that if the stream throws, the destructor does not send the
        // same bytes a second time.
        cur_ = 0;
        stream_.write(buf_, n);
    }
}

ByteStream& Archive::stream()
{
    requireOpen();
    flush();
    return stream_;
}

void Archive::flush()
{
    requireOpen();
    if (isStoring()) {
        writeBuffer();
    } else if (end_ > cur_) {
        // The stream is ahead of the archive by the unread bytes. With the stream at 4096, cur_
        // 100 and end_ 4096, 3996 bytes are unread and the stream goes back to 100.
        std::uint64_t unread = end_ - cur_;
        cur_ = end_ = 0;
        stream_.seek(stream_.position() - unread);
    } else {
        cur_ = end_ = 0;
    }
}

void Archive::close()
{
    if (closed_)
        return;
    // Must come before closed_ is set, because flush refuses a closed archive.
    flush();
    closed_ = true;
}

void Archive::abort() noexcept
{
    cur_ = end_ = 0;
    closed_ = true;
}

std::size_t Archive::read(void* dst, std::size_t n)
{
    requireLoading();
    auto* out = static_cast<std::uint8_t*>(dst);
    std::size_t done = 0;
    while (done < n) {
        if (cur_ == end_) {
            // Tried only when the buffer is empty, so bytes keep their order. For a read of 10000
            // with 96 bytes unread and a buffer of 4096, the 96 are copied first and the other
            // 9904 are asked of the stream directly.
            if (n - done >= bufSize_) {
                // Large reads bypass the buffer.
                std::size_t got = stream_.read(out + done, n - done);
                if (got == 0)
                    break;
                done += got;
                continue;
            }
            fillBuffer();
            if (cur_ == end_)
                break;
        }
        std::size_t take = std::min(n - done, end_ - cur_);
        std::memcpy(out + done, buf_ + cur_, take);
        cur_ += take;
        done += take;
    }
    return done;
}

void Archive::readExact(void* dst, std::size_t n)
{
    if (n == 0)
        return;
    // The direction is tested before the subtraction: while storing, end_ is 0 and cur_ is not, so
    // end_ - cur_ would wrap to a huge number.
    if (isLoading() && !closed_ && end_ - cur_ >= n) {
        std::memcpy(dst, buf_ + cur_, n);
        cur_ += n;
        return;
    }
    if (read(dst, n) != n)
        fail(ArchiveCause::EndOfFile, "unexpected end of data");
}

void Archive::write(const void* src, std::size_t n)
{
    requireStoring();
    const auto* in = static_cast<const std::uint8_t*>(src);
    if (n <= bufSize_ - cur_) {
        // An empty string_view may carry a null pointer, which memcpy must not get even for zero
        // bytes.
        if (n)
            std::memcpy(buf_ + cur_, in, n);
        cur_ += n;
        return;
    }
    // Earlier bytes go out first to keep the order. With 4000 of 4096 bytes buffered, a write of
    // 200 sends the 4000 and starts a new buffer with the 200; a write of 5000 sends the 4000 and
    // then goes straight to the stream.
    writeBuffer();
    if (n >= bufSize_) {
        stream_.write(in, n);
        return;
    }
    std::memcpy(buf_, in, n);
    cur_ = n;
}

std::uint64_t Archive::remainingBytes()
{
    if (closed_ || !isLoading())
        return 0;
    std::uint64_t len = stream_.length();
    std::uint64_t pos = stream_.position();
    // The stream position already lies past the buffered bytes, so those are added. Length 5000,
    // position 4096 and 96 bytes unread give 96 + 904 = 1000. A position beyond the length counts
    // as nothing left.
    return (end_ - cur_) + (len > pos ? len - pos : 0);
}

Archive& Archive::operator<<(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return putLE(bits);
}

Archive& Archive::operator<<(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return putLE(bits);
}

Archive& Archive::operator>>(float& v)
{
    auto bits = getLE<std::uint32_t>();
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

Archive& Archive::operator>>(double& v)
{
    auto bits = getLE<std::uint64_t>();
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

// ---- counts and strings ----

void Archive::writeCount(std::uint64_t n)
{
    // 65534 is stored as the two bytes FE FF; 65535 would look like the escape, so it becomes FF
    // FF followed by FF FF 00 00.
    if (n < 0xFFFF) {
        putLE(static_cast<std::uint16_t>(n));
    } else {
        if (n > 0xFFFFFFFFu)
            fail(ArchiveCause::Generic, "count too large to store");
        putLE(static_cast<std::uint16_t>(0xFFFF));
        putLE(static_cast<std::uint32_t>(n));
    }
}

std::uint32_t Archive::readCount()
{
    auto w = getLE<std::uint16_t>();
    if (w != 0xFFFF)
        return w;
    return getLE<std::uint32_t>();
}

std::uint32_t Archive::readCheckedCount(std::size_t minBytesPerElement)
{
    std::uint32_t n = readCount();
    std::uint64_t need = static_cast<std::uint64_t>(n) * minBytesPerElement;
    // The buffer is compared first, so the stream is asked for its length and position only when
    // the buffered bytes do not suffice. The product is taken in 64 bits, because a 32-bit one
    // could wrap and let a huge count through.
    if (need > end_ - cur_ && need > remainingBytes())
        fail(ArchiveCause::EndOfFile, "count of " + std::to_string(n) + " elements is beyond the end of the data");
    return n;
}

void Archive::writeString(std::string_view s)
{
    std::uint64_t n = s.size();
    if (n < 0xFF) {
        // A length of 300 is stored as FF 2C 01. The two-byte form stops below 0xFFFE because
        // readString takes that value as its Unicode marker; a length of 65534 therefore uses the
        // four-byte form.
        putLE(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        putLE(static_cast<std::uint8_t>(0xFF));
        putLE(static_cast<std::uint16_t>(n));
    } else {
        putLE(static_cast<std::uint8_t>(0xFF));
        putLE(static_cast<std::uint16_t>(0xFFFF));
        if (n < 0xFFFFFFFFu) {
            putLE(static_cast<std::uint32_t>(n));
        } else {
            putLE(static_cast<std::uint32_t>(0xFFFFFFFFu));
            putLE(n);
        }
    }
    write(s.data(), s.size());
}

std::string Archive::readString()
{
    bool wide = false;
    std::uint64_t len = 0;
    auto b = getLE<std::uint8_t>();
    if (b < 0xFF) {
        len = b;
    } else {
        auto w = getLE<std::uint16_t>();
        bool done = false;
        if (w == 0xFFFE) {
            // Unicode marker: the length follows again, in characters.
            wide = true;
            b = getLE<std::uint8_t>();
            if (b < 0xFF) {
                len = b;
                done = true;
            } else {
                w = getLE<std::uint16_t>();
            }
        }
        // Here w holds the length word of either form, unless a one-byte length after the marker
        // has settled it. FF FE FF 05 gives five wide characters and skips this; FF 2C 01 gives
        // 300 narrow ones.
        if (!done) {
            if (w < 0xFFFF) {
                len = w;
            } else {
                auto d = getLE<std::uint32_t>();
                len = d < 0xFFFFFFFFu ? d : getLE<std::uint64_t>();
            }
        }
    }
    std::uint64_t charSize = wide ? 2 : 1;
    // Divides the bytes left instead of multiplying len, which can be close to the 64-bit limit
    // and would wrap. Failing here keeps a damaged length from causing a huge allocation below.
    if (len > (end_ - cur_) / charSize && len > remainingBytes() / charSize)
        fail(ArchiveCause::EndOfFile, "string of " + std::to_string(len) + " characters is beyond the end of the data");
    if (!wide) {
        std::string s(static_cast<std::size_t>(len), '\0');
        readExact(s.data(), s.size());
        return s;
    }
    std::vector<std::uint16_t> units(static_cast<std::size_t>(len));
    for (auto& u : units)
        u = getLE<std::uint16_t>();
    return utf16ToCp1252(units);
}

// ---- objects: storing ----

std::uint32_t Archive::nextStoreIndex()
{
    // The same bound as in addLoadEntry, so whatever can be numbered while storing can also be
    // numbered while loading. It also keeps an index clear of the top bit used by kBigClassTag.
    if (storeCount_ >= kMaxMapCount)
        fail(ArchiveCause::BadIndex, "too many objects in one archive");
    return storeCount_++;
}

// Index 5 gives 0x8005 for a class and 0x0005 for an object. Index 0x7FFF for a class gives 0x7FFF
// and then 0x80007FFF.
void Archive::writeIndexTag(std::uint32_t index, bool isClass)
{
    if (index < kBigObjectTag) {
        putLE(static_cast<std::uint16_t>(isClass ? (kClassTag | index) : index));
    } else {
        putLE(kBigObjectTag);
        putLE(isClass ? (kBigClassTag | index) : index);
    }
}

void Archive::writeClass(const RuntimeClass& cls)
{
    requireStoring();
    if (const std::uint32_t* known = storeMap_.find(&cls)) {
        writeIndexTag(*known, true);
        return;
    }
    std::string_view name = cls.name();
    if (!cls.isSerializable())
        fail(ArchiveCause::BadClass, "class " + std::string(name) + " cannot be stored");
    // The reader finds the class by name alone, so the name must lead back to this very
    // descriptor. All checks run before the first byte is written.
    if (name.empty() || name.size() > kMaxClassNameLength || !isPrintableAscii(name) ||
        RuntimeClass::fromName(name) != &cls)
        fail(ArchiveCause::BadClass, "class " + std::string(name) + " is not registered for storing");
    std::uint32_t index = nextStoreIndex();
    putLE(kNewClassTag);
    putLE(cls.schemaNumber());
    putLE(static_cast<std::uint16_t>(name.size()));
    write(name.data(), name.size());
    storeMap_[&cls] = index;
}

void Archive::writeObject(const Object* obj)
{
    requireStoring();
    if (!obj) {
        putLE(kNullTag);
        return;
    }
    if (const std::uint32_t* known = storeMap_.find(obj)) {
        writeIndexTag(*known, false);
        return;
    }
    // The class takes its index before the object does, as on loading. The first object of an
    // archive is 2 and its class 1; a second object of that class is written with tag 0x8001 and
    // becomes 3.
    writeClass(obj->runtimeClass());
    // Entered before serialize runs, so an object that reaches itself through its members writes a
    // back-reference instead of recursing without end.
    storeMap_[obj] = nextStoreIndex();
    // Storing hands the object to its own serialize, which may update it.
    const_cast<Object*>(obj)->serialize(*this);
}

void Archive::reserveObjects(std::size_t n)
{
    // The number n is the total the map should hold, not an addition to what it holds now.
    if (!(mode_ & Load) && n > storeMap_.size())
        storeMap_.reserve(std::min<std::size_t>(n, kMaxMapCount));
}

void Archive::writeUniqueObject(const Object* obj)
{
    requireStoring();
    if (!obj) {
        putLE(kNullTag);
        return;
    }
    writeUniqueObjectStart(obj->runtimeClass());
    const_cast<Object*>(obj)->serialize(*this);
}

void Archive::writeUniqueObjectStart(const RuntimeClass& cls)
{
    requireStoring();
    writeClass(cls);
    // The index is used up though nobody keeps it: the reader adds an entry for this object too,
    // and without this step all later indices would be off by one.
    nextStoreIndex();
}

// ---- objects: loading ----

Archive::Tag Archive::readTag()
{
    Tag tag;
    auto w = getLE<std::uint16_t>();
    if (w == kNullTag) {
        tag.kind = Tag::Null;
    } else if (w == kNewClassTag) {
        // Must be tested before the class bit, which 0xFFFF also has set.
        tag.kind = Tag::NewClass;
    } else if (w == kBigObjectTag) {
        auto d = getLE<std::uint32_t>();
        tag.kind = (d & kBigClassTag) ? Tag::ClassRef : Tag::ObjectRef;
        tag.index = d & ~kBigClassTag;
        // The long form can spell null as well: 0x7FFF followed by a zero uint32.
        if (tag.kind == Tag::ObjectRef && tag.index == 0)
            tag.kind = Tag::Null;
    } else if (w & kClassTag) {
        tag.kind = Tag::ClassRef;
        tag.index = w & ~kClassTag;
    } else {
        tag.kind = Tag::ObjectRef;
        tag.index = w;
    }
    return tag;
}

std::uint32_t Archive::addLoadEntry(LoadEntry entry)
{
    if (loadMap_.size() >= kMaxMapCount)
        fail(ArchiveCause::BadIndex, "too many objects in one archive");
    // Grows by at least half the current size, so that large maps are not moved once per small
    // step. With a growth of 128, 128 entries make room for 256 and 1000 for 1500. Growing moves
    // the entries, so references into loadMap_ do not survive this call.
    if (loadMap_.size() == loadMap_.capacity())
        loadMap_.reserve(loadMap_.size() + std::max<std::size_t>(growth_, loadMap_.size() / 2));
    loadMap_.push_back(std::move(entry));
    return static_cast<std::uint32_t>(loadMap_.size() - 1);
}

const RuntimeClass* Archive::readNewClass(std::uint16_t* schema)
{
    auto stored = getLE<std::uint16_t>();
    auto len = getLE<std::uint16_t>();
    // Must precede the read below, which fills a fixed array of kMaxClassNameLength bytes.
    if (len == 0 || len > kMaxClassNameLength)
        fail(ArchiveCause::BadClass, "class name of " + std::to_string(len) + " bytes");
    char name[kMaxClassNameLength];
    readExact(name, len);
    std::string_view nameView(name, len);
    if (!isPrintableAscii(nameView))
        fail(ArchiveCause::BadClass, "class name with bytes outside printable ASCII");
    const RuntimeClass* cls = RuntimeClass::fromName(nameView);
    if (!cls || !cls->isSerializable() || !cls->isDynamicallyCreatable())
        fail(ArchiveCause::BadClass, "unknown class " + std::string(nameView));
    // A versionable class accepts another schema and can learn it through objectSchema(); for the
    // others the numbers must match exactly.
    if (stored != cls->schemaNumber() && !cls->isVersionable())
        fail(ArchiveCause::BadSchema, "class " + std::string(nameView) + " with schema " + std::to_string(stored) +
                                          " instead of " + std::to_string(cls->schemaNumber()));
    LoadEntry e;
    e.cls = cls;
    e.schema = stored;
    e.isClass = true;
    // Added before the caller adds the object, matching the order in which writeObject numbers the
    // two.
    addLoadEntry(std::move(e));
    *schema = stored;
    return cls;
}

const RuntimeClass* Archive::readClass(const RuntimeClass* expected, std::uint32_t* schema)
{
    requireLoading();
    Tag tag = readTag();
    const RuntimeClass* cls = nullptr;
    std::uint16_t stored = 0;
    switch (tag.kind) {
    case Tag::Null:
    // fail does not return, so cls is set once the switch is left.
    case Tag::ObjectRef: fail(ArchiveCause::BadIndex, "an object tag where a class was expected");
    case Tag::NewClass: cls = readNewClass(&stored); break;
    case Tag::ClassRef: {
        const LoadEntry& e = classEntry(tag.index);
        cls = e.cls;
        stored = e.schema;
        break;
    }
    }
    if (expected && !cls->isDerivedFrom(*expected))
        fail(ArchiveCause::BadClass,
             "class " + std::string(cls->name()) + " where " + std::string(expected->name()) + " was expected");
    if (schema)
        *schema = stored;
    return cls;
}

const Archive::LoadEntry& Archive::classEntry(std::uint32_t index) const
{
    if (index >= loadMap_.size() || !loadMap_[index].isClass)
        fail(ArchiveCause::BadIndex, "class index " + std::to_string(index) + " out of range");
    return loadMap_[index];
}

Object* Archive::readObject(const RuntimeClass* expected)
{
    return readObjectImpl(expected, false);
}

// Handles the three outcomes of a tag: null, an object seen before, or a new object to create and
// read. With owning set, a back-reference is refused if the object is still being read or already
// has an owner; without it, a cycle gets the pointer to a partly read object.
Object* Archive::readObjectImpl(const RuntimeClass* expected, bool owning)
{
    requireLoading();
    Tag tag = readTag();
    if (tag.kind == Tag::Null)
        return nullptr;
    if (tag.kind == Tag::ObjectRef) {
        // The test of cls rules out entry 0, which is neither a class nor an object.
        if (tag.index >= loadMap_.size() || loadMap_[tag.index].isClass || !loadMap_[tag.index].cls)
            fail(ArchiveCause::BadIndex, "object index " + std::to_string(tag.index) + " out of range");
        const LoadEntry& e = loadMap_[tag.index];
        if (e.gone)
            fail(ArchiveCause::BadIndex, "object " + std::to_string(tag.index) + " no longer exists");
        if (expected && !e.cls->isDerivedFrom(*expected))
            fail(ArchiveCause::BadClass, "object of class " + std::string(e.cls->name()) + " where " +
                                             std::string(expected->name()) + " was expected");
        if (owning && e.reading)
            fail(ArchiveCause::BadIndex, "object " + std::to_string(tag.index) + " is made to contain itself");
        if (owning && e.adopted)
            fail(ArchiveCause::BadIndex, "object " + std::to_string(tag.index) + " has two owners");
        return e.obj;
    }

    const RuntimeClass* cls = nullptr;
    std::uint16_t schema = 0;
    if (tag.kind == Tag::NewClass) {
        cls = readNewClass(&schema);
    } else {
        const LoadEntry& e = classEntry(tag.index);
        // Copied out because addLoadEntry below may move the entries and leave e dangling.
        cls = e.cls;
        schema = e.schema;
    }
    if (expected && !cls->isDerivedFrom(*expected))
        fail(ArchiveCause::BadClass, "object of class " + std::string(cls->name()) + " where " +
                                         std::string(expected->name()) + " was expected");

    std::unique_ptr<Object> created = cls->createObject();
    if (!created)
        fail(ArchiveCause::BadClass, "class " + std::string(cls->name()) + " cannot be created");
    Object* obj = created.get();
    LoadEntry e;
    e.cls = cls;
    e.obj = obj;
    e.held = true;
    e.reading = true;
    // The unique_ptr still owns the object during this call, so it is freed if the map is full or
    // cannot grow. Only afterwards does ownership pass to the entry.
    std::uint32_t index = addLoadEntry(std::move(e));
    created.release(); // the entry holds it now
    obj->loadLink_.archive = this;
    obj->loadLink_.index = index;

    // Set right before serialize, since each nested object overwrites it. An object that needs its
    // schema must ask for it before it reads other objects.
    objectSchema_ = schema;
    // If this throws, the entry stays held and marked as reading: adopt refuses the object and the
    // destructor deletes it.
    obj->serialize(*this);
    // The map may have grown while the object read its data.
    loadMap_[index].reading = false;
    return obj;
}

void Archive::mapObject(Object* obj)
{
    requireOpen();
    // Null takes no index in either direction.
    if (!obj)
        return;
    if (isStoring()) {
        if (!storeMap_.contains(obj))
            storeMap_[obj] = nextStoreIndex();
        return;
    }
    // No load link is set, so the archive does not notice when this object is deleted. It has to
    // live as long as references to it may be read.
    LoadEntry e;
    e.cls = &obj->runtimeClass();
    e.obj = obj;
    e.adopted = true; // never the archive's to give away or delete
    addLoadEntry(std::move(e));
}

// Moves ownership from the entry to the caller. The load link stays, so the archive can still
// learn that the new owner deleted the object and refuse later references to it.
std::unique_ptr<Object> Archive::adopt(Object* obj)
{
    // Lets readOwnedObject pass on a null tag as an empty pointer.
    if (!obj)
        return nullptr;
    LoadEntry* found = entryOf(obj);
    if (!found)
        fail(ArchiveCause::Generic, "adopting an object this archive did not read");
    LoadEntry& e = *found;
    const std::uint32_t index = obj->loadLink_.index;
    if (e.reading)
        fail(ArchiveCause::BadIndex, "object " + std::to_string(index) + " is made to contain itself");
    if (e.adopted)
        fail(ArchiveCause::BadIndex, "object " + std::to_string(index) + " has two owners");
    e.adopted = true;
    if (!e.held)
        return nullptr;
    e.held = false;
    return std::unique_ptr<Object>(e.obj);
}

std::vector<std::unique_ptr<Object>> Archive::releaseUnownedObjects()
{
    std::vector<std::unique_ptr<Object>> out;
    for (LoadEntry& e : loadMap_) {
        // Both are tested because forgetObject clears obj but leaves held as it was.
        if (e.held && e.obj) {
            e.adopted = true;
            e.held = false;
            out.push_back(std::unique_ptr<Object>(e.obj));
        }
    }
    return out;
}

std::uint32_t Archive::objectSchema() noexcept
{
    std::uint32_t s = objectSchema_;
    objectSchema_ = kNoObjectSchema;
    return s;
}

void writeLogFont(Archive& ar, const LogFont& font)
{
    std::uint8_t bytes[LogFont::kSize];
    font.encode(bytes);
    ar.write(bytes, sizeof bytes);
}

LogFont readLogFont(Archive& ar)
{
    std::uint8_t bytes[LogFont::kSize];
    // Throws on a short record, so decode gets only complete ones.
    ar.readExact(bytes, sizeof bytes);
    return LogFont::decode(bytes);
}

} // namespace platform
