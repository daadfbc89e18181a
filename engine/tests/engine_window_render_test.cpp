// The engine's window drawn in a fixed state (a transient at 40 %, three
// messages) against the reference rendering in tests/data. Fonts differ
// between machines, so text is compared loosely and the layout tightly:
// each widget's region of the window is compared in cells of 4 x 4 pixels
// (mean brightness), with the places where text stands left out of the
// tight comparisons. A rendering of another state must fail the comparison,
// so that the comparison is known to see what it is meant to see.
//
// KORVALEN_ENGINE_WINDOW_REFERENCE=<file> writes the rendering there
// instead of comparing (to make a new reference after a deliberate change).
#include "engine/engine_window.h"
#include "engine/engine_window_model.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

class StillEngine : public engine::EngineControl {
public:
    void requestRun() override {}
    void requestPause() override {}
    void requestStop() override {}
    void requestQuit() override {}
    bool analysisRunning() const override { return false; }
    bool paused() const override { return false; }
    std::string netlistPath() const override { return "/w/amp.cir"; }
    std::string circuitTitle() const override { return "amp"; }
    void analyseNewPlots() override {}
};

const char* const kReference = KORVALEN_TEST_DATA "/engine_window_running.png";

// The fixed state of the reference: a transient at 40 %.
void running(engine::EngineWindowModel& model)
{
    model.loaded(true);
    model.addMessage("Circuit: amp");
    model.addMessage("Warning: v1: no DC value, transient time 0 value used");
    model.addMessage("vmax = 7.310257e-01");
    model.runStarted();
    model.progress("tran: 40%");
}

// Another state: loaded and paused, nothing run yet.
void waiting(engine::EngineWindowModel& model)
{
    model.loaded(true);
    model.addMessage("Circuit: amp");
}

// A rendering and the regions of its widgets, by name, in the window's
// coordinates ("messageText": where the message lines stand).
struct Rendering {
    QImage image;
    std::map<std::string, QRect> regions;
};

const char* const kWidgets[] = {"netlistName", "state",       "analysis",   "progress",   "messages",
                                "runButton",   "pauseButton", "stopButton", "closeButton"};

Rendering render(const std::function<void(engine::EngineWindowModel&)>& state)
{
    StillEngine control;
    engine::EngineWindowModel model(control, "/w/amp.cir", true);
    state(model);
    engine::EngineWindow window(model);
    window.resize(engine::EngineWindow::kWidth, engine::EngineWindow::kHeight);
    window.show();
    window.refresh();
    QApplication::processEvents();
    Rendering r;
    r.image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A screen of another density draws more pixels than the window has
    // units; the regions are in units.
    if (r.image.size() != window.size())
        r.image = r.image.scaled(window.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (const char* name : kWidgets) {
        if (const QWidget* w = window.findChild<QWidget*>(QString::fromLatin1(name)); w != nullptr && w->isVisible())
            r.regions[name] = QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
    }
    const auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("messages"));
    const QRect messages = r.regions["messages"];
    const int lines = static_cast<int>(model.messages().size());
    r.regions["messageText"] = QRect(messages.left(), messages.top(), messages.width(),
                                     std::min(messages.height(), text->fontMetrics().lineSpacing() * (lines + 1) + 8));
    window.hide();
    return r;
}

// The regions as a text file beside the reference image: "name x y w h".
void writeRegions(const Rendering& r, const std::string& path)
{
    std::ofstream out(path);
    for (const auto& [name, rect] : r.regions)
        out << name << ' ' << rect.x() << ' ' << rect.y() << ' ' << rect.width() << ' ' << rect.height() << '\n';
}

std::map<std::string, QRect> readRegions(const std::string& path)
{
    std::map<std::string, QRect> regions;
    std::ifstream in(path);
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    while (in >> name >> x >> y >> w >> h)
        regions[name] = QRect(x, y, w, h);
    return regions;
}

// A cell's mean brightness and its darkest pixel (a frame line of one
// pixel hardly moves the mean, but it sets the darkest pixel).
struct Cell {
    double mean = 0;
    int darkest = 255;
};

