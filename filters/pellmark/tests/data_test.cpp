/*
 * Checks the points the reader hands out for named x, y and z vectors: values, units, names,
 * result codes, clipping of start and count, damaged rows and the file's date. Most expectations
 * stand in tables of cases. Some tests load listings from the test data, others write small ones
 * through scratchFile, often with numberedListing, whose values follow from the row number. Where
 * kept tables and reading row by row could differ, the tests run both by calling
 * setTableCacheLimit before the load and ask for the same result.
 */
#include "filters/pellmark/pellmark_reader.h"

#include "listing_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using filters::CPellmarkReader;
using filters::ListingData;
using listingtest::dataPath;
using listingtest::scratchFile;
using Values = std::vector<double>;

// What one axis must hold. Left as {}, it stands for an axis that was not asked for: an empty
// name, unit 0, not complex and no values.
struct AxisExpect {
    std::string name;
    std::int32_t unit;
    bool complex;
    Values values;
};

// The values are compared for exact equality, so a literal in a case must have the same decimal
// value as the listing's text; there is no tolerance to hide a difference in conversion.
void expectAxis(const filters::ListingAxis& axis, const AxisExpect& e, const std::string& what)
{
    EXPECT_EQ(axis.name, e.name) << what;
    EXPECT_EQ(axis.unitCode, e.unit) << what;
    EXPECT_EQ(axis.complex, e.complex) << what;
    EXPECT_EQ(axis.values, e.values) << what;
}

// One call and the three axes it must give. An empty z asks for no third vector, and ez is then
// {}.
struct DataCase {
    const char* plot;
    const char* x;
    const char* y;
    const char* z;
    AxisExpect ex, ey, ez;
};

TEST(PellmarkData, AxesFromTheirTables)
{
    const Values time = {0.0, 1e-3, 2e-3};
    // Expected names are the ones the listing prints, not the ones asked for: "time" comes back as
    // "TIME" and "ID(M1)" as "@M1[ID]".
    const DataCase cases[] = {
        // "*" is the leading column of y's table; @M1[ID] asked as ID(M1).
        {"TRAN", "*", "ID(M1)", "", {"TIME", 3, false, time}, {"@M1[ID]", 0, false, {3e-3, 3.1e-3, 3.2e-3}}, {}},
        // Names in any case (x as the printed TIME); OUT has its alias target's unit; x taken from
        // y's own table.
        {"TRAN", "time", "out", "", {"TIME", 3, false, time}, {"OUT", 1, false, {-1e-3, -1.1e-3, -1.2e-3}}, {}},
        {"TRAN",
         "*",
         "x1:v(3)",
         "P(R1)",
         {"TIME", 3, false, time},
         {"X1:V(3)", 2, false, {4.0, 4.1, 4.2}},
         {"P(R1)", 7, false, {1e-6, 1.1e-6, 1.2e-6}}},
        // x and y from different tables of one title.
        {"TRAN",
         "V(1)",
         "I(VIN)",
         "",
         {"V(1)", 2, false, {1.0, 1.1, 1.2}},
         {"I(VIN)", 1, false, {-1e-3, -1.1e-3, -1.2e-3}},
         {}},
        // Complex columns give real and imaginary parts in turn.
        {"AC", "*", "V(2)", "", {"FREQ", 0, false, {1.0, 10.0}}, {"V(2)", 2, true, {0.5, -0.5, 0.4, -0.4}}, {}},
        {"AC",
         "*",
         "VDB(2)",
         "VP(2)",
         {"FREQ", 0, false, {1.0, 10.0}},
         {"VDB(2)", 21, false, {-3.01, -4.0}},
         {"VP(2)", 24, false, {-45.0, -50.0}}},
        {"DISTO2",
         "*",
         "V(2)",
         "",
         {"FREQ", 0, false, {1e3, 2e3}},
         {"V(2)", 2, true, {3e-3, 4e-3, 3.5e-3, 4.5e-3}},
         {}},
        // The noise statement ".NOISE V(2) IIN": a voltage output, a
        // current input.
        {"NOISE",
         "*",
         "ONOISE",
         "INOISE",
         {"FREQ", 0, false, {1.0, 10.0, 100.0}},
         {"ONOISE", 22, false, {1e-8, 1.1e-8, 1.2e-8}},
         {"INOISE", 23, false, {2e-8, 2.1e-8, 2.2e-8}}},
    };
    CPellmarkReader reader;
    listingtest::loadOrFail(reader, dataPath("classic.out"));
    for (const DataCase& c : cases) {
        ListingData data;
        const std::string what = std::string(c.plot) + " " + c.x + " " + c.y + " " + c.z;
        ASSERT_EQ(reader.GetVectorData(c.plot, c.x, c.y, c.z, 0, CPellmarkReader::kWholeVector, data),
                  CPellmarkReader::Ok)
            << what;
        expectAxis(data.axes[0], c.ex, what + " x");
        expectAxis(data.axes[1], c.ey, what + " y");
        expectAxis(data.axes[2], c.ez, what + " z");
        // For these plots the name and the type are both the word the plot was asked by.
        EXPECT_EQ(data.plotName, c.plot);
        EXPECT_EQ(data.plotType, c.plot);
        EXPECT_EQ(data.source, dataPath("classic.out"));
    }
}

