// What the viewer program shares among its graph documents: the
// preferences, the open documents and the active one, the pending plot
// name, the document numbering and the shell through which documents reach
// the windows. The program (the viewer's application, a headless runner, a
// test) makes one and every document it opens refers to it.
#pragma once

#include "platform/device_context.h"
#include "viewer/document/device_metrics.h"
#include "viewer/document/graph_doc_input.h"
#include "viewer/document/graph_preferences.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace script {
class GraphHooks;
}
namespace graph {
class CBaseLabel;
class CGraphPlot;
class CGraphTrace;
} // namespace graph

namespace graphdoc {

class CTrovaDoc;
class SuiteLink;

// The windows a document talks to: message boxes, the main frame's controls,
// the views and the Output window. Each call does nothing by default, so that
// documents live headless; the viewer program's windows bind them.
class ViewerShell {
public:
    enum class Icon { Information, Warning, Error, Question };
    virtual ~ViewerShell() = default;
    virtual void MessageBox(const std::string& /*text*/, Icon /*icon*/) {}
    virtual void Beep(Icon /*icon*/) {}
    // The document's current plot changed: cursor bar, Scaling dialog, plot combo.
    virtual void CurrentPlotChanged(CTrovaDoc& /*document*/) {}
    // Repaints every view of the document.
    virtual void UpdateViews(CTrovaDoc& /*document*/) {}
    // The Scaling dialog reloads from the document's current plot.
    virtual void ReloadScalingDialog(CTrovaDoc& /*document*/) {}
    // A document opened or closed: the plot and update-mode combos refill.
    virtual void DocumentsChanged() {}
    // Appends text to the Output window.
    virtual void AppendOutput(const std::string& /*text*/) {}
    // Lets the windows handle the messages waiting while a script runs.
    virtual void PumpMessages() {}
    // Whether the program runs with its windows (not for embedding or automation).
    virtual bool HasUserInterface() const { return false; }
    // The ProgID of the Add Waveform dialog's current filter and the text of
    // its source field.
    virtual std::string AddTraceFilterProgId() const { return {}; }
    virtual std::string AddTraceSourceText() const { return {}; }

    // --- Updates and Save As Script
    virtual void SetWaitCursor(bool /*on*/) {}
    // The update mode or its rules changed: the main frame's combo refills.
    virtual void UpdateModesChanged() {}
    // The application's New command: a new graph document becomes active.
    virtual void NewDocument() {}
    // The analyses of the Add Waveform dialog's list and the selected one.
    virtual std::vector<std::string> AddTraceAnalyses() const { return {}; }
    virtual std::string AddTraceSelectedAnalysis() const { return {}; }
    // A message box with its own caption; a shell without captions shows
    // the text as a plain message box.
    virtual void MessageBoxCaptioned(const std::string& text, const std::string& /*caption*/, Icon icon)
    {
        MessageBox(text, icon);
    }

    // --- Drawing the document: its views and the embedded item.
    // What the screen reports about itself.
    virtual platform::DeviceCaps ScreenCaps() const { return {}; }
    // The vertical logical resolution of the screen that the document's
    // first view recorded at its first update.
    virtual int ScreenLogicalDpiY(const CTrovaDoc& /*document*/) const { return 96; }
    // Whether the document is edited in place inside its container.
    virtual bool IsInPlaceActive(const CTrovaDoc& /*document*/) const { return false; }
    // The embedded item takes the drawing's size (hundredths of a millimetre).
    virtual void SetEmbeddedExtent(CTrovaDoc& /*document*/, int /*cx*/, int /*cy*/) {}
    // A device context over the first view's client area (null: no view).
    virtual std::unique_ptr<platform::DeviceContext> ViewClientDc(CTrovaDoc& /*document*/) { return nullptr; }
    // Repaints a rectangle of the first view (client pixels).
    virtual void InvalidateViewRect(CTrovaDoc& /*document*/, const platform::Rect32& /*rect*/) {}
    // Height of the first view's client area in pixels (0: unknown).
    virtual int ViewClientHeight(const CTrovaDoc& /*document*/) const { return 0; }

