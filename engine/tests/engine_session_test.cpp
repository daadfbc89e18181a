// The engine's session object over the session bus: Tessaly4 is started as
// the launcher starts it, hands its session to the launcher's automation
// object (served by this test process), and is then driven through it.
#include "common/ipc_billboard.h"
#include "engine/tests/listing_reader.h"
#include "engine/tests/session_test_support.h"
#include "filters/mirrel/mirrel_filter.h"
#include "filters/plotimage/plot_image_reader.h"
#include "launcher/launcher_state.h"
#include "launcher/ui/marriks_automation.h"
#include "platform/automation_bus.h"
#include "platform/process.h"
#include "platform/tests/private_session_bus.h"
#include "script/script.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using platform::Variant;

const std::string kSessionEngine = std::string(KORVALEN_ROOT_DIR) + "/sm/Tessaly4";

// One axis of a plot-image block.
struct BlockAxis {
    std::string name;
    std::int32_t unitCode = 0;
    bool complex = false;
    std::vector<double> values; // reals, or real and imaginary parts in turn
    double minimum = 0, maximum = 0;
};

// The axes of a plot-image block, read through the checked reader; a block
// it rejects fails the test.
std::vector<BlockAxis> readBlock(const std::string& b, std::string* plotName = nullptr)
{
    filters::PlotImageReader reader;
    EXPECT_TRUE(reader.open(b)) << reader.error();
    if (plotName)
        *plotName = reader.plotName();
    std::vector<BlockAxis> axes;
    for (std::size_t a = 0; a < 3; ++a) {
        const filters::PlotImageReader::Axis& in = reader.axis(a);
        BlockAxis axis;
        axis.name = in.name;
        axis.unitCode = in.unitCode;
        axis.complex = in.complex;
        if (in.inUse)
            in.appendValues(axis.values);
        axis.minimum = in.minimum;
        axis.maximum = in.maximum;
        axes.push_back(axis);
    }
    return axes;
}

class EngineSessionTest : public ::testing::Test {
protected:
    // A bus of the test's own, so that its stand-in launcher does not meet
    // the launchers of other tests on the shared session bus.
    static void TearDownTestSuite() { bus_.Stop(); }

    static void SetUpTestSuite()
    {
        bus_.Start();
        static int argc = 1;
        static char arg0[] = "engine_session_test";
        static char* argv[] = {arg0, nullptr};
        if (QCoreApplication::instance() == nullptr)
            new QCoreApplication(argc, argv);
        if (platform::sessionBusAvailable()) {
            platform::setBusCallTimeout(korvalen::test::kEventCeilingMs);
            launcher::RegisterAutomation(launcher::Launcher(), "engine session test");
        }
    }

