/*
 * Turns rich text into paragraphs of formatted runs, and those into plain text. The reader takes
 * one token at a time and keeps a stack of group states: an opening brace copies the top state and
 * a closing one drops it, so formatting ends with its group. Decoded text goes through Character,
 * which hands it to the font table, the colour table or the current run according to the group's
 * destination. Runs and paragraphs name their formats by index into tables returned with them.
 * Once the opening is recognised, a fault does not stop the reading; the first one is reported
 * beside the text.
 */
#include "common/rich_text.h"

#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <map>

namespace korvalen {

namespace {

constexpr std::size_t kMaxControlWordLetters = 32;
// Digits beyond the tenth are read past but do not count towards the value.
constexpr std::size_t kMaxParameterDigits = 10;
constexpr double kTwipsPerPoint = 20.0;
// Sizes are in half points, so these limits are 1 and 1638 points.
constexpr int kSmallestHalfPoints = 2;
constexpr int kLargestHalfPoints = 3276;
constexpr char32_t kReplacement = 0xFFFD;

// Where a group's text goes. Skipped drops it, and groups nested inside inherit that.
enum class Destination { Text, FontTable, ColourTable, Skipped };

// What a group inherits from the one around it and gives up at its closing brace.
struct GroupState {
    RichTextCharFormat chars;
    RichTextParagraphFormat paragraph;
    int unicode_skip = 1;
    Destination destination = Destination::Text;
};

// The name is a view into the document. A missing parameter is kept apart from 0, because \b turns
// bold on and \b0 turns it off.
struct ControlWord {
    std::string_view name;
    std::optional<int> parameter;
};

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Control words whose group holds no text.
bool IsSkippedDestination(std::string_view word)
{
    static constexpr std::string_view kSkipped[] = {
        "stylesheet",   "info",
        "pict",         "fldinst",
        "header",       "footer",
        "headerl",      "headerr",
        "headerf",      "footerl",
        "footerr",      "footerf",
        "listtable",    "listoverridetable",
        "rsidtbl",      "generator",
        "themedata",    "colorschememapping",
        "latentstyles", "datastore",
        "xmlnstbl",     "object",
        "filetbl",      "revtbl",
        "footnote",     "annotation",
        "bkmkstart",    "bkmkend",
    };
    return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

// Control words that stand for one character.
std::optional<char32_t> SpecialCharacter(std::string_view word)
{
    // \line becomes the line separator U+2028 and stays inside its paragraph, whereas \par begins
    // a new one.
    static constexpr struct {
        std::string_view word;
        char32_t character;
    } kSpecial[] = {
        {"tab", U'\t'},     {"line", 0x2028},   {"emdash", 0x2014},    {"endash", 0x2013},    {"bullet", 0x2022},
        {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
    };
    for (const auto& special : kSpecial)
        if (special.word == word)
            return special.character;
    return std::nullopt;
}

std::optional<RichTextAlignment> AlignmentWord(std::string_view word)
{
    if (word == "ql")
        return RichTextAlignment::Left;
    if (word == "qc")
        return RichTextAlignment::Centre;
    if (word == "qr")
        return RichTextAlignment::Right;
    if (word == "qj")
        return RichTextAlignment::Justified;
    return std::nullopt;
}

// Formats held once each, named by their index.
template <typename Format>
class FormatTable {
public:
    std::size_t IndexOf(const Format& format)
    {
        // The next free index is offered and taken only when the format is new, so the map and the
        // vector grow in step.
        const auto [found, added] = index_.try_emplace(format, formats_.size());
        if (added)
            formats_.push_back(format);
        return found->second;
    }
    // Empties the vector but not the map, so IndexOf must not be called afterwards.
    std::vector<Format> Take() { return std::move(formats_); }

private:
    std::vector<Format> formats_;
    std::map<Format, std::size_t> index_;
};

std::string Utf8Of(char32_t code_point)
{
    std::string utf8;
    platform::appendUtf8(utf8, code_point);
    return utf8;
}

// Reads one document once: Read moves the results out at its end. The bytes are only viewed, so
// they must outlive the reader.
class RichTextReader {
public:
    explicit RichTextReader(std::string_view rtf) : rtf_(rtf) {}

    RichTextReading Read()
    {
        while (pos_ < rtf_.size() && IsBlank(rtf_[pos_]))
            ++pos_;
        // The position stays at the brace, so that Step opens the document's group like any other.
        if (rtf_.substr(pos_, 5) != "{\\rtf") {
            RichTextReading not_rich;
            not_rich.fault = RichTextFault::NotRichText;
            return not_rich;
        }
        // A base state lies under the document's own group and is not popped, so State has
        // something to return even after stray closing braces.
        groups_.emplace_back();
        // A paragraph is open from the start, so text and paragraph words can use
        // paragraphs_.back() at once. The default formats take index 0 in both tables.
        paragraphs_.push_back({paragraph_formats_.IndexOf({}), char_formats_.IndexOf({}), {}});
        while (pos_ < rtf_.size())
            Step();
        if (groups_.size() > 1)
            Note(RichTextFault::GroupNotClosed, rtf_.size());
        // A high surrogate still waiting for its partner at the end becomes a replacement
        // character.
        FlushLoneSurrogate();
        return {std::move(paragraphs_), char_formats_.Take(), paragraph_formats_.Take(), fault_, fault_offset_};
    }

private:
    GroupState& State() { return groups_.back(); }
    bool Outside() const { return groups_.size() == 1 && ignored_depth_ == 0; }

    void Note(RichTextFault fault, std::size_t offset)
    {
        // Later faults are often consequences of the first, so only the first is kept with its
        // offset.
        if (fault_ == RichTextFault::None) {
            fault_ = fault;
            fault_offset_ = offset;
        }
    }

    // One token; pos_ moves past it.
    void Step()
    {
        const char c = rtf_[pos_];
        // Blanks and zero bytes may follow the last brace. In {\rtf1 a}b the b at offset 9 is
        // noted as a fault, yet it is still read as text.
        if (Outside() && document_began_ && !IsBlank(c) && c != '\0')
            Note(RichTextFault::TextAfterEnd, pos_);
        ++pos_;
        if (c == '{')
            OpenGroup();
        else if (c == '}')
            CloseGroup();
        else if (c == '\\')
            Control();
        else if (c != '\r' && c != '\n' && c != '\0') // the file's line breaks and padding
            TextByte(static_cast<unsigned char>(c));
    }

    void OpenGroup()
    {
        document_began_ = true;
        // The base state counts in the size, so exactly kMaxRichTextDepth nested groups are kept.
        // Deeper braces are only counted, and what they hold is read under the state of the
        // deepest group kept.
        if (groups_.size() > static_cast<std::size_t>(kMaxRichTextDepth)) {
            Note(RichTextFault::NestsTooDeep, pos_ - 1);
            ++ignored_depth_;
            return;
        }
        groups_.push_back(groups_.back());
    }

    void CloseGroup()
    {
        // Closing braces first pay off the groups that were only counted, so that the kept groups
        // stay paired with their own braces.
        if (ignored_depth_ > 0) {
            --ignored_depth_;
            return;
        }
        if (groups_.size() == 1)
            return;
        // Looked at before the state is popped: a font entry may end with its group instead of a
        // semicolon, as in {\f0 Arial}.
        if (State().destination == Destination::FontTable)
            EndFontEntry();
        groups_.pop_back();
    }

    void Control()
    {
        if (pos_ >= rtf_.size()) {
            Note(RichTextFault::ControlWordCutOff, pos_);
            return;
        }
        const char c = rtf_[pos_];
        if (!IsLetter(c)) {
            ++pos_;
            ControlSymbol(c);
            return;
        }
        const ControlWord word = ReadControlWord();
        // Handled even in a skipped group, because the raw bytes after \bin may contain braces
        // that would upset the nesting.
        if (word.name == "bin")
            SkipBinary(word.parameter.value_or(0));
        else if (State().destination != Destination::Skipped)
            Word(word);
    }

    ControlWord ReadControlWord()
    {
        const std::size_t start = pos_;
        while (pos_ < rtf_.size() && IsLetter(rtf_[pos_]))
            ++pos_;
        if (pos_ - start > kMaxControlWordLetters)
            Note(RichTextFault::ControlWordTooLong, start + kMaxControlWordLetters + 1);
        ControlWord word{rtf_.substr(start, pos_ - start), std::nullopt};
        const bool negative = pos_ < rtf_.size() && rtf_[pos_] == '-';
        if (negative)
            ++pos_;
        const std::size_t digits = pos_;
        long long value = 0;
        // Ten digits at most enter the value, so it cannot overflow a long long; the rest are
        // passed over to keep them out of the text.
        for (; pos_ < rtf_.size() && IsDigit(rtf_[pos_]); ++pos_)
            if (pos_ - digits < kMaxParameterDigits)
                value = value * 10 + (rtf_[pos_] - '0');
        if (pos_ - digits > kMaxParameterDigits)
            Note(RichTextFault::NumberTooLong, digits + kMaxParameterDigits);
        if (pos_ > digits) {
            // 9999999999 becomes 2147483647, whose negative also fits an int.
            value = std::min<long long>(value, std::numeric_limits<int>::max());
            word.parameter = static_cast<int>(negative ? -value : value);
        }
        // One space ends the control word and belongs to it; a second one is text.
        if (pos_ < rtf_.size() && rtf_[pos_] == ' ')
            ++pos_;
        return word;
    }

    void ControlSymbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}': TextByte(static_cast<unsigned char>(c)); break;
        case '\'': HexEscape(); break;
        case '~': Character(Utf8Of(0x00A0)); break;
        case '_': Character(Utf8Of(0x2011)); break;
        // The whole group is dropped, even when the word after \* is one the reader knows, since
        // words are not acted on in a skipped group.
        case '*': State().destination = Destination::Skipped; break;
        case '\r':
        // A backslash before a line end counts as \par. After CR LF, the LF is left for Step,
        // which drops it.
        case '\n': Paragraph(); break;
        default: break; // \- (an optional hyphen) and the like add nothing
        }
    }

