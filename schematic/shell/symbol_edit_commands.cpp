/*
 * Turns symbol commands into SymbolEditorRequests for the launcher, after EditorInstalled has
 * ruled out a null editor; Open Symbol hands its file to the host's opener instead. Host callbacks
 * supply the active view, the selected part's symbol, the file prompt and the source question, and
 * an unset one is skipped or replaced by a default. DrawingSymbolTarget works the other way,
 * bringing a symbol into the drawing: it interns the symbol there first, then places it as art or
 * swaps it for an old one.
 */
#include "schematic/shell/symbol_edit_commands.h"

#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/editor_services.h"
#include "schematic/model/page.h"
#include "symbols/symbol.h"

namespace schematic {

using symedit::SymbolEditorMode;
using symedit::SymbolEditorRequest;

// The editor and the recent list are not owned and must outlive this object; a failed open removes
// entries from the caller's list.
SymbolEditCommands::SymbolEditCommands(SymbolCommandHost host, symedit::SymbolEditorLauncher* editor,
                                       std::vector<std::string>& recent)
    : host_(std::move(host)), editor_(editor), recent_(recent)
{
}

bool SymbolEditCommands::EditorInstalled() const
{
    if (editor_)
        return true;
    platform::messages().show(kSymbolEditorMissing, "Dravmont", platform::mb::Ok | platform::mb::IconInformation);
    return false;
}

CDravSymbol* SymbolEditCommands::SelectedPartSymbol(CDravDrawing& drawing) const
{
    return host_.selectedPartSymbol ? host_.selectedPartSymbol(drawing) : drawing.FindCommonSelectedSymbol();
}

void SymbolEditCommands::OnEditSymbol()
{
    OpenSymbolInEditor(nullptr, nullptr, 0);
}

// Needs a non-null editor_, so callers must pass EditorInstalled first.
void SymbolEditCommands::BringEditorForward()
{
    if (!editor_->IsOpen())
        editor_->Open(SymbolEditorMode::FreeSymbol, {});
    else
        editor_->BringForward();
}

int SymbolEditCommands::OpenSymbolInEditor(CDravSymbol* symbol, CDravDrawing* subdrawing, int pinCount)
{
    if (!EditorInstalled())
        return 0;
    ActiveDrawingView active = host_.activeView ? host_.activeView() : ActiveDrawingView{};
    if (active.view && active.drawing && !symbol)
        symbol = SelectedPartSymbol(*active.drawing);
    // A symbol passed in is not enough: without an active view and drawing the editor is only
    // opened or raised, and the result is 0.
    if (!active.view || !active.drawing || !symbol) {
        BringEditorForward();
        return 0;
    }
    SymbolEditorRequest request;
    request.launchingView = active.view;
    // A subdrawing's symbol goes back to the drawing that asked for it.
    request.drawing = subdrawing ? subdrawing : active.drawing;
    request.symbol = symbol;
    if (!subdrawing) {
        // Cancelling the question returns before the editor is touched; without a callback the
        // request keeps its default source.
        if (host_.askSymbolSource) {
            const std::optional<symedit::SymbolSource> source = host_.askSymbolSource();
            if (!source)
                return 0;
            request.source = *source;
        }
        return editor_->Open(SymbolEditorMode::DrawingPartSymbol, request) ? 1 : 0;
    }
    request.pinCount = pinCount != 0 ? pinCount : static_cast<int>(symbol->m_pins.size());
    return editor_->Open(SymbolEditorMode::SubdrawingSymbol, request) ? 1 : 0;
}

void SymbolEditCommands::LoadSymbolIntoEditor(const std::string& library, const std::string& stream,
                                              CPartBrowserDriver* browser, CDravDrawing* drawing)
{
    if (!EditorInstalled())
        return;
    SymbolEditorRequest request;
    request.library = library;
    request.stream = stream;
    request.browser = browser;
    request.drawing = drawing;
    editor_->Open(SymbolEditorMode::FreeSymbol, request);
}

bool SymbolEditCommands::NewBoxSymbol(CDravDrawing& drawing, const std::vector<std::string>& pinNames)
{
    if (!EditorInstalled())
        return false;
    SymbolEditorRequest request;
    request.drawing = &drawing;
    request.pinCount = static_cast<int>(pinNames.size());
    request.pinNames = pinNames;
    return editor_->Open(SymbolEditorMode::SubdrawingSymbol, request);
}

void SymbolEditCommands::OnNewSymbol()
{
    if (EditorInstalled())
        editor_->Open(SymbolEditorMode::FreeSymbol, {});
}

void SymbolEditCommands::OnOpenSymbol()
{
    if (!EditorInstalled())
        return;
    // The flag stays set through the prompt and the opening of the chosen file, so there must be
    // no early return before it is cleared.
    symbolMode_ = true;
    std::optional<std::string> chosen = host_.promptSymbolFile ? host_.promptSymbolFile() : std::nullopt;
    if (chosen) {
        if (host_.openFile)
            host_.openFile(*chosen);
    } else if (editor_->IsOpen()) {
        editor_->Activate();
    }
    symbolMode_ = false;
}

void SymbolEditCommands::OnOpenRecentSymbol(std::uint32_t id)
{
    if (id < kFirstRecentSymbolCommand || id > kLastRecentSymbolCommand)
        return;
    // Command 33165 gives index 2; the range check above keeps this unsigned subtraction from
    // wrapping.
    std::size_t index = id - kFirstRecentSymbolCommand;
    if (index >= recent_.size() || !EditorInstalled())
        return;
    SymbolEditorRequest request;
    request.path = recent_[index];
    // A file that fails to open leaves the list, and the entries after it move down by one command
    // id.
    if (!editor_->Open(SymbolEditorMode::FreeSymbol, request))
        recent_.erase(recent_.begin() + static_cast<std::ptrdiff_t>(index));
}

DrawingSymbolTarget::DrawingSymbolTarget(CDravDrawing& drawing, CDravView& view, Placement placement)
    : drawing_(drawing), view_(view), placement_(std::move(placement))
{
}

symedit::PlaceArtResult DrawingSymbolTarget::PlaceArt(std::unique_ptr<symbols::CDravSymbol> symbol)
{
    CDravPage* page = view_.GetPage();
    CDravLayer* layer = page ? page->CurrentLayer() : nullptr;
    // Without a page or current layer the symbol is not interned and is freed with the argument.
    CDravSymbol* held = layer ? drawing_.InternSymbol(std::move(symbol)) : nullptr;
    if (!held)
        return symedit::PlaceArtResult::NotPlaced;
    auto art = std::make_unique<CDravArt>();
    art->CDravDrwgItem::ConstructOnLayer(layer, held, -1);
    const Point32 at = view_.ViewToDrawing(placement_.point ? placement_.point() : Point32{});
    art->m_x = at.x;
    art->m_y = at.y;
    art->m_rect = art->CalcBoundingRect();
    // Ownership moves away in AddItemWithUndo, so this plain pointer is kept for the work after
    // it.
    CDravArt* placed = art.get();
    // The use is counted before the item is added and taken back if the page refuses it, which
    // keeps the count balanced.
    drawing_.AddSymbolUse(held, 1);
    page->StartGroup();
    if (!page->AddItemWithUndo(std::move(art), 1, layer)) {
        drawing_.AddSymbolUse(held, -1);
        return symedit::PlaceArtResult::NotPlaced;
    }
    placed->m_rect = placed->CalcBoundingRect();
    view_.InvalidateItemInAllPanes(*placed);
    if (placement_.setPoint) {
        // Placed at (100, 200) with an end offset of (50, 0), the next point is (150, 200) before
        // snapping.
        const Point32 next{at.x + held->m_endPoint.x, at.y + held->m_endPoint.y};
        placement_.setPoint(view_.SnapPointForTool(view_.DrawingToView(next)));
    }
    drawing_.SetModifiedFlag(true);
    return symedit::PlaceArtResult::Placed;
}

bool DrawingSymbolTarget::ReplaceSymbol(std::unique_ptr<symbols::CDravSymbol> replacement,
                                        const symbols::CDravSymbol& original, const std::string& name,
                                        symedit::ReplaceScope scope)
{
    // Checked before interning, so a replacement with a different pin count never enters the
    // drawing.
    if (replacement->m_pins.size() != original.m_pins.size())
        return false;
    CDravSymbol* held = drawing_.InternSymbol(std::move(replacement));
    // The drawing compares the old symbol by address only; it changes what
    // its own items point to, never the old symbol itself.
    auto* old = const_cast<CDravSymbol*>(&original);
    return held && drawing_.ReplaceSymbolOnDrawing(old, held, name, scope == symedit::ReplaceScope::SelectedItems);
}

} // namespace schematic
