// The main frame's window-free rules: a stored placement moved onto the
// screen, the frame title, the recent-drawing list and its menu texts, and
// the save questions of a quit.
#include "schematic/shell/main_frame_rules.h"

#include "schematic/shell/tests/shell_support.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

namespace drav5 {
namespace {

using platform::Rect32;

// The rectangle is shifted, not shrunk: each one keeps its width and height unless the shifted
// edge no longer fits in 32 bits.
TEST(PlaceOnScreen, MovesAStoredRectangleOntoTheScreen)
{
    const Rect32 screen{0, 0, 1920, 1080};
    struct Case {
        const char* what;
        Rect32 stored, placed;
    };
    // The second case is 800 wide and reaches 380 past the right edge, so its left side moves from
    // 1500 to 1120. The mostly-off case has 760 of its 800 units, or 95 %, off the left edge and
    // stays. In the last case the width is 2^32 - 1, too large for a 32-bit integer, so the
    // arithmetic has to be wider and the results are held to the 32-bit range.
    const std::vector<Case> cases = {
        {"inside", {100, 100, 900, 700}, {100, 100, 900, 700}},
        {"partly off the right", {1500, 100, 2300, 700}, {1120, 100, 1920, 700}},
        {"entirely off the top", {100, -900, 900, -300}, {100, 0, 900, 600}},
        {"below the bottom", {100, 700, 900, 1300}, {100, 480, 900, 1080}},
        {"a little off the left", {-100, 100, 700, 700}, {0, 100, 800, 700}},
        // 90 % to 100 % of its width off the left edge: kept sideways.
        {"mostly off the left", {-760, 100, 40, 700}, {-760, 100, 40, 700}},
        {"far off the right", {2'000'000'000, 0, 2'000'000'800, 500}, {1120, 0, 1920, 500}},
        {"the whole range", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {INT32_MIN, 0, 1920, INT32_MAX}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceOnScreen(c.stored, screen), c.placed) << c.what;
}

TEST(MainFrameTitle, ProjectThenDrawingThenProgram)
{
    // The project's path as this machine names it, whichever form the browser gives.
    EXPECT_EQ(MainFrameTitle("Project :: C:\\p\\rc.DWG", "rc.DWG"), "Dravmont - Project :: /p/rc.DWG");
    EXPECT_EQ(MainFrameTitle("Project :: /p/rc.DWG", "rc.DWG"), "Dravmont - Project :: /p/rc.DWG");
    // What follows the prefix is not a path here, so it passes through unchanged.
    EXPECT_EQ(MainFrameTitle("Project :: No Project", "rc.DWG"), "Dravmont - Project :: No Project");
    // The drawing's name is used only when there is no project text; with neither, the dash goes
    // too.
    EXPECT_EQ(MainFrameTitle("", "rc.DWG"), "Dravmont - rc.DWG");
    EXPECT_EQ(MainFrameTitle("", ""), "Dravmont");
}

TEST(RecentDrawings, TheFirstAutosaveEntryGoesAndTheRestStays)
{
    using List = std::vector<std::string>;
    // One autosave entry is removed per call: b_AS_.DWG goes, while d_AS_.DWG further down the
    // list stays.
    const std::vector<std::pair<List, List>> cases = {
        {{"a.dwg", "b_AS_.DWG", "c.dwg", "d_AS_.DWG"}, {"a.dwg", "c.dwg", "d_AS_.DWG"}},
        // Only after the first character.
        {{"_AS_.DWG", "x.dwg"}, {"_AS_.DWG", "x.dwg"}},
        // The walk stops at an empty entry.
        {{"a.dwg", "", "b_AS_.DWG"}, {"a.dwg", "", "b_AS_.DWG"}},
        {{}, {}},
    };
    for (const auto& [stored, kept] : cases)
        EXPECT_EQ(CleanRecentDrawings(stored), kept);
}

TEST(RecentDrawings, MenuTextsNumberWithMnemonicsUpToNine)
{
    // The ampersand makes the digit the entry's mnemonic. A mnemonic is a single character, so
    // numbers from 10 on have none.
    EXPECT_EQ(RecentMenuText(1, "/p/rc.DWG"), "&1. /p/rc.DWG");
    // An ampersand in the name is doubled, or the menu would take it as a second mnemonic and not
    // show it.
    EXPECT_EQ(RecentMenuText(9, "a&b.dwg"), "&9. a&&b.dwg");
    EXPECT_EQ(RecentMenuText(10, "x.dwg"), "10. x.dwg");
    EXPECT_EQ(RecentMenuText(12, "x.dwg"), "12. x.dwg");
    // A drawing listed in the stored form shows as a path of this machine.
    EXPECT_EQ(RecentMenuText(2, "C:\\tmp\\run 1\\divide.DWG"), "&2. /tmp/run 1/divide.DWG");
    // A rooted path without a drive letter is converted as well, and its ampersand is still
    // doubled.
    EXPECT_EQ(RecentMenuText(3, "\\tmp\\R&D\\divide.DWG"), "&3. /tmp/R&&D/divide.DWG");
}

TEST(ProjectName, NamesTheDrawingWhosePathItCarries)
{
    struct Case {
        std::string project, path;
        bool names;
    };
    // Case is ignored, but the path has to match in full and follow the project prefix. The empty
    // path is refused although it equals the empty rest after the prefix, so a drawing not yet
    // saved never counts as the project's.
    const std::vector<Case> cases = {
        {"Project :: /p/rc.DWG", "/p/rc.DWG", true},
        {"Project :: /P/RC.dwg", "/p/rc.DWG", true},
        {"Project :: /p/amp.DWG", "/p/rc.DWG", false},
        {"Project :: No Project", "/p/rc.DWG", false},
        {"Project :: ", "", false},
        {"/p/rc.DWG", "/p/rc.DWG", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamesProjectOf(c.project, c.path), c.names) << c.project << " / " << c.path;
}

TEST(SimulateCommand, AnUnsavedDrawingIsRefusedAndASavedOneAsksItsBrowser)
{
    schematic::CDravApp app;
    test::TestDrawing d(app);
    platform::ScopedRecordingMessages messages;
    SimulateDrawing(*d.drawing);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Error");
    EXPECT_EQ(messages.shown[0].text.rfind("The current drawing has not been saved,", 0), 0u);
    // The refusal comes before the browser is asked, so the call counter is still zero.
    EXPECT_EQ(d.browser->calls[44], 0);
    d.drawing->SetPathName("/p/rc.DWG", false);
    SimulateDrawing(*d.drawing);
    EXPECT_EQ(d.browser->calls[44], 1);
    // Still the one message from the first attempt: the saved drawing adds none.
    EXPECT_EQ(messages.shown.size(), 1u);
}

class QuitQuestions : public ::testing::Test {
protected:
    schematic::CDravApp app;
    // The drawings are built from app, so app has to be declared before them.
    test::TestDrawing first{app}, second{app}, unchanged{app};
    platform::ScopedRecordingMessages messages;

    void SetUp() override
    {
        first.drawing->SetTitle("first.dwg");
        second.drawing->SetTitle("second.dwg");
        first.drawing->SetModifiedState(true, false, false);
        second.drawing->SetModifiedState(true, false, false);
    }
    // The unmodified drawing stands between the two modified ones, which shows that it is skipped
    // without ending the round or changing the order of the questions.
    std::vector<schematic::CDravDrawing*> All()
    {
        return {first.drawing.get(), unchanged.drawing.get(), second.drawing.get()};
    }
};

TEST_F(QuitQuestions, EveryModifiedDrawingIsAskedInTurn)
{
    // Answers are set up before the call, one for each question expected.
    messages.answer(platform::id::No);
    messages.answer(platform::id::No);
    // Answering No lets the quit go on, so the result is true.
    EXPECT_TRUE(AskToSaveAll(All()));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "Save changes to first.dwg?");
    EXPECT_EQ(messages.shown[1].text, "Save changes to second.dwg?");
}

TEST_F(QuitQuestions, CancelStopsTheQuitAndAsksNoFurther)
{
    messages.answer(platform::id::Cancel);
    // The second drawing is modified too, but the Cancel given for the first ends the round before
    // its question.
    EXPECT_FALSE(AskToSaveAll(All()));
    EXPECT_EQ(messages.shown.size(), 1u);
    // Cancelling leaves the drawing's changes marked as unsaved.
    EXPECT_TRUE(first.drawing->IsModified());
}

} // namespace
} // namespace drav5
