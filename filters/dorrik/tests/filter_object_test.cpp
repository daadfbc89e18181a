// The CSDF filter's automation object: what reaches the client through the
// data object's plot-image block, the codes of refused requests, the file
// dialog of Load, and the objects the library counts.
#include "filters/dorrik/dorrik_filter.h"
#include "filters/plotimage/plot_image_reader.h"

#include "csdf_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using csdftest::ScratchFile;
using filters::CDorrikFilter;
using filters::DataObjectSlot;
using filters::PlotImageReader;
using platform::Variant;

// FilterLibrary takes a factory, but these tests construct their filters directly, so it has
// nothing to make.
platform::Dispatch* makeNothing(filters::FilterLibrary&)
{
    return nullptr;
}

struct AxisExpect {
    const char* name;
    std::int32_t unit;
    bool complex;
    // A complex axis holds twice as many numbers here as it has points.
    std::vector<double> values; // reals, or re and im in turn
    double minimum, maximum;
};

std::string blockOf(const DataObjectSlot& slot)
{
    return slot->call("GetData", {Variant::fromString(std::string(filters::kPlotImageMimeType))}).toString();
}

// A failed ASSERT leaves this helper but not the test that called it, so the remaining axes and
// cases are still checked. The label in what tells them apart.
void expectAxis(const PlotImageReader::Axis& axis, const AxisExpect& e, const std::string& what)
{
    ASSERT_TRUE(axis.inUse) << what;
    EXPECT_EQ(axis.name, e.name) << what;
    EXPECT_EQ(axis.unitCode, e.unit) << what;
    EXPECT_EQ(axis.complex, e.complex) << what;
    std::vector<double> values;
    axis.appendValues(values);
    ASSERT_EQ(values.size(), e.values.size()) << what;
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_DOUBLE_EQ(values[i], e.values[i]) << what << " value " << i;
    // The block counts points: four numbers of a complex axis are a count of 2.
    EXPECT_EQ(axis.count, e.complex ? e.values.size() / 2 : e.values.size()) << what;
    EXPECT_DOUBLE_EQ(axis.minimum, e.minimum) << what;
    EXPECT_DOUBLE_EQ(axis.maximum, e.maximum) << what;
}

class DorrikObject : public ::testing::Test {
protected:
    // Filters and data objects made with this library add to its count of live objects. As a
    // fixture member it outlives those that a test body holds.
    filters::FilterLibrary library_{"{00000000-0000-0000-0000-000000000002}", "Trova.Test", "libtest.so", makeNothing};
    // Two sections of 20 records: sweep k*1e-4, v(1) = k, v(2) = 10 + k,
    // i(v1) = 0.5 k, and the test point tp1 naming v(1).
    ScratchFile file_{"object", csdftest::section() + csdftest::section()};
};

TEST_F(DorrikObject, PointsReachTheBlock)
{
    struct Case {
        const char* plot;
        const char* x;
        const char* y;
        std::int32_t start, count;
        AxisExpect ex, ey;
    };
    const Case cases[] = {
        {"Transient_Analysis1",
         "*",
         "v(2)",
         10,
         5,
         {"time", 3, false, {10e-4, 11e-4, 12e-4, 13e-4, 14e-4}, 10e-4, 14e-4},
         {"v(2)", 2, false, {20, 21, 22, 23, 24}, 20, 24}},
        // The range is clipped to the records there are.
        {"Transient_Analysis",
         "v(1)",
         "i(v1)",
         18,
         100,
         {"v(1)", 2, false, {18, 19}, 18, 19},
         {"i(v1)", 1, false, {9, 9.5}, 9, 9.5}},
        // A test point reads the vector it names.
        {"Transient_Analysis",
         "*",
         "tp1",
         3,
         2,
         {"time", 3, false, {3e-4, 4e-4}, 3e-4, 4e-4},
         {"tp1", 2, false, {3, 4}, 3, 4}},
    };
    CDorrikFilter filter(library_);
    ASSERT_EQ(filter.Load(file_.name()), filters::kFilterOk);
    for (const Case& c : cases) {
        const std::string what = std::string(c.plot) + " " + c.x + " " + c.y;
        // A new slot for each case, so an object left by the previous one cannot pass for this
        // answer.
        DataObjectSlot slot;
        ASSERT_EQ(filter.GetVectorData(c.plot, c.x, c.y, "", c.start, c.count, slot), filters::kFilterOk) << what;
        ASSERT_TRUE(slot) << what;
        const std::string block = blockOf(slot);
        PlotImageReader reader;
        ASSERT_TRUE(reader.open(block)) << what << ": " << reader.error();
        EXPECT_EQ(reader.source(), file_.name()) << what;
        EXPECT_EQ(reader.date(), "13:05:07 12/01/2026") << what;
        EXPECT_EQ(reader.plotName(), "Transient Analysis") << what;
        EXPECT_EQ(reader.plotType(), c.plot) << what;
        EXPECT_EQ(reader.axesSetUp(), 2u) << what;
        // x is always axis 0 and y axis 1. Axis 2 stays unused because z is not read.
        expectAxis(reader.axis(0), c.ex, what + " x");
        expectAxis(reader.axis(1), c.ey, what + " y");
        EXPECT_FALSE(reader.axis(2).inUse) << what;
    }
}

