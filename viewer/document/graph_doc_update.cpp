// Updating a document's traces from new simulation data: the document's
// script is exported, rewritten for the update mode and run again while the
// program's update flag tells the trace-making calls to read fresh data.
#include "viewer/document/graph_doc_update.h"
#include "common/eng_number.h"
#include "common/text_utils.h"
#include "platform/paths.h"
#include "platform/scoped_value.h"
#include "script/script.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/document/viewer_utils.h"
#include "viewer/graph/graph_smith.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <optional>
#include <system_error>

namespace graphdoc {
namespace {

constexpr int kToggleUpdateOnChange = 32894;
constexpr int kUseOriginalType = 32895;
constexpr int kUseSelectedType = 32896;
constexpr int kUpdateCurrent = 32897;
constexpr int kAddUpdatedTraces = 32898;
constexpr int kAddUpdatedDocument = 32899;

// The update flag and the wait cursor for the time one update runs, taken
// back however it ends.
class UpdateRun {
public:
    explicit UpdateRun(ViewerProgram& program) : program_(program), was_updating_(program.updating)
    {
        program_.Shell().SetWaitCursor(true);
        program_.updating = true;
    }
    ~UpdateRun()
    {
        program_.updating = was_updating_;
        program_.Shell().SetWaitCursor(false);
    }
    UpdateRun(const UpdateRun&) = delete;
    UpdateRun& operator=(const UpdateRun&) = delete;

private:
    ViewerProgram& program_;
    bool was_updating_;
};

// "setcursor n x" for every set cursor of a plot that has x data.
std::string cursor_lines(const graph::CGraphPlot& plot)
{
    const graph::CGraphVector* x = plot.GetXVector(false);
    if (!x || plot.GetXVectorLength() <= 0)
        return {};
    std::string text;
    for (const auto& [number, cursor] : plot.Cursors()) {
        if (number < 0 || cursor.x == DBL_MAX)
            continue;
        text += "setcursor " + std::to_string(number) + " " +
                FormatEngNumberStr(plot.GetCursorX(number, false), 8, false) + "\r\n";
    }
    return text;
}

// The names (lower case) of the plots whose x axis stands where an
// autoscale leaves it: after an update they take the new run's span.
std::vector<std::string> plots_whose_x_follows_data(const std::list<graph::CGraphPlot*>& plots)
{
    std::vector<std::string> names;
    for (const graph::CGraphPlot* plot : plots)
        if (!dynamic_cast<const graph::CSmithPlot*>(plot) && plot->GetCurrentTrace() && plot->IsXAtAutoscaleLimits())
            names.push_back(LowerCased(plot->GetName()));
    return names;
}

// Those plots of the document, once the update has run, are scaled to the
// x data of all their traces.
void fit_x_to_data(CTrovaDoc& document, const std::vector<std::string>& names)
{
    for (graph::CGraphPlot* plot : document.Plots()) {
        const graph::CGraphTrace* current = plot->GetCurrentTrace();
        if (!current || std::find(names.begin(), names.end(), LowerCased(plot->GetName())) == names.end())
            continue;
        double lo = plot->GetDataMin(0, true), hi = plot->GetDataMax(0, true);
        graph::ComputeNiceLimits(lo, hi, current->IsLog(0), false, 1);
        plot->SetLimits(0, lo, hi, document.RecordsUndo(), true);
        if (document.IsXAxisLinked())
            document.SyncLinkedXAxes(plot);
    }
    document.RefreshViewsAndScaling();
}

// The files a document script reads its data from: the argument of each
// setsource and load line.
std::vector<std::string> files_read_by(const std::string& script)
{
    std::vector<std::string> files;
    std::size_t pos = 0;
    while (pos < script.size()) {
        std::size_t end = script.find("\r\n", pos);
        if (end == std::string::npos)
            end = script.size();
        const std::string line = script.substr(pos, end - pos);
        pos = end + 2;
        for (const char* command : {"setsource ", "load "})
            if (line.rfind(command, 0) == 0)
                files.push_back(UnquoteString(line.substr(std::char_traits<char>::length(command)).c_str(), false));
    }
    return files;
}

// A file the document reads belongs to the run that wrote the results:
// the results file itself, or the run's circuit beside it (a graph made
// from the live simulation names its circuit as its source), the same
// name but for the extension.
bool of_the_run(const std::string& read, const std::string& results)
{
    const std::filesystem::path a = platform::nativePathFor(read), b = platform::nativePathFor(results);
    return platform::equalNamesNoCase(a.parent_path().string(), b.parent_path().string()) &&
           platform::equalNamesNoCase(a.stem().string(), b.stem().string());
}

// The run wrote the file: its last change is not older than the run.
bool written_since(const std::string& file, std::filesystem::file_time_type run_started)
{
    std::error_code error;
    const auto written = std::filesystem::last_write_time(platform::nativePathFor(file), error);
    return !error && written >= run_started;
}

// The analysis plots a text names: each word of letters and then digits
// ("tran1", "ac2") that stands right before a '.', lower case.
std::vector<std::string> analysis_plots_named_in(const std::string& text)
{
    auto name_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::vector<std::string> names;
    for (std::size_t dot = text.find('.'); dot != std::string::npos; dot = text.find('.', dot + 1)) {
        std::size_t start = dot;
        while (start > 0 && name_char(text[start - 1]))
            --start;
        const std::string word = LowerCased(text.substr(start, dot - start));
        const auto first_digit = std::find_if(word.begin(), word.end(), digit);
        if (first_digit == word.begin() || first_digit == word.end() ||
            !std::all_of(word.begin(), first_digit,
                         [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }) ||
            !std::all_of(first_digit, word.end(), digit))
            continue;
        if (std::find(names.begin(), names.end(), word) == names.end())
            names.push_back(word);
    }
    return names;
}

// The kind of an analysis plot: its name without the number ("tran2":
// "tran").
std::string analysis_kind(const std::string& name)
{
    const std::size_t end = name.find_last_not_of("0123456789");
    return LowerCased(name.substr(0, end == std::string::npos ? 0 : end + 1));
}

// Whether the results hold an analysis of the plot's kind: a re-run in an
// engine that stays loaded numbers its plot anew ("tran2" after "tran1"),
// and the update takes that one in its place.
bool holds_kind(const std::vector<std::string>& analyses, const std::string& name)
{
    const std::string kind = analysis_kind(name);
    return std::any_of(analyses.begin(), analyses.end(),
                       [&](const std::string& analysis) { return analysis_kind(analysis) == kind; });
}

} // namespace

bool CTrovaDoc::ShowsOtherRunThan(const std::string& results_file) const
{
    if (plots_.empty())
        return false;
    const std::vector<std::string> files = files_read_by(ExportDocumentScript());
    return !files.empty() &&
           std::none_of(files.begin(), files.end(), [&](const std::string& f) { return of_the_run(f, results_file); });
}

bool CTrovaDoc::TakeNewResults(const std::string& results_file, std::filesystem::file_time_type run_started)
{
    if (plots_.empty() || !written_since(results_file, run_started))
        return false;
    const std::vector<std::string> files = files_read_by(ExportDocumentScript());
    if (std::none_of(files.begin(), files.end(), [&](const std::string& f) { return of_the_run(f, results_file); }))
        return false;
    // The graph the run fed shows the run: its traces are replaced in its
    // own window, whatever mode the user chose for the update command.
    {
        const DocumentScope own(*this);
        const std::string dropped = DropTracesOfAnalysesNotRun(Shell().AddTraceAnalyses());
        if (!dropped.empty())
            Shell().AppendOutput(dropped + "\n");
    }
    UpdateInMode(0);
    return true;
}

std::string CTrovaDoc::DropTracesOfAnalysesNotRun(const std::vector<std::string>& analyses)
{
    // Without a list of the new results, nothing can be judged missing.
    if (analyses.empty())
        return {};
    std::vector<std::string> own_plots;
    for (const std::list<graph::CGraphPlot*>* list : {&plots_, &pending_plots_})
        for (const graph::CGraphPlot* plot : *list)
            own_plots.push_back(plot->GetName());
    std::vector<std::string> missing, dropped;
    for (graph::CGraphPlot* plot : std::vector<graph::CGraphPlot*>(plots_.begin(), plots_.end()))
        for (graph::CGraphTrace* trace :
             std::vector<graph::CGraphTrace*>(plot->Traces().begin(), plot->Traces().end())) {
            std::string made_by;
            for (int index : {0, 1})
                if (const script::ScriptVector* v = trace->GetDvec(index))
                    made_by += v->source_text + "\n";
            bool gone = false;
            for (const std::string& name : analysis_plots_named_in(made_by))
                if (!holds_kind(analyses, name) && !HoldsNameNoCase(own_plots, name)) {
                    gone = true;
                    if (!HoldsNameNoCase(missing, name))
                        missing.push_back(name);
                }
            if (!gone)
                continue;
            dropped.push_back(trace->GetVectorName(1));
            DeleteTrace(plot, trace);
        }
    if (dropped.empty())
        return {};
    auto joined = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names)
            text += (text.empty() ? "" : ", ") + name;
        return text;
    };
    return "Note: the new results hold no " + joined(missing) + "; its traces were dropped: " + joined(dropped) + ".";
}

