// What the editor's program tests share: the editor in this process, the
// launcher it starts and the viewer meet through a runtime folder and a
// session scope of the test's own, and the programs that a drawing started
// for itself are ended at the end.
#pragma once

#include "platform/automation_bus.h"
#include "platform/records.h"
#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "testsupport/event_wait.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace drav5::test {

// The runtime folder (made, private) and the scope name go into this
// process's environment, which the programs it starts inherit; the install
// root is the build's. The application object is made when there is none.
inline void JoinPrivateSession(const std::filesystem::path& runtime, const std::string& scope)
{
    namespace fs = std::filesystem;
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv(platform::kSessionScopeVariable, scope.c_str(), 1);
    ::setenv("Marriksdir", KORVALEN_ROOT_DIR, 1);
    static int argc = 1;
    static char arg0[] = "editor_program_test";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    platform::setBusCallTimeout(korvalen::test::kEventCeilingMs);
    platform::setServerStartTimeout(korvalen::test::kEventCeilingMs);
}

// Whether the process has ended: gone, or a zombie its parent has yet to
// reap.
inline bool ProcessEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= text.size())
        return true;
    const char state = text[nameEnd + 2];
    return state == 'Z' || state == 'X';
}

// The programs that the tests' drawings start for themselves and that
// nobody is left to close: the launcher, the text editor it opens on a
// run's error file, and the viewer that Simulate brings up.
inline constexpr const char* kStartedPrograms[] = {"Marriks", "Lexmo5", "Trova5"};

// Ends the started programs that run in the session scope, and waits until
// the launcher's object has left the bus. Each is asked to go with SIGTERM,
// which these programs answer as a quit, and killed when it stays. (A Quit
// call on the launcher's object is no way to end it: Quit toggles the
// launcher's close sequence, so it calls off a close that the drawing's
// editor asked for as it ended.) A program still running would hold the
// test's output open after the test ended, and a launcher still on the bus
// would serve the next case's drawing.
inline void EndProgramsOfScope(const std::string& scope)
{
    namespace fs = std::filesystem;
    const std::string mark = std::string(platform::kSessionScopeVariable) + "=" + scope + '\0';
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ignored)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (!(comm >> name) ||
            std::find(std::begin(kStartedPrograms), std::end(kStartedPrograms), name) == std::end(kStartedPrograms))
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(environ), std::istreambuf_iterator<char>()};
        if (text.find(mark) != std::string::npos)
            found.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
    for (const pid_t pid : found)
        ::kill(pid, SIGTERM);
    for (const pid_t pid : found)
        if (!korvalen::test::WaitForEvent([pid] { return ProcessEnded(pid); })) {
            ::kill(pid, SIGKILL);
            korvalen::test::WaitForEvent([pid] { return ProcessEnded(pid); });
        }
    korvalen::test::WaitForEvent(
        [] { return !platform::isObjectRunning("Marriks.Application") && !platform::isObjectRunning("Trova5.Probe"); });
}

// EndProgramsOfScope for this process's scope, which the programs it
// started (and those they started) inherit.
inline void EndStartedPrograms()
{
    if (const char* scope = std::getenv(platform::kSessionScopeVariable))
        EndProgramsOfScope(scope);
}

// The widget's picture once serving this process's events changes it no
// more: the layout, the fit to the window and the first paints that a
// window just shown has queued are done.
inline QImage SettledPicture(QWidget& widget)
{
    QImage last = widget.grab().toImage();
    korvalen::test::WaitForEvent([&] {
        QCoreApplication::processEvents();
        QImage next = widget.grab().toImage();
        const bool same = next == last;
        last = std::move(next);
        return same;
    });
    return last;
}

// The profile (under folder) that both the editor in this process and the
// program on a 1024 x 768 display read: the main window at the display's
// corner, filling it. False when it cannot be written.
inline bool UseScreenSizedProfile(const std::filesystem::path& folder)
{
    platform::setHiveFile(platform::RegHive::CurrentUser, (folder / "config" / "Korvalen" / "user.reg").string());
    platform::WindowPlacement placement;
    placement.showCmd = 1;
    placement.normalPosition = {0, 0, 1024, 768};
    std::uint8_t bytes[platform::WindowPlacement::kSize];
    placement.encode(bytes);
    return platform::writeProfileBinary("Drav5", "Preferences", "MainWindow", bytes, sizeof bytes);
}

} // namespace drav5::test