    void SetUp() override
    {
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus; run the test under dbus-run-session, as ctest does";
        ASSERT_NE(launcher::MarriksObject(launcher::Launcher()), nullptr);
        launcher::MarriksObject(launcher::Launcher())->spiceAdvise.reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("tessaly4-session-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    void TearDown() override
    {
        if (mailbox_.isOpen())
            mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
        if (engine_.started()) {
            waitFor([&] { return !engine_.running(); });
            if (engine_.running())
                engine_.terminate();
        }
        mailbox_.release();
        fs::remove_all(folder_);
    }

    // Waits while serving the bus (the engine calls into this process).
    static bool waitFor(const std::function<bool()>& condition) { return enginetest::ServeUntil(condition); }

    // Starts the engine on a deck and waits for its session.
    std::shared_ptr<platform::Dispatch> start(const std::string& text, std::vector<std::string> options = {})
    {
        netlist_ = (folder_ / "deck.cir").string();
        std::ofstream(netlist_, std::ios::binary) << text;
        EXPECT_TRUE(mailbox_.open(IpcBillboard::uniqueBillboardName(netlist_)).ok());
        // The launcher marks its presence in the mailbox; only then does the
        // engine bring up its session.
        mailbox_.setByte(IpcBillboard::kLauncherPresent, IpcBillboard::kLauncherMark);
        options.push_back("-uniquebill");
        options.push_back(netlist_);
        std::string error;
        engine_ = platform::Process::start(kSessionEngine, options, {}, &error);
        EXPECT_TRUE(engine_.started()) << error;
        EXPECT_TRUE(waitFor([] { return launcher::MarriksObject(launcher::Launcher())->spiceAdvise != nullptr; }))
            << "the engine did not hand over its session";
        return launcher::MarriksObject(launcher::Launcher())->spiceAdvise;
    }

    bool runDone()
    {
        return waitFor([&] { return mailbox_.byte(IpcBillboard::kCompletionStatus) != 0; });
    }

    static std::string send(platform::Dispatch& session, const std::string& commands)
    {
        session.call("SendCommand", {Variant::fromString(commands)});
        return session.get("OutputText").toString();
    }

    static std::vector<BlockAxis> data(platform::Dispatch& session, const std::string& x, const std::string& y,
                                       int start = 0, int count = 1 << 30, std::string* plotName = nullptr)
    {
        const std::shared_ptr<platform::Dispatch> object =
            session
                .call("GetVectorData", {Variant::fromString(x), Variant::fromString(y), Variant::fromInt(start),
                                        Variant::fromInt(count)})
                .toObject();
        if (!object)
            return {};
        const Variant format = Variant::fromString(std::string(filters::kPlotImageMimeType));
        return readBlock(object->call("GetData", {format}).toString(), plotName);
    }

    static inline platformtest::PrivateSessionBus bus_;
    fs::path folder_;
    std::string netlist_;
    IpcBillboard mailbox_;
    platform::Process engine_;
};

constexpr const char* kRcDeck = "rc session\nV1 in 0 DC 1 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 1k\nC1 out 0 1u\n"
                                ".tran 10u 5m\n.end\n";

void expectSameValues(const std::vector<double>& expected, const std::vector<double>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-14 * std::max(std::fabs(expected[i]), 1e-300)) << "point " << i;
}

// The value after the last "=" of a printed line, as the Alter dialog reads it.
double printedValue(const std::string& text)
{
    const std::size_t eq = text.rfind('=');
    return eq == std::string::npos ? NAN : listing_test::spiceNumber(text.substr(eq + 1)).value_or(NAN);
}

// The value of y at x, linearly between the points around it.
double valueAt(const std::vector<BlockAxis>& axes, double x)
{
    const std::vector<double>& xs = axes[0].values;
    const std::vector<double>& ys = axes[1].values;
    for (std::size_t i = 1; i < xs.size(); ++i)
        if (xs[i] >= x)
            return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
    return NAN;
}

TEST_F(EngineSessionTest, PausedStartRunsByCallAndServesPlotsVectorsAndData)
{
    std::shared_ptr<platform::Dispatch> session = start(kRcDeck);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->get("Name").toString(), "Tessaly4");
    EXPECT_EQ(session->get("Source").toString(), netlist_);
    EXPECT_EQ(session->get("PlotNames").toString(), "");
    // Still paused: nothing has run.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), 0);

    // While it lives the simulator answers to its running-object name.
    EXPECT_TRUE(platform::isObjectRunning("Simtrel4.Application.1"));

