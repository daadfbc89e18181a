/*
 * Holds the text on show apart from the two stored listings, and moves it between them on Revert()
 * and Ok(). The modified flag decides whether leaving the library listing saves the text or just
 * switches.
 */
#include "browser/dialogs/edit_subckt.h"

namespace browser {

EditSubcktModel::EditSubcktModel(const Fields& fields) : fields_(fields)
{
    text_ = fields_.usePrivate ? fields_.privateText : fields_.libraryText;
    title_ = fields_.usePrivate ? fields_.privateHeader : fields_.libraryHeader;
}

void EditSubcktModel::TextChanged(const std::string& text)
{
    text_ = text;
    modified_ = true;
}

void EditSubcktModel::ShowVersion()
{
    title_ = fields_.usePrivate ? fields_.privateHeader : fields_.libraryHeader;
}

// Edits typed over the library listing replace the private text and the library listing returns; a
// second press, with nothing typed between, shows those edits again.
void EditSubcktModel::Revert()
{
    if (fields_.usePrivate) {
        fields_.privateText = text_;
        text_ = fields_.libraryText;
        modified_ = false;
        fields_.usePrivate = false;
    } else if (modified_) {
        fields_.privateText = text_;
        text_ = fields_.libraryText;
        modified_ = false;
    } else {
        text_ = fields_.privateText;
        fields_.usePrivate = true;
    }
    ShowVersion();
}

const EditSubcktModel::Fields& EditSubcktModel::Ok()
{
    if (modified_) {
        fields_.usePrivate = true;
        const std::size_t end = text_.find_last_not_of(" \t");
        // With only blanks and tabs find_last_not_of gives npos, so everything is erased and the
        // text becomes a lone CR LF.
        text_.erase(end == std::string::npos ? 0 : end + 1);
        if (text_.size() < 2 || text_.compare(text_.size() - 2, 2, "\r\n") != 0)
            text_ += "\r\n";
        fields_.privateText = text_;
    }
    return fields_;
}

} // namespace browser
