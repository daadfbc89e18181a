// The engine's window lives in a library of its own beside the program
// (lib/libtessaly4_window.so), loaded only when the window is shown: the
// engine program links no Qt, and the session library links no Qt Widgets
// (an engine that serves a launcher without a window loads neither the
// widgets nor their start-up cost). The window shows an EngineWindowModel
// (engine_window_model.h) and hands its button presses to it.
#pragma once

#include "engine/engine_window_model.h"

#include <memory>
#include <string>

namespace engine {

// What the run asks of the window.
class EngineWindowFront {
public:
    virtual ~EngineWindowFront() = default;
    // Shows the model's state now (the window also follows the model by
    // itself whenever events are served).
    virtual void update() = 0;
    // Closes the window (an automatic run that has ended).
    virtual void close() = 0;
    // The window is on a display that a person sees (not offscreen).
    virtual bool seen() const = 0;
};

// The library's file name and its entry, a function
//   extern "C" EngineWindowFront* <kWindowEntry>(EngineWindowModel* model)
// that makes the program's Qt application when there is none yet, shows the
// window and returns it (owned by the caller), or null when no display can
// be reached.
inline constexpr const char* kWindowLibrary = "libtessaly4_window.so";
inline constexpr const char* kWindowEntry = "tessaly4_window_create";
using WindowEntry = EngineWindowFront* (*)(EngineWindowModel* model);

// Loads the library from the install tree's lib folder and shows the window.
// Null, with the reason in error, when it cannot.
std::unique_ptr<EngineWindowFront> loadEngineWindow(EngineWindowModel& model, std::string& error);

} // namespace engine
