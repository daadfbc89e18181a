/*
 * Checks how the windows of a drawing's pages are written to a small text file and put back from
 * it. Records built by Record pass through FormatViewState into text, and ApplyViewState turns the
 * text back into calls on a RecordingTarget, whose log the tests compare. The first tests work on
 * strings alone; the ViewStateOnDisk tests go through SaveDrawingViewState and
 * LoadDrawingViewState with files in a temporary folder, and also check which messages the user
 * gets.
 */
#include "schematic/shell/view_state.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace schematic {
namespace {

// Stands in for the windows: it logs both kinds of call in one list, so that a test sees their
// order, such as the top page coming after the page windows.
struct RecordingTarget : ViewStateTarget {
    void MakePageCurrent(std::int32_t page) override { events.push_back("top " + std::to_string(page)); }
    void RestorePageWindow(const ViewStateRecord& r, const platform::WindowPlacement& p) override
    {
        // The page comes from the record but the show command from the placement, since the reader
        // may raise the command above the record's own.
        events.push_back("page " + std::to_string(r.page) + " show " + std::to_string(p.showCmd));
        restored.push_back(r);
        placements.push_back(p);
    }
    std::vector<std::string> events;
    std::vector<ViewStateRecord> restored;
    std::vector<platform::WindowPlacement> placements;
};

// Most numbers depend on the page, so a record restored for the wrong page compares unequal: page
// 2 gives maxPosition -8,-8, normalPosition 20,20,402,300 and scroll 2000,-2540.
ViewStateRecord Record(std::int32_t page, std::int32_t show = 1, double scale = 1.0)
{
    ViewStateRecord r;
    r.page = page;
    r.showCmd = show;
    r.minPosition = {-1, -1};
    r.maxPosition = {-4 * page, -8};
    r.normalPosition = {10 * page, 20, 400 + page, 300};
    r.scaleFactor = scale;
    r.scroll = {1000 * page, -2540};
    return r;
}

// The seven lines of one record, without the closing top-page line.
std::string RecordLines(const ViewStateRecord& r)
{
    const std::string text = FormatViewState({r}, 0);
    // Cutting a fixed length works only because the text was made with top page 0; a top page of
    // two digits would leave part of its line behind.
    return text.substr(0, text.size() - std::string("TopPage 0\r\n").size());
}

// Only the last '.' of the file name counts, and a name that is nothing but an extension gives no
// view file name, just as a name without one does.
TEST(ViewStateName, ExtensionOfTheFileNameOnly)
{
    struct Case {
        const char* drawing;
        const char* view;
    };
    const Case cases[] = {
        {"C:\\work\\amp.DWG", "C:\\work\\amp.view"},
        {"/home/u/amp.v2.DWG", "/home/u/amp.v2.view"},
        {"/home/my.designs/amp", ""}, // the '.' of a folder does not count
        {"/home/u/.DWG", ""},
        {"amp.DWG", "amp.view"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewStateFileName(c.drawing), c.view) << c.drawing;
}

TEST(ViewStateFile, WritingOrderIsLeastRecentFirst)
{
    // Pages 1 to 3 in windows, page 3 shown last; slot 0 was never filled;
    // page 7 has no window.
    const std::vector<std::int32_t> recent = {3, 7, 2, 1, 0};
    // The lambda would return a record for page 0 too, so it is RecordsInWritingOrder itself that
    // has to skip the unfilled slot; page 7 drops out through the empty optional.
    const auto records = RecordsInWritingOrder(recent, [](std::int32_t page) -> std::optional<ViewStateRecord> {
        if (page == 7)
            return std::nullopt;
        return Record(page);
    });
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].page, 1);
    EXPECT_EQ(records[1].page, 2);
    EXPECT_EQ(records[2].page, 3);
    const std::string text = FormatViewState({Record(1)}, 2);
    EXPECT_EQ(text, "Page 1\r\nshowCmd 1\r\nptMinPosition -1,-1\r\nptMaxPosition -4,-8\r\n"
                    "rcNormalPosition 10,20,401,300\r\nscaleFactor 1\r\nscrollPosn 1000,-2540\r\nTopPage 2\r\n");
}

// The records within a case share one show command, so the reader's rule of the largest command so
// far changes nothing here.
TEST(ViewStateFile, RoundTrip)
{
    struct Case {
        std::vector<ViewStateRecord> records;
        std::int32_t top;
    };
    const Case cases[] = {
        {{Record(1), Record(2, 1, 0.5), Record(3, 1, 2.25)}, 2},
        {{Record(1, 2, 0.333333)}, 0},
        {{}, 1},
    };
    for (const Case& c : cases) {
        RecordingTarget target;
        EXPECT_EQ(ApplyViewState(FormatViewState(c.records, c.top), 3, target), ViewStateReading::Complete);
        ASSERT_EQ(target.restored.size(), c.records.size());
        for (std::size_t i = 0; i < c.records.size(); ++i)
            EXPECT_EQ(target.restored[i], c.records[i]);
        // With top page 0 the last event is a page's, so this is false; with no records and top
        // page 1 the only event is "top 1".
        const bool topApplied = !target.events.empty() && target.events.back() == "top " + std::to_string(c.top);
        EXPECT_EQ(topApplied, c.top > 0);
    }
}

