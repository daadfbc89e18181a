/*
 * Converts between a font description held in a comment and a FileFont, and supplies the check and
 * the message for a face that is not installed. ParseFontComment finds the key and cuts the text
 * behind it at the colons into face, size and style; FontComment builds the same layout again.
 * Nothing here keeps state between calls.
 */
#include "texteditor/file_font.h"

#include "texteditor/line_store.h"

#include <charconv>

namespace texteditor {

namespace {

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    // Blanks inside the text stay: " Courier New " gives "Courier New". This search cannot fail,
    // since a character that is no blank was found above.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Where a text is in another, without regard to case (ASCII letters).
std::size_t findNoCase(std::string_view text, std::string_view wanted)
{
    for (std::size_t i = 0; i + wanted.size() <= text.size(); ++i) {
        if (TextEqualNoCase(text.substr(i, wanted.size()), wanted))
            return i;
    }
    return std::string_view::npos;
}

} // namespace

std::optional<FileFont> ParseFontComment(std::string_view comment)
{
    constexpr std::string_view kKey = "font:";
    const std::size_t key = findNoCase(comment, kKey);
    if (key == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = comment.substr(key + kKey.size());
    const std::size_t faceEnd = rest.find(':');
    if (faceEnd == std::string_view::npos)
        return std::nullopt;
    FileFont font;
    font.face = std::string(trimmed(rest.substr(0, faceEnd)));
    rest = rest.substr(faceEnd + 1);
    const std::size_t sizeEnd = rest.find(':');
    // Without a second colon sizeEnd is npos, and substr then takes all that is left.
    const std::string_view size = trimmed(rest.substr(0, sizeEnd));
    const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), font.points);
    // from_chars stops at the first character that is no digit, so "10pt" reads as 10 but leaves
    // end short of the text and is refused. An empty size is an error too.
    if (error != std::errc() || end != size.data() + size.size() || font.points <= 0 || font.face.empty())
        return std::nullopt;
    if (sizeEnd != std::string_view::npos) {
        const std::string_view style = rest.substr(sizeEnd + 1);
        font.bold = findNoCase(style, "bold") != std::string_view::npos;
        font.italic = findNoCase(style, "italic") != std::string_view::npos;
    }
    return font;
}

std::string FontComment(const FileFont& font)
{
    std::string comment = "font: " + font.face + ": " + std::to_string(font.points);
    if (font.bold || font.italic) {
        comment += ": ";
        if (font.bold)
            comment += "bold ";
        if (font.italic)
            comment += "italic";
        // Bold without italic leaves a blank at the end; Arial, 12 points, bold becomes "font:
        // Arial: 12: bold".
        while (comment.back() == ' ')
            comment.pop_back();
    }
    return comment;
}

bool FontFamilyInstalled(std::string_view face, const std::vector<std::string>& installedFamilies)
{
    for (const std::string& family : installedFamilies) {
        if (TextEqualNoCase(family, trimmed(face)))
            return true;
    }
    return false;
}

std::string MissingFontMessage(std::string_view face, std::string_view defaultFace)
{
    return "The font \"" + std::string(face) + "\" is not installed on this computer.\r\nThe default font \"" +
           std::string(defaultFace) + "\" will be used instead.";
}

} // namespace texteditor
