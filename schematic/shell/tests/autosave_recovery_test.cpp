/*
 * Checks how autosave copies are named, timed, settled and recovered, with real files in a folder
 * for each fixture test and a temporary registry hive. The timed copy of "amp.DWG" is
 * "amp_AS_.DWG"; opening compares the two by their modification times, and the profile entry
 * AutoSaveFileName names a copy whose writing may have been cut short. Messages are recorded, so a
 * test can compare what the user would be told. Two tests fork a child, let it write and kill it,
 * so that recovery works on what a dead editor left on disk.
 */
#include "schematic/shell/autosave_recovery.h"

#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/config.h"
#include "symbols/versioned_archive.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace schematic {
namespace {

// A missing file yields the text "(missing)", so that a comparison reports it as a mismatch
// instead of failing inside the read.
std::string ReadFile(const std::string& path)
{
    if (!fs::exists(path))
        return "(missing)";
    const auto bytes = platform::readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

class AutosaveFiles : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        folder = testing::TempDir() + "autosave_" + info->name() + "/";
        // A run that ended before TearDown may have left files, and a leftover "ampOld1.DWG" would
        // shift the free names the tests expect.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    void Write(const std::string& name, const std::string& text, int minutesAgo)
    {
        std::ofstream(folder + name, std::ios::binary) << text;
        // The time is set by hand, because opening decides by which file is newer and files
        // written one after the other would differ by chance.
        fs::last_write_time(folder + name, start - std::chrono::minutes(minutesAgo));
    }
    // Taken once for each test, so two files written with the same minutesAgo get equal times.
    const fs::file_time_type start = fs::file_time_type::clock::now();
    std::string AutoSaveFileName() const
    {
        // The default "unset" tells an entry that was never written from one that was cleared to
        // "".
        return platform::getProfileString(kEditorProfile, kPreferences, "AutoSaveFileName", "unset");
    }

    // Declared before the application, so the hive is in place while the application is
    // constructed and goes only after it.
    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::string folder;
};

TEST(AutosaveNames, BackupAndViewNamesUseTheFileNameOnly)
{
    // Only the last extension is replaced: "amp.v2.dwg" becomes "amp.v2_AS_.DWG". The result is
    // empty when there is no extension or no name before it, and a path that is a backup already
    // comes back unchanged.
    struct Case {
        const char* path;
        const char* backup;
        bool isBackup;
    };
    const Case cases[] = {
        {"C:\\work\\amp.DWG", "C:\\work\\amp_AS_.DWG", false},
        {"/w/amp.v2.dwg", "/w/amp.v2_AS_.DWG", false},
        {"/w/my.designs/amp", "", false}, // a folder's '.' is no extension
        {"/w/.DWG", "", false},
        {"C:\\work\\amp_AS_.DWG", "C:\\work\\amp_AS_.DWG", true},
        {"C:\\work\\x_AS_.DWG.bak", "C:\\work\\x_AS_.DWG.bak", true},
        {"_AS_.DWG", "_AS__AS_.DWG", false}, // the suffix at the very start
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeBackupPath(c.path), c.backup) << c.path;
        EXPECT_EQ(IsBackupPath(c.path), c.isBackup) << c.path;
    }
}

TEST_F(AutosaveFiles, IntervalChoicesAndTheProfile)
{
    EXPECT_EQ(LoadAutoSaveInterval(app), 30000);
    // Each choice must lead back to its own button; an interval outside the table gives 0, which
    // the dialog shows as no button checked.
    for (const AutoSaveChoice& c : kAutoSaveChoices)
        EXPECT_EQ(AutoSaveButtonFor(c.interval), c.button);
    EXPECT_EQ(AutoSaveButtonFor(12345), 0);

    // OK with a button: stored; a running timer restarts; none chosen keeps.
    app.Shell().StartAutosaveTimer(30000);
    ApplyAutoSaveChoice(app, 1722);
    EXPECT_EQ(app.AutosaveInterval(), 300000);
    EXPECT_TRUE(app.Shell().AutosaveTimerRunning());
    // 0 stands for no button, so the 300000 stored by button 1722 must still be there afterwards.
    ApplyAutoSaveChoice(app, 0);
    EXPECT_EQ(platform::getProfileInt(kEditorProfile, kPreferences, "AutoSaveInterval", 0), 300000);
    // This choice stops the running timer instead of restarting it.
    ApplyAutoSaveChoice(app, 1724);
    EXPECT_FALSE(app.Shell().AutosaveTimerRunning());

    // A stored value that is no choice keeps the interval in force.
    platform::writeProfileInt(kEditorProfile, kPreferences, "AutoSaveInterval", 5);
    app.AutosaveInterval() = 60000;
    EXPECT_EQ(LoadAutoSaveInterval(app), 60000);
    platform::writeProfileInt(kEditorProfile, kPreferences, "AutoSaveInterval", 600000);
    EXPECT_EQ(LoadAutoSaveInterval(app), 600000);
}

