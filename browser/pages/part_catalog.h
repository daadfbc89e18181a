// What the Part / Model page needs of the part catalogue of the install
// root: the record part of the part database, its category table, and the
// part index. The catalogue readers implement it; tests give a fixture.
#pragma once

#include "browser/parts/part_index.h"

#include <cstdint>
#include <string>
#include <vector>

namespace browser::pages {

struct CatalogSubGroup {
    std::string name;
    // Offset of the sub-group's first record from the group's first record.
    std::uint32_t offset = 0;
};

struct CatalogGroup {
    std::string name;
    // File offset of the group's first record.
    std::uint32_t firstRecord = 0;
    std::vector<CatalogSubGroup> subGroups;
    // From the first record to the next group's first record (or to the
    // category table for the last group).
    std::uint32_t byteLength = 0;
};

class PartCatalog {
public:
    virtual ~PartCatalog() = default;
    // The database from the start of the file up to its category table, so
    // that offsets into it are file offsets; false when it cannot be read.
    virtual bool LoadRecords(std::string& text) = 0;
    // The groups of the category table; empty when it cannot be read.
    virtual std::vector<CatalogGroup> LoadCategories() = 0;
    // Opens the part index for the page's lookups; false (after reporting
    // it) when it cannot be opened.
    virtual bool OpenIndex() = 0;
    // The index entry of a model name; false when the index has none.
    virtual bool Lookup(const std::string& modelName, PartIndexEntry& entry) = 0;
    // The symbol library path, a backslash and the symbol name of an entry.
    virtual std::string SymbolPath(const PartIndexEntry& entry) = 0;
};

} // namespace browser::pages
