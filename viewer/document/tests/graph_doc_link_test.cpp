// The document's launcher commands and the digits and scales commands.
#include "viewer/document/suite_link.h"
#include "viewer/document/tests/script_document.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace graphdoc::testing {
namespace {

using B = IpcBillboard;

TEST(DocumentLink, LauncherCommandsFollowTheSuiteLink)
{
    ScriptDocuments s;
    CTrovaDoc& doc = s.doc();
    EXPECT_FALSE(doc.IsLauncherCommandEnabled(kCmdSimulate)) << "no link";
    // The command is sent although it is disabled, and has to return quietly when no link is set.
    doc.OnLauncherCommand(kCmdSimulate); // nothing to write to

    struct Running : LauncherPresence {
        bool IsLauncherRunning() override { return true; }
    } presence;
    // The process id keeps test runs that go on at the same time from sharing one billboard.
    const std::string name = "doclink-" + std::to_string(::getpid());
    // The test plays the launcher's side: it opens the billboard first, and the link then attaches
    // to it under the same name.
    IpcBillboard launcher;
    ASSERT_TRUE(launcher.open(name).ok());
    SuiteLink link(presence, s.shell, name);
    s.shell.linked_suite = &link;
    EXPECT_FALSE(doc.IsLauncherCommandEnabled(kCmdSimulate)) << "no mailbox yet";
    ASSERT_TRUE(link.OpenBillboardIfLauncher());
    EXPECT_TRUE(doc.IsLauncherCommandEnabled(kCmdSimulate));
    doc.OnLauncherCommand(kCmdSimulate);
    // Read from the launcher's own object, so the request must have crossed the billboard.
    EXPECT_EQ(launcher.byte(B::kRequestCode), B::kRequestSimulate);
    doc.OnLauncherCommand(kCmdEditOutput);
    EXPECT_EQ(launcher.byte(B::kEditorFile), 'o');
    EXPECT_EQ(launcher.byte(B::kRequestCode), B::kRequestTextEditor);
}

TEST(DocumentLink, SignificantDigitsApplyWhatChanged)
{
    struct Case {
        const char* what;
        std::vector<int> answer; // {calc, legend}; empty: Cancel
        int view_updates;
        int cursor_refreshes;
        bool marked;
    };
    // The starting digits are 6 and 3. Accepting them unchanged still marks the preferences as
    // changed, and only Cancel does not. New legend digits update the views of both documents,
    // hence 2, while new calculation digits refresh the cursor values once.
    const Case cases[] = {
        {"cancel", {}, 0, 0, false},           {"no change", {6, 3}, 0, 0, true},
        {"legend digits", {6, 5}, 2, 0, true}, {"calculation digits", {9, 3}, 0, 1, true},
        {"both", {9, 5}, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptDocuments s;
        s.add();
        s.program.Preferences().Save();
        ASSERT_FALSE(s.program.Preferences().Changed());
        s.shell.digits_answer = c.answer;
        // The setup may already have updated views, so only the difference counts.
        const int updates_before = s.shell.view_updates;
        s.doc().OnSignificantDigits();
        EXPECT_EQ(s.shell.digits_dialogs, 1);
        EXPECT_EQ(s.shell.view_updates - updates_before, c.view_updates) << "every document's views";
        EXPECT_EQ(s.shell.cursor_value_refreshes, c.cursor_refreshes);
        EXPECT_EQ(s.program.Preferences().Changed(), c.marked);
        // The empty answer stands for Cancel and has no elements to index.
        if (!c.answer.empty()) {
            EXPECT_EQ(s.program.Preferences().Values().calc_digits, c.answer[0]);
            EXPECT_EQ(s.program.Preferences().Values().legend_digits, c.answer[1]);
        }
    }
}

TEST(DocumentLink, MaxScalesStoresAChangedMaximum)
{
    struct Case {
        int answer; // 0: Cancel
        int view_updates;
        bool marked;
    };
    // The starting maximum is 10. Unlike with the digits, accepting the same value leaves the
    // preferences unmarked. Only 4 is stored, with one view update.
    for (const Case& c : {Case{0, 0, false}, Case{10, 0, false}, Case{4, 1, true}}) {
        SCOPED_TRACE(c.answer);
        ScriptDocuments s;
        s.program.Preferences().Save();
        s.shell.max_scales_answer = c.answer;
        const int updates_before = s.shell.view_updates;
        s.doc().OnMaxScales();
        EXPECT_EQ(s.shell.view_updates - updates_before, c.view_updates);
        EXPECT_EQ(s.program.Preferences().Changed(), c.marked);
        EXPECT_EQ(s.program.Preferences().Values().max_scales, c.answer == 4 ? 4 : 10);
    }
}

} // namespace
} // namespace graphdoc::testing