// The code tells which argument failed: a y that cannot be had gives YAxis, an empty x gives
// NoXName, and an unknown x or z gives NoData. A plot that is not there to be read, "OP" here,
// gives InvalidFormat.
TEST(PellmarkData, ResultCodes)
{
    struct Case {
        const char* plot;
        const char* x;
        const char* y;
        const char* z;
        long code;
    };
    const Case cases[] = {
        {"TRAN", "*", "", "", CPellmarkReader::YAxis},          {"TRAN", "*", "*", "", CPellmarkReader::YAxis},
        {"TRAN", "*", "V(99)", "", CPellmarkReader::YAxis},     {"TRAN", "*", "V(2)x", "", CPellmarkReader::YAxis},
        {"AC", "*", "V(404)", "", CPellmarkReader::YAxis}, // printed, in no table
        {"AC", "*", "V(1)", "", CPellmarkReader::YAxis},   // a name of another plot
        {"TRAN", "", "V(2)", "", CPellmarkReader::NoXName},     {"TRAN", "NOPE", "V(2)", "", CPellmarkReader::NoData},
        {"TRAN", "*", "V(2)", "NOPE", CPellmarkReader::NoData}, {"OP", "*", "V(1)", "", CPellmarkReader::InvalidFormat},
        {"TRAN", "*", "V(2)", "", CPellmarkReader::Ok},
    };
    CPellmarkReader reader;
    listingtest::loadOrFail(reader, dataPath("classic.out"));
    for (const Case& c : cases) {
        ListingData data;
        // Set beforehand so that the check below proves a failed call clears the result, rather
        // than leaving what an earlier call had put there.
        data.source = "stale";
        EXPECT_EQ(reader.GetVectorData(c.plot, c.x, c.y, c.z, 0, 100, data), c.code)
            << c.plot << " " << c.x << " " << c.y << " " << c.z;
        if (c.code != CPellmarkReader::Ok) {
            EXPECT_EQ(data.source, "");
            EXPECT_EQ(data.axes[1].name, "");
        }
    }
    // A reader that never loaded a file answers OpenFailed, even for names that would be good in a
    // loaded one.
    CPellmarkReader unloaded;
    ListingData data;
    EXPECT_EQ(unloaded.GetVectorData("TRAN", "*", "V(2)", "", 0, 1, data), CPellmarkReader::OpenFailed);
}