std::string CTrovaDoc::AddRunSuffix(const std::string& name) const
{
    return AddRunSuffixFor(name, update_run_number_);
}

std::string CTrovaDoc::MakeModifierName(const std::string& name, const std::string& modifier)
{
    static constexpr std::pair<const char*, const char*> kCodes[] = {
        {"real", "re"}, {"imag", "im"}, {"mag", "mag"}, {"phase", "ph"}, {"db", "db"}};
    std::string code;
    for (const auto& [word, abbreviation] : kCodes)
        if (script::text_eq_nocase(modifier, word))
            code = abbreviation;
    if (name.empty())
        return name;
    const std::size_t open = name.find('[');
    if (name.front() == '@' && open != std::string::npos && name.back() == ']') {
        const std::string device = name.substr(1, open - 1);
        const std::string parameter = name.substr(open + 1, name.size() - open - 2);
        return parameter + code + "(" + device + ")";
    }
    return name.substr(0, 1) + code + name.substr(1);
}

std::string CTrovaDoc::ExportDocumentScript() const
{
    const DocumentScope own(*this);
    std::string text;
    bool smith = false;
    for (const graph::CGraphPlot* plot : plots_) {
        text += plot->ExportScript(update_run_number_);
        if (dynamic_cast<const graph::CSmithPlot*>(plot))
            smith = true;
        else if (program_.updating)
            text += cursor_lines(*plot);
    }
    if (smith)
        text += "makesmithplot\r\n";
    return text;
}

