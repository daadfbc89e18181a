// The commands that open the symbol editor, with a recording symbol editor
// in its place, and the message a program without one gives.
#include "schematic/shell/symbol_edit_commands.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/editor_services.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/symedit/symbol_edit_commands_launcher.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_rect.h"
#include "symbols/symbol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

// Records every call in one log, in order, with what each request carried.
struct RecordingEditor : symedit::SymbolEditorLauncher {
    // The request is logged and kept before the result is decided, so a refused one can still be
    // checked. Only a successful call marks the editor as open.
    bool Open(symedit::SymbolEditorMode mode, const symedit::SymbolEditorRequest& request) override
    {
        using symedit::SymbolEditorMode;
        last = request;
        switch (mode) {
        case SymbolEditorMode::FreeSymbol:
            // The path is quoted so that a new, empty symbol is readable in the log as ''. A
            // request with a library names the library and the stream instead.
            log.push_back(request.library.empty() ? "open free '" + request.path + "'"
                                                  : "open free library " + request.library + " " + request.stream);
            break;
        case SymbolEditorMode::DrawingPartSymbol: log.push_back("open part"); break;
        case SymbolEditorMode::SubdrawingSymbol:
            log.push_back("open subdrawing " + std::to_string(request.pinCount));
            break;
        case SymbolEditorMode::AutomaticBoxSymbol:
            log.push_back("open box " + std::to_string(request.pinNames.size()));
            break;
        }
        // Requests without a path pass unless failOpen is set: new symbols, part symbols,
        // subdrawings and library streams. Of the paths only lib/ok.sym opens, so the other two
        // entries of the recent list are refused.
        if (failOpen || (!request.path.empty() && request.path != "lib/ok.sym"))
            return false;
        open = true;
        return true;
    }
    bool IsOpen() const override { return open; }
    void BringForward() override { log.push_back("forward"); }
    void Activate() override { log.push_back("activate"); }

    std::vector<std::string> log;
    bool open = false;
    bool failOpen = false;
    symedit::SymbolEditorRequest last;
};

class SymbolEditCommandsTest : public ::testing::Test {
protected:
    // Three pins, so that a pin count taken from the symbol itself shows up as 3 in the log and
    // differs from the counts the tests pass in.
    SymbolEditCommandsTest()
    {
        symbol.m_pins.push_back(std::make_unique<symbols::CShapePin>());
        symbol.m_pins.push_back(std::make_unique<symbols::CShapePin>());
        symbol.m_pins.push_back(std::make_unique<symbols::CShapePin>());
    }
    // The callbacks capture the fixture and read its fields when they are called. A test can
    // therefore change the active view, the selection or the chosen file after the commands were
    // built.
    SymbolCommandHost Host()
    {
        SymbolCommandHost host;
        host.activeView = [this] { return active; };
        // Another drawing than the fixture's has no selection, so asking about the wrong one
        // yields null.
        host.selectedPartSymbol = [this](CDravDrawing& d) { return &d == &drawing ? selected : nullptr; };
        host.promptSymbolFile = [this]() -> std::optional<std::string> {
            // The mode is sampled while the prompt is up, because it is off again once the command
            // returns. Tests that build their own commands object leave the member null, and then
            // false is recorded.
            modeDuringPrompt = commands ? commands->SymbolMode() : false;
            return chosen;
        };
        host.openFile = [this](const std::string& path) { opened.push_back(path); };
        return host;
    }

    platform::ScopedRecordingMessages messages;
    CDravApp app;
    // The drawing is built from the app, so the app has to be declared before it.
    CDravDrawing drawing{app, nullptr, nullptr, false};
    CDravSymbol symbol;
    CDravSymbol* selected = nullptr;
    // Only the address of this int counts: it identifies the view, and the tests compare the
    // launching view with it.
    int view = 0;
    ActiveDrawingView active{&view, &drawing};
    std::optional<std::string> chosen;
    bool modeDuringPrompt = false;
    std::vector<std::string> opened;
    // The commands work on this very list, so a removed entry is seen here. The entry at index i
    // belongs to the command id kFirstRecentSymbolCommand + i.
    std::vector<std::string> recent{"lib/ok.sym", "lib/deleted.sym", "lib/other.sym"};
    RecordingEditor editor;
    // Declared last and so destroyed first, while the editor and the recent list it was given
    // still exist.
    std::unique_ptr<SymbolEditCommands> commands;
};

