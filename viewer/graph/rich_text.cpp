/*
 * Converts label text both ways between stored RTF and a QTextDocument. Reading turns the
 * paragraphs and runs found by the korvalen reader into Qt block and character formats through two
 * small mapping functions. Writing goes through RtfWriter, which walks the document twice: first
 * to collect font and colour tables, then to emit text whose control words refer to those tables
 * by position. The plain-text entry points reuse these paths: plain to RTF builds a temporary
 * document and hands it to the same writer.
 */
#include "viewer/graph/rich_text.h"

#include "common/rich_text.h"
#include "platform/qt_text.h"
#include "platform/text.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>
#include <cstdio>

namespace graph {

namespace {

// RTF measures tab positions in twips and Qt here takes points, so 900 twips become 45 points on
// reading and 900 again on writing.
constexpr double kTwipsPerPoint = 20.0;

// Sets only the properties the run really has. An absent font or colour stays unset, and the
// writer tells this apart: it falls back to Arial for the font and writes no colour word. Sizes
// come in half points, so 16 gives 8 points.
QTextCharFormat CharFormatOf(const korvalen::RichTextCharFormat& format)
{
    QTextCharFormat chars;
    chars.setFontPointSize(format.half_points / 2.0);
    if (!format.font.empty())
        chars.setFontFamilies({QString::fromStdString(format.font)});
    if (format.bold)
        chars.setFontWeight(QFont::Bold);
    if (format.italic)
        chars.setFontItalic(true);
    if (format.underline)
        chars.setFontUnderline(true);
    if (format.strike)
        chars.setFontStrikeOut(true);
    if (format.script == korvalen::RichTextScript::Superscript)
        chars.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (format.script == korvalen::RichTextScript::Subscript)
        chars.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (format.colour)
        chars.setForeground(QColor(format.colour->red, format.colour->green, format.colour->blue));
    return chars;
}

QTextBlockFormat BlockFormatOf(const korvalen::RichTextParagraphFormat& format)
{
    QTextBlockFormat block;
    switch (format.alignment) {
    case korvalen::RichTextAlignment::Left: break;
    case korvalen::RichTextAlignment::Centre: block.setAlignment(Qt::AlignHCenter); break;
    case korvalen::RichTextAlignment::Right: block.setAlignment(Qt::AlignRight); break;
    case korvalen::RichTextAlignment::Justified: block.setAlignment(Qt::AlignJustify); break;
    }
    QList<QTextOption::Tab> tabs;
    for (const int twips : format.tab_stops)
        tabs.append(QTextOption::Tab(twips / kTwipsPerPoint, QTextOption::LeftTab));
    if (!tabs.isEmpty())
        block.setTabPositions(tabs);
    return block;
}

// The text of a run with RTF's escapes: Windows-1252 as \'hh, the rest as \uN.
void append_escaped(std::string& out, const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(u));
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else {
            const std::string byte = platform::fromQString(QString(c));
            char hex[8];
            if (byte.size() == 1 && (byte[0] != '?' || u == '?')) {
                std::snprintf(hex, sizeof hex, "\\'%02x", static_cast<unsigned char>(byte[0]));
                out += hex;
            } else {
                out += "\\u" + std::to_string(static_cast<int>(static_cast<std::int16_t>(u))) + "?";
            }
        }
    }
}

// Keeps a reference to the document, which must outlive the writer.
class RtfWriter {
public:
    explicit RtfWriter(const QTextDocument& document) : document_(document) {}

    std::string Write()
    {
        // Must come before the body: RunWords looks up font and colour positions in the finished
        // tables.
        CollectTables();
        std::string body;
        bool first = true;
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            // \par separates paragraphs rather than ending them, so three paragraphs give two \par
            // words and reading back adds no empty paragraph at the end.
            if (!first)
                body += "\\par\n";
            first = false;
            body += ParagraphWords(block.blockFormat());
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                body += RunWords(fragment.charFormat());
                append_escaped(body, fragment.text());
            }
        }
        return Header() + body + "}";
    }