bool CTrovaDoc::RewriteUpdateScript(const std::string& text, std::vector<std::string>& lines,
                                    const std::vector<std::string>* exclusion)
{
    return RewriteForRun(text, lines, exclusion, update_run_number_);
}

bool CTrovaDoc::RewriteForRun(const std::string& text, std::vector<std::string>& lines,
                              const std::vector<std::string>* exclusion, int run_number)
{
    const PreferenceValues& values = Preferences().Values();
    UpdateRewriteSettings settings;
    settings.updating = program_.updating;
    settings.update_mode = UpdateMode();
    settings.run_number = run_number;
    settings.use_original_analysis = values.update_use_orig != 0;
    for (const std::string& analysis : Shell().AddTraceAnalyses())
        settings.analyses.push_back(LowerCased(analysis));
    settings.selected_analysis = LowerCased(Shell().AddTraceSelectedAnalysis());
    for (const graph::CGraphPlot* plot : pending_plots_) {
        const bool excluded = exclusion && std::any_of(exclusion->begin(), exclusion->end(), [&](const std::string& n) {
                                  return script::text_eq_nocase(n, plot->GetName());
                              });
        if (!excluded)
            settings.hidden_plots.push_back(LowerCased(plot->GetName()));
    }
    UpdateScriptRewriter rewriter(std::move(settings));
    std::string refusal;
    if (rewriter.Rewrite(text, lines, refusal))
        return true;
    Shell().MessageBox(refusal, ViewerShell::Icon::Error);
    return false;
}

// ---------------------------------------------------------------------------
// The update commands

void CTrovaDoc::OnUpdateUsingSelectedMode()
{
    UpdateInMode(Preferences().Values().update_mode);
}

void CTrovaDoc::UpdateInMode(int mode)
{
    if (plots_.empty())
        return;
    const DocumentScope own(*this);
    UpdateRun run(program_);
    const platform::ScopedValue<std::optional<int>> running(running_update_mode_, mode);
    switch (mode) {
    case 0: UpdateCurrentDocument(); break;
    case 1: AddUpdatedTraces(); break;
    default: AddUpdatedDocument(); break;
    }
}

