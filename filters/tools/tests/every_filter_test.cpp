// filterctl over the four filter libraries of the staged install root, each
// on a small source of its own: an output listing, a CSDF file, a scope on
// the loopback address and a running simulation's session. Every command
// runs alone, as a user types it, so none relies on an earlier one.
#include "filters/tools/filter_ctl.h"

#include "filters/plotimage/plot_image.h"
#include "filters/vistrel/tests/fake_scope.h"
#include "platform/automation.h"
#include "platform/automation_bus.h"
#include "platform/visa.h"
#include "testsupport/fake_instrument.h"
#include "testsupport/install_root_scope.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

KORVALEN_TEST_APPLICATION(QCoreApplication);

namespace filters {
namespace {

using platform::CallKind;
using platform::Dispatch;
using platform::DispatchArgs;
using platform::DispatchTable;
using platform::MemberKind;
using platform::Variant;
using platform::VarType;

// The point rows give V(1) the values 1, 4 and 9 at 0, 1 ms and 2 ms, so the data test expects
// three points and a first row of 0 and 1.
constexpr const char* kListing = "rc\n.PRINT TRAN V(1) I(V1)\n.END\n\n**** TRANSIENT ANALYSIS\n\n"
                                 "time V(1) I(V1)\n0 1 0.5\n1e-3 4 0.25\n2e-3 9 0.125\n\n";

// Its categories are Volts, Amperes (both recommended) and Test Pts Only.
constexpr const char* kCsdf = "#H\nSOURCE='Simtrel4' VERSION='1.0'\nTITLE='rc'\n"
                              "TIME='13:05:07' DATE='12/01/2026'\nANALYSIS='Transient Analysis' SERIALNO='1'\n"
                              "ALLVALUES='NO' COMPLEXVALUES='NO' NODES='3'\n"
                              "SWEEPVAR='Time' SWEEPMODE='VAR_STEP'\nXBEGIN='0.0' XEND='2.0e-3'\n"
                              "#N\n'V(1)';'TP1' 'V(2)'\n'I(V1)'\n"
                              "#C 0.0 3\n1.0 10.0 0.5\n#C 1.0e-3 3\n4.0 11.0 0.25\n#C 2.0e-3 3\n9.0 12.0 0.125\n#;\n";

// The simulator's session as the live filter reaches it through the
// launcher (dispatch ids from 0): one plot "tran1" of three points.
struct SessionStandIn : Dispatch {
    // Written when SelectedPlot is put and returned when it is read; no other member looks at it,
    // so the data does not depend on the plot selected.
    std::string selected;

