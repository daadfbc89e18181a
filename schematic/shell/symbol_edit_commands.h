// The editor's commands that open the symbol editor: Edit Symbol for the
// selected part, New Symbol, Open Symbol, a recent symbol file, a library
// symbol named through the drawing's automation, and the box symbol of a
// new subdrawing. They fix what reaches the symbol editor and in which
// order; the symbol editor itself implements the two interfaces below. A
// program without it answers every command with a message that it is not
// installed.
#pragma once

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
class CPartBrowserDriver;

using symbols::CDravSymbol;

inline constexpr std::uint32_t kEditSymbolCommand = 32906;
inline constexpr std::uint32_t kNewSymbolCommand = 32942;
inline constexpr std::uint32_t kOpenSymbolCommand = 32943;
inline constexpr std::uint32_t kFirstRecentSymbolCommand = 33163;
inline constexpr std::uint32_t kLastRecentSymbolCommand = 33178;
inline constexpr const char* kSymbolEditorMissing = "The symbol editor is not installed.";

// A symbol document of the symbol editor, as these commands set it up.
class SymbolEditorDocument {
public:
    virtual ~SymbolEditorDocument() = default;
    // Stores the editing mode and shows and places the editor's frame.
    virtual void ShowEditor(CDravDrawing& drawing, int pinCount, bool symbolGiven) = 0;
    // The launching view, the drawing's symbol being edited and the
    // part-symbol mode (1 a part's symbol, 0 a subdrawing's).
    virtual void SetLaunch(const void* view, CDravSymbol* edited, int partSymbolMode) = 0;
    // Copies the symbol into the edit symbol; the first view aligns it to
    // its grid and zooms to fit it.
    virtual void EditCopyOf(const CDravSymbol& symbol) = 0;
    // Loads a library's symbol (the document reports a failure itself).
    virtual bool LoadSymbol(const std::string& library, const std::string& stream, CPartBrowserDriver* browser) = 0;
    // Replaces the edit symbol by a box symbol with these pins.
    virtual void BuildBoxSymbol(const std::vector<std::string>& pinNames) = 0;
};

// The symbol editor's single-document template and its frame.
class SymbolEditorTemplate {
public:
    virtual ~SymbolEditorTemplate() = default;
    // A new document (path empty) or one read from the file; null when none
    // results (the template reports why).
    virtual SymbolEditorDocument* OpenDocumentFile(const std::string& path, bool makeVisible) = 0;
    // The open document, null when none.
    virtual SymbolEditorDocument* Document() const = 0;
    virtual bool FrameExists() const = 0;
    // A minimized frame is shown normally; any other is raised without
    // moving or resizing it.
    virtual void BringFrameForward() = 0;
    virtual void ActivateFrame() = 0;
};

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
};

class SymbolEditCommands {
public:
    // editor: the symbol editor, null when it is not installed. recent: the
    // recent symbol files (entry i is command 33163 + i).
    SymbolEditCommands(SymbolCommandHost host, SymbolEditorTemplate* editor, std::vector<std::string>& recent);

    void OnEditSymbol();
    // Opens a drawing's symbol in the editor: null symbol for the selected
    // part's; a subdrawing's symbol comes with its drawing and pin count
    // (0: the symbol's own). 1 when a symbol went into the editor, else 0.
    int OpenSymbolInEditor(CDravSymbol* symbol, CDravDrawing* subdrawing, int pinCount);
    void LoadSymbolIntoEditor(const std::string& library, const std::string& stream, CPartBrowserDriver* browser);
    void NewBoxSymbol(CDravDrawing& drawing, const std::vector<std::string>& pinNames);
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
    SymbolEditorTemplate* editor_;
    std::vector<std::string>& recent_;
    bool symbolMode_ = false;
};

} // namespace schematic
