// A trace's level search: a temporary cursor of its plot moved by the
// interpreter's cursor commands.
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"

#include "common/eng_number.h"
#include "common/text_utils.h"

#include <cstdio>
#include <optional>
#include <string>

namespace graph {

namespace {

// The vector name as one argument of a script call; none when no quoting
// can carry it.
std::optional<std::string> script_argument(const std::string& name)
{
    if (name.empty() || name.find_first_of("\",\r\n") != std::string::npos)
        return std::nullopt;
    return QuoteForScript(name);
}

// The first cursor number not in use, from the count of cursors upwards.
int free_cursor_number(const CGraphPlot& plot)
{
    int n = static_cast<int>(plot.Cursors().size());
    while (plot.IsCursorSet(n))
        ++n;
    return n;
}

std::string move_script(bool right, int number, const std::string& name, double level)
{
    char target[kEngNumberBufferSize];
    FormatEngNumber(15, target, level);
    const std::string n = std::to_string(number);
    return std::string(right ? "movecursorright(" : "movecursorleft(") + n + "," + name + "," + target +
           ")\r\nprint getcursorx(" + n + ")";
}

// Entry n of the cursor array of the x vector's interpreter plot (the
// plot area's own when the vector has none).
double interpreter_cursor(const CGraphTrace& trace, const CGraphPlot& plot, int n)
{
    const script::ScriptVector* x = trace.GetDvec(0);
    const script::ScriptPlot* owner = x && x->plot ? x->plot : plot.GetScriptPlot();
    if (!owner || static_cast<std::size_t>(n) >= owner->cursors.size())
        return DBL_MAX;
    return owner->cursors[static_cast<std::size_t>(n)];
}

} // namespace

double CGraphTrace::MoveCursorToPoint(double from_x, double to_x, double level)
{
    auto* plot = dynamic_cast<CGraphPlot*>(plot_);
    GraphDocument* document = plot ? plot->Document() : nullptr;
    const std::optional<std::string> name = script_argument(GetVectorName(1));
    if (!document || !name || from_x == to_x)
        return DBL_MAX;
    const int number = free_cursor_number(*plot);
    script::ScriptPlot* mirror = plot->GetScriptPlot();
    const std::size_t mirror_size = mirror ? mirror->cursors.size() : 0;
    plot->SetCursor(number, from_x, false);
    const std::optional<std::string> output = document->RunScript(move_script(to_x > from_x, number, *name, level));
    const double found =
        output && output->find('=') != std::string::npos ? interpreter_cursor(*this, *plot, number) : DBL_MAX;
    plot->ClearCursor(number);
    // The temporary cursor leaves the interpreter's array as it found it.
    if (mirror && mirror->cursors.size() > mirror_size)
        mirror->cursors.resize(mirror_size);
    return found;
}

} // namespace graph
