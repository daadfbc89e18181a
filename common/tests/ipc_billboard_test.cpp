/*
 * Checks the shared block of bytes through which the launcher, the text editor, the schematic
 * program, the viewer and the simulator tell each other their state and commands. Most tests lay
 * an IpcBillboard over a local Block, so bytes can be set as another program would set them and
 * then compared one by one. Literal offsets such as 24 or 408 pin the layout on which the programs
 * must agree. The naming test works in a scratch folder, and the last test opens a named block
 * from two processes, with a pipe and the block itself setting the order of steps.
 */
#include "common/ipc_billboard.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Block = std::array<std::uint8_t, IpcBillboard::kSize>;

// The process id keeps test runs at the same time away from each other's named blocks and folders.
std::string testName(const std::string& tag)
{
    return "ipctest-" + std::to_string(::getpid()) + "-" + tag;
}

} // namespace

TEST(IpcBillboard, FieldsFitTheBlockWithoutOverlap)
{
    struct Span {
        std::size_t offset, size;
    };
    std::vector<Span> spans = {{IpcBillboard::kBusyWord, 4}};
    for (std::size_t b :
         {IpcBillboard::kEditorPresent,       IpcBillboard::kEditorCommand,     IpcBillboard::kEditorDocState,
          IpcBillboard::kLetterRequestRun,    IpcBillboard::kEditorFile,        IpcBillboard::kLetterRequestTool,
          IpcBillboard::kViewerPresent,       IpcBillboard::kViewerReady,       IpcBillboard::kEditorGeneration,
          IpcBillboard::kViewerGeneration,    IpcBillboard::kLauncherPresent,   IpcBillboard::kVersionsMixed,
          IpcBillboard::kSchematicSimRequest, IpcBillboard::kSchematicPresent,  IpcBillboard::kSchematicCommand,
          IpcBillboard::kSchematicDocState,   IpcBillboard::kLetterRequestFile, IpcBillboard::kSchematicStartRequest,
          IpcBillboard::kSchematicGeneration, IpcBillboard::kSchematicSaveDone, IpcBillboard::kEditorOnOutput,
          IpcBillboard::kSimulatorRunning,    IpcBillboard::kSimulatorCommand,  IpcBillboard::kSimulatorBusy,
          IpcBillboard::kRemoteSimRequest,    IpcBillboard::kCompletionStatus,  IpcBillboard::kSimRequestMarkA,
          IpcBillboard::kHandshake,           IpcBillboard::kSimulatorStarted,  IpcBillboard::kSimRequestMarkB,
          IpcBillboard::kNoEditorOnErrors,    IpcBillboard::kEditorSaveDone,    IpcBillboard::kRequestCode,
          IpcBillboard::kLauncherServing})
        spans.push_back({b, 1});
    for (auto f : {IpcBillboard::kEditorCommandLine, IpcBillboard::kObjectiveValue, IpcBillboard::kCircuitName,
                   IpcBillboard::kProjectFolder})
        spans.push_back({f.offset, f.size});
    spans.push_back({IpcBillboard::kOutputPath, IpcBillboard::kOutputPathSize});

    // Once the spans are sorted by their start, comparing each with the one before it is enough to
    // find an overlap anywhere.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.offset < b.offset; });
    // One busy word, 34 single bytes, 4 text fields and the output path make 40. A new field needs
    // its entry above and a new count here; a field left out of the list is not checked for
    // overlap at all.
    EXPECT_EQ(spans.size(), 40u);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_LE(spans[i].offset + spans[i].size, IpcBillboard::kSize);
        if (i > 0) {
            EXPECT_LE(spans[i - 1].offset + spans[i - 1].size, spans[i].offset) << spans[i].offset;
        }
    }
}

