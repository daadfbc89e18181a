// The real program under Xvfb, driven by real mouse and key events: the
// tool bar's Zoom button and a dragged box zoom the graph to the box, the
// Normal (arrow) button brings back the pan of a drag; Ctrl+R typed in the
// Commands window runs its script; the wheel and the zoom keys zoom about
// the pointer; Help > About shows its sheet. What the graph shows is read
// back through scripts that write the axes' limits to a file.
#include "viewer/app/tests/xvfb_viewer.h"

#include "testsupport/test_main.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

namespace trova {
namespace {

namespace fs = std::filesystem;

// Where the default layout of a 1024 x 768 main window puts the tool bar's
// Normal and Zoom buttons, the Commands window's editor and the Help menu.
const QPoint kNormalButton(226, 36);
const QPoint kZoomButton(248, 36);
const QPoint kCommandEditor(770, 640);
const QPoint kHelpMenu(403, 8);

struct ScreenLimits {
    double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    double XSpan() const { return x_max - x_min; }
    double YSpan() const { return y_max - y_min; }
    bool SameAs(const ScreenLimits& other) const
    {
        return x_min == other.x_min && x_max == other.x_max && y_min == other.y_min && y_max == other.y_max;
    }
};

class XvfbTools : public XvfbViewer {
protected:
    // A rising curve over 10 seconds, as a raw file the viewer loads.
    std::string WriteWave()
    {
        const fs::path raw = folder_ / "wave.raw";
        std::ofstream out(raw);
        out << "Title: tools\nDate: today\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\n"
               "No. Points: 101\nVariables:\n\t0\ttime\ttime\n\t1\tv(out)\tvoltage\nValues:\n";
        for (int i = 0; i <= 100; ++i)
            out << ' ' << i << '\t' << i / 10.0 << "\n\t" << 1 - std::exp(-i / 30.0) << "\n\n";
        return raw.string();
    }
    // The limits of the axes of the trace of v(out), written by a script
    // into a file of its own; none when the file does not come whole.
    std::optional<ScreenLimits> ReadLimits()
    {
        const fs::path file = folder_ / ("limits" + std::to_string(++reads_) + ".raw");
        RunScript("let lx0 = minscale(time)\r\nlet lx1 = maxscale(time)\r\nlet ly0 = minscale(v(out))\r\n"
                  "let ly1 = maxscale(v(out))\r\nwrite \"" +
                  file.string() + "\" lx0 lx1 ly0 ly1\r\n");
        std::optional<ScreenLimits> limits;
        xvfb::WaitFor([&] { return (limits = LimitsIn(file)).has_value(); });
        return limits;
    }
    // The limits once they differ from the ones given: the mouse's gesture,
    // which reaches the program apart from the scripts, has been carried
    // out. The last limits read when they never change.
    std::optional<ScreenLimits> LimitsChangedFrom(const ScreenLimits& before)
    {
        std::optional<ScreenLimits> now;
        xvfb::WaitFor([&] {
            now = ReadLimits();
            return !now || !now->SameAs(before);
        });
        return now;
    }
    // The limits a script wrote into the file, once it holds them all.
    static std::optional<ScreenLimits> LimitsIn(const fs::path& file)
    {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line) && line.rfind("Values:", 0) != 0) {
        }
        // The first point: its number, the plot's scale, then the four values.
        ScreenLimits l;
        int index = 0;
        double scale = 0;
        if (!(in >> index >> scale >> l.x_min >> l.x_max >> l.y_min >> l.y_max))
            return std::nullopt;
        return l;
    }
    std::optional<Frame> ShownFrame()
    {
        std::optional<Frame> frame;
        xvfb::WaitFor([&] { return (frame = FindPlotFrame(display_->Screenshot())).has_value(); });
        return frame;
    }
    void Keep(const std::string& name)
    {
        display_->Screenshot().save(QString::fromStdString((fs::temp_directory_path() / name).string()));
    }
    int reads_ = 0;
};

