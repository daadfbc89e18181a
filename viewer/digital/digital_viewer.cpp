/*
 * Connects the digital listing with the graph document: it converts the set-up to and from the
 * document's parallel lists, builds the buses and the table, and turns the plot's cursor into
 * highlighted rows. The document owns the buses and the stored time and clock vectors, while
 * table_ only points at the buses and so has to be dropped before they are. Build reads the
 * waveforms anew; Reopen makes the table from what the document already holds. The selection is
 * shared between anchor_row_ here and cursor 1 of the plot, which Highlight combines.
 */
#include "viewer/digital/digital_viewer.h"

#include "platform/archive.h"
#include "platform/byte_stream.h"
#include "viewer/digital/digital_bus_file.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_trace.h"

#include <algorithm>
#include <cfloat>
#include <fstream>

namespace digital {

namespace {

// The document's tables in their stored order: the map's own stored form,
// read back entry by entry.
MnemonicTables tables_of(const graphdoc::CMapStringToNMap& map)
{
    platform::MemoryStream stream;
    {
        // A copy is serialized, which leaves the document's map alone. The reads further down must
        // follow the order in which serialize writes.
        graphdoc::CMapStringToNMap copy = map;
        platform::Archive out(stream, platform::Archive::Store);
        copy.serialize(out);
        out.close();
    }
    // The same stream is used for both directions, so it is rewound once the storing archive has
    // been closed.
    stream.seek(0);
    platform::Archive in(stream, platform::Archive::Load);
    MnemonicTables tables;
    const std::uint32_t count = in.readCheckedCount(3);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name = in.readString();
        MnemonicTable table;
        const std::uint32_t n = in.readCheckedCount(5);
        for (std::uint32_t j = 0; j < n; ++j) {
            // The number is read in a statement of its own because it comes before the text in the
            // archive, and the order in which call arguments are evaluated is not fixed.
            std::int32_t value = 0;
            in >> value;
            SetMnemonicEntry(table, value, in.readString());
        }
        tables.Set(name, std::move(table));
    }
    return tables;
}

std::unique_ptr<graph::CGraphVector> stored_vector(const std::string& name, const std::vector<double>& values,
                                                   int index)
{
    graph::ImportedColumn column;
    column.name = name;
    column.real = values;
    // On an empty vector minmax_element returns end iterators, which must not be dereferenced.
    if (!values.empty()) {
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        column.minimum = *low;
        column.maximum = *high;
    }
    return std::make_unique<graph::CGraphVector>(column, index);
}

std::vector<double> values_of(const graph::CGraphVector& vector)
{
    // A negative count is raised to 0 first, since the cast would turn it into a huge size.
    std::vector<double> values(static_cast<std::size_t>(std::max(vector.PointCount(), 0)));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = vector.GetValueAt(static_cast<int>(i));
    return values;
}

} // namespace

bool DigitalViewer::HasSetup() const
{
    // The bus names decide, as they also set the number of buses in Setup; a stored clock node
    // alone is not enough.
    return !document_.digital_bus_names_.empty();
}

DigitalSetup DigitalViewer::Setup() const
{
    const graphdoc::CTrovaDoc& d = document_;
    DigitalSetup s;
    s.clock_node = d.digital_clock_node_;
    s.transition = d.digital_clock_transition_;
    s.comments = d.digital_comments_;
    // A new DigitalSetup starts with one default bus. It is dropped only when the document has
    // buses, so the result has at least one.
    if (!d.digital_bus_names_.empty())
        s.buses.clear();
    const auto byte_at = [](const std::vector<std::uint8_t>& v, std::size_t i) { return i < v.size() ? v[i] : 0; };
    const auto real_at = [](const std::vector<double>& v, std::size_t i) { return i < v.size() ? v[i] : 0.0; };
    // The name list sets the count. Where another list is shorter, its field falls back to 0,
    // Decimal or no nodes instead of reading past the end.
    for (std::size_t i = 0; i < d.digital_bus_names_.size(); ++i) {
        BusSetup b;
        b.name = d.digital_bus_names_[i];
        b.nodes = i < d.digital_node_names_.size() && d.digital_node_names_[i] ? d.digital_node_names_[i]->values
                                                                               : std::vector<std::string>{};
        b.encoding = byte_at(d.digital_encodings_, i);
        b.display = i < d.digital_display_formats_.size() ? d.digital_display_formats_[i] : "Decimal";
        b.logic_type = byte_at(d.digital_logic_types_, i);
        b.level0 = real_at(d.digital_low_levels_, i);
        b.level1 = real_at(d.digital_high_levels_, i);
        b.invert = byte_at(d.digital_inversions_, i);
        s.buses.push_back(std::move(b));
    }
    s.tables = tables_of(d.digital_mnemonic_maps_);
    return s;
}

