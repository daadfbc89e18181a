// The Tolerance/Sweep/Optimize page's rules over a real resistor: what the
// grid loads, what the preview shows for each column, what OK stores.
#include "browser/pages/monte_rules.h"
#include "browser/pages/tests/page_fixture.h"
#include "browser/parts/capacitor.h"
#include "browser/parts/resistor.h"

#include <gtest/gtest.h>

using namespace browser;
using namespace browser::pages;

namespace {

using test::kValueRow;
using test::NewResistor;
// The save line a resistor's preview ends with.
const std::string kSave = "*#save  @R1[i] @R1[p]\r\n";

// The page as it is while the sheet shows it: loaded and current.
struct OpenMontePage : test::OpenRules<MonteRules> {
    // Base construction loads the grid from the part, so values the test wants loaded must be set
    // on the part first. It then makes these rules the part's tolerance page and its active page.
    // Both are plain pointers into this object, so the part must not use its pages once the object
    // is gone.
    explicit OpenMontePage(Part& p) : OpenRules(p, &Part::tolerancePage) {}
};

} // namespace

TEST(MonteRules, LoadsThePartsValuesIntoTheGrid)
{
    BasicPartDocument doc;
    Part& r = NewResistor(doc, 1);
    // The first sweep text is "-", which stands for no value, so the Sweep cell has to fall back
    // to the second text, "2k".
    r.SetSweepValue(kValueRow, "-", "2k");
    r.SetOptimizeValue(kValueRow, "10%", false);
    // A model row's key is instanceRowCount plus its number, so this exempts model row 2. The keys
    // are set before the page opens because loading reads them into the Off column.
    r.runExemptKeys = {static_cast<std::uint32_t>(r.instanceRowCount + 2)};
    OpenMontePage page(r);
    const MonteRow& value = page.rules.Rows()[static_cast<std::size_t>(page.RowOf(kValueRow))];
    EXPECT_EQ(value.cells[montecol::Lot], "-");
    EXPECT_EQ(value.cells[montecol::Case], "2%") << "the resistor's own case tolerance";
    EXPECT_EQ(value.cells[montecol::Sweep], "2k") << "the second sweep text when the first is \"-\"";
    EXPECT_EQ(value.cells[montecol::Optimize], "10%");
    EXPECT_EQ(value.cells[montecol::Off], "-");
    EXPECT_EQ(page.rules.Cell(page.RowOf(r.instanceRowCount + 2), montecol::Off), "off");
    EXPECT_EQ(page.rules.CurrentRow(), page.RowOf(kValueRow)) << "the first instance row is current";
    EXPECT_EQ(page.rules.CurrentColumn(), montecol::Lot);
    // Outputs and text rows are passed over; model numbers are editable.
    EXPECT_EQ(page.rules.Rows()[0].gridMode, pmode::ModelKind);
    EXPECT_EQ(page.rules.Rows()[static_cast<std::size_t>(page.RowOf(11))].gridMode, pmode::ModelKind);
    EXPECT_EQ(page.rules.Rows()[static_cast<std::size_t>(page.RowOf(r.instanceRowCount + 2))].gridMode,
              pmode::ModelParam);
}

TEST(MonteRules, PreviewModeFollowsTheCurrentColumn)
{
    BasicPartDocument doc;
    OpenMontePage page(NewResistor(doc, 1));
    const std::pair<int, int> cases[] = {{montecol::I, 0},
                                         {montecol::Lot, runkind::Tolerance},
                                         {montecol::Case, runkind::Tolerance},
                                         {montecol::Sweep, runkind::Sweep},
                                         {montecol::Optimize, runkind::Optimizer},
                                         {montecol::Off, 0}};
    for (auto [column, mode] : cases) {
        page.rules.SetCurrent(-1, column);
        EXPECT_EQ(page.rules.PreviewMode(), mode) << "column " << column;
        EXPECT_EQ(page.rules.NeedsPrivateModel(), mode != 0) << "column " << column;
    }
}

TEST(MonteRules, TolerancePreviewTable)
{
    struct Case {
        const char* name;
        const char* lot;
        const char* dev;
        bool off;
        std::string preview;
    };
    // Two tolerances on one value do not fit the element line, so it names R1Value and a .TOL line
    // carries LOT and DEV. A single tolerance is written inline as TOL=. Switching the row off
    // drops the clause although both cells keep their text.
    const Case cases[] = {
        {"lot and case", "5%", "1%", false, "R1 1 2 1k Tol=R1Value\r\n.TOL R1Value LOT=5% DEV=1%\r\n"},
        {"lot only", "5%", "-", false, "R1 1 2 1k TOL=5%\r\n"},
        {"case only", "-", "1%", false, "R1 1 2 1k TOL=1%\r\n"},
        {"switched off", "5%", "1%", true, "R1 1 2 1k\r\n"},
    };
    // Each case gets its own document and part, so no cell text or Off mark carries over from the
    // case before.
    for (const Case& c : cases) {
        BasicPartDocument doc;
        OpenMontePage page(NewResistor(doc, 1));
        page.Set(kValueRow, montecol::Lot, c.lot);
        // The resistor brings a case tolerance of 2% of its own. Writing "-" over it is what makes
        // "lot only" a single tolerance; left alone, it would call for the two-tolerance form.
        page.Set(kValueRow, montecol::Case, c.dev);
        if (c.off)
            page.rules.ToggleOff(page.RowOf(kValueRow));
        page.rules.SetCurrent(-1, montecol::Case);
        EXPECT_EQ(page.rules.PreviewText(), c.preview + kSave) << c.name;
    }
}

