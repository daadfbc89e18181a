/*
 * Runs the autosave timer on a real event loop and checks that it saves the drawing active at that
 * moment. The timer asks a callback for the drawing, and the shell passes the application's start
 * and kill requests on to the same timer. The test saves once, removes the backup that save
 * leaves, and waits for the timer to write it again.
 */
#include "schematic/shell/ui/autosave_recovery_qt.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "testsupport/event_wait.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace schematic {
namespace {

// The program's shell keeps the drawing's timer requests on the frame's
// timer.
class TimerShell : public EditorShell {
public:
    TimerShell(CDravApp& app, AutosaveTimer& timer) : EditorShell(app), m_timer(timer) {}
    bool AutosaveTimerRunning() const override { return m_timer.Running(); }
    void StartAutosaveTimer(int milliseconds) override { m_timer.Start(milliseconds); }
    void KillAutosaveTimer() override { m_timer.Kill(); }

private:
    // Only referred to, so the timer must outlive the shell.
    AutosaveTimer& m_timer;
};

TEST(AutosaveTimer, FiresTheActiveDrawingsTimedSave)
{
    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    const std::string folder = testing::TempDir() + "autosave_timer/";
    fs::remove_all(folder);
    fs::create_directories(folder);
    CDravApp app;
    CDravDrawing* active = nullptr;
    AutosaveTimer timer([&] { return active; });
    TimerShell shell(app, timer);
    app.SetShell(&shell);
    {
        auto drawing = std::make_unique<CDravDrawing>(app, nullptr);
        ASSERT_TRUE(drawing->OnNewDocument());
        ASSERT_TRUE(drawing->DoSave(folder + "amp.DWG", true));
        // A save leaves a backup copy too: only the timer may make the next.
        fs::remove(folder + "amp_AS_.DWG");
        active = drawing.get();

        timer.Start(0);
        EXPECT_FALSE(timer.Running()) << "autosave off starts nothing";
        timer.Start(20);
        drawing->SetModifiedFlag(true);
        EXPECT_TRUE(korvalen::test::WaitForEvent([&] { return fs::exists(folder + "amp_AS_.DWG"); }));
        timer.Kill();
        EXPECT_FALSE(timer.Running());
        // The drawing dies at the end of this block; the callback must not hand out its address
        // afterwards.
        active = nullptr;
    }
    // The shell is destroyed before the application, which must let go of it first.
    app.SetShell(nullptr);
    fs::remove_all(folder);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QCoreApplication);
