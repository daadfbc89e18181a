// What the graph document's file holds beside the graph objects: the pass a
// transfer sets on its archive, the text-array object of the digital
// viewer's node names and the map of value mnemonics.
#pragma once

#include "platform/archive.h"
#include "platform/runtime_class.h"
#include "viewer/graph/graph_archive.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace graphdoc {

// The header's first characters.
inline constexpr const char* kGraphFileSignature = "Trova5Graph";
// The versions this program reads; it writes 4, or 6 with digital-viewer data.
inline constexpr int kOldestFileVersion = 1;
inline constexpr int kNewestFileVersion = 6;

// One read or write of a document: its file version and archive mode. The
// version belongs to the transfer alone, so that what one transfer read
// never changes how the next one reads.
class GraphFileTransfer : public graph::GraphArchivePass {
public:
    GraphFileTransfer(int version, int mode, platform::Object* doc) : GraphArchivePass(version, mode)
    {
        document = doc;
    }
    void SetCurrentFileVersion(int version) { file_version = version; }
};

// The version a header names: the number after its '.' ("Trova5Graph.4"),
// or none when no digits follow a '.'.
std::optional<int> HeaderFileVersion(const std::string& header);

// The data do not begin with a graph document's header.
class NotAGraphDocument : public platform::ArchiveError {
public:
    NotAGraphDocument() : ArchiveError(platform::ArchiveCause::Generic, "This is not a Trova5 document.") {}
};

// A list of texts stored as an object (one per digital-viewer bus: its nodes).
class CStringArray : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CStringArray)
public:
    CStringArray() = default;
    explicit CStringArray(std::vector<std::string> texts) : values(std::move(texts)) {}
    void serialize(platform::Archive& ar) override;
    std::vector<std::string> values;
};

// A map whose entries keep the order of a hashed table of 17 buckets: the
// bucket of each key first, then the order of insertion. Reading entries
// back in that order rebuilds the same order, so a map stores the same
// bytes each time.
template <class Key, class Value>
class BucketMap {
public:
    using Entry = std::pair<Key, Value>;
    static constexpr std::uint32_t kBuckets = 17;

    std::size_t Size() const { return entries_.size(); }
    bool IsEmpty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }
    // Replaces the value of a key that is there, else adds the entry.
    void Set(const Key& key, Value value);
    const Value* Find(const Key& key) const;
    // The entries in stored order.
    std::vector<const Entry*> Ordered() const;
    // The same keys with equal values, whatever the order.
    friend bool operator==(const BucketMap& a, const BucketMap& b)
    {
        if (a.Size() != b.Size())
            return false;
        for (const Entry& e : a.entries_) {
            const Value* other = b.Find(e.first);
            if (!other || !(*other == e.second))
                return false;
        }
        return true;
    }

private:
    std::vector<Entry> entries_; // in insertion order
};

// Value mnemonics of the digital viewer: for each name a map from values to texts.
class CMapStringToNMap : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CMapStringToNMap)
public:
    using NMap = BucketMap<std::int32_t, std::string>;
    void serialize(platform::Archive& ar) override;
    void SetAt(const std::string& key, NMap nested) { map_.Set(key, std::move(nested)); }
    const NMap* Lookup(const std::string& key) const { return map_.Find(key); }
    std::size_t GetCount() const { return map_.Size(); }
    void RemoveAll() { map_.Clear(); }
    friend bool operator==(const CMapStringToNMap& a, const CMapStringToNMap& b) { return a.map_ == b.map_; }

private:
    BucketMap<std::string, NMap> map_;
};

// ---- BucketMap

inline std::uint32_t BucketHash(const std::string& key)
{
    std::uint32_t h = 0;
    for (unsigned char c : key)
        h = (h << 5) + h + c;
    return h;
}

inline std::uint32_t BucketHash(std::int32_t key)
{
    return static_cast<std::uint32_t>(key) >> 4;
}

template <class Key, class Value>
void BucketMap<Key, Value>::Set(const Key& key, Value value)
{
    for (Entry& e : entries_)
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    entries_.emplace_back(key, std::move(value));
}

template <class Key, class Value>
const Value* BucketMap<Key, Value>::Find(const Key& key) const
{
    for (const Entry& e : entries_)
        if (e.first == key)
            return &e.second;
    return nullptr;
}

template <class Key, class Value>
std::vector<const typename BucketMap<Key, Value>::Entry*> BucketMap<Key, Value>::Ordered() const
{
    std::vector<const Entry*> out;
    out.reserve(entries_.size());
    for (std::uint32_t bucket = 0; bucket < kBuckets; ++bucket)
        for (const Entry& e : entries_)
            if (BucketHash(e.first) % kBuckets == bucket)
                out.push_back(&e);
    return out;
}

} // namespace graphdoc
