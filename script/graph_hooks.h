// The calls the interpreter makes into the viewer's graph documents. The
// graph document fills this interface; until then (and in the command-line
// runner) the default answers below stand for "no document", and the tests
// use RecordingGraphHooks, which records every call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace script {

struct ScriptVector;
struct ScriptPlot;

// A vector's link to the graph trace that shows it: 0 none, 1 shown only as
// an x scale, any other value a trace handle of the graph side.
using GraphLink = std::uintptr_t;
// Handles of a graph document and of a graph plot area, owned by the graph side.
using DocumentRef = std::uintptr_t;
using GraphPlotRef = std::uintptr_t;

class GraphHooks {
public:
    virtual ~GraphHooks() = default;

    // Pending plot name of the document (empty: none).
    virtual std::string doc_title() { return {}; }
    virtual void clear_pending_name() {}
    // The name under which the next interpreter plot is to be made.
    virtual void new_plot(const std::string& /*name*/) {}
    // The current interpreter plot changed; non-zero when a document holds its graph plot.
    virtual int rename_plot() { return 0; }
    // The interpreter made the plot current, for good or while it evaluates
    // a function of the plot's vectors.
    virtual void plot_made_current(ScriptPlot& /*plot*/) {}
    virtual void make_plot(const std::string& /*name*/, ScriptPlot* /*plot*/) {}
    // --- Transforms and newplot: deleting a shown vector, naming a graph plot.
    // Deletes the vector a trace shows through the document; false when the
    // document refuses (or there is none).
    virtual bool delete_vector(ScriptVector* /*v*/) { return false; }
    // Gives the graph plot that shows the current plot the name, made unique;
    // 0 when no document holds a graph plot for it.
    virtual int name_plot(const std::string& /*name*/) { return 0; }
    // The vector that carries the data of the trace the vector's name denotes,
    // or null when no trace has that name.
    virtual ScriptVector* vector_from_trace(ScriptVector* /*v*/, bool /*plot_given*/, int /*flag*/) { return nullptr; }
    virtual void vector_replaced(ScriptVector* /*v*/) {}
    virtual void vector_scaled(ScriptPlot* /*plot*/, ScriptVector* /*v*/) {}
    virtual void vector_updated(const ScriptVector* /*old_copy*/, ScriptVector* /*v*/) {}
    virtual void scale_replaced(ScriptVector* /*new_v*/, ScriptVector* /*old_v*/) {}
    virtual void vector_changed(ScriptVector* /*v*/) {}
    virtual void rename_trace(ScriptVector* /*v*/, const std::string& /*name*/) {}
    // --- Plot and vector commands (destroy, plot, plotf, rename, setunits ...)
    // Removes the plot's graph plot and destroys the plot with its data; false
    // when no document shows the plot (the interpreter then destroys it).
    virtual bool destroy_plot(ScriptPlot* /*plot*/) { return false; }
    // Deletes the trace that shows the vector (null: the current selection).
    virtual void destroy_trace(ScriptPlot* /*plot*/, ScriptVector* /*v*/) {}
    // 1 when the plot has a graph plot that already holds traces.
    virtual int graph_plot_in_use(ScriptPlot* /*plot*/) { return 0; }
    // Whether new traces use the interpreter plot's own default scale.
    virtual void set_same_scale(int /*flag*/) {}
    // Stores the vector-update flag read while traces are rebuilt; returns it.
    virtual int set_update_flag(int flag) { return flag; }
    // A name that no graph trace of the document uses (the name itself: none).
    virtual std::string unique_name(const std::string& name) { return name; }
    // Copies the trace that shows the vector into the named (empty: a new)
    // document and graph plot; false when it could not.
    virtual bool copy_to_document(ScriptVector* /*v*/, const std::string& /*document*/, const std::string& /*plot*/)
    {
        return false;
    }
    // The symbol the DSP co-simulation filter maps to the address (empty: none).
    virtual std::string map_symbol(const std::string& /*address*/) { return {}; }
    // Sets the units through the trace that shows the vector; false when no
    // trace shows it.
    virtual bool set_units(ScriptVector* /*v*/, const std::string& /*units*/) { return false; }
    // 1 when a graph of the current plot's document shows a trace of that name.
    virtual int is_trace_name(const std::string& /*name*/) { return 0; }
    // Values of the parse-time functions getparval, askvalue, map, dspsf and
    // dspsfat: a one-point vector already in the current plot, or null.
    virtual ScriptVector* parse_time_value(const std::string& /*function*/, const std::string& /*arg*/)
    {
        return nullptr;
    }
    // Axis minimum (0), maximum (1) or number of decades (2) of the trace that
    // shows the vector; 0 when there is none.
    virtual double trace_axis(const ScriptVector* /*v*/, int /*which*/) { return 0.0; }
    virtual bool is_dsp_source() { return false; }
    virtual bool is_dsp_node(const std::string& /*name*/) { return false; }
    virtual bool dsp_value_request() { return false; }
    // Lets the viewer dispatch its pending window messages.
    virtual void pump_messages() {}
    // Called on every turn of a script's loops: the host may serve the
    // requests that can interrupt the script (see
    // ScriptContext::request_interrupt).
    virtual void serve_requests() {}
    // The calculation-digits preference.
    virtual int calc_digits() { return 6; }
    // Cursors of the graph plot that shows the current interpreter plot.
    // The number of cursors of the current graph plot (0: no document or plot).
    virtual int cursor_count() { return 0; }
    // Copies the current interpreter plot's cursor slot n to the graph plot.
    virtual void apply_cursor(int /*n*/) {}
    // Puts graph cursors 0 and 1 at the ends of the visible x range.
    virtual void home_cursors_view() {}
    // The value typed into the cursor bar's accumulator field (0: none).
    virtual double accumulator() { return 0.0; }
    // Shows the vector as a trace of the current graph plot against the scale.
    virtual void plot_vector(ScriptVector* /*v*/, ScriptVector* /*scale*/) {}
    // Sets the limits of an axis (0: x) of the current graph plot.
    virtual void set_x_limits(int /*axis*/, double /*low*/, double /*high*/) {}
    // The document's own listing for "print all" (operating-point values,
    // the digital viewer's data); true when it printed.
    virtual bool print_all() { return false; }
    // The viewer's mailbox project folder when linked to the launcher (empty: not linked).
    virtual std::string project_folder() { return {}; }
    // Queues a script text to run through the active document after the
    // running script; false when there is no document to run it.
    virtual bool run_text(const std::string& /*text*/) { return false; }
    // The value of a name of the script environment: the launcher's folder
    // "Marriksdir", else the process environment; none when unset.
    virtual std::optional<std::string> script_environment(const std::string& name);

