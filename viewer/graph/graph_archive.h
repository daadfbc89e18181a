// What the graph objects read from an archive pass: the document file version
// being read or written and the document's archive mode.
#pragma once

#include "platform/archive.h"

namespace graph {

// The file version a transfer uses when nobody set one.
inline constexpr int kDefaultFileVersion = 4;

// Archive modes of a graph document.
enum ArchiveMode : int {
    kArchiveIdle = 0,
    kArchiveDocument = 1,  // the document file is read or written
    kArchiveClipboard = 2, // a clipboard or drag-and-drop stream
};

// The pass a graph document sets on the archives it reads and writes.
class GraphArchivePass : public platform::ArchivePass {
public:
    GraphArchivePass(int version, int mode) : file_version(version), archive_mode(mode) {}
    int file_version = kDefaultFileVersion;
    int archive_mode = kArchiveIdle;
    // The master plot and trace that a version-1 document names inside its
    // traces; the document takes them after the load.
    mutable platform::Object* master_plot = nullptr;
    mutable platform::Object* master_trace = nullptr;
    // The document being read or written: the only document that stored
    // plot areas may name (it is entered in the archive's object map).
    platform::Object* document = nullptr;
};

// The archive's graph pass, or null.
const GraphArchivePass* GraphPass(const platform::Archive& ar);

// The file version of the archive's pass; kDefaultFileVersion without one.
int ArchiveFileVersion(const platform::Archive& ar);
// The archive mode of the archive's pass; kArchiveIdle without one.
int ArchiveMode(const platform::Archive& ar);

// Fails the load with an archive error unless the data left hold n bytes.
void RequireBytes(platform::Archive& ar, std::uint64_t n, const char* what);

} // namespace graph
