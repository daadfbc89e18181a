// The graph document: construction and destruction, the current plot, the
// background, the shared x axis test and the display toggles.
#include "viewer/document/graph_doc.h"

#include "viewer/graph/graph_smith.h"

#include <string>

namespace graphdoc {

namespace {

// The legend font's cell height when the preferences hold no stored font.
constexpr int kDefaultFontCellHeight = -12;

} // namespace

// Enters the context of the document's script bridge for as long as the scope object lives. A
// document without a bridge makes it an empty scope, so callers need not test for one first.
DocumentScope::DocumentScope(const CTrovaDoc& document)
{
    if (document.Bridge())
        use_.emplace(document.Bridge()->Context());
}

CTrovaDoc::CTrovaDoc(ViewerProgram& program) : program_(program)
{
    // These settings are taken once, at construction; the document keeps its own values from then
    // on. The number from registration serves as the title of an unsaved document.
    const PreferenceValues& p = program_.Preferences().Values();
    auto_scale_ = p.auto_scale;
    auto_scale_labels_ = p.auto_scale_lab;
    legend_font_ = p.legend_font;
    text_colour_ = p.text_color;
    document_number_ = program_.RegisterDocument(this);
}

CTrovaDoc::~CTrovaDoc()
{
    {
        // The plots give their interpreter plots back inside the document's own context.
        DocumentScope own(*this);
        // Must run inside the scope, and the scope must end before the bridge is reset below,
        // because it uses the bridge's context.
        DeleteContents();
    }
    program_.UnregisterDocument(this);
    bridge_.reset();
}

void CTrovaDoc::DeleteContents()
{
    // Records may hold traces and labels that refer to the plots below.
    ClearUndoChains();
    GiveBackUnlinkedVectors();
    saved_plot_index_.clear();
    // Cleared before the deletes, so that none of these members points to a deleted plot while the
    // destructors run.
    current_plot_ = nullptr;
    master_plot_ = nullptr;
    master_trace_ = nullptr;
    smith_plot_ = nullptr;
    for (graph::CBaseLabel* label : labels_)
        delete label;
    labels_.clear();
    for (graph::CGraphPlot* plot : plots_)
        delete plot;
    plots_.clear();
    // The document owns the pending plots as well. A plot may be in only one of the two lists, or
    // it would be deleted twice.
    for (graph::CGraphPlot* plot : pending_plots_)
        delete plot;
    pending_plots_.clear();
}

std::string CTrovaDoc::Title() const
{
    if (path_.empty())
        return "Graph" + std::to_string(document_number_);
    // Paths handed over by the suite's other programs come in the stored form.
    const std::size_t separator = path_.find_last_of("\\/");
    // Both separators count, so "C:\data\run.grf" and "/data/run.grf" both give "run.grf"; a bare
    // file name is returned whole.
    return separator == std::string::npos ? path_ : path_.substr(separator + 1);
}

bool CTrovaDoc::MakeBridge()
{
    // May be called repeatedly: an existing bridge is kept. If construction throws, bridge_ stays
    // null and a later call tries again.
    if (bridge_)
        return true;
    try {
        bridge_ = std::make_unique<CScriptBridge>(*this);
    } catch (const std::exception&) {
        Shell().MessageBox("Unable to create script engine.", ViewerShell::Icon::Error);
        return false;
    }
    return true;
}

bool CTrovaDoc::OnNewDocument()
{
    GraphPreferences& prefs = program_.Preferences();
    // The preferences belong to the program and are shared by its documents, so they are loaded
    // only if no one has done so yet.
    if (!prefs.Loaded())
        prefs.Load(kDefaultFontCellHeight);
    prefs.SetDefaults(false);
    return MakeBridge();
}

void CTrovaDoc::OnCloseDocument()
{
    // Only marks the document and tells the shell, which happens once however often this is
    // called; nothing is deleted here.
    if (closing_)
        return;
    closing_ = true;
    program_.Shell().DocumentsChanged();
}

// --- The current plot -------------------------------------------------------

bool CTrovaDoc::SetCurrentPlot(graph::CGraphPlot* plot)
{
    if (plot == current_plot_)
        return false;
    DocumentScope own(*this);
    current_plot_ = plot;
    Shell().CurrentPlotChanged(*this);
    // Sets the trace the plot already has, so that the setter runs again now that the plot is the
    // current one.
    if (plot)
        plot->SetCurrentTrace(plot->GetCurrentTrace());
    // The bridge follows the change: no plot clears its current plot, a mirrored plot becomes
    // current there, and a plot without a script plot leaves the bridge as it was.
    if (bridge_) {
        if (!plot)
            bridge_->SetCurrentPlot(nullptr);
        else if (plot->GetScriptPlot())
            bridge_->SetCurrentPlot(plot->GetScriptPlot());
    }
    return true;
}

void CTrovaDoc::AppendPlot(graph::CGraphPlot* plot)
{
    // From here the document owns the plot and deletes it in DeleteContents. The plot must not be
    // null, and the Smith plot appended last is the one remembered.
    plot->SetDocument(this);
    plots_.push_back(plot);
    if (platform::objectCast<graph::CSmithPlot>(plot))
        smith_plot_ = plot;
}

bool CTrovaDoc::FindPlotByName(const std::string& name)
{
    graph::CGraphPlot* plot = GetPlotByName(name, false);
    if (!plot)
        return false;
    // The result is ignored because false only means that the plot was current already, which
    // still counts as found.
    SetCurrentPlot(plot);
    return true;
}

bool CTrovaDoc::SelectTraceByName(const std::string& text)
{
    DocumentScope own(*this);
    std::string trace_name = text;
    // "P1.vout" makes P1 current and looks for "vout"; the first dot divides, so "P1.a.b" looks
    // for "a.b". A prefix that names no plot is dropped all the same, and the search goes on with
    // the rest.
    const auto dot = text.find('.');
    if (dot != std::string::npos) {
        if (graph::CGraphPlot* plot = GetPlotByName(text.substr(0, dot), false)) {
            current_plot_ = plot;
            if (bridge_ && plot->GetScriptPlot())
                bridge_->SetCurrentPlot(plot->GetScriptPlot());
        }
        trace_name = text.substr(dot + 1);
    }
    if (!current_plot_)
        return false;
    graph::CGraphPlot* plot = current_plot_;
    graph::CGraphTrace* trace = plot->FindTraceByName(trace_name);
    // The current plot has precedence, then the others in document order. The loop stops at the
    // first hit, so changing the current plot inside it does not disturb the comparison above.
    for (auto it = plots_.begin(); !trace && it != plots_.end(); ++it) {
        if (*it == current_plot_)
            continue;
        if ((trace = (*it)->FindTraceByName(trace_name)) != nullptr) {
            plot = *it;
            SetCurrentPlot(plot);
        }
    }
    if (!trace)
        return false;
    plot->SetCurrentTrace(trace);
    // Clearing the plot's selection first leaves the found trace as the only one selected there;
    // other plots keep theirs.
    plot->SelectAllTraces(false);
    trace->SetSelected(true);
    return true;
}

void CTrovaDoc::RefreshViewsAndScaling()
{
    // The lock belongs to the program, so it holds back the refresh of every document. Embedded
    // documents and those served from a file update their views but not the scaling dialog.
    if (program_.redraw_locked)
        return;
    Shell().UpdateViews(*this);
    if (!embedded_ && !served_from_file_)
        Shell().ReloadScalingDialog(*this);
}

bool CTrovaDoc::GetBackgroundColor(std::uint32_t& colour) const
{
    // The document's own colour goes before the preference. When the result is false, colour is
    // left untouched.
    if (own_background_) {
        colour = background_colour_;
        return true;
    }
    const PreferenceValues& p = Preferences().Values();
    if (p.paint_bkgnd) {
        colour = p.bkgnd_color;
        return true;
    }
    return false;
}

bool CTrovaDoc::PlotsShareXAxis(bool names_only) const
{
    // With no current trace there is nothing to compare, which counts as sharing.
    if (!current_plot_ || !current_plot_->GetCurrentTrace())
        return true;
    const graph::CGraphTrace* reference = current_plot_->GetCurrentTrace();
    const std::string x_name = reference->GetVectorName(0);
    const std::string x_units = reference->GetUnitsText(0, true);
    for (const graph::CGraphPlot* plot : plots_) {
        // Each plot is judged by its current trace alone, with vector 0 as x. The Smith plot and
        // plots without a current trace are left out. Names match whatever their case, "Time" with
        // "time", but the units text must be identical unless names_only is set.
        if (plot == current_plot_ || plot == smith_plot_ || !plot->GetCurrentTrace())
            continue;
        const graph::CGraphTrace* other = plot->GetCurrentTrace();
        if (!script::text_eq_nocase(other->GetVectorName(0), x_name))
            return false;
        if (!names_only && other->GetUnitsText(0, true) != x_units)
            return false;
    }
    return true;
}

// --- Display toggles ---------------------------------------------------------

void CTrovaDoc::OnShowTraceIdTags()
{
    // While tags and legend are shown together, the tags cannot be switched alone; the views are
    // still refreshed.
    if (!show_tags_and_legend_) {
        show_id_tags_ = !show_id_tags_;
        SetModifiedFlag();
    }
    RefreshViewsAndScaling();
}

void CTrovaDoc::OnShowIdTagsAndLegend()
{
    show_tags_and_legend_ = !show_tags_and_legend_;
    // The tags follow the joint switch both ways: tags shown alone become tags with legend, and a
    // second call hides both.
    show_id_tags_ = show_tags_and_legend_;
    SetModifiedFlag();
    RefreshViewsAndScaling();
}

void CTrovaDoc::OnShowPlotNames()
{
    show_plot_names_ = !show_plot_names_;
    SetModifiedFlag();
    RefreshViewsAndScaling();
}

void CTrovaDoc::TogglePreference(std::int32_t& value)
{
    // Any nonzero value becomes 0, and 0 becomes 1. The value belongs to the program's
    // preferences, so the document is not marked as modified.
    value = !value;
    RefreshViewsAndScaling();
}

void CTrovaDoc::OnShowIdsAtBottom()
{
    TogglePreference(program_.Preferences().Edit().bottom_ids);
}

void CTrovaDoc::OnHideTraceIdLegend()
{
    TogglePreference(program_.Preferences().Edit().hide_ids);
}

bool CTrovaDoc::CanToggleIdLegendPlace() const
{
    // A served document needs both tags and legend on; others can always switch the place.
    return !IsServed() || (show_id_tags_ && show_tags_and_legend_);
}

// --- What the plot areas ask -------------------------------------------------

graph::GridPreferences CTrovaDoc::GetGridPreferences() const
{
    return Preferences().NewPlotGrid();
}

bool CTrovaDoc::UseMinMem() const
{
    if (!bridge_)
        return false;
    // The settings call names no document, so this document's context has to be entered before it.
    DocumentScope own(*this);
    return script::settings().useminmem;
}

std::optional<std::string> CTrovaDoc::RunScript(const std::string& text)
{
    if (!bridge_)
        return std::nullopt;
    bridge_->Execute(text);
    return bridge_->PendingOutput();
}

script::ScriptPlot* CTrovaDoc::MirrorGraphPlot(graph::CGraphPlot* plot, const graph::CGraphTrace* trace)
{
    if (!bridge_ || !trace)
        return nullptr;
    const graph::CGraphVector* x = trace->GetVector(0);
    if (!x)
        return nullptr;
    script::ScriptPlot* made =
        bridge_->MirrorGraphPlot(Title(), plot->GetName(), trace->plot_name, x->Name(), nullptr, x->real_data(),
                                 x->IsComplex() ? x->complex_data() : nullptr, x->PointCount());
    if (made) {
        // The link is made in both directions. SetCurrentPlot relies on the script plot stored
        // here; if the bridge makes none, the plot keeps the link it had.
        made->graph_plot = reinterpret_cast<script::GraphPlotRef>(plot);
        plot->SetScriptPlot(made);
    }
    return made;
}

void CTrovaDoc::UnlinkVector(script::ScriptVector* vector)
{
    // A null vector, or one that belongs to no plot, has nothing to unlink.
    if (vector && vector->plot)
        CScriptBridge::UnlinkVector(vector->plot, vector);
}

} // namespace graphdoc
