#include "viewer/graph/rich_text.h"

#include "platform/qt_text.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <cctype>
#include <cmath>
#include <map>
#include <vector>

namespace graph {

namespace {

constexpr int kDefaultHalfPoints = 24;
// Deeper groups than this are read as part of the deepest one.
constexpr std::size_t kDeepestGroup = 256;
constexpr double kTwipsPerPoint = 20.0;

enum class Destination { Text, FontTable, ColorTable, Skip };

struct GroupState {
    QTextCharFormat chars;
    QTextBlockFormat paragraph;
    int unicode_skip = 1;
    Destination destination = Destination::Text;
};

// Control words whose group holds no text of the label.
bool is_skipped_destination(const std::string& word)
{
    static const char* const kSkipped[] = {
        "stylesheet",   "info",      "pict",      "fldinst",
        "header",       "footer",    "headerl",   "headerr",
        "footerl",      "footerr",   "listtable", "listoverridetable",
        "rsidtbl",      "generator", "themedata", "colorschememapping",
        "latentstyles", "datastore", "xmlnstbl",  "object",
        "filetbl",      "revtbl",    "footnote",  "annotation",
        "bkmkstart",    "bkmkend",
    };
    for (const char* skipped : kSkipped)
        if (word == skipped)
            return true;
    return false;
}

class RtfReader {
public:
    RtfReader(std::string_view text, QTextDocument& document) : text_(text), cursor_(&document)
    {
        document.clear();
        cursor_ = QTextCursor(&document);
        GroupState base;
        base.chars.setFontPointSize(kDefaultHalfPoints / 2.0);
        groups_.push_back(base);
    }

    void Read()
    {
        cursor_.setBlockFormat(State().paragraph);
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '{')
                OpenGroup();
            else if (c == '}')
                CloseGroup();
            else if (c == '\\')
                Control();
            else if (c != '\r' && c != '\n')
                TextChar(static_cast<unsigned char>(c));
        }
        Flush();
    }

private:
    GroupState& State() { return groups_.back(); }

    void OpenGroup()
    {
        if (groups_.size() >= kDeepestGroup) {
            ++ignored_depth_;
            return;
        }
        Flush();
        groups_.push_back(groups_.back());
    }

    void CloseGroup()
    {
        if (ignored_depth_ > 0) {
            --ignored_depth_;
            return;
        }
        Flush();
        if (State().destination == Destination::FontTable)
            EndFontEntry();
        if (groups_.size() > 1)
            groups_.pop_back();
    }

