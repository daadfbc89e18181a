// CDravSymbol: the symbol stream byte for byte, libraries through the
// compound file, pin drawing, whole-symbol transformations, pin reordering
// and the EDIF symbol view.
#include "platform/byte_stream.h"
#include "platform/compound_file.h"
#include "platform/recording_dc.h"
#include "symbols/edit_symbol.h"
#include "symbols/qe_ole_storage.h"
#include "symbols/shape_arc.h"
#include "symbols/shape_bezier.h"
#include "symbols/shape_bitmap.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"
#include "symbols/shape_text.h"
#include "symbols/symbol.h"
#include "symbols/versioned_archive.h"

#include "shape_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

#include <unistd.h>

using namespace symbols;
using shapetest::Bytes;

namespace {

namespace fs = std::filesystem;

// Builds a packed image: a 40-byte header for 2 by 2 pixels at 24 bits, then the pixels. A row
// needs 6 bytes and is padded to 8, so the pixels take 16 bytes and the whole is 56, the size that
// everyClassBytes expects.
std::vector<std::uint8_t> symbolSmallDib()
{
    Bytes d;
    d.i32(40).i32(2).i32(2).u16(1).u16(24).i32(0).i32(16).i32(0).i32(0).i32(0).i32(0);
    // Pixels are stored blue, green, red: this row is red then green, the next blue then white,
    // each with two bytes of padding. Four different colours make any swap of rows or columns
    // visible in the bytes.
    d.u8(0).u8(0).u8(255).u8(0).u8(255).u8(0).u8(0).u8(0);
    d.u8(255).u8(0).u8(0).u8(255).u8(255).u8(255).u8(0).u8(0);
    return d.b;
}

// Serializes into memory and returns the raw bytes. The transfer flag must be set before
// serialize, because it decides whether the flag word is written. The archive is closed and
// destroyed before the stream's data is taken.
std::vector<std::uint8_t> storeSymbol(CDravSymbol& s, bool transfer = false)
{
    platform::MemoryStream stream;
    {
        CVersionedArchive ar(stream, platform::Archive::Store);
        ar.transfer = transfer ? 1 : 0;
        s.serialize(ar);
        ar.close();
    }
    return stream.data();
}

// Returns a symbol even when the bytes cannot be read: the failure shows up as a recorded message,
// not as a null result, so callers check `messages` and then look at what was read.
std::unique_ptr<CDravSymbol> loadSymbol(const std::vector<std::uint8_t>& bytes, bool transfer = false)
{
    platform::MemoryStream stream(bytes);
    CVersionedArchive ar(stream, platform::Archive::Load);
    ar.transfer = transfer ? 1 : 0;
    auto s = std::make_unique<CDravSymbol>();
    s->serialize(ar);
    return s;
}

platform::LogFont arial200()
{
    platform::LogFont f;
    // A negative height asks for the character height, a positive one would ask for the cell
    // height.
    f.height = -200;
    f.setFace("Arial");
    return f;
}

// A symbol that holds every shape class, two rectangles and two pins.
std::unique_ptr<CDravSymbol> everyClassSymbol()
{
    // The order of the shapes and pins and every value set below are mirrored by hand in
    // everyClassBytes, so a change here needs the same change there. Several tests also rely on
    // the line being first, the bitmap last and the second pin at (1000, 0).
    auto s = std::make_unique<CDravSymbol>();
    s->m_bounds = {-100, 400, 1100, -400};
    s->m_endPoint = {1000, 0};
    s->m_flagWord = 1;
    auto line = std::make_unique<CShapeLine>(Point32{0, 0}, 200, 0);
    line->m_penWidth = 10;
    s->m_shapes.push_back(std::move(line));
    s->m_shapes.push_back(std::make_unique<CShapeRect>(Point32{200, 100}, 600, -200));
    auto rect2 = std::make_unique<CShapeRect>(Point32{10, 20}, 30, -40);
    rect2->m_fill = 2;
    s->m_shapes.push_back(std::move(rect2));
    auto poly = std::make_unique<CShapePolyLn>(Point32{5, 6}, Point32{10, 20});
    // The constructor already supplies the vertices (0, 0) and (10, 20), relative to the origin.
    // This adds the third, which gives the count of 3 in the expected bytes.
    poly->AppendVertex(30, -40);
    s->m_shapes.push_back(std::move(poly));
    auto oval = std::make_unique<CShapeOval>(Point32{1, 2}, 3, -4);
    oval->m_fill = 1;
    s->m_shapes.push_back(std::move(oval));
    s->m_shapes.push_back(std::make_unique<CShapeRoundRect>(Point32{10, 20}, 30, -40));
    auto gon = std::make_unique<CShapePolyGn>(Point32{1, 1}, std::vector<Point32>{{0, 0}, {100, 0}, {0, 100}}, true);
    gon->m_fill = 1;
    s->m_shapes.push_back(std::move(gon));
    auto arc = std::make_unique<CShapeArc>(Point32{0, 0}, 1000, 1000);
    arc->SetKind(1);
    arc->m_quadrant = 1;
    s->m_shapes.push_back(std::move(arc));
    auto half = std::make_unique<CShapeHalfEllipse>(Point32{0, 0}, 500, 1000);
    half->SetKind(1);
    half->m_quarterTurns = 2;
    half->m_bulge = 4;
    s->m_shapes.push_back(std::move(half));
    s->m_shapes.push_back(std::make_unique<CShapeBezier>(Point32{0, 0}, 300, 301));
    const platform::LogFont f = arial200();
    auto text = std::make_unique<CShapeText>(100, 200, &f, kJustifyCenter);
    text->m_text = "R";
    text->m_width = 100;
    text->m_height = -200;
    text->m_lineEnds = {1};
    s->m_shapes.push_back(std::move(text));
    auto bmp = std::make_unique<CShapeBitmap>(Point32{0, 0}, 53, -53);
    // Setting the one image is enough to have two stored: the stream also carries a copy with rows
    // and columns exchanged.
    bmp->SetImage(symbolSmallDib(), 0);
    s->m_shapes.push_back(std::move(bmp));
    s->m_pins.push_back(std::make_unique<CShapePin>(Point32{0, 0}));
    auto pin2 = std::make_unique<CShapePin>(Point32{1000, 0});
    pin2->SetLabelOffset(-400, 200);
    s->m_pins.push_back(std::move(pin2));
    return s;
}

// Spells out the expected stream of everyClassSymbol value by value, without calling any serialize
// code, so that a matching error in writing and reading cannot hide.
Bytes everyClassBytes(bool transfer)
{
    Bytes b;
    b.i32(-100).i32(400).i32(1100).i32(-400).i32(1000).i32(0);
    // The flag word belongs to the library form only. It is the four bytes by which the two forms
    // differ.
    if (!transfer)
        b.i32(1);
    // The number of shapes, counting both rectangles, as a 16-bit value ahead of the first one.
    b.u16(12);
    // Class and object indices: line 1/2, rect 3/4, rect object 5, ...
    b.newClass("CShapeLine").i32(0).i32(0).i32(10).i32(200).i32(0).i32(0).i32(0);
    b.newClass("CShapeRect").i32(200).i32(100).i32(0).i32(600).i32(-200).i32(0);
    // A class that was already named is written as its index with the top bit set, not by name
    // again. CShapeRect took index 3 and its first object 4, so this second rectangle refers back
    // to 3 and becomes object 5 itself.
    b.u16(0x8000 | 3).i32(10).i32(20).i32(0).i32(30).i32(-40).i32(2);
    b.newClass("CShapePolyLn").i32(5).i32(6).i32(0).u16(3).i32(0).i32(0).i32(10).i32(20).i32(30).i32(-40);
    b.newClass("CShapeOval").i32(1).i32(2).i32(0).i32(3).i32(-4).i32(1);
    b.newClass("CShapeRoundRect").i32(10).i32(20).i32(0).i32(30).i32(-40).i32(0);
    b.newClass("CShapePolyGn").i32(1).i32(1).i32(0).u16(3).i32(0).i32(0).i32(100).i32(0).i32(0).i32(100).i32(1);
    b.newClass("CShapeArc").i32(0).i32(0).i32(0).i32(1000).i32(1000).i32(1).i32(1);
    // Here the kind (1) comes before the size (500, 1000), and the quarter turns (2) and the bulge
    // (4) follow it.
    b.newClass("CShapeHalfEllipse").i32(0).i32(0).i32(0).i32(1).i32(500).i32(1000).i32(2).i32(4);
    // Four control points, spaced at thirds of the end point with fractions dropped: 300 gives 100
    // and 200, and 301 gives 100 and 200 as well. The end point itself stays exact at (300, 301).
    b.newClass("CShapeBezier")
        .i32(0)
        .i32(0)
        .i32(0)
        .u16(4)
        .i32(0)
        .i32(0)
        .i32(100)
        .i32(100)
        .i32(200)
        .i32(200)
        .i32(300)
        .i32(301);
    // The font record has a fixed 60 bytes: five 32-bit values, eight single bytes and a face name
    // of 32 bytes.
    std::vector<std::uint8_t> font(60);
    arial200().encode(font.data());
    b.newClass("CShapeText").i32(100).i32(200).i32(0).i32(100).i32(-200).u8(1).str("R").raw(font).i32(0).i32(1140);
    const auto up = symbolSmallDib();
    // The second stored image has the same header but exchanged rows and columns: red, green over
    // blue, white becomes red, blue over green, white. The header can be reused as it stands
    // because the image is square.
    Bytes tr;
    tr.raw(std::vector<std::uint8_t>(up.begin(), up.begin() + 40));
    tr.u8(0).u8(0).u8(255).u8(255).u8(0).u8(0).u8(0).u8(0);
    tr.u8(0).u8(255).u8(0).u8(255).u8(255).u8(255).u8(0).u8(0);
    // The two values of 56 are the byte sizes of the images, 40 for the header and 16 for the
    // pixels. They precede both blocks, upright first.
    b.newClass("CShapeBitmap").i32(0).i32(0).i32(0).i32(53).i32(-53).i32(0).i32(56).i32(56).i32(0).raw(up).raw(tr.b);
    // Pins: the numbering goes on over the second array (CShapePin is 24).
    b.u16(2);
    // The last two values are the label offset, (200, 200) unless SetLabelOffset changed it, as it
    // did for the next pin.
    b.newClass("CShapePin").i32(0).i32(0).i32(0).i32(0).i32(static_cast<std::int32_t>(0x80000000u)).i32(200).i32(200);
    b.u16(0x8000 | 24).i32(1000).i32(0).i32(0).i32(0).i32(static_cast<std::int32_t>(0x80000000u)).i32(-400).i32(200);
    return b;
}

class SymbolTest : public shapetest::ShapeTest {};

TEST_F(SymbolTest, StreamGoldenBytesAndRoundTrip)
{
    for (bool transfer : {false, true}) {
        SCOPED_TRACE(transfer ? "clipboard archive" : "library archive");
        auto s = everyClassSymbol();
        const auto bytes = storeSymbol(*s, transfer);
        // Comparing with the hand-made bytes fixes the format itself. The round trip below would
        // also pass if writer and reader had changed together.
        EXPECT_EQ(bytes, everyClassBytes(transfer).b);
        auto back = loadSymbol(bytes, transfer);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(back->m_bounds, s->m_bounds);
        EXPECT_EQ(back->m_endPoint, s->m_endPoint);
        EXPECT_EQ(back->m_flagWord, 0); // readers skip the flag word
        ASSERT_EQ(back->m_shapes.size(), 12u);
        ASSERT_EQ(back->m_pins.size(), 2u);
        // The flag word has to be put back by hand before writing again, or the library form would
        // differ in those four bytes.
        back->m_flagWord = 1;
        EXPECT_EQ(storeSymbol(*back, transfer), bytes);
    }
    auto s = everyClassSymbol();
    EXPECT_EQ(storeSymbol(*s, false).size(), storeSymbol(*s, true).size() + 4);
}

// The header of the library form is 24 bytes of bounds and end point, 4 of flag word and 2 of
// shape count. A cut at 10 therefore falls inside the bounds, one at 30 directly before the first
// shape, and the last one takes a single byte off the second pin's label offset.
TEST_F(SymbolTest, UnreadableStreamsReportAndKeepWhatWasRead)
{
    auto s = everyClassSymbol();
    const auto bytes = storeSymbol(*s);
    // Every truncation and a class name the program does not know.
    for (std::size_t n : {std::size_t{0}, std::size_t{10}, std::size_t{30}, bytes.size() / 2, bytes.size() - 1}) {
        // The recorder keeps adding up, so it is emptied before each load to let the count of one
        // message stand for this load alone.
        messages.clear();
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        auto back = loadSymbol(cut);
        ASSERT_EQ(messages.shown.size(), 1u) << n;
        EXPECT_EQ(messages.shown[0].text, "Unable to read symbol.");
        EXPECT_EQ(messages.shown[0].caption, "Dravmont Error");
        EXPECT_LE(back->m_shapes.size(), 12u);
    }
    messages.clear();
    Bytes bad;
    // A valid header that announces two shapes. The first is a good line, so the load must fail at
    // the second and still keep one shape.
    bad.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(1).u16(2);
    bad.newClass("CShapeLine").i32(0).i32(0).i32(0).i32(200).i32(0).i32(0).i32(0);
    bad.newClass("CNoSuchShape").i32(0);
    auto back = loadSymbol(bad.b);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(back->m_shapes.size(), 1u);
    // A count far beyond the data is refused before anything is allocated.
    messages.clear();
    Bytes huge;
    // 0xFFFF in the 16-bit count says that the real count follows in 32 bits, here 2147483647 with
    // no data behind it.
    huge.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(1).u16(0xFFFF).i32(0x7FFFFFFF);
    back = loadSymbol(huge.b);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(back->m_shapes.empty());
}

// There is nothing to assert: the test passes if no round crashes or lets an exception out. The
// damaged symbol is used after loading because bad values may do no harm until they are drawn or
// written.
TEST_F(SymbolTest, RandomlyDamagedStreamsNeverCrash)
{
    auto s = everyClassSymbol();
    const auto bytes = storeSymbol(*s);
    // A fixed seed gives the same damage on each run, so a failing round can be repeated. The draw
    // call below takes numbers from the same generator, so changing it shifts the damage of all
    // later rounds.
    std::mt19937 rng(11);
    for (int round = 0; round < 10000; ++round) {
        // Each round starts from the intact bytes and overwrites one to six of them, so damage
        // does not pile up and most of the structure stays readable far into the stream.
        std::vector<std::uint8_t> damaged = bytes;
        for (int k = 0; k < 1 + round % 6; ++k)
            damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(rng());
        messages.clear();
        auto back = loadSymbol(damaged);
        // What was read can be drawn, hit-tested and written again.
        platform::RecordingDC dc;
        back->DrawShapes(dc, 1.0, 0, 0, static_cast<int>(rng() % 9), false);
        back->PinAtPoint(0, 0);
        storeSymbol(*back);
        // The symbol editor takes the same bytes through its own loading.
        CEditSymbol edited;
        {
            platform::MemoryStream stream(damaged);
            CVersionedArchive ar(stream, platform::Archive::Load);
            edited.serialize(ar);
        }
        // Works on whatever the load left behind, possibly only part of a symbol, and MakeSymbol
        // then converts that state back.
        edited.UpdateSelectionRect(true);
        edited.MakeSymbol();
    }
}

TEST_F(SymbolTest, StoredAsAnObjectAndCheckedOnReading)
{
    auto s = everyClassSymbol();
    platform::MemoryStream stream;
    {
        CVersionedArchive ar(stream, platform::Archive::Store);
        // Stores the symbol together with its class, unlike the bare serialize used by
        // storeSymbol, so that the reader can check what kind of object it gets.
        ar.writeObject(s.get());
        ar.writeObject(s->m_shapes[0].get());
        ar.close();
    }
    stream.seek(0);
    CVersionedArchive ar(stream, platform::Archive::Load);
    auto back = ReadSymbolObject(ar);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_shapes.size(), 12u);
    // The second read starts where the symbol ended and finds the line that was stored next. The
    // wrong class raises an exception here instead of showing a message.
    EXPECT_THROW(ReadSymbolObject(ar), platform::ArchiveError); // a line is no symbol
}

