// The Failure Modes page's rules over a real resistor: loading the modes,
// adding, deleting and moving them, storing columns into failure records,
// the preview of the current mode and what OK leaves in the part.
#include "browser/pages/failed_rules.h"
#include "browser/pages/tests/page_fixture.h"
#include "browser/parts/resistor.h"
#include "common/spice_number.h"

#include <gtest/gtest.h>

using namespace browser;
using namespace browser::pages;

namespace {

using test::kValueRow;
using test::NewResistor;
// These are row keys, as failure items store them. Calls that go straight to the rules need a grid
// row instead, which RowOf finds from the key.
constexpr int kPositivePin = 4;
constexpr int kNegativePin = 5;

// Ties the shared page fixture to the part's failure page.
struct OpenPage : test::OpenRules<FailedRules> {
    explicit OpenPage(Part& p) : OpenRules(p, &Part::failurePage) {}
    // The headers of the modes shown, in column order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        // Mode columns count from 1, so the last mode's column equals ModesShown().
        for (int n = 1; n <= rules.ModesShown(); ++n)
            names.push_back(rules.Header(n));
        return names;
    }
};

// A page with modes named "a", "b", "c".
void AddNamedModes(OpenPage& page, std::initializer_list<const char*> names)
{
    // Each new mode goes to the last column, after any modes the part brought along, which is why
    // ModesShown() names it. The parameters are a copy and take effect only through
    // ApplyParameters. A failed ASSERT leaves just this helper, not the calling test.
    for (const char* name : names) {
        ASSERT_TRUE(page.rules.Add());
        FailureParameters p = page.rules.Parameters(page.rules.ModesShown());
        p.name = name;
        page.rules.ApplyParameters(page.rules.ModesShown(), p);
    }
}

} // namespace

TEST(FailedRules, LoadsThePartsModes)
{
    BasicPartDocument doc;
    OpenPage page(NewResistor(doc, 1));
    EXPECT_TRUE(FailedRules::EditsFailureModes());
    ASSERT_EQ(page.rules.ModesShown(), 1) << "a resistor comes with its open mode";
    EXPECT_EQ(page.rules.Header(1), "Open");
    EXPECT_EQ(page.rules.Cell(page.RowOf(kPositivePin), 1), "Open");
    EXPECT_EQ(page.rules.Cell(page.RowOf(kNegativePin), 1), "-");
    // An unused column shows its number padded to 11 characters: five blanks, the number, then
    // blanks to fill, so "32" is followed by four and "2" by five.
    EXPECT_EQ(page.rules.Header(2), "     2     ");
    EXPECT_EQ(page.rules.Header(32), "     32    ");
    // The page works on its own copy of the modes, so a change made directly in the part shows
    // only after another Load.
    page.part.failures[0]->name.clear();
    page.rules.Load();
    EXPECT_EQ(page.rules.Header(1), "     1     ") << "a mode without a name keeps its number";
}

// With no modes at all, a click on any header first creates mode 1, and only then is the clicked
// column considered. Column 5 is not the next free one after mode 1, so that click does nothing
// more, while the later click on column 2 adds the second mode.
TEST(FailedRules, FirstHeaderClickOfAPartWithoutModesAddsOneWithWeightOne)
{
    BasicPartDocument doc;
    Part& r = NewResistor(doc, 1);
    r.failures.clear();
    OpenPage page(r);
    EXPECT_EQ(page.rules.ModesShown(), 0);
    EXPECT_EQ(page.rules.HeaderClicked(5), FailedRules::HeaderAction::None) << "column 5 is not next";
    EXPECT_EQ(page.rules.ModesShown(), 1) << "the click added a mode all the same";
    EXPECT_EQ(page.rules.HeaderClicked(2), FailedRules::HeaderAction::Added);
    EXPECT_EQ(page.rules.ModesShown(), 2);
    const FailureParameters added = page.rules.Parameters(2);
    double weight = 0;
    // The weight is kept as text, so it is parsed and compared as a number, whatever way it is
    // written.
    ASSERT_TRUE(ParseSpiceValue(added.weight, weight)) << added.weight;
    EXPECT_EQ(weight, 1.0);
    EXPECT_EQ(added.name, "failure 2");
    EXPECT_EQ(page.rules.Header(2), "failure 2");
    EXPECT_EQ(page.rules.HeaderClicked(2), FailedRules::HeaderAction::EditParameters);
    EXPECT_EQ(r.failures.size(), 0u) << "nothing reaches the part before OK";
}

