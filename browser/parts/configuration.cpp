/*
 * Builds the net list of a configuration and derives the bridges needed where incompatible
 * families meet on one net name. BuildNodeList makes one record per name and compatible family
 * from the nodes of the member parts, and names with several records go into bridgedNodes. The
 * bridge methods consult that map, rename the node on the pin and gather model text in
 * bridgeModelText. The list must therefore be built before bridging, and MarkFaultNodes must run
 * after the build, which discards its earlier marks.
 */
#include "browser/parts/configuration.h"

#include "browser/parts/bridge.h"
#include "browser/parts/part.h"
#include "browser/parts/stream_pass.h"
#include "platform/errors.h"

#include <set>
#include <string_view>

namespace browser {

KORVALEN_IMPLEMENT_SERIAL(CConfig, platform::Object, 0)

namespace {

// Nodes written after a blank, twelve to a line.
void AppendWrapped(std::string& text, const std::vector<std::string>& items)
{
    // Item 12, counted from 0, is the first to go on a "+ " continuation line.
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i > 0 && i % 12 == 0 ? "\r\n+ " : " ") + items[i];
}

} // namespace

void CConfig::serialize(platform::Archive& ar)
{
    partLists.Serialize(ar);
    platform::serializeValue(ar, name);
    platform::serializeValue(ar, number);
    const BrowserStreamPass& pass = BrowserStreamPassOf(ar);
    // Streams without the extended fields end here for this object, and on loading the members
    // below keep the values they had.
    const bool extended = ar.isStoring() ? pass.formatLevel >= 3 : pass.dataVersion > 16;
    if (!extended)
        return;
    platform::serializeValue(ar, subcktName);
    platform::serializeValue(ar, extraParameterText);
    platform::serializeStringArray(ar, subcktNodes);
    platform::serializeStringArray(ar, parameterNames);
    platform::serializeStringArray(ar, parameterValues);
    platform::serializeStringArray(ar, nodeFamilies);
    if (ar.isLoading() && parameterValues.size() != parameterNames.size())
        throw platform::ArchiveError(platform::ArchiveCause::Generic,
                                     "configuration with unequal parameter name and value counts");
}

// A subcircuit X with nodes 1 and 2 and parameter R=5 gives "X 1 2 { R=5 }" and a line end, with
// nodeCount 2. The family line is added only when there are families.
std::string CConfig::GetSubcktHeader(int& nodeCount) const
{
    std::string text = subcktName;
    AppendWrapped(text, subcktNodes);
    nodeCount = static_cast<int>(subcktNodes.size());
    if (!parameterNames.empty()) {
        text += " {";
        for (std::size_t i = 0; i < parameterNames.size(); ++i)
            text += " " + parameterNames[i] + "=" + (i < parameterValues.size() ? parameterValues[i] : std::string());
        text += " }";
    }
    text += "\r\n";
    if (!nodeFamilies.empty()) {
        text += "*FAMILY";
        AppendWrapped(text, nodeFamilies);
        text += "\r\n";
    }
    return text;
}

void CConfig::ClearNodes()
{
    nodeRecords.clear();
}

// Adds one pin without a rebuild, by a linear search over the records. A pin joins the first
// record with the same name and a compatible family; otherwise a new record is made and each
// record of that name is marked as shared.
void CConfig::AddNodeConnection(int row, const std::string& family, const std::string& node, int part)
{
    // The list size stands for "name not seen yet", since it is no valid index.
    std::size_t lastSame = nodeRecords.size();
    for (std::size_t i = 0; i < nodeRecords.size(); ++i) {
        Nodes& rec = *nodeRecords[i];
        if (rec.name != node)
            continue;
        if (FamiliesCompatible(rec.family, family)) {
            rec.AddPin(part, row);
            return;
        }
        rec.sharedName = 1;
        lastSame = i;
    }
    auto rec = std::make_unique<Nodes>();
    rec->name = node;
    rec->family = family;
    rec->AddPin(part, row);
    if (lastSame == nodeRecords.size()) {
        nodeRecords.push_back(std::move(rec));
    } else {
        rec->sharedName = 1;
        // Inserting right behind the last record of the name keeps the name's records adjacent,
        // which GetNodeFamily depends on.
        nodeRecords.insert(nodeRecords.begin() + static_cast<std::ptrdiff_t>(lastSame + 1), std::move(rec));
    }
}

