// A listing with the engine's binary raw file beside it: the tables the raw
// file holds are read from it, their values exact, and only when sampled
// rows of the listing print its values; otherwise, and for every table it
// does not hold, the listing's text is read as before.
#include "filters/pellmark/pellmark_reader.h"
#include "filters/pellmark/raw_companion.h"

#include "listing_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using filters::CPellmarkReader;
using filters::ListingData;
using Values = std::vector<double>;

// One plot as the engine writes it: its scale and columns (complex columns
// as real and imaginary parts in turn), in the listing and the raw file.
struct RunPlot {
    const char* title;    // the listing's section title
    const char* plotName; // the raw file's
    const char* keyword;
    std::vector<std::string> names;
    std::vector<bool> complex;
    std::vector<Values> values; // per name; complex ones hold two parts a point
    std::size_t points() const { return complex[0] ? values[0].size() / 2 : values[0].size(); }
};

std::string printed(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.15e", value);
    return text;
}

// The listing: the deck's print lines, then a table per plot.
std::string listingOf(const std::vector<RunPlot>& plots)
{
    std::string text = "run\r\n";
    for (const RunPlot& p : plots) {
        text += std::string("*.PRINT ") + p.keyword;
        for (std::size_t n = 1; n < p.names.size(); ++n)
            text += " " + p.names[n];
        text += "\r\n";
    }
    text += ".END\r\n";
    for (const RunPlot& p : plots) {
        text += std::string("\r\n**** ") + p.title + "\r\n\r\n";
        for (std::size_t n = 0; n < p.names.size(); ++n)
            text += (n ? " " : "") + p.names[n] + (p.complex[n] ? " IMAGINARY" : "");
        text += "\r\n\r\n";
        for (std::size_t i = 0; i < p.points(); ++i) {
            for (std::size_t n = 0; n < p.names.size(); ++n) {
                const std::size_t parts = p.complex[n] ? 2 : 1;
                for (std::size_t k = 0; k < parts; ++k)
                    text += (n || k ? " " : "") + printed(p.values[n][i * parts + k]);
            }
            text += "\r\n";
        }
    }
    return text;
}

// The raw file: every plot's header and its values, point by point.
std::string rawOf(const std::vector<RunPlot>& plots)
{
    std::string bytes;
    for (const RunPlot& p : plots) {
        bool complex = false;
        for (bool c : p.complex)
            complex = complex || c;
        bytes += std::string("Title: run\nDate: today\nPlotname: ") + p.plotName +
                 "\nFlags: " + (complex ? "complex" : "real") + "\nNo. Variables: " + std::to_string(p.names.size()) +
                 "\nNo. Points: " + std::to_string(p.points()) + "\nVariables:\n";
        for (std::size_t n = 0; n < p.names.size(); ++n)
            bytes += "\t" + std::to_string(n) + "\t" + p.names[n] + "\tvoltage\n";
        bytes += "Binary:\n";
        for (std::size_t i = 0; i < p.points(); ++i)
            for (std::size_t n = 0; n < p.names.size(); ++n) {
                const double re = p.values[n][p.complex[n] ? 2 * i : i];
                const double im = p.complex[n] ? p.values[n][2 * i + 1] : 0.0;
                bytes.append(reinterpret_cast<const char*>(&re), sizeof re);
                if (complex)
                    bytes.append(reinterpret_cast<const char*>(&im), sizeof im);
            }
    }
    return bytes;
}

// Values whose 16 printed digits do not give them back exactly.
Values sixteenDigitsShort(std::size_t n, double scale)
{
    Values v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = scale * (0.1 * static_cast<double>(i) + 0.2);
    return v;
}

double readBack(double value)
{
    return std::strtod(printed(value).c_str(), nullptr);
}

Values readBack(const Values& values)
{
    Values out;
    for (double v : values)
        out.push_back(readBack(v));
    return out;
}

constexpr std::size_t kPoints = 3000;

RunPlot transient()
{
    Values time(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i)
        time[i] = 1e-6 * static_cast<double>(i);
    return {"TRANSIENT ANALYSIS",
            "Transient Analysis",
            "TRAN",
            {"time", "v(1)", "v(2)"},
            {false, false, false},
            {time, sixteenDigitsShort(kPoints, 1), sixteenDigitsShort(kPoints, -3)}};
}

