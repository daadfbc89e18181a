// A second start of the editor in a process of its own hands its command
// line to the running editor through the per-user mailbox. The test program
// plays the second start itself when run with "--second-start FOLDER ARG":
// it exits 0 when it handed ARG (taken from FOLDER) over, 1 when it claimed
// the mailbox itself, 2 when the line did not fit and 3 without a mailbox.
#include "texteditor/link/editor_mailbox_link.h"

#include "fake_editor_host.h"
#include "link_scratch.h"

#include "common/ipc_billboard.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <cstring>

namespace texteditor {
namespace {

using B = IpcBillboard;

int SecondStart(const char* startFolder, const char* argument)
{
    IpcBillboard mailbox;
    if (!mailbox.open().ok())
        return 3;
    linktest::FakeEditorHost host;
    CompanionFiles companions(host, {});
    EditorMailboxLink link(mailbox, host, companions);
    const auto text = HandOverCommandLine(platform::programPath(), argument, startFolder);
    if (!text)
        return 2;
    switch (link.OpenEditorBillboard(*text, {})) {
    case ClaimResult::HandedOver: return 0;
    case ClaimResult::Claimed: return 1;
    case ClaimResult::CommandLineTooLong: return 2;
    case ClaimResult::Unavailable: return 3;
    }
    return 3;
}

int RunSecondStart(const std::string& folder, const std::string& argument)
{
    std::string error;
    platform::Process start =
        platform::Process::start(platform::programPath(), {"--second-start", folder, argument}, {}, &error);
    EXPECT_TRUE(start.started()) << error;
    EXPECT_TRUE(start.waitForExit(korvalen::test::kEventCeilingMs));
    return start.exitCode();
}

TEST(EditorSecondStart, HandsItsCommandLineToTheRunningEditor)
{
    const linktest::LinkScratch scratch("second_start_test");
    const std::string folder = scratch.Folder("w");
    const std::string file = scratch.Write("w/my amp.cir", "* amp\n");

    IpcBillboard mailbox;
    ASSERT_TRUE(mailbox.open().ok());
    linktest::FakeEditorHost host;
    CompanionFiles companions(host, {});
    EditorMailboxLink running(mailbox, host, companions);
    ASSERT_EQ(running.OpenEditorBillboard("\"Lexmo5\"", {}), ClaimResult::Claimed);

    EXPECT_EQ(RunSecondStart(folder, "my amp.cir"), 0);
    EXPECT_EQ(mailbox.byte(B::kEditorPresent), 1) << "the second start left the claim alone";
    running.OnIdle();
    EXPECT_TRUE(host.IsOpen(file)) << "the running editor opens the file named from the other start's folder";
    EXPECT_EQ(host.toFront, 1);

    EXPECT_EQ(RunSecondStart(folder, std::string(300, 'a')), 2);
    EXPECT_EQ(mailbox.byte(B::kEditorCommandLine.offset), 0) << "a line that does not fit is not handed over";

    running.ReleaseEditorBillboard();
    EXPECT_EQ(RunSecondStart(folder, "my amp.cir"), 1) << "with no editor running the start claims";
    EXPECT_EQ(mailbox.byte(B::kEditorPresent), 0) << "and lets go when it ends";
}

} // namespace
} // namespace texteditor

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--second-start") == 0)
        return texteditor::SecondStart(argv[2], argv[3]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