TEST_F(SymbolTest, EditModeDrawsHandlesOnScreenOnly)
{
    auto s = everyClassSymbol();
    s->m_shapes.pop_back();
    s->m_shapes[0]->m_selected = true;
    // Draws once into a fresh recorder and returns the number of calls. Edit mode is switched off
    // again afterwards, so the order of the checks below does not matter.
    auto countCalls = [&](bool edit, bool printing, bool selectedOnly) {
        s->m_editMode = edit;
        platform::RecordingDC dc;
        dc.setPrinting(printing);
        s->DrawShapes(dc, 1.0, 0, 0, 0, selectedOnly);
        s->m_editMode = false;
        return shapetest::figureCalls(dc).size();
    };
    const std::size_t plain = countCalls(false, false, false);
    EXPECT_GT(countCalls(true, false, false), plain); // the selected line's handles
    EXPECT_EQ(countCalls(true, true, false), plain);  // never on paper
    // Printing is on to keep the handles out of the count. Otherwise they would add to the single
    // line's calls and blur the comparison with the full drawing.
    EXPECT_LT(countCalls(true, true, true), plain);   // only the selected shape
    EXPECT_EQ(countCalls(false, false, true), plain); // outside edit mode the flag means nothing
}

// A reader of the compound-file layout written here from the published
// format, independent of the library's: the names of the stream entries of
// the directory.
std::vector<std::string> streamNamesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Values are little-endian. Access through at() turns an offset outside the file into an
    // exception rather than a stray read.
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(f.at(at) | (f.at(at + 1) << 8)); };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    static const std::uint8_t magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (f.size() < 512 || !std::equal(magic, magic + 8, f.begin()))
        return {};
    // The header stores the sector size as a power of two: 9 means 512 bytes.
    const std::size_t sector = std::size_t{1} << u16(0x1E);
    // Sector 0 begins after the header, which takes up one sector. With 512-byte sectors, id 0 is
    // at 512 and id 2 at 1536.
    auto offset = [&](std::uint32_t sid) { return (static_cast<std::size_t>(sid) + 1) * sector; };
    // The allocation table from the header's first 109 sector ids (enough here).
    std::vector<std::uint32_t> fat;
    const std::uint32_t fatSectors = u32(0x2C);
    for (std::uint32_t i = 0; i < fatSectors && i < 109; ++i) {
        const std::size_t base = offset(u32(0x4C + 4 * i));
        for (std::size_t k = 0; k < sector / 4; ++k)
            fat.push_back(u32(base + 4 * k));
    }
    std::vector<std::string> names;
    std::uint32_t sid = u32(0x30);
    // Follows the directory's chain through the allocation table. The highest ids are markers such
    // as end of chain and stop the loop. The guard ends a chain that runs in a circle.
    for (int guard = 0; sid < 0xFFFFFFFA && sid < fat.size() && guard < 100000; ++guard) {
        const std::size_t base = offset(sid);
        for (std::size_t e = 0; e + 128 <= sector; e += 128) {
            const std::size_t at = base + e;
            const std::uint32_t nameBytes = u16(at + 0x40);
            // Type 2 marks a stream, which leaves out the root, storages and unused entries. The
            // name length counts bytes including the two-byte terminator, so 2 is an empty name
            // and 64 the longest.
            if (f.at(at + 0x42) != 2 || nameBytes < 2 || nameBytes > 64)
                continue;
            std::string name;
            // Takes the low byte of each UTF-16 unit, enough for the plain ASCII names used here,
            // and stops before the terminator: "sym12" has a length of 12 and yields the units at
            // 0, 2, 4, 6 and 8.
            for (std::size_t c = 0; c + 2 < nameBytes; c += 2)
                name += static_cast<char>(f.at(at + c));
            names.push_back(name);
        }
        sid = fat[sid];
    }
    // The directory does not keep the order of creation. Sorting gives the order of the std::map
    // keys that the caller compares with.
    std::sort(names.begin(), names.end());
    return names;
}

