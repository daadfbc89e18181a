// The digital-data listing: the rows at the active edges of a clock signal,
// each with its time and the value of every bus, and the text a selection of
// rows copies or saves.
#pragma once

#include "viewer/digital/digital_bus.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace digital {

// The sample indices of the active clock edges: the clock is high above 98 %
// and low below 2 % of its span; a rise is active for transition 0, a fall
// for transition 1; the first change out of the undecided start never counts.
std::vector<std::size_t> FindClockEdges(const std::vector<double>& clock, int transition);

// Rows are numbered from 1; a range of rows, first <= last.
struct RowRange {
    int first = 0;
    int last = 0;
    bool Contains(int row) const { return row >= first && row <= last; }
};

class DigitalTable {
public:
    // The buses are the caller's and must outlive the table.
    DigitalTable(std::vector<double> time, const std::vector<double>& clock, int transition,
                 std::vector<const CDigiBus*> buses);

    int RowCount() const { return static_cast<int>(edges_.size()); }
    // The time of row n (the n-th active edge); 0 when there is no such row.
    double SampleAt(int row) const;
    // "%8s%12s" with "Clock" and "Time", then "%12s" per bus name.
    std::string HeaderLine() const;
    // "%8d%12f" with the row number and time, then each bus's value 12 wide.
    std::string RowLine(int row) const;
    // The row that holds x: the last whose time is at or before x, row 1
    // before the first edge. None without rows.
    std::optional<int> RowAt(double x) const;
    // The highlighted rows: the row at reference_x (when it is below
    // largest_x) through the anchor row, in either order. None when nothing
    // is highlighted (no reference, no rows, or reference not below largest_x).
    std::optional<RowRange> Highlight(std::optional<double> reference_x, double largest_x, int anchor_row) const;
    // The header and the rows of range, each line ended by a line feed but
    // the last; the header alone without a range.
    std::string SelectionText(std::optional<RowRange> range) const;
    // The whole listing as "Save as Text File" writes it.
    std::string FullText() const;
    // The rows one printed page of lines_per_page shows (page from 1).
    std::optional<RowRange> PageRows(int lines_per_page, int page) const;

private:
    void AppendRow(std::string& out, int row) const;

    std::vector<double> time_;
    std::vector<std::size_t> edges_;
    std::vector<double> edge_times_;
    std::vector<const CDigiBus*> buses_;
};

// The title line of a printed page: the document title, the date text and
// the page number.
std::string PrintTitleLine(const std::string& title, const std::string& date, int page);

} // namespace digital
