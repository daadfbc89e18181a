/*
 * Checks a design database for structural soundness, and repairs one by running recovery and then
 * the same check. The file is read whole into memory, after which the checker walks the free list,
 * the index and the records, claiming each block it reaches for one owner. The later passes over
 * slot blocks, slot lists and unclaimed blocks compare the stored structures with those claims, so
 * they must run after the walks. Errors make a file unsound, while notes record oddities that are
 * tolerated.
 */
#include "pcbbridge/ddb_check.h"

#include "pcbbridge/ddb_index.h"
#include "pcbbridge/ddb_record.h"

#include "platform/paths.h"

#include <optional>
#include <set>
#include <unistd.h>

namespace ddb {

namespace {

// What a block was reached as during the walks; None at the end means that nothing refers to it.
enum class Owner : std::uint8_t { None, Free, Index, Record, Slot };

struct Key {
    std::int32_t class_code;
    std::string name;
};

class Checker {
public:
    Checker(std::vector<Block>& blocks, DdbHeader& header, DdbCheckReport& report, DdbCheckOptions options)
        : blocks_(blocks), header_(header), report_(report), options_(options), owner_(blocks.size(), Owner::None)
    {
    }

    void Run()
    {
        CheckFreeList();
        if (header_.index_root != -1) {
            int leafDepth = -1;
            VisitNode(header_.index_root, 1, std::nullopt, std::nullopt, leafDepth);
            report_.index_depth = leafDepth;
        }
        report_.index_entries = static_cast<int>(entries_.size());
        // Without the record walk no slot or record block is claimed, so the passes below would
        // report sound blocks as lost. The free list and index results stand on their own.
        if (!options_.records)
            return;
        for (const IndexEntry& entry : entries_)
            CheckRecord(entry);
        CheckSlotBlocks();
        CheckSlotLists();
        CheckAccounting();
    }

private:
    template <class... Parts>
    void Error(const Parts&... parts)
    {
        std::string text;
        ((text += ToText(parts)), ...);
        report_.errors.push_back(text);
    }
    template <class... Parts>
    void Note(const Parts&... parts)
    {
        std::string text;
        ((text += ToText(parts)), ...);
        report_.notes.push_back(text);
    }
    static std::string ToText(const std::string& s) { return s; }
    static std::string ToText(const char* s) { return s; }
    template <class N>
    static std::string ToText(N n)
    {
        return std::to_string(n);
    }

    // Block 0 is the header, so no link may lead there; in a file of 10 blocks the valid targets
    // are 1 to 9.
    bool InRange(std::int32_t block) const { return block >= 1 && block < static_cast<std::int32_t>(blocks_.size()); }
    std::uint8_t Kind(std::int32_t block) const { return blocks_[static_cast<std::size_t>(block)][kKindByte]; }

    // Claims a block for one owner; false (with an error) when it is out of
    // range or claimed already (a shared block or a cycle).
    bool Claim(std::int32_t block, Owner owner, const char* what)
    {
        if (!InRange(block)) {
            Error(what, " points to block ", block, " outside the file");
            return false;
        }
        Owner& current = owner_[static_cast<std::size_t>(block)];
        if (current == owner && owner == Owner::Slot)
            return true; // a slot block holds the pieces of many records
        if (current != Owner::None) {
            Error(what, " reaches block ", block, " a second time");
            return false;
        }
        current = owner;
        return true;
    }

    void CheckFreeList()
    {
        // Claiming each block before following its link ends the walk on a cyclic list, since the
        // second visit to a block fails.
        for (std::int32_t block = header_.first_free; block != -1;) {
            if (!Claim(block, Owner::Free, "the free list"))
                return;
            if (Kind(block) != static_cast<std::uint8_t>(BlockKind::Free)) {
                Error("free block ", block, " is of kind ", Kind(block));
                return;
            }
            ++report_.free_blocks;
            block = GetInt32(blocks_[static_cast<std::size_t>(block)].data());
        }
    }

    static int Compare(const Key& a, const Key& b)
    {
        return CompareIndexKeys(a.class_code, a.name, b.class_code, b.name);
    }

