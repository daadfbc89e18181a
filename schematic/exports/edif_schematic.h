// The drawing's current configuration as an EDIF 2 0 0 schematic netlist
// with graphics: one library named after the drawing holding a technology
// block, a cell per symbol in use, a ripper cell per kind of bus breakout,
// a tie cell for grounds and continuations, and the drawing's own cell with
// one EDIF page per drawing page (instances, comment graphics and nets).
#pragma once

#include "schematic/exports/export_file.h"

#include <ostream>
#include <string>

namespace schematic {

class CDravDrawing;

// What the file's status block tells about its making.
struct EdifHeader {
    std::string author;         // no author line when empty
    std::string comments;       // lines separated by CR LF; one comment line each
    std::string timeStamp;      // "YYYY MM DD hh mm ss"
    std::string programVersion; // the program's version text
};

// The local time now in the form of EdifHeader::timeStamp.
std::string EdifTimeStampNow();

// The drawing's path with its extension (from the file name's last '.',
// unless that is its first character) replaced by ".EDS".
std::string DefaultEdifPath(const std::string& drawingPath);

// Writes the whole EDIF text, lines ending in a line feed.
void WriteEdifSchematic(CDravDrawing& drawing, const EdifHeader& header, std::ostream& out);

// The whole EDIF text as the file holds it, lines ending in CR LF.
std::string EdifSchematicText(CDravDrawing& drawing, const EdifHeader& header);

// Writes the EDIF file at path with CR LF line ends, whole or not at all;
// the result carries the message for the user when it failed.
ExportResult ExportEdifSchematic(CDravDrawing& drawing, const EdifHeader& header, const std::string& path);

} // namespace schematic
