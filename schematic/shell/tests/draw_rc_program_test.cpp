// The editor's road as a user walks it, from an empty drawing: the RC
// low-pass is drawn with the mouse and the keyboard only (the placement keys
// V, R, C and O at points chosen by clicks, the wires with the Wire tool),
// the values are given through the drawing's browser object, the drawing is
// saved and its netlist holds the three parts on the nodes drawn. Simulate
// runs the engine through the launcher; the refreshed operating-point
// labels show what ngspice itself computes for the same netlist; with the
// viewer running, a probe click on the output node is taken by the session
// and the viewer, whose graph then shows the node's waveform, and in the
// operating point it reads the node's value.
#include "schematic/shell/ui/drav_app.h"

#include "common/eng_number.h"
#include "platform/automation_bus.h"
#include "platform/message_service.h"
#include "platform/shared_memory.h"
#include "schematic/dialogs/ui/op_window_dialog.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/layer.h"
#include "schematic/model/op_labels.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/shell/child_frame_rules.h"
#include "schematic/shell/tests/drawing_gestures.h"
#include "schematic/shell/tests/program_session.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/main_frame.h"
#include "schematic/view/ui/drav_page_view.h"
#include "testsupport/event_wait.h"
#include "testsupport/ngspice_run.h"
#include "testsupport/temporary_hive.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

using korvalen::test::WaitForEvent;
using platform::Point32;
using platform::Variant;
using test::Lower;
using test::Said;

constexpr int kSimulate = 32889;
constexpr int kRefreshOpValues = 32962;
constexpr int kProbeTool = 32891;
constexpr int kZoomDefault = 32954;

std::string ReadDrawnText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The element lines of a netlist by their lower-case name: the words of
// each line.
std::map<std::string, std::vector<std::string>> ElementLines(const std::string& netlist)
{
    std::map<std::string, std::vector<std::string>> lines;
    std::istringstream in(netlist);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(Lower(line));
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (!w.empty() && std::isalpha(static_cast<unsigned char>(w[0][0])))
            lines[w[0]] = w;
    }
    return lines;
}

std::shared_ptr<platform::Dispatch> SimulatorSession()
{
    try {
        return platform::getActiveObject("Marriks.Application")->get("SpiceAdvise").toObject();
    } catch (const platform::DispatchError&) {
        return nullptr;
    }
}

// The y names of the traces the running viewer's graph shows, one a line;
// empty when the viewer serves no graph.
std::string ViewerTraceNames()
{
    try {
        return platform::getActiveObject("Trova.Graph")->call("TraceNames").toString();
    } catch (const platform::DispatchError&) {
        return {};
    }
}

