// The symbol editor's Edit and Options commands: when they are enabled, what
// they change, which of them mark the document modified, and the two
// commands that take the symbol to the drawing.
#include "schematic/symedit/symbol_doc.h"
#include "schematic/symedit/symbol_edit_commands.h"
#include "symbols/shape_line.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_rect.h"
#include "symbols/shape_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace symedit;
using symbols::Point32;

namespace {

class RecordingDrawingTarget : public SymbolDrawingTarget {
public:
    PlaceArtResult PlaceArt(std::unique_ptr<symbols::CDravSymbol> symbol) override
    {
        // The target takes ownership and keeps the symbol, so a test can look into it after the
        // command has returned.
        placed.push_back(std::move(symbol));
        return PlaceArtResult::Placed;
    }
    bool ReplaceSymbol(std::unique_ptr<symbols::CDravSymbol> replacement, const symbols::CDravSymbol& original,
                       const std::string& name, ReplaceScope scope) override
    {
        // The replacement is owned, but of the original only the address is kept. That is enough
        // to check that the command passed on the very symbol the document was opened from.
        replacements.push_back({std::move(replacement), &original, name, scope});
        return replaceSucceeds;
    }
    struct Replacement {
        std::unique_ptr<symbols::CDravSymbol> symbol;
        const symbols::CDravSymbol* original;
        std::string name;
        ReplaceScope scope;
    };
    std::vector<std::unique_ptr<symbols::CDravSymbol>> placed;
    std::vector<Replacement> replacements;
    bool replaceSucceeds = true;
};

class RecordingEditHost : public SymbolEditCommandHost {
public:
    bool IsEditingText() const override { return editingText; }
    void ClearInTextEditor() override { ++textClears; }
    void SelectAllInTextEditor() override { ++textSelectAlls; }
    symbols::CShapeView* View() override { return nullptr; }
    void RepaintAll() override { ++repaints; }
    symbols::CDravShape* CurrentShape() const override { return current; }
    void ClearCurrentShape() override { current = nullptr; }
    void WarnPinCountChange() override { ++pinWarnings; }
    // The commands get the defaults by reference and write into them, so a test reads the outcome
    // straight from this field.
    SymbolShapeDefaults& Defaults() override { return defaults; }
    std::optional<LineWidthAnswer> AskLineWidth(const LineWidthAnswer& shown) override
    {
        // Recording what the dialog opens with lets a test see whether the value came from the
        // selected shape or from the defaults.
        shownLineWidth = shown.width;
        return lineWidth;
    }
    std::optional<std::int32_t> AskFillType(std::int32_t shown) override
    {
        shownFill = shown;
        return fill;
    }
    std::optional<platform::LogFont> AskFont(const platform::LogFont& shown) override
    {
        shownFont = shown;
        return font;
    }
    std::optional<std::int32_t> AskJustification(std::int32_t shown) override
    {
        shownJustify = shown;
        return justify;
    }
    std::optional<ArrowHeads> AskArrowHeads(const ArrowHeads& shown) override
    {
        shownArrows = shown;
        return arrows;
    }
    std::optional<ReplaceScope> AskReplaceScope() override { return scope; }
    void Beep() override { ++beeps; }
    void RaiseFrame() override { ++raises; }
    SymbolDrawingTarget* ActiveDrawing() override { return hasDrawing ? &drawing : nullptr; }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        // Caption and text are joined into one string, so a single comparison covers both.
        messages.push_back(caption + ": " + text);
    }

    bool editingText = false;
    bool hasDrawing = true;
    int textClears = 0, textSelectAlls = 0, repaints = 0, pinWarnings = 0, beeps = 0, raises = 0;
    symbols::CDravShape* current = nullptr;
    SymbolShapeDefaults defaults;
    // An unset answer is a cancelled dialog. A test that scripts nothing therefore sees each of
    // these questions cancelled.
    std::optional<LineWidthAnswer> lineWidth;
    std::optional<std::int32_t> fill, justify;
    std::optional<platform::LogFont> font;
    std::optional<ArrowHeads> arrows;
    std::optional<ReplaceScope> scope;
    std::uint32_t shownLineWidth = 0;
    // The start value of -1 makes a skipped question visible: the fill default of 1 can then only
    // have come from the command.
    std::int32_t shownFill = -1, shownJustify = -1;
    platform::LogFont shownFont;
    ArrowHeads shownArrows;
    RecordingDrawingTarget drawing;
    std::vector<std::string> messages;
};

