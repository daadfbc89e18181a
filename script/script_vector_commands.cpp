// Commands that change one vector's values or its plot: sortvec, append,
// palter (a probability plot) and halter (a histogram), nameplot, and copy
// (a vector or a whole plot into the current plot).
#include "script/graph_hooks.h"
#include "script/script.h"
#include "script/script_interpolate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace script {

namespace {

// The real vector a word names, or null.
ScriptVector* realVector(const std::string& name)
{
    ScriptVector* v = vec_get(name);
    // An empty vector counts as no vector, so callers may read the first and last values and
    // divide by the length.
    return v && v->real_data && v->length > 0 ? v : nullptr;
}

void sortValues(ScriptVector& v)
{
    // re_mut first gives the vector its own array when a copy shares it, so the copy is not
    // reordered.
    double* values = v.re_mut();
    std::sort(values, values + v.length);
}

// The probability-paper ordinate of the fraction p of the sorted values.
double probabilityOrdinate(double p)
{
    static constexpr double kTerms[] = {5.800215,  611.4195, -2820.831, 5416.497, -5706.906, 3615.395,
                                        -1420.228, 344.6058, -49.02737, 5.718182, -1.221784};
    // Horner's scheme, highest power first. For p = 0 only the last term is left, and
    // tan(-1.221784) is about -2.75.
    double value = 0;
    for (const double term : kTerms)
        value = value * p + term;
    return std::tan(value);
}

struct Histogram {
    std::vector<double> counts;
    std::vector<double> centres;
};

// Bins of a fraction of the standard deviation around the mean, wide
// enough for every value.
Histogram histogramOf(const std::vector<double>& sorted)
{
    const double n = static_cast<double>(sorted.size());
    double sum = 0, squares = 0;
    for (const double x : sorted) {
        sum += x;
        squares += x * x;
    }
    const double mean = sum / n;
    // Rounding can push the difference just below zero, hence the clamp before the root. The
    // factor n / (n - 1) gives the sample deviation: for 1, 2, 3 it is 14/3 - 4 = 0.667, times
    // 1.5, so 1.
    const double spread =
        sorted.size() > 1 ? std::sqrt(std::max(squares / n - mean * mean, 0.0)) * std::sqrt(n / (n - 1)) : 0;
    const double width = sorted.size() > 150 ? 0.25 : sorted.size() >= 30 ? 0.5 : 1;
    const double least = sorted.size() > 150 ? 5 : 2.5;
    // The division needs a nonzero spread, which is why com_halter turns away equal values before
    // it calls this.
    double half = std::max((sorted.back() - mean) / spread + 0.5, (mean - sorted.front()) / spread + 0.5);
    // Rounding up to a multiple of 0.5 makes 2 * half whole, so the widths 1, 0.5 and 0.25 divide
    // it evenly. Ten values with half = 2.7 get 3 and six bins; 200 values with half = 5 get 40.
    half = std::ceil(std::max(least, half) * 2) / 2;
    const int bins = static_cast<int>(std::lround(2 * half / width));
    const double step = spread * width;
    // Half a step below the first centre, so the last edge falls half a step short of mean +
    // spread * half. The 0.5 added to half above makes up for that.
    const double start = mean - (spread * half + step / 2);
    Histogram h;
    h.counts.assign(static_cast<std::size_t>(bins), 0);
    for (int k = 0; k < bins; ++k)
        h.centres.push_back(mean - spread * half + k * step);
    for (const double x : sorted) {
        const double place = (x - start) / step; // in (k, k + 1] for bin k
        // A value on an edge goes to the lower bin: place 2.0 gives k = 1 and 2.3 gives k = 2.
        // Place 0 would give -1, which the range test drops.
        int k = static_cast<int>(std::ceil(place)) - 1;
        if (k >= 0 && k < bins)
            h.counts[static_cast<std::size_t>(k)] += 1;
    }
    return h;
}

// The real vector the first word names and its plot's default scale (both
// null, after a message, when there is no such pair).
std::pair<ScriptVector*, ScriptVector*> vectorAndScale(const Words& words)
{
    if (words.empty())
        return {nullptr, nullptr};
    ScriptVector* v = realVector(words[0]);
    ScriptVector* scale = v && v->plot ? v->plot->default_scale : nullptr;
    // The callers write different data to the two, so a vector that is its own plot's scale is
    // refused.
    if (!v || !scale || scale == v) {
        script_fprintf(Stream::Err, "Error: %s is no vector of a plot with a scale\n", words[0].c_str());
        return {nullptr, nullptr};
    }
    return {v, scale};
}

// The vector a copy word names, after the messages that refuse it; null
// when there is nothing to copy.
ScriptVector* vectorToCopy(const std::string& word, ScriptPlot* current)
{
    ScriptVector* v = vec_get(word);
    if (!v || !v->has_data()) {
        script_fprintf(Stream::Err, "Error: no such vector as %s.\n", word.c_str());
        return nullptr;
    }
    if (v->plot == current) {
        script_fprintf(Stream::Err, "Warning: the vector as %s. is already in the current plot\n", word.c_str());
        return nullptr;
    }
    // The copy still goes on after this warning. It appears when vec_get found the vector outside
    // the plot the word names, as when tran1.pi falls back to the constants plot.
    if (const std::size_t dot = word.find('.'); dot != std::string::npos)
        if (const ScriptPlot* named = plot_named(word.substr(0, dot)); named && named != v->plot)
            script_fprintf(Stream::Err, "Warning: plot lookup failed\n");
    if (!v->real_data) {
        script_fprintf(Stream::Err, "Can't do complex copy yet\n");
        return nullptr;
    }
    return v;
}

// A permanent copy of the vector, named after it and its plot, at the head
// of the current plot's list; it still counts as its source plot's until
// it is placed on the current plot's scale.
ScriptVector* copyIntoCurrent(const ScriptVector& source, ScriptPlot* current)
{
    ScriptVector* copy = vec_copy(&source);
    copy->name = source.name + "#" + source.plot->name;
    copy->flags |= VEC_PERMANENT;
    copy->graph_link = 0;
    // vec_new links a vector into the plot it already names, and vec_copy left the source plot
    // there.
    copy->plot = current;
    vec_new(copy);
    // Until settle in copy_words resets this, the copy sits in one plot's list and names another,
    // so vec_free would search the wrong list.
    copy->plot = source.plot;
    return copy;
}

void setRealData(ScriptVector& v, const std::vector<double>& values)
{
    RealData data(values.begin(), values.end());
    vec_set_real(&v, std::move(data));
}

} // namespace