    // With ids starting at 0, an entry's index in the table is its dispatch id, so moving an entry
    // changes the id it answers to.
    platform::DispId firstDispId() const override { return 0; }
    const DispatchTable& dispatchTable() const override
    {
        // The table is built once and shared by all instances. Its handlers therefore capture
        // nothing and reach the instance through their Dispatch& argument.
        static const DispatchTable table = [] {
            // Twenty-five slots make 24, GetVectorData, the last valid index. Slots not filled
            // below stay "reserved" with a null handler, which holds the later ids in place.
            DispatchTable t(25, {"reserved", MemberKind::Method, {}, VarType::Empty, nullptr});
            t[14] = {"Source", MemberKind::Property, {}, VarType::String, [](Dispatch&, CallKind, DispatchArgs&) {
                         return Variant::fromString("rc.cir");
                     }};
            t[19] = {"Plots", MemberKind::Property, {}, VarType::String, [](Dispatch&, CallKind, DispatchArgs&) {
                         return Variant::fromString("tran1");
                     }};
            t[20] = {"SelectedPlot",
                     MemberKind::Property,
                     {},
                     VarType::String,
                     [](Dispatch& d, CallKind kind, DispatchArgs& a) {
                         // A put stores the name and then goes on to the same return as a get, so
                         // both kinds of call answer with the current selection.
                         if (kind == CallKind::PropertyPut)
                             static_cast<SessionStandIn&>(d).selected = a[0].toString();
                         return Variant::fromString(static_cast<SessionStandIn&>(d).selected);
                     }};
            // Names are separated by newlines. The hex escape ends at the backslash, so \x04 is
            // one byte; only time carries it, and only time is expected to be listed as a scale.
            // The test sees p(r1) only when it asks for the Power category.
            t[21] = {"Vectors", MemberKind::Property, {}, VarType::String, [](Dispatch&, CallKind, DispatchArgs&) {
                         return Variant::fromString("time\x04\nv(1)\np(r1)");
                     }};
            // The length is 3 whatever name is passed, and it has to agree with the bound k < 3 in
            // data().
            t[23] = {"GetVectorLength",
                     MemberKind::Method,
                     {VarType::String},
                     VarType::Int32,
                     [](Dispatch&, CallKind, DispatchArgs&) { return Variant::fromInt(3); }};
            // Only the third and fourth arguments, start and count, are used. The two names are
            // ignored, so the image holds time and v(1) whichever vectors were asked for.
            t[24] = {"GetVectorData",
                     MemberKind::Method,
                     {VarType::String, VarType::String, VarType::Int32, VarType::Int32},
                     VarType::Object,
                     [](Dispatch&, CallKind, DispatchArgs& a) { return data(a[2].toInt(), a[3].toInt()); }};
            return t;
        }();
        return table;
    }
    // time = k ms and v(1) = (k + 1)^2 for the points k from start on.
    static Variant data(std::int32_t start, std::int32_t count)
    {
        // The image is filled afresh for each call. A start of 1 with a count of 5 stops at the
        // third point and gives (0.001, 4) and (0.002, 9); a start of 3 or more gives axes without
        // points.
        auto image = std::make_shared<CPlotImageData>();
        image->SetStrings("rc.cir", "", "tran1", "Transient Analysis");
        image->SetupAxis(0, "time", false);
        image->SetupAxis(1, "v(1)", false);
        // Each pass adds one value to both axes, which keeps them equally long and pairs x with y
        // by position.
        for (std::int32_t k = start; k < 3 && k - start < count; ++k) {
            image->AddPoint(0, k * 1e-3);
            image->AddPoint(1, (k + 1) * (k + 1));
        }
        return Variant::fromObject(image);
    }
};

// The launcher's property SpiceAdvise (id 30).
struct LauncherStandIn : Dispatch {
    // One session lives as long as its launcher, and each read of SpiceAdvise hands out this same
    // object, so a plot selected through one reference is seen through the next.
    std::shared_ptr<Dispatch> session = std::make_shared<SessionStandIn>();

    platform::DispId firstDispId() const override { return 0; }
    const DispatchTable& dispatchTable() const override
    {
        static const DispatchTable table = [] {
            // Thirty-one slots are needed for index 30 to exist.
            DispatchTable t(31, {"reserved", MemberKind::Method, {}, VarType::Empty, nullptr});
            t[30] = {
                "SpiceAdvise", MemberKind::Property, {}, VarType::Object, [](Dispatch& d, CallKind, DispatchArgs&) {
                    return Variant::fromObject(static_cast<LauncherStandIn&>(d).session);
                }};
            return t;
        }();
        return table;
    }
};

// Puts all four sources in place for every test, whichever filters it runs. GoogleTest makes a new
// fixture for each test, so the launcher, session and fake scope are shared by the rows of one
// test but not between tests.
class EveryFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still
        // runs. TearDown must therefore cope with a launcher that was not registered and files
        // that were not written.
        ASSERT_TRUE(hive_.made());
        ASSERT_TRUE(scope_.listening());
        // The Vistrel rows give "-" as their source and so name no instrument; the fake scope has
        // to be among the configured resources before a command runs.
        ASSERT_TRUE(platform::visa::addConfiguredResource(scope_.resource(), "test scope"));
        ASSERT_TRUE(platform::sessionBusAvailable()) << "no session bus; run the test under dbus-run-session";
        std::string error;
        ASSERT_TRUE(platform::registerActiveObject("Marriks.Application", launcher_, &error)) << error;
        // The stream is a temporary, closed at the end of the statement, so the whole file is on
        // disk before a filter opens it. Binary mode keeps the newlines exactly as written.
        std::ofstream(listing_, std::ios::binary) << kListing;
        std::ofstream(csdf_, std::ios::binary) << kCsdf;
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the registration is withdrawn while
        // launcher_ still holds the object.
        platform::revokeActiveObject("Marriks.Application");
        // The overloads taking an error code do not throw, so a file that cannot be removed does
        // not end the test with an exception.
        std::error_code ignored;
        std::filesystem::remove(listing_, ignored);
        std::filesystem::remove(csdf_, ignored);
    }

