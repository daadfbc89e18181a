// What the editor's program tests share: the editor in this process, the
// launcher it starts and the viewer meet through a runtime folder and a
// session scope of the test's own, and a launcher a drawing started is told
// to go at the end.
#pragma once

#include "platform/automation_bus.h"
#include "platform/records.h"
#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "schematic/shell/tests/wait_for.h"

#include <QApplication>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
    platform::setBusCallTimeout(15000);
    platform::setServerStartTimeout(20000);
}

// Tells a launcher still running on the bus to quit and waits for it to go.
inline void QuitStartedLauncher()
{
    if (!platform::isObjectRunning("Marriks.Application"))
        return;
    try {
        platform::getActiveObject("Marriks.Application")->call("Quit");
    } catch (const platform::DispatchError&) {
    }
    WaitFor([] { return !platform::isObjectRunning("Marriks.Application"); }, 10000);
}

// Ends the text editors that the launcher opened in this test's session
// scope (on a run's error file, say) and that nobody is left to close: a
// program still running would hold the test's output open after it ended.
inline void EndStartedTextEditors()
{
    namespace fs = std::filesystem;
    const char* scope = std::getenv(platform::kSessionScopeVariable);
    if (!scope)
        return;
    const std::string mark = std::string(platform::kSessionScopeVariable) + "=" + scope;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ignored)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (!(comm >> name) || name != "Lexmo5")
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(environ), std::istreambuf_iterator<char>()};
        if (text.find(mark + '\0') == std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
        ::kill(pid, SIGTERM);
        if (!WaitFor([&] { return !fs::exists(entry.path() / "comm") || ::kill(pid, 0) != 0; }, 5000))
            ::kill(pid, SIGKILL);
    }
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
