// The clipboard of drawings over the system clipboard (offscreen): items
// copied from one drawing and pasted into another keep their shape and
// their places relative to one another and land at the current point; the
// formats offered; each failing step of a copy says what failed; a paste
// of damaged data changes nothing; undo takes a paste back.
#include "schematic/model/labels.h"
#include "schematic/view/drawing_clipboard.h"
#include "schematic/view/tests/view_window_fixture.h"
#include "schematic/view/ui/drawing_clipboard_qt.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

using namespace test::edit_commands;

// Drives copy, cut and paste in two ways. Menu commands sent through OnViewCommand use the real
// application clipboard, while direct calls to CopySelection, PasteItems and the archive functions
// let a test choose the clipboard port or alter the bytes. Results are judged by comparing Shapes
// snapshots of a page's wires from before and after, and by the texts recorded in messages. The
// application clipboard is shared by all tests in the process, so the fixture empties it before
// each one.
QString ItemsType()
{
    return QString::fromStdString(DrawingMimeType());
}

// One drawing with its page view, as a drawing window shows it.
struct Window : test::ViewWindow {
    Window()
    {
        NewDrawing();
        Show();
    }
};

// A copy of what a page holds, to see whether a paste changed it.
struct WireShape {
    // The start point and the offset to the other end: at (10000, -14000) with run (0, -3000) the
    // wire ends at (10000, -17000).
    Point32 at, run;
    std::int32_t width;
    // Part of the comparison, so a snapshot also differs when only the selection changed.
    bool selected;
    friend bool operator==(const WireShape&, const WireShape&) = default;
};
// Holds values and not wire pointers, so a snapshot stays usable after a paste or an undo has
// added or removed wires. The order is that of Wires(), which the tests rely on when they index
// the result.
std::vector<WireShape> Shapes(const Window& w)
{
    std::vector<WireShape> out;
    for (const CDravWire* wire : w.Wires())
        out.push_back({{wire->m_x, wire->m_y}, {wire->m_dx, wire->m_dy}, wire->m_lineWidth, wire->m_selected != 0});
    return out;
}

struct DrawingClipboardTest : ::testing::Test {
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    // Two wires apart from each other, both selected.
    void DrawTwoWires(Window& w)
    {
        // The two wires differ in direction, length and width, so a mix-up between them shows in
        // the comparison.
        w.AddWire({10000, -10000}, {2000, 0}, 20);
        w.AddWire({10000, -14000}, {0, -3000}, 45);
        w.Page().SelectItems(true, w.view.get(), 32783);
    }
    platform::ScopedRecordingMessages messages;
};

TEST_F(DrawingClipboardTest, CopyAndPasteBetweenDrawingsKeepsItemsAndPlacesThemAtTheCurrentPoint)
{
    Window from, to;
    DrawTwoWires(from);
    const std::vector<WireShape> source = Shapes(from);
    from.view->OnViewCommand(kCopy);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    EXPECT_EQ(Shapes(from), source) << "copying leaves the drawing alone";

    // A wire that is already selected in the target: the paste has to deselect it, which is
    // checked below on pasted[0].
    to.AddWire({40000, -40000}, {1000, 0}, 10);
    to.Page().SelectItems(true, to.view.get(), 32783);
    to.view->SetPastePoint({30000, -30000});
    to.view->OnViewCommand(kPaste);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;

    const std::vector<WireShape> pasted = Shapes(to);
    ASSERT_EQ(pasted.size(), 3u);
    EXPECT_FALSE(pasted[0].selected) << "a paste selects only what it pasted";
    // The first item lands on the current point, the second as far from it
    // as it was from the first; both keep their run and width.
    const std::vector<WireShape> expected = {
        {{30000, -30000}, {2000, 0}, 20, true},
        {{30000, -34000}, {0, -3000}, 45, true},
    };
    // In the source the second wire starts 4000 below the first (-14000 against -10000), so with
    // the first at -30000 it belongs at -34000.
    EXPECT_EQ(pasted[1], expected[0]);
    EXPECT_EQ(pasted[2], expected[1]);
    EXPECT_NE(to.view->GetPastePoint(), (Point32{30000, -30000})) << "the current point moves past the paste";

    // Pasting again at another point gives a second copy there.
    to.view->SetPastePoint({50000, -20000});
    to.view->OnViewCommand(kPaste);
    const std::vector<WireShape> again = Shapes(to);
    // The three wires from before plus two new ones. The second paste is at indexes 3 and 4; index
    // 1 is the first paste, which must have lost its selection.
    ASSERT_EQ(again.size(), 5u);
    EXPECT_EQ(again[3].at, (Point32{50000, -20000}));
    EXPECT_FALSE(again[1].selected);
}

