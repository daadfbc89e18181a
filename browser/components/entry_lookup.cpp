/*
 * Walks the component tree to turn a part number into the item to select. SelectPartNumberEntry
 * goes through the families in tree order, works out a template prefix for those that have one and
 * stops at the first that fits the number. FindEntryForPartNumber then chooses a test by that
 * prefix and runs it over the family's children, for some prefixes on into the families after it.
 * The tests compare characters cut from fixed positions of the number with an item's text or
 * details. Once a family has matched, a test that finds nothing falls back to the family's first
 * child.
 */
#include "browser/components/entry_lookup.h"

#include "browser/parts/spice_text.h"
#include "platform/text.h"

#include <cctype>
#include <functional>

namespace browser::components {

namespace {

// Past the end this gives an empty view, where substr alone would throw, so short part numbers can
// be cut at fixed positions without a length check first. A cut that runs over the end comes back
// shorter than `count`.
std::string_view Mid(std::string_view text, std::size_t at, std::size_t count)
{
    return at < text.size() ? text.substr(at, count) : std::string_view();
}

// The whole number the text begins with (0 when it begins with no digit).
int LeadingNumber(std::string_view text)
{
    int value = 0;
    for (char c : text) {
        // The limit is tested before each further digit, so the value cannot pass 1000009 and the
        // int cannot overflow. Later digits are dropped: "1234567" gives 123456.
        if (!std::isdigit(static_cast<unsigned char>(c)) || value > 100000)
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The '\0' for a missing character equals none of the digits and slashes that callers compare it
// with, so a short number simply fails those conditions.
char At(std::string_view text, std::size_t index)
{
    return index < text.size() ? text[index] : '\0';
}

// The `count` characters after the key in the entry's details; false when
// the entry has no such key.
bool ValueAfterKey(const ComponentDatabase& db, ItemId item, std::string_view key, std::size_t count,
                   std::string& value)
{
    const std::string details = EntryDetails(db, item);
    const std::size_t at = details.find(key);
    if (at == std::string::npos)
        return false;
    // Only the first occurrence of the key counts. The start is at most the length of the details,
    // so substr cannot throw; details that end early give a shorter value.
    value = details.substr(at + key.size(), count);
    return true;
}

using EntryTest = std::function<bool(ItemId)>;

// The first item from `first` on that passes; siblings only, or across the
// following families.
ItemId FirstPassing(const ComponentDatabase& db, ItemId first, bool acrossFamilies, const EntryTest& passes)
{
    for (ItemId item = first; item != kNoItem; item = acrossFamilies ? NextEntryItem(db, item) : db.nextSibling(item))
        if (passes(item))
            return item;
    return kNoItem;
}

// The lambda keeps views of `key` and `expected`, so the text behind both must outlive the test;
// the callers pass literals and pieces of their own part number. Lengths must agree too: a number
// too short to fill `expected` does not match an entry with a full value.
EntryTest KeyEquals(const ComponentDatabase& db, std::string_view key, std::size_t count, std::string_view expected)
{
    return [&db, key, count, expected](ItemId item) {
        std::string value;
        return ValueAfterKey(db, item, key, count, value) && value == expected;
    };
}

// Owns its copy of `expected`, so callers can pass text they have just built. The item's whole
// text must be equal, case included.
EntryTest TextEquals(const ComponentDatabase& db, std::string expected)
{
    return [&db, expected = std::move(expected)](ItemId item) { return db.item(item).text == expected; };
}

// M39014 sheets: entries of sheet "05" and "22" stand for ranges of the
// number's last four digits, counted through the entries in order.
EntryTest SheetCounting(const ComponentDatabase& db, std::string_view partNumber, int& counter)
{
    // For M39014/22-1145 this gives n = 1145 and sheet "22". If the last four characters do not
    // begin with a digit, n is 0 and lies in none of the ranges below.
    const int n = LeadingNumber(partNumber.substr(partNumber.size() < 4 ? 0 : partNumber.size() - 4));
    const std::string sheet(Mid(partNumber, 7, 2));
    return [&db, n, sheet, &counter](ItemId item) {
        std::string value;
        if (!ValueAfterKey(db, item, "Sheet = ", 2, value))
            return false;
        if (value == "05") {
            // The counter starts at the caller's 11 and moves on with every "05" entry that fails.
            // For 2280 the target is 14: the first entry is tried at 11, the second at 12 and the
            // third at 14, because the step from 12 skips 13. Outside the ranges the target is 0,
            // which the counter never equals.
            const int target = n >= 2201 && n <= 2256   ? 11
                               : n >= 2257 && n <= 2274 ? 12
                               : n >= 2275 && n <= 2292 ? 14
                               : n >= 2306 && n <= 2322 ? 15
                                                        : 0;
            if (counter == target)
                return true;
            counter += counter == 12 ? 2 : 1;
            return false;
        }
        if (value == "22") {
            const int target = n >= 901 && n <= 1095                                  ? 22
                               : (n >= 1096 && n <= 1139) || (n >= 1158 && n <= 1193) ? 23
                               : n >= 1140 && n <= 1157                               ? 24
                                                                                      : 0;
            // Lifts a lower count to 22, so that the "22" entries are numbered from there however
            // few "05" entries came before. For 1145 the target is 24, which the third such entry
            // then meets.
            counter = std::max(counter, 22);
            if (counter == target)
                return true;
            ++counter;
            return false;
        }
        return value == sheet;
    };
}

// Reads the two digits right after the seven-character prefix; the last return serves the
// remaining caller prefix, M39006/. An unlisted number gives an empty name, which equals no item
// that has text, so the lookup ends at the first child.
std::string CapacitorStyleName(std::string_view prefix, std::string_view partNumber)
{
    const int r = LeadingNumber(Mid(partNumber, 7, 2));
    if (prefix == "M39003/") {
        switch (r) {
        case 1: return "CSR13";
        case 2: return "CSR09";
        case 6: return "CSR33";
        case 9: return "CSR21";
        // Characters 10 and 11 split this case further: M39003/10-2501 has "25" there and gives
        // CSS33.
        case 10: return Mid(partNumber, 10, 2) == "25" || Mid(partNumber, 10, 2) == "35" ? "CSS33" : "CSS13";
        default: return {};
        }
    }
    if (prefix == "M23269/")
        return r == 1 ? "CYR10" : r == 2 ? "CYR15" : r == 3 ? "CYR20" : r == 4 ? "CYR30" : "";
    return r == 22 ? "CLR79" : r == 25 ? "CLR81" : r == 30 ? "CLR90" : r == 31 ? "CLR91" : "";
}

bool IsPrefixOf(std::string_view prefix, std::string_view text)
{
    return IsPrefixNoCase(prefix, text) != 0;
}

// The swap of T for M keeps the length, so the fixed positions read later hold for both forms:
// T39014/05-2280 fits the prefix M39014 and still has its sheet at position 7. The swapped letters
// themselves must be capitals.
bool FamilyMatches(std::string_view prefix, std::string_view partNumber)
{
    if (IsPrefixOf(prefix, partNumber))
        return true;
    // Numbers of the higher reliability level begin with T where the
    // template has M.
    return !prefix.empty() && prefix[0] == 'M' && !partNumber.empty() && partNumber[0] == 'T' &&
           IsPrefixOf(prefix.substr(1), partNumber.substr(1));
}

// Keeps families without a template out of the search. TemplatePrefix would otherwise fall back to
// the item's text, and a number could match that by chance.
bool HasPartNumberEntry(const ComponentDatabase& db, ItemId family)
{
    const DatabaseFamily* record = db.familyOf(family);
    if (!record)
        return false;
    for (const std::string& entry : record->entries)
        if (IsPartNumberEntry(entry))
            return true;
    return false;
}

} // namespace

std::string TemplatePrefix(const ComponentDatabase& database, ItemId family)
{
    std::string prefix;
    if (const DatabaseFamily* record = database.familyOf(family)) {
        for (const std::string& entry : record->entries) {
            if (!IsPartNumberEntry(entry))
                continue;
            const std::size_t val = entry.find("val =");
            std::string_view rest =
                val == std::string::npos ? std::string_view() : std::string_view(entry).substr(val + 5);
            const std::size_t start = rest.find_first_not_of(" \t\r\n");
            rest = start == std::string_view::npos ? std::string_view() : rest.substr(start);
            // With "val = [x]RLR[size]" the group "[x]" is cut off here, and the text up to the
            // next bracket, "RLR", becomes the prefix. A group that never closes, or no further
            // bracket, leaves the prefix empty and so leads to the item's text.
            if (!rest.empty() && rest[0] == '[') {
                const std::size_t close = rest.find(']');
                rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
            }
            const std::size_t open = rest.find('[');
            prefix = open == std::string_view::npos ? std::string() : std::string(rest.substr(0, open));
            break;
        }
    }
    return prefix.empty() ? database.item(family).text : prefix;
}

ItemId NextEntryItem(const ComponentDatabase& database, ItemId item)
{
    const ItemId sibling = database.nextSibling(item);
    if (sibling != kNoItem)
        return sibling;
    const ItemId parent = database.item(item).parent;
    if (parent == kNoItem)
        return kNoItem;
    // Climbs one level only, so a walk stays among the children of one set of sibling parents and
    // ends after the last of them.
    const ItemId parentSibling = database.nextSibling(parent);
    return parentSibling == kNoItem ? kNoItem : database.firstChild(parentSibling);
}

ItemId FindEntryForPartNumber(const ComponentDatabase& db, std::string_view prefix, ItemId family, std::string_view pn)
{
    const ItemId first = db.firstChild(family);
    auto found = [first](ItemId item) { return item == kNoItem ? first : item; };
    auto siblings = [&](const EntryTest& test) { return found(FirstPassing(db, first, false, test)); };
    auto sizeInName = [&db, pn](ItemId item) { return Mid(db.item(item).text, 3, 2) == Mid(pn, 3, 2); };
    // Lets any prefix that ends in 49470 share one rule, whatever stands before it.
    const std::string_view tail = prefix.size() >= 5 ? prefix.substr(prefix.size() - 5) : std::string_view();

    if (prefix == "RN" || prefix == "RLR" || prefix == "CCR" || prefix == "RBR" || prefix == "RWR" || prefix == "RER")
        return siblings(sizeInName);
    if (prefix == "M55342")
        return siblings(KeyEquals(db, "Sheet = ", 2, Mid(pn, 7, 2)));
    if (prefix == "M123A")
        return siblings(KeyEquals(db, "Sheet = ", 2, Mid(pn, 5, 2)));
    if (prefix == "G311P742")
        return siblings(KeyEquals(db, "size = ", 3, Mid(pn, 9, 3)));
    if (prefix == "M83401")
        return siblings(KeyEquals(db, "Sheet ", 2, Mid(pn, 6, 2)));
    if (prefix == "M39015" && At(pn, 7) == '2')
        return found(FirstPassing(db, first, true, KeyEquals(db, "Dash = -", 3, Mid(pn, 9, 3))));
    if (prefix == "M39014" && At(pn, 6) == '/') {
        // Must start at 11 for each search and outlive the test, which counts through a reference
        // to it.
        int counter = 11;
        return found(FirstPassing(db, first, true, SheetCounting(db, pn, counter)));
    }
    if (prefix == "87106-") {
        // The last three characters are the dash number: 87106-060 gives 60, which is rated 100 V,
        // so the item sought is "DSCC_100V".
        const int dash = LeadingNumber(pn.substr(pn.size() < 3 ? 0 : pn.size() - 3));
        return siblings(TextEquals(db, "DSCC_" + std::to_string(DsccRatedVoltage(dash)) + "V"));
    }
    if (prefix == "M39003/" || prefix == "M23269/" || prefix == "M39006/")
        return siblings(TextEquals(db, CapacitorStyleName(prefix, pn)));
    if (prefix == "M39015" && At(pn, 7) == '3') {
        // Numbers with '3' at position 7 are searched from the next family's first child, past
        // this family's own entries. If nothing there fits, the result is still this family's
        // first child.
        const ItemId nextFamily = db.nextSibling(family);
        const ItemId start = nextFamily == kNoItem ? first : db.firstChild(nextFamily);
        return found(FirstPassing(db, start, true, KeyEquals(db, "Dash = -", 3, Mid(pn, 9, 3))));
    }
    if (tail == "49470")
        return siblings([&db, pn](ItemId item) { return Mid(db.item(item).text, 2, 2) == Mid(pn, 7, 2); });
    if (prefix == "CWR")
        return siblings(TextEquals(db, std::string(Mid(pn, 0, 5))));
    if (prefix == "M83421/01-")
        return siblings(TextEquals(db, "CRH0" + std::string(Mid(pn, 10, 1))));
    if (prefix == "M87217/01-")
        return siblings(TextEquals(db, "CHS0" + std::string(Mid(pn, 10, 1))));
    return first;
}

ItemId SelectPartNumberEntry(const ComponentDatabase& database, std::string_view partNumber)
{
    const ItemId top = database.firstChild(kNoItem);
    const ItemId group = top == kNoItem ? kNoItem : database.firstChild(top);
    // Families are taken from all groups under the first top item, since NextEntryItem moves from
    // one group's last family to the next group's first.
    for (ItemId family = group == kNoItem ? kNoItem : database.firstChild(group); family != kNoItem;
         family = NextEntryItem(database, family)) {
        // A family without children has no entry to return, so it is passed over before its prefix
        // is tried.
        if (database.item(family).children.empty() || !HasPartNumberEntry(database, family))
            continue;
        const std::string prefix = TemplatePrefix(database, family);
        if (FamilyMatches(prefix, partNumber))
            return FindEntryForPartNumber(database, prefix, family, partNumber);
    }
    return kNoItem;
}

int DsccRatedVoltage(int dash)
{
    if (dash < 1 || dash > 480)
        return 0;
    struct Band {
        int last;
        int volts;
    };
    // Each band runs from just after the previous `last` up to and including its own, so the list
    // must stay ascending. Dash 225 is above 222 and within 228, which gives 50 V. The final
    // `last` equals the upper limit tested above; the two have to change together.
    static constexpr Band kBands[] = {{54, 50},   {112, 100}, {172, 200}, {222, 500}, {228, 50}, {230, 100},
                                      {240, 500}, {300, 50},  {360, 100}, {420, 200}, {480, 500}};
    for (const Band& band : kBands)
        if (dash <= band.last)
            return band.volts;
    return 0;
}

} // namespace browser::components