void CTrovaDoc::OnUpdateModeCommand(int id)
{
    GraphPreferences& preferences = program_.Preferences();
    if (id == kToggleUpdateOnChange) {
        int& on = preferences.Edit().update_on_change;
        on = on ? 0 : 1;
        Shell().UpdateModesChanged();
        return;
    }
    int PreferenceValues::*setting = nullptr;
    int value = 0;
    if (id == kUseOriginalType || id == kUseSelectedType) {
        setting = &PreferenceValues::update_use_orig;
        value = id == kUseOriginalType ? 1 : 0;
    } else if (id >= kUpdateCurrent && id <= kAddUpdatedDocument) {
        setting = &PreferenceValues::update_mode;
        value = id - kUpdateCurrent;
    }
    if (setting && preferences.Values().*setting != value) {
        preferences.Edit().*setting = value;
        if (preferences.Values().update_on_change)
            OnUpdateUsingSelectedMode();
    }
    Shell().UpdateModesChanged();
}

bool CTrovaDoc::IsUpdateModeChecked(int id) const
{
    const PreferenceValues& values = Preferences().Values();
    if (id == kToggleUpdateOnChange)
        return values.update_on_change != 0;
    if (id == kUseOriginalType || id == kUseSelectedType)
        return values.update_use_orig == (id == kUseOriginalType ? 1 : 0);
    if (id >= kUpdateCurrent && id <= kAddUpdatedDocument)
        return values.update_mode == id - kUpdateCurrent;
    return false;
}

// The script is rewritten before anything changes, so that a refused
// update leaves the document as it was.
void CTrovaDoc::UpdateCurrentDocument()
{
    const std::string script = ExportDocumentScript();
    if (script.empty())
        return;
    std::vector<std::string> shown;
    for (const graph::CGraphPlot* plot : plots_)
        shown.push_back(plot->GetName());
    std::vector<std::string> lines;
    if (!RewriteForRun(script, lines, &shown, 0))
        return;
    const std::vector<std::string> x_follows_data = plots_whose_x_follows_data(plots_);
    RecordUpdateUndo();
    update_run_number_ = 0;
    // Each emptied plot retires to the pending plots, so that the re-run's
    // newplot makes a plot of the same name.
    for (graph::CGraphPlot* plot : std::vector<graph::CGraphPlot*>(plots_.begin(), plots_.end()))
        DeleteAllTraces(plot);
    RunUpdateLines(lines);
    fit_x_to_data(*this, x_follows_data);
}

void CTrovaDoc::AddUpdatedTraces()
{
    const std::string script = ExportDocumentScript();
    if (script.empty())
        return;
    const int next = update_run_number_ + 1;
    std::vector<std::string> lines;
    if (!RewriteForRun(script, lines, nullptr, next))
        return;
    const std::vector<std::string> x_follows_data = plots_whose_x_follows_data(plots_);
    RecordUpdateUndo();
    update_run_number_ = next;
    RunUpdateLines(lines);
    fit_x_to_data(*this, x_follows_data);
}

void CTrovaDoc::AddUpdatedDocument()
{
    const std::string script = ExportDocumentScript();
    if (script.empty())
        return;
    std::vector<std::string> lines;
    if (!RewriteUpdateScript(script, lines, nullptr))
        return;
    Shell().NewDocument();
    CTrovaDoc* made = program_.ActiveDocument();
    if (!made || made == this || !made->Bridge())
        return;
    made->Bridge()->ExecuteLines(lines);
    fit_x_to_data(*made, plots_whose_x_follows_data(plots_));
}

// An update starts a group of its own with the run number to go back to.
void CTrovaDoc::RecordUpdateUndo()
{
    if (!UndoRecordingOn())
        return;
    undo_sequence_ = 0;
    RecordRunNumber();
}

void CTrovaDoc::RunUpdateLines(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    // A vector that an assignment reads afresh from the source is no trace
    // of its own: the update shows what its plot lines name, as the first
    // run of those lines did.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    if (bridge_)
        bridge_->Execute(text, nullptr, SourceReads::PlottedOnly);
    RefreshViewsAndScaling();
    SetModifiedFlag();
}

} // namespace graphdoc
