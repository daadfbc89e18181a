// The margins, running command scripts for the document, renaming plots
// and vectors, and the Highlight Zero button.
#include "viewer/document/graph_doc.h"

#include "common/text_utils.h"
#include "platform/byte_stream.h"
#include "script/script.h"
#include "viewer/document/script_bridge.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/graph_vector.h"

#include <algorithm>
#include <cctype>

namespace graphdoc {

namespace {

// The undo record keeps each margin in one byte.
int clamp_margin(int tenths)
{
    // For example, 300 becomes 255 and -5 becomes 0.
    return std::clamp(tenths, 0, 255);
}

} // namespace

void CTrovaDoc::OnMargins()
{
    if (!current_plot_)
        return;
    ViewerShell::MarginsAnswer answer{margin_left_, margin_top_, margin_right_, margin_bottom_};
    if (!Shell().RunMarginsDialog(*this, answer))
        return;
    // Clamping comes before the comparison, so an answer of 300 with a margin already at 255
    // counts as no change and leaves no undo record.
    const int left = clamp_margin(answer.left), top = clamp_margin(answer.top);
    const int right = clamp_margin(answer.right), bottom = clamp_margin(answer.bottom);
    if (left == margin_left_ && top == margin_top_ && right == margin_right_ && bottom == margin_bottom_)
        return;
    undo_sequence_ = 0;
    // RecordMargins gets no arguments, so it must run while the members still hold the old
    // margins.
    RecordMargins();
    margin_left_ = left;
    margin_top_ = top;
    margin_right_ = right;
    margin_bottom_ = bottom;
    RefreshViewsAndScaling();
    SetModifiedFlag();
}

void CTrovaDoc::OnDoCommandScript()
{
    std::string text = Shell().CommandWindowText();
    // A lone semicolon is left in place, and only one is removed: "a;;" runs as "a;".
    if (text.size() > 1 && text.back() == ';') {
        text.pop_back();
        Shell().Beep(ViewerShell::Icon::Information);
        Shell().AppendOutput("WARNING: A trailing semicolon was removed.\n");
    }
    RunScriptText(text);
}

void CTrovaDoc::OnAbortCommandScript()
{
    if (!bridge_)
        return;
    // The document's own script context is made the active one before the flag is set, so the
    // abort is aimed at this document's script.
    script::ActiveScriptContext own(bridge_->Context());
    script::abort_flag_set(true);
}

void CTrovaDoc::RunScriptText(const std::string& text)
{
    if (!bridge_)
        return;
    // The undo count is cleared before the run, and TakeAllTraceUndo follows once the script has
    // finished.
    ClearUndoCount();
    program_.script_running = true;
    Shell().ScriptRunningChanged(true);
    Shell().SetWaitCursor(true);
    bool changed = false;
    bridge_->Execute(text, &changed);
    if (changed && current_plot_ && current_plot_->GetCurrentTrace()) {
        // The x limits of the current trace are worked out again before the redraw below, which
        // would otherwise scale to the values from before the script.
        if (graph::CGraphVector* x = current_plot_->GetCurrentTrace()->GetVector(0))
            x->ComputeLimits();
    }
    Shell().SetWaitCursor(false);
    program_.script_running = false;
    Shell().ScriptRunningChanged(false);
    bridge_->ShowPendingOutput();
    UpdateCursorBar();
    TakeAllTraceUndo();
    // The redraw depends on the script reporting a change, but the document is marked modified
    // after any run while it has plots.
    if (changed)
        RefreshViewsAndScaling();
    if (!plots_.empty())
        SetModifiedFlag();
}

bool CTrovaDoc::RunScriptFile(const std::string& path)
{
    std::string text;
    try {
        // A failed read arrives as an exception and turns into false. Once the text is read the
        // result is true, whatever the script itself does.
        const std::vector<std::uint8_t> bytes = platform::readWholeFile(path);
        text.assign(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return false; // an unreadable script file is ignored
    }
    RunScriptText(text);
    return true;
}

void CTrovaDoc::OnRenamePlot()
{
    if (plots_.empty())
        return;
    ClearUndoCount();
    if (!Shell().RunRenamePlotDialog(*this))
        return;
    RefreshViewsAndScaling();
    SetModifiedFlag();
}

std::optional<std::string> CTrovaDoc::VectorNameForScript(const std::string& name)
{
    // One word of a command line: a blank or control character would end
    // it, a double quote open a quoted stretch, a semicolon start another
    // command.
    const bool usable = !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, bytes above 0x7F would be negative and fail the test against the
        // blank; the cast lets accented letters through.
        const auto u = static_cast<unsigned char>(c);
        return u <= ' ' || u == 0x7F || c == '"' || c == ';' || c == kScriptQuotedDoubleQuote;
    });
    if (!usable)
        return std::nullopt;
    return name;
}

bool CTrovaDoc::RenameVectorByScript(const std::string& old_name, const std::string& new_name)
{
    const auto from = VectorNameForScript(old_name);
    const auto to = VectorNameForScript(new_name);
    // Both names are checked before the command is put together. If both are unusable, the message
    // shows the old one.
    if (!from || !to) {
        Shell().MessageBox("The name '" + (!from ? old_name : new_name) +
                               "' cannot be used: names may not contain blanks, quotes or semicolons.",
                           ViewerShell::Icon::Warning);
        return false;
    }
    if (!bridge_)
        return false;
    // Execute reports success as 0, so the comparison turns it into true.
    return bridge_->Execute("rename " + *from + " " + *to) == 0;
}

int CTrovaDoc::TrimCurrentPlotCursors(int first)
{
    return current_plot_ ? current_plot_->TrimCursorTable(first) : 0;
}

void CTrovaDoc::OnHighlightZero(bool pressed)
{
    if (current_plot_)
        current_plot_->HighlightZero(pressed);
}

} // namespace graphdoc
