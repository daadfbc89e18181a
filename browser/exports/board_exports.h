// The board exports of a drawing as the Export dialog and the automation
// call them: one entry point that collects the configuration, writes the
// chosen format to the chosen file (and the part list beside it for the
// formats that keep one apart) and says what happened.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

class SpiceDoc;

enum class BoardExportKind {
    BomText,        // ".bom", fixed columns
    BomCsv,         // ".csv"
    TangoPwb,       // ".net"
    TavrinPwb,      // ".net"
    Pads2000,       // ".net"
    PadsAscii1,     // ".net" and ".prt"
    PadsAscii2,     // ".net" and ".prt"
    PadsPcb,        // ".net"
    Quenby,         // ".net" and ".prt"
    OrcadPcb2,      // ".net"
    Winboard,       // ".net"
    LogicalLibrary, // ".def"
};

// An entry of the export list: the caption the list shows and the file
// extension.
struct BoardExportFormat {
    BoardExportKind kind;
    const char* caption;
    const char* extension;
};

std::span<const BoardExportFormat> BoardExportFormats() noexcept;
// The format of a caption (any case); none for an unknown one.
std::optional<BoardExportKind> BoardExportKindNamed(std::string_view caption) noexcept;
const BoardExportFormat& BoardExportFormatOf(BoardExportKind kind) noexcept;

struct BoardExportOptions {
    int config = -1; // the configuration to export; negative: the current one
    // Show the outcome's messages (refusals, flagged names) to the user as
    // well as returning them.
    bool showMessages = true;
};

struct BoardExportResult {
    bool ok = false;
    // Why the export was refused or stopped (nothing written, or the part
    // list alone); empty when it completed.
    std::string error;
    // The notice of names or fields the format refuses, flagged inside the
    // written text; the export completed.
    std::string warning;
    std::vector<std::string> files; // the files written, in order
};

// Writes the format of the drawing's configuration to path. A file that
// cannot be written is reported and leaves the old file as it was.
BoardExportResult ExportBoardFile(SpiceDoc& doc, BoardExportKind kind, const std::string& path,
                                  const BoardExportOptions& options = {});

// The part list file of a format that keeps one apart: the path with its
// extension replaced by ".prt".
std::string PartListPath(const std::string& netlistPath);

} // namespace browser
