// ngspice's shared library behind one object. The library keeps one circuit
// and one set of plots per process, so there is one session per process.
// Messages that ngspice prints are collected in order; lines on its error
// stream that report an error mark the session as failed.
//
// Runs are made in the caller's thread ("run"): ngspice's background thread
// costs about a fifth more time per step. While a run goes on, ngspice
// reports its progress a few times a second; the status hook is called then,
// and a hook that blocks holds the run (that is how the engine pauses).
#pragma once

#include "engine/output_listing.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct vector_info; // ngspice's description of a vector

namespace engine {

// A line that ngspice printed, in the suite's words: some of its messages
// name the library "ngspice.dll", whatever the system.
std::string inSuiteWords(std::string line);

class NgspiceSession {
public:
    static NgspiceSession& instance();

    // A line that ngspice printed, and where.
    struct Message {
        std::string text;
        bool fromErrorStream = false;
    };

    // The environment variable that names the init file ngspice is to read
    // when it starts (a file of ngspice's commands, like ".spiceinit");
    // without it ngspice reads none.
    static constexpr const char* kUserInitVariable = "TESSALY4_SPICEINIT";

    // Why ngspice could not be started; empty when it was. Nothing else
    // may be asked of a session that was not started.
    const std::string& startError() const noexcept { return startError_; }

    NgspiceSession(const NgspiceSession&) = delete;
    NgspiceSession& operator=(const NgspiceSession&) = delete;

    // Loads XSPICE's code models, which ngspice starts without: a circuit
    // with XSPICE devices ("a" lines, POLY sources) or commands needs them
    // before it is loaded. Once; later calls do nothing.
    void loadCodeModels();
    // Loads a circuit (title first, ".end" last). False when ngspice refused
    // it or reported an error while reading it.
    bool loadCircuit(const std::vector<std::string>& lines);
    // Runs an interactive command in the caller's thread; false when ngspice
    // reported an error for it.
    bool command(const std::string& text);
    // Runs commands that are to print nothing (a kept circuit's new values):
    // true when ngspice took each without a word or an error. Whatever they
    // printed is no message of the run; an error they caused is forgotten
    // when none was seen before them.
    bool silentCommands(const std::vector<std::string>& texts);
    // How many messages wait to be taken, and copies of those from the
    // given one on.
    std::size_t pendingMessages() const;
    std::vector<Message> pendingMessagesFrom(std::size_t first) const;
    // Adds messages as if ngspice had printed them again (what reading a
    // kept circuit printed, for a run that alters it instead).
    void repeatMessages(const std::vector<Message>& messages);
    // Runs the lines of a deck's command blocks (as written) in ngspice's
    // interpreter over the loaded circuit and its parameters, in the
    // caller's thread, as ngspice runs the blocks of a deck it reads: its
    // reader reads them (case, comments, "+" lines, blanks) and its
    // interpreter runs them, loops and all, each top-level statement once it
    // is read whole. A "quit" or "exit" among them ends them, and leaves
    // ngspice and its plots as they are (see takeQuitAsked). False when
    // ngspice refused the lines.
    bool runBlock(const std::vector<std::string>& lines);
    // A "quit" or "exit" of a block was reached since the last take.
    bool takeQuitAsked();
    // A command or run is in progress (the status hook runs inside one).
    bool busy() const noexcept { return depth_ > 0; }

    // The circuit's analyses, in the caller's thread; false when ngspice
    // refused to start them.
    bool run();
    // The ".four" statements of the loaded circuit on a transient analysis's
    // plot: what ngspice prints for them ("Fourier analysis for v(2):" and
    // its table) becomes messages of the run. ngspice itself evaluates them
    // only in its batch mode. False when the circuit has none.
    bool analyseFourier(const std::string& transientPlot);
    // A warning among the messages when the circuit has ".four" statements
    // (for a run in which no transient analysis ran).
    void warnFourierUnanalysed();
    // Called on each progress report of a run, in the running thread, with
    // ngspice's text of it ("tran: 42.5%").
    void setStatusHook(std::function<void(std::string_view)> hook);
    // Called while a command or run goes on, in the running thread, when
    // ngspice prints, at most every kOutputHookMs: a loop of commands that
    // runs no analysis reports no progress.
    static constexpr int kOutputHookMs = 50;
    void setOutputHook(std::function<void()> hook);

