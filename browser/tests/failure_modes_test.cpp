// Failure modes of parts: the stored record by data version, the weight the
// fault trees give the modes the part model makes, and "Build Net", whose
// file stays in the drawing's folder whatever the part and mode are named.
#include "fake_drawing.h"

#include "browser/netlist/failure_modes.h"
#include "browser/netlist/failure_records.h"
#include "browser/parts/failure.h"
#include "browser/parts/stream_pass.h"

#include "platform/byte_stream.h"
#include "testsupport/parts_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

using namespace browser;

namespace {

// The record is put together field by field rather than by Failure's own writer, so the reading
// test is held against a fixed layout. After the one item come the short, open and stuck
// resistances, the stuck source and the name; a note and a weight follow only when asked for.
std::vector<std::uint8_t> ModeRecordBytes(std::int32_t version, bool withNoteAndWeight)
{
    Failed_params item;
    item.key = 3;
    item.kind = fkind::OpenStuck;
    item.text1 = "100Meg,10";
    item.text2 = "V=0";
    platform::MemoryStream ms;
    platform::Archive ar(ms, platform::Archive::Store);
    const BrowserStreamPass pass = partstest::PassOfVersion(version);
    platform::ArchivePassScope scope(ar, pass);
    ar.writeUniqueObjectStart(Failure::kClass);
    ar.writeCount(1);
    ar.writeObject(&item);
    ar << std::string(".2") << std::string("1G") << std::string("5") << std::string("V=1") << std::string("leak");
    if (withNoteAndWeight)
        ar << std::string("worn seal") << std::string("3m");
    ar.close();
    return ms.data();
}

// A set compares equal whatever order the directory gives its entries in. Folders count too, but
// what they hold is not looked at.
std::set<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

TEST(FailureModes, RecordsBeforeVersionEightHaveNoDescriptionOrWeight)
{
    // Versions 7 and 8 lie on the two sides of the change, so an off-by-one in the version test
    // fails on one of them.
    struct {
        std::int32_t version;
        bool withNoteAndWeight;
    } const cases[] = {{7, false}, {8, true}, {24, true}};
    for (const auto& c : cases) {
        const auto bytes = ModeRecordBytes(c.version, c.withNoteAndWeight);
        platform::MemoryStream ms(bytes);
        platform::Archive ar(ms, platform::Archive::Load);
        const BrowserStreamPass pass = partstest::PassOfVersion(c.version);
        platform::ArchivePassScope scope(ar, pass);
        auto mode = ar.readOwnedObject<Failure>();
        // Nothing may be left over: a reader that skipped the last two texts in version 8 would
        // leave their bytes here.
        EXPECT_EQ(ar.remainingBytes(), 0u) << c.version;
        EXPECT_EQ(mode->shortResistance, ".2");
        EXPECT_EQ(mode->openResistance, "1G");
        EXPECT_EQ(mode->stuckResistance, "5");
        EXPECT_EQ(mode->stuckSource, "V=1");
        EXPECT_EQ(mode->name, "leak");
        EXPECT_EQ(mode->note, c.withNoteAndWeight ? "worn seal" : "") << c.version;
        EXPECT_EQ(mode->weight, c.withNoteAndWeight ? "3m" : "") << c.version;
        ASSERT_EQ(mode->items.size(), 1u);
        EXPECT_EQ(mode->items[0]->kind, fkind::OpenStuck);
        EXPECT_EQ(mode->items[0]->text1, "100Meg,10");
        // Stored again in the same version, the record gives the same bytes.
        platform::MemoryStream again;
        platform::Archive out(again, platform::Archive::Store);
        platform::ArchivePassScope outScope(out, pass);
        out.writeObject(mode.get());
        out.close();
        EXPECT_EQ(again.data(), bytes) << c.version;
    }
}

// Every mode the part model makes must weigh like an unweighted failure,
// also where its weight is left empty (as drawings of older versions and
// other writers leave it), or no fault tree over them could split (a tree
// weighs its members to choose a test).
TEST(FailureModes, ModesOfThePartModelWeighOne)
{
    BasicPartDocument doc;
    struct {
        char letter;
        const char* value;
    } const kinds[] = {{'R', "1k"},    {'C', "1u"},    {'L', "1m"},   {'D', nullptr},
                       {'Q', nullptr}, {'J', nullptr}, {'M', nullptr}};
    int number = 1;
    for (const auto& k : kinds) {
        Part& p = partstest::Add(doc, k.letter, std::to_string(number++), {"a", "b", "c", "d"}, k.value);
        p.InitFailureModes();
        ASSERT_FALSE(p.failures.empty()) << k.letter;
        for (std::size_t m = 0; m < p.failures.size(); ++m) {
            ASSERT_TRUE(p.failures[m]) << k.letter;
            // The id is made from the part's id and the mode's position counted from 0, and
            // FailureWeight looks the mode up in the document from it. That is why the change to
            // the weight below is seen under the same id.
            const std::int32_t id = MakeFailureId(p.partId, static_cast<int>(m), true);
            EXPECT_EQ(FailureWeight(id, doc, 0.0), 1.0) << k.letter << " mode " << m;
            p.failures[m]->weight.clear();
            EXPECT_EQ(FailureWeight(id, doc, 0.0), 1.0) << k.letter << " mode " << m << " without weight";
        }
    }
}

TEST(FailureModes, NetFileNameIsOneComponent)
{
    // One R, 250 of the 300 letters and the four characters of .cir make 255, the longest name the
    // check allows; the cut falls on the mode and leaves the extension whole.
    const std::string longMode(300, 'm');
    struct {
        std::string part, mode, file;
    } const cases[] = {
        {"R", "open", "Ropen.cir"},
        {"2N2222", "short b-e", "2N2222short b-e.cir"},
        {"Q", "../../escape", "Q.._.._escape.cir"},
        {"X", "a\\b/c", "Xa_b_c.cir"},
        {"..", "", "...cir"},
        {"R", "line\r\nbreak\t", "Rline__break_.cir"},
        {"R", longMode, "R" + std::string(250, 'm') + ".cir"},
    };
    for (const auto& c : cases) {
        const std::string name = FailureNetFileName(c.part, c.mode);
        EXPECT_EQ(name, c.file) << c.mode;
        // filename drops everything up to the last separator, so equality means the name holds
        // none. The dots of "../../escape" may stay because, with each slash turned into an
        // underscore, they no longer lead to another folder.
        EXPECT_EQ(std::filesystem::path(name).filename().string(), name) << c.mode;
        EXPECT_LE(name.size(), 255u);
    }
}

TEST(FailureModes, BuildNetWritesTheModeIntoTheDrawingsFolder)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(testing::TempDir()) / "failure_modes_build";
    // The drawing lies one folder below root, so a file that climbed out of it would show up in
    // root, where the last checks look.
    const fs::path folder = root / "drawing";
    fs::remove_all(root);
    fs::create_directories(folder);
    browsertest::Drawing d;
    d.fake->path = (folder / "f.drw").string();
    const int v = browsertest::AddPart(d, "V", "1", {"a", "0"});
    const int r = browsertest::AddPart(d, "R", "1k", {"a", "0"});
    d.doc->SelectConfig(0);
    // This label names a further file in the same folder, but the count below allows only one new
    // file for each build, the one named after the mode.
    d.doc->partAt(v)->labelComment = ">>" + (folder / "fail.cir").string() + "\r\n* failure run\r\n";
    Part& part = *d.doc->partAt(r);
    part.failures.clear();
    for (const char* name : {"../../escape", "sub/dir"}) {
        part.failures.push_back(std::make_unique<Failure>());
        part.failures.back()->name = name;
    }
    // Modes are counted from 1 here, unlike in the failure ids: 1 is "../../escape" and 2 is
    // "sub/dir", while 0 and 3, one past the last, must leave the folder as it was.
    struct {
        int mode;
        std::string file; // empty: nothing written
    } const cases[] = {
        {1, part.name + ".._.._escape.cir"},
        {2, part.name + "sub_dir.cir"},
        {3, ""},
        {0, ""},
    };
    for (const auto& c : cases) {
        const auto before = FilesIn(folder);
        BuildFailureNet(*d.doc, part, c.mode, "R1 a 0 1meg\r\n");
        const auto after = FilesIn(folder);
        if (c.file.empty()) {
            EXPECT_EQ(after, before) << c.mode;
            continue;
        }
        EXPECT_EQ(after.size(), before.size() + 1) << c.mode;
        ASSERT_TRUE(after.count(c.file)) << c.mode;
        // Binary mode keeps the carriage return and line feed as they are in the file, which the
        // search below needs.
        std::ifstream in(folder / c.file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("R1 a 0 1meg\r\n"), std::string::npos) << text;
    }
    EXPECT_EQ(FilesIn(root), (std::set<std::string>{"drawing"}));
    EXPECT_FALSE(fs::exists(fs::path(testing::TempDir()) / (part.name + ".._.._escape.cir")));
    EXPECT_FALSE(fs::exists(folder / "sub"));
}
