// Evaluation of parse trees: operators, indexing, ranges and function calls.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "script/script.h"
#include "script/script_cursor_measure.h"
#include "script/script_cursors.h"
#include "script/script_generated_data.h"
#include "script/script_state.h"

namespace script {

namespace {

ScriptVector* leaf_vector(ParseNode* node)
{
    ScriptVector* v = node->value;
    if (node->own_value && v->has_data()) {
        // A user function's captured data: hand out a temporary copy.
        ScriptVector* c = vec_copy(v);
        c->plot = nullptr;
        vec_new(c, v);
        return c;
    }
    return v;
}

// Extends a data array to n points by repeating its last point.
void extend(const ScriptVector* v, int n, std::shared_ptr<RealData>& re, std::shared_ptr<ComplexData>& cx)
{
    const auto held = static_cast<std::size_t>(v->length);
    if (v->is_real() || (v->real_data && !v->complex_data)) {
        const double* values = v->re();
        const double last = held > 0 ? values[held - 1] : 0.0;
        re = generated_data<RealData>(n, [=](std::size_t k) { return k < held ? values[k] : last; });
    } else {
        const cplx* values = v->cx();
        const cplx last = held > 0 ? values[held - 1] : cplx();
        cx = generated_data<ComplexData>(n, [=](std::size_t k) { return k < held ? values[k] : last; });
    }
}

ElemRoutine routine_for(char op)
{
    switch (op) {
    case '+': return elem_add;
    case '-': return elem_subtract;
    case '*': return elem_multiply;
    case '/': return elem_divide;
    case '%': return elem_mod;
    case '^': return elem_power;
    case ',': return elem_comma;
    case '=': return elem_eq;
    case '>': return elem_gt;
    case '<': return elem_lt;
    case 'G': return elem_ge;
    case 'L': return elem_le;
    case 'N': return elem_ne;
    case '&': return elem_and;
    case '|': return elem_or;
    default: return nullptr;
    }
}

bool leaf_empty(const ParseNode* n)
{
    return n && n->value && n->value->length == 0;
}

// Whether the left operand of an operator is an arithmetic result that this
// evaluation has just made and nobody else holds (a temporary such as a*b in
// a*b + c), which may then take the operator's result over its own values:
// its values are read only by this operator.
bool own_temporary(const ParseNode* ln, const ScriptVector* a, int n)
{
    if (!ln->op || operator_operands(ln->op) != 2)
        return false;
    const char made_by = operator_char(ln->op);
    if (made_by != '+' && made_by != '-' && made_by != '*')
        return false;
    return !(a->flags & VEC_PERMANENT) && a->real_data && !a->complex_data && a->real_data.use_count() == 1 &&
           a->length == n;
}

// a op b over real data, written over a's values when a is an own temporary
// and op one of + - *; otherwise into a new array.
DataArray real_result(char op, ElemRoutine routine, ParseNode* ln, ScriptVector* a, const double* ad, const double* bd,
                      int n)
{
    if (ad == a->re() && own_temporary(ln, a, n) && elem_arith_in_place(op, a->re_mut(), bd, n)) {
        DataArray d;
        d.type = DataKind::Real;
        d.re = a->real_data;
        d.length = n;
        return d;
    }
    return routine(ad, bd, DataKind::Real, DataKind::Real, n);
}

ScriptVector* vec_binary_op(char op, ElemRoutine routine, ParseNode* ln, ParseNode* rn)
{
    if (leaf_empty(ln) || leaf_empty(rn))
        return nullptr;
    ScriptVector* a = ft_evaluate(ln);
    if (!a || !a->has_data())
        return nullptr;
    ScriptVector* b = ft_evaluate(rn);
    if (!b || !b->has_data())
        return nullptr;
    if (op != 'N' && ((a->flags & VEC_REFERENCE) || (b->flags & VEC_REFERENCE))) {
        script_fprintf(Stream::Err, "Error: No operations are allowed on reference vectors.\n");
        return nullptr;
    }
    if (a->next_match || b->next_match) {
        script_fprintf(Stream::Err, "Warning: no operations on wildcards yet.\n");
        if (a->next_match && b->next_match)
            script_fprintf(Stream::Err, "\t(You couldn't do that one anyway)\n");
        return nullptr;
    }
    int n = std::max(a->length, b->length);
    std::shared_ptr<RealData> are, bre;
    std::shared_ptr<ComplexData> acx, bcx;
    const void* ad = a->real_data ? static_cast<const void*>(a->re()) : static_cast<const void*>(a->cx());
    const void* bd = b->real_data ? static_cast<const void*>(b->re()) : static_cast<const void*>(b->cx());
    DataKind ta = a->real_data ? DataKind::Real : DataKind::Complex;
    DataKind tb = b->real_data ? DataKind::Real : DataKind::Complex;
    if (a->length < n) {
        extend(a, n, are, acx);
        ad = are ? static_cast<const void*>(are->data()) : static_cast<const void*>(acx->data());
    }
    if (b->length < n) {
        extend(b, n, bre, bcx);
        bd = bre ? static_cast<const void*>(bre->data()) : static_cast<const void*>(bcx->data());
    }
    DataArray d =
        ta == DataKind::Real && tb == DataKind::Real
            ? real_result(op, routine, ln, a, static_cast<const double*>(ad), static_cast<const double*>(bd), n)
            : routine(ad, bd, ta, tb, n);
    if (!d.ok())
        return nullptr;
    ScriptVector* r = vec_alloc();
    std::uint16_t fl = static_cast<std::uint16_t>((a->flags | b->flags) & ~(VEC_REAL | VEC_COMPLEX | VEC_PERMANENT));
    if (d.type == DataKind::Real) {
        r->real_data = d.re;
        fl |= VEC_REAL;
    } else {
        r->complex_data = d.cx;
        fl |= VEC_COMPLEX;
    }
    r->flags = fl;
    r->name = "(" + a->name + ")" + std::string(1, op) + "(" + b->name + ")";
    r->length = n;
    r->scale = a->scale == b->scale ? a->scale : nullptr;
    r->grid_type = a->grid_type;
    r->plot_type = a->plot_type;
    r->color = a->color;
    if (op == '+' || op == '-')
        r->type = a->type;
    else if (a->type != VectorType::None && b->type == VectorType::None)
        r->type = a->type;
    else if (a->type == VectorType::None && b->type != VectorType::None)
        r->type = b->type;
    else
        r->type = VectorType::None;
    r->plot = nullptr;
    vec_new(r, nullptr);
    units_binary_result(r, a, b, op);
    return r;
}

// The dimensions of a vector to be indexed (a plain vector has its length
// as its one dimension); false (with a message) for a scalar or dimensions
// that do not match the length.
bool indexed_shape(const ScriptVector* v, int& nd, int* dims)
{
    int len = v->length;
    nd = v->num_dims;
    std::memcpy(dims, v->dims, MAXDIMS * sizeof(int));
    if (nd < 2) {
        nd = 1;
        dims[0] = len;
        if (len <= 1) {
            script_fprintf(Stream::Err, "Error: no indexing on a scalar (%s)\n", v->name.c_str());
            return false;
        }
        return true;
    }
    long long prod = 1;
    for (int i = 0; i < nd; ++i)
        prod *= dims[i];
    if (prod != len) {
        script_fprintf(Stream::Err, "op_ind: Internal Error: len %lld should be %d\n", prod, len);
        return false;
    }
    return true;
}

// The blocks an index selects in the last dimension: one for a real index,
// a range (low, high) for a complex one, reversed when given high first.
struct IndexRange {
    int low = 0;
    int high = 0;
    bool reverse = false;
    int count() const { return high - low + 1; }
};

// The range of the index within blocks 0 to b - 1 (a limit outside them is
// moved in, with a warning).
IndexRange index_range(const ScriptVector* ind, int b)
{
    double lo_d, hi_d;
    if (ind->real_data) {
        lo_d = hi_d = ind->re()[0];
    } else {
        lo_d = ind->cxpart(0).real();
        hi_d = ind->cxpart(0).imag();
    }
    auto trunc = [](double x) {
        if (x > 2147483647.0)
            return 2147483647;
        if (x < -2147483647.0)
            return -2147483647;
        return static_cast<int>(x);
    };
    IndexRange r{trunc(lo_d), trunc(hi_d), false};
    if (r.high < r.low) {
        std::swap(r.low, r.high);
        r.reverse = true;
    }
    auto clamp = [b](int& limit, const char* which) {
        if (limit < 0) {
            script_fprintf(Stream::Err, "Warning: %s limit %d should be 0\n", which, limit);
            limit = 0;
        }
        if (limit >= b) {
            script_fprintf(Stream::Err, "Warning: %s limit %d should be %d\n", which, limit, b - 1);
            limit = b - 1;
        }
    };
    clamp(r.high, "upper");
    clamp(r.low, "lower");
    return r;
}

// Copies the selected blocks of block values each, in the range's order.
template <typename Data>
std::shared_ptr<Data> selected_blocks(const typename Data::value_type* src, int length, int block,
                                      const IndexRange& range)
{
    auto out = std::make_shared<Data>(static_cast<std::size_t>(length));
    for (int k = 0; k < range.count(); ++k) {
        int from = range.reverse ? range.high - k : range.low + k;
        std::copy(src + static_cast<std::ptrdiff_t>(from) * block, src + static_cast<std::ptrdiff_t>(from + 1) * block,
                  out->begin() + k * block);
    }
    return out;
}

// The scale a vector's points lie on: its own, else its plot's default.
const ScriptVector* scale_under(const ScriptVector* v)
{
    if (v->scale)
        return v->scale;
    return v->plot ? v->plot->default_scale : nullptr;
}

// Gives r, whose points were picked out of a vector, the scale points they
// lie on as its own scale: a temporary vector of r's plot (gone with the
// statement, as r is) holding pick(the scale's data), so that r is printed
// and ranged against the x values of its own points instead of the first
// points of the plot's scale. Nothing for a single point, which prints
// without x.
template <class Pick>
void keep_picked_scale(ScriptVector* r, const ScriptVector& scale, std::string name, Pick pick)
{
    if (r->length < 2 || !scale.has_data())
        return;
    ScriptVector* x = vec_alloc();
    x->name = std::move(name);
    x->type = scale.type;
    x->flags = static_cast<std::uint16_t>(scale.flags & ~VEC_PERMANENT);
    x->grid_type = scale.grid_type;
    x->plot_type = scale.plot_type;
    x->length = r->length;
    x->num_dims = r->num_dims;
    std::copy(r->dims, r->dims + MAXDIMS, x->dims);
    if (scale.real_data)
        x->real_data = pick(*scale.real_data);
    else
        x->complex_data = pick(*scale.complex_data);
    x->plot = r->plot;
    vec_new(x, &scale);
    r->scale = x;
}

ScriptVector* op_ind(ParseNode* vn, ParseNode* in)
{
    ScriptVector* v = ft_evaluate(vn);
    if (!v)
        return nullptr;
    ScriptVector* ind = ft_evaluate(in);
    if (!ind)
        return nullptr;
    int nd = 0;
    int dims[MAXDIMS];
    if (!indexed_shape(v, nd, dims))
        return nullptr;
    if (ind->length != 1) {
        script_fprintf(Stream::Err, "Error: index %s is not of length 1\n", ind->name.c_str());
        return nullptr;
    }
    int b = dims[nd - 1];
    if (b <= 0)
        return nullptr;
    int block = v->length / b;
    const IndexRange range = index_range(ind, b);
    std::unique_ptr<ScriptVector> owner(vec_alloc());
    ScriptVector* r = owner.get();
    r->name = v->name + "[" + ind->name + "]";
    r->flags = static_cast<std::uint16_t>(v->flags & ~VEC_PERMANENT);
    r->type = v->type;
    r->grid_type = v->grid_type;
    r->plot_type = v->plot_type;
    r->color = v->color;
    r->length = block * range.count();
    // A real index takes the last dimension away; a range keeps it.
    r->num_dims = ind->real_data ? nd - 1 : nd;
    std::copy(dims, dims + r->num_dims, r->dims);
    if (!ind->real_data)
        r->dims[nd - 1] = range.count();
    if (r->num_dims == 1)
        r->dims[0] = r->length;
    if (v->real_data)
        r->real_data = selected_blocks<RealData>(v->re(), r->length, block, range);
    else
        r->complex_data = selected_blocks<ComplexData>(v->cx(), r->length, block, range);
    r->plot = v->plot;
    owner.release();
    vec_new(r, v);
    // Point k of the vector lies on point k of its scale.
    if (const ScriptVector* scale = scale_under(v); scale && scale->length >= v->length)
        keep_picked_scale(r, *scale, scale->name + "[" + ind->name + "]", [&](const auto& data) {
            using Data = std::decay_t<decltype(data)>;
            return selected_blocks<Data>(data.data(), r->length, block, range);
        });
    return r;
}

ScriptVector* op_range(ParseNode* vn, ParseNode* rn)
{
    ScriptVector* v = ft_evaluate(vn);
    if (!v)
        return nullptr;
    ScriptVector* rng = ft_evaluate(rn);
    if (!rng)
        return nullptr;
    const ScriptVector* scale = scale_under(v);
    if (!scale) {
        script_fprintf(Stream::Err, "Error: no scale for vector %s\n", v->name.c_str());
        return nullptr;
    }
    if (rng->length != 1) {
        script_fprintf(Stream::Err, "Error: strange range specification\n");
        return nullptr;
    }
    double lo, hi;
    bool reverse = false;
    if (rng->real_data) {
        lo = hi = rng->re()[0];
    } else {
        lo = rng->cxpart(0).real();
        hi = rng->cxpart(0).imag();
    }
    if (hi < lo) {
        std::swap(lo, hi);
        reverse = true;
    }
    int n = std::min(scale->length, v->length);
    std::vector<int> picks;
    for (int i = 0; i < n; ++i) {
        double x = scale->realpart(i);
        if (x >= lo && x <= hi)
            picks.push_back(i);
    }
    int counted = 0;
    for (int i = 0; i < scale->length; ++i) {
        double x = scale->realpart(i);
        if (x >= lo && x <= hi)
            ++counted;
    }
    if (reverse)
        std::reverse(picks.begin(), picks.end());
    std::unique_ptr<ScriptVector> owner(vec_alloc());
    ScriptVector* r = owner.get();
    r->name = v->name + "[[" + rng->name + "]]";
    r->flags = static_cast<std::uint16_t>(v->flags & ~VEC_PERMANENT);
    r->type = v->type;
    r->grid_type = v->grid_type;
    r->plot_type = v->plot_type;
    r->color = v->color;
    r->num_dims = v->num_dims;
    std::memcpy(r->dims, v->dims, sizeof r->dims);
    if (v->real_data) {
        RealData out;
        for (int i : picks)
            out.push_back(v->re()[i]);
        r->real_data = std::make_shared<RealData>(std::move(out));
    } else {
        ComplexData out;
        for (int i : picks)
            out.push_back(v->cx()[i]);
        r->complex_data = std::make_shared<ComplexData>(std::move(out));
    }
    r->length = static_cast<int>(picks.size());
    if (r->length != counted)
        script_fprintf(Stream::Err, "Error: something funny..\n");
    r->plot = v->plot;
    owner.release();
    vec_new(r, v);
    keep_picked_scale(r, *scale, scale->name + "[[" + rng->name + "]]", [&](const auto& data) {
        using Data = std::decay_t<decltype(data)>;
        auto out = std::make_shared<Data>();
        out->reserve(picks.size());
        for (int i : picks)
            out->push_back(data[static_cast<std::size_t>(i)]);
        return out;
    });
    return r;
}

bool is_single_leaf(const ParseNode* n)
{
    return n && n->value && (n->value->flags & VEC_SINGLE_VALUE);
}

} // namespace

ScriptVector* null_vector()
{
    ScriptContext::State& session = state();
    if (session.null_vector)
        return session.null_vector;
    if (!plot_cur())
        return nullptr;
    ScriptVector* v = vec_alloc();
    v->name = "null";
    v->flags = VEC_REAL | VEC_PERMANENT | VEC_SINGLE_VALUE;
    vec_set_real(v, RealData{0.0});
    v->plot = plot_cur();
    // Put at the head without making it the plot's default scale.
    v->next = v->plot->vectors;
    v->plot->vectors = v;
    vec_init_units(v, nullptr);
    session.null_vector = v;
    return v;
}

bool null_vector_is(const ScriptVector* v)
{
    return v && v == state().null_vector;
}

void null_vector_dropped(const ScriptVector* v)
{
    if (v == state().null_vector)
        state().null_vector = nullptr;
}

ScriptVector* constant_vector(double value)
{
    ScriptVector* v = vec_alloc();
    v->flags = VEC_REAL;
    vec_set_real(v, RealData{value});
    v->name = "";
    ScriptPlot* pl = plot_cur();
    if (!pl)
        return v;
    v->plot = pl;
    vec_new(v, nullptr);
    return v;
}

ScriptVector* evaluate_word(const std::string& word, bool* parsed)
{
    ParseNode* tree = parse_expression_list(Words{word}, 1);
    const TreeGuard guard(tree);
    if (parsed)
        *parsed = tree != nullptr;
    return tree ? ft_evaluate(tree) : nullptr;
}

ScriptVector* ft_evaluate(ParseNode* node)
{
    if (!node)
        return nullptr;
    ScriptVector* r = nullptr;
    if (node->value) {
        r = leaf_vector(node);
    } else if (node->function) {
        r = evaluate_call(node->function, node->left);
    } else if (node->op) {
        char op = operator_char(node->op);
        if (operator_operands(node->op) == 1) {
            r = evaluate_call(op == '-' ? &minus_record() : &not_record(), node->left);
        } else if (op == '[') {
            r = op_ind(node->left, node->right);
        } else if (op == 'R') {
            r = op_range(node->left, node->right);
        } else {
            r = vec_binary_op(op, routine_for(op), node->left, node->right);
            if (r && (op == '=' || op == 'N')) {
                bool ls = is_single_leaf(node->left), rs = is_single_leaf(node->right);
                if (ls || rs) {
                    r->flags |= VEC_SINGLE_VALUE;
                    if (ls != rs && r->real_data && r->length > 0)
                        r->re_mut()[0] = op == '=' ? 0.0 : 1.0;
                }
            }
        }
    } else {
        script_fprintf(Stream::Err, "ft_evaluate: Internal Error: bad node\n");
        return nullptr;
    }
    if (!r || !r->has_data())
        return nullptr;
    if (node->has_name && !(r->flags & VEC_PERMANENT) && !r->next_match && !settings().debug_eval)
        r->name = node->name;
    if (r->length == 0) {
        script_fprintf(Stream::Err, "Error: no such vector %s\n", r->name.c_str());
        return nullptr;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Function calls

static ScriptVector* wrap_result(const FunctionRecord* row, ScriptVector* v, DataArray& d, bool units)
{
    if (!d.ok())
        return nullptr;
    ScriptVector* r = vec_alloc();
    std::uint16_t fl = static_cast<std::uint16_t>(
        v->flags & ~(VEC_REAL | VEC_COMPLEX | VEC_PERMANENT | VEC_MIN_GIVEN | VEC_MAX_GIVEN));
    if (d.type == DataKind::Real) {
        fl |= VEC_REAL;
        r->real_data = d.re;
    } else {
        fl |= VEC_COMPLEX;
        r->complex_data = d.cx;
    }
    if (d.length == 1)
        fl = static_cast<std::uint16_t>(fl & ~VEC_REFERENCE);
    r->flags = fl;
    if (row == &minus_record())
        r->name = "-(" + v->name + ")";
    else if (row == &not_record())
        r->name = "~(" + v->name + ")";
    else
        r->name = std::string(row->name) + "(" + v->name + ")";
    r->type = v->type;
    r->scale = v->scale;
    r->grid_type = v->grid_type;
    r->plot_type = v->plot_type;
    r->color = v->color;
    r->num_dims = v->num_dims;
    std::memcpy(r->dims, v->dims, sizeof r->dims);
    if (d.length != v->length) {
        r->num_dims = 0;
        std::memset(r->dims, 0, sizeof r->dims);
    }
    r->length = d.length;
    r->plot = v->plot ? v->plot : plot_cur();
    if (units) {
        ScriptVector tmp;
        if (v->units)
            tmp.units = std::make_unique<ScriptUnits>(*v->units);
        units_function_result(&tmp, row->units_rule, row->name);
        vec_new(r, &tmp);
    } else {
        vec_new(r, v);
    }
    return r;
}

static CallArgs args_of(const FunctionRecord* row, ScriptVector* v)
{
    CallArgs a;
    a.re = v->re();
    a.cx = v->cx();
    a.type = v->real_data ? DataKind::Real : DataKind::Complex;
    a.length = v->length;
    a.v = v;
    a.arg_plot = v->plot;
    a.cur_plot = plot_cur();
    a.fname = row->name;
    return a;
}

static bool walk_skip(const ScriptVector* w, const ScriptPlot* p, bool strict)
{
    if (null_vector_is(w) || (w->flags & VEC_SINGLE_VALUE) || !(w->flags & VEC_PERMANENT))
        return true;
    if (strict && (w == p->default_scale || w->graph_link == 1))
        return true;
    return false;
}

static bool is_comma(const ParseNode* n)
{
    return n && n->op && operator_char(n->op) == ',';
}

// cheby and elliptic: a vector, then the ripple and the attenuation.
static ScriptVector* call_filter_design(const FunctionRecord* row, ParseNode* arg, const std::string& fname)
{
    ParseNode* first = is_comma(arg) ? arg->left : arg;
    ScriptVector* v = ft_evaluate(first);
    if (!v) {
        script_fprintf(Stream::Err,
                       fname == "cheby" ? "Error: Bad syntax for Cheby\n" : "Error: Bad syntax for Elliptic\n");
        return nullptr;
    }
    CallArgs a = args_of(row, v);
    if (is_comma(arg)) {
        ParseNode* rest = arg->right;
        ParseNode* second = is_comma(rest) ? rest->left : rest;
        if (ScriptVector* r = ft_evaluate(second))
            a.ripple = r->realpart(0);
        if (is_comma(rest))
            if (ScriptVector* t = ft_evaluate(rest->right))
                a.attenuation = t->realpart(0);
    }
    DataArray d = row->routine ? row->routine(a) : DataArray{};
    return wrap_result(row, v, d, false);
}

// derivwrt, differentiatewrt and integratewrt: a vector and the one it is
// taken with respect to, of the same length.
static ScriptVector* call_with_respect_to(const FunctionRecord* row, ParseNode* arg, const std::string& fname)
{
    if (!is_comma(arg))
        return nullptr;
    ScriptVector* a = ft_evaluate(arg->left);
    ScriptVector* x = ft_evaluate(arg->right);
    if (!a || !x || a->length != x->length)
        return nullptr;
    CallArgs ca = args_of(row, a);
    ca.x = x;
    DataArray d = row->routine ? row->routine(ca) : DataArray{};
    if (!d.ok())
        return nullptr;
    ScriptVector* r = wrap_result(row, a, d, false);
    if (r) {
        r->name = fname;
        units_binary_result(r, a, x, fname == "integratewrt" ? '*' : '/');
    }
    return r;
}

// minscale, maxscale and logcycles read the graph trace that shows the
// vector; without a graph there is none.
static ScriptVector* call_trace_axis(ParseNode* arg, const std::string& fname)
{
    ScriptVector* v = arg && arg->value ? arg->value : nullptr;
    if (!v || v->graph_link == 0)
        return nullptr;
    int which = fname == "minscale" ? 0 : fname == "maxscale" ? 1 : 2;
    ScriptVector* r = vec_alloc();
    r->name = fname;
    r->type = v->type;
    r->flags = VEC_REAL | VEC_SINGLE_VALUE;
    vec_set_real(r, RealData{graph().trace_axis(v, which)});
    r->plot = v->plot ? v->plot : plot_cur();
    vec_new(r, nullptr);
    return r;
}

// The walks start over after the null vector, which reaches them as
// itself or as a value made of it.
static bool walk_starts_over(const ScriptVector* v)
{
    return null_vector_is(v) || v->name == "null";
}

// nextplot: the scale of the next plot that has one (which becomes the
// current plot), from the head of the plot list after the null vector.
static ScriptVector* next_plot_scale(const ScriptVector* v)
{
    const bool from_head = walk_starts_over(v);
    ScriptPlot* start = from_head ? plot_list() : (v->plot ? v->plot->next : nullptr);
    if (!from_head && !start)
        return null_vector();
    for (ScriptPlot* p = start; p; p = p->next)
        if (p->default_scale) {
            plot_cur_set(p);
            return p->default_scale;
        }
    return null_vector();
}

// nextvector and nextyvector (only vectors a graph trace shows): the
// permanent vector after v in its plot, the first after the null vector;
// the null vector when there is none.
static ScriptVector* next_vector_after(const ScriptVector* v, bool y)
{
    const bool from_head = walk_starts_over(v);
    ScriptPlot* p = (v->plot && !from_head) ? v->plot : plot_cur();
    if (!p)
        return null_vector();
    auto shown = [y](const ScriptVector* w) { return !y || (w->next && graph().is_trace_name(w->name)); };
    ScriptVector* res = nullptr;
    if (from_head) {
        for (ScriptVector* w = p->vectors; w; w = w->next)
            if (w->name != "null" && (w->flags & VEC_PERMANENT) && !(w->flags & VEC_SINGLE_VALUE) && shown(w)) {
                res = w;
                break;
            }
    } else {
        ScriptVector* at = nullptr;
        for (ScriptVector* w = p->vectors; w; w = w->next)
            if ((w->flags & VEC_PERMANENT) && text_eq_nocase(w->name, v->name)) {
                at = w;
                break;
            }
        for (ScriptVector* w = at ? at->next : nullptr; w; w = w->next)
            if (!walk_skip(w, p, true) && shown(w)) {
                res = w;
                break;
            }
    }
    if (!res || res->length == 0)
        return null_vector();
    return res;
}

// A vector with more than one point but fewer than the current plot's
// scale, given to the getcursory family: its value at the cursor is read
// over the x vectors of its own length.
static bool short_cursor_vector(const std::string& fname, const ScriptVector* v)
{
    const ScriptPlot* p = plot_cur();
    return text_prefix("getcursory", fname) && v->length > 1 && p && p->default_scale &&
           v->length < p->default_scale->length;
}

static ScriptVector* short_vector_cursor_value(const std::string& fname, const ScriptVector* v, int cursor)
{
    const int k = fname == "getcursory0" ? 0 : fname == "getcursory1" ? 1 : cursor;
    const double value = cursor_value_on_x_vectors(v, k);
    ScriptVector* r = vec_alloc();
    r->name = fname;
    r->type = v->type;
    r->flags = VEC_REAL;
    vec_set_real(r, RealData{value});
    r->plot = v->plot ? v->plot : plot_cur();
    vec_new(r, nullptr);
    return r;
}

// The function applied to each vector the argument gives (in the plot of
// that vector); the results chained as the arguments were. cursor: the
// cursor number of getcursory.
static ScriptVector* apply_to_each(const FunctionRecord* row, ScriptVector* argv, const std::string& fname,
                                   int cursor = 0)
{
    ScriptVector* first = nullptr;
    ScriptVector* last = nullptr;
    // The plots form gets the interpreter's current plot beside the
    // argument's, and the transitions work on the current plot's cursors;
    // every other routine runs with the argument's plot made current.
    const bool keepsPlot = fname == "interpolate" || fname == "deriv" || fname == "tolerance" || fname == "getparam" ||
                           fname == "trise" || fname == "tfall" || fname == "slope";
    for (ScriptVector* v = argv; v; v = v->next_match) {
        if (short_cursor_vector(fname, v))
            return short_vector_cursor_value(fname, v, cursor);
        ScriptPlot* save = plot_cur();
        if (v->plot && !keepsPlot)
            plot_cur_set(v->plot);
        CallArgs a = args_of(row, v);
        a.cursor = cursor;
        DataArray d = row->routine ? row->routine(a) : DataArray{};
        ScriptVector* scale = plot_cur() ? plot_cur()->default_scale : nullptr;
        plot_cur_set(save);
        ScriptVector* r = wrap_result(row, v, d, true);
        if (!r)
            return nullptr;
        // A cursor position is measured in the scale's units.
        if (fname == "getcursorx")
            vec_init_units(r, scale);
        if (last)
            last->next_match = r;
        else
            first = r;
        last = r;
    }
    if (first && fname == "phase")
        first->type = VectorType::Phase;
    return first;
}

// getcursory(v, n): v's value at cursor n, read with v's plot current (a
// vector shorter than the current plot's scale: over the x vectors of its
// length).
static ScriptVector* call_getcursory(const FunctionRecord* row, ParseNode* arg)
{
    if (!is_comma(arg) || !arg->left || !arg->right) {
        script_fprintf(Stream::Err, "Error: Bad syntax for GetcursorY, takes 2 arguments.\n");
        return nullptr;
    }
    ScriptVector* v = ft_evaluate(arg->left);
    const ScriptPlot* cur = plot_cur();
    if (!v || !cur || !cur->default_scale)
        return nullptr;
    const ScriptVector* number = ft_evaluate(arg->right);
    if (!number || number->length < 1) {
        script_fprintf(Stream::Err, "Error: Bad syntax for GetcursorY.\n");
        return nullptr;
    }
    return apply_to_each(row, v, row->name, cursor_number(number->realpart(0)));
}

ScriptVector* evaluate_call(const FunctionRecord* row, ParseNode* arg)
{
    const std::string fname = row->name ? row->name : "";
    if (fname == "getcursory")
        return call_getcursory(row, arg);
    if (fname == "cheby" || fname == "elliptic")
        return call_filter_design(row, arg, fname);
    if (leaf_empty(arg))
        return nullptr;
    if (fname == "derivwrt" || fname == "differentiatewrt" || fname == "integratewrt")
        return call_with_respect_to(row, arg, fname);
    if (fname == "minscale" || fname == "maxscale" || fname == "logcycles")
        return call_trace_axis(arg, fname);
    ScriptVector* argv = ft_evaluate(arg);
    if (!argv)
        return nullptr;
    // These look at their argument's first vector only.
    if (fname == "sameplot")
        return constant_vector(argv->plot == plot_cur() ? 1.0 : 0.0);
    if (fname == "nextplot")
        return next_plot_scale(argv);
    if (fname == "nextvector" || fname == "nextyvector")
        return next_vector_after(argv, fname == "nextyvector");
    return apply_to_each(row, argv, fname);
}

int condition_holds(const Words& given)
{
    Words words = given;
    if (!variable_substitution(words))
        return 0;
    backquote_subst(words);
    for (auto& w : words)
        text_clear_quotes(w);
    ParseNode* trees = parse_expression_list(words, 1);
    if (!trees)
        return 0;
    TreeGuard guard{trees};
    ScriptVector* v = ft_evaluate(trees);
    for (; v; v = v->next_match) {
        if (v->real_data && (v->flags & VEC_SINGLE_VALUE) && v->length > 0) {
            double x = v->re()[0];
            return (x < 0 || x > 0) ? 1 : 0;
        }
        for (int i = 0; i < v->length; ++i) {
            if (v->real_data) {
                double x = v->re()[i];
                if (x < 0 || x > 0)
                    return 1;
            } else if (v->complex_data) {
                cplx c = v->cx()[i];
                if (c.real() < 0 || c.real() > 0 || c.imag() < 0 || c.imag() > 0)
                    return 1;
            }
        }
    }
    return 0;
}

} // namespace script
