// The Add Waveform dialog's rules, without its window: the filter list and
// the open filter, the sources and analyses it lists, the name filters and
// modifiers, the two vector trees, reading vectors in blocks and handing
// them to the active graph document, and following the launcher's runs.
// The window (ui/add_trace_dlg.h) shows this state and forwards the user's
// choices; the mailbox poll calls OnSimulationRunning, OnSimulationIdle and
// ReloadProjectOutput; the program's shell answers the documents' queries
// from the accessors at the end.
#pragma once

#include "platform/dispatch_client.h"
#include "viewer/dialogs/filter_list.h"
#include "viewer/dialogs/launcher_view.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace graph {
class CGraphTrace;
}
namespace graphdoc {
class CTrovaDoc;
class ViewerProgram;
} // namespace graphdoc

namespace viewerdlg {

// Flag bits of a vector line (the filters' three and the dialog's own two).
inline constexpr unsigned kVectorComplex = 1;
inline constexpr unsigned kVectorTestPoint = 2;
inline constexpr unsigned kVectorDefaultX = 4;
inline constexpr unsigned kVectorWritable = 8;
inline constexpr unsigned kVectorNotX = 16;

inline constexpr const char* kDialogCaption = "Plotvane";

// "**** ERROR: <text> ****" for the filter codes that have a text; empty
// for every other code.
std::string FilterErrorText(std::int32_t code);

// An item of a vector tree: a vector, or a subcircuit folder.
struct VectorItem {
    std::string text;
    unsigned flags = 0;
    std::vector<VectorItem> children; // kept in natural order
    bool folder = false;
};

// A vector line of a filter's list split into its name and flags.
struct VectorLine {
    std::string name;
    unsigned flags = 0;
};
VectorLine SplitVectorLine(std::string line);

// Inserts a vector into a tree: into the folders of its subcircuit path
// (":x2:x1" makes ":x1 Subcircuit" holding ":x2:x1 Subcircuit"), sorted.
void InsertVector(std::vector<VectorItem>& root, const VectorLine& line);

// The analysis the listing selects when no preferred one is listed: the
// first transient one, else the second when the first is an operating
// point, else the first (-1 for an empty list).
int DefaultAnalysisIndex(const std::vector<std::string>& analyses);

// What the dialog reaches outside itself. Each call has a default that
// works without windows; the program's window layer and the tests override.
class AddTraceHost {
public:
    virtual ~AddTraceHost() = default;
    virtual LauncherView Launcher() const { return {}; }
    // A new filter object (null when it cannot be made).
    virtual std::shared_ptr<platform::Dispatch> CreateFilter(const std::string& prog_id);
    virtual bool FileExists(const std::string& stored_path) const;
    virtual std::string ProgramFolder() const { return {}; }
    // The simulator's session object, through the running launcher.
    virtual std::shared_ptr<platform::Dispatch> SimulatorSession();
    virtual void MessageBox(const std::string& /*text*/, const std::string& /*caption*/) {}
    virtual void Beep() {}
    // The lists or buttons changed: the window reloads from the model.
    virtual void Changed() {}
    // The Monte Carlo and sweep dialogs close as if confirmed.
    virtual void CloseRunDialogs() {}
    // Asks the user for a value with the prompt; nullopt for Cancel.
    virtual std::optional<std::string> PromptValue(const std::string& /*prompt*/) { return std::nullopt; }
    // Asks for a number from -32768 to 32767 with the prompt (the value
    // dialog of the DSP variables); nullopt for Cancel.
    virtual std::optional<double> AskNumber(const std::string& /*prompt*/) { return std::nullopt; }
    // The DSP message window: a modeless message box that stays open until
    // its user closes it (the host then calls DspMessageClosed). Returns
    // whether it stays open; the default shows a message box instead.
    virtual bool ShowDspMessage(const std::string& text, const std::string& caption)
    {
        MessageBox(text, caption);
        return false;
    }
    virtual void CloseDspMessage() {}
};

class CAddTraceModel {
public:
    CAddTraceModel(graphdoc::ViewerProgram& program, AddTraceHost& host);
    ~CAddTraceModel();
    CAddTraceModel(const CAddTraceModel&) = delete;
    CAddTraceModel& operator=(const CAddTraceModel&) = delete;

    // --- Filter list and sources
    void LoadFilterList();
    void LoadFilterListFrom(const FilterList& list) { filters_ = list; }
    const FilterList& GetFilterList() const { return filters_; }
    bool HasFilterProgId(const std::string& prog_id) const { return filters_.HasProgId(prog_id); }
    // The window's start: rescale mode, the list, and the live simulation
    // or the project output opened silently when the launcher has one.
    void Initialize();
    // Opens entry command - 40000; 1 when a source is open afterwards.
    int OpenSource(int command, bool interactive, const std::optional<std::string>& file_name = std::nullopt);
    int OpenFileByName(const std::string& name);
    int OpenOutputFile(const std::string& file_name);
    int ReloadActiveSimulation();
    int OpenActiveSimulation(bool interactive);
    // The user chose another line of the Source box.
    void SelectSource(int line);

