#include "browser/netlist/sim_scripts.h"

#include "browser/netlist/spice_doc.h"
#include "browser/parts/stream_pass.h"
#include "browser/parts/test_point.h"
#include "platform/text.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace browser {

KORVALEN_IMPLEMENT_SERIAL(ScriptVec, platform::Object, 0)
KORVALEN_IMPLEMENT_SERIAL(VectorList, platform::Object, 0)
KORVALEN_IMPLEMENT_SERIAL(Functions, platform::Object, 0)

namespace {

// The browser data version from which references carry their name and
// vector lists their references.
constexpr std::int32_t kNamedReferencesVersion = 6;
// Before this data version the current and power test points had no
// references of their own: a reference found for one is detached.
constexpr std::int32_t kProbeTestPointVersion = 18;

constexpr const char* kMarkerStart = "__#";
constexpr const char* kMarkerEnd = "//";

// The current and power test points read a device quantity, never a node:
// exactly these two classes (a pin-current test point is neither).
bool ReadsDeviceQuantity(const Part& part)
{
    const platform::RuntimeClass& cls = part.runtimeClass();
    return &cls == &yipTestPoint::kClass || &cls == &ypTestPoint::kClass;
}

bool IsTestPointPart(const Part& part)
{
    return part.letter == 'Y';
}

// The rows of a part that lead to references: a test point's two node rows,
// any other part's node and output rows.
bool IsNodeRowOf(const Part& part, int row)
{
    if (IsTestPointPart(part))
        return row == 1 || row == 2;
    const std::int32_t mode = part.InstanceRow(row).mode;
    return mode == pmode::Node || mode == pmode::OptionalNode;
}

bool IsOutputRowOf(const Part& part, int row)
{
    return !IsTestPointPart(part) && part.InstanceRow(row).mode == pmode::Output;
}

// The text of one instance row, value only, as the open sheet shows it.
std::string RowText(Part& part, int row)
{
    return part.GetParamText(row, 1, -1);
}

bool IsPortOfCurrentConfig(SpiceDoc& doc, const std::string& node)
{
    const CConfig* config = doc.currentConfig();
    return config &&
           std::find(config->subcktNodes.begin(), config->subcktNodes.end(), node) != config->subcktNodes.end();
}

std::string NodeVectorName(Part& part, int row, std::int32_t mode, SpiceDoc& doc, const std::string& suffix,
                           std::string& suffixedName)
{
    std::string node = RowText(part, row);
    if (mode == pmode::OptionalNode && (node == kNone || node == kUnknown || node == kRequired))
        return {};
    if (node.empty() || node == "0")
        return {};
    if (!suffix.empty()) {
        if (IsPortOfCurrentConfig(doc, node))
            return {};
        node += suffix;
        suffixedName = node;
    }
    return "V(" + node + ")";
}

std::string DeviceVectorName(Part& part, int row, const std::string& suffix)
{
    if (RowText(part, row) == "no")
        return {};
    std::string out = "@" + part.PrefixElementLetter(part.refDes) + suffix + "[";
    out += RowKeyword(part.InstanceRow(row).name);
    out += "]";
    return out;
}

bool StartsWithVoltage(const std::string& name)
{
    return name.size() >= 3 && (name[0] == 'v' || name[0] == 'V') && name[1] == '(';
}

std::int32_t StreamDataVersion(const platform::Archive& ar)
{
    return BrowserStreamPassOf(ar).dataVersion;
}

} // namespace

std::size_t ReplaceEveryOccurrence(std::string& text, const std::string& word, const std::string& replacement)
{
    // One pass into a new text: replacing in place would move the rest of
    // the text once for every occurrence.
    std::size_t count = 0;
    if (word.empty())
        return count;
    std::string out;
    std::size_t pos = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, pos)) {
        out.append(text, pos, at - pos);
        out += replacement;
        pos = at + word.size();
        ++count;
    }
    if (count > 0) {
        out.append(text, pos);
        text.swap(out);
    }
    return count;
}

// ---- ScriptVec ----

void ScriptVec::serialize(platform::Archive& ar)
{
    platform::serializeValue(ar, partIndex);
    platform::serializeValue(ar, row);
    if (StreamDataVersion(ar) >= kNamedReferencesVersion)
        platform::serializeValue(ar, name);
}

bool ScriptVec::HasLivePart(const SpiceDoc& doc) const
{
    const Part* part = partIndex >= 0 ? doc.partAt(partIndex) : nullptr;
    return part && part->deletedState == 0;
}

