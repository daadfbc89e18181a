// The rules of "Create EDIF File": what OK does with the path typed, and
// the header the export writes from the author and comments given.
#pragma once

#include "schematic/exports/edif_schematic.h"

#include <string>

namespace schematic {

// OK with an empty path is refused with a beep; a path where a file exists
// asks before it is replaced; any other path is written.
enum class EdifTargetCheck { Refuse, AskReplace, Write };
EdifTargetCheck CheckEdifTarget(const std::string& path);
// The question asked before an existing file is replaced.
std::string EdifReplaceQuestion(const std::string& path);
inline constexpr const char* kEdifSaveCaption = "Write EDIF Schematic File";
inline constexpr const char* kEdifFilter = "EDIF Schematic File (*.EDS)|*.EDS||";

// The header of an export made now: the comments' lines end in CR LF
// whatever the field's line ends were.
EdifHeader EdifHeaderFromDialog(const std::string& author, const std::string& comments,
                                const std::string& programVersion);

} // namespace schematic
