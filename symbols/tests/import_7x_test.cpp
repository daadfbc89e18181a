// The 7.x reader: symbol files, libraries and drawings built byte by byte,
// placement of an import, control files, lookups, orientation matching and
// refusal of damaged input.
#include "platform/recording_dc.h"
#include "symbols/import_7x.h"
#include "symbols/shape_line.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"
#include "symbols/shape_text.h"

#include "old_symbol_file.h"
#include "shape_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

using namespace symbols;

namespace {

namespace fs = std::filesystem;

using oldsymtest::OldFile;
using oldsymtest::Records;

// Adds nothing to ShapeTest. Entries in messages.shown pile up within a test, so a check on their
// number has to count the earlier calls too or follow a messages.clear().
class Import7xTest : public shapetest::ShapeTest {};

// File coordinates are scaled by 2.54 and y changes sign: the corner (100, 200) becomes (254,
// -508) and (300, 0) becomes (762, 0).
TEST_F(Import7xTest, SingleSymbolFileWithARectangle)
{
    OldFile f;
    f.libraryHeader().header("r").body(Records{}.rect(100, 200, 300, 0).b).dwg();
    COldSymbol reader;
    // The prefix X selects entries whatever their code, so the entry coded r is read although it
    // does not start with an x.
    reader.SetNamePrefix("X");
    CEditSymbol e;
    ASSERT_TRUE(reader.ReadLibrarySymbolBytes(f.b, "C:\\OLD\\RES.SYM", e));
    ASSERT_EQ(e.m_shapes.size(), 1u);
    const auto* rect = platform::objectCast<CShapeRect>(e.m_shapes[0].get());
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->m_origin, (Point32{254, -508}));
    EXPECT_EQ(rect->GetBoundingRect(), (Rect32{254, 0, 762, -508}));
    // With no pins in the file the reference points come from the rectangle: its origin is the
    // start and the opposite corner is the end.
    EXPECT_EQ(e.m_startPos, (Point32{254, -508}));
    EXPECT_EQ(e.m_endPos, (Point32{762, 0}));
}

// Consecutive line records join when one starts where the previous one ended. A gap, or another
// record between them, keeps them apart.
TEST_F(Import7xTest, LinesJoinIntoPolylines)
{
    struct Case {
        Records records;
        std::vector<std::string> classes;
        // Zero marks a case without a polyline, for which the vertex checks below are skipped.
        std::size_t vertices;
    };
    std::vector<Case> cases;
    // Three touching lines share their inner ends, so they give 3 + 1 = 4 vertices.
    cases.push_back({Records{}.line(0, 0, 100, 0).line(100, 0, 100, 100).line(100, 100, 0, 100), {"CShapePolyLn"}, 4});
    cases.push_back({Records{}.line(0, 0, 100, 0).line(200, 0, 300, 0), {"CShapeLine", "CShapeLine"}, 0});
    // The two lines do meet at (100, 0), but the rectangle record between them ends the run, so
    // they stay two separate shapes.
    cases.push_back({Records{}.line(0, 0, 100, 0).rect(0, 0, 10, 10).line(100, 0, 200, 0),
                     {"CShapeLine", "CShapeRect", "CShapeLine"},
                     0});
    for (const Case& c : cases) {
        OldFile f;
        f.header("r").body(c.records.b).dwg();
        COldSymbol reader;
        reader.SetNamePrefix("x");
        CEditSymbol e;
        ASSERT_TRUE(reader.ReadLibrarySymbolBytes(f.b, "a.lib", e));
        std::vector<std::string> classes;
        for (const auto& s : e.m_shapes)
            classes.emplace_back(s->runtimeClass().name());
        EXPECT_EQ(classes, c.classes);
        if (c.vertices) {
            const auto* poly = platform::objectCast<CShapePolyLn>(e.m_shapes[0].get());
            ASSERT_TRUE(poly);
            EXPECT_EQ(poly->m_vertices.size(), c.vertices);
            // The last vertex is (0, 100) in file units, which is (0, -254) after scaling and the
            // change of sign.
            EXPECT_EQ(poly->AbsoluteVertices().back(), (Point32{0, -254}));
        }
        // The joined shape undoes as one shape.
        while (e.Undo()) {
        }
        // A join that left a replaced line on the undo list, or removed too little, would show
        // here as shapes remaining after the last undo.
        EXPECT_TRUE(e.m_shapes.empty());
    }
}

