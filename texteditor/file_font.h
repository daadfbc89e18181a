// The display font a file asks for, kept as text in the file's comment:
// "font: <face>: <points>" and, for a bold or italic font, ": bold italic".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace texteditor {

struct FileFont {
    std::string face;
    int points = 0;
    bool bold = false;
    bool italic = false;

    friend bool operator==(const FileFont&, const FileFont&) = default;
};

// The font named anywhere in a comment: the key "font:" in any case, the
// face up to the next ':' and the size in points after it (digits, blanks
// around them allowed), then an optional style holding "bold" and/or
// "italic" in any case. Nullopt without a face, a ':' after it or a size.
std::optional<FileFont> ParseFontComment(std::string_view comment);
// The comment for a font, as ParseFontComment reads it back.
std::string FontComment(const FileFont& font);

// Whether a face is one of the installed font families (compared without
// regard to ASCII case, as font names are).
bool FontFamilyInstalled(std::string_view face, const std::vector<std::string>& installedFamilies);

// What the user is told when a file asks for a face that is not installed;
// the window then shows the default display font, and the file keeps its
// comment.
inline constexpr std::string_view kMissingFontCaption = "Missing Font";
std::string MissingFontMessage(std::string_view face, std::string_view defaultFace);

} // namespace texteditor
