// The part property sheet and its page base: the page protocol's flags and
// the sheet's start page, placement and end codes.
#include "browser/parts/part.h"
#include "browser/parts/part_document.h"
#include "browser/sheet/property_page_rules.h"
#include "browser/sheet/ui/property_sheet.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace browser {
namespace {

// A page that records what the protocol asks of it.
class ProbePage : public CPropertyPageBase {
public:
    // Both probe pages of a test write into the one log passed in, so its order shows how their
    // calls interleave. The log is held by reference and must outlive the page. The template id,
    // 129 for a label page and 200 otherwise, is what tells pages apart in a cancel entry.
    explicit ProbePage(std::vector<std::string>& log, bool label = false)
        : CPropertyPageBase(label ? 129 : 200), log_(log), label_(label)
    {
    }
    Kind kind() const override { return label_ ? Kind::Label : Kind::Tolerance; }
    void InitializePage() override
    {
        // The base runs first, then the flag is raised here, so a page that the sheet has
        // initialized can be told from one it never reached.
        CPropertyPageBase::InitializePage();
        initialized = true;
    }
    bool ExchangeData(bool) override
    {
        // The argument is ignored. The answer comes from exchangeAnswer, which a test clears to
        // play a page whose data is refused.
        log_.push_back("exchange");
        return exchangeAnswer;
    }
    void CommitCellEdit() override { log_.push_back("commit"); }
    bool ApplyToPart(bool leaving) override
    {
        log_.push_back(leaving ? "apply leaving" : "apply");
        return true;
    }
    bool IsLabelPage() const override { return label_; }
    void ReloadFromPart() override { log_.push_back("reload"); }
    void OnCancel() override { log_.push_back("cancel " + std::to_string(templateId())); }