RunPlot acSweep()
{
    Values frequency(40), gain;
    for (std::size_t i = 0; i < frequency.size(); ++i) {
        frequency[i] = std::pow(10.0, 1 + static_cast<double>(i) / 10);
        gain.push_back(0.1 * static_cast<double>(i) + 0.2);
        gain.push_back(-0.3 * static_cast<double>(i) - 0.1);
    }
    return {"AC ANALYSIS", "AC Analysis", "AC", {"frequency", "v(2)"}, {false, true}, {frequency, gain}};
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

// The listing and, unless raw is empty, its raw file, in a folder of their own.
std::string writeRun(const std::string& name, const std::string& listing, const std::string& raw)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pellmark_raw_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder / "run.raw");
    writeBytes(folder / "run.out", listing);
    if (!raw.empty())
        writeBytes(folder / "run.raw", raw);
    return (folder / "run.out").string();
}

// The whole vector y of a plot against x, read in blocks as the viewer reads.
ListingData readInBlocks(CPellmarkReader& reader, const char* plot, const char* x, const char* y, long block)
{
    ListingData whole;
    for (long start = 0; start < reader.GetVectorLength(plot); start += block) {
        ListingData data;
        EXPECT_EQ(reader.GetVectorData(plot, x, y, "", start, block, data), CPellmarkReader::Ok) << y << start;
        for (std::size_t a = 0; a < 2; ++a) {
            whole.axes[a].name = data.axes[a].name;
            whole.axes[a].complex = data.axes[a].complex;
            whole.axes[a].values.insert(whole.axes[a].values.end(), data.axes[a].values.begin(),
                                        data.axes[a].values.end());
        }
    }
    return whole;
}

TEST(PellmarkRawFile, HeldTablesAreReadFromItExactly)
{
    const std::vector<RunPlot> run = {transient(), acSweep()};
    ASSERT_NE(readBack(run[0].values[1]), run[0].values[1]) << "the values must need 17 digits";
    const std::string listing = listingOf(run);
    struct Case {
        const char* what;
        std::string raw;
        bool exact;   // the transient's values are the raw file's, else the listing's text
        bool acExact; // the same for the AC plot
    } cases[] = {
        {"beside its listing", rawOf(run), true, true},
        {"no raw file", "", false, false},
        {"a raw file of a run whose values differ at a sampled row",
         [&] {
             std::vector<RunPlot> other = run;
             other[0].values[2][1024] += 1e-9;
             return rawOf(other);
         }(),
         false, true},
        {"a raw file with other point counts",
         [&] {
             std::vector<RunPlot> other = run;
             for (Values& v : other[0].values)
                 v.pop_back();
             return rawOf(other);
         }(),
         false, true},
        {"a raw file cut short", rawOf(run).substr(0, rawOf(run).size() / 2), false, false},
        {"values as text", "Title: run\nNo. Variables: 2\nNo. Points: 1\nValues:\n0 1 2\n", false, false},
    };
    for (const Case& c : cases) {
        CPellmarkReader reader;
        listingtest::loadOrFail(reader, writeRun("held", listing, c.raw));
        for (const char* y : {"v(1)", "V(2)"}) {
            const ListingData data = readInBlocks(reader, "TRAN", "*", y, 1000);
            const std::size_t column = std::string(y) == "v(1)" ? 1 : 2;
            EXPECT_EQ(data.axes[0].name, "time") << c.what;
            EXPECT_EQ(data.axes[1].values, c.exact ? run[0].values[column] : readBack(run[0].values[column]))
                << c.what << " " << y;
            EXPECT_EQ(data.axes[0].values, c.exact ? run[0].values[0] : readBack(run[0].values[0])) << c.what;
        }
        // The AC plot's complex column (real and imaginary parts in turn),
        // against the real frequency scale.
        const ListingData ac = readInBlocks(reader, "AC", "frequency", "v(2)", 7);
        EXPECT_TRUE(ac.axes[1].complex) << c.what;
        EXPECT_EQ(ac.axes[1].values, c.acExact ? run[1].values[1] : readBack(run[1].values[1])) << c.what;
        EXPECT_EQ(ac.axes[0].values, c.acExact ? run[1].values[0] : readBack(run[1].values[0])) << c.what;
    }
}