private:
    static QString FamilyOf(const QTextCharFormat& f)
    {
        const QStringList families = f.fontFamilies().toStringList();
        return families.isEmpty() ? QStringLiteral("Arial") : families.front();
    }

    void CollectTables()
    {
        // Arial takes position 0, which the header's \deff0 names as the default font and which
        // runs without a family use.
        fonts_.push_back(QStringLiteral("Arial"));
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (!fonts_.contains(FamilyOf(f)))
                    fonts_.push_back(FamilyOf(f));
                if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                    const QColor c = f.foreground().color();
                    if (!colors_.contains(c))
                        colors_.push_back(c);
                }
            }
    }

    std::string Header() const
    {
        std::string h = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
        for (int i = 0; i < fonts_.size(); ++i) {
            h += "{\\f" + std::to_string(i) + "\\fnil ";
            append_escaped(h, fonts_[i]);
            h += ";}";
        }
        // The lone ';' is entry 0, the automatic colour. Collected colours therefore start at
        // entry 1, and RunWords adds 1 to the list position to match.
        h += "}\n{\\colortbl ;";
        for (const QColor& c : colors_)
            h += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" +
                 std::to_string(c.blue()) + ";";
        h += "}\n";
        return h;
    }

    static std::string ParagraphWords(const QTextBlockFormat& p)
    {
        // \pard resets the paragraph to left aligned without tab stops, so nothing carries over
        // from the one before and left alignment needs no word.
        std::string w = "\\pard";
        const Qt::Alignment a = p.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            w += "\\qc";
        else if (a & Qt::AlignRight)
            w += "\\qr";
        else if (a & Qt::AlignJustify)
            w += "\\qj";
        // Rounding removes the floating-point error of the division by 20 made on reading.
        for (const QTextOption::Tab& tab : p.tabPositions())
            w += "\\tx" + std::to_string(static_cast<long>(std::lround(tab.position * kTwipsPerPoint)));
        return w;
    }

    std::string RunWords(const QTextCharFormat& f) const
    {
        // \plain clears the previous run's formatting, so only the properties that are on need a
        // word.
        std::string w = "\\plain\\f" + std::to_string(fonts_.indexOf(FamilyOf(f)));
        const double points =
            f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : korvalen::kDefaultRichTextHalfPoints / 2.0;
        w += "\\fs" + std::to_string(static_cast<long>(std::lround(points * 2)));
        if (f.fontWeight() >= QFont::Bold)
            w += "\\b";
        if (f.fontItalic())
            w += "\\i";
        if (f.fontUnderline())
            w += "\\ul";
        if (f.fontStrikeOut())
            w += "\\strike";
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            w += "\\super";
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            w += "\\sub";
        if (f.hasProperty(QTextFormat::ForegroundBrush))
            w += "\\cf" + std::to_string(colors_.indexOf(f.foreground().color()) + 1);
        // The space ends the last control word and is not part of the text. Without it a run
        // starting with "5" after \fs16 would read as \fs165.
        return w + " ";
    }

    const QTextDocument& document_;
    QList<QString> fonts_;
    QList<QColor> colors_;
};

} // namespace

void RichTextToDocument(std::string_view rtf, QTextDocument& document)
{
    const korvalen::RichTextReading reading = korvalen::ReadRichText(rtf);
    // Only text that is not RTF at all takes this way out; with other faults the paragraphs read
    // so far are still used.
    if (reading.fault == korvalen::RichTextFault::NotRichText) {
        document.setPlainText(platform::toQString(std::string(rtf)));
        return;
    }
    document.clear();
    QTextCursor cursor(&document);
    for (std::size_t i = 0; i < reading.paragraphs.size(); ++i) {
        const korvalen::RichTextParagraph& paragraph = reading.paragraphs[i];
        const QTextBlockFormat block = BlockFormatOf(reading.paragraph_formats[paragraph.format]);
        // A cleared document already holds one empty block. The first paragraph formats that
        // block, as inserting another would leave a blank line on top.
        if (i == 0)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block, CharFormatOf(reading.char_formats[paragraph.mark]));
        for (const korvalen::RichTextRun& run : paragraph.runs)
            cursor.insertText(QString::fromStdString(run.text), CharFormatOf(reading.char_formats[run.format]));
    }
}

std::string DocumentToRichText(const QTextDocument& document)
{
    return RtfWriter(document).Write();
}

std::string RichTextToPlain(std::string_view rtf)
{
    // The line breaks are plain ASCII, so they pass through the code page conversion unchanged.
    return platform::utf8ToCp1252(korvalen::RichTextToPlain(rtf, "\r\n"));
}

std::string PlainToRichText(std::string_view plain)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextBlockFormat paragraph;
    paragraph.setTabPositions({QTextOption::Tab(900 / kTwipsPerPoint, QTextOption::LeftTab)});
    QTextCharFormat chars;
    chars.setFontFamilies({QStringLiteral("Arial")});
    chars.setFontPointSize(8);
    cursor.setBlockFormat(paragraph);
    // Reducing "\r\n" to "\n" first keeps a stray '\r' from staying at the end of each line after
    // the split.
    const QString text = platform::toQString(std::string(plain)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QChar('\n'));
    // Empty text still gives one empty line, and a trailing line break gives an empty last
    // paragraph. "a\r\nb" becomes two paragraphs, each starting \pard\tx900, with their runs in
    // \f0\fs16.
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(paragraph, chars);
        cursor.insertText(lines[i], chars);
    }
    return DocumentToRichText(document);
}

} // namespace graph
