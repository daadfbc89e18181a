// The diff command: compares two plots vector by vector and point by point
// and lists the values that differ by more than the tolerances.
#include "script/script_diff.h"
#include "script/script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

namespace script {

namespace {

// Compares two plots and prints the points that lie further apart than the tolerances. com_diff
// settles the plots, pairs their vectors, reports the ones left over, drops pairs that were not
// asked for and compares the rest point by point. A pair is recorded in the vectors themselves,
// each next_match pointing at the other, so the links are cleared before pairing and again at the
// end.
struct Tolerances {
    double vntol = 1e-6;
    double abstol = 1e-12;
    double reltol = 0.001;
};

Tolerances read_tolerances()
{
    Tolerances t;
    cp_getvar_real("vntol", t.vntol);
    cp_getvar_real("abstol", t.abstol);
    cp_getvar_real("reltol", t.reltol);
    return t;
}

// A node number names the node's voltage; case does not matter.
std::string canonical_name(const std::string& name)
{
    std::string text = !name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) ? "v(" + name + ")" : name;
    text_lower(text);
    return text;
}

// The two plots the words name, or the only two plots there are; both null
// after a message.
std::pair<ScriptPlot*, ScriptPlot*> choose_plots(const Words& words)
{
    if (words.size() >= 2) {
        for (std::size_t i = 0; i < 2; ++i)
            if (!plot_named(words[i])) {
                script_fprintf(Stream::Err, "Error: no such plot %s\n", words[i].c_str());
                return {nullptr, nullptr};
            }
        return {plot_named(words[0]), plot_named(words[1])};
    }
    ScriptPlot* first = plot_list();
    // Without two names the choice must be clear: an empty list, a single plot or a third plot
    // ends in the message.
    if (!first || !first->next || first->next->next) {
        script_fprintf(Stream::Err, "Error: plot names not given.\n");
        return {nullptr, nullptr};
    }
    ScriptPlot* second = first->next;
    // A lone word is merely checked against the two names, letter case included; it does not
    // change which plot comes first.
    if (words.size() == 1 && words[0] != first->name && words[0] != second->name) {
        script_fprintf(Stream::Err, "Error: no such plot \"%s\"\n", words[0].c_str());
        return {nullptr, nullptr};
    }
    script_fprintf(Stream::Out, "Plots are \"%s\" and \"%s\"\n", first->name.c_str(), second->name.c_str());
    return {first, second};
}

void warn_unlike_plots(const ScriptPlot* p1, const ScriptPlot* p2)
{
    if (p1->type_name != p2->type_name)
        script_fprintf(Stream::Err, "Warning: plots %s and %s seem to be of different types\n", p1->name.c_str(),
                       p2->name.c_str());
    if (p1->title != p2->title)
        script_fprintf(Stream::Err, "Warning: plots %s and %s seem to be from different circuits\n", p1->name.c_str(),
                       p2->name.c_str());
}

void clear_partners(ScriptPlot* p)
{
    for (ScriptVector* v = p->vectors; v; v = v->next)
        v->next_match = nullptr;
}

// Asks just b for an earlier partner, as pair_vectors leaves its inner loop once a has one. Real
// never pairs with complex, so compare_point can ask a alone which kind both are.
bool can_pair(const ScriptVector* a, const ScriptVector* b)
{
    return !b->next_match && diff_names_equivalent(a->name, b->name) && a->is_real() == b->is_real() &&
           a->type == b->type;
}

// The first fit in list order wins. If p1 holds "1" and "v(1)" and p2 just "V(1)", all of one
// type, "1" takes it and "v(1)" is listed as unpaired.
void pair_vectors(ScriptPlot* p1, ScriptPlot* p2)
{
    for (ScriptVector* a = p1->vectors; a; a = a->next)
        for (ScriptVector* b = p2->vectors; b; b = b->next)
            if (can_pair(a, b)) {
                a->next_match = b;
                b->next_match = a;
                break;
            }
}

void list_unpaired(const ScriptPlot* p, const ScriptPlot* other)
{
    for (const ScriptVector* v = p->vectors; v; v = v->next)
        if (!v->next_match)
            script_fprintf(Stream::Err, ">>> %s vector %s in %s not in %s, or of wrong type\n",
                           v->is_real() ? "real" : "complex", v->name.c_str(), p->name.c_str(), other->name.c_str());
}

// Keeps only the pairs whose first vector one of the names (from the third
// word on) stands for; "all" as the first of them keeps every pair.
void keep_named_pairs(ScriptPlot* p1, const Words& words)
{
    if (words.size() <= 2 || words[2] == "all")
        return;
    for (ScriptVector* v = p1->vectors; v; v = v->next) {
        if (!v->next_match)
            continue;
        const bool named = std::any_of(words.begin() + 2, words.end(),
                                       [v](const std::string& w) { return diff_names_equivalent(v->name, w); });
        if (!named) {
            v->next_match->next_match = nullptr;
            v->next_match = nullptr;
        }
    }
}

// The limit grows with the larger of a and b, which must be magnitudes. With reltol 0.001 and
// abstol 1e-6, 5 and 5.004 have a limit of 0.005005 and pass; 5 and 5.01 have 0.005011 and are
// printed. A difference equal to the limit passes.
bool beyond(double difference, double a, double b, double reltol, double abstol)
{
    return difference > std::max(a, b) * reltol + abstol;
}

// Borrowed pointers: a is a vector of p1 and b its partner in p2. The plots serve to name them in
// the output.
struct Pair {
    const ScriptPlot* p1;
    const ScriptVector* a;
    const ScriptPlot* p2;
    const ScriptVector* b;
};

void compare_point(const Pair& pair, int i, double abstol, double reltol)
{
    const ScriptVector* a = pair.a;
    const ScriptVector* b = pair.b;
    const char* n1 = pair.p1->name.c_str();
    const char* n2 = pair.p2->name.c_str();
    if (a->is_real()) {
        const double x = a->realpart(i), y = b->realpart(i);
        if (!beyond(std::fabs(x - y), std::fabs(x), std::fabs(y), reltol, abstol))
            return;
        script_fprintf(Stream::Out, "%s.%s[%d] = %-15s ", n1, a->name.c_str(), i, diff_number_text(x).c_str());
        script_fprintf(Stream::Out, "%s.%s[%d] = %s\n", n2, b->name.c_str(), i, diff_number_text(y).c_str());
        return;
    }
    const cplx x = a->cxpart(i), y = b->cxpart(i);
    // The distance in the complex plane is measured, so a phase shift counts: 1 and i have equal
    // magnitudes but lie about 1.414 apart.
    if (!beyond(std::abs(x - y), std::abs(x), std::abs(y), reltol, abstol))
        return;
    script_fprintf(Stream::Out, "%s.%s[%d] = %-10s, %-10s %s.%s[%d] = %-10s, %s\n", n1, a->name.c_str(), i,
                   diff_number_text(x.real()).c_str(), diff_number_text(x.imag()).c_str(), n2, b->name.c_str(), i,
                   diff_number_text(y.real()).c_str(), diff_number_text(y.imag()).c_str());
}

void compare_pair(const Pair& pair, const Tolerances& t)
{
    const ScriptVector* a = pair.a;
    const ScriptVector* b = pair.b;
    // can_pair has made sure that b has the same type.
    const double abstol = a->type == VectorType::Voltage ? t.vntol : t.abstol;
    const int shorter = std::min(a->length, b->length);
    for (int i = 0; i < shorter; ++i)
        compare_point(pair, i, abstol, t.reltol);
    if (a->length == b->length)
        return;
    const bool firstShorter = a->length < b->length;
    const ScriptPlot* sp = firstShorter ? pair.p1 : pair.p2;
    const ScriptPlot* lp = firstShorter ? pair.p2 : pair.p1;
    script_fprintf(Stream::Out, ">>> %s is %d long in %s and %d long in %s\n", a->name.c_str(), shorter,
                   sp->name.c_str(), std::max(a->length, b->length), lp->name.c_str());
}

} // namespace

