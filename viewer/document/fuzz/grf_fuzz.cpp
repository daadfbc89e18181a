// libFuzzer target for the graph document file's reader: arbitrary bytes are
// opened as a ".grf" file (a flat archive, as a file that is no compound
// file is read). A failed open must leave one message and an empty
// document; a document that opens is saved and must open again. A crash, a
// sanitizer report, a leak or another exception is a finding.
#include "viewer/document/graph_doc.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::string scratch_path(const char* what)
{
    return (std::filesystem::temp_directory_path() / ("grf_fuzz_" + std::to_string(::getpid()) + what)).string();
}

bool write_input(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = scratch_path(".grf");
    const std::string saved = scratch_path("_saved.grf");
    if (!write_input(input, data, size))
        return 0;
    graphdoc::RecordingViewerShell shell;
    graphdoc::ViewerProgram program(&shell);
    graphdoc::CTrovaDoc doc(program);
    if (!doc.OnOpenDocument(input)) {
        if (shell.messages.size() != 1 || !doc.Plots().empty() || !doc.Labels().empty() || doc.CurrentPlot())
            __builtin_trap();
        return 0;
    }
    if (!shell.messages.empty() || !doc.OnSaveDocument(saved))
        __builtin_trap();
    graphdoc::CTrovaDoc again(program);
    if (!again.OnOpenDocument(saved) || again.Plots().size() != doc.Plots().size() ||
        again.Labels().size() != doc.Labels().size())
        __builtin_trap();
    return 0;
}
