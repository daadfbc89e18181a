// The listing filter's automation object: what reaches the client through
// the data object's plot-image block, the codes of refused requests, and
// the objects the library counts.
#include "filters/pellmark/pellmark_filter.h"
#include "filters/plotimage/plot_image_reader.h"

#include "listing_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using filters::CPellmarkFilter;
using filters::DataObjectSlot;
using filters::PlotImageReader;
using listingtest::dataPath;
using platform::Variant;

// Fills the factory argument of the library. The tests below construct their filters directly on
// library_, so it has no object to make.
platform::Dispatch* makeNothing(filters::FilterLibrary&)
{
    return nullptr;
}

// What one axis of a block should hold. An empty initializer leaves name null, which is how a case
// says that the axis is unused.
struct FilterAxisExpect {
    const char* name; // nullptr: not in use
    std::int32_t unit;
    bool complex;
    std::vector<double> values; // reals, or re and im in turn
    double minimum, maximum;
};

// The block the data object in `slot` gives.
std::string blockOf(const DataObjectSlot& slot)
{
    return slot->call("GetData", {Variant::fromString(std::string(filters::kPlotImageMimeType))}).toString();
}

// Compares one axis with its expectation. The ASSERT in here returns from this helper only, so the
// calling test goes on to its next axis; what tells the failures apart.
void expectAxis(const PlotImageReader::Axis& axis, const FilterAxisExpect& e, const std::string& what)
{
    if (e.name == nullptr) {
        EXPECT_FALSE(axis.inUse) << what;
        EXPECT_EQ(axis.count, 0u) << what;
        return;
    }
    ASSERT_TRUE(axis.inUse) << what;
    EXPECT_EQ(axis.name, e.name) << what;
    EXPECT_EQ(axis.unitCode, e.unit) << what;
    EXPECT_EQ(axis.complex, e.complex) << what;
    std::vector<double> values;
    // A complex axis appends two doubles per point, real part first, in the same layout as
    // e.values.
    axis.appendValues(values);
    // The values are compared exactly, while the range below is allowed rounding, as magnitudes
    // come out of a square root.
    EXPECT_EQ(values, e.values) << what;
    // The count is in points, not doubles: 0.5, -0.5, 0.4, -0.4 on a complex axis are two points.
    EXPECT_EQ(axis.count, e.complex ? e.values.size() / 2 : e.values.size()) << what;
    EXPECT_DOUBLE_EQ(axis.minimum, e.minimum) << what;
    EXPECT_DOUBLE_EQ(axis.maximum, e.maximum) << what;
}

class PellmarkObject : public ::testing::Test {
protected:
    // Each test gets a library of its own, so object counts start afresh. As a fixture member it
    // also outlives the filters and slots that are locals of a test body.
    filters::FilterLibrary library_{"{00000000-0000-0000-0000-000000000001}", "Trova.Test", "libtest.so", makeNothing};
};

