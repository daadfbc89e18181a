// The interpreter's calls into the graph documents: the one GraphHooks
// object of a viewer program, shared by the interpreter contexts of all its
// documents. Each call acts on the document of the interpreter's current
// plot, else on the program's active document; with neither it answers as
// "no document".
#pragma once

#include "viewer/script/graph_hooks.h"

namespace graphdoc {

class CTrovaDoc;
class ViewerProgram;

class DocumentGraphHooks : public script::GraphHooks {
public:
    explicit DocumentGraphHooks(ViewerProgram& program) : program_(program) {}

    // The document a call acts on (null: none).
    CTrovaDoc* target() const;

private:
    ViewerProgram& program_;
};

} // namespace graphdoc
