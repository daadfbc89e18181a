// The road an engineer works on screen, driven through the real programs
// under Xvfb with synthetic keys and clicks only: Drav5 draws and simulates,
// it starts Marriks and Tessaly4 as a user's Simulate does, a probe brings
// up Trova5. What the programs show is read from the screen (screenshots,
// window titles and places) and what they write from their files (the raw
// file of a run), as a user could. Each step is a function of its own and
// says what the user would see when it fails. Every step waits for what it
// did to show (a window, a mark on the screen, a file) rather than for a
// time, with the tests' ceiling of an event wait against a hang.
#include "testsupport/ngspice_run.h"
#include "testsupport/xvfb_display.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace road {
namespace {

namespace fs = std::filesystem;

using xvfb::WaitFor;

const char* const kEditor = KORVALEN_ROOT_DIR "/dv/Drav5";
const char* const kViewer = KORVALEN_ROOT_DIR "/pv/Trova5";

// ---------------------------------------------------------------------------
// What a run wrote: the raw file's vectors by name.

struct RawPlot {
    std::string plotName;
    std::map<std::string, std::vector<std::complex<double>>> vectors;
    std::vector<std::string> names;
};

// Reads the binary or ASCII raw file the engine wrote (its first plot); an
// error text instead when it cannot be read.
std::optional<RawPlot> ReadRaw(const fs::path& file, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return std::nullopt;
    }
    RawPlot plot;
    bool complex = false;
    std::size_t variables = 0;
    std::size_t points = 0;
    bool binary = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto colon = line.find(':');
        const std::string key = line.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        if (key == "Plotname")
            plot.plotName = value.substr(value.find_first_not_of(' '));
        else if (key == "Flags")
            complex = value.find("complex") != std::string::npos;
        else if (key == "No. Variables")
            variables = std::stoul(value);
        else if (key == "No. Points")
            points = std::stoul(value);
        else if (key == "Variables") {
            for (std::size_t i = 0; i < variables && std::getline(in, line); ++i) {
                std::istringstream words(line);
                std::size_t index = 0;
                std::string name;
                words >> index >> name;
                plot.names.push_back(name);
            }
        } else if (key == "Binary" || key == "Values") {
            binary = key == "Binary";
            break;
        }
    }
    if (plot.names.size() != variables || variables == 0 || points == 0) {
        error = file.string() + " has no vectors";
        return std::nullopt;
    }
    for (std::size_t p = 0; p < points; ++p)
        for (std::size_t v = 0; v < variables; ++v) {
            double re = 0, im = 0;
            if (binary) {
                in.read(reinterpret_cast<char*>(&re), sizeof re);
                if (complex)
                    in.read(reinterpret_cast<char*>(&im), sizeof im);
            } else {
                std::string word;
                if (v == 0)
                    in >> word; // the point's index
                in >> word;
                if (complex) {
                    const auto comma = word.find(',');
                    im = std::stod(word.substr(comma + 1));
                    word = word.substr(0, comma);
                }
                re = std::stod(word);
            }
            if (!in) {
                error =
                    file.string() + " ends after " + std::to_string(p) + " of " + std::to_string(points) + " points";
                return std::nullopt;
            }
            plot.vectors[plot.names[v]].push_back({re, im});
        }
    return plot;
}

// The vector's value at x of the scale (the first vector), linearly
// interpolated.
std::complex<double> ValueAt(const RawPlot& plot, const std::string& name, double x)
{
    const auto& scale = plot.vectors.at(plot.names.front());
    const auto& values = plot.vectors.at(name);
    for (std::size_t i = 1; i < scale.size(); ++i)
        if (scale[i].real() >= x) {
            const double x0 = scale[i - 1].real(), x1 = scale[i].real();
            const double share = x1 > x0 ? (x - x0) / (x1 - x0) : 0.0;
            return values[i - 1] + (values[i] - values[i - 1]) * share;
        }
    return values.back();
}

// The node that two parts of a netlist share (their lines' node words), or
// empty.
std::string SharedNode(const fs::path& netlist, const std::string& first, const std::string& second)
{
    std::ifstream in(netlist);
    std::map<std::string, std::vector<std::string>> nodes;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name, a, b;
        if (words >> name >> a >> b)
            nodes[name] = {a, b};
    }
    for (const std::string& node : nodes[first])
        for (const std::string& other : nodes[second])
            if (node == other)
                return node;
    return {};
}

// ---------------------------------------------------------------------------
// What is on the screen.

// Dark grey or black: lines, symbols, text (not the red or blue marks).
bool IsInk(QRgb pixel)
{
    const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    return high < 110 && high - low < 50;
}

