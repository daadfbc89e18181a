/*
 * Lets the user edit the text of a shape in a plain-text control placed over it in the view. The
 * constructor scales the shape's font, box and origin to pixels and shows the control. Scroll bars
 * are off, so typing and inserting enlarge the window instead, before or after the text changes.
 * Writing back happens once, at the latest in the destructor: it stores text and line ends,
 * measures the lines again in drawing units and repaints the old and new box. View and shape must
 * therefore outlive the control.
 */
#include "symbols/ui/shape_text_edit.h"

#include "platform/qt_text.h"
#include "symbols/gdi_utils.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace symbols {

namespace {

// CR LF lines to the control's line feeds and back.
QString toControlText(const std::string& text)
{
    // Drops a CR only when an LF follows, so a lone CR stays: "a\r\nb" becomes "a\nb".
    std::string s;
    s.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        s += text[i];
    }
    return platform::toQString(s);
}

std::string fromControlText(const QString& text)
{
    // Works on the converted bytes. Each line feed becomes two of them, which is why WriteBack()
    // adds 2 for each line break.
    const std::string s = platform::fromQString(text);
    std::string out;
    out.reserve(s.size() + 8);
    for (char c : s) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

} // namespace

// Pixels for one unit of 0.01 mm at the current zoom. Without a device context it assumes 96 dots
// an inch: 96 / 2540 is about 0.038, or 0.076 at zoom 2. The context's old map mode is put back.
double CShapeTextEdit::PixelsPerUnit() const
{
    auto dc = m_view.GetClientDC();
    double perUnit = 96.0 / 2540.0;
    if (dc) {
        const int old = dc->setMapMode(platform::MM_HIMETRIC);
        perUnit = std::abs(dc->scaleX());
        dc->setMapMode(old);
    }
    return perUnit * m_view.GetZoom();
}

CShapeTextEdit::CShapeTextEdit(CShapeView& view, QWidget* parent, CShapeText& shape, std::int32_t clickX,
                               std::int32_t clickY)
    : QPlainTextEdit(parent), m_view(view), m_shape(shape)
{
    const double ppu = PixelsPerUnit();
    // 1. The shape's font at the view's scale.
    if (!shape.m_font.face().empty()) {
        // At least one pixel, so that a strongly reduced view still yields a usable font. The
        // negative sign asks for character height.
        const double height = std::max(1.0, std::abs(shape.m_font.height) * ppu);
        setFont(platform::qfontFromLogFont(shape.m_font, -height));
    }
    // Taken after setFont(), because every size below builds on these metrics.
    const QFontMetrics fm(font());
    m_maxCharWidth = std::max(1, fm.maxWidth());
    m_charHeight = std::max(1, fm.height());

    // 2. Style: bordered, multi-line, keeps Return; aligned as the shape.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(shape.m_justify == kJustifyCenter  ? Qt::AlignHCenter
                        : shape.m_justify == kJustifyRight ? Qt::AlignRight
                                                           : Qt::AlignLeft);
    document()->setDefaultTextOption(option);
    // The text goes in before the sizing, which measures the control's lines.
    setPlainText(toControlText(shape.m_text));

    // 3. Size.
    const bool upright = shape.m_orientation == 0 || shape.m_orientation == 2;
    // A text turned by a quarter has its width and height exchanged; the control itself always
    // shows the text upright.
    std::int32_t w = TruncToInt(std::abs(upright ? shape.m_width : shape.m_height) * ppu);
    std::int32_t h = TruncToInt(std::abs(upright ? shape.m_height : shape.m_width) * ppu);
    // A text that already has line ends is sized from its lines, with one character of spare
    // width, and the stored box is ignored.
    if (!shape.m_lineEnds.empty()) {
        std::int32_t widest = 0;
        for (const QString& line : toPlainText().split('\n'))
            widest = std::max(widest, fm.horizontalAdvance(line));
        w = widest + m_maxCharWidth;
        h = static_cast<std::int32_t>(shape.m_lineEnds.size()) * m_charHeight;
    } else if (w < m_maxCharWidth || h < m_charHeight) {
        // The box is too small for a single character. This moves the shape itself by half a line,
        // and the position below uses the moved origin. With 20 pixels a line and 0.05 pixels a
        // unit the shift is 200 units.
        shape.m_origin.y -= TruncToInt(m_charHeight / 2.0 / ppu);
        w = m_maxCharWidth;
        h = m_charHeight;
    } else {
        w += 1;
        h += 1;
        m_sizedFromBox = true;
    }

    // 4. Position: the scaled origin in device pixels, less the scroll position.
    Point32 origin{TruncToInt(shape.m_origin.x * m_view.GetZoom()), TruncToInt(shape.m_origin.y * m_view.GetZoom())};
    if (auto dc = m_view.GetClientDC()) {
        const int old = dc->setMapMode(platform::MM_HIMETRIC);
        // The zoom is already in the origin, so the mapping only has to turn units of 0.01 mm into
        // pixels.
        origin = dc->lpToDp(origin);
        dc->setMapMode(old);
    }
    const Point32 scroll = m_view.GetScrollPosition();
    QRect r(origin.x - scroll.x, origin.y - scroll.y, std::max(w, m_maxCharWidth), std::max(h, m_charHeight));
    // Ten pixels of air on each side, then the frame and document margin, so that the text area
    // keeps the computed size. FitToText() adds the same amounts.
    r.adjust(-10, -10, 10, 10);
    m_margin = static_cast<std::int32_t>(document()->documentMargin() + frameWidth());
    r.adjust(-m_margin, -m_margin, m_margin, m_margin);
    setGeometry(r.normalized());

    // 5. Show and take the focus.
    show();
    setFocus();

    // 6. The caret under the click point.
    if (clickX != 0 || clickY != 0) {
        // The click comes in the parent's coordinates, while cursorForPosition() wants those of
        // the viewport. The geometry must be set by now for the mapping to hold.
        const QPoint local = mapFrom(parentWidget() ? parentWidget() : this, QPoint(clickX, clickY));
        const QTextCursor cursor = cursorForPosition(viewport()->mapFrom(this, local));
        setTextCursor(cursor);
    }
}

