/*
 * Runs the check command in-process on freshly made files and compares its exit code, its printed
 * text and the file's bytes afterwards. Each table case builds its own input through a function,
 * then passes the path with or without the repair option. The byte comparison is left out only for
 * a repair that ends Sound, the one outcome allowed to change the file.
 */
#include "pcbbridge/ddb_check_command.h"
#include "pcbbridge/ddb_element.h"
#include "pcbbridge/tests/ddb_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace ddb;
using namespace ddbtest;

namespace {

// Elements hold 0, 10, 20 and so on up to 290 integers, so the records differ widely in length.
// The database is closed before the path is returned, because callers go on to alter the file's
// bytes directly.
std::string checkSoundBase(const std::string& name)
{
    std::string path = ScratchPath(name);
    DdbAccess access;
    int h = access.OpenDatabase(path, DdbOpenMode::Create);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(access.ElementCreate(h, 850, "p" + std::to_string(i), false), 0);
        for (int k = 0; k < i * 10; ++k)
            access.PutInt(h, k);
        EXPECT_EQ(access.ElementFinish(h), 0);
    }
    EXPECT_EQ(access.CloseDatabase(h), 0);
    return path;
}

// Rewrites the whole file with one byte changed. The offset must lie inside the file, as string
// indexing does not check it.
void setByte(const std::string& path, std::size_t at, char value)
{
    std::string bytes = ReadBytes(path);
    bytes[at] = value;
    WriteBytes(path, bytes);
}

} // namespace

TEST(DdbCheckCommandTest, ExitCodesSayWhatWasFound)
{
    struct Case {
        const char* what;
        std::function<std::string()> file; // made for the case
        bool repair;
        DdbCheckExit exit;
        const char* said;
    };
    auto flagged = [] {
        std::string path = checkSoundBase("flagged.ddb");
        setByte(path, 152, 1);
        return path;
    };
    // Has the flag byte set as well as a broken index, so the Damaged result shows that damage
    // outranks the flags, and that a repair leaves the flags of a damaged file alone.
    auto damaged = [] {
        std::string path = checkSoundBase("damaged.ddb");
        // Block n starts at byte n * 512, so this is the last byte of the root's block: for a root
        // in block 2, byte 1535.
        setByte(path, static_cast<std::size_t>(ReadHeader(path).index_root) * 512 + 511, 0x20);
        setByte(path, 152, 1);
        return path;
    };
    const Case cases[] = {
        {"sound", [] { return checkSoundBase("sound.ddb"); }, false, DdbCheckExit::Sound, "sound, 30 elements"},
        {"flags set", flagged, false, DdbCheckExit::Flagged, "note: the header's flags are set"},
        {"flags cleared", flagged, true, DdbCheckExit::Sound, "flags cleared"},
        {"damage", damaged, false, DdbCheckExit::Damaged, "damage: index node"},
        {"damage is not repaired", damaged, true, DdbCheckExit::Damaged, "damage: index node"},
        {"no such file", [] { return ScratchPath("absent.ddb"); }, false, DdbCheckExit::Unusable, "cannot be opened"},
        {"no database",
         [] {
             std::string path = ScratchPath("text.ddb");
             // 600 bytes more than fill a 512-byte header block, so the file is not merely too
             // short to have one.
             WriteBytes(path, std::string(600, 'x'));
             return path;
         },
         true, DdbCheckExit::Unusable, "cannot be read"},
    };
    for (const Case& c : cases) {
        std::string path = c.file();
        std::string before = ReadBytes(path);
        std::ostringstream out;
        std::ostringstream err;
        std::vector<std::string> arguments = {path};
        if (c.repair)
            arguments.insert(arguments.begin(), "--repair");
        EXPECT_EQ(RunDdbCheck(arguments, out, err), c.exit) << c.what << "\n" << out.str();
        EXPECT_NE(out.str().find(c.said), std::string::npos) << c.what << "\n" << out.str();
        if (c.exit != DdbCheckExit::Sound || !c.repair) {
            EXPECT_TRUE(ReadBytes(path) == before) << c.what << ": left as it was";
        }
    }
    // The file is built anew with its flags set; the second run, without the option, shows that
    // the repair lasted.
    std::string repaired = flagged();
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunDdbCheck({"--repair", repaired}, out, err), DdbCheckExit::Sound);
    EXPECT_EQ(RunDdbCheck({repaired}, out, err), DdbCheckExit::Sound) << "the repaired file opens";
}

TEST(DdbCheckCommandTest, UsageAndHelp)
{
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunDdbCheck({"--help"}, out, err), DdbCheckExit::Sound);
    EXPECT_NE(out.str().find("usage: ddbcheck"), std::string::npos);
    EXPECT_EQ(RunDdbCheck({}, out, err), DdbCheckExit::Unusable);
    EXPECT_EQ(RunDdbCheck({"--fast", "x.ddb"}, out, err), DdbCheckExit::Unusable);
    EXPECT_NE(err.str().find("unknown option '--fast'"), std::string::npos);
}