    // --- Script callbacks: prompts, the cursor bar's accumulator, documents
    // A message box with OK and Cancel under the title; false for Cancel.
    virtual bool AskOkCancel(const std::string& /*text*/, const std::string& /*title*/) { return true; }
    // The text of the cursor bar's accumulator field, and writing it.
    virtual std::string AccumulatorText() const { return {}; }
    virtual void SetAccumulatorText(const std::string& /*text*/) {}
    // The client size of the document's first view, in pixels.
    virtual platform::Point32 ViewClientSize(const CTrovaDoc& /*document*/) const { return {1000, 1000}; }
    // Whether the application is closing (a quit waits among its messages).
    virtual bool QuitRequested() const { return false; }
    // --- Undo, removal and copying traces between documents
    // The Scaling dialog's link controls follow the document's master-trace link.
    virtual void UpdateLinkControls(CTrovaDoc& /*document*/) {}
    // The document's first view's frame becomes the active one of the main window.
    virtual void ActivateDocument(CTrovaDoc& /*document*/) {}
    // The framework's New command: a new document (titled title when it is
    // not empty), or null when none was made.
    virtual CTrovaDoc* NewDocument(const std::string& /*title*/) { return nullptr; }
    // The whole data source of the Add Waveform dialog's current filter
    // (whole: false gives its folder).
    virtual std::string AddWaveformSource(bool /*whole*/) const { return {}; }
    // The script command setsource: the Add Waveform dialog opens the named
    // data source (already open: nothing to do); false when it cannot.
    virtual bool OpenWaveformSource(const std::string& /*name*/) { return false; }

    // --- Suite link, parameter values and value prompts (suite_link.h,
    // parameter_values.h). The program's link to the launcher's mailbox
    // (null: none).
    virtual SuiteLink* GetSuiteLink() const { return nullptr; }
    // The prompts of the scripts; each returns false for Cancel. A parameter
    // the parameter file did not give (the reason may be empty):
    virtual bool PromptParameterValue(const std::string& /*name*/, const std::string& /*reason*/,
                                      std::string& /*answer*/)
    {
        return false;
    }
    // One real or complex value for the prompt:
    virtual bool PromptValue(const std::string& /*prompt*/, std::string& /*answer*/) { return false; }
    // One text per name (answers: in the order of names, none empty):
    virtual bool PromptValues(const std::vector<std::string>& /*names*/, const std::vector<std::string>& /*prompts*/,
                              std::vector<std::string>& /*answers*/)
    {
        return false;
    }
    // The significant digits and maximum y scales dialogs, opened with the
    // current values; false for Cancel.
    virtual bool AskSignificantDigits(int& /*calc_digits*/, int& /*legend_digits*/) { return false; }
    virtual bool AskMaxScales(int& /*max_scales*/) { return false; }
    // The calculation digits changed: the cursor bar shows its values anew.
    virtual void CursorValuesChanged() {}

    // --- Mouse and keyboard of the graph view
    // The first status-bar pane shows the text (empty: the idle message).
    virtual void SetStatusText(const std::string& /*text*/) {}
    // Runs a menu command of the document's windows (DocumentCommand ids).
    virtual void RunDocumentCommand(CTrovaDoc& /*document*/, int /*id*/) {}
    // Opens the text editor of a label.
    virtual void EditTextLabel(CTrovaDoc& /*document*/, graph::CBaseLabel* /*label*/) {}
    // The selected traces of the current plot start a drag to other plots or programs.
    virtual void BeginTraceDrag(CTrovaDoc& /*document*/) {}
    // The main frame's script hot keys; whether the key was taken.
    virtual bool ScriptHotKey(int /*key*/, int /*repeat*/, unsigned /*flags*/) { return false; }
    // The cursor control bar refills from the document, or shows a cursor
    // being dragged (y DBL_MAX: no value).
    virtual void UpdateCursorBar(CTrovaDoc& /*document*/) {}
    virtual void CursorBarDrag(CTrovaDoc& /*document*/, int /*number*/, double /*x*/, double /*y*/) {}
    // Cursor 1 was dragged: the digital viewer's cursor row follows.
    virtual void DigitalCursorMoved(CTrovaDoc& /*document*/) {}
    // The mouse moved over a graph: the main frame clears its repaint and
    // message marks.
    virtual void MouseMovedOverGraph(CTrovaDoc& /*document*/) {}