TEST_F(SymbolEditCommandsTest, EditSymbolEditsTheSelectedPartsSymbolOfTheActiveView)
{
    selected = &symbol;
    commands = std::make_unique<SymbolEditCommands>(Host(), &editor, recent);
    commands->OnEditSymbol();
    EXPECT_EQ(editor.log, (std::vector<std::string>{"open part"}));
    EXPECT_EQ(editor.last.launchingView, &view) << "the active view launched it";
    EXPECT_EQ(editor.last.drawing, &drawing);
    EXPECT_EQ(editor.last.symbol, &symbol);
}

TEST_F(SymbolEditCommandsTest, WithoutSomethingToEditTheEditorComesForward)
{
    struct Case {
        const char* name;
        bool viewActive;
        bool editorOpen;
        // The log expected from the one call each case makes.
        std::vector<std::string> log;
    } const cases[] = {
        {"nothing selected, no editor yet", true, false, {"open free ''"}},
        {"nothing selected, editor open", true, true, {"forward"}},
        {"no active view", false, true, {"forward"}},
    };
    for (const Case& c : cases) {
        // The log and the open flag carry over from one case to the next, and the first case's
        // successful Open sets the flag, so both are set anew each time.
        editor.log.clear();
        editor.open = c.editorOpen;
        active.view = c.viewActive ? &view : nullptr;
        // With no active view a symbol is selected on purpose: the editor then comes forward
        // because the view is missing, not because there is nothing to edit.
        selected = c.viewActive ? nullptr : &symbol;
        SymbolEditCommands edit(Host(), &editor, recent);
        // Null symbol and drawing mean the active view's selection. The result is 0 in all three
        // cases, even where an empty editor was opened, since no symbol was taken up for editing.
        EXPECT_EQ(edit.OpenSymbolInEditor(nullptr, nullptr, 0), 0) << c.name;
        EXPECT_EQ(editor.log, c.log) << c.name;
    }
}

TEST_F(SymbolEditCommandsTest, SubdrawingSymbolsAndBoxSymbols)
{
    commands = std::make_unique<SymbolEditCommands>(Host(), &editor, recent);
    EXPECT_EQ(commands->OpenSymbolInEditor(&symbol, &drawing, 0), 1);
    EXPECT_EQ(editor.log, (std::vector<std::string>{"open subdrawing 3"})) << "pin count 0: the symbol's own";
    EXPECT_EQ(editor.last.drawing, &drawing);
    EXPECT_EQ(editor.last.symbol, &symbol);
    EXPECT_EQ(editor.last.launchingView, &view);

    editor.log.clear();
    commands->OpenSymbolInEditor(&symbol, &drawing, 5);
    EXPECT_EQ(editor.log, (std::vector<std::string>{"open subdrawing 5"}));

    editor.log.clear();
    // There is no symbol yet, so the pin count comes from the names: two names, two pins.
    commands->NewBoxSymbol(drawing, {"IN", "OUT"});
    EXPECT_EQ(editor.log, (std::vector<std::string>{"open subdrawing 2"})) << "the wizard's box, in the window";
    EXPECT_EQ(editor.last.symbol, nullptr);
    EXPECT_EQ(editor.last.pinNames, (std::vector<std::string>{"IN", "OUT"}));
    EXPECT_EQ(editor.last.pinCount, 2);
    EXPECT_EQ(editor.last.drawing, &drawing);

    editor.log.clear();
    // Library and stream travel in fields of their own and the path stays empty.
    commands->LoadSymbolIntoEditor("lib/parts.sym", "R", nullptr);
    EXPECT_EQ(editor.log, (std::vector<std::string>{"open free library lib/parts.sym R"}));

    editor.log.clear();
    editor.failOpen = true;
    EXPECT_EQ(commands->OpenSymbolInEditor(&symbol, &drawing, 0), 0);
    // A symbol without a drawing is requested as a part symbol, not as a subdrawing's, which is
    // why the second log entry differs from the first.
    EXPECT_EQ(commands->OpenSymbolInEditor(&symbol, nullptr, 0), 0);
    EXPECT_EQ(editor.log, (std::vector<std::string>{"open subdrawing 3", "open part"}));
    EXPECT_TRUE(messages.shown.empty()) << "the editor reports that itself";
}

