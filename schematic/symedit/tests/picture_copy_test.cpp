// The selection copied as pictures beside the symbol's formats, and the
// view's Copy, Cut and Paste offscreen: its own formats round-trip, other
// programs' SVG pictures and images arrive as shapes and bitmaps, hostile
// images are refused with a message, and closing a view leaves the
// clipboard alone.
#include "schematic/symedit/picture_copy.h"
#include "schematic/symedit/ui/picture_clipboard.h"
#include "schematic/symedit/ui/symbol_edit_view.h"

#include "platform/message_service.h"
#include "schematic/symedit/svg_reader.h"
#include "symbols/shape_bitmap.h"
#include "symbols/shape_line.h"
#include "symbols/shape_rect.h"
#include "symbols/symbol_clipboard.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace symedit;
using symbols::Point32;
using symbols::Rect32;

namespace {

KORVALEN_TEST_APPLICATION(QApplication);

// Encodes a solid blue image as PNG bytes in memory. The size is the caller's, so one helper
// serves small pictures and one beyond the paste bound. QBuffer writes straight into bytes, which
// is therefore declared before it and outlives it.
QByteArray PictureTestPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A selected line from (1000, -1000) to (3000, -2000) and an unselected
// rectangle far away.
void AddPictureTestShapes(symbols::CEditSymbol& symbol)
{
    // The last two arguments are extents relative to the origin, not a second point: 1000 + 2000 =
    // 3000 and -1000 - 1000 = -2000.
    auto line = std::make_unique<symbols::CShapeLine>(Point32{1000, -1000}, 2000, -1000);
    line->m_selected = true;
    symbol.AddShape(std::move(line), false, nullptr);
    symbol.AddShape(std::make_unique<symbols::CShapeRect>(Point32{20000, -20000}, 1000, -1000), false, nullptr);
    // Both flags are set again once the shapes are in the symbol, so the tests start from a known
    // selection whatever AddShape does with it. The line is index 0 and the rectangle index 1, an
    // order the tests rely on.
    symbol.m_shapes[0]->m_selected = true;
    symbol.m_shapes[1]->m_selected = false;
}

// Drawing y grows upward, so top is larger than bottom and the margin is added to top but
// subtracted from bottom. The zoom scales the margin of 500 too: 1000 at zoom 2, 125 at zoom 0.25.
TEST(SymbolPicture, ExtentFollowsSelectionZoomAndMargin)
{
    symbols::CEditSymbol symbol;
    AddPictureTestShapes(symbol);
    // The expected values start from the shape's own bounds instead of fixed numbers, so they hold
    // even if those bounds are wider than the two end points.
    const Rect32 line = symbol.m_shapes[0]->GetBoundingRect();
    const struct {
        double zoom;
        bool margin;
        Rect32 expected;
    } cases[] = {
        {1.0, false, line},
        {1.0, true, {line.left - 500, line.top + 500, line.right + 500, line.bottom - 500}},
        {2.0, true, {2 * line.left - 1000, 2 * line.top + 1000, 2 * line.right + 1000, 2 * line.bottom - 1000}},
        {0.25, true, {line.left / 4 - 125, line.top / 4 + 125, line.right / 4 + 125, line.bottom / 4 - 125}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        // The third argument limits the extent to selected shapes and the fourth adds the margin.
        // Were the selection ignored, the far rectangle would push right past 20000 in each case.
        const Rect32 r = SymbolPictureExtent(symbol, c.zoom, true, c.margin);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    // Everything reaches the rectangle.
    EXPECT_GT(SymbolPictureExtent(symbol, 1.0, false, false).right, 20000);
    // 2540 units are 96 pixels; a part of a pixel is a whole one; never empty.
    EXPECT_EQ(SymbolPicturePixels({0, 0, 2540, -5080}), QSize(96, 192));
    // Rounding is upward on each side: 2541 * 96 / 2540 is about 96.04 and gives 97, and a height
    // of one unit, about 0.04 pixel, gives 1.
    EXPECT_EQ(SymbolPicturePixels({0, 0, 2541, -1}), QSize(97, 1));
    EXPECT_EQ(SymbolPicturePixels({0, 0, 0, 0}), QSize(1, 1));
    // The width would be about 75.6 million pixels and is cut to 8192, while the height stays 96.
    // The sides are bounded separately, so proportions are not kept. The product 2000000000 * 96
    // also exceeds 32 bits.
    EXPECT_EQ(SymbolPicturePixels({0, 0, 2000000000, -2540}), QSize(8192, 96));
}

TEST(SymbolPicture, ClipboardDataHoldsTheFormatsAsked)
{
    symbols::CEditSymbol symbol;
    AddPictureTestShapes(symbol);
    const platform::LogFont font;
    // Empty braces take the default options, which ask for both the SVG and the PNG.
    const std::unique_ptr<QMimeData> both = SymbolPictureData(symbol, font, 1.0, {});
    ASSERT_TRUE(both->hasFormat("image/svg+xml"));
    EXPECT_TRUE(both->data("image/svg+xml").contains("<svg"));
    QImage png;
    ASSERT_TRUE(png.loadFromData(both->data("image/png"), "PNG"));
    // The bitmap's size must agree with the extent of the selection at the same zoom with its
    // margin, so a change to either function shows up here.
    EXPECT_EQ(png.size(), SymbolPicturePixels(SymbolPictureExtent(symbol, 1.0, true, true)));
    // hasImage looks for Qt's own image entry, which is separate from the encoded image/png bytes
    // checked above.
    EXPECT_TRUE(both->hasImage());
    // The line runs across the picture's middle: something is drawn there.
    bool drawn = false;
    for (int x = 0; x < png.width() && !drawn; ++x)
        for (int y = 0; y < png.height() && !drawn; ++y)
            drawn = png.pixel(x, y) != qRgb(255, 255, 255);
    // The scan stops at the first pixel that is not white, white being the picture's background.
    EXPECT_TRUE(drawn);
    // The first option switches the SVG and the second the PNG. The last two stay true here and
    // below, yet with both pictures off the result has no format at all: this function supplies
    // pictures only.
    const std::unique_ptr<QMimeData> svgOnly = SymbolPictureData(symbol, font, 1.0, {true, false, true, true});
    EXPECT_TRUE(svgOnly->hasFormat("image/svg+xml"));
    EXPECT_FALSE(svgOnly->hasFormat("image/png"));
    EXPECT_TRUE(SymbolPictureData(symbol, font, 1.0, {false, false, true, true})->formats().isEmpty());
}

// Gives each test a document, a shown view on it and an empty clipboard. The view is built from
// doc_, settings_ and prefs_, so view_ is declared last: members are destroyed in reverse order
// and the view goes before what it was given.
class SymbolViewClipboard : public ::testing::Test {
protected:
    SymbolViewClipboard()
    {
        // The clipboard belongs to the application, not to the fixture, so without this a test
        // would start with what the previous one copied.
        QApplication::clipboard()->clear();
        view_ = MakeView();
    }
    // The view is sized and shown, and the pending events are handled, before OnInitialUpdate
    // runs, so that call meets a view with its real size. The document is shared, so a second view
    // made later sees the same symbol.
    std::unique_ptr<CSymbolEditView> MakeView()
    {
        auto view = std::make_unique<CSymbolEditView>(doc_, settings_, prefs_);
        view->resize(600, 400);
        view->show();
        QApplication::processEvents();
        view->OnInitialUpdate();
        return view;
    }
    // Stands in for another program's copy, with one format and no symbol formats. The clipboard
    // takes ownership of the QMimeData, hence no delete.
    void Offer(const char* format, const QByteArray& bytes)
    {
        auto data = new QMimeData;
        data->setData(format, bytes);
        QApplication::clipboard()->setMimeData(data);
    }
    // The object belongs to the clipboard and may go when its contents change, so fetch it anew
    // after each copy instead of keeping the reference.
    const QMimeData& Clipboard() const { return *QApplication::clipboard()->mimeData(); }
    symbols::CEditSymbol& Symbol() { return doc_.Symbol(); }

    platform::ScopedRecordingMessages messages_;
    SymbolEditorSettings settings_;
    schematic::EditorPreferences prefs_;
    CSymbolDoc doc_{SymbolDocSettings{}};
    std::unique_ptr<CSymbolEditView> view_;
};

TEST_F(SymbolViewClipboard, CopyOffersPicturesAndTheSymbolFormatsAndPasteTakesTheFormats)
{
    AddPictureTestShapes(Symbol());
    EXPECT_FALSE(view_->CanPaste());
    ASSERT_TRUE(view_->CanCopy());
    view_->OnCopy();
    EXPECT_TRUE(Clipboard().hasFormat("image/svg+xml"));
    EXPECT_TRUE(Clipboard().hasFormat("image/png"));
    EXPECT_TRUE(Clipboard().hasFormat(QString::fromStdString(symbols::ClipboardMimeType(symbols::kSymbolFormat))));
    EXPECT_TRUE(view_->CanPaste());

    // Cleared after the copy so that the check below can only be satisfied by the paste.
    doc_.SetModifiedFlag(false);
    view_->OnPaste();
    ASSERT_EQ(Symbol().m_shapes.size(), 3u) << "the line once more, no bitmap of its picture";
    // Pasted shapes are appended: index 2 is the copied line, while the unselected rectangle was
    // not copied. The selection then moves from the original to the new shape.
    EXPECT_NE(dynamic_cast<const symbols::CShapeLine*>(Symbol().m_shapes[2].get()), nullptr);
    EXPECT_TRUE(Symbol().m_shapes[2]->m_selected);
    EXPECT_FALSE(Symbol().m_shapes[0]->m_selected);
    EXPECT_TRUE(doc_.IsModified());
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(SymbolViewClipboard, CutRemovesTheSelectionAfterCopyingIt)
{
    AddPictureTestShapes(Symbol());
    view_->OnCut();
    ASSERT_EQ(Symbol().m_shapes.size(), 1u);
    // With the line gone the rectangle moves down from index 1 to 0.
    EXPECT_NE(dynamic_cast<const symbols::CShapeRect*>(Symbol().m_shapes[0].get()), nullptr);
    EXPECT_TRUE(doc_.IsModified());
    view_->OnPaste();
    EXPECT_EQ(Symbol().m_shapes.size(), 2u);
}

TEST_F(SymbolViewClipboard, TheEditKeysCopyCutAndPaste)
{
    AddPictureTestShapes(Symbol());
    // Uses the first key binding the platform has for the command. sendEvent delivers directly to
    // the view and returns when it is handled, so the counts can be checked at once and no
    // keyboard focus is needed.
    const auto press = [this](QKeySequence::StandardKey key) {
        const QKeyCombination combination = QKeySequence(key)[0];
        QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        QApplication::sendEvent(view_.get(), &event);
    };
    press(QKeySequence::Cut);
    EXPECT_EQ(Symbol().m_shapes.size(), 1u);
    press(QKeySequence::Paste);
    press(QKeySequence::Paste);
    EXPECT_EQ(Symbol().m_shapes.size(), 3u);
    // Shape counts run 2, 1 after the cut, 3 after two pastes. Selecting all three makes the copy
    // take them all, so the last paste gives 6.
    Symbol().SelectAll(true, nullptr);
    press(QKeySequence::Copy);
    press(QKeySequence::Paste);
    EXPECT_EQ(Symbol().m_shapes.size(), 6u);
}

TEST_F(SymbolViewClipboard, WithoutPicturesTheSymbolFormatsJoinWhatTheClipboardHeld)
{
    AddPictureTestShapes(Symbol());
    QApplication::clipboard()->setText("another program's text");
    // With both picture options off, the symbol format is added to the data already there instead
    // of replacing it, so the text survives.
    view_->OnCopy({false, false, true, true});
    EXPECT_EQ(Clipboard().text(), "another program's text");
    EXPECT_FALSE(Clipboard().hasFormat("image/png"));
    EXPECT_TRUE(Clipboard().hasFormat(QString::fromStdString(symbols::ClipboardMimeType(symbols::kSymbolFormat))));
}

TEST_F(SymbolViewClipboard, AnotherProgramsImageBecomesABitmapAtThePastePoint)
{
    Offer("image/png", PictureTestPng(8, 6));
    EXPECT_TRUE(view_->CanPaste());
    view_->OnPaste();
    ASSERT_EQ(Symbol().m_shapes.size(), 1u);
    const auto* bitmap = dynamic_cast<const symbols::CShapeBitmap*>(Symbol().m_shapes[0].get());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->m_origin, view_->PastePoint());
    EXPECT_TRUE(doc_.IsModified());

    // A click moves the paste point there, and a zoom keeps it on that point.
    const Point32 clicked{30000, -31000};
    // Mouse events carry viewport pixels, so the drawing point is converted first, which rounds it
    // to a whole pixel.
    const QPoint pixel = view_->DrawingToPixel(clicked);
    QMouseEvent press(QEvent::MouseButtonPress, pixel, view_->viewport()->mapToGlobal(pixel), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view_->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pixel, view_->viewport()->mapToGlobal(pixel), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view_->viewport(), &release);
    // Tolerance of two pixels in drawing units: one pixel is 2540 / 96, about 26.5 units, at zoom
    // 1 and shrinks as the zoom grows.
    const double pixelUnits = 2 * 2540.0 / 96 / view_->GetZoom();
    const Point32 before = view_->PastePoint();
    EXPECT_NEAR(before.x, clicked.x, pixelUnits);
    EXPECT_NEAR(before.y, clicked.y, pixelUnits);
    view_->OnZoomCommand(33019);
    // Compared exactly, unlike the click: zooming must not recompute the point through pixels. The
    // clipboard still holds the PNG, so the next paste lands a second bitmap there.
    EXPECT_EQ(view_->PastePoint(), before);
    view_->OnPaste();
    ASSERT_EQ(Symbol().m_shapes.size(), 2u);
    EXPECT_EQ(Symbol().m_shapes[1]->m_origin, before);
}

TEST_F(SymbolViewClipboard, RefusedPicturesAreToldAndChangeNothing)
{
    // Each case fails for a different reason: bytes that are no PNG, a valid PNG of 2001 * 2000 =
    // 4002000 pixels, and well-formed SVG whose line ends outside the page. The caption tells
    // which paste path refused it.
    const struct {
        const char* name;
        const char* format;
        QByteArray bytes;
        const char* caption;
        const char* message;
    } cases[] = {
        {"noise as png", "image/png", QByteArray(64, 'x'), "Paste Bitmap", "cannot be read"},
        {"image over the bound", "image/png", PictureTestPng(2001, 2000), "Paste Bitmap", "too large to paste"},
        {"svg far away", kSvgFormat, "<svg><line x2='1e12'/></svg>", "Paste", "beyond the page limits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so messages and the modified flag are reset to keep one
        // case from answering for the next.
        messages_.shown.clear();
        doc_.SetModifiedFlag(false);
        Offer(c.format, c.bytes);
        view_->OnPaste();
        EXPECT_TRUE(Symbol().m_shapes.empty());
        EXPECT_FALSE(doc_.IsModified());
        // Must stop the test on failure, since the lines below index the first message.
        ASSERT_EQ(messages_.shown.size(), 1u);
        EXPECT_EQ(messages_.shown[0].caption, c.caption);
        EXPECT_NE(messages_.shown[0].text.find(c.message), std::string::npos) << messages_.shown[0].text;
    }
}

TEST_F(SymbolViewClipboard, AnSvgPictureBecomesShapesAndTellsWhatWasLeftOut)
{
    // Unlike a refusal, an unsupported element does not stop the paste: the rectangle is kept, the
    // document is modified, and one message counts what was dropped.
    Offer(kSvgFormat, "<svg><rect width='96' height='48'/><image width='4' height='4'/></svg>");
    view_->OnPaste();
    ASSERT_EQ(Symbol().m_shapes.size(), 1u);
    EXPECT_NE(dynamic_cast<const symbols::CShapeRect*>(Symbol().m_shapes[0].get()), nullptr);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, "Left out: 1 image.");
    EXPECT_TRUE(doc_.IsModified());
}

TEST_F(SymbolViewClipboard, ClosingAViewLeavesAnotherProgramsDataOnTheClipboard)
{
    Offer("image/png", PictureTestPng(4, 4));
    view_->OnPaste(); // a bitmap of the clipboard's image now lives in the symbol
    QApplication::clipboard()->setText("kept");
    view_.reset();
    QApplication::processEvents();
    // The text replaced the image before the view was destroyed, so closing must neither clear the
    // clipboard nor put the earlier image back.
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    // A view that copied a bitmap leaves its formats there as well.
    view_ = MakeView();
    Symbol().SelectAll(true, nullptr);
    view_->OnCopy();
    view_.reset();
    // No view exists any more, so the offered format must not depend on the one that copied it.
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(
        QString::fromStdString(symbols::ClipboardMimeType(symbols::kSymbolFormat))));
}

} // namespace