bool IsRed(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// Dark pixels (lines, symbols, text) inside the rectangle.
int InkIn(const QImage& screen, const QRect& area)
{
    int ink = 0;
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ink += IsInk(screen.pixel(x, y)) ? 1 : 0;
    return ink;
}

// The centre of the dark pixels inside the rectangle.
QPoint InkCentre(const QImage& screen, const QRect& area)
{
    qint64 x = 0, y = 0, count = 0;
    const QRect inside = area.intersected(screen.rect());
    for (int row = inside.top(); row <= inside.bottom(); ++row)
        for (int column = inside.left(); column <= inside.right(); ++column)
            if (IsInk(screen.pixel(column, row))) {
                x += column;
                y += row;
                ++count;
            }
    return count == 0 ? inside.center() : QPoint(int(x / count), int(y / count));
}

// Pixels that differ between two pictures of the same screen inside the
// rectangle.
int ChangedIn(const QImage& before, const QImage& after, const QRect& area)
{
    int changed = 0;
    const QRect inside = area.intersected(before.rect()).intersected(after.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    return changed;
}

// Red marks (pin ends, connection dots, red text) in the rectangle, as the
// centres of groups of touching red pixels of about a pin mark's size.
std::vector<QPoint> RedMarks(const QImage& screen, const QRect& area)
{
    const QRect inside = area.intersected(screen.rect());
    std::vector<bool> seen(static_cast<std::size_t>(inside.width() * inside.height()), false);
    const auto at = [&](QPoint p) {
        return static_cast<std::size_t>((p.y() - inside.top()) * inside.width() + (p.x() - inside.left()));
    };
    std::vector<QPoint> marks;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (seen[at({x, y})] || !IsRed(screen.pixel(x, y)))
                continue;
            std::vector<QPoint> todo{{x, y}};
            seen[at({x, y})] = true;
            QRect box(x, y, 1, 1);
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                box = box.united(QRect(p, QSize(1, 1)));
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1), QPoint(1, 1),
                                          QPoint(-1, -1), QPoint(1, -1), QPoint(-1, 1)}) {
                    const QPoint n = p + step;
                    if (inside.contains(n) && !seen[at(n)] && IsRed(screen.pixel(n))) {
                        seen[at(n)] = true;
                        todo.push_back(n);
                    }
                }
            }
            if (box.width() >= 4 && box.width() <= 14 && box.height() >= 4 && box.height() <= 14)
                marks.push_back(box.center());
        }
    return marks;
}

// The marks of after that before has not (within a few pixels).
std::vector<QPoint> NewMarks(const std::vector<QPoint>& before, const std::vector<QPoint>& after)
{
    std::vector<QPoint> added;
    for (const QPoint a : after)
        if (std::none_of(before.begin(), before.end(), [&](QPoint b) { return (a - b).manhattanLength() <= 4; }))
            added.push_back(a);
    return added;
}

// White, or a blue grid dot on white.
bool IsPaper(QRgb pixel)
{
    return pixel == qRgb(255, 255, 255) || qBlue(pixel) - std::max(qRed(pixel), qGreen(pixel)) >= 40;
}

// The bounding box of the rows of paper on the screen (a long run of
// paper, mostly white): the drawing pane of the editor (menus, rulers and
// dialogs are grey, title bars blue).
QRect PaperArea(const QImage& screen, const QRect& within)
{
    QRect area;
    const QRect inside = within.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        int run = 0, white = 0, start = -1, end = -1;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = screen.pixel(x, y);
            run = IsPaper(pixel) ? run + 1 : 0;
            white += pixel == qRgb(255, 255, 255) ? 1 : 0;
            if (run >= 200) {
                start = start < 0 ? x - 199 : std::min(start, x - 199);
                end = x;
            }
        }
        if (start >= 0 && white >= 200)
            area = area.united(QRect(QPoint(start, y), QPoint(end, y)));
    }
    return area;
}

// The plot's frame in the viewer's window: its top line is the first long
// dark row, its left and right sides the long dark columns below it. The
// part of the plot on the screen (docked windows may cover its bottom).
QRect PlotFrame(const QImage& screen, const QRect& window)
{
    const QRect inside = window.intersected(screen.rect());
    const auto darkRun = [&](int x0, int y0, int dx, int dy, int limit) {
        int run = 0;
        for (int x = x0, y = y0; inside.contains(x, y) && run < limit && IsInk(screen.pixel(x, y)); x += dx, y += dy)
            ++run;
        return run;
    };
    for (int y = inside.top() + 70; y < inside.bottom(); ++y)
        for (int x = inside.left(); x < inside.right() - 300; ++x)
            if (darkRun(x, y, 1, 0, 300) >= 300) {
                int right = x;
                while (right + 1 <= inside.right() && IsInk(screen.pixel(right + 1, y)))
                    ++right;
                int bottom = y;
                while (bottom + 1 <= inside.bottom() && IsInk(screen.pixel(x, bottom + 1)) &&
                       IsInk(screen.pixel(right, bottom + 1)))
                    ++bottom;
                if (bottom - y < 40)
                    bottom = std::min(inside.bottom(), y + 200);
                return QRect(QPoint(x, y), QPoint(right, bottom));
            }
    return {};
}

// ---------------------------------------------------------------------------
// The road.

// Where the user put the low-pass's parts: their pin ends on the screen.
struct DrawnLowPass {
    QPoint sourceTop, sourceBottom;
    QPoint resistorLeft, resistorRight;
    QPoint capacitorLeft, capacitorRight;
    QPoint outWire() const { return (resistorRight + capacitorLeft) / 2; }
};

