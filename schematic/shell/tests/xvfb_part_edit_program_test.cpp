// Editing a part as a user does it on a real X display: Drav5 runs under
// Xvfb with the RC example and is driven by XTEST mouse clicks and keys
// (xdotool). A single click on R1 draws it selected; a double click opens
// its property sheet with the value's text selected, so that the keys typed
// replace it; Return applies it and Ctrl+S writes the netlist with the new
// value. Where the pane and R1 lie on the screen, and how R1 looks
// selected, come from the same editor run in this process offscreen at the
// same size: its pane is looked up in a screenshot, the rest lies at the
// same offsets from it.
#include "testsupport/picture_compare.h"
#include "testsupport/xvfb_display.h"

#include "platform/automation.h"
#include "platform/automation_bus.h"
#include "platform/registry.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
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
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

// A namespace of its own: the folder's tests build together.
namespace drav5::part_edit {
namespace {

namespace fs = std::filesystem;

// The pane as this build draws it, R1's body in the pane's pixels and the
// square around it unselected and selected.
struct PartLayout {
    QImage pane;
    QPoint part;
    QRect around;
    QImage plain;
    QImage selected;
};

std::string FileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The netlist's line of the element, or empty.
std::string ElementLine(const std::string& netlist, const std::string& name)
{
    std::istringstream in(netlist);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + " ", 0) == 0)
            return line;
    return {};
}

// The part's reference designator as its browser writes it, or empty.
std::string DesignatorOf(schematic::CDravDrawing& drawing, const schematic::CDravPart& part)
{
    try {
        const std::string text = drawing.Browser().GetPropertyValue(part.m_partId, 0);
        return text.substr(0, text.find(' '));
    } catch (const platform::DispatchError&) {
        return {};
    }
}

class XvfbPartEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(xvfb::OnPath("xvfb-run").empty()) << "xvfb-run is not installed";
        ASSERT_FALSE(xvfb::OnPath("xdotool").empty()) << "xdotool is not installed";
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus: run the test under dbus-run-session, as ctest does";
        for (const char* program : {KORVALEN_ROOT_DIR "/dv/Drav5", KORVALEN_BIN_DIR "/screen_grab"})
            ASSERT_TRUE(fs::exists(program)) << program << " is missing: build it first";
        folder = fs::temp_directory_path() / ("drav5_xvfb_part_edit_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "config" / "Korvalen");
        const fs::path example = fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "rc" / "rc.DWG";
        ASSERT_TRUE(fs::exists(example)) << example << " is missing: build example_drawing_files";
        fs::copy_file(example, folder / "rc.DWG");
        test::JoinPrivateSession(folder / "runtime", "drav5-part-edit-" + std::to_string(::getpid()));
        display = std::make_unique<xvfb::Display>(folder);
        ASSERT_TRUE(drav5::test::UseScreenSizedProfile(folder));
    }

    void TearDown() override
    {
        if (display)
            display->Stop();
        test::EndStartedPrograms();
        platform::setHiveFile(platform::RegHive::CurrentUser, "");
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The editor in this process, offscreen, on the drawing: its pane, and
    // R1 with the square around it, plain and selected.
    PartLayout OffscreenLayout()
    {
        PartLayout layout;
        CDrav5App app(std::string(KORVALEN_ROOT_DIR) + "/dv/");
        if (app.InitInstance(ParseCommandLine({"--no-splash", (folder / "rc.DWG").string()})).has_value())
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
        for (schematic::CDravDrwgItem* item : drawing.Pages().front()->IncludedItems()) {
            auto* part = dynamic_cast<schematic::CDravPart*>(item);
            if (!part || DesignatorOf(drawing, *part) != "R1")
                continue;
            const platform::Point32 a = part->GetPinPoint(0, false), b = part->GetPinPoint(1, false);
            layout.part = view->DrawingToPixel({(a.x + b.x) / 2, (a.y + b.y) / 2});
            layout.around = QRect(layout.part - QPoint(30, 30), QSize(61, 61)).intersected(layout.pane.rect());
            layout.plain = layout.pane.copy(layout.around);
            part->SetSelect(true);
            view->InvalidateItemInAllPanes(*part);
            layout.selected = test::SettledPicture(*pane).copy(layout.around);
            break;
        }
        app.Shell().CloseAllDrawings();
        fs::remove(schematic::ViewStateFileName((folder / "rc.DWG").string()));
        return layout;
    }

    // Drav5 on the display with the drawing; where its pane lies on the
    // screen once it shows as offscreen.
    std::optional<QPoint> Start(const PartLayout& layout)
    {
        if (!display->Start(KORVALEN_ROOT_DIR "/dv/Drav5", {"--no-splash", "rc.DWG"}))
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
        return pane;
    }

    // Whether R1's square on the screen looks selected: nearer the selected
    // picture than the plain one (the blinking place marker may sit on it).
    bool LooksSelected(const PartLayout& layout, QPoint pane) const
    {
        const QImage shown = display->Screenshot().copy(layout.around.translated(pane));
        return imagecmp::CompareGrey(shown, layout.selected).mean * 2 < imagecmp::CompareGrey(shown, layout.plain).mean;
    }

    std::string Keep(const std::string& name) const
    {
        const fs::path kept = fs::temp_directory_path() / ("drav5_xvfb_part_edit_" + name + ".png");
        display->Screenshot().save(QString::fromStdString(kept.string()));
        return kept.string();
    }

    fs::path folder;
    std::unique_ptr<xvfb::Display> display;
};