// A part's symbol goes into the editor after "New Symbol Source": the
// choice travels with the request; Cancel opens nothing. A subdrawing's
// symbol is not asked about.
TEST_F(SymbolEditCommandsTest, EditSymbolAsksWhereTheNewSymbolComesFrom)
{
    // The callback holds references to these two locals, so changing the answer later takes effect
    // in the same commands object.
    std::optional<symedit::SymbolSource> answer;
    int asked = 0;
    SymbolCommandHost host = Host();
    host.askSymbolSource = [&] {
        ++asked;
        return answer;
    };
    selected = &symbol;
    SymbolEditCommands edit(std::move(host), &editor, recent);
    EXPECT_EQ(edit.OpenSymbolInEditor(nullptr, nullptr, 0), 0);
    // Cancelling does not even bring the editor forward, unlike a call with nothing selected.
    EXPECT_TRUE(editor.log.empty()) << "cancelled";
    for (const symedit::SymbolSource source :
         {symedit::SymbolSource::ModifyCurrent, symedit::SymbolSource::Wizard, symedit::SymbolSource::Library}) {
        answer = source;
        EXPECT_EQ(edit.OpenSymbolInEditor(nullptr, nullptr, 0), 1);
        EXPECT_EQ(editor.last.source, source);
    }
    EXPECT_EQ(edit.OpenSymbolInEditor(&symbol, &drawing, 0), 1);
    // One cancelled question and three answered ones make 4; the subdrawing call just before adds
    // none.
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(editor.log.back(), "open subdrawing 3");
}

TEST_F(SymbolEditCommandsTest, OpenSymbolPromptsInSymbolModeAndCancelActivatesTheEditor)
{
    commands = std::make_unique<SymbolEditCommands>(Host(), &editor, recent);
    chosen = "/home/u/lib/parts.sym";
    commands->OnOpenSymbol();
    // The mode has to be on while the prompt runs and off afterwards, also when the prompt is
    // cancelled, as the last check of this test shows.
    EXPECT_TRUE(modeDuringPrompt);
    EXPECT_FALSE(commands->SymbolMode());
    EXPECT_EQ(opened, (std::vector<std::string>{"/home/u/lib/parts.sym"}));

    chosen.reset();
    commands->OnOpenSymbol();
    EXPECT_TRUE(editor.log.empty()) << "cancelled, no editor: nothing to activate";
    // The same cancel, now with an open editor: the window is activated, and no open request is
    // logged.
    editor.open = true;
    commands->OnOpenSymbol();
    EXPECT_EQ(editor.log, (std::vector<std::string>{"activate"}));
    EXPECT_FALSE(commands->SymbolMode());
}

TEST_F(SymbolEditCommandsTest, ARecentSymbolThatCannotBeOpenedLeavesTheList)
{
    commands = std::make_unique<SymbolEditCommands>(Host(), &editor, recent);
    // Id first + 1 is index 1, lib/deleted.sym. The editor refuses that path, the entry is erased,
    // and lib/other.sym moves up to index 1.
    commands->OnOpenRecentSymbol(kFirstRecentSymbolCommand + 1);
    EXPECT_EQ(recent, (std::vector<std::string>{"lib/ok.sym", "lib/other.sym"}));
    EXPECT_EQ(editor.log, (std::vector<std::string>{"open free 'lib/deleted.sym'"}));
    commands->OnNewSymbol();
    EXPECT_EQ(editor.log.back(), "open free ''");
    commands->OnOpenRecentSymbol(kFirstRecentSymbolCommand);
    EXPECT_EQ(recent.size(), 2u) << "opened: kept";
    // Only two entries are left, so index 7 names none of them; the next id lies beyond the range
    // of recent commands altogether.
    commands->OnOpenRecentSymbol(kFirstRecentSymbolCommand + 7);
    commands->OnOpenRecentSymbol(kLastRecentSymbolCommand + 1);
    EXPECT_EQ(recent.size(), 2u) << "ids past the list change nothing";
}

TEST_F(SymbolEditCommandsTest, WithoutTheSymbolEditorEveryCommandSaysSo)
{
    selected = &symbol;
    SymbolEditCommands none(Host(), nullptr, recent);
    none.OnEditSymbol();
    none.OnNewSymbol();
    none.OnOpenSymbol();
    none.NewBoxSymbol(drawing, {"A"});
    none.LoadSymbolIntoEditor("lib/parts.sym", "R", nullptr);
    // This entry is the one that a failed open would remove. Without an editor the command stops
    // before that, so the list keeps its three entries.
    none.OnOpenRecentSymbol(kFirstRecentSymbolCommand + 1);
    // Six commands, one message each. The check is fatal so that the loop does not run over a
    // wrong list.
    ASSERT_EQ(messages.shown.size(), 6u);
    for (const auto& shown : messages.shown) {
        EXPECT_EQ(shown.text, kSymbolEditorMissing);
        EXPECT_EQ(shown.caption, "Dravmont");
    }
    EXPECT_EQ(recent.size(), 3u) << "the list stays: the file was not tried";
    EXPECT_TRUE(opened.empty());
}