class Road : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(xvfb::OnPath("xvfb-run").empty())
            << "xvfb-run is not installed (tools/install-deps.sh installs xvfb)";
        ASSERT_FALSE(xvfb::OnPath("xdotool").empty()) << "xdotool is not installed (tools/install-deps.sh installs it)";
        for (const char* program : {kEditor, kViewer, KORVALEN_ROOT_DIR "/Marriks", KORVALEN_ROOT_DIR "/sm/Tessaly4",
                                    KORVALEN_BIN_DIR "/screen_grab"})
            ASSERT_TRUE(fs::exists(program)) << program << " is missing: build the programs first";
        folder = fs::temp_directory_path() /
                 (std::string("road_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "config");
        fs::create_directories(folder / "runtime");
        fs::permissions(folder / "runtime", fs::perms::owner_all);
        display = std::make_unique<xvfb::Display>(folder);
    }

    void TearDown() override
    {
        if (HasFailure())
            Keep("at_failure");
        display->Stop();
        // The files of a failed road stay for a look.
        if (!HasFailure())
            fs::remove_all(folder);
    }

    // The example drawing copied into the scratch folder.
    void CopyExample(const std::string& name)
    {
        const fs::path example = fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / name / (name + ".DWG");
        ASSERT_TRUE(fs::exists(example)) << example << " is missing: build example_drawing_files";
        fs::copy_file(example, folder / example.filename(), fs::copy_options::overwrite_existing);
    }

    // Drav5 on the display, with the drawing when given.
    void StartEditor(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all{"--no-splash"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(display->Start(kEditor, all)) << "xvfb-run did not start";
        ASSERT_NO_FATAL_FAILURE(FindEditor());
    }

    // The editor's window and its drawing pane, once it shows.
    void FindEditor()
    {
        editor = display->WaitForWindow("Dravmont");
        ASSERT_FALSE(editor.empty()) << "Drav5's window did not come up: " << display->Output();
        FindPane();
    }

    // The drawing pane, once the editor has painted it.
    void FindPane()
    {
        display->FocusWindow(editor);
        WaitFor([&] {
            pane = PaperArea(Screen(), display->WindowGeometry(editor)).adjusted(2, 2, -2, -2);
            return pane.width() > 300 && pane.height() > 200;
        });
        ASSERT_GT(pane.width(), 300) << "no drawing pane on the screen (screen in " << Keep("pane") << ")";
        ASSERT_GT(pane.height(), 200) << "no drawing pane on the screen (screen in " << Keep("pane") << ")";
    }

    // Waits until the screen inside the area differs from before by more
    // than `pixels`: what a key or a click did has been drawn.
    bool ChangeShows(const QImage& before, const QRect& area, int pixels) const
    {
        return WaitFor([&] { return ChangedIn(before, Screen(), area) > pixels; });
    }

    // A menu of the editor is open: its popups are windows named after the
    // program.
    bool MenuShows() const
    {
        const std::vector<std::string> titles = display->WindowTitles();
        return std::find(titles.begin(), titles.end(), "Drav5") != titles.end();
    }

    // Waits until two screenshots in turn agree inside the area: the
    // programs have drawn what they had to draw.
    bool ScreenSettles(const QRect& area) const
    {
        QImage last = Screen();
        return WaitFor([&] {
            QImage now = Screen();
            const bool same = ChangedIn(last, now, area) == 0;
            last = std::move(now);
            return same;
        });
    }

    // The visible windows' titles, quoted, for the messages.
    std::string TitlesOnScreen() const
    {
        std::string all;
        for (const std::string& title : display->WindowTitles())
            all += (all.empty() ? "\"" : ", \"") + title + "\"";
        return all;
    }

    QImage Screen() const
    {
        QImage shot;
        WaitFor([&] { return !(shot = display->Screenshot()).isNull(); });
        return shot.convertToFormat(QImage::Format_RGB32);
    }

    // The screen as it is now, kept beside the test's output for a look.
    fs::path Keep(const std::string& name) const
    {
        const fs::path kept = fs::temp_directory_path() / ("road_" + name + ".png");
        Screen().save(QString::fromStdString(kept.string()));
        return kept;
    }

    // The editor's drawing pane is on the screen: paper over nearly all of
    // it (a window raised over another shows once it has painted itself).
    bool PaneShows() const
    {
        const QRect paper = PaperArea(Screen(), display->WindowGeometry(editor)).intersected(pane);
        return paper.width() * paper.height() >= pane.width() * pane.height() * 9 / 10;
    }

    // The viewer's plot, with a trace in it, is on the screen.
    bool PlotShows(const std::string& id) const
    {
        const QImage shot = Screen();
        const QRect plot = PlotFrame(shot, display->WindowGeometry(id));
        return !plot.isEmpty() && InkIn(shot, plot.adjusted(4, 4, -4, -4)) > 50;
    }

    // A click on an empty corner of the drawing pane, once it shows, gives
    // it the keyboard (the program takes the keys that follow after the
    // click, in order).
    void FocusDrawing() const
    {
        display->FocusWindow(editor);
        WaitFor([&] { return PaneShows(); });
        display->Click(pane.right() - 8, pane.bottom() - 8);
    }

    // A dialog of the editor, once it shows, with the keyboard; its place.
    QRect Dialog(const std::string& title, const std::string& what)
    {
        const std::string id = display->WaitForWindow(title);
        EXPECT_FALSE(id.empty()) << what << " opened no \"" << title << "\" window (screen in " << Keep(title) << ")";
        if (id.empty())
            return {};
        display->FocusWindow(id);
        return display->WindowGeometry(id);
    }

    // A part placed by its letter after a click on the spot: the pin marks it
    // brought to the screen, in reading order.
    std::vector<QPoint> Place(const char* key, const char* part, QPoint spot);
    // A double click on the part opens its properties (their place); Enter
    // closes them.
    QRect OpenProperties(QPoint part);
    void CloseProperties();
    // The part's value typed into the Value row of its properties.
    void GiveValue(QPoint part, const std::string& value);
    // The source's transient generator: a PULSE with the values in the
    // order of its fields.
    void GivePulse(QPoint source, const std::vector<std::string>& values);
    // Actions > Simulation Setup > Edit (Ctrl+E): the user statements hold
    // the transient set-up.
    void SetUserStatements(const std::string& statements);
    // The Save As window takes the file's full name and Enter.
    void SaveAs(const std::string& dialog, const fs::path& file);
    // Simulate (Ctrl+G) brings up the engine's window through the launcher,
    // and the run starts at once with no further key or click; the raw file
    // of the run is then written anew and the engine's window is closed.
    // The raw file, or empty.
    fs::path Simulate(const std::string& stem);
    // Close, at the bottom right of the engine's window, once the run is
    // over: while it still ends, the engine asks whether to stop it, and
    // the question's default (No) lets it end. Whether the window closed.
    bool CloseEngine(const std::string& engine);
    // Actions > Probe > Tran Voltage/Current from the editor's menus; the
    // menus closed again, and with them the program's hold on the pointer,
    // so that a click that follows reaches the drawing.
    void ProbeMenu();
    // The viewer's window after a probe, its Add Waveform window closed;
    // empty when none came up.
    std::string Viewer();

    // The road's steps.
    void DrawTheLowPass();
    void CheckTheStepResponse(const fs::path& raw, double stopTime);
    void ProbeTheOutput();
    void ZoomTheEditor();
    void ZoomTheViewer();
    void RerunWithALaterStopTime();
    void SaveCloseAndReopen();

    fs::path folder;
    std::unique_ptr<xvfb::Display> display;
    std::string editor;
    std::string viewer;
    QRect pane;
    DrawnLowPass drawn;
};

std::vector<QPoint> Road::Place(const char* key, const char* part, QPoint spot)
{
    const std::vector<QPoint> before = RedMarks(Screen(), pane);
    display->Click(spot.x(), spot.y());
    display->Key(key);
    std::vector<QPoint> pins;
    WaitFor([&] {
        pins.clear();
        for (const QPoint p : NewMarks(before, RedMarks(Screen(), pane)))
            if ((p - spot).manhattanLength() < 120)
                pins.push_back(p);
        return !pins.empty();
    });
    EXPECT_FALSE(pins.empty()) << "the key '" << key << "' after a click at " << spot.x() << "," << spot.y()
                               << " showed no " << part << " there (screen in " << Keep(std::string("place_") + key)
                               << ")";
    std::sort(pins.begin(), pins.end(),
              [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
    return pins;
}

QRect Road::OpenProperties(QPoint part)
{
    display->FocusWindow(editor);
    display->DoubleClick(part.x(), part.y());
    return Dialog("Properties",
                  "A double click on the part at " + std::to_string(part.x()) + "," + std::to_string(part.y()));
}

void Road::CloseProperties()
{
    display->Key("Return");
    EXPECT_TRUE(WaitFor([&] { return display->WindowsNamed("Properties").empty(); }))
        << "Enter in the part's properties did not close them (screen in " << Keep("properties") << ")";
}

void Road::GiveValue(QPoint part, const std::string& value)
{
    const QRect dialog = OpenProperties(part);
    if (dialog.isEmpty())
        return;
    // The Value row is the second of the property table, at the dialog's
    // known layout.
    display->Click(dialog.x() + 238, dialog.y() + 121);
    display->Key("ctrl+a");
    display->Type(value);
    CloseProperties();
}

void Road::GivePulse(QPoint source, const std::vector<std::string>& values)
{
    const QRect dialog = OpenProperties(source);
    if (dialog.isEmpty())
        return;
    // The Tran Generators row (the eighth) and its Enter button, at the
    // dialog's known layout; the button shows once the row is chosen.
    const QRect button(dialog.x() + 125, dialog.y() + 294, 40, 16);
    const QImage unchosen = Screen();
    display->Click(dialog.x() + 238, dialog.y() + 301);
    EXPECT_TRUE(ChangeShows(unchosen, button, 20))
        << "a click on the Tran Generators row showed no Enter button (screen in " << Keep("generators_row") << ")";
    display->Click(dialog.x() + 145, dialog.y() + 302);
    const QRect generators = Dialog("Transient Generators", "Enter on the Tran Generators row");
    if (generators.isEmpty())
        return;
    // The PULSE page's first field; Tab goes from field to field.
    display->Click(generators.x() + 591, generators.y() + 78);
    display->Key("ctrl+a");
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            display->Key("Tab");
        display->Type(values[i]);
    }
    display->Key("Return");
    EXPECT_TRUE(WaitFor([&] { return display->WindowsNamed("Transient Generators").empty(); }))
        << "Enter in the Transient Generators did not close them (screen in " << Keep("generators") << ")";
    display->FocusWindow(display->WaitForWindow("Properties"));
    CloseProperties();
}

void Road::SetUserStatements(const std::string& statements)
{
    FocusDrawing();
    display->Key("ctrl+e");
    const QRect dialog = Dialog("Simulation Setup", "Simulation Setup (Ctrl+E)");
    if (dialog.isEmpty())
        return;
    // The User Statements box and the Done button, at the dialog's known
    // layout.
    display->Click(dialog.x() + 259, dialog.y() + 447);
    display->Key("ctrl+a");
    display->Type(statements);
    display->Click(dialog.x() + 415, dialog.y() + 107);
    EXPECT_TRUE(WaitFor([&] { return display->WindowsNamed("Simulation Setup").empty(); }))
        << "Done did not close the Simulation Setup (screen in " << Keep("setup") << ")";
}

void Road::SaveAs(const std::string& dialog, const fs::path& file)
{
    display->FocusWindow(dialog);
    display->Key("ctrl+a");
    display->Type(file.string());
    display->Key("Return");
    EXPECT_TRUE(WaitFor([&] { return display->WindowsNamed("Save As").empty(); }))
        << "Save As did not take the name " << file.filename() << " (screen in " << Keep("save_as") << ")";
}

fs::path Road::Simulate(const std::string& stem)
{
    const fs::path raw = folder / (stem + ".raw");
    const fs::path listing = folder / (stem + ".out");
    const auto before = fs::exists(raw) ? fs::last_write_time(raw) : fs::file_time_type::min();
    const auto listedBefore = fs::exists(listing) ? fs::last_write_time(listing) : fs::file_time_type::min();
    FocusDrawing();
    display->Key("ctrl+g");
    const std::string engine = display->WaitForWindow(" - Tessaly4");
    EXPECT_FALSE(engine.empty()) << "Simulate (Ctrl+G) brought up no Tessaly4 window (screen in " << Keep("simulate")
                                 << ")";
    if (engine.empty())
        return {};
    const QRect screen = display->Screenshot().rect();
    EXPECT_TRUE(screen.contains(display->WindowGeometry(engine)))
        << "the Tessaly4 window lies partly off the screen (screen in " << Keep("engine_placed") << ")";
    const bool written = WaitFor([&] {
        return fs::exists(raw) && fs::last_write_time(raw) > before && fs::file_size(raw) > 0 && fs::exists(listing) &&
               fs::last_write_time(listing) > listedBefore && fs::file_size(listing) > 0;
    });
    EXPECT_TRUE(written) << "Simulate alone wrote no " << raw.filename() << " and " << listing.filename()
                         << "; the windows are " << TitlesOnScreen() << " (screen in " << Keep("run") << ")";
    EXPECT_TRUE(CloseEngine(engine)) << "Close did not close the Tessaly4 window (screen in " << Keep("engine_close")
                                     << ")";
    display->FocusWindow(editor);
    return written ? raw : fs::path();
}

bool Road::CloseEngine(const std::string& engine)
{
    const QRect window = display->WindowGeometry(engine);
    const auto open = [&] { return !display->WindowsNamed(" - Tessaly4").empty(); };
    const auto question = [&] {
        const std::vector<std::string> boxes = display->WindowsNamed("^Tessaly4$");
        return boxes.empty() ? std::string() : boxes.back();
    };
    return WaitFor([&] {
        if (!open())
            return true;
        display->FocusWindow(engine);
        display->Click(window.right() - 56, window.bottom() - 22);
        WaitFor([&] { return !open() || !question().empty(); });
        if (const std::string box = question(); !box.empty()) {
            display->FocusWindow(box);
            display->Key("Return");
            WaitFor([&] { return question().empty(); });
        }
        return !open();
    });
}

// From an empty drawing: V, R, C and two grounds placed by their letter
// keys, wired with the wire tool, given their values (a 1 V pulse, 1 kOhm,
// 1 uF) and a transient set-up of 5 ms, saved as lp.DWG.
void Road::DrawTheLowPass()
{
    ASSERT_NO_FATAL_FAILURE(StartEditor({}));
    FocusDrawing();
    // Options > Default Size: the parts are drawn at their true size.
    // D comes to Default Size, the first of the menu's items with that
    // letter; Enter chooses it.
    display->Key("alt+o");
    display->Key("d");
    EXPECT_TRUE(WaitFor([&] { return MenuShows(); }))
        << "Alt+O opened no Options menu (screen in " << Keep("options_menu") << ")";
    display->Key("Return");
    EXPECT_TRUE(WaitFor([&] { return !MenuShows(); }))
        << "Enter on Default Size left the menu open (screen in " << Keep("options_menu") << ")";
    ASSERT_TRUE(ScreenSettles(display->WindowGeometry(editor)));
    ASSERT_NO_FATAL_FAILURE(FindPane());

    const QPoint origin = pane.topLeft() + QPoint(pane.width() / 4, pane.height() / 3);
    const std::vector<QPoint> source = Place("v", "voltage source", origin);
    const std::vector<QPoint> resistor = Place("r", "resistor", origin + QPoint(120, -60));
    ASSERT_EQ(source.size(), 2u) << "the voltage source shows no two pins";
    ASSERT_EQ(resistor.size(), 2u) << "the resistor shows no two pins";
    drawn.sourceTop = source[0];
    drawn.sourceBottom = source[1];
    drawn.resistorLeft = resistor[0];
    drawn.resistorRight = resistor[1];
    const std::vector<QPoint> capacitor = Place("c", "capacitor", drawn.resistorRight + QPoint(110, 0));
    ASSERT_EQ(capacitor.size(), 2u) << "the capacitor shows no two pins";
    drawn.capacitorLeft = capacitor[0];
    drawn.capacitorRight = capacitor[1];
    const std::vector<QPoint> groundOfSource = Place("o", "ground", drawn.sourceBottom + QPoint(0, 70));
    const std::vector<QPoint> groundOfCapacitor = Place("o", "ground", drawn.capacitorRight + QPoint(0, 70));
    ASSERT_EQ(groundOfSource.size(), 1u);
    ASSERT_EQ(groundOfCapacitor.size(), 1u);

    // The wire tool (W) draws from a pin to a pin, across then down.
    display->Key("w");
    const std::pair<QPoint, QPoint> wires[] = {{drawn.sourceTop, drawn.resistorLeft},
                                               {drawn.resistorRight, drawn.capacitorLeft},
                                               {drawn.capacitorRight, groundOfCapacitor[0]},
                                               {drawn.sourceBottom, groundOfSource[0]}};
    for (const auto& [from, to] : wires)
        display->Drag(from.x(), from.y(), to.x(), to.y());
    display->Key("Escape");
    const auto stillOpen = [&](const std::vector<QPoint>& open, QPoint pin) {
        return std::any_of(open.begin(), open.end(), [&](QPoint m) { return (m - pin).manhattanLength() <= 3; });
    };
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<QPoint> open = RedMarks(Screen(), pane);
        return !stillOpen(open, drawn.resistorLeft) && !stillOpen(open, drawn.capacitorLeft);
    })) << "the wires left pins unconnected (screen in "
        << Keep("wired") << ")";

    GiveValue(drawn.resistorLeft / 2 + drawn.resistorRight / 2, "1k");
    GiveValue(drawn.capacitorLeft / 2 + drawn.capacitorRight / 2, "1u");
    GivePulse(drawn.sourceTop / 2 + drawn.sourceBottom / 2, {"0", "1", "0", "1n", "1n", "1", "2"});
    SetUserStatements(".TRAN 10u 5m");

    // Save (Ctrl+S) names a new drawing; Save As (Alt+F, A) is the other
    // way a user has.
    FocusDrawing();
    display->Key("ctrl+s");
    std::string saveAs = display->WaitForWindow("Save As");
    EXPECT_FALSE(saveAs.empty()) << "Save (Ctrl+S) of the new drawing asked for no name (screen in " << Keep("save_new")
                                 << ")";
    if (saveAs.empty()) {
        FocusDrawing();
        display->Key("alt+f");
        display->Key("a");
        saveAs = display->WaitForWindow("Save As");
    }
    ASSERT_FALSE(saveAs.empty()) << "File > Save As opened no window (screen in " << Keep("save_as") << ")";
    SaveAs(saveAs, folder / "lp.DWG");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(folder / "lp.DWG"); }))
        << "Save As lp.DWG wrote no file (screen in " << Keep("saved") << ")";
}

