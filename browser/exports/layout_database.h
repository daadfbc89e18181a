// The drawing and a layout design database, through the layout bridge
// library: the transfer stores a configuration's parts, their pin-to-net
// connections and their attributes ("$spname", "$val", "$rlext", "$" + pin)
// in the database; back-annotation lets the bridge fold a routed layout back
// into the part attributes and then renames the drawing's parts, takes their
// values and orders their pins as the layout has them.
//
// The bridge is a shared library loaded for one operation. Every entry point
// an operation calls is looked up before anything is called, and the
// operation is refused when one is missing; every call's answer is examined
// and a failed call ends the operation as failed, with the bridge's own
// error text.
#pragma once

#include "platform/library_entry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browser {

class SpiceDoc;

// The calls of the bridge, as its C interface declares them. The attribute
// calls read and set many attributes with one opening of the database.
struct LayoutBridgeCalls {
    int (*clear)() = nullptr;
    int (*storePart)(const char* part, const char* type) = nullptr;
    int (*storePin)(const char* part, const char* pin, const char* net) = nullptr;
    int (*write)(const char* path, const char* element) = nullptr;
    int (*getError)(char* fileText, char* itemText) = nullptr;
    int (*scanClass)(const char* path, char* name, int classCode) = nullptr;
    int (*backAnnotate)(const char* path, const char* layout) = nullptr;
    int (*getAttributes)(const char* path, int count, const char* const* elements, const char* const* subs,
                         const char* const* attributes, char* values, int* results) = nullptr;
    int (*setAttributes)(const char* path, int count, const char* const* elements, const char* const* subs,
                         const char* const* attributes, const char* const* values, int* results) = nullptr;
};

enum class LayoutOperation { Transfer, BackAnnotation };

// The bridge library loaded for one operation, with the entry points that
// operation calls; the library is unloaded when the object goes.
class LayoutBridgeLibrary {
public:
    // Null, with the message for the user in error, when the library cannot
    // be loaded or lacks an entry point the operation calls.
    static std::unique_ptr<LayoutBridgeLibrary> Load(const std::string& path, LayoutOperation operation,
                                                     std::string& error);
    const LayoutBridgeCalls& Calls() const { return calls_; }

private:
    LayoutBridgeLibrary() = default;
    std::unique_ptr<platform::LoadedLibrary> library_;
    LayoutBridgeCalls calls_;
};

// The bridge library of the install root.
std::string LayoutBridgeLibraryPath();

enum class LayoutOutcome {
    Done,
    Cancelled, // the user cancelled a choice; nothing changed
    Failed,    // error says why
};

struct LayoutResult {
    LayoutOutcome outcome = LayoutOutcome::Failed;
    std::string error;
    // Back-annotation: the parts renamed, given another value and given
    // another pin order.
    int renamedParts = 0;
    int changedValues = 0;
    int reorderedParts = 0;
};

// Stores the configuration (negative: the current one) in the database at
// path as its element "main", with the parts' attributes.
LayoutResult TransferToLayoutDatabase(SpiceDoc& doc, const LayoutBridgeCalls& bridge, const std::string& path,
                                      int config = -1);

// Picks one of the database's layouts (never called with fewer than two);
// none when the user cancels.
using LayoutChooser = std::function<std::optional<std::string>(const std::vector<std::string>& layouts)>;

// Back-annotates the drawing's current configuration from the database at
// path.
LayoutResult BackAnnotateFromLayoutDatabase(SpiceDoc& doc, const LayoutBridgeCalls& bridge, const std::string& path,
                                            const LayoutChooser& chooseLayout);

// The transfer as the Export dialog runs it for a ".ddb" file: loads the
// bridge of the install root, transfers, and (showMessages) tells the user
// of a failure.
LayoutResult ExportLayoutDatabase(SpiceDoc& doc, const std::string& path, int config = -1, bool showMessages = true);

// The name a part is given in the database: its designator (else its name)
// without a last letter that follows a digit ("U1A" gives "U1").
std::string LayoutPartName(const std::string& designator);

} // namespace browser
