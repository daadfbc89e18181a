/*
 * Checks the logic under the characteristics dialogs without opening a window. The sheet tests
 * choose a target (drawing, page, layer or selected items), edit colours and display switches, and
 * read back what the sheet shows and keeps in its working records. ApplyItemChars is the separate
 * step that writes a record to its target, may ask about overrides lower down, and repaints the
 * view. SingleItemChars edits one item's record against its parent's, and an own record results
 * only while the two differ. The shared fixture supplies a new drawing, a message recorder and a
 * view that counts repaints.
 */
#include "schematic/dialogs/characteristics.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art_shapes.h"
#include "schematic/model/labels.h"
#include "schematic/model/op_labels.h"
#include "schematic/model/page.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

using W = ItemChars::Word;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kPurple = 0x800080;

struct CountingView : CDravView {
    void InvalidateAll() override { ++repaints; }
    int repaints = 0;
};

struct Fixture {
    Fixture() { drawing.OnNewDocument(); }
    CDravPage& Page() const { return *drawing.Pages().front(); }
    CDravLayer& Layer() const { return *Page().CurrentLayer(); }
    // The page owns the rectangle; the raw pointer is taken before the move, which empties the
    // unique_ptr. Each rectangle is 1000 wide, so steps of 2000 in x keep them apart. The add goes
    // through the undo list too.
    CDravRect* AddRect(std::int32_t x, bool selected)
    {
        auto owned = std::make_unique<CDravRect>(&Layer(), x, 0, x + 1000, 500);
        CDravRect* raw = owned.get();
        Page().AddItemWithUndo(std::move(owned), 0);
        raw->SetSelect(selected);
        return raw;
    }
    // Copies the drawing's current record and changes one word, so a test knows the only place
    // where the two can differ.
    ItemChars With(W word, std::uint32_t value) const
    {
        ItemChars c = drawing.Characteristics();
        c[word] = value;
        return c;
    }

    platform::ScopedRecordingMessages messages;
    CDravApp app;
    CDravDrawing drawing{app, nullptr};
    CountingView view;
};

TEST(ItemCharsSheet, OpensOnWhatIsSelected)
{
    Fixture f;
    {
        // The sheet takes its target from the selection when it is built, so each new state below
        // gets a new sheet. With nothing selected it falls back to the drawing, which has no
        // parent, hence the greyed box.
        ItemCharsSheet sheet(f.drawing, f.Page());
        EXPECT_FALSE(sheet.HasSelection());
        EXPECT_EQ(sheet.Target(), kCharsTargetDrawing);
        EXPECT_EQ(sheet.UseParentText(), "Use Parent Characteristics");
        EXPECT_FALSE(sheet.UseParentEnabled());
        sheet.ChooseTarget(kCharsTargetSelected); // greyed: refused
        EXPECT_EQ(sheet.Target(), kCharsTargetDrawing);
    }
    CDravRect* rect = f.AddRect(0, true);
    {
        ItemCharsSheet sheet(f.drawing, f.Page());
        EXPECT_EQ(sheet.Target(), kCharsTargetSelected);
        EXPECT_EQ(sheet.UseParentText(), "Use Layer Characteristics");
        EXPECT_TRUE(sheet.UseParent());
    }
    rect->SetCharacteristics(&static_cast<const ItemChars&>(f.With(W::artLineColor, kGreen)));
    ItemCharsSheet sheet(f.drawing, f.Page());
    EXPECT_FALSE(sheet.UseParent());
    EXPECT_EQ(sheet.Shown()[W::artLineColor], kGreen);
}

TEST(ItemCharsSheet, ColoursFollowTheTargetChosenAtOk)
{
    Fixture f;
    ItemCharsSheet sheet(f.drawing, f.Page());
    sheet.ChooseTarget(kCharsTargetPage);
    EXPECT_TRUE(sheet.UseParent());
    EXPECT_TRUE(sheet.SetColor(W::wireColor, kGreen));
    EXPECT_FALSE(sheet.UseParent()) << "a picked colour unticks the box";
    EXPECT_FALSE(sheet.SetColor(W::wireColor, kGreen)) << "the same colour again changes nothing";
    // Another target drops the page's unapplied colour.
    sheet.ChooseTarget(kCharsTargetLayer);
    sheet.ChooseTarget(kCharsTargetPage);
    EXPECT_EQ(sheet.Shown()[W::wireColor], 0u);
    sheet.SetColor(W::busColor, kPurple);
    // Ok stores the shown record in the sheet's working copy for the current target, where
    // GetTargetRecord finds it; switching target without Ok loses the edit, as above.
    sheet.Ok();
    EXPECT_EQ((*sheet.GetTargetRecord())[W::busColor], kPurple);
}