void DigitalViewer::StoreSetup(const DigitalSetup& s)
{
    graphdoc::CTrovaDoc& d = document_;
    d.digital_clock_node_ = s.clock_node;
    d.digital_clock_transition_ = s.transition;
    d.digital_comments_ = s.comments;
    d.digital_bus_names_.clear();
    d.digital_node_names_.clear();
    d.digital_encodings_.clear();
    d.digital_display_formats_.clear();
    d.digital_logic_types_.clear();
    d.digital_low_levels_.clear();
    d.digital_high_levels_.clear();
    d.digital_inversions_.clear();
    // Each pass adds one entry to all eight lists, so that index i means the same bus in each.
    // Encoding and logic type are stored as single bytes, which limits them to 0 to 255.
    for (const BusSetup& b : s.buses) {
        d.digital_bus_names_.push_back(b.name);
        d.digital_node_names_.push_back(std::make_unique<graphdoc::CStringArray>(b.nodes));
        d.digital_encodings_.push_back(static_cast<std::uint8_t>(b.encoding));
        d.digital_display_formats_.push_back(b.display);
        d.digital_logic_types_.push_back(static_cast<std::uint8_t>(b.logic_type));
        d.digital_low_levels_.push_back(b.level0);
        d.digital_high_levels_.push_back(b.level1);
        d.digital_inversions_.push_back(static_cast<std::uint8_t>(b.invert != 0));
    }
    d.digital_mnemonic_maps_.RemoveAll();
    for (const auto& [name, table] : s.tables.Entries()) {
        // The table's index becomes the key, and undefined entries are stored along with the rest.
        graphdoc::CMapStringToNMap::NMap map;
        for (std::size_t v = 0; v < table.size(); ++v)
            map.Set(static_cast<std::int32_t>(v), table[v]);
        d.digital_mnemonic_maps_.SetAt(name, std::move(map));
    }
}

std::vector<ViewerMessage> DigitalViewer::Build(const WaveformPairReader& read)
{
    const DigitalSetup setup = Setup();
    // The listing points at the buses: it goes first.
    table_.reset();
    document_.digital_buses_.clear();
    current_row_ = anchor_row_ = -1;
    // A missing reader is handled like a failed read. The clock comes as a pair, with its time
    // values first.
    auto clock = read ? read("*", "v(" + setup.clock_node + ")") : std::nullopt;
    if (!clock || clock->second.empty()) {
        // The stored vectors are cleared along with the buses, so a later Reopen returns false and
        // does not bring back an old listing.
        time_.clear();
        clock_.clear();
        document_.digital_time_vector_.reset();
        document_.digital_clock_vector_.reset();
        return {{"Unable to obtain vector data.", "Plotvane Error"}};
    }
    time_ = std::move(clock->first);
    clock_ = std::move(clock->second);
    document_.digital_time_vector_ = stored_vector("time", time_, 0);
    document_.digital_clock_vector_ = stored_vector("v(" + setup.clock_node + ")", clock_, 1);
    std::vector<ViewerMessage> messages;
    for (const BusSetup& b : setup.buses) {
        BusDefinition def{b.name,   b.nodes,       b.encoding, DisplayForText(b.display), b.logic_type, b.level0,
                          b.level1, b.invert != 0, b.display};
        auto bus = std::make_unique<CDigiBus>();
        // The first bus that fails ends the loop. Those built before it stay in the document and
        // appear in the listing, so there is at most one message. Find gives null when the display
        // text names no table.
        if (!bus->Build(def, setup.tables.Find(b.display), read)) {
            messages.push_back({"Unable to create the '" + b.name + "' bus.", "Digital-Data Viewer Error"});
            break;
        }
        document_.digital_buses_.push_back(std::move(bus));
    }
    // Comes last because the table takes its bus pointers from the document. It is made even when
    // no bus could be built, and then lists only the times.
    MakeTable(setup.transition);
    return messages;
}

