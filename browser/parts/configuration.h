// CConfig: one configuration of a drawing: its parts' node names, the
// connectivity list built from them, the definition under which the
// configuration is used as a subcircuit, and the analog/digital bridges the
// netlister inserts where pins of families that do not fit share a node.
#pragma once

#include "browser/parts/part_list.h"
#include "browser/parts/passive.h"

#include <map>

namespace browser {

class Part;
class PartDocument;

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

    std::string name;
    std::int32_t number = 0;
    platform::ObjectArray<CPartList> partLists;
    platform::ObjectArray<Nodes> nodeRecords;
    std::map<std::string, std::int32_t> bridgedNodes;
    std::string bridgeModelText;
    std::string subcktName = "untitledSubcircuit";
    std::vector<std::string> subcktNodes;
    std::string extraParameterText;
    std::vector<std::string> parameterNames;
    std::vector<std::string> parameterValues;
    std::vector<std::string> nodeFamilies;
};

} // namespace browser