    // In key order, each key within the bounds its parents set.
    void VisitNode(std::int32_t block, int depth, const std::optional<Key>& low, const std::optional<Key>& high,
                   int& leafDepth)
    {
        // Tested before the claim, this bounds the recursion however the child links of a damaged
        // file run.
        if (depth > kMaxIndexDepth) {
            Error("the index is deeper than ", kMaxIndexDepth, " levels");
            return;
        }
        if (!Claim(block, Owner::Index, "the index"))
            return;
        IndexNode node;
        if (!DecodeIndexNode(blocks_[static_cast<std::size_t>(block)], node)) {
            Error("index node ", block, " is damaged");
            return;
        }
        ++report_.index_nodes;
        // The root is exempt from the minimum fill, and an underfilled node elsewhere is only a
        // note: it wastes space but breaks no lookup.
        if (block != header_.index_root && IndexNodeBytes(node) < kNodeMinFill)
            Note("index node ", block, " holds ", IndexNodeBytes(node), " bytes of entries");
        std::optional<Key> previous = low;
        for (const IndexEntry& entry : node.entries) {
            Key here{entry.class_code, entry.name};
            // Equal keys count as out of order too, so a duplicate is reported. The walk goes on
            // after the error, to find further ones.
            if (previous && Compare(*previous, here) >= 0)
                Error("index node ", block, ": entry \"", entry.name, "\" out of order");
            if (high && Compare(here, *high) >= 0)
                Error("index node ", block, ": entry \"", entry.name, "\" beyond its parent's bound");
            // The left child holds the keys between the preceding entry and this one. With entries
            // B and F in a node, the child left of F gets B as low and F as high, and the right
            // child after the loop gets F as low and the node's own high.
            if (!node.IsLeaf())
                VisitNode(entry.left, depth + 1, previous, here, leafDepth);
            // Added after its left subtree, so a sound index yields the entries in key order.
            entries_.push_back(entry);
            previous = here;
        }
        if (!node.IsLeaf()) {
            VisitNode(node.right, depth + 1, previous, high, leafDepth);
        } else if (leafDepth == -1) {
            // The first leaf reached sets the depth that all later leaves are measured against, as
            // leafDepth is shared by the whole recursion.
            leafDepth = depth;
        } else if (leafDepth != depth) {
            Error("index leaf ", block, " at depth ", depth, ", other leaves at ", leafDepth);
        }
    }

    // The bytes of a record, following its pieces; false when a link is bad.
    void CheckRecord(const IndexEntry& entry)
    {
        std::int32_t address = entry.value;
        std::string what = "the record of \"" + entry.name + "\"";
        std::int64_t bytes = 0;
        std::int32_t length = -1;
        bool first = true;
        while (address != -1) {
            // An address is block * kSlotsPerBlock + slot, so 4 * kSlotsPerBlock + 3 means slot 3
            // of block 4. A negative one could divide to block 0 or below, and is refused before a
            // block is looked up.
            std::int32_t block = address / kSlotsPerBlock;
            int slot = address % kSlotsPerBlock;
            if (address < 0 || !InRange(block)) {
                Error(what, " points outside the file");
                return;
            }
            Block& data = blocks_[static_cast<std::size_t>(block)];
            if (Kind(block) == static_cast<std::uint8_t>(BlockKind::Record)) {
                // A whole record block is addressed by its slot 0. Its byte 4 is 1 in the first
                // piece and 0 in those that follow, so a link into the start of another record is
                // caught. The claim comes last, so a block that fails the other tests is not
                // claimed.
                if (slot != 0 || data[4] != (first ? 1 : 0) || !Claim(block, Owner::Record, what.c_str())) {
                    Error(what, ": bad record block ", block);
                    return;
                }
                ++report_.record_blocks;
                if (first)
                    length = GetInt32(&data[5]);
                bytes += kRecordBlockBytes;
                address = GetInt32(data.data());
                first = false;
                continue;
            }
            SlotBlockView view{&data};
            if (Kind(block) != static_cast<std::uint8_t>(BlockKind::Slot) || !view.IsChainHead(slot) ||
                !Claim(block, Owner::Slot, what.c_str())) {
                Error(what, ": bad slot piece at block ", block, " slot ", slot);
                return;
            }
            // The length stands in the first piece only: at byte 5 of a record block, or at the
            // start of the slot data.
            if (first)
                length = GetInt32(view.Data(slot));
            for (int s = slot;;) {
                // address - slot is the address of the block's slot 0, so adding s names the
                // current slot. The set catches two records that share a slot, which the block
                // claim lets pass.
                if (!claimedSlots_.insert(address - slot + s).second) {
                    Error(what, ": slot ", s, " of block ", block, " is held twice");
                    return;
                }
                bytes += kSlotBytes;
                int next = view.Next(s);
                if (next == kSlotChainEnd)
                    break;
                // Slots of a chain must ascend, which also keeps a damaged chain from looping.
                if (next <= s || next >= kSlotsPerBlock || !view.InUse(next)) {
                    Error(what, ": bad slot chain in block ", block);
                    return;
                }
                s = next;
            }
            // A slot chain is the last piece of a record; only record blocks link onward.
            break;
        }
        // The stored length leaves out its own 4 bytes: a length of 100 needs pieces of at least
        // 104 bytes. The sum is taken in 64 bits so that a huge damaged length cannot overflow. An
        // entry whose address is -1 from the start keeps length -1 and fails here.
        if (length < 0 || bytes < 4 + static_cast<std::int64_t>(length))
            Error(what, ": length ", length, " beyond its ", bytes, " bytes");
    }

