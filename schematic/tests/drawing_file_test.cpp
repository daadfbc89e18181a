// The drawing file: "Contents" and the other streams through a save and an
// open, the file versions, the netlist file and the backup copy written by a
// save, failed saves, damaged files, autosave and recovery.
#include "test_support.h"

#include "platform/compound_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/scoped_value.h"
#include "schematic/document/drawing_dispatch.h"
#include "schematic/document/editor_shell.h"
#include "schematic/fuzz/contents_round_trip.h"
#include "schematic/model/config.h"
#include "schematic/model/part.h"
#include "symbols/box_symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace schematic::test {
namespace {

// A folder of its own for each test.
struct Folder {
    // The path is made from the suite and test names, so two tests do not share files. Leftovers
    // of an earlier run are removed first, and nothing is removed afterwards, so the files of a
    // failed test can be looked at.
    Folder()
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        path = testing::TempDir() + "drawing_file_" + info->test_suite_name() + "_" + info->name() + "/";
        fs::remove_all(path);
        fs::create_directories(path);
    }
    // Plain joining: path already ends in a slash, so the name must not begin with one.
    std::string operator/(const std::string& name) const { return path + name; }
    std::string path;
};

std::string ReadText(const std::string& path)
{
    const auto bytes = platform::readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Joins the texts of the recorded messages, so that a failed assertion prints what the program
// told the user.
std::string Shown(const platform::RecordingMessageService& messages)
{
    std::string out;
    for (const auto& m : messages.shown)
        out += "[" + m.text + "] ";
    return out;
}

// A small circuit on the fixture's page: a part between a named node and
// ground, a wire, a ground and a second configuration.
void BuildCircuit(DrawingFixture& f)
{
    // Part 3 has its pins at (0,0) and (1000,0). The first wire runs left from pin 0 and gives it
    // a net to name; the second runs from pin 1 down to the ground at (1000,-1000). Part 4 stands
    // apart with no wires.
    f.PlacePart(0, 0, 0, 3);
    f.DrawWire(0, 0, -1000, 0);
    f.DrawWire(1000, 0, 1000, -1000);
    f.PlaceGround(1000, -1000);
    f.PlacePart(0, -2000, 1, 4);
    // Pins get their node numbers here, so this must come before the GetPinNode below.
    f.drawing->RenumberAllNodes(false);
    CDravDrawing& d = *f.drawing;
    const std::int32_t node = d.FindFirstPart(3)->GetPinNode(0, false);
    // Leaves out both an unconnected pin (-1) and ground (0): neither is a net to be renamed.
    if (node > 0)
        d.RenameNode(node, "IN");
    d.AddConfig(CDravConfig::ConstructNamed(&d, "Second"))->SetLayer(0, true);
    // These two border words are set because the version test reads them back: word 2 survives in
    // all the versions it tries, word 3 is lost in version 9 and below.
    d.m_border[2] = 1;
    d.m_border[3] = 1;
    d.m_pageWidth = 27940;
}

// What two drawings must agree on, item by item.
void ExpectSameDrawing(const CDravDrawing& a, const CDravDrawing& b)
{
    // The sizes are asserted, not just expected, because the loops below step through both
    // drawings together and would run past the end of the shorter one.
    ASSERT_EQ(a.Pages().size(), b.Pages().size());
    EXPECT_EQ(a.LayerNames(), b.LayerNames());
    EXPECT_EQ(a.CurrentConfigNumber(), b.CurrentConfigNumber());
    ASSERT_EQ(a.Configs().size(), b.Configs().size());
    for (auto ia = a.Configs().begin(), ib = b.Configs().begin(); ia != a.Configs().end(); ++ia, ++ib) {
        EXPECT_EQ((*ia)->m_name, (*ib)->m_name);
        EXPECT_EQ((*ia)->m_number, (*ib)->m_number);
        EXPECT_EQ((*ia)->m_layers, (*ib)->m_layers);
    }
    EXPECT_EQ(a.m_pageWidth, b.m_pageWidth);
    EXPECT_EQ(a.m_pageHeight, b.m_pageHeight);
    EXPECT_TRUE(std::equal(std::begin(a.m_border), std::end(a.m_border), std::begin(b.m_border)));
    EXPECT_EQ(a.Characteristics().w, b.Characteristics().w);
    EXPECT_EQ(a.m_titleFont, b.m_titleFont);
    ASSERT_EQ(a.Nodes().Size(), b.Nodes().Size());
    for (std::int32_t n = 0; n < a.Nodes().Size(); ++n) {
        EXPECT_EQ(a.Nodes()[n].name, b.Nodes()[n].name) << n;
        EXPECT_EQ(a.Nodes()[n].useCount, b.Nodes()[n].useCount) << n;
    }
    for (std::size_t p = 0; p < a.Pages().size(); ++p) {
        const auto ia = a.Pages()[p]->AllItems();
        // Items are paired by position, so a save must keep their order as well as their values.
        const auto ib = b.Pages()[p]->AllItems();
        ASSERT_EQ(ia.size(), ib.size()) << "page " << p;
        for (std::size_t i = 0; i < ia.size(); ++i) {
            // The class objects are compared by address, which tells whether both items are of the
            // same run-time class.
            EXPECT_EQ(&ia[i]->runtimeClass(), &ib[i]->runtimeClass());
            EXPECT_EQ(ia[i]->m_x, ib[i]->m_x);
            EXPECT_EQ(ia[i]->m_y, ib[i]->m_y);
            EXPECT_EQ(ia[i]->m_orientation, ib[i]->m_orientation);
            EXPECT_EQ(ia[i]->m_partId, ib[i]->m_partId);
            // The layers are different objects in the two drawings, so they are compared by number
            // and not by pointer.
            EXPECT_EQ(ia[i]->m_layer->m_number, ib[i]->m_layer->m_number);
            ASSERT_EQ(ia[i]->GetPinCount(), ib[i]->GetPinCount());
            for (int pin = 0; pin < ia[i]->GetNodeCount(); ++pin)
                EXPECT_EQ(ia[i]->GetPinNode(pin, false), ib[i]->GetPinNode(pin, false)) << "item " << i;
            // Each drawing may have its own symbol objects, so first the presence of a symbol is
            // compared and then its content.
            EXPECT_EQ(ia[i]->m_symbol != nullptr, ib[i]->m_symbol != nullptr);
            if (ia[i]->m_symbol && ib[i]->m_symbol) {
                EXPECT_TRUE(ia[i]->m_symbol->IsEqual(*ib[i]->m_symbol));
            }
        }
    }
}

// A second drawing that opens a file, with browser and set-up objects of
// its own, in a program context of its own or in the one given.
struct Reopened {
    // ownApp is not yet constructed when it is passed on here, but only a reference is bound. It
    // is constructed before drawing because it is declared first.
    Reopened() : Reopened(ownApp) {}
    explicit Reopened(CDravApp& app) : drawing(std::make_unique<CDravDrawing>(app, browser, setup, true)) {}

    // The order of these members matters: drawing is built from the three above it and, being
    // last, is destroyed before them. When a context is passed in, ownApp is still made but the
    // drawing does not use it.
    CDravApp ownApp;
    std::shared_ptr<FakeBrowser> browser = std::make_shared<FakeBrowser>();
    std::shared_ptr<FakeSetup> setup = std::make_shared<FakeSetup>();
    std::unique_ptr<CDravDrawing> drawing;
};

// Opens the file for reading without denying others, so it can be called while a drawing still has
// the file open. The names are sorted, so the tests do not depend on the order in which the file
// lists them.
std::vector<std::string> StreamNames(const std::string& path)
{
    std::unique_ptr<platform::CompoundFile> file;
    EXPECT_EQ(platform::CompoundFile::open(path, platform::STGM_READ | platform::STGM_SHARE_DENY_NONE, file),
              platform::stg::S_OK);
    std::vector<std::string> names;
    // The failed open is already reported by the EXPECT above; this stops the null file from being
    // used.
    if (!file)
        return names;
    std::vector<platform::ElementInfo> elements;
    file->elements(elements);
    for (const auto& e : elements)
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

// The stream names as python3-olefile lists them; empty when it is missing.
std::string OlefileListing(const std::string& path)
{
    // A reader independent of the program's own compound-file code. When the module cannot be
    // imported the result is empty, and the caller then leaves out the comparison.
    if (std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null") != 0)
        return {};
    const std::string command = "/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
                                "print(','.join(sorted('/'.join(x) for x in o.listdir())))\" '" +
                                path + "'";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        ::pclose(p);
    }
    // print() ends its output with a newline, which would make the comparison with the plain list
    // of names fail.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Saves, opens the file in a second drawing while the first still has it open, tries to save from
// the second, then closes the first and saves again. The order matters, because the refusal in the
// middle depends on the first drawing's hold on the file.
TEST(DrawingFile, SaveAndOpenGiveTheSameDrawingAndStreams)
{
    Folder folder;
    DrawingFixture f;
    BuildCircuit(f);
    f.browser->netlist = "title\r\nR3 IN 0 1k\r\n.END\r\n";
    const std::string path = folder / "amp.DWG";
    ASSERT_TRUE(f.drawing->DoSave(path, true)) << (f.messages.shown.empty() ? "" : f.messages.shown[0].text);
    EXPECT_FALSE(f.drawing->IsModified());
    EXPECT_EQ(f.drawing->GetPathName(), path);

    // StreamNames sorts, so the expected list is in alphabetical order, not in the order of
    // writing.
    EXPECT_EQ(StreamNames(path), (std::vector<std::string>{"Browser", "Contents", "Vantro"}));
    const std::string listing = OlefileListing(path);
    if (!listing.empty()) {
        EXPECT_EQ(listing, "Browser,Contents,Vantro");
    }

    Reopened r;
    ASSERT_TRUE(r.drawing->OnOpenDocument(path)) << Shown(f.messages);
    ExpectSameDrawing(*f.drawing, *r.drawing);
    // The fake browser and set-up objects keep the text they were given on loading, which shows
    // that each one received its own stream and not the other's.
    EXPECT_EQ(r.browser->streamRead, "browser data");
    EXPECT_EQ(r.setup->streamRead, "set-up data");
    EXPECT_FALSE(r.drawing->IsModified());
    // Node names must stay tied to the right pins, so the name is looked up through part 3's pin
    // and not just found in the node table.
    EXPECT_EQ(r.drawing->GetNodeName(r.drawing->FindFirstPart(3)->GetPinNode(0, false)), "IN");

    // While the first drawing holds the file, the second cannot replace it.
    r.drawing->SetModifiedFlag(true);
    EXPECT_FALSE(r.drawing->DoSave(path, true));
    // The recorder in f also receives what the second drawing reports, and it stays in use after
    // f.drawing is closed.
    EXPECT_EQ(f.messages.shown.back().text, "Failed to save document.");
    // Closed there, the file is saved again and reads back the same.
    f.drawing.reset();
    ASSERT_TRUE(r.drawing->DoSave(path, true)) << Shown(f.messages);
    Reopened again;
    ASSERT_TRUE(again.drawing->OnOpenDocument(path));
    // The first drawing no longer exists here, so the third is compared with the second, which
    // equalled the first.
    ExpectSameDrawing(*r.drawing, *again.drawing);
    EXPECT_EQ(again.setup->streamRead, "set-up data");
}

TEST(DrawingFile, SaveWritesTheNetlistWhenItChangedAndTheBackupCopy)
{
    Folder folder;
    DrawingFixture f;
    BuildCircuit(f);
    f.browser->netlist = "amp.cir/Config 1/Setup1\r\nR3 IN 0 1k\r\n.END\r\n";
    const std::string path = folder / "amp.DWG";
    ASSERT_TRUE(f.drawing->DoSave(path, true));
    // The netlist file takes the drawing's name with .CIR in place of .DWG and must hold the
    // browser's text byte for byte, line ends included.
    EXPECT_EQ(ReadText(folder / "amp.CIR"), f.browser->netlist);
    EXPECT_TRUE(fs::exists(folder / "amp_AS_.DWG"));
    EXPECT_EQ(StreamNames(folder / "amp_AS_.DWG"), (std::vector<std::string>{"Browser", "Contents", "Vantro"}));
    // The backup is written as part of the same save, but its name must not get into the user's
    // list of recent files.
    for (const auto& recent : f.app.Shell().RecentFiles())
        EXPECT_EQ(recent.find("_AS_.DWG"), std::string::npos) << recent;

    // The same netlist leaves the file alone; a changed one replaces it.
    const auto old = fs::last_write_time(folder / "amp.CIR") - std::chrono::hours(1);
    // The file is made an hour old, so that a rewrite shows as a new time even when the test runs
    // faster than the clock of the file system ticks.
    fs::last_write_time(folder / "amp.CIR", old);
    ASSERT_TRUE(f.drawing->DoSave(path, true));
    EXPECT_EQ(fs::last_write_time(folder / "amp.CIR"), old);
    // One added line is enough to count as a change. Both the text and the time are checked, so a
    // file that was left alone cannot pass.
    f.browser->netlist += "* changed\r\n";
    ASSERT_TRUE(f.drawing->DoSave(path, true));
    EXPECT_EQ(ReadText(folder / "amp.CIR"), f.browser->netlist);
    EXPECT_NE(fs::last_write_time(folder / "amp.CIR"), old);

    // The backup copy goes with the drawing.
    f.drawing.reset();
    // Closing the drawing deletes the backup copy but must leave the saved drawing itself.
    EXPECT_FALSE(fs::exists(folder / "amp_AS_.DWG"));
    EXPECT_TRUE(fs::exists(path));
}

std::vector<std::uint8_t> StreamBytes(const std::string& path, const std::string& name)
{
    std::unique_ptr<platform::CompoundFile> file;
    EXPECT_EQ(platform::CompoundFile::open(path, platform::STGM_READ | platform::STGM_SHARE_DENY_NONE, file),
              platform::stg::S_OK);
    std::unique_ptr<platform::ByteStream> stream;
    if (!file ||
        platform::stg::failed(file->openStream(name, platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE, stream)))
        return {};
    // The buffer is sized from the stream's length and then cut to the count really read, so a
    // short read cannot leave zero bytes at the end that look like data.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->length()));
    bytes.resize(stream->read(bytes.data(), bytes.size()));
    return bytes;
}

TEST(DrawingFile, EachSaveHoldsExactlyWhatItWrites)
{
    // A save after a longer one of the same drawing, and one after it of
    // the same length: "Contents" holds the drawing's own bytes each time,
    // nothing of the earlier, longer stream, and the file reads back.
    Folder folder;
    DrawingFixture f;
    BuildCircuit(f);
    // Forty wires, each 1000 long and starting 3000 after the last: the first covers x 20000 to
    // 21000, the next 23000 to 24000. They touch neither each other nor the circuit, and serve
    // just to make "Contents" longer.
    std::vector<CDravWire*> extra;
    for (int i = 0; i < 40; ++i)
        extra.push_back(f.DrawWire(20000 + i * 3000, 20000, 21000 + i * 3000, 20000));
    f.drawing->RenumberAllNodes(false);
    const std::string path = folder / "shrink.DWG";
    ASSERT_TRUE(f.drawing->DoSave(path, true)) << Shown(f.messages);
    const std::vector<std::uint8_t> longer = StreamBytes(path, "Contents");

    CDravPage& page = f.Page();
    for (CDravWire* w : extra) {
        // The layer is fetched first because it is needed after DeleteItem. That call does not
        // take the wire out of its layer: RemoveItem must still find it there and give a non-null
        // result.
        CDravLayer* layer = w->m_layer;
        page.DeleteItem(layer, w, false);
        ASSERT_NE(layer->RemoveItem(w), nullptr);
    }
    // Serializes the drawing as it stands into memory, to have the exact bytes a save should
    // write. The archive is closed before the data is taken, so that nothing is left in its
    // buffer.
    auto contentsNow = [&] {
        platform::MemoryStream ms;
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        f.drawing->Serialize(ar);
        ar.close();
        return ms.takeData();
    };
    // The first pass replaces the longer stream with a shorter one, the second replaces that with
    // one of equal length.
    for (int save = 0; save < 2; ++save) {
        f.drawing->SetModifiedFlag(true);
        ASSERT_TRUE(f.drawing->DoSave(path, true)) << Shown(f.messages);
        const std::vector<std::uint8_t> written = StreamBytes(path, "Contents");
        // Makes sure the case is the intended one: had the stream not become shorter, leftover
        // bytes would not be put to the test.
        EXPECT_LT(written.size(), longer.size());
        // Compared as hex text, so a failure shows the bytes that differ.
        EXPECT_EQ(Hex(written), Hex(contentsNow())) << "save " << save;
    }
    Reopened r;
    ASSERT_TRUE(r.drawing->OnOpenDocument(path)) << Shown(f.messages);
    ExpectSameDrawing(*f.drawing, *r.drawing);
}

// Pins the file format byte by byte against a stored file. The round-trip tests would not notice a
// change made to both writing and reading, though it would make existing files unreadable.
TEST(DrawingFile, ContentsBytesOfASmallDrawing)
{
    DrawingFixture f;
    f.PlacePart(0, 0, 0, 3);
    f.PlaceGround(1000, 0);
    f.drawing->RenumberAllNodes(false);
    platform::MemoryStream ms;
    {
        // The block ends the archive's life before the bytes are used.
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        f.drawing->Serialize(ar);
        ar.close();
    }
    const std::string golden = std::string(KORVALEN_TEST_DATA) + "/contents_v18.bin";
    // With the variable set the stored file is overwritten by the present output and then compared
    // with itself, so such a run proves nothing. Set it just for an intended change of format.
    if (std::getenv("KORVALEN_WRITE_GOLDEN"))
        std::ofstream(golden, std::ios::binary)
            .write(reinterpret_cast<const char*>(ms.data().data()), static_cast<std::streamsize>(ms.data().size()));
    ASSERT_TRUE(fs::exists(golden)) << "run once with KORVALEN_WRITE_GOLDEN=1";
    EXPECT_EQ(Hex(ms.data()), Hex(platform::readWholeFile(golden)));
    // Leaves out the first byte and takes the twelve after it, which is the length of
    // "Drav5Drwg.18".
    const std::string head(ms.data().begin() + 1, ms.data().begin() + 13);
    EXPECT_EQ(head, "Drav5Drwg.18");
}

// Writes "Contents" in a version and reads it into a new drawing.
std::unique_ptr<Reopened> RoundTrip(CDravDrawing& d, std::int32_t version)
{
    platform::MemoryStream ms;
    // The version to write is taken from the program context and not from the drawing, so it is
    // set for this one write and put back straight after.
    d.App().VersionInEffect() = version;
    {
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        d.Serialize(ar);
        ar.close();
    }
    d.App().VersionInEffect() = kCurrentFileVersion;
    // The reader has a context of its own, so the writer's version setting cannot help it: the
    // version must come from the bytes. It is made on the heap because its drawing refers to the
    // members beside it and they must not move.
    auto r = std::make_unique<Reopened>();
    platform::MemoryStream in(ms.data());
    symbols::CVersionedArchive ar(in, platform::Archive::Load);
    r->drawing->Serialize(ar);
    // Puts the reader's context back to the current version, so that the caller can go on using
    // the drawing as an up-to-date one.
    r->drawing->App().VersionInEffect() = kCurrentFileVersion;
    return r;
}

// The versions are chosen on both sides of each change in the format: 17 and 16 for the switches,
// 10 and 9 for the fourth border word, with 18 and 5 as the far ends.
TEST(DrawingFile, VersionsChangeBorderAndOperatingPointSwitches)
{
    DrawingFixture f;
    BuildCircuit(f);
    ItemChars& c = f.drawing->Characteristics();
    // The two switches get different values on purpose. Versions 17 and 18 return 1 and 0, while
    // 16 and older return 1 for both, so the powers switch is not kept there.
    c.w[ItemChars::showCurrentOps] = 1;
    c.w[ItemChars::showPowerOps] = 0;
    struct Case {
        std::int32_t version;
        std::int32_t fourthBorderWord;
        std::uint32_t currents, powers;
    } cases[] = {{18, 1, 1, 0}, {17, 1, 1, 0}, {16, 1, 1, 1}, {10, 1, 1, 1}, {9, 0, 1, 1}, {5, 0, 1, 1}};
    for (const Case& k : cases) {
        auto r = RoundTrip(*f.drawing, k.version);
        const CDravDrawing& d = *r->drawing;
        EXPECT_EQ(d.m_border[2], 1) << k.version;
        EXPECT_EQ(d.m_border[3], k.fourthBorderWord) << k.version;
        EXPECT_EQ(d.Characteristics().w[ItemChars::showCurrentOps], k.currents) << k.version;
        EXPECT_EQ(d.Characteristics().w[ItemChars::showPowerOps], k.powers) << k.version;
        // The old switch must read as 0 whichever version the file has, so that the rest of the
        // program need not look at it.
        EXPECT_EQ(d.Characteristics().w[ItemChars::showOtherOpsOld], 0u) << k.version;
        // A misread length or field in the middle of the stream would throw or lose items; an
        // equal item count shows that the reader stayed in step.
        EXPECT_EQ(d.Pages().front()->AllItems().size(), f.Page().AllItems().size()) << k.version;
    }
}

// "Contents" of a file of version 0 or 1, made as those versions stored it:
// pages after the configurations, no border, (version 0) no characteristics.
std::vector<std::uint8_t> OldContents(const std::string& header, bool withChars)
{
    // The order of these writes is the format: the reader takes the values one after another with
    // no field names, so one left out or moved would shift everything after it.
    platform::MemoryStream ms;
    symbols::CVersionedArchive ar(ms, platform::Archive::Store);
    ar << header;
    ar.writeCount(0); // configurations
    ar.writeCount(0); // pages (old place)
    ar.writeCount(0); // library symbols
    ar.writeCount(0); // symbol table
    ar.writeCount(0); // buses
    ar.writeCount(0); // bus uses
    // One layer name follows, the "Old layer" that the test looks for after reading.
    ar.writeCount(1);
    ar << std::string("Old layer");
    ar.writeObject(nullptr);
    // Comes back as m_storedWord, which the test expects to be 7.
    ar << std::int32_t(7);
    std::uint8_t font[platform::LogFont::kSize] = {};
    ar.write(font, sizeof font);
    // With withChars false the words are left out altogether and not written as zeros. When they
    // are written, the current colour is 1, which the test expects to be read as 255.
    if (withChars)
        for (std::size_t i = 0; i < ItemChars::kWords; ++i)
            ar << std::uint32_t(i == ItemChars::currentOpColor ? 1 : 0);
    // The first value is the page width that the test checks.
    ar << std::int32_t(1000) << std::int32_t(2000) << std::int32_t(0);
    ar << std::int32_t(1) << std::int32_t(0) << std::string("0") << std::int32_t(0) << std::int32_t(0)
       << std::int32_t(0);
    ar.close();
    return ms.data();
}

// "Drav5Drwg" with no number is version 0 and ".1" is version 1. Version 19 is one above the
// current 18 and must ask for an update, while a header with another name is refused as no drawing
// at all, even with a version number that would be accepted.
TEST(DrawingFile, OldHeadersAndRefusedFiles)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool reads;
        const char* message;
    } cases[] = {
        {OldContents("Drav5Drwg", false), true, nullptr},
        {OldContents("Drav5Drwg.1", true), true, nullptr},
        {OldContents("Drav5Drwg.19", true), false,
         "You need to update from version Dravmont 8.x.x, File Vers 18\r\nto version Dravmont 8.x.x, File Vers 19 to "
         "read this file"},
        {OldContents("Symbols.18", true), false, "This is not a Dravmont5 drawing."},
    };
    for (const Case& k : cases) {
        platform::ScopedRecordingMessages messages;
        Reopened r;
        platform::MemoryStream in(k.bytes);
        symbols::CVersionedArchive ar(in, platform::Archive::Load);
        if (k.reads) {
            EXPECT_NO_THROW(r.drawing->Serialize(ar));
            EXPECT_EQ(r.drawing->LayerNames(), std::vector<std::string>{"Old layer"});
            EXPECT_EQ(r.drawing->m_pageWidth, 1000);
            EXPECT_EQ(r.drawing->m_storedWord, 7);
            // The bytes store no configurations and no pages, so the one of each found here was
            // added by the reader.
            EXPECT_EQ(r.drawing->Configs().size(), 1u) << "a drawing always has a configuration";
            EXPECT_EQ(r.drawing->Pages().size(), 1u) << "and a page";
            EXPECT_EQ(r.drawing->Characteristics().w[ItemChars::currentOpColor], 255u);
        } else {
            // Both must happen: the exception stops the reading, and the message tells the user
            // why. The first message is checked because it has to name the real cause.
            EXPECT_THROW(r.drawing->Serialize(ar), platform::ArchiveError);
            ASSERT_FALSE(messages.shown.empty());
            EXPECT_EQ(messages.shown[0].text, k.message);
        }
        r.drawing->App().VersionInEffect() = kCurrentFileVersion;
    }
}

// Runs three kinds of damage through OpenStorageFile: "Contents" cut short, "Contents" with
// changed bytes, and a file that is not a compound file. A result of 2 means the open failed.
TEST(DrawingFile, DamagedFilesGiveTheMessageAndNeverCrash)
{
    Folder folder;
    DrawingFixture f;
    BuildCircuit(f);
    const std::string path = folder / "good.DWG";
    ASSERT_TRUE(f.drawing->DoSave(path, true));
    const auto good = platform::readWholeFile(path);
    // Damage "Contents" inside a valid compound file: truncations and flips.
    std::vector<std::uint8_t> contents;
    {
        std::unique_ptr<platform::CompoundFile> file;
        ASSERT_EQ(platform::CompoundFile::open(path, platform::STGM_READ | platform::STGM_SHARE_DENY_NONE, file), 0);
        std::unique_ptr<platform::ByteStream> s;
        ASSERT_EQ(file->openStream("Contents", platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE, s), 0);
        contents.resize(static_cast<std::size_t>(s->length()));
        s->read(contents.data(), contents.size());
    }
    // Starts from a copy of the good file and replaces just "Contents", so the container and the
    // other streams stay valid and the damage reaches the drawing's reader instead of being
    // stopped earlier.
    auto writeWith = [&](const std::vector<std::uint8_t>& bytes, const std::string& target) {
        fs::copy_file(path, target, fs::copy_options::overwrite_existing);
        std::unique_ptr<platform::CompoundFile> file;
        ASSERT_EQ(
            platform::CompoundFile::open(
                target, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_TRANSACTED, file),
            0);
        std::unique_ptr<platform::ByteStream> s;
        ASSERT_EQ(file->createStream(
                      "Contents", platform::STGM_CREATE | platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE, s),
                  0);
        s->write(bytes.data(), bytes.size());
        // The stream is released before the commit. The file is opened as transacted, so without
        // the commit the target would keep the good stream and the test would prove nothing.
        s.reset();
        ASSERT_EQ(file->commit(), 0);
    };
    int opened = 0;
    int failed = 0;
    // Makes about sixty cuts spread over the stream: for 6000 bytes the step is 100 and the cuts
    // are 1, 101, 201 and so on up to 5901. The max keeps the step from being 0, and so the loop
    // from never ending, when there are fewer than 60 bytes.
    for (std::size_t cut = 1; cut < contents.size(); cut += std::max<std::size_t>(1, contents.size() / 60)) {
        std::vector<std::uint8_t> bytes(contents.begin(), contents.begin() + static_cast<std::ptrdiff_t>(cut));
        const std::string target = folder / "cut.DWG";
        writeWith(bytes, target);
        platform::ScopedRecordingMessages messages;
        Reopened r;
        const int result = r.drawing->OpenStorageFile(target);
        // Not every cut has to fail, but one that does must say so to the user.
        if (result == 2) {
            ++failed;
            ASSERT_FALSE(messages.shown.empty());
            EXPECT_EQ(messages.shown.back().text, "Failed to open document.");
        } else {
            ++opened;
        }
    }
    // Guards the loop itself: if no cut failed, the damaged stream was probably never read.
    EXPECT_GT(failed, 0);
    // A fixed seed, so a failing round can be repeated with the same bytes.
    std::srand(7);
    for (int round = 0; round < 120; ++round) {
        std::vector<std::uint8_t> bytes = contents;
        // The value for the XOR lies between 1 and 255 and is never 0, so each step really changes
        // the byte it picks.
        for (int k = 0; k < 3; ++k)
            bytes[static_cast<std::size_t>(std::rand()) % bytes.size()] ^=
                static_cast<std::uint8_t>(1 + std::rand() % 255);
        writeWith(bytes, folder / "flip.DWG");
        platform::ScopedRecordingMessages messages;
        Reopened r;
        const int result = r.drawing->OpenStorageFile(folder / "flip.DWG");
        // A changed byte may land in a value where any number is valid, so opening is allowed. The
        // drawing must then bear being worked on, not just being read.
        if (result != 2 && !r.drawing->Configs().empty()) {
            // What opens must be usable: numbering and a save work.
            r.drawing->RenumberAllNodes(false);
            EXPECT_TRUE(r.drawing->DoSave(folder / "flip_saved.DWG", true));
        }
    }
    // A file that is not a compound file at all.
    std::ofstream(folder / "text.DWG") << "not a drawing";
    platform::ScopedRecordingMessages messages;
    Reopened r;
    // This failure comes before any stream is read, so the message differs from the one above and
    // names the file.
    EXPECT_EQ(r.drawing->OpenStorageFile(folder / "text.DWG"), 2);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "The file '" + (folder / "text.DWG") + "'\ncannot be opened.");
    (void)good;
}

