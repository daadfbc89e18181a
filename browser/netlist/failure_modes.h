// What the document does with a part's failure modes beyond keeping them
// (the records are the part model's `Failure` and `Failed_params`, edited by
// the Failure Modes page's rules): "Build Net", which writes the netlist of
// one failure mode as a file beside the drawing.
#pragma once

#include <string>

namespace browser {

class Part;
class SpiceDoc;

// The file name of a mode's netlist: the part's name, the mode's name and
// ".cir", reduced to one file-name component (path separators and control
// characters become '_', and the name is cut to the file system's length
// limit keeping ".cir"), so no part or mode name can leave the folder.
std::string FailureNetFileName(const std::string& partName, const std::string& modeName);

// "Build Net": hands the mode's netlist text (the page's preview of mode
// `mode`, 1-based) to the document's failure netlist writer under
// FailureNetFileName. A mode the part does not have writes nothing; the
// writer itself writes only into the drawing's folder.
void BuildFailureNet(SpiceDoc& document, const Part& part, int mode, const std::string& previewText);

} // namespace browser
