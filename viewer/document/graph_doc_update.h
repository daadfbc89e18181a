// The rewriter of a document's script for updates and for Save As Script.
// A document keeps no record of how its traces were made other than the
// script texts on their vectors; the plots export those texts and this
// rewriter turns them, line by line, into the command lines that rebuild
// the traces: as they are (plain form), over the old ones (update current
// document), beside them under run-numbered names (add updated traces) or
// into a new document.
#pragma once

#include <string>
#include <vector>

namespace graphdoc {

// What one rewriting pass depends on; nothing of it changes while it runs.
struct UpdateRewriteSettings {
    // An update command runs (else the plain form: Save As Script).
    bool updating = false;
    // The update mode setting: 0 update current document, 1 add updated
    // traces, 2 add updated document.
    int update_mode = 2;
    // The run number the rewritten names carry.
    int run_number = 0;
    // Each vector is re-read from the analysis it came from (else from the
    // selected analysis of the Add Waveform dialog).
    bool use_original_analysis = true;
    std::vector<std::string> analyses;
    std::string selected_analysis;
    // Names of plots that are not shown (lower case).
    std::vector<std::string> hidden_plots;
};

// "#" and the run number put into a name: the digits after the first "#"
// followed by letters and digits are replaced, else "#n" is appended. A
// plot's "default" vector keeps its name.
std::string AddRunSuffixFor(const std::string& name, int run_number);

class UpdateScriptRewriter {
  public:
    explicit UpdateScriptRewriter(UpdateRewriteSettings settings);

    // Rewrites the CR LF lines of the text into command lines; false (after
    // the message) when the script holds lines an update cannot redo.
    // refusal receives the message.
    bool Rewrite(const std::string& text, std::vector<std::string>& lines, std::string& refusal);

    // Rewrites one line in place (the names change only when adding updated
    // traces), registering the vectors it assigns.
    void RewriteUpdateLine(std::string& line);

    // The message of a refused update.
    static constexpr const char* kRefusal =
        "Error: You can only update histograms and probability charts to a duplicate document.";

  private:
    bool adding_traces() const { return settings_.updating && settings_.update_mode == 1; }
    std::string suffixed(const std::string& name) const;
    bool handle_line(const std::string& line, std::string& refusal);
    bool handle_alter(const std::string& line, std::string& refusal);
    void handle_setsource(const std::string& line);
    void handle_newplot(const std::string& line);
    void handle_setplot(const std::string& line);
    void handle_transform(const std::string& line, const char* ending);
    void handle_rename(const std::string& line);
    void handle_plot(const std::string& line);
    void handle_assignment(std::string line);
    void rewrite_and_append_unless_present(std::string line);

    // Line rewriting.
    // head stays empty when the line stays as it is; assigned: the target
    // to register once the line is rewritten.
    void rewrite_assignment_head(const std::string& line, std::string& head, std::string& rest,
                                 std::string& assigned);
    bool rewrite_command_head(std::string& line, std::string& head, std::string& rest);
    void replace_assigned_names(std::string& rest) const;
    void replace_one_name(std::string& rest, const std::string& assigned) const;

    // Output and name lists.
    bool output_holds(const std::string& line) const;
    void append_unless_present(const std::string& line);
    bool is_hidden(const std::string& name) const;
    bool is_assigned(const std::string& name) const;
    void add_assigned(const std::string& name);
    void add_seen(const std::string& name);
    // "plot.name" with the current plot as the plot (name unchanged when
    // the current plot's name cannot stand in an expression).
    std::string in_current_plot(const std::string& name) const;
    bool plot_line_already_run(const std::string& line) const;
    std::string nearest_setsource() const;
    void remove_hidden_prefixes(std::string& line) const;
    void replace_selected_analysis(std::string& left, std::string& right, std::string& line) const;

    UpdateRewriteSettings settings_;
    bool fresh_ = true;
    std::vector<std::string> output_;
    std::string current_plot_;
    std::string last_setsource_;
    std::vector<std::string> seen_plots_;
    std::vector<std::string> assigned_;
    int line_number_ = 0;
    int linearize_line_ = -1;
};

} // namespace graphdoc