// Every name the vector list gives reads by that name, whatever the case of
// a device parameter; a name ending in a control byte (which the list would
// take for a flag) is not listed.
TEST(PellmarkData, EveryListedVectorReads)
{
    // The statement and the table header both carry the name ending in a backspace byte (0x08), so
    // it is the list that leaves it out, not a mismatch between the two.
    const std::string path = scratchFile("odd_names.out", "odd names\n.PRINT TRAN @m1[Vgs] @q1[ic] v(2)\b\n.END\n\n"
                                                          "**** TRANSIENT ANALYSIS\n\n"
                                                          "time @m1[Vgs] @q1[ic] v(2)\b\n0 1 2 3\n1 4 5 6\n\n");
    CPellmarkReader reader;
    listingtest::loadOrFail(reader, path);
    std::string list;
    ASSERT_EQ(reader.Vectors("TRAN", list), CPellmarkReader::Ok);
    // A device parameter is listed in its function form, @m1[Vgs] as Vgs(m1) with its case kept,
    // and the scale comes with the flag byte 4 at its end.
    EXPECT_EQ(listingtest::entries(list), (std::vector<std::string>{"Vgs(m1)", "ic(q1)", "time\x04"}));
    for (const std::string name : {"Vgs(m1)", "VGS(M1)", "ic(q1)"}) {
        ListingData data;
        EXPECT_EQ(reader.GetVectorData("TRAN", "*", name, "", 0, 10, data), CPellmarkReader::Ok) << name;
        EXPECT_EQ(data.axes[1].values.size(), 2u) << name;
    }
    std::remove(path.c_str());
}

// Rows read for each call, and tables kept parsed between calls.
constexpr std::size_t kCacheLimits[] = {0, filters::TableColumns::kMaxValues};

// A listing with one table of n rows: time = r, V(1) = 2r, complex-free.
std::string numberedListing(int rows)
{
    // The rows end in a carriage return and line feed while the header lines end in a line feed
    // alone, so the last field of each row is followed by '\r' and must still read as a number.
    std::string text = "numbered\n.PRINT TRAN V(1)\n.END\n\n**** TRANSIENT ANALYSIS\n\ntime V(1)\n\n";
    for (int r = 0; r < rows; ++r)
        text += std::to_string(r) + " " + std::to_string(2 * r) + "\r\n";
    return text + "\n";
}

// A negative start counts as 0 and leaves the count as it is: start -3 with count 5 gives rows 0
// to 4, not 0 and 1. At the other end the count is cut, so start 4096 of 5000 rows gives 904
// however many are asked for.
TEST(PellmarkData, StartAndCountClipToTheTable)
{
    struct Case {
        int rows;
        long start;
        long count;
        int first; // first row handed out
        int n;     // rows handed out
    };
    const Case cases[] = {
        {100, 0, CPellmarkReader::kWholeVector, 0, 100},
        {100, 5, 10, 5, 10},
        {100, 95, 10, 95, 5},
        {100, 100, 10, 0, 0},
        {100, 150, 10, 0, 0},
        {100, -3, 5, 0, 5},
        {100, 10, 0, 0, 0},
        {100, 10, -1, 0, 0},
        {5000, 1023, 3, 1023, 3}, // across a row mark
        {5000, 2048, 1, 2048, 1}, // on one
        {5000, 4096, 100000, 4096, 904},
        {5000, 1000, 3000, 1000, 3000},
    };
    for (const std::size_t cacheLimit : kCacheLimits)
        for (const Case& c : cases) {
            // A new reader for each case keeps a table parsed for one case from serving the next,
            // and the limit is set before the file is loaded.
            CPellmarkReader reader;
            reader.setTableCacheLimit(cacheLimit);
            listingtest::loadOrFail(reader, scratchFile("numbered.out", numberedListing(c.rows)));
            ListingData data;
            // A range that holds no rows is still Ok: a start at or past the end, or a count of 0
            // or less, gives empty axes and no error code.
            ASSERT_EQ(reader.GetVectorData("TRAN", "*", "V(1)", "", c.start, c.count, data), CPellmarkReader::Ok);
            Values x, y;
            for (int r = c.first; r < c.first + c.n; ++r) {
                x.push_back(r);
                y.push_back(2 * r);
            }
            EXPECT_EQ(data.axes[0].values, x) << c.rows << " " << c.start << " " << c.count << " " << cacheLimit;
            EXPECT_EQ(data.axes[1].values, y) << c.rows << " " << c.start << " " << c.count << " " << cacheLimit;
        }
}

