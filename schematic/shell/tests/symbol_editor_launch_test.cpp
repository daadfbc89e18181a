// The symbol commands of the schematic editor opening the real symbol
// editor window (offscreen), one mode after another, and what comes back
// from the editor to the drawing: a replaced part symbol, art placed, a
// subdrawing's symbol, a box built without a window.
#include "schematic/shell/symbol_edit_commands.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/config.h"
#include "schematic/model/editor_services.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/symedit/tests/symbol_doc_fixture.h"
#include "schematic/symedit/ui/symbol_edit_frame.h"
#include "schematic/symedit/ui/symbol_editor_window.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_rect.h"
#include "symbols/tests/scratch_files.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

// The editor is a real window even offscreen, and Qt needs a QApplication before the first widget
// is made.
KORVALEN_TEST_APPLICATION(QApplication);

using symedit::CSymbolEditFrame;
using symedit::SymbolEditCommand;

// The drawing's first page as the editor's symbols reach it.
struct LaunchPageView : CDravView {
    explicit LaunchPageView(CDravDrawing& d) : drawing(d) {}
    // The fixture creates the first page in its constructor, before anything asks the view for it.
    CDravPage* GetPage() const override { return drawing.Pages().front().get(); }
    CDravDrawing& drawing;
};

// A symbol of a rectangle and pins along its top.
std::unique_ptr<CDravSymbol> BoxWithPins(std::size_t pins)
{
    // Pins are 1000 apart, so three of them, at x = 0, 1000 and 2000, just span the rectangle's
    // width. The bounds are set by hand to match the rectangle.
    auto made = std::make_unique<CDravSymbol>();
    made->m_shapes.push_back(std::make_unique<symbols::CShapeRect>(Point32{0, 0}, 2000, -1000));
    for (std::size_t i = 0; i < pins; ++i)
        made->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{static_cast<std::int32_t>(i) * 1000, 0}));
    made->m_bounds = {0, 0, 2000, -1000};
    return made;
}

class SymbolEditorLaunch : public ::testing::Test {
protected:
    // The drawing is made ready first, with one page and one selected part of a two-pin symbol.
    // Then comes the editor, whose callbacks reach into the fixture, and last the commands, which
    // take a pointer to the editor.
    SymbolEditorLaunch() : scratch_("symbol_editor_launch")
    {
        drawing_.OnNewDocument();
        partSymbol_ = drawing_.InternSymbol(BoxWithPins(2));
        auto part = std::make_unique<CDravPart>();
        part->ConstructOnLayer(Page().CurrentLayer(), partSymbol_, 3);
        part->m_rect = part->CalcBoundingRect();
        // Kept before the part is moved into the page, so that the tests can follow its symbol.
        part_ = part.get();
        Page().AddItemWithUndo(std::move(part), 0);
        drawing_.AddSymbolUse(partSymbol_, 1);
        // This host is given no selectedPartSymbol function, so the part's own selected flag is
        // what leads the commands to its symbol.
        part_->m_selected = true;

        symedit::SymbolEditorEnvironment env;
        env.docSettings.userSymbolFolder = scratch_.Path("MySym");
        // Asked each time the editor needs a drawing, and answered with a new target. Null means
        // that no drawing is active, which is how a test gets the refusal of Place Art.
        env.activeDrawing = [this]() -> std::unique_ptr<symedit::SymbolDrawingTarget> {
            if (!drawingActive_)
                return nullptr;
            DrawingSymbolTarget::Placement placement;
            // The point is fixed, and no function to store the next one is given.
            placement.point = [] { return Point32{4000, -4000}; };
            return std::make_unique<DrawingSymbolTarget>(drawing_, view_, placement);
        };
        // Only the fixture's drawing counts as open, and only while the flag is set. Clearing the
        // flag lets a test act as if the drawing had been closed with the editor still up.
        env.drawingOpen = [this](const CDravDrawing* d) { return d == &drawing_ && drawingOpen_; };
        env.addToRecentSymbols = [this](const std::string& path) { added_.push_back(path); };
        env.showDrawing = [this] { ++drawingShown_; };
        editor_ = std::make_unique<symedit::CSymbolEditorWindow>(std::move(env));
        // Runs for a frame as it is made and gives it ready answers, so the wizard and the replace
        // question need no user.
        editor_->onFrameMade = [this](CSymbolEditFrame& frame) {
            frame.wizardAnswer = [](const std::vector<std::string>& names) {
                std::vector<std::string> named = names;
                // Empty names are filled by position and given ones are kept: {"", "OUT"} becomes
                // {"P1", "OUT"}.
                for (std::size_t i = 0; i < named.size(); ++i)
                    if (named[i].empty())
                        named[i] = "P" + std::to_string(i + 1);
                return std::optional(symbols::AutomaticBoxDescription(named));
            };
            frame.commandAnswers.replaceScope = [] { return symedit::ReplaceScope::AllItemsOfTheSymbol; };
        };

        SymbolCommandHost host;
        // With the flag cleared the view is null while the drawing is still named; the flag is
        // read at each call, so a test can switch it midway.
        host.activeView = [this] { return ActiveDrawingView{drawingActive_ ? &view_ : nullptr, &drawing_}; };
        host.askSymbolSource = [this] { return source_; };
        commands_ = std::make_unique<SymbolEditCommands>(std::move(host), editor_.get(), recent_);
    }
    ~SymbolEditorLaunch() override
    {
        // The commands hold a plain pointer to the editor, so they go first. The editor goes next,
        // while the drawing, the view and the lists its callbacks use still exist.
        commands_.reset();
        editor_.reset();
    }

