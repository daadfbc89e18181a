// Registry tests. Started as "--child-writer <hive file> <tag> <count>" the
// program writes values into a hive instead of running the tests (the second
// process of the concurrent-writers test).
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/records.h"
#include "platform/registry.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Reads in binary mode so that CR LF and NUL bytes come back unchanged. A file that cannot be
// opened gives the same empty string as an empty file, so a missing hive file shows up as a failed
// comparison, not as an error here.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The temporary stream is destroyed at the end of the statement, so the data is flushed and the
// file closed before a following restart() reads it. Former content is replaced. Missing folders
// are not created and a failed write is not reported, so the folder has to exist beforehand.
void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

std::string allBytes()
{
    std::string s;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end. The first byte is NUL, so the result only survives where the length is carried along
    // and not taken from a terminator.
    for (int b = 0; b < 256; ++b)
        s += static_cast<char>(b);
    return s;
}

// Points the three hives at files below a fresh temporary folder for each test, so tests neither
// see one another's values nor write to the default hive files. A test that changes a hive path or
// a process-wide setting itself relies on TearDown or has to put it back.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "korvalen-registry-XXXXXX").string();
        // mkdtemp replaces the X's in place, which is why it gets the string's own writable
        // buffer. If it fails, the fatal assertion skips the test body, and TearDown runs with
        // dir_ still empty.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // Neither config/Korvalen nor root/etc exists yet. The registry creates the folders on its
        // first write, but a test that calls writeFile before that has to create them itself.
        userFile_ = dir_ + "/config/Korvalen/user.reg";
        setHiveFile(RegHive::CurrentUser, userFile_);
        setHiveFile(RegHive::LocalMachine, dir_ + "/root/etc/machine.reg");
        setHiveFile(RegHive::ClassesRoot, dir_ + "/root/etc/classes.reg");
    }
    void TearDown() override
    {
        // An empty path takes a hive back to its default location, which DefaultHiveLocations
        // relies on too. This happens before the folder is removed, so no hive is left pointing
        // into a deleted folder.
        for (RegHive h : {RegHive::CurrentUser, RegHive::LocalMachine, RegHive::ClassesRoot})
            setHiveFile(h, "");
        // With an error code, a failed removal does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // As a new process would see the files.
    void restart() { reloadRegistry(); }
    RegKey user() { return RegKey::root(RegHive::CurrentUser); }

    std::string dir_;
    std::string userFile_;
};

} // namespace