// v(out) of the RC low-pass (1 kOhm, 1 uF) follows 1 - exp(-t/RC) after
// the step, up to the stop time.
void Road::CheckTheStepResponse(const fs::path& raw, double stopTime)
{
    // The node between the resistor and the capacitor, as the run's netlist
    // names it.
    const std::string out = SharedNode(fs::path(raw).replace_extension(".CIR"), "R1", "C1");
    ASSERT_FALSE(out.empty()) << "the netlist of the run joins R1 and C1 at no node";
    std::string error;
    const std::optional<RawPlot> plot = ReadRaw(raw, error);
    ASSERT_TRUE(plot) << error;
    // The raw file names the node's voltage as ngspice's raw files do.
    const std::string vector = "v(" + out + ")";
    ASSERT_TRUE(plot->vectors.count(vector)) << raw << " holds no v(" << out << ")";
    const double rc = 1e-3;
    for (const double t : {0.5e-3, 1e-3, 2e-3, 3e-3}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        EXPECT_NEAR(ValueAt(*plot, vector, t).real(), 1 - std::exp(-t / rc), 0.01);
    }
    EXPECT_NEAR(plot->vectors.at(plot->names.front()).back().real(), stopTime, stopTime * 1e-3)
        << "the run ends elsewhere than at the stop time";
}

