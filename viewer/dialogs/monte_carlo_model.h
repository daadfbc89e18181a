// The rules of the Monte Carlo dialog and of the Sweep dialog built on it:
// the lists filled from the Add Waveform dialog's data source, and the
// actions, which write command scripts (monte_carlo_scripts.h) and run them
// through a graph document's script bridge. The windows over these models
// are in ui/monte_carlo_dlg.h.
#pragma once

#include "viewer/dialogs/monte_carlo_scripts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace graphdoc {
class CTrovaDoc;
class ViewerProgram;
} // namespace graphdoc

namespace viewerdlg {

// What the dialogs use of the Add Waveform dialog and its data source.
class MonteCarloSource {
public:
    virtual ~MonteCarloSource() = default;
    // The source's vector list of a plot (LF-separated; an import-filter
    // code, 0 for success).
    virtual std::int32_t PlotVectors(const std::string& plot, std::string& list) = 0;
    // The modifiers the source offers for a plot (LF-separated; empty: none).
    virtual std::string UsableModifiers(const std::string& plot) = 0;
    // The Add Waveform dialog's plot list ("Type:" combo), in its order.
    virtual std::vector<std::string> SourcePlots() const = 0;
    // The plot becomes the Add Waveform dialog's current plot; its "Monte"
    // button reads button_text.
    virtual void SelectSourcePlot(const std::string& plot, const std::string& button_text) = 0;
    // The Add Waveform dialog's auto-scale choice (0 "New Trace Only", 1 "With Like Traces").
    virtual void SetRescaleMode(int mode) = 0;
    // Reads the vector at path against x and adds it to the active document
    // (a new one when none is open); false when nothing was added.
    virtual bool AddSweepVector(const std::string& /*path*/, const std::string& /*x*/, bool /*x_is_scale*/)
    {
        return false;
    }
    // Switches the document's undo recording on or off for a long run.
    virtual void SetDocumentUndo(graphdoc::CTrovaDoc& /*document*/, bool /*on*/) {}
    virtual void SetWaitCursor(bool /*on*/) {}
};

// One entry of a list box or combo box: its text and item data (vector flags).
struct McListEntry {
    std::string text;
    int data = 0;
};

// One item of the vector tree: a subcircuit node or a vector.
struct McTreeItem {
    std::string text;
    int data = 0;              // a vector's flags
    bool vector = false;       // false: a subcircuit node
    int parent = -1;           // index of the parent node, -1 at the root
    std::vector<int> children; // in natural order
};

// A vector-list entry split into name and flags ("*" or a trailing
// character below 32; 1 complex, 4 the plot's scale).
struct McVectorName {
    std::string name;
    int flags = 0;
};
std::vector<McVectorName> ParseMcVectorList(const std::string& list);

inline constexpr const char* kMcCaption = "Plotvane";

class CMonteCarloModel {
public:
    CMonteCarloModel(graphdoc::ViewerProgram& program, MonteCarloSource& source);
    virtual ~CMonteCarloModel() = default;
    CMonteCarloModel(const CMonteCarloModel&) = delete;
    CMonteCarloModel& operator=(const CMonteCarloModel&) = delete;

    // Brings the lists up to date with the source (the window shows itself).
    virtual void Refresh();

    // --- Fields the window edits
    std::string cursor_function = "homecursors";
    std::string user_script = "initialvalue(select)";
    std::string plot_name;

