// The seam between the editor's windows and the services it hosts (the
// mailbox link to the launcher, the "Lexmo5.Document" object): the services
// ask through this interface, the main frame answers.
#pragma once

#include <cstdint>
#include <string>

namespace texteditor {

class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // Opens the file (or shows it when open) with the caret at the start of
    // a 1-based line; false when it cannot be opened.
    virtual bool OpenAtLine(const std::string& path, std::int32_t oneBasedLine) = 0;
    // Opens the file and selects the first occurrence of text (a model or
    // subcircuit name); false when the file cannot be opened or the text is
    // not in it.
    virtual bool OpenAtText(const std::string& path, const std::string& text) = 0;
    // Whether any open document has unsaved changes.
    virtual bool AnyDocumentModified() const = 0;
    // Brings the editor's main window to the front.
    virtual void BringToFront() = 0;
};

} // namespace texteditor
