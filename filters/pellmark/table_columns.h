// All the fields of one table, parsed in one pass and kept column by
// column, so that the vectors of a table read one after another (as a
// client reads every vector of a plot, block by block) cost one reading of
// the table, not one per vector and block. Only tables up to a limit of
// fields in all (kMaxValues unless the owner sets another) and up to
// kMaxFields columns are kept.
#pragma once

#include "filters/pellmark/listing_index.h"
#include "filters/pellmark/listing_lines.h"

#include <cstddef>
#include <vector>

namespace filters {

class TableColumns {
public:
    static constexpr std::size_t kMaxValues = std::size_t{8} << 20;
    static constexpr std::size_t kMaxFields = 4096;

    static bool fits(const ListingTable& table, std::size_t maxValues) noexcept;

    // Reads every row of the table; false when the file is not as indexed.
    bool read(const ListingFile& file, const ListingTable& table);
    // Appends the rows [first, last) of a field (and, for complex points,
    // of the field after it, in turn); false when one of them is missing or
    // no number.
    bool append(std::size_t field, bool complex, std::size_t first, std::size_t last, std::vector<double>& out) const;

private:
    bool usable(std::size_t field, std::size_t first, std::size_t last) const;

    std::vector<std::vector<double>> fields_;
    std::vector<std::vector<std::size_t>> badRows_; // per field, ascending
};

} // namespace filters