void com_sortvec(const Words& words)
{
    if (words.empty())
        return;
    if (ScriptVector* v = realVector(words[0]))
        sortValues(*v);
}

void com_append(const Words& words)
{
    if (words.size() < 2)
        return;
    ScriptVector* target = vec_get(words[0]);
    const ScriptVector* source = vec_get(words[1]);
    // With no target yet, the append becomes an assignment: a and b give the single word a=b.
    if (!target && source && source->has_data()) {
        com_let({words[0] + "=" + words[1]});
        return;
    }
    if (!target || !source || !target->has_data() || !source->has_data()) {
        script_fprintf(Stream::Err, "Error: invalid vectors in append\n");
        return;
    }
    if (!target->real_data != !source->real_data) {
        script_fprintf(Stream::Err, "Error: Can't append mixed real and complex types\n");
        return;
    }
    if (target->real_data) {
        // Joining in a new array lets a vector be appended to itself (1, 2 becomes 1, 2, 1, 2) and
        // leaves copies that share the old array unchanged.
        RealData data(target->re(), target->re() + target->length);
        data.insert(data.end(), source->re(), source->re() + source->length);
        vec_set_real(target, std::move(data));
    } else {
        ComplexData data(target->cx(), target->cx() + target->length);
        data.insert(data.end(), source->cx(), source->cx() + source->length);
        vec_set_complex(target, std::move(data));
    }
}

