#include "engine/batch_results.h"

#include "script/script.h"

#include <filesystem>
#include <system_error>

namespace engine {
namespace {

using script::ScriptPlot;
using script::ScriptVector;

ScriptVector* addVector(ScriptPlot* plot, const std::string& name, script::RealData values)
{
    ScriptVector* v = script::vec_alloc();
    v->name = name;
    v->flags = script::VEC_PERMANENT | script::VEC_REAL;
    v->plot = plot;
    v->next = plot->vectors;
    plot->vectors = v;
    script::vec_init_units(v, nullptr);
    script::vec_set_real(v, std::move(values));
    return v;
}

script::RealData runNumbers(int count)
{
    script::RealData numbers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        numbers[static_cast<std::size_t>(i)] = i + 1;
    return numbers;
}

void keepKeywords(ScriptPlot* plot)
{
    plot->keywords.clear();
    for (ScriptVector* v = plot->vectors; v; v = v->next)
        plot->keywords.push_back(v->name);
    plot->keywords.push_back("all");
}

// A plot linked here comes right after the constants plot (at the head
// when the list has none), so that the batch's plots follow the constants
// plot in the order they are made, as nextplot walks them.
void linkPlot(ScriptPlot* plot, const std::string& name)
{
    plot->name = name;
    keepKeywords(plot);
    ScriptPlot* constants = script::plot_constants();
    ScriptPlot* at = script::plot_list();
    while (at != nullptr && at != constants)
        at = at->next;
    if (at == nullptr) {
        script::plot_link(plot);
    } else {
        plot->next = at->next;
        at->next = plot;
    }
    script::cp_addkword(8, plot->name);
}

// The cursors at the ends of the plot's scale, so that the functions that
// work between the cursors (max, average, ...) take each run whole.
void homeCursors(ScriptPlot* plot)
{
    const ScriptVector* scale = plot->default_scale;
    if (scale == nullptr || !scale->real_data || scale->length < 1)
        return;
    plot->x_low = scale->realpart(0);
    plot->x_high = scale->realpart(scale->length - 1);
    plot->cursors = {plot->x_low, plot->x_high};
}

// A plot whose one vector "default", the run numbers, is its scale.
void addRunScalePlot(const std::string& name, const std::string& title, int runs)
{
    auto* plot = new ScriptPlot();
    plot->title = title;
    plot->type_name = name;
    plot->date = script::plot_date_now();
    plot->default_scale = addVector(plot, "default", runNumbers(runs));
    linkPlot(plot, name);
}

// Frees a chain of plots read from a file and never linked.
void destroyPlots(ScriptPlot* first)
{
    for (ScriptPlot* p = first; p;) {
        ScriptPlot* next = p->next;
        script::plot_destroy(p, true);
        p = next;
    }
}

// The run's plot: the last analysis its raw file holds (the others are
// dropped); null when the file gives none.
ScriptPlot* readRun(const BatchRun& run, std::string& problem)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(run.rawPath, ec)) {
        problem = run.rawPath + ": no such file";
        return nullptr;
    }
    ScriptPlot* last = script::raw_read(run.rawPath);
    if (last == nullptr || last->default_scale == nullptr) {
        problem = run.rawPath + ": no plot could be read";
        destroyPlots(last);
        return nullptr;
    }
    destroyPlots(last->next);
    last->next = nullptr;
    return last;
}

// "ref": copies of the first run's vectors (their data shared).
void addReference(const ScriptPlot* first)
{
    auto* plot = new ScriptPlot();
    plot->title = first->title;
    plot->type_name = first->type_name;
    plot->date = first->date;
    // Copied from the last to the first, so that the copies keep the order.
    std::vector<const ScriptVector*> order;
    for (const ScriptVector* v = first->vectors; v; v = v->next)
        order.push_back(v);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        ScriptVector* copy = script::vec_copy(*it);
        copy->flags = static_cast<std::uint16_t>(copy->flags | script::VEC_PERMANENT);
        copy->plot = plot;
        copy->scale = nullptr;
        copy->graph_link = 0;
        copy->next = plot->vectors;
        plot->vectors = copy;
        if (*it == first->default_scale)
            plot->default_scale = copy;
    }
    homeCursors(plot);
    linkPlot(plot, "ref");
}

} // namespace

std::vector<BatchRun> monteCarloRuns(const std::string& folder, int lots, int cases)
{
    std::vector<BatchRun> runs;
    for (int lot = 1; lot <= lots; ++lot)
        for (int c = 1; c <= cases; ++c) {
            const std::string stem = "L" + std::to_string(lot) + "C" + std::to_string(c);
            runs.push_back({"l" + std::to_string(lot) + "c" + std::to_string(c),
                            (std::filesystem::path(folder) / (stem + ".raw")).string()});
        }
    return runs;
}

BatchLoad loadMonteCarloResults(const std::vector<BatchRun>& runs)
{
    BatchLoad load;
    std::vector<ScriptPlot*> read;
    for (const BatchRun& run : runs) {
        std::string problem;
        if (ScriptPlot* plot = readRun(run, problem)) {
            plot->name = run.plotName;
            read.push_back(plot);
        } else {
            load.problems.push_back(problem);
        }
    }
    load.runs = static_cast<int>(read.size());
    const std::string title = read.empty() ? std::string() : read.front()->title;
    // Each plot is linked right after the constants plot, so the list
    // reads: constants, ref, the cases in order, prob, montemax. The scripts
    // start their walks at "ref" (setplot ref; nextplot(null)).
    addRunScalePlot("montemax", title, load.runs);
    addRunScalePlot("prob", title, load.runs);
    if (ScriptPlot* constants = script::plot_constants();
        constants && !script::vec_find_in_plot(constants, "default")) {
        constants->default_scale = addVector(constants, "default", script::RealData{0.0});
        keepKeywords(constants);
    }
    for (std::size_t i = read.size(); i-- > 0;) {
        homeCursors(read[i]);
        linkPlot(read[i], read[i]->name);
    }
    if (!read.empty())
        addReference(read.front());
    if (!read.empty())
        script::plot_cur_set(read.back());
    return load;
}

} // namespace engine
