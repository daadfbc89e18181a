/*
 * Hands the text to an atomic whole-file write and turns a std::exception from it, or from the
 * path conversion, into a failed result.
 */
#include "schematic/exports/export_file.h"

#include "platform/byte_stream.h"
#include "platform/paths.h"

namespace schematic {

ExportResult WriteExportFile(const std::string& path, const std::string& text)
{
    try {
        platform::writeWholeFileAtomic(platform::toNativePath(path), text.data(), text.size());
        return {true, {}};
    } catch (const std::exception& e) {
        return {false, "Unable to write " + path + ": " + e.what()};
    }
}

} // namespace schematic
