// One life of the engine: it marks itself in the mailbox, loads the prepared
// netlist, hands its session object to the launcher, waits paused until it
// is told to run (unless started with "/xa" or "-automode"), runs the
// analyses and the netlist's commands, writes the output listing and the raw
// file beside the netlist, reports the completion status, and then ends
// (-automode) or stays, serving its session, until it is told to quit.
//
// Mailbox bytes: 55 = 1 once started; bit 0 of 48 while the engine lives;
// 50 = 1 while it loads, runs and writes; 52 = 'e' after a run with errors,
// 'a' after a good run; 668 the objective value (see objectiveValue). Byte
// 49: 'q' quit, 1 run on, 0 pause; the session's Run, Pause and Quit write
// the same byte. During an analysis byte 49 is looked at on each of
// ngspice's progress reports (a few times a second): a pause holds the run
// there, a quit ends the engine without a listing, with exit status 4
// (kRunEndedStatus) and a message on its error stream. An engine that runs at
// once writes 1 into byte 49 at its start; a paused start replaces a stale
// 'q' (meant for an earlier engine) by 0. When the launcher that started
// the engine leaves (see EngineOptions::besideLauncher), the engine ends
// too, so that it never waits for a launcher that is gone.
//
// Started without -nographics where a display is there, the engine shows
// its window (window_services.h): the state, the analysis's progress, the
// listing's messages and the buttons Run, Pause, Stop and Close, which act
// as the session's calls do. An automatic run closes it at its end unless
// it shows a failure.
//
// The session object is served on the session bus while the engine waits
// and, while it runs, at ngspice's progress reports and between the lines
// that the netlist's commands print. The session, its event loop and the
// suite's interpreter come from the session library (see
// session_services.h), loaded when the netlist has "*#" commands or a
// launcher is present at the start of an engine not started with
// -automode; without them the engine polls the mailbox. The netlist's
// command blocks run in ngspice's own interpreter (NgspiceSession::runBlock).
#pragma once

#include "common/ipc_billboard.h"
#include "engine/deck_preparation.h"
#include "engine/dsp_analysis.h"
#include "engine/engine_options.h"
#include "engine/kept_circuit.h"
#include "engine/output_listing.h"
#include "engine/run_files_record.h"
#include "engine/session_services.h"
#include "engine/window_services.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine {

// What an engine started in standby does before it knows its run: it
// confines itself and starts the simulator. True when it is confined (a
// run reports a confinement that failed when it tries again).
bool prepareStandby();

// The listing's and raw file's paths for a netlist: its native path with the
// extension (from the last '.' of the file name) replaced.
std::string siblingPath(const std::string& nativeNetlist, const std::string& extension);

// The optimizer's objective: the last result of a measurement named
// "objective" (a ".meas" statement, without regard to case) among the
// measured results, else the last printed line "objective = <number>".
// Nothing when neither exists.
std::optional<double> objectiveValue(const std::vector<std::pair<std::string, double>>& measured,
                                     const std::vector<std::string>& printed);

// Lends a run its mailbox, open under the run's name, and takes it back at
// the run's end: a batch's engine keeps its mailbox open from one run to
// the next (see case_feed.h).
class MailboxLender {
public:
    virtual ~MailboxLender() = default;
    virtual platform::SharedMemoryResult lend(const std::string& name, IpcBillboard& to) = 0;
    virtual void takeBack(IpcBillboard& from) = 0;
};

// How a run gets its session services, its window and its mailbox, and
// what becomes of the earlier versions of its outputs: by default from the
// libraries beside the program (loadSessionServices, startWindowProcess), a
// mailbox opened for the run, and removed at once; tests hand in their own.
struct EngineLoaders {
    std::function<std::unique_ptr<SessionServices>(EngineControl&, std::string& error)> session;
    std::function<std::unique_ptr<EngineWindowFront>(EngineWindowModel&, std::string& error)> window;
    // The DSP analysis of a netlist with a ".DSP" statement; by default
    // through the library beside the program (analyseDspCircuit).
    DspAnalyser dsp;
    MailboxLender* mailbox = nullptr;
    // Where the earlier versions of the run's outputs are left for removal
    // (see ReplacedFiles); empty: they are removed at once.
    ReplacedFiles* replacedOutputs = nullptr;
    // The netlist's text when the caller has read it already (a batch's
    // engine looks at it before the run); nullptr: the run reads it.
    const std::string* netlistText = nullptr;
    // The circuit a batch's engine keeps loaded from one run to the next
    // (see kept_circuit.h); nullptr: the run loads its circuit anew.
    KeptCircuit* circuit = nullptr;
};

// The run's temporary folder: made for the run beneath the user's folder of
// the suite's transient files (where the mailbox lives), named by TMPDIR
// while the run lasts (ngspice's command files and every library's
// temporary files go there), and removed with what it holds at the end.
class RunFolder {
public:
    // Empty when it cannot be made (the run then has none).
    static std::unique_ptr<RunFolder> make();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    explicit RunFolder(std::string path);
    std::string path_;
    std::optional<std::string> earlierTemp_; // TMPDIR before the run
};