TEST_F(AutosaveFiles, LongFileNamesTurnAutosaveOff)
{
    // The limit counts the extension: 31 letters and ".DWG" make 35 characters, which is still
    // allowed, and 32 letters make 36, one too many.
    const std::string name35(31, 'a'), name36(32, 'a');
    struct Case {
        std::string path;
        bool timer;
        int result;
        bool stillOn;
    };
    // The result is the length of the whole path, not of the name: "C:\w\" has 5 characters, so 35
    // more give 40 and 36 more give 41, while "/w/" with 36 gives 39. It is 0 when the timer is
    // off or the path is empty.
    const std::vector<Case> cases = {
        {"C:\\w\\" + name35 + ".DWG", true, 40, true},
        {"C:\\w\\" + name36 + ".DWG", true, 41, false},
        {"/w/" + name36 + ".DWG", true, 39, false},
        {name36 + name36 + ".DWG", true, 68, true},    // no folder: not checked
        {"C:\\w\\" + name36 + ".DWG", false, 0, true}, // timer off: nothing
        {"", true, 0, true},
    };
    for (const Case& c : cases) {
        // Interval, messages and timer are set afresh for each row, since a row that turns
        // autosave off leaves the interval at -1.
        app.AutosaveInterval() = 30000;
        messages.clear();
        if (c.timer)
            app.Shell().StartAutosaveTimer(30000);
        else
            app.Shell().KillAutosaveTimer();
        EXPECT_EQ(CheckAutoSaveNameLength(app, c.path, false), c.result) << c.path;
        EXPECT_EQ(app.AutosaveInterval() != -1, c.stillOn) << c.path;
        ASSERT_EQ(messages.shown.size(), c.stillOn ? 0u : 1u) << c.path;
        if (!c.stillOn) {
            EXPECT_EQ(messages.shown[0].text,
                      "Autosave has been turned off because \r\nthe file name length exceeds 35 characters");
            // Off is stored in the profile too, so it outlasts this application object.
            EXPECT_EQ(platform::getProfileInt(kEditorProfile, kPreferences, "AutoSaveInterval", 0), -1);
        }
    }
    // Quiet: turned off without a word.
    messages.clear();
    app.AutosaveInterval() = 30000;
    app.Shell().StartAutosaveTimer(30000);
    // The last argument silences the message; the interval still becomes -1.
    CheckAutoSaveNameLength(app, "/w/" + name36 + ".DWG", true);
    EXPECT_EQ(app.AutosaveInterval(), -1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(AutosaveFiles, OpeningSettlesTheDrawingAgainstItsBackup)
{
    // More minutes mean an older file. In the first row the drawing is 10 minutes old and the
    // backup 1, so the backup takes over the name amp.DWG and the former drawing moves to
    // ampOld1.DWG.
    struct Case {
        const char* what;
        int drawingAgo, backupAgo; // minutes; -1: no such file
        const char* taken;         // a name already in use, or ""
        const char* drawingAfter;  // text of amp.DWG afterwards
        const char* asideName;     // where the other file went
        const char* asideText;
    };
    const Case cases[] = {
        {"newer backup replaces the drawing", 10, 1, "", "backup", "ampOld1.DWG", "drawing"},
        {"the next free Old name", 10, 1, "ampOld1.DWG", "backup", "ampOld2.DWG", "drawing"},
        {"older backup goes aside", 1, 10, "", "drawing", "amp_AS_Old1.DWG", "backup"},
        {"equal times leave both", 5, 5, "", "drawing", "amp_AS_.DWG", "backup"},
        {"no backup", 5, -1, "", "drawing", "", ""},
    };
    for (const Case& c : cases) {
        // The rows share one folder, and a name left by the row before would change the number
        // given to the next file put aside.
        fs::remove_all(folder);
        fs::create_directories(folder);
        messages.clear();
        Write("amp.DWG", "drawing", c.drawingAgo);
        if (c.backupAgo >= 0)
            Write("amp_AS_.DWG", "backup", c.backupAgo);
        if (*c.taken)
            Write(c.taken, "taken", 30);
        EXPECT_TRUE(SettleBackupBeforeOpen(app, folder + "amp.DWG")) << c.what;
        EXPECT_EQ(ReadFile(folder + "amp.DWG"), c.drawingAfter) << c.what;
        if (*c.asideName) {
            EXPECT_EQ(ReadFile(folder + c.asideName), c.asideText) << c.what;
        }
        // A message is due exactly when a file was renamed; equal times and a missing backup pass
        // in silence.
        const bool told = c.drawingAgo != c.backupAgo && c.backupAgo >= 0;
        EXPECT_EQ(messages.shown.size(), told ? 1u : 0u) << c.what;
    }
}

TEST_F(AutosaveFiles, BackupCopiesAreNotOpened)
{
    // No file is written for these paths: the name alone brings the refusal, and the suffix need
    // not stand at the very end.
    for (const char* path : {"C:\\work\\amp_AS_.DWG", "C:\\work\\x_AS_.DWG.bak"}) {
        messages.clear();
        EXPECT_FALSE(SettleBackupBeforeOpen(app, path));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "You may not open an autosave file");
    }
}

TEST_F(AutosaveFiles, AFailedRenameStopsTheOpenAndKeepsTheFiles)
{
    // The stale backup's new name ("..._AS_Old1.DWG") is longer than a file
    // name may be.
    const std::string stem(245, 'a');
    // With 245 letters the drawing's name has 249 characters and the backup's 253, both within the
    // usual limit of 255; "_AS_Old1.DWG" would make 257.
    Write(stem + ".DWG", "drawing", 1);
    Write(stem + "_AS_.DWG", "backup", 10);
    // The backup is the older one and would have to move aside. When that fails the answer is
    // false, and neither file may have changed its name or its text.
    EXPECT_FALSE(SettleBackupBeforeOpen(app, folder + stem + ".DWG"));
    EXPECT_EQ(ReadFile(folder + stem + ".DWG"), "drawing");
    EXPECT_EQ(ReadFile(folder + stem + "_AS_.DWG"), "backup");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.starts_with("Unable to rename")) << messages.shown[0].text;
}