// Every item that a configuration's connection map names, as the record's
// item or as a contact, is on one of the drawing's pages: any other was read
// by the archive that no one adopted it from and went with it.
void ExpectMapsNameOnlyItemsOnPages(const CDravDrawing& d)
{
    // A null item counts as being on no page, so a map entry without an item fails the check as
    // well.
    auto onPages = [&](const CDravDrwgItem* item) {
        return std::any_of(d.Pages().begin(), d.Pages().end(),
                           [&](const auto& p) { return item && p->ContainsItem(item); });
    };
    // Goes through all configurations, since each has a map of its own, and checks the contacts of
    // each pin as well as the item that owns the record.
    for (const auto& c : d.Configs())
        for (CDravDrwgItem* item : c->m_map.ItemsInOrder()) {
            EXPECT_TRUE(onPages(item)) << "a record of an item on no page";
            for (int pin = 0; pin < c->m_map.RecordPinCount(item); ++pin)
                for (const Contact& n : c->m_map.Contacts(item, pin))
                    EXPECT_TRUE(onPages(n.item)) << "a contact with an item on no page";
        }
}

TEST(DrawingFile, ConnectionRecordsOfItemsOnNoPageAreDroppedOnReading)
{
    DrawingFixture f;
    CDravPart* part = f.PlacePart(0, 0, 0, 3);
    f.PlaceGround(5000, 5000);
    f.drawing->RenumberAllNodes(false);
    // A wire that no layer holds, joined to the part in the configuration's
    // map: "Contents" writes the wire inside the map, and nothing owns it
    // when it is read. The map lists as many items as the pages hold items
    // with pins, so the reader keeps it as stored.
    CDravWire loose(nullptr, 0, 0, 0, 1000);
    // The contact is entered from both sides. The map then has two records, the part and the wire,
    // and the pages hold two items with pins, the part and the ground, which is the equal count
    // spoken of above.
    ConnectionMap& map = f.drawing->Configs().front()->m_map;
    map.AddConnection(part, 0, &loose, 0);
    map.AddConnection(&loose, 0, part, 0);
    ASSERT_EQ(map.Size(), 2u);
    platform::MemoryStream ms;
    {
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        f.drawing->Serialize(ar);
        ar.close();
    }
    // The wire is a local variable and is destroyed before the fixture, so the map must let go of
    // it first or be left with a pointer to a dead object.
    map.RemoveItem(&loose);
    map.ForgetItem(&loose);
    // The checks sit inside a callback; this flag shows that it was really called and the test did
    // not pass by checking nothing.
    bool inspected = false;
    const auto outcome = fuzz::ReadAndRoundTrip(ms.data(), [&](CDravDrawing& read) {
        ExpectMapsNameOnlyItemsOnPages(read);
        inspected = true;
    });
    EXPECT_TRUE(inspected);
    EXPECT_EQ(outcome, fuzz::ContentsOutcome::RoundTripped);
}

