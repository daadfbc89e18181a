// What one pass over an output listing finds: from the echoed deck (up to
// its ".END") the ".PRINT" requests, the aliases and the noise statement;
// after it every table under a section title, with its header, where its
// rows begin, how many there are and where a row at least every
// kRowsPerMark rows starts, so that a block of rows is read without reading
// those before it. The part after the deck, which holds the tables, is read
// in parts at once on threads of their own when it is long.
#pragma once

#include "filters/pellmark/listing_lines.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace filters {

// The section titles searched in a listing, one bit each in a table's
// title mask.
inline constexpr std::array<std::string_view, 7> kListingTitles = {
    "TRANSIENT ANALYSIS",      "AC ANALYSIS", "DC TRANSFER", "DISTORTION - IM: f1+f2", "DISTORTION - IM: f1-f2",
    "DISTORTION - IM: 2f1-f2", "BEGIN TEXT"};

// The title bit of an analysis keyword ("TRAN", "AC", "DC", "NOISE",
// "DISTO1", "DISTO2", "DISTO3", "TEXT"); 0 for any other.
std::uint32_t listingTitleBit(std::string_view plot);

// Where a row of a table starts.
struct RowMark {
    std::size_t row = 0;
    std::uint64_t offset = 0;
    bool operator==(const RowMark&) const = default;
};

struct ListingTable {
    static constexpr std::size_t kRowsPerMark = 1024;

    std::uint32_t titles = 0;       // bits of the titles its title line holds
    std::vector<std::string> words; // the header's words
    std::uint64_t firstRow = 0;     // file offset of row 0
    std::size_t rows = 0;
    // Rising rows, row 0 first, at most kRowsPerMark apart.
    std::vector<RowMark> marks;

    // The header word equal to name without regard to case; -1 when none.
    int column(std::string_view name) const;
    // Whether the word after a column is "IMAGINARY".
    bool complexAt(int column) const;
};

struct ListingPrint {
    std::string keyword;            // the analysis keyword
    std::vector<std::string> names; // the printed names that follow it
};

struct ListingIndex {
    ListingFile::Stamp stamp;
    bool deckEnded = false; // a ".END" line was found
    std::vector<ListingPrint> prints;
    std::map<std::string, std::string> aliases;   // upper-case name to upper-case target
    std::map<std::string, std::uint32_t> classes; // upper-case name to the target's category bits
    std::vector<std::string> noiseWords;          // the first two words after ".NOISE" (any case)
    std::vector<ListingTable> tables;

    // Category bits of a printed name: an alias's (the whole name, else the
    // text in its parentheses), else computed from the name.
    std::uint32_t categoryBits(std::string_view name) const;
    // Unit code of an axis name: for "ONOISE" and "INOISE" by the noise
    // statement's output and input words; of its alias target when it is an
    // alias.
    std::int32_t unitCode(std::string_view name) const;
};

// The least bytes of tables a thread of the index reads.
inline constexpr std::uint64_t kIndexPartBytes = std::uint64_t{32} << 20;

// Reads the whole file once. False when it cannot be read to its end (a
// read error, or a line longer than ListingLines allows). The tables are
// read in parts of at least partBytes each (the index does not depend on
// how they are parted).
bool buildListingIndex(const ListingFile& file, ListingIndex& index, std::uint64_t partBytes = kIndexPartBytes);
// The same index, read faster when the engine's raw file of the same run
// lies beside the listing: the rows of a table printed from one of its
// plots are not read one by one, since where they lie follows from the
// plot's values (checked at sampled rows and where they end). Tables for
// which that does not hold are read as above.
bool buildListingIndex(const ListingFile& file, const ListingFile& raw, ListingIndex& index,
                       std::uint64_t partBytes = kIndexPartBytes);

// Whether a trimmed listing line is a row of a table: it starts with a digit
// or '-'.
inline bool isListingRow(std::string_view trimmedLine) noexcept
{
    return !trimmedLine.empty() && ((trimmedLine[0] >= '0' && trimmedLine[0] <= '9') || trimmedLine[0] == '-');
}

// The blank- or tab-separated words of a text, at most kMaxListingWords
// (the rest of a longer line is not read: no listing prints so many).
inline constexpr std::size_t kMaxListingWords = 65536;
std::vector<std::string> listingWords(std::string_view text);

} // namespace filters