TEST_F(Import7xTest, TextsPinsPrefixesAndEndings)
{
    // The strings of text records stand after the body, in the order of the records. The pins
    // between the two texts take no string, so R1 goes to the text at (10, 20) and small to the
    // one at (30, 40).
    OldFile f;
    f.header("r").body(Records{}.text(10, 20).pin(0, 0).text(30, 40).pin(100, 0).b);
    f.textBlock(3, "R1").textBlock(1, "small");
    // The extension lines follow the body of an entry and have to be read past even when the
    // prefix rejects it, or the entry rb behind them would not be found.
    f.header("c", {}, true).body(Records{}.rect(0, 0, 50, 50).pin(200, 200).b).extension("x").extensionEnd();
    f.header("rb").body(Records{}.rect(0, 0, 70, 70).b).dwg();

    struct Case {
        std::string prefix;
        std::size_t shapes, pins;
    };
    // The prefix is compared without regard to case against the start of the code. R takes r (two
    // texts, two pins) and rb (one rectangle), hence 3 shapes and 2 pins; x takes these and c as
    // well, hence 4 and 3.
    for (const Case& c : {Case{"x", 4, 3}, Case{"R", 3, 2}, Case{"c", 1, 1}, Case{"rb", 1, 0}, Case{"q", 0, 0}}) {
        SCOPED_TRACE(c.prefix);
        COldSymbol reader;
        reader.SetNamePrefix(c.prefix);
        CEditSymbol e;
        // The result tells whether the file could be read, not whether something matched: the
        // prefix q also gives TRUE, with an empty symbol.
        ASSERT_TRUE(reader.ReadLibrarySymbolBytes(f.b, "lib.LIB", e));
        EXPECT_EQ(e.m_shapes.size(), c.shapes);
        EXPECT_EQ(e.m_pins.size(), c.pins);
        if (c.prefix == "R") {
            const auto* t = platform::objectCast<CShapeText>(e.m_shapes[0].get());
            // objectCast gives null for an object of another class, so the cast is asserted before
            // the pointer is used.
            ASSERT_TRUE(t);
            EXPECT_EQ(t->m_text, "R1");
            EXPECT_EQ(t->m_font.height, -300);
            EXPECT_EQ(t->m_font.face(), "Arial");
            EXPECT_EQ(t->m_justify, kJustifyLeft);
            const auto* t2 = platform::objectCast<CShapeText>(e.m_shapes[1].get());
            ASSERT_TRUE(t2);
            EXPECT_EQ(t2->m_text, "small");
            // The block written with 1 gives a height of 150 and the one written with 3 gives 300,
            // so the height is not a plain multiple of that number.
            EXPECT_EQ(t2->m_font.height, -150);
            ASSERT_TRUE(platform::objectCast<CEditPin>(e.m_pins[0].get()));
            // The first pin starts, the last one ends.
            EXPECT_EQ(e.m_startPos, (Point32{0, 0}));
            EXPECT_EQ(e.m_endPos, (Point32{254, 0}));
        }
    }

    // A record type above 12 ends the whole file with TRUE.
    OldFile stop;
    stop.header("r").body(Records{}.type(13).rect(0, 0, 10, 10).b).header("r").body(Records{}.rect(0, 0, 9, 9).b).dwg();
    COldSymbol reader;
    reader.SetNamePrefix("x");
    CEditSymbol e;
    // The rectangle after record 13 and the whole second entry are left unread, yet the call still
    // reports success.
    EXPECT_TRUE(reader.ReadLibrarySymbolBytes(stop.b, "a.lib", e));
    EXPECT_TRUE(e.m_shapes.empty());

    // Not ending in "DWG": refused.
    OldFile plain;
    plain.header("r").body(Records{}.rect(0, 0, 10, 10).b);
    // The ending is the sole difference from files accepted above: the entry itself is well
    // formed, but dwg() was not called.
    EXPECT_FALSE(reader.ReadLibrarySymbolBytes(plain.b, "a.lib", e));
    EXPECT_TRUE(e.m_shapes.empty());

    // A 3-character code: the body is taken as 2 bytes and the next entry follows them.
    OldFile odd;
    odd.header("abc").i16(10).u8(0).u8(0).header("r").body(Records{}.rect(0, 0, 10, 10).b).dwg();
    CEditSymbol e2;
    EXPECT_TRUE(reader.ReadLibrarySymbolBytes(odd.b, "a.lib", e2));
    // The one shape is the rectangle of entry r, which shows that reading got back in step after
    // the odd code.
    EXPECT_EQ(e2.m_shapes.size(), 1u);
    // A library that ends at an entry whose code has bit 7 set.
    OldFile ended;
    ended.header("r").body(Records{}.rect(0, 0, 10, 10).b).header("\xff").body(Records{}.rect(0, 0, 20, 20).b).dwg();
    CEditSymbol e3;
    EXPECT_TRUE(reader.ReadLibrarySymbolBytes(ended.b, "a.lib", e3));
    EXPECT_EQ(e3.m_shapes.size(), 1u);
}

