// What the Part / Model page needs of the part catalogue of the install
// root: the record part of the part database, its category table, and the
// part index. The catalogue readers implement it; tests give a fixture.
#pragma once

#include "browser/parts/part_index.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace browser::pages {

// The category table's groups as the part database reader gives them.
using CatalogSubGroup = CategorySubGroup;
using CatalogGroup = CategoryGroup;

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

// The catalogue of the install root ("index.@@@" and "dbase.@@@"), read
// through the catalogue readers; failures to open are reported once each
// time the page opens them.
class InstalledPartCatalog : public PartCatalog {
public:
    explicit InstalledPartCatalog(CatalogPaths paths = InstalledCatalog());
    bool LoadRecords(std::string& text) override;
    std::vector<CatalogGroup> LoadCategories() override;
    bool OpenIndex() override;
    bool Lookup(const std::string& modelName, PartIndexEntry& entry) override;
    std::string SymbolPath(const PartIndexEntry& entry) override;

private:
    bool OpenDatabase();

    CatalogPaths paths_;
    std::optional<PartDatabase> database_;
    bool indexOpen_ = false;
};

} // namespace browser::pages