TEST_F(RegistryTest, ValuesSurviveRestartInOrderAndByteExact)
{
    RegKey k = user().create("software\\Korvalen\\Trova5\\Preferences");
    ASSERT_TRUE(k);
    std::vector<std::uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // Puts the characters that mean something in the file format into one name: quote, backslash,
    // equals sign, brackets, percent, semicolon and a line break, plus a byte beyond ASCII. If one
    // of them were written without an escape, the line would be read back differently or the file
    // rejected.
    const std::string oddName = "name \"q\" \\ = [x] %41 ;\n\xE9";
    ASSERT_EQ(k.setString("Zeta", "last letter"), RegError::Success);
    ASSERT_EQ(k.setDword("alpha", 0xDEADBEEF), RegError::Success);
    ASSERT_EQ(k.setBinary("Window0", bytes), RegError::Success);
    ASSERT_EQ(k.setString("", "default text"), RegError::Success);
    ASSERT_EQ(k.setString("AllBytes", allBytes()), RegError::Success);
    ASSERT_EQ(k.setString(oddName, ""), RegError::Success);
    // A null pointer is accepted together with length 0. The value must still exist afterwards,
    // which the list of names below checks, since an empty value is not the same as a missing one.
    ASSERT_EQ(k.setBinary("Empty", nullptr, 0), RegError::Success);
    const std::uint8_t multi[] = {'a', 0, 'b', 0, 0};
    ASSERT_EQ(k.setValue("Multi", RegType::MultiString, multi, sizeof multi), RegError::Success);
    // Sub-keys in the order written, with awkward names.
    for (const char* name : {"Zulu", "alpha", "Mid [1] %", "caf\xE9 bar"})
        ASSERT_TRUE(k.create(name));

    restart();
    // Opened anew after the reload, so the checks below see what was parsed from the file and not
    // what the writes left in memory.
    RegKey r = user().open("software\\Korvalen\\Trova5\\Preferences");
    ASSERT_TRUE(r);
    std::vector<RegValue> values = r.values();
    std::vector<std::string> names;
    for (const auto& v : values)
        names.push_back(v.name);
    // The expected order is that of the writes. The default value, whose name is empty, stands
    // fourth because it was set fourth; a sorted listing would move it to the front.
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "alpha", "Window0", "", "AllBytes", oddName, "Empty", "Multi"}));
    EXPECT_EQ(r.getString("Zeta"), "last letter");
    EXPECT_EQ(r.getDword("ALPHA"), 0xDEADBEEFu);
    EXPECT_EQ(r.getBytes("window0"), bytes);
    EXPECT_EQ(r.getString(""), "default text");
    EXPECT_EQ(r.getString("AllBytes"), allBytes());
    EXPECT_EQ(r.getString(oddName), "");
    EXPECT_EQ(r.getBytes("Empty"), std::vector<std::uint8_t>{});
    RegValue m;
    ASSERT_EQ(r.query("multi", m), RegError::Success);
    EXPECT_EQ(m.type, RegType::MultiString);
    EXPECT_EQ(m.data, std::vector<std::uint8_t>(multi, multi + sizeof multi));
    EXPECT_EQ(r.subKeys(), (std::vector<std::string>{"Zulu", "alpha", "Mid [1] %", "caf\xE9 bar"}));

    // Rewriting a value keeps its place; the file stays plain ASCII text.
    ASSERT_EQ(k.setDword("Zeta", 5), RegError::Success);
    restart();
    EXPECT_EQ(user().open("software\\Korvalen\\Trova5\\Preferences").values().front().name, "Zeta");
    EXPECT_EQ(user().open("software\\Korvalen\\Trova5\\Preferences").getDword("Zeta"), 5u);
    // With a signed char, bytes from 0x80 up are negative and fail the lower bound; with an
    // unsigned one they fail the upper. The cast to int prints the offending byte as a number and
    // not as a raw character.
    for (char c : readFile(userFile_))
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

TEST_F(RegistryTest, FileFormatIsReadable)
{
    RegKey k = user().create("software\\Korvalen\\Lexmo5\\Preferences");
    k.setString("Font", "Courier \"New\"");
    k.setDword("Tabs", 42);
    k.setBinary("Pos", std::vector<std::uint8_t>{0x2c, 0, 0xff});
    // The default value is set on the parent after the sub-key was filled, yet the text below has
    // it under the parent's own heading, ahead of the deeper keys. The file follows the key tree,
    // not the order of the calls.
    user().create("software\\Korvalen").setString("", "top");
    // Levels created only on the way to a deeper key get a heading of their own, even without
    // values. Numbers are padded to eight lower-case hex digits, so 42 becomes 0000002a. The exact
    // comparison means that a change to the written format has to be made here as well.
    EXPECT_EQ(readFile(userFile_), "Korvalen registry 1\n"
                                   "\n[software]\n"
                                   "\n[software\\Korvalen]\n"
                                   "@=str:\"top\"\n"
                                   "\n[software\\Korvalen\\Lexmo5]\n"
                                   "\n[software\\Korvalen\\Lexmo5\\Preferences]\n"
                                   "\"Font\"=str:\"Courier \\\"New\\\"\"\n"
                                   "\"Tabs\"=dword:0000002a\n"
                                   "\"Pos\"=hex:2c,00,ff\n");

    // A hand-written file with comments, CR LF line ends and upper-case hex reads as well.
    writeFile(userFile_, "Korvalen registry 1\r\n; comment\r\n[A\\B%5b]\r\n\"x\"=dword:FF\r\n@=hex(2):41,42\r\n");
    restart();
    // The escape %5b in the heading stands for the bracket, so the stored name is "B[" and the
    // heading does not end early.
    RegKey b = user().open("a\\b[");
    ASSERT_TRUE(b);
    EXPECT_EQ(b.path(), "A\\B[");
    // Reading is more lenient than writing: the two digits FF are enough for 255, though the
    // writer pads to eight.
    EXPECT_EQ(b.getDword("X"), 255u);
    EXPECT_EQ(b.getString(""), "AB"); // an expandable string
}

