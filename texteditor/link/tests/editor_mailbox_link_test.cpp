/*
 * Drives EditorMailboxLink through the bytes of a mailbox and checks both what it writes back and
 * what it asks of a fake editor host. A typical test claims the mailbox with OpenEditorBillboard,
 * sets bytes as the launcher or the schematic side would, calls OnIdle for one pass and then reads
 * the mailbox and the host's records. The claim comes first, because the passes act for the editor
 * that holds it. The fixture's mailbox lies on a local array; the last test uses the named
 * mailbox, to carry a file from one link to another.
 */
#include "texteditor/link/editor_mailbox_link.h"

#include "fake_editor_host.h"
#include "link_scratch.h"

#include "common/ipc_billboard.h"

#include <gtest/gtest.h>

#include <array>

namespace texteditor {
namespace {

using B = IpcBillboard;
using linktest::FakeEditorHost;

// The editor's link over a mailbox block of the test's own, with a
// launcher that runs and holds a project unless a test says otherwise.
class MailboxLinkFixture : public ::testing::Test {
protected:
    // Writes a small file for each extension the tests open, so that a failed open points to the
    // link and not to a missing file.
    MailboxLinkFixture() : project_(scratch_.Folder("p"))
    {
        for (const char* name : {"amp.cir", "amp.err", "amp.out", "amp.ckt"})
            scratch_.Write(std::string("p/") + name, std::string("* ") + name + "\n");
    }
    // A separate step and not part of the constructor, because some tests claim the mailbox before
    // any launcher is there and depend on that order.
    void LauncherRuns()
    {
        mailbox_.setByte(B::kLauncherPresent, B::kLauncherMark);
        mailbox_.setByte(B::kLauncherServing, 1);
        mailbox_.setText(B::kProjectFolder, project_);
        mailbox_.setText(B::kCircuitName, "amp");
    }

