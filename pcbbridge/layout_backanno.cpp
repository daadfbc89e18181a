/*
 * Carries names and attribute values from a layout element back to the part elements of the same
 * database. RunBackAnnotation goes through four sessions: the part list is read into
 * BackannoTables, the layout is matched against them, the part list is rewritten, and the part
 * elements are updated and the markers deleted. The tables in memory carry the results from one
 * session to the next. ItemReader does the reading with an error that sticks, and a failed step
 * ends the run.
 */
#include "pcbbridge/layout_backanno.h"

#include "pcbbridge/part_attributes.h"

#include <algorithm>
#include <map>
#include <utility>

namespace ddb {

namespace {

constexpr const char* kLayoutNameAttribute = "$";
constexpr const char* kSecondNameAttribute = "$ulname";

// Reads integers and texts of the element open on a handle; the first
// failure sticks, so a record is read in one expression.
class ItemReader {
public:
    ItemReader(DdbAccess& access, int handle) : access_(access), handle_(handle) {}

    std::int32_t Int()
    {
        std::int32_t value = 0;
        // Once an earlier read has failed, the handle is not touched and 0 is returned, which also
        // ends loops waiting for a 0 code.
        ok_ = ok_ && access_.GetInt(handle_, value) == 0;
        return value;
    }
    std::string Text()
    {
        std::string text;
        ok_ = ok_ && access_.GetString(handle_, text) == 0;
        return text;
    }
    // Looks at the next item without taking it, so an optional text can be told from the integer
    // behind it.
    bool NextIsText()
    {
        if (!ok_)
            return false;
        int kind = access_.PeekType(handle_);
        ok_ = kind >= 0;
        return kind == static_cast<int>(DdbItemKind::Text);
    }
    void SkipGroup() { ok_ = ok_ && access_.SkipGroup(handle_) == 0; }
    bool Ok() const { return ok_; }
    int Fail(const std::string& item)
    {
        ok_ = false;
        return access_.Files().FailIn(handle_, DdbError::Inconsistent, item);
    }

private:
    DdbAccess& access_;
    int handle_;
    bool ok_ = true;
};

bool routeBefore(const BackannoRoute& a, const BackannoRoute& b)
{
    return std::tie(a.layout_part, a.layout_attribute) < std::tie(b.layout_part, b.layout_attribute);
}

// Sorts the routes and drops later duplicates of a (part, attribute) pair.
void sortRoutes(std::vector<BackannoRoute>& routes)
{
    // Stability decides which duplicate stays: unique keeps the first of each run, which is the
    // one that stood first in the part list.
    std::stable_sort(routes.begin(), routes.end(), routeBefore);
    routes.erase(std::unique(routes.begin(), routes.end(),
                             [](const BackannoRoute& a, const BackannoRoute& b) {
                                 return !routeBefore(a, b) && !routeBefore(b, a);
                             }),
                 routes.end());
}

// Where each part-list pin (x, y) is: the first part entry that has it.
using PinPlaces = std::map<std::pair<std::int32_t, std::int32_t>, std::pair<std::size_t, std::size_t>>;

PinPlaces placePins(const BackannoTables& tables)
{
    // The map holds indexes into tables.parts and its pins, so neither may gain or lose entries
    // while it is in use.
    PinPlaces places;
    for (std::size_t p = 0; p < tables.parts.size(); ++p)
        for (std::size_t i = 0; i < tables.parts[p].pins.size(); ++i)
            places.emplace(std::make_pair(tables.parts[p].pins[i].x, tables.parts[p].pins[i].y), std::make_pair(p, i));
    return places;
}

// Walks one layout element and fills in the tables. It expects routes in the order of sortRoutes
// and tables on which no match has run yet, since the matched flags are never cleared here and a
// second pass would meet them as duplicates.
class LayoutMatcher {
public:
    LayoutMatcher(DdbAccess& access, int handle, BackannoTables& tables)
        : read_(access, handle), tables_(tables), places_(placePins(tables))
    {
    }