class SymbolEditCommandsTest : public ::testing::Test {
protected:
    // This document is built without a host of its own; the questions of the commands go to host_
    // instead.
    SymbolEditCommandsTest() : doc_(SymbolDocSettings{}), commands_(doc_, host_) {}

    symbols::CDravShape* AddRect(bool selected, std::uint32_t width = 10)
    {
        auto rect = std::make_unique<symbols::CShapeRect>(Point32{0, 0}, 100, 100);
        rect->m_penWidth = width;
        rect->m_selected = selected;
        // The pointer is taken before the move, since the unique_ptr is empty afterwards. It stays
        // valid only as long as the symbol keeps the shape, so it must not be used after a command
        // has deleted it.
        symbols::CDravShape* raw = rect.get();
        doc_.Symbol().AddShape(std::move(rect), false, nullptr);
        return raw;
    }
    symbols::CShapeLine* AddLine(bool selected)
    {
        auto line = std::make_unique<symbols::CShapeLine>(Point32{0, 0}, 100, 0);
        line->m_arrowEnds = 2;
        line->m_arrowStyle = 1;
        line->m_selected = selected;
        symbols::CShapeLine* raw = line.get();
        doc_.Symbol().AddShape(std::move(line), false, nullptr);
        return raw;
    }
    void AddPin(bool selected)
    {
        auto pin = std::make_unique<symbols::CEditPin>(Point32{500, 0}, 3);
        pin->m_selected = selected;
        doc_.Symbol().AddShape(std::move(pin), true, nullptr);
    }

    // The order of these members matters: commands_ is built from doc_ and host_, so it comes last
    // and is destroyed first.
    RecordingEditHost host_;
    CSymbolDoc doc_;
    SymbolEditCommands commands_;
};

TEST_F(SymbolEditCommandsTest, CommandsAreEnabledByTheSelectionAndTheTextEditor)
{
    using C = SymbolEditCommand;
    struct Case {
        const char* state;
        std::function<void()> build;
        std::vector<C> enabled;
    };
    // Each case is checked against this whole list, so a command left out of a case's enabled list
    // is checked to be disabled.
    const std::vector<C> all{C::Undo,
                             C::Redo,
                             C::Clear,
                             C::SelectAll,
                             C::Rotate,
                             C::FlipHorizontal,
                             C::FlipVertical,
                             C::MoveToFront,
                             C::MoveToBack,
                             C::LineWidth,
                             C::FillType,
                             C::Font,
                             C::TextJustification,
                             C::ArrowHeads,
                             C::PlaceArt,
                             C::ReplaceOnDrawing};
    // The property commands are on even for an empty symbol, because without a selection they set
    // the defaults. A selected pin allows Clear and Rotate but not the flips or the front and back
    // moves, and a pin of any kind rules out PlaceArt.
    const std::vector<Case> cases{
        {"empty", [] {}, {C::LineWidth, C::FillType, C::Font, C::TextJustification, C::ArrowHeads}},
        {"an unselected shape",
         [this] { AddRect(false); },
         {C::Undo, C::SelectAll, C::LineWidth, C::FillType, C::Font, C::TextJustification, C::ArrowHeads, C::PlaceArt}},
        {"a selected shape",
         [this] { AddRect(true); },
         {C::Undo, C::Clear, C::SelectAll, C::Rotate, C::FlipHorizontal, C::FlipVertical, C::MoveToFront, C::MoveToBack,
          C::LineWidth, C::FillType, C::Font, C::TextJustification, C::ArrowHeads, C::PlaceArt}},
        {"a shape and a selected pin",
         [this] {
             AddRect(false);
             AddPin(true);
         },
         {C::Undo, C::Clear, C::SelectAll, C::Rotate, C::LineWidth, C::FillType, C::Font, C::TextJustification,
          C::ArrowHeads}},
        {"editing text after an undo",
         [this] {
             AddRect(false);
             // The undo leaves a step that could be redone. Redo is still expected to be off, so
             // it is the open text editor that blocks it, as it blocks Font and TextJustification.
             doc_.Symbol().Undo();
             host_.editingText = true;
         },
         {C::LineWidth, C::FillType, C::ArrowHeads}},
    };
    for (const Case& c : cases) {
        // The cases share one document, so it is emptied first. The undo lists are cleared after
        // the delete, because a record left by it would enable Undo in the case "empty".
        doc_.Symbol().SelectAll(true, nullptr);
        doc_.Symbol().DeleteSelection();
        doc_.Symbol().ClearUndoRedo();
        host_.editingText = false;
        c.build();
        for (C command : all) {
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), command) != c.enabled.end();
            EXPECT_EQ(commands_.IsEnabled(command), expected) << c.state << ", command " << static_cast<int>(command);
        }
    }
}