    session->call("Run");
    ASSERT_TRUE(runDone());
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), IpcBillboard::kStatusShowOutput);
    EXPECT_EQ(session->get("PlotNames").toString(), "tran1\n");
    EXPECT_EQ(session->invoke(19, platform::CallKind::PropertyGet).toString(), "tran1");
    EXPECT_EQ(session->invoke(17, platform::CallKind::PropertyGet).toString(), "tran1");
    const std::string vectors = session->invoke(21, platform::CallKind::PropertyGet).toString();
    EXPECT_EQ(vectors, std::string("time\x04\n") + "v(in)\nv(out)\ni(v1)\n");

    // The data equal the listing's columns.
    std::string plotName;
    const std::vector<BlockAxis> axes = data(*session, "", "v(out)", 0, 1 << 30, &plotName);
    ASSERT_EQ(axes.size(), 3u);
    EXPECT_EQ(plotName, "tran1");
    EXPECT_EQ(axes[0].name, "time");
    EXPECT_EQ(axes[0].unitCode, 3);
    EXPECT_EQ(axes[1].name, "v(out)");
    EXPECT_EQ(axes[1].unitCode, 2);
    EXPECT_TRUE(axes[2].name.empty());
    const auto listing = listing_test::ListingReader::load(netlist_.substr(0, netlist_.size() - 4) + ".out");
    ASSERT_TRUE(listing.has_value());
    listing_test::Column x;
    const auto column = listing->column("TRAN", "*", "v(out)", &x);
    ASSERT_TRUE(column.has_value());
    expectSameValues(column->real, axes[1].values);
    expectSameValues(x.real, axes[0].values);
    EXPECT_EQ(session->call("GetVectorLength", {Variant::fromString("v(out)")}).toInt(),
              static_cast<int>(column->real.size()));
    EXPECT_NEAR(valueAt(axes, 1e-3), 1.0 - std::exp(-1.0), 5e-3);

    // A slice, and requests that name nothing.
    const std::vector<BlockAxis> slice = data(*session, "time", "v(out)", 5, 10);
    ASSERT_EQ(slice.size(), 3u);
    expectSameValues(std::vector<double>(column->real.begin() + 5, column->real.begin() + 15), slice[1].values);
    EXPECT_TRUE(data(*session, "", "nosuch").empty());
    EXPECT_TRUE(data(*session, "nosuch", "v(out)").empty());
    EXPECT_TRUE(data(*session, "", "v(out)", -1, 5).empty());
    EXPECT_EQ(session->call("GetVectorLength", {Variant::fromString("nosuch")}).toInt(), -1);
}

// The viewer's live-simulation filter reads the running engine's session:
// its plots, vectors, flags and values are those of the raw file that the
// same run writes.
TEST_F(EngineSessionTest, LiveFilterReadsWhatTheRawFileOfTheRunHolds)
{
    std::shared_ptr<platform::Dispatch> session = start(kRcDeck);
    ASSERT_NE(session, nullptr);
    session->call("Run");
    ASSERT_TRUE(runDone());
    const std::string raw = (folder_ / "run.raw").string();
    send(*session, "setplot tran1\r\nwrite " + raw + "\r\n");
    ASSERT_TRUE(fs::exists(raw)) << session->get("ErrorText").toString();

    filters::CSpiceFilter filter;
    ASSERT_EQ(filter.Load(""), 0);
    EXPECT_EQ(filter.GetSource(), netlist_);
    std::string plots, vectors;
    ASSERT_EQ(filter.Plots(plots), 0);
    EXPECT_EQ(plots, "tran1");
    ASSERT_EQ(filter.Vectors("tran1", vectors), 0);

    script::StringSink sink;
    script::ScriptSession reader(&sink);
    ASSERT_TRUE(script::load_raw_file(raw)) << sink.transcript;
    const script::ScriptPlot* plot = script::plot_cur();
    std::vector<std::string> expected_list;
    for (const script::ScriptVector* v = plot->vectors; v; v = v->next)
        expected_list.push_back(v->name + (v == plot->default_scale ? "\x04" : ""));
    std::vector<std::string> listed;
    for (const std::string_view entry : filters::SplitFilterList(vectors))
        listed.emplace_back(entry);
    std::sort(expected_list.begin(), expected_list.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected_list);

    for (const script::ScriptVector* v = plot->vectors; v; v = v->next) {
        SCOPED_TRACE(v->name);
        EXPECT_EQ(filter.GetVectorLength(v->name), v->length);
        std::shared_ptr<platform::Dispatch> object;
        ASSERT_EQ(filter.GetVectorData("tran1", "", v->name, "", 0, 1 << 30, object), 0);
        const Variant format = Variant::fromString(std::string(filters::kPlotImageMimeType));
        const std::vector<BlockAxis> axes = readBlock(object->call("GetData", {format}).toString(), nullptr);
        ASSERT_EQ(axes.size(), 3u);
        expectSameValues(std::vector<double>(v->re(), v->re() + v->length), axes[1].values);
        const script::ScriptVector* scale = plot->default_scale;
        expectSameValues(std::vector<double>(scale->re(), scale->re() + scale->length), axes[0].values);
    }
    std::shared_ptr<platform::Dispatch> none;
    EXPECT_EQ(filter.GetVectorData("tran1", "", "nosuch", "", 0, 10, none), 14);

    // The viewer's reader asks for the plot's point count by the plot's
    // name and for the plot's own scale as x "*".
    const script::ScriptVector* scale = plot->default_scale;
    EXPECT_EQ(filter.GetVectorLength("tran1"), scale->length);
    EXPECT_EQ(filter.GetVectorLength("tran2"), -1);
    std::shared_ptr<platform::Dispatch> object;
    ASSERT_EQ(filter.GetVectorData("tran1", "*", "v(out)", "", 0, 1 << 30, object), 0);
    const Variant format = Variant::fromString(std::string(filters::kPlotImageMimeType));
    const std::vector<BlockAxis> axes = readBlock(object->call("GetData", {format}).toString(), nullptr);
    ASSERT_EQ(axes.size(), 3u);
    EXPECT_EQ(axes[0].name, scale->name);
    expectSameValues(std::vector<double>(scale->re(), scale->re() + scale->length), axes[0].values);
}

