// The rules of the Update Cache dialog: every part of a drawing whose
// model, subcircuit or symbol copy differs from the current libraries is
// listed as changed (with the prefixes "m ", "s ", "s p ", "f "), the others as
// unchanged or as not in the database; Apply takes the selected parts'
// library definitions and, as chosen, their new symbols.
#pragma once

#include "browser/parts/part_index.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

class SpiceDoc;
class Part;

inline constexpr const char* kUpdateCacheReport = "The following parameters were deleted or modified\n";
inline constexpr const char* kCodeModelNotExtracted =
    "The model couldn't be extracted from the library\r\nCheck the library for syntax\r\n"
    "Make sure entries are delimited by 5 or more asterisks";

// The flag bits of one compared part.
namespace cacheflag {
constexpr unsigned kModel = 1;
constexpr unsigned kSymbol = 2;
constexpr unsigned kPinout = 4;
constexpr unsigned kFound = 8;
// The fields of the library entry's "*SRC=" header: field i sets
// kHeaderFirst << i; fields from the one of kHeaderLast on share that bit.
constexpr unsigned kHeaderFirst = 16;
constexpr unsigned kHeaderLast = 1u << 27;
constexpr unsigned kHeader = (kHeaderLast << 1) - kHeaderFirst;
} // namespace cacheflag

// The header bits of two "*SRC=" lines, the drawing's copy and the
// library's: their fields (split at ";" after "*SRC=", blanks around each
// ignored) compared in turn, a field one line lacks counting as empty.
// None when either line is empty (nothing to compare).
unsigned HeaderFieldBits(std::string_view stored, std::string_view library);

// The kind of a changed entry, in the top four bits of its item data.
enum class CacheKind : unsigned { CodeModel = 2, Model = 4, Subcircuit = 6 };

struct CacheEntry {
    int partId = -1;
    CacheKind kind = CacheKind::Model;
    unsigned flags = 0;
    // The list text: label, tab, model name (changed ones with prefixes).
    std::string text;
    // The library's symbol for the part (GetPartSymbolPath of its entry).
    std::string newSymbol;
    std::string library;
    // A code model's number of ports in the library.
    std::size_t libraryPorts = 0;
    // The item data: the part id in the low 29 bits, the kind on top.
    std::uint32_t ItemData() const noexcept;
};

class UpdateCacheModel {
public:
    explicit UpdateCacheModel(SpiceDoc& doc, std::string installDir);

    // Compares every live part with the libraries and fills the lists
    // (changed, not in the database, unchanged), each in natural order.
    void Classify();
    const std::vector<CacheEntry>& changed() const noexcept { return changed_; }
    const std::vector<CacheEntry>& notInDatabase() const noexcept { return notInDatabase_; }
    const std::vector<CacheEntry>& unchanged() const noexcept { return unchanged_; }

    // Updates the changed entries of the given indexes; new symbols always
    // (alwaysSymbols) or only for a changed pinout. Answers the collected
    // message ("" when there is nothing to say), which Apply also shows.
    std::string Apply(const std::vector<int>& selected, bool alwaysSymbols);

private:
    void Compare(Part& part);
    // The model bit when the library's definition differs; false when a
    // code model's definition cannot be extracted.
    bool CompareDefinition(Part& part, CacheEntry& entry, const PartIndexEntry& found);
    // The header bits of a subcircuit whose stored listing keeps its
    // entry's "*SRC=" line; models and code models keep no header.
    void CompareHeader(Part& part, CacheEntry& entry);
    void ApplyOne(const CacheEntry& entry, bool alwaysSymbols, std::string& message);
    void TakeDefinition(Part& part, const CacheEntry& entry, std::string& message);

    SpiceDoc& doc_;
    std::string installDir_;
    std::vector<CacheEntry> changed_;
    std::vector<CacheEntry> notInDatabase_;
    std::vector<CacheEntry> unchanged_;
};

// The "Get New Symbols" choice kept between openings of the dialog by its
// owner: true for "Always" (the first opening's choice).
struct UpdateCacheMemory {
    bool alwaysNewSymbols = true;
};

} // namespace browser
