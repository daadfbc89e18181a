/*
 * Carries the choices of the Monte Carlo and sweep dialogs and turns them into script text that
 * runs in a graph document's interpreter. Refresh reads vector lists from the source and fills the
 * data list, the subcircuit tree and the x axis list; the selected tree vector then decides
 * whether real or complex functions are offered. The actions check selections and names, run the
 * built scripts, and then list the result or refresh the views. The sweep model reuses this with
 * another plot name and adds its own x list. Selections are indices, with -1 for none.
 */
#include "viewer/dialogs/monte_carlo_model.h"

#include "platform/message_service.h"
#include "script/script.h"
#include "viewer/dialogs/monte_carlo_case_plots.h"
#include "viewer/dialogs/natural_order.h"
#include "viewer/dialogs/script_names.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

namespace viewerdlg {

namespace {

// Bits of a parsed name's flags, which list entries and tree items carry on as data; the second
// tells a plot's scale from its other vectors.
constexpr int kFlagComplex = 1;
constexpr int kFlagScale = 4;
// Above this many plots, Plot All Cases records no undo steps.
constexpr std::size_t kMostPlotsWithUndo = 10;

// The plots a Monte Carlo or sweep run leaves beside its cases: the
// reference run, the run's constants and the collected results.
bool IsRunPlot(const std::string& plot)
{
    for (const std::string_view run_plot : {"ref", "constants", "prob", "montemax", "sweep"})
        if (plot == run_plot)
            return true;
    return false;
}

constexpr std::string_view kRealFunctions[] = {"rms",     "stddev", "min",   "max", "pk_pk",
                                               "average", "trise",  "tfall", "user"};
constexpr std::string_view kComplexFunctions[] = {"rms", "stddev", "min", "max", "pk_pk", "average", "user"};

std::vector<std::string> function_table(bool complex)
{
    if (complex)
        return {std::begin(kComplexFunctions), std::end(kComplexFunctions)};
    return {std::begin(kRealFunctions), std::end(kRealFunctions)};
}

// Index of the first entry that does not sort before the text, or the size when there is none, so
// that inserting there keeps the order. A text equal to an entry goes in front of it.
template <typename Entries, typename TextOf>
std::size_t natural_index(const Entries& entries, const std::string& text, TextOf text_of)
{
    std::size_t i = 0;
    for (const auto& entry : entries) {
        if (CompareNaturalNoCase(text_of(entry), text) >= 0)
            return i;
        ++i;
    }
    return i;
}

std::size_t insert_sorted(std::vector<McListEntry>& list, const std::string& text, int data)
{
    const std::size_t at = natural_index(list, text, [](const McListEntry& e) -> const std::string& { return e.text; });
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), McListEntry{text, data});
    return at;
}

// Mean and standard deviation of the values a histogram counts (x the bin
// centres, y the counts).
std::pair<double, double> histogram_statistics(const graph::CGraphTrace& trace)
{
    // Centres 1, 2, 3 with counts 1, 2, 1 give count 4 and sum 8, so mean 2; the squares add up to
    // 2 and the deviation is the root of 2/3, about 0.82.
    const int n = std::min(trace.GetLength(0), trace.GetLength(1));
    double count = 0, sum = 0;
    for (int i = 0; i < n; ++i) {
        count += trace.GetValue(1, i, false);
        sum += trace.GetValue(1, i, false) * trace.GetValue(0, i, false);
    }
    if (count <= 0)
        return {0.0, 0.0};
    const double mean = sum / count;
    double squares = 0;
    for (int i = 0; i < n; ++i) {
        const double d = trace.GetValue(0, i, false) - mean;
        squares += trace.GetValue(1, i, false) * d * d;
    }
    return {mean, count > 1 ? std::sqrt(squares / (count - 1)) : 0.0};
}

} // namespace

// Names are separated by line feeds and may end in one marker: "*" for complex, or a character
// below 32 whose code is the flags. "time" with character 4, then "v(1)", then "v(2)*" give flags
// 4, 0 and 1; character 5 would mean a complex scale. Empty names are left out, and blanks are
// skipped only at the very start.
std::vector<McVectorName> ParseMcVectorList(const std::string& list)
{
    std::vector<McVectorName> names;
    std::size_t start = list.find_first_not_of(' ');
    while (start != std::string::npos && start < list.size()) {
        std::size_t end = list.find('\n', start);
        std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? std::string::npos : end + 1;
        int flags = 0;
        if (!name.empty() && name.back() == '*') {
            flags = kFlagComplex;
            name.pop_back();
        } else if (!name.empty() && static_cast<unsigned char>(name.back()) < 32) {
            flags = static_cast<unsigned char>(name.back());
            name.pop_back();
        }
        if (!name.empty())
            names.push_back({std::move(name), flags});
    }
    return names;
}