// The model's view of the drawing's first page, at zoom 2, snapping to
// multiples of 100 view units.
struct FirstPageView : CDravView {
    explicit FirstPageView(CDravDrawing& d) : drawing(d) {}
    // The page belongs to the drawing. The drawing needs at least one page, so the tests call
    // OnNewDocument before they use the view.
    CDravPage* GetPage() const override { return drawing.Pages().front().get(); }
    double GetZoom() const override { return 2.0; }
    void InvalidateItemInAllPanes(CDravDrwgItem&) override { ++invalidated; }
    // Integer division drops the remainder toward zero, so -4520 becomes -4500 and not -4600.
    Point32 SnapPointForTool(Point32 p) override { return {p.x / 100 * 100, p.y / 100 * 100}; }
    CDravDrawing& drawing;
    int invalidated = 0;
};

// Pins sit on the line y = 0, 500 apart: three of them at x = 0, 500 and 1000. Bounds and end
// point are set by hand, as the shapes are pushed straight into the lists. The end point decides
// how far the placement point moves on.
std::unique_ptr<CDravSymbol> SymbolWithPins(std::size_t pins, Point32 end)
{
    auto made = std::make_unique<CDravSymbol>();
    made->m_shapes.push_back(std::make_unique<symbols::CShapeRect>(Point32{0, 0}, 1000, -500));
    for (std::size_t i = 0; i < pins; ++i)
        made->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{static_cast<std::int32_t>(i) * 500, 0}));
    made->m_bounds = {0, 0, 1000, -500};
    made->m_endPoint = end;
    return made;
}

TEST_F(SymbolEditCommandsTest, ArtGoesOnTheCurrentLayerAtThePlacementPointWhichMovesOn)
{
    drawing.OnNewDocument();
    FirstPageView pageView(drawing);
    Point32 place{2000, -4000}; // view units: (1000, -2000) in the drawing
    // The first function reads the placement point and the second stores the new one. Both refer
    // to the local, so the test sees the move.
    DrawingSymbolTarget target(drawing, pageView, {[&place] { return place; }, [&place](Point32 p) { place = p; }});
    ASSERT_EQ(target.PlaceArt(SymbolWithPins(0, {1530, -260})), symedit::PlaceArtResult::Placed);
    CDravPage& page = *drawing.Pages().front();
    const std::vector<CDravDrwgItem*> art = page.AllItems(&CDravArt::kClass);
    ASSERT_EQ(art.size(), 1u);
    EXPECT_EQ(art[0]->m_x, 1000);
    EXPECT_EQ(art[0]->m_y, -2000);
    EXPECT_EQ(art[0]->m_partId, -1);
    EXPECT_EQ(art[0]->m_layer, page.CurrentLayer());
    // The symbol was handed over with the call, and the drawing now holds it for the art item.
    EXPECT_TRUE(drawing.HoldsSymbol(art[0]->m_symbol));
    EXPECT_EQ(pageView.invalidated, 1);
    // (1000 + 1530, -2000 - 260) at zoom 2, snapped.
    EXPECT_EQ(place, (Point32{5000, -4500}));
    EXPECT_TRUE(drawing.IsModified());
}

TEST_F(SymbolEditCommandsTest, ReplacingTakesOnlyASymbolOfTheSamePinCount)
{
    drawing.OnNewDocument();
    CDravPage& page = *drawing.Pages().front();
    CDravSymbol* old = drawing.InternSymbol(SymbolWithPins(2, {}));
    auto part = std::make_unique<CDravPart>();
    part->ConstructOnLayer(page.CurrentLayer(), old, 3);
    part->m_rect = part->CalcBoundingRect();
    // Kept before the part is moved into the page, to look at its symbol later on.
    CDravPart* placed = part.get();
    page.AddItemWithUndo(std::move(part), 0);
    // The part was added by hand, so the use of its symbol is entered by hand too.
    drawing.AddSymbolUse(old, 1);
    FirstPageView pageView(drawing);
    // Replacing needs no placement point, so the placement functions are left out.
    DrawingSymbolTarget target(drawing, pageView, {});

    // Three pins against two: the call returns false and the part keeps the symbol it had.
    EXPECT_FALSE(target.ReplaceSymbol(SymbolWithPins(3, {}), *old, "", symedit::ReplaceScope::AllItemsOfTheSymbol));
    EXPECT_EQ(placed->m_symbol, old);
    EXPECT_TRUE(
        target.ReplaceSymbol(SymbolWithPins(2, {}), *old, "lib.sym\\Q", symedit::ReplaceScope::AllItemsOfTheSymbol));
    // The part now points to another symbol object that has the same number of pins.
    EXPECT_NE(placed->m_symbol, old);
    EXPECT_EQ(placed->m_symbol->m_pins.size(), 2u);
}

} // namespace
} // namespace schematic
