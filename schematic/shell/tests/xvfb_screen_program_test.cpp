// The real editor on a real X display: Drav5 starts under Xvfb (xvfb-run)
// with the RC example and with the transistor example, and a screenshot taken with screen_grab shows the
// drawing as the same build draws it offscreen. The reference is made by
// this test: the editor's application object, in this process under the
// offscreen platform, opens the same drawing in a window of the same size,
// and its drawing pane is the picture looked for on the screen.
// Driven as a user drives it (XTEST input through xdotool): a red
// connection dot of the RC example under the cursor stays under it through
// F7, F8 and Ctrl with the wheel, the wheel alone moves the picture, and a
// window stored in the ".view" file as a sliver comes back usable.
#include "testsupport/picture_compare.h"
#include "testsupport/xvfb_display.h"

#include "platform/automation_bus.h"
#include "platform/records.h"
#include "platform/registry.h"
#include "schematic/shell/editor_app.h"
#include "schematic/shell/tests/program_session.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/drav_app.h"
#include "schematic/shell/ui/editor_shell_qt.h"
#include "schematic/shell/ui/main_frame.h"
#include "schematic/shell/view_state.h"
#include "schematic/view/ui/drav_page_view.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>

#include <unistd.h>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

// Below the menu bar and the tool bar: the main window's client area.
const QRect kClientArea(0, 60, 1024, 630);

bool IsRed(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
}

int RedPixels(const QImage& screen, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom() && y < screen.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < screen.width(); ++x)
            count += IsRed(screen.pixel(x, y)) ? 1 : 0;
    return count;
}

// Whether the square of the radius around a pixel is all red (the inside of
// a connection dot), or holds any red.
bool AllRedAround(const QImage& screen, QPoint at, int radius)
{
    return RedPixels(screen, QRect(at - QPoint(radius, radius), QSize(2 * radius + 1, 2 * radius + 1))) ==
           (2 * radius + 1) * (2 * radius + 1);
}

bool RedNear(const QImage& screen, QPoint at, int radius)
{
    return RedPixels(screen, QRect(at - QPoint(radius, radius), QSize(2 * radius + 1, 2 * radius + 1))) > 0;
}

// The middle of the lowest connection dot in the area.
std::optional<QPoint> LowestDot(const QImage& screen, const QRect& area)
{
    for (int y = area.bottom(); y >= area.top(); --y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (AllRedAround(screen, {x, y}, 2))
                return QPoint(x, y);
    return std::nullopt;
}

// A pixel of the area with nothing drawn around it.
std::optional<QPoint> EmptySpot(const QImage& screen, const QRect& area)
{
    for (int y = area.bottom() - 20; y >= area.top() + 20; y -= 10)
        for (int x = area.right() - 20; x >= area.left() + 20; x -= 10) {
            bool empty = true;
            for (int dy = -10; dy <= 10 && empty; ++dy)
                for (int dx = -10; dx <= 10 && empty; ++dx)
                    empty = qGray(screen.pixel(x + dx, y + dy)) > 240;
            if (empty)
                return QPoint(x, y);
        }
    return std::nullopt;
}

// A screenshot once the screen has stopped changing: two in a row alike.
QImage SettledScreen(const xvfb::Display& display)
{
    QImage last = display.Screenshot();
    xvfb::WaitFor([&] {
        QImage next = display.Screenshot();
        const bool same = next == last;
        last = std::move(next);
        return same;
    });
    return last;
}

// Whether the screen came to differ from the picture before an input (the
// program's answer to it); screen is then the settled screen.
bool ScreenAnswered(const xvfb::Display& display, const QImage& before, QImage& screen)
{
    const bool changed = xvfb::WaitFor([&] { return display.Screenshot() != before; });
    screen = SettledScreen(display);
    return changed;
}

// Keeps a picture for a look after a failure; its path.
std::string Keep(const QImage& screen, const std::string& name)
{
    const fs::path kept = fs::temp_directory_path() / ("drav5_xvfb_view_" + name + ".png");
    screen.save(QString::fromStdString(kept.string()));
    return kept.string();
}

class XvfbScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(xvfb::OnPath("xvfb-run").empty())
            << "xvfb-run is not installed (tools/install-deps.sh installs xvfb)";
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus: run the test under dbus-run-session, as ctest does";
        for (const char* program : {KORVALEN_ROOT_DIR "/dv/Drav5", KORVALEN_BIN_DIR "/screen_grab"})
            ASSERT_TRUE(fs::exists(program)) << program << " is missing: build it first";
        folder = fs::temp_directory_path() / ("drav5_xvfb_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "config" / "Korvalen");
        for (const char* name : {"rc", "amp"}) {
            const fs::path example =
                fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / name / (std::string(name) + ".DWG");
            ASSERT_TRUE(fs::exists(example)) << example << " is missing: build example_drawing_files";
            fs::copy_file(example, folder / example.filename());
        }
        ::setenv("Marriksdir", KORVALEN_ROOT_DIR, 1);
        display = std::make_unique<xvfb::Display>(folder);
    }

    void TearDown() override
    {
        if (display)
            display->Stop();
        test::EndStartedPrograms();
        platform::setHiveFile(platform::RegHive::CurrentUser, "");
        fs::remove_all(folder);
    }

    void UseProfile() { ASSERT_TRUE(drav5::test::UseScreenSizedProfile(folder)); }

    // The drawing pane of the editor run in this process. Its close leaves
    // the window's ".view" file, whose zoom is true size: the display counts
    // other pixels per inch than this process, so the file goes, and both
    // editors fit the drawing to the same window.
    QImage OffscreenPane(const std::string& drawing)
    {
        CDrav5App app(std::string(KORVALEN_ROOT_DIR) + "/dv/");
        if (app.InitInstance(ParseCommandLine({"--no-splash", (folder / drawing).string()})).has_value())
            return {};
        CMainFrame* frame = app.MainFrame();
        xvfb::WaitFor([&] { return frame->isVisible() && frame->ActiveChildFrame(); });
        schematic::CChildFrame* child = frame->ActiveChildFrame();
        if (!child || !child->ActiveView())
            return {};
        const QImage image = test::SettledPicture(*child->ActiveView()->viewport());
        app.Shell().CloseAllDrawings();
        fs::remove(schematic::ViewStateFileName((folder / drawing).string()));
        return image;
    }

    void StartProgram(const std::string& drawing)
    {
        ASSERT_TRUE(display->Start(KORVALEN_ROOT_DIR "/dv/Drav5", {"--no-splash", drawing}))
            << "xvfb-run did not start";
        ASSERT_TRUE(xvfb::WaitFor([&] { return platform::isObjectRunning(kInstanceProgId); }))
            << "Drav5 did not come up on the display: " << display->Output();
    }

    // The editor on the display shows the drawing as this process draws it
    // offscreen.
    void ExpectShownAsOffscreen(const std::string& drawing);

    fs::path folder;
    std::unique_ptr<xvfb::Display> display;
};