    void CheckSlotBlocks()
    {
        for (std::size_t b = 1; b < blocks_.size(); ++b) {
            if (owner_[b] != Owner::Slot)
                continue;
            ++report_.slot_blocks;
            SlotBlockView view{&blocks_[b]};
            int previous = -1;
            for (int s = 0; s < kSlotsPerBlock; ++s) {
                auto address = static_cast<std::int32_t>(b) * kSlotsPerBlock + s;
                if (view.InUse(s)) {
                    // The reverse of the record walk: that one found slots held twice, this finds
                    // slots marked in use that no chain reached.
                    if (!claimedSlots_.count(address))
                        Error("slot ", s, " of block ", b, " is in use but no record holds it");
                    continue;
                }
                // Free slots are chained in ascending order. With 2, 5 and 6 free, slot 2 must
                // name 5, slot 5 must name 6, and slot 6 carries the end mark.
                if (previous >= 0 && view.Next(previous) != s)
                    Error("the free chain of slot block ", b, " skips slot ", s);
                const std::uint8_t* data = view.Data(s);
                // The lowest free slot keeps the block's list links in its first 8 bytes, so its
                // test starts behind them; the other free slots must be zero throughout.
                for (int i = previous == -1 ? 8 : 0; i < kSlotBytes; ++i)
                    if (data[i] != 0) {
                        Error("free slot ", s, " of block ", b, " holds data");
                        break;
                    }
                previous = s;
            }
            if (previous >= 0 && previous < kSlotsPerBlock - 1 && view.Next(previous) != kSlotChainEnd)
                Error("the free chain of slot block ", b, " does not end");
        }
    }

    void CheckSlotLists()
    {
        std::set<std::int32_t> listed;
        // List k gathers the blocks with k + 1 free slots, so list 0 holds those with a single
        // one. Each address in a list names the lowest free slot of its block, where the links are
        // kept.
        for (int k = 0; k < kSlotListCount; ++k) {
            std::int32_t previous = -1;
            for (std::int32_t address = header_.slot_heads[static_cast<std::size_t>(k)]; address != -1;) {
                std::int32_t block = address / kSlotsPerBlock;
                if (address < 0 || !InRange(block) || Kind(block) != static_cast<std::uint8_t>(BlockKind::Slot)) {
                    Error("slot list ", k, " points to a block that is no slot block");
                    break;
                }
                // The set spans all lists, so it stops a cycle and also finds a block that stands
                // in two lists.
                if (!listed.insert(block).second) {
                    Error("slot list ", k, " reaches block ", block, " a second time");
                    break;
                }
                SlotBlockView view{&blocks_[static_cast<std::size_t>(block)]};
                if (view.FreeCount() != k + 1 || view.LowestFree() != address % kSlotsPerBlock)
                    Error("slot block ", block, " in list ", k, " has ", view.FreeCount(), " free slots");
                // A full block has no lowest free slot; slot 0 stands in to keep the read inside
                // the block, the mismatch having been reported just above. The next address comes
                // first, the previous one 4 bytes on, and the first block of a list has -1 there.
                const std::uint8_t* links = view.Data(view.LowestFree() < 0 ? 0 : view.LowestFree());
                if (GetInt32(links + 4) != previous)
                    Error("slot block ", block, " in list ", k, " has a wrong back link");
                previous = address;
                address = GetInt32(links);
            }
        }
        // The lists were followed from their heads; this pass finds slot blocks with room that no
        // list reaches.
        for (std::size_t b = 1; b < blocks_.size(); ++b) {
            if (owner_[b] != Owner::Slot)
                continue;
            SlotBlockView view{&blocks_[b]};
            bool shouldList = view.FreeCount() > 0;
            if (shouldList != (listed.count(static_cast<std::int32_t>(b)) != 0))
                Error("slot block ", b, shouldList ? " has free slots but is in no list" : " is full but listed");
        }
    }

