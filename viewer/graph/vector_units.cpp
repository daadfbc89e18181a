#include "viewer/graph/vector_units.h"

#include "platform/runtime_class.h"

#include <strings.h>

#include <cstdint>
#include <utility>

namespace graph {
namespace {

// The archive form of a record's units: a term count, then each term as its
// numerator and denominator name lists, operator and operator argument.
class StoredUnits : public platform::Object {
    KORVALEN_DECLARE_SERIAL(StoredUnits)
public:
    StoredUnits() = default;
    explicit StoredUnits(const script::ScriptUnits& units) : term(units) {}
    void serialize(platform::Archive& ar) override;

    script::ScriptUnits term;

private:
    void store(platform::Archive& ar) const;
    void load(platform::Archive& ar);
};

KORVALEN_IMPLEMENT_SERIAL_NAMED(StoredUnits, platform::Object, 0, "CUnits")

void store_names(platform::Archive& ar, const std::vector<std::string>& names)
{
    ar.writeCount(names.size());
    for (const std::string& name : names)
        ar.writeString(name);
}

std::vector<std::string> load_names(platform::Archive& ar)
{
    // Every name takes at least its one length byte.
    std::uint32_t count = ar.readCheckedCount(1);
    std::vector<std::string> names;
    names.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        names.push_back(ar.readString());
    return names;
}

// "unknown" units travel as the single numerator name "unknown".
script::ScriptUnits stored_term(const script::ScriptUnits& units)
{
    if (!units.unknown)
        return units;
    script::ScriptUnits term;
    term.num.push_back("unknown");
    return term;
}

bool is_unknown_term(const script::ScriptUnits& term)
{
    return term.num.size() == 1 && term.num[0] == "unknown" && term.den.empty() && term.op.empty() &&
           term.oparg.empty();
}

void StoredUnits::serialize(platform::Archive& ar)
{
    if (ar.isStoring())
        store(ar);
    else
        load(ar);
}

void StoredUnits::store(platform::Archive& ar) const
{
    script::ScriptUnits t = stored_term(term);
    ar << std::int32_t{1};
    store_names(ar, t.num);
    store_names(ar, t.den);
    ar.writeString(t.op);
    ar.writeString(t.oparg);
}

void StoredUnits::load(platform::Archive& ar)
{
    std::int32_t count = 0;
    ar >> count;
    // A term takes at least two counts of two bytes and two one-byte texts.
    if (count < 0)
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "negative units term count");
    if (ar.remainingBytes() / 6 < static_cast<std::uint64_t>(count))
        throw platform::ArchiveError(platform::ArchiveCause::EndOfFile, "units terms beyond the data");
    // Records hold one term: later terms are read past and dropped.
    for (std::int32_t i = 0; i < count; ++i) {
        script::ScriptUnits t;
        t.num = load_names(ar);
        t.den = load_names(ar);
        t.op = ar.readString();
        t.oparg = ar.readString();
        if (i == 0)
            term = std::move(t);
    }
    if (is_unknown_term(term)) {
        term = script::ScriptUnits{};
        term.unknown = true;
    }
}

bool same_text(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool same_names(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_text(a[i], b[i]))
            return false;
    return true;
}

struct UnitKind {
    int code;
    const char* units;
    const char* op;
};

// The built-in unit kinds of the import filters.
constexpr UnitKind kUnitKinds[] = {
    {1, "ampere", ""}, {2, "volt", ""}, {3, "second", ""}, {4, "hertz", ""}, {5, "ohm", ""},
    {7, "watt", ""}, {8, "coulomb", ""}, {9, "joule", ""}, {24, "degree", ""}, {21, "volt", "dB"},
    {20, "ampere", "dB"}, {19, "", "dB"}, {22, "volt*volt/hertz", ""}, {23, "ampere*ampere/hertz", ""},
    {26, "", ""},
};

std::vector<std::string> split_names(const std::string& text)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t star = text.find('*', start);
        if (star == std::string::npos)
            star = text.size();
        names.push_back(text.substr(start, star - start));
        start = star + 1;
    }
    return names;
}

} // namespace

bool units_are_degrees(const script::ScriptUnits* units)
{
    return units && !units->unknown && units->num.size() == 1 && units->num[0] == "degree" &&
           units->den.empty() && units->op.empty();
}

void write_units_object(platform::Archive& ar, const script::ScriptUnits* units)
{
    if (!units) {
        ar.writeObject(nullptr);
        return;
    }
    StoredUnits stored(*units);
    ar.writeUniqueObject(&stored);
}

std::unique_ptr<script::ScriptUnits> read_units_object(platform::Archive& ar)
{
    std::unique_ptr<StoredUnits> stored = ar.readOwnedObject<StoredUnits>();
    if (!stored)
        return nullptr;
    return std::make_unique<script::ScriptUnits>(std::move(stored->term));
}

bool units_same(const script::ScriptUnits* a, const script::ScriptUnits* b)
{
    if (!a || !b)
        return a == b;
    script::ScriptUnits ta = stored_term(*a);
    script::ScriptUnits tb = stored_term(*b);
    return same_text(ta.op, tb.op) && same_text(ta.oparg, tb.oparg) && same_names(ta.num, tb.num) &&
           same_names(ta.den, tb.den);
}

void set_units_of_kind(script::ScriptVector& record, int kind)
{
    auto units = std::make_unique<script::ScriptUnits>();
    units->unknown = true;
    for (const UnitKind& k : kUnitKinds) {
        if (k.code != kind)
            continue;
        *units = script::ScriptUnits{};
        std::string text = k.units;
        std::size_t slash = text.find('/');
        units->num = split_names(text.substr(0, slash));
        if (slash != std::string::npos)
            units->den = split_names(text.substr(slash + 1));
        units->op = k.op;
        break;
    }
    record.units = std::move(units);
}

} // namespace graph