TEST_F(RegistryTest, KeysMatchWithoutCaseAndKeepStoredCase)
{
    RegKey k = user().create("Software\\Korvalen\\Drav5");
    ASSERT_TRUE(k);
    k.setString("MainWindow", "x");
    // Starts with a failure code, so finding Success afterwards proves that open() sets it on
    // success too.
    RegError e = RegError::IoFailed;
    RegKey again = user().open("SOFTWARE\\korvalen\\DRAV5", RegAccess::Read, &e);
    ASSERT_TRUE(again);
    EXPECT_EQ(e, RegError::Success);
    EXPECT_EQ(again.path(), "Software\\Korvalen\\Drav5");
    EXPECT_EQ(again.name(), "Drav5");
    // Creating with another case opens the same key; doubled and outer backslashes are ignored.
    RegKey same = user().create("\\SOFTWARE\\\\KORVALEN\\drav5\\");
    EXPECT_EQ(same.path(), "Software\\Korvalen\\Drav5");
    EXPECT_EQ(user().open("software").subKeys(), std::vector<std::string>{"Korvalen"});
    // A value written under another case keeps its first name.
    same.setString("MAINWINDOW", "y");
    // again was opened before same wrote, and it sees the new text without being reopened. The
    // size of one shows that the other spelling did not add a second value.
    EXPECT_EQ(again.values().size(), 1u);
    EXPECT_EQ(again.values()[0].name, "MainWindow");
    EXPECT_EQ(again.getString("mainwindow"), "y");
}

TEST_F(RegistryTest, OpeningLevelByLevelAndErrors)
{
    // The maker-key walk: each level opened read-only from the one above.
    EXPECT_FALSE(RegKey::root(RegHive::LocalMachine, RegAccess::Read).open("software"));
    // Each create() returns the key for the next call, so an error at one level would carry
    // through the chain to the check of created.
    RegKey created =
        RegKey::root(RegHive::LocalMachine).create("software").create("Korvalen").create("Trova5").create("InFilters");
    ASSERT_TRUE(created);
    created.setString("Trova.SpiceFilter", "Spice output");
    RegKey walk = RegKey::root(RegHive::LocalMachine, RegAccess::Read);
    for (const char* level : {"software", "Korvalen", "Trova5", "InFilters"}) {
        // The child replaces its parent in walk, so each step starts from a handle with read
        // access only. The last one is used below to show that changes are refused.
        walk = walk.open(level, RegAccess::Read);
        ASSERT_TRUE(walk) << level;
    }
    RegValue v;
    EXPECT_EQ(walk.enumValue(0, v), RegError::Success);
    EXPECT_EQ(v.name, "Trova.SpiceFilter");
    EXPECT_EQ(v.text(), "Spice output");
    // One past the last index gives NoMoreItems, not a general error, so a caller counting up from
    // 0 can tell the end of the list from a failure.
    EXPECT_EQ(walk.enumValue(1, v), RegError::NoMoreItems);
    std::string sub;
    EXPECT_EQ(walk.enumSubKey(0, sub), RegError::NoMoreItems);

    // A read-only key refuses every change.
    EXPECT_EQ(walk.setString("x", "y"), RegError::AccessDenied);
    EXPECT_EQ(walk.deleteValue("Trova.SpiceFilter"), RegError::AccessDenied);
    RegError e = RegError::Success;
    EXPECT_FALSE(walk.create("Sub", &e));
    EXPECT_EQ(e, RegError::AccessDenied);

    // A default-constructed key stands for one that failed to open. Using it yields InvalidHandle
    // or another empty key, so a chain of calls may go on after a failure.
    RegKey closed;
    EXPECT_EQ(closed.query("x", v), RegError::InvalidHandle);
    EXPECT_FALSE(closed.open("software"));
    EXPECT_FALSE(user().open("software\\missing", RegAccess::Read, &e));
    EXPECT_EQ(e, RegError::FileNotFound);
    EXPECT_EQ(created.deleteValue("missing"), RegError::FileNotFound);
    EXPECT_EQ(created.query("missing", v), RegError::FileNotFound);
    // The size has to suit the type: two bytes do not make a Dword, and the call is refused
    // instead of padding them.
    EXPECT_EQ(created.setValue("d", RegType::Dword, "ab", 2), RegError::InvalidParameter);
    EXPECT_FALSE(user().create(std::string(256, 'k'), &e));
    EXPECT_EQ(e, RegError::InvalidParameter);

    // Hives are separate files.
    EXPECT_FALSE(user().open("software\\Korvalen\\Trova5"));
    EXPECT_FALSE(RegKey::root(RegHive::ClassesRoot).open("software"));
    EXPECT_TRUE(fs::exists(dir_ + "/root/etc/machine.reg"));
}

