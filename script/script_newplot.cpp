// newplot: a new plot made from a reference vector (its scale) and,
// optionally, a whole template plot; the command hands it to the graph
// document with a trace for each of its vectors.
#include <string>

#include "script/graph_hooks.h"
#include "script/script.h"
#include "script/script_interpolate.h"

namespace script {

namespace {

// The name the reference's copy takes: its plot's default scale's for a
// "default" reference, "scale" for an expression, else its own.
std::string reference_name(const ScriptVector& ref)
{
    if (ref.name.find("default") != std::string::npos && ref.plot && ref.plot->default_scale)
        return ref.plot->default_scale->name;
    if (ref.name.find_first_of("()-^+*/|&<>~") != std::string::npos)
        return "scale";
    return ref.name;
}

const ScriptVector* last_permanent(const ScriptPlot& plot)
{
    const ScriptVector* last = nullptr;
    for (const ScriptVector* v = plot.vectors; v; v = v->next)
        if (v->flags & VEC_PERMANENT)
            last = v;
    return last;
}

bool has_points(const ScriptVector* v)
{
    return v && v->has_data() && v->length > 0;
}

// A new linked plot of the type name with the source plot's title and date;
// its cursors at the ends of the scale (the source plot's when the scale has
// no data).
ScriptPlot* new_plot_from(const std::string& type_name, const ScriptPlot& source, const ScriptVector* scale)
{
    ScriptPlot* plot = plot_alloc(type_name);
    plot->type_name = type_name;
    plot->title = source.title;
    plot->date = source.date;
    plot->x_start = 0;
    plot->x_stop = 1;
    plot->x_step = 0.1;
    if (has_points(scale)) {
        plot_cursors_at_ends(*plot, *scale);
    } else {
        plot->cursors = source.cursors;
        plot->x_low = source.x_low;
        plot->x_high = source.x_high;
    }
    plot_link(plot);
    return plot;
}

// A permanent copy of the vector in the plot, under the name; as its
// default scale when asked.
ScriptVector* copy_into(ScriptPlot* plot, const ScriptVector& v, const std::string& name, bool as_scale)
{
    ScriptPlot* current = plot_cur();
    plot_cur_set(plot); // vec_new settles the default scale of the current plot
    ScriptVector* copy = vec_copy(&v);
    copy->name = name;
    copy->flags = static_cast<std::uint16_t>(copy->flags | VEC_PERMANENT);
    copy->graph_link = 0;
    copy->scale = nullptr; // an own scale would lie in another plot
    copy->plot = plot;
    if (as_scale)
        plot->default_scale = copy; // before vec_new, which would settle one of its own
    vec_new(copy, &v);
    plot_cur_set(current);
    return copy;
}

// Every permanent vector of the source copied into the plot, the scale's
// copy first (as its default scale); the first other copy as long as the
// scale, or null.
ScriptVector* copy_template(ScriptPlot* plot, const ScriptPlot& source)
{
    const ScriptVector* scale = source.default_scale;
    if (scale && (scale->flags & VEC_PERMANENT))
        copy_into(plot, *scale, scale->name, true);
    ScriptVector* marker = nullptr;
    for (const ScriptVector* v = source.vectors; v; v = v->next) {
        if (!(v->flags & VEC_PERMANENT) || v == scale)
            continue;
        ScriptVector* copy = copy_into(plot, *v, v->name, false);
        if (!marker && scale && v->length == scale->length)
            marker = copy;
    }
    return marker;
}

// The template's plot copied whole; with a scale named like the reference,
// re-sampled onto the union of the two scales.
void from_template(ScriptPlot* plot, const ScriptPlot& source, const ScriptVector& ref)
{
    ScriptVector* marker = copy_template(plot, source);
    if (!marker || !plot->default_scale) {
        script_fprintf(Stream::Err, "Error: No vectors to copy\n");
        return;
    }
    if (plot->default_scale->name != ref.name) {
        plot_cur_set(plot);
        return;
    }
    ScriptPlot* current = plot_cur();
    plot_cur_set(plot);
    plot_resample(merge_scales(plot->default_scale, &ref, 0), marker, 0);
    plot_cur_set(current);
}

// The new plot's cursors when the body left none: at the ends of a real
// scale, unless the current plot has a cursor range of its own.
void settle_cursors(ScriptPlot& plot)
{
    const ScriptVector* scale = plot.default_scale;
    const bool unset = plot.cursors.size() < 2 || plot.x_low == plot.x_high;
    const ScriptPlot* current = plot_cur();
    const bool current_unset = !current || current->cursors.empty() || current->x_low == current->x_high;
    if (unset && has_points(scale) && scale->real_data && current_unset)
        plot_cursors_at_ends(plot, *scale);
}

// The lines that made the reference, then the newplot line, on the scale.
void record_newplot_source(ScriptVector& scale, const Words& words)
{
    std::string text;
    collect_source_texts(text, Words(words.begin() + 1, words.end()));
    const std::string line = "newplot " + words[0] + " " + words[1];
    text = text.empty() ? line : text + "\r\n" + line;
    // The copy of the reference came with its own lines, which the collected
    // ones already hold.
    if (!scale.source_text.empty() && text.find(scale.source_text) != std::string::npos)
        scale.source_text.clear();
    if (!scale.source_text.empty())
        scale.source_text += "\r\n";
    scale.source_text += text;
}

} // namespace

ScriptPlot* newplot_body(const Words& words)
{
    if (words.size() < 2)
        return nullptr;
    const ScriptVector* ref = evaluate_word(words[1]);
    if (!ref) {
        script_fprintf(Stream::Err, "Error: reference vector not found \n");
        return nullptr;
    }
    const ScriptVector* templ = words.size() > 2 ? vec_get(words[2]) : nullptr;
    const ScriptPlot* source = templ ? templ->plot : ref->plot;
    if (!source) {
        script_fprintf(Stream::Err, "Error: reference or template plot found \n");
        return nullptr;
    }
    const ScriptVector* scale = source->default_scale ? source->default_scale : last_permanent(*source);
    ScriptPlot* plot = new_plot_from(words[0], *source, scale);
    if (templ) {
        from_template(plot, *source, *ref);
        return plot;
    }
    copy_into(plot, *ref, reference_name(*ref), true);
    return plot;
}

void com_newplot(const Words& words)
{
    if (words.size() < 2) {
        // A name with blanks comes quoted.
        graph().new_plot(words.empty() ? std::string() : text_unquote(words[0]));
        return;
    }
    ScriptPlot* made = newplot_body(words);
    ScriptPlot* head = plot_list();
    if (!head || head->type_name != words[0])
        return;
    if (head->name != head->type_name)
        head->name = head->type_name;
    if (head == made) {
        settle_cursors(*head);
        plot_cur_set(head);
    }
    graph().make_plot(head->name, head);
    for (ScriptVector* v = head->vectors; v; v = v->next)
        if (v != head->default_scale)
            graph().plot_vector(v, head->default_scale);
    if (!settings().useminmem && head->default_scale)
        record_newplot_source(*head->default_scale, words);
}

} // namespace script
