/*
 * Keeps the node records in a vector and mirrors two facts of each, its lower-case name and
 * whether it has no uses, in ordered sets. Changes to a name or use count go through methods that
 * update the sets as well, so a finder takes the lowest matching number from a set. Renaming and
 * removal must take out the old entry while the record still holds its old name.
 */
#include "schematic/document/node_table.h"

#include <cctype>

namespace schematic {

NodeTable::NodeTable()
{
    Resize(10);
}

std::string NodeTable::Lower(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool NodeTable::IsNamed(std::int32_t n, const std::string& name)
{
    return name != std::to_string(n);
}

bool NodeTable::IsLongName(const std::string& name)
{
    if (name.size() >= 4)
        return true;
    for (char c : name)
        if (c < '0' || c > '9')
            return true;
    return false;
}

void NodeTable::Resize(std::int32_t n)
{
    if (n < 0)
        n = 0;
    while (Size() > n) {
        const std::int32_t last = Size() - 1;
        // IndexName reads the record's name, so it must run before pop_back. The free entry is
        // erased directly because IndexFree would put an unused record back.
        IndexName(last, false);
        m_free.erase(last);
        m_records.pop_back();
    }
    while (Size() < n) {
        m_records.emplace_back();
        IndexName(Size() - 1, true);
        IndexFree(Size() - 1);
    }
}

void NodeTable::EnsureSize(std::int32_t n)
{
    // With 10 records, n = 12 resizes to 13; a smaller n changes nothing, so this never shrinks
    // the table.
    if (n >= Size())
        Resize(n + 1);
}

void NodeTable::Clear()
{
    m_records.clear();
    m_byName.clear();
    m_free.clear();
}

void NodeTable::Append(NodeRecord r)
{
    m_records.push_back(std::move(r));
    IndexName(Size() - 1, true);
    IndexFree(Size() - 1);
}

void NodeTable::IndexName(std::int32_t n, bool add)
{
    const std::string key = Lower(m_records[static_cast<std::size_t>(n)].name);
    if (add) {
        m_byName[key].insert(n);
    } else if (auto it = m_byName.find(key); it != m_byName.end()) {
        it->second.erase(n);
        if (it->second.empty())
            m_byName.erase(it);
    }
}

void NodeTable::IndexFree(std::int32_t n)
{
    if (n >= 1 && m_records[static_cast<std::size_t>(n)].useCount == 0)
        m_free.insert(n);
    else
        m_free.erase(n);
}

void NodeTable::SetName(std::int32_t n, const std::string& name)
{
    NodeRecord& r = m_records[static_cast<std::size_t>(n)];
    // The index holds the name alone: an unchanged name keeps its entry.
    const bool renamed = r.name != name;
    if (renamed)
        IndexName(n, false);
    r.name = name;
    // The flags are set even for an unchanged name: a new record has an empty name and named 0,
    // yet IsNamed is true for an empty name.
    r.named = IsNamed(n, name) ? 1 : 0;
    r.longName = IsLongName(name) ? 1 : 0;
    if (renamed)
        IndexName(n, true);
}

void NodeTable::SetUseCount(std::int32_t n, std::int32_t count)
{
    m_records[static_cast<std::size_t>(n)].useCount = count;
    IndexFree(n);
}

void NodeTable::AddUse(std::int32_t n, std::int32_t delta)
{
    NodeRecord& r = m_records[static_cast<std::size_t>(n)];
    const bool wasFree = r.useCount == 0;
    r.useCount += delta;
    // Only a move to or from zero matters to the free set: 1 to 2 leaves it alone, 1 to 0 adds the
    // node.
    if (wasFree != (r.useCount == 0))
        IndexFree(n);
}

void NodeTable::ClearPrinted()
{
    for (NodeRecord& r : m_records)
        r.namePrinted = false;
}

std::int32_t NodeTable::FindInUse(const std::string& name) const
{
    if (name.empty())
        return -1;
    auto it = m_byName.find(Lower(name));
    if (it == m_byName.end())
        return -1;
    for (std::int32_t n : it->second)
        if (m_records[static_cast<std::size_t>(n)].useCount > 0)
            return n;
    return -1;
}

std::int32_t NodeTable::FindAny(const std::string& name) const
{
    // An empty name is looked up too and finds the lowest unnamed node, where FindInUse answers
    // -1.
    auto it = m_byName.find(Lower(name));
    if (it == m_byName.end() || it->second.empty())
        return -1;
    return *it->second.begin();
}

std::int32_t NodeTable::FirstFree() const
{
    return m_free.empty() ? -1 : *m_free.begin();
}

} // namespace schematic
