#pragma once
// The save-file dialog of the drawing's exports (wire-wrap table, exchange
// file): the export's filter, extension and file name, and the question
// before an existing file is replaced when the export asks for it.
#include "schematic/exports/exchange_file_request.h"

#include <optional>
#include <string>

class QWidget;

namespace schematic {

// The chosen path; nullopt when cancelled.
std::optional<std::string> RunExportFileDialog(QWidget* parent, const ExportFileRequest& request);

// A chooser that runs the dialog over parent.
ChooseExportFile ExportFileChooser(QWidget* parent);

} // namespace schematic