    // Reads the element in a fixed order: the integer 3, an optional record with code 6, all
    // records with code 1, all with code 2, and a closing 0. A code 1 after a code 2 is thus an
    // error.
    int Run()
    {
        if (read_.Int() != 3)
            return read_.Fail("layout");
        std::int32_t code = read_.Int();
        if (code == 6) {
            read_.Int();
            read_.Text();
            code = read_.Int();
        }
        while (read_.Ok() && code == 1) {
            if (LayoutAttributes() < 0)
                return -1;
            code = read_.Int();
        }
        while (read_.Ok() && code == 2) {
            if (LayoutPart() < 0)
                return -1;
            code = read_.Int();
        }
        if (!read_.Ok())
            return -1;
        return code == 0 ? 0 : read_.Fail("layout record");
    }

private:
    // Collects the values that the routes ask for. Items with code 4 are name and value pairs;
    // others are passed over as groups.
    int LayoutAttributes()
    {
        std::string part = read_.Text();
        read_.Int();
        for (std::int32_t item = read_.Int(); read_.Ok() && item != 0; item = read_.Int()) {
            if (item != 4) {
                read_.SkipGroup();
                continue;
            }
            BackannoRoute key;
            key.layout_part = part;
            key.layout_attribute = read_.Text();
            std::string value = read_.Text();
            auto& routes = tables_.routes;
            auto found = std::lower_bound(routes.begin(), routes.end(), key, routeBefore);
            // A value whose reading failed is not stored. lower_bound may return a larger key,
            // hence the second comparison, and set lets the first value win when the layout
            // repeats a pair.
            if (read_.Ok() && found != routes.end() && !routeBefore(key, *found) && !found->set) {
                found->value = value;
                found->set = true;
            }
        }
        return read_.Ok() ? 0 : -1;
    }

    int LayoutPart()
    {
        std::string part = read_.Text();
        std::string second = read_.Text();
        // The count comes ahead of the part's own items, but the pins follow only after the 0 that
        // ends those items.
        std::int32_t pinCount = read_.Int();
        for (std::int32_t item = read_.Int(); read_.Ok() && item != 0; item = read_.Int()) {
            if (item != 2) {
                read_.SkipGroup();
            } else if (Numbered(read_.Int(), part, second) < 0) {
                return -1;
            }
        }
        for (std::int32_t pin = 0; read_.Ok() && pin < pinCount; ++pin) {
            std::string pinName = read_.Text();
            read_.Int();
            for (std::int32_t item = read_.Int(); read_.Ok() && item != 0; item = read_.Int()) {
                if (item != 3) {
                    read_.SkipGroup();
                    continue;
                }
                std::int32_t x = read_.Int();
                std::int32_t y = read_.Int();
                if (read_.Ok() && Pin(x, y, pinName, part, second) < 0)
                    return -1;
            }
        }
        return read_.Ok() ? 0 : -1;
    }

    // Gives the entry with this number the layout part's names. Negative and unlisted numbers are
    // passed over, but meeting a listed number twice is an error, as an entry can take only one
    // pair of names.
    int Numbered(std::int32_t number, const std::string& part, const std::string& second)
    {
        if (!read_.Ok() || number < 0)
            return 0;
        for (BackannoNumbered& entry : tables_.numbered) {
            if (entry.number != number)
                continue;
            if (entry.matched)
                return read_.Fail(part);
            entry.matched = true;
            entry.name = part;
            entry.second = second;
            return 0;
        }
        return 0;
    }

    // Finds the part-list pin with the same x and y and gives it the layout's pin name. The first
    // hit also names the whole part entry, and later pins of that entry must come from the same
    // layout part. With pins (7, 1) and (7, 2) in one entry, finding the first in layout part A
    // and the second in B is an error.
    int Pin(std::int32_t x, std::int32_t y, const std::string& pinName, const std::string& part,
            const std::string& second)
    {
        if (x < 0 || y < 0)
            return 0;
        auto place = places_.find({x, y});
        if (place == places_.end())
            return 0;
        BackannoPart& entry = tables_.parts[place->second.first];
        BackannoPin& pin = entry.pins[place->second.second];
        if (pin.matched)
            return read_.Fail(pinName);
        pin.matched = true;
        pin.layout_name = pinName;
        if (!entry.matched) {
            entry.matched = true;
            entry.layout_name = part;
            entry.layout_second = second;
        } else if (entry.layout_name != part) {
            return read_.Fail(part);
        }
        return 0;
    }

