#pragma once
// The parameter file the launcher writes next to the netlist (the drawing's
// path with ".PAR"), read for the "Find Passed Params" dialog: for every
// subcircuit instance its call names, its parent and the parameters passed
// to it; one row per call name, listed with the call names of its ancestors.

#include <istream>
#include <string>
#include <vector>

namespace schematic {

// One instance block of the file.
struct PassedParamsBlock {
    std::string instance;  // "mainckt" for the top level
    std::string callNames; // as read: names separated by ','
    std::string parent;
    std::string params; // parameter lines joined with CR LF
};

// One call name of a block.
struct PassedParamsRow {
    std::string callName;
    std::string params;
    std::string parent;
    std::string instance;
};

struct PassedParamsFile {
    // The first line named this drawing, configuration and set-up.
    bool accepted = false;
    std::vector<PassedParamsBlock> blocks;
    std::vector<PassedParamsRow> rows;
};

// The file beside a drawing: its path with the extension (from the last
// '.') replaced by ".PAR"; empty for a path without '.'.
std::string PassedParamsPath(const std::string& drawingPath);
// The first line a file for this drawing holds: the path without its
// extension, ".CIR/", the configuration, "/", the simulation set-up.
std::string PassedParamsFirstLine(const std::string& drawingPath, const std::string& configuration,
                                  const std::string& setup);

// Reads a file; the first line is compared with firstLine without regard
// to case, and nothing more is read when it differs.
PassedParamsFile ReadPassedParams(std::istream& in, const std::string& firstLine);

// The part list's entry of each row: the call name for a top-level
// instance, else the call names of its ancestors from the top down, each
// followed by ':', then its own.
std::vector<std::string> PassedParamsEntries(const PassedParamsFile& file);
// A row's parameter text as list lines, each trimmed.
std::vector<std::string> PassedParamsLines(const std::string& params);
// The part an entry names: the text before its first ':', or after it when
// that is "mainckt".
std::string PartOfEntry(const std::string& entry);
// What "Copy to Clipboard" copies for an entry.
std::string PassedParamsClipboardText(const std::string& entry, const std::string& params);

// The message for a file of another drawing or configuration.
inline constexpr const char* kWrongParFileText =
    "The .PAR file is missing, or is not correct for this project,or its current configuration.";
inline constexpr const char* kWrongParFileCaption = "Wrong .PAR File";

} // namespace schematic