CShapeTextEdit::~CShapeTextEdit()
{
    // Runs while the base class is still whole, so document and viewport can still be read.
    WriteBack();
}

void CShapeTextEdit::Copy()
{
    copy();
}

std::string CShapeTextEdit::CurrentText() const
{
    return fromControlText(toPlainText());
}

void CShapeTextEdit::FitToText(const std::string& text)
{
    // Inserts at the caret first; the measuring below then covers the whole text, not just the new
    // part.
    insertPlainText(toControlText(text));
    const QFontMetrics fm(font());
    std::int32_t widest = 0, lines = 0;
    for (const QString& line : toPlainText().split('\n')) {
        widest = std::max(widest, fm.horizontalAdvance(line));
        ++lines;
    }
    std::int32_t height = lines * m_charHeight;
    // A text that ends in a line break gets room for one line more than the count, which already
    // includes the empty line after the break.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        height += m_charHeight;
    const QRect g = geometry();
    // Takes the larger of present and needed size, so the window never shrinks here.
    setGeometry(g.x(), g.y(), std::max(g.width(), widest + m_maxCharWidth + 2 * m_margin + 20),
                std::max(g.height(), height + 2 * m_margin + 20));
    ensureCursorVisible();
}

// Makes room for a character that is not in the control yet, so it is put into a copy of the
// caret's line and measured there.
void CShapeTextEdit::GrowForChar(const QString& ch)
{
    const QFontMetrics fm(font());
    if (ch == "\r" || ch == "\n") {
        resize(width(), height() + m_charHeight);
        return;
    }
    const QTextCursor cursor = textCursor();
    QString line = cursor.block().text();
    line.insert(cursor.positionInBlock(), ch);
    // The added space keeps some room behind the last character.
    const std::int32_t needed = fm.horizontalAdvance(line + ' ');
    const std::int32_t room = viewport()->width() - 2 * static_cast<std::int32_t>(document()->documentMargin());
    if (needed <= room)
        return;
    // Lines wrap between words only: a word wider than the window widens it.
    std::int32_t widestWord = 0;
    for (const QString& word : line.split(' '))
        widestWord = std::max(widestWord, fm.horizontalAdvance(word + ' '));
    // With 100 pixels of room, a word of 110 and a widest character of 12, the window grows by 10
    // + 12 = 22 pixels.
    if (widestWord > room) {
        resize(width() + (widestWord - room) + m_maxCharWidth, height());
        return;
    }
    if (line.contains(' ')) {
        // The words wrap onto the next line: one more line when the last one spills.
        const int lines = document()->documentLayout()->documentSize().height() > 0
                              ? static_cast<int>(std::ceil(document()->documentLayout()->documentSize().height()))
                              : 1;
        // The layout of a plain-text edit gives its document height in lines, not pixels, hence
        // the factor. Two lines of 20 pixels in a viewport of 50 leave no room for a third, so the
        // window grows by 20.
        const std::int32_t textHeight = lines * m_charHeight;
        if (textHeight + m_charHeight > viewport()->height())
            resize(width(), height() + m_charHeight);
        return;
    }
    resize(width() + (needed - room) + m_maxCharWidth, height());
}

