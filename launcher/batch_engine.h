// One engine for the cases of a Monte Carlo batch. Starting a program is
// most of a small case's time (the kernel's process set-up, the dynamic
// loader, the simulator's start), so the batch's cases are handed one after
// another to one engine started with "-casefeed" (engine/engine_options.h):
// over a socket that is the engine's standard input the launcher hands it
// each case's working folder and argument vector, the ones an engine of the
// case's own would be started with, and the engine answers with the case's
// exit status once its listing, raw file and mailbox bytes are written. An
// engine that answers "apart" has not run the case (a netlist with
// commands), which then runs in an engine of its own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

// What became of the case handed to the batch's engine: none handed, it
// runs, it is answered with its exit status, it is left to an engine of
// its own, or the engine ended without an answer.
enum class FedCase { None, Running, Answered, Apart, EngineGone };

class BatchEngine {
public:
    BatchEngine() = default;
    // Closes the feed: the engine ends once the case it runs is over.
    ~BatchEngine();
    BatchEngine(const BatchEngine&) = delete;
    BatchEngine& operator=(const BatchEngine&) = delete;

    // A new feed for an engine about to start (an earlier one is closed):
    // the engine's end of it, which the caller makes the engine's standard
    // input and then closes; -1 when none can be made (error says why).
    int openFeed(std::string& error);
    // The engine that was started on the new feed.
    void attach(pid_t engine) { engine_ = engine; }
    // Whether the feed is open to that engine.
    bool feeds(pid_t engine) const { return feed_ >= 0 && startedOn(engine); }
    // Whether that engine was started on the feed (open or not).
    bool startedOn(pid_t engine) const { return engine > 0 && engine == engine_; }
    // How many cases the engine on the feed has answered (an engine that
    // ends without answering its first case takes no feed).
    std::uint64_t casesAnswered() const noexcept { return casesAnswered_; }

    // Hands the engine a case: the working folder (native; empty: the
    // launcher's current one) and the engine's arguments. False, with the
    // feed closed and the case's engine gone, when the engine is gone.
    // While a case runs, the case handed goes behind it: the engine takes
    // it up as soon as it has answered the one it runs, without waiting for
    // this launcher; it becomes the case followed here with takeBehind().
    // One case at most waits behind (false for a second).
    bool hand(const std::string& workingFolder, const std::vector<std::string>& arguments);
    // Hands a case behind the one followed, whether that one runs or has
    // been answered and is not yet taken up here (so that the engine goes
    // on however late this launcher's pass comes); false when one waits
    // behind already, the case followed is over otherwise, or the engine
    // skips it (see hand).
    bool handBehind(const std::string& workingFolder, const std::vector<std::string>& arguments);
    // Whether a case waits behind the one followed.
    bool caseBehind() const noexcept { return behind_; }
    // Once the case followed is over: the case behind it becomes the one
    // followed (its answer may have come already); false when none waits
    // or the feed has closed (that case then needs handing again).
    bool takeBehind();
    // What became of the case followed, reading its answer when it has
    // come (without waiting for it).
    FedCase poll();
    // The exit status the answer gave.
    int exitStatus() const noexcept { return exitStatus_; }
    // The case handed last has neither been answered nor lost its engine.
    bool caseRuns() { return poll() == FedCase::Running; }

    // The feed, which becomes readable when the case is answered or the
    // engine ends; -1 when closed. Each case followed has its own number.
    int descriptor() const noexcept { return feed_; }
    std::uint64_t casesHanded() const noexcept { return casesHanded_; }

    // Closes the feed and forgets the case handed last: the engine ends
    // once the case it runs is over.
    void close();
    // Stops handing cases before the feed is closed: whether the case that
    // waits behind may yet be made. The engine does not make one it reads
    // after this (engine_options.h), nor one behind a case with errors; it
    // may have begun it when it had answered the case followed already.
    bool stopHanding();

private:
    // Sends a case's bytes; false, with the feed closed, when the engine is gone.
    bool send(const std::string& text);
    // The case handed by `text` becomes the one followed.
    void follow(std::string text);
    void closeFeed();

    int feed_ = -1;
    pid_t engine_ = -1;
    FedCase state_ = FedCase::None;
    bool behind_ = false;       // a case waits behind the one followed
    bool skipExpected_ = false; // the engine skips the case followed (see hand)
    std::string answer_;        // what has come of the answer lines
    std::string followedText_;  // the bytes that handed the case followed
    std::string behindText_;    // and the case behind it
    int exitStatus_ = 0;
    std::uint64_t casesHanded_ = 0;
    std::uint64_t casesAnswered_ = 0;
};

} // namespace launcher
