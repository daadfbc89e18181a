// Traces entering a plot from the clipboard, the hit tests of the traces
// and the plot's script export.
#include "viewer/graph/graph_plot.h"

#include "common/text_utils.h"
#include "script/script_interpolate.h"

#include <algorithm>
#include <map>
#include <set>

namespace graph {

// What one paste knows while it runs.
struct CGraphPlot::PasteState {
    explicit PasteState(std::vector<CGraphTrace*>& list) : traces(list) {}
    // The caller's own list, held by reference: a refused or finished paste empties it.
    std::vector<CGraphTrace*>& traces;
    CGraphTrace* companion = nullptr; // the x-scale companion (A)
    CGraphTrace* lead = nullptr;      // the first trace with a wave number (B)
    CGraphVector* plot_x = nullptr;   // P
    CGraphVector* scale = nullptr;    // G: the default scale's graph vector
    CGraphVector* companion_x = nullptr;
    CGraphVector* lead_x = nullptr;
    script::ScriptVector* merge_scale = nullptr; // D
    script::ScriptVector* old_scale = nullptr;   // O
    // 0 places the traces without re-sampling, 1 merges the lead's x with the plot's x, 2 merges
    // the companion's x with the default scale. PasteResampleMode also returns -1, which refuses
    // the paste.
    int mode = 0;
    bool made_script_plot = false;
    // The x vector that stays and the pasted one merged with it; ResamplePasted sets both
    // according to the mode.
    CGraphVector* kept = nullptr;
    CGraphVector* incoming = nullptr;
    // Maps a pasted vector to the one found in its place after its trace was added, so that later
    // traces sharing it can follow.
    std::map<CGraphVector*, CGraphVector*> replaced;
    // Pasted vectors that lost their place to the kept one; DeleteQueuedVectors decides at the end
    // which of them can go.
    std::vector<CGraphVector*> queue;
    std::vector<CGraphTrace*> placed;
};

namespace {

constexpr const char* kReferenceXMessage =
    "It is not possible to add a trace with a non-default x axis\nto a plot whose x axis is a reference vector.";
constexpr const char* kIncompatibleMessage = "Trace is not compatable with the target plot.";
constexpr const char* kDspFilter = "Trova.DspComFilter";

bool in_script_list(const script::ScriptPlot* plot, const script::ScriptVector* v)
{
    for (const script::ScriptVector* w = plot->vectors; w; w = w->next)
        if (w == v)
            return true;
    return false;
}

// Keeps a role pointer of the paste on the vector now in use after a trace's vector was swapped.
void follow(CGraphVector*& v, CGraphVector* old_vector, CGraphVector* now)
{
    if (v == old_vector)
        v = now;
}

} // namespace

// Takes over the pasted traces: they and their vectors are deleted and the list is emptied, so the
// caller must not touch them again. The result is false in every case, so that PasteTraces can
// return it directly.
bool CGraphPlot::RefusePaste(std::vector<CGraphTrace*>& traces, const char* message)
{
    if (document_)
        document_->ShowError(message);
    // The traces of one paste may share vectors (a companion and the trace
    // on its x): each is deleted once.
    std::set<CGraphVector*> vectors;
    for (CGraphTrace* t : traces)
        for (CGraphVector* v : t->Vectors())
            if (v)
                vectors.insert(v);
    for (CGraphVector* v : vectors)
        delete v;
    for (CGraphTrace* t : traces)
        delete t;
    traces.clear();
    return false;
}

// The order of the tests decides. A one-point companion x under the named filter needs no merging;
// then the lead's x is compared with the plot's, then the companion's with the default scale. If
// neither pair is compatible, a plot that has an x refuses the paste and one without accepts it.
int CGraphPlot::PasteResampleMode(PasteState& p) const
{
    const CGraphVector* px = p.plot_x;
    const CGraphVector* bx = p.lead_x;
    const CGraphVector* ax = p.companion_x;
    if (document_ && ax && ax->Length() == 1 && document_->AddTraceFilterProgId() == kDspFilter)
        return 0;
    if (px && bx && px->IsCompatible(*bx, false) && px->IsMonotonic() && bx->IsMonotonic())
        return !bx->IsReference() && !bx->IsEqual(*px, false) ? 1 : 0;
    if (p.scale && ax && p.scale->IsCompatible(*ax, false))
        return !p.scale->IsEqual(*ax, false) ? 2 : 0;
    return px ? -1 : 0;
}

// The pasted records join the interpreter plot's vector list.
void CGraphPlot::EnterPastedRecords(PasteState& p)
{
    // Walking backwards while pushing at the list's head puts the records of the first trace in
    // front.
    for (auto it = p.traces.rbegin(); it != p.traces.rend(); ++it) {
        CGraphTrace* t = *it;
        for (int i = 0; i < 2; ++i) {
            script::ScriptVector* r = t->GetDvec(i);
            if (!r)
                continue;
            // A record already in the list must not be linked in twice, as that would overwrite
            // its next pointer. An unlinked x record still gets its mark.
            if (in_script_list(script_plot_, r)) {
                if (i == 0 && r->graph_link == 0)
                    r->graph_link = 1;
                continue;
            }
            r->next = script_plot_->vectors;
            script_plot_->vectors = r;
            r->plot = script_plot_;
            r->flags = static_cast<std::uint16_t>(r->flags & ~script::VEC_DETACHED);
            // The link of an x record is the plain mark 1, that of a y record is the address of
            // its trace.
            r->graph_link = i == 0 ? 1 : reinterpret_cast<script::GraphLink>(t);
            if (i == 0 && p.made_script_plot && t->WaveNumber() != 0)
                script_plot_->default_scale = r;
        }
    }
}

// A pasted y whose record a trace of the plot shows too gets a record of
// its own under the next "#" name, so that re-sampling moves only its copy.
void CGraphPlot::CopySharedYRecords(const std::vector<CGraphTrace*>& traces)
{
    for (CGraphTrace* t : traces) {
        CGraphVector* y = t->GetVector(1);
        script::ScriptVector* r = y ? y->Record() : nullptr;
        if (!r)
            continue;
        // Shared means that another vector of the plot has the same record and a trace uses that
        // vector.
        const bool shared = std::any_of(vectors_.begin(), vectors_.end(), [&](CGraphVector* w) {
            return w != y && w->Record() == r && FindTraceUsingVector(w, true, false);
        });
        if (!shared)
            continue;
        script::ScriptVector* copy = script::vec_copy(r);
        copy->next = script_plot_->vectors;
        script_plot_->vectors = copy;
        copy->plot = script_plot_;
        copy->flags = static_cast<std::uint16_t>(copy->flags | script::VEC_PERMANENT);
        copy->graph_link = reinterpret_cast<script::GraphLink>(t);
        y->AttachVector(copy);
        std::string name = y->Name();
        MakeUniqueVectorName(name);
        y->SetName(name, true);
    }
}

void CGraphPlot::ResamplePasted(PasteState& p)
{
    const bool recording = document_ && document_->RecordsUndo();
    // Must come before the re-sampling changes any data; TakePlotUndo at the end completes the
    // step.
    if (recording)
        PrepareUndo(1, true);
    script::ScriptVector* scale = p.mode == 1 ? p.old_scale : p.merge_scale;
    p.kept = p.mode == 1 ? p.plot_x : p.scale;
    p.incoming = p.mode == 1 ? p.lead_x : p.companion_x;
    const std::vector<double> merged = script::merge_scales(p.incoming->Record(), scale, 0);
    if (merged.empty())
        return;
    // Has to run before the list of own records is gathered, so that the list is read after the
    // copies are attached.
    CopySharedYRecords(p.traces);
    std::vector<script::ScriptVector*> own;
    for (CGraphTrace* t : p.traces)
        for (int i = 0; i < 2; ++i)
            if (script::ScriptVector* r = t->GetDvec(i); r && std::find(own.begin(), own.end(), r) == own.end())
                own.push_back(r);
    // Vectors the user made keep their values before re-sampling for undo.
    std::vector<std::pair<script::ScriptVector*, std::unique_ptr<script::ScriptVector>>> before;
    // Covers permanent vectors without a graph link that the paste did not bring. The copies go to
    // the document after the re-sampling, or are freed here when there is no document or it runs
    // with minimal memory.
    for (script::ScriptVector* v = script_plot_->vectors; v; v = v->next)
        if ((v->flags & script::VEC_PERMANENT) && v->graph_link == 0 &&
            std::find(own.begin(), own.end(), v) == own.end())
            before.emplace_back(v, std::unique_ptr<script::ScriptVector>(script::vec_copy(v)));
    ResampleOnto(merged, scale, own, p.incoming->Record(), 0);
    if (document_ && !document_->UseMinMem())
        for (auto& [v, copy] : before)
            document_->AddVectorUndo(v, std::move(copy));
    RefreshLinkedTraces();
    if (recording)
        document_->TakePlotUndo(this);
}

// Places one pasted trace; false when the document refused (and deleted) it.
bool CGraphPlot::AddPastedTrace(PasteState& p, CGraphTrace* t)
{
    // Holds when the plot's own x is the vector that stays. Traces on the incoming x are moved to
    // it, and the incoming vector is queued for deletion.
    if (p.mode != 0 && p.kept && p.kept == p.plot_x && p.incoming && !p.incoming->IsReference()) {
        for (int i = 0; i < 2; ++i) {
            if (t->GetVector(i) != p.incoming)
                continue;
            if (i == 0 && p.incoming->Name() != p.kept->Name())
                p.incoming->DetachVector();
            t->SetVector(i, p.kept);
            p.queue.push_back(p.incoming);
        }
    }
    // An earlier trace of this paste may have had a shared vector replaced while it was added;
    // this trace then takes the replacement.
    for (int i = 0; i < static_cast<int>(t->Vectors().size()); ++i)
        if (const auto found = p.replaced.find(t->GetVector(i)); found != p.replaced.end())
            t->SetVector(i, found->second);
    for (CGraphVector* v : t->Vectors()) {
        if (v && v->IsValid())
            v->Refresh();
        else if (v && v->Record())
            v->StoreToVector(false);
    }
    // Adding the trace can swap its vectors, so the list is copied first and compared afterwards.
    const std::vector<CGraphVector*> before = t->Vectors();
    pasting_.erase(std::remove(pasting_.begin(), pasting_.end(), t), pasting_.end());
    if (t->WaveNumber() != 0) {
        const bool added = document_ ? document_->AddTrace(this, t, false) : (InsertTrace(t, 2, false), true);
        // The trace is gone at this point, so nothing below may read it.
        if (!added)
            return false;
    } else if (document_) {
        document_->TakeUpdatedTrace(this, t);
    } else {
        ReplaceUpdatedTrace(t);
    }
    for (std::size_t i = 0; i < before.size() && i < t->Vectors().size(); ++i) {
        CGraphVector* now = t->Vectors()[i];
        if (!before[i] || now == before[i])
            continue;
        p.replaced[before[i]] = now;
        // A replaced vector leaves the queue, so DeleteQueuedVectors does not delete it.
        p.queue.erase(std::remove(p.queue.begin(), p.queue.end(), before[i]), p.queue.end());
        follow(p.companion_x, before[i], now);
        follow(p.lead_x, before[i], now);
        follow(p.incoming, before[i], now);
    }
    if (const script::ScriptVector* y = t->GetDvec(1); y && y->source_text.empty())
        t->UpdateSourceText(1, {});
    p.placed.push_back(t);
    return true;
}

void CGraphPlot::DeleteQueuedVectors(PasteState& p)
{
    // Deferred vectors that are also queued are left to the second part, or they would be deleted
    // twice.
    for (CGraphVector* v : paste_deferred_)
        if (!FindTraceUsingVector(v, true, true) && std::find(vectors_.begin(), vectors_.end(), v) == vectors_.end() &&
            std::find(p.queue.begin(), p.queue.end(), v) == p.queue.end())
            delete v;
    paste_deferred_.clear();
    // The set removes repeats, since several traces can queue the same incoming vector.
    std::set<CGraphVector*> queued(p.queue.begin(), p.queue.end());
    for (const CGraphTrace* t : p.placed)
        for (CGraphVector* v : t->Vectors())
            queued.erase(v);
    for (CGraphVector* v : queued) {
        if (FindTraceUsingVector(v, true, true))
            continue;
        script::ScriptVector* r = v->Record();
        const bool shared = std::any_of(vectors_.begin(), vectors_.end(),
                                        [&](const CGraphVector* w) { return w != v && w->Record() == r; });
        // A record that no other vector of the plot shares loses its permanent flag and its link
        // before the vector lets go of it.
        if (r && !shared) {
            r->flags = static_cast<std::uint16_t>(r->flags & ~script::VEC_PERMANENT);
            r->graph_link = 0;
            v->DetachVector();
        }
        // The pointer leaves the plot's list before the vector is deleted, so the list holds no
        // dangling entry.
        vectors_.erase(std::remove(vectors_.begin(), vectors_.end(), v), vectors_.end());
        delete v;
    }
}

// Which pasted trace carries the x scale, which leads, and the plot's x;
// pasted records of no plot take the data of their graph vectors.
void CGraphPlot::FindPasteRoles(PasteState& p)
{
    // Needs at least one trace, because the last one is read below; PasteTraces returns early on
    // an empty list.
    std::vector<CGraphTrace*>& traces = p.traces;
    for (CGraphTrace* t : traces) {
        for (CGraphVector* v : t->Vectors())
            if (v && v->Record() && v->IsOrphan())
                v->StoreToVector(true);
        // The first trace with wave number 0 becomes the companion, the first with another number
        // the lead.
        CGraphTrace*& slot = t->WaveNumber() == 0 ? p.companion : p.lead;
        if (!slot)
            slot = t;
    }
    const CGraphVector* last_x = traces.back()->GetVector(0);
    if (!p.companion && last_x && !last_x->ImplicitX())
        if (CGraphTrace* r = FindTraceUsingVector(last_x, false, true); r && r->IsImplicitX())
            p.companion = r;
    p.plot_x = GetXVector(false);
    p.scale = FindScaleVector();
    // A single pasted trace with wave number 0 also acts as the lead if its x is compatible with
    // the plot's, so its x can be merged like any other.
    if (traces.size() == 1 && p.plot_x && !p.lead && last_x && p.plot_x->IsCompatible(*last_x, true))
        p.lead = traces.front();
    p.companion_x = p.companion ? p.companion->GetVector(0) : nullptr;
    p.lead_x = p.lead ? p.lead->GetVector(0) : nullptr;
}

// Finds the roles, chooses the re-sampling mode, enters the records, re-samples, then places the
// traces and deletes what is left over. Both refusals come before the plot's records are touched.
// True means at least one trace was placed.
bool CGraphPlot::PasteTraces(std::vector<CGraphTrace*>& traces)
{
    if (traces.empty())
        return false;
    PasteState p(traces);
    FindPasteRoles(p);
    if (p.companion_x && p.plot_x && p.plot_x->IsReference())
        return RefusePaste(traces, kReferenceXMessage);
    if (script_plot_) {
        // With no companion in the paste, a removed implicit-x trace whose x has as many points as
        // the lead's stands in for it.
        if (!p.companion && p.lead_x)
            for (CGraphTrace* r : removed_)
                if (r->IsImplicitX() && r->GetVector(0)->Length() == p.lead_x->Length()) {
                    p.companion = r;
                    p.companion_x = r->GetVector(0);
                    break;
                }
        p.merge_scale = p.companion ? script::plot_default_scale(script_plot_) : nullptr;
        p.old_scale = p.lead ? script_plot_->default_scale : nullptr;
        p.mode = PasteResampleMode(p);
        if (p.mode < 0)
            return RefusePaste(traces, kIncompatibleMessage);
        // Without the interpreter scale that the mode merges with, the traces are placed as they
        // are.
        if ((p.mode == 1 && !p.old_scale) || (p.mode == 2 && !p.merge_scale))
            p.mode = 0;
    } else if (document_) {
        const CGraphTrace* source = p.companion ? p.companion : p.lead;
        script_plot_ = source ? document_->MirrorGraphPlot(this, source) : nullptr;
        p.made_script_plot = script_plot_ != nullptr;
    }
    // Each trace leaves pasting_ just before it is added, so the list holds those still waiting.
    pasting_.assign(traces.begin(), traces.end());
    if (script_plot_)
        EnterPastedRecords(p);
    if (p.mode != 0)
        ResamplePasted(p);
    bool any = false;
    for (auto it = traces.rbegin(); it != traces.rend(); ++it)
        any = AddPastedTrace(p, *it) || any;
    pasting_.clear();
    DeleteQueuedVectors(p);
    // Removed traces can hold records that were re-sampled too, so their vectors are refreshed as
    // well.
    if (p.mode != 0)
        for (CGraphTrace* r : removed_)
            for (CGraphVector* v : r->Vectors())
                if (v && v->Record())
                    v->Refresh();
    if (document_)
        if (std::vector<script::ScriptVector*>* names = document_->UnbalancedNames())
            CollectUnbalancedNames(*names);
    // The traces have new owners by now; clearing the list keeps the caller from using them.
    traces.clear();
    return any;
}

CGraphTrace* CGraphPlot::HitTestTrace(const platform::Point32& point)
{
    // The first hit in HitTestOrder wins, so that order decides between overlapping curves.
    for (CGraphTrace* t : HitTestOrder())
        if (t->HitTest(point.x, point.y))
            return t;
    return nullptr;
}

CGraphTrace* CGraphPlot::HitTestTraceTag(const platform::Point32& point)
{
    // A plot without a document takes the default box size of a fresh draw context.
    const int box = document_ ? document_->CursorBoxSize() : TraceDrawContext{}.cursor_box_size;
    for (CGraphTrace* t : HitTestOrder())
        if (t->HitTestTag(point.x, point.y, box))
            return t;
    return nullptr;
}

bool CGraphPlot::ExportsTrace(const CGraphTrace* t) const
{
    if (document_ && document_->IsUpdating() && document_->UpdateMode() == 1 && t->IsXReference())
        return false;
    // A y name with a digit after its last '#' is not exported: "a#2" is left out, while "a#" and
    // "a2" are kept.
    const std::string y = t->GetVectorName(1);
    const std::size_t hash = y.rfind('#');
    return hash == std::string::npos || y.find_first_of("0123456789", hash) == std::string::npos;
}

std::string CGraphPlot::ExportScript(int) const
{
    // A plot name with a double quote could end the quoted name early and
    // run the rest as script text: such a plot exports nothing.
    if (name_.find('"') != std::string::npos)
        return {};
    std::map<int, const CGraphTrace*> by_wave;
    // Walking backwards lets the earliest trace with a given wave number overwrite the later ones.
    // The map then exports in ascending wave order.
    for (auto it = traces_.rbegin(); it != traces_.rend(); ++it)
        if ((*it)->WaveNumber() >= 1 && ExportsTrace(*it))
            by_wave[(*it)->WaveNumber()] = *it;
    TraceExportContext context;
    context.plot_area_name = QuoteForScript(name_);
    if (document_) {
        context.updating = document_->IsUpdating();
        context.update_mode = document_->UpdateMode();
    }
    std::string text;
    for (const auto& [wave, trace] : by_wave)
        text += trace->ExportScript(context) + "\r\n";
    // The newplot line is written when at least one trace was exported; otherwise the result is
    // empty.
    return text.empty() ? text : "newplot " + QuoteForScript(name_) + "\r\n" + text;
}

} // namespace graph
