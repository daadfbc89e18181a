// The one entry point through which the schematic editor opens the symbol
// editor, in one of its four modes. The symbol editor's frame implements
// it; the schematic editor's commands only fill in a request.
#pragma once

#include <string>
#include <vector>

namespace symbols {
class CDravSymbol;
} // namespace symbols

namespace schematic {
class CDravDrawing;
class CPartBrowserDriver;
} // namespace schematic

namespace symedit {

enum class SymbolEditorMode {
    // A symbol of its own: new (no path), a symbol file, or a library
    // symbol named by the drawing's automation (library and stream).
    FreeSymbol,
    // The symbol of a drawing's part, to be replaced on the drawing.
    DrawingPartSymbol,
    // A subdrawing's symbol with a required pin count, handed back to the
    // drawing when the editor ends: the symbol given, or (none given) a box
    // the wizard builds from the pin names.
    SubdrawingSymbol,
    // A hidden document that builds the automatic box symbol of a new
    // subdrawing from its pin names.
    AutomaticBoxSymbol,
};

// Where the new symbol of a drawing part comes from ("New Symbol Source"):
// the part's symbol itself, a box the wizard builds with as many pins, or
// a symbol of a library.
enum class SymbolSource { ModifyCurrent, Wizard, Library };

// What each mode reads (the rest stays empty).
struct SymbolEditorRequest {
    std::string path;    // FreeSymbol: the file; empty: a new symbol
    std::string library; // FreeSymbol: a library symbol's library...
    std::string stream;  // ...and stream
    schematic::CPartBrowserDriver* browser = nullptr;
    const void* launchingView = nullptr;               // part and subdrawing symbols: the drawing view
    schematic::CDravDrawing* drawing = nullptr;        // part, subdrawing and box symbols
    symbols::CDravSymbol* symbol = nullptr;            // part and subdrawing symbols: the symbol edited
    int pinCount = 0;                                  // subdrawing symbols: the pins it must have
    std::vector<std::string> pinNames;                 // box symbols; a subdrawing's wizard
    SymbolSource source = SymbolSource::ModifyCurrent; // part symbols
};

class SymbolEditorLauncher {
public:
    virtual ~SymbolEditorLauncher() = default;
    // Opens the editor for the request; false when no document resulted
    // (the editor has said why).
    virtual bool Open(SymbolEditorMode mode, const SymbolEditorRequest& request) = 0;
    // Whether the editor's frame is open.
    virtual bool IsOpen() const = 0;
    // A minimized frame is shown normally; any other is raised without
    // moving or resizing it.
    virtual void BringForward() = 0;
    virtual void Activate() = 0;
};

} // namespace symedit
