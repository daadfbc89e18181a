// The rows of an indexed table: read from the row mark before the first one
// wanted, split into blank- or tab-separated fields, numbers read as a C
// library reads a leading number.
#pragma once

#include "filters/pellmark/listing_index.h"
#include "filters/pellmark/listing_lines.h"

#include "platform/text.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace filters {

// The field as a number; false when it does not start with one.
bool listingFieldValue(std::string_view field, double& value);

// The first `wanted` fields of a row.
void splitListingFields(std::string_view row, std::size_t wanted, std::vector<std::string_view>& fields);

// Calls onRow(row, text) for the rows [first, last) of the table, text
// trimmed. False when a line is no row or the file ends first (the file
// is not what was indexed), or when onRow returns false.
template <class OnRow>
bool forEachListingRow(const ListingFile& file, const ListingTable& table, std::size_t first, std::size_t last,
                       OnRow&& onRow)
{
    if (first >= last)
        return true;
    // The last mark at or before the first row wanted.
    const auto after = std::upper_bound(table.marks.begin(), table.marks.end(), first,
                                        [](std::size_t row, const RowMark& m) { return row < m.row; });
    if (last > table.rows || after == table.marks.begin())
        return false;
    std::size_t row = std::prev(after)->row;
    ListingLines lines(file.descriptor(), std::prev(after)->offset, file.stamp().size);
    std::string_view line;
    for (; row < last && lines.next(line); ++row) {
        const std::string_view text = platform::trimmedView(line);
        if (!isListingRow(text))
            return false;
        if (row >= first && !onRow(row, text))
            return false;
    }
    return row == last;
}

} // namespace filters
