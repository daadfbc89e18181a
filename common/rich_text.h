// Rich text (RTF) read into paragraphs of formatted text runs: the one reader
// of the help files, the graph labels and the family table documents.
//
// What is read: paragraphs (\par) with their alignment and tab stops; runs
// with a font face (from the font table), a size in half points, bold,
// italic, underline, strike-out, superscript or subscript and a colour (from
// the colour table); \line, \tab and the named special characters. Other
// control words are passed over. Groups that hold no text ({\*\...}, the
// font, colour and style tables, pictures, fields' instructions, document
// information, headers and footers) are left out whole, and the data of
// \binN is passed over. Text is Windows-1252 in the RTF (bytes as they stand
// and \'hh escapes), \uN for characters outside it (followed by \ucN stand-in
// characters, \uc1 unless set); the runs hold UTF-8.
//
// The reader never stops on bad input and never reads past its end: it reads
// as far as the text goes and notes the first fault it met with its offset,
// so that a caller that must refuse a damaged document can, and one that
// shows what it can shows that. Groups nest at most kMaxRichTextDepth deep;
// deeper ones are read as part of the deepest.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen {

inline constexpr int kMaxRichTextDepth = 256;
// A paragraph keeps at most this many tab stops and a face name at most this
// many bytes; the rest are dropped, so that a group's state stays small.
inline constexpr std::size_t kMaxRichTextTabStops = 64;
inline constexpr std::size_t kMaxRichTextFontName = 255;
// The size of text before any \fs, in half points.
inline constexpr int kDefaultRichTextHalfPoints = 24;
// A \line inside a paragraph: U+2028 LINE SEPARATOR in a run's text.
inline constexpr std::string_view kRichTextLineBreak = "\xE2\x80\xA8";

enum class RichTextAlignment { Left, Centre, Right, Justified };
enum class RichTextScript { Normal, Superscript, Subscript };

struct RichTextColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    auto operator<=>(const RichTextColour&) const = default;
};

struct RichTextCharFormat {
    std::string font; // face name, UTF-8; empty: none named
    int half_points = kDefaultRichTextHalfPoints;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    RichTextScript script = RichTextScript::Normal;
    std::optional<RichTextColour> colour; // none: the automatic colour
    auto operator<=>(const RichTextCharFormat&) const = default;
};

struct RichTextParagraphFormat {
    RichTextAlignment alignment = RichTextAlignment::Left;
    std::vector<int> tab_stops; // left tab stops, in twips
    auto operator<=>(const RichTextParagraphFormat&) const = default;
};

// Runs and paragraphs name their formats by index in the reading's tables,
// where each format is held once.
struct RichTextRun {
    std::string text;   // UTF-8
    std::size_t format; // in RichTextReading::char_formats
};

struct RichTextParagraph {
    // In RichTextReading::paragraph_formats: as set before the paragraph's
    // first text (or by its end when it has none).
    std::size_t format;
    // In RichTextReading::char_formats: the format at the \par that began the
    // paragraph (the first paragraph's is the default), which an empty
    // paragraph's line has.
    std::size_t mark;
    std::vector<RichTextRun> runs; // adjacent runs differ in format
};

enum class RichTextFault {
    None,
    NotRichText, // no "{\rtf" at the start (after blanks)
    NestsTooDeep,
    GroupNotClosed,
    TextAfterEnd,
    ControlWordCutOff,
    EscapeCutOff,
    EscapeNotHexadecimal,
    ControlWordTooLong,
    NumberTooLong,
};

struct RichTextReading {
    // At least one paragraph unless the text is not RTF.
    std::vector<RichTextParagraph> paragraphs;
    std::vector<RichTextCharFormat> char_formats;
    std::vector<RichTextParagraphFormat> paragraph_formats;
    RichTextFault fault = RichTextFault::None; // the first one met
    std::size_t fault_offset = 0;              // in the text read
};

RichTextReading ReadRichText(std::string_view rtf);

// What a fault is, as a sentence without a full stop ("A group is not closed").
std::string_view RichTextFaultText(RichTextFault fault);

// The text of a reading, paragraph and line breaks as line_break.
std::string RichTextPlain(const RichTextReading& reading, std::string_view line_break);

// The plain text (UTF-8) of RTF read as far as it goes, paragraph and line
// breaks as line_break. Text that is not RTF is returned as it stands,
// converted from Windows-1252.
std::string RichTextToPlain(std::string_view rtf, std::string_view line_break = "\n");

} // namespace korvalen
