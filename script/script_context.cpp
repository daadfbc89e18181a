// The interpreter's context: a session's state, its making and ending, and
// which context the interpreter works on.
#include <cstdio>
#include <cstdlib>

#include "script/script.h"
#include "script/script_state.h"

namespace script {

void variables_free_all();

namespace {

// The context the interpreter works on, set by ActiveScriptContext (which
// gives the one before back), by a host's make_script_context_active and by
// the end of a context that is still active (which leaves none). Each thread has its own: a context runs
// on one thread at a time.
thread_local ScriptContext* active_context = nullptr;

void add_constants_plot()
{
    auto* c = plot_alloc("constants");
    c->name = "constants";
    c->title = "Constant values";
    c->date = "Sat Aug 16 10:55:15 PDT 1986";
    c->type_name = "constants";
    c->saved = 1;
    plot_link(c);
    plot_constants_set(c);
    plot_cur_set(c);
    // The constants every constants plot holds, with the values and names
    // of ngspice-39's constants plot, so that a script computes with the
    // same numbers as the simulator: boltz, echarge and planck are its
    // CODATA 2014 values, and i is the imaginary unit.
    static const struct {
        const char* name;
        cplx value;
    } kConstants[] = {
        {"boltz", 1.38064852e-23},
        {"c", 299792458.0},
        {"e", 2.718281828459045},
        {"echarge", 1.6021766207999999e-19}, // one unit in the last place below 1.6021766208e-19, as ngspice has it
        {"FALSE", 0},
        {"i", cplx(0, 1)},
        {"kelvin", -273.15},
        {"no", 0},
        {"pi", 3.141592653589793},
        {"planck", 6.626070040e-34},
        {"TRUE", 1},
        {"yes", 1},
    };
    for (const auto& k : kConstants) {
        ScriptVector* v = vec_alloc();
        v->name = k.name;
        v->flags = VEC_PERMANENT;
        if (k.value.imag() != 0)
            vec_set_complex(v, ComplexData{k.value});
        else
            vec_set_real(v, RealData{k.value.real()});
        v->plot = c;
        vec_new(v, nullptr);
    }
    c->default_scale = nullptr;
}

// Frees what the active context holds through raw links: control blocks,
// redirected files, plots with their vectors, variables and user functions.
void free_session()
{
    control_reset();
    io_reset();
    ScriptPlot* p = plot_list();
    while (p) {
        ScriptPlot* n = p->next;
        plot_destroy(p, true);
        if (p == plot_constants()) {
            // plot_destroy keeps the constants plot; take it out here.
            ScriptPlot*& head = plot_list_ref();
            if (head == p)
                head = p->next;
            else
                for (ScriptPlot* q = head; q; q = q->next)
                    if (q->next == p) {
                        q->next = p->next;
                        break;
                    }
            delete p;
        }
        p = n;
    }
    plot_list_ref() = nullptr;
    plot_cur_set(nullptr);
    plot_constants_set(nullptr);
    variables_free_all();
    udf_list_free(nullptr);
}

} // namespace

ScriptContext::ScriptContext(ScriptSink* sink, GraphHooks* hooks) : state_(std::make_unique<State>())
{
    ActiveScriptContext use(*this);
    set_sink(sink);
    set_graph_hooks(hooks);
    add_constants_plot();
}

ScriptContext::~ScriptContext()
{
    {
        ActiveScriptContext use(*this);
        free_session();
    }
    if (active_context == this)
        active_context = nullptr;
}

void ScriptContext::request_interrupt() noexcept
{
    state_->interrupt_requested.store(true);
}

ActiveScriptContext::ActiveScriptContext(ScriptContext& context) noexcept : previous_(active_context)
{
    active_context = &context;
}

ActiveScriptContext::~ActiveScriptContext()
{
    active_context = previous_;
}

ScriptContext* active_script_context() noexcept
{
    return active_context;
}

ScriptContext* make_script_context_active(ScriptContext* context) noexcept
{
    ScriptContext* before = active_context;
    active_context = context;
    return before;
}

ScriptContext::State* active_state() noexcept
{
    return active_context ? &active_context->state() : nullptr;
}

ScriptContext::State& state()
{
    if (!active_context) {
        std::fputs("script: the interpreter was called with no active ScriptContext.\n", stderr);
        std::abort();
    }
    return active_context->state();
}

} // namespace script
