/*
 * Saves a digital bus into the document's archive and builds it back from there.
 * CDigiBus::serialize sends the two directions to WriteBusRecord and ReadBusRecord, which must
 * handle the fields in the same order. Reading gathers everything in local values and hands it to
 * CDigiBus::Restore at the end, so a record that fails with an exception leaves the bus as it was.
 * The record holds only the name of a mnemonic table; its entries are rebuilt from the owner
 * document.
 */
#include "viewer/digital/digital_bus_file.h"

#include "platform/archive.h"
#include "viewer/digital/digital_template.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_archive.h"

#include <algorithm>

namespace digital {

KORVALEN_IMPLEMENT_SERIAL(CDigiBus, platform::Object, 0)

namespace {

// Every name takes at least its length byte; every vector reference its tag.
constexpr std::size_t kNameBytes = 1;
constexpr std::size_t kObjectBytes = 2;

[[noreturn]] void damaged(const std::string& what)
{
    throw platform::ArchiveError(platform::ArchiveCause::Generic, what);
}

// Null when the archive has no graph pass; a write then stores an empty owner, and a read accepts
// nothing else.
platform::Object* written_document(const platform::Archive& ar)
{
    const graph::GraphArchivePass* pass = graph::GraphPass(ar);
    return pass ? pass->document : nullptr;
}

// The owner reference: empty, or the document being read.
const graphdoc::CTrovaDoc* read_owner(platform::Archive& ar)
{
    platform::Object* owner = ar.readObject();
    if (!owner)
        return nullptr;
    // Compared by identity: the reference must resolve to the very document this archive is
    // working on, since the mnemonic maps are taken from it.
    if (owner != written_document(ar))
        throw platform::ArchiveError(platform::ArchiveCause::BadClass, "a digital bus names another document");
    return dynamic_cast<const graphdoc::CTrovaDoc*>(owner);
}

// A node vector made from a built bus's samples: the y data of the
// waveform "v(node)" that the bus read (the x data for the first of a pair).
std::unique_ptr<graph::CGraphVector> make_node_vector(const CDigiBus& bus, std::size_t node)
{
    graph::ImportedColumn column;
    column.name = "v(" + bus.Definition().nodes[node] + ")";
    column.real = bus.NodeSamples()[node];
    // An empty column has no smallest or largest element to dereference, so its limits stay as the
    // column type sets them.
    if (!column.real.empty()) {
        const auto [low, high] = std::minmax_element(column.real.begin(), column.real.end());
        column.minimum = *low;
        column.maximum = *high;
    }
    // Three nodes get 0, 1 and 1: the odd last node was read as y against "*", so it does not
    // count as an x.
    const bool first_of_pair = node % 2 == 0 && node + 1 < bus.Definition().nodes.size();
    return std::make_unique<graph::CGraphVector>(column, first_of_pair ? 0 : 1);
}

void write_node_vectors(platform::Archive& ar, const CDigiBus& bus)
{
    const std::size_t count = bus.Definition().nodes.size();
    ar.writeCount(count);
    const auto& stored = bus.StoredVectors();
    // A loaded bus writes its own vectors again. A built one has none, so the sizes differ unless
    // the bus has no nodes, where either path writes just the count.
    if (stored.size() == count) {
        for (const auto& v : stored)
            ar.writeObject(v.get());
        return;
    }
    // Made for this write only: nothing else can refer to them.
    for (std::size_t k = 0; k < count; ++k)
        ar.writeUniqueObject(make_node_vector(bus, k).get());
}

std::vector<std::string> read_node_names(platform::Archive& ar)
{
    const std::uint32_t count = ar.readCheckedCount(kNameBytes);
    // Tested before the reserve, so a damaged count cannot ask for memory beyond the node limit.
    if (count > static_cast<std::uint32_t>(kMaxNodes))
        damaged("a digital bus has " + std::to_string(count) + " nodes (at most " + std::to_string(kMaxNodes) + ")");
    std::vector<std::string> names;
    names.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        names.push_back(ar.readString());
    return names;
}

std::vector<std::unique_ptr<graph::CGraphVector>> read_node_vectors(platform::Archive& ar, std::size_t nodes)
{
    const std::uint32_t count = ar.readCheckedCount(kObjectBytes);
    if (count != nodes)
        damaged("a digital bus has " + std::to_string(count) + " node vectors for " + std::to_string(nodes) + " nodes");
    std::vector<std::unique_ptr<graph::CGraphVector>> vectors;
    vectors.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        vectors.push_back(ar.readOwnedObject<graph::CGraphVector>());
        if (!vectors.back())
            damaged("a digital bus has an empty node vector");
    }
    return vectors;
}

} // namespace

