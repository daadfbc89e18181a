// The rules of the Export dialog, without a window: the formats it offers
// in file-export mode and the code-generation targets of DSP mode, the list
// as it shows them (sorted, each entry standing for its table index), the
// choices remembered between openings, the file names it proposes, and
// what OK does: the sub-drawing as a library entry, the netlist, the board
// exports, the layout database transfer, or the drawing's own EDIF,
// wire-wrap and exchange-file exports.
#pragma once

#include "browser/exports/board_exports.h"
#include "browser/exports/export_choices.h"
#include "browser/exports/model_import.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace browser {

class CConfig;
class SpiceDoc;

enum class ExportMode { File, Dsp };

// Who writes a format's file.
enum class ExportProducer {
    LibraryEntry,    // the sub-drawing as an entry of the user library; no file dialog
    SpiceNetlist,    // the netlist's title line and body
    BoardFile,       // ExportBoardFile of the row's board kind
    LayoutDatabase,  // the transfer into a layout design database
    DrawingEdif,     // the drawing asks for the file and writes it
    DrawingWireWrap, // likewise
    DrawingExchange, // likewise
};

// A row of the file-export table; its position is the code the dialog
// works with and remembers.
struct ExportFormat {
    const char* listText;
    const char* extension;
    ExportProducer producer;
    BoardExportKind boardKind; // BoardFile rows only
};

std::span<const ExportFormat> ExportFormats() noexcept;

// A row of the DSP table: the target code handed to the generator and the
// message shown when it finished.
struct DspExportTarget {
    const char* listText;
    int targetCode;
    const char* finishedMessage;
};

std::span<const DspExportTarget> DspExportTargets() noexcept;

// An entry of the dialog's list: the text shown and the table index it
// stands for.
struct ExportListEntry {
    std::string text;
    int index = 0;
};

// The list of a mode as the dialog shows it: the table's rows sorted by
// their text.
std::vector<ExportListEntry> ExportListEntries(ExportMode mode);

// The save dialog's filter for an extension: "Export Files (*.net)|*.net||".
std::string ExportFileFilter(const std::string& extension);

// The file name proposed for a row: the project name's file-name part with
// the row's extension, in the drawing's folder (every row: a bare name
// would land in whatever folder the editor was started from).
std::string DefaultExportPath(const ExportFormat& format, const std::string& projectName,
                              const std::string& drawingPath);

// The symbol of a sub-drawing with that many ports: at least two digits
// and "pin" ("03pin", "12pin").
std::string SubdrawingSymbolName(int ports);

// The library that exported sub-drawings go to.
inline constexpr const char* kSubdrawingLibraryName = "From_Marriks.Lib";

// The library entry of a configuration made a sub-drawing: its "*SRC=" and
// "*SYM=" lines, ".SUBCKT" with its header, and the parts' lines ending
// ".ENDS".
std::string SubdrawingLibraryEntry(SpiceDoc& doc, const CConfig& config);

// Why the configuration's entry cannot be written to the library, naming
// the subcircuit and the character; empty when it can. A control character
// in any text of its header would start a line of its own; the name may not
// hold a blank (".SUBCKT" would take the rest for a port) nor the ";" that
// separates the fields of its "*SRC=" line; a port or node family no blank;
// a parameter's name no blank, "=" or brace.
std::string SubdrawingEntryRefusal(const CConfig& config);

// The messages of file-export mode.
inline constexpr const char* kNoConfigurationMessage = "Please save, close and re-open the drawing first";
inline constexpr const char* kNotASubdrawingMessage =
    "You must have identified this drawing configuration as a subdrawing\nusing the 'Make Subdrawings' dialog, from "
    "the 'Subdrawings' menu.";

// What file-export mode asks of the world around it.
struct ExportFileServices {
    // The save-file dialog (overwrite prompt, default extension): the
    // chosen path, none on Cancel.
    std::function<std::optional<std::string>(const std::string& filter, const std::string& defaultPath,
                                             const std::string& extension)>
        chooseFile;
    // Where the sub-drawing's entry goes and how it is handed over.
    std::string subdrawingLibraryPath;
    ModelImportServices library;
};

enum class ExportOutcome {
    Written,      // the file (or library entry) was written or handed over
    DrawingAsked, // the drawing was asked to write its own export
    Cancelled,    // the user cancelled the file dialog
    Refused,      // nothing to export (message shown)
    Failed,       // the file could not be written (message shown)
};

struct ExportRun {
    ExportOutcome outcome = ExportOutcome::Failed;
    std::string message; // what the user was told, empty when nothing
    std::vector<std::string> files;
};

// The dialog's state: its mode, the list and the current choice (a table
// index), over the browser document; OnOK does the whole export.
class ExportDialogModel {
public:
    ExportDialogModel(SpiceDoc& doc, ExportMode mode, ExportChoices& remembered);

    ExportMode Mode() const { return mode_; }
    const std::vector<ExportListEntry>& Entries() const { return entries_; }
    // The table index chosen now.
    int Choice() const { return choice_; }
    // The list's selection changed to the entry standing for index.
    void OnSelChangeSelection(int index);
    // The position in Entries() of the current choice.
    int SelectedEntry() const;

    // OK in file-export mode. Every outcome is also shown to the user: a
    // refusal or a failed write as its message, never as success.
    ExportRun OnOKFileExport(const ExportFileServices& services);

private:
    ExportRun ExportToFile(const ExportFormat& format, const CConfig& config, const ExportFileServices& services);
    SpiceDoc& doc_;
    ExportMode mode_;
    ExportChoices& remembered_;
    std::vector<ExportListEntry> entries_;
    int choice_ = 0;
};

} // namespace browser