    // --- Following the launcher (the mailbox poll)
    void OnSimulationRunning();
    void OnSimulationIdle();
    void ReloadProjectOutput();

    // --- Analyses
    bool ListPlots(bool report);
    // The user chose analysis `index` of the "Type:" box.
    void SelectAnalysis(int index);
    int SetAnalysisType(int n);
    int SetAnalysisByName(const std::string& name);
    int HasAnalysis(const std::string& name);
    std::string GetCurrentAnalysis() const;
    std::string GetSourcePath(bool full);
    const std::string& GetFilterProgId() const { return current_entry_; }
    std::int32_t GetPointCount() const { return point_count_; }

    // --- Name filters, modifiers and vector trees
    void FillNameFilters();
    // A click on box `box` (0..4), or 0 after a refill (box -1).
    void ApplyNameFilters(int box);
    // Scroll codes: 0 line up, 1 line down, 2 page up, 3 page down, 5 thumb.
    void ScrollNameFilters(int code, int position);
    void SelectPlot(int index);
    std::int32_t FillVectorTrees(const std::string& plot);
    void SelectYItem(const VectorItem* item);
    void SelectXItem(const VectorItem* item);
    void SelectXModifier(int index);
    void SelectYModifier(int index);

    // --- Reading and adding
    // A trace the caller owns, or null.
    graph::CGraphTrace* ReadVectors(const std::string& x_name, std::string y_name, bool report);
    void Add();
    void OnAllTestPoints();
    void PrintOperatingPoint(const graph::CGraphTrace& trace);
    // The DSP-communicator filter's variables; without that filter: 15,
    // 0, 1.0, the largest double, "" and false.
    std::int32_t WriteDspValue(const std::string& name, double value);
    std::int32_t IsDspNode(const std::string& name);
    double GetDspValue(const std::string& name);
    double GetDspVectorValue(const std::string& name);
    std::string GetDspValueText(const std::string& name);
    bool ResetDspComm();
    // The "Write" button of the DSP-communicator filter: the selected y
    // variable gets a number the user enters when the filter marks it
    // writable; a read-only variable is explained, no variable beeps.
    void WriteSelectedDspVariable();
    // Runs a script for the DSP-communicator filter: every line before the
    // text's last CR LF runs in the active document's interpreter, the rest
    // is evaluated as an expression and its first value returned. Without
    // that filter, while DSP reads are paused, or when the expression gives
    // no value: the largest double. Reads report their errors meanwhile.
    double RunDspScript(std::string text);
    // The DSP message window of a failed read: while it is open no further
    // read error is shown; choosing another source closes it.
    bool DspMessageOpen() const { return dsp_message_open_; }
    void DspMessageClosed() { dsp_message_open_ = false; }
    void CloseDspMessage();
    // Set while the main frame has stopped the DSP stream.
    bool dsp_reads_paused = false;

    // --- State the window shows
    struct SourceLine {
        std::string text; // as the filter names it, often in the stored form
        int entry_index = 0;
        // What the Source box shows: the path as this machine names it.
        std::string Shown() const;
    };
    struct Modifier {
        std::string text;
        bool own = false; // applied by the dialog (the filter listed it with "*")
    };
    const std::vector<SourceLine>& Sources() const { return sources_; }
    int SelectedSource() const { return selected_source_; }
    const std::vector<std::string>& Analyses() const { return analyses_; }
    int SelectedAnalysis() const { return selected_analysis_; }
    const std::vector<std::string>& NameFilters() const { return filter_names_; }
    const std::vector<int>& NameFilterStates() const { return filter_states_; }
    int FirstVisibleFilter() const { return first_visible_; }
    const std::vector<Modifier>& Modifiers() const { return modifiers_; }
    int XModifierIndex() const { return x_modifier_; }
    int YModifierIndex() const { return y_modifier_; }
    bool XModifierVisible() const { return x_modifier_visible_; }
    bool YModifierVisible() const { return y_modifier_visible_; }
    const std::vector<VectorItem>& YTree() const { return y_tree_; }
    const std::vector<VectorItem>& XTree() const { return x_tree_; }
    const VectorItem* SelectedY() const { return y_selected_; }
    const VectorItem* SelectedX() const { return x_selected_; }
    bool AddEnabled() const { return add_enabled_; }
    bool AllTestPointsEnabled() const { return all_test_points_enabled_; }
    bool MonteEnabled() const { return monte_flag_ || sweep_flag_; }
    bool MonteFlag() const { return monte_flag_; }
    bool SweepFlag() const { return sweep_flag_; }
    const std::string& MonteText() const { return monte_text_; }
    std::string AddText() const;
    std::string TestPointsText() const;
    std::string DoneText() const;
    bool DspFilter() const { return current_entry_ == kDspFilterProgId; }

    // --- Values the window sets
    bool make_new_plot = false;
    // Radio group 1195..1197; changing it changes the program's rescale mode.
    void SetRescaleMode(int mode);
    int RescaleMode() const { return rescale_mode_; }