TEST_F(EngineSessionTest, CommandsRunInTheInterpreterAndTheSimulator)
{
    std::shared_ptr<platform::Dispatch> session = start(kRcDeck, {"/xa"});
    ASSERT_TRUE(runDone());

    // The interpreter over the engine's vectors.
    EXPECT_NE(send(*session, "let twice = v(out) * 2\r\nprint twice[0] v(out)[0]\r\n").find("twice[0] = 0"),
              std::string::npos);
    EXPECT_EQ(session->get("ErrorText").toString(), "");
    EXPECT_NE(send(*session, "display twice").find("twice"), std::string::npos);
    send(*session, "display nosuch");
    EXPECT_NE(session->get("ErrorText").toString().find("rror"), std::string::npos);

    // The operating point as the schematic editor asks for it.
    send(*session, "setplot op");
    EXPECT_EQ(session->get("ErrorText").toString().rfind("Error:", 0), 0u);
    send(*session, "op");
    EXPECT_EQ(session->get("ErrorText").toString(), "");
    const std::string value = send(*session, "print spval out");
    ASSERT_NE(value.find('='), std::string::npos) << value;
    EXPECT_DOUBLE_EQ(*listing_test::spiceNumber(value.substr(value.find('=') + 1)), 1.0);
    EXPECT_NE(send(*session, "setplot").find("Current op1\t"), std::string::npos);
    EXPECT_NE(send(*session, "show r1").find("resistance"), std::string::npos);
    // ngspice's names of the same vectors.
    EXPECT_DOUBLE_EQ(printedValue(send(*session, "print out")), 1.0);
    EXPECT_DOUBLE_EQ(printedValue(send(*session, "print v1#branch")), 0.0);
    EXPECT_EQ(session->get("ErrorText").toString(), "");
    // A measurement as written by hand, blanks around "=" and all.
    send(*session, "setplot tran1\nmeas tran vout1m find v(out) at = 1m\nsetplot op1");
    EXPECT_EQ(session->get("ErrorText").toString(), "");
    EXPECT_NEAR(printedValue(send(*session, "print tran1.vout1m")), 1.0 - std::exp(-1.0), 5e-3);

    // The current plot by property.
    session->invoke(17, platform::CallKind::PropertyPut, {Variant::fromString("tran1")});
    EXPECT_EQ(session->invoke(17, platform::CallKind::PropertyGet).toString(), "tran1");
    EXPECT_THROW(session->invoke(17, platform::CallKind::PropertyPut, {Variant::fromString("nosuch")}),
                 platform::DispatchError);
    EXPECT_EQ(session->get("PlotNames").toString(), "op1\ntran1\n");

    // A graph command without a graph answers its own message.
    send(*session, "linkmaster");
    EXPECT_NE(session->get("ErrorText").toString().find("There is no active plot."), std::string::npos);
    // Commands that would start programs never reach ngspice.
    send(*session, "shell touch " + (folder_ / "made").string());
    EXPECT_FALSE(fs::exists(folder_ / "made"));
}

