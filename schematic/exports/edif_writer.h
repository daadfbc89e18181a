// The EDIF schematic writer's working state for one export: the tables that
// tie symbols, breakout kinds and items to the cell and instance names
// written, and the steps that write each part of the file.
#pragma once

#include "platform/records.h"
#include "schematic/exports/edif_names.h"
#include "schematic/exports/edif_schematic.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace symbols {
class CDravSymbol;
}

namespace schematic {

class CDravDrwgItem;
class CDravLabel;
class CDravPage;

class EdifWriter {
public:
    EdifWriter(CDravDrawing& drawing, std::ostream& out);
    void WriteFile(const EdifHeader& header);

private:
    // One pin of an item on a page, with the ground or continuation its
    // connections reach (null when none).
    struct PinRecord {
        std::int32_t node = -1;
        CDravDrwgItem* item = nullptr;
        int pin = 0;
        CDravDrwgItem* link = nullptr;
    };
    // What a page's nets are written from.
    struct PageConnections {
        std::vector<PinRecord> pins;
        std::vector<PinRecord> wires;
        std::vector<CDravDrwgItem*> breakouts;
        std::vector<CDravDrwgItem*> buses;
        std::vector<std::string> busNames;
    };
    // The dots already written in one net.
    using DotSet = std::set<std::pair<std::int32_t, std::int32_t>>;

    void Line(int level, const std::string& text) const;
    void WriteStatus(const EdifHeader& header) const;
    void WriteTechnology() const;
    void WriteSymbolCells();
    void WriteSymbolCell(const symbols::CDravSymbol& symbol, const std::string* source);
    void WriteBreakoutCells();
    void WriteContinueCell() const;
    void WriteSchematicCell();
    void WriteOffPageConnectors();
    void WritePage(CDravPage& page);
    void WriteInstances(CDravPage& page);
    void WriteSymbolInstance(CDravDrwgItem& item, const std::string& cell);
    void WriteBreakoutInstance(CDravDrwgItem& item, const std::string& cell);
    void WriteInstanceLabels(const CDravDrwgItem& item);
    void WriteLabel(const CDravLabel& label, int level, const std::string* head) const;
    void WriteFreeLabels(CDravPage& page);
    void WritePageNets(CDravPage& page);
    PageConnections CollectConnections(CDravPage& page) const;
    void WriteBusNet(const PageConnections& connections, const std::string& bus);
    void WriteNodeNet(std::int32_t node, const std::vector<PinRecord>& pins, const std::vector<PinRecord>& wires);
    void WriteTiedSubnets(std::int32_t node, const std::vector<PinRecord>& pins, const std::vector<PinRecord>& wires);
    void WritePortRef(int level, const PinRecord& record);
    void WriteDot(int level, platform::Point32 at, std::int32_t node, DotSet& written) const;
    void WriteWire(int level, const PinRecord& record, DotSet& written) const;
    void WriteNodeNumber(int level, platform::Point32 at, std::int32_t node) const;
    // The node's name as nets and off-page connectors are named from it.
    std::string NodeNetName(std::int32_t node) const;
    std::string InstanceNameOf(const CDravDrwgItem* item) const;
    // Records the item's instance name, made unique in the cell ("_2", "_3"
    // added to a name already given), and answers it.
    const std::string& NameInstance(const CDravDrwgItem& item, const std::string& name);

    CDravDrawing& m_drawing;
    std::ostream& m_out;
    EdifNameTable m_names;
    std::string m_drawingName;
    std::unordered_map<const symbols::CDravSymbol*, std::string> m_symbolCells;
    std::map<std::string, std::string> m_breakoutCells;
    std::unordered_map<const CDravDrwgItem*, std::string> m_instances;
    std::unordered_map<std::string, int> m_instanceCounters;
    std::unordered_set<std::string> m_instanceNames;
};

} // namespace schematic