// Runs body in a child process that tells the parent (one byte on a pipe)
// when it is ready and then waits to be killed; the parent kills it with
// SIGKILL. True when the child got ready and died by the signal.
template <class Body>
bool RunAndKill(Body body)
{
    // The child writes to ready[1] and the parent reads from ready[0]; each closes the end it does
    // not use.
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        const char ok = body() ? '1' : '0';
        // _exit ends the child at once, without running the exit handlers it inherited from the
        // test program.
        if (::write(ready[1], &ok, 1) != 1)
            ::_exit(3);
        // pause returns after a handled signal, hence the loop; the child must not run on into the
        // parent's test code.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char got = 0;
    // The parent has closed its own writing end, so if the child dies early this read meets the
    // end of the pipe and returns 0 instead of waiting forever.
    const bool read = ::read(ready[0], &got, 1) == 1;
    ::close(ready[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that ended by its own exit has WIFSIGNALED false and does not count as killed.
    return read && got == '1' && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The part browser as far as the drawing file needs it: its stream holds
// one text; every other call answers nothing.
class StreamOnlyBrowser : public platform::Dispatch {
public:
    const platform::DispatchTable& dispatchTable() const override
    {
        // The table stays empty; calls are told apart by number in invoke.
        static const platform::DispatchTable table;
        return table;
    }
    platform::Variant invoke(platform::DispId id, platform::CallKind, platform::DispatchArgs args) override
    {
        constexpr platform::DispId kSerializeBrowser = 39;
        if (id != kSerializeBrowser || args.size() < 1)
            return {};
        auto* ar = args[0].toRef<symbols::CVersionedArchive>();
        // Null when the argument is no archive; the call then answers nothing, as for an unknown
        // number.
        if (!ar)
            return {};
        // Loading takes exactly the one string that storing wrote, so the archive stands at the
        // right place for whatever follows the browser's part.
        if (ar->isStoring())
            *ar << std::string("parts");
        else
            ar->readString();
        return platform::Variant::fromBool(true);
    }
};

std::unique_ptr<CDravDrawing> MakeDrawing(CDravApp& app)
{
    return std::make_unique<CDravDrawing>(app, std::make_shared<StreamOnlyBrowser>());
}

// The tests add a configuration before the kill and look for its name afterwards, to tell the
// recovered drawing from the saved one.
bool HasConfig(const CDravDrawing& d, const std::string& name)
{
    for (const auto& c : d.Configs())
        if (c->m_name == name)
            return true;
    return false;
}

TEST_F(AutosaveFiles, AKilledEditorsBackupIsRecoveredAtTheNextOpen)
{
    const std::string path = folder + "amp.DWG";
    {
        auto d = MakeDrawing(app);
        ASSERT_TRUE(d->OnNewDocument());
        ASSERT_TRUE(d->DoSave(path, true));
    }
    // Moves the saved drawing two minutes back, so the backup written next is clearly newer even
    // where file times are coarse.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(2));

    // The editor opens the drawing, changes it, its autosave tick writes the
    // backup, and then it is killed before the drawing is saved.
    ASSERT_TRUE(RunAndKill([&] {
        // Left standing when the lambda returns: an editor that is killed
        // never closes its drawing.
        auto* editor = new CDravApp;
        CDravDrawing* d = MakeDrawing(*editor).release();
        if (!d->OnOpenDocument(path))
            return false;
        d->AddConfig(CDravConfig::ConstructNamed(d, "Unsaved work"));
        d->SetModifiedFlag(true);
        OnAutoSaveTick(d);
        // Reported to the parent through the pipe: a tick that wrote no backup makes RunAndKill
        // fail, and the test stops here.
        return fs::exists(folder + "amp_AS_.DWG");
    }));

    // The next open finds the backup newer than the drawing.
    std::unique_ptr<CDravDrawing> recovered;
    // The callback does the opening and hands out a plain pointer, null on failure; recovered
    // keeps the ownership, so the drawing can still be examined after the call.
    ASSERT_TRUE(OpenDrawingWithRecovery(app, path, [&](const std::string& p) -> CDravDrawing* {
        recovered = MakeDrawing(app);
        return recovered->OnOpenDocument(p) ? recovered.get() : nullptr;
    }));
    EXPECT_TRUE(HasConfig(*recovered, "Unsaved work"));
    EXPECT_EQ(recovered->AutosaveMode(), 4) << "autosave has taken the drawing over";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "A crash occured and your Auto Save file is being opened\r\nThe older drawing "
                                      "file was renamed\r\n\t" +
                                          folder + "ampOld1.DWG\r\n");
    // The backup was renamed into the drawing's place, so nothing is left under its old name for a
    // later open to settle again.
    EXPECT_FALSE(fs::exists(folder + "amp_AS_.DWG"));
    auto old = MakeDrawing(app);
    // The file put aside must still be a complete drawing, the one saved before the change.
    ASSERT_TRUE(old->OnOpenDocument(folder + "ampOld1.DWG"));
    EXPECT_FALSE(HasConfig(*old, "Unsaved work"));
}

TEST_F(AutosaveFiles, ABackupCutShortIsRenamedAtTheFirstNew)
{
    const std::string backup = folder + "amp_AS_.DWG";
    // Occupies the first name for a damaged backup, so the recovery has to go on to
    // "amp_AS_x2.DWG".
    Write("amp_AS_x1.DWG", "older", 30);
    // The editor is killed while it writes the backup.
    ASSERT_TRUE(RunAndKill([&] {
        // The entry is written first and nothing in the child clears it, which is the state an
        // interrupted save leaves behind.
        platform::writeProfileString(kEditorProfile, kPreferences, "AutoSaveFileName", backup);
        std::ofstream(backup, std::ios::binary) << "half a drawi";
        return true;
    }));
    EXPECT_EQ(AutoSaveFileName(), backup);
    // A New while a drawing view is active does not look; the first one does.
    const auto drawing = MakeDrawing(app);
    CDravDrawing* made = drawing.get();
    // True says that a drawing view is active: the new drawing is made all the same, but the entry
    // and the file stay as they are.
    EXPECT_EQ(OnFileNew(true, [&] { return made; }), made);
    EXPECT_EQ(AutoSaveFileName(), backup);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(OnFileNew(false, [&] { return made; }), made);
    EXPECT_EQ(ReadFile(folder + "amp_AS_x2.DWG"), "half a drawi");
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_EQ(AutoSaveFileName(), "");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The AutoSave file crashed during serialization\r\nand may be corrupt, it has "
                                      "been renamed\r\n" +
                                          folder + "amp_AS_x2.DWG");
    // Nothing left to do at the next New; an entry naming a missing file is
    // cleared.
    messages.clear();
    platform::writeProfileString(kEditorProfile, kPreferences, "AutoSaveFileName", folder + "gone_AS_.DWG");
    EXPECT_EQ(RecoverInterruptedAutoSave(), "");
    EXPECT_EQ(AutoSaveFileName(), "");
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
} // namespace schematic
