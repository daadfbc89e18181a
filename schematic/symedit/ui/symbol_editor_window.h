// CSymbolEditorWindow: the symbol editor as the schematic editor opens it,
// the SymbolEditorLauncher over one CSymbolEditFrame. It makes the window
// when the editor first opens and again after it was closed, asks the save
// question before another symbol replaces the one shown, and puts the
// document into the mode of the request: a free symbol (new, a file, or a
// library symbol the drawing's automation names), a drawing part's symbol
// (ending in Replace on Drawing), a subdrawing's symbol (handed to the
// drawing when the editor finishes) or a hidden box symbol built at once.
//
// Drawings may close while the editor is open: every drawing the editor
// keeps is asked for through the program before it is used again.
#pragma once

#include "schematic/symedit/symbol_doc.h"
#include "schematic/symedit/symbol_edit_commands.h"
#include "schematic/symedit/symbol_edit_commands_launcher.h"
#include "schematic/symedit/symbol_view_rules.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QRect;
class QWidget;

namespace schematic {
class CDravDrawing;
}

namespace symedit {

class CSymbolEditFrame;

// What the program gives the editor.
struct SymbolEditorEnvironment {
    SymbolDocSettings docSettings;
    // The main window's rectangle on the screen: the first editor window
    // of a run opens one caption height right of and below it.
    std::function<QRect()> mainWindowRect;
    // The drawing of the active drawing window, with its placement point.
    std::function<std::unique_ptr<SymbolDrawingTarget>()> activeDrawing;
    // Whether the drawing is still open.
    std::function<bool(const schematic::CDravDrawing*)> drawingOpen;
    std::function<bool()> hasActiveDrawingView;
    std::function<void()> newDrawing;
    std::function<void(const std::string&)> addToRecentSymbols;
    // Brings the active drawing's window forward.
    std::function<void()> showDrawing;
    // Shows a help topic of the schematic editor's help.
    std::function<void(std::int32_t helpContext)> showHelp;
};

class CSymbolEditorWindow : public SymbolEditorLauncher {
public:
    explicit CSymbolEditorWindow(SymbolEditorEnvironment environment);
    ~CSymbolEditorWindow() override;
    CSymbolEditorWindow(const CSymbolEditorWindow&) = delete;
    CSymbolEditorWindow& operator=(const CSymbolEditorWindow&) = delete;

    bool Open(SymbolEditorMode mode, const SymbolEditorRequest& request) override;
    bool IsOpen() const override;
    void BringForward() override;
    void Activate() override;

    // The window; null before the editor first opened and after it closed.
    CSymbolEditFrame* Frame() const;
    SymbolEditorSettings& Settings() { return m_settings; }
    // Told about every new window before it shows (tests script its dialogs).
    std::function<void(CSymbolEditFrame&)> onFrameMade;

private:
    // The window for a new document: the save question for the one shown
    // (false: it stays), or a new window.
    CSymbolEditFrame* FrameForNewDocument(bool& madeHere);
    void DiscardFrame();
    bool OpenFree(CSymbolEditFrame& frame, const SymbolEditorRequest& request);
    bool OpenPartSymbol(CSymbolEditFrame& frame, const SymbolEditorRequest& request);
    bool OpenSubdrawingSymbol(CSymbolEditFrame& frame, const SymbolEditorRequest& request);
    bool BuildHiddenBox(const SymbolEditorRequest& request);
    void ShowFrame(CSymbolEditFrame& frame);
    bool DrawingOpen(const schematic::CDravDrawing* drawing) const;
    void TellBrowser(bool active);

    class DrawingSink;

    SymbolEditorEnvironment m_env;
    SymbolEditorSettings m_settings;
    std::optional<Rect32> m_rememberedPlace;
    std::unique_ptr<CSymbolEditFrame> m_frame;
    std::unique_ptr<DrawingSink> m_subdrawing;
    // The drawing whose browser object was told the editor is active.
    schematic::CDravDrawing* m_browserDrawing = nullptr;
    schematic::CPartBrowserDriver* m_browser = nullptr;
};

} // namespace symedit
