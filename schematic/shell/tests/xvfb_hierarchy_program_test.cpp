// A drawing and its subdrawing on a real X display: Drav5 runs under Xvfb
// with the example top drawing whose block is a subdrawing, and is driven
// only by mouse clicks through its menus (XTEST input through xdotool), as
// a user does it: Subdrawings > Drawing Tree opens the subdrawing, File >
// Close closes it, a click brings the top drawing back and File > Save
// saves it. The editor must still run and the saved netlist must hold the
// subdrawing's block, which the save opens again from its file. A click on
// the block selects it, and Subdrawings > Push Into Subdrawing opens the
// subdrawing beside the top drawing.
#include "testsupport/xvfb_display.h"

#include "common/single_instance.h"
#include "platform/automation_bus.h"
#include "schematic/shell/editor_app.h"
#include "schematic/shell/tests/program_session.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

// Where the editor's first window on a 1024 x 768 screen, without a stored
// layout, puts the menus a user clicks and the top drawing's empty paper.
const QPoint kFileMenu(19, 8);
const QPoint kFileClose(50, 73);
const QPoint kFileSave(48, 95);
const QPoint kSubdrawingsMenu(348, 8);
const QPoint kDrawingTree(379, 141);
const QPoint kPushInto(398, 95);
// The top drawing's block.
const QRect kBlock(289, 168, 115, 39);
const QPoint kTopDrawingPaper(500, 350);
// The title bar of the subdrawing's window, which opens beside the top one.
const QPoint kSubdrawingTitle(900, 67);

std::string FileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class XvfbHierarchy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(xvfb::OnPath("xvfb-run").empty()) << "xvfb-run is not installed";
        ASSERT_FALSE(xvfb::OnPath("xdotool").empty()) << "xdotool is not installed";
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus: run the test under dbus-run-session, as ctest does";
        for (const char* program : {KORVALEN_ROOT_DIR "/dv/Drav5", KORVALEN_BIN_DIR "/screen_grab"})
            ASSERT_TRUE(fs::exists(program)) << program << " is missing: build it first";
        folder = fs::temp_directory_path() / ("drav5_xvfb_hier_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "config");
        const fs::path example = fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "hier";
        for (const char* name : {"top.DWG", "divide.DWG"}) {
            ASSERT_TRUE(fs::exists(example / name)) << example / name << " is missing: build example_drawing_files";
            fs::copy_file(example / name, folder / name);
        }
        test::JoinPrivateSession(folder / "runtime", "drav5-hier-" + std::to_string(::getpid()));
        display = std::make_unique<xvfb::Display>(folder);
    }

    void TearDown() override
    {
        if (display)
            display->Stop();
        test::EndStartedPrograms();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    bool EditorRuns() const
    {
        const pid_t pid = std::atoi(xvfb::FirstLine(folder / "program.pid").c_str());
        return pid > 0 && ::kill(pid, 0) == 0;
    }

    bool Click(QPoint at) const { return display->Click(at.x(), at.y()); }

    // An open menu is a window of its own with the program's name as its title.
    bool MenuShows() const
    {
        const std::vector<std::string> titles = display->WindowTitles();
        return std::find(titles.begin(), titles.end(), "Drav5") != titles.end();
    }

    // A click on the menu bar's title, then, once the menu shows, on its
    // command; true once the menu has closed again (on a busy machine a
    // second click sent at once lands before the menu is there).
    bool ChooseFromMenu(QPoint title, QPoint command) const
    {
        if (!Click(title))
            return false;
        // The menu's window is waited for, not required: the command's
        // effect is what the test checks.
        xvfb::WaitFor([&] { return MenuShows(); });
        if (!Click(command))
            return false;
        xvfb::WaitFor([&] { return !MenuShows(); });
        return true;
    }

    // Waits until the screen differs from the picture and then holds still.
    void WaitForAnswer(const QImage& before) const
    {
        xvfb::WaitFor([&] { return display->Screenshot() != before; });
        ScreenHoldsStill();
    }

    // Waits until two screenshots in turn agree.
    void ScreenHoldsStill() const
    {
        QImage last = display->Screenshot();
        xvfb::WaitFor([&] {
            QImage next = display->Screenshot();
            const bool same = next == last;
            last = std::move(next);
            return same;
        });
    }

    std::string Keep(const std::string& name) const
    {
        const fs::path kept = fs::temp_directory_path() / ("drav5_xvfb_hier_" + name + ".png");
        display->Screenshot().save(QString::fromStdString(kept.string()));
        return kept.string();
    }

    fs::path folder;
    std::unique_ptr<xvfb::Display> display;
};

