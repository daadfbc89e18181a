#pragma once
// The exchange file (".KXF"): one compound file that hands a whole design to
// a partner program. Its root holds four streams, written in this order:
// "CArchiveEx" (the file's version, 7), "Browser" (the browser object's part
// data), "EditControls" (the set-up server's statements) and "PartMap" (the
// parts and test points by name and part id).
#include "schematic/exports/exchange_file_request.h"
#include "schematic/exports/exchange_part_map.h"

#include <string>
#include <vector>

namespace schematic {

class CDravDrawing;

constexpr std::int32_t kExchangeFileVersion = 7;

struct ExchangeExportResult {
    bool ok = false;
    std::string error;                // the failed step's error, when !ok
    std::vector<std::string> streams; // the streams written, in order
};

// The parts and test points on the included layers of every page.
void CollectExchangeParts(CDravDrawing& drawing, CPartMap& map);

// Writes the exchange file at path, replacing a file there. A failed step
// ends the sequence and leaves any file at path as it was.
ExchangeExportResult WriteExchangeFile(CDravDrawing& drawing, CPartMap& map, const std::string& path);

// The save dialog's request for the drawing's exchange file.
ExportFileRequest ExchangeFileRequest(const CDravDrawing& drawing);

// The export command: nothing when the drawing has no parts or test points;
// else asks for the file and writes it, a failure shown in a message box
// captioned "Archive Error".
ExchangeExportResult ExportBrowserAndEC(CDravDrawing& drawing, const ChooseExportFile& choose);

} // namespace schematic
