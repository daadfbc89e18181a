// The Export Waveforms writer.
//
// Re-sampling interpolates the graph vectors' own data (real parts) with the
// interpreter's degree-1 interpolation. It needs no interpreter plot: none is
// made or left behind, no vector name becomes command text, and every column
// of the header gets its values in every row.
#include "viewer/graph/export_waveforms.h"

#include "script/script_interpolate.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace graph {

namespace {

// Compares pointers, not names, so two vectors that share a name both get a column.
bool listed(const ExportVectors& list, const CGraphVector* v)
{
    return std::find(list.vectors.begin(), list.vectors.end(), v) != list.vectors.end();
}

void take(ExportVectors& list, const CGraphVector* v)
{
    list.vectors.push_back(v);
    list.names.push_back(v->Name());
}

// The first x vector fixes the length and the units text for the whole list. A later one joins
// only if it has that same length, because rows() reads every column up to one common row count.
void take_x(ExportVectors& list, const CGraphVector* x)
{
    if (listed(list, x))
        return;
    if (list.vectors.empty()) {
        list.length = x->Length();
        take(list, x);
        list.units_text = x->GetUnitsText();
    } else if (x->Length() == list.length) {
        take(list, x);
    }
}

std::string padded(const char* format, const auto& value)
{
    // 63 characters are enough: names come here only when shorter than 20, and a number with 17
    // digits takes at most 24, as in -1.7976931348623157e+308.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The text ends without a line break because rows() puts one before each row.
std::string header(const ExportVectors& list)
{
    std::string text;
    for (std::size_t i = 0; i < list.names.size(); ++i) {
        if (i)
            text += '\t';
        // A name longer than the field is written whole.
        text += list.names[i].size() >= 20 ? list.names[i] : padded("%-20s", list.names[i].c_str());
    }
    return text;
}

// columns[c][row]; every column holds at least rows values.
std::string rows(const std::vector<std::vector<double>>& columns, int count)
{
    std::string text;
    for (int row = 0; row < count; ++row) {
        text += "\r\n";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                text += '\t';
            // Seventeen significant digits let a double be read back exactly.
            text += padded("%-20.17lg", columns[c][static_cast<std::size_t>(row)]);
        }
    }
    return text;
}

std::vector<double> values_of(const CGraphVector& v, int length)
{
    std::vector<double> values(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        values[static_cast<std::size_t>(i)] = v.GetValueAt(i);
    return values;
}

std::vector<std::vector<double>> raw_columns(const ExportVectors& list)
{
    std::vector<std::vector<double>> columns;
    for (const CGraphVector* v : list.vectors)
        columns.push_back(values_of(*v, list.length));
    return columns;
}

// n points from the x vector's first value to its last, each the previous
// one plus the step; the other columns interpolated onto them. Empty when
// the interpolation fails (after the interpreter's message).
std::vector<std::vector<double>> resampled_columns(const ExportVectors& list, int n)
{
    // ExportWaveformsText calls this only with at least 2 samples and 3 points, so front() and
    // back() exist and n - 1 is not zero.
    std::vector<double> x = values_of(*list.vectors.front(), list.length);
    const bool falling = x.front() > x.back();
    const double start = std::min(x.front(), x.back()), stop = std::max(x.front(), x.back());
    // From 0 to 10 with n = 5 the step is 2.5 and the grid is 0, 2.5, 5, 7.5, 10.
    const double step = (stop - start) / (n - 1);
    std::vector<double> grid(static_cast<std::size_t>(n));
    // Each point is worked out from its index, so rounding errors do not add up along the grid.
    for (int i = 0; i < n; ++i)
        grid[static_cast<std::size_t>(i)] = start + i * step;
    // A falling x is turned round to run the same way as the rising grid. Each data column below
    // must be turned with it, or sample i would no longer belong to x[i].
    if (falling)
        std::reverse(x.begin(), x.end());
    // Column 0 is the grid itself; a further x vector in the list is interpolated like the other
    // columns.
    std::vector<std::vector<double>> columns{grid};
    for (std::size_t c = 1; c < list.vectors.size(); ++c) {
        std::vector<double> old = values_of(*list.vectors[c], list.length);
        if (falling)
            std::reverse(old.begin(), old.end());
        std::vector<double> fresh(static_cast<std::size_t>(n));
        if (!script::ft_interpolate(old.data(), fresh.data(), x.data(), list.length, grid.data(), n, 1))
            return {};
        columns.push_back(std::move(fresh));
    }
    // Restores the direction of the samples: an x that ran from 10 to 0 is written from 10 down to
    // 0.
    if (falling)
        for (auto& column : columns)
            std::reverse(column.begin(), column.end());
    return columns;
}

} // namespace

std::string ExportVectors::JoinedNames() const
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : "\r\n") + name;
    return text;
}

ExportVectors CollectExportVectors(const CGraphPlot& plot)
{
    ExportVectors list;
    for (auto it = plot.Traces().rbegin(); it != plot.Traces().rend(); ++it) {
        const CGraphTrace* t = *it;
        const CGraphVector* x = t->GetVector(0);
        const CGraphVector* y = t->GetVector(1);
        if (!t->Selected() || !x || !y)
            continue;
        list.linearize_allowed = !x->IsComplex() && !x->NonMonotonic();
        // The x vector goes first because it may set list.length, which the y vector is then
        // measured against.
        take_x(list, x);
        if (!listed(list, y) && y->Length() == list.length)
            take(list, y);
    }
    if (!list.vectors.empty())
        list.x_span = plot.GetDataMax(0, true) - plot.GetDataMin(0, true);
    return list;
}

std::string ExportWaveformsText(const ExportVectors& list, const ExportAnswers& answers)
{
    if (list.vectors.empty())
        return {};
    const bool resample = answers.linearize && answers.points >= 3 && list.length >= 2 && list.linearize_allowed;
    // A failed interpolation gives no columns, and the export then falls through to the samples
    // themselves.
    if (resample)
        if (auto columns = resampled_columns(list, answers.points); !columns.empty())
            return header(list) + rows(columns, answers.points);
    return header(list) + rows(raw_columns(list), list.length);
}

ExportOutcome ExportWaveforms(const CGraphPlot& plot, const ExportAnswers& answers)
{
    const ExportVectors list = CollectExportVectors(plot);
    if (list.vectors.empty())
        return {};
    // Opened only once there is something to write, since trunc empties an existing file. Binary
    // mode keeps the CR LF pairs as they are.
    std::ofstream file(answers.path, std::ios::binary | std::ios::trunc);
    if (!file)
        return {ExportResult::CannotCreate, "Can't create the file " + answers.path + "."};
    const std::string text = ExportWaveformsText(list, answers);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Without the flush, an error in writing buffered data could appear only when the file closes,
    // after the result has been chosen.
    file.flush();
    if (!file)
        return {ExportResult::CannotCreate, "Can't write the file " + answers.path + "."};
    return {ExportResult::Written, {}};
}

} // namespace graph