// A library: one symbol per entry under its code, each with reference
// points from its own shapes and its pin labels arranged around its body.
TEST_F(Import7xTest, LibrariesGiveOneSymbolPerEntry)
{
    // Covers in one file a plain entry, one with text and extension lines, a repeated code, and an
    // entry that ends the library with another one behind it.
    OldFile f;
    f.header("R1").body(Records{}.rect(0, 0, 100, 100).pin(0, 50).pin(100, 50).pin(50, -50).b);
    f.header("C", {}, true).body(Records{}.line(10, 10, 20, 10).line(20, 10, 20, 20).text(5, 5).b).textBlock(3, "C");
    f.extension("ignored").extensionEnd();
    f.header("D").body(Records{}.rect(0, 0, 10, 10).b);
    f.header("D").body(Records{}.rect(0, 0, 30, 30).rect(0, 0, 40, 40).b);
    // The code byte 0xff has bit 7 set, so neither this entry nor Q behind it reaches the map.
    f.header("\xff").body(Records{}.rect(0, 0, 50, 50).b);
    f.header("Q").body(Records{}.rect(0, 0, 60, 60).b).dwg();

    COldSymbol reader;
    std::map<std::string, std::unique_ptr<CEditSymbol>> symbols;
    reader.ReadOldLibraryBytes(f.b, symbols);
    std::vector<std::string> codes;
    for (const auto& [code, symbol] : symbols)
        codes.push_back(code);
    // The codes come out in the key order of std::map, not in file order, where R1 stands first.
    EXPECT_EQ(codes, (std::vector<std::string>{"C", "D", "R1"}));

    const CEditSymbol& r1 = *symbols.at("R1");
    ASSERT_EQ(r1.m_pins.size(), 3u);
    // Labels are shifted by 200 on each axis towards the body. The left pin gets +200 in x and the
    // right pin -200; the third pin, at file y -50, lies above the body and gets -200 in y, which
    // is downwards.
    const std::vector<Point32> labels{{200, 200}, {-200, 200}, {-200, -200}};
    for (std::size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ((Point32{r1.m_pins[i]->m_labelDx, r1.m_pins[i]->m_labelDy}), labels[i]) << "pin " << i;
    // Pins leave the reference points to the shapes.
    EXPECT_EQ(r1.m_startPos, (Point32{0, 0}));
    EXPECT_EQ(r1.m_endPos, (Point32{254, -254}));

    // The second entry's points come from its own first and last shapes.
    const CEditSymbol& c = *symbols.at("C");
    // The two touching lines count as one polyline, so with the text there are two shapes.
    ASSERT_EQ(c.m_shapes.size(), 2u);
    EXPECT_TRUE(platform::objectCast<CShapePolyLn>(c.m_shapes[0].get()));
    EXPECT_EQ(platform::objectCast<CShapeText>(c.m_shapes[1].get())->m_text, "C");
    // The polyline starts at (10, 10) in the file; 10 * 2.54 is 25.4, kept as the whole number 25.
    EXPECT_EQ(c.m_startPos, (Point32{25, -25}));
    EXPECT_EQ(c.m_endPos, (Point32{0, 0}));
    // The later entry of a code replaces the earlier one.
    EXPECT_EQ(symbols.at("D")->m_shapes.size(), 2u);

    // A record type above 12 ends the library and drops its entry's symbol.
    OldFile stop;
    stop.header("A").body(Records{}.rect(0, 0, 10, 10).b);
    // The rectangle of B is read before record 13 is met, and is still dropped with its entry. E
    // behind it is not read, which leaves A alone.
    stop.header("B").body(Records{}.rect(0, 0, 10, 10).type(13).b);
    stop.header("E").body(Records{}.rect(0, 0, 10, 10).b).dwg();
    std::map<std::string, std::unique_ptr<CEditSymbol>> stopped;
    reader.ReadOldLibraryBytes(stop.b, stopped);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped.begin()->first, "A");
}