    // --- Fonts, margins, command scripts, rename, master link and Export
    // Waveforms: the dialogs these document commands run. Each returns true
    // for OK with the answers written back; the default is Cancel.
    struct MarginsAnswer {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    // The Set Margins dialog, in tenths of an inch.
    virtual bool RunMarginsDialog(CTrovaDoc& /*document*/, MarginsAnswer& /*margins*/) { return false; }
    struct FontAnswer {
        platform::LogFont font{};
        std::uint32_t colour = 0;
        std::string title;
        int choices = 2;  // how many of the three size choices are offered
        int choice = 0;   // 0 reduce when space is short, 1 fixed, 2 as the document says
        std::string note; // empty: no note line
    };
    // The font dialog with the size choices.
    virtual bool RunFontDialog(CTrovaDoc& /*document*/, FontAnswer& /*answer*/) { return false; }
    // The Rename Plot dialog (it renames through CTrovaDoc::RenamePlotByScript).
    virtual bool RunRenamePlotDialog(CTrovaDoc& /*document*/) { return false; }
    struct ExportWaveformsAnswer {
        std::string names; // the vectors, joined by CR LF
        int length = 0;
        bool linearize_allowed = false;
        std::string units_text;
        double x_span = 0;
        bool linearize = false;
        int points = 101;
        std::string path;
    };
    // The Export Waveforms dialog and the file dialog after it.
    virtual bool RunExportWaveformsDialog(CTrovaDoc& /*document*/, ExportWaveformsAnswer& /*answer*/) { return false; }
    struct LabelTextAnswer {
        std::string text;
        platform::LogFont font{};
        std::uint32_t text_colour = 0;
        std::uint32_t background_colour = 0xFFFFFF;
        bool border = true;
        bool transparent = false;
        bool rotated = false;
        int justification = 0;
        int font_mode = 2;
        bool has_master_trace = false; // offers "Make Auto Label, Linked to Master Trace..."
    };
    // The label text dialog.
    virtual bool RunLabelTextDialog(CTrovaDoc& /*document*/, LabelTextAnswer& /*answer*/) { return false; }
    struct RichLabelAnswer {
        std::string rich_text;
        int width = 0, height = 0;
        bool border = true;
        std::uint32_t background_colour = 0xFFFFFF;
    };
    // The rich text label dialog.
    virtual bool RunRichLabelDialog(CTrovaDoc& /*document*/, RichLabelAnswer& /*answer*/) { return false; }
    // The Command window's text.
    virtual std::string CommandWindowText() const { return {}; }
    // A script run from the document starts or ends: tool bars show Abort.
    virtual void ScriptRunningChanged(bool /*running*/) {}

    // --- Document commands: drag of traces, dialogs of the properties
    // commands and the program-wide settings they change. Each dialog call
    // answers "cancelled" (false) by default.
    // Runs the drag of a payload (format name and bytes) from the document;
    // 0 nothing dropped, 1 copied, 2 moved.
    virtual int RunTraceDrag(CTrovaDoc& /*document*/, const std::string& /*format*/,
                             const std::vector<std::uint8_t>& /*bytes*/)
    {
        return 0;
    }
    // The rescale mode changed: the Add Waveform dialog shows it.
    virtual void RescaleModeChanged(int /*mode*/) {}
    // The Trova File Properties dialog (CFilePropertiesDlg) over the document.
    virtual void RunFileProperties(CTrovaDoc& /*document*/) {}
    // The Trace Properties dialog (CTracePropertiesDlg) for the trace (null:
    // none); true when it ended with OK (its edits are made then).
    virtual bool RunTraceProperties(CTrovaDoc& /*document*/, graph::CGraphTrace* /*trace*/) { return false; }
    // The Edit Axis Legends dialog (CAxisLegendsDlg) of the plot, opened on
    // legend entry sequence; true for OK (its edits are made then).
    virtual bool RunAxisLegends(CTrovaDoc& /*document*/, graph::CGraphPlot* /*plot*/, int /*sequence*/)
    {
        return false;
    }
    // A cursor bar button (1168 to 1175) run for a menu command, and a
    // value field's text (1178 to 1183) as the bar shows it.
    virtual void CursorBarCommand(CTrovaDoc& /*document*/, int /*bar_id*/) {}
    virtual std::string CursorBarField(const CTrovaDoc& /*document*/, int /*bar_id*/) const { return {}; }
    // The second status-bar pane shows the text.
    virtual void SetStatusPaneText(const std::string& /*text*/) {}
    // The cursor bar's accumulator was set by a command (not typed).
    virtual void SetAccumulatorFromCommand(const std::string& text) { SetAccumulatorText(text); }