    // \'hh: two hexadecimal digits; one is taken as it stands.
    void HexEscape()
    {
        const std::size_t start = pos_;
        const std::string_view pair = rtf_.substr(pos_, 2);
        unsigned value = 0;
        // \'e9 gives the byte 0xE9. In \'4g only the 4 is taken, as byte 4, a fault is noted, and
        // the g is read as ordinary text.
        const auto [end, error] = std::from_chars(pair.data(), pair.data() + pair.size(), value, 16);
        const std::size_t digits = error == std::errc() ? static_cast<std::size_t>(end - pair.data()) : 0;
        pos_ += digits;
        if (digits < 2)
            Note(pair.size() < 2 ? RichTextFault::EscapeCutOff : RichTextFault::EscapeNotHexadecimal, start);
        if (digits > 0)
            TextByte(static_cast<unsigned char>(value));
    }

    void SkipBinary(int count)
    {
        // Limited to the bytes that remain, so pos_ cannot pass the end; a negative count skips
        // nothing.
        if (count > 0)
            pos_ += std::min(static_cast<std::size_t>(count), rtf_.size() - pos_);
    }

    void Word(const ControlWord& word)
    {
        GroupState& state = State();
        // The order matters: words that open a destination come first, and inside a table the
        // remaining words belong to that table. Thus \f names the entry being defined in the font
        // table but selects a font in text.
        if (IsSkippedDestination(word.name)) {
            state.destination = Destination::Skipped;
        } else if (word.name == "fonttbl") {
            state.destination = Destination::FontTable;
        } else if (word.name == "colortbl") {
            state.destination = Destination::ColourTable;
            // A further colour table replaces the earlier one instead of adding to it.
            colours_.clear();
            pending_colour_.reset();
        } else if (state.destination == Destination::FontTable) {
            if (word.name == "f")
                font_index_ = word.parameter.value_or(0);
        } else if (state.destination == Destination::ColourTable) {
            ColourComponent(word);
        } else if (!CharacterWord(word) && !ParagraphWord(word)) {
            TextWord(word);
        }
    }