TEST_F(DrawingClipboardTest, UndoTakesAPasteBackAndRedoBringsItAgain)
{
    Window w;
    DrawTwoWires(w);
    w.view->OnViewCommand(kCopy);
    // Clears the selection so that the snapshot below has every wire unselected, the state the
    // undone page is brought to before the comparison.
    w.Page().SelectItems(false, w.view.get(), 0);
    const std::vector<WireShape> before = Shapes(w);
    w.view->SetPastePoint({30000, -30000});
    w.view->OnViewCommand(kPaste);
    ASSERT_EQ(Shapes(w).size(), 4u);
    const std::vector<WireShape> afterPaste = Shapes(w);

    w.view->OnViewCommand(kUndo);
    // Selection is left out of this check: the flags are cleared in the copies, so only place, run
    // and width must match.
    std::vector<WireShape> undone = Shapes(w);
    for (WireShape& s : undone)
        s.selected = false;
    EXPECT_EQ(undone, before) << "one undo takes the whole paste back";
    w.view->OnViewCommand(kRedo);
    EXPECT_EQ(Shapes(w).size(), afterPaste.size());
}

TEST_F(DrawingClipboardTest, CutPutsTheItemsOnTheClipboardAndErasesThem)
{
    Window w;
    DrawTwoWires(w);
    // Added after DrawTwoWires made its selection, so it is not part of what is cut.
    w.AddWire({20000, -20000}, {1000, 0}, 10);
    w.view->OnViewCommand(kCut);
    ASSERT_EQ(w.Wires().size(), 1u);
    EXPECT_EQ(w.Wires()[0]->m_x, 20000) << "the unselected wire stays";
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(ItemsType()));
    w.view->OnViewCommand(kPaste);
    // The one wire left plus the two from the clipboard, which shows that the cut items can still
    // be pasted after they were erased.
    EXPECT_EQ(w.Wires().size(), 3u);
}

TEST_F(DrawingClipboardTest, CopyOffersTheItemsWithPictures)
{
    Window w;
    DrawTwoWires(w);
    w.view->OnViewCommand(kCopy);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(ItemsType(), QStringLiteral("application/x-korvalen-Drav5Drawing"));
    EXPECT_FALSE(data->data(ItemsType()).isEmpty());
    EXPECT_TRUE(data->data(QStringLiteral("image/svg+xml")).contains("<svg"));
    // The hex escape ends at P, which is not a hex digit, so this is the byte 0x89 followed by the
    // letters PNG, as a PNG file begins.
    EXPECT_TRUE(data->data(QStringLiteral("image/png")).startsWith("\x89PNG"));
    const QImage image = qvariant_cast<QImage>(data->imageData());
    ASSERT_FALSE(image.isNull());
    // The picture is of the selected wires with 6 mm around them, at true
    // size: 96 pixels an inch of 2540 drawing units.
    const Rect32 e = w.Page().GetItemsExtent(true);
    // The 1200 is 600 units for each side, as 100 units make a millimetre. The integer division
    // drops the remainder, hence the tolerance of one pixel.
    EXPECT_NEAR(image.width(), (std::abs(e.right - e.left) + 1200) * 96 / 2540, 1);
    EXPECT_NEAR(image.height(), (std::abs(e.top - e.bottom) + 1200) * 96 / 2540, 1);
    // The wires run from -10000 to -17000, which is 7000 units, or 8200 with the margins; 8200 *
    // 96 / 2540 gives 309 pixels, and the picture must be taller.
    EXPECT_GT(image.height(), 8200 * 96 / 2540) << "the wires reach 70 mm down";
}

