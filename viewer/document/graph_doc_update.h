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

// The list holds the name, ignoring case.
bool HoldsNameNoCase(const std::vector<std::string>& names, const std::string& name);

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
    bool AddingTraces() const { return settings_.updating && settings_.update_mode == 1; }
    std::string Suffixed(const std::string& name) const;
    bool HandleLine(const std::string& line, std::string& refusal);
    bool HandleAlter(const std::string& line, std::string& refusal);
    void HandleSetsource(const std::string& line);
    void HandleNewplot(const std::string& line);
    void HandleSetplot(const std::string& line);
    void HandleTransform(const std::string& line, const char* ending);
    void HandleRename(const std::string& line);
    void HandlePlot(const std::string& line);
    void HandleAssignment(std::string line);
    void RewriteAndAppendUnlessPresent(std::string line);

    // Line rewriting.
    // head stays empty when the line stays as it is; assigned: the target
    // to register once the line is rewritten.
    void RewriteAssignmentHead(const std::string& line, std::string& head, std::string& rest, std::string& assigned);
    bool RewriteCommandHead(std::string& line, std::string& head, std::string& rest);
    void ReplaceAssignedNames(std::string& rest) const;
    void ReplaceOneName(std::string& rest, const std::string& assigned) const;

    // Output and name lists.
    bool OutputHolds(const std::string& line) const;
    void AppendUnlessPresent(const std::string& line);
    bool IsHidden(const std::string& name) const;
    bool IsAssigned(const std::string& name) const;
    void AddAssigned(const std::string& name);
    void AddSeen(const std::string& name);
    // "plot.name" with the current plot as the plot (name unchanged when
    // the current plot's name cannot stand in an expression).
    std::string InCurrentPlot(const std::string& name) const;
    bool PlotLineAlreadyRun(const std::string& line) const;
    std::string NearestSetsource() const;
    void RemoveHiddenPrefixes(std::string& line) const;
    void ReplaceSelectedAnalysis(std::string& left, std::string& right, std::string& line) const;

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
