// The field checks of the set-up statements (statement_checks.h) bound to the
// edit controls of the statement dialogs and wizard pages.
#pragma once

#include <string>

namespace platform {
class DataExchange;
}

namespace setup {

// Dialog data exchange of one edit control: writing puts the text into the
// control; reading takes the control's text, trims it, stores it in text
// and tests it; a failing test shows the check's message and fails the
// exchange with the focus on the control.
void DDX_StatementValue(platform::DataExchange& dx, int controlId, std::string& text);
void DDX_SourceRefDes(platform::DataExchange& dx, int controlId, std::string& text);
void DDX_OutputNode(platform::DataExchange& dx, int controlId, std::string& text);
void DDX_OutputNodeList(platform::DataExchange& dx, int controlId, std::string& text);

} // namespace setup
