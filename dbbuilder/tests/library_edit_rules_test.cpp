// The Edit Library window's rules: the questions about edits not applied,
// Save and Done with their answers, the retry after a failed save, and the
// backup the window leaves.
#include "dbbuilder/library_edit_rules.h"
#include "dbbuilder/tests/builder_fixture.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

using namespace dbbuilder;
using dbbuilder::testing::BuilderTree;

namespace {

// Drives LibraryEditRules without a window and checks what it asks, what it returns and what it
// leaves on disk. Each test writes a library into a BuilderTree, queues button answers in a
// ScopedRecordingMessages, opens the library and passes in the fields as the window would show
// them. Answers have to be queued before the call that asks, since they are taken in order. Fields
// that differ from the opened part count as a pending edit until Apply takes them.
const char* const kErLibrary = "*****\r\n*SRC=2N3904;Q2N3904;BJTs NPN;General;small NPN\r\n"
                               ".MODEL Q2N3904 NPN (BF=300)\r\n*****\r\n";

// Differs from the part in kErLibrary only in the sub type, "Switching" for "General". Finding
// ";Switching;" in a file therefore shows that this edit was written there.
PartFields ErEdited()
{
    return {"2N3904", "Q2N3904", "BJTs NPN", "Switching", "small NPN", ""};
}

} // namespace

TEST(LibraryEditRules, DoneAsksAndLeavesTheBackup)
{
    // Yes then No applies the edit in memory but declines the save, so the library stays as it was
    // and no backup is made. Cancel at either question keeps the window open.
    const struct {
        std::vector<int> answers; // pending question, then save question
        Proceed done;
        bool libraryChanged;
        bool backupMade;
    } cases[] = {
        {{platform::id::Yes, platform::id::Yes}, Proceed::Go, true, true},
        {{platform::id::Yes, platform::id::No}, Proceed::Go, false, false},
        {{platform::id::No}, Proceed::Go, false, false}, // nothing applied: nothing to save
        {{platform::id::Cancel}, Proceed::Stay, false, false},
        {{platform::id::Yes, platform::id::Cancel}, Proceed::Stay, false, false},
    };
    for (const auto& c : cases) {
        // A new tree for each case, because a case can rewrite a.lib or leave a.lbk or a.tmp
        // behind.
        BuilderTree tree;
        tree.Write("pr/a.lib", kErLibrary);
        platform::ScopedRecordingMessages messages;
        LibraryEditRules rules({});
        ASSERT_TRUE(rules.Open(tree.path("pr/a.lib").string()));
        EXPECT_EQ(rules.Title(), "Edit Library - a.lib");
        ASSERT_EQ(rules.current(), 0);
        for (const int a : c.answers)
            messages.answer(a);
        EXPECT_EQ(rules.Done(ErEdited()), c.done);
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown[0].text, "Do you wish to update the part information for\n       2N3904\n"
                                          "before closing this library?");
        EXPECT_EQ(messages.shown[0].caption, "Update 2N3904 Part Info?");
        // The save question follows only when the edit was applied, so two queued answers mean
        // exactly two messages.
        if (c.answers.size() > 1) {
            ASSERT_EQ(messages.shown.size(), 2u);
            EXPECT_EQ(messages.shown[1].text, "Do you wish to save your changes before closing a.lib?");
            EXPECT_EQ(messages.shown[1].caption, "Save Changes?");
        }
        EXPECT_EQ(tree.Read("pr/a.lib") != kErLibrary, c.libraryChanged);
        EXPECT_EQ(tree.Exists("pr/a.lbk"), c.backupMade);
        if (c.backupMade) {
            EXPECT_EQ(tree.Read("pr/a.lbk"), kErLibrary);
        }
        // The working copy is still needed while the window stays open, so a.tmp exists exactly
        // when Done returns Stay. This has to be checked while rules is alive.
        EXPECT_EQ(tree.Exists("pr/a.tmp"), c.done == Proceed::Stay);
    }
}