// A directory for one test, removed with its contents at the end. The process id in the name
// separates test processes running at the same time, but two objects within one process would
// share the directory.
class SymbolTempDir {
public:
    SymbolTempDir()
    {
        path_ = fs::temp_directory_path() / ("symbol_test_" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~SymbolTempDir() { fs::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

TEST_F(SymbolTest, LibraryRoundTripThroughTheCompoundFile)
{
    // Declared before the library and file objects, so it is destroyed after them and the
    // directory goes only once they have let go of the file.
    SymbolTempDir dir;
    const std::string path = dir.file("many.sym");
    std::map<std::string, std::vector<std::uint8_t>> written;
    {
        CQeOleStorage lib;
        ASSERT_TRUE(lib.Create(path, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_CREATE |
                                         platform::STGM_TRANSACTED));
        for (int i = 0; i < 40; ++i) {
            auto s = everyClassSymbol();
            // Gives each symbol its own end point, for example (300, -3) for sym3, so that a
            // stream stored or read under the wrong name shows up as different bytes.
            s->m_endPoint = {i * 100, -i};
            const std::string name = "sym" + std::to_string(i);
            ASSERT_TRUE(s->SaveToLibrary(lib, name));
            written[name] = storeSymbol(*s);
        }
        // The library was created in transacted mode, so the saved symbols reach the file only
        // with this commit. It must come before Close.
        ASSERT_TRUE(lib.Commit());
        lib.Close();
    }
    // One stream per symbol, as the compound-file layer lists them.
    std::unique_ptr<platform::CompoundFile> file;
    ASSERT_EQ(platform::CompoundFile::open(path, platform::STGM_READ | platform::STGM_SHARE_DENY_NONE, file),
              platform::stg::S_OK);
    std::vector<platform::ElementInfo> elements;
    ASSERT_EQ(file->elements(elements), platform::stg::S_OK);
    EXPECT_EQ(elements.size(), written.size());
    file.reset();
    // The map yields its keys in string order, with "sym10" ahead of "sym2", which is also how
    // streamNamesOf sorts.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : written)
        names.push_back(name);
    EXPECT_EQ(streamNamesOf(path), names);
    for (const auto& [name, bytes] : written) {
        CDravSymbol s;
        ASSERT_TRUE(s.LoadFromLibrary(path, name, true)) << name;
        EXPECT_TRUE(s.m_loaded);
        // Loading skips the stored flag word, so it is set to the value everyClassSymbol uses
        // before the bytes are compared.
        s.m_flagWord = 1;
        EXPECT_EQ(storeSymbol(s), bytes) << name;
    }
    EXPECT_TRUE(messages.shown.empty());

    // Missing library and missing stream: FALSE, messages only when asked.
    CDravSymbol s;
    EXPECT_FALSE(s.LoadFromLibrary(dir.file("none.sym"), "r", false));
    EXPECT_TRUE(messages.shown.empty());
    // A failed load must not leave an empty library behind at the path it tried to open.
    EXPECT_FALSE(fs::exists(dir.file("none.sym")));
    EXPECT_FALSE(s.LoadFromLibrary(dir.file("none.sym"), "r", true));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Unable to open library file:\r\n" + dir.file("none.sym"));
    EXPECT_EQ(messages.shown[0].caption, "Dravmont Error");
    messages.clear();
    EXPECT_FALSE(s.LoadFromLibrary(path, "missing", true));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Unable to open symbol: missing");
    EXPECT_FALSE(s.m_loaded);
}

// A node table with names "N<n>", node 3 labelled.
class Nodes : public CSymbolNodeTable {
public:
    // Marks last as long as the table does, so several drawings made with one table influence each
    // other.
    std::map<int, bool> printed;
    std::string GetNodeName(int node) const override { return node < 0 ? "" : "N" + std::to_string(node); }
    bool IsLabelled(int node) const override { return node == 3; }
    // Returns whether the node was marked before and marks it in the same step: the first call for
    // node 5 gives false, later ones true. Nodes above 10 count as printed from the start and are
    // not recorded.
    bool TestAndMarkPrinted(int node) override
    {
        if (node > 10)
            return true;
        const bool was = printed[node];
        printed[node] = true;
        return was;
    }
};

std::vector<std::string> textCalls(const platform::RecordingDC& dc)
{
    std::vector<std::string> out;
    // rfind with position 0 tests for a prefix only, so calls that merely contain the word further
    // on are not counted.
    for (const std::string& call : shapetest::figureCalls(dc))
        if (call.rfind("TextOut", 0) == 0 || call.rfind("TabbedTextOut", 0) == 0)
            out.push_back(call);
    return out;
}

std::unique_ptr<CDravSymbol> fourPins()
{
    auto s = std::make_unique<CDravSymbol>();
    // The pins lie at x = 0, 1000, 2000 and 3000, so an x value divided by 1000 tells which pin it
    // was. CopyWithPinOrder is checked that way.
    for (int i = 0; i < 4; ++i)
        s->m_pins.push_back(std::make_unique<CShapePin>(Point32{i * 1000, 0}));
    return s;
}

TEST_F(SymbolTest, PinsDrawOnlyWithConnectionDataOutsideEditMode)
{
    auto s = fourPins();
    platform::RecordingDC bare;
    s->DrawPins(bare, 1.0, 0, 0, 0, 0, nullptr, nullptr, nullptr, false);
    EXPECT_TRUE(shapetest::figureCalls(bare).empty());

    // Node 0 (ground) and the labelled node 3 show no name; pin 3 is not connected.
    Nodes nodes;
    const std::int32_t nodeIndex[4] = {0, 5, 3, -1};
    platform::RecordingDC screen;
    s->DrawPins(screen, 1.0, 0, 0, 0, 4, nodeIndex, nullptr, &nodes, false);
    const auto texts = textCalls(screen);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("N5"), std::string::npos);

    // Printing: the second pin of node 5 shows no name.
    const std::int32_t twice[4] = {5, 5, 7, 7};
    platform::RecordingDC printer;
    printer.setPrinting(true);
    // The screen drawing used the same node table. Two names, N5 and N7, can appear only if that
    // drawing left node 5 unmarked; otherwise N7 would be the only one.
    s->DrawPins(printer, 1.0, 0, 0, 0, 4, twice, nullptr, &nodes, false);
    EXPECT_EQ(textCalls(printer).size(), 2u);
    EXPECT_TRUE(nodes.printed[5] && nodes.printed[7]);

    // Without a drawing, connected pins are not drawn.
    platform::RecordingDC noDrawing;
    s->DrawPins(noDrawing, 1.0, 0, 0, 0, 4, nodeIndex, nullptr, nullptr, false);
    EXPECT_TRUE(shapetest::figureCalls(noDrawing).empty());
}

TEST_F(SymbolTest, PinQueriesTransformsAndEquality)
{
    auto s = fourPins();
    EXPECT_EQ(s->PinAtPoint(2000, 0), 2);
    // Halfway between two pins, 500 units from either, is too far to hit one.
    EXPECT_EQ(s->PinAtPoint(2500, 0), -1);
    // The last argument is the index to start from, so a caller can step through all pins in a
    // rectangle. This one covers x from -500 to 1500 and holds pins 0 and 1, so a search from 2
    // finds nothing.
    EXPECT_EQ(s->FindPinInRect(Rect32{-500, 500, 1500, -500}, 0), 0);
    EXPECT_EQ(s->FindPinInRect(Rect32{-500, 500, 1500, -500}, 1), 1);
    EXPECT_EQ(s->FindPinInRect(Rect32{-500, 500, 1500, -500}, 2), -1);

    auto copy = s->Duplicate();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->m_loaded);
    EXPECT_TRUE(copy->IsEqual(*s));
    copy->m_shapes.push_back(std::make_unique<CShapeLine>(Point32{0, 0}, 100, 0));
    EXPECT_FALSE(copy->IsEqual(*s));
    s->m_shapes.push_back(std::make_unique<CShapeRect>(Point32{0, 0}, 100, 0));
    EXPECT_FALSE(copy->IsEqual(*s)); // same count, other class

    // Mirror twice and four quarter turns give the symbol back.
    auto turned = everyClassSymbol();
    auto original = everyClassSymbol();
    turned->m_shapes.pop_back(); // bitmaps compare equal only to themselves
    original->m_shapes.pop_back();
    // A quarter turn takes the second pin from (1000, 0) to (0, 1000). This turn and the three in
    // the loop make a full circle, which must come back without any rounding loss.
    turned->Rotate90();
    EXPECT_FALSE(turned->IsEqual(*original));
    EXPECT_EQ(turned->m_pins[1]->m_origin, (Point32{0, 1000}));
    for (int i = 0; i < 3; ++i)
        turned->Rotate90();
    EXPECT_TRUE(turned->IsEqual(*original));
    turned->Mirror();
    EXPECT_EQ(turned->m_pins[1]->m_origin, (Point32{-1000, 0}));
    turned->Mirror();
    EXPECT_TRUE(turned->IsEqual(*original));

    // A symbol without shapes does not count as text only, although it contains nothing else
    // either.
    EXPECT_FALSE(CDravSymbol().IsTextOnly());
    CDravSymbol texts;
    const platform::LogFont f = arial200();
    texts.m_shapes.push_back(std::make_unique<CShapeText>(0, 0, &f, 0));
    EXPECT_TRUE(texts.IsTextOnly());
    texts.m_shapes.push_back(std::make_unique<CShapeLine>(Point32{0, 0}, 1, 0));
    EXPECT_FALSE(texts.IsTextOnly());
}

TEST_F(SymbolTest, CopyWithPinOrder)
{
    auto s = fourPins();
    // The text is a list of old pin indices, each followed by a tab, and xs holds the x origins
    // expected in the copy. "2, 0, 1" gives 2000, 0, 1000. An index may appear twice and
    // duplicates its pin, while negative or non-numeric entries are left out.
    struct Case {
        std::string text;
        std::vector<std::int32_t> xs;
    };
    const std::vector<Case> cases{
        {"2\t0\t1\t", {2000, 0, 1000}},
        {"3\t3\t", {3000, 3000}},
        {"-1\tx\t1\t", {1000}},
        {"4\t99999999999\t0\t", {0}}, // beyond the pins: skipped
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto copy = s->CopyWithPinOrder(c.text);
        ASSERT_TRUE(copy);
        std::vector<std::int32_t> xs;
        for (const auto& p : copy->m_pins)
            xs.push_back(p->m_origin.x);
        EXPECT_EQ(xs, c.xs);
    }
}

TEST_F(SymbolTest, DragOutlineTwiceAtTheSameOffsetChangesNothing)
{
    auto s = everyClassSymbol();
    platform::RecordingDC dc;
    s->DragOutline(dc, 1.0, 0, 0, 0, 100, 100, true);
    const std::size_t after = shapetest::figureCalls(dc).size();
    EXPECT_GT(after, 0u);
    // The offset is unchanged and the last argument is now false, so this continues the drag begun
    // above. Both calls share one recorder, so an equal count means that nothing at all was drawn.
    s->DragOutline(dc, 1.0, 0, 0, 0, 100, 100, false);
    EXPECT_EQ(shapetest::figureCalls(dc).size(), after);
}

// A shape that writes a marker line for its EDIF body, to check the grouping.
class EdifProbe : public CDravShape {
public:
    // Pen width and fill go into the base class fields, since the grouping code reads them from
    // the shape. Tag and kind only serve the two overrides.
    EdifProbe(std::string tag, int kind, std::uint32_t width, std::int32_t fill) : tag_(std::move(tag)), kind_(kind)
    {
        m_penWidth = width;
        m_fill = fill;
    }
    void WriteEdif(int level, std::ostream& out, bool closed) const override
    {
        // The word "closed" in the output shows in which role the shape was written, because a
        // filled shape is written twice: as an area and as an outline.
        out << std::string(static_cast<std::size_t>(level) * 2, ' ') << tag_ << (closed ? " closed" : "") << '\n';
    }
    int GetFigureKind() const override { return kind_; }

private:
    std::string tag_;
    int kind_;
};

std::string edifOf(const CDravSymbol& s)
{
    std::ostringstream out;
    s.WriteEdif(1, out);
    return out.str();
}

TEST_F(SymbolTest, EdifGroupsFiguresByKind)
{
    CDravSymbol art;
    art.m_bounds = {0, 100, 200, -100};
    art.m_shapes.push_back(std::make_unique<EdifProbe>("rect", kFigureClosed, 0, kFillSolid));
    art.m_shapes.push_back(std::make_unique<EdifProbe>("line", kFigureLine, 20, 0));
    art.m_shapes.push_back(std::make_unique<EdifProbe>("text", kFigureText, 0, 0));
    art.m_shapes.push_back(std::make_unique<EdifProbe>("wide", kFigureLine, 20, 0));
    art.m_shapes.push_back(std::make_unique<EdifProbe>("hollow", kFigureClosed, 1, kFillHollow));
    art.m_shapes.push_back(std::make_unique<EdifProbe>("none", kFigureNone, 0, 0));
    // The solid rectangle appears under ART_FILL and again as an outline. "line" joins the
    // ART_LINE group already open despite its width of 20. The text ends that group, so "wide",
    // also 20, opens a new one and gets a pathWidth override. The hollow shape returns to a plain
    // group, and kFigureNone writes nothing.
    EXPECT_EQ(edifOf(art), "  (symbol\n"
                           "    (boundingBox (rectangle (pt 0 100) (pt 200 -100)))\n"
                           "    (figure ART_FILL\n"
                           "      rect closed\n"
                           "    )\n"
                           "    (figure ART_LINE\n"
                           "      rect\n"
                           "      line\n"
                           "    )\n"
                           "    text\n"
                           "    (figureGroupOverride ART_LINE\n"
                           "      (pathWidth 20)\n"
                           "      wide\n"
                           "    )\n"
                           "    (figure ART_LINE\n"
                           "      hollow\n"
                           "    )\n"
                           "  )\n");

    // With a pin present the groups are named PART_ instead of ART_, and a port is written ahead
    // of the symbol. The label origin is the pin's position plus its offset: 100 - 200 = -100 and
    // -50 + 200 = 150.
    CDravSymbol part;
    part.m_bounds = {0, 0, 0, 0};
    part.m_shapes.push_back(std::make_unique<EdifProbe>("line", kFigureLine, 0, 0));
    auto pin = std::make_unique<CShapePin>(Point32{100, -50});
    pin->SetLabelOffset(-200, 200);
    part.m_pins.push_back(std::move(pin));
    EXPECT_EQ(edifOf(part), "  (port N0\n"
                            "    (designator \"0\")\n"
                            "    (direction INOUT)\n"
                            "  )\n"
                            "  (symbol\n"
                            "    (boundingBox (rectangle (pt 0 0) (pt 0 0)))\n"
                            "    (figure PART_LINE\n"
                            "      line\n"
                            "    )\n"
                            "    (portImplementation\n"
                            "      (name N0\n"
                            "        (display\n"
                            "          (figureGroupOverride TEXT\n"
                            "            (textHeight 200)\n"
                            "            (visible (false))\n"
                            "          )\n"
                            "          (origin (pt -100 150))\n"
                            "        )\n"
                            "      )\n"
                            "      (connectLocation\n"
                            "        (figure (figureGroupOverride NODE_NUM (visible (false))) (dot (pt 100 -50)))\n"
                            "      )\n"
                            "    )\n"
                            "  )\n");
}

TEST_F(SymbolTest, EdifOfEveryClassIsBalanced)
{
    auto s = everyClassSymbol();
    const std::string text = edifOf(*s);
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Parentheses inside quoted strings must not count. A quote after '%' is taken as part of
        // the string and does not end it.
        if (c == '"' && (i == 0 || text[i - 1] != '%'))
            inString = !inString;
        else if (!inString && c == '(')
            ++depth;
        else if (!inString && c == ')')
            --depth;
        // Checked after each character, because a closing parenthesis that comes too early could
        // be evened out later and leave a final depth of 0.
        ASSERT_GE(depth, 0) << text;
    }
    EXPECT_EQ(depth, 0) << text;
    EXPECT_NE(text.find("(figure PART_FILL"), std::string::npos);
}

} // namespace
