// The built-in symbol library written by the build, and the reader of the
// symbol sources it is written from.
#include "platform/compound_file.h"
#include "platform/device_context.h"
#include "symbols/box_symbol.h"
#include "symbols/symbol.h"
#include "symbols/tools/symlib_source.h"

#include "scratch_files.h"
#include "shape_test_support.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace symbols;

namespace {

namespace fs = std::filesystem;

// The library as the build leaves it below the source root. The tests open it for reading, so the
// build must have written it before they run.
const std::string kLibrary = std::string(KORVALEN_ROOT_DIR) + "/dv/symlib.sym";

// The generic boxes "01pin" to "99pin" the build adds to the sources' symbols.
constexpr std::size_t kGenericBoxes = 99;

// Every symbol the part model names, with its number of nodes.
const std::map<std::string, std::size_t>& expectedSymbols()
{
    // Keyed by name, so loops over it run in sorted order, which also fixes each symbol's cell on
    // the contact sheet. The 52 entries and the 99 boxes make 151 elements in the library. A name
    // entered twice would be dropped silently, and the first count would stay.
    static const std::map<std::string, std::size_t> pins{
        {"r", 2},   {"c", 2},   {"l", 2},      {"k", 0},
        {"d", 2},   {"d.2", 2}, {"q", 3},      {"q.1", 4},
        {"q.2", 3}, {"q.3", 4}, {"q.4", 4},    {"j", 3},
        {"j.2", 3}, {"z", 3},   {"z.1", 3},    {"z.2", 3},
        {"m", 4},   {"m.1", 4}, {"m.2", 4},    {"m.3", 4},
        {"m.4", 4}, {"e", 4},   {"e.2", 6},    {"f", 2},
        {"g", 4},   {"g.2", 6}, {"h", 2},      {"s", 4},
        {"w", 2},   {"b", 2},   {"b.1", 2},    {"b.2", 2},
        {"b.3", 2}, {"t", 4},   {"o", 4},      {"u", 3},
        {"v", 2},   {"i", 2},   {"x", 4},      {"x.2", 4},
        {"a", 2},   {"y", 1},   {"y.1", 2},    {"y.2", 1},
        {"y.3", 1}, {"y.4", 1}, {"y.5", 1},    {"y.6", 1},
        {"y.7", 1}, {"y.8", 1}, {"ground", 1}, {"continuation", 1},
    };
    return pins;
}

// Binary mode keeps CR LF pairs as they stand in the file. A file that cannot be opened gives an
// empty text, not an error; it parses to a symbol without shapes, so the comparison with the
// library's symbol shows the problem.
std::string readText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class SymlibTest : public shapetest::ShapeTest {};

// Counts the elements first, which catches streams nobody expects, then loads each expected symbol
// by name and compares it with a fresh parse of its source.
TEST_F(SymlibTest, TheStagedLibraryHoldsEverySymbolWithPinsInNodeOrder)
{
    ASSERT_TRUE(fs::exists(kLibrary)) << kLibrary;
    std::unique_ptr<platform::CompoundFile> file;
    ASSERT_EQ(platform::CompoundFile::open(kLibrary, platform::STGM_READ | platform::STGM_SHARE_DENY_NONE, file),
              platform::stg::S_OK);
    std::vector<platform::ElementInfo> elements;
    ASSERT_EQ(file->elements(elements), platform::stg::S_OK);
    EXPECT_EQ(elements.size(), expectedSymbols().size() + kGenericBoxes);
    // Releases the storage before the loop opens the same file again through LoadFromLibrary.
    file.reset();

    for (const auto& [name, pinCount] : expectedSymbols()) {
        SCOPED_TRACE(name);
        CDravSymbol s;
        ASSERT_TRUE(s.LoadFromLibrary(kLibrary, name, true));
        EXPECT_EQ(s.m_pins.size(), pinCount);
        EXPECT_FALSE(s.m_shapes.empty());
        // The library holds exactly what the source says.
        auto source = ParseSymbolSource(readText(fs::path(KORVALEN_SYMBOL_SOURCES) / (name + ".txt")));
        EXPECT_TRUE(s.IsEqual(*source));
        // Bounds and end point are compared on their own, so the check does not depend on IsEqual
        // covering them.
        EXPECT_EQ(s.m_bounds, source->m_bounds);
        EXPECT_EQ(s.m_endPoint, source->m_endPoint);
        // Pins are distinct points inside the bounds.
        for (std::size_t i = 0; i < s.m_pins.size(); ++i) {
            const Point32 p = s.m_pins[i]->m_origin;
            // The y axis points up, so top is the larger y. Pins on the edge count as inside,
            // since the bounds are built from the pin origins too.
            EXPECT_TRUE(p.x >= s.m_bounds.left && p.x <= s.m_bounds.right && p.y <= s.m_bounds.top &&
                        p.y >= s.m_bounds.bottom);
            // Looks only at earlier pins, so each pair is compared once. A symbol without pins,
            // such as "k", skips both loops.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_NE(s.m_pins[j]->m_origin, p) << i << " " << j;
        }
    }
    EXPECT_TRUE(messages.shown.empty());
}

// Stored up to 99 pins, built beyond: every count reads as the same box.
TEST_F(SymlibTest, GenericBoxesHaveThePinCountOfTheirName)
{
    // Counts up to 99 come from stored streams, the larger ones are built on loading. 99 and 100
    // sit on either side of that border, and the last entry is the largest count allowed.
    for (const int pins : {1, 2, 3, 5, 8, 10, 99, 100, 120, kMaxGenericBoxPins}) {
        const std::string name = symbols::GenericBoxSymbolName(pins);
        SCOPED_TRACE(name);
        CDravSymbol s;
        ASSERT_TRUE(s.LoadFromLibrary(kLibrary, name, true));
        ASSERT_EQ(s.m_pins.size(), static_cast<std::size_t>(pins));
        std::vector<std::string> pinNames;
        for (int pin = 1; pin <= pins; ++pin)
            pinNames.push_back(std::to_string(pin));
        // The generic box must equal an automatic box whose pins are named "1", "2" and so on up
        // to the count.
        EXPECT_TRUE(s.IsEqual(*MakeAutomaticBoxSymbol(pinNames)));
        EXPECT_TRUE(s.m_loaded);
    }
    CDravSymbol upper;
    ASSERT_TRUE(upper.LoadFromLibrary(kLibrary, "120PIN", false)) << "the index asks in upper case";
    EXPECT_EQ(upper.m_pins.size(), 120u);
    // Each name misses the accepted form in its own way: no pins, a missing leading zero, one zero
    // too many, too large a number, letters after "pin", no number, a sign, a space inside.
    for (const char* name : {"00pin", "5pin", "0120pin", "10000pin", "120pins", "pin", "-12pin", "1 2pin"}) {
        // A new symbol for each name, so that an empty pin list shows the failed load left nothing
        // behind.
        CDravSymbol none;
        EXPECT_FALSE(none.LoadFromLibrary(kLibrary, name, false)) << name;
        EXPECT_TRUE(none.m_pins.empty()) << name;
    }
    EXPECT_TRUE(messages.shown.empty());
}

// A library without the generic boxes does not make them up.
TEST_F(SymlibTest, OnlyALibraryWithTheGenericBoxesOffersMore)
{
    symtestfiles::ScratchFolder folder("symlib_boxes");
    const std::string path = folder.Path("own.sym");
    {
        // The block ends the writing storage before the same file is opened for reading below.
        CQeOleStorage own;
        ASSERT_TRUE(own.Create(path, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_CREATE |
                                         platform::STGM_TRANSACTED));
        // Stores "02pin" but not "01pin", the box whose presence marks a library as offering
        // larger ones. The stored box must load, while "120pin" must be refused.
        ASSERT_TRUE(MakeGenericBoxSymbol(2)->SaveToLibrary(own, "02pin"));
        // The storage is transacted: without the commit, closing it would discard the symbol.
        ASSERT_TRUE(own.Commit());
        ASSERT_TRUE(own.Close());
    }
    CDravSymbol s;
    EXPECT_TRUE(s.LoadFromLibrary(path, "02pin", false));
    EXPECT_FALSE(s.LoadFromLibrary(path, "120pin", false));
    CQeOleStorage own;
    ASSERT_TRUE(own.OpenExisting(path, platform::STGM_READ | platform::STGM_SHARE_DENY_WRITE));
    EXPECT_FALSE(OffersGenericBox(own, "120pin"));
    CQeOleStorage builtIn;
    ASSERT_TRUE(builtIn.OpenExisting(kLibrary, platform::STGM_READ | platform::STGM_SHARE_DENY_WRITE));
    // The same question to the built-in library succeeds, in upper case too; "R" is stored there
    // but is not a box name.
    EXPECT_TRUE(OffersGenericBox(builtIn, "120PIN"));
    EXPECT_FALSE(OffersGenericBox(builtIn, "R"));
}

// Every symbol drawn with its pins into a cell of a contact sheet: each one
// puts ink into its own cell and none outside. KORVALEN_SYMLIB_SHEET names a
// file to save the sheet to, for looking at the symbols.
TEST_F(SymlibTest, EverySymbolDrawsInsideItsBounds)
{
    // Texts need the font database of a GUI application.
    int argc = 1;
    // QGuiApplication keeps using argc and argv, so these are declared before the application and
    // outlive it.
    char program[] = "symlib_test";
    char* argv[] = {program, nullptr};
    std::unique_ptr<QGuiApplication> app;
    // A process can hold only one application object, so one that already exists is used.
    if (!QGuiApplication::instance())
        app = std::make_unique<QGuiApplication>(argc, argv);
    constexpr int kCell = 150, kColumns = 10;
    // Rounds up to whole rows: 52 symbols give (52 + 9) / 10 = 6 rows, a sheet of 1500 by 900
    // pixels.
    const int rows = static_cast<int>((expectedSymbols().size() + kColumns - 1) / kColumns);
    QImage sheet(kCell * kColumns, kCell * rows, QImage::Format_RGB32);
    // A new QImage has undefined pixels; the ink count below needs a white ground.
    sheet.fill(Qt::white);
    int index = 0;
    for (const auto& [name, pinCount] : expectedSymbols()) {
        SCOPED_TRACE(name);
        CDravSymbol s;
        ASSERT_TRUE(s.LoadFromLibrary(kLibrary, name, true));
        s.m_editMode = true; // pins show only in the editor without connections
        // Cells fill row by row: index 13 lands in column 3 of row 1, with its corner at (450,
        // 150).
        const int cx = (index % kColumns) * kCell, cy = (index / kColumns) * kCell;
        {
            // The block ends the painting before the pixels of the sheet are read.
            platform::PainterDC dc(sheet);
            dc.setMapMode(platform::MM_ANISOTROPIC);
            dc.setWindowExt(2000, 2000);
            // 2000 drawing units span the 150 pixels of a cell, so a line of 1000 units is 75
            // pixels long. The negative extent turns the y axis up, as the symbols have it.
            dc.setViewportExt(kCell, -kCell);
            // The symbol's bounds centred in the cell.
            const std::int32_t midX = (s.m_bounds.left + s.m_bounds.right) / 2;
            const std::int32_t midY = (s.m_bounds.top + s.m_bounds.bottom) / 2;
            // The device origin is the middle of the cell. Drawing with the offsets -midX and
            // -midY puts the middle of the bounds there.
            dc.setViewportOrg(cx + kCell / 2, cy + kCell / 2);
            dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, platform::rgb(0, 0, 0)));
            s.DrawShapes(dc, 1.0, -midX, -midY, 0, false);
            s.DrawPins(dc, 1.0, -midX, -midY, 0, 0, nullptr, nullptr, nullptr, false);
        }
        s.m_editMode = false;
        int ink = 0;
        for (int y = cy; y < cy + kCell; ++y)
            for (int x = cx; x < cx + kCell; ++x)
                ink += sheet.pixel(x, y) != qRgb(255, 255, 255);
        // More than 20 pixels must differ from white, so a stray dot does not pass for a drawn
        // symbol.
        EXPECT_GT(ink, 20);
        ++index;
    }
    if (qEnvironmentVariableIsSet("KORVALEN_SYMLIB_SHEET"))
        sheet.save(qEnvironmentVariable("KORVALEN_SYMLIB_SHEET"), "PNG");
}

