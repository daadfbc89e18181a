// The listing filter's library, built into a root of the tests' own and
// registered there at build time: created by its ProgID and driven through
// dispatch ids 1..13 as the viewer drives it.
#include "filters/frame/import_filter.h"
#include "filters/plotimage/plot_image_reader.h"

#include "listing_fixture.h"

#include "platform/automation.h"
#include "platform/registry.h"
#include "testsupport/install_root_scope.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::CallKind;
using platform::Variant;

class PellmarkLibrary : public ::testing::Test {
protected:
    // As a member, the scope is set up before each test body starts and lasts until the body has
    // ended, so the registry reads and createObject run inside it.
    testsupport::InstallRootScope root_{PELLMARK_TEST_ROOT};
};

Variant str(const std::string& text)
{
    return Variant::fromString(text);
}

TEST_F(PellmarkLibrary, RegisteredUnderItsClassAndProgId)
{
    platform::RegKey classes = platform::RegKey::root(platform::RegHive::ClassesRoot, platform::RegAccess::Read);
    const std::string clsid = "{D5E5CAB3-77C9-4057-9F59-B35538C641A7}";
    EXPECT_EQ(classes.open("Trova.PellmarkFilter\\CLSID").getString(""), std::optional<std::string>(clsid));
    EXPECT_EQ(classes.open("CLSID\\" + clsid + "\\InprocServer32").getString(""),
              std::optional<std::string>("pv/libpellmark_filter.so"));
}

TEST_F(PellmarkLibrary, ReadsAVectorThroughDispatch)
{
    std::shared_ptr<platform::Dispatch> filter = platform::createObject("Trova.PellmarkFilter");
    ASSERT_TRUE(filter);
    // The default argument lets the calls without arguments read call(5). The lambda holds filter
    // by reference, so it must not outlive it.
    const auto call = [&filter](int id, platform::DispatchArgs args = {}) {
        return filter->invoke(id, CallKind::Method, std::move(args));
    };
    const std::string path = listingtest::dataPath("classic.out");

    call(9, {str("/tmp")});
    // An empty name asks for a file dialog, and none can be shown here, so the load counts as
    // cancelled rather than as failed to open.
    EXPECT_EQ(call(1, {str("")}).toInt(), filters::kFilterCancelled) << "no dialog without a user interface";
    ASSERT_EQ(call(1, {str(path)}).toInt(), filters::kFilterOk);
    EXPECT_EQ(call(8).toString(), path);
    std::string plots;
    // The callee writes through the address of plots, so the string has to stay alive until invoke
    // returns.
    ASSERT_EQ(call(2, {Variant::fromStringRef(&plots)}).toInt(), filters::kFilterOk);
    EXPECT_EQ(listingtest::entries(plots).front(), "TRAN");
    EXPECT_EQ(call(5).toString(), "Voltages\nCurrents\nPowers\nSubcircuits\nOther");
    EXPECT_EQ(call(6).toString(), "TTFFT");
    // This choice has to come before call 3, whose list of vectors depends on it.
    call(7, {str("Voltages")});
    std::string vectors;
    // The list comes back with one entry per line, each ending in a flag character: V(2) with
    // \x01, FREQ with \x04.
    ASSERT_EQ(call(3, {str("AC"), Variant::fromStringRef(&vectors)}).toInt(), filters::kFilterOk);
    // With only "Voltages" chosen the decibel and phase vectors are left out.
    EXPECT_EQ(vectors, "V(2)\x01\nFREQ\x04");
    EXPECT_EQ(call(10, {str("AC")}).toString(), filters::kComplexModifiers);
    call(11, {Variant::fromInt(1), str("Mag*")});
    EXPECT_EQ(call(12, {str("AC")}).toInt(), 2);

    filters::DataObjectSlot whole, part;
    ASSERT_EQ(call(4, {str("AC"), str("*"), str("V(2)"), str(""), Variant::fromRef(&whole)}).toInt(), 0);
    // Starts at point 1 and asks for five, but the AC vectors hold two points. The count is cut to
    // what is left, so the block carries one point: 10.0 with 0.4 - 0.4i.
    ASSERT_EQ(call(13, {str("AC"), str("*"), str("V(2)"), str(""), Variant::fromInt(1), Variant::fromInt(5),
                        Variant::fromRef(&part)})
                  .toInt(),
              0);
    ASSERT_TRUE(whole && part);
    const std::string block = part->call("GetData", {str(std::string(filters::kPlotImageMimeType))}).toString();
    filters::PlotImageReader reader;
    ASSERT_TRUE(reader.open(block)) << reader.error();
    // Fatal on purpose, since the lines below read point 0.
    ASSERT_EQ(reader.axis(1).count, 1u);
    EXPECT_TRUE(reader.axis(1).complex);
    EXPECT_DOUBLE_EQ(reader.axis(1).real(0), 0.4);
    EXPECT_DOUBLE_EQ(reader.axis(1).imag(0), -0.4);
    EXPECT_DOUBLE_EQ(reader.axis(0).real(0), 10.0);
    // The empty z name sets up no third axis, which leaves x and y.
    EXPECT_EQ(whole->call("Axes").toInt(), 2);
}

} // namespace
