#pragma once
// Writing an export file so that a failure is reported, never silently
// lost: the text goes to a temporary file beside the target, which replaces
// the target only when every byte was written.
#include <string>

namespace schematic {

struct ExportResult {
    bool ok = false;
    std::string error; // the message for the user when !ok
};

ExportResult WriteExportFile(const std::string& path, const std::string& text);

} // namespace schematic