    CDravPage& Page() { return *drawing_.Pages().front(); }
    CSymbolEditFrame& Frame()
    {
        EXPECT_TRUE(editor_->IsOpen());
        // The frame is fetched at each call and not stored, as a window can be closed and another
        // one opened within a test.
        return *editor_->Frame();
    }
    // A library holding the stream R: a rectangle and three pins.
    std::string LibraryWithR()
    {
        const std::string library = scratch_.Path("parts.sym");
        symedittest::RecordingDocHost host;
        // DoSave below gets only the library's path; the stream to write is named here.
        host.streamName = "R";
        symedit::CSymbolDoc doc(symedit::SymbolDocSettings{}, &host);
        doc.Symbol().LoadFrom(*BoxWithPins(3));
        // The symbol was loaded straight into the document, so the document is marked as changed
        // by hand before it is saved.
        doc.SetModifiedFlag(true);
        EXPECT_TRUE(doc.DoSave(library, true));
        // The path comes back without the stream; tests that need the full name append a backslash
        // and R.
        return library;
    }

    testsupport::TemporaryHive hive_;
    platform::ScopedRecordingMessages messages_;
    symtestfiles::ScratchFolder scratch_;
    CDravApp app_;
    CDravDrawing drawing_{app_, nullptr, nullptr, false};
    LaunchPageView view_{drawing_};
    // Neither pointer owns anything: the drawing keeps the symbol and the page keeps the part.
    CDravSymbol* partSymbol_ = nullptr;
    CDravPart* part_ = nullptr;
    bool drawingActive_ = true;
    bool drawingOpen_ = true;
    std::optional<symedit::SymbolSource> source_ = symedit::SymbolSource::ModifyCurrent;
    std::vector<std::string> recent_;
    std::vector<std::string> added_;
    int drawingShown_ = 0;
    std::unique_ptr<symedit::CSymbolEditorWindow> editor_;
    std::unique_ptr<SymbolEditCommands> commands_;
};

TEST_F(SymbolEditorLaunch, NewSymbolOpensAnEmptyUntitledWindow)
{
    // Building the editor object opens no window; the first command does.
    EXPECT_FALSE(editor_->IsOpen());
    commands_->OnNewSymbol();
    ASSERT_TRUE(editor_->IsOpen());
    EXPECT_TRUE(Frame().Document().Symbol().m_shapes.empty());
    EXPECT_TRUE(Frame().Document().PathName().empty());
    // indexOf gives -1 when the text is not found, so anything else means that the title contains
    // it.
    EXPECT_NE(Frame().windowTitle().indexOf("Untitled"), -1) << Frame().windowTitle().toStdString();
    EXPECT_NE(Frame().windowTitle().indexOf("Dravmont Symbol Editor"), -1);
}