TEST(IpcBillboard, BytesAndBusyWordOverABuffer)
{
    Block block{};
    IpcBillboard bill(block);
    ASSERT_TRUE(bill.isOpen());

    EXPECT_TRUE(bill.setByte(IpcBillboard::kLauncherPresent, IpcBillboard::kLauncherMark));
    EXPECT_TRUE(bill.setBits(IpcBillboard::kLauncherPresent, IpcBillboard::kLauncherBatchBit));
    // 'G' is 0x47 and the batch bit is 0x08, which together give 0x4F. Clearing the bit must bring
    // back the plain mark.
    EXPECT_EQ(block[24], 0x4F);
    EXPECT_TRUE(bill.clearBits(IpcBillboard::kLauncherPresent, IpcBillboard::kLauncherBatchBit));
    EXPECT_EQ(bill.byte(24), 'G');
    // The link bit is one of the bits of 'G' itself, so the plain launcher mark already answers a
    // test for it.
    EXPECT_NE(bill.byte(24) & IpcBillboard::kLauncherLinkBit, 0);

    EXPECT_TRUE(bill.setBusyWord(0x01020304u));
    // The word starts at byte 0 with its low byte first. The fifth byte shows that the write ended
    // after four.
    EXPECT_EQ((std::vector<std::uint8_t>(block.begin(), block.begin() + 5)),
              (std::vector<std::uint8_t>{4, 3, 2, 1, 0}));
    EXPECT_EQ(bill.busyWord(), 0x01020304u);

    // Offsets outside the block read 0 and write nothing.
    block[IpcBillboard::kSize - 1] = 7;
    EXPECT_EQ(bill.byte(IpcBillboard::kSize - 1), 7);
    // The largest size_t is among the offsets because a bound check that adds to the offset would
    // wrap around and let it pass.
    for (std::size_t off : {IpcBillboard::kSize, IpcBillboard::kSize + 1, std::size_t(-1)}) {
        EXPECT_EQ(bill.byte(off), 0);
        EXPECT_FALSE(bill.setByte(off, 1));
        EXPECT_FALSE(bill.setBits(off, 1));
    }
    // The field begins inside the block and ends 4 bytes behind it. It is refused as a whole
    // instead of being cut to the part that fits.
    EXPECT_EQ(bill.text({IpcBillboard::kSize - 4, 8}), "");
    EXPECT_EQ(bill.setText({IpcBillboard::kSize - 4, 8}, "abc"), 0u);
    // Here offset + size wraps around to 6, which a plain comparison of the sum with kSize would
    // accept.
    EXPECT_EQ(bill.setText({std::size_t(-2), 8}, "abc"), 0u);

    // An unmapped billboard is inert.
    bill.release();
    // Releasing detaches the billboard but leaves the test's own buffer alone: byte 24 still holds
    // 'G' at the end, although the billboard now reads 0 there.
    EXPECT_FALSE(bill.isOpen());
    EXPECT_EQ(bill.byte(24), 0);
    EXPECT_FALSE(bill.setByte(24, 1));
    EXPECT_EQ(bill.busyWord(), 0u);
    EXPECT_EQ(bill.outputPath(), "");
    EXPECT_EQ(block[24], 'G');
}