    void Control()
    {
        if (pos_ >= text_.size())
            return;
        const char c = text_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            ControlSymbol(c);
            return;
        }
        std::string word;
        while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_])))
            word.push_back(text_[pos_++]);
        bool has_value = false;
        long value = 0;
        bool negative = false;
        if (pos_ < text_.size() && text_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            has_value = true;
            if (value < 100000000)
                value = value * 10 + (text_[pos_] - '0');
            ++pos_;
        }
        if (negative)
            value = -value;
        if (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
        ControlWord(word, has_value, static_cast<int>(value));
    }

    void ControlSymbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}': TextChar(static_cast<unsigned char>(c)); break;
        case '\'': HexChar(); break;
        case '~': Append(QChar(0x00A0)); break;
        case '_': Append(QChar(0x2011)); break;
        case '*': State().destination = Destination::Skip; break;
        case '\r':
        case '\n': Paragraph(); break;
        default: break; // \- (optional hyphen) and the like add nothing
        }
    }

    void HexChar()
    {
        int value = 0;
        int digits = 0;
        for (; digits < 2 && pos_ < text_.size(); ++digits) {
            const char h = text_[pos_];
            if (!std::isxdigit(static_cast<unsigned char>(h)))
                break;
            value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
            ++pos_;
        }
        if (digits == 0)
            return; // \' without a byte
        if (skip_after_unicode_ > 0) {
            --skip_after_unicode_;
            return;
        }
        TextChar(static_cast<unsigned char>(value), true);
    }

    void ControlWord(const std::string& word, bool has_value, int value)
    {
        GroupState& s = State();
        if (s.destination == Destination::Skip)
            return;
        if (is_skipped_destination(word)) {
            s.destination = Destination::Skip;
            return;
        }
        if (word == "fonttbl") {
            s.destination = Destination::FontTable;
            return;
        }
        if (word == "colortbl") {
            s.destination = Destination::ColorTable;
            colors_.clear();
            pending_color_ = QColor();
            return;
        }
        if (s.destination == Destination::FontTable) {
            if (word == "f")
                font_index_ = value;
            return;
        }
        if (s.destination == Destination::ColorTable) {
            ColorComponent(word, value);
            return;
        }
        if (CharacterWord(word, has_value, value) || ParagraphWord(word, value))
            return;
        if (word == "par")
            Paragraph();
        else if (word == "line")
            Append(QChar(QChar::LineSeparator));
        else if (word == "tab")
            Append(QChar('\t'));
        else if (word == "u")
            UnicodeChar(value);
        else if (word == "uc")
            s.unicode_skip = std::max(0, value);
        else if (word == "emdash")
            Append(QChar(0x2014));
        else if (word == "endash")
            Append(QChar(0x2013));
        else if (word == "bullet")
            Append(QChar(0x2022));
    }

    bool CharacterWord(const std::string& word, bool has_value, int value)
    {
        QTextCharFormat& f = State().chars;
        const bool on = !has_value || value != 0;
        if (word == "plain") {
            Flush();
            f = QTextCharFormat();
            f.setFontPointSize(kDefaultHalfPoints / 2.0);
            ApplyFont(0);
        } else if (word == "b") {
            Flush();
            f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        } else if (word == "i") {
            Flush();
            f.setFontItalic(on);
        } else if (word == "ul") {
            Flush();
            f.setFontUnderline(on);
        } else if (word == "ulnone") {
            Flush();
            f.setFontUnderline(false);
        } else if (word == "strike") {
            Flush();
            f.setFontStrikeOut(on);
        } else if (word == "super") {
            Flush();
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        } else if (word == "sub") {
            Flush();
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        } else if (word == "nosupersub") {
            Flush();
            f.setVerticalAlignment(QTextCharFormat::AlignNormal);
        } else if (word == "fs") {
            Flush();
            f.setFontPointSize(std::clamp(has_value ? value : kDefaultHalfPoints, 2, 3276) / 2.0);
        } else if (word == "f") {
            Flush();
            ApplyFont(value);
        } else if (word == "cf") {
            Flush();
            if (value > 0 && static_cast<std::size_t>(value) < colors_.size() &&
                colors_[static_cast<std::size_t>(value)].isValid())
                f.setForeground(colors_[static_cast<std::size_t>(value)]);
            else
                f.clearForeground();
        } else {
            return false;
        }
        return true;
    }

    bool ParagraphWord(const std::string& word, int value)
    {
        QTextBlockFormat& p = State().paragraph;
        if (word == "pard") {
            p = QTextBlockFormat();
        } else if (word == "ql") {
            p.setAlignment(Qt::AlignLeft);
        } else if (word == "qc") {
            p.setAlignment(Qt::AlignHCenter);
        } else if (word == "qr") {
            p.setAlignment(Qt::AlignRight);
        } else if (word == "qj") {
            p.setAlignment(Qt::AlignJustify);
        } else if (word == "tx") {
            QList<QTextOption::Tab> tabs = p.tabPositions();
            tabs.append(QTextOption::Tab(value / kTwipsPerPoint, QTextOption::LeftTab));
            p.setTabPositions(tabs);
        } else {
            return false;
        }
        if (!block_has_text_)
            cursor_.setBlockFormat(p);
        return true;
    }

    void ApplyFont(int index)
    {
        auto it = fonts_.find(index);
        if (it != fonts_.end())
            State().chars.setFontFamilies({it->second});
    }

    void ColorComponent(const std::string& word, int value)
    {
        if (!pending_color_.isValid())
            pending_color_ = QColor(0, 0, 0);
        const int v = std::clamp(value, 0, 255);
        if (word == "red")
            pending_color_.setRed(v);
        else if (word == "green")
            pending_color_.setGreen(v);
        else if (word == "blue")
            pending_color_.setBlue(v);
    }

    void UnicodeChar(int value)
    {
        const char16_t unit = static_cast<char16_t>(value < 0 ? value + 65536 : value);
        Append(QChar(unit));
        skip_after_unicode_ = State().unicode_skip;
    }

    void TextChar(unsigned char c, bool escaped = false)
    {
        GroupState& s = State();
        if (!escaped && skip_after_unicode_ > 0) {
            --skip_after_unicode_;
            return;
        }
        switch (s.destination) {
        case Destination::Skip: return;
        case Destination::FontTable:
            if (c == ';')
                EndFontEntry();
            else
                font_name_.push_back(static_cast<char>(c));
            return;
        case Destination::ColorTable:
            if (c == ';') {
                colors_.push_back(pending_color_);
                pending_color_ = QColor();
            }
            return;
        case Destination::Text: pending_.push_back(static_cast<char>(c)); return;
        }
    }

    void EndFontEntry()
    {
        std::string name = font_name_;
        font_name_.clear();
        while (!name.empty() && (name.back() == ' ' || name.back() == ';'))
            name.pop_back();
        while (!name.empty() && name.front() == ' ')
            name.erase(0, 1);
        if (!name.empty() && font_index_ >= 0)
            fonts_[font_index_] = platform::toQString(name);
        font_index_ = -1;
    }

    void Append(QChar c)
    {
        if (State().destination != Destination::Text)
            return;
        Flush();
        cursor_.insertText(QString(c), State().chars);
        block_has_text_ = true;
    }

    // Text gathered byte by byte goes in as one run.
    void Flush()
    {
        if (pending_.empty())
            return;
        cursor_.insertText(platform::toQString(pending_), State().chars);
        pending_.clear();
        block_has_text_ = true;
    }

    void Paragraph()
    {
        if (State().destination != Destination::Text)
            return;
        Flush();
        cursor_.insertBlock(State().paragraph, State().chars);
        block_has_text_ = false;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    QTextCursor cursor_;
    std::vector<GroupState> groups_;
    std::size_t ignored_depth_ = 0;
    std::map<int, QString> fonts_;
    int font_index_ = -1;
    std::string font_name_;
    std::vector<QColor> colors_;
    QColor pending_color_;
    std::string pending_;
    int skip_after_unicode_ = 0;
    bool block_has_text_ = false;
};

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