// The plain comparison comes first and spares building new texts. "12" and "V(12)" are equivalent,
// as both become "v(12)".
bool diff_names_equivalent(const std::string& a, const std::string& b)
{
    return a == b || canonical_name(a) == canonical_name(b);
}

std::string diff_number_text(double value)
{
    // The text is at most 255 characters; more digits than fit would only
    // make the formatter build a text as long as the precision asks.
    constexpr int kMostDigits = 240;
    const int numdgt = settings().numdgt;
    // At 240 digits the text has at most 247 characters, with sign, leading digit, point and an
    // exponent such as e+308, which fits the buffer.
    int digits = numdgt <= 1 ? 6 : std::min(numdgt, kMostDigits);
    // The minus sign takes the column of the dropped digit: with numdgt 4, 1.23456 gives
    // 1.2346e+00 and -1.23456 gives -1.235e+00, ten characters each. digits is at least 2 before
    // this, so the precision stays positive.
    if (value < 0)
        --digits;
    char text[256];
    std::snprintf(text, sizeof text, "%.*e", digits, value);
    return text;
}

void com_diff(const Words& words)
{
    const Tolerances t = read_tolerances();
    auto [p1, p2] = choose_plots(words);
    if (!p1)
        return;
    warn_unlike_plots(p1, p2);
    clear_partners(p1);
    clear_partners(p2);
    pair_vectors(p1, p2);
    list_unpaired(p1, p2);
    list_unpaired(p2, p1);
    // Runs after the two listings, so vectors that this filter leaves out are not reported as
    // missing.
    keep_named_pairs(p1, words);
    for (const ScriptVector* a = p1->vectors; a; a = a->next)
        if (a->next_match)
            compare_pair(Pair{p1, a, p2, a->next_match}, t);
    // The links would otherwise outlive the command and point into the other plot.
    clear_partners(p1);
    clear_partners(p2);
}

} // namespace script