    // --- Graph, label and dialog commands (script_graph_commands.cpp,
    // script_dialog_commands.cpp) ---
    // Autoscales the current graph plot: linked, tiled or (neither) each trace
    // on its own; with x_axis the x axis too.
    virtual void autoscale(bool /*link*/, bool /*tile*/, bool /*x_axis*/) {}
    // Lin/log of both axes of the current graph plot; 0, or the refusal
    // kScaleXHasZero, kScaleYHasZero or kScaleNotComplex.
    static constexpr int kScaleXHasZero = 1, kScaleYHasZero = 2, kScaleNotComplex = 3;
    virtual int set_scale_type(bool /*x_log*/, bool /*y_log*/) { return 0; }
    // Style of the current graph plot's active trace: line style code 0-14,
    // width code 0 thin, 1 med, 2 wide, 3 auto.
    virtual void set_trace_style(int /*style*/, int /*width*/, bool /*line*/, bool /*alternate*/) {}
    // Colour of the active trace: red + 256 green + 65536 blue.
    virtual void set_trace_color(std::uint32_t /*rgb*/) {}
    // A label of the function on the current document; false when it could not be made.
    virtual bool make_label(const std::string& /*function*/, const std::optional<std::string>& /*text*/)
    {
        return false;
    }
    // Moves the newest label (0-1000 in x and y); false when there is none.
    virtual bool move_label(int /*x*/, int /*y*/) { return false; }
    enum class LabelProperty { Border, Transparent, Rotated, Justify };
    enum class LabelAnswer { Set, NoDocument, NoLabel, ValueRefused };
    // Sets a property of the newest label.
    virtual LabelAnswer set_label(LabelProperty /*property*/, const std::string& /*value*/)
    {
        return LabelAnswer::NoDocument;
    }
    // Later labels are rich text (true) or plain text.
    virtual void set_label_type(bool /*rich*/) {}
    // Page margins in tenths of an inch; false when there is no document or it holds no plots.
    virtual bool set_margins(int /*top*/, int /*bottom*/, int /*left*/, int /*right*/) { return false; }
    // Selects a data source for the active document; false when it did not.
    virtual bool set_source(const std::string& /*name*/) { return false; }
    // True while the document updates its traces.
    virtual bool updating() { return false; }
    // Puts the text into the cursor bar's accumulator field.
    virtual void load_accumulator(const std::string& /*text*/) {}
    // The value prompt over (name, prompt) pairs: one line "name = value\n"
    // per pair, or nothing when cancelled.
    virtual std::optional<std::string> ask_values(const std::vector<std::pair<std::string, std::string>>& /*pairs*/)
    {
        return std::nullopt;
    }
    // Writes a DSP variable through the co-simulation filter: kDspWritten or
    // the filter's refusal; kDspNoFilter when the document has no such filter.
    static constexpr int kDspWritten = 0, kDspNotANumber = 14, kDspNoFilter = 15, kDspNotWritten = 17,
                         kDspNoSuchName = 19, kDspReadOnly = 21;
    virtual int write_dsp(const std::string& /*name*/, double /*value*/) { return kDspNoFilter; }
    // A message box with OK and Cancel; false when the user cancelled.
    virtual bool message_box(const std::string& /*text*/) { return true; }
    enum class BeepKind { Default, Question, Exclamation, Asterisk, Hand };
    virtual void beep(BeepKind /*kind*/) {}
    // Makes the trace that shows the vector the active trace; false when no
    // trace shows it (true when there is no document).
    virtual bool set_vector(const std::string& /*name*/) { return true; }
    // Activates the graph document of that title; false when there is none.
    virtual bool set_document(const std::string& /*title*/) { return false; }
    // Autoscale mode for new traces: 0 new, 1 all, 2 tile.
    virtual void set_autoscale_mode(int /*mode*/) {}
    // Adds (true) or removes the Smith chart of the current document.
    virtual void smith_plot(bool /*make*/) {}
    // Updates all traces in the document's selected update mode.
    virtual void update() {}
    // Stops the live-data source.
    virtual void stop_stream() {}
    // Script-send state of the document: 1 begin, 3 end.
    virtual void send_script(int /*state*/) {}
    // Makes the current graph plot and trace the link masters; NotEligible
    // names the refused plot in plot_name.
    enum class LinkAnswer { Linked, NoActivePlot, NotEligible };
    virtual LinkAnswer link_master(std::string& /*plot_name*/) { return LinkAnswer::NoActivePlot; }

