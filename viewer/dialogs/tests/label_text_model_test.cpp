// The label text dialogs' rules: the plain label's automatic text and
// empty-text refusal, the ruler's tab stops, and a rich label's round trip
// through the dialog's edits and back to RTF.
#include "viewer/dialogs/label_text_model.h"

#include "platform/message_service.h"
#include "testsupport/test_main.h"
#include "viewer/graph/rich_text.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace labeltext_test {
namespace {

using namespace viewerdlg;

// Replaces the message service with a recording one, so that a refusal can be read from messages
// instead of opening a box. It is removed after each test because it dies with the fixture.
class LabelTextTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setMessageService(&messages); }
    void TearDown() override { platform::setMessageService(nullptr); }
    platform::RecordingMessageService messages;
};

TEST_F(LabelTextTest, AutomaticLabelsBuildTheirTextFromTheValueBoxes)
{
    // Records the cursor of each call, so its length also tells how often the text was built.
    std::vector<int> built_for_cursor;
    LabelTextFields fields;
    fields.text = "typed";
    fields.auto_label_allowed = true;
    CLabelTextModel model(fields, [&](const AutoLabelChoice& c) {
        built_for_cursor.push_back(c.cursor);
        return std::string(c.master_y ? "y = 1.5\r\n" : "") + (c.this_x ? "x = 2m" : "");
    });
    EXPECT_FALSE(model.Wide());
    model.SetAutoLabel(true);
    EXPECT_TRUE(model.Wide());
    EXPECT_TRUE(model.TextReadOnly());
    model.SetCursor(1); // alone: no new text
    EXPECT_EQ(model.Fields().text, "typed");
    // Starts from the model's own values to keep the cursor set above; a fresh choice would lose
    // it.
    AutoLabelChoice values = model.Fields().values;
    values.master_y = true;
    model.SetValues(values);
    EXPECT_EQ(model.Fields().text, "y = 1.5\r\n");
    // One entry: neither ticking the box nor changing the cursor had called the builder before.
    EXPECT_EQ(built_for_cursor, std::vector<int>{1});
    model.SetAutoLabel(false);
    EXPECT_FALSE(model.Wide());

    // Not allowed: the box stays off.
    fields.auto_label_allowed = false;
    // No builder is needed, since a barred box never turns on and so never asks for a text.
    CLabelTextModel barred(fields, nullptr);
    barred.SetAutoLabel(true);
    EXPECT_FALSE(barred.Wide());
    EXPECT_FALSE(barred.AutoLabelEnabled());
}

TEST_F(LabelTextTest, TransparentGreysTheBackgroundAndAnEmptyTextIsRefused)
{
    // Default fields have an empty text, which is what Accept refuses below.
    CLabelTextModel model({}, nullptr);
    EXPECT_TRUE(model.BackgroundEnabled());
    model.SetTransparent(true);
    EXPECT_FALSE(model.BackgroundEnabled());
    EXPECT_FALSE(model.Accept());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kEmptyLabelMessage);
    EXPECT_EQ(messages.shown[0].caption, "Plotvane");
    model.SetText("a\r\nb");
    EXPECT_TRUE(model.Accept());
}

TEST(RulerTabs, ClicksAddTabsAtTheNearerTickAndDragsMoveOrDeleteThem)
{
    RulerTabs ruler(400, 96); // a tick every 12 pixels
    // The steps run on one ruler, so each list builds on the one before. A press at 41 is 5 from
    // 36 and 7 from 48, hence 36. The press at 25 is close enough to the mark at 24 to take it
    // instead of adding one. For 398 the nearer tick, 396, is also the last one before the edge at
    // 400.
    const struct {
        int press, release;
        bool inside;
        std::vector<int> tabs;
    } steps[] = {
        {29, 29, true, {24}}, // between 24 and 36: the nearer
        {30, 30, true, {24}}, // a tie goes to the lower tick, which holds a tab already
        {41, 41, true, {24, 36}},
        {25, 300, true, {36, 300}},  // the mark of 24 taken and dragged right past the others
        {302, 302, false, {36}},     // dragged off the ruler: deleted
        {398, 398, true, {36, 396}}, // never at or past the right edge
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(ruler.Press(s.press));
        ruler.Move(s.release, s.inside);
        EXPECT_TRUE(ruler.Release(s.release, s.inside));
        EXPECT_EQ(ruler.Tabs(), s.tabs) << s.press;
    }
    // No mark stays taken once the button has been released.
    EXPECT_EQ(ruler.Taken(), -1);
    // The argument counts eighths of an inch: 80 / 8 = 10 and 88 / 8 = 11, while 84 falls between
    // two inches and gets 0, no label.
    EXPECT_EQ(RulerTabs::InchLabel(80), 10);
    EXPECT_EQ(RulerTabs::InchLabel(88), 11);
    EXPECT_EQ(RulerTabs::InchLabel(84), 0);
}

