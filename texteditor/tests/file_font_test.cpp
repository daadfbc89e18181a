/*
 * Checks the font comment in both directions: ParseFontComment reads a font out of text,
 * FontComment writes one, and a round trip ties the two together.
 */
#include "texteditor/file_font.h"

#include <gtest/gtest.h>

namespace texteditor {
namespace {

TEST(FileFontTest, CommentsAreRead)
{
    // The keyword is found in upper or lower case and after other text, blanks around the face and
    // size are dropped, and the styles may come in either order. An unknown style such as "plain"
    // sets no flag, while a bad face or size gives no font at all.
    struct Case {
        const char* comment;
        std::optional<FileFont> font;
    } cases[] = {
        {"FONT: Courier New: 10: Bold", FileFont{"Courier New", 10, true, false}},
        {"font: Arial: 12", FileFont{"Arial", 12, false, false}},
        {"made by hand; Font:  Lucida Console :9 : ITALIC bold", FileFont{"Lucida Console", 9, true, true}},
        {"font: Arial : 12 : plain", FileFont{"Arial", 12, false, false}}, // blanks after the size
        {"font: Arial", std::nullopt},                                     // no ':' after the face
        {"font: : 10", std::nullopt},                                      // no face
        {"font: Arial: 0", std::nullopt},                                  // no size
        {"font: Arial: 1x", std::nullopt},                                 // not a number
        {"no font here", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFontComment(c.comment), c.font) << c.comment;
}

TEST(FileFontTest, WrittenCommentsReadBack)
{
    const FileFont fonts[] = {
        {"Courier New", 10, false, false},
        {"Arial", 12, true, false},
        {"Arial", 12, false, true},
        {"DejaVu Sans Mono", 8, true, true},
    };
    // A font without styles is written without a third field.
    EXPECT_EQ(FontComment(fonts[0]), "font: Courier New: 10");
    EXPECT_EQ(FontComment(fonts[3]), "font: DejaVu Sans Mono: 8: bold italic");
    EXPECT_EQ(FontComment(fonts[2]), "font: Arial: 12: italic");
    for (const FileFont& font : fonts)
        EXPECT_EQ(ParseFontComment(FontComment(font)), font) << FontComment(font);
}

} // namespace
} // namespace texteditor