class EngineRun : public EngineControl {
public:
    explicit EngineRun(EngineOptions options, EngineLoaders loaders = {});
    ~EngineRun() override;
    // The whole life; the exit status of the program: 0 after a good run or
    // a quit while no run went on, 1 after a run with errors (a command of
    // the netlist that reported an error, an empty netlist, outputs that
    // cannot be written and an engine that cannot confine itself too); a
    // quit during a run ends the process with kRunEndedStatus.
    int execute();

    // Polling period of the mailbox while waiting, in milliseconds.
    static constexpr int kPollMs = 10;

    // EngineControl
    void requestRun() override;
    void requestPause() override;
    void requestStop() override;
    void requestQuit() override;
    bool analysisRunning() const override;
    bool paused() const override { return paused_; }
    std::string netlistPath() const override { return netlistPath_; }
    std::string circuitTitle() const override { return title_; }
    void analyseNewPlots() override;

private:
    enum class Wait { Run, Quit };
    Wait waitForRunCommand();
    // The launcher is handed the session: one that was present at the
    // start, of an engine not started with -automode.
    bool servesLauncher() const;
    bool launcherLeft() const;
    std::uint8_t commandByte() const;
    void setCommandByte(std::uint8_t value);
    // Serves the session for up to ms milliseconds (or just sleeps without one).
    void serve(int ms);
    // Loads the session services; false (with a message on the error
    // stream, and in the listing when the netlist needs them) when it cannot.
    bool startServices(const PreparedDeck& deck, ListingInput& listing);
    void onProgress(std::string_view report);
    void onOutput();
    // Byte 49 and the session's calls while a run goes on: a pause holds it
    // here, a quit ends the engine; a stop ends the analysis that runs.
    void obeyCommandByte(bool analysisRuns);
    void setPaused(bool on);
    // The engine shows its window: not -nographics, and a display is there.
    bool wantsWindow() const;
    void showWindow();
    // The listing's messages and printed lines not yet in the window.
    void publishMessages(const ListingInput& listing);
    // After an automatic run whose window stays (it shows a failure): until
    // the window is closed, the launcher leaves or byte 49 says quit.
    void waitForWindowClosed();
    // Sends the window what has changed and takes its button presses.
    void followWindow();
    bool windowEndsEngine() const { return windowModel_ && windowModel_->endsWhenIdle(); }
    [[noreturn]] void quitDuringRun();
    void runDeck(const PreparedDeck& deck, ListingInput& listing, bool& errors);
    // In place of ngspice's run: the reduced matrix into the listing, or
    // the reason it cannot be made.
    void runDspAnalysis(const PreparedDeck& deck, ListingInput& listing, bool& errors);
    // Runs commands in the interpreter; their lines go to `into`, and
    // errors is set when one of them reported an error.
    void runCommands(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last,
                     std::vector<std::string>& into, bool& errors);
    // Writes the outputs and reports the completion status; errors is set
    // when an output cannot be written.
    void finish(ListingInput& listing, bool& errors, const std::vector<std::string>& circuit);
    // The listing and the raw file beside the netlist; false (with the
    // reasons on the error stream, and in the listing when it is written)
    // when either cannot be written. A file that is not written keeps its
    // earlier version.
    bool writeOutputs(ListingInput& listing) const;
    void withdrawSession();
    // Holds the run's writes to the netlist's folder and the run's
    // temporary folder (see write_bounds.h): the check of its commands, or
    // nothing with the listing's error when the kernel has the means but
    // fails.
    std::optional<WriteCheck> holdWrites(std::string& error);
    // Keeps, in the netlist's record, the files the run wrote beside it.
    void recordRunFiles();

    EngineOptions options_;
    EngineLoaders loaders_;
    IpcBillboard mailbox_;
    bool launcherAtStart_ = false;
    std::string netlistPath_;                  // absolute native path of the netlist
    std::unique_ptr<RunFolder> runFolder_;     // the run's temporary folder, while it runs
    std::unique_ptr<RunFilesRecord> runFiles_; // the files the netlist's runs made, once its writes are held
    std::string title_;
    std::uint8_t commandFallback_ = IpcBillboard::kSimulatorPause; // byte 49 without a mailbox
    bool paused_ = false;
    bool stopRequested_ = false;
    std::unique_ptr<SessionServices> services_;
    std::unique_ptr<EngineWindowModel> windowModel_;
    std::unique_ptr<EngineWindowFront> window_; // goes before the model and the services
    std::size_t publishedMessages_ = 0;
    std::size_t publishedPrinted_ = 0;
    std::set<std::string> seenPlots_; // the plots whose analyses were followed up (Fourier)
    bool fourierAnalysed_ = false;    // a transient analysis had the ".four" statements evaluated
};

} // namespace engine