Cell cellAt(const QImage& image, int x0, int y0, int size)
{
    Cell c;
    for (int y = y0; y < y0 + size; ++y) {
        for (int x = x0; x < x0 + size; ++x) {
            const int g = qGray(image.pixel(x, y));
            c.mean += g;
            c.darkest = std::min(c.darkest, g);
        }
    }
    c.mean /= size * size;
    return c;
}

// Compares region a of one image with region b of the other, the first
// scaled to the second's size (a widget a few pixels higher keeps its frame
// at its edges), in cells of 4 x 4 pixels; left-out rectangles are relative
// to region b. The share of cells that differ: in mean brightness by more
// than a fifth of the scale, or in their darkest pixel by more than a sixth.
double differingShare(const QImage& imageA, const QRect& a, const QImage& imageB, const QRect& b,
                      const std::vector<QRect>& leftOut = {})
{
    constexpr int kCell = 4;
    const QImage partA = imageA.copy(a).scaled(b.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage partB = imageB.copy(b);
    int cells = 0;
    int differing = 0;
    for (int y = 0; y + kCell <= b.height(); y += kCell) {
        for (int x = 0; x + kCell <= b.width(); x += kCell) {
            const QRect cell(x, y, kCell, kCell);
            if (std::any_of(leftOut.begin(), leftOut.end(), [&](const QRect& r) { return r.intersects(cell); }))
                continue;
            ++cells;
            const Cell ca = cellAt(partA, x, y, kCell);
            const Cell cb = cellAt(partB, x, y, kCell);
            if (std::abs(ca.mean - cb.mean) > 255.0 / 5 || std::abs(ca.darkest - cb.darkest) > 255 / 6)
                ++differing;
        }
    }
    return cells == 0 ? 1.0 : static_cast<double>(differing) / cells;
}

// Where text stands inside a widget of the given size: its middle share.
QRect middle(const QSize& size, double share)
{
    const int w = static_cast<int>(size.width() * share);
    return QRect(size.width() / 2 - w / 2, 0, w, size.height());
}

struct Reference {
    QImage image;
    std::map<std::string, QRect> regions;
};

// Layout: every widget is there, in the reference's order from top to
// bottom and left to right, within a few pixels of its reference size (a
// font of other metrics makes a label a little higher, and moves what lies
// below it). Pixels: each region against the reference's same region, the
// layout parts (frames, the bar's fill, the empty text area, button faces)
// closely and text loosely.
std::vector<std::string> compare(const Rendering& live, const Reference& reference)
{
    std::vector<std::string> failures;
    constexpr int kSizeSlack = 8;
    for (const auto& [name, expected] : reference.regions) {
        const auto found = live.regions.find(name);
        if (found == live.regions.end()) {
            failures.push_back(name + ": missing");
            continue;
        }
        const QRect& got = found->second;
        if (std::abs(got.width() - expected.width()) > kSizeSlack ||
            (name != "messages" && name != "messageText" && std::abs(got.height() - expected.height()) > kSizeSlack))
            failures.push_back(name + ": size " + std::to_string(got.width()) + "x" + std::to_string(got.height()) +
                               " instead of " + std::to_string(expected.width()) + "x" +
                               std::to_string(expected.height()));
        if (std::abs(got.x() - expected.x()) > kSizeSlack)
            failures.push_back(name + ": moved sideways");
    }
    // The order of the widgets down the window and along the button row.
    const auto order = [](const std::map<std::string, QRect>& regions) {
        std::vector<std::pair<std::pair<int, int>, std::string>> placed;
        for (const char* name : kWidgets)
            if (const auto r = regions.find(name); r != regions.end())
                placed.push_back({{r->second.center().y() / 12, r->second.x()}, name});
        std::sort(placed.begin(), placed.end());
        std::string names;
        for (const auto& p : placed)
            names += p.second + " ";
        return names;
    };
    if (order(live.regions) != order(reference.regions))
        failures.push_back("order: " + order(live.regions) + "instead of " + order(reference.regions));
    if (!failures.empty())
        return failures;

    const auto check = [&](const std::string& name, double tolerance, const std::vector<QRect>& leftOut = {}) {
        const double share =
            differingShare(live.image, live.regions.at(name), reference.image, reference.regions.at(name), leftOut);
        if (share > tolerance)
            failures.push_back(name + ": " + std::to_string(static_cast<int>(share * 100)) +
                               " % of its cells differ (tolerance " +
                               std::to_string(static_cast<int>(tolerance * 100)) + " %)");
    };
    // The labels' text: loosely, as another font draws other pixels.
    for (const char* label : {"netlistName", "state", "analysis"})
        check(label, 0.4);
    // The bar: its fill and frame closely, its percent text left out.
    check("progress", 0.05, {middle(reference.regions.at("progress").size(), 0.2)});
    // The text area: its frame and empty part closely, its lines loosely.
    const QRect& text = reference.regions.at("messageText");
    check("messages", 0.03, {QRect(QPoint(0, 0), QSize(text.width(), text.height() + 8))});
    check("messageText", 0.5);
    for (const char* b : {"runButton", "pauseButton", "stopButton", "closeButton"})
        check(b, 0.06, {middle(reference.regions.at(b).size(), 0.6)});
    return failures;
}

Reference loadReference()
{
    Reference r;
    r.image = QImage(QString::fromLatin1(kReference)).convertToFormat(QImage::Format_RGB32);
    r.regions = readRegions(std::string(kReference) + ".regions");
    return r;
}

class EngineWindowRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "engine_window_render_test";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }
};

