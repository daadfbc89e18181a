// The editor's open and save dialog for drawings and symbol libraries: the
// suite's file dialog with the recent-folder list, set up and finished by
// the rules of schematic/shell/doc_manager.h.
#pragma once

#include "schematic/shell/doc_manager.h"

#include <string>
#include <vector>

class QWidget;

namespace schematic {

// Runs the dialog for the request (title: the dialog's caption). False for
// Cancel, and for a Save As name that was refused; result holds the chosen
// path and, for Save As of a drawing, the file type (1: the current version).
bool RunDrawingFileDialog(QWidget* parent, const FilePromptRequest& request, const std::string& title,
                          const std::vector<std::string>& openDrawingPaths, FilePromptResult& result);

} // namespace schematic