// A field keeps one byte for its terminator: kCircuitName has 40 bytes, so 39 characters fit and a
// 40th is dropped. The return value is the number kept, which is how a caller can notice a cut.
TEST(IpcBillboard, TextFieldsStayInsideTheirBounds)
{
    struct Case {
        IpcBillboard::TextField field;
        std::size_t length;   // of the text written
        std::size_t expected; // characters kept
    } cases[] = {
        {IpcBillboard::kCircuitName, 10, 10},     {IpcBillboard::kCircuitName, 39, 39},
        {IpcBillboard::kCircuitName, 40, 39},     {IpcBillboard::kCircuitName, 500, 39},
        {IpcBillboard::kProjectFolder, 240, 240}, {IpcBillboard::kProjectFolder, 241, 240},
        {IpcBillboard::kEditorCommandLine, 0, 0}, {IpcBillboard::kEditorCommandLine, 300, 255},
        {IpcBillboard::kObjectiveValue, 60, 49},
    };
    for (const auto& c : cases) {
        Block block;
        // 0xEE is neither the letter written nor the terminator, so an untouched byte can be
        // recognised.
        block.fill(0xEE);
        IpcBillboard bill(block);
        const std::string value(c.length, 'a');
        EXPECT_EQ(bill.setText(c.field, value), c.expected);
        EXPECT_EQ(bill.text(c.field), std::string(c.expected, 'a'));
        EXPECT_EQ(block[c.field.offset + c.expected], 0);
        // Nothing before the field and nothing after the terminator changes.
        EXPECT_EQ(block[c.field.offset - 1], 0xEE);
        // The range runs to the end of the block and so includes the rest of the field: setText
        // leaves old bytes behind the terminator as they are, and a reader has to stop at the
        // terminator.
        EXPECT_TRUE(std::all_of(block.begin() + c.field.offset + c.expected + 1, block.end(),
                                [](std::uint8_t b) { return b == 0xEE; }));
    }

    // A field without a terminator is read to its end and no further.
    Block block;
    block.fill('z');
    IpcBillboard bill(block);
    EXPECT_EQ(bill.text(IpcBillboard::kCircuitName), std::string(40, 'z'));
    // An embedded zero ends the text; bytes beyond 127 pass unchanged.
    EXPECT_EQ(bill.setText(IpcBillboard::kObjectiveValue, std::string("1.5\xB5\0tail", 9)), 4u);
    // The source text was given its length of 9 so that it really holds the zero; of it, "1.5" and
    // 0xB5 are kept, 4 bytes.
    EXPECT_EQ(bill.text(IpcBillboard::kObjectiveValue), "1.5\xB5");
}

// Byte 408 holds the length and the characters start at 409. The path has 19 characters, so byte
// 428 is the first that must stay untouched.
TEST(IpcBillboard, OutputPathIsLengthPrefixed)
{
    Block block;
    block.fill(0xEE);
    IpcBillboard bill(block);
    const std::string path = "C:\\work\\amp\\amp.out";
    EXPECT_EQ(bill.setOutputPath(path), path.size());
    EXPECT_EQ(block[408], path.size());
    EXPECT_EQ(std::string(block.begin() + 409, block.begin() + 409 + path.size()), path);
    EXPECT_EQ(block[409 + path.size()], 0xEE); // no terminator
    EXPECT_EQ(bill.outputPath(), path);

    const std::string longPath(400, 'p');
    // One length byte can express 255 at most, so 400 characters are cut to 255, and byte 409 +
    // 255 = 664 already lies behind the text.
    EXPECT_EQ(bill.setOutputPath(longPath), 255u);
    EXPECT_EQ(block[408], 255);
    EXPECT_EQ(block[409 + 255], 0xEE);
    EXPECT_EQ(bill.outputPath(), std::string(255, 'p'));

    // Whatever length byte another program left, the read stays in the field.
    block[408] = 0xFF;
    EXPECT_EQ(bill.outputPath().size(), 255u);
}

