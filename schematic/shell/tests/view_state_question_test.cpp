// A drawing whose ".view" file cannot be written asks "Failed to open %s."
// ("Quit Anyway?"): Yes lets its close or save go on, No stops it and the
// drawing stays open. The shell writes the file as the program does.
#include "schematic/shell/view_state.h"

#include "platform/message_service.h"
#include "schematic/document/editor_shell.h"
#include "schematic/model/page.h"
#include "schematic/model/wire.h"
#include "schematic/shell/tests/shell_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

class ViewStateShell : public schematic::EditorShell {
public:
    using EditorShell::EditorShell;
    bool SaveDrawingViewState(const schematic::CDravDrawing& drawing) override
    {
        ++writes;
        return schematic::SaveDrawingViewState(drawing.GetPathName(), {}, 0);
    }
    int writes = 0;
};

class ViewStateQuestion : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        app.SetShell(&shell);
        // A drawing on disk, unchanged, with something on its page: what a
        // close writes the ".view" file for.
        auto& page = *drawing.drawing->Pages().front();
        page.AddItemWithUndo(std::make_unique<schematic::CDravWire>(page.CurrentLayer(), 0, 0, 1000, 0), 1);
        drawing.drawing->SetPathName(path, false);
        drawing.drawing->SetModifiedState(false, true, false);
    }
    void TearDown() override
    {
        app.SetShell(nullptr);
        fs::remove_all(folder);
    }
    // A folder where the ".view" file would go: it can be neither removed
    // nor opened for writing.
    void BlockViewFile() { fs::create_directories(fs::path(schematic::ViewStateFileName(path)) / "keep"); }

    const fs::path folder = fs::temp_directory_path() / ("view_state_question_" + std::to_string(::getpid()));
    const std::string path = (folder / "amp.DWG").string();
    schematic::CDravApp app;
    ViewStateShell shell{app};
    test::TestDrawing drawing{app};
    platform::ScopedRecordingMessages messages;
};

TEST_F(ViewStateQuestion, CloseGoesOnOnlyAfterYes)
{
    struct Case {
        int answer;
        bool closes;
    };
    for (const Case c : {Case{platform::id::No, false}, Case{platform::id::Yes, true}}) {
        SCOPED_TRACE(c.answer == platform::id::Yes ? "Yes" : "No");
        messages.clear();
        BlockViewFile();
        messages.answer(c.answer);
        EXPECT_EQ(drawing.drawing->OnCloseDocument(), c.closes);
        EXPECT_EQ(drawing.drawing->IsClosing(), c.closes);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Failed to open " + schematic::ViewStateFileName(path) + ".");
        EXPECT_EQ(messages.shown[0].caption, "Quit Anyway?");
        EXPECT_EQ(messages.shown[0].style & platform::mb::ButtonMask, platform::mb::YesNo);
        EXPECT_EQ(messages.shown[0].style & platform::mb::IconMask, platform::mb::IconInformation);
    }
}

TEST_F(ViewStateQuestion, AWritableFileClosesWithoutQuestion)
{
    EXPECT_TRUE(drawing.drawing->OnCloseDocument());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(fs::is_regular_file(schematic::ViewStateFileName(path)));
}

TEST_F(ViewStateQuestion, ASaveReportsTheAnswer)
{
    BlockViewFile();
    messages.answer(platform::id::No);
    EXPECT_FALSE(drawing.drawing->DoSave(path, true)) << "No: the caller (a close or quit) stops";
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().caption, "Quit Anyway?");
    messages.clear();
    messages.answer(platform::id::Yes);
    EXPECT_TRUE(drawing.drawing->DoSave(path, true));
    EXPECT_TRUE(fs::is_regular_file(path)) << "the drawing itself was saved";
}

TEST_F(ViewStateQuestion, TheTimedAutosaveLeavesTheViewFileAlone)
{
    BlockViewFile();
    const int before = shell.writes;
    drawing.drawing->DoSave((folder / "amp_AS_.DWG").string(), false);
    EXPECT_EQ(shell.writes, before);
    for (const auto& shown : messages.shown)
        EXPECT_NE(shown.caption, "Quit Anyway?");
}

} // namespace
} // namespace drav5
