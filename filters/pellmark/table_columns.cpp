/*
 * Parses all fields of a table in one pass into column vectors, then hands out row ranges from
 * them. read notes for each field the rows whose text gave no number, and append copies a range
 * only when usable finds no such row in it, so a damaged field leaves the others readable. The
 * size test in fits stands apart: read does not make it.
 */
#include "filters/pellmark/table_columns.h"

#include "filters/pellmark/listing_rows.h"

#include <algorithm>

namespace filters {

bool TableColumns::fits(const ListingTable& table, std::size_t maxValues) noexcept
{
    // Dividing the limit keeps rows * width from overflowing, and the empty test must come first
    // or the division would be by zero.
    return table.words.empty() || (table.words.size() <= kMaxFields && table.rows <= maxValues / table.words.size());
}

bool TableColumns::read(const ListingFile& file, const ListingTable& table)
{
    const std::size_t width = table.words.size();
    fields_.assign(width, {});
    badRows_.assign(width, {});
    for (std::vector<double>& values : fields_)
        values.resize(table.rows);
    std::vector<std::string_view> split;
    return forEachListingRow(file, table, 0, table.rows, [&](std::size_t row, std::string_view text) {
        splitListingFields(text, width, split);
        for (std::size_t f = 0; f < width; ++f) {
            double value = 0;
            if (f >= split.size() || !listingFieldValue(split[f], value))
                badRows_[f].push_back(row);
            fields_[f][row] = value;
        }
        return true;
    });
}

bool TableColumns::usable(std::size_t field, std::size_t first, std::size_t last) const
{
    if (field >= fields_.size() || last > fields_[field].size())
        return false;
    const std::vector<std::size_t>& bad = badRows_[field];
    const auto at = std::lower_bound(bad.begin(), bad.end(), first);
    // With bad rows {3, 9}, the range [4, 9) passes because the first bad row from 4 on is 9,
    // while [4, 10) does not.
    return at == bad.end() || *at >= last;
}

bool TableColumns::append(std::size_t field, bool complex, std::size_t first, std::size_t last,
                          std::vector<double>& out) const
{
    if (!usable(field, first, last) || (complex && !usable(field + 1, first, last)))
        return false;
    const std::vector<double>& re = fields_[field];
    if (!complex) {
        out.insert(out.end(), re.begin() + static_cast<long>(first), re.begin() + static_cast<long>(last));
        return true;
    }
    const std::vector<double>& im = fields_[field + 1];
    out.reserve(out.size() + 2 * (last - first));
    for (std::size_t r = first; r < last; ++r) {
        out.push_back(re[r]);
        out.push_back(im[r]);
    }
    return true;
}

} // namespace filters
