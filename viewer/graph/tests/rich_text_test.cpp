// The labels' RTF: what is read into a text document, what is written back,
// and the plain text of both.
#include "testsupport/test_main.h"
#include "viewer/graph/rich_text.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using graph::DocumentToRichText;
using graph::PlainToRichText;
using graph::RichTextToDocument;
using graph::RichTextToPlain;

namespace {

// The runs of a document: text and format, block by block.
struct TextRun {
    QString text;
    QTextCharFormat format;
};

std::vector<std::vector<TextRun>> runs_of(const QTextDocument& document)
{
    std::vector<std::vector<TextRun>> blocks;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        blocks.emplace_back();
        for (auto it = b.begin(); !it.atEnd(); ++it)
            blocks.back().push_back({it.fragment().text(), it.fragment().charFormat()});
    }
    return blocks;
}

QString family(const QTextCharFormat& f)
{
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.front();
}

const char kLabel[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
    "{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1\n"
    "\\pard\\qc\\tx900\\f0\\fs16 Gain \\b 20\\b0  dB\\par\n"
    "\\pard\\f1\\fs24\\i\\cf1 red \\cf2\\ul blue\\ulnone\\i0 x\\super 2\\nosupersub  caf\\'e9 \\u937?\\par\n"
    "}";

TEST(RichText, LabelTextIsReadWithItsFormats)
{
    QTextDocument document;
    RichTextToDocument(kLabel, document);
    const auto blocks = runs_of(document);
    ASSERT_EQ(blocks.size(), 3u); // the closing \par opens an empty paragraph
    EXPECT_EQ(document.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    ASSERT_EQ(document.begin().blockFormat().tabPositions().size(), 1);
    EXPECT_DOUBLE_EQ(document.begin().blockFormat().tabPositions()[0].position, 45.0);

    const auto& first = blocks[0];
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].text, "Gain ");
    EXPECT_EQ(family(first[0].format), "Arial");
    EXPECT_DOUBLE_EQ(first[0].format.fontPointSize(), 8.0);
    EXPECT_EQ(first[1].text, "20");
    EXPECT_EQ(first[1].format.fontWeight(), QFont::Bold);
    EXPECT_EQ(first[2].text, " dB");
    EXPECT_NE(first[2].format.fontWeight(), QFont::Bold);

    const auto& second = blocks[1];
    QString whole;
    for (const TextRun& r : second)
        whole += r.text;
    EXPECT_EQ(whole, QString::fromUtf8("red bluex2 café Ω")); // the blank after \\i0 ends the word
    EXPECT_EQ(family(second[0].format), "Times New Roman");
    EXPECT_TRUE(second[0].format.fontItalic());
    EXPECT_EQ(second[0].format.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(second[1].text, "blue");
    EXPECT_TRUE(second[1].format.fontUnderline());
    EXPECT_EQ(second[1].format.foreground().color(), QColor(0, 0, 255));
    bool superscript = false;
    for (const TextRun& r : second)
        if (r.text == "2")
            superscript = r.format.verticalAlignment() == QTextCharFormat::AlignSuperScript;
    EXPECT_TRUE(superscript);
    // The empty last paragraph has the format of the \\par that began it.
    EXPECT_EQ(family(document.lastBlock().charFormat()), "Times New Roman");
}

TEST(RichText, WrittenTextReadsBackTheSame)
{
    QTextDocument original;
    RichTextToDocument(kLabel, original);
    const std::string written = DocumentToRichText(original);
    QTextDocument again;
    RichTextToDocument(written, again);
    const auto a = runs_of(original);
    const auto b = runs_of(again);
    ASSERT_EQ(a.size(), b.size()) << written;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), b[i].size()) << written;
        for (std::size_t k = 0; k < a[i].size(); ++k) {
            EXPECT_EQ(a[i][k].text, b[i][k].text);
            EXPECT_EQ(family(a[i][k].format), family(b[i][k].format));
            EXPECT_EQ(a[i][k].format.fontPointSize(), b[i][k].format.fontPointSize());
            EXPECT_EQ(a[i][k].format.fontWeight(), b[i][k].format.fontWeight());
            EXPECT_EQ(a[i][k].format.fontItalic(), b[i][k].format.fontItalic());
            EXPECT_EQ(a[i][k].format.fontUnderline(), b[i][k].format.fontUnderline());
            EXPECT_EQ(a[i][k].format.verticalAlignment(), b[i][k].format.verticalAlignment());
            EXPECT_EQ(a[i][k].format.foreground().color(), b[i][k].format.foreground().color());
        }
    }
    // A second round gives the same bytes.
    EXPECT_EQ(DocumentToRichText(again), written);
    // Characters outside Windows-1252 travel as \uN, the rest as \'hh.
    EXPECT_NE(written.find("caf\\'e9"), std::string::npos) << written;
    EXPECT_NE(written.find("\\u937?"), std::string::npos) << written;
}

TEST(RichText, PlainTextBothWays)
{
    const std::string rtf = PlainToRichText("v(out) = 1.2V\r\n{max}\tat \\ 3ms");
    EXPECT_NE(rtf.find("Arial"), std::string::npos);
    EXPECT_NE(rtf.find("\\fs16"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\tx900"), std::string::npos) << rtf;
    EXPECT_EQ(RichTextToPlain(rtf), "v(out) = 1.2V\r\n{max}\tat \\ 3ms");
    // Text that is not RTF is plain text.
    EXPECT_EQ(RichTextToPlain("just words"), "just words");
    EXPECT_EQ(RichTextToPlain(kLabel), "Gain 20 dB\r\nred bluex2 caf\xe9 ?\r\n");
    // A line break inside a paragraph is a line break of the plain text too.
    EXPECT_EQ(RichTextToPlain("{\\rtf1 a\\line b\\par c}"), "a\r\nb\r\nc");
    // Damaged text is read as far as it goes.
    EXPECT_EQ(RichTextToPlain("{\\rtf1 unclosed {\\b bold"), "unclosed bold");
}

} // namespace

KORVALEN_TEST_APPLICATION(QGuiApplication);
