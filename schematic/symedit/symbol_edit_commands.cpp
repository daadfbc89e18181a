#include "schematic/symedit/symbol_edit_commands.h"

#include "schematic/symedit/symbol_doc.h"
#include "symbols/edit_symbol.h"
#include "symbols/shape_line.h"
#include "symbols/shape_text.h"

namespace symedit {

namespace {

symbols::CDravShape* FirstSelectedShape(const symbols::CEditSymbol& symbol)
{
    for (const auto& shape : symbol.m_shapes)
        if (shape->m_selected)
            return shape.get();
    return nullptr;
}

symbols::CShapeText* FirstSelectedText(const symbols::CEditSymbol& symbol)
{
    for (const auto& shape : symbol.m_shapes)
        if (shape->m_selected)
            if (auto* text = platform::objectCast<symbols::CShapeText>(shape.get()))
                return text;
    return nullptr;
}

std::int32_t StoredFill(std::int32_t value)
{
    return value == symbols::kFillBackground || value == symbols::kFillHollow ? value : symbols::kFillSolid;
}

} // namespace

bool SymbolEditCommands::IsEnabled(SymbolEditCommand command) const
{
    const symbols::CEditSymbol& symbol = m_doc.Symbol();
    const bool editing = m_host.IsEditingText();
    switch (command) {
    case SymbolEditCommand::Undo: return !editing && !symbol.UndoList().empty();
    case SymbolEditCommand::Redo: return !editing && !symbol.RedoList().empty();
    case SymbolEditCommand::Clear:
    case SymbolEditCommand::Rotate: return symbol.AnySelected();
    case SymbolEditCommand::FlipHorizontal:
    case SymbolEditCommand::FlipVertical:
    case SymbolEditCommand::MoveToFront:
    case SymbolEditCommand::MoveToBack: return symbol.AnyShapeSelected();
    case SymbolEditCommand::SelectAll:
        return !symbol.m_shapes.empty() || !symbol.m_pins.empty() || symbol.m_startMarker || symbol.m_endMarker;
    case SymbolEditCommand::LineWidth:
    case SymbolEditCommand::FillType:
    case SymbolEditCommand::ArrowHeads: return true;
    case SymbolEditCommand::Font:
    case SymbolEditCommand::TextJustification: return !editing;
    case SymbolEditCommand::PlaceArt: return !symbol.m_shapes.empty() && symbol.m_pins.empty();
    case SymbolEditCommand::ReplaceOnDrawing: return CanReplaceOnDrawing();
    }
    return false;
}

bool SymbolEditCommands::Run(SymbolEditCommand command)
{
    // Clear and Select All also serve the text being edited; Font beeps.
    const bool textCommand = command == SymbolEditCommand::Clear || command == SymbolEditCommand::SelectAll ||
                             command == SymbolEditCommand::Font;
    if (!(textCommand && m_host.IsEditingText()) && !IsEnabled(command))
        return false;
    switch (command) {
    case SymbolEditCommand::Undo: return Undo(false);
    case SymbolEditCommand::Redo: return Undo(true);
    case SymbolEditCommand::Clear: return Clear();
    case SymbolEditCommand::SelectAll: return SelectAll();
    case SymbolEditCommand::Rotate:
    case SymbolEditCommand::FlipHorizontal:
    case SymbolEditCommand::FlipVertical:
    case SymbolEditCommand::MoveToFront:
    case SymbolEditCommand::MoveToBack: return Arrange(command);
    case SymbolEditCommand::LineWidth: return LineWidth();
    case SymbolEditCommand::FillType: return FillType();
    case SymbolEditCommand::Font: return Font();
    case SymbolEditCommand::TextJustification: return TextJustification();
    case SymbolEditCommand::ArrowHeads: return ArrowHeadsCommand();
    case SymbolEditCommand::PlaceArt: return PlaceArt();
    case SymbolEditCommand::ReplaceOnDrawing: return ReplaceOnDrawing();
    }
    return false;
}

bool SymbolEditCommands::DropStaleCurrentShape()
{
    symbols::CDravShape* current = m_host.CurrentShape();
    if (!current || m_doc.Symbol().ContainsShapeAfterFirst(current))
        return false;
    m_host.ClearCurrentShape();
    return true;
}

bool SymbolEditCommands::Undo(bool redo)
{
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    const bool done = redo ? symbol.Redo() : symbol.Undo();
    m_host.RepaintAll();
    if (!redo)
        DropStaleCurrentShape();
    // Undone down to the last record, the symbol is as it was saved.
    m_doc.SetModifiedFlag(!symbol.UndoList().empty());
    return done;
}

bool SymbolEditCommands::Clear()
{
    if (m_host.IsEditingText()) {
        m_host.ClearInTextEditor();
        return true;
    }
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    if (CanReplaceOnDrawing() && symbol.AnyPinSelected())
        m_host.WarnPinCountChange();
    bool changed = false;
    if (symbol.DeleteSelection()) {
        m_host.RepaintAll();
        m_doc.SetModifiedFlag(true);
        changed = true;
    }
    if (DropStaleCurrentShape()) {
        m_doc.SetModifiedFlag(true);
        changed = true;
    }
    return changed;
}

bool SymbolEditCommands::SelectAll()
{
    if (m_host.IsEditingText()) {
        m_host.SelectAllInTextEditor();
        return true;
    }
    m_doc.Symbol().SelectAll(true, nullptr);
    m_host.RepaintAll();
    return true;
}

bool SymbolEditCommands::Arrange(SymbolEditCommand command)
{
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    switch (command) {
    case SymbolEditCommand::Rotate: symbol.RotateSelection(m_host.View()); break;
    case SymbolEditCommand::FlipHorizontal: symbol.FlipSelectionHorizontal(m_host.View()); break;
    case SymbolEditCommand::FlipVertical: symbol.FlipSelectionVertical(m_host.View()); break;
    case SymbolEditCommand::MoveToFront: symbol.MoveToFront(); break;
    default: symbol.MoveToBack(); break;
    }
    m_host.RepaintAll();
    m_doc.SetModifiedFlag(true);
    return true;
}

bool SymbolEditCommands::LineWidth()
{
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    SymbolShapeDefaults& defaults = m_host.Defaults();
    const symbols::CDravShape* first = FirstSelectedShape(symbol);
    const std::optional<LineWidthAnswer> answer =
        m_host.AskLineWidth({first ? first->m_penWidth : defaults.lineWidth, defaults.lineWidthUnits});
    if (!answer)
        return false;
    defaults.lineWidthUnits = answer->units;
    if (!first) {
        defaults.lineWidth = answer->width;
        return true;
    }
    symbol.SetLineWidth(answer->width);
    m_host.RepaintAll();
    m_doc.SetModifiedFlag(true);
    return true;
}

bool SymbolEditCommands::FillType()
{
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    SymbolShapeDefaults& defaults = m_host.Defaults();
    const symbols::CDravShape* first = FirstSelectedShape(symbol);
    const std::optional<std::int32_t> answer = m_host.AskFillType(first ? first->m_fill : defaults.fillType);
    if (!answer)
        return false;
    if (!first) {
        defaults.fillType = *answer;
        return true;
    }
    // The fill type is a look, not part of the symbol's undo history.
    for (const auto& shape : symbol.m_shapes)
        if (shape->m_selected)
            shape->m_fill = StoredFill(*answer);
    m_host.RepaintAll();
    return true;
}

bool SymbolEditCommands::Font()
{
    if (m_host.IsEditingText()) {
        m_host.Beep();
        return false;
    }
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    SymbolShapeDefaults& defaults = m_host.Defaults();
    const symbols::CShapeText* text = FirstSelectedText(symbol);
    const std::optional<platform::LogFont> answer = m_host.AskFont(text ? text->m_font : defaults.font);
    m_host.RaiseFrame();
    if (!answer)
        return false;
    if (!text) {
        defaults.font = *answer;
        return true;
    }
    symbol.SetFontOfSelection(*answer);
    m_host.RepaintAll();
    m_doc.SetModifiedFlag(true);
    return true;
}

bool SymbolEditCommands::TextJustification()
{
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    SymbolShapeDefaults& defaults = m_host.Defaults();
    const symbols::CShapeText* text = FirstSelectedText(symbol);
    const std::optional<std::int32_t> answer = m_host.AskJustification(text ? text->m_justify : defaults.justifyId);
    if (!answer)
        return false;
    if (!text) {
        defaults.justifyId = *answer;
        return true;
    }
    symbol.SetJustifyOfSelection(*answer);
    m_host.RepaintAll();
    m_doc.SetModifiedFlag(true);
    return true;
}

bool SymbolEditCommands::ArrowHeadsCommand()
{
    symbols::CEditSymbol& symbol = m_doc.Symbol();
    SymbolShapeDefaults& defaults = m_host.Defaults();
    const symbols::CShapeLine* line = symbol.GetSelectedLine();
    const std::optional<ArrowHeads> answer =
        m_host.AskArrowHeads(line ? ArrowHeads{line->m_arrowEnds, line->m_arrowStyle} : defaults.arrows);
    if (!answer)
        return false;
    if (!line) {
        defaults.arrows = *answer;
        return true;
    }
    symbol.SetArrowEnds(answer->ends);
    symbol.SetArrowStyle(answer->style);
    m_host.RepaintAll();
    return true;
}

bool SymbolEditCommands::PlaceArt()
{
    SymbolDrawingTarget* drawing = m_host.ActiveDrawing();
    if (!drawing) {
        m_host.ShowMessage(kNoDrawingForArt, kPlaceArtCaption);
        return false;
    }
    std::unique_ptr<symbols::CDravSymbol> symbol = m_doc.Symbol().MakeSymbol();
    if (!symbol) {
        m_host.ShowMessage(kNoMemoryForArt, kPlaceArtCaption);
        return false;
    }
    return drawing->PlaceArt(std::move(symbol)) == PlaceArtResult::Placed;
}

bool SymbolEditCommands::CanReplaceOnDrawing() const
{
    const symbols::CDravSymbol* original = m_doc.m_sourceSymbol;
    return original && m_doc.m_replaceAllowed && original->m_pins.size() == m_doc.Symbol().m_pins.size();
}

bool SymbolEditCommands::ReplaceOnDrawing()
{
    const std::optional<ReplaceScope> scope = m_host.AskReplaceScope();
    if (!scope)
        return false;
    std::unique_ptr<symbols::CDravSymbol> replacement = m_doc.Symbol().MakeSymbol();
    if (!replacement)
        return false;
    const std::string name = m_doc.PathName().empty() ? "" : m_doc.PathName() + "\\" + m_doc.StreamName();
    SymbolDrawingTarget* drawing = m_host.ActiveDrawing();
    if (!drawing)
        return false;
    const bool replaced = drawing->ReplaceSymbol(std::move(replacement), *m_doc.m_sourceSymbol, name, *scope);
    // Asked once, the drawing has answered: the command is not offered again.
    m_doc.m_sourceSymbol = nullptr;
    return replaced;
}

} // namespace symedit
