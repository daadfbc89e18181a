// The symbol editor's Edit and Options commands over the document's symbol:
// undo and redo, clear, select all, rotate, flip, stacking order, the
// property questions (line width, fill type, font, text justification,
// arrow heads) that change the selection or, with nothing suitable
// selected, the defaults for new shapes; and the two commands that take
// the symbol to the active drawing, Place Art on Drawing and Replace on
// Drawing.
//
// The view, its in-place text editor, the dialogs and the drawing are
// reached through SymbolEditCommandHost, so that every rule here is tested
// without windows.
#pragma once

#include "platform/records.h"
#include "symbols/symbol.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace symbols {
class CDravShape;
class CShapeView;
} // namespace symbols

namespace symedit {

class CSymbolDoc;

enum class SymbolEditCommand : std::uint32_t {
    Undo = 32932,
    Redo = 32926,
    Clear = 32925,
    SelectAll = 32933,
    Rotate = 32934,
    FlipHorizontal = 32946,
    FlipVertical = 32947,
    MoveToFront = 32935,
    MoveToBack = 32936,
    LineWidth = 32949,
    FillType = 32993,
    Font = 32941,
    TextJustification = 32948,
    ArrowHeads = 32971,
    PlaceArt = 1079,
    ReplaceOnDrawing = 1080,
};

inline constexpr const char* kPlaceArtCaption = "Place Art Symbol";
inline constexpr const char* kNoDrawingForArt = "There is no drawing to place it on.";
inline constexpr const char* kNoMemoryForArt = "Not enough memory to place symbol";
// The unit id the line-width question starts with.
inline constexpr int kLineWidthUnitsId = 1096;

// Where a line carries arrow heads (0 none, 1 start, 2 end, 3 both) and their style.
struct ArrowHeads {
    std::int32_t ends = 0;
    std::int32_t style = 0;
    friend bool operator==(const ArrowHeads&, const ArrowHeads&) = default;
};

// The defaults new shapes are drawn with, which the property commands set
// when nothing suitable is selected.
struct SymbolShapeDefaults {
    std::uint32_t lineWidth = 0;
    int lineWidthUnits = kLineWidthUnitsId;
    std::int32_t fillType = 1;
    platform::LogFont font;
    std::int32_t justifyId = 1139;
    ArrowHeads arrows;
};

struct LineWidthAnswer {
    std::uint32_t width = 0;
    int units = kLineWidthUnitsId;
};

// Which items Replace on Drawing changes.
enum class ReplaceScope { SelectedItems, AllItemsOfTheSymbol };

// What placing art on the drawing came to.
enum class PlaceArtResult { Placed, NoDrawing, NotPlaced };

// The active drawing as these commands use it.
class SymbolDrawingTarget {
public:
    virtual ~SymbolDrawingTarget() = default;
    // Interns the symbol and places it as an art item (no part) on the
    // current layer of the view's current page at the placement point, with
    // undo; the placement point then advances by the symbol's end offset.
    virtual PlaceArtResult PlaceArt(std::unique_ptr<symbols::CDravSymbol> symbol) = 0;
    // Replaces the old symbol by the new one on every page (only selected
    // items when asked), registered under the name; false when nothing was
    // replaced (the pin counts differ).
    virtual bool ReplaceSymbol(std::unique_ptr<symbols::CDravSymbol> replacement, const symbols::CDravSymbol& original,
                               const std::string& name, ReplaceScope scope) = 0;
};

// The view, its text editor, the dialogs and the drawing.
class SymbolEditCommandHost {
public:
    virtual ~SymbolEditCommandHost() = default;
    virtual bool IsEditingText() const = 0;
    // The in-place edit window's clear, select-all.
    virtual void ClearInTextEditor() = 0;
    virtual void SelectAllInTextEditor() = 0;
    // The view the symbol's operations repaint through (snapping, invalidation).
    virtual symbols::CShapeView* View() = 0;
    virtual void RepaintAll() = 0;
    // The shape a drawing tool is working on; null when none.
    virtual symbols::CDravShape* CurrentShape() const = 0;
    virtual void ClearCurrentShape() = 0;
    // The warning before pins of a part's symbol change.
    virtual void WarnPinCountChange() = 0;
    virtual SymbolShapeDefaults& Defaults() = 0;
    // The dialogs: nullopt when cancelled.
    virtual std::optional<LineWidthAnswer> AskLineWidth(const LineWidthAnswer& current) = 0;
    virtual std::optional<std::int32_t> AskFillType(std::int32_t current) = 0;
    virtual std::optional<platform::LogFont> AskFont(const platform::LogFont& current) = 0;
    virtual std::optional<std::int32_t> AskJustification(std::int32_t current) = 0;
    virtual std::optional<ArrowHeads> AskArrowHeads(const ArrowHeads& current) = 0;
    virtual std::optional<ReplaceScope> AskReplaceScope() = 0;
    virtual void Beep() = 0;
    // The frame of the document's first view brought to the top.
    virtual void RaiseFrame() = 0;
    // The active drawing; null when there is none.
    virtual SymbolDrawingTarget* ActiveDrawing() = 0;
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

class SymbolEditCommands {
public:
    SymbolEditCommands(CSymbolDoc& doc, SymbolEditCommandHost& host) : m_doc(doc), m_host(host) {}

    // Whether the command is enabled now.
    bool IsEnabled(SymbolEditCommand command) const;
    // Runs the command; false when it was not enabled or did nothing.
    bool Run(SymbolEditCommand command);

private:
    bool Undo(bool redo);
    bool Clear();
    bool SelectAll();
    bool Arrange(SymbolEditCommand command);
    bool LineWidth();
    bool FillType();
    bool Font();
    bool TextJustification();
    bool ArrowHeadsCommand();
    bool PlaceArt();
    bool ReplaceOnDrawing();
    bool CanReplaceOnDrawing() const;
    // Forgets the tool's shape when it is no longer in the list.
    bool DropStaleCurrentShape();

    CSymbolDoc& m_doc;
    SymbolEditCommandHost& m_host;
};

} // namespace symedit
