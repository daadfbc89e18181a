// The engine's command line, as the launcher builds it: in automatic runs
// "-nographics" and "-automode" (each when set), "-uniquebill=NAME" with the
// name of the launcher's private mailbox when it has one, then "/xa" unless
// the run is to start paused, then the prepared netlist name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct EngineOptions {
    bool noGraphics = false;
    bool autoMode = false;   // run at once and end when the run is done
    bool uniqueBill = false; // the mailbox is a circuit's private one
    std::string mailbox;     // its name as "-uniquebill=NAME" gives it; empty: the netlist's
    bool runAtOnce = false;  // "/xa": do not wait for the run command
    std::string netlist;     // as given (stored or native form)
    // "-montecarlo=LOTS,CASES": the engine serves the results of a finished
    // Monte Carlo batch of that size, whose case netlists lie beside the
    // netlist given; it starts paused whatever byte 49 says.
    int batchLots = 0;
    int batchCases = 0;
    bool servesBatch() const noexcept { return batchLots > 0; }
    // Not an argument: the process confined itself before its run was known
    // (a standby start, see StandbyRun).
    bool confined = false;
    // Not an argument: the run starts no thread of its own (a batch's
    // engine, see case_feed.h: once a process has started a thread, the C
    // library's allocator and locks take their slow paths for good, and
    // every unmapping interrupts the other processors).
    bool oneThread = false;
    // Not an argument: a case of a batch's engine (case_feed.h). Its netlist
    // holds no commands, and the process runs further cases after it, in
    // other folders: its writes are not held to this case's folder.
    bool batchCase = false;
    // Not an argument: the netlist's absolute native path once found (a
    // batch's engine finds it once per case and not at every use); empty:
    // found from `netlist` at each use.
    std::string foundNetlist;
    // Not an argument: the launcher present in the mailbox did not start
    // this engine (it was run by hand beside it): the engine neither serves
    // that launcher nor ends when it leaves.
    bool besideLauncher = false;

    // The engine starts its run without waiting for byte 49.
    bool startsRunning() const noexcept { return (runAtOnce || autoMode) && !servesBatch(); }
    // The mailbox name: for -uniquebill the name it gives, else the private
    // name of the netlist's circuit (IpcBillboard::uniqueBillboardName, as the
    // launcher names its own); without it the common one.
    std::string billboardName() const;
    // The netlist's absolute native path (against the current folder), or
    // `foundNetlist`.
    std::string nativeNetlistPath() const;
};

// Reads the arguments (argv[1..]). Options are matched without regard to
// case; the one word that is not an option is the netlist name, whatever it
// holds (quotes around the whole name are removed). An unknown option, a
// missing or empty netlist name, a second one, or a name with a control
// character gives nullopt and the reason in error.
std::optional<EngineOptions> parseEngineArguments(const std::vector<std::string>& arguments, std::string& error);

// The size of a batch as "-montecarlo=" gives it: "LOTS,CASES", each from 1
// on and their product at most kMaxBatchRuns; false otherwise.
inline constexpr int kMaxBatchRuns = 100000;
bool parseBatchSize(const std::string& text, int& lots, int& cases);
// The usage text printed on a bad command line.
const char* engineUsage();

// A standby start ("Tessaly4 -standby", as a launcher without windows
// starts its engine while it prepares the netlist): the engine starts the
// simulator, then reads its run from standard input: the working folder and
// the arguments, each ended by a NUL byte, and an empty word after the last
// (an empty working folder: stay). Input that ends before that means there
// is no run, and the engine ends quietly.
inline constexpr const char* kStandbyOption = "-standby";

struct StandbyRun {
    std::string workingFolder;
    std::vector<std::string> arguments;
};

// The bytes that hand a standby engine its run (no word may hold a NUL;
// empty arguments, which the engine passes over anyway, are left out).
inline std::string standbyRunText(const StandbyRun& run)
{
    std::string text = run.workingFolder + '\0';
    for (const std::string& word : run.arguments)
        if (!word.empty())
            text += word + '\0';
    return text + '\0';
}

// Reads runs one after another from a descriptor, keeping what it read of
// the next run.
class RunReader {
public:
    explicit RunReader(int descriptor) : descriptor_(descriptor) {}
    // The next run; nullopt when the input ends, fails or grows beyond any
    // command line before the run is complete.
    std::optional<StandbyRun> next();

private:
    int descriptor_;
    std::string unread_;
};

// Reads a run from the descriptor (see RunReader::next).
std::optional<StandbyRun> readStandbyRun(int descriptor);

// A batch's engine ("Tessaly4 -casefeed", see case_feed.h) runs case after
// case of a batch in one process. Its standard input is a socket over which
// the launcher hands it one run at a time, as a standby engine is handed its
// run (standbyRunText), and on which it answers each run with one line: the
// run's exit status as an engine of its own would end with it ("0\n",
// "1\n"; "2\n" for arguments it refuses), or "apart\n" when it did not run
// it: that run needs an engine of its own (see case_feed.h). A launcher may
// hand a run behind the one that runs, so that the engine goes on to it at
// once; the run after one that ended with errors (status 1) is answered
// "skipped\n" and not made (it was handed before the launcher knew of the
// errors, which may end its batch): the launcher hands it again to have it
// made. A run read once the launcher has closed its end is not made. When
// the socket closes the engine ends, with the status of its last run.
inline constexpr const char* kCaseFeedOption = "-casefeed";
inline constexpr std::string_view kCaseApartAnswer = "apart";
inline constexpr std::string_view kCaseSkippedAnswer = "skipped";
// The exit status of a run with errors, after which the next run is skipped.
inline constexpr int kRunWithErrorsStatus = 1;
// The exit status of a run ended before it finished (told to quit through its
// mailbox or session, or its launcher gone), which wrote no listing or raw file.
inline constexpr int kRunEndedStatus = 4;

inline std::string caseAnswerText(int exitStatus)
{
    return std::to_string(exitStatus) + "\n";
}

} // namespace engine