void CConfig::BuildNodeList(PartDocument& doc)
{
    // Records of one net name stay together, in order of the name's first
    // pin; within a name a new record follows the name's last one. The
    // names are grouped in a hash table so that large drawings build in
    // linear time.
    //
    // The records and pins of the last build are refilled in their old order
    // instead of being freed and allocated again: a drawing's nets change
    // little between builds, and records that stay put keep a large drawing's
    // walks over them in step with memory.
    StartNodeBuild();
    // Node 0 is connected first, so its record exists and leads the list even when no part uses
    // it. Part -1 marks a pin that belongs to no part.
    ConnectNode(0, "ANALOG", "0", -1);
    MarkMemberParts();
    ConnectMemberParts(doc);
    OrderRecordsByGroup();
    CollectBridgedNodes();
}

void CConfig::StartNodeBuild()
{
    spareWork_.clear();
    // The swap leaves nodeRecords empty and keeps the old records as stock for RecycledRecord.
    spareWork_.swap(nodeRecords);
    spareNext_ = 0;
    sparePins_.clear();
    madeWork_.clear();
    groupOfWork_.clear();
    nextInGroupWork_.clear();
    groupsWork_.clear();
    madeWork_.reserve(spareWork_.size());
    groupOfWork_.reserve(spareWork_.size());
    nextInGroupWork_.reserve(spareWork_.size());
    // The slot count must be a power of two because the probes wrap with a mask. With 100 old
    // records the loop needs at least 202 slots and stops at 256.
    std::size_t slotCount = 64;
    while (slotCount < 2 * (spareWork_.size() + 1))
        slotCount *= 2;
    nameSlots_.assign(slotCount, NameSlot{});
}

// Hands out the next old record, stripped of its pins and its shared mark. Its name and family are
// still the old ones, so the caller must set both.
std::unique_ptr<Nodes> CConfig::RecycledRecord()
{
    while (spareNext_ < spareWork_.size()) {
        std::unique_ptr<Nodes> rec = std::move(spareWork_[spareNext_++]);
        if (!rec)
            continue;
        // Pins are stacked in reverse because AddRecycledPin takes them from the back, so they
        // come out in their old order.
        for (auto pin = rec->pins.rbegin(); pin != rec->pins.rend(); ++pin)
            if (*pin)
                sparePins_.push_back(std::move(*pin));
        rec->pins.clear();
        rec->sharedName = 0;
        return rec;
    }
    return std::make_unique<Nodes>();
}

void CConfig::AddRecycledPin(Nodes& rec, int part, int row)
{
    if (sparePins_.empty()) {
        rec.AddPin(part, row);
        return;
    }
    std::unique_ptr<Pins> pin = std::move(sparePins_.back());
    sparePins_.pop_back();
    pin->part = part;
    pin->row = row;
    rec.pins.push_back(std::move(pin));
}

// Returns the slot that holds the name, or the free slot where it belongs. The search ends because
// AddNameGroup keeps at least half of the slots free. Group numbers are stored plus one, so 0
// means free. The reference is valid only until the table grows.
CConfig::NameSlot& CConfig::SlotOfName(std::string_view name, std::size_t hash)
{
    const std::size_t slotMask = nameSlots_.size() - 1;
    for (std::size_t i = hash & slotMask;; i = (i + 1) & slotMask) {
        NameSlot& slot = nameSlots_[i];
        if (slot.group == 0 || (slot.hash == hash && madeWork_[groupsWork_[slot.group - 1].first]->name == name))
            return slot;
    }
}

// The name must not be in the table yet, and its record must already stand at madeWork_[index],
// where SlotOfName reads names for comparison.
void CConfig::AddNameGroup(std::size_t hash, std::size_t index)
{
    // With 64 slots, 32 names fit; the 33rd gives 66 > 64 and doubles the table first.
    if (2 * (groupsWork_.size() + 1) > nameSlots_.size()) {
        std::vector<NameSlot> old(nameSlots_.size() * 2);
        old.swap(nameSlots_);
        const std::size_t slotMask = nameSlots_.size() - 1;
        for (const NameSlot& slot : old)
            if (slot.group != 0)
                for (std::size_t i = slot.hash & slotMask;; i = (i + 1) & slotMask)
                    if (nameSlots_[i].group == 0) {
                        // The names in the table are distinct, so the stored hash is enough to
                        // find a new place and no name is compared.
                        nameSlots_[i] = slot;
                        break;
                    }
    }
    // The new group starts with this record as both first and last, and a count of one.
    groupsWork_.push_back({index, index, 1});
    NameSlot& slot = SlotOfName(madeWork_[index]->name, hash);
    slot.hash = hash;
    slot.group = static_cast<std::uint32_t>(groupsWork_.size());
}