    // --- Trace creation from script commands: a vector a script names,
    // read afresh from the Add Waveform dialog's data source.
    struct SourceVectorRead {
        // y against x as the source holds them; the caller's, freed with
        // graph::CGraphTrace::DeleteVectors. Null when nothing was read.
        graph::CGraphTrace* trace = nullptr;
        std::string reason; // why nothing was read
    };
    // x_name empty: the analysis's own x. By default no source is reachable.
    virtual SourceVectorRead ReadSourceVector(const std::string& /*x_name*/, const std::string& /*y_name*/)
    {
        return {nullptr, "no data source"};
    }

    // --- Label dialogs: the auto-label box of the Label Text dialog
    // (graph_doc_text_label.cpp, graph_doc_measure_cmds.cpp)
    // What "Make Auto Label, Linked to Master Trace..." chose: the master
    // cursor and which values of the master trace and of this trace show.
    struct AutoLabelAnswer {
        bool on = false;
        bool master_x = false, master_y = false, this_x = false, this_y = false;
        int cursor = 0;
    };
    // The Label Text dialog with its auto-label box (offered when
    // answer.has_master_trace): build_text gives the label text of a choice.
    // A shell without the box runs the plain dialog.
    virtual bool RunAutoLabelTextDialog(CTrovaDoc& document, LabelTextAnswer& answer, AutoLabelAnswer& /*auto_label*/,
                                        const std::function<std::string(const AutoLabelAnswer&)>& /*build_text*/)
    {
        return RunLabelTextDialog(document, answer);
    }
};

// A shell that keeps what it was told, for tests and headless runs that
// report their messages afterwards.
class RecordingViewerShell : public ViewerShell {
public:
    void MessageBox(const std::string& text, Icon) override { messages.push_back(text); }
    void Beep(Icon) override { ++beeps; }
    void CurrentPlotChanged(CTrovaDoc&) override { ++plot_changes; }
    void UpdateViews(CTrovaDoc&) override { ++view_updates; }
    void AppendOutput(const std::string& text) override { output += text; }
    std::string AddTraceFilterProgId() const override { return filter_prog_id; }
    std::string AddTraceSourceText() const override { return source_text; }
    // --- Drawing the document
    platform::DeviceCaps ScreenCaps() const override { return screen; }
    bool IsInPlaceActive(const CTrovaDoc&) const override { return in_place_active; }
    void SetEmbeddedExtent(CTrovaDoc&, int cx, int cy) override { embedded_extents.push_back({cx, cy}); }
    void InvalidateViewRect(CTrovaDoc&, const platform::Rect32& rect) override { invalidated.push_back(rect); }
    void ReloadScalingDialog(CTrovaDoc&) override { ++scaling_reloads; }
    platform::DeviceCaps screen{};
    bool in_place_active = false;
    std::vector<platform::Size32> embedded_extents;
    std::vector<platform::Rect32> invalidated;
    int scaling_reloads = 0;
    void UpdateLinkControls(CTrovaDoc&) override { ++link_control_updates; }
    void ActivateDocument(CTrovaDoc& document) override { activated.push_back(&document); }
    CTrovaDoc* NewDocument(const std::string& title) override { return make_document ? make_document(title) : nullptr; }
    std::string AddWaveformSource(bool whole) const override { return whole ? waveform_source : waveform_folder; }

    std::vector<std::string> messages;
    int beeps = 0;
    int plot_changes = 0;
    int view_updates = 0;
    std::string output;
    std::string filter_prog_id;
    std::string source_text;

    // --- Updates and Save As Script
    void SetWaitCursor(bool on) override { wait_cursor_on = on; }
    void UpdateModesChanged() override { ++mode_refills; }
    void NewDocument() override { ++new_documents; }
    std::vector<std::string> AddTraceAnalyses() const override { return analyses; }
    std::string AddTraceSelectedAnalysis() const override { return selected_analysis; }
    void MessageBoxCaptioned(const std::string& text, const std::string& caption, Icon) override
    {
        messages.push_back(text);
        captions.push_back(caption);
    }
    bool wait_cursor_on = false;
    int mode_refills = 0;
    int new_documents = 0;
    std::vector<std::string> analyses;
    std::string selected_analysis;
    std::vector<std::string> captions;