TEST_F(SymbolEditorLaunch, LibrarySymbolsOpenFromRecentFilesAndFromTheDrawing)
{
    const std::string library = LibraryWithR();
    // An entry is the library's path, a backslash and the stream name. The second entry names a
    // library that was never written.
    recent_ = {library + "\\R", scratch_.Path("gone.sym") + "\\R"};
    commands_->OnOpenRecentSymbol(kFirstRecentSymbolCommand);
    ASSERT_TRUE(editor_->IsOpen());
    EXPECT_EQ(Frame().Document().StreamName(), "R");
    // The stream is split off the entry, so the path names the library alone.
    EXPECT_EQ(Frame().Document().PathName(), library) << "a save goes back into the same library";
    EXPECT_EQ(Frame().Document().Symbol().m_pins.size(), 3u);
    EXPECT_NE(Frame().windowTitle().indexOf("parts.sym\\R"), -1) << Frame().windowTitle().toStdString();
    EXPECT_EQ(added_, (std::vector<std::string>{library + "\\R"}));

    // Changed and saved without any question: the library and stream it came from.
    Frame().Document().Symbol().AddShape(std::make_unique<symbols::CShapeRect>(Point32{30000, -30000}, 500, -500),
                                         false, nullptr);
    Frame().Document().SetModifiedFlag(true);
    // The document knows its library and stream, so the save needs no answer from the test. A
    // cleared modified flag shows that it went through.
    Frame().Command(symedit::kCmdSaveSymbol)->trigger();
    EXPECT_FALSE(Frame().Document().IsModified());
    // The drawing's automation names the library as drawings store paths.
    std::string stored = library;
    // Only the last slash is replaced, the one before the file name. The load must still find the
    // same library.
    stored[stored.rfind('/')] = '\\';
    commands_->LoadSymbolIntoEditor(stored, "R", nullptr, &drawing_);
    // The box's rectangle and the one added before the save make two shapes.
    EXPECT_EQ(Frame().Document().Symbol().m_shapes.size(), 2u) << "the saved rectangle came back";
    EXPECT_EQ(Frame().Document().StreamName(), "R");
    EXPECT_NE(Frame().windowTitle().indexOf("parts.sym\\R"), -1) << Frame().windowTitle().toStdString();
    // The text after << is evaluated only when the check fails, and then the list has a first
    // entry.
    EXPECT_TRUE(messages_.shown.empty()) << messages_.shown.front().text;

    // A recent file that no longer opens leaves the list and the window.
    commands_->OnOpenRecentSymbol(kFirstRecentSymbolCommand + 1);
    EXPECT_EQ(recent_, (std::vector<std::string>{library + "\\R"}));
    EXPECT_TRUE(editor_->IsOpen()) << "the window was open before: it stays, with its symbol";
    editor_->Frame()->close();
    // The window was closed just before, so this open has to make a new one. The next id is past
    // the one entry left and must not disturb it.
    commands_->OnOpenRecentSymbol(kFirstRecentSymbolCommand);
    commands_->OnOpenRecentSymbol(kFirstRecentSymbolCommand + 5);
    EXPECT_TRUE(editor_->IsOpen());
}