void XvfbScreen::ExpectShownAsOffscreen(const std::string& drawing)
{
    ASSERT_NO_FATAL_FAILURE(UseProfile());
    const QImage reference = OffscreenPane(drawing);
    ASSERT_FALSE(reference.isNull()) << "the editor did not open the example offscreen";
    ASSERT_GT(reference.width(), 100);
    ASSERT_GT(reference.height(), 100);
    ASSERT_NO_FATAL_FAILURE(StartProgram(drawing));

    imagecmp::Difference best;
    QImage screen;
    const bool shown = xvfb::WaitFor([&] {
        screen = display->Screenshot();
        const std::optional<QPoint> at = imagecmp::FindReference(screen, reference);
        if (!at)
            return false;
        const auto d = imagecmp::CompareGreyWithin(screen.copy(QRect(*at, reference.size())), reference, 1);
        if (d.mean < best.mean)
            best = d;
        return d.mean < 3.0 && d.far_share < 0.005;
    });
    const std::string stem = fs::path(drawing).stem().string();
    const fs::path kept = fs::temp_directory_path() / ("drav5_xvfb_" + stem + "_shown.png");
    screen.save(QString::fromStdString(kept.string()));
    reference.save(
        QString::fromStdString((fs::temp_directory_path() / ("drav5_xvfb_" + stem + "_reference.png")).string()));
    EXPECT_TRUE(shown) << "the drawing did not show on the screen as offscreen (kept in " << kept
                       << "): best mean difference " << best.mean << ", share of far pixels " << best.far_share;
}

TEST_F(XvfbScreen, TheEditorShowsTheRcExampleAsTheBuildDrawsIt)
{
    ExpectShownAsOffscreen("rc.DWG");
}

TEST_F(XvfbScreen, TheEditorShowsTheTransistorExampleAsTheBuildDrawsIt)
{
    ExpectShownAsOffscreen("amp.DWG");
}