TEST_F(RegistryTest, DeletingKeys)
{
    RegKey app = user().create("software\\Korvalen\\Trova5");
    app.create("Preferences\\Graph").setDword("x", 1);
    app.create("Preferences2").setDword("y", 2);
    app.create("Recent File List");
    // Opened before the deletion so that the test holds a handle to a key that vanishes under it.
    RegKey graph = app.open("preferences\\graph", RegAccess::ReadWrite);
    ASSERT_TRUE(graph);

    EXPECT_EQ(app.deleteSubKey("Preferences"), RegError::AccessDenied); // it has a sub-key
    // Preferences2 has a value but no sub-keys, so deleteSubKey() takes it. Values do not block a
    // deletion; sub-keys do, and for those deleteSubKeyTree() is needed.
    EXPECT_EQ(app.deleteSubKey("Preferences2"), RegError::Success);
    EXPECT_EQ(app.deleteSubKey("Preferences2"), RegError::FileNotFound);
    EXPECT_EQ(app.deleteSubKey(""), RegError::InvalidParameter);
    EXPECT_EQ(app.deleteSubKeyTree("PREFERENCES"), RegError::Success);
    EXPECT_EQ(app.subKeys(), std::vector<std::string>{"Recent File List"});

    // The open handle of a deleted key says so.
    EXPECT_FALSE(graph.exists());
    EXPECT_EQ(graph.setDword("x", 2), RegError::KeyDeleted);
    RegValue v;
    EXPECT_EQ(graph.enumValue(0, v), RegError::KeyDeleted);
    EXPECT_FALSE(graph.create("deeper"));
    // Reloading shows that the deletion reached the file and was not just a change in memory.
    restart();
    EXPECT_FALSE(user().open("software\\Korvalen\\Trova5\\Preferences"));
}

