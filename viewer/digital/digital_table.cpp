/*
 * Finds the samples where a clock waveform switches in the chosen direction and lays them out as
 * numbered rows of text. The constructor searches for edges once and caches each edge's time, so
 * row n sits at index n - 1 of both edges_ and edge_times_. The text of a single row, a selection
 * or the full listing goes through AppendRow, which keeps its columns in line with HeaderLine.
 * Buses are held as pointers and asked for their value only when a row is formatted.
 */
#include "viewer/digital/digital_table.h"

#include <algorithm>
#include <cstdio>

namespace digital {

std::vector<std::size_t> FindClockEdges(const std::vector<double>& clock, int transition)
{
    std::vector<std::size_t> edges;
    if (clock.empty())
        return edges;
    const auto [low_it, high_it] = std::minmax_element(clock.begin(), clock.end());
    const double span = *high_it - *low_it;
    // Thresholds come from the waveform's own extremes: a clock between 0 and 5 is high above 4.9
    // and low below 0.1. A flat clock has span 0, so no sample lies strictly beyond either
    // threshold and no edge is found.
    const double high = *high_it - 0.02 * span;
    const double low = *low_it + 0.02 * span;
    enum class State { Undecided, Low, High } state = State::Undecided;
    for (std::size_t i = 0; i < clock.size(); ++i) {
        // A sample between the thresholds keeps the previous state, so a dip in mid-swing cannot
        // add a second edge. The clock 0, 5, 3, 5, 0 with transition 0 gives index 1 only.
        State next = state;
        if (clock[i] > high)
            next = State::High;
        else if (clock[i] < low)
            next = State::Low;
        if (next == state)
            continue;
        const bool active = state != State::Undecided &&
                            ((next == State::High && transition == 0) || (next == State::Low && transition == 1));
        if (active)
            edges.push_back(i);
        state = next;
    }
    return edges;
}

DigitalTable::DigitalTable(std::vector<double> time, const std::vector<double>& clock, int transition,
                           std::vector<const CDigiBus*> buses)
    : time_(std::move(time)), edges_(FindClockEdges(clock, transition)), buses_(std::move(buses))
{
    // An edge beyond the end of a shorter time vector still gets an entry, with time 0.0, so that
    // both edge vectors stay the same length.
    edge_times_.reserve(edges_.size());
    for (std::size_t sample : edges_)
        edge_times_.push_back(sample < time_.size() ? time_[sample] : 0.0);
}

double DigitalTable::SampleAt(int row) const
{
    if (row < 1 || row > RowCount())
        return 0.0;
    return edge_times_[static_cast<std::size_t>(row - 1)];
}

std::string DigitalTable::HeaderLine() const
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%8s%12s", "Clock", "Time");
    std::string line = buffer;
    for (const CDigiBus* bus : buses_) {
        const std::string& name = bus->Definition().name;
        // A name of kSampleWidth characters or more is appended whole and pushes the later
        // headings to the right.
        if (name.size() < static_cast<std::size_t>(kSampleWidth))
            line.append(static_cast<std::size_t>(kSampleWidth) - name.size(), ' ');
        line += name;
    }
    return line;
}

// The row must lie within 1 to RowCount(), because the edge is looked up without a check. RowLine
// tests the row first and SelectionText clamps its range.
void DigitalTable::AppendRow(std::string& out, int row) const
{
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof buffer, "%8d%12f", row, SampleAt(row));
    out.append(buffer, static_cast<std::size_t>(std::max(n, 0)));
    const std::size_t sample = edges_[static_cast<std::size_t>(row - 1)];
    for (const CDigiBus* bus : buses_)
        out += bus->FormatSample(sample, kSampleWidth);
}

std::string DigitalTable::RowLine(int row) const
{
    std::string line;
    if (row >= 1 && row <= RowCount())
        AppendRow(line, row);
    return line;
}

std::optional<int> DigitalTable::RowAt(double x) const
{
    if (edges_.empty())
        return std::nullopt;
    // Edge times grow with the row, as the time vector does. The row of x
    // is the last one at or before it, so that a row picked in the listing
    // (the cursor moves to its time) is the row highlighted.
    const auto it = std::upper_bound(edge_times_.begin(), edge_times_.end(), x);
    // The distance is the number of rows at or before x. For times 1, 2, 3 an x of 2.5 gives 2; an
    // x of 0.5 gives 0, which is raised to row 1.
    return std::max(static_cast<int>(it - edge_times_.begin()), 1);
}

std::optional<RowRange> DigitalTable::Highlight(std::optional<double> reference_x, double largest_x,
                                                int anchor_row) const
{
    // Written as a negated comparison so that a NaN reference is turned away too.
    if (!reference_x || !(*reference_x < largest_x))
        return std::nullopt;
    const auto row = RowAt(*reference_x);
    if (!row)
        return std::nullopt;
    RowRange range{*row, *row};
    // An anchor below 1 means there is none, and the range stays one row. With 5 rows, anchor 9
    // and reference row 3 give rows 3 to 5.
    if (anchor_row >= 1) {
        const int anchor = std::min(anchor_row, RowCount());
        range = {std::min(anchor, *row), std::max(anchor, *row)};
    }
    return range;
}

std::string DigitalTable::SelectionText(std::optional<RowRange> range) const
{
    std::string text = HeaderLine();
    if (!range)
        return text;
    const int first = std::max(range->first, 1);
    const int last = std::min(range->last, RowCount());
    // The reserve takes each row to be as long as the header plus its line feed. A range wholly
    // outside the table leaves last below first, and only the header is returned.
    if (last >= first)
        text.reserve(text.size() + static_cast<std::size_t>(last - first + 1) * (text.size() + 1));
    for (int row = first; row <= last; ++row) {
        text += '\n';
        AppendRow(text, row);
    }
    return text;
}

std::string DigitalTable::FullText() const
{
    if (edges_.empty())
        return SelectionText(std::nullopt);
    return SelectionText(RowRange{1, RowCount()});
}

std::optional<RowRange> DigitalTable::PageRows(int lines_per_page, int page) const
{
    if (lines_per_page <= 0 || page < 1)
        return std::nullopt;
    // Worked out in 64 bits because the product can exceed int. With 120 rows and 50 lines per
    // page, page 3 gives rows 101 to 120 and page 4 gives none.
    const long long first = static_cast<long long>(lines_per_page) * (page - 1) + 1;
    if (first > RowCount())
        return std::nullopt;
    const long long last = std::min<long long>(first + lines_per_page - 1, RowCount());
    return RowRange{static_cast<int>(first), static_cast<int>(last)};
}

std::string PrintTitleLine(const std::string& title, const std::string& date, int page)
{
    return "   " + title + " Digital Data (" + date + ") Page " + std::to_string(page);
}

} // namespace digital
