// The page view's command table (offscreen): which commands are enabled for
// a selection and an undo history, the switches' check marks, and what the
// editing commands do to the page.
#include "schematic/model/labels.h"
#include "schematic/view/tests/view_window_fixture.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace schematic {
namespace {

using namespace test::edit_commands;
// The remaining ids, such as kUndo and kCopy, come from test::edit_commands. All of them have to
// match the numbers in the view's command table.
constexpr int kSelectLayer = 32782;
constexpr int kSelectPage = 32783;
constexpr int kRotate = 32774;
constexpr int kFlip = 32970;
constexpr int kFront = 33145;
constexpr int kBack = 33146;
constexpr int kMoveToLayer = 33027;
constexpr int kFind = 57636;
constexpr int kShowGrid = 32851;
constexpr int kSnapParts = 32967;
constexpr int kSnapArt = 33147;
constexpr int kWarnParamChange = 33110;
constexpr int kShowPartLabels = 33090;

// Puts four items on a page, three wires and a text label, and keeps plain pointers to them so
// that tests can select them by name.
struct CommandsViewFixture : test::RecordedViewWindow {
    CommandsViewFixture()
    {
        NewDrawing();
        Show();
        // The wires start at y = -10000, -13000 and -16000, all at x = 10000 and 2000 long, so
        // they lie parallel and do not touch.
        for (int i = 0; i < 3; ++i)
            wires.push_back(AddWire({10000, -10000 - 3000 * i}, {2000, 0}));
        label = AddItem(std::make_unique<CDravLabel>(Page().CurrentLayer(), 20000, -10000, 0));
        // Adding an item may leave it selected, so the selection is cleared to give every test the
        // same start.
        Page().SelectItems(false, view.get(), 0);
    }
    // Replaces the selection: whatever was selected before is dropped first, so an item that is
    // not in the list ends up unselected.
    void Select(const std::vector<CDravDrwgItem*>& items)
    {
        Page().SelectItems(false, view.get(), 0);
        for (CDravDrwgItem* i : items)
            i->SetSelect(true);
    }

