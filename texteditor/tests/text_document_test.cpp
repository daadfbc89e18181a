/*
 * Drives CLexmo5Doc through opening, editing, saving and reloading of real files in a temporary
 * folder, then compares the bytes, comments and permissions left on disk with the document's own
 * state. Edits go through the document's LineStore, which asks the document for leave, and the
 * document in turn asks ScriptedPrompts, so a test sets its answers before the edit and counts the
 * questions afterwards. DocumentScratch is declared first in a test so that it is destroyed last,
 * after the documents that use its files. FileSizeLimit makes a save fail halfway without needing
 * a full disk.
 */
#include "texteditor/text_document.h"

#include "platform/file_comment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace texteditor {
namespace {

namespace fs = std::filesystem;

// Gives a test its own folder and removes it at the end. The process id in the name keeps test
// processes that run side by side apart, but two instances alive in one process would share the
// folder, and the first to go would delete the other's files.
class DocumentScratch {
public:
    DocumentScratch()
    {
        path_ = fs::temp_directory_path() / ("text_document_test_" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~DocumentScratch()
    {
        // The error_code overloads are used because a destructor must not throw: a file that
        // cannot be changed or removed is passed over and the test's result stands.
        std::error_code ec;
        // Tests take write permission away from files, so the owner's rights are given back before
        // the removal.
        for (const auto& entry : fs::directory_iterator(path_, ec))
            fs::permissions(entry.path(), fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Creates the file or replaces its whole content, and returns the full path ready for
    // OnOpenDocument. Binary mode keeps "\r\n" and "\n" exactly as given, which the line end
    // checks depend on.
    std::string Write(const std::string& name, std::string_view bytes) const
    {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return File(name);
    }
    // Directory iteration has no fixed order, so the names are sorted to let a test compare them
    // with a literal list.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

// Returns the raw bytes without line end translation. A file that cannot be opened gives an empty
// string, not an error, so a comparison with expected text fails on it.
std::string ReadDocumentFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Answers the document's questions from a script and keeps what it was
// shown.
class ScriptedPrompts : public DocumentPrompts {
public:
    void ShowError(const std::string& text) override { errors.push_back(text); }
    // Takes one scripted answer per question, front first. With the script used up the answer is
    // No, so an unexpected question shows up as a refused edit as well as in `questions`.
    bool AskYesNo(const std::string& text) override
    {
        questions.push_back(text);
        bool answer = yesNo.empty() ? false : yesNo.front();
        if (!yesNo.empty())
            yesNo.pop_front();
        return answer;
    }
    // Unlike the yes/no script, this answer is not used up: it is repeated until the test assigns
    // another.
    ReloadAnswer AskReload(const std::string& path) override
    {
        reloadAsked.push_back(path);
        return reloadAnswer;
    }

    std::deque<bool> yesNo;
    ReloadAnswer reloadAnswer;
    std::vector<std::string> errors;
    std::vector<std::string> questions;
    std::vector<std::string> reloadAsked;
};

// Inserts one character per edit, as typing does, each at the position the edit before returned.
// The history therefore sees single keys and not one block, and the result is the caret after the
// last character.
TextPos TypeIntoDocument(CLexmo5Doc& doc, TextPos pos, std::string_view text)
{
    for (char c : text)
        pos = doc.Store().Edit(EditKind::InsertChar, pos, std::string_view(&c, 1)).pos;
    return pos;
}

// While it lives, no file the process writes may grow beyond `bytes` (the
// write fails as on a full disk instead of raising a signal).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process when a write passes the limit. It is ignored before
        // the limit is lowered, so that the write returns an error instead.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Only the soft limit is lowered. The hard limit stays as it was, since an unprivileged
        // process could not raise it again in the destructor.
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        // Handed back after the old limit is in force again, so no write meets the low limit with
        // the default signal action.
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// A save that breaks off must be as if it had never been tried: file bytes, path, modified state
// and undo history all stay. Both cases use the same document, so the second also shows that it is
// still usable after the first failure.
TEST(TextDocumentTest, AFailedSaveLeavesTheExistingFileAndRemovesNothing)
{
    DocumentScratch scratch;
    const std::string original = scratch.Write("amp.cir", "* amp\r\nR1 1 2 1k\r\n");
    const std::string chosen = scratch.Write("chosen.cir", "* someone else's file\n");
    CLexmo5Doc doc;
    ASSERT_TRUE(doc.OnOpenDocument(original).Loaded());
    // Brings the text to over 4000 bytes, well past the 1024 the limit below allows, while the 18
    // bytes of the original would have fitted.
    doc.Store().Edit(EditKind::InsertBlock, {1, 0}, std::string(4000, 'x'));
    ASSERT_TRUE(doc.IsModified());
    struct Case {
        const char* name;
        std::string path;
        std::string kept;
    } cases[] = {
        {"save", "", "* amp\r\nR1 1 2 1k\r\n"},
        {"save as over an existing file", chosen, "* someone else's file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveResult result;
        {
            // The inner block ends the limit straight after the save, so nothing the checks write
            // is held to it.
            FileSizeLimit limit(1024);
            result = doc.DoSave(c.path);
        }
        EXPECT_FALSE(result.saved);
        EXPECT_FALSE(result.message.empty());
        // An empty path means saving to the document's own file, so that case looks at the
        // original.
        EXPECT_EQ(ReadDocumentFile(c.path.empty() ? original : c.path), c.kept);
        EXPECT_EQ(doc.PathName(), original);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(doc.Store().CanUndo());
    }
    // Nothing was deleted, and no half-written file is left beside them.
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"amp.cir", "chosen.cir"}));

    // Save As into a folder that does not exist fails the same way.
    EXPECT_FALSE(doc.DoSave(scratch.File("missing/amp.cir")).saved);
    EXPECT_EQ(doc.PathName(), original);
}

TEST(TextDocumentTest, SavingEmptiesTheHistoryAndSaveAsTakesTheNewPath)
{
    DocumentScratch scratch;
    const std::string path = scratch.Write("amp.cir", "R1 1 2\n");
    CLexmo5Doc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path).Loaded());
    EXPECT_FALSE(doc.IsModified());
    // Column 6 is the end of "R1 1 2", so the typed text follows the last node.
    TypeIntoDocument(doc, {0, 6}, " 1k");
    EXPECT_TRUE(doc.IsModified());
    while (doc.Store().CanUndo())
        doc.Store().UndoStep();
    EXPECT_FALSE(doc.IsModified()); // everything undone

    // One redo brings back only the blank, not the whole " 1k": the blank is an undo step of its
    // own. The file is therefore expected to hold "R1 1 2 " with the blank at its end.
    doc.Store().RedoStep();
    ASSERT_TRUE(doc.DoSave("").saved);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.Store().CanUndo());
    EXPECT_EQ(ReadDocumentFile(path), "R1 1 2 \n");