TEST_F(XvfbPartEdit, AClickSelectsR1AndADoubleClickEditsItsValue)
{
    const PartLayout layout = OffscreenLayout();
    ASSERT_FALSE(layout.pane.isNull()) << "the editor did not open the example offscreen";
    ASSERT_FALSE(layout.plain.isNull()) << "the example has no R1";
    ASSERT_GT(imagecmp::CompareGrey(layout.plain, layout.selected).mean, 1.0) << "R1 looks the same selected";
    const std::optional<QPoint> pane = Start(layout);
    ASSERT_TRUE(pane) << "the drawing's pane did not show (screen kept in " << Keep("start") << ")";
    ASSERT_FALSE(LooksSelected(layout, *pane)) << "R1 shows selected before any click";

    // One click, press and release at once: R1 shows selected.
    const QPoint r1 = *pane + layout.part;
    QElapsedTimer sinceClick;
    ASSERT_TRUE(display->Click(r1.x(), r1.y()));
    sinceClick.start();
    EXPECT_TRUE(xvfb::WaitFor([&] { return LooksSelected(layout, *pane); }))
        << "a click did not select R1 (screen kept in " << Keep("click") << ")";
    // The double click is a gesture of its own: a first click within the
    // double-click time of that one would pair with it instead.
    const int doubleClickTime = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    xvfb::WaitFor([&] { return sinceClick.elapsed() > 2 * doubleClickTime; });

    // A double click opens its sheet; the keys typed replace the value.
    ASSERT_TRUE(display->DoubleClick(r1.x(), r1.y()));
    const std::string sheet = display->WaitForWindow("Properties");
    ASSERT_FALSE(sheet.empty()) << "no property sheet opened (screen kept in " << Keep("double_click") << ")";
    ASSERT_TRUE(display->FocusWindow(sheet));
    ASSERT_TRUE(display->Type("4.7k"));
    ASSERT_TRUE(display->Key("Return"));
    ASSERT_TRUE(xvfb::WaitFor([&] { return display->WindowTitle(sheet).empty(); }))
        << "Return left the sheet open (screen kept in " << Keep("sheet") << ")";

    // Saved, the netlist gives R1 the value typed.
    for (const std::string& id : display->WindowsNamed("Dravmont"))
        display->FocusWindow(id);
    ASSERT_TRUE(display->Key("ctrl+s"));
    const fs::path netlist = folder / "rc.CIR";
    std::string line;
    EXPECT_TRUE(xvfb::WaitFor([&] {
        return (line = ElementLine(FileText(netlist), "R1")).find("4.7k") != std::string::npos;
    })) << "R1's netlist line: '"
        << line << "' (screen kept in " << Keep("save") << ")";
    EXPECT_TRUE(platform::isObjectRunning(kInstanceProgId));
}

} // namespace
} // namespace drav5::part_edit

KORVALEN_TEST_APPLICATION(QApplication);
