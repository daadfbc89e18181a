#pragma once
// The wire-wrap table (".WRP"): node by node, the part pins of the drawing's
// current configuration in the order a technician wires them, each node's
// pins chained from the one nearest the drawing origin to the nearest pin
// left.
#include "schematic/exports/exchange_file_request.h"
#include "schematic/exports/export_file.h"
#include "schematic/exports/node_listing.h"

#include <string>
#include <vector>

namespace schematic {

class CDravDrawing;

// One list per node number of the node table; a node's list holds its pins
// with the pin collected last at the front.
using WireWrapNodeLists = std::vector<std::vector<WireWrapPinEntry>>;

// Every pin of the placed parts (items with pins and a browser part) on the
// included layers of every page, in page order. Pins without a node, or
// with a node outside the node table, are left out.
WireWrapNodeLists CollectWireWrapPins(CDravDrawing& drawing);

// The nearest-neighbour order of one node's pins, starting at (0, 0): each
// step takes the pin nearest the last one by whole distance, the one nearer
// the list's front among equals.
std::vector<WireWrapPinEntry> ChainNodePins(std::vector<WireWrapPinEntry> list);

// The node's title in the table: "Ground" for node 0, else its name.
std::string WireWrapNodeTitle(const CDravDrawing& drawing, std::int32_t node);

// Why the table cannot be written, naming the part (or node) and the
// character; empty when it can. The table has no way to escape a character,
// so a designator, part text or node name holding a control character (a
// line break would start a line of its own) is refused.
std::string WireWrapRefusal(const CDravDrawing& drawing, const WireWrapNodeLists& lists);

// The whole table with "\n" line ends; empty for a drawing without parts.
std::string WireWrapTableText(CDravDrawing& drawing);
std::string WireWrapTableText(const CDravDrawing& drawing, const WireWrapNodeLists& lists);

// Writes the table to a file, each line ending in a carriage return and a
// line feed; a table WireWrapRefusal refuses is not written, and the file
// that was there stays.
ExportResult WriteWireWrapTable(CDravDrawing& drawing, const std::string& path);

// The save dialog's request for the drawing's table.
ExportFileRequest WireWrapFileRequest(const CDravDrawing& drawing);

// The export command: asks for the file and writes the table; a file that
// cannot be written is reported in a message box.
ExportResult ExportWireWrapTable(CDravDrawing& drawing, const ChooseExportFile& choose);

} // namespace schematic