void com_palter(const Words& words)
{
    const auto [v, scale] = vectorAndScale(words);
    if (!v)
        return;
    sortValues(*v);
    std::vector<double> ordinates(static_cast<std::size_t>(v->length));
    // The half keeps the fraction strictly between 0 and 1: four values give 0.125, 0.375, 0.625
    // and 0.875.
    for (int i = 0; i < v->length; ++i)
        ordinates[static_cast<std::size_t>(i)] = probabilityOrdinate((i + 0.5) / v->length);
    setRealData(*scale, ordinates);
    vec_append_source_line(*v, "palter " + words[0]);
    graph().vector_changed(v);
    v->grid_type = scale->grid_type = GRID_PROBABILITY;
}

void com_halter(const Words& words)
{
    const auto [v, scale] = vectorAndScale(words);
    if (!v)
        return;
    sortValues(*v);
    const std::vector<double> sorted(v->re(), v->re() + v->length);
    // After the sort, equal ends mean that all values are equal. The vector stays sorted even when
    // it is refused here.
    if (sorted.size() < 2 || sorted.front() == sorted.back()) {
        script_fprintf(Stream::Err, "Error: the values of %s do not spread; there is no histogram\n", words[0].c_str());
        return;
    }
    const Histogram h = histogramOf(sorted);
    setRealData(*v, h.counts);
    setRealData(*scale, h.centres);
    vec_append_source_line(*v, "halter " + words[0]);
    ScriptPlot* plot = plot_cur();
    if (plot) {
        plot->x_low = h.centres.front();
        plot->x_high = h.centres.back();
        if (plot->cursors.size() < 2)
            plot->cursors.resize(2, CURSOR_UNSET);
        plot->cursors[0] = h.centres.front();
        plot->cursors[1] = h.centres.back();
    }
    graph().vector_changed(v);
    graph().set_x_limits(0, h.centres.front(), h.centres.back());
    v->grid_type = scale->grid_type = GRID_HISTOGRAM;
}

void copy_words(const Words& words)
{
    ScriptPlot* current = plot_cur();
    if (words.empty() || !current)
        return;
    const std::string& word = words[0];
    if (text_eq_nocase(word, current->name)) {
        script_fprintf(Stream::Err, "Warning: the plot  %s. is the current plot\n", word.c_str());
        return;
    }
    ScriptPlot* whole = plot_named(word);
    std::vector<const ScriptVector*> sources;
    if (whole) {
        for (const ScriptVector* v = whole->vectors; v; v = v->next)
            if (v != whole->default_scale && v->has_data())
                sources.push_back(v);
    } else if (const ScriptVector* v = vectorToCopy(word, current)) {
        sources.push_back(v);
    }
    if (sources.empty())
        return;
    ScriptPlot* from = sources.front()->plot;
    std::vector<ScriptVector*> copies;
    for (const ScriptVector* v : sources)
        copies.push_back(copyIntoCurrent(*v, current));
    // Each return after the copies are made must go through this, or they keep naming their source
    // plot.
    const auto settle = [&] {
        for (ScriptVector* c : copies)
            c->plot = current;
    };
    const ScriptVector* fromScale = from->default_scale;
    const ScriptVector* ownScale = current->default_scale;
    if (!fromScale || !ownScale || (!whole && sources.front()->length == 1))
        return settle();
    const int same = fromScale && ownScale ? vec_equal(ownScale, fromScale) : 0;
    if (same < 0) {
        script_fprintf(Stream::Err, "Error: the data type of vector %s. can't be placed in the current plot\n",
                       word.c_str());
        return settle();
    }
    // A single vector on an equal scale already fits point for point; a whole plot goes on to the
    // merge even then.
    if (same == 1 && !whole)
        return settle();
    // This runs while the copies still name their source plot, so settle has to come after it.
    plot_resample(merge_scales(ownScale, fromScale, 0), copies.front(), 0);
    settle();
}

void nameplot_words(const Words& words)
{
    if (words.empty()) {
        list_plots();
        return;
    }
    ScriptPlot* plot = plot_cur();
    if (!plot)
        return;
    plot->name = words[0];
    if (words.size() > 1)
        plot->type_name = words[1];
}

} // namespace script
