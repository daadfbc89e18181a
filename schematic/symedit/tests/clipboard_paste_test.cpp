// The symbol formats read back: every record type round-trips through the
// block, the paste places items by the reference point, hostile blocks are
// refused whole, and metafiles are converted when no symbol format is there.
#include "platform/message_service.h"
#include "schematic/symedit/clipboard_mime.h"
#include "schematic/symedit/clipboard_paste.h"
#include "schematic/symedit/tests/map_clipboard.h"
#include "schematic/symedit/tests/metafile_builder.h"
#include "symbols/edit_symbol.h"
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
#include "symbols/symbol_clipboard.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <gtest/gtest.h>

using namespace symedit;
using symbols::Point32;

namespace {

using symedittest::MapClipboard;

// Two little-endian 32-bit words, 8 bytes in all, the form ReadTransferPoint takes.
std::vector<std::uint8_t> PasteTestPoint(std::int32_t x, std::int32_t y)
{
    std::vector<std::uint8_t> out;
    symbols::AppendLE32(out, x);
    symbols::AppendLE32(out, y);
    return out;
}

// One item of every record type, each with a line width of its own.
void AddOneOfEachKind(symbols::CEditSymbol& symbol)
{
    // The pen width grows with the number of shapes already added, so the line gets 20, the
    // polyline 21 and so on; a width read into the wrong record would show. Pins go to a list of
    // their own and get 0.
    auto add = [&symbol](std::unique_ptr<symbols::CDravShape> shape, bool pin = false) {
        shape->m_penWidth = pin ? 0 : 20 + static_cast<std::uint32_t>(symbol.m_shapes.size());
        symbol.AddShape(std::move(shape), pin, nullptr);
    };
    auto line = std::make_unique<symbols::CShapeLine>(Point32{100, -100}, 400, 200);
    line->m_arrowEnds = 3;
    line->m_arrowStyle = 2;
    add(std::move(line));
    auto poly = std::make_unique<symbols::CShapePolyLn>(Point32{200, -200}, Point32{100, 0});
    poly->AppendVertex(100, -100);
    poly->AppendVertex(300, -50);
    add(std::move(poly));
    auto oval = std::make_unique<symbols::CShapeOval>(Point32{0, -500}, 300, 200);
    oval->m_fill = symbols::kFillHollow;
    add(std::move(oval));
    auto rect = std::make_unique<symbols::CShapeRect>(Point32{50, -700}, 250, 150);
    rect->m_fill = symbols::kFillSolid;
    add(std::move(rect));
    add(std::make_unique<symbols::CShapeRoundRect>(Point32{60, -900}, 200, 100));
    auto gon = std::make_unique<symbols::CShapePolyGn>(Point32{400, -400}, Point32{200, 0});
    gon->AppendPoint(200, -200);
    gon->AppendPoint(0, -200);
    gon->ClosePolygon(false);
    gon->m_fill = symbols::kFillHollow;
    add(std::move(gon));
    auto arc = std::make_unique<symbols::CShapeArc>(Point32{700, -100}, 200, -300);
    arc->SetKind(2);
    add(std::move(arc));
    auto half = std::make_unique<symbols::CShapeHalfEllipse>(Point32{800, -300}, 300, 100);
    half->SetKind(1);
    half->m_quarterTurns = 3;
    add(std::move(half));
    auto curve = std::make_unique<symbols::CShapeBezier>(Point32{900, -900}, 600, 300);
    curve->SetPointAt(1, 50, 400);
    add(std::move(curve));
    platform::LogFont font;
    font.height = -300;
    font.weight = 700;
    font.setFace("Arial");
    auto text = std::make_unique<symbols::CShapeText>(1000, -1000, &font, symbols::kJustifyCenter);
    text->UpdateExtent("R12");
    text->SetOrientation(1, false);
    // Set after UpdateExtent and SetOrientation, so the block has to carry these odd values and
    // not a size measured from the text.
    text->m_width = 777;
    text->m_height = -333;
    add(std::move(text));
    auto bitmap = std::make_unique<symbols::CShapeBitmap>(Point32{1200, -1200}, 53, -53);
    // A device-independent bitmap built by hand: a 40-byte header (12 bytes here, 4 for planes and
    // bit count, 24 for six more words) and then the pixels. A row of 2 pixels at 24 bits takes 6
    // bytes, padded to 8, so two rows need 16.
    std::vector<std::uint8_t> dib;
    for (std::int32_t v : {40, 2, 2})
        symbols::AppendLE32(dib, v);
    dib.insert(dib.end(), {1, 0, 24, 0});
    // The second of these words is the image size, 16 bytes; the others stay 0.
    for (int i = 0; i < 6; ++i)
        symbols::AppendLE32(dib, i == 1 ? 16 : 0);
    // Every byte differs, so a shifted or shortened copy of the pixels cannot pass the comparison.
    for (int i = 0; i < 16; ++i)
        dib.push_back(static_cast<std::uint8_t>(0xA0 + i));
    bitmap->SetImage(dib, 0);
    add(std::move(bitmap));
    // Added last, the pin makes twelve items: eleven shapes in m_shapes and this one in m_pins.
    auto pin = std::make_unique<symbols::CEditPin>(Point32{1500, -1500}, 3);
    pin->SetLabelOffset(-400, 200);
    add(std::move(pin), true);
}

class ClipboardPasteTest : public ::testing::Test {
protected:
    // The service is a member, so it is ready when the constructor's body installs it, and the
    // destructor takes it out again before the member dies; otherwise the platform would keep a
    // dangling pointer.
    ClipboardPasteTest() { platform::setMessageService(&messages_); }
    ~ClipboardPasteTest() override { platform::setMessageService(nullptr); }