    bool exchangeAnswer = true;

private:
    std::vector<std::string>& log_;
    bool label_;
};

struct SheetFixture : ::testing::Test {
    // The document must be declared before the part: members are built in this order, and the
    // reference is bound to what doc.Add returns.
    BasicPartDocument doc;
    Part& part = doc.Add(CreatePartForLetter('R', 0));
    std::vector<std::string> log;
};

TEST_F(SheetFixture, ActivationNeedsInitializationAndLeavingCommitsThenApplies)
{
    PropertySheetRules sheet;
    sheet.part = &part;
    ProbePage page(log, true);
    page.TakePartFrom(sheet);
    // Without the initialized flag, activating and leaving both answer false and the page logs
    // nothing, even though the exchange passed in would succeed.
    EXPECT_FALSE(page.Activate(sheet));
    EXPECT_FALSE(page.active);
    EXPECT_FALSE(page.Deactivate(sheet, [] { return true; }));
    EXPECT_TRUE(log.empty());

    page.initialized = true;
    // The reload request belongs to the sheet and is used up by activation: the label page logs
    // one reload and the flag is down again.
    sheet.labelReload = true;
    ASSERT_TRUE(page.Activate(sheet));
    EXPECT_TRUE(page.active);
    EXPECT_EQ(part.activePage, &page);
    EXPECT_FALSE(sheet.labelReload);
    EXPECT_EQ(log, (std::vector<std::string>{"reload"}));

    // Emptied so that the next comparison holds only what leaving adds.
    log.clear();
    // A refused exchange still commits and applies; the answer is the exchange's.
    EXPECT_FALSE(page.Deactivate(sheet, [&] {
        log.push_back("exchange");
        return false;
    }));
    EXPECT_EQ(log, (std::vector<std::string>{"exchange", "commit", "apply leaving"}));
    EXPECT_TRUE(page.editorLeft);
    EXPECT_FALSE(page.active);
    EXPECT_EQ(part.activePage, nullptr);
    // The leaving mark is down again although the exchange was refused, so a later leave is not
    // taken for a nested one.
    EXPECT_FALSE(sheet.leavingPage);
}

TEST_F(SheetFixture, NestedLeavingIsRefusedWithoutCommitting)
{
    PropertySheetRules sheet;
    ProbePage first(log), second(log);
    first.initialized = second.initialized = true;
    // Starts as true, so the later check for false also proves that the inner call ran.
    bool nested = true;
    // The second page tries to leave while the first is still inside its exchange. Both pages
    // share the log, so a single commit and apply pair means the inner call stopped before either
    // step.
    EXPECT_TRUE(first.Deactivate(sheet, [&] {
        nested = second.Deactivate(sheet, [] { return true; });
        return true;
    }));
    EXPECT_FALSE(nested);
    EXPECT_EQ(log, (std::vector<std::string>{"commit", "apply leaving"}));
}

TEST_F(SheetFixture, PagesFollowTheKindOfPart)
{
    using K = SheetPageKind;
    // The second flag alone adds the tolerance page, as the source part below shows. That part
    // also gets its own kind of label page in first place.
    EXPECT_EQ(SheetPagesFor(part, true, true, true),
              (std::vector<K>{K::Label, K::PartModel, K::Tolerance, K::Failure}));
    EXPECT_EQ(SheetPagesFor(part, false, false, false), (std::vector<K>{K::Label}));
    Part& source = doc.Add(CreatePartForLetter('B', 0));
    EXPECT_EQ(SheetPagesFor(source, false, true, false), (std::vector<K>{K::SourceLabel, K::Tolerance}));
}

TEST_F(SheetFixture, RememberedPageSkipsThePartModelPage)
{
    // The last argument tells whether the sheet has a part model page, which sits at index 1. With
    // it, index 1 is not stored and the earlier 2 stays; without it, index 1 is an ordinary page
    // and is remembered.
    RememberSheetPage(part, 2, true);
    EXPECT_EQ(SheetStartPage(part, 4), 2);
    RememberSheetPage(part, 1, true);
    EXPECT_EQ(doc.rememberedSheetPage, 2);
    RememberSheetPage(part, 1, false);
    EXPECT_EQ(doc.rememberedSheetPage, 1);
    // A sheet with fewer pages opens on its first.
    RememberSheetPage(part, 3, true);
    EXPECT_EQ(SheetStartPage(part, 2), 0);
}

// Runs the sheet, doing `inside` once its modal loop runs.
int RunSheet(CPropShhetDlog& sheet, Part* part, const std::function<void()>& inside)
{
    // The timer is queued before the modal call blocks and fires from its event loop, so the
    // action finds the sheet open. The action has to end the sheet, or the modal call does not
    // return.
    QTimer::singleShot(0, &sheet, inside);
    return sheet.DoModalForPart(part);
}

TEST_F(SheetFixture, CloseBoxCancelsInitializedPagesAndAnswersTwo)
{
    SheetPlacement placement;
    ProbePage label(log, true), other(log);
    CPropShhetDlog sheet("Resistor Properties", nullptr, 0, &placement);
    sheet.AddPage(label, "Label");
    sheet.AddPage(other, "Tolerance");
    const int code = RunSheet(sheet, &part, [&] { sheet.reject(); });
    EXPECT_EQ(code, sheetend::Cancel);
    // The second page was never shown: it gets no cancel.
    EXPECT_EQ(log, (std::vector<std::string>{"cancel 129"}));
    // A nonzero length shows that the sheet filled in the caller's placement record before
    // returning.
    EXPECT_NE(placement.length, 0);
}

TEST_F(SheetFixture, EndingFromAPageRunsNoHandlerAndKeepsTheActivePage)
{
    ProbePage label(log, true), other(log);
    CPropShhetDlog sheet("Resistor Properties", nullptr, 0, nullptr);
    // Opens the sheet on the second page, so moving to page 0 is a real leave with its own log
    // entries.
    sheet.rules().startPage = 1;
    sheet.AddPage(label, "Label");
    sheet.AddPage(other, "Tolerance");
    const int code = RunSheet(sheet, &part, [&] {
        EXPECT_EQ(part.activePage, &other);
        EXPECT_TRUE(sheet.SetActivePage(0));
        // Marks where the page change stops. Nothing follows it in the expected log, so ending
        // from a page adds no exchange, apply or cancel.
        log.push_back("end");
        label.EndSheet(sheetend::Ok);
    });
    EXPECT_EQ(code, sheetend::Ok);
    EXPECT_EQ(log, (std::vector<std::string>{"exchange", "commit", "apply leaving", "end"}));
    // The start page has moved from 1 to 0, the page that was active when the sheet ended.
    EXPECT_EQ(sheet.rules().startPage, 0);
}

TEST_F(SheetFixture, RefusedExchangeKeepsThePage)
{
    ProbePage label(log, true), other(log);
    label.exchangeAnswer = false;
    CPropShhetDlog sheet("Resistor Properties", nullptr, 0, nullptr);
    sheet.AddPage(label, "Label");
    sheet.AddPage(other, "Tolerance");
    RunSheet(sheet, &part, [&] {
        // The refused exchange makes the page change fail: index 0 stays current and the label
        // page is active again or still. The target page is not even initialized, as the last
        // check shows.
        EXPECT_FALSE(sheet.SetActivePage(1));
        EXPECT_EQ(sheet.activeIndex(), 0);
        EXPECT_TRUE(label.active);
        sheet.EndSheet(sheetend::Cancel);
    });
    EXPECT_FALSE(other.initialized);
}

TEST_F(SheetFixture, PlacementIsRestoredFromARecord)
{
    // The first field carries the size of the record itself. The size to restore is 500 by 420.
    SheetPlacement placement{static_cast<int>(sizeof(SheetPlacement)), 40, 50, 500, 420, false};
    ProbePage label(log, true);
    CPropShhetDlog sheet("Resistor Properties", nullptr, 0, &placement);
    sheet.AddPage(label, "Label");
    QRect seen;
    RunSheet(sheet, &part, [&] {
        // Read while the sheet is open, since this is when the restored size is in effect. Only
        // the size is compared, because a window system may shift the position.
        seen = sheet.geometry();
        sheet.EndSheet(sheetend::Ok);
    });
    EXPECT_EQ(seen.size(), QSize(500, 420));
    EXPECT_EQ(placement.width, 500);
}

} // namespace
} // namespace browser

// The sheet tests build widgets, and Qt needs a QApplication before the first one is made.
KORVALEN_TEST_APPLICATION(QApplication);