std::string Road::Viewer()
{
    const std::string id = display->WaitForWindow("^Trova5 - ");
    if (id.empty())
        return {};
    // The viewer shows its Add Waveform window with its frame (as a first
    // start does), before it draws the plot: the window, or the plot.
    std::string add;
    WaitFor([&] {
        const std::vector<std::string> found = display->WindowsNamed("Add Waveform");
        add = found.empty() ? std::string() : found.back();
        return !add.empty() || PlotShows(id);
    });
    if (!add.empty()) {
        display->FocusWindow(add);
        display->Key("Escape");
        WaitFor([&] { return display->WindowsNamed("Add Waveform").empty(); });
    }
    display->FocusWindow(id);
    WaitFor([&] { return PlotShows(id); });
    return id;
}

void Road::ProbeMenu()
{
    display->Key("alt+a");
    display->Key("p");
    EXPECT_TRUE(WaitFor([&] { return MenuShows(); }))
        << "Alt+A, P opened no menu (screen in " << Keep("probe_menu") << ")";
    // Tran Voltage/Current, the fifth command of the submenu.
    for (int down = 0; down < 4; ++down)
        display->Key("Down");
    display->Key("Return");
    EXPECT_TRUE(WaitFor([&] { return !MenuShows(); }))
        << "the menus stayed open after Return (screen in " << Keep("probe_menu") << ")";
}