// The drawing reader's fuzz findings (tests/data/reader_findings): "Contents"
// bytes that the reader must refuse (refused-*) or read, save and read back
// (read-*), through the fuzz target's own entry.
TEST(DrawingFile, FuzzFindingsAreRefusedOrReadCleanly)
{
    const fs::path folder = fs::path(KORVALEN_TEST_DATA) / "reader_findings";
    // Counted so that an empty folder fails the test instead of passing it.
    std::size_t inputs = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        // The expected outcome comes from the file's name alone, so a new finding needs no change
        // here, just the right prefix. Any other name stops the test.
        const bool refused = name.rfind("refused-", 0) == 0;
        ASSERT_TRUE(refused || name.rfind("read-", 0) == 0) << "named refused-* or read-*";
        platform::ScopedRecordingMessages messages;
        const auto outcome = fuzz::ReadAndRoundTrip(platform::readWholeFile(entry.path().string()),
                                                    [](CDravDrawing& read) { ExpectMapsNameOnlyItemsOnPages(read); });
        EXPECT_EQ(outcome, refused ? fuzz::ContentsOutcome::Refused : fuzz::ContentsOutcome::RoundTripped);
        ++inputs;
    }
    EXPECT_GT(inputs, 0u);
}

TEST(DrawingFile, AFailedSaveKeepsThePreviousFileAndSaysSo)
{
    Folder folder;
    const std::string path = folder / "keep.DWG";
    {
        DrawingFixture f;
        BuildCircuit(f);
        ASSERT_TRUE(f.drawing->DoSave(path, true));
    }
    const auto before = platform::readWholeFile(path);
    // In a child process limited to a file size the new file cannot reach.
    const pid_t pid = ::fork();
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error that the save can report. The limit also holds for everything else
    // the process writes, hence the child process.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            1024, 1024
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child cannot hand its checks to the parent's test run, so it reports through its
        // exit code: 0 when the save failed and said so.
        int code = 0;
        {
            DrawingFixture f;
            BuildCircuit(f);
            // Forty more parts make the new drawing differ from the saved one and take it further
            // over the 1024 bytes allowed.
            for (int i = 0; i < 40; ++i)
                f.PlacePart(5000 + i * 2000, 0, 0, 10 + i);
            if (f.drawing->OnSaveDocument(path))
                code = 1;
            else if (f.messages.shown.empty() || f.messages.shown.back().text != "Failed to save document.")
                code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // False when a signal ended the child, so a crash during the failed save is told apart from a
    // wrong result.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save claimed success, 2: no message";
    EXPECT_EQ(platform::readWholeFile(path), before);
    Reopened r;
    // Equal bytes are not the whole demand: the file must also open after the failed attempt.
    EXPECT_NE(r.drawing->OpenStorageFile(path), 2);
}

TEST(DrawingFile, ASaveIntoAReadOnlyFolderKeepsThePreviousFileAndSaysSo)
{
    Folder folder;
    const std::string path = folder / "keep.DWG";
    {
        DrawingFixture f;
        BuildCircuit(f);
        ASSERT_TRUE(f.drawing->DoSave(path, true));
    }
    const auto before = platform::readWholeFile(path);
    // Without write permission on the folder no file can be created in it or renamed over the old
    // one, though the old one can still be read.
    ASSERT_EQ(::chmod(folder.path.c_str(), 0555), 0);
    // In a child process that (even when the tests run as root) may not
    // write into the folder.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Root is not held back by permission bits, so the child gives up that identity. The group
        // goes first, because once the user has changed the process may no longer set its group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        int code = 0;
        {
            DrawingFixture f;
            BuildCircuit(f);
            // One part more than in the saved file, so a save that did get through would change
            // the bytes compared at the end.
            f.PlacePart(9000, 0, 0, 11);
            f.drawing->SetPathName(path, false);
            if (f.drawing->OnSaveDocument(path))
                code = 1;
            else if (f.messages.shown.empty() || f.messages.shown.back().text != "Failed to save document.")
                code = 2;
        }
        ::_exit(code);
    }
    // The folder is made writable again before the first ASSERT, which could leave the test early;
    // otherwise the next run could not clear it.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::chmod(folder.path.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save claimed success, 2: no message, 3: no other user";
    EXPECT_EQ(platform::readWholeFile(path), before);
}

