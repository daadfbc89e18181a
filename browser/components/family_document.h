// The table document of a capacitor family ("<root>pr\<item>.rtf") read into
// the text the table picks and checks search: the text of the rich-text
// (RTF) document (common/rich_text.h), as UTF-8. Paragraph and line breaks
// become "\n", tabs "\t"; font, colour and style tables, pictures and
// "{\*...}" groups are left out. Input is bounded: a document that is too
// long, nests too deep or is not well formed is refused with a message,
// never half read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace browser::components {

inline constexpr std::size_t kMaxFamilyDocumentBytes = 1024 * 1024;

struct FamilyDocumentText {
    bool read = false;   // false: message says why
    std::string text;    // the document's text runs, UTF-8
    std::string message; // "... at offset N\r\n" when refused
};

// The text of an RTF document held in memory.
FamilyDocumentText ReadFamilyDocumentText(std::string_view rtf);

// The text of a family's document file (stored-form path, see
// FamilyDocumentPath). A missing file is refused with "Unable to open".
FamilyDocumentText ReadFamilyDocument(const std::string& path);

// What the picker shows of a family's table: only for the families that
// list their parts in a document (ShowsFamilyDocument), the document named
// after the selected tree item, and in it the part number's search key
// (FamilyDocumentKey) as a whole word, case counted.
struct FamilyDocumentView {
    bool shown = false; // false: the picker keeps the family's paragraph
    std::string text;
    std::size_t foundAt = std::string::npos;
    std::size_t foundLength = 0;
};
FamilyDocumentView LoadFamilyDocument(std::string_view installRoot, std::string_view style,
                                      std::string_view selectedItemText, std::string_view partNumber);

} // namespace browser::components
