// The engine's parts that need Qt, the session bus or the suite's
// interpreter: the session object that the engine hands to the launcher,
// the event loop that serves it, and the interpreter that runs the suite's
// own commands (the netlist's "*#" lines, the session's scripts). They live
// in a library of their own beside the program (lib/libtessaly4_session.so),
// loaded only when a run needs them: when a launcher is present in the
// mailbox at the start of an engine not started with -automode, or when the
// netlist has "*#" commands. An automatic run of a netlist without them
// (its command blocks are ngspice's) starts without loading Qt and its
// libraries at all, whether a launcher started it or not.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

// What the session asks of the engine that serves it.
class EngineControl {
public:
    virtual ~EngineControl() = default;
    virtual void requestRun() = 0;
    virtual void requestPause() = 0;
    virtual void requestStop() = 0;
    virtual void requestQuit() = 0;
    virtual bool analysisRunning() const = 0;
    virtual bool paused() const = 0;
    virtual std::string netlistPath() const = 0;
    virtual std::string circuitTitle() const = 0;
    // After an analysis that a command ran: the Fourier analyses of the
    // netlist's ".four" statements on the transient plots it made, their
    // messages left in ngspice (which measures its ".meas" statements itself).
    virtual void analyseNewPlots() = 0;
};

// What command lines printed and reported, in the order it came; failed
// when one of them reported an error.
struct CommandsDone {
    std::string transcript;
    bool failed = false;
};

class SessionServices {
public:
    virtual ~SessionServices() = default;
    // Runs command lines in the interpreter.
    virtual CommandsDone execute(const std::string& commands) = 0;
    // Brings ngspice's plots into the interpreter.
    virtual void syncPlots() = 0;
    // Hands the session to the launcher, when one is on the session bus.
    virtual void handOver() = 0;
    // Takes the session back (only this engine's own) and stops serving.
    virtual void withdraw() = 0;
    // Serves the calls that are waiting, without waiting for more.
    virtual void serveWaiting() = 0;
    // Serves calls for ms milliseconds.
    virtual void serve(int ms) = 0;
    // Brings the results of a Monte Carlo batch of lots x cases, whose case
    // files lie in folder, into the interpreter (see batch_results.h);
    // returns a line for each case that could not be read.
    virtual std::vector<std::string> loadMonteCarloResults(const std::string& folder, int lots, int cases) = 0;
};

// The library's file name and its entry, a function
//   extern "C" SessionServices* <kSessionEntry>(EngineControl* control)
// that returns a new object (owned by the caller), or null.
inline constexpr const char* kSessionLibrary = "libtessaly4_session.so";
inline constexpr const char* kSessionEntry = "tessaly4_session_create";
using SessionEntry = SessionServices* (*)(EngineControl* control);

// Loads the library from the install tree's lib folder (beside the
// program's folder) and makes the services. Null, with the reason in error,
// when it cannot.
std::unique_ptr<SessionServices> loadSessionServices(EngineControl& control, std::string& error);

} // namespace engine