    // The source a row names: a file's path, or "-".
    std::string source(const std::string& progId) const
    {
        // The Vistrel and Mirrel filters fall through to "-", since their data comes from an
        // instrument and a running session rather than a file.
        return progId == "Trova.PellmarkFilter" ? listing_.string()
               : progId == "Trova.DorrikFilter" ? csdf_.string()
                                                : "-";
    }

    struct Run {
        int exit;
        std::string out, err;
    };
    // Calls filterctl within the test process with new streams each time, so out and err hold the
    // text of this one command.
    Run run(const std::vector<std::string>& args) const
    {
        std::ostringstream out, err;
        const int exit = RunFilterCtl(args, out, err);
        return {exit, out.str(), err.str()};
    }

    // Members are constructed in the order declared and destroyed in reverse: the install root is
    // set before the hive and the scope exist and is given up after them.
    testsupport::InstallRootScope root_{KORVALEN_ROOT_DIR};
    testsupport::TemporaryHive hive_;
    testsupport::FakeInstrument scope_{testsupport::FakeInstrument::Mode::Answer,
                                       filters::vistrel::test::scopeReplies()};
    std::shared_ptr<LauncherStandIn> launcher_ = std::make_shared<LauncherStandIn>();
    std::filesystem::path listing_ = std::filesystem::temp_directory_path() / "every_filter.out";
    std::filesystem::path csdf_ = std::filesystem::temp_directory_path() / "every_filter.csd";
};

// Joins the arguments for failure messages; the space after the last one separates the command
// from the output appended to it.
std::string shown(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args)
        text += a + " ";
    return text;
}

// data is the first command a user gives: the filter is asked what it asks
// to be asked before its data (an oscilloscope reads only a channel that
// its last channel list reported as on).
TEST_F(EveryFilterTest, DataNeedsNoCommandBeforeIt)
{
    // The newlines around firstPoint make it match a whole row: without the first, "0\t1\n" would
    // also be found at the end of a row "10\t1", and without the last, "\n0\t1" would match the
    // start of "\n0\t10".
    struct Case {
        const char* progId;
        const char* plot;
        const char* x;
        const char* y;
        const char* firstPoint;
        std::size_t points;
    };
    // In the CSDF row, the first #C block holds 1.0, 10.0 and 0.5 for V(1) with its alias TP1,
    // V(2) and I(V1), so v(2) starts at 10. The plot is the ANALYSIS text with an underscore for
    // the blank, and vector names are asked for in lower case.
    const Case cases[] = {
        {"Trova.PellmarkFilter", "TRAN", "*", "V(1)", "\n0\t1\n", 3},
        {"Trova.DorrikFilter", "Transient_Analysis", "*", "v(2)", "\n0\t10\n", 3},
        {"Trova.VistrelFilter", "default", "*", "CH1", "\n0\t-1\n", 2500},
        {"Trova.MirrelFilter", "tran1", "time", "v(1)", "\n0\t1\n", 3},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> args{c.progId, source(c.progId), "data", c.plot, c.x, c.y};
        const Run r = run(args);
        EXPECT_EQ(r.exit, kCtlOk) << shown(args) << r.err;
        EXPECT_NE(r.out.find(c.firstPoint), std::string::npos) << shown(args) << r.out.substr(0, 300);
        // Counts the lines that are neither empty nor start with '#', which leaves out the header;
        // each comparison adds 0 or 1.
        std::size_t points = 0;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            points += !line.empty() && line[0] != '#';
        EXPECT_EQ(points, c.points) << shown(args);
    }
}