// Gives the pin to the first record of the name whose family is compatible. If none fits, a new
// record is linked to the end of the name's chain and all records of that name are marked as
// shared.
void CConfig::ConnectNode(int row, const std::string& family, const std::string& node, int part)
{
    const std::size_t hash = std::hash<std::string_view>{}(node);
    const NameSlot& found = SlotOfName(node, hash);
    // The group index is copied out because the slot reference does not survive a growth of the
    // table in AddNameGroup.
    const std::size_t foundGroup = found.group == 0 ? kNoRecord : found.group - 1;
    if (foundGroup != kNoRecord) {
        for (std::size_t r = groupsWork_[foundGroup].first; r != kNoRecord; r = nextInGroupWork_[r]) {
            Nodes& rec = *madeWork_[r];
            if (FamiliesCompatible(rec.family, family)) {
                AddRecycledPin(rec, part, row);
                return;
            }
            rec.sharedName = 1;
        }
    }
    std::unique_ptr<Nodes> rec = RecycledRecord();
    rec->name = node;
    rec->family = family;
    AddRecycledPin(*rec, part, row);
    const std::size_t index = madeWork_.size();
    // madeWork_, nextInGroupWork_ and groupOfWork_ run in parallel, so each new record must add
    // one entry to all three.
    madeWork_.push_back(std::move(rec));
    nextInGroupWork_.push_back(kNoRecord);
    if (foundGroup != kNoRecord) {
        madeWork_.back()->sharedName = 1;
        nextInGroupWork_[groupsWork_[foundGroup].last] = index;
        groupsWork_[foundGroup].last = index;
        ++groupsWork_[foundGroup].count;
        groupOfWork_.push_back(foundGroup);
    } else {
        // The size before AddNameGroup is the index that the new group is about to get.
        groupOfWork_.push_back(groupsWork_.size());
        AddNameGroup(hash, index);
    }
}

// Sets one flag per part id, so that ConnectMemberParts can test membership without searching the
// part lists. The array keeps its size between builds and is only zeroed.
void CConfig::MarkMemberParts()
{
    std::vector<char>& members = memberWork_;
    members.assign(members.size(), 0);
    for (const PartNodeLists::Record& list : partLists.records())
        if (list.partId >= 0) {
            if (static_cast<std::size_t>(list.partId) >= members.size())
                members.resize(static_cast<std::size_t>(list.partId) + 1, 0);
            members[static_cast<std::size_t>(list.partId)] = 1;
        }
}

void CConfig::ConnectMemberParts(PartDocument& doc)
{
    const std::vector<char>& members = memberWork_;
    const int count = doc.partCount();
    for (int i = 0; i < count; ++i) {
        Part* p = doc.partAt(i);
        // Membership goes by part id, but the pins made below record the document index i.
        if (!p || p->deletedState != 0 || p->partId < 0 || static_cast<std::size_t>(p->partId) >= members.size() ||
            !members[static_cast<std::size_t>(p->partId)])
            continue;
        std::string family, node;
        for (int row = p->GetNextNode(family, node, -1); row >= 0; row = p->GetNextNode(family, node, row)) {
            // Rows that hold one of these placeholders name no real net; connecting them would
            // join unrelated pins.
            if (node == kUnknown || node == kRequired)
                continue;
            ConnectNode(row, family, node, i);
        }
    }
}

// Works as a counting sort. Records of groups 0, 1, 0, 2 have counts 2, 1, 1 and start positions
// 0, 2, 3, so they land at 0, 2, 1, 3.
void CConfig::OrderRecordsByGroup()
{
    // Groups in the order of their first pin, each with its records in the
    // order they were made.
    std::vector<std::size_t> at(groupsWork_.size());
    std::size_t position = 0;
    for (std::size_t g = 0; g < groupsWork_.size(); ++g) {
        at[g] = position;
        position += groupsWork_[g].count;
    }
    nodeRecords.resize(madeWork_.size());
    for (std::size_t r = 0; r < madeWork_.size(); ++r)
        nodeRecords[at[groupOfWork_[r]]++] = std::move(madeWork_[r]);
    madeWork_.clear();
    // Old records that this build did not need are freed here.
    spareWork_.clear();
    sparePins_.clear();
}