TEST_F(EngineSessionTest, AlterAndANewRunChangeTheResult)
{
    std::shared_ptr<platform::Dispatch> session = start(kRcDeck, {"/xa"});
    ASSERT_TRUE(runDone());
    EXPECT_DOUBLE_EQ(printedValue(send(*session, "print @r1[resistance]")), 1000.0);

    // As the Alter dialog sends it: lines ended by CR.
    const std::string output =
        send(*session, "setplot tran\ralter @r1[resistance] = 2k\rrun start\rlet vout_r1_2k = v(out)\r\n");
    const std::string messages = session->get("ErrorText").toString();
    EXPECT_EQ(messages.find("abort"), std::string::npos) << messages;
    EXPECT_DOUBLE_EQ(printedValue(send(*session, "print @r1[resistance]")), 2000.0) << output << messages;
    EXPECT_EQ(session->get("CurrentPlot").toString(), "tran2");
    const std::vector<BlockAxis> altered = data(*session, "", "vout_r1_2k");
    ASSERT_EQ(altered.size(), 3u) << output << messages << send(*session, "display");
    EXPECT_NEAR(valueAt(altered, 1e-3), 1.0 - std::exp(-0.5), 5e-3);

    // The first run's plot is still there, unchanged.
    session->put("CurrentPlot", Variant::fromString("tran1"));
    EXPECT_NEAR(valueAt(data(*session, "", "v(out)"), 1e-3), 1.0 - std::exp(-1.0), 5e-3);

    // The temperature, as the dialog restores it.
    send(*session, "set temp=25");
    EXPECT_NE(send(*session, "print $temp").find("25"), std::string::npos);
    session->call("Alter", {Variant::fromString("@r1[resistance] = 1k")});
    EXPECT_EQ(session->get("ErrorText").toString(), "");
}

TEST_F(EngineSessionTest, LiveDataPauseRunStopAndQuitByCall)
{
    // Four million steps: long enough that the Stop below, sent once the
    // run has gone on, always comes before the end.
    std::shared_ptr<platform::Dispatch> session =
        start("long run\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n.tran 1u 4 0 1u\n.end\n", {"/xa"});
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(waitFor([&] { return session->get("Busy").toBool(); }));

    // Held by a pause: the data so far can be read, and do not grow.
    session->call("Pause");
    ASSERT_TRUE(waitFor([&] { return session->get("Paused").toBool(); }));
    EXPECT_EQ(session->get("CurrentPlot").toString(), "tran1");
    const int held = session->call("GetVectorLength", {Variant::fromString("time")}).toInt();
    EXPECT_GT(held, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(session->call("GetVectorLength", {Variant::fromString("time")}).toInt(), held);
    EXPECT_EQ(session->get("Vectors").toString(), std::string("time\x04\n") + "v(in)\nv(out)\ni(v1)\n");
    // Commands for the simulator wait for the run; the interpreter's do not.
    send(*session, "op");
    EXPECT_NE(session->get("ErrorText").toString().find("busy"), std::string::npos);

    // On again: the run goes on; a stop ends it early with what it has made.
    session->call("Run");
    ASSERT_TRUE(waitFor([&] { return !session->get("Paused").toBool(); }));
    ASSERT_TRUE(
        waitFor([&] { return session->call("GetVectorLength", {Variant::fromString("time")}).toInt() > held; }));
    session->call("Stop");
    ASSERT_TRUE(runDone());
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), IpcBillboard::kStatusShowOutput);
    const int stopped = session->call("GetVectorLength", {Variant::fromString("time")}).toInt();
    EXPECT_GT(stopped, held);
    EXPECT_LT(stopped, 4000000);
    const auto listing = listing_test::ListingReader::load(netlist_.substr(0, netlist_.size() - 4) + ".out");
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(listing->column("TRAN", "*", "v(out)")->real.size(), static_cast<std::size_t>(stopped));

    // Quit: the engine ends and takes its session back from the launcher.
    session->call("Quit");
    ASSERT_TRUE(waitFor([&] { return !engine_.running(); }));
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorRunning) & 0x01, 0);
    EXPECT_TRUE(waitFor([] { return launcher::MarriksObject(launcher::Launcher())->spiceAdvise == nullptr; }));
    EXPECT_TRUE(waitFor([] { return !platform::isObjectRunning("Simtrel4.Application.1"); }));
}