TEST_F(XvfbTools, TheZoomButtonAndADraggedBoxZoomTheGraphAndTheArrowPansAgain)
{
    StartProgram();
    RunScript("load \"" + WriteWave() + "\"\r\nplot v(out)\r\n");
    const std::optional<Frame> frame = ShownFrame();
    ASSERT_TRUE(frame) << "no plot on the screen";
    const std::optional<ScreenLimits> all = ReadLimits();
    ASSERT_TRUE(all);

    ASSERT_TRUE(display_->Click(kZoomButton.x(), kZoomButton.y()));
    const QPoint from = frame->At(0.3, 0.25), to = frame->At(0.6, 0.8);
    ASSERT_TRUE(display_->Drag(from.x(), from.y(), to.x(), to.y()));
    const std::optional<ScreenLimits> zoomed = LimitsChangedFrom(*all);
    ASSERT_TRUE(zoomed);
    Keep("trova_xvfb_zoomed.png");
    EXPECT_LT(zoomed->XSpan(), all->XSpan() * 0.6) << "the box's width becomes the x axis";
    EXPECT_LT(zoomed->YSpan(), all->YSpan() * 0.8) << "and its height the y axis";
    EXPECT_GE(zoomed->x_min, all->x_min);
    EXPECT_LE(zoomed->x_max, all->x_max);

    // The arrow ends the zoom tool: a sideways drag pans the x axis again.
    ASSERT_TRUE(display_->Click(kNormalButton.x(), kNormalButton.y()));
    const QPoint a = frame->At(0.3, 0.15), b = frame->At(0.7, 0.15);
    ASSERT_TRUE(display_->Drag(a.x(), a.y(), b.x(), b.y()));
    const std::optional<ScreenLimits> panned = LimitsChangedFrom(*zoomed);
    ASSERT_TRUE(panned);
    EXPECT_NEAR(panned->XSpan(), zoomed->XSpan(), zoomed->XSpan() * 1e-6) << "a pan keeps the span";
    EXPECT_LT(panned->x_min, zoomed->x_min) << "dragged right, the axis shows earlier times";
    EXPECT_DOUBLE_EQ(panned->y_min, zoomed->y_min);
}

// The wheel, plain or with Ctrl, and the zoom keys (+, Ctrl+-, Page Up,
// Page Down) zoom the graph about the pointer: the time under the pointer
// keeps its place on the x axis while the axis' span shrinks or grows.
TEST_F(XvfbTools, TheWheelAndTheZoomKeysZoomAboutThePointer)
{
    StartProgram();
    RunScript("load \"" + WriteWave() + "\"\r\nplot v(out)\r\n");
    const std::optional<Frame> frame = ShownFrame();
    ASSERT_TRUE(frame) << "no plot on the screen";
    std::optional<ScreenLimits> now = ReadLimits();
    ASSERT_TRUE(now);
    const QPoint pointer = frame->At(0.25, 0.5);
    struct Step {
        const char* what;
        std::function<bool()> input;
        double span_ratio; // the x span after the step over the one before
    };
    const std::vector<Step> steps = {
        {"the wheel turned away a notch", [&] { return display_->Wheel(pointer.x(), pointer.y(), 1); }, 0.8},
        {"and another", [&] { return display_->Wheel(pointer.x(), pointer.y(), 1); }, 0.8},
        {"Ctrl and the wheel toward the user", [&] { return display_->Wheel(pointer.x(), pointer.y(), -1, "ctrl"); },
         1.25},
        {"+", [&] { return display_->Key("plus"); }, 0.5},
        {"Page Down", [&] { return display_->Key("Next"); }, 2},
        {"Ctrl+-", [&] { return display_->Key("ctrl+minus"); }, 2},
        {"Page Up", [&] { return display_->Key("Prior"); }, 0.5},
    };
    // The graph window takes the keys once clicked (the arrow tool: a
    // click selects, it does not pan).
    ASSERT_TRUE(display_->Click(pointer.x(), pointer.y()));
    for (const Step& step : steps) {
        // Where the pointer stands on the x axis of the graph shown now (the
        // plot's frame follows the width of its tick labels); a pixel of the
        // frame is the tolerance.
        const ScreenLimits before = *now;
        const std::optional<Frame> shown = ShownFrame();
        ASSERT_TRUE(shown) << step.what;
        const double width = shown->right - shown->left;
        const double share = (pointer.x() - shown->left) / width;
        const double time_at_pointer = before.x_min + share * before.XSpan();
        ASSERT_TRUE(step.input()) << step.what;
        now = LimitsChangedFrom(before);
        ASSERT_TRUE(now) << step.what;
        Keep("trova_xvfb_wheel.png");
        EXPECT_NEAR(now->XSpan() / before.XSpan(), step.span_ratio, 0.01) << step.what;
        EXPECT_NEAR((time_at_pointer - now->x_min) / now->XSpan(), share, 2 / width)
            << step.what << ": the time under the pointer stays";
    }
}