void CShapeTextEdit::keyPressEvent(QKeyEvent* event)
{
    // Escape goes to the view alone: it neither enlarges the window nor reaches the base class.
    if (event->key() == Qt::Key_Escape) {
        m_view.OnEditEscape();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        GrowForChar("\n");
    else if (!event->text().isEmpty() && event->text().at(0).isPrint())
        GrowForChar(event->text());
    QPlainTextEdit::keyPressEvent(event);
}

void CShapeTextEdit::WriteBack()
{
    // The destructor calls this again after an earlier call. Only the first one stores anything,
    // so later edits do not reach the shape.
    if (m_written)
        return;
    m_written = true;
    // 1. The text and one line end per line of the window, soft wraps included.
    m_shape.m_text = CurrentText();
    std::vector<std::uint32_t> ends;
    std::uint32_t blockStart = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const std::string blockText = platform::fromQString(block.text());
        const QTextLayout* layout = block.layout();
        const int lineCount = layout ? layout->lineCount() : 0;
        // A block that has not been laid out has no lines to ask for and counts as one.
        if (lineCount == 0) {
            ends.push_back(blockStart + static_cast<std::uint32_t>(blockText.size()));
        } else {
            for (int i = 0; i < lineCount; ++i) {
                const QTextLine line = layout->lineAt(i);
                // Offsets counted in stored bytes: one byte per character.
                const QString piece = block.text().left(line.textStart() + line.textLength());
                ends.push_back(blockStart + static_cast<std::uint32_t>(platform::fromQString(piece).size()));
            }
        }
        // Steps over the CR LF between blocks: in "ab\r\ncde" the first line ends at 2, the second
        // block starts at 4 and ends at 7.
        blockStart += static_cast<std::uint32_t>(blockText.size()) + 2;
    }
    while (!ends.empty() && !m_shape.m_text.empty() && ends.back() > m_shape.m_text.size())
        ends.back() = static_cast<std::uint32_t>(m_shape.m_text.size());
    m_shape.m_lineEnds = ends;

    // 2. Measure the lines in drawing units.
    auto dc = CreateMeasuringDC();
    const int oldMode = dc->setMapMode(platform::MM_HIMETRIC);
    const platform::LogFont oldFont = dc->selectFont(m_shape.m_font);
    std::int32_t widest = 0, stack = 0;
    std::uint32_t from = 0;
    for (std::uint32_t end : ends) {
        // substr() throws when the start lies beyond the text, so the start is limited to its
        // size.
        std::string piece =
            m_shape.m_text.substr(std::min<std::size_t>(from, m_shape.m_text.size()), end > from ? end - from : 0);
        // A piece starts where the previous line ended, so after a hard break it begins with CR
        // LF. That must not be measured.
        while (!piece.empty() && (piece.front() == '\r' || piece.front() == '\n'))
            piece.erase(piece.begin());
        const Size32 ext = dc->getTextExtent(piece);
        widest = std::max(widest, std::abs(ext.cx));
        // A space gives the line height, so empty lines count in full. The sum runs negative
        // because the text extends downwards while y points up: three lines of 400 give -1200.
        stack -= std::abs(dc->getTextExtent(" ").cy);
        from = end;
    }
    // 3. Centred and right-justified texts keep the window's width.
    if (m_shape.m_justify == kJustifyCenter || m_shape.m_justify == kJustifyRight)
        widest = std::max(widest, TruncToInt(viewport()->width() / PixelsPerUnit()));
    dc->selectFont(oldFont);
    dc->setMapMode(oldMode);

    // 4. The old and the new box are repainted.
    auto invalidate = [&] {
        // Read afresh at each call: the first call sees the old width and height, the second the
        // new ones, so both must stay around the assignments.
        Rect32 r = m_shape.GetBoundingRect();
        NormalizeRectYUp(r);
        // One millimetre more on each side. After normalizing, top is the larger y, so it grows
        // upwards and bottom downwards.
        InvalidateSymbolRect(m_view, nullptr, {r.left - 100, r.top + 100, r.right + 100, r.bottom - 100}, 0);
    };
    invalidate();
    if (m_shape.m_orientation == 0 || m_shape.m_orientation == 2) {
        m_shape.m_width = widest;
        m_shape.m_height = stack;
    } else {
        // For a quarter turn the stack of lines runs along x and the line length along y, the same
        // exchange the constructor undoes when sizing.
        m_shape.m_width = -stack;
        m_shape.m_height = -widest;
    }
    invalidate();
}

} // namespace symbols
