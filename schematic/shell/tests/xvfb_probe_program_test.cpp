// Probing as a user does it on a real X display: Drav5 runs under Xvfb
// with the RC example, Ctrl+G simulates it through the launcher and the
// engine, the palette's Probe tool turns on without any input in the
// editor, and a click on the tool and then on the output wire starts the
// viewer, whose graph then shows v(out). Where the window's pane, the out
// wire and the tool lie on the screen comes from the same editor run in
// this process offscreen at the same size: its pane is looked up in a
// screenshot, the rest lies at the same offsets from it.
#include "testsupport/picture_compare.h"
#include "testsupport/xvfb_display.h"

#include "common/dialogs/ui/custom_tool_bar.h"
#include "platform/automation_bus.h"
#include "platform/records.h"
#include "platform/registry.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/model/wire.h"
#include "schematic/shell/editor_app.h"
#include "schematic/shell/tests/program_session.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/drav_app.h"
#include "schematic/shell/ui/editor_shell_qt.h"
#include "schematic/shell/ui/main_frame.h"
#include "schematic/shell/ui/special_splitter.h"
#include "schematic/shell/view_state.h"
#include "schematic/view/ui/drav_page_view.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

constexpr int kProbeTool = 32891;

// The drawing pane as this build draws it, and the points a user clicks,
// in the pane's pixels.
struct PaneLayout {
    QImage pane;
    QPoint outWire;
    QRect probeButton;
};

