// The rules of the Part Browser dialog: the part types, sub types and part
// list read from the part database, the chosen part's index entry and
// symbol, the preferred-parts list, and the selection the dialog remembers
// between openings. The window (ui/part_browser_dialog) only shows them.
#pragma once

#include "browser/netlist/browser_ui.h"
#include "browser/parts/part_index.h"
#include "browser/parts/pattern_search.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace browser {

inline constexpr const char* kPartNotInLibrary = "Part not in Library";

// The selection the Part Browser shows again at its next opening. Its owner
// (the widget user interface of one program) keeps it between openings.
struct PartBrowserMemory {
    int type = 0;
    int subType = 0;
    int part = 0;
};

// The longest text of a preferred-list entry taken from the caller's menu.
inline constexpr std::size_t kPreferredTextLimit = 31;
// The first command id of preferred-parts menu items the browser appends.
inline constexpr int kPreferredMenuFirstId = 40000;

class PartBrowserModel {
public:
    PartBrowserModel(CatalogPaths catalog, std::string installDir, PartBrowserMemory& memory);
    PartBrowserModel(const PartBrowserModel&) = delete;
    PartBrowserModel& operator=(const PartBrowserModel&) = delete;

    // Loads the category table and opens the index, showing "Error opening
    // file:" or "Invalid file:" with the path when either cannot be used.
    // False when the part database counts as missing (the owner then does
    // not run the dialog).
    bool Open();
    bool databaseMissing() const noexcept { return missing_; }
    const CatalogPaths& catalog() const noexcept { return catalog_; }

    // ---- the lists ----
    std::vector<std::string> TypeNames() const;
    std::vector<std::string> SubTypeNames(int type) const;
    // The part-list texts ("%-10s %s" of part number and description) of
    // the loaded sub type and the database offset of each record.
    const std::vector<std::string>& partTexts() const noexcept { return partTexts_; }
    const std::vector<std::uint32_t>& recordOffsets() const noexcept { return offsets_; }
    // Database offset of the first record of a sub type; 0 when there is none.
    std::uint32_t SubTypeStart(int type, int subType) const;

    // ---- selection ----
    // Shows the remembered selection (the lists reloaded); false without a
    // category table.
    bool ShowRemembered();
    void SelectType(int type);
    void SelectSubType(int subType);
    void SelectPart(int part);
    // Selects the record that holds a database offset (from Find).
    void SelectAtDatabaseOffset(std::uint32_t offset);
    const PartBrowserMemory& selection() const noexcept { return memory_; }

    // ---- the chosen part ----
    const PartIndexEntry& entry() const noexcept { return entry_; }
    const std::string& partNumber() const noexcept { return partNumber_; }
    bool partFound() const noexcept { return !entry_.name.empty(); }
    // GetPartSymbolPath of the entry; empty when the part has no symbol.
    std::string SymbolReference() const;
    // The symbol library (native path) and symbol name the preview loads:
    // for the generic library the name is only the lower-case type letter.
    struct PreviewSymbol {
        std::string library;
        std::string name;
    };
    PreviewSymbol PreviewSymbolOf() const;
    // "SymLib:  %s \r\nModLib:  %s".
    std::string LibraryText() const;
    // What DoBrowse receives for a placed part.
    PartBrowserChoice Choice() const;
    // Place: false, after showing "Part not in Library", when the part has
    // no index entry.
    bool CanPlace() const;

    // ---- preferred parts ----
    const std::vector<std::string>& preferred() const noexcept { return preferred_; }
    bool preferredChanged() const noexcept { return preferredChanged_; }
    // Takes the entries of the menu from item 1 on (each cut at 31 characters).
    void FillPreferred(const EditorMenu& menu);
    // Adds the current part number; the index of the new entry, -1 when the
    // part has no index entry.
    int AddPreferred();
    // Removes an entry; the index to select then (-1 when the list is empty).
    int RemovePreferred(int index);
    // Writes the list into the menu (items 1 on) and the application's
    // preferred list (entry k - 1 for item k); items beyond the list go.
    void UpdatePreferredMenu(EditorMenu& menu, std::vector<std::string>& appPreferred) const;

private:
    bool LoadPartList(int type, int subType);
    void ShowSelectedPart();
    void Forget();
    int GroupCount() const { return static_cast<int>(database_.categories().size()); }
    int SubGroupCount(int type) const;

    CatalogPaths catalog_;
    std::string installDir_;
    PartBrowserMemory& memory_;
    PartDatabase database_;
    std::ifstream index_;
    PatternSearch search_;
    bool missing_ = true;
    int loadedType_ = -1;
    int loadedSubType_ = -1;
    std::vector<std::string> partTexts_;
    std::vector<std::uint32_t> offsets_;
    PartIndexEntry entry_;
    std::string partNumber_;
    std::vector<std::string> preferred_;
    bool preferredChanged_ = false;
};

// The part-list text of one database record: "%-10s %s" of its first field
// and its fifth field, trailing blanks and bytes 1 to 5 removed. A record is
// cut at 256 characters and each field at 255.
std::string PartListText(std::string_view record);

} // namespace browser