// A set-up object that cannot read its stream must not cost the user the data: the next save has
// to write the stream back unchanged, not what the failed object would store.
TEST(DrawingFile, ASetupStreamThatFailsToLoadIsKeptAsItWas)
{
    Folder folder;
    const std::string path = folder / "setup.DWG";
    {
        DrawingFixture f;
        BuildCircuit(f);
        f.setup->streamText = "the good set-up";
        ASSERT_TRUE(f.drawing->DoSave(path, true));
    }
    // Used before and after the second save, to compare the raw bytes of the stream and not what
    // an object makes of them.
    auto readVantro = [&] {
        std::unique_ptr<platform::CompoundFile> file;
        platform::CompoundFile::open(path, platform::STGM_READ | platform::STGM_SHARE_DENY_NONE, file);
        std::unique_ptr<platform::ByteStream> s;
        file->openStream("Vantro", platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE, s);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(s->length()));
        s->read(bytes.data(), bytes.size());
        return bytes;
    };
    const auto good = readVantro();
    {
        platform::ScopedRecordingMessages messages;
        Reopened r;
        // Must be set before the open, since the stream is loaded as part of it.
        r.setup->failLoad = true;
        ASSERT_NE(r.drawing->OpenStorageFile(path), 2)
            << "no set-up library in the install root to replace the failed object";
        EXPECT_TRUE(r.drawing->SetupStreamFailed());
        // Looks through all the messages, because the order and number of the others do not matter
        // here.
        bool said = false;
        for (const auto& m : messages.shown)
            said = said || m.text == "Vantro failed to load";
        EXPECT_TRUE(said);
        r.drawing->SetModifiedFlag(true);
        ASSERT_TRUE(r.drawing->DoSave(path, true)) << Shown(messages);
    }
    EXPECT_EQ(readVantro(), good);
}

