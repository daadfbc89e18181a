// The editor's drawing template: its document strings, the titles of new
// drawings, the recognition of drawing files and the file-type filters of
// the open and save dialogs with the file version each save filter writes.
#pragma once

#include "schematic/document/save_versions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace schematic {

// The parts of a template's document string ("\nUntitled\nDrawing\n..."):
// window title, document name, new-file name, filter name, filter
// extension, file-type id, file-type name.
struct DocumentStrings {
    std::string windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName;
};
// Splits a document string at its newlines; missing parts stay empty.
DocumentStrings ParseDocumentString(const std::string& text);
const DocumentStrings& DrawingDocumentStrings();
const DocumentStrings& SymbolDocumentStrings();

// The filters of the dialogs, in the suite's "name|pattern|...||" form.
extern const char* const kDrawingOpenFilter;
extern const char* const kSymbolOpenFilter;
// The save filter and its versions: save_versions.h.

// The default extension a filter gives: the text after the first "|*" and
// one more character, up to the next "|" ("DWG" for "...|*.DWG|...").
std::string DefaultExtensionOf(const std::string& filter);

// Whether a file is tried as a native drawing although its extension is not
// ".DWG": the extension ".d1", in any case.
bool IsNativeDrawingByExtension(const std::string& path);

// The titles of new drawings: the document name and a number, the number
// searched from one above the count of untitled documents made so far and
// skipping every number that begins an open document's title.
class UntitledTitles {
public:
    explicit UntitledTitles(std::string docName) : m_docName(std::move(docName)) {}
    // The title for a new document among the open titles; empty document
    // name: "Untitled".
    std::string NextTitle(const std::vector<std::string>& openTitles);
    // After a new document was made with the title NextTitle gave.
    void DocumentCreated() { ++m_untitledCount; }
    int UntitledCount() const { return m_untitledCount; }

private:
    std::string m_docName;
    int m_untitledCount = 0;
};

// True when some title begins with text (case counts).
bool HasTitleInUse(const std::vector<std::string>& titles, const std::string& text);

} // namespace schematic
