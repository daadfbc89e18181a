// Vectors and plots: type tables, units, creation, lookup, copying,
// collection, plot naming and the current plot.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "script/script.h"
#include "script/script_fft.h"
#include "script/script_state.h"

namespace script {

namespace {

struct TypeRow {
    const char* name;
    const char* units;
};

// The row number is the numeric VectorType code, so the rows must keep the order of that enum. A
// new row also needs the array size and the limits 14 and 15 in the three lookup functions below
// raised.
const TypeRow kTypes[15] = {
    {"notype", nullptr},
    {"time", "S"},
    {"frequency", "Hz"},
    {"voltage", "V"},
    {"current", "A"},
    {"onoise-spectrum", "(V or A)^2/Hz"},
    {"onoise-integrated", "V or A"},
    {"inoise-spectrum", "(V or A)^2/Hz"},
    {"inoise-integrated", "V or A"},
    {"pole", nullptr},
    {"zero", nullptr},
    {"s-param", nullptr},
    {"power", "W"},
    {"phase", "D"},
    {"String", nullptr},
};

struct PlotTypeRow {
    const char* prefix;
    const char* keyword;
};

// Order matters, because plot_type_prefix takes the first row whose keyword occurs anywhere in the
// type name. "Transfer function" gives tf, since the "function" row stands before the "transfer"
// row, which would give dc.
const PlotTypeRow kPlotTypes[] = {
    {"tran", "transient"}, {"op", "op"},       {"tf", "function"}, {"dc", "d.c."},     {"dc", "dc"},
    {"dc", "transfer"},    {"ac", "a.c."},     {"ac", "ac"},       {"pz", "pz"},       {"pz", "p.z."},
    {"pz", "pole-zero"},   {"disto", "disto"}, {"dist", "dist"},   {"noise", "noise"}, {"sp", "s.p."},
    {"sp", "sp"},          {"harm", "harm"},   {"spect", "spect"}, {"sens", "sens"},
};

} // namespace

// Copy on write: vec_copy lets vectors share one array, and this splits it off before the caller
// writes. Ask for the pointer after making copies, not before; a pointer taken earlier would write
// into the array the copy now shares. Null means the vector holds no real data.
double* ScriptVector::re_mut()
{
    if (!real_data)
        return nullptr;
    if (real_data.use_count() > 1)
        real_data = std::make_shared<RealData>(*real_data);
    return real_data->data();
}

// The complex counterpart of re_mut, with the same rule: a shared array is duplicated first, so a
// pointer is good for writing only until the vector is copied or given new data.
cplx* ScriptVector::cx_mut()
{
    if (!complex_data)
        return nullptr;
    if (complex_data.use_count() > 1)
        complex_data = std::make_shared<ComplexData>(*complex_data);
    return complex_data->data();
}

// Reads one value without failing: an index outside the length, or past the end of the array
// actually held, gives 0. The array size is tested as well because length is a separate field.
// Complex data gives its real part.
double ScriptVector::realpart(int i) const
{
    if (i < 0 || i >= length)
        return 0;
    if (real_data && static_cast<std::size_t>(i) < real_data->size())
        return (*real_data)[static_cast<std::size_t>(i)];
    if (complex_data && static_cast<std::size_t>(i) < complex_data->size())
        return (*complex_data)[static_cast<std::size_t>(i)].real();
    return 0;
}

// Complex data is tried first; a real vector comes back through realpart with a zero imaginary
// part, so callers can treat both kinds alike.
cplx ScriptVector::cxpart(int i) const
{
    if (i < 0 || i >= length)
        return cplx();
    if (complex_data && static_cast<std::size_t>(i) < complex_data->size())
        return (*complex_data)[static_cast<std::size_t>(i)];
    return cplx(realpart(i), 0.0);
}

// Length, array and type flag change together, so that a vector holds one kind of data and its
// flags say which. The new array replaces the pointer and is not written into the old one, so
// copies sharing the old data keep it. Limits, dimensions and units stay as they were.
void vec_set_real(ScriptVector* v, RealData data)
{
    // The size must be read before the next line moves the data away.
    v->length = static_cast<std::int32_t>(data.size());
    v->real_data = std::make_shared<RealData>(std::move(data));
    v->complex_data.reset();
    v->flags = static_cast<std::uint16_t>((v->flags & ~VEC_COMPLEX) | VEC_REAL);
}

// Mirror of vec_set_real: the real array is dropped and the flag switched, since code elsewhere
// picks its branch by whichever of the two is set.
void vec_set_complex(ScriptVector* v, ComplexData data)
{
    v->length = static_cast<std::int32_t>(data.size());
    v->complex_data = std::make_shared<ComplexData>(std::move(data));
    v->real_data.reset();
    v->flags = static_cast<std::uint16_t>((v->flags & ~VEC_REAL) | VEC_COMPLEX);
}

// Three results: a table name for 0 to 14, an empty string for 15 to 127, and null for a negative
// code or one above 127. Callers must be ready for null.
const char* vector_type_name(VectorType type)
{
    const int code = static_cast<int>(type);
    if (code < 0 || code > 14)
        return code >= 0 && code < 128 ? "" : nullptr;
    return kTypes[code].name;
}

// Null has two meanings here: the code is outside the table, or the type, such as pole, has no
// units.
const char* vector_type_units(VectorType type)
{
    const int code = static_cast<int>(type);
    if (code < 0 || code > 14)
        return nullptr;
    return kTypes[code].units;
}

// An unknown name gives the same result as "none", so a caller cannot tell the two apart from the
// return value.
VectorType vector_type_code(std::string_view name)
{
    if (text_eq_nocase(name, "none"))
        return VectorType::None;
    for (int i = 0; i < 15; ++i)
        if (text_eq_nocase(name, kTypes[i].name))
            return static_cast<VectorType>(i);
    return VectorType::None;
}

const char* plot_type_prefix(std::string_view type_name)
{
    std::string low(type_name);
    text_lower(low);
    for (const auto& row : kPlotTypes)
        if (low.find(row.keyword) != std::string::npos)
            return row.prefix;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Units

graph::UnitRules& unit_rules()
{
    return state().unit_rules;
}

// Without a model the units are set from code 26; with one they are copied from it. A model that
// has no units leaves the vector's units as they are, freshly created if there were none.
void vec_init_units(ScriptVector* v, const ScriptVector* model)
{
    if (!v)
        return;
    if (!v->units)
        v->units = std::make_unique<ScriptUnits>();
    if (!model)
        graph::SetUnitsByCode(*v->units, 26, unit_rules(), {});
    else if (model->units)
        v->units->CopyFrom(*model->units);
}

void vec_free_units(ScriptVector* v)
{
    if (v)
        v->units.reset();
}

std::string vec_get_units_text(const ScriptVector* v)
{
    if (!v || !v->units)
        return {};
    return v->units->GetText(&unit_rules());
}

void vec_set_units_text(ScriptVector* v, std::string_view text)
{
    if (!v->units)
        v->units = std::make_unique<ScriptUnits>();
    graph::SetUnitsText(*v->units, text);
}

std::string vec_units_raw_text(const ScriptVector* v)
{
    if (!v || !v->units)
        return {};
    return v->units->RawText();
}

void vec_units_add_raw_word(const std::string& word, ScriptVector* v, int part)
{
    if (!v->units)
        v->units = std::make_unique<ScriptUnits>();
    v->units->AddRawField(word, part);
}

void units_binary_result(ScriptVector* result, const ScriptVector* left, const ScriptVector* right, char op)
{
    if (!result)
        return;
    if (!result->units)
        result->units = std::make_unique<ScriptUnits>();
    // The units rules also receive the right operand's first value (the real part if complex). A
    // missing or empty operand counts as 0.
    double right_value = right && right->length > 0 && right->has_data() ? right->realpart(0) : 0;
    graph::UnitsBinaryResult(*result->units, left ? left->units.get() : nullptr, right ? right->units.get() : nullptr,
                             op, right_value, unit_rules());
}

void units_function_result(ScriptVector* v, int code, const char* fname)
{
    if (!v)
        return;
    ScriptPlot* cur = plot_cur();
    const ScriptVector* own_scale = cur ? cur->default_scale : nullptr;
    // The two scales can differ: one is the plot's stored default scale, the other is picked by
    // plot_default_scale from the vectors in the list.
    const ScriptVector* x_scale = cur ? plot_default_scale(cur) : nullptr;
    graph::FunctionScales scales;
    scales.plot_scale = own_scale ? own_scale->units.get() : nullptr;
    scales.default_x_scale = x_scale ? x_scale->units.get() : nullptr;
    scales.degrees = degree_mode();
    graph::UnitsFunctionResult(v->units, code, fname ? fname : "", unit_rules(), scales);
}

// ---------------------------------------------------------------------------
// Anchors

ScriptPlot* plot_list()
{
    return state().plot_list;
}
ScriptPlot*& plot_list_ref()
{
    return state().plot_list;
}
ScriptPlot* plot_cur()
{
    return state().current_plot;
}
// Tells the graph side after the field has changed. Code that assigns current_plot directly, as
// vec_find_in_plot does for a moment, skips that notice.
void plot_cur_set(ScriptPlot* plot)
{
    state().current_plot = plot;
    if (plot)
        graph().plot_made_current(*plot);
}
ScriptPlot* plot_constants()
{
    return state().constants_plot;
}
void plot_constants_set(ScriptPlot* plot)
{
    state().constants_plot = plot;
}

// ---------------------------------------------------------------------------
// Vectors

ScriptVector* vec_alloc()
{
    return new ScriptVector();
}

// Links a vector at the head of its plot's list, so lists run from newest to oldest. Without a
// current plot it prints a message and links nothing, even if the vector names a plot; the caller
// then still holds a loose vector.
void vec_new(ScriptVector* v, const ScriptVector* model)
{
    ScriptPlot* cur = plot_cur();
    if (!cur) {
        script_fprintf(Stream::Err, "vec_new: Internal Error: no cur plot\n");
        return;
    }
    // The first permanent vector of a plot becomes its default scale. The test looks at the
    // current plot, not at the plot the vector names, and temporaries never take the role here.
    if ((v->flags & VEC_PERMANENT) && !cur->default_scale && cur != plot_constants()) {
        // An operating point has no sweep to serve as a scale, so a one-point dummy takes that
        // place and the real vector stays an ordinary one.
        if (plot_name_match("op", cur->name)) {
            ScriptVector* d = vec_alloc();
            d->name = "dummy";
            d->flags = VEC_REAL | VEC_PERMANENT;
            vec_set_real(d, RealData{0.0});
            d->plot = cur;
            // Linked by hand because calling vec_new for the dummy, itself permanent, would find
            // no default scale yet and make another dummy without end.
            d->next = cur->vectors;
            cur->vectors = d;
            vec_init_units(d, nullptr);
            cur->default_scale = d;
        } else {
            cur->default_scale = v;
        }
    }
    if (!v->plot)
        v->plot = cur;
    v->next = v->plot->vectors;
    v->plot->vectors = v;
    vec_init_units(v, model);
}

// Makes a temporary that shares the data arrays until one side asks for write access. The copy
// names the source's plot but is in no list; vec_new has to link it before vec_gc or vec_free can
// find it.
ScriptVector* vec_copy(const ScriptVector* v)
{
    if (!v)
        return nullptr;
    ScriptVector* n = vec_alloc();
    n->name = v->name;
    n->type = v->type;
    n->flags = static_cast<std::uint16_t>(v->flags & ~VEC_PERMANENT);
    n->real_data = v->real_data;
    n->complex_data = v->complex_data;
    n->min_value = v->min_value;
    n->max_value = v->max_value;
    n->grid_type = v->grid_type;
    n->plot_type = v->plot_type;
    n->length = v->length;
    n->color = v->color;
    n->num_dims = v->num_dims;
    std::memcpy(n->dims, v->dims, sizeof n->dims);
    n->plot = v->plot;
    // A temporary scale (the x of picked points) goes with its statement; a
    // copy, which may be kept in another plot, never refers to one.
    n->scale = v->scale && (v->scale->flags & VEC_PERMANENT) ? v->scale : nullptr;
    n->graph_link = v->graph_link;
    if (v->units)
        n->units = std::make_unique<ScriptUnits>(*v->units);
    n->source_text = v->source_text;
    return n;
}

// Unlinks and deletes a vector, and returns 0 with the vector untouched when it is null, nameless,
// without a plot or not in its plot's list. Callers that must get rid of a nameless one give it a
// name first.
int vec_free(ScriptVector* v)
{
    if (!v || v->name.empty())
        return 0;
    ScriptPlot* pl = v->plot;
    if (!pl) {
        script_fprintf(Stream::Err, "vec_free: Internal Error: plot ptr is 0\n");
        return 0;
    }
    if (pl->vectors == v) {
        pl->vectors = v->next;
    } else {
        ScriptVector* p = pl->vectors;
        while (p && p->next != v)
            p = p->next;
        if (!p) {
            script_fprintf(Stream::Err, "vec_free: Internal Error: %s not in plot\n", v->name.c_str());
            return 0;
        }
        p->next = v->next;
    }
    // The vector is already unlinked, so the head is another vector, or null if the list is now
    // empty.
    if (pl->default_scale == v)
        pl->default_scale = pl->vectors;
    // Vectors that used it as their own scale fall back to the default one.
    for (ScriptVector* w = pl->vectors; w; w = w->next)
        if (w->scale == v)
            w->scale = nullptr;
    null_vector_dropped(v);
    delete v;
    return 1;
}

// Frees the vectors not marked permanent in each listed plot. Pointers to temporaries, such as
// copies from lookup_named, are dead after this call, so it belongs between statements and not
// inside an evaluation.
void vec_gc()
{
    for (ScriptPlot* pl = state().plot_list; pl; pl = pl->next) {
        ScriptVector* v = pl->vectors;
        while (v) {
            // Read now, because vec_free may delete v.
            ScriptVector* n = v->next;
            if (!(v->flags & VEC_PERMANENT)) {
                if (settings().debug_vecdb)
                    script_fprintf(Stream::Err, "vec_gc: throwing away %s.%s\n", pl->name.c_str(), v->name.c_str());
                if (v->name.empty())
                    v->name = "?"; // nameless temporaries still go
                vec_free(v);
            }
            v = n;
        }
    }
    // The match chains may lead to vectors just freed. A leftover link would also make
    // lookup_named take the vector as already in use and hand out a copy.
    for (ScriptPlot* pl = state().plot_list; pl; pl = pl->next)
        for (ScriptVector* v = pl->vectors; v; v = v->next)
            v->next_match = nullptr;
}

// Accepts a shortened plot name. "tran" matches tran1, but "tran1" does not match tran12, since a
// name ending in a digit must match whole, and "op" does not match op_x. An empty name matches any
// plot.
bool plot_name_match(std::string_view given, std::string_view plot_name)
{
    if (given.empty())
        return true;
    if (!text_prefix_nocase(given, plot_name))
        return false;
    if (given.size() == plot_name.size())
        return true;
    char last = given.back();
    if (last >= '0' && last <= '9')
        return false;
    return plot_name[given.size()] != '_';
}

static ScriptVector* lookup_named(ScriptPlot* pl, std::string name)
{
    name = alias_expand_word(name);
    if (text_eq_nocase(name, "all")) {
        ScriptVector* first = nullptr;
        ScriptVector* last = nullptr;
        for (ScriptVector* v = pl->vectors; v; v = v->next) {
            if (!(v->flags & VEC_PERMANENT))
                continue;
            ScriptVector* use = v;
            // A vector has only one next_match link, so one that already leads on in a chain is
            // represented by a temporary copy. The copy goes to the head of the list, behind this
            // walk, and is not visited.
            if (v->next_match) {
                use = vec_copy(v);
                vec_new(use, v);
            }
            if (last)
                last->next_match = use;
            else
                first = use;
            last = use;
        }
        return first;
    }
    // A word may repeat the plot's own name: in plot tran1, "tran1.out" is looked up as "out".
    if (name.size() > pl->name.size() && text_prefix_nocase(pl->name, name) && name[pl->name.size()] == '.')
        name = name.substr(pl->name.size() + 1);
    bool nodot = name.find('.') == std::string::npos;
    for (ScriptVector* v = pl->vectors; v; v = v->next) {
        if (!(v->flags & VEC_PERMANENT))
            continue;
        bool hit = false;
        if (!(v->flags & VEC_DSP_VALUE) && text_eq_nocase(v->name, name))
            hit = true;
        else if (nodot) {
            // A word without a dot also matches what follows the first dot of a vector's name, so
            // "out" finds x1.out. The letter test keeps a word such as "5" from matching a name
            // like a.5.
            std::size_t dot = v->name.find('.');
            if (dot != std::string::npos && dot + 1 < v->name.size() &&
                std::isalpha(static_cast<unsigned char>(v->name[dot + 1])) &&
                text_eq_nocase(std::string_view(v->name).substr(dot + 1), name))
                hit = true;
        }
        if (hit) {
            if (v->next_match) {
                ScriptVector* c = vec_copy(v);
                vec_new(c, v);
                return c;
            }
            return v;
        }
    }
    return nullptr;
}

// ngspice names a node's voltage "out" or "v(out)" and a branch current
// "v1#branch" or "i(v1)"; the other form of a name, or nothing.
static std::string ngspice_other_name(const std::string& name)
{
    constexpr std::string_view kBranch = "#branch";
    // Gives the argument of a one-letter call, so v(out) yields "out". An argument with a comma or
    // inner parentheses, as in v(a,b), yields nothing, because it is not a single name.
    const auto inner = [&name](char function) {
        const bool call = name.size() > 3 && std::tolower(static_cast<unsigned char>(name[0])) == function &&
                          name[1] == '(' && name.back() == ')';
        const std::string args = call ? name.substr(2, name.size() - 3) : std::string();
        return args.find_first_of("(),") == std::string::npos ? args : std::string();
    };
    if (name.size() > kBranch.size() &&
        text_eq_nocase(std::string_view(name).substr(name.size() - kBranch.size()), kBranch))
        return "i(" + name.substr(0, name.size() - kBranch.size()) + ")";
    if (const std::string current = inner('i'); !current.empty())
        return current + std::string(kBranch);
    if (const std::string node = inner('v'); !node.empty())
        return node;
    if (name.find_first_of("()[]@.#") == std::string::npos && !text_eq_nocase(name, "all"))
        return "v(" + name + ")";
    return {};
}

static ScriptVector* lookup_in_list(ScriptPlot* pl, const std::string& name)
{
    // The name as written wins; the other ngspice form is tried only when it finds nothing.
    if (ScriptVector* v = lookup_named(pl, name))
        return v;
    const std::string other = ngspice_other_name(alias_expand_word(name));
    return other.empty() ? nullptr : lookup_named(pl, other);
}

// Looks in the plot's own list first and then asks the graph, which may fill the vector it is
// handed, answer with another one, or give nothing. The result may be the head of a next_match
// chain, and may be a temporary that lasts only until vec_gc.
ScriptVector* vec_find_in_plot(ScriptPlot* plot, const std::string& name)
{
    ScriptContext::State& session = state();
    if (!plot || name.empty())
        return nullptr;
    if (text_eq_nocase(name, "default"))
        return plot->default_scale;
    // While a DSP value is requested the list is passed over, so that the graph is asked first;
    // the list is then searched at the end if the graph has no answer.
    ScriptVector* found = graph().dsp_value_request() ? nullptr : lookup_in_list(plot, name);
    if (found && (found->graph_link == 0 || found->graph_link == 1))
        return found;
    ScriptVector* hand = found;
    bool placeholder = false;
    if (!hand) {
        // vec_new refuses to work without a current plot and consults it for the default scale, so
        // the plot being searched stands in for the length of the call.
        ScriptPlot* save = session.current_plot;
        hand = vec_alloc();
        hand->name = name;
        hand->flags = VEC_REAL;
        hand->plot = plot;
        session.current_plot = plot;
        vec_new(hand, nullptr);
        session.current_plot = save;
        placeholder = true;
    }
    if (hand == plot->default_scale)
        return hand;
    ScriptVector* answer = graph().vector_from_trace(hand, session.plot_given, 0);
    // The graph used the vector it was handed. If that holds no data, the answer is null; a
    // placeholder stays linked as a temporary until vec_gc.
    if (answer == hand)
        return hand->has_data() ? hand : nullptr;
    if (answer) {
        // An answer that belongs to no plot is linked into the current one, so that vec_gc can
        // find and free it later.
        if (!answer->plot)
            vec_new(answer, nullptr);
        if (placeholder)
            vec_free(hand);
        return answer;
    }
    // A vector that was really in the list is still good when the graph has no answer for it.
    if (!placeholder)
        return hand;
    vec_free(hand);
    if (graph().dsp_value_request())
        return lookup_in_list(plot, name);
    return nullptr;
}

// Compares runs of digits by value, so tran2 sorts before tran10. Leading zeros are skipped, then
// the longer run is the larger number and equal lengths compare as text; no number is converted,
// so long runs cannot overflow.
static int natural_compare(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t i2 = i, j2 = j;
            while (i2 < a.size() && a[i2] == '0')
                ++i2;
            while (j2 < b.size() && b[j2] == '0')
                ++j2;
            std::size_t ie = i2, je = j2;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie])))
                ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je])))
                ++je;
            if (ie - i2 != je - j2)
                return (ie - i2) < (je - j2) ? -1 : 1;
            int c = a.compare(i2, ie - i2, b, j2, je - j2);
            if (c != 0)
                return c < 0 ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    return 0;
}