bool DigitalViewer::Reopen()
{
    // The old table goes first, so a false return leaves the viewer without one. The buses are not
    // built again; MakeTable uses those in the document.
    table_.reset();
    current_row_ = anchor_row_ = -1;
    const graph::CGraphVector* time = document_.digital_time_vector_.get();
    const graph::CGraphVector* clock = document_.digital_clock_vector_.get();
    if (!time || !clock || clock->PointCount() <= 0)
        return false;
    time_ = values_of(*time);
    clock_ = values_of(*clock);
    MakeTable(document_.digital_clock_transition_);
    return true;
}

std::vector<const CDigiBus*> DigitalViewer::Buses() const
{
    std::vector<const CDigiBus*> out;
    // The list holds objects of a more general type, so entries that are not buses are skipped.
    // Ownership stays with the document.
    for (const auto& object : document_.digital_buses_)
        if (const auto* bus = platform::objectCast<CDigiBus>(object.get()))
            out.push_back(bus);
    return out;
}

void DigitalViewer::MakeTable(int transition)
{
    table_ = std::make_unique<DigitalTable>(time_, clock_, transition, Buses());
}

void DigitalViewer::SetSelection(int row, bool extend, bool reset)
{
    // The anchor takes the row that was current before the call, so it must be set before
    // current_row_ changes. With row 3 current, extending to row 7 gives anchor 3 and current row
    // 7; a further extension to 9 without reset keeps anchor 3.
    if (extend) {
        if (reset || anchor_row_ <= 0)
            anchor_row_ = current_row_;
    } else if (reset) {
        anchor_row_ = -1;
    }
    current_row_ = row;
}

void DigitalViewer::MoveCursorToRow(int row)
{
    // Highlight derives its row from this cursor, so moving it is what makes the row show as
    // selected.
    graph::CGraphPlot* plot = document_.CurrentPlot();
    if (plot && table_)
        plot->SetCursorX(1, table_->SampleAt(row));
}

std::optional<RowRange> DigitalViewer::Highlight() const
{
    const graph::CGraphPlot* plot = document_.CurrentPlot();
    // The row comes from the cursor and not from current_row_, so a cursor moved in the plot moves
    // the highlight too. The current trace is needed because its axis maximum is the limit the
    // cursor must stay below.
    if (!table_ || !plot || !plot->GetCurrentTrace() || !document_.ShowsCursor(1) || !plot->IsCursorSet(1))
        return std::nullopt;
    const double largest = plot->GetCurrentTrace()->AxisMaximum(0);
    return table_->Highlight(plot->GetCursorX(1, false), largest, anchor_row_);
}

std::string DigitalViewer::SelectionText() const
{
    if (!table_)
        return {};
    const auto range = Highlight();
    // Without a highlight the result is empty, whereas the table's own function would return the
    // header.
    return range ? table_->SelectionText(range) : std::string();
}

void DigitalViewer::SelectAll()
{
    if (!table_ || table_->RowCount() == 0)
        return;
    // The cursor ends on the last row while the anchor stays at 1, and the highlight between them
    // covers the listing.
    MoveCursorToRow(1);
    anchor_row_ = 1;
    current_row_ = table_->RowCount();
    MoveCursorToRow(current_row_);
}

ViewerMessage DigitalViewer::SaveText(const std::string& path) const
{
    const std::string text = table_ ? table_->FullText() : std::string();
    // Binary mode keeps the line feeds as they are on platforms that would expand them. Without a
    // table the file is created empty.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A stream that failed to open or to write stays in its failed state, so this one test after
    // the flush covers opening, writing and flushing.
    if (!file.flush())
        return {"Error writing to file.", "Plotvane"};
    return {"The Digital Viewer text was saved to file\n" + path, "Plotvane"};
}

} // namespace digital
