// The editor's commands that open the symbol editor: Edit Symbol for the
// selected part, New Symbol, Open Symbol, a recent symbol file, a library
// symbol named through the drawing's automation, and the box symbol of a
// new subdrawing. Each fills in one request of the symbol editor's entry
// point (symedit::SymbolEditorLauncher) in the mode it needs. A program
// without the symbol editor answers every command with a message that it
// is not installed.
#pragma once

#include "platform/records.h"
#include "schematic/symedit/symbol_edit_commands.h"
#include "schematic/symedit/symbol_edit_commands_launcher.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace symbols {
class CDravSymbol;
}

namespace schematic {

class CDravDrawing;
class CDravView;
class CPartBrowserDriver;

using symbols::CDravSymbol;

inline constexpr std::uint32_t kEditSymbolCommand = 32906;
inline constexpr std::uint32_t kNewSymbolCommand = 32942;
inline constexpr std::uint32_t kOpenSymbolCommand = 32943;
inline constexpr std::uint32_t kFirstRecentSymbolCommand = 33163;
inline constexpr std::uint32_t kLastRecentSymbolCommand = 33178;
inline constexpr const char* kSymbolEditorMissing = "The symbol editor is not installed.";

// The drawing view that is active now (view null: none).
struct ActiveDrawingView {
    const void* view = nullptr;
    CDravDrawing* drawing = nullptr;
};

// What the application gives the commands.
struct SymbolCommandHost {
    std::function<ActiveDrawingView()> activeView;
    // The drawing's selected part's symbol (null: none); by default the
    // symbol the selected items share.
    std::function<CDravSymbol*(CDravDrawing&)> selectedPartSymbol;
    // The Open Symbol file prompt ("Symbol Libraries (*.SYM)|*.SYM||", the
    // "SymPaths" recent folders); nullopt when cancelled.
    std::function<std::optional<std::string>()> promptSymbolFile;
    // Opens a file through the document manager (which picks the symbol
    // template by the ".SYM" extension).
    std::function<void(const std::string&)> openFile;
    // "New Symbol Source" before a part's symbol goes into the editor;
    // nullopt when cancelled. Unset: the part's symbol is modified.
    std::function<std::optional<symedit::SymbolSource>()> askSymbolSource;
};

class SymbolEditCommands {
public:
    // editor: the symbol editor, null when it is not installed. recent: the
    // recent symbol files (entry i is command 33163 + i).
    SymbolEditCommands(SymbolCommandHost host, symedit::SymbolEditorLauncher* editor, std::vector<std::string>& recent);

    void OnEditSymbol();
    // Opens a drawing's symbol in the editor: null symbol for the selected
    // part's; a subdrawing's symbol comes with its drawing and pin count
    // (0: the symbol's own). A part's symbol is preceded by the question
    // where its new symbol comes from. 1 when a symbol went into the
    // editor, else 0.
    int OpenSymbolInEditor(CDravSymbol* symbol, CDravDrawing* subdrawing, int pinCount);
    // A library symbol the drawing's automation names; the drawing's browser
    // object is told while the editor is active.
    void LoadSymbolIntoEditor(const std::string& library, const std::string& stream, CPartBrowserDriver* browser,
                              CDravDrawing* drawing = nullptr);
    // The editor for a new subdrawing's symbol, which the wizard builds from
    // the port names; false when the editor did not open.
    bool NewBoxSymbol(CDravDrawing& drawing, const std::vector<std::string>& pinNames);
    void OnNewSymbol();
    void OnOpenSymbol();
    void OnOpenRecentSymbol(std::uint32_t id);

    // True only while the Open Symbol prompt runs (the document manager
    // then offers the symbol template's filter).
    bool SymbolMode() const { return symbolMode_; }

private:
    bool EditorInstalled() const;
    CDravSymbol* SelectedPartSymbol(CDravDrawing& drawing) const;
    void BringEditorForward();

    SymbolCommandHost host_;
    symedit::SymbolEditorLauncher* editor_;
    std::vector<std::string>& recent_;
    bool symbolMode_ = false;
};

// The active drawing as the symbol editor's Place Art on Drawing and Replace
// on Drawing use it: the drawing, its view and the view's placement point
// (view units).
class DrawingSymbolTarget : public symedit::SymbolDrawingTarget {
public:
    struct Placement {
        std::function<platform::Point32()> point;
        std::function<void(platform::Point32)> setPoint;
    };
    DrawingSymbolTarget(CDravDrawing& drawing, CDravView& view, Placement placement);

    // An art item (no part) on the current layer of the view's page at the
    // placement point, as a new undo group; the point then moves on by the
    // symbol's end offset, snapped as the view's tool snaps.
    symedit::PlaceArtResult PlaceArt(std::unique_ptr<symbols::CDravSymbol> symbol) override;
    bool ReplaceSymbol(std::unique_ptr<symbols::CDravSymbol> replacement, const symbols::CDravSymbol& original,
                       const std::string& name, symedit::ReplaceScope scope) override;

private:
    CDravDrawing& drawing_;
    CDravView& view_;
    Placement placement_;
};

} // namespace schematic
