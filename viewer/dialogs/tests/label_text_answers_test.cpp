// The Label Text dialog preset from the document's answers and read back
// into them: every field comes back, the auto-label box counts only where
// the document has a master trace, and the dialog's automatic text is the
// document's text for the choice.
#include "viewer/dialogs/label_text_model.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <tuple>

namespace labelanswers_test {
namespace {

using namespace viewerdlg;
using Answer = graphdoc::ViewerShell::LabelTextAnswer;
using AutoAnswer = graphdoc::ViewerShell::AutoLabelAnswer;

// Gives the fields distinct, recognisable values so that a lost or swapped one shows up. The
// parameter decides only whether the document has a master trace.
Answer sample_answer(bool master)
{
    Answer a;
    a.text = "line 1\r\nline 2";
    a.font.height = -13;
    a.font.setFace("Sans");
    a.text_colour = 0x102030;
    a.background_colour = 0x00FFFF;
    a.border = false;
    a.transparent = true;
    a.rotated = true;
    a.justification = 1;
    a.font_mode = 1;
    a.has_master_trace = master;
    return a;
}

TEST(LabelTextAnswers, FieldsComeBackAsTheyWentIn)
{
    AutoAnswer choice;
    choice.on = true;
    // One box of each pair is set, crosswise, so mixing up master with this or x with y would be
    // noticed.
    choice.master_y = choice.this_x = true;
    choice.cursor = 1;
    for (const bool master : {true, false}) {
        SCOPED_TRACE(master ? "with a master trace" : "without one");
        const Answer in = sample_answer(master);
        const LabelTextFields fields = FieldsOfAnswer(in, choice);
        EXPECT_EQ(fields.auto_label_allowed, master);
        EXPECT_EQ(fields.auto_label, master) << "the box is ticked only where it is offered";
        // Both start out default, so whatever matches below must have come through the fields.
        Answer out;
        AutoAnswer got;
        AnswerOfFields(fields, out, got);
        EXPECT_EQ(out.text, in.text);
        EXPECT_TRUE(out.font == in.font);
        EXPECT_EQ(out.text_colour, in.text_colour);
        EXPECT_EQ(out.background_colour, in.background_colour);
        EXPECT_EQ(std::tuple(out.border, out.transparent, out.rotated, out.justification, out.font_mode),
                  std::tuple(in.border, in.transparent, in.rotated, in.justification, in.font_mode));
        EXPECT_EQ(got.on, master);
        // The value boxes and the cursor survive even without a master trace; only the on flag is
        // lost.
        EXPECT_EQ(std::tuple(got.master_x, got.master_y, got.this_x, got.this_y, got.cursor),
                  std::tuple(false, true, true, false, 1));
    }
}

TEST(LabelTextAnswers, TheDialogsAutomaticTextIsTheDocumentsText)
{
    platform::RecordingMessageService messages;
    platform::setMessageService(&messages);
    // Stands in for the document's text and writes each setting it looks at into the result, so
    // the expected string shows which ones arrived.
    const auto document_text = [](const AutoAnswer& a) {
        return "cursor " + std::to_string(a.cursor) + (a.master_x ? " mx" : "") + (a.this_y ? " ty" : "");
    };
    CLabelTextModel model(FieldsOfAnswer(sample_answer(true), AutoAnswer{}),
                          [&](const AutoLabelChoice& c) { return document_text(AnswerOfChoice(c, true)); });
    // Comes before the values are set, because the text is built from them only while the
    // automatic label is on.
    model.SetAutoLabel(true);
    AutoLabelChoice c;
    c.master_x = c.this_y = true;
    c.cursor = 1;
    model.SetValues(c);
    // Cursor 1 gives "cursor 1", master_x adds " mx" and this_y adds " ty".
    EXPECT_EQ(model.Fields().text, "cursor 1 mx ty");
    Answer out;
    AutoAnswer got;
    AnswerOfFields(model.Fields(), out, got);
    EXPECT_TRUE(got.on && got.master_x && got.this_y && !got.master_y);
    EXPECT_EQ(out.text, "cursor 1 mx ty");
    // The service is a local object, so it is taken out before it is destroyed.
    platform::setMessageService(nullptr);
}

} // namespace
} // namespace labelanswers_test