// A raw file written again under the listing (another run that kept the
// listing's rows) is read again and checked again.
TEST(PellmarkRawFile, ARewrittenRawFileIsCheckedAgain)
{
    const std::vector<RunPlot> run = {transient()};
    const std::string path = writeRun("rewritten", listingOf(run), rawOf(run));
    CPellmarkReader reader;
    listingtest::loadOrFail(reader, path);
    EXPECT_EQ(readInBlocks(reader, "TRAN", "*", "v(1)", 1000).axes[1].values, run[0].values[1]);
    std::vector<RunPlot> other = run;
    other[0].values[1][0] = 42;
    const std::filesystem::path raw = std::filesystem::path(path).replace_extension(".raw");
    const auto written = std::filesystem::last_write_time(raw);
    writeBytes(raw, rawOf(other));
    // Written within the clock's step of the first: its time tells it apart.
    std::filesystem::last_write_time(raw, written + std::chrono::seconds(10));
    EXPECT_EQ(readInBlocks(reader, "TRAN", "*", "v(1)", 1000).axes[1].values, readBack(run[0].values[1]));
}

// The tables of one plot too wide for one table share its raw plot; tables
// of plots the raw file does not hold (or holds only later) pair with none.
TEST(PellmarkRawFile, TablesPairWithThePlotsInOrder)
{
    filters::ListingTable wide1, wide2, noise, ac;
    wide1.words = {"time", "v(1)", "v(2)"};
    wide2.words = {"time", "v(3)"};
    noise.words = {"frequency", "onoise"};
    ac.words = {"frequency", "v(2)", "IMAGINARY"};
    wide1.rows = wide2.rows = 10;
    noise.rows = ac.rows = 5;
    filters::RawSection tran, acRaw;
    tran.names = {"time", "v(1)", "v(2)", "v(3)"};
    tran.points = 10;
    acRaw.names = {"frequency", "v(2)"};
    acRaw.points = 5;
    filters::RawSection realAc = acRaw;
    acRaw.complex = true;
    EXPECT_EQ(filters::pairTablesWithSections({wide1, wide2, noise, ac}, {tran, acRaw}),
              (std::vector<int>{0, 0, -1, 1}));
    // A complex column needs a complex plot; the order is kept.
    EXPECT_EQ(filters::pairTablesWithSections({ac, wide1}, {tran, realAc}), (std::vector<int>{-1, 0}));
    EXPECT_EQ(filters::pairTablesWithSections({ac, wide1}, {acRaw, tran}), (std::vector<int>{0, 1}));
    EXPECT_EQ(filters::pairTablesWithSections({wide1, ac}, {acRaw, tran}), (std::vector<int>{1, -1}));
}

// Where each row of each table of the plain index starts in the listing.
std::vector<std::vector<std::uint64_t>> rowStarts(const std::string& listing, const filters::ListingIndex& index)
{
    std::vector<std::vector<std::uint64_t>> starts;
    for (const filters::ListingTable& table : index.tables) {
        starts.emplace_back();
        std::uint64_t at = table.firstRow;
        for (std::size_t row = 0; row < table.rows; ++row) {
            starts.back().push_back(at);
            at = listing.find('\n', at) + 1;
        }
    }
    return starts;
}