    void TextWord(const ControlWord& word)
    {
        if (word.name == "par")
            Paragraph();
        else if (word.name == "u")
            Unicode(word.parameter.value_or(0));
        else if (word.name == "uc")
            State().unicode_skip = std::max(0, word.parameter.value_or(1));
        else if (const std::optional<char32_t> special = SpecialCharacter(word.name))
            Character(Utf8Of(*special));
    }

    // Changes only the group's current format; AppendText begins a new run when the next text
    // arrives. False tells Word to try the word elsewhere.
    bool CharacterWord(const ControlWord& word)
    {
        RichTextCharFormat& format = State().chars;
        // A switch without a number is on: \i and \i1 set italic, \i0 clears it.
        const bool on = word.parameter.value_or(1) != 0;
        if (word.name == "plain")
            format = PlainFormat();
        else if (word.name == "b")
            format.bold = on;
        else if (word.name == "i")
            format.italic = on;
        else if (word.name == "ul")
            format.underline = on;
        else if (word.name == "ulnone")
            format.underline = false;
        else if (word.name == "strike")
            format.strike = on;
        else if (word.name == "super")
            format.script = RichTextScript::Superscript;
        else if (word.name == "sub")
            format.script = RichTextScript::Subscript;
        else if (word.name == "nosupersub")
            format.script = RichTextScript::Normal;
        else if (word.name == "fs")
            format.half_points = std::clamp(word.parameter.value_or(kDefaultRichTextHalfPoints), kSmallestHalfPoints,
                                            kLargestHalfPoints);
        else if (word.name == "f")
            ApplyFont(format, word.parameter.value_or(0));
        else if (word.name == "cf")
            format.colour = ColourAt(word.parameter.value_or(0));
        else
            return false;
        return true;
    }

