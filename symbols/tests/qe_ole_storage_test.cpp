/*
 * Drives the symbol library wrapper and its stream-name dialog against real compound files in
 * temporary folders. Tests build a library through the wrapper, change it, then read it back
 * through the lower-level CompoundFile interface, so what is checked is what reached the disk
 * rather than what the wrapper remembers. Message boxes are replaced by a recorder: the answer is
 * set before the call that asks, and texts, captions and beeps are compared afterwards. The name
 * prompt is scripted in the same way, per storage. Edits are transacted, so they need a Commit
 * before a reader can see them.
 */
#include "symbols/qe_ole_storage.h"
#include "symbols/ui/stream_name_dlg.h"

#include "platform/compound_file.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using StorageBytes = std::vector<std::uint8_t>;

// Owns a unique folder for one test and removes it with its content. Tests declare it first, so it
// is destroyed last, after the storages opened on its files.
struct StorageTempDir {
    std::string path;
    StorageTempDir()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string of its own
        // rather than a literal.
        std::string tmpl = (fs::temp_directory_path() / "qeole-testXXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~StorageTempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char buf[4096];
    // The last, short block makes read() fail although bytes arrived, so gcount() decides whether
    // to go on. For a 9-byte file the first read fails with a count of 9 and is appended; the
    // second yields 0 and ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        text.append(buf, static_cast<std::size_t>(in.gcount()));
    return text;
}

// Repeatable test bytes: byte i is (i * 13 + seed) modulo 256, so seed 1 starts 1, 14, 27 and has
// 5 at index 20 (261 wraps). Streams with different seeds below 256 differ from the first byte,
// which exposes contents that were swapped between names.
StorageBytes pattern(int seed, std::size_t n)
{
    StorageBytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>((i * 13 + static_cast<std::size_t>(seed)) & 0xFF);
    return b;
}

// Transacted: changes stay with the open storage until Commit. Exclusive sharing makes a second
// kEdit open of the same file fail, which several tests use on purpose.
const std::uint32_t kEdit = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED;
// Tolerates other readers but no writer, so holding a file open this way also blocks its
// replacement.
const std::uint32_t kRead = STGM_READ | STGM_SHARE_DENY_WRITE;

// A library with the given streams (name -> bytes), written by the wrapper.
void makeLibrary(const std::string& path, const std::map<std::string, StorageBytes>& streams)
{
    CQeOleStorage lib;
    // The writable mode creates a missing file without a question. An ASSERT that fails in here
    // leaves only this helper, not the calling test.
    ASSERT_TRUE(lib.Open(path, kEdit));
    for (const auto& [name, data] : streams) {
        // A writable mode creates the stream when the name is new. The handle lives for one pass
        // of the loop, so each stream is released before Commit.
        auto st = lib.OpenStream({}, name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
        ASSERT_TRUE(st) << name;
        if (!data.empty())
            st->write(data.data(), data.size());
    }
    ASSERT_TRUE(lib.Commit());
}

// Reads the committed state of a library as a map from element name to bytes, bypassing the
// wrapper under test. An open that fails is reported and gives an empty map.
std::map<std::string, StorageBytes> readLibrary(const std::string& path)
{
    std::map<std::string, StorageBytes> out;
    std::unique_ptr<CompoundFile> f;
    // Sharing that denies nothing lets the file be read while a wrapper still holds it for
    // editing. EXPECT is used because ASSERT needs a function returning void.
    EXPECT_EQ(CompoundFile::open(path, STGM_READ | STGM_SHARE_DENY_NONE, f), stg::S_OK);
    if (!f)
        return out;
    std::vector<ElementInfo> els;
    f->elements(els);
    for (const auto& e : els) {
        std::unique_ptr<ByteStream> st;
        // An element that cannot be opened as a stream, such as a sub-storage, is still listed
        // with empty bytes, so the size of the map counts it.
        if (f->openStream(e.name, STGM_READ | STGM_SHARE_EXCLUSIVE, st) != stg::S_OK) {
            out[e.name] = {};
            continue;
        }
        StorageBytes b(static_cast<std::size_t>(st->length()));
        if (!b.empty())
            st->read(b.data(), b.size());
        out[e.name] = b;
    }
    return out;
}

// Scripts the stream-name question of one storage.
struct ScriptedPrompt {
    // Copies of the requests in the order they came, kept for checking after the call.
    std::vector<CQeOleStorage::StreamNameRequest> asked;
    // Without a value the prompt acts as cancelled, which is also the starting state.
    std::optional<std::string> answer;
    void InstallOn(CQeOleStorage& storage)
    {
        // The lambda keeps a pointer to this object and reads the answer at call time. A test can
        // therefore change the answer between calls, but the object must stay alive and in place
        // as long as the storage may ask.
        storage.SetStreamNamePrompt([this](const CQeOleStorage::StreamNameRequest& r) {
            asked.push_back(r);
            return answer;
        });
    }
};

// An error object with a recognisable text; if the text is still there after a call, the call did
// not write to it.
FileError noError()
{
    return FileError(FileCause::None, 0, "untouched");
}

// Points TMPDIR somewhere for one test and puts the old value back.
struct ScopedTmpDir {
    // Stays empty when TMPDIR was not set, so that the destructor can tell an unset variable from
    // one set to an empty text.
    std::optional<std::string> old;
    explicit ScopedTmpDir(const std::string& dir)
    {
        // The value is copied before setenv, which may invalidate the pointer from getenv.
        if (const char* v = std::getenv("TMPDIR"))
            old = v;
        ::setenv("TMPDIR", dir.c_str(), 1);
    }
    // Leaves the saved value alone, so the destructor still restores the one from before the test.
    void set(const std::string& dir) { ::setenv("TMPDIR", dir.c_str(), 1); }
    ~ScopedTmpDir()
    {
        if (old)
            ::setenv("TMPDIR", old->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
};

} // namespace

TEST(QeOleStorage, OpenAsksBeforeConvertingAPlainFile)
{
    StorageTempDir dir;
    std::string path = dir.file("notes.sym");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Open looks at it.
    std::ofstream(path) << "just text";
    ScopedRecordingMessages msgs;

    // No: nothing happens, the exception object stays untouched.
    msgs.answer(id::No);
    CQeOleStorage lib;
    FileError err = noError();
    EXPECT_FALSE(lib.Open(path, kEdit, &err));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "\"" + path + "\" is not a compound file.\r\nDo you want to convert it?");
    EXPECT_EQ(msgs.shown[0].caption, "Are you sure?");
    EXPECT_EQ(msgs.shown[0].style, mb::YesNo | mb::IconQuestion);
    // Declining is a choice and not a failure, so the caller gets false without an error to show.
    EXPECT_EQ(std::string(err.what()), "untouched");
    EXPECT_EQ(fileText(path), "just text");
    EXPECT_EQ(lib.GetStorage(), nullptr);
    EXPECT_EQ(lib.GetPath(), "");

    // Yes with a read-only mode: the conversion cannot happen; an error, file untouched.
    msgs.answer(id::Yes);
    EXPECT_FALSE(lib.Open(path, kRead, &err));
    EXPECT_NE(err.cause(), FileCause::None);
    EXPECT_EQ(fileText(path), "just text");

    // Yes with a writable mode: the old bytes live on in "CONTENTS".
    msgs.answer(id::Yes);
    ASSERT_TRUE(lib.Open(path, kEdit, &err));
    EXPECT_EQ(lib.GetPath(), path);
    // There is no Commit before this Close: the converted content has to be in the file already.
    lib.Close();
    EXPECT_TRUE(CQeOleStorage::TestCompoundFile(path));
    auto content = readLibrary(path);
    ASSERT_EQ(content.size(), 1u);
    EXPECT_EQ(content["CONTENTS"], (StorageBytes{'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'}));
}

TEST(QeOleStorage, OpenMissingFile)
{
    StorageTempDir dir;
    ScopedRecordingMessages msgs;
    CQeOleStorage lib;
    // Readers do not create libraries.
    FileError err = noError();
    EXPECT_FALSE(lib.Open(dir.file("missing.sym"), kRead, &err));
    EXPECT_NE(err.cause(), FileCause::None);
    EXPECT_FALSE(fs::exists(dir.file("missing.sym")));
    // A writable mode makes an empty compound file.
    ASSERT_TRUE(lib.Open(dir.file("new.sym"), kEdit, &err));
    // Checked while the wrapper still has the file open and nothing was committed, so Open itself
    // must have written a valid empty compound file.
    EXPECT_TRUE(CQeOleStorage::TestCompoundFile(dir.file("new.sym")));
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_TRUE(readLibrary(dir.file("new.sym")).empty());
    // In a folder that is not there: an error with a cause.
    EXPECT_FALSE(lib.Open(dir.file("nowhere/new.sym"), kEdit, &err));
    EXPECT_EQ(err.cause(), FileCause::BadPath);
}

TEST(QeOleStorage, OpenExistingNeitherAsksNorCreates)
{
    StorageTempDir dir;
    ScopedRecordingMessages msgs;
    std::ofstream(dir.file("text.sym")) << "text";
    CQeOleStorage lib;
    EXPECT_FALSE(lib.OpenExisting(dir.file("text.sym"), kRead));
    EXPECT_FALSE(lib.OpenExisting(dir.file("missing.sym"), kEdit));
    EXPECT_FALSE(fs::exists(dir.file("missing.sym")));
    EXPECT_TRUE(msgs.shown.empty());
    makeLibrary(dir.file("lib.sym"), {{"A", {1}}});
    // The path is remembered even when the open fails (here: the file is held).
    CQeOleStorage holder;
    // The holder's exclusive mode is what makes the next open fail; once it is closed, the same
    // file opens again.
    ASSERT_TRUE(holder.OpenExisting(dir.file("lib.sym"), kEdit));
    EXPECT_FALSE(lib.OpenExisting(dir.file("lib.sym"), kEdit));
    EXPECT_EQ(lib.GetPath(), dir.file("lib.sym"));
    holder.Close();
    EXPECT_TRUE(lib.OpenExisting(dir.file("lib.sym"), kRead));
}

TEST(QeOleStorage, CreateAsksBeforeOverwriting)
{
    StorageTempDir dir;
    std::string path = dir.file("lib.sym");
    makeLibrary(path, {{"Old", {1, 2}}});
    ScopedRecordingMessages msgs;
    CQeOleStorage lib;

    msgs.answer(id::No);
    EXPECT_FALSE(lib.Create(path, kEdit | STGM_CREATE));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "The file \"" + path + "\" already exists.\r\nDo you want to overwrite it?");
    EXPECT_EQ(msgs.shown[0].caption, "Are you sure?");
    EXPECT_EQ(readLibrary(path).count("Old"), 1u);

    // Yes without STGM_CREATE: the mode decides, the file stays.
    msgs.answer(id::Yes);
    FileError err = noError();
    // The question comes first and the mode is applied after it, so a Yes alone does not permit
    // overwriting without STGM_CREATE.
    EXPECT_FALSE(lib.Create(path, kEdit, &err));
    EXPECT_EQ(err.cause(), FileCause::AccessDenied);
    EXPECT_EQ(readLibrary(path).count("Old"), 1u);

    msgs.answer(id::Yes);
    ASSERT_TRUE(lib.Create(path, kEdit | STGM_CREATE, &err));
    ASSERT_TRUE(lib.Commit());
    lib.Close();
    EXPECT_TRUE(readLibrary(path).empty());

    // No path: a temporary file, kept after closing.
    ASSERT_TRUE(lib.Create({}, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE));
    // With no path given, GetPath stays empty and only GetName tells where the file is. It is
    // fetched before Close because the test needs it to inspect and delete the file.
    std::string tmp = lib.GetName();
    EXPECT_EQ(lib.GetPath(), "");
    EXPECT_FALSE(tmp.empty());
    lib.Close();
    EXPECT_TRUE(CQeOleStorage::TestCompoundFile(tmp));
    ::unlink(tmp.c_str());
}

TEST(QeOleStorage, OpenStreamFindsNamesWithoutCaseOrCreatesThem)
{
    StorageTempDir dir;
    std::string path = dir.file("lib.sym");
    makeLibrary(path, {{"Resistor", pattern(1, 40)}});
    CQeOleStorage lib;
    ASSERT_TRUE(lib.Open(path, kEdit));
    auto st = lib.OpenStream({}, "RESISTOR", STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(st);
    // A length of 40 shows that the existing stream was found; a newly created one would be empty.
    EXPECT_EQ(st->length(), 40u);
    // The name is reported as the caller spelled it, while the library keeps its own spelling, as
    // the read-back below shows.
    EXPECT_EQ(lib.GetStreamName(), "RESISTOR");
    st.reset();
    EXPECT_TRUE(lib.StreamExists("resistor"));
    EXPECT_FALSE(lib.StreamExists("Capacitor"));

    st = lib.OpenStream({}, "Capacitor", STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(st);
    st->write("C", 1);
    // The stream is released before the commit and before its storage is closed.
    st.reset();
    ASSERT_TRUE(lib.Commit());
    lib.Close();
    auto content = readLibrary(path);
    EXPECT_EQ(content.size(), 2u);
    EXPECT_EQ(content["Resistor"], pattern(1, 40));
    EXPECT_EQ(content["Capacitor"], StorageBytes{'C'});

    // A sub-storage counts as an element too.
    {
        std::unique_ptr<CompoundFile> f;
        ASSERT_EQ(CompoundFile::open(path, kEdit, f), stg::S_OK);
        std::unique_ptr<Storage> sub;
        ASSERT_EQ(f->createStorage("TOP.SUBDWG", STGM_READWRITE, sub), stg::S_OK);
        ASSERT_EQ(f->commit(), stg::S_OK);
    }
    ASSERT_TRUE(lib.Open(path, kRead));
    EXPECT_TRUE(lib.StreamExists("top.subdwg"));
}

TEST(QeOleStorage, OpenStreamFailures)
{
    StorageTempDir dir;
    std::string path = dir.file("lib.sym");
    makeLibrary(path, {{"Resistor", {1}}});
    ScopedRecordingMessages msgs;
    CQeOleStorage lib;
    ASSERT_TRUE(lib.Open(path, kRead));
    // A missing stream in a read-only library: null, or the exception when one is given.
    EXPECT_EQ(lib.OpenStream({}, "Missing", STGM_READ | STGM_SHARE_EXCLUSIVE), nullptr);
    FileError err = noError();
    // Passing an error object changes how a failure is reported: the call throws, and the object
    // passed in is filled as well.
    EXPECT_THROW(lib.OpenStream({}, "Missing", STGM_READ | STGM_SHARE_EXCLUSIVE, &err), FileError);
    EXPECT_EQ(err.cause(), FileCause::AccessDenied);
    EXPECT_EQ(lib.GetStreamName(), "");
    // Over-long names are refused with a message.
    std::string longName(33, 'n');
    EXPECT_EQ(lib.OpenStream({}, longName, STGM_READ), nullptr);
    // One message in total, so the two missing-stream failures above were silent. The limit is 32
    // characters, and this name has 33.
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "The name \"" + longName + "\" is longer than 32 characters.");
    lib.Close();
    EXPECT_EQ(lib.OpenStream({}, "Resistor", STGM_READ), nullptr); // closed wrapper
}

TEST(QeOleStorage, OpenStreamWithoutNameAsks)
{
    StorageTempDir dir;
    std::string path = dir.file("lib.sym");
    makeLibrary(path, {{"Diode", {4}}});
    ScriptedPrompt prompt;
    CQeOleStorage lib;
    prompt.InstallOn(lib);
    ASSERT_TRUE(lib.Open(path, kEdit));

    // Cancel: no stream, nothing changes.
    EXPECT_EQ(lib.OpenStream("Pick one", {}, STGM_READWRITE | STGM_SHARE_EXCLUSIVE), nullptr);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_FALSE(prompt.asked[0].openMode); // writable mode: save mode
    EXPECT_EQ(prompt.asked[0].caption, "Pick one");
    EXPECT_EQ(prompt.asked[0].library, path);
    EXPECT_EQ(lib.GetStreamName(), "");
    lib.Close();
    EXPECT_EQ(readLibrary(path).size(), 1u);

    // A read-only mode asks in open mode; the answer is opened.
    ASSERT_TRUE(lib.Open(path, kRead));
    prompt.answer = "diode";
    auto st = lib.OpenStream({}, {}, STGM_READ | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(st);
    EXPECT_TRUE(prompt.asked.back().openMode);
    // The answer as given, although the stream is stored as "Diode".
    EXPECT_EQ(lib.GetStreamName(), "diode");

    // AskStreamName: open mode, no library label.
    prompt.answer = "Diode";
    EXPECT_EQ(lib.AskStreamName("Caption"), "Diode");
    EXPECT_TRUE(prompt.asked.back().openMode);
    EXPECT_EQ(prompt.asked.back().library, "");
    prompt.answer.reset();
    EXPECT_EQ(lib.AskStreamName({}), "");

    // The prompt is that storage's own: another storage asks nobody.
    CQeOleStorage other;
    prompt.answer = "Diode";
    // Counted beforehand, so that an unchanged number proves the second storage did not reach the
    // first one's prompt.
    const std::size_t askedBefore = prompt.asked.size();
    EXPECT_EQ(other.AskStreamName("Caption"), "");
    EXPECT_EQ(prompt.asked.size(), askedBefore);
    EXPECT_EQ(lib.AskStreamName("Caption"), "Diode");
}

TEST(QeOleStorage, CommitDeleteRenameAndLimits)
{
    StorageTempDir dir;
    std::string path = dir.file("lib.sym");
    makeLibrary(path, {{"A", {1}}, {"B", {2}}});
    ScopedRecordingMessages msgs;
    CQeOleStorage lib;
    EXPECT_FALSE(lib.Commit()); // closed
    // Deleting and renaming report status codes instead of throwing, also on a closed wrapper.
    EXPECT_EQ(lib.DeleteStream("A"), stg::STG_E_INVALIDHANDLE);
    ASSERT_TRUE(lib.Open(path, kEdit));
    EXPECT_EQ(lib.DeleteStream("a"), stg::S_OK);
    EXPECT_EQ(lib.DeleteStream("a"), stg::STG_E_FILENOTFOUND);
    EXPECT_EQ(lib.RenameStream("b", "C"), stg::S_OK);
    EXPECT_EQ(lib.RenameStream("C", std::string(33, 'x')), stg::STG_E_INVALIDNAME);
    // Only the 33-character name brought up a message; the stream that was not found gave just its
    // code.
    EXPECT_EQ(msgs.shown.size(), 1u);
    // The reader still sees A and B while the wrapper already works with C alone.
    EXPECT_EQ(readLibrary(path).size(), 2u); // transacted: not yet
    ASSERT_TRUE(lib.Commit());
    lib.Close();
    EXPECT_EQ(readLibrary(path), (std::map<std::string, StorageBytes>{{"C", {2}}}));

    // Paths over 260 characters are refused with a message and a cause.
    msgs.clear();
    // The last part alone has 261 characters, so the limit is passed however short the temporary
    // folder's path is.
    std::string longPath = dir.path + "/" + std::string(261, 'p');
    FileError err = noError();
    EXPECT_FALSE(lib.Open(longPath, kEdit, &err));
    EXPECT_EQ(err.cause(), FileCause::BadPath);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "The path is longer than 260 characters:\r\n" + longPath);
    EXPECT_EQ(msgs.shown[0].caption, "Error");
}

TEST(QeOleStorage, AttachedStorageIsNeverClosedByTheWrapper)
{
    StorageTempDir dir;
    std::string path = dir.file("drawing.dwg");
    std::unique_ptr<CompoundFile> doc;
    ASSERT_EQ(CompoundFile::create(path, kEdit, doc), stg::S_OK);
    {
        CQeOleStorage lib;
        // The document keeps ownership of the storage and the wrapper only borrows it. The
        // document must therefore outlive the wrapper, and must still be usable and able to commit
        // after the wrapper is gone.
        lib.Attach(doc.get(), path);
        EXPECT_EQ(lib.GetName(), path);
        auto st = lib.OpenStream({}, "Contents", STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
        ASSERT_TRUE(st);
    } // the wrapper goes without detaching
    EXPECT_TRUE(doc->contains("Contents"));
    EXPECT_EQ(doc->commit(), stg::S_OK);
}

TEST(QeOleStorage, DefragmentKeepsTheSymbols)
{
    StorageTempDir dir;
    std::string path = dir.file("lib.sym");
    std::map<std::string, StorageBytes> symbols;
    // Sizes run from 500 to 12100 bytes, on both sides of the compound file format's usual
    // 4096-byte limit for small streams: i = 8 gives 3700 and i = 9 gives 4100.
    for (int i = 0; i < 30; ++i)
        symbols["Sym" + std::to_string(i)] = pattern(i, static_cast<std::size_t>(500 + i * 400));
    makeLibrary(path, symbols);
    {
        CQeOleStorage lib;
        ASSERT_TRUE(lib.Open(path, kEdit));
        // Removes every third symbol, 10 of 30, to leave unused space. The map is reduced in step,
        // so it stays the expected content.
        for (int i = 0; i < 30; i += 3) {
            lib.DeleteStream("Sym" + std::to_string(i));
            symbols.erase("Sym" + std::to_string(i));
        }
        ASSERT_TRUE(lib.Commit());
    }
    // Taken after the deletions were committed and that wrapper was destroyed, so it is the size
    // defragmenting starts from.
    auto sizeBefore = fs::file_size(path);
    std::string tmpdir = (fs::temp_directory_path() / "qeole-tmpXXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpdir.data()));
    // An empty folder of its own for temporary files makes a leftover visible at the end of the
    // test.
    ScopedTmpDir scopedTmp(tmpdir);

    ScopedRecordingMessages msgs;
    CQeOleStorage lib;
    ASSERT_TRUE(lib.Open(path, kEdit));
    EXPECT_TRUE(lib.Defragment());
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_NE(lib.GetStorage(), nullptr); // open on the new file
    lib.Close();
    EXPECT_EQ(readLibrary(path), symbols);
    // Equal size is accepted: the file must not grow, but it need not shrink.
    EXPECT_LE(fs::file_size(path), sizeBefore);
    EXPECT_TRUE(fs::is_empty(tmpdir)); // the temporary file is gone
    fs::remove_all(tmpdir);
}

TEST(QeOleStorage, DefragmentFailures)
{
    StorageTempDir dir;
    std::string path = dir.file("lib.sym");
    std::map<std::string, StorageBytes> symbols = {{"Opamp", pattern(1, 3000)}, {"Nand", pattern(2, 9000)}};
    makeLibrary(path, symbols);
    ScopedRecordingMessages msgs;

    // The test's own temporary folder, taken before it is changed below.
    const fs::path scratch = fs::temp_directory_path();
    // No temporary file: nothing else happens.
    ScopedTmpDir scopedTmp(dir.file("no-such-folder"));
    CQeOleStorage lib;
    // Read access that denies nothing lets the second reader open the file later. The failed first
    // attempt leaves this storage open, and the second Defragment relies on that.
    ASSERT_TRUE(lib.Open(path, STGM_READ | STGM_SHARE_DENY_NONE));
    EXPECT_FALSE(lib.Defragment());
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "Unable to open temporary file.");
    EXPECT_EQ(msgs.shown[0].caption, "Error");
    EXPECT_EQ(msgs.shown[0].style, mb::Ok);

    // The library cannot be made anew (another reader holds it): the copy is
    // kept and named, and the library is as it was.
    std::string tmpdir = (scratch / "qeole-tmpXXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpdir.data()));
    scopedTmp.set(tmpdir);
    msgs.clear();
    CQeOleStorage reader;
    // Its deny-write sharing is what keeps the library from being made anew.
    ASSERT_TRUE(reader.Open(path, kRead));
    EXPECT_FALSE(lib.Defragment());
    ASSERT_EQ(msgs.shown.size(), 1u);
    const std::string prefix = "Unable to reopen library file.\r\nThe defragmented file is \"";
    // rfind with position 0 can match only at the start, so this tests for the prefix; the rest is
    // the path and its closing quote.
    ASSERT_EQ(msgs.shown[0].text.rfind(prefix, 0), 0u) << msgs.shown[0].text;
    std::string kept = msgs.shown[0].text.substr(prefix.size());
    ASSERT_FALSE(kept.empty());
    kept.pop_back(); // closing quote
    EXPECT_EQ(fs::path(kept).parent_path(), fs::path(tmpdir));
    EXPECT_EQ(readLibrary(kept), symbols);
    reader.Close();
    EXPECT_EQ(readLibrary(path), symbols);
    // After this failure the wrapper is left closed, unlike after the missing temporary file. A
    // caller has to open the library again.
    EXPECT_EQ(lib.GetStorage(), nullptr);
    EXPECT_FALSE(lib.Defragment()); // closed wrapper
    fs::remove_all(tmpdir);
}

// --- The stream-name dialog --------------------------------------------------

TEST(StreamNameDlg, Rules)
{
    auto exists = [](const std::string& n) { return n == "Have"; };
    // One call of the name check: the input, the scripted answer and the expected outcome. An
    // empty text means that no message may appear. Two refusals differ in kind: an empty name only
    // beeps, while an over-long one shows a message without a caption or beep.
    struct Case {
        std::string name;
        int mode;
        int answer; // to a question, 0 for none
        bool accept;
        std::string text, caption;
        bool beep;
    } cases[] = {
        {"", StreamNameRules::ModeOpen, 0, false, "", "", true},
        {"", StreamNameRules::ModeSave, 0, false, "", "", true},
        {"Two words", StreamNameRules::ModeSave, 0, false, "The name may not contain spaces.", "Error", true},
        {std::string(33, 'x'), StreamNameRules::ModeSave, 0, false, "Please enter no more than 32 characters.", "",
         false},
        {std::string(32, 'x'), StreamNameRules::ModeSave, 0, true, "", "", false},
        {"Missing", StreamNameRules::ModeOpen, 0, false, "The stream \"Missing\" does not exist.", "Error", false},
        {"Have", StreamNameRules::ModeOpen, 0, true, "", "", false},
        {"Missing", StreamNameRules::ModeSave, 0, true, "", "", false},
        {"Have", StreamNameRules::ModeSave, id::Yes, true, "Overwrite the existing \"Have\"?", "Are you sure?", false},
        {"Have", StreamNameRules::ModeSave, id::No, false, "Overwrite the existing \"Have\"?", "Are you sure?", false},
    };
    for (const auto& c : cases) {
        ScopedRecordingMessages msgs;
        // An answer is scripted only where a question is expected, which is when saving over a
        // name that exists.
        if (c.answer)
            msgs.answer(c.answer);
        EXPECT_EQ(StreamNameRules::Accept(c.name, c.mode, exists), c.accept) << c.name;
        if (c.text.empty()) {
            EXPECT_TRUE(msgs.shown.empty()) << c.name;
        } else {
            ASSERT_EQ(msgs.shown.size(), 1u) << c.name;
            EXPECT_EQ(msgs.shown[0].text, c.text);
            EXPECT_EQ(msgs.shown[0].caption, c.caption);
        }
        EXPECT_EQ(!msgs.beeps.empty(), c.beep) << c.name;
    }
}

TEST(StreamNameDlg, ListsTheLibraryAndChecksOnOk)
{
    // QApplication keeps references to argc and argv, so they are static and outlive this test.
    static int argc = 1;
    static char arg0[] = "test";
    static char* argv[] = {arg0, nullptr};
    // A process can have only one application object. An existing one is reused, and a new one is
    // left alive for later tests.
    if (!QApplication::instance())
        new QApplication(argc, argv);

    StorageTempDir dir;
    std::string path = dir.file("lib.sym");
    makeLibrary(path, {{"zener", {1}}, {"Amp", {2}}, {"bjt", {3}}});
    CQeOleStorage lib;
    ASSERT_TRUE(lib.Open(path, kRead));

    CStreamNameDlg dlg(&lib, StreamNameRules::ModeOpen);
    dlg.m_strCaption = "Open Symbol";
    dlg.m_strLibrary = path;
    // The caption and library path are set before this call, which carries them into the window
    // title and label and fills the list.
    dlg.InitDialog();
    EXPECT_EQ(dlg.windowTitle(), QString("Open Symbol"));
    // Sorted rather than in the order the streams were given above.
    EXPECT_EQ(dlg.ListedNames(), (QStringList{"Amp", "bjt", "zener"}));
    bool labelShown = false;
    for (auto* label : dlg.findChildren<QLabel*>())
        labelShown = labelShown || label->text() == QString::fromStdString(path);
    EXPECT_TRUE(labelShown);

    ScopedRecordingMessages msgs;
    dlg.NameField()->setText("Missing");
    dlg.OnOK();
    // QDialog's result is Rejected from the start, so this shows only that OnOK did not accept.
    EXPECT_EQ(dlg.result(), QDialog::Rejected); // still open
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "The stream \"Missing\" does not exist.");
    // The stream is stored as "bjt": the lookup ignores case, and the name handed back keeps the
    // typed spelling.
    dlg.NameField()->setText("BJT");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strName, "BJT");

    CStreamNameDlg plain(&lib, StreamNameRules::ModeSave);
    plain.InitDialog();
    // The title used when no caption was set.
    EXPECT_EQ(plain.windowTitle(), QString("File Stream"));
}