    // --- The print command's second try: while set, the documents read the
    // names an expression uses from their data source first.
    virtual void set_retry_from_source(bool /*on*/) {}
};

// For programs without graph documents (the runner, the engine): a graph
// whose plot shows the two usual cursors whenever the current plot has a
// scale. As a graph does when it first shows a plot, it puts them at the
// ends of the scale of a plot that comes to it without them, so that the
// measurements between the cursors (trise, max, getcursory, ...) take the
// whole run.
class EndCursorsGraphHooks : public GraphHooks {
public:
    int cursor_count() override;
    void plot_made_current(ScriptPlot& plot) override;
};

// Records every call as a line "name arg" and answers like the defaults.
class RecordingGraphHooks : public GraphHooks {
public:
    std::string doc_title() override
    {
        calls.push_back("doc_title");
        return pending;
    }
    void clear_pending_name() override
    {
        calls.push_back("clear_pending_name");
        pending.clear();
    }
    void new_plot(const std::string& name) override { calls.push_back("new_plot " + name); }
    int rename_plot() override
    {
        calls.push_back("rename_plot");
        return 0;
    }
    void make_plot(const std::string& name, ScriptPlot*) override { calls.push_back("make_plot " + name); }
    // --- Transforms and newplot.
    bool delete_vector(ScriptVector*) override
    {
        calls.push_back("delete_vector");
        return deleteAnswer;
    }
    int name_plot(const std::string& name) override
    {
        calls.push_back("name_plot " + name);
        return 0;
    }
    void vector_replaced(ScriptVector*) override { calls.push_back("vector_replaced"); }
    void vector_scaled(ScriptPlot*, ScriptVector*) override { calls.push_back("vector_scaled"); }
    void vector_updated(const ScriptVector*, ScriptVector*) override { calls.push_back("vector_updated"); }
    int is_trace_name(const std::string& name) override
    {
        calls.push_back("is_trace_name " + name);
        for (const auto& t : traces)
            if (t == name)
                return 1;
        return 0;
    }
    void pump_messages() override { ++pumps; }
    // Cursors: answers cursorCount.
    int cursor_count() override
    {
        calls.push_back("cursor_count");
        return cursorCount;
    }
    void apply_cursor(int n) override { calls.push_back("apply_cursor " + std::to_string(n)); }
    void home_cursors_view() override { calls.push_back("home_cursors_view"); }
    double accumulator() override
    {
        calls.push_back("accumulator");
        return accumulatorValue;
    }
    void set_x_limits(int axis, double low, double high) override
    {
        calls.push_back("set_x_limits " + std::to_string(axis) + " " + std::to_string(low) + " " +
                        std::to_string(high));
    }
    void vector_changed(ScriptVector*) override { calls.push_back("vector_changed"); }
    // --- Plot and vector commands
    void rename_trace(ScriptVector*, const std::string& name) override { calls.push_back("rename_trace " + name); }
    bool destroy_plot(ScriptPlot*) override
    {
        calls.push_back("destroy_plot");
        return false;
    }
    void destroy_trace(ScriptPlot*, ScriptVector* v) override
    {
        calls.push_back(v ? "destroy_trace" : "destroy_trace selection");
        destroyedTraces.push_back(v);
    }
    int graph_plot_in_use(ScriptPlot*) override
    {
        calls.push_back("graph_plot_in_use");
        return plotInUse;
    }
    void set_same_scale(int flag) override { calls.push_back("set_same_scale " + std::to_string(flag)); }
    int set_update_flag(int flag) override
    {
        calls.push_back("set_update_flag " + std::to_string(flag));
        return flag;
    }
    std::string unique_name(const std::string& name) override
    {
        calls.push_back("unique_name " + name);
        return name + "_1";
    }
    bool copy_to_document(ScriptVector* v, const std::string& document, const std::string& plot) override
    {
        calls.push_back("copy_to_document " + document + " " + plot);
        copied = v;
        return copyAnswer;
    }
    std::string map_symbol(const std::string& address) override
    {
        calls.push_back("map_symbol " + address);
        return mappedSymbol;
    }
    bool set_units(ScriptVector*, const std::string& units) override
    {
        calls.push_back("set_units " + units);
        return unitsByTrace;
    }
    int plotInUse = 0;
    bool copyAnswer = false;
    bool unitsByTrace = false;
    std::string mappedSymbol;
    std::vector<ScriptVector*> destroyedTraces;
    ScriptVector* copied = nullptr;
    void plot_vector(ScriptVector* v, ScriptVector*) override
    {
        calls.push_back("plot_vector");
        plotted = v;
    }