TEST_F(SymbolEditorLaunch, ARefusedSaveQuestionKeepsTheChangedSymbol)
{
    commands_->OnNewSymbol();
    Frame().Document().Symbol().AddShape(std::make_unique<symbols::CShapeRect>(Point32{30000, -30000}, 500, -500),
                                         false, nullptr);
    // The flag is what makes the editor ask about saving before it takes another symbol.
    Frame().Document().SetModifiedFlag(true);
    CSymbolEditFrame* first = editor_->Frame();
    // The answer is set before the command, because the question comes up inside the call.
    messages_.answer(platform::id::Cancel);
    EXPECT_EQ(commands_->OpenSymbolInEditor(nullptr, nullptr, 0), 0);
    EXPECT_EQ(editor_->Frame(), first);
    EXPECT_EQ(Frame().Document().Symbol().m_shapes.size(), 1u);
    // Still null, so the refused call did not tie the document to the part's symbol either.
    EXPECT_TRUE(Frame().Document().m_sourceSymbol == nullptr);
    // No drops the unsaved rectangle, and the call goes on to load the part's symbol.
    messages_.answer(platform::id::No);
    EXPECT_EQ(commands_->OpenSymbolInEditor(nullptr, nullptr, 0), 1);
    EXPECT_EQ(editor_->Frame(), first) << "the open window takes the next symbol";
    EXPECT_EQ(Frame().Document().m_sourceSymbol, partSymbol_);
}

TEST_F(SymbolEditorLaunch, EditSymbolEndsInReplaceOnDrawing)
{
    ASSERT_EQ(commands_->OpenSymbolInEditor(nullptr, nullptr, 0), 1);
    symedit::CSymbolDoc& doc = Frame().Document();
    EXPECT_EQ(doc.m_sourceSymbol, partSymbol_);
    EXPECT_EQ(doc.Symbol().m_pins.size(), 2u);
    EXPECT_EQ(doc.Symbol().m_shapes.size(), 1u);
    EXPECT_FALSE(Frame().Command(symedit::kCmdReplaceOnDrawing)->isEnabled()) << "nothing changed yet";

    doc.Symbol().AddShape(std::make_unique<symbols::CShapeRect>(Point32{30000, -30000}, 500, -500), false, nullptr);
    doc.SetModifiedFlag(true);
    // The symbol was changed directly and not through a command, so the enabled states have to be
    // brought up to date before they are read.
    Frame().RefreshCommands();
    ASSERT_TRUE(Frame().Command(symedit::kCmdReplaceOnDrawing)->isEnabled());
    EXPECT_TRUE(Frame().RunEditCommand(SymbolEditCommand::ReplaceOnDrawing));
    // The part must point to another symbol object. Its two shapes are the box's rectangle and the
    // one just added.
    ASSERT_NE(part_->m_symbol, partSymbol_);
    EXPECT_EQ(part_->m_symbol->m_shapes.size(), 2u) << "the part shows the edited symbol";
    EXPECT_FALSE(Frame().Command(symedit::kCmdReplaceOnDrawing)->isEnabled()) << "once only";
}

TEST_F(SymbolEditorLaunch, ReplaceIsOfferedOnlyWhileThePartsSymbolCanTakeIt)
{
    struct Case {
        const char* name;
        bool addPin;
        bool drawingStaysOpen;
        bool enabled;
    } const cases[] = {
        {"a changed symbol", false, true, true},
        {"a pin more", true, true, false},
        {"its drawing closed", false, false, false},
    };
    for (const Case& c : cases) {
        // Each case opens with the drawing present, because the last one takes it away only after
        // the symbol is loaded.
        drawingOpen_ = true;
        // The first case finds no window and so no question. Later cases find the changed symbol
        // of the case before, which brings up the save question.
        if (editor_->IsOpen())
            messages_.answer(platform::id::No); // the last case's changed symbol goes
        ASSERT_EQ(commands_->OpenSymbolInEditor(nullptr, nullptr, 0), 1) << c.name;
        symedit::CSymbolDoc& doc = Frame().Document();
        // The part's symbol has two pins, so the third one makes the edited symbol unfit to
        // replace it.
        if (c.addPin)
            doc.Symbol().AddShape(std::make_unique<symbols::CEditPin>(Point32{30000, -30000}, 2), true, nullptr);
        doc.SetModifiedFlag(true);
        drawingOpen_ = c.drawingStaysOpen;
        Frame().RefreshCommands();
        EXPECT_EQ(Frame().Command(symedit::kCmdReplaceOnDrawing)->isEnabled(), c.enabled) << c.name;
        // The command is run even where it is disabled: it has to refuse by itself and leave the
        // part alone.
        EXPECT_EQ(Frame().RunEditCommand(SymbolEditCommand::ReplaceOnDrawing), c.enabled) << c.name;
        EXPECT_EQ(part_->m_symbol != partSymbol_, c.enabled) << c.name;
        if (c.enabled) {
            // The replacement is taken back by hand, so that the next case starts again from the
            // selected part with its two-pin symbol.
            part_->m_symbol = partSymbol_;
            part_->m_selected = true;
        }
    }
}

