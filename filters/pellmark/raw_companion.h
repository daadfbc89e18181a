// The binary raw file beside an output listing. The engine writes every plot
// of a run twice: as the listing's tables, each value printed to 16 digits,
// and as a raw file in ngspice's binary form (per plot a text header, then
// "Binary:" and the values as little-endian doubles, point by point). A
// table whose points the raw file holds is read from there: the values come
// as they are, without text to convert. The tables and the raw file's plots
// are paired in order by their scale, names and point counts, and a pairing
// is taken only once sampled rows of the listing read as the raw file's
// values printed (see CPellmarkReader).
#pragma once

#include "filters/pellmark/listing_index.h"
#include "filters/pellmark/listing_lines.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace filters {

struct RawSection {
    bool complex = false;
    std::vector<std::string> names; // the variables, the scale first
    std::uint64_t points = 0;
    std::uint64_t dataOffset = 0; // file offset of the first value

    std::size_t valuesPerPoint() const noexcept { return names.size() * (complex ? 2 : 1); }
    std::uint64_t rowBytes() const noexcept { return valuesPerPoint() * sizeof(double); }
    // The variable a listing header word names: without regard to case, a
    // blank in a raw name standing for the listing's '_'; -1 when none.
    int variable(std::string_view word) const;
};

// The raw file's path beside a listing: the listing's with the extension
// ".raw" (added when it has none).
std::string companionRawPath(const std::string& listingPath);

// The plots of a binary raw file, their headers read and their values
// skipped. False when the file is no binary raw file or a plot's values do
// not fit in it.
bool readRawSections(const ListingFile& file, std::vector<RawSection>& sections);

// The plot of each table (-1: none): in order, a table takes the plot of
// the table before it or a later one whose point count is its row count,
// whose first variable is its scale and which holds each of its columns
// (complex columns only in a complex plot).
std::vector<int> pairTablesWithSections(const std::vector<ListingTable>& tables,
                                        const std::vector<RawSection>& sections);

// Whether a value read from the listing is the raw file's value printed to
// 16 significant digits.
bool printedValueOf(double printed, double value) noexcept;

// One printed field of a table's rows: the section's variable it shows and
// which part of it (0 the real part, 1 the imaginary).
struct RawField {
    int variable = 0;
    int part = 0;
};

// The fields of each of a table's rows, the scale first and a complex
// column's two parts one after the other; a field of a name the section
// lacks has variable -1.
std::vector<RawField> rawFieldsOfTable(const ListingTable& table, const RawSection& section);

// Where the rows of a table lie when the engine printed them from a
// section's values: each value to 16 digits as "d.ddddddddddddddde+dd", a
// '-' before a negative one, the fields parted by one blank and each row
// ended by lineEndBytes. So the rows' text is known from the values' signs
// without reading it.
struct RawRowsLayout {
    std::uint64_t bytes = 0;          // every row, line ends included
    std::vector<RowMark> marks;       // from row 0's start, every kRowsPerMark rows
    std::vector<double> scaleAtMarks; // the first field's value at each mark
};

// False when a value would print in another length (not finite, or an
// exponent of three digits), a field is unknown, or the file cannot be
// read.
bool rawRowsLayout(const ListingFile& file, const RawSection& section, const std::vector<RawField>& fields,
                   std::size_t lineEndBytes, RawRowsLayout& layout);

// One column wanted from a plot: its variable, and whether its imaginary
// parts follow each real part.
struct RawColumn {
    int variable = 0;
    bool complex = false;
    std::vector<double>* out = nullptr;
};

// Appends the points [first, last) of the columns to their outputs, reading
// the rows a part at a time through `scratch`. False when the file cannot
// be read there (the outputs are then as they were).
bool readRawColumns(const ListingFile& file, const RawSection& section, const std::vector<RawColumn>& columns,
                    std::uint64_t first, std::uint64_t last, std::vector<double>& scratch);

// readRawColumns on helper threads of its own: a long range of points is
// parted into runs of rows read side by side, each written straight to its
// place in the outputs. The helpers start with the first long read and are
// kept until the reader ends, since a viewer reads a plot in many blocks
// and a thread started per block costs more than its read.
class RawColumnReader {
public:
    // helpers: the threads beside the caller's; 0 reads on the caller's
    // thread alone.
    explicit RawColumnReader(unsigned helpers = defaultHelpers());
    ~RawColumnReader();
    RawColumnReader(const RawColumnReader&) = delete;
    RawColumnReader& operator=(const RawColumnReader&) = delete;

    // As readRawColumns; the least bytes of rows a part holds is partBytes.
    bool read(const ListingFile& file, const RawSection& section, const std::vector<RawColumn>& columns,
              std::uint64_t first, std::uint64_t last, std::uint64_t partBytes = kPartBytes);

    static constexpr std::uint64_t kPartBytes = std::uint64_t{256} << 10;
    static unsigned defaultHelpers() noexcept;

private:
    using Job = std::function<bool(std::size_t part)>;
    // Runs job(0) .. job(parts - 1) on the helpers and the caller; false
    // when one of them is.
    bool runParts(std::size_t parts, const Job& job);
    void serve();

    unsigned helperCount_;
    std::vector<std::thread> helpers_;
    std::vector<std::vector<double>> scratch_; // one per part
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const Job* job_ = nullptr;
    std::size_t parts_ = 0;
    std::size_t nextPart_ = 0;
    std::size_t finishedParts_ = 0;
    bool failed_ = false;
    bool stopping_ = false;
};

} // namespace filters
