// The bottom layer of the design database access layer: database files of
// 512-byte blocks, the table of open files, a block cache shared by all open
// files, allocating and freeing blocks, the "modified" guard in the header
// with its rollback journal, spool files, and the last error.
//
// Every change of a writable file runs in a session that starts at its first
// change and ends when the file is closed. Before a block that existed at the
// start of the session is overwritten for the first time, its old contents go
// to the journal "<file>.jnl"; a clean close writes the header (the commit)
// and deletes the journal. A session that failed half-way (see
// MarkSessionDamaged) is rolled back at close instead, and a file whose writer
// died is rolled back by RecoverFile. The writer holds an exclusive lock on
// the file during the session, so a dead writer is told from a live one.
#pragma once

#include "pcbbridge/ddb_block_cache.h"
#include "pcbbridge/ddb_error.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ddb {

constexpr int kBlockSize = 512;
constexpr int kMaxOpenFiles = 20;
// Blocks the cache holds at most (4 MB): an index of 100,000 entries and the
// blocks an element store touches stay in memory.
constexpr std::size_t kDefaultCacheBlocks = 8192;
constexpr int kSlotListCount = 31;
constexpr std::size_t kMaxPathLength = 200;
constexpr int kKindByte = 511;

using Block = std::array<std::uint8_t, kBlockSize>;

// The kind byte (offset 511) of every block but the header.
enum class BlockKind : std::uint8_t {
    Free = 255,
    IndexNode = 254,
    Record = 253,
    Slot = 252,
};

// Block 0 of a database file.
struct DdbHeader {
    std::int32_t block_count = 1;
    std::int32_t first_free = -1;
    std::int32_t index_root = -1;
    std::array<std::int32_t, kSlotListCount> slot_heads{};
    std::int16_t modified = 0;
    std::int16_t index_busy = 0;
    std::int16_t third_flag = 0;

    DdbHeader() { slot_heads.fill(-1); }
};

void EncodeHeader(const DdbHeader& header, Block& block);
// False when the identification differs.
bool DecodeHeader(const Block& block, DdbHeader& header);

// Little-endian fields inside blocks.
std::int32_t GetInt32(const std::uint8_t* at);
void PutInt32(std::uint8_t* at, std::int32_t value);
std::int16_t GetInt16(const std::uint8_t* at);
void PutInt16(std::uint8_t* at, std::int16_t value);

// A test seam: asked before every block goes to a database file (the cache
// holds written blocks until it needs the room or the file is closed); false
// makes that write fail as an I/O failure would.
using DdbWriteHook = std::function<bool(int handle, std::int32_t block)>;

// What RecoverFile found.
enum class DdbRecovery {
    Clean,      // the file was closed cleanly; a stale journal, if any, was removed
    RolledBack, // the journal of a dead writer was played back
    NoJournal,  // the flags are set but there is no journal to play back
};

class DdbFiles {
public:
    explicit DdbFiles(std::size_t cacheBlocks = kDefaultCacheBlocks);
    ~DdbFiles();
    DdbFiles(const DdbFiles&) = delete;
    DdbFiles& operator=(const DdbFiles&) = delete;

    // Each answers a handle or 0, or -1 with the error state set.
    int CreateFile(const std::string& path);
    int OpenFile(const std::string& path, int writable);
    // Commits the changes of the session (-1 when they could not go in: a
    // session spoiled by a failed change is rolled back).
    int CloseFile(int handle);
    // Closes the file and takes back every change of the session; 0 when
    // the file is as it was before the session.
    int AbandonFile(int handle);
    int ReadBlock(int handle, std::int32_t block, Block& out);
    int WriteBlock(int handle, std::int32_t block, const Block& data);
    std::int32_t AllocBlock(int handle);
    int FreeBlock(int handle, std::int32_t block);
    int MarkDirty(int handle);

    // "$name" and a leading "~" expanded from the environment, "/" as "\".
    std::string ExpandPath(const std::string& text) const;
    // A new spool file, made with exclusive creation, open for reading and
    // writing; its file descriptor (the name in `name`), or -1 with code 2.
    int CreateSpoolFile(std::string& name);
    // The expanded path of an open file, for error texts.
    std::string FileText(int handle) const;

    // Plays back the journal of a writer that died (the file's lock is free)
    // and removes a stale journal. -1 with code 6 while a writer holds the
    // file, code 130 when it cannot be opened, 5 when it is no database.
    int RecoverFile(const std::string& path, DdbRecovery& found);
    // Rewrites the flags of a closed file's header (after a check found it
    // sound): modified and index-busy become 0.
    int ClearFlags(const std::string& path);

    // The state of an open handle.
    bool IsOpen(int handle) const;
    bool IsWritable(int handle) const;
    DdbHeader& Header(int handle);
    std::int32_t& SelectedClass(int handle);
    // Changes on every open of a slot: per-handle state of the layers above
    // that carries an older number belongs to a file closed since.
    std::uint64_t Generation(int handle) const;
    // A change failed half-way: the session is rolled back at close.
    void MarkSessionDamaged(int handle);

    DdbErrorState& Error() { return error_; }
    const DdbErrorState& Error() const { return error_; }
    // Sets the error code (and each text that is given); answers -1.
    int Fail(DdbError code, const std::string& fileText = {}, const std::string& itemText = {});
    int FailIn(int handle, DdbError code, const std::string& itemText = {});

    void SetWriteHook(DdbWriteHook hook) { write_hook_ = std::move(hook); }

private:
    struct Slot;

    Slot* OpenSlot(int handle);
    const Slot* OpenSlot(int handle) const;
    int Close(int handle, bool abandon);
    int TakeFreeSlot();
    int InitCache();
    DdbBlockCache::Entry* CachedBlock(int handle, std::int32_t block, bool read);
    int FlushFile(int handle);
    int CheckBlockNumber(int handle, std::int32_t block);
    int ReadRaw(Slot& slot, std::int32_t block, Block& out);
    int WriteRaw(int handle, std::int32_t block, const Block& data);
    int WriteHeader(int handle);
    int BeginSession(int handle);
    int JournalOriginal(Slot& slot, std::int32_t block);
    int RollBack(Slot& slot);
    void EndSession(Slot& slot, bool keepJournal);
    void ReleaseSlot(Slot& slot);
    std::string SpoolFolder();

    std::vector<Slot> slots_;
    std::size_t cache_blocks_;
    std::unique_ptr<DdbBlockCache> cache_;
    DdbBlockCache::WriteBack write_back_;
    DdbErrorState error_;
    DdbWriteHook write_hook_;
    std::uint64_t next_generation_ = 1;
    unsigned temp_counter_ = 0;
    std::string private_spool_folder_;
};

// The journal beside a database file.
std::string JournalPath(const std::string& nativePath);

} // namespace ddb