// A circuit's private mailbox is named after its file: the launcher's
// circuit and the engine's prepared netlist beside it give one name however
// each reaches the folder (relative, through a link, "." and ".."); files in
// other folders or with other names, a lower-case twin among them, give
// others. A name that does not exist as written follows the entry that the
// programs open in its place.
TEST(IpcBillboard, UniqueBillboardNames)
{
    namespace fs = std::filesystem;
    const fs::path scratch = fs::path(::testing::TempDir()) / testName("names");
    // A run that was stopped midway may have left a folder under the same process id, and its
    // files would change which entries the names resolve to.
    fs::remove_all(scratch);
    // MySim and mysim are two folders only on a file system that tells upper and lower case apart.
    for (const char* folder : {"Work", "MySim", "mysim", "my.dir"})
        fs::create_directories(scratch / folder);
    for (const char* file : {"Work/amp.cir", "MySim/Rect.cir", "mysim/rect.cir", "my.dir/amp"})
        std::ofstream(scratch / file) << "x\n";
    fs::create_directory_symlink(scratch / "Work", scratch / "link");
    // The expected names are built on the resolved folder, since the temporary folder may itself
    // be reached through a link. canonical() needs an existing folder, so this comes after the
    // creation.
    const std::string d = fs::canonical(scratch).string() + "/";
    const std::string relative = fs::relative(scratch / "Work" / "amp.cir", fs::current_path()).string();
    struct Case {
        std::string path, expected;
    } cases[] = {
        {d + "Work/amp.cir", d + "Work/amp"},
        {d + "Work/amp.ckt", d + "Work/amp"}, // the prepared netlist, before it is written
        {d + "link/amp.ckt", d + "Work/amp"},
        {d + "Work/../Work/./amp.tmp", d + "Work/amp"},
        {relative, d + "Work/amp"},
        {d + "Work/amp2.cir", d + "Work/amp2"},
        {d + "MySim/Rect.cir", d + "MySim/Rect"},
        {d + "mysim/rect.cir", d + "mysim/rect"},
        {d + "MYSIM/RECT.cir", d + "MySim/Rect"}, // the first of the twins in byte order, as it is opened
        {d + "Work/AMP.CIR", d + "Work/amp"},
        {d + "my.dir/amp", d + "my.dir/amp"},
        {d + "Work/a.b.c", d + "Work/a.b"},
        {d + "none/x.cir", d + "none/x"},
    };
    // Only the last extension is dropped, and only from the file name: a.b.c gives a.b, and the
    // point in my.dir stays. A path whose folder does not exist keeps its spelling, less the
    // extension.
    for (const Case& c : cases)
        EXPECT_EQ(IpcBillboard::uniqueBillboardName(c.path), c.expected) << c.path;

    // The flag asks for the circuit's private name. Without the flag, or without a circuit, the
    // launcher falls back on the one common name.
    EXPECT_EQ(IpcBillboard::launcherBillboardName(d + "Work/amp.cir", true), d + "Work/amp");
    EXPECT_EQ(IpcBillboard::launcherBillboardName(d + "Work/amp.cir", false), "marrik_shared_memory");
    EXPECT_EQ(IpcBillboard::launcherBillboardName("", true), "marrik_shared_memory");
    fs::remove_all(scratch);
}

// A file name needs at least one character before its four-character ending: a.cir is accepted,
// .cir and ab are not. A name that is too long is cut to the 39 characters of its field, while a
// refusal leaves name, folder and command byte as they were.
TEST(IpcBillboard, SetProjectWritesNameFolderAndOpenCommand)
{
    const std::string folder = "C:\\projects\\";
    struct Case {
        std::string file;
        IpcBillboard::ProjectWrite result;
        std::string name; // in byte 718 afterwards
    } cases[] = {
        {"amp.cir", IpcBillboard::ProjectWrite::Written, "amp"},
        {"a.cir", IpcBillboard::ProjectWrite::Written, "a"},
        {std::string(39, 'n') + ".cir", IpcBillboard::ProjectWrite::Written, std::string(39, 'n')},
        {std::string(45, 'n') + ".cir", IpcBillboard::ProjectWrite::Written, std::string(39, 'n')},
        {".cir", IpcBillboard::ProjectWrite::NameTooShort, "old"},
        {"ab", IpcBillboard::ProjectWrite::NameTooShort, "old"},
        {"", IpcBillboard::ProjectWrite::NameTooShort, "old"},
    };
    for (const auto& c : cases) {
        // A new zeroed block for each row, so a command byte found afterwards can only come from
        // the call under test.
        Block block{};
        IpcBillboard bill(block);
        bill.setText(IpcBillboard::kCircuitName, "old");
        bill.setText(IpcBillboard::kProjectFolder, "D:\\old\\");
        EXPECT_EQ(bill.setProject(c.file, folder), c.result) << c.file;
        EXPECT_EQ(bill.text(IpcBillboard::kCircuitName), c.name) << c.file;
        const bool written = c.result == IpcBillboard::ProjectWrite::Written;
        EXPECT_EQ(bill.text(IpcBillboard::kProjectFolder), written ? folder : "D:\\old\\");
        // The command goes with a successful write only; after a refusal it would point the editor
        // at the old project.
        EXPECT_EQ(bill.byte(IpcBillboard::kEditorCommand), written ? 'i' : 0);
    }

    // A folder that does not fit is not cut into another folder's name.
    Block block{};
    IpcBillboard bill(block);
    // 240 characters are the most the folder field holds beside its terminator, so this call is
    // the last that fits and the one with 241 the first that does not.
    EXPECT_EQ(bill.setProject("amp.cir", std::string(240, 'f')), IpcBillboard::ProjectWrite::Written);
    // Cleared by hand, because the accepted call has just set it and the refused call below must
    // be seen not to set it again.
    bill.setByte(IpcBillboard::kEditorCommand, 0);
    EXPECT_EQ(bill.setProject("bmp.cir", std::string(241, 'g')), IpcBillboard::ProjectWrite::FolderTooLong);
    // The name bmp would have fitted, yet amp stays: name and folder change together or not at
    // all, so a reader does not find one project's name beside another's folder.
    EXPECT_EQ(bill.text(IpcBillboard::kCircuitName), "amp");
    EXPECT_EQ(bill.text(IpcBillboard::kProjectFolder), std::string(240, 'f'));
    EXPECT_EQ(bill.byte(IpcBillboard::kEditorCommand), 0);
}