class RtfWriter {
public:
    explicit RtfWriter(const QTextDocument& document) : document_(document) {}

    std::string Write()
    {
        CollectTables();
        std::string body;
        bool first = true;
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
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
        h += "}\n{\\colortbl ;";
        for (const QColor& c : colors_)
            h += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" +
                 std::to_string(c.blue()) + ";";
        h += "}\n";
        return h;
    }

    static std::string ParagraphWords(const QTextBlockFormat& p)
    {
        std::string w = "\\pard";
        const Qt::Alignment a = p.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            w += "\\qc";
        else if (a & Qt::AlignRight)
            w += "\\qr";
        else if (a & Qt::AlignJustify)
            w += "\\qj";
        for (const QTextOption::Tab& tab : p.tabPositions())
            w += "\\tx" + std::to_string(static_cast<long>(std::lround(tab.position * kTwipsPerPoint)));
        return w;
    }

    std::string RunWords(const QTextCharFormat& f) const
    {
        std::string w = "\\plain\\f" + std::to_string(fonts_.indexOf(FamilyOf(f)));
        const double points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : kDefaultHalfPoints / 2.0;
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
        return w + " ";
    }

    const QTextDocument& document_;
    QList<QString> fonts_;
    QList<QColor> colors_;
};

} // namespace

void RichTextToDocument(std::string_view rtf, QTextDocument& document)
{
    std::size_t start = 0;
    while (start < rtf.size() && std::isspace(static_cast<unsigned char>(rtf[start])))
        ++start;
    if (rtf.substr(start, 5) != "{\\rtf") {
        document.setPlainText(platform::toQString(std::string(rtf)));
        return;
    }
    RtfReader(rtf.substr(start), document).Read();
}

std::string DocumentToRichText(const QTextDocument& document)
{
    return RtfWriter(document).Write();
}

std::string RichTextToPlain(std::string_view rtf)
{
    QTextDocument document;
    RichTextToDocument(rtf, document);
    std::string plain;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            plain += "\r\n";
        plain += platform::fromQString(block.text());
    }
    return plain;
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
    const QString text = platform::toQString(std::string(plain)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QChar('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(paragraph, chars);
        cursor.insertText(lines[i], chars);
    }
    return DocumentToRichText(document);
}

} // namespace graph
