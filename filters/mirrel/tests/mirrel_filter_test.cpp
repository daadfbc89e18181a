// The live-simulation filter against a launcher and a session made in the
// test: what it asks of them and what it makes of their answers.
#include "filters/mirrel/mirrel_filter.h"
#include "testsupport/install_root_scope.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace filters {
namespace {

using platform::CallKind;
using platform::Dispatch;
using platform::DispatchArgs;
using platform::DispatchTable;
using platform::MemberKind;
using platform::Variant;
using platform::VarType;

// A data object standing for the session's plot image.
struct FakeData : Dispatch {
    const DispatchTable& dispatchTable() const override
    {
        // No member is called on this object; the tests only look at whether they were given one,
        // so the table can stay empty.
        static const DispatchTable table = {};
        return table;
    }
};

// The session's members at their dispatch ids (the interface numbers from 0).
struct FakeSession : Dispatch {
    std::string source = "RC.CIR";
    std::string plots = "tran1\nop1";
    std::string vectors;
    std::string selected;
    std::vector<std::string> data_calls;
    // Set to false, the session still answers the data calls but with a null object, which the
    // filter has to report as 14.
    bool gives_data = true;

    // With ids counted from 0, an entry's index in the table is its dispatch id.
    platform::DispId firstDispId() const override { return 0; }
    const DispatchTable& dispatchTable() const override
    {
        // Built once and shared by all sessions, so the handlers capture nothing and reach their
        // object through self(d).
        static const DispatchTable table = [] {
            // Fills ids 0 to 24 with placeholders that have no handler; the ids the filter uses
            // are then overwritten. The size has to exceed the highest id set below.
            DispatchTable t(25, {"reserved", MemberKind::Method, {}, VarType::Empty, nullptr});
            t[14] = {"Source", MemberKind::Property, {}, VarType::String, [](Dispatch& d, CallKind, DispatchArgs&) {
                         return Variant::fromString(self(d).source);
                     }};
            t[19] = {"Plots", MemberKind::Property, {}, VarType::String, [](Dispatch& d, CallKind, DispatchArgs&) {
                         return Variant::fromString(self(d).plots);
                     }};
            t[20] = {"SelectedPlot",
                     MemberKind::Property,
                     {},
                     VarType::String,
                     [](Dispatch& d, CallKind kind, DispatchArgs& a) {
                         // Reads and writes arrive at one handler; only a put carries a[0], so the
                         // kind is tested before it is used.
                         if (kind == CallKind::PropertyPut)
                             self(d).selected = a[0].toString();
                         return Variant::fromString(self(d).selected);
                     }};
            t[21] = {"Vectors", MemberKind::Property, {}, VarType::String, [](Dispatch& d, CallKind, DispatchArgs&) {
                         return Variant::fromString(self(d).vectors);
                     }};
            t[22] = {"GetVector",
                     MemberKind::Method,
                     {VarType::String, VarType::String},
                     VarType::Object,
                     [](Dispatch& d, CallKind, DispatchArgs& a) {
                         // The word whole tells a GetVector call from a ranged GetVectorData call
                         // in data_calls.
                         return self(d).answer("whole " + a[0].toString() + " " + a[1].toString());
                     }};
            t[23] = {"GetVectorLength",
                     MemberKind::Method,
                     {VarType::String},
                     VarType::Int32,
                     [](Dispatch&, CallKind, DispatchArgs& a) {
                         // The length of the name itself serves as the answer, so the result shows
                         // which argument arrived: v(12) gives 5.
                         return Variant::fromInt(static_cast<std::int32_t>(a[0].toString().size()));
                     }};
            t[24] = {"GetVectorData",
                     MemberKind::Method,
                     {VarType::String, VarType::String, VarType::Int32, VarType::Int32},
                     VarType::Object,
                     [](Dispatch& d, CallKind, DispatchArgs& a) {
                         return self(d).answer(a[0].toString() + " " + a[1].toString() + " " +
                                               std::to_string(a[2].toInt()) + " " + std::to_string(a[3].toInt()));
                     }};
            return t;
        }();
        return table;
    }
    static FakeSession& self(Dispatch& d) { return static_cast<FakeSession&>(d); }
    Variant answer(const std::string& call)
    {
        // Prefixing the plot selected at that moment shows that the filter selected it before
        // asking for data.
        data_calls.push_back(selected + ": " + call);
        return gives_data ? Variant::fromObject(std::make_shared<FakeData>()) : Variant::fromObject(nullptr);
    }
};

// The launcher's property SpiceAdvise at id 30; gone: every call fails.
struct FakeLauncher : Dispatch {
    std::shared_ptr<Dispatch> session;
    bool gone = false;

