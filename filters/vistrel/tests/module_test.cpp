// The filter library, built into the pv/ folder of the tests' root and
// registered there at build time, made by ProgID and called by dispatch id
// against an instrument on the loopback address.
#include "filters/frame/import_filter.h"
#include "filters/plotimage/plot_image_reader.h"
#include "filters/vistrel/tests/fake_scope.h"

#include "platform/automation.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/visa.h"
#include "testsupport/fake_instrument.h"
#include "testsupport/install_root_scope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::CallKind;
using platform::Variant;

// Each test gets a temporary folder of its own holding the current user's hive. The install root
// is a member, so it is in place before SetUp runs and lasts until after TearDown.
class VistrelModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string folder = (fs::temp_directory_path() / "vistrel-module-XXXXXX").string();
        // mkdtemp writes the unique name over the X characters, so it needs the string's own
        // mutable buffer.
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        dir_ = folder;
        platform::setHiveFile(platform::RegHive::CurrentUser, dir_ + "/user.reg");
    }
    void TearDown() override
    {
        // The hive is pointed elsewhere before the folder that holds its file is removed; the
        // error code overload keeps a failed removal from throwing.
        platform::setHiveFile(platform::RegHive::CurrentUser, "");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    testsupport::InstallRootScope root_{VISTREL_TEST_ROOT};
    std::string dir_;
};

int canUnloadNow()
{
    return testsupport::LoadedLibraryCanUnloadNow(VISTREL_TEST_ROOT "/pv/libvistrel_filter.so");
}

TEST_F(VistrelModule, ReadsOneWaveformThroughDispatchIds)
{
    testsupport::FakeInstrument scope(testsupport::FakeInstrument::Mode::Answer,
                                      filters::vistrel::test::scopeReplies());
    ASSERT_TRUE(platform::visa::addConfiguredResource(scope.resource(), "test scope"));

    std::shared_ptr<platform::Dispatch> filter = platform::createObject("Trova.VistrelFilter");
    ASSERT_TRUE(filter);
    // A result of 1 means that the library is still in use, 0 that it may be unloaded.
    EXPECT_EQ(canUnloadNow(), 1);
    EXPECT_EQ(filter->invoke(1, CallKind::Method, {Variant::fromString("")}).toInt(), filters::kFilterOk);
    EXPECT_EQ(filter->invoke(8, CallKind::Method).toString(), "KORVALEN,SCOPE-1");
    std::string vectors;
    EXPECT_EQ(
        filter->invoke(3, CallKind::Method, {Variant::fromString("default"), Variant::fromStringRef(&vectors)}).toInt(),
        filters::kFilterOk);
    // Only channels that are on are listed, parted by line feeds; the \x02 after each name comes
    // from the test point flag given to VectorListEntry.
    EXPECT_EQ(vectors, "CH1\x02\nMATH\x02");
    EXPECT_EQ(filter->invoke(12, CallKind::Method, {Variant::fromString("default")}).toInt(), 2500);

    filters::DataObjectSlot slot;
    // The "*" makes the x axis take the name of its unit, hence "time" below. The count runs far
    // past the record on purpose: from sample 1000 of 2500 only 1500 remain.
    const platform::DispatchArgs args{
        Variant::fromString("default"), Variant::fromString("*"), Variant::fromString("CH1"), Variant::fromString(""),
        Variant::fromInt(1000),         Variant::fromInt(100000), Variant::fromRef(&slot)};
    ASSERT_EQ(filter->invoke(13, CallKind::Method, args).toInt(), filters::kFilterOk);
    ASSERT_TRUE(slot);
    const std::string block =
        slot->call("GetData", {Variant::fromString(std::string(filters::kPlotImageMimeType))}).toString();
    filters::PlotImageReader reader;
    ASSERT_TRUE(reader.open(block)) << reader.error();
    EXPECT_EQ(reader.source(), "KORVALEN,SCOPE-1, DC coupling, Sample mode");
    EXPECT_EQ(reader.plotName(), "default");
    ASSERT_EQ(reader.axis(0).count, 1500u);
    EXPECT_EQ(reader.axis(0).name, "time");
    // Times count from the start of the record, not of the part asked for: 1000 * 4e-6 is 4e-3,
    // and the last sample gives 2499 * 4e-6 = 9.996e-3.
    EXPECT_DOUBLE_EQ(reader.axis(0).real(0), 4e-3);
    EXPECT_DOUBLE_EQ(reader.axis(0).maximum, 9.996e-3);
    EXPECT_EQ(reader.axis(1).name, "CH1");
    EXPECT_DOUBLE_EQ(reader.axis(1).real(0), -1.0);

    filter.reset();
    EXPECT_EQ(canUnloadNow(), 1) << "the data object outlives the filter and keeps the library";
    // The slot holds the last counted object, so only releasing it lets the library go.
    slot.reset();
    EXPECT_EQ(canUnloadNow(), 0);
}

} // namespace