TEST(IpcBillboard, CommandsNeedThePresentProgram)
{
    Block block{};
    IpcBillboard bill(block);
    // A command to a program that has not marked itself present is dropped, and the return value
    // tells the caller. Were it written, the program would find a stale command at its next start.
    EXPECT_FALSE(bill.commandSchematic('x'));
    EXPECT_FALSE(bill.commandTextEditor('c'));
    EXPECT_FALSE(bill.commandSimulator('q'));
    // The three command bytes joined by OR are 0 only when each of them is 0.
    EXPECT_EQ(block[35] | block[9] | block[49], 0);

    // The presence marks go straight into the block, as the other programs would leave them. The
    // simulator's mark is a bit within its byte.
    block[IpcBillboard::kSchematicPresent] = 1;
    block[IpcBillboard::kEditorPresent] = 1;
    block[IpcBillboard::kSimulatorRunning] = IpcBillboard::kSimulatorRunningBit;
    EXPECT_TRUE(bill.commandSchematic(IpcBillboard::kCommandSaveBeforeRun));
    EXPECT_TRUE(bill.commandTextEditor(IpcBillboard::kCommandSaveAndClose));
    EXPECT_TRUE(bill.commandSimulator(IpcBillboard::kCommandQuit));
    EXPECT_EQ(block[35], 'x');
    EXPECT_EQ(block[9], 'c');
    EXPECT_EQ(block[49], 'q');
}

TEST(IpcBillboard, LauncherExitClearsOnlyItsBytes)
{
    // Without keeping, and keeping an engine's bytes and the mark it watches.
    struct Case {
        bool keepSimulatorBytes, keepLauncherMark;
        // Keeping the simulator's bytes spares 48 and 50, and keeping the launcher mark also
        // spares 24. The offsets are plain numbers, so a constant moved by mistake fails here.
        std::vector<std::size_t> cleared;
    } cases[] = {
        {false, false, {8, 14, 24, 34, 48, 50, 54, 60, 61}},
        {true, false, {8, 14, 24, 34, 54, 60, 61}},
        {true, true, {8, 14, 34, 54, 60, 61}},
    };
    for (const Case& c : cases) {
        Block block;
        // A non-zero fill, so that a cleared byte differs from one that was left alone.
        block.fill(0x33);
        IpcBillboard bill(block);
        bill.clearAtLauncherExit(c.keepSimulatorBytes, c.keepLauncherMark);
        // Runs over the whole block, because the other programs may still be using theirs and a
        // byte cleared by mistake would wipe out their state.
        for (std::size_t i = 0; i < IpcBillboard::kSize; ++i) {
            const bool expectCleared = std::find(c.cleared.begin(), c.cleared.end(), i) != c.cleared.end();
            EXPECT_EQ(block[i], expectCleared ? 0 : 0x33) << i << " " << c.keepSimulatorBytes << c.keepLauncherMark;
        }
    }
}

