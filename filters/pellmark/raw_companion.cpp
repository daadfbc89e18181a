#include "filters/pellmark/raw_companion.h"

#include "platform/text.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <thread>

#include <unistd.h>

namespace filters {

namespace {

// The values are little-endian doubles, read as they lie.
static_assert(std::endian::native == std::endian::little, "raw values are little-endian");

// Header lines are short; a variable's line holds its name and type.
constexpr std::size_t kMaxHeaderLine = std::size_t{64} * 1024;
constexpr std::size_t kMaxVariables = std::size_t{1} << 20;
// Rows read at once, in bytes.
constexpr std::size_t kReadBytes = std::size_t{1} << 20;

bool headerKeyword(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && platform::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool readHeaderCount(std::string_view text, std::uint64_t& count)
{
    text = platform::trimmedView(text);
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), count);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The name in a variable's line: its second field, the fields parted by
// tabs (a name may hold blanks) or, without tabs, by blanks.
std::string rawVariableName(std::string_view line)
{
    const char* separators = line.find('\t') != std::string_view::npos ? "\t" : " \t";
    std::size_t field = 0, at = 0;
    while (at < line.size()) {
        const std::size_t begin = line.find_first_not_of(separators, at);
        if (begin == std::string_view::npos)
            break;
        const std::size_t end = std::min(line.find_first_of(separators, begin), line.size());
        if (field++ == 1)
            return std::string(line.substr(begin, end - begin));
        at = end;
    }
    return {};
}

// One plot's header from `offset` on: its flags, counts and variables, up to
// and with the "Binary:" line. False for anything else.
bool readSectionHeader(const ListingFile& file, std::uint64_t offset, RawSection& section)
{
    ListingLines lines(file.descriptor(), offset, file.stamp().size, kMaxHeaderLine);
    std::string_view line;
    std::uint64_t variables = 0;
    bool counted = false, pointed = false;
    while (lines.next(line)) {
        std::string_view text = platform::trimmedView(line);
        if (headerKeyword(text, "Flags:")) {
            section.complex = platform::asciiLower(text).find("complex") != std::string::npos;
        } else if (headerKeyword(text, "No. Variables:")) {
            counted = readHeaderCount(text.substr(14), variables) && variables > 0 && variables <= kMaxVariables;
            if (!counted)
                return false;
        } else if (headerKeyword(text, "No. Points:")) {
            pointed = readHeaderCount(text.substr(11), section.points);
            if (!pointed)
                return false;
        } else if (headerKeyword(text, "Variables:")) {
            if (!counted)
                return false;
            section.names.clear();
            while (section.names.size() < variables && lines.next(line)) {
                std::string name = rawVariableName(line);
                if (name.empty())
                    return false;
                section.names.push_back(std::move(name));
            }
            if (section.names.size() != variables)
                return false;
        } else if (platform::equalsNoCase(text, "Binary:")) {
            section.dataOffset = lines.nextOffset();
            return counted && pointed && section.names.size() == variables;
        } else if (platform::equalsNoCase(text, "Values:")) {
            return false; // values as text: not this form
        }
    }
    return false;
}

} // namespace

int RawSection::variable(std::string_view word) const
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto same = [&](const std::string& name) {
        return name.size() == word.size() && std::equal(name.begin(), name.end(), word.begin(), [&](char a, char b) {
                   return lower(a == ' ' ? '_' : a) == lower(b);
               });
    };
    const auto found = std::find_if(names.begin(), names.end(), same);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

std::string companionRawPath(const std::string& listingPath)
{
    std::filesystem::path path(listingPath);
    path.replace_extension(".raw");
    return path.string();
}

bool readRawSections(const ListingFile& file, std::vector<RawSection>& sections)
{
    sections.clear();
    const std::uint64_t size = file.stamp().size;
    std::uint64_t offset = 0;
    while (offset < size) {
        RawSection section;
        if (!readSectionHeader(file, offset, section))
            return false;
        const std::uint64_t rowBytes = section.rowBytes();
        const std::uint64_t room = size - std::min(size, section.dataOffset);
        if (section.points > room / rowBytes)
            return false;
        offset = section.dataOffset + section.points * rowBytes;
        sections.push_back(std::move(section));
    }
    return !sections.empty();
}

namespace {

// Whether the section can hold the table: its rows, its scale and each of
// its columns.
bool rawSectionHolds(const RawSection& section, const ListingTable& table)
{
    if (section.points != table.rows || table.words.empty() || section.variable(table.words.front()) != 0)
        return false;
    for (std::size_t w = 1; w < table.words.size(); ++w) {
        if (table.words[w] == "IMAGINARY")
            continue;
        if (section.variable(table.words[w]) < 0 || (table.complexAt(static_cast<int>(w)) && !section.complex))
            return false;
    }
    return true;
}

} // namespace

std::vector<int> pairTablesWithSections(const std::vector<ListingTable>& tables,
                                        const std::vector<RawSection>& sections)
{
    std::vector<int> paired(tables.size(), -1);
    std::size_t next = 0; // the first section a table may take
    for (std::size_t t = 0; t < tables.size(); ++t) {
        for (std::size_t s = next; s < sections.size(); ++s) {
            if (rawSectionHolds(sections[s], tables[t])) {
                paired[t] = static_cast<int>(s);
                next = s; // a plot of many columns fills several tables
                break;
            }
        }
    }
    return paired;
}

bool printedValueOf(double printed, double value) noexcept
{
    if (printed == value || (std::isnan(printed) && std::isnan(value)))
        return true;
    // Sixteen significant digits are within half a unit of the 16th digit,
    // and reading them back within half a unit of the last bit.
    constexpr double kSixteenDigits = 1e-15;
    return std::fabs(printed - value) <= kSixteenDigits * std::max(std::fabs(printed), std::fabs(value));
}

namespace {

std::uint64_t rawRowsAtOnce(const RawSection& section)
{
    return std::max<std::uint64_t>(1, kReadBytes / section.rowBytes());
}

// The values of the points [row, row + rows) into scratch, point by point.
bool readRawPoints(const ListingFile& file, const RawSection& section, std::uint64_t row, std::size_t rows,
                   std::vector<double>& scratch)
{
    scratch.resize(rows * section.valuesPerPoint());
    const std::size_t bytes = scratch.size() * sizeof(double);
    auto* into = reinterpret_cast<char*>(scratch.data());
    const std::uint64_t at = section.dataOffset + row * section.rowBytes();
    for (std::size_t got = 0; got < bytes;) {
        const ssize_t n = ::pread(file.descriptor(), into + got, bytes - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether a value prints in the fixed form: zero, or a magnitude strictly
// between 1e-98 and 1e99 (a NaN or an infinity does not); it is then 21
// characters long, and one more when negative. The magnitude's bits are
// compared as an integer, which orders the non-negative doubles as their
// values and puts infinities and NaNs above every finite one: one unsigned
// test for the range, cheaper than three comparisons of doubles.
constexpr std::uint64_t kMagnitudeBits = ~(std::uint64_t{1} << 63);
constexpr std::uint64_t kAboveLowest = std::bit_cast<std::uint64_t>(1e-98) + 1;
constexpr std::uint64_t kRangeWidth = std::bit_cast<std::uint64_t>(1e99) - kAboveLowest;

std::uint64_t printsOtherwise(std::uint64_t bits) noexcept
{
    const std::uint64_t magnitude = bits & kMagnitudeBits;
    return static_cast<std::uint64_t>(magnitude != 0) &
           static_cast<std::uint64_t>(magnitude - kAboveLowest >= kRangeWidth);
}

struct ValueSigns {
    std::uint64_t negatives = 0;
    std::uint64_t unfixed = 0; // values that do not print in the fixed form
};

// Over `count` values in a row: one pass without a branch.
ValueSigns signsOfValues(const double* values, std::size_t count) noexcept
{
    ValueSigns signs;
    for (std::size_t k = 0; k < count; ++k) {
        const auto bits = std::bit_cast<std::uint64_t>(values[k]);
        signs.negatives += bits >> 63;
        signs.unfixed += printsOtherwise(bits);
    }
    return signs;
}

// Over the values at offsets `at` of `rows` points of perPoint values.
ValueSigns signsOfFields(const double* point, std::size_t rows, std::size_t perPoint,
                         const std::vector<std::size_t>& at) noexcept
{
    ValueSigns signs;
    for (std::size_t r = 0; r < rows; ++r, point += perPoint) {
        for (const std::size_t a : at) {
            const auto bits = std::bit_cast<std::uint64_t>(point[a]);
            signs.negatives += bits >> 63;
            signs.unfixed += printsOtherwise(bits);
        }
    }
    return signs;
}

// Whether the offsets are 0 .. perPoint - 1, each once: a row's fields are
// then all of its point's values.
bool everyOffsetOnce(std::vector<std::size_t> at, std::size_t perPoint)
{
    std::sort(at.begin(), at.end());
    for (std::size_t k = 0; k < at.size(); ++k)
        if (at[k] != k)
            return false;
    return at.size() == perPoint;
}

// The layout of the points [first, last) (first a multiple of
// kRowsPerMark), its marks counted from its own first row.
bool rawRowsLayoutPart(const ListingFile& file, const RawSection& section, const std::vector<RawField>& fields,
                       std::size_t lineEndBytes, std::uint64_t first, std::uint64_t last, RawRowsLayout& layout)
{
    const std::size_t perPoint = section.valuesPerPoint();
    const std::size_t stride = section.complex ? 2 : 1;
    std::vector<std::size_t> at;
    for (const RawField& f : fields)
        at.push_back(static_cast<std::size_t>(f.variable) * stride + static_cast<std::size_t>(f.part));
    const bool everyValueOnce = everyOffsetOnce(at, perPoint);
    // A row prints as 21 characters a field, one more for each negative
    // value, and its separators.
    const std::uint64_t fixedRow = 21 * fields.size() + fields.size() - 1 + lineEndBytes;
    const std::uint64_t rowsAtOnce = rawRowsAtOnce(section);
    std::vector<double> scratch;
    for (std::uint64_t row = first; row < last;) {
        const std::size_t rows = static_cast<std::size_t>(std::min(rowsAtOnce, last - row));
        if (!readRawPoints(file, section, row, rows, scratch))
            return false;
        const double* point = scratch.data();
        for (std::size_t r = 0; r < rows;) {
            // The rows up to the next mark at once.
            const std::uint64_t atRow = row + r;
            if (atRow % ListingTable::kRowsPerMark == 0) {
                layout.marks.push_back({static_cast<std::size_t>(atRow), layout.bytes});
                layout.scaleAtMarks.push_back(point[at.front()]);
            }
            const std::size_t run = static_cast<std::size_t>(
                std::min<std::uint64_t>(rows - r, ListingTable::kRowsPerMark - atRow % ListingTable::kRowsPerMark));
            const ValueSigns signs =
                everyValueOnce ? signsOfValues(point, run * perPoint) : signsOfFields(point, run, perPoint, at);
            point += run * perPoint;
            if (signs.unfixed != 0)
                return false;
            layout.bytes += run * fixedRow + signs.negatives;
            r += run;
        }
        row += rows;
    }
    return true;
}

} // namespace

std::vector<RawField> rawFieldsOfTable(const ListingTable& table, const RawSection& section)
{
    std::vector<RawField> fields;
    for (std::size_t w = 0; w < table.words.size(); ++w) {
        if (table.words[w] == "IMAGINARY")
            continue;
        const int variable = section.variable(table.words[w]);
        fields.push_back({variable, 0});
        if (table.complexAt(static_cast<int>(w)))
            fields.push_back({variable, 1});
    }
    return fields;
}

bool rawRowsLayout(const ListingFile& file, const RawSection& section, const std::vector<RawField>& fields,
                   std::size_t lineEndBytes, RawRowsLayout& layout)
{
    layout = RawRowsLayout{};
    if (fields.empty())
        return false;
    for (const RawField& f : fields)
        if (f.variable < 0 || static_cast<std::size_t>(f.variable) >= section.names.size() ||
            (f.part != 0 && !section.complex))
            return false;
    // Long sections are measured in parts side by side, each starting at a
    // mark, then joined.
    constexpr std::uint64_t kRowsPerPart = std::uint64_t{1} << 20;
    constexpr unsigned kMaxThreads = 4;
    const std::uint64_t points = section.points;
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    const std::uint64_t wanted = std::clamp<std::uint64_t>(points / kRowsPerPart, 1, cores);
    std::uint64_t perPart = (points + wanted - 1) / wanted;
    perPart = (perPart + ListingTable::kRowsPerMark - 1) / ListingTable::kRowsPerMark * ListingTable::kRowsPerMark;
    std::vector<RawRowsLayout> parts(static_cast<std::size_t>(wanted));
    std::vector<char> measured(parts.size(), 0);
    const auto measure = [&](std::size_t k) {
        const std::uint64_t first = std::min(points, perPart * k);
        const std::uint64_t last = std::min(points, first + perPart);
        measured[k] = rawRowsLayoutPart(file, section, fields, lineEndBytes, first, last, parts[k]);
    };
    std::vector<std::thread> helpers;
    for (std::size_t k = 1; k < parts.size(); ++k)
        helpers.emplace_back(measure, k);
    measure(0);
    for (std::thread& h : helpers)
        h.join();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (!measured[k])
            return false;
        for (RowMark m : parts[k].marks) {
            m.offset += layout.bytes;
            layout.marks.push_back(m);
        }
        layout.scaleAtMarks.insert(layout.scaleAtMarks.end(), parts[k].scaleAtMarks.begin(),
                                   parts[k].scaleAtMarks.end());
        layout.bytes += parts[k].bytes;
    }
    return true;
}

namespace {

// Whether the columns are the section's, each as it holds it.
bool rawColumnsValid(const RawSection& section, const std::vector<RawColumn>& columns)
{
    for (const RawColumn& c : columns)
        if (c.variable < 0 || static_cast<std::size_t>(c.variable) >= section.names.size() ||
            (c.complex && !section.complex))
            return false;
    return true;
}

// Where the points of each column go: its output grown by `points`, the
// place of its first new value returned. `sizes` keeps the sizes before.
std::vector<double*> growRawColumns(const std::vector<RawColumn>& columns, std::uint64_t points,
                                    std::vector<std::size_t>& sizes)
{
    std::vector<double*> places;
    for (const RawColumn& c : columns) {
        sizes.push_back(c.out->size());
        c.out->resize(c.out->size() + static_cast<std::size_t>(points) * (c.complex ? 2 : 1));
    }
    // Taken after every resize; a column sharing an output with one before
    // it goes after that one's points.
    for (std::size_t k = 0; k < columns.size(); ++k)
        places.push_back(columns[k].out->data() + sizes[k]);
    return places;
}

void shrinkRawColumns(const std::vector<RawColumn>& columns, const std::vector<std::size_t>& sizes)
{
    for (std::size_t k = columns.size(); k-- > 0;)
        columns[k].out->resize(sizes[k]);
}

// The points [first, last) of the columns, written from places[k] on for
// column k (places[k] being its place for point `from`).
bool readRawRun(const ListingFile& file, const RawSection& section, const std::vector<RawColumn>& columns,
                const std::vector<double*>& places, std::uint64_t from, std::uint64_t first, std::uint64_t last,
                std::vector<double>& scratch)
{
    const std::size_t perPoint = section.valuesPerPoint();
    const std::size_t stride = section.complex ? 2 : 1;
    const std::uint64_t rowsAtOnce = rawRowsAtOnce(section);
    for (std::uint64_t row = first; row < last;) {
        const std::size_t rows = static_cast<std::size_t>(std::min(rowsAtOnce, last - row));
        if (!readRawPoints(file, section, row, rows, scratch))
            return false;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const RawColumn& c = columns[k];
            const double* value = scratch.data() + static_cast<std::size_t>(c.variable) * stride;
            const std::size_t width = c.complex ? 2 : 1;
            double* out = places[k] + static_cast<std::size_t>(row - from) * width;
            if (c.complex) {
                for (std::size_t r = 0; r < rows; ++r, value += perPoint, out += 2) {
                    out[0] = value[0];
                    out[1] = value[1];
                }
            } else {
                for (std::size_t r = 0; r < rows; ++r, value += perPoint)
                    out[r] = *value;
            }
        }
        row += rows;
    }
    return true;
}

} // namespace

bool readRawColumns(const ListingFile& file, const RawSection& section, const std::vector<RawColumn>& columns,
                    std::uint64_t first, std::uint64_t last, std::vector<double>& scratch)
{
    if (first >= last)
        return true;
    if (last > section.points || !rawColumnsValid(section, columns))
        return false;
    std::vector<std::size_t> sizes;
    const std::vector<double*> places = growRawColumns(columns, last - first, sizes);
    if (readRawRun(file, section, columns, places, first, first, last, scratch))
        return true;
    shrinkRawColumns(columns, sizes);
    return false;
}

unsigned RawColumnReader::defaultHelpers() noexcept
{
    // Past a few readers the copies from the page cache share the memory's
    // bandwidth and gain nothing.
    constexpr unsigned kMostHelpers = 4;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(cores - 1, kMostHelpers);
}

RawColumnReader::RawColumnReader(unsigned helpers) : helperCount_(helpers), scratch_(1) {}

RawColumnReader::~RawColumnReader()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

bool RawColumnReader::read(const ListingFile& file, const RawSection& section, const std::vector<RawColumn>& columns,
                           std::uint64_t first, std::uint64_t last, std::uint64_t partBytes)
{
    if (first >= last)
        return true;
    if (last > section.points || !rawColumnsValid(section, columns))
        return false;
    const std::uint64_t points = last - first;
    const std::uint64_t byBytes = points * section.rowBytes() / std::max<std::uint64_t>(1, partBytes);
    const std::size_t parts = static_cast<std::size_t>(std::clamp<std::uint64_t>(byBytes, 1, helperCount_ + 1));
    if (parts == 1)
        return readRawColumns(file, section, columns, first, last, scratch_.front());
    if (scratch_.size() < parts)
        scratch_.resize(parts);
    std::vector<std::size_t> sizes;
    const std::vector<double*> places = growRawColumns(columns, points, sizes);
    const std::uint64_t perPart = (points + parts - 1) / parts;
    const bool read = runParts(parts, [&](std::size_t part) {
        const std::uint64_t begin = std::min(last, first + perPart * part);
        const std::uint64_t end = std::min(last, begin + perPart);
        return readRawRun(file, section, columns, places, first, begin, end, scratch_[part]);
    });
    if (!read)
        shrinkRawColumns(columns, sizes);
    return read;
}

namespace {

// A part that cannot have its scratch fails its read rather than the
// helper thread running it.
bool runPart(const std::function<bool(std::size_t)>& job, std::size_t part) noexcept
{
    try {
        return job(part);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

bool RawColumnReader::runParts(std::size_t parts, const Job& job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (helpers_.size() < std::min<std::size_t>(helperCount_, parts - 1))
        helpers_.emplace_back([this] { serve(); });
    job_ = &job;
    parts_ = parts;
    nextPart_ = 0;
    finishedParts_ = 0;
    failed_ = false;
    wake_.notify_all();
    while (nextPart_ < parts_) {
        const std::size_t part = nextPart_++;
        lock.unlock();
        const bool ok = runPart(job, part);
        lock.lock();
        failed_ = failed_ || !ok;
        ++finishedParts_;
    }
    done_.wait(lock, [this] { return finishedParts_ == parts_; });
    job_ = nullptr;
    return !failed_;
}

void RawColumnReader::serve()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || (job_ != nullptr && nextPart_ < parts_); });
        if (stopping_)
            return;
        const std::size_t part = nextPart_++;
        const Job* job = job_;
        lock.unlock();
        const bool ok = runPart(*job, part);
        lock.lock();
        failed_ = failed_ || !ok;
        if (++finishedParts_ == parts_)
            done_.notify_one();
    }
}

} // namespace filters
