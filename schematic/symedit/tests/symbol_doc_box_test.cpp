// The document's box symbols: automatic from port names, or from the
// wizard's description; the save question first, the page sized to the box,
// no undo of the build, and nothing built when a question is cancelled.
#include "schematic/symedit/tests/symbol_doc_fixture.h"

#include <gtest/gtest.h>

using namespace symedit;
using namespace symedittest;

namespace {

class SymbolDocBoxTest : public SymbolDocFixture {
protected:
    SymbolDocBoxTest() : SymbolDocFixture("symedit_box") {}
};

TEST_F(SymbolDocBoxTest, AutomaticBoxFromNames)
{
    CSymbolDoc doc(settings_); // the hidden document of a subdrawing has no windows
    ASSERT_TRUE(doc.BuildBoxSymbol({"A", "B", "C", "D", "E"}, true));
    EXPECT_EQ(doc.Symbol().m_pins.size(), 5u);
    EXPECT_EQ(doc.RequiredPins(), 5);
    EXPECT_EQ(doc.PageWidth(), 8128);
    EXPECT_EQ(doc.PageHeight(), 8128);
    EXPECT_TRUE(doc.Symbol().UndoList().empty());
    EXPECT_FALSE(doc.IsModified()) << "without windows nothing marks it modified";
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(SymbolDocBoxTest, WizardBoxReplacesTheSymbolAfterTheSaveQuestion)
{
    struct Case {
        const char* what;
        int saveAnswer; // 0: no question (nothing drawn)
        bool wizardFinishes;
        bool built;
    };
    const Case cases[] = {
        {"empty document, wizard finished", 0, true, true},
        {"drawn, No to saving, wizard finished", platform::id::No, true, true},
        {"drawn, Cancel keeps the drawing", platform::id::Cancel, true, false},
        {"wizard cancelled", 0, false, false},
    };
    for (const Case& c : cases) {
        messages_.clear();
        host_.fitted = 0;
        host_.wizardNames.clear();
        CSymbolDoc doc(settings_, &host_);
        if (c.saveAnswer != 0) {
            Draw(doc);
            messages_.answer(c.saveAnswer);
        }
        symbols::BoxSymbolDescription box;
        box.left = 1;
        box.top = 1;
        box.pins = {{2, true, symbols::LeadStyle::Negation, "CLK"}, {1, false, symbols::LeadStyle::None, "Q"}};
        box.startPin = 0;
        box.endPin = 1;
        host_.wizardResult = c.wizardFinishes ? std::optional(box) : std::nullopt;
        EXPECT_EQ(doc.BuildBoxSymbol({"", ""}, false), c.built) << c.what;
        EXPECT_EQ(messages_.shown.size(), c.saveAnswer != 0 ? 1u : 0u) << c.what;
        if (c.saveAnswer == platform::id::Cancel) {
            EXPECT_EQ(doc.Symbol().m_pins.size(), 2u) << c.what << ": the drawing stays";
            EXPECT_TRUE(host_.wizardNames.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(host_.wizardNames.size(), 1u) << c.what;
        EXPECT_EQ(host_.wizardNames[0].size(), 2u) << c.what << ": the names preset in the wizard";
        EXPECT_EQ(host_.fitted, c.built ? 1 : 0) << c.what;
        EXPECT_EQ(doc.IsModified(), c.built) << c.what;
        if (!c.built) {
            EXPECT_TRUE(doc.Symbol().m_pins.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(doc.Symbol().m_pins.size(), 2u) << c.what;
        // Pin 1 is the one placed on top.
        EXPECT_GT(doc.Symbol().m_pins[0]->m_origin.y, doc.Symbol().m_pins[1]->m_origin.y) << c.what;
        EXPECT_TRUE(doc.Symbol().UndoList().empty()) << c.what;
        EXPECT_EQ(doc.PageWidth(), symbols::BoxGeometryOf(box).pageWidth) << c.what;
    }
}

// A box made while the editor works for a subdrawing or a drawing's part
// keeps what the editor was opened for: the pins the subdrawing requires,
// the part's symbol it may replace.
TEST_F(SymbolDocBoxTest, TheWizardsBoxKeepsTheEditorsMode)
{
    CSymbolDoc doc(settings_, &host_);
    symbols::CDravSymbol part;
    doc.ShowEditor(2);
    doc.m_sourceSymbol = &part;
    doc.m_editsDrawingPart = true;
    host_.wizardResult = symbols::AutomaticBoxDescription({"IN", "OUT"});
    ASSERT_TRUE(doc.BuildBoxSymbol({"IN", "OUT"}, false));
    EXPECT_EQ(doc.RequiredPins(), 2);
    EXPECT_EQ(doc.m_sourceSymbol, &part);
    EXPECT_TRUE(doc.m_editsDrawingPart);
    EXPECT_TRUE(doc.m_replaceAllowed) << "the new box is a change the part may take";
    EXPECT_TRUE(doc.StreamName().empty()) << "the box is a new symbol of no library yet";
}

} // namespace
