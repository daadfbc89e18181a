/*
 * Turns a viewer set-up into template text and keeps the named mnemonic tables that belong to it.
 * WriteTemplate emits the header as a comment line, then the comments, the clock keys, each bus
 * and finally the tables. ReadTemplate expects the keys in that same order, so a change on one
 * side needs its match on the other. The tables live in a vector searched from the front, and
 * pointers from Find go stale once Set or Remove changes it.
 */
#include "viewer/digital/digital_template.h"

#include <algorithm>
#include <cstdio>

namespace digital {

// ---- MnemonicTables

void MnemonicTables::Set(const std::string& name, MnemonicTable table)
{
    // Replacing in place keeps the table's position, and with it the numbering in the written
    // template.
    for (auto& entry : entries_) {
        if (entry.first == name) {
            entry.second = std::move(table);
            return;
        }
    }
    entries_.emplace_back(name, std::move(table));
}

const MnemonicTable* MnemonicTables::Find(const std::string& name) const
{
    for (const auto& entry : entries_)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

MnemonicTable* MnemonicTables::Find(const std::string& name)
{
    for (auto& entry : entries_)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

bool MnemonicTables::Remove(const std::string& name)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
    if (it == entries_.end())
        return false;
    entries_.erase(it);
    return true;
}

// ---- Writing

namespace {

template <class... Args>
std::string format(const char* pattern, Args... args)
{
    // The first call only measures. The buffer then gets one byte more for the terminator, which
    // the final resize cuts off.
    const int n = std::snprintf(nullptr, 0, pattern, args...);
    if (n <= 0)
        return {};
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, args...);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

void write_comments(std::string& out, std::string& comments)
{
    if (comments.empty())
        return;
    if (comments.back() != '\n')
        comments += "\r\n";
    std::size_t at = 0;
    while (at < comments.size()) {
        // Both CR LF and bare LF end a line. A blank comment line still gets its star, so it reads
        // back as a comment and not as a misplaced key.
        std::size_t end = comments.find('\n', at);
        if (end == std::string::npos)
            end = comments.size();
        std::string line = comments.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out += "* " + line + "\n";
        at = end + 1;
    }
}

void write_bus(std::string& out, const BusSetup& bus, int i)
{
    out += format("BUSNAME(%d)=%s\n", i, bus.name.c_str());
    out += format("ENCODE(%d)=%d\n", i, bus.encoding);
    out += format("DISPLAY(%d)=%s\n", i, bus.display.c_str());
    out += format("LOGICTYPE(%d)=%d\n", i, bus.logic_type);
    // The reader asks for the levels only after logic type 1, so they must be left out for other
    // types.
    if (bus.logic_type == 1) {
        out += format("LEVEL0(%d)=%.4f\n", i, bus.level0);
        out += format("LEVEL1(%d)=%.4f\n", i, bus.level1);
    }
    out += format("INVERT(%d)=%d\n", i, bus.invert);
    out += format("NODECOUNT(%d)=%u\n", i, static_cast<unsigned>(bus.nodes.size()));
    for (std::size_t j = 0; j < bus.nodes.size(); ++j)
        out += format("NODENAME(%d.%u)=%s\n", i, static_cast<unsigned>(j + 1), bus.nodes[j].c_str());
}

void write_tables(std::string& out, const MnemonicTables& tables)
{
    // Only tables that are written get a number, so skipped ones leave no gap. MAPSIZE must carry
    // the full size because undefined entries are omitted: a table of 4 with only value 2 defined
    // gives MAPSIZE 4 and a single MAP line.
    int m = 0;
    for (const auto& [name, table] : tables.Entries()) {
        if (name.empty() || table.empty())
            continue;
        ++m;
        out += format("MNEMONICMAP(%d)=%s\n", m, name.c_str());
        out += format("MAPSIZE(%d)=%d\n", m, static_cast<int>(table.size()));
        for (std::size_t v = 0; v < table.size(); ++v)
            if (table[v] != kUndefinedMnemonic)
                out += format("MAP(%d)VALUE(%d)=%s\n", m, static_cast<int>(v), table[v].c_str());
    }
}

} // namespace

std::string WriteTemplate(DigitalSetup& setup)
{
    std::string out = format("* %s\n", kTemplateHeader);
    write_comments(out, setup.comments);
    out += format("CLOCK=%s\n", setup.clock_node.c_str());
    out += format("TRANS=%d\n", setup.transition);
    out += format("BUSCOUNT=%u\n", static_cast<unsigned>(setup.buses.size()));
    for (std::size_t i = 0; i < setup.buses.size(); ++i)
        write_bus(out, setup.buses[i], static_cast<int>(i + 1));
    write_tables(out, setup.tables);
    return out;
}

} // namespace digital
