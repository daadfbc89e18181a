// The script bridge: a document's interpreter context, the interpreter
// plots and vectors that mirror its plot areas and traces, and its script
// runs.
#include "viewer/document/script_bridge.h"

#include "common/text_utils.h"
#include "script/script_interpolate.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/viewer_utils.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/graph_vector.h"

#include <filesystem>
#include <system_error>

namespace graphdoc {

namespace {

// Vector flags the bridge sets (the interpreter's own values).
constexpr std::uint16_t kVecReal = 0x1, kVecComplex = 0x2, kVecPermanent = 0x80;
// An orphan is a vector taken out of its plot's list but kept alive; a reference vector belongs to
// a trace whose x length differs from the plot's default scale.
constexpr std::uint16_t kVecOrphan = 0x1000, kVecReference = 0x2000;

// Name and length must both match, so a vector of the same name but another length counts as
// missing. Case is ignored, the first match in list order wins, and plot must not be null.
script::ScriptVector* find_vector(script::ScriptPlot* plot, const std::string& name, int length)
{
    for (script::ScriptVector* v = plot->vectors; v; v = v->next)
        if (v->length == length && script::text_eq_nocase(v->name, name))
            return v;
    return nullptr;
}

// Links one graph vector of a trace to a vector of the plot, storing it there
// when the plot has none of that name and length.
void attach_graph_vector(script::ScriptPlot* plot, graph::CGraphVector* vector)
{
    if (!vector)
        return;
    script::ScriptVector* found = find_vector(plot, vector->Name(), vector->GetLength());
    if (!found) {
        vector->StoreToVector(true);
        script::ScriptVector* record = vector->GetVector();
        // A record that already names this plot is not linked again: putting it at the head a
        // second time could make the list run in a circle.
        if (record && record->plot != plot) {
            record->plot = plot;
            record->next = plot->vectors;
            plot->vectors = record;
        }
    } else if (vector->GetVector() != found) {
        // The plot's own vector wins over a second copy: the graph vector is pointed at it and
        // nothing new enters the list.
        vector->AttachVector(found);
    }
}

} // namespace

// --- Output -----------------------------------------------------------------------

void BridgeOutput::output(std::string_view text)
{
    // The pending text keeps its line ends as written; CR LF pairs are made only on the way to the
    // Output window.
    pending.append(text);
    // A report of failure stops the running script: "ERROR" flags the run,
    // and an error message puts the interpreter into its error state.
    if (text.find("ERROR") != std::string_view::npos)
        script::abort_flag_set(true);
    if (document_.Shell().HasUserInterface())
        document_.Shell().AppendOutput(WithCrLf(text));
}

void BridgeOutput::error(std::string_view text)
{
    output(text);
    // "rror" matches both "Error" and "error". "ERROR" does not match here, but output() has
    // already raised the abort flag for it. StopAfterLine treats the two differently: an abort
    // makes the run's result 1, the error state ends the run with the line's own result.
    if (text.find("rror") != std::string_view::npos)
        script::script_error_flag_set(1);
}

void BridgeOutput::console(std::string_view text)
{
    output(text);
}

std::string WithCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A feed at the very start has no character before it and so gets its CR too: "\na\r\nb\n"
        // becomes "\r\na\r\nb\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// --- The context --------------------------------------------------------------------

CScriptBridge::CScriptBridge(CTrovaDoc& document)
    : document_(document), output_(document), context_(&output_, document.Program().GetGraphHooks())
{
    const std::string& folder = document.Program().ProgramFolder();
    if (!folder.empty()) {
        script::ActiveScriptContext own(context_);
        script::unit_rules().LoadUnitRules(std::filesystem::path(folder));
    }
}

CScriptBridge::~CScriptBridge()
{
    // Leave gives back the remembered context, but does nothing when none was remembered, as after
    // Activate without save_previous. The check after it then clears the active context, which
    // would otherwise point into this destroyed object.
    Leave();
    if (script::active_script_context() == &context_)
        script::make_script_context_active(nullptr);
}

void CScriptBridge::Activate(bool load, bool save_previous)
{
    if (!load)
        return;
    script::ScriptContext* before = script::make_script_context_active(&context_);
    // Only the first context is remembered; a later activation must not replace it, or Leave would
    // return to the wrong one.
    if (save_previous && before != &context_ && !saved_) {
        saved_ = before;
        entered_ = true;
    }
}

bool CScriptBridge::HasLoadedContext() const
{
    return script::active_script_context() == &context_;
}

void CScriptBridge::Enter()
{
    if (HasLoadedContext())
        return;
    script::ScriptContext* before = script::make_script_context_active(&context_);
    // entered_ is tested rather than saved_, because the context before may have been null and
    // that also has to be given back.
    if (!entered_) {
        saved_ = before;
        entered_ = true;
    }
}

void CScriptBridge::Leave()
{
    if (!entered_)
        return;
    script::make_script_context_active(saved_);
    saved_ = nullptr;
    entered_ = false;
}

void CScriptBridge::ForgetSavedContext(const script::ScriptContext* context)
{
    // entered_ stays set, so a later Leave still takes this document's context out and leaves the
    // interpreter with none.
    if (saved_ == context)
        saved_ = nullptr;
}

// --- Mirroring ------------------------------------------------------------------------

script::ScriptPlot* CScriptBridge::MirrorGraphPlot(const std::string& title, const std::string& plot_name,
                                                   const std::string& analysis, const std::string& scale_name,
                                                   const script::ScriptVector* scale,
                                                   std::shared_ptr<script::RealData> real_data,
                                                   std::shared_ptr<script::ComplexData> complex_data, int length)
{
    script::ActiveScriptContext own(context_);
    mirrored_ = true;
    auto* plot = script::plot_alloc(analysis.empty() ? "unknown" : LowerCased(analysis));
    plot->title = title;
    plot->date = script::plot_date_now();
    plot->type_name = analysis.empty() ? "unknown" : LowerCased(analysis);
    plot->name = LowerCased(plot_name);
    plot->document = reinterpret_cast<script::DocumentRef>(&document_);
    script::plot_link(plot);
    script::plot_cur_set(plot);

    script::ScriptVector* v = scale ? script::vec_copy(scale) : script::vec_alloc();
    // With a scale given, its copy supplies name, data and length, and the other data arguments go
    // unused. Without one, complex data is preferred over real data.
    if (!scale) {
        v->name = scale_name;
        if (complex_data)
            v->complex_data = std::move(complex_data);
        else
            v->real_data = std::move(real_data);
        v->length = length;
    }
    // The flags are assigned, not added, so those copied from a given scale are dropped: a real
    // scale ends with 0x81, a complex one with 0x82.
    v->flags = static_cast<std::uint16_t>(kVecPermanent | (v->complex_data ? kVecComplex : kVecReal));
    v->plot = plot;
    v->num_dims = 0;
    script::vec_new(v, nullptr);
    plot->default_scale = v;
    return plot;
}

void CScriptBridge::AttachTrace(graph::CGraphTrace* trace, bool scale_allowed)
{
    script::ActiveScriptContext own(context_);
    script::ScriptPlot* plot = script::plot_cur();
    if (!plot || !trace)
        return;
    graph::CGraphVector* x = trace->GetVector(0);
    graph::CGraphVector* y = trace->GetVector(1);
    attach_graph_vector(plot, x);
    attach_graph_vector(plot, y);
    script::ScriptVector* xr = x ? x->GetVector() : nullptr;
    script::ScriptVector* yr = y ? y->GetVector() : nullptr;
    // The link marks the vector as drawn by a trace. RelinkVector uses it to choose a place in the
    // list, and RemovePlot to choose which vectors to detach.
    if (yr)
        yr->graph_link = reinterpret_cast<script::GraphLink>(trace);
    if (!xr || xr == plot->default_scale)
        return;
    // With a default scale of 101 points and an x of 51, both trace vectors are marked as
    // references and the scale stays. With equal lengths, or no default scale yet, x becomes the
    // default scale unless scale_allowed is set.
    if (plot->default_scale && plot->default_scale->length != xr->length) {
        xr->flags |= kVecReference;
        if (yr)
            yr->flags |= kVecReference;
    } else if (!scale_allowed) {
        plot->default_scale = xr;
    }
}

void CScriptBridge::UnlinkVector(script::ScriptPlot* plot, script::ScriptVector* vector)
{
    // Walking the links instead of the vectors lets the head be removed like any other entry. A
    // vector not in the list is still marked orphan.
    script::ScriptVector** link = &plot->vectors;
    while (*link && *link != vector)
        link = &(*link)->next;
    if (*link) {
        *link = vector->next;
        vector->next = nullptr;
    }
    vector->flags |= kVecOrphan;
}

void CScriptBridge::RelinkVector(script::ScriptPlot* plot, script::ScriptVector* vector)
{
    for (script::ScriptVector* v = plot->vectors; v; v = v->next)
        if (v == vector)
            return;
    // The vector goes behind the last one that a trace draws, or to the head when there is none.
    // In the constants plot it goes to the head and never becomes the default scale.
    script::ScriptVector* after = nullptr;
    const bool constants = plot->name == "constants";
    if (!constants)
        for (script::ScriptVector* v = plot->vectors; v; v = v->next)
            if (v->graph_link)
                after = v;
    if (after) {
        vector->next = after->next;
        after->next = vector;
    } else {
        vector->next = plot->vectors;
        plot->vectors = vector;
    }
    vector->plot = plot;
    vector->flags &= static_cast<std::uint16_t>(~kVecOrphan);
    if (!plot->default_scale && !constants)
        plot->default_scale = vector;
}

void CScriptBridge::RemovePlot(script::ScriptPlot* plot)
{
    script::ActiveScriptContext own(context_);
    script::ScriptPlot*& head = script::plot_list_ref();
    bool found = false;
    // The walk ends at the constants plot, so that plot cannot be taken out of the list.
    for (script::ScriptPlot** link = &head; *link && *link != script::plot_constants(); link = &(*link)->next)
        if (*link == plot) {
            *link = plot->next;
            found = true;
            break;
        }
    // The successor is read here, before plot->next is cleared below.
    if (script::plot_cur() == plot)
        script::plot_cur_set(plot->next ? plot->next : script::plot_constants());
    for (script::ScriptPlot* p = head; p; p = p->next) {
        if (p->freq_twin == plot)
            p->freq_twin = nullptr;
        if (p->time_twin == plot)
            p->time_twin = nullptr;
    }
    if (!found)
        return;
    plot->next = nullptr;
    // Vectors drawn by traces leave the plot as orphans, while the others stay with it. The link
    // advances only past a vector that stays, since a removal already brings the next one into
    // place.
    for (script::ScriptVector** link = &plot->vectors; *link;) {
        script::ScriptVector* v = *link;
        if (v->graph_link) {
            *link = v->next;
            v->next = nullptr;
            v->flags |= kVecOrphan;
            if (plot->default_scale == v)
                plot->default_scale = nullptr;
        } else {
            link = &v->next;
        }
    }
}

void CScriptBridge::ReinsertPlot(script::ScriptPlot* plot)
{
    script::ActiveScriptContext own(context_);
    script::ScriptPlot*& head = script::plot_list_ref();
    plot->next = head;
    head = plot;
    // If the old head is current, the plot put before it takes over as current. The plot returns
    // at the head, whatever its place was before.
    if (script::plot_cur() == plot->next)
        script::plot_cur_set(plot);
    // RemovePlot cleared the twins' pointers to this plot but not the plot's own, so the pairs are
    // restored from these. Detached vectors do not come back here; RelinkVector does that one by
    // one.
    for (script::ScriptPlot* p = plot->next; p; p = p->next) {
        if (plot->freq_twin == p)
            p->time_twin = plot;
        if (plot->time_twin == p)
            p->freq_twin = plot;
    }
}

void CScriptBridge::SetCurrentPlot(script::ScriptPlot* plot)
{
    script::ActiveScriptContext own(context_);
    if (plot) {
        script::plot_cur_set(plot);
        return;
    }
    script::ScriptPlot* current = script::plot_cur();
    // On the last plot of the list there is no successor, so the constants plot becomes current.
    script::plot_cur_set(current && current->next ? current->next : script::plot_constants());
}

void CScriptBridge::SyncCurrentPlot()
{
    graph::CGraphPlot* plot = document_.CurrentPlot();
    // A plot area without an interpreter plot leaves the current plot as it is.
    if (plot && plot->GetScriptPlot()) {
        script::ActiveScriptContext own(context_);
        script::plot_cur_set(plot->GetScriptPlot());
    }
}

// --- Re-sampling ------------------------------------------------------------------------

bool ResampleVector(script::ScriptVector* vector, const script::ScriptVector* scale,
                    const script::ScriptVector* new_scale)
{
    // The length is checked before the cast below, which would turn a negative one into a huge
    // size.
    if (!vector || !scale || !new_scale || !vector->re() || !scale->re() || !new_scale->re() || new_scale->length <= 0)
        return false;
    script::RealData values(static_cast<std::size_t>(new_scale->length));
    // Only points that have both a scale and a data value are used: a scale of 100 and a vector of
    // 80 give 80. The result goes into a separate buffer, so a failure leaves the vector
    // untouched.
    if (!script::ft_interpolate(vector->re(), values.data(), scale->re(), std::min(scale->length, vector->length),
                                new_scale->re(), new_scale->length, 1))
        return false;
    script::vec_set_real(vector, std::move(values));
    vector->length = new_scale->length;
    return true;
}

} // namespace graphdoc
