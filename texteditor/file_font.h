// The display font a file asks for, kept as text in the file's comment:
// "font: <face>: <points>" and, for a bold or italic font, ": bold italic".
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

} // namespace texteditor
