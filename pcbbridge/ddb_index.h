// The index of a design database: one B-tree per file of entries keyed by
// class code and element name, whose value is the address of the element's
// record. A node is one block of kind 254: the rightmost child, the bytes of
// entries in use, and the entries packed in key order (left child, value,
// class, entry length, name with its zero, padded to an even length).
#pragma once

#include "pcbbridge/ddb_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ddb {

constexpr int kNodeEntryBytes = 504;
// A node below this many bytes of entries after a deletion is joined with
// its neighbour.
constexpr int kNodeJoinBelow = 196;
// Every node but the root holds at least this many bytes: a split leaves
// each half at least (505 - 505 / 2) - 55 - 56 = 142 bytes, a join leaves
// more. With entries of at most 56 bytes a node has at least three entries,
// so a lookup reads O(log n) blocks.
constexpr int kNodeMinFill = 142;
constexpr int kMaxNameLength = 40;
constexpr int kMaxIndexDepth = 20;

struct IndexEntry {
    std::int32_t left = -1;
    std::int32_t value = 0;
    std::int32_t class_code = 0;
    std::string name;
};

struct IndexNode {
    std::int32_t right = -1;
    std::vector<IndexEntry> entries;

    bool IsLeaf() const { return right == -1; }
};

// Bytes an entry takes in a node: 15 + n for an odd name length n, 16 + n
// for an even one.
int IndexEntrySize(const std::string& name);
int IndexNodeBytes(const IndexNode& node);
// Key order: class code (signed), then the name as unsigned bytes.
int CompareIndexKeys(std::int32_t classA, const std::string& nameA, std::int32_t classB, const std::string& nameB);
// A node block read into entries; false when it is not a sound node.
bool DecodeIndexNode(const Block& block, IndexNode& node);
void EncodeIndexNode(const IndexNode& node, Block& block);

class DdbIndex {
public:
    explicit DdbIndex(DdbFiles& files) : files_(files) {}

    int SelectClass(int handle, std::int32_t classCode);
    // The value of (selected class, name), or -1 (code 128 when absent).
    std::int32_t Find(int handle, const std::string& name);
    // The entry after (selected class, name) in key order, or the first of
    // the class when `name` is null: 0 with the entry, or -1 (code 128 when
    // there is none of the selected class).
    int Next(int handle, const std::string* name, IndexEntry& found);
    int Insert(int handle, const std::string& name, std::int32_t value);
    int SetValue(int handle, const std::string& name, std::int32_t value);
    // 0 with the removed entry's value in `value`.
    int Delete(int handle, const std::string& name, std::int32_t& value);

private:
    struct Step {
        std::int32_t block = -1;
        IndexNode node;
        std::size_t position = 0;
        bool modified = false;
    };
    enum class SearchMode { Find, After };

    int CheckName(int handle, const std::string& name);
    // The path to the entry of the name in the selected class; 0, or the
    // error code of a bad name, a failed read or a missing entry.
    int FindEntry(int handle, const std::string& name, std::vector<Step>& path);
    int Search(int handle, std::int32_t classCode, const std::string& name, SearchMode mode, std::vector<Step>& path,
               bool& found);
    int ReadNode(int handle, std::int32_t block, IndexNode& node);
    int WriteNode(int handle, std::int32_t block, const IndexNode& node);
    int Rebalance(int handle, std::vector<Step>& path, bool joinUnderfull);
    int SplitNode(int handle, Step& step, IndexEntry& separator);
    int JoinWithNeighbour(int handle, Step& child, Step& parent);
    int BeginChange(int handle);
    int EndChange(int handle, int result);

    DdbFiles& files_;
};

} // namespace ddb