// A scratch directory that lives as long as the object. The process id keeps parallel test
// processes apart, but two objects in one process would share the directory, and the first one
// destroyed would remove the other's files.
class TempDir {
public:
    TempDir() : path_(fs::temp_directory_path() / ("import7x_" + std::to_string(::getpid())))
    {
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file can be opened right after write() returns.
        std::ofstream(file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    fs::path path_;
};

TEST_F(Import7xTest, FilesAndTheirMessages)
{
    TempDir dir;
    COldSymbol reader;
    reader.SetNamePrefix("x");
    CEditSymbol e;
    EXPECT_FALSE(reader.ReadLibrarySymbol(dir.file("none.sym"), e));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, " Reading symbol library file failed. ");
    std::map<std::string, std::unique_ptr<CEditSymbol>> library;
    EXPECT_FALSE(reader.ReadOldLibrary(dir.file("none.lib"), library));
    // Two, because the message of the symbol read above is still in the list; the failed library
    // read added the second.
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(library.empty());

    OldFile f;
    f.libraryHeader().header("r").body(Records{}.rect(0, 0, 10, 10).b).dwg();
    dir.write("one.sym", f.b);
    EXPECT_TRUE(reader.ReadLibrarySymbol(dir.file("one.sym"), e));
    EXPECT_EQ(e.m_shapes.size(), 1u);
    platform::FileStream stream(dir.file("one.sym"), platform::FileStream::Mode::Read);
    // Looks at the end of the stream and then puts the position back, so that a caller can go on
    // reading from the start.
    EXPECT_TRUE(COldSymbol::FileEndsWith(stream, "DWG"));
    EXPECT_EQ(stream.position(), 0u);
    // The ending asked for is one byte longer than the file. The answer must be false, without a
    // seek to before the start.
    EXPECT_FALSE(COldSymbol::FileEndsWith(stream, std::string(f.b.size() + 1, 'G')));

    messages.clear();
    EXPECT_EQ(reader.LoadBitmapFile(dir.file("none.bmp"), e, 0, 0), nullptr);
    // The file exists and opens, but does not begin with the letters BM, so it gets the format
    // message and not the open message.
    dir.write("text.bmp", {'X', 'Y', 'Z'});
    EXPECT_EQ(reader.LoadBitmapFile(dir.file("text.bmp"), e, 0, 0), nullptr);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "Open " + dir.file("none.bmp") + " failed. ");
    EXPECT_EQ(messages.shown[1].text, "Not Bitmap format file. ");
}

// The top left corner of the symbol's bounds goes to the target, and shapes, pins and reference
// points move by the same offset.
TEST_F(Import7xTest, PlacingTheImport)
{
    struct Case {
        Point32 at;
        Point32 target;
    };
    // The target is adjusted near one spot. (0, 0) gives 25400 + 2540 = 27940 on each axis, y
    // negative; (25405, -25395), which is 5 away from (25400, -25400), also moves by 2540 to
    // (27945, -27935). (10000, -5000) is far from both and is used as it is.
    for (const Case& c : {Case{{0, 0}, {27940, -27940}}, Case{{25405, -25395}, {27945, -27935}},
                          Case{{10000, -5000}, {10000, -5000}}}) {
        CEditSymbol e;
        e.AddShape(std::make_unique<CShapeRect>(Point32{100, -300}, 200, 300), false, nullptr);
        e.AddShape(std::make_unique<CEditPin>(Point32{500, 0}, 0), true, nullptr);
        e.m_bounds = {100, 0, 500, -300};
        e.m_startPos = {100, 0};
        e.m_endPos = {500, 0};
        COldSymbol::PlaceShapes(e, c.at, nullptr);
        // The rectangle's origin is its lower left corner, 300 below the top of the bounds, so it
        // ends up 300 below the target.
        EXPECT_EQ(e.m_shapes[0]->m_origin, (Point32{c.target.x, c.target.y - 300}));
        EXPECT_EQ(e.m_pins[0]->m_origin, (Point32{c.target.x + 400, c.target.y}));
        // Placing also creates the two markers, and they stand at the moved start and end
        // positions.
        ASSERT_TRUE(e.m_startMarker && e.m_endMarker);
        EXPECT_EQ(e.m_startMarker->m_origin, c.target);
        EXPECT_EQ(e.m_endMarker->m_origin, (Point32{c.target.x + 400, c.target.y}));
    }
}