TEST_F(XvfbHierarchy, SavingTheTopDrawingAfterItsSubdrawingWasClosedKeepsTheEditor)
{
    ASSERT_TRUE(display->Start(KORVALEN_ROOT_DIR "/dv/Drav5", {"--no-splash", (folder / "top.DWG").string()}))
        << "xvfb-run did not start";
    ASSERT_TRUE(xvfb::WaitFor([&] { return platform::isObjectRunning(kInstanceProgId); }))
        << "Drav5 did not come up on the display: " << display->Output();
    QImage before;
    ASSERT_TRUE(xvfb::WaitFor([&] { return !(before = display->Screenshot()).isNull(); }));

    // The drawing tree opens the project's subdrawing in a window of its own.
    ASSERT_TRUE(ChooseFromMenu(kSubdrawingsMenu, kDrawingTree)) << "screen kept in " << Keep("tree");
    WaitForAnswer(before);
    // On a busy machine the subdrawing's window shows before it becomes the
    // active one: a click on its title bar makes it so, as a user's would.
    ASSERT_TRUE(Click(kSubdrawingTitle));
    ScreenHoldsStill();

    // File > Close on the subdrawing, the active window: its layout file is
    // written as it closes.
    const fs::path subdrawingLayout = folder / "divide.view";
    ASSERT_FALSE(fs::exists(subdrawingLayout));
    ASSERT_TRUE(ChooseFromMenu(kFileMenu, kFileClose)) << "screen kept in " << Keep("close_menu");
    ASSERT_TRUE(xvfb::WaitFor([&] { return fs::exists(subdrawingLayout); }))
        << "the subdrawing did not close (screen kept in " << Keep("close") << ")";

    // The top drawing, clicked, and File > Save: its netlist is written
    // anew, naming this folder, with the subdrawing's block.
    const fs::path netlist = folder / "top.CIR";
    ASSERT_TRUE(Click(kTopDrawingPaper));
    ASSERT_TRUE(ChooseFromMenu(kFileMenu, kFileSave)) << "screen kept in " << Keep("save_menu");
    const bool saved =
        xvfb::WaitFor([&] { return !EditorRuns() || FileText(netlist).find(folder.string()) != std::string::npos; });
    EXPECT_TRUE(EditorRuns()) << "the editor ended while saving: " << display->Output();
    ASSERT_TRUE(saved) << "no netlist was written (screen kept in " << Keep("save") << ")";
    const std::string text = FileText(netlist);
    EXPECT_NE(text.find("X1 in mid X1_DIVIDE"), std::string::npos) << text;
    EXPECT_NE(text.find(".SUBCKT X1_DIVIDE IN OUT"), std::string::npos) << text;
    EXPECT_TRUE(platform::isObjectRunning(kInstanceProgId));
}

TEST_F(XvfbHierarchy, AClickedBlockIsPushedIntoFromTheMenu)
{
    ASSERT_TRUE(display->Start(KORVALEN_ROOT_DIR "/dv/Drav5", {"--no-splash", (folder / "top.DWG").string()}))
        << "xvfb-run did not start";
    ASSERT_TRUE(xvfb::WaitFor([&] { return platform::isObjectRunning(kInstanceProgId); }))
        << "Drav5 did not come up on the display: " << display->Output();
    ASSERT_TRUE(xvfb::WaitFor([&] { return !display->Screenshot().isNull(); }));
    ScreenHoldsStill();
    const QImage unselected = display->Screenshot().copy(kBlock);

    // The click selects the block: it is drawn in the selection's colour.
    ASSERT_TRUE(Click(kBlock.center()));
    ASSERT_TRUE(xvfb::WaitFor([&] { return display->Screenshot().copy(kBlock) != unselected; }))
        << "the click selected nothing (screen kept in " << Keep("push_click") << ")";
    ScreenHoldsStill();

    ASSERT_TRUE(ChooseFromMenu(kSubdrawingsMenu, kPushInto)) << "screen kept in " << Keep("push_menu");
    // The editor names its open drawings on the bus.
    auto editor = platform::getActiveObject(kInstanceProgId);
    ASSERT_TRUE(editor);
    std::vector<std::string> titles;
    EXPECT_TRUE(xvfb::WaitFor([&] {
        titles = korvalen::SplitArguments(editor->get("DocumentTitles").toString());
        return std::find(titles.begin(), titles.end(), "divide.DWG") != titles.end();
    })) << "the subdrawing did not open: "
        << korvalen::JoinArguments(titles) << " (screen kept in " << Keep("push") << ")";
}

} // namespace
} // namespace drav5

KORVALEN_TEST_APPLICATION(QApplication);