TEST_F(SymbolEditCommandsTest, UndoDownToTheLastRecordClearsTheModifiedFlag)
{
    // Each added shape makes one undo record. With two of them the first Undo leaves one and the
    // document stays modified; the second uses up the last one and clears the flag.
    AddRect(false);
    AddRect(false);
    doc_.SetModifiedFlag(true);
    ASSERT_TRUE(commands_.Run(SymbolEditCommand::Undo));
    EXPECT_TRUE(doc_.IsModified());
    ASSERT_TRUE(commands_.Run(SymbolEditCommand::Undo));
    EXPECT_FALSE(doc_.IsModified());
    EXPECT_TRUE(doc_.Symbol().m_shapes.empty());
    // Nothing is left to undo, so the command reports false. Redo then brings back one of the two
    // shapes and marks the document modified again.
    EXPECT_FALSE(commands_.Run(SymbolEditCommand::Undo));
    ASSERT_TRUE(commands_.Run(SymbolEditCommand::Redo));
    EXPECT_TRUE(doc_.IsModified());
    EXPECT_EQ(doc_.Symbol().m_shapes.size(), 1u);
}

TEST_F(SymbolEditCommandsTest, PropertiesChangeTheSelectionOrElseTheDefaults)
{
    enum class Prop { LineWidth, Fill, Arrows };
    struct Case {
        const char* name;
        Prop prop;
        bool selected;
        bool modified;
    };
    // With a shape selected the answer goes to the shape, otherwise to the defaults for new
    // shapes. Among these cases only the line width of a selection is expected to set the modified
    // flag.
    const std::vector<Case> cases{
        {"line width of the selection", Prop::LineWidth, true, true},
        {"line width default", Prop::LineWidth, false, false},
        {"fill of the selection", Prop::Fill, true, false},
        {"fill default", Prop::Fill, false, false},
        {"arrows of the selection", Prop::Arrows, true, false},
        {"arrows default", Prop::Arrows, false, false},
    };
    for (const Case& c : cases) {
        // Host and document are new for each case, because defaults written by one case would be
        // what the next one shows.
        RecordingEditHost host;
        CSymbolDoc doc{SymbolDocSettings{}};
        SymbolEditCommands commands(doc, host);
        auto line = std::make_unique<symbols::CShapeLine>(Point32{0, 0}, 100, 0);
        line->m_penWidth = 30;
        line->m_fill = symbols::kFillHollow;
        line->m_arrowEnds = 2;
        line->m_selected = c.selected;
        const symbols::CShapeLine* shape = line.get();
        doc.Symbol().AddShape(std::move(line), false, nullptr);
        // The flag is cleared after the shape is added, so only the command can be the one that
        // sets it.
        doc.SetModifiedFlag(false);
        host.lineWidth = LineWidthAnswer{55, 1097};
        host.fill = 7;
        host.arrows = ArrowHeads{3, 1};
        const SymbolEditCommand command = c.prop == Prop::LineWidth ? SymbolEditCommand::LineWidth
                                          : c.prop == Prop::Fill    ? SymbolEditCommand::FillType
                                                                    : SymbolEditCommand::ArrowHeads;
        ASSERT_TRUE(commands.Run(command)) << c.name;
        EXPECT_EQ(doc.IsModified(), c.modified) << c.name;
        switch (c.prop) {
        case Prop::LineWidth:
            // The shape starts at width 30 and the default at 0, and the answer is 55. Selected:
            // 30 is shown, the shape becomes 55, the default stays 0. Not selected: 0 is shown,
            // the shape stays 30, the default becomes 55.
            EXPECT_EQ(host.shownLineWidth, c.selected ? 30u : 0u) << c.name;
            EXPECT_EQ(shape->m_penWidth, c.selected ? 55u : 30u) << c.name;
            EXPECT_EQ(host.defaults.lineWidth, c.selected ? 0u : 55u) << c.name;
            EXPECT_EQ(host.defaults.lineWidthUnits, 1097) << c.name; // taken in both cases
            break;
        case Prop::Fill:
            EXPECT_EQ(host.shownFill, c.selected ? symbols::kFillHollow : 1) << c.name;
            // The answer 7 reaches a selected shape as kFillSolid, while the default stores the 7
            // as it was given.
            EXPECT_EQ(shape->m_fill, c.selected ? symbols::kFillSolid : symbols::kFillHollow) << c.name;
            EXPECT_EQ(host.defaults.fillType, c.selected ? 1 : 7) << c.name;
            break;
        case Prop::Arrows:
            // The line was given ends 2 and no style, so {2, 0} shows that the dialog opened with
            // the values of the shape.
            EXPECT_EQ(host.shownArrows, c.selected ? (ArrowHeads{2, 0}) : ArrowHeads{}) << c.name;
            EXPECT_EQ(shape->m_arrowEnds, c.selected ? 3 : 2) << c.name;
            EXPECT_EQ(host.defaults.arrows, c.selected ? ArrowHeads{} : (ArrowHeads{3, 1})) << c.name;
            break;
        }
    }
}