// Actions > Probe > Tran Voltage/Current, then a click on the out wire:
// the viewer comes up with v(out). When it does not, the right click on the
// wire before the menu command (the road that works today) brings it, so
// that the viewer's steps still run.
void Road::ProbeTheOutput()
{
    const QPoint out = drawn.outWire();
    FocusDrawing();
    ProbeMenu();
    display->Click(out.x(), out.y());
    viewer = Viewer();
    EXPECT_FALSE(viewer.empty()) << "Actions > Probe > Tran Voltage/Current and a click on the out wire at " << out.x()
                                 << "," << out.y() << " brought up no Trova5 window with v(out) (screen in "
                                 << Keep("probe") << ")";
    if (!viewer.empty())
        return;
    display->FocusWindow(editor);
    display->Click(out.x(), out.y(), 3);
    display->Key("Escape");
    WaitFor([&] { return !MenuShows(); });
    ProbeMenu();
    viewer = Viewer();
}

// Zoom In (F7) and Zoom Out (F8) with the pointer over the drawing change
// the view and keep the drawing in view.
void Road::ZoomTheEditor()
{
    FocusDrawing();
    QImage before = Screen();
    const int shown = InkIn(before, pane);
    ASSERT_GT(shown, 200) << "the drawing is not in view before the zoom (screen in " << Keep("before_zoom") << ")";
    // The pointer over the middle of the drawing, on an empty spot.
    const QPoint middle = InkCentre(before, pane);
    for (const char* key : {"F7", "F8"}) {
        display->Click(middle.x(), middle.y());
        display->Key(key);
        const bool changed = ChangeShows(before, pane, 200);
        EXPECT_TRUE(changed) << key << " over the drawing changed nothing on the screen (screen in "
                             << Keep(std::string("zoom_") + key) << ")";
        ScreenSettles(pane);
        const QImage after = Screen();
        const int now = InkIn(after, pane);
        EXPECT_GT(now, shown / 2) << key << " over the drawing left " << now << " dark pixels of " << shown
                                  << ": the drawing went out of view (screen in " << Keep(std::string("zoom_") + key)
                                  << ")";
        before = after;
    }
}

