/*
 * Everything is measured with the printer's own font metrics, so the page split, the header's fit
 * and the tab stops agree with what the painter draws. PrintText turns the request into a range of
 * lines, has LayOutPages divide it into pages, and then draws each page's header, page number and
 * lines, each line in segments between its tabs. Text is taken as Latin-1, one byte to a
 * character, so byte columns of the store serve directly as drawing positions.
 */
#include "texteditor/app/ui/text_printing.h"

#include "texteditor/view/print_layout.h"
#include "texteditor/view/text_layout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace texteditor {

namespace {

// Widths measured for the printer's resolution.
class PrinterMeasure final : public TextMeasure {
public:
    PrinterMeasure(const QFont& font, QPaintDevice* device) : metrics_(font, device) {}
    int RunWidth(std::string_view run) const override
    {
        return run.empty() ? 0 : metrics_.horizontalAdvance(QString::fromLatin1(run.data(), qsizetype(run.size())));
    }
    const QFontMetrics& Metrics() const noexcept { return metrics_; }

private:
    QFontMetrics metrics_;
};

// A font given in pixels of the screen keeps its size on paper.
QFont PaperFont(QFont font)
{
    // pixelSize() is -1 for a font set in points, which passes unchanged. At 96 pixels to the
    // inch, 16 pixels become 16 * 72 / 96 = 12 points.
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
    return font;
}

} // namespace

int PrintText(QPrinter& printer, const LineStore& store, const PrintRequest& request)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    const QFont font = PaperFont(request.font);
    painter.setFont(font);
    const PrinterMeasure measure(font, &printer);
    const QFontMetrics& metrics = measure.Metrics();
    const QRect page = painter.viewport();
    // A quarter of an inch in printer units: 150 at 600 dpi.
    const int margin = printer.logicalDpiX() * 25 / 100;
    const int lineHeight = std::max(1, metrics.height() + metrics.leading());
    const int tabWidth = std::max(1, metrics.averageCharWidth() * kTabSize);

    std::int32_t first = 0;
    std::int32_t last = store.LineCount() - 1;
    if (request.selection) {
        first = request.selection->start.line;
        last = request.selection->end.line;
        if (request.selection->end.column == 0 && last > first)
            --last;
    }
    const std::int32_t lines = last - first + 1;
    const PageLayout layout = LayOutPages(lines, page.height(), metrics.height(), lineHeight);
    for (std::int32_t number = 1; number <= layout.pageCount; ++number) {
        if (number > 1)
            printer.newPage();
        const QString pageText = QStringLiteral("Page %1").arg(number);
        const int pageTextWidth = metrics.horizontalAdvance(pageText);
        // Fitted again on each page, because the page number takes more room as it gains digits.
        // Header, page number and both margins must fit the page's width together.
        const std::string header = ShortenHeader(request.header, [&](const std::string& h) {
            return metrics.horizontalAdvance(QString::fromLatin1(h.data(), qsizetype(h.size()))) + pageTextWidth +
                       2 * margin <=
                   page.width();
        });
        painter.drawText(margin, metrics.ascent(), QString::fromLatin1(header.data(), qsizetype(header.size())));
        painter.drawText(page.width() - pageTextWidth - margin, metrics.ascent(), pageText);
        const int top = 2 * metrics.height();
        const std::int32_t pageFirst = FirstLineOfPage(layout, first, number);
        const std::int32_t pageEnd = std::min(last + 1, pageFirst + layout.linesPerPage);
        for (std::int32_t line = pageFirst; line < pageEnd; ++line) {
            std::string_view text = store.LineText(line);
            std::int32_t from = 0;
            // The end is cut before the start is clamped, so a selection within one line works:
            // columns 2 to 5 of "hello world" cut the text to "hello", and printing from 2 gives
            // "llo". The head stays in the text because tab stops depend on it.
            if (request.selection) {
                if (line == request.selection->end.line)
                    text =
                        text.substr(0, std::min<std::size_t>(text.size(), std::size_t(request.selection->end.column)));
                if (line == request.selection->start.line)
                    from = std::min<std::int32_t>(request.selection->start.column, std::int32_t(text.size()));
            }
            const int y = top + (line - pageFirst) * lineHeight + metrics.ascent();
            // Segment by segment between tabs, the tabs measured from the margin.
            std::int32_t column = from;
            while (column < std::int32_t(text.size())) {
                if (text[std::size_t(column)] == '\t') {
                    ++column;
                    continue;
                }
                std::int32_t end = column;
                while (end < std::int32_t(text.size()) && text[std::size_t(end)] != '\t')
                    ++end;
                // Both extents count from the line's start, so a partly selected first line begins
                // at the margin yet keeps the tab widths it has in the full line.
                const int x = TextExtent(measure, text, column, tabWidth) - TextExtent(measure, text, from, tabWidth);
                const std::string_view segment = text.substr(std::size_t(column), std::size_t(end - column));
                painter.drawText(margin + x, y, QString::fromLatin1(segment.data(), qsizetype(segment.size())));
                column = end;
            }
        }
    }
    painter.end();
    return layout.pageCount;
}

} // namespace texteditor