std::string ScriptVec::GetVectorName(SpiceDoc* doc, const std::string& suffix)
{
    Part* part = doc && partIndex >= 0 ? doc->partAt(partIndex) : nullptr;
    if (!part || row < 0 || row >= part->instanceRowCount)
        return name;
    const std::int32_t mode = part->InstanceRow(row).mode;
    if (mode == pmode::Node || mode == pmode::OptionalNode)
        return NodeVectorName(*part, row, mode, *doc, suffix, suffixedName);
    if (mode == pmode::Output)
        return DeviceVectorName(*part, row, suffix);
    if (IsTestPointPart(*part) && suffix.empty()) {
        std::string text = RowText(*part, row);
        return text == kUnknown ? std::string() : text;
    }
    return {};
}

// ---- VectorList ----

void VectorList::serialize(platform::Archive& ar)
{
    if (StreamDataVersion(ar) >= kNamedReferencesVersion)
        platform::serializeObjectArray(ar, references);
    platform::serializeValue(ar, configNumber);
}

void VectorList::ClearUseCounts()
{
    for (auto& reference : references)
        if (reference)
            reference->useCount = 0;
}

// The references of a list by part and row, and the counted ones by the
// text of their row (a node's name), for a pass that counts references: a
// lookup answers what a scan of the list in order would, the first
// reference that fits, in time that does not grow with the list.
class VectorList::ReferenceIndex {
public:
    ReferenceIndex(const VectorList& list, SpiceDoc& doc) : list_(list), doc_(doc)
    {
        PlaceRows();
        byNode_.reserve(list.references.size());
        for (std::size_t i = 0; i < list.references.size(); ++i) {
            const ScriptVec* reference = list.references[i].get();
            if (!reference)
                continue;
            Added(static_cast<int>(i));
            if (reference->useCount > 0)
                Counted(static_cast<int>(i));
        }
    }

    // The first reference of this part and row; -1 when none. The index
    // holds the first one a key had; in the rare case that it has since been
    // detached from its part, the list itself answers.
    int Find(int partIndex, int row) const
    {
        const int slot = Slot(partIndex, row);
        const int first = slot < 0 ? -1 : firstByPartRow_[static_cast<std::size_t>(slot)];
        if (first < 0)
            return -1;
        if (Is(first, partIndex, row))
            return first;
        for (std::size_t i = static_cast<std::size_t>(first) + 1; i < list_.references.size(); ++i)
            if (Is(static_cast<int>(i), partIndex, row))
                return static_cast<int>(i);
        return -1;
    }

    // The first counted reference of a live part whose row names the node;
    // -1 when none.
    int FindNode(const std::string& node) const
    {
        const auto found = byNode_.find(node);
        if (found == byNode_.end())
            return -1;
        int first = -1;
        for (const int i : found->second)
            if ((first < 0 || i < first) && Fits(i, node))
                first = i;
        return first;
    }

    // The reference at i was added at the end of the list.
    void Added(int i)
    {
        const ScriptVec& reference = *list_.references[static_cast<std::size_t>(i)];
        const int slot = Slot(reference.partIndex, reference.row);
        if (slot >= 0 && firstByPartRow_[static_cast<std::size_t>(slot)] < 0)
            firstByPartRow_[static_cast<std::size_t>(slot)] = i;
    }

    // The reference at i counts now: its row's text finds it as a node.
    void Counted(int i)
    {
        const ScriptVec& reference = *list_.references[static_cast<std::size_t>(i)];
        if (!reference.HasLivePart(doc_))
            return;
        Part* owner = doc_.partAt(reference.partIndex);
        if (reference.row < 0 || reference.row >= owner->instanceRowCount)
            return;
        std::string own = RowText(*owner, reference.row);
        if (own != kUnknown)
            byNode_[std::move(own)].push_back(i);
    }

private:
    // One slot for each row of each part of the document, in part order: a
    // flat table, filled and read in the order of the parts, rather than a
    // node for each reference scattered over the heap.
    void PlaceRows()
    {
        const int parts = doc_.partCount();
        firstRowOfPart_.resize(static_cast<std::size_t>(parts) + 1);
        int rows = 0;
        for (int i = 0; i < parts; ++i) {
            firstRowOfPart_[static_cast<std::size_t>(i)] = rows;
            const Part* part = doc_.partAt(i);
            rows += part ? std::max(part->instanceRowCount, 0) : 0;
        }
        firstRowOfPart_[static_cast<std::size_t>(parts)] = rows;
        firstByPartRow_.assign(static_cast<std::size_t>(rows), -1);
    }

