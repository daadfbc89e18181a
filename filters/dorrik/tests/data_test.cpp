// Reading points: ranges, axes, unit codes, faulty fields and damaged files.
#include "filters/dorrik/dorrik_reader.h"

#include "csdf_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace filters;
using csdftest::HeaderOptions;
using csdftest::ScratchFile;

namespace {

class DorrikData : public ::testing::Test {
protected:
    // Each test starts with a freshly loaded reader. The file has to stay in place as well, since
    // points are read from it after Load.
    void SetUp() override { ASSERT_EQ(reader.Load(file.name()), kDorrikOk); }

    // Two sections with the same analysis text become the plots Transient_Analysis and
    // Transient_Analysis1.
    ScratchFile file{"data", csdftest::section() + csdftest::section()};
    CDorrikReader reader;
    DorrikVectorData data;
};

TEST_F(DorrikData, RangeOfRecords)
{
    // Start 10 and count 5 select records 10 to 14, so v(2) runs from 20 to 24 and the sweep from
    // 1.0e-3 to 1.4e-3.
    ASSERT_EQ(reader.GetVectorData("Transient_Analysis1", "*", "v(2)", "", 10, 5, data), kDorrikOk);
    EXPECT_EQ(data.x.name, "time");
    EXPECT_EQ(data.y.name, "v(2)");
    EXPECT_EQ(data.x.unitCode, 3);
    EXPECT_EQ(data.y.unitCode, 2);
    EXPECT_FALSE(data.x.complex);
    ASSERT_EQ(data.x.pointCount(), 5u);
    ASSERT_EQ(data.y.pointCount(), 5u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ(data.x.values[k], (10 + k) * 1e-4);
        EXPECT_DOUBLE_EQ(data.y.values[k], 20.0 + k);
    }
    EXPECT_EQ(data.source, file.name());
    EXPECT_EQ(data.date, "13:05:07 12/01/2026");
    // The two strings differ: plotName is the analysis text of the section, plotType the unique
    // name the plot was asked for by.
    EXPECT_EQ(data.plotName, "Transient Analysis");
    EXPECT_EQ(data.plotType, "Transient_Analysis1");
}

struct RangeCase {
    std::int32_t start;
    std::int32_t count;
    std::size_t points;
    double firstY;
};

// A range outside the records is no error; it answers kDorrikOk with fewer points or none. A
// negative start moves to record 0 without shortening the count, so -3 and 2 give two points. The
// last row would overflow 32 bits if start and count were simply added.
TEST_F(DorrikData, RangesAreClippedToTheRecords)
{
    const RangeCase cases[] = {
        {0, kDorrikWholeVector, 20, 0.5 * 0},
        {18, 100, 2, 0.5 * 18},
        {20, 5, 0, 0},
        {500, 5, 0, 0},
        {-3, 2, 2, 0},
        {4, 0, 0, 0},
        {4, -1, 0, 0},
        {kDorrikWholeVector, kDorrikWholeVector, 0, 0},
    };
    for (const RangeCase& c : cases) {
        ASSERT_EQ(reader.GetVectorData("Transient_Analysis", "v(1)", "i(v1)", "", c.start, c.count, data), kDorrikOk);
        EXPECT_EQ(data.x.pointCount(), c.points) << c.start << " " << c.count;
        ASSERT_EQ(data.y.pointCount(), c.points) << c.start << " " << c.count;
        // firstY has a meaning just for the rows that return points.
        if (c.points > 0) {
            EXPECT_DOUBLE_EQ(data.y.values[0], c.firstY);
        }
    }
}

// A test point keeps its own name on the axis but takes the values and the unit code of the vector
// it belongs to, here v(1).
TEST_F(DorrikData, TestPointReadsItsVector)
{
    ASSERT_EQ(reader.GetVector("Transient_Analysis", "tp1", "v(1)", "", data), kDorrikOk);
    EXPECT_EQ(data.x.name, "tp1");
    EXPECT_EQ(data.x.unitCode, 2);
    EXPECT_EQ(data.x.values, data.y.values);
    ASSERT_EQ(data.x.pointCount(), 20u);
    EXPECT_DOUBLE_EQ(data.x.values[7], 7.0);
}

struct CodeCase {
    const char* plot;
    const char* x;
    const char* y;
    std::int32_t code;
};

// An unknown plot name falls back to the first plot, while an unknown vector is refused with the
// code of its axis. An empty x name has a code of its own, an empty y name does not. The two
// appended plots differ: "ref" answers with success, "sweep" with kDorrikNoData even for "*".
TEST_F(DorrikData, ResultCodes)
{
    const CodeCase cases[] = {
        {"Transient_Analysis", "*", "*", kDorrikOk},
        {"no such plot", "*", "i(v1)", kDorrikOk}, // the first plot
        {"Transient_Analysis", "", "v(1)", kDorrikNoSweepVar},
        {"Transient_Analysis", "v(7)", "v(1)", kDorrikXAxis},
        {"Transient_Analysis", "V(1)", "v(1)", kDorrikXAxis}, // names are lower-case
        {"Transient_Analysis", "*", "nothing", kDorrikYAxis},
        {"Transient_Analysis", "*", "", kDorrikYAxis},
        {"ref", "*", "v(2)", kDorrikOk},
        {"sweep", "*", "v(2)", kDorrikNoData},
        {"sweep", "*", "*", kDorrikNoData},
    };
    for (const CodeCase& c : cases) {
        EXPECT_EQ(reader.GetVector(c.plot, c.x, c.y, "", data), c.code) << c.plot << " " << c.x << " " << c.y;
        // The same data object serves all rows, so a refused request must also empty the axes that
        // an earlier success filled.
        if (c.code != kDorrikOk) {
            EXPECT_TRUE(data.x.values.empty());
            EXPECT_TRUE(data.y.values.empty());
        }
    }
    // Success on "ref" still means no points, because that plot has no records.
    EXPECT_EQ(reader.GetVector("ref", "*", "v(2)", "", data), kDorrikOk);
    EXPECT_EQ(data.y.pointCount(), 0u);
}

TEST(DorrikDataFile, RemovedAfterLoadCannotBeOpened)
{
    CDorrikReader reader;
    DorrikVectorData data;
    {
        // The inner block ends the file's life before the first read. Load keeps the structure of
        // the sections but not their values, so the read has to open the file again and fails.
        ScratchFile file("removed", csdftest::section());
        ASSERT_EQ(reader.Load(file.name()), kDorrikOk);
    }
    EXPECT_EQ(reader.GetVector("Transient_Analysis", "*", "v(1)", "", data), kDorrikOpenFailed);
}

TEST(DorrikDataFile, ComplexValues)
{
    HeaderOptions o;
    o.sweepVar = "Frequency";
    o.complexValues = "yes";
    ScratchFile file("complex", csdftest::header(o) + csdftest::kNames +
                                    "#C 1.0e3 3\n1.0/2.0 -3/4e1\n5/6\n#C 2e3 3 7/8 9/10 11/12\n#;\n");
    CDorrikReader reader;
    ASSERT_EQ(reader.Load(file.name()), kDorrikOk);
    DorrikVectorData data;
    // An empty plot name selects the first plot, as an unknown one does.
    ASSERT_EQ(reader.GetVector("", "*", "v(2)", "", data), kDorrikOk);
    EXPECT_TRUE(data.x.complex);
    EXPECT_EQ(data.x.unitCode, 4);
    // In a complex plot the sweep axis is complex too, and each of its values gets an imaginary
    // part of 0.
    EXPECT_EQ(data.x.values, (std::vector<double>{1e3, 0, 2e3, 0}));
    EXPECT_EQ(data.y.values, (std::vector<double>{-3, 40, 9, 10}));
    ASSERT_EQ(reader.GetVector("", "tp1", "i(v1)", "", data), kDorrikOk);
    EXPECT_EQ(data.x.values, (std::vector<double>{1, 2, 7, 8}));
    EXPECT_EQ(data.y.values, (std::vector<double>{5, 6, 11, 12}));
}

struct FaultCase {
    const char* what;
    const char* records;
    const char* y;
    std::int32_t start;
    std::int32_t count;
    std::int32_t code;
};

// A field that does not convert, or is missing, fails the vectors that use
// it over the requested records and leaves the others readable.
TEST(DorrikDataFile, FaultyFields)
{
    // The faulty field is the second value of record 1, so it belongs to v(2).
    const char* bad = "#C 0 3 1 2 3\n#C 1 3 4 oops 6\n#C 2 3 7 8 9\n#;\n";
    // Record 1 holds just its first value: v(1) is 4 there, and v(2) and i(v1) are missing.
    const char* shortRecord = "#C 0 3 1 2 3\n#C 1 3 4\n#C 2 3 7 8 9\n#;\n";
    const char* badSweep = "#C 0 3 1 2 3\n#C x 3 4 5 6\n#;\n";
    const char* noSweep = "#C 0 3 1 2 3\n#C\n#;\n";
    const FaultCase cases[] = {
        {"bad field, its vector", bad, "v(2)", 0, 3, kDorrikVectorData},
        {"bad field, another vector", bad, "v(1)", 0, 3, kDorrikOk},
        {"bad field, outside the range", bad, "v(2)", 2, 1, kDorrikOk},
        {"bad field, range ends before it", bad, "v(2)", 0, 1, kDorrikOk},
        {"short record, missing vector", shortRecord, "i(v1)", 0, 3, kDorrikVectorData},
        {"short record, vector present", shortRecord, "v(1)", 0, 3, kDorrikOk},
        {"bad sweep value", badSweep, "*", 0, 2, kDorrikVectorData},
        {"bad sweep value, not read", badSweep, "v(1)", 0, 1, kDorrikOk},
        {"record without a sweep value", noSweep, "*", 1, 1, kDorrikVectorData},
    };
    for (const FaultCase& c : cases) {
        ScratchFile file("fault", csdftest::header({}) + csdftest::kNames + c.records);
        CDorrikReader reader;
        // Load succeeds for each of these texts; a bad value shows when the points are read.
        ASSERT_EQ(reader.Load(file.name()), kDorrikOk) << c.what;
        DorrikVectorData data;
        // The sweep is used as x just in the rows that test it. Otherwise x is v(1), which
        // converts in the records asked for, so the code depends on y.
        const char* x = std::string(c.y) == "*" ? "*" : "v(1)";
        EXPECT_EQ(reader.GetVectorData("", x, c.y, "", c.start, c.count, data), c.code) << c.what;
    }
}

// Every prefix of a file (a copy cut short anywhere) loads or fails with a
// code, and every vector of what loads reads or fails with a code.
TEST(DorrikDataFile, EveryTruncationGivesACode)
{
    HeaderOptions complex;
    complex.complexValues = "yes";
    // The second section adds complex values and a unit block, so the cuts also fall inside those.
    const std::string whole = csdftest::section({}, 3) + csdftest::header(complex) + csdftest::kNames +
                              "#U\n'V' 'V' 'A'\n#C 0 3 1/2 3/4 5/6\n#;\n";
    const std::int32_t loadCodes[] = {kDorrikOk,         kDorrikReadFailed, kDorrikBadFormat,
                                      kDorrikNoSweepVar, kDorrikNoData,     kDorrikVectorData};
    // The bounds take in the empty file and the uncut one.
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        ScratchFile file("cut", whole.substr(0, n));
        CDorrikReader reader;
        const std::int32_t code = reader.Load(file.name());
        ASSERT_NE(std::find(std::begin(loadCodes), std::end(loadCodes), code), std::end(loadCodes)) << n;
        if (code != kDorrikOk)
            continue;
        for (const DorrikPlot& p : reader.plots()) {
            for (const std::string& name : p.names) {
                DorrikVectorData data;
                // Listed names can carry flag characters, which bareName takes off before the name
                // is used in a request.
                const std::int32_t read = reader.GetVector(p.plotName, "*", std::string(bareName(name)), "", data);
                ASSERT_TRUE(read == kDorrikOk || read == kDorrikVectorData) << n << " " << name;
                if (read == kDorrikOk) {
                    // A record cut off at the end either counts and gives a point or makes the
                    // read fail; it must not shorten the answer silently.
                    EXPECT_EQ(data.y.pointCount(), static_cast<std::size_t>(p.recordCount)) << n;
                }
            }
        }
    }
}

} // namespace