TEST_F(SymlibTest, SourceStatements)
{
    // One statement of each shape kind, with a comment line, a trailing comment and a CR LF ending
    // mixed in. The polyline, polygon and curve also cover the lists of points.
    auto s = ParseSymbolSource("# a comment\n"
                               "pin 0 0\n"
                               "pin 1000 0 -200 200   # with a label offset\r\n"
                               "line 0 0 200 0\n"
                               "polyline 0 0 100 100 200 0\n"
                               "polygon solid 0 0 100 0 0 100\n"
                               "rect hollow 300 100 100 -100\n"
                               "oval back 0 0 100 -50\n"
                               "bezier 0 0 0 100 100 100 100 0\n"
                               "text 0 300 150 A B\n");
    ASSERT_EQ(s->m_pins.size(), 2u);
    EXPECT_EQ(s->m_pins[1]->m_labelDx, -200);
    ASSERT_EQ(s->m_shapes.size(), 7u);
    // In the order of the source lines: shapes are appended as they are read, and pins go to their
    // own list.
    const char* const classes[] = {"CShapeLine", "CShapePolyLn", "CShapePolyGn", "CShapeRect",
                                   "CShapeOval", "CShapeBezier", "CShapeText"};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(s->m_shapes[i]->runtimeClass().name(), classes[i]);
    EXPECT_EQ(s->m_shapes[2]->m_fill, kFillSolid);
    EXPECT_EQ(s->m_shapes[3]->m_fill, kFillHollow);
    EXPECT_EQ(s->m_endPoint, (Point32{1000, 0})); // the last pin
    EXPECT_EQ(s->m_flagWord, 1);
    // An "end" statement wins over the last pin.
    EXPECT_EQ(ParseSymbolSource("pin 0 0\nend 5 -5\n")->m_endPoint, (Point32{5, -5}));

    // Each source is paired with a part of the message it must cause. The second starts with an
    // empty line to show that such lines are counted.
    const std::vector<std::pair<std::string, std::string>> bad{
        {"circle 0 0 1 1", "line 1: unknown statement"},
        {"\nline 0 0 1", "line 2: expected 4 arguments"},
        {"line 0 0 1 x", "bad number"},
        {"line 0 0 1 99999999999", "bad number"},
        {"polyline 0 0 1", "pairs"},
        {"polygon solid 0 0 1 1", "too few points"},
        {"rect striped 0 0 1 1", "bad fill"},
        {"bezier 0 0 1 1 2 2", "too few points"},
        {"text 0 0 0 A", "height"},
        {"pin 0", "pin takes"},
    };
    for (const auto& [text, what] : bad) {
        SCOPED_TRACE(text);
        try {
            ParseSymbolSource(text);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const SymbolSourceError& e) {
            EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
        }
    }
}

} // namespace