    // --- Lists and choices
    const std::vector<McListEntry>& DataList() const { return data_list_; }
    int DataSelection() const { return data_selection_; }
    void SelectData(int index);
    const std::vector<McListEntry>& XAxisList() const { return x_axis_list_; }
    int XAxisSelection() const { return x_axis_selection_; }
    void SelectXAxis(int index);
    const std::vector<McListEntry>& Modifiers() const { return modifiers_; }
    int YModifierSelection() const { return y_modifier_selection_; }
    int XModifierSelection() const { return x_modifier_selection_; }
    void SelectYModifier(int index);
    void SelectXModifier(int index);
    bool YModifierShown() const { return y_modifier_shown_; }
    bool XModifierShown() const { return x_modifier_shown_; }
    const std::vector<std::string>& Functions() const { return functions_; }
    int FunctionSelection() const { return function_selection_; }
    void SelectFunction(int index);
    // The tree's items; roots() in natural order.
    const std::vector<McTreeItem>& Tree() const { return tree_; }
    const std::vector<int>& TreeRoots() const { return roots_; }
    int TreeSelection() const { return tree_selection_; }
    void SelectTreeItem(int index);
    bool Complex() const { return complex_; }
    bool PlotAllEnabled() const { return plot_all_enabled_; }
    bool AddFunctionEnabled() const { return add_function_enabled_; }
    const std::string& KindPlot() const { return kind_plot_; }
    const std::string& KindScale() const { return kind_scale_; }
    const std::string& ReferenceScale() const { return reference_scale_; }

    // --- Actions (false when refused or nothing ran)
    virtual bool AddFunctionToPlot();
    bool Histogram();
    bool Probability();
    bool Report();
    bool PlotAllCases();

protected:
    // The active graph document, or one made by File New; null when none.
    graphdoc::CTrovaDoc* DocumentForScript();
    // Checks the selected vector and function and builds the result name and
    // case body; false after a message.
    bool BuildFunction(FunctionScript& script);
    // Runs script text on the document; the Output window gets its output
    // when asked. Virtual so that a test can keep the texts.
    virtual void Run(graphdoc::CTrovaDoc& document, const std::string& text, bool append_output = false);
    void AddDataEntry(const std::string& text, int data);
    void Refuse(const std::string& text) const;
    // The entry of the data list to plot, checked for a script; false after a message.
    bool SelectedDataName(std::string& name) const;
    // The document a histogram or probability plot of the selected data
    // name runs in, its undo group started and the source plot chosen; null
    // when there is none or nothing usable is selected.
    graphdoc::CTrovaDoc* StartDataPlot(std::string& name);

    graphdoc::ViewerProgram& program_;
    MonteCarloSource& source_;
    std::string kind_plot_ = "prob";
    std::string kind_scale_;
    std::vector<McListEntry> data_list_;
    int data_selection_ = -1;

private:
    void FillDataList();
    void FillReferenceLists();
    void AddTreeVector(const std::string& name, int flags);
    int TreeNode(const std::string& key, int parent);
    void InsertTreeItem(McTreeItem item, int parent);
    void SelectFirstTreeLeaf();
    void SetUpModifiers();
    void FillFunctions();
    bool SelectedVectorComplex() const;

    std::vector<McListEntry> x_axis_list_;
    int x_axis_selection_ = -1;
    std::vector<McListEntry> modifiers_;
    int y_modifier_selection_ = -1;
    int x_modifier_selection_ = -1;
    bool y_modifier_shown_ = false;
    bool x_modifier_shown_ = false;
    std::vector<std::string> functions_;
    int function_selection_ = -1;
    std::vector<McTreeItem> tree_;
    std::vector<int> roots_;
    int tree_selection_ = -1;
    bool complex_ = false;
    bool plot_all_enabled_ = false;
    bool add_function_enabled_ = false;
    std::string reference_scale_;
};

// The Sweep dialog: kind plot "sweep", its own Add Function to Plot, and
// "Add", which plots a vector of the "sweep" plot.
class CSweepModel : public CMonteCarloModel {
public:
    CSweepModel(graphdoc::ViewerProgram& program, MonteCarloSource& source);
    void Refresh() override;
    bool AddFunctionToPlot() override;
    bool Add();
    // A double click in the data list: Add, or a warning beep when it is not enabled.
    void DataDoubleClicked();

    const std::vector<McListEntry>& SweepXList() const { return sweep_x_list_; }
    int SweepXSelection() const { return sweep_x_selection_; }
    void SelectSweepX(int index);
    bool AddEnabled() const { return !data_list_.empty(); }
    bool SweepFunctionEnabled() const { return sweep_function_enabled_; }

private:
    std::vector<McListEntry> sweep_x_list_;
    int sweep_x_selection_ = -1;
    bool sweep_function_enabled_ = false;
};

} // namespace viewerdlg
