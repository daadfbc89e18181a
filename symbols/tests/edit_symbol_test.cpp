// CEditSymbol: loading and storing, the selection rectangle, editing
// operations with their undo records, and random edit sequences that undo
// and redo back to the same stream bytes.
#include "platform/byte_stream.h"
#include "platform/recording_dc.h"
#include "symbols/edit_symbol.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"
#include "symbols/versioned_archive.h"

#include "shape_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace symbols;

namespace {

// The stream of every shape and pin plus the markers' state.
std::vector<std::uint8_t> snapshot(const CEditSymbol& e)
{
    // Copying into the base class keeps the coordinates as they stand; storing the CEditSymbol
    // itself would write the normalized copy. Bounds, end point and flag word are cleared so that
    // a difference between two snapshots can only come from shapes, pins or markers.
    CDravSymbol copy(e);
    copy.m_bounds = {};
    copy.m_endPoint = {};
    copy.m_flagWord = 0;
    platform::MemoryStream stream;
    {
        CVersionedArchive ar(stream, platform::Archive::Store);
        copy.serialize(ar);
        // The base class copy has no markers, so they follow by hand. The presence flag keeps the
        // cases apart: a start marker alone gives 1, position, 0, and an end marker alone gives 0,
        // 1, position.
        for (const CShapeStartEnd* m : {e.m_startMarker.get(), e.m_endMarker.get()}) {
            ar << static_cast<std::int32_t>(m != nullptr);
            if (m)
                ar << m->m_origin;
        }
        ar.close();
    }
    // The archive is closed and gone before the bytes are read.
    return stream.data();
}

std::vector<std::int32_t> shapeXs(const CEditSymbol& e)
{
    // Gives the array order by the x of each origin, which identifies a shape only if the test
    // gives every shape a different x.
    std::vector<std::int32_t> xs;
    for (const auto& s : e.m_shapes)
        xs.push_back(s->m_origin.x);
    return xs;
}

CDravSymbol threeShapes()
{
    // Three different classes with the origins x 0, 100 and 200, so a mix-up of kind or order
    // shows in the snapshot. Each call creates new shapes.
    CDravSymbol s;
    s.m_shapes.push_back(std::make_unique<CShapeLine>(Point32{0, 0}, 1000, 0));
    s.m_shapes.push_back(std::make_unique<CShapeRect>(Point32{100, 100}, 500, -200));
    s.m_shapes.push_back(std::make_unique<CShapeOval>(Point32{200, 100}, 300, -300));
    return s;
}

// Most tests follow one pattern: edit a CEditSymbol, keep its snapshot, undo or redo, and compare
// the bytes.
class EditSymbolTest : public shapetest::ShapeTest {};

TEST_F(EditSymbolTest, PasteUndoRedoAsOneAction)
{
    CEditSymbol e;
    const auto empty = snapshot(e);
    e.AddSymbolItems(threeShapes(), true);
    ASSERT_EQ(e.m_shapes.size(), 3u);
    const auto pasted = snapshot(e);
    // Nothing has been undone yet, so there is nothing to redo.
    EXPECT_FALSE(e.Redo());
    // One Undo removes all three shapes, so the paste must be recorded as a single action. The
    // second Undo further down returns false because the list is then used up.
    EXPECT_TRUE(e.Undo());
    EXPECT_TRUE(e.m_shapes.empty());
    EXPECT_EQ(snapshot(e), empty);
    EXPECT_TRUE(e.Redo());
    EXPECT_EQ(snapshot(e), pasted);
    EXPECT_TRUE(e.Undo());
    EXPECT_FALSE(e.Undo());
}

TEST_F(EditSymbolTest, DeleteSelectionRecordsAndRestores)
{
    CEditSymbol e;
    e.AddSymbolItems(threeShapes(), false);
    // The second argument of AddShape chooses the array: true puts the item among the pins, false
    // among the shapes.
    for (int i = 0; i < 2; ++i)
        e.AddShape(std::make_unique<CEditPin>(Point32{i * 1000, 0}, 0), true, nullptr);
    const auto before = snapshot(e);
    e.m_shapes[0]->m_selected = true;
    e.m_shapes[2]->m_selected = true;
    e.m_pins[1]->m_selected = true;
    // The setup leaves records of its own, so the new ones are counted from here.
    const std::size_t records = e.UndoList().size();
    ASSERT_TRUE(e.DeleteSelection());
    ASSERT_EQ(e.UndoList().size(), records + 3);
    // Kind 3 is a deleted shape and kind 7 a deleted pin. The group counts up from 0 inside one
    // action, which is how a single Undo can bring back all three items.
    const std::vector<std::pair<std::int32_t, std::int32_t>> kindsAndGroups{{3, 0}, {3, 1}, {7, 2}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(e.UndoList()[records + i]->kind, kindsAndGroups[i].first);
        EXPECT_EQ(e.UndoList()[records + i]->group, kindsAndGroups[i].second);
    }
    EXPECT_EQ(e.m_shapes.size(), 1u);
    EXPECT_EQ(e.m_pins.size(), 1u);
    EXPECT_FALSE(e.DeleteSelection()); // nothing selected any more
    ASSERT_TRUE(e.Undo());
    // The stream follows the array order, so equal bytes also mean that the items came back at
    // their old indexes.
    EXPECT_EQ(snapshot(e), before);
}

TEST_F(EditSymbolTest, MoveToFrontAndBack)
{
    struct Case {
        bool front;
        std::vector<std::int32_t> order;
    };
    // Shapes 1 and 3 are selected. The front is the end of the array, and there they keep their
    // order: 0, 2, 1, 3. Moving to the back reverses them, as if each were put first in turn: 1,
    // 0, 2, 3 and then 3, 1, 0, 2.
    for (const Case& c : {Case{true, {0, 2, 1, 3}}, Case{false, {3, 1, 0, 2}}}) {
        CEditSymbol e;
        for (int i = 0; i < 4; ++i)
            e.AddShape(std::make_unique<CShapeLine>(Point32{i, 0}, 500, 0), false, nullptr);
        e.m_shapes[1]->m_selected = true;
        e.m_shapes[3]->m_selected = true;
        if (c.front)
            e.MoveToFront();
        else
            e.MoveToBack();
        EXPECT_EQ(shapeXs(e), c.order);
        e.Undo();
        EXPECT_EQ(shapeXs(e), (std::vector<std::int32_t>{0, 1, 2, 3}));
        e.Redo();
        EXPECT_EQ(shapeXs(e), c.order);
    }
}

TEST_F(EditSymbolTest, SelectionRectangleAndAnchor)
{
    CEditSymbol e;
    e.AddShape(std::make_unique<CShapeRect>(Point32{1000, 1000}, 100, -100), false, nullptr);
    e.UpdateSelectionRect(true);
    // The anchor is the centre of the rectangle: 1000 + 50 and 1000 - 50. The bounds lie 125 from
    // it on each side, which is 75 beyond the rectangle: 1000 - 75 = 925 and 1100 + 75 = 1175.
    EXPECT_EQ(e.m_anchor, (Point32{1050, 950}));
    EXPECT_EQ(e.m_bounds, (Rect32{925, 1075, 1175, 825}));

    // One selected pin alone is the anchor; a start marker is the anchor of all.
    e.AddShape(std::make_unique<CEditPin>(Point32{3000, -500}, 0), true, nullptr);
    e.m_pins[0]->m_selected = true;
    // False takes only the selected items into account, true takes all of them.
    e.UpdateSelectionRect(false);
    EXPECT_EQ(e.m_anchor, (Point32{3000, -500}));
    e.UpdateSelectionRect(true);
    EXPECT_EQ(e.m_anchor, (Point32{3000, -500})); // the first pin without a start marker
    e.SetMarker(10, 20, true, nullptr, nullptr);
    e.UpdateSelectionRect(true);
    EXPECT_EQ(e.m_anchor, (Point32{10, 20}));
    // A horizontal line counts with its extent.
    CEditSymbol l;
    l.AddShape(std::make_unique<CShapeLine>(Point32{0, 0}, 1000, 0), false, nullptr);
    l.m_shapes[0]->m_selected = true;
    l.UpdateSelectionRect(false);
    // The anchor is the middle, 1000 / 2 = 500. The bounds stay flat, without the margin that the
    // rectangle got above.
    EXPECT_EQ(l.m_anchor, (Point32{500, 0}));
    EXPECT_EQ(l.m_bounds, (Rect32{0, 0, 1000, 0}));
}

TEST_F(EditSymbolTest, LoadFromAndMakeSymbol)
{
    CDravSymbol lib = threeShapes();
    lib.m_bounds = {0, 300, 1000, -300};
    lib.m_endPoint = {1000, 0};
    lib.m_pins.push_back(std::make_unique<CShapePin>(Point32{0, 0}));
    lib.m_pins.push_back(std::make_unique<CShapePin>(Point32{1000, 0}));
    CEditSymbol e;
    // Loading moves everything by the same amount, here (29400, -27200): the end goes from 1000 to
    // 30400 and the top of the bounds from 300 to -26900. It leaves no undo records, so an Undo
    // cannot empty a symbol that was just loaded.
    e.LoadFrom(lib);
    EXPECT_TRUE(e.UndoList().empty());
    ASSERT_TRUE(e.m_startMarker && e.m_endMarker);
    EXPECT_EQ(e.m_startMarker->m_origin, (Point32{29400, -27200}));
    EXPECT_EQ(e.m_endMarker->m_origin, (Point32{30400, -27200}));
    EXPECT_EQ(e.m_bounds.left, 29400);
    EXPECT_EQ(e.m_bounds.top, -26900);
    // Loading replaces the plain pins of the library symbol by CEditPin objects.
    EXPECT_TRUE(platform::objectCast<CEditPin>(e.m_pins[0].get()));

    // MakeSymbol takes the shift back, so the result equals the library symbol again.
    auto stored = e.MakeSymbol();
    EXPECT_TRUE(stored->IsEqual(lib));
    EXPECT_EQ(stored->m_endPoint, lib.m_endPoint);
    EXPECT_EQ(stored->m_flagWord, 1);
    // The exact class is compared, since a CEditPin is also a CShapePin and a cast would not tell
    // them apart.
    EXPECT_EQ(&stored->m_pins[0]->runtimeClass(), &CShapePin::kClass);

    // Storing an edited symbol writes the normalized copy; loading one goes
    // through LoadFrom.
    platform::MemoryStream stream;
    {
        CVersionedArchive ar(stream, platform::Archive::Store);
        e.serialize(ar);
        ar.close();
    }
    platform::MemoryStream expected;
    {
        CVersionedArchive ar(expected, platform::Archive::Store);
        stored->serialize(ar);
        ar.close();
    }
    EXPECT_EQ(stream.data(), expected.data());
    CEditSymbol back;
    // Storing left the position at the end of the stream, so it has to go back before the archive
    // loads from it.
    stream.seek(0);
    {
        CVersionedArchive ar(stream, platform::Archive::Load);
        back.serialize(ar);
    }
    EXPECT_EQ(back.m_shapes.size(), 3u);
    // The loaded symbol is shifted for editing again, so it is compared through MakeSymbol and not
    // directly.
    EXPECT_TRUE(back.MakeSymbol()->IsEqual(*stored));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EditSymbolTest, MakeSymbolDropsDegenerateShapesAndPlacesTheEnd)
{
    CEditSymbol e;
    // A line of 3 by 3 is small enough to be dropped. MakeSymbol changes the edited symbol here
    // too: its undo list is emptied.
    e.AddShape(std::make_unique<CShapeLine>(Point32{5, 5}, 3, 3), false, nullptr);
    auto stored = e.MakeSymbol();
    EXPECT_TRUE(stored->m_shapes.empty());
    EXPECT_TRUE(e.UndoList().empty()); // the records named the dropped shape

    CEditSymbol m;
    m.AddShape(std::make_unique<CShapeLine>(Point32{0, 0}, 1000, 0), false, nullptr);
    // The third argument is true for the start marker and false for the end marker. The start
    // becomes the origin of the stored symbol, so the line moves to 0 - 500 and the end to (1500 -
    // 500, 300 - 500).
    m.SetMarker(500, 500, true, nullptr, nullptr);
    m.SetMarker(1500, 300, false, nullptr, nullptr);
    stored = m.MakeSymbol();
    EXPECT_EQ(stored->m_shapes[0]->m_origin, (Point32{-500, -500}));
    EXPECT_EQ(stored->m_endPoint, (Point32{1000, -200}));
    // Without an end marker the last pin gives the end.
    CEditSymbol p;
    p.AddShape(std::make_unique<CEditPin>(Point32{0, 0}, 0), true, nullptr);
    p.AddShape(std::make_unique<CEditPin>(Point32{800, 0}, 0), true, nullptr);
    EXPECT_EQ(p.MakeSymbol()->m_endPoint, (Point32{800, 0}));
}

TEST_F(EditSymbolTest, MarkersAddMoveDeleteUndo)
{
    CEditSymbol e;
    const auto empty = snapshot(e);
    // The counter is passed to both calls and rises by one for each record. The second record
    // therefore has a group above 0 and belongs to the same action as the first.
    int group = 0;
    ASSERT_TRUE(e.SetMarker(100, 100, true, nullptr, &group));
    ASSERT_TRUE(e.SetMarker(200, 200, true, nullptr, &group)); // one action: kinds 10 then 9
    EXPECT_EQ(group, 2);
    EXPECT_EQ(e.UndoList().back()->kind, kUndoStartMoved);
    const auto placed = snapshot(e);
    e.m_startMarker->m_selected = true;
    ASSERT_TRUE(e.DeleteSelection());
    EXPECT_FALSE(e.m_startMarker);
    // The deletion is an action of its own: the first Undo brings back the marker at (200, 200),
    // and the second takes back both the move and the placing.
    e.Undo();
    EXPECT_EQ(snapshot(e), placed);
    e.Undo();
    EXPECT_EQ(snapshot(e), empty);
    // Two Redo calls repeat placing with its move and then the deletion, so the marker is gone
    // again.
    e.Redo();
    e.Redo();
    EXPECT_FALSE(e.m_startMarker);
    e.Undo();
    EXPECT_EQ(snapshot(e), placed);
}

TEST_F(EditSymbolTest, PinOrder)
{
    CEditSymbol e;
    for (int i = 0; i < 4; ++i)
        e.AddShape(std::make_unique<CEditPin>(Point32{i * 100, 0}, 0), true, nullptr);
    // The plain pointer stays usable throughout, because reordering and its undo move the same pin
    // object inside the array.
    CShapePin* pin = e.m_pins[3].get();
    const std::size_t records = e.UndoList().size();
    e.SetPinOrder(pin, 1);
    EXPECT_EQ(e.m_pins[1].get(), pin);
    ASSERT_EQ(e.UndoList().size(), records + 1);
    e.SetPinOrder(pin, 1); // no change, no record
    EXPECT_EQ(e.UndoList().size(), records + 1);
    e.SetPinOrder(pin, 99); // beyond the array: the end
    EXPECT_EQ(e.m_pins[3].get(), pin);
    // Each Undo takes back one real move, from 3 to 1 and then from 1 to 3; the call without a
    // change left no step in between.
    e.Undo();
    EXPECT_EQ(e.m_pins[1].get(), pin);
    e.Undo();
    EXPECT_EQ(e.m_pins[3].get(), pin);
}

TEST_F(EditSymbolTest, HitOrderSelectionAndPinLabels)
{
    CEditSymbol e;
    // The outline runs from -500 to 500 in both directions, the line crosses it at y 0, and a pin
    // sits on each end of the line. Several items therefore share the point (500, 0), and the
    // order of the hit test decides.
    e.AddShape(std::make_unique<CShapeRect>(Point32{-500, -500}, 1000, 1000), false, nullptr);
    e.AddShape(std::make_unique<CShapeLine>(Point32{-500, 0}, 1000, 0), false, nullptr);
    e.AddShape(std::make_unique<CEditPin>(Point32{-500, 0}, 0), true, nullptr);
    e.AddShape(std::make_unique<CEditPin>(Point32{500, 0}, 0), true, nullptr);
    // Markers first, then pins from the last, then shapes from the last.
    EXPECT_EQ(e.HitTestItem(500, 0, 1.0), e.m_pins[1].get());
    EXPECT_EQ(e.HitTestItem(0, 0, 1.0), e.m_shapes[1].get());
    // Only the outline's left edge passes through this point.
    EXPECT_EQ(e.HitTestItem(-500, 300, 1.0), e.m_shapes[0].get());
    EXPECT_EQ(e.HitTestItem(5000, 5000, 1.0), nullptr);
    e.SetMarker(500, 0, false, nullptr, nullptr);
    EXPECT_EQ(e.HitTestItem(500, 0, 1.0), e.m_endMarker.get());
    // The end marker now covers the pin for HitTestItem, but FindPinAt looks at pins only and
    // still finds it.
    EXPECT_EQ(e.FindPinAt(500, 0), e.m_pins[1].get());

    shapetest::TestView view;
    e.ToggleSelectAt(0, 0, view);
    EXPECT_TRUE(e.m_shapes[1]->m_selected);
    EXPECT_EQ(e.GetSelectedLine(), e.m_shapes[1].get());
    EXPECT_EQ(e.FindSelectedOfClass(CShapeLine::kClass), e.m_shapes[1].get());
    // A single selected line is a snap candidate; the pins and the marker selected further down
    // are not.
    EXPECT_TRUE(e.IsSnapCandidate());
    // The line was selected by the call above, so it is switched off here, while the two pins go
    // from off to on.
    e.SelectInRect(Rect32{-600, 100, 600, -100}, &view); // toggles the line, the pins; selects the marker
    EXPECT_FALSE(e.m_shapes[1]->m_selected);
    EXPECT_EQ(e.CountSelectedPins(), 2);
    EXPECT_TRUE(e.m_endMarker->m_selected);
    EXPECT_EQ(e.FirstSelectedPin(), e.m_pins[0].get());
    EXPECT_FALSE(e.IsSnapCandidate());
    e.SelectAll(false, &view);
    EXPECT_FALSE(e.AnySelected());
    EXPECT_EQ(e.FirstSelectedPin(), e.m_pins[1].get()); // none selected: the last pin
    EXPECT_FALSE(view.invalidated.empty());

    // Labels go to the side of the body the pin leaves from.
    e.m_bounds = {-500, 500, 500, -500};
    e.ArrangePinLabels();
    EXPECT_EQ((Point32{e.m_pins[0]->m_labelDx, e.m_pins[0]->m_labelDy}), (Point32{200, 200}));
    EXPECT_EQ((Point32{e.m_pins[1]->m_labelDx, e.m_pins[1]->m_labelDy}), (Point32{-200, 200}));
    // This pin lies below the body, whose bottom is at -500, so its label goes down instead of up.
    e.AddShape(std::make_unique<CEditPin>(Point32{0, -2000}, 0), true, nullptr);
    e.ArrangePinLabels();
    EXPECT_EQ((Point32{e.m_pins[2]->m_labelDx, e.m_pins[2]->m_labelDy}), (Point32{-200, -200}));
}

TEST_F(EditSymbolTest, MarkersPrintWithTheMinimumLineWidth)
{
    CEditSymbol e;
    e.SetMarker(0, 0, true, nullptr, nullptr);
    e.SetMarker(1000, 0, false, nullptr, nullptr);
    e.m_startMarker->m_selected = true;
    // The wide pen below must come from this minimum. The printing flag has to be set before
    // DrawMarkers, which is called with the same arguments on the screen devices further down.
    settings.minPrintLine = 40;
    platform::RecordingDC printer;
    lend(printer);
    printer.setPrinting(true);
    e.DrawMarkers(printer, 1.0, 0, 0, false);
    bool widePen = false;
    // Finding the text at position 0 means that the call starts with SelectPen. One such call with
    // width 40 is enough.
    for (const std::string& call : printer.log())
        widePen = widePen || (call.rfind("SelectPen", 0) == 0 && call.find("width=40") != std::string::npos);
    EXPECT_TRUE(widePen);
    // A new device still has its default pen, which serves as the reference.
    EXPECT_EQ(printer.currentPen(), platform::RecordingDC().currentPen()); // restored
    // On screen a selected marker shows its handles; with the selected-only
    // flag the other marker is left out.
    platform::RecordingDC all, selected;
    e.DrawMarkers(all, 1.0, 0, 0, false);
    // Only the start marker is selected, so the second device gets just that one and must show
    // fewer figure calls than the first.
    e.DrawMarkers(selected, 1.0, 0, 0, true);
    EXPECT_GT(shapetest::figureCalls(all).size(), shapetest::figureCalls(selected).size());
}

// Random edits with undo and redo between them; undoing everything gives the
// first bytes back and redoing everything the last ones.
TEST_F(EditSymbolTest, RandomEditSequencesUndoAndRedoToTheSameBytes)
{
    platform::RecordingDC dc;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        // The seed fixes the random sequence, so a failing seed from the trace can be run again by
        // itself. The helper pick(n) gives 0 to n - 1 and needs n above 0.
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        CEditSymbol e;
        // Loading leaves no undo records, so the snapshot taken next is the state that undoing
        // everything must reach.
        e.LoadFrom(threeShapes());
        const auto initial = snapshot(e);
        for (int step = 0; step < 40; ++step) {
            // A fresh random selection.
            for (const auto& s : e.m_shapes)
                s->m_selected = pick(2) == 0;
            // Shapes are selected one time in two, pins one in three and markers one in four, so
            // an operation can also meet an empty or a mixed selection.
            for (const auto& p : e.m_pins)
                p->m_selected = pick(3) == 0;
            for (CShapeStartEnd* m : {e.m_startMarker.get(), e.m_endMarker.get()})
                if (m)
                    m->m_selected = pick(4) == 0;
            // Positions run over x 28000 to 31999 and y -26000 to -29999, the area where LoadFrom
            // placed the symbol in the earlier test.
            const int x = pick(4000) + 28000, y = -pick(4000) - 26000;
            switch (pick(16)) {
            case 0:
                // The width is at least 100, so the new line always has a length.
                e.AddShape(std::make_unique<CShapeLine>(Point32{x, y}, pick(900) + 100, pick(900)), false, nullptr);
                break;
            case 1:
                e.AddShape(std::make_unique<CShapeRect>(Point32{x, y}, pick(900) + 100, -pick(900) - 100), false,
                           nullptr);
                break;
            case 2: e.AddShape(std::make_unique<CEditPin>(Point32{x, y}, 0), true, nullptr); break;
            case 3: e.DeleteSelection(); break;
            case 4: e.MoveToFront(); break;
            case 5: e.MoveToBack(); break;
            case 6: e.FlipSelectionHorizontal(nullptr); break;
            case 7: e.FlipSelectionVertical(nullptr); break;
            case 8: e.RotateSelection(nullptr); break;
            case 9: e.SetLineWidth(static_cast<std::uint32_t>(pick(50))); break;
            case 10:
                // Without pins pick would divide by zero. The new index may equal the number of
                // pins, which SetPinOrder treats as the end.
                if (!e.m_pins.empty())
                    e.SetPinOrder(e.m_pins[static_cast<std::size_t>(pick(static_cast<int>(e.m_pins.size())))].get(),
                                  pick(static_cast<int>(e.m_pins.size()) + 1));
                break;
            case 11:
                e.TrackSelection(dc, 1.0, 0, 0, pick(600) - 300, pick(600) - 300, 0, 0, 100000, -100000, true, true,
                                 nullptr, false);
                break;
            case 12: e.SetMarker(x, y, pick(2) == 0, nullptr, nullptr); break;
            case 13: e.AddSymbolItems(threeShapes(), true); break;
            case 14: {
                const auto before = snapshot(e);
                // Undo and Redo must be exact inverses in the middle of a sequence too. The block
                // ends in the undone state, so the next step may start with actions waiting to be
                // redone.
                if (e.Undo()) {
                    const auto undone = snapshot(e);
                    ASSERT_TRUE(e.Redo());
                    ASSERT_EQ(snapshot(e), before);
                    ASSERT_TRUE(e.Undo());
                    ASSERT_EQ(snapshot(e), undone);
                }
                break;
            }
            // Only the value 15 gets here. Redo often has nothing to do, so its result is not
            // checked.
            default: e.Redo(); break;
            }
        }
        // A sequence can end with actions still undone. Redoing them first makes the next snapshot
        // the true end of the history.
        while (e.Redo()) {
        }
        const auto top = snapshot(e);
        // Counts the actions up while undoing and down while redoing. Ending at 0 shows that both
        // directions take the same number of steps, which equal bytes alone would not prove.
        int undone = 0;
        while (e.Undo())
            ++undone;
        ASSERT_EQ(snapshot(e), initial);
        while (e.Redo())
            --undone;
        EXPECT_EQ(undone, 0);
        ASSERT_EQ(snapshot(e), top);
    }
}

} // namespace