CMonteCarloModel::CMonteCarloModel(graphdoc::ViewerProgram& program, MonteCarloSource& source)
    : program_(program), source_(source)
{
}

void CMonteCarloModel::Refuse(const std::string& text) const
{
    platform::messages().show(text, kMcCaption, platform::mb::Ok);
}

// --- Refresh

void CMonteCarloModel::Refresh()
{
    // The steps depend on each other: the reference lists set the tree selection, SetUpModifiers
    // takes complex_ from it, and FillFunctions picks its table by complex_.
    source_.SelectSourcePlot(kind_plot_, kind_plot_ == "sweep" ? "Sweep" : "Monte");
    FillDataList();
    FillReferenceLists();
    SetUpModifiers();
    FillFunctions();
    const bool several = source_.SourcePlots().size() > 1;
    plot_all_enabled_ = several;
    add_function_enabled_ = several;
}

void CMonteCarloModel::FillDataList()
{
    std::string list;
    const std::int32_t code = source_.PlotVectors(kind_plot_, list);
    // Cleared before the code is looked at, so a failed read leaves an empty list and no
    // selection.
    data_list_.clear();
    data_selection_ = -1;
    if (code != 0)
        return;
    // A scale that the plot no longer has is not kept from the last refresh.
    kind_scale_.clear();
    for (const McVectorName& v : ParseMcVectorList(list)) {
        if (v.flags & kFlagScale)
            kind_scale_ = v.name;
        else
            insert_sorted(data_list_, v.name, v.flags);
    }
    data_selection_ = data_list_.empty() ? -1 : 0;
}

void CMonteCarloModel::FillReferenceLists()
{
    std::string list;
    const std::int32_t code = source_.PlotVectors("ref", list);
    tree_.clear();
    roots_.clear();
    tree_selection_ = -1;
    x_axis_list_.clear();
    reference_scale_.clear();
    if (code == 0) {
        for (const McVectorName& v : ParseMcVectorList(list)) {
            if (v.flags & kFlagScale) {
                reference_scale_ = v.name;
                continue;
            }
            insert_sorted(x_axis_list_, v.name, v.flags);
            AddTreeVector(v.name, v.flags);
        }
    }
    // Put in front after the sorting, so index 0 stands for the plot's own scale; PlotAllCases
    // knows it by the text "default" it starts with. Its data is 0, which keeps the x modifier
    // hidden.
    x_axis_list_.insert(x_axis_list_.begin(),
                        McListEntry{reference_scale_.empty() ? "default" : "default - " + reference_scale_, 0});
    x_axis_selection_ = 0;
    SelectFirstTreeLeaf();
}

// tree_ only grows at its end until the next refresh, so an item's index stays good as a handle;
// the display order lives in roots_ and the children lists.
void CMonteCarloModel::InsertTreeItem(McTreeItem item, int parent)
{
    std::vector<int>& siblings = parent < 0 ? roots_ : tree_[static_cast<std::size_t>(parent)].children;
    const auto text_of = [this](int i) -> const std::string& { return tree_[static_cast<std::size_t>(i)].text; };
    const std::size_t at = natural_index(siblings, item.text, text_of);
    item.parent = parent;
    tree_.push_back(std::move(item));
    // push_back may move the tree's items and with them the children list that siblings refers to,
    // so the list is looked up again; the position found before still holds.
    std::vector<int>& again = parent < 0 ? roots_ : tree_[static_cast<std::size_t>(parent)].children;
    again.insert(again.begin() + static_cast<std::ptrdiff_t>(at), static_cast<int>(tree_.size() - 1));
}

int CMonteCarloModel::TreeNode(const std::string& key, int parent)
{
    const std::string label = key + " Subcircuit";
    // The whole tree is searched, not only below parent; the key holds the full path, so equal
    // labels mean the same subcircuit.
    for (std::size_t i = 0; i < tree_.size(); ++i)
        if (!tree_[i].vector && tree_[i].text == label)
            return static_cast<int>(i);
    InsertTreeItem(McTreeItem{label, 0, false, -1, {}}, parent);
    return static_cast<int>(tree_.size() - 1);
}