    // The slot of a part's row; -1 for a part or row outside the document as
    // the index was made (no lookup asks for one).
    int Slot(int partIndex, int row) const
    {
        if (partIndex < 0 || row < 0 || static_cast<std::size_t>(partIndex) + 1 >= firstRowOfPart_.size())
            return -1;
        const int slot = firstRowOfPart_[static_cast<std::size_t>(partIndex)] + row;
        return slot < firstRowOfPart_[static_cast<std::size_t>(partIndex) + 1] ? slot : -1;
    }

    bool Is(int i, int partIndex, int row) const
    {
        const ScriptVec* reference = list_.references[static_cast<std::size_t>(i)].get();
        return reference && reference->partIndex == partIndex && reference->row == row;
    }

    // Whether the reference at i still counts, with a live part and a row
    // whose text is the node's (a detached reference no longer does).
    bool Fits(int i, const std::string& node) const
    {
        const ScriptVec* reference = list_.references[static_cast<std::size_t>(i)].get();
        if (!reference || reference->useCount <= 0 || !reference->HasLivePart(doc_))
            return false;
        Part* owner = doc_.partAt(reference->partIndex);
        return reference->row >= 0 && reference->row < owner->instanceRowCount &&
               RowText(*owner, reference->row) == node;
    }

    const VectorList& list_;
    SpiceDoc& doc_;
    std::vector<int> firstRowOfPart_; // each part's first slot, and the end
    std::vector<int> firstByPartRow_; // the first reference of each slot; -1 none
    std::unordered_map<std::string, std::vector<int>> byNode_;
};

void VectorList::AddPartVectors(int partIndex, SpiceDoc& doc)
{
    ReferenceIndex index(*this, doc);
    AddPartVectors(partIndex, doc, index);
}

void VectorList::RecountReferences(const std::vector<int>& partIds, SpiceDoc& doc)
{
    ClearUseCounts();
    ReferenceIndex index(*this, doc);
    for (const int partId : partIds)
        AddPartVectors(partId, doc, index);
}

void VectorList::AddPartVectors(int partIndex, SpiceDoc& doc, ReferenceIndex& index)
{
    Part* part = doc.partAt(partIndex);
    if (!part || part->deletedState != 0)
        return;
    const bool readsDevice = ReadsDeviceQuantity(*part);
    for (int row = 0; row < part->instanceRowCount; ++row) {
        const bool node = IsNodeRowOf(*part, row);
        if (!node && !IsOutputRowOf(*part, row))
            continue;
        int match = index.Find(partIndex, row);
        if (match < 0) {
            const std::string text = RowText(*part, row);
            if (!node && text == "no")
                continue;
            if (node)
                match = index.FindNode(text);
            if (match < 0) {
                if (node && (text == "0" || text == kUnknown))
                    continue;
                if (readsDevice)
                    continue;
                auto made = std::make_unique<ScriptVec>();
                made->partIndex = partIndex;
                made->row = row;
                made->name = made->GetVectorName(&doc);
                if (made->name.empty())
                    continue;
                made->useCount = 1;
                references.push_back(std::move(made));
                const int added = static_cast<int>(references.size()) - 1;
                index.Added(added);
                index.Counted(added);
                continue;
            }
        }
        ScriptVec& found = *references[static_cast<std::size_t>(match)];
        if (doc.dataVersionInForce < kProbeTestPointVersion && readsDevice) {
            found.Detach();
            continue;
        }
        if (found.name.empty())
            found.name = found.GetVectorName(&doc);
        if (++found.useCount == 1)
            index.Counted(match);
    }
}

void VectorList::Prune(const SpiceDoc& doc)
{
    for (auto& reference : references) {
        if (!reference || reference->partIndex < 0)
            continue;
        const Part* part = doc.partAt(reference->partIndex);
        if (!part || part->deletedState != 0) {
            reference->partIndex = -1;
            continue;
        }
        const bool testPointRow = IsTestPointPart(*part) && reference->row >= 0 && reference->row <= 2;
        if (reference->useCount == 0 && !testPointRow)
            reference->partIndex = -1;
    }
}

