/*
 * Turns each request into a document in the right mode and keeps one editor frame between
 * openings, along with the sink for its subdrawing and the browser object that was told about it.
 * An automatic box is built in a document without a window. The other modes get a frame, reused
 * after the save question or newly made, which is emptied and shown before one function per mode
 * fills it. Drawings are held by plain address, so DrawingOpen is asked before one is used.
 */
#include "schematic/symedit/ui/symbol_editor_window.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/document/drawing.h"
#include "schematic/document/part_browser_driver.h"
#include "schematic/symedit/symbol_request.h"
#include "schematic/symedit/ui/symbol_edit_frame.h"
#include "schematic/symedit/ui/symbol_edit_view.h"

#include <QRect>

namespace symedit {

// The subdrawing that receives the symbol when the editor finishes; nothing
// reaches a drawing that has closed meanwhile.
class CSymbolEditorWindow::DrawingSink : public SubdrawingSymbolSink {
public:
    DrawingSink(const CSymbolEditorWindow& owner, schematic::CDravDrawing& drawing) : m_owner(owner), m_drawing(drawing)
    {
    }
    void SetSubdrawingSymbol(std::unique_ptr<symbols::CDravSymbol> symbol) override
    {
        // The address only serves as a key for the question, so asking is fine after the drawing
        // has gone. If it has, the symbol is destroyed with the parameter.
        if (m_owner.DrawingOpen(&m_drawing))
            m_drawing.FinishSubdrawing(std::move(symbol));
    }

private:
    const CSymbolEditorWindow& m_owner;
    schematic::CDravDrawing& m_drawing;
};

CSymbolEditorWindow::CSymbolEditorWindow(SymbolEditorEnvironment environment) : m_env(std::move(environment)) {}

CSymbolEditorWindow::~CSymbolEditorWindow()
{
    // Left to the members alone, m_subdrawing would be destroyed before m_frame, because it is
    // declared later, while the frame may still hold the sink's pointer.
    DiscardFrame();
}

CSymbolEditFrame* CSymbolEditorWindow::Frame() const
{
    return m_frame.get();
}

bool CSymbolEditorWindow::IsOpen() const
{
    // A closed window may still exist as a hidden frame and counts as not open; a minimized one is
    // still visible to Qt and counts as open.
    return m_frame && m_frame->isVisible();
}

void CSymbolEditorWindow::BringForward()
{
    if (!IsOpen())
        return;
    // A minimized window has to be restored before raising shows anything. Unlike Activate, this
    // does not ask for the keyboard focus.
    if (m_frame->isMinimized())
        m_frame->showNormal();
    m_frame->raise();
}

void CSymbolEditorWindow::Activate()
{
    if (!IsOpen())
        return;
    m_frame->raise();
    m_frame->activateWindow();
}

bool CSymbolEditorWindow::DrawingOpen(const schematic::CDravDrawing* drawing) const
{
    // Null is never open. Without a drawingOpen function every other drawing counts as open.
    return drawing && (!m_env.drawingOpen || m_env.drawingOpen(drawing));
}

void CSymbolEditorWindow::TellBrowser(bool active)
{
    // A browser that came without a drawing is called unchecked, since there is nothing to ask
    // about.
    if (!m_browser || (m_browserDrawing && !DrawingOpen(m_browserDrawing)))
        return;
    m_browser->SymbolEditorActive(active);
}

// A closed window goes with its document; its subdrawing has been answered.
void CSymbolEditorWindow::DiscardFrame()
{
    if (m_frame) {
        // The links go first, so that hiding the frame cannot call back through activated or
        // closed.
        m_frame->links = {};
        m_frame->hide();
    }
    // The frame goes before the sink, whose pointer it was given by SetSubdrawingMode.
    m_frame.reset();
    m_subdrawing.reset();
    m_browser = nullptr;
    m_browserDrawing = nullptr;
}

CSymbolEditFrame* CSymbolEditorWindow::FrameForNewDocument(bool& madeHere)
{
    // Tells Open whether it may discard the frame again if the request fails. A null result means
    // the shown document stays.
    madeHere = false;
    if (IsOpen()) {
        if (!m_frame->Document().SaveModifiedPrompt(IsSymbolRequestPending())) {
            m_frame->ActivateFrame();
            return nullptr;
        }
        // The new document is no subdrawing's until its request says so.
        if (m_frame->InSubdrawingMode())
            m_frame->SetSubdrawingMode(nullptr, false);
        m_subdrawing.reset();
        // Must come before m_browser is cleared, as TellBrowser does nothing without it.
        TellBrowser(false);
        m_browser = nullptr;
        m_browserDrawing = nullptr;
        return m_frame.get();
    }
    // Drops a frame that was closed but still exists, with its sink and browser, before the new
    // one takes its place.
    DiscardFrame();
    m_frame = std::make_unique<CSymbolEditFrame>(m_env.docSettings, m_settings);
    madeHere = true;
    CSymbolEditFrame& frame = *m_frame;
    frame.links.activeDrawing = m_env.activeDrawing;
    frame.links.hasActiveDrawingView = m_env.hasActiveDrawingView;
    frame.links.newDrawing = m_env.newDrawing;
    frame.links.addToRecentSymbols = m_env.addToRecentSymbols;
    frame.links.showDrawing = m_env.showDrawing;
    frame.links.showHelp = m_env.showHelp;
    // These read m_browser when they are called, so a browser that OpenFree stores later is
    // reached without setting the links again.
    frame.links.activated = [this](bool active) { TellBrowser(active); };
    frame.links.closed = [this] { TellBrowser(false); };
    frame.PlaceWindow(m_rememberedPlace, m_env.mainWindowRect ? m_env.mainWindowRect() : QRect());
    if (onFrameMade)
        onFrameMade(frame);
    return m_frame.get();
}

bool CSymbolEditorWindow::Open(SymbolEditorMode mode, const SymbolEditorRequest& request)
{
    // Decided before FrameForNewDocument, so an open editor keeps its document and no save
    // question appears.
    if (mode == SymbolEditorMode::AutomaticBoxSymbol)
        return BuildHiddenBox(request);
    bool madeHere = false;
    CSymbolEditFrame* frame = FrameForNewDocument(madeHere);
    if (!frame)
        return false;
    frame->NewDocument();
    // The previous request's check captured that request's drawing and symbol; only OpenPartSymbol
    // sets a new one.
    frame->links.sourceSymbolHeld = {};
    // Shown first: the wizard and the file questions open over it.
    ShowFrame(*frame);
    bool opened = false;
    switch (mode) {
    case SymbolEditorMode::FreeSymbol: opened = OpenFree(*frame, request); break;
    case SymbolEditorMode::DrawingPartSymbol: opened = OpenPartSymbol(*frame, request); break;
    case SymbolEditorMode::SubdrawingSymbol: opened = OpenSubdrawingSymbol(*frame, request); break;
    case SymbolEditorMode::AutomaticBoxSymbol: break;
    }
    // A reused frame is not discarded on failure: it stays on the screen with its new document,
    // and Open still returns false.
    if (!opened && madeHere) {
        DiscardFrame();
        return false;
    }
    ShowFrame(*frame);
    // Fitted again now that the window has its size on the screen.
    if (opened && (!frame->Document().Symbol().m_shapes.empty() || !frame->Document().Symbol().m_pins.empty()))
        frame->FitToPage();
    return opened;
}

bool CSymbolEditorWindow::OpenFree(CSymbolEditFrame& frame, const SymbolEditorRequest& request)
{
    // A library name wins over a path. With neither, the new empty document is the result and
    // counts as opened.
    if (!request.library.empty()) {
        // The drawing's automation: no question, and a symbol that cannot
        // be read leaves the new document empty.
        if (request.browser && (!request.drawing || DrawingOpen(request.drawing))) {
            // Stored before TellBrowser, which works on these two members. If the request's
            // drawing has closed, the symbol is still loaded but no browser is told.
            m_browser = request.browser;
            m_browserDrawing = request.drawing;
            TellBrowser(true);
        }
        // The automation names libraries as drawings store them (backslashes).
        frame.LoadLibrarySymbol(platform::nativePathForEitherForm(request.library), request.stream);
        return true;
    }
    if (request.path.empty())
        return true;
    return frame.LoadPath(request.path);
}

bool CSymbolEditorWindow::OpenPartSymbol(CSymbolEditFrame& frame, const SymbolEditorRequest& request)
{
    if (!request.symbol || !DrawingOpen(request.drawing))
        return false;
    CSymbolDoc& doc = frame.Document();
    schematic::CDravDrawing* drawing = request.drawing;
    const symbols::CDravSymbol* source = request.symbol;
    doc.m_sourceSymbol = source;
    doc.m_editsDrawingPart = true;
    // Captures copies of the two pointers, because the link outlives the request. The order of the
    // test matters: the drawing may only be called once it is known to be open.
    frame.links.sourceSymbolHeld = [this, drawing, source] {
        return DrawingOpen(drawing) && drawing->HoldsSymbol(source);
    };
    switch (request.source) {
    case SymbolSource::ModifyCurrent: frame.LoadDrawingSymbol(*source); return true;
    // Only the number of pins is taken from the part: a source with 14 pins gives 14 empty names.
    case SymbolSource::Wizard: doc.BuildBoxSymbol(std::vector<std::string>(source->m_pins.size()), false); return true;
    case SymbolSource::Library: {
        const std::optional<std::string> path = frame.ChooseFile(FileQuestionFor(FileChoice::Import8xSymbol));
        // Cancelled: the part's own symbol is shown.
        if (!path || !frame.LoadPath(*path))
            frame.LoadDrawingSymbol(*source);
        return true;
    }
    }
    return false;
}

bool CSymbolEditorWindow::OpenSubdrawingSymbol(CSymbolEditFrame& frame, const SymbolEditorRequest& request)
{
    if (!DrawingOpen(request.drawing))
        return false;
    CSymbolDoc& doc = frame.Document();
    // A nonzero count in the request wins; otherwise the symbol's pins are counted. With a symbol
    // of 8 pins, a pinCount of 0 gives 8 and a pinCount of 6 stays 6. Without a symbol, 0 stays 0.
    const int pins =
        request.pinCount != 0 || !request.symbol ? request.pinCount : static_cast<int>(request.symbol->m_pins.size());
    // Made before SetSubdrawingMode takes its pointer, and kept in the member so that it lasts
    // until the frame leaves that mode or is discarded.
    m_subdrawing = std::make_unique<DrawingSink>(*this, *request.drawing);
    doc.ShowEditor(pins);
    frame.SetSubdrawingMode(m_subdrawing.get(), request.symbol != nullptr);
    if (request.symbol)
        frame.LoadDrawingSymbol(*request.symbol);
    else
        doc.BuildBoxSymbol(request.pinNames, false);
    return true;
}

// The automatic box of a new subdrawing: a document no one sees, built and
// handed over at once.
bool CSymbolEditorWindow::BuildHiddenBox(const SymbolEditorRequest& request)
{
    if (!DrawingOpen(request.drawing) || request.pinNames.empty())
        return false;
    CSymbolDoc hidden(m_env.docSettings);
    hidden.ShowEditor(static_cast<int>(request.pinNames.size()));
    hidden.BuildBoxSymbol(request.pinNames, true);
    // A local sink is enough here, because the hidden document that uses it ends with this
    // function too.
    DrawingSink sink(*this, *request.drawing);
    return hidden.CheckPinCount(sink, true);
}

void CSymbolEditorWindow::ShowFrame(CSymbolEditFrame& frame)
{
    // Open calls this twice: before loading, so that dialogs have a window under them, and
    // afterwards, when RefreshCommands can take the loaded symbol into account.
    frame.show();
    if (frame.isMinimized())
        frame.showNormal();
    frame.RefreshCommands();
    frame.raise();
    frame.activateWindow();
}

} // namespace symedit
