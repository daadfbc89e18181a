// The bin's state: tab buttons and the current tab, list scrolling (with
// positions past 255), cells under a point, the error report, and a dropped
// part reaching the view's placing through the browser's part id.
#include "schematic/dialogs/parts_bin_bar.h"

#include "platform/automation.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/view/placing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

// Makes tabs named Tab0, Tab1 and so on. Each line has a part name, a tab character and a symbol
// path, and the lines differ only in the name.
std::vector<PreferredPartsTab> Tabs(int count, int lines)
{
    std::vector<PreferredPartsTab> tabs;
    for (int t = 0; t < count; ++t) {
        PreferredPartsTab tab{"Tab" + std::to_string(t), {}};
        for (int l = 0; l < lines; ++l)
            tab.lines.push_back("P" + std::to_string(l) + "\t\\lib.sym\\S");
        tabs.push_back(std::move(tab));
    }
    return tabs;
}

// With an empty list the current tab is -1 and the line list is null, so callers have to check
// before using either.
TEST(PartsBinBar, WithoutTabsNothingIsCurrentAndNoCellIsHit)
{
    PartsBinBarModel bar;
    bar.LoadTabs({});
    EXPECT_EQ(bar.CurrentTab(), -1);
    EXPECT_EQ(bar.CurrentLines(), nullptr);
    EXPECT_EQ(bar.LineAtDepth(100, 1000), -1);
    EXPECT_FALSE(bar.ScrollList(BinScroll::LineDown, 0, 3));
    EXPECT_FALSE(bar.FitTabs(4));
}

TEST(PartsBinBar, MoreTabsThanFitShowTheScrollerAndKeepTheCurrentTabVisible)
{
    PartsBinBarModel bar;
    bar.LoadTabs(Tabs(6, 1));
    EXPECT_TRUE(bar.FitTabs(3));
    // FitTabs() can move the first visible tab, so the case where all six fit is tried on a copy
    // and leaves the bar as it was.
    EXPECT_FALSE(PartsBinBarModel(bar).FitTabs(6));
    bar.ShowTab(4, 3);
    // Tab 4 becomes the last of three visible ones: 4 - 3 + 1 = 2.
    EXPECT_EQ(bar.FirstVisibleTab(), 2);
    EXPECT_EQ(bar.CurrentTab(), 4);
    EXPECT_EQ(bar.TabAtButton(0), 2);
    // Button 4 would stand for tab 2 + 4 = 6, but the last of the six tabs is 5.
    EXPECT_EQ(bar.TabAtButton(4), -1);
    // Scrolling up twice moves the current tab along to the last visible one.
    ASSERT_TRUE(bar.ScrollTabs(false, 3));
    ASSERT_TRUE(bar.ScrollTabs(false, 3));
    EXPECT_EQ(bar.FirstVisibleTab(), 0);
    EXPECT_EQ(bar.CurrentTab(), 2);
    EXPECT_FALSE(bar.ScrollTabs(false, 3));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(bar.ScrollTabs(true, 3));
    EXPECT_FALSE(bar.ScrollTabs(true, 3));
    // The last possible start is 6 - 3 = 3. The current tab 2 would be out of sight above it, so
    // it is moved along to 3.
    EXPECT_EQ(bar.FirstVisibleTab(), 3);
    EXPECT_EQ(bar.CurrentTab(), 3);
    // A layout that fits fewer buttons brings the first visible tab up to the current one.
    bar.SelectTab(5);
    EXPECT_TRUE(bar.FitTabs(2));
    // With two buttons, tab 5 stays visible only if the first one is 5 - 2 + 1 = 4.
    EXPECT_EQ(bar.FirstVisibleTab(), 4);
}