TEST_F(EngineWindowRenderTest, TheWindowInAFixedStateLooksLikeItsReference)
{
    const Rendering live = render(running);
    ASSERT_FALSE(live.image.isNull());
    if (const char* out = std::getenv("KORVALEN_ENGINE_WINDOW_REFERENCE")) {
        ASSERT_TRUE(live.image.save(QString::fromLocal8Bit(out)));
        writeRegions(live, std::string(out) + ".regions");
        GTEST_SKIP() << "reference written to " << out;
    }
    const Reference reference = loadReference();
    ASSERT_FALSE(reference.image.isNull()) << kReference;
    ASSERT_EQ(reference.regions.size(), std::size(kWidgets) + 1) << kReference << ".regions";
    const std::vector<std::string> failures = compare(live, reference);
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    if (!failures.empty())
        live.image.save(QStringLiteral("engine_window_running.actual.png"));
}

// The comparison sees another state and a changed layout: the window
// before its run, one whose bar is gone, and one whose buttons changed places.
TEST_F(EngineWindowRenderTest, TheComparisonSeesAnotherStateOrLayout)
{
    const Reference reference = loadReference();
    ASSERT_FALSE(reference.image.isNull()) << kReference;

    EXPECT_FALSE(compare(render(waiting), reference).empty()) << "a paused window passed for a running one";

    Rendering noBar = render(running);
    noBar.regions.erase("progress");
    EXPECT_FALSE(compare(noBar, reference).empty()) << "a window without its bar passed";

    Rendering swapped = render(running);
    std::swap(swapped.regions["runButton"], swapped.regions["closeButton"]);
    EXPECT_FALSE(compare(swapped, reference).empty()) << "swapped buttons passed";

    // The bar drawn 12 pixels lower inside its region: its fill is elsewhere.
    Rendering shifted = render(running);
    const QImage copy = shifted.image.copy();
    const QRect bar = shifted.regions.at("progress");
    for (int y = bar.top(); y <= bar.bottom(); ++y)
        for (int x = bar.left(); x <= bar.right(); ++x)
            shifted.image.setPixel(x, y, y - 12 >= bar.top() ? copy.pixel(x, y - 12) : copy.pixel(x, bar.top() - 2));
    EXPECT_FALSE(compare(shifted, reference).empty()) << "a shifted bar passed";
}

} // namespace
