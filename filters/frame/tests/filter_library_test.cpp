/*
 * Tests the library frame at two levels. The first tests build a FilterLibrary inside this
 * program, with a scratch install root and classes hive, and check object making, counting and
 * registration. The last one goes the client's way: it creates a filter by ProgID from a
 * separately built library, calls it by dispatch id, reads a data block and watches when the
 * library may be unloaded.
 */
#include "filters/frame/filter_library.h"
#include "filters/frame/import_filter.h"
#include "filters/plotimage/plot_image_reader.h"

#include "platform/automation.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "testsupport/install_root_scope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::CallKind;
using platform::Variant;

constexpr const char* kClsid = "{11111111-2222-3333-4444-555555555555}";

// A minimal library object: live_ counts it from construction to destruction. Its table is empty
// because the tests look only at its identity and lifetime.
class CountedObject : public platform::Dispatch {
public:
    explicit CountedObject(filters::FilterLibrary& library) : live_(library) {}
    const platform::DispatchTable& dispatchTable() const override
    {
        static const platform::DispatchTable table;
        return table;
    }

private:
    filters::LiveObject live_;
};

// Ownership of the raw pointer passes through CreateObject to the test, which puts it in a smart
// pointer.
platform::Dispatch* makeCounted(filters::FilterLibrary& library)
{
    return new CountedObject(library);
}

// An install root of its own, with the classes hive in it.
class ScratchRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("frame-root-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "etc");
        // Has to be read before the next line replaces it, as TearDown restores this value.
        saved_ = platform::installRoot();
        platform::setInstallRoot(root_.string());
        platform::setHiveFile(platform::RegHive::ClassesRoot, (root_ / "etc/classes.reg").string());
    }
    void TearDown() override
    {
        platform::setHiveFile(platform::RegHive::ClassesRoot, "");
        // The earlier install root is in force again before the scratch folder is deleted.
        platform::setInstallRoot(saved_);
        fs::remove_all(root_);
    }
    fs::path root_;
    std::string saved_;
};

using FilterLibraryTest = ScratchRoot;

TEST_F(FilterLibraryTest, MakesObjectsOfItsClassAndCountsThem)
{
    filters::FilterLibrary library(kClsid, "Trova.Counted", "libcounted.so", makeCounted);
    // Differs from kClsid in its last digit only, so the whole id has to match.
    EXPECT_EQ(library.CreateObject("{11111111-2222-3333-4444-555555555556}"), nullptr);
    EXPECT_EQ(library.CreateObject(nullptr), nullptr);
    EXPECT_EQ(library.CanUnloadNow(), 0);
    std::unique_ptr<platform::Dispatch> a(library.CreateObject("{11111111-2222-3333-4444-555555555555}"));
    std::unique_ptr<platform::Dispatch> b(library.CreateObject(kClsid));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(library.liveObjects(), 2);
    EXPECT_EQ(library.CanUnloadNow(), 1);
    a.reset();
    // One of the two objects is still alive, and one is enough to keep the library loaded.
    EXPECT_EQ(library.CanUnloadNow(), 1);
    b.reset();
    EXPECT_EQ(library.liveObjects(), 0);
    EXPECT_EQ(library.CanUnloadNow(), 0);

    std::shared_ptr<platform::Dispatch> made(library.CreateObject(kClsid));
    const std::shared_ptr<platform::Dispatch> counted = library.Counted(made);
    EXPECT_EQ(counted.get(), made.get());
    // One object counts twice here: once through its own live_ and once through the wrapper that
    // Counted made.
    EXPECT_EQ(library.liveObjects(), 2);
    // Drops one of two owners. The wrapper holds the other, so neither count falls.
    made.reset();
    EXPECT_EQ(library.liveObjects(), 2) << "the counted reference keeps the object and its count";
    EXPECT_EQ(library.Counted(nullptr), nullptr);
}

// Reads the keys back from the scratch hive: the ProgID leads to the class id, and the class id to
// the server path, which is relative to the install root.
TEST_F(FilterLibraryTest, RegistersInThePvFolder)
{
    filters::FilterLibrary library(kClsid, "Trova.Counted", "libcounted.so", makeCounted);
    ASSERT_EQ(library.RegisterServer(), 0);
    platform::RegKey classes = platform::RegKey::root(platform::RegHive::ClassesRoot, platform::RegAccess::Read);
    EXPECT_EQ(classes.open("Trova.Counted\\CLSID").getString(""), std::optional<std::string>(kClsid));
    EXPECT_EQ(classes.open(std::string("CLSID\\") + kClsid + "\\InprocServer32").getString(""),
              std::optional<std::string>("pv/libcounted.so"));
}