TEST_F(SymbolEditorLaunch, NewSymbolSourceChoices)
{
    // No value stands for a cancelled source question: the call returns 0 and opens nothing.
    source_ = std::nullopt;
    EXPECT_EQ(commands_->OpenSymbolInEditor(nullptr, nullptr, 0), 0);
    EXPECT_FALSE(editor_->IsOpen()) << "cancelled: no window";

    // The wizard's names come from the answer set for the frame in the fixture.
    source_ = symedit::SymbolSource::Wizard;
    ASSERT_EQ(commands_->OpenSymbolInEditor(nullptr, nullptr, 0), 1);
    EXPECT_EQ(Frame().Document().Symbol().m_pins.size(), 2u) << "a box with as many pins as the part's symbol";
    EXPECT_EQ(Frame().Document().m_sourceSymbol, partSymbol_) << "and it may replace that symbol";

    const std::string library = LibraryWithR();
    source_ = symedit::SymbolSource::Library;
    std::vector<std::string> asked;
    // Set on the window the wizard step left open. That same window is used again, so the answer
    // is in place when the library question comes.
    editor_->Frame()->fileAnswer = [&](const symedit::FileQuestion& question) {
        asked.push_back(question.title);
        return std::optional<std::string>(library + "\\R");
    };
    // The wizard's box was never saved, so the next symbol brings up the save question first.
    messages_.answer(platform::id::No);
    ASSERT_EQ(commands_->OpenSymbolInEditor(nullptr, nullptr, 0), 1);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(Frame().Document().Symbol().m_pins.size(), 3u) << "the library's symbol";
    EXPECT_EQ(Frame().Document().StreamName(), "R");
    EXPECT_EQ(added_.back(), library + "\\R");
    // The pins and shapes come from the library, yet the symbol to be replaced is still the
    // part's.
    EXPECT_EQ(Frame().Document().m_sourceSymbol, partSymbol_);
    Frame().RefreshCommands();
    EXPECT_FALSE(Frame().Command(symedit::kCmdReplaceOnDrawing)->isEnabled()) << "three pins cannot replace two";

    // Chosen without a symbol: the name question's answer goes with the library.
    editor_->Frame()->fileAnswer = [&](const symedit::FileQuestion&) { return std::optional<std::string>(library); };
    // The name is given only when the question carries an opened library; without one the answer
    // is none.
    editor_->Frame()->streamNameAnswer = [](const symedit::StreamNameQuestion& question) {
        return question.storage ? std::optional<std::string>("R") : std::nullopt;
    };
    ASSERT_EQ(commands_->OpenSymbolInEditor(nullptr, nullptr, 0), 1);
    EXPECT_EQ(Frame().Document().StreamName(), "R");
    EXPECT_EQ(added_.back(), library + "\\R");

    // Cancelling the file question does not cancel the command: the call still returns 1, unlike a
    // cancelled source question, and the part's own symbol is loaded.
    editor_->Frame()->fileAnswer = [](const symedit::FileQuestion&) { return std::optional<std::string>(); };
    ASSERT_EQ(commands_->OpenSymbolInEditor(nullptr, nullptr, 0), 1);
    EXPECT_EQ(Frame().Document().Symbol().m_pins.size(), 2u) << "no library chosen: the part's own symbol";
}