// A host that snaps to multiples of 500 logical units.
class SnappingHost : public CSymbolEditHost {
public:
    double GetZoom() const override { return 1.0; }
    Point32 GetScrollPosition() const override { return {}; }
    std::unique_ptr<platform::DeviceContext> GetClientDC() override
    {
        // A fresh recording context for each call, owned by the caller; what is drawn on it is not
        // kept.
        return std::make_unique<platform::RecordingDC>();
    }
    void InvalidateDeviceRect(const Rect32&, bool) override { ++invalidated; }
    bool SnapToGridSetting() const override { return true; }
    double GridSetting() const override { return 1.0; } // a pitch of 1000
    // lround rounds to the nearest multiple, halves away from zero: 10400 / 500 = 20.8 gives
    // 10500, and -6300 / 500 = -12.6 gives -6500.
    Point32 SnapToGrid(Point32 p) const override
    {
        auto snap = [](std::int32_t v) { return static_cast<std::int32_t>(std::lround(v / 500.0) * 500); };
        return {snap(p.x), snap(p.y)};
    }
    int invalidated = 0;
};

TEST_F(Import7xTest, PlacingWithAViewSnapsToTheGrid)
{
    CEditSymbol e;
    e.AddShape(std::make_unique<CShapeRect>(Point32{130, -300}, 200, 300), false, nullptr);
    e.AddShape(std::make_unique<CEditPin>(Point32{530, 0}, 0), true, nullptr);
    e.m_bounds = {100, 0, 530, -300};
    e.m_startPos = {100, 0};
    e.m_endPos = {530, 0};
    SnappingHost host;
    // Two grids are at work. The target is rounded to the pitch of 1000, so (10400, -5600) becomes
    // (10000, -6000), while the host's own SnapToGrid works in steps of 500.
    COldSymbol::PlaceShapes(e, {10400, -5600}, &host);
    // The target snaps to (10000, -6000); the first shape's origin then
    // lands on the view's grid and everything follows it.
    EXPECT_EQ(e.m_shapes[0]->m_origin, (Point32{10000, -6500}));
    // The target moves the rectangle from (130, -300) to (10030, -6300), and snapping its origin
    // to (10000, -6500) adds a shift of (-30, -200). The pin takes both steps: (530, 0) to (10430,
    // -6000) to (10400, -6200).
    EXPECT_EQ(e.m_pins[0]->m_origin, (Point32{10400, -6200}));
    EXPECT_EQ(e.m_startMarker->m_origin, (Point32{10000, -6000}));
    // The end marker does not sit on the pin. Markers land on multiples of 500 themselves, and
    // (10400, -6200) rounds to (10500, -6000).
    EXPECT_EQ(e.m_endMarker->m_origin, (Point32{10500, -6000}));
    EXPECT_GT(host.invalidated, 0);
}

TEST_F(Import7xTest, BitmapFiles)
{
    // A 2 x 2 24-bit .bmp: file header, info header, two rows of 8 bytes.
    Records bmp;
    bmp.b = {'B', 'M'};
    // The 32-bit fields are written as two 16-bit halves, low half first. The file size is 14 + 40
    // + 16 = 70 and the pixels start at 14 + 40 = 54.
    bmp.i16(70).i16(0).i16(0).i16(0).i16(54).i16(0);
    for (std::int32_t v : {40, 2, 2})
        bmp.i16(static_cast<std::int16_t>(v)).i16(0);
    bmp.i16(1).i16(24);
    // Six 32-bit fields of zero fill the info header up to the 40 bytes it declares: 12 + 4 + 24.
    for (int i = 0; i < 6; ++i)
        bmp.i16(0).i16(0);
    // A row of two pixels has 6 bytes and is padded to a multiple of 4, so two rows take 16 bytes.
    for (int i = 0; i < 16; ++i)
        bmp.b.push_back(static_cast<std::uint8_t>(i * 16));
    TempDir dir;
    dir.write("tiny.bmp", bmp.b);
    CEditSymbol e;
    COldSymbol reader;
    CShapeBitmap* shape = reader.LoadBitmapFile(dir.file("tiny.bmp"), e, 0, 0);
    ASSERT_TRUE(shape);
    ASSERT_EQ(e.m_shapes.size(), 1u);
    // The returned pointer refers to the shape that the symbol owns, so a caller must not delete
    // it.
    EXPECT_EQ(e.m_shapes[0].get(), shape);
    EXPECT_TRUE(shape->HasImage());
    EXPECT_TRUE(messages.shown.empty());
}