TEST(FailedRules, AddStopsAtThirtyTwoModes)
{
    BasicPartDocument doc;
    OpenPage page(NewResistor(doc, 1));
    // The resistor starts with one mode, so the loop adds 31. The ASSERT also ends the test if Add
    // fails early, where the loop would otherwise run forever.
    while (page.rules.ModesShown() < kMaxFailureModes)
        ASSERT_TRUE(page.rules.Add());
    std::string error;
    EXPECT_FALSE(page.rules.Add(&error));
    EXPECT_EQ(error, "Failure limit is 32\n");
    EXPECT_EQ(page.rules.ModesShown(), 32);
}

// Each case sets the positive pin and the value row of column 1 on a fresh resistor, then stores
// the column into a separate Failure record. The negative pin stays at "-" and gives no item. A
// combined word joins the default texts of its parts: open has "100Meg" and stuck has "10", so
// "OpenS" gives "100Meg,10".
TEST(FailedRules, StoreColumnTable)
{
    struct Case {
        const char* name;
        const char* pin;
        const char* value;
        std::vector<std::tuple<int, int, std::string, std::string>> items; // key, kind, text1, text2
    };
    const Case cases[] = {
        {"every cell \"-\"", "-", "-", {}},
        {"open", "Open", "-", {{kPositivePin, fkind::Open, "100Meg", ""}}},
        {"short", "Short", "-", {{kPositivePin, fkind::Short, ".1", ""}}},
        {"stuck", "Stuck", "-", {{kPositivePin, fkind::Stuck, "10", "V=0"}}},
        {"open and stuck", "OpenS", "-", {{kPositivePin, fkind::OpenStuck, "100Meg,10", "V=0"}}},
        {"value and pin",
         "Short",
         "10Meg",
         {{kValueRow, fkind::ParamChange, "", "10Meg"}, {kPositivePin, fkind::Short, ".1", ""}}},
    };
    for (const Case& c : cases) {
        BasicPartDocument doc;
        OpenPage page(NewResistor(doc, 1));
        page.Set(kPositivePin, 1, c.pin);
        page.Set(kValueRow, 1, c.value);
        Failure failure;
        page.rules.StoreColumn(1, failure);
        // The sizes must agree before the loop, which indexes the stored items by the expected
        // count.
        ASSERT_EQ(failure.items.size(), c.items.size()) << c.name;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            const auto& [key, kind, text1, text2] = c.items[i];
            EXPECT_EQ(failure.items[i]->key, key) << c.name;
            // Items come in row order, so the value change stands before the pin. It carries its
            // new value in text2 and leaves text1 empty, whereas a pin's resistance is in text1.
            EXPECT_EQ(failure.items[i]->kind, kind) << c.name;
            EXPECT_EQ(failure.items[i]->text1, text1) << c.name;
            EXPECT_EQ(failure.items[i]->text2, text2) << c.name;
        }
    }
}

TEST(FailedRules, CellsRefuseWhatTheirRowCannotTake)
{
    BasicPartDocument doc;
    OpenPage page(NewResistor(doc, 1));
    std::string error;
    EXPECT_FALSE(page.rules.CommitText(page.RowOf(kPositivePin), 1, "Melted", &error));
    EXPECT_FALSE(error.empty());
    // "3-" begins like a number but does not read as one, which is what the number check refuses.
    EXPECT_FALSE(page.rules.CommitText(page.RowOf(kValueRow), 1, "3-", &error));
    EXPECT_EQ(error, "Invalid Spice Value");
    EXPECT_FALSE(page.rules.CommitText(page.RowOf(kValueRow), 2, "1k", &error)) << "column 2 holds no mode";
    // A refused text leaves the cell as it was.
    EXPECT_EQ(page.rules.Cell(page.RowOf(kPositivePin), 1), "Open");
}

