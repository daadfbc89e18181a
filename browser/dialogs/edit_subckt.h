// The rules of the "Edit Subcircuit" dialog: a subcircuit part's library
// listing and its private, edited copy, one of them shown in the text box,
// "Revert" switching between them and OK fixing which one the part uses.
#pragma once

#include "browser/parts/part.h"

#include <string>

namespace browser {

class EditSubcktModel {
public:
    using Fields = PartSheetService::EditSubcktFields;

    // Works on a copy of the fields; shows the version the part uses.
    explicit EditSubcktModel(const Fields& fields);

    const std::string& text() const { return text_; }
    const std::string& title() const { return title_; }
    bool showingEdited() const { return fields_.usePrivate; }

    // The text box changed.
    void TextChanged(const std::string& text);
    // Switches the box to the other version; edits are kept as the copy.
    void Revert();
    // OK: a changed text becomes the edited copy (trailing blanks and tabs
    // removed, ending with CR LF) and the part uses it. The fields to hand
    // back.
    const Fields& Ok();

private:
    void ShowVersion();

    Fields fields_;
    std::string text_;
    std::string title_;
    bool modified_ = false;
};

} // namespace browser