// One drawing with parts, a ground, a wire and a label goes through the conversion; then both the
// map of symbols and the lookups kept in the reader are checked.
TEST_F(Import7xTest, DrawingConversion)
{
    OldFile f;
    // A resistor R1: placement, two pins on nodes 3 and 0, a value line.
    f.header("r", "R1", true, true).body(Records{}.place(1000, 1000).line(0, 0, 100, 0).pin(0, 0, 3).pin(100, 0, 0).b);
    f.extension("10K").extension("TC=1").extensionEnd();
    // A diode whose value line names its model.
    f.header("d", "D1", true, true).body(Records{}.place(2000, 1000).pin(0, 0, 3).pin(50, 0, 4).b);
    f.extension("D1N4148").extensionEnd();
    // A part whose code is "*" takes its code from the name.
    f.header("*", "*Rx").body(Records{}.place(3000, 1000).line(0, 0, 10, 0).b);
    // A ground, a wire and a label.
    f.header("o", "").body(Records{}.place(500, 500).pin(0, 0, 0).b);
    f.header("w", "").body(Records{}.place(100, 100).line(0, 0, 100, 0).line(100, 0, 100, 50).pin(0, 0, 3).b);
    f.header("a", "net").body(Records{}.place(700, 700).line(0, 0, 20, 0).b);
    // An entry without a body.
    f.header("AA");
    // The byte changed lies 43 bytes before the end of the buffer, so this has to come straight
    // after the AA header, before anything else is appended.
    f.b[f.b.size() - 53 + 10] = 'B';
    f.fill(60, 0x33);
    f.header("r", "R9").body(Records{}.place(10, 10).line(0, 0, 10, 0).type(11).b);
    f.dwg();

    COldSymbol reader;
    std::map<std::string, std::unique_ptr<CEditSymbol>> symbols;
    int labelsNamed = 0;
    ASSERT_TRUE(reader.ConvertDrawingBytes(f.b, symbols, labelsNamed));
    EXPECT_EQ(symbols.count("R1"), 1u);
    EXPECT_EQ(symbols.count("D1"), 1u);
    EXPECT_EQ(symbols.count("Rx"), 1u);
    // The ground has no name in the file, so it is entered under its code and a number.
    EXPECT_EQ(symbols.count("o1"), 1u);
    EXPECT_EQ(symbols.count("R9"), 0u); // record 11 clears code and name
    EXPECT_EQ(reader.LookupString("Rx"), "x");
    EXPECT_EQ(reader.LookupString("R1"), "r");
    EXPECT_EQ(reader.LookupPoint("R1"), (Point32{2540, -2540}));
    EXPECT_EQ(reader.LookupIntAt("R1", 0), 3);
    EXPECT_EQ(reader.LookupIntAt("R1", 1), 0);
    // An index past the last pin and an unknown name both give -1. Zero cannot serve for that,
    // because it is a valid node, as the second pin of R1 shows.
    EXPECT_EQ(reader.LookupIntAt("R1", 2), -1);
    EXPECT_EQ(reader.LookupIntAt("nobody", 0), -1);
    // The extension lines are joined in file order, each closed by a line break, the last one
    // included.
    EXPECT_EQ(reader.Attributes().at("R1"), "10K\r\nTC=1\r\n");
    EXPECT_EQ(reader.GetPartValueText("R1"), "");
    EXPECT_EQ(reader.GetPartValueText("D1"), "D1N4148");
    ASSERT_EQ(reader.Grounds().size(), 1u);
    EXPECT_EQ(reader.Grounds()[0], (Point32{1270, -1270}));
    ASSERT_EQ(reader.GetWireCount(), 1u);
    Point32 pos, vec;
    ASSERT_TRUE(reader.GetWire(0, pos, vec));
    EXPECT_EQ(pos, (Point32{254, -254}));
    EXPECT_EQ(vec, (Point32{254, 0})); // the polyline's second vertex
    // A wire has no name of its own; its nodes are looked up under its index as text, here 0 for
    // the first wire.
    EXPECT_EQ(reader.LookupIntAt("0", 0), 3);
    EXPECT_FALSE(reader.GetWire(1, pos, vec));
    EXPECT_EQ(symbols.at("R1")->m_pins.size(), 2u);
    // Comparing the addresses of the class objects asks for exactly CShapePin. Pins read by
    // ReadLibrarySymbolBytes are CEditPin objects instead.
    EXPECT_EQ(&symbols.at("R1")->m_pins[0]->runtimeClass(), &CShapePin::kClass);

    // Labels are renamed with the count their caller keeps: a later
    // conversion with the same count goes on, one with its own starts again.
    EXPECT_EQ(symbols.count("Label1"), 1u);
    EXPECT_EQ(labelsNamed, 1);
    std::map<std::string, std::unique_ptr<CEditSymbol>> later, elsewhere;
    ASSERT_TRUE(COldSymbol().ConvertDrawingBytes(f.b, later, labelsNamed));
    EXPECT_EQ(later.count("Label2"), 1u);
    int ownCount = 0;
    ASSERT_TRUE(COldSymbol().ConvertDrawingBytes(f.b, elsewhere, ownCount));
    EXPECT_EQ(elsewhere.count("Label1"), 1u);
    EXPECT_EQ(labelsNamed, 2);
}

