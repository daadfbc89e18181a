// The Label page's rules over real parts: loading, committing typed values,
// the geometry checks, the label text and the label list's commands.
#include "browser/parts/part.h"
#include "browser/parts/part_document.h"
#include "browser/sheet/label_page_rules.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

namespace browser {
namespace {

// The page as the part sees it: the typed values come from the rules.
struct Page : PropertyPageRules {
    Kind kind() const override { return Kind::Label; }
    // Without rules attached the page answers false, so it offers the part no typed text.
    bool EditListText(int key, std::string& out) const override { return rules && rules->EditListText(key, out); }
    // Not owned, and null unless a test attaches its own rules object.
    LabelPageRules* rules = nullptr;
};

// A document that records what the page's apply asks beyond its part.
struct RecordingDocument : BasicPartDocument {
    void PartNumberEdited(Part& part, int key, const std::string& value) override
    {
        calls.push_back("part number " + part.refDes + " " + std::to_string(key) + " " + value);
    }
    void DesignatorApplied(Part& part, bool changed) override
    {
        // The suffix records the changed argument, so a test can tell a new designator from one
        // applied again unaltered.
        calls.push_back("designator " + part.refDes + (changed ? " changed" : ""));
    }
    void JoinComponentOfType(Part& part, const std::string& type) override
    {
        calls.push_back("join " + part.refDes + " " + type);
    }
    void RedrawPartWithSymbol(Part& part) override { calls.push_back("redraw " + part.refDes); }
    // One text per call in the order made; tests compare the whole list, so the order of the calls
    // is checked too.
    std::vector<std::string> calls;
};

struct LabelFixture : ::testing::Test {
    LabelFixture()
    {
        resistor.SetRefDesText("5", 1);
        resistor.SetNodes({"1", "0"}, 0);
        // No window initializes the page here, so the fixture sets by hand the flag and the part
        // that a sheet would provide.
        page.initialized = true;
        page.part = &resistor;
    }
    // Types text into row's value cell as the text editor does.
    LabelPageRules::EditorAfter Type(LabelPageRules& rules, int row, std::string text)
    {
        rules.params.SetCurrentCell(row, 1);
        // The flags are put into the state of an editor that still has the focus and holds an
        // unwritten change, so each commit starts alike whatever the previous one left.
        page.editorLeft = false;
        page.editPending = true;
        return rules.CommitTextEditor(text);
    }
    // Finds the first row with this name, or -1. Tests look rows up by name because the position
    // differs between kinds of part.
    int Row(const LabelPageRules& rules, const char* name) const
    {
        for (int i = 0; i < rules.params.rowCount(); ++i)
            if (rules.params.row(i)->cells[0] == name)
                return i;
        return -1;
    }

