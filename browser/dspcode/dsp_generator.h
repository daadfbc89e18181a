// GenerateDspCode: a simulated configuration turned into DSP sources. Reads
// the project's listing and parameter file, builds the plan, makes every
// text, and only then writes the files (the header first, then the
// assembly, the ".inc" and the C file), so that a refused network leaves
// nothing half written.
#pragma once

#include "browser/dspcode/dsp_plan.h"
#include "browser/dspcode/parameter_file.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace browser::dspcode {

enum class SourceKind { Header, Assembly, Include, CFile };

struct GeneratedFile {
    SourceKind kind = SourceKind::Header;
    std::filesystem::path path;
    std::string text;
};

struct Generation {
    bool ok = false;
    std::string message;
    std::vector<GeneratedFile> files; // in writing order
};

// The files of a target in the project folder, in writing order.
std::vector<GeneratedFile> SourceFiles(DspTarget target, const std::filesystem::path& folder, const std::string& block);

// Every text of the target from the listing text and the parameters.
Generation GenerateDspSources(DspTarget target, const std::filesystem::path& folder, const std::string& block,
                              std::string_view listing, const ParameterFile& parameters);

// Writes the files in order; the first that cannot be opened stops with its
// message ("" when all were written). The folders must exist.
std::string WriteDspSources(const Generation& generation);

// The whole run for drawing `drawingPath` and configuration `block`: the
// listing and parameter file are the drawing's path with ".out" and ".par".
// "" on success, else the message to show.
std::string GenerateDspCode(DspTarget target, const std::filesystem::path& drawingPath, const std::string& block);

} // namespace browser::dspcode
