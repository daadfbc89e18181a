// A digital-viewer bus as the graph document's file stores it: the owner
// document's reference, the name, encoding, display code, invert flag,
// display text, logic type and levels (files of version 6 and later), the
// node names and one node vector per node.
#pragma once

#include "viewer/digital/digital_bus.h"
#include "viewer/document/graph_doc_file.h"

#include <cstdint>
#include <string>

namespace platform {
class Archive;
}

namespace digital {

// The file version from which a bus stores its logic type and levels.
inline constexpr int kBusLevelsVersion = 6;

// Writes the record of bus; its document is the one the archive writes.
void WriteBusRecord(platform::Archive& ar, const CDigiBus& bus);
// Reads a record into bus; the mnemonic table its display text names comes
// from the document being read. A damaged record fails the archive before
// anything is allocated for its counts.
void ReadBusRecord(platform::Archive& ar, CDigiBus& bus);

// Sets entry value of a mnemonic table, growing it with "undefined"
// entries; values outside any table a bus can use are left out.
void SetMnemonicEntry(MnemonicTable& table, std::int32_t value, std::string text);
// The table of a stored value-to-text map.
MnemonicTable TableOfMap(const graphdoc::CMapStringToNMap::NMap& map);

} // namespace digital
