// The text of a rich-text (RTF) help file as the User Property Help window
// shows it: paragraphs and line breaks kept, control words, font, colour and
// style tables and other destinations left out. Text that is not RTF is
// returned as it stands.
#pragma once

#include <string>
#include <string_view>

namespace browser {

std::string RichTextToPlain(std::string_view text);

} // namespace browser
