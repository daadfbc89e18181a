// Prints a document's text, or its selection, on a printer or into a PDF
// file: a header line (the document's path and state, shortened to fit) and
// the page number on every page, then the lines with their tabs.
#pragma once

#include "texteditor/line_store.h"

#include <QFont>

#include <optional>
#include <string>

class QPrinter;

namespace texteditor {

struct PrintRequest {
    std::string header;                 // the document's path or title and state (PrintHeader)
    QFont font;                         // the view's display font
    std::optional<TextRange> selection; // print only these lines
};

// The number of pages printed; 0 when the printer could not be started.
int PrintText(QPrinter& printer, const LineStore& store, const PrintRequest& request);

} // namespace texteditor
