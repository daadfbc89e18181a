// The symbol editor's clipboard formats: the records block, the anchor and
// marker blocks, the failures, and the formats on the system clipboard.
#include "symbols/edit_symbol.h"
#include "symbols/shape_bitmap.h"
#include "symbols/shape_line.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"
#include "symbols/shape_text.h"
#include "symbols/symbol_clipboard.h"

#include "shape_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <map>

using namespace symbols;
using shapetest::Bytes;

namespace {

// Keeps the formats in memory and notes how it was used. An attempt to open is counted even when
// it is set to fail, so zero opens means that the copy never tried.
class FakeClipboard : public CSymbolClipboard {
public:
    bool openFails = false;
    int opens = 0;
    bool open = false;
    std::map<std::string, std::vector<std::uint8_t>> formats;
    bool Open() override
    {
        ++opens;
        open = !openFails;
        return open;
    }
    bool SetData(const std::string& name, const std::vector<std::uint8_t>& bytes) override
    {
        // Data may be set only between Open and Close, so a wrong order of calls fails in
        // whichever test causes it.
        EXPECT_TRUE(open);
        formats[name] = bytes;
        return true;
    }
    void Close() override { open = false; }
};

std::int32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // at() throws when a wrong offset leaves the block, so a bad size ends the test instead of
    // reading past the data. The top byte is made unsigned before shifting, since a value from
    // 0x80 up would overflow a signed int.
    return static_cast<std::int32_t>(b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) |
                                     (static_cast<std::uint32_t>(b.at(at + 3)) << 24));
}

// The kinds and sizes of the records in a "DRAV5_SYMBOL" block, walked by
// the sizes a reader knows from each kind.
std::vector<std::pair<std::int32_t, std::size_t>> walk(const std::vector<std::uint8_t>& block)
{
    std::vector<std::pair<std::int32_t, std::size_t>> out;
    const std::int32_t count = le32(block, 0);
    // The records start after the 4-byte count and follow each other without gaps, so one wrong
    // size shifts all the later ones.
    std::size_t at = 4;
    for (std::int32_t i = 0; i < count; ++i) {
        // Only the low byte of the first field is taken as the kind.
        const std::int32_t kind = le32(block, at) & 0xFF;
        std::size_t size = 0;
        switch (kind) {
        // The vertex count is at offset 16 of the record: 3 vertices give 20 + 24 = 44 bytes, or
        // 48 for a polygon.
        case kTransferPolyLine: size = 20 + 8 * static_cast<std::size_t>(le32(block, at + 16)); break;
        case kTransferPolygon: size = 24 + 8 * static_cast<std::size_t>(le32(block, at + 16)); break;
        // The length at offset 92 counts the closing zero, so "AB" gives 101 + 3 - 1 = 103.
        case kTransferText: size = 101 + static_cast<std::size_t>(le32(block, at + 92)) - 1; break;
        case kTransferBitmap:
            // Both image sizes are in the fixed part, at offsets 32 and 36, and the images
            // themselves follow from offset 40.
            size = 40 + static_cast<std::size_t>(le32(block, at + 32)) + static_cast<std::size_t>(le32(block, at + 36));
            break;
        case kTransferLine:
        case kTransferPin: size = 32; break;
        default: size = 28; break;
        }
        out.push_back({kind, size});
        at += size;
    }
    // The sizes must use up the block exactly; bytes left over or missing mean that a record's
    // size and its kind do not agree.
    EXPECT_EQ(at, block.size());
    return out;
}

class SymbolClipboardTest : public shapetest::ShapeTest {};