    // --- Script callbacks
    bool AskOkCancel(const std::string& text, const std::string& title) override
    {
        messages.push_back(title + ": " + text);
        return ok_answer;
    }
    std::string AccumulatorText() const override { return accumulator; }
    void SetAccumulatorText(const std::string& text) override { accumulator = text; }
    void PumpMessages() override { ++pumps; }
    bool QuitRequested() const override { return quit && pumps >= quit_after_pumps; }
    bool quit = false;
    int quit_after_pumps = 0;
    int pumps = 0;
    bool ok_answer = true;
    std::string accumulator;
    int link_control_updates = 0;
    std::vector<CTrovaDoc*> activated;
    std::function<CTrovaDoc*(const std::string&)> make_document;
    std::string waveform_source;
    std::string waveform_folder;

    // --- Suite link, parameter values and value prompts: each prompt is
    // recorded ("name|reason", the prompt, the names joined by "|") and
    // answered from the front of its queue (Cancel when it is empty).
    SuiteLink* GetSuiteLink() const override { return linked_suite; }
    bool PromptParameterValue(const std::string& name, const std::string& reason, std::string& answer) override
    {
        value_prompts.push_back(name + "|" + reason);
        return TakePromptAnswer(answer);
    }
    bool PromptValue(const std::string& prompt, std::string& answer) override
    {
        value_prompts.push_back(prompt);
        return TakePromptAnswer(answer);
    }
    bool PromptValues(const std::vector<std::string>& names, const std::vector<std::string>&,
                      std::vector<std::string>& answers) override
    {
        std::string joined;
        for (const std::string& name : names)
            joined += (joined.empty() ? "" : "|") + name;
        value_prompts.push_back(joined);
        if (grid_prompt_answers.empty())
            return false;
        answers = grid_prompt_answers.front();
        grid_prompt_answers.erase(grid_prompt_answers.begin());
        return true;
    }
    bool AskSignificantDigits(int& calc_digits, int& legend_digits) override
    {
        ++digits_dialogs;
        if (digits_answer.empty())
            return false;
        calc_digits = digits_answer[0];
        legend_digits = digits_answer[1];
        return true;
    }
    bool AskMaxScales(int& max_scales) override
    {
        ++scales_dialogs;
        if (max_scales_answer <= 0)
            return false;
        max_scales = max_scales_answer;
        return true;
    }
    void CursorValuesChanged() override { ++cursor_value_refreshes; }
    bool TakePromptAnswer(std::string& answer)
    {
        if (prompt_answers.empty())
            return false;
        answer = prompt_answers.front();
        prompt_answers.erase(prompt_answers.begin());
        return true;
    }
    SuiteLink* linked_suite = nullptr;
    std::vector<std::string> value_prompts;
    std::vector<std::string> prompt_answers;
    std::vector<std::vector<std::string>> grid_prompt_answers;
    std::vector<int> digits_answer; // {calc, legend}; empty: Cancel
    int max_scales_answer = 0;      // 0: Cancel
    int digits_dialogs = 0;
    int scales_dialogs = 0;
    int cursor_value_refreshes = 0;

    // --- Mouse and keyboard of the graph view
    void SetStatusText(const std::string& text) override { status_texts.push_back(text); }
    void RunDocumentCommand(CTrovaDoc&, int id) override { commands.push_back(id); }
    void EditTextLabel(CTrovaDoc&, graph::CBaseLabel* label) override { edited_labels.push_back(label); }
    void BeginTraceDrag(CTrovaDoc&) override { ++trace_drags; }
    bool ScriptHotKey(int key, int, unsigned) override
    {
        hot_keys.push_back(key);
        return hot_key_answer;
    }
    void UpdateCursorBar(CTrovaDoc&) override { ++cursor_bar_refills; }
    void CursorBarDrag(CTrovaDoc&, int number, double x, double) override { cursor_bar_drags.push_back({number, x}); }
    void DigitalCursorMoved(CTrovaDoc&) override { ++digital_cursor_moves; }
    std::vector<std::string> status_texts;
    std::vector<int> commands;
    std::vector<graph::CBaseLabel*> edited_labels;
    int trace_drags = 0;
    std::vector<int> hot_keys;
    bool hot_key_answer = false;
    int cursor_bar_refills = 0;
    std::vector<std::pair<int, double>> cursor_bar_drags;
    int digital_cursor_moves = 0;

