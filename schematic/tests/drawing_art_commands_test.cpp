// The drawing's artwork commands and tools, driven through OnCommand with a
// shell whose dialogs answer what each test sets.
#include "platform/registry.h"
#include "schematic/model/art.h"
#include "schematic/model/art_shapes.h"
#include "schematic/model/op_labels.h"
#include "schematic/tests/test_support.h"
#include "symbols/shape_line.h"
#include "symbols/shape_rect.h"
#include "symbols/shape_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace schematic {
namespace {

using test::DrawingFixture;

// Stands in for the dialogs. An override notes what it was shown, writes the answer the test has
// set and returns ok. The answer is written even when ok is false, so a command that uses the
// values without looking at the result is caught by the Cancel checks.
struct ScriptedShell : EditorShell {
    using EditorShell::EditorShell;
    bool ChooseArrowHeads(int& type, int& style) override
    {
        // The arguments serve as input and output, so the values shown have to be saved before the
        // answer overwrites them.
        shownArrow = {type, style};
        type = arrow.first;
        style = arrow.second;
        return ok;
    }
    bool ChooseLineWidth(LineWidthChoice& choice) override
    {
        shownWidth = choice.width;
        choice.width = width;
        choice.units = 1098;
        return ok;
    }
    bool ChooseFillType(int& value) override
    {
        shownFill = value;
        value = fill;
        return ok;
    }
    bool EditItemColors(const std::string& caption, int labelWord, const ItemChars& parent, ItemChars& working,
                        bool hasOwn) override
    {
        (void)parent;
        (void)hasOwn;
        colorsCaption = caption;
        colorsWord = labelWord;
        // Only the listed words are replaced. The rest of the record stays as the command passed
        // it in, so a test can tell a changed colour from one that was just carried along.
        for (const auto& [word, colour] : colours)
            working.w[static_cast<std::size_t>(word)] = colour;
        return ok;
    }
    bool ChooseDotSize(double current, double& chosen) override
    {
        (void)current;
        chosen = dot;
        return ok;
    }

    bool ChooseMinPrintLineWidth(std::int32_t current, std::int32_t& chosen) override
    {
        shownMinPrint = current;
        chosen = minPrint;
        return ok;
    }

    bool ok = true;
    // The shown values start below zero, so a dialog that was never opened cannot be mistaken for
    // one that displayed a real setting.
    std::int32_t minPrint = 25, shownMinPrint = -1;
    std::pair<int, int> arrow{2, 2}, shownArrow{-1, -1};
    int width = 70, shownWidth = -1;
    int fill = 2, shownFill = -1;
    std::vector<std::pair<int, std::uint32_t>> colours;
    std::string colorsCaption;
    int colorsWord = -2;
    double dot = 1.0;
};

// A view tied to one page that counts full repaints instead of drawing. It does not own the page,
// so the drawing has to outlive it.
struct PageView : CDravView {
    explicit PageView(CDravPage* p) : page(p) {}
    CDravPage* GetPage() const override { return page; }
    void InvalidateAll() override { ++repaints; }
    CDravPage* page;
    int repaints = 0;
};

// The base class is built before the members, so app and the page are ready when shell and
// pageView take them. The constructor then makes the shell answer the application's dialogs and
// registers the view with the drawing.
struct ArtFixture : DrawingFixture {
    ArtFixture() : shell(app), pageView(&Page())
    {
        app.SetShell(&shell);
        drawing->AddView(&pageView);
    }
    // shell and pageView are destroyed before the base class with its app and drawing. Both are
    // detached here, or those two would be left with pointers to dead objects.
    ~ArtFixture()
    {
        drawing->RemoveView(&pageView);
        app.SetShell(nullptr);
    }
    // The page takes over ownership, so the plain pointer is fetched before the move and stays
    // valid while the item lives there. Adding goes through the undo list, which means that a test
    // comparing undo counts must read the first count after its last Add.
    template <class T>
    T* Add(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, bool selected = true)
    {
        auto owned = std::make_unique<T>(&Layer(), x1, y1, x2, y2);
        T* raw = owned.get();
        Page().AddItemWithUndo(std::move(owned), 0);
        raw->SetSelect(selected);
        return raw;
    }
    CDravLabel* AddText(std::int32_t x, std::int32_t y, const std::string& text)
    {
        auto owned = std::make_unique<CDravLabel>(&Layer(), x, y, kLabelFree);
        owned->SetText(text, 0);
        CDravLabel* raw = owned.get();
        Page().AddItemWithUndo(std::move(owned), 0);
        raw->SetSelect(true);
        return raw;
    }
    // The class filter is what makes the static_cast valid. It also accepts derived classes: the
    // same call with the common shape class finds both rectangles and lines.
    std::vector<CDravArt*> ArtItems() const
    {
        std::vector<CDravArt*> out;
        for (CDravDrwgItem* i : Page().AllItems(&CDravArt::kClass))
            out.push_back(static_cast<CDravArt*>(i));
        return out;
    }

