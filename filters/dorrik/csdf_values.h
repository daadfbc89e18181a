// The value records of one CSDF section, converted once and kept so that
// every vector of the section is read from memory: the sweep value of each
// record and the fields after the count, packed record after record.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace filters {

// A field as the C conversion "%le" reads it: an optional sign and a decimal
// or hexadecimal number, "inf" or "nan", followed by anything. False when no
// number starts the text.
bool convertReal(std::string_view text, double& value);
// "%le/%le": the real part, a slash and the imaginary part.
bool convertComplex(std::string_view text, double& re, double& im);

class CsdfSectionValues {
public:
    // Converts the records found in text, which starts at the section's
    // first "#C" line; each record keeps at most `columns` values.
    void parse(std::string_view text, bool complex, std::int32_t columns);

    std::int64_t recordCount() const noexcept { return static_cast<std::int64_t>(sweep_.size()); }
    bool complex() const noexcept { return complex_; }

    // Appends the values of column (0 the sweep value, 1 .. columns the
    // vectors) for records [first, last) to out: one double per point, or a
    // real and an imaginary part on a complex section (the sweep value with
    // imaginary part 0). False, with out unchanged in length, when one of
    // those records lacks the field or holds one that does not convert.
    bool appendColumn(std::int32_t column, std::int64_t first, std::int64_t last, std::vector<double>& out) const;

private:
    struct Fault {
        std::int64_t record;
        std::int32_t column;
    };
    void beginRecord();
    void markSweepMissing();
    void addField(std::int32_t number, std::string_view field);
    bool hasFault(std::int32_t column, std::int64_t first, std::int64_t last) const;

    bool complex_ = false;
    std::int32_t columns_ = 0;
    std::vector<double> sweep_;              // per record
    std::vector<std::uint64_t> recordStart_; // per record and one past the last: index of its first field
    std::vector<double> values_;             // one or two doubles per field
    std::vector<Fault> faults_;              // fields that do not convert, in record order
};

} // namespace filters