    std::vector<CDravWire*> wires;
    CDravLabel* label = nullptr;
};

TEST(ViewCommands, EnabledStatesFollowTheSelectionAndTheUndoHistory)
{
    struct Scenario {
        const char* name;
        std::function<void(CommandsViewFixture&)> arrange;
    };
    // Placing the items has left undo steps behind. They are deleted here, or Undo would be
    // enabled with nothing selected.
    const Scenario none{"nothing selected, no undo", [](CommandsViewFixture& f) { f.Page().DeleteUndoChains(); }};
    // Keeps the undo steps left by the fixture, which is why Undo is expected to be enabled while
    // Redo is not.
    const Scenario oneWire{"one wire selected, undo", [](CommandsViewFixture& f) { f.Select({f.wires[0]}); }};
    const Scenario twoWires{"two wires selected", [](CommandsViewFixture& f) { f.Select({f.wires[0], f.wires[1]}); }};
    const Scenario textLabel{"a text label selected", [](CommandsViewFixture& f) { f.Select({f.label}); }};
    const Scenario everything{"everything selected", [](CommandsViewFixture& f) {
                                  f.Select({f.wires[0], f.wires[1], f.wires[2], f.label});
                              }};
    const Scenario undone{"one edit undone", [](CommandsViewFixture& f) {
                              // With the history emptied, the move is the only step. Undoing it
                              // leaves nothing more to undo and one step to redo, which is what
                              // the table expects.
                              f.Page().DeleteUndoChains();
                              f.Page().MoveItemWithUndo(f.wires[0], 11000, -10000);
                              f.view->OnViewCommand(kUndo);
                          }};
    struct Case {
        // A reference, so the scenarios above have to live as long as the table does.
        const Scenario& scenario;
        int command;
        bool enabled;
    };
    // Some rows are less obvious. A text label can be rotated but not flipped. Front and back are
    // off when everything is selected, since no other item is left to be placed before or behind,
    // while copying still works. Selecting the layer's items needs no selection.
    const Case cases[] = {
        {none, kCopy, false},       {none, kCut, false},         {none, kClear, false},
        {none, kUndo, false},       {none, kRedo, false},        {none, kRotate, false},
        {none, kFlip, false},       {none, kFront, false},       {none, kSelectLayer, true},
        {oneWire, kCopy, true},     {oneWire, kCut, true},       {oneWire, kClear, true},
        {oneWire, kUndo, true},     {oneWire, kRedo, false},     {oneWire, kRotate, true},
        {oneWire, kFlip, true},     {oneWire, kFront, true},     {oneWire, kBack, true},
        {twoWires, kRotate, true},  {twoWires, kFlip, true},     {twoWires, kFront, true},
        {textLabel, kRotate, true}, {textLabel, kFlip, false},   {everything, kFront, false},
        {everything, kBack, false}, {everything, kCopy, true},   {undone, kRedo, true},
        {undone, kUndo, false},     {none, kMoveToLayer, false}, {oneWire, kMoveToLayer, true},
        {oneWire, kFind, true},
    };
    for (const Case& c : cases) {
        // A new fixture for each row, because arranging a scenario changes the selection and the
        // undo history.
        CommandsViewFixture f;
        c.scenario.arrange(f);
        EXPECT_EQ(f.view->UpdateViewCommand(c.command).enabled, c.enabled)
            << c.scenario.name << ", command " << c.command;
    }
}

TEST(ViewCommands, PasteIsEnabledOnlyWithDrawingItemsOnTheClipboard)
{
    CommandsViewFixture f;
    // The clipboard is shared beyond this test, so known foreign text replaces whatever was there.
    // It also shows that text alone does not enable Paste.
    QGuiApplication::clipboard()->setText(QStringLiteral("plain text"));
    EXPECT_FALSE(f.view->UpdateViewCommand(kPaste).enabled);
    f.Select({f.wires[0]});
    f.view->OnViewCommand(kCopy);
    EXPECT_TRUE(f.view->UpdateViewCommand(kPaste).enabled);
}

TEST(ViewCommands, TheTableClaimsItsCommandsAndNoOthers)
{
    // The question is put to the class and not to an object, so no drawing or view is needed.
    for (const int id :
         {kClear, kCopy, kCut, kPaste, kUndo, kRedo, kSelectLayer, kRotate, kFlip, kFront, kBack, kMoveToLayer,
          kShowGrid, kSnapParts, kSnapArt, kWarnParamChange, kShowPartLabels, 33012, 32959})
        EXPECT_TRUE(CDravPageView::HandlesViewCommand(id)) << id;
    // Simulation, tools and part placement are answered elsewhere.
    for (const int id : {32889, 32893, 32792, 32804, 33123, 57603, 40000})
        EXPECT_FALSE(CDravPageView::HandlesViewCommand(id)) << id;
}

TEST(ViewCommands, SwitchesToggleAndShowTheirCheckMark)
{
    CommandsViewFixture f;
    for (const int id : {kShowGrid, kSnapParts, kSnapArt, kWarnParamChange, kShowPartLabels}) {
        // The starting state is read and not assumed, since the switches need not all begin alike.
        // Running each command twice brings its switch back before the next one is tried.
        const bool before = f.view->UpdateViewCommand(id).checked;
        EXPECT_TRUE(f.view->UpdateViewCommand(id).enabled) << id;
        EXPECT_TRUE(f.view->OnViewCommand(id));
        EXPECT_NE(f.view->UpdateViewCommand(id).checked, before) << id;
        f.view->OnViewCommand(id);
        EXPECT_EQ(f.view->UpdateViewCommand(id).checked, before) << id;
    }
}

TEST(ViewCommands, EditingCommandsChangeThePageAndUndoAsOneStep)
{
    CommandsViewFixture f;
    f.Select({f.wires[1]});
    f.view->OnViewCommand(kClear);
    // Counts wires only, so the label does not matter: three wires less the cleared one.
    EXPECT_EQ(f.Page().AllItems(&CDravWire::kClass).size(), 2u);
    f.view->OnViewCommand(kUndo);
    // A single Undo has to bring the wire back.
    EXPECT_EQ(f.Page().AllItems(&CDravWire::kClass).size(), 3u);

    // A single wire turns a quarter about its start, which becomes the
    // current point.
    f.Select({f.wires[0]});
    f.view->OnViewCommand(kRotate);
    // The wire began with dx = 2000 and dy = 0. After a quarter turn its length lies in dy, and
    // the test leaves the sign, and so the direction of the turn, open.
    EXPECT_EQ(f.wires[0]->m_dx, 0);
    EXPECT_NE(f.wires[0]->m_dy, 0);
    // The start point is passed through the view's own snapping first, because the current point
    // is a snapped one and may differ from the raw coordinates.
    EXPECT_EQ(f.view->PlacePoint(), f.view->SnapPointForTool({f.wires[0]->m_x, f.wires[0]->m_y}, false));

    f.view->OnViewCommand(kSelectPage);
    // Three wires and the label: turning a wire and undoing the clear have changed nothing in the
    // number of items.
    EXPECT_EQ(f.Page().CountSelected(), 4);

    // A greyed command does nothing when it is run anyway.
    f.Select({f.label});
    const std::int32_t orientation = f.label->m_orientation;
    // Flip is disabled for a label, yet the call returns true: the command still belongs to the
    // view. Only the unchanged orientation and the absence of messages show that nothing was done.
    EXPECT_TRUE(f.view->OnViewCommand(kFlip));
    EXPECT_EQ(f.label->m_orientation, orientation);
    EXPECT_TRUE(f.messages.shown.empty());
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
