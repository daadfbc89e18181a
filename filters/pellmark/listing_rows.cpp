/*
 * Splits a row into views of its fields and reads the number a field starts with; the views point
 * into the row's text and last no longer than it.
 */
#include "filters/pellmark/listing_rows.h"

#include <charconv>

namespace filters {

bool listingFieldValue(std::string_view field, double& value)
{
    const char* begin = field.data();
    const char* end = begin + field.size();
    // std::from_chars takes no leading plus sign.
    if (begin != end && *begin == '+')
        ++begin;
    const std::from_chars_result r = std::from_chars(begin, end, value);
    // Text after the number is accepted, so "1.5V" reads as 1.5; a number out of double's range
    // fails.
    return r.ec == std::errc() && r.ptr != begin;
}

void splitListingFields(std::string_view row, std::size_t wanted, std::vector<std::string_view>& fields)
{
    fields.clear();
    const char* p = row.data();
    const char* const end = p + row.size();
    while (fields.size() < wanted) {
        while (p != end && (*p == ' ' || *p == '\t'))
            ++p;
        if (p == end)
            return;
        const char* start = p;
        while (p != end && *p != ' ' && *p != '\t')
            ++p;
        fields.emplace_back(start, static_cast<std::size_t>(p - start));
    }
}

} // namespace filters