    // --- Fonts, margins, command scripts, rename, master link and Export
    // Waveforms: each dialog records its call and answers from its field
    // (none: Cancel).
    bool RunMarginsDialog(CTrovaDoc&, MarginsAnswer& margins) override
    {
        ++margins_dialogs;
        if (margins_answer)
            margins = *margins_answer;
        return margins_answer.has_value();
    }
    bool RunFontDialog(CTrovaDoc&, FontAnswer& answer) override
    {
        font_dialogs.push_back(answer);
        if (font_answer)
            answer = *font_answer;
        return font_answer.has_value();
    }
    bool RunRenamePlotDialog(CTrovaDoc& document) override
    {
        ++rename_dialogs;
        return rename_action ? rename_action(document) : false;
    }
    bool RunExportWaveformsDialog(CTrovaDoc&, ExportWaveformsAnswer& answer) override
    {
        export_dialogs.push_back(answer);
        if (export_answer)
            answer = *export_answer;
        return export_answer.has_value();
    }
    std::string CommandWindowText() const override { return command_text; }
    void ScriptRunningChanged(bool running) override { script_running_marks.push_back(running); }
    int margins_dialogs = 0;
    std::optional<MarginsAnswer> margins_answer;
    std::vector<FontAnswer> font_dialogs;
    std::optional<FontAnswer> font_answer;
    int rename_dialogs = 0;
    std::function<bool(CTrovaDoc&)> rename_action;
    std::vector<ExportWaveformsAnswer> export_dialogs;
    std::optional<ExportWaveformsAnswer> export_answer;
    std::string command_text;
    std::vector<bool> script_running_marks;
    bool RunLabelTextDialog(CTrovaDoc&, LabelTextAnswer& answer) override
    {
        label_dialogs.push_back(answer);
        if (label_answer)
            answer = *label_answer;
        return label_answer.has_value();
    }
    std::vector<LabelTextAnswer> label_dialogs;
    std::optional<LabelTextAnswer> label_answer;

    // --- Document commands
    int RunTraceDrag(CTrovaDoc&, const std::string& format, const std::vector<std::uint8_t>& bytes) override
    {
        dragged_format = format;
        dragged_bytes = bytes;
        return drag_result;
    }
    void RescaleModeChanged(int mode) override { rescale_modes.push_back(mode); }
    void RunFileProperties(CTrovaDoc&) override { ++file_property_dialogs; }
    bool RunTraceProperties(CTrovaDoc&, graph::CGraphTrace* trace) override
    {
        property_traces.push_back(trace);
        return trace_properties_answer;
    }
    bool RunAxisLegends(CTrovaDoc&, graph::CGraphPlot*, int sequence) override
    {
        legend_sequences.push_back(sequence);
        return false;
    }
    void CursorBarCommand(CTrovaDoc&, int bar_id) override { bar_commands.push_back(bar_id); }
    std::string CursorBarField(const CTrovaDoc&, int bar_id) const override
    {
        const auto found = bar_fields.find(bar_id);
        return found == bar_fields.end() ? std::string() : found->second;
    }
    void SetStatusPaneText(const std::string& text) override { status_pane = text; }
    std::string dragged_format;
    std::vector<std::uint8_t> dragged_bytes;
    int drag_result = 0;
    std::vector<int> rescale_modes;
    int file_property_dialogs = 0;
    std::vector<graph::CGraphTrace*> property_traces;
    bool trace_properties_answer = false;
    std::vector<int> legend_sequences;
    std::vector<int> bar_commands;
    std::map<int, std::string> bar_fields;
    std::string status_pane;

    // --- Trace creation from script commands: each read is recorded as
    // "x|y" and answered by source_reader (nothing read without one).
    SourceVectorRead ReadSourceVector(const std::string& x_name, const std::string& y_name) override
    {
        source_reads.push_back(x_name + "|" + y_name);
        return source_reader ? source_reader(x_name, y_name) : ViewerShell::ReadSourceVector(x_name, y_name);
    }
    std::vector<std::string> source_reads;
    std::function<SourceVectorRead(const std::string&, const std::string&)> source_reader;