TEST_F(DrawingClipboardTest, ThePictureChoiceDecidesWhichPicturesGoAlong)
{
    Window w;
    DrawTwoWires(w);
    // Written once and used for all four choices, so the item bytes are the same and only the
    // pictures vary.
    const SelectionArchive archive = WriteSelectionArchive(w.Page(), *w.view);
    ASSERT_EQ(archive.problem, ClipboardProblem::None);
    struct Case {
        PictureChoice choice;
        bool svg, png;
    };
    for (const Case& c : {Case{{true, true}, true, true}, Case{{true, false}, true, false},
                          Case{{false, true}, false, true}, Case{{false, false}, false, false}}) {
        const auto data = DrawingMimeData({archive.bytes, c.choice, PictureOfSelection(w.Page())});
        EXPECT_TRUE(data->hasFormat(ItemsType()));
        EXPECT_EQ(data->hasFormat(QStringLiteral("image/svg+xml")), c.svg) << c.choice.svg << c.choice.png;
        EXPECT_EQ(data->hasFormat(QStringLiteral("image/png")), c.png) << c.choice.svg << c.choice.png;
    }
}

// A clipboard that refuses what it is given.
struct RefusingClipboard : DrawingClipboardPort {
    // CopySelection reports this false as ClipboardUnavailable, a failure the real clipboard would
    // not give on demand.
    bool Offer(const ClipboardOffer&) override { return false; }
    bool HoldsItems() const override { return false; }
    std::optional<std::vector<std::uint8_t>> Items() const override { return std::nullopt; }
};

TEST_F(DrawingClipboardTest, EachFailingStepOfACopySaysWhatFailed)
{
    // ReservedLayer is not in this list; its text is checked in the reserved-layer test.
    const ClipboardProblem all[] = {ClipboardProblem::NothingSelected, ClipboardProblem::NothingWritable,
                                    ClipboardProblem::WriteFailed,     ClipboardProblem::ClipboardUnavailable,
                                    ClipboardProblem::NothingToPaste,  ClipboardProblem::Damaged};
    for (const ClipboardProblem a : all) {
        EXPECT_FALSE(ClipboardProblemText(a).empty());
        EXPECT_EQ(ClipboardProblemText(a).find("memory"), std::string::npos) << ClipboardProblemText(a);
        for (const ClipboardProblem b : all) {
            if (a != b) {
                EXPECT_NE(ClipboardProblemText(a), ClipboardProblemText(b));
            }
        }
    }

    Window w;
    RefusingClipboard refusing;
    // A marker text: if the failed copy cleared or replaced the clipboard, it would be gone.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    w.AddWire({10000, -10000}, {2000, 0}, 20);
    // Nothing selected: the clipboard keeps what it had.
    w.view->OnViewCommand(kCopy);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, ClipboardProblemText(ClipboardProblem::NothingSelected));
    EXPECT_EQ(messages.shown[0].caption, kClipboardErrorCaption);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

    // Only a label that travels with its item: nothing to write.
    messages.clear();
    // The label belongs to the wire, which stays unselected, so the selection holds the label and
    // nothing it could travel with.
    auto owned = std::make_unique<CDravRelativeLabel>(w.Page().CurrentLayer(), 0, w.Wires()[0]);
    CDravRelativeLabel* label = owned.get();
    w.Page().AddItemWithUndo(std::move(owned), 0);
    label->m_selected = 1;
    // The port refuses everything, yet the result is not ClipboardUnavailable: the copy gives up
    // before it offers any data.
    EXPECT_EQ(CopySelection(w.Page(), *w.view, refusing), ClipboardProblem::NothingWritable);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, ClipboardProblemText(ClipboardProblem::NothingWritable));

    // A clipboard that does not take the data.
    messages.clear();
    // With the wire selected too there is something to write, so the copy now gets as far as the
    // port.
    w.Page().SelectItems(true, w.view.get(), 32783);
    EXPECT_EQ(CopySelection(w.Page(), *w.view, refusing), ClipboardProblem::ClipboardUnavailable);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, ClipboardProblemText(ClipboardProblem::ClipboardUnavailable));
}