    platform::ScopedRecordingMessages messages;
    RecordingDocument doc;
    // Refers to a part held by doc, so doc must be declared before it: members are initialized in
    // the order of their declaration.
    Part& resistor = doc.Add(CreatePartForLetter('R', 0));
    Page page;
};

TEST_F(LabelFixture, LoadShowsEveryPropertyAndOpensOnTheValueRow)
{
    LabelPageRules rules(resistor, page);
    rules.Load();
    // The list holds the part's instance rows and its model rows together, even though no model is
    // chosen yet (choice 0, "-").
    EXPECT_EQ(rules.params.rowCount(), resistor.instanceRowCount + resistor.ModelRowCount());
    EXPECT_EQ(rules.params.CellText(0, 1), "R5");
    EXPECT_EQ(rules.params.CellText(1, 1), "???"); // the table's default for an unset value
    EXPECT_EQ(rules.params.currentRow, Row(rules, "Value"));
    EXPECT_EQ(rules.params.row(3)->mode, rowmode::Instance); // a "Type" row is edited like an instance row
    EXPECT_EQ(rules.modelChoices[0], "-");
    EXPECT_EQ(rules.modelChoices[1], "New model...");
    EXPECT_EQ(rules.modelChoice, 0);
}

// The row a sheet opens on, by kind of part: the "Value" row wherever the
// table has one (not always row 1 or 2), else the row after the designator.
TEST_F(LabelFixture, EachKindOpensOnItsValueRowElseItsMainValue)
{
    // R, C and L have a "Value" row; Q, V and Y have none and show the fallback. The current
    // column is 1 in each case, the value and not the name.
    const struct {
        char letter;
        const char* row;
    } cases[] = {
        {'R', "Value"}, {'C', "Value"}, {'L', "Value"}, {'Q', "Part number"}, {'V', "DC"}, {'Y', "pos node"},
    };
    for (const auto& c : cases) {
        Part& part = doc.Add(CreatePartForLetter(c.letter, 0));
        LabelPageRules rules(part, page);
        rules.Load();
        EXPECT_EQ(rules.params.currentRow, Row(rules, c.row)) << c.letter;
        EXPECT_EQ(rules.params.currentColumn, 1) << c.letter;
    }
}

TEST_F(LabelFixture, TypedValueReachesThePartAndItsNetlistLine)
{
    LabelPageRules rules(resistor, page);
    // These two links give the part a way to the typed text: it asks its labelPage, which asks the
    // rules. The preview can then show 1k before Ok has stored anything in the part.
    page.rules = &rules;
    resistor.labelPage = &page;
    rules.Load();
    EXPECT_EQ(Type(rules, 1, "1k"), LabelPageRules::EditorAfter::Hide);
    EXPECT_NE(rules.preview.find("1k"), std::string::npos) << rules.preview;
    EXPECT_EQ(rules.Ok(), sheetend::Ok);
    EXPECT_EQ(resistor.GetProperty(1), "1k");
    std::string line;
    resistor.GetNetlistText(line, resistor.runIndex);
    // The line is made of the designator R5, the fixture's nodes 1 and 0, and the value that was
    // typed.
    EXPECT_NE(line.find("R5 1 0 1k"), std::string::npos) << line;
    EXPECT_GT(doc.dirtyMarks, 0);
}

TEST_F(LabelFixture, RefusedTextsReopenTheEditorWithAMessage)
{
    LabelPageRules rules(resistor, page);
    rules.Load();
    // Row 1 is checked as a value and row 0 as a designator, each with its own message. A hyphen
    // or a blank inside a designator is enough to refuse it.
    const struct {
        int row;
        const char* text;
        const char* message;
    } cases[] = {{1, "5%", "Invalid Spice Value"},
                 {1, " -x", "Invalid Spice Value"},
                 {0, "R-1", "Invalid Reference Designation"},
                 {0, "R 1", "Invalid Reference Designation"}};
    for (const auto& c : cases) {
        messages.clear();
        if (c.row == 0)
            rules.params.selectedRow = 0;
        EXPECT_EQ(Type(rules, c.row, c.text), LabelPageRules::EditorAfter::Reopen) << c.text;
        ASSERT_EQ(messages.shown.size(), 1u) << c.text;
        EXPECT_EQ(messages.shown[0].text, c.message);
        // A refused text is no longer pending, although the editor is to be opened again.
        EXPECT_FALSE(page.editPending);
    }
    // An expression and a required marker pass unparsed.
    EXPECT_EQ(Type(rules, 1, "{rval}"), LabelPageRules::EditorAfter::Hide);
    // Leading blanks are dropped before the text reaches the cell, so "  2.2k" is stored as
    // "2.2k".
    EXPECT_EQ(Type(rules, 1, "  2.2k"), LabelPageRules::EditorAfter::Hide);
    EXPECT_EQ(rules.params.CellText(1, 1), "2.2k");
}

TEST_F(LabelFixture, GeometryWithoutSheetResistanceIsRefusedAndThePartKept)
{
    // Row 8 gets a known value first, and later a new one that is not itself at fault. That it
    // still reads 27 afterwards proves that the refusal stores none of the page's values, not just
    // that it skips L.
    resistor.SetProperty(8, "27");
    LabelPageRules rules(resistor, page);
    rules.Load();
    const int l = Row(rules, "L");
    // The row also serves as the property index below, so the test stops here if Row found nothing
    // and gave -1.
    ASSERT_GE(l, 0);
    Type(rules, l, "2u");
    Type(rules, 8, "30");
    EXPECT_EQ(rules.Ok(), sheetend::ApplyFailed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "If you set 'L' and/or 'W' you must also set 'RSH'.");
    EXPECT_EQ(messages.shown[0].caption, "Error");
    EXPECT_EQ(resistor.GetProperty(l), "unknown");
    EXPECT_EQ(resistor.GetProperty(8), "27");
    // The page keeps what was typed.
    EXPECT_EQ(rules.params.CellText(l, 1), "2u");
    // Leaving the page shows nothing.
    messages.clear();
    // Leaving makes the same check and still answers false; only the message is left out.
    EXPECT_FALSE(rules.ApplyToPart(true));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LabelFixture, GeometryBesideAValueIsWarnedAboutAndClearedOnOk)
{
    LabelPageRules rules(resistor, page);
    rules.Load();
    // With a value given, L and W are not an error as in the test before: Ok goes through after
    // one warning, the value is stored and both geometry properties become "-".
    Type(rules, 1, "1k");
    Type(rules, Row(rules, "L"), "2u");
    Type(rules, Row(rules, "W"), "1u");
    EXPECT_EQ(rules.Ok(), sheetend::Ok);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The 'L' and 'W' parameters will be ignored if 'Value' is given.");
    EXPECT_EQ(messages.shown[0].caption, "Warning");
    EXPECT_EQ(resistor.GetProperty(1), "1k");
    EXPECT_EQ(resistor.GetProperty(Row(rules, "L")), "-");
    EXPECT_EQ(resistor.GetProperty(Row(rules, "W")), "-");
    EXPECT_FALSE(rules.geometryPending);
}

TEST_F(LabelFixture, LabelTextFollowsTheStyle)
{
    resistor.SetProperty(1, "1k");
    resistor.SetProperty(3, "2");
    LabelPageRules rules(resistor, page);
    rules.Load();
    // The labels that Load put in are removed, so that the expected texts depend on keys 0, 1 and
    // 3 alone.
    while (rules.labels.rowCount() > 0)
        rules.RemoveLabelRow(0);
    for (int key : {0, 1, 3})
        rules.InsertLabelRow(rules.labels.rowCount(), key);
    // Rows 0 and 1 give their value alone, while row 3 gives its name too, "Type = 2". Wide ends
    // each row with a blank and Tall with a line break. Split keeps the first row in the label and
    // puts the others in the comment. Style 7 is none of these and joins the rows with nothing
    // between them.
    const struct {
        int style;
        const char* label;
        const char* second;
    } cases[] = {{labelstyle::Wide, "R5 1k Type = 2 ", ""},
                 {labelstyle::Tall, "R5\r\n1k\r\nType = 2\r\n", ""},
                 {labelstyle::Split, "R5\r\n", "1k\r\nType = 2\r\n"},
                 {7, "R51kType = 2", ""}};
    for (const auto& c : cases) {
        rules.labelStyle = c.style;
        // For Split the part's comment must hold the remaining label rows, so this text must not
        // turn up there.
        rules.comment = "note";
        ASSERT_TRUE(rules.ApplyToPart(false));
        EXPECT_EQ(resistor.label, c.label) << c.style;
        if (c.style == labelstyle::Split) {
            EXPECT_EQ(resistor.labelComment, c.second);
        }
        EXPECT_EQ(resistor.labelKeys, (std::vector<std::uint32_t>{0, 1, 3}));
    }
    // A named row whose value is "-" keeps its name alone.
    rules.params.SetCellText(3, 1, "-");
    rules.labelStyle = labelstyle::Wide;
    rules.ApplyToPart(false);
    EXPECT_EQ(resistor.label, "R5 1k Type = ");
}

TEST_F(LabelFixture, ControlCharactersAreNotStoredAndUtf8ValuesAre)
{
    resistor.SetProperty(1, "1k");
    LabelPageRules rules(resistor, page);
    rules.Load();
    // The literal is in two pieces because a hex escape takes in every hex digit after it:
    // "\x015k" would be the single character \x15 and a k. The part is expected to keep 1k, so the
    // cell's text is passed over and not stored with the control character stripped.
    rules.params.SetCellText(1, 1,
                             "\x01"
                             "5k");
    rules.ApplyToPart(false);
    EXPECT_EQ(resistor.GetProperty(1), "1k");
    // Bytes above 127 are not control characters: this two-byte UTF-8 character must be stored
    // unchanged. The literal is split for the same reason as above, since the 5 would join the
    // escape.
    rules.params.SetCellText(1, 1,
                             "\xc2\xb5"
                             "5");
    rules.ApplyToPart(false);
    EXPECT_EQ(resistor.GetProperty(1), "\xc2\xb5"
                                       "5");
}

TEST_F(LabelFixture, LabelRowsMoveAndTheTemplateIsSaved)
{
    LabelPageRules rules(resistor, page);
    rules.Load();
    while (rules.labels.rowCount() > 0)
        rules.RemoveLabelRow(0);
    // Row -1 appends: the keys come out in the order in which they were added, as the saved
    // template shows with a tab after each key.
    for (int key : {0, 1, 5})
        rules.AddLabelRow(key, -1);
    EXPECT_EQ(rules.SaveTemplate(), "0\t1\t5\t");
    ASSERT_NE(resistor.GetClassKeys(), nullptr);
    EXPECT_EQ(*resistor.GetClassKeys(), (std::vector<std::uint32_t>{0, 1, 5}));
    // Moves return the row's new index, or -1 when it is already at that end. From 0, 1, 5, moving
    // row 2 up gives 0, 5, 1; moving row 0 down then gives 5, 0, 1, so row 1 holds key 0.
    EXPECT_EQ(rules.MoveLabelRowUp(2), 1);
    EXPECT_EQ(rules.labels.row(1)->itemData, 5);
    EXPECT_EQ(rules.MoveLabelRowDown(0), 1);
    EXPECT_EQ(rules.labels.row(1)->itemData, 0);
    EXPECT_EQ(rules.MoveLabelRowUp(0), -1);
    EXPECT_EQ(rules.MoveLabelRowDown(2), -1);
}

TEST_F(LabelFixture, AutoRefDesKeepsAFreeNumberElseTakesTheNextFree)
{
    // While no other part has number 7, the resistor keeps it.
    resistor.refNumber = 7;
    LabelPageRules rules(resistor, page);
    rules.Load();
    EXPECT_EQ(rules.AutoRefDes(), "R7");
    Part& other = doc.Add(CreatePartForLetter('R', 0));
    other.refNumber = 7;
    Part& first = doc.Add(CreatePartForLetter('R', 0));
    first.refNumber = 1;
    // Now 7 is shared and 1 is taken, so the search gives 2, the lowest free number and not the
    // one after 7. The result is also written into the designator cell.
    EXPECT_EQ(rules.AutoRefDes(), "R2");
    EXPECT_EQ(rules.params.CellText(0, 1), "R2");
}

TEST_F(LabelFixture, LockedRowsAreReadOnly)
{
    // The two locks work row by row: one closes "Value" and the other "Type", while "Part number"
    // stays editable.
    resistor.valueLocked = 1;
    resistor.typeLocked = 1;
    LabelPageRules rules(resistor, page);
    rules.Load();
    EXPECT_FALSE(EditListRules::IsEditableMode(rules.params.row(Row(rules, "Value"))->mode));
    EXPECT_TRUE(EditListRules::IsEditableMode(rules.params.row(Row(rules, "Part number"))->mode));
    EXPECT_FALSE(EditListRules::IsEditableMode(rules.params.row(Row(rules, "Type"))->mode));
}

TEST_F(LabelFixture, ApplyingReachesThePackageTheDesignatorAndTheComponentType)
{
    resistor.name = "Rx"; // a type with several parts to a package
    LabelPageRules rules(resistor, page);
    rules.Load();
    const int number = Row(rules, "Part number");
    rules.params.SetCellText(number, 1, "RN4");
    rules.params.SetCellText(Row(rules, "Type"), 1, "SIP8");
    rules.params.SetCellText(0, 1, "R12");
    // The argument true means leaving, false means OK; the same page is applied both ways to show
    // what only OK does.
    ASSERT_TRUE(rules.ApplyToPart(true));
    // Leaving the page stores the number but passes it to no package and
    // makes no component.
    EXPECT_EQ(resistor.partNumber, "RN4");
    EXPECT_EQ(doc.calls, (std::vector<std::string>{"designator R12 changed"}));

    doc.calls.clear();
    rules.params.SetCellText(number, 1, "RN5");
    ASSERT_TRUE(rules.ApplyToPart(false));
    // The order counts: the package hears of the number first, then the designator is applied,
    // then the component is made. The designator is no longer marked as changed, because R12 was
    // already applied on leaving.
    EXPECT_EQ(doc.calls, (std::vector<std::string>{"part number R12 " + std::to_string(number) + " RN5",
                                                   "designator R12", "join R12 SIP8"}));
    EXPECT_EQ(resistor.partNumber, "RN5");

    // No component for a part with no part number, or one already in a package.
    for (const char* partNumber : {"-", "RN6"}) {
        doc.calls.clear();
        rules.params.SetCellText(number, 1, partNumber);
        // Each case rules out the component for one reason only: "-" is no part number but the
        // part is in no package, while RN6 is a number on a part with package index 0. A join
        // would come after the designator, so the last call shows that none was made.
        resistor.packageIndex = std::string(partNumber) == "-" ? -1 : 0;
        ASSERT_TRUE(rules.ApplyToPart(false));
        EXPECT_EQ(doc.calls.back(), "designator R12") << partNumber;
    }
}

TEST_F(LabelFixture, ReloadingRedrawsThePartWithItsSymbol)
{
    LabelPageRules rules(resistor, page);
    rules.Load();
    // Changed directly in the part, so the lists still hold the old text until the reload.
    resistor.SetProperty(1, "2k2");
    rules.ReloadFromPart();
    EXPECT_EQ(rules.params.CellText(1, 1), "2k2");
    // Without this flag the loop would pass even if no label row had key 1 and nothing had been
    // compared.
    bool valueLabelShown = false;
    for (int r = 0; r < rules.labels.rowCount(); ++r)
        if (rules.labels.row(r)->itemData == 1) {
            EXPECT_EQ(rules.labels.CellText(r, 1), "2k2");
            valueLabelShown = true;
        }
    EXPECT_TRUE(valueLabelShown);
    ASSERT_FALSE(doc.calls.empty());
    EXPECT_EQ(doc.calls.back(), "redraw R5");
}

TEST(TestPointDesignator, NamesByKind)
{
    const struct {
        int kind;
        const char* first;
        const char* second;
        int pin;
        const char* designator;
    } cases[] = {
        {0, "out", "-", -1, "out"},    {5, "3", "-", -1, "V3"},       {2, "out", "2", -1, "out_V2"},
        {3, "@R1[i]", "-", -1, "IR1"}, {4, "@Q1[p]", "-", -1, "WQ1"}, {3, "@vX1_2[i]", "-", -1, "IX1"},
        {6, "X3", "-", 1, "IX3_2"},    {1, "out", "-", -1, ""}, // no name of its own: numbered
        {0, "-", "-", -1, ""},         {0, "???", "-", -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TestPointDesignator(c.kind, c.first, c.second, c.pin), c.designator) << c.kind << " " << c.first;
}

TEST_F(LabelFixture, AutoRefDesNamesATestPointByItsNodes)
{
    Part& probe = doc.Add(CreatePartForLetter('Y', 2));
    probe.SetRefDesText("1", 1);
    probe.SetProperty(1, "out");
    probe.SetProperty(2, "4");
    // The fixture pointed the page at the resistor, so it must be given the probe before the rules
    // use it.
    page.part = &probe;
    LabelPageRules rules(probe, page);
    rules.Load();
    EXPECT_EQ(rules.AutoRefDes(), "out_V4");
    EXPECT_EQ(rules.params.CellText(0, 1), "out_V4");
    // Without a node the point is numbered like any part.
    rules.params.SetCellText(1, 1, "-");
    // Only the list's cell was set to "-", while the part still has its node "out". The name
    // therefore comes from what the page shows, and the number from the designator set above.
    EXPECT_EQ(rules.AutoRefDes(), "Y1");
}

TEST(LinkedComment, BreaksAtTheConditional)
{
    // The breaks come after "?" and ":", and the blank that followed each is dropped. The text
    // stays whole when there is no conditional, when the colon comes before the question mark, or
    // when the question mark is the first character.
    const struct {
        const char* expression;
        const char* comment;
    } cases[] = {
        {"V(1)>0 ? 5 : 0", "V(1)>0 ?\r\n5 :\r\n0"}, {"V(1)*2", "V(1)*2"}, {"a:b?c", "a:b?c"}, {"?a:b", "?a:b"}};
    for (const auto& c : cases)
        EXPECT_EQ(LinkedComment(c.expression), c.comment) << c.expression;
}

} // namespace
} // namespace browser

namespace browser {
namespace {

// Adds models to the label fixture's document, for the tests of the model choice.
struct ModelFixture : LabelFixture {
    // A model of the document with a LEVEL text ("" for none).
    int AddModel(const std::string& name, char letter, const std::string& level)
    {
        const int index = doc.models.FindOrAddModel(name);
        Model* m = doc.models.at(index);
        m->letter = letter;
        m->variant = 0;
        // Keys and values are parallel lists, so both grow together. An empty level adds neither,
        // which gives a model that states no level at all.
        if (!level.empty()) {
            m->keys.push_back(1);
            m->values.push_back(level);
        }
        return index;
    }
};

TEST_F(ModelFixture, AMosfetIsOfferedTheModelsOfItsOwnLevel)
{
    Part& mosfet = doc.Add(CreatePartForLetter('M', 0));
    AddModel("LEVEL1", 'M', "1");
    AddModel("PLAIN", 'M', "");
    AddModel("LEVEL3", 'M', "3");
    AddModel("RMOD", 'R', "");
    LabelPageRules rules(mosfet, page);
    rules.Load();
    // LEVEL3 is left out for its level and RMOD for its letter, while PLAIN is offered although it
    // states no level. The two fixed entries come first, so the models start at index 2.
    EXPECT_EQ(rules.modelChoices, (std::vector<std::string>{"-", "New model...", "LEVEL1", "PLAIN"}));
}

TEST_F(ModelFixture, ChoosingAndCreatingModelsFollowsTheChoice)
{
    const int rmod = AddModel("RMOD", 'R', "");
    LabelPageRules rules(resistor, page);
    rules.Load();
    ASSERT_EQ(rules.modelChoices.size(), 3u);
    // Index 2 is RMOD, the first entry after "-" and "New model...". No name is asked for here, so
    // the callback may be null.
    rules.CommitChoice(2, nullptr);
    EXPECT_EQ(resistor.modelIndex, rmod);
    EXPECT_EQ(doc.models.at(rmod)->useCount, 1);
    EXPECT_EQ(rules.params.CellText(resistor.modelNameRow, 1), "RMOD");

    // "New model..." with a name not yet used: a copy of the model under it,
    // added to the choice and chosen.
    rules.CommitChoice(1, [](std::string& name) {
        name = "RNEW";
        return true;
    });
    ASSERT_EQ(rules.modelChoices.back(), "RNEW");
    EXPECT_EQ(rules.modelChoice, static_cast<int>(rules.modelChoices.size()) - 1);
    ASSERT_NE(resistor.GetModel(), nullptr);
    EXPECT_EQ(resistor.GetModel()->name, "RNEW");
    // The part now uses the copy, so the use counted for RMOD has been given back.
    EXPECT_EQ(doc.models.at(rmod)->useCount, 0);

    // Cancel in the name question keeps the model.
    rules.CommitChoice(1, [](std::string&) { return false; });
    EXPECT_EQ(resistor.GetModel()->name, "RNEW");
    // The choice must return to the current model; it may not stay on "New model...", which was
    // picked but led to nothing.
    EXPECT_EQ(rules.modelChoices[static_cast<std::size_t>(rules.modelChoice)], "RNEW");

    // Entry 0 takes the model away from the part, and the model name cell goes back to "-".
    rules.CommitChoice(0, nullptr);
    EXPECT_EQ(resistor.GetModel(), nullptr);
    EXPECT_EQ(rules.params.CellText(resistor.modelNameRow, 1), "-");
}

} // namespace
} // namespace browser
