/*
 * Keeps several block-structured database files open behind integer handles and makes the changes
 * of one writer go in together at the close or not at all. Block reads and writes pass through a
 * shared cache; changed blocks reach the file through WriteRaw on eviction or at the close. The
 * first change calls MarkDirty, which locks the file, starts a journal beside it and sets the
 * modified flag on disk. Close flushes the blocks and then clears that flag, or plays the journal
 * back if the session was spoiled or abandoned. RecoverFile does the same playback for a writer
 * that died.
 */
#include "pcbbridge/ddb_file.h"

#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ddb {

namespace {

// "DTYPE001", 3, 1, zero padded to 16 bytes.
constexpr std::uint8_t kIdentification[16] = {'D', 'T', 'Y', 'P', 'E', '0', '0', '1', 3, 1, 0, 0, 0, 0, 0, 0};
// Byte offsets in block 0, right after the 16 identification bytes. The fields up to the slot
// heads are 4 bytes wide and the flags from 152 on are 2 bytes wide; the heads have room for (152
// - 28) / 4 = 31 lists before they would run into the flags.
constexpr int kHeaderBlockCount = 16;
constexpr int kHeaderFirstFree = 20;
constexpr int kHeaderIndexRoot = 24;
constexpr int kHeaderSlotHeads = 28;
constexpr int kHeaderModified = 152;
constexpr int kHeaderIndexBusy = 154;
constexpr int kHeaderThirdFlag = 156;

// The journal: a 16-byte head (identification and the file's length at the
// start of the session), then entries of block number, old contents and a
// check sum over both; an entry whose sum does not match was torn by the
// writer's death before its block was overwritten, and ends the journal.
constexpr char kJournalMagic[8] = {'D', 'D', 'B', 'J', 'R', 'N', 'L', '1'};
constexpr int kJournalHeadSize = 16;
// The block number is at 0, the old contents at 4 and the check sum at 4 + kBlockSize. Entries
// have a fixed size, so playback can step through them without any length field.
constexpr int kJournalEntrySize = 4 + kBlockSize + 4;

// The block number goes in low byte first, whatever the byte order of the machine, so the sum also
// covers damage to the number and not just to the contents.
std::uint32_t journalSum(std::int32_t block, const std::uint8_t* data)
{
    // FNV-1a over the block number and the contents.
    std::uint32_t sum = 2166136261u;
    auto add = [&sum](std::uint8_t byte) { sum = (sum ^ byte) * 16777619u; };
    for (int i = 0; i < 4; ++i)
        add(static_cast<std::uint8_t>(static_cast<std::uint32_t>(block) >> (8 * i)));
    for (int i = 0; i < kBlockSize; ++i)
        add(data[i]);
    return sum;
}

// Succeeds only when all of `size` bytes were read. A short read is continued and an interrupted
// one repeated; the end of the file counts as failure, which is how a cut-off header or a partial
// last journal entry is noticed.
bool readAll(int fd, void* buffer, std::size_t size, off_t offset)
{
    auto* at = static_cast<std::uint8_t*>(buffer);
    while (size > 0) {
        ssize_t got = pread(fd, at, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

// The counterpart of readAll: it goes on after a partial write. On failure some of the bytes may
// already be in the file, so callers must treat the target range as undefined.
bool writeAll(int fd, const void* buffer, std::size_t size, off_t offset)
{
    const auto* at = static_cast<const std::uint8_t*>(buffer);
    while (size > 0) {
        ssize_t put = pwrite(fd, at, size, offset);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        at += put;
        size -= static_cast<std::size_t>(put);
        offset += put;
    }
    return true;
}

off_t blockOffset(std::int32_t block)
{
    // Widened before the multiplication; in 32 bits the product would overflow for blocks beyond 2
    // GB.
    return static_cast<off_t>(block) * kBlockSize;
}

std::string nativePath(const std::string& expanded)
{
    return platform::nativePathForEitherForm(expanded);
}

// A regular file opened without waiting (a pipe's name would wait for a
// writer); -1 for anything else.
int openRegular(const std::string& native, int mode)
{
    int fd = open(native.c_str(), mode | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    // The test is made on the open descriptor and not on the name, so what was checked is what
    // will be used.
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

// The characters that end a variable name in ExpandPath. '$' is among them, so "$A$B" is read as
// two names.
bool isNameEnd(char c)
{
    return c == '$' || c == '.' || c == '/' || c == ':' || c == '[' || c == '\\' || c == ']';
}

} // namespace

// Low byte first, put together in unsigned arithmetic because shifting a set bit into the sign of
// an int is not defined. The bytes FE FF FF FF give -2.
std::int32_t GetInt32(const std::uint8_t* at)
{
    std::uint32_t v = static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                      static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    return static_cast<std::int32_t>(v);
}

void PutInt32(std::uint8_t* at, std::int32_t value)
{
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The 16-bit cast before the signed one brings back the sign: FF FF is 65535 as an int and becomes
// -1.
std::int16_t GetInt16(const std::uint8_t* at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | at[1] << 8));
}

void PutInt16(std::uint8_t* at, std::int16_t value)
{
    auto v = static_cast<std::uint16_t>(value);
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

// Builds the whole of block 0 from the structure. Bytes outside the known fields become zero, so
// nothing else stored in that block survives a header write.
void EncodeHeader(const DdbHeader& header, Block& block)
{
    block.fill(0);
    std::memcpy(block.data(), kIdentification, sizeof kIdentification);
    PutInt32(&block[kHeaderBlockCount], header.block_count);
    PutInt32(&block[kHeaderFirstFree], header.first_free);
    PutInt32(&block[kHeaderIndexRoot], header.index_root);
    for (int k = 0; k < kSlotListCount; ++k)
        PutInt32(&block[kHeaderSlotHeads + 4 * k], header.slot_heads[k]);
    PutInt16(&block[kHeaderModified], header.modified);
    PutInt16(&block[kHeaderIndexBusy], header.index_busy);
    PutInt16(&block[kHeaderThirdFlag], header.third_flag);
}

// Leaves `header` untouched when the identification differs. The field values are taken as they
// stand; OpenFile checks the block count against the file's size.
bool DecodeHeader(const Block& block, DdbHeader& header)
{
    // Compared as a zero-terminated text.
    for (std::size_t i = 0; i < sizeof kIdentification; ++i) {
        if (block[i] != kIdentification[i])
            return false;
        // The pattern's first zero is at index 10, so bytes 11 to 15 of the block are not
        // compared.
        if (block[i] == 0)
            break;
    }
    header.block_count = GetInt32(&block[kHeaderBlockCount]);
    header.first_free = GetInt32(&block[kHeaderFirstFree]);
    header.index_root = GetInt32(&block[kHeaderIndexRoot]);
    for (int k = 0; k < kSlotListCount; ++k)
        header.slot_heads[k] = GetInt32(&block[kHeaderSlotHeads + 4 * k]);
    header.modified = GetInt16(&block[kHeaderModified]);
    header.index_busy = GetInt16(&block[kHeaderIndexBusy]);
    header.third_flag = GetInt16(&block[kHeaderThirdFlag]);
    return true;
}

std::string JournalPath(const std::string& nativePath)
{
    return nativePath + ".jnl";
}

// Everything known about one open file; its index in slots_ is the handle. ReleaseSlot puts it
// back to these defaults, and `in_use` decides whether a handle is valid.
struct DdbFiles::Slot {
    bool in_use = false;
    std::string path;     // as given
    std::string expanded; // for error texts
    std::string native;   // for the file system
    int fd = -1;
    bool writable = false;
    DdbHeader header;
    std::int32_t selected_class = 0;
    // Taken from a counter at each open or create, so a holder of a handle can tell that the slot
    // has since been reused for another file. Generation gives 0 for a handle that is not open.
    std::uint64_t generation = 0;
    // The session: open from the first change to the close.
    bool in_session = false;
    bool session_damaged = false;
    int journal_fd = -1;
    // Where the next entry goes. It moves on only after a complete write, so a failed entry is
    // overwritten by the next one.
    off_t journal_end = 0;
    std::int32_t journal_base_count = 0; // blocks that existed at the start
    // One flag for each block that existed at the start. Only the first old version of a block may
    // be saved: a later one would already contain changes of this session.
    std::vector<bool> journaled;
};

// The callback holds `this`, so the object must stay at the address where it was constructed.
DdbFiles::DdbFiles(std::size_t cacheBlocks) : slots_(kMaxOpenFiles), cache_blocks_(cacheBlocks)
{
    // A written block leaves the cache for its file; a failure there spoils
    // the session of that file.
    write_back_ = [this](const DdbBlockCache::Entry& entry) {
        if (WriteRaw(entry.handle, entry.block, entry.data) == 0)
            return true;
        MarkSessionDamaged(entry.handle);
        return false;
    };
}

// Files still open are closed normally, so their changes go in; call AbandonFile first to lose
// them. The spool folder goes only if it is empty, since rmdir refuses a folder with files in it.
DdbFiles::~DdbFiles()
{
    for (int h = 0; h < kMaxOpenFiles; ++h)
        if (slots_[h].in_use)
            CloseFile(h);
    if (!private_spool_folder_.empty())
        rmdir(private_spool_folder_.c_str());
}

// Returns -1 so that callers can write `return Fail(...)`. An empty text leaves the former one in
// place, so a failure reported without a text keeps the names of an earlier one.
int DdbFiles::Fail(DdbError code, const std::string& fileText, const std::string& itemText)
{
    error_.code = code;
    if (!fileText.empty())
        error_.file_text = fileText;
    if (!itemText.empty())
        error_.item_text = itemText;
    return -1;
}

int DdbFiles::FailIn(int handle, DdbError code, const std::string& itemText)
{
    return Fail(code, FileText(handle), itemText);
}

DdbFiles::Slot* DdbFiles::OpenSlot(int handle)
{
    if (handle < 0 || handle >= kMaxOpenFiles || !slots_[handle].in_use)
        return nullptr;
    return &slots_[handle];
}

const DdbFiles::Slot* DdbFiles::OpenSlot(int handle) const
{
    if (handle < 0 || handle >= kMaxOpenFiles || !slots_[handle].in_use)
        return nullptr;
    return &slots_[handle];
}

bool DdbFiles::IsOpen(int handle) const
{
    return OpenSlot(handle) != nullptr;
}

bool DdbFiles::IsWritable(int handle) const
{
    const Slot* slot = OpenSlot(handle);
    return slot && slot->writable;
}

// Checks only the range of the handle, throwing std::out_of_range outside it, and not whether the
// file is open. Changes made through the reference reach the file with the next header write, so a
// caller needs MarkDirty first to have a session for them.
DdbHeader& DdbFiles::Header(int handle)
{
    return slots_.at(static_cast<std::size_t>(handle)).header;
}

std::int32_t& DdbFiles::SelectedClass(int handle)
{
    return slots_.at(static_cast<std::size_t>(handle)).selected_class;
}

std::uint64_t DdbFiles::Generation(int handle) const
{
    const Slot* slot = OpenSlot(handle);
    return slot ? slot->generation : 0;
}

void DdbFiles::MarkSessionDamaged(int handle)
{
    if (Slot* slot = OpenSlot(handle))
        slot->session_damaged = true;
}

std::string DdbFiles::FileText(int handle) const
{
    const Slot* slot = OpenSlot(handle);
    return slot ? slot->expanded : std::string();
}

// Replaces a leading '~' and $NAME variables, then turns slashes into backslashes. A name is tried
// as written and then in upper case, so "$lib/a" with only LIB=/x set gives "\x\a". An unknown
// variable stays in the text as "$name".
std::string DdbFiles::ExpandPath(const std::string& text) const
{
    std::string out;
    std::size_t i = 0;
    if (!text.empty() && text[0] == '~') {
        if (const char* home = std::getenv("HOME")) {
            out = home;
            i = 1;
        }
    }
    while (i < text.size()) {
        if (text[i] != '$') {
            out += text[i++];
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && !isNameEnd(text[end]))
            ++end;
        std::string name = text.substr(i + 1, end - i - 1);
        // Overlong names give up the whole expansion: the text comes back as it was, with its
        // slashes unchanged.
        if (name.size() >= 199)
            return text;
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (!value && !name.empty()) {
            std::string upper = name;
            for (char& c : upper)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            value = std::getenv(upper.c_str());
        }
        out += value ? std::string(value) : "$" + name;
        // The character that ended the name is not skipped; the next round copies it or starts
        // another variable with it.
        i = end;
    }
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

int DdbFiles::TakeFreeSlot()
{
    for (int h = 0; h < kMaxOpenFiles; ++h)
        if (!slots_[h].in_use)
            return h;
    return -1;
}

// The cache is created on first use and released by Close once no file is open, so callers must be
// ready to find it missing.
int DdbFiles::InitCache()
{
    if (!cache_) {
        try {
            cache_ = std::make_unique<DdbBlockCache>(cache_blocks_);
        } catch (const std::bad_alloc&) {
            return Fail(DdbError::OutOfMemory);
        }
    }
    return 0;
}

// A hit may be dirty and is then newer than the file. With `read` false the contents of a new
// entry mean nothing until the caller fills them, which saves a read when the whole block is
// replaced. Use the pointer before asking for another block, as Take may evict this one.
DdbBlockCache::Entry* DdbFiles::CachedBlock(int handle, std::int32_t block, bool read)
{
    if (!cache_ && InitCache() < 0)
        return nullptr;
    if (DdbBlockCache::Entry* hit = cache_->Find(handle, block))
        return hit;
    DdbBlockCache::Entry* entry = cache_->Take(handle, block, write_back_);
    if (!entry)
        return nullptr;
    if (read && ReadRaw(slots_[static_cast<std::size_t>(handle)], block, entry->data) < 0) {
        // Otherwise a later Find would return this entry as if it held the block.
        cache_->Drop(handle, block);
        return nullptr;
    }
    return entry;
}

int DdbFiles::FlushFile(int handle)
{
    if (!cache_)
        return 0;
    for (DdbBlockCache::Entry* entry : cache_->DirtyEntries(handle)) {
        if (WriteRaw(handle, entry->block, entry->data) < 0)
            return -1;
        // Cleared only after the write succeeded, so a block that failed is still known as
        // unwritten.
        entry->dirty = false;
    }
    return 0;
}

void DdbFiles::ReleaseSlot(Slot& slot)
{
    if (slot.journal_fd >= 0)
        close(slot.journal_fd);
    if (slot.fd >= 0)
        close(slot.fd); // also drops the writer's lock
    slot = Slot{};
}

// An existing empty regular file may be taken over; one with contents, or anything that is not a
// regular file, is refused.
int DdbFiles::CreateFile(const std::string& path)
{
    if (path.empty() || path.size() > kMaxPathLength)
        return Fail(DdbError::BadArgument, path);
    std::string expanded = ExpandPath(path);
    std::string native = nativePath(expanded);
    struct stat info {};
    if (stat(native.c_str(), &info) == 0 && (info.st_size > 0 || !S_ISREG(info.st_mode)))
        return Fail(DdbError::CannotCreate, expanded);
    int handle = TakeFreeSlot();
    if (handle < 0)
        return Fail(DdbError::TooManyFiles, expanded);
    // Done before the open, so that a lack of memory does not leave a new empty file behind.
    if (InitCache() < 0)
        return -1;
    int fd = open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return Fail(DdbError::CannotCreate, expanded);
    // Removes blocks cached under this handle number for a file that had it before.
    cache_->DropFile(handle);
    Slot& slot = slots_[handle];
    slot.in_use = true;
    slot.path = path;
    slot.expanded = expanded;
    slot.native = native;
    slot.fd = fd;
    slot.writable = true;
    slot.header = DdbHeader{};
    slot.generation = next_generation_++;
    // The new header is the session's first change: a writer that dies
    // before the close leaves an empty file behind.
    if (MarkDirty(handle) < 0) {
        ReleaseSlot(slot);
        return -1;
    }
    return handle;
}

// Takes no lock: a writable file is locked only at its first change, so until then several
// processes may hold it open.
int DdbFiles::OpenFile(const std::string& path, int writable)
{
    if (path.empty() || path.size() > kMaxPathLength || (writable != 0 && writable != 1))
        return Fail(DdbError::BadArgument, path);
    std::string expanded = ExpandPath(path);
    int handle = TakeFreeSlot();
    if (handle < 0)
        return Fail(DdbError::TooManyFiles, expanded);
    if (InitCache() < 0)
        return -1;
    std::string native = nativePath(expanded);
    int fd = openRegular(native, writable ? O_RDWR : O_RDONLY);
    if (fd < 0)
        return Fail(DdbError::CannotOpen, expanded);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
        close(fd);
        return Fail(DdbError::CannotOpen, expanded);
    }
    Block block{};
    DdbHeader header;
    if (!readAll(fd, block.data(), kBlockSize, 0)) {
        close(fd);
        return Fail(DdbError::Io, expanded);
    }
    if (!DecodeHeader(block, header)) {
        close(fd);
        return Fail(DdbError::NotADatabase, expanded);
    }
    if (header.modified != 0) {
        // Closed uncleanly, or being changed: RecoverFile tells which.
        close(fd);
        return Fail(DdbError::Inconsistent, expanded);
    }
    // Block 0 is counted too, so the least count is 1. A count of 10 in a file of 9 whole blocks
    // is refused; a file longer than its count is accepted.
    if (header.block_count < 1 || header.block_count > info.st_size / kBlockSize) {
        close(fd);
        return Fail(DdbError::Inconsistent, expanded);
    }
    // Any nonzero value read from disk becomes -1, which Close leaves alone; Close resets only the
    // value 1.
    if (header.third_flag != 0)
        header.third_flag = -1;
    cache_->DropFile(handle);
    Slot& slot = slots_[handle];
    slot.in_use = true;
    slot.path = path;
    slot.expanded = expanded;
    slot.native = native;
    slot.fd = fd;
    slot.writable = writable == 1;
    slot.header = header;
    slot.generation = next_generation_++;
    return handle;
}

int DdbFiles::CloseFile(int handle)
{
    return Close(handle, false);
}

int DdbFiles::AbandonFile(int handle)
{
    return Close(handle, true);
}

int DdbFiles::Close(int handle, bool abandon)
{
    Slot* slot = OpenSlot(handle);
    if (!slot)
        return Fail(DdbError::BadArgument);
    int result = 0;
    bool keepJournal = false;
    if (abandon)
        slot->session_damaged = true;
    // A failed flush spoils the session as well, so the test below then rolls back instead of
    // committing a part of the blocks.
    if (slot->in_session && !slot->session_damaged && FlushFile(handle) < 0)
        slot->session_damaged = true;
    // After the flush, and before any rollback: cached blocks of a spoiled session must not be
    // written any more.
    if (cache_)
        cache_->DropFile(handle);
    if (slot->in_session && slot->session_damaged) {
        // The session's changes do not go in: the file goes back to where
        // the session started, and the failure that spoiled the session
        // stays the last error.
        if (RollBack(*slot) < 0) {
            result = Fail(DdbError::Io, slot->expanded);
            keepJournal = true; // RecoverFile plays it back later
        } else if (!abandon) {
            // A rollback that was asked for is a success; one forced by a failure is reported,
            // although the file itself is restored.
            result = -1;
        }
    } else {
        if (slot->header.third_flag == 1)
            slot->header.third_flag = 0;
        slot->header.modified = 0;
        // The cleared flag is written after the changed blocks, so it is not set to 0 while blocks
        // are still waiting in the cache. Without a session nothing was changed and nothing is
        // written.
        if (slot->writable && slot->in_session && WriteHeader(handle) < 0) {
            result = -1;
            keepJournal = RollBack(*slot) < 0;
        }
    }
    if (slot->in_session)
        EndSession(*slot, keepJournal);
    if (slot->fd >= 0 && close(slot->fd) != 0 && result == 0)
        result = Fail(DdbError::Io, slot->expanded);
    // Keeps ReleaseSlot from closing the same descriptor number again, which may by then belong to
    // another file.
    slot->fd = -1;
    ReleaseSlot(*slot);
    bool anyOpen = false;
    for (const Slot& other : slots_)
        anyOpen = anyOpen || other.in_use;
    if (!anyOpen)
        cache_.reset();
    return result;
}

// Block 0 is the header and is not open to callers. With a count of 5 the valid numbers are 1 to
// 4.
int DdbFiles::CheckBlockNumber(int handle, std::int32_t block)
{
    Slot* slot = OpenSlot(handle);
    if (!slot)
        return Fail(DdbError::BadArgument);
    if (block < 1 || block >= slot->header.block_count)
        return FailIn(handle, DdbError::Inconsistent);
    return 0;
}

int DdbFiles::ReadRaw(Slot& slot, std::int32_t block, Block& out)
{
    if (!readAll(slot.fd, out.data(), kBlockSize, blockOffset(block)))
        return Fail(DdbError::Io, slot.expanded);
    return 0;
}

// Hands out a copy, so the caller's block is not affected by later eviction. Changes that are
// still only in the cache are seen.
int DdbFiles::ReadBlock(int handle, std::int32_t block, Block& out)
{
    if (CheckBlockNumber(handle, block) < 0)
        return -1;
    DdbBlockCache::Entry* entry = CachedBlock(handle, block, true);
    if (!entry)
        return -1;
    out = entry->data;
    return 0;
}

// Takes the writer's lock, then writes the journal head and the old header to the journal before
// anything in the file changes. On failure the lock is given back and the file is as before.
int DdbFiles::BeginSession(int handle)
{
    Slot& slot = slots_[handle];
    if (flock(slot.fd, LOCK_EX | LOCK_NB) != 0)
        return FailIn(handle, DdbError::Inconsistent); // another writer has the file
    struct stat info {};
    Block original{};
    // A file just created is shorter than a block and has no header to save; its journal records
    // length 0 and playback empties it.
    bool haveHeader = fstat(slot.fd, &info) == 0 && info.st_size >= kBlockSize;
    if (haveHeader && ReadRaw(slot, 0, original) < 0) {
        flock(slot.fd, LOCK_UN);
        return -1;
    }
    std::string journal = JournalPath(slot.native);
    int fd = open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        flock(slot.fd, LOCK_UN);
        return Fail(DdbError::Io, journal);
    }
    std::uint8_t head[kJournalHeadSize] = {};
    std::memcpy(head, kJournalMagic, sizeof kJournalMagic);
    std::int64_t length = info.st_size;
    for (int i = 0; i < 8; ++i)
        head[8 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(length) >> (8 * i));
    slot.journal_fd = fd;
    slot.journal_end = kJournalHeadSize;
    slot.journal_base_count = static_cast<std::int32_t>(info.st_size / kBlockSize);
    // These fields must be set before JournalOriginal is called below, which uses all of them.
    slot.journaled.assign(static_cast<std::size_t>(slot.journal_base_count), false);
    if (!writeAll(fd, head, sizeof head, 0) || (haveHeader && JournalOriginal(slot, 0) < 0)) {
        close(fd);
        unlink(journal.c_str());
        slot.journal_fd = -1;
        flock(slot.fd, LOCK_UN);
        return Fail(DdbError::Io, journal);
    }
    slot.in_session = true;
    slot.session_damaged = false;
    return 0;
}

// Must run before the block is first overwritten in the file. It does nothing for a block saved
// already or one added in this session, as playback removes the latter by cutting the file to its
// old length.
int DdbFiles::JournalOriginal(Slot& slot, std::int32_t block)
{
    if (block >= slot.journal_base_count || slot.journaled[static_cast<std::size_t>(block)])
        return 0;
    std::uint8_t entry[kJournalEntrySize];
    Block original{};
    // Read from the file and not through the cache, which may already hold the new contents.
    if (ReadRaw(slot, block, original) < 0)
        return -1;
    PutInt32(entry, block);
    std::memcpy(entry + 4, original.data(), kBlockSize);
    PutInt32(entry + 4 + kBlockSize, static_cast<std::int32_t>(journalSum(block, original.data())));
    if (!writeAll(slot.journal_fd, entry, sizeof entry, slot.journal_end))
        return Fail(DdbError::Io, JournalPath(slot.native));
    slot.journal_end += kJournalEntrySize;
    slot.journaled[static_cast<std::size_t>(block)] = true;
    return 0;
}

namespace {

// Plays a journal back into the file open as `fd`; false when the journal
// cannot be read or the file cannot be written.
bool playBackJournal(int fd, const std::string& journal)
{
    int jfd = open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (jfd < 0)
        return false;
    std::uint8_t head[kJournalHeadSize];
    bool ok = readAll(jfd, head, sizeof head, 0) && std::memcmp(head, kJournalMagic, sizeof kJournalMagic) == 0;
    std::int64_t length = 0;
    for (int i = 0; ok && i < 8; ++i)
        length |= static_cast<std::int64_t>(head[8 + i]) << (8 * i);
    off_t at = kJournalHeadSize;
    std::uint8_t entry[kJournalEntrySize];
    // An incomplete entry at the end makes readAll fail, which ends the loop without counting as
    // an error.
    while (ok && readAll(jfd, entry, sizeof entry, at)) {
        std::int32_t block = GetInt32(entry);
        auto sum = static_cast<std::uint32_t>(GetInt32(entry + 4 + kBlockSize));
        if (block < 0 || static_cast<std::int64_t>(block) * kBlockSize >= length || sum != journalSum(block, entry + 4))
            break; // torn: its block was never overwritten
        ok = writeAll(fd, entry + 4, kBlockSize, blockOffset(block));
        at += kJournalEntrySize;
    }
    // Cuts off blocks added in the session: if the file began with 4 blocks and grew to 6, the
    // last 2 go. Playing the same journal again gives the same result, so an interrupted playback
    // can be repeated.
    ok = ok && ftruncate(fd, static_cast<off_t>(length)) == 0 && fsync(fd) == 0;
    close(jfd);
    return ok;
}

} // namespace

// Restores the file but not the slot: apart from the flag, the header in memory keeps the
// session's values. The slot is therefore fit only for closing afterwards, and its cached blocks
// must have been dropped before.
int DdbFiles::RollBack(Slot& slot)
{
    std::string journal = JournalPath(slot.native);
    if (!playBackJournal(slot.fd, journal))
        return -1;
    slot.header.modified = 0;
    return 0;
}

void DdbFiles::EndSession(Slot& slot, bool keepJournal)
{
    if (slot.journal_fd >= 0) {
        close(slot.journal_fd);
        slot.journal_fd = -1;
        // Removed while the lock is still held; after the unlock another writer could have a
        // journal of its own under this name.
        if (!keepJournal)
            unlink(JournalPath(slot.native).c_str());
    }
    flock(slot.fd, LOCK_UN);
    slot.in_session = false;
    slot.session_damaged = false;
}

// Saves the old contents first, so a block is not overwritten while its original is missing from
// the journal. The hook, if set, can refuse the write, which then counts as a failed one.
int DdbFiles::WriteRaw(int handle, std::int32_t block, const Block& data)
{
    Slot& slot = slots_[handle];
    if (JournalOriginal(slot, block) < 0)
        return -1;
    if (write_hook_ && !write_hook_(handle, block))
        return Fail(DdbError::Io, slot.expanded);
    if (!writeAll(slot.fd, data.data(), kBlockSize, blockOffset(block)))
        return Fail(DdbError::Io, slot.expanded);
    return 0;
}

int DdbFiles::WriteHeader(int handle)
{
    Block block{};
    EncodeHeader(slots_[handle].header, block);
    return WriteRaw(handle, 0, block);
}

// To be called before a change to the blocks or the header. The modified flag also tells that a
// session is open, so further calls return at once.
int DdbFiles::MarkDirty(int handle)
{
    Slot* slot = OpenSlot(handle);
    if (!slot || !slot->writable)
        return Fail(DdbError::BadArgument, FileText(handle));
    if (slot->header.modified != 0)
        return 0;
    // Before the flag is set, so that the journal gets the header with the flag still 0 and
    // playback restores it that way.
    if (BeginSession(handle) < 0)
        return -1;
    slot->header.modified = 1;
    if (WriteHeader(handle) < 0) {
        slot->session_damaged = true;
        return Fail(DdbError::Io, slot->expanded);
    }
    return 0;
}

// Puts the block into the cache only; it reaches the file on eviction or at the close. The
// original is journaled here already, so a journal that cannot be written fails this call and not
// a later eviction.
int DdbFiles::WriteBlock(int handle, std::int32_t block, const Block& data)
{
    if (CheckBlockNumber(handle, block) < 0)
        return -1;
    if (!slots_[handle].writable)
        return FailIn(handle, DdbError::BadArgument);
    if (MarkDirty(handle) < 0 || JournalOriginal(slots_[static_cast<std::size_t>(handle)], block) < 0)
        return -1;
    DdbBlockCache::Entry* entry = CachedBlock(handle, block, false);
    if (!entry)
        return -1;
    entry->data = data;
    entry->dirty = true;
    return 0;
}

// Takes the head of the free list, or extends the file when the list is empty (-1). With
// first_free 7 and block 7 linking to 3, it returns 7 and first_free becomes 3; with an empty list
// and a count of 10, it returns 10 and the count becomes 11. The block comes back filled with
// zeros.
std::int32_t DdbFiles::AllocBlock(int handle)
{
    Slot* slot = OpenSlot(handle);
    if (!slot || !slot->writable)
        return Fail(DdbError::BadArgument, FileText(handle));
    if (MarkDirty(handle) < 0)
        return -1;
    DdbHeader& header = slot->header;
    std::int32_t block;
    if (header.first_free == -1) {
        if (header.block_count == INT32_MAX)
            return FailIn(handle, DdbError::Io);
        // Raised before WriteBlock below, whose range check would otherwise refuse the new number.
        block = header.block_count++;
    } else {
        block = header.first_free;
        if (block < 1 || block >= header.block_count)
            return FailIn(handle, DdbError::Inconsistent);
        DdbBlockCache::Entry* free = CachedBlock(handle, block, true);
        if (!free)
            return -1;
        std::int32_t next = GetInt32(free->data.data());
        // A block in use or a link out of range means a damaged list; following it could hand out
        // a block that still holds data, or the header.
        if (free->data[kKindByte] != static_cast<std::uint8_t>(BlockKind::Free) ||
            (next != -1 && (next < 1 || next >= header.block_count)))
            return FailIn(handle, DdbError::Inconsistent);
        header.first_free = next;
    }
    if (WriteBlock(handle, block, Block{}) < 0)
        return -1;
    return block;
}

// Puts the block at the head of the free list, so the block freed last is allocated first. With
// first_free 3, freeing 7 stores 3 in block 7 and makes 7 the head.
int DdbFiles::FreeBlock(int handle, std::int32_t block)
{
    Slot* slot = OpenSlot(handle);
    if (!slot || !slot->writable || block < 1 || block >= slot->header.block_count)
        return Fail(DdbError::BadArgument, FileText(handle));
    DdbBlockCache::Entry* old = CachedBlock(handle, block, true);
    if (!old)
        return -1;
    // Freeing a block twice would link the list into a loop and hand the same block out more than
    // once.
    if (old->data[kKindByte] == static_cast<std::uint8_t>(BlockKind::Free))
        return FailIn(handle, DdbError::BadArgument);
    Block freed{};
    PutInt32(freed.data(), slot->header.first_free);
    freed[kKindByte] = static_cast<std::uint8_t>(BlockKind::Free);
    if (WriteBlock(handle, block, freed) < 0)
        return -1;
    // Only after the block was written as free, so a failure leaves the list as it was.
    slot->header.first_free = block;
    return 0;
}

// BAETMP is used as a bare prefix with no separator added, so its last part may become the start
// of the file name. Otherwise a private folder is made once and reused; an empty result then means
// that it could not be made.
std::string DdbFiles::SpoolFolder()
{
    if (const char* prefix = std::getenv("BAETMP"))
        return platform::nativePathForEitherForm(prefix);
    if (private_spool_folder_.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ddbspool-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) // mode 0700: a folder of this process alone
            return {};
        private_spool_folder_ = buffer.data();
    }
    return private_spool_folder_ + "/";
}

int DdbFiles::CreateSpoolFile(std::string& name)
{
    std::string prefix = SpoolFolder();
    // An empty prefix is an error only without BAETMP, since that variable may itself be empty.
    if (prefix.empty() && !std::getenv("BAETMP"))
        return Fail(DdbError::CannotCreate);
    if (prefix.size() > 180)
        prefix.resize(180);
    temp_counter_ = (temp_counter_ + 1) % 1000;
    // Keeps the number at six digits, 100000 to 999999: a sum of 1800005 leaves 5 and gives
    // 100005. The counter makes calls within the same second start at different numbers.
    long number = static_cast<long>((static_cast<unsigned long>(std::time(nullptr)) + temp_counter_) % 900000) + 100000;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix + "&" + std::to_string(number) + ".tmp";
        // Exclusive creation: a name that exists, or a link planted under it,
        // is never opened.
        int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            name = candidate;
            return fd;
        }
        // Only a name already taken is worth another try; a missing folder or lacking rights would
        // fail for the next number too.
        if (errno != EEXIST)
            break;
        number = number == 999999 ? 100000 : number + 1;
    }
    return Fail(DdbError::CannotCreate, prefix);
}

// Brings a file that OpenFile refuses back to its last committed state if a journal is there.
// `found` tells what was met: Clean, RolledBack, or NoJournal when flags are set and nothing was
// played back; in that case the file is left unchanged. Call it while no handle here has a session
// on the file, as the lock would be refused.
int DdbFiles::RecoverFile(const std::string& path, DdbRecovery& found)
{
    found = DdbRecovery::Clean;
    if (path.empty() || path.size() > kMaxPathLength)
        return Fail(DdbError::BadArgument, path);
    std::string expanded = ExpandPath(path);
    std::string native = nativePath(expanded);
    int fd = openRegular(native, O_RDWR);
    if (fd < 0)
        return Fail(DdbError::CannotOpen, expanded);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return Fail(DdbError::Inconsistent, expanded); // its writer is alive
    }
    Block block{};
    DdbHeader header;
    std::string journal = JournalPath(native);
    bool haveJournal = access(journal.c_str(), F_OK) == 0;
    bool readable = readAll(fd, block.data(), kBlockSize, 0);
    int result = 0;
    if (readable && !DecodeHeader(block, header)) {
        result = Fail(DdbError::NotADatabase, expanded);
    } else if ((!readable || header.modified != 0) && haveJournal) {
        // A dead writer's session (a header torn or cut off included).
        if (playBackJournal(fd, journal)) {
            // Only after a complete playback; if that fails, the journal stays for another try.
            unlink(journal.c_str());
            found = DdbRecovery::RolledBack;
        } else {
            result = Fail(DdbError::Io, journal);
        }
    } else if (!readable) {
        result = Fail(DdbError::Io, expanded);
    } else if (header.modified != 0 || header.index_busy != 0) {
        found = DdbRecovery::NoJournal;
    } else if (haveJournal) {
        unlink(journal.c_str()); // the session committed before its journal went
    }
    // Also gives up the lock, which was held over the playback and the removal of the journal.
    close(fd);
    return result;
}

// Accepts the file in its present state: it resets both flags and undoes nothing. That suits a
// file for which RecoverFile reported NoJournal; the block count and list heads are written back
// as read.
int DdbFiles::ClearFlags(const std::string& path)
{
    std::string expanded = ExpandPath(path);
    std::string native = nativePath(expanded);
    int fd = openRegular(native, O_RDWR);
    if (fd < 0)
        return Fail(DdbError::CannotOpen, expanded);
    Block block{};
    DdbHeader header;
    int result = 0;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        result = Fail(DdbError::Inconsistent, expanded);
    else if (!readAll(fd, block.data(), kBlockSize, 0))
        result = Fail(DdbError::Io, expanded);
    else if (!DecodeHeader(block, header))
        result = Fail(DdbError::NotADatabase, expanded);
    else {
        header.modified = 0;
        header.index_busy = 0;
        EncodeHeader(header, block);
        if (!writeAll(fd, block.data(), kBlockSize, 0) || fsync(fd) != 0)
            result = Fail(DdbError::Io, expanded);
    }
    close(fd);
    return result;
}

} // namespace ddb
