// The engine's window runs in a process of its own, forked from the engine
// when the window is to be shown (window_process.h), and lives in a library
// of its own (lib/libtessaly4_window.so) that only that process loads. So
// the engine stays a program of one thread without Qt: Qt starts threads
// (the bus connection, its thread pool), and once a process has a second
// thread the C library's allocator and locks take their slow paths, which
// costs an analysis a third of its time. The window process mirrors the
// engine's EngineWindowModel (engine_window_model.h) and sends the button
// presses back.
#pragma once

#include "engine/engine_window_model.h"

#include <memory>
#include <string>

namespace engine {

// What the run asks of its window, wherever it lives.
class EngineWindowFront {
public:
    virtual ~EngineWindowFront() = default;
    // Shows the model's state now.
    virtual void refresh() = 0;
    // Takes the presses of the window's buttons that are waiting (a window
    // in the engine's own process presses on the model at once).
    virtual void poll() {}
    // Closes the window (an automatic run that has ended).
    virtual void close() = 0;
    // The window is on a display that a person sees (not offscreen).
    virtual bool seen() const = 0;
    // The window has said whether it is shown (a window's process needs a
    // moment to start).
    virtual bool settled() const { return true; }
    // The window lives in the engine's own process and needs its event loop
    // served (the session services').
    virtual bool needsEventLoop() const { return false; }
};

// The packets between the engine and its window's process (a sequenced
// packet socket, one message a packet), by their first byte.
namespace window_packet {
// engine to window
inline constexpr char kSnapshot = 'S'; // then encodeSnapshot's text
inline constexpr char kMessage = 'M';  // then one line of the listing's messages
inline constexpr char kClose = 'C';    // the run has ended the window
// window to engine
inline constexpr char kShown = 'V';    // then '1' seen by a person, '0' offscreen
inline constexpr char kNoWindow = 'N'; // then why the window cannot be shown
inline constexpr char kRun = 'R';
inline constexpr char kPause = 'P';
inline constexpr char kStop = 'T';
inline constexpr char kQuit = 'Q';
inline constexpr char kClosed = 'X'; // the user closed the window
} // namespace window_packet

// The library's file name and its entry, a function
//   extern "C" int <kWindowEntry>(int socket, const char* netlistPath, int launcherPresent)
// that the window's process calls: it makes the Qt application, shows the
// window, serves it until the engine closes the socket, sends kClose or the
// user closes the window, and returns the process's exit status.
inline constexpr const char* kWindowLibrary = "libtessaly4_window.so";
inline constexpr const char* kWindowEntry = "tessaly4_window_run";
using WindowEntry = int (*)(int socket, const char* netlistPath, int launcherPresent);

// Starts the window's process for the model; null, with the reason in
// error, when it cannot be started (the process itself reports a library
// or display it cannot reach through kNoWindow).
std::unique_ptr<EngineWindowFront> startWindowProcess(EngineWindowModel& model, const std::string& netlistPath,
                                                      bool launcherPresent, std::string& error);

} // namespace engine