    ScriptedShell shell;
    PageView pageView;
};

// ---- selected artwork to one art item ----

TEST(ArtToSymbol, TheArtItemSitsAtTheCentreOfTheArtwork)
{
    ArtFixture f;
    f.Add<CDravRect>(0, 0, 1000, 500);
    f.Add<CDravLine>(0, 0, 1000, 0);
    // The answer is queued before the command runs, because the question is asked and answered
    // inside OnCommand.
    f.messages.answer(platform::id::Yes);
    ASSERT_TRUE(f.drawing->OnCommand(33148));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, "Do you want to combine the 2 selected items into a single symbol?");
    const std::vector<CDravArt*> art = f.ArtItems();
    ASSERT_EQ(art.size(), 1u);
    // Together the shapes cover x from 0 to 1000 and y from 0 to 500, so the centre is (500, 250).
    // The symbol's own coordinates are counted from there: -500 to 500 and -250 to 250.
    EXPECT_EQ(art[0]->m_x, 500);
    EXPECT_EQ(art[0]->m_y, 250);
    const Rect32 b = art[0]->m_symbol->m_bounds;
    // min and max are taken because top may be greater or smaller than bottom, and the test should
    // not depend on which.
    EXPECT_EQ(std::min(b.left, b.right), -500);
    EXPECT_EQ(std::max(b.left, b.right), 500);
    EXPECT_EQ(std::min(b.top, b.bottom), -250);
    EXPECT_EQ(std::max(b.top, b.bottom), 250);
    EXPECT_EQ(f.Page().AllItems(&CDravDrwgShape::kClass).size(), 0u);
    // The new art item is the symbol's one user. A count that is too low or too high would let the
    // drawing drop the symbol early or keep it for good.
    EXPECT_EQ(f.drawing->SymbolUseCount(art[0]->m_symbol), 1);
    // One undo brings the shapes back and takes the art item away.
    ASSERT_TRUE(f.Page().Undo(&f.pageView));
    EXPECT_EQ(f.ArtItems().size(), 0u);
    EXPECT_EQ(f.Page().AllItems(&CDravDrwgShape::kClass).size(), 2u);
}

TEST(ArtToSymbol, TextLabelsComeAlongAsText)
{
    ArtFixture f;
    f.Add<CDravRect>(0, 0, 1000, 500);
    f.AddText(200, 100, "note");
    f.messages.answer(platform::id::Yes);
    ASSERT_TRUE(f.drawing->OnCommand(33148));
    const std::vector<CDravArt*> art = f.ArtItems();
    ASSERT_EQ(art.size(), 1u);
    const auto& shapes = art[0]->m_symbol->m_shapes;
    ASSERT_EQ(shapes.size(), 2u);
    // The order of the shapes in the symbol is not part of the rule, so the text is searched for.
    // objectCast gives null for shapes of another class.
    const auto text = std::find_if(shapes.begin(), shapes.end(),
                                   [](const auto& s) { return platform::objectCast<symbols::CShapeText>(s.get()); });
    ASSERT_NE(text, shapes.end());
    EXPECT_EQ(static_cast<symbols::CShapeText&>(**text).GetText(), "note");
    // The label has become part of the symbol. If it also stayed on the page, the text would
    // appear twice.
    EXPECT_EQ(f.Page().AllItems(&CDravLabel::kClass).size(), 0u);
}