void CConfig::CollectBridgedNodes()
{
    // Only names shared by records of different families need a bridge; a
    // name that is not in the map reads as 0 like one stored with 0.
    bridgedNodes.clear();
    for (const auto& rec : nodeRecords)
        if (rec && !rec->name.empty() && rec->sharedName)
            bridgedNodes[rec->name] = rec->sharedName;
}

// Pairs each subcircuit node with its family for GetPortFamily; a missing or empty family counts
// as ANALOG.
void CConfig::CollectNodes(PartDocument& doc)
{
    BuildNodeList(doc);
    netlistedPorts.clear();
    for (std::size_t i = 0; i < subcktNodes.size(); ++i) {
        std::string family = i < nodeFamilies.size() ? nodeFamilies[i] : std::string();
        if (family.empty())
            family = "ANALOG";
        netlistedPorts.emplace_back(subcktNodes[i], family);
    }
}

// An empty hint asks for the first family of the port, with ANALOG returned as an empty string.
// Otherwise the hint is a family behind one leading character, and the result is the family of the
// next entry, provided that entry has the same port name. "_" means there is none.
std::string CConfig::GetPortFamily(const std::string& port, const std::string& hint) const
{
    bool matched = false;
    for (const auto& [name, family] : netlistedPorts) {
        if (name != port) {
            matched = false;
            continue;
        }
        if (hint.empty())
            return family == "ANALOG" ? std::string() : " " + family;
        if (matched)
            return " " + family;
        if (family == hint.substr(1))
            matched = true;
    }
    return "_";
}

Nodes* CConfig::FindNode(const std::string& node) const
{
    for (const auto& rec : nodeRecords)
        if (rec && rec->name == node)
            return rec.get();
    return nullptr;
}

// Leading blanks are ignored because the map holds bare names.
int CConfig::NeedsBridge(const std::string& node) const
{
    const std::size_t b = node.find_first_not_of(' ');
    auto it = bridgedNodes.find(b == std::string::npos ? std::string() : node.substr(b));
    return it == bridgedNodes.end() ? 0 : it->second;
}

// For node 5, family F, element U1, prefix "A_", direction 1 and bridge name B, the text gains
// "A_U1_F_5 [ 5] [ 5_F] B" and the node becomes 5_F. Any other direction swaps the two
// connections. For analog families, or families without a bridge entry, nothing changes.
void CConfig::AddBridge(std::string& node, const std::string& family, std::string& text, const std::string& element)
{
    if (family.find("Node") != std::string::npos || family.find("ANALOG") != std::string::npos)
        return;
    const BridgeEntry* row = FindBridge(family);
    if (!row)
        return;
    const std::string prefix = row->elementPrefix;
    // The prefix is left out when the element name already starts with its letter.
    if (element.empty() || prefix[0] != element[0])
        text += prefix;
    const std::size_t b = node.find_first_not_of(' ');
    const std::string bare = b == std::string::npos ? std::string() : node.substr(b);
    text += element + "_" + family + "_" + bare + " ";
    const std::string blankNode = " " + node;
    std::string connection;
    const bool aPrefix = prefix == "A_";
    if (row->direction == 1)
        connection = aPrefix ? "[" + blankNode + "] [" + blankNode + "_" + family + "] "
                             : blankNode + " " + blankNode + "_" + family + " ";
    else
        connection = aPrefix ? "[" + blankNode + "_" + family + "] [" + blankNode + "] "
                             : blankNode + "_" + family + " " + blankNode + " ";
    node += "_" + family;
    text += connection + row->bridgeName + "\r\n";
    static const BridgeModels kNoLevels;
    const std::string& model = (bridgeModels ? *bridgeModels : kNoLevels).Text(row->model);
    // The search keeps each model text from being added twice, however many bridges use it.
    if (bridgeModelText.find(model) == std::string::npos)
        bridgeModelText += model;
}

