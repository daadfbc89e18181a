/*
 * Supplies the template's strings and dialog filters, recognises files by extension and numbers
 * untitled drawings. The two built-in document strings are parsed once, on first use, and handed
 * out by reference. UntitledTitles is the only type here with changing state: NextTitle proposes a
 * title, and DocumentCreated is to be called once the document exists, so that the count moves on.
 */
#include "schematic/shell/doc_template.h"

#include <algorithm>
#include <cctype>

namespace schematic {

DocumentStrings ParseDocumentString(const std::string& text)
{
    DocumentStrings s;
    // The order here is the order of the parts in the text; changing it would assign parts to the
    // wrong fields.
    std::string* fields[] = {&s.windowTitle, &s.docName,       &s.fileNewName,    &s.filterName,
                             &s.filterExt,   &s.regFileTypeId, &s.regFileTypeName};
    std::size_t start = 0;
    for (std::string* field : fields) {
        // After the last part, start is one past the size, and substr would throw there. For
        // "a\nb" start goes 0, 2, 4 and the loop stops at 4 > 3. A start equal to the size is
        // still valid and gives an empty part.
        if (start > text.size())
            break;
        const std::size_t end = std::min(text.find('\n', start), text.size());
        *field = text.substr(start, end - start);
        start = end + 1;
    }
    return s;
}

const DocumentStrings& DrawingDocumentStrings()
{
    // The leading newline leaves the window title empty.
    static const DocumentStrings s =
        ParseDocumentString("\nUntitled\nDrawing\nDravmont8.x Files (*.dwg)\n.DWG\nDrav5.Document\nDrav5 Document");
    return s;
}

const DocumentStrings& SymbolDocumentStrings()
{
    static const DocumentStrings s = ParseDocumentString(
        "Dravmont Symbol Editor\nUntitled\nDrav5 Symbol\nDrav5 Symbols (*.sym)\n.SYM\nDrav5.Symbols\nDrav5 Symbols");
    return s;
}

const char* const kDrawingOpenFilter =
    "Dravmont 8.x Files (*.DWG)|*.DWG|Dravmont 7.x Files (*.D*)|*.D*|Symbol Libraries (*.SYM)|*.SYM||";
const char* const kSymbolOpenFilter = "Symbol Libraries (*.SYM)|*.SYM||";
std::string DefaultExtensionOf(const std::string& filter)
{
    const std::size_t star = filter.find("|*");
    // In "|*.DWG" the three skipped characters are the bar, the star and the dot. Only the first
    // pattern of a filter counts.
    if (star == std::string::npos || star + 3 > filter.size())
        return {};
    const std::size_t from = star + 3;
    const std::size_t end = filter.find('|', from);
    return filter.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

bool IsNativeDrawingByExtension(const std::string& path)
{
    const std::size_t sep = path.find_last_of("\\/");
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder, as in "a.d1/b".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return false;
    std::string ext = path.substr(dot);
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".d1";
}

bool HasTitleInUse(const std::vector<std::string>& titles, const std::string& text)
{
    return std::any_of(titles.begin(), titles.end(), [&](const std::string& t) { return t.starts_with(text); });
}

std::string UntitledTitles::NextTitle(const std::vector<std::string>& openTitles)
{
    if (m_docName.empty())
        return "Untitled";
    int n = m_untitledCount + 1;
    // The test is by prefix, so an open "Drawing10" also blocks "Drawing1". Skipped numbers stay
    // counted: with a count of 0 and "Drawing1" and "Drawing2" open, the result is "Drawing3" and
    // the count is 2, which DocumentCreated then raises to 3.
    while (HasTitleInUse(openTitles, m_docName + std::to_string(n))) {
        ++m_untitledCount;
        n = m_untitledCount + 1;
    }
    return m_docName + std::to_string(n);
}

} // namespace schematic