TEST_F(SymbolEditCommandsTest, CancelledQuestionsChangeNothing)
{
    // The rectangle is selected so that an answer would have a shape to change. The host has no
    // answers set, so all five questions below are cancelled.
    symbols::CDravShape* rect = AddRect(true, 30);
    doc_.SetModifiedFlag(false);
    for (SymbolEditCommand command :
         {SymbolEditCommand::LineWidth, SymbolEditCommand::FillType, SymbolEditCommand::Font,
          SymbolEditCommand::TextJustification, SymbolEditCommand::ArrowHeads}) {
        EXPECT_FALSE(commands_.Run(command)) << static_cast<int>(command);
    }
    EXPECT_EQ(rect->m_penWidth, 30u);
    EXPECT_FALSE(doc_.IsModified());
    EXPECT_EQ(host_.raises, 1); // the font dialog's frame comes back whatever the answer
    EXPECT_EQ(host_.defaults.lineWidth, 0u);
}

TEST_F(SymbolEditCommandsTest, FontsAndJustificationGoToSelectedTextsAndBeepWhileEditing)
{
    platform::LogFont arial;
    arial.setFace("Arial");
    arial.height = -200;
    auto text = std::make_unique<symbols::CShapeText>(0, 0, &arial, symbols::kJustifyLeft);
    text->UpdateExtent("Q1");
    text->m_selected = true;
    const symbols::CShapeText* shape = text.get();
    doc_.Symbol().AddShape(std::move(text), false, nullptr);
    doc_.SetModifiedFlag(false);

    // Only the weight differs from the font in use, so the weight is enough to show that the
    // answer reached the text.
    platform::LogFont bold = arial;
    bold.weight = 700;
    host_.font = bold;
    host_.justify = symbols::kJustifyRight;
    ASSERT_TRUE(commands_.Run(SymbolEditCommand::Font));
    EXPECT_EQ(host_.shownFont, arial);
    EXPECT_EQ(shape->m_font.weight, 700);
    EXPECT_TRUE(doc_.IsModified());
    // Cleared between the two commands, so that each has to mark the document modified by itself.
    doc_.SetModifiedFlag(false);
    ASSERT_TRUE(commands_.Run(SymbolEditCommand::TextJustification));
    EXPECT_EQ(host_.shownJustify, symbols::kJustifyLeft);
    EXPECT_EQ(shape->m_justify, symbols::kJustifyRight);
    EXPECT_TRUE(doc_.IsModified());

    // The font answer is still set, so the false from Font comes from the open text editor and not
    // from a cancelled dialog. The command beeps and stops before the frame is raised, which
    // leaves raises at one.
    host_.editingText = true;
    EXPECT_FALSE(commands_.Run(SymbolEditCommand::Font));
    EXPECT_EQ(host_.beeps, 1);
    EXPECT_EQ(host_.raises, 1);
}