    // The selection of the symbol as the copy writes it.
    MapClipboard CopyOf(symbols::CEditSymbol& symbol)
    {
        // Stands in for the system clipboard: each format the copy writes lands in the map under
        // its name. Open and SetData answer true so that the copy runs through to the end.
        struct Sink : symbols::CSymbolClipboard {
            MapClipboard* target = nullptr;
            bool Open() override { return true; }
            bool SetData(const std::string& name, const std::vector<std::uint8_t>& bytes) override
            {
                target->formats[name] = bytes;
                return true;
            }
            void Close() override {}
        };
        MapClipboard board;
        Sink sink;
        sink.target = &board;
        // Only selected items are copied, so callers select first.
        symbol.CopyToClipboard(sink);
        return board;
    }

    platform::RecordingMessageService messages_;
};

// Checks the round trip twice: a few text fields by value, then the whole block by writing the
// items out again. The byte comparison covers the fields that are not named here.
TEST_F(ClipboardPasteTest, EveryRecordTypeComesBackAsItWasCopied)
{
    symbols::CEditSymbol source;
    AddOneOfEachKind(source);
    source.SelectAll(true, nullptr);
    const std::vector<std::uint8_t> block = source.MakeTransferBlock();
    TransferBlock read = ReadTransferBlock(block);
    ASSERT_TRUE(read.Ok()) << read.error;
    ASSERT_EQ(read.items.size(), 12u);
    EXPECT_TRUE(read.items.back().isPin);
    // The text was the tenth item added, after the line, polyline, oval, two rectangles, polygon,
    // arc, half ellipse and curve, so its index is 9.
    const auto* text = platform::objectCast<symbols::CShapeText>(read.items[9].shape.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_text, "R12");
    EXPECT_EQ(text->m_font.weight, 700);
    EXPECT_EQ(text->m_justify, symbols::kJustifyCenter);
    EXPECT_EQ(text->m_width, 777);

    symbols::CEditSymbol pasted;
    for (TransferItem& item : read.items) {
        // The block holds the selection, so items that were not selected would be absent from the
        // second block.
        item.shape->m_selected = true;
        pasted.AddShape(std::move(item.shape), item.isPin, nullptr);
    }
    // Written again, the items give the same block byte for byte.
    const std::vector<std::uint8_t> again = pasted.MakeTransferBlock();
    // Equal lengths have to be certain before the loop reads both blocks with one index.
    ASSERT_EQ(again.size(), block.size());
    for (std::size_t i = 0; i < block.size(); ++i)
        ASSERT_EQ(again[i], block[i]) << "byte " << i;
}

TEST_F(ClipboardPasteTest, ThePasteMovesTheReferencePointOntoThePastePointAsOneUndoGroup)
{
    symbols::CEditSymbol source;
    AddOneOfEachKind(source);
    // The flag tells the markers apart: true sets the start marker, false the end marker.
    source.SetMarker(100, -100, true, nullptr, nullptr);
    source.SetMarker(1500, -1500, false, nullptr, nullptr);
    source.SelectAll(true, nullptr);
    MapClipboard board = CopyOf(source);
    ASSERT_TRUE(board.Has(symbols::kSymbolCenterFormat));
    // Brings the selection's centre into m_anchor; the test uses it as the reference point that
    // the paste moves onto the paste point.
    source.UpdateSelectionRect(false);
    const Point32 centre = source.m_anchor;

    symbols::CEditSymbol target;
    // A selected line that is there beforehand shows that the paste clears the old selection. It
    // also takes index 0, so pasted shape i is found at i + 1.
    target.AddShape(std::make_unique<symbols::CShapeLine>(Point32{0, 0}, 10, 10), false, nullptr);
    target.m_shapes[0]->m_selected = true;
    const Point32 at{5000, -6000};
    const PasteOutcome outcome = PasteIntoSymbol(board, target, {at, {}, {}, {}, {}});
    EXPECT_TRUE(outcome.error.empty()) << outcome.error;
    EXPECT_TRUE(outcome.symbolBlockPasted);
    EXPECT_TRUE(outcome.Modified());
    EXPECT_EQ(outcome.itemsAdded, 12);
    // The old line and eleven pasted shapes make 12. The count of items added is 12 as well, but
    // there it is the eleven shapes and the pin; the two markers are not counted.
    ASSERT_EQ(target.m_shapes.size(), 12u);
    ASSERT_EQ(target.m_pins.size(), 1u);
    EXPECT_FALSE(target.m_shapes[0]->m_selected); // the earlier selection was cleared
    // One displacement has to hold for shapes, pin and markers alike, or the parts would drift
    // apart.
    const Point32 by{at.x - centre.x, at.y - centre.y};
    for (std::size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(target.m_shapes[i + 1]->m_origin,
                  (Point32{source.m_shapes[i]->m_origin.x + by.x, source.m_shapes[i]->m_origin.y + by.y}))
            << i;
        EXPECT_TRUE(target.m_shapes[i + 1]->m_selected) << i;
    }
    EXPECT_EQ(target.m_pins[0]->m_origin, (Point32{1500 + by.x, -1500 + by.y}));
    ASSERT_TRUE(target.m_startMarker && target.m_endMarker);
    EXPECT_EQ(target.m_startMarker->m_origin, (Point32{100 + by.x, -100 + by.y}));
    EXPECT_EQ(target.m_endMarker->m_origin, (Point32{1500 + by.x, -1500 + by.y}));
    EXPECT_TRUE(target.m_startMarker->m_selected);

    // One undo takes the whole paste away.
    ASSERT_TRUE(target.Undo());
    // The line from before the paste has to survive the undo.
    EXPECT_EQ(target.m_shapes.size(), 1u);
    EXPECT_TRUE(target.m_pins.empty());
}

// The pin is copied from (1200, -1000) but has to land on the paste point itself, which shows that
// its old position does not matter.
TEST_F(ClipboardPasteTest, ASinglePinLandsOnThePastePointSnappedWhenSnappingIsOn)
{
    symbols::CEditSymbol source;
    source.AddShape(std::make_unique<symbols::CEditPin>(Point32{1200, -1000}, 3), true, nullptr);
    source.SelectAll(true, nullptr);
    const MapClipboard board = CopyOf(source);
    struct Case {
        bool snap;
        Point32 expected;
    };
    for (const Case& c : {Case{false, {2030, -2970}}, Case{true, {2000, -3000}}}) {
        symbols::CEditSymbol target;
        PasteSettings settings{{2030, -2970}, {}, {}, {}, {}};
        if (c.snap)
            settings.snap = [](Point32 p) {
                // Rounds to the nearest 100. Integer division truncates toward zero, so the 50
                // takes the sign of the value: 2030 becomes 2080 / 100 * 100 = 2000, and -2970
                // becomes -3020 / 100 * 100 = -3000.
                const auto near = [](std::int32_t v) { return (v >= 0 ? v + 50 : v - 50) / 100 * 100; };
                return Point32{near(p.x), near(p.y)};
            };
        PasteIntoSymbol(board, target, settings);
        ASSERT_EQ(target.m_pins.size(), 1u);
        const auto* pin = dynamic_cast<const symbols::CEditPin*>(&*target.m_pins[0]);
        ASSERT_NE(pin, nullptr);
        EXPECT_EQ(pin->m_origin, c.expected) << c.snap;
        // its name marker came along, at the pin's label offset
        EXPECT_EQ(pin->NameMarker().m_origin, (Point32{c.expected.x + pin->m_labelDx, c.expected.y + pin->m_labelDy}))
            << c.snap;
    }
}

TEST_F(ClipboardPasteTest, WithoutAReferencePointTheItemsCentreOnThePastePoint)
{
    MapClipboard board;
    // Built by hand to leave out the reference point: a count of 1, then one record of type 5 at
    // (1000, -1000), 400 by 200, with 7 as its fill word.
    std::vector<std::uint8_t> block{1, 0, 0, 0};
    for (std::int32_t v : {5, 1000, -1000, 0, 400, 200, 7})
        symbols::AppendLE32(block, v);
    board.formats[symbols::kSymbolFormat] = block;
    symbols::CEditSymbol target;
    const PasteOutcome outcome = PasteIntoSymbol(board, target, {{0, 0}, {}, {}, {}, {}});
    ASSERT_EQ(target.m_shapes.size(), 1u) << outcome.error;
    const symbols::Rect32 r = target.m_shapes[0]->GetBoundingRect();
    // The paste point is (0, 0), so opposite edges have to cancel out; the record's own position
    // must leave no trace.
    EXPECT_EQ((r.left + r.right) / 2, 0);
    EXPECT_EQ((r.top + r.bottom) / 2, 0);
    EXPECT_EQ(target.m_shapes[0]->m_fill, symbols::kFillSolid); // 7 reads as the line colour
}

TEST_F(ClipboardPasteTest, DrawingItemsOnTheClipboardBlockThePaste)
{
    symbols::CEditSymbol source;
    AddOneOfEachKind(source);
    source.SelectAll(true, nullptr);
    MapClipboard board = CopyOf(source);
    // Three arbitrary bytes are enough, since the presence of this format is what blocks the
    // paste. The good symbol block and the metafile beside it must not be used as a fallback.
    board.formats[kDrawingItemsFormat] = {1, 2, 3};
    board.formats[kEnhancedMetafileFormat] = symedittest::MetafileBuilder().Record(43, {0, 0, 9, 9}).Bytes();
    symbols::CEditSymbol target;
    const PasteOutcome outcome = PasteIntoSymbol(board, target, {});
    EXPECT_TRUE(outcome.blockedByDrawingItems);
    EXPECT_FALSE(outcome.Modified());
    EXPECT_TRUE(target.m_shapes.empty());
}

TEST_F(ClipboardPasteTest, MetafilesAreConvertedOnlyWhenNoSymbolFormatIsThere)
{
    // Two drawing records, each of which has to become one shape.
    const auto metafile = symedittest::MetafileBuilder().Record(43, {0, 0, 9, 9}).Record(42, {0, 0, 5, 5}).Bytes();
    struct Case {
        const char* name;
        const char* metafileFormat;
        bool withSymbol;
        std::size_t shapes;
        int metafileShapes;
    };
    const std::vector<Case> cases{
        {"metafile alone", kEnhancedMetafileFormat, false, 2, 2},
        {"metafile under its other name", kEnhancedMetafileFormatAlias, false, 2, 2},
        {"beside a copied symbol", kEnhancedMetafileFormat, true, 1, 0},
    };
    for (const Case& c : cases) {
        MapClipboard board;
        board.formats[c.metafileFormat] = metafile;
        if (c.withSymbol) {
            symbols::CEditSymbol source;
            source.AddShape(std::make_unique<symbols::CShapeRect>(Point32{0, 0}, 10, 10), false, nullptr);
            source.SelectAll(true, nullptr);
            // Adds the copied symbol's formats beside the metafile already there. The expected
            // single shape is then the copied rectangle, with none from the metafile.
            board.formats.merge(CopyOf(source).formats);
        }
        // A new target for each case keeps the shape counts independent.
        symbols::CEditSymbol target;
        const PasteOutcome outcome = PasteIntoSymbol(board, target, {});
        EXPECT_EQ(target.m_shapes.size(), c.shapes) << c.name;
        EXPECT_EQ(outcome.metafileShapes, c.metafileShapes) << c.name;
        EXPECT_TRUE(outcome.Modified()) << c.name;
    }
    MapClipboard damaged;
    // Without its closing record the metafile has to be reported as truncated and add nothing.
    damaged.formats[kEnhancedMetafileFormat] = symedittest::MetafileBuilder().BytesWithoutEnd();
    symbols::CEditSymbol target;
    const PasteOutcome outcome = PasteIntoSymbol(damaged, target, {});
    EXPECT_EQ(outcome.errorCaption, "Convert EnhMetafile");
    EXPECT_NE(outcome.error.find("truncated"), std::string::npos) << outcome.error;
    EXPECT_FALSE(outcome.Modified());
}

TEST_F(ClipboardPasteTest, HostileBlocksAreRefusedWholeAndLeaveTheSymbolAsItWas)
{
    const auto record = [](std::initializer_list<std::int32_t> words) {
        std::vector<std::uint8_t> out;
        for (std::int32_t w : words)
            symbols::AppendLE32(out, w);
        return out;
    };
    // Puts the record count in front of the body without comparing the two, so a case can claim
    // any number of records.
    const auto block = [&record](std::int32_t count, std::initializer_list<std::int32_t> words) {
        std::vector<std::uint8_t> out = record({count});
        const auto body = record(words);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    // The undamaged form of the rectangle used in several cases; that it reads without error shows
    // that the refusals come from the damage.
    const std::vector<std::uint8_t> goodRect = block(1, {5, 0, 0, 0, 10, 10, 0});
    std::vector<std::uint8_t> textWithoutNul = block(1, {11, 0, 0, 0, 10, -10});
    // Pads the record with zeros to 92 bytes after the 4-byte count. The words added next give a
    // length of 3 and four bytes of 0x41, so no zero stands where the text should end.
    textWithoutNul.resize(4 + 92, 0);
    for (std::int32_t w : {3, 0x41414141, 0})
        symbols::AppendLE32(textWithoutNul, w);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // Messages name the record and where it starts. Records count from 0 and a rectangle takes
    // seven words, so after the 4-byte count and 28 bytes the second one starts at byte 32. The
    // polyline count of 0x10000000 would need 2 GB at 8 bytes a point, far beyond the few bytes
    // that follow.
    const std::vector<Case> cases{
        {"empty", {}, "record count is missing"},
        {"negative count", block(-1, {5, 0, 0, 0, 10, 10, 0}), "record count -1"},
        {"count beyond the bytes", block(1000000, {5, 0, 0, 0, 10, 10, 0}), "record count 1000000"},
        {"second record missing", block(2, {5, 0, 0, 0, 10, 10, 0, 5, 0, 0, 0}), "record 1 at byte 32"},
        {"unknown type", block(1, {13, 0, 0, 0, 1, 1, 1}), "(type 13)"},
        {"short rectangle", block(1, {5, 0, 0, 0, 10}), "(type 5)"},
        {"polyline of one point", block(1, {2, 0, 0, 0, 1, 0, 0}), "(type 2)"},
        {"polyline count beyond", block(1, {2, 0, 0, 0, 0x10000000, 0, 0, 1, 1}), "(type 2)"},
        {"polygon negative count", block(1, {7, 0, 0, 0, -3, 0, 0, 0}), "(type 7)"},
        {"text length beyond", block(1, {11, 0, 0, 0, 10, -10}), "(type 11)"},
        {"text without its zero", textWithoutNul, "(type 11)"},
        {"bitmap sizes beyond", block(1, {12, 0, 0, 0, 5, 5, 0, 0, 100, 100}), "(type 12)"},
        {"bitmap negative size", block(1, {12, 0, 0, 0, 5, 5, 0, 0, -4, 4, 0}), "(type 12)"},
        {"coordinate beyond the limits", block(1, {5, 0x7FFFFFF0, 0, 0, 10, 10, 0}), "beyond the page limits"},
        {"size beyond the limits", block(1, {5, 0, 0, 0, 10, -0x7FFFFFF0, 0}), "beyond the page limits"},
        {"vertex beyond the limits", block(1, {2, 0, 0, 0, 2, 0, 0, 0x40000000, 0}), "beyond the page limits"},
    };
    for (const Case& c : cases) {
        const TransferBlock read = ReadTransferBlock(c.bytes);
        EXPECT_NE(read.error.find(c.message), std::string::npos) << c.name << ": " << read.error;
        // One bad record voids the block, even when a good one came before it.
        EXPECT_TRUE(read.items.empty()) << c.name;

        MapClipboard board;
        board.formats[symbols::kSymbolFormat] = c.bytes;
        // A good start point lies beside the bad block, and it must not set a marker on its own.
        board.formats[symbols::kSymbolStartFormat] = PasteTestPoint(10, 10);
        symbols::CEditSymbol target;
        const PasteOutcome outcome = PasteIntoSymbol(board, target, {});
        EXPECT_EQ(outcome.errorCaption, "Paste") << c.name;
        EXPECT_FALSE(outcome.Modified()) << c.name;
        EXPECT_TRUE(target.m_shapes.empty() && target.m_pins.empty() && !target.m_startMarker) << c.name;
        // A refused paste must not leave an empty step for the user to undo.
        EXPECT_TRUE(target.UndoList().empty()) << c.name;
    }
    EXPECT_TRUE(ReadTransferBlock(goodRect).Ok());
    // Points of the wrong size or beyond the limits are not taken.
    EXPECT_FALSE(ReadTransferPoint(std::vector<std::uint8_t>(7, 0)));
    // A point is exactly 8 bytes, so 12 are refused too and not read as a point with something
    // after it.
    EXPECT_FALSE(ReadTransferPoint(std::vector<std::uint8_t>(12, 0)));
    EXPECT_FALSE(ReadTransferPoint(PasteTestPoint(0, 0x7FFFFFFF)));
    EXPECT_EQ(ReadTransferPoint(PasteTestPoint(-5, 7)), (Point32{-5, 7}));
}

} // namespace

namespace {

TEST_F(ClipboardPasteTest, TheSystemClipboardsDataIsReadUnderTheSuitesMimeTypes)
{
    symbols::CEditSymbol source;
    source.AddShape(std::make_unique<symbols::CShapeRect>(Point32{0, 0}, 100, 100), false, nullptr);
    source.SelectAll(true, nullptr);
    QMimeData data;
    // Binding the loop to a member of the returned temporary keeps the whole temporary alive until
    // the loop ends. QByteArray copies the bytes it is given, so the data does not depend on it
    // afterwards.
    for (const auto& [name, bytes] : CopyOf(source).formats)
        data.setData(QString::fromStdString(symbols::ClipboardMimeType(name)),
                     QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    const auto metafile = symedittest::MetafileBuilder().Record(42, {0, 0, 9, 9}).Bytes();
    // Stored under a plain MIME type, the metafile has to be found under the alias name.
    data.setData("image/x-emf",
                 QByteArray(reinterpret_cast<const char*>(metafile.data()), static_cast<qsizetype>(metafile.size())));
    const MimeClipboardFormats formats(data);
    EXPECT_TRUE(formats.Has(symbols::kSymbolFormat));
    EXPECT_TRUE(formats.Has(kEnhancedMetafileFormatAlias));
    EXPECT_FALSE(formats.Has(kDrawingItemsFormat));
    // A format that was never set gives no data; the rectangle was copied without a start marker.
    EXPECT_FALSE(formats.Data(symbols::kSymbolStartFormat));
    EXPECT_EQ(formats.Data(kEnhancedMetafileFormatAlias), metafile);

    symbols::CEditSymbol target;
    const PasteOutcome outcome = PasteIntoSymbol(formats, target, {{300, -300}, {}, {}, {}, {}});
    ASSERT_EQ(target.m_shapes.size(), 1u) << outcome.error;
    // The 100 by 100 rectangle is centred on (300, -300), so it reaches 50 to each side: 250 to
    // 350 across and -250 to -350 down.
    EXPECT_EQ(target.m_shapes[0]->GetBoundingRect(), (symbols::Rect32{250, -250, 350, -350}));

    // Added after formats was made and still seen by it: the adapter looks at the live QMimeData,
    // which therefore has to outlive it.
    data.setData("application/x-korvalen-Drav5Drawing", QByteArray("items"));
    symbols::CEditSymbol blocked;
    EXPECT_TRUE(PasteIntoSymbol(formats, blocked, {}).blockedByDrawingItems);
}

} // namespace