    // --- Graph, label and dialog commands ---
    void autoscale(bool link, bool tile, bool x_axis) override
    {
        calls.push_back("autoscale " + flags({link, tile, x_axis}));
    }
    int set_scale_type(bool x_log, bool y_log) override
    {
        calls.push_back("set_scale_type " + flags({x_log, y_log}));
        return scaleTypeAnswer;
    }
    void set_trace_style(int style, int width, bool line, bool alternate) override
    {
        calls.push_back("set_trace_style " + std::to_string(style) + " " + std::to_string(width) + " " +
                        flags({line, alternate}));
    }
    void set_trace_color(std::uint32_t rgb) override { calls.push_back("set_trace_color " + std::to_string(rgb)); }
    bool make_label(const std::string& function, const std::optional<std::string>& text) override
    {
        calls.push_back("make_label " + function + (text ? " " + *text : std::string()));
        return labelMade;
    }
    bool move_label(int x, int y) override
    {
        calls.push_back("move_label " + std::to_string(x) + " " + std::to_string(y));
        return labelMoved;
    }
    LabelAnswer set_label(LabelProperty property, const std::string& value) override
    {
        calls.push_back("set_label " + std::to_string(static_cast<int>(property)) + " " + value);
        return labelAnswer;
    }
    void set_label_type(bool rich) override { calls.push_back("set_label_type " + flags({rich})); }
    bool set_margins(int top, int bottom, int left, int right) override
    {
        calls.push_back("set_margins " + std::to_string(top) + " " + std::to_string(bottom) + " " +
                        std::to_string(left) + " " + std::to_string(right));
        return marginsStored;
    }
    bool set_source(const std::string& name) override
    {
        calls.push_back("set_source " + name);
        return sourceFound;
    }
    bool updating() override { return updatingNow; }
    void load_accumulator(const std::string& text) override { calls.push_back("load_accumulator " + text); }
    std::optional<std::string> ask_values(const std::vector<std::pair<std::string, std::string>>& pairs) override
    {
        std::string line = "ask_values";
        for (const auto& [name, prompt] : pairs)
            line += " " + name + "/" + prompt;
        calls.push_back(line);
        return askAnswer;
    }
    int write_dsp(const std::string& name, double value) override
    {
        calls.push_back("write_dsp " + name + " " + std::to_string(value));
        return dspAnswer;
    }
    bool message_box(const std::string& text) override
    {
        calls.push_back("message_box " + text);
        return messageBoxOk;
    }
    void beep(BeepKind kind) override { calls.push_back("beep " + std::to_string(static_cast<int>(kind))); }
    bool set_vector(const std::string& name) override
    {
        calls.push_back("set_vector " + name);
        return vectorShown;
    }
    bool set_document(const std::string& title) override
    {
        calls.push_back("set_document " + title);
        return documentFound;
    }
    void set_autoscale_mode(int mode) override { calls.push_back("set_autoscale_mode " + std::to_string(mode)); }
    void smith_plot(bool make) override { calls.push_back("smith_plot " + flags({make})); }
    void update() override { calls.push_back("update"); }
    void stop_stream() override { calls.push_back("stop_stream"); }
    void send_script(int state) override { calls.push_back("send_script " + std::to_string(state)); }
    LinkAnswer link_master(std::string& plot_name) override
    {
        calls.push_back("link_master");
        plot_name = linkPlotName;
        return linkAnswer;
    }
    static std::string flags(std::initializer_list<bool> values)
    {
        std::string text;
        for (bool b : values)
            text += text.empty() ? (b ? "1" : "0") : (b ? " 1" : " 0");
        return text;
    }
    int scaleTypeAnswer = 0;
    bool labelMade = true, labelMoved = true, marginsStored = true, sourceFound = true, updatingNow = false;
    LabelAnswer labelAnswer = LabelAnswer::Set;
    std::optional<std::string> askAnswer;
    int dspAnswer = kDspWritten;
    bool messageBoxOk = true, vectorShown = true, documentFound = true;
    LinkAnswer linkAnswer = LinkAnswer::Linked;
    std::string linkPlotName;

    std::vector<std::string> calls;
    std::vector<std::string> traces;
    std::string pending;
    long pumps = 0;
    double accumulatorValue = 0;
    int cursorCount = 0;
    ScriptVector* plotted = nullptr;
    bool deleteAnswer = true;
};

// The active context's graph-document hooks (null: the defaults above).
void set_graph_hooks(GraphHooks* hooks);
GraphHooks& graph();

} // namespace script
