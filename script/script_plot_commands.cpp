// The commands that select, name, list and destroy plots, show vectors as
// graph traces (plot, plotref, plotf, copy), copy a trace into another
// document, rename vectors and set their units. The store keeps the data;
// the graph document (graph()) keeps the graph plots and traces tied to it.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "script/graph_hooks.h"
#include "script/script.h"

namespace script {

namespace {

// The longest name that plotf makes.
constexpr std::size_t kMaxFormattedName = 255;
// plotf fills its format with at most this many arguments.
constexpr std::size_t kMaxFormatArgs = 4;

// The first plot of the list with that name, compared without regard to case.
ScriptPlot* plotNamedNocase(const std::string& name)
{
    for (ScriptPlot* p = plot_list(); p; p = p->next)
        if (text_eq_nocase(p->name, name))
            return p;
    return nullptr;
}

bool inPlotList(const ScriptPlot* plot)
{
    for (const ScriptPlot* p = plot_list(); p; p = p->next)
        if (p == plot)
            return true;
    return false;
}

int plotCount()
{
    int n = 0;
    for (const ScriptPlot* p = plot_list(); p; p = p->next)
        ++n;
    return n;
}

// The first vector of the plot with that name, compared without regard to case.
ScriptVector* vectorNamedNocase(ScriptPlot* plot, const std::string& name)
{
    for (ScriptVector* v = plot ? plot->vectors : nullptr; v; v = v->next)
        if (text_eq_nocase(v->name, name))
            return v;
    return nullptr;
}

bool inPlot(const ScriptPlot* plot, const ScriptVector* v)
{
    for (const ScriptVector* w = plot->vectors; w; w = w->next)
        if (w == v)
            return true;
    return false;
}

// The document removes the plot it shows; a plot that no document shows is
// destroyed here, so that destroy also works without a viewer.
void destroyPlot(ScriptPlot* plot)
{
    if (!graph().destroy_plot(plot))
        plot_destroy(plot, false);
}

// A permanent copy of v without graph link, added to the current plot.
ScriptVector* copyToCurrent(const ScriptVector* v)
{
    ScriptVector* copy = vec_copy(v);
    copy->graph_link = 0;
    copy->flags |= VEC_PERMANENT;
    copy->plot = plot_cur();
    vec_new(copy, v);
    return copy;
}

// The part of a possibly plot-qualified name after its first '.'.
std::string vectorPart(const std::string& text)
{
    const std::size_t dot = text.find('.');
    return dot == std::string::npos ? text : text.substr(dot + 1);
}

// Whether the text before the first '.' names a plot (plot-name match).
bool namesPlot(const std::string& text)
{
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos)
        return false;
    const std::string head = text.substr(0, dot);
    for (const ScriptPlot* p = plot_list(); p; p = p->next)
        if (plot_name_match(head, p->name))
            return true;
    return false;
}

// A scale name as the same-scale test compares it: cut at '#' and, when it
// holds more than one '_', at its last '_'.
std::string scaleStem(std::string name)
{
    name = name.substr(0, name.find('#'));
    if (std::count(name.begin(), name.end(), '_') > 1)
        name.resize(name.rfind('_'));
    return name;
}

// Asks the document for a new plot when the list holds only the one plot.
void newPlotWhenAlone()
{
    if (plotCount() == 1)
        graph().new_plot("");
}

// ---------------------------------------------------------------------------
// The plot routine

enum class PlotMode { Normal, Reference };

// One run of the plot routine: where it started and what it told the
// document. A run that ends early clears the flags it set.
struct PlotRun {
    explicit PlotRun(PlotMode m) : mode(m) {}
    PlotRun(const PlotRun&) = delete;
    PlotRun& operator=(const PlotRun&) = delete;
    ~PlotRun()
    {
        if (updating)
            graph().set_update_flag(0);
        if (sameScale)
            graph().set_same_scale(0);
    }