TEST_F(XvfbScreen, ZoomKeepsTheDrawingUnderTheCursorAndTheWheelScrolls)
{
    ASSERT_FALSE(xvfb::OnPath("xdotool").empty()) << "xdotool is not installed (tools/install-deps.sh installs it)";
    ASSERT_NO_FATAL_FAILURE(UseProfile());
    ASSERT_NO_FATAL_FAILURE(StartProgram("rc.DWG"));
    QImage screen;
    ASSERT_TRUE(xvfb::WaitFor([&] {
        screen = display->Screenshot();
        return RedPixels(screen, kClientArea) > 50;
    })) << "the RC example did not show";
    screen = SettledScreen(*display);
    Keep(screen, "opened");
    const std::optional<QPoint> dot = LowestDot(screen, kClientArea);
    ASSERT_TRUE(dot) << "no connection dot on the screen";
    const std::optional<QPoint> spot = EmptySpot(screen, QRect(dot->x() - 300, kClientArea.top(), 600, 400));
    ASSERT_TRUE(spot) << "no empty place in the drawing to click";
    // A click on the empty page gives the view the keyboard.
    ASSERT_TRUE(display->Click(spot->x(), spot->y()));
    // The cursor rests on the dot.
    ASSERT_EQ(display->RunOnDisplay(xvfb::OnPath("xdotool"),
                                    {"mousemove", "--sync", QString::number(dot->x()), QString::number(dot->y())}),
              0);
    const QImage before = SettledScreen(*display);
    const QRect around(*dot - QPoint(80, 60), QSize(160, 120));
    screen = before;

    struct Step {
        const char* what;
        std::function<bool()> act;
    };
    const Step steps[] = {
        {"F7", [&] { return display->Key("F7"); }},
        {"Ctrl and the wheel up", [&] { return display->Wheel(dot->x(), dot->y(), 1, "ctrl"); }},
        {"Ctrl and the wheel down", [&] { return display->Wheel(dot->x(), dot->y(), -1, "ctrl"); }},
        {"F8", [&] { return display->Key("F8"); }},
    };
    for (const Step& step : steps) {
        const QImage prior = screen;
        ASSERT_TRUE(step.act()) << step.what;
        EXPECT_TRUE(ScreenAnswered(*display, prior, screen)) << step.what << " changed nothing on the screen";
        const std::string kept = Keep(screen, "zoom");
        EXPECT_TRUE(RedNear(screen, *dot, 1))
            << "after " << step.what << " the dot under the cursor moved away (the screen is in " << kept << ")";
        ASSERT_GT(RedPixels(screen, kClientArea), 20) << "after " << step.what << " the drawing is gone";
    }
    // In and out again: the same picture around the cursor as before.
    const auto back = imagecmp::CompareGreyWithin(screen.copy(around), before.copy(around), 2);
    EXPECT_LT(back.mean, 8.0) << "zooming in and out did not come back to the same picture";

    // The wheel scrolls down (the picture moves up), with Shift sideways.
    struct Scroll {
        const char* key;
        bool vertical;
    };
    for (const Scroll& s : {Scroll{"", true}, Scroll{"shift", false}}) {
        const QImage from = SettledScreen(*display);
        const std::optional<QPoint> was = imagecmp::FindReference(from, from.copy(around));
        ASSERT_TRUE(display->Wheel(dot->x(), dot->y(), -1, s.key));
        EXPECT_TRUE(ScreenAnswered(*display, from, screen))
            << (s.vertical ? "the wheel" : "Shift and the wheel") << " changed nothing on the screen";
        Keep(screen, "scrolled");
        const std::optional<QPoint> now = imagecmp::FindReference(screen, from.copy(around));
        ASSERT_TRUE(was && now);
        if (s.vertical) {
            EXPECT_NEAR(now->x(), was->x(), 2) << "the wheel alone moved the picture sideways";
            EXPECT_LT(now->y(), was->y() - 10) << "the wheel did not scroll down";
        } else {
            EXPECT_LT(now->x(), was->x() - 10) << "Shift and the wheel did not scroll sideways";
            EXPECT_NEAR(now->y(), was->y(), 2) << "Shift and the wheel moved the picture up or down";
        }
    }
}

// A ".view" file written with the drawing's window as a sliver at the
// frame's right edge: the window comes back wide enough to show the drawing.
TEST_F(XvfbScreen, AWindowStoredAsASliverComesBackUsable)
{
    {
        std::ofstream view(folder / "rc.view", std::ios::binary);
        view << "Page 1\r\nshowCmd 1\r\nptMinPosition 0,0\r\nptMaxPosition 0,0\r\n"
                "rcNormalPosition 1010,0,1016,600\r\nscaleFactor 2\r\nscrollPosn 63224,-62407\r\nTopPage 1\r\n";
    }
    ASSERT_NO_FATAL_FAILURE(UseProfile());
    ASSERT_NO_FATAL_FAILURE(StartProgram("rc.DWG"));
    QImage screen;
    const bool shown = xvfb::WaitFor([&] {
        screen = display->Screenshot();
        return RedPixels(screen, QRect(0, kClientArea.top(), 900, kClientArea.height())) > 50;
    });
    const std::string kept = Keep(screen, "reopened");
    EXPECT_TRUE(shown) << "the drawing's window did not come back where it can be seen (the screen is in " << kept
                       << ")";
}

} // namespace
} // namespace drav5

KORVALEN_TEST_APPLICATION(QApplication);