// A name with a ":" after its first character stands under the nodes of its
// subcircuit path (":x2:x1" files under ":x1 Subcircuit", then ":x2:x1 Subcircuit").
void CMonteCarloModel::AddTreeVector(const std::string& name, int flags)
{
    int parent = -1;
    const std::size_t colon = name.find(':');
    if (colon != std::string::npos && colon > 0) {
        // npos is the largest value, so min picks whichever of ")" and "#" comes first, if either
        // does. "v(out:x2:x1)" gives the part ":x2:x1", and "out:x1#branch" gives ":x1".
        const std::size_t end = std::min(name.find(')', colon), name.find('#', colon));
        const std::string part = name.substr(colon, end == std::string::npos ? std::string::npos : end - colon);
        std::vector<std::string> keys;
        for (std::size_t at = 0; at != std::string::npos; at = part.find(':', at + 1))
            keys.push_back(part.substr(at));
        // The keys run from the longest path to the shortest; going backwards makes each node the
        // parent of the next deeper one.
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            parent = TreeNode(*key, parent);
    }
    InsertTreeItem(McTreeItem{name, flags, true, -1, {}}, parent);
}

// Looks at the top level only. When every root has children the first root is selected, a node and
// not a vector, so BuildFunction and PlotAllCases refuse until a vector is chosen.
void CMonteCarloModel::SelectFirstTreeLeaf()
{
    for (const int i : roots_)
        if (tree_[static_cast<std::size_t>(i)].children.empty()) {
            tree_selection_ = i;
            return;
        }
    tree_selection_ = roots_.empty() ? -1 : roots_.front();
}

bool CMonteCarloModel::SelectedVectorComplex() const
{
    return tree_selection_ >= 0 && tree_[static_cast<std::size_t>(tree_selection_)].vector &&
           (tree_[static_cast<std::size_t>(tree_selection_)].data & kFlagComplex);
}

void CMonteCarloModel::SetUpModifiers()
{
    modifiers_.clear();
    y_modifier_selection_ = x_modifier_selection_ = -1;
    const std::string list = source_.UsableModifiers("ac");
    // Without usable modifiers complex data is not treated as such: complex_ goes off and the real
    // function table is offered.
    if (list.empty()) {
        y_modifier_shown_ = x_modifier_shown_ = false;
        complex_ = false;
        return;
    }
    for (const McVectorName& m : ParseMcVectorList(list))
        modifiers_.push_back({m.name, m.flags & kFlagComplex});
    y_modifier_selection_ = x_modifier_selection_ = modifiers_.empty() ? -1 : 0;
    complex_ = SelectedVectorComplex();
    y_modifier_shown_ = complex_;
    x_modifier_shown_ =
        x_axis_selection_ >= 0 && (x_axis_list_[static_cast<std::size_t>(x_axis_selection_)].data & kFlagComplex);
}

void CMonteCarloModel::FillFunctions()
{
    functions_.clear();
    for (const std::string& f : function_table(complex_)) {
        const std::size_t at =
            natural_index(functions_, f, [](const std::string& s) -> const std::string& { return s; });
        functions_.insert(functions_.begin() + static_cast<std::ptrdiff_t>(at), f);
    }
    function_selection_ = 0;
}

// --- Choices

void CMonteCarloModel::SelectData(int index)
{
    // An index out of range clears the selection here and in SelectFunction, whereas SelectXAxis
    // and the modifier setters keep the old one.
    data_selection_ = index >= 0 && index < static_cast<int>(data_list_.size()) ? index : -1;
}

void CMonteCarloModel::SelectXAxis(int index)
{
    if (index < 0 || index >= static_cast<int>(x_axis_list_.size()))
        return;
    x_axis_selection_ = index;
    x_modifier_shown_ = !modifiers_.empty() && (x_axis_list_[static_cast<std::size_t>(index)].data & kFlagComplex);
}

void CMonteCarloModel::SelectYModifier(int index)
{
    if (index >= 0 && index < static_cast<int>(modifiers_.size()))
        y_modifier_selection_ = index;
}

void CMonteCarloModel::SelectXModifier(int index)
{
    if (index >= 0 && index < static_cast<int>(modifiers_.size()))
        x_modifier_selection_ = index;
}

void CMonteCarloModel::SelectFunction(int index)
{
    function_selection_ = index >= 0 && index < static_cast<int>(functions_.size()) ? index : -1;
}

