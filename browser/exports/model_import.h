// Model text that the user brings in (from a file or the clipboard) becomes
// an entry of the user library: the text is classified as a ".MODEL" or a
// ".SUBCKT" statement, given the entry's part-information header and
// appended to the library file. Plain logic: what the import asks of the
// outside world (the library manager, the text editor) comes in as
// functions, and its messages go through platform::messages().
#pragma once

#include "browser/netlist/browser_ui.h"

#include <functional>
#include <string>
#include <string_view>

namespace browser {

// The user library that imports go to.
inline constexpr const char* kImportLibraryName = "From_Import.lib";

enum class ModelTextKind {
    Model,      // the first statement is ".MODEL name ..."
    Subcircuit, // the first statement is ".SUBCKT name pins..."
    Empty,      // nothing but comment and continuation lines
    Unsupported // the first statement is something else
};

struct ModelTextClass {
    ModelTextKind kind = ModelTextKind::Empty;
    std::string name;
    int pinCount = 0;      // subcircuits only: the pins before "params:" or "{"
    std::string modelType; // models only: the word after the name ("NPN", "D")
};

// Classifies text: lines beginning with "+", "*" or a carriage return are
// passed over; the first other line decides.
ModelTextClass ClassifyModelText(std::string_view text);

// The message that refuses a text of the kind; empty for a model or a
// subcircuit.
std::string ModelTextRefusal(ModelTextKind kind);

// The part type an accepted text is listed under in the part database,
// as the bundled libraries name it ("BJTs NPN", "Diodes", ...), a
// subcircuit "Subcircuits", a model of another type "Imported".
std::string ImportedPartType(const ModelTextClass& classified);

// The library entry of an accepted text: the "*SRC=" line (the name twice,
// the part type, the sub-type "Imported" and a description), for a subcircuit the "*SYM=" line naming the symbol of its
// pin count
// ("03pin", "12pin"), then the text unchanged.
std::string ModelLibraryEntry(const ModelTextClass& classified, std::string_view text);

// The entry as it is appended straight to a library file: between a line
// of six and a line of seven "*", its trailing white space removed.
std::string DirectAppendBlock(std::string_view entry);

// Appends block at the end of the library file (created when absent)
// through a temporary file renamed over it, so that a failed write leaves
// the library as it was. Empty on success, else the message that says what
// failed.
std::string AppendToLibraryFile(const std::string& libraryPath, std::string_view block);

enum class PartDatabaseRebuild {
    Built,        // the builder ran and reported no error
    Failed,       // it reported errors, could not start or did not finish
    NotInstalled, // there is no builder in the install's program folder
};
// How long a rebuild may take before it counts as failed.
inline constexpr int kPartDatabaseRebuildMs = 120000;
// The builder's log of the user's catalogue.
std::string UserCatalogLogPath();
// What the user is told when the rebuild failed: where its log is.
std::string RebuildFailedMessage();

// Compiles the install's model libraries and the user's into the user's
// catalogue (UserCatalogFolder) with the install's builder "dv/Catalux"
// (platform::startUserCatalogBuild), waiting for it; judged by its exit
// code. The install is only read.
PartDatabaseRebuild RebuildPartDatabase();

// What an import asks of the world around it.
struct ModelImportServices {
    // Hands the entry to the library manager; false when it cannot be
    // started (the entry is then appended directly).
    std::function<bool(const std::string& library, const std::string& name, const std::string& entry)>
        startLibraryManager;
    // Shows the library in the text editor at the name; false when no
    // editor could be reached.
    std::function<bool(const std::string& library, const std::string& name)> openInEditor;
    // Compiles the libraries into the part database after a direct append;
    // none: the database is left to the user.
    std::function<PartDatabaseRebuild()> rebuildPartDatabase;
};

enum class ModelImportOutcome {
    Refused,      // no model or subcircuit text: the library is untouched
    HandedOver,   // the library manager took the entry
    Appended,     // appended to the library file directly
    AppendFailed, // the file could not be written: reported, library kept
};

// Hands a finished library entry to the library manager, else appends it to
// the library at libraryPath: the user is told to check the library for
// duplicates, a failed write is shown and leaves the library as it was,
// the part database is rebuilt (a failed rebuild is reported) and the
// editor opens the library at the name.
ModelImportOutcome AddLibraryEntry(const std::string& libraryPath, const std::string& name, const std::string& entry,
                                   const ModelImportServices& services);

// Imports text into the library at libraryPath: refusals and a failed
// write are shown as message boxes; after a direct append the user is told
// to check the library for duplicates, the part database is rebuilt (a
// failed rebuild is reported) and the editor opens the library at the name.
ModelImportOutcome ImportModelText(std::string_view text, const std::string& libraryPath,
                                   const ModelImportServices& services);

// The user library "From_Import.lib" in the user's library folder
// (UserLibraryFolder), which the rebuild of the user's catalogue reads.
std::string ImportLibraryPath();
// A user library of that name beside the import library.
std::string UserLibraryPath(const std::string& fileName);

// The Import command: asks "From Clipboard", "From File" or "Cancel", reads
// the text from there (its problems shown as messages: "Clipboard is
// empty", "Clipboard text data is not available", "Unable to read the file
// status", "Unable to read the file") and imports it. Refused also stands
// for a cancelled or unreadable source.
ModelImportOutcome ImportModelFromUser(BrowserUi& ui, const std::string& libraryPath,
                                       const ModelImportServices& services);

} // namespace browser