    void CheckAccounting()
    {
        for (std::size_t b = 1; b < blocks_.size(); ++b) {
            if (owner_[b] != Owner::None)
                continue;
            std::uint8_t kind = blocks_[b][kKindByte];
            // Kinds from 248 up belong to the database's own structures. An unclaimed block of
            // kind 248 is therefore an error, while one of kind 247 only gets a note.
            if (kind >= 248)
                Error("block ", b, " of kind ", static_cast<int>(kind), " is lost: nothing refers to it");
            else
                Note("block ", b, " is a data block of the caller");
        }
    }

    std::vector<Block>& blocks_;
    DdbHeader& header_;
    DdbCheckReport& report_;
    DdbCheckOptions options_;
    // One owner for each block, indexed by block number; entry 0, the header, stays None.
    std::vector<Owner> owner_;
    // Filled by the index walk and read by the record walk.
    std::vector<IndexEntry> entries_;
    // Full slot addresses, not slot numbers, so one set serves all blocks.
    std::set<std::int32_t> claimedSlots_;
};

} // namespace

// Each early return closes the file and leaves an error in the report. A file that cannot be
// opened or has no valid header is also marked as no database; a truncated one is not.
bool DdbCheckFile(const std::string& nativePath, DdbCheckReport& report, DdbCheckOptions options)
{
    report = DdbCheckReport{};
    auto notDatabase = [&report](const char* why) {
        report.errors.push_back(why);
        report.database = false;
        return false;
    };
    platform::RegularFile file = platform::openRegularFile(nativePath);
    if (file.fd < 0)
        return notDatabase("the file cannot be opened");
    std::int64_t size = file.info.st_size;
    auto readBlock = [&file](std::int64_t number, Block& block) {
        // A short read counts as a failure too, so a partly filled block is never examined.
        return pread(file.fd, block.data(), kBlockSize, static_cast<off_t>(number * kBlockSize)) == kBlockSize;
    };
    Block head{};
    DdbHeader header;
    bool readable = readBlock(0, head);
    if (!readable || !DecodeHeader(head, header)) {
        close(file.fd);
        return notDatabase(readable ? "the file is not a design database" : "the file is shorter than its header");
    }
    // The product is formed in 64 bits. A file longer than its header's count passes, and the
    // surplus is not examined.
    if (header.block_count < 1 || static_cast<std::int64_t>(header.block_count) * kBlockSize > size) {
        close(file.fd);
        report.errors.push_back("the header counts " + std::to_string(header.block_count) + " blocks, the file holds " +
                                std::to_string(size / kBlockSize));
        return false;
    }
    // The count has been held against the real file size, so a damaged header cannot ask for more
    // memory than the file's own size warrants.
    std::vector<Block> blocks(static_cast<std::size_t>(header.block_count));
    bool complete = true;
    for (std::size_t b = 0; b < blocks.size() && complete; ++b)
        complete = readBlock(static_cast<std::int64_t>(b), blocks[b]);
    close(file.fd);
    if (!complete) {
        report.errors.push_back("the file cannot be read to its end");
        return false;
    }
    // Set flags do not make the file unsound; DdbRepairFile uses this to decide whether to clear
    // them.
    report.flags_set = header.modified != 0 || header.index_busy != 0;
    if (report.flags_set)
        report.notes.push_back("the header's flags are set");
    Checker(blocks, header, report, options).Run();
    return report.Sound();
}

int DdbRepairFile(DdbFiles& files, const std::string& path, DdbCheckReport& report, DdbRecovery& recovery)
{
    // Recovery has to come first, since the check reads the file from disk and should judge the
    // recovered state.
    if (files.RecoverFile(path, recovery) < 0)
        return -1;
    std::string expanded = files.ExpandPath(path);
    if (!DdbCheckFile(platform::nativePathForEitherForm(expanded), report))
        return files.Fail(DdbError::Inconsistent, expanded, report.errors.front());
    // The flags are cleared only once the check has passed, so a file that fails keeps them. The
    // report still shows flags_set as it was before the clearing.
    if (report.flags_set && files.ClearFlags(path) < 0)
        return -1;
    return 0;
}

} // namespace ddb