TEST(ItemCharsSheet, DisplayBoxesAndTheirButtons)
{
    Fixture f;
    ItemCharsSheet sheet(f.drawing, f.Page());
    // A colour button follows its display switch: pin numbers start hidden, so their button starts
    // greyed, while part labels start shown and have to be switched off to grey theirs.
    EXPECT_FALSE(sheet.ColorButtonEnabled(W::pinNumberColor)); // pin numbers hidden by default
    sheet.SetSwitch(W::showPinNumbers, true);
    EXPECT_TRUE(sheet.ColorButtonEnabled(W::pinNumberColor));
    sheet.SetSwitch(W::showPartLabels, false);
    EXPECT_FALSE(sheet.ColorButtonEnabled(W::partLabelColor));
    sheet.ChooseTarget(kCharsTargetLayer);
    EXPECT_TRUE(sheet.UseParent());
    EXPECT_FALSE(sheet.SwitchEnabled(W::showPartLabels));
    EXPECT_FALSE(sheet.SwitchEnabled(W::showNodeNumbers));
    EXPECT_TRUE(sheet.SwitchEnabled(W::showPinNumbers));
    sheet.SetSwitch(W::showPinNumbers, true);
    EXPECT_TRUE(sheet.UseParent()) << "a Display box leaves the use-parent box alone";
}

TEST(ItemCharsSheet, UseParentShowsTheParentsWorkingRecord)
{
    Fixture f;
    f.Layer().SetCharacteristics(&static_cast<const ItemChars&>(f.With(W::wireColor, kGreen)));
    ItemCharsSheet sheet(f.drawing, f.Page());
    // The page is given purple first, through Ok, so that the layer's parent record differs from
    // the layer's own green. Ticking the box then shows purple, read from the sheet's working
    // record, as nothing has been applied to the page itself; unticking brings the green back.
    sheet.ChooseTarget(kCharsTargetPage);
    sheet.SetColor(W::wireColor, kPurple);
    sheet.Ok(); // the working Page record now holds purple
    sheet.ChooseTarget(kCharsTargetLayer);
    EXPECT_FALSE(sheet.UseParent());
    EXPECT_EQ(sheet.Shown()[W::wireColor], kGreen);
    sheet.SetUseParent(true);
    EXPECT_EQ(sheet.Shown()[W::wireColor], kPurple);
    sheet.SetUseParent(false);
    EXPECT_EQ(sheet.Shown()[W::wireColor], kGreen);
    sheet.Default();
    EXPECT_EQ(sheet.Shown(), ItemChars::Defaults());
}