TEST_F(PellmarkObject, PointsReachTheBlock)
{
    struct Case {
        const char* plot;
        const char* x;
        const char* y;
        const char* z;
        // The start counts points from 0; kWholeVector as the count takes all of them.
        std::int32_t start, count;
        std::uint32_t axes;
        FilterAxisExpect ex, ey, ez;
    };
    // The magnitude of 0.5 - 0.5i is sqrt(0.25 + 0.25) = 0.5 * root2, about 0.707, and that of 0.4
    // - 0.4i is about 0.566. The second point therefore gives the minimum of the complex axis.
    const double root2 = std::sqrt(2.0);
    // "*" as the x name comes back as the plot's own sweep, TIME for TRAN and FREQ for AC and
    // NOISE. An empty z name leaves the third axis out, so the expected axis count drops from 3 to
    // 2.
    const Case cases[] = {
        {"TRAN",
         "*",
         "V(2)",
         "",
         0,
         filters::kWholeVector,
         2,
         {"TIME", 3, false, {0.0, 1e-3, 2e-3}, 0.0, 2e-3},
         {"V(2)", 2, false, {2.0, 2.1, 2.2}, 2.0, 2.2},
         {}},
        // A block from the middle; the range is that of the points handed out.
        {"TRAN",
         "*",
         "I(VIN)",
         "",
         1,
         1,
         2,
         {"TIME", 3, false, {1e-3}, 1e-3, 1e-3},
         {"I(VIN)", 1, false, {-1.1e-3}, -1.1e-3, -1.1e-3},
         {}},
        // Complex points: the range is that of the magnitudes.
        {"AC",
         "*",
         "V(2)",
         "VP(2)",
         0,
         filters::kWholeVector,
         3,
         {"FREQ", 0, false, {1.0, 10.0}, 1.0, 10.0},
         {"V(2)", 2, true, {0.5, -0.5, 0.4, -0.4}, 0.4 * root2, 0.5 * root2},
         {"VP(2)", 24, false, {-45.0, -50.0}, -50.0, -45.0}},
        {"NOISE",
         "*",
         "ONOISE",
         "INOISE",
         0,
         filters::kWholeVector,
         3,
         {"FREQ", 0, false, {1.0, 10.0, 100.0}, 1.0, 100.0},
         {"ONOISE", 22, false, {1e-8, 1.1e-8, 1.2e-8}, 1e-8, 1.2e-8},
         {"INOISE", 23, false, {2e-8, 2.1e-8, 2.2e-8}, 2e-8, 2.2e-8}},
    };
    // One filter with one load serves all the cases, so a request must not leave anything behind
    // that changes the next one.
    CPellmarkFilter filter(library_);
    ASSERT_EQ(filter.Load(dataPath("classic.out")), filters::kFilterOk);
    for (const Case& c : cases) {
        const std::string what = std::string(c.plot) + " " + c.y + " from " + std::to_string(c.start);
        DataObjectSlot slot;
        ASSERT_EQ(filter.GetVectorData(c.plot, c.x, c.y, c.z, c.start, c.count, slot), filters::kFilterOk) << what;
        // Has to be fatal, because blockOf dereferences the slot.
        ASSERT_TRUE(slot) << what;
        const std::string block = blockOf(slot);
        PlotImageReader reader;
        ASSERT_TRUE(reader.open(block)) << what << ": " << reader.error();
        EXPECT_EQ(reader.source(), dataPath("classic.out")) << what;
        EXPECT_EQ(reader.plotName(), c.plot) << what;
        EXPECT_EQ(reader.plotType(), c.plot) << what;
        // Only its presence is checked, as the table of cases holds no date to compare with.
        EXPECT_FALSE(reader.date().empty()) << what;
        EXPECT_EQ(reader.axesSetUp(), c.axes) << what;
        expectAxis(reader.axis(0), c.ex, what + " x");
        expectAxis(reader.axis(1), c.ey, what + " y");
        expectAxis(reader.axis(2), c.ez, what + " z");
    }
}

TEST_F(PellmarkObject, GetVectorIsTheWholeVector)
{
    CPellmarkFilter filter(library_);
    ASSERT_EQ(filter.Load(dataPath("classic.out")), filters::kFilterOk);
    DataObjectSlot whole, data;
    ASSERT_EQ(filter.GetVector("TRAN", "*", "V(1)", "", whole), filters::kFilterOk);
    ASSERT_EQ(filter.GetVectorData("TRAN", "*", "V(1)", "", 0, filters::kWholeVector, data), filters::kFilterOk);
    ASSERT_TRUE(whole && data);
    EXPECT_NE(whole, data) << "each call hands out an object of its own";
    // The blocks are compared byte for byte, so the date they carry has to agree between the two
    // calls as well.
    EXPECT_EQ(blockOf(whole), blockOf(data));
}

