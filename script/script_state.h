// What one interpreter session holds, inside its ScriptContext: the plots,
// variables, aliases, functions, control blocks, history, streams and hooks
// of the session, and the data blocks it keeps for reuse. Only the
// interpreter's own files include this; they reach the state of the active
// context through state().
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/script.h"
#include "script/script_fft.h"

namespace script {

// A block of a control structure (script_control.cpp).
struct ControlBlock;

// One level of the control stack: the blocks a nesting level holds and the
// one being filled.
struct ControlLevel {
    ControlBlock* first = nullptr;
    ControlBlock* current = nullptr;
};

constexpr int kControlLevels = 256;

// Where the expression reader stands in the text it reads.
struct ExpressionLexer {
    std::string text;
    std::size_t pos = 0;
    int prev_code = 0;
    int prev_kind = 0;
    bool pending_paren = false;
    int mode = 0;
};

struct HistoryEvent {
    int number;
    Words words;
};

struct CommandAlias {
    std::string name;
    Words words;
};

struct VectorAlias {
    std::string name;
    std::string text;
};

// Freed big data blocks, kept by size for reuse up to a bounded total, and
// the most memory that data arrays may take (script_datablocks.cpp).
class KeptDataBlocks {
public:
    KeptDataBlocks();
    KeptDataBlocks(const KeptDataBlocks&) = delete;
    KeptDataBlocks& operator=(const KeptDataBlocks&) = delete;
    ~KeptDataBlocks() { release(); }

    // A kept block of exactly size bytes, or nullptr.
    void* take(std::size_t size) noexcept;
    // Keeps a block for reuse while the total allows; false when it does not.
    bool keep(void* block, std::size_t size) noexcept;
    // Gives the kept blocks back to the system.
    void release() noexcept;
    std::size_t memory_limit() const noexcept { return memory_limit_; }
    void set_memory_limit(std::size_t bytes) noexcept { memory_limit_ = bytes; }

private:
    std::map<std::size_t, std::vector<void*>> free_blocks_;
    std::size_t kept_ = 0;
    std::size_t memory_limit_;
};

// A sink that drops everything: the interpreter's text when no sink is given.
class DiscardingSink : public ScriptSink {
public:
    void output(std::string_view) override {}
    void error(std::string_view) override {}
    void console(std::string_view) override {}
};

struct ScriptContext::State {
    // First, so that it goes last: every vector gives its blocks back to it.
    KeptDataBlocks data_blocks;

    // Streams and hooks (script_output.cpp, script_dispatch.cpp).
    DiscardingSink discarding_sink;
    ScriptSink* sink = &discarding_sink;
    GraphHooks default_graph_hooks;
    GraphHooks* graph_hooks = &default_graph_hooks;
    SimulatorHooks* simulator = nullptr;
    bool os_escape_allowed = false;
    std::FILE* redirected_out = nullptr; // none: the Output window
    std::FILE* redirected_err = nullptr;
    std::FILE* redirected_in = nullptr;
    bool err_is_out_file = false;
    int error_flag = 0;
    // Functions that gave a stand-in result (warn_no_value).
    int no_value_warnings = 0;
    bool abort_requested = false;
    // Set by a host from any thread (or a signal handler) and taken back by
    // the run it ends.
    std::atomic<bool> interrupt_requested{false};
    std::string output_format_buffer = std::string(32000, '\0');

    // Command lines (script_dispatch.cpp).
    const Words* current_event = nullptr;
    int evloop_depth = 0;
    int text_depth = 0;
    // The line of the script text being read (1 for its first; 0 for a line
    // given alone), and the line the running statement or condition was
    // read from, for the messages that name it.
    int reading_line = 0;
    int running_line = 0;
    // The script text runs queued when no document takes it.
    std::string queued_script;
    bool running_queued = false;

    // Plots and vectors (script_vectors.cpp, script_eval.cpp).
    ScriptPlot* plot_list = nullptr;
    ScriptPlot* current_plot = nullptr;
    ScriptPlot* constants_plot = nullptr;
    int plot_counter = 0;
    bool plot_given = false;
    ScriptVector* null_vector = nullptr;
    ExpressionLexer lexer;
    graph::UnitRules unit_rules;

    // Variables and settings (script_variables.cpp).
    ShellVariable* variables = nullptr;
    // The same variables by name, so that a script that sets many of them
    // does not search the chain once for each.
    std::unordered_map<std::string, ShellVariable*> variable_index;
    UserSettings settings;

    // Aliases and user functions (script_alias.cpp).
    std::vector<CommandAlias> command_aliases; // in name order
    std::vector<VectorAlias> vector_aliases;   // in order of definition
    UserFunction* user_functions = nullptr;
    // Every name the function command has defined, kept for the host.
    std::vector<std::string> user_function_names;

    // Control blocks (script_control.cpp).
    ControlLevel control_levels[kControlLevels];
    int control_top = 0;

    // History and completion keywords (script_words.cpp).
    std::vector<HistoryEvent> history;
    int event_counter = 1;
    bool history_substituted = false;
    std::map<int, std::set<std::string>> keyword_classes;

    // The save list, simulator notes and output requests (script_commands.cpp,
    // script_simout.cpp).
    std::vector<SaveEntry> saves;
    int save_counter = 0;
    bool notes_on = false;
    bool csdf_requested = false;

    // The transform plans, one per radix (script_fft_plan.cpp).
    FftPlanTable fft_plans;
    // Cursor moves (script_cursors.cpp): whether a failed move reports
    // itself; the triggers keep it off while they move a cursor internally.
    bool cursor_failure_messages = true;
};

// The state of the active context.
ScriptContext::State& state();
// The active context's state, or null when no context is active.
ScriptContext::State* active_state() noexcept;

} // namespace script