TEST(FailedRules, DeleteAndMoveKeepTheOrderOfTheOthers)
{
    BasicPartDocument doc;
    Part& r = NewResistor(doc, 1);
    r.failures.clear();
    OpenPage page(r);
    AddNamedModes(page, {"a", "b", "c", "d"});
    // The value marks the column of "b", so the checks below can tell whether cells travel along
    // with their names.
    page.Set(kValueRow, 2, "2k"); // mode "b"
    page.rules.SetCurrentColumn(1);
    page.rules.MoveLeft();
    EXPECT_EQ(page.Names(), (std::vector<std::string>{"a", "b", "c", "d"})) << "mode 1 stays";
    page.rules.SetCurrentColumn(4);
    page.rules.MoveRight();
    EXPECT_EQ(page.Names(), (std::vector<std::string>{"a", "b", "c", "d"})) << "the last mode stays";
    page.rules.SetCurrentColumn(2);
    // "b" changes places with "c", going from column 2 to 3.
    page.rules.MoveRight();
    EXPECT_EQ(page.Names(), (std::vector<std::string>{"a", "c", "b", "d"}));
    EXPECT_EQ(page.rules.CurrentColumn(), 3) << "the current column follows the mode";
    EXPECT_EQ(page.rules.Cell(page.RowOf(kValueRow), 3), "2k") << "the cells move with it";
    // Column 2 now holds "c". Deleting it brings "b" back to column 2 along with its "2k".
    page.rules.SetCurrentColumn(2);
    page.rules.Delete();
    EXPECT_EQ(page.Names(), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(page.rules.Cell(page.RowOf(kValueRow), 2), "2k");
    EXPECT_EQ(page.rules.Header(4), "     4     ") << "the freed column is numbered";
    EXPECT_EQ(page.rules.CurrentColumn(), 3);
}

// Edits are made in columns 1 to 3, then the first is deleted, so the modes stored as failures 0
// and 1 come from what were columns 2 and 3.
TEST(FailedRules, ModesAddedAndRemovedReachThePartOnOk)
{
    BasicPartDocument doc;
    Part& r = NewResistor(doc, 1);
    OpenPage page(r);
    AddNamedModes(page, {"shorted", "drifted"});
    page.Set(kPositivePin, 2, "Short");
    page.Set(kNegativePin, 2, "Short");
    page.Set(kValueRow, 3, "1.2k");
    page.rules.SetCurrentColumn(1);
    page.rules.Delete(); // the resistor's own "Open"
    ASSERT_EQ(r.failures.size(), 1u) << "the part is untouched before OK";
    EXPECT_EQ(r.failures[0]->name, "Open");
    page.rules.StoreIntoPart();
    ASSERT_EQ(r.failures.size(), 2u);
    EXPECT_EQ(r.failures[0]->name, "shorted");
    // Both pins were set to "Short", and each gives an item of its own.
    ASSERT_EQ(r.failures[0]->items.size(), 2u);
    EXPECT_EQ(r.failures[0]->items[1]->kind, fkind::Short);
    EXPECT_EQ(r.failures[1]->name, "drifted");
    ASSERT_EQ(r.failures[1]->items.size(), 1u);
    EXPECT_EQ(r.failures[1]->items[0]->text2, "1.2k");
    EXPECT_GT(doc.dirtyMarks, 0);

    // A second rules object sees only what the part holds, so these checks cover the way through
    // the stored records and back. The row numbers from the first page still fit, as both show the
    // same part.
    FailedRules reopened(r);
    reopened.Load();
    EXPECT_EQ(reopened.Header(1), "shorted");
    EXPECT_EQ(reopened.Cell(page.RowOf(kNegativePin), 1), "Short");
    EXPECT_EQ(reopened.Cell(page.RowOf(kValueRow), 2), "1.2k");
}

TEST(FailedRules, PreviewShowsTheCurrentModeAsEdited)
{
    BasicPartDocument doc;
    OpenPage page(NewResistor(doc, 1));
    const std::string open = page.rules.PreviewText();
    // An open pin is shown by renaming the node on the resistor's side: R1 goes from 1_open to 2,
    // and a 100Meg resistor links 1_open to the real node 1.
    EXPECT_NE(open.find("R1 1_open 2 1k"), std::string::npos) << open;
    EXPECT_NE(open.find("Ropen_1   1_open   1   100Meg"), std::string::npos) << open;

    ASSERT_TRUE(page.rules.Add());
    // The preview follows the current column, so the new mode has to be made current before its
    // text is read.
    page.rules.SetCurrentColumn(2);
    page.Set(kPositivePin, 2, "Short");
    page.Set(kNegativePin, 2, "Short");
    page.Set(kValueRow, 2, "5k");
    const std::string shorted = page.rules.PreviewText();
    EXPECT_NE(shorted.find("R1 1 2 5k"), std::string::npos) << "a mode the part does not hold yet\n" << shorted;
    // The short appears as a .1 resistor between nodes 1 and 2, while R1 keeps its own nodes and
    // takes the edited value 5k.
    EXPECT_NE(shorted.find("Rshort_1   1   2   .1"), std::string::npos) << shorted;

    // The part still stores the open item, since nothing has been saved. A preview built from the
    // part instead of the cells would still contain "open".
    page.Set(kPositivePin, 1, "-");
    page.rules.SetCurrentColumn(1);
    EXPECT_EQ(page.rules.PreviewText().find("open"), std::string::npos) << "the edited cell, not the stored item";
}

TEST(FailedRules, OverriddenModelRowsNameAPrivateModel)
{
    BasicPartDocument doc;
    Part& r = NewResistor(doc, 1);
    OpenPage page(r);
    // Keys of model rows follow the instance rows, so this is the key of model row 2.
    const int tc1 = r.instanceRowCount + 2;
    std::string text;
    EXPECT_EQ(page.rules.FindOverriddenModelRow(0, text), -1);
    std::string model = "RMOD";
    page.rules.SetCellValue(model, r.modelNameRow);
    EXPECT_EQ(model, "RMOD") << "no override keeps the part's model";
    page.Set(tc1, 1, "0.01");
    // The result is a grid row, not a key, hence the RowOf on the other side.
    EXPECT_EQ(page.rules.FindOverriddenModelRow(0, text), page.RowOf(tc1));
    EXPECT_EQ(text, "0.01");
    // The same call that left "RMOD" alone before the override now gives a name made from the
    // part's own, so the changed model row gets a model apart from the shared one.
    page.rules.SetCellValue(model, r.modelNameRow);
    EXPECT_EQ(model, "R1_Fail");
    std::string pin = "1";
    page.rules.SetCellValue(pin, kPositivePin);
    EXPECT_EQ(pin, "1") << "pins give nothing";
}

TEST(FailedRules, ApplyToSimilarPartsCopiesTheModes)
{
    BasicPartDocument doc;
    Part& r1 = NewResistor(doc, 1);
    Part& r2 = NewResistor(doc, 2);
    // With its own modes gone, whatever the second resistor holds afterwards must have come from
    // the first.
    r2.failures.clear();
    OpenPage page(r1);
    AddNamedModes(page, {"drift"});
    page.Set(kValueRow, 2, "1.1k");
    // The result counts the other parts reached: two resistors in the document give 1.
    EXPECT_EQ(page.rules.ApplyToSimilarParts(), 1);
    // The two modes are the first resistor's "Open" and the added "drift", so the whole set is
    // copied and not just the edited column.
    ASSERT_EQ(r2.failures.size(), 2u);
    EXPECT_EQ(r2.failures[1]->name, "drift");
    ASSERT_EQ(r2.failures[1]->items.size(), 1u);
    EXPECT_EQ(r2.failures[1]->items[0]->text2, "1.1k");
    EXPECT_EQ(r1.failures.size(), 2u) << "the page was stored first";
}