// With the raw file beside it, a listing's index is the one read row by row
// (the same tables, titles, headers, first rows and row counts, and marks
// at the starts of their rows), whether the rows were passed over because
// the raw file's values say where they end, or read because they could not
// be. Passed over, a row is not read: a damaged row in the middle shows it.
TEST(PellmarkRawFile, AnIndexBesideItIsTheIndexReadRowByRow)
{
    const std::vector<RunPlot> run = {transient(), acSweep()};
    const auto changed = [&](auto change) {
        std::vector<RunPlot> other = run;
        change(other);
        return other;
    };
    RunPlot wide = transient();
    wide.names.push_back("v(3)");
    wide.complex.push_back(false);
    wide.values.push_back(sixteenDigitsShort(kPoints, 7));
    RunPlot left = wide, right = wide;
    left.names.resize(3);
    right.names = {"time", "v(3)"};
    right.values = {wide.values[0], wide.values[3]};
    right.complex.resize(2);
    const std::vector<RunPlot> threeDigits = changed([](auto& p) { p[0].values[1][1500] = 1e120; });
    const std::vector<RunPlot> notANumber = changed([](auto& p) { p[0].values[2][10] = NAN; });
    // The run with one value of the transient's last column set: where a
    // value's printed length changes, the index must read the rows.
    const auto valued = [&](double value) { return changed([&](auto& p) { p[0].values[2][1700] = value; }); };
    const std::vector<RunPlot> longer = changed([](auto& p) {
        for (Values& v : p[0].values)
            v.push_back(v.back() + 1);
    });
    std::string lf = listingOf(run);
    for (std::size_t at = 0; (at = lf.find("\r\n", at)) != std::string::npos;)
        lf.erase(at, 1);
    struct Case {
        const char* what;
        std::string listing, raw;
        bool passedOver; // the transient's rows are passed over
    } cases[] = {
        {"beside its listing", listingOf(run), rawOf(run), true},
        {"lines ended by LF alone", lf, rawOf(run), true},
        {"a wide plot printed as two tables", listingOf({left, right, acSweep()}), rawOf({wide, acSweep()}), true},
        {"a value printed with a three-digit exponent", listingOf(threeDigits), rawOf(threeDigits), false},
        {"a value that is not a number", listingOf(notANumber), rawOf(notANumber), false},
        {"a value just under 1e99", listingOf(valued(std::nextafter(1e99, 0.0))),
         rawOf(valued(std::nextafter(1e99, 0.0))), true},
        {"a value of 1e99", listingOf(valued(1e99)), rawOf(valued(1e99)), false},
        {"a value just over 1e-98", listingOf(valued(-std::nextafter(1e-98, 1.0))),
         rawOf(valued(-std::nextafter(1e-98, 1.0))), true},
        {"a value of 1e-98", listingOf(valued(1e-98)), rawOf(valued(1e-98)), false},
        {"a negative zero", listingOf(valued(-0.0)), rawOf(valued(-0.0)), true},
        {"a denormal value", listingOf(valued(-5e-324)), rawOf(valued(-5e-324)), false},
        {"an infinite value", listingOf(valued(-INFINITY)), rawOf(valued(-INFINITY)), false},
        {"a sign the raw file does not have", listingOf(changed([](auto& p) { p[0].values[2][2000] *= -1; })),
         rawOf(run), false},
        {"more rows than the raw plot's points", listingOf(longer), rawOf(run), false},
        {"a raw file of fewer plots", listingOf(run), rawOf({run[1]}), false},
    };
    for (const Case& c : cases) {
        const std::string path = writeRun("index", c.listing, c.raw);
        const filters::ListingFile listing(path);
        const filters::ListingFile raw(filters::companionRawPath(path));
        filters::ListingIndex plain, beside;
        ASSERT_TRUE(filters::buildListingIndex(listing, plain, 4096)) << c.what;
        ASSERT_TRUE(filters::buildListingIndex(listing, raw, beside, 4096)) << c.what;
        ASSERT_EQ(beside.tables.size(), plain.tables.size()) << c.what;
        const auto starts = rowStarts(c.listing, plain);
        for (std::size_t t = 0; t < plain.tables.size(); ++t) {
            const filters::ListingTable& a = plain.tables[t];
            const filters::ListingTable& b = beside.tables[t];
            EXPECT_EQ(b.titles, a.titles) << c.what << t;
            EXPECT_EQ(b.words, a.words) << c.what << t;
            EXPECT_EQ(b.firstRow, a.firstRow) << c.what << t;
            EXPECT_EQ(b.rows, a.rows) << c.what << t;
            ASSERT_FALSE(b.marks.empty()) << c.what << t;
            EXPECT_EQ(b.marks.front().row, 0u) << c.what << t;
            for (std::size_t m = 0; m < b.marks.size(); ++m) {
                ASSERT_LT(b.marks[m].row, starts[t].size()) << c.what << t;
                EXPECT_EQ(b.marks[m].offset, starts[t][b.marks[m].row]) << c.what << t << " row " << b.marks[m].row;
                if (m > 0) {
                    EXPECT_LE(b.marks[m].row - b.marks[m - 1].row, filters::ListingTable::kRowsPerMark);
                }
            }
        }
        // The same listing with one row damaged: read row by row its table
        // ends there; passed over, it does not.
        std::string broken = c.listing;
        broken.replace(starts[0][2500], 5, "#####");
        const std::string brokenPath = writeRun("broken", broken, c.raw);
        filters::ListingIndex brokenIndex;
        ASSERT_TRUE(filters::buildListingIndex(filters::ListingFile(brokenPath),
                                               filters::ListingFile(filters::companionRawPath(brokenPath)), brokenIndex,
                                               4096))
            << c.what;
        EXPECT_EQ(brokenIndex.tables[0].rows, c.passedOver ? plain.tables[0].rows : 2500u) << c.what;
    }
}

