// linearize: the vectors of the current plot re-sampled onto an evenly
// spaced time scale, in a transient plot of their own.
#include "script/script.h"
#include "script/script_interpolate.h"

#include <cmath>
#include <string>
#include <vector>

namespace script {

namespace {

// The points start, start + step, ... (n of them), each the previous one
// plus the step.
std::vector<double> evenPoints(double start, double step, int n)
{
    std::vector<double> points(static_cast<std::size_t>(n));
    double x = start;
    for (double& p : points) {
        p = x;
        x += step;
    }
    return points;
}

// A plot's default scale holds exactly these points (within a millionth of
// the step).
bool scaleHolds(const ScriptPlot& plot, const std::vector<double>& points, double step)
{
    const ScriptVector* scale = plot.default_scale;
    if (!scale || !scale->real_data || scale->length != static_cast<int>(points.size()))
        return false;
    for (int i = 0; i < scale->length; ++i)
        if (std::fabs(scale->realpart(i) - points[static_cast<std::size_t>(i)]) > 1e-6 * std::fabs(step))
            return false;
    return true;
}

// The first transient plot already on these points, made current.
ScriptPlot* reusablePlot(const std::vector<double>& points, double step)
{
    for (ScriptPlot* p = plot_list(); p; p = p->next)
        if (p->name.compare(0, 4, "tran") == 0 && scaleHolds(*p, points, step)) {
            plot_cur_set(p);
            return p;
        }
    return nullptr;
}

// A new transient plot after the source plot, current, with a time scale
// on the points modelled on the source's scale.
ScriptPlot* newLinearizedPlot(const ScriptPlot& source, const std::vector<double>& points)
{
    ScriptPlot* target = plot_alloc("transient");
    target->type_name = source.type_name + " (linearized)";
    target->title = source.title;
    target->date = source.date;
    plot_link(target);
    setplot(target->name);
    target->x_start = source.x_start;
    target->x_stop = source.x_stop;
    target->x_step = source.x_step;
    target->cursors = source.cursors;
    target->x_low = source.x_low;
    target->x_high = source.x_high;
    const ScriptVector* model = source.default_scale;
    ScriptVector* scale = vec_alloc();
    scale->name = model->name;
    scale->type = model->type;
    vec_set_real(scale, RealData(points.begin(), points.end()));
    scale->flags = static_cast<std::uint16_t>(model->flags | VEC_PERMANENT);
    scale->source_text = model->source_text;
    vec_new(scale, model);
    target->default_scale = scale;
    return target;
}

// The vector a word names: "plot.vector" looks in that plot (the source
// plot when no plot has the name), a plain name in the source plot.
ScriptVector* namedVector(ScriptPlot* source, const std::string& word)
{
    const std::size_t dot = word.find('.');
    if (dot == std::string::npos)
        return vec_find_in_plot(source, word);
    ScriptPlot* plot = source;
    for (ScriptPlot* p = plot_list(); p; p = p->next)
        if (text_eq_nocase(p->name, word.substr(0, dot))) {
            plot = p;
            break;
        }
    return vec_find_in_plot(plot, word.substr(dot + 1));
}

// Every vector of the source plot but its scale onto the target's scale;
// the list is taken first, as the target may be the source itself.
void resampleAll(const ScriptPlot& source, const ScriptVector& newScale)
{
    std::vector<const ScriptVector*> vectors;
    for (const ScriptVector* v = source.vectors; v; v = v->next)
        if (v != source.default_scale)
            vectors.push_back(v);
    for (const ScriptVector* v : vectors)
        vec_interpolate_to(v, newScale.re(), newScale.length, source.default_scale);
}

// The named vectors in order onto the target's scale, always over the
// source's scale; a missing one is reported and passed over.
void resampleNamed(ScriptPlot* source, const Words& names, const ScriptVector& newScale)
{
    for (const std::string& word : names) {
        if (const ScriptVector* v = namedVector(source, word))
            vec_interpolate_to(v, newScale.re(), newScale.length, source->default_scale);
        else
            script_fprintf(Stream::Err, "Error: no such vector %s\n", word.c_str());
    }
}

// The number of points of the row's first argument: a number, or an
// expression giving one real value.
bool pointCount(const std::string& word, double& points)
{
    if (numparse_word(word, points))
        return true;
    const ScriptVector* v = evaluate_word(word);
    if (!v || v->length != 1 || !v->real_data)
        return false;
    points = v->realpart(0);
    return true;
}

} // namespace

void com_linearize(const Words& names)
{
    ScriptPlot* source = plot_cur();
    if (!source || !source->vectors || !source->default_scale) {
        script_fprintf(Stream::Err, "Error: no vectors available\n");
        return;
    }
    const double start = source->x_start, stop = source->x_stop, step = source->x_step;
    if (!((stop - start) * step > 0 && stop - start >= step)) {
        script_fprintf(Stream::Err, "Error: bad parameters -- start = %G, stop = %G, step = %G\n", start, stop, step);
        return;
    }
    if (!source->default_scale->real_data) {
        script_fprintf(Stream::Err, "Error: non-real time scale for %s\n", source->name.c_str());
        return;
    }
    const int n = checked_length((stop - start) / step + 1.5, sizeof(double));
    const std::vector<double> points = evenPoints(start, step, n);
    ScriptPlot* target = reusablePlot(points, step);
    if (!target)
        target = newLinearizedPlot(*source, points);
    if (names.empty())
        resampleAll(*source, *target->default_scale);
    else
        resampleNamed(source, names, *target->default_scale);
}

void com_linearize_points(const Words& words)
{
    double points = 0;
    if (words.empty() || !pointCount(words[0], points)) {
        script_fprintf(Stream::Err, "Error: The first argument to 'linearize' is not the number of points.\n");
        return;
    }
    ScriptPlot* plot = plot_cur();
    if (const ScriptVector* scale = plot ? plot->default_scale : nullptr; scale && scale->length > 0) {
        plot->x_start = scale->realpart(0);
        plot->x_stop = scale->realpart(scale->length - 1);
        plot->x_step = (plot->x_stop - plot->x_start) / (std::trunc(points) - 1);
    }
    com_linearize(Words(words.begin() + 1, words.end()));
}

} // namespace script