ScriptVector* vec_sort_matches(ScriptVector* first)
{
    if (!first || !first->next_match)
        return first;
    std::vector<ScriptVector*> all;
    for (ScriptVector* v = first; v; v = v->next_match)
        all.push_back(v);
    // Plot name first, then vector name; the stable sort keeps ties in the order they were found.
    std::stable_sort(all.begin(), all.end(), [](ScriptVector* x, ScriptVector* y) {
        int c = natural_compare(x->plot ? x->plot->name : "", y->plot ? y->plot->name : "");
        if (c == 0)
            c = natural_compare(x->name, y->name);
        return c < 0;
    });
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
        all[i]->next_match = all[i + 1];
    // The vector now last may have stood earlier in the chain, and its old link would turn the
    // chain into a loop.
    all.back()->next_match = nullptr;
    return all.front();
}

// Resolves a word such as out, tran1.out or all.out. The text before the first dot selects a plot
// or the wildcard, vec_find_in_plot does the search, and the result is the head of a sorted
// next_match chain, or null.
ScriptVector* vec_get(const std::string& given)
{
    ScriptContext::State& session = state();
    std::string name = alias_expand_word(given);
    session.plot_given = false;
    ScriptVector* result = nullptr;
    std::size_t dot = name.find('.');
    bool wildcard = false;
    ScriptPlot* pl = session.current_plot;
    std::string tail = name;
    if (dot != std::string::npos) {
        std::string head = name.substr(0, dot);
        if (text_eq_nocase(head, "all")) {
            wildcard = true;
            tail = name.substr(dot + 1);
        } else {
            ScriptPlot* found = nullptr;
            for (ScriptPlot* p = session.plot_list; p; p = p->next)
                if (plot_name_match(head, p->name)) {
                    found = p;
                    break;
                }
            // If the head matches no plot, the whole word stays the vector name, so a dotted name
            // such as x1.out is still looked up in the current plot.
            if (found) {
                pl = found;
                tail = name.substr(dot + 1);
                // vec_find_in_plot passes this on to the graph, so it must be set before the
                // search and cleared after it.
                session.plot_given = true;
            }
        }
    }
    if (wildcard) {
        ScriptVector* last = nullptr;
        for (ScriptPlot* p = session.plot_list; p; p = p->next) {
            if (p->name == "constants")
                continue;
            ScriptVector* v = vec_find_in_plot(p, tail);
            if (!v)
                continue;
            if (last)
                last->next_match = v;
            else
                result = v;
            last = v;
            // One plot can return a whole chain, as for all.all, so the next plot's matches must
            // go behind its end or they would cut it off.
            while (last->next_match)
                last = last->next_match;
        }
        if (!result) {
            script_fprintf(Stream::Err, "Error: plot wildcard (name %s) matches nothing\n", tail.c_str());
            session.plot_given = false;
            return nullptr;
        }
    } else if (pl) {
        result = vec_find_in_plot(pl, tail);
        if (!result) {
            // The fallbacks also apply to a word that names a plot: tran1.pi finds pi among the
            // constants if tran1 has none.
            if (text_eq_nocase(tail, "null"))
                result = null_vector();
            else if (pl != session.constants_plot && session.constants_plot && !abort_flag())
                result = vec_find_in_plot(session.constants_plot, tail);
        }
    }
    session.plot_given = false;
    if (!result && !name.empty() && name[0] == '@') {
        script_fprintf(Stream::Err, "Error: circuit parameters only available with spice\n");
        return nullptr;
    }
    return vec_sort_matches(result);
}

