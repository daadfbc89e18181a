/*
 * Reads name and value pairs from SPICE-style statements and looks them up without regard to case.
 * Entries keep their file order and spelling, while index_ maps each lower-case name to its place
 * in entries_. Values stay text until rounded parses them, so a bad number shows up only there.
 */
#include "browser/dspcode/parameter_file.h"

#include "browser/parts/spice_text.h"
#include "common/spice_number.h"

#include <cctype>
#include <cmath>

namespace browser::dspcode {

namespace {

std::string LowerCopy(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

// Halves go towards plus infinity: 2.5 gives 3 and -2.5 gives -2.
long RoundHalfUp(double x) noexcept
{
    return static_cast<long>(std::floor(x + 0.5));
}

ParameterFile ParameterFile::FromText(std::string_view text)
{
    ParameterFile file;
    std::string statement;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t next = GetSpiceStatement(text.substr(at), statement, true);
        if (next == 0)
            break;
        at += next;
        const char* cursor = statement.c_str();
        std::string name;
        std::string value;
        ReadNetlistToken(cursor, name);
        ReadNetlistToken(cursor, value);
        if (name.empty() || value.empty() || name[0] == '*')
            continue;
        std::string key = LowerCopy(name);
        // The first definition of a name wins; later ones, in any case, are dropped.
        if (file.index_.count(key) != 0)
            continue;
        // Must precede the append, because the current size is the index the new entry will get.
        file.index_.emplace(std::move(key), file.entries_.size());
        file.entries_.emplace_back(std::move(name), std::move(value));
    }
    return file;
}

std::string ParameterFile::value(std::string_view name) const
{
    const auto found = index_.find(LowerCopy(name));
    return found == index_.end() ? std::string() : entries_[found->second].second;
}

bool ParameterFile::has(std::string_view name) const
{
    return index_.count(LowerCopy(name)) != 0;
}

std::optional<long> ParameterFile::rounded(std::string_view name) const
{
    const auto found = index_.find(LowerCopy(name));
    if (found == index_.end())
        return std::nullopt;
    double number = 0;
    // The bound keeps the result within a 32-bit long.
    if (!ParseSpiceValue(entries_[found->second].second, number) || !std::isfinite(number) || std::fabs(number) > 2e9)
        return std::nullopt;
    return RoundHalfUp(number);
}

std::vector<std::string> ParameterFile::limitNodes(bool high) const
{
    const std::string_view prefix = high ? "limit_hi_" : "limit_lo_";
    std::vector<std::string> nodes;
    for (const auto& [name, value] : entries_) {
        // The size test skips a bare prefix, which names no node.
        if (name.size() > prefix.size() && LowerCopy(name.substr(0, prefix.size())) == prefix)
            nodes.push_back(name.substr(prefix.size()));
    }
    return nodes;
}

} // namespace browser::dspcode
