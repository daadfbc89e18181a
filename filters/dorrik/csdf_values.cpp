#include "filters/dorrik/csdf_values.h"

#include "filters/dorrik/csdf_lines.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace filters {

namespace {

// strtod over a copy of the text (it needs a terminated string); the end of
// the number in text, or nullptr when none starts it.
const char* convertSlow(const char* p, const char* e, double& v)
{
    const std::string copy(p, e);
    char* stop = nullptr;
    v = std::strtod(copy.c_str(), &stop);
    if (stop == copy.c_str())
        return nullptr;
    return p + (stop - copy.c_str());
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common short decimal field ("-1.234567e-03") without a general
// conversion: when its digits fit into 15 and its power of ten lies within
// 10^±22, one multiplication or division of two exact doubles gives the
// correctly rounded value. Anything else answers nullptr and takes the
// general path.
const char* convertShortDecimal(const char* p, const char* e, double& v)
{
    const char* q = p;
    const bool negative = q < e && *q == '-';
    if (q < e && (*q == '+' || *q == '-'))
        ++q;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int scale = 0;
    for (; q < e && *q >= '0' && *q <= '9'; ++q, ++digits)
        mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
    if (q < e && (*q == 'x' || *q == 'X'))
        return nullptr; // hexadecimal
    if (q < e && *q == '.')
        for (++q; q < e && *q >= '0' && *q <= '9'; ++q, ++digits, --scale)
            mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
    if (digits == 0 || digits > 15)
        return nullptr;
    if (q < e && (*q == 'e' || *q == 'E')) {
        const char* x = q + 1;
        const bool down = x < e && *x == '-';
        if (x < e && (*x == '+' || *x == '-'))
            ++x;
        int exponent = 0;
        int expDigits = 0;
        for (; x < e && *x >= '0' && *x <= '9' && expDigits < 4; ++x, ++expDigits)
            exponent = exponent * 10 + (*x - '0');
        if (expDigits == 4 || (x < e && *x >= '0' && *x <= '9'))
            return nullptr;
        if (expDigits > 0) {
            scale += down ? -exponent : exponent;
            q = x;
        }
    }
    if (scale < -22 || scale > 22)
        return nullptr;
    const double m = static_cast<double>(mantissa);
    v = scale < 0 ? m / kPowersOfTen[-scale] : m * kPowersOfTen[scale];
    if (negative)
        v = -v;
    return q;
}

// The number at p as "%le" reads it; the end of the number, or nullptr.
// Short decimal fields take the fast path above; other decimal numbers go
// through from_chars; the rarer hexadecimal ones and values out of range
// (which "%le" still delivers, as infinity or a denormal) through strtod.
const char* convertNumber(const char* p, const char* e, double& v)
{
    if (const char* end = convertShortDecimal(p, e, v))
        return end;
    const char* q = p;
    const bool negative = q < e && *q == '-';
    if (q < e && (*q == '+' || *q == '-'))
        ++q;
    if (q >= e || *q == '+' || *q == '-')
        return nullptr;
    if (e - q > 1 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X'))
        return convertSlow(p, e, v);
    const auto r = std::from_chars(q, e, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        return convertSlow(p, e, v);
    if (r.ec != std::errc())
        return nullptr;
    if (negative)
        v = -v;
    return r.ptr;
}

bool isFieldSeparator(char c) noexcept
{
    return c == ' ' || c == '\t';
}

} // namespace

bool convertReal(std::string_view text, double& value)
{
    return convertNumber(text.data(), text.data() + text.size(), value) != nullptr;
}

bool convertComplex(std::string_view text, double& re, double& im)
{
    const char* e = text.data() + text.size();
    const char* slash = convertNumber(text.data(), e, re);
    if (!slash || slash == e || *slash != '/')
        return false;
    return convertNumber(slash + 1, e, im) != nullptr;
}

void CsdfSectionValues::beginRecord()
{
    sweep_.push_back(0.0);
    recordStart_.push_back(recordStart_.back());
}

// Field 1 is the sweep value, field 2 the count, fields 3 on the vectors'
// values; fields past the last column are not kept.
void CsdfSectionValues::addField(std::int32_t number, std::string_view field)
{
    const std::int64_t record = static_cast<std::int64_t>(sweep_.size()) - 1;
    if (number == 1) {
        if (!convertReal(field, sweep_.back()))
            faults_.push_back({record, 0});
        return;
    }
    const std::int32_t column = number - 2;
    if (column < 1 || column > columns_)
        return;
    double re = 0;
    double im = 0;
    const bool ok = complex_ ? convertComplex(field, re, im) : convertReal(field, re);
    if (!ok)
        faults_.push_back({record, column});
    values_.push_back(re);
    if (complex_)
        values_.push_back(im);
    ++recordStart_.back();
}

void CsdfSectionValues::parse(std::string_view text, bool complex, std::int32_t columns)
{
    complex_ = complex;
    columns_ = columns < 0 ? 0 : columns;
    sweep_.clear();
    values_.clear();
    faults_.clear();
    recordStart_.assign(1, 0);
    values_.reserve(text.size() / 8);
    std::int32_t field = 0; // number of the next field of the current record
    bool inRecord = false;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = trimRightSpace(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.size() >= 2 && line[0] == '#' && (line[1] == ';' || line[1] == 'H'))
            break;
        if (line.size() >= 2 && line[0] == '#' && line[1] == 'C') {
            if (inRecord && field < 2)
                markSweepMissing();
            beginRecord();
            inRecord = true;
            field = 0;
        } else if (!inRecord) {
            continue;
        }
        while (!line.empty() && field <= columns_ + 2) {
            std::size_t i = 0;
            while (i < line.size() && isFieldSeparator(line[i]))
                ++i;
            std::size_t j = i;
            while (j < line.size() && !isFieldSeparator(line[j]))
                ++j;
            if (j > i) {
                if (field > 0 && field <= columns_ + 2)
                    addField(field, line.substr(i, j - i));
                ++field;
            }
            line.remove_prefix(j);
        }
    }
    if (inRecord && field < 2)
        markSweepMissing();
}

// A record that ends before its sweep value was read lacks it.
void CsdfSectionValues::markSweepMissing()
{
    faults_.push_back({static_cast<std::int64_t>(sweep_.size()) - 1, 0});
}

bool CsdfSectionValues::hasFault(std::int32_t column, std::int64_t first, std::int64_t last) const
{
    auto it = std::lower_bound(faults_.begin(), faults_.end(), first,
                               [](const Fault& f, std::int64_t r) { return f.record < r; });
    for (; it != faults_.end() && it->record < last; ++it)
        if (it->column == column)
            return true;
    return false;
}

bool CsdfSectionValues::appendColumn(std::int32_t column, std::int64_t first, std::int64_t last,
                                     std::vector<double>& out) const
{
    if (first < 0 || last > recordCount() || column < 0 || column > columns_)
        return false;
    if (first >= last)
        return true;
    if (hasFault(column, first, last))
        return false;
    const std::size_t width = complex_ ? 2 : 1;
    const std::size_t before = out.size();
    out.reserve(before + static_cast<std::size_t>(last - first) * width);
    for (std::int64_t r = first; r < last; ++r) {
        if (column == 0) {
            out.push_back(sweep_[static_cast<std::size_t>(r)]);
            if (complex_)
                out.push_back(0.0);
            continue;
        }
        const std::uint64_t begin = recordStart_[static_cast<std::size_t>(r)];
        const std::uint64_t held = recordStart_[static_cast<std::size_t>(r) + 1] - begin;
        if (static_cast<std::uint64_t>(column) > held) {
            out.resize(before);
            return false;
        }
        const double* v = values_.data() + (begin + static_cast<std::uint64_t>(column) - 1) * width;
        out.insert(out.end(), v, v + width);
    }
    return true;
}

} // namespace filters
