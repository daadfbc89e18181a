// The calls the interpreter makes into the viewer's graph documents. The
// graph document fills this interface; until then (and in the command-line
// runner) the default answers below stand for "no document", and the tests
// use RecordingGraphHooks, which records every call.
#pragma once

#include <cstdint>
#include <string>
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
    virtual void make_plot(const std::string& /*name*/, ScriptPlot* /*plot*/) {}
    // The vector that carries the data of the trace the vector's name denotes,
    // or null when no trace has that name.
    virtual ScriptVector* vector_from_trace(ScriptVector* /*v*/, bool /*plot_given*/, int /*flag*/)
    {
        return nullptr;
    }
    virtual void vector_replaced(ScriptVector* /*v*/) {}
    virtual void vector_scaled(ScriptPlot* /*plot*/, ScriptVector* /*v*/) {}
    virtual void vector_updated(const ScriptVector* /*old_copy*/, ScriptVector* /*v*/) {}
    virtual void scale_replaced(ScriptVector* /*new_v*/, ScriptVector* /*old_v*/) {}
    virtual void vector_changed(ScriptVector* /*v*/) {}
    virtual void rename_trace(ScriptVector* /*v*/, const std::string& /*name*/) {}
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
    // The viewer's mailbox project folder when linked to the launcher (empty: not linked).
    virtual std::string project_folder() { return {}; }
    // Runs a script text through the active document.
    virtual bool run_text(const std::string& /*text*/) { return false; }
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
        calls.push_back("set_x_limits " + std::to_string(axis) + " " + std::to_string(low) + " " + std::to_string(high));
    }
    void vector_changed(ScriptVector*) override { calls.push_back("vector_changed"); }
    void plot_vector(ScriptVector* v, ScriptVector*) override
    {
        calls.push_back("plot_vector");
        plotted = v;
    }

    std::vector<std::string> calls;
    std::vector<std::string> traces;
    std::string pending;
    long pumps = 0;
    double accumulatorValue = 0;
    int cursorCount = 0;
    ScriptVector* plotted = nullptr;
};

// The active context's graph-document hooks (null: the defaults above).
void set_graph_hooks(GraphHooks* hooks);
GraphHooks& graph();

} // namespace script