TEST_F(PellmarkObject, RefusedRequestsLeaveNoObject)
{
    struct Case {
        const char* plot;
        const char* x;
        const char* y;
        std::int32_t code;
    };
    // An empty y name and an unknown one share a code, while an empty x name has its own. For OP
    // the format is refused even though V(1) is a name that TRAN knows.
    const Case cases[] = {
        {"TRAN", "*", "", filters::kFilterYAxisHeader},     {"TRAN", "*", "V(99)", filters::kFilterYAxisHeader},
        {"TRAN", "", "V(1)", filters::kFilterNoXName},      {"OP", "*", "V(1)", filters::kFilterInvalidFormat},
        {"AC", "*", "V(404)", filters::kFilterYAxisHeader},
    };
    CPellmarkFilter filter(library_);
    ASSERT_EQ(filter.Load(dataPath("classic.out")), filters::kFilterOk);
    for (const Case& c : cases) {
        // A slot that still holds an earlier object is emptied.
        DataObjectSlot slot;
        ASSERT_EQ(filter.GetVector("TRAN", "*", "V(1)", "", slot), filters::kFilterOk);
        // Ten points are more than TRAN holds, but a long count is no reason to refuse; the code
        // comes from the plot or the names.
        EXPECT_EQ(filter.GetVectorData(c.plot, c.x, c.y, "", 0, 10, slot), c.code) << c.plot << " " << c.y;
        EXPECT_FALSE(slot) << c.plot << " " << c.y;
    }
}

TEST_F(PellmarkObject, LoadCodesAndTheFileDialog)
{
    // Made without a dialog callback, so an empty name has nobody to ask and ends as cancelled. A
    // name that is given but does not exist fails to open instead.
    CPellmarkFilter headless(library_);
    EXPECT_EQ(headless.Load(""), filters::kFilterCancelled);
    EXPECT_EQ(headless.Load(dataPath("no-such.out")), filters::kFilterCannotOpen);

    filters::ListingFileDialog asked;
    // Keeps a copy of the request for the checks below and answers with a path, which Load then
    // opens as if it had been passed in. It writes to asked by reference, so asked is declared
    // before the filter that holds the callback.
    CPellmarkFilter chooser(library_, [&asked](const filters::ListingFileDialog& dialog) {
        asked = dialog;
        return dataPath("classic.out");
    });
    // Must precede Load, since the base path becomes the folder in which the dialog opens.
    chooser.SetBasePath("/work/base");
    ASSERT_EQ(chooser.Load(""), filters::kFilterOk);
    EXPECT_EQ(asked.title, "Select Source File");
    EXPECT_EQ(asked.initialFolder, "/work/base");
    EXPECT_EQ(chooser.GetSource(), dataPath("classic.out"));
    std::string plots;
    EXPECT_EQ(chooser.Plots(plots), filters::kFilterOk);
    // The listing has two transient tables, yet TRAN stands here once: entries are plots, not
    // tables. Newlines separate the entries and none follows the last.
    EXPECT_EQ(plots, "TRAN\nAC\nDISTO1\nDISTO2\nDISTO3\nNOISE\nOP");
}

TEST_F(PellmarkObject, FilterAndDataObjectsAreCounted)
{
    // Declared outside the inner block so that the data object it holds survives the filter.
    DataObjectSlot slot;
    {
        CPellmarkFilter filter(library_);
        EXPECT_EQ(library_.liveObjects(), 1);
        ASSERT_EQ(filter.Load(dataPath("classic.out")), filters::kFilterOk);
        ASSERT_EQ(filter.GetVector("TRAN", "*", "V(1)", "", slot), filters::kFilterOk);
        // One for the filter and one for the data object in the slot.
        EXPECT_EQ(library_.liveObjects(), 2);
    }
    EXPECT_EQ(library_.liveObjects(), 1) << "the data object outlives its filter";
    // Lets go of the last reference, which destroys the data object and brings the count to zero.
    slot.reset();
    EXPECT_EQ(library_.liveObjects(), 0);
}

} // namespace