TEST(IpcBillboard, OpeningRuleAcrossProcesses)
{
    const std::string name = testName("rule");
    int ready[2];
    // The pipe lets the parent wait until the child has created and marked the block. Without it
    // the parent could open the name first and become its creator.
    ASSERT_EQ(::pipe(ready), 0);

    // The text editor runs first: it creates the block, zero-filled.
    const pid_t editor = ::fork();
    // The child answers by exit code, since a failed expectation in a forked process would not
    // reach the parent's result: 10 for the opening, 11 for a byte that is not zero, 12 for the
    // pipe, 13 for a quit command that did not come. _exit keeps the copied test program from
    // running its own shutdown.
    if (editor == 0) {
        ::close(ready[0]);
        IpcBillboard bill;
        if (!bill.open(name).ok() || !bill.created())
            ::_exit(10);
        for (std::size_t i = 0; i < IpcBillboard::kSize; ++i) {
            if (bill.byte(i) != 0)
                ::_exit(11);
        }
        bill.setByte(IpcBillboard::kEditorPresent, 1);
        bill.setByte(IpcBillboard::kEditorGeneration, IpcBillboard::kGeneration);
        const char c = 'r';
        // Sent after both marks are set, so the parent finds them in place once this byte arrives.
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(12);
        // Hold the block until the launcher asks the editor to quit.
        const bool told = korvalen::test::WaitForEvent([&] { return bill.byte(IpcBillboard::kEditorCommand) == 'q'; });
        // Has to come before release(), after which setByte writes nothing.
        bill.setByte(IpcBillboard::kEditorPresent, 0);
        // Called by hand, because _exit runs no destructors.
        bill.release();
        ::_exit(told ? 0 : 13);
    }
    ASSERT_GT(editor, 0);
    ::close(ready[1]);
    char c = 0;
    // The parent has closed its own writing end, so a child that dies early ends this read with 0
    // and fails the test instead of leaving it waiting.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);

    // The launcher starts later: the block is not filled again, the editor's
    // bytes stay, and the launcher's mark goes in beside them.
    IpcBillboard launcher;
    ASSERT_TRUE(launcher.open(name).ok());
    EXPECT_FALSE(launcher.created());
    EXPECT_EQ(launcher.byte(IpcBillboard::kEditorPresent), 1);
    EXPECT_EQ(launcher.byte(IpcBillboard::kEditorGeneration), IpcBillboard::kGeneration);
    EXPECT_EQ(launcher.byte(IpcBillboard::kLauncherPresent), 0);
    launcher.setByte(IpcBillboard::kLauncherPresent, IpcBillboard::kLauncherMark);
    // Succeeds only because the editor's presence byte is set, and it is what ends the child's
    // wait.
    EXPECT_TRUE(launcher.commandTextEditor(IpcBillboard::kCommandQuit));

    int status = 0;
    // Once the child has ended, the presence byte read below is final and the launcher is the only
    // holder left.
    ASSERT_EQ(::waitpid(editor, &status, 0), editor);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(launcher.byte(IpcBillboard::kEditorPresent), 0);
    EXPECT_EQ(launcher.byte(IpcBillboard::kLauncherPresent), 'G');

    // After every holder has gone, the next program starts from zero.
    launcher.release();
    // The launcher was the last holder, so the block went with its release. The same name has to
    // be created anew here; a 'G' still in place would mean that the old block had survived.
    IpcBillboard next;
    ASSERT_TRUE(next.open(name).ok());
    EXPECT_TRUE(next.created());
    EXPECT_EQ(next.byte(IpcBillboard::kLauncherPresent), 0);
}