// With 400 lines and three visible, the highest position is 397. Line and page steps stop at the
// ends, while a thumb position beyond the range is ignored: 398 leaves the list at 300.
TEST(PartsBinBar, ListScrollingStaysInRangeAndKeepsLargePositionsPerTab)
{
    PartsBinBarModel bar;
    bar.LoadTabs(Tabs(2, 400));
    struct Step {
        BinScroll action;
        std::int32_t thumb;
        std::int32_t position;
    } steps[] = {
        {BinScroll::LineUp, 0, 0},     {BinScroll::LineDown, 0, 1},  {BinScroll::PageDown, 0, 4},
        {BinScroll::PageUp, 0, 1},     {BinScroll::PageUp, 0, 0},    {BinScroll::Thumb, 300, 300},
        {BinScroll::Thumb, 398, 300},  {BinScroll::Thumb, 397, 397}, {BinScroll::PageDown, 0, 397},
        {BinScroll::LineDown, 0, 397}, {BinScroll::LineUp, 0, 396},
    };
    for (const Step& s : steps) {
        bar.ScrollList(s.action, s.thumb, 3);
        EXPECT_EQ(bar.ListPosition(), s.position) << static_cast<int>(s.action) << " " << s.thumb;
    }
    bar.SelectTab(1);
    EXPECT_EQ(bar.ListPosition(), 0);
    bar.SelectTab(0);
    // Each tab keeps its own position, and 396 comes back whole, as it would not from a single
    // byte.
    EXPECT_EQ(bar.ListPosition(), 396);
    EXPECT_EQ(bar.LineAtDepth(2 * 1800 + 5, 1800), 398);
    EXPECT_EQ(bar.LineAtDepth(4 * 1800, 1800), -1);
}

// Taking the report empties it, but the texts already reported are remembered, so the same bad
// line noted again gives an empty report.
TEST(PartsBinBar, EachBadTextIsReportedOnce)
{
    PartsBinBarModel bar;
    bar.LoadTabs(Tabs(1, 1));
    bar.NoteError("BADLINE", PartsBinBarModel::BadLine);
    bar.NoteError("C:\\x.sym\\Q", PartsBinBarModel::BadSymbolPath);
    EXPECT_EQ(bar.TakeErrorReport(), "Errors in file \"Tab0.@@@\":\nThe format of file line \"BADLINE\" is invalid."
                                     "\nThe symbol pathname \"C:\\x.sym\\Q\" is invalid.");
    bar.NoteError("BADLINE", PartsBinBarModel::BadLine);
    EXPECT_EQ(bar.TakeErrorReport(), "");
}

TEST(PartsBinBar, CellsAndDescriptions)
{
    const BinCells cells = BinCells::ForWidth(2000);
    EXPECT_EQ(cells.side, 1600);
    EXPECT_EQ(cells.pitch, 1800);
    EXPECT_DOUBLE_EQ(BinSymbolScale(1600, 1000, 800, 400), 1.0);
    // The smaller of the two ratios counts, reduced to 0.8 and never above 1: 0.8 * 1600 / 3200 =
    // 0.4, and for the tall symbol 0.8 * 1000 / 4000 = 0.2.
    EXPECT_DOUBLE_EQ(BinSymbolScale(1600, 1000, 3200, 400), 0.4);
    EXPECT_DOUBLE_EQ(BinSymbolScale(1600, 1000, 800, 4000), 0.2);
    // Counts one unit per character, so the width limits below can be read as numbers of
    // characters.
    const auto width = [](const std::string& s) { return static_cast<std::int32_t>(s.size()); };
    // Runs of blanks, tabs and line ends all count as one gap. "small NPN" has 9 characters and
    // fits into 12, while "for switching" has 13 and is split.
    EXPECT_EQ(WrapDescription(" small\tNPN  transistor\r\nfor switching ", 12, width),
              (std::vector<std::string>{"small NPN", "transistor", "for", "switching"}));
    // A word wider than the limit gets a line of its own and is not cut.
    EXPECT_EQ(WrapDescription("averyveryverylongword x", 5, width),
              (std::vector<std::string>{"averyveryverylongword", "x"}));
    EXPECT_TRUE(WrapDescription(" \t", 5, width).empty());
}

