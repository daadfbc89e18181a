// trova_script: runs a script file through the interpreter and prints the
// Output text (and the interpreter's standard-output lines) on stdout.
// It has no prompt: Ctrl-C (SIGINT) stops the script at its next line or
// loop turn and ends the program with a message and exit status 130; a
// second Ctrl-C ends it at once. The exit statuses are listed in kUsage.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <pthread.h>

#include "platform/memory_ceiling.h"
#include "platform/paths.h"
#include "script/script.h"
#include "script/units/units.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

constexpr char kUsage[] = "usage: trova_script <script file>\n"
                          "Runs a script of the waveform viewer's command language and prints its output.\n"
                          "Exit status:\n"
                          "  0    the script ran, no statement reported an error and every function gave a value\n"
                          "  1    a statement reported an error (a refused command, a file that did not\n"
                          "       load, a request too large), a function gave no value (its warning says\n"
                          "       why: no cursors, too few points) or an error stopped the script\n"
                          "  2    the command line was wrong or the script file could not be read\n"
                          "  3    the script reached its memory ceiling (KORVALEN_MEMORY_CEILING_MB megabytes,\n"
                          "       else the setting MemoryCeilingMB, else three quarters of the memory)\n"
                          "  130  the script was interrupted (Ctrl-C)\n";

// Everything goes to stdout, in order; the reports of failed statements are
// counted for the exit status.
class StdoutSink : public script::ScriptSink {
public:
    void output(std::string_view text) override { write(text); }
    void error(std::string_view text) override
    {
        if (script::is_failure_report(text))
            ++failures_;
        write(text);
    }
    void console(std::string_view text) override { write(text); }

    int failures() const { return failures_; }

private:
    static void write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

    int failures_ = 0;
};

// Takes SIGINT in a thread of its own (blocked in every other thread, taken
// with sigwait), so that no code runs in a signal handler: the first one
// asks the interpreter context to stop its script, a second ends the
// program. SIGUSR1 from the program itself ends the watcher.
class InterruptWatcher {
public:
    explicit InterruptWatcher(script::ScriptContext& context) : context_(context)
    {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        thread_ = std::thread([this] { watch(); });
    }
    ~InterruptWatcher()
    {
        finishing_.store(true);
        pthread_kill(thread_.native_handle(), SIGUSR1);
        thread_.join();
    }
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    bool interrupted() const { return interrupted_.load(); }

private:
    void watch()
    {
        int signal = 0;
        while (sigwait(&signals_, &signal) == 0) {
            if (signal == SIGUSR1) {
                if (finishing_.load())
                    return;
                continue;
            }
            if (interrupted_.exchange(true)) {
                std::fputs("\ntrova_script: interrupted again; ended at once.\n", stderr);
                std::_Exit(kExitInterrupted);
            }
            context_.request_interrupt();
        }
    }

    script::ScriptContext& context_;
    sigset_t signals_;
    std::atomic<bool> interrupted_{false};
    std::atomic<bool> finishing_{false};
    std::thread thread_;
};

} // namespace

// The unit rules of the install tree, so that volt per ampere reads "ohms";
// without them units show as they combine, and the script still runs.
static void load_unit_rules()
{
    const std::string& root = platform::installRoot();
    if (root.empty())
        return;
    const graph::UnitRulesLoad load = script::unit_rules().LoadUnitRules(std::filesystem::path(root) / "pv");
    if (!load.loaded)
        std::fprintf(stderr, "trova_script: %s%s%s\n", load.warning.c_str(), load.detail.empty() ? "" : " ",
                     load.detail.c_str());
}

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    std::string problem;
    const platform::MemoryCeiling ceiling = platform::memoryCeiling(&problem);
    if (!problem.empty())
        std::fprintf(stderr, "trova_script: %s; it is passed over.\n", problem.c_str());
    if (!platform::applyMemoryCeiling("trova_script", ceiling, problem))
        std::fprintf(stderr, "trova_script: %s.\n", problem.c_str());
    // A device or a pipe (/dev/zero) could be read without end.
    std::error_code kind;
    if (std::filesystem::exists(argv[1], kind) && !std::filesystem::is_regular_file(argv[1], kind)) {
        std::fprintf(stderr, "trova_script: cannot read %s: it is not a regular file.\n", argv[1]);
        return kExitUsage;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "trova_script: cannot read %s: %s.\n", argv[1], script::file_problem_text(errno).c_str());
        return kExitUsage;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Line by line, also into a file or a pipe: what a long script has
    // printed is there to see while it runs.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    StdoutSink sink;
    script::EndCursorsGraphHooks graph;
    script::ScriptSession session(&sink, &graph);
    load_unit_rules();
    InterruptWatcher watcher(session.context);
    bool ok = script::run_script_text(text.str());
    std::fflush(stdout);
    if (watcher.interrupted()) {
        std::fprintf(stderr, "trova_script: interrupted (Ctrl-C); the script %s was stopped.\n", argv[1]);
        return kExitInterrupted;
    }
    const int missing = script::no_value_warnings();
    if (missing > 0)
        std::fprintf(stderr, "trova_script: %d function call%s of the script %s gave no value.\n", missing,
                     missing == 1 ? "" : "s", argv[1]);
    if (sink.failures() > 0)
        std::fprintf(stderr, "trova_script: the script %s reported %d error%s.\n", argv[1], sink.failures(),
                     sink.failures() == 1 ? "" : "s");
    return ok && missing == 0 && sink.failures() == 0 ? 0 : kExitFailed;
}