TEST_F(Import7xTest, ControlFiles)
{
    // The text kept begins after the title line and stops before the line *DRAVMONT, without the
    // line break in front of that line.
    EXPECT_EQ(COldSymbol::ReadNetlistControlText("title\r\n* AMP\r\n.tran 1n 1u\r\n.op\r\n*DRAVMONT\r\n", "AMP"),
              ".tran 1n 1u\r\n.op");
    EXPECT_EQ(COldSymbol::ReadNetlistControlText("nothing here", "AMP"), "");

    // Records the calls in order, with the name passed in brackets, so that both the sequence and
    // an empty name can be checked.
    struct Client : COldControlsClient {
        std::vector<std::string> calls;
        void SetConfiguration(const std::string& n) override { calls.push_back("config[" + n + "]"); }
        void SetEditControlsText(const std::string& n, const std::string& t) override
        {
            calls.push_back("text[" + n + "]" + t);
        }
    };
    TempDir dir;
    const std::string cir = "* AMP\n.ac dec 10 1 1k\n*DRAVMONT\n";
    dir.write("amp.cir", std::vector<std::uint8_t>(cir.begin(), cir.end()));
    dir.write("amp.cnt", {'.', 'e', 'n', 'd'});
    Client client;
    COldSymbol reader;
    // amp.dwg itself is not written: the call needs the path alone, to find amp.cir and amp.cnt
    // beside it. The title AMP is found although the file name is in lower case.
    ASSERT_TRUE(reader.ReadControlFiles(dir.file("amp.dwg"), &client));
    ASSERT_EQ(client.calls.size(), 2u);
    EXPECT_EQ(client.calls[0], "config[]");
    // The text of the .cnt file is put directly behind that of the .cir file, with no line break
    // between them.
    EXPECT_EQ(client.calls[1], "text[].ac dec 10 1 1.end");

    // No control files: the question; No ends the conversion.
    COldSymbol other;
    // The answer has to be set before the call that asks the question. With No the call ends
    // there, so the question is the one message shown.
    messages.answer(platform::id::No);
    std::map<std::string, std::unique_ptr<CEditSymbol>> symbols;
    int labelsNamed = 0;
    EXPECT_FALSE(other.ConvertDrawing(dir.file("none.dwg"), symbols, &client, labelsNamed));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Unable to find some files.\r\nDo you want to continue with partial conversion?");
    EXPECT_EQ(messages.shown[0].caption, "Reading Control Files");
    messages.answer(platform::id::Yes);
    // With Yes the conversion goes on to the drawing file, which does not exist either. The result
    // is again false, but the last message is now the read failure.
    EXPECT_FALSE(other.ConvertDrawing(dir.file("none.dwg"), symbols, &client, labelsNamed));
    EXPECT_EQ(messages.shown.back().text, " Reading Dravmont7.x drawing file failed. ");
}