TEST(RulerTabs, TheRulerHoldsAtMostThirtyTwoTabs)
{
    // The forty clicks reach only pixel 480, far inside this width, so the limit on tabs is what
    // stops them and not the edge.
    RulerTabs ruler(10000, 96);
    for (int i = 0; i < 40; ++i)
        if (ruler.Press(12 * (i + 1)))
            ruler.Release(12 * (i + 1), true);
    EXPECT_EQ(ruler.Tabs().size(), RulerTabs::kMostTabs);
}

TEST_F(LabelTextTest, RichLabelRoundTripKeepsAlignmentTabsAndSuperscript)
{
    QTextDocument document;
    const std::string stored = graph::PlainToRichText("Vout\tmax");
    CLabelRichTextModel model(document, stored, 96);
    EXPECT_EQ(model.Justification(), 0);
    ASSERT_EQ(model.Ruler().Tabs().size(), 1u);
    // A twip is 1/1440 inch, so 900 / 1440 * 96 = 60.
    EXPECT_EQ(model.Ruler().Tabs()[0], 60); // 900 twips at 96 pixels per inch

    model.SetJustification(1);
    // No widget sizes the ruler here, so it gets a width before the press; 120 is its tenth tick
    // of 12 pixels.
    model.Ruler().SetWidth(400);
    ASSERT_TRUE(model.Ruler().Press(120));
    model.Ruler().Release(120, true);
    // Carries the ruler's tabs over to the document's text, from which the RTF is made.
    model.ApplyTabs();
    QTextCursor selection(&document);
    // Positions lie between characters: 1 is after the "V" and 4 after the "t".
    selection.setPosition(1);
    selection.setPosition(4, QTextCursor::KeepAnchor); // "out"
    CLabelRichTextModel::SetPositioning(selection, 1);
    EXPECT_EQ(CLabelRichTextModel::PositioningOf(selection), 1);

    std::string rtf;
    ASSERT_TRUE(model.Accept(rtf));
    EXPECT_EQ(graph::RichTextToPlain(rtf), "Vout\tmax");

    // A fresh document, so whatever is found in it can only have come through the RTF.
    QTextDocument again;
    CLabelRichTextModel reopened(again, rtf, 96);
    EXPECT_EQ(reopened.Justification(), 1);
    EXPECT_EQ(reopened.Ruler().Tabs(), (std::vector<int>{60, 120}));
    QTextCursor out(&again);
    // Without a selection a cursor reports the format of the character before it: the raised "o"
    // at position 2, the plain "m" at position 6.
    out.setPosition(2);
    EXPECT_EQ(CLabelRichTextModel::PositioningOf(out), 1);
    out.setPosition(6);
    EXPECT_EQ(CLabelRichTextModel::PositioningOf(out), 0);
}

TEST_F(LabelTextTest, AnEmptyRichTextIsRefused)
{
    QTextDocument document;
    CLabelRichTextModel model(document, "", 96);
    // Filled beforehand to show that a refused Accept leaves the caller's string untouched.
    std::string rtf = "kept";
    EXPECT_FALSE(model.Accept(rtf));
    EXPECT_EQ(rtf, "kept");
    EXPECT_EQ(messages.shown.size(), 1u);
}

} // namespace
} // namespace labeltext_test

// QTextDocument needs a QGuiApplication for its fonts; no widgets are made here, so a QApplication
// is not required.
KORVALEN_TEST_APPLICATION(QGuiApplication);