std::string LowerProbeText(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The trace names the running viewer's graph shows, one a line, lower case;
// empty when it serves no graph.
std::string ProbeViewerTraceNames()
{
    try {
        return LowerProbeText(platform::getActiveObject("Trova.Graph")->call("TraceNames").toString());
    } catch (const platform::DispatchError&) {
        return {};
    }
}

bool HasLine(const std::string& lines, const std::string& wanted)
{
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
        if (line == wanted)
            return true;
    return false;
}

std::shared_ptr<platform::Dispatch> ProbeSimulatorSession()
{
    try {
        return platform::getActiveObject("Marriks.Application")->get("SpiceAdvise").toObject();
    } catch (const platform::DispatchError&) {
        return nullptr;
    }
}

class XvfbProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(xvfb::OnPath("xvfb-run").empty()) << "xvfb-run is not installed";
        ASSERT_FALSE(xvfb::OnPath("xdotool").empty()) << "xdotool is not installed";
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus: run the test under dbus-run-session, as ctest does";
        for (const char* program :
             {KORVALEN_ROOT_DIR "/dv/Drav5", KORVALEN_ROOT_DIR "/Marriks", KORVALEN_ROOT_DIR "/sm/Tessaly4",
              KORVALEN_ROOT_DIR "/pv/Trova5", KORVALEN_BIN_DIR "/screen_grab"})
            ASSERT_TRUE(fs::exists(program)) << program << " is missing: build it first";
        folder = fs::temp_directory_path() / ("drav5_xvfb_probe_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "config" / "Korvalen");
        for (const char* name : {"rc", "amp"}) {
            const fs::path example =
                fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / name / (std::string(name) + ".DWG");
            ASSERT_TRUE(fs::exists(example)) << example << " is missing: build example_drawing_files";
            fs::copy_file(example, folder / example.filename());
        }
        // The editor, the launcher, the engine and the viewer it starts, and
        // this process meet on one bus scope and runtime folder.
        test::JoinPrivateSession(folder / "runtime", "drav5-probe-" + std::to_string(::getpid()));
        display = std::make_unique<xvfb::Display>(folder);
    }

    void TearDown() override
    {
        // The viewer the editor started goes with the display.
        if (display)
            display->Stop();
        test::EndStartedPrograms();
        platform::setHiveFile(platform::RegHive::CurrentUser, "");
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    void UseProfile() { ASSERT_TRUE(drav5::test::UseScreenSizedProfile(folder)); }

    // The editor in this process, offscreen, on the drawing: its pane, the
    // middle of the wire on node "out" and the palette's Probe button.
    PaneLayout OffscreenLayout(const std::string& drawingName)
    {
        PaneLayout layout;
        CDrav5App app(std::string(KORVALEN_ROOT_DIR) + "/dv/");
        if (app.InitInstance(ParseCommandLine({"--no-splash", (folder / drawingName).string()})).has_value())
            return layout;
        CMainFrame* frame = app.MainFrame();
        xvfb::WaitFor([&] { return frame->isVisible() && frame->ActiveChildFrame(); });
        schematic::CChildFrame* child = frame->ActiveChildFrame();
        if (!child || !child->ActiveView())
            return layout;
        schematic::CDravPageView* view = child->ActiveView();
        QWidget* pane = view->viewport();
        layout.pane = test::SettledPicture(*pane);
        schematic::CDravDrawing& drawing = child->Drawing();
        for (schematic::CDravDrwgItem* item : drawing.Pages().front()->IncludedItems())
            if (auto* wire = dynamic_cast<schematic::CDravWire*>(item);
                wire && LowerProbeText(drawing.GetNodeName(wire->GetPinNode(0, false))) == "out") {
                const platform::Point32 a = wire->GetPinPoint(0, false), b = wire->GetPinPoint(1, false);
                layout.outWire = view->DrawingToPixel({(a.x + b.x) / 2, (a.y + b.y) / 2});
                break;
            }
        if (auto* palette = dynamic_cast<korvalen::CCustomToolBar*>(child->Splitter()->Palette())) {
            const int index = palette->model().CommandToIndex(kProbeTool);
            if (index >= 0) {
                const korvalen::BarRect r = palette->model().itemRects()[static_cast<std::size_t>(index)];
                const QPoint topLeft = palette->mapTo(frame, QPoint(r.left, r.top)) - pane->mapTo(frame, QPoint(0, 0));
                layout.probeButton = QRect(topLeft, QSize(r.width(), r.height()));
            }
        }
        app.Shell().CloseAllDrawings();
        fs::remove(schematic::ViewStateFileName((folder / drawingName).string()));
        return layout;
    }

    // Drav5 on the display with the drawing, simulated (Ctrl+G, then the
    // engine's Run) until its listing is written, its pane uncovered; where
    // the pane lies on the screen.
    std::optional<QPoint> StartAndSimulate(const std::string& drawingName, const PaneLayout& layout)
    {
        if (!display->Start(KORVALEN_ROOT_DIR "/dv/Drav5", {"--no-splash", drawingName}))
            return std::nullopt;
        EXPECT_TRUE(xvfb::WaitFor([] { return platform::isObjectRunning(kInstanceProgId); }))
            << "Drav5 did not come up on the display: " << display->Output();
        std::optional<QPoint> pane;
        xvfb::WaitFor([&] {
            const QImage screen = display->Screenshot();
            pane = imagecmp::FindReference(screen, layout.pane);
            if (!pane)
                return false;
            const auto d = imagecmp::CompareGreyWithin(screen.copy(QRect(*pane, layout.pane.size())), layout.pane, 1);
            return d.mean < 3.0 && d.far_share < 0.005;
        });
        if (!pane)
            return std::nullopt;
        paletteBefore = display->Screenshot().copy(layout.probeButton.translated(*pane));
        const QPoint emptyPaper = *pane + QPoint(8, 8);
        display->Click(emptyPaper.x(), emptyPaper.y());
        display->Key("ctrl+g");
        std::shared_ptr<platform::Dispatch> session;
        EXPECT_TRUE(xvfb::WaitFor([&] { return (session = ProbeSimulatorSession()) != nullptr; }))
            << "the engine handed no session to the launcher: " << display->Output();
        if (!session)
            return std::nullopt;
        session->call("Run");
        const fs::path listing = folder / fs::path(drawingName).replace_extension(".out");
        EXPECT_TRUE(xvfb::WaitFor([&] { return fs::exists(listing) && fs::file_size(listing) > 0; }))
            << "the run wrote no listing";
        // The engine's window, a process of its own, may come up on a busy
        // machine only after the run has begun, and then covers the pane: it
        // is moved aside once it is there.
        EXPECT_TRUE(xvfb::WaitFor([&] { return !display->WindowsNamed("Tessaly4").empty(); }))
            << "the engine showed no window";
        EXPECT_TRUE(UncoverPane(layout.pane, *pane)) << "the drawing's pane stays covered after the run";
        return pane;
    }

    QImage paletteBefore;

    // The engine's window opens over the editor's: it goes below the
    // editor's window, which is raised, until the pane shows whole again.
    bool UncoverPane(const QImage& reference, QPoint at)
    {
        const std::string xdotool = xvfb::OnPath("xdotool");
        return xvfb::WaitFor([&] {
            for (const std::string& id : display->WindowsNamed("Tessaly4"))
                display->RunOnDisplay(xdotool, {"windowmove", QString::fromStdString(id), "0", "560"});
            for (const std::string& id : display->WindowsNamed("Dravmont"))
                display->RunOnDisplay(xdotool, {"windowraise", QString::fromStdString(id)});
            const QImage shown = display->Screenshot().copy(QRect(at, reference.size()));
            const auto d = imagecmp::CompareGreyWithin(shown, reference, 1);
            return d.mean < 3.0 && d.far_share < 0.005;
        });
    }

    fs::path folder;
    std::unique_ptr<xvfb::Display> display;
};

TEST_F(XvfbProbe, ProbeToolClickOnTheOutWireShowsItsTraceInTheViewer)
{
    ASSERT_NO_FATAL_FAILURE(UseProfile());
    const PaneLayout layout = OffscreenLayout("rc.DWG");
    ASSERT_FALSE(layout.pane.isNull()) << "the editor did not open the example offscreen";
    ASSERT_FALSE(layout.outWire.isNull()) << "the example has no wire on node out";
    ASSERT_FALSE(layout.probeButton.isEmpty()) << "the palette has no Probe button";
    const std::optional<QPoint> pane = StartAndSimulate("rc.DWG", layout);
    ASSERT_TRUE(pane) << "the drawing's pane is not on the screen: " << display->Output();
    const QRect probeButton = layout.probeButton.translated(*pane);

    // The Probe tool turns on by itself once the run is over.
    QImage paletteAfter;
    EXPECT_TRUE(xvfb::WaitFor([&] {
        paletteAfter = display->Screenshot().copy(probeButton);
        return imagecmp::CompareGrey(paletteAfter, paletteBefore).mean > 2.0;
    })) << "the palette's Probe tool still looks as before the run";

    ASSERT_TRUE(display->Click(probeButton.center().x(), probeButton.center().y()));
    const QPoint outWire = *pane + layout.outWire;
    ASSERT_TRUE(display->Click(outWire.x(), outWire.y()));
    std::string traces;
    EXPECT_TRUE(xvfb::WaitFor([&] {
        traces = ProbeViewerTraceNames();
        return HasLine(traces, "v(out)");
    })) << "the viewer shows no trace v(out); its traces:\n"
        << traces;
    const fs::path kept = fs::temp_directory_path() / "drav5_xvfb_probe_shown.png";
    display->Screenshot().save(QString::fromStdString(kept.string()));
}

// After the amplifier's AC run, Actions > Probe > AC Voltage/Current and a
// click on the out wire: the viewer's graph shows the node's dB and phase,
// and nothing else (no real part, no trace of what the dB and phase were
// computed from).
TEST_F(XvfbProbe, AnAcProbeShowsTheDecibelsAndThePhaseOnly)
{
    ASSERT_NO_FATAL_FAILURE(UseProfile());
    const PaneLayout layout = OffscreenLayout("amp.DWG");
    ASSERT_FALSE(layout.pane.isNull()) << "the editor did not open the example offscreen";
    ASSERT_FALSE(layout.outWire.isNull()) << "the example has no wire on node out";
    const std::optional<QPoint> pane = StartAndSimulate("amp.DWG", layout);
    ASSERT_TRUE(pane) << "the drawing's pane is not on the screen: " << display->Output();

    // Actions > Probe > AC Voltage/Current, the second command of the submenu.
    const QPoint emptyPaper = *pane + QPoint(8, 8);
    ASSERT_TRUE(display->Click(emptyPaper.x(), emptyPaper.y()));
    // An open menu is a window of its own with the program's name as its title.
    const auto menuShows = [&] {
        const std::vector<std::string> titles = display->WindowTitles();
        return std::find(titles.begin(), titles.end(), "Drav5") != titles.end();
    };
    ASSERT_TRUE(display->Key("alt+a"));
    ASSERT_TRUE(display->Key("p"));
    ASSERT_TRUE(xvfb::WaitFor(menuShows)) << "Alt+A, P opened no menu";
    ASSERT_TRUE(display->Key("Down"));
    ASSERT_TRUE(display->Key("Return"));
    ASSERT_TRUE(xvfb::WaitFor([&] { return !menuShows(); })) << "the menus stayed open after Return";
    const QPoint outWire = *pane + layout.outWire;
    ASSERT_TRUE(display->Click(outWire.x(), outWire.y()));
    std::string traces;
    const auto both = [&] {
        traces = ProbeViewerTraceNames();
        return HasLine(traces, "db_v(out)") && HasLine(traces, "ph_v(out)");
    };
    ASSERT_TRUE(xvfb::WaitFor(both)) << "the viewer shows no dB and phase of v(out); its traces:\n" << traces;
    // The viewer answers while the probe's script still runs, when what the
    // script reads shows too; its end leaves what it plots, and only that.
    const std::vector<std::string> plotted{"db_v(out)", "ph_v(out)"};
    std::vector<std::string> shown;
    const auto onlyPlotted = [&] {
        std::istringstream lines(ProbeViewerTraceNames());
        shown.clear();
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                shown.push_back(line);
        std::sort(shown.begin(), shown.end());
        return shown == plotted;
    };
    EXPECT_TRUE(xvfb::WaitFor(onlyPlotted)) << "the viewer's traces: " << ::testing::PrintToString(shown);
    const fs::path kept = fs::temp_directory_path() / "drav5_xvfb_ac_probe_shown.png";
    display->Screenshot().save(QString::fromStdString(kept.string()));
}

} // namespace
} // namespace drav5

KORVALEN_TEST_APPLICATION(QApplication);