// The viewer's Zoom tool (its tool bar's tenth button, after New, Open,
// Save, Print Preview, Schematic, Marriks, Edit Text, Run and Normal) and a
// box dragged over the trace: the plot's axes change and the trace stays in
// view; the Normal tool beside it ends the zoom.
void Road::ZoomTheViewer()
{
    ASSERT_FALSE(viewer.empty()) << "no viewer to zoom";
    display->FocusWindow(viewer);
    WaitFor([&] { return PlotShows(viewer); });
    const QRect window = display->WindowGeometry(viewer);
    const QImage before = Screen();
    const QRect plot = PlotFrame(before, window);
    ASSERT_FALSE(plot.isEmpty()) << "the viewer shows no plot (screen in " << Keep("viewer") << ")";
    const QRect yLabels(plot.left() - 70, plot.top(), 65, plot.height());
    const QRect inner = plot.adjusted(4, 4, -4, -4);
    ASSERT_GT(InkIn(before, inner), 50) << "the plot shows no trace (screen in " << Keep("viewer") << ")";

    const QPoint zoomTool(window.left() + 26 + 23 * 9 + 7 * 2, window.top() + 36);
    display->Click(zoomTool.x(), zoomTool.y());
    display->Drag(inner.left() + inner.width() / 5, inner.top() + inner.height() / 5,
                  inner.left() + inner.width() * 3 / 5, inner.top() + inner.height() * 4 / 5);
    EXPECT_TRUE(ChangeShows(before, yLabels, 30))
        << "a box dragged with the Zoom tool left the plot's y axis as it was (screen in " << Keep("viewer_zoom")
        << ")";
    ScreenSettles(window);
    const QImage after = Screen();
    EXPECT_GT(InkIn(after, inner), 50) << "after the zoom the plot shows no trace (screen in " << Keep("viewer_zoom")
                                       << ")";
    display->Click(zoomTool.x() - 23, zoomTool.y());
}

// Simulation Setup gets a stop time of 10 ms; Simulate again (it runs at
// once, with no click in the engine's window): the run spans 10 ms, and the
// viewer updates the graph the first run fed, in its own window (no second
// graph opens), which still shows its trace.
void Road::RerunWithALaterStopTime()
{
    std::string graphTitle;
    if (!viewer.empty()) {
        display->FocusWindow(viewer);
        WaitFor([&] { return PlotShows(viewer); });
        graphTitle = display->WindowTitle(viewer);
    }
    display->FocusWindow(editor);
    SetUserStatements(".TRAN 10u 10m");
    const fs::path raw = Simulate("lp");
    ASSERT_FALSE(raw.empty());
    CheckTheStepResponse(raw, 10e-3);
    if (graphTitle.empty())
        return;
    EXPECT_TRUE(WaitFor([&] {
        display->FocusWindow(viewer);
        return PlotShows(viewer);
    })) << "the viewer shows no plot after the second run (screen in "
        << Keep("viewer_rerun") << ")";
    EXPECT_EQ(display->WindowTitle(viewer), graphTitle)
        << "the second run's graph is not the first one's (screen in " << Keep("viewer_rerun") << ")";
}