    ItemReader read_;
    BackannoTables& tables_;
    PinPlaces places_;
};

// Writes the records in the form that ReadBackannoPartList reads, so the two must change together.
// The second text of a numbered entry is always written, though reading accepts its absence. Route
// values are left out, as they go to the part elements. After a failed call the remaining puts are
// skipped.
int writePartList(DdbAccess& access, int handle, const std::string& layout, const BackannoTables& tables)
{
    bool ok = access.ElementCreate(handle, kPartListClass, layout, true) == 0;
    auto putInt = [&](std::int32_t v) { ok = ok && access.PutInt(handle, v) == 0; };
    auto put = [&](const std::string& text) { ok = ok && access.PutString(handle, text) == 0; };
    for (const BackannoPart& part : tables.parts) {
        putInt(1);
        put(part.name);
        put(part.layout_name);
        putInt(static_cast<std::int32_t>(part.pins.size()));
        for (const BackannoPin& pin : part.pins) {
            put(pin.name);
            put(pin.layout_name);
            putInt(pin.x);
            putInt(pin.y);
        }
    }
    for (const BackannoNumbered& entry : tables.numbered) {
        putInt(2);
        put(entry.name);
        put(entry.second);
        putInt(entry.number);
    }
    for (const BackannoRoute& route : tables.routes) {
        putInt(3);
        put(route.layout_part);
        put(route.layout_attribute);
        put(route.part_element);
        put(route.attribute);
    }
    putInt(0);
    return ok && access.ElementFinish(handle) == 0 ? 0 : -1;
}

AttributeRecord partRecord(const std::string& name, const std::string& value)
{
    AttributeRecord record;
    record.code = AttributeCode::Part;
    record.name = name;
    record.value = value;
    return record;
}

int updatePartElement(DdbAccess& access, int handle, const BackannoPart& part)
{
    PartAttributes attributes;
    if (ReadPartAttributes(access, handle, part.name, attributes) < 0)
        return -1;
    // The old names go first, so a repeated run replaces them instead of adding more. Other
    // attributes stay.
    std::erase_if(attributes.records, [](const AttributeRecord& r) {
        return ((r.code == AttributeCode::Part || r.code == AttributeCode::Pin) && r.name == kLayoutNameAttribute) ||
               (r.code == AttributeCode::Part && r.name == kSecondNameAttribute);
    });
    attributes.records.push_back(partRecord(kLayoutNameAttribute, part.layout_name));
    if (!part.layout_second.empty())
        attributes.records.push_back(partRecord(kSecondNameAttribute, part.layout_second));
    for (const BackannoPin& pin : part.pins) {
        AttributeRecord record;
        record.code = AttributeCode::Pin;
        record.sub = pin.name;
        record.name = kLayoutNameAttribute;
        record.value = pin.layout_name;
        attributes.records.push_back(record);
    }
    return WritePartAttributes(access, handle, part.name, attributes);
}

// Replaces the target attribute. Where two routes share a target, the later one in sorted order
// wins, as each call erases what the one before wrote.
int applyRoute(DdbAccess& access, int handle, const BackannoRoute& route)
{
    PartAttributes attributes;
    if (ReadPartAttributes(access, handle, route.part_element, attributes) < 0)
        return -1;
    std::erase_if(attributes.records, [&route](const AttributeRecord& r) {
        return r.code == AttributeCode::Part && r.name == route.attribute;
    });
    attributes.records.push_back(partRecord(route.attribute, route.value));
    return WritePartAttributes(access, handle, route.part_element, attributes);
}

int deleteMarkers(DdbAccess& access, int handle)
{
    // Each round opens the first marker anew, as the one before has been deleted. The name is
    // fetched while the element is still open, and the element is finished before it is deleted.
    while (access.ElementOpenFirst(handle, kBackannoMarkerClass) == 0) {
        std::string name = access.CurrentName(handle);
        if (access.ElementFinish(handle) < 0 || access.ElementDelete(handle, kBackannoMarkerClass, name) < 0)
            return -1;
    }
    // Running out of markers is the normal end of the loop; another error code means that the open
    // itself failed.
    return access.Error().code == DdbError::NoEntry ? 0 : -1;
}

int updateElements(DdbAccess& access, int handle, const BackannoTables& tables)
{
    // rfind with position 0 tests only whether the name begins with a bracket. Such parts get no
    // element update but stay in the part list.
    for (const BackannoPart& part : tables.parts)
        if (part.name.rfind('[', 0) != 0 && updatePartElement(access, handle, part) < 0)
            return -1;
    // Routes come after the parts, so a route that targets a name attribute has the last word.
    for (const BackannoRoute& route : tables.routes)
        if (applyRoute(access, handle, route) < 0)
            return -1;
    return deleteMarkers(access, handle);
}

// Opens the database, runs a step and closes it; a failed step takes its
// changes back.
template <class Step>
int inDatabase(DdbAccess& access, const std::string& path, DdbOpenMode mode, Step step)
{
    int handle = access.OpenDatabase(path, mode);
    if (handle < 0)
        return -1;
    if (step(handle) < 0) {
        access.AbandonDatabase(handle);
        return -1;
    }
    return access.CloseDatabase(handle);
}

} // namespace

int ReadBackannoPartList(DdbAccess& access, int handle, const std::string& layout, BackannoTables& tables)
{
    // Nothing matched in an earlier run may remain. After a failure the tables can hold part of
    // the list.
    tables = BackannoTables{};
    if (access.ElementOpenRead(handle, kPartListClass, layout) < 0)
        return -1;
    ItemReader read(access, handle);
    for (std::int32_t code = read.Int(); read.Ok() && code != 0; code = read.Int()) {
        if (code == 1) {
            BackannoPart part;
            part.name = read.Text();
            part.layout_name = read.Text();
            std::int32_t count = read.Int();
            for (std::int32_t i = 0; read.Ok() && i < count; ++i) {
                BackannoPin pin;
                pin.name = read.Text();
                pin.layout_name = read.Text();
                pin.x = read.Int();
                pin.y = read.Int();
                part.pins.push_back(std::move(pin));
            }
            tables.parts.push_back(std::move(part));
        } else if (code == 2) {
            BackannoNumbered entry;
            entry.name = read.Text();
            // Entries without the second text are accepted: the item after the name is then
            // already the number.
            if (read.NextIsText())
                entry.second = read.Text();
            entry.number = read.Int();
            tables.numbered.push_back(std::move(entry));
        } else if (code == 3) {
            BackannoRoute route;
            route.layout_part = read.Text();
            route.layout_attribute = read.Text();
            route.part_element = read.Text();
            route.attribute = read.Text();
            tables.routes.push_back(std::move(route));
        } else {
            return read.Fail(layout);
        }
    }
    if (!read.Ok())
        return -1;
    // LayoutMatcher finds routes by binary search and needs this order.
    sortRoutes(tables.routes);
    return access.ElementFinish(handle);
}

int MatchLayout(DdbAccess& access, int handle, const std::string& layout, BackannoTables& tables)
{
    if (access.ElementOpenRead(handle, kLayoutClass, layout) < 0)
        return -1;
    // The matcher passes over items as groups, which old elements do not have.
    if (access.ElementVersioned(handle) == 0)
        return access.Files().FailIn(handle, DdbError::BadVersion, layout);
    if (LayoutMatcher(access, handle, tables).Run() < 0)
        return -1;
    return access.ElementFinish(handle);
}

// The two reading sessions come first, so a damaged list or a failed match ends the run before
// anything is written. Each update session is taken back only by itself: if the last one fails,
// the part list rewritten by the one before it stays.
int RunBackAnnotation(DdbAccess& access, const std::string& path, const std::string& layout)
{
    if (path.empty() || layout.empty())
        return -1;
    BackannoTables tables;
    auto readList = [&](int h) { return ReadBackannoPartList(access, h, layout, tables); };
    auto match = [&](int h) { return MatchLayout(access, h, layout, tables); };
    auto rewriteList = [&](int h) { return writePartList(access, h, layout, tables); };
    auto update = [&](int h) { return updateElements(access, h, tables); };
    if (inDatabase(access, path, DdbOpenMode::Read, readList) < 0 ||
        inDatabase(access, path, DdbOpenMode::Read, match) < 0 ||
        inDatabase(access, path, DdbOpenMode::Update, rewriteList) < 0 ||
        inDatabase(access, path, DdbOpenMode::Update, update) < 0)
        return -1;
    return 0;
}

} // namespace ddb
