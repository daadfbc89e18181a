/*
 * Keeps a B-tree in the blocks of a database file and works on decoded copies of its nodes.
 * Lookups and changes start with Search, which walks down from the root and records the visited
 * nodes and positions as a path. A change then raises the header's busy flag and edits the copies
 * on that path. After an insertion or deletion Rebalance writes them back from the leaf up,
 * splitting nodes that are too full and, after a deletion, joining those that are too light. Keys
 * belong to the class last chosen with SelectClass, and while the busy flag is up searches are
 * refused.
 */
#include "pcbbridge/ddb_index.h"

#include <cstring>
#include <iterator>

namespace ddb {

namespace {

constexpr int kNodeRight = 0;
constexpr int kNodeUsed = 4;
// The entries may fill bytes 6 to 509 (6 + 504 = 510), which keeps them clear of the kind byte at
// 511.
constexpr int kNodeEntries = 6;
constexpr int kEntryLeft = 0;
constexpr int kEntryValue = 4;
constexpr int kEntryClass = 8;
constexpr int kEntryLength = 12;
constexpr int kEntryName = 14;

// Splits laid-out entries: the first ones, up to the point where they reach
// at least half of the bytes, go to `lower`; the next one is the separator
// (its left child becomes `lower`'s rightmost child); the rest stay. False
// when the entries are too few to split.
bool splitEntries(std::vector<IndexEntry>& entries, IndexNode& lower, IndexEntry& separator)
{
    // Ten entries of 56 bytes give a total of 560 and a half of 280: five go to `lower`, the sixth
    // is the separator and four stay.
    int total = 0;
    for (const IndexEntry& e : entries)
        total += IndexEntrySize(e.name);
    int half = total / 2;
    int sum = 0;
    auto cut = entries.begin();
    while (cut != entries.end() && sum < half)
        sum += IndexEntrySize((cut++)->name);
    // Both sides need at least one entry, since DecodeIndexNode refuses an empty node.
    if (cut == entries.begin() || cut == entries.end() || cut + 1 == entries.end())
        return false;
    lower.entries.assign(std::make_move_iterator(entries.begin()), std::make_move_iterator(cut));
    separator = std::move(*cut);
    // The keys under this child lie between the last lower entry and the separator. In a leaf it
    // is -1, which makes `lower` a leaf too.
    lower.right = separator.left;
    entries.erase(entries.begin(), cut + 1);
    return true;
}

} // namespace

int IndexEntrySize(const std::string& name)
{
    int n = static_cast<int>(name.size());
    // The fields before the name take 14 bytes, then come the name and its zero, rounded up to
    // even: "R1" needs 14 + 2 + 1 = 17 and takes 18, "R10" needs exactly 18.
    return n % 2 == 1 ? 15 + n : 16 + n;
}

int IndexNodeBytes(const IndexNode& node)
{
    int bytes = 0;
    for (const IndexEntry& e : node.entries)
        bytes += IndexEntrySize(e.name);
    return bytes;
}

int CompareIndexKeys(std::int32_t classA, const std::string& nameA, std::int32_t classB, const std::string& nameB)
{
    if (classA != classB)
        return classA < classB ? -1 : 1;
    int c = nameA.compare(nameB); // char_traits<char> compares as unsigned bytes
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool DecodeIndexNode(const Block& block, IndexNode& node)
{
    if (block[kKindByte] != static_cast<std::uint8_t>(BlockKind::IndexNode))
        return false;
    // The count comes from the file, so it is bounded before it steers the loop. Zero is refused
    // because an empty tree has the root -1 and no node at all.
    int used = GetInt16(&block[kNodeUsed]);
    if (used <= 0 || used > kNodeEntryBytes)
        return false;
    node.right = GetInt32(&block[kNodeRight]);
    node.entries.clear();
    int at = kNodeEntries;
    int end = kNodeEntries + used;
    while (at < end) {
        // The shortest entry has 16 bytes: 14 before the name, one character and its zero. Testing
        // this first keeps the read of the length field inside the used bytes.
        if (end - at < kEntryName + 2)
            return false;
        int length = GetInt16(&block[static_cast<std::size_t>(at + kEntryLength)]);
        if (length < kEntryName + 2 || length % 2 != 0 || at + length > end)
            return false;
        const auto* name = reinterpret_cast<const char*>(&block[static_cast<std::size_t>(at + kEntryName)]);
        std::size_t n = strnlen(name, static_cast<std::size_t>(length - kEntryName));
        // When n equals the whole room for the name, no zero was found within the entry.
        if (n < 1 || n > kMaxNameLength || n == static_cast<std::size_t>(length - kEntryName))
            return false;
        IndexEntry entry;
        entry.left = GetInt32(&block[static_cast<std::size_t>(at + kEntryLeft)]);
        entry.value = GetInt32(&block[static_cast<std::size_t>(at + kEntryValue)]);
        entry.class_code = GetInt32(&block[static_cast<std::size_t>(at + kEntryClass)]);
        entry.name.assign(name, n);
        // IndexNodeBytes and EncodeIndexNode work out the length from the name again, so an entry
        // with extra padding would change its size when the node is written back.
        if (IndexEntrySize(entry.name) != length)
            return false;
        // A leaf's entries have no children, an inner node's all have one.
        if ((entry.left == -1) != (node.right == -1))
            return false;
        node.entries.push_back(std::move(entry));
        at += length;
    }
    return true;
}

void EncodeIndexNode(const IndexNode& node, Block& block)
{
    // The zero fill also supplies the zero after each name and its padding, as only the name's own
    // characters are copied below.
    block.fill(0);
    PutInt32(&block[kNodeRight], node.right);
    int at = kNodeEntries;
    for (const IndexEntry& e : node.entries) {
        int length = IndexEntrySize(e.name);
        auto base = static_cast<std::size_t>(at);
        PutInt32(&block[base + kEntryLeft], e.left);
        PutInt32(&block[base + kEntryValue], e.value);
        PutInt32(&block[base + kEntryClass], e.class_code);
        PutInt16(&block[base + kEntryLength], static_cast<std::int16_t>(length));
        std::memcpy(&block[base + kEntryName], e.name.data(), e.name.size());
        at += length;
    }
    PutInt16(&block[kNodeUsed], static_cast<std::int16_t>(at - kNodeEntries));
    block[kKindByte] = static_cast<std::uint8_t>(BlockKind::IndexNode);
}

int DdbIndex::SelectClass(int handle, std::int32_t classCode)
{
    if (!files_.IsOpen(handle))
        return files_.Fail(DdbError::BadArgument);
    if (files_.Header(handle).index_busy != 0)
        return files_.FailIn(handle, DdbError::Inconsistent);
    // The class is kept per handle, so each open file can have a different one selected.
    files_.SelectedClass(handle) = classCode;
    return 0;
}

int DdbIndex::CheckName(int handle, const std::string& name)
{
    if (!files_.IsOpen(handle))
        return files_.Fail(DdbError::BadArgument);
    // A zero inside a name would cut it short when the node is decoded, and the entry could not be
    // found again under its full name.
    if (name.empty() || name.size() > kMaxNameLength || name.find('\0') != std::string::npos)
        return files_.FailIn(handle, DdbError::BadArgument, name);
    return 0;
}

int DdbIndex::ReadNode(int handle, std::int32_t block, IndexNode& node)
{
    Block raw{};
    if (files_.ReadBlock(handle, block, raw) < 0)
        return -1;
    if (!DecodeIndexNode(raw, node))
        return files_.FailIn(handle, DdbError::Inconsistent);
    return 0;
}

int DdbIndex::WriteNode(int handle, std::int32_t block, const IndexNode& node)
{
    // EncodeIndexNode does not check the room itself, and entries beyond 504 bytes would run into
    // the kind byte.
    if (IndexNodeBytes(node) > kNodeEntryBytes)
        return files_.FailIn(handle, DdbError::Inconsistent);
    Block raw{};
    EncodeIndexNode(node, raw);
    return files_.WriteBlock(handle, block, raw);
}

// Find stops at an equal entry; without one, the last step is a leaf with the position where the
// name belongs. After passes over an equal entry and goes on down to a leaf. An empty tree gives
// an empty path and still answers 0.
int DdbIndex::Search(int handle, std::int32_t classCode, const std::string& name, SearchMode mode,
                     std::vector<Step>& path, bool& found)
{
    found = false;
    path.clear();
    DdbHeader& header = files_.Header(handle);
    if (header.index_busy != 0)
        return files_.FailIn(handle, DdbError::Inconsistent);
    std::int32_t block = header.index_root;
    while (block != -1) {
        // The depth bound also ends a search through a cycle of a damaged file.
        if (static_cast<int>(path.size()) == kMaxIndexDepth)
            return files_.FailIn(handle, DdbError::Inconsistent);
        Step step;
        step.block = block;
        if (ReadNode(handle, block, step.node) < 0)
            return -1;
        const auto& entries = step.node.entries;
        std::size_t pos = 0;
        while (pos < entries.size()) {
            int c = CompareIndexKeys(entries[pos].class_code, entries[pos].name, classCode, name);
            // In a node with A, C and E, a search for C stops at position 1 in Find mode and at
            // position 2 in After mode.
            if (c > 0 || (c == 0 && mode == SearchMode::Find))
                break;
            ++pos;
        }
        step.position = pos;
        bool equal =
            pos < entries.size() && CompareIndexKeys(entries[pos].class_code, entries[pos].name, classCode, name) == 0;
        // An entry's left child holds the keys before it, so the search goes down left of the
        // entry it stopped at, or to the rightmost child past the last one. This must be read
        // before the step is moved into the path.
        block = pos < entries.size() ? entries[pos].left : step.node.right;
        path.push_back(std::move(step));
        if (equal && mode == SearchMode::Find) {
            found = true;
            return 0;
        }
    }
    return 0;
}

int DdbIndex::FindEntry(int handle, const std::string& name, std::vector<Step>& path)
{
    if (CheckName(handle, name) < 0)
        return -1;
    bool found = false;
    if (Search(handle, files_.SelectedClass(handle), name, SearchMode::Find, path, found) < 0)
        return -1;
    // An empty tree ends here too, so callers that get 0 may use path.back() and its position
    // without a check.
    if (!found)
        return files_.FailIn(handle, DdbError::NoEntry, name);
    return 0;
}

std::int32_t DdbIndex::Find(int handle, const std::string& name)
{
    std::vector<Step> path;
    if (const int error = FindEntry(handle, name, path); error < 0)
        return error;
    const Step& last = path.back();
    return last.node.entries[last.position].value;
}

int DdbIndex::Next(int handle, const std::string* name, IndexEntry& found)
{
    if (name && CheckName(handle, *name) < 0)
        return -1;
    // CheckName tests the handle as well, but it was skipped if `name` is null.
    if (!files_.IsOpen(handle))
        return files_.Fail(DdbError::BadArgument);
    std::int32_t classCode = files_.SelectedClass(handle);
    std::vector<Step> path;
    bool equal = false;
    // A missing name is less than every name of its class.
    if (Search(handle, classCode, name ? *name : std::string(), SearchMode::After, path, equal) < 0)
        return -1;
    // The nearest step, from the leaf up, that still has an entry at its position holds the next
    // key. After C in a leaf of A and C the leaf's position is 2, past its end, so the answer is
    // the parent's entry just right of that leaf.
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        if (step->position < step->node.entries.size()) {
            const IndexEntry& entry = step->node.entries[step->position];
            // The class comes first in key order, so an entry of another class means that the
            // selected one has no further entries.
            if (entry.class_code != classCode)
                break;
            found = entry;
            return 0;
        }
    }
    return files_.FailIn(handle, DdbError::NoEntry, name ? *name : std::string());
}

int DdbIndex::BeginChange(int handle)
{
    if (!files_.IsWritable(handle))
        return files_.FailIn(handle, DdbError::BadArgument);
    // The busy flag goes up only after this has succeeded, so a change that could not start leaves
    // the index open to searches.
    if (files_.MarkDirty(handle) < 0)
        return -1;
    files_.Header(handle).index_busy = 1;
    return 0;
}

int DdbIndex::EndChange(int handle, int result)
{
    if (result < 0) {
        // The tree may be half changed: the busy flag stays, every search of
        // the file is refused, and the close rolls the session back.
        files_.MarkSessionDamaged(handle);
        return -1;
    }
    files_.Header(handle).index_busy = 0;
    return 0;
}

int DdbIndex::Insert(int handle, const std::string& name, std::int32_t value)
{
    if (CheckName(handle, name) < 0)
        return -1;
    std::int32_t classCode = files_.SelectedClass(handle);
    std::vector<Step> path;
    bool found = false;
    if (Search(handle, classCode, name, SearchMode::Find, path, found) < 0)
        return -1;
    if (found)
        return files_.FailIn(handle, DdbError::EntryExists, name);
    if (BeginChange(handle) < 0)
        return -1;
    IndexEntry entry;
    entry.value = value;
    entry.class_code = classCode;
    entry.name = name;
    if (path.empty()) {
        // The first entry: a new root leaf.
        IndexNode root;
        root.entries.push_back(entry);
        std::int32_t block = files_.AllocBlock(handle);
        int result = block < 0 ? -1 : WriteNode(handle, block, root);
        // The header points to the new root only once the node has been written.
        if (result == 0)
            files_.Header(handle).index_root = block;
        return EndChange(handle, result);
    }
    Step& leaf = path.back();
    // The position is that of the first larger key, so the order is kept. The copy may now exceed
    // 504 bytes, which Rebalance settles before anything is written.
    leaf.node.entries.insert(leaf.node.entries.begin() + static_cast<std::ptrdiff_t>(leaf.position), entry);
    leaf.modified = true;
    return EndChange(handle, Rebalance(handle, path, false));
}

int DdbIndex::SetValue(int handle, const std::string& name, std::int32_t value)
{
    std::vector<Step> path;
    if (const int error = FindEntry(handle, name, path); error < 0)
        return error;
    if (BeginChange(handle) < 0)
        return -1;
    Step& step = path.back();
    step.node.entries[step.position].value = value;
    // The key and the entry's size stay the same, so this one block is all that changes and no
    // rebalancing is needed.
    return EndChange(handle, WriteNode(handle, step.block, step.node));
}

int DdbIndex::Delete(int handle, const std::string& name, std::int32_t& value)
{
    std::vector<Step> path;
    if (const int error = FindEntry(handle, name, path); error < 0)
        return error;
    if (BeginChange(handle) < 0)
        return -1;
    Step& hit = path.back();
    value = hit.node.entries[hit.position].value;
    hit.modified = true;
    if (hit.node.IsLeaf()) {
        hit.node.entries.erase(hit.node.entries.begin() + static_cast<std::ptrdiff_t>(hit.position));
        return EndChange(handle, Rebalance(handle, path, true));
    }
    // An inner entry is replaced by its predecessor, the last entry of the
    // rightmost leaf of its left subtree.
    std::size_t hitLevel = path.size() - 1;
    // The level is kept as an index because the steps added below may move the path's storage,
    // after which `hit` must not be used.
    std::int32_t block = hit.node.entries[hit.position].left;
    while (block != -1) {
        // The busy flag is already up, so failures from here on have to leave through EndChange.
        if (static_cast<int>(path.size()) == kMaxIndexDepth)
            return EndChange(handle, files_.FailIn(handle, DdbError::Inconsistent));
        Step step;
        step.block = block;
        if (ReadNode(handle, block, step.node) < 0)
            return EndChange(handle, -1);
        // A position past the last entry records that the rightmost child was followed;
        // JoinWithNeighbour then picks the left neighbour.
        step.position = step.node.entries.size();
        block = step.node.right;
        path.push_back(std::move(step));
    }
    Step& leaf = path.back();
    IndexEntry predecessor = leaf.node.entries.back();
    leaf.node.entries.pop_back();
    leaf.modified = true;
    IndexEntry& replaced = path[hitLevel].node.entries[path[hitLevel].position];
    // The entry's place in the tree keeps its left subtree; only key and value are exchanged. The
    // new name can be longer than the old one, so a deletion may also overfill a node.
    predecessor.left = replaced.left;
    replaced = predecessor;
    return EndChange(handle, Rebalance(handle, path, true));
}

// The upper part stays in the old block, so the link that leads there remains right. The separator
// carries the link to the new lower block, and the caller must insert it just before the old link.
int DdbIndex::SplitNode(int handle, Step& step, IndexEntry& separator)
{
    IndexNode lower;
    if (!splitEntries(step.node.entries, lower, separator))
        return files_.FailIn(handle, DdbError::Inconsistent);
    std::int32_t lowerBlock = files_.AllocBlock(handle);
    if (lowerBlock < 0 || WriteNode(handle, lowerBlock, lower) < 0 || WriteNode(handle, step.block, step.node) < 0)
        return -1;
    separator.left = lowerBlock;
    step.modified = false;
    return 0;
}

int DdbIndex::JoinWithNeighbour(int handle, Step& child, Step& parent)
{
    auto& pentries = parent.node.entries;
    // The separator between the two nodes, and which of them is on the left.
    bool childIsLeft = parent.position < pentries.size();
    // With three parent entries, position 1 gives separator 1 and the right neighbour in entry 2's
    // left child; position 3, the rightmost child, gives separator 2 and the left neighbour.
    std::size_t sep = childIsLeft ? parent.position : parent.position - 1;
    std::int32_t rightBlock = sep + 1 < pentries.size() ? pentries[sep + 1].left : parent.node.right;
    std::int32_t leftBlock = pentries[sep].left;
    IndexNode neighbour;
    if (ReadNode(handle, childIsLeft ? rightBlock : leftBlock, neighbour) < 0)
        return -1;
    // All leaves lie at the same depth, so a leaf beside an inner node means a damaged tree.
    if (neighbour.IsLeaf() != child.node.IsLeaf())
        return files_.FailIn(handle, DdbError::Inconsistent);
    IndexNode& left = childIsLeft ? child.node : neighbour;
    IndexNode& right = childIsLeft ? neighbour : child.node;
    IndexNode joined;
    joined.entries = left.entries;
    IndexEntry down = pentries[sep];
    // The separator moves down between the two nodes. Its old link led to the left node itself, so
    // it takes over that node's rightmost child, whose keys come just before it.
    down.left = left.right;
    joined.entries.push_back(down);
    joined.entries.insert(joined.entries.end(), right.entries.begin(), right.entries.end());
    joined.right = right.right;
    child.modified = false;
    parent.modified = true;
    if (IndexNodeBytes(joined) <= kNodeEntryBytes) {
        // The joined node goes to the right block because the link to that block lies outside the
        // separator. Erasing the separator thus drops just the link to the left block, which is
        // freed.
        pentries.erase(pentries.begin() + static_cast<std::ptrdiff_t>(sep));
        if (WriteNode(handle, rightBlock, joined) < 0)
            return -1;
        return files_.FreeBlock(handle, leftBlock);
    }
    // Too many for one node: split again, the new middle entry becomes the
    // separator; the left block keeps the lower part.
    IndexNode lower;
    IndexEntry middle;
    if (!splitEntries(joined.entries, lower, middle))
        return files_.FailIn(handle, DdbError::Inconsistent);
    middle.left = leftBlock;
    // The new separator may be longer than the old one and overfill the parent, which is marked as
    // modified and gets its turn in Rebalance next.
    pentries[sep] = middle;
    if (WriteNode(handle, leftBlock, lower) < 0)
        return -1;
    return WriteNode(handle, rightBlock, joined);
}

// Settles the path from its last node up to the root; the path must not be empty. A split or join
// edits the parent's copy and marks it, so a parent is looked at only after its child. Nodes that
// are not marked are not written.
int DdbIndex::Rebalance(int handle, std::vector<Step>& path, bool joinUnderfull)
{
    for (std::size_t level = path.size(); level-- > 1;) {
        Step& step = path[level];
        if (!step.modified)
            continue;
        Step& parent = path[level - 1];
        int bytes = IndexNodeBytes(step.node);
        if (bytes > kNodeEntryBytes) {
            IndexEntry separator;
            if (SplitNode(handle, step, separator) < 0)
                return -1;
            parent.node.entries.insert(parent.node.entries.begin() + static_cast<std::ptrdiff_t>(parent.position),
                                       separator);
            parent.modified = true;
        } else if (joinUnderfull && bytes < kNodeJoinBelow) {
            // A node that a deletion has emptied also comes this way and is not stored empty.
            if (JoinWithNeighbour(handle, step, parent) < 0)
                return -1;
        } else if (WriteNode(handle, step.block, step.node) < 0) {
            return -1;
        }
    }
    Step& root = path.front();
    if (!root.modified)
        return 0;
    DdbHeader& header = files_.Header(handle);
    // The root may be as small as one entry. An inner root becomes empty when its last two
    // children are joined, and the joined node takes its place; an empty leaf has the right child
    // -1, which leaves an empty tree.
    if (root.node.entries.empty()) {
        header.index_root = root.node.right;
        return files_.FreeBlock(handle, root.block);
    }
    if (IndexNodeBytes(root.node) > kNodeEntryBytes) {
        IndexEntry separator;
        if (SplitNode(handle, root, separator) < 0)
            return -1;
        // The old root block keeps the upper part and becomes the right child of a new root with a
        // single entry, so the tree gains a level.
        IndexNode top;
        top.right = root.block;
        top.entries.push_back(separator);
        std::int32_t block = files_.AllocBlock(handle);
        if (block < 0 || WriteNode(handle, block, top) < 0)
            return -1;
        header.index_root = block;
        return 0;
    }
    return WriteNode(handle, root.block, root.node);
}

} // namespace ddb
