// Running script text in a graph document for the viewer's callers (the
// probe object, a client's script): the document's interpreter runs it,
// what it printed goes to the Output window, and a changed graph repaints.
#pragma once

#include <string>

namespace graphdoc {
class CTrovaDoc;
}

namespace trova {

// 0 or the interpreter's last result; 1 when the document has no
// interpreter or an error stopped the text.
int RunScriptInDocument(graphdoc::CTrovaDoc& document, const std::string& text);

} // namespace trova