void SetMnemonicEntry(MnemonicTable& table, std::int32_t value, std::string text)
{
    if (value < 0 || value >= kMaxMapSize)
        return;
    // Setting value 3 in an empty table makes four entries, with 0 to 2 "undefined"; setting a
    // value twice keeps the later text.
    if (static_cast<std::size_t>(value) >= table.size())
        table.resize(static_cast<std::size_t>(value) + 1, kUndefinedMnemonic);
    table[static_cast<std::size_t>(value)] = std::move(text);
}

MnemonicTable TableOfMap(const graphdoc::CMapStringToNMap::NMap& map)
{
    MnemonicTable table;
    for (const auto* entry : map.Ordered())
        SetMnemonicEntry(table, entry->first, entry->second);
    return table;
}

void WriteBusRecord(platform::Archive& ar, const CDigiBus& bus)
{
    const BusDefinition& d = bus.Definition();
    ar.writeObject(written_document(ar));
    ar << d.name << static_cast<std::int32_t>(d.encoding) << static_cast<std::int32_t>(d.display)
       << static_cast<std::int32_t>(d.invert ? 1 : 0) << d.display_text;
    ar << static_cast<std::int32_t>(d.logic_type) << d.level0 << d.level1;
    ar.writeCount(d.nodes.size());
    for (const std::string& name : d.nodes)
        ar << name;
    write_node_vectors(ar, bus);
}

void ReadBusRecord(platform::Archive& ar, CDigiBus& bus)
{
    const graphdoc::CTrovaDoc* document = read_owner(ar);
    BusDefinition d;
    std::int32_t encoding = 0, display = 0, invert = 0;
    d.name = ar.readString();
    ar >> encoding >> display >> invert;
    d.display_text = ar.readString();
    // The range is checked ahead of the cast because FormatSample and FormatValue choose their
    // path by this code.
    if (display < 0 || display > static_cast<int>(Display::Mnemonic))
        damaged("a digital bus has the display code " + std::to_string(display));
    d.encoding = encoding;
    d.display = static_cast<Display>(display);
    d.invert = invert != 0;
    std::optional<MnemonicTable> table;
    // Without a document, a display text or a map of that name, Restore gets null and FormatValue
    // returns empty text for this bus.
    if (d.display == Display::Mnemonic && !d.display_text.empty() && document)
        if (const auto* map = document->digital_mnemonic_maps_.Lookup(d.display_text))
            table = TableOfMap(*map);
    // Earlier records lack these fields, and reading them anyway would consume the node names; the
    // defaults, type 0 and levels 0.0, stay instead.
    if (graph::ArchiveFileVersion(ar) >= kBusLevelsVersion) {
        std::int32_t logic_type = 0;
        ar >> logic_type >> d.level0 >> d.level1;
        d.logic_type = logic_type;
    }
    d.nodes = read_node_names(ar);
    auto vectors = read_node_vectors(ar, d.nodes.size());
    // Restore copies the table, so a pointer to the local one is enough.
    bus.Restore(d, std::move(vectors), table ? &*table : nullptr);
}

void CDigiBus::serialize(platform::Archive& ar)
{
    if (ar.isStoring())
        WriteBusRecord(ar, *this);
    else
        ReadBusRecord(ar, *this);
}

} // namespace digital