// An index of -1 is taken as no selection. Filling the functions again sets their selection back
// to the first, even if the table stays the same.
void CMonteCarloModel::SelectTreeItem(int index)
{
    if (index < -1 || index >= static_cast<int>(tree_.size()))
        return;
    tree_selection_ = index;
    complex_ = !modifiers_.empty() && SelectedVectorComplex();
    y_modifier_shown_ = complex_;
    FillFunctions();
}

// --- Actions

graphdoc::CTrovaDoc* CMonteCarloModel::DocumentForScript()
{
    // When NewDocument returns null, the active document is asked for once more; null from here
    // means there is nothing to draw in.
    if (graphdoc::CTrovaDoc* document = program_.ActiveDocument())
        return document;
    if (graphdoc::CTrovaDoc* made = program_.Shell().NewDocument(std::string()))
        return made;
    return program_.ActiveDocument();
}

void CMonteCarloModel::Run(graphdoc::CTrovaDoc& document, const std::string& text, bool append_output)
{
    if (!document.Bridge())
        return;
    document.Bridge()->Execute(text);
    if (append_output) {
        std::string& pending = document.Bridge()->PendingOutput();
        if (!pending.empty())
            program_.Shell().AppendOutput(graphdoc::WithCrLf(pending));
        pending.clear();
    }
}

void CMonteCarloModel::AddDataEntry(const std::string& text, int data)
{
    data_selection_ = static_cast<int>(insert_sorted(data_list_, text, data));
}

bool CMonteCarloModel::BuildFunction(FunctionScript& script)
{
    if (tree_selection_ < 0 || !tree_[static_cast<std::size_t>(tree_selection_)].vector) {
        Refuse("Please selext a vector");
        return false;
    }
    if (function_selection_ < 0) {
        Refuse("Please select a function");
        return false;
    }
    FunctionChoice choice;
    choice.function = functions_[static_cast<std::size_t>(function_selection_)];
    choice.vector = tree_[static_cast<std::size_t>(tree_selection_)].text;
    choice.complex = complex_;
    if (complex_ && y_modifier_selection_ >= 0)
        choice.modifier = modifiers_[static_cast<std::size_t>(y_modifier_selection_)].text;
    choice.cursor_function = cursor_function;
    choice.user_script = user_script;
    choice.plot_name = plot_name;
    // These names go into script text, so they must be script names; an empty modifier just means
    // none.
    for (const std::string* name : {&choice.vector, &choice.modifier}) {
        if (!name->empty() && !IsScriptName(*name)) {
            Refuse(ScriptNameRefusal(*name));
            return false;
        }
    }
    if (choice.function == "user" && !IsScriptName(plot_name)) {
        Refuse(plot_name.empty() ? "Please enter a plot name for the user script." : ScriptNameRefusal(plot_name));
        return false;
    }
    script = BuildFunctionScript(choice);
    // The result name is known only once the script is built, so script is already filled when
    // this refuses; callers must not use it after false.
    for (const McListEntry& entry : data_list_)
        if (entry.text == script.result_name) {
            Refuse("This plot already exists in the plot list");
            return false;
        }
    return true;
}

bool CMonteCarloModel::AddFunctionToPlot()
{
    graphdoc::CTrovaDoc* document = DocumentForScript();
    if (!document)
        return false;
    document->ClearUndoCount();
    FunctionScript script;
    if (!BuildFunction(script))
        return false;
    Run(*document, MonteCarloCaseScript(script.body));
    AddDataEntry(script.result_name, 0);
    return true;
}

bool CMonteCarloModel::SelectedDataName(std::string& name) const
{
    if (data_selection_ < 0) {
        Refuse("No item is selected to plot");
        return false;
    }
    name = data_list_[static_cast<std::size_t>(data_selection_)].text;
    if (!IsScriptName(name)) {
        Refuse(ScriptNameRefusal(name));
        return false;
    }
    return true;
}

// Common start of Histogram and Probability. The name is good only when a document is returned;
// null means there was no document or the selection was refused with a message.
graphdoc::CTrovaDoc* CMonteCarloModel::StartDataPlot(std::string& name)
{
    graphdoc::CTrovaDoc* document = DocumentForScript();
    if (!document)
        return nullptr;
    document->ClearUndoCount();
    if (!SelectedDataName(name))
        return nullptr;
    source_.SelectSourcePlot("prob", "Monte");
    return document;
}

