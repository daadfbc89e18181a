// The drawing's node table: one record per node number (0 is ground) with the
// node's use count, name, the two flags derived from the name and the number
// of continuations that carry it. The table keeps indexes over names and free
// records so that lookups stay fast on large drawings; the answers are those
// of a scan in node order.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace schematic {

struct NodeRecord {
    std::int32_t useCount = 0;
    std::string name;
    std::int32_t named = 0;     // the name differs from "%d" of the number
    std::int32_t longName = 0;  // displayable: 4 or more characters, or a non-digit
    std::int32_t contCount = 0; // continuations that carry the node
    std::int32_t mark = 0;      // scratch, not stored
    bool namePrinted = false;   // run time, while printing
};

class NodeTable {
public:
    // More node records than a drawing reaches; node numbers from outside data
    // (the clipboard) at or above it are damaged and are not grown into.
    static constexpr std::int32_t kMostNodes = 1 << 20;

    NodeTable();

    std::int32_t Size() const { return static_cast<std::int32_t>(m_records.size()); }
    bool Valid(std::int32_t n) const { return n >= 0 && n < Size(); }
    const NodeRecord& operator[](std::int32_t n) const { return m_records[static_cast<std::size_t>(n)]; }

    // Grows to n + 1 records (new ones empty).
    void EnsureSize(std::int32_t n);
    void Resize(std::int32_t n);
    void SetName(std::int32_t n, const std::string& name);
    void SetUseCount(std::int32_t n, std::int32_t count);
    void AddUse(std::int32_t n, std::int32_t delta);
    void SetContCount(std::int32_t n, std::int32_t count) { m_records[static_cast<std::size_t>(n)].contCount = count; }
    void SetMark(std::int32_t n, std::int32_t m) { m_records[static_cast<std::size_t>(n)].mark = m; }
    void SetPrinted(std::int32_t n, bool p) { m_records[static_cast<std::size_t>(n)].namePrinted = p; }
    void ClearPrinted();

    // The first node in use (use count above 0) named so, ignoring case.
    std::int32_t FindInUse(const std::string& name) const;
    // The first node of any use named so, ignoring case.
    std::int32_t FindAny(const std::string& name) const;
    // The first node from 1 with no uses; -1 when none.
    std::int32_t FirstFree() const;

    static bool IsNamed(std::int32_t n, const std::string& name);
    static bool IsLongName(const std::string& name);
    static std::string Lower(const std::string& s);

    // Storing and loading of the five stored fields (for the drawing file).
    void Clear();
    void Append(NodeRecord r);

private:
    void IndexName(std::int32_t n, bool add);
    void IndexFree(std::int32_t n);
    std::vector<NodeRecord> m_records;
    std::unordered_map<std::string, std::set<std::int32_t>> m_byName; // lower-case name
    std::set<std::int32_t> m_free;                                    // use count 0, from 1
};

} // namespace schematic
