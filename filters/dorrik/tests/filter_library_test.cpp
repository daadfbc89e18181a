// The CSDF filter's library, built into a root of the tests' own and
// registered there at build time: created by its ProgID and driven through
// dispatch ids 1..13 as the viewer drives it.
#include "filters/frame/import_filter.h"
#include "filters/plotimage/plot_image_reader.h"

#include "csdf_fixture.h"

#include "platform/automation.h"
#include "platform/registry.h"
#include "testsupport/install_root_scope.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using platform::CallKind;
using platform::Variant;

class DorrikLibrary : public ::testing::Test {
protected:
    // As a member, the scope is in force before a test body starts and until after the objects
    // created in it are gone.
    testsupport::InstallRootScope root_{DORRIK_TEST_ROOT};
};

Variant str(const std::string& text)
{
    return Variant::fromString(text);
}

// A client goes from the ProgID to the class id and from there to the library, so both default
// values must agree with what the library declares for itself.
TEST_F(DorrikLibrary, RegisteredUnderItsClassAndProgId)
{
    platform::RegKey classes = platform::RegKey::root(platform::RegHive::ClassesRoot, platform::RegAccess::Read);
    const std::string clsid = "{293E0F8D-EF1A-43D1-BEE1-AECBE8C0F12F}";
    EXPECT_EQ(classes.open("Trova.DorrikFilter\\CLSID").getString(""), std::optional<std::string>(clsid));
    EXPECT_EQ(classes.open("CLSID\\" + clsid + "\\InprocServer32").getString(""),
              std::optional<std::string>("pv/libdorrik_filter.so"));
}

TEST_F(DorrikLibrary, ReadsAVectorThroughDispatch)
{
    csdftest::ScratchFile file("library", csdftest::section() + csdftest::section());
    std::shared_ptr<platform::Dispatch> filter = platform::createObject("Trova.DorrikFilter");
    ASSERT_TRUE(filter);
    // Calls with no arguments use the empty default; results come back as a Variant that the
    // caller converts.
    const auto call = [&filter](int id, platform::DispatchArgs args = {}) {
        return filter->invoke(id, CallKind::Method, std::move(args));
    };

    call(9, {str("/tmp")});
    EXPECT_EQ(call(1, {str("")}).toInt(), filters::kFilterCancelled) << "no dialog without a user interface";
    ASSERT_EQ(call(1, {str(file.name())}).toInt(), filters::kFilterOk);
    EXPECT_EQ(call(8).toString(), file.name());
    std::string plots;
    // Text results travel through a reference argument, while the return value carries the result
    // code.
    ASSERT_EQ(call(2, {Variant::fromStringRef(&plots)}).toInt(), filters::kFilterOk);
    // The second section gets the suffix 1 because its analysis text repeats. Two further plots,
    // ref and sweep, follow the sections.
    EXPECT_EQ(plots, "Transient_Analysis\nTransient_Analysis1\nref\nsweep");
    EXPECT_EQ(call(5).toString(), "Test Pts Only\nVolts\nAmperes");
    // One character for each category, in the same order: F for "Test Pts Only", T for "Volts" and
    // for "Amperes".
    EXPECT_EQ(call(6).toString(), "FTT");
    std::string vectors;
    ASSERT_EQ(call(3, {str("Transient_Analysis1"), Variant::fromStringRef(&vectors)}).toInt(), 0);
    EXPECT_EQ(vectors, "") << "nothing is selected before SetFilters";
    call(7, {str("Volts")});
    ASSERT_EQ(call(3, {str("Transient_Analysis1"), Variant::fromStringRef(&vectors)}).toInt(), 0);
    // The sweep variable comes first with flag character 4, and the test point carries flag
    // character 2. i(v1) is absent because "Amperes" is not selected.
    EXPECT_EQ(vectors, "time\x04\nv(1)\nv(2)\ntp1\x02");
    EXPECT_EQ(call(10, {str("Transient_Analysis1")}).toString(), "");
    call(11, {Variant::fromInt(1), str("Mag*")});
    EXPECT_EQ(call(12, {str("Transient_Analysis1")}).toInt(), 20);

    filters::DataObjectSlot whole, part;
    // Filters limit what is listed, not what can be read: i(v1) is still available here.
    ASSERT_EQ(call(4, {str("Transient_Analysis1"), str("*"), str("i(v1)"), str(""), Variant::fromRef(&whole)}).toInt(),
              0);
    ASSERT_EQ(call(13, {str("Transient_Analysis1"), str("*"), str("i(v1)"), str(""), Variant::fromInt(4),
                        Variant::fromInt(2), Variant::fromRef(&part)})
                  .toInt(),
              0);
    ASSERT_TRUE(whole && part);
    filters::PlotImageReader reader;
    const std::string block = part->call("GetData", {str(std::string(filters::kPlotImageMimeType))}).toString();
    ASSERT_TRUE(reader.open(block)) << reader.error();
    ASSERT_EQ(reader.axis(1).count, 2u);
    // The part starts at record 4, where i(v1) is 4 * 0.5 = 2.0. Its second point is record 5,
    // with a sweep value of 5e-4.
    EXPECT_DOUBLE_EQ(reader.axis(1).real(0), 2.0);
    EXPECT_DOUBLE_EQ(reader.axis(0).real(1), 5e-4);
    const std::string wholeBlock = whole->call("GetData", {str(std::string(filters::kPlotImageMimeType))}).toString();
    ASSERT_TRUE(reader.open(wholeBlock)) << reader.error();
    EXPECT_EQ(reader.axis(1).count, 20u);
    // The last of the 20 records is 19, so the largest value is 19 * 0.5 = 9.5.
    EXPECT_DOUBLE_EQ(reader.axis(1).maximum, 9.5);
}

} // namespace