    // The order of the members matters: each is built from ones above it, and they are destroyed
    // in reverse, so the link goes before the mailbox, the host and the companions it refers to.
    linktest::LinkScratch scratch_{"editor_mailbox_link_test"};
    std::string project_;
    // All bytes start at zero: no editor, no launcher and no request.
    std::array<std::uint8_t, B::kSize> block_{};
    IpcBillboard mailbox_{block_};
    FakeEditorHost host_;
    CompanionFiles companions_{host_, {}};
    EditorMailboxLink link_{mailbox_, host_, companions_};
};

// Follows three links over one block: the first claims it, the second finds it claimed and hands
// its command line over, and the third takes over a claim whose editor has stopped serving. The
// function passed with the command line answers whether the running editor still serves.
TEST_F(MailboxLinkFixture, ClaimHandOverAndRelease)
{
    EXPECT_EQ(link_.OpenEditorBillboard("\"Lexmo5\"", {}), ClaimResult::Claimed);
    EXPECT_EQ(mailbox_.byte(B::kEditorPresent), 1);
    EXPECT_EQ(mailbox_.byte(B::kEditorGeneration), B::kGeneration);

    // A second start over the same block.
    FakeEditorHost secondHost;
    CompanionFiles secondCompanions(secondHost, {});
    EditorMailboxLink second(mailbox_, secondHost, secondCompanions);
    // The field has 256 bytes, so 256 characters leave no room for a terminating zero. The line is
    // refused whole, not cut, since a cut path could name another file.
    EXPECT_EQ(second.OpenEditorBillboard(std::string(256, 'x'), {}), ClaimResult::CommandLineTooLong);
    EXPECT_EQ(mailbox_.byte(B::kEditorCommandLine.offset), 0) << "a line that does not fit is not handed over";
    EXPECT_EQ(second.OpenEditorBillboard("\"Lexmo5\" \"/w/a.cir\"", [] { return true; }), ClaimResult::HandedOver);
    EXPECT_EQ(mailbox_.text(B::kEditorCommandLine), "\"Lexmo5\" \"/w/a.cir\"");
    // The second link holds no claim, so its release must not clear the presence byte that the
    // first one set.
    second.ReleaseEditorBillboard();
    EXPECT_EQ(mailbox_.byte(B::kEditorPresent), 1) << "a start that handed over leaves the claim alone";

    // A presence byte whose editor no longer serves is taken over.
    FakeEditorHost thirdHost;
    CompanionFiles thirdCompanions(thirdHost, {});
    EditorMailboxLink third(mailbox_, thirdHost, thirdCompanions);
    // Empties the field as a running editor does once it has served the line, so that the check
    // after the claim can tell whether the takeover wrote one.
    mailbox_.clear(B::kEditorCommandLine.offset);
    EXPECT_EQ(third.OpenEditorBillboard("\"Lexmo5\"", [] { return false; }), ClaimResult::Claimed);
    EXPECT_EQ(mailbox_.byte(B::kEditorCommandLine.offset), 0);

    // A withdrawn editor has cleared its presence byte but still serves.
    mailbox_.clear(B::kEditorPresent);
    // The answer of the function counts even though the presence byte is zero. Claiming here would
    // leave two editors serving one mailbox.
    EXPECT_EQ(second.OpenEditorBillboard("\"Lexmo5\" \"/w/b.cir\"", [] { return true; }), ClaimResult::HandedOver);
    EXPECT_EQ(mailbox_.byte(B::kEditorPresent), 0);
    mailbox_.clear(B::kEditorCommandLine.offset);
    // Restored so that the release below has a presence byte to clear; the third link still holds
    // its claim from above.
    mailbox_.setByte(B::kEditorPresent, 1);

    mailbox_.setByte(B::kEditorDocState, B::kEditorDocumentOpen);
    // Both bits are set, so that clearing the editor's own bit can be told from clearing the whole
    // byte.
    mailbox_.setByte(B::kHandshake, B::kHandshakeEditor | B::kHandshakeSchematicSave);
    third.ReleaseEditorBillboard();
    EXPECT_EQ(mailbox_.byte(B::kEditorPresent), 0);
    EXPECT_EQ(mailbox_.byte(B::kEditorDocState), 0);
    EXPECT_EQ(mailbox_.byte(B::kHandshake), B::kHandshakeSchematicSave) << "the schematic side's bit stays";

    // A mailbox that was never opened has no block behind it, and the claim has to report that
    // instead of writing.
    IpcBillboard unmapped;
    EditorMailboxLink none(unmapped, thirdHost, thirdCompanions);
    EXPECT_EQ(none.OpenEditorBillboard("x", {}), ClaimResult::Unavailable);
}

// Two modified documents are open in each case, and the command asks about them in turn. Yes
// saves, No leaves the document unsaved and goes on, and Cancel ends the walk with no request
// posted.
TEST_F(MailboxLinkFixture, SimulateAsksAndReportsWhatWasLeftUnsaved)
{
    struct Case {
        const char* what;
        std::vector<Answer> answers;
        bool secondSaveFails;
        bool simulatorRuns;
        std::uint8_t docState;
        std::uint8_t request;
        std::size_t saves;
    };
    // In the first case No leaves /w/a.cir unsaved and Yes saves Untitled1: one save, the request
    // is still posted, and the state tells of unsaved work. With Yes to both and a failing second
    // save the count is again 1 and the state the same, so a failed save weighs as much as a No.
    // While the simulator runs, No leaves the state at kEditorDocumentOpen.
    const Case cases[] = {
        {"No then Yes", {Answer::No, Answer::Yes}, false, false, B::kEditorWithoutLauncher, B::kRequestSimulate, 1},
        {"Cancel at the first", {Answer::Cancel}, false, false, B::kEditorDocumentOpen, 0, 0},
        {"Yes to both", {Answer::Yes, Answer::Yes}, false, false, B::kEditorAsksRun, B::kRequestSimulate, 2},
        {"a failed save is unsaved",
         {Answer::Yes, Answer::Yes},
         true,
         false,
         B::kEditorWithoutLauncher,
         B::kRequestSimulate,
         1},
        {"No while the simulator runs",
         {Answer::No, Answer::Yes},
         false,
         true,
         B::kEditorDocumentOpen,
         B::kRequestSimulate,
         1},
    };
    LauncherRuns();
    ASSERT_EQ(link_.OpenEditorBillboard("\"Lexmo5\"", {}), ClaimResult::Claimed);
    for (const Case& c : cases) {
        // The fixture lives through the whole table, so the host's records and the mailbox bytes
        // are reset by hand for each case; left-over saves or questions would falsify the counts.
        host_.documents.clear();
        host_.saved.clear();
        host_.questions.clear();
        host_.answers.assign(c.answers.begin(), c.answers.end());
        host_.Add("/w/a.cir", true);
        const DocumentId second = host_.Add("Untitled1", true);
        // The fake fails saves by document id, and the id is known only after Add.
        host_.saveFails = c.secondSaveFails ? std::vector<DocumentId>{second} : std::vector<DocumentId>{};
        mailbox_.setByte(B::kSimulatorRunning, c.simulatorRuns ? 1 : 0);
        mailbox_.clear(B::kRequestCode);
        mailbox_.clear(B::kEditorDocState); // the launcher has served the last case
        // This pass publishes kEditorDocumentOpen, the state each walk starts from. The Cancel
        // case expects to find just that value untouched.
        link_.OnIdle();
        ASSERT_EQ(mailbox_.byte(B::kEditorDocState), B::kEditorDocumentOpen) << c.what;
        link_.RunLauncherCommand(LauncherCommand::Simulate);
        EXPECT_EQ(mailbox_.byte(B::kEditorDocState), c.docState) << c.what;
        EXPECT_EQ(mailbox_.byte(B::kRequestCode), c.request) << c.what;
        EXPECT_EQ(host_.saved.size(), c.saves) << c.what;
        // Guards the access to the first question below. The wording depends on the simulator
        // byte, because a restart may lose its data.
        ASSERT_FALSE(host_.questions.empty());
        const char* expected = c.simulatorRuns
                                   ? "Save changes and restart Simtrel?\r\nSimtrelData may be lost!\r\n\r\n/w/a.cir"
                                   : "Save changes before running Simtrel?\r\n\r\n/w/a.cir";
        EXPECT_EQ(host_.questions[0], expected) << c.what;
    }
}

TEST_F(MailboxLinkFixture, LauncherCommandsNeedTheLauncher)
{
    // Claimed before the launcher is there, so the commands are disabled and the first one must
    // leave the request byte at zero.
    ASSERT_EQ(link_.OpenEditorBillboard("\"Lexmo5\"", {}), ClaimResult::Claimed);
    EXPECT_FALSE(link_.LauncherCommandsEnabled());
    link_.RunLauncherCommand(LauncherCommand::RaiseViewer);
    EXPECT_EQ(mailbox_.byte(B::kRequestCode), 0);
    LauncherRuns();
    // Simulate posts its request directly here, because no document is open to ask about.
    const std::pair<LauncherCommand, std::uint8_t> cases[] = {
        {LauncherCommand::RaiseLauncher, B::kRequestRaiseLauncher},
        {LauncherCommand::RaiseSchematic, B::kRequestSchematic},
        {LauncherCommand::RaiseViewer, B::kRequestViewer},
        {LauncherCommand::Simulate, B::kRequestSimulate},
    };
    // The request byte is not cleared between the commands, so each one also has to replace the
    // code of the one before.
    for (const auto& [command, code] : cases) {
        link_.RunLauncherCommand(command);
        EXPECT_EQ(mailbox_.byte(B::kRequestCode), code) << static_cast<int>(command);
    }
}

TEST_F(MailboxLinkFixture, WithdrawingTouchesOnlyTheEditorsBytes)
{
    LauncherRuns();
    ASSERT_EQ(link_.OpenEditorBillboard("\"Lexmo5\"", {}), ClaimResult::Claimed);
    // The launcher's serving byte is cleared and no schematic side is present, so nobody is left
    // for the editor to serve, and the next pass withdraws its claim.
    mailbox_.clear(B::kLauncherServing);
    // All three bytes get the same letter. The two letter requests belong to other programs and
    // must survive, while kEditorSaveDone is the editor's own and must go.
    for (std::size_t offset : {B::kLetterRequestRun, B::kLetterRequestTool, B::kEditorSaveDone})
        mailbox_.setByte(offset, 'e');
    // A modified document does not hold the withdrawal back: its state byte has to read zero after
    // the pass as well.
    host_.Add("/w/a.cir", true);
    link_.OnIdle();
    for (std::size_t offset : {B::kEditorPresent, B::kEditorDocState, B::kEditorGeneration, B::kEditorSaveDone})
        EXPECT_EQ(mailbox_.byte(offset), 0) << offset;
    EXPECT_EQ(mailbox_.byte(B::kLetterRequestRun), 'e') << "other programs' requests stay";
    EXPECT_EQ(mailbox_.byte(B::kLetterRequestTool), 'e');

    // The schematic side alone is reason enough to claim again; the launcher's serving byte stays
    // clear. The same pass publishes the document state anew.
    mailbox_.setByte(B::kSchematicPresent, 1);
    link_.OnIdle();
    EXPECT_EQ(mailbox_.byte(B::kEditorPresent), 1) << "claimed again once the schematic side is there";
    EXPECT_EQ(mailbox_.byte(B::kEditorGeneration), B::kGeneration);
    EXPECT_EQ(mailbox_.byte(B::kEditorDocState), B::kEditorDocumentOpen);

    // The launcher clears the editor's presence at its exit; the editor
    // that runs claims it again, so that a second start still hands over.
    mailbox_.clearAtLauncherExit();
    link_.OnIdle();
    EXPECT_EQ(mailbox_.byte(B::kEditorPresent), 1);
}

// Request code, file letter and command lie in separate bytes and may all be set at once. One pass
// has to serve and clear all three, or a request would be lost or served twice.
TEST_F(MailboxLinkFixture, EveryRequestOfAPassIsServed)
{
    struct Case {
        const char* what;
        std::uint8_t request;
        std::uint8_t file;
        std::uint8_t command;
        int toFront;
        const char* opened; // in the project folder; empty for none
    };
    // The toFront column adds up what each byte causes. Request 2 and command r raise the window
    // once each, which makes 2 together; command i raises nothing, so beside request 2 the count
    // stays 1; a file letter alone opens its file without raising.
    const Case cases[] = {
        {"file t and command r", 0, 't', 'r', 1, "amp.cir"},
        {"request 2 and command r", B::kRequestTextEditor, 0, 'r', 2, ""},
        {"request 2, file e and command i", B::kRequestTextEditor, 'e', 'i', 1, "amp.err"},
        {"file k alone", 0, 'k', 0, 0, "amp.ckt"},
        {"an unknown file letter is dropped", 0, 'z', 'r', 1, ""},
    };
    LauncherRuns();
    ASSERT_EQ(link_.OpenEditorBillboard("\"Lexmo5\"", {}), ClaimResult::Claimed);
    for (const Case& c : cases) {
        host_.documents.clear();
        host_.toFront = 0;
        mailbox_.setByte(B::kRequestCode, c.request);
        mailbox_.setByte(B::kEditorFile, c.file);
        mailbox_.setByte(B::kEditorCommand, c.command);
        link_.OnIdle();
        EXPECT_EQ(host_.toFront, c.toFront) << c.what;
        // With an empty name this asks for the project folder itself, which is not a document, so
        // the expected answer is false.
        EXPECT_EQ(host_.IsOpen(project_ + c.opened), *c.opened != '\0') << c.what;
        for (std::size_t offset : {B::kRequestCode, B::kEditorFile, B::kEditorCommand})
            EXPECT_EQ(mailbox_.byte(offset), 0) << c.what << " " << offset;
    }
    // The recorded paths are not reset between the cases, so this is what all the passes together
    // have left: one entry, without duplicates.
    EXPECT_EQ(companions_.Recent().Paths(), (std::vector<std::string>{project_ + "amp.cir"}))
        << "command i records the launcher's circuit";
}

TEST_F(MailboxLinkFixture, CloseRunFilesAsksBeforeLosingEdits)
{
    LauncherRuns();
    ASSERT_EQ(link_.OpenEditorBillboard("\"Lexmo5\"", {}), ClaimResult::Claimed);
    const DocumentId listing = host_.Add(project_ + "amp.out", true, DocumentRole::RunFile);
    const DocumentId netlist = host_.Add(project_ + "amp.cir", false, DocumentRole::Companion);
    // Only the schematic side's bit is set beforehand, so the check after the command shows that
    // the editor's bit is gone and this one was spared.
    mailbox_.setByte(B::kHandshake, B::kHandshakeSchematicSave);
    link_.OnIdle();
    // Cancel keeps the modified listing open, so the pass ends with unsaved work. The netlist is
    // never asked about, because the command closes run files only.
    host_.closeAnswer = Answer::Cancel;
    mailbox_.setByte(B::kEditorCommand, B::kCommandSaveAndClose);
    link_.OnIdle();
    EXPECT_EQ(host_.questions, (std::vector<std::string>{"close " + project_ + "amp.out"}));
    EXPECT_TRUE(host_.Find(listing)) << "the modified listing stays when the user cancels";
    EXPECT_TRUE(host_.Find(netlist));
    EXPECT_EQ(mailbox_.byte(B::kEditorDocState), B::kEditorWithoutLauncher) << "unsaved, simulator not running";
    EXPECT_EQ(mailbox_.byte(B::kHandshake), B::kHandshakeSchematicSave) << "bit 0 cleared at the pass's end";

    host_.closeAnswer = Answer::No;
    // The first round ended with unsaved work and an idle simulator. This one has the simulator
    // running and leaves nothing modified, and the state comes out the same for a different
    // reason.
    mailbox_.setByte(B::kSimulatorRunning, 1);
    mailbox_.setByte(B::kEditorCommand, B::kCommandSaveAndClose);
    link_.OnIdle();
    EXPECT_FALSE(host_.Find(listing)) << "No discards and closes";
    EXPECT_EQ(mailbox_.byte(B::kEditorDocState), B::kEditorWithoutLauncher) << "nothing modified is left";
}

TEST_F(MailboxLinkFixture, QuitOnlyFromALauncherPresentAtTheClaim)
{
    ASSERT_EQ(link_.OpenEditorBillboard("\"Lexmo5\"", {}), ClaimResult::Claimed);
    host_.Add("/w/a.cir", true);
    // Nobody that may end this editor was there at the claim, so the command is taken out of the
    // mailbox without closing the window, and the modified document shows in the state.
    mailbox_.setByte(B::kEditorCommand, B::kCommandQuit);
    link_.OnIdle();
    EXPECT_EQ(host_.mainWindowCloses, 0);
    EXPECT_EQ(mailbox_.byte(B::kEditorCommand), 0);
    EXPECT_EQ(mailbox_.byte(B::kEditorDocState), B::kEditorWithoutLauncher) << "modified, no launcher at the claim";

    LauncherRuns();
    // One pass with the launcher's bytes set lets the link take note of it before the next quit
    // command arrives.
    link_.OnIdle();
    mailbox_.setByte(B::kEditorCommand, B::kCommandQuit);
    link_.OnIdle();
    EXPECT_EQ(host_.mainWindowCloses, 1) << "a launcher that came later is the editor's launcher too";
}

// A question runs an event loop of its own, from which idle passes can come. Such a nested pass
// must neither serve a command nor change the state byte that the unfinished walk relies on.
TEST_F(MailboxLinkFixture, NoRequestIsServedInsideAnotherOnesDialog)
{
    LauncherRuns();
    ASSERT_EQ(link_.OpenEditorBillboard("\"Lexmo5\"", {}), ClaimResult::Claimed);
    host_.Add("/w/a.cir", true);
    link_.OnIdle();
    host_.answers = {Answer::Yes};
    // Starts at -1 so that the expected 0 also proves that the question was asked and the nested
    // pass ran.
    int frontDuringQuestion = -1;
    // The fake calls this while it asks, in the place of a dialog's event loop: a raise command
    // arrives and an idle pass follows before the answer is given.
    host_.duringQuestion = [&] {
        mailbox_.setByte(B::kEditorCommand, B::kCommandRaise);
        link_.OnIdle();
        frontDuringQuestion = host_.toFront;
    };
    link_.RunLauncherCommand(LauncherCommand::Simulate);
    EXPECT_EQ(frontDuringQuestion, 0);
    EXPECT_EQ(mailbox_.byte(B::kEditorDocState), B::kEditorAsksRun) << "the nested pass left the walk's state";
    EXPECT_EQ(mailbox_.byte(B::kEditorCommand), B::kCommandRaise) << "the command waits";
    // Taken away before the next pass, so that only the command left waiting in the mailbox can
    // cause the raise counted below.
    host_.duringQuestion = nullptr;
    link_.OnIdle();
    EXPECT_EQ(host_.toFront, 1);
}

TEST_F(MailboxLinkFixture, CommandLineOpenForTheLaunchersCircuit)
{
    LauncherRuns();
    ASSERT_EQ(link_.OpenEditorBillboard("\"Lexmo5\"", {}), ClaimResult::Claimed);
    // Two documents with roles from an older circuit and one without a role: opening the
    // launcher's circuit must close the first two and leave the notes.
    const DocumentId oldNetlist = host_.Add("/old/x.cir", false, DocumentRole::Companion);
    const DocumentId oldListing = host_.Add("/old/x.out", false, DocumentRole::RunFile);
    const DocumentId notes = host_.Add("/old/notes.txt", false);
    // With this command pending, the open below counts as a change to the launcher's circuit: it
    // closes the old circuit's documents, gives the new one its role and records it. The open also
    // uses the command up, so the table further down runs without it.
    mailbox_.setByte(B::kEditorCommand, B::kCommandOpenProject);
    EXPECT_TRUE(link_.OpenFromCommandLine("\"Lexmo5\" \"" + project_ + "amp.cir\""));
    EXPECT_FALSE(host_.Find(oldNetlist));
    EXPECT_FALSE(host_.Find(oldListing));
    EXPECT_TRUE(host_.Find(notes));
    ASSERT_TRUE(host_.IsOpen(project_ + "amp.cir"));
    EXPECT_EQ(host_.documents.back().role, DocumentRole::Companion);
    EXPECT_EQ(mailbox_.byte(B::kEditorCommand), 0);
    EXPECT_EQ(companions_.Recent().Paths().front(), project_ + "amp.cir");

    struct Case {
        std::string line;
        bool found;
    };
    // These lines depend on the open above, which made the project folder a search folder, so the
    // bare amp.err is found there. p/amp.err has a folder part, is therefore not looked up in the
    // list, and has no base folder to start from.
    const Case cases[] = {
        {"\"Lexmo5\" \"" + project_ + "amp.out\"", true},
        {"Lexmo5 amp.err", true}, // a bare name in a search folder (the opened file's)
        {"Lexmo5 p/amp.err", false},
        {"Lexmo5 ../p/amp.err", false},
        {"Lexmo5 " + project_ + "none.cir", false},
        {"Lexmo5", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(link_.OpenFromCommandLine(c.line), c.found) << c.line;
    // The last three lines open nothing, so the newest document is still amp.err, opened after the
    // project command was used up.
    EXPECT_EQ(host_.documents.back().role, DocumentRole::Other) << "without command i no role";
}

// Texts that fill their fields without a terminating zero are read up to
// the field's end and no further.
TEST_F(MailboxLinkFixture, UnterminatedTextsStayInsideTheirFields)
{
    LauncherRuns();
    ASSERT_EQ(link_.OpenEditorBillboard("\"Lexmo5\"", {}), ClaimResult::Claimed);
    // Written straight into the block, letter by letter, so that the field is full and no
    // terminating zero is left in it.
    for (std::size_t i = 0; i < B::kEditorCommandLine.size; ++i)
        block_[B::kEditorCommandLine.offset + i] = 'x';
    link_.OnIdle();
    EXPECT_TRUE(host_.documents.empty()) << "a run of 256 letters names no file";
    EXPECT_EQ(block_[B::kEditorCommandLine.offset], 0) << "and is served once";
    // Clearing the first byte is enough to make the text empty; the rest of the field stays as it
    // was.
    EXPECT_EQ(block_[B::kEditorCommandLine.offset + 1], 'x');

    const std::string circuit(B::kCircuitName.size, 'c');
    for (std::size_t i = 0; i < circuit.size(); ++i)
        block_[B::kCircuitName.offset + i] = static_cast<std::uint8_t>(circuit[i]);
    // The comparison is exact: one byte read past the field would lengthen the name, and one too
    // few would shorten it.
    EXPECT_EQ(companions_.GetCircuitBase(), project_ + circuit) << "the name ends where its field ends";
}

// Both links open the named mailbox on their own, as two processes would, so the command line
// really passes through shared memory and not through a common object.
TEST(EditorMailboxHandOver, SecondStartThroughTheNamedMailbox)
{
    const linktest::LinkScratch scratch("editor_handover");
    const std::string folder = scratch.Folder("w");
    // The blank in the name makes the test depend on the quotes around the argument: without them
    // the path would break off after "my".
    const std::string file = scratch.Write("w/my amp.cir", "* amp\n");

    IpcBillboard running;
    ASSERT_TRUE(running.open().ok());
    FakeEditorHost runningHost;
    CompanionFiles runningCompanions(runningHost, {});
    EditorMailboxLink runningLink(running, runningHost, runningCompanions);
    ASSERT_EQ(runningLink.OpenEditorBillboard("\"/k/pr/Lexmo5\"", {}), ClaimResult::Claimed);

    {
        // Lives in a block of its own, so the starting side is gone before the running editor
        // looks. The text must remain in the mailbox without the one who wrote it.
        IpcBillboard starting;
        ASSERT_TRUE(starting.open().ok());
        FakeEditorHost startingHost;
        CompanionFiles startingCompanions(startingHost, {});
        EditorMailboxLink startingLink(starting, startingHost, startingCompanions);
        // The relative name is made absolute against the folder of the second start, because the
        // running editor does not know that folder.
        const auto text = HandOverCommandLine("/k/pr/Lexmo5", "my amp.cir", folder);
        ASSERT_TRUE(text);
        EXPECT_EQ(startingLink.OpenEditorBillboard(*text, [] { return true; }), ClaimResult::HandedOver);
        startingLink.ReleaseEditorBillboard();
    }
    // Clears the presence byte as at a launcher's exit. The next pass then has two things to do,
    // claim the mailbox again and serve the waiting line, and must not drop the line for the sake
    // of the claim.
    running.clear(IpcBillboard::kEditorPresent);
    runningLink.OnIdle();
    EXPECT_TRUE(runningHost.IsOpen(file)) << "the running editor opens the handed-over file";
    EXPECT_EQ(runningHost.toFront, 1);
    EXPECT_EQ(runningHost.arranged, 1);
    EXPECT_EQ(running.byte(IpcBillboard::kEditorPresent), 1);
    EXPECT_EQ(running.byte(IpcBillboard::kEditorCommandLine.offset), 0);
    // A second pass over the emptied field must not open or raise anything again.
    runningLink.OnIdle();
    EXPECT_EQ(runningHost.toFront, 1) << "a hand-over is served once";
    // The mailbox is a shared one, so the claim is given back at the end; a presence byte left set
    // would look like a running editor to the next start.
    runningLink.ReleaseEditorBillboard();
}

} // namespace
} // namespace texteditor