TEST(ArtToSymbol, TurnedArtKeepsItsTurn)
{
    ArtFixture f;
    // An art item whose symbol is a box 1000 wide and 200 high, turned a
    // quarter clockwise: it shows 200 wide, from y = 0 down to y = -1000.
    auto symbol = std::make_unique<CDravSymbol>();
    symbol->m_shapes.push_back(std::make_unique<symbols::CShapeRect>(Point32{}, 1000, 200));
    symbol->m_bounds = {0, 200, 1000, 0};
    // The drawing keeps the symbol from here on and hands back the pointer that art items share,
    // so held is used instead of the moved symbol.
    CDravSymbol* held = f.drawing->InternSymbol(std::move(symbol));
    auto owned = std::make_unique<CDravArt>();
    owned->CDravDrwgItem::ConstructOnLayer(&f.Layer(), held, -1);
    owned->m_orientation = 1;
    // The rectangle depends on the orientation, so it is calculated only after the turn has been
    // set. The other way round it would still be 1000 wide and 200 high.
    owned->m_rect = owned->CalcBoundingRect();
    CDravArt* turned = owned.get();
    f.Page().AddItemWithUndo(std::move(owned), 0);
    // The item was put together by hand, so its use of the symbol has to be counted by hand too.
    f.drawing->AddSymbolUse(held, 1);
    turned->SetSelect(true);
    f.messages.answer(platform::id::Yes);
    ASSERT_TRUE(f.drawing->OnCommand(33148));
    const std::vector<CDravArt*> art = f.ArtItems();
    ASSERT_EQ(art.size(), 1u);
    // Turned, the box covers x from 0 to 200 and y from -1000 to 0, with its centre at (100,
    // -500). The new symbol must be 200 wide and 1000 high. If the turn were lost, the limits
    // below would be 500 and 100 instead of 100 and 500.
    EXPECT_EQ(art[0]->m_x, 100);
    EXPECT_EQ(art[0]->m_y, -500);
    const Rect32 b = art[0]->m_symbol->m_bounds;
    EXPECT_EQ(std::min(b.left, b.right), -100);
    EXPECT_EQ(std::max(b.left, b.right), 100);
    EXPECT_EQ(std::min(b.top, b.bottom), -500);
    EXPECT_EQ(std::max(b.top, b.bottom), 500);
}

TEST(ArtToSymbol, RefusesOtherItemsAndStopsOnNo)
{
    ArtFixture f;
    f.Add<CDravRect>(0, 0, 1000, 500);
    // One selected part among the artwork is enough to refuse the whole command. Nothing is
    // combined from the rest of the selection.
    CDravPart* part = f.PlacePart(3000, 0);
    part->SetSelect(true);
    EXPECT_FALSE(f.drawing->ArtCommandEnabled(33148));
    // The command runs although its menu entry is disabled, so the handler needs its own check. It
    // explains itself with a message and one beep.
    f.drawing->OnCommand(33148);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, "The selected items are not all artwork.");
    EXPECT_EQ(f.messages.shown[0].caption, "Dravmont Error");
    EXPECT_EQ(f.messages.beeps.size(), 1u);
    part->SetSelect(false);
    EXPECT_TRUE(f.drawing->ArtCommandEnabled(33148));
    // Clearing removes the recorded refusal, so the single message counted below is the question
    // itself.
    f.messages.clear();
    f.messages.answer(platform::id::No);
    f.drawing->OnCommand(33148);
    // On No the question has been asked once and the page is as before: the rectangle is still
    // there and no art item was made.
    EXPECT_EQ(f.messages.shown.size(), 1u);
    EXPECT_TRUE(f.ArtItems().empty());
    EXPECT_EQ(f.Page().AllItems(&CDravRect::kClass).size(), 1u);
}

TEST(ArtToSymbol, NeedsSelectedArtworkAndSaysSoWithout)
{
    // The entry is offered only while some artwork is selected and nothing
    // else is.
    struct Case {
        const char* what;
        bool rectSelected;
        bool partSelected;
        bool enabled;
    };
    const Case cases[] = {
        {"nothing selected", false, false, false},
        {"only artwork selected", true, false, true},
        {"only a part selected", false, true, false},
        {"artwork and a part selected", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own drawing, since a selection left by one row would change what the
        // next one sees.
        ArtFixture f;
        f.Add<CDravRect>(0, 0, 1000, 500, c.rectSelected);
        CDravPart* part = f.PlacePart(3000, 0);
        part->SetSelect(c.partSelected);
        EXPECT_EQ(f.drawing->ArtCommandEnabled(33148), c.enabled);
    }
    // Run anyway (a key or a tool button), it tells why nothing happens.
    ArtFixture f;
    f.Add<CDravRect>(0, 0, 1000, 500, false);
    // Calls the handler directly, without the enabled check. It returns false and names the
    // missing selection, a different text from the one for a mixed selection.
    EXPECT_FALSE(f.drawing->OnArtToSymbol());
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, CDravDrawing::kNoArtworkSelectedMessage);
    EXPECT_TRUE(f.ArtItems().empty());
    EXPECT_EQ(f.Page().AllItems(&CDravRect::kClass).size(), 1u);
}