    const std::string copy = scratch.File("copy.cir");
    // After Save As the star is in the copy alone. The first file keeps the content of the earlier
    // save, and the document now belongs to the copy.
    TypeIntoDocument(doc, {0, 0}, "*");
    ASSERT_TRUE(doc.DoSave(copy).saved);
    EXPECT_EQ(doc.PathName(), copy);
    EXPECT_EQ(ReadDocumentFile(copy), "*R1 1 2 \n");
    EXPECT_EQ(ReadDocumentFile(path), "R1 1 2 \n");
    EXPECT_FALSE(doc.IsModified());

    // A new document has no path, so saving without a name is refused before anything is written.
    CLexmo5Doc fresh;
    fresh.OnNewDocument();
    EXPECT_TRUE(fresh.HasNoText());
    EXPECT_FALSE(fresh.DoSave("").saved); // no name yet
}

TEST(TextDocumentTest, OpeningKeepsTheDocumentWhenTheFileCannotBeRead)
{
    DocumentScratch scratch;
    const std::string path = scratch.Write("unix.cir", "a\nb\n");
    CLexmo5Doc doc;
    LoadResult opened = doc.OnOpenDocument(path);
    ASSERT_TRUE(opened.Loaded());
    // Loading can succeed and still carry a message: "\n" line ends are accepted with a warning,
    // so callers must test Loaded() and not whether the message is empty.
    EXPECT_EQ(opened.message, std::string(kLineEndWarning));
    // The failed open must leave path and text of unix.cir in place, because the document takes
    // over a new text only once it has loaded.
    LoadResult missing = doc.OnOpenDocument(scratch.File("missing.cir"));
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(doc.PathName(), path);
    EXPECT_EQ(doc.Store().SavedBytes(), "a\nb\n");
    EXPECT_FALSE(doc.HasNoText());
}

// Three documents show the three read-only states: an output listing and the user's own setting
// can be lifted by a Yes, a file without write permission cannot.
TEST(TextDocumentTest, ReadOnlyStatesRefuseOrAskAtEveryEdit)
{
    DocumentScratch scratch;
    ScriptedPrompts prompts;
    CLexmo5Doc listing(&prompts);
    // The upper-case extension shows that a listing is recognised in any case.
    ASSERT_TRUE(listing.OnOpenDocument(scratch.Write("amp.OUT", "listing\r\n")).Loaded());
    EXPECT_TRUE(listing.OutputReadOnly());
    prompts.yesNo = {false};
    EXPECT_EQ(listing.Store().Edit(EditKind::InsertChar, {0, 0}, "x").status, EditStatus::NotAllowed);
    EXPECT_FALSE(listing.IsModified());
    prompts.yesNo = {true};
    EXPECT_TRUE(listing.Store().Edit(EditKind::InsertChar, {0, 0}, "x").Done());
    EXPECT_TRUE(listing.Store().Edit(EditKind::InsertChar, {0, 1}, "y").Done());
    ASSERT_EQ(prompts.questions.size(), 2u); // asked at the refused key and once more, not after Yes
    // rfind with position 0 can only match at the very start, so this tests the beginning of the
    // text and leaves out the path that follows.
    EXPECT_EQ(prompts.questions[0].rfind("Output files are automatically set to READ ONLY!\n", 0), 0u);
    EXPECT_FALSE(listing.ShowsReadOnly());

    ScriptedPrompts userPrompts;
    CLexmo5Doc user(&userPrompts);
    ASSERT_TRUE(user.OnOpenDocument(scratch.Write("user.cir", "text")).Loaded());
    user.OnReadOnlyStatus();
    EXPECT_TRUE(user.UserReadOnly());
    userPrompts.yesNo = {false};
    EXPECT_FALSE(user.Store().Edit(EditKind::InsertChar, {0, 0}, "x").Done());
    EXPECT_EQ(userPrompts.questions.back().rfind("File is set to READ ONLY in the Options Menu!\n", 0), 0u);
    // Switching the setting off by hand works without a question, and the next edit is not asked
    // about either.
    user.OnReadOnlyStatus();
    EXPECT_FALSE(user.UserReadOnly());
    EXPECT_TRUE(user.Store().Edit(EditKind::InsertChar, {0, 0}, "x").Done());

    ScriptedPrompts filePrompts;
    CLexmo5Doc locked(&filePrompts);
    const std::string lockedPath = scratch.Write("locked.cir", "text");
    // Removes all write bits. The document judges by these bits and not by trying to write, so the
    // check also holds when the tests run as root.
    fs::permissions(lockedPath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(locked.OnOpenDocument(lockedPath).Loaded());
    EXPECT_TRUE(locked.FileReadOnly());
    // Two toggles switch the user's setting on and off again. Neither touches the file's own
    // state, so the edit below still ends in one error and no question.
    locked.OnReadOnlyStatus();
    locked.OnReadOnlyStatus();
    EXPECT_FALSE(locked.Store().Edit(EditKind::InsertChar, {0, 0}, "x").Done());
    ASSERT_EQ(filePrompts.errors.size(), 1u);
    EXPECT_EQ(filePrompts.errors[0].rfind("This file is READ ONLY!\n", 0), 0u);
    EXPECT_TRUE(filePrompts.questions.empty());
    EXPECT_EQ(locked.Store().SavedBytes(), "text");
}

TEST(TextDocumentTest, AFileChangedOnDiskIsReloadedOrAskedAboutAgain)
{
    DocumentScratch scratch;
    ScriptedPrompts prompts;
    CLexmo5Doc doc(&prompts);
    const std::string path = scratch.Write("amp.cir", "first\r\n");
    ASSERT_TRUE(doc.OnOpenDocument(path).Loaded());
    EXPECT_EQ(doc.CheckFileChanged(false).change, FileChange::None);
    TypeIntoDocument(doc, {0, 0}, "x");
    ASSERT_TRUE(doc.DoSave("").saved);
    // Saving takes a fresh stamp of the file, otherwise the document would offer to reload its own
    // output.
    EXPECT_EQ(doc.CheckFileChanged(false).change, FileChange::None); // its own save is no change

    // The file grows from 8 to 15 bytes, so the change is noticed even if both writes fall within
    // one tick of the file clock.
    scratch.Write("amp.cir", "second version\n");
    prompts.reloadAnswer = {false, false};
    EXPECT_EQ(doc.CheckFileChanged(false).change, FileChange::Declined);
    // Declining does not take over the new stamp, so the same change is reported at the next check
    // too.
    EXPECT_EQ(doc.CheckFileChanged(false).change, FileChange::Declined); // asked again
    EXPECT_EQ(prompts.reloadAsked.size(), 2u);
    EXPECT_EQ(doc.Store().SavedBytes(), "xfirst\r\n");

    // An unsaved edit, to show that an accepted reload discards it together with the history.
    TypeIntoDocument(doc, {0, 0}, "y");
    prompts.reloadAnswer = {true, true};
    FileChangeResult reloaded = doc.CheckFileChanged(false);
    EXPECT_EQ(reloaded.change, FileChange::Reloaded);
    EXPECT_TRUE(reloaded.alwaysReload);
    EXPECT_EQ(doc.Store().SavedBytes(), "second version\n");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.Store().CanUndo());

    // Same size, new time: still a change; with automatic reloading nobody
    // is asked.
    scratch.Write("amp.cir", "second VERSION\n");
    // Sets a modification time far in the past and leaves the access time alone. The text is again
    // 15 bytes long, so the time is the only difference the stamp can show.
    timespec times[2] = {{0, UTIME_OMIT}, {1234567, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(doc.CheckFileChanged(true).change, FileChange::Reloaded);
    // Still the three questions from before: two declined, one accepted.
    EXPECT_EQ(prompts.reloadAsked.size(), 3u);
    EXPECT_EQ(doc.Store().SavedBytes(), "second VERSION\n");

    // A file that cannot be read any more keeps the text.
    fs::remove(path);
    // A folder of the same name has a time but cannot be loaded as text, which leads to
    // ReloadFailed. With the path simply missing there would be no stamp, and the check would
    // report no change.
    fs::create_directory(path);
    ASSERT_TRUE(doc.Store().Edit(EditKind::InsertChar, {0, 0}, "z").Done());
    FileChangeResult failed = doc.CheckFileChanged(true);
    EXPECT_EQ(failed.change, FileChange::ReloadFailed);
    EXPECT_FALSE(failed.message.empty());
    EXPECT_EQ(doc.Store().SavedBytes(), "zsecond VERSION\n");
    EXPECT_TRUE(doc.IsModified());
}

TEST(TextDocumentTest, TheFileFontStaysWithTheFileAcrossSaves)
{
    DocumentScratch scratch;
    const std::string path = scratch.Write("lib.lib", ".model d1 d\n");
    ASSERT_TRUE(platform::writeFileComment(path, "FONT: Courier New: 10: Bold"));
    CLexmo5Doc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path).Loaded());
    // The last two values are bold and italic, in that order.
    EXPECT_EQ(doc.Font(), (FileFont{"Courier New", 10, true, false}));
    EXPECT_FALSE(doc.IsModified());

    // An edit and a save: the file is new, its comment is kept.
    TypeIntoDocument(doc, {0, 0}, "*");
    ASSERT_TRUE(doc.DoSave("").saved);
    // The comment comes back letter for letter, with its capitals. The document keeps the text it
    // read and does not build it again from the parsed font; only SetFileFont produces the
    // lower-case form seen further down.
    EXPECT_EQ(platform::readFileComment(path), "FONT: Courier New: 10: Bold");

    // A new font makes the document modified until saved.
    doc.SetFileFont(FileFont{"Arial", 12, false, true});
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.DoSave("").saved);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(platform::readFileComment(path), "font: Arial: 12: italic");

