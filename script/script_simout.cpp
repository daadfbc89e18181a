// The simulator-output entry: an announced analysis becomes a new plot with
// one empty vector per kept output.
#include <cctype>
#include <cstring>

#include "script/script.h"
#include "script/script_state.h"

namespace script {

namespace {

// Names match when equal after each is cut to its "(..." part, if any.
bool names_match(const std::string& a, const std::string& b)
{
    // A name without "(" is compared whole; otherwise the text before "(" and the ")" with all
    // after it are dropped. So "V(out)" and "I(out)" both cut to "(out" and match, while a bare
    // "out" does not match either of them.
    auto cut = [](const std::string& s, bool& ok) {
        ok = true;
        std::size_t o = s.find('(');
        if (o == std::string::npos)
            return s;
        std::size_t c = s.find(')', o);
        if (c == std::string::npos) {
            // An opened but never closed parenthesis makes the name match nothing, not even an
            // identical one. That is why select_outputs also compares the plain strings.
            ok = false;
            return std::string();
        }
        return s.substr(o, c - o);
    };
    bool oka, okb;
    std::string x = cut(a, oka), y = cut(b, okb);
    return oka && okb && x == y;
}

bool contains_any(const std::string& s, std::initializer_list<const char*> list)
{
    for (const char* t : list)
        if (s.find(t) != std::string::npos)
            return true;
    return false;
}

// The first test that fits decides, so the order matters. A name such as "r1#branch" is settled
// before any prefix is looked at, and a name that fits no test counts as a voltage.
VectorType output_type(const std::string& n)
{
    if (n.find("#branch") != std::string::npos)
        return VectorType::Current;
    // Must come before the test for the prefix "i" below, which would otherwise claim every
    // "inoise" name as a current.
    if (text_prefix_nocase("inoise", n))
        return VectorType::InputNoise;
    if (text_prefix_nocase("onoise", n))
        return VectorType::OutputNoise;
    if (text_prefix_nocase("i", n) || n.find("[i") != std::string::npos)
        return VectorType::Current;
    if (n.find("[p") != std::string::npos)
        return VectorType::Power;
    if (contains_any(n, {"#current", "#internal", "#i1", "#i2"}))
        return VectorType::Current;
    if (text_eq_nocase(n, "time"))
        return VectorType::Time;
    if (text_eq_nocase(n, "frequency"))
        return VectorType::Frequency;
    return VectorType::Voltage;
}

// Whether every output of the analysis is kept: no save list, "all" in it,
// or an analysis whose outputs always are.
bool saves_everything(const std::vector<std::string>& saves, const std::string& analysis_name, bool sens)
{
    bool saveall = saves.empty() || sens || analysis_name == "operating point" || analysis_name == "transferFunction" ||
                   analysis_name == "Integrated Noise - V^2 or A^2";
    // Only the exact lower-case word "all" counts, and it may stand anywhere in the list; the
    // other entries then no longer limit what is kept.
    for (const auto& s : saves)
        if (s == "all")
            saveall = true;
    return saveall;
}

void add_output(OutputRun& run, const std::string& name, int type, int index)
{
    OutputItem it;
    it.name = name;
    it.data_type = type;
    it.index = index;
    // One complex output makes the whole run complex: output_vector later gives every vector the
    // same complex or real flag, the reference included. All outputs must therefore be added
    // before the plot is made.
    if (type == OUTPUT_COMPLEX)
        run.is_complex = true;
    run.outputs.push_back(it);
}

// The outputs the run keeps: the reference first, then every output or
// those the save list names. Marks the saves that found an output.
std::vector<bool> select_outputs(OutputRun& run, const std::string* ref_name, int ref_type,
                                 const std::vector<std::string>& names, int n, int data_type,
                                 const std::vector<std::string>& saves, bool saveall)
{
    // Runs parallel to saves: marked[k] tells whether saves[k] found an output, and
    // warn_unmatched_saves reads it by the same index.
    std::vector<bool> marked(saves.size(), false);
    if (ref_name) {
        // Index -1 sets the reference apart from the outputs that carry a position in names;
        // output_vector relies on it to leave the reference's name unwrapped.
        add_output(run, *ref_name, ref_type, -1);
        for (std::size_t k = 0; k < saves.size(); ++k)
            if (names_match(saves[k], *ref_name))
                marked[k] = true;
        // The reference is the first output added to a fresh run, so its place in run.outputs is
        // 0.
        run.ref_index = 0;
    }
    if (saveall) {
        // The reference may also be listed among the names; it is skipped here so that it does not
        // get a second vector. Saves other than the reference stay unmarked on this path, and
        // warn_unmatched_saves makes up for that by testing saveall.
        for (int i = 0; i < n; ++i)
            if (!ref_name || !names_match(names[static_cast<std::size_t>(i)], *ref_name))
                add_output(run, names[static_cast<std::size_t>(i)], data_type, i);
        return marked;
    }
    // The kept outputs follow the order of the save list, not that of names. Each save takes the
    // first name that fits: with names a, b, c and saves c, a the outputs get the indices 2 and 0.
    for (std::size_t k = 0; k < saves.size(); ++k) {
        for (int i = 0; i < n; ++i)
            if (names_match(names[static_cast<std::size_t>(i)], saves[k]) ||
                names[static_cast<std::size_t>(i)] == saves[k]) {
                add_output(run, names[static_cast<std::size_t>(i)], data_type, i);
                marked[k] = true;
                break;
            }
    }
    return marked;
}

// A warning for each save that found no output (save lists of noise
// analyses and of vector aliases are not checked).
void warn_unmatched_saves(const std::vector<std::string>& saves, const std::vector<bool>& marked, bool sens,
                          bool saveall, const std::string& analysis_name)
{
    for (std::size_t k = 0; k < saves.size(); ++k) {
        if (marked[k] || sens || saves[k] == "all")
            continue;
        const std::string& s = saves[k];
        // Device parameters are reported even when everything is saved, since saveall is only
        // tested further down. The empty check guards the look at the first character.
        if (!s.empty() && s[0] == '@') {
            script_fprintf(Stream::Err, "Warning: The device parameter \"%s\" needs a circuit: ignored\n", s.c_str());
            continue;
        }
        if (!text_prefix("inoise", s) && !text_prefix("onoise", s) && !saveall &&
            !text_prefix("Noise", analysis_name) && !has_vector_alias(s))
            script_fprintf(Stream::Err, "Warning: The node or branch \"%s\" cannot be found for output: ignored\n",
                           s.c_str());
    }
}

// The vector of an output: a node's voltage is named V(node); the
// reference, sensitivities and internal names keep their names.
ScriptVector* output_vector(const OutputItem& it, bool sens, bool is_complex, ScriptPlot* pl)
{
    ScriptVector* v = vec_alloc();
    // An ordinary node "out" at index 2 becomes "V(out)", while "l1#branch" stays as it is.
    bool keep_name = it.index < 0 || sens ||
                     contains_any(it.name, {"#internal", "#current", "#branch", "#collector", "#base", "#emitter",
                                            "#int1", "#int2", "#i1", "#i2", "#drain", "#gate", "#source", "inoise",
                                            "onoise", "Transfer_function", "#Input_", "output_impedance_at"});
    v->name = keep_name ? it.name : "V(" + it.name + ")";
    // The type is judged from the bare output name, because the prefix tests in output_type would
    // not see through an added "V(".
    v->type = output_type(it.name);
    v->flags = static_cast<std::uint16_t>(VEC_PERMANENT | (is_complex ? VEC_COMPLEX : VEC_REAL));
    v->plot = pl;
    vec_new(v, nullptr);
    return v;
}

// The current plot of the run, holding a vector for each output in the
// announced order.
ScriptPlot* make_output_plot(OutputRun& run, const std::string& analysis_name, bool sens)
{
    ScriptPlot* pl = plot_alloc(analysis_name);
    pl->title = run.circuit_name;
    pl->type_name = analysis_name;
    pl->date = plot_date_now();
    plot_link(pl);
    setplot(pl->name);
    plot_cur_set(pl);
    for (auto& it : run.outputs)
        it.vector = output_vector(it, sens, run.is_complex, pl);
    // vec_new puts new vectors at the head; keep the announced order.
    ScriptVector* head = pl->vectors;
    // Steps over the vectors just added, one per output, to reach whatever the list held before
    // them, or null if there was nothing.
    for (std::size_t k = 0; k < run.outputs.size(); ++k)
        head = head ? head->next : nullptr;
    // Relinks from the last output to the first. For outputs A, B, C the list stands as C, B, A; C
    // is tied to the old rest, then B to C and A to B, which leaves A at the head.
    for (auto it = run.outputs.rbegin(); it != run.outputs.rend(); ++it) {
        it->vector->next = head;
        head = it->vector;
    }
    pl->vectors = head;
    return pl;
}

} // namespace

// Only raises a flag in the session state; sim_begin_plot looks at it when a run is announced.
void sim_request_csdf()
{
    state().csdf_requested = true;
}

int sim_begin_plot(void* circuit, void* analysis, const std::string& analysis_name, const std::string* ref_name,
                   int ref_type, int count, const std::vector<std::string>& names, int data_type,
                   std::unique_ptr<OutputRun>& result)
{
    // This return leaves result untouched yet gives the same 0 as a completed call, so a caller
    // must look at result to know whether a run was made.
    if (analysis_name == "pole-zero analysis")
        return 0;
    if (cp_getvar_bool("printinfo")) {
        script_fprintf(Stream::Err, "(debug printing enabled)\n");
        // Lets sim_message print notes from here on; a run without "printinfo" does not switch
        // them off again here.
        state().notes_on = true;
    }
    auto run = std::make_unique<OutputRun>();
    run->circuit = circuit;
    run->analysis = analysis;
    run->circuit_name = "circuit name";
    run->analysis_name = analysis_name;
    std::vector<std::string> saves = save_list_names();
    bool sens = analysis_name == "Sensitivity Analysis";
    bool saveall = saves_everything(saves, analysis_name, sens);
    // The smaller of the two counts keeps the loops inside names: a count of 5 with 3 names gives
    // 3.
    int n = std::min<int>(count, static_cast<int>(names.size()));
    // Selection has to come first: it fills the outputs and settles is_complex, which
    // make_output_plot needs, and yields the marks for the warnings.
    std::vector<bool> marked = select_outputs(*run, ref_name, ref_type, names, n, data_type, saves, saveall);
    warn_unmatched_saves(saves, marked, sens, saveall, analysis_name);
    run->plot = make_output_plot(*run, analysis_name, sens);
    if (state().csdf_requested &&
        (text_prefix_nocase("AC", analysis_name) || text_prefix_nocase("TRANSIENT", analysis_name) ||
         text_prefix_nocase("DC", analysis_name)))
        script_fprintf(Stream::Err, "Warning: Unable to create the csdf output file. No circuit filename "
                                    "defined.\n\tNo csdf output will be generated.\n");
    // The caller's pointer is replaced only once the run is complete with its plot and vectors.
    result = std::move(run);
    return 0;
}

// Returns 1 when the message was written and 0 when it was held back.
int sim_message(int type, const std::string& text, const std::vector<std::string>& args)
{
    // This compares the whole value, while the prefixes below are tested bit by bit, so a note
    // combined with another kind is still printed.
    if (type == MESSAGE_NOTE && !state().notes_on)
        return 0;
    std::string out;
    static const struct {
        int bit;
        const char* prefix;
    } kPrefix[] = {
        {MESSAGE_WARNING, "Warning"}, {MESSAGE_FATAL, "Fatal error"}, {MESSAGE_PANIC, "Panic"}, {MESSAGE_NOTE, "Note"}};
    // Prefixes add up in table order: a type with both the warning and fatal bits starts with
    // "Warning: Fatal error: ".
    for (const auto& p : kPrefix)
        if (type & p.bit)
            out += std::string(p.prefix) + ": ";
    std::size_t a = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            // Each "%s" takes the next argument, and one left without an argument vanishes: "%s at
            // %s" with only "r1" gives "r1 at ". Surplus arguments are ignored.
            if (a < args.size())
                out += args[a++];
            ++i;
        } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
            out += "%%";
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    out.push_back('\n');
    script_fputs(out, Stream::Err);
    return 1;
}

void sim_mark_runs() {}

} // namespace script