TEST(LibraryEditRules, SaveWithoutQuestionAndTheRetry)
{
    BuilderTree tree;
    tree.Write("pr/a.lib", kErLibrary);
    std::vector<std::string> offered = {"", tree.path("pr/other.lib").string()};
    // Hands out one path per call and has no guard for an empty list, so a test must offer at
    // least as many paths as the rules will ask for. The list is captured by reference and must
    // outlive rules.
    LibraryEditRules rules([&offered] {
        const std::string next = offered.front();
        offered.erase(offered.begin());
        return next;
    });
    platform::ScopedRecordingMessages messages;
    ASSERT_TRUE(rules.Open(tree.path("pr/a.lib").string()));
    // Nothing pending, nothing modified: no question.
    EXPECT_EQ(rules.Save(rules.CurrentFields()), Proceed::Go);
    EXPECT_TRUE(messages.shown.empty());
    // With the edit already applied, Save(ErEdited()) below has nothing pending to ask about, and
    // both recorded messages concern the failed write.
    ASSERT_TRUE(rules.Apply(ErEdited()));

    // The library's file cannot be written: a folder stands in its place.
    std::filesystem::remove(tree.path("pr/a.lib"));
    std::filesystem::create_directories(tree.path("pr/a.lib"));
    messages.answer(platform::id::Yes); // another file: the dialog is cancelled
    messages.answer(platform::id::Yes); // again: other.lib
    EXPECT_EQ(rules.Save(ErEdited()), Proceed::Go);
    // The write to a.lib fails and gives the first message; Yes leads to the cancelled dialog and
    // the second message; Yes again leads to other.lib, which is written without a further
    // message.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].caption, "Error Saving a.lib to Disk");
    // Masked so that only the buttons are compared, not the other bits of the style.
    EXPECT_EQ(messages.shown[0].style & platform::mb::ButtonMask, platform::mb::YesNo);
    EXPECT_EQ(messages.shown[1].caption, "Cancelled Saving a.lib to Disk");
    EXPECT_EQ(messages.shown[1].text, "Do you wish to try saving to another drive or file?\nSelecting No will result "
                                      "in the current changes not being saved to disk.");
    EXPECT_NE(tree.Read("pr/other.lib").find(";Switching;"), std::string::npos);
    // After saving elsewhere, the rules go on with the new file and the title follows it.
    EXPECT_EQ(rules.Title(), "Edit Library - other.lib");

    // A second recorder, so that the open error is counted from zero and not after the two
    // messages above.
    platform::ScopedRecordingMessages failing;
    LibraryEditRules missing({});
    EXPECT_FALSE(missing.Open(tree.path("pr/none.lib").string()));
    ASSERT_EQ(failing.shown.size(), 1u);
    EXPECT_EQ(failing.shown[0].caption, "Library Open Error");
}

TEST(LibraryEditRules, TheInstallsLibrariesAreOnlyRead)
{
    BuilderTree tree;
    tree.Write("install/pr/bundled.lib", kErLibrary);
    tree.Write("user/mine.lib", kErLibrary);
    // Makes user/linked another way into install/pr. A comparison of path text alone would take
    // that library for one of the user's.
    std::filesystem::create_directory_symlink(tree.path("install/pr"), tree.path("user/linked"));
    const struct {
        const char* what;
        const char* library;
        bool opened;
    } cases[] = {
        {"a bundled library", "install/pr/bundled.lib", false},
        {"one named through \"..\"", "install/dv/../pr/bundled.lib", false},
        {"one named through a link", "user/linked/bundled.lib", false},
        {"the user's own", "user/mine.lib", true},
    };
    for (const auto& c : cases) {
        platform::ScopedRecordingMessages messages;
        LibraryEditRules rules({});
        // The root has to be set before Open, which is where a bundled library is refused.
        rules.SetInstallRoot(tree.path("install").string());
        const std::string library = tree.path(c.library).string();
        EXPECT_EQ(rules.Open(library), c.opened) << c.what;
        if (c.opened) {
            EXPECT_TRUE(messages.shown.empty()) << c.what;
        } else {
            ASSERT_EQ(messages.shown.size(), 1u) << c.what;
            EXPECT_EQ(messages.shown[0].caption, "Bundled Library");
            // The text names the library by the path passed in, with its ".." or link kept, not by
            // the resolved one.
            EXPECT_EQ(messages.shown[0].text, BundledLibraryText(library));
        }
    }
    // Nothing was written in the install (the editor's copy included).
    EXPECT_FALSE(tree.Exists("install/pr/bundled.tmp"));
    EXPECT_FALSE(tree.Exists("install/pr/bundled.lbk"));

    // A save that fails is not retried into the install.
    std::vector<std::string> offered = {tree.path("install/pr/other.lib").string(),
                                        tree.path("user/other.lib").string()};
    LibraryEditRules rules([&offered] {
        const std::string next = offered.front();
        offered.erase(offered.begin());
        return next;
    });
    rules.SetInstallRoot(tree.path("install").string());
    ASSERT_TRUE(rules.Open(tree.path("user/mine.lib").string()));
    ASSERT_TRUE(rules.Apply(ErEdited()));
    std::filesystem::remove(tree.path("user/mine.lib"));
    std::filesystem::create_directories(tree.path("user/mine.lib"));
    // Created after Open and Apply, so it records only what Save shows.
    platform::ScopedRecordingMessages messages;
    messages.answer(platform::id::Yes); // another file: one in the install
    messages.answer(platform::id::Ok);  // which is refused
    messages.answer(platform::id::Yes); // again: the user's
    EXPECT_EQ(rules.Save(ErEdited()), Proceed::Go);
    // The failed write asks, the path in the install is refused, and the question comes again
    // before user/other.lib is taken: three messages, the refusal in the middle.
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[1].caption, "Bundled Library");
    EXPECT_FALSE(tree.Exists("install/pr/other.lib"));
    EXPECT_NE(tree.Read("user/other.lib").find(";Switching;"), std::string::npos);
}