    // The value of one of ngspice's variables ("units"), nothing when it is
    // not set. Not during a run.
    std::optional<std::string> variable(const std::string& name);

    std::string currentPlot() const;
    // Plot names in the order the analyses made them ("const" left out).
    std::vector<std::string> plots() const;
    // The plot's vectors. A real vector's values are ngspice's own, read in
    // place: they stay valid until ngspice changes or deletes the plot (a
    // further point of a running analysis, "destroy", ...), so the caller
    // copies what it keeps beyond its next command.
    SimPlot plot(const std::string& name) const;

    // The lines printed since the last take, "stdout "/"stderr " removed.
    // ngspice's results of ".meas" statements (under its line "Measurements
    // for ...", as "tdelay              =  1.5e-03 targ= ...") come as the
    // listing writes single values, "tdelay = 1.5e-03 targ= ...".
    std::vector<std::string> takeMessages();
    std::vector<Message> takeTaggedMessages();
    // The results of ".meas" statements since the last take, in order.
    std::vector<std::pair<std::string, double>> takeMeasurements();

    // What ngspice keeps of a plot besides its vectors, as its raw files
    // give it. Not during a run.
    struct PlotHeader {
        std::string title; // the circuit's title, as ngspice read it
        std::string date;
        std::string type; // "Transient Analysis", "DISTORTION - IM: f1+f2"
        // The vectors with a grid type ("frequency" of a decade sweep: 3, xlog).
        std::vector<std::pair<std::string, int>> grids;
    };
    PlotHeader plotHeader(const std::string& plot);
    // The plot with what its header says (title, date, type, grid types).
    // Not during a run.
    SimPlot finishedPlot(const std::string& name);

    // Called from the status hook of a run: ends the analysis at its next
    // point, keeping what it has made (a run cannot be cut short otherwise
    // while it runs in the caller's thread). False when the running plot
    // has no scale to stop on.
    bool stopRunningAnalysis();
    // Forgets the stop conditions that stopRunningAnalysis set.
    void clearStops();
    // How many vectors a plot has and how many points its oldest vector (the
    // scale), read directly, also during a run.
    struct Shape {
        std::size_t vectors = 0;
        int points = 0;
    };
    Shape plotShape(const std::string& plot) const;
    bool errorSeen() const;
    void clearError();
    bool exitRequested() const;

private:
    // Runs a command and gives what it printed, which is no message of the run.
    std::vector<Message> quietCommand(const std::string& text);
    // ngGet_Vec_Info, with its complaint about a multidimensional vector
    // kept out of the messages.
    ::vector_info* vectorInfo(std::string& fullName) const;
    static bool complainsOfDimensions(const std::string& line);
    // Takes a line of ngspice's standard output: a result of a ".meas"
    // statement is recorded and written as the listing writes single values.
    void followMeasurements(std::string& line);
    void callOutputHook();

    NgspiceSession();
    static int onChar(char* text, int id, void* self);
    static int onStat(char* text, int id, void* self);
    static int onExit(int status, bool immediate, bool onQuit, int id, void* self);

    std::string startError_;
    mutable std::mutex mutex_;
    mutable std::atomic<int> vectorReads_ = 0; // depth of vectorInfo calls, in the thread that reads

    std::vector<Message> messages_;
    std::vector<std::pair<std::string, double>> measurements_;
    // Where ngspice's lines are among the results of ".meas" statements.
    enum class MeasurementLines { None, Heading, Results };
    MeasurementLines measurementLines_ = MeasurementLines::None;
    bool quitAsked_ = false;
    bool quitDiverted_ = false; // "quit" and "exit" are aliases that ngspice's interpreter runs harmlessly
    bool stopsSet_ = false;
    int depth_ = 0;
    bool error_ = false;
    bool exit_ = false;
    std::function<void(std::string_view)> statusHook_;
    std::function<void()> outputHook_;
    std::chrono::steady_clock::time_point outputHookCalled_{};
    bool inOutputHook_ = false;
    std::vector<std::string> fourierRequests_;   // arguments of "fourier", one per ".four"
    std::vector<std::string> codeModelCommands_; // the start script's "codemodel" lines, until run
};

} // namespace engine