// The graph saved from the viewer (Ctrl+S names it), the drawing saved
// (Ctrl+S), both programs closed (File > Exit), and both files reopened.
void Road::SaveCloseAndReopen()
{
    const fs::path graph = folder / "lp_graph.GRF";
    if (!viewer.empty()) {
        display->FocusWindow(viewer);
        display->Key("ctrl+s");
        // The Save As window, or a box in its place (the folder not found).
        const auto lastNamed = [&](const std::string& title) {
            const std::vector<std::string> found = display->WindowsNamed(title);
            return found.empty() ? std::string() : found.back();
        };
        std::string saveAs;
        std::string box;
        WaitFor([&] {
            saveAs = lastNamed("Save As");
            box = lastNamed("^Trova5$");
            return !saveAs.empty() || !box.empty();
        });
        EXPECT_FALSE(saveAs.empty()) << "Save (Ctrl+S) of the new graph asked for no name (screen in "
                                     << Keep("graph_save") << ")";
        if (saveAs.empty() && !box.empty()) {
            // The box's second button goes on to the name.
            display->FocusWindow(box);
            display->Key("Tab");
            display->Key("space");
            saveAs = display->WaitForWindow("Save As");
        }
        if (!saveAs.empty()) {
            SaveAs(saveAs, graph);
            EXPECT_TRUE(WaitFor([&] { return fs::exists(graph); }))
                << "Save As lp_graph.GRF wrote no file (screen in " << Keep("graph_saved") << ")";
        }
        // Exit; the first run's graph stays unsaved, so each question
        // about unsaved work (the viewer's, "Plotvane", or a graph's) is
        // answered No.
        display->FocusWindow(viewer);
        display->Key("alt+f");
        display->Key("x");
        const auto question = [&] {
            const std::string asked = lastNamed("^Plotvane");
            return asked.empty() ? lastNamed("^Trova5$") : asked;
        };
        EXPECT_TRUE(WaitFor([&] {
            if (display->WindowsNamed("Trova5").empty())
                return true;
            if (const std::string asked = question(); !asked.empty()) {
                display->FocusWindow(asked);
                display->Key("alt+n");
                WaitFor([&] { return question() != asked; });
            }
            return false;
        })) << "File > Exit left the viewer open (screen in "
            << Keep("viewer_exit") << ")";
    }
    // The next save must show as a later modification time: a file written
    // now gets a later time than the first save's.
    const auto savedAt = fs::last_write_time(folder / "lp.DWG");
    const fs::path clockProbe = folder / "clock.probe";
    WaitFor([&] {
        std::ofstream(clockProbe).put('\n');
        return fs::last_write_time(clockProbe) > savedAt;
    });
    fs::remove(clockProbe);
    FocusDrawing();
    display->Key("ctrl+s");
    const bool saved = WaitFor([&] { return fs::last_write_time(folder / "lp.DWG") > savedAt; });
    EXPECT_TRUE(saved) << "Save (Ctrl+S) did not write lp.DWG again";
    if (!saved) {
        FocusDrawing();
        display->Key("alt+f");
        display->Key("s");
        EXPECT_TRUE(WaitFor([&] { return fs::last_write_time(folder / "lp.DWG") > savedAt; }))
            << "File > Save did not write lp.DWG again (screen in " << Keep("editor_save") << ")";
    }
    FocusDrawing();
    display->Key("alt+f");
    display->Key("x");
    const bool closed = WaitFor([&] { return display->WindowsNamed("Dravmont").empty(); });
    EXPECT_TRUE(closed) << "File > Exit right after Save asked again to save lp.DWG (screen in " << Keep("editor_exit")
                        << ")";
    if (!closed) {
        // Yes, the question's first button.
        display->Key("Return");
        EXPECT_TRUE(WaitFor([&] { return display->WindowsNamed("Dravmont").empty(); }))
            << "File > Exit left the editor open (screen in " << Keep("editor_exit") << ")";
    }

    ASSERT_TRUE(display->Launch(kEditor, {"--no-splash", (folder / "lp.DWG").string()}));
    ASSERT_NO_FATAL_FAILURE(FindEditor());
    const std::string title = display->WindowTitle(editor);
    EXPECT_NE(title.find("lp.DWG"), std::string::npos) << "the reopened editor's title is \"" << title << "\"";
    EXPECT_EQ(title.find("C:\\"), std::string::npos)
        << "the editor's title names the drawing in a Windows path: \"" << title << "\"";
    EXPECT_TRUE(WaitFor([&] { return InkIn(Screen(), pane) > 200; }))
        << "the reopened drawing shows nothing (screen in " << Keep("reopened") << ")";
    if (fs::exists(graph)) {
        ASSERT_TRUE(display->Launch(kViewer, {graph.string()}));
        viewer = Viewer();
        ASSERT_FALSE(viewer.empty()) << "Trova5 did not come up on lp_graph.GRF";
        const QImage shown = Screen();
        const QRect plot = PlotFrame(shown, display->WindowGeometry(viewer));
        EXPECT_FALSE(plot.isEmpty()) << "the reopened graph shows no plot (screen in " << Keep("graph_reopened") << ")";
        if (!plot.isEmpty()) {
            EXPECT_GT(InkIn(shown, plot.adjusted(4, 4, -4, -4)), 50)
                << "the reopened graph shows no trace (screen in " << Keep("graph_reopened") << ")";
        }
    }
}

// The RC low-pass drawn from an empty drawing, simulated, its step response
// read from the run's raw file, probed into the viewer, zoomed in both
// programs, run again to a later stop time, saved, closed and reopened.
TEST_F(Road, TheRcLowPassFromAnEmptyDrawingToItsSavedGraph)
{
    ASSERT_NO_FATAL_FAILURE(DrawTheLowPass());
    const fs::path raw = Simulate("lp");
    ASSERT_FALSE(raw.empty());
    CheckTheStepResponse(raw, 5e-3);
    ProbeTheOutput();
    ZoomTheEditor();
    if (!viewer.empty())
        ZoomTheViewer();
    RerunWithALaterStopTime();
    SaveCloseAndReopen();
}

// The amplifier example's AC run: the gain at 1 kHz in the run's results is
// ngspice's own within 0.1 dB.
TEST_F(Road, TheAmplifiersGainAt1kHzIsNgspices)
{
    ASSERT_NO_FATAL_FAILURE(CopyExample("amp"));
    ASSERT_NO_FATAL_FAILURE(StartEditor({"amp.DWG"}));
    const fs::path raw = Simulate("amp");
    ASSERT_FALSE(raw.empty());
    std::string error;
    const std::optional<RawPlot> plot = ReadRaw(raw, error);
    ASSERT_TRUE(plot) << error;
    ASSERT_TRUE(plot->vectors.count("v(out)")) << raw << " holds no v(out)";
    const double shown = 20 * std::log10(std::abs(ValueAt(*plot, "v(out)", 1e3)));

    std::ifstream netlistFile(fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "amp" / "amp.CIR");
    std::stringstream netlist;
    netlist << netlistFile.rdbuf();
    std::string deck = netlist.str();
    partstest::InsertControl(deck, "run\nmeas ac gain1k find vdb(out) at=1k");
    const std::map<std::string, double> ngspice = partstest::RunNgspice("road_amp", deck);
    ASSERT_TRUE(ngspice.count("gain1k"));
    EXPECT_NEAR(shown, ngspice.at("gain1k"), 0.1);
}

} // namespace
} // namespace road

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