    bool ParagraphWord(const ControlWord& word)
    {
        RichTextParagraphFormat& format = State().paragraph;
        if (word.name == "pard")
            format = RichTextParagraphFormat();
        else if (const std::optional<RichTextAlignment> alignment = AlignmentWord(word.name))
            format.alignment = *alignment;
        else if (word.name == "tx")
            AddTabStop(format, word.parameter.value_or(0));
        else
            return false;
        // The open paragraph follows format changes until it has text; later ones wait for the
        // next paragraph. In \qc Title\ql\par the title stays centred and the new paragraph is
        // aligned left. Each intermediate format enters the table, so some entries may belong to
        // no paragraph.
        if (!paragraph_has_text_)
            paragraphs_.back().format = paragraph_formats_.IndexOf(format);
        return true;
    }

    static void AddTabStop(RichTextParagraphFormat& format, int twips)
    {
        // Stops are kept in the order read, and those beyond the limit are dropped without a
        // fault.
        if (format.tab_stops.size() < kMaxRichTextTabStops)
            format.tab_stops.push_back(twips);
    }

    RichTextCharFormat PlainFormat() const
    {
        // \plain goes back to the defaults and to font 0, provided that font has been defined by
        // then.
        RichTextCharFormat format;
        ApplyFont(format, 0);
        return format;
    }

    void ApplyFont(RichTextCharFormat& format, int index) const
    {
        const auto font = fonts_.find(index);
        // An unknown font number leaves the format's present font in place.
        if (font != fonts_.end())
            format.font = font->second;
    }

    std::optional<RichTextColour> ColourAt(int index) const
    {
        // \cf0 and numbers outside the table mean no colour of their own.
        if (index <= 0 || static_cast<std::size_t>(index) >= colours_.size())
            return std::nullopt;
        return colours_[static_cast<std::size_t>(index)];
    }

