// The Add Waveform dialog: reading vectors, adding them to the active
// graph document, all test points, operating-point values and the
// DSP-communicator filter's writes.
#include "viewer/dialogs/add_trace_model.h"

#include "common/eng_number.h"
#include "filters/frame/import_filter.h"
#include "script/script.h"
#include "viewer/dialogs/vector_reader.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/document/viewer_program.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <strings.h>

namespace viewerdlg {

namespace {

// Only the length of start is compared, so "default - time" matches "default", while a text
// shorter than start fails at its terminating null.
bool starts_with_no_case(const std::string& text, const char* start)
{
    return strncasecmp(text.c_str(), start, std::strlen(start)) == 0;
}

// "op" or "tf" followed by a number.
bool named_with_number(const std::string& analysis, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    // The bare prefix has to be rejected here. For "op" the search below would begin at the end of
    // the string, find no non-digit and report a match. "op12" passes, "op" and "op1a" do not.
    if (!starts_with_no_case(analysis, prefix) || analysis.size() == n)
        return false;
    return analysis.find_first_not_of("0123456789", n) == std::string::npos;
}

// Ties the wait cursor to a scope, so the early returns of the adding methods and exceptions
// restore it too.
struct WaitCursor {
    explicit WaitCursor(graphdoc::ViewerShell& shell) : shell_(shell) { shell_.SetWaitCursor(true); }
    ~WaitCursor() { shell_.SetWaitCursor(false); }
    graphdoc::ViewerShell& shell_;
};

} // namespace

// ---- Reading

void CAddTraceModel::DropFilterAfterError(const std::string& what)
{
    host_.MessageBox(what.substr(0, 256), "Error");
    filter_.ReleaseDispatch();
    if (selected_source_ >= 0)
        sources_.erase(sources_.begin() + selected_source_);
    selected_source_ = sources_.empty() ? -1 : 0;
    ListPlotsUnguarded(false);
}

// Reads one x/y pair from the filter and turns each way the read can stop into messages and a
// result. The caller owns the returned trace. Null means that nothing usable was read, and the
// user may or may not have been told, depending on report_errors and script_read_.
graph::CGraphTrace* CAddTraceModel::ReadBlocks(const std::string& x, const std::string& y, bool report_errors)
{
    VectorRead read;
    try {
        read = ReadVectorInBlocks(filter_, analysis_text_, x, y, point_count_, program_.Preferences().StyleTables());
    } catch (const platform::DispatchError& e) {
        DropFilterAfterError(e.what());
        return nullptr;
    }
    // A read made while RunDspScript is running reports its errors even if the caller asked for
    // silence.
    const bool show = report_errors || script_read_;
    if (read.stop == ReadStop::InvalidBlock && show) {
        host_.Beep();
        host_.MessageBox("Invalid vector data.", kDialogCaption);
    } else if (read.stop == ReadStop::FilterCode) {
        const std::string text = FilterErrorText(read.code);
        // While a DSP message is still open no further one is raised, so repeated failing reads do
        // not pile up messages. CloseDspMessage clears the flag again.
        const bool message = show && !text.empty() && !dsp_message_open_;
        if (message && DspFilter()) {
            host_.Beep();
            dsp_message_open_ = host_.ShowDspMessage(text, kDialogCaption);
        } else if (message) {
            host_.MessageBox(text, kDialogCaption);
        }
        // One message per script is enough: clearing the flag silences later reads of the same
        // script, unless they ask for reports themselves.
        if (message)
            script_read_ = false;
        // With no message shown, the lost connection is at least written to the script error
        // stream, and the read gives null whichever block it stopped in.
        if (!message && DspFilter() && read.code == filters::kFilterNoActiveSource) {
            script::script_fprintf(script::Stream::Err, "Error: No DSP Connection to read %s.\n", y.c_str());
            if (read.trace)
                graph::CGraphTrace::DeleteVectors(read.trace);
            return nullptr;
        }
    }
    // A stop in the first block leaves nothing worth keeping, so the vectors are freed. A stop in
    // a later block falls through, and the trace is returned although the read did not complete.
    if (read.stop != ReadStop::Complete && read.first_block && read.trace) {
        graph::CGraphTrace::DeleteVectors(read.trace);
        return nullptr;
    }
    return read.trace;
}

// Resolves an optional analysis prefix before reading. "tran1.v(out)" selects the analysis tran1
// and reads "v(out)". The dialog stays on that analysis afterwards, so callers must not rely on
// tree pointers taken before the call.
graph::CGraphTrace* CAddTraceModel::ReadVectors(const std::string& x_name, std::string y_name, bool report_errors)
{
    const std::string x = x_name.empty() ? "*" : x_name;
    const std::size_t dot = y_name.find('.');
    // The dot must come before any parenthesis: "v(x1.out)" has "(" at 1 and the dot at 4, so it
    // is no prefix. A name without "(" also qualifies, because npos is greater than any position.
    // If no analysis matches the prefix, the name is read whole.
    if (dot != std::string::npos && dot > 0 && y_name.find('(') > dot) {
        const std::string prefix = y_name.substr(0, dot);
        for (std::size_t i = 0; i < analyses_.size(); ++i) {
            if (strcasecmp(analyses_[i].c_str(), prefix.c_str()) != 0)
                continue;
            y_name.erase(0, dot + 1);
            if (analyses_[i] != analysis_text_)
                SetAnalysis(static_cast<int>(i));
            break;
        }
    }
    if (analysis_text_.empty())
        return nullptr;
    return ReadBlocks(x, y_name, report_errors);
}

// ---- Adding to the document

graphdoc::CTrovaDoc* CAddTraceModel::ActiveDocumentForAdd()
{
    graphdoc::CTrovaDoc* doc = program_.ActiveDocument();
    if (!doc)
        doc = program_.Shell().NewDocument(std::string());
    if (!doc)
        return nullptr;
    // Waveforms are not added to the Smith plot. The loop has no break, so the last other plot
    // becomes current. If the Smith plot is still current afterwards, the document had no other
    // plot and the add is refused with a beep.
    if (doc->CurrentPlot() && doc->CurrentPlot() == doc->SmithPlot()) {
        for (graph::CGraphPlot* plot : doc->Plots())
            if (plot != doc->SmithPlot())
                doc->SetCurrentPlot(plot);
        if (doc->CurrentPlot() == doc->SmithPlot()) {
            program_.Shell().Beep(graphdoc::ViewerShell::Icon::Error);
            return nullptr;
        }
    }
    return doc;
}

// Takes over the trace: it is either passed on to the document or, when no document can be made,
// freed here. Callers must not delete it after this call.
bool CAddTraceModel::AddWaveform(graph::CGraphTrace* trace, const std::string& x_modifier,
                                 const std::string& y_modifier, bool new_plot, bool add_as_trace)
{
    graphdoc::CTrovaDoc* doc = program_.ActiveDocument();
    if (!doc)
        doc = program_.Shell().NewDocument(std::string());
    if (!doc) {
        graph::CGraphTrace::DeleteVectors(trace);
        return false;
    }
    return doc->AddSourceTrace(trace, x_modifier, y_modifier, new_plot, true, add_as_trace);
}

std::string CAddTraceModel::XTextWithModifier()
{
    std::string x_text = x_selected_ ? x_selected_->text : std::string();
    if (x_modifier_visible_ && x_modifier_ >= 0 && x_modifier_ < static_cast<int>(modifiers_.size())) {
        const Modifier& m = modifiers_[static_cast<std::size_t>(x_modifier_)];
        // Only modifiers marked as own, those whose line ended in "*" in FillModifiers, become
        // part of the name. Others leave the x text unchanged.
        if (m.own && !m.text.empty())
            x_text = graphdoc::CTrovaDoc::MakeModifierName(x_text, m.text);
    }
    return x_text;
}

std::string CAddTraceModel::YModifierText() const
{
    if (!y_modifier_visible_ || y_modifier_ < 0 || y_modifier_ >= static_cast<int>(modifiers_.size()))
        return {};
    const Modifier& m = modifiers_[static_cast<std::size_t>(y_modifier_)];
    return m.own ? m.text : std::string();
}

// Decides whether the waveform can share the current plot. Without a plot or an x vector there is
// nothing to share. Otherwise the x names must match, ignoring case, or both sides must use the
// default x, and make_new_plot overrides either match.
bool CAddTraceModel::WantsNewPlot(const std::string& x_text) const
{
    graphdoc::CTrovaDoc* doc = program_.ActiveDocument();
    graph::CGraphPlot* plot = doc ? doc->CurrentPlot() : nullptr;
    graph::CGraphVector* plot_x = plot ? plot->GetXVector(false) : nullptr;
    if (!plot_x)
        return true;
    const graph::CGraphTrace* current = plot->GetCurrentTrace();
    const bool same_x = strcasecmp(plot_x->Name().c_str(), x_text.c_str()) == 0;
    // The name test alone would miss the default entry: a plot over "time" does not equal the item
    // text "default - time". An implicit x in the current trace together with a selected "default"
    // item counts as the same axis.
    const bool marked_default = current && current->GetVector(0) && current->GetVector(0)->IsImplicitX() &&
                                x_selected_ && starts_with_no_case(x_selected_->text, "default");
    return !(same_x || marked_default) || make_new_plot;
}

// Second half of an add with an explicitly chosen x. The x vector is itself read and added as a
// waveform, so that the document holds both names, and then a script "plot" command draws y
// against x.
void CAddTraceModel::FinishNamedX(bool result, const AddChoice& choice)
{
    graph::CGraphTrace* x = ReadVectors("*", choice.x_item, true);
    const std::string x_modifier = x_modifier_visible_ && x_modifier_ < static_cast<int>(modifiers_.size())
                                       ? modifiers_[static_cast<std::size_t>(x_modifier_)].text
                                       : std::string();
    if (x)
        result = AddWaveform(x, "", x_modifier, false, false);
    graphdoc::CTrovaDoc* doc = program_.ActiveDocument();
    // The command names both vectors, so it is run only if the last add succeeded and the document
    // has a script bridge.
    if (!result || !doc || !doc->Bridge())
        return;
    const std::string y = choice.y_modifier.empty()
                              ? choice.y_item
                              : graphdoc::CTrovaDoc::MakeModifierName(choice.y_item, choice.y_modifier);
    doc->Bridge()->Execute("plot " + y + " " + choice.x_text);
    doc->RefreshViewsAndScaling();
}

// Adds the selected y vector against the selected x. The target document and the plot decision are
// settled before the read, and the choice is copied into strings because y_selected_ and
// x_selected_ point into trees the read can rebuild.
void CAddTraceModel::AddUnguarded()
{
    // Texts starting with ":" are the subcircuit folders made by InsertVector, such as ":x1
    // Subcircuit", and not vectors.
    if (!y_selected_ || !x_selected_ || y_selected_->text.empty() || y_selected_->text[0] == ':')
        return;
    graphdoc::CTrovaDoc* doc = ActiveDocumentForAdd();
    if (!doc)
        return;
    doc->ClearUndoCount();
    WaitCursor wait(program_.Shell());
    // Reading may select another analysis and rebuild the trees, so the
    // choice is taken first.
    const AddChoice choice{y_selected_->text, x_selected_->text, XTextWithModifier(), YModifierText()};
    const bool default_x = starts_with_no_case(choice.x_item, "default");
    const bool new_plot = WantsNewPlot(choice.x_text);
    bool result = true;
    graph::CGraphTrace* y = ReadVectors("*", choice.y_item, true);
    if (!y)
        return;
    // A single point makes no curve, so its value is printed to the output and the trace freed
    // here. Longer traces pass to AddWaveform, which takes them over.
    if (y->GetLength(0) == 1) {
        PrintOperatingPoint(*y);
        graph::CGraphTrace::DeleteVectors(y);
    } else {
        result = AddWaveform(y, "", choice.y_modifier, new_plot, default_x);
    }
    if (!default_x)
        FinishNamedX(result, choice);
}

void CAddTraceModel::PrintOperatingPoint(const graph::CGraphTrace& trace)
{
    if (trace.GetLength(0) != 1 || !trace.GetVector(1))
        return;
    const double value = trace.GetValue(1, 0, false);
    std::string text;
    // DSP values are printed with plain "%g", other values in engineering notation with the number
    // of digits set for legends.
    if (DspFilter()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", value);
        text = buffer;
    } else {
        text = FormatEngNumberStr(value, program_.Preferences().Values().legend_digits, false);
    }
    program_.Shell().AppendOutput(trace.GetVectorName(1) + " = " + text + " " + trace.GetVector(1)->GetUnitsText() +
                                  "\r\n");
}

// ---- All test points

void CAddTraceModel::AddTestPoint(const VectorItem& item, const std::string& x_modifier, bool& first)
{
    graph::CGraphTrace* trace = ReadVectors("*", item.text, report_read_errors_);
    if (!trace) {
        // The first failed read may show its message, and later failures in the same run stay
        // quiet. AllTestPoints sets the flag again at the end.
        report_read_errors_ = false;
        return;
    }
    if (trace->GetLength(0) == 1) {
        PrintOperatingPoint(*trace);
        graph::CGraphTrace::DeleteVectors(trace);
        return;
    }
    // The flag is tested only after the single-point case, so operating-point values are printed
    // for every vector, while curves are added for test points alone.
    if (!(item.flags & kVectorTestPoint)) {
        graph::CGraphTrace::DeleteVectors(trace);
        return;
    }
    const std::string y_modifier = y_modifier_ >= 0 && y_modifier_ < static_cast<int>(modifiers_.size())
                                       ? modifiers_[static_cast<std::size_t>(y_modifier_)].text
                                       : std::string();
    AddWaveform(trace, x_modifier, y_modifier, first || make_new_plot, true);
    if (first)
        program_.pending_plot_name.clear();
    first = false;
}

void CAddTraceModel::AllTestPoints()
{
    report_read_errors_ = true;
    const std::string x_modifier = !x_tree_.empty() && (x_tree_.front().flags & kVectorComplex) ? "Real" : "";
    WaitCursor wait(program_.Shell());
    // Redrawing is locked while the traces are added one by one, and the views are refreshed once
    // after the loop.
    program_.redraw_locked = true;
    if (graphdoc::CTrovaDoc* doc = program_.ActiveDocument())
        doc->ClearUndoCount();
    if (point_count_ == 1) {
        const char* format = named_with_number(preferred_analysis_, "op")   ? "%s (operating point):\r\n"
                             : named_with_number(preferred_analysis_, "tf") ? "%s (transfer function):\r\n"
                                                                            : "%s:\r\n";
        char heading[600];
        // The name is cut to 512 characters, so that even the longest suffix, " (transfer
        // function):" with its line end, fits into the 600 bytes.
        std::snprintf(heading, sizeof heading, format, preferred_analysis_.substr(0, 512).c_str());
        program_.Shell().AppendOutput(heading);
    }
    // Reading may rebuild the trees (an analysis prefix), so the items are
    // taken first.
    const std::vector<VectorItem> items = y_tree_;
    bool first = true;
    for (const VectorItem& item : items)
        if (!item.folder)
            AddTestPoint(item, x_modifier, first);
    report_read_errors_ = true;
    program_.redraw_locked = false;
    if (graphdoc::CTrovaDoc* doc = program_.ActiveDocument())
        doc->RefreshViewsAndScaling();
}

// ---- DSP-communicator filter

std::int32_t CAddTraceModel::WriteDspValue(const std::string& name, double value)
{
    if (!DspFilter())
        return filters::kFilterInvalidAnalysis;
    // Folds the upper half of the unsigned 16-bit range into negative numbers: 40000 is sent as
    // -25536, while 32767 passes unchanged.
    if (value > 32767.0)
        value -= 65536.0;
    return filter_.WriteDspValue(name, value);
}

// A leading "?" asks the user for the name, with the rest as the prompt: "?gain" prompts with
// "gain". An empty result means no name was given, and the callers then return their fallback
// value.
std::optional<std::string> CAddTraceModel::DspName(const std::string& name)
{
    if (name.empty() || name[0] != '?')
        return name;
    return host_.PromptValue(name.substr(1));
}

std::int32_t CAddTraceModel::IsDspNode(const std::string& name)
{
    if (!DspFilter())
        return 0;
    const std::optional<std::string> asked = DspName(name);
    return asked ? filter_.FindDspNode(*asked) : 0;
}

double CAddTraceModel::GetDspValue(const std::string& name)
{
    if (!DspFilter())
        return 1.0;
    const std::optional<std::string> asked = DspName(name);
    return asked ? filter_.GetDspValue(*asked) : 1.0;
}

// Gives a value only if the vector has exactly one point. A failed read or a longer vector yields
// an empty optional. The number is copied out before the trace is freed.
std::optional<double> CAddTraceModel::ReadSingleValue(const std::string& name, bool report_errors)
{
    graph::CGraphTrace* trace = ReadVectors("*", name, report_errors);
    std::optional<double> value;
    if (trace && trace->GetLength(0) == 1 && trace->GetLength(1) >= 1)
        value = trace->GetValue(1, 0, false);
    graph::CGraphTrace::DeleteVectors(trace);
    return value;
}

double CAddTraceModel::GetDspVectorValue(const std::string& name)
{
    // The largest double stands for "no value", as it does in RunDspScript, so callers have to
    // compare with it before using the result.
    constexpr double kNoValue = std::numeric_limits<double>::max();
    if (!DspFilter() || dsp_reads_paused)
        return kNoValue;
    return ReadSingleValue(name, report_read_errors_).value_or(kNoValue);
}

std::string CAddTraceModel::GetDspValueText(const std::string& name)
{
    if (!DspFilter())
        return {};
    graph::CGraphTrace* trace = ReadVectors("*", name, true);
    std::string text;
    if (trace && trace->GetLength(1) >= 1) {
        const double value = trace->GetValue(1, 0, false);
        // Addresses outside the 32-bit range name no symbol.
        if (value > -2147483649.0 && value < 2147483648.0)
            text = filter_.GetMapSymbol(static_cast<std::int32_t>(value));
    }
    graph::CGraphTrace::DeleteVectors(trace);
    return text;
}

bool CAddTraceModel::ResetDspComm()
{
    return DspFilter() && filter_.ResetDspComm();
}

// Runs all lines but the last as commands and evaluates the last as an expression. With "a=1\r\n
// b=2\r\nc+1" it executes "a=1" and "b=2" and returns the value of "c+1". The largest double is
// returned when there is no DSP filter or document, reads are paused, or the expression gives no
// data.
double CAddTraceModel::RunDspScript(std::string text)
{
    double result = std::numeric_limits<double>::max();
    graphdoc::CTrovaDoc* doc = program_.ActiveDocument();
    if (DspFilter() && !dsp_reads_paused && doc) {
        script_read_ = true;
        std::vector<std::string> lines;
        for (std::size_t end = text.find("\r\n", 1); end != std::string::npos; end = text.find("\r\n", 1)) {
            std::string line = text.substr(0, end);
            line.erase(0, line.find_first_not_of(" \t"));
            lines.push_back(std::move(line));
            text.erase(0, end + 2);
        }
        for (const std::string& line : lines)
            doc->Bridge()->Execute(line);
        // The document's script context must be active before the expression is parsed and
        // evaluated, so that names are looked up there.
        script::ActiveScriptContext own(doc->Bridge()->Context());
        const script::Words words = script::cp_readwords(text);
        script::ParseNode* tree = words.empty() ? nullptr : script::parse_expression_list(words, 1);
        script::TreeGuard guard{tree};
        // Exactly one expression is accepted: a parse list with a second node gives no value. Of a
        // vector only the first real element counts, and it is copied before vec_gc runs.
        const script::ScriptVector* value = tree && !tree->next ? script::ft_evaluate(tree) : nullptr;
        if (value && value->has_data() && value->length > 0)
            result = value->realpart(0);
        script_read_ = false;
        script::vec_gc();
        return result;
    }
    script::vec_gc();
    return result;
}

void CAddTraceModel::CloseDspMessage()
{
    if (!dsp_message_open_)
        return;
    host_.CloseDspMessage();
    dsp_message_open_ = false;
}

void CAddTraceModel::WriteSelectedDspVariable()
{
    if (!DspFilter())
        return;
    if (!y_selected_ || y_selected_->folder || y_selected_->text.empty()) {
        host_.Beep();
        return;
    }
    const std::string name = y_selected_->text;
    // The flag comes from the "(w)" mark that FillVectorTrees strips from the name.
    if (!(y_selected_->flags & kVectorWritable)) {
        host_.MessageBox("The variable \"" + name +
                             "\" is read only.\r\nOnly variables declared with a \"share_\" prefix can be written.",
                         "Read Only");
        return;
    }
    const std::optional<double> value = host_.AskNumber(name);
    // A dismissed prompt ends quietly, and only a write that returns a nonzero code beeps.
    if (value && filter_.WriteDspValue(name, *value) != 0)
        host_.Beep();
}

} // namespace viewerdlg