TEST_F(SymbolClipboardTest, RecordsInArrayOrderWithTheirSizes)
{
    CEditSymbol e;
    auto poly = std::make_unique<CShapePolyLn>(Point32{100, 100}, Point32{10, 0});
    poly->AppendVertex(20, 20);
    e.AddShape(std::move(poly), false, nullptr);
    e.AddShape(std::make_unique<CShapeLine>(Point32{100, 100}, 50, 0), false, nullptr); // left unselected
    e.AddShape(std::make_unique<CShapePolyGn>(Point32{200, 200}, std::vector<Point32>{{0, 0}, {10, 0}, {0, 10}}, true),
               false, nullptr);
    platform::LogFont f;
    f.setFace("Arial");
    auto text = std::make_unique<CShapeText>(300, 300, &f, kJustifyLeft);
    text->m_text = "AB";
    e.AddShape(std::move(text), false, nullptr);
    // The pin goes into m_pins and not into m_shapes. That is why the rectangle added after it has
    // index 4 in the selection below.
    e.AddShape(std::make_unique<CEditPin>(Point32{400, 400}, 0), true, nullptr);
    e.AddShape(std::make_unique<CShapeRect>(Point32{500, 500}, 10, -10), false, nullptr);
    // Selected in another order than the arrays hold them.
    for (std::size_t i : {4u, 3u, 2u, 0u})
        e.m_shapes.at(i)->m_selected = true;
    e.m_pins[0]->m_selected = true;

    std::size_t reserved = 0;
    // The count of 4 matches the selected entries of m_shapes, although the block will hold a
    // fifth record for the pin.
    EXPECT_EQ(e.GetTransferSize(reserved), 4);
    // This is an amount to reserve, not the final size: 400, two times 24 for three vertices of 8
    // bytes each, and 103 for the text give 551, while the block written takes 259 bytes.
    EXPECT_EQ(reserved, 400u + 24 + 24 + 103);

    FakeClipboard cb;
    e.CopyToClipboard(cb);
    ASSERT_EQ(cb.opens, 1);
    EXPECT_FALSE(cb.open);
    const auto& block = cb.formats.at(kSymbolFormat);
    const auto records = walk(block);
    // Shapes come in the order of m_shapes, whatever order they were selected in, and pins come
    // after them. The unselected line is missing.
    const std::vector<std::pair<std::int32_t, std::size_t>> expected{
        {kTransferPolyLine, 44}, {kTransferPolygon, 48}, {kTransferText, 103}, {kTransferRect, 28}, {kTransferPin, 32}};
    EXPECT_EQ(records, expected);
    // The text share ends 4 bytes after its zero.
    EXPECT_EQ(le32(block, 4 + 44 + 48 + 92), 3);
    EXPECT_EQ(cb.formats.count(kSymbolStartFormat), 0u);
    ASSERT_EQ(cb.formats.count(kSymbolCenterFormat), 1u);
    // The anchor is worked out again from the same selection, so the comparison below shows that
    // the copied point was up to date.
    e.UpdateSelectionRect(false);
    EXPECT_EQ(cb.formats.at(kSymbolCenterFormat), (Bytes{}.i32(e.m_anchor.x).i32(e.m_anchor.y).b));
}

TEST_F(SymbolClipboardTest, MarkersAnchorAndFailures)
{
    // The reference point travels even when one of its coordinates is 0:
    // the paste has nothing else to place the items by.
    for (const Point32 start : {Point32{300, -200}, Point32{0, -200}, Point32{300, 0}, Point32{0, 0}}) {
        CEditSymbol e;
        e.SetMarker(start.x, start.y, true, nullptr, nullptr);
        e.m_startMarker->m_selected = true;
        FakeClipboard cb;
        e.CopyToClipboard(cb);
        EXPECT_EQ(cb.formats.at(kSymbolStartFormat), (Bytes{}.i32(start.x).i32(start.y).b));
        // A marker has no record in the block. With only the marker selected the block is still
        // written, as a bare count of 0.
        EXPECT_EQ(cb.formats.at(kSymbolFormat), (Bytes{}.i32(0).b));
        ASSERT_EQ(cb.formats.count(kSymbolCenterFormat), 1u) << start.x << "," << start.y;
        EXPECT_EQ(cb.formats.at(kSymbolCenterFormat), (Bytes{}.i32(e.m_anchor.x).i32(e.m_anchor.y).b));
        EXPECT_EQ(cb.formats.count(kSymbolEndFormat), 0u);
    }

    CEditSymbol none;
    none.AddShape(std::make_unique<CShapeLine>(Point32{0, 0}, 50, 0), false, nullptr);
    FakeClipboard idle;
    none.CopyToClipboard(idle);
    // With nothing selected the clipboard is not even opened, so what it held before stays.
    EXPECT_EQ(idle.opens, 0);

    none.m_shapes[0]->m_selected = true;
    FakeClipboard busy;
    busy.openFails = true;
    none.CopyToClipboard(busy);
    // The fixture's recording message service catches the message, so the test can read it and no
    // dialog appears.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Failed to open the Clipboard.");
    EXPECT_TRUE(busy.formats.empty());
}