// What OK applies, target by target.
TEST(ApplyItemChars, EachTargetGetsTheRecord)
{
    // Each case starts with own records on the layer and the rectangle and none on the page. The
    // last four fields tell what holds afterwards: with Yes on the page, for example, the page
    // gains a record and both lower ones go; with No on the drawing, both stay.
    struct Case {
        const char* name;
        int target;
        bool useParent;
        int answer; // to the override question, 0 when none is expected
        bool expectChanged;
        bool drawingChanged, pageOwn, layerOwn, itemOwn;
    } cases[] = {
        {"drawing, override yes", kCharsTargetDrawing, false, platform::id::Yes, true, true, false, false, false},
        {"drawing, override no", kCharsTargetDrawing, false, platform::id::No, true, true, false, true, true},
        {"layer own", kCharsTargetLayer, false, platform::id::Yes, true, false, false, true, false},
        {"layer use page", kCharsTargetLayer, true, platform::id::No, true, false, false, false, true},
        {"page own", kCharsTargetPage, false, platform::id::Yes, true, false, true, false, false},
        {"items own", kCharsTargetSelected, false, 0, true, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        CDravRect* rect = f.AddRect(0, true);
        const ItemChars green = f.With(W::artLineColor, kGreen);
        f.Layer().SetCharacteristics(&green);
        rect->SetCharacteristics(&green);
        const ItemChars record = f.With(W::wireColor, kPurple);
        // The reply is queued before the call, because the question comes up inside it. A case
        // with 0 queues nothing and expects no message.
        if (c.answer)
            f.messages.answer(c.answer);
        EXPECT_EQ(ApplyItemChars(f.drawing, f.Page(), c.target, record, c.useParent, &f.view), c.expectChanged);
        EXPECT_EQ(f.messages.shown.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(f.messages.shown[0].caption, "Drawing Item Colors");
        }
        EXPECT_EQ(f.drawing.Characteristics() == record, c.drawingChanged);
        EXPECT_EQ(f.Page().m_chars != nullptr, c.pageOwn);
        EXPECT_EQ(f.Layer().m_chars != nullptr, c.layerOwn);
        EXPECT_EQ(rect->OwnCharacteristics() != nullptr, c.itemOwn);
        EXPECT_EQ(f.view.repaints, c.expectChanged ? 1 : 0);
        EXPECT_TRUE(f.drawing.IsModified());
    }
}

TEST(ApplyItemChars, EverySelectedItemChangesInOneUndoGroup)
{
    Fixture f;
    CDravRect* a = f.AddRect(0, true);
    CDravRect* b = f.AddRect(2000, true);
    CDravRect* unselected = f.AddRect(4000, false);
    // Taken after the three adds, which use the undo list themselves, so the growth below comes
    // from the apply alone.
    const int before = f.Page().UndoCount();
    const ItemChars record = f.With(W::artFillColor, kGreen);
    ASSERT_TRUE(ApplyItemChars(f.drawing, f.Page(), kCharsTargetSelected, record, false, &f.view));
    ASSERT_TRUE(a->OwnCharacteristics() && b->OwnCharacteristics());
    EXPECT_EQ((*b->OwnCharacteristics())[W::artFillColor], kGreen);
    EXPECT_EQ(unselected->OwnCharacteristics(), nullptr);
    EXPECT_GT(f.Page().UndoCount(), before);
    // One Undo clears both records, which shows that they were changed as one group.
    ASSERT_TRUE(f.Page().Undo(&f.view));
    EXPECT_EQ(a->OwnCharacteristics(), nullptr);
    EXPECT_EQ(b->OwnCharacteristics(), nullptr);
    // Nothing to change: the same record again after a redo.
    ASSERT_TRUE(f.Page().Redo(&f.view));
    a->SetSelect(true); // undo and redo leave items unselected
    b->SetSelect(true);
    ASSERT_NE(a->OwnCharacteristics(), nullptr);
    EXPECT_FALSE(ApplyItemChars(f.drawing, f.Page(), kCharsTargetSelected, record, false, &f.view));
}

TEST(SingleItemChars, OwnRecordOnlyWhileColoursDifferFromTheLayer)
{
    const ItemChars parent = ItemChars::Defaults();
    // The box follows the comparison of the working record with the parent's: it clears when a
    // word differs and ticks itself again when the old value returns, for a colour as for Visible.
    SingleItemChars part(CharsDialogKind::Part, parent, nullptr);
    EXPECT_TRUE(part.UseParent());
    EXPECT_FALSE(part.ColorButtonEnabled(W::pinNumberColor));
    part.SetVisible(true);
    EXPECT_FALSE(part.UseParent()) << "Visible alone makes the record differ";
    EXPECT_TRUE(OwnRecordAfterEdit(part.Working(), parent).has_value());
    part.SetVisible(false);
    EXPECT_TRUE(part.UseParent());
    part.SetColor(W::partLineColor, kGreen);
    EXPECT_FALSE(part.UseParent());
    part.SetColor(W::partLineColor, parent[W::partLineColor]);
    EXPECT_TRUE(part.UseParent());
    EXPECT_FALSE(OwnRecordAfterEdit(part.Working(), parent).has_value());

    ItemChars own = parent;
    own[W::wireColor] = kPurple;
    SingleItemChars wire(CharsDialogKind::Wire, parent, &own);
    EXPECT_FALSE(wire.UseParent());
    EXPECT_EQ(wire.Color(W::wireColor), kPurple);
    wire.SetUseParent(true);
    EXPECT_EQ(wire.Working(), parent);
    EXPECT_EQ(CharsDialogKindOf("Bus Characteristics"), CharsDialogKind::Bus);
}

TEST(SingleItemChars, LabelColourWordByKind)
{
    // For an operating-point label the value picks the word, so one kind gives three colours; -1
    // says that there is no colour to choose, as for value 0.
    struct Case {
        std::int32_t kind, value;
        int word;
    } cases[] = {
        {kLabelFree, 0, W::artTextColor},
        {kLabelPart, 0, W::partLabelColor},
        {kLabelContinuation, 0, W::nodeColor},
        {kLabelOperatingPoint, kOpVoltage, W::voltageOpColor},
        {kLabelOperatingPoint, kOpCurrent, W::currentOpColor},
        {kLabelOperatingPoint, kOpPower, W::powerOpColor},
        {kLabelOperatingPoint, 0, -1},
        {kLabelDsp, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelColorWord(c.kind, c.value), c.word) << c.kind << "/" << c.value;
    // Without a colour word the label dialog has no swatch to offer.
    SingleItemChars none(CharsDialogKind::Label, ItemChars::Defaults(), nullptr, LabelWordOf(-1));
    EXPECT_TRUE(none.Swatches().empty());
}

} // namespace
} // namespace schematic