TEST_F(XvfbTools, HelpAboutShowsTheAboutSheetOnce)
{
    StartProgram();
    for (int round = 1; round <= 2; ++round) {
        const std::string shown = "round " + std::to_string(round);
        ASSERT_TRUE(display_->Click(kHelpMenu.x(), kHelpMenu.y())) << shown;
        ASSERT_TRUE(display_->Key("Up")) << shown;
        ASSERT_TRUE(display_->Key("Return")) << shown;
        // The sheet, or the end of a viewer that crashed.
        std::string about;
        xvfb::WaitFor([&] {
            const std::vector<std::string> ids = display_->WindowsNamed("About Plotvane");
            about = ids.empty() ? std::string() : ids.back();
            return !about.empty() || !platform::isObjectRunning(kProbe);
        });
        if (about.empty())
            Keep("trova_xvfb_about.png");
        ASSERT_FALSE(about.empty()) << shown
                                    << ": no About sheet (screen kept in trova_xvfb_about.png): " << display_->Output();
        ASSERT_TRUE(display_->FocusWindow(about)) << shown;
        ASSERT_TRUE(display_->Key("Return")) << shown;
        ASSERT_TRUE(xvfb::WaitFor([&] { return display_->WindowsNamed("About Plotvane").empty(); }))
            << shown << ": OK did not close the sheet";
        // A script's round trip: whatever the menu item set off has run.
        const fs::path marker = folder_ / ("about" + std::to_string(round) + ".raw");
        RunScript("let about = 1\r\nwrite \"" + marker.string() + "\" about\r\n");
        ASSERT_TRUE(xvfb::WaitFor([&] { return fs::exists(marker); })) << shown << ": " << display_->Output();
        EXPECT_TRUE(display_->WindowsNamed("About Plotvane").empty()) << shown << ": a second sheet";
        EXPECT_TRUE(platform::isObjectRunning(kProbe)) << shown;
    }
}

TEST_F(XvfbTools, CtrlRInTheCommandsWindowRunsItsScript)
{
    StartProgram();
    const fs::path marker = folder_ / "ctrlr.raw";
    ASSERT_TRUE(display_->Click(kCommandEditor.x(), kCommandEditor.y()));
    ASSERT_TRUE(display_->Type("let ctrlr = 42"));
    ASSERT_TRUE(display_->Key("Return"));
    ASSERT_TRUE(display_->Type("write \"" + marker.string() + "\" ctrlr"));
    ASSERT_TRUE(display_->Key("ctrl+r"));
    const bool ran = xvfb::WaitFor([&] { return fs::exists(marker); });
    if (!ran)
        Keep("trova_xvfb_ctrlr.png");
    EXPECT_TRUE(ran) << "Ctrl+R in the Commands window ran nothing (screen kept in "
                     << fs::temp_directory_path() / "trova_xvfb_ctrlr.png"
                     << ")";
}

} // namespace
} // namespace trova

KORVALEN_TEST_APPLICATION(QCoreApplication);