// A long read parted among helper threads reads what one plain read reads,
// wherever the parts' edges fall among the rows and a read's own rows.
TEST(PellmarkRawFile, ReadsPartedAmongThreadsEqualAPlainRead)
{
    RunPlot wide = transient();
    wide.names.push_back("v(3)");
    wide.complex.push_back(false);
    wide.values.push_back(sixteenDigitsShort(kPoints, 7));
    const std::string path = writeRun("parts", listingOf({wide, acSweep()}), rawOf({wide, acSweep()}));
    const filters::ListingFile raw(filters::companionRawPath(path));
    std::vector<filters::RawSection> sections;
    ASSERT_TRUE(filters::readRawSections(raw, sections));
    ASSERT_EQ(sections.size(), 2u);
    struct Case {
        std::size_t section;
        std::vector<int> variables;
        unsigned helpers;
        std::uint64_t partBytes;
        std::uint64_t first, last;
    } cases[] = {
        {0, {0, 2}, 3, 1, 0, kPoints},           // a part for each helper and the caller
        {0, {3, 1, 0}, 2, 64, 7, 2999},          // parts of uneven rows, not from row 0
        {0, {2}, 7, 32, 1000, 1003},             // fewer rows than threads
        {0, {1}, 1, 1 << 20, 0, kPoints},        // too short to part
        {0, {0, 1, 2, 3}, 0, 1, 5, kPoints - 5}, // no helpers
        {1, {0, 1}, 3, 16, 1, 39},               // complex values, their two parts together
    };
    for (const Case& c : cases) {
        const filters::RawSection& section = sections[c.section];
        std::vector<std::vector<double>> plain(c.variables.size()), parted(c.variables.size());
        for (auto& p : parted)
            p = {-1.0}; // appended to, not overwritten
        for (auto& p : plain)
            p = {-1.0};
        std::vector<filters::RawColumn> plainColumns, partedColumns;
        for (std::size_t k = 0; k < c.variables.size(); ++k) {
            const bool complex = section.complex && c.variables[k] > 0;
            plainColumns.push_back({c.variables[k], complex, &plain[k]});
            partedColumns.push_back({c.variables[k], complex, &parted[k]});
        }
        std::vector<double> scratch;
        ASSERT_TRUE(filters::readRawColumns(raw, section, plainColumns, c.first, c.last, scratch));
        filters::RawColumnReader reader(c.helpers);
        // Twice: the helpers are kept between reads.
        for (int round = 0; round < 2; ++round) {
            for (auto& p : parted)
                p = {-1.0};
            ASSERT_TRUE(reader.read(raw, section, partedColumns, c.first, c.last, c.partBytes));
            EXPECT_EQ(parted, plain) << c.section << " " << c.first << " " << round;
        }
        // The plain read holds the run's values.
        const RunPlot run = c.section == 0 ? wide : acSweep();
        for (std::size_t k = 0; k < c.variables.size(); ++k) {
            const Values& all = run.values[static_cast<std::size_t>(c.variables[k])];
            const std::size_t width = plainColumns[k].complex ? 2 : 1;
            ASSERT_EQ(plain[k].size(), 1 + (c.last - c.first) * width);
            EXPECT_TRUE(std::equal(plain[k].begin() + 1, plain[k].end(), all.begin() + c.first * width))
                << c.section << " " << k;
        }
        // Past the section's points nothing is read; past the file's end the
        // read fails and leaves the outputs as they were.
        EXPECT_FALSE(reader.read(raw, section, partedColumns, 0, section.points + 1, 1));
        filters::RawSection longer = section;
        longer.points += 100000;
        EXPECT_FALSE(reader.read(raw, longer, partedColumns, 0, longer.points, 1)) << c.section;
        EXPECT_EQ(parted, plain) << c.section << " after a failed read";
    }
}

TEST(PellmarkRawFile, PrintedValuesAreTheValuesToSixteenDigits)
{
    for (const double v : {0.30000000000000004, -1.0 / 3, 6.02214076e23, 1e-300, 0.0})
        EXPECT_TRUE(filters::printedValueOf(readBack(v), v)) << v;
    EXPECT_TRUE(filters::printedValueOf(NAN, NAN));
    EXPECT_FALSE(filters::printedValueOf(1.000000000000005, 1.0));
    EXPECT_FALSE(filters::printedValueOf(0.0, 1e-300));
    EXPECT_EQ(filters::companionRawPath("/w/amp.out"), "/w/amp.raw");
    EXPECT_EQ(filters::companionRawPath("/w/amp"), "/w/amp.raw");
}

} // namespace