// ---- arrow heads, line width, fill ----

TEST(ArtAttributes, ArrowHeadsGoToSelectedLinesOrToTheDefaults)
{
    // The shell answers with type 2. A row tells where that 2 must end up: in the line's shape, in
    // the preferences, or nowhere.
    struct Case {
        const char* name;
        bool line, selected;
        int expectType; // of the line, -1 when none
        int defaultType;
    } cases[] = {
        {"no line: defaults", false, false, -1, 2},
        {"unselected line: nothing", true, false, 0, 0},
        {"selected line", true, true, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArtFixture f;
        CDravLine* line = c.line ? f.Add<CDravLine>(0, 0, 1000, 0, c.selected) : nullptr;
        // Read after Add, which makes an undo step of its own. What comes on top of it is the work
        // of the command.
        const int undoBefore = f.Page().UndoCount();
        ASSERT_TRUE(f.drawing->OnCommand(33156));
        EXPECT_EQ(f.app.Preferences().arrowType, c.defaultType);
        if (line) {
            auto* s = static_cast<symbols::CShapeLine*>(line->GetShape());
            EXPECT_EQ(s->m_arrowEnds, c.expectType);
            // An undo step may appear only when a line really changed. Otherwise the user would
            // have an Undo that does nothing.
            EXPECT_EQ(f.Page().UndoCount() > undoBefore, c.selected);
        }
    }
}

TEST(ArtAttributes, FillGoesToEverySelectedShapeInOneUndoGroup)
{
    ArtFixture f;
    CDravRect* rect = f.Add<CDravRect>(0, 0, 1000, 500);
    CDravLine* line = f.Add<CDravLine>(0, 0, 1000, 0);
    // Set directly on the shape, without an undo step, so that the dialog has a known value to
    // show and the undo below has one to return to.
    rect->GetShape()->m_fill = 1;
    f.shell.fill = 7; // anything beyond the three choices means line colour
    ASSERT_TRUE(f.drawing->OnCommand(33155));
    EXPECT_EQ(f.shell.shownFill, 1);
    EXPECT_EQ(rect->GetShape()->m_fill, 2);
    EXPECT_EQ(line->GetShape()->m_fill, 2);
    // A single undo has to restore both shapes, so the command must put all its changes in one
    // group. The line's earlier fill is not known here, only that it was not 2.
    ASSERT_TRUE(f.Page().Undo(&f.pageView));
    EXPECT_EQ(rect->GetShape()->m_fill, 1);
    EXPECT_NE(line->GetShape()->m_fill, 2);
}

TEST(ArtAttributes, LineWidthAndUnits)
{
    ArtFixture f;
    ASSERT_TRUE(f.drawing->OnCommand(33142));
    EXPECT_EQ(f.app.Preferences().penWidth, 70) << "no shape: the default changes";
    EXPECT_EQ(f.app.Preferences().penUnits, 1098);
    CDravRect* rect = f.Add<CDravRect>(0, 0, 1000, 500);
    f.shell.width = 35;
    ASSERT_TRUE(f.drawing->OnCommand(33154));
    // With a shape selected the width goes to the shape, and the default stays at 70 from the
    // first command. One run changes one or the other, not both.
    EXPECT_EQ(rect->GetShape()->m_penWidth, 35u);
    EXPECT_EQ(f.app.Preferences().penWidth, 70);
    f.shell.ok = false;
    // The shell writes 200 into the choice even though it reports Cancel, so the width stays at 35
    // only if the command looks at the result first.
    f.shell.width = 200;
    f.drawing->OnCommand(33154);
    EXPECT_EQ(rect->GetShape()->m_penWidth, 35u) << "Cancel changes nothing";
}

// ---- colours ----

TEST(ArtColors, EverySelectedShapeTakesTheChosenColours)
{
    ArtFixture f;
    CDravRect* first = f.Add<CDravRect>(0, 0, 1000, 500);
    CDravRect* second = f.Add<CDravRect>(2000, 0, 3000, 500);
    CDravRect* unselected = f.Add<CDravRect>(4000, 0, 5000, 500, false);
    f.shell.colours = {{ItemChars::artFillColor, 0x00FF00}};
    ASSERT_TRUE(f.drawing->OnCommand(33153));
    EXPECT_EQ(f.shell.colorsCaption, "Art Characteristics");
    for (CDravRect* r : {first, second}) {
        // A shape has a record of its own only while it differs from its layer. Null means that it
        // inherits, which is why the unselected shape is checked for null and not for a colour.
        ASSERT_NE(r->OwnCharacteristics(), nullptr);
        EXPECT_EQ((*r->OwnCharacteristics())[ItemChars::artFillColor], 0x00FF00u);
    }
    EXPECT_EQ(unselected->OwnCharacteristics(), nullptr);
    ASSERT_TRUE(f.Page().Undo(&f.pageView));
    EXPECT_EQ(first->OwnCharacteristics(), nullptr);
    EXPECT_EQ(second->OwnCharacteristics(), nullptr);
    // The layer's own colours again: the shapes inherit once more.
    ASSERT_TRUE(f.Page().Redo(&f.pageView));
    // Choosing exactly the layer's colour must remove the own record, not store a copy of it. With
    // a copy, the shape would keep the old colour when the layer's colour is changed later.
    f.shell.colours = {{ItemChars::artFillColor, (*f.Layer().GetCharacteristics())[ItemChars::artFillColor]}};
    // Makes sure that Redo brought the records back. Without them the null checks at the end would
    // pass even if the command did nothing.
    ASSERT_NE(first->OwnCharacteristics(), nullptr);
    first->SetSelect(true); // undo and redo leave items unselected
    second->SetSelect(true);
    f.drawing->OnCommand(33153);
    EXPECT_EQ(first->OwnCharacteristics(), nullptr);
    EXPECT_EQ(second->OwnCharacteristics(), nullptr);
}

TEST(ArtColors, ALabelEditsTheWordOfItsKind)
{
    ArtFixture f;
    CDravLabel* label = f.AddText(0, 0, "text");
    f.shell.colours = {{ItemChars::artTextColor, 0x0000FF}};
    ASSERT_TRUE(f.drawing->OnCommand(33153));
    EXPECT_EQ(f.shell.colorsCaption, "Label Characteristics");
    // The command tells the dialog which colour word belongs to this label, so the dialog can
    // offer that one.
    EXPECT_EQ(f.shell.colorsWord, int(ItemChars::artTextColor));
    ASSERT_NE(label->OwnCharacteristics(), nullptr);
    EXPECT_EQ((*label->OwnCharacteristics())[ItemChars::artTextColor], 0x0000FFu);
    f.shell.ok = false;
    f.shell.colours = {{ItemChars::artTextColor, 0x123456}};
    // The shell has already put the new colour into the working record when it cancels, so that
    // record must be a copy and not the label's own.
    f.drawing->OnCommand(33153);
    EXPECT_EQ((*label->OwnCharacteristics())[ItemChars::artTextColor], 0x0000FFu) << "Cancel changes nothing";
}

// ---- an item's own characteristics dialog ----

struct ColourDialogs : DialogServices {
    int Characteristics(const char* which, const ItemChars& inherited, ItemChars& edited) override
    {
        asked = which;
        // Starts from the inherited record and changes one word, so the result differs from the
        // layer exactly when colour differs from the layer's.
        edited = inherited;
        edited[ItemChars::partLineColor] = colour;
        return answer;
    }
    std::string asked;
    std::uint32_t colour = 0x00FF00;
    int answer = 1;
};

TEST(ItemCharacteristics, OwnRecordWhileItDiffersAndOneUndoStep)
{
    ArtFixture f;
    ColourDialogs dialogs;
    f.app.SetDialogServices(&dialogs);
    CDravPart* part = f.PlacePart(0, 0);
    part->EditCharacteristics(f.pageView);
    EXPECT_EQ(dialogs.asked, "Part Characteristics");
    ASSERT_NE(part->OwnCharacteristics(), nullptr);
    EXPECT_EQ((*part->OwnCharacteristics())[ItemChars::partLineColor], 0x00FF00u);
    // Placing the part and colouring it are separate steps, so this undo has to stop before the
    // placement.
    ASSERT_TRUE(f.Page().Undo(&f.pageView));
    EXPECT_EQ(part->OwnCharacteristics(), nullptr);
    EXPECT_EQ(f.Page().AllItems(&CDravPart::kClass).size(), 1u) << "the undo took only the colour back";
    ASSERT_TRUE(f.Page().Redo(&f.pageView));
    // The layer's colour again: the part inherits once more.
    dialogs.colour = (*f.Layer().GetCharacteristics())[ItemChars::partLineColor];
    // The edited record now equals the layer's, so the part must give up its own record and follow
    // the layer again.
    part->EditCharacteristics(f.pageView);
    EXPECT_EQ(part->OwnCharacteristics(), nullptr);
    // dialogs is declared after the fixture and destroyed before it, so the application must let
    // go of it here.
    f.app.SetDialogServices(nullptr);
}

// ---- connection dots, tools, help, parameters ----

TEST(DrawingTools, DotSizeRedrawsOnlyOnAChange)
{
    ArtFixture f;
    // This is the size already in force, so choosing it again is no change and needs no repaint.
    f.shell.dot = 1.0;
    f.drawing->OnCommand(33184);
    EXPECT_EQ(f.pageView.repaints, 0);
    f.shell.dot = 1.5;
    f.drawing->OnCommand(33184);
    // Still one repaint in total: the first run added none and the second exactly one.
    EXPECT_EQ(f.pageView.repaints, 1);
    EXPECT_DOUBLE_EQ(f.app.Preferences().dotSize, 1.5);
}

TEST(DrawingTools, MinimumPrintLineIsOneSettingSavedWithThePreferences)
{
    // Stored settings from an earlier run are removed before the fixture is made, and the section
    // is removed again at the end, so this test neither reads nor leaves anything in the profile.
    platform::deleteProfileSection(kEditorProfile, kPreferences);
    ArtFixture f;
    f.app.Preferences().minPrintLine = 25;
    f.shell.minPrint = 60;
    f.shell.ok = false;
    f.drawing->OnCommand(33121);
    EXPECT_EQ(f.app.Preferences().minPrintLine, 25) << "Cancel";
    f.shell.ok = true;
    f.drawing->OnCommand(33121);
    // The dialog must open with the present 25. The cancelled run before it was offered 60 as well
    // and must not have stored it.
    EXPECT_EQ(f.shell.shownMinPrint, 25);
    EXPECT_EQ(f.app.Preferences().minPrintLine, 60);
    f.drawing->OnSavePreferences();
    // The fallback is 0, so an entry that was never written cannot pass for the expected 60.
    EXPECT_EQ(platform::getProfileInt(kEditorProfile, kPreferences, "MinPrintLine", 0), 60);
    platform::deleteProfileSection(kEditorProfile, kPreferences);
}

TEST(DrawingTools, ParentAndProjectCommandsNeedTheirLinks)
{
    ArtFixture f;
    // Two separate conditions are at work: 33083 depends on the parent link, while 33084 and 33086
    // depend on the project. 33026 stays available without either.
    f.browser->projectName = "No Project";
    EXPECT_FALSE(f.drawing->CommandEnabled(33083)) << "a drawing opened on its own has no parent";
    EXPECT_FALSE(f.drawing->CommandEnabled(33084));
    EXPECT_FALSE(f.drawing->CommandEnabled(33086));
    EXPECT_TRUE(f.drawing->CommandEnabled(33026));
    ArtFixture parent;
    // The link holds a plain pointer to the other fixture's drawing, together with a number, so it
    // is good only while that fixture lives.
    f.shell.SetParentLink(f.drawing.get(), {parent.drawing.get(), 3});
    f.browser->projectName = "Project :: amp.DWG";
    EXPECT_TRUE(f.drawing->CommandEnabled(33083));
    EXPECT_TRUE(f.drawing->CommandEnabled(33084));
    EXPECT_TRUE(f.drawing->CommandEnabled(33086));
    // parent was declared after f and is destroyed first. The link is cleared so that the shell
    // does not keep a pointer to a drawing that is gone.
    f.shell.SetParentLink(f.drawing.get(), {});
    // Drawing Tree asks the browser object for its window, Export for the
    // export dialog; Export is offered wherever the command shows.
    ASSERT_TRUE(f.drawing->OnCommand(33084));
    // The fake counts calls by dispatch id, so a count of 1 shows that the command reached the
    // browser object once and was not handled elsewhere.
    EXPECT_EQ(f.browser->Count(79), 1);
    ASSERT_TRUE(f.drawing->OnCommand(33086));
    EXPECT_EQ(f.browser->Count(75), 1);
}

TEST(DrawingTools, BrowserToolsCallTheirMembers)
{
    ArtFixture f;
    // All four run before the counts are read, so a command that called a neighbour's member would
    // show up as a count of 2 beside a count of 0.
    for (int id : {33141, 33106, 33107, 33085})
        ASSERT_TRUE(f.drawing->OnCommand(id));
    EXPECT_TRUE(f.drawing->CommandEnabled(33085));
    // Import Spice Model is offered wherever the command shows.
    EXPECT_TRUE(f.drawing->CommandEnabled(33107));
    EXPECT_EQ(f.browser->Count(81), 1);
    EXPECT_EQ(f.browser->Count(106), 1);
    EXPECT_EQ(f.browser->Count(88), 1);
    EXPECT_EQ(f.browser->Count(89), 1);
}

TEST(DrawingTools, HelpOnTheItemUnderTheCursor)
{
    ArtFixture f;
    CDravRect* rect = f.Add<CDravRect>(0, 0, 1000, 500);
    CDravOval* oval = f.Add<CDravOval>(0, 0, 1000, 500);
    CDravLabel* text = f.AddText(0, 0, "t");
    CDravPart* part = f.PlacePart(3000, 0, 0, 7);
    // Without an item under the cursor nothing is shown, and false tells the caller so.
    EXPECT_FALSE(f.drawing->ShowItemHelp(nullptr));
    EXPECT_TRUE(f.drawing->ShowItemHelp(rect));
    EXPECT_TRUE(f.drawing->ShowItemHelp(oval));
    EXPECT_TRUE(f.drawing->ShowItemHelp(text));
    // For artwork the help topic is 0x10000 plus a command number that differs by class: 33139 for
    // the rectangle, 33138 for the oval, 32780 for the text. The shell records the topics in the
    // order they were asked for.
    const std::vector<std::int32_t> expected = {0x10000 + 33139, 0x10000 + 33138, 0x10000 + 32780};
    EXPECT_EQ(f.shell.HelpTopicsShown(), expected);
    // Help for a part goes to the browser object instead of a shell topic, so it is checked by the
    // call count.
    EXPECT_TRUE(f.drawing->ShowItemHelp(part));
    EXPECT_EQ(f.browser->Count(121), 1);
}

TEST(DrawingTools, ParameterTextsOfPagesStartOnNewLines)
{
    ArtFixture f;
    // Puts the label straight on the page's current layer, without the undo list. The page
    // therefore needs a layer before this is called.
    auto add = [&](CDravPage& page, const std::string& text) {
        auto label = std::make_unique<CDravLabel>(page.CurrentLayer(), 0, 0, kLabelFree);
        label->SetText(text, 0);
        page.CurrentLayer()->AddItem(std::move(label));
    };
    add(f.Page(), "* Parameters\r\n.param a=1");
    auto second = std::make_unique<CDravPage>(f.drawing.get(), 2);
    auto layer = std::make_unique<CDravLayer>();
    // The new page's layer takes the same number as the first page's, because a layer number means
    // the same layer on all pages of the drawing.
    layer->ConstructOnPage(second.get(), f.Layer().m_number);
    second->AddLayer(std::move(layer));
    // Fetched before the move below hands the page to the drawing and leaves second empty.
    CDravPage* page2 = second.get();
    ASSERT_TRUE(f.drawing->InsertPage(std::move(second)));
    add(*page2, "* Parameters\r\n.param b=2");
    const std::string one = f.Page().GetParameterText();
    const std::string two = page2->GetParameterText();
    // If both texts were empty, the comparison at the end would only check the line break between
    // them.
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    // The texts are joined in page order with one line break between them. Without it the last
    // line of one page, such as ".param a=1", would run into the first line of the next.
    EXPECT_EQ(f.drawing->GetParametersText(), one + "\r\n" + two);
}

} // namespace
} // namespace schematic
