#include "browser/pages/part_catalog.h"

#include <fstream>
#include <utility>

namespace browser::pages {

InstalledPartCatalog::InstalledPartCatalog(CatalogPaths paths) : paths_(std::move(paths)) {}

// Opened again for every page, so that a catalogue rebuilt while the
// program runs is the one read.
bool InstalledPartCatalog::OpenDatabase()
{
    database_.emplace();
    return database_->Open(paths_.database, paths_.database);
}

bool InstalledPartCatalog::LoadRecords(std::string& text)
{
    // Offsets into the records are file offsets: the head's place is kept,
    // ending with the CR that ends the magic, so the first record starts a
    // line as every other does.
    std::string records;
    if (!OpenDatabase() ||
        !database_->ReadRange(kDatabaseHeadSize, database_->tableOffset() - kDatabaseHeadSize, records))
        return false;
    text.assign(kDatabaseHeadSize - 1, '\0');
    text += '\r';
    text += records;
    return true;
}

std::vector<CatalogGroup> InstalledPartCatalog::LoadCategories()
{
    if (!OpenDatabase() || database_->LoadCategoryTable() != 0)
        return {};
    return database_->categories();
}

bool InstalledPartCatalog::OpenIndex()
{
    indexOpen_ = std::ifstream(paths_.index, std::ios::binary).good();
    if (!indexOpen_)
        ShowFileError(kErrorOpeningFile, paths_.index);
    return indexOpen_;
}

bool InstalledPartCatalog::Lookup(const std::string& modelName, PartIndexEntry& entry)
{
    return indexOpen_ && LookupPartIndex(paths_, modelName, entry);
}

std::string InstalledPartCatalog::SymbolPath(const PartIndexEntry& entry)
{
    return GetPartSymbolPath(entry);
}

} // namespace browser::pages