    void ColourComponent(const ControlWord& word)
    {
        // The first word of an entry creates it as a colour. An entry with no words, such as a
        // leading semicolon, stays empty and so means no colour.
        RichTextColour& colour = pending_colour_ ? *pending_colour_ : pending_colour_.emplace();
        const auto value = static_cast<std::uint8_t>(std::clamp(word.parameter.value_or(0), 0, 255));
        if (word.name == "red")
            colour.red = value;
        else if (word.name == "green")
            colour.green = value;
        else if (word.name == "blue")
            colour.blue = value;
    }

    // \uN: a UTF-16 unit; a pair of surrogates makes one character.
    void Unicode(int value)
    {
        // Units from 32768 up are usually written as negative numbers: -10179 stands for 55357,
        // which is 0xD83D.
        const int unit = value < 0 ? value + 65536 : value;
        skip_left_ = State().unicode_skip;
        if (unit >= 0xDC00 && unit <= 0xDFFF && high_surrogate_) {
            // 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const char32_t pair = 0x10000 + ((*high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00);
            // Cleared before the character is passed on, because AppendText would otherwise take
            // it for a lone surrogate and put a replacement in front.
            high_surrogate_.reset();
            Character(Utf8Of(pair));
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            // Two high surrogates in a row: the first has lost its partner and is replaced.
            FlushLoneSurrogate();
            high_surrogate_ = static_cast<char32_t>(unit);
        } else {
            // Zero, a low surrogate without its partner and numbers outside 16 bits become the
            // replacement character.
            Character(Utf8Of(unit > 0 && unit <= 0xFFFF && (unit < 0xD800 || unit > 0xDFFF)
                                 ? static_cast<char32_t>(unit)
                                 : kReplacement));
        }
    }

    void FlushLoneSurrogate()
    {
        if (!high_surrogate_)
            return;
        // Must come before Character, which reaches this function again through AppendText and
        // would otherwise recurse without end.
        high_surrogate_.reset();
        Character(Utf8Of(kReplacement));
    }

    // A byte of text, raw or escaped: Windows-1252, unless it stands in for
    // the character of a \uN before it.
    void TextByte(unsigned char byte)
    {
        if (skip_left_ > 0) {
            --skip_left_;
            return;
        }
        const char c = static_cast<char>(byte);
        Character(platform::cp1252ToUtf8(std::string_view(&c, 1)));
    }

    void Character(const std::string& utf8)
    {
        switch (State().destination) {
        case Destination::Skipped: return;
        case Destination::FontTable: FontNameText(utf8); return;
        case Destination::ColourTable:
            // In the colour table only the semicolon matters, as the end of an entry; other text
            // there is ignored.
            if (utf8 == ";")
                EndColour();
            return;
        case Destination::Text: AppendText(utf8); return;
        }
    }

    void AppendText(const std::string& utf8)
    {
        // Done first, so that the replacement for a lone surrogate stands before the text that
        // followed it.
        FlushLoneSurrogate();
        std::vector<RichTextRun>& runs = paragraphs_.back().runs;
        // run_format_ may still describe a run of the previous paragraph, so an empty paragraph
        // needs its own test. Comparing formats here saves a table lookup for each character.
        if (runs.empty() || run_format_ != State().chars) {
            run_format_ = State().chars;
            runs.push_back({{}, char_formats_.IndexOf(run_format_)});
        }
        runs.back().text += utf8;
        paragraph_has_text_ = true;
    }

    void Paragraph()
    {
        if (State().destination != Destination::Text)
            return;
        FlushLoneSurrogate();
        // The new paragraph takes the formats in force now, and it stays in the result even if
        // nothing follows: a document ending in \par has an empty last paragraph.
        paragraphs_.push_back(
            {paragraph_formats_.IndexOf(State().paragraph), char_formats_.IndexOf(State().chars), {}});
        paragraph_has_text_ = false;
    }

    void FontNameText(const std::string& utf8)
    {
        if (utf8 == ";")
            EndFontEntry();
        else if (font_name_.size() + utf8.size() <= kMaxRichTextFontName)
            font_name_ += utf8;
    }

