// A quit of the editor in this process while a drawing's ".view" file
// cannot be written: "Quit Anyway?" answered No keeps the program, the
// drawing and its window (and the tick serving the mailbox); Yes closes.
#include "schematic/shell/ui/drav_app.h"

#include "platform/message_service.h"
#include "schematic/shell/command_line.h"
#include "schematic/shell/ui/editor_shell_qt.h"
#include "schematic/shell/ui/main_frame.h"
#include "schematic/shell/view_state.h"
#include "testsupport/temporary_hive.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

const fs::path kRcExample = fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "rc" / "rc.DWG";

class QuitWithViewFile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char arg0[] = "view_state_quit_program_test";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        // The drawings' browser and set-up objects load from the built tree.
        ::setenv("Marriksdir", KORVALEN_ROOT_DIR, 1);
    }
    void SetUp() override
    {
        ASSERT_TRUE(hive.made());
        fs::remove_all(folder);
        fs::create_directories(folder);
        app = std::make_unique<CDrav5App>(std::string(KORVALEN_ROOT_DIR) + "/dv/");
        ASSERT_FALSE(app->InitInstance(ParseCommandLine({"--no-splash"})).has_value());
        frame = app->MainFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        app.reset();
        fs::remove_all(folder);
    }

    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    const fs::path folder = fs::temp_directory_path() / ("view_state_quit_" + std::to_string(::getpid()));
    std::unique_ptr<CDrav5App> app;
    CMainFrame* frame = nullptr;
};

TEST_F(QuitWithViewFile, GoesOnOnlyAfterYes)
{
    const std::string path = (folder / "blocked.DWG").string();
    ASSERT_TRUE(fs::exists(kRcExample)) << kRcExample << " is missing: build example_drawing_files";
    fs::copy_file(kRcExample, path);
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    // A folder in the ".view" file's place.
    fs::create_directories(fs::path(schematic::ViewStateFileName(path)) / "keep");
    messages.clear();
    messages.answer(platform::id::No);
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Quit Anyway?");
    EXPECT_EQ(app->DrawingTitles(), std::vector<std::string>{"blocked.DWG"});
    EXPECT_FALSE(frame->Closing());
    ASSERT_NE(frame->ActiveChildFrame(), nullptr) << "the drawing keeps its window";
    // The window's close that the drawing scheduled was called off with it.
    QApplication::processEvents();
    EXPECT_EQ(app->DrawingTitles(), std::vector<std::string>{"blocked.DWG"});
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(frame->TickRunning());

    messages.answer(platform::id::Yes);
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(app->DrawingTitles().empty());
}

} // namespace
} // namespace drav5