TEST(MonteRules, SweepAndOptimizePreviewsAndPrivateModel)
{
    BasicPartDocument doc;
    OpenMontePage page(NewResistor(doc, 3));
    const int tc1 = page.part.instanceRowCount + 2;
    page.Set(kValueRow, montecol::Sweep, "2k");
    page.Set(kValueRow, montecol::Optimize, "10%");
    page.rules.SetCurrent(-1, montecol::Sweep);
    // The sweep value takes the place of 1k, and the 10% in the same row's Optimize cell stays out
    // because only the current column's run is previewed. The save line is spelled out since kSave
    // names R1 and this part is R3.
    EXPECT_EQ(page.rules.PreviewText(), "R3 1 2 2k\r\n*#save  @R3[i] @R3[p]\r\n");
    EXPECT_TRUE(page.rules.NeedsPrivateModel());
    // The need for a private model follows from the column's mode alone, while a name is given
    // only when a model row takes part. The sweep so far is on the Value row, which belongs to the
    // instance.
    EXPECT_EQ(page.rules.PrivateModelName(), "") << "no model row has a sweep";
    page.rules.SetCurrent(-1, montecol::Optimize);
    EXPECT_EQ(page.rules.PreviewText(), "R3 1 2 1k TOL=10%\r\n*#save  @R3[i] @R3[p]\r\n");

    page.Set(tc1, montecol::Sweep, "0.01");
    page.rules.SetCurrent(-1, montecol::Sweep);
    EXPECT_TRUE(page.rules.NeedsPrivateModel());
    EXPECT_EQ(page.rules.PrivateModelName(), "R3_Sweep");
    page.rules.SetCurrent(-1, montecol::Lot);
    // Asked before the name is read, as in the checks above, though the answer itself is not used
    // here.
    page.rules.NeedsPrivateModel();
    EXPECT_EQ(page.rules.PrivateModelName(), "") << "a sweep asks no private model of a tolerance run";
    page.rules.ToggleOff(page.RowOf(tc1));
    page.rules.SetCurrent(-1, montecol::Sweep);
    page.rules.NeedsPrivateModel();
    EXPECT_EQ(page.rules.PrivateModelName(), "") << "a switched-off row asks none";
}

TEST(MonteRules, MissingValueIsAskedAndACancelAddsNoClause)
{
    BasicPartDocument doc;
    Part& r = NewResistor(doc, 1);
    r.SetProperty(kValueRow, "-");
    OpenMontePage page(r);
    page.Set(kValueRow, montecol::Lot, "5%");
    page.Set(kValueRow, montecol::Case, "-");
    std::vector<std::string> asked;
    std::optional<std::string> answer;
    // The callback captures answer by reference, so later assignments change its reply without
    // installing it again. An empty optional stands for a cancelled question.
    page.rules.askValue = [&](const std::string& row) {
        asked.push_back(row);
        return answer;
    };
    // The text is taken once and kept, because each preview of a missing value asks again and the
    // next check expects exactly one question.
    const std::string cancelled = page.rules.PreviewText();
    EXPECT_EQ(asked, std::vector<std::string>{"Value"});
    EXPECT_EQ(cancelled.find("TOL"), std::string::npos) << cancelled;
    EXPECT_EQ(r.GetProperty(kValueRow), "-");

    answer = "4k7";
    EXPECT_EQ(page.rules.PreviewText(), "R1 1 2 4k7 TOL=5%\r\n" + kSave);
    EXPECT_EQ(r.GetProperty(kValueRow), "4k7") << "the answer is kept in the part";

    // The value is made missing again; with 4k7 still in the part the next preview would have
    // nothing to ask.
    r.SetProperty(kValueRow, "-");
    std::vector<std::pair<int, std::string>> kept;
    // Returning true tells the rules that the answer has been kept elsewhere. The preview still
    // uses 2k2, but the part's property stays "-".
    page.rules.keepValue = [&](int key, const std::string& text) {
        kept.emplace_back(key, text);
        return true;
    };
    answer = "2k2";
    EXPECT_EQ(page.rules.PreviewText(), "R1 1 2 2k2 TOL=5%\r\n" + kSave);
    EXPECT_EQ(kept, (std::vector<std::pair<int, std::string>>{{kValueRow, "2k2"}}));
    EXPECT_EQ(r.GetProperty(kValueRow), "-") << "the Label page keeps it, not the part";
}