// Gives -1 when one vector is real and the other complex, 0 when lengths or values differ, and 1
// when they are equal. Callers must test for -1 before using the result as a yes or no. Values are
// compared exactly, without a tolerance.
int vec_equal(const ScriptVector* a, const ScriptVector* b)
{
    if ((a->flags & (VEC_REAL | VEC_COMPLEX)) != (b->flags & (VEC_REAL | VEC_COMPLEX)))
        return -1;
    if (a->length != b->length)
        return 0;
    // Copies that still share one array are equal without looking at the values.
    if ((a->real_data && a->real_data == b->real_data) || (a->complex_data && a->complex_data == b->complex_data))
        return 1;
    for (int i = 0; i < a->length; ++i) {
        if (a->is_real()) {
            if (a->re()[i] != b->re()[i])
                return 0;
        } else if (a->cx() && b->cx() && a->cx()[i] != b->cx()[i]) {
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Plots

std::string plot_date_now()
{
    std::time_t t = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&t, &tmv);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tmv);
    // asctime form: first 20 characters, then the year after two blanks.
    std::string s(buf);
    if (s.size() >= 24)
        return s.substr(0, 20) + " " + s.substr(20);
    return s;
}

static ScriptPlot* plot_by_name_exact_nocase(const std::string& name)
{
    for (ScriptPlot* p = state().plot_list; p; p = p->next)
        if (text_eq_nocase(p->name, name))
            return p;
    return nullptr;
}

// Picks a name that no listed plot has, ignoring case. A known type gives its prefix and a number;
// an unknown type name is used bare if it is free. A plot not yet linked is not seen, so link it
// before asking for the next name.
std::string plot_name(const std::string& type_name)
{
    ScriptContext::State& session = state();
    std::string prefix;
    if (type_name.empty()) {
        prefix = "unknown";
    } else {
        const char* pre = plot_type_prefix(type_name);
        if (pre) {
            prefix = pre;
        } else if (!plot_by_name_exact_nocase(type_name)) {
            return type_name;
        } else {
            console_printf("%s is already being used\nSelecting a unique name\n", type_name.c_str());
            prefix = type_name;
        }
    }
    if (session.plot_counter == 0)
        session.plot_counter = 1;
    // One counter serves all prefixes and is not reset: if tran1 is taken it moves to 2, and a
    // following ac plot becomes ac2 even though ac1 is free.
    for (;;) {
        std::string cand = prefix + std::to_string(session.plot_counter);
        if (!plot_by_name_exact_nocase(cand))
            return cand;
        ++session.plot_counter;
    }
}

void plot_counter_advance()
{
    ++state().plot_counter;
}

ScriptPlot* plot_alloc(const std::string& type_name)
{
    auto* p = new ScriptPlot();
    p->name = plot_name(type_name);
    cp_addkword(8, p->name);
    p->keywords.push_back("all");
    return p;
}

// Link a plot once only: linking the head again would make it point to itself, and walks over the
// list would never end.
void plot_link(ScriptPlot* plot)
{
    plot->next = state().plot_list;
    state().plot_list = plot;
}

void plot_install(ScriptPlot* plot)
{
    console_printf("Title:  %s\nName: %s\nDate: %s\n\n", plot->title.c_str(), plot->type_name.c_str(),
                   plot->date.c_str());
    plot->keywords.clear();
    for (ScriptVector* v = plot->vectors; v; v = v->next)
        plot->keywords.push_back(v->name);
    plot->keywords.push_back("all");
    // The name is chosen before linking, so that the plot's own earlier name does not count as
    // taken. Linking must in turn come before setplot, which searches the list.
    plot->name = plot_name(plot->type_name);
    plot_link(plot);
    cp_addkword(8, plot->name);
    setplot(plot->name);
}

ScriptPlot* plot_named(const std::string& name)
{
    for (ScriptPlot* p = plot_list(); p; p = p->next)
        if (p->name == name)
            return p;
    return nullptr;
}

// A name that ends in a letter may be shortened, so "tran" finds the most recently linked tran
// plot; any other name must match whole, ignoring case.
ScriptPlot* plot_find_match(const std::string& name)
{
    bool letter = !name.empty() && std::isalpha(static_cast<unsigned char>(name.back()));
    for (ScriptPlot* p = state().plot_list; p; p = p->next) {
        if (letter ? plot_name_match(name, p->name) : text_eq_nocase(name, p->name))
            return p;
    }
    return nullptr;
}

bool setplot(const std::string& name)
{
    ScriptContext::State& session = state();
    if (text_eq_nocase(name, "new")) {
        ScriptPlot* p = plot_alloc("unknown");
        p->title = "Anonymous";
        p->type_name = "unknown";
        p->date = plot_date_now();
        plot_link(p);
        session.current_plot = p;
        return true;
    }
    ScriptPlot* p = plot_find_match(name);
    if (!p) {
        script_fprintf(Stream::Err, "Error: no such plot named %s\n", name.c_str());
        return false;
    }
    const ScriptVector* ds = p->default_scale;
    const ScriptPlot* cur = session.current_plot;
    // Cursors are placed only when the new plot has no usable range and the plot being left has
    // none either.
    if (p != cur && (p->cursors.size() < 2 || p->x_low == p->x_high) && ds && ds->real_data && ds->length > 0 &&
        (!cur || cur->cursors.empty() || cur->x_low == cur->x_high))
        plot_cursors_at_ends(*p, *ds);
    plot_cur_set(p);
    return true;
}

// Takes the first and last stored points, not the least and greatest, so a falling scale leaves
// x_low above x_high. The scale should not be empty: both ends would then read as 0.
void plot_cursors_at_ends(ScriptPlot& plot, const ScriptVector& scale)
{
    const double first = scale.realpart(0), last = scale.realpart(scale.length - 1);
    plot.cursors = {first, last};
    plot.x_low = first;
    plot.x_high = last;
}

void plot_destroy(ScriptPlot* plot, bool force)
{
    ScriptContext::State& session = state();
    if (!plot)
        return;
    if (plot == session.constants_plot && !force) {
        script_fprintf(Stream::Err, "Error: can't destroy the constant plot\n");
        return;
    }
    fft_forget_plot(plot);
    // vec_free advances the head of the list, which moves this loop on; if it fails the head
    // stays, and the break prevents an endless loop.
    while (plot->vectors) {
        ScriptVector* v = plot->vectors;
        if (v->name.empty())
            v->name = "?";
        if (!vec_free(v))
            break;
    }
    plot->default_scale = nullptr;
    // Even when forced, the constants plot is only emptied; it stays allocated and listed.
    if (plot == session.constants_plot)
        return;
    ScriptPlot* prev = nullptr;
    for (ScriptPlot* p = session.plot_list; p && p != plot; p = p->next)
        prev = p;
    if (prev)
        prev->next = plot->next;
    else if (session.plot_list == plot)
        session.plot_list = plot->next;
    // The neighbour linked after this plot takes over, or the next older one if this was the head;
    // with no other plot the current plot becomes null.
    if (session.current_plot == plot)
        session.current_plot = prev ? prev : plot->next;
    free_variable_chain(plot->options);
    delete plot;
}

void plot_destroy_named(const Words* words)
{
    ScriptContext::State& session = state();
    if (!words || words->empty()) {
        plot_destroy(session.current_plot, false);
        return;
    }
    if (words->size() == 1 && (*words)[0] == "all") {
        ScriptPlot* p = session.plot_list;
        while (p) {
            // Read first, since plot_destroy deletes the plot.
            ScriptPlot* n = p->next;
            if (p->name != "constants")
                plot_destroy(p, false);
            p = n;
        }
        return;
    }
    for (const auto& w : *words) {
        ScriptPlot* found = nullptr;
        for (ScriptPlot* p = session.plot_list; p; p = p->next)
            if (p->name == w)
                found = p;
        if (!found)
            script_fprintf(Stream::Err, "Error: no such plot %s\n", w.c_str());
        else
            plot_destroy(found, false);
    }
}

ScriptVector* plot_default_scale(ScriptPlot* plot)
{
    if (!plot)
        return nullptr;
    if (!plot->vectors)
        return plot->default_scale;
    // The list runs from newest to oldest and later hits overwrite earlier ones, so the oldest
    // candidate is kept. Candidates are permanent, have more than one point, and either have
    // graph_link 1 or stand last in the list. Without one, the stored default scale is used.
    ScriptVector* kept = nullptr;
    for (ScriptVector* v = plot->vectors; v; v = v->next)
        if ((v->flags & VEC_PERMANENT) && v->length > 1 && (v->graph_link == 1 || !v->next))
            kept = v;
    if (kept && kept->graph_link == 0)
        return kept;
    if (kept && kept->graph_link == 1)
        return kept;
    return plot->default_scale;
}

} // namespace script
