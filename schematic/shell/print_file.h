// Where a print to PDF of a drawing writes: the file the print dialog offers.
#pragma once

#include <string>

namespace drav5 {

// The PDF file offered for a drawing: named after it ("<name>.pdf", from its
// path, else its title, else "print.pdf"), in the folder of the PDF the user
// chose last when that folder still exists, else beside the drawing when its
// folder exists, else in the user's home. Paths may come in either form; the
// result is native.
std::string PdfPrintFile(const std::string& drawingPath, const std::string& drawingTitle,
                         const std::string& lastChosenPdf);

} // namespace drav5