TEST_F(SymbolEditorLaunch, PlaceArtPutsTheSymbolOnTheActiveDrawing)
{
    commands_->OnNewSymbol();
    Frame().Document().Symbol().AddShape(std::make_unique<symbols::CShapeRect>(Point32{30000, -30000}, 500, -500),
                                         false, nullptr);
    Frame().RefreshCommands();
    ASSERT_TRUE(Frame().Command(symedit::kCmdPlaceArtOnDrawing)->isEnabled());
    // The symbol goes through the target made by the activeDrawing callback, onto the drawing's
    // first page.
    EXPECT_TRUE(Frame().RunEditCommand(SymbolEditCommand::PlaceArt));
    EXPECT_EQ(Page().AllItems(&CDravArt::kClass).size(), 1u);
    EXPECT_TRUE(drawing_.IsModified());
    EXPECT_EQ(drawingShown_, 1) << "the drawing's window comes forward";

    // The callback now returns null, so the command reports that there is no drawing. The page
    // keeps its one art item, and the drawing is not brought forward a second time.
    drawingActive_ = false;
    EXPECT_FALSE(Frame().RunEditCommand(SymbolEditCommand::PlaceArt));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, symedit::kNoDrawingForArt);
    EXPECT_EQ(Page().AllItems(&CDravArt::kClass).size(), 1u);
    EXPECT_EQ(drawingShown_, 1);
}

TEST_F(SymbolEditorLaunch, ASubdrawingTakesTheSymbolWhenTheEditorFinishes)
{
    // The subdrawing's name and ports wait in the drawing's work data; the name turns up in the
    // config when the editor finishes.
    drawing_.Work().name = "SUB";
    drawing_.Work().visible = {"IN", "OUT"};
    drawing_.Work().portCount = 2;
    commands_->NewBoxSymbol(drawing_, {"IN", "OUT"});
    ASSERT_TRUE(editor_->IsOpen());
    EXPECT_TRUE(Frame().InSubdrawingMode());
    // The two names passed in set the number of pins that Finish will insist on.
    EXPECT_EQ(Frame().Document().RequiredPins(), 2);
    EXPECT_EQ(Frame().Document().Symbol().m_pins.size(), 2u) << "the wizard's box";

    // Finish hands the symbol to the drawing's current config and closes the window.
    Frame().OnFinishSubdrawing();
    EXPECT_FALSE(editor_->IsOpen());
    const symbols::CDravSymbol* given = drawing_.CurrentConfig()->GetSubdrawingSymbol();
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->m_pins.size(), 2u);
    EXPECT_EQ(drawing_.CurrentConfig()->m_subdrawingName, "SUB");

    // Its symbol again, now with three ports required: Finish refuses.
    messages_.clear();
    // The given count of 3 wins over the symbol's own two pins. Finish compares the two, refuses,
    // and leaves the window open with the symbol in it.
    ASSERT_EQ(commands_->OpenSymbolInEditor(drawing_.CurrentConfig()->GetSubdrawingSymbol(), &drawing_, 3), 1);
    EXPECT_EQ(Frame().Document().RequiredPins(), 3);
    Frame().OnFinishSubdrawing();
    EXPECT_TRUE(editor_->IsOpen());
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, "The subdrawing requires a symbol with 3 pins.\nThis symbol has 2.");
}

TEST_F(SymbolEditorLaunch, TheHiddenBoxNeedsNoWindow)
{
    drawing_.Work().name = "AUTO";
    // The request goes straight to the editor, not through the commands, so its fields are filled
    // in here.
    symedit::SymbolEditorRequest request;
    request.drawing = &drawing_;
    request.pinNames = {"A", "B", "C"};
    // Three names give a box of three pins, which the current config receives within this call,
    // with no Finish step.
    EXPECT_TRUE(editor_->Open(symedit::SymbolEditorMode::AutomaticBoxSymbol, request));
    EXPECT_FALSE(editor_->IsOpen());
    const symbols::CDravSymbol* given = drawing_.CurrentConfig()->GetSubdrawingSymbol();
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->m_pins.size(), 3u);

    // The drawingOpen callback now says no, so the same request that has just succeeded is
    // refused.
    drawingOpen_ = false;
    EXPECT_FALSE(editor_->Open(symedit::SymbolEditorMode::AutomaticBoxSymbol, request)) << "a closed drawing";
}

} // namespace
} // namespace schematic