TEST_F(RegistryTest, ProfileHelpers)
{
    const char* prog = "Drav5";
    // Nothing has been written yet, so these calls return the caller's default, and the binary
    // form, which has no default argument here, returns an empty result.
    EXPECT_EQ(getProfileString(prog, "Preferences", "Title", "none"), "none");
    EXPECT_EQ(getProfileInt(prog, "Preferences", "AutoDelete", -7), -7);
    EXPECT_FALSE(getProfileBinary(prog, "Preferences", "MainWindow"));

    WindowPlacement wp;
    wp.showCmd = 3;
    // The negative bottom edge checks that encode() and decode() keep the sign of a coordinate.
    wp.normalPosition = {10, 20, 640, -480};
    std::uint8_t raw[WindowPlacement::kSize];
    wp.encode(raw);
    EXPECT_TRUE(writeProfileBinary(prog, "Preferences", "MainWindow", raw, sizeof raw));
    // Stored in an unsigned 32-bit value, -1 is 0xFFFFFFFF; the reading side has to turn it back
    // into -1, as checked after the restart.
    EXPECT_TRUE(writeProfileInt(prog, "Preferences", "AutoDelete", -1));
    EXPECT_TRUE(writeProfileString(prog, "Preferences", "Title", "Sheet \xB5"));
    // The backslash belongs to a value name here, not to a key path, so it must not split into
    // levels. The lookup of "c:\\WORK" below finds the whole name, without regard to case.
    EXPECT_TRUE(writeProfileInt(prog, "Recent Folders", "C:\\work", 1700000000));
    restart();

    auto back = getProfileBinary(prog, "Preferences", "MainWindow");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), WindowPlacement::kSize);
    EXPECT_EQ(WindowPlacement::decode(back->data()), wp);
    EXPECT_EQ(getProfileInt(prog, "preferences", "autodelete", 0), -1);
    EXPECT_EQ(getProfileString(prog, "Preferences", "Title"), "Sheet \xB5");
    // The wrong type reads as missing, as the class library's profile calls do.
    EXPECT_EQ(getProfileInt(prog, "Preferences", "Title", 9), 9);
    EXPECT_EQ(getProfileString(prog, "Preferences", "AutoDelete", "d"), "d");
    EXPECT_FALSE(getProfileBinary(prog, "Preferences", "Title"));

    // Where the values live.
    RegKey section = user().open("software\\Korvalen\\Drav5\\Recent Folders");
    ASSERT_TRUE(section);
    EXPECT_EQ(section.getDword("c:\\WORK"), 1700000000u);
    EXPECT_EQ(profileSectionKey(prog, "Recent Folders", false).path(), "software\\Korvalen\\Drav5\\Recent Folders");

    // Deleting reports success when the entry or the whole section is already absent, so callers
    // need not check first. This differs from RegKey::deleteValue(), which returns FileNotFound.
    EXPECT_TRUE(deleteProfileEntry(prog, "Preferences", "Title"));
    EXPECT_TRUE(deleteProfileEntry(prog, "Preferences", "Title"));
    EXPECT_TRUE(deleteProfileEntry(prog, "NoSection", "Title"));
    EXPECT_EQ(getProfileString(prog, "Preferences", "Title", "gone"), "gone");
    EXPECT_TRUE(deleteProfileSection(prog, "Preferences"));
    EXPECT_TRUE(deleteProfileSection(prog, "Preferences"));
    // The last argument says whether to create the section. With false, a deleted section gives an
    // empty key and is not brought back by the lookup. An empty program name is refused even when
    // creating is allowed.
    EXPECT_FALSE(profileSectionKey(prog, "Preferences", false));
    EXPECT_FALSE(profileAppKey("", true));
    EXPECT_FALSE(writeProfileInt("", "Preferences", "x", 1));
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    const int count = 200;
    const std::string self = programPath();
    std::string error;
    // Starts this same program again; its own name and these four arguments make the argc of 5
    // that main() looks for. Both children are started before either is waited for, so that their
    // writes overlap.
    Process a = Process::start(self, {"--child-writer", userFile_, "A", std::to_string(count)}, {}, &error);
    ASSERT_TRUE(a.started()) << error;
    Process b = Process::start(self, {"--child-writer", userFile_, "B", std::to_string(count)}, {}, &error);
    ASSERT_TRUE(b.started()) << error;
    ASSERT_TRUE(a.waitForExit(korvalen::test::kEventCeilingMs));
    ASSERT_TRUE(b.waitForExit(korvalen::test::kEventCeilingMs));
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);

    // The values were written by other processes, so the hive is read from the file again before
    // counting.
    restart();
    RegKey k = user().open("software\\Korvalen\\Writers");
    ASSERT_TRUE(k);
    std::set<std::string> seen;
    for (const auto& v : k.values()) {
        EXPECT_EQ(v.text(), "value of " + v.name);
        seen.insert(v.name);
    }
    // With a count of 200 there must be 400 different names. If one process saved over a change
    // the other had just made, names would be missing here.
    EXPECT_EQ(seen.size(), 2u * count);
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(seen.count("A" + std::to_string(i)));
        EXPECT_TRUE(seen.count("B" + std::to_string(i)));
    }
    // Each writer's own values are in the order it wrote them.
    std::vector<std::string> orderA;
    for (const auto& v : k.values())
        if (v.name[0] == 'A')
            orderA.push_back(v.name);
    ASSERT_EQ(orderA.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(orderA[static_cast<std::size_t>(i)], "A" + std::to_string(i));
    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(fs::path(userFile_).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(RegistryTest, DamagedFilesReadAsEmptyAndAreKept)
{
    // This test writes its files directly before the registry has made the folder.
    fs::create_directories(fs::path(userFile_).parent_path());
    // The comment on an entry names the one fault it carries; the rest of its text is well formed,
    // so that a failure points to a single rule of the parser. The final entry holds NUL bytes and
    // is found by its index in the loop below, so that index must follow if entries are added or
    // removed.
    const char* damaged[] = {
        "REGEDIT4\n[a]\n",                                   // another format
        "Korvalen registry 1\n[a\\b\n",                      // key line without ']'
        "Korvalen registry 1\n[a\\\\b]\n",                   // empty key name
        "Korvalen registry 1\n[a%4]\n",                      // short %-escape
        "Korvalen registry 1\n[a]\n\"x\"=str:\"open\n",      // unterminated text
        "Korvalen registry 1\n[a]\n\"x\"=str:\"\\q\"\n",     // unknown escape
        "Korvalen registry 1\n[a]\n\"x\"=dword:123456789\n", // nine digits
        "Korvalen registry 1\n[a]\n\"x\"=dword:\n",
        "Korvalen registry 1\n[a]\n\"x\"=hex:1,2\n", // one-digit bytes
        "Korvalen registry 1\n[a]\n\"x\"=hex(99999999999):00\n",
        "Korvalen registry 1\n[a]\n\"x\"=qword:1\n",
        "Korvalen registry 1\n[a]\n\"x\"=str:\"a\" junk\n",
        "Korvalen registry 1\n[a]\n\"\"=str:\"a\"\n", // the default value is written @
        "Korvalen registry 1\n[a]\nx=str:\"a\"\n",
        "\x00\x01\x02garbage",
    };
    for (const char* text : damaged) {
        // The entry at index 14 begins with a NUL, where strlen would stop at 0. Its length is
        // given instead: three control bytes and the seven letters of "garbage" make 10.
        std::string content(text, text == damaged[14] ? 10 : std::strlen(text));
        writeFile(userFile_, content);
        restart();
        // Capturing starts before the first open(), because the file is loaded and the complaint
        // made on first use. The three reads that follow must not repeat it.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(user().open("a")) << text;
        EXPECT_TRUE(user().subKeys().empty()) << text;
        EXPECT_FALSE(user().open("a")) << text;
        std::string err = testing::internal::GetCapturedStderr();
        // Said once, naming the file.
        EXPECT_NE(err.find(userFile_), std::string::npos) << text;
        // The first and the last place where the path occurs are the same, so it was printed
        // exactly once.
        EXPECT_EQ(err.find(userFile_), err.rfind(userFile_)) << err;
        EXPECT_EQ(readFile(userFile_), content); // reading never changes the file
    }

    // A write moves the damaged file aside first, then another damaged one goes to .bad1.
    const std::string first = "Korvalen registry 1\n[a]\n\"x\"=bogus\n";
    writeFile(userFile_, first);
    restart();
    testing::internal::CaptureStderr();
    EXPECT_EQ(user().create("new").setDword("v", 1), RegError::Success);
    // There is no restart between these writes, so the second create() has to notice by itself
    // that the file on disk has changed. It must not save its earlier contents over the new ones.
    writeFile(userFile_, "garbage 2");
    EXPECT_EQ(user().create("newer").setDword("v", 2), RegError::Success);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(".bad"), std::string::npos);
    EXPECT_EQ(readFile(userFile_ + ".bad"), first);
    EXPECT_EQ(readFile(userFile_ + ".bad1"), "garbage 2");
    restart();
    // The key "new" was lost when the file was overwritten. Its absence shows that the later write
    // started from an empty hive and not from what was still in memory.
    EXPECT_FALSE(user().open("new"));
    EXPECT_EQ(user().open("newer").getDword("v"), 2u);

    // An empty file is an empty hive, not a damaged one.
    writeFile(userFile_, "");
    restart();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(user().subKeys().empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(RegistryTest, HiveThatCannotBeWrittenGivesAnError)
{
    // A hive whose folder cannot exist (a plain file stands in the way).
    writeFile(dir_ + "/blocker", "x");
    setHiveFile(RegHive::ClassesRoot, dir_ + "/blocker/etc/classes.reg");
    RegError e = RegError::Success;
    // The folder would have to be made below a plain file, so the write fails and create() returns
    // an empty key with the reason in e. Reading the same hive is no error: it just looks empty.
    EXPECT_FALSE(RegKey::root(RegHive::ClassesRoot).create("http\\shell", &e));
    EXPECT_EQ(e, RegError::IoFailed);
    EXPECT_EQ(RegKey::root(RegHive::ClassesRoot).setString("", "x"), RegError::IoFailed);
    EXPECT_TRUE(RegKey::root(RegHive::ClassesRoot).subKeys().empty());
    EXPECT_EQ(readFile(dir_ + "/blocker"), "x");
}

TEST_F(RegistryTest, ReadOnlyHiveFolderRefusesWrites)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    // The first write is made while the folder is still writable, so that the hive and its lock
    // file exist before the permissions are taken away.
    RegKey k = RegKey::root(RegHive::LocalMachine).create("software\\Korvalen");
    ASSERT_EQ(k.setString("QE@@@", "C:\\opt\\k"), RegError::Success);
    const std::string etc = dir_ + "/root/etc";
    ::chmod((etc + "/machine.reg.lock").c_str(), 0444);
    ::chmod(etc.c_str(), 0555);
    EXPECT_EQ(k.setString("QE@@@", "C:\\other"), RegError::AccessDenied);
    // The refused write must not leave its text behind in memory. The folder gets its write
    // permission back afterwards, as TearDown could not delete the files in it otherwise.
    EXPECT_EQ(k.getString("QE@@@"), "C:\\opt\\k");
    ::chmod(etc.c_str(), 0755);
}

TEST_F(RegistryTest, DefaultHiveLocations)
{
    // Undoes the paths set by the fixture, so that the default locations come into effect.
    for (RegHive h : {RegHive::CurrentUser, RegHive::LocalMachine, RegHive::ClassesRoot})
        setHiveFile(h, "");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because the setenv call below may invalidate the pointer from getenv. Afterwards old
    // only tells whether the variable was set at all, since an empty variable and an unset one are
    // restored differently.
    std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", (dir_ + "/xdg").c_str(), 1);
    fs::create_directories(dir_ + "/suite");
    setInstallRoot(dir_ + "/suite");
    reloadRegistry();
    EXPECT_EQ(hiveFilePath(RegHive::CurrentUser), dir_ + "/xdg/Korvalen/user.reg");
    EXPECT_EQ(hiveFilePath(RegHive::LocalMachine), dir_ + "/suite/etc/machine.reg");
    EXPECT_EQ(hiveFilePath(RegHive::ClassesRoot), dir_ + "/suite/etc/classes.reg");
    EXPECT_TRUE(writeProfileString("Lexmo5", "Preferences", "x", "y"));
    EXPECT_TRUE(fs::exists(dir_ + "/xdg/Korvalen/user.reg"));
    // The install root and the environment belong to the whole process, so both are put back for
    // the tests that follow. The reload comes last so that nothing loaded from the temporary
    // locations is kept.
    setInstallRoot("");
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    reloadRegistry();
}

int main(int argc, char** argv)
{
    // This check comes before GoogleTest is initialised, so the child process only writes and runs
    // no tests. Its exit code is the only report to the parent: 1 at the first failed write, 0
    // when all values are stored.
    if (argc == 5 && std::string(argv[1]) == "--child-writer") {
        setHiveFile(RegHive::CurrentUser, argv[2]);
        const std::string tag = argv[3];
        const int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            // The key is created anew in each round, which opens it once it exists. Both children
            // thus compete over creating the key as well as over adding values to it.
            RegKey k = RegKey::root(RegHive::CurrentUser).create("software\\Korvalen\\Writers");
            const std::string name = tag + std::to_string(i);
            if (!k || k.setString(name, "value of " + name) != RegError::Success)
                return 1;
        }
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
