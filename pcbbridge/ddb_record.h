// Record storage of a design database: a record is a byte string (an int32
// length and that many bytes) kept in a chain of record blocks (kind 253,
// 506 bytes each) whose last piece, when short, sits in the 16-byte slots of
// a shared slot block (kind 252). Slot blocks with free slots are kept in 31
// doubly linked lists by their number of free slots, so a short record goes
// to the fullest block that still has room. A record's address is its first
// block x 32 + its first slot.
#pragma once

#include "pcbbridge/ddb_file.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ddb {

constexpr int kSlotsPerBlock = 32;
constexpr int kSlotBytes = 15;
constexpr int kRecordBlockBytes = 506;
// A last piece of this many bytes or more takes a whole record block.
constexpr int kWholeBlockPiece = 466;
constexpr int kSlotChainEnd = 63;

// The slots of a slot block as the file holds them.
struct SlotBlockView {
    Block* block;

    bool InUse(int slot) const;
    void SetInUse(int slot, bool used);
    // The next slot of the slot's chain, kSlotChainEnd at the end (slot 31
    // always ends its chain).
    int Next(int slot) const;
    void SetNext(int slot, int next);
    std::uint8_t* Data(int slot) const { return block->data() + 16 * slot; }
    int FreeCount() const;
    int LowestFree() const;
    // True when the slot is in use and no other slot in use links to it.
    bool IsChainHead(int slot) const;
};

class DdbRecords {
public:
    explicit DdbRecords(DdbFiles& files) : files_(files) {}

    // The record's length, or -1.
    std::int32_t BeginRead(int handle, std::int32_t address);
    // The next byte (0 to 255), or -1 (code 131 after the last one).
    int ReadByte(int handle);
    int EndRead(int handle);
    int BeginWrite(int handle);
    int WriteByte(int handle, std::uint8_t byte);
    // The new record's address, or -1.
    std::int32_t Finish(int handle);
    int Delete(int handle, std::int32_t address);

private:
    enum class CursorState { Idle, Reading, Writing, Failed };
    struct Cursor {
        CursorState state = CursorState::Idle;
        std::uint64_t generation = 0;
        // reading
        Block block{};
        bool in_slots = false;
        int slot = 0;
        int position = 0;
        std::int32_t remaining = 0;
        // writing
        std::vector<std::uint8_t> piece;
        std::int32_t written = 0;
        std::int32_t first_block = -1;
        std::int32_t held_block = -1; // a full record block waiting for its successor's address
        Block held{};
        std::int32_t address = -1;
    };

    Cursor* CursorFor(int handle);
    int Failed(int handle, Cursor& cursor);
    int OpenPiece(int handle, Cursor& cursor, std::int32_t address, bool first);
    int FlushFullPiece(int handle, Cursor& cursor);
    int LinkPiece(int handle, Cursor& cursor, std::int32_t address);
    std::int32_t PlaceInSlots(int handle, const std::uint8_t* data, int size);
    std::int32_t PlaceInRecordBlock(int handle, Cursor& cursor);
    int PatchLength(int handle, Cursor& cursor);
    int SetLinks(int handle, std::int32_t address, int offset, std::int32_t value);
    int TakeOutOfList(int handle, std::int32_t block, const SlotBlockView& view, int freeSlots);
    int PutInList(int handle, std::int32_t block, SlotBlockView& view);
    int ReleaseSlots(int handle, std::int32_t block, int slot);

    DdbFiles& files_;
    std::array<Cursor, kMaxOpenFiles> cursors_;
};

// Fills a record block's fixed fields.
void MakeRecordBlock(Block& block, std::int32_t next, bool first);

} // namespace ddb
