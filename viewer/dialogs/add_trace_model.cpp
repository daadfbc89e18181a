// The Add Waveform dialog: the filter list, opening sources, listing the
// analyses and following the launcher's runs.
#include "viewer/dialogs/add_trace_model.h"

#include "common/text_utils.h"
#include "filters/frame/import_filter.h"
#include "platform/paths.h"
#include "viewer/document/viewer_program.h"

#include <filesystem>
#include <functional>
#include <strings.h>

namespace viewerdlg {

namespace {

bool equal_no_case(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// A match at the very start does not count: "amp.cir" contains ".cir" after the first character,
// the bare ".cir" does not. Only the first occurrence is looked at.
bool contains_after_first(const std::string& text, const char* part)
{
    const std::size_t at = text.find(part);
    return at != std::string::npos && at > 0;
}

// The analysis family of a plot name, tested in this order: ac, dc, op,
// tran, noise, disto, sens (in either case); -1 for none.
enum Family { kNone = -1, kAc, kDc, kOp, kTran };

// Table order decides, not the position in the text: "tran op" gives 2 because op is tested before
// tran. Matching is by substring, in all lower or all upper case. The last three families return 4
// to 6, which have no enumerator; callers compare only with kTran and kOp.
int family_of(const std::string& piece)
{
    static constexpr const char* kFamilies[][2] = {{"ac", "AC"},     {"dc", "DC"},       {"op", "OP"},
                                                   {"tran", "TRAN"}, {"noise", "NOISE"}, {"disto", "DISTO"},
                                                   {"sens", "SENS"}};
    for (int i = 0; i < static_cast<int>(std::size(kFamilies)); ++i)
        if (piece.find(kFamilies[i][0]) != std::string::npos || piece.find(kFamilies[i][1]) != std::string::npos)
            return i;
    return kNone;
}

} // namespace

std::string FilterErrorText(std::int32_t code)
{
    const std::string_view text = filters::ImportFilterCodeText(code);
    return text.empty() ? std::string() : "**** ERROR: " + std::string(text) + " ****";
}

int DefaultAnalysisIndex(const std::vector<std::string>& analyses)
{
    int first_tran = -1, first_op = -1;
    for (int i = 0; i < static_cast<int>(analyses.size()); ++i) {
        const int family = family_of(analyses[static_cast<std::size_t>(i)]);
        if (family == kTran && first_tran < 0)
            first_tran = i;
        if (family == kOp && first_op < 0)
            first_op = i;
    }
    if (analyses.empty())
        return -1;
    if (first_tran >= 0)
        return first_tran;
    // The list {op, dc} gives 1 and {op} alone gives 0; {dc, op} also gives 0, since only a
    // leading operating point is passed over.
    if (first_op == 0 && analyses.size() >= 2)
        return 1;
    return 0;
}

std::shared_ptr<platform::Dispatch> AddTraceHost::CreateFilter(const std::string& prog_id)
{
    platform::DispatchClient client;
    return client.CreateDispatch(prog_id.c_str()) ? client.Shared() : nullptr;
}

bool AddTraceHost::FileExists(const std::string& stored_path) const
{
    std::error_code ec;
    return std::filesystem::is_regular_file(platform::nativePathFor(stored_path), ec);
}

std::shared_ptr<platform::Dispatch> AddTraceHost::SimulatorSession()
{
    platform::CMarriksAppDriver launcher;
    if (!launcher.AttachActiveObject(platform::CMarriksAppDriver::kProgId))
        return nullptr;
    try {
        return launcher.GetSpiceAdvise();
    } catch (const platform::DispatchError&) {
        return nullptr;
    }
}

CAddTraceModel::CAddTraceModel(graphdoc::ViewerProgram& program, AddTraceHost& host) : program_(program), host_(host) {}

CAddTraceModel::~CAddTraceModel() = default;

void CAddTraceModel::LoadFilterList()
{
    filters_.Load();
}

// The filter list must be loaded before the launcher is looked at, because the two command numbers
// tested below come from it; zero counts as having no such entry.
void CAddTraceModel::Initialize()
{
    rescale_mode_ = program_.Preferences().Values().rescale_mode;
    LoadFilterList();
    const LauncherView launcher = host_.Launcher();
    if (launcher.open) {
        if (launcher.simulator_running && filters_.active_simulation_command)
            OpenSource(filters_.active_simulation_command, false);
        else if (!launcher.circuit_name.empty() && filters_.project_output_command)
            OpenSource(filters_.project_output_command, false);
    }
    host_.Changed();
}

void CAddTraceModel::SetRescaleMode(int mode)
{
    if (mode == rescale_mode_)
        return;
    rescale_mode_ = mode;
    program_.Preferences().Edit().rescale_mode = mode;
}

// ---- Opening a source

void CAddTraceModel::Report(std::int32_t code)
{
    host_.MessageBox(FilterErrorText(code), kDialogCaption);
}

// Attaches driver to the object for prog_id and returns 0, or returns a filter code and leaves
// driver as it came. With keep, the object already held by filter_ is used again instead of a new
// one being created.
int CAddTraceModel::ConnectFilter(const std::string& prog_id, bool keep, platform::CImportFilterDriver& driver)
{
    if (keep) {
        driver.AttachDispatch(filter_.Shared());
        return 0;
    }
    const LauncherView launcher = host_.Launcher();
    if (prog_id == kLiveSimulationProgId && !(launcher.open && launcher.simulator_running))
        return filters::kFilterNoActiveSource;
    std::shared_ptr<platform::Dispatch> object;
    try {
        object = host_.CreateFilter(prog_id);
    } catch (const platform::DispatchError&) {
        object.reset();
    }
    if (!object)
        return filters::kFilterCreateDispatchFailed;
    driver.AttachDispatch(std::move(object));
    return 0;
}

std::int32_t CAddTraceModel::LoadSource(platform::CImportFilterDriver& driver, const std::string& prog_id,
                                        const std::optional<std::string>& file_name, bool formed_name)
{
    if (!formed_name) {
        const LauncherView launcher = host_.Launcher();
        const bool project_folder =
            prog_id == "Trova.DorrikFilter" && launcher.open && !launcher.project_folder.empty();
        driver.SetBasePath(project_folder ? launcher.project_folder : host_.ProgramFolder());
    }
    return driver.Load(file_name.value_or(std::string()));
}

// Works on a separate driver and assigns it to filter_ only once Load returns 0, so a refused
// source leaves the open one in place. Filter errors travel as a code to the end, where the entry
// is restored and the message shown; an automation error leaves early through the catch.
int CAddTraceModel::OpenSource(int command, bool interactive, const std::optional<std::string>& file_name)
{
    const FilterEntry* entry = filters_.EntryForCommand(command);
    if (!entry)
        return 0;
    report_read_errors_ = true;
    const std::string entry_id = entry->prog_id;
    const bool keep = current_entry_ == kDspFilterProgId && entry_id == current_entry_;
    // Picking the live simulation or the project output again by hand changes nothing and returns
    // 0. Silent calls pass this test, which is how ReloadActiveSimulation and ReloadProjectOutput
    // read new results from the same entry.
    if (entry_id == current_entry_ && interactive && !file_name &&
        (entry_id == kLiveSimulationProgId || entry_id == kProjectOutputEntry))
        return 0;
    // A failed open leaves the previous filter attached, and so its entry
    // current: choosing the failed entry again tries it again.
    const std::string previous_entry = current_entry_;
    // Set before the source is shown: listing the plots leads to GetActiveAnalysis and
    // SetActiveAnalysis, which test current_entry_ before they touch the simulator's session.
    current_entry_ = entry_id;
    const std::string prog_id = ProgIdOfEntry(entry_id);
    platform::CImportFilterDriver driver;
    std::int32_t code = ConnectFilter(prog_id, keep, driver);
    std::optional<std::string> name = file_name;
    bool formed_name = false;
    if (code == 0 && entry_id.find(kProjectSuffix) != std::string::npos) {
        if (!ProjectOutputName(interactive, code, name, formed_name)) {
            current_entry_ = previous_entry;
            return 0;
        }
    }
    int result = 0;
    try {
        if (code == 0)
            code = LoadSource(driver, prog_id, name, formed_name);
        if (code == 0) {
            filter_ = driver;
            result = ShowSource(static_cast<int>(command - kFilterCommandBase), interactive);
            // ShowSource returns 0 when the filter names no source. By then filter_ has been
            // replaced, so this code is the one that leaves the new entry current below.
            code = result ? 0 : filters::kFilterQueryInterfaceFailed;
        }
    } catch (const platform::DispatchError& e) {
        current_entry_ = previous_entry;
        host_.MessageBox(e.what(), "Error");
        return 0;
    }
    if (code != 0 && code != filters::kFilterQueryInterfaceFailed)
        current_entry_ = previous_entry;
    if (code != 0 && interactive && code != filters::kFilterCancelled)
        Report(code);
    host_.Changed();
    return result;
}

// Only the project's own entry needs a project: a file named by the user
// opens whether or not the launcher holds one. The project's output file
// becomes the name when it exists; false when a silent open skips a
// missing one.
bool CAddTraceModel::ProjectOutputName(bool interactive, std::int32_t& code, std::optional<std::string>& name,
                                       bool& formed_name)
{
    // Without a project the result is still true: the code now set skips the load in OpenSource
    // and runs through its common error handling.
    const std::optional<std::string> project_file = ProjectFilePath(host_.Launcher());
    if (!project_file) {
        code = filters::kFilterNoProject;
        return true;
    }
    // An existing project file replaces any name passed in. When it is missing, an interactive
    // open goes on with the name as it was, so Load may get an empty one.
    formed_name = host_.FileExists(*project_file);
    if (formed_name)
        name = project_file;
    return formed_name || interactive;
}

// The new filter's source into the Source box, and its analyses.
int CAddTraceModel::ShowSource(int index, bool interactive)
{
    std::string source = filter_.GetSource();
    // Keeps the text up to and including the first ".cir": "amp.cir run 2" becomes "amp.cir".
    if (const std::size_t at = source.find(".cir"); at != std::string::npos && at > 0)
        source.resize(at + 4);
    if (source.empty())
        return 0;
    // The line is selected before the plots are listed, because a failed silent listing clears the
    // lists only when no source is selected. A failed listing does not change the result: the
    // source counts as shown.
    selected_source_ = FindOrAddSource(source, index);
    ListPlotsUnguarded(interactive);
    return 1;
}

int CAddTraceModel::FindOrAddSource(const std::string& text, int entry_index)
{
    int line = -1;
    for (std::size_t i = 0; i < sources_.size() && line < 0; ++i)
        if (equal_no_case(sources_[i].text, text))
            line = static_cast<int>(i);
    if (line < 0) {
        sources_.push_back({text, entry_index});
        line = static_cast<int>(sources_.size()) - 1;
    }
    // A source already listed takes the entry that opened it last, so SelectSource reopens it with
    // that filter.
    sources_[static_cast<std::size_t>(line)].entry_index = entry_index;
    return line;
}

void CAddTraceModel::SelectSource(int line)
{
    if (line < 0 || line >= static_cast<int>(sources_.size()))
        return;
    const SourceLine chosen = sources_[static_cast<std::size_t>(line)];
    const FilterEntry* entry = filters_.EntryForCommand(kFilterCommandBase + chosen.entry_index);
    if (!entry)
        return;
    platform::CImportFilterDriver driver;
    std::shared_ptr<platform::Dispatch> object = host_.CreateFilter(ProgIdOfEntry(entry->prog_id));
    if (!object)
        return;
    driver.AttachDispatch(std::move(object));
    try {
        // The open filter changes only when the load succeeds. A source that no longer loads loses
        // its line, and the first remaining line, if there is one, becomes selected.
        if (driver.Load(chosen.text) == 0) {
            filter_ = driver;
            selected_source_ = line;
        } else {
            host_.Beep();
            sources_.erase(sources_.begin() + line);
            selected_source_ = sources_.empty() ? -1 : 0;
        }
        ListPlotsUnguarded(true);
    } catch (const platform::DispatchError& e) {
        host_.MessageBox(e.what(), "Error");
    }
    host_.Changed();
}

int CAddTraceModel::OpenFileByName(const std::string& quoted)
{
    const std::string name = UnquoteString(quoted.c_str(), false);
    if (selected_source_ >= 0 && equal_no_case(name, sources_[static_cast<std::size_t>(selected_source_)].text))
        return 1;
    bool use_name = true;
    const std::string entry_id = filters_.ProgIdForFileName(name, use_name);
    if (entry_id.empty())
        return OpenLiveSimulationOf(name);
    int index = 0;
    for (std::size_t i = 0; i < filters_.Entries().size(); ++i)
        if (equal_no_case(filters_.Entries()[i].prog_id, entry_id)) {
            index = static_cast<int>(i);
            break;
        }
    std::shared_ptr<platform::Dispatch> object = host_.CreateFilter(ProgIdOfEntry(entry_id));
    if (!object)
        return 0;
    platform::CImportFilterDriver driver;
    driver.AttachDispatch(std::move(object));
    try {
        // The filter lookup may clear use_name; the filter is then loaded with an empty name
        // instead of the file's.
        if (driver.Load(use_name ? name : std::string()) != 0)
            return 0;
        filter_ = driver;
        std::string source = filter_.GetSource();
        if (const std::size_t blank = source.find(' '); blank != std::string::npos && blank > 0)
            source.resize(blank);
        if (!source.empty())
            selected_source_ = FindOrAddSource(source, index);
        ListPlotsUnguarded(true);
    } catch (const platform::DispatchError&) {
        return 0;
    }
    host_.Changed();
    return 1;
}

// A circuit that no filter reads may be the one the live simulation runs: a
// graph made from the running simulation names it as its source, and its
// updates read the simulation's newest run from there.
int CAddTraceModel::OpenLiveSimulationOf(const std::string& circuit)
{
    const std::string extension = std::filesystem::path(circuit).extension().string();
    if (!equal_no_case(extension, ".cir") && !equal_no_case(extension, ".ckt"))
        return 0;
    if (!OpenActiveSimulation(false) || selected_source_ < 0)
        return 0;
    // Opening comes first because the simulation's circuit is known only from the source line it
    // produces. A different circuit gives 0, with the simulation still open.
    return equal_no_case(circuit, sources_[static_cast<std::size_t>(selected_source_)].text) ? 1 : 0;
}

int CAddTraceModel::OpenOutputFile(const std::string& file_name)
{
    return OpenSource(filters_.output_file_command, true, file_name);
}

int CAddTraceModel::ReloadActiveSimulation()
{
    return OpenSource(filters_.active_simulation_command, false);
}

int CAddTraceModel::OpenActiveSimulation(bool interactive)
{
    int result = 0;
    // Entries are found by their text, not their position; a command number is kFilterCommandBase
    // plus the index. Should several match, each is opened and the last result returned.
    for (std::size_t i = 0; i < filters_.Entries().size(); ++i)
        if (filters_.Entries()[i].text == kLiveSimulationText)
            result = OpenSource(kFilterCommandBase + static_cast<int>(i), interactive);
    return result;
}

// ---- Following the launcher

void CAddTraceModel::OnSimulationRunning()
{
    // The poll may call this repeatedly during a run; only the step from idle to running arms a
    // reload, so one run arms it once.
    if (!idle_)
        return;
    idle_ = false;
    reload_armed_ = true;
}

// Leaves reload_armed_ alone, so a reload armed by the run can still happen after it ends.
void CAddTraceModel::OnSimulationIdle()
{
    idle_ = true;
    monte_flag_ = sweep_flag_ = false;
    host_.CloseRunDialogs();
}

void CAddTraceModel::ReloadProjectOutput()
{
    const LauncherView launcher = host_.Launcher();
    // An armed reload stays armed until the launcher has an open circuit, and it does not replace
    // the DSP filter.
    if (!launcher.open || launcher.circuit_name.empty() || !filters_.project_output_command || !reload_armed_ ||
        current_entry_ == kDspFilterProgId)
        return;
    // Disarmed before the open, so a failed attempt is not repeated on every poll.
    reload_armed_ = false;
    OpenSource(filters_.project_output_command, false);
}

// ---- Analyses

void CAddTraceModel::ClearLists()
{
    analyses_.clear();
    selected_analysis_ = -1;
    modifiers_.clear();
    x_modifier_visible_ = y_modifier_visible_ = false;
    y_tree_.clear();
    x_tree_.clear();
    y_selected_ = x_selected_ = nullptr;
    add_enabled_ = all_test_points_enabled_ = false;
}

// Fills analyses_ and reports the positions of the first transient and operating-point plots; for
// a blank list both keep the caller's -1. The pieces op, prob, tran give first_op 0, first_tran 2
// and the Monte Carlo flag: the marker names are listed too and count in the indexes.
void CAddTraceModel::ReadPlotList(const std::string& list, int& first_tran, int& first_op)
{
    analyses_.clear();
    selected_analysis_ = -1;
    monte_flag_ = sweep_flag_ = false;
    const std::size_t start = list.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return;
    for (const std::string_view piece : filters::SplitFilterList(std::string_view(list).substr(start))) {
        const std::string text(piece);
        const int index = static_cast<int>(analyses_.size());
        analyses_.push_back(text);
        if (text == "prob") {
            monte_flag_ = true;
        } else if (text == "sweep") {
            sweep_flag_ = true;
        } else {
            const int family = family_of(text);
            if (family == kTran && first_tran < 0)
                first_tran = index;
            if (family == kOp && first_op < 0)
                first_op = index;
        }
    }
}

// A "prob" analysis counts only when the filter lists vectors of "ref" (or
// cannot list them).
void CAddTraceModel::CheckMonteCarlo()
{
    if (!monte_flag_)
        return;
    // The active analysis is saved and put back around the query, so asking for "ref" does not
    // leave the session on another one.
    const std::string saved = GetActiveAnalysis();
    std::string vectors;
    if (filter_.Vectors("ref", vectors) == 0 && vectors.empty())
        monte_flag_ = false;
    SetActiveAnalysis(saved);
}

void CAddTraceModel::ChooseAnalysis(int first_tran, int first_op)
{
    if (analyses_.empty())
        return;
    auto find = [this](const std::string& name) {
        for (std::size_t i = 0; i < analyses_.size(); ++i)
            if (equal_no_case(analyses_[i], name))
                return static_cast<int>(i);
        return -1;
    };
    // Three choices in order: the analysis last preferred, the one the simulator has active, then
    // the rule of DefaultAnalysisIndex. With {op, dc}, a preferred tran that is no longer listed
    // and no active analysis, the result is 1.
    int index = preferred_analysis_.empty() ? -1 : find(preferred_analysis_);
    if (index < 0 && host_.Launcher().open) {
        const std::string live = GetActiveAnalysis();
        index = live.empty() ? -1 : find(live);
    }
    if (index < 0)
        index = first_tran >= 0 ? first_tran : (first_op == 0 && analyses_.size() >= 2) ? 1 : 0;
    selected_analysis_ = index;
}

// Rebuilds the analyses from filter_. The steps build on each other: ReadPlotList sets the flags
// and first positions, CheckMonteCarlo may withdraw a flag, ChooseAnalysis selects, and only then
// can the text, point count and name filters follow.
bool CAddTraceModel::ListPlotsUnguarded(bool report_errors)
{
    std::string list;
    std::int32_t code = filters::kFilterCreateDispatchFailed;
    if (filter_.IsAttached())
        code = filter_.Plots(list);
    if (code == 0) {
        int first_tran = -1, first_op = -1;
        ReadPlotList(list, first_tran, first_op);
        CheckMonteCarlo();
        ChooseAnalysis(first_tran, first_op);
        analysis_text_ = GetCurrentAnalysis();
        preferred_analysis_ = analysis_text_;
        point_count_ = analysis_text_.empty() ? 0 : filter_.GetVectorLength(analysis_text_);
        FillNameFilters();
    } else if (report_errors || selected_source_ < 0) {
        // Reached on a failure that is to be reported or with no source selected; a silent failure
        // with a source keeps the old lists on show.
        ClearLists();
        if (report_errors)
            Report(code);
    }
    // Monte wins when both flags are set; with neither, the last caption stays.
    if (monte_flag_)
        monte_text_ = "Monte";
    else if (sweep_flag_)
        monte_text_ = "Sweep";
    host_.Changed();
    return code == 0;
}

// The index must be valid, as it is used unchecked. An analysis with the same text as the current
// one only moves the selection, without a new length query or SelectPlot. Updating
// preferred_analysis_ is left to the callers.
void CAddTraceModel::SetAnalysis(int index)
{
    selected_analysis_ = index;
    const std::string text = analyses_[static_cast<std::size_t>(index)];
    if (text != analysis_text_) {
        analysis_text_ = text;
        point_count_ = filter_.GetVectorLength(text);
        SelectPlot(index);
    }
}

void CAddTraceModel::SelectAnalysisUnguarded(int index)
{
    if (index < 0 || index >= static_cast<int>(analyses_.size()))
        return;
    selected_analysis_ = index;
    analysis_text_ = analyses_[static_cast<std::size_t>(index)];
    preferred_analysis_ = analysis_text_;
    point_count_ = filter_.GetVectorLength(analysis_text_);
    SelectPlot(index);
    host_.Changed();
}

int CAddTraceModel::SetAnalysisTypeUnguarded(int n)
{
    static constexpr const char* kNames[] = {"tran", "ac", "dc", "noise"};
    if (n < 0 || n >= static_cast<int>(std::size(kNames)))
        return 0;
    const std::string source = AddTraceSourceText();
    // Without a circuit as source the live simulation is opened first, which refills analyses_
    // before the search below.
    if (!contains_after_first(source, ".cir") && !OpenActiveSimulation(false))
        return 0;
    const std::size_t length = std::char_traits<char>::length(kNames[n]);
    // Compares only the leading characters, without case: 0 finds "TRAN1" but not "my tran". The
    // first match is taken.
    for (std::size_t i = 0; i < analyses_.size(); ++i)
        if (strncasecmp(analyses_[i].c_str(), kNames[n], length) == 0) {
            SetAnalysis(static_cast<int>(i));
            host_.Changed();
            return 1;
        }
    return 0;
}

int CAddTraceModel::SetAnalysisByNameUnguarded(const std::string& name)
{
    // This check can open the live simulation and so replace analyses_; the search has to come
    // after it.
    if (!HasAnalysis(name))
        return 0;
    for (std::size_t i = 0; i < analyses_.size(); ++i)
        if (equal_no_case(analyses_[i], name)) {
            SetAnalysis(static_cast<int>(i));
            // Set here because SetAnalysis does not; ChooseAnalysis later compares it without
            // case, so the caller's spelling will do.
            preferred_analysis_ = name;
            host_.Changed();
            return 1;
        }
    return 0;
}

int CAddTraceModel::HasAnalysis(const std::string& name)
{
    if (!contains_after_first(AddTraceSourceText(), ".cir") && !OpenActiveSimulation(false))
        return 0;
    for (const std::string& a : analyses_)
        if (equal_no_case(a, name))
            return 1;
    return 0;
}

std::string CAddTraceModel::GetCurrentAnalysis() const
{
    return selected_analysis_ >= 0 && selected_analysis_ < static_cast<int>(analyses_.size())
               ? analyses_[static_cast<std::size_t>(selected_analysis_)]
               : std::string();
}

std::string CAddTraceModel::SourceLine::Shown() const
{
    return platform::shownPath(text);
}

std::string CAddTraceModel::AddTraceSourceText() const
{
    return selected_source_ >= 0 ? sources_[static_cast<std::size_t>(selected_source_)].text : std::string();
}

// An automation error gives an empty path here and leaves the filter attached, unlike the calls
// that go through Guard.
std::string CAddTraceModel::GetSourcePath(bool full)
{
    if (!filter_.IsAttached())
        return {};
    std::string source;
    try {
        source = filter_.GetSource();
    } catch (const platform::DispatchError&) {
        return {};
    }
    if (!full) {
        // Sources name files in stored or native form.
        const std::size_t slash = source.find_last_of("\\/");
        if (slash != std::string::npos && slash > 0)
            source.resize(slash);
    }
    return source;
}

std::string CAddTraceModel::GetActiveAnalysis()
{
    // Only an entry with this name after its first character has its analysis read from the
    // simulator's session; for others the answer is empty without contacting it.
    if (!contains_after_first(current_entry_, "MirrelFilter"))
        return {};
    platform::CSimSessionDriver session;
    session.AttachDispatch(host_.SimulatorSession());
    if (!session.IsAttached())
        return {};
    try {
        return session.GetStringProperty20();
    } catch (const platform::DispatchError&) {
        return {};
    }
}

void CAddTraceModel::SetActiveAnalysis(const std::string& name)
{
    if (!contains_after_first(current_entry_, "MirrelFilter"))
        return;
    platform::CSimSessionDriver session;
    session.AttachDispatch(host_.SimulatorSession());
    if (!session.IsAttached())
        return;
    try {
        std::string value = name;
        session.SetStringProperty20(value);
    } catch (const platform::DispatchError&) {
    }
}

// ---- Calls from the window, the poll and scripts: an automation error of
// the filter (its program gone, a member it lacks) drops the filter and its
// Source line with the error's text instead of ending the program.

bool CAddTraceModel::Guard(const std::function<void()>& call)
{
    // The lambdas capture results by reference, so after an error the callers return the start
    // value they set, false or 0. Only automation errors are caught; other exception types pass
    // through.
    try {
        call();
        return true;
    } catch (const platform::DispatchError& e) {
        DropFilterAfterError(e.what());
        host_.Changed();
        return false;
    }
}

bool CAddTraceModel::ListPlots(bool report_errors)
{
    bool listed = false;
    Guard([&] { listed = ListPlotsUnguarded(report_errors); });
    return listed;
}

void CAddTraceModel::SelectAnalysis(int index)
{
    Guard([&] { SelectAnalysisUnguarded(index); });
}

void CAddTraceModel::ApplyNameFilters(int box)
{
    Guard([&] { ApplyNameFiltersUnguarded(box); });
}

void CAddTraceModel::SelectXModifier(int index)
{
    Guard([&] { SelectXModifierUnguarded(index); });
}

void CAddTraceModel::SelectYModifier(int index)
{
    Guard([&] { SelectYModifierUnguarded(index); });
}

void CAddTraceModel::Add()
{
    Guard([&] { AddUnguarded(); });
}

void CAddTraceModel::OnAllTestPoints()
{
    // An error can interrupt the work partway, so the redraw lock is released here for that case;
    // after a normal end this method leaves it alone.
    if (!Guard([&] { AllTestPoints(); }))
        program_.redraw_locked = false;
}

int CAddTraceModel::SetAnalysisType(int n)
{
    int found = 0;
    Guard([&] { found = SetAnalysisTypeUnguarded(n); });
    return found;
}

int CAddTraceModel::SetAnalysisByName(const std::string& name)
{
    int found = 0;
    Guard([&] { found = SetAnalysisByNameUnguarded(name); });
    return found;
}

} // namespace viewerdlg