    platform::DispId firstDispId() const override { return 0; }
    const DispatchTable& dispatchTable() const override
    {
        static const DispatchTable table = [] {
            DispatchTable t(31, {"reserved", MemberKind::Method, {}, VarType::Empty, nullptr});
            t[30] = {
                "SpiceAdvise", MemberKind::Property, {}, VarType::Object, [](Dispatch& d, CallKind, DispatchArgs&) {
                    auto& launcher = static_cast<FakeLauncher&>(d);
                    // A launcher that has ended is imitated by the error itself, unlike a null
                    // session, where the call succeeds.
                    if (launcher.gone)
                        throw platform::DispatchError(platform::DispatchStatus::ServerUnavailable, "gone");
                    return Variant::fromObject(launcher.session);
                }};
            return t;
        }();
        return table;
    }
};

struct Attached {
    Attached()
    {
        launcher->session = session;
        // EXPECT is used because ASSERT returns from the function, which GoogleTest does not allow
        // in a constructor.
        EXPECT_EQ(filter.Load("ignored.raw"), 0);
    }
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
    // Declared after launcher, which the finder reads through this at Load. The captured pointer
    // ties the filter to this very Attached, so the struct must not be copied or moved while the
    // filter is used.
    CSpiceFilter filter{[this] { return std::static_pointer_cast<Dispatch>(launcher); }};
};

TEST(MirrelVectorList, CategoriesAndTestPointFlags)
{
    const SessionCategories defaults;
    SessionCategories test_points_only;
    // Everything but subcircuits is on, so what the first flag removes is seen alone: v(1) falls
    // out for want of a flag, while x1:n2 falls out by its colon.
    test_points_only.selected = {true, true, true, true, false, true};
    SessionCategories with_subcircuits = defaults;
    with_subcircuits.selected[SessionCategories::kSubcircuit] = true;
    SessionCategories powers_only;
    powers_only.selected = {false, false, false, true, false, false};
    struct Case {
        const char* what;
        std::string list;
        SessionCategories categories;
        std::string expected;
    };
    // Entries are written as the session sends them. In the row of the test-point bit, n1\x01
    // becomes n1\x03, v(2)#1 is left alone for its bracket, and vdd gains \x02. In the power row
    // pin is dropped, as only p( counts; watts stays and brings the count to two, so the list is
    // not emptied.
    const Case cases[] = {
        {"the usual choice", "time\x04\nv(1)\ni(v1)\np(r1)\nout", defaults, "time\x04\nv(1)\ni(v1)\nout\x02\n"},
        {"test points only", "time\x04\nv(1)\ni(v1)\np(r1)\nout\nx1:n2", test_points_only, "time\x04\nout\x02\n"},
        {"subcircuit names dropped", "v(1)\nx1:out\nin", defaults, "v(1)\nin\x02\n"},
        {"subcircuit names kept", "v(1)\nx1:out\nin", with_subcircuits, "v(1)\nx1:out\x02\nin\x02\n"},
        {"a flag gains the test-point bit", "n1\x01\nv(2)#1\nvdd", defaults, "n1\x03\nv(2)#1\nvdd\x02\n"},
        {"powers by p( or w", "p(r1)\nwatts\npin\n", powers_only, "p(r1)\nwatts\x02\n"},
        {"case is ignored", "V(1)\nI(v1)\n", defaults, "V(1)\nI(v1)\n"},
        {"one name only gives nothing", "v(1)\np(r1)\n", defaults, ""},
        {"a closing line feed is no name", "v(1)\nv(2)\n", defaults, "v(1)\nv(2)\n"},
        {"empty", "", defaults, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterSessionVectors(c.list, c.categories), c.expected) << c.what;
}

TEST(MirrelFilter, CategoryListsAndChoice)
{
    CSpiceFilter filter([] { return std::shared_ptr<Dispatch>(); });
    EXPECT_EQ(filter.UsableFilters(), "Test Pts Only\nVoltage\nCurrent\nPower\nSubcircuit\nOther\n");
    EXPECT_EQ(filter.RecommendedFilters(), "FTTFFT");
    // The order given does not matter, and the lower-case voltage matches no name: the letters
    // follow kNames, so Test Pts Only, Power and Other are T.
    filter.SetFilters("Power\nTest Pts Only\nvoltage\nOther");
    EXPECT_EQ(filter.RecommendedFilters(), "TFFTFT");
    filter.SetFilters("");
    EXPECT_EQ(filter.RecommendedFilters(), "FFFFFF");
    EXPECT_EQ(filter.UsableModifiers("tran1"), "Mag*\nReal*\nImag*\nPhase*\ndB*");
}

TEST(MirrelFilter, WithoutLauncherOrSessionEveryRequestFails)
{
    // Three ways to have no session: a finder that gives null, a launcher whose session is null,
    // and a filter whose Load was never called although its finder would succeed. All three must
    // answer alike.
    CSpiceFilter unattached([] { return std::shared_ptr<Dispatch>(); });
    EXPECT_EQ(unattached.Load(""), 17);

    auto launcher = std::make_shared<FakeLauncher>();
    CSpiceFilter no_session([&] { return std::static_pointer_cast<Dispatch>(launcher); });
    ASSERT_EQ(no_session.Load(""), 0);

    CSpiceFilter never_loaded([&] { return std::static_pointer_cast<Dispatch>(launcher); });
    for (CSpiceFilter* filter : {&unattached, &no_session, &never_loaded}) {
        std::string text = "kept";
        std::shared_ptr<Dispatch> data;
        EXPECT_EQ(filter->Plots(text), 17);
        EXPECT_EQ(filter->Vectors("tran1", text), 17);
        EXPECT_EQ(filter->GetVectorData("tran1", "time", "v(1)", "", 0, 10, data), 17);
        EXPECT_EQ(filter->GetVector("tran1", "time", "v(1)", "", data), 17);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(filter->GetVectorLength("v(1)"), 17);
        EXPECT_EQ(filter->GetSource(), "");
    }
}

TEST(MirrelFilter, RequestsGoToTheSessionOnTheChosenPlot)
{
    Attached a;
    a.session->vectors = "time\x04\nv(1)\nout";
    std::string text;
    EXPECT_EQ(a.filter.Plots(text), 0);
    EXPECT_EQ(text, "tran1\nop1");
    EXPECT_EQ(a.filter.GetSource(), "RC.CIR");
    EXPECT_EQ(a.filter.Vectors("tran1", text), 0);
    EXPECT_EQ(a.session->selected, "tran1");
    EXPECT_EQ(text, "time\x04\nv(1)\nout\x02\n");
    EXPECT_EQ(a.filter.GetVectorLength("v(12)"), 5);

    std::shared_ptr<Dispatch> data;
    // The z argument must not turn up in data_calls below, and the large start and count must
    // arrive unclipped.
    EXPECT_EQ(a.filter.GetVectorData("op1", "time", "v(1)", "ignored", 100000, 100000, data), 0);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(a.filter.GetVector("tran1", "time", "out", "", data), 0);
    EXPECT_EQ(a.session->data_calls,
              (std::vector<std::string>{"op1: time v(1) 100000 100000", "tran1: whole time out"}));

    a.session->gives_data = false;
    // Here data still holds the object of the previous request, so the null checked next proves
    // that the slot was cleared.
    EXPECT_EQ(a.filter.GetVectorData("tran1", "time", "nosuch", "", 0, 10, data), 14);
    EXPECT_EQ(data, nullptr);
}

// The session is asked for at every request: a run that ends is seen at once.
TEST(MirrelFilter, ASessionThatGoesIsSeenAtTheNextRequest)
{
    Attached a;
    std::string text;
    ASSERT_EQ(a.filter.Plots(text), 0);
    // Only the launcher's session goes; the filter keeps its link, so putting the session back
    // below is enough and Load is not called again.
    a.launcher->session.reset();
    EXPECT_EQ(a.filter.Plots(text), 17);
    a.launcher->session = a.session;
    EXPECT_EQ(a.filter.Plots(text), 0);
    // Now the property call itself throws; the filter turns that into the same 17.
    a.launcher->gone = true;
    EXPECT_EQ(a.filter.Plots(text), 17);
    EXPECT_EQ(a.filter.GetVectorLength("v(1)"), 17);
}

} // namespace
} // namespace filters

namespace filters {
namespace {

// The library as the viewer makes it: by ProgID from the install root's
// pv/ folder, called by dispatch id. No launcher runs for the test.
TEST(MirrelLibrary, MadeByProgIdAndCalledById)
{
    std::shared_ptr<Dispatch> filter;
    {
        // The scope ends once the filter is made, so the calls below run after it has closed.
        const testsupport::InstallRootScope root(KORVALEN_ROOT_DIR);
        filter = platform::createObject(kMirrelProgId);
    }
    ASSERT_NE(filter, nullptr);

    EXPECT_EQ(filter->invoke(5, CallKind::Method).toString(),
              "Test Pts Only\nVoltage\nCurrent\nPower\nSubcircuit\nOther\n");
    EXPECT_EQ(filter->invoke(6, CallKind::Method).toString(), "FTTFFT");
    std::string plots = "kept";
    // The filter was never loaded, so it holds no launcher and answers 17 without looking for one.
    EXPECT_EQ(filter->invoke(2, CallKind::Method, {Variant::fromStringRef(&plots)}).toInt(), 17);
    EXPECT_EQ(filter->invoke(12, CallKind::Method, {Variant::fromString("v(1)")}).toInt(), 17);
}

} // namespace
} // namespace filters