TEST_F(FilterLibraryTest, RegistrationFailureIsReported)
{
    // A hive file whose folder is a plain file cannot be written.
    const fs::path blocker = root_ / "blocker";
    {
        std::ofstream(blocker) << "x";
    }
    platform::setHiveFile(platform::RegHive::ClassesRoot, (blocker / "classes.reg").string());
    filters::FilterLibrary library(kClsid, "Trova.Counted", "libcounted.so", makeCounted);
    EXPECT_NE(library.RegisterServer(), 0);

    filters::FilterLibrary badName(kClsid, "Trova.Counted", "../libcounted.so", makeCounted);
    // Makes the hive writable again, so that the failure expected below comes from the "../" in
    // the file name and not from the blocked hive.
    platform::setHiveFile(platform::RegHive::ClassesRoot, (root_ / "etc/classes.reg").string());
    EXPECT_NE(badName.RegisterServer(), 0);
}

// The test filter library, built into the pv/ folder of the tests' root
// and registered there at build time, made by ProgID and called by
// dispatch id.
class TestFilterLibrary : public ::testing::Test {
protected:
    testsupport::InstallRootScope root_{FRAME_TEST_ROOT};
};

// Asks the loaded library itself, since its count lives in its own context object and not in this
// program.
int canUnloadNow()
{
    return testsupport::LoadedLibraryCanUnloadNow(FRAME_TEST_ROOT "/pv/libtest_filter.so");
}

TEST_F(TestFilterLibrary, CreatedByProgIdAndCalledById)
{
    std::shared_ptr<platform::Dispatch> filter = platform::createObject("Trova.TestFilter");
    ASSERT_TRUE(filter);
    EXPECT_EQ(canUnloadNow(), 1);

    // Ids follow the order of ImportFilter's table: 1 is Load, 8 GetSource, 2 Plots, 3 Vectors, 12
    // GetVectorLength and 13 GetVectorData.
    EXPECT_EQ(filter->invoke(1, CallKind::Method, {Variant::fromString("missing")}).toInt(),
              filters::kFilterCannotOpen);
    // The same filter object is loaded again after a failed Load, which must not leave it
    // unusable.
    EXPECT_EQ(filter->invoke(1, CallKind::Method, {Variant::fromString("tiny")}).toInt(), filters::kFilterOk);
    EXPECT_EQ(filter->invoke(8, CallKind::Method).toString(), "tiny");
    std::string plots;
    EXPECT_EQ(filter->invoke(2, CallKind::Method, {Variant::fromStringRef(&plots)}).toInt(), 0);
    EXPECT_EQ(plots, "tran");
    std::string vectors;
    EXPECT_EQ(
        filter->invoke(3, CallKind::Method, {Variant::fromString("tran"), Variant::fromStringRef(&vectors)}).toInt(),
        0);
    // The first entry carries the scale flag (0x04) after its name; the second has no flag
    // character.
    EXPECT_EQ(vectors, "time\x04\nv(1)");
    // Here 10 is the number of points, not the result code of the same value.
    EXPECT_EQ(filter->invoke(12, CallKind::Method, {Variant::fromString("tran")}).toInt(), 10);

    filters::DataObjectSlot slot;
    // Captures slot by reference and passes its address, so the filter writes straight into the
    // variable checked below.
    const auto args = [&slot](std::int32_t start, std::int32_t count) {
        return platform::DispatchArgs{Variant::fromString("tran"), Variant::fromString("time"),
                                      Variant::fromString("v(1)"), Variant::fromString(""),
                                      Variant::fromInt(start),     Variant::fromInt(count),
                                      Variant::fromRef(&slot)};
    };
    // Asks for 100 points from index 4 of 10. The filter cuts this to the 6 that are left, indexes
    // 4 to 9, which is the axis count checked below.
    ASSERT_EQ(filter->invoke(13, CallKind::Method, args(4, 100)).toInt(), 0);
    ASSERT_TRUE(slot);
    const std::string block =
        slot->call("GetData", {Variant::fromString(std::string(filters::kPlotImageMimeType))}).toString();
    filters::PlotImageReader reader;
    ASSERT_TRUE(reader.open(block)) << reader.error();
    EXPECT_EQ(reader.plotName(), "tran");
    ASSERT_EQ(reader.axis(1).count, 6u);
    EXPECT_DOUBLE_EQ(reader.axis(1).real(0), 8e-3);
    EXPECT_DOUBLE_EQ(reader.axis(0).maximum, 9e-3);

    // The filter goes first on purpose: the data object alone must then hold the library's count
    // above zero, until slot is reset.
    filter.reset();
    EXPECT_EQ(canUnloadNow(), 1) << "the data object outlives the filter and keeps the library";
    slot.reset();
    EXPECT_EQ(canUnloadNow(), 0);
}

} // namespace