bool CMonteCarloModel::Histogram()
{
    std::string name;
    graphdoc::CTrovaDoc* document = StartDataPlot(name);
    if (!document)
        return false;
    // Two scripts are needed: the first draws the histogram, and the second scales it by figures
    // taken from the trace that is current after the first.
    Run(*document, HistogramScript(name));
    document->TakeAllTraceUndo();
    graph::CGraphPlot* plot = document->CurrentPlot();
    graph::CGraphTrace* trace = plot ? plot->GetCurrentTrace() : nullptr;
    std::optional<double> y_max;
    std::pair<double, double> statistics{0.0, 0.0};
    if (trace) {
        trace->SetStyle({trace->Style().colour, 10, 3, false, false});
        y_max = std::max(0.0, trace->GetDataMax(1, false));
        statistics = histogram_statistics(*trace);
    }
    Run(*document, HistogramScalingScript(HistogramYLimit(y_max), statistics.first, statistics.second, name));
    program_.Shell().UpdateViews(*document);
    return true;
}

bool CMonteCarloModel::Probability()
{
    std::string name;
    graphdoc::CTrovaDoc* document = StartDataPlot(name);
    if (!document)
        return false;
    // The first script runs in rescale mode 0 and the fit in mode 1, which stays set afterwards.
    source_.SetRescaleMode(0);
    Run(*document, ProbabilityScript(name), true);
    source_.SetRescaleMode(1);
    Run(*document, StraightLineFitScript(), true);
    document->TakeAllTraceUndo();
    program_.Shell().UpdateViews(*document);
    return true;
}

bool CMonteCarloModel::Report()
{
    graphdoc::CTrovaDoc* document = program_.ActiveDocument();
    graph::CGraphPlot* plot = document ? document->CurrentPlot() : nullptr;
    graph::CGraphTrace* trace = plot ? plot->GetCurrentTrace() : nullptr;
    if (!trace) {
        Refuse("There is no trace to evaluate.");
        return false;
    }
    const script::ScriptVector* y = trace->GetDvec(1);
    if (!y || y->grid_type != script::GRID_PROBABILITY) {
        Refuse("The current waveform must be a \r\nprobability trace.");
        return false;
    }
    const double x0 = plot->GetCursorX(0, true);
    const int length = trace->GetLength(0);
    // The first point at or right of the cursor is taken, else the last: with x values 1, 2, 3, 4
    // a cursor at 2.5 gives index 2 and one at 9 gives index 3.
    int index = 0;
    if (length > 0) {
        index = length - 1;
        for (int i = 0; i < length; ++i)
            if (trace->GetValue(0, i, false) >= x0) {
                index = i;
                break;
            }
    }
    // Cuts five characters from the front and one from the back: "prob(gain)" leaves "gain". Names
    // of six characters or fewer leave nothing and are refused as not listed.
    const std::string y_name = trace->GetVectorName(1);
    const std::string result = y_name.size() > 6 ? y_name.substr(5, y_name.size() - 6) : std::string();
    const bool listed = std::any_of(data_list_.begin(), data_list_.end(),
                                    [&](const McListEntry& e) { return !result.empty() && e.text == result; });
    if (!listed) {
        Refuse("The current waveform name \r\ndoes not appear in the list of plots.");
        return false;
    }
    const std::string converted = ConvertedVectorName(result);
    if (!IsScriptName(converted)) {
        Refuse(ScriptNameRefusal(converted));
        return false;
    }
    Run(*document, ReportScript(converted, trace->GetValue(1, index, false)), true);
    return true;
}