// Without --filters the vectors of the filter's recommended categories are
// listed (a CSDF file's unit categories, a listing's voltages, currents and
// others); --filters names the categories to take instead.
TEST_F(EveryFilterTest, VectorsTakeTheRecommendedCategoriesUnlessChosen)
{
    struct Case {
        std::vector<std::string> words; // after PROGID SOURCE
        const char* progId;
        const char* out;
    };
    // The output is compared whole, so order matters and an extra vector fails. The scale stays
    // listed whichever categories are chosen. "Test Pts Only" narrows the list instead of adding
    // to it: together with Volts it leaves tp1 and drops v(1) and v(2).
    const Case cases[] = {
        {{"vectors", "TRAN"}, "Trova.PellmarkFilter", "V(1)\nI(V1)\ntime\tscale\n"},
        {{"vectors", "TRAN", "--filters", "Currents"}, "Trova.PellmarkFilter", "I(V1)\ntime\tscale\n"},
        {{"vectors", "Transient_Analysis"}, "Trova.DorrikFilter", "time\tscale\nv(1)\nv(2)\ni(v1)\ntp1\ttest point\n"},
        {{"vectors", "Transient_Analysis", "--filters", "Amperes"}, "Trova.DorrikFilter", "time\tscale\ni(v1)\n"},
        {{"vectors", "Transient_Analysis", "--filters", "Volts,Test Pts Only"},
         "Trova.DorrikFilter",
         "time\tscale\ntp1\ttest point\n"},
        {{"vectors", "default"}, "Trova.VistrelFilter", "CH1\ttest point\nMATH\ttest point\n"},
        {{"vectors", "tran1"}, "Trova.MirrelFilter", "time\tscale\nv(1)\n"},
        {{"vectors", "tran1", "--filters", "Power,Other"}, "Trova.MirrelFilter", "time\tscale\np(r1)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{c.progId, source(c.progId)};
        args.insert(args.end(), c.words.begin(), c.words.end());
        const Run r = run(args);
        EXPECT_EQ(r.exit, kCtlOk) << shown(args) << r.err;
        EXPECT_EQ(r.out, c.out) << shown(args);
    }
}

// What a user mistypes is refused with what to give instead; an unlisted
// plot is refused rather than read as the CSDF filter's first plot.
TEST_F(EveryFilterTest, RefusalsSayWhatToGiveInstead)
{
    struct Case {
        const char* progId;
        std::vector<std::string> words; // after PROGID; "SOURCE" stands for the filter's source
        int exit;
        const char* errHolds;
    };
    // An unknown category ends with kCtlUsage, an unknown plot or vector with kCtlFilterError.
    // Choosing no category is no error: the exit is kCtlOk and the explanation goes to err. The
    // "-" in the first row is passed on as it stands, so the CSDF filter gets no file.
    const Case cases[] = {
        {"Trova.DorrikFilter", {"-", "plots"}, kCtlFilterError, "No source was chosen"},
        {"Trova.DorrikFilter",
         {"SOURCE", "vectors", "Transient"},
         kCtlFilterError,
         "the source has no plot \"Transient\"; its plots: Transient_Analysis\n"},
        {"Trova.DorrikFilter",
         {"SOURCE", "vectors", "Transient_Analysis", "--filters", "Voltages"},
         kCtlUsage,
         "no category \"Voltages\"; its categories: Test Pts Only, Volts, Amperes\n"},
        {"Trova.DorrikFilter",
         {"SOURCE", "vectors", "Transient_Analysis", "--filters", ""},
         kCtlOk,
         "lists no vectors of the categories chosen (none); the filter's categories: Test Pts Only, Volts, Amperes\n"},
        {"Trova.VistrelFilter",
         {"SOURCE", "vectors", "default", "--filters", "Volts"},
         kCtlUsage,
         "no category \"Volts\"; it has none\n"},
        {"Trova.VistrelFilter",
         {"SOURCE", "data", "default", "*", "CH2"},
         kCtlFilterError,
         "\"CH2\" is not among the vectors that \"filterctl Trova.VistrelFilter - vectors default\" lists\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{c.progId};
        for (const std::string& word : c.words)
            args.push_back(word == "SOURCE" ? source(c.progId) : word);
        const Run r = run(args);
        EXPECT_EQ(r.exit, c.exit) << shown(args) << r.err;
        // Only part of the message has to match. In the last row the suggested command contains
        // "-" because source() gives that for the Vistrel filter.
        EXPECT_NE(r.err.find(c.errHolds), std::string::npos) << shown(args) << r.err;
    }
}

} // namespace
} // namespace filters