    // --- The documents' queries about the dialog (answered by the shell)
    std::string AddTraceFilterProgId() const { return current_entry_; }
    std::string AddTraceSourceText() const;
    std::vector<std::string> AddTraceAnalyses() const { return analyses_; }
    std::string AddTraceSelectedAnalysis() const { return GetCurrentAnalysis(); }
    std::string AddWaveformSource(bool whole) { return GetSourcePath(whole); }

    // Flags of the launcher's run, for the poll's tests.
    bool Idle() const { return idle_; }
    bool ReloadArmed() const { return reload_armed_; }

private:
    // Runs a call of the filter; false after an automation error dropped it.
    bool Guard(const std::function<void()>& call);
    bool ListPlotsUnguarded(bool report_errors);
    void SelectAnalysisUnguarded(int index);
    void ApplyNameFiltersUnguarded(int box);
    void SelectXModifierUnguarded(int index);
    void SelectYModifierUnguarded(int index);
    void AddUnguarded();
    void AllTestPoints();
    int SetAnalysisTypeUnguarded(int n);
    int SetAnalysisByNameUnguarded(const std::string& name);
    int ConnectFilter(const std::string& entry, bool keep, platform::CImportFilterDriver& driver);
    std::int32_t LoadSource(platform::CImportFilterDriver& driver, const std::string& prog_id,
                            const std::optional<std::string>& file_name, bool formed_name);
    bool ProjectOutputName(bool interactive, std::int32_t& code, std::optional<std::string>& name, bool& formed_name);
    int ShowSource(int index, bool interactive);
    int FindOrAddSource(const std::string& text, int entry_index);
    int OpenLiveSimulationOf(const std::string& circuit);
    void Report(std::int32_t code);
    void ClearLists();
    void ReadPlotList(const std::string& list, int& first_tran, int& first_op);
    void CheckMonteCarlo();
    void ChooseAnalysis(int first_tran, int first_op);
    void SetAnalysis(int index);
    void ShowNameFilterWindow();
    void FillModifiers(const std::string& plot, bool has_vectors);
    void UpdateAddEnabled();
    std::string GetActiveAnalysis();
    void SetActiveAnalysis(const std::string& name);
    void DropFilterAfterError(const std::string& what);
    graph::CGraphTrace* ReadBlocks(const std::string& x, const std::string& y, bool report);
    graphdoc::CTrovaDoc* ActiveDocumentForAdd();
    bool AddWaveform(graph::CGraphTrace* trace, const std::string& x_modifier, const std::string& y_modifier,
                     bool new_plot, bool add_as_trace);
    bool WantsNewPlot(const std::string& x_text) const;
    std::string XTextWithModifier();
    std::string YModifierText() const;
    // What Add reads: the tree items' texts, the x text with its modifier
    // and the y modifier the dialog applies.
    struct AddChoice {
        std::string y_item, x_item, x_text, y_modifier;
    };
    void FinishNamedX(bool result, const AddChoice& choice);
    void AddTestPoint(const VectorItem& item, const std::string& x_modifier, bool& first);
    // A DSP name beginning with "?" asks the user; nullopt for Cancel.
    std::optional<std::string> DspName(const std::string& name);
    // The first y value of a one-point read (nullopt otherwise).
    std::optional<double> ReadSingleValue(const std::string& name, bool report_errors);

    graphdoc::ViewerProgram& program_;
    AddTraceHost& host_;
    FilterList filters_;
    std::string current_entry_;
    platform::CImportFilterDriver filter_;
    std::vector<SourceLine> sources_;
    int selected_source_ = -1;
    std::vector<std::string> analyses_;
    int selected_analysis_ = -1;
    std::string analysis_text_;
    std::string preferred_analysis_;
    std::int32_t point_count_ = 0;
    std::vector<std::string> filter_names_;
    std::vector<int> filter_states_;
    int first_visible_ = 0;
    std::map<std::string, int> filter_memory_;
    std::vector<Modifier> modifiers_;
    int x_modifier_ = 0;
    int y_modifier_ = 0;
    bool x_modifier_visible_ = false;
    bool y_modifier_visible_ = false;
    std::vector<VectorItem> y_tree_;
    std::vector<VectorItem> x_tree_;
    const VectorItem* y_selected_ = nullptr;
    const VectorItem* x_selected_ = nullptr;
    std::string default_x_name_;
    bool read_texts_ = false;
    bool test_points_present_ = false;
    bool add_enabled_ = false;
    bool all_test_points_enabled_ = false;
    bool monte_flag_ = false;
    bool sweep_flag_ = false;
    std::string monte_text_ = "Monte";
    bool idle_ = true;
    bool reload_armed_ = false;
    bool report_read_errors_ = true;
    bool script_read_ = false;
    bool dsp_message_open_ = false;
    bool select_plot_running_ = false;
    int rescale_mode_ = 2;

    // --- Tool windows: the Monte Carlo and Sweep dialogs read the open
    // source through the model's own filter.
public:
    platform::CImportFilterDriver& FilterDriver() { return filter_; }
};

} // namespace viewerdlg