// Returns the bridge line to write and renames the node in place; both happen only for a name in
// bridgedNodes.
std::string CConfig::BridgeNode(const std::string& element, std::string& node, const std::string& family)
{
    std::string result;
    if (!bridgedNodes.empty() && NeedsBridge(node))
        AddBridge(node, family, result, element);
    return result;
}

// Handles an instance line whose first word is the element and whose next words are its nodes, in
// the order of the part's node rows. Renamed nodes are put back into the line, and the bridge
// lines are returned.
std::string CConfig::BridgeLineNodes(std::string& line, Part& part)
{
    if (bridgedNodes.empty())
        return {};
    std::vector<std::string> tokens;
    std::size_t pos = 0;
    for (;;) {
        std::size_t blank = line.find(' ', pos);
        // Two blanks in a row give an empty token, so joining with single blanks later restores
        // the spacing.
        tokens.push_back(line.substr(pos, blank == std::string::npos ? std::string::npos : blank - pos));
        if (blank == std::string::npos)
            break;
        pos = blank + 1;
    }
    std::string result;
    const std::string element = tokens[0];
    std::string family, node;
    int row = -1;
    for (std::size_t t = 1; t < tokens.size(); ++t) {
        row = part.GetNextNode(family, node, row);
        // Words beyond the last node row are not nodes and stay as they are.
        if (row < 0)
            break;
        const PartPropertyEntry& entry = part.InstanceRow(row);
        family = std::string(RowNameToBlank(entry.name));
        if (!NeedsBridge(tokens[t]))
            continue;
        std::string bridge;
        AddBridge(tokens[t], family, bridge, element);
        // Two pins of the element on the same node and family yield the same bridge line; it is
        // kept once while both pins are renamed.
        if (!bridge.empty() && result.find(bridge) == std::string::npos)
            result += bridge;
    }
    line = element;
    for (std::size_t t = 1; t < tokens.size(); ++t)
        line += " " + tokens[t];
    return result;
}

// Forces bridges on nodes touched by the active open and stuck faults of the listed parts, even
// where only one family uses the node.
void CConfig::MarkFaultNodes(const std::vector<int>& partIds, PartDocument* doc)
{
    if (partIds.empty() || !doc)
        return;
    for (int i = 0; i < doc->partCount(); ++i) {
        Part* p = doc->partAt(i);
        if (!p || p->deletedState != 0 || p->runIndex < 1 || p->runIndex > 32 || !p->faultsOn)
            continue;
        if (static_cast<std::size_t>(p->runIndex) > p->failures.size())
            continue;
        if (std::find(partIds.begin(), partIds.end(), p->partId) == partIds.end())
            continue;
        // runIndex counts from 1, so run 1 uses failures[0].
        const Failure* mode = p->failures[static_cast<std::size_t>(p->runIndex - 1)].get();
        if (!mode)
            continue;
        for (const auto& item : mode->items) {
            if (!item || item->kind < fkind::Open || item->kind > fkind::OpenStuck)
                continue;
            std::string family, node;
            // Searching from the row before the key must return the key itself; otherwise that row
            // holds no node and the item is skipped.
            if (p->GetNextNode(family, node, item->key - 1) != item->key || family == "ANALOG")
                continue;
            Nodes* rec = FindNode(node);
            if (!rec)
                continue;
            rec->sharedName = 1;
            if (item->kind == fkind::Open || item->kind == fkind::OpenStuck) {
                // From here on FindNode no longer finds this record under its plain name; the next
                // build sets the name afresh.
                rec->name += "_open";
                bridgedNodes[rec->name] = 1;
            } else {
                bridgedNodes[rec->name] = 1;
            }
        }
    }
}

// Steps through the families of a node like GetPortFamily. With records for node 5 in ANALOG and
// then F, an empty family gives "", " ANALOG" gives " F" and " F" gives "_". This works only while
// records of one name are adjacent, since any other name clears the mark.
std::string CConfig::GetNodeFamily(const std::string& node, const std::string& family) const
{
    bool mark = false;
    for (const auto& rec : nodeRecords) {
        if (!rec)
            continue;
        if (rec->name != node) {
            mark = false;
            continue;
        }
        if (mark)
            return " " + rec->family;
        if (family.empty())
            return rec->family == "ANALOG" ? std::string() : " " + rec->family;
        if (rec->family == family.substr(1))
            mark = true;
    }
    return "_";
}

} // namespace browser
