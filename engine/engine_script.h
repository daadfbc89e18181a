// The suite's script interpreter inside the engine. The engine's plots (what
// ngspice has made) are the interpreter's plots, so that the suite's own
// commands, a netlist's "*#" lines and the scripts that other programs send
// to the session, run over them with the interpreter's own commands and
// functions (a netlist's ".control" blocks are ngspice's: its own
// interpreter runs them). The simulator's commands (analyses, alter, show,
// meas, save, option, ...) reach ngspice; the rest is the interpreter's,
// whose graph commands find no graph here and say so.
//
// ngspice is one per process; so is this object. It owns the interpreter
// context its scripts run in and makes it the active one in each of its calls.
#pragma once

#include "engine/batch_results.h"
#include "filters/plotimage/plot_image.h"

#include "script/script.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class NgspiceSession;

class EngineScript : public script::SimulatorHooks {
public:
    explicit EngineScript(NgspiceSession& spice);
    ~EngineScript() override;
    EngineScript(const EngineScript&) = delete;
    EngineScript& operator=(const EngineScript&) = delete;

    struct Reply {
        std::string output;     // what the commands printed
        std::string errors;     // their error and warning messages
        std::string transcript; // both, in the order they came
        // A command reported an error (a message that begins with "Error").
        bool failed() const;
    };
    // Runs command lines (ended by CR, LF or CR LF). While a command of an
    // earlier call still runs (an analysis, during which the engine serves
    // calls), the text is refused with a message.
    Reply execute(std::string_view text);
    bool busy() const noexcept { return depth_ > 0; }
    // Asks the running script to end at its next line (a Stop request).
    void interrupt() noexcept { context_.request_interrupt(); }

    // Brings the plots that ngspice holds into the interpreter: new plots
    // are added (and the newest becomes current), plots that grew since the
    // last time (a running analysis, a measurement's result) are brought up
    // to date. Vectors that scripts made stay.
    void syncPlots();

    // The circuit title the plots carry, and the netlist named as the data's source.
    void setTitle(std::string title) { title_ = std::move(title); }
    void setSource(std::string source) { source_ = std::move(source); }
    const std::string& source() const noexcept { return source_; }

    // Plot names, newest first (the constants plot left out).
    std::vector<std::string> plotNames();
    std::string currentPlot();
    // Makes a plot current (an analysis name such as "tran" takes its newest
    // plot); false with nothing changed when there is none.
    bool selectPlot(const std::string& name);
    // The current plot's vectors in the order they were made, each followed
    // by a flag character when it has flags (0x01 complex, 0x04 the scale)
    // and a line feed.
    std::string vectorList();
    // Point count of a vector of the current plot, else of the plot of that
    // name (its scale's); -1 when there is neither.
    int vectorLength(const std::string& name);
    // The data of y over x (empty x or "*": the plot's scale) from point start on,
    // at most count points, as a plot-image object; null when y or x is not
    // a vector of the current plot or the range is negative.
    std::shared_ptr<filters::CPlotImageData> vectorData(const std::string& x, const std::string& y, std::int32_t start,
                                                        std::int32_t count);

    // Adds the results of a Monte Carlo batch as plots (batch_results.h); from
    // then on the constants plot, which then holds the batch's "default", is
    // one of the plot names.
    BatchLoad loadBatch(const std::vector<BatchRun>& runs);

    // The simulator's part of the interpreter.
    bool command(script::Words& statement) override;

    // Called before every command given to ngspice; a false answer refuses
    // the command (the engine refuses analyses while one runs).
    std::function<bool()> simulatorFree;
    // Called after every analysis that a command ran, before its messages
    // are taken (the engine makes the Fourier analyses of the new plots there).
    std::function<void()> analysisDone;

private:
    script::ScriptVector* findVector(const std::string& name);
    script::ScriptPlot* plotNamed(const std::string& name);
    bool forward(const std::string& word, const script::Words& statement);

    // Where the interpreter prints and how it asks for the digits and lets
    // the session's calls through; handed to the interpreter for the life
    // of this object.
    struct InterpreterOutput;
    std::unique_ptr<InterpreterOutput> interpreterOutput_;
    script::ScriptContext context_;
    NgspiceSession& spice_;
    std::string title_;
    std::string source_;
    int depth_ = 0;
    struct Seen {
        std::size_t vectors = 0;
        int points = 0;
    };
    std::vector<std::pair<std::string, Seen>> synced_; // ngspice plots brought in
    bool liveUpdates_ = true;
    bool batchLoaded_ = false;
};

// The single-line command word's class, for the tests: 's' simulator, 'e'
// engine (handled here), 'i' interpreter.
char commandClass(std::string_view word);

} // namespace engine