TEST_F(DorrikObject, ComplexPointsAndTheirMagnitudes)
{
    csdftest::HeaderOptions o;
    o.sweepVar = "Frequency";
    o.complexValues = "yes";
    ScratchFile file("complex", csdftest::header(o) + csdftest::kNames +
                                    "#C 1.0e3 3\n1.0/2.0 -3/4e1\n5/6\n#C 2e3 3 7/8 9/10 11/12\n#;\n");
    CDorrikFilter filter(library_);
    ASSERT_EQ(filter.Load(file.name()), filters::kFilterOk);
    DataObjectSlot slot;
    // No plot is called "AC", so the request falls back to the first plot, whose analysis text is
    // still the default one.
    ASSERT_EQ(filter.GetVector("AC", "*", "v(2)", "", slot), filters::kFilterOk);
    PlotImageReader reader;
    const std::string block = blockOf(slot);
    ASSERT_TRUE(reader.open(block)) << reader.error();
    expectAxis(reader.axis(0), {"frequency", 4, true, {1e3, 0, 2e3, 0}, 1e3, 2e3}, "x");
    // The limits of a complex axis are magnitudes. For -3 and 40 that is the root of 9 + 1600 =
    // 1609, the maximum; for 9 and 10 it is the root of 81 + 100 = 181, the minimum.
    expectAxis(reader.axis(1), {"v(2)", 2, true, {-3, 40, 9, 10}, std::sqrt(181.0), std::sqrt(1609.0)}, "y");
    // Modifiers for complex values are offered because the section declares COMPLEXVALUES; a plot
    // of real values offers an empty text.
    EXPECT_EQ(filter.UsableModifiers("Transient_Analysis"), filters::kComplexModifiers);
}

TEST_F(DorrikObject, RefusedRequestsLeaveNoObject)
{
    struct Case {
        const char* plot;
        const char* x;
        const char* y;
        std::int32_t code;
    };
    const Case cases[] = {
        {"Transient_Analysis", "v(7)", "v(1)", filters::kFilterXAxisHeader},
        {"Transient_Analysis", "*", "", filters::kFilterYAxisHeader},
        {"Transient_Analysis", "", "v(1)", filters::kFilterNoSweepVariable},
        // The appended sweep marker plot has no data.
        {"sweep", "*", "v(2)", filters::kFilterNoData},
    };
    CDorrikFilter filter(library_);
    ASSERT_EQ(filter.Load(file_.name()), filters::kFilterOk);
    for (const Case& c : cases) {
        DataObjectSlot slot;
        // The slot is filled by a request that succeeds first. Finding it empty afterwards then
        // proves that the refusal cleared it.
        ASSERT_EQ(filter.GetVector("Transient_Analysis", "*", "v(1)", "", slot), filters::kFilterOk);
        EXPECT_EQ(filter.GetVectorData(c.plot, c.x, c.y, "", 0, 10, slot), c.code)
            << c.plot << " " << c.x << " " << c.y;
        EXPECT_FALSE(slot) << c.plot << " " << c.x << " " << c.y;
    }
}

TEST_F(DorrikObject, LoadCodesAndTheFileDialog)
{
    // Built without a chooser function, this filter has no dialog to show, so an empty name counts
    // as cancelled.
    CDorrikFilter headless(library_);
    ASSERT_EQ(headless.Load(file_.name()), filters::kFilterOk);
    EXPECT_EQ(headless.Load(""), filters::kFilterCancelled);
    std::string plots;
    // The sections loaded before are dropped as well; a caller cannot go on with the old file
    // after cancelling.
    EXPECT_EQ(headless.Plots(plots), filters::kFilterNoData) << "a cancelled Load leaves nothing loaded";
    EXPECT_EQ(headless.Load(file_.name() + ".missing"), filters::kFilterCannotOpen);

    filters::CsdfFileDialog asked;
    // The chooser keeps a copy of the dialog's settings for the checks below and answers with an
    // existing file, which Load then reads as if it had been named directly.
    CDorrikFilter chooser(library_, [&](const filters::CsdfFileDialog& dialog) {
        asked = dialog;
        return file_.name();
    });
    // The base path has to be set before Load, since it becomes the folder the dialog starts in.
    chooser.SetBasePath("/work/base");
    ASSERT_EQ(chooser.Load(""), filters::kFilterOk);
    EXPECT_EQ(asked.title, "Select CSDF File");
    EXPECT_EQ(asked.filterPattern, "*.TXT;*.CSD");
    EXPECT_EQ(asked.recentSection, "CSDFPaths");
    EXPECT_EQ(asked.initialFolder, "/work/base");
    // The source is the path the chooser returned, not the empty name given to Load.
    EXPECT_EQ(chooser.GetSource(), file_.name());
    ASSERT_EQ(chooser.Plots(plots), filters::kFilterOk);
    EXPECT_EQ(plots, "Transient_Analysis\nTransient_Analysis1\nref\nsweep");

    // An empty answer from the chooser is how a dialog reports that no file was picked.
    CDorrikFilter cancelled(library_, [](const filters::CsdfFileDialog&) { return std::string(); });
    EXPECT_EQ(cancelled.Load(""), filters::kFilterCancelled);
}

TEST_F(DorrikObject, FilterAndDataObjectsAreCounted)
{
    // Declared outside the block so that the data object is still held when the filter is
    // destroyed.
    DataObjectSlot slot;
    {
        CDorrikFilter filter(library_);
        EXPECT_EQ(library_.liveObjects(), 1);
        ASSERT_EQ(filter.Load(file_.name()), filters::kFilterOk);
        ASSERT_EQ(filter.GetVector("Transient_Analysis", "*", "v(1)", "", slot), filters::kFilterOk);
        // One for the filter and one for the data object in the slot.
        EXPECT_EQ(library_.liveObjects(), 2);
    }
    EXPECT_EQ(library_.liveObjects(), 1) << "the data object outlives its filter";
    // Releasing the last reference destroys the data object, which brings the count back to zero.
    slot.reset();
    EXPECT_EQ(library_.liveObjects(), 0);
}

} // namespace
