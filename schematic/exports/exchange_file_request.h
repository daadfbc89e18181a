#pragma once
// What an export asks of the save-file dialog, and the file name it offers:
// the drawing's path with the export's extension in place of its own.
#include <functional>
#include <optional>
#include <string>

namespace schematic {

struct ExportFileRequest {
    std::string title;            // empty: the dialog's own title
    std::string filter;           // "Text (*.TXT)|*.TXT||"
    std::string defaultExtension; // without the dot
    std::string fileName;         // the name the dialog starts with
    bool confirmOverwrite = true; // ask before an existing file is replaced
};

// Asks for the file to write; nullopt (or an empty path) when cancelled.
using ChooseExportFile = std::function<std::optional<std::string>(const ExportFileRequest&)>;

// The drawing's path with its extension (the text from the last '.' of the
// file name, unless that '.' starts the name) replaced by "." + extension.
// A drawing without a path offers its title instead.
std::string DefaultExportPath(const std::string& drawingPath, const std::string& title, const std::string& extension);

// The path a dialog answered, or empty when it was cancelled.
std::string ChosenExportPath(const ChooseExportFile& choose, const ExportFileRequest& request);

} // namespace schematic
