/*
 * Reads, writes and deletes records over the block calls of files_, with one cursor per file
 * handle. A read walks the pieces and hands out bytes. A write gathers a piece in memory, holds
 * each full block back until the next piece has an address, and lets Finish place the last piece
 * in slots or a whole block. An operation can begin only on an idle cursor, and a failed cursor
 * stays failed until the handle's generation changes. The list heads in the file header change in
 * step with the links kept inside the slot blocks.
 */
#include "pcbbridge/ddb_record.h"

#include <algorithm>
#include <cstring>

namespace ddb {

namespace {

constexpr int kRecordNext = 0;
constexpr int kRecordFirst = 4;
constexpr int kRecordData = 5;
// Offsets within the data of a listed block's lowest free slot, which holds the addresses of its
// list neighbours, -1 for none.
constexpr int kLinkNext = 0;
constexpr int kLinkPrev = 4;
constexpr std::uint8_t kInUseBit = 0x80;
// Slot 30's control byte carries three things: bit 7 for itself, bit 6 for slot 31 and the low six
// bits for its next slot.
constexpr std::uint8_t kSlot31InUseBit = 0x40;
constexpr std::uint8_t kNextMask = 0x3F;
constexpr int kLastSlot = kSlotsPerBlock - 1;

// A slot is 15 data bytes and then its control byte, so slot 2 has its control at 47. For slot 31
// the index would be 511, so callers keep to slots 0 to 30.
std::uint8_t& controlByte(Block& block, int slot)
{
    return block[static_cast<std::size_t>(16 * slot + 15)];
}

std::int32_t slotAddress(std::int32_t block, int slot)
{
    return block * kSlotsPerBlock + slot;
}

} // namespace

bool SlotBlockView::InUse(int slot) const
{
    if (slot == kLastSlot)
        return (controlByte(*block, kLastSlot - 1) & kSlot31InUseBit) != 0;
    return (controlByte(*block, slot) & kInUseBit) != 0;
}

void SlotBlockView::SetInUse(int slot, bool used)
{
    int at = slot == kLastSlot ? kLastSlot - 1 : slot;
    std::uint8_t bit = slot == kLastSlot ? kSlot31InUseBit : kInUseBit;
    std::uint8_t& control = controlByte(*block, at);
    control = static_cast<std::uint8_t>(used ? control | bit : control & ~bit);
}

int SlotBlockView::Next(int slot) const
{
    if (slot == kLastSlot)
        return kSlotChainEnd;
    return controlByte(*block, slot) & kNextMask;
}

void SlotBlockView::SetNext(int slot, int next)
{
    if (slot == kLastSlot)
        return;
    std::uint8_t& control = controlByte(*block, slot);
    // Only the low six bits change, so the use flags of this slot and, for slot 30, of slot 31
    // survive.
    control = static_cast<std::uint8_t>((control & ~kNextMask) | (next & kNextMask));
}

int SlotBlockView::FreeCount() const
{
    int count = 0;
    for (int s = 0; s < kSlotsPerBlock; ++s)
        count += InUse(s) ? 0 : 1;
    return count;
}

// Gives -1 for a full block. The free chain starts at this slot and the list links lie in its
// data, so a change of use flags can move both.
int SlotBlockView::LowestFree() const
{
    for (int s = 0; s < kSlotsPerBlock; ++s)
        if (!InUse(s))
            return s;
    return -1;
}

bool SlotBlockView::IsChainHead(int slot) const
{
    if (slot < 0 || slot > kLastSlot || !InUse(slot))
        return false;
    // Slot 31 never links on, so it is not tested as a predecessor. Links of free slots belong to
    // the free chain and do not count.
    for (int s = 0; s < kLastSlot; ++s)
        if (s != slot && InUse(s) && Next(s) == slot)
            return false;
    return true;
}

void MakeRecordBlock(Block& block, std::int32_t next, bool first)
{
    PutInt32(&block[kRecordNext], next);
    block[kRecordFirst] = first ? 1 : 0;
    block[kKindByte] = static_cast<std::uint8_t>(BlockKind::Record);
}

DdbRecords::Cursor* DdbRecords::CursorFor(int handle)
{
    if (!files_.IsOpen(handle))
        return nullptr;
    Cursor& cursor = cursors_[static_cast<std::size_t>(handle)];
    // A changed generation makes the old cursor stale; starting from a blank one is also the only
    // way out of the Failed state.
    if (cursor.generation != files_.Generation(handle)) {
        cursor = Cursor{};
        cursor.generation = files_.Generation(handle);
    }
    return &cursor;
}

int DdbRecords::Failed(int handle, Cursor& cursor)
{
    if (cursor.state == CursorState::Writing)
        files_.MarkSessionDamaged(handle); // the close rolls the half-made record back
    cursor.state = CursorState::Failed;
    cursor.piece.clear();
    cursor.piece.shrink_to_fit();
    return -1;
}

// Reading ----------------------------------------------------------------

int DdbRecords::OpenPiece(int handle, Cursor& cursor, std::int32_t address, bool first)
{
    std::int32_t block = address / kSlotsPerBlock;
    int slot = address % kSlotsPerBlock;
    // The sign is tested before the read, since / and % round toward zero: -5 would give block 0
    // and slot -5.
    if (address < 0 || files_.ReadBlock(handle, block, cursor.block) < 0)
        return files_.FailIn(handle, DdbError::Inconsistent);
    auto kind = static_cast<BlockKind>(cursor.block[kKindByte]);
    if (kind == BlockKind::Record) {
        // The first flag must agree with the place in the chain, so a link that runs into the
        // start of another record is caught.
        if (slot != 0 || cursor.block[kRecordFirst] != (first ? 1 : 0))
            return files_.FailIn(handle, DdbError::Inconsistent);
        cursor.in_slots = false;
        cursor.position = 0;
        return 0;
    }
    SlotBlockView view{&cursor.block};
    // An address in the middle of a slot chain would take data bytes for a length, so only a
    // chain's head is accepted.
    if (kind != BlockKind::Slot || !view.IsChainHead(slot))
        return files_.FailIn(handle, DdbError::Inconsistent);
    cursor.in_slots = true;
    cursor.slot = slot;
    cursor.position = 0;
    return 0;
}

std::int32_t DdbRecords::BeginRead(int handle, std::int32_t address)
{
    Cursor* cursor = CursorFor(handle);
    if (!cursor)
        return files_.Fail(DdbError::BadArgument);
    if (cursor->state == CursorState::Failed)
        return files_.FailIn(handle, DdbError::Inconsistent);
    if (cursor->state != CursorState::Idle)
        return files_.FailIn(handle, DdbError::BadArgument);
    if (OpenPiece(handle, *cursor, address, true) < 0)
        return Failed(handle, *cursor);
    const std::uint8_t* at =
        cursor->in_slots ? SlotBlockView{&cursor->block}.Data(cursor->slot) : &cursor->block[kRecordData];
    // The length counts the bytes after itself. It fits in the first piece even when that is a
    // single slot, which then has 11 bytes left for data.
    std::int32_t length = GetInt32(at);
    // A length beyond what the file's blocks can hold is damage; the bound
    // also ends a walk through a cycle of pieces.
    std::int64_t capacity = static_cast<std::int64_t>(files_.Header(handle).block_count) * kRecordBlockBytes;
    if (length < 0 || length > capacity) {
        files_.FailIn(handle, DdbError::Inconsistent);
        return Failed(handle, *cursor);
    }
    cursor->position = 4;
    cursor->remaining = length;
    cursor->state = CursorState::Reading;
    return length;
}

int DdbRecords::ReadByte(int handle)
{
    Cursor* cursor = CursorFor(handle);
    if (!cursor || cursor->state != CursorState::Reading)
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    // Tested before the piece is advanced, so a 502-byte record, which fills its block exactly
    // with the length, ends here without looking for a next block. The cursor stays in Reading,
    // and EndRead is still due.
    if (cursor->remaining == 0)
        return files_.FailIn(handle, DdbError::EndOfData);
    if (!cursor->in_slots && cursor->position == kRecordBlockBytes) {
        std::int32_t next = GetInt32(&cursor->block[kRecordNext]);
        // More bytes are due, so a missing next block is damage. OpenPiece reloads cursor.block
        // and sets the position back to 0.
        if (next == -1 || OpenPiece(handle, *cursor, next, false) < 0)
            return Failed(handle, *cursor), files_.FailIn(handle, DdbError::Inconsistent);
    } else if (cursor->in_slots && cursor->position == kSlotBytes) {
        SlotBlockView view{&cursor->block};
        int next = view.Next(cursor->slot);
        // Slot chains run upward only. Asking for a higher slot each time rules out a loop within
        // the block, and the use flag keeps the walk out of free slots.
        if (next == kSlotChainEnd || next <= cursor->slot || next > kLastSlot || !view.InUse(next))
            return Failed(handle, *cursor), files_.FailIn(handle, DdbError::Inconsistent);
        cursor->slot = next;
        cursor->position = 0;
    }
    const std::uint8_t* data =
        cursor->in_slots ? SlotBlockView{&cursor->block}.Data(cursor->slot) : &cursor->block[kRecordData];
    --cursor->remaining;
    return data[cursor->position++];
}

int DdbRecords::EndRead(int handle)
{
    Cursor* cursor = CursorFor(handle);
    if (!cursor || cursor->state != CursorState::Reading)
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    cursor->state = CursorState::Idle;
    return 0;
}

// Writing ----------------------------------------------------------------

int DdbRecords::BeginWrite(int handle)
{
    Cursor* cursor = CursorFor(handle);
    if (!cursor)
        return files_.Fail(DdbError::BadArgument);
    if (cursor->state == CursorState::Failed)
        return files_.FailIn(handle, DdbError::Inconsistent);
    if (cursor->state != CursorState::Idle || !files_.IsWritable(handle))
        return files_.FailIn(handle, DdbError::BadArgument);
    try {
        // The piece never grows beyond 506 bytes and clear keeps the capacity, so after this
        // push_back in WriteByte does not reallocate or throw.
        cursor->piece.reserve(kRecordBlockBytes);
    } catch (const std::bad_alloc&) {
        return files_.Fail(DdbError::OutOfMemory);
    }
    cursor->piece.assign(4, 0); // the length, known at the finish
    cursor->written = 0;
    cursor->first_block = -1;
    cursor->held_block = -1;
    cursor->address = -1;
    cursor->state = CursorState::Writing;
    return 0;
}

int DdbRecords::LinkPiece(int handle, Cursor& cursor, std::int32_t address)
{
    // With no block held, the new piece is the record's first and gives it its address. Otherwise
    // the held block gets its link to the new piece and can at last be written.
    if (cursor.held_block == -1) {
        cursor.address = address;
        return 0;
    }
    PutInt32(&cursor.held[kRecordNext], address);
    if (files_.WriteBlock(handle, cursor.held_block, cursor.held) < 0)
        return -1;
    cursor.held_block = -1;
    return 0;
}

int DdbRecords::FlushFullPiece(int handle, Cursor& cursor)
{
    // The new block's address completes the one before it. LinkPiece must write that one out
    // before cursor.held is filled again, as only one block is held at a time.
    std::int32_t block = files_.AllocBlock(handle);
    if (block < 0 || LinkPiece(handle, cursor, slotAddress(block, 0)) < 0)
        return -1;
    bool first = cursor.first_block == -1;
    if (first)
        cursor.first_block = block;
    cursor.held.fill(0);
    MakeRecordBlock(cursor.held, -1, first);
    std::copy(cursor.piece.begin(), cursor.piece.end(), cursor.held.begin() + kRecordData);
    cursor.held_block = block;
    cursor.piece.clear();
    return 0;
}

int DdbRecords::WriteByte(int handle, std::uint8_t byte)
{
    Cursor* cursor = CursorFor(handle);
    if (!cursor || cursor->state != CursorState::Writing)
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    if (cursor->written == INT32_MAX)
        return files_.FailIn(handle, DdbError::TooDeep);
    // A full piece is flushed only when one more byte arrives, so Finish never meets an empty last
    // piece. 502 bytes end as one full piece of 506; the 503rd causes the flush and starts a new
    // piece.
    if (static_cast<int>(cursor->piece.size()) == kRecordBlockBytes && FlushFullPiece(handle, *cursor) < 0)
        return Failed(handle, *cursor);
    cursor->piece.push_back(byte);
    ++cursor->written;
    return 0;
}

// The length field is in one of three places: still in the piece, in the held block, or in a first
// block already written, which is read back and changed.
int DdbRecords::PatchLength(int handle, Cursor& cursor)
{
    if (cursor.first_block == -1) {
        PutInt32(cursor.piece.data(), cursor.written);
        return 0;
    }
    if (cursor.held_block == cursor.first_block) {
        PutInt32(&cursor.held[kRecordData], cursor.written);
        return 0;
    }
    Block first{};
    if (files_.ReadBlock(handle, cursor.first_block, first) < 0)
        return -1;
    PutInt32(&first[kRecordData], cursor.written);
    return files_.WriteBlock(handle, cursor.first_block, first);
}

std::int32_t DdbRecords::PlaceInRecordBlock(int handle, Cursor& cursor)
{
    std::int32_t block = files_.AllocBlock(handle);
    if (block < 0)
        return -1;
    Block data{};
    MakeRecordBlock(data, -1, cursor.first_block == -1);
    std::copy(cursor.piece.begin(), cursor.piece.end(), data.begin() + kRecordData);
    if (files_.WriteBlock(handle, block, data) < 0)
        return -1;
    return slotAddress(block, 0);
}

std::int32_t DdbRecords::Finish(int handle)
{
    Cursor* cursor = CursorFor(handle);
    if (!cursor || cursor->state != CursorState::Writing)
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    // The length goes in before the last piece is placed and the held block is written, since
    // either may carry it.
    if (PatchLength(handle, *cursor) < 0)
        return Failed(handle, *cursor);
    int size = static_cast<int>(cursor->piece.size());
    // Below 466 bytes at most 31 slots are needed (465 / 15), so a piece never fills a fresh slot
    // block completely.
    std::int32_t last = size >= kWholeBlockPiece ? PlaceInRecordBlock(handle, *cursor)
                                                 : PlaceInSlots(handle, cursor->piece.data(), size);
    if (last < 0 || LinkPiece(handle, *cursor, last) < 0)
        return Failed(handle, *cursor);
    cursor->state = CursorState::Idle;
    cursor->piece.clear();
    cursor->piece.shrink_to_fit();
    return cursor->address;
}

// Slot lists -------------------------------------------------------------

int DdbRecords::SetLinks(int handle, std::int32_t address, int offset, std::int32_t value)
{
    Block block{};
    std::int32_t number = address / kSlotsPerBlock;
    int slot = address % kSlotsPerBlock;
    if (files_.ReadBlock(handle, number, block) < 0)
        return -1;
    SlotBlockView view{&block};
    // The links belong in a free slot; in a used one they would overwrite record data.
    if (block[kKindByte] != static_cast<std::uint8_t>(BlockKind::Slot) || view.InUse(slot))
        return files_.FailIn(handle, DdbError::Inconsistent);
    PutInt32(view.Data(slot) + offset, value);
    return files_.WriteBlock(handle, number, block);
}

// Unlinks a block by joining its two neighbours. It must run before any use flag changes, since
// the free count picks the list and the lowest free slot holds the links. The neighbours are
// written to the file; this block changes only in memory, and the caller writes or frees it.
int DdbRecords::TakeOutOfList(int handle, std::int32_t block, const SlotBlockView& view, int freeSlots)
{
    int head = view.LowestFree();
    std::int32_t address = slotAddress(block, head);
    std::int32_t next = GetInt32(view.Data(head) + kLinkNext);
    std::int32_t prev = GetInt32(view.Data(head) + kLinkPrev);
    // Blocks with n free slots are in list n - 1, so 3 free slots use slot_heads[2].
    std::int32_t& listHead = files_.Header(handle).slot_heads[static_cast<std::size_t>(freeSlots - 1)];
    if (prev == -1) {
        if (listHead != address)
            return files_.FailIn(handle, DdbError::Inconsistent);
        listHead = next;
    } else if (SetLinks(handle, prev, kLinkNext, next) < 0) {
        return -1;
    }
    if (next != -1 && SetLinks(handle, next, kLinkPrev, prev) < 0)
        return -1;
    std::memset(view.Data(head), 0, 8);
    return 0;
}

// Puts the block at the front of the list for its present free count. The use flags must be final,
// with 1 to 31 slots free, and the caller must write the block afterwards so that the links set
// here reach the file.
int DdbRecords::PutInList(int handle, std::int32_t block, SlotBlockView& view)
{
    int freeSlots = view.FreeCount();
    int head = view.LowestFree();
    std::int32_t address = slotAddress(block, head);
    std::int32_t& listHead = files_.Header(handle).slot_heads[static_cast<std::size_t>(freeSlots - 1)];
    std::int32_t oldHead = listHead;
    PutInt32(view.Data(head) + kLinkNext, oldHead);
    PutInt32(view.Data(head) + kLinkPrev, -1);
    if (oldHead != -1 && SetLinks(handle, oldHead, kLinkPrev, address) < 0)
        return -1;
    listHead = address;
    return 0;
}

std::int32_t DdbRecords::PlaceInSlots(int handle, const std::uint8_t* data, int size)
{
    // Rounds up: 40 bytes need 3 slots, so the search begins at list index 2, whose blocks have
    // exactly 3 free, and goes on to blocks with more room.
    int needed = (size + kSlotBytes - 1) / kSlotBytes;
    DdbHeader& header = files_.Header(handle);
    Block block{};
    SlotBlockView view{&block};
    std::int32_t number = -1;
    int first = 0;
    for (int list = needed - 1; list < kSlotListCount && number == -1; ++list) {
        std::int32_t head = header.slot_heads[static_cast<std::size_t>(list)];
        if (head == -1)
            continue;
        number = head / kSlotsPerBlock;
        first = head % kSlotsPerBlock;
        if (head < 0 || files_.ReadBlock(handle, number, block) < 0)
            return files_.FailIn(handle, DdbError::Inconsistent);
        // Header and block must agree before anything is changed, because the links are read from
        // the lowest free slot.
        if (block[kKindByte] != static_cast<std::uint8_t>(BlockKind::Slot) || view.FreeCount() != list + 1 ||
            view.LowestFree() != first)
            return files_.FailIn(handle, DdbError::Inconsistent);
        if (TakeOutOfList(handle, number, view, list + 1) < 0)
            return -1;
    }
    if (number == -1) {
        number = files_.AllocBlock(handle);
        if (number < 0)
            return -1;
        block.fill(0);
        // A fresh block is one free chain from slot 0 to slot 31, and first is still 0. It is in
        // no list yet.
        for (int s = 0; s < kLastSlot; ++s)
            view.SetNext(s, s + 1);
        block[kKindByte] = static_cast<std::uint8_t>(BlockKind::Slot);
    }
    // Fill the piece into the free chain from its first slot on.
    int slot = first;
    for (int i = 0; i < needed; ++i) {
        // A free chain that is too short shows up here as an end mark, a used slot, or slot 31
        // with data left to place.
        if (slot > kLastSlot || view.InUse(slot) || (i + 1 < needed && slot == kLastSlot))
            return files_.FailIn(handle, DdbError::Inconsistent);
        // Read before SetNext turns this free-chain link into a link of the record's chain.
        int nextFree = view.Next(slot);
        std::uint8_t* at = view.Data(slot);
        std::memset(at, 0, kSlotBytes);
        std::memcpy(at, data + i * kSlotBytes, static_cast<std::size_t>(std::min(kSlotBytes, size - i * kSlotBytes)));
        view.SetInUse(slot, true);
        view.SetNext(slot, i + 1 < needed ? nextFree : kSlotChainEnd);
        slot = nextFree;
    }
    if (view.FreeCount() > 0) {
        // The rest of the free chain must begin at the lowest free slot, where the next caller
        // will look for it. Three slots taken from a fresh block leave slot 3 as the start and 29
        // free.
        if (view.LowestFree() != slot)
            return files_.FailIn(handle, DdbError::Inconsistent);
        if (PutInList(handle, number, view) < 0)
            return -1;
    }
    if (files_.WriteBlock(handle, number, block) < 0)
        return -1;
    return slotAddress(number, first);
}

// Deleting ---------------------------------------------------------------

int DdbRecords::ReleaseSlots(int handle, std::int32_t number, int slot)
{
    Block block{};
    if (files_.ReadBlock(handle, number, block) < 0)
        return -1;
    SlotBlockView view{&block};
    if (block[kKindByte] != static_cast<std::uint8_t>(BlockKind::Slot) || !view.IsChainHead(slot))
        return files_.FailIn(handle, DdbError::Inconsistent);
    // The block leaves its list under the old count, before the flags change. A full block is in
    // no list.
    int freeBefore = view.FreeCount();
    if (freeBefore > 0 && TakeOutOfList(handle, number, view, freeBefore) < 0)
        return -1;
    for (int s = slot;;) {
        if (!view.InUse(s))
            return files_.FailIn(handle, DdbError::Inconsistent);
        int next = view.Next(s);
        view.SetInUse(s, false);
        if (next == kSlotChainEnd)
            break;
        if (next <= s || next > kLastSlot)
            return files_.FailIn(handle, DdbError::Inconsistent);
        s = next;
    }
    // The free chain anew, in ascending order, with zero data.
    int previous = -1;
    for (int s = 0; s < kSlotsPerBlock; ++s) {
        if (view.InUse(s))
            continue;
        std::memset(view.Data(s), 0, kSlotBytes);
        if (previous >= 0)
            view.SetNext(previous, s);
        previous = s;
    }
    if (previous >= 0)
        view.SetNext(previous, kSlotChainEnd);
    // A block with all 32 slots free goes back to the file, as the lists end at 31.
    if (view.FreeCount() == kSlotsPerBlock)
        return files_.FreeBlock(handle, number);
    if (PutInList(handle, number, view) < 0)
        return -1;
    return files_.WriteBlock(handle, number, block);
}

// Frees piece by piece until a record block has no next one or the slot piece, which is always the
// last, is released. A failure midway marks the session damaged, because earlier pieces may be
// gone already.
int DdbRecords::Delete(int handle, std::int32_t address)
{
    Cursor* cursor = CursorFor(handle);
    if (!cursor || !files_.IsWritable(handle))
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    if (cursor->state == CursorState::Failed)
        return files_.FailIn(handle, DdbError::Inconsistent);
    if (cursor->state != CursorState::Idle)
        return files_.FailIn(handle, DdbError::BadArgument);
    bool first = true;
    // Each record block is freed as it is passed, so a cycle meets a free
    // block and ends as damage.
    while (true) {
        std::int32_t number = address / kSlotsPerBlock;
        int slot = address % kSlotsPerBlock;
        Block block{};
        if (address < 0 || files_.ReadBlock(handle, number, block) < 0) {
            files_.MarkSessionDamaged(handle);
            return files_.FailIn(handle, DdbError::Inconsistent);
        }
        int result;
        if (block[kKindByte] == static_cast<std::uint8_t>(BlockKind::Record)) {
            if (slot != 0 || block[kRecordFirst] != (first ? 1 : 0)) {
                result = files_.FailIn(handle, DdbError::Inconsistent);
            } else {
                address = GetInt32(&block[kRecordNext]);
                result = files_.FreeBlock(handle, number);
                if (result == 0 && address != -1) {
                    first = false;
                    continue;
                }
            }
        } else {
            result = ReleaseSlots(handle, number, slot);
        }
        if (result < 0)
            files_.MarkSessionDamaged(handle);
        return result;
    }
}

} // namespace ddb
