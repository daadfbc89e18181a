// CConfig: one configuration of a drawing: its parts' node names, the
// connectivity list built from them, the definition under which the
// configuration is used as a subcircuit, and the analog/digital bridges the
// netlister inserts where pins of families that do not fit share a node.
#pragma once

#include "browser/parts/bridge.h"
#include "browser/parts/part_list.h"
#include "browser/parts/passive.h"

#include <map>
#include <string_view>

namespace browser {

class Part;
class PartDocument;
struct AssyTree;

class CConfig : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CConfig)
public:
    CConfig() = default;
    void serialize(platform::Archive& ar) override;

    // The header behind ".SUBCKT": name, nodes (12 a line), parameters and
    // the "*FAMILY" line; nodeCount receives the number of nodes.
    std::string GetSubcktHeader(int& nodeCount) const;

    // Rebuilds the connectivity list from the document's live parts that
    // have node names in this configuration, and the bridged-node map.
    void BuildNodeList(PartDocument& doc);
    void ClearNodes();
    void AddNodeConnection(int row, const std::string& family, const std::string& node, int part);
    Nodes* FindNode(const std::string& node) const;
    int NeedsBridge(const std::string& node) const;
    // Writes one bridge element into text; node becomes the digital side.
    void AddBridge(std::string& node, const std::string& family, std::string& text, const std::string& element);
    std::string BridgeNode(const std::string& element, std::string& node, const std::string& family);
    // Bridges for the node tokens of an element line; the line is changed.
    std::string BridgeLineNodes(std::string& line, Part& part);
    void MarkFaultNodes(const std::vector<int>& partIds, PartDocument* doc);
    std::string GetNodeFamily(const std::string& node, const std::string& family) const;
    // Rebuilds the node list and the netlisted port list (each port of the
    // interface with its family, "ANALOG" when none is given).
    void CollectNodes(PartDocument& doc);
    // The family of a port of the netlisted port list: " FAMILY" for a
    // digital port, empty for an analog one, "_" when the port is unknown.
    std::string GetPortFamily(const std::string& port, const std::string& hint) const;

    std::string name;
    std::int32_t number = 0;
    PartNodeLists partLists;
    platform::ObjectArray<Nodes> nodeRecords;
    std::map<std::string, std::int32_t> bridgedNodes;
    std::string bridgeModelText;
    // The bridge model texts of the document that owns this configuration;
    // it points them here before it writes a netlist (none: empty texts).
    const BridgeModels* bridgeModels = nullptr;
    std::string subcktName = "untitledSubcircuit";
    std::vector<std::string> subcktNodes;
    std::string extraParameterText;
    std::vector<std::string> parameterNames;
    std::vector<std::string> parameterValues;
    std::vector<std::string> nodeFamilies;
    // Not stored: the ports as last netlisted (name, family) and the
    // project's assembly tree rooted at this configuration (not owned).
    std::vector<std::pair<std::string, std::string>> netlistedPorts;
    AssyTree* assemblyTree = nullptr;

private:
    // Work arrays of BuildNodeList, kept from one build to the next so that
    // rebuilding a large drawing's list allocates and frees next to nothing.
    struct NodeGroup {
        std::size_t first, last, count;
    };
    struct NameSlot {
        std::size_t hash = 0;
        std::uint32_t group = 0; // group + 1; 0 marks a free slot
    };
    // The steps of BuildNodeList. The records are kept in the order they
    // are made, each with its name's group and the next record of that
    // group; a group lists its first and last record. The groups are found
    // by name in an open-addressed table of hashes.
    void StartNodeBuild();
    std::unique_ptr<Nodes> RecycledRecord();
    void AddRecycledPin(Nodes& rec, int part, int row);
    // The slot of a name: its group's slot, or the free slot it would take.
    NameSlot& SlotOfName(std::string_view name, std::size_t hash);
    void AddNameGroup(std::size_t hash, std::size_t index);
    void ConnectNode(int row, const std::string& family, const std::string& node, int part);
    void MarkMemberParts();
    void ConnectMemberParts(PartDocument& doc);
    void OrderRecordsByGroup();
    void CollectBridgedNodes();
    static constexpr std::size_t kNoRecord = static_cast<std::size_t>(-1);
    // The last build's records, refilled in their order, and their pins
    // (taken from the back).
    platform::ObjectArray<Nodes> spareWork_;
    std::size_t spareNext_ = 0;
    std::vector<std::unique_ptr<Pins>> sparePins_;
    std::vector<std::unique_ptr<Nodes>> madeWork_;
    std::vector<std::size_t> groupOfWork_, nextInGroupWork_;
    std::vector<NodeGroup> groupsWork_;
    std::vector<NameSlot> nameSlots_;
    std::vector<char> memberWork_;
};

} // namespace browser