    // Called at the semicolon and again when the group closes. After the first call the name is
    // empty and the index is -1, so the second changes nothing.
    void EndFontEntry()
    {
        std::string name = platform::trimmed(font_name_, " ;");
        font_name_.clear();
        if (!name.empty() && font_index_ >= 0)
            fonts_[font_index_] = std::move(name);
        font_index_ = -1;
    }

    void EndColour()
    {
        // An entry without a colour is stored as well, or the numbers of those after it would
        // shift.
        colours_.push_back(pending_colour_);
        pending_colour_.reset();
    }

    std::string_view rtf_;
    std::size_t pos_ = 0;
    std::vector<GroupState> groups_;
    // Open braces beyond the depth limit, which have no state on the stack.
    std::size_t ignored_depth_ = 0;
    bool document_began_ = false;
    std::vector<RichTextParagraph> paragraphs_;
    FormatTable<RichTextCharFormat> char_formats_;
    FormatTable<RichTextParagraphFormat> paragraph_formats_;
    RichTextCharFormat run_format_; // the format of the last run begun
    // Whether the open paragraph's format is settled, because text has been added to it.
    bool paragraph_has_text_ = false;
    std::map<int, std::string> fonts_;
    // The entry of the font table being read; -1 when a name would belong to none.
    int font_index_ = -1;
    std::string font_name_;
    std::vector<std::optional<RichTextColour>> colours_;
    std::optional<RichTextColour> pending_colour_;
    int skip_left_ = 0;
    std::optional<char32_t> high_surrogate_;
    RichTextFault fault_ = RichTextFault::None;
    std::size_t fault_offset_ = 0;
};

} // namespace

RichTextReading ReadRichText(std::string_view rtf)
{
    return RichTextReader(rtf).Read();
}

std::string_view RichTextFaultText(RichTextFault fault)
{
    switch (fault) {
    case RichTextFault::None: return "";
    case RichTextFault::NotRichText: return "The document is not rich text";
    case RichTextFault::NestsTooDeep: return "The document nests too deep";
    case RichTextFault::GroupNotClosed: return "A group is not closed";
    case RichTextFault::TextAfterEnd: return "Text after the end of the document";
    case RichTextFault::ControlWordCutOff: return "A control word is cut off";
    case RichTextFault::EscapeCutOff: return "A character escape is cut off";
    case RichTextFault::EscapeNotHexadecimal: return "A character escape is not hexadecimal";
    case RichTextFault::ControlWordTooLong: return "A control word is too long";
    case RichTextFault::NumberTooLong: return "A control word's number is too long";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can point out a new fault that lacks a text.
    return "";
}

namespace {

// A run's text with its line breaks as line_break.
void AppendRunText(std::string& plain, std::string_view text, std::string_view line_break)
{
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find(kRichTextLineBreak, at);
        // After the last break next is npos, and substr cuts the oversized length down to the rest
        // of the text.
        plain += text.substr(at, next - at);
        if (next == std::string_view::npos)
            return;
        plain += line_break;
        at = next + kRichTextLineBreak.size();
    }
}

} // namespace

std::string RichTextPlain(const RichTextReading& reading, std::string_view line_break)
{
    std::string plain;
    for (std::size_t i = 0; i < reading.paragraphs.size(); ++i) {
        // The break goes between paragraphs and not after the last, so an empty last paragraph
        // shows as a break at the end.
        if (i > 0)
            plain += line_break;
        for (const RichTextRun& run : reading.paragraphs[i].runs)
            AppendRunText(plain, run.text, line_break);
    }
    return plain;
}

std::string RichTextToPlain(std::string_view rtf, std::string_view line_break)
{
    const RichTextReading reading = ReadRichText(rtf);
    // Only a document without the rich text opening is taken as plain Windows-1252, with its own
    // line breaks left as they are. With other faults, what could be read is still returned.
    if (reading.fault == RichTextFault::NotRichText)
        return platform::cp1252ToUtf8(rtf);
    return RichTextPlain(reading, line_break);
}

} // namespace korvalen
