// A graph document's digital-data viewer, without its windows: the set-up
// kept in the document's digital fields, the clock and the buses built from
// the simulation data, the listing and its selection, which follows cursor
// 1 of the document's current plot.
#pragma once

#include "viewer/digital/digital_table.h"
#include "viewer/digital/digital_template.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace graphdoc {
class CTrovaDoc;
}

namespace digital {

// A message for the user: text, caption and whether it is an error.
struct ViewerMessage {
    std::string text;
    std::string caption;
};

class DigitalViewer {
public:
    explicit DigitalViewer(graphdoc::CTrovaDoc& document) : document_(document) {}

    // The set-up the document keeps, and storing one back (arrays replaced whole).
    DigitalSetup Setup() const;
    void StoreSetup(const DigitalSetup& setup);
    bool HasSetup() const;

    // Reads the clock ("v(node)" against the default x) and builds every bus
    // through read; stops at the first bus that fails and keeps those made
    // before it. Messages say what failed.
    std::vector<ViewerMessage> Build(const WaveformPairReader& read);
    bool HasClock() const { return !clock_.empty(); }
    // The listing of a document read from a file: the stored clock, time
    // and buses, without reading any data. False without a stored clock.
    bool Reopen();
    // The buses the document keeps (built or read with it).
    std::vector<const CDigiBus*> Buses() const;
    std::size_t BusCount() const { return Buses().size(); }
    const DigitalTable* Table() const { return table_.get(); }
    int RowCount() const { return table_ ? table_->RowCount() : 0; }

    // The selection: the row picked last and the anchor of a range (-1 none).
    int CurrentRow() const { return current_row_; }
    int AnchorRow() const { return anchor_row_; }
    // Picks a row: extend keeps or sets the anchor at the current row;
    // reset without extend drops the anchor.
    void SetSelection(int row, bool extend, bool reset);
    // Cursor 1 of the current plot moves to the row's time.
    void MoveCursorToRow(int row);
    // The highlighted rows, as cursor 1 and the anchor make them.
    std::optional<RowRange> Highlight() const;
    // The header and the highlighted rows.
    std::string SelectionText() const;
    // Select All: the anchor at row 1, cursor 1 at the last row.
    void SelectAll();
    // Writes the whole listing; the message to show (saved, or the error).
    ViewerMessage SaveText(const std::string& path) const;

private:
    void MakeTable(int transition);

    graphdoc::CTrovaDoc& document_;
    std::vector<double> time_;
    std::vector<double> clock_;
    std::unique_ptr<DigitalTable> table_;
    int current_row_ = -1;
    int anchor_row_ = -1;
};

} // namespace digital
