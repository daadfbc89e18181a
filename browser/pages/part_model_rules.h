// The rules of the "Part / Model" page: the sub types of the part's category
// in the part database, the parts of the chosen sub type, a text search over
// the database, and what "Replace" does with the chosen part: load its model
// into the part, or (for a subcircuit or code model) have the drawing put a
// new part of that kind in the part's place.
#pragma once

#include "browser/pages/part_catalog.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace browser {
class Part;
}

namespace browser::pages {

inline constexpr const char* kDatabaseLoadError = "Unable to load dbase file.";
inline constexpr const char* kDatabaseLoadCaption = "Load Error";
inline constexpr const char* kSubcircuitWarning =
    "The selected part type is a Subcircuit or Code Model. Replacing with it, will change the part's RefDes.";

// The category of the part database a part's letter draws from, and the
// symbol libraries and files that parts of that letter may use.
struct PartCategoryChoice {
    std::string name;
    std::vector<std::string> allowedSymbols;
};
// Empty name for a letter without a Part / Model page.
PartCategoryChoice CategoryForPart(char letter, const std::string& modelType);

// Flag bits of a database record.
namespace recordflag {
constexpr int Offered = 1;
constexpr int Subcircuit = 2;
constexpr int CodeModel = 4;
} // namespace recordflag

struct DatabaseRecord {
    std::string partName;
    std::string modelName;
    std::string description;
    int flags = 0;
    // Two ";" at least: the model name field exists.
    bool complete = false;
};
// A record without its ending CR: ";"-separated part name, model name, two
// more fields and the description; a last character below blank is the
// flag byte.
DatabaseRecord ParseDatabaseRecord(std::string_view record);

// The library file and symbol name a symbol path names, for the preview:
// only when its first "." lies after its first character and before its
// last backslash (a library file followed by a symbol name).
bool PreviewSymbolParts(const std::string& symbolPath, std::string& library, std::string& symbol);

struct DesiredPart {
    std::string text;
    int itemData = 0; // 2 subcircuit, 4 code model, 0 other
    std::string partName;
    std::string modelName;
    std::size_t recordStart = 0;
    std::size_t recordEnd = 0;
};

class PartModelRules {
public:
    explicit PartModelRules(PartCatalog& catalog) : catalog_(catalog) {}

    enum class OpenResult { Ready, DatabaseUnreadable, IndexUnavailable, NoCategory };
    // Initialization from the part's letter, model type, part number and
    // model name.
    OpenResult Open(char letter, const std::string& modelType, const std::string& partNumber,
                    const std::string& modelName);
    OpenResult Open(const Part& part);

    const std::string& CurrentPartNumberText() const { return currentPartNumber_; }
    const std::string& FindText() const { return findText_; }
    const PartCategoryChoice& Category() const { return category_; }

    struct SubType {
        std::string name;
        int subGroup = 0;
    };
    const std::vector<SubType>& SubTypes() const { return subTypes_; }
    int SelectedSubType() const { return selectedSubType_; }
    // The user chose a sub type: the current record is forgotten.
    void ChooseSubType(int listIndex);
    const std::vector<DesiredPart>& DesiredParts() const { return desired_; }
    int SelectedDesired() const { return selectedDesired_; }
    void ChooseDesired(int listIndex);

    bool WarningShown() const { return warning_; }
    const std::string& SymbolPath() const { return symbolPath_; }
    const std::string& LibrariesText() const { return librariesText_; }

    enum class SearchKind { First, Next, Prior };
    enum class SearchResult { Found, NotFound, NoText };
    // "First" (and Return in the find edit), "Next", "Prior"; NotFound beeps.
    SearchResult Search(SearchKind kind, const std::string& text);

    struct ReplaceChoice {
        enum class Kind { None, NewPartOfKind, LoadModel } kind = Kind::None;
        PartIndexEntry entry;
        std::string partName;
        std::string symbolReference; // NewPartOfKind
        std::string library;         // NewPartOfKind
    };
    // What "Replace" (or a double click on a desired part) does.
    ReplaceChoice Replace();
    // Loads the chosen entry's model into the part; on success the part's
    // symbol becomes the chosen one and the current part number follows.
    bool LoadModelInto(Part& part, const ReplaceChoice& choice);

private:
    // The first of the category table's groups whose name holds the
    // category name of the part's letter.
    void FindCategory(char letter, const std::string& modelType);
    // The part's own record, found by its part number in the category.
    void PlacePartNumber(const std::string& partNumber, const std::string& modelName);
    const CatalogGroup* Group() const;
    std::size_t SubGroupStart(int subGroup) const;
    std::size_t SubGroupEnd(int subGroup) const;
    bool SubGroupOffers(int subGroup) const;
    bool SubGroupHolds(int subGroup, std::size_t position) const;
    void ListParts();
    void SelectSubTypeHolding(std::size_t position);
    bool Accepts(std::size_t hit, std::size_t& recordStart);
    // The first hit of text from the search position (or the last before
    // it) whose record a search may take; npos when none.
    std::size_t FindAccepted(bool backwards, const std::string& text, std::size_t& recordStart);
    std::size_t CategoryStart() const;
    std::size_t SearchFromCategory() const;

    PartCatalog& catalog_;
    std::string database_;
    std::vector<CatalogGroup> groups_;
    int groupIndex_ = -1;
    PartCategoryChoice category_;
    // Positions in the database text; -1 none.
    long currentRecord_ = -1;
    long searchPosition_ = -1;
    std::string keptModelName_;
    std::string currentPartNumber_;
    std::string findText_;
    std::vector<SubType> subTypes_;
    int selectedSubType_ = -1;
    std::vector<DesiredPart> desired_;
    int selectedDesired_ = -1;
    bool warning_ = false;
    std::string symbolPath_;
    std::string librariesText_;
};

} // namespace browser::pages
