#include "schematic/shell/symbol_edit_commands.h"

#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "symbols/symbol.h"

namespace schematic {

SymbolEditCommands::SymbolEditCommands(SymbolCommandHost host, SymbolEditorTemplate* editor,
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

void SymbolEditCommands::BringEditorForward()
{
    if (!editor_->Document())
        editor_->OpenDocumentFile("", true);
    else
        editor_->BringFrameForward();
}

int SymbolEditCommands::OpenSymbolInEditor(CDravSymbol* symbol, CDravDrawing* subdrawing, int pinCount)
{
    if (!EditorInstalled())
        return 0;
    ActiveDrawingView active = host_.activeView ? host_.activeView() : ActiveDrawingView{};
    if (active.view && active.drawing && !symbol)
        symbol = SelectedPartSymbol(*active.drawing);
    if (!active.view || !active.drawing || !symbol) {
        BringEditorForward();
        return 0;
    }
    SymbolEditorDocument* document = editor_->OpenDocumentFile("", true);
    if (!document)
        return 0;
    if (subdrawing) {
        int pins = pinCount != 0 ? pinCount : static_cast<int>(symbol->m_pins.size());
        document->ShowEditor(*active.drawing, pins, true);
    }
    document->SetLaunch(active.view, symbol, subdrawing ? 0 : 1);
    document->EditCopyOf(*symbol);
    return 1;
}

void SymbolEditCommands::LoadSymbolIntoEditor(const std::string& library, const std::string& stream,
                                              CPartBrowserDriver* browser)
{
    if (!EditorInstalled())
        return;
    if (SymbolEditorDocument* document = editor_->OpenDocumentFile("", true))
        document->LoadSymbol(library, stream, browser);
}

void SymbolEditCommands::NewBoxSymbol(CDravDrawing& drawing, const std::vector<std::string>& pinNames)
{
    if (!EditorInstalled())
        return;
    SymbolEditorDocument* document = editor_->OpenDocumentFile("", true);
    if (!document)
        return;
    document->ShowEditor(drawing, static_cast<int>(pinNames.size()), false);
    document->BuildBoxSymbol(pinNames);
}

void SymbolEditCommands::OnNewSymbol()
{
    if (EditorInstalled())
        editor_->OpenDocumentFile("", true);
}

void SymbolEditCommands::OnOpenSymbol()
{
    if (!EditorInstalled())
        return;
    symbolMode_ = true;
    std::optional<std::string> chosen = host_.promptSymbolFile ? host_.promptSymbolFile() : std::nullopt;
    if (chosen) {
        if (host_.openFile)
            host_.openFile(*chosen);
    } else if (editor_->FrameExists()) {
        editor_->ActivateFrame();
    }
    symbolMode_ = false;
}

void SymbolEditCommands::OnOpenRecentSymbol(std::uint32_t id)
{
    if (id < kFirstRecentSymbolCommand || id > kLastRecentSymbolCommand)
        return;
    std::size_t index = id - kFirstRecentSymbolCommand;
    if (index >= recent_.size() || !EditorInstalled())
        return;
    if (!editor_->OpenDocumentFile(recent_[index], true))
        recent_.erase(recent_.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace schematic