    PlotMode mode;
    ScriptPlot* start = plot_cur();
    ScriptPlot* listHead = plot_list();
    bool askedNewPlot = false;
    bool sameScale = false;
    bool updating = false;
};

// Reads a y or x text at pos: a word, or a name followed by "=" or "," and
// the word; quotes removed and device-parameter references rewritten.
// False when no word is left.
bool readAxisText(const Words& words, std::size_t& pos, std::string& text)
{
    if (pos >= words.size())
        return false;
    std::size_t at = pos;
    if (pos + 1 < words.size() && (words[pos + 1] == "=" || words[pos + 1] == ","))
        at = pos + 2;
    pos = at + 1;
    text = at < words.size() ? param_ref_rewrite(text_unquote(words[at])) : std::string();
    return true;
}

// An x on the plot's own scale makes the traces use that scale; another x in
// a graph plot that already has traces asks for a new graph plot.
void chooseScale(PlotRun& run, const std::string& xText)
{
    ScriptPlot* cur = plot_cur();
    const ScriptVector* ds = cur->default_scale;
    if (ds && !(ds->flags & VEC_REFERENCE) && text_eq_nocase(scaleStem(vectorPart(xText)), scaleStem(ds->name))) {
        graph().set_same_scale(1);
        run.sameScale = true;
    } else if (run.mode == PlotMode::Normal && graph().graph_plot_in_use(cur)) {
        graph().new_plot("");
        run.askedNewPlot = true;
    }
}

// In reference mode, an identical vector of the current plot stands for a
// vector that no trace shows.
ScriptVector* sameWhenNotShown(const PlotRun& run, ScriptVector* v)
{
    if (run.mode != PlotMode::Reference || v->graph_link != 0)
        return v;
    ScriptVector* same = plot_find_same_vector(plot_cur(), v);
    return same ? same : v;
}

// The y vector, in the current plot; null after a message.
ScriptVector* lookupY(const PlotRun& run, const std::string& yText)
{
    ScriptVector* y = vec_get(yText);
    if (!y || !y->plot || !y->has_data() || y->length <= 0) {
        script_fprintf(Stream::Err, "Error: no such vector as %s.\n", yText.c_str());
        return nullptr;
    }
    if (y->plot != plot_cur()) {
        y = copyToCurrent(y);
        graph().vector_scaled(plot_cur(), y);
    }
    y = sameWhenNotShown(run, y);
    y->flags |= VEC_PERMANENT;
    return y;
}

// The x vector the text names, of y's length and in the current plot; null
// when there is none.
ScriptVector* lookupX(const PlotRun& run, const std::string& xText, const ScriptVector* y)
{
    ScriptVector* x = vec_get(xText);
    if ((!x || x->plot == plot_constants()) && !namesPlot(xText) && plot_cur() != run.start && inPlotList(run.start))
        x = vec_get(run.start->name + "." + xText);
    if (x && x->length != y->length)
        x = nullptr;
    if (x && x->plot != plot_cur()) {
        ScriptVector* same = plot_find_same_vector(plot_cur(), x);
        x = same ? same : copyToCurrent(x);
    }
    return x;
}

// The current plot's default scale in place of a missing x; null after a
// message when it does not fit y.
ScriptVector* defaultX(const ScriptVector* y, const std::string* xText)
{
    if (xText)
        output_printf("Warning: x-axis vector '%s' not found!\n", xText->c_str());
    ScriptVector* ds = plot_cur()->default_scale;
    if (!ds) {
        script_fprintf(Stream::Err, "No default vector\n");
        return nullptr;
    }
    if (ds->length != y->length) {
        script_fprintf(Stream::Err, "Error: The x- and y-axis vectors are not the same length.\n");
        return nullptr;
    }
    if (xText)
        output_printf("Using default vector '%s'.\n", ds->name.c_str());
    return ds;
}

// When no plot was made during the run, its first plot becomes current again.
void restoreStartPlot(const PlotRun& run)
{
    if (plot_list() != run.listHead || !inPlotList(run.start))
        return;
    plot_cur_set(run.start);
    graph().rename_plot();
}

// Reference traces: both vectors in the current plot, marked as references.
void settleReference(PlotRun& run, ScriptVector*& x, ScriptVector*& y)
{
    graph().set_update_flag(0);
    run.updating = false;
    if (x->plot != plot_cur())
        x = copyToCurrent(x);
    if (y->plot != plot_cur())
        y = copyToCurrent(y);
    x->flags |= VEC_PERMANENT | VEC_REFERENCE;
    y->flags |= VEC_PERMANENT | VEC_REFERENCE;
}

// x becomes its plot's default scale, with cursors at its ends, when the
// plot's scale for traces is its default scale.
void takeAsDefaultScale(ScriptVector* x)
{
    ScriptPlot* plot = x->plot;
    if (!plot || plot_default_scale(plot) != plot->default_scale)
        return;
    plot->default_scale = x;
    if (plot->cursors.size() < 2)
        plot->cursors.resize(2, CURSOR_UNSET);
    plot->cursors[0] = x->realpart(0);
    plot->cursors[1] = x->realpart(x->length - 1);
}

void plotRoutine(const Words& words, PlotMode mode)
{
    if (!plot_cur())
        return;
    PlotRun run(mode);
    std::size_t pos = 0;
    std::string yText, xText;
    readAxisText(words, pos, yText);
    const bool hasX = readAxisText(words, pos, xText);
    if (hasX)
        chooseScale(run, xText);
    if (mode == PlotMode::Reference) {
        graph().set_update_flag(1);
        run.updating = true;
    }
    ScriptVector* y = lookupY(run, yText);
    if (!y)
        return;
    ScriptVector* x = hasX ? lookupX(run, xText, y) : nullptr;
    if (x && mode == PlotMode::Normal && x != plot_cur()->default_scale && !graph().graph_plot_in_use(plot_cur()))
        plot_cur()->default_scale = x;
    if (!x && !(x = defaultX(y, hasX ? &xText : nullptr)))
        return;
    x = sameWhenNotShown(run, x);
    x->flags |= VEC_PERMANENT;
    restoreStartPlot(run);
    if (mode == PlotMode::Reference)
        settleReference(run, x, y);
    if (!run.askedNewPlot)
        takeAsDefaultScale(x);
    if (y->plot != plot_cur())
        y = copyToCurrent(y);
    graph().plot_vector(y, x);
    graph().set_same_scale(0);
    run.sameScale = false;
}

// ---------------------------------------------------------------------------
// Names: plotf's format, rename's target

// One conversion of a plotf format: its flags, width and precision, and
// where its conversion character stands (the format's end when it has none).
struct Conversion {
    bool left = false;
    std::size_t width = 0;
    bool precise = false;
    std::size_t precision = 0;
    std::size_t end = 0;
};

// Reads a number of the format at j (at most limit).
std::size_t formatNumber(const std::string& format, std::size_t& j, std::size_t limit)
{
    std::size_t n = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9')
        n = std::min(limit, n * 10 + static_cast<std::size_t>(format[j++] - '0'));
    return n;
}

bool oneOf(char c, const char* set)
{
    return c != '\0' && std::strchr(set, c) != nullptr;
}

// The conversion whose '%' stands at i.
Conversion readConversion(const std::string& format, std::size_t i, std::size_t limit)
{
    Conversion c;
    std::size_t j = i + 1;
    while (j < format.size() && oneOf(format[j], "-+ #0"))
        c.left |= format[j++] == '-';
    c.width = formatNumber(format, j, limit);
    c.precise = j < format.size() && format[j] == '.';
    if (c.precise)
        c.precision = formatNumber(format, ++j, limit);
    while (j < format.size() && oneOf(format[j], "hlLqjzt"))
        ++j;
    c.end = j;
    return c;
}

// The text argument as the conversion shows it.
std::string convertText(const Conversion& c, std::string arg)
{
    if (c.precise && arg.size() > c.precision)
        arg.resize(c.precision);
    const std::string pad(c.width > arg.size() ? c.width - arg.size() : 0, ' ');
    return c.left ? arg + pad : pad + arg;
}

// The format with each conversion filled by the next text argument ("%%"
// gives "%"); flags, width and precision act on the text as for "%s". At
// most limit characters; the format is never handed to printf.
std::string fillTextFormat(const std::string& format, const Words& args, std::size_t limit)
{
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size() && out.size() < limit; ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        const Conversion c = readConversion(format, i, limit);
        if (c.end >= format.size()) {
            out.append(format, i);
            break;
        }
        if (format[c.end] == '%' && c.end == i + 1)
            out += '%';
        else
            out += convertText(c, next < args.size() ? args[next++] : std::string());
        i = c.end;
    }
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

// Another vector of v's plot with that name that a graph shows.
bool nameShownElsewhere(const ScriptVector* v, const std::string& name)
{
    for (const ScriptVector* w = v->plot ? v->plot->vectors : nullptr; w; w = w->next)
        if (w != v && w->graph_link != 0 && text_eq_nocase(w->name, name))
            return true;
    return false;
}

// The name a rename word gives for the current plot; a plot prefix makes
// that plot current first (names in the constants plot keep their prefix).
std::string renameTarget(const std::string& word)
{
    const std::string name = alias_expand_word(word);
    const std::size_t dot = name.find('.');
    if (text_prefix_nocase("constants", name) || dot == std::string::npos)
        return name;
    ScriptPlot* plot = plotNamedNocase(name.substr(0, dot));
    if (!plot)
        return name;
    if (plot != plot_cur()) {
        plot_cur_set(plot);
        graph().rename_plot();
    }
    return name.substr(dot + 1);
}

// The vectors of the current plot with that name ("default": its default
// scale): the first one, or every one.
std::vector<ScriptVector*> vectorsNamed(const std::string& name, bool every)
{
    std::vector<ScriptVector*> found;
    ScriptPlot* plot = plot_cur();
    if (!plot)
        return found;
    if (text_eq_nocase(name, "default")) {
        if (plot->default_scale)
            found.push_back(plot->default_scale);
        return found;
    }
    for (ScriptVector* v = plot->vectors; v && (every || found.empty()); v = v->next)
        if (text_eq_nocase(v->name, name))
            found.push_back(v);
    return found;
}

// Renames the trace, then the vector; its source text records the command
// and the aliases that named it follow.
void renameVector(ScriptVector& v, const std::string& newName, const std::string& line)
{
    const std::string oldName = v.name;
    graph().rename_trace(&v, newName);
    v.name = newName;
    vec_append_source_line(v, line);
    alias_rename_vector(oldName, newName);
}

// The vector that setunits and printunits name, or null after a message.
ScriptVector* unitsVector(const std::string& word)
{
    const std::string name = text_unquote(word);
    ScriptVector* v = vec_find_qualified(alias_expand_word(name));
    if (!v)
        script_fprintf(Stream::Err, "Error: Vector not found: %s\n", name.c_str());
    return v;
}

bool anyOfNocase(const std::string& text, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (text_eq_nocase(text, w))
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Services

void vec_append_source_line(ScriptVector& v, const std::string& line)
{
    if (settings().useminmem)
        return;
    v.source_text += (v.source_text.empty() ? "" : "\r\n") + line;
}

bool vec_same_data(const ScriptVector& a, const ScriptVector& b)
{
    if (a.is_real() != b.is_real() || a.length != b.length)
        return false;
    for (int i = 0; i < a.length; ++i) {
        if (a.is_real() ? a.realpart(i) != b.realpart(i) : a.cxpart(i) != b.cxpart(i))
            return false;
    }
    return true;
}

ScriptVector* plot_find_same_vector(ScriptPlot* plot, const ScriptVector* v)
{
    for (ScriptVector* w = plot && v ? plot->vectors : nullptr; w; w = w->next)
        if (w != v && vec_same_data(*w, *v))
            return w;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Plots

void com_destroy(const Words& words)
{
    if (words.empty()) {
        if (plot_cur())
            destroyPlot(plot_cur());
        return;
    }
    if (words.size() == 1 && words[0] == "all") {
        std::vector<ScriptPlot*> doomed;
        for (ScriptPlot* p = plot_list(); p; p = p->next)
            if (!text_eq_nocase(p->name, "constants"))
                doomed.push_back(p);
        // The document may take more than the one plot with it.
        for (ScriptPlot* p : doomed)
            if (inPlotList(p))
                destroyPlot(p);
        return;
    }
    for (const std::string& word : words) {
        if (ScriptPlot* p = plotNamedNocase(word))
            destroyPlot(p);
        else
            script_fprintf(Stream::Err, "Error: no such plot %s\n", word.c_str());
    }
}

void com_destroyvec(const Words& words)
{
    if (words.empty()) {
        graph().destroy_trace(plot_cur(), nullptr);
        return;
    }
    ScriptPlot* plot = plot_cur();
    for (const std::string& word : words) {
        std::string name = alias_expand_word(word);
        if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
            const std::string head = name.substr(0, dot);
            plot = plotNamedNocase(head);
            if (!plot) {
                script_fprintf(Stream::Err, "Error: no such plot %s\n", head.c_str());
                return;
            }
            name = name.substr(dot + 1);
        }
        ScriptVector* v = vectorNamedNocase(plot, name);
        if (!v) {
            script_fprintf(Stream::Err, "Error: no such trace %s\n", name.c_str());
            return;
        }
        graph().destroy_trace(plot, v);
    }
}

void com_setplot(const Words& words)
{
    const std::size_t first = !words.empty() && !words[0].empty() && words[0][0] == '-' ? 1 : 0;
    if (first >= words.size()) {
        setplot_words({});
        return;
    }
    if (text_eq_nocase(text_unquote(words[first]), graph().doc_title()))
        return;
    if (!setplot_words(words))
        return;
    if (plot_cur() && plot_cur()->graph_plot && !graph().rename_plot())
        script_fprintf(Stream::Err, "Error: Requested plot not found \n");
}

void com_nameplot(const Words& words)
{
    ScriptPlot* plot = plot_cur();
    if (words.empty() || !plot) {
        nameplot_words({});
        return;
    }
    const std::string& name = words[0];
    if (plot->graph_plot)
        graph().name_plot(name);
    else if (!text_eq_nocase(plot->name, name))
        plot->name = name;
    if (words.size() > 1)
        plot->type_name = words[1];
    if (graph().doc_title() == name)
        graph().clear_pending_name();
}

void com_plotlist(const Words& /*words*/)
{
    for (const ScriptPlot* p = plot_list(); p; p = p->next)
        output_printf("%s%s", p->name.c_str(), p == plot_cur() ? "  <--- current plot\n" : "\n");
}

// ---------------------------------------------------------------------------
// Traces

void com_plot(const Words& words)
{
    newPlotWhenAlone();
    plotRoutine(words, PlotMode::Normal);
}

void com_plotref(const Words& words)
{
    ScriptPlot* start = plot_cur();
    if (!start)
        return;
    ScriptVector* scale = start->default_scale;
    const double low = start->x_low, high = start->x_high;
    newPlotWhenAlone();
    plotRoutine(words, PlotMode::Reference);
    if (!inPlotList(start))
        return;
    if (scale && inPlot(start, scale))
        start->default_scale = scale;
    start->x_low = low;
    start->x_high = high;
}

void com_plotf(const Words& words)
{
    if (words.size() < 2)
        return;
    const std::string name = alias_expand_word(text_unquote(words[0]));
    com_plot({name});
    ScriptVector* v = vec_find_qualified(name);
    if (!v)
        return;
    Words args;
    for (std::size_t i = 2; i < words.size() && args.size() < kMaxFormatArgs; ++i)
        args.push_back(vectorPart(alias_expand_word(words[i])));
    std::string newName = fillTextFormat(text_unquote(words[1]), args, kMaxFormattedName);
    while (nameShownElsewhere(v, newName)) {
        const std::string unique = graph().unique_name(newName);
        if (unique == newName || unique.empty() || unique.size() > kMaxFormattedName)
            break;
        newName = unique;
    }
    if (newName.empty())
        return;
    const std::string oldName = v->name;
    v->name = newName;
    graph().rename_trace(v, newName);
    alias_rename_vector(oldName, newName);
}

void com_copytodoc(const Words& words)
{
    if (words.empty())
        return;
    ScriptVector* v = evaluate_word(alias_expand_word(words[0]));
    if (!v) {
        script_fprintf(Stream::Err, "Error: no such vector %s\n", words[0].c_str());
        return;
    }
    const std::string document = words.size() > 1 ? words[1] : std::string();
    const std::string plot = words.size() > 2 ? words[2] : std::string();
    if (!graph().copy_to_document(v, document, plot))
        script_fprintf(Stream::Err, "Error: Unable to copy vector.\n");
}

// ---------------------------------------------------------------------------
// Names and units

void com_rename(const Words& words)
{
    if (words.size() < 2)
        return;
    const std::string name = renameTarget(words[0]);
    const std::vector<ScriptVector*> found = vectorsNamed(name, false);
    if (found.empty()) {
        console_printf("Error: Vector '%s' not found.", name.c_str());
        return;
    }
    renameVector(*found.front(), words[1], "rename " + words[0] + " " + words[1]);
}

void com_renamefrommap(const Words& words)
{
    if (words.size() < 2)
        return;
    const std::string name = renameTarget(words[0]);
    const std::vector<ScriptVector*> found = vectorsNamed(name, true);
    if (found.empty()) {
        console_printf("Error: Vector '%s' not found.", name.c_str());
        return;
    }
    for (ScriptVector* v : found) {
        const std::string symbol = graph().map_symbol(words[1]);
        if (symbol.empty()) {
            script_fprintf(Stream::Err, "Error: no symbol is mapped to address %s\n", words[1].c_str());
            return;
        }
        renameVector(*v, symbol, "renamefrommap " + words[0] + " " + words[1]);
    }
}

void com_setunits(const Words& words)
{
    if (words.empty())
        return;
    ScriptVector* v = unitsVector(words[0]);
    if (!v)
        return;
    const std::string units = words.size() > 1 ? text_unquote(words[1]) : std::string();
    vec_append_source_line(*v, "setunits " + text_unquote(words[0]) + (units.empty() ? "" : " " + units));
    if (graph().set_units(v, units))
        return;
    vec_set_units_text(v, units);
    if (v->is_real() && anyOfNocase(units, {"sec", "second", "seconds"}))
        v->type = VectorType::Time;
    else if (!v->is_real() && anyOfNocase(units, {"hz", "hertz"}))
        v->type = VectorType::Frequency;
}

void com_printunits(const Words& words)
{
    if (words.empty())
        return;
    if (const ScriptVector* v = unitsVector(words[0]))
        output_printf("%s units = %s\n", text_unquote(words[0]).c_str(), vec_get_units_text(v).c_str());
}

} // namespace script
