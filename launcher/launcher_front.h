// What differs between a launcher with windows and one without: the event
// loop, the windows, the dialogs and the automation object on the session
// bus. The launcher library (app/marriks_launcher.cpp) runs everything
// else and needs neither Qt nor its libraries; a launcher without windows
// has a front of that library's own, and one with windows loads its front
// from the library lib/libmarriks_windows.so beside the other in-process
// libraries.
#pragma once

#include <csignal>
#include <functional>

namespace launcher {

// What the program hands its front.
struct FrontContext {
    // Readable when a signal asked the launcher to end (a byte per signal).
    int signalFd = -1;
    // The number of that signal, 0 while none came.
    const volatile std::sig_atomic_t* stopSignal = nullptr;
    // Ends the launcher at once, from a loop that will not return (a
    // dialog's): prints the closing line and shuts down with the status.
    std::function<void()> endAtOnce;
};

class LauncherFront {
public:
    virtual ~LauncherFront() = default;
    // Sets the launcher's hooks that reach windows and its event pump, and
    // makes the notification-area icon where it belongs.
    virtual void prepare() = 0;
    // The open and new project dialogs; true when a circuit was chosen.
    virtual bool chooseProject() = 0;
    // Publishes the automation object; false (after its message) when that
    // failed.
    virtual bool publish(bool ownAutomaticRun) = 0;
    // Shows the selector window of a launcher a user started.
    virtual void showSelector() = 0;
    // Serves the mailbox until the launcher ends; the loop's exit code.
    virtual int serve() = 0;
    // Closes the windows (before the closing line).
    virtual void closeWindows() = 0;
    // Withdraws the automation object (part of every shutdown).
    virtual void withdraw() = 0;
};

// The window library's entry: makes the application and the front (argc
// and argv stay alive as long as the front).
inline constexpr const char* kWindowLibrary = "libmarriks_windows.so";
inline constexpr const char* kWindowFrontEntry = "MarriksWindowFront";
using WindowFrontEntry = LauncherFront* (*)(int* argc, char** argv, const FrontContext* context);

} // namespace launcher