TEST(MonteRules, CommitRefusesInvalidNumbers)
{
    BasicPartDocument doc;
    OpenMontePage page(NewResistor(doc, 1));
    const int row = page.RowOf(kValueRow);
    // Leading blanks are dropped and an empty text is stored as "-". Question marks, a braced
    // expression and a signed percentage pass unchanged. The order matters: "+2%" comes last and
    // is the text the refusals below must leave in the cell.
    const std::pair<const char*, const char*> cases[] = {{"5%", "5%"},   {"  1k", "1k"},     {"", "-"},     {"-", "-"},
                                                         {"???", "???"}, {"{tol}", "{tol}"}, {"+2%", "+2%"}};
    for (auto [typed, stored] : cases) {
        std::string error;
        EXPECT_TRUE(page.rules.CommitText(row, montecol::Lot, typed, &error)) << typed;
        EXPECT_EQ(page.rules.Cell(row, montecol::Lot), stored) << typed;
    }
    // A lone "-" is accepted above as no value, but a minus sign with other text that makes no
    // number is refused.
    for (const char* bad : {"-x", "3-"}) {
        std::string error;
        EXPECT_FALSE(page.rules.CommitText(row, montecol::Lot, bad, &error)) << bad;
        EXPECT_EQ(error, "Invalid Spice Value") << bad;
        EXPECT_EQ(page.rules.Cell(row, montecol::Lot), "+2%") << "the cell keeps its text";
    }
}

TEST(MonteRules, OkStoresTheGridIntoThePart)
{
    BasicPartDocument doc;
    Part& r = NewResistor(doc, 1);
    OpenMontePage page(r);
    const int tnom = r.instanceRowCount + 7;
    page.Set(kValueRow, montecol::Lot, "5%");
    page.Set(kValueRow, montecol::Case, "1%");
    page.Set(tnom, montecol::Sweep, "50");
    page.rules.ToggleOff(page.RowOf(tnom));
    // Specified looks at what the cells hold, so the sweep counts here even though its row is
    // switched off. The part's sweepsOn, checked after the store, leaves such a row out.
    EXPECT_TRUE(page.rules.Specified().tolerance);
    EXPECT_TRUE(page.rules.Specified().sweep);
    EXPECT_FALSE(page.rules.Specified().optimize);
    page.rules.StoreIntoPart();
    EXPECT_EQ(r.GetTolerance(kValueRow, 0), "5%");
    EXPECT_EQ(r.GetTolerance(kValueRow, 1), "1%");
    EXPECT_EQ(r.GetModelSweepValue(7, 0), "50");
    // The exempt list holds row keys, not grid positions, so it stays valid whatever order the
    // grid shows its rows in.
    EXPECT_EQ(r.runExemptKeys, std::vector<std::uint32_t>{static_cast<std::uint32_t>(tnom)});
    EXPECT_EQ(r.tolerancesOn, 1);
    EXPECT_EQ(r.sweepsOn, 0) << "the only sweep is switched off";
    EXPECT_EQ(r.optimizeOn, 0);
    // The count covers the whole test: editing cells marks nothing, and storing several values
    // marks the document once.
    EXPECT_EQ(doc.dirtyMarks, 1);

    // A second set of rules on the same part can know the values only from the part, so this
    // proves the round trip. Positions from the first page still fit because both grids list the
    // same part's rows.
    MonteRules reopened(r);
    reopened.Load();
    EXPECT_EQ(reopened.Cell(page.RowOf(tnom), montecol::Off), "off");
    EXPECT_EQ(reopened.Cell(page.RowOf(tnom), montecol::Sweep), "50");
}

TEST(MonteRules, ApplyToSimilarPartsReachesOnlyLikeParts)
{
    BasicPartDocument doc;
    Part& r1 = NewResistor(doc, 1);
    Part& r2 = NewResistor(doc, 2);
    Part& r3 = NewResistor(doc, 3);
    r3.SetProperty(6, "RMOD"); // another ".Model"
    Part& c1 = doc.Add(std::make_unique<Capacitor>());
    OpenMontePage page(r1);
    page.Set(kValueRow, montecol::Lot, "7%");
    page.Set(kValueRow, montecol::Sweep, "3k");
    page.rules.SetCurrent(-1, montecol::I);
    EXPECT_EQ(page.rules.ApplyQuestion(), nullptr);
    EXPECT_EQ(page.rules.ApplyToSimilarParts(), 0);
    page.rules.SetCurrent(-1, montecol::Lot);
    EXPECT_STREQ(page.rules.ApplyQuestion(), "Apply these lot and case tolerances to all parts of this type?");
    // The result is the number of parts changed. Only r2 counts: r3 has another model, c1 is a
    // capacitor and r1 is the part being edited.
    EXPECT_EQ(page.rules.ApplyToSimilarParts(), 1);
    EXPECT_EQ(r2.GetTolerance(kValueRow, 0), "7%");
    EXPECT_EQ(r2.GetSweepValue(kValueRow, 0), "unknown") << "only the current column's values";
    EXPECT_EQ(r3.GetTolerance(kValueRow, 0), "-");
    // Only a difference from 7% is checked, so a default tolerance of the capacitor's own would
    // not fail the test.
    EXPECT_NE(c1.GetTolerance(kValueRow, 0), "7%");
    EXPECT_EQ(r1.GetTolerance(kValueRow, 0), "-") << "the edited part itself waits for OK";
}