TEST(PellmarkData, BlocksInTurnGiveTheWholeVector)
{
    CPellmarkReader reader;
    listingtest::loadOrFail(reader, scratchFile("blocks.out", numberedListing(2500)));
    const long length = reader.GetVectorLength("TRAN");
    ASSERT_EQ(length, 2500);
    Values all;
    // The blocks start at 0, 1000 and 2000, and the last is asked for 1000 rows but gives 500.
    // Joined, they must equal the one read of the whole vector.
    for (long start = 0; start < length; start += 1000) {
        ListingData data;
        ASSERT_EQ(reader.GetVectorData("TRAN", "*", "V(1)", "", start, 1000, data), CPellmarkReader::Ok);
        all.insert(all.end(), data.axes[1].values.begin(), data.axes[1].values.end());
    }
    ListingData whole;
    ASSERT_EQ(reader.GetVector("TRAN", "*", "V(1)", "", whole), CPellmarkReader::Ok);
    EXPECT_EQ(all, whole.axes[1].values);
    EXPECT_EQ(whole.axes[1].count(), 2500u);
}

TEST(PellmarkData, KeptTablesGiveWhatRowReadsGive)
{
    // Every vector of the engine's sample in blocks of 3, the plots' tables
    // taken in turn, read with and without keeping tables.
    CPellmarkReader kept;
    CPellmarkReader direct;
    // With a limit of 0, TableColumns::fits turns down each table that has both rows and columns,
    // since 0 divided by the width is 0.
    direct.setTableCacheLimit(0);
    listingtest::loadOrFail(kept, dataPath("engine_sample.out"));
    listingtest::loadOrFail(direct, dataPath("engine_sample.out"));
    std::size_t compared = 0;
    // TRAN comes a second time so that its tables are asked for again after those of other plots
    // have been read in between.
    for (const char* plot : {"TRAN", "AC", "NOISE", "TRAN"}) {
        std::string list;
        ASSERT_EQ(kept.Vectors(plot, list), CPellmarkReader::Ok);
        for (std::string name : listingtest::entries(list)) {
            if (name.back() == '\x04')
                continue;
            // The flag byte 1 belongs to the list and not to the name, so it is taken off before
            // the vector is asked for.
            if (name.back() == '\x01')
                name.pop_back();
            for (long start = 0; start < kept.GetVectorLength(plot); start += 3) {
                ListingData a, b;
                ASSERT_EQ(kept.GetVectorData(plot, "*", name, "", start, 3, a), CPellmarkReader::Ok) << name;
                ASSERT_EQ(direct.GetVectorData(plot, "*", name, "", start, 3, b), CPellmarkReader::Ok) << name;
                EXPECT_EQ(a.axes[0].values, b.axes[0].values) << plot << name << start;
                EXPECT_EQ(a.axes[1].values, b.axes[1].values) << plot << name << start;
                // Counts values, not points: a complex point adds two.
                compared += a.axes[1].values.size();
            }
        }
    }
    EXPECT_GT(compared, 1500u);
}

TEST(PellmarkData, DamagedRowsGiveAddingVectorData)
{
    struct Case {
        const char* rows;
        long code;
        Values y;
    };
    // One bad row within the range costs the whole vector: with "1 3" as second row, V(2) gives no
    // values at all, not just the 2 of the first row. A field that only begins with a number
    // counts as that number, so "4.5junk" reads as 4.5.
    const Case cases[] = {
        {"0 1 2\n1 3 4\n", CPellmarkReader::Ok, {2, 4}},
        {"0 1 2\n1 3\n", CPellmarkReader::AddingData, {}},         // a field missing
        {"0 1 2\n1 3 x\n", CPellmarkReader::AddingData, {}},       // no number
        {"0 1 +2.5e1\n1\t3\t-4\n", CPellmarkReader::Ok, {25, -4}}, // signs, tabs
        {"0 1 2\n1 3 4.5junk\n", CPellmarkReader::Ok, {2, 4.5}},   // a leading number counts
    };
    for (const std::size_t cacheLimit : kCacheLimits)
        for (const Case& c : cases) {
            CPellmarkReader reader;
            reader.setTableCacheLimit(cacheLimit);
            // The rows end with the file, without a blank line after them, so the table must also
            // be closed by the end of the text.
            listingtest::loadOrFail(reader, scratchFile("damaged.out", std::string("d\n.PRINT DC V(1) V(2)\n.END\n"
                                                                                   "**** DC TRANSFER CURVES\n"
                                                                                   "v-sweep V(1) V(2)\n") +
                                                                           c.rows));
            ListingData data;
            EXPECT_EQ(reader.GetVectorData("DC", "*", "V(2)", "", 0, 10, data), c.code) << c.rows << cacheLimit;
            EXPECT_EQ(data.axes[1].values, c.y) << c.rows << cacheLimit;
            // The field before stays readable however the other is damaged.
            EXPECT_EQ(reader.GetVectorData("DC", "*", "V(1)", "", 0, 10, data), CPellmarkReader::Ok) << c.rows;
        }
}

