// Typing a label in place, without windows: what reaches the page and its
// undo when typing ends (new labels, existing ones, emptied ones), what a
// session that is never ended keeps, refusals, and the label commands'
// starting values and targets.
#include "schematic/view/label_typing.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/labels.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

struct TypingFixture {
    TypingFixture() { drawing->OnNewDocument(); }
    CDravPage& Page() const { return *drawing->Pages().front(); }
    static TextLabelStart PointStart(Point32 at)
    {
        TextLabelStart start;
        start.kind = TextLabelStart::Kind::NewPoint;
        start.at = at;
        return start;
    }
    static TextLabelStart ExistingStart(CDravLabel* label)
    {
        TextLabelStart start;
        start.kind = TextLabelStart::Kind::Existing;
        start.label = label;
        start.at = label->GetLocation();
        return start;
    }
    // A label put on the page by typing its text; undo starts afresh.
    CDravLabel* TypedLabel(const std::string& text, Point32 at)
    {
        auto typing = LabelTyping::Begin(Page(), view, PointStart(at));
        typing->Label().SetText(text, 0);
        CDravLabel* label = typing->End();
        Page().DeleteUndoChains();
        return label;
    }
    std::vector<CDravDrwgItem*> Labels() const { return Page().AllItems(&CDravLabel::kClass); }

    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
    CDravView view;
};

// A new label reaches the page only with text, as one undo step; a box
// label keeps its box's corner.
TEST(LabelTyping, NewLabelsReachThePageOnlyWithText)
{
    struct Case {
        const char* name;
        TextLabelStart::Kind kind;
        std::string text;
        std::size_t items;
    };
    const Case cases[] = {
        {"point with text", TextLabelStart::Kind::NewPoint, "R1", 1},
        {"box with two lines", TextLabelStart::Kind::NewBox, "first\r\nsecond", 1},
        {"point left empty", TextLabelStart::Kind::NewPoint, "", 0},
        {"box left empty", TextLabelStart::Kind::NewBox, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypingFixture f;
        TextLabelStart start;
        start.kind = c.kind;
        start.at = {30000, -30000};
        start.box = {30000, -30000, 36000, -33000};
        auto typing = LabelTyping::Begin(f.Page(), f.view, start);
        ASSERT_NE(typing, nullptr);
        EXPECT_TRUE(f.Labels().empty()) << "the page gets the label only when typing ends";
        EXPECT_TRUE(typing->Label().m_editing);
        typing->Label().SetText(c.text, 0);
        CDravLabel* placed = typing->End();
        ASSERT_EQ(f.Labels().size(), c.items);
        if (c.items == 0) {
            EXPECT_EQ(placed, nullptr);
            EXPECT_FALSE(f.Page().HasUndo());
            continue;
        }
        ASSERT_EQ(placed, f.Labels().front());
        EXPECT_EQ(placed->GetShownText(), c.text);
        EXPECT_FALSE(placed->m_editing);
        EXPECT_EQ(placed->m_kind, kLabelFree);
        EXPECT_EQ(placed->m_layer, f.Page().CurrentLayer());
        EXPECT_EQ(placed->GetLocation(), (Point32{30000, -30000}));
        EXPECT_TRUE(f.drawing->IsModified());
        ASSERT_TRUE(f.Page().Undo(&f.view));
        EXPECT_TRUE(f.Labels().empty());
        EXPECT_FALSE(f.Page().HasUndo()) << "one undo step";
    }
}

// An existing label: a changed text is one undo step back to the old text;
// an unchanged one is left exactly as it was, without undo; an emptied one
// leaves the page and one undo step brings it back with its text.
TEST(LabelTyping, ExistingLabelsKeepUndoForRealChanges)
{
    TypingFixture f;
    CDravLabel* label = f.TypedLabel("R1", {30000, -30000});
    ASSERT_NE(label, nullptr);
    const Rect32 rect = label->m_rect;

    auto typing = LabelTyping::Begin(f.Page(), f.view, TypingFixture::ExistingStart(label));
    ASSERT_NE(typing, nullptr);
    EXPECT_FALSE(typing->IsNewLabel());
    // The text box measures the box again even when nothing is typed.
    label->m_text.m_width += 500;
    typing->End();
    EXPECT_FALSE(f.Page().HasUndo());
    EXPECT_EQ(label->GetShownText(), "R1");
    EXPECT_EQ(label->m_rect, rect);
    EXPECT_EQ(label->GetLocation(), (Point32{30000, -30000}));

    typing = LabelTyping::Begin(f.Page(), f.view, TypingFixture::ExistingStart(label));
    label->SetText("R12", 0);
    EXPECT_EQ(typing->End(), label);
    EXPECT_EQ(label->GetShownText(), "R12");
    EXPECT_EQ(label->GetLocation(), (Point32{30000, -30000}));
    ASSERT_TRUE(f.Page().Undo(&f.view));
    EXPECT_EQ(label->GetShownText(), "R1");
    EXPECT_FALSE(f.Page().HasUndo());

    typing = LabelTyping::Begin(f.Page(), f.view, TypingFixture::ExistingStart(label));
    label->SetText("", 0);
    EXPECT_EQ(typing->End(), nullptr);
    EXPECT_TRUE(f.Labels().empty());
    ASSERT_TRUE(f.Page().Undo(&f.view));
    ASSERT_EQ(f.Labels().size(), 1u);
    EXPECT_EQ(static_cast<CDravLabel*>(f.Labels().front())->GetShownText(), "R1");
    EXPECT_FALSE(f.Page().HasUndo()) << "removal and text come back as one step";
}

// A session dropped without End (its view went away) keeps what was typed.
TEST(LabelTyping, ASessionNeverEndedKeepsTheText)
{
    TypingFixture f;
    {
        auto typing = LabelTyping::Begin(f.Page(), f.view, TypingFixture::PointStart({30000, -30000}));
        ASSERT_NE(typing, nullptr);
        typing->Label().SetText("C1", 0);
    }
    ASSERT_EQ(f.Labels().size(), 1u);
    EXPECT_EQ(static_cast<CDravLabel*>(f.Labels().front())->GetShownText(), "C1");

    CDravLabel* label = static_cast<CDravLabel*>(f.Labels().front());
    f.Page().DeleteUndoChains();
    {
        auto typing = LabelTyping::Begin(f.Page(), f.view, TypingFixture::ExistingStart(label));
        label->SetText("C2", 0);
    }
    EXPECT_FALSE(label->m_editing);
    EXPECT_EQ(label->GetShownText(), "C2");
    EXPECT_TRUE(f.Page().HasUndo());
}

// Typing does not start on a reserved layer (with the message), into a
// label that allows no typing, or without a decision.
TEST(LabelTyping, RefusedStarts)
{
    TypingFixture f;
    CDravLabel* label = f.TypedLabel("R1", {30000, -30000});
    label->m_editable = 0;
    EXPECT_EQ(LabelTyping::Begin(f.Page(), f.view, TypingFixture::ExistingStart(label)), nullptr);
    EXPECT_FALSE(label->m_editing);
    EXPECT_EQ(LabelTyping::Begin(f.Page(), f.view, TextLabelStart{}), nullptr);
    EXPECT_TRUE(f.messages.shown.empty());

    std::vector<std::string> names = f.drawing->LayerNames();
    names.at(static_cast<std::size_t>(f.Page().CurrentLayer()->m_number)) = "OP: values";
    f.drawing->SetLayerNames(names);
    EXPECT_EQ(LabelTyping::Begin(f.Page(), f.view, TypingFixture::PointStart({30000, -30000})), nullptr);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text.rfind("The current layer may only be used for operating point labels.", 0), 0u);
    EXPECT_EQ(f.Labels().size(), 1u);
}