ScriptVec* VectorList::GetVector(int index, SpiceDoc& doc, int mode)
{
    if (index < 0 || static_cast<std::size_t>(index) >= references.size())
        return nullptr;
    ScriptVec* reference = references[static_cast<std::size_t>(index)].get();
    if (!reference)
        return nullptr;
    if (reference->HasLivePart(doc) && (mode != -1 || doc.ConfigHasPart(reference->partIndex, doc.currentConfigNumber)))
        return reference;
    const CConfig* config = doc.FindConfig(doc.currentConfigNumber);
    if (!config || !StartsWithVoltage(reference->name))
        return nullptr;
    const std::string node = reference->name.substr(2, reference->name.size() - 3);
    for (const PartNodeLists::Record& member : config->partLists.records()) {
        Part* part = doc.partAt(member.partId);
        if (!part || part->deletedState != 0)
            continue;
        for (int row = 0; row < part->instanceRowCount; ++row) {
            if (!IsNodeRowOf(*part, row) || RowText(*part, row) != node)
                continue;
            reference->partIndex = member.partId;
            reference->row = row;
            return reference;
        }
    }
    return nullptr;
}

bool VectorList::AcceptedName(const std::string& name, const SpiceDoc& doc) const
{
    switch (filterMode) {
    case VectorFilter::Saved: return doc.HasSavedVector(name);
    case VectorFilter::SavedAndNonDevice: return doc.HasSavedVector(name) || name[0] != '@';
    case VectorFilter::AllNamed: break;
    }
    return true;
}

int VectorList::FindNextVector(int start, SpiceDoc& doc, const std::string& suffix)
{
    for (std::size_t i = static_cast<std::size_t>(std::max(start + 1, 0)); i < references.size(); ++i) {
        ScriptVec* reference = references[i].get();
        if (!reference || reference->partIndex < 0)
            continue;
        std::string name = suffix.empty() ? reference->GetVectorName(&doc) : reference->name;
        name.erase(0, std::min(name.find_first_not_of(' '), name.size()));
        if (!name.empty() && AcceptedName(name, doc))
            return static_cast<int>(i);
    }
    return -1;
}

void VectorList::RemoveVector(const ScriptVec* reference)
{
    auto it = std::find_if(references.begin(), references.end(),
                           [reference](const auto& held) { return held.get() == reference; });
    if (it != references.end())
        references.erase(it);
}

// ---- Script ----

void Script::SetText(const std::string& plain, platform::ObjectArray<ScriptVec>& references, SpiceDoc* doc)
{
    text = plain;
    for (std::size_t i = 0; i < references.size(); ++i) {
        ScriptVec* reference = references[i].get();
        if (!reference || reference->useCount <= 0)
            continue;
        const std::string name = reference->GetVectorName(doc);
        if (name.empty())
            continue;
        ReplaceEveryOccurrence(text, name, kMarkerStart + std::to_string(i) + kMarkerEnd);
    }
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    text += "\r\n";
}

std::string Script::GetText(platform::ObjectArray<ScriptVec>& references, SpiceDoc* doc) const
{
    if (references.empty())
        return text;
    // One pass into a new text, each marker read where it stands: a marker
    // is "__#" with one to nine digits and "//".
    constexpr std::size_t kMostDigits = 9;
    const std::size_t startLength = std::char_traits<char>::length(kMarkerStart);
    const std::size_t endLength = std::char_traits<char>::length(kMarkerEnd);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t at = text.find(kMarkerStart); at != std::string::npos; at = text.find(kMarkerStart, pos)) {
        const std::size_t digits = at + startLength;
        std::size_t last = digits;
        while (last < text.size() && last - digits <= kMostDigits && text[last] >= '0' && text[last] <= '9')
            ++last;
        const bool wellFormed =
            last > digits && last - digits <= kMostDigits && text.compare(last, endLength, kMarkerEnd) == 0;
        const std::size_t index = wellFormed ? std::stoul(text.substr(digits, last - digits)) : references.size();
        if (index >= references.size() || !references[index]) {
            out.append(text, pos, digits - pos);
            pos = digits;
            continue;
        }
        out.append(text, pos, at - pos);
        out += references[index]->GetVectorName(doc);
        pos = last + endLength;
    }
    out.append(text, pos);
    return out;
}

void Script::Serialize(platform::Archive& ar)
{
    platform::serializeValue(ar, text);
}

// ---- Functions ----

std::int32_t Functions::Pass(std::int32_t, std::int32_t second)
{
    return second;
}

} // namespace browser
