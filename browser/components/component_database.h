// The XML component database of one element letter ("RR.type" for
// resistors): its elements as a tree of items (level 0 the document element,
// 1 groups, 2 families, 3 entries) and the records that hang on items: a
// family's entry lines, paragraph and web link, an entry's footprints and
// detail lines. Read only; texts are kept as the parser gives them (UTF-8).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace browser::components {

using ItemId = int;
inline constexpr ItemId kNoItem = -1;

// The deepest element nesting and the longest text between two element
// starts that a database may hold; deeper or longer files are refused.
inline constexpr int kMaxDatabaseDepth = 32;
inline constexpr std::size_t kMaxDatabaseText = 65536;
// The longest piece of markup a database may hold: a tag with its
// attributes, a comment, a declaration. A longer one is refused as soon as
// it is seen, so the reader's work stays in proportion to the file.
inline constexpr std::size_t kMaxDatabaseMarkup = 65536;

struct DatabaseFamily {
    std::vector<std::string> entries; // the lines of the family's attribute elements, in order
    std::string paragraph;            // the collected "par" texts, each ended by "\r\n"
    std::string link;                 // web address of the family
};

struct DatabaseEntry {
    std::vector<std::string> footprintNames; // parallel to footprintValues
    std::vector<std::string> footprintValues;
    std::vector<std::string> texts; // detail lines ("min = ", "Sheet = ")
};

enum class RecordKind { None, Family, Entry };

struct DatabaseItem {
    std::string text; // the element name
    ItemId parent = kNoItem;
    std::vector<ItemId> children;
    int level = 0;
    RecordKind record = RecordKind::None;
    std::size_t recordIndex = 0;
};

class ComponentDatabase {
public:
    const std::vector<ItemId>& topLevel() const { return topLevel_; }
    std::size_t itemCount() const { return items_.size(); }
    const DatabaseItem& item(ItemId id) const { return items_[static_cast<std::size_t>(id)]; }

    // The records an item carries; nullptr when it carries none of that kind.
    const DatabaseFamily* familyOf(ItemId id) const;
    const DatabaseEntry* entryOf(ItemId id) const;

    ItemId firstChild(ItemId id) const;
    ItemId nextSibling(ItemId id) const;
    // The item with this text among the children of parent (the top level for
    // kNoItem), kNoItem when there is none.
    ItemId findChild(ItemId parent, std::string_view text) const;

    // Building (the reader's side).
    ItemId addItem(std::string text, ItemId parent, int level);
    DatabaseFamily& attachFamily(ItemId id);
    DatabaseEntry& attachEntry(ItemId id);

private:
    std::vector<DatabaseItem> items_;
    std::vector<ItemId> topLevel_;
    // Deques: a record keeps its address while more are added.
    std::deque<DatabaseFamily> families_;
    std::deque<DatabaseEntry> entries_;
};

// Parses a whole database text; false with a message ("<expat's text> at
// line <n>\n", or why a deep file, a long text or long markup is refused).
bool ParseComponentDatabase(std::string_view xml, ComponentDatabase& database, std::string& message);

// Reads the database file (a stored or native path); false with a message
// ("Unable to open the XML database\r\n" when it cannot be read).
bool ReadComponentDatabase(const std::string& path, ComponentDatabase& database, std::string& message);

// The stored path of an element letter's database below the install root
// (stored form, ending in a backslash): "<root>pr\RR.type".
std::string ComponentDatabasePath(std::string_view installRoot, char elementLetter);

// The message shown when a database cannot be read: "File <path>\r\n <message>\r\n".
std::string DatabaseFailureText(std::string_view path, std::string_view message);

// ---- what the tree shows -----------------------------------------------------

// A family entry that begins with "partnumber" (any case) carries the family's
// part-number template.
bool IsPartNumberEntry(std::string_view entry);
// The template: the text after the entry's first "val =", trimmed.
std::string PartNumberTemplate(std::string_view entry);

// What selecting a family item shows.
struct FamilyView {
    bool hasRecord = false;
    std::string style;               // the family item's text (empty without a record)
    std::string componentProperties; // the entries other than part-number ones
    std::string templateText;        // "Make the Part Nmber using this template\r\n" + template
    std::string paragraph;
    std::string link;        // only an address that may be opened
    bool showsStyle = false; // false: Style and the paragraph keep what they showed
};
FamilyView ShowFamily(const ComponentDatabase& database, ItemId family);

// The detail text of an entry item: its texts joined (empty without a record).
std::string EntryDetails(const ComponentDatabase& database, ItemId entry);

// Only web addresses are opened from a database: http:// and https:// (any
// case), without blanks or control characters.
bool IsOpenableWebLink(std::string_view address);

} // namespace browser::components
