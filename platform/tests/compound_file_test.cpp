/*
 * Exercises compound files through real files on disk: reading, editing, committing and reverting
 * with CompoundFile, and writing in one pass with CompoundFileWriter. Tests work in a TempDir,
 * fill streams with reproducible bytes from pattern, and compare what getStream, listing or
 * fileBytes read back. Olefile and the gsf tool serve as independent readers and writers. Tests
 * that run out of space or get killed do so in a forked child, which reports by exit code or pipe
 * while the parent examines the folder it left.
 */
#include "platform/compound_file.h"
#include "platform/text.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A folder for one test, removed with its contents when the object goes. Declare it before the
// files opened in it, so that they are closed before the folder is deleted.
struct TempDir {
    std::string path;
    TempDir()
    {
        // mkdtemp replaces the six X in this buffer and returns a pointer into it, hence the local
        // writable string; path then takes a copy.
        std::string tmpl = (fs::temp_directory_path() / "compound-testXXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return path + "/" + name; }
    // Files other than the named ones (left-over temporaries).
    std::vector<std::string> others(const std::vector<std::string>& known) const
    {
        std::vector<std::string> out;
        // The iterator leaves out "." and ".." but does report other hidden names, so temporaries
        // such as ".lib.grf.saving-" with its suffix are seen.
        for (const auto& e : fs::directory_iterator(path)) {
            std::string n = e.path().filename().string();
            if (std::find(known.begin(), known.end(), n) == known.end())
                out.push_back(n);
        }
        return out;
    }
};

// Byte i is i * 31 + seed, cut to eight bits. Seed 1 starts 1, 32, 63, and its byte 9 is 280 - 256
// = 24. The same seed and length give the same bytes each time, so tests can rebuild the expected
// content instead of storing it.
Bytes pattern(int seed, std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>((i * 31 + static_cast<std::size_t>(seed)) & 0xFF);
    return b;
}

// A file that cannot be opened gives an empty result, the same as an empty file; tests that care
// about the difference check for existence separately.
Bytes fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::string& text)
{
    // The unnamed stream is closed at the end of this statement, so the text is in the file when
    // the function returns. Earlier content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// Creates the stream or replaces one of the same name, and lets go of the handle on return, so the
// stream can be opened again at once. A failed assertion leaves only this helper; the calling test
// carries on.
void putStream(Storage& s, const std::string& name, const Bytes& data)
{
    std::unique_ptr<ByteStream> st;
    ASSERT_EQ(s.createStream(name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, st), stg::S_OK) << name;
    if (!data.empty())
        st->write(data.data(), data.size());
}

// Failures come back as two marker bytes instead of an exception, so they show up as a plain
// mismatch in the caller's comparison. The second byte tells a failed open, a short read and a
// failed read apart. The stream is opened exclusively, so a handle still writing to it also yields
// the marker for a failed open.
Bytes getStream(Storage& s, const std::string& name)
{
    std::unique_ptr<ByteStream> st;
    StgResult r = s.openStream(name, STGM_READ | STGM_SHARE_EXCLUSIVE, st);
    if (r != stg::S_OK)
        return Bytes{0xEE, 0xEE}; // marks a failed open in comparisons
    Bytes b(static_cast<std::size_t>(st->length()));
    try {
        if (!b.empty() && st->read(b.data(), b.size()) != b.size())
            return Bytes{0xEE, 0xEF}; // marks a short read
    } catch (const FileError&) {
        return Bytes{0xEE, 0xED}; // marks a failed read
    }
    return b;
}

// The map sorts by name, so comparisons do not depend on the order in which the storage lists its
// elements. Two elements shown under the same name would fall together into one entry.
std::map<std::string, ElementType> listing(Storage& s)
{
    std::vector<ElementInfo> els;
    EXPECT_EQ(s.elements(els), stg::S_OK);
    std::map<std::string, ElementType> m;
    for (const auto& e : els)
        m[e.name] = e.type;
    return m;
}

// Runs a program with arguments (no shell); returns its exit status and output.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr)
{
    int pipefd[2];
    if (::pipe(pipefd) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipefd[1], 1);
        ::dup2(pipefd[1], 2);
        ::close(pipefd[0]);
        // execv takes pointers to non-const char but does not change the strings, which makes the
        // const_cast acceptable. The pointers stay valid because argv outlives the exec.
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the list by this null pointer. It does not search PATH, so the
        // first argument must be a full path; a failed exec ends the child with 127.
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    // Reads to the end of the output before waiting, because a child that fills the pipe would
    // block and never exit. The end is seen only because the parent has closed its own copy of the
    // write end.
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (output)
        *output = out;
    // A program ended by a signal has no exit code and gives -1, like a pipe that could not be
    // made.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The access check comes first, so that no process is started when the interpreter is absent. The
// import alone then decides, by its exit status.
bool haveOlefile()
{
    return ::access("/usr/bin/python3", X_OK) == 0 && runProgram({"/usr/bin/python3", "-c", "import olefile"}) == 0;
}

// Checks a file with the independent reader: exactly the streams of the
// manifest (path with '/' -> bytes), with those bytes.
const char* kOlefileCheck = R"PY(
import os, sys, olefile
path, manifest, expdir = sys.argv[1:4]
o = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
want = {}
for line in open(manifest, encoding='utf-8'):
    idx, p = line.rstrip('\n').split('\t', 1)
    want[p] = idx
have = {'/'.join(x) for x in o.listdir(streams=True, storages=False)}
if have != set(want):
    print('names differ', sorted(have), sorted(want)); sys.exit(1)
for p, idx in want.items():
    data = o.openstream(p.split('/')).read()
    if data != open(os.path.join(expdir, idx), 'rb').read():
        print('content differs', p); sys.exit(1)
print('OK')
)PY";

// Writes the expected bytes of each stream to a numbered file and a manifest that ties the number
// to the stream's path, then runs the script over both. The numbers avoid stream names as file
// names: "Sub/Inner" contains a slash. Returns what the script printed, which is "OK" and a
// newline if names and contents agree.
std::string checkWithOlefile(const TempDir& dir, const std::string& file, const std::map<std::string, Bytes>& streams)
{
    std::string script = dir.file("check.py"), manifest = dir.file("manifest.txt"), exp = dir.file("expected");
    fs::create_directories(exp);
    writeFileBytes(script, kOlefileCheck);
    std::ofstream m(manifest, std::ios::binary);
    int i = 0;
    for (const auto& [path, data] : streams) {
        // Stream names are Windows-1252 in the tests, while the script reads the manifest as
        // UTF-8.
        m << i << '\t' << cp1252ToUtf8(path) << '\n';
        std::ofstream(exp + "/" + std::to_string(i), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        ++i;
    }
    // The script opens the manifest by name, so the buffered lines must be on disk before it
    // starts.
    m.close();
    std::string out;
    // The exit status is not needed: errors are printed to the same captured output, so anything
    // but the expected "OK" line fails the comparison in the test.
    runProgram({"/usr/bin/python3", script, file, manifest, exp}, &out);
    return out;
}

// With the transacted mode changes wait for a commit and are dropped on close; with the direct
// mode below they are written when the file is closed.
const std::uint32_t kWriteTx = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED;
const std::uint32_t kWriteDirect = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// Readers in this mode may share the file with each other, but not with a writer.
const std::uint32_t kReadShared = STGM_READ | STGM_SHARE_DENY_WRITE;

// A caller that ignores the result gets a finished, empty compound file: the object is destroyed
// at the end of that statement, and closing writes it.
std::unique_ptr<CompoundFile> makeFile(const std::string& path, std::uint32_t mode = kWriteDirect | STGM_CREATE)
{
    std::unique_ptr<CompoundFile> f;
    EXPECT_EQ(CompoundFile::create(path, mode, f), stg::S_OK);
    return f;
}

} // namespace

TEST(CompoundFile, WrittenFileReadsBackAndOpensInOlefile)
{
    TempDir dir;
    std::string path = dir.file("lib.sym");
    // The sizes lie on both sides of the format's limit of 4096 bytes, below which a stream is
    // kept in small sectors; a stream of exactly 4096 already uses regular ones. The keys with a
    // slash are paths for the olefile check, not element names.
    std::map<std::string, Bytes> streams = {
        {"Small", pattern(1, 100)},
        {"Big", pattern(2, 70000)},
        {"Cutoff", pattern(3, 4096)},
        {"Empty", {}},
        {"R\xE9sistance \x80", pattern(4, 10)},
        {"Sub/Inner", pattern(5, 5000)},
        {"Sub/Deeper/Leaf", pattern(6, 1)},
    };
    {
        auto f = makeFile(path);
        ASSERT_TRUE(f);
        // Only top-level streams are made here. A slash is not allowed in an element name, so the
        // nested ones are created through their storages below.
        for (const auto& [name, data] : streams)
            if (name.find('/') == std::string::npos)
                putStream(*f, name, data);
        std::unique_ptr<Storage> sub, deeper;
        ASSERT_EQ(f->createStorage("Sub", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, sub), stg::S_OK);
        putStream(*sub, "Inner", streams["Sub/Inner"]);
        ASSERT_EQ(sub->createStorage("Deeper", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, deeper), stg::S_OK);
        putStream(*deeper, "Leaf", streams["Sub/Deeper/Leaf"]);
        EXPECT_EQ(f->close(), stg::S_OK); // direct mode: written now
    }
    EXPECT_TRUE(CompoundFile::isCompoundFile(path));

    std::unique_ptr<CompoundFile> f;
    ASSERT_EQ(CompoundFile::open(path, kReadShared, f), stg::S_OK);
    auto top = listing(*f);
    // Five streams and the storage "Sub"; the nested elements do not count at this level.
    EXPECT_EQ(top.size(), 6u);
    EXPECT_EQ(top["Sub"], ElementType::Storage);
    std::vector<ElementInfo> els;
    f->elements(els);
    for (const auto& e : els) {
        if (e.type == ElementType::Stream) {
            // The size in the listing must match without the stream being opened.
            EXPECT_EQ(e.size, streams[e.name].size()) << e.name;
        }
    }
    for (const auto& [name, data] : streams) {
        if (name.find('/') != std::string::npos)
            continue;
        EXPECT_EQ(getStream(*f, name), data) << name;
    }
    std::unique_ptr<Storage> sub, deeper;
    // Opened in another case than it was created, as is "inner" below, since lookups ignore case
    // at every level.
    ASSERT_EQ(f->openStorage("SUB", STGM_READ | STGM_SHARE_EXCLUSIVE, sub), stg::S_OK);
    EXPECT_EQ(getStream(*sub, "inner"), streams["Sub/Inner"]);
    ASSERT_EQ(sub->openStorage("Deeper", STGM_READ | STGM_SHARE_EXCLUSIVE, deeper), stg::S_OK);
    EXPECT_EQ(getStream(*deeper, "Leaf"), streams["Sub/Deeper/Leaf"]);
    // Closes the reader before the file is handed to another program.
    f.reset();

    ASSERT_TRUE(haveOlefile()) << "python3-olefile is not installed; tools/install-deps.sh installs it";
    EXPECT_EQ(checkWithOlefile(dir, path, streams), "OK\n");
}

TEST(CompoundFile, ReadsFilesOfOtherWriters)
{
    // hand_made.cfb is laid out byte by byte by make_hand_made_cfb.py.
    std::unique_ptr<CompoundFile> f;
    // The folder is a macro that has to expand to a string literal, because it is joined with the
    // file name by literal concatenation.
    ASSERT_EQ(CompoundFile::open(KORVALEN_TEST_DATA "/hand_made.cfb", STGM_READ | STGM_SHARE_DENY_NONE, f), stg::S_OK);
    auto top = listing(*f);
    EXPECT_EQ(top, (std::map<std::string, ElementType>{{"Alpha", ElementType::Stream},
                                                       {"beta", ElementType::Stream},
                                                       {"Empty", ElementType::Stream},
                                                       {"Sub", ElementType::Storage}}));
    EXPECT_EQ(getStream(*f, "Alpha"), pattern(1, 100));
    EXPECT_EQ(getStream(*f, "BETA"), pattern(2, 10000));
    EXPECT_EQ(getStream(*f, "Empty"), Bytes{});
    std::unique_ptr<Storage> sub;
    ASSERT_EQ(f->openStorage("Sub", STGM_READ, sub), stg::S_OK);
    EXPECT_EQ(getStream(*sub, "Inner"), pattern(3, 300));
    EXPECT_EQ(getStream(*sub, "R\xC9SUM\xC9"), (Bytes{'h', 'e', 'l', 'l', 'o'})); // case-blind beyond ASCII

    // And one from libgsf's own command-line tool.
    ASSERT_TRUE(::access("/usr/bin/gsf", X_OK) == 0)
        << "libgsf-bin is not installed; tools/install-deps.sh installs it";
    TempDir dir;
    writeFileBytes(dir.file("one.txt"), "first file\n");
    // With 9000 bytes this stream lies above the 4096-byte limit and the 11 bytes of the other
    // below it, so both kinds of storage made by the tool are read.
    writeFileBytes(dir.file("two.txt"), std::string(9000, 'x'));
    std::string out;
    ASSERT_EQ(
        runProgram({"/usr/bin/gsf", "createole", dir.file("made.ole"), dir.file("one.txt"), dir.file("two.txt")}, &out),
        0)
        << out;
    std::unique_ptr<CompoundFile> g;
    ASSERT_EQ(CompoundFile::open(dir.file("made.ole"), STGM_READ, g), stg::S_OK);
    std::string one = "first file\n";
    EXPECT_EQ(getStream(*g, "one.txt"), Bytes(one.begin(), one.end()));
    EXPECT_EQ(getStream(*g, "two.txt"), Bytes(9000, 'x'));
    g.reset();

    // Names beyond Windows-1252 look alike here ("??.txt") but keep their own
    // names in the file through an edit.
    writeFileBytes(dir.file("\xE4\xB8\xAD\xE6\x96\x87.txt"), "one");
    writeFileBytes(dir.file("\xE6\x97\xA5\xE6\x9C\xAC.txt"), "two");
    ASSERT_EQ(runProgram({"/usr/bin/gsf", "createole", dir.file("wide.ole"), dir.file("\xE4\xB8\xAD\xE6\x96\x87.txt"),
                          dir.file("\xE6\x97\xA5\xE6\x9C\xAC.txt")},
                         &out),
              0)
        << out;
    ASSERT_EQ(CompoundFile::open(dir.file("wide.ole"), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, g),
              stg::S_OK);
    std::vector<ElementInfo> els;
    g->elements(els);
    // Asked of elements directly, not of listing, whose map would merge two names that look the
    // same.
    EXPECT_EQ(els.size(), 2u);
    putStream(*g, "Added", {1});
    ASSERT_EQ(g->commit(), stg::S_OK);
    g.reset();
    // The names are checked with the outside tool, as our own listing shows only question marks
    // for them.
    ASSERT_EQ(runProgram({"/usr/bin/gsf", "list", dir.file("wide.ole")}, &out), 0) << out;
    EXPECT_NE(out.find("\xE4\xB8\xAD\xE6\x96\x87.txt"), std::string::npos) << out;
    EXPECT_NE(out.find("\xE6\x97\xA5\xE6\x9C\xAC.txt"), std::string::npos) << out;
    EXPECT_NE(out.find("Added"), std::string::npos) << out;
}

TEST(CompoundFile, GsfToolListsWhatWeWrite)
{
    ASSERT_TRUE(::access("/usr/bin/gsf", X_OK) == 0)
        << "libgsf-bin is not installed; tools/install-deps.sh installs it";
    TempDir dir;
    std::string path = dir.file("lib.sym");
    {
        // The block ends the direct-mode file, which writes it out before the tool reads it.
        auto f = makeFile(path);
        putStream(*f, "Resistor", {'R', '1'});
    }
    std::string out;
    // The tool prints the bare bytes of the stream, so the output can be compared as it stands.
    ASSERT_EQ(runProgram({"/usr/bin/gsf", "cat", path, "Resistor"}, &out), 0) << out;
    EXPECT_EQ(out, "R1");
}

TEST(CompoundFile, IsStorageFileBySignature)
{
    TempDir dir;
    writeFileBytes(dir.file("text.sym"), std::string(600, 'a'));
    writeFileBytes(dir.file("empty.sym"), "");
    // Holds the eight signature bytes and nothing more. The signature alone does not make a
    // storage file; the rest of the header has to be there as well.
    writeFileBytes(dir.file("short.sym"), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    makeFile(dir.file("real.sym"));
    struct Case {
        std::string path;
        StgResult want;
    } cases[] = {
        {dir.file("real.sym"), stg::S_OK},
        {dir.file("text.sym"), stg::S_FALSE},
        {dir.file("empty.sym"), stg::S_FALSE},
        {dir.file("short.sym"), stg::S_FALSE},
        {dir.file("missing.sym"), stg::STG_E_FILENOTFOUND},
        {dir.file("missing/deeper.sym"), stg::STG_E_FILENOTFOUND},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompoundFile::isStorageFile(c.path), c.want) << c.path;
    std::unique_ptr<CompoundFile> f;
    // A file that exists but is no compound file gives this code on open, even though nothing was
    // to be created.
    EXPECT_EQ(CompoundFile::open(dir.file("text.sym"), STGM_READ, f), stg::STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(CompoundFile::open(dir.file("missing.sym"), STGM_READ, f), stg::STG_E_FILENOTFOUND);
    EXPECT_EQ(CompoundFile::open(dir.path, STGM_READ, f), stg::STG_E_ACCESSDENIED);
}

TEST(CompoundFile, ElementNamesAreCheckedAndComparedWithoutCase)
{
    TempDir dir;
    auto f = makeFile(dir.file("lib.sym"));
    struct Case {
        std::string name;
        StgResult want;
    } cases[] = {
        {std::string(31, 'n'), stg::S_OK},     {std::string(32, 'n'), stg::STG_E_INVALIDNAME},
        {"", stg::STG_E_INVALIDNAME},          {"a/b", stg::STG_E_INVALIDNAME},
        {"a\\b", stg::STG_E_INVALIDNAME},      {"a:b", stg::STG_E_INVALIDNAME},
        {"a!b", stg::STG_E_INVALIDNAME},       {"TOP.SUBDWG", stg::S_OK},
        {"\x05SummaryInformation", stg::S_OK}, {std::string(31, '\xE9'), stg::S_OK},
    };
    for (const auto& c : cases) {
        // The handle goes at the end of each round while the accepted stream stays in the file, to
        // be looked for after reopening.
        std::unique_ptr<ByteStream> st;
        EXPECT_EQ(f->createStream(c.name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, st), c.want) << c.name;
    }
    putStream(*f, "Opamp", {1, 2, 3});
    std::unique_ptr<ByteStream> st;
    // Without STGM_CREATE an existing element is never replaced, and the comparison ignores case.
    EXPECT_EQ(f->createStream("OPAMP", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, st), stg::STG_E_FILEALREADYEXISTS);
    EXPECT_TRUE(f->contains("opAMP"));
    EXPECT_EQ(getStream(*f, "oPaMp"), (Bytes{1, 2, 3}));
    EXPECT_TRUE(sameElementName("\xC9t\xE9", "\xE9T\xC9"));
    EXPECT_FALSE(sameElementName("Opamp", "Opamp2"));
    // Renaming to a name that differs in case only is allowed; onto another element it is not.
    EXPECT_EQ(f->renameElement("opamp", "OPAMP"), stg::S_OK);
    EXPECT_TRUE(listing(*f).count("OPAMP"));
    // The target exists from the table above, so the rename must fail and leave both elements.
    EXPECT_EQ(f->renameElement("OPAMP", "TOP.SUBDWG"), stg::STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(f->renameElement("nothing", "x"), stg::STG_E_FILENOTFOUND);
    EXPECT_EQ(f->renameElement("OPAMP", std::string(32, 'x')), stg::STG_E_INVALIDNAME);

    // Every accepted name survives the file.
    ASSERT_EQ(f->close(), stg::S_OK);
    std::unique_ptr<CompoundFile> g;
    ASSERT_EQ(CompoundFile::open(dir.file("lib.sym"), kReadShared, g), stg::S_OK);
    auto names = listing(*g);
    for (const auto& c : cases) {
        if (c.want == stg::S_OK) {
            // The listing must give the names in exactly the spelling they were created with,
            // although lookups ignore case.
            EXPECT_EQ(names.count(c.name), 1u) << c.name;
        }
    }
    EXPECT_EQ(names.count("OPAMP"), 1u);
}

TEST(CompoundFile, TransactedChangesAppearOnlyAtCommitAndRevertDropsThem)
{
    TempDir dir;
    std::string path = dir.file("lib.sym");
    {
        auto f = makeFile(path);
        putStream(*f, "Keep", pattern(1, 50));
        putStream(*f, "Drop", pattern(2, 50));
        putStream(*f, "Old", pattern(3, 50));
    }
    // The reference for the check that edits in transacted mode do not touch the file before the
    // commit.
    Bytes before = fileBytes(path);

    std::unique_ptr<CompoundFile> f;
    ASSERT_EQ(CompoundFile::open(path, kWriteTx, f), stg::S_OK);
    EXPECT_EQ(f->destroyElement("drop"), stg::S_OK);
    EXPECT_EQ(f->renameElement("Old", "New"), stg::S_OK);
    putStream(*f, "Added", pattern(4, 9000));
    EXPECT_EQ(fileBytes(path), before); // nothing on disk yet

    // This handle is kept open across the revert. The revert cuts it off from the storage, so its
    // later write throws instead of changing the restored stream.
    std::unique_ptr<ByteStream> open;
    ASSERT_EQ(f->openStream("Keep", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, open), stg::S_OK);
    open->write("XX", 2);
    EXPECT_EQ(f->revert(), stg::S_OK);
    EXPECT_THROW(open->write("YY", 2), FileError); // reverted element
    open.reset();
    // The removal, the rename and the addition are all undone, and "Keep" has lost the two bytes
    // written through the open handle.
    EXPECT_EQ(listing(*f),
              (std::map<std::string, ElementType>{
                  {"Keep", ElementType::Stream}, {"Drop", ElementType::Stream}, {"Old", ElementType::Stream}}));
    EXPECT_EQ(getStream(*f, "Keep"), pattern(1, 50));

    // The same edits once more, this time committed, so that the file must show the new state
    // after reopening.
    EXPECT_EQ(f->destroyElement("Drop"), stg::S_OK);
    EXPECT_EQ(f->renameElement("Old", "New"), stg::S_OK);
    putStream(*f, "Added", pattern(4, 9000));
    EXPECT_EQ(f->commit(), stg::S_OK);
    // Added after the commit and never committed itself, so it must be absent from the listing
    // below.
    putStream(*f, "Uncommitted", {1});
    f.reset(); // transacted: closing drops what was not committed

    ASSERT_EQ(CompoundFile::open(path, kReadShared, f), stg::S_OK);
    EXPECT_EQ(listing(*f),
              (std::map<std::string, ElementType>{
                  {"Keep", ElementType::Stream}, {"New", ElementType::Stream}, {"Added", ElementType::Stream}}));
    EXPECT_EQ(getStream(*f, "New"), pattern(3, 50));
    EXPECT_EQ(getStream(*f, "Added"), pattern(4, 9000));
    EXPECT_EQ(f->destroyElement("Keep"), stg::STG_E_ACCESSDENIED); // read-only
}

TEST(CompoundFile, RevertAfterCommitReturnsToTheCommittedState)
{
    TempDir dir;
    std::string path = dir.file("lib.sym");
    makeFile(path);
    std::unique_ptr<CompoundFile> f;
    ASSERT_EQ(CompoundFile::open(path, kWriteTx, f), stg::S_OK);
    putStream(*f, "First", {1});
    ASSERT_EQ(f->commit(), stg::S_OK);
    // The revert goes back to the last commit and not to the state at opening: "First" stays and
    // only "Second" is dropped.
    putStream(*f, "Second", {2});
    ASSERT_EQ(f->revert(), stg::S_OK);
    EXPECT_EQ(listing(*f), (std::map<std::string, ElementType>{{"First", ElementType::Stream}}));
    EXPECT_EQ(getStream(*f, "First"), Bytes{1});
}

TEST(CompoundFile, StreamsBehaveLikeFileStreams)
{
    TempDir dir;
    auto f = makeFile(dir.file("lib.sym"));
    std::unique_ptr<ByteStream> st;
    ASSERT_EQ(f->createStream("S", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, st), stg::S_OK);
    st->write("abc", 3);
    // The text fills positions 0 to 2 and "z" goes to position 6, so the length becomes 7 and the
    // gap at 3 to 5 reads as zeros.
    st->seek(6);
    st->write("z", 1);
    EXPECT_EQ(st->length(), 7u);
    st->seek(0);
    char buf[8] = {};
    EXPECT_EQ(st->read(buf, sizeof buf), 7u);
    // The length is given explicitly because the expected text contains zero bytes, at which a
    // plain literal would end.
    EXPECT_EQ(std::string(buf, 7), std::string("abc\0\0\0z", 7));
    st->setLength(2);
    EXPECT_EQ(st->length(), 2u);

    // One writer or many readers.
    std::unique_ptr<ByteStream> second;
    // The rule applies within one open file too: while st can write, even a reader is refused.
    EXPECT_EQ(f->openStream("S", STGM_READ | STGM_SHARE_EXCLUSIVE, second), stg::STG_E_ACCESSDENIED);
    // Closing the writer frees the stream for the two readers below; they in turn keep a new
    // writer out.
    st.reset();
    std::unique_ptr<ByteStream> r1, r2;
    EXPECT_EQ(f->openStream("S", STGM_READ, r1), stg::S_OK);
    EXPECT_EQ(f->openStream("S", STGM_READ, r2), stg::S_OK);
    EXPECT_EQ(f->openStream("S", STGM_READWRITE, second), stg::STG_E_ACCESSDENIED);
    EXPECT_THROW(r1->write("x", 1), FileError);
    EXPECT_EQ(f->openStream("Missing", STGM_READ, second), stg::STG_E_FILENOTFOUND);

    // A destroyed element's open stream fails cleanly.
    EXPECT_EQ(f->destroyElement("S"), stg::S_OK);
    // The second reader was still open when its element was destroyed, and must get an error
    // rather than stale bytes.
    EXPECT_THROW(r2->read(buf, 1), FileError);
}

// A stream made with room in advance starts empty, may take over the memory of
// the stream it replaces, and never the bytes a copy still shares.
TEST(CompoundFile, StreamsMadeWithRoomStartEmptyAndLeaveCopiesAlone)
{
    TempDir dir;
    auto a = makeFile(dir.file("a.sym"));
    auto b = makeFile(dir.file("b.sym"));
    putStream(*a, "S", pattern(1, 5000));
    ASSERT_EQ(a->copyTo(*b), stg::S_OK); // b's "S" shares a's bytes

    const std::uint32_t mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    std::unique_ptr<ByteStream> st;
    // The last argument reserves room for 10000 bytes and is not a length, so the stream begins at
    // 0. Its old bytes are still shared with b, so the new content must go to memory of its own.
    ASSERT_EQ(a->createStream("S", mode, st, 10000), stg::S_OK);
    EXPECT_EQ(st->length(), 0u);
    const Bytes second = pattern(2, 3000);
    st->write(second.data(), second.size());
    EXPECT_EQ(getStream(*b, "S"), pattern(1, 5000));

    // Replaced again (its bytes now unshared): the old handle fails, the new
    // stream is empty, and writes that overlap the end keep the bytes before.
    std::unique_ptr<ByteStream> third;
    st.reset();
    ASSERT_EQ(a->createStream("S", mode, third, 3000), stg::S_OK);
    EXPECT_EQ(third->length(), 0u);
    // Step by step: "abc", then "xyz" from position 1 gives "axyz", then "q" at position 6 leaves
    // zeros at 4 and 5 and a length of 7. Writing over the end must keep the "a" before it.
    third->write("abc", 3);
    third->seek(1);
    third->write("xyz", 3);
    third->seek(6);
    third->write("q", 1);
    EXPECT_EQ(third->length(), 7u);
    third.reset();
    ASSERT_EQ(a->commit(), stg::S_OK);
    const Bytes expected{'a', 'x', 'y', 'z', 0, 0, 'q'};
    EXPECT_EQ(getStream(*a, "S"), expected);
    a.reset();
    // Reads the same content from disk, so that the check covers the stored stream as well as the
    // one in memory.
    std::unique_ptr<CompoundFile> reopened;
    ASSERT_EQ(CompoundFile::open(dir.file("a.sym"), kReadShared, reopened), stg::S_OK);
    EXPECT_EQ(getStream(*reopened, "S"), expected);
}

TEST(CompoundFile, CreateModes)
{
    TempDir dir;
    std::string path = dir.file("lib.sym");
    writeFileBytes(path, "plain text\r\n");
    std::unique_ptr<CompoundFile> f;

    // An existing file is refused unless the mode says to replace or convert it. The refused
    // attempts here must leave its bytes alone, which is checked after them.
    EXPECT_EQ(CompoundFile::create(path, kWriteDirect, f), stg::STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(CompoundFile::create(path, STGM_READ | STGM_CREATE, f), stg::STG_E_INVALIDFLAG);
    EXPECT_EQ(CompoundFile::create(dir.file("no/such/dir.sym"), kWriteDirect, f), stg::STG_E_PATHNOTFOUND);
    EXPECT_EQ(fileBytes(path), (Bytes{'p', 'l', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't', '\r', '\n'}));

    // Conversion: the old bytes become "CONTENTS", at once.
    ASSERT_EQ(CompoundFile::create(path, kWriteDirect | STGM_CONVERT, f), stg::STG_S_CONVERTED);
    f.reset();
    ASSERT_EQ(CompoundFile::open(path, kReadShared, f), stg::S_OK);
    std::string text = "plain text\r\n";
    EXPECT_EQ(getStream(*f, "CONTENTS"), Bytes(text.begin(), text.end()));
    f.reset();

    // STGM_CREATE replaces the file, but only when the new content is written.
    Bytes converted = fileBytes(path);
    ASSERT_EQ(CompoundFile::create(path, kWriteDirect | STGM_CREATE, f), stg::S_OK);
    putStream(*f, "Fresh", {7});
    // The old file is still in place while the new content exists only in memory; closing the
    // direct-mode file then replaces it.
    EXPECT_EQ(fileBytes(path), converted);
    f.reset();
    ASSERT_EQ(CompoundFile::open(path, kReadShared, f), stg::S_OK);
    EXPECT_EQ(listing(*f), (std::map<std::string, ElementType>{{"Fresh", ElementType::Stream}}));
    f.reset();

    // A new file exists at once.
    std::string fresh = dir.file("new.sym");
    ASSERT_EQ(CompoundFile::create(fresh, kWriteTx, f), stg::S_OK);
    EXPECT_TRUE(CompoundFile::isCompoundFile(fresh));
    f.reset();

    // Temporary files: generated name, kept on close, unless asked otherwise.
    ASSERT_EQ(CompoundFile::create("", kWriteDirect | STGM_CREATE, f), stg::S_OK);
    // The name is generated, so it has to be asked for before the file object is released.
    std::string tmp = f->fileName();
    EXPECT_NE(tmp.find("/~cf"), std::string::npos);
    putStream(*f, "T", {1});
    f.reset();
    EXPECT_TRUE(CompoundFile::isCompoundFile(tmp));
    ::unlink(tmp.c_str());
    // With STGM_DELETEONRELEASE the file goes away together with its object.
    ASSERT_EQ(CompoundFile::create("", kWriteDirect | STGM_DELETEONRELEASE, f), stg::S_OK);
    tmp = f->fileName();
    f.reset();
    EXPECT_FALSE(fs::exists(tmp));
}

TEST(CompoundFile, ShareModesBetweenOpens)
{
    TempDir dir;
    std::string path = dir.file("lib.sym");
    makeFile(path);
    std::unique_ptr<CompoundFile> writer, other;
    // An open transacted writer shuts out other writers and readers that deny writing. A reader
    // that denies nothing makes no claim against it and is let in.
    ASSERT_EQ(CompoundFile::open(path, kWriteTx, writer), stg::S_OK);
    EXPECT_EQ(CompoundFile::open(path, kWriteTx, other), stg::STG_E_SHAREVIOLATION);
    EXPECT_EQ(CompoundFile::open(path, kReadShared, other), stg::STG_E_SHAREVIOLATION);
    EXPECT_EQ(CompoundFile::open(path, STGM_READ | STGM_SHARE_DENY_NONE, other), stg::S_OK);
    other.reset();

    // The lock moves to the new file at commit.
    putStream(*writer, "A", {1});
    // The commit puts a new file in place of the old one. A lock left on the old file would no
    // longer protect the path, so the check is repeated after it.
    ASSERT_EQ(writer->commit(), stg::S_OK);
    EXPECT_EQ(CompoundFile::open(path, kWriteTx, other), stg::STG_E_SHAREVIOLATION);
    writer.reset();

    std::unique_ptr<CompoundFile> r1, r2;
    ASSERT_EQ(CompoundFile::open(path, kReadShared, r1), stg::S_OK);
    ASSERT_EQ(CompoundFile::open(path, kReadShared, r2), stg::S_OK);
    // Two readers hold the file together, and while they do, neither opening for writing nor
    // replacing by create may succeed.
    EXPECT_EQ(CompoundFile::open(path, kWriteTx, other), stg::STG_E_SHAREVIOLATION);
    EXPECT_EQ(CompoundFile::create(path, kWriteDirect | STGM_CREATE, other), stg::STG_E_SHAREVIOLATION);
    r1.reset();
    r2.reset();
    // Once both readers are gone the writer gets the file, so closing releases the locks.
    EXPECT_EQ(CompoundFile::open(path, kWriteTx, other), stg::S_OK);
}

TEST(CompoundFile, CommitKeepsPermissionsAndLinks)
{
    TempDir dir;
    std::string path = dir.file("lib.sym");
    makeFile(path);
    ::chmod(path.c_str(), 0640);
    // Through a symbolic link the file it points to is replaced; the link stays.
    ASSERT_EQ(::symlink(path.c_str(), dir.file("link.sym").c_str()), 0);
    {
        std::unique_ptr<CompoundFile> l;
        ASSERT_EQ(CompoundFile::open(dir.file("link.sym"), kWriteTx, l), stg::S_OK);
        putStream(*l, "ViaLink", {1});
        ASSERT_EQ(l->commit(), stg::S_OK);
    }
    EXPECT_TRUE(fs::is_symlink(dir.file("link.sym")));
    std::unique_ptr<CompoundFile> f;
    ASSERT_EQ(CompoundFile::open(path, kWriteTx, f), stg::S_OK);
    putStream(*f, "A", {1});
    ASSERT_EQ(f->commit(), stg::S_OK);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The commit swaps in a new file, so the permissions set above survive only if they are
    // carried over to it.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(dir.others({"lib.sym", "link.sym"}).empty());
    f.reset();
    ASSERT_EQ(CompoundFile::open(path, kReadShared, f), stg::S_OK);
    // One stream from the commit through the link and one from the commit by the real name: both
    // went to the same file.
    EXPECT_EQ(listing(*f).size(), 2u);
}

TEST(CompoundFile, CopyToCopiesEverything)
{
    TempDir dir;
    auto a = makeFile(dir.file("a.sym"));
    auto b = makeFile(dir.file("b.sym"));
    putStream(*a, "One", pattern(1, 10));
    std::unique_ptr<Storage> sub;
    ASSERT_EQ(a->createStorage("Sub", STGM_READWRITE, sub), stg::S_OK);
    putStream(*sub, "Two", pattern(2, 20000));
    // The copy merges into the target: an element of the same name is overwritten whatever its
    // case, and others such as "Other" stay.
    putStream(*b, "one", {9}); // same name in another case: overwritten
    putStream(*b, "Other", {8});
    ASSERT_EQ(a->copyTo(*b), stg::S_OK);
    EXPECT_EQ(getStream(*b, "One"), pattern(1, 10));
    EXPECT_EQ(getStream(*b, "Other"), Bytes{8});
    std::unique_ptr<Storage> bsub;
    ASSERT_EQ(b->openStorage("Sub", STGM_READ, bsub), stg::S_OK);
    EXPECT_EQ(getStream(*bsub, "Two"), pattern(2, 20000));
    // Copies are independent.
    putStream(*sub, "Two", {0});
    EXPECT_EQ(getStream(*bsub, "Two"), pattern(2, 20000));
    // Not into itself.
    EXPECT_EQ(a->copyTo(*sub), stg::STG_E_ACCESSDENIED);
    EXPECT_EQ(a->copyTo(*a), stg::STG_E_ACCESSDENIED);
    EXPECT_EQ(sub->copyTo(*a), stg::S_OK); // into an ancestor is fine
}

TEST(CompoundFile, DamagedFilesFailCleanly)
{
    TempDir dir;
    std::string good = dir.file("good.sym");
    {
        auto f = makeFile(good);
        putStream(*f, "Small", pattern(1, 300));
        putStream(*f, "Big", pattern(2, 30000));
        std::unique_ptr<Storage> sub;
        f->createStorage("Sub", STGM_READWRITE, sub);
        putStream(*sub, "Inner", pattern(3, 5000));
    }
    Bytes bytes = fileBytes(good);
    std::string bad = dir.file("bad.sym");
    // Writes the given bytes to a file and tries to read everything at its top level. Either
    // outcome is fine, a failed open or an open file whose streams give content or error marks;
    // what must not happen is a crash or an exception that escapes.
    auto tryRead = [&](const Bytes& b) {
        std::ofstream(bad, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        std::unique_ptr<CompoundFile> f;
        StgResult r = CompoundFile::open(bad, STGM_READ, f);
        if (stg::failed(r))
            return r;
        // Whatever opens must read without crashing.
        std::vector<ElementInfo> els;
        f->elements(els);
        for (const auto& e : els)
            getStream(*f, e.name);
        return r;
    };
    // Cut short at several places.
    for (std::size_t n : {std::size_t(512), std::size_t(1024), bytes.size() / 2, bytes.size() - 512})
        tryRead(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    // With 512 bytes only the header is left, without any sector it refers to, so this cut has to
    // be refused.
    EXPECT_TRUE(stg::failed(tryRead(Bytes(bytes.begin(), bytes.begin() + 512))));
    // Random damage (fixed seed).
    std::mt19937 rng(1234);
    // The standard fixes the sequence of mt19937, so a given round damages the same places in each
    // run for the same file.
    for (int i = 0; i < 300; ++i) {
        Bytes b = bytes;
        // Between 1 and 8 bytes are overwritten in a round.
        int hits = 1 + static_cast<int>(rng() % 8);
        for (int h = 0; h < hits; ++h) {
            // Odd rounds damage only the first 512 bytes, the header, and even rounds any place in
            // the file. In a file this size, random places alone would seldom hit the header.
            std::size_t at = rng() % (i % 2 ? 512 : b.size()); // header often
            b[at] = static_cast<std::uint8_t>(rng());
        }
        tryRead(b);
    }
}

TEST(CompoundFile, FullDiskDuringCommitLeavesOldFile)
{
    TempDir dir;
    std::string path = dir.file("lib.sym");
    {
        auto f = makeFile(path);
        putStream(*f, "Old", pattern(1, 3000));
    }
    Bytes before = fileBytes(path);
    // The size limit applies to a whole process, so it is set in a child and the test process
    // keeps its own.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // No file may grow past 262144 bytes, while the stream below has 2097152. With SIGXFSZ
        // ignored, a write beyond the limit fails with EFBIG instead of ending the process.
        struct rlimit lim {
            256 * 1024, 256 * 1024
        };
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::unique_ptr<CompoundFile> f;
        if (CompoundFile::open(path, kWriteTx, f) != stg::S_OK)
            ::_exit(10);
        std::unique_ptr<ByteStream> st;
        f->createStream("Huge", STGM_READWRITE | STGM_CREATE, st);
        Bytes big = pattern(5, 2 << 20);
        st->write(big.data(), big.size());
        // The failed commit has to clean up by itself: the child leaves through _exit, which runs
        // no destructors. That also keeps the child from deleting the folder, which the parent
        // still needs.
        StgResult r = f->commit();
        // Checks that the result code and the system error together give a disk-full FileError
        // that still holds EFBIG. The child ends with 0 for that, 10 if the file did not open and
        // 11 for any other error.
        FileError e = fileErrorFromStg(r, f->lastOsError(), path);
        ::_exit(r == stg::STG_E_MEDIUMFULL && e.cause() == FileCause::DiskFull && e.osError() == EFBIG ? 0 : 11);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_TRUE(dir.others({"lib.sym"}).empty()); // the partial file is gone
    std::unique_ptr<CompoundFile> f;
    ASSERT_EQ(CompoundFile::open(path, kWriteTx, f), stg::S_OK); // and nobody holds the lock
    EXPECT_EQ(getStream(*f, "Old"), pattern(1, 3000));
}

TEST(CompoundFile, KilledWriterLeavesOldFile)
{
    TempDir dir;
    std::string path = dir.file("lib.sym");
    Bytes before;
    bool killed = false;
    // A busy machine may let the writer finish before it is caught: try again then.
    for (int attempt = 0; attempt < 3 && !killed; ++attempt) {
        ::unlink(path.c_str());
        {
            auto f = makeFile(path);
            putStream(*f, "Old", pattern(1, 3000));
        }
        before = fileBytes(path);
        // Through this pipe the child reports that its streams are ready and the commit is about
        // to begin.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            std::unique_ptr<CompoundFile> f;
            if (CompoundFile::open(path, kWriteTx, f) != stg::S_OK)
                ::_exit(10);
            // 250 streams of one MiB each make the commit long enough to be caught in the middle.
            Bytes chunk = pattern(7, 1 << 20);
            for (int i = 0; i < 250; ++i) {
                std::unique_ptr<ByteStream> st;
                f->createStream("S" + std::to_string(i), STGM_READWRITE | STGM_CREATE, st);
                st->write(chunk.data(), chunk.size());
            }
            char c = 1;
            if (::write(ready[1], &c, 1) != 1)
                ::_exit(12);
            f->commit();
            ::_exit(0);
        }
        ::close(ready[1]);
        char c;
        // Blocks until the child is ready. If the child ends early, the pipe closes, the read
        // returns 0 and the test stops here.
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        // Kill it once the new file is being written, unless it ends first.
        int status = 0;
        bool ended = false;
        // Looks for a file other than lib.sym that has grown past 8 MiB, which shows that the
        // commit is under way but far from its 250 MiB, and kills the child then. The wait also
        // ends if the child finishes first.
        ASSERT_TRUE(korvalen::test::WaitForEvent([&] {
            for (const auto& n : dir.others({"lib.sym"})) {
                struct stat st {};
                if (::stat(dir.file(n).c_str(), &st) == 0 && st.st_size > (8 << 20)) {
                    ::kill(pid, SIGKILL);
                    killed = true;
                    return true;
                }
            }
            // WNOHANG returns at once with 0 while the child still runs. When it returns the pid,
            // the child has been collected, and the second waitpid below must be skipped.
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            return ended;
        }));
        if (!ended)
            ::waitpid(pid, &status, 0);
        if (killed) {
            ASSERT_TRUE(WIFSIGNALED(status));
        }
    }
    ASSERT_TRUE(killed) << "the writer always finished before it could be killed";
    // The bytes on disk have to be exactly the old ones, and the lock of the killed process must
    // not stand in the way of the new open.
    EXPECT_EQ(fileBytes(path), before);
    std::unique_ptr<CompoundFile> f;
    ASSERT_EQ(CompoundFile::open(path, kWriteTx, f), stg::S_OK);
    EXPECT_EQ(listing(*f), (std::map<std::string, ElementType>{{"Old", ElementType::Stream}}));
    EXPECT_EQ(getStream(*f, "Old"), pattern(1, 3000));
}

TEST(CompoundFile, ResultsMapToFileErrors)
{
    struct Case {
        StgResult r;
        FileCause cause;
    } cases[] = {
        {stg::STG_E_FILENOTFOUND, FileCause::FileNotFound}, {stg::STG_E_PATHNOTFOUND, FileCause::BadPath},
        {stg::STG_E_ACCESSDENIED, FileCause::AccessDenied}, {stg::STG_E_SHAREVIOLATION, FileCause::SharingViolation},
        {stg::STG_E_MEDIUMFULL, FileCause::DiskFull},       {stg::STG_E_DOCFILECORRUPT, FileCause::InvalidFile},
        {stg::STG_E_INVALIDFLAG, FileCause::Generic},
    };
    for (const auto& c : cases) {
        // The system error and the path are passed in and must come out unchanged; only the cause
        // is derived from the result code. A code without a cause of its own, such as
        // STG_E_INVALIDFLAG, becomes Generic.
        FileError e = fileErrorFromStg(c.r, ENOENT, "/x.sym");
        EXPECT_EQ(e.cause(), c.cause) << describeStg(c.r);
        EXPECT_EQ(e.osError(), ENOENT);
        EXPECT_EQ(e.path(), "/x.sym");
    }
}

// ---- Streams read from the file

// Streams opened for reading take their bytes from the file as they are
// read: interleaved reads of two streams, seeks back and reads past the end
// give the stored bytes; a reader that denies nothing keeps reading the file
// it opened after a commit elsewhere replaced it; a destroyed element's
// reader fails cleanly.
TEST(CompoundFile, ReadStreamsTakeTheirBytesFromTheFile)
{
    TempDir dir;
    const std::string path = dir.file("lib.sym");
    // Two streams of 3 MiB, the second 17 bytes longer so that its last sector is only partly
    // used, and one small enough for the small sectors.
    const Bytes a = pattern(1, 3 << 20), b = pattern(2, (3 << 20) + 17), small = pattern(3, 300);
    {
        auto f = makeFile(path);
        putStream(*f, "A", a);
        putStream(*f, "B", b);
        putStream(*f, "Small", small);
        putStream(*f, "Empty", {});
    }
    std::unique_ptr<CompoundFile> f;
    // Denying nothing is what lets the writer below open and commit while this file is still being
    // read.
    ASSERT_EQ(CompoundFile::open(path, STGM_READ | STGM_SHARE_DENY_NONE, f), stg::S_OK);
    std::unique_ptr<ByteStream> sa, sb;
    ASSERT_EQ(f->openStream("A", STGM_READ, sa), stg::S_OK);
    ASSERT_EQ(f->openStream("B", STGM_READ, sb), stg::S_OK);
    EXPECT_EQ(sa->length(), a.size());
    EXPECT_EQ(sb->length(), b.size());

    // A commit elsewhere replaces the file while these streams are open.
    {
        std::unique_ptr<CompoundFile> writer;
        ASSERT_EQ(CompoundFile::open(path, kWriteTx, writer), stg::S_OK);
        putStream(*writer, "A", pattern(9, 10));
        ASSERT_EQ(writer->commit(), stg::S_OK);
    }

    Bytes gotA(a.size()), gotB(b.size());
    std::size_t atA = 0, atB = 0;
    // The piece is no multiple of 512, so reads begin and end inside sectors. The two streams use
    // different sizes and take turns, so each must keep its own position.
    const std::size_t chunk = 99991;
    while (atA < a.size() || atB < b.size()) {
        atA += sa->read(gotA.data() + atA, std::min(chunk, a.size() - atA));
        atB += sb->read(gotB.data() + atB, std::min(chunk + 5, b.size() - atB));
    }
    EXPECT_TRUE(gotA == a);
    EXPECT_TRUE(gotB == b);
    char past[4];
    EXPECT_EQ(sa->read(past, sizeof past), 0u);

    // A step back after the end was reached: the bytes must again come from offset 12345.
    sa->seek(12345);
    Bytes back(1000);
    ASSERT_EQ(sa->read(back.data(), back.size()), back.size());
    EXPECT_TRUE(std::equal(back.begin(), back.end(), a.begin() + 12345));
    // Only two bytes remain, so a request for four returns 2 without an error.
    sb->seek(b.size() - 2);
    EXPECT_EQ(sb->read(past, sizeof past), 2u);
    EXPECT_EQ(getStream(*f, "Small"), small);
    EXPECT_EQ(getStream(*f, "Empty"), Bytes{});
    sa.reset();
    sb.reset();
    f.reset();

    ASSERT_EQ(CompoundFile::open(path, kWriteTx, f), stg::S_OK);
    // Reads nothing before the element is destroyed, so the failure must come from the first read
    // itself.
    ASSERT_EQ(f->openStream("B", STGM_READ, sb), stg::S_OK);
    ASSERT_EQ(f->destroyElement("B"), stg::S_OK);
    EXPECT_THROW(sb->read(past, 1), FileError);
}

// ---- The one-pass writer

namespace {

// Writes the streams (name, bytes) in order through the writer in pieces of
// `piece` bytes and commits.
StgResult writeWithWriter(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& streams,
                          std::size_t piece)
{
    // Returns the first result that is not S_OK; the writer is then destroyed without a commit. An
    // empty stream is created but never written to. The piece size must be above 0, or the loop
    // over the bytes would not advance.
    std::unique_ptr<CompoundFileWriter> w;
    if (StgResult r = CompoundFileWriter::create(path, w); r != stg::S_OK)
        return r;
    for (const auto& [name, data] : streams) {
        std::unique_ptr<ByteStream> st;
        if (StgResult r = w->createStream(name, st); r != stg::S_OK)
            return r;
        for (std::size_t at = 0; at < data.size(); at += piece)
            st->write(data.data() + at, std::min(piece, data.size() - at));
    }
    return w->commit();
}

} // namespace

// A root of one stream: the writer's file is byte for byte the one a
// committed CompoundFile holds, whatever pieces the bytes came in (the
// sizes around the small-stream limit and a multi-sector stream).
TEST(CompoundFileWriter, OneStreamGivesTheBytesOfACommittedFile)
{
    TempDir dir;
    struct Case {
        std::size_t size;
        std::size_t piece;
    };
    // The sizes 4095, 4096 and 4097 surround the small-stream limit. The pieces do not fit the
    // sizes evenly in some cases: 70000 bytes go out as 65539 and 4461.
    const Case cases[] = {{0, 1}, {1, 1}, {4095, 7}, {4096, 4096}, {4097, 100}, {70000, 65539}, {3 << 20, 1 << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes data = pattern(static_cast<int>(c.size % 251), c.size);
        const std::string reference = dir.file("reference.grf"), written = dir.file("written.grf");
        {
            // The reference comes from the other path to a file: a transacted CompoundFile that
            // gets the same stream and is committed.
            auto f = makeFile(reference, kWriteTx | STGM_CREATE);
            putStream(*f, "Contents", data);
            ASSERT_EQ(f->commit(), stg::S_OK);
        }
        ASSERT_EQ(writeWithWriter(written, {{"Contents", data}}, c.piece), stg::S_OK);
        // The comparison covers the whole file, so sector layout, directory and padding have to
        // agree, not just the content of the stream.
        EXPECT_TRUE(fileBytes(written) == fileBytes(reference));
        std::unique_ptr<CompoundFile> f;
        ASSERT_EQ(CompoundFile::open(written, kReadShared, f), stg::S_OK);
        EXPECT_TRUE(getStream(*f, "Contents") == data);
        f.reset();
        ::unlink(reference.c_str());
        ::unlink(written.c_str());
    }
    // Both files were unlinked in each round, so anything found now would be a temporary that was
    // not removed.
    EXPECT_TRUE(dir.others({}).empty());
}

TEST(CompoundFileWriter, SeveralStreamsReadBackAndOpenInOlefile)
{
    TempDir dir;
    const std::string path = dir.file("many.grf");
    // The names are given out of order and with different sizes. The writer takes streams as they
    // come, yet each must be found by name afterwards.
    const std::vector<std::pair<std::string, Bytes>> streams = {
        {"Zeta", pattern(1, 70000)}, {"Alpha", pattern(2, 100)}, {"Empty", {}}, {"R\xE9sum\xE9", pattern(3, 5000)}};
    // Pieces of 4000 bytes split "Zeta" into 17 full pieces and one of 2000.
    ASSERT_EQ(writeWithWriter(path, streams, 4000), stg::S_OK);
    std::unique_ptr<CompoundFile> f;
    ASSERT_EQ(CompoundFile::open(path, kReadShared, f), stg::S_OK);
    EXPECT_EQ(listing(*f).size(), streams.size());
    for (const auto& [name, data] : streams)
        EXPECT_TRUE(getStream(*f, name) == data) << name;
    f.reset();
    ASSERT_TRUE(haveOlefile()) << "python3-olefile is not installed; tools/install-deps.sh installs it";
    EXPECT_EQ(checkWithOlefile(dir, path, std::map<std::string, Bytes>(streams.begin(), streams.end())), "OK\n");
}

// Until the commit the target is untouched and locked against other
// writers and readers that deny writing; a writer that ends without a commit
// leaves no file of its own behind, and makes none where there was none.
TEST(CompoundFileWriter, TargetStaysAsItWasUntilTheCommit)
{
    TempDir dir;
    const std::string path = dir.file("lib.grf");
    {
        auto f = makeFile(path);
        putStream(*f, "Old", pattern(1, 3000));
    }
    const Bytes before = fileBytes(path);
    std::unique_ptr<CompoundFile> other;
    std::unique_ptr<CompoundFileWriter> second;
    {
        std::unique_ptr<CompoundFileWriter> w;
        ASSERT_EQ(CompoundFileWriter::create(path, w), stg::S_OK);
        std::unique_ptr<ByteStream> st;
        ASSERT_EQ(w->createStream("Contents", st), stg::S_OK);
        const Bytes data = pattern(2, 100000);
        st->write(data.data(), data.size());
        // The 100000 bytes have been handed to the writer by now, but the target must not show any
        // of them.
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_EQ(CompoundFile::open(path, kWriteTx, other), stg::STG_E_SHAREVIOLATION);
        EXPECT_EQ(CompoundFile::open(path, kReadShared, other), stg::STG_E_SHAREVIOLATION);
        EXPECT_EQ(CompoundFileWriter::create(path, second), stg::STG_E_SHAREVIOLATION);
        // A reader that denies nothing is let in during the save and still finds the old stream.
        ASSERT_EQ(CompoundFile::open(path, STGM_READ | STGM_SHARE_DENY_NONE, other), stg::S_OK);
        EXPECT_EQ(getStream(*other, "Old"), pattern(1, 3000));
        other.reset();
        // Ends here without a commit; its stream handle fails afterwards.
        w.reset();
        // The stream handle outlives its writer here. It must throw on use instead of reaching
        // into the destroyed writer.
        EXPECT_THROW(st->write("x", 1), FileError);
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_TRUE(dir.others({"lib.grf"}).empty());
    ASSERT_EQ(CompoundFile::open(path, kWriteTx, other), stg::S_OK) << "nobody holds the lock";
    other.reset();

    // A reader that denies writing refuses the writer.
    ASSERT_EQ(CompoundFile::open(path, kReadShared, other), stg::S_OK);
    // The lock works in the other direction too: an open reader that denies writing keeps a new
    // writer from starting.
    EXPECT_EQ(CompoundFileWriter::create(path, second), stg::STG_E_SHAREVIOLATION);
    other.reset();

    {
        // Created and dropped without a commit at a path that had no file. The path must stay
        // empty, unlike with CompoundFile::create, which makes its new file at once.
        std::unique_ptr<CompoundFileWriter> w;
        ASSERT_EQ(CompoundFileWriter::create(dir.file("new.grf"), w), stg::S_OK);
    }
    EXPECT_FALSE(fs::exists(dir.file("new.grf")));
    EXPECT_TRUE(dir.others({"lib.grf"}).empty());
}

// What the writer refuses, each with its result or a FileError.
TEST(CompoundFileWriter, RefusesWhatItCannotDo)
{
    TempDir dir;
    std::unique_ptr<CompoundFileWriter> w;
    EXPECT_EQ(CompoundFileWriter::create("", w), stg::STG_E_INVALIDNAME);
    EXPECT_EQ(CompoundFileWriter::create(dir.file("no/such/folder.grf"), w), stg::STG_E_PATHNOTFOUND);
    // A failed create leaves the pointer null.
    EXPECT_FALSE(w);
    ASSERT_EQ(CompoundFileWriter::create(dir.file("rules.grf"), w), stg::S_OK);
    std::unique_ptr<ByteStream> first, st;
    EXPECT_EQ(w->createStream("", st), stg::STG_E_INVALIDNAME);
    EXPECT_EQ(w->createStream("a/b", st), stg::STG_E_INVALIDNAME);
    EXPECT_EQ(w->createStream(std::string(32, 'x'), st), stg::STG_E_INVALIDNAME);
    ASSERT_EQ(w->createStream("Contents", first), stg::S_OK);
    first->write("abc", 3);
    EXPECT_EQ(first->position(), 3u);
    EXPECT_EQ(first->length(), 3u);
    char c;
    // The stream is written in one pass, so bytes already given out can be neither read nor
    // revisited. A seek is accepted only to the current position, here 3, and the length cannot be
    // cut.
    EXPECT_THROW(first->read(&c, 1), FileError);
    EXPECT_THROW(first->seek(1), FileError);
    EXPECT_NO_THROW(first->seek(3));
    EXPECT_THROW(first->setLength(1), FileError);
    EXPECT_EQ(w->createStream("CONTENTS", st), stg::STG_E_FILEALREADYEXISTS);
    // Starting a stream ends the one before it, so only the newest handle can write. The name must
    // also differ from the earlier ones without regard to case, as the refused "CONTENTS" shows.
    ASSERT_EQ(w->createStream("Next", st), stg::S_OK);
    EXPECT_THROW(first->write("d", 1), FileError) << "the first stream has ended";
    st->write("xy", 2);
    ASSERT_EQ(w->commit(), stg::S_OK);
    EXPECT_THROW(st->write("z", 1), FileError);
    // A writer is good for one commit. After it the open handle throws, and both a second commit
    // and a new stream report STG_E_REVERTED.
    EXPECT_EQ(w->commit(), stg::STG_E_REVERTED);
    EXPECT_EQ(w->createStream("Late", st), stg::STG_E_REVERTED);

    std::unique_ptr<CompoundFile> f;
    ASSERT_EQ(CompoundFile::open(dir.file("rules.grf"), kReadShared, f), stg::S_OK);
    EXPECT_EQ(getStream(*f, "Contents"), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(getStream(*f, "Next"), (Bytes{'x', 'y'}));
}

// A file that appears at a new target while it is written is never
// replaced; an existing target keeps its permissions, and a link stays a
// link to the file that is replaced.
TEST(CompoundFileWriter, CommitNeverReplacesAFileThatAppearedAndKeepsModeAndLinks)
{
    TempDir dir;
    const std::string fresh = dir.file("fresh.grf");
    std::unique_ptr<CompoundFileWriter> w;
    ASSERT_EQ(CompoundFileWriter::create(fresh, w), stg::S_OK);
    std::unique_ptr<ByteStream> st;
    ASSERT_EQ(w->createStream("Contents", st), stg::S_OK);
    // The target did not exist when the writer was created and turns up before the commit, which
    // must then give way to it.
    writeFileBytes(fresh, "someone else's");
    EXPECT_EQ(w->commit(), stg::STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(fileBytes(fresh), (Bytes{'s', 'o', 'm', 'e', 'o', 'n', 'e', ' ', 'e', 'l', 's', 'e', '\'', 's'}));
    // The writer is still alive at this point, so the refused commit itself must have removed its
    // temporary.
    EXPECT_TRUE(dir.others({"fresh.grf"}).empty());

    const std::string path = dir.file("lib.grf");
    makeFile(path);
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(::symlink(path.c_str(), dir.file("link.grf").c_str()), 0);
    // Written through the link, with the results checked on the file behind it.
    ASSERT_EQ(writeWithWriter(dir.file("link.grf"), {{"ViaLink", {1}}}, 1), stg::S_OK);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.grf")));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    std::unique_ptr<CompoundFile> f;
    ASSERT_EQ(CompoundFile::open(path, kReadShared, f), stg::S_OK);
    // The writer replaces the whole content of an existing target; it does not add to the streams
    // already there.
    EXPECT_EQ(listing(*f), (std::map<std::string, ElementType>{{"ViaLink", ElementType::Stream}}));
    EXPECT_TRUE(dir.others({"fresh.grf", "lib.grf", "link.grf"}).empty());
}

// A full disk while the bytes go out: the write or the commit fails with a
// disk-full error, the old file stays whole and the new one is gone.
TEST(CompoundFileWriter, FullDiskLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("lib.grf");
    {
        auto f = makeFile(path);
        putStream(*f, "Old", pattern(1, 3000));
    }
    const Bytes before = fileBytes(path);
    // As in the test of CompoundFile above, the size limit is confined to a child process.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {
            256 * 1024, 256 * 1024
        };
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::unique_ptr<CompoundFileWriter> w;
        std::unique_ptr<ByteStream> st;
        if (CompoundFileWriter::create(path, w) != stg::S_OK || w->createStream("Contents", st) != stg::S_OK)
            ::_exit(10);
        const Bytes big = pattern(5, 2 << 20);
        // The bytes may reach the limit during the write or only at the commit. Either is accepted
        // if it reports a full disk with EFBIG; 10 stands for a failed start, 11 for a wrong error
        // from the write and 12 for a wrong result of the commit.
        try {
            st->write(big.data(), big.size());
        } catch (const FileError& e) {
            ::_exit(e.cause() == FileCause::DiskFull && e.osError() == EFBIG ? 0 : 11);
        }
        const StgResult r = w->commit();
        ::_exit(r == stg::STG_E_MEDIUMFULL && w->lastOsError() == EFBIG ? 0 : 12);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fileBytes(path), before);
    // The child left without running destructors, so the unfinished file must have been removed
    // when the error occurred.
    EXPECT_TRUE(dir.others({"lib.grf"}).empty());
    std::unique_ptr<CompoundFile> f;
    ASSERT_EQ(CompoundFile::open(path, kWriteTx, f), stg::S_OK);
    EXPECT_EQ(getStream(*f, "Old"), pattern(1, 3000));
}

// A writer killed while it wrote leaves its new file behind; the next save
// of the same file removes it, while the new file of a writer still at work
// and the user's own files of a like name stay.
TEST(CompoundFileWriter, TheNextSaveRemovesWhatAKilledWriterLeft)
{
    TempDir dir;
    const std::string path = dir.file("lib.grf");
    {
        auto f = makeFile(path);
        putStream(*f, "Old", pattern(1, 3000));
    }
    const Bytes before = fileBytes(path);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        std::unique_ptr<CompoundFileWriter> w;
        std::unique_ptr<ByteStream> st;
        if (CompoundFileWriter::create(path, w) != stg::S_OK || w->createStream("Contents", st) != stg::S_OK)
            ::_exit(10);
        const Bytes big = pattern(3, 4 << 20);
        // After these 4 MiB the child reports through the pipe and then sleeps in pause, so it is
        // killed with its new file begun and never committed.
        st->write(big.data(), big.size());
        char c = 1;
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(11);
        ::pause();
        ::_exit(12);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    // Taken while the child is alive and after its report, so the list holds exactly the new file
    // it is working on.
    const std::vector<std::string> left_while_writing = dir.others({"lib.grf"});
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(left_while_writing.size(), 1u);
    const std::string left = left_while_writing.front();
    // rfind with position 0 tests for a prefix: the temporary is hidden and carries the name of
    // its target.
    EXPECT_EQ(left.rfind(".lib.grf.saving-", 0), 0u) << left;
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(dir.others({"lib.grf"}), std::vector<std::string>{left});

    // The user's files whose names are like a temporary's.
    const std::vector<std::string> users = {".lib.grf.saving-notes.txt", ".lib.grf.bak", ".lib2.grf.saving-abcdef"};
    for (const std::string& name : users)
        writeFileBytes(dir.file(name), "mine");
    // A writer at work on a new file beside it.
    std::unique_ptr<CompoundFileWriter> busy;
    ASSERT_EQ(CompoundFileWriter::create(dir.file("other.grf"), busy), stg::S_OK);
    std::vector<std::string> known = users;
    known.push_back("lib.grf");
    known.push_back(left);
    // With the known names taken out, what remains is the temporary of the busy writer, whose
    // random name is learned this way.
    const std::vector<std::string> busy_files = dir.others(known);
    ASSERT_EQ(busy_files.size(), 1u);

    std::unique_ptr<CompoundFileWriter> w;
    std::unique_ptr<ByteStream> st;
    ASSERT_EQ(CompoundFileWriter::create(path, w), stg::S_OK);
    // The clean-up belongs to creating the writer, not to its commit.
    EXPECT_FALSE(fs::exists(dir.file(left))) << "the killed writer's file is gone once a save begins";
    ASSERT_EQ(w->createStream("Contents", st), stg::S_OK);
    st->write("new", 3);
    ASSERT_EQ(w->commit(), stg::S_OK);
    // Takes the killed writer's file off the list of known names, so it would show up as an extra
    // file below if it were still there.
    known.pop_back();
    EXPECT_EQ(dir.others(known), busy_files) << "the busy writer's file stays";
    for (const std::string& name : users)
        EXPECT_EQ(fileBytes(dir.file(name)), (Bytes{'m', 'i', 'n', 'e'})) << name;
    // The busy writer was left alone: it completes its own file.
    ASSERT_EQ(busy->createStream("Contents", st), stg::S_OK);
    ASSERT_EQ(busy->commit(), stg::S_OK);
    EXPECT_TRUE(fs::exists(dir.file("other.grf")));
}

// Opening a file removes the new files that killed saves of it left (a
// hidden ".NAME.saving-" and six characters that nobody holds), whatever
// the open is for; the new file of a save still at work (locked), a
// killed save's file of another document and the user's files of a like
// name stay.
TEST(CompoundFileWriter, OpeningAFileRemovesWhatAKilledSaveOfItLeft)
{
    // The clean-up must not depend on the mode, so a plain reader does it as well as a writer.
    const std::pair<const char*, std::uint32_t> opens[] = {
        {"read", STGM_READ | STGM_SHARE_DENY_WRITE},
        {"read, sharing", STGM_READ | STGM_SHARE_DENY_NONE},
        {"write", kWriteTx},
    };
    for (const auto& [what, mode] : opens) {
        SCOPED_TRACE(what);
        TempDir dir;
        const std::string path = dir.file("lib.grf");
        {
            auto f = makeFile(path);
            putStream(*f, "Old", pattern(1, 3000));
        }
        // Six letters or digits follow "saving-" and nobody locks the file, so it counts as left
        // behind.
        const std::string abandoned = ".lib.grf.saving-Ab12Cd";
        const std::string busy = ".lib.grf.saving-Zz99Yy";
        // The first has the right form and is spared only because of its lock. The others differ
        // in name: more than six characters at the end, no "saving-" part, or another document.
        const std::vector<std::string> kept = {busy, ".lib.grf.saving-notes.txt", ".lib.grf.bak", ".lib.grf.Ab12Cd",
                                               ".lib2.grf.saving-abcdef"};
        writeFileBytes(dir.file(abandoned), std::string(4096, 'x'));
        for (const std::string& name : kept)
            writeFileBytes(dir.file(name), "mine");
        // A save at work holds its new file locked.
        const int held = ::open(dir.file(busy).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

        std::unique_ptr<CompoundFile> f;
        ASSERT_EQ(CompoundFile::open(path, mode, f), stg::S_OK);
        EXPECT_FALSE(fs::exists(dir.file(abandoned))) << "the killed save's file is still there";
        for (const std::string& name : kept)
            EXPECT_EQ(fileBytes(dir.file(name)), (Bytes{'m', 'i', 'n', 'e'})) << name;
        EXPECT_EQ(getStream(*f, "Old"), pattern(1, 3000));
        ::close(held);
    }
}