// A browser that knows one part name.
class NamedPartBrowser : public platform::Dispatch {
public:
    const platform::DispatchTable& dispatchTable() const override { return m_table; }
    // Answers by dispatch id: 0 as the id of the one known part, -1 for other names, and the same
    // symbol name for each part. Other ids return an empty variant.
    platform::Variant invoke(platform::DispId id, platform::CallKind, platform::DispatchArgs args) override
    {
        switch (id) {
        case 8: // GetNewPartId
            asked.push_back(args.at(0).toString() + "/" + std::to_string(args.at(1).toInt()));
            return platform::Variant::fromInt(args.at(0).toString() == "2N2222" ? 0 : -1);
        case 9: // GetPartSymbol
            return platform::Variant::fromString("*test\\Q");
        default: return {};
        }
    }
    // Holds the name and the second argument of each id request, so the test can check what was
    // asked and in which order.
    std::vector<std::string> asked;

private:
    platform::DispatchTable m_table;
};

// Supplies just what placing asks of a view: a page, a fixed zoom of 1 and a redraw request that
// does nothing. The page must be set before use, as it starts out null.
class PageView : public CDravView {
public:
    CDravPage* GetPage() const override { return page; }
    double GetZoom() const override { return 1; }
    void InvalidateItemInAllPanes(CDravDrwgItem&) override {}
    CDravPage* page = nullptr;
};

// Follows a part from its name in the bin to an item on the page: the browser turns the name into
// an id, and placing uses that id to find the symbol.
TEST(PartsBinBar, ADroppedPartIsPlacedByTheIdItsNameGets)
{
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    auto browser = std::make_shared<NamedPartBrowser>();
    CDravDrawing drawing(app, browser);
    drawing.OnNewDocument();
    auto symbol = std::make_unique<CDravSymbol>();
    symbol->m_pins.push_back(std::make_unique<symbols::CShapePin>(Point32{0, 0}));
    symbol->m_endPoint = {0, 0};
    symbol->m_bounds = {-100, 100, 100, -100};
    symbol->m_loaded = true;
    // The name must equal what the browser returns for a part's symbol, since that is the link
    // between the id and this symbol.
    drawing.AddLibrarySymbol("*test\\Q", std::move(symbol));
    PageView view;
    view.page = drawing.Pages().front().get();
    PlacementSite site{drawing, view, {0, 0, 100000, -80000}, {30000, -20000}};

    // An unknown name gives -1 and one message; the later steps add none, which the last check
    // confirms.
    EXPECT_EQ(PartIdForBinEntry(drawing.Browser(), "BC999"), -1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The part \"BC999\" was not found in the database.");
    const std::int32_t id = PartIdForBinEntry(drawing.Browser(), "2N2222");
    // Zero is a valid id, so only a negative value may be taken as not found.
    ASSERT_EQ(id, 0);
    EXPECT_EQ(browser->asked, (std::vector<std::string>{"BC999/0", "2N2222/0"}));
    CDravDrwgItem* placed = PlacePartById(site, id);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->m_x, 30000);
    EXPECT_EQ(placed->m_y, -20000);
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST(PartsBinBar, PreferredPartCommandsFindTheirTextInTheMenuAndItsPopups)
{
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    CDravDrawing drawing(app, std::make_shared<NamedPartBrowser>());
    // The separator "-" uses up no command number, so R1 is 40000 and C1 is 40001; the popup
    // entries below continue from 40002.
    drawing.LoadPPLmenu("R1,-,C1,");
    drawing.PPLMenu().push_back({"Transistors", 0, {{"2N2222", 40002, {}}, {"BC557", 40003, {}}}});
    struct Case {
        // 40003 is found inside the popup and 40004 is past the last entry. The popup itself
        // carries 0, so looking up 0 must not return its title.
        int command;
        const char* text;
    } cases[] = {{40000, "R1"}, {40001, "C1"}, {40003, "BC557"}, {40004, ""}, {0, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(PreferredPartMenuText(drawing.PPLMenu(), c.command), c.text) << c.command;
}

} // namespace
} // namespace schematic
