// Copying a reader's axes into a data object: the points and ranges it
// keeps, and the codes of what it refuses.
#include "filters/frame/plot_image_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A minimal axis to pass to FillPlotImageAxis. For a complex axis, values holds real and imaginary
// parts in turn, so its length is twice the number of points.
struct ReadAxis {
    std::string name;
    std::int32_t unitCode = 0;
    bool complex = false;
    std::vector<double> values;
};

TEST(PlotImageFill, CopiesAxesOrGivesTheirCodes)
{
    struct Case {
        const char* what;
        // False leaves out SetStrings, without which the fill is refused with the header code of
        // the axis asked for.
        bool stringsSet;
        int index;
        ReadAxis axis;
        std::int32_t code;
        // Points, not values: the complex row's {3, 4, 0, 1} is two points, 3+4i and 0+1i, whose
        // magnitudes 5 and 1 give the range 1 to 5.
        std::size_t count;
        double minimum, maximum;
    };
    const Case cases[] = {
        {"reals", true, 1, {"v(1)", 2, false, {3, -1, 2}}, filters::kFilterOk, 3, -1, 3},
        {"complex points", true, 2, {"v(2)", 2, true, {3, 4, 0, 1}}, filters::kFilterOk, 2, 1, 5},
        {"no points", true, 0, {"time", 3, false, {}}, filters::kFilterOk, 0, 0, 0},
        {"an axis not in use", true, 1, {"", 0, false, {1, 2}}, filters::kFilterOk, 0, 0, 0},
        // Refused before any point is added.
        {"a half complex point", true, 1, {"v(2)", 2, true, {3, 4, 5}}, filters::kFilterAddingData, 0, 0, 0},
        {"x before the strings", false, 0, {"time", 3, false, {1}}, filters::kFilterXAxisHeader, 0, 0, 0},
        {"y before the strings", false, 1, {"v(1)", 2, false, {1}}, filters::kFilterYAxisHeader, 0, 0, 0},
        {"z before the strings", false, 2, {"v(1)", 2, false, {1}}, filters::kFilterZAxisHeader, 0, 0, 0},
        {"no such axis", true, 3, {"v(1)", 2, false, {1}}, filters::kFilterZAxisHeader, 0, 0, 0},
    };
    for (const Case& c : cases) {
        filters::CPlotImageData data;
        if (c.stringsSet) {
            ASSERT_TRUE(data.SetStrings("src", "date", "plot", "type"));
        }
        EXPECT_EQ(filters::FillPlotImageAxis(data, c.index, c.axis), c.code) << c.what;
        // Index 3 names no axis, so only its code can be checked; there is no entry in axes to
        // look at.
        if (c.index > 2)
            continue;
        const filters::PlotImageAxis& axis = data.image().axes[static_cast<std::size_t>(c.index)];
        EXPECT_EQ(axis.count(), c.count) << c.what;
        EXPECT_DOUBLE_EQ(axis.minimum, c.minimum) << c.what;
        EXPECT_DOUBLE_EQ(axis.maximum, c.maximum) << c.what;
        // An unnamed axis also returns kFilterOk but has its values ignored, so name, unit and
        // complex are compared just for named axes.
        if (c.code == filters::kFilterOk && !c.axis.name.empty()) {
            EXPECT_EQ(axis.name, c.axis.name) << c.what;
            EXPECT_EQ(static_cast<std::int32_t>(axis.unitCode), c.axis.unitCode) << c.what;
            EXPECT_EQ(axis.complex, c.axis.complex) << c.what;
        }
    }
}

} // namespace