TEST(PellmarkData, DateIsTheFilesTimeOnA24HourClock)
{
    const char* const oldZone = std::getenv("TZ");
    // Copied at once, since the setenv call below may invalidate the pointer getenv gave. The
    // pointer is afterwards used only to tell an unset zone from an empty one.
    const std::string savedZone = oldZone ? oldZone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::string path = scratchFile("dated.out", numberedListing(2));
    // December 15, 2026 15:04:05 UTC
    const timespec times[2] = {{1797347045, 0}, {1797347045, 0}};
    // Sets the access and the modification time alike, and must come before the load so that the
    // reader meets the file with this time.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    CPellmarkReader reader;
    listingtest::loadOrFail(reader, path);
    ListingData data;
    ASSERT_EQ(reader.GetVectorData("TRAN", "*", "V(1)", "", 0, 10, data), CPellmarkReader::Ok);
    // The afternoon hour is what tests the clock: on a 12-hour one, 15:04:05 would read 03:04:05.
    EXPECT_EQ(data.date, "December 15, 2026 15:04:05");
    // The zone belongs to the whole process, so it is put back for the tests that follow; a zone
    // that was unset is unset again, not set to an empty string.
    if (oldZone)
        ::setenv("TZ", savedZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(PellmarkData, EngineListingMatchesItsRawFileRows)
{
    // The engine's sample: the AC table's first row, column V(2).
    CPellmarkReader reader;
    listingtest::loadOrFail(reader, dataPath("engine_sample.out"));
    ListingData data;
    ASSERT_EQ(reader.GetVectorData("AC", "frequency", "V(2)", "", 0, 1, data), CPellmarkReader::Ok);
    EXPECT_EQ(data.axes[0].values, (Values{1.0}));
    // The scale named "frequency" has unit 4 here, whereas the FREQ column of classic.out gives 0.
    EXPECT_EQ(data.axes[0].unitCode, 4);
    // One point of a complex column is two values, the real part and then the imaginary.
    ASSERT_EQ(data.axes[1].values.size(), 2u);
    EXPECT_DOUBLE_EQ(data.axes[1].values[0], 8.888611627992673e-01);
    EXPECT_DOUBLE_EQ(data.axes[1].values[1], -4.964337242864817e-03);
    // i(vin) stands in the second AC table.
    ASSERT_EQ(reader.GetVectorData("AC", "*", "I(VIN)", "", 0, 100, data), CPellmarkReader::Ok);
    // The name comes back in the listing's own case although it was asked for in capitals.
    EXPECT_EQ(data.axes[1].name, "i(vin)");
    EXPECT_EQ(data.axes[1].count(), 4u);
    EXPECT_EQ(data.axes[0].count(), 4u);
    // ".noise v(2) VIN": a voltage output and a voltage source's input.
    ASSERT_EQ(reader.GetVectorData("NOISE", "*", "onoise", "inoise", 0, 100, data), CPellmarkReader::Ok);
    EXPECT_EQ(data.axes[1].unitCode, 22);
    // The unit follows the kind of input source: a voltage source gives inoise the same 22 as
    // onoise, where the current input in classic.out gives 23.
    EXPECT_EQ(data.axes[2].unitCode, 22);
    EXPECT_EQ(data.axes[1].count(), 3u);
}

} // namespace