TEST_F(Import7xTest, OrientationMatching)
{
    CDravSymbol library;
    // A line of 1000 by 200 looks different after a quarter turn and in a mirror, so a match in
    // the wrong one of these positions would be noticed.
    library.m_shapes.push_back(std::make_unique<CShapeLine>(Point32{0, 0}, 1000, 200));
    library.m_pins.push_back(std::make_unique<CShapePin>(Point32{0, 0}));
    library.m_pins.push_back(std::make_unique<CShapePin>(Point32{1000, 200}));
    // The converted symbol drawn at each code; the match names that code.
    for (int turns = 0; turns < 4; ++turns) {
        for (bool mirrored : {false, true}) {
            // The match changes library itself, since it must equal the turned copy afterwards.
            // The next round copies it in that state, so a code is relative to the position the
            // previous round left, not to the first drawing.
            CDravSymbol converted(library);
            if (mirrored)
                converted.Mirror();
            // The mirror comes before the turns. The two do not commute, so swapping them would
            // give other positions for one and three turns.
            for (int i = 0; i < turns; ++i)
                converted.Rotate90();
            const int code = COldSymbol::MatchOrientation("r", &library, converted);
            ASSERT_GE(code, 0);
            EXPECT_TRUE(library.IsEqual(converted)) << turns << mirrored;
            // Codes from 5 up stand for mirrored positions and lower ones for turns alone.
            EXPECT_EQ(code >= 5, mirrored) << code;
        }
    }
    CDravSymbol other;
    other.m_shapes.push_back(std::make_unique<CShapeRect>(Point32{0, 0}, 5, 5));
    EXPECT_EQ(COldSymbol::MatchOrientation("r", &library, other), -1);
    // The same pair that gave -1 for r gives 0 here: for the code a, or without a library symbol,
    // no match is attempted and the position counts as unchanged.
    EXPECT_EQ(COldSymbol::MatchOrientation("a", &library, other), 0);
    EXPECT_EQ(COldSymbol::MatchOrientation("r", nullptr, other), 0);
}

// Damaged files: truncations and random bytes end the reading cleanly.
TEST_F(Import7xTest, DamagedInputNeverCrashes)
{
    OldFile f;
    f.libraryHeader();
    f.header("r", "R1", true)
        .body(Records{}.text(1, 2).line(0, 0, 10, 0).line(10, 0, 20, 20).pin(0, 0, 1).rect(0, 0, 5, 5).b);
    f.textBlock(2, "T");
    f.extension("v").extensionEnd();
    f.header("o").body(Records{}.place(5, 5).fixed(1, 26, 0, 0, 50, 50).fixed(2, 10, 0, 0, 30, 0).b).dwg();
    // The fixed seed makes each run damage the same bytes, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> bytes = f.b;
        // The first rounds cut the file to each length from 0 up to one byte short of whole; the
        // later rounds keep the length and overwrite up to eight bytes at random places.
        if (round < static_cast<int>(bytes.size())) {
            bytes.resize(static_cast<std::size_t>(round));
        } else {
            for (int k = 0; k < 8; ++k)
                bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
        }
        // Without this ending the file would be refused at once and the damaged records would not
        // be reached.
        bytes.push_back('D');
        bytes.push_back('W');
        bytes.push_back('G');
        for (const char* prefix : {"x", "r"}) {
            COldSymbol reader;
            reader.SetNamePrefix(prefix);
            CEditSymbol e;
            // Damage inside the file ends the reading early but still counts as success.
            EXPECT_TRUE(reader.ReadLibrarySymbolBytes(bytes, "a.sym", e));
            // Undoing to the end also exercises the undo records of shapes that were joined or cut
            // short by the damage.
            while (e.Undo()) {
            }
        }
        COldSymbol drawing;
        std::map<std::string, std::unique_ptr<CEditSymbol>> symbols;
        int labelsNamed = 0;
        EXPECT_TRUE(drawing.ConvertDrawingBytes(bytes, symbols, labelsNamed));
        std::map<std::string, std::unique_ptr<CEditSymbol>> library;
        COldSymbol().ReadOldLibraryBytes(bytes, library);
        // The file holds two entries, so damage may lose symbols but must not produce more than
        // two.
        EXPECT_LE(library.size(), 2u);
    }
}

} // namespace
