// Command routines of the core: echo, print, let, display, unlet, setplot,
// compose, save and the CSDF request.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/eng_number.h"
#include "platform/message_service.h"
#include "script/script.h"
#include "script/script_state.h"

namespace script {

std::string number_text(int digits, double value)
{
    char text[kEngNumberBufferSize];
    FormatEngNumber(static_cast<std::int8_t>(std::clamp(digits, -2, 15)), text, value);
    return text;
}

namespace {

void print_one(ScriptVector* v)
{
    std::string units = vec_get_units_text(v);
    if (v->length < 2) {
        if (v->real_data) {
            int digits;
            int sd;
            if (cp_getvar_int("spicedigits", sd))
                digits = std::max(sd - 3, 0);
            else
                digits = graph().calc_digits() - 3;
            script_fprintf(Stream::Out, "%s = %s %s\n", v->name.c_str(), number_text(digits, v->realpart(0)).c_str(),
                           units.c_str());
        } else {
            const cplx* data = v->cx();
            cplx c = (v->length > 0 && data) ? data[0] : cplx();
            script_fprintf(Stream::Out, "%s = %e, %e %s\n", v->name.c_str(), c.real(), c.imag(), units.c_str());
        }
        return;
    }
    script_fprintf(Stream::Out, "\n********* un-interpolated values for %s in %s *********\n", v->name.c_str(),
                   units.c_str());
    ScriptPlot* cur = plot_cur();
    ScriptVector* scale = v->scale ? v->scale : (cur ? cur->default_scale : nullptr);
    if (scale && scale->has_data())
        script_fprintf(Stream::Out, "Index \t X-Value \t\t Y-Value\n");
    else
        script_fprintf(Stream::Out, "Index \t Value\n");
    int n = v->length;
    if (scale && scale->has_data())
        n = std::min(n, scale->length);
    for (int i = 0; i < n; ++i) {
        if (scale && scale->has_data()) {
            if (v->real_data)
                script_fprintf(Stream::Out, "%d \t %e \t %e\n", i, scale->realpart(i), v->re()[i]);
            else
                script_fprintf(Stream::Out, "%d \t %e \t %e, %e\n", i, scale->realpart(i), v->cx()[i].real(),
                               v->cx()[i].imag());
        } else if (v->real_data) {
            script_fprintf(Stream::Out, "%d \t %e\n", i, v->re()[i]);
        } else {
            script_fprintf(Stream::Out, "%d \t %e, %e\n", i, v->cx()[i].real(), v->cx()[i].imag());
        }
    }
}

} // namespace

void com_echo(const Words& words)
{
    if (cp_getvar_bool("noecho"))
        return;
    bool nonl = false, upper = false;
    std::size_t i = 0;
    if (!words.empty()) {
        const std::string& o = words[0];
        if (o == "-n")
            nonl = true, i = 1;
        else if (o == "-u")
            upper = true, i = 1;
        else if (o == "-nu" || o == "-un")
            nonl = upper = true, i = 1;
    }
    std::string out;
    for (std::size_t k = i; k < words.size(); ++k) {
        std::string w = text_unquote(words[k]);
        if (upper)
            word_to_upper(w);
        if (k > i)
            out.push_back(' ');
        out += w;
    }
    if (!nonl)
        out.push_back('\n');
    script_fputs(out, Stream::Out);
}

namespace {

// Names are looked up while the words are parsed: a list that names a
// vector without data is parsed a second time, with the documents reading
// the names from their data source first (a run may have written them since).
ParseNode* parse_from_source(const Words& words)
{
    struct RetryFlag {
        RetryFlag() { graph().set_retry_from_source(true); }
        ~RetryFlag() { graph().set_retry_from_source(false); }
        RetryFlag(const RetryFlag&) = delete;
        RetryFlag& operator=(const RetryFlag&) = delete;
    } flag;
    return parse_expression_list(words, 1);
}

} // namespace

void com_print(const Words& given)
{
    if (given.empty()) {
        script_fputs("\r\n", Stream::Out);
        return;
    }
    if (given[0].size() >= 2 && given[0].front() == '"' && given[0].back() == '"') {
        script_fputs(given[0] + "\r\n", Stream::Err);
        return;
    }
    // The simulator's parameter listing: this system keeps no parameter
    // list, so there is nothing to print.
    if (text_eq_nocase(given[0], "paramstuff"))
        return;
    if (given.size() == 1 && given[0] == "all" && graph().print_all())
        return;
    Words words;
    for (const auto& w : given) {
        if (w == "-v")
            break;
        words.push_back(text_prefix("getcursory", w) ? w : spice_name_rewrite(w));
    }
    if (words.empty())
        return;
    ParseNode* trees = parse_expression_list(words, 0);
    if (trees && !names_have_data(trees, false)) {
        free_tree(trees);
        trees = parse_from_source(words);
    }
    if (!trees)
        return;
    TreeGuard guard{trees};
    for (ParseNode* t = trees; t; t = t->next) {
        ScriptVector* v = ft_evaluate(t);
        if (!v) {
            script_fprintf(Stream::Err, "Warning: Bad variable name %s for printvector, ignored\n", t->name.c_str());
            continue;
        }
        for (; v; v = v->next_match) {
            if (v->length > 99) {
                char msg[128];
                std::snprintf(msg, sizeof msg, "OK to print %d values?\r\n", v->length);
                if (platform::messages().show(msg, "Long Vector", platform::mb::YesNo | platform::mb::IconQuestion) !=
                    platform::id::Yes)
                    return;
            }
            print_one(v);
        }
    }
}

// ---------------------------------------------------------------------------
// let

namespace {

ScriptVector* find_permanent(ScriptPlot* pl, const std::string& name)
{
    if (!pl)
        return nullptr;
    for (ScriptVector* v = pl->vectors; v; v = v->next)
        if ((v->flags & VEC_PERMANENT) && text_eq_nocase(v->name, name))
            return v;
    return nullptr;
}

void unlet_in(ScriptPlot* pl, const std::string& name)
{
    if (ScriptVector* v = find_permanent(pl, name)) {
        v->flags = static_cast<std::uint16_t>(v->flags & ~VEC_PERMANENT);
        keyword_remove(14, name);
    }
}

// The target and the expression of an assignment; false (with a message)
// when the words are no assignment.
bool split_let(const Words& words, std::string& name, std::string& rhs)
{
    std::string joined = words_join(words);
    std::size_t eq = joined.find('=');
    if (eq == std::string::npos) {
        script_fprintf(Stream::Err, "Error: bad let syntax\n");
        return false;
    }
    name = joined.substr(0, eq);
    text_remove_blanks(name);
    rhs = joined.substr(eq + 1);
    while (!rhs.empty() && (rhs.front() == ' ' || rhs.front() == '\t'))
        rhs.erase(rhs.begin());
    if (name.empty() || rhs.empty()) {
        script_fprintf(Stream::Err, "Error: bad let syntax\n");
        return false;
    }
    if (text_eq_nocase(name, "all")) {
        script_fprintf(Stream::Err, "Error: bad variable name %s\n", name.c_str());
        return false;
    }
    return true;
}

// The name after a plot prefix is looked up through the vector aliases, so
// it is assigned through them too; an index stays as it is.
std::string expand_alias_before_index(const std::string& name)
{
    const std::size_t br = name.find('[');
    if (br == std::string::npos)
        return alias_expand_word(name);
    return alias_expand_word(name.substr(0, br)) + name.substr(br);
}

// The plot an assignment goes to: the one its target names before a dot
// (taken off the name), else the current one; with ngspice's rules a
// constant that the current plot does not hold is assigned where it is.
ScriptPlot* let_receiver(std::string& name)
{
    ScriptPlot* recv = plot_cur();
    std::size_t dot = name.find('.');
    std::size_t br = name.find('[');
    if (dot != std::string::npos && (br == std::string::npos || dot < br)) {
        std::string head = name.substr(0, dot);
        for (ScriptPlot* p = plot_list(); p; p = p->next)
            if (plot_name_match(head, p->name)) {
                recv = p;
                name = expand_alias_before_index(name.substr(dot + 1));
                break;
            }
    }
    if (!recv)
        return nullptr;
    if (settings().ngspice_let && recv != plot_constants() && !find_permanent(recv, name) &&
        find_permanent(plot_constants(), name.substr(0, name.find('['))))
        recv = plot_constants();
    return recv;
}

// Reading the value may have made the plot that the graph side had a name
// pending for (a vector read from the document's data source goes into a
// new plot of that name, with its scale): that plot receives the target,
// so that it stands beside its scale.
ScriptPlot* receiver_made_by_value(ScriptPlot* recv, const std::string& pending, const ScriptVector* r)
{
    if (pending.empty() || !graph().doc_title().empty() || !r->plot || !text_eq_nocase(r->plot->name, pending))
        return recv;
    return r->plot;
}

// The index of an indexed target (taken off the name), -1 for none; false
// when the index gives no value or one that cannot be.
bool let_index(std::string& name, int& index)
{
    index = -1;
    std::size_t br = name.find('[');
    if (br == std::string::npos)
        return true;
    std::size_t close = name.find(']', br);
    std::string itext = name.substr(br + 1, close == std::string::npos ? std::string::npos : close - br - 1);
    name = name.substr(0, br);
    ScriptVector* iv = evaluate_word(itext);
    if (!iv)
        return false;
    double d = iv->realpart(0);
    if (d < 0) {
        script_fprintf(Stream::Err, "Error: negative index for vector %s\n", name.c_str());
        return false;
    }
    // The vector grows to hold the index: refused before it grows when
    // memory cannot hold it.
    index = checked_length(d + 1, sizeof(double)) - 1;
    return true;
}

// A bracketed list of numbers assigned to a new vector of the current plot.
void let_number_list(const std::string& name, const std::string& rhs)
{
    Words items = cp_readwords(rhs);
    unlet_in(plot_cur(), name);
    RealData data;
    for (const auto& w : items) {
        std::string t = w;
        if (!t.empty() && t[0] == '[')
            t.erase(0, 1);
        if (t == "]")
            break;
        bool last = !t.empty() && t.back() == ']';
        if (last)
            t.pop_back();
        double d;
        std::size_t pos = 0;
        if (!t.empty() && numparse(t, pos, d, false))
            data.push_back(d);
        if (last)
            break;
    }
    ScriptVector* v = vec_alloc();
    v->name = name;
    v->flags = VEC_REAL | VEC_PERMANENT;
    vec_set_real(v, std::move(data));
    v->plot = plot_cur();
    vec_new(v, nullptr);
    cp_addkword(14, name);
}

// The value of an assignment walks over the plots or their vectors.
bool is_walk_value(const std::string& rhs)
{
    return rhs.find("nextplot") != std::string::npos || rhs.find("nextvector") != std::string::npos ||
           rhs.find("nextyvector") != std::string::npos;
}

// A whole assignment whose value is a permanent vector of the current plot
// (a plain name, or what nextplot and nextvector give) becomes an alias of
// the name as typed, less a plot prefix, to that vector's own name; true
// when it did. A value from another plot is copied: its own name would not
// find it; the null vector is found from every plot. before is the plot
// that was current before the value was had. Assignments as ngspice makes
// them copy plain names; only the walks over plots and vectors are named.
bool let_as_alias(const ScriptVector* r, const std::string& typed, const ScriptPlot* recv, const ScriptPlot* before)
{
    if (!(r->flags & VEC_PERMANENT) || r->next_match || recv != before ||
        !(null_vector_is(r) || (r->plot && r->plot == plot_cur())))
        return false;
    std::string name = typed;
    std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        for (ScriptPlot* p = plot_list(); p; p = p->next)
            if (plot_name_match(name.substr(0, dot), p->name)) {
                name = name.substr(dot + 1);
                break;
            }
    if (text_eq_nocase(r->name, name))
        return false;
    alias_define_vector(name, r->name);
    return true;
}

// The graph side asked for the next plot under a name of its own: the
// result goes to a new plot of that name with a copy of its scale; true
// when it did.
bool let_into_pending_plot(ScriptVector* r, const std::string& name)
{
    std::string pending = graph().doc_title();
    if (pending.empty() || r->length <= 2)
        return false;
    graph().clear_pending_name();
    ScriptPlot* src = r->plot ? r->plot : plot_cur();
    ScriptPlot* np = plot_alloc(src ? src->type_name : std::string());
    np->name = pending;
    if (src) {
        np->title = src->title;
        np->type_name = src->type_name;
        np->date = src->date;
        np->cursors = src->cursors;
        np->x_low = src->x_low;
        np->x_high = src->x_high;
    }
    ScriptPlot* save = plot_cur();
    plot_cur_set(np);
    ScriptVector* copy = vec_copy(r);
    copy->name = name;
    copy->flags |= VEC_PERMANENT;
    copy->plot = np;
    // A result whose plot has no scale is its own: the plot's one vector,
    // under the name it was assigned to, so traces over it name their x so.
    if (src && src->default_scale) {
        ScriptVector* sc = vec_copy(src->default_scale);
        sc->flags |= VEC_PERMANENT;
        sc->plot = np;
        vec_new(sc, src->default_scale);
        np->default_scale = sc;
    } else {
        np->default_scale = copy;
    }
    vec_new(copy, r);
    plot_cur_set(save);
    plot_link(np);
    plot_cur_set(np);
    graph().make_plot(np->name, np);
    return true;
}

// Lengthens t (zeros after its values) to hold the index.
void grow_to_index(ScriptVector* t, int index)
{
    if (index < t->length)
        return;
    if (t->real_data) {
        RealData d(t->re(), t->re() + t->length);
        d.resize(static_cast<std::size_t>(index) + 1);
        t->real_data = std::make_shared<RealData>(std::move(d));
    } else {
        checked_length(index + 1.0, sizeof(cplx));
        ComplexData d(t->cx(), t->cx() + t->length);
        d.resize(static_cast<std::size_t>(index) + 1);
        t->complex_data = std::make_shared<ComplexData>(std::move(d));
    }
    t->length = index + 1;
    if (t->num_dims <= 1) {
        t->num_dims = 1;
        t->dims[0] = t->length;
    }
}

// An indexed assignment: the element of the vector (made, zeros before the
// element, when the plot has none of that name) takes r's first value.
void let_element(ScriptPlot* recv, const std::string& name, int index, ScriptVector* r)
{
    ScriptPlot* save = plot_cur();
    plot_cur_set(recv);
    ScriptVector* t = find_permanent(recv, name);
    plot_cur_set(save);
    if (t) {
        if (t->graph_link > 1)
            graph().vector_replaced(t);
        grow_to_index(t, index);
        if (double* tre = t->re_mut()) {
            tre[index] = r->realpart(0);
        } else if (cplx* tcx = t->cx_mut()) {
            const cplx* rc = r->cx();
            tcx[index] = rc ? rc[0] : cplx(r->realpart(0), 0);
        }
        return;
    }
    RealData d(static_cast<std::size_t>(index) + 1, 0.0);
    d[static_cast<std::size_t>(index)] = r->realpart(0);
    ScriptVector* v = vec_alloc();
    v->name = name;
    v->type = VectorType::Time;
    v->flags = VEC_REAL | VEC_PERMANENT;
    vec_set_real(v, std::move(d));
    v->plot = recv;
    plot_cur_set(recv);
    vec_new(v, r);
    plot_cur_set(save);
    cp_addkword(14, name);
}

// A permanent vector takes r's values, kind, dimensions and units.
void take_values(ScriptVector* t, const ScriptVector* r)
{
    std::unique_ptr<ScriptVector> old(vec_copy(t));
    t->real_data = r->real_data;
    t->complex_data = r->complex_data;
    t->length = r->length;
    t->flags =
        static_cast<std::uint16_t>((t->flags & ~(VEC_REAL | VEC_COMPLEX)) | (r->flags & (VEC_REAL | VEC_COMPLEX)));
    t->num_dims = r->num_dims;
    std::memcpy(t->dims, r->dims, sizeof t->dims);
    if (r->units)
        t->units = std::make_unique<ScriptUnits>(*r->units);
    graph().vector_updated(old.get(), t);
}

// A new permanent vector of the plot holding r's values.
void add_permanent(ScriptPlot* recv, const std::string& name, ScriptVector* r)
{
    ScriptVector* v = vec_alloc();
    v->name = name;
    v->type = r->type;
    v->length = r->length;
    // Only a kept scale: a temporary one (the x of picked points) goes with
    // the statement.
    v->scale = r->scale && (r->scale->flags & VEC_PERMANENT) ? r->scale : nullptr;
    v->real_data = r->real_data;
    v->complex_data = r->complex_data;
    v->flags = static_cast<std::uint16_t>(r->flags | VEC_PERMANENT);
    v->flags = static_cast<std::uint16_t>(v->flags & ~VEC_SINGLE_VALUE);
    v->num_dims = r->num_dims;
    std::memcpy(v->dims, r->dims, sizeof v->dims);
    v->plot = recv;
    ScriptPlot* save = plot_cur();
    plot_cur_set(recv);
    vec_new(v, r);
    plot_cur_set(save);
    graph().vector_scaled(recv, v);
}

// What an assignment to a node of the DSP co-simulation came to: the value
// went to the node, the assignment ends there, or (no such node, or the
// node took no value) the ordinary assignment follows.
enum class DspAssignment { Written, Ended, Ordinary };

DspAssignment let_into_dsp_node(const std::string& name, const ScriptVector* r)
{
    if (r->length < 1 || !graph().is_dsp_source() || !graph().is_dsp_node(name))
        return DspAssignment::Ordinary;
    if (r->length > 1) {
        script_fprintf(Stream::Err, "Error: %s is a DSP node, length 1.\n", name.c_str());
        return DspAssignment::Ended;
    }
    char value[128];
    if (r->complex_data)
        std::snprintf(value, sizeof value, "%g+%gj", r->cxpart(0).real(), r->cxpart(0).imag());
    else
        std::snprintf(value, sizeof value, "%g", r->realpart(0));
    switch (dsp_write_words(Words{name, value})) {
    case GraphHooks::kDspWritten: return DspAssignment::Written;
    case GraphHooks::kDspReadOnly:
        script_fprintf(Stream::Err, "Error: %s is read-only.\n", name.c_str());
        return DspAssignment::Ended;
    default: return DspAssignment::Ordinary;
    }
}

// A whole assignment: a DSP node takes the value, or the plot's vector of
// that name takes r's values (a plotted one only at the same length), or a
// new one is made. True when the value went to a DSP node.
bool let_whole_vector(ScriptPlot* recv, const std::string& name, ScriptVector* r)
{
    const DspAssignment dsp = let_into_dsp_node(name, r);
    if (dsp != DspAssignment::Ordinary)
        return dsp == DspAssignment::Written;
    ScriptVector* t = find_permanent(recv, name);
    if (t && t->graph_link > 1) {
        if (t->length != r->length) {
            script_fprintf(Stream::Err,
                           "Error: It is not possible to use an assignment statement\r\nto change the length of a "
                           "previously plotted vector.\r\nIf that was not your intent, please use a different name.");
            return false;
        }
        graph().vector_replaced(t);
    }
    if (t)
        take_values(t, r);
    else
        add_permanent(recv, name, r);
    // A constant is kept where every plot finds it; the plot being worked
    // on stays current. Assignments as ngspice makes them never change it.
    if (recv != plot_cur() && recv != plot_constants() && !settings().ngspice_let) {
        plot_cur_set(recv);
        graph().rename_plot();
    }
    cp_addkword(14, name);
    return false;
}

// What an assignment came to: stored values, a value sent to a DSP node,
// or an alias defined in place of a copy.
enum class LetOutcome { Stored, Dsp, Alias };

// The assignment itself.
LetOutcome let_core(const Words& words, const std::string& typed)
{
    std::string name, rhs;
    if (!split_let(words, name, rhs))
        return LetOutcome::Stored;
    ScriptPlot* const before = plot_cur();
    // Parsing the value may read it already (a name(args) that names no
    // function is looked up as a vector).
    const std::string pending = graph().doc_title();
    ScriptPlot* recv = let_receiver(name);
    if (!recv)
        return LetOutcome::Stored;
    int index = -1;
    if (!let_index(name, index))
        return LetOutcome::Stored;
    if (rhs[0] == '[') {
        let_number_list(name, rhs);
        return LetOutcome::Stored;
    }
    Words expr = cp_readwords(rhs);
    ParseNode* tree = parse_expression_list(expr, 1);
    if (!tree)
        return LetOutcome::Stored;
    TreeGuard guard{tree};
    ScriptVector* r = ft_evaluate(tree);
    if (!r)
        return LetOutcome::Stored;
    recv = receiver_made_by_value(recv, pending, r);
    // A plain name gives the vector it names (the value may be a copy).
    const ScriptVector* named = r;
    if (!tree->function && !tree->op && !tree->own_value)
        if (const ScriptVector* found = vec_get(words_join(expr)))
            named = found;
    if (index < 0 && !tree->next && (!settings().ngspice_let || is_walk_value(rhs)) &&
        let_as_alias(named, typed.empty() ? name : typed, recv, before))
        return LetOutcome::Alias;
    r->flags = static_cast<std::uint16_t>(r->flags & ~VEC_DSP_VALUE);
    if (let_into_pending_plot(r, name))
        return LetOutcome::Stored;
    if (r->next_match)
        script_fprintf(Stream::Err, "Warning: extra wildcard values ignored\n");
    if (index < 0)
        return let_whole_vector(recv, name, r) ? LetOutcome::Dsp : LetOutcome::Stored;
    let_element(recv, name, index, r);
    return LetOutcome::Stored;
}

// Rewrites deriv(...) and integrate(...) shorthands; false after an error.
bool let_rewrite_derivatives(Words& words)
{
    static const char* const kNames[] = {"deriv",          "derivx",    "differentiate",
                                         "differentiatex", "integrate", "integratex"};
    std::size_t eq = 0;
    while (eq < words.size() && words[eq] != "=")
        ++eq;
    for (std::size_t i = eq + 1; i < words.size(); ++i) {
        for (const char* nm : kNames) {
            std::string& w = words[i];
            std::size_t at = w.find(nm);
            if (at == std::string::npos)
                continue;
            std::size_t len = std::strlen(nm);
            if (at > 0 && std::isalnum(static_cast<unsigned char>(w[at - 1])))
                continue;
            char after = at + len < w.size() ? w[at + len] : '\0';
            if (after != '(' && after != '\0')
                continue;
            ScriptPlot* cur = plot_cur();
            bool xform = nm[std::strlen(nm) - 1] == 'x';
            ScriptVector* xs = cur ? (xform ? plot_default_scale(cur) : cur->default_scale) : nullptr;
            if (!xs) {
                script_fprintf(Stream::Err, "Error: No current x-axis vector.\n");
                return false;
            }
            std::string repl = std::strncmp(nm, "integrate", 9) == 0 ? "integratewrt" : "derivwrt";
            if (after == '(') {
                std::size_t open = at + len;
                int depth = 0;
                std::size_t close = w.size();
                for (std::size_t k = open; k < w.size(); ++k) {
                    if (w[k] == '(')
                        ++depth;
                    else if (w[k] == ')' && --depth == 0) {
                        close = k;
                        break;
                    }
                }
                std::string arg = w.substr(open + 1, close - open - 1);
                if (arg.size() >= 255) {
                    script_fprintf(Stream::Err, "Error: Invalid argument to %s.\n", nm);
                    return false;
                }
                w = repl + "(" + arg + "," + xs->name + ")";
            } else {
                if (i + 1 >= words.size()) {
                    script_fprintf(Stream::Err, "Error: Invalid argument to %s.\n", nm);
                    return false;
                }
                std::string& nx = words[i + 1];
                std::size_t o = nx.find('('), c = nx.rfind(')');
                if (o == std::string::npos || c == std::string::npos || c < o || c - o - 1 >= 255) {
                    script_fprintf(Stream::Err, "Error: Invalid argument to %s.\n", nm);
                    return false;
                }
                w = repl;
                nx = "(" + nx.substr(o + 1, c - o - 1) + "," + xs->name + ")";
            }
        }
    }
    return true;
}

// A target that touches its '=' is split off first; blanks after the
// target go.
void split_let_target(Words& words)
{
    while (!words[0].empty() && (words[0].back() == ' ' || words[0].back() == '\t'))
        words[0].pop_back();
    std::size_t eq = words[0].find('=');
    if (eq != std::string::npos && words[0] != "=") {
        std::string rest = words[0].substr(eq + 1);
        words[0].resize(eq);
        words.insert(words.begin() + 1, "=");
        if (!rest.empty())
            words.insert(words.begin() + 2, rest);
    }
}

// False (with a message) for a target that cannot be assigned or a
// statement too short to be one.
bool let_statement_allowed(const Words& words)
{
    if (text_eq_nocase(words[0], "current")) {
        script_fprintf(Stream::Err, "Error: Assignment to 'current' is not allowed.\n");
        return false;
    }
    if (text_eq_nocase(words[0], "prior")) {
        script_fprintf(Stream::Err, "Error: Assignment to 'prior' is not allowed.\n");
        return false;
    }
    if (words.size() < 3) {
        script_fprintf(Stream::Err, "Error: Invalid 'let' statement.\n");
        return false;
    }
    return true;
}

// A target that names a plot before a dot makes that plot the current one
// and loses the plot name (the constants plot keeps its name; so does every
// plot when assignments are made as ngspice makes them).
void select_target_plot(std::string& target)
{
    // Assignments as ngspice makes them leave the current plot alone: the
    // let core finds the receiving plot from the prefix itself.
    if (text_prefix_nocase("constants", target) || settings().ngspice_let)
        return;
    std::size_t dot = target.find('.');
    std::size_t br = target.find('[');
    if (dot == std::string::npos || (br != std::string::npos && dot > br))
        return;
    std::string head = target.substr(0, dot);
    for (ScriptPlot* p = plot_list(); p; p = p->next)
        if (text_eq_nocase(p->name, head)) {
            if (p != plot_cur()) {
                plot_cur_set(p);
                graph().rename_plot();
            }
            target = target.substr(dot + 1);
            return;
        }
    // The plot the graph side is about to make under that name receives it.
    const std::string pending = graph().doc_title();
    if (!pending.empty() && text_eq_nocase(head, pending))
        target = target.substr(dot + 1);
}

// With only the constants plot there, the graph side gets a plot; results
// never land in the constants plot alone.
void make_result_plot()
{
    int nplots = 0;
    for (ScriptPlot* p = plot_list(); p; p = p->next)
        ++nplots;
    if (nplots != 1)
        return;
    graph().new_plot("");
    if (plot_cur() == plot_constants() && !settings().ngspice_let)
        setplot("new");
}

// The source text of a vector that indexes the target by name (an integral
// one-value vector of the current plot); the index goes from tname.
std::string index_vector_source(std::string& tname)
{
    std::string index_script;
    std::size_t br = tname.find('[');
    if (br == std::string::npos)
        return index_script;
    std::size_t close = tname.find(']', br);
    std::string inner = tname.substr(br + 1, close == std::string::npos ? std::string::npos : close - br - 1);
    if (inner.empty() || !std::isdigit(static_cast<unsigned char>(inner[0]))) {
        for (ScriptVector* v = plot_cur() ? plot_cur()->vectors : nullptr; v; v = v->next)
            if (v->name == inner && v->length == 1 && v->realpart(0) == std::floor(v->realpart(0))) {
                index_script = v->source_text;
                break;
            }
    }
    tname.resize(br);
    return index_script;
}

// The statement and what it was made of, added to the source lines of a
// vector of more than one value.
void add_let_source(ScriptVector* dest, const std::string& index_script, const std::string& stmt, const Words& words)
{
    if (dest->length <= 1)
        return;
    if (!index_script.empty()) {
        if (!dest->source_text.empty())
            dest->source_text += "\r\n";
        dest->source_text += index_script;
    }
    std::string text = stmt;
    collect_source_texts(text, Words(words.begin() + 2, words.end()));
    if (!dest->source_text.empty() && text.find(dest->source_text) != std::string::npos)
        dest->source_text.clear();
    if (!dest->source_text.empty())
        dest->source_text += "\r\n";
    dest->source_text += text;
}

// The statement becomes a source line of the target vector (and of the
// permanent vector of its name when the target is not one).
void record_let_source(const Words& words)
{
    Words fresh = words;
    for (auto& w : fresh)
        replace_vector_aliases(w);
    std::string stmt = words_join(fresh);
    std::size_t fdot = stmt.find('.'), feq = stmt.find('=');
    if (plot_cur() && (fdot == std::string::npos || feq < fdot))
        stmt = plot_cur()->name + "." + stmt;
    std::string tname = words[0];
    const std::string index_script = index_vector_source(tname);
    if (tname == "null")
        return;
    ScriptVector* t = vec_find_qualified(tname);
    if (!t) {
        script_fprintf(Stream::Err, "Error: Invalid statement: %s\n", words_join(words).c_str());
        return;
    }
    add_let_source(t, index_script, stmt, words);
    if (!(t->flags & VEC_PERMANENT)) {
        for (ScriptVector* v = t; v; v = v->next)
            if (v->name == t->name && (v->flags & VEC_PERMANENT)) {
                add_let_source(v, index_script, stmt, words);
                break;
            }
    }
}

} // namespace

void let_assign(const Words& words)
{
    let_core(words, std::string());
}

void com_let(const Words& given)
{
    if (given.empty()) {
        com_display(Words{});
        return;
    }
    Words words = given;
    split_let_target(words);
    if (!let_statement_allowed(words))
        return;
    if (words[2].find("nextvector") != std::string::npos || words[2].find("nextyvector") != std::string::npos) {
        let_core(words, words[0]);
        return;
    }
    for (auto& w : words)
        w = param_ref_rewrite(w);
    if (!let_rewrite_derivatives(words))
        return;
    if (words[1] != "=") {
        script_fprintf(Stream::Err, "Error: Invalid 'let' statement.\n");
        return;
    }
    for (std::size_t i = 2; i < words.size(); ++i)
        words[i] = node_pair_rewrite(words[i]);
    const std::string typed = words[0];
    words[0] = alias_expand_word(words[0]);
    select_target_plot(words[0]);
    make_result_plot();
    if (text_eq_nocase(words[0], "default") && plot_cur() && plot_cur()->default_scale)
        words[0] = plot_cur()->default_scale->name;
    warn_vector_function(words);
    // A value written to a DSP node leaves no source script, nor does a
    // name given to a vector.
    const LetOutcome outcome = let_core(words, typed);
    if ((outcome == LetOutcome::Dsp && graph().is_dsp_source()) || outcome == LetOutcome::Alias)
        return;
    if (!settings().useminmem)
        record_let_source(words);
}

std::string param_ref_rewrite(const std::string& text)
{
    std::size_t start = 0;
    std::size_t dot = text.find('.');
    if (dot != std::string::npos && dot + 1 < text.size() && text[dot + 1] == '@')
        start = dot + 1;
    if (start >= text.size() || text[start] != '@')
        return text;
    std::size_t open = text.find('[', start);
    if (open == std::string::npos)
        return text;
    std::size_t close = text.find(']', open);
    if (close == std::string::npos || close == open + 1)
        return text;
    std::string device = text.substr(start + 1, open - start - 1);
    std::string param = text.substr(open + 1, close - open - 1);
    return text.substr(0, start) + param + "(" + device + ")" + text.substr(close + 1);
}

void com_unlet(const Words& words)
{
    for (const auto& w : words)
        unlet_in(plot_cur(), w);
}

void com_display(const Words& words)
{
    auto line = [](ScriptVector* v) {
        std::string s;
        char buf[256];
        std::snprintf(buf, sizeof buf, "    %-20s: %s, %s, %d long", v->name.c_str(), vector_type_name(v->type),
                      v->real_data ? "real" : "complex", v->length);
        s = buf;
        if (v->flags & VEC_MIN_GIVEN) {
            std::snprintf(buf, sizeof buf, ", min = %lg", v->min_value);
            s += buf;
        }
        if (v->flags & VEC_MAX_GIVEN) {
            std::snprintf(buf, sizeof buf, ", max = %lg", v->max_value);
            s += buf;
        }
        static const char* const kGrid[] = {"", "", "loglog", "xlog", "ylog", "polar", "smith"};
        if (v->grid_type >= GRID_LOGLOG && v->grid_type <= GRID_SMITH)
            s += std::string(", grid = ") + kGrid[v->grid_type];
        if (v->plot_type == PLOT_COMB)
            s += ", plot = comb";
        else if (v->plot_type == PLOT_POINT)
            s += ", plot = point";
        if (v->color)
            s += ", color = " + *v->color;
        if (v->scale)
            s += ", scale = " + v->scale->name;
        if (v->num_dims > 1) {
            s += ", dims = [";
            for (int i = 0; i < v->num_dims; ++i)
                s += std::to_string(v->dims[i]) + (i + 1 < v->num_dims ? ", " : "");
            s += "]";
        }
        s += (v->plot && v->plot->default_scale == v) ? " [default scale]\n" : "\n";
        output_printf("%s", s.c_str());
    };
    if (!words.empty()) {
        for (const auto& w : words) {
            ScriptVector* v = vec_get(w);
            if (!v) {
                script_fprintf(Stream::Err, "Error: no such vector as %s.\n", w.c_str());
                continue;
            }
            for (; v; v = v->next_match)
                line(v);
        }
        return;
    }
    ScriptPlot* p = plot_cur();
    std::vector<ScriptVector*> all;
    for (ScriptVector* v = p ? p->vectors : nullptr; v; v = v->next)
        if (v->flags & VEC_PERMANENT)
            all.push_back(v);
    if (all.empty()) {
        output_printf("There are no vectors currently active.\n");
        return;
    }
    output_printf("Here are the vectors currently active:\n\n");
    output_printf("Title: %s\n", p->title.c_str());
    output_printf("Name: %s (%s)\nDate: %s\n\n", p->name.c_str(), p->type_name.c_str(), p->date.c_str());
    if (!cp_getvar_bool("nosort"))
        std::stable_sort(all.begin(), all.end(), [](ScriptVector* a, ScriptVector* b) { return a->name < b->name; });
    for (ScriptVector* v : all)
        line(v);
}

void list_plots()
{
    for (ScriptPlot* p = plot_list(); p; p = p->next)
        console_printf("%s%s\t%s (%s)\n", p == plot_cur() ? "Current " : "", p->name.c_str(), p->title.c_str(),
                       p->type_name.c_str());
}

bool setplot_words(const Words& words)
{
    std::size_t next = 0;
    const bool toTime = !words.empty() && words[0] == "-t";
    const bool toFrequency = !words.empty() && words[0] == "-f";
    if (toTime || toFrequency)
        ++next;
    if (words.empty()) {
        list_plots();
        return true;
    }
    if (next < words.size() && !setplot(text_unquote(words[next])))
        return false;
    ScriptPlot* cur = plot_cur();
    ScriptPlot* twin = !cur ? nullptr : toTime ? cur->time_twin : toFrequency ? cur->freq_twin : nullptr;
    if (twin && twin != cur)
        setplot(twin->name);
    return true;
}

// ---------------------------------------------------------------------------
// compose

namespace {

// The shape of the values composed: the common dimensionality of the
// vectors, the largest size in each dimension and whether any is complex.
struct ComposeShape {
    int dim = -1;
    int maxd[MAXDIMS] = {};
    bool cx = false;
};

// False (with a message) when the vectors cannot be put side by side.
bool compose_shape(const std::vector<ScriptVector*>& vs, ComposeShape& shape)
{
    for (ScriptVector* v : vs) {
        int d = v->num_dims >= 2 ? v->num_dims : (v->length > 1 ? 1 : 0);
        if (d >= MAXDIMS) {
            script_fprintf(Stream::Err, "Error: max dimensionality is %d\n", MAXDIMS);
            return false;
        }
        if (shape.dim >= 0 && d != shape.dim) {
            script_fprintf(Stream::Err, "Error: all vectors must be of the same dimensionality\n");
            return false;
        }
        shape.dim = d;
        if (d == 1)
            shape.maxd[0] = std::max(shape.maxd[0], v->length);
        else
            for (int k = 0; k < d; ++k)
                shape.maxd[k] = std::max(shape.maxd[k], v->dims[k]);
        if (!v->real_data)
            shape.cx = true;
    }
    return true;
}

// The vectors become the blocks of one more dimension of the result.
void fill_composed(ScriptVector* result, const std::vector<ScriptVector*>& vs, const ComposeShape& shape)
{
    double block_points = 1;
    for (int k = 0; k < shape.dim; ++k)
        block_points *= shape.maxd[k];
    const long long block = checked_length(block_points, sizeof(cplx));
    const long long total = checked_length(block_points * static_cast<double>(vs.size()), sizeof(cplx));
    ComplexData cdata(static_cast<std::size_t>(total));
    for (std::size_t k = 0; k < vs.size(); ++k) {
        ScriptVector* v = vs[k];
        int n = std::min<long long>(v->length, block);
        for (int i = 0; i < n; ++i)
            cdata[k * static_cast<std::size_t>(block) + static_cast<std::size_t>(i)] =
                v->real_data ? cplx(v->re()[i], 0) : v->cx()[i];
    }
    if (shape.cx) {
        vec_set_complex(result, std::move(cdata));
    } else {
        RealData r(cdata.size());
        for (std::size_t i = 0; i < cdata.size(); ++i)
            r[i] = cdata[i].real();
        vec_set_real(result, std::move(r));
    }
    result->num_dims = shape.dim + 1;
    for (int k = 0; k < shape.dim; ++k)
        result->dims[k] = shape.maxd[k];
    result->dims[shape.dim] = static_cast<int>(vs.size());
    if (result->num_dims == 1)
        result->dims[0] = result->length;
}

// compose NAME values EXPR...: the values of the expressions side by side;
// false when they give none.
bool compose_values(const Words& words, ScriptVector* result)
{
    Words vals;
    for (std::size_t i = 2; i < words.size(); ++i)
        vals.push_back("(" + words[i] + ")");
    ParseNode* trees = vals.empty() ? nullptr : parse_expression_list(vals, 1);
    if (!trees)
        return false;
    TreeGuard guard{trees};
    std::vector<ScriptVector*> vs;
    for (ParseNode* t = trees; t; t = t->next) {
        ScriptVector* v = ft_evaluate(t);
        if (!v)
            return false;
        for (; v; v = v->next_match)
            vs.push_back(v);
    }
    ComposeShape shape;
    if (!compose_shape(vs, shape))
        return false;
    fill_composed(result, vs, shape);
    return true;
}

// The parameters of a composed range as given.
struct ComposeRange {
    double start = 0, stop = 0, step = 0, lin = 0;
    bool has_start = false, has_stop = false, has_step = false;
    int modes = 0;
    bool linmode = false;
    bool descending = false;
};

// The parameter at words[i] in any of the forms name=value, name= value,
// name =value and name = value; i moves past it. False for none of them.
bool next_compose_param(const Words& words, std::size_t& i, std::string& pname, std::string& pval)
{
    const std::string& w = words[i];
    std::size_t e = w.find('=');
    if (e != std::string::npos && e > 0 && e + 1 < w.size()) {
        pname = w.substr(0, e);
        pval = w.substr(e + 1);
        i += 1;
    } else if (e != std::string::npos && e > 0 && i + 1 < words.size()) {
        pname = w.substr(0, e);
        pval = words[i + 1];
        i += 2;
    } else if (e == std::string::npos && i + 1 < words.size() && words[i + 1].size() > 1 && words[i + 1][0] == '=') {
        pname = w;
        pval = words[i + 1].substr(1);
        i += 2;
    } else if (e == std::string::npos && i + 2 < words.size() && words[i + 1] == "=") {
        pname = w;
        pval = words[i + 2];
        i += 3;
    } else {
        return false;
    }
    return true;
}

// One parameter of a range; false (with a message) for a number that is
// none.
bool take_compose_param(const std::string& pname, const std::string& pval, ComposeRange& range)
{
    std::string lp = pname;
    text_lower(lp);
    double v = 0;
    if (lp == "start" || lp == "stop" || lp == "step" || lp == "lin" || lp == "log" || lp == "dec" || lp == "random" ||
        lp == "gauss" || lp == "center" || lp == "span" || lp == "mean" || lp == "sd") {
        std::size_t pos = 0;
        if (!numparse(pval, pos, v, false)) {
            script_fprintf(Stream::Err, "Error: bad parm %s = %s\n", pname.c_str(), pval.c_str());
            return false;
        }
    }
    if (lp == "start")
        range.start = v, range.has_start = true;
    else if (lp == "stop")
        range.stop = v, range.has_stop = true;
    else if (lp == "step")
        range.step = v, range.has_step = true;
    else if (lp == "lin")
        range.lin = v, range.linmode = true, ++range.modes;
    else if (lp == "log" || lp == "dec" || lp == "random" || lp == "gauss")
        ++range.modes;
    return true;
}

// Fills in the start, stop and step a lin range leaves out.
void complete_lin_range(ComposeRange& r)
{
    if (r.has_start && r.has_stop) {
        double s = (r.stop - r.start) / r.lin;
        if (r.has_step && r.step != s)
            script_fprintf(Stream::Err, "Warning: bad step -- should be %lg\n", r.descending ? -s : s);
        r.step = s;
    } else if (!r.has_start) {
        if (r.has_stop) {
            r.start = r.has_step ? r.stop - r.lin * r.step : r.stop - r.lin;
        } else {
            r.start = 0;
            r.stop = r.has_step ? r.start + r.lin * r.step : r.start + r.lin;
        }
    } else {
        r.stop = r.has_step ? r.start + r.lin * r.step : r.start + r.lin;
    }
    if (!r.has_step && !(r.has_start && r.has_stop))
        r.step = (r.stop - r.start) / r.lin;
}

// The number of points of the range (start before stop from here on);
// false (with a message) for a range that is not one.
bool compose_point_count(ComposeRange& r, double& n_d)
{
    if (r.has_step && r.step == 0) {
        script_fprintf(Stream::Err, "Error: step cannot = 0.0\n");
        return false;
    }
    if (r.has_start && r.has_stop && r.start > r.stop) {
        std::swap(r.start, r.stop);
        r.descending = true;
    }
    if (r.modes > 1) {
        script_fprintf(Stream::Err, "Error: can have at most one of (lin, log, dec, random, gauss)\n");
        return false;
    }
    n_d = 0; // log, dec, random and gauss make no points
    if (r.modes == 0) {
        if (!(r.has_start && r.has_stop && r.has_step)) {
            script_fprintf(Stream::Err, "Error: either one of (lin, log, dec, random, gauss) must be given, or all\n");
            script_fprintf(Stream::Err, "\tof (start, stop, and step) must be given.\n");
            return false;
        }
        // The points run from start with the given step as far as stop
        // (the step is kept: dividing the range by the number of points
        // would lose the last point and change the spacing).
        r.step = std::fabs(r.step);
        double m = (r.stop - r.start) / r.step + 1;
        n_d = std::floor(m * (1 + 1e-12));
    } else if (r.linmode) {
        n_d = std::floor(r.lin);
        complete_lin_range(r);
    }
    return true;
}

// compose NAME PARAM=VALUE...: evenly spaced values; false after an error.
bool compose_range(const Words& words, const std::string& name, ScriptVector* result)
{
    ComposeRange range;
    std::size_t i = 1;
    while (i < words.size()) {
        std::string pname, pval;
        if (!next_compose_param(words, i, pname, pval)) {
            script_fprintf(Stream::Err, "Error: bad syntax: %s\n", ("compose " + words_join(words)).c_str());
            return false;
        }
        if (!take_compose_param(pname, pval, range))
            return false;
    }
    double n_d = 0;
    if (!compose_point_count(range, n_d))
        return false;
    if (!(n_d >= 1)) {
        script_fprintf(Stream::Err, "Error: compose %s makes no points\n", name.c_str());
        return false;
    }
    int n = checked_length(n_d, sizeof(double));
    RealData data(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        data[static_cast<std::size_t>(k)] =
            range.descending ? range.stop - k * range.step : range.start + k * range.step;
    vec_set_real(result, std::move(data));
    result->num_dims = 1;
    result->dims[0] = result->length;
    return true;
}

} // namespace

void com_compose(const Words& given)
{
    Words words;
    for (const auto& w : given)
        words.push_back(device_param_rewrite(w));
    std::string name = text_unquote(words[0]);
    std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        name = name.substr(dot + 1);
    std::unique_ptr<ScriptVector> owner(vec_alloc());
    ScriptVector* result = owner.get();
    result->name = name;
    const bool made =
        words.size() > 1 && words[1] == "values" ? compose_values(words, result) : compose_range(words, name, result);
    if (!made)
        return;
    result->flags |= VEC_PERMANENT;
    result->type = VectorType::None;
    result->source_text = "compose " + name + " values " + words_join(words, 2);
    result->plot = plot_cur();
    unlet_in(plot_cur(), name);
    owner.release();
    vec_new(result, nullptr);
    cp_addkword(14, name);
}

// ---------------------------------------------------------------------------
// save

void com_save(const Words& words)
{
    ScriptContext::State& session = state();
    std::string joined = words_join(words);
    Words names;
    if (joined.find('(') != std::string::npos) {
        std::size_t pos = 0;
        std::string w;
        while (next_arg_word(joined, pos, w)) {
            std::size_t o = w.find('(');
            if (o == std::string::npos) {
                if (!w.empty() && w.back() == ')')
                    w.pop_back();
                names.push_back(w);
                continue;
            }
            std::size_t c = w.find(')', o);
            std::string inside = w.substr(o + 1, c == std::string::npos ? std::string::npos : c - o - 1);
            std::size_t comma = inside.find(',');
            if (comma != std::string::npos) {
                names.push_back(inside.substr(0, comma));
                names.push_back(inside.substr(comma + 1));
            } else if ((w[0] == 'i' || w[0] == 'I') && !has_vector_alias(inside)) {
                names.push_back(inside + "#branch");
            } else {
                names.push_back(inside);
            }
        }
    } else {
        names = words;
    }
    for (const auto& raw : names) {
        std::string n = text_unquote(raw);
        if (text_prefix("allcur", n) || text_prefix("allpow", n))
            continue; // device outputs need a circuit
        SaveKind kind = n == "all" ? SaveKind::All : SaveKind::Output;
        bool dup = false;
        for (const auto& e : session.saves)
            if (e.kind == kind && e.name == n)
                dup = true;
        if (dup)
            continue;
        session.saves.push_back({++session.save_counter, kind, n});
    }
}

std::vector<std::string> save_list_names()
{
    std::vector<std::string> out;
    for (const auto& e : state().saves)
        if (e.kind == SaveKind::Output || e.kind == SaveKind::All)
            out.push_back(e.name);
    return out;
}

const std::vector<SaveEntry>& save_list()
{
    return state().saves;
}

void save_list_clear()
{
    state().saves.clear();
    state().save_counter = 0;
}

void com_probe_csdf(const Words&)
{
    sim_request_csdf();
}

} // namespace script