TEST_F(DrawingClipboardTest, CopyAndPasteAreRefusedOnAReservedLayer)
{
    Window w;
    DrawTwoWires(w);
    // Copied while the layer is still an ordinary one, so the paste below has valid items and can
    // be refused only for the layer.
    w.view->OnViewCommand(kCopy);
    std::vector<std::string> names = w.drawing->LayerNames();
    const auto current = static_cast<std::size_t>(w.Page().CurrentLayer()->m_number);
    ASSERT_LT(current, names.size());
    // The name alone makes the layer reserved; the layer's number serves as the index into the
    // names.
    names[current] = "OP:1";
    w.drawing->SetLayerNames(names);
    const std::vector<WireShape> before = Shapes(w);
    CQtDrawingClipboard clipboard;
    EXPECT_EQ(PasteItems(w.Page(), *w.view, clipboard), ClipboardProblem::ReservedLayer);
    EXPECT_EQ(CopySelection(w.Page(), *w.view, clipboard), ClipboardProblem::ReservedLayer);
    EXPECT_EQ(Shapes(w), before);
    // One message for the paste and one for the copy.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "The current layer may only be used for operating point labels.\n"
                                      "You must change to a different layer before placing anything.");
}

TEST_F(DrawingClipboardTest, PastingDamagedItemsChangesNothing)
{
    Window w;
    DrawTwoWires(w);
    const SelectionArchive good = WriteSelectionArchive(w.Page(), *w.view);
    ASSERT_EQ(good.problem, ClipboardProblem::None);
    // The snapshot is taken with nothing selected, so a failed paste that left wires selected
    // would show as a difference.
    w.Page().SelectItems(false, w.view.get(), 0);

    // Drops the last six bytes, so the data ends before its last item is complete.
    std::vector<std::uint8_t> truncated(good.bytes.begin(), good.bytes.end() - 6);
    std::vector<std::uint8_t> hugeCount = good.bytes;
    // The archive begins with a four-byte count. Read low byte first, FF FF FF 7F is 2147483647,
    // far more items than the bytes can hold.
    hugeCount[0] = hugeCount[1] = hugeCount[2] = 0xFF;
    hugeCount[3] = 0x7F;
    std::vector<std::uint8_t> wrongClass = good.bytes;
    // Starts after the count, which must stay valid here. Replacing letters keeps the length, so
    // the class name is what no longer matches.
    for (std::size_t i = 4; i < wrongClass.size(); ++i)
        if (wrongClass[i] == 'W')
            wrongClass[i] = 'Q';
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        ClipboardProblem problem;
    };
    const Case cases[] = {
        {"nothing", {}, ClipboardProblem::NothingToPaste},
        {"noise", {0xde, 0xad, 0xbe, 0xef, 0x01, 0x02, 0x03}, ClipboardProblem::Damaged},
        {"cut short", truncated, ClipboardProblem::Damaged},
        {"a count past the data", hugeCount, ClipboardProblem::Damaged},
        {"an unknown class", wrongClass, ClipboardProblem::Damaged},
    };
    const std::vector<WireShape> before = Shapes(w);
    const int undoBefore = w.Page().UndoCount();
    for (const Case& c : cases) {
        // Cleared in each round, so that the single message expected below belongs to this case.
        messages.clear();
        auto* data = new QMimeData;
        data->setData(ItemsType(), QByteArray(reinterpret_cast<const char*>(c.bytes.data()),
                                              static_cast<qsizetype>(c.bytes.size())));
        // The clipboard takes ownership of the data object, so the test must not delete it.
        QGuiApplication::clipboard()->setMimeData(data);
        w.view->OnViewCommand(kPaste);
        EXPECT_EQ(Shapes(w), before) << c.what;
        EXPECT_EQ(w.Page().UndoCount(), undoBefore) << c.what;
        // Items added and then taken back by an undo would leave the wires and the undo count
        // right, but a redo step would remain.
        EXPECT_FALSE(w.Page().HasRedo()) << c.what;
        ASSERT_EQ(messages.shown.size(), 1u) << c.what;
        EXPECT_EQ(messages.shown[0].text, ClipboardProblemText(c.problem)) << c.what;
    }
    // The good bytes still paste.
    EXPECT_EQ(ReadSelectionArchive(w.Page(), *w.view, good.bytes), ClipboardProblem::None);
    EXPECT_EQ(Shapes(w).size(), before.size() + 2);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