    // --- Label dialogs: each run is kept with what it was preset with; the
    // auto-label answer (when set) is applied and its text built.
    bool RunAutoLabelTextDialog(CTrovaDoc& document, LabelTextAnswer& answer, AutoLabelAnswer& auto_label,
                                const std::function<std::string(const AutoLabelAnswer&)>& build_text) override
    {
        if (auto_label_answer && label_answer) {
            auto_label = *auto_label_answer;
            auto_label_texts.push_back(build_text(auto_label));
        }
        return RunLabelTextDialog(document, answer);
    }
    bool RunRichLabelDialog(CTrovaDoc&, RichLabelAnswer& answer) override
    {
        rich_dialogs.push_back(answer);
        if (rich_answer)
            answer = *rich_answer;
        return rich_answer.has_value();
    }
    std::optional<AutoLabelAnswer> auto_label_answer;
    std::vector<std::string> auto_label_texts;
    std::vector<RichLabelAnswer> rich_dialogs;
    std::optional<RichLabelAnswer> rich_answer;
};

class ViewerProgram {
public:
    // program_folder: the install root's viewer folder (unit rules, scripts).
    explicit ViewerProgram(ViewerShell* shell = nullptr, std::string program_folder = {});
    ~ViewerProgram();
    ViewerProgram(const ViewerProgram&) = delete;
    ViewerProgram& operator=(const ViewerProgram&) = delete;

    ViewerShell& Shell() const { return *shell_; }
    GraphPreferences& Preferences() { return preferences_; }
    const GraphPreferences& Preferences() const { return preferences_; }
    const std::string& ProgramFolder() const { return program_folder_; }
    // The interpreter's calls into the documents, shared by every document's context.
    script::GraphHooks* GetGraphHooks() const { return graph_hooks_.get(); }

    // Open documents, in the order they were made.
    const std::vector<CTrovaDoc*>& Documents() const { return documents_; }
    bool IsDocumentOpen(const CTrovaDoc* document) const;
    CTrovaDoc* ActiveDocument() const { return active_; }
    void SetActiveDocument(CTrovaDoc* document) { active_ = document; }
    // The document a call from the interpreter names, or the active one when
    // it names none or one that is no longer open.
    CTrovaDoc* DocumentOrActive(CTrovaDoc* document) const;
    // The open document with that title (ignoring case), or null.
    CTrovaDoc* FindDocumentByTitle(const std::string& title) const;

    // The name the next plot made by a script or an import takes (empty: none).
    std::string pending_plot_name;
    // While set, documents do not repaint their views.
    bool redraw_locked = false;

    // --- Updates: set while a document updates its traces from new data
    // (the trace-making calls then read fresh data from the source).
    bool updating = false;
    // The update a script's update command asked for: it runs when the
    // script line that asked has ended, since the update runs script lines
    // of its own (empty: none asked).
    std::function<void()> requested_update;

    // --- Drawing: the metrics of the device drawn on last.
    DeviceMetrics device_metrics;

    // --- Script callbacks: the vector-update flag that print, assertvalid
    // and the plot command set while they evaluate.
    int script_update_flag = 0;

    // Registration of documents (their constructors and destructors): the
    // number a new document takes; numbering starts again at 1 when the last
    // document goes.
    int RegisterDocument(CTrovaDoc* document);
    void UnregisterDocument(CTrovaDoc* document);

private:
    ViewerShell default_shell_;
    ViewerShell* shell_;
    std::string program_folder_;
    GraphPreferences preferences_;
    std::unique_ptr<script::GraphHooks> graph_hooks_;
    std::vector<CTrovaDoc*> documents_;
    CTrovaDoc* active_ = nullptr;
    int next_document_number_ = 1;

public:
    // --- Mouse and keyboard of the graph views
    // The modifier keys of the last button press (the view keeps them).
    InputModifiers input_modifiers;
    // The status text that comes back when a drag ends (empty: the idle message).
    std::string resting_status_text;
    // The two cursors the cursor control bar controls.
    int FirstCursor = 0;
    int SecondCursor = 1;
    // Whether the cursor bar's toggles show the first and the second cursor.
    bool FirstCursorShown = true;
    bool SecondCursorShown = true;
    bool CursorShown(int number) const
    {
        return number == FirstCursor ? FirstCursorShown : number == SecondCursor ? SecondCursorShown : true;
    }

    // --- Command scripts: set while a script started by a document runs.
    bool script_running = false;

    // --- Document commands: the cursor menu's flags, the cursor bar's
    // visibility and the drag in progress.
    bool default_cursors_shown = false;
    bool non_default_cursors_shown = false;
    bool cursor_bar_visible = true;
    bool trace_drag_busy = false;
    // The plot whose traces are being dragged (null: no drag).
    const void* trace_drag_source = nullptr;

    // --- Trace creation from script commands: set while the print command
    // evaluates an expression a second time after it failed once; the
    // documents then read the vectors a script names from the data source
    // before they look at the interpreter's data.
    bool retry_from_source = false;
};

} // namespace graphdoc
