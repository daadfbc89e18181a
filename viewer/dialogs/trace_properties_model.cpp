/*
 * Holds the editing state of the dialog apart from the live traces. The constructor lists the
 * traces of the document's plots and makes a tab from the first trace found for each wave number
 * of 1 or more. Typed names enter the tabs through ReadControls, which NameEditLeft, ChangeTab and
 * Ok call before doing their own work, and units enter through PickUnits. Until Ok runs, these
 * edits stay in the tabs; Ok then compares tabs with live traces and hands the differences to
 * RenameVector and ApplyUnits, which act on the listed traces of that wave number.
 */
#include "viewer/dialogs/trace_properties_model.h"

#include "common/eng_number.h"
#include "platform/message_service.h"
#include "script/script.h"
#include "viewer/dialogs/script_names.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_smith.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/graph_vector.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace viewerdlg {

namespace {

bool same_trace_name(const std::string& a, const std::string& b)
{
    // The size test comes first because this form of std::equal would read past the end of a
    // shorter b. The casts are needed because std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void refuse(const std::string& text, const char* caption)
{
    platform::messages().show(text, caption, platform::mb::Ok | platform::mb::IconError);
}

// The checks of a vector name that need nothing but the name; empty when it passes.
std::string name_fault(const std::string& name)
{
    const std::size_t hash = name.find('#');
    // The length counts from the first '#', itself included: "a#12" gives 3 and passes, "a#123"
    // gives 4 and is refused, and so is "a#b#c".
    if (hash != std::string::npos && name.size() - hash > 3)
        return "The '#' character may only be used at the end of a name\nfollowed by one or two letters or digits "
               "to indicate an update.\n\"" +
               name + "\" is not a valid name.";
    if (name.find('.') != std::string::npos)
        return "Vector names may not contain '.' characters.\n\"" + name + "\" is not a valid name.";
    // Catches "w3" and "w12" but not "w3a". The size test keeps a plain "w" out, since all_of is
    // true for an empty range.
    if (name.size() >= 2 && name[0] == 'w' &&
        std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return "Names of the form 'w<integer>' may not be assigned.";
    // This general test runs last, so the cases above get their own, more specific message.
    if (!IsScriptName(name))
        return ScriptNameRefusal(name);
    return {};
}

// The units text of a trace's axis as its interpreter vector has it now.
std::string units_now(const graph::CGraphTrace& trace, int axis)
{
    const graph::CGraphVector* vector = trace.GetVector(axis);
    return vector ? vector->GetUnitsText() : std::string();
}

} // namespace

CTracePropertiesModel::CTracePropertiesModel(graphdoc::CTrovaDoc& document, graph::CGraphTrace* trace,
                                             std::vector<graph::UnitKind> units, int legend_digits)
    : document_(document), units_(std::move(units)), legend_digits_(legend_digits)
{
    graphdoc::DocumentScope scope(document);
    std::map<int, graph::CGraphTrace*> first_of_wave;
    for (graph::CGraphPlot* plot : document.Plots())
        for (graph::CGraphTrace* t : plot->Traces()) {
            all_.push_back({t, plot});
            // Waves below 1 get no tab, but their traces are already in all_ and still count in
            // the plot searches. emplace keeps the first trace of a wave, and the map puts the
            // tabs in rising wave order.
            if (t->GetWaveNumber() >= 1)
                first_of_wave.emplace(t->GetWaveNumber(), t);
        }
    for (const auto& [wave, t] : first_of_wave) {
        TracePropertiesTab tab;
        tab.trace = t;
        for (int axis = 0; axis < 2; ++axis) {
            tab.names[axis] = t->GetVectorName(axis);
            tab.units[axis] = units_now(*t, axis);
            // This text is only for show. Ok skips an axis whose unit_index is -1, so the
            // placeholder is not taken for a change of units.
            if (tab.units[axis].empty())
                tab.units[axis] = "(none)";
        }
        // Runs before push_back, so size() is the index this tab is about to get. With a null
        // trace, or a wave that has no tab, current_ stays 0.
        if (trace && wave == trace->GetWaveNumber())
            current_ = static_cast<int>(tabs_.size());
        tabs_.push_back(std::move(tab));
    }
}

graph::CGraphPlot* CTracePropertiesModel::PlotOf(const graph::CGraphTrace* trace) const
{
    for (const Member& m : all_)
        if (m.trace == trace)
            return m.plot;
    return nullptr;
}

int CTracePropertiesModel::PlotTraceCount(const graph::CGraphTrace* trace) const
{
    const graph::CGraphPlot* plot = PlotOf(trace);
    return plot ? static_cast<int>(plot->Traces().size()) : 0;
}

bool CTracePropertiesModel::Smith() const
{
    // The emptiness test must come first, because Tab() indexes tabs_ without a check.
    return !tabs_.empty() && dynamic_cast<const graph::CSmithTrace*>(Tab().trace) != nullptr;
}

std::string CTracePropertiesModel::GroupTitle(int axis) const
{
    if (Smith())
        return axis == 0 ? "Real Axis" : "Imaginary Axis";
    return axis == 0 ? "X Axis" : "Y Axis";
}

TraceInformation CTracePropertiesModel::Information() const
{
    TraceInformation info;
    if (tabs_.empty())
        return info;
    const graph::CGraphTrace& t = *Tab().trace;
    // The source text falls back in steps: the trace's own text, then the name of its y vector,
    // then the source text of that vector if there is one.
    info.data_source = t.data_source;
    if (info.data_source.empty())
        info.data_source = t.GetVectorName(1);
    if (info.data_source.empty() && t.GetVector(1))
        info.data_source = t.GetVector(1)->GetSourceText();
    info.date_time = t.date_time;
    info.analysis_type = t.analysis_type;
    info.plot_name = t.GetSourceName();
    for (int axis = 0; axis < 2; ++axis) {
        info.minimum[axis] = FormatEngNumberStr(t.GetDataMin(axis, true), legend_digits_, false);
        info.maximum[axis] = FormatEngNumberStr(t.GetDataMax(axis, true), legend_digits_, false);
        info.original_name[axis] = t.GetVectorDataName(axis);
        info.points[axis] = std::to_string(t.GetLength(axis));
    }
    return info;
}

bool CTracePropertiesModel::NameInUse(const std::string& name, int axis) const
{
    // dirty_ is set when a name box is left and cleared on a tab change. Without it a clash is not
    // looked for, so names that already coincide do not hold the user on a tab merely looked at.
    if (!dirty_[axis])
        return false;
    const graph::CGraphTrace* shown = Tab().trace;
    // A wave can have traces in several plots, so the name has to be free in each plot where the
    // shown wave appears.
    std::set<const graph::CGraphPlot*> plots;
    for (const Member& m : all_)
        if (m.trace->GetWaveNumber() == shown->GetWaveNumber())
            plots.insert(m.plot);
    for (const Member& m : all_) {
        if (!plots.count(m.plot))
            continue;
        for (const TracePropertiesTab& other : tabs_) {
            if (other.trace != m.trace)
                continue;
            // A y name must differ from x names and from other traces' y names, while an x name is
            // held only against y names, because traces of a plot share their x name. The
            // comparison uses the tabs' edited names, not the live ones.
            if (axis == 1 &&
                (same_trace_name(name, other.names[0]) || (m.trace != shown && same_trace_name(name, other.names[1]))))
                return true;
            if (axis == 0 && same_trace_name(name, other.names[1]))
                return true;
        }
    }
    return false;
}

bool CTracePropertiesModel::CheckName(const std::string& name, int axis)
{
    if (const std::string fault = name_fault(name); !fault.empty()) {
        refuse(fault, kInvalidNameCaption);
        return false;
    }
    if (NameInUse(name, axis)) {
        refuse("Sorry, the name '" + name + "' is in use by another trace in this plot.", kPlotvaneCaption);
        return false;
    }
    return true;
}

// Plots and wave numbers that reach each other through shared traces,
// starting from the shown trace's plot and wave number.
std::vector<int> CTracePropertiesModel::ConnectedTabs() const
{
    std::set<const graph::CGraphPlot*> plots{PlotOf(Tab().trace)};
    std::set<int> waves{Tab().trace->GetWaveNumber()};
    // Repeats until a full pass adds nothing, since a trace early in all_ may connect only through
    // a later one. With waves 1 and 2 in plot A and 2 and 3 in plot B, starting at wave 1 in A
    // brings in wave 2, then B, then wave 3.
    for (bool grew = true; grew;) {
        grew = false;
        for (const Member& m : all_) {
            const bool in_plot = plots.count(m.plot) != 0;
            const bool in_wave = waves.count(m.trace->GetWaveNumber()) != 0;
            // The insert stands left of the ||, so it still runs when grew is already true.
            if (in_plot && !in_wave)
                grew = waves.insert(m.trace->GetWaveNumber()).second || grew;
            if (in_wave && !in_plot)
                grew = plots.insert(m.plot).second || grew;
        }
    }
    std::vector<int> result;
    for (std::size_t j = 0; j < tabs_.size(); ++j)
        if (waves.count(tabs_[j].trace->GetWaveNumber()))
            result.push_back(static_cast<int>(j));
    return result;
}

bool CTracePropertiesModel::ReadControls(const std::string& x_text, const std::string& y_text)
{
    if (tabs_.empty())
        return true;
    // After Cancel the texts are neither checked nor taken, so a focus change while closing raises
    // no message.
    if (cancelling_)
        return true;
    const std::string old_x = Tab().names[0];
    if (!CheckName(x_text, 0))
        return false;
    // Asks only when the name really changes and the plot holds other traces. Declining returns
    // before any tab is altered.
    if (x_text != old_x && PlotTraceCount(Tab().trace) > 1) {
        const int answer = platform::messages().show(
            "Warning: All traces in a plot must have the same X-axis name.\nIf you change this one, the other "
            "traces will be changed too.",
            kPlotvaneCaption, platform::mb::OkCancel | platform::mb::IconWarning);
        if (answer != platform::id::Ok)
            return false;
        for (const int j : ConnectedTabs())
            tabs_[static_cast<std::size_t>(j)].names[0] = x_text;
    }
    // Stored before the y check because NameInUse compares y with the edited x names, this tab's
    // included. If y is then refused, the new x name stays in the tab.
    tabs_[static_cast<std::size_t>(current_)].names[0] = x_text;
    if (!CheckName(y_text, 1))
        return false;
    tabs_[static_cast<std::size_t>(current_)].names[1] = y_text;
    return true;
}

bool CTracePropertiesModel::NameEditLeft(int axis, const std::string& x_text, const std::string& y_text)
{
    if (!ReadControls(x_text, y_text))
        return false;
    dirty_[axis == 0 ? 0 : 1] = true;
    return true;
}

void CTracePropertiesModel::PickUnits(int axis, int table_index)
{
    if (tabs_.empty() || axis < 0 || axis > 1 || table_index >= static_cast<int>(units_.size()))
        return;
    TracePropertiesTab& shown = tabs_[static_cast<std::size_t>(current_)];
    // A copy, because the loop below overwrites shown.units. With -1 the present text is kept, and
    // the stored -1 tells Ok to leave the units alone.
    const std::string text = table_index >= 0 ? units_[static_cast<std::size_t>(table_index)].name : shown.units[axis];
    std::vector<int> reached{current_};
    if (axis == 0 && PlotTraceCount(shown.trace) >= 2)
        reached = ConnectedTabs();
    for (const int j : reached) {
        // Every tab the text reaches also takes the entry, so that OK sets
        // the units it shows.
        tabs_[static_cast<std::size_t>(j)].units[axis] = text;
        tabs_[static_cast<std::size_t>(j)].unit_index[axis] = table_index;
    }
}

bool CTracePropertiesModel::ChangeTab(int index, const std::string& x_text, const std::string& y_text)
{
    // A bad index is rejected before the controls are read. The reading must precede the change of
    // current_, because it stores the texts in the tab being left.
    if (index < 0 || index >= static_cast<int>(tabs_.size()) || !ReadControls(x_text, y_text))
        return false;
    current_ = index;
    dirty_[0] = dirty_[1] = false;
    return true;
}

void CTracePropertiesModel::RenameVector(int axis, int wave, const std::string& name)
{
    graphdoc::CScriptBridge* bridge = document_.Bridge();
    if (!bridge)
        return;
    bool ran = false;
    for (const Member& m : all_) {
        if (m.trace->GetWaveNumber() != wave)
            continue;
        const script::ScriptVector* vector = m.trace->GetDvec(axis);
        // A vector that already bears the name is skipped, so no second rename is run for it.
        if (!vector || vector->name == name)
            continue;
        // The old name also becomes part of the command text, so it has to be a script name too. A
        // refusal skips this trace only.
        if (!IsScriptName(vector->name)) {
            refuse(ScriptNameRefusal(vector->name), kInvalidNameCaption);
            continue;
        }
        // Each rename runs in its trace's own interpreter plot, whichever
        // plot the last one left current.
        bridge->SetCurrentPlot(m.plot->GetScriptPlot());
        bridge->Execute("rename " + vector->name + " " + name);
        ran = true;
    }
    if (ran)
        bridge->SyncCurrentPlot();
}

void CTracePropertiesModel::ApplyUnits(int axis, int wave, const graph::UnitKind& kind)
{
    graphdoc::DocumentScope scope(document_);
    bool any = false;
    for (const Member& m : all_) {
        script::ScriptVector* vector = m.trace->GetDvec(axis);
        if (m.trace->GetWaveNumber() != wave || !vector)
            continue;
        // The undo copy is taken before the units are created or changed.
        m.trace->TakeUndoCopy(1);
        if (!vector->units)
            vector->units = std::make_unique<script::ScriptUnits>();
        // An empty op is passed as a null pointer, not as an empty string.
        vector->units->SetText(kind.unit_text, kind.op.empty() ? nullptr : kind.op.c_str());
        any = true;
    }
    if (any) {
        document_.TakeAllTraceUndo();
        if (document_.Bridge())
            document_.Bridge()->SyncCurrentPlot();
    }
}

bool CTracePropertiesModel::Ok(const std::string& x_text, const std::string& y_text)
{
    // Lets the caller tell a refused name from a run that found nothing to change, since both
    // return false.
    ok_refused_ = false;
    if (!ReadControls(x_text, y_text)) {
        ok_refused_ = true;
        return false;
    }
    graphdoc::DocumentScope scope(document_);
    document_.ClearUndoCount();
    bool ran = false;
    // Loops over a copy, so the walk does not depend on tabs_ staying unchanged while commands
    // run.
    for (const TracePropertiesTab& tab : std::vector<TracePropertiesTab>(tabs_)) {
        graph::CGraphTrace* t = tab.trace;
        const int wave = t->GetWaveNumber();
        // Compares with the name the trace has now, so a rename made for an earlier tab that also
        // reached this trace is not repeated.
        for (int axis = 0; axis < 2; ++axis)
            if (tab.names[axis] != t->GetVectorName(axis)) {
                RenameVector(axis, wave, tab.names[axis]);
                ran = true;
            }
        // Needs both a picked entry and a text that differs from the live one. PickUnits has
        // already kept the index below the table's size.
        for (int axis = 0; axis < 2; ++axis)
            if (tab.unit_index[axis] >= 0 && units_now(*t, axis) != tab.units[axis]) {
                ApplyUnits(axis, wave, units_[static_cast<std::size_t>(tab.unit_index[axis])]);
                ran = true;
            }
    }
    return ran;
}

} // namespace viewerdlg