TEST_F(SymbolClipboardTest, TheRecordCountCountsOnlyTheRecordsWritten)
{
    // A selected item without a record of its own (the base shape writes
    // none) must not be counted, or a reader would take the next bytes, or
    // the end of the block, for its record.
    CEditSymbol e;
    e.AddShape(std::make_unique<CShapeLine>(Point32{0, 0}, 50, 0), false, nullptr);
    e.AddShape(std::make_unique<CDravShape>(Point32{5, 5}), false, nullptr);
    e.AddShape(std::make_unique<CShapeRect>(Point32{0, 0}, 10, 10), false, nullptr);
    for (auto& shape : e.m_shapes)
        shape->m_selected = true;
    const std::vector<std::uint8_t> block = e.MakeTransferBlock();
    EXPECT_EQ(le32(block, 0), 2);
    // The 4-byte count, 32 for the line and 28 for the rectangle: the base shape leaves no gap
    // between them.
    EXPECT_EQ(block.size(), 4u + 32u + 28u);
    EXPECT_EQ(walk(block).size(), 2u);
}

TEST_F(SymbolClipboardTest, BitmapRecordsCarryTheImageBytes)
{
    Bytes dib;
    dib.i32(40).i32(2).i32(2).u16(1).u16(24).i32(0).i32(16).i32(0).i32(0).i32(0).i32(0);
    for (int i = 0; i < 16; ++i)
        dib.u8(static_cast<std::uint8_t>(0xA0 + i));
    CEditSymbol e;
    auto bmp = std::make_unique<CShapeBitmap>(Point32{0, 0}, 53, -53);
    bmp->SetImage(dib.b, 0);
    bmp->m_selected = true;
    e.AddShape(std::move(bmp), false, nullptr);
    FakeClipboard cb;
    e.CopyToClipboard(cb);
    const auto& block = cb.formats.at(kSymbolFormat);
    ASSERT_EQ(walk(block).size(), 1u);
    // The upright image follows the record's fixed fields.
    const std::vector<std::uint8_t> upright(block.begin() + 44,
                                            block.begin() + 44 + static_cast<std::ptrdiff_t>(dib.b.size()));
    EXPECT_EQ(upright, dib.b);
    CShapeBitmap back;
    // The span skips the count, because a shape reads a record from its first byte, the kind.
    EXPECT_TRUE(back.SetFromTransferRecord(std::span<const std::uint8_t>(block).subspan(4)));
}

TEST_F(SymbolClipboardTest, FormatsGoOnTheSystemClipboardUnderTheirMimeTypes)
{
    EXPECT_EQ(ClipboardMimeType(kSymbolFormat), "application/x-korvalen-DRAV5_SYMBOL");
    CQtSymbolClipboard withoutApp;
    // The application is created further down, so that opening can first be tried without one.
    if (!QGuiApplication::instance()) {
        EXPECT_FALSE(withoutApp.Open());
    }

    // QGuiApplication keeps a reference to argc and uses argv for as long as it exists, so these
    // have to be declared before it and outlive it.
    int argc = 1;
    char name[] = "symbol_clipboard_test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    auto* picture = new QMimeData;
    picture->setText("picture first");
    // The clipboard takes over the QMimeData object, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(picture);

    CEditSymbol e;
    e.AddShape(std::make_unique<CShapeLine>(Point32{100, 100}, 50, 0), false, nullptr);
    e.m_shapes[0]->m_selected = true;
    CQtSymbolClipboard cb;
    e.CopyToClipboard(cb);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // The copy adds its formats to what is already on the clipboard; the text put there before has
    // to survive.
    EXPECT_EQ(data->text().toStdString(), "picture first");
    EXPECT_EQ(ReadClipboardFormat(*data, kSymbolFormat), e.MakeTransferBlock());
    // The anchor is the middle of the selection: a line from 100, 100 with extent 50, 0 gives 100
    // + 25 and 100 + 0.
    EXPECT_EQ(ReadClipboardFormat(*data, kSymbolCenterFormat), (Bytes{}.i32(125).i32(100).b));
    // A format that was not written reads as an empty vector, not as an error.
    EXPECT_TRUE(ReadClipboardFormat(*data, kSymbolStartFormat).empty());
}

} // namespace
