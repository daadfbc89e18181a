/*
 * Finds the graph pass set on an archive and answers version and mode questions from it, and ends
 * a load whose announced length exceeds the data left.
 */
#include "viewer/graph/graph_archive.h"

#include <string>

namespace graph {

const GraphArchivePass* GraphPass(const platform::Archive& ar)
{
    // A pass of another class gives null just as no pass does, so the callers below fall back to
    // their defaults.
    return dynamic_cast<const GraphArchivePass*>(ar.pass());
}

int ArchiveFileVersion(const platform::Archive& ar)
{
    const GraphArchivePass* pass = GraphPass(ar);
    return pass ? pass->file_version : kDefaultFileVersion;
}

int ArchiveMode(const platform::Archive& ar)
{
    const GraphArchivePass* pass = GraphPass(ar);
    return pass ? pass->archive_mode : kArchiveIdle;
}

void RequireBytes(platform::Archive& ar, std::uint64_t n, const char* what)
{
    if (ar.remainingBytes() < n)
        throw platform::ArchiveError(platform::ArchiveCause::EndOfFile,
                                     std::string(what) + " longer than the data left");
}

} // namespace graph