bool CMonteCarloModel::PlotAllCases()
{
    source_.SetWaitCursor(true);
    // Its destructor takes the wait cursor off on every way out, including the refusals below.
    struct WaitEnd {
        MonteCarloSource& source;
        ~WaitEnd() { source.SetWaitCursor(false); }
    } wait_end{source_};
    graphdoc::CTrovaDoc* document = DocumentForScript();
    if (!document)
        return false;
    if (tree_selection_ < 0 || !tree_[static_cast<std::size_t>(tree_selection_)].vector) {
        Refuse("Please selext a vector");
        return false;
    }
    PlotCaseChoice choice;
    choice.vector = tree_[static_cast<std::size_t>(tree_selection_)].text;
    choice.complex = complex_;
    if (complex_ && y_modifier_selection_ >= 0)
        choice.modifier = modifiers_[static_cast<std::size_t>(y_modifier_selection_)].text;
    if (x_axis_selection_ >= 0)
        choice.x_axis = x_axis_list_[static_cast<std::size_t>(x_axis_selection_)].text;
    // The first list entry is "default" or "default - " and the scale's name, so the start of the
    // text decides.
    const bool against_scale = choice.x_axis.empty() || choice.x_axis.rfind("default", 0) == 0;
    // The x axis text is checked only when it names a vector; a text such as "default - time" is a
    // label, not a name.
    for (const std::string* name : {&choice.vector, &choice.modifier, &choice.x_axis}) {
        const bool needed = !name->empty() && (name != &choice.x_axis || !against_scale);
        if (needed && !IsScriptName(*name)) {
            Refuse(ScriptNameRefusal(*name));
            return false;
        }
    }
    if (choice.x_axis.empty())
        choice.x_axis = "default";
    source_.SetRescaleMode(0);
    const std::vector<std::string> plots = source_.SourcePlots();
    // The count takes in the reference and other run plots: 11 source plots turn undo off even if
    // fewer are cases. Nothing returns between here and the end, so undo comes on again.
    const bool without_undo = plots.size() > kMostPlotsWithUndo;
    if (without_undo)
        source_.SetDocumentUndo(*document, false);
    else
        document->ClearUndoCount();
    // Cases read for an earlier run may be of an earlier batch or source.
    DropCasePlotCopies(*document);
    std::string refused;
    // Runs from the last source plot to the first. Should several names be refused, only the one
    // met last is reported, once, after the loop.
    for (auto plot = plots.rbegin(); plot != plots.rend(); ++plot) {
        if (*plot == kind_plot_ || IsRunPlot(*plot))
            continue;
        // A dot would be ambiguous in names of the form plot.vector, so such a plot is skipped
        // while the others are still drawn.
        if (!IsScriptName(*plot) || plot->find('.') != std::string::npos) {
            refused = *plot;
            continue;
        }
        // A case the interpreter lacks is read from the source; when that
        // fails too, the commands report the missing plot or vector.
        ProvideCasePlot(*document, program_.Shell(),
                        {*plot, choice.vector, choice.complex || against_scale ? std::string() : choice.x_axis});
        Run(*document, PlotCaseScript(*plot, choice));
    }
    Run(*document, "autoscale link xy\r\n");
    program_.Shell().UpdateViews(*document);
    if (without_undo)
        source_.SetDocumentUndo(*document, true);
    if (!refused.empty())
        Refuse(ScriptNameRefusal(refused));
    return true;
}

// --- Sweep

CSweepModel::CSweepModel(graphdoc::ViewerProgram& program, MonteCarloSource& source) : CMonteCarloModel(program, source)
{
    kind_plot_ = "sweep";
}

void CSweepModel::Refresh()
{
    kind_plot_ = "sweep";
    CMonteCarloModel::Refresh();
    // Taken after the base has filled data_list_; then one entry is put in front, so index i here
    // is data entry i - 1. That first entry stands for the sweep's scale and is blank when there
    // is none.
    sweep_x_list_ = data_list_;
    sweep_function_enabled_ = !kind_scale_.empty();
    sweep_x_list_.insert(sweep_x_list_.begin(), McListEntry{kind_scale_.empty() ? "" : "default - " + kind_scale_, 0});
    sweep_x_selection_ = 0;
}

void CSweepModel::SelectSweepX(int index)
{
    if (index >= 0 && index < static_cast<int>(sweep_x_list_.size()))
        sweep_x_selection_ = index;
}

// Draws into the active document and, unlike the base version, makes no new one when there is
// none.
bool CSweepModel::AddFunctionToPlot()
{
    graphdoc::CTrovaDoc* document = program_.ActiveDocument();
    if (!document) {
        Refuse("Please prvide a graph to in which to draw.");
        return false;
    }
    FunctionScript script;
    if (!BuildFunction(script))
        return false;
    Run(*document, SweepStepScript(script.body));
    AddDataEntry(script.result_name, 0);
    return true;
}

bool CSweepModel::Add()
{
    if (graphdoc::CTrovaDoc* document = program_.ActiveDocument())
        document->ClearUndoCount();
    if (data_selection_ < 0)
        return false;
    const std::string path = "sweep." + data_list_[static_cast<std::size_t>(data_selection_)].text;
    // The first entry's text is a label, so the scale's name is used in its place. The last
    // argument tells the source that x is the sweep's own scale.
    const std::string x =
        sweep_x_selection_ <= 0 ? kind_scale_ : sweep_x_list_[static_cast<std::size_t>(sweep_x_selection_)].text;
    return source_.AddSweepVector(path, x, x == kind_scale_);
}

void CSweepModel::DataDoubleClicked()
{
    if (AddEnabled())
        Add();
    else
        platform::messages().beep(platform::mb::IconWarning);
}

} // namespace viewerdlg