TEST(ViewStateFile, ReadingRules)
{
    const std::string page1Max = FormatViewState({Record(1, 3)}, 0);
    const std::string twoPages = FormatViewState({Record(1, 3), Record(2, 1)}, 2);
    struct Case {
        const char* what;
        std::string text;
        std::int32_t highestPage;
        std::vector<std::string> events;
        ViewStateReading reading;
    };
    // Two texts are cut by length. Taking 30 characters off twoPages removes the 11 of its TopPage
    // line and 19 of the last scrollPosn line, so page 2 lacks its final value and is dropped. The
    // NUL after 20 characters of page1Max falls just behind the first letter of ptMinPosition, so
    // not even page 1 is whole. Text that merely ends early still reads as Complete; a malformed
    // line makes it Damaged.
    const std::vector<Case> cases = {
        {"the largest show command so far applies",
         twoPages,
         2,
         {"page 1 show 3", "page 2 show 3", "top 2"},
         ViewStateReading::Complete},
        {"no pages: ignored", twoPages, 0, {}, ViewStateReading::Complete},
        {"more records than pages: stops after N", twoPages, 1, {"page 1 show 3"}, ViewStateReading::Complete},
        {"TopPage 0 changes nothing", page1Max, 3, {"page 1 show 3"}, ViewStateReading::Complete},
        {"blanks after the commas",
         "Page 1\r\nshowCmd 1\r\nptMinPosition 1, 2\r\nptMaxPosition 3,\t4\r\nrcNormalPosition 1, 2, 3, 4\r\n"
         "scaleFactor 2\r\nscrollPosn 5,6\r\nTopPage 1\r\n",
         1,
         {"page 1 show 1", "top 1"},
         ViewStateReading::Complete},
        {"TopPage in place of Page is applied", "TopPage 3\r\nshowCmd 1\r\n", 4, {"top 3"}, ViewStateReading::Complete},
        {"a record cut off is ignored",
         twoPages.substr(0, twoPages.size() - 30),
         2,
         {"page 1 show 3"},
         ViewStateReading::Complete},
        {"a text at NUL ends",
         page1Max.substr(0, 20) + std::string(1, '\0') + page1Max.substr(20),
         1,
         {},
         ViewStateReading::Complete},
        {"a damaged line keeps what came before",
         RecordLines(Record(1)) + "Page 2\r\nshowCmd x\r\n",
         3,
         {"page 1 show 1"},
         ViewStateReading::Damaged},
        {"a number out of range", "Page 99999999999\r\n", 3, {}, ViewStateReading::Damaged},
        {"a zoom that is not a number",
         "Page 1\r\nshowCmd 1\r\nptMinPosition 1,2\r\nptMaxPosition 3,4\r\nrcNormalPosition 1,2,3,4\r\n"
         "scaleFactor nan\r\nscrollPosn 5,6\r\n",
         1,
         {},
         ViewStateReading::Damaged},
        {"garbage", "\x7f\xff\x01 not a view file\r\n", 2, {}, ViewStateReading::Damaged},
    };
    for (const Case& c : cases) {
        RecordingTarget target;
        EXPECT_EQ(ApplyViewState(c.text, c.highestPage, target), c.reading) << c.what;
        EXPECT_EQ(target.events, c.events) << c.what;
    }
}

TEST(ViewStateFile, OnlyTheFirstKilobyteIsRead)
{
    std::vector<ViewStateRecord> many;
    for (std::int32_t p = 1; p <= 20; ++p)
        many.push_back(Record(p));
    const std::string text = FormatViewState(many, 1);
    ASSERT_GT(text.size(), kViewStateReadLimit);
    RecordingTarget target;
    EXPECT_EQ(ApplyViewState(text, 20, target), ViewStateReading::Complete);
    // A record takes about 131 bytes, so 1024 bytes hold seven whole ones of the twenty. The
    // bounds leave room for small changes in the format, and the record cut at the limit is no
    // damage.
    EXPECT_GT(target.restored.size(), 5u);
    EXPECT_LT(target.restored.size(), 20u);
}

class ViewStateOnDisk : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The closing slash lets the tests append file names directly.
    std::string folder = testing::TempDir() + "view_state_on_disk/";
    platform::ScopedRecordingMessages messages;
};

TEST_F(ViewStateOnDisk, SavedFileReopensTheWindows)
{
    const std::string drawing = folder + "amp.DWG";
    ASSERT_TRUE(SaveDrawingViewState(drawing, {Record(1), Record(2)}, 1));
    RecordingTarget target;
    LoadDrawingViewState(drawing, 2, target);
    EXPECT_EQ(target.events, (std::vector<std::string>{"page 1 show 1", "page 2 show 1", "top 1"}));
    EXPECT_TRUE(messages.shown.empty());
    // Nothing to write for an untitled drawing; nothing to read either.
    EXPECT_TRUE(SaveDrawingViewState("", {Record(1)}, 1));
    LoadDrawingViewState(folder + "missing.DWG", 2, target);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ViewStateOnDisk, DamagedFileIsReportedOnce)
{
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the load. Page 2 has two bad lines, yet one message is expected.
    std::ofstream(folder + "amp.view", std::ios::binary) << RecordLines(Record(1)) << "Page 2\r\nbad\r\nbad\r\n";
    RecordingTarget target;
    LoadDrawingViewState(folder + "amp.DWG", 3, target);
    EXPECT_EQ(target.restored.size(), 1u);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("amp.view is damaged"), std::string::npos);
}

TEST_F(ViewStateOnDisk, UnwritableFileAsksWhetherToGoOn)
{
    // A folder in the file's place: neither removed nor opened for writing.
    std::filesystem::create_directories(folder + "amp.view/keep");
    // The answer has to be set before the save, which asks its question before it returns; that
    // answer becomes the save's result.
    messages.answer(platform::id::No);
    EXPECT_FALSE(SaveDrawingViewState(folder + "amp.DWG", {Record(1)}, 1));
    messages.answer(platform::id::Yes);
    EXPECT_TRUE(SaveDrawingViewState(folder + "amp.DWG", {Record(1)}, 1));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "Failed to open " + folder + "amp.view.");
    EXPECT_EQ(messages.shown[0].caption, "Quit Anyway?");
}

} // namespace
} // namespace schematic