TEST_F(EngineSessionTest, QuitByteDuringAPausedRunEndsTheEngine)
{
    std::shared_ptr<platform::Dispatch> session =
        start("long run\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n.tran 1u 400m 0 1u\n.end\n", {"/xa"});
    ASSERT_TRUE(waitFor([&] { return session->get("Busy").toBool(); }));
    mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorPause);
    ASSERT_TRUE(waitFor([&] { return session->get("Paused").toBool(); }));
    mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
    ASSERT_TRUE(waitFor([&] { return !engine_.running(); }));
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), 0); // no listing
    EXPECT_TRUE(waitFor([] { return launcher::MarriksObject(launcher::Launcher())->spiceAdvise == nullptr; }));
}

// A command block that loops without end runs no analysis and reports no
// progress: the engine looks at byte 49 between the lines it prints. A pause
// holds the block where it is: once the session reports the hold, the turns
// that the block adds to a file stop; a quit then ends the engine without a
// listing.
TEST_F(EngineSessionTest, APauseHoldsACommandBlockThatLoopsWithoutEnd)
{
    std::shared_ptr<platform::Dispatch> session =
        start("loop\nV1 in 0 1\nR1 in 0 1k\n.control\nlet k = 0\nwhile 1\n  let k = k + 1\n  echo turn $&k\n"
              "  echo $&k >> turns.txt\nend\n.endc\n.end\n",
              {"/xa"});
    ASSERT_NE(session, nullptr);
    const auto turns = [&] {
        std::ifstream in(folder_ / "turns.txt", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string read = text.str();
        return std::count(read.begin(), read.end(), '\n');
    };
    ASSERT_TRUE(waitFor([&] { return turns() > 0; })) << "the block did not run";
    mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorPause);
    ASSERT_TRUE(waitFor([&] { return session->get("Paused").toBool(); }));
    const auto held = turns();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(turns(), held) << "the block went on while paused";
    mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
    ASSERT_TRUE(waitFor([&] { return !engine_.running(); }));
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), 0); // no listing
    EXPECT_TRUE(waitFor([] { return launcher::MarriksObject(launcher::Launcher())->spiceAdvise == nullptr; }));
}

// A script of the run that does not end by itself (an endless loop in the
// netlist's "*#" commands) obeys the session's Stop: the run ends, the
// listing says the script was interrupted, and what follows the loop is not
// run.
TEST_F(EngineSessionTest, StopEndsAnEndlessScriptOfTheRun)
{
    std::shared_ptr<platform::Dispatch> session =
        start("endless\nV1 1 0 1\nR1 1 0 1k\n.op\n*#echo looping\n*#while 1\n*#end\n*#echo never\n.end\n", {"/xa"});
    ASSERT_NE(session, nullptr);
    // Stop until the run ends: a Stop that comes before the loop starts
    // only ends the analysis.
    ASSERT_TRUE(waitFor([&] {
        session->call("Stop");
        return mailbox_.byte(IpcBillboard::kCompletionStatus) != 0;
    }));
    std::ifstream in(netlist_.substr(0, netlist_.size() - 4) + ".out", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string listing = text.str();
    EXPECT_NE(listing.find("looping"), std::string::npos) << listing;
    EXPECT_NE(listing.find("the script was interrupted"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("\nnever\n"), std::string::npos) << listing; // the netlist itself says "echo never"
}

} // namespace