// Font and justification start from the first selected label and change
// the selection with undo; with no label selected they are the defaults.
TEST(LabelTyping, LabelStyleOfSelectionOrDefaults)
{
    TypingFixture f;
    f.app.Preferences().textStyle = symbols::kJustifyRight;
    LabelStyle style = CurrentLabelStyle(f.Page(), *f.drawing);
    EXPECT_FALSE(style.fromSelection);
    EXPECT_EQ(style.justification, symbols::kJustifyRight);
    EXPECT_EQ(style.font.face(), f.drawing->m_labelFont.face());

    platform::LogFont bigger = f.drawing->m_labelFont;
    bigger.height = 600;
    ApplyLabelFont(f.Page(), *f.drawing, f.view, bigger);
    ApplyLabelJustification(f.Page(), *f.drawing, f.view, symbols::kJustifyCenter);
    EXPECT_EQ(f.drawing->m_labelFont.height, 600);
    EXPECT_EQ(f.app.Preferences().textStyle, symbols::kJustifyCenter);
    EXPECT_FALSE(f.Page().HasUndo());

    CDravLabel* label = f.TypedLabel("R1", {30000, -30000});
    EXPECT_EQ(label->GetJustifyId(), symbols::kJustifyCenter) << "new labels take the defaults";
    EXPECT_EQ(label->GetFont()->height, 600);
    label->SetSelect(true);
    style = CurrentLabelStyle(f.Page(), *f.drawing);
    EXPECT_TRUE(style.fromSelection);
    ApplyLabelJustification(f.Page(), *f.drawing, f.view, symbols::kJustifyLeft);
    bigger.height = 900;
    ApplyLabelFont(f.Page(), *f.drawing, f.view, bigger);
    EXPECT_EQ(label->GetJustifyId(), symbols::kJustifyLeft);
    EXPECT_EQ(label->GetFont()->height, 900);
    EXPECT_EQ(f.drawing->m_labelFont.height, 600);
    EXPECT_EQ(f.app.Preferences().textStyle, symbols::kJustifyCenter);
    ASSERT_TRUE(f.Page().Undo(&f.view));
    EXPECT_EQ(label->GetFont()->height, 600);
    ASSERT_TRUE(f.Page().Undo(&f.view));
    EXPECT_EQ(label->GetJustifyId(), symbols::kJustifyCenter);
}

// The font dialog's pixels and the label font's 0.01 mm.
TEST(LabelTyping, FontHeightsBetweenDrawingAndScreen)
{
    struct Case {
        std::int32_t height;
        double dpi;
        std::int32_t pixels;
        std::int32_t back;
    };
    const Case cases[] = {{300, 96, 11, 291}, {-300, 96, -11, -291}, {254, 100, 10, 254}, {0, 96, 0, 0}};
    for (const Case& c : cases) {
        platform::LogFont font;
        font.height = c.height;
        font.weight = 700;
        const platform::LogFont screen = LabelFontToScreen(font, c.dpi);
        EXPECT_EQ(screen.height, c.pixels) << c.height;
        EXPECT_EQ(screen.weight, 700);
        EXPECT_EQ(LabelFontFromScreen(screen, c.dpi).height, c.back) << c.height;
    }
}

} // namespace
} // namespace schematic
