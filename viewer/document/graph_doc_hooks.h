// The interpreter's calls into the graph documents: the one GraphHooks
// object of a viewer program, shared by the interpreter contexts of all its
// documents. Each call acts on the document of the interpreter's current
// plot, else on the document whose context runs, else on the program's
// active document; with none it answers as "no document".
#pragma once

#include "script/graph_hooks.h"

namespace graph {
class CGraphPlot;
class CGraphTrace;
} // namespace graph

namespace graphdoc {

class CTrovaDoc;
class ViewerProgram;

class DocumentGraphHooks : public script::GraphHooks {
public:
    explicit DocumentGraphHooks(ViewerProgram& program) : program_(program) {}

    // The document a call acts on (null: none).
    CTrovaDoc* Target() const;
    // The graph plot of the interpreter's current plot when the target
    // document holds it (null: none).
    graph::CGraphPlot* TargetPlot() const;

    // --- Plots and pending plot names
    std::string doc_title() override;
    void clear_pending_name() override;
    void new_plot(const std::string& name) override;
    int rename_plot() override;
    void make_plot(const std::string& name, script::ScriptPlot* plot) override;
    int name_plot(const std::string& name) override;
    bool destroy_plot(script::ScriptPlot* plot) override;
    int graph_plot_in_use(script::ScriptPlot* plot) override;
    void set_same_scale(int flag) override;
    int set_update_flag(int flag) override;

    // --- Vectors and traces
    bool delete_vector(script::ScriptVector* v) override;
    script::ScriptVector* vector_from_trace(script::ScriptVector* v, bool record_source, int update_flag) override;
    void vector_replaced(script::ScriptVector* v) override;
    void vector_scaled(script::ScriptPlot* plot, script::ScriptVector* v) override;
    void vector_updated(const script::ScriptVector* old_copy, script::ScriptVector* v) override;
    void scale_replaced(script::ScriptVector* new_v, script::ScriptVector* old_v) override;
    void vector_changed(script::ScriptVector* v) override;
    void rename_trace(script::ScriptVector* v, const std::string& name) override;
    void destroy_trace(script::ScriptPlot* plot, script::ScriptVector* v) override;
    std::string unique_name(const std::string& name) override;
    bool copy_to_document(script::ScriptVector* v, const std::string& document, const std::string& plot) override;
    bool set_units(script::ScriptVector* v, const std::string& units) override;
    int is_trace_name(const std::string& name) override;
    double trace_axis(const script::ScriptVector* v, int which) override;
    void plot_vector(script::ScriptVector* v, script::ScriptVector* scale) override;
    bool set_vector(const std::string& name) override;

    // --- Cursors, limits and styles
    int cursor_count() override;
    void apply_cursor(int n) override;
    void home_cursors_view() override;
    void set_x_limits(int axis, double low, double high) override;
    void autoscale(bool link, bool tile, bool x_axis) override;
    void set_autoscale_mode(int mode) override;
    int set_scale_type(bool x_log, bool y_log) override;
    void set_trace_style(int style, int width, bool line, bool alternate) override;
    void set_trace_color(std::uint32_t rgb) override;
    LinkAnswer link_master(std::string& plot_name) override;
    void smith_plot(bool make) override;

    // --- Labels and the document
    bool make_label(const std::string& function, const std::optional<std::string>& text) override;
    bool move_label(int x, int y) override;
    LabelAnswer set_label(LabelProperty property, const std::string& value) override;
    void set_label_type(bool rich) override;
    bool set_margins(int top, int bottom, int left, int right) override;
    bool set_document(const std::string& title) override;
    bool run_text(const std::string& text) override;

    // --- The windows: Output, prompts, the cursor bar, messages
    bool message_box(const std::string& text) override;
    void beep(BeepKind kind) override;
    void pump_messages() override;
    void serve_requests() override;
    int calc_digits() override;
    double accumulator() override;
    void load_accumulator(const std::string& text) override;

    // --- Data sources, updates, DSP and the launcher (the launcher through
    // the shell's suite link; the others not reachable yet)
    bool print_all() override;
    std::string project_folder() override;
    std::optional<std::string> script_environment(const std::string& name) override;
    std::string map_symbol(const std::string& address) override;
    script::ScriptVector* parse_time_value(const std::string& function, const std::string& arg) override;
    bool is_dsp_source() override;
    bool is_dsp_node(const std::string& name) override;
    bool dsp_value_request() override;
    int write_dsp(const std::string& name, double value) override;
    bool set_source(const std::string& name) override;
    bool updating() override;
    void update() override;
    void stop_stream() override;
    void send_script(int state) override;
    std::optional<std::string> ask_values(const std::vector<std::pair<std::string, std::string>>& pairs) override;
    // --- The print command's second try reads from the data source first.
    void set_retry_from_source(bool on) override;

private:
    // The document that holds the interpreter plot's graph plot, or null.
    CTrovaDoc* DocumentOf(const script::ScriptPlot* plot) const;
    // The trace that shows the vector in the target document, with its plot.
    graph::CGraphTrace* ShownTrace(const script::ScriptVector* v, graph::CGraphPlot** plot = nullptr) const;
    graph::CGraphTrace* CurrentTrace() const;
    // The steps of plot_vector.
    graph::CGraphPlot* PlotForVector(CTrovaDoc& document, script::ScriptVector*& y, script::ScriptVector*& x);
    graph::CGraphPlot* NewPlotFor(CTrovaDoc& document, script::ScriptVector*& y, script::ScriptVector*& x);
    script::ScriptVector* IntoPendingPlot(CTrovaDoc& document, script::ScriptVector* v);
    script::ScriptVector* OntoCurrentScale(CTrovaDoc& document, script::ScriptVector* v);
    static bool Resample(script::ScriptVector& v, const script::ScriptVector& from, const script::ScriptVector& to,
                         bool log);

    ViewerProgram& program_;
};

} // namespace graphdoc