std::multiset<std::string> TraceLines(const std::string& names)
{
    std::multiset<std::string> lines;
    std::istringstream in(Lower(names));
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

// The number a readout or label shows after its first '=' (or the whole
// text without one), its unit letter left off.
bool ShownNumber(std::string text, double& value)
{
    if (const std::size_t equals = text.find('='); equals != std::string::npos)
        text.erase(0, equals + 1);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return false;
    text.erase(0, first);
    while (!text.empty() && (text.back() == 'V' || std::isspace(static_cast<unsigned char>(text.back()))))
        text.pop_back();
    return ::ParseEngNumber(text.c_str(), value) == 1;
}

class DrawRcRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus: run the test under dbus-run-session, as ctest does";
        for (const fs::path& needed :
             {fs::path(KORVALEN_ROOT_DIR) / "Marriks", fs::path(KORVALEN_ROOT_DIR) / "sm" / "Tessaly4",
              fs::path(KORVALEN_ROOT_DIR) / "pv" / "Trova5"})
            ASSERT_TRUE(fs::exists(needed)) << needed << " is missing: build the programs first";
        ASSERT_TRUE(fs::exists(partstest::kNgspice)) << "ngspice is not installed";
        folder = fs::temp_directory_path() / ("drav5_draw_rc_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        // The editor, the launcher it starts and the viewer share the
        // mailbox: the same runtime folder and session scope.
        test::JoinPrivateSession(folder / "runtime", "drav5-rc-" + std::to_string(::getpid()));
        app = std::make_unique<CDrav5App>(std::string(KORVALEN_ROOT_DIR) + "/dv/");
    }

    void TearDown() override
    {
        if (app)
            app->DiscardAllModifications();
        app.reset();
        if (viewer.state() != QProcess::NotRunning) {
            viewer.kill();
            viewer.waitForFinished(korvalen::test::kEventCeilingMs);
        }
        test::EndStartedPrograms();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    QWidget* Surface() const { return view->viewport(); }

    QPoint PixelOf(Point32 drawingPoint) const { return view->DrawingToPixel(drawingPoint); }

    schematic::CDravDrwgItem* PlaceByKey(Point32 at, Qt::Key key, int prefix = -1)
    {
        return test::PlaceByKey(app->Context(), *view, at, key, prefix);
    }
    void DragWire(Point32 from, Point32 to) { test::DragWire(*view, from, to); }

    // A wire from one pin to another: up across first, down straight down
    // first, so that no wire runs over a part.
    void Connect(Point32 from, Point32 to)
    {
        if (from.x == to.x || from.y == to.y) {
            DragWire(from, to);
            return;
        }
        const Point32 corner = to.y > from.y ? Point32{to.x, from.y} : Point32{from.x, to.y};
        DragWire(from, corner);
        DragWire(corner, to);
    }

    void SetValue(const schematic::CDravDrwgItem& part, const std::string& value)
    {
        std::string text = value;
        const Variant done = drawing->Browser().Object()->call(
            "SetPropertyValue", {Variant::fromInt(part.m_partId), Variant::fromInt(1), Variant::fromStringRef(&text)});
        EXPECT_TRUE(done.toBool()) << value;
    }

    std::string NodeOf(const schematic::CDravDrwgItem& item, int pin) const
    {
        return Lower(drawing->GetNodeName(item.GetPinNode(pin, false)));
    }

    // The drawing's operating-point labels: quantity and value shown.
    std::map<std::string, std::string> OpLabels() const
    {
        std::map<std::string, std::string> shown;
        for (schematic::CDravDrwgItem* item : drawing->Pages().front()->IncludedItems())
            if (auto* label = dynamic_cast<schematic::CRelOPLabel*>(item);
                label && Lower(drawing->GetLayerName(label->m_layer->m_number)).starts_with("op:"))
                shown[Lower(label->m_op.quantity)] = label->GetShownText();
        return shown;
    }

    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    fs::path folder;
    std::unique_ptr<CDrav5App> app;
    CMainFrame* frame = nullptr;
    schematic::CDravDrawing* drawing = nullptr;
    schematic::CDravPageView* view = nullptr;
    QProcess viewer;
};

TEST_F(DrawRcRoad, DrawnRcSimulatesShowsNgspicesOperatingPointAndTakesProbes)
{
    // 1. A new empty drawing in the editor's windows.
    ASSERT_FALSE(app->InitInstance(ParseCommandLine({"--no-splash"})).has_value()) << Said(messages);
    frame = app->MainFrame();
    drawing = frame->ActiveDrawing();
    ASSERT_NE(drawing, nullptr) << Said(messages);
    ASSERT_TRUE(WaitForEvent([&] { return frame->ActiveChildFrame() && frame->ActiveChildFrame()->ActiveView(); }));
    view = frame->ActiveChildFrame()->ActiveView();
    ASSERT_TRUE(drawing->Browser().IsAttached());
    // The user's settings: the grid of the symbols' pins (2.54 mm) with
    // snapping, eight digits for the operating-point labels, a large
    // window at true size.
    app->Context().Preferences().snapToGrid = true;
    app->Context().Preferences().gridDivSize = 0.254;
    app->Context().Preferences().vSigDigits = 8;
    frame->resize(1024, 768);
    frame->ActiveChildFrame()->showMaximized();
    QApplication::processEvents();
    frame->OnCommand(kZoomDefault);
    QApplication::processEvents();

    // 2. The parts by their keys at clicked points, with the Normal tool.
    const Point32 origin = view->PixelToDrawing({120, 120});
    const auto at = [&](std::int32_t dx, std::int32_t dy) {
        return app->Context().Preferences().SnapPointToGrid(Point32{origin.x + dx, origin.y + dy});
    };
    schematic::CDravDrwgItem* source = PlaceByKey(at(0, -2540), Qt::Key_V);
    ASSERT_NE(source, nullptr) << Said(messages);
    schematic::CDravDrwgItem* resistor = PlaceByKey(at(2540, 0), Qt::Key_R);
    ASSERT_NE(resistor, nullptr) << Said(messages);
    schematic::CDravDrwgItem* capacitor = PlaceByKey(at(7620, 0), Qt::Key_C);
    ASSERT_NE(capacitor, nullptr) << Said(messages);
    schematic::CDravDrwgItem* ground = PlaceByKey(at(2540, -7620), Qt::Key_O);
    ASSERT_NE(ground, nullptr) << Said(messages);
    for (const schematic::CDravDrwgItem* part : {source, resistor, capacitor})
        ASSERT_EQ(part->GetPinCount(), 2);
    for (const schematic::CDravDrwgItem* item : {source, resistor, capacitor, ground})
        for (int pin = 0; pin < item->GetPinCount(); ++pin)
            ASSERT_TRUE(Surface()->rect().contains(PixelOf(item->GetPinPoint(pin, false))))
                << "a pin outside the window: " << Surface()->width() << " x " << Surface()->height();

    // The wires, with the Wire tool's key; Escape goes back to Normal.
    QTest::keyClick(view, Qt::Key_W);
    ASSERT_EQ(view->Tool(), schematic::kEditWire);
    Connect(source->GetPinPoint(0, false), resistor->GetPinPoint(0, false));
    Connect(resistor->GetPinPoint(1, false), capacitor->GetPinPoint(0, false));
    Connect(capacitor->GetPinPoint(1, false), ground->GetPinPoint(0, false));
    Connect(source->GetPinPoint(1, false), ground->GetPinPoint(0, false));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(view->Tool(), schematic::kEditNormal);

    SetValue(*source, "1.2345678");
    SetValue(*resistor, "1k");
    SetValue(*capacitor, "1u");
    // A transient run gives the probe its waveform.
    drawing->Setup().SetConfiguration("Transient");
    drawing->Setup().SetEditControlsText("User", ".tran 10u 5m");
    ASSERT_TRUE(messages.shown.empty()) << Said(messages);

    // 3. Saved, the netlist holds the three parts on those nodes.
    const fs::path path = folder / "rc.DWG";
    ASSERT_TRUE(drawing->DoSave(path.string(), true)) << Said(messages);
    const fs::path netlistPath = folder / "rc.CIR";
    ASSERT_TRUE(fs::exists(netlistPath));
    const std::string netlist = ReadDrawnText(netlistPath);
    // The nodes as drawn (numbered by the save): the source's top and the
    // resistor share one, the resistor's other end and the capacitor
    // another, the rest is ground.
    const std::string in = NodeOf(*source, 0);
    const std::string out = NodeOf(*resistor, 1);
    EXPECT_EQ(NodeOf(*resistor, 0), in);
    EXPECT_EQ(NodeOf(*capacitor, 0), out);
    EXPECT_NE(in, out);
    EXPECT_EQ(NodeOf(*source, 1), "0");
    EXPECT_EQ(NodeOf(*capacitor, 1), "0");
    const auto lines = ElementLines(netlist);
    const std::string v = Lower(drawing->GetPartString(source->m_partId));
    const std::string r = Lower(drawing->GetPartString(resistor->m_partId));
    const std::string c = Lower(drawing->GetPartString(capacitor->m_partId));
    EXPECT_NE(Lower(netlist).find(".tran 10u 5m"), std::string::npos) << netlist;
    for (const std::string& name : {v, r, c})
        ASSERT_TRUE(lines.count(name)) << name << " is missing from\n" << netlist;
    EXPECT_EQ((std::vector<std::string>{lines.at(v)[1], lines.at(v)[2]}), (std::vector<std::string>{in, "0"}))
        << netlist;
    EXPECT_EQ((std::set<std::string>{lines.at(r)[1], lines.at(r)[2]}), (std::set<std::string>{in, out})) << netlist;
    EXPECT_EQ((std::set<std::string>{lines.at(c)[1], lines.at(c)[2]}), (std::set<std::string>{out, "0"})) << netlist;

    // 4. Simulate, as the menu gives it; the engine's Run button starts the run.
    viewer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    viewer.start(QStringLiteral(KORVALEN_ROOT_DIR "/pv/Trova5"), {});
    ASSERT_TRUE(WaitForEvent([] { return platform::isObjectRunning("Trova5.Probe"); }));
    schematic::CChildFrame& window = *frame->ActiveChildFrame();
    ASSERT_TRUE(window.UpdateCommand(kSimulate).enabled);
    frame->OnCommand(kSimulate);
    std::shared_ptr<platform::Dispatch> session;
    ASSERT_TRUE(WaitForEvent([&] {
        session = SimulatorSession();
        return session != nullptr || !messages.shown.empty();
    })) << "the engine handed no session to the launcher; "
        << Said(messages);
    ASSERT_NE(session, nullptr) << Said(messages);
    session->call("Run");
    const fs::path listing = folder / "rc.out";
    ASSERT_TRUE(WaitForEvent([&] { return fs::exists(listing) && fs::file_size(listing) > 0; })) << Said(messages);

    // The run is over when the launcher's simulator is idle again: then the
    // operating-point values can be refreshed.
    ASSERT_TRUE(WaitForEvent([&] { return window.UpdateCommand(kRefreshOpValues).enabled; })) << Said(messages);
    frame->OnCommand(kRefreshOpValues);
    const std::map<std::string, std::string> labels = OpLabels();
    EXPECT_TRUE(messages.shown.empty()) << Said(messages);
    std::string ngspiceNetlist = netlist;
    partstest::InsertControl(ngspiceNetlist, "op\r\nset numdgt=12\r\nprint all\r\n");
    const std::map<std::string, double> expected = partstest::RunNgspice("draw_rc_op", ngspiceNetlist);
    for (const std::string& node : {in, out}) {
        const std::string quantity = "v(" + node + ")";
        ASSERT_TRUE(labels.count(quantity)) << quantity << " has no label";
        ASSERT_TRUE(expected.count(quantity)) << quantity << " not in ngspice's results";
        const std::string& text = labels.at(quantity);
        double shown = 0;
        ASSERT_TRUE(text.ends_with("V") && ShownNumber(text, shown)) << text;
        EXPECT_NEAR(shown, expected.at(quantity), 1e-6 * std::abs(expected.at(quantity))) << quantity << " " << text;
    }

    // 5. With the viewer running and the transient analysis chosen, a probe
    // click on the output node is taken: the session holds its waveform
    // and the viewer's probe object takes the plot (no refusal, no beep).
    frame->OnCommand(schematic::ID_ANALYSIS_TRAN);
    frame->OnCommand(kProbeTool);
    ASSERT_EQ(view->Tool(), schematic::kEditProbe);
    const Point32 outputNode = capacitor->GetPinPoint(0, false);
    messages.beeps.clear();
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, PixelOf(outputNode));
    EXPECT_EQ(view->ProbeSettings().message, "");
    EXPECT_TRUE(messages.beeps.empty());
    EXPECT_TRUE(!view->OpWindow() || !view->OpWindow()->isVisible())
        << "the click probed the operating point, not the waveform";
    // The viewer's active graph now shows the node's transient waveform.
    const std::string outTrace = "v(" + out + ")";
    std::string traces;
    EXPECT_TRUE(WaitForEvent([&] {
        traces = ViewerTraceNames();
        return TraceLines(traces).count(outTrace) == 1;
    })) << "the viewer shows no trace "
        << outTrace << "; its traces:\n"
        << traces;
    // A click that probed hands the mouse back to the Normal tool.
    EXPECT_EQ(view->Tool(), schematic::kEditNormal);
    // With the operating point chosen, the same click with the Probe tool
    // reads the node's value from the session, as ngspice has it (the
    // session prints six digits).
    frame->OnCommand(schematic::ID_ANALYSIS_OP);
    frame->OnCommand(kProbeTool);
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, PixelOf(outputNode));
    ASSERT_TRUE(view->OpWindow() && view->OpWindow()->isVisible()) << "the Operating Point window is not shown";
    const schematic::OpWindowContents& shown = view->OpWindow()->Values().Contents();
    ASSERT_EQ(shown.rows.size(), 1u) << shown.title;
    const std::string readout = shown.rows.front().second;
    double probedValue = 0;
    ASSERT_TRUE(ShownNumber(readout, probedValue)) << "the readout: '" << readout << "'";
    const double outputValue = expected.at("v(" + out + ")");
    EXPECT_NEAR(probedValue, outputValue, 1e-5 * std::abs(outputValue)) << readout;
    EXPECT_TRUE(messages.shown.empty()) << Said(messages);
}

} // namespace
} // namespace drav5