TEST(Autosave, BackupNamesAndFileTimes)
{
    // The extension is matched in either case but written back as ".DWG". A backup path gives
    // itself, so backups of backups do not pile up, yet "_AS_.DWG" has nothing before the mark and
    // is treated as an ordinary name. With no extension or no name there is no backup path.
    struct Case {
        const char* path;
        const char* backup;
    } cases[] = {{"C:\\p\\amp.DWG", "C:\\p\\amp_AS_.DWG"},
                 {"/p/amp.dwg", "/p/amp_AS_.DWG"},
                 {"/p/amp_AS_.DWG", "/p/amp_AS_.DWG"},
                 {"_AS_.DWG", "_AS__AS_.DWG"},
                 {"noext", ""},
                 {".DWG", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(MakeBackupPath(c.path), c.backup) << c.path;

    Folder folder;
    const std::string a = folder / "a.DWG", b = folder / "b.DWG";
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    const auto now = fs::file_time_type::clock::now();
    // Ages in minutes, so the smaller number is the newer file: a at 10 and b at 20 gives 1, for a
    // being newer.
    struct Times {
        int aAgo, bAgo;
        int expected;
    } times[] = {{10, 20, 1}, {20, 10, -1}, {10, 10, 0}};
    for (const Times& t : times) {
        fs::last_write_time(a, now - std::chrono::minutes(t.aAgo));
        fs::last_write_time(b, now - std::chrono::minutes(t.bAgo));
        EXPECT_EQ(CompareFileTimes(a, b), t.expected);
    }
    // A missing file gives 0, the same as equal times, so a caller cannot take it for an older or
    // newer one.
    EXPECT_EQ(CompareFileTimes(a, folder / "missing.DWG"), 0);
}

TEST(Autosave, WritesTheBackupWhileModifiedAndRecoversANewerOne)
{
    Folder folder;
    DrawingFixture f;
    BuildCircuit(f);
    const std::string path = folder / "amp.DWG";
    ASSERT_TRUE(f.drawing->DoSave(path, true));
    // The normal save has already written a backup. It is removed so that one found later can only
    // come from autosave.
    fs::remove(folder / "amp_AS_.DWG");
    const auto saved = platform::readWholeFile(path);

    // Interval -1: nothing is written and the mode stays off.
    f.app.AutosaveInterval() = -1;
    // The drawing must count as modified for the next step to show that it is the interval that
    // holds autosave back.
    f.drawing->SetModifiedFlag(true);
    f.drawing->SaveToAutoSaveFile(0);
    EXPECT_EQ(f.drawing->AutosaveMode(), 1);
    EXPECT_FALSE(fs::exists(folder / "amp_AS_.DWG"));

    f.app.AutosaveInterval() = 30000;
    f.drawing->SaveToAutoSaveFile(0);
    // In this test mode 1 means that autosave is off and 4 that it is running.
    EXPECT_EQ(f.drawing->AutosaveMode(), 4);
    EXPECT_TRUE(fs::exists(folder / "amp_AS_.DWG"));
    EXPECT_FALSE(f.drawing->AutosavePending());
    EXPECT_TRUE(f.drawing->IsModified()) << "autosave does not count as saving";
    // The drawing has changed since its last save in name only, so the file is compared byte by
    // byte with what was read before autosave ran.
    EXPECT_EQ(platform::readWholeFile(path), saved) << "the drawing's own file is not touched";
    EXPECT_EQ(f.drawing->GetPathName(), path);

    // Suppressed: nothing happens.
    f.drawing->SetModifiedFlag(true);
    fs::remove(folder / "amp_AS_.DWG");
    {
        // The old value comes back at the end of the block, so the recovery steps below run with
        // autosave allowed again.
        const platform::ScopedValue suppressed(f.app.AutosaveSuppressed(), true);
        f.drawing->SaveToAutoSaveFile(0);
    }
    EXPECT_FALSE(fs::exists(folder / "amp_AS_.DWG"));

    // Recovery: the newer backup takes the drawing's place; the drawing
    // moves to the first free "x%d" name.
    f.drawing->SaveToAutoSaveFile(0);
    ASSERT_TRUE(fs::exists(folder / "amp_AS_.DWG"));
    // Recovery needs a backup newer than the drawing. The two were written moments apart, so the
    // drawing is set back five minutes to leave no doubt.
    fs::last_write_time(path, fs::last_write_time(folder / "amp_AS_.DWG") - std::chrono::minutes(5));
    // Takes the first name that would be tried, so the old drawing has to go to "ampx2.DWG" and
    // this file must not be overwritten.
    std::ofstream(folder / "ampx1.DWG") << "taken";
    const auto backup = platform::readWholeFile(folder / "amp_AS_.DWG");
    f.drawing->SaveToAutoSaveFile(3);
    EXPECT_EQ(f.drawing->AutosaveMode(), 4);
    // Nothing is lost in the exchange: the old content is found under the new name, the backup's
    // content under the drawing's own, and the backup itself is gone because it was moved into
    // place.
    EXPECT_EQ(platform::readWholeFile(folder / "ampx2.DWG"), saved);
    EXPECT_EQ(platform::readWholeFile(path), backup);
    EXPECT_FALSE(fs::exists(folder / "amp_AS_.DWG"));
    EXPECT_EQ(platform::getProfileString(kEditorProfile, kPreferences, "AutoSaveFileName", "x"), "");
}

// With no path there is no name to derive a backup from. A timer that goes on firing must then do
// nothing and, above all, show no message each time.
TEST(Autosave, ADrawingWithoutAFileOrSymbolsNeverAutosavesOrReports)
{
    DrawingFixture f;
    f.drawing->SetModifiedFlag(true);
    f.drawing->SaveToAutoSaveFile(0);
    EXPECT_EQ(f.drawing->AutosaveMode(), 1);
    f.drawing->OnAutoSaveTimer(true);
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST(OpenDrawing, WhichFileIsOpened)
{
    Folder folder;
    const std::string path = folder / "amp.DWG";
    {
        // Saved and closed within the block, so the file is not held by a drawing when the next
        // ones use its name.
        DrawingFixture f;
        BuildCircuit(f);
        ASSERT_TRUE(f.drawing->DoSave(path, true));
    }
    ASSERT_TRUE(fs::exists(path));
    {
        // The backup copy of a saved drawing was deleted with it: make one.
        DrawingFixture f;
        BuildCircuit(f);
        // Marks the backup: finding 99 after the open shows that its content was read and not that
        // of amp.DWG.
        f.drawing->m_storedWord = 99;
        f.drawing->SetPathName(path, false);
        // Keeps the save from taking the backup's path as the drawing's own, just as autosave
        // needs it.
        f.drawing->m_rememberPath = false;
        ASSERT_TRUE(f.drawing->OnSaveDocument(folder / "amp_AS_.DWG"));
        // Closing a drawing deletes the backup that belongs to its path. With the path cleared,
        // the one just made stays for the next step.
        f.drawing->SetPathName("", false);
    }
    ASSERT_TRUE(fs::exists(folder / "amp_AS_.DWG"));
    {
        Reopened r;
        ASSERT_TRUE(r.drawing->OnOpenDocument(folder / "amp_AS_.DWG"));
        EXPECT_EQ(r.drawing->m_storedWord, 99);
        // The project keeps the name of the drawing the backup was made from, while the drawing
        // name shows which file is really open.
        EXPECT_EQ(r.drawing->GetProjName(), "amp.DWG");
        EXPECT_EQ(r.drawing->GetDrawingName(), "amp_AS_.DWG");
    }
    EXPECT_TRUE(fs::exists(folder / "amp_AS_.DWG")) << "closing an opened backup copy keeps the recovered file";

    // The answer decides whether the open succeeds: No gives up, Yes starts a new drawing under
    // the asked name. A file with wrong content gets a question of its own, because a later save
    // would overwrite it.
    struct Case {
        const char* name;
        const char* content; // null: no file
        int answer;
        bool opens;
        const char* question;
    } cases[] = {
        {"none.DWG", nullptr, platform::id::No, false, " cannot be found.\r\nDo you want to create a new one?"},
        {"new.DWG", nullptr, platform::id::Yes, true, " cannot be found.\r\nDo you want to create a new one?"},
        {"text.DWG", "plain text", platform::id::Yes, true,
         " is not a valid drawing file.\r\nDo you want to create a new one which will overwrite it if you save?"},
    };
    for (const Case& c : cases) {
        if (c.content)
            std::ofstream(folder / c.name) << c.content;
        platform::ScopedRecordingMessages messages;
        // The answer has to be waiting before the open, which asks while it runs.
        messages.answer(c.answer);
        Reopened r;
        EXPECT_EQ(r.drawing->OnOpenDocument(folder / c.name), c.opens) << c.name;
        // Exactly one message: the user is asked once and does not get an error as well.
        ASSERT_EQ(messages.shown.size(), 1u) << c.name;
        EXPECT_EQ(messages.shown[0].text, (folder / c.name) + c.question);
        if (c.opens) {
            // The new drawing is ready for use at once, with a configuration of its own.
            EXPECT_EQ(r.drawing->Configs().size(), 1u);
        }
    }
}

// A drawing whose configuration is the subdrawing "DIV" with the ports A
// and B, saved at path.
void MakeDefiningDrawing(DrawingFixture& f, const std::string& path)
{
    // Saved before the subdrawing is made, because the symbol goes into a stream of the drawing's
    // own file. Work() holds the name and ports that the dialog would otherwise supply.
    BuildCircuit(f);
    ASSERT_TRUE(f.drawing->DoSave(path, true));
    f.drawing->Work().name = "DIV";
    f.drawing->Work().visible = {"A", "B"};
    f.drawing->Work().portCount = 2;
    ASSERT_TRUE(f.drawing->MakeDefaultSubdrawingSymbol({"A", "B"}));
}

TEST(Subdrawings, MakingRenamingAndRefusals)
{
    Folder folder;
    {
        // No parts have been placed here, and that alone is the reason for the refusal, before any
        // dialog is needed.
        DrawingFixture empty;
        EXPECT_FALSE(empty.drawing->OnMakeSubdrawing());
        ASSERT_EQ(empty.messages.shown.size(), 1u);
        EXPECT_EQ(empty.messages.shown[0].text, "An empty drawing cannot be made into a subdrawing.");
    }
    DrawingFixture f;
    const std::string path = folder / "def.DWG";
    MakeDefiningDrawing(f, path);
    EXPECT_FALSE(f.drawing->IsModified());
    // The symbol is stored in a stream named after the subdrawing, beside the drawing's three
    // usual ones.
    EXPECT_EQ(StreamNames(path), (std::vector<std::string>{"Browser", "Contents", "DIV.SUBDWG", "Vantro"}));
    EXPECT_EQ(f.drawing->CurrentConfig()->m_subdrawingName, "DIV");
    // Checked first because the next line reads the text through the pointer it gives. The port
    // names reach the browser as one text, separated by line feeds.
    ASSERT_TRUE(f.browser->Last(69));
    EXPECT_EQ(f.browser->Last(69)->text[0], "A\nB");
    EXPECT_EQ(f.browser->Last(72)->text[0], "DIV");

    // No Change with the same ports renames the streams.
    f.drawing->Work().name = "DIV2";
    f.drawing->Work().visible = {"A", "B"};
    // A null symbol means that the present one is kept. That works here because the number of
    // visible ports is still two.
    EXPECT_TRUE(f.drawing->FinishSubdrawing(nullptr));
    EXPECT_EQ(StreamNames(path), (std::vector<std::string>{"Browser", "Contents", "DIV2.SUBDWG", "Vantro"}));
    // With other ports and no symbol the modification is cancelled.
    f.drawing->Work().name = "DIV3";
    // One port no longer fits the stored symbol with its two pins, and no new symbol is given, so
    // the change is refused as a whole and the old name stays.
    f.drawing->Work().visible = {"A"};
    f.drawing->Work().portCount = 2;
    EXPECT_FALSE(f.drawing->FinishSubdrawing(nullptr));
    EXPECT_EQ(f.messages.shown.back().text, "Subdrawing modification has been canceled.");
    EXPECT_EQ(f.drawing->CurrentConfig()->m_subdrawingName, "DIV2");

    // Placing a subdrawing into the drawing that defines it is refused.
    EXPECT_FALSE(f.drawing->CreateSubdrawingItem(&f.Layer(), path, "DIV2"));
    EXPECT_EQ(f.messages.shown.back().text, "You can't place a subdrawing into the drawing that defines it!");
}

TEST(Subdrawings, InstancesShareTheSymbolAndAreCountedInTheDefiningDrawing)
{
    Folder folder;
    DrawingFixture def;
    const std::string defPath = folder / "def.DWG";
    MakeDefiningDrawing(def, defPath);
    const std::string usePath = folder / "use.DWG";
    {
        // The using drawing finds the defining one open in the same editor.
        DrawingFixture use(def.app);
        // The path has to be known before an item is made, since the item's file name is kept
        // relative to it: "def.DWG" and not the full path.
        use.drawing->SetPathName(usePath, false);
        for (int i = 0; i < 2; ++i) {
            auto item = use.drawing->CreateSubdrawingItem(&use.Layer(), defPath, "DIV");
            ASSERT_TRUE(item);
            EXPECT_EQ(item->m_fileName, "def.DWG") << "kept relative to the drawing";
            // The symbol is filed in the using drawing under an asterisk, the defining file's
            // path, a backslash and the subdrawing's name. Both passes must find the same object
            // under it.
            EXPECT_EQ(item->m_symbol, use.drawing->GetSymbolByName("*" + defPath + "\\DIV"));
            // The instances go well away from the circuit and 5000 apart, so they connect to
            // nothing. The rectangle is worked out after the move, as it depends on the position.
            item->m_x = 40000 + i * 5000;
            item->m_y = -40000;
            item->m_rect = item->CalcBoundingRect();
            use.Page().AddItemWithUndo(std::move(item), 0);
        }
        ASSERT_TRUE(use.drawing->DoSave(usePath, true));
    }
    EXPECT_TRUE(def.drawing->ReadSubdrawingUsers(*def.drawing->CurrentConfig()).empty())
        << "counts are taken when a using drawing that was read is saved";
    {
        // Opened in the same program context, so that it finds the defining drawing that is still
        // open and can record itself there.
        Reopened use(def.app);
        ASSERT_TRUE(use.drawing->OnOpenDocument(usePath));
        // Two instances of one subdrawing make a single reference; their number shows up in the
        // user count below.
        ASSERT_EQ(use.drawing->SubdrawingReferences().size(), 1u);
        use.drawing->SetModifiedFlag(true);
        ASSERT_TRUE(use.drawing->DoSave(usePath, true));
        const auto users = def.drawing->ReadSubdrawingUsers(*def.drawing->CurrentConfig());
        ASSERT_EQ(users.size(), 1u);
        EXPECT_EQ(users.begin()->first, usePath);
        // The list maps each using drawing to its number of instances, 2 here, while
        // CountSubdrawingUsers counts the using drawings, 1 here.
        EXPECT_EQ(users.begin()->second, 2);
        EXPECT_EQ(def.drawing->CountSubdrawingUsers(*def.drawing->CurrentConfig()), 1);

        // The last instances gone, the drawing leaves the defining list.
        CDravPage& page = *use.drawing->Pages().front();
        for (CDravDrwgItem* i : page.AllItems(&CDravSubdrawing::kClass))
            page.RemoveItemWithUndo(i, 1);
        ASSERT_TRUE(use.drawing->DoSave(usePath, true));
        // The entry is taken out altogether rather than left with a count of 0.
        EXPECT_TRUE(def.drawing->ReadSubdrawingUsers(*def.drawing->CurrentConfig()).empty());
    }
}

TEST(Subdrawings, ReadingReportsChangedPinCountsAndMissingDrawings)
{
    Folder folder;
    const std::string defPath = folder / "def.DWG";
    const std::string usePath = folder / "use.DWG";
    {
        DrawingFixture def;
        MakeDefiningDrawing(def, defPath);
        DrawingFixture use(def.app);
        use.drawing->SetPathName(usePath, false);
        auto item = use.drawing->CreateSubdrawingItem(&use.Layer(), defPath, "DIV");
        ASSERT_TRUE(item);
        // Changed after the item is made, because making it needs a drawing that exists. This
        // instance leads to the "cannot be found" report, the second one to the report on pins.
        item->m_fileName = "gone.DWG";
        use.Page().AddItemWithUndo(std::move(item), 0);
        auto second = use.drawing->CreateSubdrawingItem(&use.Layer(), defPath, "DIV");
        ASSERT_TRUE(second);
        use.Page().AddItemWithUndo(std::move(second), 0);
        ASSERT_TRUE(use.drawing->DoSave(usePath, true));
        // The subdrawing gets a third port.
        def.drawing->Work().name = "DIV";
        // Done after the using drawing was saved, so its file still has the symbol with two pins
        // while the definition now has three.
        def.drawing->Work().visible = {"A", "B", "C"};
        def.drawing->Work().portCount = 3;
        ASSERT_TRUE(def.drawing->MakeDefaultSubdrawingSymbol({"A", "B", "C"}));
    }
    platform::ScopedRecordingMessages messages;
    Reopened use;
    ASSERT_TRUE(use.drawing->OnOpenDocument(usePath));
    // The texts are gathered and searched because two reports are expected and their order is left
    // open.
    std::vector<std::string> texts;
    for (const auto& m : messages.shown)
        texts.push_back(m.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Subdrawing 'DIV' in '" + defPath + "' has 3 pins.\nIts instances in this drawing have 2."),
              texts.end())
        << Shown(messages);
    EXPECT_NE(
        std::find(texts.begin(), texts.end(), "The drawing 'gone.DWG', and/or\nits subdrawing 'DIV' cannot be found."),
        texts.end());
}

TEST(Subdrawings, StreamsOfConfigurationsThatAreGoneAreRemovedOnReading)
{
    Folder folder;
    const std::string path = folder / "def.DWG";
    {
        DrawingFixture f;
        MakeDefiningDrawing(f, path);
        // A stream left behind by a subdrawing that no configuration names.
        std::unique_ptr<platform::ByteStream> s;
        // Written straight into the drawing's open storage, past the code that manages
        // subdrawings, so that no configuration knows of it. The stream is released and the
        // storage committed to get it into the file.
        f.drawing->RootStorage()->createStream(
            "OLD.SUBREF", platform::STGM_CREATE | platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE, s);
        s.reset();
        f.drawing->RootStorage()->commit();
    }
    // Shows that the stray stream outlives the closing of the drawing, so its absence later is the
    // work of the reopened one.
    EXPECT_EQ(StreamNames(path),
              (std::vector<std::string>{"Browser", "Contents", "DIV.SUBDWG", "OLD.SUBREF", "Vantro"}));
    Reopened r;
    ASSERT_TRUE(r.drawing->OnOpenDocument(path));
    EXPECT_EQ(r.drawing->CurrentConfig()->m_subdrawingName, "DIV");
    r.drawing->SetModifiedFlag(true);
    ASSERT_TRUE(r.drawing->DoSave(path, true));
    // The stray stream is gone, but "DIV.SUBDWG" has to stay because the current configuration
    // names it.
    EXPECT_EQ(StreamNames(path), (std::vector<std::string>{"Browser", "Contents", "DIV.SUBDWG", "Vantro"}));
}

// A shell whose make-subdrawing dialog gives a set answer and which keeps
// what the symbol editor was asked to open for the subdrawing.
struct SubdrawingSymbolShell : EditorShell {
    // Puts itself in as the context's shell and takes itself out on destruction. Declare it after
    // the context or fixture it is given, so that it goes first and m_app is still valid then.
    explicit SubdrawingSymbolShell(CDravApp& app) : EditorShell(app) { app.SetShell(this); }
    ~SubdrawingSymbolShell() override { m_app.SetShell(nullptr); }
    MakeSubdrawingAnswer RunMakeSubdrawingDialog(CDravDrawing&) override { return answer; }
    // Notes the request and reports success without making a symbol; the test plays the editor's
    // part by calling FinishSubdrawing itself.
    bool OpenSubdrawingWizard(CDravDrawing& drawing, const std::vector<std::string>& portNames) override
    {
        wizardFor = &drawing;
        wizardNames = portNames;
        return true;
    }
    bool OpenSubdrawingSymbol(CDravDrawing& drawing, CDravSymbol& symbol, std::int32_t pinCount) override
    {
        editedFor = &drawing;
        edited = &symbol;
        requiredPins = pinCount;
        return true;
    }
    // Counts requests for the library's symbol editor. The tests expect none, since a subdrawing's
    // symbol belongs to the drawing and not to a library.
    void OpenSymbolEditor(const std::string&, const std::string&, CDravDrawing&) override { ++libraryRequests; }

    // The dialog's OK for the subdrawing "DIV" with the ports A, B and C
    // (C hidden when only two are visible).
    void Answer(MakeSubdrawingAnswer::SymbolChoice choice, std::vector<std::string> visible)
    {
        answer.result = MakeSubdrawingAnswer::Ok;
        answer.name = "DIV";
        answer.visible = std::move(visible);
        answer.hidden = answer.visible.size() < 3 ? std::vector<std::string>{"C"} : std::vector<std::string>{};
        answer.symbol = choice;
    }

    MakeSubdrawingAnswer answer;
    CDravDrawing* wizardFor = nullptr;
    std::vector<std::string> wizardNames;
    CDravDrawing* editedFor = nullptr;
    CDravSymbol* edited = nullptr;
    // Starts at -1, which no symbol can need, so a request that never came is told apart from one
    // for 0 pins.
    std::int32_t requiredPins = -1;
    int libraryRequests = 0;
};

TEST(Subdrawings, TheWizardBuildsANewBoxFromTheVisiblePorts)
{
    Folder folder;
    const std::string path = folder / "wiz.DWG";
    DrawingFixture f;
    SubdrawingSymbolShell shell(f.app);
    BuildCircuit(f);
    // The drawing needs a file before it can hold the stream with the subdrawing's symbol.
    ASSERT_TRUE(f.drawing->DoSave(path, true));
    shell.Answer(SubdrawingSymbolShell::MakeSubdrawingAnswer::Wizard, {"A", "B"});
    ASSERT_TRUE(f.drawing->OnMakeSubdrawing());
    EXPECT_EQ(shell.wizardFor, f.drawing.get());
    EXPECT_EQ(shell.wizardNames, (std::vector<std::string>{"A", "B"})) << "hidden ports get no pin";
    EXPECT_EQ(shell.edited, nullptr);
    EXPECT_EQ(shell.libraryRequests, 0);
    // The dialog's OK merely opens the editor. If the user leaves the editor without finishing,
    // the configuration must be as it was.
    EXPECT_TRUE(f.drawing->CurrentConfig()->m_subdrawingName.empty()) << "nothing is made before the editor finishes";

    // The editor finishing hands the box to the drawing.
    ASSERT_TRUE(f.drawing->FinishSubdrawing(symbols::MakeAutomaticBoxSymbol(shell.wizardNames)));
    EXPECT_EQ(f.drawing->CurrentConfig()->m_subdrawingName, "DIV");
    EXPECT_EQ(StreamNames(path), (std::vector<std::string>{"Browser", "Contents", "DIV.SUBDWG", "Vantro"}));
    EXPECT_EQ(f.browser->Last(69)->text[0], "A\nB");

    // Modifying it with the wizard again builds a new box, not the old one.
    Reopened r(f.app);
    // The first drawing is closed before the second opens the file, so that the second may also
    // write to it.
    f.drawing.reset();
    ASSERT_TRUE(r.drawing->OnOpenDocument(path));
    shell.Answer(SubdrawingSymbolShell::MakeSubdrawingAnswer::Wizard, {"A", "B", "C"});
    // Emptied so that the names checked below must come from the second request.
    shell.wizardNames.clear();
    ASSERT_TRUE(r.drawing->OnMakeSubdrawing());
    EXPECT_EQ(shell.wizardFor, r.drawing.get());
    EXPECT_EQ(shell.wizardNames, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(shell.edited, nullptr);
}

TEST(Subdrawings, EditCurrentOpensTheStoredSymbolWithTheRequiredPinCount)
{
    Folder folder;
    const std::string path = folder / "def.DWG";
    {
        DrawingFixture f;
        MakeDefiningDrawing(f, path);
    }
    CDravApp app;
    SubdrawingSymbolShell shell(app);
    {
        platform::ScopedRecordingMessages messages;
        Reopened r(app);
        ASSERT_TRUE(r.drawing->OnOpenDocument(path));
        // Opening the drawing does not load the symbol; OnMakeSubdrawing reads it from its stream
        // when the dialog asks to edit it.
        ASSERT_EQ(r.drawing->CurrentConfig()->GetSubdrawingSymbol(), nullptr) << "read only when asked for";
        shell.Answer(SubdrawingSymbolShell::MakeSubdrawingAnswer::EditCurrent, {"A", "B", "C"});
        ASSERT_TRUE(r.drawing->OnMakeSubdrawing());
        EXPECT_EQ(shell.editedFor, r.drawing.get());
        ASSERT_NE(shell.edited, nullptr);
        // The editor must get the configuration's own symbol and not a copy, or its changes would
        // not reach the drawing.
        EXPECT_EQ(shell.edited, r.drawing->CurrentConfig()->GetSubdrawingSymbol());
        // The stored box still has two pins while three are required. The editor is given both
        // facts, and the symbol is not changed beforehand.
        EXPECT_TRUE(shell.edited->IsEqual(*symbols::MakeAutomaticBoxSymbol({"A", "B"})));
        EXPECT_EQ(shell.requiredPins, 3) << "the ports chosen in the dialog, not the symbol's own";
        EXPECT_TRUE(shell.wizardNames.empty());
        EXPECT_EQ(shell.libraryRequests, 0);
        EXPECT_TRUE(messages.shown.empty());
    }

    // A symbol stream that cannot be read: a message, no editor.
    {
        // The file can be opened for exclusive use here because the drawings above were closed at
        // the end of their blocks.
        std::unique_ptr<platform::CompoundFile> file;
        ASSERT_EQ(platform::CompoundFile::open(path, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE, file),
                  platform::stg::S_OK);
        std::unique_ptr<platform::ByteStream> stream;
        file->createStream("DIV.SUBDWG",
                           platform::STGM_CREATE | platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE, stream);
        ASSERT_TRUE(stream);
        // Two bytes are too few for a symbol, so reading it must fail, while the stream itself
        // exists and opens.
        stream->write("\x01\x02", 2);
        stream.reset();
        file->commit();
    }
    // Cleared so that the check below does not see the symbol of the first part.
    shell.edited = nullptr;
    platform::ScopedRecordingMessages messages;
    Reopened r(app);
    // The open succeeds without a message even now, because the damaged symbol is not read until
    // it is wanted.
    ASSERT_TRUE(r.drawing->OnOpenDocument(path));
    EXPECT_FALSE(r.drawing->OnMakeSubdrawing());
    EXPECT_EQ(shell.edited, nullptr);
    ASSERT_EQ(messages.shown.size(), 1u) << Shown(messages);
    EXPECT_EQ(messages.shown[0].text, "Not able to read symbol.");
}

// A shell whose file-name dialog answers with a path and a file type.
struct DialogShell : EditorShell {
    explicit DialogShell(CDravApp& app) : EditorShell(app) { app.SetShell(this); }
    ~DialogShell() override { m_app.SetShell(nullptr); }
    bool PromptFileName(const CDravDrawing&, bool, FileNameChoice& choice) override
    {
        ++prompts;
        // An empty path stands for the user cancelling the dialog, and choice is then left as it
        // was.
        if (answer.path.empty())
            return false;
        choice = answer;
        return true;
    }
    // Keeps the path instead of reading the file again, so a test can see that a reload was asked
    // for while its drawing stays open.
    bool ReloadDrawing(CDravDrawing&, const std::string& path) override
    {
        reloaded.push_back(path);
        return true;
    }
    FileNameChoice answer;
    int prompts = 0;
    std::vector<std::string> reloaded;
};

// Reads the version through a fresh drawing with its own context, so the version in effect in the
// test's context has no influence. No other drawing should be at work on the file.
std::int32_t StoredVersion(const std::string& path)
{
    Reopened r;
    r.drawing->OnOpenDocument(path);
    return r.drawing->m_fileVersion;
}

TEST(SaveVersions, OlderFilesAskWhichVersionAndSaveAsPicksOne)
{
    Folder folder;
    CDravApp app;
    DialogShell dialogs(app);
    const std::string path = folder / "v12.DWG";
    {
        DrawingFixture f;
        BuildCircuit(f);
        // Context and drawing are both set to version 12, and the drawing is marked as keeping it,
        // so this save writes an old file without a question.
        f.app.VersionInEffect() = 12;
        f.drawing->m_keepOldVersion = 1;
        f.drawing->m_fileVersion = 12;
        ASSERT_TRUE(f.drawing->OnSaveDocument(path));
    }
    ASSERT_EQ(StoredVersion(path), 12);

    // Read in version 12: the save asks; "Old Version" writes 12 and is kept.
    {
        platform::ScopedRecordingMessages messages;
        Reopened r(app);
        ASSERT_TRUE(r.drawing->OnOpenDocument(path));
        messages.answer(platform::id::No); // the second button, "Old Version"
        r.drawing->SetModifiedFlag(true);
        // OnFileSave is called because the question belongs to the user's command; the first block
        // reached OnSaveDocument directly.
        ASSERT_TRUE(r.drawing->OnFileSave());
        ASSERT_FALSE(messages.shown.empty());
        // Compares just the start of the text: rfind from position 0 can match nowhere else, so
        // what follows may change freely.
        EXPECT_EQ(
            messages.shown[0].text.rfind("The file you are saving was read in with Dravmont 8.x.10, File Vers "
                                         "12.\r\nThe current version of Dravmont is Dravmont 8.x.x, File Vers 18.",
                                         0),
            0u);
        EXPECT_EQ(dialogs.reloaded.size(), 1u) << "a drawing saved in an older version is read again";
        // The older version may be in effect during the write alone. Left in place, it would make
        // the context's other drawings save as old files too.
        EXPECT_EQ(app.VersionInEffect(), kCurrentFileVersion);
        // The choice is remembered with the drawing, so the number of messages must not grow on
        // the next save.
        const std::size_t asked = messages.shown.size();
        r.drawing->SetModifiedFlag(true);
        ASSERT_TRUE(r.drawing->OnFileSave());
        EXPECT_EQ(messages.shown.size(), asked) << "no second question";
        // Cancel ends the save.
    }
    EXPECT_EQ(StoredVersion(path), 12);
    {
        platform::ScopedRecordingMessages messages;
        Reopened r(app);
        ASSERT_TRUE(r.drawing->OnOpenDocument(path));
        messages.answer(platform::id::Cancel);
        r.drawing->SetModifiedFlag(true);
        // After Cancel the save reports failure and the drawing has no choice stored, so the
        // second attempt asks again and gets "New Version".
        EXPECT_FALSE(r.drawing->OnFileSave());
        messages.answer(platform::id::Yes); // "New Version"
        ASSERT_TRUE(r.drawing->OnFileSave());
    }
    EXPECT_EQ(StoredVersion(path), 18);

    // Save As with "Dravmont 8.x.10, File Type 14" warns, writes 14 and reads it again.
    {
        platform::ScopedRecordingMessages messages;
        Reopened r(app);
        ASSERT_TRUE(r.drawing->OnOpenDocument(path));
        // The second value is the file type picked in the dialog; type 5 is the entry that writes
        // version 14.
        dialogs.answer = {folder / "v14.DWG", 5};
        messages.answer(platform::id::Yes);
        // The first block left a path here, so the list is emptied to see the reload of this save
        // alone.
        dialogs.reloaded.clear();
        ASSERT_TRUE(r.drawing->OnFileSaveAs());
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown[0].caption, "Warning");
        EXPECT_EQ(dialogs.reloaded, std::vector<std::string>{folder / "v14.DWG"});
        // Unlike a copy, Save As moves the drawing to the new file.
        EXPECT_EQ(r.drawing->GetPathName(), folder / "v14.DWG");
    }
    EXPECT_EQ(StoredVersion(folder / "v14.DWG"), 14);
}

TEST(SaveVersions, SaveCopyAsKeepsPathTitleAndModifiedFlag)
{
    Folder folder;
    DrawingFixture f;
    DialogShell dialogs(f.app);
    BuildCircuit(f);
    const std::string path = folder / "own.DWG";
    ASSERT_TRUE(f.drawing->DoSave(path, true));
    // Set after the save has cleared it, because the copy must leave the flag on: the drawing's
    // own file still lacks the changes.
    f.drawing->SetModifiedFlag(true);
    dialogs.answer = {folder / "copy.DWG", 1};
    ASSERT_TRUE(f.drawing->OnFileSaveCopyAs());
    EXPECT_TRUE(fs::exists(folder / "copy.DWG"));
    EXPECT_EQ(f.drawing->GetPathName(), path);
    EXPECT_EQ(f.drawing->GetTitle(), "own.DWG");
    EXPECT_TRUE(f.drawing->IsModified());
    EXPECT_FALSE(fs::exists(folder / "copy.CIR")) << "a copy writes no netlist";
    // Writing the copy over the drawing's own file would be a save in disguise, so it is refused
    // with a message.
    dialogs.answer = {path, 1};
    EXPECT_FALSE(f.drawing->OnFileSaveCopyAs());
    EXPECT_EQ(f.messages.shown.back().text, "You cannot Save a Copy to the same file name!");
}

TEST(SaveVersions, BadPartsStopTheSave)
{
    Folder folder;
    DrawingFixture f;
    BuildCircuit(f);
    // The fake browser gives part 3 a name and an error code; 2 is the one reported as "No Such
    // Part".
    f.browser->refDes[3] = "R1";
    f.browser->invalid[3] = 2;
    // With a path already set, OnFileSave has no need to ask for a name, so the one message
    // counted below is the report on the part.
    f.drawing->SetPathName(folder / "bad.DWG", false);
    EXPECT_FALSE(f.drawing->OnFileSave());
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].caption, "Unable to Save");
    const std::string& text = f.messages.shown[0].text;
    EXPECT_NE(text.find("Errors have occured in the creation of this drawing."), std::string::npos);
    EXPECT_NE(text.find("\r\n        Part R1 error: No Such Part."), std::string::npos);
    // The check comes before any writing, so not even an incomplete file is left behind.
    EXPECT_FALSE(fs::exists(folder / "bad.DWG"));
}

} // namespace
} // namespace schematic::test