TEST_F(SymbolEditCommandsTest, ClearDeletesTheSelectionOrServesTheTextEditor)
{
    symbols::CDravSymbol original;
    original.m_pins.push_back(std::make_unique<symbols::CShapePin>());
    // A source symbol together with m_replaceAllowed makes this a part taken from a drawing, where
    // deleting a pin brings the warning.
    doc_.m_sourceSymbol = &original;
    doc_.m_replaceAllowed = true;
    AddRect(false);
    AddPin(true);
    doc_.SetModifiedFlag(false);
    ASSERT_TRUE(commands_.Run(SymbolEditCommand::Clear));
    // The warning only informs: the selected pin is gone afterwards, while the unselected
    // rectangle stays.
    EXPECT_EQ(host_.pinWarnings, 1); // a part's pins are about to change
    EXPECT_TRUE(doc_.Symbol().m_pins.empty());
    EXPECT_EQ(doc_.Symbol().m_shapes.size(), 1u);
    EXPECT_TRUE(doc_.IsModified());

    // From here on Clear and SelectAll act on the text being typed. The shape count stays at one,
    // so the symbol itself is left alone.
    host_.editingText = true;
    ASSERT_TRUE(commands_.Run(SymbolEditCommand::Clear));
    ASSERT_TRUE(commands_.Run(SymbolEditCommand::SelectAll));
    EXPECT_EQ(host_.textClears, 1);
    EXPECT_EQ(host_.textSelectAlls, 1);
    EXPECT_EQ(doc_.Symbol().m_shapes.size(), 1u);
}

TEST_F(SymbolEditCommandsTest, PlaceArtNeedsADrawingAndASymbolWithoutPins)
{
    // The shape is not selected: PlaceArt takes the whole symbol and needs no selection.
    AddRect(false);
    host_.hasDrawing = false;
    EXPECT_FALSE(commands_.Run(SymbolEditCommand::PlaceArt));
    EXPECT_EQ(host_.messages, (std::vector<std::string>{"Place Art Symbol: There is no drawing to place it on."}));
    host_.hasDrawing = true;
    ASSERT_TRUE(commands_.Run(SymbolEditCommand::PlaceArt));
    ASSERT_EQ(host_.drawing.placed.size(), 1u);
    EXPECT_EQ(host_.drawing.placed[0]->m_shapes.size(), 1u);
    // One pin, even unselected, is enough to stop the command, and the count of placed symbols
    // stays at one.
    AddPin(false);
    EXPECT_FALSE(commands_.Run(SymbolEditCommand::PlaceArt));
    EXPECT_EQ(host_.drawing.placed.size(), 1u);
}

TEST_F(SymbolEditCommandsTest, ReplaceOnDrawingNeedsEqualPinCountsAndIsOfferedOnce)
{
    symbols::CDravSymbol original;
    // The original has one pin, so the command becomes available when the edited symbol has
    // exactly one too.
    original.m_pins.push_back(std::make_unique<symbols::CShapePin>());
    doc_.m_sourceSymbol = &original;
    doc_.m_replaceAllowed = true;
    doc_.SetPathName("/lib/parts.sym");
    AddRect(false);
    EXPECT_FALSE(commands_.IsEnabled(SymbolEditCommand::ReplaceOnDrawing)); // no pin yet
    AddPin(false);
    ASSERT_TRUE(commands_.IsEnabled(SymbolEditCommand::ReplaceOnDrawing));

    // The scope has no answer yet, which counts as Cancel. Nothing reaches the drawing, and the
    // command remains available for another try.
    EXPECT_FALSE(commands_.Run(SymbolEditCommand::ReplaceOnDrawing)); // the question cancelled
    EXPECT_TRUE(host_.drawing.replacements.empty());
    EXPECT_TRUE(commands_.IsEnabled(SymbolEditCommand::ReplaceOnDrawing));

    host_.scope = ReplaceScope::AllItemsOfTheSymbol;
    ASSERT_TRUE(commands_.Run(SymbolEditCommand::ReplaceOnDrawing));
    ASSERT_EQ(host_.drawing.replacements.size(), 1u);
    const auto& r = host_.drawing.replacements[0];
    EXPECT_EQ(r.original, &original);
    // The name is the library path, a backslash and the stream name. This document was given a
    // path but no stream name, so it ends at the backslash.
    EXPECT_EQ(r.name, "/lib/parts.sym\\");
    EXPECT_EQ(r.scope, ReplaceScope::AllItemsOfTheSymbol);
    EXPECT_EQ(r.symbol->m_pins.size(), 1u);
    EXPECT_FALSE(commands_.IsEnabled(SymbolEditCommand::ReplaceOnDrawing));
    // The scope answer is still set, so this false is not a cancelled question: one successful
    // replace has used up the offer.
    EXPECT_FALSE(commands_.Run(SymbolEditCommand::ReplaceOnDrawing));
}

} // namespace
