#include "viewer/graph/graph_archive.h"

#include <string>

namespace graph {

const GraphArchivePass* graph_pass(const platform::Archive& ar)
{
    return dynamic_cast<const GraphArchivePass*>(ar.pass());
}

int archive_file_version(const platform::Archive& ar)
{
    const GraphArchivePass* pass = graph_pass(ar);
    return pass ? pass->file_version : kDefaultFileVersion;
}

int archive_mode(const platform::Archive& ar)
{
    const GraphArchivePass* pass = graph_pass(ar);
    return pass ? pass->archive_mode : kArchiveIdle;
}

void require_bytes(platform::Archive& ar, std::uint64_t n, const char* what)
{
    if (ar.remainingBytes() < n)
        throw platform::ArchiveError(platform::ArchiveCause::EndOfFile,
                                     std::string(what) + " longer than the data left");
}

} // namespace graph