    // Save As takes it to the new file; no font removes it.
    const std::string copy = scratch.File("copy.lib");
    // Save As also changes the document's path, so the save after SetFileFont(nullopt) goes to the
    // copy.
    ASSERT_TRUE(doc.DoSave(copy).saved);
    EXPECT_EQ(platform::readFileComment(copy), "font: Arial: 12: italic");
    doc.SetFileFont(std::nullopt);
    ASSERT_TRUE(doc.DoSave("").saved);
    EXPECT_EQ(platform::readFileComment(copy), "");

    // A comment that names no font is kept as it is.
    const std::string other = scratch.Write("other.cir", "x\n");
    ASSERT_TRUE(platform::writeFileComment(other, "checked by J."));
    CLexmo5Doc plain;
    ASSERT_TRUE(plain.OnOpenDocument(other).Loaded());
    EXPECT_EQ(plain.Font(), std::nullopt);
    TypeIntoDocument(plain, {0, 0}, "y");
    ASSERT_TRUE(plain.DoSave("").saved);
    EXPECT_EQ(platform::readFileComment(other), "checked by J.");
}

// A save must write through to the file behind a link and keep its mode. The private file would
// show a mode newly made from the process's defaults, the link a replacement of the link itself.
TEST(TextDocumentTest, SavingKeepsTheFilesPermissionsAndLinks)
{
    DocumentScratch scratch;
    const std::string secret = scratch.Write("secret.cir", "R1 1 2\n");
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    const std::string real = scratch.Write("real.cir", "R2 1 2\n");
    const std::string link = scratch.File("link.cir");
    fs::create_symlink(real, link);
    struct Case {
        std::string opened;
        std::string written;
    } cases[] = {{secret, secret}, {link, real}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        // fs::status follows links, so this reads the mode of the file and not of a link. It is
        // taken before the save for comparison.
        const fs::perms before = fs::status(c.written).permissions();
        CLexmo5Doc doc;
        ASSERT_TRUE(doc.OnOpenDocument(c.opened).Loaded());
        TypeIntoDocument(doc, {0, 0}, "*");
        ASSERT_TRUE(doc.DoSave("").saved);
        EXPECT_EQ(fs::status(c.written).permissions(), before);
        EXPECT_EQ(ReadDocumentFile(c.written).front(), '*');
    }
    // The link must still be a link, not a regular file put in its place.
    EXPECT_TRUE(fs::is_symlink(link));
}

} // namespace
} // namespace texteditor
